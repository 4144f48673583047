// Activation, the foreground window, the keyboard focus, the mouse capture and
// enabling windows.

#include "display.h"
#include "window.h"

#include "winposix/testing.h"

#include <cerrno>
#include <csignal>

namespace winposix {

// Keeps one foreground window for the process and, in each thread's queue, the active, focus and
// capture windows. Changes follow one pattern: state is read and written under UserLock, the lock
// is released, and only then are the messages about the change sent, since window procedures may
// call back into these functions. activateWindow does the work of activation; SetActiveWindow,
// SetForegroundWindow, SetFocus and windowLeaving go through it. State that is needed after a
// message is looked up again, and the getters turn the handle of a window that is gone into null.
HWND& foregroundWindow ()
{
	static HWND window = nullptr;  // under the lock
	return window;
}

namespace {

std::vector<DWORD>& foregroundAllowed ()
{
	static std::vector<DWORD> allowed;  // under the lock
	return allowed;
}

// Lock released. WM_ACTIVATEAPP to every top-level window of a thread, hidden
// ones too.
void sendActivateApp (DWORD threadId, bool active, DWORD otherThread)
{
	// Handles are collected first and used after the lock is released, so a procedure that
	// destroys another window in the list leaves no dangling pointer here.
	std::vector<HWND> windows;
	{
		UserLock lock;
		for (Window* w : topLevelWindows ())
			if (w->threadId == threadId)
				windows.push_back (w->handle);
	}
	for (HWND h : windows)
		SendMessageW (h, WM_ACTIVATEAPP, active ? TRUE : FALSE, static_cast<LPARAM> (otherThread));
}

// Under the lock. Whether the window is already in front of its siblings (in
// its topmost group).
bool inFront (const Window* w)
{
	for (const Window* s : w->parent->children)
	{
		if (s == w)
			return true;
		// The XOR leaves WS_EX_TOPMOST set only when exactly one of the two has it, so a topmost
		// sibling does not count as covering an ordinary top-level window. Under any parent but
		// the desktop the bit is ignored.
		bool sameGroup = ((s->exStyle ^ w->exStyle) & WS_EX_TOPMOST) == 0 || !w->parent->isDesktop ();
		if ((s->style & WS_VISIBLE) && sameGroup)
			return false;
	}
	return true;
}

} // namespace

// Moves activation to the target, or takes it from a thread when the target is null; threadIfNull
// then names that thread, 0 meaning the caller's. The queues are fully updated before the first
// message, so a procedure that asks for the active window sees the new state.
void activateWindow (HWND target, int how, bool bringToTop, DWORD threadIfNull)
{
	DWORD targetThread;
	HWND oldActive;
	HWND oldForeground;
	DWORD oldThread = 0;
	HWND otherActive = nullptr;
	HWND otherFocus = nullptr;
	HWND ownFocus = nullptr;
	bool raise = false;
	{
		UserLock lock;
		Window* t = nullptr;
		if (target)
		{
			t = lookupWindow (target);
			if (!t)
				return;
			targetThread = t->threadId;
		}
		else
			targetThread = threadIfNull ? threadIfNull : GetCurrentThreadId ();
		ThreadQueue* tq = queueOf (targetThread);
		if (!tq)
			return;
		oldActive = tq->active;
		oldForeground = foregroundWindow ();
		if (Window* f = lookupWindow (oldForeground))
			oldThread = f->threadId;
		if (!target && oldActive == nullptr && oldThread != targetThread)
			return;  // nothing of this thread is active
		// A window that is already active and in the foreground but covered still has to be
		// raised. In that case the code gets past the next test, calls SetWindowPos and leaves at
		// the later check without sending activation messages.
		raise = t && bringToTop && !inFront (t);
		if (oldActive == target && (!target || oldForeground == target) && !raise)
			return;
		tq->active = target;
		// Deactivating a thread that does not own the foreground window leaves the foreground
		// alone.
		if (target || oldThread == targetThread)
			foregroundWindow () = target;
		if (target)
			display::activated (target);
		if (target && oldThread && oldThread != targetThread)
		{
			// The thread losing the foreground loses its activation and focus too.
			ThreadQueue* oq = queueOf (oldThread);
			if (oq)
			{
				otherActive = oq->active;
				otherFocus = oq->focus;
				oq->active = nullptr;
				oq->focus = nullptr;
			}
		}
		if (!target)
		{
			ownFocus = tq->focus;
			tq->focus = nullptr;
		}
	}
	// SWP_NOACTIVATE keeps the raise from starting another activation.
	if (raise)
		SetWindowPos (target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
	if (otherActive)
	{
		SendMessageW (otherActive, WM_NCACTIVATE, FALSE, 0);
		SendMessageW (otherActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM> (target));
	}
	// The thread losing the foreground hears of it before its focus goes, as
	// when another application takes it.
	if (target && oldThread && oldThread != targetThread)
		sendActivateApp (oldThread, false, targetThread);
	if (otherFocus)
		SendMessageW (otherFocus, WM_KILLFOCUS, 0, 0);
	if (oldActive && oldActive != target)
	{
		SendMessageW (oldActive, WM_NCACTIVATE, FALSE, 0);
		SendMessageW (oldActive, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM> (target));
	}
	if (!target)
	{
		if (oldThread == targetThread)
			sendActivateApp (targetThread, false, 0);
		if (ownFocus)
			SendMessageW (ownFocus, WM_KILLFOCUS, 0, 0);
		return;
	}
	// Also true when there was no foreground window before, as oldThread is then 0.
	if (oldThread != targetThread)
		sendActivateApp (targetThread, true, oldThread);
	if (oldActive == target && oldForeground == target)
		return;
	BOOL minimized = IsIconic (target);
	SendMessageW (target, WM_NCACTIVATE, TRUE, 0);
	// The window reported as losing activation is the one of the target's own thread if it had
	// one, otherwise that of the thread that lost the foreground.
	HWND previous = oldActive ? oldActive : otherActive;
	SendMessageW (target, WM_ACTIVATE, MAKEWPARAM (how, minimized ? 1 : 0), reinterpret_cast<LPARAM> (previous));
	// The focus comes only from the default procedure; what stayed behind in a
	// window that lost activation is dropped.
	HWND stale = nullptr;
	{
		UserLock lock;
		ThreadQueue* tq = queueOf (targetThread);
		Window* f = tq ? lookupWindow (tq->focus) : nullptr;
		// The messages above may have moved the focus into the target or activated something else.
		// The focus is dropped only if the target is still active and the focus lies under a
		// different root.
		if (f && rootOf (f)->handle != target && tq->active == target)
		{
			stale = tq->focus;
			tq->focus = nullptr;
		}
	}
	if (stale)
		SendMessageW (stale, WM_KILLFOCUS, 0, 0);
}

// Takes capture, activation and focus away from a window that is going out of use. With
// minimizedOnly just the activation moves on; capture and focus are not cleared here.
void windowLeaving (HWND window, bool minimizedOnly)
{
	HWND next = nullptr;
	bool wasActive = false;
	HWND captureLost = nullptr;
	DWORD threadId = 0;
	{
		UserLock lock;
		Window* w = lookupWindow (window);
		if (!w)
			return;
		threadId = w->threadId;
		ThreadQueue* q = queueOf (threadId);
		if (!q)
			return;
		if (!minimizedOnly)
			if (Window* c = lookupWindow (q->capture); c && isDescendant (c, w))
			{
				captureLost = q->capture;
				q->capture = nullptr;
			}
		wasActive = q->active == window;
		if (wasActive)
		{
			// A window can inherit activation only if it is a visible, enabled, unminimized
			// top-level window of the same thread that is not being destroyed. The owner is tried
			// first, then the top-level windows in list order, skipping those the leaving window
			// owns.
			auto usable = [w] (Window* c) {
				return c && c != w && !c->destroying && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
				       !(c->style & WS_MINIMIZE) && c->threadId == w->threadId && c->parent == &desktop () &&
				       !isDescendant (c, w);
			};
			if (usable (w->owner))
				next = w->owner->handle;
			else
				for (Window* c : topLevelWindows ())
					if (usable (c) && c->owner != w)
					{
						next = c->handle;
						break;
					}
		}
	}
	if (captureLost)
		SendMessageW (captureLost, WM_CAPTURECHANGED, 0, 0);
	// With no successor, next is null and the thread ID tells activateWindow whose activation to
	// clear, as the caller may run on another thread.
	if (wasActive)
		activateWindow (next, WA_ACTIVE, true, threadId);
	if (minimizedOnly)
		return;
	HWND focusLost = nullptr;
	{
		// Looked up afresh, because the activation above may already have moved the focus or ended
		// the window.
		UserLock lock;
		Window* w = lookupWindow (window);
		ThreadQueue* q = queueOf (threadId);
		if (w && q)
			if (Window* f = lookupWindow (q->focus); f && isDescendant (f, w))
			{
				focusLost = q->focus;
				q->focus = nullptr;
			}
	}
	if (focusLost)
		SendMessageW (focusLost, WM_KILLFOCUS, 0, 0);
}

} // namespace winposix

using namespace winposix;

HWND SetActiveWindow (HWND window)
{
	// The shared pointer keeps the queue alive while messages are being sent without the lock.
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	HWND old;
	{
		UserLock lock;
		old = q->active;
		if (window)
		{
			Window* w = findWindow (window);
			if (!w)
				return nullptr;
			// Only a top-level window of the calling thread is accepted; SetForegroundWindow has
			// no such thread check.
			if (w->threadId != q->threadId || !w->isTopLevel () || w->parent != &desktop ())
			{
				SetLastError (ERROR_INVALID_PARAMETER);
				return nullptr;
			}
		}
	}
	activateWindow (window, WA_ACTIVE, true);
	return old;
}

HWND GetActiveWindow ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return lookupWindow (q->active) ? q->active : nullptr;
}

