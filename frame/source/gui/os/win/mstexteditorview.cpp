/*
 * Drives a native multi-line editor, either a rich edit or a plain "EDIT" window, behind one
 * interface. The constructor sets the limits and subclasses the window; the remaining methods
 * mostly translate calls into window messages, and setText and getText convert line breaks on the
 * way. Input passes through editorProc to handle, where the owner may take a key before the class
 * procedure sees it. The replaced class procedures are kept per window class, not per object, so
 * messages can be forwarded even when no editor object is found for a window.
 */
#include "gui/os/win/mstexteditorview.h"

#include "base/fbuffer.h"
#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/os/win/platformglobals.h"
#include "gui/os/win/platforminfo.h"

#include <richedit.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

MetaClass MsTextEditorView::metaClass ("MsTextEditorView", nullptr, nullptr, &MsControl::metaClass);

namespace mstexteditorview_detail {

// The class procedures replaced first, one for each of the two window classes.
WNDPROC richClassProc = nullptr;
WNDPROC plainClassProc = nullptr;

// Compared with the text length in characters; 10000 itself does not yet ask for the cursor, 10001
// does.
constexpr int32 kWaitCursorLength = 10000;
constexpr int32 kWindows2000 = 5;

COLORREF editorColorRef (const UColor& color)
{
	return RGB (color.red >> 8, color.green >> 8, color.blue >> 8);
}

int32 wideLength (const char16* text)
{
	// Counts UTF-16 units up to the terminating null, so a surrogate pair counts as two. The text
	// must not be null.
	int32 n = 0;
	while (text[n])
		n++;
	return n;
}

// Switches the desktop's wait cursor for the life of the object when it is
// wanted and not shown, or shown and not wanted; GUI thread only.
class WaitCursorScope
{
public:
	explicit WaitCursorScope (int32 length)
	{
		if (!gController || !gDesktop || !gController->isGuiThread ())
			return;
		// A text of 20000 characters shows the cursor if it is hidden. A short text hides it if
		// the desktop shows it but the controller does not ask for it.
		bool wanted = gController->isWaitCursorShown () || length > kWaitCursorLength;
		if (gDesktop->isWaitCursorShown () == wanted)
			return;
		switched = true;
		gDesktop->setWaitCursor (wanted);
	}
	~WaitCursorScope ()
	{
		// Inverts the state found now instead of restoring a stored one, so code inside the scope
		// must leave the desktop's wait cursor as it is.
		if (switched && gDesktop)
			gDesktop->setWaitCursor (!gDesktop->isWaitCursorShown ());
	}
	// A copy would run the destructor twice and flip the cursor back again.
	WaitCursorScope (const WaitCursorScope&) = delete;
	WaitCursorScope& operator= (const WaitCursorScope&) = delete;

private:
	bool switched = false;
};

// The replaced class procedure of the window's class; null before the first
// editor of the class was subclassed.
WNDPROC classProcOf (HWND window)
{
	// The class is read from the window itself, so this also works for a window without an editor
	// object. "RichEdit20W" fits easily into the 32 units.
	char16 name[32] = {};
	GetClassNameW (window, asWCHAR (name), 32);
	return std::u16string_view (name) == asChar16 (RICHEDIT_CLASSW) ? richClassProc : plainClassProc;
}

DWORD editorStyle (int32 ownerStyle)
{
	// ES_NOHIDESEL keeps the selection visible without the focus, for example a match selected by
	// find while the user is in another window.
	DWORD style = WS_VSCROLL | ES_NOHIDESEL | ES_MULTILINE;
	if (!(ownerStyle & 0x2))
		style |= WS_HSCROLL | ES_AUTOHSCROLL;
	return style;
}

} // namespace mstexteditorview_detail

using namespace mstexteditorview_detail;

bool MsTextEditorView::isRichEdit ()
{
	// The window class, the slot for the class procedure and the line-break conversion all follow
	// this answer, so it must not change while an editor lives.
	return richEditModule != nullptr;
}

