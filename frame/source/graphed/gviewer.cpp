/*
 * Connects an editor view to its tool, its selection, a cross hair and the unit controller that
 * links viewers. A mouse press becomes one manipulator that runs to its end inside the press
 * handler, and the viewer and then the tool get a chance to finish it. Hover, modifier keys and
 * focus are passed on to the tool and the controller, and viewers nested in another viewer borrow
 * its tool and leave the cross hair to it. Drags either offer their content to overridable hooks
 * or, when dropped on their own source, become an action sent through the viewer's message
 * handler. Many hooks here are neutral defaults, so a subclass supplies the real content.
 */
#include "graphed/gviewer.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "graphed/gaction.h"
#include "graphed/geditor.h"
#include "graphed/gmanipulator.h"
#include "graphed/gselection.h"
#include "graphed/gtool.h"
#include "graphed/gviewerdraghandler.h"
#include "graphed/ucrosshaircursor.h"
#include "gui/app/udatacontainer.h"
#include "gui/app/udataconverter.h"
#include "gui/app/udesktop.h"
#include "gui/app/udragpack.h"
#include "gui/app/uctrler.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/views/uscrollview.h"

MetaClass GViewer::metaClass ("GViewer", nullptr, nullptr, &UView::metaClass);

namespace {

uint32 currentModifiers ()
{
	return gController ? gController->getModifiers () : 0;
}

} // namespace

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
GViewer::GViewer () = default;

GViewer::GViewer (const URect& frame, const char8* name) : UView (frame, name) {}

// The copy shares the tool with a reference of its own; the selection and the
// cross hair belong to the original view and are not kept.
GViewer::GViewer (const GViewer& other)
: UView (other), tool (other.tool), unitController (other.unitController), viewerFlags (other.viewerFlags)
{
	// The pointer was copied in the initializer list without a count, and the destructor releases
	// it, so the copy must add its own reference here.
	if (tool)
		tool->addRef ();
}

GViewer::~GViewer ()
{
	if (selection)
	{
		// Notification goes off before the release because someone else may still hold the
		// selection, and it should not report changes to a viewer that is being destroyed.
		selection->setNotify (false);
		selection->release ();
	}
	if (tool)
	{
		// A tool that outlives the viewer must not point at it.
		if (tool->getViewer () == this)
			tool->setViewer (nullptr);
		tool->release ();
	}
	if (crossHair)
		crossHair->release ();
}

// Zero means not handled. onDrop treats an answer of zero or less as a failed drop, so a subclass
// must return a positive value for an "Interpret" message it carried out.
int32 GViewer::handleMessage (FMessage*) { return 0; }

CmObject* GViewer::clone () { return new GViewer (*this); }

//------------------------------------------------------------------------------
// Mouse press: one whole manipulation
//------------------------------------------------------------------------------
bool GViewer::mouseDown (const UPoint& where)
{
	// The tool may come from an enclosing viewer, since getTool looks upward when this view has
	// none of its own.
	GTool* current = getTool ();
	if (!current)
		return false;
	GEditController* editController = getEditController ();
	// Nested viewers are asked first. The tool builds a manipulator for this view only when none
	// of them supplies one.
	GManipulator* m = createManipulator (current, where);
	if (!m)
		m = current->createManipulator (this, where);
	if (!m)
		return false;
	// The tool may go during the gesture; keep it for the finish step.
	TRefHolder<GTool> keepTool (current);
	if (unitController)
		unitController->manipulatorStarted (m);
	// The decision is stored once, so the true and false calls around track stay paired even if
	// the manipulator would answer differently afterwards.
	bool notify = editController && m->notifiesController ();
	if (notify)
		editController->trackingChanged (true);
	// The whole gesture runs inside this call, so everything below it sees the state after the
	// gesture.
	bool ok = m->track ();
	if (notify)
		editController->trackingChanged (false);
	// The manipulator may belong to a nested viewer, and that viewer, not this one, must finish
	// the edit and receive the closing message.
	GViewer* target = m->getViewer ();
	if (!target)
		target = this;
	TRefHolder<GViewer> keepTarget (target);
	// A gesture that track reports as unsuccessful skips the finish step, yet the press still
	// counts as handled and returns true.
	bool result = true;
	if (ok)
	{
		// A finish callback replaces the normal route completely. Without one, the target viewer
		// tries first and the tool is asked only if the viewer returns false.
		if (GManipulatorCallback* callback = m->getFinishCallback ())
			result = callback->call (m);
		else
		{
			result = target->finishManipulation (m);
			if (!result)
				result = current->finishManipulation (m);
		}
	}
	// The manipulator is given up before the message goes out, so the message carries no pointer
	// to it. The message is sent after unsuccessful gestures too.
	m->release ();
	FMessage finished ("ManipulatorFinished");
	target->handleMessage (&finished);
	return result;
}

