/*
 * Drives text edits in a real native window: a field takes the focus, opens a native edit control,
 * receives typed keys through the message loop, and on closing writes the text to its value or
 * drops it. The fixture makes a desktop if there is none and brings its window to the front, as
 * typed keys go to the focused native field. The typing helpers pump the queue themselves, so a
 * test can check the result at once. Commits are counted through an owner set on the value.
 */
#include "gui/controls/utextedit.h"

#include "base/fwidechar.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/upassworddisplay.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/mstextedit.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"

#include "texttesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

using namespace texttest;

namespace {

// Counts requests to close instead of closing, so the window stays usable for the steps after
// Return or Escape.
class EditWindow: public UWindow
{
public:
	EditWindow (int32 type, int32 style) : UWindow (URect (0, 0, 400, 200), style, "edits"), type (type) {}
	int32 getWindowType () const override { return type; }
	bool close () override
	{
		closed++;
		return true;
	}
	int32 type;
	int closed = 0;
};

// Fields in a window with a native window, on a desktop of their own.
class TextEditTest: public TextFixture
{
protected:
	void SetUp () override
	{
		// Remembered before a window is made, so that TearDown unregisters the window classes only
		// if this test registered them.
		classesWereRegistered = windowClassesRegistered;
		// The desktop comes before the base SetUp, so that it is there for the window and its
		// fields.
		if (!gDesktop)
			desktop = new UDesktop;
		TextFixture::SetUp ();
	}
	void TearDown () override
	{
		// Clearing the focus first closes an open editor while its window and value still exist.
		// Messages left over from the window are pumped out before the desktop goes.
		if (gDesktop)
			gDesktop->clearFocus ();
		TextFixture::TearDown ();
		pump ();
		delete desktop;
		if (!classesWereRegistered && windowClassesRegistered)
		{
			for (const char16* name : {kWindowClassName, kMdiWindowClassName, kOdcWindowClassName})
				UnregisterClassW (asWCHAR (name), instanceHandle);
			// Reset along with the classes, or the next window would count on classes that are no
			// longer there.
			windowClassesRegistered = false;
		}
	}
	UWindow* makeWindow () override
	{
		editWindow = new EditWindow (windowType, windowStyle);
		// If no native window can be made, the window is still returned without one; the first
		// test asserts that it has one.
		if (IPlatformWindow* native = MsWindow::createNativeWindow (editWindow, nullptr))
		{
			editWindow->setPlatformWindow (native);
			// Shown and in front, so that typed keys reach its fields.
			ShowWindow (native->getNativeHandle (), SW_SHOW);
			SetForegroundWindow (native->getNativeHandle ());
		}
		return editWindow;
	}

