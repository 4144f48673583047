// The window table, the window tree, creating and destroying windows, window
// data, window text and the enumerations.

#include "crossproc.h"
#include "display.h"
#include "menu.h"
#include "paint_dc.h"
#include "utf.h"
#include "window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <unistd.h>

namespace winposix {

// ---- The lock ---------------------------------------------------------------------------

namespace {

// One mutex guards the whole window system. It sits in an unnamed namespace, so code elsewhere
// gets at it through UserLock, which keeps lockDepth in step.
std::mutex& userMutex ()
{
	static std::mutex* m = new std::mutex;  // never destroyed: threads may end during exit
	return *m;
}

// A std::mutex cannot say which thread owns it, so this per-thread count is what lets
// heldByThisThread answer. The mutex is not recursive: a second UserLock on the same thread would
// hang, so functions that take the lock must not be called by a holder.
thread_local int lockDepth = 0;

} // namespace

UserLock::UserLock () : guard_ (userMutex ()) { lockDepth++; }

UserLock::~UserLock ()
{
	// After unlock () the guard owns nothing and the count is already lowered. Without the test
	// the destructor would take it to -1, and heldByThisThread would then report false under the
	// next lock.
	if (guard_.owns_lock ())
		lockDepth--;
}

void UserLock::lock ()
{
	guard_.lock ();
	lockDepth++;
}

// Lets a holder step out and come back with lock (). Window pointers read before that may be stale
// afterwards and have to be looked up again by handle.
void UserLock::unlock ()
{
	lockDepth--;
	guard_.unlock ();
}

bool UserLock::heldByThisThread () { return lockDepth > 0; }

// Unlike assert, this stays active in release builds: a broken rule ends the process on the spot,
// with the message on stderr.
void checkInvariant (bool condition, const char* message)
{
	if (condition)
		return;
	fprintf (stderr, "winposix window system: %s\n", message);
	abort ();
}

// ---- The table ------------------------------------------------------------------------------

namespace {

// The two roots are members and not map entries, so allWindows does not list them and removeWindow
// cannot erase them. Their fixed handles, 0x10010 and 0x10014, lie below the first generated one,
// 0x10020, so they cannot collide with it.
struct WindowTable
{
	WindowTable ()
	{
		// Values stay below 2^32 and step by 4, as callers keep them in 32-bit fields.
		desktopWindow.handle = reinterpret_cast<HWND> (uintptr_t (0x10010));
		desktopWindow.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
		// This runs inside the first call of windowTable (), so screenRect () must not reach back
		// into the table: entering the initialization of a function-local static again is
		// undefined.
		desktopWindow.rect = desktopWindow.client = desktopWindow.normalRect = screenRect ();
		desktopWindow.created = true;
		messageWindow.handle = reinterpret_cast<HWND> (uintptr_t (0x10014));
		messageWindow.style = WS_POPUP | WS_CLIPCHILDREN;
		messageWindow.created = true;
	}

