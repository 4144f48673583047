/*
 * Checks how a strip of frames is cut up, drawn and scaled, and how snapped sizes and bitmap font
 * widths come out, using bitmaps held in memory. A frame's length is strip length divided by frame
 * count in whole pixels, and the remainder belongs to no frame. Two rules turn a fraction into
 * frames: a position picks one frame by rounding, while a leading fraction counts whole frames and
 * cuts off the rest. The fixture expects no memory bitmap to be alive in TearDown, so each test
 * must release what it makes.
 */
#include "gui/draw/ufilmstrip.h"

#include "gui/draw/bitmapfilterfactory.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscaledbitmapholder.h"
#include "bitmapengine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_draw;

namespace {

// Bitmaps in memory, scaled by the system's own filters.
class ScalingFactory: public BitmapFactory
{
public:
	explicit ScalingFactory (EngineLog& log) : BitmapFactory (log), realFilters (new BitmapFilterFactory (this)) {}
	~ScalingFactory () override { realFilters->release (); }
	// Adds no reference for the caller; the one taken in the constructor is given back in the
	// destructor.
	IBitmapFilterFactory* getBitmapFilterFactory () override { return realFilters; }

	BitmapFilterFactory* realFilters;
};

class FilmStripFontTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new ScalingFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		setGraphicsFactory (nullptr);
		// The count is shared by all memory bitmaps, so one forgotten release in a test of this
		// fixture shows up here.
		EXPECT_EQ (MemoryBitmap::alive, 0) << "a bitmap reference leaked";
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
};

// Notes the bitmap draws it is asked for.
class DrawNotingDevice: public UPhysicalDrawDevice
{
public:
	struct Draw
	{
		UBitmap* bitmap;
		Rect source;
		Rect dest;
		int16 mode;
		bool operator== (const Draw&) const = default;
	};
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& dest, int16 mode) override
	{
		draws.push_back ({bitmap, source.rect, dest.rect, mode});
	}
	std::vector<Draw> draws;
};

MemoryBitmap* pixelsOf (UBitmap* bitmap)
{
	return asMemory (bitmap->getPlatformBitmap ());
}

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
	// The expected index is position * (count - 1), rounded and held between 0 and 2: 0.24 * 2 =
	// 0.48 gives 0, 0.25 * 2 = 0.5 gives 1 and 0.75 * 2 = 1.5 gives 2. NAN selects the first
	// frame.
	for (auto p : positions)
	{
		vertical.getFrameRectAt (frame, p.position);
		EXPECT_EQ (frame.rect, Rect (0, p.top, 10, p.top + 10)) << p.position;
	}

	// A count of 0 is taken as one frame over the whole strip.
	UFilmStrip horizontal (strip, 0, UFilmStrip::kHorizontal, 0, 0);
	EXPECT_EQ (horizontal.getFrameCount (), 1);
	UFilmStrip five (strip, 5, UFilmStrip::kHorizontal, 0, 0);
	EXPECT_EQ (five.getWidth (), 2);
	EXPECT_EQ (five.getHeight (), 31);
	five.getFrameRect (frame, 4);
	EXPECT_EQ (frame.rect, Rect (8, 0, 10, 31));

	UFilmStrip* copy = static_cast<UFilmStrip*> (five.clone ());
	EXPECT_EQ (copy->getStrip (), strip);
	// One reference is the test's own; vertical, horizontal, five and copy hold one each. The
	// strips on the stack drop theirs at the end of the test, after the release below.
	EXPECT_EQ (strip->getRefCount (), 5);
	copy->release ();
	strip->release ();
}

