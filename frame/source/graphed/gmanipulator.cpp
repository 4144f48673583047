/*
 * Runs mouse gestures in a viewer: dragging, selecting with a band, sizing objects and drawing a
 * line. A gesture has two halves: track polls the mouse in a loop until the button is released,
 * then finish turns what track left in the members into a selection change or an "Edit" action,
 * which the viewer receives in an "Interpret" message. The base class's step joins the parts by
 * setting the state, telling the viewer and running the hooks. In the select, size and line
 * classes a finish callback comes first and replaces the built-in result when it returns true.
 * Modifier keys are read live, in finish as well, so they count as held at that moment.
 */
#include "graphed/gmanipulator.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/geditmodifiers.h"
#include "graphed/gmanipulationhook.h"
#include "graphed/gselection.h"
#include "graphed/gviewer.h"
#include "gui/app/uctrler.h"
#include "gui/app/urubberband.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/updatecollector.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/uactivewindowscope.h"

#include <cstdlib>
#include <memory>

MetaClass GManipulator::metaClass ("GManipulator", nullptr, nullptr, &CmObject::metaClass);
MetaClass GNullManipulator::metaClass ("GNullManipulator", nullptr, nullptr, &GManipulator::metaClass);
MetaClass GDirectManipulator::metaClass ("GDirectManipulator", nullptr, nullptr, &GManipulator::metaClass);
MetaClass GSelectManipulator::metaClass ("GSelectManipulator", nullptr, nullptr, &GManipulator::metaClass);
MetaClass GSizeManipulator::metaClass ("GSizeManipulator", nullptr, nullptr, &GManipulator::metaClass);
MetaClass GLineManipulator::metaClass ("GLineManipulator", nullptr, nullptr, &GManipulator::metaClass);

namespace {

// An edit modifier is held when its keys are not 0 and equal the held ones.
bool isEditModifierHeld (const char8* setName, const char8* action, uint32 held)
{
	GEditModifierPool* pool = GEditModifierPool::instance ();
	GEditModifiers* set = pool ? pool->findModifiers (setName) : nullptr;
	if (!set)
		return false;
	// The comparison is exact, so an additional key turns the modifier off: with keys 4, held 4
	// matches but held 5 does not. The test for a positive value keeps an unassigned modifier from
	// matching when no key is held.
	int32 keys = set->getModifiers (action);
	return keys > 0 && static_cast<uint32> (keys) == held;
}

bool outside (const Point& p, const Rect& r)
{
	// Right and bottom lie outside: with left 0 and right 100, x = 99 is inside and x = 100 is
	// not.
	return p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom;
}

int32 clampInt (int32 value, int32 low, int32 high)
{
	// Unlike outside, this includes the upper end: 120 in 0..100 becomes 100.
	return value < low ? low : (value > high ? high : value);
}

} // namespace

//------------------------------------------------------------------------------
// GManipulator
//------------------------------------------------------------------------------
GManipulator::GManipulator () : hooks (0, 10), overlay (new UOverlayDrawing) { hooks.ownership = 1; }

GManipulator::GManipulator (GViewer* viewer, const UPoint& startPoint, int32 userValue)
: viewer (viewer), userValue (userValue), startPoint (startPoint), hooks (0, 10), state (1),
  manipFlags (kNotifyController), overlay (new UOverlayDrawing)
{
	// The array owns its hooks, so addHook takes over the object it is given and callers must not
	// delete it.
	hooks.ownership = 1;
}

// The hook array is copied as an owning array, so the copy holds clones.
GManipulator::GManipulator (const GManipulator& other)
: CmObject (), viewer (other.viewer), finishCallback (other.finishCallback), userValue (other.userValue),
  startPoint (other.startPoint), hooks (other.hooks), state (other.state), manipFlags (other.manipFlags),
  overlay (new UOverlayDrawing (*other.overlay))
{
	overlay->setMode (other.overlay->getMode ());
}

// Each manipulator, copies included, makes its own overlay and gives up its reference here.
GManipulator::~GManipulator () { overlay->release (); }

CmObject* GManipulator::clone () { return new GManipulator (*this); }

bool GManipulator::track () { return true; }

// Without a callback the answer is false; subclasses with a result of their own override this.
bool GManipulator::finish () { return finishCallback ? finishCallback->call (this) : false; }

