/*
 * Turns an undo history tree into rows of numbered blobs, one row per branch, and lets the user
 * choose a branch by mouse or arrow key. refresh walks the processor's nodes through buildEntries,
 * which makes a tree of GActionBranchEntry objects and fills lanes, the list that maps each lane
 * to a branch number. Drawing and input then work from that layout and the same geometry
 * functions, so they have nothing to show before a rebuild. Choices go to the controller and the
 * processor, and objectChanged brings the display up to date when the controller reports back.
 */
#include "graphed/gactionbranchview.h"

#include "base/fclassregistry.h"
#include "graphed/gaction.h"
#include "graphed/gactionnode.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gactionprocessorcontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/draw/uskinbitmap.h"

#include <algorithm>
#include <new>

MetaClass GActionBranchView::metaClass ("GActionBranchView", nullptr, nullptr, &UView::metaClass);

namespace gactionbranchview_detail {

// The named colours and bitmaps of the map, made on first use and kept for
// the process.
struct Resources
{
	UColor activeBand {"activeBranchBackgroundColor", UColor (0)};
	UColor selectedBand {"selectedBranchBackgroundColor", UColor (0)};
	UColor undoneText {"undoneActionsTextColor", UColor (0)};
	UColor executedText {"executedActionsTextColor", UColor (0)};
	UColor connection {"connectionLineColor", UColor (0)};
	USkinBitmap* executedBlob = new USkinBitmap (u"bmExecutedActionBlob");
	USkinBitmap* undoneBlob = new USkinBitmap (u"bmUndoneActionBlob");
	USkinBitmap* executedSkipped = new USkinBitmap (u"bmExecutedSkippedActionBlob");
	USkinBitmap* undoneSkipped = new USkinBitmap (u"bmUndoneSkippedActionBlob");

	bool hasBitmaps () const
	{
		return executedBlob->isValid () && undoneBlob->isValid () && executedSkipped->isValid () &&
		       undoneSkipped->isValid ();
	}
};

Resources& resources ()
{
	static Resources* made = new Resources;
	return *made;
}

constexpr int32 kBandPenColor = 7;
constexpr int32 kNumberFont = 5;
constexpr int32 kLineWidth = 2;
// The middle line of an entry lies this far below its top.
constexpr int32 kMiddle = 10;

URect blobRect (const URect& entry)
{
	// For an entry at lane 0, step 0 (0 to 33 across, 0 to 20 down) the blob covers 11 to 33 and 1
	// to 19, which leaves the left 11 pixels for the connection line.
	const Rect& r = entry.rect;
	return URect (r.right - GActionBranchView::kBlobWidth, r.top + 1, r.right, r.bottom - 1);
}

URect skippedMarkerRect (const URect& entry)
{
	// In the same entry the marker covers 2 to 9 across and 7 to 14 down, the gap that
	// drawBranches leaves between its two short line pieces.
	const Rect& r = entry.rect;
	return URect (r.left + 2, r.top + 7, r.right - 24, r.bottom - 6);
}

void drawWhole (UDrawDevice& port, UBitmap* bitmap, const URect& destination)
{
	port.drawBitmapRect (bitmap, URect (0, 0, bitmap->getWidth (), bitmap->getHeight ()), destination, 0);
}

void line (UDrawDevice& port, int32 x1, int32 y1, int32 x2, int32 y2)
{
	port.moveTo (UPoint (x1, y1));
	port.lineTo (UPoint (x2, y2));
}

} // namespace gactionbranchview_detail

namespace gabv = gactionbranchview_detail;

//------------------------------------------------------------------------------
// GActionBranchEntry
//------------------------------------------------------------------------------
GActionBranchEntry::GActionBranchEntry (int32 lane, int32 step, GAction* action, bool skipped)
: action (action), lane (lane), step (step), children (0, 10), skipped (skipped)
{
	children.ownership = 1;
	if (action)
		action->addRef ();
}

