/*
 * Drives a UScheme through its public calls and reads the results back as ARGB values, sizes,
 * names and flags. A scheme is filled by setters, by loading a tree of description elements, or
 * from the system, and is then read by table index or by name. Schemes are reference counted, so a
 * test gives back what new or clone gave it, either by hand or through SchemeHolder. The main and
 * dialog schemes sit in static slots shared by the whole process, so the tests that fill a slot
 * set it back to null before they end.
 */
#include "gui/draw/uscheme.h"

#include "collect/cmarray.h"
#include "gui/app/ucontrol.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/usystemscheme.h"
#include "gui/skin/uielementkinds.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <utility>

// Pins the first and last index and a few between, because other tests address colours by bare
// number. Lookup is case-sensitive, and both an unknown name and null give -1.
TEST (UScheme, StandardColourNamesAreExactAndInIndexOrder)
{
	EXPECT_EQ (UScheme::getColorNameIndex ("buttonface"), 0);
	EXPECT_EQ (UScheme::getColorNameIndex ("dialogback"), 18);
	EXPECT_EQ (UScheme::getColorNameIndex ("progressbar"), 39);
	EXPECT_EQ (UScheme::getColorNameIndex ("DialogBack"), -1);
	EXPECT_EQ (UScheme::getColorNameIndex (nullptr), -1);
	EXPECT_STREQ (UScheme::getColorName (28), "listback");
	// The last entry is 39, so 40 is the first index without a name and gives null.
	EXPECT_EQ (UScheme::getColorName (40), nullptr);
}

TEST (UScheme, SkinColoursAreFoundByNameAndReplacedInPlace)
{
	auto* scheme = new UScheme;
	EXPECT_EQ (scheme->getStandardColor (5).getARGB (), 0xFFFFFFFFu);  // white brushes until set
	// A marker value: a failed lookup must leave the caller's colour as it was, which the check
	// after the miss proves.
	UColor out (0xFF010203u);
	EXPECT_FALSE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF010203u);
	EXPECT_FALSE (scheme->findSkinColor ("buttonface", out));  // standard names are not skin colours

	scheme->setSkinColor ("knobring", UColor (0xFF112233u), 0x10000);
	// The same name is set twice with different colours, so a lookup that still found the first
	// entry would return 0xFF112233.
	scheme->setSkinColor ("knobring", UColor (0xFF445566u), 0x20000);
	ASSERT_TRUE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF445566u);

	// One setColor call has to reach both the standard colour and the brush of that index.
	scheme->setColor (7, UColor (0xFF0000FFu), 0);
	EXPECT_EQ (scheme->getStandardColor (7).getARGB (), 0xFF0000FFu);
	EXPECT_EQ (scheme->getBrush (7).getColor ().getARGB (), 0xFF0000FFu);
	scheme->release ();
}

TEST (UScheme, OptionsAreZeroUntilSetAndACloneHasItsOwnCopy)
{
	auto* scheme = new UScheme;
	EXPECT_EQ (scheme->getOption ("styleDialogButtonsOnContent"), 0);
	EXPECT_EQ (scheme->getOption (nullptr), 0);
	scheme->setOption ("styleDialogButtonsOnContent", 1);
	scheme->setOption ("other", -5);
	// Setting the name a second time must replace -5; a second entry behind the first would let
	// the old value win.
	scheme->setOption ("other", 7);
	EXPECT_EQ (scheme->getOption ("styleDialogButtonsOnContent"), 1);
	EXPECT_EQ (scheme->getOption ("other"), 7) << "setting again replaces";
	EXPECT_EQ (scheme->getOption ("StyleDialogButtonsOnContent"), 0) << "names are exact";

	auto* copy = static_cast<UScheme*> (scheme->clone ());
	EXPECT_EQ (copy->getOption ("styleDialogButtonsOnContent"), 1);
	// Written through the copy and read through the original, so option storage shared by the two
	// would show up as 0.
	copy->setOption ("styleDialogButtonsOnContent", 0);
	EXPECT_EQ (scheme->getOption ("styleDialogButtonsOnContent"), 1) << "the original keeps its own";
	// The original goes first on purpose: the copy's options must not depend on anything that ends
	// with it.
	scheme->release ();
	EXPECT_EQ (copy->getOption ("other"), 7) << "the copy outlives the original";
	copy->release ();
}

