/*
 * Draws a table's header row and turns mouse input on it into changes of the shared column list.
 * Hovering chooses the target beforehand: onMouseMove sets resizeColumn or hoverColumn, and
 * mouseDown then resizes, fits, sorts or moves on the strength of those two pointers. Dragging
 * runs a nested event loop inside mouseDown, with kPressed set so that mouse moves cannot switch
 * the target meanwhile. The header depends on the list, so a change published there comes back
 * through objectChanged and repaints it. Painting takes its cells from getCellRects, while hit
 * testing adds up the column widths.
 */
#include "gui/views/ucolumnview.h"

#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uchildwindow.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/umenu.h"
#include "gui/skin/uiwizard.h"
#include "gui/draw/uactivewindowscope.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/usprite.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/ucolumnscontroller.h"
#include "gui/views/uscrollview.h"

#include <new>

MetaClass UColumnView::metaClass ("UColumnView", nullptr, nullptr, &UView::metaClass);

namespace {

constexpr int32 kColumnViewFont = 13;
constexpr int32 kColumnViewMargin = 0;
constexpr int32 kColumnViewSpacing = 16;
// Background and font lightness closer than this make the title unreadable.
constexpr int32 kColumnViewMinContrast = 80;

// Falls back to the text itself when the lookup gives null, so a menu entry without a translation
// keeps its built-in wording.
const char16* columnViewTranslation (const char16* text)
{
	const char16* translated = FTranslationTable::lookup (text);
	return translated ? translated : text;
}

// The list and the column must both allow moving. Either may be null, which lets callers pass
// hoverColumn unchecked.
bool columnViewMovable (const UColumnList* list, const UColumn* column)
{
	return list && column && list->isMovable () && column->isMovable ();
}

int32 columnViewLightness (const UColor& color)
{
	int32 h = 0, s = 0, l = 0;
	color.getHSL (h, s, l);
	return l;
}

} // namespace

//------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------

UColumnView::UColumnView () : UView (URect (), nullptr) {}

UColumnView::UColumnView (const URect& rect, UColumnList* list, UView* newClient) : UView (rect, nullptr)
{
	// Without a scheme the font stays as default constructed.
	if (UScheme* scheme = getScheme ())
		font = scheme->getFont (kColumnViewFont);
	attachTo (list, newClient);
}

// The copy shares the list and the client with the original instead of cloning them, and attachTo
// gives it its own references. The hover targets are not copied.
UColumnView::UColumnView (const UColumnView& other)
: UView (other)
, font (other.font)
, headerFlags (other.headerFlags)
, background (other.background)
{
	attachTo (other.columns, other.client);
}

// Meant for constructors: it overwrites both pointers without releasing what they held. Each
// object that is set gains one reference and one dependency, which the destructor gives back.
void UColumnView::attachTo (UColumnList* list, UView* newClient)
{
	columns = list;
	if (columns)
	{
		columns->addRef ();
		columns->addDependent (this);
	}
	client = newClient;
	if (client)
	{
		client->addRef ();
		client->addDependent (this);
	}
}

UColumnView::~UColumnView ()
{
	if (columns)
	{
		// A table built again with a list of the same name comes back as left.
		columns->storeSetup ();
		// The dependency has to go before the reference, because release may delete the list.
		columns->removeDependent (this);
		columns->release ();
	}
	if (client)
	{
		client->removeDependent (this);
		client->release ();
	}
}

CmObject* UColumnView::clone ()
{
	return new (std::nothrow) UColumnView (*this);
}

void UColumnView::setColumnList (UColumnList* list)
{
	// Setting the same list again must stop here: the code below releases the old list before it
	// references the new one, which could delete a list that is both.
	if (list == columns)
		return;
	if (columns)
	{
		columns->removeDependent (this);
		columns->release ();
	}
	// These point at columns of the old list and hold no reference, so they must not outlive the
	// switch.
	resizeColumn = hoverColumn = nullptr;
	columns = list;
	if (columns)
	{
		columns->addRef ();
		columns->addDependent (this);
	}
	if (getWindow ())
		redrawNow ();
}

