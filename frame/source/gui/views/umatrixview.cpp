/*
 * Implements a scrollable table: rows positioned by a scale, columns by a column list, and a
 * delegate object that draws cells and reacts to selection and editing. The table owns the row
 * count and normally a bit set of selected rows, while focus, anchor and the in-place editor live
 * in its cell view, reached through getClientView. With kDefinitionSelection the delegate holds
 * the selection instead and the bit set stays unused for queries. Changes to the column list or
 * row scale arrive in objectChanged, which lays out the cell view again; other changes go to the
 * base class and the delegate.
 */
#include "gui/views/umatrixview.h"
#include "gui/views/uvaluebox.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/uscale.h"
#include "gui/controls/utextedit.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uoffscreen.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnview.h"
#include "gui/views/umatrixclient.h"

#include <algorithm>
#include <new>

MetaClass UMatrixDef::metaClass ("UMatrixDef", &createFObject<UMatrixDef>, nullptr, &CmObject::metaClass);
MetaClass UMatrixView::metaClass ("UMatrixView", nullptr, nullptr, &UScrollView::metaClass);

namespace matrixview_impl {

constexpr int32 kTableScrollBarMetric = 6;
// The in-place editor of a list value: rollover, no arrow area, no title.
constexpr int32 kListEditorStyle = UOptionMenu::kRollover | UOptionMenu::kNoDropDown | UTextDisplay::kNoTitle;
constexpr int32 kTableRowHeightMetric = 7;
constexpr int32 kTableFont = 11;
// Upper limit on the rows that createSelectionImage paints, however many are selected.
constexpr int32 kTableImageRows = 20;

// The view's own scheme wins and the main scheme is the fallback. The result can still be null, so
// callers test it or bring a default of their own.
UScheme* tableSchemeOf (const UView* view)
{
	UScheme* scheme = view ? view->getScheme () : nullptr;
	return scheme ? scheme : UScheme::getMainScheme ();
}

} // namespace matrixview_impl

using namespace matrixview_impl;

//------------------------------------------------------------------------
// UMatrixDef
//------------------------------------------------------------------------

UMatrixDef::UMatrixDef () = default;

// Only the copy's pointer is set. The view keeps asking the definition it already holds, until the
// copy is handed to setMatrixDef.
UMatrixDef::UMatrixDef (const UMatrixDef& other) : CmObject (), matrixView (other.matrixView) {}

UMatrixDef::~UMatrixDef () = default;

CmObject* UMatrixDef::clone ()
{
	return new (std::nothrow) UMatrixDef (*this);
}

bool UMatrixDef::initialize ()
{
	return true;
}

bool UMatrixDef::drawCell (UDrawDevice&, const URect&, int32, int32)
{
	return true;
}

bool UMatrixDef::drawCellFocus (UDrawDevice&, const URect&, int32, int32)
{
	return false;
}

bool UMatrixDef::drawRowSelection (UDrawDevice&, const URect&, int32)
{
	return false;
}

bool UMatrixDef::editCell (const URect&, int32, int32, bool)
{
	return false;
}

bool UMatrixDef::canFocusCell (int32, int32)
{
	return true;
}

bool UMatrixDef::focusMoved (int32, int32, bool)
{
	return true;
}

// Unlike the table's own drawing helpers, this does not fall back to the main scheme, so a
// definition without a view measures 0.
int32 UMatrixDef::getTextWidth (const char8* text, bool bold)
{
	UScheme* scheme = matrixView ? matrixView->getScheme () : nullptr;
	if (!scheme || !text)
		return 0;
	// The bold style is set on this local font, which is then used for measuring.
	UFont font (scheme->getFont (kTableFont));
	if (bold)
		font.setStyle (int16 (font.getStyle () | UFont::kBold));
	String wide (text);
	wide.makeWide ();
	return font.getStringWidth (wide.text16 ());
}

void UMatrixDef::refresh () {}

bool UMatrixDef::selectRow (int32)
{
	return true;
}

bool UMatrixDef::deselectRow (int32)
{
	return true;
}

// A definition used with kDefinitionSelection should override this together with selectRow and
// deselectRow, since this default reports each row as selected.
bool UMatrixDef::isRowSelected (int32)
{
	return true;
}

void UMatrixDef::willSelectRow (int32) {}

