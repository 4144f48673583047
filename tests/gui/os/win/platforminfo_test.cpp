#include "gui/os/win/platforminfo.h"

#include "base/fgeometry.h"
#include "base/fstring.h"
#include "platformstatekept.h"
#include "recordingbitmapfactory.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <windows.h>
#ifndef _WIN32
#include "winposix/testing.h"
#endif

namespace platforminfo_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#endif

namespace {

class PlatformInfoTest: public ::testing::Test
{
protected:
#ifndef _WIN32
	void TearDown () override
	{
		wt::setMonitors ({});
		wt::setComputerName (nullptr);
		wt::clearMessageBoxes ();
	}
#endif

	// Built before the test body runs, so it notes whether a monitor list was kept before this
	// test could cause one.
	PlatformStateKept platformState;
	IPlatformInfo* info = PlatformInfo::instance ();
};

#ifndef _WIN32
// The work area ends 40 pixels above the monitor's lower edge, so {0, 0, 1920, 1080} gets the work
// area {0, 0, 1920, 1040} and a test can tell which of the two it was given.
wt::MonitorSetup monitor (RECT rect, bool primary)
{
	RECT work = rect;
	work.bottom -= 40;
	return {rect, work, primary};
}
#endif

} // namespace

#ifndef _WIN32
// Stand-in only: the stand-in's monitors.
TEST_F (PlatformInfoTest, PrimaryMonitorListedSecondIsFoundAndTheListFollowsTheCount)
{
	// With the primary monitor at index 1, an answer that simply falls back to 0 fails, and the
	// left monitor brings in negative coordinates.
	ASSERT_TRUE (wt::setMonitors ({monitor ({-1280, 0, 0, 1024}, false), monitor ({0, 0, 1920, 1080}, true)}));
	EXPECT_EQ (info->getMonitorCount (), 2);
	EXPECT_EQ (info->getPrimaryMonitorIndex (), 1);

	Rect rect;
	ASSERT_TRUE (info->getMonitorRect (0, false, rect));
	EXPECT_EQ (rect, Rect (-1280, 0, 0, 1024));
	// Passing true asks for the work area: 1080 - 40 = 1040.
	ASSERT_TRUE (info->getMonitorRect (1, true, rect));
	EXPECT_EQ (rect, Rect (0, 0, 1920, 1040));
	EXPECT_FALSE (info->getMonitorRect (-1, false, rect));
	EXPECT_FALSE (info->getMonitorRect (2, false, rect));

	// The union of both monitors: left -1280 comes from the first, right 1920 and bottom 1080 from
	// the second.
	EXPECT_TRUE (info->getScreenRect (rect));
	EXPECT_EQ (rect, Rect (-1280, 0, 1920, 1080)) << "the virtual screen";

	// A third monitor appears while running: the next query rebuilds the list.
	ASSERT_TRUE (wt::setMonitors ({monitor ({-1280, 0, 0, 1024}, false), monitor ({0, 0, 1920, 1080}, true),
	                               monitor ({1920, 0, 3200, 800}, false)}));
	// No count is asked for in between, so getMonitorRect itself has to notice that the list is
	// out of date.
	ASSERT_TRUE (info->getMonitorRect (2, false, rect));
	EXPECT_EQ (rect, Rect (1920, 0, 3200, 800));

	ASSERT_TRUE (wt::setMonitors ({}));
	EXPECT_EQ (info->getPrimaryMonitorIndex (), 0);
	EXPECT_TRUE (info->getScreenRect (rect));
	EXPECT_EQ (rect, Rect (0, 0, 1920, 1080));
	EXPECT_FALSE (info->getMonitorRect (1, false, rect)) << "the list shrank with the count";
}
#endif

