// The control classes: buttons, scroll bars with the size grip, edits,
// progress bars and tooltips.

#include "window_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

using namespace wintest;

namespace {

// A COLORREF keeps red in its lowest byte, while the pixels are compared as 0xRRGGBB. RGB (255, 0,
// 0) is 0x0000FF and comes out as 0xFF0000.
uint32_t rgbOf (COLORREF c) { return (uint32_t) ((GetRValue (c) << 16) | (GetGValue (c) << 8) | GetBValue (c)); }
// Masks off the top byte, so that only the three colour bytes are compared.
uint32_t pixel (HWND w, int x, int y) { return testing_::windowPixel (w, x, y) & 0xFFFFFF; }

// What the parent of the controls hears: notifications and scroll codes.
struct Heard
{
	std::vector<std::pair<WORD, HWND>> commands;  // notification code, control
	std::vector<std::pair<WORD, int>> scrolls;    // scroll code, position
	std::vector<std::pair<int, int>> tracked;     // track and scroll position at each SB_THUMBTRACK
	// The brush handed to edits when they ask for their colours; null leaves the default. The test
	// that sets it also deletes it.
	HBRUSH editBrush = nullptr;

	// The handler writes into this object through the captured pointer, so the object must outlive
	// the window. It mostly records and returns no value, which leaves the message to the usual
	// handling; only a set editBrush gives an answer of its own.
	Handler handler ()
	{
		return [this] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
			// lParam holds the control's window for notifications and is null for menus and
			// accelerators, which are left out.
			if (m == WM_COMMAND && lp)
				commands.push_back ({HIWORD (wp), reinterpret_cast<HWND> (lp)});
			// The position travels in 16 bits; the cast to SHORT keeps its sign.
			if (m == WM_VSCROLL || m == WM_HSCROLL)
				scrolls.push_back ({LOWORD (wp), static_cast<SHORT> (HIWORD (wp))});
			if ((m == WM_VSCROLL || m == WM_HSCROLL) && LOWORD (wp) == SB_THUMBTRACK && lp)
			{
				// The tracking position is only of use while the notification is handled, so it is
				// read here and not after the drag. The committed position is noted beside it to
				// show that dragging leaves it alone.
				SCROLLINFO info {sizeof (info), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
				GetScrollInfo (reinterpret_cast<HWND> (lp), SB_CTL, &info);
				tracked.push_back ({info.nTrackPos, info.nPos});
			}
			if (m == WM_CTLCOLOREDIT && editBrush)
				return reinterpret_cast<LRESULT> (editBrush);
			return std::nullopt;
		};
	}
	// The notifications of one control in the order they came, so tests with several controls can
	// tell them apart.
	std::vector<WORD> codes (HWND control)
	{
		std::vector<WORD> out;
		for (auto& c : commands)
			if (c.second == control)
				out.push_back (c.first);
		return out;
	}
};

// Gives each test a visible parent that records what its controls report. The parent is a popup
// without a border at 100, 100, so its client area starts at that screen point, which sx and sy
// rely on. It is in the foreground, so that typed keys reach its controls.
class Controls : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
		// The structure's size is checked by the call and must be filled in.
		INITCOMMONCONTROLSEX icc {sizeof (icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
		ASSERT_TRUE (InitCommonControlsEx (&icc));
		parent = createWindow ("parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, at (100, 100, 400, 300), nullptr, 0,
		                       heard.handler ());
		SetForegroundWindow (parent);
		pump ();
	}

	// Creates a visible child at a rectangle in the parent's client coordinates. For a child
	// window the menu argument carries the control's id, hence the cast. Returns null when the
	// creation fails.
	HWND control (const char16_t* cls, const char16_t* text, DWORD style, RECT r, int id = 7, DWORD exStyle = 0)
	{
		return CreateWindowExW (exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
		                        r.bottom - r.top, parent, reinterpret_cast<HMENU> (static_cast<intptr_t> (id)), nullptr,
		                        nullptr);
	}

	// A screen point inside the parent's client area.
	static int sx (int x) { return 100 + x; }
	static int sy (int y) { return 100 + y; }

	HWND parent = nullptr;
	Heard heard;
};

// Returns at most 255 characters; a longer text comes back cut.
std::u16string controlText (HWND w)
{
	char16_t buffer[256];
	int n = GetWindowTextW (w, buffer, 256);
	return std::u16string (buffer, static_cast<size_t> (n));
}

// Asks for the two ends through pointers, because the message's return value has only 16 bits for
// each.
std::pair<int, int> selectionOf (HWND edit)
{
	DWORD start = 0, end = 0;
	SendMessageW (edit, EM_GETSEL, reinterpret_cast<WPARAM> (&start), reinterpret_cast<LPARAM> (&end));
	return {static_cast<int> (start), static_cast<int> (end)};
}

} // namespace

TEST_F (Controls, ClassesAreThere)
{
	for (const char16_t* name : {u"BUTTON", u"scrollbar", u"Edit", u"msctls_progress32", u"tooltips_class32"})
	{
		WNDCLASSW wc {};
		EXPECT_TRUE (GetClassInfoW (nullptr, name, &wc));
		EXPECT_NE (wc.lpfnWndProc, nullptr);
	}
	// 4 is not the size of the structure, so the call must refuse it.
	INITCOMMONCONTROLSEX wrong {4, ICC_PROGRESS_CLASS};
	EXPECT_FALSE (InitCommonControlsEx (&wrong));
}