MsTextEditorView::MsTextEditorView (UTextEditorView* owner, const URect& frame, HWND parent)
: MsControl (owner, isRichEdit () ? asChar16 (RICHEDIT_CLASSW) : u"EDIT", editorStyle (owner ? owner->getStyle () : 0), frame,
             parent, (owner && (owner->getStyle () & 0x1)) ? WS_EX_CLIENTEDGE : 0)
{
	// Without a window there is nothing to configure or subclass.
	if (!window)
		return;
	bool rich = isRichEdit ();
	if (rich)
	{
		// A rich edit accepts a new text mode only while it is empty, so this has to come before
		// any text is set.
		SendMessageW (window, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO, 0);
		SendMessageW (window, EM_SETUNDOLIMIT, 500, 0);
		// A rich edit otherwise stops typing at its default limit of 32767 characters.
		SendMessageW (window, EM_EXLIMITTEXT, 0, 2147483647);
	}
	else
		SendMessageW (window, EM_LIMITTEXT, static_cast<WPARAM> (-1), 0);
	auto previous = reinterpret_cast<WNDPROC> (
	    SetWindowLongPtrW (window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&MsTextEditorView::editorProc)));
	WNDPROC& shared = rich ? richClassProc : plainClassProc;
	// Only the first editor of a class fills the slot. Storing editorProc itself would make each
	// forwarded message call editorProc again without end.
	if (!shared && previous != &MsTextEditorView::editorProc)
		shared = previous;
}

tresult MsTextEditorView::queryInterface (const uint8* iid, void** obj)
{
	if (iid && ITextEditorView::iid == iid)
	{
		addRef ();
		*obj = static_cast<ITextEditorView*> (this);
		return kResultOk;
	}
	return MsControl::queryInterface (iid, obj);
}

//------------------------------------------------------------------------
// Font and colours
//------------------------------------------------------------------------

void MsTextEditorView::setFont (UFont& newFont)
{
	if (PlatformInfo::getWindowsVersionIndex () >= kWindows2000)
		MsControl::setFont (newFont);
	if (!isRichEdit ())
		return;
	CHARFORMATW format {};
	format.cbSize = sizeof (format);
	// The mask limits the change to the colour, so the face and size set just before stay as they
	// are.
	format.dwMask = CFM_COLOR;
	format.crTextColor = editorColorRef (newFont.getColor ());
	SendMessageW (window, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM> (&format));
}

void MsTextEditorView::setFont (const UFont& newFont)
{
	// The non-const copy selects the other overload; passing newFont on directly would call this
	// method again without end.
	UFont copy (newFont);
	setFont (copy);
}

void MsTextEditorView::setBackgroundColor (const UColor& color)
{
	// With wParam 0 the colour in lParam is used; any other value would select the system's window
	// colour.
	SendMessageW (window, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM> (editorColorRef (color)));
}

//------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------

int32 MsTextEditorView::getTextLength ()
{
	// In a plain edit a line break counts as two, CR and LF, while getText drops the CR, so the
	// text it delivers can be shorter than this.
	return GetWindowTextLengthW (window);
}

// The length only decides about the wait cursor; the text itself must end with a null. Narrow text
// is set without touching the cursor.
void MsTextEditorView::setWindowText (const void* text, bool wide, int32 length)
{
	if (!wide)
	{
		SetWindowTextA (window, static_cast<const char8*> (text));
		return;
	}
	WaitCursorScope wait (length);
	SetWindowTextW (window, asWCHAR (static_cast<const char16*> (text)));
}

void MsTextEditorView::setText (const void* text, bool wide)
{
	if (isRichEdit ())
	{
		// Null clears the editor. The plain-edit branches below reach the same result, as their
		// loops end at once and set an empty string.
		if (!text)
			setWindowText (u"", true, 0);
		else
			setWindowText (text, wide, wide ? wideLength (static_cast<const char16*> (text))
			                                : static_cast<int32> (strlen (static_cast<const char8*> (text))));
		return;
	}
	// The plain edit wants CR LF: each "\n" becomes "\r\n", a "\r" of the
	// text is dropped.
	if (wide)
	{
		std::u16string converted;
		for (auto* c = static_cast<const char16*> (text); c && *c; ++c)
		{
			// Dropping each "\r" first keeps existing pairs from doubling: "a\nb" and "a\r\nb"
			// both end as "a\r\nb".
			if (*c == u'\r')
				continue;
			if (*c == u'\n')
				converted += u'\r';
			converted += *c;
		}
		setWindowText (converted.c_str (), true, static_cast<int32> (converted.size ()));
	}
	else
	{
		std::string converted;
		for (auto* c = static_cast<const char8*> (text); c && *c; ++c)
		{
			if (*c == '\r')
				continue;
			if (*c == '\n')
				converted += '\r';
			converted += *c;
		}
		setWindowText (converted.c_str (), false, static_cast<int32> (converted.size ()));
	}
}