void UColumnView::setFont (const UFont& newFont)
{
	font = newFont;
}

void UColumnView::setBackground (const UBrush& brush)
{
	headerFlags |= kOwnBackground;
	background = brush;
}

// Paints at once instead of waiting for the next paint event, so the header keeps up while a
// nested mouse loop is running.
void UColumnView::redrawNow ()
{
	invalid ();
	if (isVisible ())
		if (UWindow* window = getWindow ())
			window->update ();
}

UColumn* UColumnView::getColumnAt (const UPoint& where) const
{
	if (!columns)
		return nullptr;
	URect r;
	getSize (r);
	// The list is asked by x alone, so a point above, below or beside the header has to be turned
	// away first.
	if (!r.rect.pointInside (where.point))
		return nullptr;
	return columns->findColumn (columns->getColumnAtPosition (where.point.x));
}

UScrollView* UColumnView::getEnclosingScrollView () const
{
	for (UView* view = getParent (); view; view = view->getParent ())
		if (view->isKindOf ("UScrollView"))
			return static_cast<UScrollView*> (view);
	return nullptr;
}

//------------------------------------------------------------------------
// Changes
//------------------------------------------------------------------------

void UColumnView::objectChanged (CmObject* changed, int32 message)
{
	// Any message from the list repaints the whole header. Testing the sender for null first keeps
	// a null sender from matching a header that has no list or client.
	if (changed && changed == columns)
	{
		redrawNow ();
		return;
	}
	if (changed && changed == client && message == 11)
	{
		// The header follows its client's width. With a client 400 wide and a single visible
		// column the header becomes 430; with two or more visible columns it stays at 400.
		int32 w = client->getFrame ().rect.getWidth ();
		// One column spans the whole header, past the vertical scroll bar.
		if (!columns || columns->getVisibleColumnCount () < 2)
			w += 30;
		if (frame.rect.getWidth () != w)
		{
			URect r (frame);
			r.rect.right = r.rect.left + w;
			setFrame (r, true);
		}
		return;
	}
	UView::objectChanged (changed, message);
}

//------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------

void UColumnView::getCellRects (std::vector<URect>& cells, bool& restIsEmpty) const
{
	cells.clear ();
	restIsEmpty = false;
	URect r;
	getSize (r);
	const int32 end = r.rect.right;
	int32 visible = columns ? columns->getVisibleColumnCount () : 0;
	if (visible == 0)
	{
		cells.push_back (r);
		restIsEmpty = true;
		return;
	}
	int32 spacing = 0;
	if (UScheme* scheme = getScheme ())
		spacing = scheme->getMetric (kColumnViewSpacing);
	// One metric serves two layouts: a positive value opens a gap before each cell but the first,
	// a negative one shortens cells on the right. Columns still advance by their full widths.
	// Widths 100 and 80 give 0-100 and 102-180 with spacing 2, and 0-96 and 100-180 with spacing
	// -4.
	const int32 gap = spacing > 0 ? spacing : 0;
	const int32 overlap = spacing < 0 ? -spacing : 0;
	for (int32 i = 0; i < visible; i++)
	{
		UColumn* c = columns->getVisibleColumn (i);
		// A single visible column keeps the view's own right edge, so its stored width plays no
		// part in drawing.
		if (visible > 1)
			r.rect.right = r.rect.left + c->getWidth () - overlap;
		if (i > 0)
			r.rect.left += gap;
		if (i == visible - 1)
			r.rect.right += overlap;
		cells.push_back (r);
		r.rect.left = r.rect.right + overlap;
		// Cells starting beyond the view are left out, so there can be fewer cells than visible
		// columns. The order is kept, so cell i still belongs to visible column i.
		if (r.rect.left > end)
			break;
	}
	if (r.rect.left < end)
	{
		r.rect.right = end;
		cells.push_back (r);
		restIsEmpty = true;
	}
}