TEST_F (Controls, SystemClassesCannotBeUnregistered)
{
	// The failed call must leave the class in place, which the button created next proves.
	EXPECT_FALSE (UnregisterClassW (u"BUTTON", nullptr));
	EXPECT_NE (control (u"BUTTON", u"OK", BS_PUSHBUTTON, at (10, 10, 80, 24)), nullptr);
}

TEST_F (Controls, PushButtonTellsItsParentWhenClickedAndCanBeSubclassed)
{
	HWND button = control (u"BUTTON", u"OK", BS_PUSHBUTTON, at (10, 10, 80, 24), 5, WS_EX_NOPARENTNOTIFY);
	ASSERT_NE (button, nullptr);
	pump ();
	// The point 30, 20 lies in the button, which covers 10 to 90 across and 10 to 34 down. The
	// click also gives it the focus that the space key needs later.
	testing_::clickAt (sx (30), sy (20));
	pump ();
	ASSERT_EQ (heard.codes (button), (std::vector<WORD> {BN_CLICKED}));
	EXPECT_EQ (GetFocus (), button);

	// Pressed, moved off and released: no click.
	testing_::moveMouseTo (sx (30), sy (20));
	testing_::pressMouseButton (testing_::MouseButton::left);
	testing_::moveMouseTo (sx (200), sy (200));
	testing_::releaseMouseButton (testing_::MouseButton::left);
	pump ();
	EXPECT_EQ (heard.codes (button).size (), 1u);

	// Space clicks it; a disabled one takes no click.
	testing_::typeKey (VK_SPACE);
	pump ();
	EXPECT_EQ (heard.codes (button).size (), 2u);
	EnableWindow (button, FALSE);
	testing_::clickAt (sx (30), sy (20));
	pump ();
	EXPECT_EQ (heard.codes (button).size (), 2u);
	EnableWindow (button, TRUE);

	// Replacing the procedure hands back the class procedure, shared by all buttons.
	WNDCLASSW wc {};
	GetClassInfoW (nullptr, u"BUTTON", &wc);
	HWND other = control (u"BUTTON", u"Other", BS_PUSHBUTTON, at (100, 10, 80, 24), 6);
	// These are static because a lambda turned into a window procedure can capture nothing.
	static WNDPROC classProc = nullptr;
	static int seen = 0;
	auto proc = [] (HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
		seen++;
		return CallWindowProcW (classProc, w, m, wp, lp);
	};
	// Returns the procedure replaced, which the new one has to call on for the button to keep
	// working. The same variable serves both buttons, since both had the class procedure.
	classProc = reinterpret_cast<WNDPROC> (SetWindowLongPtrW (button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (+proc)));
	EXPECT_EQ (classProc, wc.lpfnWndProc);
	EXPECT_EQ (reinterpret_cast<WNDPROC> (SetWindowLongPtrW (other, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (+proc))),
	           wc.lpfnWndProc);
	// The click passes through the new procedure and on to the old one, so the parent hears a
	// third BN_CLICKED.
	SendMessageW (button, BM_CLICK, 0, 0);
	EXPECT_GT (seen, 0);
	EXPECT_EQ (heard.codes (button).size (), 3u);
	EXPECT_EQ (GetDlgCtrlID (button), 5);
}