	Window desktopWindow;
	Window messageWindow;
	// Keyed by the numeric handle. The shared_ptr here is the table's own reference; holders of
	// another one, such as CreateWindowExW, can still read the object after it has been erased.
	std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
	uintptr_t next = 0x10020;
};

WindowTable& windowTable ()
{
	static WindowTable* t = new WindowTable;
	return *t;
}

} // namespace

Window::Window () = default;
Window::~Window () = default;

bool Window::isDesktop () const { return this == &windowTable ().desktopWindow; }
bool Window::isRoot () const { return isDesktop () || this == &windowTable ().messageWindow; }
// Decided by the parent link and not by style bits, so windows directly under the message root
// count as top-level too.
bool Window::isTopLevel () const { return parent == &windowTable ().desktopWindow || parent == &windowTable ().messageWindow; }

Window& desktop () { return windowTable ().desktopWindow; }
Window& messageRoot () { return windowTable ().messageWindow; }

// The quiet lookup: it leaves the last error alone, which suits internal checks where a missing
// window is normal. Call it under the lock, and use the raw pointer no longer than the lock is
// held, since another thread may remove the window afterwards.
Window* lookupWindow (HWND handle)
{
	WindowTable& t = windowTable ();
	if (!handle)
		return nullptr;
	if (handle == t.desktopWindow.handle)
		return &t.desktopWindow;
	if (handle == t.messageWindow.handle)
		return &t.messageWindow;
	auto it = t.windows.find (reinterpret_cast<uintptr_t> (handle));
	return it == t.windows.end () ? nullptr : it->second.get ();
}

// The lookup for API entry points: same result as lookupWindow, but a null, unknown or already
// removed handle also sets the last error.
Window* findWindow (HWND handle)
{
	Window* w = lookupWindow (handle);
	if (!w)
		SetLastError (ERROR_INVALID_WINDOW_HANDLE);
	return w;
}

// For callers that need the window beyond the lock. The returned reference keeps the object's
// memory, not the window's life, so `destroyed` tells whether it has left the table meanwhile. The
// roots get a deleter that does nothing, because they are members of the table and were not
// allocated on their own.
std::shared_ptr<Window> retainWindow (HWND handle)
{
	WindowTable& t = windowTable ();
	// The two roots live as long as the process.
	if (handle && handle == t.desktopWindow.handle)
		return std::shared_ptr<Window> (&t.desktopWindow, [] (Window*) {});
	if (handle && handle == t.messageWindow.handle)
		return std::shared_ptr<Window> (&t.messageWindow, [] (Window*) {});
	auto it = handle ? t.windows.find (reinterpret_cast<uintptr_t> (handle)) : t.windows.end ();
	if (it == t.windows.end ())
	{
		SetLastError (ERROR_INVALID_WINDOW_HANDLE);
		return nullptr;
	}
	return it->second;
}

// Assigns the handle and gives the table its reference in one step. The lock must be held, as both
// the counter and the map are unguarded here.
void enterWindow (const std::shared_ptr<Window>& window)
{
	WindowTable& t = windowTable ();
	window->handle = newWindowHandle ();
	t.windows.emplace (reinterpret_cast<uintptr_t> (window->handle), window);
}

// The counter only goes up, 0x10020, 0x10024 and so on, and a handle is not given out again after
// its window is removed. A stale handle therefore finds nothing instead of some newer window.
HWND newWindowHandle ()
{
	WindowTable& t = windowTable ();
	auto handle = reinterpret_cast<HWND> (t.next);
	t.next += 4;
	return handle;
}

// A copy, so the caller may change the table while walking it. The order is that of the hash map
// and means nothing; the pointers hold only while the lock does.
std::vector<Window*> allWindows ()
{
	std::vector<Window*> list;
	for (auto& entry : windowTable ().windows)
		list.push_back (entry.second.get ());
	return list;
}

// The last step of destruction, called under the lock after WM_NCDESTROY. It cuts the references
// others hold to the window and erases the map entry at the very end, because `w` may be gone
// after that. Children are not touched: they must have been removed before, or their parent
// pointers would dangle. DestroyWindow works from the leaves upwards for this reason.
void removeWindow (Window& w)
{
	// Owner links are raw pointers, so windows that are still owned must forget this one before it
	// is freed.
	for (Window* other : allWindows ())
		if (other->owner == &w)
			other->owner = nullptr;
	if (w.parent && w.parent->mdi && w.parent->mdi->active == w.handle)
		w.parent->mdi->active = nullptr;
	// The queue stores handles. Clearing them keeps the thread from reporting a removed window as
	// active, focused or capturing.
	if (ThreadQueue* q = queueOf (w.threadId))
	{
		if (q->active == w.handle)
			q->active = nullptr;
		if (q->focus == w.handle)
			q->focus = nullptr;
		if (q->capture == w.handle)
		{
			q->capture = nullptr;
			display::captureChanged (nullptr);
		}
	}
	if (foregroundWindow () == w.handle)
		foregroundWindow () = nullptr;
	display::windowRemoved (w);
	killWindowTimers (w);
	// What was posted to it goes with it.
	if (ThreadQueue* q = queueOf (w.threadId))
		std::erase_if (q->posted, [&w] (const MSG& m) { return m.hwnd == w.handle; });
	dropWindowDCs (w);
	dropWindowMenus (w);
	unlinkFromParent (w);
	if (w.cls)
		w.cls->windows--;
	// Meant for those who still hold a shared_ptr: CreateWindowExW reads this flag after its
	// messages to learn that a handler destroyed the window.
	w.destroyed = true;
	w.update.clear ();
	windowTable ().windows.erase (reinterpret_cast<uintptr_t> (w.handle));  // may free w
}

// ---- The tree ------------------------------------------------------------------------------------

Window* rootOf (Window* w)
{
	// Climbs to the window directly below a root: for a button inside a panel of a dialog the
	// result is the dialog. A null argument gives null, so callers can pass the result of a lookup
	// straight in.
	while (w && w->parent && !w->isTopLevel () && !w->isDesktop ())
		w = w->parent;
	return w;
}

// A window counts as its own descendant. SetParent relies on that to refuse both the window itself
// and anything below it as the new parent.
bool isDescendant (const Window* w, const Window* ancestor)
{
	for (; w; w = w->parent)
		if (w == ancestor)
			return true;
	return false;
}

// WS_VISIBLE must be set on the window and on each ancestor up to the desktop. Windows below the
// message root, and those whose chain ends without reaching the desktop, are not visible whatever
// their style says.
bool reallyVisible (const Window* w)
{
	for (; w; w = w->parent)
	{
		if (w->isDesktop ())
			return true;
		if (!(w->style & WS_VISIBLE) || w == &messageRoot ())
			return false;
	}
	return false;
}

// One disabled ancestor disables the whole subtree, whatever the style of the window itself.
bool reallyEnabled (const Window* w)
{
	for (; w && !w->isDesktop (); w = w->parent)
		if (w->style & WS_DISABLED)
			return false;
	return true;
}

// Returns a copy in z-order, frontmost first, so the real list may change while the copy is
// walked.
std::vector<Window*> topLevelWindows () { return desktop ().children; }

void unlinkFromParent (Window& w)
{
	if (w.parent)
		std::erase (w.parent->children, &w);
}

void linkToParent (Window& w, Window* parent, HWND after)
{
	// The old link goes first. Moving within the same parent would otherwise list the window
	// twice, and erasing it later would invalidate the iterators computed below.
	unlinkFromParent (w);
	w.parent = parent;
	auto& list = parent->children;
	bool topmost = (w.exStyle & WS_EX_TOPMOST) != 0 && parent->isDesktop ();
	// Topmost windows stay in front of the others.
	auto groupBegin = list.begin ();
	auto groupEnd = list.end ();
	if (parent->isDesktop ())
	{
		// Index 0 is the front. This search relies on topmost windows forming one unbroken run at
		// the start of the desktop's list; the insertion below keeps that so by staying inside the
		// window's own group. Other parents have a single group, the entire list.
		auto firstNormal = std::find_if (list.begin (), list.end (),
		                                 [] (Window* s) { return !(s->exStyle & WS_EX_TOPMOST); });
		if (topmost)
			groupEnd = firstNormal;
		else
			groupBegin = firstNormal;
	}
	auto position = groupBegin;
	if (after == HWND_BOTTOM)
		position = groupEnd;
	else if (after && after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST)
	{
		// Places the window right behind `after`, but not outside its group. With topmost T1, T2
		// and normal N1, N2 in the list, a normal window put after T1 would get position 1 and is
		// clamped to 2, in front of N1; a topmost one put after N2 would get 4 and is clamped to
		// 2, behind T2. If `after` is not in the list, the front of the group stays.
		auto it = std::find_if (list.begin (), list.end (), [after] (Window* s) { return s->handle == after; });
		if (it != list.end ())
			position = std::clamp (it + 1, groupBegin, groupEnd);
	}
	list.insert (position, &w);
}

LRESULT callWindowProc (const std::shared_ptr<Window>& window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Window procedures call API functions that take the lock themselves, and a second lock on
	// this thread would hang. Failing here at once points to the caller that forgot to release it.
	checkInvariant (!UserLock::heldByThisThread (), "a window procedure would run under the lock");
	WNDPROC proc;
	{
		// SetWindowLongPtrW may swap the procedure from another thread, so it is copied under the
		// lock and called after the release. The caller's shared_ptr keeps the window's memory
		// valid even if the procedure destroys the window.
		UserLock lock;
		proc = window->proc;
	}
	if (window->isDesktop ())
		return DefWindowProcW (window->handle, message, wParam, lParam);
	return proc ? proc (window->handle, message, wParam, lParam) : 0;
}

namespace {

// ---- Creating ------------------------------------------------------------------------------------

// Where a window created with CW_USEDEFAULT goes: a cascade over the work area.
POINT nextDefaultPosition ()
{
	static int step = 0;  // under the lock
	RECT work = workArea ();
	// Eight steps of 26 pixels, then round again: the first window lies 26 from the corner of the
	// work area, the eighth 26 + 182 = 208, the ninth 26 again.
	int offset = 26 * (step++ % 8);
	return {work.left + 26 + offset, work.top + 26 + offset};
}

// Climbs from parent to parent and tells each one about the same original child, with that child's
// id in the high word. The climb ends at a window that is not a child, has WS_EX_NOPARENTNOTIFY or
// sits on the desktop. Handles are looked up anew on each round, since a handler may destroy
// windows on the way.
void sendParentNotify (HWND child, UINT event, LPARAM lParam)
{
	HWND current = child;
	for (;;)
	{
		HWND parent;
		WPARAM wParam;
		{
			UserLock lock;
			Window* w = lookupWindow (current);
			if (!w || !w->isChild () || (w->exStyle & WS_EX_NOPARENTNOTIFY) || !w->parent || w->parent->isDesktop ())
				return;
			parent = w->parent->handle;
			Window* c = lookupWindow (child);
			wParam = MAKEWPARAM (event, c ? static_cast<WORD> (c->id) : 0);
		}
		SendMessageW (parent, WM_PARENTNOTIFY, wParam, lParam);
		current = parent;
	}
}

// The window vanished during its own creation: the messages of destruction.
void destroyFailedWindow (HWND handle, bool sendDestroy)
{
	// The flag tells how far creation came. A refused WM_NCCREATE is answered with WM_NCDESTROY
	// alone, while a window that failed WM_CREATE goes through the full DestroyWindow sequence.
	if (sendDestroy)
	{
		DestroyWindow (handle);
		return;
	}
	SendMessageW (handle, WM_NCDESTROY, 0, 0);
	UserLock lock;
	if (Window* w = lookupWindow (handle))
		removeWindow (*w);
}

// Stricter than a lookup: a window whose destruction has begun counts as dead although it is still
// in the table.
bool windowAlive (HWND handle)
{
	UserLock lock;
	Window* w = lookupWindow (handle);
	return w && !w->destroying;
}

} // namespace

} // namespace winposix

