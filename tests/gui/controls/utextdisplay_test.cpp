/*
 * Checks what a text display shows and how it lays itself out: field and title rectangles,
 * colours, borders, tooltips, and its answers to clicks, the wheel and dropped text. A test puts a
 * display in the fixture's window, changes its value or style, then either asks it directly or
 * paints it and reads the fills and texts the device recorded. A paint starts a new record, so
 * counts and positions refer to the last one. Changes of a value that resize the display need
 * flush before the frame is read.
 */
#include "gui/controls/utextdisplay.h"

#include "gui/app/idatasource.h"
#include "gui/app/ucolorvalue.h"
#include "gui/app/udesktop.h"
#include "gui/app/udragpack.h"
#include "gui/app/utextvalue.h"

#include "texttesting.h"

using namespace texttest;

namespace {

class TextDisplayTest: public TextFixture
{
protected:
	// Makes a display and adds it to the window. A test that takes it out again with removeView
	// also releases it, as its reference is then the test's to give up.
	UTextDisplay* place (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth)
	{
		auto* display = new UTextDisplay (frame, style, value, title, fieldWidth);
		window->addView (display);
		return display;
	}
};

} // namespace

TEST_F (TextDisplayTest, WithoutValueItOwnsAnEmptyStringValue)
{
	UTextDisplay* display = place (URect (0, 0, 100, 20), 0, nullptr, "", 0);
	UValue* value = display->getValue ();
	ASSERT_NE (value, nullptr);
	EXPECT_TRUE (value->isKindOf ("UStringValue"));
	EXPECT_EQ (value->getRefCount (), 1u) << "the display keeps the only reference";
	String text;
	display->getText (text);
	EXPECT_EQ (wide (text), u"");
	EXPECT_TRUE (display->isKindOf ("UControl"));
	EXPECT_FALSE (display->isPlugTarget ());
}

TEST_F (TextDisplayTest, FieldWidthFollowsTheTitleRules)
{
	int32 titleWidth = widthIn ("label", u"Gain");
	struct Case
	{
		const char* what;
		int32 frameWidth;
		int32 style;
		int32 fieldWidth;
		int32 expected;
	};
	const Case cases[] = {
	    {"a titled field of -1 gets 100 pixels", 300, 0, -1, 100},
	    {"but at most the width less 20", 100, 0, -1, 80},
	    {"size-display leaves room for the title", 300, UTextDisplay::kSizeDisplay, -1, 300 - titleWidth - 6},
	    {"and for both borders", 300, UTextDisplay::kSizeDisplay | UTextDisplay::kBorder, -1,
	     300 - titleWidth - 6 - 2 * kBorder},
	    {"an led border counts one pixel", 300, UTextDisplay::kSizeDisplay | UTextDisplay::kBorder | UTextDisplay::kLed,
	     -1, 300 - titleWidth - 6 - 1},
	    {"a given width stays", 300, 0, 50, 50},
	};
	// With a frame of 300 the limit of 280 is out of reach and the field gets 100; a frame of 100
	// leaves 80. Size-display gives the field what the title and a gap of 6 leave: a title 30 wide
	// would make it 300 - 30 - 6 = 264. The borders come off that.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		UTextDisplay* display = place (URect (0, 0, c.frameWidth, 20), c.style, nullptr, "Gain", c.fieldWidth);
		EXPECT_EQ (display->getFieldWidth (), c.expected);
		// A negative width asks the display to choose, and that choice also sets left alignment.
		if (c.fieldWidth < 0)
		{
			EXPECT_EQ (display->getAlignment (), UTextDisplay::kLeft);
		}
	}

	UTextDisplay* display = place (URect (0, 0, 120, 20), 0, nullptr, "Gain", 50);
	display->setFieldWidth (500);
	EXPECT_EQ (display->getFieldWidth (), 120) << "limited to the frame";

	UTextDisplay* right = place (URect (10, 0, 210, 20), UTextDisplay::kTitleRight | UTextDisplay::kBorder, nullptr,
	                             "Gain", 60);
	// The rectangle is in the display's own coordinates, so the frame's left of 10 doesn't appear.
	// If kBorder were 2, the field would run from 200 - 2 - 60 = 138 to 198.
	EXPECT_EQ (right->getFieldRect ().rect, Rect (200 - kBorder - 60, kBorder, 200 - kBorder, 20 - kBorder));
	// A field width of 0 gives the field the whole rest of the frame, from 6 pixels after the
	// title.
	UTextDisplay* whole = place (URect (0, 0, 200, 20), UTextDisplay::kTitleRight, nullptr, "Gain", 0);
	EXPECT_EQ (whole->getFieldRect ().rect, Rect (titleWidth + 6, 0, 200, 20));
}

