// The standard elements a scheme draws: frames, buttons, panels, tabs, bars
// and small glyphs, all in the scheme's pens, brushes and fonts.

#include "gui/draw/uscheme.h"

#include "gui/app/uview.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ugeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// An aggregate, so the nested brace lists in the polyline calls and in kArrowGlyphs can build it
// without a constructor.
struct P
{
	int32 x;
	int32 y;
};

// A move to the first point and a line to each further point.
void polyline (UDrawDevice* port, std::initializer_list<P> points)
{
	bool first = true;
	for (const P& p : points)
	{
		if (first)
			port->moveTo (UPoint (p.x, p.y));
		else
			port->lineTo (UPoint (p.x, p.y));
		first = false;
	}
}

// The metric and font constants are positions in the scheme's tables, so reordering a table
// changes what they pick. kBluePredefined is no such position: it goes straight to a brush.
constexpr int32 kMarginMetric = 0;
constexpr int32 kScrollBarWidthMetric = 6;
constexpr int32 kLabelFont = 1;
constexpr int32 kMessageFont = 0;
constexpr int32 kDataFont = 5;
constexpr int32 kBluePredefined = 18;
constexpr int32 kCentred = 0;
constexpr int32 kLeftAligned = 1;

// The arrow glyphs: per direction three lines, each two offsets from the
// centre.
const P kArrowGlyphs[4][3][2] = {
	{{{-1, 0}, {-1, -1}}, {{0, -2}, {0, 1}}, {{1, -3}, {1, 2}}},   // left
	{{{-1, -3}, {-1, 2}}, {{0, -2}, {0, 1}}, {{1, -1}, {1, 0}}},   // right
	{{{-3, 1}, {2, 1}}, {{-2, 0}, {1, 0}}, {{-1, -1}, {0, -1}}},   // up
	{{{-2, -1}, {3, -1}}, {{-1, 0}, {2, 0}}, {{0, 1}, {1, 1}}},    // down
};

// Sets the label font on the port and measures the title in it.
URect measureLabelTitle (UScheme& scheme, UDrawDevice* port, const char16* title)
{
	// The font stays set on the port, and the title is later drawn in it. A caller that sets
	// another font between measuring and drawing gets a box that no longer fits the text.
	UFont font (scheme.getFont (kLabelFont));
	port->setFont (font);
	URect bounds;
	port->getStringBounds (title, bounds);
	return bounds;
}

} // namespace

bool UScheme::drawElement (UDrawDevice* port, const URect& rect, int32 kind, const char16* text)
{
	// A null port counts as handled, so the result never tells whether something was drawn.
	if (!port)
		return true;
	switch (kind)
	{
	// The negative kinds, and the arrow of kind 18, use the pen or brush the caller left on the
	// port. Kinds 0 to 17 set the scheme's own and leave them there.
	case -3: port->frameRect (rect); break;
	case -2: port->fillRoundRect (rect, 15); break;
	case -1: port->fillRect (rect); break;
	case 0: drawSunkenFrame (port, rect, false); break;
	case 1: drawSunkenFrame (port, rect, true); break;
	case 2: drawGroupFrame (port, rect, text); break;
	case 3: drawEtchedGroupFrame (port, rect, text); break;
	case 4: drawButton (port, rect, text); break;
	case 5: drawPressedButton (port, rect, text, false); break;
	case 6: drawPressedButton (port, rect, text, true); break;
	case 7: drawDataField (port, rect); break;
	case 8: drawDialogPanel (port, rect); break;
	case 9: drawRaisedPanel (port, rect); break;
	case 10: drawFlatButton (port, rect); break;
	case 11:
	case 12: drawUntitledGroupFrame (port, rect, false); break;
	case 13: drawTopTab (port, rect, true, false); break;
	case 14: drawTopTab (port, rect, false, false); break;
	case 15: drawBottomTab (port, rect, true, false); break;
	case 16: drawBottomTab (port, rect, false, false); break;
	case 17: drawSeparator (port, rect); break;
	case 18: drawArrowGlyph (port, rect, 3); break;
	default: break;
	}
	return true;
}