TEST (UScheme, TheMainSchemeHoldsAReference)
{
	auto* scheme = new UScheme;
	UScheme::setMainScheme (scheme);
	// Gives up the reference from new. From here the slot's own reference is what keeps the scheme
	// alive for the next two lines.
	scheme->release ();
	ASSERT_EQ (UScheme::getMainScheme (), scheme);
	scheme->setColor (0, UColor (2), 0);  // still alive through the slot
	// Empties the slot for later tests. The local pointer must not be used after this, as the test
	// no longer holds a reference.
	UScheme::setMainScheme (nullptr);
	EXPECT_EQ (UScheme::getMainScheme (), nullptr);
}

namespace {

// Releases the scheme when the test ends.
struct SchemeHolder
{
	// Takes over the reference the caller already has and adds none, so a scheme handed in here
	// must not also be released by the test.
	explicit SchemeHolder (UScheme* scheme) : scheme (scheme) {}
	// Expects a non-null scheme. A holder must not be copied, since each copy would release the
	// same reference.
	~SchemeHolder () { scheme->release (); }
	UScheme* operator-> () const { return scheme; }
	// Open to the tests because some calls, such as setMainScheme, need the plain pointer.
	UScheme* scheme;
};

// Builds a named colour entry for a scheme section. Callers pass the result straight to addChild
// and do not release it themselves.
UIDescriptionElement* colorElement (const char8* name, uint32 argb, uint32 group)
{
	auto* element = new UIColorElement;
	element->setName (name);
	element->color = UColor (argb);
	// Loading turns this into the group flags of the colour: 0x10 given to "framebottom" is read
	// back from getGroupFlags (8).
	element->group = group;
	return element;
}

// The counterpart for metrics: the name selects the metric and the value becomes its size.
UIDescriptionElement* sizeElement (const char8* name, int32 value)
{
	auto* element = new UISizeElement;
	element->setName (name);
	element->value = value;
	return element;
}

} // namespace

TEST (UScheme, FreshSchemeHasBlackPensWhiteBrushesPlainFontsAndDefaultMetrics)
{
	SchemeHolder scheme (new UScheme);
	// Samples the first index, one in the middle and the last of the 40 colours.
	for (int32 i : {0, 8, 39})
	{
		EXPECT_EQ (scheme->getPen (i).getColor ().getARGB (), 0xFF000000u) << i;
		EXPECT_EQ (scheme->getPen (i).getWidth (), 1) << i;
		EXPECT_EQ (scheme->getBrush (i).getColor ().getARGB (), 0xFFFFFFFFu) << i;
		EXPECT_EQ (scheme->getGroupFlags (i), 0u) << i;
	}
	// The same sampling for the 14 fonts. An empty face name tells a plain font from one set by
	// loadDefaultFonts.
	for (int32 i : {0, 5, 13})
	{
		EXPECT_TRUE (scheme->getFont (i).getName ().isEmpty ()) << i;
		EXPECT_EQ (scheme->getFont (i).getSize (), 12) << i;
	}
	const struct
	{
		const char8* name;
		int32 value;
	} metrics[] = {{"margin", 8}, {"buttonheight", 22}, {"scrollbarwidth", 18}, {"columnheaderspacing", 0},
	               {"expansionboxheight", 9}, {"dlg.inset", 0}, {"dlg.btn.sizer.inset", 18}};
	// Goes through the name lookup, so a metric that moved in the table fails here as well as one
	// whose default changed.
	for (const auto& m : metrics)
		EXPECT_EQ (scheme->getMetric (UScheme::getMetricIndex (m.name)), m.value) << m.name;
	EXPECT_FALSE (scheme->isLoadedFromDescription ());
}

