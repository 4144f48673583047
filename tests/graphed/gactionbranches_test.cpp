// History branches: numbering, switching, pruning and the keep-branches
// setting; stepping to selected actions; listing with iterators.

#include "actiontesting.h"

#include "collect/cmarray.h"
#include "graphed/gactionnode.h"

#include <cstring>

using Branches = ActionTest;
using Stepping = ActionTest;
using Listing = ActionTest;

namespace {

using Names = std::vector<std::string>;
using Codes = std::vector<int32>;

// Collects the names along one branch. A number of 0 or more asks for that branch's path, -1 for
// the active path and -2 for every action of the tree. nextAction can answer null, as it does for
// the root, so the loop ends on isDone and skips nulls. The iterator belongs to the caller and is
// released here.
Names listed (GActionProcessor& processor, int32 branch)
{
	Names names;
	IActionIterator* iterator = processor.newActionIterator (branch);
	while (!iterator->isDone ())
		if (GAction* action = iterator->nextAction ())
			names.push_back (action->getName ().text8 ());
	iterator->release ();
	return names;
}

// The action must still be in a history: a pruned or removed action has a null node, which is
// dereferenced here.
int32 numberOf (GAction* action)
{
	return action->getNode ()->getBranchNumber ();
}

} // namespace

TEST_F (Branches, SwitchingBackToAnUndoneBranchUndoesAndRedoesAlongTheWay)
{
	// Must be on before C is recorded. With the setting off, recording C would discard the undone
	// B and leave a single branch.
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* b = record (processor, "B");
	processor.undo ();
	GAction* c = record (processor, "C");

	// The tree is root - A with the children B and C. Each leaf ends one branch, so there are two.
	// The older child B has number 0 and C has 1, while the root and A carry the lowest number
	// that passes through them.
	EXPECT_EQ (processor.getBranchCount (), 2);
	EXPECT_EQ (processor.getActiveBranch (), 1);
	EXPECT_EQ (processor.getRoot ()->getBranchNumber (), 0);
	EXPECT_EQ (numberOf (a), 0);
	EXPECT_EQ (numberOf (b), 0);
	EXPECT_EQ (numberOf (c), 1);

	// Attached after the recordings, so that the log holds the codes of the switch alone. The
	// journal is cleared for the same reason.
	ChangeLog log (&processor);
	journal.clear ();
	EXPECT_TRUE (processor.setActiveBranch (0));
	// A lies on both branches and stays executed. Just the part below the fork is undone and
	// redone.
	EXPECT_EQ (journal, (Journal {"undo C", "redo B"}));
	// One 1001 for the undo, one 1002 for the redo, and 1004 once at the end, when the busy mark
	// is taken away.
	EXPECT_EQ (log.codes, (Codes {1001, 1002, 1004}));
	EXPECT_EQ (a->getNode ()->getActiveChild (), b->getNode ());
	EXPECT_EQ (processor.getUndoAction (), b);
	EXPECT_EQ (processor.getActiveBranch (), 0);
	EXPECT_EQ (processor.getFlags () & GActionProcessor::kBusy, 0u);
}

TEST_F (Branches, RefusedSwitchesChangeNothingAndAnnounceNothing)
{
	GActionProcessor processor;
	record (processor, "A");
	record (processor, "B");
	// A history without a fork is still one branch, number 0, and that is the active one. Number 1
	// is therefore already out of range below.
	EXPECT_EQ (processor.getBranchCount (), 1);
	ChangeLog log (&processor);
	struct Case
	{
		const char* what;
		int32 branch;
		bool locked;
	};
	const Case cases[] = {
	    {"the active branch", 0, false},
	    {"past the last branch", 1, false},
	    {"negative", -1, false},
	    {"locked", 0, true},
	};
	for (const Case& c : cases)
	{
		// Locks are counted, so each lock is paired with an unlock before the next case runs.
		if (c.locked)
			processor.lock (true);
		EXPECT_FALSE (processor.setActiveBranch (c.branch)) << c.what;
		if (c.locked)
			processor.lock (false);
	}
	EXPECT_TRUE (log.codes.empty ());
	// A static question about the processors as a whole, not about this one alone.
	EXPECT_FALSE (GActionProcessor::hasAnyBranches ());
}

