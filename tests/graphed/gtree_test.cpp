// The object tree: walks forwards and backwards, sort orders, edits, building
// on demand, ids, and the informer's notices and defaults.

#include "treetesting.h"

#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

#include <algorithm>
#include <random>

using namespace tree_testing;

using TreeWalk = TreeTest;
using TreeSort = TreeTest;
using TreeEdit = TreeTest;
using TreeInformer = TreeTest;

//------------------------------------------------------------------------------
// Walks

TEST_F (TreeWalk, FiltersAndStartsGiveTheEntriesAndDepths)
{
	struct Case
	{
		const char* what;
		int32 filter;
		bool fromA;  // walk below A instead of the whole tree
		bool fromRoot;
		bool rootExpanded;
		bool aExpanded;
		bool aFolder;
		const char* expected;
	};
	// Depths count from the start of the walk: R is 0 in a walk over the whole tree, while a walk
	// started at A leaves A out and gives A1 depth 0. In the sixth case A is no folder and is
	// skipped, yet A1 and A2 still come with depth 2; adding 32 hides them together with A.
	const Case cases[] = {
	    {"every entry", 9, false, false, false, false, true, "R:0 A:1 A1:2 A2:2 B:1"},
	    {"direct sub entries of A", 1, true, false, false, false, true, "A1:0 A2:0"},
	    {"every entry below R", 9, false, true, false, false, true, "A:0 A1:1 A2:1 B:0"},
	    {"expanded only, A collapsed", 24, false, false, true, false, true, "R:0 A:1 B:1"},
	    {"expanded only, R collapsed", 24, false, false, false, true, true, "R:0"},
	    {"folders, through a non-folder", 2 | 8, false, false, false, false, false, "R:0 A1:2 A2:2 B:1"},
	    {"folders, informer test hides below", 2 | 8 | 32, false, false, false, false, false, "R:0 B:1"},
	};
	for (const Case& c : cases)
	{
		SmallTree t;
		t.root->setFlag (GTreeEntry::kExpanded, c.rootExpanded);
		t.a->setFlag (GTreeEntry::kExpanded, c.aExpanded);
		t.a->setFolder (c.aFolder);
		if (c.fromA || c.fromRoot)
		{
			GTreeIterator iterator = GTreeIterator::GTreeIteratorFromEntry (t.tree, c.fromA ? t.a : t.root, c.filter);
			EXPECT_EQ (walk (iterator), c.expected) << c.what;
		}
		else
		{
			GTreeIterator iterator (t.tree, c.filter);
			EXPECT_EQ (walk (iterator), c.expected) << c.what;
		}
	}
}

TEST_F (TreeWalk, ObjectFilterSkipsEntriesWithoutObjectsAndTheRoot)
{
	SmallTree t (GTree::kTakesObjects);
	t.tree->addEntry (t.a, text ("x"), nullptr, 0);
	t.tree->addEntry (t.b, text ("y"), nullptr, -1);
	GTreeIterator iterator (t.tree, 12);
	EXPECT_EQ (walk (iterator), "x:2 y:2");
}

TEST_F (TreeWalk, BackwardsFromTheEndGivesTheReverseOrder)
{
	SmallTree t;
	GTreeIterator iterator (t.tree, 9);
	iterator.resetToEnd ();
	std::string out;
	while (GTreeEntry* entry = iterator.previous ())
		out += label (entry) + " ";
	EXPECT_EQ (out, "B A2 A1 A R ");
}

