/*
 * Draws the cells of a table and turns mouse, key, drag and focus events into row selection, cell
 * focus and cell editing. Rows, columns, style and options are read from the owning UMatrixView,
 * while contents, vetoes and edit controls come from its UMatrixDef, which may be missing. A local
 * y becomes a row through the owner's row scale, and an x becomes a column by walking the visible
 * columns. focusColumn holds a column number, but cell rectangles and key steps use positions
 * among the visible columns, so the code converts between the two. anchorRow is the fixed end of a
 * range selection, and at most one edit control exists at a time, installed and removed through
 * setEditControl.
 */
#include "gui/views/umatrixclient.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/udragpack.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uscale.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixview.h"

#include <windows.h>

#include <algorithm>
#include <new>

MetaClass UMatrixClient::metaClass ("UMatrixClient", nullptr, nullptr, &UView::metaClass);

namespace matrixclient_impl {

constexpr int32 kCellFont = 11;
constexpr int32 kFocusMarkAlpha = 50;
constexpr int32 kFocusMarkFallback = 19;
constexpr uint8 kCellShift = UKeyCode::kShift;
constexpr uint8 kCellControl = UKeyCode::kControl;

// The screen y of the focus row when the keyboard focus left a table
// sideways; -1 when none. Shared by all tables.
int32 rememberedFocusY = -1;

// The name is looked up first, with index naming the standard colour to use instead. Entries of
// the table below must stay in the order of the UMatrixClient colour indices, because loadColors
// fills colors[i] from entry i.
struct CellColorSource
{
	int32 index;
	const char8* name;
};

// The scheme colour each drawing colour starts from; -1: the default colour.
constexpr CellColorSource kCellColorSources[UMatrixClient::kNumColors] = {
    {28, "listback"}, {29, "listfore"},     {30, "listselect"}, {31, "listselecttext"},
    {29, "listfore"}, {8, "framebottom"},   {7, "frametop"},    {24, "focus"},
    {-1, nullptr},    {-1, nullptr},        {8, "framebottom"}};

// The colour is made on the first call and kept, so a scheme that changes later does not reach it.
// Its alpha of 50 / 255, about 0.2, leaves the cell text readable, since the mark is painted over
// the finished cell.
const UColor& focusMarkColor ()
{
	static UColor mark = [] {
		UColor color (kFocusMarkFallback);
		if (UScheme* scheme = UScheme::getMainScheme ())
			scheme->findSkinColor ("matrixcellfocuscolor", color);
		color.setAlpha (float (kFocusMarkAlpha) / 255.0f);
		return color;
	}();
	return mark;
}

// Keys that handleScrollKey passes on to navigate. A key added to the switches there has no effect
// until it is listed here as well.
bool isCellNavigationKey (uint8 key)
{
	switch (key)
	{
		case kKeyTab:
		case kKeyUp:
		case kKeyDown:
		case kKeyPageUp:
		case kKeyPageDown:
		case kKeyHome:
		case kKeyEnd:
		case kKeyLeft:
		case kKeyRight: return true;
		default: return false;
	}
}

} // namespace matrixclient_impl

using namespace matrixclient_impl;

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

UMatrixClient::UMatrixClient (const URect& frameRect, UMatrixView* newOwner, bool keySelection)
: UView (frameRect, nullptr)
, owner (newOwner)
{
	setFocusable (true);
	if (keySelection)
		keySelector = new (std::nothrow) UKeySelector (this);
	loadColors ();
	// The position is shared by all tables, so creating one drops a position that was stored but
	// not yet picked up.
	rememberedFocusY = -1;
}

UMatrixClient::UMatrixClient () = default;

// The copy gets a key selector of its own, since a selector is bound to the client it serves. An
// edit in progress stays with the source; the owner pointer is taken over as it is.
UMatrixClient::UMatrixClient (const UMatrixClient& other)
: UView (other)
, UKeySelectorClient ()
, owner (other.owner)
, dropAccepted (other.dropAccepted)
, focusColumn (other.focusColumn)
, focusRow (other.focusRow)
, anchorRow (other.anchorRow)
{
	if (other.keySelector)
		keySelector = new (std::nothrow) UKeySelector (this);
	for (int32 i = 0; i < kNumColors; i++)
		colors[i] = other.colors[i];
}

UMatrixClient::~UMatrixClient ()
{
	if (editControl)
	{
		// The members are cleared before the control is taken out, so a change it reports
		// meanwhile no longer matches editControl.
		UView* control = editControl;
		editControl = nullptr;
		editing = false;
		control->removeDependent (this);
		UView::removeView (control);
		control->release ();
	}
	if (keySelector)
		keySelector->release ();
	// A ResetEditControl message may still be waiting in the queue; delivered later, it would
	// reach a destroyed object.
	if (gMessenger)
		gMessenger->removePosted (static_cast<FObject*> (this));
}

CmObject* UMatrixClient::clone ()
{
	return new (std::nothrow) UMatrixClient (*this);
}

// The view's own scheme goes before the main one. With neither, or for an entry with index -1, the
// colour becomes UColor (0).
void UMatrixClient::loadColors ()
{
	UScheme* scheme = getScheme ();
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	for (int32 i = 0; i < kNumColors; i++)
	{
		const CellColorSource& source = kCellColorSources[i];
		if (source.index < 0 || !scheme)
			colors[i] = UColor (0);
		else
			scheme->getColorOrStandard (source.name, source.index, colors[i]);
	}
}

UMatrixDef* UMatrixClient::getDefinition () const
{
	return owner ? owner->getMatrixDef () : nullptr;
}

// An index out of range yields the text colour instead of a read past the array; setColor ignores
// such an index.
const UColor& UMatrixClient::getColor (int32 index) const
{
	return colors[index >= 0 && index < kNumColors ? index : kTextColor];
}

void UMatrixClient::setColor (int32 index, const UColor& color)
{
	if (index >= 0 && index < kNumColors)
		colors[index] = color;
}

const UColor& UMatrixClient::getTextColor (bool selected, bool sorted) const
{
	if (selected)
		return colors[kSelectTextColor];
	return sorted ? colors[kSortedTextColor] : colors[kTextColor];
}

// With 5 rows a focus row of 7 becomes 4, and with no rows it becomes -1. Tables with toggle
// selection need a row for the keyboard to act on, so there -1 becomes 0 as soon as a row exists.
int32 UMatrixClient::clampedFocusRow () const
{
	int32 rows = owner ? owner->getRowCount () : 0;
	int32 row = focusRow;
	if (row > rows - 1)
		row = rows - 1;
	if (owner && (owner->getOptions () & UMatrixView::kToggleSelection) && row < 0 && rows > 0)
		row = 0;
	return row;
}

//------------------------------------------------------------------------
// Geometry
//------------------------------------------------------------------------