GActionBranchEntry::~GActionBranchEntry ()
{
	children.removeAll ();
	if (action)
		action->release ();
}

GActionBranchEntry* GActionBranchEntry::getChild (int32 index) const
{
	if (index < 0 || index >= children.getCount ())
		return nullptr;
	return static_cast<GActionBranchEntry*> (children.at (index));
}

void GActionBranchEntry::addChild (GActionBranchEntry* child)
{
	// The array takes over the reference; when add fails it is released here, so the caller's
	// reference is gone in either case.
	if (child && !children.add (child))
		child->release ();
}

//------------------------------------------------------------------------------
// GActionBranchView
//------------------------------------------------------------------------------
GActionBranchView::GActionBranchView (GActionProcessorController* controller)
: UView (URect (0, 0, kStepWidth, kEntryHeight), ""), controller (controller), root (nullptr), lanes (0, 10),
  selected (nullptr)
{
	setFocusable (true);
	setAlwaysResizeSubviews (true);
	if (controller)
	{
		controller->addRef ();
		controller->addDependent (this);
	}
}

GActionBranchView::~GActionBranchView ()
{
	if (controller)
	{
		// Deregistered before the release, which may be the last one and destroy the controller.
		controller->removeDependent (this);
		controller->release ();
	}
	if (root)
		root->release ();
}

URect GActionBranchView::entryRect (int32 lane, int32 step) const
{
	// Lane 2, step 3 gives left 99, top 80, right 132 and bottom 100. The root entry has step -1
	// and so lies at -33 to 0, just left of the first column.
	int32 left = kStepWidth * step;
	int32 top = kLaneDistance * lane;
	return URect (left, top, left + kStepWidth, top + kEntryHeight);
}

URect GActionBranchView::laneRect (int32 lane) const
{
	URect r = entryRect (lane, 0);
	r.rect.left = 0;
	r.rect.right = getWidth ();
	return r;
}

int32 GActionBranchView::laneOfBranch (int32 branch) const
{
	auto& list = const_cast<TArray<int32>&> (lanes);
	for (int32 lane = 0; lane < list.getCount (); lane++)
		if (list.at (lane) == branch)
			return lane;
	return -1;
}

int32 GActionBranchView::branchOfLane (int32 lane) const
{
	auto& list = const_cast<TArray<int32>&> (lanes);
	if (lane < 0 || lane >= list.getCount ())
		return kNoBranch;
	return list.at (lane);
}

int32 GActionBranchView::branchAtPoint (const UPoint& where) const
{
	int32 lane = where.point.y / kLaneDistance;
	// y 95 gives lane 2, and y 25, below the blob of lane 0, still gives lane 0. The max has to
	// come last: without lanes the min yields -1, the max turns that into 0, and branchOfLane
	// answers kNoBranch for it.
	lane = std::max (std::min (lane, lanes.getCount () - 1), 0);
	return branchOfLane (lane);
}

int32 GActionBranchView::currentBranch () const
{
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	return processor ? processor->getActiveBranch () : 0;
}

int32 GActionBranchView::shownBranch () const
{
	// -1 from the controller stands for following the processor's active branch; mouseDown passes
	// it when that branch is clicked.
	int32 branch = controller ? controller->getBranch () : -1;
	return branch == -1 ? currentBranch () : branch;
}

