// The monitor functions taken from USER32 by name, and the single monitor that
// answers when they are not all there.

#include "gui/os/win/platforminfo.h"

#include "base/fgeometry.h"

#include <gtest/gtest.h>

#include <windows.h>
#include "winposix/testing.h"

namespace wt = winposix::testing;

namespace {

// The handle the tests expect for the one fallback monitor. The inner cast brings the number to
// pointer width before it becomes a handle.
const HMONITOR kFallback = reinterpret_cast<HMONITOR> (static_cast<uintptr_t> (0x12340042));

class MonitorFunctionsTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Two monitors, the primary listed second: only the real functions tell it.
		RECT left {-1280, 0, 0, 1024}, main {0, 0, 1920, 1080};
		// Each entry gives the full area, the work area and the primary flag. Both work areas end
		// 40 above the bottom, so a work rectangle cannot be mistaken for a full one.
		ASSERT_TRUE (wt::setMonitors ({{left, {-1280, 0, 0, 984}, false}, {main, {0, 0, 1920, 1040}, true}}));
	}
	// The reload comes last: PlatformInfo answers from its latest load, so the exports, version
	// and monitors must be set back before it or this test's choice would stay in force.
	void TearDown () override
	{
		for (const char* name : hidden)
			wt::setExportAvailable ("user32.dll", name, true);
		wt::setSystemVersion (0, 0, 0, 0);
		wt::setMonitors ({});
		PlatformInfo::loadMonitorFunctions ();
	}
	void hide (const char* name)
	{
		wt::setExportAvailable ("user32.dll", name, false);
		// Noted so that TearDown brings the export back even when an ASSERT ends the test early.
		// The pointer is kept, not the text, so pass literals.
		hidden.push_back (name);
	}

	IPlatformInfo* info = PlatformInfo::instance ();
	std::vector<const char*> hidden;
};

} // namespace

TEST_F (MonitorFunctionsTest, OlderWindowsFamilyTakesTheNarrowMonitorInformation)
{
	hide ("GetMonitorInfoW");
	wt::setSystemVersion (VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998);
	ASSERT_TRUE (PlatformInfo::loadMonitorFunctions ());
	EXPECT_EQ (info->getMonitorCount (), 2);
	EXPECT_EQ (info->getPrimaryMonitorIndex (), 1);
	Rect work;
	ASSERT_TRUE (info->getMonitorRect (0, true, work));
	EXPECT_EQ (work, Rect (-1280, 0, 0, 984));

	// The same export is still hidden; the version alone turns success into failure, and the count
	// drops from 2 to the single monitor.
	wt::setSystemVersion (VER_PLATFORM_WIN32_NT, 5, 1, 2600);
	EXPECT_FALSE (PlatformInfo::loadMonitorFunctions ()) << "NT needs the wide form";
	EXPECT_EQ (info->getMonitorCount (), 1);
}

TEST_F (MonitorFunctionsTest, AnyMissingFunctionLeavesOnePrimaryMonitorCoveringTheScreen)
{
	for (const char* missing : {"EnumDisplayMonitors", "MonitorFromPoint", "GetSystemMetrics"})
	{
		SCOPED_TRACE (missing);
		hide (missing);
		EXPECT_FALSE (PlatformInfo::loadMonitorFunctions ());
		EXPECT_EQ (info->getMonitorCount (), 1);
		EXPECT_EQ (info->getPrimaryMonitorIndex (), 0);
		Rect full, work;
		ASSERT_TRUE (info->getMonitorRect (0, false, full));
		ASSERT_TRUE (info->getMonitorRect (0, true, work));
		EXPECT_EQ (full, Rect (0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN)));
		RECT area {};
		SystemParametersInfoW (SPI_GETWORKAREA, 0, &area, 0);
		EXPECT_EQ (work, Rect (area.left, area.top, area.right, area.bottom));
		EXPECT_FALSE (info->getMonitorRect (1, false, full));
		Rect screen;
		info->getScreenRect (screen);
		EXPECT_EQ (screen, Rect (0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN)));
		// Brought back here so that the next pass lacks just one function.
		wt::setExportAvailable ("user32.dll", missing, true);
	}
}

TEST_F (MonitorFunctionsTest, FallbackMonitorAnswersQueriesOnTheScreenAndNamesItsDevice)
{
	hide ("EnumDisplayDevicesW");
	ASSERT_FALSE (PlatformInfo::loadMonitorFunctions ());
	EXPECT_EQ (PlatformInfo::monitorFromPoint (POINT {10, 10}, MONITOR_DEFAULTTONULL), kFallback);
	// x = -100 lies on the left monitor made in SetUp, but the fallback covers the screen from 0
	// on, so the point counts as off screen.
	EXPECT_EQ (PlatformInfo::monitorFromPoint (POINT {-100, 10}, MONITOR_DEFAULTTONULL), nullptr);
	EXPECT_EQ (PlatformInfo::monitorFromPoint (POINT {-100, 10}, MONITOR_DEFAULTTONEAREST), kFallback);
	EXPECT_EQ (PlatformInfo::monitorFromPoint (POINT {-100, 10}, MONITOR_DEFAULTTOPRIMARY), kFallback);
	EXPECT_EQ (PlatformInfo::monitorFromWindow (nullptr, MONITOR_DEFAULTTONULL), nullptr);

	MONITORINFOEXW named {};
	// Windows tells the extended structure from the plain one by this size, so it is set before
	// the call.
	named.cbSize = sizeof named;
	ASSERT_TRUE (PlatformInfo::getMonitorInfo (kFallback, named));
	EXPECT_EQ (std::u16string (named.szDevice), u"DISPLAY");
	EXPECT_TRUE (named.dwFlags & MONITORINFOF_PRIMARY);
	MONITORINFO plain {};
	plain.cbSize = sizeof plain;
	EXPECT_FALSE (PlatformInfo::getMonitorInfo (reinterpret_cast<HMONITOR> (0x40010), plain))
	    << "only the one monitor is known";
}
