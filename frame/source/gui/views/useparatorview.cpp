/*
 * Keeps a draggable bar between two groups of views and moves the edge they share. The constructor
 * lets place make room for the bar; later drag, sizeChanged, restoreAttributes and resetPosition
 * each work out a distance and hand it to moveBy, which resizes the views on both sides, shifts
 * the carried ones and sets the bar. Stacked bars with kMultiple take the bars above them along.
 * The dragging flag keeps sizeChanged from correcting a move under way, and chainMoving keeps the
 * members of a chain from moving it again. The view lists take no reference to their views.
 */
#include "gui/views/useparatorview.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fstring.h"
#include "base/fupdatehandler.h"
#include "gui/app/uctrler.h"
#include "gui/app/ucursor.h"
#include "gui/app/uwindow.h"
#include "gui/draw/uactivewindowscope.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/usprite.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <new>

MetaClass USeparatorView::metaClass ("USeparatorView", nullptr, nullptr, &UView::metaClass);

namespace {

// Keeps the members of a chain from moving their own chains.
bool chainMoving = false;

// Null for an index outside the list, so callers can ask an empty list for entry 0 and test the
// result.
UView* at (const std::vector<UView*>& list, int32 index)
{
	return index >= 0 && index < static_cast<int32> (list.size ()) ? list[static_cast<size_t> (index)] : nullptr;
}

void shift (Rect& r, bool sideBySide, int32 delta)
{
	if (sideBySide)
	{
		r.left += delta;
		r.right += delta;
	}
	else
	{
		r.top += delta;
		r.bottom += delta;
	}
}

// The ghost bar: a dark, half transparent rectangle over the bar's place.
void separatorGhostDraw (UDrawPort& port, USprite& sprite)
{
	port.setBrush (UBrush (UColor (0, 0, 0, 0x8000)));
	port.fillRect (sprite.getBounds ());
}

void flushDeferred ()
{
	IUpdateHandler* handler = FObject::getUpdateHandler ();
	IUpdateManager* manager = nullptr;
	if (!handler || handler->queryInterface (IUpdateManager::iid, reinterpret_cast<void**> (&manager)) != kResultOk ||
	    !manager)
		return;
	manager->flushDeferredChanges (nullptr);
	manager->release ();
}

} // namespace

USeparatorView::USeparatorView () : UView (URect (), nullptr)
{
	setFlag (kSaveState, true);
}

USeparatorView::USeparatorView (UView* topLeft, UView* bottomRight, uint32 styleBits, UBitmap* bitmapToUse,
                                int32 thicknessToUse)
    : UView (URect (), nullptr), style (styleBits), bitmap (bitmapToUse), thickness (thicknessToUse)
{
	if (bitmap)
		bitmap->addRef ();
	// The order matters: kSimple comes last and sets 3 over a given thickness as well as over the
	// default.
	if (thickness < 1)
		thickness = kDefaultThickness;
	if (style & kSimple)
		thickness = 3;
	if (!(style & kNoSaveState))
		setFlag (kSaveState, true);
	if (style & kResetDoubleClick)
	{
		String text (FTranslationTable::lookup (u"Reset Position with a Double-Click"));
		setTooltip (text.text8 ());
	}
	setFlag (kAlwaysResizeSubviews, true);
	if (topLeft)
		topLeftViews.push_back (topLeft);
	if (bottomRight)
		bottomRightViews.push_back (bottomRight);
	if (topLeft && bottomRight)
		place (topLeft, bottomRight);
}

// The copy lists the same views, not clones of them, and takes its own reference to the bitmap,
// which the destructor gives back.
USeparatorView::USeparatorView (const USeparatorView& other)
    : UView (other),
      topLeftViews (other.topLeftViews),
      bottomRightViews (other.bottomRightViews),
      carriedViews (other.carriedViews),
      style (other.style),
      minTopLeft (other.minTopLeft),
      minBottomRight (other.minBottomRight),
      initialPosition (other.initialPosition),
      bitmap (other.bitmap),
      thickness (other.thickness)
{
	if (bitmap)
		bitmap->addRef ();
}

