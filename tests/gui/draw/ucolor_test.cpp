/*
 * Pins the behaviour of a colour with four 16-bit channels: parsing from text, predefined entries,
 * storage, comparison, and work in HSV and HSL. An 8-bit value sits in the high byte of a channel,
 * and most expectations are written on that scale through small helpers. Packed ARGB drops the low
 * bytes, so two colours can pack alike and still differ under the exact operators. Many results
 * are rounded or cut to whole steps, which is why some round trips are one step off. The
 * named-colour lookup is shared state that a test has to reset.
 */
#include "gui/draw/ucolor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "collect/cmstring.h"
#include "gui/draw/valuearchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint16 c8 (int32 v)
{
	// 255 becomes 0xFF00, not 0xFFFF: the low byte stays empty.
	return static_cast<uint16> (v * 256);
}

UColor rgb (int32 r, int32 g, int32 b)
{
	// Alpha 0xFF00 is what a packed value with alpha 0xFF gives, so helper colours match parsed
	// ones.
	return UColor (c8 (r), c8 (g), c8 (b), 0xFF00);
}

// Leaves alpha out, because many operations must not touch it and the tests check it separately.
void expectChannels (const UColor& color, int32 r, int32 g, int32 b)
{
	EXPECT_EQ (color.red, c8 (r));
	EXPECT_EQ (color.green, c8 (g));
	EXPECT_EQ (color.blue, c8 (b));
}

} // namespace

TEST (UColor, HashFormsGiveRgbAndOptionalAlpha)
{
	UColor color;
	ASSERT_TRUE (color.parseString ("#ff8000"));
	expectChannels (color, 255, 128, 0);
	EXPECT_EQ (color.alpha, 0xFF00);

	ASSERT_TRUE (color.parseString ("#ff800080"));
	expectChannels (color, 255, 128, 0);
	EXPECT_EQ (color.alpha, 0x8000);
	// Text puts alpha last and the packed form puts it first: #ff800080 packs to 0x80FF8000.
	EXPECT_EQ (color.getARGB (), 0x80FF8000u);
}

TEST (UColor, MalformedTextsFailAndLeaveTheColour)
{
	// Digit counts of 4, 10 and 5, a digit that is not hexadecimal, an empty text, a keyword in
	// the wrong case, and one with trailing letters, which shows that the whole text has to match.
	for (const char8* text : {"#ff80", "#ff8000ff00", "#ff800", "#gg0000", "", "Black", "blackish"})
	{
		// The u suffix matters: an unsigned argument is a packed ARGB value, a signed one an index
		// into the predefined table.
		UColor color (0x12345678u);
		EXPECT_FALSE (color.parseString (text)) << text;
		EXPECT_EQ (color.getARGB (), 0x12345678u) << text;
	}
	UColor color;
	EXPECT_FALSE (color.parseString (nullptr));
}

TEST (UColor, KeywordsAreCaseSensitive)
{
	// Starts white, so the later change to black is visible.
	UColor color (1);
	EXPECT_FALSE (color.parseString ("Black"));
	EXPECT_TRUE (color.parseString ("black"));
	EXPECT_EQ (color, UColor (0));
	EXPECT_TRUE (color.parseString ("lightblue"));
	expectChannels (color, 153, 193, 255);
	EXPECT_TRUE (color.parseString ("black70"));
	expectChannels (color, 70, 70, 70);
}

TEST (UColor, HueFormReducesHueAndSetsAlphaOnlyWhenGiven)
{
	UColor a, b;
	a.alpha = b.alpha = 0x1234;
	// 400 degrees is a full turn plus 40, hence equal to the next text.
	ASSERT_TRUE (a.parseString ("$400,50,100"));
	ASSERT_TRUE (b.parseString ("$40,50,100"));
	EXPECT_EQ (a, b);
	EXPECT_EQ (a.alpha, 0x1234);
	// Hue 40 -> 29 (28.33 upward), saturation 50 -> 128, value 100 -> 255.
	UColor expected;
	expected.setHSV (29, 128, 255);
	expected.alpha = 0x1234;
	EXPECT_EQ (a, expected);

	UColor grey;
	ASSERT_TRUE (grey.parseString ("$0,0,50,50"));
	expectChannels (grey, 128, 128, 128);  // 127.5 taken upward
	// Half of 65535 is 32767.5 and is cut down, unlike the three colour parts, which are taken
	// upward.
	EXPECT_EQ (grey.alpha, 32767);

	UColor clamped;
	ASSERT_TRUE (clamped.parseString ("$0,150,-20"));
	// The value -20 counts as 0, and value 0 is black whatever the saturation.
	expectChannels (clamped, 0, 0, 0);
}