using namespace winposix;

// Works in two phases. Under one lock the arguments are resolved and the Window is filled, entered
// in the table and linked into the tree. Then, without the lock, it receives WM_NCCREATE,
// WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE and is shown. Handlers may destroy the window
// along the way, so its state is checked again between steps; `w` keeps the object readable in any
// case.
HWND CreateWindowExW (DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
	// A test's child process may be made to run without a desktop: no
	// top-level window can be made, as for a process outside the session.
	static const bool noDesktop = [] {
		// Read once, at the first call of the process; later changes to the environment have no
		// effect. An empty value counts as not set.
		const char* value = getenv ("WINPOSIX_NO_DESKTOP");
		return value && *value;
	}();
	if (noDesktop && !(style & WS_CHILD) && parent != HWND_MESSAGE)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return nullptr;
	}
	if (!(style & WS_CHILD) && parent != HWND_MESSAGE)
		childScriptFirstWindowHold ();
	std::shared_ptr<ThreadQueue> queue = currentQueue ();
	// A process with a top-level window can be found by the user's other processes.
	if (!(style & WS_CHILD) && parent != HWND_MESSAGE)
		crossproc::startListening ();
	auto w = std::make_shared<Window> ();
	MDICREATESTRUCTW mdiCreate {};
	CREATESTRUCTW cs {};
	// Noted here because the window starts without these bits; they are applied near the end, once
	// WM_CREATE has succeeded.
	bool wantMaximized = (style & WS_MAXIMIZE) != 0;
	bool wantMinimized = (style & WS_MINIMIZE) != 0;
	HWND mdiClient = nullptr;
	{
		UserLock lock;
		std::shared_ptr<WindowClass> cls = findClass (className);
		if (!cls)
		{
			SetLastError (ERROR_CANNOT_FIND_WND_CLASS);
			return nullptr;
		}
		Window* parentWindow = nullptr;
		Window* owner = nullptr;
		if (parent == HWND_MESSAGE)
		{
			parentWindow = &messageRoot ();
			style &= ~WS_CHILD;
		}
		else if (style & WS_CHILD)
		{
			if (!parent)
			{
				SetLastError (ERROR_TLW_WITH_WSCHILD);
				return nullptr;
			}
			parentWindow = findWindow (parent);
			if (!parentWindow)
				return nullptr;
		}
		else
		{
			parentWindow = &desktop ();
			if (parent)
			{
				// An owner is always a root-level window: passing a control as parent makes the
				// window around it the owner. For a bad handle findWindow has already set the last
				// error.
				owner = rootOf (findWindow (parent));
				if (!owner)
					return nullptr;
			}
		}

		if (exStyle & WS_EX_MDICHILD)
		{
			// An MDI child needs an MDI client as its parent, recognized by its `mdi` data. The
			// parent or owner worked out above is replaced.
			Window* client = parent ? lookupWindow (parent) : nullptr;
			if (!client || !client->mdi)
			{
				SetLastError (ERROR_INVALID_WINDOW_HANDLE);
				return nullptr;
			}
			parentWindow = client;
			owner = nullptr;
			mdiClient = client->handle;
			// Unless the client has MDIS_ALLCHILDSTYLES, just the minimize, maximize and scroll
			// bar bits of the caller's style survive, and the standard frame is added. WS_VISIBLE
			// is part of it, so such a child is shown even if the caller did not ask for it.
			if (!(client->style & MDIS_ALLCHILDSTYLES))
				style = (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL)) | WS_CHILD | WS_CLIPSIBLINGS |
				        WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
			style |= WS_CHILD;
			// The menu argument becomes the child's id. With firstChildId 1000 the first child
			// gets 1000 and the third 1002.
			menu = reinterpret_cast<HMENU> (static_cast<uintptr_t> (client->mdi->firstChildId + client->mdi->children++));
			// Filled before CW_USEDEFAULT is resolved, so it carries the position and size as the
			// caller passed them. It is declared at function level because `param` points to it
			// while WM_NCCREATE and WM_CREATE are being handled.
			mdiCreate = {className, windowName, instance, x, y, width, height, style, reinterpret_cast<LPARAM> (param)};
			param = &mdiCreate;
		}

		bool overlapped = !(style & (WS_CHILD | WS_POPUP)) && parentWindow == &desktop ();
		if (overlapped)
		{
			style |= WS_CLIPSIBLINGS | WS_CAPTION;
			exStyle |= WS_EX_WINDOWEDGE;
		}
		if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
			exStyle |= WS_EX_WINDOWEDGE;

		// x alone decides: if it is CW_USEDEFAULT, y is ignored. The same goes for width and
		// height below. Windows that are not overlapped get zeros.
		if (x == CW_USEDEFAULT)
		{
			if (overlapped)
			{
				POINT p = nextDefaultPosition ();
				x = p.x;
				y = p.y;
			}
			else
				x = y = 0;
		}
		if (width == CW_USEDEFAULT)
		{
			RECT work = workArea ();
			if (overlapped)
			{
				// Three quarters of the work area: 1600 by 1200 gives 1200 by 900.
				width = (work.right - work.left) * 3 / 4;
				height = (work.bottom - work.top) * 3 / 4;
			}
			else
				width = height = 0;
		}
		width = std::max (width, 0);
		height = std::max (height, 0);

		w->threadId = GetCurrentThreadId ();
		w->cls = cls;
		w->proc = cls->proc;
		w->instance = instance;
		// The window starts hidden and in its normal state, while `cs.style` still shows handlers
		// the bits that were asked for. ShowWindow or placeForShowState makes them real later.
		w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
		w->exStyle = exStyle;
		w->id = reinterpret_cast<LONG_PTR> (menu);
		// Zero-filled storage for GetWindowLongPtrW and its relatives; its size is the limit
		// extraIndex checks.
		w->extra.assign (static_cast<size_t> (cls->windowExtraBytes), 0);
		w->owner = owner;
		w->rect = w->normalRect = {x, y, x + width, y + height};
		w->client = w->rect;
		// Paired with the decrement in removeWindow. From here on the window is in the table, so a
		// failure has to go through destruction and not simply return.
		cls->windows++;
		enterWindow (w);
		// Top-level windows come to the front; children go behind their siblings,
		// so that the z-order follows the order of creation.
		linkToParent (*w, parentWindow, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);

		// Handlers see the owner here for a top-level window and the real parent for a child; a
		// message-only window sees null.
		HWND csParent = w->isTopLevel () ? (owner ? owner->handle : nullptr) : parentWindow->handle;
		// The order follows CREATESTRUCTW, which has height before width and y before x.
		cs = {param, instance, menu, csParent, height, width, y, x, static_cast<LONG> (style), windowName, className, exStyle};
	}
	HWND handle = w->handle;

	// Sizable and overlapped windows respect their tracking sizes from the start.
	if ((style & WS_THICKFRAME) || !(style & (WS_CHILD | WS_POPUP)))
	{
		MINMAXINFO mmi = queryMinMaxInfo (handle);
		UserLock lock;
		// std::clamp is undefined when the lower bound exceeds the upper, so the minimum wins:
		// with a minimum of 112, a maximum of 100 and a width of 50 the result is 112.
		LONG cx = std::clamp<LONG> (w->rect.right - w->rect.left, mmi.ptMinTrackSize.x, std::max (mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
		LONG cy = std::clamp<LONG> (w->rect.bottom - w->rect.top, mmi.ptMinTrackSize.y, std::max (mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
		w->rect.right = w->rect.left + cx;
		w->rect.bottom = w->rect.top + cy;
		w->normalRect = w->client = w->rect;
		// WM_NCCREATE and WM_CREATE must report the size the window really has, not the one
		// requested.
		cs.cx = cx;
		cs.cy = cy;
	}

	if (!SendMessageW (handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM> (&cs)))
	{
		destroyFailedWindow (handle, false);
		return nullptr;
	}
	// Goes in as the window rectangle and is shrunk in place by the WM_NCCALCSIZE handler to the
	// client area, still in the parent's coordinates.
	RECT client;
	{
		UserLock lock;
		client = w->rect;
	}
	SendMessageW (handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM> (&client));
	{
		UserLock lock;
		if (w->destroyed)
			return nullptr;
		// A frame wider than the window would turn the rectangle inside out. For a window 0 wide
		// at x = 0 with borders of 4, left is 4 and right -4; right becomes 4 and the client area
		// is empty.
		client.right = std::max (client.right, client.left);
		client.bottom = std::max (client.bottom, client.top);
		w->client = client;
		resizeSurface (*w);
	}
	if (SendMessageW (handle, WM_CREATE, 0, reinterpret_cast<LPARAM> (&cs)) == -1)
	{
		// The handler may have destroyed the window itself before returning -1; then there is
		// nothing left to undo.
		if (windowAlive (handle))
			destroyFailedWindow (handle, true);
		return nullptr;
	}
	if (!windowAlive (handle))
		return nullptr;
	{
		RECT c;
		{
			UserLock lock;
			c = w->client;
		}
		// Both messages describe the client area, not the frame. A client rectangle from (104,
		// 130) to (496, 396) is reported as size 392 by 266 and position 104, 130.
		SendMessageW (handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM (c.right - c.left, c.bottom - c.top));
		SendMessageW (handle, WM_MOVE, 0, MAKELPARAM (c.left, c.top));
	}

	if (style & WS_VISIBLE)
	{
		// Maximized wins if both bits were given.
		int command = wantMaximized ? SW_SHOWMAXIMIZED : wantMinimized ? SW_SHOWMINIMIZED : SW_SHOW;
		// Children appear without activating; MDI children are activated by their client below.
		if ((style & WS_CHILD) && command == SW_SHOW)
			command = SW_SHOWNA;
		ShowWindow (handle, command);
	}
	else if (wantMaximized || wantMinimized)
		placeForShowState (handle, wantMaximized ? SW_MAXIMIZE : SW_MINIMIZE, SWP_NOACTIVATE);

	if (mdiClient && windowAlive (handle))
		mdiChildCreated (mdiClient, handle);
	if (windowAlive (handle))
		sendParentNotify (handle, WM_CREATE, reinterpret_cast<LPARAM> (handle));

	UserLock lock;
	// Showing the window and notifying the parents ran more handlers, so this is the last check
	// that the handle is still worth returning. `created` is set only now, which marks the window
	// as under construction up to this point.
	if (w->destroyed || w->destroying)
		return nullptr;
	w->created = true;
	return handle;
}

namespace {

// WM_DESTROY to a window and then, one by one, to its children.
// WM_DESTROY in `order` parents first; `after` lists each window after its
// children, the order their WM_NCDESTROY goes in.
void sendDestroy (HWND handle, std::vector<HWND>& order, std::vector<HWND>& after)
{
	// For A with children B and C, where B has a child D, `order` becomes A, B, D, C and `after`
	// becomes D, B, C, A. A window that is gone once its WM_DESTROY returns is left out of
	// `after`.
	SendMessageW (handle, WM_DESTROY, 0, 0);
	order.push_back (handle);
	std::vector<HWND> children;
	{
		UserLock lock;
		Window* w = lookupWindow (handle);
		if (!w)
			return;
		for (Window* c : w->children)
		{
			// Marked before any of the siblings gets its message, so a handler that calls
			// DestroyWindow on one of them returns at once instead of starting a second
			// destruction.
			c->destroying = true;
			children.push_back (c->handle);
		}
	}
	for (HWND child : children)
		sendDestroy (child, order, after);
	after.push_back (handle);
}

} // namespace

// Collects what it needs under the lock, then destroys owned windows, notifies the parents, hides
// the window and sends WM_DESTROY down the tree. Finally WM_NCDESTROY goes out from the leaves
// upwards, and each window is removed right after its own. The lock is released around all
// messages.
BOOL DestroyWindow (HWND window)
{
	std::vector<HWND> owned;
	HWND parentForNotify = nullptr;
	bool visible;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w || w->isRoot ())
			return FALSE;
		if (w->threadId != GetCurrentThreadId ())
		{
			SetLastError (ERROR_ACCESS_DENIED);
			return FALSE;
		}
		// Handlers often call DestroyWindow again for a window that is already going. Testing and
		// setting the flag under one lock makes the first call do the work and the later ones
		// succeed without effect.
		if (w->destroying)
			return TRUE;
		w->destroying = true;
		for (Window* other : allWindows ())
			if (other->owner == w && !other->destroying)
				owned.push_back (other->handle);
		visible = (w->style & WS_VISIBLE) != 0;
		if (w->isChild () && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
			parentForNotify = window;
	}

	// Owned windows go first; those of other threads are only let go.
	for (HWND o : owned)
	{
		// Fails with access denied for a window of another thread, or because the window vanished
		// meanwhile. One that still exists lives on without an owner.
		if (!DestroyWindow (o))
		{
			UserLock lock;
			if (Window* ow = lookupWindow (o))
				ow->owner = nullptr;
		}
	}
	// Must come before the window is unlinked, because sendParentNotify finds the parents through
	// the tree.
	if (parentForNotify)
		sendParentNotify (window, WM_DESTROY, reinterpret_cast<LPARAM> (window));
	if (visible)
		SetWindowPos (window, nullptr, 0, 0, 0, 0,
		              SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
	windowLeaving (window, false);

	// WM_DESTROY reaches the window before its children, WM_NCDESTROY after them.
	std::vector<HWND> order, after;
	sendDestroy (window, order, after);
	for (auto it = after.begin (); it != after.end (); ++it)
	{
		// They are missing from `order` and so have had no WM_DESTROY. Each gets a complete
		// destruction of its own, before its parent is removed from under it.
		std::vector<HWND> late;  // children made during WM_DESTROY
		{
			UserLock lock;
			if (Window* w = lookupWindow (*it))
				for (Window* c : w->children)
					if (std::find (order.begin (), order.end (), c->handle) == order.end ())
						late.push_back (c->handle);
		}
		for (HWND child : late)
			DestroyWindow (child);
		SendMessageW (*it, WM_NCDESTROY, 0, 0);
		// Taken only after WM_NCDESTROY has returned, and released at the end of each round, so
		// the next message again goes out without the lock.
		UserLock lock;
		if (Window* w = lookupWindow (*it))
			removeWindow (*w);
	}
	return TRUE;
}

BOOL IsWindow (HWND window)
{
	{
		UserLock lock;
		if (lookupWindow (window))
			return TRUE;
	}
	// Not in this process's table, so it may belong to another process. That question is asked
	// outside the lock, and no answer counts as no window.
	return crossproc::alive (window).value_or (false) ? TRUE : FALSE;
}

LRESULT CallWindowProcW (WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	return proc ? proc (window, message, wParam, lParam) : 0;
}

// ---- Window data -------------------------------------------------------------------------------

namespace {

// Negative indexes are refused before the cast, which would turn them into huge values. With 8
// extra bytes, index 4 with size 4 ends at 8 and fits, while index 4 with size 8 ends at 12 and
// sets the last error.
bool extraIndex (const Window& w, int index, size_t size)
{
	if (index < 0 || static_cast<size_t> (index) + size > w.extra.size ())
	{
		SetLastError (ERROR_INVALID_INDEX);
		return false;
	}
	return true;
}

// Shared by the getters for both widths. `size` matters just for the extra bytes; the named
// indexes ignore it. A result of 0 may be a stored zero or a failure.
LONG_PTR getLong (HWND window, int index, size_t size)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return 0;
	switch (index)
	{
	case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR> (w->proc);
	case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR> (w->instance);
	case GWLP_HWNDPARENT:
		if (w->isChild () && w->parent)
			return reinterpret_cast<LONG_PTR> (w->parent->handle);
		return reinterpret_cast<LONG_PTR> (w->owner ? w->owner->handle : nullptr);
	case GWLP_ID: return w->id;
	// The cast to LONG makes the sign bit spread: a style with WS_POPUP, 0x80000000, comes back as
	// a negative LONG_PTR.
	case GWL_STYLE: return static_cast<LONG> (w->style);
	case GWL_EXSTYLE: return static_cast<LONG> (w->exStyle);
	case GWLP_USERDATA: return w->userData;
	default: break;
	}
	if (!extraIndex (*w, index, size))
		return 0;
	if (size == sizeof (LONG))
	{
		LONG value;
		// The index is a byte offset and need not be aligned, so the value is copied rather than
		// read through a cast pointer.
		memcpy (&value, w->extra.data () + index, sizeof (value));
		return value;
	}
	LONG_PTR value;
	memcpy (&value, w->extra.data () + index, sizeof (value));
	return value;
}

// Three steps: read the old style, let WM_STYLECHANGING see and alter `change.styleNew`, then
// store what came back. The messages go out without the lock, so the window is looked up again
// before the store. The result is the style read in the first step.
LONG_PTR setStyle (HWND window, int index, DWORD value)
{
	STYLESTRUCT change;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return 0;
		DWORD old = index == GWL_STYLE ? w->style : w->exStyle;
		change = {old, value};
	}
	SendMessageW (window, WM_STYLECHANGING, static_cast<WPARAM> (index), reinterpret_cast<LPARAM> (&change));
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return 0;
		if (index == GWL_STYLE)
			w->style = change.styleNew;
		else  // the topmost bit changes only through SetWindowPos
			w->exStyle = (change.styleNew & ~WS_EX_TOPMOST) | (w->exStyle & WS_EX_TOPMOST);
	}
	SendMessageW (window, WM_STYLECHANGED, static_cast<WPARAM> (index), reinterpret_cast<LPARAM> (&change));
	return static_cast<LONG> (change.styleOld);
}

LONG_PTR setLong (HWND window, int index, LONG_PTR value, size_t size)
{
	// Handled before the lock is taken, because setStyle sends messages and callWindowProc aborts
	// if this thread holds the lock.
	if (index == GWL_STYLE || index == GWL_EXSTYLE)
		return setStyle (window, index, static_cast<DWORD> (value));
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return 0;
	LONG_PTR old = 0;
	switch (index)
	{
	case GWLP_WNDPROC:
		if (!value)
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return 0;
		}
		old = reinterpret_cast<LONG_PTR> (w->proc);
		w->proc = reinterpret_cast<WNDPROC> (value);
		return old;
	case GWLP_HINSTANCE:
		old = reinterpret_cast<LONG_PTR> (w->instance);
		w->instance = reinterpret_cast<HINSTANCE> (value);
		return old;
	case GWLP_HWNDPARENT:
	{
		// For a top-level window this sets the owner.
		old = reinterpret_cast<LONG_PTR> (w->owner ? w->owner->handle : nullptr);
		// The parent of a child is not changed here; that is the work of SetParent.
		if (w->isChild ())
			return old;
		// As in creation, the owner is raised to its root-level window. Null or an unknown handle
		// clears the owner, and a window cannot own itself, which would make the owner walk in
		// GetAncestor endless.
		Window* owner = value ? rootOf (lookupWindow (reinterpret_cast<HWND> (value))) : nullptr;
		w->owner = owner == w ? nullptr : owner;
		return old;
	}
	case GWLP_ID:
		old = w->id;
		w->id = value;
		return old;
	case GWLP_USERDATA:
		old = w->userData;
		w->userData = value;
		return old;
	default: break;
	}
	if (!extraIndex (*w, index, size))
		return 0;
	if (size == sizeof (LONG))
	{
		LONG previous, now = static_cast<LONG> (value);
		memcpy (&previous, w->extra.data () + index, sizeof (previous));
		memcpy (w->extra.data () + index, &now, sizeof (now));
		return previous;
	}
	memcpy (&old, w->extra.data () + index, sizeof (old));
	memcpy (w->extra.data () + index, &value, sizeof (value));
	return old;
}

} // namespace