TEST_F (TreeWalk, BackwardWalkIsTheForwardWalkReversedOnRandomTrees)
{
	std::mt19937 random (103);
	for (int round = 0; round < 30; round++)
	{
		GTree* tree = new GTree (u"root", nullptr, GTree::kTakesObjects);
		std::vector<GTreeEntry*> entries {tree->getRoot ()};
		int count = 1 + static_cast<int> (random () % 40);
		for (int i = 0; i < count; i++)
		{
			// The parent is drawn from the entries made so far, the root included, so both flat
			// and deep shapes can come up. About half the entries hold an object, which gives
			// filter 12 something to skip.
			GTreeEntry* parent = entries[random () % entries.size ()];
			std::string name = "e" + std::to_string (i);
			GTreeEntry* entry = random () % 2 ? tree->addEntry (parent, text (name.c_str ()), nullptr, -1)
			                                  : tree->addNamedEntry (parent, wide (name).c_str (), -1);
			entries.push_back (entry);
		}
		for (GTreeEntry* entry : entries)
			entry->setFlag (GTreeEntry::kExpanded, random () % 3 != 0);
		for (int32 filter : {9, 12, 24})
		{
			std::vector<GTreeEntry*> forward;
			GTreeIterator iterator (tree, filter);
			while (GTreeEntry* entry = iterator.next ())
				forward.push_back (entry);
			std::vector<GTreeEntry*> backward;
			iterator.resetToEnd ();
			while (GTreeEntry* entry = iterator.previous ())
				backward.push_back (entry);
			std::reverse (backward.begin (), backward.end ());
			EXPECT_EQ (forward, backward) << "round " << round << ", filter " << filter;
		}
		tree->release ();
	}
}

TEST_F (TreeWalk, ATreeWithoutRootGivesAnEmptyWalk)
{
	SmallTree t;
	GTree* other = new GTree (u"O", nullptr, 0);
	other->takeOver (t.tree);  // t.tree is left without root
	ASSERT_EQ (t.tree->getRoot (), nullptr);
	EXPECT_EQ (other->getRoot (), t.root);
	EXPECT_EQ (t.root->getParent (), other);
	EXPECT_TRUE (t.root->isExpanded ());
	GTreeIterator iterator (t.tree, 9);
	EXPECT_TRUE (iterator.done ());
	iterator.resetToEnd ();
	EXPECT_EQ (iterator.previous (), nullptr);
	EXPECT_EQ (t.tree->countEntries (9), 0);
	EXPECT_EQ (t.tree->findEntryById (0), nullptr);
	t.tree->removeAll ();
	t.tree->expandAll (true);
	t.tree->sortAll ();
	t.tree->updateIdCounter ();
	other->release ();
}

//------------------------------------------------------------------------------
// Sort orders

TEST_F (TreeSort, SortedInsertionPlacesEntriesByName)
{
	struct Case
	{
		const char* what;
		std::vector<const char*> names;  // "=x": an object entry with empty name
		const char* expected;
	};
	// Ids follow the order of insertion from 1, which tells equal names apart. In the second case
	// the three b have ids 3, 4 and 5 and stay in that order. In the third the second a, id 4,
	// equals the first entry and goes before it, while the second b, id 3, goes after the first.
	const Case cases[] = {
	    {"names in exact order", {"b", "a", "C", "c"}, "C a b c"},
	    {"an equal entry goes after the equal ones", {"a", "c", "b", "b", "b"}, "a#1 b#3 b#4 b#5 c#2"},
	    {"one equal to the first goes before it", {"b", "a", "b", "a"}, "a#4 a#2 b#1 b#3"},
	    {"objects without names are appended", {"b", "a", "=z", "=y"}, "a b z y"},
	};
	for (const Case& c : cases)
	{
		GTree* tree = new GTree (u"R", nullptr, GTree::kSortedTree | GTree::kTakesObjects);
		for (const char* name : c.names)
			if (name[0] == '=')
				tree->addEntry (tree->getRoot (), text (name + 1), nullptr, -1);
			else
				tree->addNamedEntry (tree->getRoot (), wide (name).c_str (), -1);
		std::string out;
		bool withIds = std::string (c.expected).find ('#') != std::string::npos;
		for (GTreeEntry* e = tree->getRoot ()->getFirstSubEntry (); e; e = e->getNextEntry ())
			out += (out.empty () ? "" : " ") + label (e) + (withIds ? "#" + std::to_string (e->getId ()) : "");
		EXPECT_EQ (out, c.expected) << c.what;
		tree->release ();
	}
}

