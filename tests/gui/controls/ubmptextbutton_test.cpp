/*
 * Checks state fonts, shortcut underlines, sizing, mouse tracking and background slices of the
 * bitmap text switch and button. A test places a control, changes its value or sends it an event,
 * paints it and then reads what was noted: captions in a bitmap font land in the static list
 * NotingFont::drawn, while plain texts, fills and pictures land in the fixture's device.
 * ScriptedButton stands in for the live pointer, so one mouseDown call runs a whole press and
 * release. The static list outlives each test, which is why SetUp has to empty it.
 */
#include "gui/controls/ubitmaptextswitch.h"
#include "gui/controls/ubmptextbutton.h"

#include "base/flistenerregistry.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/os/win/languagesettings.h"

#include "captiontesting.h"
#include "switchtesting.h"

#include <gtest/gtest.h>

using namespace captiontest;

namespace bmptext_test {

// A bitmap font that notes the texts it is asked to draw and measures each
// character as 7 pixels.
class NotingFont: public UBitmapFont
{
public:
	explicit NotingFont (const char8* name) : name (name) {}
	// The fixed width per UTF-16 unit makes expected positions plain arithmetic: "Open" is 4 * 7 =
	// 28 wide on every machine.
	int32 getStringWidth (const char16* text) override { return 7 * int32 (std::u16string (text).size ()); }
	void drawStringInRect (const char16* text, UDrawDevice&, const URect& rect, int32 flags, int32 margin,
	                       int32) override
	{
		// The font's name goes into the record because all fonts share one list; it is the only
		// way to tell which of them drew.
		drawn.push_back ({name, text, rect.rect, flags, margin});
	}
	struct Drawing
	{
		std::string font;
		std::u16string text;
		Rect rect;
		int32 flags;
		int32 margin;
	};
	static std::vector<Drawing> drawn;
	std::string name;
};
std::vector<NotingFont::Drawing> NotingFont::drawn;

// The button's mouse loop over a scripted pointer: pressed at the given
// points in turn, then released; no points: the button is already up.
class ScriptedButton: public UBmpTextButton
{
public:
	using UBmpTextButton::UBmpTextButton;
	// The button counts as held while points remain, so running out of points is what ends the
	// loop.
	uint16 liveMouseButtons () override { return next < path.size () ? 1 : 0; }
	// Uses up one point per call. It has no bounds check and relies on liveMouseButtons having
	// reported 1 just before.
	bool readMousePosition (UPoint& where) override
	{
		where = path[next++];
		return true;
	}
	bool trackMouse () override { return true; }
	std::vector<UPoint> path;
	// Index of the next point to hand out. A test that assigns a new path must also set this back
	// to 0.
	size_t next = 0;
};

class BitmapTextTest: public CaptionFixture
{
protected:
	void SetUp () override
	{
		CaptionFixture::SetUp ();
		NotingFont::drawn.clear ();
	}
	void TearDown () override
	{
		CaptionFixture::TearDown ();
		// The references from font () are dropped only after the base fixture has cleaned up, so
		// the fonts outlive anything that still uses them there.
		for (NotingFont* font : fonts)
			font->release ();
	}
	NotingFont* font (const char8* name)
	{
		// The reference from new stays with the fixture, so tests must not release these fonts
		// themselves.
		fonts.push_back (new NotingFont (name));
		return fonts.back ();
	}
	// An empty string for "nothing drawn" lets the comparison fail with a message instead of
	// reading the back of an empty vector.
	std::string lastFont () const { return NotingFont::drawn.empty () ? "" : NotingFont::drawn.back ().font; }

	std::vector<NotingFont*> fonts;
};

} // namespace bmptext_test

using namespace bmptext_test;

