#pragma once
// UPresetListValue: a value whose integer selects a preset of a preset list
// (flat over the list and its sub-lists) and that stores, applies, renames and
// removes presets for a target object or a handler; UPresetController offers
// the value and its command values to a view description and makes the
// preset menu control; UPresetControllerHook is the ready-made menu extension
// with the entries save, remove and rename. IPlugStateAccess is the state
// source that plug-ins and settings give to presets.

#include "gui/app/fcontroller.h"
#include "gui/app/uvalue.h"
#include "storage/fpreset.h"

class CmContainer;
class FPresetList;
class UMenu;
class UMenuValue;
class UPoint;

// Reads and restores the state of an object for presets. getState answers a
// new FAttributes (one reference for the caller) or null; setState accepts
// only an FAttributes.
class IPlugStateAccess: public FUnknown
{
public:
	virtual CmObject* getState () = 0;
	virtual bool setState (CmObject* object) = 0;

	static const FUID iid;
};

// The handler of a preset value that has no target: it makes the object to
// store and applies a chosen preset's object, both for its context. Not
// counted: it outlives the values that use it.
class IPresetHandler
{
public:
	virtual ~IPresetHandler () = default;
	// The object to store, with a reference for the caller; null refuses.
	virtual CmObject* provideObject (FUnknown* context) = 0;
	virtual void applyPreset (FUnknown* context, CmObject* object) = 0;
};

// Entries that a preset menu shows after the presets.
class IPresetMenuExtension: public FUnknown
{
public:
	virtual ~IPresetMenuExtension () = default;
	virtual int32 getEntryCount () = 0;
	virtual const char16* getEntryTitle (int32 index) = 0;
	// The value itself, or its handler context when it has a handler.
	virtual void performEntry (int32 index, FUnknown* valueOrContext, IPresetHandler* handler) = 0;

	static const FUID iid;
};

// Holds the list through its retain and releaseList. The integer counts the
// presets of the whole tree breadth-first over the lists, then for each menu
// extension a separator place and its entries. GUI thread only.
class UPresetListValue: public UValue
{
public:
	DECLARE_CMCLASS (UPresetListValue, UValue)

	enum PresetMode : uint16
	{
		kAttributeMode = 0x1,  // low four bits equal to 1: presets hold attribute trees
		kHandlerMode = 0x2,
		kStoredOrderMenu = 0x20,
		kNoListNameInText = 0x40
	};

	// With a target, the preset equal to it is selected without applying it.
	UPresetListValue (CmObject* target, FPresetList* list, uint16 mode);
	// The mode with the bits 1, 4 and 8 cleared and 2 set; no target. A
	// counted context gains a reference.
	UPresetListValue (FUnknown* context, FPresetList* list, IPresetHandler* handler, uint16 mode);
	UPresetListValue (const UPresetListValue& other);
	~UPresetListValue () override;

	CmObject* clone () override;

	// UValue
	int32 getIntValue () override { return currentIndex; }
	void setIntValue (int32 index) override;
	// 0 while updates are off, else -1.
	int32 getMinValue () override;
	int32 getMaxValue () override;
	void toString (String& text) override;
	// The first preset in flat order with exactly that name; -1 for none.
	tresult setText (const char16* text) override;
	// Follows the target.
	void objectChanged (CmObject* changedObject, int32 message) override;
	// "MenuSelect" selects its "Tag"; every message counts as handled.
	int32 handleMessage (FMessage* message) override;

	// Operations of the preset value, in slot order.
	virtual void setEmptyText (const char16* text);
	virtual bool storePreset (const char16* title);
	virtual bool removeCurrentPreset ();
	virtual bool getCurrentPresetName (String& name);
	virtual bool renameCurrentPreset (const char16* name);
	virtual bool canRenameCurrentPreset ();

	// Flat numbering: the list and the index in it of a flat index; false
	// past the presets.
	bool resolveIndex (int32 flatIndex, FPresetList*& list, int32& index) const;
	// The flat index of the list's first preset; -1 when it is not in the tree.
	int32 getFlatIndexOfList (FPresetList* list) const;
	// Presets of the whole tree.
	int32 countAllPresets () const;

