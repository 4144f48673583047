// Monitors, system parameters and cursors.

#include "window_fixture.h"

#include <cstring>

namespace window_display_test {

using namespace wintest;

namespace {

bool sameRect (const RECT& a, const RECT& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// cbSize has to be set before the call, which tells by it whether the larger structure with the
// device name is meant. A failed call is recorded as a test failure, and the structure is returned
// all the same.
MONITORINFOEXW infoOf (HMONITOR monitor)
{
	MONITORINFOEXW info {};
	info.cbSize = sizeof (info);
	EXPECT_TRUE (GetMonitorInfoW (monitor, &info));
	return info;
}

#ifndef _WIN32
// Two monitors: a primary 1920 x 1080 one and a smaller one to its right,
// listed first.
class Monitors : public WindowTest
{
protected:
	void SetUp () override
	{
		WindowTest::SetUp ();
		// Each entry gives the monitor, its work area, here 40 lower at the bottom, and whether it
		// is the primary one. Listing the side monitor first shows up code that takes the first
		// entry for the primary.
		ASSERT_TRUE (testing_::setMonitors ({{at (1920, 100, 1280, 1024), at (1920, 100, 1280, 984), false},
		                                     {at (0, 0, 1920, 1080), at (0, 0, 1920, 1040), true}}));
	}
	void TearDown () override
	{
		// The two monitors must not outlast the test: the tests on plain WindowTest expect a
		// single one.
		testing_::setMonitors ({});
		WindowTest::TearDown ();
	}
};

#endif

// What collect gathers in one enumeration: monitors[i] and rects[i] come from the same call. The
// default stopAfter is larger than the number of monitors in the layouts here, so the enumeration
// runs to its end.
struct Enumerated
{
	std::vector<HMONITOR> monitors;
	std::vector<RECT> rects;
	size_t stopAfter = 100;
};

// The LPARAM carries a pointer to the caller's Enumerated. Returning FALSE at stopAfter monitors
// ends the enumeration and makes EnumDisplayMonitors itself return FALSE. The rectangle is copied,
// as its pointer is good only during the call. Its callers are compiled only off Windows, hence
// maybe_unused.
[[maybe_unused]] BOOL CALLBACK collect (HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
	auto* e = reinterpret_cast<Enumerated*> (data);
	e->monitors.push_back (monitor);
	e->rects.push_back (*rect);
	return e->monitors.size () < e->stopAfter;
}

// Registers a class with a standard cursor and hands its name back, so that the call can stand as
// an argument of CreateWindowExW. The caller unregisters the class once its windows are gone.
const char16_t* cursorClass (const char16_t* name, LPCWSTR cursor)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = DefWindowProcW;
	wc.hCursor = LoadCursorW (nullptr, cursor);
	wc.lpszClassName = reinterpret_cast<LPCWSTR> (name);
	RegisterClassW (&wc);
	return name;
}

} // namespace

TEST_F (WindowTest, OneMonitorByDefaultWithItsWorkArea)
{
	EXPECT_EQ (GetSystemMetrics (SM_CMONITORS), 1);
	// With MONITOR_DEFAULTTONULL only a monitor that really holds the point is returned, so a
	// handle here is a true hit.
	HMONITOR primary = MonitorFromPoint ({10, 10}, MONITOR_DEFAULTTONULL);
	ASSERT_NE (primary, nullptr);
	MONITORINFOEXW info = infoOf (primary);
	int width = GetSystemMetrics (SM_CXSCREEN), height = GetSystemMetrics (SM_CYSCREEN);
	EXPECT_TRUE (sameRect (info.rcMonitor, at (0, 0, width, height)));
#ifndef _WIN32
	// The stand-in's own screen, with a task bar's room at the bottom.
	EXPECT_TRUE (sameRect (info.rcMonitor, at (0, 0, 1920, 1080)));
	EXPECT_TRUE (sameRect (info.rcWork, at (0, 0, 1920, 1040)));
	EXPECT_EQ (std::u16string (info.szDevice), u"\\\\.\\DISPLAY1");
#endif
	EXPECT_EQ (info.dwFlags, (DWORD) MONITORINFOF_PRIMARY);
	RECT work {};
	ASSERT_TRUE (SystemParametersInfoW (SPI_GETWORKAREA, 0, &work, 0));
	EXPECT_TRUE (sameRect (work, info.rcWork));
	EXPECT_EQ (GetSystemMetrics (SM_CXVIRTUALSCREEN), width);
	EXPECT_EQ (GetSystemMetrics (SM_YVIRTUALSCREEN), 0);

	// Off the screen the flags decide.
	EXPECT_EQ (MonitorFromPoint ({-50, 5000}, MONITOR_DEFAULTTONULL), nullptr);
	EXPECT_EQ (MonitorFromPoint ({-50, 5000}, MONITOR_DEFAULTTONEAREST), primary);
	EXPECT_EQ (MonitorFromPoint ({-50, 5000}, MONITOR_DEFAULTTOPRIMARY), primary);
	MONITORINFO small {};
	small.cbSize = sizeof (small);
	EXPECT_TRUE (GetMonitorInfoW (primary, &small));
	// Eight bytes is the size of neither form of the structure, so the call cannot tell what to
	// fill in and refuses.
	small.cbSize = 8;
	EXPECT_FALSE (GetMonitorInfoW (primary, &small));
	EXPECT_FALSE (GetMonitorInfoW (nullptr, &small));
}

#ifndef _WIN32
// Stand-in only: the stand-in's monitor layouts (setMonitors); Windows has
// the monitors it has.
TEST_F (Monitors, EachMonitorAnswersForWhatLiesMostlyOnIt)
{
	EXPECT_EQ (GetSystemMetrics (SM_CMONITORS), 2);
	EXPECT_EQ (GetSystemMetrics (SM_XVIRTUALSCREEN), 0);
	// The virtual screen is the box around both monitors: 1920 + 1280 = 3200 wide and, as the side
	// monitor starts 100 down, 100 + 1024 = 1124 high. The empty corners belong to it as well.
	EXPECT_EQ (GetSystemMetrics (SM_CXVIRTUALSCREEN), 3200);
	EXPECT_EQ (GetSystemMetrics (SM_CYVIRTUALSCREEN), 1124);
	EXPECT_EQ (GetSystemMetrics (SM_CXSCREEN), 1920) << "the primary monitor";

	Enumerated all;
	ASSERT_TRUE (EnumDisplayMonitors (nullptr, nullptr, collect, reinterpret_cast<LPARAM> (&all)));
	ASSERT_EQ (all.monitors.size (), 2u);
	// The enumeration keeps the order given to setMonitors, not primary first.
	HMONITOR side = all.monitors[0], primary = all.monitors[1];
	EXPECT_EQ (infoOf (side).dwFlags, 0u);
	EXPECT_EQ (infoOf (primary).dwFlags, (DWORD) MONITORINFOF_PRIMARY);
	EXPECT_TRUE (sameRect (infoOf (side).rcWork, at (1920, 100, 1280, 984)));

	RECT straddling = at (1800, 200, 300, 100);  // 120 on the primary, 180 on the side monitor
	EXPECT_EQ (MonitorFromRect (&straddling, MONITOR_DEFAULTTONULL), side);
	EXPECT_EQ (MonitorFromPoint ({2500, 50}, MONITOR_DEFAULTTONULL), nullptr) << "above the side monitor";
	// The point is 50 above the side monitor but some 580 to the right of the primary one.
	EXPECT_EQ (MonitorFromPoint ({2500, 50}, MONITOR_DEFAULTTONEAREST), side);
	EXPECT_EQ (MonitorFromPoint ({2500, 50}, MONITOR_DEFAULTTOPRIMARY), primary);

	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (2000, 300, 400, 300));
	EXPECT_EQ (MonitorFromWindow (w, MONITOR_DEFAULTTONULL), side);
	ShowWindow (w, SW_MINIMIZE);
	EXPECT_EQ (MonitorFromWindow (w, MONITOR_DEFAULTTONULL), side) << "by its restored place";
	EXPECT_EQ (MonitorFromWindow (GetDesktopWindow (), MONITOR_DEFAULTTONULL), primary);