bool UMatrixClient::hitTest (const UPoint& where, int32& column, int32& row, URect& cellRect)
{
	// The results are reset first, so a miss leaves 0, 0 and an empty rectangle. Callers that want
	// -1 for a miss must set it themselves after the call.
	column = 0;
	row = 0;
	cellRect = URect ();
	if (!owner || owner->getRowCount () <= 0 || !owner->getRowScale () || !owner->getColumns ())
		return false;
	UScale* scale = owner->getRowScale ();
	int32 index = 0;
	scale->findIndex (where.point.y, &index);
	if (where.point.y < 0 || index < 0 || index > owner->getRowCount () - 1)
		return false;
	UColumnList* list = owner->getColumns ();
	int32 width = getWidth ();
	int32 visible = list->getVisibleColumnCount ();
	int32 x = 0;
	int32 seen = 0;
	for (int32 i = 0; i < list->getColumnCount (); i++)
	{
		UColumn* c = list->getColumnAt (i);
		if (!c->isVisible ())
			continue;
		seen++;
		int32 right = x + c->getWidth ();
		// An extended last column reaches the right edge of the view: with widths 50 and 70 in a
		// view 200 wide, the second column answers for x from 50 to 199.
		if (seen == visible && owner->isLastColumnExtended ())
			right = std::max (right, width);
		if (x >= width)
			break;
		if (right > where.point.x && where.point.x >= 0)
		{
			// The owner's visible right edge in local coordinates. Scrolled by 40, the frame
			// starts at -40, and a visible width of 300 ends at local x 340. The rectangle is cut
			// there so that an edit control does not run out of sight.
			int32 visibleRight = owner->getVisibleWidth () - getFrame ().rect.left;
			// The column's number, not its position: the two differ once columns are hidden or
			// reordered.
			column = c->getNumber ();
			row = index;
			cellRect = URect (x, scale->positionOf (index), std::min (right, visibleRight),
			                  scale->positionOf (index + 1));
			return true;
		}
		x = right;
	}
	column = 0;
	row = 0;
	cellRect = URect ();
	return false;
}

// Takes a position among the visible columns, unlike hitTest, which returns a column number. The
// result is also false when the rectangle is empty, as for a cell that starts right of the visible
// area.
bool UMatrixClient::getCellRect (int32 visibleColumn, int32 row, URect& rect)
{
	if (!owner || !owner->getColumns () || !owner->getRowScale ())
		return false;
	UColumnList* list = owner->getColumns ();
	int32 visible = list->getVisibleColumnCount ();
	int32 x = 0;
	int32 index = 0;
	for (int32 i = 0; i < list->getColumnCount (); i++)
	{
		UColumn* c = list->getColumnAt (i);
		if (!c->isVisible ())
			continue;
		int32 right = x + c->getWidth ();
		if (index == visible - 1 && owner->isLastColumnExtended ())
			right = std::max (right, getWidth ());
		if (index == visibleColumn)
		{
			int32 visibleRight = owner->getVisibleWidth () - getFrame ().rect.left;
			rect = URect (x, owner->getRowScale ()->positionOf (row), std::min (right, visibleRight),
			              owner->getRowScale ()->positionOf (row + 1));
			return !rect.rect.isEmpty ();
		}
		x = right;
		index++;
	}
	return false;
}

// The column is a visible position here too. An unknown position leaves a rectangle of no width at
// x 0, so the row still determines the vertical scrolling.
void UMatrixClient::bringCellIntoView (int32 column, int32 row)
{
	if (!owner || !owner->getColumns () || !owner->getRowScale ())
		return;
	int32 left = 0;
	int32 right = 0;
	if (!owner->getColumns ()->getRangeAtIndex (column, left, right))
	{
		left = 0;
		right = 0;
	}
	URect cell (left, owner->getRowScale ()->positionOf (row), right, owner->getRowScale ()->positionOf (row + 1));
	URect visible;
	if (getVisibleRect (visible))
	{
		// With kKeepHorizontal, a cell of which more than a tenth shows takes over the visible
		// left and right edges, which avoids sideways scrolling. Of a cell 200 wide, 30 visible
		// pixels are enough (300 > 200), 20 are not. A cell wider than the visible area is cut on
		// the right instead, so that its left edge is the part shown.
		int32 overlap = std::min (cell.rect.right, visible.rect.right) - std::max (cell.rect.left, visible.rect.left);
		if ((owner->getOptions () & UMatrixView::kKeepHorizontal) && overlap * 10 > cell.rect.getWidth ())
		{
			cell.rect.left = visible.rect.left;
			cell.rect.right = visible.rect.right;
		}
		else if (cell.rect.getWidth () > visible.rect.getWidth ())
			cell.rect.right = cell.rect.left + visible.rect.getWidth ();
	}
	owner->makeRectVisible (cell, 0);
}

// A row past the end stands for the last row and a negative row does nothing, so callers can pass
// an old focus row without checking it.
void UMatrixClient::invalidateRow (int32 row)
{
	if (!isVisible () || !owner || !owner->getRowScale ())
		return;
	int32 rows = owner->getRowCount ();
	if (row > rows - 1)
		row = rows - 1;
	if (row < 0)
		return;
	// The whole row: from its top to the top of the next one.
	UScale* scale = owner->getRowScale ();
	invalidRect (URect (0, scale->positionOf (row), getWidth (), scale->positionOf (row + 1)));
}

// Stored in screen coordinates, because the table that gets the focus next is another view with
// its own origin. A missing focus row counts as row 0.
void UMatrixClient::rememberFocusPosition ()
{
	if (!owner || !owner->getRowScale ())
		return;
	UPoint p (0, owner->getRowScale ()->positionOf (std::max (focusRow, 0)));
	localToScreen (p);
	rememberedFocusY = p.point.y;
}

//------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------

