// The tool popup of an edit controller in real windows of the stand-in: its
// frame snapping to whole buttons with the stored rows, the choice posted as
// "Select Tool", the release of a held press, and the rest timer.

#include "graphed/gtoolpopup.h"

#include "base/fmessenger.h"
#include "graphed/geditor.h"
#include "graphed/gtoolbutton.h"
#include "gui/app/utimer.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include "viewertesting.h"

#include <tuple>
#include <vector>

namespace toolpopup_test {

using namespace viewer_testing;

// Tools of distinct classes, so that the controller lists each one.
template <int N>
class NumberedTool: public GDrawTool
{
public:
	explicit NumberedTool (bool hidden = false)
	{
		if (hidden)
			toolFlags |= kHidden;
	}
	NumberedTool (const NumberedTool& other) : GDrawTool (other) {}
	CmObject* clone () override { return new NumberedTool (*this); }
	FClassName className () const override { return names[N]; }
	bool isA (FClassName cid) const override { return FObject::isEqualClassName (cid, names[N]); }
	bool isKindOf (FClassName cid, bool askBaseClass = true) const override
	{
		return FObject::isEqualClassName (cid, names[N]) || GDrawTool::isKindOf (cid, askBaseClass);
	}
	static constexpr const char8* names[] = {"PopupTool0", "PopupTool1", "PopupTool2", "PopupTool3", "PopupTool4"};
};

// Each popup in the list carries one reference held by the test. It is given back once: in
// TearDown, or by a test that then empties the list itself.
class ToolPopupTest: public ViewerWindowTest
{
protected:
	void SetUp () override
	{
		ViewerWindowTest::SetUp ();
		editor = new GEditController;
	}
	// The popups go first, then pending messages are delivered while the editor still exists, and
	// the editor's reference follows. Released earlier, the editor could be gone when a posted
	// tool choice arrives.
	void TearDown () override
	{
		for (GToolPopup* popup : popups)
			popup->release ();
		if (gMessenger)
			gMessenger->deliver ();
		editor->release ();
		ViewerWindowTest::TearDown ();
	}
	// The first count of five tools; the first one hidden when asked.
	void addTools (int32 count, bool firstHidden = false)
	{
		auto* unit = new GEditUnitController;
		// All five are made whatever the count is, since each has its own type; those past count
		// go to no unit and are released here.
		GTool* tools[] = {new NumberedTool<0> (firstHidden), new NumberedTool<1>, new NumberedTool<2>,
		                  new NumberedTool<3>, new NumberedTool<4>};
		for (int32 i = 0; i < 5; i++)
			if (i < count)
				unit->addTool (tools[i]);
			else
				tools[i]->release ();
		editor->addUnit (unit);
	}
	static void storeRows (int32 toolCount, int32 rows)
	{
		String key;
		GToolPopup::makeSettingsKey (toolCount, key);
		FDefaultPool::instance ()->getDefaults ("GToolPopupDefaults", 0, true)->setInt (key.text8 (), rows);
	}
	static int32 storedRows (int32 toolCount)
	{
		String key;
		GToolPopup::makeSettingsKey (toolCount, key);
		return FDefaultPool::instance ()->getDefaults ("GToolPopupDefaults", 0, true)->getInt (key.text8 ());
	}
	// Kept by the test beyond its closing.
	GToolPopup* open (bool pressHeld)
	{
		auto* popup = new GToolPopup (editor, pressHeld);
		// The extra reference keeps the popup readable after it has closed; without it, checks
		// such as isVisible could touch a deleted object.
		popup->addRef ();
		popups.push_back (popup);
		return popup;
	}
	static std::vector<GToolButton*> buttonsOf (GToolPopup* popup)
	{
		std::vector<GToolButton*> buttons;
		// With a skin the subviews also hold a frame image, so buttons are picked by class. The
		// tests index the result by tool order.
		for (UView* view : popup->getSubviews ())
			if (view->isKindOf ("GToolButton"))
				buttons.push_back (static_cast<GToolButton*> (view));
		return buttons;
	}
	// Columns and rows of the popup's frame in buttons.
	static std::pair<int32, int32> grid (GToolPopup* popup)
	{
		const Rect& f = popup->getFrame ().rect;
		// Integer division: 50 by 75 pixels with buttons of 25 gives 2 columns and 3 rows, and a
		// leftover smaller than a button goes unnoticed.
		return {f.getWidth () / popup->getButtonSize ().point.x, f.getHeight () / popup->getButtonSize ().point.y};
	}
	void pointerOver (UView* view, int32 x, int32 y)
	{
		UPoint p (x, y);
		// The point comes in view coordinates but the mouse is moved in screen coordinates.
		// Flushing the events lets the move take effect before the test goes on.
		view->localToScreen (p);
		winposix::testing::moveMouseTo (p.point.x, p.point.y);
		application.flushAllEvents ();
	}