TEST (UColor, TextConstructorTriesLookupThenTextThenFallback)
{
	UColor fallback (0x11223344u);
	// The wrong case makes this neither a keyword nor a valid form, so the fallback is used.
	EXPECT_EQ (UColor ("Black", fallback), fallback);
	EXPECT_EQ (UColor (nullptr, fallback), fallback);
	EXPECT_EQ (UColor ("#010203", fallback).getARGB (), 0xFF010203u);

	UColor::setNamedColorLookup ([] (const char8* name, UColor& out) {
		// Claims "red" as well, to show that the lookup wins over the built-in keyword.
		if (std::strcmp (name, "accent") != 0 && std::strcmp (name, "red") != 0)
			return false;
		out.set (1, 2, 3, 4);
		return true;
	});
	EXPECT_EQ (UColor ("accent", fallback), UColor (1, 2, 3, 4));
	EXPECT_EQ (UColor ("red", fallback), UColor (1, 2, 3, 4));  // the description comes first
	EXPECT_EQ (UColor ("white", fallback), UColor (1));
	// The lookup is static, so leaving it set would change the names seen by other tests.
	UColor::setNamedColorLookup (nullptr);
	EXPECT_EQ (UColor ("red", fallback), UColor (12));
}

TEST (UColor, ArchivedColoursReadBackOpaque)
{
	UColor color (c8 (10), c8 (20), c8 (30), 0x1000);
	ValueArchive archive;
	ASSERT_TRUE (archive.write (color));
	EXPECT_EQ (archive.words (), (std::vector<uint16> {c8 (10), c8 (30), c8 (20)}));  // red, blue, green

	UColor back (0);
	// Starts transparent, so the 0xFFFF below must come from the read; the archive holds three
	// words and no alpha.
	back.alpha = 0;
	EXPECT_TRUE (archive.read (back));
	expectChannels (back, 10, 20, 30);
	EXPECT_EQ (back.alpha, 0xFFFF);
}

TEST (UColor, AttributesWithoutAlphaRestoreOpaque)
{
	UColor color (c8 (1), c8 (2), c8 (3), 0x8000);
	TRefHolder<FAttributes> attributes (new FAttributes, false);
	ASSERT_TRUE (color.storeAttributes (attributes));
	EXPECT_EQ (attributes->getInt64 ("Alpha"), 0x8000);
	UColor back;
	back.restoreAttributes (attributes);
	EXPECT_EQ (back, color);

	attributes->remove ("Alpha");
	// A missing channel keeps what the target had, here green 9, while a missing alpha becomes
	// 0xFFFF even though the target had 0.
	attributes->remove ("Green");
	UColor partial (c8 (9), c8 (9), c8 (9), 0);
	partial.restoreAttributes (attributes);
	EXPECT_EQ (partial, UColor (c8 (1), c8 (9), c8 (3), 0xFFFF));

	// 0xFFFF from attributes and 0xFF00 from a packed value pack alike.
	UColor packed (0xFF010903u);
	EXPECT_EQ (packed.alpha, 0xFF00);
	// The operators compare the full 16 bits, so 0xFF00 and 0xFFFF differ; isEqual accepts colours
	// that pack alike.
	EXPECT_NE (packed, partial);
	EXPECT_EQ (packed.getARGB (), partial.getARGB ());
	EXPECT_TRUE (packed.isEqual (&partial));
}

