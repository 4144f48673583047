// The multiple-document interface: a frame making its MDI client while it is
// created, MDI children and their activation, destruction through the client,
// the keyboard accelerators and maximized children.

#include "window_fixture.h"

using namespace wintest;

namespace {

// Checks of multiple-document behaviour through real window messages. A test first calls
// makeFrame, which fills frame and client, since children are created with client as their parent
// and activation is asked of it. Most tests then show the frame, add children, send a message, key
// or click, and compare the active child with the expected one; several also compare the recorded
// order of messages. Sent messages have taken effect when the call returns, while simulated input
// has to be pumped for before its result is checked.
class Mdi : public WindowTest
{
protected:
	// A frame as the application shell makes it: its MDI client comes to life
	// inside the frame's WM_CREATE; the frame procedure is DefFrameProcW.
	void makeFrame (DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN)
	{
		// The procedure works with w and the client member, because frame is assigned only once
		// createWindow returns, after WM_NCCREATE and WM_CREATE have been handled.
		frame = createWindow ("frame", style, at (0, 0, 800, 600), nullptr, WS_EX_WINDOWEDGE,
		                      [this] (HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
			                      // The client member is still null here. The answer is kept for
			                      // the test, and the message then goes on to the common
			                      // DefFrameProcW call below.
			                      if (m == WM_NCCREATE)
				                      ncCreateAnswer = DefFrameProcW (w, client, m, wp, lp);
			                      if (m == WM_CREATE)
			                      {
				                      // The second field numbers the children: the first gets ID
				                      // 0xFF00.
				                      CLIENTCREATESTRUCT ccs {nullptr, 0xFF00};
				                      // Created with no size; DefFrameProcW stretches it over the
				                      // frame's client area when the frame gets WM_SIZE. For a
				                      // child window the menu argument is its ID, here 1.
				                      client = CreateWindowExW (WS_EX_CLIENTEDGE, u"MDICLIENT", nullptr, 0x52300001, 0, 0,
				                                                0, 0, w, reinterpret_cast<HMENU> (1), nullptr, &ccs);
				                      // Answering WM_CREATE with -1 makes the creation of the
				                      // frame fail too.
				                      if (!client)
					                      return -1;
			                      }
			                      return DefFrameProcW (w, client, m, wp, lp);
		                      });
		ASSERT_NE (frame, nullptr);
		log ().label (client, "client");
	}

	// The default style includes WS_VISIBLE, so a new document becomes the active child as it is
	// created; without that flag the previous one stays active. Every document gets the same
	// rectangle, so they cover each other.
	HWND makeDocument (const std::string& label, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, LPVOID param = nullptr)
	{
		return createWindow (label, style, at (10, 10, 300, 200), client, WS_EX_MDICHILD, nullptr, u"RecorderMdiChild", param);
	}

	// Null when the client has no active child.
	HWND active () { return reinterpret_cast<HWND> (SendMessageW (client, WM_MDIGETACTIVE, 0, 0)); }

	// Pumps until the thread's key state (which follows the messages it takes) has the key so.
	static void pumpUntilKey (int key, bool down)
	{
		// The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
		// gives 0x20, or 32 ms. Running out of time is not reported here, so it shows in the
		// caller's next check.
		for (DWORD start = GetTickCount (); GetTickCount () - start < patience;)
		{
			pump ();
			// GetKeyState sets the top bit of its SHORT for a key that is down, which makes the
			// value negative.
			if ((GetKeyState (key) < 0) == down)
				return;
			Sleep (1);
		}
	}

	HWND frame = nullptr;
	// Set inside the frame's WM_CREATE, so it is valid before frame is.
	HWND client = nullptr;
	LRESULT ncCreateAnswer = 0;
};

} // namespace