bool UMatrixDef::reservedQuery1 ()
{
	return true;
}

bool UMatrixDef::reservedQuery2 ()
{
	return true;
}

bool UMatrixDef::dragOver (FObject*, int32, int32)
{
	return false;
}

bool UMatrixDef::drop (FObject*, int32, int32)
{
	return false;
}

bool UMatrixDef::keyDown (const UKeyCode&)
{
	return false;
}

bool UMatrixDef::mouseDown (const UPoint&)
{
	return false;
}

bool UMatrixDef::mouseOverCell (int32, int32)
{
	return false;
}

bool UMatrixDef::getRowText (int32, String&)
{
	return false;
}

void UMatrixDef::beginDraw () {}

void UMatrixDef::rowDone () {}

void UMatrixDef::endDraw () {}

void UMatrixDef::setMatrixView (UMatrixView* view)
{
	matrixView = view;
}

void UMatrixDef::setAttached (bool) {}

void UMatrixDef::focusChanged (bool) {}

// Needs both a view and its cell view, because the result is a reference into the cell view and
// there is no fallback colour to return.
const UColor& UMatrixDef::getColor (int32 index) const
{
	return matrixView->getClientView ()->getColor (index);
}

void UMatrixDef::setColor (int32 index, const UColor& color)
{
	if (matrixView && matrixView->getClientView ())
		matrixView->getClientView ()->setColor (index, color);
}

// Looks the name up in the main scheme, not in the view's. A name that is not found leaves the
// current colour as it was.
void UMatrixDef::setColorFromScheme (int32 index, const char8* name)
{
	UScheme* scheme = UScheme::getMainScheme ();
	UColor color;
	if (scheme && scheme->findSkinColor (name, color))
		setColor (index, color);
}

// Binds the value to this definition, picks an editor by the value's kind if the caller brought
// none, and hands the editor to the view. A list value gets a menu, a string value a text edit,
// and any other kind a value box. The list test comes first, so a value answering to both kinds
// would get the menu.
UValue* UMatrixDef::editValue (UValue* value, int32 tag, int32 number, const URect& rect, UView* editor)
{
	if (!value)
		return nullptr;
	// The definition is registered as owner under tag before the number is stored.
	value->setOwner (static_cast<FObject*> (this), tag, false);
	value->setIntValue (number);
	if (!editor)
	{
		if (value->isKindOf ("UStringListValue"))
		{
			// The menu takes its own reference to the value.
			URect taller (rect.rect.left, rect.rect.top - 3, rect.rect.right, rect.rect.bottom + 3);
			// Menu and value box are 3 units taller than the cell at both top and bottom: a cell
			// from 20 to 36 gives an editor from 17 to 39. The text edit keeps the cell's exact
			// rect.
			editor = new (std::nothrow) UOptionMenu (taller, matrixview_impl::kListEditorStyle, value, nullptr, 0);
		}
		else if (value->isKindOf ("UStringValue"))
		{
			// The edit takes its own reference to the value.
			editor = new (std::nothrow) UTextEdit (rect, UTextDisplay::kBorder, value, nullptr, 0);
			if (auto* edit = static_cast<UTextEdit*> (editor))
				edit->setAlignment (UTextDisplay::kLeft);
		}
		else
		{
			// One arrow click or key is one unit, however wide the range.
			value->setDiscrete (true);
			editor = new (std::nothrow) UValueBox (URect (rect.rect.left, rect.rect.top - 3, rect.rect.right,
			                                              rect.rect.bottom + 3),
			                                       int32 (UValueBox::kNoUpDown) | 0x3, value, nullptr, 0);
		}
	}
	// The view takes over the editor's reference. Without a view nobody would, so the editor is
	// released here.
	if (editor && matrixView)
		matrixView->setEditControl (editor, true);
	else if (editor)
		editor->release ();
	// This gives up the caller's reference, so the returned pointer is good only as long as
	// another holder, such as the new editor, keeps the value alive.
	value->release ();
	return value;
}