// Nothing is left to do on release, because mouseDown has already run the gesture to its end.
bool GViewer::mouseUp (const UPoint&) { return false; }

// This default only delegates: it finds the outermost nested viewer under the point and asks that
// one. A subclass that creates its own manipulators overrides it, and null sends mouseDown on to
// the tool.
GManipulator* GViewer::createManipulator (GTool* withTool, const UPoint& where)
{
	if (countSubviews () == 0)
		return nullptr;
	CmArray hits (0, 10);
	collectViewsAt (where, hits, true);
	GViewer* outermost = nullptr;
	int32 fewest = 0;
	for (int32 i = 0; i < hits.getCount (); i++)
	{
		auto* view = static_cast<UView*> (hits.at (i));
		if (view == this || !view->isKindOf ("GViewer"))
			continue;
		int32 depth = view->getDepth ();
		// A smaller depth means closer to this view. With hits at depths 5, 3 and 4 the one at 3
		// wins, and on a tie the earlier hit stays. That viewer can then repeat the search among
		// its own children.
		if (!outermost || depth < fewest)
		{
			outermost = static_cast<GViewer*> (view);
			fewest = depth;
		}
	}
	if (!outermost)
		return nullptr;
	// The two views have different origins, so the point travels through window coordinates, which
	// both share.
	UPoint p (where);
	localToWindow (p);
	outermost->windowToLocal (p);
	return outermost->createManipulator (withTool, p);
}

//------------------------------------------------------------------------------
// Hover, keys and focus
//------------------------------------------------------------------------------
bool GViewer::onMouseMove (const UPoint& where)
{
	if (GTool* current = getTool ())
	{
		current->mouseMoved (where, true);
		if (current->usesCrossHair ())
			moveCrossHair (where, nullptr, false);
	}
	return true;
}

bool GViewer::onMouseEnter (const UPoint& where)
{
	// Only the outermost viewer handles entering, so nested viewers do not compete over the cursor
	// and the cross hair.
	if (findEnclosingViewer ())
		return false;
	if (GTool* current = getTool ())
	{
		current->setModifiers (currentModifiers ());
		setCursor (current->getCursor (where));
		// Mind the argument order: the silent flag sits between the two flags that suppress a
		// line.
		if (current->usesCrossHair () && isCrossHairEnabled ())
			showCrossHair (where, nullptr, !current->showsHorizontalLine (), false, !current->showsVerticalLine ());
		else if (crossHair)
			hideCrossHair (false);
	}
	return true;
}

bool GViewer::onMouseLeave (const UPoint& where)
{
	GTool* current = getTool ();
	// While a drag pack is active the tool keeps its state, since the drag still needs it after
	// the pointer has left.
	if (!findEnclosingViewer () && current && !UDragPack::currentPack)
	{
		current->setModifiers (0);
		current->setCrossHairActive (false);
		current->mouseMoved (where, false);
		hideCrossHair (false);
		resetCursor ();
	}
	return true;
}

uint32 GViewer::modifierBitOf (const UKeyCode& key)
{
	// A key that yields a character is not a bare modifier. Zero makes modifierKeyChanged return
	// at once.
	if (key.character != 0)
		return 0;
	switch (key.virtualKey)
	{
	case 54: return UKeyCode::kShift;
	case 55: return UKeyCode::kControl;
	case 56: return UKeyCode::kAlt;
	default: return 0;
	}
}

// Pressing needs the active window, but releasing does not, so a bit cannot stay set when the
// window loses activation while the key is held. Only a tool set on this very viewer is updated,
// not one borrowed from an enclosing viewer.
void GViewer::modifierKeyChanged (uint32 bit, bool down)
{
	if (!bit || !tool)
		return;
	uint32 before = tool->getModifiers ();
	if (down)
	{
		// Only the window the user works in takes the keys.
		UWindow* window = getWindow ();
		if (window && gDesktop && gDesktop->getActiveWindow () == window)
			tool->setModifiers (before | bit);
	}
	else
		tool->setModifiers (before & ~bit);
	// Key repeat, or a press that was refused above, leaves the bits as they were and needs no
	// refresh.
	if (tool->getModifiers () == before)
		return;
	UPoint mouse;
	URect visible;
	// Replays a mouse move at the present position so the tool reacts to the new modifiers without
	// waiting for the mouse to move.
	if (getMousePosition (mouse) && getVisibleRect (visible) && visible.rect.pointInside (mouse.point))
		onMouseMove (mouse);
}