TEST (UScheme, MetricAndFontNamesAreExactAndInIndexOrder)
{
	const struct
	{
		// The lookups are static members with the same signature, so a plain function pointer lets
		// one table test all three.
		int32 (*lookup) (const char8*);
		const char8* name;
		int32 index;
	} cases[] = {
		{&UScheme::getMetricIndex, "margin", 0},          {&UScheme::getMetricIndex, "dlg.btn.sizer.inset", 23},
		{&UScheme::getMetricIndex, "ButtonHeight", -1},   {&UScheme::getMetricIndex, "", -1},
		{&UScheme::getFontIndex, "message", 0},           {&UScheme::getFontIndex, "dataXL", 8},
		{&UScheme::getFontIndex, "dataxl", -1},           {&UScheme::getFontIndex, "column", 13},
		{&UScheme::getColorNameIndex, "FrameBottom", -1}, {&UScheme::getColorNameIndex, "framebottom", 8},
	};
	// The rows pair correct names with ones that differ only in case, such as "dataXL" at 8 and
	// "dataxl" at -1.
	for (const auto& c : cases)
		EXPECT_EQ (c.lookup (c.name), c.index) << c.name;
	EXPECT_STREQ (UScheme::getMetricName (6), "scrollbarwidth");
	EXPECT_STREQ (UScheme::getFontName (10), "smallmonospaced");
	EXPECT_EQ (UScheme::getFontName (14), nullptr);
}

TEST (UScheme, IndicesOutsideTheTablesGiveDefaultsAndSettersIgnoreThem)
{
	SchemeHolder scheme (new UScheme);
	// Gives the fonts real faces, so that the empty name expected below cannot come from an entry
	// inside the table.
	scheme->loadDefaultFonts ();
	for (int32 i = 0; i < UScheme::kNumColors; i++)
		scheme->setColor (i, UColor (0xFF123456u), 7);

	// -1 and 40 lie just outside 0 to 39. Every entry now holds 0xFF123456 with flags 7, so an
	// index clamped to either end would return those instead of the defaults.
	for (int32 bad : {-1, 40, 1000})
	{
		EXPECT_EQ (scheme->getPen (bad).getColor ().getARGB (), 0xFF000000u) << bad;
		EXPECT_EQ (scheme->getBrush (bad).getColor ().getARGB (), 0xFFFFFFFFu) << bad;
		EXPECT_EQ (scheme->getStandardColor (bad).getARGB (), 0xFFFFFFFFu) << bad;
		EXPECT_EQ (scheme->getGroupFlags (bad), 0u) << bad;
		scheme->setColor (bad, UColor (0xFF00FF00u), 9);
	}
	// There are 14 fonts, so 14 is the first index past the end.
	for (int32 bad : {-1, 14})
	{
		EXPECT_TRUE (scheme->getFont (bad).getName ().isEmpty ()) << "a default font, not font 0: " << bad;
		scheme->setFont (bad, UFont (u"Nowhere", 30, 0, 0, 1.0f));
	}
	// There are 24 metrics; an index outside them reads as 0, which also differs from the 8 and 18
	// at the two ends of the table.
	for (int32 bad : {-1, 24})
	{
		EXPECT_EQ (scheme->getMetric (bad), 0) << bad;
		scheme->setMetric (bad, 99);
	}

	// Nothing inside the tables moved.
	EXPECT_EQ (scheme->getPen (39).getColor ().getARGB (), 0xFF123456u);
	// The end entries are checked because a setter that clamped its index would have overwritten
	// exactly these.
	EXPECT_EQ (scheme->getBrush (0).getColor ().getARGB (), 0xFF123456u);
	EXPECT_EQ (scheme->getGroupFlags (39), 7u);
	EXPECT_EQ (scheme->getFont (13).getName (), String (u"Microsoft Sans Serif"));
	EXPECT_EQ (scheme->getFont (0).getSize (), 12);
	EXPECT_EQ (scheme->getMetric (23), 18);
	EXPECT_EQ (scheme->getMetric (0), 8);
}

TEST (UScheme, ColourFallbacksApplyOnlyWithoutASkinColour)
{
	SchemeHolder scheme (new UScheme);
	scheme->setColor (12, UColor (0xFF0A0B0Cu), 0);
	scheme->setSkinColor ("accent", UColor (0xFF010203u), 0);
	UColor out;

	scheme->getColor ("accent", 18, out);
	EXPECT_EQ (out.getARGB (), 0xFF010203u);
	// The 18 here is turned into a colour the way UColor (18) is. It is not an index into this
	// scheme's standard colours.
	scheme->getColor ("missing", 18, out);
	EXPECT_EQ (out.getARGB (), UColor (18).getARGB ());
	scheme->getColorOrARGB ("missing", 0x80FF0000u, out);
	EXPECT_EQ (out.getARGB (), 0x80FF0000u);
	// Here the number is an index: 12 picks the standard colour set at the top of the test.
	scheme->getColorOrStandard ("missing", 12, out);
	EXPECT_EQ (out.getARGB (), 0xFF0A0B0Cu);
	// Index 0 was never set, so white shows that the fallback was taken and the name was not
	// matched as a standard colour.
	scheme->getColorOrStandard ("datafieldback", 0, out);
	EXPECT_EQ (out.getARGB (), 0xFFFFFFFFu) << "standard names are not skin colours";
}