BOOL SetForegroundWindow (HWND window)
{
	HWND root;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w || w->isRoot ())
			return FALSE;
		// A child window stands for its root, so the whole top-level window comes to the front.
		Window* r = rootOf (w);
		if (r->parent != &desktop ())
			return FALSE;
		root = r->handle;
	}
	activateWindow (root, WA_ACTIVE, true);
	return TRUE;
}

HWND GetForegroundWindow ()
{
	UserLock lock;
	return lookupWindow (foregroundWindow ()) ? foregroundWindow () : nullptr;
}

BOOL AllowSetForegroundWindow (DWORD processId)
{
	{
		UserLock lock;
		foregroundAllowed ().push_back (processId);
	}
	// Signal 0 only tests whether the process exists, and EPERM means it does but may not be
	// signalled. ASFW_ANY and 0 must not reach kill, which reads -1 and 0 as groups of processes.
	if (processId != ASFW_ANY && (processId == 0 || (kill (static_cast<pid_t> (processId), 0) != 0 && errno != EPERM)))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	return TRUE;
}

// Returns the focus window from before the call, even if the activation on the way moves the focus
// in between.
HWND SetFocus (HWND window)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	HWND old;
	HWND root = nullptr;
	{
		UserLock lock;
		old = lookupWindow (q->focus) ? q->focus : nullptr;
		if (!window)
			q->focus = nullptr;
		else
		{
			Window* w = findWindow (window);
			if (!w)
				return nullptr;
			if (w->threadId != q->threadId)
			{
				SetLastError (ERROR_WINDOW_OF_OTHER_THREAD);
				return nullptr;
			}
			if (w->style & WS_DISABLED)
				return nullptr;
			if (old == window)
				return old;
			// Activation is needed only when the root is a top-level window other than the
			// thread's active one.
			Window* r = rootOf (w);
			if (r->handle != q->active && r->parent == &desktop ())
				root = r->handle;
		}
	}
	if (!window)
	{
		if (old)
			SendMessageW (old, WM_KILLFOCUS, 0, 0);
		return old;
	}
	// Focus in another top-level window activates it first.
	if (root)
		activateWindow (root, WA_ACTIVE, true);
	HWND previous;
	{
		UserLock lock;
		// Activation ran window procedures, so the window may be gone, or may already have
		// received the focus; in the latter case a second WM_SETFOCUS is avoided.
		if (!lookupWindow (window))
			return nullptr;
		previous = lookupWindow (q->focus) ? q->focus : nullptr;
		if (previous == window)
			return old;
		q->focus = window;
	}
	if (previous)
		SendMessageW (previous, WM_KILLFOCUS, reinterpret_cast<WPARAM> (window), 0);
	bool still;
	{
		UserLock lock;
		// A WM_KILLFOCUS handler may have moved the focus elsewhere; the window is then not told
		// that it has it.
		still = q->focus == window;
	}
	if (still)
		SendMessageW (window, WM_SETFOCUS, reinterpret_cast<WPARAM> (previous), 0);
	return old;
}