USeparatorView::~USeparatorView ()
{
	if (bitmap)
		bitmap->release ();
}

// Opens a gap between a and b along the axis and lays the bar into it. A bitmap makes the gap as
// wide as itself; without one the gap only grows when it is too small. kKeepTopLeft lets b alone
// give way, kKeepBottomRight lets a alone do so, and otherwise both share the change.
void USeparatorView::place (UView* a, UView* b)
{
	const bool sideBySide = isSideBySide ();
	const int32 t = (style & kSepBeneath) ? 0 : thickness;
	const bool keepTL = (style & kKeepTopLeft) != 0;
	const bool keepBR = (style & kKeepBottomRight) != 0;
	Rect ra = a->getFrame ().rect;
	Rect rb = b->getFrame ().rect;

	// With a maximum style, the minimum of the other side holds this view's present extent
	// instead, and drag derives its limit from it. That is why the setters below ignore a new
	// value for the field in that case.
	if (style & kTopLeftMax)
		minBottomRight = extentOf (ra);
	if (style & kBottomRightMax)
		minTopLeft = extentOf (rb);

	uint32 stretching = 0xF00;
	uint32 fixed = sideBySide ? ((style & kAttachTopLeft) ? 0xE00 : 0xB00) : ((style & kAttachTopLeft) ? 0xD00 : 0x700);
	if (style & kAttachTopLeft)
	{
		b->setAttachment (fixed);
		a->setAttachment (stretching);
	}
	else
	{
		a->setAttachment (fixed);
		b->setAttachment (stretching);
	}
	setAttachment (fixed);

	// References into ra and rb, so the steps below serve both axes and their results land in the
	// rects that shape the bar.
	int32& aTrailing = sideBySide ? ra.right : ra.bottom;
	int32& bLeading = sideBySide ? rb.left : rb.top;
	int32 gap = bLeading - aTrailing;
	int32 bitmapExtent = bitmap ? (sideBySide ? bitmap->getWidth () : bitmap->getHeight ()) : 0;
	if (bitmap && bitmapExtent != gap)
	{
		// A bitmap 7 wide in a gap of 2 lacks 5: b gives all 5 if a is kept, otherwise a gives 2
		// and b gives 3. In a gap that is too wide d is negative and the views move closer.
		int32 d = bitmapExtent - gap;
		if (keepTL)
			bLeading += d;
		else if (keepBR)
			aTrailing -= d;
		else
		{
			aTrailing -= d / 2;
			bLeading += d - d / 2;
		}
	}
	else
	{
		if (gap < 0)
		{
			if (keepTL)
				bLeading -= gap;
			else if (keepBR)
				aTrailing += gap;
			else
			{
				aTrailing += gap / 2;
				bLeading -= gap / 2;
			}
			gap = 0;
		}
		if (gap < t)
		{
			if (keepTL)
				bLeading += t;
			else if (keepBR)
				aTrailing -= t;
			else
			{
				// Halves truncate: a bar of thickness 5 in a gap of 2 is 4 wide.
				int32 m = bLeading - gap / 2;
				aTrailing = m - t / 2;
				bLeading = m + t / 2;
			}
		}
	}

	// Across the axis the bar covers only the stretch both views share: side by side views from 0
	// to 100 and from 10 to 90 get a bar from 10 to 90.
	Rect bar;
	if (sideBySide)
		bar = Rect (ra.right, std::max (ra.top, rb.top), rb.left, std::min (ra.bottom, rb.bottom));
	else
		bar = Rect (std::max (ra.left, rb.left), ra.bottom, std::min (ra.right, rb.right), rb.top);
	if (!keepTL)
		a->setFrame (URect (ra), true);
	if (!keepBR)
		b->setFrame (URect (rb), true);
	if (style & kSepBeneath)
	{
		if (sideBySide)
			bar.right = bar.left + thickness;
		else
			bar.bottom = bar.top + thickness;
	}
	setFrame (URect (bar), false);
}

bool USeparatorView::storeAttributes (FAttributes* attributes)
{
	if (attributes)
		attributes->setInt64 ("Position", leadingOf (frame.rect));
	return true;
}