void MsTextEditorView::getText (Buffer& out, bool wide)
{
	int32 length = GetWindowTextLengthW (window);
	// An empty editor returns here and leaves the buffer as it was.
	if (length < 1)
		return;
	uint32 characterSize = wide ? 2 : 1;
	if (!out.setSize ((static_cast<uint32> (length) + 1) * characterSize))
		return;
	out.setUsedSize (0);
	if (wide)
	{
		std::vector<char16> text (static_cast<size_t> (length) + 1, 0);
		int32 got = GetWindowTextW (window, asWCHAR (text.data ()), length + 1);
		// Carriage returns (13) are left out, so "a\r\nb" in the window is delivered as "a\nb",
		// the reverse of what setText does for a plain edit.
		for (int32 i = 0; i < got; i++)
			if (text[static_cast<size_t> (i)] != 13)
				out.put (text[static_cast<size_t> (i)]);
		out.put (static_cast<char16> (0));
	}
	else
	{
		// The narrow text may be longer than the wide one.
		std::vector<char8> text (static_cast<size_t> (length) * 2 + 1, 0);
		int32 got = GetWindowTextA (window, text.data (), static_cast<int32> (text.size ()));
		for (int32 i = 0; i < got; i++)
			if (text[static_cast<size_t> (i)] != 13)
				out.put (text[static_cast<size_t> (i)]);
		out.put (static_cast<char8> (0));
	}
}

//------------------------------------------------------------------------
// Selection
//------------------------------------------------------------------------

void MsTextEditorView::setSelection (int32 start, int32 end)
{
	SendMessageW (window, EM_SETSEL, static_cast<WPARAM> (start), static_cast<LPARAM> (end));
}

void MsTextEditorView::selectLine (int32 line)
{
	auto start = static_cast<int32> (SendMessageW (window, EM_LINEINDEX, static_cast<WPARAM> (line), 0));
	// One less than the start of the next line, which leaves out the last character of the line
	// break. With lines starting at 12 and 20 the selection runs from 12 to 19.
	auto end = static_cast<int32> (SendMessageW (window, EM_LINEINDEX, static_cast<WPARAM> (line + 1), 0)) - 1;
	if (end > start)
		setSelection (start, end);
	else
		setSelection (start, start + 1);
}

int32 MsTextEditorView::lineFromChar (int32 position)
{
	// A position of -1 asks for the line in which the selection starts.
	return static_cast<int32> (SendMessageW (window, EM_LINEFROMCHAR, static_cast<WPARAM> (position), 0));
}

bool MsTextEditorView::getSelection (int32* start, int32* end)
{
	DWORD from = 0, to = 0;
	// The positions come back through the pointers because the packed return value has only 16
	// bits for each.
	SendMessageW (window, EM_GETSEL, reinterpret_cast<WPARAM> (&from), reinterpret_cast<LPARAM> (&to));
	if (start)
		*start = static_cast<int32> (from);
	if (end)
		*end = static_cast<int32> (to);
	return true;
}

bool MsTextEditorView::getSelectedText (Buffer& out, bool wide)
{
	int32 start = 0, end = 0;
	getSelection (&start, &end);
	// An empty selection ends here with the buffer untouched.
	if (end <= start)
		return false;
	uint32 characterSize = wide ? 2 : 1;
	// The message takes no size. Narrow under a double-byte code page a
	// character may take two bytes, and a Unicode rich edit may answer the
	// narrow message with wide text: room for both either way.
	uint32 capacity = (static_cast<uint32> (end - start) + 1) * 2;
	if (!out.setSize (capacity))
		return false;
	out.setUsedSize (0);
	auto copied = wide ? SendMessageW (window, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM> (out.getData ()))
	                   : SendMessageA (window, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM> (out.getData ()));
	// The answer counts characters without the terminator, so 10 wide characters give 20 bytes;
	// the used size is then capped at the buffer's size. A plain edit does not know the message
	// and answers 0, which ends as false.
	uint32 size = static_cast<uint32> (copied > 0 ? copied : 0) * characterSize;
	out.setUsedSize (size <= out.getSize () ? size : out.getSize ());
	return out.getUsedSize () > 0;
}

void MsTextEditorView::setCursor (int32 position)
{
	setSelection (position, position);
	// Setting the selection does not scroll, so the caret is brought into view separately.
	SendMessageW (window, EM_SCROLLCARET, 0, 0);
}

int32 MsTextEditorView::getCursor ()
{
	int32 start = 0;
	getSelection (&start, nullptr);
	return start;
}

//------------------------------------------------------------------------
// Searching and commands
//------------------------------------------------------------------------

