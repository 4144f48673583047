// Tests changing the system colours through the stand-in's test control.

#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

namespace {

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
	const COLORREF other = GetSysColor (COLOR_MENU);
	ASSERT_TRUE (winposix::testing::setSystemColour (COLOR_HIGHLIGHT, RGB (1, 2, 3)));
	EXPECT_EQ (GetSysColor (COLOR_HIGHLIGHT), RGB (1, 2, 3));
	EXPECT_EQ (brushColour (GetSysColorBrush (COLOR_HIGHLIGHT)), RGB (1, 2, 3));
	EXPECT_EQ (GetSysColor (COLOR_MENU), other);

	EXPECT_FALSE (winposix::testing::setSystemColour (COLOR_INFOBK + 1, RGB (4, 5, 6)));
	EXPECT_FALSE (winposix::testing::setSystemColour (-1, RGB (4, 5, 6)));
	EXPECT_EQ (GetSysColor (COLOR_INFOBK + 1), 0u);

	winposix::testing::resetSystemColours ();
	EXPECT_EQ (GetSysColor (COLOR_HIGHLIGHT), before);
	EXPECT_EQ (brushColour (GetSysColorBrush (COLOR_HIGHLIGHT)), before);
}