bool USeparatorView::restoreAttributes (FAttributes* attributes)
{
	// Restoring goes through moveBy so that the views follow: with 120 stored and the bar at 100
	// everything moves by 20. If the attribute is missing the bar stays.
	int32 stored = 0;
	if (attributes && attributes->getInt32 ("Position", stored) && stored != leadingOf (frame.rect))
		moveBy (stored - leadingOf (frame.rect), true);
	return true;
}

CmObject* USeparatorView::clone ()
{
	return new (std::nothrow) USeparatorView (*this);
}

bool USeparatorView::passRectToSubviews (const URect& rect)
{
	if (!isPainted ())
		return true;
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	if (!bitmap)
	{
		if (UScheme* scheme = getScheme ())
			scheme->drawSeparator (&port, size);
		return true;
	}
	URect source (0, 0, bitmap->getWidth (), bitmap->getHeight ());
	if (!(style & kTiled))
	{
		port.drawBitmapRect (bitmap, source, size, 0);
		return true;
	}
	// Copies laid along the bar from its start, clipped to the area redrawn.
	int32 step = isSideBySide () ? bitmap->getHeight () : bitmap->getWidth ();
	// With a step of 0 the loop below would not end.
	if (step <= 0)
		return true;
	const Rect& whole = size.rect;
	for (int32 pos = isSideBySide () ? whole.top : whole.left; pos < (isSideBySide () ? whole.bottom : whole.right);
	     pos += step)
	{
		Rect tile = isSideBySide () ? Rect (whole.left, pos, whole.left + bitmap->getWidth (), pos + step)
		                            : Rect (pos, whole.top, pos + step, whole.top + bitmap->getHeight ());
		Rect clipped (std::max (tile.left, rect.rect.left), std::max (tile.top, rect.rect.top),
		              std::min (tile.right, rect.rect.right), std::min (tile.bottom, rect.rect.bottom));
		if (clipped.left >= clipped.right || clipped.top >= clipped.bottom)
			continue;
		// The part to copy, relative to the tile: on a bar that starts at 0, with a bitmap 16 high
		// and rows 20 to 30 to redraw, the second tile starts at 16 and gives its rows 4 to 14.
		URect from (clipped.left - tile.left, clipped.top - tile.top, clipped.right - tile.left,
		            clipped.bottom - tile.top);
		port.drawBitmapRect (bitmap, from, URect (clipped), 0);
	}
	return true;
}

uint16 USeparatorView::liveMouseButtons ()
{
	return gController ? gController->getPhysicalMouseButtons () : 0;
}

bool USeparatorView::readMousePosition (UPoint& where)
{
	return getMousePosition (where);
}

bool USeparatorView::trackMouse ()
{
	return gController && gController->processEvents ();
}

bool USeparatorView::isDoubleClick ()
{
	return gController && gController->isDoubleClick ();
}

bool USeparatorView::mouseDown (const UPoint& where)
{
	if (style & kNoTouch)
		return false;
	// The parent's handler, or events processed while dragging, may release this view; the holder
	// keeps it alive until the method returns.
	TRefHolder<USeparatorView> hold (this);
	if ((style & kResetDoubleClick) && isDoubleClick ())
	{
		int32 answer = 0;
		if (parent)
		{
			FMessage* message = new (std::nothrow) FMessage ("Reset Position");
			if (message)
			{
				message->setObject ("Separator", this, false);
				answer = parent->handleMessage (message);
				message->release ();
			}
		}
		// An answer of 1 means the parent did the reset itself. With any other answer, or without
		// a parent, the bar moves back here.
		if (answer != 1)
			resetPosition ();
		return true;
	}
	drag (where);
	return true;
}

