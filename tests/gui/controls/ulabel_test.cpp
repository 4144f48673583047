/*
 * Checks how a label fits its frame to its text, when it repaints, and how it draws, copies and
 * blinks, and then the conversions between the toolkit's own types and the platform's. Expected
 * sizes are measured with the label's own font through the two helpers, so no result depends on
 * the metrics of an installed font. Invalidations are counted by a subclass whose counter each
 * test clears after its set-up. The drawing test installs a recording graphics factory and the
 * blinking test a test clock; both are global and have to be put back before the test ends.
 */
#include "gui/controls/ulabel.h"
#include "gui/controls/platformconversions.h"

#include "base/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "../draw/recordingdevice.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

// Counts the label's own invalidations.
class CountingLabel: public ULabel
{
public:
	using ULabel::ULabel;
	bool invalidRect (const URect& rect) override
	{
		// The call is counted and then passed on, so the label still behaves as it would without
		// the counter.
		invalidations++;
		return ULabel::invalidRect (rect);
	}
	int invalidations = 0;
};

// The width the label's font gives a text (the label fits to its font).
int32 textWidth (ULabel& label, const char8* text)
{
	UFont font (label.getFont ());
	URect bounds;
	font.getStringBounds (String (text).text16 (), bounds);
	return bounds.rect.getWidth ();
}

// Measures one letter only, so the tests that use it rely on the height of the bounds being the
// same for every text in a font.
int32 fontHeight (ULabel& label)
{
	UFont font (label.getFont ());
	URect bounds;
	font.getStringBounds (u"x", bounds);
	return bounds.rect.getHeight ();
}

} // namespace

TEST (ULabel, AutoWidthKeepsTheEdgeOfItsJustificationAsTheTextGrows)
{
	struct Case
	{
		int32 justification;
		const char8* kept;
	};
	// A justification of 0 names neither side, which means centred.
	const Case cases[] = {{ULabel::kLeft, "left"}, {ULabel::kRight, "right"}, {0, "centre"}};
	for (const Case& c : cases)
	{
		UView parent (URect (0, 0, 400, 100), "parent");
		ULabel* label = new ULabel (URect (100, 10, 200, 30), "ab", c.justification, ULabel::kAutoWidth);
		parent.addView (label);
		// The narrow width has to be measured before the name changes, because the centred case
		// below works from it.
		const int32 narrow = textWidth (*label, "ab");
		ASSERT_GT (narrow, 0);
		label->setName ("abcdefgh");
		const int32 wide = textWidth (*label, "abcdefgh");
		const Rect& f = label->getFrame ().rect;
		EXPECT_EQ (f.getWidth (), wide) << c.kept;
		EXPECT_EQ (f.top, 10) << c.kept;
		EXPECT_EQ (f.bottom, 30) << "autowidth leaves the height: " << c.kept;
		if (c.justification == ULabel::kLeft)
			EXPECT_EQ (f.left, 100);
		else if (c.justification == ULabel::kRight)
			EXPECT_EQ (f.right, 200);
		else
		{
			// The constructor centred the narrow text in (100, 200); the wider
			// one is centred on that.
			const int32 left = 100 + (100 - narrow) / 2;
			// The two halvings must stay separate, since each rounds by itself. With narrow 20 and
			// wide 61 the label first starts at 140 and then at 140 + (-41 / 2) = 120, while
			// centring 61 directly in (100, 200) would give 119.
			EXPECT_EQ (f.left, left + (narrow - wide) / 2);
		}
	}
}

TEST (ULabel, AutoHeightFitsToTheFontHeightByItsVerticalJustification)
{
	// The casts give the braced list a single element type; the loop would not compile with a mix
	// of enumerators and int.
	for (int32 justification : {int32 (ULabel::kTop), int32 (ULabel::kBottom), 0})
	{
		ULabel label (URect (0, 100, 50, 200), "Text", justification, ULabel::kAutoHeight);
		const int32 h = fontHeight (label);
		const Rect& f = label.getFrame ().rect;
		EXPECT_EQ (f.getHeight (), h);
		EXPECT_EQ (f.getWidth (), 50) << "autoheight leaves the width";
		// With a font height of 16 the frame runs from 100 to 116 at the top, from 184 to 200 at
		// the bottom, and starts at (200 - 16 + 100) / 2 = 142 when centred.
		if (justification == ULabel::kTop)
			EXPECT_EQ (f.top, 100);
		else if (justification == ULabel::kBottom)
			EXPECT_EQ (f.bottom, 200);
		else
			EXPECT_EQ (f.top, (200 - h + 100) / 2);
	}
}

