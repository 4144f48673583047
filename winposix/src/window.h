#pragma once
// The window system's shared state: classes, windows, the window table and the
// message queues. All of it is guarded by one process-wide lock; window
// procedures and every call that sends a message run with that lock released.
//
// A window belongs to the thread that created it; its record lives in the
// table until DestroyWindow (or the end of its thread) takes it out. Handles
// count up and are never handed out twice. The table answers only for this
// process: a window of another process that FindWindowW found has a handle of
// this process's numbering that only PostMessageW, IsWindow and
// GetWindowThreadProcessId know (crossproc.h).

#include "paint_region.h"

#include "windows.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace winposix {

// ---- The lock ------------------------------------------------------------------------

// The window system's lock for a scope. Sending a message under it would
// deadlock, so SendMessageW refuses to run while the calling thread holds it.
class UserLock
{
public:
	UserLock ();
	~UserLock ();
	UserLock (const UserLock&) = delete;
	UserLock& operator= (const UserLock&) = delete;

	void lock ();
	void unlock ();
	std::unique_lock<std::mutex>& native () { return guard_; }
	static bool heldByThisThread ();

private:
	std::unique_lock<std::mutex> guard_;
};

// Aborts with the message when the condition fails (a broken invariant of the
// window system itself, never a caller's mistake).
void checkInvariant (bool condition, const char* message);

// ---- Classes ---------------------------------------------------------------------------

struct WindowClass
{
	std::u16string name;
	ATOM atom = 0;
	UINT style = 0;
	WNDPROC proc = nullptr;
	int classExtraBytes = 0;
	int windowExtraBytes = 0;
	HINSTANCE instance = nullptr;
	HICON icon = nullptr;
	HICON iconSmall = nullptr;
	HCURSOR cursor = nullptr;
	HBRUSH background = nullptr;
	LPCWSTR menuName = nullptr;  // an integer resource or a pointer into menuNameText
	std::u16string menuNameText;
	std::vector<BYTE> extra;
	int windows = 0;       // live windows of the class
	bool registered = true;
	bool system = false;   // the system's own: never unregistered
};

// Under the lock. A class by name (compared without regard to case) or atom.
// The system classes ("MDICLIENT") are registered by the first lookup.
std::shared_ptr<WindowClass> findClass (LPCWSTR nameOrAtom);
// Under the lock. Adds a class of the system unless one of that name exists.
std::shared_ptr<WindowClass> addSystemClass (const WNDCLASSEXW& wc);

// ---- Windows -----------------------------------------------------------------------------

struct Surface;
struct MdiClientState;

// A scroll bar's values: a window's own bars and the scroll bar controls.
struct ScrollValues
{
	int min = 0;
	int max = 100;
	UINT page = 0;
	int pos = 0;
	int track = 0;
	bool tracking = false;
	UINT disabled = 0;  // ESB_ flags
};

struct Window
{
	Window ();
	~Window ();

	HWND handle = nullptr;
	DWORD threadId = 0;
	std::shared_ptr<WindowClass> cls;
	WNDPROC proc = nullptr;
	HINSTANCE instance = nullptr;
	DWORD style = 0;
	DWORD exStyle = 0;
	LONG_PTR userData = 0;
	LONG_PTR id = 0;  // a child's ID, or the menu of a top-level window
	std::vector<BYTE> extra;
	std::u16string text;

	Window* parent = nullptr;          // the desktop or the message root for top-level windows
	Window* owner = nullptr;
	std::vector<Window*> children;     // front (top of the z-order) first

	// In the parent's client coordinates (screen for top-level windows).
	RECT rect {0, 0, 0, 0};
	RECT client {0, 0, 0, 0};
	RECT normalRect {0, 0, 0, 0};      // the restored rectangle
	POINT minPosition {-1, -1};
	POINT maxPosition {-1, -1};
	bool restoreToMaximized = false;

	Region update;                      // client coordinates
	bool eraseNeeded = false;
	bool internalPaint = false;
	std::unique_ptr<Surface> surface;
	HDC ownDC = nullptr;                // CS_OWNDC
	HMENU systemMenu = nullptr;         // the window's own copy (GetSystemMenu)

	COLORREF layeredKey = 0;
	BYTE layeredAlpha = 255;
	DWORD layeredFlags = 0;
	bool layeredByUpdate = false;  // UpdateLayeredWindow set it up: nothing to read back

	std::unique_ptr<MdiClientState> mdi;  // "MDICLIENT" windows
	ScrollValues scroll[2];               // SB_HORZ, SB_VERT

	bool created = false;       // CreateWindowExW has returned it
	bool destroying = false;    // DestroyWindow has begun
	bool destroyed = false;     // out of the table