GViewer* GManipulator::getViewer () const { return viewer; }
void GManipulator::setViewer (GViewer* newViewer) { viewer = newViewer; }
bool GManipulator::accepts (CmObject*) { return true; }
int32 GManipulator::getState () const { return state; }
bool GManipulator::isSnapping () { return true; }

void GManipulator::step (const UPoint& where, int32 newState, bool tellViewer)
{
	// The state has to be set before the viewer and the hooks are called, because the hooks read
	// it back through getState. Passing false for tellViewer silences only the viewer; the hooks
	// still run.
	state = newState;
	if (tellViewer && viewer)
		viewer->manipulationStep (this, where);
	for (int32 i = 0; i < hooks.getCount (); i++)
		static_cast<GManipulationHook*> (hooks.at (i))->update (this, where);
}

void GManipulator::addHook (GManipulationHook* hook)
{
	if (hook)
		hooks.add (hook);
}

bool GManipulator::hasHook (int32 kind) const
{
	// The cross hair hook and the draw-feedback hook both answer kind 0, so asking for 0 does not
	// tell them apart.
	for (int32 i = 0; i < hooks.getCount (); i++)
		if (static_cast<GManipulationHook*> (hooks.at (i))->getKind () == kind)
			return true;
	return false;
}

GManipulationHook* GManipulator::getHook (int32 index) const
{
	return static_cast<GManipulationHook*> (hooks.at (index));
}

UDrawPort* GManipulator::getOverlayPort (UView* view)
{
	// The caller has to delete the port, as the draw-feedback hook does with its unique_ptr.
	return overlay->getDrawPort (view ? view : static_cast<UView*> (viewer));
}

void GManipulator::updateOverlay (const URect& rect, UView* view)
{
	// The mode stays set after this call and applies to later updates of the overlay too.
	overlay->setMode (UOverlayDrawing::kInvalidateAndRepaint);
	overlay->update (rect, view ? view : static_cast<UView*> (viewer), true);
}

void GManipulator::setNotifyController (bool on)
{
	manipFlags = on ? (manipFlags | kNotifyController) : (manipFlags & ~kNotifyController);
}

void GManipulator::notifyFeedbackHooks (bool draw, const UPoint& where)
{
	// The state is borrowed to steer the hooks: 3 makes them erase only, 2 makes them draw. It is
	// put back afterwards because the gesture itself has not moved on. Cross hair hooks are left
	// out, since state 3 could make them hide the cross hair in the middle of the gesture.
	int32 saved = state;
	state = draw ? 2 : 3;
	for (int32 i = 0; i < hooks.getCount (); i++)
		if (hooks.at (i)->isKindOf ("GDrawFeedbackManipHook"))
			static_cast<GManipulationHook*> (hooks.at (i))->update (this, where);
	state = saved;
}

bool GManipulator::keepTracking () const
{
	// The order matters: events are processed only while there is a viewer and the button is down.
	// Without a controller the answer is false, so tracking loops end at once.
	return viewer && viewer->isMouseDown () && gController && gController->processEvents ();
}

bool GManipulator::escapeHeld () { return gController && gController->isEscapePressed (); }

uint32 GManipulator::heldModifiers () { return gController ? gController->getModifiers () : 0; }

//------------------------------------------------------------------------------
// GNullManipulator
//------------------------------------------------------------------------------
GNullManipulator::GNullManipulator (bool handled) : GManipulator ()
{
	// No gesture runs here, so the state simply holds whether the click was handled.
	state = handled ? 1 : 0;
	setNotifyController (handled);
	finishCallback = &answer;
}

GNullManipulator::GNullManipulator (const GNullManipulator& other) : GManipulator (other)
{
	// The base class copied the other object's callback pointer; the copy is pointed at answer
	// again whatever that was.
	finishCallback = &answer;
}

CmObject* GNullManipulator::clone () { return new GNullManipulator (*this); }
bool GNullManipulator::accepts (CmObject*) { return false; }

//------------------------------------------------------------------------------
// GDirectManipulator
//------------------------------------------------------------------------------
GDirectManipulator::GDirectManipulator (GViewer* viewer, const UPoint& startPoint, uint32 directFlags,
                                        CmObject* target)
: GManipulator (viewer, startPoint, 0), target (target), directFlags (directFlags)
{}

