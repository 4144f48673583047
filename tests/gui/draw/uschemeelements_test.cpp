/*
 * Draws scheme elements into a small GDI bitmap and compares the pixels as rows of letters. A test
 * gets its scheme from makeScheme and a fresh device from drawInto, draws, and then calls picture,
 * which ends the drawing before it reads the bitmap. Because every standard colour has its own RGB
 * value, a letter tells which table entry painted a pixel. The fixture owns the scheme, device and
 * bitmap; each drawInto replaces the last two, so a picture has to be taken before the next one
 * starts.
 */
#include "gui/draw/uscheme.h"

#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/usystemscheme.h"
#include "gui/os/win/gdibitmap.h"
#include "gui/os/win/gdifactory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Has no alpha, to match what rgbAt returns; code that paints with it adds 0xFF000000.
constexpr uint32 kBackground = 0xFFFFFF;

// Standard colour i is 0xFF (10 + 5 i) 40 80: every index its own colour.
uint32 colourOf (int32 index)
{
	// The highest index, 39, gives 10 + 195 = 205, which still fits the red byte. Green is fixed
	// at 0x40, so no entry can equal the white background.
	return uint32 (10 + 5 * index) << 16 | 0x4080;
}

// A scheme whose standard colours are all different, drawing through a
// physical device into a GDI bitmap; pixels read back as one letter per
// colour index the test names ('.' for the background, '?' for any other).
class SchemeDrawing: public ::testing::Test
{
protected:
	SchemeDrawing () : factory (new Graphics::GdiFactory) {}
	~SchemeDrawing () override
	{
		// The device goes before the bitmap it draws into, and the factory that made its engine
		// device goes last.
		endDrawing ();
		if (bitmap)
			bitmap->release ();
		if (scheme)
			scheme->release ();
		factory->release ();
	}

	// Returns the concrete type so that a test can call what only a derived scheme has. The
	// fixture keeps the reference, and the slot holds one scheme, so call this once per test.
	template <class Scheme>
	Scheme* makeScheme ()
	{
		auto* made = new Scheme;
		for (int32 i = 0; i < UScheme::kNumColors; i++)
			made->setColor (i, UColor (0xFF000000u | colourOf (i)), 0);
		scheme = made;
		return made;
	}

	// The returned device belongs to the fixture and is valid only until the next call of
	// drawInto, picture or endDrawing.
	UDrawDevice* drawInto (int32 w, int32 h)
	{
		endDrawing ();
		if (bitmap)
			bitmap->release ();
		bitmap = new GdiBitmap (w, h);
		bitmap->fillSolid (0xFF000000u | kBackground);
		IDrawDevice* engineDevice = factory->createBitmapDrawDevice (bitmap);
		device = new UPhysicalDrawDevice;
		device->setEngineDevice (engineDevice);
		// Gives back the reference from creation; the engine device now lives by the one its draw
		// device holds.
		engineDevice->release ();
		return device;
	}

	void endDrawing ()
	{
		if (device)
			device->release ();
		// Makes a second call harmless, which matters because picture, drawInto and the destructor
		// all end the drawing.
		device = nullptr;
	}

	// Pixels are four bytes each in the order blue, green, red, with no padding between rows. With
	// a width of 10, (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. The position is not checked, so
	// it must lie inside the bitmap.
	uint32 rgbAt (int32 x, int32 y) const
	{
		const uint8* p = bitmap->getPixels () + (size_t (y) * bitmap->getWidth () + x) * 4;
		return uint32 (p[2]) << 16 | uint32 (p[1]) << 8 | p[0];
	}

	std::vector<std::string> picture (const std::map<int32, char>& letters)
	{
		// Releases the device before any pixel is read, so a port obtained earlier cannot be used
		// after this call.
		endDrawing ();
		std::vector<std::string> rows;
		for (int32 y = 0; y < bitmap->getHeight (); y++)
		{
			std::string row;
			for (int32 x = 0; x < bitmap->getWidth (); x++)
			{
				// Any colour the caller did not list stays '?', so an unexpected entry shows up in
				// the comparison instead of passing as background.
				const uint32 rgb = rgbAt (x, y);
				char c = rgb == kBackground ? '.' : '?';
				for (const auto& [index, letter] : letters)
					if (rgb == colourOf (index))
						c = letter;
				row += c;
			}
			rows.push_back (row);
		}
		return rows;
	}

	Graphics::GdiFactory* factory;
	// Outlives the device that drew into it, so that picture can read it afterwards.
	GdiBitmap* bitmap = nullptr;
	UPhysicalDrawDevice* device = nullptr;
	UScheme* scheme = nullptr;
};

