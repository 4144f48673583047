#pragma once
// GTree and GTreeEntry: the object tree that tree and folder viewers show. Each
// entry stands for one data object or carries only a name; what the tree needs
// to know about its objects it asks its informer (GTreeInformer).

#include "base/fstring.h"
#include "collect/cmidlinkedlist.h"

class CmContainer;
class GTree;
class GTreeEntryPredicate;
class GTreeInformer;

// One entry of a tree: an intrusive link of its parent's sub-entry list, so an
// entry stands in one list at most. Reference counted; the list that holds it
// owns one reference. GUI thread.
class GTreeEntry: public CmIDLink
{
public:
	DECLARE_CMCLASS (GTreeEntry, CmIDLink)

	enum Flags : uint16
	{
		kOwnsObject = 0x1,
		kSorted = 0x2,
		kChecked = 0x4,
		kOpen = 0x8,
		kExpanded = 0x10,
		kEditable = 0x20,
		kAcceptsEntries = 0x40,
		kBuilt = 0x100,
		kFolder = 0x200,
		kDependent = 0x400,
		kStoresBuilt = 0x800,
		kMoved = 0x1000,
		kRebuilding = 0x2000
	};

	// No parent, no object, no name, flags 0x260 (what the class registry makes).
	GTreeEntry ();
	// An entry of the tree (flags after its tree flags); a null parent makes the
	// tree the parent. The object is retained or taken over as the tree says.
	GTreeEntry (GTree* tree, const char16* name, CmObject* parent, CmObject* object);
	// Shares the data object and, with a reference, the sub-entry list.
	GTreeEntry (const GTreeEntry& other);
	~GTreeEntry () override;

	CmObject* clone () override;
	bool isEqual (CmObject* other) override;
	void objectChanged (CmObject* changedObject, int32 message) override;
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// The first GTree up the parent chain; null when none.
	GTree* getTree () const;
	// The parent when it is an entry, else null (the root).
	GTreeEntry* getParentEntry () const;
	CmObject* getParent () const { return parent; }
	void setParent (CmObject* newParent) { parent = newParent; }
	CmObject* getDataObject () const { return data; }
	int32 getId () const { return id; }
	void setId (int32 newId) { id = newId; }
	const String& getName () const { return name; }
	// Null for an entry with a data object.
	const char16* getNameText () const;
	// False for an entry with a data object.
	bool setName (const char16* text);

	bool hasSubEntries () const { return hasAnySubEntry () || isFolder (); }
	bool hasAnySubEntry () const;
	GTreeEntry* getFirstSubEntry () const;
	GTreeEntry* getLastSubEntry () const;
	GTreeEntry* getSubEntryAt (int32 index) const;
	GTreeEntry* getNextEntry () const { return static_cast<GTreeEntry*> (next); }
	GTreeEntry* getPreviousEntry () const { return static_cast<GTreeEntry*> (previous); }
	CmIDLinkedList* getSubEntries () const { return subEntries; }
	int32 getDepth () const;

	int16 getSortKey () const { return sortKey; }
	void setSortKey (int16 key) { sortKey = key; }
	int32 getSortColumn () const { return (sortKey < 0 ? -sortKey : sortKey) - 1; }
	int16 getRowCount () const { return rowCount; }
	void setRowCount (int16 count) { rowCount = count; }