void UScheme::drawSunkenFrame (UDrawDevice* port, const URect& rect, bool notch)
{
	if (!port)
		return;
	// The names bind by member order, so this and the like lines below depend on rect.rect keeping
	// left, top, right, bottom.
	const auto [l, t, r, b] = rect.rect;
	const int32 m = getMetric (kScrollBarWidthMetric);
	// Two nested rings follow, each made of an upper left and a lower right stroke in different
	// pens. A rect from (0, 0) to (20, 10) has outer corners (0, 0) and (19, 9) and inner corners
	// (1, 1) and (18, 8).
	port->setPen (getPen (kFrameBottom));
	polyline (port, {{l, b - 2}, {l, t}, {r - 1, t}});
	port->setPen (getPen (kFrameTop));
	// The notch leaves a square of the scroll bar width out of the lower right corner. With r 100,
	// b 80 and m 16 the outer line turns up at (83, 79), goes right from (83, 63) and reaches the
	// edge at (99, 63). The inner ring makes the same step one unit further in.
	if (notch)
		polyline (port, {{l, b - 1}, {r - 1 - m, b - 1}, {r - 1 - m, b - 1 - m}, {r - 1, b - 1 - m}, {r - 1, t}});
	else
		polyline (port, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
	port->setPen (getPen (kFrame));
	polyline (port, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
	port->setPen (getPen (kFrameBottom));
	if (notch)
		polyline (port, {{l + 1, b - 2}, {r - 2 - m, b - 2}, {r - 2 - m, b - 2 - m}, {r - 2, b - 2 - m}, {r - 2, t + 1}});
	else
		polyline (port, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
}

void UScheme::drawGroupFrame (UDrawDevice* port, const URect& rect, const char16* title)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	const int32 margin = getMetric (kMarginMetric);
	URect titleBox;
	// Without a title the frame starts at the rect's top. With one it moves down by half the
	// title's height plus 4: a text 14 high gives t + 9.
	int32 top = t;
	if (title)
	{
		URect bounds = measureLabelTitle (*this, port, title);
		const int32 w = bounds.rect.getWidth ();
		const int32 h = bounds.rect.getHeight ();
		// The box is one margin wider than the text. With margin 8 and a text 50 wide it runs from
		// l + 8 to l + 66, which leaves 4 units on either side of the centred title.
		titleBox = URect (l + margin, 0, l + 2 * margin + w, h + 4);
		top = t + (h + 4) / 2;
	}
	port->setPen (getPen (kFrameTop));
	polyline (port, {{l, b - 1}, {l, top}, {r - 2, top}});
	port->setPen (getPen (kFrameBottom));
	polyline (port, {{l + 1, b - 1}, {r - 1, b - 1}, {r - 1, top + 1}});
	// The fill comes after the strokes so that it covers a frame line crossing the box, and before
	// the text, which it would otherwise erase.
	if (title)
	{
		port->setBrush (getBrush (kDialogBack));
		port->fillRect (titleBox);
		port->drawStringInRect (title, titleBox, kCentred, margin / 2);
	}
}

void UScheme::drawEtchedGroupFrame (UDrawDevice* port, const URect& rect, const char16* title)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	const int32 margin = getMetric (kMarginMetric);
	URect titleBox;
	int32 top = t;
	if (title)
	{
		URect bounds = measureLabelTitle (*this, port, title);
		const int32 w = bounds.rect.getWidth ();
		const int32 h = bounds.rect.getHeight ();
		titleBox = URect (l + margin, 0, l + 2 * margin + w, h);
		// The box has no extra height here, so the frame moves down by half the plain text height:
		// 7 for a text 14 high.
		top = t + h / 2;
	}
	// Two rectangles of the same size, one unit apart, give the etched line. The second covers the
	// first where they cross, so swapping them changes the look.
	port->setPen (getPen (kFrameTop));
	port->frameRect (URect (l + 1, top + 1, r, b));
	port->setPen (getPen (kFrameBottom));
	port->frameRect (URect (l, top, r - 1, b - 1));
	if (title)
	{
		// The title sits on the background of the view being drawn.
		UView* view = port->isKindOf (UDrawPort::classID ()) ? static_cast<UDrawPort*> (port)->getView () : nullptr;
		// The class test guards the cast to UDrawPort. Another kind of device, or a port without a
		// view, falls back to the window background.
		if (view)
			port->setBrush (UBrush (view->getBackgroundColor ()));
		else
			port->setBrush (getBrush (kWindowBack));
		port->fillRect (titleBox);
		port->drawStringInRect (title, titleBox, kCentred, margin / 2);
	}
}

void UScheme::drawButton (UDrawDevice* port, const URect& rect, const char16* text)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// Face and text come before the bevel, so the bevel stays whole even where the text reaches
	// the edge.
	port->setBrush (getBrush (kButtonFace));
	port->fillRect (rect);
	if (text)
	{
		port->setFont (getFont (kMessageFont));
		port->drawStringInRect (text, rect, kCentred, 0);
	}
	// The outer ring uses the pair kButtonTop2 and kButtonBottom2, the inner ring the pair
	// kButtonTop and kButtonBottom.
	port->setPen (getPen (kButtonTop2));
	polyline (port, {{l, b - 2}, {l, t}, {r - 2, t}});
	port->setPen (getPen (kButtonBottom2));
	polyline (port, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
	port->setPen (getPen (kButtonTop));
	polyline (port, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
	port->setPen (getPen (kButtonBottom));
	polyline (port, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
}

void UScheme::drawPressedButton (UDrawDevice* port, const URect& rect, const char16* text, bool highlighted)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// The highlight changes the face only; the bevel is the same either way.
	port->setBrush (getBrush (highlighted ? kButtonHilight : kButtonFace));
	port->fillRect (rect);
	if (text)
	{
		port->setFont (getFont (kMessageFont));
		port->drawStringInRect (text, rect, kCentred, 0);
	}
	// The sunken look uses drawButton's four pens with the sides exchanged: bottom pens at the
	// upper left, top pens at the lower right. It is no plain swap within a ring, as kButtonBottom
	// goes outside and kButtonBottom2 inside.
	port->setPen (getPen (kButtonBottom));
	polyline (port, {{l, b - 2}, {l, t}, {r - 1, t}});
	port->setPen (getPen (kButtonTop2));
	polyline (port, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
	port->setPen (getPen (kButtonBottom2));
	polyline (port, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
	port->setPen (getPen (kButtonTop));
	polyline (port, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
}

void UScheme::drawThinBevel (UDrawDevice* port, const URect& rect, bool sunken)
{
	if (!port)
		return;
	// The lower right strokes run on r and b themselves, not on r - 1 and b - 1 as in drawButton.
	// A rect from 0 to 10 is therefore drawn up to 10, and a caller must leave that extra unit
	// free.
	const auto [l, t, r, b] = rect.rect;
	if (sunken)
	{
		port->setPen (getPen (kButtonBottom));
		polyline (port, {{l, b - 1}, {l, t}, {r, t}});
		port->setPen (getPen (kButtonTop2));
		polyline (port, {{l, b}, {r, b}, {r, t}});
	}
	else
	{
		port->setPen (getPen (kButtonTop2));
		polyline (port, {{l, b - 1}, {l, t}, {r - 1, t}});
		port->setPen (getPen (kButtonBottom));
		polyline (port, {{l, b}, {r, b}, {r, t}});
	}
}

void UScheme::drawDataField (UDrawDevice* port, const URect& rect)
{
	if (!port)
		return;
	port->setBrush (getBrush (kDataFieldBack));
	port->fillRect (rect);
	// The frame must follow the fill, which covers the whole rect. The call is virtual, so a
	// scheme that overrides drawSunkenFrame changes data fields and dialog panels with it.
	drawSunkenFrame (port, rect, false);
}

void UScheme::drawDialogPanel (UDrawDevice* port, const URect& rect)
{
	if (!port)
		return;
	port->setBrush (getBrush (kDialogBack));
	port->fillRect (rect);
	drawSunkenFrame (port, rect, false);
}

void UScheme::drawRaisedPanel (UDrawDevice* port, const URect& rect)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	port->setBrush (getBrush (kButtonFace));
	// The face ends one unit before r and b, where the outer lower right stroke runs.
	port->fillRect (URect (l, t, r - 1, b - 1));
	// Compared with drawButton the two upper left pens change places: kButtonTop lies outside and
	// kButtonTop2 inside.
	port->setPen (getPen (kButtonTop));
	polyline (port, {{l, b - 2}, {l, t}, {r - 1, t}});
	port->setPen (getPen (kButtonBottom2));
	polyline (port, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}});
	port->setPen (getPen (kButtonTop2));
	polyline (port, {{l + 1, b - 3}, {l + 1, t + 1}, {r - 2, t + 1}});
	port->setPen (getPen (kButtonBottom));
	polyline (port, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}});
}