TEST_F (FilmStripFontTest, LeftOverPixelsBelongToNoFrame)
{
	UBitmap* pixels = new UBitmap (UPoint (30, 100));
	UFilmStrip three (pixels, 3, UFilmStrip::kVertical, 0, 0);
	EXPECT_EQ (three.getWidth (), 30);
	EXPECT_EQ (three.getHeight (), 33);
	URect frame;
	three.getFrameRect (frame, 2);
	EXPECT_EQ (frame.rect, Rect (0, 66, 30, 99));  // row 99 is in no frame
	three.getLeadingFramesRect (frame, 1.0f);
	EXPECT_EQ (frame.rect, Rect (0, 0, 30, 99));

	UFilmStrip four (pixels, 4, UFilmStrip::kVertical, 0, 0);
	// 0.5 * 3 = 1.5 rounds up to frame 2, while 1.7 and -1 are pulled to the last and first frame.
	const std::pair<float, int32> positions[] = {{0.5f, 2}, {1.7f, 3}, {-1.0f, 0}};
	for (auto [position, index] : positions)
	{
		four.getFrameRectAt (frame, position);
		EXPECT_EQ (frame.rect, Rect (0, 25 * index, 30, 25 * index + 25)) << position;
	}

	UFilmStrip one (pixels, 0, UFilmStrip::kVertical, 0, 0);
	EXPECT_EQ (one.getFrameCount (), 1);
	EXPECT_EQ (one.getHeight (), 100);
	one.getFrameRectAt (frame, 1.0f);
	EXPECT_EQ (frame.rect, Rect (0, 0, 30, 100));
	pixels->release ();
}

TEST_F (FilmStripFontTest, LeadingFramesAreWholeFramesFromTheStart)
{
	UBitmap* pixels = new UBitmap (UPoint (100, 30));
	struct Case
	{
		int32 orientation;
		int32 frames;
		float fraction;
		Rect expected;
	} cases[] = {
	    {UFilmStrip::kHorizontal, 4, 0.5f, Rect (0, 0, 50, 30)},
	    {UFilmStrip::kHorizontal, 4, 0.74f, Rect (0, 0, 50, 30)},  // 2.96 frames: 2
	    {UFilmStrip::kHorizontal, 3, 1.0f, Rect (0, 0, 99, 30)},
	    {UFilmStrip::kHorizontal, 4, 0.0f, Rect (0, 0, 0, 30)},
	    {UFilmStrip::kVertical, 3, 0.7f, Rect (0, 0, 100, 20)},
	    {UFilmStrip::kHorizontal, 4, NAN, Rect (0, 0, 0, 30)},
	    {UFilmStrip::kHorizontal, 4, 5.0f, Rect (0, 0, 100, 30)},
	};
	// The number of frames is fraction * count, cut off: 0.7 * 3 = 2.1 gives two frames of 10
	// rows, so 20. With no frame the rectangle keeps its full extent across the strip and is 0
	// wide but 30 high.
	for (const Case& c : cases)
	{
		UFilmStrip strip (pixels, c.frames, c.orientation, 0, 0);
		URect leading;
		strip.getLeadingFramesRect (leading, c.fraction);
		EXPECT_EQ (leading.rect, c.expected) << c.orientation << " " << c.frames << " " << c.fraction;
	}
	pixels->release ();
}

TEST_F (FilmStripFontTest, FramesAreDrawnFromTheStripUnscaledStretchedOrLeading)
{
	UBitmap* pixels = new UBitmap (UPoint (30, 100));
	UFilmStrip strip (pixels, 4, UFilmStrip::kVertical, 0, 0);
	DrawNotingDevice port;
	strip.drawFrame (port, UPoint (5, 6), 1, 3);
	strip.drawFrameAt (port, UPoint (0, 0), 0.5f, 0);
	// Position 1.0 picks the last frame, rows 75 to 100, and stretches it to 60 x 50: right is 10
	// + 60 and bottom 20 + 50.
	strip.drawFrameScaled (port, UPoint (10, 20), UPoint (60, 50), 1.0f, 5);
	strip.drawLeadingFrames (port, nullptr, 0.5f);
	const UPoint offset (7, -3);
	// 0.25 * 4 is one frame of 25 rows, so the bottom is 25 - 3 = 22. A null offset, as above,
	// moves nothing.
	strip.drawLeadingFrames (port, &offset, 0.25f);
	using Draw = DrawNotingDevice::Draw;
	EXPECT_EQ (port.draws, (std::vector<Draw> {
	                           {pixels, Rect (0, 25, 30, 50), Rect (5, 6, 35, 31), 3},
	                           {pixels, Rect (0, 50, 30, 75), Rect (0, 0, 30, 25), 0},
	                           {pixels, Rect (0, 75, 30, 100), Rect (10, 20, 70, 70), 5},
	                           {pixels, Rect (0, 0, 30, 50), Rect (0, 0, 30, 50), 0},
	                           {pixels, Rect (0, 0, 30, 25), Rect (7, -3, 37, 22), 0},
	                       }));

	UFilmStrip empty (nullptr, 4, UFilmStrip::kVertical, 0, 0);
	port.draws.clear ();
	empty.drawFrameScaled (port, UPoint (0, 0), UPoint (10, 10), 0.0f, 0);
	empty.drawLeadingFrames (port, nullptr, 1.0f);
	EXPECT_TRUE (port.draws.empty ());
	EXPECT_EQ (empty.createScaledCopy (Point (10, 10), 1), nullptr);
	pixels->release ();
}

