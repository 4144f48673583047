// A gesture scripted in advance: one event per pump pass once the last one's
// input is taken, the key and pointer state it leaves, and the button an
// exhausted script lets go.

#include "window_fixture.h"

using namespace wintest;

namespace {

// Keeps input state from leaking between tests: whatever is left of the script, and a left button
// or Ctrl key still down, is undone before the base fixture tears down.
class InputScript : public WindowTest
{
protected:
	void TearDown () override
	{
		// Cleared first, so that no leftover event can press a key again after the loop has
		// released it.
		testing_::clearInputScript ();
		for (UINT key : {VK_LBUTTON, VK_CONTROL})
			if (GetAsyncKeyState (key) & 0x8000)
			{
				if (key == VK_LBUTTON)
					testing_::releaseMouseButton (testing_::MouseButton::left);
				else
					testing_::releaseKey (key);
			}
		WindowTest::TearDown ();
	}
	// One pass of a polling loop: a peek, then one message taken.
	static void pass ()
	{
		MSG msg;
		// The peek leaves its message queued for GetMessageW, which would block on an empty queue
		// and so runs only when something was found.
		if (PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE))
		{
			GetMessageW (&msg, nullptr, 0, 0);
			DispatchMessageW (&msg);
		}
	}
	static POINT cursor ()
	{
		POINT p {};
		GetCursorPos (&p);
		return p;
	}
};

} // namespace

TEST_F (InputScript, EachPassReleasesOneEventAndAnExhaustedScriptLetsTheButtonGo)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
	pump ();
	testing_::moveMouseTo (150, 150);
	testing_::pressMouseButton (testing_::MouseButton::left);
	pump ();
	testing_::scriptInput ({ScriptedInput::moveTo (160, 170), ScriptedInput::press (VK_CONTROL),
	                        ScriptedInput::moveTo (180, 190), ScriptedInput::release (VK_CONTROL)});
	EXPECT_EQ (testing_::pendingScriptedInputs (), 4);
	// The high word tells which kinds of input are in the queue now.
	EXPECT_NE (GetQueueStatus (QS_ALLINPUT) >> 16, 0u) << "a scripted event waits";

	pass ();
	EXPECT_EQ (cursor ().x, 160);
	EXPECT_EQ (cursor ().y, 170);
	// The first pass released only the move; the Ctrl press comes with the second.
	EXPECT_FALSE (GetAsyncKeyState (VK_CONTROL) & 0x8000);
	pass ();
	EXPECT_TRUE (GetAsyncKeyState (VK_CONTROL) & 0x8000);
	// GetKeyState follows the messages a thread has taken, GetAsyncKeyState the key itself.
	EXPECT_TRUE (GetKeyState (VK_CONTROL) & 0x8000) << "the key message was taken";
	pass ();
	EXPECT_EQ (cursor ().x, 180);
	pass ();
	EXPECT_FALSE (GetAsyncKeyState (VK_CONTROL) & 0x8000);
	EXPECT_TRUE (GetAsyncKeyState (VK_LBUTTON) & 0x8000);
	EXPECT_EQ (testing_::pendingScriptedInputs (), 0);

	// The fifth pass finds the script empty and lets go of the button, although pressMouseButton
	// pressed it and not the script.
	pass ();
	EXPECT_FALSE (GetAsyncKeyState (VK_LBUTTON) & 0x8000) << "the script ran out";
	EXPECT_EQ (GetQueueStatus (QS_MOUSEMOVE) >> 16, 0u);
	// Finished: the next press stays held.
	testing_::pressMouseButton (testing_::MouseButton::left);
	pass ();
	EXPECT_TRUE (GetAsyncKeyState (VK_LBUTTON) & 0x8000);
	DestroyWindow (w);
}

TEST_F (InputScript, TheNextEventWaitsUntilTheLastOnesInputIsTaken)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 400, 300});
	pump ();
	testing_::scriptInput ({ScriptedInput::moveTo (150, 150), ScriptedInput::moveTo (200, 200)});
	MSG msg;
	PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE);
	// Nothing was removed in between, so this second peek must not release the move to 200.
	PeekMessageW (&msg, nullptr, 0, 0, PM_NOREMOVE);
	EXPECT_EQ (cursor ().x, 150) << "the first move's message still waits";
	// Taking the first move's message frees the second event, which a later peek of this loop
	// delivers.
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&msg);
	EXPECT_EQ (cursor ().x, 200);
	DestroyWindow (w);
}