void UScheme::drawFlatButton (UDrawDevice* port, const URect& rect)
{
	if (!port)
		return;
	port->setBrush (getBrush (kButtonFace));
	port->fillRect (rect);
	port->setPen (getPen (kButtonBottom2));
	port->frameRect (rect);
}

void UScheme::drawUntitledGroupFrame (UDrawDevice* port, const URect& rect, bool /*flag*/)
{
	// With a null title drawGroupFrame neither measures nor fills, so the port keeps its font and
	// brush and only the pen changes.
	drawGroupFrame (port, rect, nullptr);
}

void UScheme::drawTopTab (UDrawDevice* port, const URect& rect, bool front, bool /*flag*/)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	port->setBrush (getBrush (kWindowBack));
	port->fillRect (rect);
	// The strokes cut the two upper corners. On the left the line goes from (l, t + 2) to (l + 2,
	// t).
	port->setPen (getPen (kButtonTop2));
	polyline (port, {{l, b - 2}, {l, t + 2}, {l + 2, t}, {r - 3, t}});
	port->setPen (getPen (kButtonBottom));
	polyline (port, {{r - 3, t + 1}, {r - 2, t + 2}, {r - 2, b - 2}});
	port->setPen (getPen (kButtonBottom2));
	polyline (port, {{r - 1, t + 3}, {r - 1, b - 2}});
	// A tab behind the front one is closed by a line near its lower edge; the front tab stays open
	// there.
	if (!front)
	{
		port->setPen (getPen (kButtonTop2));
		polyline (port, {{l, b - 2}, {r, b - 2}});
	}
}

