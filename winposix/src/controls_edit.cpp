// The "EDIT" class: single- and multi-line text fields with selection,
// typing, the keyboard's movement keys, the mouse, one undo step and the
// clipboard; and "RichEdit20W", the same field in plain-text mode with "\n"
// line ends, undo and redo over several steps, colours and searching.

#include "clipboard.h"
#include "controls.h"

#include "richedit.h"

#include <algorithm>
#include <deque>
#include <windowsx.h>

// The password character of a single-line edit (ES_PASSWORD gives "*";
// 0 shows the text). A masked edit never copies or cuts its text.
#ifndef EM_SETPASSWORDCHAR
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#endif

namespace winposix::controls {

namespace {

// Implements the text field behind two window procedures that share one Edit record per window. In
// editProc messages become calls: typed and keyDown work out a selection or an insert,
// replaceSelection is the path by which typing, pasting, cutting and deleting change the text, and
// changed repaints and notifies the parent. Undo, WM_SETTEXT and WM_CREATE write the text
// directly. What differs in a rich field, such as undo stacks and colours, is handled by
// richEditProc, which passes the rest to editProc. Positions are indexes of UTF-16 units, and line
// starts are computed afresh from the text when needed.
constexpr UINT defaultLimit = 32767;

struct Edit
{
	std::u16string text;
	int anchor = 0;  // the selection runs from anchor to caret
	int caret = 0;
	// Applies to typing and pasting; WM_SETTEXT and EM_REPLACESEL may go beyond it, so the text
	// can be longer than this.
	UINT limit = defaultLimit;
	bool modified = false;
	bool canUndo = false;
	// The text before the last undoable change, or after an undo the text that was undone.
	std::u16string undoText;
	int undoAnchor = 0;
	int undoCaret = 0;
	int leftMargin = 0;
	int rightMargin = 0;
	HFONT font = nullptr;
	bool focused = false;
	bool selecting = false;  // the left button is down
	int scrollX = 0;         // pixels the text is scrolled to the left
	int firstLine = 0;
	WCHAR passwordChar = 0;
	// Rich edit only.
	bool rich = false;
	// A step is a full copy of the text with its selection, so the memory used grows with the text
	// length times undoLimit.
	struct Step
	{
		std::u16string text;
		int anchor, caret;
	};
	// The newest step is at the back of each.
	std::deque<Step> undoSteps, redoSteps;
	size_t undoLimit = 100;
	COLORREF textColour = 0;
	bool ownTextColour = false;
	COLORREF backColour = 0;
	bool ownBackColour = false;