	GEditController* editor = nullptr;
	std::vector<GToolPopup*> popups;
};

} // namespace toolpopup_test

using namespace toolpopup_test;

// Tool counts, stored rows and resized heights (in buttons) against the
// columns and rows the popup snaps to and the rows it stores.
TEST_F (ToolPopupTest, ThePopupSnapsToWholeButtonsAndStoresItsRows)
{
	struct Case
	{
		int32 tools;
		int32 storedRows;
		int32 resizedHeight;  // 0: as opened
		int32 columns;
		int32 rows;
		int32 rowsKept;
	};
	// In the first case 2 columns cannot hold 5 tools in 2 rows, so the rows grow to 3. A single
	// column is kept as 1000 rows, not as its 4, and a negative stored value ends as one row.
	const Case cases[] = {
	    {5, 3, 0, 2, 3, 3},     // 2 columns by 2 rows at first, snapped to 3 rows
	    {5, 2, 0, 5, 1, 1},     // 3 columns by 1 row at first, snapped to 5 columns
	    {4, 1, 1, 4, 1, 1},     // one button high: one row
	    {4, 1, 3, 1, 4, 1000},  // three high: c = 4 / 3 = 1, then r = 4
	    {4, 1000, 0, 1, 4, 1000},
	    {4, 2147483647, 0, 1, 4, 1000},  // more than one column can take: one column
	    {4, -5, 0, 4, 1, 1},
	};
	for (const Case& k : cases)
	{
		SCOPED_TRACE (testing::Message () << k.tools << " tools, rows " << k.storedRows << ", height "
		                                  << k.resizedHeight);
		// A new controller for each case keeps the tools from adding up. The previous popup was
		// already released at the end of its round.
		editor->release ();
		editor = new GEditController;
		addTools (k.tools);
		storeRows (k.tools, k.storedRows);
		GToolPopup* popup = open (false);
		ASSERT_EQ (popup->getToolCount (), k.tools);
		EXPECT_EQ (popup->getButtonSize ().point.x, 25);
		if (k.resizedHeight)
		{
			URect r (popup->getFrame ());
			// 500 is room for 20 buttons, more than there are tools, so the height alone decides
			// the grid.
			r.rect.right = r.rect.left + 500;
			r.rect.bottom = r.rect.top + k.resizedHeight * 25;
			popup->setFrame (r);
		}
		EXPECT_EQ (grid (popup), std::make_pair (k.columns, k.rows));
		EXPECT_EQ (popup->getRows (), k.rowsKept);
		std::vector<GToolButton*> buttons = buttonsOf (popup);
		ASSERT_EQ (static_cast<int32> (buttons.size ()), k.tools);
		// Buttons fill the frame row by row. With 5 tools in 2 columns the last has index 4, so
		// column 4 % 2 = 0 and row 4 / 2 = 2, which gives the rectangle 0, 50, 25, 75.
		const Rect& last = buttons.back ()->getFrame ().rect;
		EXPECT_EQ (last, Rect (((k.tools - 1) % k.columns) * 25, ((k.tools - 1) / k.columns) * 25,
		                       ((k.tools - 1) % k.columns) * 25 + 25, ((k.tools - 1) / k.columns) * 25 + 25));
		// The order matters: close, give up the test's reference, then read the defaults, because
		// the rows are stored when the popup goes. Clearing the list keeps TearDown from releasing
		// the popup again.
		popup->closeWindow ();
		popup->release ();
		popups.clear ();
		EXPECT_EQ (storedRows (k.tools), k.rowsKept) << "stored when the popup goes";
	}
}