TEST_F (TreeSort, DescendingReversesNamesButKeepsFoldersAndEditableEntriesLast)
{
	GTree* tree = new GTree (u"R", nullptr, GTree::kSortedTree);
	GTreeEntry* root = tree->getRoot ();
	struct Made
	{
		const char* name;
		bool folder;
		bool editable;
	};
	for (Made m : {Made {"a", true, true}, Made {"b", false, true}, Made {"c", false, false}, Made {"d", true, true},
	               Made {"e", false, true}, Made {"f", false, false}})
	{
		// The folder and editable flags are set after the insertion, which could not yet take them
		// into account, so the explicit sort below is needed to form the groups.
		GTreeEntry* entry = tree->addNamedEntry (root, wide (m.name).c_str (), -1);
		entry->setFolder (m.folder);
		entry->setEditable (m.editable);
	}
	root->sortSubEntries (tree);
	// Three groups, each ordered by name: c f are neither, b e are editable, a d are editable
	// folders. With sort key -1 the names turn round inside each group but the groups stay in
	// place.
	EXPECT_EQ (subLabels (root), "c f b e a d");
	root->setSortKey (-1);
	root->sortSubEntries (tree);
	EXPECT_EQ (subLabels (root), "f c e b d a");
	// Reversing the list is not the same as sorting with the other key: the groups change places
	// too, and the key flips from -1 to 1.
	root->reverseSubEntries ();
	EXPECT_EQ (root->getSortKey (), 1);
	EXPECT_EQ (subLabels (root), "a d b e c f");
	tree->release ();
}

TEST_F (TreeSort, TheInformerOrdersObjectsAndDescendingReversesIt)
{
	GTree* tree = new GTree (u"R", nullptr, GTree::kSortedTree | GTree::kTakesObjects);
	TextInformer informer (tree);
	informer.children["folder"] = {};
	GTreeEntry* root = tree->getRoot ();
	for (const char* name : {"beta", "folder", "Alpha", "gamma"})
		tree->addEntry (root, text (name), nullptr, -1);
	EXPECT_EQ (subLabels (root), "folder Alpha beta gamma");
	// Unlike the sort of named entries above, the whole order of the informer is reversed here, so
	// the folder moves from the front to the end.
	root->setSortKey (-1);
	root->sortSubEntries (tree);
	EXPECT_EQ (subLabels (root), "gamma beta Alpha folder");

	// The default compare on its own: the folder first, case ignored.
	GTreeEntry* folder = root->getSubEntryAt (3);
	GTreeEntry* alpha = root->getSubEntryAt (2);
	GTreeEntry* beta = root->getSubEntryAt (1);
	// The qualified calls bypass any override in TextInformer. They compare upwards although the
	// root now has sort key -1, so the reversal is not part of this compare.
	EXPECT_LT (informer.GTreeInformer::compareEntries (folder, alpha), 0);
	EXPECT_GT (informer.GTreeInformer::compareEntries (alpha, folder), 0);
	EXPECT_GT (informer.GTreeInformer::compareEntries (beta, alpha), 0);
	tree->release ();
}

