/*
 * Checks the container that lays out its children as they come and go, and the list built on it
 * that shows a provider's slots. The container tests compare frames after each insertion, removal
 * or change of metrics. The slot tests flip flags in a provider, tell the list which slot changed,
 * and compare the names of the views it then holds.
 */
#include "gui/views/urowcolumn.h"

#include "base/fmessage.h"

#include "viewtesting.h"

#include <vector>

TEST (URowColumn, InsertsAndRemovesWithALayoutEachTime)
{
	auto* column = new URowColumn (URect (0, 0, 50, 50), URowColumnLayout::kVertical);
	UView* a = plainView (Rect (0, 0, 10, 10));
	UView* b = plainView (Rect (0, 0, 10, 20));
	UView* c = plainView (Rect (0, 0, 10, 5));
	column->addView (a);
	EXPECT_TRUE (column->insertViewBefore (b, a));
	// The order is now b, c, a. The heights of 20 and 5 above it put a at 25.
	EXPECT_TRUE (column->insertViewAt (c, 1));
	ASSERT_EQ (column->countSubviews (), 3);
	EXPECT_EQ (column->getSubviews ()[0], b);
	EXPECT_EQ (column->getSubviews ()[1], c);
	EXPECT_EQ (column->getSubviews ()[2], a);
	EXPECT_EQ (frameOf (a), Rect (0, 25, 10, 35));
	EXPECT_FALSE (column->insertViewBefore (nullptr, a));

	EXPECT_TRUE (column->removeView (c));
	// removeView() gives the child back to the caller, who has to release it.
	c->release ();
	EXPECT_EQ (frameOf (a), Rect (0, 20, 10, 30));
	EXPECT_EQ (frameOf (column), Rect (0, 0, 10, 30));
	column->release ();
}

TEST (URowColumn, MetricsLayOutAgainAndCopiesKeepThem)
{
	auto* row = new URowColumn (URect (0, 0, 50, 50), URowColumnLayout::kHorizontal);
	UView* a = plainView (Rect (0, 0, 10, 10));
	UView* b = plainView (Rect (0, 0, 10, 10));
	row->addView (a);
	row->addView (b);
	// The first number is used horizontally and the second vertically, each as margin and as
	// spacing. So b starts at 3 + 10 + 3 = 16 and the row ends at 26 + 3 = 29.
	row->setMarginsAndSpacing (3, 2);
	EXPECT_EQ (frameOf (b), Rect (16, 2, 26, 12));
	EXPECT_EQ (frameOf (row), Rect (0, 0, 29, 14));
	// The fit keeps trailing margins equal to the leading ones.
	b->setFrame (URect (16, 2, 36, 12));
	row->sizeToSubviews (0, 0);
	EXPECT_EQ (frameOf (row), Rect (0, 0, 39, 14));

	auto* copy = static_cast<URowColumn*> (row->clone ());
	EXPECT_TRUE (copy->isKindOf ("URowColumn"));
	EXPECT_EQ (copy->getLayout ().getStyle (), static_cast<uint32> (URowColumnLayout::kHorizontal));
	EXPECT_EQ (copy->getLayout ().getMarginH (), 3);
	EXPECT_EQ (copy->getLayout ().getSpacingV (), 2);
	copy->release ();
	row->release ();
}

namespace {

// Slots with a used flag each; every request makes a fresh view.
class TestSlots: public ISlotProvider
{
public:
	explicit TestSlots (std::vector<bool> used) : used (std::move (used)) {}

	int32 getSlotCount (int32) override { return static_cast<int32> (used.size ()); }
	// The index is not checked, so it has to be within getSlotCount().
	bool isSlotEmpty (int32 index, int32) override { return !used[static_cast<size_t> (index)]; }
	UView* getSlotView (int32 index, int32) override
	{
		auto* view = new UView (URect (0, 0, 40, 10), nullptr);
		// The name carries the slot index, which is how shownSlots() can tell the views apart.
		view->setName (std::to_string (index).c_str ());
		return view;
	}

	std::vector<bool> used;
};

// Joins the indices without a separator, which is unambiguous only while there are at most ten
// slots.
std::string shownSlots (const UView* list)
{
	std::string names;
	for (UView* view : list->getSubviews ())
		names += view->getName ().text8 ();
	return names;
}

} // namespace

TEST (USlotRowColumn, ShowsTheSlotsInUseAndOneEmptySlot)
{
	// The list runs up to the last used slot and one further, if there is one. With only slot 2 of
	// four in use, the empty slots 0 and 1 before it are shown as well, giving "0123".
	struct Case
	{
		std::vector<bool> used;
		const char* shown;
	} cases[] = {
	    {{true, true, false, false, false}, "012"},
	    {{false, false, false}, "0"},
	    {{false, false, true, false}, "0123"},
	    {{true, false, true}, "012"},
	};
	for (const Case& c : cases)
	{
		TestSlots slots (c.used);
		auto* list = new USlotRowColumn (URect (0, 0, 40, 10), 7, &slots);
		EXPECT_EQ (shownSlots (list), c.shown);
		EXPECT_STREQ (list->className (), "URowColumn");
		list->release ();
	}
}

TEST (USlotRowColumn, UpdatesKeepOneEmptySlotAndSizeTheHolder)
{
	TestSlots slots ({true, true, false, false, false});
	auto* holder = plainView (Rect (5, 5, 6, 6));
	auto* list = new USlotRowColumn (URect (0, 0, 40, 10), 0, &slots);
	holder->addView (list);
	ASSERT_EQ (shownSlots (list), "012");

	// The list learns of a changed flag only through updateSlot() or the message. With slot 3 in
	// use it grows to five views of 10, so the holder becomes 50 high and keeps its corner at 5,
	// 5.
	slots.used[3] = true;
	EXPECT_TRUE (list->updateSlot (3));
	EXPECT_EQ (shownSlots (list), "01234");
	EXPECT_EQ (frameOf (holder), Rect (5, 5, 45, 55));

	slots.used[3] = false;
	FMessage message ("Update Slot");
	message.setInt64 ("Index", 3);
	EXPECT_EQ (list->handleMessage (&message), 1);
	EXPECT_EQ (shownSlots (list), "012");
	// Now slot 0 is the last one used, so slots 0 and 1 remain and the holder shrinks to 20.
	slots.used[1] = false;
	EXPECT_TRUE (list->updateSlot (1));
	EXPECT_EQ (shownSlots (list), "01");
	EXPECT_EQ (frameOf (holder), Rect (5, 5, 45, 25));

	// Valid indices run from 0 to 4; the count itself and negative numbers are refused.
	EXPECT_FALSE (list->updateSlot (5));
	EXPECT_FALSE (list->updateSlot (-1));
	holder->release ();
}
