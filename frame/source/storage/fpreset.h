#pragma once
// Presets: named, stored copies of an object's state. FPresetItem is the base
// of a preset (FPreset) and of a list of presets with sub-lists (FPresetList,
// FPresetListOwnFile); FMultiPreset gathers several objects in one preset;
// FPresetPointer is an exchangeable reference to a live object, kept in the
// process-wide registry FPresetPointerList.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"

class CmContainer;
class FPresetList;

// The common base of a preset and of a list. Identity object, reference
// counted; used on the GUI thread only.
class FPresetItem: public CmObject
{
public:
	DECLARE_CMCLASS (FPresetItem, CmObject)

	FPresetItem ();
	FPresetItem (const FPresetItem& other);
	~FPresetItem () override;

	virtual const String& getName () const;
	virtual void setName (const String& name);
	virtual bool isList () const;
	// The item as a list, or null; no reference added.
	virtual FPresetList* asList ();

protected:
	String name;
};

// One preset: a name, the stored state (any CmObject, may be null) and flags.
class FPreset: public FPresetItem
{
public:
	DECLARE_CMCLASS (FPreset, FPresetItem)

	enum PresetFlags : uint32
	{
		kModifiable = 1 << 0,  // may be renamed, removed and overwritten
		kRenamed = 1 << 1      // the user gave the name
	};

	// No object, flags 0.
	FPreset ();
	// Takes over the caller's reference to the object; flags kModifiable.
	FPreset (CmObject* object, const String& name);
	~FPreset () override;

	// Names compared exactly: the sort order of folder lists.
	int32 compare (CmObject* other) override;
	// Name (string), object record (class "CmObject"), flags (u32).
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Name", "Object" (not owned by the tree), "No Modify", "Unrenamed".
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// Same name and flags; the same object with one more reference.
	CmObject* clone () override;

	// Only a modifiable preset takes a name; it is then marked renamed.
	void setName (const String& name) override;

	// No reference added.
	CmObject* getPresetObject () const { return presetObject; }
	// Takes over the caller's reference; releases the old object.
	void setPresetObject (CmObject* object);
	uint32 getPresetFlags () const { return presetFlags; }
	void setPresetFlags (uint32 flags) { presetFlags = flags; }
	bool isModifiable () const { return (presetFlags & kModifiable) != 0; }
	bool isRenamed () const { return (presetFlags & kRenamed) != 0; }

	FPreset (const FPreset&) = delete;
	FPreset& operator= (const FPreset&) = delete;

private:
	CmObject* presetObject;
	uint32 presetFlags;
};

// A list of presets and sub-lists, owning its items, in insertion order. An
// index counts only the presets of this list, never its sub-lists; sub-lists
// are counted apart. Index operations past the end answer null, false or 0
// and change nothing.
class FPresetList: public FPresetItem
{
public:
	DECLARE_CMCLASS (FPresetList, FPresetItem)

	// ID and name empty.
	FPresetList ();
	// ID and name are the text.
	explicit FPresetList (const String& name);
	// Same ID and name, a clone of every item.
	FPresetList (const FPresetList& other);
	~FPresetList () override;

	bool isList () const override;
	FPresetList* asList () override;

	// ID (string), then a container record of the modifiable presets only.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "ID" (required when reading), "Name", "Items"; the older "Presets" and
	// "SubLists" are read when "Items" gives nothing.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	// --- Operations of every list, in slot order
	virtual int32 countPresets (bool recursive);
	// Null when there is no such preset.
	virtual const char16* getPresetName (int32 index);
	// The preset's object without a reference (folder lists: with one).
	virtual CmObject* getPresetObject (int32 index);
	// False for a missing or read-only preset.
	virtual bool renamePreset (int32 index, const String& name);
	virtual bool isPresetModifiable (int32 index);
	virtual bool isPresetRenamed (int32 index);
	// Clears the renamed flag; the preset or null.
	virtual FPreset* markPresetUnrenamed (int32 index);
	// Takes over the caller's reference to the object (also on failure). The
	// new preset's index; index -1 appends, another inserts so that the preset
	// becomes the index-th (at the end when there are fewer). -1 on failure.
	virtual int32 addPreset (CmObject* object, const String& name, bool modifiable, int32 index);
	// Only a modifiable preset; it is released.
	virtual bool removePreset (int32 index);
	// The read-only presets of this list (not of sub-lists); true when one went.
	virtual bool removeUnmodifiablePresets ();
	// Adds the objects of this list's presets to the container; true.
	virtual bool collectObjects (CmContainer* container);
	// The users' hold on the list: nothing for lists of the pool.
	virtual void retain ();
	virtual void releaseList ();
	virtual int32 countSubLists ();
	// No reference added; null when there is none.
	virtual FPresetList* getSubList (int32 index);
	virtual FPresetList* findSubList (const String& name);
	// Appends a new list made from the name; no reference for the caller.
	virtual FPresetList* addSubList (const String& name);
	// 0: kept in the pool's own file; 1: a file of its own; 2: a folder list.
	virtual int32 getStorageKind ();

	// Why the last addPreset that writes a file of its own failed: the file's
	// name (empty when no file was tried) and the safe save's system error (0
	// when there was none).
	const String& getFailedFileName () const { return failedFileName; }
	int32 getFailedFileError () const { return failedFileError; }