	uint16 getFlags () const { return flags; }
	void setFlags (uint16 newFlags) { flags = newFlags; }
	bool hasFlag (uint16 flag) const { return (flags & flag) != 0; }
	void setFlag (uint16 flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
	bool ownsObject () const { return hasFlag (kOwnsObject); }
	bool isSorted () const { return hasFlag (kSorted); }
	void setSorted (bool on) { setFlag (kSorted, on); }
	bool isChecked () const { return hasFlag (kChecked); }
	void setChecked (bool on) { setFlag (kChecked, on); }
	bool isOpen () const { return hasFlag (kOpen); }
	bool isExpanded () const { return hasFlag (kExpanded); }
	bool isEditable () const { return hasFlag (kEditable); }
	void setEditable (bool on) { setFlag (kEditable, on); }
	bool acceptsEntries () const { return hasFlag (kAcceptsEntries); }
	void setAcceptsEntries (bool on) { setFlag (kAcceptsEntries, on); }
	bool isBuilt () const { return hasFlag (kBuilt); }
	bool isFolder () const { return hasFlag (kFolder); }
	void setFolder (bool on) { setFlag (kFolder, on); }
	bool isDependent () const { return hasFlag (kDependent); }
	bool storesBuilt () const { return hasFlag (kStoresBuilt); }
	bool isMoved () const { return hasFlag (kMoved); }
	bool isRebuilding () const { return hasFlag (kRebuilding); }

	// A new entry under this one, or null (index beyond the count). index < 0
	// appends, or inserts sorted when this entry keeps its sub entries sorted.
	GTreeEntry* addSubEntry (GTree* tree, const char16* name, CmObject* object, int32 index);
	// Takes over the caller's reference to entry on success; on failure the
	// entry stays the caller's.
	bool insertSubEntry (GTree* tree, GTreeEntry* entry, int32 index);
	bool insertSorted (GTree* tree, GTreeEntry* entry);
	// Unlinks and releases a direct sub entry.
	bool removeSubEntry (GTreeEntry* entry);
	void removeAllSubEntries ();
	// The list is released; built-on-demand state is left alone.
	void releaseSubEntries ();

	GTreeEntry* findSubEntry (CmObject* object) const;
	bool containsEqualObject (CmObject* object, bool recursive) const;
	bool contains (GTreeEntry* entry, bool recursive) const;
	int32 countSubEntries (bool recursive) const;
	int32 countObjectEntries (bool recursive) const;
	int32 countFolderEntries (bool recursive) const;

	void sortSubEntries (GTree* tree);
	void resort (GTree* tree, GTreeEntry* entry);
	void reverseSubEntries ();
	// Negative when a goes before b.
	static int32 compareEntries (GTree* tree, GTreeEntry* a, GTreeEntry* b);

	// Marks the count of this entry and of every ancestor entry unknown.
	void invalidateRowCount ();

	GTreeEntry& operator= (const GTreeEntry&) = delete;

	// Whether entry is a direct sub entry (by identity).
	bool holdsSubEntry (const GTreeEntry* entry) const;

private:
	bool restoreSubEntryParents ();

	int32 id;
	CmObject* data;
	CmIDLinkedList* subEntries;  // one reference; null when there are none
	CmObject* parent;            // the parent entry, or the tree for the root
	String name;
	int16 rowCount;
	uint16 flags;
	int16 sortKey;
};

// The tree: the root entry, the tree flags, the id counter and the informer.
// Reference counted; owns the root. GUI thread.
class GTree: public CmObject
{
public:
	DECLARE_CMCLASS (GTree, CmObject)

	enum Flags : int32
	{
		kTakesObjects = 0x1,
		kRetainsObjects = 0x2,
		kSortedTree = 0x4,
		kFollowsObjects = 0x8,
		kStoresBuiltEntries = 0x10,
		kChanged = 0x100
	};

	GTree (const char16* rootName = nullptr, CmObject* rootObject = nullptr, int32 flags = 0);
	// Shares the root entry (with a reference of its own).
	GTree (const GTree& other);
	~GTree () override;

	CmObject* clone () override;
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// Whether a viewer shows an expander for the entry.
	virtual bool canExpand (GTreeEntry* entry, bool foldersOnly);

	GTreeEntry* getRoot () const { return root; }
	GTreeEntry* setRootObject (CmObject* object);
	void takeOver (GTree* other);
	int32 getTreeFlags () const { return flags; }
	void setTreeFlags (int32 newFlags) { flags = newFlags; }
	bool hasTreeFlag (int32 flag) const { return (flags & flag) != 0; }
	void setChanged () { flags |= kChanged; }
	int32 getIdCounter () const { return idCounter; }
	// The next id to hand out.
	int32 nextId () { return ++idCounter; }
	GTreeInformer* getInformer () const { return informer; }
	void setInformer (GTreeInformer* newInformer) { informer = newInformer; }

