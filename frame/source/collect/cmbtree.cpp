#include "collect/cmbtree.h"

#include "collect/cmdictionary.h"

#include "base/fclassregistry.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>

// Walks the tree in order: down to the leftmost leaf, along a leaf, up to the
// parent's element right of the child just finished.
class CmBTreeIterator: public CmIterator
{
public:
	explicit CmBTreeIterator (const CmBTree* tree) : CmIterator (tree), tree (tree), node (nullptr), index (0)
	{
		first ();
	}

	bool done () const override { return node == nullptr; }
	CmObject* current () const override { return node ? node->keys[index] : nullptr; }

	CmObject* next () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->keys[index];
		if (!node->isLeaf ())
		{
			node = node->children[index + 1];
			while (!node->isLeaf ())
				node = node->children[0];
			index = 0;
		}
		else if (index + 1 < node->elementCount)
			index++;
		else
			climb (false);
		return object;
	}

	CmObject* previous () override
	{
		if (!node)
			return nullptr;
		CmObject* object = node->keys[index];
		if (!node->isLeaf ())
		{
			node = node->children[index];
			while (!node->isLeaf ())
				node = node->children[node->elementCount];
			index = node->elementCount - 1;
		}
		else if (index > 0)
			index--;
		else
			climb (true);
		return object;
	}

	void first () override
	{
		node = tree->root;
		if (!node)
			return;
		while (!node->isLeaf ())
			node = node->children[0];
		index = 0;
	}

	void last () override
	{
		node = tree->root;
		if (!node)
			return;
		while (!node->isLeaf ())
			node = node->children[node->elementCount];
		index = node->elementCount - 1;
	}

private:
	// Up through the parents until one has an element on the wanted side of
	// the child left behind; done past the root.
	void climb (bool backwards)
	{
		while (node)
		{
			const CmBTree::Node* child = node;
			node = node->parent;
			if (!node)
				return;
			int32 position = CmBTree::indexInParent (child);
			if (!backwards && position < node->elementCount)
			{
				index = position;
				return;
			}
			if (backwards && position > 0)
			{
				index = position - 1;
				return;
			}
		}
	}

	const CmBTree* tree;
	const CmBTree::Node* node;
	int32 index;
};

MetaClass CmBTree::metaClass ("CmBTree", &createFObject<CmBTree>, nullptr, &CmContainer::metaClass);
MetaClass CmBTreeDictionary::metaClass ("CmBTreeDictionary", &createFObject<CmBTreeDictionary>, nullptr,
                                        &CmBTree::metaClass);

namespace {

CmAssociation* asAssociation (CmObject* object)
{
	return object && object->isKindOf (CmAssociation::classID (), true) ? static_cast<CmAssociation*> (object) : nullptr;
}

// The order of a lookup probe (an association of the key and no value) against
// a held association, as the probe's compare gives it; every element of a
// dictionary is an association, put and add let nothing else in.
auto keyOrder (CmObject* key)
{
	return [key] (CmObject* element) -> int32 {
		return key ? key->compare (static_cast<CmAssociation*> (element)->getKey ()) : -1;
	};
}

} // namespace

//------------------------------------------------------------------------------
// CmBTree

CmBTree::CmBTree (int32 order) : order (order < 3 ? 3 : order), root (nullptr) {}

CmBTree::CmBTree (const CmBTree& other) : CmContainer (), order (other.order), root (nullptr)
{
	copyFrom (other);
}

CmBTree::CmBTree (const CmContainer& other) : order (3), root (nullptr)
{
	copyFrom (other);
}

CmBTree& CmBTree::operator= (const CmBTree& other)
{
	if (&other != this)
	{
		removeAll ();
		order = other.order;
		copyFrom (other);
	}
	return *this;
}

CmBTree::~CmBTree ()
{
	removeAll ();
}

CmObject* CmBTree::clone ()
{
	return new (std::nothrow) CmBTree (*this);
}

CmBTree::Node* CmBTree::newNode () const
{
	// One block for the node and both of its arrays: a descent then touches
	// one allocation per level instead of three.
	size_t bytes = sizeof (Node) + sizeof (CmObject*) * order + sizeof (Node*) * (order + 1);
	void* block = ::operator new (bytes, std::nothrow);
	if (!block)
		return nullptr;
	std::memset (block, 0, bytes);
	Node* node = new (block) Node {0, nullptr, nullptr, nullptr};
	node->keys = reinterpret_cast<CmObject**> (node + 1);
	node->children = reinterpret_cast<Node**> (node->keys + order);
	return node;
}

