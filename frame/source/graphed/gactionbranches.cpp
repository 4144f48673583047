// The branches of a history, stepping to selected actions, and the iterator
// over history nodes.

#include "graphed/gactionprocessor.h"

#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "graphed/gaction.h"
#include "graphed/gactionnode.h"

#include <new>

constinit const FUID IActionIterator::iid (0x6F833E93, 0x5D744936, 0xBDB24F0A, 0x4E551596);

MetaClass GActionNodeIterator::metaClass ("GActionNodeIterator", nullptr, nullptr, &CmObject::metaClass);

namespace {

// One setting for the whole process, shared by all processors; setKeepBranches passes a change on
// to each of them.
bool keepBranches = false;

// The next node of branch b below node: the child numbered b, else the last
// child numbered below b; null when there is none.
GActionNode* branchChild (GActionNode* node, int32 branch)
{
	// Works because renumber gives siblings rising numbers. If a node's children are numbered 0
	// and 2, branch 1 has no exact match and runs through child 0, below which it splits off
	// later.
	GActionNode* below = nullptr;
	for (int32 i = 0; i < node->countChildren (); i++)
	{
		GActionNode* child = node->getChildNode (i);
		if (child->getBranchNumber () == branch)
			return child;
		if (child->getBranchNumber () < branch)
			below = child;
	}
	return below;
}

// Accepts null and nodes without an action, so the path walk in setActiveBranch can pass the root
// and run beyond the end of the shorter path.
bool isInState (GActionNode* node, int32 state)
{
	return node && node->getAction () && node->getAction ()->getState () == state;
}

} // namespace

//------------------------------------------------------------------------------
// Branches
//------------------------------------------------------------------------------
void GActionProcessor::renumber ()
{
	// Numbers are kept until kNumbered is cleared, so code that changes the tree or its active
	// path must clear that flag.
	if ((flags & kNumbered) || !root)
		return;
	int32 counter = 0;
	activeBranch = 0;
	// Depth first without recursion, so that a long history needs no deep stack.
	TArray<GActionNode*> nodes (0, 20);
	// These two arrays run parallel to nodes: an entry holds the next child to visit and whether
	// the node lies on the active path. All three must grow and shrink together.
	TArray<int32> nextChild (0, 20);
	TArray<int32> onActivePath (0, 20);
	root->setBranchNumber (0);
	nodes.add (root);
	nextChild.add (0);
	onActivePath.add (1);
	while (int32 depth = nodes.getCount ())
	{
		GActionNode* node = nodes.at (depth - 1);
		int32 index = nextChild.at (depth - 1);
		if (index >= node->countChildren ())
		{
			nodes.removeAt (depth - 1);
			nextChild.removeAt (depth - 1);
			onActivePath.removeAt (depth - 1);
			continue;
		}
		nextChild.at (depth - 1) = index + 1;
		GActionNode* child = node->getChildNode (index);
		// A first child continues its parent's branch and each further child opens a new one. If
		// the root has children A and B, and A has C and D, then A and C get 0, D gets 1 and B
		// gets 2, which makes three branches.
		if (index > 0)
			counter++;
		bool active = onActivePath.at (depth - 1) && child == node->getActiveChild ();
		// Overwritten at each deeper active node, so it ends as the number of the last node on the
		// active path.
		if (active)
			activeBranch = counter;
		child->setBranchNumber (counter);
		nodes.add (child);
		nextChild.add (0);
		onActivePath.add (active ? 1 : 0);
	}
	branchCount = counter + 1;
	flags |= kNumbered;
}

int32 GActionProcessor::getActiveBranch ()
{
	renumber ();
	return activeBranch;
}

int32 GActionProcessor::getBranchCount ()
{
	renumber ();
	return branchCount;
}

// Closes a multi-step run: the flag is cleared before the notification, so dependents no longer
// find the processor busy. Passing the result through lets callers leave with a single return, and
// every exit after kBusy was set must come through here.
bool GActionProcessor::endBusy (bool result)
{
	flags &= ~kBusy;
	notifyChange (kMultiStepEnded);
	return result;
}

