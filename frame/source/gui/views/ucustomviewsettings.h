#pragma once
// UCustomViewSettings and UCustomSettingsItem: the model behind a
// customisable view, made from a "customsettings" element and its
// "customitem" children: the fields and the building operations.
// Least version: UCustomView, which shows the settings with its menus, the
// setup dialog and the stored setup.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmLinkedList;

// One item or variant. Reference counted; GUI thread only.
class UCustomSettingsItem: public CmObject
{
public:
	DECLARE_CMCLASS (UCustomSettingsItem, CmObject)

	enum Flags : uint16
	{
		kFixed = 0x1,
		kHidden = 0x2,
		kVariant = 0x8,
		kSizable = 0x10,
		kFloating = 0x20
	};

	// Null texts are empty; index -1, group 0.
	UCustomSettingsItem (const char8* name = nullptr, const char16* title = nullptr,
	                     const char8* condition = nullptr, uint16 flags = 0);
	UCustomSettingsItem (const UCustomSettingsItem& other);
	UCustomSettingsItem& operator= (const UCustomSettingsItem&) = delete;

	CmObject* clone () override;

	String name;         // the item's template and its key in the stored setup
	String alternative;  // a second template name
	String title;        // wide
	String condition;
	String controller;
	String family;
	uint16 group = 0;
	int16 index = -1;  // position in the item list when added
	uint16 flags = 0;
};

// Owns its items and variants. Reference counted; GUI thread only.
class UCustomViewSettings: public CmObject
{
public:
	DECLARE_CMCLASS (UCustomViewSettings, CmObject)

	enum Style : uint16
	{
		kGrouping = 0x1,
		kReorder = 0x2,
		kSizeWindow = 0x4,
		kExtended = 0x8,
		kNoMenu = 0x10,
		kVertical = 0x20
	};

	// Null texts are empty; no items, style 0, no current variant.
	UCustomViewSettings (const char16* name = nullptr, const char16* title = nullptr);
	UCustomViewSettings (const UCustomViewSettings& other);
	UCustomViewSettings& operator= (const UCustomViewSettings&) = delete;
	~UCustomViewSettings () override;

	CmObject* clone () override;

	// Called once after all items were added; true.
	virtual bool initialize ();

	// Takes over the caller's reference; the item's index becomes the number
	// of items before it.
	void addItem (UCustomSettingsItem* item);
	// Takes over the caller's reference.
	void addVariant (UCustomSettingsItem* item);
	void setCurrentVariant (int16 index) { currentVariant = index; }
	int16 getCurrentVariant () const { return currentVariant; }

	int32 countItems () const;
	int32 countVariants () const;
	// Borrowed; null outside the list.
	UCustomSettingsItem* getItem (int32 index) const;
	UCustomSettingsItem* getVariant (int32 index) const;

	const String& getName () const { return name; }
	const String& getTitle () const { return title; }
	uint16 getStyle () const { return style; }
	void setStyle (uint16 bits) { style = bits; }

private:
	CmLinkedList* items;     // owning
	CmLinkedList* variants;  // owning
	String name;             // wide
	String title;            // wide
	uint16 style = 0;
	int16 currentVariant = -1;
};
