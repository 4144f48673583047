#pragma once
// The lists and byte blocks that attribute trees keep under a name: FAttrList
// with its read position, the five concrete lists, FAttrBuffer, and the typed
// casts from CmObject.

#include "base/tarray.h"
#include "collect/cmarray.h"

class FAttributes;
class String;

// The base of every list: a read position that getNext advances and that
// returns to 0 after the last item, so that a reader looping until false (or
// null) leaves the list rewound for the next one. A list belongs to the tree
// value that holds it; one thread at a time.
class FAttrList: public CmObject
{
public:
	DECLARE_FCLASS (FAttrList, CmObject)

	FAttrList ();
	~FAttrList () override;

	virtual int32 getCount () const = 0;

	void rewind () { position = 0; }

protected:
	FAttrList (const FAttrList& other);

	int32 position;  // index of the next item to read
};

// 64-bit integers, held by value.
class FIntList: public FAttrList
{
public:
	DECLARE_FCLASS (FIntList, FAttrList)

	FIntList ();
	// The same position, items, capacity and growth.
	FIntList (const FIntList& other);
	~FIntList () override;

	CmObject* clone () override;
	int32 getCount () const override;

	// False when the storage cannot grow.
	bool add (int64 value);
	// The values in order, as count single adds; false and nothing added when
	// the storage cannot grow.
	bool add (const int64* values, int32 count);
	// Room for count items in one block, so that a long list read at once
	// is not copied while it grows; never shrinks. False when it cannot be had.
	bool reserve (int32 count);
	// The next item; the narrower forms store its low 32 or 16 bits. After the
	// last item: false, output untouched, position back to 0.
	bool getNext (int64& value);
	bool getNext (int32& value);
	bool getNext (int16& value);

private:
	TArray<int64> items;
};

// Doubles, held by value.
class FFloatList: public FAttrList
{
public:
	DECLARE_FCLASS (FFloatList, FAttrList)

	FFloatList ();
	// The same position, items, capacity and growth.
	FFloatList (const FFloatList& other);
	~FFloatList () override;

	CmObject* clone () override;
	int32 getCount () const override;

	bool add (double value);
	// As FIntList::add of many values.
	bool add (const double* values, int32 count);
	// As FIntList::reserve.
	bool reserve (int32 count);
	bool getNext (double& value);

private:
	TArray<double> items;
};

// Zero-terminated 16-bit texts. An owning list frees every text when it goes;
// the texts of a list that does not own them belong to whoever added them and
// must outlive it. Owned texts are runtime-heap blocks (malloc), so a String's
// detached buffer may be handed over. A list never holds owned and borrowed
// texts at once: see add.
class FStringList: public FAttrList
{
public:
	DECLARE_FCLASS (FStringList, FAttrList)

	explicit FStringList (bool ownsTexts = false);
	// Position 0 and owned copies of all items, whatever the other owns; empty
	// when the copies cannot be had.
	FStringList (const FStringList& other);
	~FStringList () override;

	CmObject* clone () override;
	int32 getCount () const override;

	// A null text is ignored (false). copy appends a new copy of the text;
	// without it the caller's pointer itself is appended. markOwning makes the
	// list owning: without copy the caller hands the heap block over. Whenever
	// the list owns its texts after the call, its earlier items are owned too
	// (copied first when they were not), and a text that would otherwise be
	// borrowed by an owning list is copied. False when memory runs out.
	bool add (const char16* text, bool copy, bool markOwning);
	// Replaces every item by an owned copy and makes the list owning; nothing
	// when it owns its texts already, or when a copy cannot be had.
	void makeOwnedCopies ();
	bool isOwning () const { return ownsTexts; }

	// The next item assigned to the output as 16-bit text.
	bool getNext (String& text);
	// The next item's pointer itself; null after the last item.
	const char16* getNext ();
	// The item at the index, or null outside 0 .. count - 1; the position stays.
	const char16* at (int32 index) const;

private:
	bool copyAllItems ();
	void freeItems ();

	TArray<const char16*> items;
	bool ownsTexts;
};

// CmObjects in a CmArray. An owning list takes over the reference of each
// object added and releases the objects it holds when it goes; a list that
// does not own them neither adds nor releases references.
class FObjectList: public FAttrList
{
public:
	DECLARE_FCLASS (FObjectList, FAttrList)

	explicit FObjectList (bool owning = false);
	// The same position and a copy of the array (an owning one clones).
	FObjectList (const FObjectList& other);
	~FObjectList () override;

	CmObject* clone () override;
	int32 getCount () const override;

	// Appends; false for null or when the array cannot grow, and then the
	// reference stays the caller's.
	bool add (CmObject* object);
	bool isOwning () const { return items.ownership != 0; }

	// The next object, without a reference for the caller.
	bool getNext (CmObject*& object);
	// The next object with one reference added, which the caller releases;
	// null after the last item.
	CmObject* getNext ();
	// The object at the index, without a reference; null outside
	// 0 .. count - 1. The position is not touched.
	CmObject* at (int32 index) const { return items.at (index); }

protected:
	CmArray items;
};

// Nested attribute trees, always owned. Reads like an object list, but is a
// kind of FAttrList only, not of FObjectList.
class FSubList: public FObjectList
{
public:
	DECLARE_FCLASS (FSubList, FAttrList)

	FSubList ();
	FSubList (const FSubList& other);
	~FSubList () override;

	CmObject* clone () override;

	// Appends the tree, taking over the caller's reference; false for null or
	// when the array cannot grow, and then the reference stays the caller's.
	bool add (FAttributes* tree);
	using FObjectList::add;
};

// A byte block that refers to memory it neither owns nor frees: the memory
// must outlive the object and its clones.
class FAttrBuffer: public CmObject
{
public:
	DECLARE_FCLASS (FAttrBuffer, CmObject)

	FAttrBuffer (const void* data, uint32 size);
	~FAttrBuffer () override;

	// A second object over the same bytes.
	CmObject* clone () override;

	const void* getData () const { return data; }
	uint32 getSize () const { return size; }

private:
	const void* data;
	uint32 size;
};

// The object as a T when it is a kind of T by class name (bases counted);
// null for null and for any other object. No reference is added.
template <class T>
T* objectCast (CmObject* object)
{
	return object && object->isKindOf (T::classID (), true) ? static_cast<T*> (object) : nullptr;
}
