// Colour effects and named colours: the HSV and HSL arithmetic with its
// clamping, the packed cache of every effect, and a USchemeColor that follows
// the view builder's description.

#include "gui/draw/ucoloreffect.h"
#include "gui/draw/uschemecolor.h"

#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ucolor.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

namespace {

UColor fromHSV (int32 h, int32 s, int32 v)
{
	UColor color;
	// Sets no alpha, so the result keeps that of a default colour.
	color.setHSV (h, s, v);
	return color;
}

UColor fromHSL (int32 h, int32 s, int32 l)
{
	UColor color;
	color.setHSL (h, s, l);
	return color;
}

// A colour whose HSL form reads exactly (s, l): a red tone of two channels.
UColor readingHSL (int32 s, int32 l)
{
	// Setting HSL and reading it back can be a step off, so this tries red tones, with green equal
	// to blue, until one reads back exactly. The hue is then 0, which callers rely on.
	for (int32 max = 0; max < 256; max++)
		for (int32 min = 0; min <= max; min++)
		{
			UColor color (uint16 (max << 8), uint16 (min << 8), uint16 (min << 8), uint16 (0xFF00));
			int32 h, cs, cl;
			color.getHSL (h, cs, cl);
			if (cs == s && cl == l)
				return color;
		}
	// The failure is recorded but the test goes on with a default colour.
	ADD_FAILURE () << "no colour reads (" << s << ", " << l << ")";
	return UColor ();
}

// Counts the computations, so that a test sees the cache answer.
class CountingEffect: public UInvertLightnessEffect
{
public:
	void apply (UColor& color) override
	{
		// Counts and then does the real work, so results can be checked too. mapColor gets here
		// only when its cache has no answer.
		applied++;
		UInvertLightnessEffect::apply (color);
	}
	int32 applied = 0;
};

} // namespace

TEST (UColorEffect, ScaleClampsValueAndSaturationIntoFiveTo250)
{
	// The saturation factor comes first, then the value factor: 200 * 0.2 is 40, and 200 * 2 is
	// 400.
	UHSVScaleEffect knob (0.2f, 2.0f);
	UColor color = fromHSV (100, 200, 200);
	knob.apply (color);
	int32 h, s, v;
	color.getHSV (h, s, v);
	EXPECT_EQ (v, 250) << "400 clamped";
	EXPECT_EQ (s, 40);

	UColor grey = fromHSV (0, 0, 100);
	// Zero times any factor is still 0, so the 5 can only come from the lower limit.
	knob.apply (grey);
	grey.getHSV (h, s, v);
	EXPECT_EQ (s, 5) << "a grey's saturation 0 is raised to 5";
	EXPECT_EQ (v, 200);
}

TEST (UColorEffect, SetKeepsWhatIsNegativeAndInvertTurnsLightnessOver)
{
	UHSVSetEffect set (-1, 128);
	UColor color = fromHSV (60, 180, 90);
	color.alpha = 0x8000;
	set.apply (color);
	int32 h, s, v;
	color.getHSV (h, s, v);
	// Reading HSV back from channels may lose a step, hence the tolerance.
	EXPECT_NEAR (s, 180, 1);
	EXPECT_EQ (v, 128);
	EXPECT_EQ (color.alpha, 0x8000) << "alpha is left alone";

	UInvertLightnessEffect invert;
	UColor dark = readingHSL (100, 64);
	int32 l;
	dark.getHSL (h, s, l);
	ASSERT_EQ (l, 64);
	ASSERT_EQ (s, 100);
	invert.apply (dark);
	dark.getHSL (h, s, l);
	// Lightness 64 turns into 256 - 64 = 192. As it triples, saturation falls to a third, from 100
	// to 33.
	EXPECT_NEAR (l, 192, 1);
	EXPECT_NEAR (s, 33, 1);
	UColor computed = readingHSL (100, 64);
	UColor expected (computed);
	// Builds the result from whole numbers and compares packed values, which avoids the rounding
	// of a read back.
	expected.setHSL (0, 33, 192);
	invert.apply (computed);
	EXPECT_EQ (computed.getARGB (), expected.getARGB ()) << "exactly (192, 33) set from HSL";

	// The HSL kinds clamp as well.
	UHSLOffsetEffect offset (-300, 300);
	UColor any = fromHSL (10, 100, 100);
	any.getHSL (h, s, l);
	UColor clamped (any);
	// Saturation pushed down by 300 stops at 5 and lightness pushed up by 300 stops at 250, while
	// the hue that was read stays.
	clamped.setHSL (h, 5, 250);
	offset.apply (any);
	EXPECT_EQ (any.getARGB (), clamped.getARGB ());
}