HWND GetFocus ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return lookupWindow (q->focus) ? q->focus : nullptr;
}

// Returns whether the window was disabled before the call, so disabling an enabled window gives
// FALSE. MessageBoxW relies on this to know that it did the disabling.
BOOL EnableWindow (HWND window, BOOL enable)
{
	bool wasDisabled;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return FALSE;
		wasDisabled = (w->style & WS_DISABLED) != 0;
		// Nothing changes if the state already fits: enabling an enabled window compares false
		// with false and returns.
		if (wasDisabled == !enable)
			return wasDisabled;
	}
	// Sent while the window is still enabled, so that it can end a mode such as a drag; it may
	// also destroy the window, hence the second lookup.
	if (!enable)
		SendMessageW (window, WM_CANCELMODE, 0, 0);
	HWND focusLost = nullptr;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return wasDisabled;
		if (enable)
			w->style &= ~WS_DISABLED;
		else
		{
			w->style |= WS_DISABLED;
			// A disabled window must not keep the focus, nor may a child inside it.
			ThreadQueue* q = queueOf (w->threadId);
			if (q)
				if (Window* f = lookupWindow (q->focus); f && isDescendant (f, w))
				{
					focusLost = q->focus;
					q->focus = nullptr;
				}
		}
	}
	if (focusLost)
		SendMessageW (focusLost, WM_KILLFOCUS, 0, 0);
	SendMessageW (window, WM_ENABLE, enable ? TRUE : FALSE, 0);
	return wasDisabled;
}

