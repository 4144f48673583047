// The select-all/none overlay: its menu items' states, the separator, and
// which selection its commands change.

#include "gui/views/uselectallnoneview.h"

#include "base/fbitset.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ugeometry.h"
#include "gui/views/umatrixview.h"

#include <gtest/gtest.h>

#include <string>

namespace selectallnone_test {

std::u16string titleOf (UMenu* menu, int32 index)
{
	return menu->getItem (index)->getTitle ().text16 ();
}

// Counts redraw requests and still passes them on, so a test can see that the table was asked to
// redraw even when its own selection did not change.
class CountingTable: public UMatrixView
{
public:
	CountingTable () : UMatrixView (URect (0, 0, 200, 100), kSelect, 0, nullptr, nullptr, 16, 0) {}
	bool invalidRect (const URect& rect) override
	{
		invalidations++;
		return UMatrixView::invalidRect (rect);
	}
	int invalidations = 0;
};

class SelectAllNoneTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		table = new CountingTable;
		table->setRowCount (4);
	}
	void TearDown () override
	{
		// Each overlay is a local of its test and already gone, so the table outlives it. Flushing
		// after the release leaves no deferred change for the next test.
		table->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	}
	// Runs "ContextMenu" with a menu (and the point unless left out).
	int32 contextMenu (USelectAllNoneView& overlay, UMenu* menu, bool withWhere = true)
	{
		FMessage message ("ContextMenu");
		message.setObject ("Menu", menu, false);
		if (withWhere)
			message.setObject ("Where", new UPoint (1, 1), true);
		return overlay.handleMessage (&message);
	}
	int32 menuSelect (USelectAllNoneView& overlay, int32 tag)
	{
		FMessage message ("MenuSelect");
		message.setInt64 ("Tag", tag);
		return overlay.handleMessage (&message);
	}

	CountingTable* table = nullptr;
};

TEST_F (SelectAllNoneTest, TheItemsAreEnabledByHowMuchIsSelected)
{
	// The table has four rows: with 0 selected only Select All has something to do, with 4 only
	// Select None, and with 2 both are enabled.
	struct Case
	{
		int selected;
		bool allEnabled, noneEnabled;
	} cases[] = {{0, true, false}, {2, true, true}, {4, false, true}};
	USelectAllNoneView overlay (table, nullptr);
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.selected);
		table->selectNone ();
		for (int row = 0; row < c.selected; row++)
			table->selectRow (row);
		// A fresh menu for each case: items left from the case before would bring in a separator
		// and break the count of 2.
		TRefHolder<UMenu> menu (new UMenu (u"context", 0, nullptr), false);
		EXPECT_EQ (contextMenu (overlay, menu), 2);
		ASSERT_EQ (menu->countItems (), 2) << "no separator in an empty menu";
		EXPECT_EQ (titleOf (menu, 0), std::u16string (u"Select All"));
		EXPECT_EQ (menu->getItem (0)->getTag (), 0);
		EXPECT_EQ (menu->getItem (0)->isEnabled (), c.allEnabled);
		EXPECT_EQ (titleOf (menu, 1), std::u16string (u"Select None"));
		EXPECT_EQ (menu->getItem (1)->getTag (), 1);
		EXPECT_EQ (menu->getItem (1)->isEnabled (), c.noneEnabled);
	}
}

TEST_F (SelectAllNoneTest, AMenuWithItemsGetsASeparatorFirst)
{
	USelectAllNoneView overlay (table, nullptr);
	TRefHolder<UMenu> menu (new UMenu (u"context", 0, nullptr), false);
	menu->appendCommandItem (u"Copy", 7, nullptr);
	// The answer stays 2 although three entries are added here: one item before, four after, with
	// the separator at index 1.
	EXPECT_EQ (contextMenu (overlay, menu), 2);
	ASSERT_EQ (menu->countItems (), 4);
	EXPECT_TRUE (menu->getItem (1)->isSeparator ());
	EXPECT_EQ (titleOf (menu, 2), std::u16string (u"Select All"));

	TRefHolder<UMenu> other (new UMenu (u"context", 0, nullptr), false);
	EXPECT_EQ (contextMenu (overlay, other, false), -1) << "without a point";
	EXPECT_EQ (other->countItems (), 0);
}

TEST_F (SelectAllNoneTest, TheCommandsChangeTheTablesOwnSelection)
{
	USelectAllNoneView overlay (table, nullptr);
	// The tags are those checked on the menu items: 0 selects all four rows, 1 clears them. As the
	// overlay was given no bits, the table's own selection changes.
	EXPECT_EQ (menuSelect (overlay, 0), 1);
	EXPECT_EQ (table->getSelection ().countBits (), 4u);
	EXPECT_EQ (menuSelect (overlay, 1), 1);
	EXPECT_EQ (table->getSelection ().countBits (), 0u);
	FMessage other ("Other");
	EXPECT_EQ (overlay.handleMessage (&other), 0);
}

TEST_F (SelectAllNoneTest, WithItsOwnBitsTheTableSelectionStaysAndTheTableIsRedrawn)
{
	// Declared before the overlay, which gets their address, so the bits are destroyed after it.
	// Their size matches the four rows, and bits 1 and 3 differ from the table's selected row 2,
	// so a mix-up of the two selections shows.
	BitSet bits (4);
	bits.setBit (1);
	bits.setBit (3);
	table->selectRow (2);
	USelectAllNoneView overlay (table, &bits);

	TRefHolder<UMenu> menu (new UMenu (u"context", 0, nullptr), false);
	contextMenu (overlay, menu);
	EXPECT_TRUE (menu->getItem (0)->isEnabled ()) << "counted from the own bits";

	// Read just before the command, since the calls above may have redrawn the table already; only
	// growth is checked, not a number of redraws.
	int before = table->invalidations;
	EXPECT_EQ (menuSelect (overlay, 1), 1);
	EXPECT_TRUE (bits.isEmpty ());
	EXPECT_TRUE (table->isRowSelected (2));
	EXPECT_GT (table->invalidations, before);

	EXPECT_EQ (menuSelect (overlay, 0), 1);
	EXPECT_EQ (bits.countBits (), 4u);
	EXPECT_EQ (table->getSelection ().countBits (), 1u);
}

TEST_F (SelectAllNoneTest, TheOverlayCoversTheTableAndFollowsItsEdges)
{
	USelectAllNoneView overlay (table, nullptr);
	// The constructor is given no rectangle, so the frame has to come from the table, 200 by 100.
	EXPECT_EQ (overlay.getFrame ().rect, Rect (0, 0, 200, 100));
	EXPECT_EQ (overlay.getAttachment (), 0xF00u);
	EXPECT_STREQ (overlay.className (), "USelectAllNoneView");
	EXPECT_TRUE (overlay.isKindOf ("UView"));
}

} // namespace selectallnone_test