bool GViewer::onKeyDown (const UKeyCode& key)
{
	modifierKeyChanged (modifierBitOf (key), true);
	return UView::onKeyDown (key);
}

bool GViewer::onKeyUp (const UKeyCode& key)
{
	modifierKeyChanged (modifierBitOf (key), false);
	return UView::onKeyUp (key);
}

void GViewer::focusGained ()
{
	if (unitController)
	{
		unitController->activate ();
		unitController->setActiveViewer (this);
	}
	UView::focusGained ();
}

//------------------------------------------------------------------------------
// Window membership and the unit
//------------------------------------------------------------------------------
bool GViewer::removedFromWindow (UView* parentView)
{
	// The cross hair was created for this view in its window, so it goes when the view leaves;
	// showCrossHair builds a new one on demand.
	if (crossHair)
	{
		crossHair->release ();
		crossHair = nullptr;
	}
	if (unitController)
		unitController->removeViewer (this);
	return UView::removedFromWindow (parentView);
}

bool GViewer::attachedToWindow (UView* parentView)
{
	// A nested viewer simply takes over the controller of the viewer around it. An outermost one
	// is registered through the nearest GEditFrame ancestor instead, and the member is not
	// assigned here in that case.
	if (!unitController)
	{
		if (GViewer* enclosing = findEnclosingViewer ())
			unitController = enclosing->getUnitController ();
		else
		{
			ViewClassFilter frames ("GEditFrame");
			auto* frame = static_cast<GEditFrame*> (findAncestor (frames));
			if (frame && frame->getUnitController ())
				frame->getUnitController ()->addViewer (this);
		}
	}
	return UView::attachedToWindow (parentView);
}

GEditUnitController* GViewer::getUnitController () const { return unitController; }

// The pointer is stored without a reference count, so the controller must outlive its use here or
// be cleared by passing null. The value is handed down to child viewers, which repeat the step for
// theirs.
void GViewer::setUnitController (GEditUnitController* controller)
{
	unitController = controller;
	for (UView* sub : getSubviews ())
		if (sub->isKindOf ("GViewer"))
			static_cast<GViewer*> (sub)->setUnitController (controller);
}

GEditController* GViewer::getEditController () const
{
	return unitController ? unitController->getEditController () : nullptr;
}

// Without a controller, or while no viewer is marked active, every viewer counts as active.
bool GViewer::isActiveInUnit () const
{
	return !unitController || !unitController->getActiveViewer () || unitController->getActiveViewer () == this;
}

GViewer* GViewer::findEnclosingViewer () const
{
	for (UView* up = getParent (); up; up = up->getParent ())
		if (up->isKindOf ("GViewer"))
			return static_cast<GViewer*> (up);
	return nullptr;
}

bool GViewer::isMouseDown () const
{
	return gController && (gController->getPhysicalMouseButtons () & 1) != 0;
}

//------------------------------------------------------------------------------
// Selection and tool
//------------------------------------------------------------------------------
void GViewer::setSelection (GSelection* newSelection)
{
	// The early return matters: releasing the selection and then storing the same pointer could
	// leave it dangling.
	if (newSelection == selection)
		return;
	if (selection)
	{
		selection->setNotify (false);
		selection->release ();
	}
	// No reference is added, so the caller hands over its own. Null is allowed, and getSelection
	// then creates a fresh selection on next use.
	selection = newSelection;
}

// Created on first use, so the result belongs to the viewer and the caller must not release it.
GSelection* GViewer::getSelection ()
{
	if (!selection)
		selection = createSelection ();
	return selection;
}

GSelection* GViewer::createSelection () { return new GSelectionList (this); }