const std::map<int32, char> kFrameLetters = {{6, 'F'}, {7, 'T'}, {8, 'B'}, {17, 'W'}};

// The outer line is B at the left and top and T at the right and bottom. The inner line is F at
// the left and top and B at the right and bottom.
const std::vector<std::string> kSunkenFrame = {
	"BBBBBBBBBT", "BFFFFFFFBT", "BF......BT", "BF......BT", "BF......BT",
	"BF......BT", "BF......BT", "BF......BT", "BBBBBBBBBT", "TTTTTTTTTT",
};

TEST_F (SchemeDrawing, KindsOutsideTheTableDrawNothingButAnswerTrue)
{
	UScheme* s = makeScheme<UScheme> ();
	// -1 is left out because it does draw, as the end of the test shows. 19 comes right after 18,
	// the down arrow.
	for (int32 kind : {-4, 19, 100, -1000})
	{
		UDrawDevice* port = drawInto (10, 10);
		// A brush that would show: if one of these kinds filled its rectangle, the picture would
		// turn from '.' to '?'.
		port->setBrush (UBrush (UColor (0xFF000000u | colourOf (3))));
		EXPECT_TRUE (s->drawElement (port, URect (0, 0, 10, 10), kind, u"x")) << kind;
		EXPECT_EQ (picture ({}), std::vector<std::string> (10, "..........")) << kind;
	}
	UDrawDevice* port = drawInto (4, 2);
	port->setBrush (UBrush (UColor (0xFF000000u | colourOf (3))));
	EXPECT_TRUE (s->drawElement (port, URect (0, 0, 4, 2), -1, nullptr));
	EXPECT_EQ (picture ({{3, 'x'}}), (std::vector<std::string> {"xxxx", "xxxx"})) << "-1 fills with the port's brush";
}

TEST_F (SchemeDrawing, SunkenFrameDrawsTwoPixelLinesInFrameColours)
{
	UScheme* s = makeScheme<UScheme> ();
	EXPECT_TRUE (s->drawElement (drawInto (10, 10), URect (0, 0, 10, 10), 0, nullptr));
	EXPECT_EQ (picture (kFrameLetters), kSunkenFrame);
}

TEST_F (SchemeDrawing, NotchedSunkenFrameLeavesOutTheScrollBarCorner)
{
	UScheme* s = makeScheme<UScheme> ();
	// A width of 3 leaves out a square of 3 by 3 pixels, rows and columns 7 to 9, and both lines
	// of the frame bend round it.
	s->setMetric (UScheme::getMetricIndex ("scrollbarwidth"), 3);
	s->drawElement (drawInto (10, 10), URect (0, 0, 10, 10), 1, nullptr);
	EXPECT_EQ (picture (kFrameLetters), (std::vector<std::string> {
	                                        "BBBBBBBBBT", "BFFFFFFFBT", "BF......BT", "BF......BT", "BF......BT",
	                                        "BF...BBBBT", "BF...BTTTT", "BF...BT...", "BBBBBBT...", "TTTTTTT...",
	                                    }));
}

TEST_F (SchemeDrawing, SystemSchemeDrawsSunkenFrameBottomsInWindowBack)
{
	USystemScheme* s = makeScheme<USystemScheme> ();
	// The geometry stays that of the plain scheme; only the pixels in colour 8 are expected in
	// colour 17.
	std::vector<std::string> expected = kSunkenFrame;
	for (std::string& row : expected)
		for (char& c : row)
			c = c == 'B' ? 'W' : c;

	s->drawSunkenFrame (drawInto (10, 10), URect (0, 0, 10, 10), false);
	EXPECT_EQ (picture (kFrameLetters), expected);
	// The colour is swapped during the call only, so pen 8 must read as its own colour again once
	// the frame is done.
	EXPECT_EQ (s->getPen (8).getColor ().getARGB (), 0xFF000000u | colourOf (8)) << "only while the frame is drawn";
	EXPECT_FALSE (s->isSubstitutingFrameBottom ());

	// Data fields draw their frame the same way.
	s->drawElement (drawInto (10, 10), URect (0, 0, 10, 10), 7, nullptr);
	std::vector<std::string> field = picture ({{6, 'F'}, {7, 'T'}, {8, 'B'}, {17, 'W'}, {12, 'd'}});
	EXPECT_EQ (field[0], "WWWWWWWWWT");
	EXPECT_EQ (field[4], "WFddddddWT");
}

