/*
 * Shows a colour from a set as a control and lets the user pick another from a strip that pops up
 * beside it. A click passes the modifier and enabled checks, then openPopup places the strip,
 * runStrip runs it modally and the chosen cell is written back as a user edit. The control counts
 * in value indexes, where -1 is the default colour; the strip counts in cells, where 0 is the
 * default, so the two differ by one. Hit testing, highlight and selection in the strip serve the
 * popup's tracking.
 */
#include "gui/controls/ucolorsetpopup.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolorset.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <new>

MetaClass UOptionPopup::metaClass ("UOptionPopup", nullptr, nullptr, &UOptionMenu::metaClass);
MetaClass UColorSetPopup::metaClass ("UColorSetPopup", &createFObject<UColorSetPopup>, nullptr,
                                     &UOptionPopup::metaClass);

namespace colorsetpopup_impl {

constexpr int32 kColorSetAddedStyle = 0x80200;
constexpr int32 kColorSetDefaultGrey = 7;  // 0xFFA0A0A0
constexpr int32 kStripBlack = 0;
constexpr int32 kStripWhite = 1;
constexpr int32 kStripBack = 4;     // 0xFFDEDEDE
constexpr int32 kStripFrame = 31;   // 0xFF323232
constexpr int32 kCellFrame = 11;    // 0xFF505050
constexpr int32 kMeasureFont = 6;
constexpr int32 kNameFont = 5;
constexpr int32 kStripMargin = 2;
constexpr uint32 kColorSetModifierKeys = UKeyCode::kShift | UKeyCode::kAlt | UKeyCode::kControl;

FTranslatedString defaultColorText ("Default Color");

const char16* wideName (const String& name, String& holder)
{
	// The pointer returned belongs to holder and holds only until holder is next changed or
	// destroyed. The name itself is left as it is.
	holder.assign (name);
	holder.makeWide ();
	return holder.text16 ();
}

} // namespace colorsetpopup_impl

using namespace colorsetpopup_impl;

//------------------------------------------------------------------------------
// UOptionPopup
//------------------------------------------------------------------------------
UOptionPopup::UOptionPopup (const URect& frame, int32 style, UValue* value, const char8* name, int32 options)
: UOptionMenu (frame, style, value, name, options)
{
}

UOptionPopup::UOptionPopup () = default;

UOptionPopup::UOptionPopup (const UOptionPopup& other) : UOptionMenu (other)
{
}

bool UOptionPopup::invalidAndRedraw (const URect& rect)
{
	// Goes straight to UView and so passes over what the classes between do with a redraw.
	return UView::invalidAndRedraw (rect);
}

bool UOptionPopup::mouseDown (const UPoint&)
{
	// A missing or disabled value still uses up the click, but opens nothing.
	if (value && value->isEnabled ())
		return openPopup ();
	return true;
}

//------------------------------------------------------------------------------
// UColorSetPopup
//------------------------------------------------------------------------------
UColorSetPopup::UColorSetPopup (UColorSet* colorSet, const URect& frame, int32 style, UValue* value)
: UOptionPopup (frame, style | kColorSetAddedStyle, value, "", -1), colorSet (colorSet), defaultColor (kColorSetDefaultGrey)
{
	// The popup shares the set: each constructor that receives one adds a reference and the
	// destructor gives it back. A null set is allowed.
	if (colorSet)
		colorSet->addRef ();
}

UColorSetPopup::UColorSetPopup () : defaultColor (kColorSetDefaultGrey)
{
}

UColorSetPopup::UColorSetPopup (const UColorSetPopup& other)
: UOptionPopup (other), colorSet (other.colorSet), defaultIndex (other.defaultIndex), defaultColor (other.defaultColor)
{
	if (colorSet)
		colorSet->addRef ();
}

UColorSetPopup::~UColorSetPopup ()
{
	if (colorSet)
		colorSet->release ();
}