TEST_F (BitmapTextTest, BitmapTextSwitchChoosesTheFontByState)
{
	UBitmapTextSwitch* s = place (new UBitmapTextSwitch (URect (0, 0, 80, 20), nullptr, "Play",
	                                                     USwitchBase::kOnOff | USwitchBase::kRollover));
	s->setFontSet (font ("normal"), font ("pressed"), font ("rollover"), font ("disabled"));
	s->setMargin (3);
	// The cases fix the precedence: disabled wins over on, and on wins over the mouse being over
	// the switch. All of them run on one switch, so each sets value, enabled state and mouse state
	// anew.
	struct Case
	{
		const char* what;
		int32 value;
		bool over;
		bool enabled;
		const char* font;
	} cases[] = {
	    {"off", 0, false, true, "normal"},    {"on", 1, false, true, "pressed"},
	    {"off under the mouse", 0, true, true, "rollover"}, {"on under the mouse", 1, true, true, "pressed"},
	    {"disabled", 1, false, false, "disabled"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		s->getValue ()->setIntValue (c.value);
		s->getValue ()->setEnabled (c.enabled);
		// The leave call is needed too, as it undoes the hover left by an earlier case.
		if (c.over)
			s->onMouseEnter (UPoint (1, 1));
		else
			s->onMouseLeave (UPoint (1, 1));
		paint (s);
		EXPECT_EQ (lastFont (), c.font);
	}
	ASSERT_FALSE (NotingFont::drawn.empty ());
	EXPECT_EQ (NotingFont::drawn.back ().text, u"Play");
	EXPECT_EQ (NotingFont::drawn.back ().margin, 3);
	EXPECT_TRUE (device->texts.empty ()) << "no caption in the plain font";
	// Four characters of 7 pixels plus the margin of 3 give 31.
	EXPECT_EQ (s->getTextWidth (), 4 * 7 + 3);
}

TEST_F (BitmapTextTest, AFontSetNamingOnlyTheNormalFontDrawsEveryStateWithIt)
{
	UBitmapTextSwitch* s = place (new UBitmapTextSwitch (URect (0, 0, 80, 20), nullptr, "Play",
	                                                     USwitchBase::kOnOff | USwitchBase::kRollover));
	s->setFontSet (font ("normal"), nullptr, nullptr, nullptr);
	// fonts[0] is the normal font, being the first one made in this test; every state must resolve
	// to that same object.
	for (int32 state = 0; state < UBitmapTextSwitch::kFontStates; state++)
		EXPECT_EQ (s->getFont (state), fonts[0]);
	// On and under the mouse at once: both states lack a font of their own here.
	s->getValue ()->setIntValue (1);
	s->onMouseEnter (UPoint (1, 1));
	paint (s);
	EXPECT_EQ (lastFont (), "normal");

	// A missing rollover font falls back to the pressed one, and so on.
	s->setFontSet (fonts[0], font ("pressed"), nullptr, nullptr);
	EXPECT_EQ (s->getFont (UBitmapTextSwitch::kRolloverFont), fonts[1]);
	// The disabled font is missing as well as the rollover font before it, so the search goes back
	// two steps to the pressed font.
	EXPECT_EQ (s->getFont (UBitmapTextSwitch::kDisabledFont), fonts[1]);
	UBitmapTextSwitch* bare = place (new UBitmapTextSwitch (URect (0, 0, 80, 20), nullptr, "Play", 0));
	EXPECT_EQ (bare->getTextWidth (), 0);
	paint (bare);
	// The single entry comes from the earlier paint of the other switch; painting the bare one
	// must not add a second.
	EXPECT_EQ (NotingFont::drawn.size (), 1u) << "no font, no caption";
}

TEST_F (BitmapTextTest, ShortcutUnderlinesTheFirstLetterAndJoinsTheTooltip)
{
	UBmpTextButton* open = place (new UBmpTextButton (URect (0, 0, 100, 20), "Open", nullptr, 0, nullptr));
	open->setShortcut (UKeyCode (u'o', 0, 0));
	// The caption is centred in the 100-pixel button, so underline positions are text widths moved
	// by this shift.
	int32 shift = (100 - labelWidth (u"Open")) / 2;
	const Rect& line = open->getUnderline ().rect;
	EXPECT_EQ (line.left, shift);
	EXPECT_EQ (line.right, labelWidth (u"O") + shift);
	EXPECT_EQ (line.getHeight (), 2);
	UKeyCode key;
	ASSERT_TRUE (open->getShortcut (key));
	EXPECT_EQ (key.character, u'o');
	FString tip;
	open->getTooltip (tip, UPoint (1, 1));
	// Compares the first six characters only, which leaves the wording of the key name after the
	// parenthesis open.
	EXPECT_EQ (tip.compare (ConstString ("Open ("), 6), 0) << tip.text8 ();

	UBmpTextButton* reopen = place (new UBmpTextButton (URect (0, 30, 100, 50), "Reopen", nullptr, 0, nullptr));
	// The capital O has to match the small o at index 2, so the underline runs from the width of
	// "Re" to the width of "Reo".
	reopen->setShortcut (UKeyCode (u'O', 0, 0));
	int32 reShift = (100 - labelWidth (u"Reopen")) / 2;
	EXPECT_EQ (reopen->getUnderline ().rect.left, labelWidth (u"Re") + reShift);
	EXPECT_EQ (reopen->getUnderline ().rect.right, labelWidth (u"Reo") + reShift);

	// The plain caption and its underline in the plain look.
	paint (open);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].text, u"Open");
	EXPECT_EQ (device->texts[0].color, 0xFF000000u);
	ASSERT_FALSE (device->fills.empty ());
	// The underline is expected to be the last fill of the paint, on top of whatever was filled
	// before it.
	EXPECT_EQ (device->fills.back ().rect, line);
	EXPECT_EQ (device->fills.back ().color, UColor::getPredefinedARGB (31));

	// A key without character has no shortcut; the registry's reset clears one.
	UBmpTextButton* none = place (new UBmpTextButton (URect (0, 60, 100, 80), "Save", nullptr, 0, nullptr));
	none->setShortcut (UKeyCode (0, 4, 0));
	EXPECT_FALSE (none->getShortcut (key));
	EXPECT_TRUE (none->getUnderline ().rect.isEmpty ());
	// Works on shortcuts of buttons that still exist: open had one until here and must lose its
	// underline along with it.
	FListenerRegistry::resetAll ();
	EXPECT_FALSE (open->getShortcut (key));
	EXPECT_TRUE (open->getUnderline ().rect.isEmpty ());
}