TEST_F (FilmStripFontTest, ScaledCopyScalesEveryFrameIntoItsPlace)
{
	const uint32 colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
	for (int32 orientation : {int32 (UFilmStrip::kVertical), int32 (UFilmStrip::kHorizontal)})
	{
		SCOPED_TRACE (orientation);
		const bool horizontal = orientation == UFilmStrip::kHorizontal;
		// Frames of 2 x 3 in one colour each, and a left-over pixel row or column.
		UBitmap* pixels = new UBitmap (horizontal ? UPoint (7, 3) : UPoint (2, 10));
		MemoryBitmap* memory = pixelsOf (pixels);
		// One colour for each frame makes mixing visible: if the strip were scaled as a whole, a
		// filter could blend neighbouring frames at their border and the exact comparison below
		// would fail.
		for (int32 i = 0; i < 3; i++)
			for (int32 y = 0; y < 3; y++)
				for (int32 x = 0; x < 2; x++)
					memory->at (horizontal ? i * 2 + x : x, horizontal ? y : i * 3 + y) = colours[i];
		UFilmStrip strip (pixels, 3, orientation, 40, 2);
		// The strip holds its own reference, so the bitmap lives on for the scaling.
		pixels->release ();

		UBitmap* copy = strip.createScaledCopy (Point (4, 5), 1);
		ASSERT_NE (copy, nullptr);
		ASSERT_TRUE (copy->isKindOf (UFilmStrip::classID ()));
		auto* scaled = static_cast<UFilmStrip*> (copy);
		EXPECT_EQ (scaled->getFrameCount (), 3);
		EXPECT_EQ (scaled->getOrientation (), orientation);
		EXPECT_EQ (scaled->getInterval (), 40);
		EXPECT_EQ (scaled->getCurrentFrame (), 2);
		EXPECT_EQ (scaled->getWidth (), 4);
		EXPECT_EQ (scaled->getHeight (), 5);
		MemoryBitmap* result = pixelsOf (scaled->getStrip ());
		ASSERT_NE (result, nullptr);
		// The result has room for exactly three frames of 4 x 5, without left-over pixels: 3 * 4 =
		// 12 across or 3 * 5 = 15 down.
		EXPECT_EQ (result->width, horizontal ? 12 : 4);
		EXPECT_EQ (result->height, horizontal ? 5 : 15);
		for (int32 i = 0; i < 3; i++)
			for (int32 y = 0; y < 5; y++)
				for (int32 x = 0; x < 4; x++)
					EXPECT_EQ (result->at (horizontal ? i * 4 + x : x, horizontal ? y : i * 5 + y), colours[i])
					    << "frame " << i << " at " << x << ", " << y;
		copy->release ();
	}
}

TEST_F (FilmStripFontTest, ScaledCopyFailsWithoutAWayToScale)
{
	UBitmap* pixels = new UBitmap (UPoint (4, 8));
	UFilmStrip strip (pixels, 2, UFilmStrip::kVertical, 0, 0);
	pixels->release ();
	EXPECT_EQ (strip.createScaledCopy (Point (0, 4), 1), nullptr);
	// Switched off only now, because the strip's own bitmap had to be made first.
	factory->giveBitmaps = false;  // no bitmap for the result
	EXPECT_EQ (strip.createScaledCopy (Point (2, 2), 1), nullptr);
}