TEST_F (Branches, ASwitchStopsAtAStepThatFailsAndTheHistoryStillAgrees)
{
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	record (processor, "A");
	GAction* b = record (processor, "B");
	processor.undo ();
	GAction* c = record (processor, "C");
	// C is the current action, so its undo is the first step of the switch and the failure comes
	// before anything has moved.
	operationOf (c)->failUndo = true;
	ChangeLog log (&processor);

	EXPECT_FALSE (processor.setActiveBranch (0));
	// State 1 is executed and 2 is undone. B is in state 2 from the undo during setup, not from
	// the switch.
	EXPECT_EQ (c->getState (), 1);
	EXPECT_EQ (b->getState (), 2);
	EXPECT_EQ (processor.getUndoAction (), c) << "the current position did not move past the failed undo";
	// The closing 1004 comes although no step succeeded. The missing 1001 shows that a failed undo
	// is not announced.
	EXPECT_EQ (log.codes, (Codes {1004}));
	EXPECT_EQ (processor.getActiveBranch (), 1);

	// The second attempt gets one step further: C is undone, then B's redo fails, which leaves A
	// as the current action between the two branches.
	operationOf (c)->failUndo = false;
	operationOf (b)->failRedo = true;
	log.codes.clear ();
	EXPECT_FALSE (processor.setActiveBranch (0));
	EXPECT_EQ (c->getState (), 2);
	EXPECT_EQ (b->getState (), 2);
	EXPECT_EQ (processor.getUndoAction ()->getName (), "A") << "stopped before the failed redo";
	// The path below A already leads to B although B did not run, so a plain redo can finish what
	// the switch began.
	EXPECT_EQ (processor.getRedoAction (), b);
	EXPECT_EQ (log.codes, (Codes {1001, 1004}));
	operationOf (b)->failRedo = false;
	EXPECT_TRUE (processor.redo ()) << "the history can go on from there";
}

TEST_F (Branches, NumbersFollowTheDepthFirstWalk)
{
	// root - A; A's children B and C; B's children D and E.
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* d = record (processor, "D");
	// Makes B current again, so that E becomes B's second child instead of following D.
	processor.undo ();
	GAction* e = record (processor, "E");
	// Two undos, of E and then B, go back to A. C then becomes a sibling of B.
	processor.undo ();
	processor.undo ();
	GAction* c = record (processor, "C");

	// The leaves in depth-first order are D, E and C, which gives the branches 0, 1 and 2. B
	// shares 0 with its first leaf D, and so does A.
	EXPECT_EQ (processor.getBranchCount (), 3);
	EXPECT_EQ (processor.getActiveBranch (), 2);
	EXPECT_EQ (numberOf (a), 0);
	EXPECT_EQ (numberOf (b), 0);
	EXPECT_EQ (numberOf (d), 0);
	EXPECT_EQ (numberOf (e), 1);
	EXPECT_EQ (numberOf (c), 2);
	// Listing a branch by its number does not switch to it. Branch 2 is still the active one when
	// the switch below starts by undoing C.
	EXPECT_EQ (listed (processor, 1), (Names {"A", "B", "E"}));
	EXPECT_EQ (listed (processor, 2), (Names {"A", "C"}));
	EXPECT_EQ (listed (processor, 0), (Names {"A", "B", "D"}));
	EXPECT_TRUE (GActionProcessor::hasAnyBranches ());

	journal.clear ();
	EXPECT_TRUE (processor.setActiveBranch (1));
	// C and E part at A. C is undone up to there, then the new path is redone from the top down, B
	// before E.
	EXPECT_EQ (journal, (Journal {"undo C", "redo B", "redo E"}));
	EXPECT_EQ (processor.getUndoAction (), e);
}

TEST_F (Branches, TheSettingPrunesEveryProcessorOffAndAnnouncesOnEveryProcessorOn)
{
	GActionProcessor::setKeepBranches (true);
	// The setting is static and reaches all three processors. Two of them get a fork to prune, the
	// third stays linear.
	GActionProcessor first;
	GActionProcessor second;
	GActionProcessor plain;
	GAction* sideOfFirst = nullptr;
	GAction* sideOfSecond = nullptr;
	for (GActionProcessor* processor : {&first, &second})
	{
		// Builds a fork at A in each of the two: Side is undone and inactive, B is current.
		record (*processor, "A");
		GAction* side = record (*processor, "Side");
		processor->undo ();
		record (*processor, "B");
		(processor == &first ? sideOfFirst : sideOfSecond) = side;
	}
	record (plain, "Only");
	ChangeLog firstLog (&first);
	ChangeLog secondLog (&second);
	ChangeLog plainLog (&plain);

	GActionProcessor::setKeepBranches (false);
	// A null node shows that the action has left the tree. The pointers can still be used, because
	// the history's reference is not the last one on a recorded action.
	EXPECT_EQ (sideOfFirst->getNode (), nullptr);
	EXPECT_EQ (sideOfSecond->getNode (), nullptr);
	EXPECT_EQ (first.getBranchCount (), 1);
	// -2 lists the whole tree, so the missing Side is really gone and not just off the active
	// path.
	EXPECT_EQ (listed (second, -2), (Names {"A", "B"}));
	EXPECT_EQ (firstLog.codes, (Codes {1}));
	EXPECT_EQ (secondLog.codes, (Codes {1}));
	EXPECT_EQ (plainLog.codes, (Codes {1})) << "nothing pruned, still told";

	// Setting the value it already has ends without a message, so the count stays at one.
	GActionProcessor::setKeepBranches (false);
	EXPECT_EQ (plainLog.codes.size (), 1u) << "no change, nothing happens";
	GActionProcessor::setKeepBranches (true);
	// Turning the setting on brings no pruned branch back, yet it sends code 1 to each processor
	// again.
	EXPECT_EQ (firstLog.codes, (Codes {1, 1}));
	EXPECT_EQ (plainLog.codes, (Codes {1, 1}));
	EXPECT_TRUE (GActionProcessor::getKeepBranches ());
	// Answers false when there is nothing to remove. The fork went when the setting was turned
	// off.
	EXPECT_FALSE (first.removeInactiveBranches ());
}