TEST_F (TreeSort, ManyEntriesEndInTheOrderOfSortedInsertion)
{
	for (int count : {5, 40, 41, 120})
	{
		GTree* tree = new GTree (u"R", nullptr, 0);
		GTreeEntry* root = tree->getRoot ();
		std::vector<std::string> names;
		// 7919 is no multiple of the prime 4001, so the names are distinct for the counts used
		// here: n1000, n4918, n4835 and so on. The numbers all have four digits, so comparing them
		// as text agrees with comparing them as numbers.
		for (int i = 0; i < count; i++)
			names.push_back ("n" + std::to_string (1000 + (i * 7919) % 4001));
		for (const std::string& name : names)
			tree->addNamedEntry (root, wide (name).c_str (), -1);
		std::sort (names.begin (), names.end ());
		root->setSorted (true);
		root->sortSubEntries (tree);
		std::vector<std::string> sorted;
		for (GTreeEntry* e = root->getFirstSubEntry (); e; e = e->getNextEntry ())
			sorted.push_back (label (e));
		EXPECT_EQ (sorted, names) << count << " entries";
		EXPECT_EQ (root->countSubEntries (false), count);
		tree->release ();
	}
}

//------------------------------------------------------------------------------
// Edits

TEST_F (TreeEdit, RemovingEntriesOfTwoParentsOrNoneRemovesNothing)
{
	SmallTree t;
	CmLinkedList mixed;
	// A1 lies under A but B under the root. The list is refused as a whole, before any entry goes,
	// as the count of 5 shows: R, A, A1, A2 and B.
	mixed.append (t.a1);
	mixed.append (t.b);
	EXPECT_FALSE (t.tree->removeEntries (&mixed));
	CmLinkedList none;
	EXPECT_FALSE (t.tree->removeEntries (&none));
	EXPECT_EQ (t.tree->countEntries (9), 5);

	CmLinkedList siblings;
	siblings.append (t.a1);
	siblings.append (t.a2);
	EXPECT_TRUE (t.tree->removeEntries (&siblings));
	// With its last sub entry A gives up the list itself, so callers get null, not an empty list.
	EXPECT_EQ (t.a->getSubEntries (), nullptr);
	GTreeIterator iterator (t.tree, 9);
	EXPECT_EQ (walk (iterator), "R:0 A:1 B:1");
}

TEST_F (TreeEdit, TheRootIsNeverRemoved)
{
	SmallTree t;
	EXPECT_FALSE (t.tree->removeEntry (t.root));
	CmLinkedList withRoot;
	withRoot.append (t.root);
	EXPECT_FALSE (t.tree->removeEntries (&withRoot));
	EXPECT_FALSE (t.tree->canRemoveEntry (t.root, 0));
	EXPECT_EQ (t.tree->getRoot (), t.root);
	EXPECT_EQ (t.tree->countEntries (9), 5);
}

TEST_F (TreeEdit, BuildingTwiceDoesNothingAndNeedsAnObject)
{
	GTree* tree = new GTree (u"R", text ("top"), GTree::kTakesObjects);
	TextInformer informer (tree);
	informer.children["top"] = {"x", "y"};
	informer.children["empty"] = {};
	GTreeEntry* root = tree->getRoot ();
	root->setFolder (true);
	EXPECT_TRUE (tree->buildSubEntries (root));
	EXPECT_EQ (subLabels (root), "x y");
	GTreeEntry* empty = tree->addEntry (root, text ("empty"), nullptr, -1);
	ASSERT_TRUE (empty->isFolder ());
	EXPECT_TRUE (tree->buildSubEntries (empty));
	EXPECT_TRUE (empty->isBuilt ());
	// A second build returns true without asking the informer, so success alone does not say that
	// entries were made.
	int builds = informer.builds;
	EXPECT_TRUE (tree->buildSubEntries (empty));
	EXPECT_EQ (informer.builds, builds);
	GTreeEntry* named = tree->addNamedEntry (root, u"plain", -1);
	EXPECT_FALSE (tree->buildSubEntries (named));
	tree->release ();
}

