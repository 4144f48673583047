/*
 * Shows visual feedback while a mouse gesture runs. The manipulator calls update after setting its
 * state: 1 starts the gesture, 2 moves it and 3 ends it, and the hooks choose what to show or
 * remove from that number alone. The cross hair hook works directly on the viewer and remembers
 * whether it has to hide the cross hair. The draw-feedback hook paints through the manipulator's
 * overlay and keeps the covered area in drawnRect, so that the next step can erase it before
 * painting again.
 */
#include "graphed/gmanipulationhook.h"

#include "base/fclassregistry.h"
#include "graphed/gmanipulator.h"
#include "graphed/gviewer.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/uoverlaywindow.h"
#include "gui/draw/udrawport.h"

#include <memory>

MetaClass GManipulationHook::metaClass ("GManipulationHook", nullptr, nullptr, &CmObject::metaClass);
MetaClass GCrossHairCursorManipHook::metaClass ("GCrossHairCursorManipHook", nullptr, nullptr,
                                                &GManipulationHook::metaClass);
MetaClass GDrawFeedbackEntry::metaClass ("GDrawFeedbackEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass GDrawFeedbackManipHook::metaClass ("GDrawFeedbackManipHook", nullptr, nullptr,
                                             &GManipulationHook::metaClass);

//------------------------------------------------------------------------------
// GCrossHairCursorManipHook
//------------------------------------------------------------------------------
GCrossHairCursorManipHook::GCrossHairCursorManipHook (bool verticalLine, bool horizontalLine)
: horizontalLine (horizontalLine ? 1 : 0), verticalLine (verticalLine ? 1 : 0)
{}

CmObject* GCrossHairCursorManipHook::clone () { return new GCrossHairCursorManipHook (*this); }

void GCrossHairCursorManipHook::update (GManipulator* manipulator, const UPoint& where)
{
	GViewer* v = manipulator ? manipulator->getViewer () : nullptr;
	if (!v)
		return;
	UPoint p (where);
	// A nested viewer's cross hair is the enclosing viewer's.
	if (GViewer* enclosing = v->findEnclosingViewer ())
	{
		// The point goes through window coordinates because the two viewers have different local
		// origins. It has to be converted before v is replaced.
		v->localToWindow (p);
		enclosing->windowToLocal (p);
		v = enclosing;
	}
	switch (manipulator->getState ())
	{
	case 1:
		// Must be asked before showCrossHair below, which would make the answer yes. A cross hair
		// that was already there is left standing at state 3.
		owns = v->getCrossHair () ? 0 : 1;
		v->showCrossHair (p, manipulator, !horizontalLine, false, !verticalLine);
		break;
	case 2:
		if (v->getCrossHair ())
			v->moveCrossHair (p, manipulator, false);
		else
		{
			v->showCrossHair (p, manipulator, false, false, false);
			owns = 1;
		}
		break;
	case 3:
		if (owns)
			v->hideCrossHair (false);
		break;
	default: break;
	}
}

//------------------------------------------------------------------------------
// GDrawFeedbackEntry
//------------------------------------------------------------------------------
GDrawFeedbackEntry::GDrawFeedbackEntry (GFeedbackDrawer* drawer, bool ownsDrawer)
: drawer (drawer), ownsDrawer (ownsDrawer)
{}

// A copy shares the drawer without owning it, so it is deleted once.
GDrawFeedbackEntry::GDrawFeedbackEntry (const GDrawFeedbackEntry& other)
: CmObject (), drawer (other.drawer), ownsDrawer (false)
{}

// Copies keep the bare pointer, so the entry that owns the drawer has to outlive them.
GDrawFeedbackEntry::~GDrawFeedbackEntry ()
{
	if (ownsDrawer)
		delete drawer;
}

CmObject* GDrawFeedbackEntry::clone () { return new GDrawFeedbackEntry (*this); }

//------------------------------------------------------------------------------
// GDrawFeedbackManipHook
//------------------------------------------------------------------------------
GDrawFeedbackManipHook::GDrawFeedbackManipHook (GFeedbackDrawer* drawer, bool ownsDrawer) : entries (0, 10)
{
	entries.ownership = 1;
	if (drawer)
		addEntry (drawer, ownsDrawer);
}

// drawnRect goes along with the copy, so a clone taken during a gesture still knows which area to
// erase at its next update.
GDrawFeedbackManipHook::GDrawFeedbackManipHook (const GDrawFeedbackManipHook& other)
: GManipulationHook (), drawnRect (other.drawnRect), entries (other.entries)
{}

CmObject* GDrawFeedbackManipHook::clone () { return new GDrawFeedbackManipHook (*this); }

void GDrawFeedbackManipHook::addEntry (GFeedbackDrawer* drawer, bool ownsDrawer)
{
	entries.add (new GDrawFeedbackEntry (drawer, ownsDrawer));
}

void GDrawFeedbackManipHook::update (GManipulator* manipulator, const UPoint& where)
{
	GViewer* v = manipulator ? manipulator->getViewer () : nullptr;
	if (!v)
		return;
	// Erasing and painting must both use this target, since drawnRect is handed back to the
	// overlay for the same view.
	UView* target = v->getWindow ();
	if (!target)
		target = v;
	int32 state = manipulator->getState ();
	// The old picture goes first, or the new one would be wiped where they overlap. State 1 has
	// nothing to erase yet.
	if ((state == 2 || state == 3) && !drawnRect.rect.isEmpty ())
	{
		manipulator->getOverlay ()->update (drawnRect, target, true);
		drawnRect = URect ();
	}
	if (state == 3)
		return;
	std::unique_ptr<UDrawPort> port {manipulator->getOverlay ()->getDrawPort (target)};
	if (!port)
		return;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		CmObject* element = entries.at (i);
		if (!element->isKindOf ("GDrawFeedbackEntry"))
			continue;
		GFeedbackDrawer* drawer = static_cast<GDrawFeedbackEntry*> (element)->getDrawer ();
		if (!drawer)
			continue;
		URect r;
		// The areas of all drawers are gathered into one: 10..20 and 30..40 across become 10..40.
		// The first area replaces the empty rectangle, which would otherwise take part in the
		// union.
		if (drawer->draw (v, where, *port, r))
		{
			if (drawnRect.rect.isEmpty ())
				drawnRect = r;
			else
				drawnRect.rect.join (r.rect);
		}
	}
}
