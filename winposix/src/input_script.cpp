// Scripted input for polling loops: one event per message-pump pass.

#include "input_script.h"

#include "winposix/testing.h"

#include <deque>
#include <mutex>

namespace winposix {

namespace {

// Feeds a queue of input events to the system, one for each call of releaseScriptedInput. One
// mutex guards both the queue and the running flag. The flag outlasts the last event by one call,
// which lets go of a left button still held, so three events give four calls that return true and
// then false.
struct Script
{
	std::mutex lock;
	std::deque<testing::ScriptedInput> events;
	bool running = false;
};

Script& script ()
{
	// Never deleted, so a call made while the program exits still finds a live mutex.
	static Script* s = new Script;
	return *s;
}

void sendButton (DWORD flag)
{
	// Without a movement flag the button acts at the current cursor position, where an earlier
	// move event left it.
	INPUT input {};
	input.type = INPUT_MOUSE;
	input.mi.dwFlags = flag;
	SendInput (1, &input, sizeof (input));
}

void sendKey (WORD key, DWORD flags)
{
	INPUT input {};
	input.type = INPUT_KEYBOARD;
	input.ki.wVk = key;
	input.ki.dwFlags = flags;
	SendInput (1, &input, sizeof (input));
}

} // namespace

bool hasScriptedInput ()
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	return s.running;
}

bool releaseScriptedInput ()
{
	Script& s = script ();
	testing::ScriptedInput next {};
	{
		// The guard must end with this block, because hasScriptedInput below locks the same
		// non-recursive mutex.
		std::lock_guard<std::mutex> guard (s.lock);
		if (!s.running)
			return false;
		if (s.events.empty ())
		{
			s.running = false;
			next.kind = testing::ScriptedInput::buttonUp;
		}
		else
		{
			next = s.events.front ();
			s.events.pop_front ();
		}
	}
	// An exhausted script releases only a held button, adding no stray up.
	bool exhausted = next.kind == testing::ScriptedInput::buttonUp && !hasScriptedInput ();
	if (exhausted && !(GetAsyncKeyState (VK_LBUTTON) & 0x8000))
		return true;
	switch (next.kind)
	{
	case testing::ScriptedInput::move: SetCursorPos (next.x, next.y); break;
	case testing::ScriptedInput::buttonDown: sendButton (MOUSEEVENTF_LEFTDOWN); break;
	case testing::ScriptedInput::buttonUp: sendButton (MOUSEEVENTF_LEFTUP); break;
	case testing::ScriptedInput::keyDown: sendKey (static_cast<WORD> (next.virtualKey), 0); break;
	case testing::ScriptedInput::keyUp: sendKey (static_cast<WORD> (next.virtualKey), KEYEVENTF_KEYUP); break;
	}
	return true;
}

namespace testing {

void scriptInput (const std::vector<ScriptedInput>& events)
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	// Appends to a script already running; an empty list still starts one final release pass.
	s.events.insert (s.events.end (), events.begin (), events.end ());
	s.running = true;
}

void clearInputScript ()
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	s.events.clear ();
	s.running = false;
}

// 0 does not mean finished: the final release may still be due, which hasScriptedInput reports.
int pendingScriptedInputs ()
{
	Script& s = script ();
	std::lock_guard<std::mutex> guard (s.lock);
	return static_cast<int> (s.events.size ());
}

} // namespace testing

} // namespace winposix