TEST (UScheme, DescriptionSchemeElementOverwritesWhatItNames)
{
	SchemeHolder scheme (new UScheme);
	UISchemeElement first;
	// "framebottom" is standard colour 8, so this goes into the table, while "knobring" has no
	// table entry and becomes a skin colour.
	first.addChild (colorElement ("framebottom", 0xFF112233u, 0x10));
	first.addChild (colorElement ("knobring", 0xFF445566u, 0x20));
	first.addChild (sizeElement ("buttonheight", 24));
	// Names no metric and must be skipped; the loop over the other metrics below shows that none
	// of them took the 5.
	first.addChild (sizeElement ("nosuchmetric", 5));
	auto* font = new UIFontElement;
	font->setName ("data");
	// The face is read back as "Courier New", so loading replaces this name instead of storing it
	// as written.
	font->face.assign ("Courier");
	font->size = 15;
	first.addChild (font);
	EXPECT_TRUE (scheme->loadFromElement (&first));

	EXPECT_TRUE (scheme->isLoadedFromDescription ());
	EXPECT_EQ (scheme->getPen (8).getColor ().getARGB (), 0xFF112233u);
	EXPECT_EQ (scheme->getBrush (8).getColor ().getARGB (), 0xFF112233u);
	EXPECT_EQ (scheme->getGroupFlags (8), 0x10u);
	EXPECT_EQ (scheme->getMetric (1), 24);
	for (int32 i = 0; i < UScheme::kNumMetrics; i++)
		if (i != 1)
		{
			// A temporary fresh scheme supplies the expected defaults, so the table of values need
			// not be repeated here.
			EXPECT_EQ (scheme->getMetric (i), UScheme ().getMetric (i)) << i;
		}
	EXPECT_EQ (scheme->getFont (5).getName (), String (u"Courier New"));
	EXPECT_EQ (scheme->getFont (5).getSize (), 15);

	// A second description changes the skin colour but keeps its first flags.
	UISchemeElement second;
	// Names only "knobring". Everything from the first section must survive this load, which is
	// why entry 8 is checked again afterwards.
	second.addChild (colorElement ("knobring", 0xFF778899u, 0x40));
	scheme->loadFromElement (&second);
	UColor out;
	ASSERT_TRUE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF778899u);
	// Cloned after both loads, so the copy should show the second colour of "knobring" together
	// with the first section's metric, font and flags.
	UScheme* copy = static_cast<UScheme*> (scheme->clone ());
	SchemeHolder copyHolder (copy);
	EXPECT_EQ (scheme->getPen (8).getColor ().getARGB (), 0xFF112233u) << "entries it does not name stay";

	// The clone carries everything, skin colours included.
	ASSERT_TRUE (copy->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF778899u);
	EXPECT_EQ (copy->getGroupFlags (8), 0x10u);
	EXPECT_EQ (copy->getMetric (1), 24);
	EXPECT_TRUE (copy->isLoadedFromDescription ());
	EXPECT_EQ (copy->getFont (5).getSize (), 15);
}

// Shows the group flags of a skin colour, which only colour groups read.
class FlagScheme: public UScheme
{
public:
	// Walks the protected skin colour list of the base class and compares names exactly, case
	// included.
	uint32 skinFlags (const char8* name)
	{
		for (int32 i = 0; i < skinColors->getCount (); i++)
		{
			// The cast is unchecked, so it relies on the list holding nothing but USkinColorEntry
			// objects.
			auto* entry = static_cast<USkinColorEntry*> (skinColors->at (i));
			if (std::strcmp (entry->name.text8 (), name) == 0)
				return entry->groupFlags;
		}
		// Stands for "no such entry"; it differs from the flags used in the test, so a missing
		// name cannot pass as a match.
		return 0xDEADu;
	}
	int32 skinCount () { return skinColors->getCount (); }
};