	// Clipped to a rectangle, stopped by the callback.
	Enumerated clipped;
	// The clip spans 1900 to 2000 across: 20 columns on the primary monitor and 80 on the side
	// one. The callback gets just that shared part, so the side monitor reports 80 x 100 from
	// 1920.
	RECT clip = at (1900, 500, 100, 100);
	EXPECT_TRUE (EnumDisplayMonitors (nullptr, &clip, collect, reinterpret_cast<LPARAM> (&clipped)));
	ASSERT_EQ (clipped.rects.size (), 2u);
	EXPECT_TRUE (sameRect (clipped.rects[0], at (1920, 500, 80, 100)));
	Enumerated first;
	first.stopAfter = 1;
	EXPECT_FALSE (EnumDisplayMonitors (nullptr, nullptr, collect, reinterpret_cast<LPARAM> (&first)));
	EXPECT_EQ (first.monitors.size (), 1u);

	// The pointer reaches the side monitor but not the gap above it.
	SetCursorPos (2500, 50);
	POINT p;
	GetCursorPos (&p);
	EXPECT_EQ (p.x, 2500);
	EXPECT_EQ (p.y, 100);
	// Right and bottom edges lie outside a monitor, so the farthest point is 3199, 1123 and not
	// 3200, 1124.
	SetCursorPos (5000, 5000);
	GetCursorPos (&p);
	EXPECT_EQ (p.x, 3199);
	EXPECT_EQ (p.y, 1123);