CmObject* GViewer::createDragData (GSelection*) { return nullptr; }
bool GViewer::selectionWillChange (GSelection*) { return false; }
bool GViewer::selectionChanged (GSelection*) { return false; }
// False passes the finished gesture on to the tool in mouseDown.
bool GViewer::finishManipulation (GManipulator*) { return false; }
bool GViewer::manipulationStep (GManipulator*, const UPoint&) { return false; }
bool GViewer::directManipulation (GManipulator*, const UPoint&) { return false; }
bool GViewer::snapPoint (UPoint&, CmObject*) { return true; }
CmObject* GViewer::getObjectAt (const UPoint&) { return nullptr; }
bool GViewer::collectObjectsInRect (const URect&, CmLinkedList&) { return false; }
// False makes scrollObjectIntoView do nothing, and lets onDragEnter fall through to acceptDrag for
// a foreign pack.
bool GViewer::getObjectRect (CmObject*, URect&) { return false; }
bool GViewer::getSelectionRect (GSelection*, URect&) { return false; }
bool GViewer::focusObject (CmObject*, int32) { return false; }
bool GViewer::acceptDropObject (const UPoint&, CmObject*) { return false; }
bool GViewer::getDropText (const UPoint&, UDragPack*, String&) { return false; }
bool GViewer::getDropOrigin (const UPoint&, UDragPack*, UPoint&) { return false; }
bool GViewer::crossHairWhileDragging () { return false; }

GTool* GViewer::getTool () const
{
	if (tool)
		return tool;
	GViewer* enclosing = findEnclosingViewer ();
	return enclosing ? enclosing->getTool () : nullptr;
}

void GViewer::setTool (GTool* newTool)
{
	bool cleared = false;
	// A kinds mask of 0 accepts any selection. Otherwise the bits must overlap: kind 2 against
	// mask 1 gives 0 and is cleared, while mask 3 gives 2 and is kept. Passing a null tool leaves
	// the selection alone.
	if (selection && newTool && newTool->getSelectionKinds () != 0 &&
	    (static_cast<uint32> (selection->getKind ()) & newTool->getSelectionKinds ()) == 0)
	{
		selection->markForReplacement ();
		selectionWillChange (selection);
		selection->removeAll ();
		cleared = true;
	}
	if (GTool* old = tool)
	{
		if (old->usesCrossHair () && crossHair)
		{
			crossHair->hide ();
			crossHair->release ();
			crossHair = nullptr;
			if (unitController)
				unitController->hideCrossHairs (this);
		}
		old->setViewer (nullptr);
		// The member is emptied before the release, so code triggered by the release cannot reach
		// the old tool through this viewer.
		tool = nullptr;
		old->release ();
	}
	tool = newTool;
	// The emptied selection is dropped only after the old tool is detached, and its replacement is
	// created at the end, when the new tool is already in place.
	if (cleared)
	{
		selection->setNotify (false);
		selection->release ();
		selection = nullptr;
	}
	if (newTool)
	{
		setFocusable (true);
		newTool->addRef ();
		newTool->setViewer (this);
	}
	if (cleared)
		selection = createSelection ();
}

//------------------------------------------------------------------------------
// Scrolling
//------------------------------------------------------------------------------
void GViewer::scrollObjectIntoView (CmObject* object, bool horizontally, bool vertically)
{
	URect r;
	if (!getObjectRect (object, r))
		return;
	URect visible;
	getVisibleRect (visible);
	const Rect& v = visible.rect;
	// Only the top left corner counts. An object whose corner is visible is left where it is, even
	// if the rest of it extends past the edge.
	if (r.rect.left >= v.left && r.rect.left < v.right && r.rect.top >= v.top && r.rect.top < v.bottom)
		return;
	UView* scroller = getScrollView ();
	if (!scroller || !scroller->isKindOf ("UScrollView"))
		return;
	auto* scrollView = static_cast<UScrollView*> (scroller);
	if (horizontally && (r.rect.left < v.left || r.rect.left > v.right))
		if (IValue* value = scrollView->getHScrollValue ())
		{
			// Leaves a margin of 20 before the object: with left at 500 and a visible range of 100
			// to 400, the value becomes 480.
			value->setIntAndEdit (r.rect.left - 20);
			if (GEditController* editController = getEditController ())
			{
				// Tells the edit controller to suspend its automatic scrolling, which could
				// otherwise undo this horizontal jump. Vertical scrolling sends no such message.
				FMessage suspend ("SuspendAutoScroll");
				editController->handleMessage (&suspend);
			}
		}
	if (vertically && (r.rect.top < v.top || r.rect.top > v.bottom))
		if (IValue* value = scrollView->getVScrollValue ())
			value->setIntAndEdit (r.rect.top - 20);
}

//------------------------------------------------------------------------------
// Cross hair
//------------------------------------------------------------------------------
void GViewer::redrawCrossHair (const URect& dirty)
{
	if (crossHair)
		crossHair->redraw (dirty);
}

