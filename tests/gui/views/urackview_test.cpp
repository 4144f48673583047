/*
 * Checks how a rack finds the expandable views among its children and opens, closes, stores and
 * restores them. The rack reaches such a view only through a class-wide set of operations, which
 * the fixture points at fake views that record what was asked of them. Most tests act on the rack
 * and then read the open flags from the fakes directly. The last test needs no expandable views:
 * it sends messages to a rack and watches the value it resets.
 */
#include "gui/views/urackview.h"

#include "base/fattributes.h"
#include "base/fbitset.h"
#include "base/fmessage.h"
#include "gui/app/uvalue.h"

#include "viewtesting.h"

#include <string>

namespace {

// Stands in for an expandable view: answers to its class name and keeps an
// open state and an identifier.
class FakeExpandView: public UView
{
public:
	explicit FakeExpandView (const char8* id) : UView (URect (0, 0, 50, 10), nullptr), id (id) {}

	// Claims the class name without deriving from that class, which is enough for the rack to list
	// the view. Other names go to UView, so the fake still counts as a plain view.
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		return FObject::isEqualClassName (cid, "UExpandView") || UView::isKindOf (cid, askBaseClass);
	}

	std::string id;
	bool open = false;
	// Counts the calls that asked for animation, whether or not they changed the open state.
	int32 animated = 0;
};

// An unchecked cast. It holds because the rack passes on only the views it lists as expandable,
// and in these tests those are fakes.
FakeExpandView* asFake (UView* view)
{
	return static_cast<FakeExpandView*> (view);
}

class URackViewTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		URackView::ExpandOperations operations;
		operations.isExpanded = [] (UView* view) { return asFake (view)->open; };
		operations.setExpanded = [] (UView* view, bool expanded, bool animate) {
			asFake (view)->open = expanded;
			asFake (view)->animated += animate ? 1 : 0;
		};
		// The pointer refers to the string inside the view, so it is valid only as long as the
		// view lives and its id is unchanged.
		operations.getIdentifier = [] (UView* view) { return asFake (view)->id.c_str (); };
		// The operations belong to the class and not to one rack, so TearDown() puts an empty set
		// back, after the rack that used them is released.
		URackView::setExpandOperations (operations);
		rack = new URackView (URect (0, 0, 100, 100), URowColumnLayout::kVertical, nullptr);
		for (const char8* id : {"a", "b", "c"})
		{
			views.push_back (new FakeExpandView (id));
			rack->addView (views.back ());
		}
	}
	void TearDown () override
	{
		rack->release ();
		URackView::setExpandOperations (URackView::ExpandOperations ());
	}

	// Joins the ids in the order the views were added, for example "ac", and gives an empty string
	// if none is open. It asks the fakes and not the rack, so an error in the rack's own queries
	// cannot hide here.
	std::string openOnes () const
	{
		std::string ids;
		for (FakeExpandView* view : views)
			if (view->open)
				ids += view->id;
		return ids;
	}

	URackView* rack = nullptr;
	std::vector<FakeExpandView*> views;
};

} // namespace

TEST_F (URackViewTest, ListsOnlyExpandableViewsOnce)
{
	// A fourth child, but not an expandable one: the count must stay at 3.
	rack->addView (plainView (Rect (0, 0, 10, 10)));
	EXPECT_EQ (rack->countExpandViews (), 3);
	EXPECT_TRUE (rack->setExpandedByName ("b", true, false));
	EXPECT_TRUE (rack->isExpandedByName ("b"));
	EXPECT_EQ (rack->findExpandView ("c"), views[2]);
	EXPECT_EQ (rack->findExpandView ("x"), nullptr);
	EXPECT_FALSE (rack->setExpandedByName ("x", true, true));
	EXPECT_FALSE (rack->isExpandedByName ("x"));
	EXPECT_EQ (views[1]->animated, 0);
}