LONG_PTR GetWindowLongPtrW (HWND window, int index) { return getLong (window, index, sizeof (LONG_PTR)); }
LONG_PTR SetWindowLongPtrW (HWND window, int index, LONG_PTR value) { return setLong (window, index, value, sizeof (LONG_PTR)); }
LONG GetWindowLongW (HWND window, int index) { return static_cast<LONG> (getLong (window, index, sizeof (LONG))); }
LONG SetWindowLongW (HWND window, int index, LONG value) { return static_cast<LONG> (setLong (window, index, value, sizeof (LONG))); }

// ---- Window text ---------------------------------------------------------------------------------

BOOL SetWindowTextW (HWND window, LPCWSTR text)
{
	{
		UserLock lock;
		// Checked before sending so that a bad handle sets the last error. The block ends the lock
		// before the message goes out.
		if (!findWindow (window))
			return FALSE;
	}
	return SendMessageW (window, WM_SETTEXT, 0, reinterpret_cast<LPARAM> (text)) != 0;
}

BOOL SetWindowTextA (HWND window, LPCSTR text)
{
	return SendMessageA (window, WM_SETTEXT, 0, reinterpret_cast<LPARAM> (text)) != 0;
}

int GetWindowTextW (HWND window, LPWSTR text, int size)
{
	if (!text || size <= 0)
		return 0;
	// Leaves the caller with an empty string if the handle is bad or the window does not write to
	// the buffer.
	text[0] = 0;
	{
		UserLock lock;
		if (!findWindow (window))
			return 0;
	}
	return static_cast<int> (SendMessageW (window, WM_GETTEXT, static_cast<WPARAM> (size), reinterpret_cast<LPARAM> (text)));
}

