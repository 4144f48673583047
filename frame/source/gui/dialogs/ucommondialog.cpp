#include "gui/dialogs/ucommondialog.h"

#include "base/fstring.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ustandarddialog.h"
#include "gui/utranslator.h"

#include <windows.h>

#include <vector>

namespace {

FTranslatedString nameText ("Name");
FTranslatedString passwordText ("Password");

struct LoginState
{
	const char16* message = nullptr;
	bool done = false;
	bool confirmed = false;
	String name;
	String password;
};

LPCWSTR wide (const char16* text)
{
	return reinterpret_cast<LPCWSTR> (text ? text : u"");
}

void readText (HWND dialog, int id, String& out)
{
	HWND control = GetDlgItem (dialog, id);
	int length = control ? GetWindowTextLengthW (control) : 0;
	std::vector<char16> buffer (static_cast<size_t> (length) + 1, 0);
	if (control)
		GetWindowTextW (control, reinterpret_cast<LPWSTR> (buffer.data ()), length + 1);
	out.assign (buffer.data ());
}

LRESULT CALLBACK loginProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	auto* state = reinterpret_cast<LoginState*> (GetWindowLongPtrW (window, GWLP_USERDATA));
	switch (message)
	{
	case WM_COMMAND:
		if (state && (LOWORD (wParam) == IDOK || LOWORD (wParam) == IDCANCEL))
		{
			if (LOWORD (wParam) == IDOK)
			{
				readText (window, UCommonDialog::kLoginName, state->name);
				readText (window, UCommonDialog::kLoginPassword, state->password);
				state->confirmed = true;
			}
			state->done = true;
			return 0;
		}
		break;
	case WM_PAINT:
	{
		// The message row and the field labels.
		PAINTSTRUCT paint;
		HDC dc = BeginPaint (window, &paint);
		SetBkMode (dc, TRANSPARENT);
		RECT row {10, 8, 330, 30};
		if (state && state->message)
			DrawTextW (dc, wide (state->message), -1, &row, DT_LEFT | DT_SINGLELINE);
		row = {10, 38, 150, 60};
		DrawTextW (dc, wide (nameText.get ()), -1, &row, DT_LEFT | DT_SINGLELINE);
		row = {10, 68, 150, 90};
		DrawTextW (dc, wide (passwordText.get ()), -1, &row, DT_LEFT | DT_SINGLELINE);
		EndPaint (window, &paint);
		return 0;
	}
	case WM_CLOSE:
		if (state)
			state->done = true;
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

bool registerLoginClass ()
{
	static bool registered = [] {
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &loginProc;
		windowClass.hInstance = GetModuleHandleW (nullptr);
		windowClass.lpszClassName = wide (UCommonDialog::kLoginClassName);
		return RegisterClassW (&windowClass) != 0;
	}();
	return registered;
}

HWND addControl (HWND parent, const char16* className, const char16* text, DWORD style, int x, int y, int width,
                 int id)
{
	return CreateWindowExW (0, wide (className), wide (text), WS_CHILD | WS_VISIBLE | style, x, y, width, 22, parent,
	                        reinterpret_cast<HMENU> (static_cast<INT_PTR> (id)), GetModuleHandleW (nullptr), nullptr);
}

} // namespace

bool UCommonDialog::askLogin (const char16* title, const char16* message, const char16* initialName,
                              const char16* initialPassword, String& name, String& password)
{
	if (!registerLoginClass ())
		return false;
	HWND dialog = CreateWindowExW (0, wide (kLoginClassName), wide (title), WS_POPUP | WS_CAPTION | WS_VISIBLE, 150,
	                               150, 350, 160, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
	if (!dialog)
		return false;
	LoginState state;
	if (message && *message)
		state.message = message;
	SetWindowLongPtrW (dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&state));

	// The message row stays reserved without a message.
	HWND nameEdit = addControl (dialog, u"EDIT", initialName, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 160, 38, 170,
	                            kLoginName);
	addControl (dialog, u"EDIT", initialPassword, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD, 160, 68, 170,
	            kLoginPassword);
	addControl (dialog, u"BUTTON", StandardTexts::ok.get (), WS_TABSTOP | BS_DEFPUSHBUTTON, 150, 100, 85, IDOK);
	addControl (dialog, u"BUTTON", StandardTexts::cancel.get (), WS_TABSTOP, 245, 100, 85, IDCANCEL);
	SetFocus (nameEdit);

	MSG msg;
	while (!state.done)
	{
		BOOL got = GetMessageW (&msg, nullptr, 0, 0);
		if (got <= 0)
		{
			// A quit request ends the dialog and goes on to the outer loop.
			if (got == 0)
				PostQuitMessage (static_cast<int> (msg.wParam));
			break;
		}
		TranslateMessage (&msg);
		DispatchMessageW (&msg);
	}
	SetWindowLongPtrW (dialog, GWLP_USERDATA, 0);
	DestroyWindow (dialog);

	if (state.confirmed)
	{
		name = state.name;
		password = state.password;
	}
	return state.confirmed;
}

namespace commondialog_text {

// Opens the runner of standard dialogs to the text question.
class TextQuestionDialog: public UStandardDialog
{
public:
	using UStandardDialog::UStandardDialog;
	using UStandardDialog::runAndRelease;
};

} // namespace commondialog_text

bool UCommonDialog::askText (const char16* title, const char16* prompt, const char16* initialText, String& result,
                             int32 /*password*/)
{
	// Least version: the "CommonDialog" template and the password edit of the common dialogs.
	UView* content = new (std::nothrow) UView (URect (0, 0, 350, 60), "");
	if (!content)
		return false;
	String promptText (prompt ? prompt : u"");
	auto* edit = new (std::nothrow) UTextEdit (URect (10, 20, 340, 40), 0x200011, initialText ? initialText : u"",
	                                           promptText.text8 (), 0);
	if (!edit)
	{
		content->release ();
		return false;
	}
	edit->addRef ();  // read after the dialog is gone
	content->addView (edit);
	auto* dialog = new commondialog_text::TextQuestionDialog (content, 0, true, title, nullptr, nullptr);
	edit->takeFocus ();
	bool cancelled = commondialog_text::TextQuestionDialog::runAndRelease (dialog);
	if (!cancelled)
		edit->getText (result);
	edit->release ();
	return !cancelled;
}