	bool isChild () const { return (style & WS_CHILD) != 0; }
	bool isTopLevel () const;
	bool isDesktop () const;
	bool isRoot () const;  // the desktop or the message-only windows' root
};

// Under the lock. The live window behind a handle (not the desktop for a null
// handle), or null with ERROR_INVALID_WINDOW_HANDLE. The shared form keeps the
// record alive while the lock is released.
Window* findWindow (HWND handle);
Window* lookupWindow (HWND handle);  // the same without touching the last error
std::shared_ptr<Window> retainWindow (HWND handle);
Window& desktop ();
Window& messageRoot ();
// Under the lock. Enters a new window (its handle is set here).
void enterWindow (const std::shared_ptr<Window>& window);
// Under the lock. A handle no window of this process has had or will have
// (for another process's window as this process sees it).
HWND newWindowHandle ();
// Under the lock. Takes the window out of the table and the tree.
void removeWindow (Window& window);
// Under the lock: every live window, in no particular order.
std::vector<Window*> allWindows ();

// Under the lock. Tree and state helpers.
Window* rootOf (Window* w);           // the top-level ancestor (itself when top-level)
bool isDescendant (const Window* w, const Window* ancestor);  // true also when w == ancestor
bool reallyVisible (const Window* w);  // it and every ancestor visible
bool reallyEnabled (const Window* w);
std::vector<Window*> topLevelWindows ();  // front to back, message-only windows left out
void unlinkFromParent (Window& w);
// Inserts w among its parent's children: after `after`, at the front (HWND_TOP)
// or the back (HWND_BOTTOM); topmost windows stay in front of the others.
void linkToParent (Window& w, Window* parent, HWND after);

// Calls the window's procedure with the lock released.
LRESULT callWindowProc (const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam);

// Under the lock. A standard cursor (IDC_ARROW, ...) (cursor.cpp).
HCURSOR standardCursor (LPCWSTR name);

// ---- Geometry (window_pos.cpp) --------------------------------------------------------------

// Offers the window system's functions that programs look up in "user32.dll" (process.cpp).
void registerUser32Module ();

// The screen (the primary monitor) and its work area, all monitors together,
// and how many there are (monitor.cpp). They take a lock of their own.
RECT screenRect ();
RECT workArea ();
RECT virtualScreenRect ();
int monitorCount ();
// The point, or the nearest point on a monitor.
POINT clampToMonitors (POINT p);
// Under the lock. The screen position of a window's client origin (0, 0 for the
// desktop and the message root), and its window rectangle on the screen.
POINT clientOrigin (const Window* w);
RECT screenWindowRect (const Window* w);
// The insets of the frame a style gives: left, top, right, bottom thickness.
RECT frameInsets (DWORD style, DWORD exStyle, bool menu, bool scrollBars);
// Under the lock. The default minimum and maximum sizes and the maximized place.
MINMAXINFO defaultMinMaxInfo (const Window* w);
// Sends WM_GETMINMAXINFO (lock released) and answers the result.
MINMAXINFO queryMinMaxInfo (HWND window);
// Under the lock. The surface follows the window rectangle, and the window's
// drawing contexts its client area.
void resizeSurface (Window& w);
// The hit test DefWindowProcW gives for a screen point.
LRESULT defaultHitTest (HWND window, POINT screen);
// Lock released. The window under a screen point: the deepest visible window
// (a disabled child lets its parent answer), whose WM_NCHITTEST answer other
// than HTTRANSPARENT goes to hitCode. Windows of other threads are asked too
// when askOtherThreads is set (input), else they answer by default.
HWND windowAtPoint (POINT screen, LRESULT* hitCode, bool askOtherThreads);
// Under the lock. The client rectangle DefWindowProcW gives for a window
// rectangle (both in the parent's client coordinates).
RECT defaultClientRect (const Window& w, const RECT& windowRect);
// Under the lock. Whether a top-level window has a menu bar.
bool hasMenuBar (const Window& w);
// Lock released. Minimizes (SW_MINIMIZE), maximizes (SW_MAXIMIZE) or restores
// (SW_RESTORE) with SetWindowPos and extraFlags (SWP_SHOWWINDOW, SWP_NOACTIVATE).
void placeForShowState (HWND window, int command, UINT extraFlags);

// ---- Queues (msgqueue.cpp) ---------------------------------------------------------------------

struct SentMessage;

struct Timer
{
	HWND window;
	UINT_PTR id;
	UINT elapse;
	DWORD due;
	TIMERPROC proc;
};