void CmBTree::freeNode (Node* node)
{
	::operator delete (node);
}

void CmBTree::freeSubtree (Node* node)
{
	if (!node)
		return;
	for (int32 i = 0; i < node->elementCount; i++)
	{
		releaseElement (node->keys[i]);
		freeSubtree (node->children[i]);
	}
	freeSubtree (node->children[node->elementCount]);
	freeNode (node);
}

int32 CmBTree::minimumFill () const
{
	return order % 2 == 0 ? order / 2 - 1 : order / 2;
}

template <class Compare>
int32 CmBTree::upperBound (const Node* node, Compare compare)
{
	int32 low = 0;
	int32 high = node->elementCount;
	for (int32 i = 0; i < high; i++)
		__builtin_prefetch (node->keys[i]);
	while (low < high)
	{
		int32 middle = (low + high) / 2;
		if (compare (node->keys[middle]) < 0)
			high = middle;
		else
			low = middle + 1;
	}
	return low;
}

template <class Compare>
bool CmBTree::locate (Compare compare, Node*& node, int32& index) const
{
	node = root;
	index = 0;
	while (node)
	{
		// The search below visits a few elements one after the other, each a
		// wait for memory; asked for together, they arrive in one wait.
		for (int32 i = 0; i < node->elementCount; i++)
			__builtin_prefetch (node->keys[i]);
		// The first element not below the object; when it is not equal, no
		// element of the node is, and it is also the child position.
		int32 low = 0;
		int32 high = node->elementCount;
		bool equal = false;
		while (low < high)
		{
			int32 middle = (low + high) / 2;
			int32 result = compare (node->keys[middle]);
			if (result > 0)
				low = middle + 1;
			else
			{
				high = middle;
				equal = result == 0;
			}
		}
		index = low;
		if (equal)
			return true;
		if (node->isLeaf ())
			return false;
		node = node->children[low];
	}
	return false;
}

int32 CmBTree::childPosition (const Node* node, CmObject* object)
{
	return upperBound (node, [object] (CmObject* element) { return object->compare (element); });
}

int32 CmBTree::indexInParent (const Node* child)
{
	const Node* parent = child->parent;
	if (!parent)
		return -1;
	for (int32 i = 0; i <= parent->elementCount; i++)
		if (parent->children[i] == child)
			return i;
	return -1;
}

bool CmBTree::add (CmObject* object)
{
	if (!object || wouldOwnItself (object))
		return false;
	Node* node = root;
	if (node)
		while (!node->isLeaf ())
			node = node->children[childPosition (node, object)];
	return insertAt (node, node ? childPosition (node, object) : 0, object);
}

bool CmBTree::insertAt (Node* node, int32 position, CmObject* object)
{
	if (!node)
	{
		root = newNode ();
		if (!root)
			return false;
		root->keys[0] = object;
		root->elementCount = 1;
		retainElement (object);
		size++;
		return true;
	}

	// Every full node from the leaf up will split, and a full root also needs
	// a new root: those nodes are made first, so that running out of memory
	// leaves the tree as it was. They wait chained through their parent links.
	Node* spare = nullptr;
	for (Node* full = node; full && full->elementCount == order - 1; full = full->parent)
	{
		for (int32 i = full->parent ? 1 : 2; i > 0; i--)
		{
			Node* made = newNode ();
			if (!made)
			{
				while (spare)
				{
					Node* parent = spare->parent;
					freeNode (spare);
					spare = parent;
				}
				return false;
			}
			made->parent = spare;
			spare = made;
		}
	}
	auto takeSpare = [&spare] () {
		Node* made = spare;
		spare = made->parent;
		made->parent = nullptr;
		return made;
	};

	CmObject* element = object;
	Node* right = nullptr;
	for (;;)
	{
		for (int32 i = node->elementCount; i > position; i--)
		{
			node->keys[i] = node->keys[i - 1];
			node->children[i + 1] = node->children[i];
		}
		node->keys[position] = element;
		node->children[position + 1] = right;
		if (right)
			right->parent = node;
		node->elementCount++;
		if (node->elementCount < order)
			break;

		// One element too many: the middle one moves up, the ones after it go
		// to a new node on its right.
		int32 middle = order / 2;
		Node* sibling = takeSpare ();
		sibling->elementCount = order - 1 - middle;
		for (int32 i = middle + 1; i < order; i++)
		{
			sibling->keys[i - middle - 1] = node->keys[i];
			node->keys[i] = nullptr;
		}
		for (int32 i = middle + 1; i <= order; i++)
		{
			Node* child = node->children[i];
			sibling->children[i - middle - 1] = child;
			if (child)
				child->parent = sibling;
			node->children[i] = nullptr;
		}
		element = node->keys[middle];
		node->keys[middle] = nullptr;
		node->elementCount = middle;
		right = sibling;

		Node* parent = node->parent;
		if (!parent)
		{
			root = takeSpare ();
			root->keys[0] = element;
			root->children[0] = node;
			root->children[1] = sibling;
			root->elementCount = 1;
			node->parent = sibling->parent = root;
			break;
		}
		// Beside the node that split, which a search by compare need not find
		// when equal elements lie on both sides of a parent's element.
		position = indexInParent (node);
		node = parent;
	}
	assert (!spare && "as many nodes made as splits");
	retainElement (object);
	size++;
	return true;
}