TEST_F (Mdi, FrameMakesItsClientWhileItIsCreated)
{
	makeFrame ();
	EXPECT_TRUE (ncCreateAnswer) << "DefFrameProcW answers WM_NCCREATE while there is no client yet";
	ASSERT_NE (client, nullptr);
	EXPECT_EQ (GetParent (client), frame);
	EXPECT_EQ (GetDlgCtrlID (client), 1);
	WCHAR name[32];
	GetClassNameW (client, name, 32);
	std::u16string upper = asChar16 (name);  // class names have no case
	for (char16_t& c : upper)
		c = c >= u'a' && c <= u'z' ? char16_t (c - u'a' + u'A') : c;
	EXPECT_EQ (upper, u"MDICLIENT");
	EXPECT_TRUE (GetWindowLongW (client, GWL_STYLE) & WS_VISIBLE);

	// The client fills the frame's client area after every size change.
	RECT frameClient, clientRect;
	// MoveWindow sends WM_SIZE before it returns, so the client can be measured without pumping.
	MoveWindow (frame, 0, 0, 600, 500, TRUE);
	GetClientRect (frame, &frameClient);
	GetWindowRect (client, &clientRect);
	// A client rectangle starts at 0, 0, so its right edge is the width; the window rectangle is
	// in screen coordinates and needs the subtraction.
	EXPECT_EQ (clientRect.right - clientRect.left, frameClient.right);
	EXPECT_EQ (clientRect.bottom - clientRect.top, frameClient.bottom);
}

TEST_F (Mdi, ChildrenGetTheirParameterThroughTheMdiCreateStructure)
{
	makeFrame ();
	int marker = 0;
	LPARAM seen = 0;
	HWND doc = createWindow ("doc", WS_OVERLAPPEDWINDOW, at (10, 10, 300, 200), client, WS_EX_MDICHILD,
	                         [&seen] (HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
		                         if (m == WM_NCCREATE)
		                         {
			                         // For a WS_EX_MDICHILD window lpCreateParams does not hold
			                         // the caller's pointer but an MDICREATESTRUCTW, whose lParam
			                         // carries it.
			                         auto* cs = reinterpret_cast<CREATESTRUCTW*> (lp);
			                         seen = static_cast<MDICREATESTRUCTW*> (cs->lpCreateParams)->lParam;
		                         }
		                         return std::nullopt;
	                         },
	                         u"RecorderMdiChild", &marker);
	ASSERT_NE (doc, nullptr);
	EXPECT_EQ (seen, reinterpret_cast<LPARAM> (&marker));
	EXPECT_EQ (GetParent (doc), client);
	EXPECT_EQ (GetDlgCtrlID (doc), 0xFF00) << "numbered from the client's first child ID";
	EXPECT_TRUE (GetWindowLongW (doc, GWL_EXSTYLE) & WS_EX_MDICHILD);
}

TEST_F (Mdi, ActivationMovesBetweenChildrenWithItsMessages)
{
	makeFrame ();
	ShowWindow (frame, SW_SHOW);
	pump ();
	HWND first = makeDocument ("first");
	EXPECT_EQ (active (), first);
	EXPECT_EQ (GetFocus (), first) << "the frame is active, so the child takes the focus";
	log ().clear ();
	std::vector<std::pair<WPARAM, LPARAM>> mdiActivate;
	HWND second = makeDocument ("second", WS_OVERLAPPEDWINDOW);
	// Set after both children exist, so activation during their creation is not collected.
	setHandler (first, [&] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
		if (m == WM_MDIACTIVATE)
			mdiActivate.push_back ({wp, lp});
		return std::nullopt;
	});
	setHandler (second, [&] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
		if (m == WM_MDIACTIVATE)
			mdiActivate.push_back ({wp, lp});
		return std::nullopt;
	});
	ShowWindow (second, SW_SHOWNA);
	EXPECT_EQ (active (), first) << "shown without activation";
	log ().clear ();
	SendMessageW (client, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (second), 0);
	EXPECT_EQ (active (), second);
	// Focus and activation messages are compared separately, so their order relative to each other
	// is left open.
	EXPECT_EQ (log ().peekOnly ({WM_KILLFOCUS, WM_SETFOCUS}), (Log {"first WM_KILLFOCUS", "second WM_SETFOCUS"}));
	EXPECT_EQ (log ().takeOnly ({WM_NCACTIVATE, WM_MDIACTIVATE}),
	           (Log {"first WM_NCACTIVATE", "first WM_MDIACTIVATE", "second WM_NCACTIVATE", "second WM_MDIACTIVATE"}));
	auto pair = std::make_pair (reinterpret_cast<WPARAM> (first), reinterpret_cast<LPARAM> (second));
	EXPECT_EQ (mdiActivate, (std::vector<std::pair<WPARAM, LPARAM>> {pair, pair}))
	    << "both hear who loses (wParam) and who gains (lParam)";

	SendMessageW (client, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (first), 0);
	EXPECT_EQ (active (), first);
	EXPECT_EQ (testing_::topLevelWindows ().size () > 0, true);
	// GW_CHILD gives the child at the top of the Z order.
	EXPECT_EQ (GetWindow (client, GW_CHILD), first) << "the active child comes to the front";
}

