// The "tooltips_class32" class: tools, their texts, the delays on the clock
// of GetTickCount, showing a tip where the pointer rests, and the tool
// windows it watches for itself (TTF_SUBCLASS).

#include "controls.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <windowsx.h>

namespace winposix::controls {

namespace {

// Shows a tip for the tool the pointer rests on. Mouse messages come in through TTM_RELAYEVENT,
// sent by the owner or by watchProc, which is put in front of the tool window's procedure for
// TTF_SUBCLASS tools. relay finds the tool and starts the show timer, show sizes and places the
// window and starts the pop timer, and hide takes it away. The tool list and the indices into it
// belong to one tooltip window; the table of watched windows is shared by all tooltips under
// watchLock.
constexpr UINT_PTR showTimer = 1;
constexpr UINT_PTR popTimer = 2;

// One registered area or window. The pair of window and id identifies it; with TTF_IDISHWND the id
// is itself a window handle and the rectangle plays no part in finding the tool.
struct Tool
{
	UINT flags = 0;
	HWND window = nullptr;
	UINT_PTR id = 0;
	RECT rect {0, 0, 0, 0};
	HINSTANCE instance = nullptr;
	std::u16string text;
	// Set when the caller gave LPSTR_TEXTCALLBACKW; text is then empty, and fill hands the same
	// marker back.
	bool callback = false;
	LPARAM lParam = 0;

	HWND watched () const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND> (id) : window; }
};

// The state of one tooltip window. At most one of pending and shown is set, since show clears the
// first before it sets the second and relay clears both before a new wait.
struct Tooltip
{
	std::vector<Tool> tools;
	bool active = true;
	// The delays are in milliseconds and keep the proportions of TTDT_AUTOMATIC: ten times the
	// initial delay to stay, a fifth of it to reshow.
	int initial = 500;
	int autoPop = 5000;
	int reshow = 100;
	// Zero or less means no limit: the tip is a single line. A positive width turns on word
	// wrapping.
	int maxWidth = -1;
	COLORREF background = 0;
	COLORREF foreground = 0;
	int pending = -1;  // the tool the pointer rests on
	int shown = -1;    // the tool whose tip shows
	// While false, the system colours are looked up at each use and follow changes to them.
	bool coloursSet = false;
};

// The tool windows watched for their tooltips: the procedure they had before.
struct Watch
{
	WNDPROC previous;
	std::vector<HWND> tooltips;
};
// Guards the table and its entries. It isn't recursive, so it must not be held while messages are
// sent to tooltips or on to the previous procedure.
std::mutex watchLock;
std::map<HWND, Watch>& watches ()
{
	// Never freed, so a window procedure that runs late, during the destruction of static objects,
	// still finds a valid table.
	static auto* map = new std::map<HWND, Watch>;
	return *map;
}

// The three forms' sizes of this build's pointer size, as comctl32 checks
// them: the 32-bit sizes of a 64-bit caller are refused.
bool validSize (UINT size)
{
	return size == TTTOOLINFOW_V1_SIZE || size == TTTOOLINFOW_V2_SIZE || size == TTTOOLINFOW_V3_SIZE;
}

// The structure's parts that its size holds: 1 up to the text, 2 with lParam, 3 all.
int formOf (UINT size)
{
	if (size == TTTOOLINFOW_V1_SIZE)
		return 1;
	if (size == TTTOOLINFOW_V2_SIZE)
		return 2;
	return 3;
}

int find (const Tooltip& t, HWND window, UINT_PTR id)
{
	for (size_t i = 0; i < t.tools.size (); i++)
		if (t.tools[i].window == window && t.tools[i].id == id)
			return static_cast<int> (i);
	return -1;
}

void setText (Tool& tool, const TOOLINFOW& info)
{
	// The marker and resource ids are not addresses of text, so both are ruled out before the
	// string is copied. They and null leave the text empty.
	tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
	tool.text = !tool.callback && info.lpszText && !IS_INTRESOURCE (info.lpszText) ? info.lpszText : u"";
}

void fill (const Tool& tool, TOOLINFOW& info)
{
	info.uFlags = tool.flags;
	info.hwnd = tool.window;
	info.uId = tool.id;
	info.rect = tool.rect;
	info.hinst = tool.instance;
	if (tool.callback)
		info.lpszText = LPSTR_TEXTCALLBACKW;
	else if (info.lpszText && !IS_INTRESOURCE (info.lpszText) && info.lpszText != LPSTR_TEXTCALLBACKW)
	{
		// Writes at most 79 characters and the closing zero, so the caller's buffer must hold 80.
		size_t count = std::min<size_t> (tool.text.size (), 79);
		std::copy_n (tool.text.data (), count, info.lpszText);
		info.lpszText[count] = 0;
	}
	// The smallest form ends before lParam; writing it would touch memory behind the caller's
	// structure.
	if (formOf (info.cbSize) >= 2)
		info.lParam = tool.lParam;
}

LRESULT CALLBACK watchProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Keeps one entry per window however many tooltips watch it. The procedure is replaced only for
// the first; doing it again would store watchProc as its own predecessor and make it call itself
// without end.
void watch (HWND window, HWND tooltip)
{
	std::lock_guard<std::mutex> guard (watchLock);
	auto it = watches ().find (window);
	if (it != watches ().end ())
	{
		// A tooltip is listed once even with several tools on the window, so each mouse message
		// reaches it once.
		if (std::find (it->second.tooltips.begin (), it->second.tooltips.end (), tooltip) == it->second.tooltips.end ())
			it->second.tooltips.push_back (tooltip);
		return;
	}
	auto previous = reinterpret_cast<WNDPROC> (GetWindowLongPtrW (window, GWLP_WNDPROC));
	if (!previous)
		return;
	// The entry is in place before the procedure is swapped, so watchProc finds its predecessor
	// from the first message.
	watches ()[window] = {previous, {tooltip}};
	SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&watchProc));
}

