// The control classes: registration, the common controls, and what the
// controls share (notifications, colours, simple drawing).

#include "controls.h"

namespace winposix::controls {

namespace {

// Builds the window classes of the controls and holds the small helpers with which their window
// procedures draw and notify. registerUserControls hands three classes to a callback, while
// InitCommonControls adds the progress bar and the tooltip under the user lock. Each class built
// here reserves one pointer of window bytes, the slot where stateOf and lifecycle keep a control's
// state; without it that state would have no place.
WNDCLASSEXW controlClass (const char16_t* name, WNDPROC proc, UINT style)
{
	WNDCLASSEXW wc {};
	wc.cbSize = sizeof (wc);
	wc.style = style | CS_GLOBALCLASS;
	wc.lpfnWndProc = proc;
	wc.cbWndExtra = sizeof (void*);
	wc.hCursor = standardCursor (IDC_ARROW);
	wc.lpszClassName = name;
	return wc;
}

} // namespace

void registerUserControls (std::shared_ptr<WindowClass> (*add) (const WNDCLASSEXW&))
{
	add (controlClass (u"BUTTON", buttonProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW));
	add (controlClass (u"SCROLLBAR", scrollBarProc, CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW));
	WNDCLASSEXW edit = controlClass (u"EDIT", editProc, CS_DBLCLKS | CS_PARENTDC);
	edit.hCursor = standardCursor (IDC_IBEAM);
	add (edit);
}

void notifyParent (HWND control, WORD code)
{
	// The message is sent, not posted, so the parent's handler has finished by the time this
	// returns.
	HWND parent = GetParent (control);
	if (parent)
		SendMessageW (parent, WM_COMMAND, MAKEWPARAM (GetDlgCtrlID (control), code), reinterpret_cast<LPARAM> (control));
}

HBRUSH parentBrush (HWND control, HDC dc, UINT message)
{
	HWND parent = GetParent (control);
	HBRUSH brush = parent ? reinterpret_cast<HBRUSH> (SendMessageW (parent, message, reinterpret_cast<WPARAM> (dc),
	                                                                   reinterpret_cast<LPARAM> (control)))
	                      : nullptr;
	if (brush)
		return brush;
	// What the default procedure would have answered.
	return reinterpret_cast<HBRUSH> (DefWindowProcW (control, message, reinterpret_cast<WPARAM> (dc),
	                                                 reinterpret_cast<LPARAM> (control)));
}

void fillColour (HDC dc, const RECT& r, int colour) { FillRect (dc, &r, GetSysColorBrush (colour)); }

void frame (HDC dc, const RECT& r, int topLeft, int bottomRight)
{
	// An empty rectangle has no edge, and the strips below would draw outside it.
	if (r.right <= r.left || r.bottom <= r.top)
		return;
	// The top and left strips come first, so the two shared corners end in the bottomRight colour:
	// in {0, 0, 10, 5} the pixel (9, 0) is painted twice.
	fillColour (dc, {r.left, r.top, r.right, r.top + 1}, topLeft);
	fillColour (dc, {r.left, r.top, r.left + 1, r.bottom}, topLeft);
	fillColour (dc, {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
	fillColour (dc, {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

RECT clientOf (HWND window)
{
	// Stays empty if the call fails, and inside then rejects each point.
	RECT r {0, 0, 0, 0};
	GetClientRect (window, &r);
	return r;
}

// Right and bottom are exclusive: in {0, 0, 10, 10} the point (9, 5) is inside and (10, 5) is not.
bool inside (const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool isClass (HWND window, const char16_t* name)
{
	char16_t actual[64];
	int n = GetClassNameW (window, actual, 64);
	std::u16string a (actual, static_cast<size_t> (n)), b (name);
	CharLowerBuffW (a.data (), static_cast<DWORD> (a.size ()));
	CharLowerBuffW (b.data (), static_cast<DWORD> (b.size ()));
	return a == b;
}

} // namespace winposix::controls

using namespace winposix;

BOOL InitCommonControlsEx (const INITCOMMONCONTROLSEX* init)
{
	// The size is the one field read; whichever classes the caller asks for, both are registered.
	if (!init || init->dwSize != sizeof (INITCOMMONCONTROLSEX))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	InitCommonControls ();
	return TRUE;
}

void InitCommonControls ()
{
	UserLock lock;
	findClass (u"MDICLIENT");  // the system classes come first
	WNDCLASSEXW progress {};
	progress.cbSize = sizeof (progress);
	progress.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
	progress.lpfnWndProc = controls::progressProc;
	progress.cbWndExtra = sizeof (void*);
	progress.lpszClassName = PROGRESS_CLASSW;
	addSystemClass (progress);
	// The copy takes over the size and the window bytes, so progress must be filled in before this
	// line.
	WNDCLASSEXW tooltip = progress;
	tooltip.style = CS_GLOBALCLASS | CS_SAVEBITS | CS_DBLCLKS;
	tooltip.lpfnWndProc = controls::tooltipProc;
	tooltip.lpszClassName = TOOLTIPS_CLASSW;
	addSystemClass (tooltip);
}