CmObject* UColorSetPopup::clone ()
{
	return new (std::nothrow) UColorSetPopup (*this);
}

const UColor& UColorSetPopup::getDefaultColor () const
{
	// An index into the set wins over the stored colour; the stored one serves when the index is
	// -1 or there is no set.
	if (defaultIndex == -1 || !colorSet)
		return defaultColor;
	return colorSet->getColor (defaultIndex);
}

void UColorSetPopup::setDefaultIndex (int32 index)
{
	defaultIndex = index;
	// The grey replaces any colour set earlier, so an old default cannot come back when the set is
	// missing.
	defaultColor = UColor (kColorSetDefaultGrey);
}

void UColorSetPopup::setDefaultColor (const UColor& color)
{
	defaultIndex = -1;
	defaultColor = color;
}

bool UColorSetPopup::modifierHeld ()
{
	// Without a controller no modifier counts as held, so actions that need one are refused.
	return gController && (gController->getModifiers () & kColorSetModifierKeys) != 0;
}

int32 UColorSetPopup::handleMessage (FMessage* message)
{
	// Returns 0 before the base class sees the wheel, so the value stays as it is.
	if ((uint32 (style) & kWheelNeedsModifier) && message && message->isMessage ("Wheel") && !modifierHeld ())
		return 0;
	return UOptionPopup::handleMessage (message);
}

bool UColorSetPopup::draw (const URect&)
{
	// True although nothing is painted: an empty control counts as drawn.
	if ((uint32 (style) & kEmptyWhileDisabled) && !isValueEnabled ())
		return true;
	int32 index = value->getIntValue ();
	UColor color;
	if (index == -1)
	{
		if (uint32 (style) & kEmptyForDefault)
			return true;
		color = defaultColor;
	}
	else if (colorSet)
		color = colorSet->getColor (index);
	UDrawPort port (this);
	port.setBrush (UBrush (color));
	port.fillRect (URect (0, 0, getWidth (), getHeight ()));
	if (uint32 (style) & kArrow)
	{
		// Centres a triangle 4 wide and 8 high that points right. In a 20 x 20 control its corners
		// are (8,6), (12,10) and (8,14).
		int32 dx = (getWidth () - 4) / 2;
		int32 dy = (getHeight () - 8) / 2;
		UPolygon arrow (6);
		arrow.setStartPoint (dx, dy);
		arrow.addPoint (dx + 4, dy + 4);
		arrow.addPoint (dx, dy + 8);
		// Black on bright colours and white on dark ones keeps the arrow visible.
		port.setBrushColor (color.isBrighterThan (0.5f) ? kStripBlack : kStripWhite);
		port.fillPolygon (arrow);
	}
	return true;
}

bool UColorSetPopup::mouseDown (const UPoint& where)
{
	// False leaves the click unhandled, unlike the disabled case in the base class, which answers
	// true.
	if ((uint32 (style) & kClickNeedsModifier) && !modifierHeld ())
		return false;
	return UOptionPopup::mouseDown (where);
}

bool UColorSetPopup::openPopup ()
{
	if (uint32 (style) & kNoPopup)
		return false;
	URect visible;
	getVisibleRect (visible);
	UPoint point (0, 0);
	localToScreen (point);
	// The strip opens at the right edge of the visible part. Taking off the strip's margin
	// afterwards lines up its first cell, rather than its frame, with that edge and the control's
	// top.
	point.point.x += visible.rect.getWidth ();
	int32 cellHeight = std::clamp (visible.rect.getHeight (), kMinCellHeight, kMaxCellHeight);
	point.point.x -= kStripMargin;
	point.point.y -= kStripMargin;
	bool chosen = false;
	// The one added here and the one taken off below convert between value and cell. Value 3
	// highlights cell 4; choosing cell 6 stores 5, and choosing cell 0 stores -1. Without a choice
	// the value is not touched.
	int32 cell = runStrip (colorSet, getDefaultColor (), point, this, value->getIntValue () + 1, kCellWidth, cellHeight,
	                       chosen);
	if (chosen)
		value->setIntAndEdit (cell - 1);
	return true;
}