TEST (UScheme, SkinColoursKeepTheGroupFlagsTheyWereFirstGiven)
{
	// Kept as a FlagScheme pointer, because SchemeHolder would hand back a UScheme without
	// skinFlags.
	auto* scheme = new FlagScheme;
	UISchemeElement first;
	first.addChild (colorElement ("knobring", 0xFF112233u, 0x10000));
	scheme->loadFromElement (&first);
	UISchemeElement second;
	// "knobring" exists already, so it takes the new colour but keeps 0x10000. "needle" is new and
	// brings its own 0x30000, which makes two entries and not three.
	second.addChild (colorElement ("knobring", 0xFF445566u, 0x20000));
	second.addChild (colorElement ("needle", 0xFF000001u, 0x30000));
	scheme->loadFromElement (&second);

	UColor out;
	ASSERT_TRUE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF445566u);
	EXPECT_EQ (scheme->skinFlags ("knobring"), 0x10000u);
	EXPECT_EQ (scheme->skinFlags ("needle"), 0x30000u);
	EXPECT_EQ (scheme->skinCount (), 2);

	// The clone holds the same entries.
	SchemeHolder copy (static_cast<UScheme*> (scheme->clone ()));
	// Written through the clone and read through the original: the new colour appears in both,
	// since the entries are shared. Options behave differently, as each scheme has its own.
	copy->setSkinColor ("knobring", UColor (0xFF000002u), 0);
	ASSERT_TRUE (scheme->findSkinColor ("knobring", out));
	EXPECT_EQ (out.getARGB (), 0xFF000002u);
	scheme->release ();
}

TEST (UScheme, ResetForgetsTheDescriptionAndLoadsSystemLook)
{
	SchemeHolder scheme (new UScheme);
	UISchemeElement section;
	section.addChild (colorElement ("knobring", 0xFF445566u, 0));
	// "text" is standard colour 26. Reset must replace its colour but leave the flags of 3 alone.
	section.addChild (colorElement ("text", 0xFF445566u, 3));
	scheme->loadFromElement (&section);
	scheme->reset ();

	UColor out;
	EXPECT_FALSE (scheme->findSkinColor ("knobring", out));
	EXPECT_FALSE (scheme->isLoadedFromDescription ());
	EXPECT_EQ (scheme->getFont (9).getName (), String (u"Courier New"));
	EXPECT_EQ (scheme->getStandardColor (35).getARGB (), UColor (18).getARGB ()) << "hyperlink";
	// GetSysColor returns red in the lowest byte, so the channels are put in ARGB order for the
	// comparison. For example, 0x00336699 has red 0x99, green 0x66 and blue 0x33, and becomes
	// 0xFF996633.
	const DWORD text = GetSysColor (COLOR_WINDOWTEXT);
	EXPECT_EQ (scheme->getStandardColor (26).getARGB (),
	           0xFF000000u | uint32 (GetRValue (text)) << 16 | uint32 (GetGValue (text)) << 8 | GetBValue (text));
	EXPECT_EQ (scheme->getGroupFlags (26), 3u) << "group flags are not the system colours'";
}

TEST (UScheme, ExportWritesOneChildPerTableEntryAndReplacesOnRequest)
{
	SchemeHolder scheme (new UScheme);
	scheme->loadDefaultFonts ();
	// This and the colour below differ from the defaults, so reading them back proves that the
	// values were written and not just the names.
	scheme->setMetric (2, 91);
	scheme->setColor (30, UColor (0xFF203040u), 0);
	UISchemeElement section;
	// An older size entry that the replacing export must remove, next to a comment that it must
	// leave in place.
	section.addChild (sizeElement ("margin", 1));
	section.addChild (new UICommentElement);

	// With true, existing elements of the same kind go first, which gives 24 sizes and not 25.
	// With false the new ones are only added.
	scheme->exportMetrics (&section, true);
	scheme->exportFonts (&section, false);
	scheme->exportColors (&section, false);
	// Exported a second time with replacement, so 40 colours must remain instead of 80.
	scheme->exportColors (&section, true);
	// Counts direct children by element code; the comparison adds 1 for a match and 0 otherwise.
	const auto count = [&section] (int32 code) {
		int32 n = 0;
		for (int32 i = 0; i < section.countChildren (); i++)
			n += section.getChild (i)->getCode () == code;
		return n;
	};
	EXPECT_EQ (count (UISizeElement::kElementCode), 24) << "the old size went";
	EXPECT_EQ (count (UIFontElement::kElementCode), 14);
	EXPECT_EQ (count (UIColorElement::kElementCode), 40) << "the first colour export was replaced";
	EXPECT_EQ (count (UICommentElement::kElementCode), 1);

	// What was written reads back into another scheme.
	SchemeHolder other (new UScheme);
	other->loadFromElement (&section);
	EXPECT_EQ (other->getMetric (2), 91);
	EXPECT_EQ (other->getStandardColor (30).getARGB (), 0xFF203040u);
}