TEST_F (Controls, CheckBoxesAndRadioButtonsKeepTheirCheck)
{
	// An automatic radio button unchecks every other button of its group: a
	// and b make one, up to the next control with WS_GROUP.
	HWND check = control (u"BUTTON", u"Check", BS_AUTOCHECKBOX, at (10, 10, 100, 20), 1);
	HWND a = control (u"BUTTON", u"A", BS_AUTORADIOBUTTON | WS_GROUP, at (10, 70, 100, 20), 3);
	HWND b = control (u"BUTTON", u"B", BS_AUTORADIOBUTTON, at (10, 100, 100, 20), 4);
	// Created last although it is shown between the others: groups follow the order of the child
	// windows and not their places on screen. Its WS_GROUP ends the group of a and b.
	HWND manual = control (u"BUTTON", u"Manual", BS_RADIOBUTTON | WS_GROUP, at (10, 40, 100, 20), 2);
	pump ();
	EXPECT_EQ (SendMessageW (check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
	SendMessageW (check, BM_CLICK, 0, 0);
	EXPECT_EQ (SendMessageW (check, BM_GETCHECK, 0, 0), BST_CHECKED);
	SendMessageW (check, BM_CLICK, 0, 0);
	EXPECT_EQ (SendMessageW (check, BM_GETCHECK, 0, 0), BST_UNCHECKED);

	// A plain BS_RADIOBUTTON only reports the click and leaves its check to the parent, unlike the
	// automatic kinds.
	SendMessageW (manual, BM_CLICK, 0, 0);
	EXPECT_EQ (SendMessageW (manual, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "its owner checks it";
	EXPECT_EQ (heard.codes (manual), (std::vector<WORD> {BN_CLICKED}));
	SendMessageW (manual, BM_SETCHECK, BST_CHECKED, 0);
	EXPECT_EQ (SendMessageW (manual, BM_GETCHECK, 0, 0), BST_CHECKED);

	// Checking b after a has to clear a, while the check set by hand on the other group's button
	// stays.
	SendMessageW (a, BM_CLICK, 0, 0);
	SendMessageW (b, BM_CLICK, 0, 0);
	EXPECT_EQ (SendMessageW (a, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "one of the group";
	EXPECT_EQ (SendMessageW (b, BM_GETCHECK, 0, 0), BST_CHECKED);
	EXPECT_EQ (SendMessageW (manual, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group, not touched";

	// A checked box shows its mark.
	pump ();
	RECT r;
	GetWindowRect (check, &r);
	SendMessageW (check, BM_SETCHECK, BST_CHECKED, 0);
	UpdateWindow (check);
	// A point inside the check mark: in the text colour while the box is checked, in the window
	// colour once it is cleared.
	EXPECT_EQ (pixel (check, 6, 10), rgbOf (GetSysColor (COLOR_WINDOWTEXT)));
	SendMessageW (check, BM_SETCHECK, BST_UNCHECKED, 0);
	UpdateWindow (check);
	EXPECT_EQ (pixel (check, 6, 10), rgbOf (GetSysColor (COLOR_WINDOW)));
}

TEST_F (Controls, ARadioButtonGroupRunsToTheLastControl)
{
	// Two groups: the first control's, and a's (WS_GROUP) to the last control.
	HWND manual = control (u"BUTTON", u"Manual", BS_RADIOBUTTON, at (10, 10, 100, 20), 1);
	// Starts the second group. No control with WS_GROUP follows b, so the search for the group's
	// end has to stop at the last child and not carry on with the first one.
	HWND a = control (u"BUTTON", u"A", BS_AUTORADIOBUTTON | WS_GROUP, at (10, 40, 100, 20), 2);
	HWND b = control (u"BUTTON", u"B", BS_AUTORADIOBUTTON, at (10, 70, 100, 20), 3);
	SendMessageW (manual, BM_SETCHECK, BST_CHECKED, 0);
	SendMessageW (a, BM_CLICK, 0, 0);
	SendMessageW (b, BM_CLICK, 0, 0);
	EXPECT_EQ (SendMessageW (a, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "one of the group";
	EXPECT_EQ (SendMessageW (manual, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group, not touched";
}

TEST_F (Controls, ButtonStyleChangesItsLook)
{
	HWND button = control (u"BUTTON", u"", BS_PUSHBUTTON, at (10, 10, 80, 24));
	pump ();
	// The corner pixel tells the two looks apart: a highlight edge for a plain push button, a
	// frame in COLOR_WINDOWFRAME for the default one.
	EXPECT_EQ (pixel (button, 0, 0), rgbOf (GetSysColor (COLOR_BTNHIGHLIGHT)));
	EXPECT_EQ (SendMessageW (button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
	// The TRUE asks for a redraw, which the pixel check further down depends on.
	SendMessageW (button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
	EXPECT_EQ (GetWindowLongW (button, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
	EXPECT_TRUE (GetWindowLongW (button, GWL_STYLE) & WS_VISIBLE) << "only the low word changes";
	UpdateWindow (button);
	EXPECT_EQ (pixel (button, 0, 0), rgbOf (GetSysColor (COLOR_WINDOWFRAME))) << "redrawn";
	EXPECT_EQ (SendMessageW (button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F (Controls, ScrollBarKeepsItsValuesWithinTheRange)
{
	HWND bar = control (u"SCROLLBAR", u"", SBS_VERT, at (300, 10, 17, 200));
	SCROLLINFO si {sizeof (si), SIF_ALL, 0, 0, 0, 0, 0};
	ASSERT_TRUE (GetScrollInfo (bar, SB_CTL, &si));
	EXPECT_EQ (si.nMax, 0) << "a control's range starts empty";
	// The highest position is max - page + 1, here 109 - 10 + 1 = 100, so the 500 asked for
	// becomes 100.
	SCROLLINFO set {sizeof (set), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 109, 10, 500, 0};
	EXPECT_EQ (SetScrollInfo (bar, SB_CTL, &set, TRUE), 100) << "within [min, max - page + 1]";
	EXPECT_EQ (GetScrollPos (bar, SB_CTL), 100);
	// The range 0 to 109 has 110 values, so a page of 500 is cut to 110. Then 109 - 110 + 1 = 0 is
	// the only position left, and the old 100 moves to 0.
	set = {sizeof (set), SIF_PAGE, 0, 0, 500, 0, 0};
	SetScrollInfo (bar, SB_CTL, &set, TRUE);
	si = {sizeof (si), SIF_ALL, 0, 0, 0, 0, 0};
	GetScrollInfo (bar, SB_CTL, &si);
	EXPECT_EQ (si.nPage, 110u) << "the page stays within the range";
	EXPECT_EQ (si.nPos, 0);
	// Returns the position before the call. The 5 asked for is out of reach too while the page
	// covers the whole range.
	EXPECT_EQ (SetScrollPos (bar, SB_CTL, 5, TRUE), 0);

	// Arrows and the control itself.
	EXPECT_TRUE (EnableScrollBar (bar, SB_CTL, ESB_DISABLE_BOTH));
	EXPECT_TRUE (EnableScrollBar (bar, SB_CTL, ESB_ENABLE_BOTH));
	EXPECT_TRUE (EnableScrollBar (bar, SB_CTL, ESB_DISABLE_BOTH));
#ifndef _WIN32
	// The stand-in's choice: Windows documents no effect of the arrows on the control's own state.
	EXPECT_FALSE (IsWindowEnabled (bar));
	EXPECT_TRUE (EnableScrollBar (bar, SB_CTL, ESB_ENABLE_BOTH));
	EXPECT_FALSE (IsWindowEnabled (bar)) << "the caller enables the control again";
#endif
	// Brings back both the arrows and the control, which are separate states here.
	EnableScrollBar (bar, SB_CTL, ESB_ENABLE_BOTH);
	EnableWindow (bar, TRUE);

	// A window's own bars run from 0 to 100 until set.
	HWND plain = createWindow ("plain", WS_OVERLAPPEDWINDOW | WS_VSCROLL, at (0, 0, 200, 200));
	si = {sizeof (si), SIF_RANGE, 0, 0, 0, 0, 0};
	ASSERT_TRUE (GetScrollInfo (plain, SB_VERT, &si));
	EXPECT_EQ (si.nMax, 100);
#ifndef _WIN32
	// The stand-in's choice: Windows documents SB_CTL for scroll bar controls only.
	EXPECT_FALSE (GetScrollInfo (plain, SB_CTL, &si)) << "not a scroll bar control";
#endif
}

TEST_F (Controls, ScrollBarWithNothingToScrollIsDisabledWhenAsked)
{
	HWND bar = control (u"SCROLLBAR", u"", SBS_VERT, at (300, 10, 17, 200));
	// With a range of 0 to 9 and a page of 10 the only position is 0. SIF_DISABLENOSCROLL then
	// disables the bar where it would otherwise be hidden.
	SCROLLINFO set {sizeof (set), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
	SetScrollInfo (bar, SB_CTL, &set, TRUE);
	// The message reports whether anything changed, so false shows that the arrows were off
	// before.
	EXPECT_FALSE (SendMessageW (bar, SBM_ENABLE_ARROWS, ESB_DISABLE_BOTH, 0)) << "already disabled";
}

TEST_F (Controls, ScrollBarReportsWhatTheMouseDoesToItsParent)
{
	// 17 wide, 217 long: arrows of 17, a track of 183; range 0..99 with a page of 10.
	HWND bar = control (u"SCROLLBAR", u"", SBS_VERT, at (300, 10, 17, 217));
	// The thumb takes a tenth of the track, 183 * 10 / 100 = 18 pixels, and positions run from 0
	// to 90.
	SCROLLINFO set {sizeof (set), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
	SetScrollInfo (bar, SB_CTL, &set, TRUE);
	pump ();
	// In the bar's own coordinates the three clicks fall at 5, 210 and 140: in the first 17
	// pixels, in the last 17, and in the track below the thumb, which lies at 17 to 35.
	testing_::clickAt (sx (308), sy (15));  // the up arrow
	pump ();
	testing_::clickAt (sx (308), sy (220));  // the down arrow
	pump ();
	testing_::clickAt (sx (308), sy (150));  // below the thumb
	pump ();
	// Each press gives its code and then SB_ENDSCROLL. The position is 0 in all of them, because
	// only the thumb codes carry one.
	std::vector<std::pair<WORD, int>> expected {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0},
	                                            {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}};
	EXPECT_EQ (heard.scrolls, expected);
	EXPECT_EQ (GetScrollPos (bar, SB_CTL), 0) << "the parent moves the bar, not the bar itself";

	// Dragging the thumb (at the top of the track, 18 long) half-way down. The
	// bar may track the thumb in a loop of its own until the release: the
	// input waits in the queue before the press is taken.
	heard.scrolls.clear ();
	// Takes hold of the thumb 5 pixels below its top. The drag keeps that distance, so only the 92
	// pixels moved count.
	testing_::moveMouseTo (sx (308), sy (10 + 17 + 5));
	testing_::pressMouseButton (testing_::MouseButton::left);
	// The thumb can travel 183 - 18 = 165 pixels for 90 positions, so 92 pixels give 92 * 90 /
	// 165, about 50.
	testing_::moveMouseTo (sx (308), sy (10 + 17 + 5 + 92));
	testing_::releaseMouseButton (testing_::MouseButton::left);
	pump ();
	// Tracked as it moves (Windows may tell the press as well), then let go at 50.
	ASSERT_GE (heard.scrolls.size (), 3u);
	expected = {{SB_THUMBTRACK, 50}, {SB_THUMBPOSITION, 50}, {SB_ENDSCROLL, 0}};
	// Only the last three entries are fixed; whatever came before them may only be further
	// tracking.
	EXPECT_EQ ((std::vector<std::pair<WORD, int>> (heard.scrolls.end () - 3, heard.scrolls.end ())), expected);
	// Written as i + 3 because size () - 3 would wrap round for a shorter list.
	for (size_t i = 0; i + 3 < heard.scrolls.size (); i++)
		EXPECT_EQ (heard.scrolls[i].first, SB_THUMBTRACK) << i;
	ASSERT_FALSE (heard.tracked.empty ());
	EXPECT_EQ (heard.tracked.back ().first, 50);
	for (auto& [trackPosition, position] : heard.tracked)
		EXPECT_EQ (position, 0) << "tracking leaves the position";
}

TEST_F (Controls, ADisabledArrowScrollsNothing)
{
	HWND bar = control (u"SCROLLBAR", u"", SBS_VERT, at (300, 10, 17, 217));
	SCROLLINFO set {sizeof (set), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
	SetScrollInfo (bar, SB_CTL, &set, TRUE);
	// Only the lower arrow is disabled. A click on it must send nothing, not even SB_ENDSCROLL.
	EnableScrollBar (bar, SB_CTL, ESB_DISABLE_DOWN);
	pump ();
	testing_::clickAt (sx (308), sy (220));  // the down arrow
	pump ();
	EXPECT_EQ (heard.scrolls, (std::vector<std::pair<WORD, int>> ()));
}

TEST_F (Controls, SizeGripSizesTheWindowItSitsIn)
{
	HWND frame = createWindow ("frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (500, 300, 400, 300));
	RECT client;
	GetClientRect (frame, &client);
	int size = GetSystemMetrics (SM_CXVSCROLL);
	// The whole client area is passed as the rectangle. The alignment style makes the grip shrink
	// to its own size and sit in the bottom-right corner of it.
	HWND grip = CreateWindowExW (0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOXBOTTOMRIGHTALIGN,
	                             0, 0, client.right, client.bottom, frame, nullptr, nullptr, nullptr);
	ASSERT_NE (grip, nullptr);
	RECT r;
	GetWindowRect (grip, &r);
#ifndef _WIN32
	// The stand-in's size box is the scroll bars' width; Windows documents "the default size" only.
	EXPECT_EQ (r.right - r.left, size) << "at the system's size";
#else
	(void) size;
#endif
	// The grip's window rectangle is in screen coordinates, so the client corner has to be
	// converted before the two are compared.
	POINT corner {client.right, client.bottom};
	ClientToScreen (frame, &corner);
	EXPECT_EQ (r.right, corner.x) << "aligned to the bottom-right corner";
	EXPECT_EQ (r.bottom, corner.y);
	pump ();
	// The cursor is chosen as the move is taken from the queue.
	testing_::moveMouseTo (corner.x - 3, corner.y - 3);
	pump ();
	EXPECT_EQ (GetCursor (), LoadCursorW (nullptr, IDC_SIZENWSE));

	RECT before;
	GetWindowRect (frame, &before);
	// The input waits in the queue while the grip starts the sizing loop, so
	// the release must land on a window of the thread: the frame shrinks.
	testing_::pressMouseButton (testing_::MouseButton::left);
	// The press was at 3 pixels inside the corner on both axes, so this is a move by -50 and -30,
	// the change expected of the frame's right and bottom edges.
	testing_::moveMouseTo (corner.x - 53, corner.y - 33);
	testing_::releaseMouseButton (testing_::MouseButton::left);
	pump ();
	RECT after;
	GetWindowRect (frame, &after);
	EXPECT_EQ (after.right - before.right, -50);
	EXPECT_EQ (after.bottom - before.bottom, -30);
	// Sizing by the bottom-right corner leaves the opposite corner where it was.
	EXPECT_EQ (after.left, before.left);
}

TEST_F (Controls, EditTakesTypingWithinItsLimitAndTellsItsParent)
{
	HWND edit = control (u"EDIT", u"start", ES_AUTOHSCROLL, at (10, 10, 200, 22), 9);
	ASSERT_NE (edit, nullptr);
	EXPECT_EQ (controlText (edit), u"start");
	SetFocus (edit);
	pump ();
	// Drops what the creation and the focus reported, so that only the typing is counted.
	heard.commands.clear ();
	SendMessageW (edit, EM_SETSEL, 0, -1);
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {0, 5}));
	// The first letter replaces the selected text and the second is added, which makes two changes
	// and so two EN_CHANGE. Deleting the selection does not count as a change of its own.
	testing_::typeText (u"Hi");
	pump ();
	EXPECT_EQ (controlText (edit), u"Hi");
	std::vector<WORD> changes = heard.codes (edit);
	EXPECT_EQ (std::count (changes.begin (), changes.end (), EN_CHANGE), 2);
	EXPECT_EQ (GetWindowTextLengthW (edit), 2);
	EXPECT_TRUE (SendMessageW (edit, EM_GETMODIFY, 0, 0));

	// Keys move the caret and select; Backspace and Delete remove.
	testing_::typeKey (VK_HOME);
	// With Shift held the start of the selection stays at 0 while the caret goes to 1. The release
	// must follow, or the keys after it would go on selecting.
	testing_::pressKey (VK_SHIFT);
	testing_::typeKey (VK_RIGHT);
	testing_::releaseKey (VK_SHIFT);
	pump ();
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {0, 1}));
	testing_::typeKey (VK_DELETE);
	pump ();
	EXPECT_EQ (controlText (edit), u"i");
	// One letter is left, so Backspace from the end empties the edit.
	testing_::typeKey (VK_END);
	testing_::typeKey (VK_BACK);
	pump ();
	EXPECT_EQ (controlText (edit), u"");

	// The limit holds for typing, not for WM_SETTEXT.
	SendMessageW (edit, EM_LIMITTEXT, 3, 0);
	EXPECT_EQ (SendMessageW (edit, EM_GETLIMITTEXT, 0, 0), 3);
	heard.commands.clear ();
	testing_::typeText (u"abcd");
	pump ();
	// The fourth letter is refused and reported as EN_MAXTEXT; the three before it stay.
	EXPECT_EQ (controlText (edit), u"abc");
	changes = heard.codes (edit);
	EXPECT_NE (std::find (changes.begin (), changes.end (), EN_MAXTEXT), changes.end ());
	SetWindowTextW (edit, u"longer than three");
	EXPECT_EQ (controlText (edit), u"longer than three");
	// Setting the text from the program clears the modified flag that typing had set.
	EXPECT_FALSE (SendMessageW (edit, EM_GETMODIFY, 0, 0));

	// Read-only: no typing, but the caret moves.
	SendMessageW (edit, EM_SETREADONLY, TRUE, 0);
	EXPECT_TRUE (GetWindowLongW (edit, GWL_STYLE) & ES_READONLY);
	// Puts the caret at the start, so that the right arrow at the end of the keys gives 1 and
	// shows that moving still works while the text stays.
	SendMessageW (edit, EM_SETSEL, 0, 0);
	testing_::typeText (u"x");
	testing_::typeKey (VK_BACK);
	testing_::typeKey (VK_DELETE);
	testing_::typeKey (VK_RIGHT);
	pump ();
	EXPECT_EQ (controlText (edit), u"longer than three");
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {1, 1}));
	EXPECT_EQ (SendMessageW (edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F (Controls, EditSelectionUndoAndTheClipboard)
{
	HWND edit = control (u"EDIT", u"one two three", ES_AUTOHSCROLL, at (10, 10, 200, 22));
	// Characters 4 to 6 are "two"; the end of a selection is not part of it. Position 13 is the
	// end of the text, where the copy is pasted.
	SendMessageW (edit, EM_SETSEL, 4, 7);
	SendMessageW (edit, WM_COPY, 0, 0);
	SendMessageW (edit, EM_SETSEL, 13, 13);
	SendMessageW (edit, WM_PASTE, 0, 0);
	EXPECT_EQ (controlText (edit), u"one two threetwo");
	EXPECT_TRUE (SendMessageW (edit, EM_CANUNDO, 0, 0));
	EXPECT_TRUE (SendMessageW (edit, EM_UNDO, 0, 0));
	EXPECT_EQ (controlText (edit), u"one two three");
	SendMessageW (edit, EM_SETSEL, 0, 4);
	// The cut removes "one " and leaves it on the clipboard, where the paste near the end of the
	// test finds it.
	SendMessageW (edit, WM_CUT, 0, 0);
	EXPECT_EQ (controlText (edit), u"two three");
	// A start of -1 removes the selection and does not mean the end of the text.
	SendMessageW (edit, EM_SETSEL, -1, -1);
	DWORD start, end;
	SendMessageW (edit, EM_GETSEL, reinterpret_cast<WPARAM> (&start), reinterpret_cast<LPARAM> (&end));
	EXPECT_EQ (start, end) << "nothing selected";
	SendMessageW (edit, EM_SETSEL, 9, 2);  // backwards: the caret at 2
	// EM_GETSEL gives the lower end first, whichever way the selection was made.
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {2, 9}));
	// Replaces characters 2 to 8 of "two three", so only "tw" is left in front of the dashes.
	SendMessageW (edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM> (u"--"));
	EXPECT_EQ (controlText (edit), u"tw--");
	// The left margin is in the low word and the right one in the high word.
	SendMessageW (edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG (2, 3));
	EXPECT_EQ (SendMessageW (edit, EM_GETMARGINS, 0, 0), MAKELONG (2, 3));

#ifndef _WIN32
	// Typed control characters: Ctrl+A selects all, Ctrl+V pastes over it (the
	// stand-in's keys: Windows documents none for the edit control).
	SetFocus (edit);
	PostMessageW (edit, WM_CHAR, 1, 0);
	PostMessageW (edit, WM_CHAR, 22, 0);
	pump ();
	EXPECT_EQ (controlText (edit), u"one ");
#endif
}

TEST_F (Controls, MultiLineEditCountsItsLines)
{
	HWND edit = control (u"EDIT", u"", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, at (10, 10, 200, 100));
	SetWindowTextW (edit, u"first\r\nsecond\r\n\r\nlast");
	// Three line breaks make four lines, the empty third one included. Each CR LF counts as two
	// characters, so the lines start at 0, 7, 15 and 17.
	EXPECT_EQ (SendMessageW (edit, EM_GETLINECOUNT, 0, 0), 4);
	EXPECT_EQ (SendMessageW (edit, EM_LINEINDEX, 1, 0), 7);
	EXPECT_EQ (SendMessageW (edit, EM_LINEINDEX, 3, 0), 17);
	EXPECT_EQ (SendMessageW (edit, EM_LINEINDEX, 4, 0), -1);
	EXPECT_EQ (SendMessageW (edit, EM_LINEFROMCHAR, 8, 0), 1);
	// EM_LINELENGTH takes a character's index, not a line's number. Character 8 lies in "second",
	// which has 6.
	EXPECT_EQ (SendMessageW (edit, EM_LINELENGTH, 8, 0), 6);
	EXPECT_EQ (SendMessageW (edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
	SetFocus (edit);
	// Return at the end of "first" puts a CR LF at 5 and the caret at 7, on a new empty line. Down
	// then moves past that line's own break to 9, the start of "second".
	SendMessageW (edit, EM_SETSEL, 5, 5);
	testing_::typeKey (VK_RETURN);
	testing_::typeKey (VK_DOWN);
	pump ();
	EXPECT_EQ (controlText (edit), u"first\r\n\r\nsecond\r\n\r\nlast");
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {9, 9})) << "on the next line";
	// Backspace at the start of a line removes both the CR and the LF, so the caret goes from 9 to
	// 7.
	testing_::typeKey (VK_BACK);
	pump ();
	EXPECT_EQ (controlText (edit), u"first\r\nsecond\r\n\r\nlast") << "a line break goes as one";
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {7, 7}));
}

TEST_F (Controls, EditPaintsWithTheBrushItsParentGivesAndPlacesTheCaretByMouse)
{
	// Set before the edit exists, so that its first paint already gets this brush from the parent.
	heard.editBrush = CreateSolidBrush (RGB (255, 0, 0));
	HWND edit = control (u"EDIT", u"iiiiiiiiii", ES_AUTOHSCROLL, at (10, 10, 200, 22));
	pump ();
	// Ten narrow letters end well before x = 190, so only the background is there.
	EXPECT_EQ (pixel (edit, 190, 5), 0xFF0000u);
	testing_::clickAt (sx (10 + 195), sy (15));
	pump ();
	EXPECT_EQ (GetFocus (), edit);
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {10, 10})) << "after the last character";
	testing_::clickAt (sx (10 + 1), sy (15));
	pump ();
	EXPECT_EQ (selectionOf (edit), (std::pair<int, int> {0, 0}));
	// The edit goes first, since it paints with the brush. After that the brush can be deleted,
	// and null stops the parent from handing out a dead handle.
	DestroyWindow (edit);
	DeleteObject (heard.editBrush);
	heard.editBrush = nullptr;
}

TEST_F (Controls, ProgressBarFillsInProportion)
{
	HWND bar = control (u"msctls_progress32", u"", 0, at (10, 10, 200, 20));
	ASSERT_NE (bar, nullptr);
	// Returns the old limits, and the 0 to 100 expected here is the range a new bar starts with.
	EXPECT_EQ (SendMessageW (bar, PBM_SETRANGE, 0, MAKELPARAM (0, 100)), MAKELONG (0, 100));
	EXPECT_EQ (SendMessageW (bar, PBM_SETPOS, 50, 0), 0);
	// Returns the position before the call, 50, while the new one is held at the upper limit.
	EXPECT_EQ (SendMessageW (bar, PBM_SETPOS, 150, 0), 50);
	EXPECT_EQ (SendMessageW (bar, PBM_GETPOS, 0, 0), 100) << "kept within the range";
	SendMessageW (bar, PBM_SETPOS, 50, 0);
	UpdateWindow (bar);
	// Half of 200 pixels is filled, so x = 50 lies in the filled part and x = 150 outside it.
	EXPECT_NE (pixel (bar, 150, 10), pixel (bar, 50, 10)) << "filled up to the position only";
#ifndef _WIN32
	// The stand-in's colours; Windows documents no default colours.
	EXPECT_EQ (pixel (bar, 50, 10), rgbOf (GetSysColor (COLOR_HIGHLIGHT)));
	EXPECT_EQ (pixel (bar, 150, 10), rgbOf (GetSysColor (COLOR_BTNFACE)));
#endif

	EXPECT_EQ (SendMessageW (bar, PBM_SETSTEP, 30, 0), 10);
	SendMessageW (bar, PBM_SETPOS, 80, 0);
	// PBM_STEPIT returns the old position, 80. The step of 30 would reach 110, past the limit of
	// 100, so the bar starts again from the low end.
	EXPECT_EQ (SendMessageW (bar, PBM_STEPIT, 0, 0), 80);
	EXPECT_LT (SendMessageW (bar, PBM_GETPOS, 0, 0), 80) << "past the end it starts over";
	PBRANGE range {};
	// With TRUE the message returns the low limit; both limits go into the structure.
	EXPECT_EQ (SendMessageW (bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM> (&range)), 0);
	EXPECT_EQ (range.iHigh, 100);

	// Marquee bars step a moving block.
	SetWindowLongW (bar, GWL_STYLE, GetWindowLongW (bar, GWL_STYLE) | PBS_MARQUEE);
	EXPECT_TRUE (SendMessageW (bar, PBM_SETMARQUEE, TRUE, 30));
	SendMessageW (bar, PBM_STEPIT, 0, 0);
	// Returns the old range in the form of PBM_SETRANGE. The position has to move into the new
	// limits, so it cannot stay below 10.
	EXPECT_EQ (SendMessageW (bar, PBM_SETRANGE32, 10, 20), MAKELONG (0, 100));
	EXPECT_GE (SendMessageW (bar, PBM_GETPOS, 0, 0), 10);
}

TEST_F (Controls, TooltipTakesToolInfoOfEachSizeAndKeepsItsSettings)
{
	HWND tip = CreateWindowExW (0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
	                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
	ASSERT_NE (tip, nullptr);
	TOOLINFOW ti {};
	ti.hwnd = parent;
	ti.lpszText = reinterpret_cast<LPWSTR> (const_cast<char16_t*> (u"tip"));
	ti.rect = at (0, 0, 50, 50);
	// Each known size of the structure has to be accepted. The size also serves as the tool's id,
	// so the three are different tools and can be looked up one by one.
	for (UINT size : {TTTOOLINFOW_V1_SIZE, TTTOOLINFOW_V2_SIZE, TTTOOLINFOW_V3_SIZE})
	{
		ti.cbSize = size;
		ti.uId = size;
		EXPECT_TRUE (SendMessageW (tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM> (&ti))) << size;
	}
	// The sizes checked next hold only where pointers have 8 bytes.
	static_assert (sizeof (void*) == 8);
	EXPECT_EQ (TTTOOLINFOW_V1_SIZE, 56u);
	EXPECT_EQ (TTTOOLINFOW_V2_SIZE, 64u);
	EXPECT_EQ (TTTOOLINFOW_V3_SIZE, 72u);
#ifndef _WIN32
	// The stand-in refuses the 32-bit forms' sizes and a size of no form;
	// Windows documents no answer for them.
	for (UINT size : {40u, 44u, 48u, 52u})
	{
		ti.cbSize = size;
		ti.uId = size;
		EXPECT_FALSE (SendMessageW (tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM> (&ti))) << size;
	}
#endif
	EXPECT_EQ (SendMessageW (tip, TTM_GETTOOLCOUNT, 0, 0), 3);

	char16_t text[80] = {};
	TOOLINFOW get {};
	get.cbSize = sizeof get;
	get.hwnd = parent;
	// The tool is found by its window and id. The structure passed here is the full one although
	// the tool was added with a shorter form.
	get.uId = TTTOOLINFOW_V2_SIZE;
	get.lpszText = reinterpret_cast<LPWSTR> (text);
	ASSERT_TRUE (SendMessageW (tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM> (&get)));
	EXPECT_EQ (std::u16string (text), u"tip");
	EXPECT_EQ (get.rect.right, 50);
	ti.cbSize = TTTOOLINFOW_V1_SIZE;
	// Asks with the shortest form for the tool added with the longest: window and id decide which
	// tool goes, not the size.
	ti.uId = TTTOOLINFOW_V3_SIZE;
	SendMessageW (tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM> (&ti));
	EXPECT_EQ (SendMessageW (tip, TTM_GETTOOLCOUNT, 0, 0), 2);

	SendMessageW (tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM (32767, 0));
	EXPECT_EQ (SendMessageW (tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 32767);
	// Returns the old width; -1 means that no limit was set.
	EXPECT_EQ (SendMessageW (tip, TTM_SETMAXTIPWIDTH, 0, 960), -1);
	EXPECT_EQ (SendMessageW (tip, TTM_GETMAXTIPWIDTH, 0, 0), 960);
	SendMessageW (tip, TTM_SETTIPBKCOLOR, RGB (1, 2, 3), 0);
	SendMessageW (tip, TTM_SETTIPTEXTCOLOR, RGB (4, 5, 6), 0);
	EXPECT_EQ ((COLORREF) SendMessageW (tip, TTM_GETTIPBKCOLOR, 0, 0), RGB (1, 2, 3));
	EXPECT_EQ ((COLORREF) SendMessageW (tip, TTM_GETTIPTEXTCOLOR, 0, 0), RGB (4, 5, 6));
}

#ifndef _WIN32
// Stand-in only: the tooltip's delays on the stand-in's test clock.
TEST_F (Controls, TooltipShowsWhereThePointerRestsOnTheDrivenClock)
{
	// From here time moves only through advanceTestClock, so the delays can be checked exactly and
	// without waiting.
	testing_::useTestClock (1000);
	HWND tip = CreateWindowExW (0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
	                            CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, nullptr, nullptr);
	HWND button = control (u"BUTTON", u"Go", BS_PUSHBUTTON, at (200, 200, 80, 24));
	TOOLINFOW ti {};
	ti.cbSize = sizeof ti;
	ti.hwnd = parent;
	ti.uId = 1;
	ti.rect = at (0, 0, 100, 100);
	ti.lpszText = reinterpret_cast<LPWSTR> (const_cast<char16_t*> (u"The corner"));
	SendMessageW (tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM> (&ti));
	// The second tool is a whole window: with TTF_IDISHWND the id is the button's handle, and
	// TTF_SUBCLASS lets the tooltip watch the button's messages itself. The first tool, a plain
	// rectangle, learns of the mouse only through relayed messages.
	TOOLINFOW native = ti;
	native.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
	native.uId = reinterpret_cast<UINT_PTR> (button);
	native.lpszText = reinterpret_cast<LPWSTR> (const_cast<char16_t*> (u"The button"));
	// The delay before a tip shows. The test steps to 300 and then 450 after the move, one on each
	// side of 400.
	SendMessageW (tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM (400, 0));
	ASSERT_TRUE (SendMessageW (tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM> (&native)));
	pump ();

	// Relayed moves over the corner.
	MSG move {parent, WM_MOUSEMOVE, 0, MAKELPARAM (20, 20), 0, {sx (20), sy (20)}, 0};
	// Starts the delay for the corner tool, as the point 20, 20 lies in its rectangle.
	SendMessageW (tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM> (&move));
	testing_::advanceTestClock (300);
	pump ();
	EXPECT_FALSE (IsWindowVisible (tip));
	testing_::advanceTestClock (150);
	pump ();
	EXPECT_TRUE (IsWindowVisible (tip));
	EXPECT_EQ (controlText (tip), u"The corner");
	EXPECT_NE (GetActiveWindow (), tip) << "shown without activation";
	MSG down = move;
	down.message = WM_LBUTTONDOWN;
	// A press hides the tip at once, with no move of the clock.
	SendMessageW (tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM> (&down));
	EXPECT_FALSE (IsWindowVisible (tip));

	// The button's own moves reach the tooltip by themselves.
	testing_::moveMouseTo (sx (220), sy (210));
	pump ();
	// The delay starts afresh for the button, so a full 400 must pass again; 450 is past it.
	testing_::advanceTestClock (450);
	pump ();
	EXPECT_TRUE (IsWindowVisible (tip));
	EXPECT_EQ (controlText (tip), u"The button");
	SendMessageW (tip, TTM_ACTIVATE, FALSE, 0);
	EXPECT_FALSE (IsWindowVisible (tip));
	SendMessageW (tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM> (&native));
	WNDCLASSW wc {};
	GetClassInfoW (nullptr, u"BUTTON", &wc);
	// Deleting the tool has to undo the subclassing, which leaves the button with the procedure of
	// its class.
	EXPECT_EQ (reinterpret_cast<WNDPROC> (GetWindowLongPtrW (button, GWLP_WNDPROC)), wc.lpfnWndProc)
	    << "no longer watched";
}
#endif
