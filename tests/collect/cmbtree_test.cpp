/*
 * Exercises CmBTree and CmBTreeDictionary and holds the results against fixed lists, std::multiset
 * and std::map. Inspected derives from the tree under test and reaches its nodes, so that check
 * can walk the whole structure and report a broken rule as text, empty when the shape holds. fill
 * stores numbered values, whose tags tell equal elements apart. Random runs seed their generator
 * from the order, so that the sequence of draws repeats.
 */
#include "collect/cmbtree.h"

#include "collect/cmdictionary.h"
#include "collect/containervalue.h"

#include "base/fclassregistry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cmbtree_test {

namespace {

using Values = std::vector<int32>;

// Opens the nodes to the structure checks.
template <class Tree>
class Inspected: public Tree
{
public:
	using Tree::Tree;
	using Node = typename Tree::Node;

	// The base is a template parameter, so its members are found only through this->; a bare order
	// would not compile.
	int32 getOrder () const { return this->order; }

	// Every rule of the tree's shape, or the first one broken.
	std::string check () const
	{
		std::ostringstream fault;
		if (!this->root)
		{
			if (this->getCount () != 0)
				fault << "no root but " << this->getCount () << " elements";
			return fault.str ();
		}
		if (this->root->parent)
			return "the root has a parent";
		// -1 means that no leaf has been reached yet; the first leaf sets the depth that the
		// others must share.
		int32 leafDepth = -1;
		int32 counted = 0;
		checkNode (this->root, 1, leafDepth, counted, fault);
		// The totals are compared only after a walk without faults, because checkNode stops early
		// on a fault and leaves counted too small.
		if (fault.str ().empty () && counted != this->getCount ())
			fault << counted << " elements in the nodes, count " << this->getCount ();
		if (fault.str ().empty () && leafDepth != this->getDepth ())
			fault << "leaves at depth " << leafDepth << ", getDepth " << this->getDepth ();
		return fault.str ();
	}

private:
	// Walks the subtree depth first. leafDepth, counted and fault are shared by the whole
	// recursion, so the first leaf fixes the depth for later ones and a fault found in one branch
	// stops the walk of the next.
	void checkNode (const Node* node, int32 depth, int32& leafDepth, int32& counted, std::ostringstream& fault) const
	{
		if (!fault.str ().empty ())
			return;
		int32 order = this->order;
		// The least a node below the root may hold: 1 for orders 3 and 4, 2 for orders 5 and 6, 7
		// for order 16 (16 / 2 - 1).
		int32 minimum = order / 2 - (order % 2 == 0 ? 1 : 0);
		int32 n = node->elementCount;
		// The root alone may go down to one element, whatever the order. The upper bound is order
		// - 1, since a node with n elements has n + 1 children.
		if (n > order - 1 || n < (node == this->root ? 1 : minimum))
		{
			fault << "a node at depth " << depth << " holds " << n << " elements (order " << order << ")";
			return;
		}
		for (int32 i = 0; i < n; i++)
			if (!node->keys[i])
				fault << "a null element";
		counted += n;
		if (node->isLeaf ())
		{
			// The loop includes n: a node with n elements has child slots 0 to n, and in a leaf
			// each of these must be null.
			for (int32 i = 0; i <= n; i++)
				if (node->children[i])
					fault << "a leaf with a child";
			if (leafDepth == -1)
				leafDepth = depth;
			else if (leafDepth != depth)
				fault << "leaves at depths " << leafDepth << " and " << depth;
			return;
		}
		for (int32 i = 0; i <= n; i++)
		{
			// The parent link is compared before descending, so a child hung under the wrong node
			// is reported instead of walked.
			const Node* child = node->children[i];
			if (!child)
				fault << "an inner node without child " << i;
			else if (child->parent != node)
				fault << "a child whose parent link is wrong";
			else
				checkNode (child, depth + 1, leafDepth, counted, fault);
		}
	}
};

using Tree = Inspected<CmBTree>;

// Adds fresh values to a tree in mode 1, which then owns them; the tags
// count up in the order of adding.
void fill (CmBTree& tree, const Values& values)
{
	tree.ownership = 1;
	// Starting at the present count lets a second fill continue the numbering; in an empty tree
	// the first tag is 0.
	int32 tag = tree.getCount ();
	for (int32 v : values)
		tree.add (new ContainerValue (v, tag++));
}

// Reads the container from its end to its start. previous hands out the current element and then
// steps back, so the loop needs no separate access, and an empty container gives an empty list.
// The iterator belongs to the caller and has to be deleted.
Values backwardValues (const CmContainer& container)
{
	Values values;
	CmIterator* iterator = container.newIterator ();
	iterator->last ();
	while (!iterator->done ())
		values.push_back (ContainerValue::cast (iterator->previous ())->value);
	delete iterator;
	return values;
}

TEST (CmBTree, OrderThreeWithOneToSevenHasDepthThree)
{
	Tree tree;
	fill (tree, {1, 2, 3, 4, 5, 6, 7});
	// Two levels of order 3 could hold 2 + 3 * 2 = 8 elements, so the third level comes from the
	// way nodes split on a sorted run and not from lack of room.
	EXPECT_EQ (tree.getDepth (), 3);
	EXPECT_EQ (tree.check (), "");
	EXPECT_EQ (valuesOf (tree), (Values {1, 2, 3, 4, 5, 6, 7}));
	EXPECT_EQ (backwardValues (tree), (Values {7, 6, 5, 4, 3, 2, 1}));
	EXPECT_EQ (ContainerValue::cast (tree.at (4))->value, 5);
	// Seven elements have the indexes 0 to 6; the index just past them gives null.
	EXPECT_EQ (tree.at (7), nullptr);

	// Seven in reverse, and the same with order 2, which becomes 3.
	Tree reversed (2);
	EXPECT_EQ (reversed.getOrder (), 3);
	fill (reversed, {7, 6, 5, 4, 3, 2, 1});
	EXPECT_EQ (reversed.getDepth (), 3);
	EXPECT_EQ (reversed.check (), "");
	EXPECT_EQ (valuesOf (reversed), (Values {1, 2, 3, 4, 5, 6, 7}));

	// At order 5 a node takes at most 4 elements, so seven need a second level; a third would need
	// at least 1 + 2 * 2 + 6 * 2 = 17 elements.
	Tree wide (5);
	fill (wide, {1, 2, 3, 4, 5, 6, 7});
	EXPECT_EQ (wide.getDepth (), 2);
	Tree empty;
	EXPECT_EQ (empty.getDepth (), 0);
	EXPECT_EQ (CmBTree::metaClass.getBaseClass (), &CmContainer::metaClass);
}

// Equal elements are kept, each new one behind those equal to it.
TEST (CmBTree, KeepsEqualElementsInTheOrderOfAdding)
{
	TestValues objects {4};
	Tree tree;
	EXPECT_TRUE (tree.add (objects[0]));
	// The same object may be held twice, and each adding counts as an element of its own.
	EXPECT_TRUE (tree.add (objects[0]));
	EXPECT_FALSE (tree.add (nullptr));
	EXPECT_EQ (tree.occurrencesOf (objects[0]), 2);
	EXPECT_EQ (tree.getCount (), 2);
	// Emptied first, so that fill starts its tags at 0 again and the list of tags below holds.
	tree.removeAll ();

	fill (tree, {5, 1, 5, 3, 5, 1, 5});
	EXPECT_EQ (tree.check (), "");
	EXPECT_EQ (valuesOf (tree), (Values {1, 1, 3, 5, 5, 5, 5}));
	// The values 1 were added as numbers 1 and 5, the 3 as number 3, and the values 5 as numbers
	// 0, 2, 4 and 6.
	EXPECT_EQ (tagsOf (tree), (Values {1, 5, 3, 0, 2, 4, 6}));
	ContainerValue five (5);
	EXPECT_EQ (tree.occurrencesOf (&five), 4);
	EXPECT_EQ (tree.occurrencesOf (nullptr), 0);
}

// find, contains and remove go by compare; removeCurrent and removeAt by
// identity.
TEST (CmBTree, FindsAndRemovesByCompareOrByIdentity)
{
	Tree tree;
	fill (tree, {1, 2, 3});
	ContainerValue two (2);
	ContainerValue nine (9);
	EXPECT_EQ (tree.find (&two), tree.at (1));
	EXPECT_TRUE (tree.contains (&two));
	EXPECT_FALSE (tree.contains (&nine));
	EXPECT_EQ (tree.find (nullptr), nullptr);
	// The probe equals the held 2 in value but is another object, so the search by identity must
	// miss it.
	EXPECT_FALSE (tree.containsIdentical (&two));
	EXPECT_EQ (tree.indexOf (&two), 1);

	// The edge case of the tree of three: 2 leaves 1 and 3, in a valid tree.
	EXPECT_TRUE (tree.remove (&two));
	EXPECT_FALSE (tree.remove (&two));
	EXPECT_FALSE (tree.remove (nullptr));
	EXPECT_EQ (tree.check (), "");
	EXPECT_EQ (valuesOf (tree), (Values {1, 3}));

	// The tree now holds 1 and 3 with the tags 0 and 2. The new equal elements line up behind that
	// 3, which gives the tags 0, 2, 10, 11, 12 and puts 10 at index 2.
	for (int32 tag : {10, 11, 12})
		tree.add (new ContainerValue (3, tag));
	CmIterator* iterator = tree.newIterator ();
	iterator->forward (2);  // the second 3
	ASSERT_EQ (ContainerValue::cast (iterator->current ())->tag, 10);
	// Removal by value could take a different one of the four equal elements; only the one under
	// the iterator, tag 10, may go.
	EXPECT_TRUE (tree.removeCurrent (iterator));
	delete iterator;
	EXPECT_EQ (tagsOf (tree), (Values {0, 2, 11, 12}));
	EXPECT_TRUE (tree.removeAt (3));
	// The first call took the last of four elements, so index 3 now lies past the end and the same
	// call is refused.
	EXPECT_FALSE (tree.removeAt (3));
	EXPECT_EQ (tagsOf (tree), (Values {0, 2, 11}));
	ContainerValue stranger (3);
	// This tree stays in its starting mode, which takes no reference, because the element it holds
	// lives on the stack.
	CmBTree other;
	other.add (&stranger);
	CmIterator* foreign = other.newIterator ();
	EXPECT_FALSE (tree.removeCurrent (foreign)) << "an equal element that is not this one";
	delete foreign;
	EXPECT_EQ (tree.check (), "");
}

TEST (CmBTree, RemovingEverythingInAnyOrderEmptiesTheTree)
{
	// Even and odd orders differ in the minimum a node must keep, so both kinds are taken through
	// every stage of shrinking.
	for (int32 order = 3; order <= 6; order++)
	{
		std::mt19937 random (static_cast<uint32> (order));
		Values values;
		for (int32 v = 0; v < 40; v++)
			values.push_back (v);
		Tree tree (order);
		fill (tree, values);
		std::shuffle (values.begin (), values.end (), random);
		for (int32 v : values)
		{
			ContainerValue probe (v);
			// The probe matches by value. Checking after each removal names the very step that
			// broke the shape, which a check at the end could not.
			ASSERT_TRUE (tree.remove (&probe));
			ASSERT_EQ (tree.check (), "") << "order " << order << " after removing " << v;
		}
		EXPECT_TRUE (tree.isEmpty ());
		EXPECT_EQ (tree.getDepth (), 0);
		CmIterator* iterator = tree.newIterator ();
		EXPECT_TRUE (iterator->done ());
		delete iterator;
		EXPECT_TRUE (tree.add (new ContainerValue (1))) << "an emptied tree grows again";
	}
}

// Random adds and removals, with many equal elements, checked after every
// step against std::multiset and against the rules of the tree's shape.
TEST (CmBTree, RandomChangesMatchAMultiset)
{
	// Wide nodes too, where a search within a node takes several halvings.
	for (int32 order : {3, 4, 5, 6, 16})
	{
		std::mt19937 random (20240 + static_cast<uint32> (order));
		Tree tree (order);
		tree.ownership = 1;
		std::multiset<int32> model;
		int32 tag = 0;
		for (int32 step = 0; step < 3000; step++)
		{
			// Only 40 different values over 3000 steps, so that equal elements gather and the
			// order among them is put to the test.
			int32 value = static_cast<int32> (random () % 40);
			uint32 action = random () % 10;
			std::ostringstream what;
			// About half of the steps add. An empty model forces an add as well, since the
			// branches by index would otherwise divide by a size of zero.
			if (action < 5 || model.empty ())
			{
				what << "add " << value;
				ASSERT_TRUE (tree.add (new ContainerValue (value, tag++)));
				model.insert (value);
			}
			else if (action < 7)
			{
				what << "remove " << value;
				ContainerValue probe (value);
				// The model erases through an iterator, because erase by value would drop all
				// equal entries while the tree removes just one. Equal numbers cannot be told
				// apart, so it does not matter which entry goes.
				auto found = model.find (value);
				ASSERT_EQ (tree.remove (&probe), found != model.end ()) << what.str ();
				if (found != model.end ())
					model.erase (found);
			}
			else if (action < 9)
			{
				int32 index = static_cast<int32> (random () % model.size ());
				what << "removeAt " << index;
				ASSERT_TRUE (tree.removeAt (index)) << what.str ();
				// Both sides are sorted, so the same index names the same value in the model and
				// in the tree.
				model.erase (std::next (model.begin (), index));
			}
			else
			{
				int32 index = static_cast<int32> (random () % model.size ());
				what << "removeCurrent at " << index;
				// Reaches the element by stepping instead of by index, which also tests the
				// iterator on a tree shaped by many earlier changes.
				CmIterator* iterator = tree.newIterator ();
				iterator->forward (index);
				ASSERT_TRUE (tree.removeCurrent (iterator)) << what.str ();
				delete iterator;
				model.erase (std::next (model.begin (), index));
			}
			what << " at step " << step << ", order " << order;

			ASSERT_EQ (tree.check (), "") << what.str ();
			Values values = valuesOf (tree);
			ASSERT_EQ (values, Values (model.begin (), model.end ())) << what.str ();
			// Equal elements stay in the order in which they were added.
			Values tags = tagsOf (tree);
			// The tag grows with every add, so between neighbours of equal value the later one
			// must carry the larger tag. Neighbours of different value are not compared.
			for (size_t i = 1; i < values.size (); i++)
				ASSERT_TRUE (values[i] != values[i - 1] || tags[i] > tags[i - 1]) << what.str ();
			// The value drawn in this step is looked up even when the step removed by index, so
			// that lookups of absent values are tested too.
			ContainerValue probe (value);
			ASSERT_EQ (tree.occurrencesOf (&probe), static_cast<int32> (model.count (value))) << what.str ();
			ASSERT_EQ (tree.contains (&probe), model.count (value) > 0) << what.str ();
		}
		EXPECT_EQ (backwardValues (tree), Values (model.rbegin (), model.rend ()));
	}
}

TEST (CmBTree, ReferencesFollowTheOwnershipMode)
{
	TestValues objects {1, 2, 3};
	{
		// Mode 2 makes the tree hold a reference of its own: the count is 2 while an object is
		// inside and falls back to 1 with each way of removing it.
		CmBTree tree;
		tree.ownership = 2;
		for (size_t i = 0; i < objects.size (); i++)
			tree.add (objects[i]);
		EXPECT_EQ (objects[0]->getRefCount (), 2);
		tree.remove (objects[1]);
		EXPECT_EQ (objects[1]->getRefCount (), 1);
		tree.removeAt (0);
		EXPECT_EQ (objects[0]->getRefCount (), 1);
		// Put back so that the destructor finds objects 0 and 2 still inside and has references to
		// give up.
		tree.add (objects[0]);
	}
	for (size_t i = 0; i < objects.size (); i++)
		EXPECT_EQ (objects[i]->getRefCount (), 1) << "the destructor releases";

	// In the starting mode the tree takes no reference, so removeAll must not release one either;
	// otherwise the count would fall below 1.
	CmBTree plain;
	plain.add (objects[0]);
	plain.removeAll ();
	EXPECT_EQ (objects[0]->getRefCount (), 1);
}

TEST (CmBTree, CopiesKeepTheOrderButTheStoredFormDoesNot)
{
	Tree original (5);
	fill (original, {4, 2, 6, 1, 3, 5, 7});
	Tree copy (original);
	EXPECT_EQ (copy.getOrder (), 5);
	EXPECT_EQ (copy.ownership, 1);
	EXPECT_EQ (valuesOf (copy), valuesOf (original));
	EXPECT_NE (copy.at (0), original.at (0)) << "mode 1 copies clones";

	// The clone is a plain CmBTree, which has no getOrder, so its depth stands for the order: at
	// order 3 a sorted run of seven would be three levels deep.
	CmBTree* cloned = static_cast<CmBTree*> (original.clone ());
	EXPECT_STREQ (cloned->className (), "CmBTree");
	EXPECT_EQ (cloned->getDepth (), 2) << "order 5";
	cloned->release ();

	Tree assigned (3);
	fill (assigned, {9});
	// The target held a 9 at order 3; the assignment has to replace both the content and the
	// order.
	assigned = original;
	EXPECT_EQ (assigned.getOrder (), 5);
	EXPECT_EQ (valuesOf (assigned), (Values {1, 2, 3, 4, 5, 6, 7}));
	const Tree& itself = assigned;
	// Assigning a tree to itself must keep its elements: emptying the target before copying would
	// lose all seven.
	assigned = itself;
	EXPECT_EQ (assigned.getCount (), 7);

	CmContainer* read = roundTrip (&original);
	ASSERT_NE (read, nullptr);
	ASSERT_STREQ (read->className (), "CmBTree");
	EXPECT_EQ (read->ownership, 1);
	EXPECT_EQ (valuesOf (*read), (Values {1, 2, 3, 4, 5, 6, 7}));
	// The stored form does not carry the order, so the same seven elements that take two levels at
	// order 5 come back in three.
	EXPECT_EQ (static_cast<CmBTree*> (read)->getDepth (), 3) << "read into a tree of order 3";
	read->release ();
}

//------------------------------------------------------------------------------
// CmBTreeDictionary

using Dictionary = Inspected<CmBTreeDictionary>;

// Gives -1 where no value is found. The keys and values in these tests are 0 or more, so -1 cannot
// be mistaken for a real one.
int32 valueOf (CmObject* object)
{
	ContainerValue* value = ContainerValue::cast (object);
	return value ? value->value : -1;
}

// Keys are matched by compare, not isEqual: a key equal only to itself is
// still found through an equal value; getKey takes a key and gives the one
// held.
TEST (CmBTreeDictionary, MatchesKeysByCompare)
{
	TestValues values {10, 20};
	IdentityValue* key = new IdentityValue (1);
	Dictionary dictionary;
	EXPECT_TRUE (dictionary.put (key, values[0]));
	ContainerValue one (1);
	EXPECT_EQ (dictionary.getValue (&one), values[0]);
	EXPECT_EQ (dictionary.getKey (&one), key);
	EXPECT_EQ (dictionary.find (&one), key);
	EXPECT_EQ (dictionary.findAssociation (&one)->getValue (), values[0]);
	EXPECT_EQ (dictionary.occurrencesOf (&one), 1);
	// A put under an equal key is refused and changes nothing; the lookup after it must still give
	// the first value.
	EXPECT_FALSE (dictionary.put (&one, values[1]));
	EXPECT_EQ (dictionary.getValue (key), values[0]);
	ContainerValue two (2);
	EXPECT_EQ (dictionary.getKey (&two), nullptr);
	EXPECT_EQ (dictionary.findAssociation (&two), nullptr);
	EXPECT_FALSE (dictionary.contains (nullptr));
	EXPECT_EQ (dictionary.getValue (nullptr), nullptr);
	// The dictionary took no reference to the key, so it has to let go of the key before the test
	// releases it.
	dictionary.removeAll ();
	key->release ();
}

// put, remove and the lookups search a node by halving; they must agree with
// a map whatever the order, and a refused put must leave the old value.
TEST (CmBTreeDictionary, RandomPutsAndRemovesMatchAMap)
{
	for (int32 order : {3, 4, 16})
	{
		std::mt19937 random (777 + static_cast<uint32> (order));
		Dictionary dictionary (order);
		dictionary.ownership = 1;
		std::map<int32, int32> model;
		for (int32 step = 0; step < 3000; step++)
		{
			int32 k = static_cast<int32> (random () % 300);
			ContainerValue key (k);
			if (random () % 3 != 0)
			{
				auto* newKey = new ContainerValue (k);
				auto* value = new ContainerValue (step);
				// emplace leaves an existing entry as it is and reports false, which is the rule
				// put has to follow, so the two results can be compared directly.
				bool fresh = model.emplace (k, step).second;
				ASSERT_EQ (dictionary.put (newKey, value), fresh) << "put " << k << " at step " << step;
				if (!fresh)
				{
					// A refused put leaves both objects with the caller, who must release them;
					// after an accepted one the dictionary owns them.
					newKey->release ();
					value->release ();
				}
			}
			else
				ASSERT_EQ (dictionary.remove (&key), model.erase (k) == 1) << "remove " << k << " at step " << step;
			auto held = model.find (k);
			// After a refused put the model still holds the step of the first one, so a value
			// overwritten by mistake shows here.
			ASSERT_EQ (valueOf (dictionary.getValue (&key)), held == model.end () ? -1 : held->second);
			ASSERT_EQ (valueOf (dictionary.getKey (&key)), held == model.end () ? -1 : k);
			ASSERT_EQ (dictionary.getCount (), static_cast<int32> (model.size ()));
		}
		ASSERT_EQ (dictionary.check (), "");
		Values keys;
		CmIterator* iterator = dictionary.newIterator ();
		// The iterator gives the associations, not the keys, so each one is cast before its key is
		// read.
		while (!iterator->done ())
			keys.push_back (valueOf (static_cast<CmAssociation*> (iterator->next ())->getKey ()));
		delete iterator;
		Values expected;
		for (const auto& entry : model)
			expected.push_back (entry.first);
		EXPECT_EQ (keys, expected) << "order " << order;
	}
}

TEST (CmBTreeDictionary, KeepsItsPairsSortedByKey)
{
	Dictionary dictionary (4);
	dictionary.ownership = 1;
	for (int32 k : {5, 3, 9, 1, 7, 2, 8, 4, 6})
		EXPECT_TRUE (dictionary.put (new ContainerValue (k), new ContainerValue (k * 10)));
	EXPECT_EQ (dictionary.check (), "");
	Values keys;
	CmIterator* iterator = dictionary.newIterator ();
	while (!iterator->done ())
		keys.push_back (valueOf (static_cast<CmAssociation*> (iterator->next ())->getKey ()));
	delete iterator;
	EXPECT_EQ (keys, (Values {1, 2, 3, 4, 5, 6, 7, 8, 9}));
	// Removes a key from the middle, the first and the last one; six of the nine pairs remain for
	// the clone.
	for (int32 k : {4, 1, 9})
	{
		ContainerValue key (k);
		EXPECT_TRUE (dictionary.remove (&key));
	}
	EXPECT_EQ (dictionary.check (), "");
	ContainerValue six (6);
	EXPECT_EQ (valueOf (dictionary.getValue (&six)), 60);

	EXPECT_FALSE (dictionary.add (&six)) << "no association";
	CmBTreeDictionary* cloned = static_cast<CmBTreeDictionary*> (dictionary.clone ());
	EXPECT_STREQ (cloned->className (), "CmBTreeDictionary");
	EXPECT_TRUE (cloned->isKindOf ("CmBTree"));
	EXPECT_EQ (cloned->getCount (), 6);
	// In mode 1 the clone has a value object of its own, equal to the original's but at another
	// address.
	EXPECT_NE (cloned->getValue (&six), dictionary.getValue (&six));
	EXPECT_EQ (valueOf (cloned->getValue (&six)), 60);
	cloned->release ();
	EXPECT_EQ (CmBTreeDictionary::metaClass.getBaseClass (), &CmBTree::metaClass);
}

} // namespace

} // namespace cmbtree_test