CmObject* GDirectManipulator::clone () { return new GDirectManipulator (*this); }

void GDirectManipulator::update (const UPoint& where, const UPoint&)
{
	// Called whether or not kTellViewer is set; that flag only governs the separate notice sent by
	// step.
	if (viewer)
		viewer->directManipulation (this, where);
}

// False only when there is no viewer. A gesture ended with Escape still returns true and is marked
// in cancelled, so callers have to look there.
bool GDirectManipulator::track ()
{
	if (!viewer)
		return false;
	UActiveWindowScope activeWindow (viewer);
	bool tellViewer = (directFlags & kTellViewer) != 0;
	bool constrains = (directFlags & kConstrainWithCtrl) != 0;
	// Brings the modifiers up to date before the next line decides how the constraint behaves for
	// the whole gesture.
	if (gController)
		gController->refreshModifiers ();
	bool ctrlFromStart = constrains && (heldModifiers () & 0x4);
	URect visible;
	viewer->getVisibleRect (visible);
	UPoint last (startPoint);
	// The offset is added before snapping, so it is the shifted point that lands on the snap
	// position, not the mouse itself. The loop keeps the same order.
	last += offset;
	if (directFlags & kSnap)
		viewer->snapPoint (last, this);
	// update runs ahead of step, so the state has to be set by hand for the viewer to see the
	// start. The end of the gesture does the same with 3.
	state = 1;
	update (last, last);
	step (last, 1, tellViewer);

	bool autoScroll = (directFlags & kAutoScroll) != 0;
	// 0 undecided, 1 horizontal movement (y locked), 2 vertical (x locked).
	int32 direction = 0;
	bool cancel = false;
	while (keepTracking ())
	{
		if (!(directFlags & kNoCancel) && escapeHeld ())
		{
			cancel = true;
			break;
		}
		UPoint p;
		viewer->getMousePosition (p);
		p += offset;
		if (directFlags & kSnap)
			viewer->snapPoint (p, this);
		if (constrains)
		{
			bool ctrl = (heldModifiers () & 0x4) != 0;
			// The longer distance from the start wins. From (100,100) to (130,110) dx is 30 and dy
			// is 10, so the movement is horizontal and the point becomes (130,100). A tie counts
			// as vertical.
			auto decide = [&] () {
				int32 dx = std::abs (startPoint.point.x - p.point.x);
				int32 dy = std::abs (startPoint.point.y - p.point.y);
				return dx > dy ? 1 : 2;
			};
			// With Ctrl down from the start, the direction is decided anew for each point, even
			// after the key is released. With Ctrl pressed later, it is decided once and kept
			// until the key goes up.
			if (ctrlFromStart)
				direction = decide ();
			else if (!ctrl)
				direction = 0;
			else if (direction == 0)
				direction = decide ();
			if (direction == 1)
				p.point.y = startPoint.point.y;
			else if (direction == 2)
				p.point.x = startPoint.point.x;
		}
		if (autoScroll && outside (p.point, visible.rect))
		{
			// Feedback is erased before the view can scroll and drawn again afterwards, or the
			// picture would move with the contents while drawnRect still names the old place.
			notifyFeedbackHooks (false, p);
			// The clamping below uses the visible area, so it must be read again after scrolling.
			// If the viewer cannot scroll, further tries are dropped until the point changes.
			if (viewer->makePointVisible (p, 1))
				viewer->getVisibleRect (visible);
			else
				autoScroll = false;
			notifyFeedbackHooks (true, p);
		}
		if (!(directFlags & kFreeX))
			p.point.x = clampInt (p.point.x, visible.rect.left, visible.rect.right);
		if (!(directFlags & kFreeY))
			p.point.y = clampInt (p.point.y, visible.rect.top, visible.rect.bottom);
		// A resting mouse causes no step. The comparison uses the point after snapping, constraint
		// and clamping, so movement that these cancel out causes none either.
		if (p != last)
		{
			update (p, last);
			step (p, 2, tellViewer);
			last = p;
			autoScroll = (directFlags & kAutoScroll) != 0;
		}
	}
	// Set before the last update and step, so that the viewer and the hooks can already see the
	// cancellation. The gesture ends at the last reported point, not at the mouse.
	if (cancel)
		cancelled = 1;
	state = 3;
	update (last, last);
	step (last, 3, tellViewer);
	return true;
}