TEST_F (TreeEdit, RenumberingGivesIdsLevelByLevel)
{
	SmallTree t;
	// An id set by hand runs ahead of the counter. Renumbering with true brings the counter to 40;
	// with false it hands out new ids, the first level before the second: A 1, B 2, A1 3, A2 4.
	t.a->setId (40);
	EXPECT_TRUE (t.tree->renumberEntries (true));
	EXPECT_EQ (t.tree->getIdCounter (), 40);
	EXPECT_TRUE (t.tree->renumberEntries (false));
	EXPECT_EQ (t.a->getId (), 1);
	EXPECT_EQ (t.b->getId (), 2);
	EXPECT_EQ (t.a1->getId (), 3);
	EXPECT_EQ (t.a2->getId (), 4);
	EXPECT_EQ (t.tree->getIdCounter (), 4);
	EXPECT_EQ (t.tree->findEntryById (3), t.a1);
}

TEST_F (TreeEdit, MovingRefusesTheEntrysOwnSubtree)
{
	SmallTree t;
	// Putting A under its own sub entry A1 would cut the pair off from the root in a ring; canMove
	// gives the same answer without moving.
	EXPECT_FALSE (t.tree->moveEntry (t.a, t.a1));
	EXPECT_FALSE (t.tree->canMove (t.a, t.a1));
	EXPECT_EQ (t.a1->getParentEntry (), t.a);
	EXPECT_TRUE (t.tree->moveEntry (t.a2, t.b));
	EXPECT_EQ (subLabels (t.b), "A2");
	EXPECT_EQ (t.tree->indexOfEntry (t.a2, 9), 4);
}

TEST_F (TreeEdit, AnEntryStandingInAListIsNotInsertedAgain)
{
	SmallTree t;
	// A1 still stands in the list of A. Linking it into a second list would break the sibling
	// links of the first, so it has to leave its parent before it is inserted elsewhere.
	EXPECT_FALSE (t.tree->insertEntry (t.b, t.a1, -1));
	EXPECT_FALSE (t.b->insertSubEntry (t.tree, t.a, -1));
	// B1 is alone in its list and has no neighbours, so missing neighbours must not be taken as a
	// sign that an entry is free.
	GTreeEntry* only = t.tree->addNamedEntry (t.b, u"B1", -1);
	EXPECT_FALSE (t.a->insertSubEntry (t.tree, only, 0));
	EXPECT_EQ (subLabels (t.a), "A1 A2");
	EXPECT_EQ (subLabels (t.b), "B1");
	EXPECT_EQ (subLabels (t.root), "A B");
}

// The root stands in no list, so that check does not stop it: it must not go
// under itself or one of its own descendants either.
TEST_F (TreeEdit, TheRootGoesUnderNoneOfItsOwnEntries)
{
	SmallTree t;
	for (GTreeEntry* below : {t.a1, t.a, t.root})
		EXPECT_FALSE (below->insertSubEntry (t.tree, t.root, -1));
	EXPECT_EQ (t.root->getParentEntry (), nullptr);
	EXPECT_EQ (subLabels (t.a1), "");
	EXPECT_EQ (subLabels (t.a), "A1 A2");
	EXPECT_EQ (subLabels (t.root), "A B");
}

TEST_F (TreeEdit, PathsNameEntriesByTitle)
{
	SmallTree t;
	String path;
	EXPECT_TRUE (t.tree->getPathText (t.a2, path, u'/', nullptr));
	EXPECT_EQ (narrow (path.text16 ()), "R/A/A2");
	EXPECT_EQ (t.tree->findEntryByPath (u"R/A/A2", u'/', nullptr, true), t.a2);
	EXPECT_EQ (t.tree->findEntryByPath (u"R", u'/', nullptr, true), t.root);
	// The first part of a path has to be the title of the root, and titles are compared with case,
	// as R/a shows below.
	EXPECT_EQ (t.tree->findEntryByPath (u"X/A", u'/', nullptr, true), nullptr);
	EXPECT_EQ (t.tree->findEntryByPath (u"R/a", u'/', nullptr, true), nullptr);
}

//------------------------------------------------------------------------------
// The informer

