// Window classes, creating and destroying windows, window data, text, the
// window tree, enumeration and search.

#include "window_fixture.h"

#include <algorithm>
#include <thread>

using namespace wintest;

namespace {

// These tests call the window API and check what it returns, how windows are related, and in which
// order messages reach them. Most windows come from createWindow, whose optional handler can
// answer a message or return an empty optional to decline it, while log() records messages by
// window name. Where only a later step matters, queued messages are pumped and the log is cleared
// first. Tests with a class of their own destroy its windows before unregistering it, because
// unregistering fails while one exists. This procedure serves those classes and passes everything
// to the default handling.
LRESULT CALLBACK plainProc (HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW (w, m, wp, lp); }

// Removes TestClassA after a test even if a failed assertion ended it early; otherwise the next
// registration of that name would fail.
class WindowClasses : public WindowTest
{
protected:
	void TearDown () override
	{
		// The base teardown runs first because a class cannot be unregistered while windows of it
		// still exist.
		WindowTest::TearDown ();
		UnregisterClassW (u"TestClassA", GetModuleHandleW (nullptr));
	}
};

} // namespace

// ---- Classes ---------------------------------------------------------------------------

TEST_F (WindowClasses, RegisterOnceFindWithoutCaseAndUnregisterOnlyWithoutWindows)
{
	// An application's class is found by the module that registered it.
	HINSTANCE module = GetModuleHandleW (nullptr);
	WNDCLASSW wc {};
	wc.lpfnWndProc = plainProc;
	// Sixteen bytes hold two 8-byte values, at offsets 0 and 8. The checks below use offset 8 as
	// the last valid one and 16 as the first past the end.
	wc.cbClsExtra = 16;
	wc.cbWndExtra = 8;
	wc.hInstance = module;
	wc.lpszClassName = asWCHAR (u"TestClassA");
	ATOM atom = RegisterClassW (&wc);
	ASSERT_NE (atom, 0);
	EXPECT_EQ (RegisterClassW (&wc), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_CLASS_ALREADY_EXISTS));
	wc.lpszClassName = asWCHAR (u"testclassa");
	EXPECT_EQ (RegisterClassW (&wc), 0) << "class names compare without regard to case";

	WNDCLASSW info {};
	ASSERT_TRUE (GetClassInfoW (module, u"TESTCLASSA", &info));
	EXPECT_EQ (info.lpfnWndProc, &plainProc);
	EXPECT_EQ (info.cbWndExtra, 8);

	// The atom travels in the pointer argument that normally carries the class name.
	HWND w = CreateWindowExW (0, reinterpret_cast<LPCWSTR> (MAKEINTATOM (atom)), u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, module, nullptr);
	ASSERT_NE (w, nullptr) << "a class is found by its atom too";
	WCHAR name[32];
	EXPECT_EQ (GetClassNameW (w, name, 32), 10);
	EXPECT_EQ (std::u16string (asChar16 (name)), u"TestClassA");
	// A buffer of 5 holds four characters and the terminator, and the count returned leaves the
	// terminator out.
	EXPECT_EQ (GetClassNameW (w, name, 5), 4);
	EXPECT_EQ (std::u16string (asChar16 (name)), u"Test");

	// Class data: extra bytes and the background brush.
	EXPECT_EQ (SetClassLongPtrW (w, 8, 0x1234), 0u);
	EXPECT_EQ (GetClassLongPtrW (w, 8), 0x1234u);
	EXPECT_EQ (GetClassLongPtrW (w, 16), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_INDEX));
	// This is a colour index plus one, not a real brush handle, and it must come back unchanged.
	HBRUSH brush = reinterpret_cast<HBRUSH> (static_cast<uintptr_t> (COLOR_BTNFACE + 1));
	SetClassLongPtrW (w, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR> (brush));
	EXPECT_EQ (GetClassLongPtrW (w, GCLP_HBRBACKGROUND), reinterpret_cast<ULONG_PTR> (brush));

	// The window w still uses the class, so this attempt must fail and leave the class in place
	// for the later, successful one.
	EXPECT_FALSE (UnregisterClassW (u"TestClassA", module));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_CLASS_HAS_WINDOWS));
	DestroyWindow (w);
	EXPECT_TRUE (UnregisterClassW (u"testCLASSa", module));
	EXPECT_FALSE (UnregisterClassW (u"TestClassA", module));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F (WindowClasses, CreationFailsForUnknownClassesAndParentlessChildren)
{
	// Cleared so that the code read below must come from the failed creation and not from an
	// earlier call.
	SetLastError (0);
	EXPECT_EQ (CreateWindowExW (0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
	DWORD error = GetLastError ();  // the class is not found, in one wording or the other
	EXPECT_TRUE (error == ERROR_CANNOT_FIND_WND_CLASS || error == ERROR_CLASS_DOES_NOT_EXIST) << error;
	EXPECT_EQ (createWindow ("c", WS_CHILD, at (0, 0, 1, 1)), nullptr);
	// The parent is a made-up handle, so this fails on the handle, whereas the call above fails
	// for having no parent at all.
	EXPECT_EQ (createWindow ("c", WS_CHILD, at (0, 0, 1, 1), reinterpret_cast<HWND> (0x7777770)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_WINDOW_HANDLE));
}

// ---- Creating ----------------------------------------------------------------------------

TEST_F (WindowTest, VisibleTopLevelWindowIsCreatedShownAndActivatedInOrder)
{
	HWND main = createWindow ("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (100, 100, 400, 300));
	ASSERT_NE (main, nullptr);
	// Its size and place are told once within creation, at creation or as it is first shown.
	EXPECT_EQ (log ().peekOnly ({WM_SIZE, WM_MOVE}).size (), 2u);
	// Nothing has been pumped yet, so these messages were all sent from inside the creation call.
	// WM_GETMINMAXINFO comes even before WM_NCCREATE.
	EXPECT_EQ (log ().takeOnly ({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SHOWWINDOW,
	                             WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
	                             WM_WINDOWPOSCHANGED}),
	           (Log {"main WM_GETMINMAXINFO", "main WM_NCCREATE", "main WM_NCCALCSIZE", "main WM_CREATE",
	                 "main WM_SHOWWINDOW", "main WM_WINDOWPOSCHANGING", "main WM_ACTIVATEAPP", "main WM_NCACTIVATE",
	                 "main WM_ACTIVATE", "main WM_SETFOCUS", "main WM_WINDOWPOSCHANGED"}));
	EXPECT_EQ (GetActiveWindow (), main);
	EXPECT_EQ (GetForegroundWindow (), main);
	EXPECT_EQ (GetFocus (), main);
	EXPECT_TRUE (IsWindowVisible (main));

	// Painting comes from the queue afterwards; the background is erased by then,
	// as the window is shown or as the paint begins.
	pump ();
	EXPECT_EQ (log ().takeOnly ({WM_PAINT}), (Log {"main WM_PAINT"}));
	// Handling WM_PAINT validated the window, so nothing is left to update.
	EXPECT_FALSE (GetUpdateRect (main, nullptr, FALSE));
}

TEST_F (WindowTest, VisibleChildIsShownInsideCreationAndItsParentIsTold)
{
	HWND parent = createWindow ("parent", WS_POPUP | WS_VISIBLE, at (0, 0, 300, 200));
	pump ();
	// Drops what the parent received for its own creation, so that the checks below see just the
	// effects of creating the child.
	log ().clear ();
	// For a child window the menu argument carries its identifier, here 7, which GetDlgCtrlID and
	// GetDlgItem use below.
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (10, 20, 50, 40), parent, 0, nullptr, u"Recorder", nullptr,
	                           reinterpret_cast<HMENU> (7));
	ASSERT_NE (child, nullptr);
	// The notification is checked apart from the child's messages, so its place among them is left
	// open.
	EXPECT_EQ (log ().peekOnly ({WM_PARENTNOTIFY}), (Log {"parent WM_PARENTNOTIFY"}));
	EXPECT_EQ (log ().takeOnly ({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
	                             WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
	           (Log {"child WM_NCCREATE", "child WM_NCCALCSIZE", "child WM_CREATE", "child WM_SIZE", "child WM_MOVE",
	                 "child WM_SHOWWINDOW", "child WM_WINDOWPOSCHANGING", "child WM_WINDOWPOSCHANGED"}));
	EXPECT_EQ (GetDlgCtrlID (child), 7);
	EXPECT_EQ (GetDlgItem (parent, 7), child);
	EXPECT_NE (GetFocus (), child) << "a child shown at creation is not activated";
}

TEST_F (WindowTest, MessagesDuringCreationSeeNoWindowDataButTheCreationParameter)
{
	std::vector<LONG_PTR> userData;
	LPVOID seenParam = nullptr;
	int marker = 0;
	auto handler = [&] (HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
		// Runs for each message the handler sees, so the list covers the whole of creation, before
		// the test has stored any user data.
		userData.push_back (GetWindowLongPtrW (w, GWLP_USERDATA));
		// For this message lParam points to the CREATESTRUCT, whose lpCreateParams is the last
		// argument given to the creation call.
		if (m == WM_NCCREATE)
			seenParam = reinterpret_cast<CREATESTRUCTW*> (lp)->lpCreateParams;
		return std::nullopt;
	};
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at (0, 0, 200, 200), nullptr, 0, handler, u"Recorder",
	                       &marker);
	ASSERT_NE (w, nullptr);
	SetWindowLongPtrW (w, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (&marker));
	EXPECT_EQ (seenParam, &marker);
	// The loop below would pass on an empty list, so this first makes sure the handler really ran
	// during creation.
	EXPECT_GT (userData.size (), 8u);
	for (LONG_PTR value : userData)
		EXPECT_EQ (value, 0);
	EXPECT_EQ (GetWindowLongPtrW (w, GWLP_USERDATA), reinterpret_cast<LONG_PTR> (&marker)) << "a whole pointer";
}

TEST_F (WindowTest, RefusingCreationDestroysTheWindow)
{
	// One way of refusing: the message to refuse, the answer that refuses it, and the messages
	// expected in the log.
	struct Case
	{
		UINT refuse;
		LRESULT answer;
		Log expected;
	};
	// WM_NCCREATE refuses with FALSE, WM_CREATE with -1. Refusing the first means WM_NCCALCSIZE
	// and WM_CREATE never come, yet WM_NCDESTROY follows in both cases.
	const Case cases[] = {
		{WM_NCCREATE, FALSE, {"r WM_NCCREATE", "r WM_NCDESTROY"}},
		{WM_CREATE, -1, {"r WM_NCCREATE", "r WM_NCCALCSIZE", "r WM_CREATE", "r WM_NCDESTROY"}},
	};
	for (const Case& c : cases)
	{
		// Creation returns null here, so the handler is the only way to learn the handle that
		// IsWindow is asked about afterwards.
		HWND seen = nullptr;
		auto handler = [&] (HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
			seen = w;
			if (m == c.refuse)
				return c.answer;
			return std::nullopt;
		};
		EXPECT_EQ (createWindow ("r", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10), nullptr, 0, handler), nullptr);
		// Whether a window refused in WM_CREATE hears WM_DESTROY first is the system's own.
		EXPECT_EQ (log ().take ({WM_DESTROY}), c.expected);
		EXPECT_FALSE (IsWindow (seen));
	}
}

TEST_F (WindowTest, DefaultTextComesFromCreationAndTravelsInBothForms)
{
	HWND w = CreateWindowExW (0, u"Recorder", u"Zelmorith \u00e9", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE (w, nullptr);
	WCHAR text[64];
	EXPECT_EQ (GetWindowTextLengthW (w), 11);
	EXPECT_EQ (GetWindowTextW (w, text, 64), 11);
	EXPECT_EQ (std::u16string (asChar16 (text)), u"Zelmorith \u00e9");
	// Room for four characters leaves three for text, so "Zelmorith" is cut to "Zel".
	EXPECT_EQ (GetWindowTextW (w, text, 4), 3) << "cut to the buffer with its terminator";
	EXPECT_EQ (std::u16string (asChar16 (text)), u"Zel");

	char narrow[64];
	// The accented letter is a single byte, 0xE9, in this code page, so the narrow text has the
	// same length of 11.
	EXPECT_EQ (GetWindowTextA (w, narrow, 64), 11);
	EXPECT_STREQ (narrow, "Zelmorith \xe9") << "code page 1252";
	EXPECT_TRUE (SetWindowTextA (w, "caf\xe9"));
	EXPECT_EQ (GetWindowTextW (w, text, 64), 4);
	EXPECT_EQ (std::u16string (asChar16 (text)), u"caf\u00e9");
	EXPECT_EQ (GetWindowTextLengthA (w), 4);
	// A null pointer sets an empty text instead of failing.
	EXPECT_TRUE (SetWindowTextW (w, nullptr));
	EXPECT_EQ (GetWindowTextLengthW (w), 0);
}

// ---- Destroying ------------------------------------------------------------------------------

TEST_F (WindowTest, DestroyingTakesOwnedWindowsFirstAndChildrenBetweenDestroyAndNcDestroy)
{
	// The tree is main with children a and b, a1 inside a, and a popup owned by main. Giving main
	// as parent makes a WS_CHILD window its child but a WS_POPUP window its owned window.
	HWND main = createWindow ("main", WS_POPUP | WS_VISIBLE, at (0, 0, 300, 300));
	HWND a = createWindow ("a", WS_CHILD | WS_VISIBLE, at (0, 0, 100, 100), main);
	HWND a1 = createWindow ("a1", WS_CHILD, at (0, 0, 10, 10), a);
	HWND b = createWindow ("b", WS_CHILD, at (100, 0, 100, 100), main);
	HWND owned = createWindow ("owned", WS_POPUP, at (50, 50, 50, 50), main);
	ASSERT_TRUE (a && a1 && b && owned);
	pump ();
	log ().clear ();

	ASSERT_TRUE (DestroyWindow (main));
	// The owned window is finished completely before main hears anything. WM_DESTROY then goes
	// from parent to child and WM_NCDESTROY from child to parent, so a1 gets the first before b
	// but the second before a.
	EXPECT_EQ (log ().takeOnly ({WM_DESTROY, WM_NCDESTROY}),
	           (Log {"owned WM_DESTROY", "owned WM_NCDESTROY", "main WM_DESTROY", "a WM_DESTROY", "a1 WM_DESTROY",
	                 "b WM_DESTROY", "a1 WM_NCDESTROY", "a WM_NCDESTROY", "b WM_NCDESTROY", "main WM_NCDESTROY"}));
	for (HWND h : {main, a, a1, b, owned})
		EXPECT_FALSE (IsWindow (h));
}

TEST_F (WindowTest, ActiveWindowLosesActivationAndFocusBeforeItsDestroyMessages)
{
	HWND main = createWindow ("main", WS_POPUP | WS_VISIBLE, at (0, 0, 300, 300));
	HWND child = createWindow ("child", WS_CHILD | WS_VISIBLE, at (0, 0, 10, 10), main);
	// The focus is put on the child so that WM_KILLFOCUS goes to a different window than the
	// activation messages, which go to main.
	SetFocus (child);
	pump ();
	log ().clear ();
	DestroyWindow (main);
	// Activation and focus are gone before the first WM_DESTROY, so a handler of that message no
	// longer runs in an active window.
	EXPECT_EQ (log ().takeOnly ({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP,
	                             WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}),
	           (Log {"main WM_WINDOWPOSCHANGING", "main WM_WINDOWPOSCHANGED", "main WM_NCACTIVATE", "main WM_ACTIVATE",
	                 "main WM_ACTIVATEAPP", "child WM_KILLFOCUS", "main WM_DESTROY", "child WM_DESTROY",
	                 "child WM_NCDESTROY", "main WM_NCDESTROY"}));
	EXPECT_EQ (GetActiveWindow (), nullptr);
	EXPECT_EQ (GetFocus (), nullptr);
	EXPECT_EQ (GetForegroundWindow (), nullptr);
}

TEST_F (WindowTest, HandlesAreNeverReusedAndStaleOnesFailHarmlessly)
{
	HWND first = createWindow ("first", WS_POPUP, at (0, 0, 10, 10));
	DestroyWindow (first);
	// The set starts with the destroyed handle, so insert fails if any of the fifty new windows
	// gets that value or one used earlier in the loop.
	std::set<HWND> seen {first};
	for (int i = 0; i < 50; i++)
	{
		HWND w = createWindow ("n", WS_POPUP, at (0, 0, 10, 10));
		EXPECT_TRUE (seen.insert (w).second);
		DestroyWindow (w);
	}
	RECT r;
	// Cleared so that the code checked below must have been set by a call on the stale handle.
	SetLastError (0);
	EXPECT_FALSE (IsWindow (first));
	EXPECT_FALSE (GetWindowRect (first, &r));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_WINDOW_HANDLE));
	EXPECT_EQ (SendMessageW (first, WM_USER, 0, 0), 0);
	EXPECT_FALSE (PostMessageW (first, WM_USER, 0, 0));
	EXPECT_FALSE (DestroyWindow (first));
	// ShowWindow and EnableWindow return an earlier state rather than success, so FALSE is simply
	// what a window that no longer exists gives.
	EXPECT_FALSE (ShowWindow (first, SW_SHOW));
	EXPECT_FALSE (SetWindowPos (first, nullptr, 0, 0, 1, 1, 0));
	EXPECT_FALSE (EnableWindow (first, FALSE));
	EXPECT_EQ (SetFocus (first), nullptr);
	EXPECT_EQ (GetWindowLongPtrW (first, GWLP_USERDATA), 0);
	EXPECT_FALSE (InvalidateRect (first, nullptr, TRUE));
	EXPECT_EQ (SetTimer (first, 1, 10, nullptr), 0u);
}

TEST_F (WindowTest, WindowMayDestroyItselfDuringItsOwnDispatch)
{
	HWND w = createWindow ("w", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10), nullptr, 0,
	                       [] (HWND self, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                       if (m != WM_USER)
			                       return std::nullopt;
		                       // Destroys the window from within its own procedure. The
		                       // dispatching code must still carry the answer 42 back without
		                       // touching the window's data.
		                       DestroyWindow (self);
		                       // The window is gone but its procedure is still running.
		                       EXPECT_FALSE (IsWindow (self));
		                       EXPECT_EQ (GetWindowLongPtrW (self, GWL_STYLE), 0);
		                       return 42;
	                       });
	// Three messages are queued: one that destroys the window, one that should vanish with it, and
	// one posted to the thread without a window, which should survive.
	PostMessageW (w, WM_USER, 0, 0);
	PostMessageW (w, WM_USER + 1, 0, 0);
	PostThreadMessageW (GetCurrentThreadId (), WM_USER + 2, 0, 0);
	MSG msg;
	// The filter takes out just WM_USER, so the other two are still queued when the window is
	// destroyed.
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, WM_USER, WM_USER, PM_REMOVE));
	EXPECT_EQ (DispatchMessageW (&msg), 42);
	EXPECT_FALSE (IsWindow (w));
	// Destroying flushed what was still posted to it, and only that.
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
	EXPECT_TRUE (PeekMessageW (&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
	// A message for it taken earlier is dispatched to nothing.
	MSG stale {w, WM_USER + 1, 0, 0, 0, {0, 0}};
	EXPECT_EQ (DispatchMessageW (&stale), 0);
}

TEST_F (WindowTest, OnlyTheOwningThreadMayDestroyAWindow)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10));
	// Starts as TRUE so that the check fails if the thread never stores a result.
	BOOL result = TRUE;
	DWORD error = 0;
	std::thread other ([&] {
		result = DestroyWindow (w);
		// The last error belongs to the calling thread, so it has to be read here and not after
		// the join.
		error = GetLastError ();
	});
	other.join ();
	EXPECT_FALSE (result);
	EXPECT_EQ (error, static_cast<DWORD> (ERROR_ACCESS_DENIED));
	EXPECT_TRUE (IsWindow (w));
}