TEST_F (SchemeDrawing, LevelBarFillsByLevel)
{
	UScheme* s = makeScheme<UScheme> ();
	const std::map<int32, char> letters = {{17, 'W'}, {12, 'd'}, {3, '#'}};
	const UBrush bar (UColor (0xFF000000u | colourOf (3)));
	struct Case
	{
		float level;
		bool centred;
		std::string row;
	};
	// A level below zero paints the whole bar in W, centred or not, while zero paints it as an
	// empty bar. At 0.5 the plain bar covers 50 of 100 pixels. The centred one covers 25, with 37
	// to its left and 38 to its right.
	const Case cases[] = {
		{-1.0f, false, std::string (100, 'W')},
		{-0.01f, true, std::string (100, 'W')},
		{0.5f, false, std::string (50, '#') + std::string (50, 'd')},
		{0.0f, false, std::string (100, 'd')},
		{0.5f, true, std::string (37, 'd') + std::string (25, '#') + std::string (38, 'd')},
		{0.0f, true, std::string (100, 'd')},
	};
	for (const Case& c : cases)
	{
		s->drawLevelBar (drawInto (100, 10), URect (0, 0, 100, 10), c.level, c.centred, nullptr, bar, UFont ());
		const std::vector<std::string> rows = picture (letters);
		// The first and last rows are compared to show that the fill covers the full height.
		EXPECT_EQ (rows[0], c.row) << c.level << (c.centred ? " centred" : "");
		EXPECT_EQ (rows[9], c.row) << c.level << (c.centred ? " centred" : "");
	}
}

TEST_F (SchemeDrawing, GroupFrameTopLineMovesDownForATitle)
{
	UScheme* s = makeScheme<UScheme> ();
	const std::map<int32, char> letters = {{7, 'T'}, {8, 'B'}};
	s->drawGroupFrame (drawInto (60, 40), URect (0, 0, 60, 40), nullptr);
	std::vector<std::string> plain = picture (letters);
	// The top line stops one pixel short of the right edge, so the corner stays background.
	EXPECT_EQ (plain[0], std::string (59, 'T') + ".");
	EXPECT_EQ (plain[1].substr (58), ".B") << "right line from one below the top";
	EXPECT_EQ (plain[39], "T" + std::string (59, 'B'));

	UDrawDevice* port = drawInto (60, 40);
	// Measured with the scheme's font 1 on the same port, so the expected row follows the font in
	// use. A text 16 pixels high, for example, gives (16 + 4) / 2 = 10.
	UFont label (s->getFont (1));
	port->setFont (label);
	URect bounds;
	port->getStringBounds (u"Ab", bounds);
	const int32 top = (bounds.rect.getHeight () + 4) / 2;
	// Stops the test if the line would hardly move, and keeps the row index top - 1 below within
	// the picture.
	ASSERT_GT (top, 2);
	s->drawGroupFrame (port, URect (0, 0, 60, 40), u"Ab");
	std::vector<std::string> titled = picture (letters);
	EXPECT_EQ (titled[top][0], 'T');
	// Column 58 lies at the far end of the line, away from the short title.
	EXPECT_EQ (titled[top][58], 'T') << "the top line at half the title height plus two";
	EXPECT_EQ (titled[top - 1][0], '.');
	EXPECT_EQ (titled[top + 1][59], 'B');
}

TEST_F (SchemeDrawing, ExpansionBoxDrawsAPlusUnlessExpanded)
{
	UScheme* s = makeScheme<UScheme> ();
	// These colours are passed as arguments, so the table entries serve only as three values that
	// the picture can tell apart.
	const UColor frame (0xFF000000u | colourOf (1)), fill (0xFF000000u | colourOf (2)), sign (0xFF000000u | colourOf (3));
	const std::map<int32, char> letters = {{1, 'f'}, {2, ' '}, {3, '#'}};
	s->drawExpansionBox (drawInto (9, 9), URect (0, 0, 9, 9), false, frame, fill, sign);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {
	                                  "fffffffff", "f       f", "f   #   f", "f   #   f", "f ##### f",
	                                  "f   #   f", "f   #   f", "f       f", "fffffffff",
	                              }));
	// Expanded keeps the horizontal stroke in row 4 and drops the vertical one, turning the plus
	// into a minus.
	s->drawExpansionBox (drawInto (9, 9), URect (0, 0, 9, 9), true, frame, fill, sign);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {
	                                  "fffffffff", "f       f", "f       f", "f       f", "f ##### f",
	                                  "f       f", "f       f", "f       f", "fffffffff",
	                              }));
}

