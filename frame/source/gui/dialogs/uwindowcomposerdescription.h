#pragma once
// UWindowComposerDescription: a window composition read from a
// "windowcomposer" element (the storage identifier of the user's choice and
// one UWindowComposerItem per "windowcomposeritem" child): the model.

#include "base/fstring.h"
#include "collect/cmobject.h"

class CmArray;
class UIDescriptionElement;

// One part of a composition. Reference counted.
class UWindowComposerItem: public CmObject
{
public:
	DECLARE_CMCLASS (UWindowComposerItem, CmObject)

	enum Style : uint32
	{
		kOptional = 1,
		kDefaultShow = 2,
		kSizable = 4,
		kAttachInvert = 8,
		kResize = 16
	};

	enum Location : uint32
	{
		kCenter = 1,
		kTop = 2,
		kLeft = 4,
		kRight = 8,
		kBottom = 16,
		kInner = 32
	};

	UWindowComposerItem ();
	UWindowComposerItem (const UWindowComposerItem& other);
	UWindowComposerItem& operator= (const UWindowComposerItem&) = delete;

	CmObject* clone () override;

	// The "optional" style or a show name.
	bool isSwitchable () const { return (style & kOptional) != 0 || !showName.isEmpty (); }

	String name;  // the part's template
	uint32 location = 0;
	uint32 style = 0;
	String title;
	String exclusive;  // the exclusive group; empty for none
	String showName;   // the controller value that switches the part
};

// Owns its items, in element order. Reference counted.
class UWindowComposerDescription: public CmObject
{
public:
	DECLARE_CMCLASS (UWindowComposerDescription, CmObject)

	// The element's "storage-id" and an item per child of the item kind; empty
	// for null or an element of another kind.
	explicit UWindowComposerDescription (UIDescriptionElement* composerElement = nullptr);
	UWindowComposerDescription (const UWindowComposerDescription& other);
	UWindowComposerDescription& operator= (const UWindowComposerDescription&) = delete;
	~UWindowComposerDescription () override;

	CmObject* clone () override;

	const String& getStorageID () const { return storageID; }
	int32 countItems () const;
	// Borrowed; null outside the list.
	UWindowComposerItem* getItem (int32 index) const;

private:
	String storageID;
	CmArray* items;  // owning
};