//------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------
void GActionBranchView::buildEntries (GActionBranchEntry* parent, GActionNode* node, int32 step, LayoutState& state)
{
	// The walk goes depth first, so an entry's first child still finds the entry's own lane in
	// state.lane, while later children find it raised by the subtrees before them. If the root has
	// children A and D, and A has B and C, then A and B lie in lane 0, C in lane 1 and D in lane
	// 2, with branch numbers 0, 1 and 2.
	for (int32 i = 0; i < node->countChildren (); i++)
	{
		GActionNode* child = node->getChildNode (i);
		GAction* action = child->getAction ();
		bool passes = !state.filter || !action || action->filter (state.filter, 0, nullptr);
		// Every node but a first child opens a branch, shown or not: the
		// processor's own numbering.
		if (i > 0)
			state.branchCounter++;
		if (!passes)
		{
			// The hidden action takes no column; what follows attaches here.
			state.skipped = true;
			buildEntries (parent, child, step, state);
			continue;
		}
		// The test is on the children shown so far, not on i: when the first child is hidden with
		// nothing shown below it, the second continues the parent's lane. Lane and branch numbers
		// can therefore differ, which is why the list is needed.
		if (parent->countChildren () > 0)
		{
			state.lane++;
			state.lanes->add (state.branchCounter);
		}
		else if (state.lanes->getCount () == 0)
			state.lanes->add (state.branchCounter);
		state.highestStep = std::max (state.highestStep, step);
		auto* entry = new (std::nothrow) GActionBranchEntry (state.lane, step, action, state.skipped);
		if (!entry)
			return;
		parent->addChild (entry);
		// The null test keeps an entry without an action from being selected when there is nothing
		// to undo.
		if (state.current && action == state.current)
			state.selected = entry;
		state.skipped = false;
		buildEntries (entry, child, step + 1, state);
	}
}

void GActionBranchView::refresh (bool rebuild)
{
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	GAction* current = processor ? processor->getUndoAction () : nullptr;
	// Dropped first, because it points into the tree that a rebuild releases below.
	selected = nullptr;
	if (!rebuild)
	{
		if (!root)
			return;
		// Breadth first, as drawn.
		TArray<GActionBranchEntry*> queue (0, 20);
		queue.add (root);
		for (int32 i = 0; i < queue.getCount () && !selected; i++)
		{
			GActionBranchEntry* entry = queue.at (i);
			if (entry->getAction () == current)
				selected = entry;
			for (int32 c = 0; c < entry->countChildren (); c++)
				queue.add (entry->getChild (c));
		}
	}
	else
	{
		if (root)
			root->release ();
		root = nullptr;
		lanes.removeAll ();
		LayoutState state;
		if (processor && processor->getRoot ())
		{
			GActionNode* rootNode = processor->getRoot ();
			root = new (std::nothrow) GActionBranchEntry (0, -1, rootNode->getAction (), false);
			state.lanes = &lanes;
			state.current = current;
			state.filter = controller->getCurrentFilter ();
			if (root)
				buildEntries (root, rootNode, 0, state);
			selected = state.selected;
		}

		URect frame (getFrame ());
		// A highest step of 4 and a last lane of 1 give 33 * 5 = 165 by 40 + 20 = 60 pixels; an
		// empty history gives 33 by 20. The size starts from the layout alone and is then raised
		// to the parent's, so a rebuild can also shrink the view.
		frame.rect.right = frame.rect.left + kStepWidth * (state.highestStep + 1);
		frame.rect.bottom = frame.rect.top + kLaneDistance * state.lane + kEntryHeight;
		if (UView* parent = getParent ())
		{
			frame.rect.right = frame.rect.left + std::max (frame.rect.getWidth (), parent->getWidth ());
			frame.rect.bottom = frame.rect.top + std::max (frame.rect.getHeight (), parent->getHeight ());
		}
		if (!(frame.rect == getFrame ().rect))
		{
			if (UView* parent = getParent ())
				parent->setSubviewFrame (this, frame, true);
			else
				setFrame (frame, true);
		}
	}
	if (selected)
		makeRectVisible (entryRect (selected->getLane (), selected->getStep ()), 0);
}

//------------------------------------------------------------------------------
// Drawing
//------------------------------------------------------------------------------
bool GActionBranchView::passRectToSubviews (const URect& updateRect)
{
	UDrawPort port (this);
	return drawBranches (port, updateRect);
}

