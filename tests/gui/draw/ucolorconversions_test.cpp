/*
 * Checks the colour arithmetic on exact 16-bit channels, with weight on the edges of its ranges.
 * HSV and HSL input on the 255 scale is turned into channels, and the static helpers for hue,
 * percentages, packed entries and components are called directly. Alpha has to survive the
 * conversions, and hues outside the circle behave differently in HSV than in the folding helper.
 */
#include "gui/draw/ucolor.h"

#include <gtest/gtest.h>

namespace {

struct Rgb
{
	uint16 r, g, b;
};

Rgb rgb (const UColor& c)
{
	return {c.red, c.green, c.blue};
}

} // namespace

TEST (UColorConversions, HsvToChannels)
{
	struct Case
	{
		int32 h, s, v;
		Rgb expected;
	} cases[] = {
	    {123, 0, 200, {0xC800, 0xC800, 0xC800}},
	    {0, 255, 255, {0xFF00, 0, 0}},
	    {43, 255, 255, {0xFD00, 0xFF00, 0}},   // sector 1
	    {256, 255, 255, {0, 0, 0}},            // sector 6
	    {-43, 255, 255, {0, 0, 0}},            // below -42
	};
	// A sixth of 255 is 42.5, so 43 is the first whole hue in sector 1 and 256 lies just past the
	// sixth sector. With saturation 0 the hue has no effect.
	for (const Case& c : cases)
	{
		// Four distinct starting values reveal a channel that was not written, or an alpha that
		// was.
		UColor color (0x1234, 0x5678, 0x9ABC, 0x4200);
		color.setHSV (c.h, c.s, c.v);
		SCOPED_TRACE (c.h);
		EXPECT_EQ (color.red, c.expected.r);
		EXPECT_EQ (color.green, c.expected.g);
		EXPECT_EQ (color.blue, c.expected.b);
		EXPECT_EQ (color.alpha, 0x4200);
	}
}

TEST (UColorConversions, HslToChannels)
{
	UColor grey;
	grey.setHSL (77, 0, 255);
	EXPECT_EQ (grey.red, 0xFF00);
	EXPECT_EQ (grey.green, 0xFF00);
	EXPECT_EQ (grey.blue, 0xFF00);

	UColor red;
	// Lightness 128 reaches the full 0xFF00.
	red.setHSL (0, 255, 128);
	EXPECT_EQ (red.red, 0xFF00);
	EXPECT_EQ (red.green, 0);
	EXPECT_EQ (red.blue, 0);

	UColor wrapped (0, 0, 0, 0x1100);
	// On this scale 255 is the full circle, so it has to match hue 0.
	wrapped.setHSL (255, 255, 128);
	EXPECT_EQ (rgb (wrapped).r, red.red);
	EXPECT_EQ (rgb (wrapped).g, red.green);
	EXPECT_EQ (rgb (wrapped).b, red.blue);
	EXPECT_EQ (wrapped.alpha, 0x1100);
}

TEST (UColorConversions, HueToChannelFoldsTheCircle)
{
	// 360 stays 360 and so falls into the last range.
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, 360), 0);
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, -120), UColor::hueToChannel (0, 1, 240));
	// The channel rises over the first 60 degrees, stays high to 180 and falls until 240: 30 gives
	// 30/60, and 210 gives (240 - 210)/60.
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, 30), 0.5);
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, 120), 1);
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, 210), 0.5);
	// 500 folds to 140, inside the high range.
	EXPECT_DOUBLE_EQ (UColor::hueToChannel (0, 1, 500), 1);
}

TEST (UColorConversions, PredefinedTable)
{
	EXPECT_EQ (UColor::getPredefinedARGB (0), 0xFF000000u);
	EXPECT_EQ (UColor::getPredefinedARGB (2), 0xFFEBEBEBu);
	EXPECT_EQ (UColor::getPredefinedARGB (3), 0xFFEBEBEBu);
	EXPECT_EQ (UColor::getPredefinedARGB (19), 0xFF99C1FFu);
	EXPECT_EQ (UColor::getPredefinedARGB (32), 0xFF464646u);
	EXPECT_EQ (UColor::getPredefinedARGB (33), 0xFF000000u);
	// A negative index turned unsigned becomes 4294967295, which is past the end like 33.
	EXPECT_EQ (UColor::getPredefinedARGB (uint32 (-1)), 0xFF000000u);
}

TEST (UColorConversions, PercentAndBytesScales)
{
	int32 h = 359, s = 100, v = 50;
	// Changes its arguments in place, rounding up: 359 * 255 / 360 is 254.3 and gives 255, and 50
	// percent is 127.5 and gives 128.
	UColor::hsvPercentToBytes (h, s, v);
	EXPECT_EQ (h, 255);
	EXPECT_EQ (s, 255);
	EXPECT_EQ (v, 128);
	UColor::hsvBytesToPercent (h, s, v);
	// Rounding up both ways does not return the start: 359 comes back as 360, and 128 * 100 / 255
	// = 50.2 as 51.
	EXPECT_EQ (h, 360);
	EXPECT_EQ (s, 100);
	EXPECT_EQ (v, 51);
}

TEST (UColorConversions, ComponentHelpers)
{
	EXPECT_EQ (UColor::expandComponent (0xFF), 0xFF00u);
	// The low byte is dropped, not rounded.
	EXPECT_EQ (UColor::reduceComponent (0xAB12), 0xABu);
	EXPECT_FLOAT_EQ (UColor::powerF (2.0f, 10.0f), 1024.0f);
	UColor c;
	c.setComponents (1, 2, 3, 4);
	EXPECT_EQ (c.red, 1);
	EXPECT_EQ (c.green, 2);
	EXPECT_EQ (c.blue, 3);
	EXPECT_EQ (c.alpha, 4);
}