bool GActionProcessor::setActiveBranch (int32 branch)
{
	if (isLocked () || !root)
		return false;
	renumber ();
	if (branch == activeBranch || branch >= branchCount || branch < 0)
		return false;
	flags |= kBusy;

	TArray<GActionNode*> undoList (0, 10);  // deepest first
	TArray<GActionNode*> redoList (0, 10);  // in path order
	GActionNode* onPath = root;
	GActionNode* onBranch = root;
	while (onPath || onBranch)
	{
		// Both paths are walked level by level. They share nodes until they part, and shared nodes
		// are never undone, only redone if they are undone now. In the tree A(C, D), B with A and
		// C executed, switching to branch 2 gives the undo list C, A and the redo list B.
		if (onPath != onBranch)
		{
			if (isInState (onPath, IActionTarget::kExecuted))
				undoList.insertAt (0, onPath);
			if (isInState (onBranch, IActionTarget::kUndone))
				redoList.add (onBranch);
		}
		else if (isInState (onBranch, IActionTarget::kUndone))
			redoList.add (onBranch);
		onPath = onPath ? onPath->getActiveChild () : nullptr;
		onBranch = onBranch ? branchChild (onBranch, branch) : nullptr;
	}
	if (undoList.getCount () == 0 && redoList.getCount () == 0)
		return endBusy (false);

	// A step that fails stops the switch where it is, so that the history
	// keeps agreeing with the states of its actions.
	bool complete = true;
	for (int32 i = 0; complete && i < undoList.getCount (); i++)
	{
		GActionNode* node = undoList.at (i);
		if (!node->getAction ()->undo ())
		{
			complete = false;
			break;
		}
		// The position moves only after the undo succeeded, so a failure leaves current at an
		// action that is still executed.
		current = node->getParent ();
		notifyChange (kActionUndone);
	}
	for (int32 i = 0; complete && i < redoList.getCount (); i++)
	{
		GActionNode* node = redoList.at (i);
		// The parent must point to the new branch before the step is redone. If the redo then
		// fails, the active path has already changed, which is why the numbering is dropped below.
		current->setActiveChild (node);
		if (!node->getAction ()->redo ())
		{
			complete = false;
			break;
		}
		current = node;
		notifyChange (kActionRedone);
	}
	if (complete)
		activeBranch = branch;
	else
		flags &= ~kNumbered;  // the active branch is found anew
	postUpdateEditMenus ();
	return endBusy (complete);
}

bool GActionProcessor::removeInactiveBranches ()
{
	bool removed = false;
	// Walks the active path and asks for the first inactive child again after each deletion, since
	// deleteSubtree changes the child list. Dependents hear of it once, after all deletions.
	for (GActionNode* node = root; node; node = node->getActiveChild ())
		while (GActionNode* side = node->getFirstInactiveChild ())
		{
			deleteSubtree (side);
			removed = true;
		}
	if (removed)
		notifyChange (kChangedOtherwise);
	return removed;
}

void GActionProcessor::setKeepBranches (bool on)
{
	if (keepBranches == on)
		return;
	keepBranches = on;
	// The count is read anew each step: a dependent may make or drop a processor.
	for (int32 i = 0; i < countProcessors (); i++)
	{
		GActionProcessor* processor = getProcessor (i);
		processor->flags |= kKeepBranchesChanged;
		// Switching on deletes nothing. A processor that was pruned has already notified its
		// dependents, so the call below covers just the others.
		bool pruned = !on && processor->removeInactiveBranches ();
		if (!pruned)
			processor->notifyChange (kChangedOtherwise);
	}
}

bool GActionProcessor::getKeepBranches ()
{
	return keepBranches;
}

bool GActionProcessor::hasAnyBranches ()
{
	for (int32 i = 0; i < countProcessors (); i++)
		if (getProcessor (i)->getBranchCount () > 1)
			return true;
	return false;
}

void GActionProcessor::setBusy (bool on)
{
	if (on)
		flags |= kBusy;
	else
		endBusy (true);
}

//------------------------------------------------------------------------------
// Searching and stepping
//------------------------------------------------------------------------------
GAction* GActionProcessor::findUndoAction (IActionFilter* filter, bool stopAtBranch)
{
	// Starts at the current node and climbs. A null filter selects nothing, because
	// GAction::filter answers false for it.
	for (GActionNode* node = current; node; node = node->getParent ())
	{
		GAction* action = node->getAction ();
		if (!action)
			continue;
		if (action->filter (filter, 0, nullptr))
			return action;
		// Tested after the filter, so the action at a branching node can still be found, but
		// nothing above it.
		if (stopAtBranch && node->hasBranches ())
			return nullptr;
	}
	return nullptr;
}

GAction* GActionProcessor::findRedoAction (IActionFilter* filter, bool stopAtBranch)
{
	// Begins below current, as the action at current is already done, and follows active children
	// only.
	for (GActionNode* node = current ? current->getActiveChild () : nullptr; node; node = node->getActiveChild ())
	{
		GAction* action = node->getAction ();
		if (action->filter (filter, 0, nullptr))
			return action;
		if (stopAtBranch && node->hasBranches ())
			return nullptr;
	}
	return nullptr;
}

bool GActionProcessor::undoTo (IActionFilter* filter)
{
	GAction* target = findUndoAction (filter, false);
	if (!target)
		return false;
	flags |= kBusy;
	while (GAction* action = getUndoAction ())
	{
		// The qualified call runs this class's own undo even if a subclass overrides it. The
		// target itself is undone as well, since the comparison comes after the step.
		if (!GActionProcessor::undo ())
			return endBusy (false);
		if (action == target)
			break;
	}
	return endBusy (true);
}