CmObject* CmBTree::find (CmObject* object) const
{
	if (!object)
		return nullptr;
	Node* node = nullptr;
	int32 index = 0;
	if (!locate ([object] (CmObject* element) { return object->compare (element); }, node, index))
		return nullptr;
	return node->keys[index];
}

bool CmBTree::contains (CmObject* object) const
{
	return find (object) != nullptr;
}

int32 CmBTree::occurrencesOf (CmObject* object) const
{
	if (!object)
		return 0;
	int32 occurrences = 0;
	CmBTreeIterator iterator (this);
	while (!iterator.done ())
		if (object->compare (iterator.next ()) == 0)
			occurrences++;
	return occurrences;
}

bool CmBTree::findIdentical (Node* node, CmObject* object, Node*& found, int32& index) const
{
	// Child i holds what lies between elements i - 1 and i, so it is searched
	// when the object may lie there; equal elements can fill several children.
	int32 count = node->elementCount;
	for (int32 i = 0; i <= count; i++)
	{
		Node* child = node->children[i];
		if (child && (i == 0 || object->compare (node->keys[i - 1]) >= 0)
		    && (i == count || object->compare (node->keys[i]) <= 0) && findIdentical (child, object, found, index))
			return true;
		if (i < count && node->keys[i] == object)
		{
			found = node;
			index = i;
			return true;
		}
	}
	return false;
}

bool CmBTree::removeIdentical (CmObject* object)
{
	Node* node = nullptr;
	int32 index = 0;
	if (!object || !root || !findIdentical (root, object, node, index))
		return false;
	removePlace (node, index);
	return true;
}

bool CmBTree::remove (CmObject* object)
{
	if (!object)
		return false;
	Node* node = nullptr;
	int32 index = 0;
	if (!locate ([object] (CmObject* element) { return object->compare (element); }, node, index))
		return false;
	removePlace (node, index);
	return true;
}

bool CmBTree::removeCurrent (CmIterator* iterator)
{
	return iterator && removeIdentical (iterator->current ());
}

bool CmBTree::removeAt (int32 index)
{
	return removeIdentical (at (index));
}

void CmBTree::removePlace (Node* node, int32 index)
{
	CmObject* object = node->keys[index];
	// An inner element gives its place to its in-order successor, which
	// leaves a leaf instead.
	if (!node->isLeaf ())
	{
		Node* leaf = node->children[index + 1];
		while (!leaf->isLeaf ())
			leaf = leaf->children[0];
		node->keys[index] = leaf->keys[0];
		node = leaf;
		index = 0;
	}
	for (int32 i = index; i + 1 < node->elementCount; i++)
		node->keys[i] = node->keys[i + 1];
	node->elementCount--;
	node->keys[node->elementCount] = nullptr;
	size--;
	rebalance (node);
	// Released once the tree is whole again: the release may reach it.
	releaseElement (object);
}