// Runs its own event loop and returns only when the drag ends. The caller's row is updated while
// the mouse moves, so code run from processEvents can already see the new position.
bool UMatrixDef::trackRowDrag (int32& row)
{
	UMatrixClient* client = matrixView ? matrixView->getClientView () : nullptr;
	if (!client || !gController || matrixView->getRowCount () <= 0)
		return false;
	// The result compares the end with this start, so dragging away and back to the same row
	// answers false. Escape only ends the loop; row keeps the last position reached.
	int32 start = row;
	UScroller scroller (10);
	while (gController->getPhysicalMouseButtons () != 0 && !gController->isEscapePressed ())
	{
		UPoint where;
		if (client->getMousePosition (where))
		{
			int32 index = 0;
			if (UScale* scale = matrixView->getRowScale ())
				scale->findIndex (where.point.y, &index);
			// Positions beyond the rows stick to the nearest end: with 5 rows, index 7 becomes 4
			// and a negative index becomes 0.
			row = std::clamp (index, 0, matrixView->getRowCount () - 1);
			if (scroller.findScrollView (client))
				scroller.scroll ();
		}
		// A false result from the event processing also ends the drag, even with a button still
		// down.
		if (!gController->processEvents ())
			break;
	}
	return row != start;
}

//------------------------------------------------------------------------
// UMatrixView: redraw collection
//------------------------------------------------------------------------

UMatrixView::RedrawCollector::RedrawCollector (UView* view) : window (view ? view->getWindow () : nullptr)
{
	if (!window)
		return;
	// Remembers whether an outer caller is already collecting. Collectors nest, for example when
	// selectAll calls selectRow and that calls selectNone, and only the outermost one may stop
	// collecting and update the window.
	wasCollecting = window->isCollectingUpdates ();
	window->collectUpdates (2);
}

UMatrixView::RedrawCollector::~RedrawCollector ()
{
	if (!window || wasCollecting)
		return;
	window->collectUpdates (0);
	window->update ();
}

//------------------------------------------------------------------------
// UMatrixView: construction
//------------------------------------------------------------------------

UMatrixView::UMatrixView (const URect& frameRect, uint32 style, uint32 styleHigh, UMatrixDef* def,
                          UColumnList* newColumns, int32 titleHeight, uint32 newOptions)
: UScrollView (frameRect, (uint64 (styleHigh) << 32) | style, nullptr, titleHeight)
, columns (newColumns)
, options (newOptions)
{
	if (!columns)
	{
		columns = new (std::nothrow) UColumnList (3);
		if (columns)
			columns->addColumn (100, nullptr, -1, 0, nullptr);
	}
	// The column list is taken over without addRef; the destructor releases that one reference.
	// Being a dependent is what makes column changes reach objectChanged.
	if (columns)
		columns->addDependent (this);
	sizeToFit ();
	UScheme* scheme = tableSchemeOf (this);
	rowScale = new (std::nothrow) UScale (1.0, 0.0, 1.0);
	if (rowScale)
	{
		// Without a scheme, rows are 16 high.
		rowScale->setDefaultSize (scheme ? scheme->getMetric (kTableRowHeightMetric) : 16);
		rowScale->addDependent (this);
	}

	// The height of 100 is provisional; the content rect computed below replaces it once the cell
	// view sits in the scroll client.
	URect cellRect (0, 0, std::max (columns ? columns->getTotalWidth () : 0, getVisibleWidth ()), 100);
	auto* cell = new (std::nothrow) UMatrixClient (cellRect, this, (style & kKeySelection) != 0);
	// The high word holds style bits 32 and up, so 0x2 here is kVLinesToBottom (0x200000000).
	// Lines to the bottom imply vertical lines, so kVLines is switched on as well.
	if (styleHigh & 0x2)
		this->style |= kVLines;
	if (cell)
	{
		// A table with neither cell focus nor selection has no use for the keyboard, so its cell
		// view does not take the focus.
		if (!(style & kCellFocus) && !(style & kSelect))
			cell->setFocusable (false);
		setClient (cell);
	}
	if (cell)
	{
		URect content;
		getContentRect (content);
		if (client)
			client->setSubviewFrame (cell, content, false);
	}
	updateScrollBars ();
	// The definition is attached after the cell view is in place, so that setMatrixView can
	// already reach the cell view through the table.
	if (def)
		setMatrixDef (def);
	// The focus starts in the first cell if the definition allows it, although the table has no
	// rows yet. setRowCount then sees a focus row of 0 and skips its search for a selected row.
	if (cell && (style & kCellFocus) && matrixDef && matrixDef->canFocusCell (0, 0))
	{
		cell->setFocusColumn (0);
		cell->setFocusRow (0);
	}
	if ((this->style & kTitle) && columns && cell)
	{
		this->style |= kMoveTitle;
		auto* header = new (std::nothrow) UColumnView (URect (0, 0, frame.rect.getWidth (), getTitleHeight ()), columns, cell);
		// Attached on both sides, the header follows the table's width, which lets
		// extendLastColumn fill the new space.
		if (header && (this->style & kExtLastCol))
			header->setAttachment (kAttachLeft | kAttachTop | kAttachRight);
		if (header)
			setTitleView (header);
	}
}