bool UMatrixClient::passRectToSubviews (const URect& update)
{
	UMatrixDef* def = getDefinition ();
	if (!owner || !owner->getRowScale () || !owner->getColumns ())
		return UView::passRectToSubviews (update);
	uint64 style = owner->getStyle ();
	uint32 options = owner->getOptions ();
	UScale* scale = owner->getRowScale ();
	UColumnList* list = owner->getColumns ();
	int32 rows = owner->getRowCount ();
	// Written back while drawing, because rows may have gone since the focus was set and the
	// comparison with focusRow below needs a row that exists.
	focusRow = clampedFocusRow ();

	UDrawPort port (this);
	UScheme* scheme = getScheme ();
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	UFont plain (scheme ? scheme->getFont (kCellFont) : UFont ());
	port.setFont (plain);
	URect savedClip;
	port.getClipRect (savedClip);

	// Highlighting needs a sortable list as well as one of the two options. A negative sorting
	// column number is then taken as column 0.
	bool sortHighlight = (options & (UMatrixView::kSortHighlight | UMatrixView::kSortBold)) && list->isSortable ();
	int32 sortColumn = list->getSortingColumnNumber () < 0 ? 0 : list->getSortingColumnNumber ();
	// No mark is drawn while a cell is edited. Otherwise it needs the keyboard focus or the style
	// that shows it regardless.
	bool hasFocusMark = (style & UMatrixView::kCellFocus) && !editing &&
	                    (isFocused () || (style & UMatrixView::kFocusAlwaysShown));
	int32 width = getWidth ();
	int32 visibleCount = list->getVisibleColumnCount ();

	if (def)
		def->beginDraw ();
	for (int32 row = 0; row < rows; row++)
	{
		int32 top = scale->positionOf (row);
		int32 bottom = scale->positionOf (row + 1);
		// Rows above the update area are not drawn, but rowDone is still called for them, so a
		// definition that counts calls stays in step with the row numbers. Rows below the area end
		// the loop, and endDraw follows in either case.
		if (bottom <= update.rect.top)
		{
			if (def)
				def->rowDone ();
			continue;
		}
		if (top >= update.rect.bottom)
			break;
		bool selected = owner->isRowSelected (row);
		URect rowRect (0, top, width, bottom);
		if (style & UMatrixView::kHLines)
		{
			// The last pixel of the row belongs to the line: a row from 20 to 40 has its line at y
			// 39, and fills and cells end above it.
			rowRect.rect.bottom--;
			port.setClipRect (savedClip);
			if (style & UMatrixView::kDoubleLines)
			{
				port.setPen (UPen (colors[kLineColor1]));
				port.moveTo (UPoint (0, top));
				port.lineTo (UPoint (width, top));
				port.setPen (UPen (colors[kLineColor2]));
			}
			else
				port.setPen (UPen (colors[kLineColor1]));
			port.moveTo (UPoint (0, bottom - 1));
			port.lineTo (UPoint (width, bottom - 1));
		}
		if ((options & UMatrixView::kStriped) && (row & 1))
		{
			port.setBrush (UBrush (colors[kStripedRowColor]));
			port.fillRect (rowRect);
		}
		// A definition that returns true has drawn the selection itself, and the standard fill is
		// left out.
		if (selected && !(def && def->drawRowSelection (port, rowRect, row)))
		{
			URect fill (rowRect);
			if (options & UMatrixView::kShortFills)
				fill.rect.bottom--;
			port.setBrush (UBrush (colors[kSelectColor]));
			port.fillRect (fill);
		}
		int32 x = 0;
		int32 seen = 0;
		for (int32 i = 0; i < list->getColumnCount (); i++)
		{
			UColumn* c = list->getColumnAt (i);
			if (!c->isVisible ())
				continue;
			seen++;
			if (x >= update.rect.right)
				break;
			int32 number = c->getNumber ();
			bool sorted = sortHighlight ? number == sortColumn : true;
			bool bold = (selected && (options & UMatrixView::kSelectedBold)) ||
			            (sorted && (options & UMatrixView::kSortBold)) ||
			            (number == 0 && (options & UMatrixView::kFirstColumnBold));
			bool extended = seen == visibleCount && owner->isLastColumnExtended ();
			URect cell (x, rowRect.rect.top, x + c->getWidth (), rowRect.rect.bottom);
			if (style & UMatrixView::kHLines)
				cell.rect.right--;
			if (extended)
				cell.rect.right = std::max (cell.rect.right, width);
			// Advanced before the test that skips columns left of the update area; otherwise the
			// columns after a skipped one would move left.
			x += c->getWidth ();
			if (cell.rect.right <= update.rect.left)
				continue;
			// Each cell is clipped to itself, so a long text cannot run into its neighbour.
			port.setClipRect (cell);
			// A fresh copy for each cell, so that bold type and colour do not carry over to the
			// next one.
			UFont font (plain);
			if (bold)
				font.setStyle (int16 (font.getStyle () | UFont::kBold));
			// Without sort highlighting every cell is "sorted": colour 4.
			font.setColor (getTextColor (selected, sorted));
			port.setFont (font);
			bool isFocusCell = hasFocusMark && row == focusRow && number == focusColumn;
			if (!isFocusCell)
			{
				if (def)
					def->drawCell (port, cell, number, row);
				continue;
			}
			URect focusRect (cell);
			if (!extended)
				focusRect.rect.right++;
			// On a selected row, a focus colour equal to the selection colour would be invisible,
			// so the alternative colour takes its place.
			const UColor& focusColor =
			    isFocused () ? (colors[kFocusColor] == colors[kSelectColor] ? colors[kFocusColorAlt] : colors[kFocusColor])
			                 : colors[kFocusColorInactive];
			// The opaque fill has to come before the text, so the cell is drawn on top of it. The
			// translucent mark further down works the other way round and is painted after the
			// cell.
			if (options & UMatrixView::kFillFocus)
			{
				URect fill (focusRect);
				if (options & UMatrixView::kShortFills)
					fill.rect.bottom--;
				port.setBrush (UBrush (focusColor));
				port.fillRect (fill);
				if (def)
				{
					def->drawCell (port, cell, number, row);
					def->drawCellFocus (port, focusRect, number, row);
				}
				continue;
			}
			if (def)
				def->drawCell (port, cell, number, row);
			// The standard mark is painted when the definition is missing or declines to draw one
			// of its own.
			if (!def || !def->drawCellFocus (port, focusRect, number, row))
			{
				port.setBrush (UBrush (focusMarkColor ()));
				port.fillRect (focusRect);
			}
		}
		port.setClipRect (savedClip);
		if (def)
			def->rowDone ();
	}
	if (def)
		def->endDraw ();
	port.setClipRect (savedClip);

	if (style & UMatrixView::kVLines)
	{
		// The lines end below the last row unless the style asks for the full height of the view;
		// both are limited to the update area.
		int32 bottom = (style & UMatrixView::kVLinesToBottom) ? getHeight () : scale->positionOf (rows);
		bottom = std::min (bottom, int32 (update.rect.bottom));
		if (bottom > update.rect.top)
		{
			if ((style & UMatrixView::kDoubleLines) && update.rect.left <= 0)
			{
				port.setPen (UPen (colors[kLineColor2]));
				port.moveTo (UPoint (0, update.rect.top));
				port.lineTo (UPoint (0, bottom));
			}
			int32 x = 0;
			int32 seen = 0;
			for (int32 i = 0; i < list->getColumnCount (); i++)
			{
				UColumn* c = list->getColumnAt (i);
				if (!c->isVisible ())
					continue;
				seen++;
				// An extended last column ends at the edge of the view and needs no line on its
				// right.
				if (seen == visibleCount && owner->isLastColumnExtended ())
					break;
				x += c->getWidth ();
				if (x > update.rect.right + 1)
					break;
				if (x < update.rect.left)
					continue;
				// The line takes the last pixel of its column: widths of 50 and 70 give lines at x
				// 49 and 119, and double lines add a second one at 50 and 120.
				port.setPen (UPen (colors[kLineColor1]));
				port.moveTo (UPoint (x - 1, update.rect.top));
				port.lineTo (UPoint (x - 1, bottom));
				if (style & UMatrixView::kDoubleLines)
				{
					port.setPen (UPen (colors[kLineColor2]));
					port.moveTo (UPoint (x, update.rect.top));
					port.lineTo (UPoint (x, bottom));
				}
			}
		}
	}
	return UView::passRectToSubviews (update);
}

//------------------------------------------------------------------------
// Mouse
//------------------------------------------------------------------------

