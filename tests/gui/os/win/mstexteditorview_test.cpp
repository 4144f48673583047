// The text editor view over its native editor: rich edit and the plain edit
// it falls back to, showing and taking back the buffer's text, key commands,
// finding, and the editor windows.

#include "gui/os/win/mstexteditorview.h"

#include "base/fbuffer.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utexteditor.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/os/win/mswindow.h"
#include "gui/os/win/platformglobals.h"
#include "gui/views/utexteditordialog.h"

#include "../../dialogs/alertrecorder.h"
#include "base/fonetimesaved.h"
#include "platformstatekept.h"
#include "isolatedworld.h"
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mstexteditorview_test {

class EditorController: public UController
{
public:
	EditorController () : UController (1) {}
};

class EditorWindow: public UWindow
{
public:
	// The frame has the size given to the base class, 300 by 200, moved to 40, 40.
	EditorWindow () : UWindow (URect (0, 0, 300, 200), 0, "Editor") { setFrame (URect (40, 40, 340, 240), false); }
	int32 getWindowType () const override { return kFloating; }
};

// Notes the changes and messages a value's owner receives.
class OwnerNoter: public CmObject
{
public:
	// The changes are kept in the order they arrive, so a test can compare the whole list and so
	// also notice a notification too many.
	void objectChanged (CmObject* /*object*/, int32 message) override { changes.push_back (message); }
	int32 handleMessage (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		return 1;
	}
	std::vector<int32> changes;
	std::vector<std::string> messages;
};

// Counts its runs; answers 1, so the key counts as performed.
class CountingCommand: public GCommand
{
public:
	CountingCommand (const char8* category, const char8* name) : GCommand (category, name, u"counted") {}
	int32 execute (int32 /*keyCode*/) override
	{
		runs++;
		return 1;
	}
	int32 runs = 0;
};

// Reads what the native editor holds now, not the bound buffer, which may lag behind it. A buffer
// with no used bytes gives an empty text instead of reading its data; otherwise the text ends at
// the first zero character.
std::u16string editorText (UTextEditorView* view)
{
	UTextEditorBuffer text (true);
	view->getText (text);
	return text.getUsedSize () ? std::u16string (static_cast<const char16*> (text.getData ())) : u"";
}

// Reads the buffer through a temporary value, without asking the view or its editor. Comparing it
// with editorText shows whether the two sides are in step.
std::u16string bufferText (UTextEditorBuffer* buffer)
{
	String text;
	UTextEditorValue value (buffer);
	value.getString (text);
	return text.text16 () ? text.text16 () : u"";
}

// Goes from the framework's platform control to the window handle, which the tests need for styles
// and direct messages. Null when no MsControl belongs to the view's native control.
HWND nativeOf (UTextEditorView* view)
{
	MsControl* object = MsControl::fromPlatformControl (view->getNativeControl ());
	return object ? object->getWindow () : nullptr;
}

// Class names compare without case: the system registers "Edit", a program
// may ask for "EDIT".
std::u16string classOf (HWND handle)
{
	char16 name[64] = {};
	GetClassNameW (handle, name, 64);
	std::u16string upper (name);
	for (char16& c : upper)
		if (c >= u'a' && c <= u'z')
			c = char16 (c - u'a' + u'A');
	return upper;
}

// A shown window; rich edit loaded unless a test says otherwise.
class TextEditorTest: public ::testing::Test, public IsolatedWorld
{
protected:
	// The choice of editor has to be settled before a test places a view, because the loaded
	// module decides which native control the view gets.
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		MsWindow::setMaker (nullptr);
		useRichEdit (true);
		window = new EditorWindow;
		ASSERT_TRUE (window->show ());
	}
	void TearDown () override
	{
		// The window and its views go before the module is freed further down: the rich edit
		// window class belongs to that library, and no window of it may outlive the library.
		gDesktop->clearFocus ();
		gDesktop->removeWindow (window);
		window->release ();
		// As before the start-up procedures ran.
		if (richEditModule)
			FreeLibrary (richEditModule);
		richEditModule = nullptr;
#ifndef _WIN32
		// The availability setting is process-wide, so a test that turned it off must not leave it
		// off for the next one.
		winposix::testing::setModuleAvailable ("Riched20", true);
#endif
	}
	// As the start-up procedure would load it, or not.
	static void useRichEdit (bool state)
	{
		// The earlier load is given back first, so the fixture holds at most one reference to the
		// module and TearDown has just one to free.
		if (richEditModule)
			FreeLibrary (richEditModule);
		richEditModule = nullptr;
#ifndef _WIN32
		winposix::testing::setModuleAvailable ("Riched20", state);
#else
		// Windows always has it: a start-up that found none is one that left it unloaded.
		if (!state)
			return;
#endif
		richEditModule = LoadLibraryW (u"Riched20");
		// Loading must succeed exactly when it was asked for, so a test for the plain edit cannot
		// run with rich edit by mistake.
		ASSERT_EQ (richEditModule != nullptr, state);
	}
	// Adds the view to the shown window and returns it for use in one expression. A test that
	// needs the view gone before TearDown calls removeView and release itself.
	UTextEditorView* place (UTextEditorView* view)
	{
		window->addView (view);
		return view;
	}

	// A controller's end runs the exit list; the lists come back for the tests after.
	OneTimeListsSaved oneTimeLists;
	PlatformStateKept platformState;
	// Members are destroyed in reverse order, so the controller ends before the two savers
	// declared above it; they have to outlive it to put things back.
	EditorController controller;
	EditorWindow* window = nullptr;
};

} // namespace mstexteditorview_test