TEST_F (TextDisplayTest, SizeDisplayFieldGrowsWithTheFrame)
{
	UTextDisplay* display = place (URect (0, 0, 200, 20), UTextDisplay::kSizeDisplay, nullptr, "Gain", 80);
	// The frame grows by 50 and the field takes it all, 80 + 50 = 130, while the title's side
	// keeps its 120 pixels.
	display->setFrame (URect (0, 0, 250, 20));
	EXPECT_EQ (display->getFieldWidth (), 130);
	EXPECT_EQ (display->getFieldRect ().rect.getWidth (), 130);
}

TEST_F (TextDisplayTest, AnInactiveValueHidesTextAndUnitUnderHideInactive)
{
	UIntValue* value = keep (new UIntValue (0, 10));
	value->setIntValue (5);
	UTextDisplay* display = place (URect (0, 0, 100, 20), UTextDisplay::kHideInactive, value, "", 0);
	display->setUnit (u"dB");
	paint (display);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u"5 dB"}));

	value->setEnabled (false);
	String text;
	display->getText (text);
	EXPECT_EQ (wide (text), u"");
	// A hidden value still draws one text, but an empty one, and the unit goes with it.
	paint (display);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u""}));

	// Without the style an inactive value still shows, in the inactive colour.
	display->setStyle (0);
	paint (display);
	ASSERT_EQ (device->texts.size (), 1u);
	EXPECT_EQ (device->texts[0].text, u"5 dB");
	EXPECT_EQ (device->texts[0].color, kFieldInactive);
}

TEST_F (TextDisplayTest, AutoTooltipShowsTheDisplayedText)
{
	struct Case
	{
		const char* what;
		int32 style;
		const char8* tooltip;
		bool enabled;
		std::u16string expected;
	};
	const Case cases[] = {
	    {"alone", UTextDisplay::kAutoTooltip, "", true, u"hello"},
	    {"before the control's own", UTextDisplay::kAutoTooltip, "tip", true, u"hello - tip"},
	    {"empty while hidden", UTextDisplay::kAutoTooltip | UTextDisplay::kHideInactive, "", false, u""},
	    {"hidden text before the own", UTextDisplay::kAutoTooltip | UTextDisplay::kHideInactive, "tip", false,
	     u" - tip"},
	    {"without the style, only the own", 0, "tip", true, u"tip"},
	};
	// The two parts are joined by a dash with spaces. Hiding the text empties only the first part,
	// so the separator stays before the control's own tooltip.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		UStringValue* value = keep (new UStringValue (u"hello"));
		value->setEnabled (c.enabled);
		UTextDisplay* display = place (URect (0, 0, 100, 20), c.style, value, "", 0);
		display->setTooltip (c.tooltip);
		// The style alone makes the display claim a tooltip, even when the text is hidden and the
		// tooltip comes out empty.
		EXPECT_EQ (display->hasTooltip (), (c.style & UTextDisplay::kAutoTooltip) != 0 || *c.tooltip);
		FString tip;
		display->getTooltip (tip, UPoint (1, 1));
		EXPECT_EQ (wide (tip), c.expected);
	}
}