TEST_F (TreeInformer, AChangeOfAnObjectNoEntryHoldsTellsNobody)
{
	GTree* tree = new GTree (u"R", nullptr, GTree::kSortedTree | GTree::kTakesObjects);
	TextInformer informer (tree);
	RecordingViewer viewer;
	informer.getViewers ().append (&viewer);
	tree->addEntry (tree->getRoot (), text ("a"), nullptr, -1);
	// Same text as the entry's object but another object: entries are found by identity, not by
	// content.
	CmString stranger ("a");
	informer.entryChanged (&stranger, true, true);
	EXPECT_TRUE (viewer.heard.empty ());
	tree->release ();
}

TEST_F (TreeInformer, ARebuildOfAnEntryNotBuiltOnDemandResortsIt)
{
	GTree* tree = new GTree (u"R", nullptr, GTree::kSortedTree | GTree::kTakesObjects);
	TextInformer informer (tree);
	RecordingViewer viewer;
	informer.getViewers ().append (&viewer);
	GTreeEntry* root = tree->getRoot ();
	CmString* renamed = text ("a");
	GTreeEntry* entry = tree->addEntry (root, renamed, nullptr, -1);
	tree->addEntry (root, text ("b"), nullptr, -1);
	tree->addEntry (root, text ("c"), nullptr, -1);
	// Assigning new text reorders nothing by itself; entryChanged does, and a, now d, moves behind
	// b and c.
	renamed->assign ("d");
	informer.entryChanged (renamed, false, true);
	EXPECT_EQ (subLabels (root), "b c d");
	ASSERT_EQ (viewer.heard.size (), 1u);
	EXPECT_EQ (viewer.heard[0].entry, entry);
	EXPECT_EQ (viewer.heard[0].message, 0x200);
	// The recorded flags carry kMoved, but the entry has lost it after the call, so a viewer has
	// to read it while it is being told.
	EXPECT_TRUE (viewer.heard[0].flags & GTreeEntry::kMoved);
	EXPECT_FALSE (entry->isMoved ());
	tree->release ();
}

TEST_F (TreeInformer, ARebuildOfABuiltEntryBuildsItAgain)
{
	GTree* tree = new GTree (u"R", text ("top"), GTree::kTakesObjects);
	TextInformer informer (tree);
	informer.children["top"] = {"x"};
	RecordingViewer viewer;
	informer.getViewers ().append (&viewer);
	GTreeEntry* root = tree->getRoot ();
	ASSERT_TRUE (tree->buildSubEntries (root));
	// The new child list is seen only when the informer is asked again. The rebuild must not leave
	// a second x, and the viewer hears of it twice: first with kRebuilding set, then with message
	// 0x300.
	informer.children["top"] = {"x", "y"};
	informer.entryChanged (root, true, true);
	EXPECT_EQ (subLabels (root), "x y");
	EXPECT_TRUE (root->isExpanded ());
	ASSERT_EQ (viewer.heard.size (), 2u);
	EXPECT_EQ (viewer.heard[0].message, 0);
	EXPECT_TRUE (viewer.heard[0].flags & GTreeEntry::kRebuilding);
	EXPECT_EQ (viewer.heard[1].message, 0x300);
	tree->release ();
}

TEST_F (TreeInformer, ObjectsInformerAsksItsInformersInTurn)
{
	struct Titled: GTreeInformer
	{
		explicit Titled (const char16* t) : title (t) {}
		const char16* getObjectTitle (CmObject*) override { return title; }
		const char16* title;
	};
	CmString object ("o");
	GTreeObjectsInformer combined;
	// With no informers added the combination answers for itself: null, 0 and false. The qualified
	// calls below show the base class defaults, -1 and true, which it does not pass on.
	EXPECT_EQ (combined.getObjectTitle (&object), nullptr);
	EXPECT_EQ (combined.hasSubObjects (&object, false), 0);
	EXPECT_FALSE (combined.canRename (&object));
	EXPECT_TRUE (combined.acceptEntry (nullptr));
	EXPECT_EQ (combined.GTreeInformer::hasSubObjects (&object, false), -1);
	EXPECT_TRUE (combined.GTreeInformer::canRename (&object));

	EXPECT_FALSE (combined.addInformer (nullptr));
	EXPECT_TRUE (combined.addInformer (new Titled (u"first")));
	EXPECT_TRUE (combined.addInformer (new Titled (u"second")));
	EXPECT_EQ (narrow (combined.getObjectTitle (&object)), "first");
	// Titled would answer for null as well, so the combination itself turns the null object away.
	EXPECT_EQ (combined.getObjectTitle (nullptr), nullptr);
	EXPECT_TRUE (combined.canRename (&object));
}