	// The caret may lie before the anchor, so code that needs an ordered range takes it from these
	// two.
	int selStart () const { return std::min (anchor, caret); }
	int selEnd () const { return std::max (anchor, caret); }
	int length () const { return static_cast<int> (text.size ()); }
};

bool multiline (HWND w) { return (styleOf (w) & ES_MULTILINE) != 0; }

// Line starts: index 0 and each position after "\r\n" (or a lone "\n").
std::vector<int> lineStarts (const std::u16string& text)
{
	// "ab\r\ncd" gives {0, 4}. The list is ascending and holds at least the 0, and a text that
	// ends in a line break gets a last, empty line starting at its length.
	std::vector<int> starts {0};
	for (size_t i = 0; i < text.size (); i++)
		if (text[i] == u'\n')
			starts.push_back (static_cast<int> (i + 1));
	return starts;
}

int lineOf (const std::vector<int>& starts, int index)
{
	return static_cast<int> (std::upper_bound (starts.begin (), starts.end (), index) - starts.begin ()) - 1;
}

// The end of a line's text (before its line break).
int lineEnd (const std::u16string& text, const std::vector<int>& starts, int line)
{
	int end = line + 1 < static_cast<int> (starts.size ()) ? starts[static_cast<size_t> (line) + 1] - 1
	                                                      : static_cast<int> (text.size ());
	if (line + 1 < static_cast<int> (starts.size ()) && end > starts[static_cast<size_t> (line)] &&
	    text[static_cast<size_t> (end) - 1] == u'\r')
		end--;
	return end;
}

// A context with the field's font for measuring.
struct Measure
{
	explicit Measure (HWND w, HFONT font) : window (w)
	{
		dc = GetDC (w);
		old = SelectObject (dc, font ? static_cast<HGDIOBJ> (font) : GetStockObject (SYSTEM_FONT));
	}
	~Measure ()
	{
		// The earlier font goes back before the context is released, so the field's font is not
		// left selected in it.
		SelectObject (dc, old);
		ReleaseDC (window, dc);
	}
	int width (const char16_t* text, int count)
	{
		SIZE size {0, 0};
		// An empty run is zero wide without asking the context, and callers pass a count of 0 at
		// the start of a line.
		if (count > 0)
			GetTextExtentPoint32W (dc, text, count, &size);
		return size.cx;
	}
	int lineHeight ()
	{
		TEXTMETRICW tm {};
		GetTextMetricsW (dc, &tm);
		// At least 1, because callers divide by it.
		return std::max<int> (tm.tmHeight + tm.tmExternalLeading, 1);
	}
	HWND window;
	HDC dc;
	HGDIOBJ old;
};

// Call it when text and selection are already final: the notifications are sent at once, and the
// parent may read the field from its handler.
void changed (HWND w, Edit& e, bool notify)
{
	e.modified = true;
	InvalidateRect (w, nullptr, TRUE);
	if (notify)
	{
		notifyParent (w, EN_UPDATE);
		notifyParent (w, EN_CHANGE);
	}
}

void select (HWND w, Edit& e, int anchor, int caret)
{
	// Callers may pass positions past either end: in a text of 5, a caret of 99 becomes 5. This
	// keeps later indexing with anchor and caret within the text.
	e.anchor = std::clamp (anchor, 0, e.length ());
	e.caret = std::clamp (caret, 0, e.length ());
	InvalidateRect (w, nullptr, TRUE);
}

// Replaces the selection as the user would: the limit holds, one undo step
// is kept. False when nothing could be inserted.
bool replaceSelection (HWND w, Edit& e, std::u16string insert, bool keepUndo, bool limited)
{
	if (!multiline (w))
	{
		// A single line ends at the first line break.
		size_t cut = insert.find_first_of (u"\r\n");
		// "ab\r\ncd" put into a single line becomes "ab".
		if (cut != std::u16string::npos)
			insert.resize (cut);
	}
	// The case is changed after the cut and before the limit is applied, so the undo and limit
	// steps see the final characters.
	DWORD style = styleOf (w);
	if (style & ES_UPPERCASE)
		CharUpperBuffW (insert.data (), static_cast<DWORD> (insert.size ()));
	else if (style & ES_LOWERCASE)
		CharLowerBuffW (insert.data (), static_cast<DWORD> (insert.size ()));
	int start = e.selStart (), end = e.selEnd ();
	if (limited)
	{
		// The selection is about to go, so its length counts as free: limit 10, length 8 and 3
		// selected leave 10 - 5 = 5. The wide type holds a limit of 0xFFFFFFFF, and a negative
		// result, for text already over the limit, is treated as 0.
		long long room = static_cast<long long> (e.limit) - (e.length () - (end - start));
		if (room < static_cast<long long> (insert.size ()))
		{
			insert.resize (static_cast<size_t> (std::max (room, 0LL)));
			notifyParent (w, EN_MAXTEXT);
			// With a selection the empty insert still deletes it. Without one nothing would
			// change, so it returns before an undo step is stored.
			if (insert.empty () && start == end)
				return false;
		}
	}
	if (keepUndo && e.rich)
	{
		// The step must be taken before the text is replaced below.
		e.undoSteps.push_back ({e.text, e.anchor, e.caret});
		// With an undoLimit of 0 the step just pushed is removed again, which turns undo off.
		while (e.undoSteps.size () > e.undoLimit)
			e.undoSteps.pop_front ();
		// The redo steps followed from the text as it was before this change and no longer fit.
		e.redoSteps.clear ();
	}
	else if (keepUndo)
	{
		// There is one slot, so each undoable change overwrites the one before it.
		e.undoText = e.text;
		e.undoAnchor = e.anchor;
		e.undoCaret = e.caret;
		e.canUndo = true;
	}
	e.text.replace (static_cast<size_t> (start), static_cast<size_t> (end - start), insert);
	// Afterwards nothing is selected and the caret stands behind the inserted text.
	e.anchor = e.caret = start + static_cast<int> (insert.size ());
	changed (w, e, true);
	return true;
}

// The character position nearest a client point.
int indexAt (HWND w, Edit& e, POINT p)
{
	Measure m (w, e.font);
	std::vector<int> starts = lineStarts (e.text);
	// While the mouse is captured the point can lie above or below the text, hence the clamp. With
	// firstLine 2, a line height of 16 and y = 35 the line is 2 + 2 = 4.
	int line = multiline (w) ? std::clamp (e.firstLine + p.y / m.lineHeight (), 0, static_cast<int> (starts.size ()) - 1) : 0;
	int begin = starts[static_cast<size_t> (line)], end = lineEnd (e.text, starts, line);
	// Turns the client position into one within the line by undoing the margin and scroll offset
	// that paint applies.
	int x = p.x - e.leftMargin + e.scrollX;
	int best = begin;
	for (int i = begin; i <= end; i++)
	{
		int at = m.width (e.text.data () + begin, i - begin);
		int previous = i > begin ? m.width (e.text.data () + begin, i - 1 - begin) : 0;
		if (at > x)
		{
			// The nearer edge of the character wins: for one that spans 10 to 18, x = 13 lands
			// before it (3 against 5) and x = 15 after it.
			best = (x - previous < at - x) ? i - 1 : i;
			break;
		}
		best = i;
	}
	return best;
}

// Scrolls so that the caret shows.
void showCaret (HWND w, Edit& e)
{
	Measure m (w, e.font);
	std::vector<int> starts = lineStarts (e.text);
	int line = lineOf (starts, e.caret);
	RECT r = clientOf (w);
	int width = r.right - e.leftMargin - e.rightMargin;
	// The caret's distance from the start of its line, not counting the scroll offset.
	int x = m.width (e.text.data () + starts[static_cast<size_t> (line)], e.caret - starts[static_cast<size_t> (line)]);
	if (x < e.scrollX)
		e.scrollX = x;
	else if (width > 0 && x - e.scrollX >= width)
		e.scrollX = x - width + 1;
	// Counts whole lines, and at least one even in a field lower than its font.
	int lines = std::max<int> (1, r.bottom / m.lineHeight ());
	if (line < e.firstLine)
		e.firstLine = line;
	else if (line >= e.firstLine + lines)
		e.firstLine = line - lines + 1;
	InvalidateRect (w, nullptr, TRUE);
}

void copySelection (const Edit& e)
{
	// Leaves the clipboard as it was when nothing is selected.
	if (e.selStart () == e.selEnd ())
		return;
	clipboard::putText (e.text.substr (static_cast<size_t> (e.selStart ()), static_cast<size_t> (e.selEnd () - e.selStart ())));
}

bool readOnly (HWND w) { return (styleOf (w) & ES_READONLY) != 0; }

// A masked single line keeps its text off the clipboard.
bool masked (HWND w, const Edit& e) { return e.passwordChar != 0 && !multiline (w); }

void typed (HWND w, Edit& e, WCHAR c)
{
	// Ctrl with a letter arrives as the letter's number, so Ctrl+C is 3 and Ctrl+V is 22. These
	// commands are sent as messages rather than called, so that a rich field runs its own paste
	// and undo from richEditProc.
	switch (c)
	{
	case 1: select (w, e, 0, e.length ()); return;  // Ctrl+A
	case 3: SendMessageW (w, WM_COPY, 0, 0); return;
	case 22: SendMessageW (w, WM_PASTE, 0, 0); return;
	case 24: SendMessageW (w, WM_CUT, 0, 0); return;
	case 26: SendMessageW (w, WM_UNDO, 0, 0); return;
	default: break;
	}
	// Tested after the commands above, because selecting and copying still work in a read-only
	// field.
	if (readOnly (w))
		return;
	// Backspace. With no selection it moves the anchor back over one character, and
	// replaceSelection then deletes that range like a selection.
	if (c == 8)
	{
		if (e.selStart () == e.selEnd ())
		{
			if (e.caret == 0)
				return;
			int from = e.caret - 1;
			// Takes "\r\n" as one: in "ab\r\n" with the caret at 4, from goes from 3 to 2 and both
			// units are removed.
			if (from > 0 && e.text[static_cast<size_t> (from)] == u'\n' && e.text[static_cast<size_t> (from) - 1] == u'\r')
				from--;
			e.anchor = from;
		}
		// Not limited, since a deletion must also work in a text that is already longer than the
		// limit.
		replaceSelection (w, e, u"", true, false);
	}
	else if (c == u'\r')
	{
		if (multiline (w))
			replaceSelection (w, e, e.rich ? u"\n" : u"\r\n", true, true);
	}
	else if (c == u'\t')
	{
		if (multiline (w))
			replaceSelection (w, e, u"\t", true, true);
	}
	else if (c >= 32)
	{
		// Filters typing alone; pasted text does not come through here.
		if ((styleOf (w) & ES_NUMBER) && (c < u'0' || c > u'9'))
			return;
		replaceSelection (w, e, std::u16string (1, c), true, true);
	}
	showCaret (w, e);
}

void keyDown (HWND w, Edit& e, WPARAM key)
{
	// A negative value has the high bit set, which means the key is down.
	bool shift = GetKeyState (VK_SHIFT) < 0;
	std::vector<int> starts = lineStarts (e.text);
	int line = lineOf (starts, e.caret);
	int to = e.caret;
	// In "ab\r\ncd" a step left from 4 gives 2, and a step right from 2 gives 4, so the caret does
	// not stop between the two units. Steps past either end are clamped.
	auto stepOver = [&] (int from, int direction) {
		int at = from + direction;
		// A line break moves as one.
		if (direction < 0 && at > 0 && e.text[static_cast<size_t> (at)] == u'\n' && e.text[static_cast<size_t> (at) - 1] == u'\r')
			at--;
		if (direction > 0 && at < e.length () && e.text[static_cast<size_t> (at) - 1] == u'\r' && e.text[static_cast<size_t> (at)] == u'\n')
			at++;
		return std::clamp (at, 0, e.length ());
	};
	switch (key)
	{
	case VK_LEFT:
		// Without Shift, the first press collapses a selection to its left end instead of moving
		// the caret.
		to = (!shift && e.anchor != e.caret) ? e.selStart () : stepOver (e.caret, -1);
		break;
	case VK_RIGHT:
		to = (!shift && e.anchor != e.caret) ? e.selEnd () : stepOver (e.caret, 1);
		break;
	case VK_HOME: to = starts[static_cast<size_t> (line)]; break;
	case VK_END: to = lineEnd (e.text, starts, line); break;
	case VK_UP:
	case VK_DOWN:
	{
		if (!multiline (w))
			return;
		int target = line + (key == VK_UP ? -1 : 1);
		if (target < 0 || target >= static_cast<int> (starts.size ()))
			return;
		// The column counts characters, not pixels, and is taken anew at each press, so passing
		// through a short line moves the caret left for good.
		int column = e.caret - starts[static_cast<size_t> (line)];
		// A target line shorter than the column puts the caret at its end, before the line break.
		to = std::min (starts[static_cast<size_t> (target)] + column, lineEnd (e.text, starts, target));
		break;
	}
	case VK_DELETE:
		if (readOnly (w))
			return;
		if (shift)
		{
			SendMessageW (w, WM_CUT, 0, 0);
			return;
		}
		if (e.selStart () == e.selEnd ())
		{
			if (e.caret >= e.length ())
				return;
			// Selects the next character, or a whole "\r\n", for replaceSelection to remove.
			e.anchor = stepOver (e.caret, 1);
		}
		replaceSelection (w, e, u"", true, false);
		showCaret (w, e);
		return;
	default: return;
	}
	// With Shift the anchor stays and the selection grows or shrinks; otherwise both ends meet at
	// the new position.
	select (w, e, shift ? e.anchor : to, to);
	showCaret (w, e);
}

void paint (HWND w)
{
	Edit* e = stateOf<Edit> (w);
	PAINTSTRUCT ps;
	HDC dc = BeginPaint (w, &ps);
	if (!e || !dc)
	{
		EndPaint (w, &ps);
		return;
	}
	bool enabled = IsWindowEnabled (w) != FALSE;
	// Needed even when the field has a background colour of its own, because asking the parent
	// also sets up the colours of the context.
	HBRUSH brush = parentBrush (w, dc, readOnly (w) || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
	RECT r = clientOf (w);
	if (e->ownBackColour)
	{
		HBRUSH own = CreateSolidBrush (e->backColour);
		FillRect (dc, &r, own);
		// This brush was made here and has to be deleted here, unlike the one from parentBrush.
		DeleteObject (own);
	}
	else
		FillRect (dc, &r, brush);
	HGDIOBJ old = SelectObject (dc, e->font ? static_cast<HGDIOBJ> (e->font) : GetStockObject (SYSTEM_FONT));
	if (e->ownTextColour)
		SetTextColor (dc, e->textColour);
	// Comes after the field's own colour so that a disabled field is grey in either case.
	if (!enabled)
		SetTextColor (dc, GetSysColor (COLOR_GRAYTEXT));
	SetBkMode (dc, TRANSPARENT);
	TEXTMETRICW tm {};
	GetTextMetricsW (dc, &tm);
	int lineHeight = std::max<int> (tm.tmHeight + tm.tmExternalLeading, 1);
	std::vector<int> starts = lineStarts (e->text);
	// Without the focus the selection is hidden, unless the style asks to keep it visible.
	bool showSelection = e->focused || (styleOf (w) & ES_NOHIDESEL);
	DWORD align = styleOf (w) & (ES_CENTER | ES_RIGHT);
	bool password = masked (w, *e);
	for (int line = e->firstLine; line < static_cast<int> (starts.size ()); line++)
	{
		int top = (line - e->firstLine) * lineHeight;
		if (top >= r.bottom)
			break;
		int begin = starts[static_cast<size_t> (line)], end = lineEnd (e->text, starts, line);
		// The mask has as many units as the line, so the selection offsets below fit both kinds of
		// text.
		std::u16string shown = password ? std::u16string (static_cast<size_t> (end - begin), e->passwordChar)
		                                : e->text.substr (static_cast<size_t> (begin), static_cast<size_t> (end - begin));
		SIZE extent {0, 0};
		GetTextExtentPoint32W (dc, shown.c_str (), static_cast<int> (shown.size ()), &extent);
		int room = r.right - e->leftMargin - e->rightMargin;
		int x = e->leftMargin - e->scrollX;
		// Alignment applies when the line fits; a longer one starts at the left and scrolls.
		// Centring 60 pixels in a room of 200 starts 70 after the left margin.
		if (align == ES_RIGHT && extent.cx < room)
			x = r.right - e->rightMargin - extent.cx;
		else if (align == ES_CENTER && extent.cx < room)
			x = e->leftMargin + (room - extent.cx) / 2;
		// Cuts the selection down to this line: 2 to 9 on a line from 4 to 7 gives 4 to 7, and on
		// a line from 10 to 15 both ends become 10, so nothing is marked.
		int from = std::clamp (e->selStart (), begin, end), to = std::clamp (e->selEnd (), begin, end);
		if (showSelection && from < to)
		{
			SIZE before {0, 0}, upto {0, 0};
			GetTextExtentPoint32W (dc, shown.c_str (), from - begin, &before);
			GetTextExtentPoint32W (dc, shown.c_str (), to - begin, &upto);
			RECT marked {x + before.cx, top, x + upto.cx, top + lineHeight};
			// Drawn before the text, which is transparent and would otherwise be covered.
			fillColour (dc, marked, COLOR_HIGHLIGHT);
		}
		// The extra width leaves room for a line longer than the field, and DT_NOPREFIX shows "&"
		// as a plain character.
		RECT place {x, top, r.right + 10000, top + lineHeight};
		DrawTextW (dc, shown.c_str (), static_cast<int> (shown.size ()), &place, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
	}
	SelectObject (dc, old);
	EndPaint (w, &ps);
}

} // namespace

LRESULT CALLBACK editProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	Edit* e = stateOf<Edit> (w);
	// Before WM_NCCREATE there is no state, so early messages go to the default procedure by way
	// of lifecycle.
	if (!e || message == WM_NCDESTROY)
		return lifecycle<Edit> (w, message, wParam, lParam);
	switch (message)
	{
	case WM_CREATE:
	{
		auto* cs = reinterpret_cast<CREATESTRUCTW*> (lParam);
		// A value that is a resource number rather than a pointer must not be read as a string.
		if (cs && cs->lpszName && !IS_INTRESOURCE (cs->lpszName))
			e->text = cs->lpszName;
		if (styleOf (w) & ES_PASSWORD)
			e->passwordChar = u'*';
		return 0;
	}
	// Replacing the whole text is not an edit by the user: it resets selection, scrolling, undo
	// and the modified flag, and it ignores the limit.
	case WM_SETTEXT:
	{
		auto* text = reinterpret_cast<LPCWSTR> (lParam);
		e->text = text && !IS_INTRESOURCE (text) ? text : u"";
		e->anchor = e->caret = 0;
		e->scrollX = e->firstLine = 0;
		e->canUndo = false;
		e->modified = false;
		InvalidateRect (w, nullptr, TRUE);
		if (!multiline (w))
		{
			notifyParent (w, EN_UPDATE);
			notifyParent (w, EN_CHANGE);
		}
		return TRUE;
	}
	case WM_GETTEXT:
	{
		auto* out = reinterpret_cast<LPWSTR> (lParam);
		if (!out || wParam == 0)
			return 0;
		// wParam counts the terminator: 5 characters read with wParam 4 give 3 characters, the 0
		// and a result of 3.
		size_t count = std::min (e->text.size (), static_cast<size_t> (wParam - 1));
		std::copy_n (e->text.data (), count, out);
		out[count] = 0;
		return static_cast<LRESULT> (count);
	}
	case WM_GETTEXTLENGTH: return e->length ();
	case WM_SETFONT:
		e->font = reinterpret_cast<HFONT> (wParam);
		if (lParam)
			InvalidateRect (w, nullptr, TRUE);
		return 0;
	case WM_GETFONT: return reinterpret_cast<LRESULT> (e->font);
	case WM_GETDLGCODE:
		// A multi-line field asks for all keys, so that in a dialog Enter and Tab reach typed.
		return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multiline (w) ? DLGC_WANTALLKEYS : 0);
	case WM_SETFOCUS:
		e->focused = true;
		InvalidateRect (w, nullptr, TRUE);
		notifyParent (w, EN_SETFOCUS);
		return 0;
	case WM_KILLFOCUS:
		e->focused = false;
		InvalidateRect (w, nullptr, TRUE);
		notifyParent (w, EN_KILLFOCUS);
		return 0;
	case WM_ENABLE: InvalidateRect (w, nullptr, TRUE); return 0;
	case WM_CHAR: typed (w, *e, static_cast<WCHAR> (wParam)); return 0;
	case WM_KEYDOWN: keyDown (w, *e, wParam); return 0;
	case WM_LBUTTONDOWN:
	{
		SetFocus (w);
		int at = indexAt (w, *e, {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)});
		// A click with Shift extends the selection from the old anchor; a plain click starts a new
		// one.
		select (w, *e, (wParam & MK_SHIFT) ? e->anchor : at, at);
		e->selecting = true;
		SetCapture (w);
		return 0;
	}
	case WM_LBUTTONDBLCLK:
	{
		// The word under the pointer.
		int at = indexAt (w, *e, {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)});
		// A word is a run of units above the space, so punctuation belongs to it. In "one two" a
		// double click at 5 selects 4 to 7.
		auto word = [&] (int i) { return i >= 0 && i < e->length () && e->text[static_cast<size_t> (i)] > u' '; };
		int from = at, to = at;
		while (word (from - 1))
			from--;
		while (word (to))
			to++;
		select (w, *e, from, to);
		return 0;
	}
	case WM_MOUSEMOVE:
		if (e->selecting)
		{
			int at = indexAt (w, *e, {GET_X_LPARAM (lParam), GET_Y_LPARAM (lParam)});
			// Comparing first avoids a repaint for moves within the same character.
			if (at != e->caret)
				select (w, *e, e->anchor, at);
		}
		return 0;
	case WM_LBUTTONUP:
		if (e->selecting)
		{
			e->selecting = false;
			ReleaseCapture ();
		}
		return 0;
	case WM_CAPTURECHANGED: e->selecting = false; return 0;
	case EM_GETSEL:
		if (wParam)
			*reinterpret_cast<DWORD*> (wParam) = static_cast<DWORD> (e->selStart ());
		if (lParam)
			*reinterpret_cast<DWORD*> (lParam) = static_cast<DWORD> (e->selEnd ());
		// The result has 16 bits for each end, so larger positions are cut to 65535; the pointers
		// above receive them in full.
		return MAKELRESULT (std::min (e->selStart (), 0xFFFF), std::min (e->selEnd (), 0xFFFF));
	case EM_SETSEL:
	{
		int start = static_cast<int> (wParam), end = static_cast<int> (lParam);
		if (start == -1)
			select (w, *e, e->caret, e->caret);  // no selection
		else
			select (w, *e, start, end < 0 ? e->length () : end);
		return 0;
	}
	case EM_REPLACESEL:
	{
		auto* text = reinterpret_cast<LPCWSTR> (lParam);
		// A program's insert is not held to the limit and also works in a read-only field; wParam
		// decides whether it can be undone.
		replaceSelection (w, *e, text ? text : u"", wParam != 0, false);
		showCaret (w, *e);
		return 0;
	}
	case EM_SCROLLCARET: showCaret (w, *e); return TRUE;
	case EM_GETMODIFY: return e->modified;
	case EM_SETMODIFY: e->modified = wParam != 0; return 0;
	case EM_LIMITTEXT:
	{
		// A single line holds at most 0x7FFFFFFE characters, a multi-line field all.
		UINT most = multiline (w) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
		e->limit = wParam ? std::min (static_cast<UINT> (wParam), most) : most;
		return 0;
	}
	case EM_GETLIMITTEXT: return e->limit;
	case EM_GETLINECOUNT: return multiline (w) ? static_cast<LRESULT> (lineStarts (e->text).size ()) : 1;
	case EM_LINEINDEX:
	{
		std::vector<int> starts = lineStarts (e->text);
		// A line of -1 asks for the line with the caret; one out of range gives -1.
		int line = static_cast<int> (wParam) == -1 ? lineOf (starts, e->caret) : static_cast<int> (wParam);
		return line >= 0 && line < static_cast<int> (starts.size ()) ? starts[static_cast<size_t> (line)] : -1;
	}
	case EM_LINEFROMCHAR:
	{
		std::vector<int> starts = lineStarts (e->text);
		int index = static_cast<int> (wParam) == -1 ? e->selStart () : static_cast<int> (wParam);
		return lineOf (starts, std::clamp (index, 0, e->length ()));
	}
	case EM_LINELENGTH:
	{
		std::vector<int> starts = lineStarts (e->text);
		int index = static_cast<int> (wParam) == -1 ? e->caret : static_cast<int> (wParam);
		int line = lineOf (starts, std::clamp (index, 0, e->length ()));
		// The length leaves out the line break: for "ab\r\ncd" an index of 1 gives 2.
		return lineEnd (e->text, starts, line) - starts[static_cast<size_t> (line)];
	}
	case EM_CANUNDO: return e->canUndo;
	case EM_UNDO:
	case WM_UNDO:
	{
		if (!e->canUndo)
			return FALSE;
		// The swap keeps the undone state in the slot, so a second undo brings it back; canUndo
		// stays set for that reason.
		std::swap (e->text, e->undoText);
		std::swap (e->anchor, e->undoAnchor);
		std::swap (e->caret, e->undoCaret);
		changed (w, *e, true);
		return TRUE;
	}
	case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
	case EM_SETREADONLY:
	{
		DWORD style = styleOf (w);
		SetWindowLongW (w, GWL_STYLE, static_cast<LONG> (wParam ? style | ES_READONLY : style & ~ES_READONLY));
		InvalidateRect (w, nullptr, TRUE);
		return TRUE;
	}
	case EM_SETMARGINS:
		if (wParam == EC_USEFONTINFO)
			e->leftMargin = e->rightMargin = 0;
		if (wParam & EC_LEFTMARGIN)
			e->leftMargin = LOWORD (lParam);
		if (wParam & EC_RIGHTMARGIN)
			e->rightMargin = HIWORD (lParam);
		InvalidateRect (w, nullptr, TRUE);
		return 0;
	case EM_GETMARGINS: return MAKELRESULT (e->leftMargin, e->rightMargin);
	case EM_SETPASSWORDCHAR:
	{
		e->passwordChar = static_cast<WCHAR> (wParam);
		DWORD style = styleOf (w);
		SetWindowLongW (w, GWL_STYLE, static_cast<LONG> (wParam ? style | ES_PASSWORD : style & ~ES_PASSWORD));
		InvalidateRect (w, nullptr, TRUE);
		return 0;
	}
	case EM_GETPASSWORDCHAR: return e->passwordChar;
	case WM_COPY:
		if (!masked (w, *e))
			copySelection (*e);
		return 0;
	case WM_CUT:
		if (readOnly (w) || masked (w, *e))
			return 0;
		// Copies first, as the deletion leaves nothing selected.
		copySelection (*e);
		if (e->selStart () != e->selEnd ())
			replaceSelection (w, *e, u"", true, false);
		return 0;
	case WM_CLEAR:
		if (!readOnly (w) && e->selStart () != e->selEnd ())
			replaceSelection (w, *e, u"", true, false);
		return 0;
	case WM_PASTE:
	{
		if (readOnly (w))
			return 0;
		std::u16string text;
		if (clipboard::takeText (text) && !text.empty ())
		{
			// The text goes in as if typed: a single line cuts it at the first line break, and the
			// limit holds.
			replaceSelection (w, *e, text, true, true);
			showCaret (w, *e);
		}
		return 0;
	}
	case WM_ERASEBKGND: return 1;
	case WM_PAINT: paint (w); return 0;
	default: return DefWindowProcW (w, message, wParam, lParam);
	}
}