	template <class Field = UTextEdit>
	Field* place (int32 style, UValue* value, const char8* title = "", int32 fieldWidth = 0)
	{
		auto* field = new Field (URect (10, 10, 160, 30), style, value, title, fieldWidth);
		window->addView (field);
		return field;
	}
	static void pump ()
	{
		MSG message;
		// PeekMessage doesn't wait, so the loop ends once the queue is empty. TranslateMessage is
		// what turns key presses into the character messages an edit control reads.
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		{
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
	}
	// The native field of an editing text edit.
	static HWND fieldOf (UTextEdit* edit)
	{
		// Null when no editor is open, so a handle must be fetched while the edit is still going
		// on.
		auto* native = static_cast<MsTextEdit*> (edit->getEditControl ());
		return native ? native->getWindow () : nullptr;
	}
	// The extended flag tells the keypad Enter from Return, and the arrow keys from those on the
	// keypad.
	static void key (UINT virtualKey, bool extended = false)
	{
		testing_::typeKey (virtualKey, extended);
		pump ();
	}
	static void type (const char16_t* text)
	{
		testing_::typeText (text);
		pump ();
	}

	UDesktop* desktop = nullptr;
	EditWindow* editWindow = nullptr;
	int32 windowType = UWindow::kDocument;
	int32 windowStyle = 0;
	bool classesWereRegistered = false;
};

} // namespace

TEST_F (TextEditTest, AClickOnAnUnfocusedFieldFocusesItAndOpensTheEditor)
{
	ASSERT_NE (window->getNativeHandle (), nullptr);
	UStringValue* value = keep (new UStringValue (u"hello"));
	UTextEdit* edit = place (UTextDisplay::kBorder, value);
	EXPECT_TRUE (edit->isFocusable ());
	EXPECT_TRUE (edit->isPlugTarget ());

	EXPECT_TRUE (edit->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (edit->isFocused ());
	ASSERT_TRUE (edit->isEditing ());
	HWND field = fieldOf (edit);
	ASSERT_NE (field, nullptr);
	EXPECT_EQ (GetParent (field), window->getNativeHandle ());
	EXPECT_TRUE (IsWindowVisible (field));
	EXPECT_EQ (GetFocus (), field);
	EXPECT_EQ (gDesktop->getActiveTextField (), edit);
	int32 start = -1, end = -1;
	EXPECT_TRUE (edit->getSelection (start, end));
	EXPECT_EQ (start, 0);
	EXPECT_EQ (end, 5) << "all of the text selected";
	String shown;
	edit->getText (shown);
	EXPECT_EQ (wide (shown), u"hello");
	EXPECT_TRUE (edit->mouseDown (UPoint (5, 5))) << "a click while editing is taken";

	// A click on the focused field opens it again after it closed.
	edit->endEdit (false, false);
	// Closing the editor doesn't give up the focus, so the next click takes the path of a field
	// that already has it.
	EXPECT_FALSE (edit->isEditing ());
	EXPECT_EQ (gDesktop->getActiveTextField (), nullptr);
	EXPECT_TRUE (edit->isFocused ());
	EXPECT_TRUE (edit->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (edit->isEditing ());
}

TEST_F (TextEditTest, EndingTheEditCommitsByTheTable)
{
	enum End
	{
		kReturn,
		kEnter,
		kFocusOut,
		kEscape
	};
	struct Case
	{
		const char* what;
		int32 style;
		End end;
		bool change;
		int expectedCommits;
		std::u16string expectedText;
	};
	const Case cases[] = {
	    {"Return commits a changed text", 0, kReturn, true, 1, u"new"},
	    {"Return commits even an unchanged text", 0, kReturn, false, 1, u"old"},
	    {"keypad Enter as Return", 0, kEnter, false, 1, u"old"},
	    {"leaving the field commits a change", 0, kFocusOut, true, 1, u"new"},
	    {"leaving the field leaves an unchanged text", 0, kFocusOut, false, 0, u"old"},
	    {"always-notify commits unchanged on leaving", UTextDisplay::kAlwaysNotify, kFocusOut, false, 1, u"old"},
	    {"Escape commits nothing", 0, kEscape, true, 0, u"old"},
	    {"immediate: each key, no second commit on Return", UTextDisplay::kImmediate, kReturn, true, 3, u"new"},
	    {"immediate with always-notify commits again", UTextDisplay::kImmediate | UTextDisplay::kAlwaysNotify, kReturn,
	     true, 4, u"new"},
	    {"Escape keeps what immediate wrote", UTextDisplay::kImmediate, kEscape, true, 3, u"new"},
	};
	// Opening the editor selects the old text, so typing replaces it. The immediate style commits
	// after each of the three keys, giving 3; Return then adds none, unless always-notify makes it
	// 4. Escape drops the typed text but can't take back what immediate has already written.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		Owner* owner = keep (new Owner);
		UStringValue* value = keep (new UStringValue (u"old"));
		value->setOwner (owner, 1, false);
		UTextEdit* edit = place (c.style, value);
		edit->takeFocus ();
		ASSERT_TRUE (edit->isEditing ());
		if (c.change)
			type (u"new");
		switch (c.end)
		{
			case kReturn: key (VK_RETURN); break;
			case kEnter: key (VK_RETURN, true); break;
			case kFocusOut: gDesktop->clearFocus (); break;
			case kEscape: key (VK_ESCAPE); break;
		}
		EXPECT_FALSE (edit->isEditing ());
		EXPECT_EQ (owner->edits, c.expectedCommits);
		EXPECT_EQ (textOf (value), c.expectedText);
		window->removeView (edit);
		edit->release ();
	}
}

TEST_F (TextEditTest, ReturnLeavesTheFieldAndEscapeClearsTheWindowFocus)
{
	UStringValue* value = keep (new UStringValue (u"x"));
	UTextEdit* edit = place (0, value);
	edit->takeFocus ();
	key (VK_RETURN);
	EXPECT_FALSE (edit->isFocused ()) << "the previous focus (none) comes back";
	EXPECT_EQ (editWindow->closed, 0);

	edit->takeFocus ();
	key (VK_ESCAPE);
	EXPECT_EQ (window->getFocusView (), nullptr);
	EXPECT_FALSE (edit->isFocused ());

	edit->setStyle (UTextDisplay::kCloseOnReturnEscape);
	edit->takeFocus ();
	key (VK_ESCAPE);
	EXPECT_EQ (editWindow->closed, 1);
	// The close was only counted, so the focus is cleared to make sure that takeFocus opens a new
	// editor.
	gDesktop->clearFocus ();
	edit->takeFocus ();
	key (VK_RETURN);
	EXPECT_EQ (editWindow->closed, 2);
}

TEST_F (TextEditTest, UpAndDownStepAnIntegerValue)
{
	UIntValue* number = keep (new UIntValue (0, 10));
	number->setIntValue (4);
	UTextEdit* edit = place (0, number);
	edit->takeFocus ();
	// The step goes straight to the value, 4 to 5, without ending the edit; flush then brings the
	// new number into the open field.
	key (VK_UP, true);
	EXPECT_EQ (number->getIntValue (), 5);
	flush ();
	String shown;
	edit->getText (shown);
	EXPECT_EQ (wide (shown), u"5") << "the open field follows the value";
	key (VK_DOWN, true);
	key (VK_DOWN, true);
	EXPECT_EQ (number->getIntValue (), 3);

	// Over a text the key goes to the parent, which has no use for it.
	UStringValue* text = keep (new UStringValue (u"abc"));
	UTextEdit* other = place (0, text);
	EXPECT_FALSE (other->onKeyDown (UKeyCode (0, kKeyUp, 0)));
}

TEST_F (TextEditTest, WhileEditingTheEditMenuIsTheFieldsAndTheValueStays)
{
	UStringValue* value = keep (new UStringValue (u"abc"));
	UTextEdit* edit = place (0, value);
	// Sends one message with a tag and returns the answer: 1 when the edit takes it, 0 when not.
	// The message is released here, so callers pass only its name and tag.
	auto ask = [edit] (const char8* id, int64 tag) {
		FMessage* message = new FMessage (id);
		message->setInt64 ("Tag", tag);
		int32 answer = edit->handleMessage (message);
		message->release ();
		return answer;
	};
	EXPECT_EQ (ask ("MenuCanSelect", 10), 0);
	edit->takeFocus ();
	EXPECT_EQ (ask ("MenuCanSelect", 10), 1);
	EXPECT_EQ (ask ("MenuCanSelect", 16), 0);
	EXPECT_EQ (ask ("MenuSelect", 3), 1);

	// Binding another value is ignored while editing.
	UStringValue* other = keep (new UStringValue (u"zzz"));
	edit->setValue (other);
	EXPECT_EQ (edit->getValue (), value);

	// "SyncValue" hands the typed text over without ending the edit.
	type (u"q");
	EXPECT_EQ (ask ("SyncValue", 0), 1);
	EXPECT_EQ (textOf (value), u"q");
	EXPECT_TRUE (edit->isEditing ());
}

TEST_F (TextEditTest, FocusKeyCommandsMoveTheFocus)
{
	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager, nullptr);
	UKeyCode forward (0, kKeyF13, 0);
	// The command manager is one shared instance and may already have this key, so it is bound
	// only when missing.
	if (!manager->findKeyCommand (forward))
	{
		ASSERT_TRUE (manager->addKeyCommand ("Focus", "Fore", forward));
	}
	window->UView::show ();  // the focus moves among shown views only
	UTextEdit* first = place (0, keep (new UStringValue (u"1")));
	UTextEdit* second = place (0, keep (new UStringValue (u"2")));
	first->takeFocus ();
	// One key press moves the focus, which closes the first editor and opens the second.
	EXPECT_TRUE (first->onKeyDown (forward));
	EXPECT_TRUE (second->isFocused ());
	EXPECT_FALSE (first->isEditing ());
	EXPECT_TRUE (second->isEditing ());
	EXPECT_FALSE (second->onKeyDown (UKeyCode (0, kKeyF13 + 1, 0))) << "an unbound key is not taken";
}

TEST_F (TextEditTest, ClickStylesDecideWhatOpensTheEditor)
{
	// A field opened by a right or double click isn't focusable, and of these two styles only the
	// right-click one sets the view flag. Going back to style 0 makes the field focusable again.
	UTextEdit* rightOnly = place (UTextDisplay::kRightClick, keep (new UStringValue (u"r")));
	EXPECT_FALSE (rightOnly->isFocusable ());
	EXPECT_TRUE (rightOnly->getViewFlags () & UView::kTakesRightClicks);
	UTextEdit* doubleClick = place (UTextDisplay::kDoubleClick, keep (new UStringValue (u"d")));
	EXPECT_FALSE (doubleClick->isFocusable ());
	EXPECT_FALSE (doubleClick->getViewFlags () & UView::kTakesRightClicks);
	doubleClick->setStyle (0);
	EXPECT_TRUE (doubleClick->isFocusable ());
}

TEST_F (TextEditTest, ADisabledValueTakesNoCommit)
{
	UStringValue* value = keep (new UStringValue (u"keep"));
	UTextEdit* edit = place (0, value);
	edit->takeFocus ();
	type (u"gone");
	// Disabled only after typing, so that the editor is open and the refusal is met at the commit.
	value->setEnabled (false);
	key (VK_RETURN);
	EXPECT_EQ (textOf (value), u"keep");
}

TEST_F (TextEditTest, WithoutANativeWindowTheFieldStaysIdle)
{
	// Not put in a window, so there is no native parent for an editor and the test releases the
	// field itself.
	UTextEdit* loose = new UTextEdit (URect (0, 0, 100, 20), 0, u"text", "", 0);
	EXPECT_FALSE (loose->beginEdit ());
	EXPECT_FALSE (loose->isEditing ());
	loose->setText (u"other");
	EXPECT_EQ (textOf (loose->getValue ()), u"other") << "committed straight to the value";
	loose->release ();
}

TEST_F (TextEditTest, RemovalFromTheWindowEndsTheEditWithoutCommit)
{
	Owner* owner = keep (new Owner);
	UStringValue* value = keep (new UStringValue (u"old"));
	value->setOwner (owner, 1, false);
	UTextEdit* edit = place (0, value);
	edit->takeFocus ();
	type (u"new");
	// Fetched before the removal, since fieldOf gives null once the editor is gone.
	HWND field = fieldOf (edit);
	edit->removedFromWindow (window);
	EXPECT_FALSE (edit->isEditing ());
	EXPECT_FALSE (IsWindow (field));
	EXPECT_EQ (textOf (value), u"old");
}

TEST_F (TextEditTest, PasswordFieldDrawsStarsAndItsUnitInClear)
{
	UStringValue* value = keep (new UStringValue (u"abc"));
	auto* password = place<UPasswordDisplay> (0, value);
	password->setUnit (u"pw");
	paint (password);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u"*** pw"}));
	EXPECT_FALSE (password->isMasking ()) << "the mark is borrowed only while drawing";

	value->setString (u"");
	// With no characters to mask, the separating space and the unit are still drawn.
	paint (password);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u" pw"}));

	// Only drawing masks: the text and the open field are clear.
	value->setString (u"secret");
	String text;
	password->getText (text);
	EXPECT_EQ (wide (text), u"secret");
	password->takeFocus ();
	ASSERT_TRUE (password->isEditing ());
	char16 native[16] = {};
	GetWindowTextW (fieldOf (password), asWCHAR (native), 16);
	EXPECT_EQ (std::u16string (native), u"secret");
	EXPECT_TRUE (password->isKindOf ("UTextEdit"));
}