TEST_F (TreeInformer, ASecondInformerLeavesTheFirstInPlace)
{
	GTree* tree = new GTree (u"R", nullptr, 0);
	TextInformer first (tree);
	EXPECT_EQ (tree->getInformer (), &first);
	{
		// The tree already has an informer, so the second does not take its place, and its end at
		// the closing brace must not clear the first. The same holds for a clone and its release.
		TextInformer second (tree);
		EXPECT_EQ (tree->getInformer (), &first);
	}
	EXPECT_EQ (tree->getInformer (), &first);
	GTreeInformer* copy = static_cast<GTreeInformer*> (first.clone ());
	copy->release ();
	EXPECT_EQ (tree->getInformer (), &first);
	tree->release ();
}

TEST_F (TreeInformer, FollowedObjectsMoveTheirEntries)
{
	TRefHolder<CmString> top (text ("top"), false);
	// With kRetainsObjects an entry adds its own reference, unlike the trees above, where the test
	// hands its texts over; so here the references from creation have to be released.
	GTree* tree = new GTree (u"R", top, GTree::kRetainsObjects | GTree::kFollowsObjects);
	TextInformer informer (tree);
	CmString* gone = text ("gone");
	GTreeEntry* root = tree->getRoot ();
	GTreeEntry* entry = tree->addEntry (root, gone, nullptr, -1);
	ASSERT_TRUE (entry->isDependent ());
	gone->release ();  // the entry's reference keeps it
	tree->addEntry (root, text ("stays"), nullptr, -1)->getDataObject ()->release ();
	// Hands the entry the notice directly, in place of a message from the object. The entry leaves
	// the tree, so it is not used after this line.
	entry->objectChanged (entry->getDataObject (), 2);
	EXPECT_EQ (subLabels (root), "stays");
	tree->release ();
}

TEST_F (TreeInformer, TheAppearanceSharesItsFontAndOwnsItsCopies)
{
	GTreeInformer informer;
	EXPECT_EQ (informer.getOptions (), GTreeInformer::kClickSelectsAlone);
	GTreeAppearance& look = informer.getAppearance ();
	EXPECT_EQ (look.expanderColor, UColor (1));
	EXPECT_EQ (look.gridColor, UColor (7));
	UFont* font = look.getLabelFont ();
	ASSERT_NE (font, nullptr);
	EXPECT_EQ (look.getLabelFont (), font);
	look.setBackgroundColor (9);
	look.setBackgroundColor (7);
	ASSERT_NE (look.getBackground (), nullptr);
	// A static switch, shared by all appearances: while it is on, the label font takes the
	// selected text colour. It is turned off again so that later tests get the usual colour.
	GTreeAppearance::selectedRowDrawing = true;
	EXPECT_EQ (look.getLabelFont ()->getColor (), look.selectedTextColor);
	GTreeAppearance::selectedRowDrawing = false;
	GTreeInformer* copy = static_cast<GTreeInformer*> (informer.clone ());
	// The clone shares the brush instead of copying it; its release must give back just the
	// reference it added, which leaves 1.
	EXPECT_EQ (copy->getAppearance ().background, look.background);
	copy->release ();
	EXPECT_EQ (look.background->getRefCount (), 1);
}
