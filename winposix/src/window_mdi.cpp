// The multiple-document interface: the "MDICLIENT" window, the default frame
// and child procedures and the MDI keyboard accelerators.

#include "window.h"

#include <algorithm>

namespace winposix {

namespace {

// Implements MDI on top of ordinary windows: a client window holds an MdiClientState naming its
// active child, and activateChild is where that child changes. The default procedures of frame,
// client and child feed it: the frame passes focus, size and menu commands down to the client, and
// a child sends its close and next-window requests up to it. A child counts as MDI by
// WS_EX_MDICHILD, and the order of the client's child list decides who comes next. The returned
// state belongs to the window, so callers must hold UserLock while they use it.
MdiClientState* stateOf (HWND client)
{
	Window* w = lookupWindow (client);
	return w ? w->mdi.get () : nullptr;
}

// Gives null if the client has no MDI state or the stored child no longer exists, so callers need
// not check the handle themselves.
HWND activeChild (HWND client)
{
	UserLock lock;
	MdiClientState* st = stateOf (client);
	return st && lookupWindow (st->active) ? st->active : nullptr;
}

// The MDI children of a client, front to back.
std::vector<HWND> childrenOf (HWND client)
{
	// A snapshot of handles, so the caller can send messages while walking it even if the child
	// list changes.
	std::vector<HWND> list;
	UserLock lock;
	if (Window* w = lookupWindow (client))
		for (Window* c : w->children)
			if ((c->exStyle & WS_EX_MDICHILD) && !c->destroying)
				list.push_back (c->handle);
	return list;
}

// Activates an MDI child inside its client (null: none is active).
void activateChild (HWND client, HWND child)
{
	HWND old;
	{
		UserLock lock;
		MdiClientState* st = stateOf (client);
		if (!st)
			return;
		old = lookupWindow (st->active) ? st->active : nullptr;
		// Also covers null for null, and stops the recursion when a message sent below leads back
		// here for the same child.
		if (old == child)
			return;
		// Stored before any message goes out, so WM_MDIACTIVATE handlers already see the new child
		// as active.
		st->active = child;
	}
	// Read before the old child hears anything, as its handlers could change its size state.
	bool wasMaximized = old && IsZoomed (old);
	if (old)
	{
		SendMessageW (old, WM_NCACTIVATE, FALSE, 0);
		SendMessageW (old, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (old), reinterpret_cast<LPARAM> (child));
	}
	if (!child)
		return;
	// A maximized child hands its state on to the one taking its place.
	if (wasMaximized && !IsZoomed (child))
	{
		ShowWindow (child, SW_MAXIMIZE);
		ShowWindow (old, SW_SHOWNOACTIVATE);
	}
	SetWindowPos (child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
	SendMessageW (child, WM_NCACTIVATE, TRUE, 0);
	SendMessageW (child, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (old), reinterpret_cast<LPARAM> (child));
	HWND frame = GetAncestor (client, GA_ROOT);
	// The focus moves only if the frame is the thread's active window; otherwise SetFocus would
	// activate the frame.
	if (frame && GetActiveWindow () == frame)
		SetFocus (child);
}

} // namespace

void mdiChildCreated (HWND client, HWND child)
{
	// A child created hidden does not become active.
	if (IsWindowVisible (child))
		activateChild (client, child);
}

LRESULT CALLBACK mdiClientProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
	case WM_NCCREATE:
	{
		auto* cs = reinterpret_cast<CREATESTRUCTW*> (lParam);
		{
			UserLock lock;
			Window* w = lookupWindow (window);
			if (!w)
				return FALSE;
			// From here on stateOf recognizes the window as a client; without creation parameters
			// the state keeps its defaults.
			w->mdi = std::make_unique<MdiClientState> ();
			if (cs && cs->lpCreateParams)
			{
				auto* ccs = static_cast<CLIENTCREATESTRUCT*> (cs->lpCreateParams);
				w->mdi->windowMenu = ccs->hWindowMenu;
				w->mdi->firstChildId = ccs->idFirstChild;
			}
			// Scroll bars show only while children reach beyond the client area,
			// which none does yet.
			w->style &= ~(WS_VSCROLL | WS_HSCROLL);
		}
		return DefWindowProcW (window, message, wParam, lParam);
	}
	case WM_MDICREATE:
	{
		auto* mcs = reinterpret_cast<MDICREATESTRUCTW*> (lParam);
		if (!mcs)
			return 0;
		// The client becomes the parent and lParam is handed through as the creation parameter.
		// The result is the new child's handle, or null if creation failed.
		return reinterpret_cast<LRESULT> (CreateWindowExW (WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, mcs->style, mcs->x,
		                                                   mcs->y, mcs->cx, mcs->cy, window, nullptr,
		                                                   static_cast<HINSTANCE> (mcs->hOwner),
		                                                   reinterpret_cast<LPVOID> (mcs->lParam)));
	}
	case WM_MDIDESTROY:
	{
		HWND child = reinterpret_cast<HWND> (wParam);
		// The successor, the first other visible child from the front, is activated while the old
		// child still exists. That lets the old child receive its deactivation and pass on its
		// maximized state; with no successor, none is active.
		if (activeChild (window) == child)
		{
			HWND next = nullptr;
			for (HWND c : childrenOf (window))
				if (c != child && IsWindowVisible (c))
				{
					next = c;
					break;
				}
			activateChild (window, next);
		}
		DestroyWindow (child);
		return 0;
	}
	case WM_MDIACTIVATE: activateChild (window, reinterpret_cast<HWND> (wParam)); return 0;
	case WM_MDIGETACTIVE:
	{
		HWND active = activeChild (window);
		if (lParam)
			*reinterpret_cast<BOOL*> (lParam) = active && IsZoomed (active);
		return reinterpret_cast<LRESULT> (active);
	}
	case WM_MDINEXT:
	{
		std::vector<HWND> children = childrenOf (window);
		// Hidden children take no part in the cycle, and with fewer than two visible ones there is
		// nowhere to go.
		std::erase_if (children, [] (HWND c) { return !IsWindowVisible (c); });
		if (children.size () < 2)
			return 0;
		HWND current = wParam ? reinterpret_cast<HWND> (wParam) : activeChild (window);
		// These are the targets when the current child is in front. With A, B, C from front to
		// back, next picks B and previous picks C.
		HWND target = lParam ? children.back () : children[1];
		if (current && current != children.front ())
		{
			auto it = std::find (children.begin (), children.end (), current);
			if (it != children.end ())
				target = lParam ? (it == children.begin () ? children.back () : *(it - 1))
				                : (it + 1 == children.end () ? children.front () : *(it + 1));
		}
		activateChild (window, target);
		// Moving on sends the child left behind to the back, so that repeating cycles.
		if (!lParam && current)
			SetWindowPos (current, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
		return 0;
	}
	case WM_MDIMAXIMIZE: ShowWindow (reinterpret_cast<HWND> (wParam), SW_MAXIMIZE); return 0;
	case WM_MDIRESTORE: ShowWindow (reinterpret_cast<HWND> (wParam), SW_RESTORE); return 0;
	case WM_MDISETMENU:
	case WM_MDIREFRESHMENU:
		return 0;  // the client is made without a window menu
	case WM_SETFOCUS:
		if (HWND active = activeChild (window))
			SetFocus (active);
		return 0;
	case WM_SIZE:
		if (HWND active = activeChild (window); active && IsZoomed (active))
		{
			// The maximized child keeps filling the client area.
			MINMAXINFO mmi = queryMinMaxInfo (active);
			// The size comes from the child's own WM_GETMINMAXINFO answer, which DefMDIChildProcW
			// computes from the new client area.
			SetWindowPos (active, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
			              SWP_NOZORDER | SWP_NOACTIVATE);
		}
		return DefWindowProcW (window, message, wParam, lParam);
	default: return DefWindowProcW (window, message, wParam, lParam);
	}
}

} // namespace winposix

