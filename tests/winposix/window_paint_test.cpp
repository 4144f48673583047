// Update regions, WM_PAINT and WM_ERASEBKGND, window device contexts, pixels
// and scrolling.

#include "window_fixture.h"

#include <algorithm>

namespace window_paint_test {

using namespace wintest;

namespace {

// A system colour as the window's pixels hold it, 0x00RRGGBB.
uint32_t systemPixel (int index)
{
	// A COLORREF holds blue in its high colour byte and red in its low one, so the two change
	// places: 0x00112233 becomes 0x00332211. The tests mask the pixel with 0xFFFFFF before
	// comparing, which leaves out its top byte.
	COLORREF c = GetSysColor (index);
	return (uint32_t (GetRValue (c)) << 16) | (uint32_t (GetGValue (c)) << 8) | GetBValue (c);
}

// A class of its own whose windows erase with the button face colour.
const char16_t* faceClass ()
{
	// The static makes the class register on the first call only. The result is not checked here,
	// so a failed registration shows up when a window of the class cannot be created.
	static bool registered = [] {
		WNDCLASSW wc {};
		wc.lpfnWndProc = DefWindowProcW;
		// A system colour stands in for a brush as its index plus one, which keeps colour index 0
		// apart from a null brush.
		wc.hbrBackground = reinterpret_cast<HBRUSH> (static_cast<uintptr_t> (COLOR_BTNFACE + 1));
		wc.lpszClassName = asWCHAR (u"FaceWindow");
		return RegisterClassW (&wc) != 0;
	}();
	(void) registered;
	return u"FaceWindow";
}

bool sameRect (const RECT& a, const RECT& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Records what BeginPaint told each WM_PAINT.
struct PaintRecord
{
	// Both lists grow together: entry i of each belongs to the i-th WM_PAINT. A test that clears
	// only `rects` must not pair them afterwards.
	std::vector<RECT> rects;
	std::vector<BOOL> erase;

	Handler handler ()
	{
		// The handler keeps a pointer to this record, so the record must stay in place for as long
		// as paints can reach it.
		return [this] (HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			if (m != WM_PAINT)
				return std::nullopt;
			PAINTSTRUCT ps;
			// BeginPaint validates the update region, which stops further WM_PAINT messages. It
			// sends WM_ERASEBKGND first if an erase is due, and fErase stays set when nobody
			// erased.
			BeginPaint (w, &ps);
			rects.push_back (ps.rcPaint);
			erase.push_back (ps.fErase);
			EndPaint (w, &ps);
			return 0;
		};
	}
};

} // namespace

TEST_F (WindowTest, ShownWindowIsPaintedWholeAfterItsBackgroundIsErased)
{
	const uint32_t white = systemPixel (COLOR_WINDOW);
	PaintRecord record;
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 120, 80), nullptr, 0, record.handler ());
	pump ();
	// Erased once, as it is shown or as its paint begins: before it is painted either way.
	Log seen = log ().takeOnly ({WM_PAINT, WM_ERASEBKGND});
	// Sorting takes the order out of the comparison but keeps the count, so a second erase or
	// paint would still fail it.
	std::sort (seen.begin (), seen.end ());
	EXPECT_EQ (seen, (Log {"w WM_ERASEBKGND", "w WM_PAINT"}));
	ASSERT_EQ (record.rects.size (), 1u);
	EXPECT_TRUE (sameRect (record.rects[0], at (0, 0, 120, 80)));
	EXPECT_FALSE (record.erase[0]) << "the class brush erased it";
	EXPECT_EQ (testing_::windowPixel (w, 0, 0) & 0xFFFFFF, white);
	EXPECT_EQ (testing_::windowPixel (w, 119, 79) & 0xFFFFFF, white);

	// Without a class brush the window must erase itself.
	PaintRecord plain;
	// This class has no background brush, so the erase remains undone and fErase reports it to the
	// painter.
	HWND bare = createWindow ("bare", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10), nullptr, 0, plain.handler (), u"RecorderPlain");
	pump ();
	ASSERT_EQ (plain.erase.size (), 1u);
	EXPECT_TRUE (plain.erase[0]);
	(void) bare;
}