namespace {

// Rich edit keeps one "\n" per line break: "\r\n" and a lone "\r" become one.
std::u16string paragraphs (const char16_t* text)
{
	std::u16string out;
	for (; text && *text; ++text)
	{
		if (*text == u'\r')
		{
			// A "\r" before "\n" is dropped and the "\n" is added on the next round, so
			// "a\r\nb\rc" becomes "a\nb\nc". Looking one ahead stays within the string because of
			// its terminator.
			if (text[1] != u'\n')
				out += u'\n';
			continue;
		}
		out += *text;
	}
	return out;
}

bool isWordCharacter (char16_t c)
{
	// From 0xC0 upwards each unit counts as part of a word, which takes in accented letters and
	// other scripts.
	return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0xC0;
}

char16_t folded (char16_t c)
{
	// CharLowerW works on a terminated string, hence the second unit.
	char16_t text[2] = {c, 0};
	CharLowerW (text);
	return text[0];
}

bool matchesAt (const Edit& e, const std::u16string& needle, int at, bool matchCase, bool wholeWord)
{
	for (size_t i = 0; i < needle.size (); i++)
	{
		// The needle must fit between at and the end of the text; the loops in findText see to
		// that.
		char16_t a = e.text[static_cast<size_t> (at) + i], b = needle[i];
		if (matchCase ? a != b : folded (a) != folded (b))
			return false;
	}
	if (!wholeWord)
		return true;
	int end = at + static_cast<int> (needle.size ());
	// The start and the end of the text count as word boundaries: "cat" is not found as a whole
	// word in "concat" but is in "a cat.".
	bool before = at > 0 && isWordCharacter (e.text[static_cast<size_t> (at) - 1]);
	bool after = end < e.length () && isWordCharacter (e.text[static_cast<size_t> (end)]);
	return !before && !after;
}

// EM_FINDTEXTEXW: forward from cpMin to cpMax with FR_DOWN, else backward
// from cpMin down to cpMax.
LRESULT findText (const Edit& e, WPARAM flags, FINDTEXTEXW* find)
{
	if (!find || !find->lpstrText || !*find->lpstrText)
		return -1;
	std::u16string needle = find->lpstrText;
	int n = static_cast<int> (needle.size ());
	int length = e.length ();
	int from = std::clamp<int> (find->chrg.cpMin, 0, length);
	// A negative cpMax means as far as the text goes: its end when searching forward, 0 when
	// searching backward.
	int to = find->chrg.cpMax < 0 ? (flags & FR_DOWN ? length : 0) : std::clamp<int> (find->chrg.cpMax, 0, length);
	bool matchCase = (flags & FR_MATCHCASE) != 0, wholeWord = (flags & FR_WHOLEWORD) != 0;
	if (flags & FR_DOWN)
	{
		// The whole match has to lie before to: with to = 10 and a needle of 3, the last position
		// tried is 7.
		for (int at = from; at + n <= to; at++)
			if (matchesAt (e, needle, at, matchCase, wholeWord))
			{
				find->chrgText = {at, at + n};
				return at;
			}
	}
	else
	{
		// Starts no later than where the needle still fits; if it is longer than the text, the
		// position is negative and the loop does not run.
		for (int at = std::min (from, length - n); at >= to; at--)
			if (matchesAt (e, needle, at, matchCase, wholeWord))
			{
				find->chrgText = {at, at + n};
				return at;
			}
	}
	return -1;
}

void swapStep (HWND w, Edit& e, std::deque<Edit::Step>& from, std::deque<Edit::Step>& to)
{
	// Callers check that from is not empty. The current state goes to the other stack first, so
	// the step can be reversed: undoing "ab" to "a" leaves "ab" for redo.
	to.push_back ({e.text, e.anchor, e.caret});
	Edit::Step step = std::move (from.back ());
	from.pop_back ();
	e.text = std::move (step.text);
	e.anchor = step.anchor;
	e.caret = step.caret;
	changed (w, e, true);
}

} // namespace