//------------------------------------------------------------------------------
// GSelectManipulator
//------------------------------------------------------------------------------
GSelectManipulator::GSelectManipulator (GViewer* viewer, const UPoint& startPoint, int32 userValue)
: GManipulator (viewer, startPoint, userValue)
{
	URect at (startPoint.point.x, startPoint.point.y, startPoint.point.x, startPoint.point.y);
	band = new URubberBand (viewer, at, at, 0x8028);
}

GSelectManipulator::GSelectManipulator (const GSelectManipulator& other) : GManipulator (other), band (other.band)
{
	// Both manipulators share one band, so the copy needs its own reference to match the release
	// in the destructor.
	if (band)
		band->addRef ();
}

GSelectManipulator::~GSelectManipulator ()
{
	if (band)
		band->release ();
}

CmObject* GSelectManipulator::clone () { return new GSelectManipulator (*this); }
bool GSelectManipulator::accepts (CmObject*) { return false; }

void GSelectManipulator::getRect (URect& rect)
{
	// Without a band the caller's rectangle is left as it was.
	if (band)
		band->getRect (rect);
}

bool GSelectManipulator::track ()
{
	if (!band || !viewer)
		return false;
	UActiveWindowScope activeWindow (viewer);
	URect visible;
	viewer->getVisibleRect (visible);
	band->draw ();
	step (startPoint, 1, true);
	UPoint p (startPoint);
	bool cancel = false;
	while (keepTracking ())
	{
		if (escapeHeld ())
		{
			cancel = true;
			break;
		}
		viewer->getMousePosition (p);
		// Scrolling is tried only when the point is outside, and the visible area is read again
		// only when the view really moved.
		if (outside (p.point, visible.rect) && viewer->makePointVisible (p, 1))
			viewer->getVisibleRect (visible);
		band->track (p);
		// Sent on each round, even while the mouse rests, so viewer and hooks must cope with
		// repeated points.
		step (p, 2, true);
	}
	band->erase ();
	step (p, 3, true);
	// Unlike the direct manipulator, Escape is reported as false here.
	return !cancel;
}

bool GSelectManipulator::finish ()
{
	// The callback runs before the viewer is tested, so it can also serve a manipulator without
	// one.
	if (finishCallback && finishCallback->call (this))
		return true;
	if (!viewer)
		return false;
	GSelection* selection = viewer->getSelection ();
	URect r;
	getRect (r);
	CmLinkedList found;
	// When nothing is collected, the selection stays as it is and false is returned.
	if (!selection || !viewer->collectObjectsInRect (r, found))
		return false;
	if (!(heldModifiers () & 0x4))
	{
		// Notification is off while the objects are added, so the viewer hears of one change
		// instead of many. Nothing is deselected in this branch.
		selection->setNotify (false);
		selection->addAll (found);
		selection->setNotify (true);
		viewer->selectionChanged (selection);
	}
	else
	{
		// Toggling draws once, when the collection ends.
		UpdateCollector collect (viewer, false);
		selection->setNotify (false);
		viewer->selectionWillChange (selection);
		// The loop walks the found objects, not the selection, so removing from the selection
		// cannot disturb the iterator. With A and B selected and B and C found, A and C remain.
		CmIterator* it = found.newIterator ();
		while (!it->done ())
		{
			CmObject* object = it->next ();
			if (selection->contains (object))
				selection->remove (object);
			else
				selection->add (object);
		}
		delete it;
		selection->setNotify (true);
		viewer->selectionChanged (selection);
	}
	// The count is of objects found, so a single object is focused even if the toggle has just
	// deselected it.
	if (found.getCount () == 1)
		viewer->focusObject (found.at (0), 0);
	return true;
}

//------------------------------------------------------------------------------
// GSizeManipulator
//------------------------------------------------------------------------------
GSizeManipulator::GSizeManipulator (GViewer* viewer, const UPoint& anchor, uint32 sizeFlags, const URect& objectRect,
                                    const URect& limitRect, CmObject* leadObject)
: GManipulator (viewer, anchor, 0), sizeFlags (sizeFlags), anchor (anchor), objectRect (objectRect),
  resultRect (objectRect), limitRect (limitRect), commonLimitRect (limitRect), leadObject (leadObject), objects (0, 10)
{
	// The copy constructor does not repeat this, because the base class already clones the hooks.
	if (viewer && viewer->isCrossHairEnabled ())
		addHook (new GCrossHairCursorManipHook (true, true));
}