// The title view may be of another class or absent, so callers must expect null.
UColumnView* UMatrixView::getColumnView () const
{
	UView* title = getTitleView ();
	return title && title->isKindOf ("UColumnView") ? static_cast<UColumnView*> (title) : nullptr;
}

UMatrixView::UMatrixView () = default;

// The copy shares row scale, definition and columns with the original and takes a reference to
// each, while the selection bits are its own. The definition keeps pointing to the view it had.
UMatrixView::UMatrixView (const UMatrixView& other)
: UScrollView (other)
, rowScale (other.rowScale)
, rowCount (other.rowCount)
, selectionColumn (other.selectionColumn)
, matrixDef (other.matrixDef)
, columns (other.columns)
, selection (other.selection)
, options (other.options)
{
	if (rowScale)
		rowScale->addRef ();
	if (matrixDef)
		matrixDef->addRef ();
	if (columns)
		columns->addRef ();
}

UMatrixView::~UMatrixView ()
{
	if (matrixDef)
	{
		// A definition shared with a copied table may belong to another view by now; only a
		// pointer to this view is cleared.
		if (matrixDef->getMatrixView () == this)
			matrixDef->setMatrixView (nullptr);
		matrixDef->release ();
		matrixDef = nullptr;
	}
	if (rowScale)
	{
		// Others may keep the scale alive, so the view must leave its dependents before letting
		// go, or a later change would be sent to a destroyed view. The same holds for the columns
		// below.
		rowScale->removeDependent (this);
		rowScale->release ();
		rowScale = nullptr;
	}
	if (columns)
	{
		columns->removeDependent (this);
		columns->release ();
		columns = nullptr;
	}
	// Messages still queued for this object would otherwise be delivered after its destruction.
	if (gMessenger)
		gMessenger->removePosted (static_cast<FObject*> (this));
}

CmObject* UMatrixView::clone ()
{
	return new (std::nothrow) UMatrixView (*this);
}

// Null before the cell view is installed or when the scroll target is of another class. Most
// methods here treat that as nothing to do.
UMatrixClient* UMatrixView::getClientView () const
{
	return target && target->isKindOf ("UMatrixClient") ? static_cast<UMatrixClient*> (target) : nullptr;
}

//------------------------------------------------------------------------
// UMatrixView: geometry
//------------------------------------------------------------------------

int32 UMatrixView::getColumnCount () const
{
	return columns ? columns->getColumnCount () : 0;
}

int32 UMatrixView::getVisibleWidth ()
{
	int32 width = getWidth ();
	// Goes by the style bit, not by whether a bar is showing: a 300 wide view with a 16 wide bar
	// always counts as 284.
	if (hasStyle (kVScroll))
		if (UScheme* scheme = tableSchemeOf (this))
			width -= scheme->getMetric (kTableScrollBarMetric);
	return width;
}

bool UMatrixView::isLastColumnExtended () const
{
	// A single visible column fills the width even without kExtLastCol.
	return (style & kExtLastCol) || (columns && columns->getVisibleColumnCount () == 1);
}

int32 UMatrixView::getRowHeight () const
{
	return rowScale ? rowScale->getDefaultSize () : 0;
}

void UMatrixView::setRowHeight (int32 height)
{
	// The scale comes first, because the content size and scroll bars below are computed from it.
	if (rowScale)
		rowScale->setDefaultSize (height);
	updateContentSize ();
	updateScrollBars ();
	if (UView* cell = getClientView ())
		cell->invalid ();
}