	DISPLAY_DEVICEW device {};
	device.cb = sizeof (device);
	// Devices are counted from 0 but named from 1, in the order of the layout: index 1 is
	// DISPLAY2, the primary monitor listed second.
	ASSERT_TRUE (EnumDisplayDevicesW (nullptr, 1, &device, 0));
	EXPECT_EQ (std::u16string (device.DeviceName), u"\\\\.\\DISPLAY2");
	EXPECT_EQ (device.StateFlags, (DWORD) (DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE));
	EXPECT_FALSE (EnumDisplayDevicesW (nullptr, 2, &device, 0));
	// Given a device's name, the call lists the monitors attached to it instead of the devices.
	ASSERT_TRUE (EnumDisplayDevicesW (u"\\\\.\\DISPLAY1", 0, &device, 0));
	EXPECT_EQ (std::u16string (device.DeviceName), u"\\\\.\\DISPLAY1\\Monitor0");
	EXPECT_EQ (device.StateFlags, (DWORD) DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
}
#endif

#ifndef _WIN32
// Stand-in only: the stand-in's monitor layouts (setMonitors); Windows has
// the monitors it has.
TEST_F (Monitors, ConfigurationsThatBreakTheRulesAreRefused)
{
	EXPECT_FALSE (testing_::setMonitors ({{at (0, 0, 800, 600), at (0, 0, 800, 560), true},
	                                      {at (800, 0, 800, 600), at (800, 0, 800, 560), true}}))
	    << "two primary monitors";
	// This layout and the next break one rule each: here the work area fits but the corner lies at
	// 10, 0; there the corner is right but the work area is 900 wide on a monitor of 800.
	EXPECT_FALSE (testing_::setMonitors ({{at (10, 0, 800, 600), at (10, 0, 800, 560), true}})) << "primary off the origin";
	EXPECT_FALSE (testing_::setMonitors ({{at (0, 0, 800, 600), at (0, 0, 900, 560), true}})) << "work area outside";
	EXPECT_EQ (GetSystemMetrics (SM_CMONITORS), 2) << "nothing changed";
	ASSERT_TRUE (testing_::setMonitors ({{at (0, 0, 1024, 768), at (0, 0, 1024, 728), true}}));
	EXPECT_EQ (GetSystemMetrics (SM_CXSCREEN), 1024);
	// The desktop window and the screen's device context have to follow the new layout too, not
	// just the system metrics.
	RECT desktop;
	GetWindowRect (GetDesktopWindow (), &desktop);
	EXPECT_TRUE (sameRect (desktop, at (0, 0, 1024, 768)));
	HDC screen = GetDC (nullptr);
	EXPECT_EQ (GetDeviceCaps (screen, HORZRES), 1024);
	ReleaseDC (nullptr, screen);
}
#endif

#ifndef _WIN32
// Stand-in only: the stand-in's monitor layouts (setMonitors); Windows has
// the monitors it has.
TEST_F (Monitors, TopLevelWindowsArePostedTheNewDisplaySize)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (0, 0, 200, 100));
	// Drops what creating the window logged, so that only the layout change can show below.
	log ().clear ();
	ASSERT_TRUE (testing_::setMonitors ({{at (0, 0, 1280, 1024), at (0, 0, 1280, 984), true}}));
	EXPECT_EQ (log ().takeOnly ({WM_DISPLAYCHANGE}), Log {}) << "posted, not sent";
	MSG message {};
	ASSERT_TRUE (PeekMessageW (&message, w, WM_DISPLAYCHANGE, WM_DISPLAYCHANGE, PM_REMOVE));
	// The width is in the low word and the height in the high one: 1024 * 65536 + 1280 = 67110144.
	EXPECT_EQ (message.lParam, MAKELPARAM (1280, 1024));
	// Only now does the window procedure run and log the message, 0x007E being the number of
	// WM_DISPLAYCHANGE.
	DispatchMessageW (&message);
	EXPECT_EQ (log ().takeOnly ({WM_DISPLAYCHANGE}), (Log {"w 0x007E"}));
	EXPECT_FALSE (PeekMessageW (&message, w, WM_DISPLAYCHANGE, WM_DISPLAYCHANGE, PM_REMOVE)) << "once";
}
#endif

