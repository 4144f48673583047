#pragma once
// GSelection: the objects a viewer has selected, announcing each change to
// the viewer; GSelectionList keeps any objects, GTreeSelection keeps tree
// entries and hands out their data objects.

#include "collect/cmcontainer.h"
#include "collect/cmdlinkedlist.h"
#include "collect/cmlinkedlist.h"

class GViewer;

// Identity object, owned by its viewer; holds no references to what it
// keeps, nor to the viewer. Changes are announced as deferred change 1,
// which reaches viewer->objectChanged (selection, 1). GUI thread only.
class GSelection: public CmContainer
{
public:
	DECLARE_CMCLASS (GSelection, CmContainer)

	enum Flags : uint32
	{
		kNotify = 0x1,
		kReplaced = 0x2
	};

	explicit GSelection (GViewer* viewer);
	GSelection (const GSelection& other);

	void changeDone (int32 message) override;
	CmObject* clone () override = 0;
	// Indexed removal is not offered: false.
	bool removeAt (int32 index) override;

	// What the selection stores (the tree entries of a tree selection); the
	// caller deletes it.
	virtual CmIterator* newEntryIterator () const;
	// The kind a tool's selection-kind mask is matched against; 2 is the
	// rectangle-based kind.
	virtual int32 getKind () const = 0;
	// Switching on announces one change at once, after a batch of silent ones.
	virtual void setNotify (bool on);
	virtual void markForReplacement ();
	virtual void reserved ();

	GViewer* getViewer () const { return viewer; }
	void setViewer (GViewer* newViewer) { viewer = newViewer; }
	uint32 getSelectionFlags () const { return selectionFlags; }
	bool isNotifying () const { return (selectionFlags & kNotify) != 0; }

	GSelection& operator= (const GSelection&) = delete;

protected:
	// The deferred change 1 while notifying.
	void announce ();

	GViewer* viewer;
	uint32 selectionFlags;
};

// Any objects, each at most once, in the order added.
class GSelectionList: public GSelection
{
public:
	DECLARE_CMCLASS (GSelectionList, GSelection)

	explicit GSelectionList (GViewer* viewer = nullptr);
	GSelectionList (const GSelectionList& other);

	CmObject* clone () override;
	// False for an object already there.
	bool add (CmObject* object) override;
	bool removeCurrent (CmIterator* iterator) override;
	// Announces even when the object was not there.
	bool remove (CmObject* object) override;
	// Announces even when empty.
	void removeAll () override;
	bool contains (CmObject* object) const override;
	CmIterator* newIterator () const override;
	int32 getKind () const override { return 1; }

private:
	CmDLinkedList list;
};

// Tree entries; iterating yields their data objects.
class GTreeSelection: public GSelection
{
public:
	DECLARE_CMCLASS (GTreeSelection, GSelection)

	explicit GTreeSelection (GViewer* viewer = nullptr);
	GTreeSelection (const GTreeSelection& other);

	CmObject* clone () override;
	// Null answers false; a duplicate is refused only while notifying.
	bool add (CmObject* entry) override;
	bool removeCurrent (CmIterator* iterator) override;
	bool remove (CmObject* entry) override;
	// Announces only when something was removed.
	void removeAll () override;
	// An entry itself, or the data object of an entry.
	bool contains (CmObject* object) const override;
	// Each entry's data object (or the informer's replacement for it); an
	// entry without one is yielded itself.
	CmIterator* newIterator () const override;
	CmIterator* newEntryIterator () const override;
	int32 getKind () const override { return 1; }

	// The object iteration yields for a stored entry.
	CmObject* yieldFor (CmObject* entry) const;

private:
	CmLinkedList entries;
};