void UColumnView::keepFontReadable (const UColor& backgroundColor)
{
	int32 back = columnViewLightness (backgroundColor);
	int32 h = 0, s = 0, l = 0;
	font.getColor ().getHSL (h, s, l);
	int32 distance = back > l ? back - l : l - back;
	if (distance >= kColumnViewMinContrast)
		return;
	UColor readable (font.getColor ());
	// Mirrors the background's lightness on the 0 to 255 scale. A background of 230 and a font of
	// 200 are only 30 apart, so the font moves to 25 with its hue and saturation unchanged. The
	// result is stored in the font member and is the starting point for later paints.
	readable.setHSL (h, s, 255 - back);
	font.setColor (readable);
}

// Needs a column list and a column, which the callers check. The clip is narrowed for the title
// and put back at the end, so the port leaves with the clip it came with.
void UColumnView::drawColumn (UDrawDevice& port, const URect& rect, UColumn* column)
{
	URect savedClip;
	port.getClipRect (savedClip);
	UScheme* scheme = getScheme ();
	if (scheme)
		scheme->drawColumnHeader (&port, rect, 0, column->isPressed ());
	URect text (rect);
	// The sort mark takes a square as wide as the cell is high, and the title starts after it: in
	// a cell 20 high starting at 100, the mark covers 100-120 and the title begins at 120.
	if (columns->isSortable () && columns->getSortingColumnNumber () == column->getNumber ())
	{
		int32 h = rect.rect.getHeight ();
		URect square (rect.rect.left, rect.rect.top, rect.rect.left + h, rect.rect.bottom);
		if (scheme)
			scheme->drawSortMark (&port, square, columns->isDescending ());
		text.rect.left += h;
	}
	URect clip (rect);
	// Cuts a long title off 5 pixels before the cell's right edge. The header frame is drawn
	// before this, so it still gets the full width.
	clip.rect.right -= 5;
	port.setClipRect (clip);
	UBitmap* bitmap = nullptr;
	if (column->hasFlag (UColumn::kBitmapTitle) && UIWizard::current)
	{
		// The bitmap's key is a prefix plus the column's name without spaces: "Track Name" looks
		// for "bmColumnTrackName". If no bitmap is found, the written title is drawn instead.
		String name (column->getName ());
		name.makeWide ();
		String key (u"bmColumn");
		for (const char16* c = name.text16 (); c && *c; c++)
			if (*c != u' ')
			{
				const char16 one[2] = {*c, 0};
				key.append (one);
			}
		key.makeNarrow ();
		bitmap = UIWizard::current->getBitmap (key.text8 (), true);
	}
	if (bitmap)
		UBitmap::drawFitted (port, bitmap, text, false);
	else if (scheme)
		scheme->drawColumnTitle (&port, text, column->getTitle ().text16 (), column->isPressed ());
	port.setClipRect (savedClip);
}

void UColumnView::drawDragImage (UDrawPort& port, USprite& sprite)
{
	auto* header = static_cast<UColumnView*> (sprite.getView ());
	UColumnList* list = header ? header->columns : nullptr;
	if (!list)
		return;
	// The client data counts hidden columns too, so it must be looked up with getColumnAt and not
	// with getVisibleColumn.
	UColumn* column = list->getColumnAt (static_cast<int32> (sprite.getClientData ()));
	if (!column)
		return;
	if (UScheme* scheme = header->getScheme ())
		port.setFont (scheme->getFont (kColumnViewFont));
	UScrollView* scroll = header->getEnclosingScrollView ();
	// Gives the image a solid ground in the window's color, unless the enclosing scroll view has
	// transparent content.
	if (!scroll || !(scroll->getStyle () & UScrollView::kTransparentContent))
	{
		UWindow* window = header->getWindow ();
		port.setBrush (UBrush (window ? window->getBackgroundColor () : header->getBackgroundColor ()));
		port.fillRect (sprite.getBounds ());
	}
	header->drawColumn (port, sprite.getBounds (), column);
}