GSizeManipulator::GSizeManipulator (const GSizeManipulator& other)
: GManipulator (other), sizeFlags (other.sizeFlags), offset (other.offset), anchor (other.anchor),
  objectRect (other.objectRect), resultRect (other.resultRect), limitRect (other.limitRect),
  commonLimitRect (other.commonLimitRect), leadObject (other.leadObject), objects (other.objects)
{}

CmObject* GSizeManipulator::clone () { return new GSizeManipulator (*this); }

void GSizeManipulator::getResultRect (URect& rect) { rect = resultRect; }
void GSizeManipulator::getObjectRect (URect& rect) { rect = objectRect; }
void GSizeManipulator::addObject (CmObject* object) { objects.add (object); }
void GSizeManipulator::setLimitRect (const URect& rect) { commonLimitRect = rect; }

int32 GSizeManipulator::getSizeDelta () const
{
	// Only horizontal sizing is measured. A left edge moved from 100 to 90 gives -10, a right edge
	// moved from 200 to 210 gives 10; both mean growth. Sizing only the top or bottom gives 0.
	if (sizesLeft ())
		return resultRect.rect.left - objectRect.rect.left;
	if (sizesRight ())
		return resultRect.rect.right - objectRect.rect.right;
	return 0;
}

bool GSizeManipulator::isSnapping ()
{
	if (sizeFlags & kNeverSnap)
		return false;
	return !isEditModifierHeld ("Size Objects", "Disable Snapping", heldModifiers ());
}

void GSizeManipulator::writeEdges (const UPoint& p)
{
	// Edges that are not being sized keep their values, so resultRect must hold a full rectangle
	// before the first call.
	if (sizesLeft ())
		resultRect.rect.left = p.point.x;
	else if (sizesRight ())
		resultRect.rect.right = p.point.x;
	if (sizesTop ())
		resultRect.rect.top = p.point.y;
	else if (sizesBottom ())
		resultRect.rect.bottom = p.point.y;
}