TEST_F (TextEditTest, LabeledFieldShowsItsHintOnlyWhenItFits)
{
	int32 hintWidth = widthIn ("data", u"Search");
	auto* field = new ULabeledTextEdit (URect (10, 10, 10 + hintWidth + 4, 30), ULabeledTextEdit::kHover,
	                                    keep (new UStringValue (u"")), "", 0, nullptr, u"Search");
	window->addView (field);
	EXPECT_EQ (field->getLabelStringWidth (), hintWidth);
	paint (field);
	// The emptiness check comes first because back on an empty list is undefined. The frame is 4
	// pixels wider than the hint, so only the missing hover keeps it away.
	EXPECT_TRUE (device->strings ().empty () || device->strings ().back () != u"Search") << "no hint without hover";

	EXPECT_TRUE (field->onMouseEnter (UPoint (1, 1)));
	paint (field);
	ASSERT_FALSE (device->texts.empty ());
	EXPECT_EQ (device->texts.back ().text, u"Search");
	EXPECT_EQ (device->texts.back ().color, 0xFF8C8C8Cu);

	// Two pixels narrower than the hint, with the mouse still over the field, so only the width
	// can hide it.
	field->setFrame (URect (10, 10, 10 + hintWidth - 2, 30));
	paint (field);
	EXPECT_TRUE (device->strings ().empty () || device->strings ().back () != u"Search") << "too wide, hidden";
	EXPECT_TRUE (field->onMouseLeave (UPoint (1, 1)));

	field->setStyle (0);
	EXPECT_FALSE (field->onMouseEnter (UPoint (1, 1))) << "only the style hover follows the mouse";
}