void USeparatorView::drag (const UPoint& where)
{
	UActiveWindowScope activeScope (this);
	UWindow* window = getWindow ();
	if (window)
	{
		FMessage begin ("Begin Manipulation");
		window->handleMessage (&begin);
	}
	setDragging (true);

	// Limits along the axis, in the parent's coordinates as the frames are.
	UView* first = at (topLeftViews, 0);
	UView* last = at (bottomRightViews, 0);
	// These limit the bar's leading edge: a first view starting at 0 with a minimum of 50 and a
	// last view ending at 400 with a minimum of 80 give 50 to 320. If a view is missing, the bar's
	// own position is the limit on that side.
	int32 lower = first ? leadingOf (first->getFrame ().rect) + minTopLeft : leadingOf (frame.rect);
	int32 upper = last ? trailingOf (last->getFrame ().rect) - minBottomRight : leadingOf (frame.rect);
	if ((style & kMultiple) && !isSideBySide ())
	{
		std::vector<USeparatorView*> chain;
		collectChain (chain);
		if (!chain.empty ())
		{
			// Moving up pushes the whole chain, so the topmost view is the one that shrinks and
			// its spare height is the limit: with this bar at 300 and a topmost view 100 high with
			// a minimum of 40, lower is 240.
			USeparatorView* top = chain.front ();
			if (UView* topView = top->getTopLeftView (0))
				lower = frame.rect.top - (topView->getFrame ().rect.getHeight () - top->minTopLeft);
		}
	}
	if (style & kTopLeftMax)
		upper = lower + minBottomRight;
	if (style & kBottomRightMax)
		lower = upper - minTopLeft;

	const int32 start = leadingOf (frame.rect);
	const int32 grab = (isSideBySide () ? where.point.x : where.point.y);
	int32 position = start;
	// Without "update" only a ghost of the bar, over the parent, follows.
	USprite* ghost = nullptr;
	if (!(style & kUpdate) && parent)
	{
		ghost = new USprite (parent, frame, &separatorGhostDraw, UPoint (frame.rect.left, frame.rect.top), 0);
		ghost->show ();
	}
	while (liveMouseButtons () != 0 && trackMouse ())
	{
		UPoint mouse;
		if (!readMousePosition (mouse))
			continue;
		// Mouse positions are local; the bar's leading edge is local 0.
		int32 wanted = start + (isSideBySide () ? mouse.point.x : mouse.point.y) - grab;
		// std::clamp needs its bounds in order, but small views can make the limits cross. Then
		// the lower one wins: with lower 50 and upper 30 the bar goes to 50.
		wanted = std::clamp (wanted, std::min (lower, upper), std::max (lower, upper));
		if (lower > upper)
			wanted = lower;
		if (wanted == position)
			continue;
		if (style & kUpdate)
			moveBy (wanted - leadingOf (frame.rect), true);
		else if (ghost)
			ghost->moveTo (isSideBySide () ? UPoint (wanted, frame.rect.top) : UPoint (frame.rect.left, wanted));
		position = wanted;
	}
	if (ghost)
	{
		ghost->hide ();
		ghost->release ();
	}
	// Without kUpdate the views have stood still so far; they make the whole move now, in one
	// step.
	if (!(style & kUpdate) && position != start)
		moveBy (position - start, true);

	setDragging (false);
	if (window)
	{
		FMessage end ("End Manipulation");
		window->handleMessage (&end);
	}
}

bool USeparatorView::onMouseMove (const UPoint& where)
{
	if (isDragging ())
		return false;
	if (!(style & kSepBeneath))
		return true;
	// Another view may cover the bar here, so the split cursor shows only where the window finds
	// no other view at the pointer.
	UView* under = nullptr;
	if (UWindow* window = getWindow ())
	{
		UPoint p (where);
		localToWindow (p);
		under = window->findViewAt (p, true);
	}
	if (under && under != this)
	{
		resetCursor ();
		return false;
	}
	setCursorByName (isSideBySide () ? "split-horizontal" : "split-vertical");
	return true;
}

bool USeparatorView::onMouseEnter (const UPoint&)
{
	if (style & kNoTouch)
		return false;
	setCursorByName (isSideBySide () ? "split-horizontal" : "split-vertical");
	return true;
}

bool USeparatorView::onMouseLeave (const UPoint&)
{
	return !isDragging ();
}

