#pragma once
// The branch map of the "Edit History" window: GActionBranchView draws the
// whole history tree as lanes of numbered blobs, one lane per branch, and
// GActionBranchEntry is one laid-out action.

#include "base/tarray.h"
#include "collect/cmarray.h"
#include "gui/app/uview.h"

class GAction;
class GActionNode;
class GActionProcessorController;
class IActionFilter;
class UDrawDevice;
struct UKeyCode;

// One action at (lane, step) with its children: the first continues the
// lane, each further one starts a lane of its own. Reference counted; holds
// a reference to its action and to its children.
class GActionBranchEntry: public CmObject
{
public:
	GActionBranchEntry (int32 lane, int32 step, GAction* action, bool skipped);
	~GActionBranchEntry () override;

	GAction* getAction () const { return action; }
	int32 getLane () const { return lane; }
	int32 getStep () const { return step; }
	bool isSkipped () const { return skipped; }
	int32 countChildren () const { return children.getCount (); }
	// Borrowed; null outside.
	GActionBranchEntry* getChild (int32 index) const;
	// Takes over the caller's reference.
	void addChild (GActionBranchEntry* child);

	GActionBranchEntry (const GActionBranchEntry&) = delete;
	GActionBranchEntry& operator= (const GActionBranchEntry&) = delete;

private:
	GAction* action;  // one reference; null for a root without action
	int32 lane;
	int32 step;
	CmArray children;
	bool skipped;
};

// Laid out on attachment and when the controller reports a restructured
// history; between those only the selection, colours and bands follow the
// processor. Retains its controller and depends on it. GUI thread only.
class GActionBranchView: public UView
{
public:
	DECLARE_CMCLASS (GActionBranchView, UView)

	// Geometry of one entry and of the lanes.
	static constexpr int32 kStepWidth = 33;
	static constexpr int32 kLaneDistance = 40;
	static constexpr int32 kEntryHeight = 20;
	static constexpr int32 kBlobWidth = 22;
	// What a lane outside the lanes reads as.
	static constexpr int32 kNoBranch = -11;

	// What buildEntries carries through the walk.
	struct LayoutState
	{
		int32 lane = 0;
		int32 branchCounter = 0;
		int32 highestStep = 0;
		TArray<int32>* lanes = nullptr;
		GActionBranchEntry* selected = nullptr;
		GAction* current = nullptr;
		IActionFilter* filter = nullptr;
		bool skipped = false;
	};

	explicit GActionBranchView (GActionProcessorController* controller = nullptr);
	~GActionBranchView () override;

	void objectChanged (CmObject* changed, int32 message) override;
	bool passRectToSubviews (const URect& updateRect) override;
	bool mouseDown (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	// The frame stayed (the parent was resized): the view still fills it.
	bool sizeChanged (const URect& oldSize) override;
	bool attachedToWindow (UView* parent) override;

	// Lays the entries out anew with rebuild; selects and shows the current
	// action's entry in either case.
	void refresh (bool rebuild);
	static void buildEntries (GActionBranchEntry* parent, GActionNode* node, int32 step, LayoutState& state);
	// Draws the bands, lines, blobs and numbers that meet the update rect;
	// false, drawing nothing, while a blob bitmap is missing.
	bool drawBranches (UDrawDevice& port, const URect& updateRect);

	URect entryRect (int32 lane, int32 step) const;
	URect laneRect (int32 lane) const;
	// -1 when the branch has no lane.
	int32 laneOfBranch (int32 branch) const;
	// kNoBranch outside the lanes.
	int32 branchOfLane (int32 lane) const;
	// The branch of the lane under the point (clamped to the lanes);
	// kNoBranch without lanes.
	int32 branchAtPoint (const UPoint& where) const;

	GActionBranchEntry* getRoot () const { return root; }
	int32 countLanes () const { return lanes.getCount (); }
	// Borrowed; null when no entry holds the current action.
	GActionBranchEntry* getSelectedEntry () const { return selected; }

	GActionBranchView (const GActionBranchView&) = delete;
	GActionBranchView& operator= (const GActionBranchView&) = delete;

private:
	int32 currentBranch () const;
	int32 shownBranch () const;

	GActionProcessorController* controller;
	GActionBranchEntry* root;  // one reference
	TArray<int32> lanes;
	GActionBranchEntry* selected;  // inside root's tree
};