// The update region is a union, and GetUpdateRect answers its bounding box. The three areas are
// {10,10,30,30}, {50,40,60,50} and the last one clipped to {190,190,200,200}, so the box is
// {10,10,200,200}.
TEST_F (WindowTest, InvalidAreasAddUpUntilPainted)
{
	PaintRecord record;
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200), nullptr, 0, record.handler ());
	pump ();
	record.rects.clear ();
	RECT first = at (10, 10, 20, 20);
	InvalidateRect (w, &first, FALSE);
	RECT second = at (50, 40, 10, 10);
	InvalidateRect (w, &second, FALSE);
	RECT outside = at (190, 190, 50, 50);
	InvalidateRect (w, &outside, FALSE);  // clipped to the client area
	RECT bounds;
	EXPECT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (sameRect (bounds, RECT ({10, 10, 200, 200})));
	// This covers the whole third area and neither of the others, so the box shrinks to
	// {10,10,60,50}.
	RECT cut = at (150, 150, 60, 60);
	ValidateRect (w, &cut);
	EXPECT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (sameRect (bounds, RECT ({10, 10, 60, 50})));
	pump ();
	ASSERT_EQ (record.rects.size (), 1u) << "one WM_PAINT for all of it";
	EXPECT_TRUE (sameRect (record.rects[0], RECT ({10, 10, 60, 50})));
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));
	// Validating a window with nothing invalid must not bring a WM_PAINT about.
	ValidateRect (w, nullptr);
	MSG msg;
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F (WindowTest, HiddenAndMinimizedWindowsGetNoPaint)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (0, 0, 200, 200));
	pump ();
	log ().clear ();
	// A hidden window gathers no update region, so nothing is left over from this call when the
	// window is shown later.
	InvalidateRect (w, nullptr, TRUE);
	RECT bounds;
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_PAINT}), Log {});
	ShowWindow (w, SW_SHOWNOACTIVATE);
	EXPECT_TRUE (GetUpdateRect (w, &bounds, FALSE)) << "showing makes it all invalid";
	// Minimized before the queue is pumped, so the paint that showing made due is not delivered.
	// It comes only after the window is restored.
	ShowWindow (w, SW_MINIMIZE);
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_PAINT}), Log {});
	ShowWindow (w, SW_RESTORE);
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_PAINT}), (Log {"w WM_PAINT"}));
}

TEST_F (WindowTest, DefaultProcedureValidatesWhatItIsAskedToPaint)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 50, 50));
	MSG msg;
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
	// No handler is set, so the default procedure answers and validates the window. Taking
	// WM_PAINT from the queue does not do that by itself, even with PM_REMOVE.
	DispatchMessageW (&msg);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
	// A window that ignores WM_PAINT keeps getting it.
	setHandler (w, [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		return m == WM_PAINT ? std::optional<LRESULT> (0) : std::nullopt;
	});
	// The handler answers 0 without BeginPaint, so this area stays invalid and each of the three
	// rounds finds another WM_PAINT.
	InvalidateRect (w, nullptr, FALSE);
	for (int i = 0; i < 3; i++)
	{
		ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
		DispatchMessageW (&msg);
	}
}

TEST_F (WindowTest, UpdateWindowPaintsNowParentsBeforeChildren)
{
	HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (0, 0, 200, 200));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), parent);
	ASSERT_TRUE (child);
	// The queue is not pumped before this, so both first paints are still due when UpdateWindow
	// sends them directly.
	log ().clear ();
	EXPECT_TRUE (UpdateWindow (parent));
	EXPECT_EQ (log ().takeOnly ({WM_PAINT}), (Log {"parent WM_PAINT", "child WM_PAINT"}));
	EXPECT_TRUE (UpdateWindow (parent));
	EXPECT_EQ (log ().take (), Log {}) << "nothing invalid, nothing sent";
}

