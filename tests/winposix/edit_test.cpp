// The "EDIT" class as the framework's text fields use it: a subclassed
// single-line field that takes typing, the clipboard, limits and a password
// character, and a multi-line field.

#include "window_fixture.h"

#include <string>

using namespace wintest;

// Not yet in the headers: the password character of an edit.
constexpr UINT kSetPasswordChar = 0x00CC;
constexpr UINT kGetPasswordChar = 0x00D2;

namespace {

// Fixture for edit fields that are children of one visible popup. Tests send messages directly or
// type through the input queue; typed input shows in a field only once pump has dispatched it.
class EditField : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
		parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (100, 100, 400, 300));
		// The parent comes to the foreground so that a field given the focus can receive typed
		// keys; pump then clears the messages this causes.
		SetForegroundWindow (parent);
		pump ();
	}
	HWND edit (const char16_t* text, DWORD style)
	{
		return CreateWindowExW (0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 22, parent, nullptr,
		                        nullptr, nullptr);
	}
	// Empties the queue without waiting. TranslateMessage posts WM_CHAR for a key press to the
	// same queue, so the loop also picks up the characters it produces itself.
	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
	}
	static std::u16string textOf (HWND w)
	{
		// The size includes the terminator, so at most 255 characters come back; longer text would
		// be cut.
		char16_t buffer[256];
		int n = GetWindowTextW (w, buffer, 256);
		return std::u16string (buffer, static_cast<size_t> (n));
	}

	HWND parent = nullptr;
};

} // namespace

TEST_F (EditField, APasswordFieldKeepsItsTextOffTheClipboard)
{
	HWND plain = edit (u"visible", ES_AUTOHSCROLL);
	// The range 0 to -1 selects the whole text. Copying it puts a known value on the clipboard,
	// which a leak from the password field would replace.
	SendMessageW (plain, EM_SETSEL, 0, -1);
	SendMessageW (plain, WM_COPY, 0, 0);

	HWND secret = edit (u"hidden", ES_AUTOHSCROLL | ES_PASSWORD);
	EXPECT_EQ (SendMessageW (secret, kGetPasswordChar, 0, 0), u'*');
	SendMessageW (secret, EM_SETSEL, 0, -1);
	SendMessageW (secret, WM_COPY, 0, 0);
	SendMessageW (secret, WM_CUT, 0, 0);
	EXPECT_EQ (textOf (secret), u"hidden") << "no cut either";
	// Position 7 is the end of "visible", with nothing selected, so the paste appends instead of
	// replacing.
	SendMessageW (plain, EM_SETSEL, 7, 7);
	SendMessageW (plain, WM_PASTE, 0, 0);
	EXPECT_EQ (textOf (plain), u"visiblevisible") << "the clipboard still holds the plain text";

	// Typing and pasting reach a masked field as any other.
	SendMessageW (secret, EM_SETSEL, 6, 6);
	SendMessageW (secret, WM_PASTE, 0, 0);
	EXPECT_EQ (textOf (secret), u"hiddenvisible");

	// Without a password character the text shows and copies again.
	SendMessageW (secret, kSetPasswordChar, 0, 0);
	EXPECT_EQ (SendMessageW (secret, kGetPasswordChar, 0, 0), 0);
	EXPECT_FALSE (GetWindowLongW (secret, GWL_STYLE) & ES_PASSWORD);
	// The field now holds "hiddenvisible"; characters 0 to 6 are just "hidden".
	SendMessageW (secret, EM_SETSEL, 0, 6);
	SendMessageW (secret, WM_COPY, 0, 0);
	// With everything selected the paste replaces the text, so the result is exactly what was
	// copied.
	SendMessageW (plain, EM_SETSEL, 0, -1);
	SendMessageW (plain, WM_PASTE, 0, 0);
	EXPECT_EQ (textOf (plain), u"hidden");
}

TEST_F (EditField, ASubclassedFieldSeesKeysAndCharactersFirst)
{
	HWND field = edit (u"", ES_AUTOHSCROLL);
	// These are static because a lambda converts to a WNDPROC only if it captures nothing. They
	// outlive the test, hence the clear below.
	static WNDPROC classProc = nullptr;
	static std::vector<UINT> seen;
	seen.clear ();
	auto proc = [] (HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
		if (m == WM_KEYDOWN || m == WM_CHAR)
			seen.push_back (m);
		// Swallows the letter q.
		if (m == WM_CHAR && wp == u'q')
			return 0;
		// Everything not swallowed goes on to the previous procedure, without which the field
		// would neither store nor draw text.
		return CallWindowProcW (classProc, w, m, wp, lp);
	};
	// The unary plus turns the lambda into a plain function pointer. The call returns the
	// procedure it replaces, which the lambda needs for forwarding.
	classProc = reinterpret_cast<WNDPROC> (SetWindowLongPtrW (field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (+proc)));
	SetFocus (field);
	testing_::typeText (u"aqb");
	pump ();
	EXPECT_EQ (textOf (field), u"ab");
	EXPECT_FALSE (seen.empty ());
	// Puts the class procedure back, so later messages, such as those of destruction, bypass the
	// lambda.
	SetWindowLongPtrW (field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (classProc));
}

TEST_F (EditField, LimitsBindTypingAndAllBitsLiftThem)
{
	HWND field = edit (u"", ES_AUTOHSCROLL);
	SetFocus (field);
	// With a limit of 2, "ab" fits and the "c" is dropped.
	SendMessageW (field, EM_LIMITTEXT, 2, 0);
	testing_::typeText (u"abc");
	pump ();
	EXPECT_EQ (textOf (field), u"ab");
	SendMessageW (field, EM_LIMITTEXT, static_cast<WPARAM> (-1), 0);
	EXPECT_EQ (static_cast<UINT> (SendMessageW (field, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu) << "the most a single line holds";
	// The caret still stands after "ab", so the new letters are appended.
	testing_::typeText (u"cd");
	pump ();
	EXPECT_EQ (textOf (field), u"abcd");
}

TEST_F (EditField, AMultiLineFieldKeepsItsLineBreaks)
{
	// One line high: without ES_AUTOVSCROLL Windows takes no line beyond the bottom.
	HWND field = edit (u"one\r\ntwo", ES_MULTILINE | ES_AUTOVSCROLL);
	EXPECT_EQ (SendMessageW (field, EM_GETLINECOUNT, 0, 0), 2);
	EXPECT_EQ (SendMessageW (field, EM_LINEINDEX, 1, 0), 5);
	// The caret goes between "one" and its break, so Enter inserts a second "\r\n" there and
	// leaves an empty line in the middle.
	SendMessageW (field, EM_SETSEL, 3, 3);
	SetFocus (field);
	testing_::typeKey (VK_RETURN);
	pump ();
	EXPECT_EQ (textOf (field), u"one\r\n\r\ntwo");
	HWND single = edit (u"a\r\nb", ES_AUTOHSCROLL);
	EXPECT_EQ (textOf (single), u"a\r\nb") << "a single line keeps the text it is given";
}
