/*
 * Keeps the links between the nodes of an undo tree: parent, ordered children and the child on the
 * active path. A single child lives in activeChild alone, and the list is filled from the second
 * child on; addChild and removeChild switch between the two forms, while countChildren,
 * getChildNode and indexOf hide the difference. detach and moveAfter are built on these and
 * rearrange links without creating or deleting nodes.
 */
#include "graphed/gactionnode.h"

#include "graphed/gaction.h"

GActionNode::GActionNode (GAction* action)
: action (action), parent (nullptr), activeChild (nullptr), children (0, 5), branchNumber (0)
{
	if (action)
	{
		action->node = this;
		action->addRef ();
	}
}

GActionNode::~GActionNode ()
{
	if (action)
	{
		// The action may have been given to a newer node in the meantime, whose back pointer must
		// survive.
		if (action->node == this)
			action->node = nullptr;
		action->release ();
	}
	children.resize (0);
}

int32 GActionNode::countChildren () const
{
	if (children.getCount () > 0)
		return children.getCount ();
	return activeChild ? 1 : 0;
}

GActionNode* GActionNode::getChildNode (int32 index) const
{
	if (children.getCount () > 0)
		return index >= 0 && index < children.getCount () ? children.at (index) : nullptr;
	return index == 0 ? activeChild : nullptr;
}

int32 GActionNode::indexOf (const GActionNode* child) const
{
	if (!child)
		return -1;
	if (children.getCount () > 0)
	{
		for (int32 i = 0; i < children.getCount (); i++)
			if (children.at (i) == child)
				return i;
		return -1;
	}
	return child == activeChild ? 0 : -1;
}

bool GActionNode::setActiveChild (GActionNode* child)
{
	if (child && child == activeChild)
		return true;
	if (indexOf (child) < 0)
		return false;
	activeChild = child;
	return true;
}

GActionNode* GActionNode::getFirstInactiveChild () const
{
	for (int32 i = 0; i < children.getCount (); i++)
		if (children.at (i) != activeChild)
			return children.at (i);
	return nullptr;
}

void GActionNode::removeChild (GActionNode* child)
{
	int32 index = indexOf (child);
	if (index < 0)
		return;
	if (child->parent == this)
		child->parent = nullptr;
	if (children.getCount () == 0)
	{
		activeChild = nullptr;
		return;
	}
	children.removeAt (index);
	if (activeChild == child)
		activeChild = children.getCount () > 0 ? children.at (0) : nullptr;
	if (children.getCount () == 1)
	{
		// One child is kept without the list.
		activeChild = children.at (0);
		children.removeAll ();
	}
}

bool GActionNode::addChild (GActionNode* child, bool makeActive, int32 index)
{
	if (!child)
		return false;
	child->parent = this;
	if (!activeChild)
	{
		activeChild = child;
		return true;
	}
	// The only child so far enters the list first, so that it keeps its place in front of the new
	// one.
	if (children.getCount () == 0)
		children.add (activeChild);
	if (index >= 0 && index <= children.getCount ())
		children.insertAt (index, child);
	else
		children.add (child);
	if (makeActive)
		activeChild = child;
	return true;
}

bool GActionNode::detach ()
{
	GActionNode* oldParent = parent;
	if (!oldParent)
		return false;
	// The position is read before the node leaves its parent. If the parent has A, N, D and N has
	// B, C, then N is at 1, B goes in at 1 and C at 2, which gives A, B, C, D.
	int32 position = oldParent->indexOf (this);
	bool wasActive = oldParent->activeChild == this;
	GActionNode* ownActive = activeChild;

	TArray<GActionNode*> moving (0, 5);
	for (int32 i = 0; i < countChildren (); i++)
		moving.add (getChildNode (i));
	oldParent->removeChild (this);
	children.removeAll ();
	activeChild = nullptr;

	for (int32 i = 0; i < moving.getCount (); i++)
	{
		GActionNode* child = moving.at (i);
		oldParent->addChild (child, wasActive && child == ownActive, position + i);
	}
	parent = nullptr;
	return true;
}

bool GActionNode::moveAfter (GActionNode* target)
{
	if (!parent || !target || target == this || target == parent || target->hasBranches ())
		return false;
	if (!detach ())
		return false;
	// T followed by F becomes T, this node, F. F is unlinked first, because otherwise the node
	// would become its sibling and open a branch.
	GActionNode* following = target->activeChild;
	if (following)
		target->removeChild (following);
	target->appendActiveChild (this);
	if (following)
		appendActiveChild (following);
	return true;
}