bool USeparatorView::sizeChanged (const URect& oldSize)
{
	bool result = UView::sizeChanged (oldSize);
	if (isDragging ())
		return result;
	UView* a = at (topLeftViews, 0);
	UView* b = at (bottomRightViews, 0);
	if (a && b)
	{
		// A view below its minimum takes what it lacks from the other side. With minima of 50 and
		// 80, extents of 30 and 200 move the bar by 20, and 200 and 60 move it by -20. With 30 and
		// 60 and no chain neither side can spare anything, and the bar stays.
		int32 extentA = extentOf (a->getFrame ().rect);
		int32 extentB = extentOf (b->getFrame ().rect);
		int32 move = 0;
		bool failed = false;
		if (extentA < minTopLeft)
		{
			move = minTopLeft - extentA;
			if (extentB - move < minBottomRight)
			{
				failed = true;
				if ((style & kMultiple) && !isSideBySide ())
				{
					std::vector<USeparatorView*> chain;
					collectChain (chain);
					if (!chain.empty ())
						if (UView* topView = chain.front ()->getTopLeftView (0))
							failed = extentOf (topView->getFrame ().rect) - move < chain.front ()->minTopLeft;
				}
			}
		}
		if (extentB < minBottomRight)
		{
			move = extentB - minBottomRight;
			if (extentA + move < minTopLeft)
				failed = true;
		}
		if (move != 0 && !failed)
		{
			// Moving the views can lead back into sizeChanged; the flag makes that inner call
			// return before it starts another correction.
			setDragging (true);
			moveBy (move, true);
			setDragging (false);
		}
	}
	if (!(oldSize.rect == size.rect) && isPainted ())
		invalid ();
	return result;
}

bool USeparatorView::attachedToWindow (UView* newParent)
{
	// -1 stands for not yet recorded: the first attachment fixes the place resetPosition returns
	// to, and later ones leave it alone.
	if (initialPosition == -1)
		initialPosition = leadingOf (frame.rect);
	return UView::attachedToWindow (newParent);
}

void USeparatorView::setMinTopLeft (int32 value)
{
	if (!(style & kBottomRightMax))
		minTopLeft = value;
}

void USeparatorView::setMinBottomRight (int32 value)
{
	if (!(style & kTopLeftMax))
		minBottomRight = value;
}

UView* USeparatorView::getTopLeftView (int32 index) const
{
	return at (topLeftViews, index);
}

UView* USeparatorView::getBottomRightView (int32 index) const
{
	return at (bottomRightViews, index);
}

UView* USeparatorView::getCarriedView (int32 index) const
{
	return at (carriedViews, index);
}

void USeparatorView::addCarriedView (UView* view)
{
	if (view)
		carriedViews.push_back (view);
}

// The first entry counts most, since drag and sizeChanged read their limits from it; align gives a
// further view the same edge at the bar. List a view only once, because moveBy applies the delta
// for each entry.
void USeparatorView::addTopLeftView (UView* view, bool align)
{
	if (!view)
		return;
	if (align && !topLeftViews.empty ())
	{
		Rect r = view->getFrame ().rect;
		(isSideBySide () ? r.right : r.bottom) = trailingOf (topLeftViews.front ()->getFrame ().rect);
		view->setFrame (URect (r), true);
	}
	topLeftViews.push_back (view);
}

void USeparatorView::addBottomRightView (UView* view, bool align)
{
	if (!view)
		return;
	if (align && !bottomRightViews.empty ())
	{
		Rect r = view->getFrame ().rect;
		(isSideBySide () ? r.left : r.top) = leadingOf (bottomRightViews.front ()->getFrame ().rect);
		view->setFrame (URect (r), true);
	}
	bottomRightViews.push_back (view);
}

bool USeparatorView::containsView (UView* view) const
{
	for (const std::vector<UView*>* list : {&topLeftViews, &bottomRightViews, &carriedViews})
		if (std::find (list->begin (), list->end (), view) != list->end ())
			return true;
	return false;
}

void USeparatorView::removeListedView (UView* view)
{
	for (std::vector<UView*>* list : {&topLeftViews, &bottomRightViews, &carriedViews})
	{
		auto found = std::find (list->begin (), list->end (), view);
		if (found != list->end ())
		{
			list->erase (found);
			return;
		}
	}
}