bool UColumnView::passRectToSubviews (const URect& updateRect)
{
	if (!columns)
		return true;
	UDrawPort port (this);
	UScrollView* scroll = getEnclosingScrollView ();
	if (!scroll || !(scroll->getStyle () & UScrollView::kNoScreenCopy))
	{
		UColor back = getWindow () ? getWindow ()->getBackgroundColor () : getBackgroundColor ();
		port.setBrush (UBrush (back));
		port.fillRect (updateRect);
		keepFontReadable (back);
	}
	// Must follow keepFontReadable, which may have just changed the font's color.
	port.setFont (font);
	if (headerFlags & kOwnBackground)
	{
		URect whole;
		getSize (whole);
		port.setBrush (background);
		port.fillRect (whole);
	}
	std::vector<URect> cells;
	bool restIsEmpty = false;
	getCellRects (cells, restIsEmpty);
	URect savedClip;
	port.getClipRect (savedClip);
	// When there is an empty rest it is the last cell and has no column. Three cells with a rest
	// mean visible columns 0 and 1 are drawn here, and the third cell gets a plain header below.
	size_t drawn = restIsEmpty ? cells.size () - 1 : cells.size ();
	for (size_t i = 0; i < drawn; i++)
	{
		port.setClipRect (savedClip);
		drawColumn (port, cells[i], columns->getVisibleColumn (int32 (i)));
	}
	port.setClipRect (savedClip);
	UScheme* scheme = getScheme ();
	if (restIsEmpty && scheme)
		scheme->drawColumnHeader (&port, cells.back (), 0, false);
	return true;
}

//------------------------------------------------------------------------
// Hovering
//------------------------------------------------------------------------

bool UColumnView::onMouseMove (const UPoint& where)
{
	if (headerFlags & kPressed)
		return true;
	UColumn* tipColumn = nullptr;
	if (columns && columns->getColumnCount () > 1)
	{
		// The earlier state is noted before the targets are cleared, so the cursor is changed only
		// when the kind of target changes, not on each mouse move. A hover column may be sortable
		// without being movable, hence the separate test for moving.
		bool hadResize = resizeColumn != nullptr;
		bool hadMove = columnViewMovable (columns, hoverColumn);
		resizeColumn = hoverColumn = nullptr;
		const int32 x = where.point.x;
		int32 left = 0;
		for (int32 i = 0; i < columns->getColumnCount (); i++)
		{
			UColumn* c = columns->getColumnAt (i);
			if (!c->isVisible ())
				continue;
			int32 right = left + c->getWidth ();
			if (left <= x && x <= right)
				tipColumn = c;
			// The edge is tested before the body, so it wins where the two overlap. A column
			// ending at 100 is resized from 97 to 103, which reaches into its right neighbor.
			if (columns->isResizable () && right - kResizeZone <= x && x <= right + kResizeZone && !c->isFixedWidth ())
			{
				resizeColumn = c;
				break;
			}
			bool clickable = columnViewMovable (columns, c) || (columns->isSortable () && c->isSortable ());
			if (clickable && left < x && x < right)
			{
				hoverColumn = c;
				break;
			}
			left = right;
			if (left + kResizeZone > x)
				break;
		}
		if (resizeColumn)
		{
			if (!hadResize)
				setCursorByName ("split-horizontal");
		}
		else if (columnViewMovable (columns, hoverColumn))
		{
			if (!hadMove)
				setCursorByName ("movehand");
		}
		else if (hadResize || hadMove)
			resetCursor ();
	}
	else if (columns && columns->getColumnCount () == 1 && columns->getColumnAt (0)->isVisible ())
		tipColumn = columns->getColumnAt (0);
	if (tipColumn)
	{
		// A column without a tip shows its title, so a title cut off by a narrow column can still
		// be read.
		String tip (tipColumn->getTip ().isEmpty () ? tipColumn->getTitle () : tipColumn->getTip ());
		setTooltip (tip.text8 ());
	}
	return true;
}

// Sets the targets as soon as the mouse comes in, since a press relies on them.
bool UColumnView::onMouseEnter (const UPoint& where)
{
	return onMouseMove (where);
}