	// The preset menu: breadth-first (stored order with mode 0x20), then the
	// extensions' entries; its items report to this value. The caller owns it.
	UMenu* createPresetMenu ();
	// Pops up the breadth-first menu of the list; the chosen preset's object
	// (borrowed; folder lists: with a reference) or null.
	static CmObject* choosePresetFromMenu (const UPoint& where, FPresetList* list);

	FPresetList* getPresetList () const { return presetList; }
	CmObject* getTarget () const { return targetPointer.getTarget (); }
	uint16 getPresetMode () const { return presetMode; }
	bool hasHandler () const { return presetHandler != nullptr; }
	// The menu extensions (borrowed), null when none were made.
	CmContainer* getExtensions () const { return extensions; }

	// The handler for a context that is an IPlugStateAccess: its getState is
	// stored, and setState takes a chosen preset.
	static IPresetHandler* getPlugStateHandler ();

	// Answers a name for the list: -3 asks again, -2 refuses, -1 is a new
	// name, k overwrites preset k.
	static int32 checkPresetName (FPresetList* list, const String& name, bool overwriteAllowed);

	UPresetListValue& operator= (const UPresetListValue&) = delete;

private:
	void applyCurrentPreset ();
	// The breadth-first order of the lists of the tree.
	void collectLists (CmArray& lists) const;
	void createExtensions ();
	IPresetMenuExtension* extensionAt (int32 index) const;
	bool isAttributeMode () const { return (presetMode & 0xF) == kAttributeMode; }
	// Stores the object (one reference handed over) under the name at
	// preset k's place, keeping the old preset until the new one is there.
	int32 replacePreset (FPresetList* list, int32 k, CmObject* object, const String& name);
	// The object a store keeps, with one reference; null refuses.
	CmObject* makeStoredObject (FPresetList* list, bool& failed);

	FPresetList* presetList;
	int32 currentIndex = -1;
	String emptyText;
	CmContainer* extensions = nullptr;
	uint16 presetMode;
	FPresetPointer targetPointer;
	FUnknown* handlerContext = nullptr;
	IPresetHandler* presetHandler = nullptr;
};

// The menu extension with "Save Preset", "Remove Preset" and "Rename Preset"
// for its owner (not counted).
class UPresetControllerHook: public CmObject, public IPresetMenuExtension
{
public:
	DECLARE_CMCLASS (UPresetControllerHook, CmObject)

	explicit UPresetControllerHook (UPresetListValue* owner = nullptr, bool showDots = false);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	int32 getEntryCount () override { return 3; }
	const char16* getEntryTitle (int32 index) override;
	void performEntry (int32 index, FUnknown* valueOrContext, IPresetHandler* handler) override;

	void setOwner (UPresetListValue* value) { owner = value; }

private:
	UPresetListValue* owner;
	bool showDots;
};

// Offers the preset list value under "preset list" with its command values,
// and makes the "preset control" of view descriptions. Takes over the
// caller's reference to the value. GUI thread only.
class UPresetController: public FController
{
public:
	DECLARE_CMCLASS (UPresetController, FController)

	enum MenuTags : int32
	{
		kStoreTag = 8888,
		kRemoveTag = 8889
	};

	explicit UPresetController (UPresetListValue* listValue);
	~UPresetController () override;
	UPresetController (const UPresetController&) = delete;
	UPresetController& operator= (const UPresetController&) = delete;

	CmObject* clone () override { return nullptr; }
	UValue* getValue (const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	void objectChanged (CmObject* changedObject, int32 message) override;

	UPresetListValue* getListValue () const { return listValue; }

private:
	UValue* makeCommandValue (UValue*& slot);

	UPresetListValue* listValue;
	UValue* storeValue = nullptr;
	UValue* removeValue = nullptr;
	UValue* renameValue = nullptr;
	UMenuValue* menuValue = nullptr;
};