void UScheme::drawBottomTab (UDrawDevice* port, const URect& rect, bool front, bool /*flag*/)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	port->setBrush (getBrush (kWindowBack));
	port->fillRect (rect);
	port->setPen (getPen (kButtonTop2));
	polyline (port, {{l, b - 3}, {l, t + 1}});
	// Here the lower corners are cut: with r 40 and b 20 the stroke leaves the bottom at (37, 19)
	// and meets the right side at (39, 17).
	port->setPen (getPen (kButtonBottom2));
	polyline (port, {{l + 2, b - 1}, {r - 3, b - 1}, {r - 1, b - 3}, {r - 1, t}});
	port->setPen (getPen (kButtonBottom));
	polyline (port, {{l + 1, b - 3}, {l + 1, b - 2}, {r - 3, b - 2}, {r - 2, b - 3}});
	polyline (port, {{r - 3, b - 3}, {r - 2, b - 3}, {r - 2, t + 1}});
	// The closing lines of a tab behind lie at the top, and there are two of them. The first
	// starts at l - 1, one unit outside the rect.
	if (!front)
	{
		port->setPen (getPen (kButtonBottom));
		polyline (port, {{l - 1, t}, {r, t}});
		port->setPen (getPen (kButtonBottom2));
		polyline (port, {{l, t + 1}, {r - 1, t + 1}});
	}
}

