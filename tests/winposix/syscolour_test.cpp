// Tests changing the system colours through the test control (on Windows
// SetSysColors).

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif

#include <gtest/gtest.h>

namespace {

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

// Reads the colour back out of the brush itself, so the brush is checked apart from what
// GetSysColor says. The zeroed structure gives 0 if GetObjectW fills in nothing.
COLORREF brushColour (HBRUSH brush)
{
	LOGBRUSH lb {};
	GetObjectW (brush, sizeof (lb), &lb);
	return lb.lbColor;
}

} // namespace

TEST (SystemColours, ASetColourReachesGetSysColorAndItsBrushUntilReset)
{
	const COLORREF before = GetSysColor (COLOR_HIGHLIGHT);
	// A colour the test does not set, to show that changing one index leaves another alone.
	const COLORREF other = GetSysColor (COLOR_MENU);
	ASSERT_TRUE (testing_::setSystemColour (COLOR_HIGHLIGHT, RGB (1, 2, 3)));
	EXPECT_EQ (GetSysColor (COLOR_HIGHLIGHT), RGB (1, 2, 3));
	EXPECT_EQ (brushColour (GetSysColorBrush (COLOR_HIGHLIGHT)), RGB (1, 2, 3));
	EXPECT_EQ (GetSysColor (COLOR_MENU), other);

#ifndef _WIN32
	// The stand-in's own colours end at COLOR_INFOBK.
	EXPECT_FALSE (testing_::setSystemColour (COLOR_INFOBK + 1, RGB (4, 5, 6)));
	EXPECT_FALSE (testing_::setSystemColour (-1, RGB (4, 5, 6)));
	EXPECT_EQ (GetSysColor (COLOR_INFOBK + 1), 0u);
#endif

	// The colours are shared beyond this test, so they must be put back. The brush is fetched anew
	// afterwards rather than kept from before.
	testing_::resetSystemColours ();
	EXPECT_EQ (GetSysColor (COLOR_HIGHLIGHT), before);
	EXPECT_EQ (brushColour (GetSysColorBrush (COLOR_HIGHLIGHT)), before);
}