bool UColumnView::onMouseLeave (const UPoint&)
{
	// A drag may take the mouse out of the header, so the targets stay while the press is being
	// handled.
	if (headerFlags & kPressed)
		return true;
	if (resizeColumn || hoverColumn)
		resetCursor ();
	resizeColumn = hoverColumn = nullptr;
	return true;
}

//------------------------------------------------------------------------
// Pressing: resizing, sorting and moving
//------------------------------------------------------------------------

bool UColumnView::mouseDown (const UPoint& where)
{
	// Event loops run during the press and could drop the last outside reference; the flag is
	// still written afterwards.
	TRefHolder<UColumnView> hold (this);
	headerFlags |= kPressed;
	if (!resizeColumn)
	{
		if (columns && (columns->isMovable () || columns->isSortable ()))
			clickColumn (where);
	}
	else if (!(gController && gController->isDoubleClick ()))
		trackResize ();
	else if (columns && columns->getWidthProvider ())
	{
		int32 margin = 0;
		if (UScheme* scheme = UScheme::getMainScheme ())
			margin = scheme->getMetric (kColumnViewMargin);
		// A double click on the edge fits the column to its contents plus a margin on both sides.
		// An optimal width of 90 with a margin of 4 gives 98, but a minimum width of 120 would
		// raise that to 120.
		int32 w = columns->getWidthProvider ()->getOptimalWidth (resizeColumn->getNumber ()) + 2 * margin;
		if (w < resizeColumn->getMinWidth ())
			w = resizeColumn->getMinWidth ();
		if (w != resizeColumn->getWidth ())
			publishWidth (resizeColumn, w);
	}
	headerFlags &= ~kPressed;
	return true;
}

void UColumnView::publishWidth (UColumn* column, int32 width)
{
	column->setWidth (width);
	UWindow* window = getWindow ();
	bool wasCollecting = window && window->isCollectingUpdates ();
	// Holds window updates back until the header and the other dependents have reacted, then
	// paints them in one go. If updates were already being collected, whoever began that also ends
	// it.
	if (window && !wasCollecting)
		window->collectUpdates (2);
	columns->notifyChange (1);
	// Delivers queued notifications now, while updates are still being collected, so their
	// repaints are part of the update below.
	if (UpdateHandler* handler = UpdateHandler::instance ())
		handler->flushDeferredChanges (nullptr);
	if (window && !wasCollecting)
	{
		window->collectUpdates (0);
		window->update ();
	}
}

namespace {

// The window that the header's own window lies inside: the window holding a
// child window, or the framework window of its native host; null for a header
// in a top-level window.
UWindow* columnViewOuterWindow (UView* header)
{
	UView* view = header->getParent ();
	while (view && !view->isKindOf ("UWindow"))
		view = view->getParent ();
	if (!view || !view->isKindOf ("UChildWindow"))
		return nullptr;
	auto* child = static_cast<UChildWindow*> (view);
	UWindow* outer = child->getWindow ();
	// A child window may name itself as its window. The desktop is then asked for the framework
	// window behind its native host.
	if (outer == child)
		outer = gDesktop ? gDesktop->findWindow (child->getHostHandle ()) : nullptr;
	return outer != child ? outer : nullptr;
}

} // namespace