// Keeps the cell view's left and top, so the scroll position survives, and computes only right and
// bottom. The content is at least as wide as the visible area and at least as high as the view
// less one row, the horizontal bar and the title. Example: columns of 250 in a visible width of
// 284 give 284; ten rows of 16 in a 200 high view without bar or title need 160, but the least
// height is 184, so 184 is used.
URect& UMatrixView::getContentRect (URect& r)
{
	UView* cell = getClientView ();
	r = cell ? cell->getFrame () : URect ();
	int32 totalWidth = columns ? columns->getTotalWidth () : 0;
	r.rect.right = r.rect.left + std::max (totalWidth, getVisibleWidth ());
	int32 rowsHeight = rowScale ? rowScale->positionOf (rowCount) : 0;
	int32 least = getHeight () - getRowHeight ();
	if (hBar)
		least -= hBar->getHeight ();
	if (titleView)
		least -= titleHeight;
	r.rect.bottom = r.rect.top + std::max (rowsHeight, least);
	return r;
}

bool UMatrixView::hasContent (URect& r)
{
	getContentRect (r);
	return !r.rect.isEmpty ();
}

void UMatrixView::updateContentSize ()
{
	UMatrixClient* cell = getClientView ();
	if (!cell)
		return;
	URect content;
	getContentRect (content);
	// Inside a scroll client the frame must be set through the client; the direct call serves only
	// a cell view without one.
	if (client)
		client->setSubviewFrame (cell, content, false);
	else
		cell->setFrame (content, false);
	cell->invalid ();
}

void UMatrixView::makeCellVisible (int32 column, int32 row)
{
	if (UMatrixClient* cell = getClientView ())
		cell->bringCellIntoView (column, row);
}

bool UMatrixView::hitTest (const UPoint& where, int32& column, int32& row, URect& cellRect)
{
	UMatrixClient* cell = getClientView ();
	if (!cell)
		return false;
	UPoint p (where);
	// View, scroll client, then cell view coordinates.
	if (client)
		client->parentToFrame (p);
	cell->parentToFrame (p);
	return cell->hitTest (p, column, row, cellRect);
}

void UMatrixView::extendLastColumn ()
{
	UColumnView* header = getColumnView ();
	if (!header || !columns || !isLastColumnExtended ())
		return;
	URect visible;
	int32 width = header->getFrame ().rect.getWidth ();
	// A header that is partly hidden is left alone, since its width then does not match what the
	// user sees.
	if (header->getVisibleRect (visible) && visible.rect.getWidth () != width)
		return;
	int32 total = columns->getTotalWidth ();
	int32 count = columns->getVisibleColumnCount ();
	UColumn* last = count > 0 ? columns->getVisibleColumn (count - 1) : nullptr;
	if (total == width || !last || last->isFixedWidth ())
		return;
	// Straight into the column: the columns fill the header exactly.
	last->setWidth (std::max (last->getMinWidth (), width + last->getWidth () - total));
	header->invalid ();
}

bool UMatrixView::sizeChanged (const URect& previousSize)
{
	// Must run before the content is measured, as it can change the total column width.
	extendLastColumn ();
	URect content;
	getContentRect (content);
	UMatrixClient* cell = getClientView ();
	if (cell && content.rect.getWidth () == cell->getWidth () && content.rect.getHeight () == cell->getHeight ())
		return UScrollView::sizeChanged (previousSize);
	// When the content size differs, the base class handles the resize first; only then are the
	// cell view and the bars fitted to the new size.
	bool result = UScrollView::sizeChanged (previousSize);
	updateContentSize ();
	updateScrollBars ();
	return result;
}

//------------------------------------------------------------------------
// UMatrixView: rows and selection
//------------------------------------------------------------------------

