// Selections: duplicates, change announcements, what iterating a tree
// selection yields, and the informer's collection over its viewers.

#include "graphed/gselection.h"

#include "base/fupdatehandler.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "graphed/gtree.h"
#include "graphed/gtreeinformer.h"
#include "graphed/gviewer.h"

#include "treetesting.h"
#include "treeviewertesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace selection_test {

using tree_testing::narrow;

// Counts the selection changes it is told of.
class CountingViewer: public GViewer
{
public:
	// Messages from objects other than selections are left out, so the tests compare nothing but
	// selection changes, in the order they arrive.
	void objectChanged (CmObject* object, int32 message) override
	{
		if (object && object->isKindOf ("GSelection"))
			messages.push_back (message);
	}
	std::vector<int32> messages;
};

// Replaces the data object "b" by "B!" when asked.
class MappingInformer: public tree_testing::TextInformer
{
public:
	using TextInformer::TextInformer;
	// A null answer means there is no replacement: in the tree selection test "a" comes through as
	// it is while "b" turns into "B!". The cast is unchecked, so the objects handed in must be
	// strings.
	CmObject* mapSelectedObject (CmObject* object) override
	{
		return object && narrow (static_cast<CmString*> (object)->text16 ()) == "b" ? replacement : nullptr;
	}
	// The informer owns this string and lends it out without a new reference, so a mapped object
	// is valid only while the informer lives.
	CmString* replacement = new CmString ("B!");
	~MappingInformer () override { replacement->release (); }
};

class SelectionTest: public ::testing::Test
{
protected:
	// flush () uses the handler without a check, so a missing one has to stop the test here.
	void SetUp () override { ASSERT_NE (UpdateHandler::instance (), nullptr); }
	// Selections defer their announcements of single changes. A test must flush before it compares
	// what a viewer has heard.
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	// Joins what the iterator yields with single spaces. An entry that comes out as itself is
	// marked "entry:", and anything else is taken to be a string.
	static std::string texts (GSelection& selection)
	{
		std::string out;
		std::unique_ptr<CmIterator> it (selection.newIterator ());
		while (!it->done ())
		{
			CmObject* object = it->next ();
			out += (out.empty () ? "" : " ");
			if (object->isKindOf ("GTreeEntry"))
				out += "entry:" + narrow (static_cast<GTreeEntry*> (object)->getName ().text16 ());
			else
				out += narrow (static_cast<CmString*> (object)->text16 ());
		}
		return out;
	}
};

} // namespace selection_test

using namespace selection_test;

TEST_F (SelectionTest, ListKeepsEachObjectOnceAndRefusesIndexedRemoval)
{
	GSelectionList selection (nullptr);
	CmString a ("a");
	EXPECT_TRUE (selection.add (&a));
	EXPECT_FALSE (selection.add (&a));
	EXPECT_EQ (selection.getCount (), 1);
	// With one object in the list, 0 is a valid index and -1 and 1 lie just outside. All three are
	// refused, so an object leaves the list only by remove () or removeAll ().
	for (int32 index : {-1, 0, 1})
		EXPECT_FALSE (selection.removeAt (index));
	EXPECT_EQ (selection.getKind (), 1);
}

TEST_F (SelectionTest, TreeSelectionRefusesDuplicatesOnlyWhileNotifying)
{
	tree_testing::SmallTree small;
	GTreeSelection selection (nullptr);
	EXPECT_FALSE (selection.add (nullptr));
	// With notification off the same entry goes in twice and counts as two, so code that fills a
	// tree selection silently has to keep its entries unique itself.
	selection.setNotify (false);
	EXPECT_TRUE (selection.add (small.a));
	EXPECT_TRUE (selection.add (small.a));
	EXPECT_EQ (selection.getCount (), 2);

	GTreeSelection notifying (nullptr);
	EXPECT_TRUE (notifying.add (small.a));
	EXPECT_FALSE (notifying.add (small.a));
	EXPECT_EQ (notifying.getCount (), 1);
}

TEST_F (SelectionTest, RemovalsAnnounceAsEachKindSays)
{
	CountingViewer viewer;
	CmString a ("a");
	struct Case
	{
		const char* what;
		std::function<void (GSelection&)> act;
		bool tree;
		// The messages expected after the flush. A list announces a change with 1 even when
		// nothing was removed; a tree selection stays silent then.
		std::vector<int32> heard;
	};
	std::vector<Case> cases = {
	    {"removeAll on an empty list", [] (GSelection& s) { s.removeAll (); }, false, {1}},
	    {"removeAll on an empty tree selection", [] (GSelection& s) { s.removeAll (); }, true, {}},
	    {"removing a missing object from a list", [&a] (GSelection& s) { EXPECT_FALSE (s.remove (&a)); }, false, {1}},
	    {"removing a missing entry from a tree selection", [&a] (GSelection& s) { EXPECT_FALSE (s.remove (&a)); },
	     true, {}},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		viewer.messages.clear ();
		// The cast gives both branches of the conditional the common base type.
		std::unique_ptr<GSelection> selection (c.tree ? static_cast<GSelection*> (new GTreeSelection (&viewer))
		                                              : new GSelectionList (&viewer));
		c.act (*selection);
		EXPECT_EQ (selection->getCount (), 0);
		flush ();
		EXPECT_EQ (viewer.messages, c.heard);
		selection->setNotify (false);
		// The smart pointer gives up the object first, so that it ends through its reference count
		// and not through delete.
		selection.release ()->release ();
	}
}