TEST_F (WindowTest, WindowsOfAnEndedThreadAreGone)
{
	HWND w = nullptr;
	std::thread other ([&] { w = createWindow ("gone", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10)); });
	// The thread makes the window and ends without destroying it. After the join it is certain to
	// be over, and its windows must be gone.
	other.join ();
	ASSERT_NE (w, nullptr);
	EXPECT_FALSE (IsWindow (w));
	EXPECT_FALSE (PostMessageW (w, WM_USER, 0, 0));
}

// ---- Window data -----------------------------------------------------------------------------

TEST_F (WindowTest, ExtraBytesAndIndexesKeepTheirValues)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = plainProc;
	// Twelve bytes hold an 8-byte value at offset 0 and a 4-byte value at offset 8, with nothing
	// to spare.
	wc.cbWndExtra = 12;
	wc.lpszClassName = asWCHAR (u"ExtraBytes");
	RegisterClassW (&wc);
	HWND w = CreateWindowExW (0, u"ExtraBytes", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
	ASSERT_NE (w, nullptr);
	// Both halves are non-zero and differ, so storing only 32 bits would be noticed.
	LONG_PTR big = static_cast<LONG_PTR> (0x1122334455667788LL);
	EXPECT_EQ (SetWindowLongPtrW (w, 0, big), 0);
	EXPECT_EQ (GetWindowLongPtrW (w, 0), big);
	EXPECT_EQ (SetWindowLongW (w, 8, -5), 0);
	EXPECT_EQ (GetWindowLongW (w, 8), -5);
	SetLastError (0);
	// The 4-byte read at offset 8 ends at 12 and fits; the 8-byte read would end at 16.
	EXPECT_EQ (GetWindowLongPtrW (w, 8), 0) << "8 bytes at offset 8 pass the end";
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_INDEX));
	EXPECT_EQ (GetWindowLongW (w, -100), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_INDEX));
	DestroyWindow (w);
	UnregisterClassW (u"ExtraBytes", nullptr);
}