TEST_F (WindowTest, InvalidationReachesChildrenUnlessTheParentClipsThem)
{
	struct Case
	{
		DWORD parentStyle;
		UINT flags;  // 0: InvalidateRect, else RedrawWindow with these flags
		bool childInvalid;
	};
	// With no child flag given, the parent's WS_CLIPCHILDREN decides whether children are
	// included. RDW_ALLCHILDREN and RDW_NOCHILDREN override it in either direction.
	const Case cases[] = {
		{0, 0, true},
		{WS_CLIPCHILDREN, 0, false},
		{WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
		{0, RDW_INVALIDATE | RDW_NOCHILDREN, false},
	};
	for (const Case& c : cases)
	{
		HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE | c.parentStyle, at (0, 0, 200, 200));
		HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), parent);
		// Paints the first update away, so that the child is invalid later only if the call under
		// test made it so.
		pump ();
		// The area ends at 30 and the child begins at 10 in its parent, so they overlap by 20
		// pixels each way: {0,0,20,20} in the child.
		RECT area = at (0, 0, 30, 30);
		if (c.flags)
			RedrawWindow (parent, &area, nullptr, c.flags);
		else
			InvalidateRect (parent, &area, FALSE);
		RECT bounds;
		EXPECT_EQ (GetUpdateRect (child, &bounds, FALSE) != FALSE, c.childInvalid) << c.parentStyle << " " << c.flags;
		if (c.childInvalid)
		{
			EXPECT_TRUE (sameRect (bounds, RECT ({0, 0, 20, 20}))) << "in the child's own coordinates";
		}
		DestroyWindow (parent);
	}
}

TEST_F (WindowTest, RedrawWindowPaintsAndValidatesOnRequest)
{
	PaintRecord record;
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100), nullptr, 0, record.handler ());
	pump ();
	record.rects.clear ();
	// An internal paint has nothing invalid, only the message.
	RedrawWindow (w, nullptr, nullptr, RDW_INTERNALPAINT);
	pump ();
	ASSERT_EQ (record.rects.size (), 1u);
	EXPECT_TRUE (sameRect (record.rects[0], RECT ({0, 0, 0, 0})));
	record.rects.clear ();
	// Nothing is pumped before the check, so the paint it counts must have been sent inside the
	// call.
	RedrawWindow (w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
	EXPECT_EQ (record.rects.size (), 1u) << "painted within the call";
	RedrawWindow (w, nullptr, nullptr, RDW_INVALIDATE);
	RedrawWindow (w, nullptr, nullptr, RDW_VALIDATE);
	RECT bounds;
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));
}

TEST_F (WindowTest, RedrawWindowTakesARegionInPlaceOfTheRectangle)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	HRGN region = CreateRectRgn (0, 0, 10, 10);
	HRGN second = CreateRectRgn (50, 50, 60, 60);
	// Two separate squares in one region, with the bounding box {0,0,60,60}. The ignored rectangle
	// reaches to 90, so using it would show in the bounds.
	CombineRgn (region, region, second, RGN_OR);
	RECT ignored = at (80, 80, 10, 10);
	RECT bounds;
	EXPECT_TRUE (RedrawWindow (w, &ignored, region, RDW_INVALIDATE));
	ASSERT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (sameRect (bounds, RECT ({0, 0, 60, 60})));

	// Validating one part leaves the other.
	HRGN first = CreateRectRgn (0, 0, 10, 10);
	EXPECT_TRUE (RedrawWindow (w, nullptr, first, RDW_VALIDATE));
	ASSERT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (sameRect (bounds, RECT ({50, 50, 60, 60})));
	EXPECT_TRUE (RedrawWindow (w, nullptr, second, RDW_VALIDATE));
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));

	// An empty region invalidates nothing; a handle that is no region fails.
	HRGN empty = CreateRectRgn (0, 0, 0, 0);
	EXPECT_TRUE (RedrawWindow (w, nullptr, empty, RDW_INVALIDATE | RDW_ERASE));
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));
	// A live GDI object of the wrong kind, so the call must check the type of the handle and not
	// just that it exists.
	HBRUSH brush = CreateSolidBrush (0);
	EXPECT_FALSE (RedrawWindow (w, nullptr, reinterpret_cast<HRGN> (brush), RDW_INVALIDATE));
	EXPECT_FALSE (GetUpdateRect (w, &bounds, FALSE));
	// RedrawWindow does not take the regions over, so they are still the test's to delete.
	for (HGDIOBJ o : {static_cast<HGDIOBJ> (region), static_cast<HGDIOBJ> (second), static_cast<HGDIOBJ> (first),
	                  static_cast<HGDIOBJ> (empty), static_cast<HGDIOBJ> (brush)})
		DeleteObject (o);
	DestroyWindow (w);
}