TEST_F (TextDisplayTest, AutoTextColorContrastsWithTheBackground)
{
	struct Case
	{
		uint32 background;
		int32 style;
		uint32 expected;
	};
	const Case cases[] = {
	    {0xFF101010, UTextDisplay::kAutoTextColor, 0xFFFFFFFF},
	    {0xFFF0F0F0, UTextDisplay::kAutoTextColor, 0xFF000000},
	    // Text of the background's own colour would vanish.
	    {kFieldFore, 0, 0xFF000000},
	    {0xFF101010, 0, kFieldFore},
	};
	// The first two rows let the style pick white on dark and black on light. In the third the
	// background equals the text colour, so black replaces it even without the style.
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.background);
		UTextDisplay* display = place (URect (0, 0, 100, 20), c.style, nullptr, "", 0);
		display->setBackgroundBrush (UBrush (UColor (c.background)));
		EXPECT_EQ (display->getDrawFont ().getColor ().getARGB (), c.expected);
	}
}

TEST_F (TextDisplayTest, BackgroundValueGivesTheFillAndRedrawsOnChange)
{
	UColorValue* background = keep (new UColorValue (UColor (0xFF112233u)));
	UTextDisplay* display = place (URect (0, 0, 100, 20), 0, nullptr, "", 0);
	display->setBackgroundValue (background);
	EXPECT_EQ (background->getRefCount (), 2u);
	paint (display);
	ASSERT_FALSE (device->fills.empty ());
	EXPECT_EQ (device->fills[0].color, 0xFF112233u);

	// The colour goes into the shared value, so everyone who holds that value sees it.
	display->setBackgroundBrush (UBrush (UColor (0xFF445566u)));
	EXPECT_EQ (background->getPackedColor (), 0xFF445566u) << "the brush recolours the value it has";
	window->removeView (display);
	display->release ();
	EXPECT_EQ (background->getRefCount (), 1u);
}

TEST_F (TextDisplayTest, DrawingPutsFrameTitleAndTextInPlace)
{
	UStringValue* value = keep (new UStringValue (u"abc"));
	UTextDisplay* display = place (URect (0, 0, 200, 20), UTextDisplay::kBorder, value, "Gain", 100);
	paint (display);
	// The title is drawn first, so texts[0] is the title and texts[1] the value's text.
	ASSERT_EQ (device->texts.size (), 2u);
	EXPECT_EQ (device->texts[1].inset, 1) << "centred text in a border";
	EXPECT_EQ (device->texts[1].alignment, 0);
	display->setAlignment (UTextDisplay::kLeft);
	paint (display);
	ASSERT_FALSE (device->fills.empty ());
	// The field's 100 pixels are the text area and the borders come on top. With a kBorder of 2
	// the fill would span 0 to 104, the text 2 to 102, and the title would start at 104.
	EXPECT_EQ (device->fills[0].rect, Rect (0, 0, 100 + 2 * kBorder, 20)) << "the data field round the text";
	ASSERT_EQ (device->texts.size (), 2u);
	EXPECT_EQ (device->texts[0].text, u"Gain");
	EXPECT_EQ (device->texts[0].rect.left, 100 + 2 * kBorder);
	EXPECT_EQ (device->texts[0].color, kLabel);
	EXPECT_EQ (device->texts[1].text, u"abc");
	EXPECT_EQ (device->texts[1].rect, Rect (kBorder, kBorder, kBorder + 100, 20 - kBorder));
	EXPECT_EQ (device->texts[1].inset, 5) << "left-aligned text in a border";
	EXPECT_EQ (device->texts[1].color, kFieldFore);

	// With "nodraw" only the frame and the title.
	display->setStyle (UTextDisplay::kBorder | UTextDisplay::kNoDraw);
	paint (display);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u"Gain"}));
	ASSERT_EQ (device->fills.size (), 1u) << "only the data field's own fill";
	EXPECT_EQ (device->fills[0].rect, Rect (0, 0, 100 + 2 * kBorder, 20));

	// "allcaps" reaches text and title.
	display->setStyle (UTextDisplay::kAllCaps);
	// setStyle replaces the whole style, so border and nodraw are gone and the text is drawn
	// again.
	paint (display);
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u"GAIN", u"ABC"}));
}

