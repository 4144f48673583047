#pragma once
// B-trees: CmBTree, a balanced search tree of CmObject pointers ordered by
// compare, and CmBTreeDictionary, a sorted map of CmAssociations on it.

#include "collect/cmcontainer.h"

class CmAssociation;
class CmBTreeIterator;

// A balanced tree of order m (at least 3): a node holds at most m - 1
// elements and every node but the root at least ceil (m / 2) - 1. An in-order
// walk gives the elements in ascending order of compare; equal elements are
// allowed, a new one goes behind those equal to it. The lookups ask the given
// object (object->compare (element)). Identity object under the ownership
// modes of CmContainer.
class CmBTree: public CmContainer
{
public:
	DECLARE_CMCLASS (CmBTree, CmContainer)

	// An order below 3 becomes 3.
	explicit CmBTree (int32 order = 3);
	// The same order, then copyFrom the other.
	CmBTree (const CmBTree& other);
	// Order 3, then copyFrom the other.
	explicit CmBTree (const CmContainer& other);
	// Empties the tree, takes the other's order, then copyFrom it; nothing for
	// itself.
	CmBTree& operator= (const CmBTree& other);
	~CmBTree () override;

	// A new tree made by the copy constructor.
	CmObject* clone () override;

	// Inserts behind the equal elements; false for null or when memory runs
	// out (the tree is then unchanged). Does not look for an equal element.
	bool add (CmObject* object) override;
	// Removes the place holding the iterator's current element (this very
	// object); the iterator must then be moved with first or last.
	bool removeCurrent (CmIterator* iterator) override;
	// Removes the element that find finds: one that compares equal, not
	// necessarily this very object.
	bool remove (CmObject* object) override;
	// Removes the element at index in ascending order, by identity.
	bool removeAt (int32 index) override;
	void removeAll () override;
	// An element that compares equal: the first such of the first node met on
	// the way down from the root; null for null or when none.
	CmObject* find (CmObject* object) const override;
	bool contains (CmObject* object) const override;
	// The elements that compare equal (a full walk); 0 for null.
	int32 occurrencesOf (CmObject* object) const override;
	// A new iterator on the smallest element.
	CmIterator* newIterator () const override;

	// Levels from the root to the leaves; 0 when empty.
	int32 getDepth () const;

protected:
	struct Node
	{
		int32 elementCount;
		Node* parent;      // null for the root
		CmObject** keys;   // order places: one more than kept, for the split
		Node** children;   // order + 1 places; the first is null in a leaf

		bool isLeaf () const { return children[0] == nullptr; }
	};

	Node* newNode () const;
	static void freeNode (Node* node);
	// Frees the node and everything below it, releasing the elements.
	void freeSubtree (Node* node);
	// Where object belongs among the node's children; equals go right.
	static int32 childPosition (const Node* node, CmObject* object);
	// The first index whose element the comparison puts above the object
	// (compare (element) < 0). A binary search: for a consistent order the
	// same place as a walk from the end.
	template <class Compare>
	static int32 upperBound (const Node* node, Compare compare);
	// The first element, in the first node on the way down from the root,
	// that compares equal (compare (element) == 0): true with its place.
	// Otherwise false with the leaf reached (null when empty) and the child
	// position in it, where add would insert.
	template <class Compare>
	bool locate (Compare compare, Node*& node, int32& index) const;
	// Inserts at the position of the leaf (a new root when node is null),
	// splitting as needed; false when memory runs out (tree unchanged).
	bool insertAt (Node* node, int32 position, CmObject* object);
	// The place of this very object, searching every subtree in which
	// elements equal to it may lie; false when it is not in the tree.
	bool findIdentical (Node* node, CmObject* object, Node*& found, int32& index) const;
	// Removes the place holding this very object; false when there is none.
	bool removeIdentical (CmObject* object);
	// Takes the element out of its place, keeps the tree balanced and applies
	// the release step.
	void removePlace (Node* node, int32 index);
	// Refills a node that has fallen below the minimum, going up as needed.
	void rebalance (Node* node);
	// The index of child among parent's children, or -1.
	static int32 indexInParent (const Node* child);
	int32 minimumFill () const;

	int32 order;
	Node* root;

	friend class CmBTreeIterator;
};

// A CmBTree of CmAssociations: a sorted map whose keys are unique by compare.
// Lookups build an association of the key and ask it, so the key is asked:
// key->compare (stored key). The associations always belong to the
// dictionary; the ownership mode decides for keys and values:
//   0  plain pointers, never released by the dictionary;
//   1  put and add take over the caller's references on key and value, and
//      they are released when the pair leaves by key, removeAll or destruction;
//   2  put and add add a reference of their own to key and value, released
//      as in mode 1; an association given to add keeps the caller's reference.
// The tree's own removals (removeCurrent, removeAt) take the association out
// without releasing key or value.
class CmBTreeDictionary: public CmBTree
{
public:
	DECLARE_CMCLASS (CmBTreeDictionary, CmBTree)

	explicit CmBTreeDictionary (int32 order = 3);
	CmBTreeDictionary (const CmBTreeDictionary& other);
	explicit CmBTreeDictionary (const CmContainer& other);
	CmBTreeDictionary& operator= (const CmBTreeDictionary& other);
	~CmBTreeDictionary () override;

	CmObject* clone () override;

	// Inserts an association (its reference is taken over); false for
	// anything else and when its key is held already.
	bool add (CmObject* object) override;
	bool removeCurrent (CmIterator* iterator) override;
	// Takes out the pair of the key; false when there is none.
	bool remove (CmObject* key) override;
	// Keeps the ownership mode.
	void removeAll () override;
	// The held key that compares equal to key, or null.
	CmObject* find (CmObject* key) const override;
	bool contains (CmObject* key) const override;
	int32 occurrencesOf (CmObject* key) const override;
	// Takes over other's mode and adds its pairs: clones of key and value in
	// mode 1, the same key and value in a new association otherwise, so that
	// no association is held by two dictionaries.
	void copyFrom (const CmContainer& other) override;

	// A new pair; false when the key is held already (the old value stays and
	// the caller keeps key and value) or memory runs out.
	bool put (CmObject* key, CmObject* value);
	// The held association whose key compares equal to key, or null.
	CmAssociation* findAssociation (CmObject* key) const;
	// The value held for key; null when none. No reference added.
	CmObject* getValue (CmObject* key) const;
	// The key object held for key (equal to it, possibly another object).
	CmObject* getKey (CmObject* key) const;
};