bool GSizeManipulator::track ()
{
	if (!viewer)
		return false;
	// This changes the member itself, so a second track on the same object would add the offset
	// twice.
	anchor += offset;
	// One edge is named for each axis, with right and bottom as defaults: sizing only the left
	// gives kLeftEdge with kBottomEdge.
	uint16 edges = static_cast<uint16> ((sizesLeft () ? URubberBand::kLeftEdge : URubberBand::kRightEdge) |
	                                    (sizesTop () ? URubberBand::kTopEdge : URubberBand::kBottomEdge));
	URect grab (anchor.point.x, anchor.point.y, anchor.point.x, anchor.point.y);
	// Bands are reference counted, hence the deleter that calls release. Both vectors are filled
	// by addBand alone, which keeps a band and its distance at the same index.
	std::vector<std::unique_ptr<URubberBand, void (*) (URubberBand*)>> bands;
	std::vector<int32> distances;
	auto addBand = [&] (const URect& r, int32 distance) {
		bands.emplace_back (new URubberBand (viewer, r, grab, edges), [] (URubberBand* b) { b->release (); });
		distances.push_back (distance);
	};
	if (!(sizeFlags & kSizeSelection))
		addBand (objectRect, 0);
	else
	{
		// The lead object's band has to come first, because index 0 supplies the starting
		// resultRect and follows the mouse without a distance.
		if (leadObject)
			addBand (objectRect, 0);
		GSelection* selection = viewer->getSelection ();
		CmIterator* it = selection ? selection->newIterator () : nullptr;
		while (it && !it->done ())
		{
			CmObject* object = it->next ();
			URect r;
			if (object == leadObject || !viewer->getObjectRect (object, r))
				continue;
			// How far this object's moving edge lies from the lead rectangle's: with left edges at
			// 130 and 100 the distance is 30, and a mouse at 90 later puts this edge at 120.
			int32 distance = sizesLeft () ? r.rect.left - objectRect.rect.left
			                 : sizesRight () ? r.rect.right - objectRect.rect.right
			                                 : 0;
			addBand (r, distance);
		}
		delete it;
	}
	if (!bands.empty ())
		bands.front ()->getRect (resultRect);
	for (auto& band : bands)
		band->draw ();
	UPoint p (startPoint);
	p += offset;
	step (p, 1, true);

	bool sizesCorner = (sizesLeft () || sizesRight ()) && (sizesTop () || sizesBottom ());
	bool autoScroll = true;
	bool common = false;
	UPoint q;
	UPoint last (p);
	bool cancel = false;
	while (keepTracking ())
	{
		viewer->getMousePosition (p);
		p += offset;
		// Read in each round because the key may be pressed or released during the drag. A change
		// forces a step below even when the mouse rests, so the bands jump to their new places at
		// once.
		bool nowCommon = isEditModifierHeld ("Size Objects", "Common Position", heldModifiers ());
		bool commonChanged = nowCommon != common;
		common = nowCommon;
		if ((sizeFlags & kEscapeCancels) && escapeHeld ())
		{
			cancel = true;
			break;
		}
		// When only one axis is sized, the other coordinate stays at the start, so sideways drift
		// does not count as movement.
		if (!sizesCorner)
		{
			if (sizesLeft () || sizesRight ())
				p.point.y = startPoint.point.y;
			else if (sizesTop () || sizesBottom ())
				p.point.x = startPoint.point.x;
		}
		if (autoScroll)
		{
			URect visible;
			viewer->getVisibleRect (visible);
			// The square starts scrolling 10 units before the edge: in a view from 0 to 200, x =
			// 195 reaches 205 and asks for more room.
			Rect square (p.point.x - 10, p.point.y - 10, p.point.x + 10, p.point.y + 10);
			if (!visible.rect.rectInside (square))
			{
				if (!viewer->makeRectVisible (URect (square), 1))
					autoScroll = false;
				for (auto& band : bands)
					band->draw ();
			}
		}
		// Decides which point becomes the result. Without kResultAfterClamp it is the one before
		// snapping and limiting, so the bands can show a different edge than NewSize; the action
		// then carries the limit and the snapping choice beside it.
		if (!(sizeFlags & kResultAfterClamp))
			writeEdges (p);
		if (isSnapping ())
		{
			// The snapped y is used only when a horizontal edge is sized, so the locked y of a
			// sideways drag is not shifted by the grid.
			q.point.x = p.point.x;
			if (sizesTop () || sizesBottom ())
				q.point.y = p.point.y;
			viewer->snapPoint (q, this);
			p.point.x = q.point.x;
			if (sizesTop () || sizesBottom ())
				p.point.y = q.point.y;
		}
		const Rect& limit = limitInUse (common).rect;
		// The limit holds for x only; y passes unchanged.
		p.point.x = clampInt (p.point.x, limit.left, limit.right);
		if (sizeFlags & kResultAfterClamp)
			writeEdges (p);
		if (p != last || commonChanged)
		{
			step (p, 2, true);
			// In common mode all edges meet at the mouse; otherwise each band keeps its distance
			// from the lead.
			for (size_t i = 0; i < bands.size (); i++)
				bands[i]->track (common || i == 0 ? p : UPoint (p.point.x + distances[i], p.point.y));
			last = p;
			autoScroll = true;
		}
	}
	for (auto& band : bands)
		band->erase ();
	step (p, 3, true);
	return !cancel;
}

bool GSizeManipulator::finish ()
{
	if (finishCallback && finishCallback->call (this))
		return true;
	// Allocated on the heap because the action takes them over below. If the size has not changed,
	// no action is made and both must be released here.
	auto* newRect = new URect;
	auto* oldRect = new URect;
	getResultRect (*newRect);
	getObjectRect (*oldRect);
	if (newRect->rect == oldRect->rect)
	{
		newRect->release ();
		oldRect->release ();
		return true;
	}
	bool common = isEditModifierHeld ("Size Objects", "Common Position", heldModifiers ());
	auto* action = new GAction ("Edit", "Size");
	action->setObject ("NewSize", newRect, true);
	action->setObject ("OldSize", oldRect, true);
	if (sizeFlags & kAlternative)
		action->setInt ("Alternative", 1);
	if (!isSnapping ())
		action->setInt ("No Snapping", 1);
	if (common)
		action->setInt ("Common Position", 1);
	if (leadObject)
		action->setObject ("Object", leadObject, false);
	// The action only refers to the array, so the attribute has to be taken out again before the
	// action is released.
	if (objects.getCount () > 0)
		action->setObject ("Additional Objects", &objects, false);
	if (sizeFlags & kSizeSelection)
		action->setInt ("SizeSelection", 1);
	const URect& limit = limitInUse (common);
	// An empty limit means there is none, so MaxSize is left out.
	if (!limit.rect.isEmpty ())
		action->setObject ("MaxSize", new URect (limit), true);
	if (viewer)
	{
		FMessage message ("Interpret");
		// The message does not take over the action; the release below gives up the reference held
		// here.
		message.setObject ("Action", action, false);
		viewer->handleMessage (&message);
	}
	// The array lives with the manipulator, not with the action.
	action->removeAttribute ("Additional Objects");
	action->release ();
	return true;
}

