#include "gui/controls/ubitmaptextdisplay.h"

#include "gui/app/utextvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapfont.h"

#include "texttesting.h"

#include <gtest/gtest.h>

using namespace texttest;

namespace bitmaptextdisplay_test {

// Measures every character as 7 pixels and notes what it draws.
class SevenPixelFont: public UBitmapFont
{
public:
	int32 getStringWidth (const char16* text) override { return 7 * int32 (std::u16string (text).size ()); }
	void measureString (const char16* text, URect& rect, int32) override
	{
		rect.rect.right = rect.rect.left + getStringWidth (text);
		rect.rect.bottom = rect.rect.top + 10;
	}
	void drawStringInRect (const char16* text, UDrawDevice&, const URect&, int32, int32 margin, int32) override
	{
		drawn.push_back (text);
		lastMargin = margin;
	}
	std::vector<std::u16string> drawn;
	int32 lastMargin = -1;
};

class BitmapTextDisplayTest: public TextFixture
{
protected:
	void SetUp () override
	{
		TextFixture::SetUp ();
		font = keep (new SevenPixelFont);
	}
	SevenPixelFont* font = nullptr;
};

std::u16string shortened (UBitmapTextDisplay& display, const char16* text, int32 width, bool* answer = nullptr)
{
	String s (text);
	bool result = display.shortenText (s, URect (0, 0, width, 10));
	if (answer)
		*answer = result;
	return wide (s);
}

TEST_F (BitmapTextDisplayTest, SevenCharactersAreNeverShortened)
{
	UBitmapTextDisplay display (URect (0, 0, 10, 10), UTextDisplay::kFitString, nullptr, font, "t", 0);
	bool answer = true;
	EXPECT_EQ (shortened (display, u"abcdefg", 1, &answer), u"abcdefg");
	EXPECT_FALSE (answer);
}

TEST_F (BitmapTextDisplayTest, FitStringGivesUpTheMiddleStepByStep)
{
	UBitmapTextDisplay display (URect (0, 0, 10, 10), UTextDisplay::kFitString, nullptr, font, "t", 0);
	struct Case
	{
		int32 width;
		const char16* expected;
	};
	// Ten characters are 70 pixels; a candidate must be narrower than the room.
	for (Case c : {Case {70, u"abcdefghij"}, Case {64, u"abc...hij"}, Case {63, u"ab...ij"}, Case {50, u"ab...ij"},
	               Case {36, u"a...j"}, Case {29, u"...j"}, Case {28, u"abcdefghij"}})
	{
		bool answer = false;
		EXPECT_EQ (shortened (display, u"abcdefghij", c.width, &answer), c.expected) << c.width;
		EXPECT_TRUE (answer);
	}
}

TEST_F (BitmapTextDisplayTest, DrawingShortensWithinTheInsetRoomAndSpacesBy4)
{
	UStringValue* value = keep (new UStringValue (u"abcdefghij"));
	auto* display = new UBitmapTextDisplay (URect (0, 0, 68, 10), UTextDisplay::kFitString, value, font, "t", 0);
	window->addView (display);
	paint (display);
	// 64 pixels of room left of the 4-pixel inset.
	ASSERT_EQ (font->drawn.size (), 1u);
	EXPECT_EQ (font->drawn[0], u"abc...hij");
	EXPECT_EQ (font->lastMargin, 4);
}

TEST_F (BitmapTextDisplayTest, ADisplayWithoutValueShowsItsTitle)
{
	auto* display = new UBitmapTextDisplay (URect (0, 0, 100, 10), 0, nullptr, font, "Title", 0);
	window->addView (display);
	paint (display);
	ASSERT_EQ (font->drawn.size (), 1u);
	EXPECT_EQ (font->drawn[0], u"Title");
}

TEST_F (BitmapTextDisplayTest, SizeDisplayFitsTheFrameToTheText)
{
	auto* display = new UBitmapTextDisplay (URect (0, 0, 10, 10), UTextDisplay::kSizeDisplay, nullptr, font, "", 0);
	window->addView (display);
	display->setText (u"abcd");
	// 28 pixels of text plus 4.
	EXPECT_EQ (display->getFrame ().rect.getWidth (), 32);
}

TEST_F (BitmapTextDisplayTest, ARotatingDisplayDrawsNothingUntilAttached)
{
	auto* display = new UBitmapRotateTextDisplay (URect (0, 0, 40, 12), UBitmapTextDisplay::kRotate90, nullptr, font,
	                                              "abc", 0);
	display->draw (URect (0, 0, 40, 12));
	EXPECT_EQ (display->getRotatedImage (), nullptr);
	EXPECT_TRUE (font->drawn.empty ());
	window->addView (display);
	if (!display->isAttached ())
		display->attachedToWindow (window);
	ASSERT_NE (display->getRotatedImage (), nullptr);
	EXPECT_EQ (display->getAngle (), 90);
	if (display->getRotatedImage ()->isValid ())
	{
		// Rendered upright as 12 x 40, then turned back into the view's shape.
		EXPECT_EQ (display->getRotatedImage ()->getWidth (), 40);
		EXPECT_EQ (display->getRotatedImage ()->getHeight (), 12);
	}
}

TEST_F (BitmapTextDisplayTest, CopiesHoldTheirOwnFontReference)
{
	UBitmapTextDisplay display (URect (0, 0, 10, 10), 0, nullptr, font, "t", 0);
	uint32 before = font->addRef () - 1;
	font->release ();
	auto* copy = static_cast<UBitmapTextDisplay*> (display.clone ());
	EXPECT_EQ (copy->getBitmapFont (), font);
	EXPECT_EQ (font->addRef () - 1, before + 1);
	font->release ();
	copy->release ();
	EXPECT_TRUE (copy != nullptr);
	EXPECT_TRUE (display.isKindOf ("UTextDisplay"));
}

} // namespace bitmaptextdisplay_test