TEST_F (WindowTest, ChildPixelsShowOverTheirParents)
{
	const uint32_t white = systemPixel (COLOR_WINDOW), buttonFace = systemPixel (COLOR_BTNFACE);
	HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HWND child = CreateWindowExW (0, faceClass (), u"", WS_CHILD | WS_VISIBLE, 20, 30, 40, 10, parent, nullptr, nullptr,
	                              nullptr);
	ASSERT_NE (child, nullptr);
	pump ();
	std::vector<uint32_t> pixels;
	int width = 0, height = 0;
	ASSERT_TRUE (testing_::readWindowPixels (parent, pixels, width, height));
	EXPECT_EQ (width, 100);
	EXPECT_EQ (height, 100);
	EXPECT_EQ (pixels[0] & 0xFFFFFF, white);
	// Pixels lie row by row, so (25,35) is at 35 * 100 + 25 = 3525. The child covers x from 20 up
	// to 60 and y from 30 up to 40, so x = 25 is inside it and x = 65 is not.
	EXPECT_EQ (pixels[35 * 100 + 25] & 0xFFFFFF, buttonFace) << "the child lies over its parent";
	EXPECT_EQ (pixels[35 * 100 + 65] & 0xFFFFFF, white);
	EXPECT_EQ (testing_::windowPixel (child, 0, 0) & 0xFFFFFF, buttonFace);
	DestroyWindow (child);
	// The spot that showed the child a moment ago must show its parent again.
	EXPECT_EQ (testing_::windowPixel (parent, 25, 35) & 0xFFFFFF, white);
	EXPECT_FALSE (testing_::readWindowPixels (child, pixels, width, height));
}

TEST_F (WindowTest, DeviceContextsAreReleasedOnceAndGoWithTheirWindow)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	HDC dc = GetDC (w);
	ASSERT_NE (dc, nullptr);
	EXPECT_EQ (WindowFromDC (dc), w);
	EXPECT_EQ (ReleaseDC (w, dc), 1);
	EXPECT_EQ (ReleaseDC (w, dc), 0) << "released once";
	EXPECT_EQ (WindowFromDC (dc), nullptr);
	// Left unreleased on purpose: destroying the window must end the context by itself.
	HDC kept = GetWindowDC (w);
	DestroyWindow (w);
	EXPECT_EQ (WindowFromDC (kept), nullptr);
	EXPECT_NE (GetDC (nullptr), nullptr) << "the screen";
}