TEST_F (ToolPopupTest, AHiddenFirstToolIsLeftOutAndTheButtonsPostTheirFullPositions)
{
	addTools (4, true);
	GToolPopup* popup = open (false);
	std::vector<GToolButton*> buttons = buttonsOf (popup);
	ASSERT_EQ (buttons.size (), 3u);
	// A tag is the position in the full list of tools. The hidden one keeps position 0, so the
	// first visible button has 1 and the last 3.
	EXPECT_EQ (buttons[0]->getValue ()->getTag (), 1);
	EXPECT_EQ (buttons[2]->getValue ()->getTag (), 3);
	EXPECT_EQ (buttons[0]->getFrame ().rect.getHeight (), 25) << "popup buttons have no option strip";

	buttons[2]->getValue ()->setIntAndEdit (1);
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 0) << "posted, not yet delivered";
	gMessenger->deliver ();
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 3);
	buttons[0]->getValue ()->setIntAndEdit (1);
	gMessenger->deliver ();
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 1);
	popup->closeWindow ();
}

TEST_F (ToolPopupTest, ReleasingAHeldPressOverAButtonSelectsItsToolAndOutsideOnlyCloses)
{
	addTools (4);
	storeRows (4, 1);
	GToolPopup* popup = open (true);
	ASSERT_TRUE (popup->isVisible ());
	std::vector<GToolButton*> buttons = buttonsOf (popup);
	ASSERT_EQ (buttons.size (), 4u);

	// 12, 12 is about the middle of a 25 pixel button. The release is passed as 0, 0, so the tool
	// must come from the real pointer position and not from the argument.
	pointerOver (buttons[2], 12, 12);
	popup->mouseUp (UPoint ());
	EXPECT_FALSE (popup->isVisible ()) << "closed after the choice";
	gMessenger->deliver ();
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 2);

	GToolPopup* second = open (true);
	pointerOver (second, -40, -40);
	second->mouseUp (UPoint ());
	EXPECT_FALSE (second->isVisible ());
	gMessenger->deliver ();
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 2);

	GToolPopup* unheld = open (false);
	// The pointer rests on the button of tool 1, so a choice accepted by mistake would show as 1
	// instead of 2.
	pointerOver (buttonsOf (unheld)[1], 12, 12);
	unheld->mouseUp (UPoint ());
	gMessenger->deliver ();
	EXPECT_FALSE (unheld->isVisible ());
	EXPECT_EQ (editor->getToolValue ()->getIntValue (), 2) << "without a held press the release only closes";
}

TEST_F (ToolPopupTest, ThePopupOpensAtTheMouseAndHighlightsTheButtonUnderIt)
{
	addTools (3);
	storeRows (3, 1);
	pointerOver (window, 200, 150);
	UPoint mouse;
	gDesktop->getMousePosition (mouse);
	GToolPopup* popup = open (false);
	// 12 is half of 25, rounded down: the pointer ends up in the middle of the first button.
	EXPECT_EQ (popup->getFrame ().rect.left, mouse.point.x - 12);
	EXPECT_EQ (popup->getFrame ().rect.top, mouse.point.y - 12);
	ASSERT_NE (popup->getResizeGrip (), nullptr);
	// One row of three buttons is 75 by 25, and the handle takes the 10 by 10 pixels in its lower
	// right corner.
	EXPECT_EQ (popup->getResizeGrip ()->getFrame ().rect, Rect (65, 15, 75, 25));
	ASSERT_NE (popup->getTimer (), nullptr);

	std::vector<GToolButton*> buttons = buttonsOf (popup);
	popup->mouseMoved (UPoint (30, 10));
	EXPECT_FALSE (buttons[0]->isPressed ());
	EXPECT_TRUE (buttons[1]->isPressed ());
	popup->onMouseLeave (UPoint (30, 10));
	EXPECT_FALSE (buttons[1]->isPressed ());
	popup->closeWindow ();
}