TEST_F (BitmapTextTest, JapaneseInterfaceShowsTheShortcutInParentheses)
{
	UBmpTextButton* open = place (new UBmpTextButton (URect (0, 0, 100, 20), "Open", nullptr, 0, nullptr));
	open->setShortcut (UKeyCode (u'o', 0, 0));
	LanguageSettings* language = LanguageSettings::instance ();
	// The language settings are a shared instance, so the index is saved and put back at the end.
	// The checks in between are EXPECTs, which do not leave the test early.
	int32 saved = language->getUILanguageIndex ();
	language->setUILanguageIndex (0);
	EXPECT_EQ (std::u16string (open->getDisplayText ().text16 ()), u"Open");
	// The text follows the language at the time of the call: the same button gives a different
	// text without setting the shortcut again.
	language->setUILanguageIndex (3);
	EXPECT_EQ (std::u16string (open->getDisplayText ().text16 ()), u"Open (o)");
	language->setUILanguageIndex (saved);
}

TEST_F (BitmapTextTest, TheButtonGrowsWithItsCaptionButNeverShrinks)
{
	UBmpTextButton* button = place (new UBmpTextButton (URect (100, 0, 110, 20), "", nullptr, 0, nullptr));
	button->setName ("OK");
	// The frame starts 10 pixels wide and is widened to the caption plus a fixed extra.
	EXPECT_EQ (button->getFrame ().rect.getWidth (), labelWidth (u"OK") + UBmpTextButton::kAutoWidthExtra);
	button->setName ("Cancel");
	int32 wide = labelWidth (u"Cancel") + UBmpTextButton::kAutoWidthExtra;
	EXPECT_EQ (button->getFrame ().rect.getWidth (), wide);
	button->setName ("OK");
	EXPECT_EQ (button->getFrame ().rect.getWidth (), wide);

	// Attached left only, the left edge stays.
	UBmpTextButton* left = place (new UBmpTextButton (URect (100, 30, 110, 50), "", nullptr, 0, nullptr));
	left->setAttachment (UView::kAttachLeft);
	left->setName ("Cancel");
	EXPECT_EQ (left->getFrame ().rect.left, 100);

	// An empty frame takes the scheme's button size.
	UBmpTextButton* sized = keep (new UBmpTextButton (URect (), "", nullptr, 0, nullptr));
	EXPECT_EQ (sized->getFrame ().rect, Rect (0, 0, 60, 22));
	EXPECT_TRUE (sized->isFocusable ());
}

