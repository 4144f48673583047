// The tracked pop-up of lists: choosing with Return, cancelling with Escape,
// a click on a row, the listener's messages and one pop-up at a time.

#include "gui/dialogs/utrackingpopup.h"

#include "../controls/nestedsteps.h"
#include "../os/win/isolatedworld.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/ustringlist.h"
#include "gui/app/uvalue.h"
#include "winposix/testing.h"

#include <windows.h>

#include <functional>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trackingpopup_test {

using nestedsteps::NestedSteps;

// Notes the messages and the owner it was told of.
class Listener: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		heard.push_back (message->getMessageID ());
		if (message->isMessage ("Before Open"))
			owner = message->getObject ("Owner");
		return 1;
	}
	std::vector<std::string> heard;
	CmObject* owner = nullptr;
};

// The rows of a string list, with a listener.
class ListenedClient: public UPopupTrackingClient
{
public:
	ListenedClient (UStringList* list, UView* owner, CmObject* listener)
	: UPopupTrackingClient (list, owner, listener), rows (list, owner)
	{}
	bool hitTest (const UPoint& where, int32& row, int32& column) override { return rows.hitTest (where, row, column); }
	void setHighlight (int32 row, int32 column, bool on) override { rows.setHighlight (row, column, on); }
	bool getSelection (int32& row, int32& column) override { return rows.getSelection (row, column); }

private:
	UMatrixPopupTrackingClient rows;
};

class TrackingPopupTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		list = new UStringList (URect (0, 0, 120, 100), 0x20000012, 0, nullptr);
		for (const char16* text : {u"one", u"two", u"three"})
			list->appendString (text);
		owner = new UView (URect (0, 0, 50, 20), "owner");
	}
	void TearDown () override
	{
		list->release ();
		owner->release ();
	}
	static void press (uint8 virtualKey)
	{
		if (UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ())
			popup->onKeyDown (UKeyCode (0, virtualKey, 0));
	}

	UController controller {1};
	NestedSteps steps;
	UStringList* list = nullptr;
	UView* owner = nullptr;
};

} // namespace trackingpopup_test

using namespace trackingpopup_test;

TEST_F (TrackingPopupTest, ReturnWithoutASelectionStaysOpenAndEscapeCancels)
{
	Listener listener;
	ListenedClient client (list, owner, &listener);
	bool stillOpen = false;
	bool secondRefused = false;
	steps.add ([&] {
		press (4);  // Return, nothing selected
		int32 r = 0;
		int32 c = 0;
		UMatrixPopupTrackingClient other (list, owner);
		secondRefused = !UPopupWindow::popupView (&other, UPoint (0, 0), r, c, 0);
	});
	steps.add ([&] {
		stillOpen = UTrackingPopupWindow::getOpenPopup () != nullptr &&
		            !UTrackingPopupWindow::getOpenPopup ()->hasWindowFlag (UWindow::kClosing);
		press (6);  // Escape
	});
	int32 row = -1;
	int32 column = -1;
	EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_TRUE (stillOpen);
	EXPECT_TRUE (secondRefused) << "one tracked pop-up at a time";
	EXPECT_EQ (UTrackingPopupWindow::getOpenPopup (), nullptr);
	EXPECT_EQ (listener.heard, (std::vector<std::string> {"Before Open", "Before Close"}));
	EXPECT_EQ (listener.owner, owner);
	EXPECT_EQ (list->getFrame ().rect, Rect (0, 0, 120, 100)) << "the content keeps its size";
}

TEST_F (TrackingPopupTest, ReturnChoosesTheSelectedRowAndAClickChoosesTheRowUnderIt)
{
	UMatrixPopupTrackingClient client (list, owner);
	list->selectRow (1);
	steps.add ([] { press (19); });  // Enter
	int32 row = -1;
	int32 column = -1;
	EXPECT_TRUE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_EQ (row, 1);

	int32 clickedRow = -1;
	steps.add ([&] {
		UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		// The point in the middle of the third row, in the pop-up's terms.
		int32 rowHeight = list->getRowHeight ();
		UPoint where (30, 2 * rowHeight + rowHeight / 2);
		list->frameToParent (where);
		int32 r = -1;
		int32 c = -1;
		UPoint inList (30, 2 * rowHeight + rowHeight / 2);
		if (client.hitTest (inList, r, c))
			clickedRow = r;
		popup->mouseDown (where);
	});
	steps.add ([] { press (6); });
	row = -1;
	bool chosen = UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0);
	EXPECT_EQ (clickedRow, 2);
	EXPECT_TRUE (chosen);
	EXPECT_EQ (row, 2);
}

TEST (TrackingPopupScroll, TheStepDelayShrinksWithTheDistanceToAFloorOf5)
{
	struct Case
	{
		int32 distance;
		int32 delay;
	};
	for (Case c : {Case {0, 105}, Case {9, 105}, Case {30, 60}, Case {65, 15}, Case {70, 5}, Case {200, 5}})
		EXPECT_EQ (UTrackingPopupWindow::getScrollDelay (c.distance), c.delay) << c.distance;
}

TEST_F (TrackingPopupTest, MovingOffTheListRemovesTheHighlight)
{
	UMatrixPopupTrackingClient client (list, owner);
	std::vector<int32> highlighted;
	steps.add ([&] {
		UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ();
		ASSERT_NE (popup, nullptr);
		int32 rowHeight = list->getRowHeight ();
		popup->onMouseMove (UPoint (30, rowHeight + rowHeight / 2));
		highlighted.push_back (list->getFirstSelectedRow ());
		popup->onMouseMove (UPoint (30, -5));
		highlighted.push_back (list->getFirstSelectedRow ());
		press (6);
	});
	int32 row = -1;
	int32 column = -1;
	EXPECT_FALSE (UPopupWindow::popupView (&client, UPoint (40, 50), row, column, 0));
	EXPECT_EQ (highlighted, (std::vector<int32> {1, -1}));
}

TEST_F (TrackingPopupTest, APopupCrossingTheMonitorsEdgeMovesInsideIt)
{
	UMatrixPopupTrackingClient client (list, owner);
	URect shown;
	steps.add ([&] {
		if (UTrackingPopupWindow* popup = UTrackingPopupWindow::getOpenPopup ())
		{
			UPoint corner (0, 0);
			popup->localToScreen (corner);
			shown = URect (corner.point.x, corner.point.y, corner.point.x + popup->getWidth (),
			               corner.point.y + popup->getHeight ());
		}
		press (6);
	});
	int32 row = -1;
	int32 column = -1;
	// The default monitor is 1920 by 1080.
	UPopupWindow::popupView (&client, UPoint (1900, 500), row, column, 0);
	EXPECT_EQ (shown.rect.right, 1920 - 8);
	EXPECT_EQ (shown.rect.top, 500);
	EXPECT_EQ (shown.rect.getWidth (), 120);
}