HWND SetCapture (HWND window)
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	HWND old;
	{
		UserLock lock;
		Window* w = findWindow (window);
		if (!w)
			return nullptr;
		if (w->threadId != q->threadId)
		{
			SetLastError (ERROR_WINDOW_OF_OTHER_THREAD);
			return nullptr;
		}
		old = lookupWindow (q->capture) ? q->capture : nullptr;
		q->capture = window;
		display::captureChanged (window);
	}
	// Taking the capture again for the same window sends no message.
	if (old && old != window)
		SendMessageW (old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM> (window));
	return old;
}

HWND GetCapture ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	UserLock lock;
	return lookupWindow (q->capture) ? q->capture : nullptr;
}

BOOL ReleaseCapture ()
{
	std::shared_ptr<ThreadQueue> q = currentQueue ();
	HWND old;
	{
		UserLock lock;
		old = lookupWindow (q->capture) ? q->capture : nullptr;
		q->capture = nullptr;
		if (old)
			display::captureChanged (nullptr);
	}
	if (old)
		SendMessageW (old, WM_CAPTURECHANGED, 0, 0);
	return TRUE;
}

namespace winposix::testing {

std::vector<DWORD> foregroundAllowances ()
{
	UserLock lock;
	// The copy is made while the lock is still held.
	return foregroundAllowed ();
}

void clearForegroundAllowances ()
{
	UserLock lock;
	foregroundAllowed ().clear ();
}

} // namespace winposix::testing