TEST_F (Mdi, DestroyingThroughTheClientActivatesTheNext)
{
	makeFrame ();
	ShowWindow (frame, SW_SHOW);
	HWND a = makeDocument ("a");
	HWND b = makeDocument ("b");
	HWND c = makeDocument ("c");
	ASSERT_EQ (active (), c);
	log ().clear ();
	SendMessageW (client, WM_MDIDESTROY, reinterpret_cast<WPARAM> (c), 0);
	EXPECT_FALSE (IsWindow (c));
	EXPECT_EQ (active (), b);
	// The activation moves to b before c is destroyed, so c still hears that it loses it.
	EXPECT_EQ (log ().takeOnly ({WM_MDIACTIVATE, WM_DESTROY, WM_NCDESTROY}),
	           (Log {"c WM_MDIACTIVATE", "b WM_MDIACTIVATE", "c WM_DESTROY", "c WM_NCDESTROY"}));
	// Closing a child goes the same way.
	SendMessageW (b, WM_CLOSE, 0, 0);
	EXPECT_FALSE (IsWindow (b));
	EXPECT_EQ (active (), a);
	SendMessageW (client, WM_MDIDESTROY, reinterpret_cast<WPARAM> (a), 0);
	EXPECT_EQ (active (), nullptr);
}

TEST_F (Mdi, SystemAcceleratorsCycleAndCloseChildrenOnlyWithCtrl)
{
	makeFrame ();
	ShowWindow (frame, SW_SHOW);
	HWND a = makeDocument ("a");
	HWND b = makeDocument ("b");
	HWND c = makeDocument ("c");
	settleKeyboardFocus (frame);
	ASSERT_EQ (GetForegroundWindow (), frame);
	ASSERT_EQ (active (), c);
	// The message is built by hand and never queued. Ctrl is not part of it: TranslateMDISysAccel
	// looks at the thread's key state, hence the pumping after each key press.
	MSG f6 {c, WM_KEYDOWN, VK_F6, 0x00400001, 0, {0, 0}};
	EXPECT_FALSE (TranslateMDISysAccel (client, &f6)) << "without Ctrl";

	testing_::pressKey (VK_CONTROL);
	pumpUntilKey (VK_CONTROL, true);
	// Each press moves on to a child not yet visited, and the third comes round again.
	std::set<HWND> visited;
	// Starting from c, two presses must reach a and b; the set leaves open which comes first.
	for (int i = 0; i < 2; i++)
	{
		EXPECT_TRUE (TranslateMDISysAccel (client, &f6));
		visited.insert (active ());
	}
	EXPECT_EQ (visited, (std::set<HWND> {a, b}));
	EXPECT_TRUE (TranslateMDISysAccel (client, &f6));
	EXPECT_EQ (active (), c) << "round and round";

	MSG f4 {c, WM_KEYDOWN, VK_F4, 0, 0, {0, 0}};
	EXPECT_TRUE (TranslateMDISysAccel (client, &f4));
	EXPECT_FALSE (IsWindow (c));
	// Bit 29 of lParam marks Alt as held, as in a real WM_SYSKEYDOWN.
	MSG alt {nullptr, WM_SYSKEYDOWN, VK_F4, 1 << 29, 0, {0, 0}};
	testing_::pressKey (VK_MENU);
	pumpUntilKey (VK_MENU, true);
	EXPECT_FALSE (TranslateMDISysAccel (client, &alt)) << "Ctrl with Alt is not an MDI accelerator";
	testing_::releaseKey (VK_MENU);
	testing_::releaseKey (VK_CONTROL);
	// Ctrl is released last, so once its release has been taken, that of Alt has been too.
	pumpUntilKey (VK_CONTROL, false);
	(void) a;
}