// Goes through the parent, so that one which overrides setSubviewFrame, as UScrollClient does,
// learns of the new frame.
void USeparatorView::setViewFrame (UView* view, const URect& rect, bool redraw)
{
	if (UView* p = view->getParent ())
		p->setSubviewFrame (view, rect, redraw);
	else
		view->setFrame (rect, redraw);
}

// Gathers the stacked bars of the same parent that start above this one, topmost first, so front
// () is the top of the chain. Side by side bars get an empty chain.
void USeparatorView::collectChain (std::vector<USeparatorView*>& chain)
{
	if (!parent || isSideBySide ())
		return;
	for (UView* sibling : parent->getSubviews ())
	{
		auto* other = sibling && sibling != this && sibling->getMetaClass ()->isKindOf ("USeparatorView")
		                  ? static_cast<USeparatorView*> (sibling)
		                  : nullptr;
		if (other && !other->isSideBySide () && other->frame.rect.top < frame.rect.top)
			chain.push_back (other);
	}
	std::sort (chain.begin (), chain.end (),
	           [] (USeparatorView* x, USeparatorView* y) { return x->frame.rect.top < y->frame.rect.top; });
}

void USeparatorView::moveChain (int32 delta, bool redraw)
{
	// A member's moveBy may come back here; without this test the upper bars would move again for
	// each bar below them.
	if (chainMoving)
		return;
	std::vector<USeparatorView*> chain;
	collectChain (chain);
	if (chain.empty ())
		return;
	chainMoving = true;
	// The bar ahead in the direction of the move goes first. For a view from 100 to 200 between
	// two bars and a delta of -30, the upper bar makes it 70 to 200, then the lower one 70 to 170.
	// In the other order it would shrink in between, and a delta beyond its height would turn its
	// rect inside out.
	if (delta < 0)
		for (USeparatorView* s : chain)
			s->moveBy (delta, redraw);
	else
		for (auto it = chain.rbegin (); it != chain.rend (); ++it)
			(*it)->moveBy (delta, redraw);
	chainMoving = false;
}

// Applies delta as given and does not look at the minima; drag and sizeChanged work out their
// limits before they call.
void USeparatorView::moveBy (int32 delta, bool redraw)
{
	if (delta == 0)
		return;
	TRefHolder<USeparatorView> hold (this);
	UWindow* window = getWindow ();
	// A nested call, such as that of a chain member, finds collecting already on and leaves it so;
	// the call that switched it on flushes and draws once for the whole move.
	const bool wasHeld = window && window->isCollectingUpdates ();
	if (window && !wasHeld)
		window->collectUpdates (1);

	// Upward the chain makes room before this bar follows; downward this bar goes first and the
	// chain comes after it, below.
	if ((style & kMultiple) && delta < 0)
		moveChain (delta, redraw);

	const bool side = isSideBySide ();
	Rect bar = frame.rect;
	shift (bar, side, delta);
	for (UView* v : topLeftViews)
	{
		Rect r = v->getFrame ().rect;
		(side ? r.right : r.bottom) += delta;
		setViewFrame (v, URect (r), redraw);
	}
	for (UView* v : bottomRightViews)
	{
		Rect r = v->getFrame ().rect;
		(side ? r.left : r.top) += delta;
		setViewFrame (v, URect (r), redraw);
	}
	for (UView* v : carriedViews)
	{
		Rect r = v->getFrame ().rect;
		shift (r, side, delta);
		setViewFrame (v, URect (r), redraw);
	}

	if ((style & kMultiple) && delta > 0)
		moveChain (delta, redraw);

	setViewFrame (this, URect (bar), redraw);
	if (window && !wasHeld)
	{
		// Announcements deferred during the move reach their views before the
		// window draws the result.
		flushDeferred ();
		window->collectUpdates (0);
		window->update ();
	}
}

void USeparatorView::resetPosition ()
{
	moveBy (initialPosition - leadingOf (frame.rect), true);
}
