#pragma once
// CmContainer, the abstract base of the framework's object collections, with
// its cursor CmIterator and the element test CmObjectFilter.

#include "collect/cmobject.h"

class CmIterator;
class CmLinkedList;
class CmObjectFilter;
class FStreamer;

// A collection of CmObject pointers. The ownership mode decides what the
// container does with references:
//   0  plain pointers: nothing is added or released;
//   1  owning: an element added hands the caller's reference over, a removed
//      one is released, a copied one is cloned;
//   2  sharing: an element added gains a reference, a removed one is released.
// Operations that hand an element to the caller (removeFirst and the like)
// pass the container's reference on. Containers refuse null elements, and an
// owning one refuses an element that is itself or owns it (wouldOwnItself).
// They take no locks and belong to one thread at a time.
class CmContainer: public CmObject
{
public:
	DECLARE_CMCLASS (CmContainer, CmObject)

	CmContainer ();
	~CmContainer () override;

	// Stream form: int16 mode, int32 count, then each element as an archive
	// record (back references allowed). Reading adds the elements as the
	// archive hands them over, so their reader's reference becomes the
	// container's; in mode 0 nobody releases it but the caller. A failed read
	// keeps what came before it and the stored mode.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// Attribute form: "ownership" (only when not 0) and the elements in order
	// in the object list "obj", which points to them without references.
	// Restoring adds what the list gives with add, the tree's reference
	// becoming the container's, then takes the stored mode (0 when missing);
	// an element that add refuses is released again. Restoring answers true.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// Every concrete container copies itself.
	CmObject* clone () override = 0;

	// The size field: element count, or the capacity of an array.
	virtual int32 getSize () const;
	virtual int32 getCount () const;
	virtual bool isEmpty () const;
	virtual bool add (CmObject* object) = 0;
	virtual bool removeCurrent (CmIterator* iterator) = 0;
	// Removes the first element that is this very object.
	virtual bool remove (CmObject* object) = 0;
	virtual bool removeAt (int32 index) = 0;
	virtual void removeAll () = 0;
	// Null for an index below 0 or not below getSize ().
	virtual CmObject* at (int32 index) const;
	// The searches of the base ask the given object: object->isEqual (element).
	// A null object is found nowhere.
	virtual CmObject* find (CmObject* object) const;
	virtual bool contains (CmObject* object) const;
	virtual bool containsIdentical (CmObject* object) const;
	virtual int32 occurrencesOf (CmObject* object) const;
	// Position in iteration order, or -1.
	virtual int32 indexOf (CmObject* object) const;
	// A new iterator on the first element; the caller deletes it. The container
	// must outlive it.
	virtual CmIterator* newIterator () const = 0;
	// Takes over other's mode and adds its elements (clones in mode 1) behind
	// the present ones.
	virtual void copyFrom (const CmContainer& other);

	// Adds other's elements in its order, cloning them when this mode is 1.
	bool addAll (const CmContainer& other);
	// Adds other's elements with add and evens the references out, so that each
	// has gained exactly one reference (retain) or none, whatever the mode.
	bool addAll (const CmContainer& other, bool retain);
	// Adds other's elements with add, never cloning.
	bool addElementsOf (const CmContainer& other);
	// Removes every element of other from this one (pointer identity).
	bool removeAllOf (const CmContainer& other);
	// Applies the filter in order up to the first element it refuses.
	void forEach (CmObjectFilter* filter) const;
	// Null when the filter accepts none.
	CmObject* findFirst (CmObjectFilter* filter) const;
	CmObject* findLast (CmObjectFilter* filter) const;
	// Adds the accepted elements to target; true when at least one went in.
	bool collect (CmObjectFilter* filter, CmContainer* target) const;
	// A new list in mode 0, owned by the caller, of the elements for which
	// element->isEqual (object) holds.
	CmLinkedList* selectEqual (CmObject* object) const;
	// Applies the filter to every element over threads threads (0 or less: the
	// processors the process may use), each taking at least minimumPerThread
	// elements, else fewer threads; the calling thread takes the last slice.
	// Stops early once an element is refused; true when every element was
	// accepted. The container must not change meanwhile, and accept must be
	// safe to call from several threads at once.
	bool forEachConcurrently (CmObjectFilter* filter, int32 threads, int32 minimumPerThread) const;
	// The mode as int16.
	bool writeOwnership (FStreamer& stream) const;
	bool readOwnership (FStreamer& stream);

	int16 ownership;  // 0, 1 or 2; set it right after construction

protected:
	// The two reference steps of the ownership mode; nothing for null.
	void retainElement (CmObject* object) const;
	void releaseElement (CmObject* object) const;
	// Whether this container, owning (mode 1), would come to own itself by
	// holding object: object is this container, or an owning container that
	// holds it through owning containers only, or one nested deeper than an
	// archive reads. Copying or destroying such a ring would never end, so
	// every add path refuses the object. False in modes 0 and 2.
	bool wouldOwnItself (const CmObject* object) const;

	int32 size;
};

// A cursor over one container, deleted by whoever asked for it. Without a
// current element (done) next, previous and current answer null.
class CmIterator
{
public:
	explicit CmIterator (const CmContainer* container) : container (container) {}
	virtual ~CmIterator ();

	// Past the end or before the beginning.
	virtual bool done () const = 0;
	// The current element; then one step forward.
	virtual CmObject* next () = 0;
	// The current element; then one step back.
	virtual CmObject* previous () = 0;
	virtual CmObject* current () const = 0;
	virtual void first () = 0;
	virtual void last () = 0;
	// Steps from the first element to this very object; a missing one leaves
	// the iterator done. Always true.
	virtual bool seekTo (CmObject* object);
	// n steps (none for n of 0 or less), then current.
	virtual CmObject* forward (int32 n);
	virtual CmObject* backward (int32 n);

	CmIterator (const CmIterator&) = delete;
	CmIterator& operator= (const CmIterator&) = delete;

protected:
	const CmContainer* container;
};

// A test applied to elements by the filtering operations.
class CmObjectFilter
{
public:
	virtual ~CmObjectFilter ();
	virtual bool accept (CmObject* object) = 0;
};
