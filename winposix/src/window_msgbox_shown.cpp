// A message box a person answers: a window of its own with the text and the
// buttons, modal to its owner, shown while the windows are on a display.

#include "window_msgbox_shown.h"

#include <algorithm>
#include <string>

namespace winposix {

namespace {

// Shows a message box as a real window and waits for the answer in a message loop of its own.
// showMessageBoxWindow keeps this state on its stack and passes its address through window
// creation; boxProc finds it in the window's user data, and sets the answer and the done flag. The
// procedure never destroys the box: the loop sees the flag, ends and destroys it, so the state
// outlives the window.
struct BoxState
{
	int answer = 0;
	bool done = false;
	std::u16string text;
	int cancel = 0;  // what closing the box answers: 0 when it cannot be closed
};

const char16_t* buttonText (int id)
{
	switch (id)
	{
	case IDOK: return u"OK";
	case IDCANCEL: return u"Cancel";
	case IDABORT: return u"&Abort";
	case IDRETRY: return u"&Retry";
	case IDIGNORE: return u"&Ignore";
	case IDYES: return u"&Yes";
	case IDNO: return u"&No";
	case IDTRYAGAIN: return u"&Try Again";
	case IDCONTINUE: return u"&Continue";
	default: return u"";
	}
}

constexpr int margin = 16;
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 24;
constexpr int buttonGap = 8;

LRESULT CALLBACK boxProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Null until WM_NCCREATE has stored it, so the cases below test it before use.
	auto* state = reinterpret_cast<BoxState*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	switch (message)
	{
	case WM_NCCREATE:
		SetWindowLongPtrW (window, GWLP_USERDATA,
		                   reinterpret_cast<LONG_PTR> (reinterpret_cast<CREATESTRUCTW*> (lParam)->lpCreateParams));
		// Creation continues only if WM_NCCREATE returns TRUE, which is left to the default
		// procedure.
		break;
	case WM_PAINT:
	{
		PAINTSTRUCT ps;
		HDC dc = BeginPaint (window, &ps);
		RECT client;
		GetClientRect (window, &client);
		FillRect (dc, &client, GetSysColorBrush (COLOR_BTNFACE));
		if (state)
		{
			HGDIOBJ old = SelectObject (dc, GetStockObject (DEFAULT_GUI_FONT));
			SetBkMode (dc, TRANSPARENT);
			SetTextColor (dc, GetSysColor (COLOR_WINDOWTEXT));
			// Leaves out the button row and a margin on both sides of it, matching the height
			// computed in showMessageBoxWindow.
			RECT text {margin, margin, client.right - margin, client.bottom - margin - buttonHeight - margin};
			DrawTextW (dc, reinterpret_cast<LPCWSTR> (state->text.c_str ()), -1, &text, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
			SelectObject (dc, old);
		}
		EndPaint (window, &ps);
		return 0;
	}
	case WM_COMMAND:
		if (state && HIWORD (wParam) == BN_CLICKED)
		{
			// The low word is the button's control ID, which is the answer itself.
			state->answer = LOWORD (wParam);
			state->done = true;
		}
		return 0;
	case WM_CLOSE:
		// With no cancel answer, as for Yes/No, the request is swallowed and the box stays open.
		if (state && state->cancel)
		{
			state->answer = state->cancel;
			state->done = true;
		}
		return 0;
	default: break;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

} // namespace

int showMessageBoxWindow (HWND owner, const std::u16string& text, const std::u16string& caption, UINT type,
                          const std::vector<int>& buttons, int defaultAnswer)
{
	// The class is registered once per process; if that fails, every call returns the default
	// answer.
	static const bool registered = [] {
		WNDCLASSW wc {};
		wc.lpfnWndProc = boxProc;
		wc.hCursor = LoadCursorW (nullptr, IDC_ARROW);
		wc.lpszClassName = u"WinposixMessageBox";
		return RegisterClassW (&wc) != 0;
	}();
	if (!registered)
		return defaultAnswer;
	BoxState state;
	state.text = text;
	for (int id : buttons)
		if (id == IDCANCEL)
			state.cancel = IDCANCEL;
	// A lone button is also what closing answers, so an OK box can be closed with IDOK.
	if (buttons.size () == 1)
		state.cancel = buttons[0];

	// As wide as the text wants, within reason; as high as it wraps.
	int count = static_cast<int> (buttons.size ());
	int buttonsWidth = count * buttonWidth + (count - 1) * buttonGap;
	// DT_CALCRECT wraps the text at 480 and writes the size it needs back into the rectangle
	// without drawing. It must use the same font and wrapping flags as WM_PAINT.
	RECT measure {0, 0, 480, 0};
	HDC screen = GetDC (nullptr);
	HGDIOBJ old = SelectObject (screen, GetStockObject (DEFAULT_GUI_FONT));
	DrawTextW (screen, reinterpret_cast<LPCWSTR> (text.c_str ()), -1, &measure, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
	SelectObject (screen, old);
	ReleaseDC (nullptr, screen);
	// Three buttons need 3 * 80 + 2 * 8 = 256, so with narrower text the client is 288 wide. The
	// height has three margins: above the text, between text and buttons, and below the buttons;
	// text 16 high gives 88.
	int clientWidth = std::max<int> (measure.right, buttonsWidth) + 2 * margin;
	int clientHeight = static_cast<int> (measure.bottom) + 3 * margin + buttonHeight;
	DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
	RECT frame {0, 0, clientWidth, clientHeight};
	AdjustWindowRectEx (&frame, style, FALSE, WS_EX_DLGMODALFRAME);
	int width = frame.right - frame.left, height = frame.bottom - frame.top;
	// The box is centred on the owner, or on the screen if the owner is missing, hidden or
	// minimized.
	RECT around {0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN)};
	if (owner && IsWindowVisible (owner) && !IsIconic (owner))
		GetWindowRect (owner, &around);
	int x = around.left + ((around.right - around.left) - width) / 2;
	int y = around.top + ((around.bottom - around.top) - height) / 2;
	DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
	HWND box = CreateWindowExW (exStyle, u"WinposixMessageBox", reinterpret_cast<LPCWSTR> (caption.c_str ()), style, x, y,
	                            width, height, owner, nullptr, nullptr, &state);
	if (!box)
		return defaultAnswer;
	// In the example of 288 by 88, the buttons start at 16, 104 and 192, and their top is at 48.
	int bx = (clientWidth - buttonsWidth) / 2, by = clientHeight - margin - buttonHeight;
	HWND defaultButton = nullptr;
	for (int id : buttons)
	{
		bool isDefault = id == defaultAnswer;
		HWND b = CreateWindowExW (0, u"BUTTON", reinterpret_cast<LPCWSTR> (buttonText (id)),
		                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), bx,
		                          by, buttonWidth, buttonHeight, box, reinterpret_cast<HMENU> (static_cast<intptr_t> (id)),
		                          nullptr, nullptr);
		if (isDefault)
			defaultButton = b;
		bx += buttonWidth + buttonGap;
	}
	ShowWindow (box, SW_SHOW);
	SetFocus (defaultButton ? defaultButton : box);

	// The box's own loop: Return answers the default button, Escape closes.
	MSG msg;
	// The null filter takes messages for the thread's other windows too, so they keep painting
	// while the box is open.
	while (!state.done && GetMessageW (&msg, nullptr, 0, 0) > 0)
	{
		// Return and Escape are handled only for the box and its children; other windows receive
		// their keys as usual.
		bool ours = msg.hwnd == box || IsChild (box, msg.hwnd);
		if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN)
		{
			HWND focus = GetFocus ();
			// Return answers the focused button, and the default one if the focus is outside the
			// buttons.
			int id = focus && IsChild (box, focus) ? GetDlgCtrlID (focus) : defaultAnswer;
			state.answer = id ? id : defaultAnswer;
			state.done = true;
			continue;
		}
		if (ours && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
		{
			// Goes through WM_CLOSE, so Escape obeys the same rule on whether the box can be
			// closed.
			SendMessageW (box, WM_CLOSE, 0, 0);
			continue;
		}
		if (msg.message == WM_QUIT)
		{
			PostQuitMessage (static_cast<int> (msg.wParam));
			break;
		}
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
	// The loop can end without an answer, when GetMessageW returns 0 or an error; the default
	// answer then stands in.
	if (!state.done)
		state.answer = defaultAnswer;
	DestroyWindow (box);
	return state.answer;
}

} // namespace winposix