TEST_F (PlatformInfoTest, WindowBordersOnlyForFramedWindowsOfTheFourTypes)
{
	// Read from the system rather than written as numbers, so the test holds under whatever border
	// widths Windows is set to.
	int32 edgeSide = GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (SM_CXEDGE);
	int32 edgeBottom = GetSystemMetrics (SM_CYFRAME) + GetSystemMetrics (SM_CYEDGE);
	int32 thinSide = GetSystemMetrics (SM_CXFRAME) + GetSystemMetrics (SM_CXBORDER);
	int32 thinBottom = GetSystemMetrics (SM_CYFRAME) + GetSystemMetrics (SM_CYBORDER);
	int32 caption = GetSystemMetrics (SM_CYCAPTION);
	ASSERT_NE (edgeSide, thinSide) << "the stand-in must tell the two apart";

	// A frame needs both a type from 0 to 3 and the style bit 0x80: 0x7F has all the lower bits
	// and still gets none. Types 0 and 2 use the edge metrics, 1 and 3 the thin border.
	struct Case
	{
		int32 type;
		uint8 style;
		bool framed;
		bool edge;
	} cases[] = {{0, 0x80, true, true}, {1, 0x81, true, false}, {2, 0x80, true, true}, {3, 0xFF, true, false},
	             {4, 0x80, false, false}, {-1, 0x80, false, false}, {0, 0x7F, false, false}};
	for (const Case& c : cases)
	{
		Rect borders (7, 7, 7, 7);
		EXPECT_EQ (info->getWindowBorders (c.type, c.style, borders), c.framed) << "type " << c.type;
		// Without a frame the return value alone is checked; what the rectangle then holds is left
		// open.
		if (!c.framed)
			continue;
		int32 side = c.edge ? edgeSide : thinSide;
		int32 bottom = c.edge ? edgeBottom : thinBottom;
		// The caption is added to the top alone: with side 6, bottom 6 and caption 20 the result
		// is (6, 26, 6, 6).
		EXPECT_EQ (borders, Rect (side, bottom + caption, side, bottom)) << "type " << c.type;
	}
}

#ifndef _WIN32
// Stand-in only: the system version set by the test.
TEST_F (PlatformInfoTest, VersionIndexTableAndSystemName)
{
	constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS, kNT = VER_PLATFORM_WIN32_NT;
	// Index 9 collects whatever has no entry of its own: newer systems such as 10.0, but also NT
	// 5.2, 4.50 and an unknown platform 0.
	struct Case
	{
		DWORD platform, major, minor;
		int32 index;
	} cases[] = {{k9x, 4, 0, 0},  {kNT, 3, 51, 1}, {kNT, 4, 0, 2},  {k9x, 4, 10, 3}, {k9x, 4, 90, 4},
	             {kNT, 5, 0, 5},  {kNT, 5, 1, 6},  {kNT, 6, 0, 7},  {kNT, 6, 1, 8},  {kNT, 6, 2, 9},
	             {kNT, 10, 0, 9}, {kNT, 5, 2, 9},  {k9x, 4, 50, 9}, {0, 4, 0, 9}};
	for (const Case& c : cases)
		EXPECT_EQ (PlatformInfo::versionIndexOf (c.platform, c.major, c.minor), c.index)
		    << c.platform << " " << c.major << "." << c.minor;

	// The index is worked out once, by whoever asks first: ask it first in a
	// process of its own.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// The threadsafe style starts the program again and repeats this test up to here, so nothing
	// above may ask for the system name or the index. Failures inside the block reach the parent
	// only through the exit code, hence the HasFailure () at its end.
	EXPECT_EXIT (
		{
			wt::setSystemVersion (kNT, 5, 1, 2600);
			String name;
			EXPECT_TRUE (info->getSystemName (name));
			EXPECT_EQ (name, "Windows XP");
			uint32 major = 0;
			uint32 minor = 0;
			uint32 build = 0;
			EXPECT_TRUE (info->getSystemVersion (major, minor, build));
			EXPECT_EQ (major, 5u);
			EXPECT_EQ (minor, 1u);
			EXPECT_EQ (build, 2600u);

			// The index is worked out once; the version numbers are read anew.
			wt::setSystemVersion (kNT, 10, 0, 19045);
			EXPECT_TRUE (info->getSystemName (name));
			EXPECT_EQ (name, "Windows XP");
			EXPECT_EQ (PlatformInfo::getWindowsVersionIndex (), 6);
			EXPECT_TRUE (info->getSystemVersion (major, minor, build));
			EXPECT_EQ (major, 10u);
			std::exit (::testing::Test::HasFailure () ? 1 : 0);
		},
		::testing::ExitedWithCode (0), "");

	String name;
	EXPECT_TRUE (info->getPlatformName (name));
	EXPECT_EQ (name, "Win32");
}
#endif

