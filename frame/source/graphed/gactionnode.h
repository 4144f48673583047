#pragma once
// GActionNode, a node of an undo history tree, and IActionNode, the read-only
// view of it through which history views walk the tree.

#include "base/tarray.h"
#include "base/ftypes.h"

class GAction;

// Not reference counted: nodes live as long as their processor keeps them.
class IActionNode
{
public:
	// Null only for the root.
	virtual GAction* getAction () const = 0;
	virtual int32 countChildren () const = 0;
	// Null for an index out of range.
	virtual IActionNode* getChild (int32 index) const = 0;

protected:
	~IActionNode () = default;
};

// One recorded action with its parent, its children in order and the child on
// the active path. A plain object made and deleted by its processor, which
// also deletes the children; a node keeps one reference to its action and is
// the action's node while it lives.
class GActionNode final: public IActionNode
{
public:
	// Null makes a root.
	explicit GActionNode (GAction* action = nullptr);
	~GActionNode ();

	GAction* getAction () const override { return action; }
	int32 countChildren () const override;
	IActionNode* getChild (int32 index) const override { return getChildNode (index); }
	GActionNode* getChildNode (int32 index) const;

	GActionNode* getParent () const { return parent; }
	void setParent (GActionNode* node) { parent = node; }
	// Null exactly when there are no children.
	GActionNode* getActiveChild () const { return activeChild; }
	int32 getBranchNumber () const { return branchNumber; }
	void setBranchNumber (int32 number) { branchNumber = number; }
	// Two or more children.
	bool hasBranches () const { return children.getCount () >= 2; }
	// -1 when the node is not a child of this one.
	int32 indexOf (const GActionNode* child) const;

	// False, and nothing changes, for a node that is not a child.
	bool setActiveChild (GActionNode* child);
	// Null with fewer than two children.
	GActionNode* getFirstInactiveChild () const;
	// When the active child goes, the first remaining child becomes active.
	void removeChild (GActionNode* child);
	// Inserted at index when 0 <= index <= count, else appended. The first
	// child always becomes active.
	bool addChild (GActionNode* child, bool makeActive, int32 index);
	bool appendActiveChild (GActionNode* child) { return addChild (child, true, -1); }

	// Takes the node out of its parent; its children take its place there
	// and the active path, when it ran through it, runs on to its active
	// child. False without a parent.
	bool detach ();
	// Detaches the node and puts it directly below target, in front of what
	// followed target. False, with no change, without a parent, for a null
	// target, for the node itself or its own parent, and for a target with
	// two or more children.
	bool moveAfter (GActionNode* target);

	GActionNode (const GActionNode&) = delete;
	GActionNode& operator= (const GActionNode&) = delete;

private:
	GAction* action;  // one reference; null for the root
	GActionNode* parent;
	GActionNode* activeChild;
	// In use only with two or more children; a single child is kept in
	// activeChild alone.
	mutable TArray<GActionNode*> children;
	int32 branchNumber;
};