using namespace winposix;

LRESULT DefFrameProcW (HWND frame, HWND mdiClient, UINT message, WPARAM wParam, LPARAM lParam)
{
	// A frame without a client behaves as an ordinary window.
	if (!mdiClient)
		return DefWindowProcW (frame, message, wParam, lParam);
	switch (message)
	{
	case WM_COMMAND:
	{
		// Commands from the window menu name a child by its ID.
		UINT id = LOWORD (wParam);
		UINT first;
		{
			UserLock lock;
			MdiClientState* st = stateOf (mdiClient);
			first = st ? st->firstChildId : 0;
		}
		// A first ID of 0 turns the search off. With a first ID of 100, command 102 activates the
		// child whose control ID is 102; an ID that matches no child falls through to the default
		// handling.
		if (first && id >= first)
			for (HWND c : childrenOf (mdiClient))
				if (static_cast<UINT> (GetDlgCtrlID (c)) == id)
				{
					SendMessageW (mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (c), 0);
					return 0;
				}
		return DefWindowProcW (frame, message, wParam, lParam);
	}
	case WM_SETFOCUS: SetFocus (mdiClient); return 0;
	case WM_SIZE:
		// The client fills the frame's client area; a minimized frame has no useful size to pass
		// on, so the client keeps its old one.
		if (wParam != SIZE_MINIMIZED)
			MoveWindow (mdiClient, 0, 0, LOWORD (lParam), HIWORD (lParam), TRUE);
		return 0;
	case WM_NCACTIVATE:
		// The active child's caption follows the frame's, so both look active or inactive
		// together.
		if (HWND active = activeChild (mdiClient))
			SendMessageW (active, WM_NCACTIVATE, wParam, lParam);
		return DefWindowProcW (frame, message, wParam, lParam);
	default: return DefWindowProcW (frame, message, wParam, lParam);
	}
}

