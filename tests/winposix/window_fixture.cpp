/*
 * Gives the window tests their recording windows, message log, helper thread and per-test cleanup.
 * A message enters through one of two window procedures, and both hand it to handle, which logs it
 * under the window's label, offers it to the window's handler and, without an answer, passes it to
 * a default procedure. createWindow leaves label and handler in thread-local variables, because
 * CreateWindowExW sends messages before it returns a handle. Log and handler table are shared by
 * the threads of the process behind separate locks, and WindowTest empties the handlers and log
 * entries between tests.
 */
#include "window_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// The recording windows' shared state, private to this file.
namespace window_fixture {

std::mutex handlerLock;
// Callers hold handlerLock. The map is allocated and not freed, so a message that arrives while
// static objects are being destroyed still finds it.
std::map<HWND, wintest::Handler>& handlers ()
{
	static auto* map = new std::map<HWND, wintest::Handler>;
	return *map;
}

// The window being created on this thread: its label and handler take effect
// with its first message.
thread_local std::string nextLabel;
thread_local wintest::Handler nextHandler;
thread_local bool nextPending = false;

// Runs on the thread that owns the window, so the pending label and handler it reads are those of
// a createWindow call on the same thread.
LRESULT handle (HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool mdiChild)
{
	if (nextPending)
	{
		nextPending = false;
		wintest::messageLog ().label (window, nextLabel);
		std::lock_guard<std::mutex> guard (handlerLock);
		if (nextHandler)
			handlers ()[window] = nextHandler;
		nextHandler = nullptr;
	}
	// Logged before the handler runs, so messages the handler causes come later in the log than
	// the one that caused them.
	wintest::messageLog ().record (window, message);
	// The handler is copied under the lock and called after its release. A handler may create
	// windows or change their state, which re-enters this function, and locking the same
	// std::mutex twice on one thread would hang.
	wintest::Handler handler;
	{
		std::lock_guard<std::mutex> guard (handlerLock);
		auto it = handlers ().find (window);
		if (it != handlers ().end ())
			handler = it->second;
	}
	// An empty optional means no answer, while an answer of 0 is returned as it is and keeps the
	// default procedure from seeing the message.
	if (handler)
		if (std::optional<LRESULT> answer = handler (window, message, wParam, lParam))
			return *answer;
	return mdiChild ? DefMDIChildProcW (window, message, wParam, lParam) : DefWindowProcW (window, message, wParam, lParam);
}

LRESULT CALLBACK recorderProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	return handle (window, message, wParam, lParam, false);
}

LRESULT CALLBACK mdiChildProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	return handle (window, message, wParam, lParam, true);
}

// Tests running beside each other must not find each other's windows.
std::string privateRuntimeFolder;

} // namespace window_fixture