//------------------------------------------------------------------------------
// GLineManipulator
//------------------------------------------------------------------------------
GLineManipulator::GLineManipulator (GViewer* viewer, const UPoint& startPoint)
: GManipulator (viewer, startPoint, 0), endPoint (startPoint)
{}

CmObject* GLineManipulator::clone () { return new GLineManipulator (*this); }

const UPoint& GLineManipulator::getLeftPoint () const
{
	// With equal x the start counts as left. getRightPoint uses the same test, so the two never
	// return the same point.
	return endPoint.point.x < startPoint.point.x ? endPoint : startPoint;
}

const UPoint& GLineManipulator::getRightPoint () const
{
	return endPoint.point.x < startPoint.point.x ? startPoint : endPoint;
}

bool GLineManipulator::track ()
{
	if (!viewer)
		return false;
	UActiveWindowScope activeWindow (viewer);
	step (startPoint, 1, true);
	URect at (startPoint.point.x, startPoint.point.y, startPoint.point.x, startPoint.point.y);
	std::unique_ptr<URubberBand, void (*) (URubberBand*)> band (new URubberBand (viewer, at, at, URubberBand::kLine),
	                                                            [] (URubberBand* b) { b->release (); });
	URect visible;
	viewer->getVisibleRect (visible);
	// The body runs at least once, so endPoint is read from the mouse even if the button is
	// already up. Escape is not tested, and with a viewer the result is true.
	do
	{
		viewer->getMousePosition (endPoint);
		endPoint += offset;
		if (isVerticalOnly ())
			endPoint.point.x = startPoint.point.x;
		if (outside (endPoint.point, visible.rect))
		{
			// The band is taken off before the view can scroll and put back at the new end, so
			// that no piece of the old line scrolls along.
			band->erase ();
			if (viewer->makePointVisible (endPoint, 1))
				viewer->getVisibleRect (visible);
			band->track (endPoint);
		}
		visible.rect.clampPoint (endPoint.point);
		// A limit with neither width nor height counts as none. One from (10,40) to (200,40) has
		// width 190, so it applies and holds y at 40.
		const Rect& limit = lineLimit.rect;
		// A limit of zero height keeps the end on a horizontal segment.
		if (limit.getWidth () > 0 || limit.getHeight () > 0)
			limit.clampPoint (endPoint.point);
		band->track (endPoint);
		step (endPoint, 2, true);
	} while (keepTracking ());
	// The band is erased and released before the last step, so it is gone when the viewer and
	// hooks handle the end.
	band->erase ();
	band.reset ();
	step (endPoint, 3, true);
	return true;
}

bool GLineManipulator::finish ()
{
	if (finishCallback && finishCallback->call (this))
		return true;
	// Start is the left point whichever way the user dragged: from x = 50 to x = 20, the action
	// starts at 20.
	UPoint left (getLeftPoint ());
	UPoint right (getRightPoint ());
	// A click without movement gives no line and sends nothing, but still counts as handled.
	if (left == right || !viewer)
		return true;
	auto* action = new GAction ("Edit", "LineManipulation");
	action->setObject ("Start", &left, false);
	action->setObject ("End", &right, false);
	FMessage message ("Interpret");
	message.setObject ("Action", action, false);
	viewer->handleMessage (&message);
	// left and right live on the stack, so the action must drop both before this method returns,
	// in case someone else still holds the action.
	action->removeAttribute ("End");
	action->removeAttribute ("Start");
	action->release ();
	return true;
}