TEST_F (Branches, BusyMarksAMultiStepOperation)
{
	GActionProcessor processor;
	ChangeLog log (&processor);
	// Setting the mark is silent. Taking it away sends 1004, which is how the end of a multi-step
	// operation is told after its single steps.
	processor.setBusy (true);
	EXPECT_EQ (processor.getFlags () & GActionProcessor::kBusy, GActionProcessor::kBusy);
	EXPECT_TRUE (log.codes.empty ());
	processor.setBusy (false);
	EXPECT_EQ (processor.getFlags () & GActionProcessor::kBusy, 0u);
	EXPECT_EQ (log.codes, (Codes {1004}));
}

TEST_F (Stepping, FindingStopsAtAForkOnlyWhenAsked)
{
	// root - A - F; F's children X (undone) and G (current).
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* f = record (processor, "F");
	record (processor, "X");
	processor.undo ();
	record (processor, "G");
	NameFilter pickA ({"A"});
	NameFilter pickAF ({"A", "F"});
	// The search goes from G up over F to A. F has two children, so it is a fork that the stricter
	// search does not pass.
	EXPECT_EQ (processor.findUndoAction (&pickA, false), a);
	// A lies beyond the fork F, so the search ends before reaching it.
	EXPECT_EQ (processor.findUndoAction (&pickA, true), nullptr);
	EXPECT_EQ (processor.findUndoAction (&pickAF, true), f) << "the fork's own action is selected";
	// Undoes G and F, which leaves A current. The way forward is F, then G through F's active
	// child, and the fork F again lies in between.
	processor.undo ();
	processor.undo ();
	NameFilter pickG ({"G"});
	EXPECT_EQ (processor.findRedoAction (&pickG, false)->getName (), "G");
	EXPECT_EQ (processor.findRedoAction (&pickG, true), nullptr);
}

TEST_F (Stepping, UndoToAndRedoToStepOverWholeUnits)
{
	// A and C are selected; B follows A and D follows C as one unit each.
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* c = record (processor, "C");
	GAction* d = record (processor, "D");
	NameFilter selected ({"A", "C"});
	ChangeLog log (&processor);

	// Undoes until a selected action has been undone: D first, then C. B becomes current because
	// the next unit starts with A.
	EXPECT_TRUE (processor.undoTo (&selected));
	EXPECT_EQ (processor.getUndoAction (), b);
	EXPECT_EQ (c->getState (), 2);
	EXPECT_EQ (d->getState (), 2);
	// Two undo steps within one busy operation: a 1001 for each and a single 1004 at the end.
	EXPECT_EQ (log.codes, (Codes {1001, 1001, 1004}));
	EXPECT_TRUE (processor.undoTo (&selected));
	// The second unit was B and A, so the root is current, and it has no action.
	EXPECT_EQ (processor.getUndoAction (), nullptr);

	// Redoing does not stop at the selected A. It goes on over the unselected B and halts before
	// C, the start of the next unit.
	EXPECT_TRUE (processor.redoTo (&selected));
	EXPECT_EQ (processor.getUndoAction (), b) << "A and the unselected B after it";
	EXPECT_TRUE (processor.redoTo (&selected));
	EXPECT_EQ (processor.getUndoAction (), d);
	EXPECT_EQ (a->getState (), 1);
	EXPECT_FALSE (processor.redoTo (&selected)) << "nothing left to redo";
}