int GetWindowTextA (HWND window, LPSTR text, int size)
{
	if (!text || size <= 0)
		return 0;
	text[0] = 0;
	return static_cast<int> (SendMessageA (window, WM_GETTEXT, static_cast<WPARAM> (size), reinterpret_cast<LPARAM> (text)));
}

int GetWindowTextLengthW (HWND window)
{
	{
		UserLock lock;
		if (!findWindow (window))
			return 0;
	}
	return static_cast<int> (SendMessageW (window, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowTextLengthA (HWND window) { return static_cast<int> (SendMessageA (window, WM_GETTEXTLENGTH, 0, 0)); }

// ---- The tree ---------------------------------------------------------------------------------------

HWND GetParent (HWND window)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return nullptr;
	// A child names its parent, a pop-up its owner, and an overlapped window gives null even when
	// it has an owner.
	if (w->isChild ())
		return w->parent && !w->parent->isDesktop () ? w->parent->handle : nullptr;
	if ((w->style & WS_POPUP) && w->owner)
		return w->owner->handle;
	return nullptr;
}

HWND SetParent (HWND window, HWND parent)
{
	HWND old;
	bool visible;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w || w->isRoot ())
			return nullptr;
		Window* target;
		if (parent == HWND_MESSAGE)
			target = &messageRoot ();
		else if (!parent)
			target = &desktop ();
		else if (!(target = findWindow (parent)))
			return nullptr;
		// Moving a window below itself or one of its descendants would close a loop in the tree,
		// and the walks up the parent chain would not end.
		if (isDescendant (target, w))
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return nullptr;
		}
		// Old parent and visibility have to be read before relinking changes both.
		old = w->parent ? w->parent->handle : nullptr;
		visible = reallyVisible (w);
		// The old parent shows what the window covered (its rectangle is in the
		// parent's client coordinates).
		if (visible && w->parent && !w->parent->isDesktop ())
			invalidateLocked (*w->parent, &w->rect, true, Children::none);
		// The window keeps its coordinates, now counted in the new parent.
		linkToParent (*w, target, HWND_TOP);
		if (target->isTopLevel () || target->isDesktop () || target == &messageRoot ())
			w->owner = nullptr;
	}
	if (!parent)
		crossproc::startListening ();
	// Called after the lock is released, since it sends messages. A handler may destroy the window
	// meanwhile, hence the new lookup below.
	SetWindowPos (window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
	{
		UserLock lock;
		if (Window* w = lookupWindow (window); w && reallyVisible (w))
			invalidateLocked (*w, nullptr, true, Children::all);
	}
	return old;
}