TEST (ScaledBitmapHolder, SnapSizeRaisesTheSnappedSidesToTheNextCell)
{
	struct Case
	{
		int32 flags;
		Point size;
		Point expected;
	} cases[] = {
	    {3, Point (40, 64), Point (64, 96)},          // a multiple grows by a whole cell
	    {1 | 4, Point (17, 50), Point (32, 20)},      // cell 16, natural height
	    {2, Point (17, 50), Point (10, 64)},          // natural width
	    {0, Point (17, 50), Point (17, 50)},
	    {3 | 16, Point (1, 64), Point (64, 128)},     // cell 64
	    {3 | 16 | 8, Point (1, 64), Point (32, 96)},  // 8 keeps the cell at 32
	    {3 | 16 | 4, Point (1, 16), Point (16, 32)},  // 4 wins
	};
	// Flags 1 and 2 snap the width and the height; the cell is 32 unless flag 4 makes it 16 or
	// flag 16 makes it 64. A snapped side becomes (side / cell + 1) * cell in whole numbers, so 40
	// gives 64 and 64 gives 96. If just one side is snapped, the other takes the natural size from
	// Point (10, 20); with no flag both stay.
	for (const Case& c : cases)
	{
		Point size = c.size;
		UScaledBitmapHolder::snapSize (c.flags, Point (10, 20), size);
		EXPECT_EQ (size, c.expected) << c.flags << ": " << c.size.x << " x " << c.size.y;
	}
}

TEST_F (FilmStripFontTest, BitmapFontMeasuresByItsCellsAndAdvances)
{
	UBitmap* glyphs = new UBitmap (UPoint (950, 40));
	UBitmapFont* font = UBitmapFont::create (glyphs, u"standard", 95, 0);
	EXPECT_EQ (font->getCellWidth (), 10);
	EXPECT_EQ (font->getCellHeight (), 40);
	EXPECT_EQ (font->getStringWidth (u"AB"), 20);
	// The cells are 950 / 95 = 10 wide and 40 high. Half the height halves the width of two cells
	// from 20 to 10.
	font->setDisplayHeight (20);
	EXPECT_EQ (font->getStringWidth (u"AB"), 10);
	// 0.55 of the cell width 10 is 5.5, cut to 5. The display height does not enter, or the result
	// would be 2.
	font->setAdvanceFactor ('A', 0.55f);
	EXPECT_EQ (font->getAdvance ('A'), 5);

	// U+0161 has the low byte of "a": the later character takes the glyph.
	UBitmapFont* own = UBitmapFont::create (glyphs, u"ab\u0161", 3, 4);
	EXPECT_EQ (own->getGlyphIndex ('a'), 2);
	EXPECT_EQ (own->getGlyphIndex ('b'), 1);
	EXPECT_EQ (own->countGlyphs (), 3);
	// There is no glyph for z, so it advances by the 4 given to create.
	EXPECT_EQ (own->getAdvance ('z'), 4);
	EXPECT_EQ (own->getCellHeight (), 40);

	// Texts beyond 8 bits go to the fallback font when there is one.
	EXPECT_FALSE (own->needsFallback (u"\u0161"));
	own->setFallbackFont (UFont (u"Any", 10, 0, 0, 1.0f));
	EXPECT_TRUE (own->needsFallback (u"a\u0161"));
	EXPECT_FALSE (own->needsFallback (u"ab"));
	EXPECT_EQ (own->getStringWidth (u"\u0161\u0161"), 20);  // two characters of size 10 without a face

	UBitmapFont* copy = static_cast<UBitmapFont*> (own->clone ());
	// The clone has a font object of its own with equal values, so releasing the copy leaves the
	// fallback of own alone.
	EXPECT_NE (copy->getFallbackFont (), own->getFallbackFont ());
	EXPECT_EQ (*copy->getFallbackFont (), *own->getFallbackFont ());
	copy->release ();
	own->release ();
	font->release ();
	glyphs->release ();
}