void UScheme::drawSeparator (UDrawDevice* port, const URect& rect)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// The longer side gives the direction, and a square rect counts as horizontal. Both strokes
	// lie at the left or top edge, so a rect 6 wide and 40 high is drawn on its first two columns
	// only.
	if (r - l < b - t)
	{
		port->setPen (getPen (kFrameTop));
		polyline (port, {{l, t}, {l, b}});
		port->setPen (getPen (kFrameBottom));
		polyline (port, {{l + 1, t}, {l + 1, b}});
	}
	else
	{
		port->setPen (getPen (kFrameTop));
		polyline (port, {{l, t}, {r, t}});
		port->setPen (getPen (kFrameBottom));
		polyline (port, {{l, t + 1}, {r, t + 1}});
	}
}

void UScheme::drawBevelledCell (UDrawDevice* port, const URect& rect, bool sidesOnly)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// Filling the whole rect also removes the top and bottom lines of an earlier drawing, so a
	// cell can change to sidesOnly in place.
	port->setBrush (getBrush (kWindowBack));
	port->fillRect (rect);
	if (sidesOnly)
	{
		port->setPen (getPen (kDataFieldBottom));
		polyline (port, {{l, t}, {l, b - 1}});
		port->setPen (getPen (kDataFieldTop));
		polyline (port, {{r - 1, b - 2}, {r - 1, t + 1}});
	}
	else
	{
		port->setPen (getPen (kDataFieldBottom));
		polyline (port, {{l, b - 2}, {l, t}, {r, t}});
		port->setPen (getPen (kDataFieldTop));
		polyline (port, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t + 1}});
	}
}

void UScheme::drawDataBar (UDrawDevice* port, const URect& rect, float level, bool centred, const char16* text)
{
	// A copy, so the colour and options set here do not reach the scheme's own font. The bar's
	// brush comes from a constant, and setColor does not change it.
	UFont font (getFont (kDataFont));
	font.setColor (getStandardColor (kDataFieldFore));
	font.setOptions (0);
	drawLevelBar (port, rect, level, centred, text, UBrush (kBluePredefined), font);
}

void UScheme::drawLevelBar (UDrawDevice* port, const URect& rect, float level, bool centred, const char16* text,
                            const UBrush& barBrush, const UFont& font)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// A negative level leaves before the text is drawn, so the text is ignored too.
	if (level < 0)
	{
		port->setBrush (getBrush (kWindowBack));
		port->fillRect (rect);
		return;
	}
	if (!centred)
	{
		// x is where the bar ends: l 10, r 110 and level 0.25 give 35. Nothing clamps the level,
		// so callers must keep it at 1 or below. Rest and bar are filled as two adjoining parts,
		// not one over the other.
		const auto x = static_cast<int32> (std::trunc (l + (r - l) * double (level)));
		port->setBrush (getBrush (kDataFieldBack));
		port->fillRect (URect (x, t, r, b));
		port->setBrush (barBrush);
		port->fillRect (URect (l, t, x, b));
	}
	else
	{
		port->setBrush (getBrush (kDataFieldBack));
		port->fillRect (rect);
		// The block is a quarter of the width and travels from just before the left edge to just
		// past the right one. With l 0 and r 100, q is 25, and x is -25 at level 0, 37 at level
		// 0.5 and 100 at level 1. Near both ends part of it lies outside the rect, and hiding that
		// is left to the port's clip.
		const int32 q = (r - l) / 4;
		const auto x = static_cast<int32> (std::trunc ((r - l + q) * double (level) + (l - q)));
		port->setBrush (barBrush);
		port->fillRect (URect (x, t, x + q, b));
	}
	if (text)
	{
		port->setFont (font);
		port->drawStringInRect (text, rect, kCentred, 0);
	}
}

void UScheme::drawRaisedFrame (UDrawDevice* port, const URect& rect, int32 /*unused1*/, int32 /*unused2*/)
{
	drawSingleFrame (port, rect, true);
}

void UScheme::drawText (UDrawDevice* port, const URect& rect, const char16* text, int32 /*unused*/)
{
	if (port)
		port->drawStringInRect (text, rect, kLeftAligned, 5);
}