void CmBTree::rebalance (Node* node)
{
	int32 minimum = minimumFill ();
	while (node != root && node->elementCount < minimum)
	{
		Node* parent = node->parent;
		int32 j = indexInParent (node);
		assert (j >= 0 && "a node is a child of its parent");

		if (j < parent->elementCount)
		{
			Node* sibling = parent->children[j + 1];
			int32 n = node->elementCount;
			int32 s = sibling->elementCount;
			if (s > minimum)
			{
				// Borrow through the parent from the right.
				node->keys[n] = parent->keys[j];
				node->children[n + 1] = sibling->children[0];
				if (node->children[n + 1])
					node->children[n + 1]->parent = node;
				node->elementCount++;
				parent->keys[j] = sibling->keys[0];
				for (int32 i = 0; i + 1 < s; i++)
					sibling->keys[i] = sibling->keys[i + 1];
				for (int32 i = 0; i < s; i++)
					sibling->children[i] = sibling->children[i + 1];
				sibling->keys[s - 1] = nullptr;
				sibling->children[s] = nullptr;
				sibling->elementCount--;
				return;
			}
			// Merge the parent's element and the right sibling into the node.
			node->keys[n] = parent->keys[j];
			for (int32 i = 0; i < s; i++)
				node->keys[n + 1 + i] = sibling->keys[i];
			for (int32 i = 0; i <= s; i++)
			{
				node->children[n + 1 + i] = sibling->children[i];
				if (sibling->children[i])
					sibling->children[i]->parent = node;
			}
			node->elementCount = n + 1 + s;
			freeNode (sibling);
			for (int32 i = j; i + 1 < parent->elementCount; i++)
			{
				parent->keys[i] = parent->keys[i + 1];
				parent->children[i + 1] = parent->children[i + 2];
			}
			parent->elementCount--;
			parent->keys[parent->elementCount] = nullptr;
			parent->children[parent->elementCount + 1] = nullptr;
		}
		else
		{
			Node* sibling = parent->children[j - 1];
			int32 n = node->elementCount;
			int32 s = sibling->elementCount;
			if (s > minimum)
			{
				// Borrow through the parent from the left.
				for (int32 i = n; i > 0; i--)
					node->keys[i] = node->keys[i - 1];
				for (int32 i = n + 1; i > 0; i--)
					node->children[i] = node->children[i - 1];
				node->keys[0] = parent->keys[j - 1];
				node->children[0] = sibling->children[s];
				if (node->children[0])
					node->children[0]->parent = node;
				node->elementCount++;
				parent->keys[j - 1] = sibling->keys[s - 1];
				sibling->keys[s - 1] = nullptr;
				sibling->children[s] = nullptr;
				sibling->elementCount--;
				return;
			}
			// Merge the parent's element and the node into the left sibling.
			sibling->keys[s] = parent->keys[j - 1];
			for (int32 i = 0; i < n; i++)
				sibling->keys[s + 1 + i] = node->keys[i];
			for (int32 i = 0; i <= n; i++)
			{
				sibling->children[s + 1 + i] = node->children[i];
				if (node->children[i])
					node->children[i]->parent = sibling;
			}
			sibling->elementCount = s + 1 + n;
			freeNode (node);
			for (int32 i = j - 1; i + 1 < parent->elementCount; i++)
			{
				parent->keys[i] = parent->keys[i + 1];
				parent->children[i + 1] = parent->children[i + 2];
			}
			parent->elementCount--;
			parent->keys[parent->elementCount] = nullptr;
			parent->children[parent->elementCount + 1] = nullptr;
		}
		node = parent;
	}
	if (root->elementCount == 0)
	{
		Node* old = root;
		root = old->children[0];
		if (root)
			root->parent = nullptr;
		freeNode (old);
	}
}

void CmBTree::removeAll ()
{
	// Emptied first, so that an element released below finds the tree empty.
	Node* node = root;
	root = nullptr;
	size = 0;
	freeSubtree (node);
}

CmIterator* CmBTree::newIterator () const
{
	return new (std::nothrow) CmBTreeIterator (this);
}

int32 CmBTree::getDepth () const
{
	int32 depth = 0;
	for (Node* node = root; node; node = node->children[0])
		depth++;
	return depth;
}

//------------------------------------------------------------------------------
// CmBTreeDictionary

CmBTreeDictionary::CmBTreeDictionary (int32 order) : CmBTree (order) {}

CmBTreeDictionary::CmBTreeDictionary (const CmBTreeDictionary& other) : CmBTree (other.order)
{
	// Here rather than in the tree's constructor, which would copy as a tree.
	copyFrom (other);
}