TEST_F (WindowTest, StyleChangesAreAnnouncedAndMayBeCorrected)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                       [] (HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
		                       // wParam tells whether the normal or the extended style is
		                       // changing. The structure can be edited before the style is stored,
		                       // and declining the message afterwards still lets it be logged.
		                       if (m == WM_STYLECHANGING && wp == static_cast<WPARAM> (GWL_STYLE))
			                       reinterpret_cast<STYLESTRUCT*> (lp)->styleNew &= ~WS_MAXIMIZEBOX;
		                       return std::nullopt;
	                       });
	log ().clear ();
	// The system may add WS_CLIPSIBLINGS to a top-level window of its own accord.
	DWORD own = static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE)) & WS_CLIPSIBLINGS;
	LONG old = SetWindowLongW (w, GWL_STYLE, static_cast<LONG> (WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | own));
	// The call returns the style before the change. The style read next lacks WS_MAXIMIZEBOX,
	// because the handler removed it from the request.
	EXPECT_EQ (static_cast<DWORD> (old), static_cast<DWORD> (WS_POPUP | own));
	EXPECT_EQ (static_cast<DWORD> (GetWindowLongW (w, GWL_STYLE)), static_cast<DWORD> (WS_POPUP | WS_MINIMIZEBOX | own));
	EXPECT_EQ (log ().take (), (Log {"w WM_STYLECHANGING", "w WM_STYLECHANGED"}));

	SetWindowLongW (w, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TOPMOST);
	EXPECT_EQ (static_cast<DWORD> (GetWindowLongW (w, GWL_EXSTYLE)) & (WS_EX_LAYERED | WS_EX_TOPMOST),
	           static_cast<DWORD> (WS_EX_LAYERED))
	    << "topmost changes only through SetWindowPos";
}