// The tooltip no longer watches the window; the window gets its procedure back
// when nobody watches it and nobody replaced the watching procedure since.
void unwatch (HWND window, HWND tooltip)
{
	std::lock_guard<std::mutex> guard (watchLock);
	auto it = watches ().find (window);
	if (it == watches ().end ())
		return;
	std::erase (it->second.tooltips, tooltip);
	// Other tooltips still need the window's messages.
	if (!it->second.tooltips.empty ())
		return;
	if (reinterpret_cast<WNDPROC> (GetWindowLongPtrW (window, GWLP_WNDPROC)) == &watchProc)
		SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (it->second.previous));
	watches ().erase (it);
}

LRESULT CALLBACK watchProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	WNDPROC previous = DefWindowProcW;
	std::vector<HWND> tooltips;
	{
		// Copies what is needed and lets go of the lock, because the calls below may come back
		// into watch or unwatch.
		std::lock_guard<std::mutex> guard (watchLock);
		auto it = watches ().find (window);
		if (it != watches ().end ())
		{
			previous = it->second.previous;
			tooltips = it->second.tooltips;
		}
		// The last message a window gets. Its entry goes now, since the handle may be reused; the
		// copied procedure still receives the message below.
		if (message == WM_NCDESTROY && it != watches ().end ())
			watches ().erase (it);
	}
	// WM_MOUSELEAVE lies outside the range of mouse messages and needs its own test.
	if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE)
	{
		MSG msg {window, message, wParam, lParam, static_cast<DWORD> (GetMessageTime ()), {0, 0}, 0};
		// This is the pointer in screen coordinates for msg.pt; lParam keeps the client
		// coordinates that toolAt reads.
		DWORD pos = GetMessagePos ();
		msg.pt = {GET_X_LPARAM (pos), GET_Y_LPARAM (pos)};
		for (HWND tip : tooltips)
			SendMessageW (tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM> (&msg));
	}
	return CallWindowProcW (previous, window, message, wParam, lParam);
}

// Takes the tip away but leaves a waiting tool alone; cancel drops both.
void hide (HWND w, Tooltip& t)
{
	KillTimer (w, popTimer);
	if (t.shown >= 0)
		ShowWindow (w, SW_HIDE);
	t.shown = -1;
}

void cancel (HWND w, Tooltip& t)
{
	KillTimer (w, showTimer);
	t.pending = -1;
	hide (w, t);
}