LRESULT CALLBACK richEditProc (HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
	Edit* e = stateOf<Edit> (w);
	if (message == WM_NCCREATE)
	{
		LRESULT result = lifecycle<Edit> (w, message, wParam, lParam);
		if (Edit* made = stateOf<Edit> (w))
		{
			// Set as soon as the state exists, because replaceSelection picks the undo stacks by
			// this flag.
			made->rich = true;
			made->limit = 32767;
		}
		return result;
	}
	if (!e || message == WM_NCDESTROY)
		return lifecycle<Edit> (w, message, wParam, lParam);
	switch (message)
	{
	case WM_CREATE:
	{
		LRESULT result = editProc (w, message, wParam, lParam);
		e->text = paragraphs (e->text.c_str ());
		return result;
	}
	case WM_SETTEXT:
	{
		auto* text = reinterpret_cast<LPCWSTR> (lParam);
		// plain must outlive the call below, which receives a pointer into it and copies the text.
		std::u16string plain = paragraphs (text && !IS_INTRESOURCE (text) ? text : u"");
		LRESULT result = editProc (w, message, wParam, reinterpret_cast<LPARAM> (plain.c_str ()));
		// The steps belong to the replaced text, so undo cannot reach back past WM_SETTEXT.
		e->undoSteps.clear ();
		e->redoSteps.clear ();
		return result;
	}
	case WM_PASTE:
	{
		if (styleOf (w) & ES_READONLY)
			return 0;
		std::u16string text;
		if (clipboard::takeText (text) && !text.empty ())
		{
			// Handled here and not in editProc, so that the line breaks are converted before they
			// enter the text.
			replaceSelection (w, *e, paragraphs (text.c_str ()), true, true);
			showCaret (w, *e);
		}
		return 0;
	}
	case EM_SETTEXTMODE:
		// The mode can change only while the control is empty; only plain text is kept.
		return e->text.empty () ? 0 : 1;
	case EM_GETTEXTMODE: return TM_PLAINTEXT | TM_MULTILEVELUNDO;
	case EM_STOPGROUPTYPING: return 0;  // each typed character is a step of its own already
	case EM_SETUNDOLIMIT:
		e->undoLimit = static_cast<size_t> (wParam);
		// Lowering the limit drops the oldest steps at once.
		while (e->undoSteps.size () > e->undoLimit)
			e->undoSteps.pop_front ();
		return static_cast<LRESULT> (wParam);
	case EM_EXLIMITTEXT:
		e->limit = lParam ? static_cast<UINT> (lParam) : 65536u;
		return 0;
	case EM_LIMITTEXT:
		e->limit = wParam ? static_cast<UINT> (wParam) : 65536u;
		return 0;
	case EM_SETCHARFORMAT:
	{
		auto* format = reinterpret_cast<const CHARFORMATW*> (lParam);
		if (!format)
			return 0;
		if (format->dwMask & CFM_COLOR)
		{
			// CFE_AUTOCOLOR hands the text colour back to the context's own; the other format
			// fields are not applied.
			e->ownTextColour = !(format->dwEffects & CFE_AUTOCOLOR);
			e->textColour = format->crTextColor;
			InvalidateRect (w, nullptr, TRUE);
		}
		return 1;
	}
	case EM_SETBKGNDCOLOR:
	{
		LRESULT previous = e->ownBackColour ? static_cast<LRESULT> (e->backColour) : GetSysColor (COLOR_WINDOW);
		// A nonzero wParam drops the field's own colour, and paint then uses the parent's brush.
		e->ownBackColour = wParam == 0;
		e->backColour = static_cast<COLORREF> (lParam);
		InvalidateRect (w, nullptr, TRUE);
		return previous;
	}
	case EM_FINDTEXTEXW: return findText (*e, wParam, reinterpret_cast<FINDTEXTEXW*> (lParam));
	case EM_GETSELTEXT:
	{
		auto* out = reinterpret_cast<LPWSTR> (lParam);
		if (!out)
			return 0;
		int count = e->selEnd () - e->selStart ();
		// The message carries no buffer size: the caller must provide room for the selection and
		// the terminator.
		std::copy_n (e->text.data () + e->selStart (), count, out);
		out[count] = 0;
		return count;
	}
	// These undo messages must not fall through to editProc, which knows just the single slot that
	// a rich field leaves unused.
	case EM_CANUNDO: return !e->undoSteps.empty ();
	case EM_CANREDO: return !e->redoSteps.empty ();
	case EM_UNDO:
	case WM_UNDO:
		if (e->undoSteps.empty ())
			return FALSE;
		swapStep (w, *e, e->undoSteps, e->redoSteps);
		return TRUE;
	case EM_REDO:
		if (e->redoSteps.empty ())
			return FALSE;
		swapStep (w, *e, e->redoSteps, e->undoSteps);
		return TRUE;
	case EM_EMPTYUNDOBUFFER:
		e->undoSteps.clear ();
		e->redoSteps.clear ();
		return 0;
	// Works because both procedures keep the same Edit type in the window's slot.
	default: return editProc (w, message, wParam, lParam);
	}
}

void registerRichEdit ()
{
	UserLock lock;
	findClass (u"MDICLIENT");  // the system classes come first
	WNDCLASSEXW rich {};
	rich.cbSize = sizeof (rich);
	rich.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC;
	rich.lpfnWndProc = richEditProc;
	// Room for the state pointer that lifecycle stores at WM_NCCREATE.
	rich.cbWndExtra = sizeof (void*);
	rich.hCursor = standardCursor (IDC_IBEAM);
	rich.lpszClassName = RICHEDIT_CLASSW;
	addSystemClass (rich);
}

} // namespace winposix::controls