bool GActionProcessor::redoTo (IActionFilter* filter)
{
	GAction* target = findRedoAction (filter, false);
	if (!target)
		return false;
	flags |= kBusy;
	bool reached = false;
	for (;;)
	{
		if (getRedoAction () == target)
			reached = true;
		if (!GActionProcessor::redo ())
			return endBusy (false);
		GAction* next = getRedoAction ();
		// Goes on past the target until the next action matches the filter or none is left. With
		// a, T, b, T2 ahead and a filter that selects T and T2, it redoes a, T and b and stops
		// before T2.
		if (!next || (reached && next->filter (filter, 0, nullptr)))
			break;
	}
	return endBusy (true);
}

//------------------------------------------------------------------------------
// Listing
//------------------------------------------------------------------------------
IActionIterator* GActionProcessor::newActionIterator (int32 branch)
{
	// Only a walk along a numbered branch compares branch numbers; the negative modes need none.
	if (branch >= 0)
		renumber ();
	GActionNodeIterator* iterator = new (std::nothrow) GActionNodeIterator (root, branch);
	if (!iterator)
		return nullptr;
	iterator->nextNode ();  // past the root, which has no action
	return iterator;
}

bool GActionProcessor::getActions (CmContainer& executed, CmContainer& undone)
{
	return getActions (nullptr, executed, undone);
}

bool GActionProcessor::getActions (IActionFilter* filter, CmContainer& executed, CmContainer& undone)
{
	// A container that holds elements already keeps its mode: changing it
	// would release what it never retained.
	if (executed.getCount () == 0)
		executed.ownership = 2;
	if (undone.getCount () == 0)
		undone.ownership = 2;
	TArray<GAction*> done (0, 20);
	for (GActionNode* node = root ? root->getActiveChild () : nullptr; node; node = node->getActiveChild ())
	{
		GAction* action = node->getAction ();
		if (filter && !action->filter (filter, 0, nullptr))
			continue;
		if (action->getState () == IActionTarget::kExecuted)
			done.add (action);
		else
			undone.add (action);
	}
	// Executed actions are handed over latest first and the others in path order. With a, b and c
	// executed and d undone, executed receives c, b, a and undone receives d.
	for (int32 i = done.getCount () - 1; i >= 0; i--)
		executed.add (done.at (i));
	return true;
}

//------------------------------------------------------------------------------
// GActionNodeIterator
//------------------------------------------------------------------------------
GActionNodeIterator::GActionNodeIterator (GActionNode* start, int32 branch)
: pending (0, 10), currentNode (start), startNode (start), branch (branch)
{}

// The queue is copied so that both iterators go on independently from the same position. They hold
// bare node pointers, so the nodes must outlive them.
GActionNodeIterator::GActionNodeIterator (const GActionNodeIterator& other)
: CmObject (), pending (0, 10), currentNode (other.currentNode), startNode (other.startNode), branch (other.branch)
{
	TArray<GActionNode*>& queued = const_cast<TArray<GActionNode*>&> (other.pending);
	for (int32 i = 0; i < queued.getCount (); i++)
		pending.add (queued.at (i));
}

GActionNodeIterator::~GActionNodeIterator ()
{
	pending.removeAll ();
}

CmObject* GActionNodeIterator::clone ()
{
	return new (std::nothrow) GActionNodeIterator (*this);
}

tresult GActionNodeIterator::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IActionIterator::iid == iid)
	{
		addRef ();
		*obj = static_cast<IActionIterator*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GActionNodeIterator::addRef ()
{
	return FObject::addRef ();
}

uint32 GActionNodeIterator::release ()
{
	return FObject::release ();
}

// Returns the node it stood on and moves ahead, so the next step is chosen before the caller sees
// the result.
GActionNode* GActionNodeIterator::nextNode ()
{
	GActionNode* node = currentNode;
	if (!node)
		return nullptr;
	GActionNode* next = nullptr;
	if (branch == -2)
	{
		// Mode -2 visits the whole tree: the active path first, then the queued side children,
		// oldest first. For a root with A (active) and B, where A has C (active) and D, the order
		// is root, A, C, B, D.
		for (int32 i = 0; i < node->countChildren (); i++)
			if (node->getChildNode (i) != node->getActiveChild ())
				pending.add (node->getChildNode (i));
		next = node->getActiveChild ();
	}
	else if (branch == -1)
		next = node->getActiveChild ();
	else if (branch >= 0)
		next = branchChild (node, branch);
	if (!next && pending.getCount () > 0)
	{
		next = pending.at (0);
		pending.removeAt (0);
	}
	currentNode = next;
	return node;
}

// Null does not mark the end, because a node without an action gives null too; loops should test
// isDone.
GAction* GActionNodeIterator::nextAction ()
{
	GActionNode* node = nextNode ();
	return node ? node->getAction () : nullptr;
}

bool GActionNodeIterator::isDone ()
{
	return currentNode == nullptr;
}

void GActionNodeIterator::reset ()
{
	pending.removeAll ();
	currentNode = startNode;
}
