// Popup messages: a label fitted to the text in a popup centred at the mouse,
// closing itself after its duration, one at a time.

#include "windowtesting.h"

#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/app/upopupwindow.h"
#include "gui/controls/ulabel.h"
#include "winposix/testing.h"

namespace {

// The tests show popup messages directly and through the controller's message handler, then read
// the popup's flags, styles and label. Time comes from a test clock where a duration matters, and
// the fixture puts the real clock back after each test. Closing marks a popup before it is gone
// from the desktop's list, so the count of open popups leaves out those already marked.
class PopupMessageTest: public WindowWorldTest
{
protected:
	void TearDown () override
	{
		winposix::testing::useRealClock ();
		WindowWorldTest::TearDown ();
	}
	int32 openPopups ()
	{
		CmArray list;
		gDesktop->collectWindowsByClass ("UPopupWindow", list);
		int32 open = 0;
		for (int32 i = 0; i < list.getCount (); i++)
			if (!static_cast<UWindow*> (list.at (i))->hasWindowFlag (UWindow::kClosing))
				open++;
		return open;
	}
};

} // namespace

TEST_F (PopupMessageTest, ShowsTheTextInALabelThatFillsThePopup)
{
	UPopupWindow* popup = UPopupWindow::showPopupMessage ("Upload finished", 0);
	ASSERT_NE (popup, nullptr);
	// Keeps the popup alive to the end of the test, even once it has been closed.
	Held held (popup);
	ASSERT_EQ (popup->countSubviews (), 1);
	ULabel* label = dynamic_cast<ULabel*> (popup->getFirstSubview ());
	ASSERT_NE (label, nullptr);
	EXPECT_EQ (label->getName (), ConstString ("Upload finished"));
	// The label's text size plus 5 pixels left and right, 2 top and bottom.
	UFont font (label->getFont ());
	URect text;
	font.getStringBounds (u"Upload finished", text);
	// A text measuring 80 by 13 pixels gives a label of 90 by 17.
	EXPECT_EQ (label->getFrame ().rect, Rect (0, 0, text.rect.getWidth () + 10, text.rect.getHeight () + 4));
	EXPECT_TRUE (popup->isRunningPopup ());
	EXPECT_TRUE (popup->hasStyle (UWindow::kFrame));
	EXPECT_FALSE (popup->hasStyle (UWindow::kNoActivate)) << "without a duration it may become active";
	EXPECT_FALSE (popup->isAutoCloseArmed ()) << "it stays until something closes it";
	popup->closeWindow ();
}

TEST_F (PopupMessageTest, ADurationClosesItAfterThatTime)
{
	// From 1000 a duration of 2000 ends at 3000: at 2999 the popup is still open, one millisecond
	// later it closes.
	winposix::testing::useTestClock (1000);
	UPopupWindow* popup = UPopupWindow::showPopupMessage ("Saved", 2000);
	ASSERT_NE (popup, nullptr);
	Held held (popup);
	EXPECT_TRUE (popup->hasStyle (UWindow::kNoActivate));
	EXPECT_TRUE (popup->isAutoCloseArmed ());
	winposix::testing::advanceTestClock (1999);
	// Advancing the clock closes nothing by itself; the desktop's idle call compares the times.
	gDesktop->onIdle (GetTickCount ());
	EXPECT_FALSE (popup->hasWindowFlag (UWindow::kClosing));
	winposix::testing::advanceTestClock (1);
	gDesktop->onIdle (GetTickCount ());
	EXPECT_TRUE (popup->hasWindowFlag (UWindow::kClosing));
}

TEST_F (PopupMessageTest, ASecondMessageClosesTheFirst)
{
	UPopupWindow* first = UPopupWindow::showPopupMessage ("one", 0);
	ASSERT_NE (first, nullptr);
	Held heldFirst (first);
	EXPECT_EQ (openPopups (), 1);
	UPopupWindow* second = UPopupWindow::showPopupMessage ("two", 0);
	ASSERT_NE (second, nullptr);
	Held heldSecond (second);
	EXPECT_TRUE (first->hasWindowFlag (UWindow::kClosing));
	EXPECT_EQ (openPopups (), 1);
	second->closeWindow ();
}

TEST_F (PopupMessageTest, ControllerShowsPostedMessages)
{
	FMessage* message = new FMessage ("PopupMessage");
	message->setObject ("Text", new CmString (u"Posted"), true);
	message->setInt64 ("Duration", 0);
	EXPECT_EQ (controller->handleMessage (message), 1);
	message->release ();
	EXPECT_EQ (openPopups (), 1);

	FMessage* empty = new FMessage ("PopupMessage");
	// A message without text is still reported as handled, and the popup already open stays.
	EXPECT_EQ (controller->handleMessage (empty), 1) << "taken, showing nothing";
	empty->release ();
	EXPECT_EQ (openPopups (), 1);
	// Replaces the posted popup, to which the test has no pointer, and closes the new one, so none
	// stays open.
	UPopupWindow::showPopupMessage ("last", 0)->closeWindow ();
}