HWND GetAncestor (HWND window, UINT flags)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w || w->isRoot ())
		return nullptr;
	switch (flags)
	{
	// The plain tree link: unlike GetParent, it gives the desktop for a top-level window and does
	// not name owners.
	case GA_PARENT: return w->parent ? w->parent->handle : nullptr;
	case GA_ROOT: return rootOf (w)->handle;
	case GA_ROOTOWNER:
	{
		// The chain GetParent walks: only pop-ups name their owner as parent.
		Window* r = rootOf (w);
		// For a pop-up owned by a dialog that is itself a pop-up owned by the main window, the
		// result is the main window. An owned window without WS_POPUP ends the walk.
		while (r->owner && (r->style & WS_POPUP))
			r = r->owner;
		return r->handle;
	}
	default: SetLastError (ERROR_INVALID_PARAMETER); return nullptr;
	}
}

HWND GetWindow (HWND window, UINT command)
{
	UserLock lock;
	Window* w = findWindow (window);
	if (!w)
		return nullptr;
	auto handleAt = [] (const std::vector<Window*>& list, size_t i) { return i < list.size () ? list[i]->handle : nullptr; };
	const std::vector<Window*> empty;
	const std::vector<Window*>& siblings = w->parent ? w->parent->children : empty;
	auto self = std::find (siblings.begin (), siblings.end (), w);
	// Equals the list size when the window is not found, as for the roots, which have no parent.
	// The tests against end () below cover that case. Next means one further back in z-order,
	// previous one further to the front.
	size_t at = static_cast<size_t> (self - siblings.begin ());
	switch (command)
	{
	case GW_HWNDFIRST: return handleAt (siblings, 0);
	case GW_HWNDLAST: return siblings.empty () ? nullptr : siblings.back ()->handle;
	case GW_HWNDNEXT: return self == siblings.end () ? nullptr : handleAt (siblings, at + 1);
	case GW_HWNDPREV: return self == siblings.end () || at == 0 ? nullptr : siblings[at - 1]->handle;
	case GW_OWNER: return w->owner ? w->owner->handle : nullptr;
	case GW_CHILD: return handleAt (w->children, 0);
	case GW_ENABLEDPOPUP:
		// The frontmost window that this one owns directly and that is visible and enabled; null
		// if there is none.
		for (Window* t : topLevelWindows ())
			if (t->owner == w && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED))
				return t->handle;
		return nullptr;
	default: SetLastError (ERROR_INVALID_PARAMETER); return nullptr;
	}
}