uint16 UMatrixClient::liveMouseButtons ()
{
	// Without a controller no button counts as held, which ends dragSelect after its first pass.
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool UMatrixClient::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool UMatrixClient::pumpEvents ()
{
	return gController && gController->processEvents ();
}

// Rows already in the wanted state are left alone, so the owner gets no needless calls. The row
// also becomes the anchor from which a later Shift selection extends.
void UMatrixClient::selectOnly (int32 row)
{
	UMatrixView::RedrawCollector collect (this);
	for (int32 r = 0; r < owner->getRowCount (); r++)
		if (r != row && owner->isRowSelected (r))
			owner->deselectRow (r);
	if (!owner->isRowSelected (row))
		owner->selectRow (row);
	anchorRow = row;
}

// Both ends are included and may come in either order: 5 and 2 select rows 2 to 5 and deselect the
// rest. The anchor is not set here; callers put back the one they want to keep.
void UMatrixClient::selectRange (int32 from, int32 to)
{
	UMatrixView::RedrawCollector collect (this);
	int32 low = std::min (from, to);
	int32 high = std::max (from, to);
	for (int32 r = 0; r < owner->getRowCount (); r++)
	{
		bool wanted = r >= low && r <= high;
		if (wanted && !owner->isRowSelected (r))
			owner->selectRow (r);
		else if (!wanted && owner->isRowSelected (r))
			owner->deselectRow (r);
	}
}

// Runs its own event loop until the mouse button is released, so mouseDown does not continue
// before the drag is over. The first pass handles the press itself, which makes a plain click a
// drag of one row. Returns the last row reached; keep leaves the existing selection alone on a
// press without Shift.
int32 UMatrixClient::dragSelect (int32 firstRow, bool shift, bool keep)
{
	uint64 style = owner->getStyle ();
	owner->setTracking (true);
	int32 previous = -1;
	int32 row = firstRow;
	int32 anchor = anchorRow;
	std::vector<bool> remembered;
	for (int32 steps = 0;; steps++)
	{
		if (row != previous && row >= 0)
		{
			UMatrixView::RedrawCollector collect (this);
			if (previous >= 0)
			{
				// Scrolls by the row just left: going down, a point 2 pixels below it must be
				// visible, which starts to uncover the next row; going up, its top edge.
				URect cell;
				if (getCellRect (0, previous, cell))
					makePointVisible (row > previous ? UPoint (cell.rect.right, cell.rect.bottom + 2)
					                                 : UPoint (cell.rect.left, cell.rect.top),
					                  0);
			}
			if (style & UMatrixView::kExclusive)
			{
				// An exclusive selection moves along with the mouse: the press clears the whole
				// selection, each later step just the row left behind.
				if (!owner->isRowSelected (row))
				{
					if (previous < 0)
						owner->selectNone ();
					else
						owner->deselectRow (previous);
					owner->selectRow (row);
				}
			}
			else if (previous < 0)
			{
				if (shift && anchor >= 0)
				{
					// The state is recorded before selectRange changes it, so that dragging back
					// can leave rows selected that were so earlier. On a drag without Shift the
					// list stays empty and no row counts as selected before.
					remembered.assign (size_t (owner->getRowCount ()), false);
					for (int32 r = std::min (anchor, row); r <= std::max (anchor, row); r++)
						remembered[size_t (r)] = owner->isRowSelected (r);
					selectRange (anchor, row);
					anchorRow = anchor;
				}
				else if (!keep)
					selectOnly (row);
				anchor = anchorRow;
			}
			else if (anchor >= 0)
			{
				// The rows passed join when they lie between the anchor and the
				// mouse; those left behind go unless selected before the drag.
				int32 low = std::min (anchor, row);
				int32 high = std::max (anchor, row);
				// Covers rows skipped by a fast mouse. With anchor 3 and a move from row 7 back to
				// row 5, rows 5 to 7 are visited: 5 still lies in the range 3 to 5, while 6 and 7
				// are deselected.
				for (int32 r = std::min (previous, row); r <= std::max (previous, row); r++)
				{
					bool wasSelected = size_t (r) < remembered.size () && remembered[size_t (r)];
					if (r >= low && r <= high)
					{
						if (!owner->isRowSelected (r))
							owner->selectRow (r);
					}
					else if (owner->isRowSelected (r) && !wasSelected)
						owner->deselectRow (r);
				}
			}
			previous = row;
		}
		// Besides the release of the button, a failing event pump and an upper limit on the passes
		// end the loop, so it cannot run for ever.
		if (liveMouseButtons () == 0 || !pumpEvents () || steps > 1000000)
			break;
		UPoint where;
		if (readMousePosition (where))
		{
			int32 column = 0;
			int32 hitRow = 0;
			URect cell;
			// Outside the cells the last row hit stays in force, so the selection holds while the
			// mouse is beyond the table.
			if (hitTest (where, column, hitRow, cell))
				row = hitRow;
		}
	}
	owner->setTracking (false);
	return previous;
}

bool UMatrixClient::mouseDown (const UPoint& where)
{
	// The base class goes first and the definition second; either can use up the click. A disabled
	// table also reports the click as handled but does nothing with it.
	if (UView::mouseDown (where))
		return true;
	UMatrixDef* def = getDefinition ();
	if (!owner)
		return false;
	if ((def && def->mouseDown (where)) || (owner->getViewFlags () & kDisabled))
		return true;
	// Keeps this view alive to the end of the method: the drag loop processes events and a double
	// click may close the window, either of which can drop other references.
	TRefHolder<UMatrixClient> hold (this);
	uint64 style = owner->getStyle ();
	uint32 options = owner->getOptions ();
	int32 column = 0;
	int32 row = 0;
	URect cell;
	if (!hitTest (where, column, row, cell))
	{
		// A click beside the cells ends an edit, then offers the definition an edit with an empty
		// rectangle and cell -1, -1. The selection is cleared when the definition declines and the
		// style permits an empty selection.
		if (editControl)
			setEditControl (nullptr, false, true);
		if (def)
		{
			def->focusMoved (-1, -1, false);
			if (def->editCell (URect (), -1, -1, false))
				return true;
		}
		if ((style & UMatrixView::kEditMultiSelection) && !(style & UMatrixView::kSelectAlways))
			owner->selectNone ();
		return false;
	}
	if (def)
		def->focusMoved (row, column, true);
	if (editControl)
		setEditControl (nullptr, false, true);

	// Read before the selection changes, because the slow edit rule below asks whether the row was
	// selected before this click.
	bool wasSelected = owner->isRowSelected (row);
	bool multiple = false;
	// A selection column of -1 lets a click in any column select; otherwise clicks in other
	// columns go straight on to focus and editing.
	bool rowSelection =
	    (style & UMatrixView::kSelect) && (owner->getSelectionColumn () == -1 || owner->getSelectionColumn () == column);
	if (rowSelection)
	{
		uint32 modifiers = gController ? gController->getModifiers () : 0;
		bool shift = (modifiers & kCellShift) != 0;
		bool ctrl = (modifiers & kCellControl) != 0;
		bool right = gController && (gController->getMouseButtons () & 4);
		bool keep = wasSelected && ((style & UMatrixView::kEditMultiSelection) || right);
		int32 selectedCount = 0;
		// Counting stops at 2, since the code just needs to know whether more than one row is
		// selected.
		for (int32 r = 0; r < owner->getRowCount () && selectedCount < 2; r++)
			if (owner->isRowSelected (r))
				selectedCount++;
		// Pressing on one of several selected rows leaves them selected for now. If no edit
		// follows, the end of the method reduces the selection to this row.
		multiple = keep && (style & (UMatrixView::kEditMultiSelection | UMatrixView::kKeepMultiSelection)) &&
		           selectedCount > 1;
		int32 endRow = row;
		// The order of the cases matters. A plain click in a kKeepMultiSelection table selects
		// without a drag loop, toggle selection comes next, then Control, and what is left, Shift
		// included, goes to dragSelect.
		if ((style & UMatrixView::kKeepMultiSelection) && !shift && !ctrl)
		{
			if (!keep)
				selectOnly (row);
		}
		else if (options & UMatrixView::kToggleSelection)
		{
			if (wasSelected)
				owner->deselectRow (row);
			else
			{
				// Switching a row on clears the others in an exclusive table. Under
				// kToggleExclusive, holding Control keeps them.
				if ((style & UMatrixView::kExclusive) || (!ctrl && (options & UMatrixView::kToggleExclusive)))
					owner->selectNone ();
				owner->selectRow (row);
			}
		}
		else if (ctrl)
		{
			if (wasSelected)
			{
				// With kSelectAlways and kExclusive together this is the one selected row, so
				// Control must not take it away.
				if (!((style & UMatrixView::kSelectAlways) && (style & UMatrixView::kExclusive)))
					owner->deselectRow (row);
			}
			else
			{
				if (style & UMatrixView::kExclusive)
					owner->selectNone ();
				owner->selectRow (row);
			}
		}
		else
		{
			endRow = dragSelect (row, shift, keep);
		}
		// A drag to another row or a click with Shift or Control is about selection alone: it
		// moves no focus, closes no window and starts no edit.
		if (endRow != row || shift || ctrl)
			return true;
	}

	if ((style & UMatrixView::kCellFocus) && (column != focusColumn || row != focusRow))
	{
		// A refused cell leaves the focus where it was, though the row selection made above stays.
		if (def && !def->canFocusCell (column, row))
			return true;
		int32 oldRow = focusRow;
		focusColumn = column;
		focusRow = row;
		invalidateRow (oldRow);
		invalidateRow (row);
	}
	if ((style & UMatrixView::kClose) && gController && gController->isDoubleClick () &&
	    UMatrixView::closeEnclosingWindow (getWindow ()))
		return true;
	// With kCellFocus the block above has already moved the focus, so this is true just for tables
	// without that style.
	bool columnChanged = column != focusColumn;
	focusColumn = column;
	focusRow = row;
	if (columnChanged)
		invalidateRow (row);
	// The first click on a row just selects it, and a second one on the selected row may edit.
	// With kSlowEditExceptFirst, column 0 is editable at the first click.
	if ((options & UMatrixView::kSlowEdit) && !wasSelected &&
	    !(column == 0 && (options & UMatrixView::kSlowEditExceptFirst)))
		return true;
	if (def && def->editCell (cell, column, row, false))
	{
		// The click goes on to the new edit control.
		if (editControl)
			UView::mouseDown (where);
		return true;
	}
	if (multiple)
		selectOnly (row);
	return false;
}

bool UMatrixClient::onMouseMove (const UPoint& where)
{
	UMatrixDef* def = getDefinition ();
	if (!owner || !def || (owner->getViewFlags () & kDisabled))
		return false;
	int32 column = -1;
	int32 row = -1;
	URect cell;
	if (!hitTest (where, column, row, cell))
	{
		// Cell -1, -1 tells the definition that the mouse is over no cell, so that it can drop a
		// hover state.
		def->mouseOverCell (-1, -1);
		return false;
	}
	return def->mouseOverCell (column, row);
}

bool UMatrixClient::onMouseEnter (const UPoint&)
{
	return true;
}

bool UMatrixClient::onMouseLeave (const UPoint&)
{
	UMatrixDef* def = getDefinition ();
	if (owner && def && !(owner->getViewFlags () & kDisabled))
		def->mouseOverCell (-1, -1);
	return true;
}

//------------------------------------------------------------------------
// Keys
//------------------------------------------------------------------------

bool UMatrixClient::onKeyDown (const UKeyCode& key)
{
	if (handleScrollKey (key))
		return true;
	return owner ? owner->onKeyDown (key) : false;
}

// Returns false so that the key counts as unhandled and can move the focus elsewhere. The stored
// height lets focusGained of the next table pick the row at the same level.
bool UMatrixClient::leaveTable ()
{
	rememberFocusPosition ();
	return false;
}

void UMatrixClient::setFocusCell (int32 column, int32 row)
{
	int32 oldRow = focusRow;
	focusColumn = column;
	focusRow = row;
	invalidateRow (oldRow);
	invalidateRow (row);
}

bool UMatrixClient::handleScrollKey (const UKeyCode& key)
{
	if (!owner)
		return false;
	TRefHolder<UMatrixClient> hold (this);
	UMatrixDef* def = getDefinition ();
	// The definition sees each key first and the type-ahead selector second; either may use it up
	// before the table's own meaning applies.
	if (def && def->keyDown (key))
		return true;
	if (keySelector && keySelector->onKey (key))
		return true;
	uint64 style = owner->getStyle ();
	uint32 options = owner->getOptions ();
	uint8 vk = key.virtualKey;

	if (vk == kKeyReturn || vk == kKeyEnter)
	{
		if (style & UMatrixView::kClose)
		{
			if (UWindow* window = getWindow ())
				UMatrixView::closeEnclosingWindow (window);
			return true;
		}
		if (style & UMatrixView::kCellFocus)
		{
			// This key gives way to a command bound to it; kKeyReturn goes on to edit the focus
			// cell without that question.
			if (vk == kKeyEnter)
				if (GCommandManager* manager = GCommandManager::instance ())
					if (manager->findKeyCommand (key))
						return false;
			URect cell;
			int32 position = owner->getColumns () ? owner->getColumns ()->getVisiblePosition (focusColumn) : -1;
			// The focus may lie on a removed row or a hidden column, so row, position and
			// rectangle are checked before an edit is started.
			if (def && focusRow >= 0 && focusRow < owner->getRowCount () && position >= 0 &&
			    getCellRect (position, focusRow, cell))
				return def->editCell (cell, focusColumn, focusRow, false);
		}
		return false;
	}
	if (vk == kKeySpace && key.modifiers == kCellControl && (options & UMatrixView::kToggleSelection))
	{
		int32 row = focusRow;
		if (row < 0 || row >= owner->getRowCount ())
			return true;
		if (owner->isRowSelected (row))
		{
			owner->deselectRow (row);
			focusRow = row;
			invalidateRow (row);
		}
		else
		{
			// Control is part of this key, so unlike with the mouse it cannot be used to keep the
			// other rows: under kToggleExclusive they are cleared here.
			if ((style & UMatrixView::kExclusive) || (options & UMatrixView::kToggleExclusive))
			{
				UMatrixView::RedrawCollector collect (this);
				for (int32 r = 0; r < owner->getRowCount (); r++)
					if (r != row && owner->isRowSelected (r))
						owner->deselectRow (r);
			}
			owner->selectRow (row);
			focusRow = row;
		}
		bringCellIntoView (std::max (0, owner->getColumns () ? owner->getColumns ()->getVisiblePosition (focusColumn)
		                                                     : 0),
		                   row);
		return true;
	}
	if (vk == kKeyEscape && (style & UMatrixView::kClose))
	{
		if (UWindow* window = getWindow ())
		{
			// The value lives on the stack, so it is valid just during this call.
			UValue value;
			value.setTag (-1);
			value.setIntValue (1);
			window->objectChanged (&value, 1);
		}
		return true;
	}
	// With any modifier but Shift the key is left to others. During an edit, Left and Right are
	// not used for navigation either.
	if ((key.modifiers == 0 || key.modifiers == kCellShift) && isCellNavigationKey (vk) &&
	    !(editing && (vk == kKeyLeft || vk == kKeyRight)))
		return navigate (key);
	return false;
}

int32 UMatrixClient::topVisibleRow ()
{
	URect visible;
	int32 index = 0;
	if (owner->getRowScale () && getVisibleRect (visible))
		owner->getRowScale ()->findIndex (visible.rect.top, &index);
	return index;
}

// Whole rows that fit in the visible height: 205 pixels with rows of 20 give 10. The result is at
// least 1, so that a page key moves even in a very low view.
int32 UMatrixClient::pageRows ()
{
	URect visible;
	int32 height = owner->getRowHeight ();
	if (height <= 0 || !getVisibleRect (visible))
		return 1;
	return std::max (1, visible.rect.getHeight () / height);
}

// Makes one step in the key's direction and returns false, with nothing changed, at the end of the
// table. Tab wraps between rows: with 3 visible columns, position 2 of row 4 is followed by
// position 0 of row 5. Keys not listed, such as Home and End, give false.
bool UMatrixClient::stepCell (uint8 key, bool back, int32& position, int32& row)
{
	int32 rows = owner->getRowCount ();
	int32 visible = owner->getColumns () ? owner->getColumns ()->getVisibleColumnCount () : 0;
	switch (key)
	{
		case kKeyTab:
			if (!back)
			{
				if (position < visible - 1)
					position++;
				else if (row < rows - 1)
				{
					position = 0;
					row++;
				}
				else
					return false;
			}
			else
			{
				if (position > 0)
					position--;
				else if (row > 0)
				{
					position = visible - 1;
					row--;
				}
				else
					return false;
			}
			return true;
		case kKeyUp:
			if (row <= 0)
				return false;
			row--;
			return true;
		case kKeyDown:
			if (row >= rows - 1)
				return false;
			row++;
			return true;
		case kKeyPageUp:
			if (row <= 0)
				return false;
			row = std::max (0, row - pageRows ());
			return true;
		case kKeyPageDown:
			if (row >= rows - 1)
				return false;
			row = std::min (rows - 1, row + pageRows ());
			return true;
		default: return false;
	}
}

// Walks from the focus cell until the definition accepts an edit. Each cell on the way takes the
// focus, so if none accepts, the focus ends on the last cell tried.
void UMatrixClient::moveToEditableCell (uint8 key, bool back, bool selectRows)
{
	UMatrixDef* def = getDefinition ();
	UColumnList* list = owner->getColumns ();
	int32 startPosition = list ? std::max (0, list->getVisiblePosition (focusColumn)) : 0;
	int32 startRow = std::max (0, focusRow);
	int32 position = startPosition;
	int32 row = startRow;
	// The number of cells plus one, an upper limit that ends the walk whatever the definition
	// answers.
	int32 guard = owner->getRowCount () * std::max (1, list ? list->getVisibleColumnCount () : 1) + 1;
	while (guard-- > 0 && stepCell (key, back, position, row))
	{
		int32 column = list ? list->getVisibleColumnNumber (position) : 0;
		int32 oldRow = focusRow;
		if (selectRows && oldRow != row)
		{
			owner->deselectRow (oldRow);
			owner->selectRow (row);
		}
		focusColumn = column;
		focusRow = row;
		invalidateRow (oldRow);
		invalidateRow (row);
		// Scrolling comes before getCellRect, because that rectangle is cut to the visible width
		// and is handed to the edit control's creator.
		bringCellIntoView (position, row);
		URect cell;
		if (!def || !getCellRect (position, row, cell) || def->editCell (cell, column, row, true))
			return;
	}
}

bool UMatrixClient::navigate (const UKeyCode& key)
{
	uint64 style = owner->getStyle ();
	uint32 options = owner->getOptions ();
	uint8 vk = key.virtualKey;
	bool shift = key.modifiers == kCellShift;
	int32 rows = owner->getRowCount ();
	// With toggle selection the arrow keys move just the focus, and selecting is left to Control
	// and Space.
	bool select = (style & UMatrixView::kSelect) && !(options & UMatrixView::kToggleSelection);
	bool cellFocus = (style & UMatrixView::kCellFocus) != 0;
	if (!select && !cellFocus && !editControl)
		return false;
	if (rows == 0)
	{
		// An empty table lets go of Tab and of the arrow keys that may leave it; other navigation
		// keys are used up without effect.
		if (vk == kKeyTab || (vk == kKeyLeft && (options & UMatrixView::kLeaveLeft)) ||
		    (vk == kKeyRight && (options & UMatrixView::kLeaveRight)))
			return leaveTable ();
		return true;
	}
	UMatrixDef* def = getDefinition ();
	UColumnList* list = owner->getColumns ();
	int32 visible = list ? list->getVisibleColumnCount () : 0;
	int32 position = list ? list->getVisiblePosition (focusColumn) : -1;

	if (editControl)
	{
		// The edit is ended before the move, and the next editable cell is opened. Home and End
		// just end the edit, because stepCell makes no step for them.
		setEditControl (nullptr, false, true);
		takeFocus ();
		moveToEditableCell (vk, shift, (style & UMatrixView::kSelect) != 0);
		return true;
	}

	if (select)
	{
		int32 first = owner->getFirstSelectedRow ();
		int32 last = -1;
		for (int32 r = rows - 1; r >= 0 && first >= 0; r--)
			if (owner->isRowSelected (r))
			{
				last = r;
				break;
			}
		// The end of the selection that moves, opposite the anchor. With rows 3 to 6 selected and
		// anchor 3 it is row 6, so Shift and Down extend to 7; with anchor 6 it is row 3, so Shift
		// and Up extend to 2. It is -1 with nothing selected, and Up or Down then start at row 0.
		int32 end = first < 0 ? -1 : (anchorRow == first ? last : first);
		// -1 stands for no change of row, as with Up on row 0 or Home when row 0 is already
		// selected.
		int32 newRow = -1;
		int32 newPosition = position;
		switch (vk)
		{
			case kKeyUp: newRow = end < 0 ? 0 : (end > 0 ? end - 1 : -1); break;
			case kKeyDown: newRow = end < 0 ? 0 : (end < rows - 1 ? end + 1 : -1); break;
			case kKeyHome: newRow = owner->isRowSelected (0) ? -1 : 0; break;
			case kKeyEnd: newRow = owner->isRowSelected (rows - 1) ? -1 : rows - 1; break;
			// Paging counts from the top visible row, not from the selection: with top row 20 and
			// 10 rows to a page, Page Up goes to row 11 and Page Down to row 30.
			case kKeyPageUp: newRow = std::max (0, topVisibleRow () - pageRows () + 1); break;
			case kKeyPageDown: newRow = std::min (rows - 1, topVisibleRow () + pageRows ()); break;
			case kKeyLeft:
				if (position <= 0 && (options & UMatrixView::kLeaveLeft))
					return leaveTable ();
				if (position > 0)
					newPosition = position - 1;
				break;
			case kKeyRight:
				if (position >= visible - 1 && (options & UMatrixView::kLeaveRight))
					return leaveTable ();
				if (position < visible - 1)
					newPosition = position + 1;
				break;
			case kKeyTab:
			{
				// Tab is left unhandled in modal windows, in tables whose arrow keys leave them,
				// without cell focus and with a single visible column; otherwise it looks for the
				// next editable cell.
				UWindow* window = getWindow ();
				if (window && window->getWindowType () == UWindow::kModal)
					return false;
				if ((options & (UMatrixView::kLeaveLeft | UMatrixView::kLeaveRight)) || !cellFocus)
					return false;
				if (visible <= 1)
					return false;
				moveToEditableCell (vk, shift, true);
				return true;
			}
			default: break;
		}
		if (newPosition != position && newPosition >= 0)
		{
			focusColumn = list->getVisibleColumnNumber (newPosition);
			if (def)
				def->canFocusCell (focusColumn, std::max (focusRow, 0));
			invalidateRow (focusRow);
		}
		else if (newRow >= 0 && newRow != focusRow && def)
			def->focusMoved (newRow, -1, false);
		if (newRow >= 0)
		{
			// The definition is told before the selection changes, and just for a row that is not
			// selected yet.
			if (def && !owner->isRowSelected (newRow))
				def->willSelectRow (newRow);
			int32 oldRow = focusRow;
			if (shift && anchorRow >= 0)
			{
				// The anchor is saved and put back, so that further Shift keys keep extending from
				// the same row.
				int32 anchor = anchorRow;
				selectRange (anchor, newRow);
				anchorRow = anchor;
				if (cellFocus)
				{
					invalidateRow (oldRow);
					invalidateRow (newRow);
				}
			}
			else
				selectOnly (newRow);
			focusRow = newRow;
		}
		bringCellIntoView (std::max (0, list ? list->getVisiblePosition (focusColumn) : 0), std::max (0, focusRow));
		return true;
	}

	if (cellFocus)
	{
		if (vk == kKeyTab)
			return false;
		int32 startPosition = std::max (0, position);
		int32 startRow = std::max (0, focusRow);
		int32 p = startPosition;
		int32 r = startRow;
		// Steps on past cells the definition refuses. The focus is not stored until a cell is
		// accepted, so a search that runs into the edge leaves it untouched. The count limits the
		// search to the number of cells plus one.
		for (int32 guard = rows * std::max (1, visible) + 1; guard > 0; guard--)
		{
			int32 np = p;
			int32 nr = r;
			switch (vk)
			{
				case kKeyHome: nr = 0; break;
				case kKeyEnd: nr = rows - 1; break;
				case kKeyUp: nr = r - 1; break;
				case kKeyDown: nr = r + 1; break;
				case kKeyPageUp: nr = r - pageRows (); break;
				case kKeyPageDown: nr = r + pageRows (); break;
				// In the first column, leaving the table goes before wrapping. Wrapping needs at
				// least two visible columns: with 3 of them, position 0 of row 4 goes to position
				// 2 of row 3. Right mirrors this.
				case kKeyLeft:
					if (p > 0)
						np = p - 1;
					else if (options & UMatrixView::kLeaveLeft)
						return leaveTable ();
					else if (visible >= 2 && r > 0)
					{
						np = visible - 1;
						nr = r - 1;
					}
					break;
				case kKeyRight:
					if (p < visible - 1)
						np = p + 1;
					else if (options & UMatrixView::kLeaveRight)
						return leaveTable ();
					else if (visible >= 2 && r < rows - 1)
					{
						np = 0;
						nr = r + 1;
					}
					break;
				default: return false;
			}
			np = std::clamp (np, 0, std::max (0, visible - 1));
			nr = std::clamp (nr, 0, rows - 1);
			if (np == p && nr == r)
				return true;  // no new cell: the focus stays where it started
			p = np;
			r = nr;
			int32 column = list ? list->getVisibleColumnNumber (p) : 0;
			if (def && !def->canFocusCell (column, r))
				continue;
			setFocusCell (column, r);
			bringCellIntoView (p, r);
			return true;
		}
		return true;
	}
	return false;
}

//------------------------------------------------------------------------
// Type-ahead
//------------------------------------------------------------------------

bool UMatrixClient::getStartItem (int32& index, int32& context, String& text)
{
	if (!owner || owner->getRowCount () <= 0)
		return false;
	// The search starts at the first selected row, or at row 0 when none is selected.
	index = std::max (0, owner->getFirstSelectedRow ());
	context = 0;
	UMatrixDef* def = getDefinition ();
	return def && def->getRowText (index, text);
}

bool UMatrixClient::getNextItem (int32& index, int32, String& text)
{
	if (!owner || owner->getRowCount () <= 0)
		return false;
	// Wraps from the last row to row 0, so a search can go once round the table.
	index = index + 1 >= owner->getRowCount () ? 0 : index + 1;
	UMatrixDef* def = getDefinition ();
	return def && def->getRowText (index, text);
}

void UMatrixClient::selectItem (int32 index, int32)
{
	if (!owner || index < 0 || index >= owner->getRowCount ())
		return;
	owner->selectNone ();
	bringCellIntoView (0, index);
	owner->selectRow (index);
}

//------------------------------------------------------------------------
// Messages and the edit control
//------------------------------------------------------------------------

int32 UMatrixClient::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	UMatrixDef* def = getDefinition ();
	// Posted by objectChanged when the edit control reports a change; the control is removed here,
	// outside its own call.
	if (message->isMessage ("ResetEditControl"))
	{
		setEditControl (nullptr, false, true);
		if (isFocusable ())
			takeFocus ();
		return 1;
	}
	if (message->isMessage ("RequestFocus"))
	{
		takeFocus ();
		return 1;
	}
	if (message->isMessage ("ContextMenu"))
	{
		// The point is taken as local to this view. The cell under it and the point relative to
		// the cell's corner are added to the message before the definition gets it.
		CmObject* where = message->getObject ("Where");
		if (!def || !where || !where->isKindOf ("UPoint"))
			return 0;
		const UPoint& point = *static_cast<UPoint*> (where);
		int32 column = 0;
		int32 row = 0;
		URect cell;
		if (!hitTest (point, column, row, cell))
			return 0;
		message->setInt64 ("Column", column);
		message->setInt64 ("Row", row);
		message->setObject ("CellPoint",
		                    new (std::nothrow) UPoint (point.point.x - cell.rect.left, point.point.y - cell.rect.top),
		                    true);
		message->setObject ("CellRect", new (std::nothrow) URect (cell), true);
		return def->handleMessage (message);
	}
	if (message->isMessage ("MenuSelect"))
		return def ? def->handleMessage (message) : 0;
	if (message->isMessage ("Interpret"))
	{
		CmObject* object = message->getObject ("Action");
		if (object && object->isKindOf ("GAction"))
		{
			auto* action = static_cast<GAction*> (object);
			// Navigation actions are turned into key codes and take the same path as real keys, so
			// definition, type-ahead and style rules apply to them as well. Unknown names go to
			// the base class.
			if (action->getCategory () == "Navigate")
			{
				const String& name = action->getName ();
				UKeyCode key;
				if (name == "Left")
					key.virtualKey = kKeyLeft;
				else if (name == "Right")
					key.virtualKey = kKeyRight;
				else if (name == "Up" || name == "Back")
					key.virtualKey = kKeyUp;
				else if (name == "Down" || name == "Fore")
					key.virtualKey = kKeyDown;
				else if (name == "Toggle Selection")
				{
					key.virtualKey = kKeySpace;
					key.modifiers = kCellControl;
				}
				else
					return UView::handleMessage (message);
				return handleScrollKey (key) ? 1 : 0;
			}
		}
		return UView::handleMessage (message);
	}
	if (message->isMessage ("FocusHit"))
	{
		// Treated as Control and Space, which toggles the focus row in tables with
		// kToggleSelection.
		UKeyCode key (0, kKeySpace, kCellControl);
		return handleScrollKey (key) ? 1 : 0;
	}
	return UView::handleMessage (message);
}

