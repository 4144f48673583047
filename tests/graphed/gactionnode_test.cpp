// History tree nodes: children and the active child, taking a node out so
// that its children take its place, and moving a node below another.

#include "graphed/gaction.h"
#include "graphed/gactionnode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A small tree of nodes named by their actions' names; the nodes are owned
// here, as a processor owns its tree.
class Tree
{
public:
	// Must be declared before root: members are initialised in this order, and root's initialiser
	// already calls add, which fills this vector.
	std::vector<std::unique_ptr<GActionNode>> nodes;
	GActionNode* root = add (nullptr, nullptr);

	// A null name makes a node without an action, as the root is. A null parent leaves the node
	// loose, for tests that insert it themselves. Otherwise each added node becomes its parent's
	// active child.
	GActionNode* add (GActionNode* parent, const char* name)
	{
		GAction* action = name ? new GAction ("Test", name) : nullptr;
		nodes.push_back (std::make_unique<GActionNode> (action));
		// The node holds a reference of its own, so the one from creation is given up and the
		// action lives as long as its node.
		if (action)
			action->release ();
		GActionNode* node = nodes.back ().get ();
		if (parent)
			parent->appendActiveChild (node);
		return node;
	}

	static std::string name (const GActionNode* node)
	{
		if (!node)
			return "-";
		return node->getAction () ? node->getAction ()->getName ().text8 () : "root";
	}
	// The children in order, the active one marked with '*'.
	static std::string children (const GActionNode* node)
	{
		std::string text;
		for (int32 i = 0; i < node->countChildren (); i++)
		{
			auto* child = static_cast<GActionNode*> (node->getChild (i));
			text += (i ? " " : "") + name (child) + (child == node->getActiveChild () ? "*" : "");
			// Checked along with the text, so each comparison of children also tests the links
			// back to the parent.
			EXPECT_EQ (child->getParent (), node) << name (child);
		}
		return text;
	}
};

} // namespace

TEST (GActionNode, TheNodeHoldsItsActionAndIsItsNode)
{
	GAction* action = new GAction ("Test", "A");
	{
		// One reference is the test's, the other the node's. When the block ends the node gives up
		// its reference and clears the action's link to it.
		GActionNode node (action);
		EXPECT_EQ (action->getNode (), &node);
		EXPECT_EQ (action->getRefCount (), 2);
	}
	EXPECT_EQ (action->getNode (), nullptr);
	EXPECT_EQ (action->getRefCount (), 1);
	action->release ();
}

TEST (GActionNode, OneChildIsTheActiveChildAndAskingForASecondAnswersNull)
{
	Tree tree;
	GActionNode* a = tree.add (tree.root, "A");
	EXPECT_EQ (tree.root->countChildren (), 1);
	EXPECT_EQ (tree.root->getChild (0), a);
	EXPECT_EQ (tree.root->getChild (1), nullptr);
	EXPECT_EQ (tree.root->getChild (-1), nullptr);
	// A single child is no fork, so there are no branches and no inactive child.
	EXPECT_FALSE (tree.root->hasBranches ());
	EXPECT_EQ (tree.root->getFirstInactiveChild (), nullptr);
	EXPECT_EQ (tree.root->indexOf (a), 0);
	EXPECT_EQ (tree.root->indexOf (tree.root), -1);
	// Choosing the child that is already active succeeds. False is kept for nodes that are not
	// children.
	EXPECT_TRUE (tree.root->setActiveChild (a));
	EXPECT_FALSE (tree.root->setActiveChild (tree.root)) << "not a child";
}

TEST (GActionNode, AddChildInsertsAtAnIndexAndMakesActiveOnlyWhenAsked)
{
	Tree tree;
	GActionNode* a = tree.add (tree.root, "A");
	GActionNode* b = tree.add (nullptr, "B");
	GActionNode* c = tree.add (nullptr, "C");
	GActionNode* d = tree.add (nullptr, "D");
	// A stays active although its index moves from 0 to 1. Inserting in front must not shift the
	// mark to another child.
	EXPECT_TRUE (tree.root->addChild (b, false, 0));
	EXPECT_EQ (Tree::children (tree.root), "B A*");
	EXPECT_TRUE (tree.root->addChild (c, true, 7)) << "an index out of range appends";
	EXPECT_EQ (Tree::children (tree.root), "B A C*");
	// Index 3 equals the number of children and puts D at the end. C stays active because the
	// second argument is false.
	EXPECT_TRUE (tree.root->addChild (d, false, 3));
	EXPECT_EQ (Tree::children (tree.root), "B A C* D");
	// The first in child order that is not active. That is B while C is active, and A once B is.
	EXPECT_EQ (tree.root->getFirstInactiveChild (), b);
	EXPECT_TRUE (tree.root->setActiveChild (b));
	EXPECT_EQ (tree.root->getFirstInactiveChild (), a);
	EXPECT_EQ (tree.root->indexOf (d), 3);
}