void UScheme::drawEngravedTriangle (UDrawDevice* port, const URect& rect, bool pointingDown)
{
	if (!port)
		return;
	// The rect gives only the anchor; its width and height are not read. From a rect at (0, 0) the
	// strokes span 5 to 13 across and 4 to 12 down, so it must be at least 14 wide and 13 high to
	// hold them.
	const int32 x = rect.rect.left + 5;
	const int32 y = rect.rect.top + 5;
	if (pointingDown)
	{
		// The left side and a top edge take kFrameBottom, the right side and a bottom edge
		// kFrameTop, the same split as the outer ring of drawSunkenFrame. The horizontal edge
		// comes last and covers the ends of the slanted lines it meets.
		port->setPen (getPen (kFrameBottom));
		polyline (port, {{x, y}, {x + 4, y + 7}});
		polyline (port, {{x, y + 1}, {x + 3, y + 6}});
		port->setPen (getPen (kFrameTop));
		polyline (port, {{x + 7, y}, {x + 4, y + 6}});
		polyline (port, {{x + 8, y - 1}, {x + 5, y + 5}});
		port->setPen (getPen (kFrameBottom));
		polyline (port, {{x, y}, {x + 7, y}});
	}
	else
	{
		port->setPen (getPen (kFrameBottom));
		polyline (port, {{x, y + 6}, {x + 4, y - 1}});
		polyline (port, {{x, y + 5}, {x + 3, y}});
		port->setPen (getPen (kFrameTop));
		polyline (port, {{x + 7, y + 6}, {x + 4, y}});
		polyline (port, {{x + 8, y + 7}, {x + 5, y + 1}});
		polyline (port, {{x, y + 6}, {x + 7, y + 6}});
	}
}

void UScheme::drawSingleFrame (UDrawDevice* port, const URect& rect, bool raised)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	// Only the upper left stroke depends on raised. drawRaisedFrame and drawBoxFrame both end
	// here, so a change to these strokes shows in both.
	port->setPen (getPen (raised ? kFrameTop : kFrameBottom));
	polyline (port, {{l, b - 1}, {l, t}, {r - 2, t}});
	port->setPen (getPen (kFrameBottom));
	polyline (port, {{l + 1, b - 1}, {r - 1, b - 1}, {r - 1, t}});
}

void UScheme::drawCross (UDrawDevice* port, const URect& rect, const UColor& color)
{
	if (!port)
		return;
	const int32 w = rect.rect.getWidth ();
	const int32 h = rect.rect.getHeight ();
	// The cross fills the largest square centred in the rect, so its arms keep 45 degrees in a
	// rect that is not square. A rect 20 by 11 gives side 11, starting 4 units in from the left.
	const int32 side = std::min (w, h);
	const int32 l = rect.rect.left + (w - side) / 2;
	const int32 t = rect.rect.top + (h - side) / 2;
	// Halving and later doubling rounds an odd or even side to an even span, so both arms meet on
	// a whole unit. Side 11 gives 5, and the arms run from 0 to 10 and cross at 5.
	const int32 hw = side / 2;
	const int32 hh = side / 2;
	port->setPen (UPen (color));
	polyline (port, {{l, t}, {l + 2 * hw, t + 2 * hh}});
	polyline (port, {{l + 2 * hw, t}, {l, t + 2 * hh}});
}

void UScheme::drawCrossBox (UDrawDevice* port, const URect& rect, int32 style, const UColor& frameColor,
                            const UColor& fillColor, const UColor& markColor, int32 size)
{
	if (!port)
		return;
	// The box has the given size whatever the rect's, centred in it; a size larger than the rect
	// reaches out on both sides. Width 20 and size 13 put it from 3 to 16.
	const int32 left = rect.rect.left + (rect.rect.getWidth () - size) / 2;
	const int32 top = rect.rect.top + (rect.rect.getHeight () - size) / 2;
	const URect box (left, top, left + size, top + size);
	port->setBrush (UBrush (fillColor));
	port->fillRect (box);
	port->setPen (UPen (frameColor));
	port->frameRect (box);
	// The mark keeps 3 units from each edge, so size must be above 6 to leave room for it. Size 13
	// leaves a square of 7.
	const URect inner (left + 3, top + 3, left + size - 3, top + size - 3);
	if (style == 1)
		drawCross (port, inner, markColor);
	else if (style == 2)
	{
		// scaleLightness works in place, so it needs a copy of the caller's constant colour.
		UColor lighter (markColor);
		lighter.scaleLightness (1.5f);
		drawCross (port, inner, lighter);
	}
}