// The tool under the pointer of a relayed mouse message, or -1.
int toolAt (const Tooltip& t, const MSG& msg)
{
	POINT p {GET_X_LPARAM (msg.lParam), GET_Y_LPARAM (msg.lParam)};
	// The first match wins, so of overlapping tools the one earlier in the list gets the tip.
	for (size_t i = 0; i < t.tools.size (); i++)
	{
		const Tool& tool = t.tools[i];
		if (tool.flags & TTF_IDISHWND)
		{
			if (reinterpret_cast<HWND> (tool.id) == msg.hwnd)
				return static_cast<int> (i);
		}
		else if (tool.window == msg.hwnd && inside (tool.rect, p))
			return static_cast<int> (i);
	}
	return -1;
}

void relay (HWND w, Tooltip& t, const MSG& msg)
{
	switch (msg.message)
	{
	case WM_LBUTTONDOWN:
	case WM_RBUTTONDOWN:
	case WM_MBUTTONDOWN:
	case WM_LBUTTONUP:
	case WM_RBUTTONUP:
	case WM_MBUTTONUP:
	case WM_MOUSELEAVE:
		cancel (w, t);
		return;
	case WM_MOUSEMOVE: break;
	default: return;
	}
	int tool = toolAt (t, msg);
	// Moves inside the tool already waited for or shown change nothing, so the delay counts from
	// the pointer's arrival and not from its last move.
	if (tool == t.pending || tool == t.shown)
		return;
	// Must be read before cancel, which resets shown. Going straight from one tip to another tool
	// uses the short reshow delay, by default 100 instead of 500.
	bool wasShowing = t.shown >= 0;
	cancel (w, t);
	if (tool < 0 || !t.active)
		return;
	t.pending = tool;
	SetTimer (w, showTimer, static_cast<UINT> (wasShowing ? t.reshow : t.initial), nullptr);
}