TEST (ULabel, WithoutAutoStyleOrTextTheFrameStays)
{
	ULabel fixed (URect (0, 0, 10, 10), "a long text", ULabel::kLeft, 0);
	EXPECT_EQ (fixed.getFrame ().rect, Rect (0, 0, 10, 10));
	// Both fitting styles are set here, so it is the empty text alone that keeps the frame from
	// shrinking to nothing.
	ULabel empty (URect (0, 0, 10, 10), "", ULabel::kLeft, ULabel::kAutoWidth | ULabel::kAutoHeight);
	EXPECT_EQ (empty.getFrame ().rect, Rect (0, 0, 10, 10));
	// Margins count into the fitted size.
	ULabel margins (URect (0, 0, 10, 10), "abc", ULabel::kLeft | ULabel::kTop, ULabel::kAutoWidth | ULabel::kAutoHeight);
	// The first argument is added to the width and the second to the height; left and top
	// justification keep the origin at (0, 0).
	margins.sizeToSubviews (4, 2);
	EXPECT_EQ (margins.getFrame ().rect, Rect (0, 0, textWidth (margins, "abc") + 4, fontHeight (margins) + 2));
}

TEST (ULabel, SameTextAgainNeitherRefitsNorInvalidates)
{
	UView parent (URect (0, 0, 400, 100), "parent");
	CountingLabel* label = new CountingLabel (URect (0, 0, 10, 10), "abc", ULabel::kLeft, ULabel::kAutoWidth);
	parent.addView (label);
	label->invalidations = 0;
	// A width of 77 does not come from the text, so a refit by the next call would show. Widening
	// a left-justified label moves no text, so this call adds no invalidation either.
	label->setFrame (URect (0, 0, 77, 10), false);
	label->setName ("abc");
	EXPECT_EQ (label->invalidations, 0);
	EXPECT_EQ (label->getFrame ().rect.getWidth (), 77);
	label->setName ("abcd");
	// The text and the frame both change here, yet the label invalidates itself just once.
	EXPECT_EQ (label->invalidations, 1);
	EXPECT_EQ (label->getFrame ().rect.getWidth (), textWidth (*label, "abcd"));
}

TEST (ULabel, SizeChangeInvalidatesOnlyWhenTheTextPositionFollowsIt)
{
	struct Case
	{
		int32 justification;
		Rect newFrame;  // from (0, 0, 100, 20)
		bool invalidates;
	};
	// The low hex digit is the horizontal side (1 left, 2 right), the high digit the vertical one
	// (1 top, 2 bottom), and a 0 in either centres that direction. Text pinned to the left or top
	// stays put when the opposite edge moves.
	const Case cases[] = {
	    {0x11, Rect (0, 0, 100, 40), false},  // left, top: height change
	    {0x11, Rect (0, 0, 150, 20), false},  // left, top: width change
	    {0x01, Rect (0, 0, 100, 40), true},   // left, centred vertically
	    {0x01, Rect (0, 0, 150, 20), false},
	    {0x10, Rect (0, 0, 150, 20), true},   // top, centred horizontally
	    {0x12, Rect (0, 0, 150, 20), true},   // right edge moves
	    {0x21, Rect (0, 0, 100, 40), true},   // bottom edge moves
	    {0x00, Rect (0, 0, 150, 20), true},   // centred both ways
	    {0x00, Rect (0, 0, 100, 40), true},
	};
	for (const Case& c : cases)
	{
		CountingLabel label (URect (0, 0, 100, 20), "abc", c.justification, 0);
		label.invalidations = 0;
		label.setFrame (URect (c.newFrame), false);
		EXPECT_EQ (label.invalidations > 0, c.invalidates) << "justification " << c.justification;
	}
}

TEST (ULabel, DrawsItsNameWithItsJustification)
{
	EngineLog paths;
	RecordingFactory* factory = new RecordingFactory (paths);
	factory->giveFonts = true;
	setGraphicsFactory (factory);
	factory->release ();
	RecordingEngineDevice* engine = new RecordingEngineDevice;
	UPhysicalDrawDevice* device = new UPhysicalDrawDevice;
	device->setEngineDevice (engine);
	// The engine is still read further down, so the test relies on the device holding a reference
	// of its own.
	engine->release ();
	UWindow window (URect (0, 0, 100, 100), 0, "window");
	window.setDrawDevice (device);
	ULabel* label = new ULabel (URect (10, 10, 60, 30), "Hello", ULabel::kRight | ULabel::kBottom, 0);
	window.addView (label);
	// The rectangle is in the label's own coordinates: a frame of (10, 10, 60, 30) is 50 wide and
	// 20 high.
	label->passRectToSubviews (URect (0, 0, 50, 20));
	ASSERT_EQ (engine->texts.size (), 1u);
	EXPECT_EQ (engine->texts[0], u"Hello");
	const EngineLog text = engine->calls ("drawText");
	ASSERT_EQ (text.size (), 1u);
	EXPECT_EQ (text[0].values[5], double (kAlignRight | kAlignBottom));
	EXPECT_EQ (text[0].values[2], 50.0) << "the whole label area";
	EXPECT_EQ (engine->calls ("clearRect").size (), 0u) << "no background of its own";
	EXPECT_EQ (engine->calls ("drawRect").size (), 0u) << "no background of its own";
	// The window lives on the stack and outlasts this clean-up, so it must let go of the device
	// first. The font cache is emptied while the factory is still installed.
	window.setDrawDevice (nullptr);
	device->release ();
	UFontFaceCache::removeAll ();
	setGraphicsFactory (nullptr);
}