TEST_F (WindowTest, ClassesWithTheirOwnDeviceContextKeepIt)
{
	WNDCLASSW wc {};
	wc.style = CS_OWNDC;
	wc.lpfnWndProc = DefWindowProcW;
	wc.lpszClassName = asWCHAR (u"OwnDC");
	RegisterClassW (&wc);
	HWND w = CreateWindowExW (0, u"OwnDC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
	HDC first = GetDC (w);
	// With CS_OWNDC the release succeeds but ends nothing. The next GetDC gives the same handle,
	// and only the window's end makes it stale.
	EXPECT_EQ (ReleaseDC (w, first), 1);
	EXPECT_EQ (GetDC (w), first);
	DestroyWindow (w);
	EXPECT_EQ (WindowFromDC (first), nullptr);
	// A class can be unregistered only once no window of it is left, hence after DestroyWindow.
	UnregisterClassW (u"OwnDC", nullptr);
}

TEST_F (WindowTest, GrowingInvalidatesTheNewPartOrAllOfIt)
{
	WNDCLASSW wc {};
	wc.style = CS_HREDRAW | CS_VREDRAW;
	wc.lpfnWndProc = DefWindowProcW;
	wc.lpszClassName = asWCHAR (u"Redraw");
	RegisterClassW (&wc);
	struct Case
	{
		const char16_t* className;
		RECT expected;
	};
	// The window grows 50 pixels to the right. Without the redraw styles only that strip,
	// {100,0,150,100}, becomes invalid, and with CS_HREDRAW the whole client area does.
	const Case cases[] = {
		{u"RecorderPlain", {100, 0, 150, 100}},
		{u"Redraw", {0, 0, 150, 100}},
	};
	for (const Case& c : cases)
	{
		HWND w = CreateWindowExW (0, c.className, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
		                          nullptr);
		pump ();
		SetWindowPos (w, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
		RECT bounds;
		ASSERT_TRUE (GetUpdateRect (w, &bounds, FALSE));
		EXPECT_TRUE (sameRect (bounds, c.expected));
		DestroyWindow (w);
	}
	UnregisterClassW (u"Redraw", nullptr);
}

TEST_F (WindowTest, ScrollingMovesPixelsAndInvalidatesWhatIsUncovered)
{
	const uint32_t white = systemPixel (COLOR_WINDOW), buttonFace = systemPixel (COLOR_BTNFACE);
	HWND w = CreateWindowExW (0, faceClass (), u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
	                          nullptr);
	pump ();
	// A white band over the top ten rows.
	SetClassLongPtrW (w, GCLP_HBRBACKGROUND, static_cast<LONG_PTR> (COLOR_WINDOW + 1));
	RECT band = at (0, 0, 100, 10);
	InvalidateRect (w, &band, TRUE);
	// The band has to be erased while the white brush is set, so this cannot wait for the next
	// pump.
	UpdateWindow (w);
	SetClassLongPtrW (w, GCLP_HBRBACKGROUND, static_cast<LONG_PTR> (COLOR_BTNFACE + 1));
	ASSERT_EQ (testing_::windowPixel (w, 5, 5) & 0xFFFFFF, white);
	ASSERT_EQ (testing_::windowPixel (w, 5, 25) & 0xFFFFFF, buttonFace);

	RECT uncovered;
	// Rows 0 to 10 move to 20 to 30, so y = 25 becomes white and y = 35 keeps the button face. The
	// top 20 rows have no source and become the uncovered area.
	EXPECT_NE (ScrollWindowEx (w, 0, 20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), ERROR);
	EXPECT_TRUE (sameRect (uncovered, RECT ({0, 0, 100, 20})));
	EXPECT_EQ (testing_::windowPixel (w, 5, 25) & 0xFFFFFF, white) << "the band moved down";
	EXPECT_EQ (testing_::windowPixel (w, 5, 35) & 0xFFFFFF, buttonFace);
	RECT bounds;
	ASSERT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (sameRect (bounds, RECT ({0, 0, 100, 20})));

	// What waited to be painted moves along; the scroll area limits it all.
	ValidateRect (w, nullptr);
	RECT spot = at (10, 50, 10, 10);
	InvalidateRect (w, &spot, FALSE);
	RECT area = at (0, 40, 100, 40);
	// The waiting spot {10,50,20,60} moves up to {10,40,20,50}. Without SW_INVALIDATE the
	// uncovered strip at the bottom of the area, rows 70 to 80, is only reported. The bounds are
	// tested for containing the spot, so a larger update region passes too.
	ScrollWindowEx (w, 0, -10, &area, &area, nullptr, &uncovered, 0);
	ASSERT_TRUE (GetUpdateRect (w, &bounds, FALSE));
	EXPECT_TRUE (bounds.left <= 10 && bounds.top <= 40 && bounds.right >= 20 && bounds.bottom >= 50) << "still to be painted";
	EXPECT_TRUE (sameRect (uncovered, RECT ({0, 70, 100, 80})));
}

TEST_F (WindowTest, ScrollingAnswersTheKindOfRegionItInvalidated)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 100, 100));
	pump ();
	RECT uncovered;
	EXPECT_EQ (ScrollWindowEx (w, 0, 20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), SIMPLEREGION);
	ValidateRect (w, nullptr);
	// A distance of zero uncovers nothing, so the kind is NULLREGION even though invalidation was
	// asked for.
	EXPECT_EQ (ScrollWindowEx (w, 0, 0, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), NULLREGION);
}

} // namespace window_paint_test