// The default fonts name faces every Windows installs, so they read back as
// installed faces.
TEST (UScheme, ExportedDefaultFontsReadBackAsTheSchemeHasThem)
{
	SchemeHolder scheme (new UScheme);
	scheme->loadDefaultFonts ();
	UISchemeElement section;
	scheme->exportFonts (&section, false);

	SchemeHolder other (new UScheme);
	other->loadFromElement (&section);
	// Compared with the exporting scheme and not with fixed numbers, so the test holds whatever
	// the default fonts are.
	EXPECT_EQ (other->getFont (7).getSize (), scheme->getFont (7).getSize ());
	EXPECT_EQ (other->getFont (7).getStyle (), scheme->getFont (7).getStyle ());
}

TEST (UScheme, SystemColourChangeReachesMainAndDialogSchemesNotSetByADescription)
{
	SchemeHolder main (new UScheme);
	SchemeHolder dialog (new UScheme);
	UISchemeElement section;
	// An empty section is enough: loading marks the scheme as set by a description, although it
	// changes no colour.
	dialog->loadFromElement (&section);
	UScheme::setMainScheme (main.scheme);
	UScheme::setDialogScheme (dialog.scheme);

	// Takes no scheme, as it works on the two slots. Colour 35 starts white in both, so a change
	// in one shows that it was reloaded.
	UScheme::reloadSystemColors ();
	EXPECT_EQ (main->getStandardColor (35).getARGB (), UColor (18).getARGB ());
	EXPECT_EQ (dialog->getStandardColor (35).getARGB (), 0xFFFFFFFFu) << "its description's colours stay";

	// Empties both slots so that later tests do not find these schemes there.
	UScheme::setMainScheme (nullptr);
	UScheme::setDialogScheme (nullptr);
}

TEST (UScheme, KindsWithoutAStandardControlAnswerNull)
{
	SchemeHolder scheme (new UScheme);
	// These kinds lie between and outside the ones that do have a control, which the next test
	// lists.
	for (int32 kind : {6, 7, 9, -1})
		EXPECT_EQ (scheme->createStandardControl (kind, URect (0, 0, 80, 22), 0, nullptr, u"OK"), nullptr) << kind;
}

TEST (UScheme, StandardControlsComeByKindAndTheSystemSchemeMakesNativeBoxes)
{
	// One row per kind, with the class expected from each scheme. The two differ only for kinds 2
	// and 3, the check box and radio button.
	struct Case
	{
		int32 kind;
		const char8* plain;
		const char8* system;
	} cases[] = {
		{0, "UTextButton", "UTextButton"},
		{1, "UHelpButton", "UHelpButton"},
		{2, "UCustomCheckBox", "UPlatformCheckBox"},
		{3, "UCustomRadioButton", "UPlatformRadioButton"},
		{4, "UScrollBar", "UScrollBar"},
		{5, "USlider", "USlider"},
		{8, "UPlatformProgressBar", "UPlatformProgressBar"},
	};
	SchemeHolder plain (new UScheme);
	SchemeHolder system (new USystemScheme);
	for (const Case& c : cases)
	{
		// Runs the row once per scheme, each paired with its own expected class name.
		for (auto [scheme, expected] : {std::pair {plain.scheme, c.plain}, std::pair {system.scheme, c.system}})
		{
			UControl* control = scheme->createStandardControl (c.kind, URect (0, 0, 80, 22), 0, nullptr, u"OK");
			if (!expected)
			{
				EXPECT_EQ (control, nullptr) << c.kind;
				continue;
			}
			// ASSERT and not EXPECT, because the lines after it use the pointer.
			ASSERT_NE (control, nullptr) << c.kind;
			EXPECT_STREQ (control->className (), expected);
			// The control was never added to a parent, so the reference from its creation is the
			// test's to give back.
			control->release ();
		}
	}
}