TEST_F (URackViewTest, OpensExclusivelyAndWrapsAround)
{
	// Each step starts from the state the one before it left, so the order of the entries matters.
	// The third argument of setExpandedByName() decides about the other views: true turns "c" into
	// "a", false turns "a" into "ab".
	struct Step
	{
		void (*action) (URackView&);
		const char* open;
	} steps[] = {
	    {[] (URackView& r) { r.expandPrevious (); }, "c"},  // none open: the last
	    {[] (URackView& r) { r.expandNext (); }, "a"},      // after the last: the first
	    {[] (URackView& r) { r.expandNext (); }, "b"},
	    {[] (URackView& r) { r.setAllExpanded (true); }, "abc"},
	    {[] (URackView& r) { r.expandPrevious (); }, "c"},  // before the first open one
	    {[] (URackView& r) { r.setExpandedByName ("a", true, true); }, "a"},
	    {[] (URackView& r) { r.setExpandedByName ("b", true, false); }, "ab"},
	    {[] (URackView& r) { r.expandFirst (); }, "a"},
	    {[] (URackView& r) { r.setAllExpanded (false); }, ""},
	};
	for (const Step& step : steps)
	{
		step.action (*rack);
		EXPECT_EQ (openOnes (), step.open);
	}
	EXPECT_TRUE (rack->allCollapsed ());
	EXPECT_EQ (rack->firstExpandedIndex (), -1);
	rack->setExpandedExclusive (views[2], true);
	EXPECT_EQ (rack->firstExpandedIndex (), 2);
	// A null view is ignored and does not close the one that is open.
	rack->setExpandedExclusive (nullptr, true);
	EXPECT_EQ (openOnes (), "c");

	// Bit n stands for the nth expandable view. Bits 0 and 1 open "a" and "b", and the clear bit 2
	// closes "c", which was open until here. The set may be larger than the number of views.
	BitSet bits (8);
	bits.setBit (0);
	bits.setBit (1);
	rack->setExpandedByBits (bits);
	EXPECT_EQ (openOnes (), "ab");
}

// Each view is stored as 1 or 0 under its identifier. On the way back any value but 0 opens, as
// the 2 for "b" shows, and no animation is asked for.
TEST_F (URackViewTest, StoresAndRestoresWhichViewsAreOpen)
{
	views[0]->open = true;
	FAttributes stored;
	EXPECT_TRUE (rack->storeAttributes (&stored));
	EXPECT_EQ (stored.getInt64 ("a"), 1);
	EXPECT_EQ (stored.getInt64 ("b"), 0);

	// No entry for "c": it closes.
	FAttributes restored;
	restored.setInt64 ("a", 0);
	restored.setInt64 ("b", 2);
	views[2]->open = true;
	EXPECT_TRUE (rack->restoreAttributes (&restored));
	EXPECT_EQ (openOnes (), "b");
	EXPECT_EQ (views[1]->animated, 0);
}

TEST_F (URackViewTest, AViewThatLeftTheRackIsNotReached)
{
	FakeExpandView* gone = views[1];
	rack->removeView (gone);
	gone->release ();
	// The view is gone after the release, so the test's own list must drop it before openOnes()
	// walks the list.
	views.erase (views.begin () + 1);
	rack->setAllExpanded (true);
	EXPECT_EQ (openOnes (), "ac");
	EXPECT_EQ (rack->findExpandView ("b"), nullptr);
	// The list keeps its order: "c" is still the third entry.
	rack->setAllExpanded (false);
	// With none open this opens the last entry. Index 2 with only two views left shows that the
	// removed view's place is still counted.
	rack->expandPrevious ();
	EXPECT_EQ (rack->firstExpandedIndex (), 2);
}

namespace {

class EditCounter: public UValueEditObserver
{
public:
	void valueEdited (UValue*) override { edits++; }
	int edits = 0;
};

} // namespace

TEST (URackView, StateChangeResetsTheValueAsAUserEdit)
{
	auto* value = new UIntValue (0, 10);
	// Any start other than 0 will do; it makes the reset visible. The observer is installed only
	// afterwards, so this change is not counted.
	value->setIntValue (4);
	EditCounter counter;
	UValueEditObserver* saved = UValue::getEditObserver ();
	UValue::setEditObserver (&counter);

	auto* rack = new URackView (URect (0, 0, 10, 10), 0, value);
	EXPECT_TRUE (rack->getViewFlags () & UView::kSaveState);
	FMessage aware ("UExpandViewAware");
	EXPECT_EQ (rack->handleMessage (&aware), 1);
	FMessage changed ("expandStateChanged");
	EXPECT_EQ (rack->handleMessage (&changed), 1);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (counter.edits, 1);
	// The observer is global and points to a local object, so the saved one must be back before
	// this function ends.
	UValue::setEditObserver (saved);

	// The rack and its copy each hold a reference of their own.
	int32 before = value->getRefCount ();
	auto* copy = static_cast<URackView*> (rack->clone ());
	EXPECT_EQ (value->getRefCount (), before + 1);
	copy->release ();
	rack->release ();
	EXPECT_EQ (value->getRefCount (), before - 1);
	value->release ();

	// Without a value there is nothing to reset, yet the message still counts as handled.
	auto* without = new URackView (URect (0, 0, 10, 10), 0, nullptr);
	EXPECT_EQ (without->handleMessage (&changed), 1);
	without->release ();
}