	// --- Helpers of the pool and the lists
	// Adds the other list's presets (one more reference each) and merges its
	// sub-lists into those of this list by name; then empties the other list.
	void mergeList (FPresetList* other);
	// Hands every item over to the target list (target's ID, not released).
	void moveItemsTo (FPresetList* target);
	// The very item, in this list or (recursive) in any sub-list.
	bool removeItem (FPresetItem* item, bool recursive);
	int32 countItems (bool presets, bool lists, bool recursive);
	void removeItems (bool presets, bool lists);
	// Appends an item, taking over the caller's reference.
	bool addItem (FPresetItem* item);

	// No reference added.
	FPreset* getPreset (int32 index);
	const String& getID () const { return ID; }
	void setID (const String& id) { ID.assign (id); }
	CmArray& getItems () { return items; }

protected:
	// Index of the preset among the presets of this list; -1 when not there.
	int32 indexOfPreset (FPreset* preset);

	String ID;
	CmArray items;  // FPresetItems, owned
	String failedFileName;
	int32 failedFileError = 0;
};

// A list that the pool stores in a file of its own.
class FPresetListOwnFile: public FPresetList
{
public:
	DECLARE_CMCLASS (FPresetListOwnFile, FPresetList)

	FPresetListOwnFile ();
	explicit FPresetListOwnFile (const String& name);
	FPresetListOwnFile (const FPresetListOwnFile& other);
	~FPresetListOwnFile () override;

	CmObject* clone () override;
	int32 getStorageKind () override;
};

class FPresetPointer;

// A preset object that gathers several objects: pointers to live objects, or
// (a copy) objects of its own. Owns its elements.
class FMultiPreset: public CmObject
{
public:
	DECLARE_CMCLASS (FMultiPreset, CmObject)

	FMultiPreset ();
	~FMultiPreset () override;

	// Empties the list of changed objects once the change was delivered.
	void changeDone (int32 message) override;
	// The same number of objects, pairwise equal (live sides by their targets).
	bool isEqual (CmObject* other) override;
	// Notes the changed live object and defers a change of its own (message 1).
	void objectChanged (CmObject* changedObject, int32 message) override;
	// IsCopy (16 bits), count (int32), then the objects (live: the targets).
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "IsCopy" (required when reading) and "Objects" (not owned by the tree).
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A copy holding clones of the live (or own) objects.
	CmObject* clone () override;

	// Uses up the caller's reference; a live multi-preset wraps it in a pointer.
	void addObject (CmObject* object);
	// The index-th object (a pointer's target); no reference added.
	CmObject* getObjectAt (int32 index);
	int32 countObjects () const { return objects.getCount (); }
	// Adds the changed live objects; false when there are none.
	bool collectChangedObjects (CmContainer* container);
	// Applies the other multi-preset's objects through this one's pointers;
	// only for a live multi-preset and another of the same size.
	void applyMulti (CmObject* other, CmObject* source);

	bool isCopy () const { return IsCopy; }

	FMultiPreset (const FMultiPreset&) = delete;
	FMultiPreset& operator= (const FMultiPreset&) = delete;

private:
	CmLinkedList objects;         // owned: FPresetPointers, or own objects when IsCopy
	CmLinkedList changedObjects;  // not owned
	bool IsCopy;
};

// A counted reference to a live object that can be exchanged; its owner (not
// counted) hears when the target changes or is exchanged. A pointer with a
// target is in the registry.
class FPresetPointer: public CmObject
{
public:
	DECLARE_CMCLASS (FPresetPointer, CmObject)

	FPresetPointer (CmObject* target = nullptr, CmObject* owner = nullptr);
	// Leaves the registry and releases the target.
	~FPresetPointer () override;

	// One object record: the target.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Preset": the target.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// Same target (a reference of its own) and owner.
	CmObject* clone () override;

	// Adds its own reference to the new target.
	void setTarget (CmObject* newTarget);
	void setTargetAndOwner (CmObject* newTarget, CmObject* newOwner);
	// A multi-preset target applies the new object's parts; any other target
	// is exchanged for the new object in every pointer.
	void applyObject (CmObject* newObject, CmObject* source);

	CmObject* getTarget () const { return target; }
	CmObject* getOwner () const { return owner; }

	FPresetPointer (const FPresetPointer&) = delete;
	FPresetPointer& operator= (const FPresetPointer&) = delete;

private:
	friend class FPresetPointerList;

	CmObject* target;
	CmObject* owner;
};

// The registry of every pointer that has a target. It is a dependent of each
// distinct target once and passes a target's changes on to the owners of its
// pointers. One process-wide instance, which lives for the whole process.
class FPresetPointerList: public CmLinkedList
{
public:
	DECLARE_CMCLASS (FPresetPointerList, CmLinkedList)

	FPresetPointerList ();
	~FPresetPointerList () override;

	static FPresetPointerList& instance ();

	// Tells the owner of every pointer to the changed object.
	void objectChanged (CmObject* changedObject, int32 message) override;

	// Every pointer to old takes the new object; their owners are told.
	void replaceTarget (CmObject* oldTarget, CmObject* newTarget);
	// Whether a pointer other than except has the target.
	bool hasPointerTo (CmObject* target, FPresetPointer* except) const;
	// The registry's dependency on a target (for tests and diagnostics).
	int32 countPointersTo (CmObject* target) const;
};