TEST (UColor, BrightnessComparisons)
{
	UColor grey = rgb (128, 128, 128);
	EXPECT_FLOAT_EQ (grey.getLuminance (), 0.5f);
	// The comparison is strict: a luminance of 0.5 is not brighter than 0.5.
	EXPECT_FALSE (grey.isBrighterThan (0.5f));
	EXPECT_TRUE (grey.isBrighterThan (0.49f));

	UColor green = rgb (0, 255, 0), red = rgb (255, 0, 0);
	// Ordering goes by brightness, and full green is brighter than full red.
	EXPECT_EQ (green.compare (&red), 1);
	EXPECT_EQ (red.compare (&green), -1);
	UColor otherRed = rgb (255, 0, 0);
	EXPECT_EQ (red.compare (&otherRed), 0);

	TRefHolder<CmString> text (new CmString ("red"), false);
	// An object of another class is unequal, even if its text names this colour.
	EXPECT_FALSE (red.isEqual (text));
	EXPECT_EQ (red.hash (1000), red.getARGB () % 1000);
}

TEST (UColor, DistanceWeightsChannels)
{
	UColor black (0), white (1);
	EXPECT_NEAR (black.getDistance (white), 0.98348, 1e-4);
	EXPECT_TRUE (black.isSimilar (rgb (0, 0, 10), 0.01f));
	EXPECT_FALSE (black.isSimilar (rgb (0, 10, 0), 0.0001f));
	// Green weighs more than blue.
	EXPECT_GT (black.getDistance (rgb (0, 50, 0)), black.getDistance (rgb (0, 0, 50)));
}

TEST (UColor, PredefinedTableAndNames)
{
	EXPECT_EQ (UColor (2), UColor (3));  // gray5 and gray10 are the same
	EXPECT_EQ (UColor (33), UColor (0));
	// An index on either side of the table gives black.
	EXPECT_EQ (UColor (-1), UColor (0));
	EXPECT_EQ (UColor (29).getARGB (), 0xFF9F6700u);
	EXPECT_EQ (UColor (31).getARGB (), 0xFF323232u);

	EXPECT_EQ (std::u16string (UColor::getPredefinedName (22)), u"Light Magenta");
	EXPECT_EQ (std::u16string (UColor::getPredefinedName (33)), u"Unknown Color");
	EXPECT_EQ (std::u16string (UColor::getPredefinedName (-1)), u"Unknown Color");

	TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstance ("UColor"), false);
	auto* color = static_cast<UColor*> (castToCmObject (made));
	ASSERT_NE (color, nullptr);
	// An object made by class name starts as opaque black.
	EXPECT_EQ (color->getARGB (), 0xFF000000u);
}

TEST (UColor, HsvConversions)
{
	struct Case
	{
		int32 r, g, b, h, s, v;
	} cases[] = {
		{255, 0, 0, 0, 255, 255},
		{255, 165, 0, 27, 255, 255},
		{0, 0, 255, 170, 255, 255},
		{100, 100, 100, 0, 0, 100},
		{0, 0, 0, 0, 0, 0},
	};
	// Hue runs from 0 to 255 here, so blue at 240 degrees is 170, and orange at about 38.8 degrees
	// is 27.5, cut to 27. Grey and black have no hue and report 0.
	for (const Case& c : cases)
	{
		int32 h, s, v;
		rgb (c.r, c.g, c.b).getHSV (h, s, v);
		EXPECT_EQ (h, c.h) << c.r << "," << c.g << "," << c.b;
		EXPECT_EQ (s, c.s);
		EXPECT_EQ (v, c.v);
	}

	UColor color;
	color.setHSV (0, 255, 255);
	expectChannels (color, 255, 0, 0);
	color.setHSV (128, 255, 200);  // sector 3 at its start: (p, q, v)
	expectChannels (color, 0, 200, 200);
	color.setHSV (300, 255, 200);  // sector 7: black
	expectChannels (color, 0, 0, 0);

	color = rgb (200, 100, 50);
	color.alpha = 0x1234;
	// Without saturation each channel takes the value, which is the largest channel, 200.
	color.setSaturation (0);
	expectChannels (color, 200, 200, 200);
	EXPECT_EQ (color.alpha, 0x1234);
	color = rgb (255, 0, 0);
	color.setHue (170);
	EXPECT_NEAR (color.getHue (), 170, 1);
	EXPECT_EQ (color.getSaturation (), 255);
}