namespace {

// Set by the test when it installs subclassProc, which hands its messages on to this procedure.
WNDPROC originalProc = nullptr;
int subclassCalls = 0;

LRESULT CALLBACK subclassProc (HWND w, UINT m, WPARAM wp, LPARAM lp)
{
	if (m == WM_USER)
	{
		subclassCalls++;
		// The added 100 shows in the result that the message passed through both procedures: the
		// handler answers 5, so the sender gets 105.
		return CallWindowProcW (originalProc, w, m, wp, lp) + 100;
	}
	// CallWindowProcW is needed rather than a direct call, because the value from GWLP_WNDPROC may
	// be a handle that only this function understands.
	return CallWindowProcW (originalProc, w, m, wp, lp);
}

} // namespace

TEST_F (WindowTest, SubclassedProcedurePassesMessagesOnThroughCallWindowProc)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 10, 10), nullptr, 0,
	                       [] (HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
		                       if (m == WM_USER)
			                       return 5;
		                       return std::nullopt;
	                       });
	originalProc = reinterpret_cast<WNDPROC> (SetWindowLongPtrW (w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&subclassProc)));
	ASSERT_NE (originalProc, nullptr);
	EXPECT_EQ (reinterpret_cast<WNDPROC> (GetWindowLongPtrW (w, GWLP_WNDPROC)), &subclassProc);
	log ().clear ();
	EXPECT_EQ (SendMessageW (w, WM_USER, 0, 0), 105);
	EXPECT_EQ (subclassCalls, 1);
	EXPECT_EQ (log ().take (), (Log {"w WM_USER"})) << "the original procedure saw it";
	// With the original procedure back, the same message gives the plain 5 again.
	SetWindowLongPtrW (w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (originalProc));
	EXPECT_EQ (SendMessageW (w, WM_USER, 0, 0), 5);
}