void GViewer::updateCrossHair (const UPoint& where)
{
	// Brings the cross hair in line with the current tool and settings: it is moved if present,
	// created if missing, and removed if no longer wanted.
	GTool* current = getTool ();
	if (current && current->usesCrossHair () && isCrossHairEnabled ())
	{
		if (crossHair)
			moveCrossHair (where, nullptr, false);
		else
			showCrossHair (where, nullptr, !current->showsHorizontalLine (), false, !current->showsVerticalLine ());
	}
	else if (crossHair)
	{
		crossHair->hide ();
		crossHair->release ();
		crossHair = nullptr;
		if (unitController)
			unitController->hideCrossHairs (this);
	}
}

bool GViewer::getCrossHairPoint (UPoint& where, CmObject* context)
{
	// The point is adjusted in place, and the result of snapPoint is ignored, so an unsnapped
	// point is used as well.
	snapPoint (where, context);
	return true;
}

bool GViewer::isCrossHairEnabled () { return UCrossHairSettings::isEnabled (); }

void GViewer::showCrossHair (const UPoint& where, CmObject* context, bool noHorizontalLine, bool silent,
                             bool noVerticalLine)
{
	if (findEnclosingViewer ())
		return;
	if (!crossHair)
	{
		// The style is fixed at creation. Calling again with other line flags has no effect until
		// the cross hair has been hidden, which destroys it.
		uint32 style = (noHorizontalLine ? uint32 (UCrossHairCursor::kNoHorizontal) : 0u) |
		               (noVerticalLine ? uint32 (UCrossHairCursor::kNoVertical) : 0u);
		crossHair = new UCrossHairCursor (this, style);
		crossHair->applySettings ();
	}
	// Moved silently and before it is shown, so it appears at the right place and the controller
	// gets one "shown" call rather than a move as well.
	moveCrossHair (where, context, true);
	crossHair->show ();
	if (!silent && unitController)
		unitController->crossHairShown (where, context, this);
}

void GViewer::moveCrossHair (const UPoint& where, CmObject* context, bool silent)
{
	if (!crossHair)
		return;
	UPoint p (where);
	getCrossHairPoint (p, context);
	crossHair->setPosition (p);
	// The controller receives the original point, not the snapped one, so other viewers are free
	// to apply their own snapping.
	if (!silent && unitController)
		unitController->crossHairMoved (where, context, this);
}

void GViewer::hideCrossHair (bool silent)
{
	if (!crossHair)
		return;
	crossHair->hide ();
	crossHair->release ();
	crossHair = nullptr;
	if (!silent && unitController)
		unitController->hideCrossHairs (this);
}

//------------------------------------------------------------------------------
// Drag and drop
//------------------------------------------------------------------------------
bool GViewer::onDragEnter (const UPoint& where, UDragPack* pack)
{
	if (!pack)
		return false;
	bool own = pack->isSource (this);
	// A nested viewer declines foreign packs, but still handles a drag that it started itself.
	if (!own && findEnclosingViewer ())
		return false;
	if (!own)
	{
		String text;
		URect r;
		// A foreign pack with neither a drop text nor a rectangle gets no drag handler; its
		// content is just offered to acceptDrag.
		if (!getDropText (where, pack, text) && !getObjectRect (pack, r))
			return acceptDrag (where, pack);
	}
	if (GEditController* editController = getEditController ())
		editController->trackingChanged (true);
	auto* handler = new GViewerDragHandler (this, pack);
	if (crossHairWhileDragging ())
		handler->setShowsCrossHair (true);
	pack->setFeedback (handler);
	return true;
}

bool GViewer::onDragLeave (const UPoint&, UDragPack*)
{
	if (GEditController* editController = getEditController ())
		editController->trackingChanged (false);
	return true;
}

bool GViewer::onDragInside (const UPoint& where, UDragPack* pack) { return acceptDrag (where, pack); }

bool GViewer::offerObjects (const UPoint& where, CmContainer& objects)
{
	// The iterator is allocated for the caller, who must delete it. The loop ends at the first
	// accepted object, and an empty container gives false.
	CmIterator* it = objects.newIterator ();
	bool accepted = false;
	while (!accepted && !it->done ())
		accepted = acceptDropObject (where, it->next ());
	delete it;
	return accepted;
}