int32 UColorSetPopup::runStrip (UColorSet* colorSet, const UColor& color, const UPoint& point, UView* owner,
                                int32 current, int32 cellWidth, int32 cellHeight, bool& chosen)
{
	// Set first, so that the caller sees no choice when the strip cannot be created. The result is
	// a cell number, not an index into the set.
	chosen = false;
	auto* strip = new (std::nothrow) UColorSetStripView (cellWidth, cellHeight, colorSet, color, owner, true);
	if (!strip)
		return current;
	// Must precede the popup, so that the strip opens with the current cell marked.
	strip->setHighlight (current);
	int32 row = -1;
	int32 column = -1;
	chosen = UPopupWindow::popupView (strip, point, row, column, 0);
	strip->release ();
	// The strip has a single row, so the column alone identifies the cell.
	return chosen ? column : current;
}

int32 UColorSetPopup::popupColorSet (UColorSet* colorSet, UColor color, const UPoint& point, UView* owner, int32 index,
                                     int32 cellWidth, int32 cellHeight)
{
	bool chosen = false;
	int32 cell = runStrip (colorSet, color, point, owner, index, cellWidth, cellHeight, chosen);
	return chosen ? cell - 1 : index;
}

//------------------------------------------------------------------------------
// UColorSetStripView
//------------------------------------------------------------------------------
UColorSetStripView::UColorSetStripView (int32 cellWidth, int32 cellHeight, UColorSet* colorSet, UColor color,
                                        UView* owner, bool showNames)
: UView (URect (), ""), UPopupTrackingClient (this, owner, nullptr), colorSet (colorSet), color (color)
{
	// Three colours and cells of 20 x 15 give four cells and a cell area from (2,2) to (82,17).
	int32 n = getCellCount ();
	cellsRect = URect (kStripMargin, kStripMargin, kStripMargin + n * cellWidth, kStripMargin + cellHeight);
	Rect frame = cellsRect.rect;
	if (showNames)
	{
		UScheme* scheme = UScheme::getMainScheme ();
		UFont font = scheme ? scheme->getFont (kMeasureFont) : UFont ();
		URect bounds;
		// The default text and the set's names are all measured and joined, so the line has room
		// for the widest and the strip keeps its size while the highlight moves.
		font.getStringBounds (defaultColorText.get (), bounds);
		Rect names = bounds.rect;
		String holder;
		for (int32 i = (colorSet ? colorSet->getCount () : 0) - 1; i >= 0; i--)
		{
			URect entry;
			font.getStringBounds (wideName (colorSet->getName (i), holder), entry);
			names.join (entry.rect);
		}
		names.inset (0, -2);
		names.moveTo (Point (cellsRect.rect.left, cellsRect.rect.bottom));
		nameRect = URect (names);
		frame.join (names);
	}
	// The frame still starts at the margin of 2, so adding 4 leaves 2 on either side: 2..82
	// becomes 2..86, a view 84 wide with its cells at 2..82.
	frame.right += 4;
	frame.bottom += 4;
	setFrame (URect (frame), false);
}

int32 UColorSetStripView::getCellCount () const
{
	// The extra cell is the default colour. It also keeps the count from being 0 without a set,
	// and the cell width is found by dividing by it.
	return (colorSet ? colorSet->getCount () : 0) + 1;
}

const UColor& UColorSetStripView::cellColor (int32 cell) const
{
	// Cells are one ahead of the set: cell 1 shows colour 0.
	if (cell == 0 || !colorSet)
		return color;
	return colorSet->getColor (cell - 1);
}