HWND GetTopWindow (HWND window)
{
	if (!window)
	{
		// Limited to this block: GetWindow below takes the lock itself.
		UserLock lock;
		auto list = topLevelWindows ();
		return list.empty () ? nullptr : list.front ()->handle;
	}
	return GetWindow (window, GW_CHILD);
}

// Needs no lock, since the handle is set once when the table is built.
HWND GetDesktopWindow () { return desktop ().handle; }

BOOL IsChild (HWND parent, HWND window)
{
	UserLock lock;
	Window* p = lookupWindow (parent);
	Window* w = lookupWindow (window);
	if (!p || !w || p == w)
		return FALSE;
	// Follows the chain only while the windows are children, so a top-level window is not a child
	// of the desktop here. That differs from isDescendant, as does the answer for a window and
	// itself.
	for (; w && w->isChild (); w = w->parent)
		if (w->parent == p)
			return TRUE;
	return FALSE;
}

int GetDlgCtrlID (HWND window)
{
	UserLock lock;
	Window* w = findWindow (window);
	// For a window that is not a child the id field holds the menu passed at creation, so 0 is
	// returned instead.
	return w && w->isChild () ? static_cast<int> (w->id) : 0;
}

HWND GetDlgItem (HWND dialog, int id)
{
	UserLock lock;
	Window* d = findWindow (dialog);
	if (!d)
		return nullptr;
	// Looks at direct children only. If several share the id, the frontmost wins.
	for (Window* c : d->children)
		if (c->id == id)
			return c->handle;
	return nullptr;
}