using namespace mstexteditorview_test;

TEST_F (TextEditorTest, NativeEditorIsRichEditOrThePlainEditWithoutIt)
{
	for (bool rich : {true, false})
	{
		SCOPED_TRACE (rich ? "rich edit" : "plain edit");
		useRichEdit (rich);
		UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), UTextEditorView::kBorder));
		HWND native = nativeOf (view);
		ASSERT_NE (native, nullptr);
		EXPECT_EQ (classOf (native), rich ? u"RICHEDIT20W" : u"EDIT");
		EXPECT_TRUE (GetWindowLongW (native, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
		EXPECT_TRUE (GetWindowLongW (native, GWL_STYLE) & WS_HSCROLL) << "no word wrap";

		// Text with CR LF keeps one break per line and reads back with LF only.
		view->setText (u"one\r\ntwo\nthree", true);
		EXPECT_EQ (editorText (view), u"one\ntwo\nthree");
		// The words have 3 + 3 + 5 = 11 characters. Rich edit counts one character for each of the
		// two breaks, giving 13; the plain edit stores CR LF, giving 15.
		EXPECT_EQ (view->getTextLength (), rich ? 13 : 15);

		// The last line has no next line: one character from its start.
		int32 last = rich ? 8 : 10;
		// Lines count from zero, so this is "three". It starts behind two words of three letters
		// and two breaks: 3 + 1 + 3 + 1 = 8, or 3 + 2 + 3 + 2 = 10 where a break takes two
		// characters.
		view->selectLine (2);
		int32 start = -1, end = -1;
		EXPECT_TRUE (view->getSelection (&start, &end));
		EXPECT_EQ (start, last);
		EXPECT_EQ (end, last + 1);

		// Something has to be selected first, or Select None would have nothing to collapse and
		// the check of equal ends would prove nothing.
		view->setSelection (0, -1);
		TRefHolder<ITextEditorView> editor (view->getNativeControl (), ITextEditorView::iid);
		ASSERT_TRUE (editor);
		EXPECT_TRUE (editor->performCommand ("Select None"));
		view->getSelection (&start, &end);
		EXPECT_EQ (start, end);
		EXPECT_FALSE (editor->performCommand ("select all")) << "names are compared exactly";
		// The plain edit cannot search: it finds nothing rather than a match at 0.
		EXPECT_EQ (editor->find (u"two", 0, -1), rich);
		// The view must be gone before the next round, where useRichEdit frees the module its
		// native window came from.
		window->removeView (view);
		view->release ();
	}
}