TEST_F (SchemeDrawing, RaisedButtonAndPressedButtonSwapTheirEdges)
{
	UScheme* s = makeScheme<UScheme> ();
	const std::map<int32, char> letters = {{0, ' '}, {1, 'h'}, {2, 't'}, {3, 'b'}, {4, 'T'}, {5, 'B'}};
	// Kind 4 is the raised button: T and B outside, t and b inside, filled with colour 0.
	s->drawElement (drawInto (6, 5), URect (0, 0, 6, 5), 4, nullptr);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {"TTTTTB", "TtttbB", "Tt  bB", "TbbbbB", "BBBBBB"}));
	// Kind 6 is the pressed one. The outer line becomes b and T, the inner one B and t, and the
	// filling changes to colour 1.
	s->drawElement (drawInto (6, 5), URect (0, 0, 6, 5), 6, nullptr);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {"bbbbbT", "bBBBtT", "bBhhtT", "bttttT", "TTTTTT"}));
}

TEST_F (SchemeDrawing, DownArrowIsAThreeLineTriangleInThePortPen)
{
	UScheme* s = makeScheme<UScheme> ();
	UDrawDevice* port = drawInto (8, 7);
	// The arrow takes its colour from the port's pen, not from the scheme. Its rows are 6, 4 and 2
	// pixels wide, losing one at each end per line.
	port->setPen (UPen (UColor (0xFF000000u | colourOf (9))));
	s->drawElement (port, URect (0, 0, 8, 7), 18, nullptr);
	EXPECT_EQ (picture ({{9, '#'}}), (std::vector<std::string> {
	                                     "........", "........", ".######.", "..####..", "...##...", "........",
	                                     "........",
	                                 }));
}

TEST_F (SchemeDrawing, BoxFrameIsAOnePixelFrameRaisedOrFlat)
{
	UScheme* s = makeScheme<UScheme> ();
	s->drawBoxFrame (drawInto (6, 5), URect (0, 0, 6, 5), false);
	// Taken before the second drawing, which replaces the bitmap.
	const std::vector<std::string> flat = picture (kFrameLetters);
	s->drawBoxFrame (drawInto (6, 5), URect (0, 0, 6, 5), true);
	const std::vector<std::string> raised = picture (kFrameLetters);
	EXPECT_EQ (flat, (std::vector<std::string> {"BBBBBB", "B....B", "B....B", "B....B", "BBBBBB"}));
	// The bottom left pixel belongs to the left line when the frame is raised.
	EXPECT_EQ (raised, (std::vector<std::string> {"TTTTTB", "T....B", "T....B", "T....B", "TBBBBB"}));
}

TEST_F (SchemeDrawing, ColumnHeaderCellIsABevelledCellWithSidesOnlyWhilePressed)
{
	UScheme* s = makeScheme<UScheme> ();
	const std::map<int32, char> letters = {{17, ' '}, {15, 't'}, {16, 'b'}};
	s->drawColumnHeader (drawInto (6, 4), URect (0, 0, 6, 4), 0, false);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {"bbbbbb", "b    t", "b    t", "tttttt"}));
	// Pressed, the top and bottom lines vanish. The left line still runs the full height, while
	// the right one covers only the rows between.
	s->drawColumnHeader (drawInto (6, 4), URect (0, 0, 6, 4), 0, true);
	EXPECT_EQ (picture (letters), (std::vector<std::string> {"b     ", "b    t", "b    t", "b     "}));
}

TEST_F (SchemeDrawing, SortMarkPointsDownForADescendingSortAndUpOtherwise)
{
	UScheme* s = makeScheme<UScheme> ();
	// The triangle's flat side: in "framebottom" along its top when it points
	// down, in "frametop" along its bottom when it points up.
	s->drawSortMark (drawInto (16, 16), URect (0, 0, 16, 16), true);
	// The mark occupies rows and columns 5 to 11 of the 16 by 16 cell, hence the substr (5, 7)
	// below.
	const std::vector<std::string> down = picture (kFrameLetters);
	s->drawSortMark (drawInto (16, 16), URect (0, 0, 16, 16), false);
	const std::vector<std::string> up = picture (kFrameLetters);
	EXPECT_EQ (down[5].substr (5, 7), "BBBBBBB");
	// The opposite end is the tip, so it must not contain even three pixels of the flat side's
	// colour in a row.
	EXPECT_EQ (down[11].substr (5, 7).find ("BBB"), std::string::npos);
	EXPECT_EQ (up[11].substr (5, 7), "TTTTTTT");
	EXPECT_EQ (up[5].substr (5, 7).find ("TTT"), std::string::npos);
	EXPECT_NE (down, up);
}

} // namespace