bool UColorSetStripView::draw (const URect&)
{
	UDrawPort port (this);
	URect whole (0, 0, getWidth (), getHeight ());
	port.setBrushColor (kStripBack);
	port.fillRect (whole);
	port.setPenColor (kStripFrame);
	port.frameRect (whole);

	int32 n = getCellCount ();
	int32 width = cellsRect.rect.getWidth () / n;
	Rect cell (cellsRect.rect.left, cellsRect.rect.top, cellsRect.rect.left + width, cellsRect.rect.bottom);
	Rect name = nameRect.rect;
	for (int32 i = 0; i < n; i++)
	{
		if (i == highlight)
		{
			// The highlighted cell gets a black ring two pixels wide. A cell at 2..22 has its ring
			// from 3..21 and its colour in 5..19; the others fill 4..20 with a thin frame.
			Rect ring = cell;
			ring.inset (1);
			port.setBrushColor (kStripBlack);
			port.fillRect (URect (ring));
			Rect inner = cell;
			inner.inset (3);
			port.setBrush (UBrush (cellColor (i)));
			port.fillRect (URect (inner));
			// For now the name's left edge is only the centre of the highlighted cell, 12 in that
			// example; the text block below centres on it.
			name.moveTo (Point ((inner.left + inner.right) / 2, name.top));
		}
		else
		{
			Rect inner = cell;
			inner.inset (2);
			port.setBrush (UBrush (cellColor (i)));
			port.fillRect (URect (inner));
			port.setPenColor (kCellFrame);
			port.frameRect (URect (inner));
		}
		cell.left += width;
		cell.right += width;
	}

	// Stays null when no cell is highlighted or the highlight lies beyond the last cell; then no
	// name is drawn.
	const char16* text = nullptr;
	String holder;
	if (highlight == 0)
		text = defaultColorText.get ();
	else if (highlight > 0 && highlight < n && colorSet)
		text = wideName (colorSet->getName (highlight - 1), holder);
	if (text && *text)
	{
		if (UScheme* scheme = getScheme ())
			port.setFont (scheme->getFont (kNameFont));
		// Centres the text on the cell and then moves it into the strip. A text 30 wide around x =
		// 12 would span -3..27 and is shifted to start at 4.
		int32 textWidth = port.getStringWidth (text);
		name.right = name.left + textWidth;
		name.left -= textWidth / 2;
		name.right -= textWidth / 2;
		Rect inside (4, 0, getWidth () - 4, getHeight ());
		name.moveInside (inside);
		port.drawStringInRect (text, URect (name), 0, 0);
	}
	return true;
}

bool UColorSetStripView::hitTest (const UPoint& where, int32& row, int32& column)
{
	// Only the cells as drawn: the margins and a wider name line are no cell.
	if (!cellsRect.rect.pointInside (where.point))
		return false;
	int32 n = getCellCount ();
	int32 width = cellsRect.rect.getWidth () / n;
	if (width <= 0)
		return false;
	// With cells of 20, x = 45 gives (45 - 2) / 20 = 2. The clamp keeps a point on the outer edge
	// within the last cell.
	column = std::clamp ((where.point.x - cellsRect.rect.left) / width, 0, n - 1);
	row = 0;
	return true;
}

void UColorSetStripView::setHighlight (int32 /*row*/, int32 column, bool on)
{
	// Switching off is ignored, so the last cell stays highlighted until another takes over.
	if (on)
		setHighlight (column);
}

void UColorSetStripView::setHighlight (int32 cell)
{
	highlight = cell;
	if (isVisible ())
	{
		// The update repaints at once, so the mark and name follow the mouse while the popup is
		// tracking.
		invalid ();
		if (UWindow* window = getWindow ())
			window->update ();
	}
}

bool UColorSetStripView::getSelection (int32& row, int32& column)
{
	// Cell 3 answers row 0, column 3; a negative highlight answers row -1. The return value is
	// true in both cases, so the row tells whether there is a selection.
	column = highlight;
	row = highlight >= 0 ? 0 : -1;
	return true;
}
