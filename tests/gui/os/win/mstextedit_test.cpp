/*
 * Exercises the native edit field that a UTextEdit opens while it has the focus, using real window
 * handles and typed keys. The fixture makes a desktop if none exists and a shown native window;
 * place puts a text edit into that window, and open gives it the focus and hands back the field.
 * Typed keys take effect only once pump has emptied the message queue, so the tests pump before
 * they read the field's text or selection. The window class registration is shared by the whole
 * process, and TearDown undoes it only when it happened during the test.
 */
#include "gui/os/win/mstextedit.h"

#include "gui/app/udesktop.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"

#include "../../controls/texttesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
#include "windows/widecalls.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

using namespace texttest;

namespace {

class MsTextEditTest: public TextFixture
{
protected:
	void SetUp () override
	{
		// Noted before the desktop and window are made, since making them may register the
		// classes. TearDown compares against this and leaves alone a registration that was already
		// there.
		classesWereRegistered = windowClassesRegistered;
		if (!gDesktop)
			desktop = new UDesktop;
		TextFixture::SetUp ();
	}
	void TearDown () override
	{
		// The focus goes first, while the window and its edit still exist, so that an open field
		// is ended before the base class takes the window down.
		if (gDesktop)
			gDesktop->clearFocus ();
		TextFixture::TearDown ();
		// Null when a desktop existed before the test, and then the delete does nothing and that
		// desktop stays.
		delete desktop;
		if (!classesWereRegistered && windowClassesRegistered)
		{
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (name, instanceHandle);
			windowClassesRegistered = false;
		}
	}
	UWindow* makeWindow () override
	{
		UWindow* made = new UWindow (URect (0, 0, 400, 200), 0, "native");
		if (IPlatformWindow* native = MsWindow::createNativeWindow (made, nullptr))
		{
			made->setPlatformWindow (native);
			// Shown and in front, so that typed keys reach its fields.
			ShowWindow (native->getNativeHandle (), SW_SHOW);
			SetForegroundWindow (native->getNativeHandle ());
		}
		return made;
	}
	UTextEdit* place (UValue* value, int32 style = 0)
	{
		auto* edit = new UTextEdit (URect (10, 10, 160, 30), style, value, "", 0);
		window->addView (edit);
		return edit;
	}
	// Taking the focus is what creates the edit control, so the order of the two calls matters.
	// The result is null when no control came up, which the callers assert against before using
	// it.
	MsTextEdit* open (UTextEdit* edit)
	{
		edit->takeFocus ();
		return static_cast<MsTextEdit*> (edit->getEditControl ());
	}
	// Empties the thread's queue without waiting. TranslateMessage is needed because it turns
	// key-down messages into the WM_CHAR messages that carry the typed text.
	static void pump ()
	{
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
	}
	static std::u16string textIn (HWND field)
	{
		// The size passed below counts the terminator, so texts of more than 63 characters come
		// back cut.
		char16 text[64] = {};
		GetWindowTextW (field, text, 64);
		return text;
	}

	UDesktop* desktop = nullptr;
	bool classesWereRegistered = false;
};

// A COLORREF has eight bits for each channel, so only the high byte of each is kept: 0x2020
// becomes 0x20.
COLORREF refOf (const UColor& c)
{
	return RGB (c.red >> 8, c.green >> 8, c.blue >> 8);
}

} // namespace