CmBTreeDictionary::CmBTreeDictionary (const CmContainer& other) : CmBTree (3)
{
	copyFrom (other);
}

CmBTreeDictionary& CmBTreeDictionary::operator= (const CmBTreeDictionary& other)
{
	CmBTree::operator= (other);
	return *this;
}

CmBTreeDictionary::~CmBTreeDictionary ()
{
	removeAll ();
}

CmObject* CmBTreeDictionary::clone ()
{
	return new (std::nothrow) CmBTreeDictionary (*this);
}

CmAssociation* CmBTreeDictionary::findAssociation (CmObject* key) const
{
	Node* node = nullptr;
	int32 index = 0;
	if (!locate (keyOrder (key), node, index))
		return nullptr;
	return static_cast<CmAssociation*> (node->keys[index]);
}

bool CmBTreeDictionary::put (CmObject* key, CmObject* value)
{
	CmAssociation* association = new (std::nothrow) CmAssociation (key, value);
	if (!association)
		return false;
	// One descent: where no equal key is met on the way down, the leaf reached
	// is the one add would insert into.
	Node* node = nullptr;
	int32 position = 0;
	if (locate (keyOrder (key), node, position) || !insertAt (node, position, association))
	{
		association->release ();
		return false;
	}
	retainElement (key);
	retainElement (value);
	// In mode 2 the tree has taken a reference of its own to the new pair.
	if (ownership == 2)
		association->release ();
	return true;
}

bool CmBTreeDictionary::add (CmObject* object)
{
	CmAssociation* association = asAssociation (object);
	if (!association || CmBTree::find (association) || !CmBTree::add (association))
		return false;
	retainElement (association->getKey ());
	retainElement (association->getValue ());
	return true;
}

bool CmBTreeDictionary::removeCurrent (CmIterator* iterator)
{
	return CmBTree::removeCurrent (iterator);
}

bool CmBTreeDictionary::remove (CmObject* key)
{
	Node* node = nullptr;
	int32 index = 0;
	if (!locate (keyOrder (key), node, index))
		return false;
	CmAssociation* association = static_cast<CmAssociation*> (node->keys[index]);
	CmObject* storedKey = association->getKey ();
	CmObject* storedValue = association->getValue ();
	// The tree releases the pair itself in modes 1 and 2 only.
	removePlace (node, index);
	releaseElement (storedKey);
	releaseElement (storedValue);
	if (ownership == 0)
		association->release ();
	return true;
}

void CmBTreeDictionary::removeAll ()
{
	int16 mode = ownership;
	if (mode == 1 || mode == 2)
	{
		CmBTreeIterator iterator (this);
		while (!iterator.done ())
		{
			if (CmAssociation* association = asAssociation (iterator.next ()))
			{
				releaseElement (association->getKey ());
				releaseElement (association->getValue ());
			}
		}
	}
	// Mode 1 while emptying, so that the tree releases every association.
	ownership = 1;
	CmBTree::removeAll ();
	ownership = mode;
}

CmObject* CmBTreeDictionary::find (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getKey () : nullptr;
}

bool CmBTreeDictionary::contains (CmObject* key) const
{
	return findAssociation (key) != nullptr;
}

int32 CmBTreeDictionary::occurrencesOf (CmObject* key) const
{
	CmAssociation probe (key, nullptr);
	return CmBTree::occurrencesOf (&probe);
}

CmObject* CmBTreeDictionary::getValue (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getValue () : nullptr;
}

CmObject* CmBTreeDictionary::getKey (CmObject* key) const
{
	CmAssociation* association = findAssociation (key);
	return association ? association->getKey () : nullptr;
}

void CmBTreeDictionary::copyFrom (const CmContainer& other)
{
	ownership = other.ownership;
	std::unique_ptr<CmIterator> iterator (other.newIterator ());
	if (!iterator)
		return;
	while (!iterator->done ())
	{
		CmAssociation* association = asAssociation (iterator->next ());
		if (!association)
			continue;
		if (ownership != 1)
		{
			put (association->getKey (), association->getValue ());
			continue;
		}
		CmAssociation* copy = static_cast<CmAssociation*> (association->clone ());
		if (copy && !add (copy))
		{
			// Refused (an equal key is here already): the clones are nobody's.
			if (copy->getKey ())
				copy->getKey ()->release ();
			if (copy->getValue ())
				copy->getValue ()->release ();
			copy->release ();
		}
	}
}