void UScheme::drawCheckMark (UDrawDevice* port, const URect& rect, const UColor& color)
{
	if (!port)
		return;
	// The mark has a fixed width of 7 and is centred. A 13 by 13 rect at (0, 0) gives x 3 and y 2,
	// and the first stroke runs (3, 5), (5, 7), (10, 2). The two further strokes repeat it one and
	// two units lower to make it thicker.
	const int32 x = rect.rect.left + (rect.rect.getWidth () - 7) / 2;
	const int32 y = rect.rect.top + (rect.rect.getHeight () - 7) / 2 - 1;
	port->setPen (UPen (color));
	polyline (port, {{x, y + 3}, {x + 2, y + 5}, {x + 7, y}});
	polyline (port, {{x, y + 4}, {x + 2, y + 6}, {x + 7, y + 1}});
	polyline (port, {{x, y + 5}, {x + 2, y + 7}, {x + 7, y + 2}});
}

void UScheme::drawExpansionBox (UDrawDevice* port, const URect& rect, bool expanded, const UColor& frameColor,
                                const UColor& fillColor, const UColor& signColor)
{
	if (!port)
		return;
	const auto [l, t, r, b] = rect.rect;
	port->setBrush (UBrush (fillColor));
	port->fillRect (rect);
	port->setPen (UPen (frameColor));
	port->frameRect (rect);
	// Half the width serves both axes, so the sign is centred only in a square rect. A 9 by 9 box
	// gives c 4, with the horizontal stroke from 2 to 6 at height 4.
	const int32 c = (r - l) / 2;
	port->setPen (UPen (signColor));
	polyline (port, {{l + 2, t + c}, {r - 3, t + c}});
	// The vertical stroke turns the minus into a plus while the item is closed.
	if (!expanded)
		polyline (port, {{l + c, t + 2}, {l + c, b - 3}});
}

void UScheme::drawArrowGlyph (UDrawDevice* port, const URect& rect, int32 direction)
{
	// The range test also keeps the index inside kArrowGlyphs.
	if (!port || direction < 0 || direction > 3)
		return;
	// The glyph has a fixed size about this centre. A 16 by 16 rect at (0, 0) gives (7, 8), and
	// direction 3 draws (5, 7) to (10, 7), (6, 8) to (9, 8) and (7, 9) to (8, 9), each line
	// shorter than the one above.
	const int32 cx = rect.rect.left + rect.rect.getWidth () / 2 - 1;
	const int32 cy = rect.rect.top + rect.rect.getHeight () / 2;
	for (const auto& line : kArrowGlyphs[direction])
		polyline (port, {{cx + line[0].x, cy + line[0].y}, {cx + line[1].x, cy + line[1].y}});
}

void UScheme::drawBoxFrame (UDrawDevice* port, const URect& rect, bool raised)
{
	// This method and the three below only forward, and leave the null test of the port to the
	// element they call. A derived scheme can override the element to change its other uses too,
	// or just the forwarding method.
	drawSingleFrame (port, rect, raised);
}

void UScheme::drawColumnHeader (UDrawDevice* port, const URect& rect, int32 /*part*/, bool pressed)
{
	drawBevelledCell (port, rect, pressed);
}

void UScheme::drawColumnTitle (UDrawDevice* port, const URect& rect, const char16* title, bool /*pressed*/)
{
	drawText (port, rect, title, 0);
}

void UScheme::drawSortMark (UDrawDevice* port, const URect& rect, bool descending)
{
	drawEngravedTriangle (port, rect, descending);
}
