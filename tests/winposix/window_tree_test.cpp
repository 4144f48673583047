// A window tree as the application shell builds it, from creation through
// showing, moving and painting to destruction, with the messages in order.

#include "window_fixture.h"

using namespace wintest;

namespace {

// The messages the shell and the framework windows act on.
const std::initializer_list<UINT> watched = {
	WM_CREATE,    WM_SIZE,          WM_MOVE,      WM_SHOWWINDOW, WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE,
	WM_ACTIVATE,  WM_MDIACTIVATE,   WM_SETFOCUS,  WM_KILLFOCUS,  WM_PAINT,            WM_DESTROY,     WM_NCDESTROY,
	WM_PARENTNOTIFY, WM_CHILDACTIVATE, WM_QUIT,
};

class WindowShell : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
#ifndef _WIN32
		testing_::useTestClock (5000);
#endif
	}
};

} // namespace

#ifndef _WIN32
// Stand-in only: test clock.
TEST_F (WindowShell, WindowTreeLivesThroughItsMessagesInOrder)
{
	// The frame: an overlapped window whose MDI client comes with its WM_CREATE.
	HWND client = nullptr;
	RECT start {0, 0, GetSystemMetrics (SM_CXMAXTRACK) - 20, GetSystemMetrics (SM_CYMAXTRACK) - 50};
	HWND frame = createWindow ("frame", 0x02CF0000, start, nullptr, WS_EX_WINDOWEDGE,
	                           [&client] (HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
		                           if (m == WM_CREATE)
		                           {
			                           CLIENTCREATESTRUCT ccs {nullptr, 0};
			                           client = CreateWindowExW (WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, 0x52300001, 0,
			                                                     0, 0, 0, w, reinterpret_cast<HMENU> (1), nullptr, &ccs);
		                           }
		                           if (m == WM_DESTROY)
			                           PostQuitMessage (0);
		                           return DefFrameProcW (w, client, m, wp, lp);
	                           });
	ASSERT_NE (frame, nullptr);
	ASSERT_NE (client, nullptr);
	// The client is a child: its parent hears of it while the frame is still being created.
	EXPECT_EQ (log ().takeOnly (watched), (Log {"frame WM_CREATE", "frame WM_PARENTNOTIFY", "frame WM_SIZE", "frame WM_MOVE"}));
	SetTimer (frame, 1, 10, nullptr);

	// A document window: an MDI child sized from its client size, its object stored after creation.
	DWORD docStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX;
	RECT docRect {20, 30, 420, 330};
	AdjustWindowRectEx (&docRect, docStyle, FALSE, WS_EX_MDICHILD | WS_EX_WINDOWEDGE);
	docRect = {20, 30, 20 + docRect.right - docRect.left, 30 + docRect.bottom - docRect.top};
	int object = 0;
	HWND doc = createWindow ("doc", docStyle, docRect, client, WS_EX_MDICHILD | WS_EX_WINDOWEDGE, nullptr,
	                         u"RecorderMdiChild", &object);
	ASSERT_NE (doc, nullptr);
	SetWindowLongPtrW (doc, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&object));
	HWND view = createWindow ("view", WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, doc);
	ASSERT_NE (view, nullptr);
	RECT docClient;
	GetClientRect (doc, &docClient);
	EXPECT_EQ (docClient.right, 400);
	EXPECT_EQ (docClient.bottom, 300);
	// Every ancestor up to the frame hears of a new child.
	EXPECT_EQ (log ().takeOnly (watched),
	           (Log {"doc WM_CREATE", "doc WM_SIZE", "doc WM_MOVE", "frame WM_PARENTNOTIFY", "view WM_CREATE", "view WM_SIZE",
	                 "view WM_MOVE", "view WM_SHOWWINDOW", "view WM_WINDOWPOSCHANGED", "doc WM_PARENTNOTIFY",
	                 "frame WM_PARENTNOTIFY"}));

	// Showing: the frame maximized and painted at once, then the document.
	ShowWindow (frame, SW_SHOWMAXIMIZED);
	UpdateWindow (frame);
	EXPECT_EQ (log ().takeOnly (watched),
	           (Log {"frame WM_SHOWWINDOW", "frame WM_ACTIVATEAPP", "frame WM_NCACTIVATE", "frame WM_ACTIVATE",
	                 "frame WM_SETFOCUS", "frame WM_KILLFOCUS", "frame WM_WINDOWPOSCHANGED", "frame WM_MOVE", "frame WM_SIZE",
	                 "frame WM_PAINT"}))
	    << "DefFrameProcW hands the focus on to the MDI client";
	EXPECT_TRUE (IsZoomed (frame));
	ShowWindow (doc, SW_SHOW);
	BringWindowToTop (doc);
	PostMessageW (doc, WM_NCACTIVATE, 1, 0);
	EXPECT_EQ (GetFocus (), doc);
	EXPECT_EQ (log ().takeOnly (watched),
	           (Log {"doc WM_SHOWWINDOW", "doc WM_CHILDACTIVATE", "doc WM_WINDOWPOSCHANGED", "doc WM_NCACTIVATE",
	                 "doc WM_MDIACTIVATE", "doc WM_SETFOCUS", "doc WM_WINDOWPOSCHANGED", "doc WM_CHILDACTIVATE",
	                 "doc WM_WINDOWPOSCHANGED"}))
	    << "the client brings the child it activates to the front, inside WM_CHILDACTIVATE";

	// The queue: the posted message, then painting parents first, then the idle timer.
	testing_::advanceTestClock (10);
	std::vector<std::string> taken;
	MSG msg;
	while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
	{
		taken.push_back (log ().labelOf (msg.hwnd) + " " + messageName (msg.message));
		DispatchMessageW (&msg);
	}
	EXPECT_EQ (taken, (Log {"doc WM_NCACTIVATE", "doc WM_PAINT", "view WM_PAINT", "frame WM_TIMER"}));
	log ().clear ();

	// Moving and sizing the document keeps its client size where it was asked.
	RECT before, after;
	GetWindowRect (doc, &before);
	SetWindowPos (doc, nullptr, 40, 50, before.right - before.left + 100, before.bottom - before.top,
	              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
	GetWindowRect (doc, &after);
	EXPECT_EQ (after.right - after.left, before.right - before.left + 100);
	EXPECT_EQ (log ().takeOnly (watched), (Log {"doc WM_WINDOWPOSCHANGED", "doc WM_MOVE", "doc WM_SIZE"}));
	MoveWindow (view, 0, 0, 500, 300, TRUE);
	EXPECT_EQ (log ().takeOnly (watched), (Log {"view WM_WINDOWPOSCHANGED", "view WM_SIZE"}));

	// Painting what was invalidated.
	RECT dirty {10, 10, 60, 40};
	InvalidateRect (view, &dirty, FALSE);
	RECT painted {};
	setHandler (view, [&painted] (HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		if (m != WM_PAINT)
			return std::nullopt;
		PAINTSTRUCT ps;
		BeginPaint (w, &ps);
		painted = ps.rcPaint;
		EndPaint (w, &ps);
		return 0;
	});
	int count = pump ();
	EXPECT_GE (count, 1);
	EXPECT_EQ (painted.left, 10);
	EXPECT_EQ (painted.right, 500) << "what growing uncovered joins in";
	log ().clear ();

	// Destruction: the document through its client, then the frame, whose
	// WM_DESTROY ends the loop.
	SendMessageW (client, WM_MDIDESTROY, reinterpret_cast<WPARAM> (doc), 0);
	EXPECT_EQ (log ().takeOnly (watched),
	           (Log {"doc WM_NCACTIVATE", "doc WM_MDIACTIVATE", "frame WM_PARENTNOTIFY", "doc WM_WINDOWPOSCHANGED",
	                 "doc WM_KILLFOCUS", "doc WM_DESTROY", "view WM_DESTROY", "view WM_NCDESTROY", "doc WM_NCDESTROY"}));
	EXPECT_FALSE (IsWindow (view));
	DestroyWindow (frame);
	EXPECT_EQ (log ().takeOnly (watched),
	           (Log {"frame WM_WINDOWPOSCHANGED", "frame WM_NCACTIVATE", "frame WM_ACTIVATE", "frame WM_ACTIVATEAPP",
	                 "frame WM_DESTROY", "frame WM_NCDESTROY"}));
	BOOL got;
	int rounds = 0;
	while ((got = GetMessageW (&msg, nullptr, 0, 0)) > 0 && ++rounds < 100)
		DispatchMessageW (&msg);
	EXPECT_EQ (got, 0) << "the loop ends with WM_QUIT";
	EXPECT_FALSE (IsWindow (client));
	testing_::advanceTestClock (100);
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE)) << "the frame's timer went with it";
}
#endif
