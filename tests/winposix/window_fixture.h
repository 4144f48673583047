#pragma once
// Test fixtures for the window system: a window class that records every
// message its windows receive, labels for windows, and pumping the queue.

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
#endif

#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace wintest {

// Names every window test uses: on Windows, the test controls it has a way of
// its own for (windows/testcontrols.h).
#ifndef _WIN32
namespace testing_ = winposix::testing;
using winposix::testing::MouseButton;
using winposix::testing::ScriptedInput;
#else
namespace testing_ = wintesting;
using wintesting::MouseButton;
#endif
using Log = std::vector<std::string>;

inline RECT at (int x, int y, int cx, int cy) { return {x, y, x + cx, y + cy}; }

const char* messageName (UINT message);

// A window's own answers; no answer lets DefWindowProcW (or the given default
// procedure) handle the message.
using Handler = std::function<std::optional<LRESULT> (HWND, UINT, WPARAM, LPARAM)>;

// Every message a recording window receives, as "label WM_NAME", on any thread.
class MessageLog
{
public:
	void record (HWND window, UINT message);
	// The entries so far, leaving out the messages given (or keeping only
	// those of `only`), and clears the log.
	std::vector<std::string> take (std::initializer_list<UINT> leaveOut = {});
	std::vector<std::string> takeOnly (std::initializer_list<UINT> only);
	// The entries of `only` so far, leaving the log as it is.
	std::vector<std::string> peekOnly (std::initializer_list<UINT> only);
	void clear ();
	void label (HWND window, const std::string& name);
	std::string labelOf (HWND window);

private:
	struct Entry
	{
		std::string window;
		UINT message;
	};
	std::vector<std::string> only (std::initializer_list<UINT> kept, bool clearing);

	std::mutex lock_;
	std::vector<Entry> entries_;
	std::map<HWND, std::string> labels_;
};

MessageLog& messageLog ();

// The recording classes: "Recorder" (CS_DBLCLKS, white background),
// "RecorderPlain" (no style, no background) and "RecorderMdiChild" (default
// procedure DefMDIChildProcW). Registered once per process.
void registerRecordingClasses ();

// Creates a recording window; the label and handler are in place from the
// first message (WM_GETMINMAXINFO or WM_NCCREATE).
HWND createWindow (const std::string& label, DWORD style, RECT rect, HWND parent = nullptr, DWORD exStyle = 0,
                   Handler handler = nullptr, const char16_t* className = u"Recorder", LPVOID param = nullptr,
                   HMENU menu = nullptr);
void setHandler (HWND window, Handler handler);

// Dispatches what is waiting (at most `limit` messages); answers how many.
int pump (int limit = 1000);
// Removes everything waiting without dispatching it.
void drain ();
// Pumps until the window is the foreground window holding the focus, and on
// Windows until no message has come for a moment after that: Wine gives a
// window the display's focus a moment after showing it, and then sets the
// key state from the display's, where no key of SendInput is down.
void settleKeyboardFocus (HWND window);

// Each test starts with no window active, an empty log and queue, and the real clock.
class WindowTest : public ::testing::Test
{
protected:
	void SetUp () override;
	void TearDown () override;
	MessageLog& log () { return messageLog (); }
};

// Long enough for anything that is meant to happen; only reached on a fault.
constexpr DWORD patience = 5000;

// A thread with a message loop of its own. setup runs on it first (to make its
// windows); the loop dispatches until WM_QUIT, which the destructor posts.
class GuiThread
{
public:
	explicit GuiThread (std::function<void ()> setup);
	~GuiThread ();
	GuiThread (const GuiThread&) = delete;
	GuiThread& operator= (const GuiThread&) = delete;
	DWORD id () const { return id_; }

private:
	std::thread thread_;
	DWORD id_ = 0;
};

} // namespace wintest