void UMatrixView::setRowCount (int32 count)
{
	count = std::min (count, kMaxRowCount);
	// Negative counts and an unchanged count are ignored, so no change is reported for them.
	if (count < 0 || count == rowCount)
		return;
	UMatrixClient* cell = getClientView ();
	int32 toSelect = -1;
	if (count > 0)
	{
		if (style & kDefinitionSelection)
		{
			bool searched = false;
			bool found = false;
			// With the definition holding the selection, an unset focus is placed on the first row
			// that it reports as selected.
			if (cell && cell->getFocusRow () < 0 && matrixDef)
			{
				searched = true;
				for (int32 row = 0; row < count; row++)
					if (matrixDef->isRowSelected (row))
					{
						cell->setFocusRow (row);
						found = true;
						break;
					}
			}
			// kSelectAlways picks row 0 when the table was empty, unless the search above found a
			// selected row.
			if ((style & kSelectAlways) && rowCount == 0 && (!searched || !found))
				toSelect = 0;
		}
		else if (style & kSelectAlways)
		{
			// Must be read before the row count and the bit set shrink. Going from 10 rows to 5
			// with row 8 as the first selected one selects row 4, the new last row. If nothing was
			// selected, first is -1 and nothing gets selected.
			int32 first = getFirstSelectedRow ();
			if (rowCount == 0)
				toSelect = 0;
			else if (count < rowCount && first >= count)
				toSelect = count - 1;
		}
	}
	rowCount = count;
	selection.setBitCount (uint32 (count));
	// A focus beyond the end moves to the last row; with a count of 0 that gives -1, no focus.
	if (cell && cell->getFocusRow () >= count)
		cell->setFocusRow (count - 1);
	if (cell && cell->getAnchorRow () >= count)
		cell->setAnchorRow (-1);
	if (toSelect >= 0)
	{
		// selectRow moves the focus only when it is -1, so it is cleared here to make it follow
		// the selection. The call has to come after rowCount is set, because selectRow rejects
		// rows outside the current count.
		if (cell)
			cell->setFocusRow (-1);
		selectRow (toSelect);
	}
	updateContentSize ();
	updateScrollBars ();
	// Updating the bars can change the horizontal bar, whose height getContentRect subtracts, so
	// the size is computed once more.
	updateContentSize ();
	if (client)
		client->invalid ();
	deferChange (1);
}

bool UMatrixView::isRowSelected (int32 row) const
{
	if (row < 0)
		return false;
	// In this mode a table without a definition has no selected rows.
	if (style & kDefinitionSelection)
		return matrixDef && matrixDef->isRowSelected (row);
	return selection.getBit (uint32 (row));
}

int32 UMatrixView::getFirstSelectedRow () const
{
	if (style & kDefinitionSelection)
	{
		// The definition can only be asked row by row, so this takes time in proportion to the row
		// count, unlike a bit set lookup.
		for (int32 row = 0; row < rowCount; row++)
			if (matrixDef && matrixDef->isRowSelected (row))
				return row;
		return -1;
	}
	int32 first = selection.findFirst ();
	return first < rowCount ? first : -1;
}

void UMatrixView::selectRow (int32 row)
{
	if (row < 0 || row >= rowCount)
		return;
	// selectNone also clears the focus, so the newly selected row receives it below.
	if (style & kExclusive)
		selectNone ();
	UMatrixClient* cell = getClientView ();
	if (style & kDefinitionSelection)
	{
		if (matrixDef)
			matrixDef->selectRow (row);
		if (cell && cell->getFocusRow () == -1)
			cell->setFocusRow (row);
		// The definition is the store here: no bit is set, no row is redrawn and no change is
		// deferred by this method.
		return;
	}
	// The first row of a new selection becomes the anchor. This has to be tested before the bit is
	// set, or the selection would not be empty any more.
	if (cell && selection.isEmpty ())
		cell->setAnchorRow (row);
	selection.setBit (uint32 (row));
	if (matrixDef)
		matrixDef->selectRow (row);
	if (cell && cell->getFocusRow () == -1)
		cell->setFocusRow (row);
	invalidateRow (row);
	deferChange (1);
}

void UMatrixView::deselectRow (int32 row)
{
	if (row < 0)
		return;
	if (style & kDefinitionSelection)
	{
		if (matrixDef)
			matrixDef->deselectRow (row);
		return;
	}
	selection.clearBit (uint32 (row));
	UMatrixClient* cell = getClientView ();
	// Deselecting the focused row drops the focus too; with kDefinitionSelection the method has
	// returned before this.
	if (cell && cell->getFocusRow () == row)
		cell->setFocusRow (-1);
	if (matrixDef)
		matrixDef->deselectRow (row);
	invalidateRow (row);
	deferChange (1);
}

void UMatrixView::selectAll ()
{
	RedrawCollector collect (this);
	for (int32 row = 0; row < rowCount; row++)
		if (!isRowSelected (row))
			selectRow (row);
}