TEST (UColorEffect, MapsEachPackedColourOnceUntilTheCacheIsCleared)
{
	CountingEffect effect;
	UColor first (uint16 (0x4000), uint16 (0x8000), uint16 (0x2000), uint16 (0xFF00));
	UColor again (first);
	// The first call computes and stores; the second finds the same packed key. Both rewrite their
	// argument in place.
	effect.mapColor (first);
	effect.mapColor (again);
	EXPECT_EQ (effect.applied, 1);
	EXPECT_EQ (first.getARGB (), again.getARGB ());

	// Only the low bytes differ: the same packed key.
	UColor lowBytes (uint16 (0x40FF), uint16 (0x8011), uint16 (0x2022), uint16 (0xFF33));
	effect.mapColor (lowBytes);
	EXPECT_EQ (effect.applied, 1);
	EXPECT_EQ (lowBytes.getARGB (), first.getARGB ());
	EXPECT_EQ (lowBytes.red & 0xFF, 0) << "a hit carries only the high bytes";

	effect.clearCache ();
	UColor third (uint16 (0x4000), uint16 (0x8000), uint16 (0x2000), uint16 (0xFF00));
	effect.mapColor (third);
	EXPECT_EQ (effect.applied, 2);

	UColorEffect::clearAllEffectCaches ();
	effect.mapColor (third);
	EXPECT_EQ (effect.applied, 3);
}

TEST (UColorEffect, ValueBoundOffsetsFollowTheirValues)
{
	// Value changes reach the effect through the update handler, so it has to exist first.
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* saturation = new UIntValue (-100, 100);
	auto* lightness = new UIntValue (-100, 100);
	// Changes have to arrive before the next mapColor; a notification still waiting would leave
	// the old cached colour in use.
	saturation->setImmediateNotification (true);
	lightness->setImmediateNotification (true);
	saturation->setIntValue (20);
	lightness->setIntValue (30);
	{
		// Saturation 100 + 20 gives 120, and lightness 100 - 30 gives 70. After the change to -10
		// it is 100 + 10 = 110.
		UValueHSLOffsetEffect effect (saturation, lightness, UValueHSLOffsetEffect::kNegateLightness);
		const UColor base = readingHSL (100, 100);
		UColor color (base);
		effect.mapColor (color);
		int32 h, s, l;
		color.getHSL (h, s, l);
		EXPECT_NEAR (s, 120, 1);
		EXPECT_NEAR (l, 70, 1) << "the lightness offset is negated";

		lightness->setIntValue (-10);
		// Mapping overwrote the colour, so it is reset to the same key as before. A stale cache
		// would then answer with lightness 70.
		color = base;
		effect.mapColor (color);
		color.getHSL (h, s, l);
		EXPECT_NEAR (l, 110, 1) << "the change cleared the cache";
		// One reference is the test's and one the effect's, which the effect gives back when the
		// block ends.
		EXPECT_EQ (saturation->getRefCount (), 2);
	}
	EXPECT_EQ (saturation->getRefCount (), 1);
	saturation->release ();
	lightness->release ();
}

//------------------------------------------------------------------------------
// USchemeColor

namespace {

struct SchemeColorTest: TempFolder
{
	void TearDown () override
	{
		// The builder is shared by the whole process, so the skin is taken out before the folder
		// goes and the next test starts.
		UIWizard::getInstance ()->setDescription (nullptr);
		TempFolder::TearDown ();
	}

	// Loads the skin through the builder and tells its clients, as loading a
	// skin does.
	void load (const std::string& schemeSection)
	{
		writeFile ("skin.xml", "<skin><scheme>" + schemeSection + "</scheme><templates><template name=\"Main\"/>"
		                       "</templates></skin>");
		FNPath path (win ("skin.xml").c_str (), FPath::kFile);
		UIWizard* wizard = UIWizard::getInstance ();
		// A failed assertion leaves this helper before the notification, but the calling test
		// continues.
		ASSERT_TRUE (wizard->loadSkin (&path));
		// Loading alone is not enough: existing scheme colours look themselves up again when the
		// builder notifies its clients.
		wizard->notifyClients ();
	}
};

} // namespace

TEST_F (SchemeColorTest, TakesTheDescriptionsColourThenTheNameAsTextThenTheDefault)
{
	// Loaded before the colours are built, so their constructors already find the description.
	load ("<color name=\"listback\" value=\"#102030\"/>");
	USchemeColor listback ("listback", 0);
	// The description has no such name, so the name itself is parsed as a colour.
	USchemeColor literal ("#405060", UColor (int32 (1)));
	USchemeColor missing ("executionLineArrowColor", UColor (int32 (1)));
	EXPECT_EQ (listback.getARGB (), 0xFF102030u);
	EXPECT_EQ (literal.getARGB (), 0xFF405060u);
	EXPECT_EQ (missing.getARGB (), UColor (int32 (1)).getARGB ());
	// The class name is that of the plain colour, not of the derived type.
	EXPECT_STREQ (listback.className (), "UColor");

	// A description without the colour: back to the default, at the builder's
	// notification.
	load ("<color name=\"other\" value=\"#aabbcc\"/>");
	// The default was given as 0, the predefined black. The same object then takes the new colour
	// once the name is back in the description.
	EXPECT_EQ (listback.getARGB (), UColor::getPredefinedARGB (0));
	load ("<color name=\"listback\" value=\"#0000ff\"/>");
	EXPECT_EQ (listback.getARGB (), 0xFF0000FFu);
}