TEST_F (TextDisplayTest, TheBorderIsTheSchemesDataFieldPlainFrameOrInactiveField)
{
	constexpr uint32 kDialogBack = 0xFF405060;
	UScheme::getMainScheme ()->setColor (UScheme::getColorNameIndex ("dialogback"), UColor (kDialogBack), 0);
	struct Case
	{
		const char8* what;
		int32 style;
		bool enabled;
		uint32 fill;  // of the border's rectangle; 0 for none
	};
	const Case cases[] = {
	    {"an enabled field", UTextDisplay::kBorder | UTextDisplay::kNoDraw, true, kFieldBack},
	    {"a disabled field", UTextDisplay::kBorder | UTextDisplay::kNoDraw, false, kDialogBack},
	    {"a transparent field's plain frame", UTextDisplay::kBorder | UTextDisplay::kNoDraw | UTextDisplay::kTransparent,
	     true, 0},
	    {"no border", UTextDisplay::kNoDraw, true, 0},
	};
	// Each row has kNoDraw, so a recorded fill can come only from the border. A disabled field
	// takes the dialog's background; a transparent or borderless one fills nothing.
	for (const Case& c : cases)
	{
		UStringValue* value = keep (new UStringValue (u"abc"));
		value->setEnabled (c.enabled);
		UTextDisplay* display = place (URect (0, 0, 100, 20), c.style, value, "", 0);
		paint (display);
		if (c.fill)
		{
			ASSERT_EQ (device->fills.size (), 1u) << c.what;
			EXPECT_EQ (device->fills[0].rect, Rect (0, 0, 100, 20)) << c.what;
			EXPECT_EQ (device->fills[0].color, c.fill) << c.what;
		}
		else
			EXPECT_TRUE (device->fills.empty ()) << c.what;
		window->removeView (display);
		display->release ();
	}
}

TEST_F (TextDisplayTest, ShowDefaultColoursTheDefaultValue)
{
	UIntDefValue* value = keep (new UIntDefValue (0, 10, 3));
	value->setIntValue (3);
	UTextDisplay* display = place (URect (0, 0, 100, 20), UTextDisplay::kShowDefault, value, "", 0);
	// The colour follows the value without a paint in between.
	EXPECT_EQ (display->getDrawFont ().getColor ().getARGB (), kDefaultText);
	value->setIntValue (4);
	EXPECT_EQ (display->getDrawFont ().getColor ().getARGB (), kFieldFore);
}

TEST_F (TextDisplayTest, AutoWidthFollowsTheText)
{
	UStringValue* value = keep (new UStringValue (u"ab"));
	UTextDisplay* display = place (URect (10, 0, 20, 20), UTextDisplay::kAutoWidth, value, "", 0);
	value->setString (u"abcdef");
	// The width is read after flush, so that a pending update has run.
	flush ();
	URect bounds;
	UFont font (display->getDrawFont ());
	font.getStringBounds (u"abcdef", bounds);
	EXPECT_EQ (display->getFrame ().rect.left, 10);
	EXPECT_EQ (display->getFrame ().rect.getWidth (), bounds.rect.getWidth ());

	// Shortening wins over auto-sizing.
	display->setStyle (UTextDisplay::kAutoWidth | UTextDisplay::kFitString);
	// Twice as long as before, so an unchanged width shows that the frame was not refitted.
	value->setString (u"abcdefghijkl");
	flush ();
	EXPECT_EQ (display->getFrame ().rect.getWidth (), bounds.rect.getWidth ());
}