// ---- The tree ------------------------------------------------------------------------------------

TEST_F (WindowTest, ParentOwnerAndAncestorsFollowTheirOwnRules)
{
	HWND frame = createWindow ("frame", WS_OVERLAPPEDWINDOW, at (0, 0, 400, 400));
	HWND child = createWindow ("child", WS_CHILD, at (0, 0, 100, 100), frame);
	HWND grandchild = createWindow ("grandchild", WS_CHILD, at (0, 0, 10, 10), child);
	// An owner must be a top-level window. The popup names grandchild, so its owner becomes the
	// root above it, frame.
	HWND popup = createWindow ("popup", WS_POPUP, at (0, 0, 50, 50), grandchild);
	// The popup is already top-level, so it becomes the owner itself.
	HWND overlapped = createWindow ("overlapped", WS_OVERLAPPED, at (0, 0, 150, 150), popup);
	ASSERT_TRUE (grandchild && popup && overlapped);

	EXPECT_EQ (GetParent (child), frame);
	EXPECT_EQ (GetParent (grandchild), child);
	EXPECT_EQ (GetParent (popup), frame) << "a popup's parent is its owner, the root of the window given";
	EXPECT_EQ (GetParent (overlapped), nullptr) << "an owned overlapped window has no parent";
	EXPECT_EQ (GetWindow (overlapped, GW_OWNER), popup);
	EXPECT_EQ (GetParent (frame), nullptr);

	EXPECT_EQ (GetAncestor (grandchild, GA_PARENT), child);
	EXPECT_EQ (GetAncestor (frame, GA_PARENT), GetDesktopWindow ());
	EXPECT_EQ (GetAncestor (grandchild, GA_ROOT), frame);
	// GA_ROOT follows parents and ignores owners, so an owned window is its own root.
	EXPECT_EQ (GetAncestor (overlapped, GA_ROOT), overlapped);
	EXPECT_EQ (GetAncestor (popup, GA_ROOTOWNER), frame) << "up the chain GetParent walks";
	// GetParent gives null for this window although it has an owner, so the walk ends where it
	// began.
	EXPECT_EQ (GetAncestor (overlapped, GA_ROOTOWNER), overlapped);
	EXPECT_TRUE (IsChild (frame, grandchild));
	// Being owned does not make the popup a child, even though GetParent returns frame for it.
	EXPECT_FALSE (IsChild (frame, popup));
}