TEST_F (TextEditorTest, FindWrapsOnceAndKeepsTheSelectionWhenAbsent)
{
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	view->setText (u"word and Words", true);
	// The text has 14 characters, so nothing follows the cursor and the first search can succeed
	// only by starting over at 0.
	view->setCursor (14);
	TRefHolder<ITextEditorView> editor (view->getNativeControl (), ITextEditorView::iid);
	ASSERT_TRUE (editor);
	int32 start = -1, end = -1;
	EXPECT_TRUE (editor->find (u"word", 0, -1)) << "found by wrapping to the start";
	view->getSelection (&start, &end);
	EXPECT_EQ (start, 0);
	EXPECT_EQ (end, 4);
	// The search goes on behind the current match, which ends at 4, and so reaches the "Word" of
	// "Words" at 9.
	EXPECT_TRUE (editor->find (u"word", 0, -1));
	view->getSelection (&start, &end);
	EXPECT_EQ (start, 9) << "case does not count";
	// From 13 onwards there is no match, and after wrapping "word" at 0 fits. "Words" would fail
	// on both conditions, with its capital W and the s that follows.
	EXPECT_TRUE (editor->find (u"word", 0x3, -1)) << "matched case and whole word: only the first";
	view->getSelection (&start, &end);
	EXPECT_EQ (start, 0);
	EXPECT_FALSE (editor->find (u"absent", 0, -1));
	view->getSelection (&start, &end);
	EXPECT_EQ (start, 0) << "the selection stays";
	EXPECT_EQ (end, 4);
}

TEST_F (TextEditorTest, UndoAndRedoSpanSeveralSteps)
{
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	HWND native = nativeOf (view);
	// Sent straight to the window procedure, so the characters are in the editor when the loop
	// ends and no message loop is needed.
	for (char16 c : std::u16string (u"abc"))
		SendMessageW (native, WM_CHAR, c, 0);
	TRefHolder<ITextEditorView> editor (view->getNativeControl (), ITextEditorView::iid);
	ASSERT_TRUE (editor);
	// Each typed character is an undo step of its own: two steps back turn "abc" into "a", and one
	// step forward gives "ab".
	EXPECT_TRUE (editor->performCommand ("Undo"));
	EXPECT_TRUE (editor->performCommand ("Undo"));
	EXPECT_EQ (editorText (view), u"a");
	EXPECT_TRUE (editor->performCommand ("Redo"));
	EXPECT_EQ (editorText (view), u"ab");
}

TEST_F (TextEditorTest, BufferWithByteOrderMarkShowsWithoutIt)
{
	auto* buffer = new UTextEditorBuffer (false);
	// Three bytes of mark, three letters and two bytes for the last character make 8. The literal
	// is split because c, a and f are hexadecimal digits and would otherwise be read as part of
	// the \xBF escape.
	buffer->put ("\xEF\xBB\xBF" "caf\xC3\xA9", 8);
	buffer->endString8 ();
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), buffer, 0));
	// The buffer was made narrow; binding it to a view turned it into wide text.
	EXPECT_TRUE (buffer->isWide ());
	EXPECT_EQ (editorText (view), u"caf\u00E9");
	EXPECT_EQ (buffer->getView (), view);
	// The view goes first while the test still holds the buffer, so the buffer can be asked
	// afterwards whether it still points to a view.
	window->removeView (view);
	view->release ();
	EXPECT_EQ (buffer->getView (), nullptr) << "the view unbinds when it goes";
	buffer->release ();
}