TEST_F (MsTextEditTest, TheFieldLiesOverTheTextWithTheValuesText)
{
	UTextEdit* edit = place (keep (new UStringValue (u"value")));
	edit->setAlignment (UTextDisplay::kRight);
	MsTextEdit* field = open (edit);
	ASSERT_NE (field, nullptr);
	HWND handle = field->getWindow ();
	EXPECT_EQ (textIn (handle), u"value");
	EXPECT_EQ (GetWindowLongW (handle, GWL_STYLE) & (WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT),
	           static_cast<LONG> (WS_CHILD | ES_AUTOHSCROLL | ES_RIGHT));
	EXPECT_EQ (SendMessageW (handle, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
	EXPECT_EQ (MsTextEdit::fromWindow (handle), field);
	RECT placed {};
	GetWindowRect (handle, &placed);
	POINT origin {0, 0};
	ClientToScreen (window->getNativeHandle (), &origin);
	EXPECT_EQ (placed.left - origin.x, 10) << "right-aligned text has no inset without border";
	EXPECT_LE (placed.right - origin.x, 160);

	// The parent's colour answer comes from the field.
	HDC dc = GetDC (handle);
	EXPECT_EQ (MsTextEdit::colorField (handle, dc), field->getBrush ());
	EXPECT_EQ (MsTextEdit::colorField (window->getNativeHandle (), dc), nullptr);
	EXPECT_EQ (SendMessageW (window->getNativeHandle (), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM> (dc),
	                         reinterpret_cast<LPARAM> (handle)),
	           reinterpret_cast<LRESULT> (field->getBrush ()));
	EXPECT_EQ (GetTextColor (dc), field->getTextColor ());
	ReleaseDC (handle, dc);

	// Ending the edit unsubclasses and destroys the window.
	edit->endEdit (false, false);
	EXPECT_FALSE (IsWindow (handle));
}

TEST_F (MsTextEditTest, TextAndBackgroundOfOneBrightnessAreTakenApart)
{
	struct Case
	{
		uint32 text;
		uint32 background;
		bool shifted;
	};
	// Black on black and 0xF0 on 0xE0 are too close and move the background; 0x20 on 0xF0 is far
	// enough apart and stays. The text colour is kept in all three cases.
	const Case cases[] = {
	    {0xFF000000, 0xFF000000, true},
	    {0xFF202020, 0xFFF0F0F0, false},
	    {0xFFF0F0F0, 0xFFE0E0E0, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.background);
		// Transparent, so that the display itself does not set the text apart.
		UTextEdit* edit = place (keep (new UStringValue (u"x")), UTextDisplay::kTransparent);
		UFont font;
		font.setColor (UColor (c.text));
		edit->setFont (font);
		edit->setBackgroundBrush (UBrush (UColor (c.background)));
		MsTextEdit* field = open (edit);
		ASSERT_NE (field, nullptr);
		UColor expected (c.background);
		if (c.shifted)
			expected.contrastShift (1.0f);
		EXPECT_EQ (field->getBackColor (), refOf (expected));
		EXPECT_EQ (field->getTextColor (), refOf (UColor (c.text)));
		if (c.shifted && c.background == 0xFF000000)
		{
			int32 h = 0, s = 0, l = 0;
			expected.getHSL (h, s, l);
			EXPECT_EQ (l, 175);
		}
		// The field is closed before its view leaves the window, and the next round then starts
		// with no edit focused.
		gDesktop->clearFocus ();
		window->removeView (edit);
		edit->release ();
	}
}

TEST_F (MsTextEditTest, ADisabledValueIgnoresTypingButTheCaretMoves)
{
	UStringValue* value = keep (new UStringValue (u"fixed"));
	UTextEdit* edit = place (value);
	MsTextEdit* field = open (edit);
	ASSERT_NE (field, nullptr);
	HWND handle = field->getWindow ();
	value->setEnabled (false);
	// The caret stands behind the last letter, so a Backspace that got through would remove the d.
	SendMessageW (handle, EM_SETSEL, 5, 5);
	testing_::typeText (u"ab");
	testing_::typeKey (VK_BACK);
	testing_::typeKey (VK_DELETE, true);
	pump ();
	SendMessageW (handle, WM_PASTE, 0, 0);
	EXPECT_EQ (textIn (handle), u"fixed");
	// Left takes the caret from 5 to 4, between e and d. That is why the Backspace after enabling
	// removes the e and leaves "fixd".
	testing_::typeKey (VK_LEFT, true);
	pump ();
	int32 start = -1, end = -1;
	EXPECT_TRUE (field->getSelection (start, end));
	EXPECT_EQ (start, 4);
	EXPECT_EQ (end, 4);

	value->setEnabled (true);
	testing_::typeKey (VK_BACK);
	pump ();
	EXPECT_EQ (textIn (handle), u"fixd");
}

TEST_F (MsTextEditTest, TheKeypadTypesDigitsWithNumLockOff)
{
	// The low bit of GetKeyState is the toggle state. With Num Lock on, the keypad would not send
	// VK_CLEAR for its 5.
	ASSERT_EQ (GetKeyState (VK_NUMLOCK) & 1, 0);
	UStringValue* value = keep (new UStringValue (u""));
	// With kImmediate the value is expected to hold the digit while the field is still open; the
	// test never ends the edit.
	UTextEdit* edit = place (value, UTextDisplay::kImmediate);
	MsTextEdit* field = open (edit);
	ASSERT_NE (field, nullptr);
	testing_::typeKey (VK_CLEAR);  // keypad 5 without Num Lock
	pump ();
	EXPECT_EQ (textIn (field->getWindow ()), u"5");
	EXPECT_EQ (textOf (value), u"5") << "the field told its owner";
}

TEST_F (MsTextEditTest, NoFieldWithoutANativeWindow)
{
	auto* loose = new UTextEdit (URect (0, 0, 50, 20), 0, u"x", "", 0);
	EXPECT_EQ (createPlatformTextEdit (loose, URect (0, 0, 50, 20)), nullptr);
	EXPECT_EQ (createPlatformTextEdit (nullptr, URect (0, 0, 50, 20)), nullptr);
	loose->release ();
}