void UColumnView::trackResize ()
{
	UWindow* window = getWindow ();
	if (!window || !resizeColumn)
		return;
	// The other window is active while the mouse is followed; a null view
	// leaves the active window alone.
	UActiveWindowScope activeScope (columnViewOuterWindow (this));
	UColumn* column = resizeColumn;
	const int32 startWidth = column->getWidth ();
	URect visible;
	getVisibleRect (visible);
	const int32 startLeft = visible.rect.left;
	UPoint start;
	if (!window->getMousePosition (start))
		return;
	UPoint p (start);
	// Ends when the button is released, when event processing stops or when the mouse position is
	// unavailable. The last published width stays in each case.
	while (isMouseButtonHeld () && gController && gController->processEvents ())
	{
		UPoint previous (p);
		if (!window->getMousePosition (p))
			break;
		UPoint local (p);
		windowToLocal (local);
		if (local.point.x < visible.rect.left || local.point.x > visible.rect.right)
		{
			if (UScrollView* scroll = getEnclosingScrollView ())
			{
				URect target (local.point.x, local.point.y, local.point.x + 1, local.point.y + 1);
				makeRectVisible (target, 0);
				(void)scroll;
			}
			getVisibleRect (visible);
		}
		UPoint moved (p);
		// Adds the distance scrolled since the start. If the visible part has moved 50 pixels to
		// the right, a mouse resting at the window's edge still widens the column by 50.
		moved.point.x += visible.rect.left - startLeft;
		if (moved == previous)
			continue;
		// Measured from the start, not from the last step, so the minimum does not shift the edge
		// away from the mouse. From width 100 with minimum 40, going 80 left gives 40, and coming
		// back to 30 left gives 70.
		int32 width = startWidth + moved.point.x - start.point.x;
		if (width < column->getMinWidth ())
			width = column->getMinWidth ();
		if (width != column->getWidth ())
		{
			publishWidth (column, width);
			// A new width can change how much of the header is visible, so the limits are read
			// again.
			getVisibleRect (visible);
		}
	}
}

void UColumnView::clickColumn (const UPoint& where)
{
	if (!columns || columns->getColumnCount () == 0)
		return;
	UColumn* column = hoverColumn;
	// onMouseMove sets no hover column in a list with one column, so that column is taken here and
	// can still be sorted.
	if (!column && columns->getColumnCount () == 1)
		column = columns->getVisibleColumn (0);
	// On a sortable column a plain click sorts and a drag gesture goes on to the move below. A
	// column that is not sortable goes straight to the move.
	if (columns->isSortable () && column && column->isSortable () && !(gController && gController->isDragGesture ()))
	{
		// Another click on the sorting column reverses the direction; a different column starts
		// ascending. The flags are set before the notification so that dependents can see what
		// changed.
		if (columns->getSortingColumnNumber () == column->getNumber ())
		{
			columns->setDescending (!columns->isDescending ());
			columns->setFlag (UColumnList::kDirectionChanged, true);
		}
		else
		{
			columns->setSortingColumnNumber (column->getNumber ());
			columns->setDescending (false);
		}
		columns->setFlag (UColumnList::kSortingChanged, true);
		columns->notifyChange (1);
		return;
	}
	if (!columnViewMovable (columns, hoverColumn))
		return;
	UWindow* window = getWindow ();
	if (!window)
		return;
	// Keeps the list alive through the event loop below, which can run unrelated code.
	TRefHolder<UColumnList> holdList (columns);
	int32 left = 0, right = 0;
	columns->getColumnRange (hoverColumn->getNumber (), left, right);
	int32 from = -1;
	for (int32 i = 0; i < columns->getColumnCount (); i++)
		if (columns->getColumnAt (i) == hoverColumn)
			from = i;
	// The drag image of the column's cell follows the mouse over the header.
	USprite* image = new USprite (this, URect (left, 0, right, getHeight ()), &UColumnView::drawDragImage,
	                              UPoint (left, 0), static_cast<uint32> (from));
	image->show ();
	URect visible;
	getVisibleRect (visible);
	int32 dx = 0;
	UPoint last (where);
	while (isMouseButtonHeld () && gController && gController->processEvents ())
	{
		if (gController->isEscapePressed ())
		{
			// Escape cancels: a distance of zero makes the code after the loop return without
			// moving anything.
			dx = 0;
			break;
		}
		UPoint mouse;
		if (!window->getMousePosition (mouse))
			break;
		windowToLocal (mouse);
		if (mouse.point.x < visible.rect.left || mouse.point.x > visible.rect.right)
		{
			URect target (mouse.point.x, mouse.point.y, mouse.point.x + 1, mouse.point.y + 1);
			makeRectVisible (target, 0);
			getVisibleRect (visible);
		}
		// Sums differences in view coordinates, so scrolling under a resting mouse counts as
		// movement too.
		dx += mouse.point.x - last.point.x;
		last = mouse;
		image->moveTo (UPoint (left + dx, 0));
	}
	image->hide ();
	image->release ();
	if (dx == 0 || from < 0)
		return;
	// The target is the number of columns whose left edge is at or before the dragged cell's left
	// edge. With widths 100, 80 and 60, dragging the first column by 110 passes the edges 0 and
	// 100, so to is 2. Hidden columns add no width but still count as positions.
	const int32 newLeft = left + dx;
	int32 to = 0;
	int32 acc = 0;
	for (int32 i = 0; i < columns->getColumnCount (); i++)
	{
		UColumn* c = columns->getColumnAt (i);
		if (newLeft < acc)
			break;
		to++;
		if (c->isVisible ())
			acc += c->getWidth ();
	}
	// Taking the column out shifts the ones behind it down by one. In the example 2 becomes 1,
	// which puts the first column after the second.
	if (to > from)
		to--;
	columns->moveColumn (from, to);
}

