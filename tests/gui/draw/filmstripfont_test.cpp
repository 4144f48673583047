#include "gui/draw/ufilmstrip.h"

#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ufont.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_draw;

namespace {

class FilmStripFontTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		setGraphicsFactory (nullptr);
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
};

} // namespace

TEST_F (FilmStripFontTest, FramesFollowOrientationAndPosition)
{
	UBitmap* strip = new UBitmap (UPoint (10, 31));
	UFilmStrip vertical (strip, 3, UFilmStrip::kVertical, 50, 2);
	EXPECT_EQ (vertical.getWidth (), 10);
	EXPECT_EQ (vertical.getHeight (), 10);  // the last pixel row belongs to no frame
	EXPECT_EQ (vertical.getBitmap (), strip);
	URect frame;
	struct
	{
		float position;
		int32 top;
	} positions[] = {{0.0f, 0}, {0.24f, 0}, {0.25f, 10}, {0.75f, 20}, {7.0f, 20}, {-1.0f, 0}, {NAN, 0}};
	for (auto p : positions)
	{
		vertical.getFrameRectAt (frame, p.position);
		EXPECT_EQ (frame.rect, Rect (0, p.top, 10, p.top + 10)) << p.position;
	}

	UFilmStrip horizontal (strip, 0, UFilmStrip::kHorizontal, 0, 0);
	EXPECT_EQ (horizontal.getFrameCount (), 1);
	UFilmStrip five (strip, 5, UFilmStrip::kHorizontal, 0, 0);
	EXPECT_EQ (five.getWidth (), 2);
	EXPECT_EQ (five.getHeight (), 31);
	five.getFrameRect (frame, 4);
	EXPECT_EQ (frame.rect, Rect (8, 0, 10, 31));

	UFilmStrip* copy = static_cast<UFilmStrip*> (five.clone ());
	EXPECT_EQ (copy->getStrip (), strip);
	EXPECT_EQ (strip->getRefCount (), 5);
	copy->release ();
	strip->release ();
}

TEST_F (FilmStripFontTest, BitmapFontMeasuresByItsCellsAndAdvances)
{
	UBitmap* glyphs = new UBitmap (UPoint (950, 40));
	UBitmapFont* font = UBitmapFont::create (glyphs, u"standard", 95, 0);
	EXPECT_EQ (font->getCellWidth (), 10);
	EXPECT_EQ (font->getCellHeight (), 40);
	EXPECT_EQ (font->getStringWidth (u"AB"), 20);
	font->setDisplayHeight (20);
	EXPECT_EQ (font->getStringWidth (u"AB"), 10);
	font->setAdvanceFactor ('A', 0.55f);
	EXPECT_EQ (font->getAdvance ('A'), 5);

	// U+0161 has the low byte of "a": the later character takes the glyph.
	UBitmapFont* own = UBitmapFont::create (glyphs, u"ab\u0161", 3, 4);
	EXPECT_EQ (own->getGlyphIndex ('a'), 2);
	EXPECT_EQ (own->getGlyphIndex ('b'), 1);
	EXPECT_EQ (own->countGlyphs (), 3);
	EXPECT_EQ (own->getAdvance ('z'), 4);
	EXPECT_EQ (own->getCellHeight (), 40);

	// Texts beyond 8 bits go to the fallback font when there is one.
	EXPECT_FALSE (own->needsFallback (u"\u0161"));
	own->setFallbackFont (UFont (u"Any", 10, 0, 0, 1.0f));
	EXPECT_TRUE (own->needsFallback (u"a\u0161"));
	EXPECT_FALSE (own->needsFallback (u"ab"));
	EXPECT_EQ (own->getStringWidth (u"\u0161\u0161"), 20);  // two characters of size 10 without a face

	UBitmapFont* copy = static_cast<UBitmapFont*> (own->clone ());
	EXPECT_NE (copy->getFallbackFont (), own->getFallbackFont ());
	EXPECT_EQ (*copy->getFallbackFont (), *own->getFallbackFont ());
	copy->release ();
	own->release ();
	font->release ();
	glyphs->release ();
}