bool GViewer::acceptDrag (const UPoint& where, UDragPack* pack)
{
	if (!pack)
		return false;
	// The viewer's own drag is accepted without looking at the content; onDrop deals with it
	// later.
	if (pack->isSource (this))
		return true;
	if (auto* dragged = static_cast<GSelection*> (pack->getItem (0, "GSelection")))
	{
		GViewer* source = dragged->getViewer ();
		if (!source)
			return false;
		// Data made by the source viewer takes precedence. Only when it supplies none are the
		// selected objects offered one by one.
		if (CmObject* data = source->createDragData (dragged))
		{
			auto* container = new UDataContainer;
			container->addObject (data);
			pack->setData (new UDataConverter (container));
			container->release ();
			// The reference to the data is given up only after the hook has seen it, and the
			// result is final: a refusal does not fall back to the single objects.
			bool accepted = acceptDropObject (where, data);
			data->release ();
			return accepted;
		}
		if (dragged->getKind () == 2)
		{
			// For this kind the objects come from the area the selection covers, as found by the
			// source viewer, and not from the selection's own entries.
			URect r;
			CmLinkedList inside;
			source->getSelectionRect (dragged, r);
			source->collectObjectsInRect (r, inside);
			return offerObjects (where, inside);
		}
		return offerObjects (where, *dragged);
	}
	// Without a selection the items are tried from last to first, and the first one accepted ends
	// the search.
	for (int32 i = pack->countItems () - 1; i >= 0; i--)
		if (CmObject* item = pack->getItem (i, "CmObject"))
			if (acceptDropObject (where, item))
				return true;
	return false;
}

int32 GViewer::onDrop (const UPoint& where, UDragPack* pack)
{
	// Only drags that began in this viewer are carried out here. The result is 0 for nothing done,
	// 1 for a move and 2 for a duplicate.
	if (!pack || !pack->isSource (this))
		return 0;
	if (tool)
		tool->setModifiers (currentModifiers ());
	GViewerDragHandler handler (this, pack);

	// Constraint keys are masked out so they can be combined with a copy key. If the constraint
	// bit were 1 and the copy bit 4, holding both gives 5 and leaves 4, which still matches.
	uint32 held = currentModifiers () & ~GSelectTool::getConstraintModifiers ();
	uint32 copy = GSelectTool::getCopyModifiers ();
	uint32 sharedCopy = GSelectTool::getSharedCopyModifiers ();
	// The match must be exact, so an extra modifier turns the drop into a move. The test for zero
	// keeps a drop without keys a move even if a copy setting is empty.
	bool duplicate = held != 0 && (held == copy || held == sharedCopy);
	auto* action = new GAction ("Edit", duplicate ? "Duplicate" : "Move");
	if (duplicate && held == sharedCopy)
		action->setInt ("LightCopy", 1);

	const UPoint& grab = handler.getGrabOffset ();
	auto* origin = new UPoint (pack->getStartPosition ());
	auto* destination = new UPoint (where);
	// Both points are shifted from the pointer to the object's edge. With a start at x 110, a grab
	// offset of 10 and a drop at 260, the object goes from 100 to 250.
	origin->point.x -= grab.point.x;
	destination->point.x -= grab.point.x;
	if (viewerFlags & kVerticalPlacement)
	{
		// Only viewers with this flag correct y and keep it from going negative: a drop at y 5
		// with a grab offset of 12 gives -7, which becomes 0.
		origin->point.y -= grab.point.y;
		destination->point.y -= grab.point.y;
		if (destination->point.y < 0)
			destination->point.y = 0;
	}
	// The locks come after the shift and the limit, so a locked axis ends up exactly at its origin
	// value.
	if (pack->isLockedHorizontal ())  // keep-y
		destination->point.y = origin->point.y;
	if (pack->isLockedVertical ())  // keep-x
		destination->point.x = origin->point.x;

	URect packSize (pack->getDragRect ());
	action->setObject ("Origin", origin, true);
	action->setObject ("Destination", destination, true);
	// This rectangle is a local variable, so the attribute has to be removed before returning, in
	// case a receiver keeps the action.
	action->setObject ("Pack Size", &packSize, false);
	action->setObject ("RefObject", pack->getItem (0), false);

	FMessage message ("Interpret");
	message.setObject ("Action", action, false);
	int32 answer = handleMessage (&message);

	// The attributes live only during the message.
	action->removeAttribute ("Origin");
	action->removeAttribute ("Destination");
	action->removeAttribute ("Pack Size");
	action->removeAttribute ("RefObject");
	action->release ();
	if (answer <= 0)
		return 0;
	return duplicate ? 2 : 1;
}