void UMatrixClient::setEditControl (UView* control, bool takeFocus, bool releaseFocus)
{
	if (editControl)
	{
		// The members are cleared before the old control is detached, so a call that comes back
		// during the removal finds no edit in progress. The base class's removeView is called
		// directly, since the override has nothing left to do.
		UView* old = editControl;
		editControl = nullptr;
		editing = false;
		old->removeDependent (this);
		if (releaseFocus && gDesktop && gDesktop->getFocusView () == old)
			gDesktop->clearFocus ();
		UView::removeView (old);
		old->release ();
		// The table takes the keyboard focus back when no new control follows. On a direct change
		// from one control to the next, that would just move the focus back and forth.
		if (!control && isFocusable () && releaseFocus && getWindow ())
			this->takeFocus ();
	}
	if (!control)
		return;
	editControl = control;
	editing = true;
	control->addDependent (this);
	addView (control);
	if (takeFocus)
		control->takeFocus ();
}

void UMatrixClient::objectChanged (CmObject* changed, int32 message)
{
	if (!changed)
		return;
	if (changed == editControl)
	{
		// Removed on the next turn of the message loop, once its report is through.
		if (message != 11 && gMessenger)
			gMessenger->post (static_cast<FObject*> (this), new FMessage ("ResetEditControl"), true);
		return;
	}
	// Changed columns move the cells, so an open edit control would stand in the wrong place and
	// is closed. The parent is redrawn as well once a platform window exists.
	if (changed->isKindOf ("UColumnList"))
	{
		if (hasPlatformWindow ())
		{
			setEditControl (nullptr, false, true);
			if (getParent ())
				getParent ()->invalid ();
		}
		else
			invalid ();
		return;
	}
	UView::objectChanged (changed, message);
}