void UMatrixView::selectNone ()
{
	RedrawCollector collect (this);
	for (int32 row = 0; row < rowCount; row++)
		if (isRowSelected (row))
			deselectRow (row);
	// deselectRow leaves the focus alone on unselected rows and in definition mode, so what
	// remains is cleared here. The old row is kept to redraw it without its focus mark.
	if (UMatrixClient* cell = getClientView (); cell && cell->getFocusRow () != -1)
	{
		int32 old = cell->getFocusRow ();
		cell->setFocusRow (-1);
		invalidateRow (old);
	}
}

void UMatrixView::invalidateRow (int32 row)
{
	if (row == -1)
	{
		invalid ();
		return;
	}
	if (row < 0 || row >= rowCount)
		return;
	if (UMatrixClient* cell = getClientView ())
		cell->invalidateRow (row);
}

// Counts the selected rows first to size the bitmap, then draws them stacked without gaps, in
// table order. With 25 selected rows of height 16 the image holds the first 20 and is 320 high.
UBitmap* UMatrixView::createSelectionImage ()
{
	int32 selected = 0;
	for (int32 row = 0; row < rowCount; row++)
		if (isRowSelected (row))
			selected++;
	if (selected == 0 || !matrixDef)
		return nullptr;
	int32 height = getRowHeight ();
	int32 rows = std::min (kTableImageRows, selected);
	auto* bitmap = new (std::nothrow) UBitmap (UPoint (getWidth (), height * rows), 0);
	if (!bitmap)
		return nullptr;
	auto* offscreen = new (std::nothrow) UOffscreen (bitmap, this);
	if (offscreen)
	{
		if (UScheme* scheme = tableSchemeOf (this))
			offscreen->setFont (scheme->getFont (kTableFont));
		int32 top = 0;
		for (int32 row = 0; row < rowCount && top < height * rows; row++)
		{
			if (!isRowSelected (row))
				continue;
			// Only column 0 is drawn, over the full width of the view.
			matrixDef->drawCell (*offscreen, URect (0, top, getWidth (), top + height), 0, row);
			top += height;
		}
		// The drawing device is released before the bitmap is handed to the caller.
		offscreen->release ();
	}
	return bitmap;
}

//------------------------------------------------------------------------
// UMatrixView: parts
//------------------------------------------------------------------------

void UMatrixView::setRowScale (UScale* scale)
{
	// Returning early for the same scale matters: releasing it first could destroy the very object
	// about to be stored.
	if (scale == rowScale)
		return;
	if (rowScale)
	{
		rowScale->removeDependent (this);
		rowScale->release ();
	}
	rowScale = scale;
	if (rowScale)
	{
		rowScale->addRef ();
		rowScale->addDependent (this);
	}
}

void UMatrixView::setMatrixDef (UMatrixDef* def)
{
	// When the call is ignored, the reference is not taken over and stays with the caller.
	if (!def || def == matrixDef)
		return;
	if (matrixDef)
	{
		// The definition's pointer to the view is not counted, and others may keep the definition
		// alive, so it is cleared before the release.
		matrixDef->setMatrixView (nullptr);
		matrixDef->release ();
	}
	matrixDef = def;
	matrixDef->setMatrixView (this);
}

void UMatrixView::setColumns (UColumnList* list)
{
	if (!list)
		return;
	if (columns)
	{
		columns->removeDependent (this);
		columns->release ();
	}
	columns = list;
	columns->addDependent (this);
	// Called directly, as if the new list had reported a change, so that the cell view is laid out
	// for its widths at once.
	objectChanged (columns, 1);
	if (UColumnView* header = getColumnView ())
		header->setColumnList (list);
}

UView* UMatrixView::getEditControl () const
{
	UMatrixClient* cell = getClientView ();
	return cell ? cell->getEditControl () : nullptr;
}

void UMatrixView::setEditControl (UView* control, bool takeFocus)
{
	// The control's reference is consumed in both cases: passed on to the cell view, or released
	// when there is none.
	if (UMatrixClient* cell = getClientView ())
		cell->setEditControl (control, takeFocus, true);
	else if (control)
		control->release ();
}

