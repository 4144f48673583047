// The "BUTTON" class: push buttons, check boxes, radio buttons and group boxes.

#include "controls.h"

#include <windowsx.h>

namespace winposix::controls {

namespace {

// Keeps the state of one button and drives it from its window messages. Mouse and keyboard input
// does not alter the pushed look directly but sends BM_SETSTATE, and a completed press ends in
// click, which updates the check through BM_SETCHECK and then tells the parent. Those two handlers
// repaint when the value really changes, and paintButton draws the whole control from the state
// and the window style. The record is created and deleted by lifecycle, so buttonProc must pass it
// the messages that arrive while no state exists.
struct Button
{
	UINT check = BST_UNCHECKED;
	bool pushed = false;
	bool focused = false;
	bool tracking = false;
	// The handle stays the property of whoever sent WM_SETFONT and is not deleted here; null means
	// the system font.
	HFONT font = nullptr;
};

// The type is read from the style at each use, because BM_SETSTYLE can change it while the button
// lives.
UINT typeOf (HWND w) { return static_cast<UINT> (GetWindowLongW (w, GWL_STYLE)) & BS_TYPEMASK; }

bool checkable (UINT type)
{
	return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
	       type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

bool isRadio (UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

void redraw (HWND w) { InvalidateRect (w, nullptr, TRUE); }

// An automatic radio button takes the check from the others of its group.
void uncheckGroup (HWND w)
{
	HWND parent = GetParent (w);
	if (!parent)
		return;
	for (HWND sibling = GetWindow (parent, GW_CHILD); sibling; sibling = GetWindow (sibling, GW_HWNDNEXT))
	{
		if (sibling == w)
			continue;
		// The class is tested first, since the same low style bits mean something else in a window
		// of another class.
		if (isClass (sibling, u"BUTTON") && typeOf (sibling) == BS_AUTORADIOBUTTON)
			SendMessageW (sibling, BM_SETCHECK, BST_UNCHECKED, 0);
	}
}

// The automatic types change their check before the parent hears of the click, so a BN_CLICKED
// handler that asks for the check gets the new value. Other types leave the change to the parent.
void click (HWND w)
{
	Button* b = stateOf<Button> (w);
	if (!b)
		return;
	switch (typeOf (w))
	{
	case BS_AUTOCHECKBOX: SendMessageW (w, BM_SETCHECK, b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0); break;
	// Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
	case BS_AUTO3STATE: SendMessageW (w, BM_SETCHECK, (b->check + 1) % 3, 0); break;
	case BS_AUTORADIOBUTTON:
		uncheckGroup (w);
		SendMessageW (w, BM_SETCHECK, BST_CHECKED, 0);
		break;
	default: break;
	}
	// The parent may destroy the button in its handler, so the state must not be touched after
	// this.
	notifyParent (w, BN_CLICKED);
}

void paintButton (HWND w)
{
	Button* b = stateOf<Button> (w);
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (w, &ps);
	if (!b || !dc)
	{
		EndPaint (w, &ps);
		return;
	}
	UINT type = typeOf (w);
	RECT r = clientOf (w);
	bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
	HBRUSH background = parentBrush (w, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
	FillRect (dc, &r, background);
	HGDIOBJ oldFont = SelectObject (dc, b->font ? static_cast<HGDIOBJ> (b->font) : GetStockObject (SYSTEM_FONT));
	SetBkMode (dc, TRANSPARENT);
	bool enabled = IsWindowEnabled (w) != FALSE;
	if (!push)
		SetTextColor (dc, GetSysColor (enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
	int length = GetWindowTextLengthW (w);
	// One unit more than the text, for the terminator that GetWindowTextW writes; the resize drops
	// it again.
	std::u16string text (static_cast<size_t> (length) + 1, u'\0');
	GetWindowTextW (w, text.data (), length + 1);
	text.resize (static_cast<size_t> (length));

	if (push)
	{
		RECT face = r;
		if (type == BS_DEFPUSHBUTTON)
		{
			frame (dc, face, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
			// The bevel moves in by the pixel the default frame has taken: a 75 by 23 button
			// leaves a face of {1, 1, 74, 22}.
			face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
		}
		fillColour (dc, face, COLOR_BTNFACE);
		if (b->pushed)
			frame (dc, face, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
		else
		{
			frame (dc, face, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
			frame (dc, {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, COLOR_3DLIGHT, COLOR_BTNSHADOW);
		}
		SetTextColor (dc, GetSysColor (enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
		RECT label = r;
		// Shifting the label by one pixel right and down makes the button look pressed.
		if (b->pushed)
			label = {r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
		DrawTextW (dc, text.c_str (), length, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
	}
	else if (type == BS_GROUPBOX)
	{
		frame (dc, {r.left, r.top + 6, r.right, r.bottom}, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
		RECT label {r.left + 8, r.top, r.right - 8, r.top + 14};
		DrawTextW (dc, text.c_str (), length, &label, DT_LEFT | DT_SINGLELINE);
	}
	else
	{
		// The box (or circle) at the left, the text beside it.
		const LONG box = 13;
		// Centres the box vertically: in a height of 23 it starts at (23 - 13) / 2 = 5 and ends at
		// 18.
		LONG top = r.top + (r.bottom - r.top - box) / 2;
		RECT mark {r.left, top, r.left + box, top + box};
		fillColour (dc, mark, enabled && !b->pushed ? COLOR_WINDOW : COLOR_BTNFACE);
		frame (dc, mark, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
		if (b->check)
		{
			// The insets leave a mark of 5 by 5 pixels for a radio button and 7 by 7 for a check
			// box.
			RECT tick = isRadio (type) ? RECT {mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4}
			                           : RECT {mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3};
			fillColour (dc, tick, b->check == BST_INDETERMINATE ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
		}
		RECT label {mark.right + 4, r.top, r.right, r.bottom};
		DrawTextW (dc, text.c_str (), length, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
	}
	// The font must leave the context before EndPaint gives the context back, as it belongs to
	// someone else.
	SelectObject (dc, oldFont);
	EndPaint (w, &ps);
}

} // namespace

LRESULT CALLBACK buttonProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	Button* b = stateOf<Button> (w);
	if (!b || message == WM_NCDESTROY)
		return lifecycle<Button> (w, message, wParam, lParam);
	UINT type = typeOf (w);
	switch (message)
	{
	case WM_GETDLGCODE:
		if (type == BS_DEFPUSHBUTTON)
			return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
		if (type == BS_PUSHBUTTON)
			return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
		if (isRadio (type))
			return DLGC_BUTTON | DLGC_RADIOBUTTON;
		return type == BS_GROUPBOX ? DLGC_STATIC : DLGC_BUTTON;
	case WM_SETFONT:
		b->font = reinterpret_cast<HFONT> (wParam);
		if (lParam)
			redraw (w);
		return 0;
	case WM_GETFONT: return reinterpret_cast<LRESULT> (b->font);
	case WM_SETTEXT:
	{
		// The default procedure stores the new text, so it runs before the repaint is requested.
		LRESULT done = DefWindowProcW (w, message, wParam, lParam);
		redraw (w);
		return done;
	}
	case WM_ENABLE: redraw (w); return 0;
	case BM_GETCHECK: return checkable (type) ? b->check : BST_UNCHECKED;
	case BM_SETCHECK:
		if (checkable (type))
		{
			// A two-state button has no indeterminate look, so 2 sent to a BS_CHECKBOX is stored
			// as 1.
			UINT check = static_cast<UINT> (wParam) & 3;
			if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
				check = BST_CHECKED;
			if (check != b->check)
			{
				b->check = check;
				redraw (w);
			}
		}
		return 0;
	case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
	case BM_SETSTATE:
		// Mouse moves and key repeats send the same value again and again; comparing first spares
		// a repaint each time.
		if ((wParam != 0) != b->pushed)
		{
			b->pushed = wParam != 0;
			redraw (w);
		}
		return 0;
	case BM_SETSTYLE:
	{
		DWORD style = static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE));
		// The whole low word is replaced, so a flag there such as BS_NOTIFY is lost unless the
		// caller passes it again.
		SetWindowLongW (w, GWL_STYLE, static_cast<LONG> ((style & 0xFFFF0000u) | LOWORD (wParam)));
		if (lParam)
		{
			redraw (w);
			UpdateWindow (w);
		}
		return 0;
	}
	case BM_CLICK:
		if (IsWindowEnabled (w))
			click (w);
		return 0;
	// The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click and
	// has to count as a press too.
	case WM_LBUTTONDOWN:
	case WM_LBUTTONDBLCLK:
		if (type == BS_GROUPBOX)
			return 0;
		SetFocus (w);
		// With the capture, moves and the release reach this window even when the pointer has left
		// it.
		SetCapture (w);
		b->tracking = true;
		SendMessageW (w, BM_SETSTATE, TRUE, 0);
		return 0;
	case WM_MOUSEMOVE:
		if (b->tracking)
		{
			RECT r = clientOf (w);
			POINT p {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
			// Dragging out of the button raises it, and dragging back in presses it again.
			SendMessageW (w, BM_SETSTATE, inside (r, p), 0);
		}
		return 0;
	case WM_LBUTTONUP:
		if (b->tracking)
		{
			RECT r = clientOf (w);
			POINT p {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)};
			// Cleared before the release, because ReleaseCapture triggers WM_CAPTURECHANGED, which
			// would otherwise treat the press as interrupted.
			b->tracking = false;
			ReleaseCapture ();
			SendMessageW (w, BM_SETSTATE, FALSE, 0);
			if (inside (r, p) && IsWindow (w))
				click (w);
		}
		return 0;
	case WM_CAPTURECHANGED:
		// Another window took the capture, so the press ends without a click.
		if (b->tracking && reinterpret_cast<HWND> (lParam) != w)
		{
			b->tracking = false;
			SendMessageW (w, BM_SETSTATE, FALSE, 0);
		}
		return 0;
	case WM_KEYDOWN:
		if (wParam == VK_SPACE && type != BS_GROUPBOX)
			SendMessageW (w, BM_SETSTATE, TRUE, 0);
		return 0;
	case WM_KEYUP:
		// Testing pushed ignores a Space that went down in another window and comes up here.
		if (wParam == VK_SPACE && b->pushed)
		{
			SendMessageW (w, BM_SETSTATE, FALSE, 0);
			click (w);
		}
		return 0;
	case WM_SETFOCUS:
	case WM_KILLFOCUS:
		b->focused = message == WM_SETFOCUS;
		redraw (w);
		if (GetWindowLongW (w, GWL_STYLE) & BS_NOTIFY)
			notifyParent (w, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
		return 0;
	// Nothing needs erasing, since paintButton fills the client area itself.
	case WM_ERASEBKGND: return 1;
	case WM_PAINT: paintButton (w); return 0;
	default: return DefWindowProcW (w, message, wParam, lParam);
	}
}

} // namespace winposix::controls