void show (HWND w, Tooltip& t)
{
	// Windows timers repeat until killed, and this one should fire once per wait.
	KillTimer (w, showTimer);
	int index = t.pending;
	t.pending = -1;
	// The list may have become shorter, or the tooltip inactive, while the timer ran.
	if (index < 0 || index >= static_cast<int> (t.tools.size ()) || !t.active)
		return;
	const Tool& tool = t.tools[static_cast<size_t> (index)];
	HWND root = GetAncestor (tool.watched (), GA_ROOT);
	// Unless TTS_ALWAYSTIP is set, a tip shows only while the tool's top-level window is the
	// active one.
	if (!(GetWindowLongW (w, GWL_STYLE) & TTS_ALWAYSTIP) && GetActiveWindow () != root)
		return;
	// Kept as the window text, which is where paint reads it from.
	SetWindowTextW (w, tool.text.c_str ());
	// Sized to its text (within the widest a tip may be), below the pointer.
	HDC dc = GetDC (w);
	// Measured with the font and wrapping that paint uses; otherwise the text wouldn't fit the
	// window.
	HGDIOBJ old = SelectObject (dc, GetStockObject (DEFAULT_GUI_FONT));
	RECT extent {0, 0, t.maxWidth > 0 ? t.maxWidth : 10000, 0};
	DrawTextW (dc, tool.text.c_str (), static_cast<int> (tool.text.size ()), &extent,
	           DT_CALCRECT | (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
	SelectObject (dc, old);
	ReleaseDC (w, dc);
	POINT p;
	GetCursorPos (&p);
	// Adds the margins paint leaves, 4 at each side and 2 above and below: a text of 100 by 13
	// gets a window of 108 by 17. SWP_NOACTIVATE leaves the focus where it is.
	SetWindowPos (w, HWND_TOPMOST, p.x, p.y + 20, extent.right + 8, extent.bottom + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
	t.shown = index;
	SetTimer (w, popTimer, static_cast<UINT> (t.autoPop), nullptr);
}

void paint (HWND w, Tooltip& t)
{
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (w, &ps);
	if (dc)
	{
		RECT r = clientOf (w);
		HBRUSH brush = CreateSolidBrush (t.coloursSet ? t.background : GetSysColor (COLOR_INFOBK));
		FillRect (dc, &r, brush);
		DeleteObject (brush);
		frame (dc, r, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
		HGDIOBJ old = SelectObject (dc, GetStockObject (DEFAULT_GUI_FONT));
		SetBkMode (dc, TRANSPARENT);
		SetTextColor (dc, t.coloursSet ? t.foreground : GetSysColor (COLOR_INFOTEXT));
		int length = GetWindowTextLengthW (w);
		// One extra element for the closing zero that GetWindowTextW writes.
		std::u16string text (static_cast<size_t> (length) + 1, u'\0');
		GetWindowTextW (w, text.data (), length + 1);
		RECT place {r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
		DrawTextW (dc, text.c_str (), length, &place, (t.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX);
		SelectObject (dc, old);
	}
	EndPaint (w, &ps);
}

} // namespace

LRESULT CALLBACK tooltipProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	Tooltip* t = stateOf<Tooltip> (w);
	// Has to happen before lifecycle handles the message, while the tool list is still there;
	// otherwise watched windows would go on relaying to a destroyed tooltip.
	if (message == WM_NCDESTROY && t)
		for (const Tool& tool : t->tools)
			if (tool.flags & TTF_SUBCLASS)
				unwatch (tool.watched (), w);
	if (!t || message == WM_NCDESTROY)
		return lifecycle<Tooltip> (w, message, wParam, lParam);
	// Means something only for the messages that carry a TOOLINFOW; each of those checks it for
	// null and size before reading.
	auto* info = reinterpret_cast<TOOLINFOW*> (lParam);
	switch (message)
	{
	case TTM_ADDTOOLW:
	{
		if (!info || !validSize (info->cbSize))
			return FALSE;
		Tool tool;
		tool.flags = info->uFlags;
		tool.window = info->hwnd;
		tool.id = info->uId;
		tool.rect = info->rect;
		tool.instance = info->hinst;
		setText (tool, *info);
		if (formOf (info->cbSize) >= 2)
			tool.lParam = info->lParam;
		// Refused before the list or the watching is touched, so a failed call leaves no trace.
		if (!IsWindow (tool.watched ()))
			return FALSE;
		// Adding the same window and id again replaces the tool in its place, so the other indices
		// stay valid.
		int existing = find (*t, tool.window, tool.id);
		if (existing >= 0)
			t->tools[static_cast<size_t> (existing)] = tool;
		else
			t->tools.push_back (tool);
		if (tool.flags & TTF_SUBCLASS)
			watch (tool.watched (), w);
		return TRUE;
	}
	case TTM_DELTOOLW:
	{
		if (!info || !validSize (info->cbSize))
			return 0;
		int index = find (*t, info->hwnd, info->uId);
		if (index < 0)
			return 0;
		// Cancelled while the index still names this tool.
		if (index == t->shown || index == t->pending)
			cancel (w, *t);
		// A copy, because the flags and window are needed after the element is erased.
		Tool gone = t->tools[static_cast<size_t> (index)];
		t->tools.erase (t->tools.begin () + index);
		if (t->shown > index)
			t->shown--;
		if (gone.flags & TTF_SUBCLASS)
		{
			// Another tool of this tooltip may rely on the same window, so watching ends only with
			// the last of them.
			bool stillWatched = std::any_of (t->tools.begin (), t->tools.end (), [&] (const Tool& other) {
				return (other.flags & TTF_SUBCLASS) && other.watched () == gone.watched ();
			});
			if (!stillWatched)
				unwatch (gone.watched (), w);
		}
		return 0;
	}
	case TTM_NEWTOOLRECTW:
	case TTM_SETTOOLINFOW:
	case TTM_UPDATETIPTEXTW:
	{
		if (!info || !validSize (info->cbSize))
			return 0;
		int index = find (*t, info->hwnd, info->uId);
		if (index < 0)
			return 0;
		Tool& tool = t->tools[static_cast<size_t> (index)];
		// TTM_NEWTOOLRECTW changes the rectangle only, TTM_UPDATETIPTEXTW the text only, and
		// TTM_SETTOOLINFOW both and the fields below.
		if (message != TTM_UPDATETIPTEXTW)
			tool.rect = info->rect;
		if (message != TTM_NEWTOOLRECTW)
			setText (tool, *info);
		if (message == TTM_SETTOOLINFOW)
		{
			tool.flags = info->uFlags;
			tool.instance = info->hinst;
			if (formOf (info->cbSize) >= 2)
				tool.lParam = info->lParam;
		}
		return 0;
	}
	case TTM_GETTOOLINFOW:
	{
		if (!info || !validSize (info->cbSize))
			return FALSE;
		int index = find (*t, info->hwnd, info->uId);
		if (index < 0)
			return FALSE;
		fill (t->tools[static_cast<size_t> (index)], *info);
		return TRUE;
	}
	case TTM_ENUMTOOLSW:
		if (!info || !validSize (info->cbSize) || wParam >= t->tools.size ())
			return FALSE;
		fill (t->tools[wParam], *info);
		return TRUE;
	case TTM_GETTOOLCOUNT: return static_cast<LRESULT> (t->tools.size ());
	case TTM_ACTIVATE:
		t->active = wParam != 0;
		if (!t->active)
			cancel (w, *t);
		return 0;
	case TTM_POP: hide (w, *t); return 0;
	case TTM_SETDELAYTIME:
	{
		// The delay is a signed 16-bit value, so 32767 is the longest; a negative one brings back
		// the default.
		int ms = static_cast<SHORT> (LOWORD (lParam));
		switch (wParam)
		{
		case TTDT_AUTOMATIC:
			if (ms < 0)
				ms = 500;
			// A value of 1000 gives 1000 to show, 10000 to stay and 200 to reshow.
			t->initial = ms;
			t->autoPop = ms * 10;
			t->reshow = ms / 5;
			break;
		case TTDT_INITIAL: t->initial = ms < 0 ? 500 : ms; break;
		case TTDT_AUTOPOP: t->autoPop = ms < 0 ? 5000 : ms; break;
		case TTDT_RESHOW: t->reshow = ms < 0 ? 100 : ms; break;
		default: break;
		}
		return 0;
	}
	case TTM_GETDELAYTIME:
		switch (wParam)
		{
		case TTDT_INITIAL:
		case TTDT_AUTOMATIC: return t->initial;
		case TTDT_AUTOPOP: return t->autoPop;
		case TTDT_RESHOW: return t->reshow;
		default: return 0;
		}
	case TTM_SETMAXTIPWIDTH:
	{
		int old = t->maxWidth;
		t->maxWidth = static_cast<int> (lParam);
		return old;
	}
	case TTM_GETMAXTIPWIDTH: return t->maxWidth;
	case TTM_SETTIPBKCOLOR:
	case TTM_SETTIPTEXTCOLOR:
		// The first colour set fixes both, so changing only the background keeps the text in the
		// system's current colour.
		if (!t->coloursSet)
		{
			t->background = GetSysColor (COLOR_INFOBK);
			t->foreground = GetSysColor (COLOR_INFOTEXT);
			t->coloursSet = true;
		}
		(message == TTM_SETTIPBKCOLOR ? t->background : t->foreground) = static_cast<COLORREF> (wParam);
		InvalidateRect (w, nullptr, TRUE);
		return 0;
	case TTM_GETTIPBKCOLOR: return t->coloursSet ? t->background : GetSysColor (COLOR_INFOBK);
	case TTM_GETTIPTEXTCOLOR: return t->coloursSet ? t->foreground : GetSysColor (COLOR_INFOTEXT);
	case TTM_RELAYEVENT:
		if (lParam)
			relay (w, *t, *reinterpret_cast<const MSG*> (lParam));
		return 0;
	case WM_TIMER:
		if (wParam == showTimer)
			show (w, *t);
		else if (wParam == popTimer)
			hide (w, *t);
		return 0;
	// Lets the mouse through to the window below, so the tip doesn't take the pointer from its own
	// tool.
	case WM_NCHITTEST: return HTTRANSPARENT;
	case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
	case WM_ERASEBKGND: return 1;
	case WM_PAINT: paint (w, *t); return 0;
	default: return DefWindowProcW (w, message, wParam, lParam);
	}
}

} // namespace winposix::controls