TEST (UColor, HslConversionsAndLightness)
{
	int32 h, s, l;
	rgb (255, 0, 0).getHSL (h, s, l);
	EXPECT_EQ (h, 0);
	EXPECT_EQ (s, 255);
	EXPECT_EQ (l, 127);

	UColor color;
	color.setHSL (0, 255, 127);
	// Red reads as lightness 127 because 127.5 is cut; setting 127 gives twice that, 254, so the
	// round trip loses one step.
	expectChannels (color, 254, 0, 0);
	color.setHSL (0, 0, 255);
	expectChannels (color, 255, 255, 255);

	UColor black (0);
	// Multiplying lightness 0 would leave it at 0. A factor of 1.5 instead lifts black by half the
	// range, to 127.
	black.scaleLightness (1.5f);
	black.getHSL (h, s, l);
	EXPECT_EQ (l, 127);

	UColor bright = rgb (200, 200, 200);
	// A large factor stops at 255 and does not wrap.
	bright.scaleLightness (3.0f);
	bright.getHSL (h, s, l);
	EXPECT_EQ (l, 255);

	UColor tinted = rgb (255, 0, 0);
	tinted.setLightness (63);
	tinted.getHSL (h, s, l);
	EXPECT_EQ (h, 0);
	EXPECT_EQ (tinted.getLightness (), s);  // the getter answers the saturation

	UColor shifted = rgb (255, 0, 0);
	shifted.contrastShift (1.0f);  // lightness 127 + 175 wraps to 46
	shifted.getHSL (h, s, l);
	EXPECT_NEAR (l, 46, 1);
}

TEST (UColor, AdjustHslShiftsHueAndMovesLightness)
{
	UColor color = rgb (255, 0, 0);
	// The hue shift is in degrees: 120 turns red to green, although getHSL reports hue on the 255
	// scale. The 254 comes from lightness 127.
	color.adjustHSL (120, 0, 0);
	expectChannels (color, 0, 254, 0);

	int32 h, s, l;
	UColor lighter = rgb (255, 0, 0);
	lighter.adjustHSL (0, 0, 100);
	lighter.getHSL (h, s, l);
	// The amount is not simply added, which would give 227; likewise -100 below ends at 71, not
	// 27.
	EXPECT_NEAR (l, 200, 1);
	UColor darker = rgb (255, 0, 0);
	darker.adjustHSL (0, -100, -100);
	darker.getHSL (h, s, l);
	EXPECT_NEAR (l, 71, 1);
	EXPECT_EQ (s, 0);
}

TEST (UColor, ArithmeticLeavesAlpha)
{
	UColor color (c8 (255), c8 (128), 0, 0x4000);
	color.invert ();
	// The complement is taken against 0xFF00, so 0x8000 becomes 0x7F00 and the low bytes stay
	// empty.
	EXPECT_EQ (color, UColor (0, 0x7F00, 0xFF00, 0x4000));

	UColor mixed (0);
	mixed.alpha = 0x2000;
	mixed.mix (UColor (1), 0.5f);
	// Half of 255 is 127.5 and is cut to 127, with nothing left in the low byte.
	expectChannels (mixed, 127, 127, 127);
	EXPECT_EQ (mixed.alpha, 0x2000);

	UColor half;
	half.setAlpha (1.0f);
	EXPECT_EQ (half.alpha, 0xFFFF);
	half.setAlpha (2.0f);
	// The factor is held within 0 and 1 before it is scaled to 0xFFFF, so 2.0 cannot overflow the
	// channel.
	EXPECT_EQ (half.alpha, 0xFFFF);
	half.setAlpha (-1.0f);
	EXPECT_EQ (half.alpha, 0);
}