TEST_F (ToolPopupTest, TheRestTimerMovesThePointerToTheSizeHandleUnlessAMenuLoopRuns)
{
	addTools (3);
	storeRows (3, 1);
	pointerOver (window, 200, 150);
	for (bool inMenu : {true, false})
	{
		SCOPED_TRACE (inMenu);
		GToolPopup* popup = open (false);
		pointerOver (popup, 5, 5);
		application.setInMenu (inMenu);
		// The tick is built by hand and handed over directly, so the test need not wait for the
		// timer. In both rounds it counts as handled and ends the timer.
		FMessage tick ("Timer");
		tick.setObject ("Timer", popup->getTimer (), false);
		EXPECT_EQ (popup->handleMessage (&tick), 1);
		application.setInMenu (false);
		EXPECT_EQ (popup->getTimer (), nullptr);
		// 4 pixels in from the corner of a 75 by 25 popup is 71, 21, inside the handle and well
		// away from the 5, 5 set above.
		UPoint expected (popup->getWidth () - 4, popup->getHeight () - 4);
		popup->localToScreen (expected);
		POINT now;
		GetCursorPos (&now);
		if (inMenu)
			EXPECT_NE (now.x, expected.point.x);
		else
		{
			EXPECT_EQ (now.x, expected.point.x);
			EXPECT_EQ (now.y, expected.point.y);
		}
		popup->closeWindow ();
	}
}

TEST_F (ToolPopupTest, APopupWithoutControllerStaysEmpty)
{
	// Made without open, so the test holds just the first reference and releases it itself.
	auto* popup = new GToolPopup (nullptr, false);
	EXPECT_EQ (popup->getFrame ().rect, Rect (0, 0, 1000, 100));
	EXPECT_EQ (popup->countSubviews (), 0);
	EXPECT_FALSE (popup->isVisible ());
	popup->release ();
}

TEST_F (ToolPopupTest, TheSkinGivesTheButtonSizeAndAFrameImageUnderTheButtons)
{
	// Both pointers are global and later tests use them too, so they are saved here and put back
	// at the end, after the popup has closed and the test's wizard is released.
	UIWizard* savedInstance = UIWizard::instance;
	UIWizard* savedCurrent = UIWizard::current;
	UIWizard::current = nullptr;
	UIWizard::instance = new UIWizard;
	UIWizard::instance->addDescriptionText (
	    "<skin><resources><bitmap name=\"bmToolPopupSwitch\" path=\"s.png\"/>"
	    "<bitmap name=\"bmToolPopupFrame\" path=\"f.png\"/></resources></skin>");
	UIDescription* description = UIWizard::instance->getDescription ();
	for (auto [name, width, height] : {std::tuple {"bmToolPopupSwitch", 20, 83}, std::tuple {"bmToolPopupFrame", 40, 40}})
	{
		auto* element = static_cast<UIBitmapElement*> (description->findBitmapElement (name));
		ASSERT_NE (element, nullptr);
		auto* image = new UBitmap (UPoint (width, height));
		element->setImage (image);
		image->release ();
	}
	addTools (3);
	storeRows (3, 1);
	GToolPopup* popup = open (false);
	// The strip is 83 high and 83 / 4 = 20, so three buttons in one row make the frame 60 by 20.
	EXPECT_EQ (popup->getButtonSize (), UPoint (20, 20)) << "a quarter of the strip, rounded down";
	EXPECT_EQ (grid (popup), std::make_pair (3, 1));
	UView* first = popup->getFirstSubview ();
	EXPECT_FALSE (first->isKindOf ("GToolButton")) << "the frame image lies under the buttons";
	EXPECT_EQ (first->getFrame ().rect, Rect (0, 0, 60, 20));
	EXPECT_EQ (first->getAttachment (), uint32 (UView::kAttachAll));
	popup->closeWindow ();
	UIWizard::instance->release ();
	UIWizard::instance = savedInstance;
	UIWizard::current = savedCurrent;
}