TEST_F (BitmapTextTest, ReleasedInsideSetsTheMaximumAndKeepsIt)
{
	UIntValue* value = keep (new UIntValue (0, 1));
	ScriptedButton* button = place (new ScriptedButton (URect (0, 0, 80, 20), "OK", value, 0, nullptr));
	// The last point decides: x = 200 lies outside the 80-pixel button, so this press ends without
	// a click.
	button->path = {UPoint (5, 5), UPoint (200, 5)};
	EXPECT_TRUE (button->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (value->getIntValue (), 0) << "released outside";
	EXPECT_EQ (button->getState () & UBmpTextButton::kPressed, 0);

	button->path = {UPoint (200, 5), UPoint (5, 5)};
	// Without this, next would still be 2, equal to the new path's size, and the button would look
	// already released.
	button->next = 0;
	EXPECT_TRUE (button->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (value->getIntValue (), 1);
	flush ();
	EXPECT_EQ (value->getIntValue (), 1) << "the button never sets it back";

	value->setIntValue (0);
	button->path.clear ();
	button->next = 0;
	button->mouseDown (UPoint (5, 5));
	EXPECT_EQ (value->getIntValue (), 1) << "already up: a click";

	value->setIntValue (0);
	// Neither key has a character; the second field alone decides, with 19 acting as a click and 7
	// being refused.
	EXPECT_TRUE (button->handleScrollKey (UKeyCode (0, 19, 0)));
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_FALSE (button->handleScrollKey (UKeyCode (0, 7, 0)));
	FMessage* wheel = new FMessage ("Wheel");
	EXPECT_EQ (button->handleMessage (wheel), 0);
	wheel->release ();
}

TEST_F (BitmapTextTest, BackgroundIsDrawnInThreeSlicesAndTheBitmapFontUnderlineIsHalfWhite)
{
	UBitmapCollection* backgrounds = keep (new UBitmapCollection);
	UBitmap* normal = new UBitmap (UPoint (40, 18));
	backgrounds->add (normal, "normal");
	UBmpTextButton* button = place (new UBmpTextButton (URect (0, 0, 100, 20), "Open", nullptr, 0, backgrounds));
	paint (button);
	ASSERT_GE (device->pictures.size (), 3u);
	// The bitmap is 40 wide and the button 100. Both 16-pixel ends are copied unscaled, and the 8
	// pixels between them stretch over 100 - 32 = 68. The height stays at the bitmap's 18 although
	// the button is 20 high.
	EXPECT_EQ (device->pictures[0].source, Rect (0, 0, 16, 18));
	EXPECT_EQ (device->pictures[0].destination, Rect (0, 0, 16, 18));
	EXPECT_EQ (device->pictures[1].source, Rect (16, 0, 24, 18));
	EXPECT_EQ (device->pictures[1].destination, Rect (16, 0, 84, 18));
	EXPECT_EQ (device->pictures[2].source, Rect (24, 0, 40, 18));
	EXPECT_EQ (device->pictures[2].destination, Rect (84, 0, 100, 18));

	button->setFontSet (font ("normal"), font ("pressed"), font ("rollover"), font ("disabled"));
	button->setShortcut (UKeyCode (u'p', 0, 0));
	// One 7-pixel letter stands before the p, and the 28-pixel caption starts at 36, which gives
	// 43.
	EXPECT_EQ (button->getUnderline ().rect.left, 7 + (100 - 28) / 2);
	paint (button);
	EXPECT_EQ (lastFont (), "normal");
	ASSERT_FALSE (device->fills.empty ());
	UColor underline (device->fills.back ().color);
	EXPECT_EQ (underline.getARGB () & 0x00FFFFFF, 0x00FFFFFFu);
	// Half of 255 may be rounded either way, hence the tolerance of 1.
	EXPECT_NEAR (int32 (underline.getARGB () >> 24), 127, 1);
	button->onMouseEnter (UPoint (1, 1));
	paint (button);
	EXPECT_EQ (lastFont (), "rollover");
}