	bool getSelectedObjects (CmContainer* container);
	// Null when an object's entry has no informer or the informer no title.
	const char16* getEntryTitle (GTreeEntry* entry);

	GTreeEntry* addEntry (GTreeEntry* parent, CmObject* object, const char16* name, int32 index);
	GTreeEntry* addNamedEntry (GTreeEntry* parent, const char16* name, int32 index);
	bool insertEntry (GTreeEntry* parent, GTreeEntry* entry, int32 index);
	bool addObjects (GTreeEntry* parent, CmContainer* objects);

	bool removeEntry (GTreeEntry* entry);
	// Entries of one parent; nothing is removed unless all of them qualify.
	bool removeEntries (CmContainer* entries);
	bool removeObject (CmObject* object);
	bool removeEqualObject (CmObject* object);
	void removeAll ();

	bool moveEntry (GTreeEntry* entry, GTreeEntry* newParent);
	bool moveEntries (CmContainer* entries, GTreeEntry* newParent);
	bool canMove (GTreeEntry* entry, GTreeEntry* target);
	bool canCopy (GTreeEntry* entry, GTreeEntry* target);
	bool canInsert (GTreeEntry* target, CmContainer* objects);
	bool canRemoveEntry (GTreeEntry* entry, int32 mode);

	GTreeEntry* findEntry (CmObject* object);
	GTreeEntry* findEqualEntry (CmObject* object);
	GTreeEntry* findParentOfEqualEntry (CmObject* object);
	bool containsEqualObject (CmObject* object);
	GTreeEntry* findEntryById (int32 entryId);
	int32 countEntries (int32 filter);
	GTreeEntry* getEntryAt (int32 index, int32 filter);
	CmObject* getObjectAt (int32 index, int32 filter);
	int32 indexOfEntry (GTreeEntry* entry, int32 filter);
	int32 indexOfObject (CmObject* object, int32 filter);
	// predicate: an object whose test (see GTreeEntryPredicate) is asked.
	bool collectEntries (GTreeEntryPredicate* predicate, CmContainer* container);
	GTreeEntry* findEntryByPath (const char16* path, char16 separator, GTreeEntry* start, bool noBuild);
	// False when a title is missing; the text keeps what was written so far.
	bool getPathText (GTreeEntry* entry, String& text, char16 separator, GTreeEntry* stopAt);

	bool buildSubEntries (GTreeEntry* entry);
	void buildAllSubEntries ();
	void discardBuiltSubEntries ();
	bool rebuildSubEntries (GTreeEntry* entry);
	bool setExpanded (GTreeEntry* entry, bool expand);
	bool expandAll (bool expand);
	bool setOpen (GTreeEntry* entry, bool open);
	void sortAll ();
	void resetRowCounts ();
	bool renumberEntries (bool keepIds);
	void updateIdCounter ();

	GTree& operator= (const GTree&) = delete;

private:
	void setRoot (GTreeEntry* newRoot);
	void renumberBelow (GTreeEntry* entry, bool keepIds);
	bool removeFrom (GTreeEntry* parent, CmContainer* entries, GTreeEntry* first);

	int32 flags;
	int32 idCounter;
	GTreeEntry* root;          // one reference; null after a read without root
	GTreeInformer* informer;   // not counted
};

// The test that GTree::collectEntries asks of every entry.
class GTreeEntryPredicate
{
public:
	virtual bool test (GTreeEntry* entry) = 0;

protected:
	~GTreeEntryPredicate () = default;
};

// A tree registered under a name of its own.
class GContainerTree: public GTree
{
public:
	DECLARE_CMCLASS (GContainerTree, GTree)

	GContainerTree () : GTree (nullptr, nullptr, 0) {}
	GContainerTree (const GContainerTree& other) : GTree (other) {}

	CmObject* clone () override;
};