TEST_F (Stepping, UndoToAnswersFalseWithoutATargetOrAtTheFirstFailure)
{
	GActionProcessor processor;
	record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* c = record (processor, "C");
	ChangeLog log (&processor);
	// No action has this name. The target is looked for before the operation starts, so not even
	// the closing 1004 is sent.
	NameFilter nothing ({"Z"});
	EXPECT_FALSE (processor.undoTo (&nothing));
	EXPECT_FALSE (processor.redoTo (&nothing));
	EXPECT_TRUE (log.codes.empty ()) << "refusals before the start announce nothing";

	// On the way to A, C is undone, then B fails. The C step is not taken back, and the busy mark
	// is still cleared.
	operationOf (b)->failUndo = true;
	NameFilter pickA ({"A"});
	EXPECT_FALSE (processor.undoTo (&pickA));
	EXPECT_EQ (c->getState (), 2) << "the step made stays made";
	EXPECT_EQ (processor.getUndoAction (), b);
	EXPECT_EQ (log.codes, (Codes {1001, 1004}));
	EXPECT_EQ (processor.getFlags () & GActionProcessor::kBusy, 0u);
}

TEST_F (Listing, IteratorsListTheActivePathOrEveryActionOnce)
{
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	record (processor, "A");
	record (processor, "B");
	record (processor, "C");
	// Undoing C and B leaves A current, so D starts a second child of A, which becomes the active
	// one.
	processor.undo ();
	processor.undo ();
	record (processor, "D");
	record (processor, "E");
	processor.undo ();  // A - B - C and A - D - E, with E undone

	EXPECT_EQ (listed (processor, -1), (Names {"A", "D", "E"})) << "oldest to the last redoable";
	// The active child's subtree comes first, so D and E precede the older B and C. Branch numbers
	// go by the order of the children instead.
	EXPECT_EQ (listed (processor, -2), (Names {"A", "D", "E", "B", "C"}));

	// A new iterator starts with A, but after reset it first gives the root as null. A null is
	// thus not the end of the walk, and loops have to ask isDone.
	IActionIterator* iterator = processor.newActionIterator (-1);
	EXPECT_EQ (iterator->nextAction ()->getName (), "A");
	iterator->reset ();
	EXPECT_FALSE (iterator->isDone ());
	EXPECT_EQ (iterator->nextAction (), nullptr) << "the start node is the root again";
	EXPECT_EQ (iterator->nextAction ()->getName (), "A");

	IActionIterator* asked = nullptr;
	// Written out here instead of being taken from iid, so that a change to the interface id fails
	// the comparison.
	const uint8 id[16] = {0x93, 0x3E, 0x83, 0x6F, 0x74, 0x5D, 0x36, 0x49,
	                      0xBD, 0xB2, 0x4F, 0x0A, 0x4E, 0x55, 0x15, 0x96};
	EXPECT_EQ (std::memcmp (IActionIterator::iid.bytes (), id, 16), 0);
	// A successful query hands out a reference of its own, which is released separately while the
	// iterator stays in use.
	ASSERT_EQ (iterator->queryInterface (id, reinterpret_cast<void**> (&asked)), kResultOk);
	EXPECT_EQ (asked, iterator);
	asked->release ();

	// The clone takes over the position. Both stand behind A, so both give D next.
	auto* copy = static_cast<GActionNodeIterator*> (static_cast<GActionNodeIterator*> (iterator)->clone ());
	EXPECT_EQ (copy->nextAction ()->getName (), "D");
	EXPECT_EQ (iterator->nextAction ()->getName (), "D") << "the copy walks on its own";
	copy->release ();
	iterator->release ();
}

TEST_F (Listing, GetActionsSortsTheActivePathIntoExecutedAndUndone)
{
	GActionProcessor processor;
	record (processor, "A");
	record (processor, "B");
	record (processor, "C");
	record (processor, "D");
	// Two undos take back D and C, leaving A and B executed and B current.
	processor.undo ();
	processor.undo ();
	CmArray executed (0, 10);
	CmArray undone (0, 10);
	EXPECT_TRUE (processor.getActions (executed, undone));
	ASSERT_EQ (executed.getCount (), 2);
	ASSERT_EQ (undone.getCount (), 2);
	EXPECT_EQ (static_cast<GAction*> (executed.at (0))->getName (), "B") << "most recent first";
	EXPECT_EQ (static_cast<GAction*> (undone.at (0))->getName (), "C") << "the next to redo first";
	// One reference is held outside the history, one by the action's node and one by the array.
	EXPECT_EQ (executed.at (0)->getRefCount (), 3) << "retained by the container";

	CmArray selectedDone (0, 10);
	CmArray selectedUndone (0, 10);
	// A is executed and D undone, so the filter leaves one action in each list.
	NameFilter pick ({"A", "D"});
	EXPECT_TRUE (processor.getActions (&pick, selectedDone, selectedUndone));
	ASSERT_EQ (selectedDone.getCount (), 1);
	ASSERT_EQ (selectedUndone.getCount (), 1);
	EXPECT_EQ (static_cast<GAction*> (selectedUndone.at (0))->getName (), "D");
}