TEST_F (WindowTest, ChildrenStackInTheOrderOfCreationAndTopLevelWindowsNewestFirst)
{
	HWND parent = createWindow ("parent", WS_POPUP, at (0, 0, 100, 100));
	HWND first = createWindow ("first", WS_CHILD, at (0, 0, 10, 10), parent);
	HWND second = createWindow ("second", WS_CHILD, at (0, 0, 10, 10), parent);
	HWND third = createWindow ("third", WS_CHILD, at (0, 0, 10, 10), parent);
	// A new child goes behind its siblings, so the oldest is in front and GW_CHILD finds it.
	EXPECT_EQ (GetWindow (parent, GW_CHILD), first);
	EXPECT_EQ (GetWindow (first, GW_HWNDNEXT), second);
	EXPECT_EQ (GetWindow (third, GW_HWNDPREV), second);
	EXPECT_EQ (GetWindow (first, GW_HWNDLAST), third);

	SetWindowPos (third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	EXPECT_EQ (GetWindow (parent, GW_CHILD), third);
	// The second argument names the window to be placed behind. The order goes from third, first,
	// second to first, third, second.
	SetWindowPos (third, first, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	EXPECT_EQ (GetWindow (first, GW_HWNDNEXT), third);

	HWND later = createWindow ("later", WS_POPUP, at (0, 0, 10, 10));
	EXPECT_EQ (testing_::topLevelWindows ().front (), later);
	EXPECT_EQ (GetTopWindow (nullptr), later);
}

TEST_F (WindowTest, TopmostWindowsStayInFrontOfTheOthers)
{
	HWND normal = createWindow ("normal", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10));
	HWND topmost = createWindow ("topmost", WS_POPUP | WS_VISIBLE, at (0, 0, 10, 10));
	ASSERT_TRUE (SetWindowPos (topmost, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
	EXPECT_TRUE (GetWindowLongW (topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
	// HWND_TOP raises a normal window only to the front of the other normal ones, so it still ends
	// up second, behind the topmost window.
	SetWindowPos (normal, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	auto order = testing_::topLevelWindows ();
	ASSERT_GE (order.size (), 2u);
	EXPECT_EQ (order[0], topmost);
	EXPECT_EQ (order[1], normal);
	// Leaving the topmost group also clears WS_EX_TOPMOST, the extended style bit that setting the
	// style directly cannot change.
	SetWindowPos (topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
	EXPECT_FALSE (GetWindowLongW (topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F (WindowTest, EnumerationWalksASnapshotAndSkipsWhatWasDestroyedMeanwhile)
{
	HWND parent = createWindow ("parent", WS_POPUP, at (0, 0, 100, 100));
	HWND a = createWindow ("a", WS_CHILD, at (0, 0, 10, 10), parent);
	HWND b = createWindow ("b", WS_CHILD, at (0, 0, 10, 10), parent);
	HWND c = createWindow ("c", WS_CHILD, at (0, 0, 10, 10), parent);
	// The callbacks are lambdas without captures, so their state travels through the LPARAM as a
	// pointer to this structure.
	struct Walk
	{
		HWND parent;
		std::vector<HWND> seen;
		HWND destroyOnFirst;
	} walk {parent, {}, c};
	// In their order a, b, c. Seeing a destroys c; a new child is not seen.
	EXPECT_TRUE (EnumChildWindows (parent, [] (HWND h, LPARAM lp) -> BOOL {
		auto* walk = reinterpret_cast<Walk*> (lp);
		// The list is empty only on the first call, so c is destroyed and the new child is created
		// once, before a itself is recorded.
		if (walk->seen.empty ())
		{
			DestroyWindow (walk->destroyOnFirst);
			createWindow ("new", WS_CHILD, at (0, 0, 10, 10), walk->parent);
		}
		walk->seen.push_back (h);
		return TRUE;
	}, reinterpret_cast<LPARAM> (&walk)));
	EXPECT_EQ (walk.seen, (std::vector<HWND> {a, b}));

	// A thread's windows: the walk ends when the callback answers FALSE.
	int calls = 0;
	EXPECT_FALSE (EnumThreadWindows (GetCurrentThreadId (), [] (HWND, LPARAM lp) -> BOOL {
		// LPARAM carries the address of the counter. It ends at 1, because the first FALSE stops
		// the walk and also becomes the function's result.
		++*reinterpret_cast<int*> (lp);
		return FALSE;
	}, reinterpret_cast<LPARAM> (&calls)));
	EXPECT_EQ (calls, 1);
	std::vector<HWND> threads;
	EXPECT_TRUE (EnumThreadWindows (GetCurrentThreadId (), [] (HWND h, LPARAM lp) -> BOOL {
		reinterpret_cast<std::vector<HWND>*> (lp)->push_back (h);
		return TRUE;
	}, reinterpret_cast<LPARAM> (&threads)));
	EXPECT_NE (std::find (threads.begin (), threads.end (), parent), threads.end ());
	EXPECT_EQ (std::find (threads.begin (), threads.end (), a), threads.end ()) << "children are not listed";
}

TEST_F (WindowTest, EnumeratingAThreadWithoutWindowsAnswersFalse)
{
	DWORD otherThread = 0;
	// The thread ends having done nothing but report its identifier, so it never had a window.
	std::thread ([&] { otherThread = GetCurrentThreadId (); }).join ();
	// The callback would always continue, so FALSE can only mean that there was nothing to list.
	EXPECT_FALSE (EnumThreadWindows (otherThread, [] (HWND, LPARAM) -> BOOL { return TRUE; }, 0));
}

TEST_F (WindowTest, ChildEnumerationGoesDepthFirst)
{
	HWND root = createWindow ("root", WS_POPUP, at (0, 0, 100, 100));
	HWND a = createWindow ("a", WS_CHILD, at (0, 0, 10, 10), root);
	HWND a1 = createWindow ("a1", WS_CHILD, at (0, 0, 10, 10), a);
	HWND b = createWindow ("b", WS_CHILD, at (0, 0, 10, 10), root);
	std::vector<HWND> seen;
	EnumChildWindows (root, [] (HWND h, LPARAM lp) -> BOOL {
		reinterpret_cast<std::vector<HWND>*> (lp)->push_back (h);
		return TRUE;
	}, reinterpret_cast<LPARAM> (&seen));
	// The inner window a1 comes directly after its parent a and before a's sibling b.
	EXPECT_EQ (seen, (std::vector<HWND> {a, a1, b}));
}

TEST_F (WindowTest, FindWindowMatchesClassAndTitleWithoutCaseAndFindsHiddenWindows)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = plainProc;
	// The two class names share a beginning, and the second ends in a blank. A search that trimmed
	// names or matched prefixes would find the wrong window.
	wc.lpszClassName = asWCHAR (u"ZlmrMain trackloft");
	RegisterClassW (&wc);
	wc.lpszClassName = asWCHAR (u"ZlmrMain ");
	RegisterClassW (&wc);
	HWND frame = CreateWindowExW (0, u"ZlmrMain trackloft", u"Trackloft", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
	                              nullptr, nullptr, nullptr);
	HWND blank = CreateWindowExW (0, u"ZlmrMain ", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
	ASSERT_FALSE (IsWindowVisible (frame));

	EXPECT_EQ (FindWindowW (u"zlmrmain TRACKLOFT", nullptr), frame);
	EXPECT_EQ (FindWindowW (nullptr, u"trackloft"), frame);
	// The class matches but the title does not, and both must match when both are given.
	EXPECT_EQ (FindWindowW (u"ZlmrMain trackloft", u"Other"), nullptr);
	EXPECT_EQ (FindWindowW (u"ZlmrMain ", nullptr), blank) << "the trailing blank is part of the name";
	EXPECT_EQ (FindWindowW (u"ZlmrMain", nullptr), nullptr);

	DestroyWindow (blank);
	DestroyWindow (frame);
	UnregisterClassW (u"ZlmrMain trackloft", nullptr);
	UnregisterClassW (u"ZlmrMain ", nullptr);
}

TEST_F (WindowTest, MessageOnlyWindowsAreFoundOnlyAmongMessageOnlyWindows)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = plainProc;
	wc.lpszClassName = asWCHAR (u"ZlmrMessages");
	RegisterClassW (&wc);
	// HWND_MESSAGE in the parent's place makes a message-only window, which the plain search for
	// top-level windows passes over.
	HWND message = CreateWindowExW (0, u"ZlmrMessages", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
	ASSERT_NE (message, nullptr);
	EXPECT_EQ (FindWindowW (u"ZlmrMessages", nullptr), nullptr) << "not a top-level window";
	// Giving HWND_MESSAGE as the parent turns the search to the message-only windows.
	EXPECT_EQ (FindWindowExW (HWND_MESSAGE, nullptr, u"ZlmrMessages", nullptr), message);
	DestroyWindow (message);
	UnregisterClassW (u"ZlmrMessages", nullptr);
}

TEST_F (WindowTest, MessageOnlyParentHidesAWindowUntilItComesBack)
{
	HWND host = createWindow ("host", WS_POPUP | WS_VISIBLE, at (100, 100, 200, 200));
	HWND view = createWindow ("view", WS_CHILD | WS_VISIBLE, at (10, 10, 50, 50), host);
	ASSERT_TRUE (IsWindowVisible (view));
	// SetParent returns the previous parent, which is still host at this point.
	EXPECT_EQ (SetParent (view, HWND_MESSAGE), host);
	// The window keeps its own visible style, but visibility also depends on the windows above it,
	// and its new parent is not shown.
	EXPECT_FALSE (IsWindowVisible (view));
	HWND root = GetAncestor (view, GA_PARENT);
	EXPECT_NE (root, GetDesktopWindow ());
	EXPECT_TRUE (IsWindow (root)) << "the message-only windows' root";
	// Neither root may be destroyed by a caller, as other windows hang below them.
	EXPECT_FALSE (DestroyWindow (root));
	EXPECT_FALSE (DestroyWindow (GetDesktopWindow ()));
	EXPECT_FALSE (IsChild (host, view));
	for (HWND h : testing_::topLevelWindows ())
		EXPECT_NE (h, view);

	// The previous parent is now the message-only root, so a non-null result means that the move
	// succeeded.
	EXPECT_NE (SetParent (view, host), nullptr);
	EXPECT_TRUE (IsChild (host, view));
	EXPECT_TRUE (IsWindowVisible (view));
	RECT r;
	GetWindowRect (view, &r);
	// The host starts at 100 and has no border, and the view sits at 10 within it, giving 110 on
	// the screen.
	EXPECT_EQ (r.left, 110) << "the window keeps its place within its parent";
	// The view is inside host again by now, so this move would close a loop in the tree and is
	// refused.
	EXPECT_EQ (SetParent (host, view), nullptr) << "a window cannot go inside its own child";
}

TEST_F (WindowTest, ThreadAndProcessOfAWindow)
{
	HWND w = createWindow ("w", WS_POPUP, at (0, 0, 1, 1));
	DWORD process = 0;
	// The thread is the return value, while the process comes back through the pointer.
	EXPECT_EQ (GetWindowThreadProcessId (w, &process), GetCurrentThreadId ());
	EXPECT_EQ (process, GetCurrentProcessId ());
}