bool GActionBranchView::drawBranches (UDrawDevice& port, const URect& updateRect)
{
	gabv::Resources& named = gabv::resources ();
	if (!named.hasBitmaps ())
		return false;
	const Rect& update = updateRect.rect;
	UPen pen (named.connection);
	pen.setWidth (gabv::kLineWidth);
	UFont font;
	if (UScheme* scheme = getScheme ())
		font = scheme->getFont (gabv::kNumberFont);

	int32 current = currentBranch ();
	int32 shown = shownBranch ();
	auto fillBand = [&] (int32 branch, const UColor& color) {
		// A branch without a lane gives lane -1, whose band lies from -43 to -17, above the view.
		// Lane 0 gets -3 to 23 and lane 1 gets 37 to 63, so neighbouring bands do not touch.
		URect band = laneRect (laneOfBranch (branch));
		band.rect = Rect (band.rect.left - 1, band.rect.top - 3, band.rect.right + 1, band.rect.bottom + 3);
		if (!band.rect.intersects (update))
			return;
		port.setPen (UPen (gabv::kBandPenColor));
		port.setBrush (UBrush (color));
		port.fillRect (band);
	};
	fillBand (shown, shown == current ? named.activeBand : named.selectedBand);
	if (shown != current)
		fillBand (current, named.activeBand);

	if (!root)
		return true;
	// The queue grows while it is read, each entry appending its children, so the loop reaches the
	// whole tree without recursion. The children are appended before the update test, as they may
	// need drawing where their parent does not.
	TArray<GActionBranchEntry*> queue (0, 20);
	queue.add (root);
	for (int32 i = 0; i < queue.getCount (); i++)
	{
		GActionBranchEntry* entry = queue.at (i);
		for (int32 c = 0; c < entry->countChildren (); c++)
			queue.add (entry->getChild (c));
		URect r = entryRect (entry->getLane (), entry->getStep ());
		const Rect& e = r.rect;
		GAction* action = entry->getAction ();
		if (action && e.intersects (update))
		{
			URect blob = gabv::blobRect (r);
			int32 y = e.top + gabv::kMiddle;
			port.setPen (pen);
			if (!entry->isSkipped ())
				gabv::line (port, e.left, y, blob.rect.left - 1, y);
			else
			{
				gabv::line (port, e.left, y, e.left + 1, y);
				gabv::line (port, e.left + 9, y, blob.rect.left - 1, y);
				GAction* before = action->getPredecessor ();
				bool executedBefore = before && before->getState () == IActionTarget::kExecuted;
				gabv::drawWhole (port, executedBefore ? named.executedSkipped : named.undoneSkipped, gabv::skippedMarkerRect (r));
			}
			bool executed = action->getState () == IActionTarget::kExecuted;
			gabv::drawWhole (port, executed ? named.executedBlob : named.undoneBlob, blob);
			font.setColor (executed ? named.executedText : named.undoneText);
			port.setFont (font);
			String number;
			// Steps count from 0 and the printed numbers from 1. Hidden actions have no step and
			// are not counted.
			number.printf ("%d", entry->getStep () + 1);
			number.makeWide ();
			port.drawStringInRect (number.text16 (), blob, 0, 0);
		}
		// This stands outside the update test above, since these lines reach down into other lanes
		// and may cross the update rect when the entry itself does not.
		if (entry->countChildren () > 1)
		{
			port.setPen (pen);
			// x is the middle of the blob. From lane 0, step 0 to a child at lane 1, step 1 the
			// line goes from (22, 19) down to (22, 50) and right to (33, 50); the next child's
			// vertical piece starts at that 50. Child 0 is left out, because its own entry draws
			// the line that joins it in the same lane.
			int32 x = e.right - 11;
			int32 y = e.bottom - 1;
			for (int32 c = 1; c < entry->countChildren (); c++)
			{
				GActionBranchEntry* child = entry->getChild (c);
				URect to = entryRect (child->getLane (), child->getStep ());
				int32 middle = to.rect.top + gabv::kMiddle;
				gabv::line (port, x, y, x, middle);
				gabv::line (port, x, middle, to.rect.left, middle);
				y = middle;
			}
		}
	}
	return true;
}