//------------------------------------------------------------------------
// The column menu
//------------------------------------------------------------------------

bool UColumnView::buildColumnMenu (UMenu* menu)
{
	if (!menu || !columns)
		return false;
	int32 count = 0;
	for (int32 i = 0; i < columns->getColumnCount (); i++)
	{
		UColumn* c = columns->getColumnAt (i);
		if (!c->isHideable ())
			continue;
		// The tag carries the column's number: number 2 gives 105, and handleMessage subtracts 103
		// again. The check mark shows the present state, which handleMessage inverts when the item
		// is picked.
		if (UMenuItem* item = menu->appendCommandItem (c->getTitle ().text16 (), kFirstColumnTag + c->getNumber (), this))
			item->setFlag (UMenuItem::kChecked, c->isVisible ());
		count++;
	}
	if (count == 0)
		return false;
	if (count > 1)
	{
		menu->appendCommandItem (u"~-~", 0, nullptr);
		menu->appendCommandItem (columnViewTranslation (u"Show All"), kShowAllTag, this);
		menu->appendCommandItem (columnViewTranslation (u"Hide All"), kHideAllTag, this);
		menu->appendCommandItem (u"~-~", 0, nullptr);
		menu->appendCommandItem (columnViewTranslation (u"More..."), kMoreTag, this);
	}
	return true;
}

int32 UColumnView::handleMessage (FMessage* message)
{
	// The menu is offered whenever a column can be hidden: the list's bit
	// 0x200 is its width-change bit, cleared after every notification.
	if (!message || !columns)
		return 0;
	if (message->isMessage ("ContextMenu"))
	{
		CmObject* menu = message->getObject ("Menu");
		if (!menu || !menu->isKindOf ("UMenu"))
			return 0;
		// Returns 1 when entries were added and 2 when no column can be hidden; 0 is kept for
		// messages not handled here.
		return buildColumnMenu (static_cast<UMenu*> (menu)) ? 1 : 2;
	}
	if (message->isMessage ("MenuSelect") && message->hasAttribute ("Tag"))
	{
		int64 tag = message->getInt64 ("Tag");
		if (tag >= kFirstColumnTag && tag < kFirstColumnTag + columns->getColumnCount ())
		{
			CmObject* item = message->getObject ("MenuItem");
			if (item && item->isKindOf ("UMenuItem"))
				columns->setColumnVisible (int32 (tag - kFirstColumnTag), !static_cast<UMenuItem*> (item)->isChecked ());
			return 1;
		}
		if (tag == kShowAllTag || tag == kHideAllTag)
		{
			BitSet set;
			columns->getVisibleSet (set);
			if (tag == kShowAllTag)
				set.setAll ();
			else
				set.clearAll ();
			columns->setVisibleColumns (set);
			return 1;
		}
		if (tag == kMoreTag)
		{
			// The dialog is modal and edits this list live, so the list has to survive until
			// runDialog returns, even if the header lets go of it.
			TRefHolder<UColumnList> hold (columns);
			TRefHolder<UColumnsController> controller (new (std::nothrow) UColumnsController (columns, true), false);
			if (controller)
				controller->runDialog ();
			return 1;
		}
	}
	return 0;
}