TEST_F (WindowTest, ScreenSaverSettingIsKeptAndAnnounced)
{
	HWND w = createWindow ("w", WS_OVERLAPPEDWINDOW, at (0, 0, 200, 100));
	BOOL active = FALSE;
	ASSERT_TRUE (SystemParametersInfoW (SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
	// On Windows this is the user's real setting, so it is noted here and put back by the second
	// change.
	BOOL original = active;
	log ().clear ();
	ASSERT_TRUE (SystemParametersInfoW (SPI_SETSCREENSAVEACTIVE, !original, nullptr, 0));
	ASSERT_TRUE (SystemParametersInfoW (SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
	EXPECT_EQ (active, !original);
	// Without flags the setting changes but no window is told.
	EXPECT_EQ (log ().takeOnly ({WM_SETTINGCHANGE}), Log {});
	// The broadcast comes after the user profile is written: both flags, as
	// Windows documents SPIF_SENDCHANGE.
	ASSERT_TRUE (SystemParametersInfoW (SPI_SETSCREENSAVEACTIVE, original, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
	// The broadcast may reach the window through its queue.
	for (DWORD until = GetTickCount () + patience; log ().peekOnly ({WM_SETTINGCHANGE}).empty () && GetTickCount () < until;)
		if (!pump ())
			Sleep (1);
	EXPECT_EQ (log ().takeOnly ({WM_SETTINGCHANGE}), (Log {"w 0x001A"}));
	EXPECT_FALSE (SystemParametersInfoW (0x7777, 0, nullptr, 0));
	(void) w;
}

#ifndef _WIN32
// Stand-in only: what it answers for destroying the cursor in use and a shared
// one, and for a module without cursors, which Windows leaves open.
TEST_F (WindowTest, StandardCursorsAreSharedAndMadeOnesBelongToTheCaller)
{
	HCURSOR arrow = LoadCursorW (nullptr, IDC_ARROW);
	ASSERT_NE (arrow, nullptr);
	EXPECT_EQ (LoadCursorW (nullptr, IDC_ARROW), arrow);
	LPCWSTR shapes[] = {IDC_CROSS, IDC_NO, IDC_HELP, IDC_IBEAM, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW,
	                    IDC_SIZEALL, IDC_WAIT, IDC_HAND};
	// The arrow and the eleven shapes make twelve different handles. A single failed load would
	// add a null and still leave twelve, so null is looked for separately.
	std::set<HCURSOR> distinct {arrow};
	for (LPCWSTR shape : shapes)
		distinct.insert (LoadCursorW (nullptr, shape));
	EXPECT_EQ (distinct.size (), 12u);
	EXPECT_EQ (distinct.count (nullptr), 0u);
	EXPECT_EQ (LoadCursorW (nullptr, MAKEINTRESOURCEW (1)), nullptr);
	// The null module stands for the system's cursors; a real module is searched for a resource of
	// its own, and this one has none.
	EXPECT_EQ (LoadCursorW (reinterpret_cast<HINSTANCE> (GetModuleHandleW (nullptr)), MAKEINTRESOURCEW (1)), nullptr);
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_RESOURCE_NAME_NOT_FOUND);
	EXPECT_NE (LoadIconW (nullptr, IDI_QUESTION), nullptr);
	EXPECT_EQ (LoadImageW (nullptr, IDI_QUESTION, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED), LoadIconW (nullptr, IDI_QUESTION));

	// Destroying a shared cursor leaves it in use.
	EXPECT_TRUE (DestroyCursor (arrow));
	SetCursor (arrow);
	EXPECT_EQ (GetCursor (), arrow);

	// One bit a pixel makes 4 bytes for a row of 32 and 128 bytes a plane. Ones in the AND plane
	// with zeros in the XOR plane leave the screen as it is: a fully transparent cursor.
	BYTE andPlane[32 * 4], xorPlane[32 * 4];
	memset (andPlane, 0xFF, sizeof (andPlane));
	memset (xorPlane, 0, sizeof (xorPlane));
	HCURSOR made = CreateCursor (nullptr, 3, 4, 32, 32, andPlane, xorPlane);
	ASSERT_NE (made, nullptr);
	// SetCursor returns the cursor it replaces, which must still be the arrow destroyed above.
	EXPECT_EQ (SetCursor (made), arrow);
	EXPECT_EQ (GetCursor (), made);
	EXPECT_TRUE (DestroyCursor (made));
	EXPECT_EQ (GetCursor (), nullptr) << "the destroyed cursor no longer shows";
	EXPECT_FALSE (DestroyCursor (made));
	// Null is also the answer when no cursor was set before, as is the case here; only the error
	// code shows that the dead handle was refused.
	EXPECT_EQ (SetCursor (made), nullptr);
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INVALID_CURSOR_HANDLE);
	EXPECT_EQ (GetCursor (), nullptr);
	EXPECT_EQ (CreateCursor (nullptr, 0, 0, 0, 32, andPlane, xorPlane), nullptr);

	// From bitmaps.
	HBITMAP mask = CreateBitmap (16, 16, 1, 1, nullptr);
	HBITMAP colour = CreateBitmap (16, 16, 1, 32, nullptr);
	// FALSE makes this a cursor with its hot spot at 2, 3, though the result is held as an HICON:
	// both kinds share one handle type.
	ICONINFO ii {FALSE, 2, 3, mask, colour};
	HICON fromBitmaps = CreateIconIndirect (&ii);
	EXPECT_NE (fromBitmaps, nullptr);
	EXPECT_TRUE (DestroyIcon (fromBitmaps));
	ii.hbmMask = nullptr;
	EXPECT_EQ (CreateIconIndirect (&ii), nullptr);
	// The cursor was made from copies of the bitmaps, so they still belong to the test.
	DeleteObject (mask);
	DeleteObject (colour);
	SetCursor (arrow);
}
#endif

TEST_F (WindowTest, ShowCursorCountsShowAndHide)
{
	// ShowCursor returns the counter after the change, so one less is the value before it. From 0
	// the calls give 1, 0, -1, -2, -1, 0: it may go below zero, and the test leaves it as it was.
	int start = ShowCursor (TRUE) - 1;
	EXPECT_EQ (ShowCursor (FALSE), start);
	EXPECT_EQ (ShowCursor (FALSE), start - 1);
	EXPECT_EQ (ShowCursor (FALSE), start - 2);
	EXPECT_EQ (ShowCursor (TRUE), start - 1);
	EXPECT_EQ (ShowCursor (TRUE), start);
}

TEST_F (WindowTest, PointerShowsTheClassCursorOrTheSizingCursors)
{
	// The window covers 100 to 400 across and 100 to 300 down. WS_THICKFRAME gives it the borders
	// that show the sizing cursors.
	HWND w = CreateWindowExW (0, cursorClass (u"CursorCross", IDC_CROSS), u"", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100,
	                          100, 300, 200, nullptr, nullptr, nullptr, nullptr);
	HWND child = CreateWindowExW (0, cursorClass (u"CursorBeam", IDC_IBEAM), u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, w,
	                              nullptr, nullptr, nullptr);
	ASSERT_TRUE (w && child);
	pump ();
	// The child is placed relative to the area inside the parent's frame, whose width may vary, so
	// its place on the screen is asked for.
	RECT inChild;
	GetWindowRect (child, &inChild);
	// The cursor is set as the window hears of the pointer (WM_SETCURSOR): the
	// queue is read until it shows the one awaited.
	auto cursorAt = [] (int x, int y, LPCWSTR awaited) {
		testing_::moveMouseTo (x, y);
		HCURSOR cursor = LoadCursorW (nullptr, awaited);
		// Ends as soon as the awaited cursor shows, or after patience milliseconds. It sleeps only
		// when pump found nothing to do, and the return compares once more, so a timeout gives
		// false.
		for (DWORD until = GetTickCount () + patience; GetCursor () != cursor && GetTickCount () < until;)
			if (!pump ())
				Sleep (1);
		return GetCursor () == cursor;
	};
	EXPECT_TRUE (cursorAt (200, 180, IDC_CROSS));
	EXPECT_TRUE (cursorAt (inChild.left + 5, inChild.top + 5, IDC_IBEAM)) << "the child's own cursor";
	// One pixel inside the left edge at half height is on the side border alone; 101, 101 below is
	// on the left and top borders at once, hence the diagonal cursor.
	EXPECT_TRUE (cursorAt (101, 200, IDC_SIZEWE));
	EXPECT_TRUE (cursorAt (200, 101, IDC_SIZENS));
	EXPECT_TRUE (cursorAt (101, 101, IDC_SIZENWSE));
	// Destroying the parent destroys the child with it. Both have to be gone first, as a class
	// with a window left cannot be unregistered.
	DestroyWindow (w);
	UnregisterClassW (u"CursorCross", nullptr);
	UnregisterClassW (u"CursorBeam", nullptr);
}

} // namespace window_display_test