//------------------------------------------------------------------------------
// Input
//------------------------------------------------------------------------------
bool GActionBranchView::mouseDown (const UPoint& where)
{
	GActionProcessor* processor = controller ? controller->getProcessor () : nullptr;
	if (!processor)
		return false;
	int32 branch = branchAtPoint (where);
	if (branch == kNoBranch)
		return false;
	// Keeps the view alive until the return, whatever the calls to the controller and the
	// processor release.
	TRefHolder<GActionBranchView> keep (this);
	bool wasCurrent = branch == processor->getActiveBranch ();
	// The active branch is passed on as -1, so the display goes on following the processor when
	// another branch becomes active.
	if (wasCurrent)
		branch = -1;
	controller->selectBranch (branch);
	if (!wasCurrent && gController && gController->isDoubleClick ())
		processor->setActiveBranch (branch);
	return true;
}

bool GActionBranchView::onKeyDown (const UKeyCode& key)
{
	if (!controller)
		return false;
	uint8 code = key.virtualKey;
	if (key.modifiers == 0 && (code == kKeyUp || code == kKeyDown))
	{
		// A shown branch without a lane counts as lane -1, so Down leads to lane 0 and Up nowhere.
		// At the first lane Up, and at the last lane Down, is consumed without effect.
		int32 lane = laneOfBranch (shownBranch ()) + (code == kKeyUp ? -1 : 1);
		if (lane >= 0 && lane < lanes.getCount () && branchOfLane (lane) != kNoBranch)
			controller->selectBranch (branchOfLane (lane));
		return true;
	}
	if (key.modifiers != 0 && (code == kKeyReturn || code == kKeyEnter))
	{
		if (GActionProcessor* processor = controller->getProcessor ())
			processor->setActiveBranch (controller->getBranch ());
		return true;
	}
	return false;
}

void GActionBranchView::focusGained ()
{
	invalid ();
	if (UWindow* window = getWindow ())
		window->setFocusView (this);
}

void GActionBranchView::focusLost ()
{
	invalid ();
}

bool GActionBranchView::sizeChanged (const URect& oldSize)
{
	UView::sizeChanged (oldSize);
	UView* parent = getParent ();
	if (!parent)
		return true;
	URect frame (getFrame ());
	frame.rect.right = frame.rect.left + std::max (frame.rect.getWidth (), parent->getWidth ());
	frame.rect.bottom = frame.rect.top + std::max (frame.rect.getHeight (), parent->getHeight ());
	// The size is raised to the parent's but not reduced here; refresh does that on a rebuild. The
	// comparison also ends the chain if setFrame leads back to this method, as the second pass
	// computes the same frame.
	if (!(frame.rect == getFrame ().rect))
		setFrame (frame, true);
	return true;
}

bool GActionBranchView::attachedToWindow (UView* parent)
{
	refresh (true);
	return UView::attachedToWindow (parent);
}

void GActionBranchView::objectChanged (CmObject* changed, int32 message)
{
	if (!changed || changed != static_cast<CmObject*> (controller))
	{
		UView::objectChanged (changed, message);
		return;
	}
	if (!isVisible ())
		return;
	switch (message)
	{
		case GActionProcessorController::kBranchShown:
			// The shown branch is read from the controller while drawing, so a repaint is enough.
			break;
		case GActionProcessorController::kHistoryChanged:
		case GActionProcessorController::kFilterChanged:
			refresh (false);
			break;
		case GActionProcessorController::kProcessorReplaced:
			refresh (true);
			break;
		default:
			return;
	}
	invalid ();
}