void UMatrixView::openTextEditor (const URect& rect, const String& text)
{
	String wide (text);
	wide.makeWide ();
	auto* editor = new (std::nothrow) UTextEdit (rect, 1, wide.text16 (), nullptr, 0);
	if (!editor)
		return;
	if (UScheme* scheme = tableSchemeOf (this))
		editor->setFont (scheme->getFont (kTableFont));
	if (UMatrixClient* cell = getClientView ())
		editor->setBackgroundBrush (UBrush (cell->getColor (UMatrixClient::kBackColor)));
	setEditControl (editor, true);
	// Tested after setEditControl, because the editor is installed and asked to take the focus
	// there.
	if (editor->isEditing ())
		editor->setSelection (0, -1);
}

void UMatrixView::setFocusRow (int32 row)
{
	if (UMatrixClient* cell = getClientView ())
	{
		// The anchor moves along with the focus here, while selectRow sets it only when the
		// selection was empty.
		cell->setFocusRow (row);
		cell->setAnchorRow (row);
	}
}

int32 UMatrixView::getFocusRow () const
{
	UMatrixClient* cell = getClientView ();
	return cell ? cell->getFocusRow () : -1;
}

void UMatrixView::setFocusColumn (int32 column)
{
	if (UMatrixClient* cell = getClientView ())
		cell->setFocusColumn (column);
}

int32 UMatrixView::getFocusColumn () const
{
	UMatrixClient* cell = getClientView ();
	return cell ? cell->getFocusColumn () : -1;
}

bool UMatrixView::closeEnclosingWindow (UWindow* window)
{
	if (!window)
		return false;
	if (window->isKindOf ("UModalDialog"))
	{
		// The value imitates an OK button with tag 1 and value 1. It lives on the stack, so it
		// exists only for the duration of the objectChanged call.
		UValue value;
		value.setTag (1);
		value.setIntValue (1);
		window->objectChanged (&value, 1);
		return true;
	}
	if (window->isKindOf ("UPopupWindow"))
	{
		window->close ();
		return true;
	}
	return false;
}

//------------------------------------------------------------------------
// UMatrixView: changes
//------------------------------------------------------------------------

void UMatrixView::objectChanged (CmObject* changed, int32 message)
{
	// Only the table's own column list and row scale cause a new layout. They are recognized by
	// pointer, so another list or scale counts as a foreign change.
	bool ownPart = changed && (changed == columns || changed == rowScale);
	if (!ownPart)
	{
		UScrollView::objectChanged (changed, message);
		if (matrixDef)
			matrixDef->objectChanged (changed, message);
		return;
	}
	UMatrixClient* cell = getClientView ();
	if (!cell)
		return;
	// The definition hears of column changes only when the sorting or width flags are reported.
	if (changed == columns && columns->hasFlag (UColumnList::kSortingChanged | UColumnList::kWidthChanged) &&
	    matrixDef)
		matrixDef->objectChanged (changed, message);
	UWindow* window = getWindow ();
	// The collecting is the same as in RedrawCollector, but is done only while the view is
	// visible.
	bool inWindow = window && isVisible ();
	bool wasCollecting = inWindow && window->isCollectingUpdates ();
	if (inWindow)
		window->collectUpdates (2);
	// Copied by value, since setSubviewFrame below changes the cell view's frame and the old one
	// is needed for the comparison.
	URect before (cell->getFrame ());
	URect content;
	getContentRect (content);
	if (client)
		client->setSubviewFrame (cell, content, false);
	if (!(content.rect == before.rect))
		updateScrollBars ();
	// A transparent table is redrawn as a whole; otherwise the cell view gets the change and
	// decides what to redraw.
	if (!(style & kTransparent))
		cell->objectChanged (changed, message);
	else
		invalid ();
	if (inWindow && !wasCollecting)
	{
		window->collectUpdates (0);
		window->update ();
	}
}

bool UMatrixView::setEnabled (bool enable)
{
	bool result = UView::setEnabled (enable);
	// Runs for disabling as well as enabling, after the base class has switched the state.
	if ((options & kRefreshOnEnable) && matrixDef)
		matrixDef->refresh ();
	return result;
}

void UMatrixView::setName (const char8* text)
{
	UColumnView* header = getColumnView ();
	// A table with a single column shows its name as that column's title. A hidden column yields
	// null and is skipped, and null text becomes an empty title.
	if (header && columns && columns->getColumnCount () == 1)
		if (UColumn* first = columns->getVisibleColumn (0))
		{
			String name (text ? text : "");
			name.makeWide ();
			first->setName (name.text16 ());
			header->invalid ();
		}
	UScrollView::setName (text);
}