// An input message and the key state it brings when the thread takes it.
struct InputMessage
{
	MSG msg;
	BYTE keys[4] = {0, 0, 0, 0};     // virtual keys whose state changes
	BYTE states[4] = {0, 0, 0, 0};   // their new state (0x80 down, 0x01 toggled)
	int keyCount = 0;
};

struct ThreadQueue
{
	DWORD threadId = 0;
	bool alive = true;
	std::condition_variable wake;

	std::deque<std::shared_ptr<SentMessage>> sent;  // from other threads
	std::deque<MSG> posted;
	std::deque<InputMessage> input;
	bool quit = false;
	int quitCode = 0;
	std::vector<Timer> timers;
	UINT changeBits = 0;            // QS_ bits that arrived since the last look

	DWORD messageTime = 0;
	DWORD messagePos = 0;
	int inSend = 0;                  // sent messages being handled from other threads
	// When the thread last looked at its queue (GetTickCount), and whether it
	// waits for messages now: a thread that does neither for 5 s is hung.
	DWORD lastLook = 0;
	int waiting = 0;

	HWND active = nullptr;
	HWND focus = nullptr;
	HWND capture = nullptr;
	BYTE keyState[256] = {};
};

// The calling thread's queue, made on first use (which must not be under the lock).
std::shared_ptr<ThreadQueue> currentQueue ();
// Under the lock. The queue of a thread, or null when it has none.
ThreadQueue* queueOf (DWORD threadId);
// Under the lock. Records that something of the QS_ kind arrived and wakes the thread.
void wakeQueue (ThreadQueue& queue, UINT bits);
void wakeThread (DWORD threadId, UINT bits);
// Under the lock. Posts to a thread's queue; false when it has none.
bool postToThread (DWORD threadId, const MSG& msg);
// Whether a system message's parameters point into the sender's memory, so
// that it can only be sent, never posted (ERROR_MESSAGE_SYNC_ONLY).
bool carriesPointer (UINT message);
void postInput (ThreadQueue& queue, const InputMessage& input);
// Under the lock. Removes a window's timers (it is going away).
void killWindowTimers (Window& w);
// Under the lock. Whether a window of the thread (within the filter) needs WM_PAINT.
Window* windowNeedingPaint (DWORD threadId, Window* filter);

// ---- Focus and activation (window_focus.cpp) ---------------------------------------------------

// Under the lock. The process-wide foreground window.
HWND& foregroundWindow ();
// Lock released. Activates a top-level window (its thread's active window and
// the foreground), with the messages; null deactivates the calling thread.
void activateWindow (HWND window, int how, bool bringToTop, DWORD threadIfNull = 0);
// Lock released. The window is going away (hidden, minimized or destroyed):
// activation passes to its owner or the next visible window of its thread;
// unless it is only minimized, the focus and capture inside it are dropped.
void windowLeaving (HWND window, bool minimizedOnly);

// ---- Painting (paint.cpp) ------------------------------------------------------------------------

// Under the lock. Invalidates a client rectangle (null: all) of a visible
// window; the children it covers follow as the mode says (byStyle: when the
// window lacks WS_CLIPCHILDREN).
enum class Children
{
	byStyle,
	all,
	none
};
void invalidateLocked (Window& w, const RECT* rect, bool erase, Children children);
// Under the lock. Drops the update regions of the window and its children.
void validateTree (Window& w);

// ---- MDI (window_mdi.cpp) ---------------------------------------------------------------------------

struct MdiClientState
{
	HWND active = nullptr;
	UINT firstChildId = 0;
	HANDLE windowMenu = nullptr;
	UINT children = 0;
};
LRESULT CALLBACK mdiClientProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Lock released: after an MDI child was created visible, the client activates it.
void mdiChildCreated (HWND client, HWND child);

// ---- Input (input.cpp) ------------------------------------------------------------------------------

// Under the lock. The pointer position on the screen.
POINT& cursorPosition ();
// Under the lock. MK_ flags of the buttons and keys held now.
WPARAM mouseKeyFlags ();
// Under the lock. Whether the mouse buttons are swapped (SM_SWAPBUTTON).
bool mouseButtonsSwapped ();
void setMouseButtonsSwappedLocked (bool swapped);
// Under the lock. The thread's key state after it took an input message.
void applyInputKeys (ThreadQueue& queue, const InputMessage& input);
// Lock released: the window under the pointer may have changed (a leave notice).
void pointerTargetChanged (HWND target, LRESULT hitCode);

// The environment's script for a program started as a process of its own
// (child_script.cpp): a top-level window was shown; a text was drawn.
void childScriptWindowShown (HWND window);
void childScriptTextDrawn (const char16_t* text, size_t length);
// Waits, before the process's first top-level window, as the environment says.
void childScriptFirstWindowHold ();

} // namespace winposix