LRESULT DefMDIChildProcW (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	HWND client = GetParent (window);
	switch (message)
	{
	case WM_CHILDACTIVATE: activateChild (client, window); return 0;
	case WM_GETMINMAXINFO:
	{
		// Maximized, the whole frame and caption lie outside the client's area:
		// the frame window shows the child's caption in its place.
		DefWindowProcW (window, message, wParam, lParam);
		// The defaults are filled in first because the maximized values below replace part of
		// them.
		auto* mmi = reinterpret_cast<MINMAXINFO*> (lParam);
		RECT area {0, 0, 0, 0};
		GetClientRect (client, &area);
		// The client rectangle is grown by the child's frame. If the client is 800 by 600 and the
		// frame adds 4 on each side and 20 for the caption, the position is (-4, -24) and the size
		// 808 by 628, which leaves the child's client area at exactly 800 by 600.
		RECT frame = area;
		AdjustWindowRectEx (&frame, static_cast<DWORD> (GetWindowLongW (window, GWL_STYLE)), FALSE,
		                    static_cast<DWORD> (GetWindowLongW (window, GWL_EXSTYLE)));
		mmi->ptMaxPosition = {frame.left, frame.top};
		mmi->ptMaxSize = {frame.right - frame.left, frame.bottom - frame.top};
		// The tracking limit is raised to at least the maximized size, so that it cannot cut that
		// size down.
		mmi->ptMaxTrackSize.x = std::max (mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
		mmi->ptMaxTrackSize.y = std::max (mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
		return 0;
	}
	case WM_CLOSE: SendMessageW (client, WM_MDIDESTROY, reinterpret_cast<WPARAM> (window), 0); return 0;
	case WM_SETFOCUS:
		// Focus that arrives directly, as by a click, activates the child too. The SetFocus at the
		// end of activateChild then finds the focus already there and returns.
		if (activeChild (client) != window)
			activateChild (client, window);
		return DefWindowProcW (window, message, wParam, lParam);
	case WM_SYSCOMMAND:
		// The low four bits of a system command are used by the system and must be masked off
		// before comparing.
		switch (wParam & 0xFFF0)
		{
		case SC_NEXTWINDOW: SendMessageW (client, WM_MDINEXT, reinterpret_cast<WPARAM> (window), 0); return 0;
		case SC_PREVWINDOW: SendMessageW (client, WM_MDINEXT, reinterpret_cast<WPARAM> (window), 1); return 0;
		case SC_MOVE:
			// A maximized child fills the client area and may not be moved.
			if (IsZoomed (window))
				return 0;
			break;
		default: break;
		}
		return DefWindowProcW (window, message, wParam, lParam);
	default: return DefWindowProcW (window, message, wParam, lParam);
	}
}

// Returns TRUE when the key was used, and the caller should then not dispatch the message. Control
// must be down and Alt up.
BOOL TranslateMDISysAccel (HWND mdiClient, MSG* message)
{
	if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
		return FALSE;
	// GetKeyState is negative while a key is down.
	if (GetKeyState (VK_CONTROL) >= 0 || GetKeyState (VK_MENU) < 0)
		return FALSE;
	UINT command;
	switch (message->wParam)
	{
	case VK_F4: command = SC_CLOSE; break;
	case VK_F6:
	case VK_TAB: command = GetKeyState (VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
	default: return FALSE;
	}
	HWND active = activeChild (mdiClient);
	if (!active || !IsWindowEnabled (active))
		return FALSE;
	// The command goes to the child, whose default procedure turns the next and previous commands
	// into WM_MDINEXT for the client.
	SendMessageW (active, WM_SYSCOMMAND, command, static_cast<LPARAM> (message->wParam));
	return TRUE;
}