TEST (GActionNode, RemovingTheActiveChildActivatesTheFirstAndOneChildLeavesTheList)
{
	Tree tree;
	GActionNode* a = tree.add (tree.root, "A");
	GActionNode* b = tree.add (tree.root, "B");
	GActionNode* c = tree.add (tree.root, "C");
	EXPECT_EQ (Tree::children (tree.root), "A B C*");

	// The first child takes over, A here, and not the neighbour B.
	tree.root->removeChild (c);
	EXPECT_EQ (Tree::children (tree.root), "A* B");
	EXPECT_TRUE (tree.root->hasBranches ()) << "the list stays in use with two";
	EXPECT_EQ (c->getParent (), nullptr);

	tree.root->setActiveChild (b);
	// The removed child is inactive this time, so B remains active, now at index 0.
	tree.root->removeChild (a);
	EXPECT_EQ (Tree::children (tree.root), "B*");
	EXPECT_EQ (tree.root->countChildren (), 1);
	EXPECT_FALSE (tree.root->hasBranches ());

	tree.root->removeChild (b);
	EXPECT_EQ (tree.root->countChildren (), 0);
	// Without children there is no active child, and the answer is null.
	EXPECT_EQ (tree.root->getActiveChild (), nullptr);
}

TEST (GActionNode, DetachLetsTheChildrenTakeTheNodesPlace)
{
	struct Case
	{
		const char* what;
		bool nodeIsActive;  // is N its parent's active child?
		bool withSibling;   // does N have a sibling S in front of it?
		std::string parentAfter;
	};
	const Case cases[] = {
	    {"only child with children A and B*", true, false, "A B*"},
	    {"active child among siblings", true, true, "S A B*"},
	    {"inactive child among siblings", false, true, "S* A B"},
	};
	for (const Case& c : cases)
	{
		Tree tree;
		GActionNode* parent = tree.add (tree.root, "P");
		GActionNode* sibling = c.withSibling ? tree.add (parent, "S") : nullptr;
		GActionNode* node = tree.add (parent, "N");
		tree.add (node, "A");
		tree.add (node, "B");
		// Just the last case comes here, and it has a sibling, so the pointer is not null.
		if (!c.nodeIsActive)
			parent->setActiveChild (sibling);
		EXPECT_EQ (Tree::children (node), "A B*") << c.what;

		// The children enter the parent at N's index and in their order. If N was active, its
		// active child B takes the mark over: S N* becomes S A B*. If not, S stays active and B
		// loses its mark.
		EXPECT_TRUE (node->detach ()) << c.what;
		EXPECT_EQ (Tree::children (parent), c.parentAfter) << c.what;
		EXPECT_EQ (node->getParent (), nullptr) << c.what;
		EXPECT_EQ (node->countChildren (), 0) << c.what;
		EXPECT_FALSE (node->detach ()) << c.what << ": no parent any more";
	}
	Tree tree;
	EXPECT_FALSE (tree.root->detach ()) << "the root has no parent";
}

TEST (GActionNode, MoveAfterPutsTheNodeBetweenTheTargetAndWhatFollowedIt)
{
	// root - A - B - C: C moves after A, reading A, C, B.
	Tree tree;
	GActionNode* a = tree.add (tree.root, "A");
	GActionNode* b = tree.add (a, "B");
	GActionNode* c = tree.add (b, "C");
	// C leaves its place below B, then takes over B as the former child of A and becomes A's only
	// child itself.
	EXPECT_TRUE (c->moveAfter (a));
	EXPECT_EQ (Tree::children (a), "C*");
	EXPECT_EQ (Tree::children (c), "B*");
	EXPECT_EQ (b->countChildren (), 0);

	// An ancestor moves below a descendant: its children move up first.
	EXPECT_TRUE (a->moveAfter (b));
	// Detaching A first lifts its child C to the root. After that A can hang below B, giving root
	// - C - B - A. Without that step A would sit below its own descendant and the tree would
	// become a loop.
	EXPECT_EQ (Tree::children (tree.root), "C*");
	EXPECT_EQ (Tree::children (c), "B*");
	EXPECT_EQ (Tree::children (b), "A*");
	EXPECT_EQ (a->countChildren (), 0);
}

TEST (GActionNode, MoveAfterRefusesWithoutChangingAnything)
{
	// Builds root - A - F with X and Y below F, and a loose node L.
	Tree tree;
	GActionNode* a = tree.add (tree.root, "A");
	GActionNode* fork = tree.add (a, "F");
	tree.add (fork, "X");
	tree.add (fork, "Y");
	GActionNode* lone = tree.add (nullptr, "L");
	struct Case
	{
		const char* what;
		GActionNode* node;
		GActionNode* target;
	};
	// A target with two children has no single follower that the moved node could take over. The
	// node's own parent is refused because the node is already directly below it.
	const Case cases[] = {
	    {"a target with two children", a, fork},
	    {"the node's own parent", fork, a},
	    {"the node itself", fork, fork},
	    {"no target", fork, nullptr},
	    {"a node without parent", lone, a},
	};
	for (const Case& c : cases)
	{
		// All cases share one tree, so it is compared after each. A refusal that changed something
		// would also spoil the cases after it.
		EXPECT_FALSE (c.node->moveAfter (c.target)) << c.what;
		EXPECT_EQ (Tree::children (tree.root), "A*") << c.what;
		EXPECT_EQ (Tree::children (a), "F*") << c.what;
		EXPECT_EQ (Tree::children (fork), "X Y*") << c.what;
	}
}