bool UMatrixClient::removeView (UView* view)
{
	// Covers removal by other code: without this, editControl would keep pointing at a view that
	// is no longer a child.
	if (view && view == editControl)
	{
		editControl = nullptr;
		editing = false;
		view->removeDependent (this);
	}
	return UView::removeView (view);
}

//------------------------------------------------------------------------
// Focus and attachment
//------------------------------------------------------------------------

void UMatrixClient::focusGained ()
{
	// The focus has already arrived here, so the edit is closed without the steps that clear or
	// take the focus again.
	if (editControl)
		setEditControl (nullptr, false, false);
	UMatrixDef* def = getDefinition ();
	if (def)
		def->focusChanged (true);
	if (!owner)
		return;
	uint64 style = owner->getStyle ();
	uint32 options = owner->getOptions ();
	if (style & UMatrixView::kCellFocus)
		invalid ();
	// The stored height is used just by tables whose arrow keys may leave them, the same options
	// that let navigate store it.
	if (rememberedFocusY < 0 || !(options & (UMatrixView::kLeaveLeft | UMatrixView::kLeaveRight)))
		return;
	UPoint p (0, rememberedFocusY);
	// Used once, so that a later focus change by mouse does not jump to an old height.
	rememberedFocusY = -1;
	screenToLocal (p);
	int32 rows = owner->getRowCount ();
	int32 row = -1;
	int32 index = 0;
	if (owner->getRowScale () && p.point.y >= 0)
	{
		owner->getRowScale ()->findIndex (p.point.y, &index);
		row = index;
	}
	// A height above the table gives no row. A toggle table then starts at row 0, while others
	// keep their present focus and selection. A height below the last row is brought back to that
	// row.
	if (row < 0)
	{
		if (!((options & UMatrixView::kToggleSelection) && rows > 0))
			return;
		row = 0;
	}
	if (row > rows - 1)
		row = rows - 1;
	if (row < 0)
		return;
	if ((style & UMatrixView::kSelect) && !(options & UMatrixView::kToggleSelection))
	{
		if (def && !owner->isRowSelected (row))
			def->willSelectRow (row);
		owner->selectNone ();
		owner->selectRow (row);
	}
	focusRow = row;
	bringCellIntoView (std::max (0, owner->getColumns () ? owner->getColumns ()->getVisiblePosition (focusColumn) : 0),
	                   row);
	invalidateRow (row);
}