bool MsTextEditorView::find (const char16* text, int32 options, int32 /*reserved*/)
{
	if (!text)
		return false;
	// Without FR_DOWN a rich edit from version 2 on searches backwards.
	WPARAM flags = FR_DOWN;
	if (options & 0x1)
		flags |= FR_MATCHCASE;
	if (options & 0x2)
		flags |= FR_WHOLEWORD;
	int32 start = 0, end = 0;
	getSelection (&start, &end);
	// A plain edit does not know the message and answers 0 without a match.
	auto search = [&] (LONG from) {
		FINDTEXTEXW range {};
		range.chrg = {from, -1};
		range.lpstrText = asWCHAR (text);
		range.chrgText = {-1, -1};
		auto at = SendMessageW (window, EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM> (&range));
		return at >= 0 && range.chrgText.cpMin >= 0 ? range.chrgText : CHARRANGE {-1, -1};
	};
	// Starting behind the selection lets repeated calls move on: after a match at 4 to 7 the next
	// search begins at 7. The second pass is skipped when the first already started at 0.
	CHARRANGE match = search (end);
	if (match.cpMin < 0 && end != 0)
		match = search (0);  // once more over the whole text
	if (match.cpMin < 0)
		return false;
	setSelection (match.cpMin, match.cpMax);
	SendMessageW (window, EM_SCROLLCARET, 0, 0);
	return true;
}

bool MsTextEditorView::performCommand (const char8* name)
{
	if (!name)
		return false;
	// Names are compared exactly, including case and the space in "Select All". True means the
	// name is known, not that the text or selection changed.
	auto is = [name] (const char8* command) { return strcmp (name, command) == 0; };
	if (is ("Undo"))
		SendMessageW (window, EM_UNDO, 0, 0);
	else if (is ("Redo"))
		SendMessageW (window, EM_REDO, 0, 0);
	else if (is ("Cut"))
		SendMessageW (window, WM_CUT, 0, 0);
	else if (is ("Copy"))
		SendMessageW (window, WM_COPY, 0, 0);
	else if (is ("Paste"))
		SendMessageW (window, WM_PASTE, 0, 0);
	else if (is ("Select All"))
		setSelection (0, -1);
	else if (is ("Select None"))
		setSelection (-1, -1);
	else
		return false;
	return true;
}

//------------------------------------------------------------------------
// Window procedure
//------------------------------------------------------------------------

LRESULT CALLBACK MsTextEditorView::editorProc (HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
	// Messages that arrive while no matching editor or owner can be found go straight to the class
	// procedure below.
	MsControl* control = fromHandle (handle);
	if (control && control->isKindOf ("MsTextEditorView") && control->getOwner () &&
	    control->getOwner ()->isKindOf ("UTextEditorView"))
	{
		// The owner's reaction to a key may release the editor.
		TRefHolder<MsControl> keep (control);
		return static_cast<MsTextEditorView*> (control)->handle (message, wParam, lParam);
	}
	WNDPROC classProc = classProcOf (handle);
	return classProc ? CallWindowProcW (classProc, handle, message, wParam, lParam) : -1;
}

LRESULT MsTextEditorView::handle (UINT message, WPARAM wParam, LPARAM lParam)
{
	WNDPROC classProc = classProcOf (window);
	auto callClass = [&] () {
		return classProc ? CallWindowProcW (classProc, window, message, wParam, lParam) : 0;
	};
	switch (message)
	{
		case WM_SETFOCUS:
		{
			LRESULT result = callClass ();
			// Runs after the class procedure, so the native control has finished its own focus
			// change first.
			synchronizeFocus (window, message);
			UWindow* holder = owner ? owner->getWindow () : nullptr;
			if (holder && gDesktop && gDesktop->getActiveWindow () != holder)
				holder->activate ();
			return result;
		}
		case WM_KILLFOCUS:
		{
			LRESULT result = callClass ();
			synchronizeFocus (window, message);
			return result;
		}
		case WM_KEYDOWN:
		case WM_SYSKEYDOWN:
		case WM_KEYUP:
		case WM_SYSKEYUP:
		{
			UKeyCode key;
			if (owner && translateKeyMessage (lParam, wParam, key))
			{
				TRefHolder<UControl> keepOwner (owner);
				bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
				// A key the owner accepts, pressed or released, does not reach the native editor.
				// The owner is held because its reaction may release it.
				if (down ? owner->onKeyDown (key) : owner->onKeyUp (key))
					return 1;
			}
			return callClass ();
		}
		case WM_LBUTTONDOWN:
			// The owner takes the framework's focus before the native editor handles the click and
			// places its caret.
			if (owner && gDesktop && gDesktop->getFocusView () != owner)
				owner->takeFocus ();
			return callClass ();
		case WM_MOUSEWHEEL:
			if (dispatchMouseWheel (window, wParam, lParam))
				return 0;
			return callClass ();
		default:
			return callClass ();
	}
}