TEST_F (TextEditorTest, TextReachesTheBufferOnlyAsTheStyleSays)
{
	struct Case
	{
		const char* name;
		int32 style;
		bool afterFocus;
		bool afterDetach;
	};
	// Each style moves the text at one moment only. The row with no style shows that typed text is
	// otherwise dropped with the view.
	Case cases[] = {
	    {"sync-on-focus", UTextEditorView::kSyncOnFocus, true, false},
	    {"sync-on-detach", UTextEditorView::kSyncOnDetach, false, true},
	    {"neither", 0, false, false},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		auto* buffer = new UTextEditorBuffer (true);
		buffer->put (u"old");
		// The terminator is put as a character of its own, after the text.
		buffer->put (static_cast<char16> (0));
		OwnerNoter owner;
		UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), buffer, c.style));
		// The owner lives on the stack of this round and is declared before the view, which is
		// released before the round ends, so the pointer stays valid for as long as the view may
		// use it.
		view->getValue ()->setOwner (&owner, 7, false);
		view->takeFocus ();
		HWND native = nativeOf (view);
		// The caret of a fresh view is at 0, so the character lands in front of "old" and moves
		// the caret to 1. The buffer stays unchanged until the focus leaves or the view is
		// detached.
		SendMessageW (native, WM_CHAR, u'!', 0);
		EXPECT_EQ (bufferText (buffer), u"old");

		gDesktop->clearFocus ();
		EXPECT_EQ (bufferText (buffer), c.afterFocus ? u"!old" : u"old");
		if (c.afterFocus)
		{
			// The caret position is stored along with the text, and the owner hears of the
			// transfer once.
			EXPECT_EQ (buffer->getCursor (), 1);
			EXPECT_EQ (owner.changes, std::vector<int32> ({1}));
		}
		window->removeView (view);
		// Text that arrived when the focus left must still be there, and must not have been added
		// a second time.
		EXPECT_EQ (bufferText (buffer), (c.afterFocus || c.afterDetach) ? u"!old" : u"old");
		view->release ();
		buffer->release ();
	}
}

TEST_F (TextEditorTest, AppendedTextReachesTheBufferButNotTheEditor)
{
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	auto* value = static_cast<UTextEditorValue*> (view->getValue ());
	value->setString (u"first");
	EXPECT_EQ (editorText (view), u"first");
	// From here the two sides differ: the buffer has the longer text and the editor still shows
	// the old one.
	value->appendText (u" more", true);
	EXPECT_EQ (bufferText (value->getBuffer ()), u"first more");
	EXPECT_EQ (editorText (view), u"first") << "the native editor appends nothing";
	// Copies from the editor to the buffer, which overwrites the appended part. Code that appends
	// this way loses its addition at the next update.
	view->updateValue ();
	EXPECT_EQ (bufferText (value->getBuffer ()), u"first") << "the editor's text wins";
}

TEST_F (TextEditorTest, SetBufferNeedsATextEditorValue)
{
	auto* plain = new UStringValue (u"plain");
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), plain, 0));
	EXPECT_EQ (editorText (view), u"plain");
	auto* buffer = new UTextEditorBuffer (true);
	// The view holds a plain string value, which has no buffer to exchange. The refusal has to
	// leave everything as it was: no buffer on the view, no view on the buffer, and the same
	// value.
	EXPECT_FALSE (view->setBuffer (buffer, true));
	EXPECT_EQ (view->getBuffer (), nullptr);
	EXPECT_EQ (buffer->getView (), nullptr);
	EXPECT_EQ (view->getValue (), plain);
	buffer->release ();
	plain->release ();
}

TEST_F (TextEditorTest, FindKeysGoToTheCommandManagerAndTypingIsAnnounced)
{
	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager, nullptr);
	auto* find = new CountingCommand ("Edit", "Find");
	ASSERT_EQ (manager->insertCommand (find), find);
	UKeyCode findKey (u'F', 0, UKeyCode::kControl);
	// Keys are normalized before they are registered or passed to onKeyDown, so that both sides
	// compare the same form.
	findKey.normalize ();
	// An earlier binding of the same key is taken away first; otherwise the key could run another
	// command and the counter would stay at 0.
	manager->removeKeyCommandForKey (findKey);
	ASSERT_TRUE (manager->addKeyCommand ("Edit", "Find", findKey));
	auto* selectAll = new CountingCommand ("Edit", "Select All");
	manager->insertCommand (selectAll);
	UKeyCode allKey (u'A', 0, UKeyCode::kControl);
	allKey.normalize ();
	manager->removeKeyCommandForKey (allKey);
	manager->addKeyCommand ("Edit", "Select All", allKey);

	OwnerNoter owner;
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), UTextEditorView::kTypingMessages));
	view->getValue ()->setOwner (&owner, 1, false);
	view->setText (u"some text", true);

	// The view offers the key to the manager, whose command answers 1. That ends the handling, so
	// no typing message is sent.
	EXPECT_TRUE (view->onKeyDown (findKey));
	EXPECT_EQ (find->runs, 1);
	EXPECT_TRUE (owner.messages.empty ()) << "a performed command is no typing";

	// No command takes a plain letter. The owner is told, and the false result lets the native
	// control insert the character.
	UKeyCode letter (u'x', 0, 0);
	letter.normalize ();
	EXPECT_FALSE (view->onKeyDown (letter)) << "the letter goes on to the editor";
	EXPECT_EQ (owner.messages, std::vector<std::string> ({"TextEditTyping"}));

	// Editing keys are performed by the native editor, not the manager.
	EXPECT_TRUE (view->onKeyDown (allKey));
	EXPECT_EQ (selectAll->runs, 0);
	int32 start = -1, end = -1;
	view->getSelection (&start, &end);
	// "some text" has nine characters, so the whole text is selected although the registered
	// command never ran.
	EXPECT_EQ (end - start, 9);

	// The manager is reached through instance () and outlives the test, so both commands are taken
	// out again.
	manager->removeCommand ("Edit", "Find");
	manager->removeCommand ("Edit", "Select All");
}