void UMatrixClient::focusLost ()
{
	if (UMatrixDef* def = getDefinition ())
		def->focusChanged (false);
	// With an edit control open no focus mark is drawn, so there is nothing to erase.
	if (owner && (owner->getStyle () & UMatrixView::kCellFocus) && !editControl)
		invalid ();
}

bool UMatrixClient::attachedToWindow (UView* parentView)
{
	bool result = UView::attachedToWindow (parentView);
	UWindow* window = getWindow ();
	UScheme* scheme = getScheme ();
	if (window && scheme && window->getWindowType () == UWindow::kModal)
	{
		UColor listBack;
		scheme->getColorOrStandard ("listback", 28, listBack);
		UColor dialogBack;
		// The dialog colour replaces the background just while it still equals the scheme's list
		// colour, so a colour chosen through setColor survives.
		if (colors[kBackColor] == listBack && scheme->findSkinColor ("listDialogBackColor", dialogBack))
			colors[kBackColor] = dialogBack;
	}
	UMatrixDef* def = getDefinition ();
	FSortedAttributeTable& table = useAttributes ();
	// The attribute marks the view as initialized, so a view that is removed and attached again
	// gets refresh but not a second initialize.
	if (def && !table.contains ("kWasAttached"))
	{
		def->initialize ();
		table.setInt ("kWasAttached", 1);
	}
	if (def)
		def->refresh ();
	if (owner)
		owner->setBackground (UBrush (colors[kBackColor]));
	// The table takes the window's focus just when no other view holds it yet.
	if (window && !window->getFocusView () && isFocusable ())
		window->setFocusView (this);
	if (def)
		def->setAttached (true);
	return result;
}