namespace {

// Calls back for each window of a snapshot that still exists at its turn.
bool enumerate (const std::vector<HWND>& snapshot, WNDENUMPROC callback, LPARAM lParam)
{
	// Works on handles, as a callback may destroy windows that come later; those are skipped. The
	// callback runs without the lock and may call any API function. Its first FALSE ends the walk
	// and becomes the result.
	for (HWND h : snapshot)
	{
		{
			UserLock lock;
			if (!lookupWindow (h))
				continue;
		}
		if (!callback (h, lParam))
			return false;
	}
	return true;
}

// Each window comes right before its own descendants: for children B and C, with D below B, the
// list is B, D, C.
void collectDescendants (const Window* w, std::vector<HWND>& out)
{
	for (const Window* c : w->children)
	{
		out.push_back (c->handle);
		collectDescendants (c, out);
	}
}

// Compares the class objects, not their names. A null name matches any window; a name that
// findClass does not know matches none.
bool classMatches (const Window* w, LPCWSTR className)
{
	if (!className)
		return true;
	std::shared_ptr<WindowClass> cls = findClass (className);
	return cls && cls == w->cls;
}

std::u16string folded (std::u16string text)
{
	CharLowerBuffW (text.data (), static_cast<DWORD> (text.size ()));
	return text;
}

bool titleMatches (const Window* w, LPCWSTR title)
{
	// Null matches any title, but an empty string matches only windows without text. The stored
	// text is read directly, since the caller holds the lock and could not send WM_GETTEXT.
	return !title || folded (title) == folded (w->text);
}

} // namespace

BOOL EnumWindows (WNDENUMPROC callback, LPARAM lParam)
{
	std::vector<HWND> snapshot;
	{
		UserLock lock;
		for (Window* w : topLevelWindows ())
			snapshot.push_back (w->handle);
	}
	return enumerate (snapshot, callback, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows (DWORD threadId, WNDENUMPROC callback, LPARAM lParam)
{
	std::vector<HWND> snapshot;
	{
		UserLock lock;
		for (Window* w : topLevelWindows ())
			if (w->threadId == threadId)
				snapshot.push_back (w->handle);
	}
	// A thread without top-level windows on the desktop gives FALSE, the same result as a callback
	// that stopped the walk.
	if (snapshot.empty ())
		return FALSE;
	return enumerate (snapshot, callback, lParam) ? TRUE : FALSE;
}

BOOL EnumChildWindows (HWND parent, WNDENUMPROC callback, LPARAM lParam)
{
	if (!parent)
		return EnumWindows (callback, lParam);
	std::vector<HWND> snapshot;
	{
		UserLock lock;
		Window* p = findWindow (parent);
		if (!p)
			return FALSE;
		collectDescendants (p, snapshot);
	}
	return enumerate (snapshot, callback, lParam) ? TRUE : FALSE;
}

HWND FindWindowExW (HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
	UserLock lock;
	Window* p;
	if (!parent)
		p = &desktop ();
	else if (parent == HWND_MESSAGE)
		p = &messageRoot ();
	else if (!(p = findWindow (parent)))
		return nullptr;
	// The search begins behind `childAfter`. If that is not a direct child of the parent, it never
	// begins and the result is null.
	bool started = childAfter == nullptr;
	for (Window* c : p->children)
	{
		if (!started)
		{
			started = c->handle == childAfter;
			continue;
		}
		if (classMatches (c, className) && titleMatches (c, windowName))
			return c->handle;
	}
	return nullptr;
}

HWND FindWindowW (LPCWSTR className, LPCWSTR windowName)
{
	// Windows of this process take precedence; others are asked only when none matches, after
	// FindWindowExW has released the lock.
	if (HWND found = FindWindowExW (nullptr, nullptr, className, windowName))
		return found;
	return crossproc::findRemote (className, windowName);
}

DWORD GetWindowThreadProcessId (HWND window, LPDWORD processId)
{
	{
		UserLock lock;
		if (Window* w = lookupWindow (window))
		{
			if (processId)
				*processId = static_cast<DWORD> (getpid ());
			return w->threadId;
		}
	}
	DWORD process = 0, thread = 0;
	// Not a window of this process, so the other processes are asked, outside the lock. If none
	// owns it, the caller's processId stays untouched.
	if (!crossproc::owner (window, process, thread))
	{
		SetLastError (ERROR_INVALID_WINDOW_HANDLE);
		return 0;
	}
	if (processId)
		*processId = process;
	return thread;
}