TEST_F (TextEditorTest, FindNextTellsOncePerFailedSearch)
{
	AlertRecorder alerts;
	alerts.install ();
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	view->setText (u"some text", true);
	// Without a text to look for there is no search that could fail, so the result is false but no
	// alert appears.
	EXPECT_FALSE (view->findNext ()) << "no find text yet";
	EXPECT_TRUE (alerts.shown.empty ());
	// The failed search still leaves its text behind for findNext, which looks for "absent" again
	// and shows the second alert.
	EXPECT_FALSE (view->find (u"absent", 0));
	EXPECT_FALSE (view->findNext ());
	EXPECT_EQ (alerts.shown, std::vector<std::u16string> ({u"Text not found.", u"Text not found."}));
	EXPECT_TRUE (view->find (u"text", 0));
	EXPECT_EQ (alerts.shown.size (), 2u);
	alerts.uninstall ();
}

TEST_F (TextEditorTest, EditorWindowFillsItsFrameAndKnowsItsBuffer)
{
	auto* buffer = new UTextEditorBuffer (true);
	auto* editorWindow = new UTextEditorWindow (URect (), "Notes", buffer, 0, nullptr);
	// The rectangle passed in was empty, and the window falls back to 500 by 400 at 50, 50.
	const Rect& frame = editorWindow->getFrame ().rect;
	EXPECT_EQ (frame.left, 50);
	EXPECT_EQ (frame.top, 50);
	EXPECT_EQ (frame.getWidth (), 500);
	EXPECT_EQ (frame.getHeight (), 400);
	// The cast itself checks nothing; the isKindOf test on the next line has to pass before the
	// pointer is used for more.
	auto* editor = static_cast<UTextEditorView*> (editorWindow->getFirstSubview ());
	ASSERT_TRUE (editor && editor->isKindOf ("UTextEditorView"));
	EXPECT_EQ (editor->getWidth (), 500);
	EXPECT_EQ (editor->getHeight (), 400);
	EXPECT_EQ (editor->getAttachment (), UView::kAttachAll);

	auto* other = new UTextEditorBuffer (true);
	// The message asks whether this window edits the given buffer: 0 for a foreign one and 1 for
	// its own.
	for (auto [model, expected] : {std::pair<UTextEditorBuffer*, int32> {other, 0}, {buffer, 1}})
	{
		auto* message = new FMessage ("ModelCompare");
		message->setObject ("Model", model, false);
		EXPECT_EQ (editorWindow->handleMessage (message), expected);
		message->release ();
	}
	editorWindow->release ();
	other->release ();
	buffer->release ();
}

TEST_F (TextEditorTest, EditorPanelHasItsOwnBackgroundAndKnowsItsBuffer)
{
	auto* buffer = new UTextEditorBuffer (true);
	UFont font;
	font.setSize (17);
	auto* panel = new UTextEditorPanel (window, "Notes", buffer, UTextEditorView::kWordWrap, &font);
	EXPECT_TRUE (panel->hasWindowFlag (UWindow::kBackgroundSet));
	auto* editor = static_cast<UTextEditorView*> (panel->getFirstSubview ());
	ASSERT_TRUE (editor && editor->isKindOf ("UTextEditorView"));
	// The size given in the caller's font reads back from the editor, so the pointer passed to the
	// panel was used.
	EXPECT_EQ (editor->getFont ().getSize (), 17);
	EXPECT_EQ (editor->getBuffer (), buffer);
	auto* message = new FMessage ("ModelCompare");
	message->setObject ("Model", buffer, false);
	EXPECT_EQ (panel->handleMessage (message), 1);
	message->release ();
	// Released before the buffer, so that the buffer can still be asked whether the editor inside
	// the panel let go of it.
	panel->release ();
	EXPECT_EQ (buffer->getView (), nullptr);
	buffer->release ();
}