TEST_F (TextDisplayTest, TheWheelNeverChangesTheValue)
{
	UIntValue* value = keep (new UIntValue (0, 10));
	// Starts at 5 so that a step of 3 in either direction would stay inside 0 to 10 and show.
	value->setIntValue (5);
	UTextDisplay* display = place (URect (0, 0, 100, 20), 0, value, "", 0);
	FMessage* wheel = new FMessage ("Wheel");
	wheel->setInt64 ("Axis", 1);
	wheel->setFloat ("Distance", 3.0);
	EXPECT_EQ (display->handleMessage (wheel), 0);
	wheel->release ();
	EXPECT_EQ (value->getIntValue (), 5);
}

TEST_F (TextDisplayTest, AClickGoesToTheOwnerOfAnEnabledValue)
{
	Owner* owner = keep (new Owner);
	UStringValue* value = keep (new UStringValue (u"x"));
	value->setOwner (owner, 42, false);
	UTextDisplay* display = place (URect (0, 0, 100, 20), 0, value, "", 0);
	EXPECT_TRUE (display->mouseDown (UPoint (5, 5)));
	ASSERT_EQ (owner->received, (std::vector<std::string> {"TD Mouse Down"}));
	EXPECT_EQ (owner->lastTag, 42);
	EXPECT_EQ (owner->lastControl, display);

	value->setEnabled (false);
	EXPECT_FALSE (display->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (owner->received.size (), 1u);
}

TEST_F (TextDisplayTest, SetTextReachesOnlyAnEnabledValue)
{
	UIntValue* value = keep (new UIntValue (0, 100));
	UTextDisplay* display = place (URect (0, 0, 100, 20), 0, value, "", 0);
	display->setText (u"42");
	EXPECT_EQ (value->getIntValue (), 42);
	value->setEnabled (false);
	display->setText (u"7");
	EXPECT_EQ (value->getIntValue (), 42);
}

TEST_F (TextDisplayTest, DroppedTextBecomesTheTextOnlyWithAcceptDrop)
{
	// Stays null when a desktop already exists, and deleting null at the end does nothing, so only
	// a desktop made here is destroyed.
	UDesktop* desktop = gDesktop ? nullptr : new UDesktop;
	// Shown as a view only: drags go to visible views.
	window->UView::show ();
	// The cast gives both list elements the type int32, which the loop's initializer list needs.
	for (int32 style : {static_cast<int32> (UTextDisplay::kAcceptDrop), 0})
	{
		UTextDisplay* display = place (URect (10, 10, 110, 30), style, nullptr, "", 0);
		display->setText (u"old");
		IDataContainer* data = createDataContainer ();
		data->setText (String (u"dropped"));
		UDragPack* pack = UDragPack::beginWindowDrag (data, window, UPoint ());
		ASSERT_NE (pack, nullptr);
		UPoint where (5, 5);
		// The drag works in screen coordinates, so the point inside the display is converted
		// first.
		display->localToScreen (where);
		pack->dragOver (where, 0, false);
		bool accepts = style != 0;
		// Target and cursor must be read before the drop, because the drop ends the drag and
		// resets both the cursor and the current pack.
		EXPECT_EQ (pack->getTarget () == display, accepts);
		EXPECT_EQ (gDesktop->getCursorOwner () == display, accepts) << "the copy cursor while text is over it";
		EXPECT_EQ (pack->drop (where, 0), accepts ? 2 : 0) << "a copy";
		String text;
		display->getText (text);
		EXPECT_EQ (wide (text), accepts ? u"dropped" : u"old");
		EXPECT_NE (gDesktop->getCursorOwner (), display) << "reset on leaving";
		EXPECT_EQ (UDragPack::currentPack, nullptr);
		window->removeView (display);
		display->release ();
	}
	delete desktop;
}