#ifndef _WIN32
// Stand-in only: the computer name set by the test.
TEST_F (PlatformInfoTest, NamesAndScreenDepth)
{
	wt::setComputerName (u"BUILD-HOST");
	String name;
	EXPECT_TRUE (info->getComputerName (name));
	EXPECT_EQ (name, "BUILD-HOST");

	// A name longer than the 256-character buffer fails and leaves the string.
	std::u16string longName (300, u'x');
	wt::setComputerName (longName.c_str ());
	EXPECT_FALSE (info->getComputerName (name));
	EXPECT_EQ (name, "BUILD-HOST");

	// The account differs from machine to machine, so any non-empty name will do.
	EXPECT_TRUE (info->getUserName (name));
	EXPECT_FALSE (name.isEmpty ());

	EXPECT_EQ (info->getScreenDepth (0), 32);
	EXPECT_EQ (info->getScreenDepth (5), 32);
	HDC screen = GetDC (nullptr);
	EXPECT_EQ (info->getScreenDepth (-1), GetDeviceCaps (screen, BITSPIXEL));
	ReleaseDC (nullptr, screen);
}
#endif

#ifndef _WIN32
// Stand-in only: the message boxes answered and recorded.
TEST_F (PlatformInfoTest, LastErrorShowsInAnErrorBoxOnlyWhenTheSystemHasText)
{
	wt::clearMessageBoxes ();
	SetLastError (ERROR_FILE_NOT_FOUND);
	info->showLastError ();
	auto boxes = wt::messageBoxes ();
	ASSERT_EQ (boxes.size (), 1u);
	EXPECT_EQ (boxes[0].caption, u"Error");
	// The mask keeps the icon bits alone, so the choice of buttons may change without failing the
	// test.
	EXPECT_EQ (boxes[0].type & MB_ICONMASK, UINT (MB_ICONEXCLAMATION));
	EXPECT_FALSE (boxes[0].text.empty ());

	// The record is not cleared in between, so a count that is still 1 means this call added no
	// box.
	SetLastError (0x2BADBEEF);
	info->showLastError ();
	EXPECT_EQ (wt::messageBoxes ().size (), 1u) << "no text, no box";
}
#endif

TEST_F (PlatformInfoTest, ScreenCaptureAsksTheEngineFirstThenCopiesTheScreen)
{
	// The test holds the first reference; the release at the end must bring the count to 0, which
	// shows that captureScreen kept none.
	auto* factory = new RecordingBitmapFactory;

	// A width of 0 here and of -5 in the next call: both count as empty.
	EXPECT_EQ (info->captureScreen (factory, Rect (10, 10, 10, 50)), nullptr);
	EXPECT_EQ (info->captureScreen (factory, Rect (10, 10, 5, 50)), nullptr);
	EXPECT_TRUE (factory->screenRects.empty ()) << "an empty area does not reach the factory";
	EXPECT_TRUE (factory->handleSizes.empty ());

	// The factory is given left, top, width and height, not corners: 110 - 10 = 100 and 70 - 20 =
	// 50.
	IPlatformBitmap* bitmap = info->captureScreen (factory, Rect (10, 20, 110, 70));
	ASSERT_NE (bitmap, nullptr);
	bitmap->release ();
	ASSERT_EQ (factory->screenRects.size (), 1u);
	EXPECT_EQ (factory->screenRects[0], (std::vector<double> {10, 20, 100, 50}));
	ASSERT_EQ (factory->handleSizes.size (), 1u) << "the engine could not copy, so a copy of ours was converted";
	EXPECT_EQ (factory->handleSizes[0], (std::vector<long> {100, 50}));

	factory->copiesScreen = true;
	bitmap = info->captureScreen (factory, Rect (0, 0, 4, 4));
	ASSERT_NE (bitmap, nullptr);
	bitmap->release ();
	EXPECT_EQ (factory->handleSizes.size (), 1u) << "no copy of ours when the engine made one";

	// Now both ways fail: the engine does not copy, and converting the handle answers null as
	// well.
	factory->answers = false;
	factory->copiesScreen = false;
	EXPECT_EQ (info->captureScreen (factory, Rect (0, 0, 4, 4)), nullptr);
	EXPECT_EQ (factory->release (), 0u) << "every reference taken was given back";
}

} // namespace platforminfo_test