TEST (ULabel, CopyKeepsFontJustificationAndStyle)
{
	ULabel label (URect (0, 0, 10, 10), "abc", ULabel::kRight, ULabel::kAutoHeight);
	// Font, colour and style are set explicitly, so that a copy made with mere defaults would fail
	// the comparisons.
	label.setSchemeFont (1, UColor (0x12, 0x34, 0x56, 0xFFFF), UFont::kBold);
	ULabel* copy = static_cast<ULabel*> (label.clone ());
	EXPECT_EQ (copy->getFont (), label.getFont ());
	EXPECT_EQ (copy->getFont ().getStyle (), UFont::kBold);
	EXPECT_EQ (copy->getFont ().getColor (), UColor (0x12, 0x34, 0x56, 0xFFFF));
	EXPECT_EQ (copy->getJustification (), ULabel::kRight);
	EXPECT_EQ (copy->getStyle (), int32 (ULabel::kAutoHeight));
	EXPECT_STREQ (copy->className (), "ULabel");
	copy->release ();
}

TEST (UBlinkingLabel, HidesInTheFirstHalfOfEachPeriod)
{
	winposix::testing::useTestClock (1000);
	UBlinkingLabel label (URect (0, 0, 10, 10), "blink", 0, 0);
	EXPECT_STREQ (label.className (), "ULabel");
	FMessage idle ("Idle");
	struct Step
	{
		DWORD advance;
		bool shown;
	};
	// 1000 % 500 = 0, 1250 % 500 = 250: hidden; 1251 and 1499: shown.
	const Step steps[] = {{0, false}, {250, false}, {1, true}, {248, true}, {1, false}};
	// The advances add up to clock times 1000, 1250, 1251, 1499 and 1500; at the last one a new
	// period begins and the label is hidden again.
	for (const Step& s : steps)
	{
		winposix::testing::advanceTestClock (s.advance);
		EXPECT_EQ (label.handleMessage (&idle), 1);
		EXPECT_EQ (label.isVisible () || (label.getViewFlags () & UView::kShown), s.shown) << GetTickCount ();
	}
	FMessage other ("Timer");
	EXPECT_EQ (label.handleMessage (&other), 0);
	// The clock is shared by the whole process, so later tests would stand still without this.
	winposix::testing::useRealClock ();
}

TEST (PlatformConversions, ColoursKeepTheHighByteOfEachChannel)
{
	UColor color (0x12FF, 0x3400, 0x56AA, 0x7777);
	// Starting with all bits set shows that the unused top byte is cleared. COLORREF keeps red in
	// the lowest byte, so 0x12, 0x34 and 0x56 become 0x00563412.
	COLORREF ref = 0xFFFFFFFF;
	colorToPlatform (color, ref);
	EXPECT_EQ (ref, COLORREF (0x00563412));
	UColor back (0, 0, 0, 0x7777);
	colorFromPlatform (ref, back);
	EXPECT_EQ (back.red, 0x1200);
	EXPECT_EQ (back.green, 0x3400);
	EXPECT_EQ (back.blue, 0x5600);
	EXPECT_EQ (back.alpha, 0x7777) << "alpha is left as it was";
}

TEST (PlatformConversions, MouseButtonsMapEachFlag)
{
	// The platform's bits cannot be copied through: MK_RBUTTON is 2 and MK_MBUTTON is 16, while
	// here the middle button is 2 and the right one 4. Modifier bits yield no button.
	const std::pair<uint8, uint16> cases[] = {
	    {MK_LBUTTON, 1}, {MK_MBUTTON, 2}, {MK_RBUTTON, 4}, {MK_LBUTTON | MK_RBUTTON, 5}, {MK_SHIFT | MK_CONTROL, 0}};
	for (const auto& [flags, buttons] : cases)
		EXPECT_EQ (mouseButtonsFromPlatform (flags), buttons) << int (flags);
}

TEST (PlatformConversions, RectanglesAndPointsCopyAsTheyAre)
{
	RECT r;
	rectToPlatform (URect (-3, 4, 50, 60), r);
	EXPECT_EQ (r.left, -3);
	EXPECT_EQ (r.bottom, 60);
	URect back;
	rectFromPlatform (r, back);
	EXPECT_EQ (back.rect, Rect (-3, 4, 50, 60));
	POINT p;
	pointToPlatform (UPoint (7, -8), p);
	UPoint q;
	pointFromPlatform (p, q);
	EXPECT_EQ (q.point.x, 7);
	EXPECT_EQ (q.point.y, -8);
}