TEST_F (SelectionTest, ABatchOfSilentAddsEndsInOneImmediateAnnouncement)
{
	CountingViewer viewer;
	CmString a ("a"), b ("b"), c ("c");
	GSelectionList selection (&viewer);
	// Silent adds reach no viewer. Switching notification on again announces the whole batch at
	// once, without a flush, and leaves nothing deferred that a later flush could send a second
	// time.
	selection.setNotify (false);
	selection.add (&a);
	selection.add (&b);
	selection.add (&c);
	EXPECT_TRUE (viewer.messages.empty ());
	selection.setNotify (true);
	EXPECT_EQ (viewer.messages, std::vector<int32> {1});
	flush ();
	EXPECT_EQ (viewer.messages, std::vector<int32> {1});
	// Switching on again is no change.
	selection.setNotify (true);
	EXPECT_EQ (viewer.messages.size (), 1u);
	selection.setNotify (false);
}

TEST_F (SelectionTest, TreeSelectionYieldsDataObjectsInOrderAndEntriesWithoutOne)
{
	// The inner block makes the informer, the viewer and the selection end before the tree they
	// refer to is released.
	GTree* tree = new GTree (u"R", nullptr, 0);
	{
		MappingInformer informer (tree);
		CmString* a = new CmString ("a");
		CmString* b = new CmString ("b");
		GTreeEntry* entryB = tree->addEntry (tree->getRoot (), b, nullptr, -1);
		GTreeEntry* entryA = tree->addEntry (tree->getRoot (), a, nullptr, -1);
		GTreeEntry* named = tree->addNamedEntry (tree->getRoot (), u"plain", -1);

		CountingViewer plainViewer;
		GTreeSelection selection (&plainViewer);
		// The entries went into the tree as b, a, plain but are selected as b, plain, a. The
		// iterator follows the order of selection.
		selection.add (entryB);
		selection.add (named);
		selection.add (entryA);
		EXPECT_EQ (texts (selection), "b entry:plain a");
		// The selection can be asked both for an entry and for the data object behind it.
		EXPECT_TRUE (selection.contains (a));
		EXPECT_TRUE (selection.contains (entryA));

		// A tree viewer hands the objects through its informer.
		auto* treeViewer = new treeviewer_testing::FlatViewer (URect (0, 0, 100, 100), &informer, 0);
		selection.setViewer (treeViewer);
		// Only the data object "b" is mapped. The entry without data still comes out as itself,
		// and "a" has no replacement.
		EXPECT_EQ (texts (selection), "B! entry:plain a");
		// The selection must let go of the tree viewer before that viewer is released.
		selection.setViewer (&plainViewer);
		treeViewer->release ();

		std::unique_ptr<CmIterator> entries (selection.newEntryIterator ());
		// The entry iterator yields the tree entries themselves, even where newIterator () would
		// give their data objects.
		EXPECT_EQ (entries->next (), entryB);
		selection.setNotify (false);
		a->release ();
		b->release ();
		flush ();
	}
	tree->release ();
}

TEST_F (SelectionTest, InformerCollectsEachSelectedEntryOnceOverItsViewers)
{
	GTree* tree = new GTree (u"R", nullptr, 0);
	{
		tree_testing::TextInformer informer (tree);
		CmString* x = new CmString ("x");
		GTreeEntry* withData = tree->addEntry (tree->getRoot (), x, nullptr, -1);
		GTreeEntry* named = tree->addNamedEntry (tree->getRoot (), u"plain", -1);
		CountingViewer* first = new CountingViewer;
		CountingViewer* second = new CountingViewer;
		first->setSelection (new GTreeSelection (first));
		second->setSelection (new GTreeSelection (second));
		// Both viewers select the same two entries, so the four selected items have to collapse
		// into two.
		for (CountingViewer* v : {first, second})
		{
			v->getSelection ()->add (withData);
			v->getSelection ()->add (named);
			informer.getViewers ().add (v);
		}

		CmArray entries;
		// With 0 as the second argument the tree entries are collected; with 1, further down,
		// their data objects, where the plain entry has none to give and only x remains.
		EXPECT_TRUE (informer.getSelectedObjects (&entries, 0, nullptr));
		ASSERT_EQ (entries.getCount (), 2);
		EXPECT_EQ (entries.at (0), withData);
		EXPECT_EQ (entries.at (1), named);

		CmArray objects;
		EXPECT_TRUE (informer.getSelectedObjects (&objects, 1, nullptr));
		ASSERT_EQ (objects.getCount (), 1);
		EXPECT_EQ (objects.at (0), x);
		// Nothing new: the container did not grow.
		EXPECT_FALSE (informer.getSelectedObjects (&objects, 1, second));

		// The informer forgets the viewers and the pending changes are delivered while the viewers
		// still exist; only then are they released.
		informer.getViewers ().removeAll ();
		flush ();
		first->release ();
		second->release ();
		x->release ();
	}
	tree->release ();
}
