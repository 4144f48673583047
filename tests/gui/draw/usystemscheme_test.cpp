/*
 * Checks that a scheme takes its colours, fonts and scroll bar width from the system, and that the
 * system variant can be found by name and has data fonts of its own. The colour test first gives
 * the system colours distinct values through testing_, an alias for one of two platform helpers,
 * then loads them into a scheme and compares rows with GetSysColor. The schemes are reference
 * counted: each test makes its own with new and gives them back with release.
 */
#include "gui/draw/usystemscheme.h"

#include "gui/draw/ugeometry.h"
#include "gui/skin/uviewclass.h"

#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Puts the stand-in's system colours back when the test ends.
struct SystemColours
{
	~SystemColours () { testing_::resetSystemColours (); }
};

uint32 argbOf (COLORREF value)
{
	// COLORREF keeps red in its low byte while ARGB has it in bits 16 to 23, so the channels are
	// moved one by one: RGB (1, 2, 3) becomes 0xFF010203.
	return 0xFF000000u | uint32 (GetRValue (value)) << 16 | uint32 (GetGValue (value)) << 8 | GetBValue (value);
}

} // namespace

TEST (USystemScheme, StandardColoursFollowTheSystemColoursOfTheirRow)
{
	// Declared before the first change, so that a failing ASSERT in the loop, which returns at
	// once, still resets the colours. The loop's values stay within a byte: the last index,
	// COLOR_INFOBK (24), gives RGB (217, 176, 79).
	SystemColours restore;
	// Every system colour its own value, so that each row shows its source.
	for (int i = 0; i <= COLOR_INFOBK; i++)
		ASSERT_TRUE (testing_::setSystemColour (i, RGB (i * 9 + 1, 200 - i, i * 3 + 7)));

	auto* scheme = new UScheme;
	// Row 3 starts black with flags 0x44. The load has to replace the colour but leave the flags,
	// which is checked after the rows.
	scheme->setColor (3, UColor (0xFF000000u), 0x44);
	scheme->loadSystemColors ();
	const struct
	{
		int32 index;
		int sysColor;
	} rows[] = {
		{0, COLOR_BTNFACE},     {1, COLOR_BTNHIGHLIGHT}, {2, COLOR_3DLIGHT},        {3, COLOR_BTNSHADOW},
		{5, COLOR_3DDKSHADOW},  {6, COLOR_WINDOWFRAME},  {9, COLOR_WINDOWFRAME},    {12, COLOR_WINDOW},
		{14, COLOR_GRAYTEXT},   {16, COLOR_BTNHIGHLIGHT}, {20, COLOR_WINDOWTEXT},   {24, COLOR_HIGHLIGHT},
		{27, COLOR_HIGHLIGHTTEXT}, {32, COLOR_INFOBK},   {33, COLOR_INFOTEXT},      {34, COLOR_MENU},
		{37, COLOR_BTNFACE},    {39, COLOR_BTNTEXT},
	};
	for (const auto& row : rows)
	{
		const UColor& color = scheme->getStandardColor (row.index);
		EXPECT_EQ (color.getARGB (), argbOf (GetSysColor (row.sysColor))) << row.index;
		// The alpha member has a wider scale than the ARGB byte: opaque is 0xFF00 here and 0xFF in
		// the top byte of getARGB.
		EXPECT_EQ (color.alpha, 0xFF00) << row.index;
		EXPECT_EQ (scheme->getPen (row.index).getColor ().getARGB (), color.getARGB ()) << row.index;
	}
	// Three rows do not follow Windows.
	EXPECT_EQ (scheme->getStandardColor (35).getARGB (), 0xFF0000FFu);
	EXPECT_EQ (scheme->getStandardColor (38).getARGB (), 0xFF0000FFu);
	EXPECT_EQ (scheme->getStandardColor (36).getARGB (), 0xFF787878u);
	EXPECT_EQ (scheme->getGroupFlags (3), 0x44u);

	// A change shows at the next load.
	testing_::setSystemColour (COLOR_HIGHLIGHT, RGB (1, 2, 3));
	scheme->loadSystemColors ();
	EXPECT_EQ (scheme->getBrush (30).getColor ().getARGB (), 0xFF010203u);
	scheme->release ();
}

TEST (USystemScheme, DefaultFontsAndScrollBarWidthComeFromTheSystem)
{
	auto* scheme = new UScheme;
	EXPECT_TRUE (scheme->loadDefaultFonts ());
	const struct
	{
		int32 index;
		const char16* face;
		int32 size;
		int16 style;
	} fonts[] = {{0, u"Microsoft Sans Serif", 12, 0}, {3, u"Microsoft Sans Serif", 9, 0},
	             {6, u"Microsoft Sans Serif", 10, 1}, {8, u"Microsoft Sans Serif", 16, 1},
	             {10, u"Courier New", 10, 0},         {13, u"Microsoft Sans Serif", 11, 0}};
	for (const auto& f : fonts)
	{
		const UFont& font = scheme->getFont (f.index);
		EXPECT_EQ (font.getName (), String (f.face)) << f.index;
		EXPECT_EQ (font.getSize (), f.size) << f.index;
		EXPECT_EQ (font.getStyle (), f.style) << f.index;
		EXPECT_EQ (font.getColor ().getARGB (), 0xFF000000u) << f.index;
	}
	EXPECT_EQ (scheme->getMetric (6), GetSystemMetrics (SM_CXHSCROLL));
	EXPECT_NE (GetSystemMetrics (SM_CXHSCROLL), 18) << "else the metric would not show its source";
	scheme->release ();
}

TEST (USystemScheme, RegistersAsSystemForItsLifetime)
{
	auto* scheme = new USystemScheme;
	EXPECT_EQ (USchemeClass::find ("system"), scheme);
	// The lookup is case-sensitive.
	EXPECT_EQ (USchemeClass::find ("System"), nullptr);
	auto* copy = static_cast<UScheme*> (scheme->clone ());
	EXPECT_TRUE (copy->isKindOf (USystemScheme::classID ()));
	// The end of a copy must leave the registration alone; if it removed the name, the next find
	// would return null while the original still lives.
	copy->release ();
	EXPECT_EQ (USchemeClass::find ("system"), scheme) << "a copy does not take the name";
	scheme->release ();
	EXPECT_EQ (USchemeClass::find ("system"), nullptr);
}

TEST (USystemScheme, DataFontsAreTheMessageFont)
{
	auto* system = new USystemScheme;
	// The plain scheme is the control: its font 6 keeps size 10 and style 1, so the equality with
	// font 0 comes from the system scheme and not from the shared defaults.
	auto* plain = new UScheme;
	system->loadDefaultFonts ();
	plain->loadDefaultFonts ();
	EXPECT_EQ (system->getFont (5), system->getFont (0));
	EXPECT_EQ (system->getFont (6), system->getFont (0));
	EXPECT_EQ (system->getFont (7).getSize (), 13) << "the large data font stays";
	EXPECT_EQ (plain->getFont (6).getSize (), 10);
	EXPECT_EQ (plain->getFont (6).getStyle (), 1);
	EXPECT_TRUE (system->getFont (14).getName ().isEmpty ()) << "outside the table a default font";
	system->release ();
	plain->release ();
}