namespace mstexteditorview_test {

// Notes whether the desktop showed the wait cursor when the text was set.
WNDPROC editorProcedure = nullptr;
// One entry for each WM_SETTEXT, in order. It lives outside the test because a window procedure
// receives no pointer to the test's own data.
std::vector<bool> waitCursorAtSetText;

// Notes the cursor state before passing the message on, so the entry shows the state during the
// call and not after it. CallWindowProcW is required because the value SetWindowLongPtrW returned
// need not be a plain function address.
LRESULT CALLBACK notingProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_SETTEXT)
		waitCursorAtSetText.push_back (gDesktop->isWaitCursorShown ());
	return CallWindowProcW (editorProcedure, window, message, wParam, lParam);
}

} // namespace mstexteditorview_test

TEST_F (TextEditorTest, LongTextsAreSetUnderTheWaitCursor)
{
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	TRefHolder<ITextEditorView> editor (view->getNativeControl (), ITextEditorView::iid);
	ASSERT_TRUE (editor);
	HWND native = nativeOf (view);
	editorProcedure = reinterpret_cast<WNDPROC> (
	    SetWindowLongPtrW (native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&notingProc)));
	waitCursorAtSetText.clear ();
	// The two lengths lie on either side of the limit: 10000 characters are set without the wait
	// cursor, 10001 with it.
	for (size_t length : {size_t (10000), size_t (10001)})
	{
		std::u16string text (length, u'x');
		editor->setText (text.c_str (), true);
		EXPECT_EQ (editor->getTextLength (), static_cast<int32> (length));
	}
	// The old procedure comes back before the view is destroyed, so the closing messages no longer
	// pass through notingProc.
	SetWindowLongPtrW (native, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (editorProcedure));
	EXPECT_EQ (waitCursorAtSetText, (std::vector<bool> {false, true}));
	EXPECT_FALSE (gDesktop->isWaitCursorShown ()) << "switched back after the call";
}

#ifndef _WIN32
// Stand-in only: the system code page set by the test.
TEST_F (TextEditorTest, NarrowSelectedTextHoldsDoubleByteCharacters)
{
	ASSERT_TRUE (winposix::testing::setSystemCodePage (932));
	UTextEditorView* view = place (new UTextEditorView (URect (0, 0, 200, 100), 0));
	TRefHolder<ITextEditorView> editor (view->getNativeControl (), ITextEditorView::iid);
	ASSERT_TRUE (editor);
	// Nine characters, of which the first and last are plain ASCII. The selection from 1 to 8
	// takes the seven between them.
	editor->setText (u"a\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8b", true);
	editor->setSelection (1, 8);
	Buffer narrow;
	bool got = editor->getSelectedText (narrow, false);
	// Reset before the result is asserted, because a failed ASSERT leaves the test at once and
	// would keep the code page for the tests after it.
	winposix::testing::setSystemCodePage (0);
	ASSERT_TRUE (got);
	// Seven characters of two bytes each in Shift-JIS, all of them kept.
	ASSERT_EQ (narrow.getUsedSize (), 14u);
	EXPECT_EQ (std::string (static_cast<const char*> (narrow.getData ()), 14),
	           "\x93\xFA\x96\x7B\x8C\xEA\x83\x65\x83\x4C\x83\x58\x83\x67");
	// The wide text has the same size only because each of the seven characters is one UTF-16 unit
	// of two bytes.
	Buffer wide;
	ASSERT_TRUE (editor->getSelectedText (wide, true));
	EXPECT_EQ (wide.getUsedSize (), 14u) << "seven UTF-16 characters";
}
#endif