TEST_F (Mdi, MaximizedChildFillsTheClientAndPassesItsStateOn)
{
	makeFrame ();
	ShowWindow (frame, SW_SHOW);
	HWND a = makeDocument ("a");
	HWND b = makeDocument ("b");
	ShowWindow (b, SW_MAXIMIZE);
	BOOL maximized = FALSE;
	EXPECT_EQ (reinterpret_cast<HWND> (SendMessageW (client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM> (&maximized))), b);
	EXPECT_TRUE (maximized);
	RECT clientArea, childClient;
	GetClientRect (client, &clientArea);
	GetClientRect (b, &childClient);
	// Client areas are compared because the borders of a maximized child lie outside the MDI
	// client.
	EXPECT_EQ (childClient.right, clientArea.right) << "the child's client area fills the MDI client";
	EXPECT_EQ (childClient.bottom, clientArea.bottom);

	SendMessageW (client, WM_MDIACTIVATE, reinterpret_cast<WPARAM> (a), 0);
	EXPECT_TRUE (IsZoomed (a));
	EXPECT_FALSE (IsZoomed (b));

	// The size travels in two steps, from frame to client and from client to its maximized child.
	MoveWindow (frame, 0, 0, 500, 400, TRUE);
	GetClientRect (client, &clientArea);
	GetClientRect (a, &childClient);
	EXPECT_EQ (childClient.right, clientArea.right) << "and follows the client's size";
}

TEST_F (Mdi, ClickingAnInactiveChildActivatesIt)
{
	makeFrame ();
	ShowWindow (frame, SW_SHOW);
	// Placed directly rather than by makeDocument, so the children do not overlap: a spans 0 to
	// 200 and b 300 to 500 across, and a click at 50, 50 in a cannot land on b.
	HWND a = createWindow ("a", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (0, 0, 200, 200), client, WS_EX_MDICHILD, nullptr,
	                       u"RecorderMdiChild");
	HWND b = createWindow ("b", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (300, 0, 200, 200), client, WS_EX_MDICHILD, nullptr,
	                       u"RecorderMdiChild");
	pump ();
	ASSERT_EQ (active (), b);
	POINT inside {50, 50};
	ClientToScreen (a, &inside);
	log ().clear ();
	testing_::clickAt (inside.x, inside.y);
	// The button's release is the last message of the click, so once it is logged the activation
	// before it is logged as well.
	for (DWORD start = GetTickCount (); log ().peekOnly ({WM_LBUTTONUP}).empty () && GetTickCount () - start < patience;)
		if (!pump ())
			Sleep (1);
	EXPECT_EQ (active (), a);
	// The child and then the frame are asked; the child activates and has the click.
	EXPECT_EQ (log ().peekOnly ({WM_MOUSEACTIVATE}), (Log {"a WM_MOUSEACTIVATE", "frame WM_MOUSEACTIVATE"}));
	EXPECT_EQ (log ().takeOnly ({WM_CHILDACTIVATE, WM_MDIACTIVATE, WM_LBUTTONDOWN}),
	           (Log {"a WM_CHILDACTIVATE", "b WM_MDIACTIVATE", "a WM_MDIACTIVATE", "a WM_LBUTTONDOWN"}));
}