// Known names are literals; an unknown number is written to a buffer of the calling thread, which
// the next unknown number overwrites, so callers copy the text at once. WM_USER + 3 gives
// "WM_USER+3", while 0x0281 gives "0x0281".
const char* wintest::messageName (UINT message)
{
	static const std::map<UINT, const char*> names = {
		{WM_CREATE, "WM_CREATE"},
		{WM_DESTROY, "WM_DESTROY"},
		{WM_MOVE, "WM_MOVE"},
		{WM_SIZE, "WM_SIZE"},
		{WM_ACTIVATE, "WM_ACTIVATE"},
		{WM_SETFOCUS, "WM_SETFOCUS"},
		{WM_KILLFOCUS, "WM_KILLFOCUS"},
		{WM_ENABLE, "WM_ENABLE"},
		{WM_SETTEXT, "WM_SETTEXT"},
		{WM_GETTEXT, "WM_GETTEXT"},
		{WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
		{WM_PAINT, "WM_PAINT"},
		{WM_CLOSE, "WM_CLOSE"},
		{WM_QUIT, "WM_QUIT"},
		{WM_ERASEBKGND, "WM_ERASEBKGND"},
		{WM_SHOWWINDOW, "WM_SHOWWINDOW"},
		{WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
		{WM_CANCELMODE, "WM_CANCELMODE"},
		{WM_SETCURSOR, "WM_SETCURSOR"},
		{WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
		{WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
		{WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
		{WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
		{WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
		{WM_STYLECHANGING, "WM_STYLECHANGING"},
		{WM_STYLECHANGED, "WM_STYLECHANGED"},
		{WM_NCCREATE, "WM_NCCREATE"},
		{WM_NCDESTROY, "WM_NCDESTROY"},
		{WM_NCCALCSIZE, "WM_NCCALCSIZE"},
		{WM_NCHITTEST, "WM_NCHITTEST"},
		{WM_NCACTIVATE, "WM_NCACTIVATE"},
		{WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
		{WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
		{WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
		{WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
		{WM_KEYDOWN, "WM_KEYDOWN"},
		{WM_KEYUP, "WM_KEYUP"},
		{WM_CHAR, "WM_CHAR"},
		{WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
		{WM_SYSKEYUP, "WM_SYSKEYUP"},
		{WM_SYSCHAR, "WM_SYSCHAR"},
		{WM_SYSCOMMAND, "WM_SYSCOMMAND"},
		{WM_TIMER, "WM_TIMER"},
		{WM_MOUSEMOVE, "WM_MOUSEMOVE"},
		{WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
		{WM_LBUTTONUP, "WM_LBUTTONUP"},
		{WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
		{WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
		{WM_RBUTTONUP, "WM_RBUTTONUP"},
		{WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
		{WM_MBUTTONUP, "WM_MBUTTONUP"},
		{WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
		{WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
		{WM_SIZING, "WM_SIZING"},
		{WM_MOVING, "WM_MOVING"},
		{WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
		{WM_MDIACTIVATE, "WM_MDIACTIVATE"},
		{WM_MDIDESTROY, "WM_MDIDESTROY"},
		{WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
		{WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
		{WM_MOUSELEAVE, "WM_MOUSELEAVE"},
		{WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
		{WM_COMMAND, "WM_COMMAND"},
		{WM_INITMENU, "WM_INITMENU"},
		{WM_INITMENUPOPUP, "WM_INITMENUPOPUP"},
		{WM_UNINITMENUPOPUP, "WM_UNINITMENUPOPUP"},
		{WM_MENUSELECT, "WM_MENUSELECT"},
		{WM_ENTERMENULOOP, "WM_ENTERMENULOOP"},
		{WM_EXITMENULOOP, "WM_EXITMENULOOP"},
		{WM_USER, "WM_USER"},
		{WM_USER + 1, "WM_USER+1"},
		{WM_USER + 2, "WM_USER+2"},
		{WM_USER + 3, "WM_USER+3"},
	};
	auto it = names.find (message);
	if (it != names.end ())
		return it->second;
	static thread_local char buffer[16];
	snprintf (buffer, sizeof (buffer), "0x%04X", message);
	return buffer;
}

void wintest::MessageLog::record (HWND window, UINT message)
{
	std::lock_guard<std::mutex> guard (lock_);
	auto it = labels_.find (window);
	// The label is copied into the entry, so labelling the window anew later leaves old entries
	// alone. A window without a label is logged as "?".
	entries_.push_back ({it == labels_.end () ? "?" : it->second, message});
}

// The messages left out are dropped from the log as well, so a later call can't find them.
std::vector<std::string> wintest::MessageLog::take (std::initializer_list<UINT> leaveOut)
{
	std::set<UINT> skip (leaveOut);
	std::lock_guard<std::mutex> guard (lock_);
	std::vector<std::string> out;
	for (const Entry& e : entries_)
		if (!skip.count (e.message))
			out.push_back (e.window + " " + messageName (e.message));
	entries_.clear ();
	return out;
}

std::vector<std::string> wintest::MessageLog::takeOnly (std::initializer_list<UINT> kept)
{
	return only (kept, true);
}

std::vector<std::string> wintest::MessageLog::peekOnly (std::initializer_list<UINT> kept)
{
	return only (kept, false);
}

std::vector<std::string> wintest::MessageLog::only (std::initializer_list<UINT> kept, bool clearing)
{
	std::set<UINT> keep (kept);
	// One lock spans reading and clearing: a message recorded by another thread in between would
	// otherwise be lost unseen.
	std::lock_guard<std::mutex> guard (lock_);
	std::vector<std::string> out;
	for (const Entry& e : entries_)
		if (keep.count (e.message))
			out.push_back (e.window + " " + messageName (e.message));
	if (clearing)
		entries_.clear ();
	return out;
}

void wintest::MessageLog::clear ()
{
	std::lock_guard<std::mutex> guard (lock_);
	// Labels stay, so windows that are still alive keep their names in what is logged next.
	entries_.clear ();
}

void wintest::MessageLog::label (HWND window, const std::string& name)
{
	std::lock_guard<std::mutex> guard (lock_);
	labels_[window] = name;
}

std::string wintest::MessageLog::labelOf (HWND window)
{
	std::lock_guard<std::mutex> guard (lock_);
	auto it = labels_.find (window);
	return it == labels_.end () ? "?" : it->second;
}

wintest::MessageLog& wintest::messageLog ()
{
	static MessageLog* log = new MessageLog;
	return *log;
}


void wintest::registerRecordingClasses ()
{
	static std::once_flag once;
	std::call_once (once, [] {
		// One structure is altered between the registrations, so their order matters:
		// RecorderMdiChild takes over the zero style and missing brush set for RecorderPlain.
		WNDCLASSW wc {};
		wc.style = CS_DBLCLKS;
		wc.lpfnWndProc = window_fixture::recorderProc;
		// A class brush may be a system colour index plus one; the one keeps index 0 apart from a
		// null brush.
		wc.hbrBackground = reinterpret_cast<HBRUSH> (static_cast<uintptr_t> (COLOR_WINDOW + 1));
		wc.lpszClassName = asWCHAR (u"Recorder");
		RegisterClassW (&wc);
		wc.style = 0;
		wc.hbrBackground = nullptr;
		wc.lpszClassName = asWCHAR (u"RecorderPlain");
		RegisterClassW (&wc);
		wc.lpfnWndProc = window_fixture::mdiChildProc;
		wc.lpszClassName = asWCHAR (u"RecorderMdiChild");
		RegisterClassW (&wc);
	});
}

HWND wintest::createWindow (const std::string& label, DWORD style, RECT rect, HWND parent, DWORD exStyle,
                            Handler handler, const char16_t* className, LPVOID param, HMENU menu)
{
	registerRecordingClasses ();
	window_fixture::nextLabel = label;
	window_fixture::nextHandler = handler;
	window_fixture::nextPending = true;
	// The rectangle holds edges, but the call wants a size: left 200 and right 300 give a width of
	// 100.
	HWND window = CreateWindowExW (exStyle, asWCHAR (className), asWCHAR (u""), style, rect.left, rect.top, rect.right - rect.left,
	                               rect.bottom - rect.top, parent, menu, nullptr, param);
	// If creation fails before a message arrives, nothing has claimed the label and handler, and
	// the next window on this thread would get them.
	window_fixture::nextPending = false;
	window_fixture::nextHandler = nullptr;
	return window;
}

void wintest::setHandler (HWND window, Handler handler)
{
	std::lock_guard<std::mutex> guard (window_fixture::handlerLock);
	window_fixture::handlers ()[window] = std::move (handler);
}

// The limit ends the loop even when the dispatched messages keep producing new ones.
int wintest::pump (int limit)
{
	int count = 0;
	MSG msg;
	while (count < limit && PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
	{
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
		count++;
	}
	return count;
}

void wintest::settleKeyboardFocus (HWND window)
{
	// The unsigned difference to start stays right when the tick count wraps round to 0.
	const DWORD start = GetTickCount ();
	auto focused = [window] () {
		HWND focus = GetFocus ();
		return GetForegroundWindow () == window && focus && (focus == window || IsChild (window, focus));
	};
	while (!focused () && GetTickCount () - start < patience)
		if (!pump ())
			Sleep (1);
#ifdef _WIN32
	// Stops once 250 ms pass without anything new in the queue, or when patience is used up.
	while (GetTickCount () - start < patience &&
	       MsgWaitForMultipleObjects (0, nullptr, FALSE, 250, QS_ALLINPUT) != WAIT_TIMEOUT)
		pump ();
#endif
}

void wintest::drain ()
{
	MSG msg;
	// WM_PAINT comes back for as long as the window has an invalid region, so taking it is not
	// enough; without ValidateRect the loop would see it again until the count runs out.
	for (int i = 0; i < 10000 && PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE); i++)
		if (msg.message == WM_PAINT)
			ValidateRect (msg.hwnd, nullptr);
}

wintest::GuiThread::GuiThread (std::function<void ()> setup)
{
	HANDLE ready = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	thread_ = std::thread ([this, setup, ready] {
		MSG first;
		PeekMessageW (&first, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
		if (setup)
			setup ();
		// Set before the event is signalled, so id () is valid once the constructor's wait has
		// succeeded, as are handles that setup stored for the caller.
		id_ = GetCurrentThreadId ();
		SetEvent (ready);
		MSG msg;
		// Greater than 0 ends the loop on WM_QUIT, which gives 0, and on an error, which gives -1.
		while (GetMessageW (&msg, nullptr, 0, 0) > 0)
		{
			TranslateMessage (&msg);
			DispatchMessageW (&msg);
		}
	});
	WaitForSingleObject (ready, patience);
	CloseHandle (ready);
}

wintest::GuiThread::~GuiThread ()
{
	// Posted to the thread, as no window need exist. The join must follow, since destroying a
	// joinable std::thread terminates the program.
	PostThreadMessageW (id_, WM_QUIT, 0, 0);
	thread_.join ();
}


void wintest::WindowTest::SetUp ()
{
#ifndef _WIN32
	char pattern[] = "/tmp/winposix-run-XXXXXX";
	window_fixture::privateRuntimeFolder = mkdtemp (pattern) ? pattern : "";
	winposix::testing::useRuntimeFolder (window_fixture::privateRuntimeFolder.c_str ());
#endif
	registerRecordingClasses ();
	// Taking activation away can send messages, so the queue and the log are emptied only after
	// it.
	testing_::activateOtherApplication ();
	testing_::useRealClock ();
	drain ();
	messageLog ().clear ();
}

void wintest::WindowTest::TearDown ()
{
	// Handlers may hold on to the test's locals, which are gone by now.
	{
		// Done before the windows go, because DestroyWindow sends them messages that would still
		// reach the handlers.
		std::lock_guard<std::mutex> guard (window_fixture::handlerLock);
		window_fixture::handlers ().clear ();
	}
	// A thread can destroy only its own windows, so those of other threads are passed over.
	for (HWND w : testing_::topLevelWindows ())
		if (GetWindowThreadProcessId (w, nullptr) == GetCurrentThreadId ())
			DestroyWindow (w);
	ReleaseCapture ();
	drain ();
	testing_::useRealClock ();
	messageLog ().clear ();
#ifndef _WIN32
	winposix::testing::useRuntimeFolder (nullptr);
	if (!window_fixture::privateRuntimeFolder.empty ())
	{
		// With an error code, a folder that can't be removed raises no exception in the cleanup.
		std::error_code ignored;
		std::filesystem::remove_all (window_fixture::privateRuntimeFolder, ignored);
	}
#endif
}
