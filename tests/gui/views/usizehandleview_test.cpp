// Size handles: which edges follow a drag, the size limits, Escape, and a
// maximised window.

#include "gui/views/usizehandleview.h"

#include "gui/app/udesktop.h"
#include "gui/app/windowtesting.h"
#include "winposix/testing.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace sizehandle_test {

// A window whose mouse follows a script of screen points: the button stays
// down until the script is used up; a step may press Escape first.
class ScriptedWindow: public TestWindow
{
public:
	struct Step
	{
		int32 x, y;
		bool escape;
	};
	std::vector<Step> script;
	size_t next = 0;
	std::vector<UWindow*> activeDuring;  // the desktop's active window at each step

	uint16 getMouseButtons () override { return next < script.size () ? 1 : 0; }
	bool getMousePosition (UPoint& where) override
	{
		if (next >= script.size ())
			return false;
		const Step& step = script[next++];
		activeDuring.push_back (gDesktop ? gDesktop->getActiveWindow () : nullptr);
		if (step.escape)
			winposix::testing::pressKey (VK_ESCAPE);
		// Window coordinates of the screen point, as the window is placed now.
		where = UPoint (step.x - frame.rect.left, step.y - frame.rect.top);
		return true;
	}
};

class SizeHandleTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		window = new ScriptedWindow;
		window->setFrame (URect (100, 100, 500, 400), false);
	}
	void TearDown () override
	{
		winposix::testing::releaseKey (VK_ESCAPE);
		window->release ();
		WindowWorldTest::TearDown ();
	}
	USizeHandleView* addHandle (int32 horizontal, int32 vertical)
	{
		auto* handle = new USizeHandleView (URect (390, 290, 400, 300), horizontal, vertical);
		window->addView (handle);
		return handle;
	}
	// Presses at (5, 5) in the handle and drags through the screen offsets.
	bool drag (USizeHandleView* handle, std::vector<ScriptedWindow::Step> offsets)
	{
		UPoint start (5, 5);
		handle->localToScreen (start);
		for (auto& step : offsets)
		{
			step.x += start.point.x;
			step.y += start.point.y;
		}
		window->script = offsets;
		window->next = 0;
		// The button is held for the drag, as a hand holds it.
		winposix::testing::pressMouseButton (winposix::testing::MouseButton::left);
		bool handled = handle->mouseDown (UPoint (5, 5));
		winposix::testing::releaseMouseButton (winposix::testing::MouseButton::left);
		return handled;
	}
	Rect frame () const { return window->getFrame ().rect; }

	ScriptedWindow* window = nullptr;
};

TEST_F (SizeHandleTest, DraggingMovesTheHandlesEdgesWithinTheSizeLimits)
{
	struct Case
	{
		int32 horizontal, vertical;
		int32 dx, dy;
		Rect expected;
	} cases[] = {
	    {1, 1, 30, 20, Rect (100, 100, 530, 420)},
	    {1, 1, -500, 0, Rect (100, 100, 180, 400)},      // minimum width 80
	    {-1, 0, 50, 10, Rect (150, 100, 500, 400)},      // the right edge stays
	    {-1, 0, 400, 0, Rect (420, 100, 500, 400)},      // stops at right - minimum
	    {0, -1, 0, 290, Rect (100, 380, 500, 400)},      // minimum height 20
	    {1, 0, 20000, 0, Rect (100, 100, 10100, 400)},   // maximum width
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.horizontal << "," << c.vertical << " by " << c.dx << "," << c.dy);
		window->setFrame (URect (100, 100, 500, 400), false);
		USizeHandleView* handle = addHandle (c.horizontal, c.vertical);
		EXPECT_TRUE (drag (handle, {{c.dx / 2, c.dy / 2, false}, {c.dx, c.dy, false}, {c.dx, c.dy, false}}));
		EXPECT_EQ (frame (), c.expected);
		window->removeView (handle);
		handle->release ();
	}
}

TEST_F (SizeHandleTest, TheWindowIsToldThatSizingBeginsAndEnds)
{
	auto* controller = new LogController ("w", log);
	window->setController (controller);
	USizeHandleView* handle = addHandle (1, 1);
	drag (handle, {{10, 10, false}});
	auto start = std::find (log.begin (), log.end (), "w:MsgWindowSizeStart");
	ASSERT_NE (start, log.end ());
	EXPECT_NE (std::find (start, log.end (), "w:MsgWindowSizeEnd"), log.end ());
	EXPECT_EQ (window->getWindowFlags () & UWindow::kLiveResize, 0u);
	window->setController (nullptr);
	controller->release ();
}

TEST_F (SizeHandleTest, TheSizedWindowIsTheActiveOneOnlyWhileTheDragLasts)
{
	ASSERT_NE (gDesktop, nullptr);
	gDesktop->setActiveWindow (nullptr);
	USizeHandleView* handle = addHandle (1, 1);
	EXPECT_TRUE (drag (handle, {{10, 10, false}, {20, 20, false}}));
	EXPECT_EQ (window->activeDuring, (std::vector<UWindow*> {window, window}));
	EXPECT_EQ (gDesktop->getActiveWindow (), nullptr) << "the previous one, none, again";
}

TEST_F (SizeHandleTest, EscapeRestoresTheFrameTheDragBeganWith)
{
	USizeHandleView* handle = addHandle (1, 1);
	EXPECT_TRUE (drag (handle, {{30, 20, false}, {60, 40, false}, {60, 40, true}, {90, 90, false}}));
	EXPECT_EQ (frame (), Rect (100, 100, 500, 400));
	EXPECT_EQ (window->next, 3u) << "the drag ended at Escape";
}

TEST_F (SizeHandleTest, TheDragEndsWhenTheButtonIsUpWhateverTheKeyStateSays)
{
	// The window's key state still says down (an up it never read), the button is up.
	USizeHandleView* handle = addHandle (1, 1);
	window->script = {{30, 20, false}, {60, 40, false}};
	window->next = 0;
	ASSERT_EQ (GetAsyncKeyState (VK_LBUTTON) & 0x8000, 0);
	EXPECT_TRUE (handle->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (window->next, 0u);
	EXPECT_EQ (frame (), Rect (100, 100, 500, 400));
}

TEST_F (SizeHandleTest, AHandleThatCannotSizeIgnoresTheMouse)
{
	USizeHandleView* still = addHandle (0, 0);
	EXPECT_FALSE (still->onMouseEnter (UPoint (1, 1)));
	EXPECT_FALSE (drag (still, {{30, 20, false}}));

	USizeHandleView* handle = addHandle (1, 1);
	EXPECT_TRUE (handle->onMouseEnter (UPoint (1, 1)));
	window->maximizedChanged (true);
	EXPECT_FALSE (handle->onMouseEnter (UPoint (1, 1)));
	EXPECT_FALSE (drag (handle, {{30, 20, false}}));
	EXPECT_EQ (frame (), Rect (100, 100, 500, 400));

	auto* loose = new USizeHandleView (URect (0, 0, 10, 10), 1, 1);
	EXPECT_FALSE (loose->mouseDown (UPoint (1, 1))) << "no window";
	loose->release ();
}

} // namespace sizehandle_test