namespace {

bool acceptsDrops (UMatrixView* table)
{
	return table && (table->getStyle () & UMatrixView::kDragAndDrop);
}

} // namespace

bool UMatrixClient::onDragEnter (const UPoint& where, UDragPack* pack)
{
	dropAccepted = false;
	UMatrixDef* def = getDefinition ();
	if (!acceptsDrops (owner) || !def)
		return false;
	int32 column = -1, row = -1;
	URect cell;
	// A place beside the cells is still offered to the definition, as cell -1, -1, so it can
	// accept drops on the table as a whole.
	if (!hitTest (where, column, row, cell))
		column = row = -1;
	dropAccepted = def->dragOver (pack, column, row);
	return dropAccepted;
}

bool UMatrixClient::onDragInside (const UPoint&, UDragPack*)
{
	// Repeats the answer given on entry; the definition is not asked again while the drag moves
	// from cell to cell.
	return acceptsDrops (owner) && dropAccepted;
}

int32 UMatrixClient::onDrop (const UPoint& where, UDragPack* pack)
{
	UMatrixDef* def = getDefinition ();
	if (!acceptsDrops (owner) || !def)
		return 0;
	int32 column = -1, row = -1;
	URect cell;
	// The cell is looked up anew, because the mouse may have moved since the drag entered the
	// view.
	if (!hitTest (where, column, row, cell))
		column = row = -1;
	def->drop (pack, column, row);
	return 2;
}

bool UMatrixClient::removedFromWindow (UView* parentView)
{
	// Done before the base class detaches the view, because setEditControl takes the focus back
	// just while there is a window. kKeepEditControl lets the edit outlast the removal.
	if (editControl && owner && !(owner->getStyle () & UScrollView::kKeepEditControl))
		setEditControl (nullptr, false, true);
	bool result = UView::removedFromWindow (parentView);
	if (UMatrixDef* def = getDefinition ())
		def->setAttached (false);
	return result;
}
