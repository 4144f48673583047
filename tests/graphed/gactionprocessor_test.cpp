// The action processor: recording with merging and limits, undo and redo in
// and out of order, removal, groups, locks and what it announces and posts.

#include "actiontesting.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"
#include "collect/cmarray.h"
#include "graphed/gactionnode.h"
#include "gui/app/appfixture.h"
#include "gui/app/uieventrecorder.h"

#include <cstdio>

#include <cstdlib>

using ActionRecording = ActionTest;
using ActionUndo = ActionTest;

namespace testing_ = winposix::testing;

namespace {

// Names of every action of the tree, in the all-nodes order.
std::vector<std::string> allActions (GActionProcessor& processor)
{
	// The active child's subtree comes before those of its siblings, so the current line is listed
	// first and side branches follow.
	std::vector<std::string> names;
	IActionIterator* iterator = processor.newActionIterator (-2);
	while (!iterator->isDone ())
		if (GAction* action = iterator->nextAction ())
			names.push_back (action->getName ().text8 ());
	iterator->release ();
	return names;
}

using Names = std::vector<std::string>;

} // namespace

TEST_F (ActionRecording, ActionsCloserThanTheMergeWindowBecomeOneStep)
{
	struct Case
	{
		const char* what;
		DWORD start;
		DWORD gap;
		Names steps;
		const char16_t* title;
	};
	// Merging needs a gap below 800 ms. The third case starts 768 ms before the 32-bit counter
	// wraps and ends at 31, so the gap is right only as an unsigned difference. The last one
	// pauses for 131072 ms across the wrap and must not look short.
	const Case cases[] = {
	    {"799 ms", 5000, 799, {"A"}, u"B"},
	    {"800 ms", 5000, 800, {"A", "B"}, u"A"},
	    {"799 ms across the counter's wrap", 0xFFFFFD00u, 799, {"A"}, u"B"},
	    {"a long pause across the wrap", 0xFFFFFD00u, 0x20000, {"A", "B"}, u"A"},
	};
	for (const Case& c : cases)
	{
		// The clock is set anew for each case, before the processor exists, so no time passes on
		// from the case before.
		testing_::useTestClock (c.start);
		GActionProcessor processor;
		GAction* a = record (processor, "A", true);
		testing_::advanceTestClock (c.gap);
		record (processor, "B", true);
		// A merge leaves one step, A, which takes B's title. Without it both steps exist and A
		// keeps its own title.
		EXPECT_EQ (path (processor), c.steps) << c.what;
		EXPECT_EQ (std::u16string (a->getTitle ().text16 ()), c.title) << c.what;
	}
}

TEST_F (ActionRecording, AfterAnUndoTheMergeIsOfferedToTheCurrentAction)
{
	GActionProcessor processor;
	GAction* a = record (processor, "A", true);
	// Longer than the merge window, so B becomes a step of its own.
	testing_::advanceTestClock (1000);
	record (processor, "B", true);
	ASSERT_TRUE (processor.undo ());
	// The window is measured from the last recording, B's, and not from A. By A's age of 1500 ms
	// there would be no merge.
	testing_::advanceTestClock (500);  // 1500 ms after A, 500 after B was recorded
	journal.clear ();
	record (processor, "C", true);

	// C is executed first and then taken in by A, the current action after the undo. It gets no
	// step of its own.
	EXPECT_EQ (journal, (Journal {"do C", "merge A"}));
	EXPECT_EQ (std::u16string (a->getTitle ().text16 ()), u"C");
	EXPECT_EQ (processor.getUndoAction (), a);
	// A merge adds no node below A, so the undone B is not displaced.
	EXPECT_EQ (path (processor), (Names {"A", "B"})) << "B is still there to redo";
}

TEST_F (ActionRecording, TheMaximumKeepsTheNewestStepsWithTheBranchesBelowThem)
{
	{
		// The limit is static and applies to the recordings that follow. D would be the fourth
		// step, so the oldest, A, is dropped.
		GActionProcessor::setMaxUndoSteps (3);
		GActionProcessor processor;
		GAction* a = record (processor, "A");
		record (processor, "B");
		record (processor, "C");
		record (processor, "D");
		EXPECT_EQ (path (processor), (Names {"B", "C", "D"}));
		EXPECT_EQ (a->getNode (), nullptr);
		EXPECT_EQ (a->getRefCount (), 1) << "the history let A go";
	}
	// With -1 the path can grow to the four steps A, B, C and Y without being trimmed.
	GActionProcessor::setMaxUndoSteps (-1);
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	record (processor, "A");
	GAction* x = record (processor, "X");  // a branch that leaves at A
	processor.undo ();
	record (processor, "B");
	record (processor, "C");
	record (processor, "Y");  // a branch that leaves at C
	processor.undo ();
	// When D is recorded the path is A, B, C, D, one step over the limit. A goes, and X, which
	// hangs from A, goes with it. Y hangs from C, which stays, so Y stays too.
	GActionProcessor::setMaxUndoSteps (3);
	record (processor, "D");

	EXPECT_EQ (path (processor), (Names {"B", "C", "D"}));
	// D is C's active child and is listed before the older Y.
	EXPECT_EQ (allActions (processor), (Names {"B", "C", "D", "Y"}));
	EXPECT_EQ (x->getNode (), nullptr);
	// The root itself is never dropped. B moves up to be its first child.
	EXPECT_EQ (static_cast<GActionNode*> (processor.getRoot ()->getChild (0))->getAction ()->getName (), "B");
}

TEST_F (ActionRecording, AMaximumOfZeroEmptiesTheHistoryWithoutAnnouncing)
{
	GActionProcessor processor;
	record (processor, "A");
	GActionProcessor::setMaxUndoSteps (0);
	ChangeLog log (&processor);
	GAction* b = makeAction ("B");
	// addAction takes an action that has already run, so it is executed by hand here.
	ASSERT_TRUE (b->execute ());
	// The answer is true although nothing is kept. Afterwards neither B nor the earlier A is in
	// the history.
	EXPECT_TRUE (processor.addAction (b));
	EXPECT_EQ (processor.getRoot ()->countChildren (), 0);
	EXPECT_EQ (processor.getUndoAction (), nullptr);
	EXPECT_TRUE (log.codes.empty ());
	EXPECT_EQ (b->getNode (), nullptr);
}

TEST_F (ActionRecording, OnlyExecutedActionsAreRecordedAndEachChangeIsAnnounced)
{
	GActionProcessor processor;
	ChangeLog log (&processor);
	GAction* ready = makeAction ("Ready");
	// An action that has not been executed is refused, since undoing it would take back something
	// that never happened.
	EXPECT_FALSE (processor.addAction (ready)) << "state 0";
	GAction* failing = makeAction ("Failing");
	operationOf (failing)->failDo = true;
	EXPECT_FALSE (processor.performAction (failing, u"Title"));
	// The title is set before the action is executed, so a failed action carries it as well.
	EXPECT_EQ (std::u16string (failing->getTitle ().text16 ()), u"Title");
	EXPECT_TRUE (log.codes.empty ()) << "nothing recorded, nothing announced";

	GAction* a = record (processor, "A");
	// One reference is held by the history and one outside it. Clearing the history gives up the
	// first.
	EXPECT_EQ (a->getRefCount (), 2);
	processor.undo ();
	processor.redo ();
	EXPECT_TRUE (processor.clearHistory ());
	// In order: recorded 1000, undone 1001, redone 1002, cleared 1003. The two refused actions
	// have left no code.
	EXPECT_EQ (log.codes, (std::vector<int32> {1000, 1001, 1002, 1003}));
	EXPECT_EQ (a->getRefCount (), 1);
	EXPECT_EQ (processor.getUndoAction (), nullptr);
	EXPECT_EQ (processor.getRoot ()->countChildren (), 0);
}

namespace {

// Notes the processor's changed bits while it is told of a change.
class FlagLog: public CmObject
{
public:
	// Must not outlive the processor it watches, because the destructor still signs off there.
	explicit FlagLog (GActionProcessor* watched) : watched (watched) { watched->addDependent (this); }
	~FlagLog () override { watched->removeDependent (this); }
	void objectChanged (CmObject*, int32 message) override
	{
		// Read inside the callback, since the bits are cleared once the dependents have been told.
		// The mask leaves the other flags out.
		seen.push_back (watched->getFlags () & (GActionProcessor::kTreeChanged | GActionProcessor::kKeepBranchesChanged));
	}
	GActionProcessor* watched;
	std::vector<uint32> seen;
};

// Sees what a processor records, as the UI event recorder and a processor's
// listener do.
class EditSink: public IUIEditListener, public IActionProcessorListener
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// A fixed count: the sink lives on the test's stack, so releasing it must never delete it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult onCommand (const char8*, const char8*, const char16*) override { return kResultOk; }
	tresult onAction (const char8* category, const char8* name, const char16* title, const char16* description) override
	{
		// Joins the parts with blanks into one line, so a whole report can be compared as one
		// string.
		String line (category);
		line.append (" ").append (name).append (" ").append (title).append (" ").append (description);
		lines.push_back (line.text8 ());
		return kResultOk;
	}
	tresult onValueEdit (IValue*) override { return kResultOk; }
	tresult notify (int32, int32) override { return kResultOk; }
	void actionAdded (GAction* action) override { events.push_back (std::string ("added ") + action->getName ().text8 ()); }
	void actionUndone (GAction* action) override { events.push_back (std::string ("undone ") + action->getName ().text8 ()); }
	void actionRedone (GAction* action) override { events.push_back (std::string ("redone ") + action->getName ().text8 ()); }

	std::vector<std::string> lines;
	std::vector<std::string> events;
};

} // namespace

TEST_F (ActionRecording, TheChangedBitsAreSetWhileDependentsAreTold)
{
	GActionProcessor processor;
	{
		FlagLog log (&processor);
		record (processor, "A");
		processor.undo ();
		GActionProcessor::setKeepBranches (true);
		// One entry for each message: recording gives the tree bit 4, the undo gives 0, and the
		// setting gives its own bit 8.
		EXPECT_EQ (log.seen, (std::vector<uint32> {4, 0, 8})) << "an undo in order changes no structure";
	}
	EXPECT_EQ (processor.getFlags () & (GActionProcessor::kTreeChanged | GActionProcessor::kKeepBranchesChanged), 0u)
	    << "cleared once the dependents were told";
}

TEST_F (ActionRecording, TheUIEventRecorderHearsOfRecordedActionsOnly)
{
	EditSink sink;
	// A static pointer to an object on the stack. It is set back to null before the test ends, as
	// is the processor's listener.
	UIEventRecorder::editSink = &sink;
	GActionProcessor processor;
	processor.setListener (&sink);
	GAction* a = makeAction ("A");
	// Set by hand because this action also needs a description before it is performed.
	operationOf (a)->mergeable = true;
	a->setDescription (u"first");
	ASSERT_TRUE (processor.performAction (a, nullptr));
	// Within the merge window, so B is taken into A.
	testing_::advanceTestClock (100);
	record (processor, "B", true);  // merged into A
	processor.undo ();
	processor.redo ();
	UIEventRecorder::editSink = nullptr;
	processor.setListener (nullptr);

	// Category, name, title and description. The null title passed to performAction left the title
	// A in place.
	EXPECT_EQ (sink.lines, (Names {"Test A A first"})) << "the merged B is not reported";
	// Unlike the recorder, the processor's listener does hear of the merged B. Undo and redo then
	// name A, the step that B became part of.
	EXPECT_EQ (sink.events, (Names {"added A", "added B", "undone A", "redone A"}));
}

TEST_F (ActionRecording, WithoutKeepingBranchesANewActionDiscardsTheUndoneOnes)
{
	for (bool keep : {false, true})
	{
		GActionProcessor::setKeepBranches (keep);
		GActionProcessor processor;
		record (processor, "A");
		GAction* b = record (processor, "B");
		record (processor, "C");
		processor.undo ();
		// Leaves A current with B and C undone below it, the situation in which the setting makes
		// a difference.
		processor.undo ();
		record (processor, "D");
		GActionNode* a = processor.getRoot ()->getActiveChild ();
		// With the setting on, D is added beside B. With it off, B is discarded together with C
		// below it and D is the only child.
		EXPECT_EQ (a->countChildren (), keep ? 2 : 1) << keep;
		EXPECT_EQ (a->getActiveChild ()->getAction ()->getName (), "D") << keep;
		EXPECT_EQ (b->getNode () != nullptr, keep) << keep;
		EXPECT_EQ (allActions (processor), keep ? (Names {"A", "D", "B", "C"}) : (Names {"A", "D"})) << keep;
	}
}

TEST_F (ActionUndo, UndoAndRedoNeedSomethingToStepTo)
{
	GActionProcessor processor;
	EXPECT_FALSE (processor.undo ());
	EXPECT_FALSE (processor.redo ());
	EXPECT_FALSE (processor.undoAction (nullptr));
	record (processor, "A");
	EXPECT_FALSE (processor.redo ()) << "nothing undone";

	GActionProcessor other;
	GAction* foreign = record (other, "Foreign");
	// Being executed is not enough: the action's node must be in this processor's tree. A refusal
	// leaves the action's state alone.
	EXPECT_FALSE (processor.undoAction (foreign)) << "an action of another history";
	EXPECT_EQ (foreign->getState (), 1);
	GAction* loose = makeAction ("Loose");
	ASSERT_TRUE (loose->execute ());
	// The action is executed but has no node, so there is no place in a history from which to undo
	// it.
	EXPECT_FALSE (processor.undoAction (loose)) << "an action in no history";
}

TEST_F (ActionUndo, AnOutOfOrderUndoMakesTheActionTheFirstToRedo)
{
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* c = record (processor, "C");
	ChangeLog log (&processor);
	journal.clear ();

	// Undoes A alone. B and C are neither undone nor redone around it, as the journal shows.
	EXPECT_TRUE (processor.undoAction (a));
	EXPECT_EQ (journal, (Journal {"undo A"}));
	EXPECT_EQ (a->getState (), 2);
	EXPECT_EQ (b->getState (), 1);
	EXPECT_EQ (c->getState (), 1);
	EXPECT_EQ (processor.getUndoAction (), c);
	// A has moved from the front to just below C, so the undone action follows all executed ones
	// and the path stays split into executed and undone.
	EXPECT_EQ (processor.getRedoAction (), a);
	EXPECT_EQ (a->getNode ()->getParent (), c->getNode ()) << "directly below the current node";
	EXPECT_EQ (path (processor), (Names {"B", "C", "A"}));
	EXPECT_EQ (log.codes, (std::vector<int32> {1001}));

	// A runs again at its new place, so the order is now B, C, A, with A current.
	EXPECT_TRUE (processor.redo ());
	EXPECT_EQ (processor.getUndoAction (), a);
	EXPECT_EQ (a->getState (), 1);
	EXPECT_EQ (log.codes, (std::vector<int32> {1001, 1002}));
}

TEST_F (ActionUndo, AnOutOfOrderRedoMovesTheActionBelowTheCurrentNode)
{
	GActionProcessor processor;
	record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* c = record (processor, "C");
	processor.undo ();
	processor.undo ();
	EXPECT_EQ (path (processor), (Names {"A", "B", "C"}));

	// Redoes C alone and skips B. C moves to directly below the current A, and B follows it as the
	// next to redo.
	EXPECT_TRUE (processor.redoAction (c));
	EXPECT_EQ (processor.getUndoAction (), c);
	EXPECT_EQ (processor.getRedoAction (), b);
	EXPECT_EQ (path (processor), (Names {"A", "C", "B"}));
	EXPECT_EQ (b->getState (), 2);
}

TEST_F (ActionUndo, AFailingUndoLeavesTheHistoryWhereItWas)
{
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	operationOf (a)->failUndo = true;
	ChangeLog log (&processor);
	// A failed undo moves neither the node nor the current position and sends no message.
	EXPECT_FALSE (processor.undo ());
	EXPECT_EQ (processor.getUndoAction (), a);
	EXPECT_EQ (a->getState (), 1);
	EXPECT_TRUE (log.codes.empty ());
}

TEST_F (ActionUndo, AnUndoWhoseMoveIsRefusedStillHappensAndTheNodeStays)
{
	// The current node G has two children, so A cannot move below it.
	GActionProcessor::setKeepBranches (true);
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	// G gets the children X and Y, both undone, and is current itself. A node cannot be moved
	// below one with two children, so A has no place to go.
	GAction* g = record (processor, "G");
	record (processor, "X");
	processor.undo ();
	record (processor, "Y");
	processor.undo ();
	ASSERT_EQ (processor.getUndoAction (), g);

	// The undo itself counts as a success even though the tree could not be rearranged.
	EXPECT_TRUE (processor.undoAction (a));
	EXPECT_EQ (a->getState (), 2);
	EXPECT_EQ (a->getNode ()->getParent (), processor.getRoot ()) << "A stays where it was";
	EXPECT_EQ (g->getNode ()->getParent (), a->getNode ());
	// The root has become current although G still hangs below A, so there is no action to undo.
	EXPECT_EQ (processor.getUndoAction (), nullptr) << "the current node is A's parent";
}

TEST_F (ActionUndo, RemovingAnActionKeepsTheLaterOnesAndUndoesNothing)
{
	GActionProcessor processor;
	GAction* a = record (processor, "A");
	GAction* b = record (processor, "B");
	GAction* c = record (processor, "C");
	ChangeLog log (&processor);
	journal.clear ();

	// Takes the node out of the tree, and C moves up to follow A. The operation is not undone, so
	// B keeps state 1 and its effect remains.
	EXPECT_TRUE (processor.removeAction (b));
	EXPECT_TRUE (journal.empty ());
	EXPECT_EQ (b->getState (), 1);
	EXPECT_EQ (b->getNode (), nullptr);
	EXPECT_EQ (b->getRefCount (), 1);
	EXPECT_EQ (path (processor), (Names {"A", "C"}));
	EXPECT_EQ (c->getPredecessor (), a);
	EXPECT_EQ (processor.getUndoAction (), c);
	// A removal sends the general code 1 and none of the codes for undo or redo.
	EXPECT_EQ (log.codes, (std::vector<int32> {1}));
	EXPECT_FALSE (processor.removeAction (b)) << "in no history any more";

	// C is the current action, so the current position has to step back to its parent before the
	// node goes.
	EXPECT_TRUE (processor.removeAction (c));
	EXPECT_EQ (processor.getUndoAction (), a) << "the current node's parent becomes current";
}

TEST_F (ActionUndo, FiltersFindCollectAndRemoveActionsAndOperations)
{
	GActionProcessor processor;
	record (processor, "A");
	GAction* b = record (processor, "B");
	record (processor, "C");
	NameFilter pickB ({"B"});
	NameFilter pickAC ({"A", "C"});
	EXPECT_EQ (processor.findAction (&pickB), b);
	CmArray list (0, 10);
	// The matches are added from the oldest on, and the answer is false when there are none.
	EXPECT_TRUE (processor.collectActions (&pickAC, list));
	ASSERT_EQ (list.getCount (), 2);
	EXPECT_EQ (static_cast<GAction*> (list.at (0))->getName (), "A");
	NameFilter none ({"Z"});
	EXPECT_FALSE (processor.collectActions (&none, list));
	list.removeAll ();

	ChangeLog log (&processor);
	EXPECT_TRUE (processor.removeMatching (&pickAC));
	EXPECT_EQ (path (processor), (Names {"B"}));
	// Two actions are removed but announced once, after a single call.
	EXPECT_EQ (log.codes, (std::vector<int32> {1}));
	EXPECT_FALSE (processor.removeMatching (&pickAC));
}

TEST_F (ActionUndo, AGroupBecomesOneStepAndLocksItsProcessorMeanwhile)
{
	GActionProcessor processor;
	GActionProcessor bystander;
	// A static request that names no processor. The first one to record afterwards, here with A,
	// takes the group and is locked by it.
	EXPECT_TRUE (GActionProcessor::beginGroupRecording ());
	EXPECT_FALSE (GActionProcessor::beginGroupRecording ()) << "one group at a time";
	GAction* a = record (processor, "A");
	EXPECT_TRUE (processor.isLocked ());
	// The lock of a group is kept apart from the counted locks, so isLocked can be true with a
	// count of 0.
	EXPECT_EQ (processor.getLockCount (), 0);
	EXPECT_FALSE (processor.undo ());
	record (processor, "B");
	record (bystander, "Elsewhere");
	EXPECT_EQ (path (bystander), (Names {"Elsewhere"})) << "other processors record as usual";
	// The group is not in the history until it ends, so there is nothing to undo yet.
	EXPECT_EQ (processor.getUndoAction (), nullptr);
	// Operations move to the group's action when they are recorded, which leaves A empty. A's own
	// undo would have nothing to take back.
	EXPECT_EQ (a->countOperations (), 0) << "its operation went to the group";

	// Ending adds the group as one executed action with the given title and lifts the lock.
	EXPECT_TRUE (GActionProcessor::endGroupRecording (u"Macro"));
	EXPECT_FALSE (processor.isLocked ());
	GAction* group = processor.getUndoAction ();
	ASSERT_NE (group, nullptr);
	EXPECT_EQ (std::u16string (group->getTitle ().text16 ()), u"Macro");
	EXPECT_EQ (group->countOperations (), 2);
	journal.clear ();
	EXPECT_TRUE (processor.undo ());
	// Operations are undone in reverse order, so B is taken back before A, on which it may build.
	EXPECT_EQ (journal, (Journal {"undo B", "undo A"}));

	EXPECT_TRUE (GActionProcessor::beginGroupRecording ());
	// False because no group came about, but the request is ended all the same. Otherwise the next
	// begin would be refused.
	EXPECT_FALSE (GActionProcessor::endGroupRecording (nullptr)) << "no action followed";
	EXPECT_TRUE (GActionProcessor::beginGroupRecording ()) << "the request ended";
	// Ends the second request too, since it is static and would otherwise catch the next
	// recording.
	EXPECT_FALSE (GActionProcessor::endGroupRecording (nullptr));
}

TEST_F (ActionUndo, AProcessorIsMadeByNameAndACloneHasAHistoryOfItsOwn)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("GActionProcessor");
	ASSERT_NE (made, nullptr);
	// The factory hands out an FUnknown, which has to be turned into a CmObject before the cast to
	// the processor. It is released through the same pointer below.
	auto* processor = static_cast<GActionProcessor*> (castToCmObject (made));
	ASSERT_NE (processor, nullptr);
	EXPECT_TRUE (processor->isKindOf ("GActionProcessorBase"));
	EXPECT_EQ (GActionProcessorBase::cast (processor), processor);
	CmArray other (0, 1);
	// The cast checks the class and answers null for an object of another kind.
	EXPECT_EQ (GActionProcessorBase::cast (&other), nullptr);
	GAction* a = record (*processor, "A");

	auto* copy = static_cast<GActionProcessor*> (processor->clone ());
	ASSERT_NE (copy, nullptr);
	// The copy starts with a root of its own and no actions. Sharing nodes would give an action
	// two histories, while it has a single link to a node.
	EXPECT_NE (copy->getRoot (), processor->getRoot ());
	EXPECT_EQ (copy->getUndoAction (), nullptr);
	copy->release ();
	EXPECT_EQ (processor->getUndoAction (), a);
	EXPECT_EQ (a->getNode ()->getParent (), processor->getRoot ());
	made->release ();
	// The last release destroys the processor with its tree, which gives up the history's
	// reference to A.
	EXPECT_EQ (a->getRefCount (), 1);
}

// The "UpdateEditMenus" refresh needs an application to post to. The
// application's end discards the process's exit procedures, so each test runs
// in a child process of its own.
class EditMenuRefresh: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		// In this style the child starts the test program again and runs up to the death test,
		// instead of going on from a fork of the running process.
		GTEST_FLAG_SET (death_test_style, "threadsafe");
	}
	// In the child: the application, and the process-wide undo settings.
	void makeApplication ()
	{
		application = new UApplication (1, "Undo");
		testing_::useTestClock (5000);
		// No limit is set on the steps, so trimming cannot affect what is posted.
		GActionProcessor::setMaxUndoSteps (-1);
	}
	// Whether a refresh was posted since the last look; forgets it.
	bool takePosted ()
	{
		// Looks first and then removes, so each call reports just what was posted since the one
		// before. That also makes the checks that nothing was posted meaningful.
		bool posted = gMessenger->hasPosted (static_cast<CmObject*> (application), "UpdateEditMenus");
		gMessenger->removePosted (static_cast<CmObject*> (application));
		return posted;
	}
	// Notes a failed check on stderr, where the parent shows it.
	void check (bool ok, const char* what)
	{
		// An EXPECT that fails in the child would not reach the parent. Failures are counted
		// instead and become the exit code, where 0 means success.
		if (!ok)
		{
			std::fprintf (stderr, "failed: %s\n", what);
			failures++;
		}
	}
	Journal journal;
	int failures = 0;
};

TEST_F (EditMenuRefresh, OnlyTheFirstLockAndTheLastUnlockRefreshTheMenus)
{
	// The refresh follows the count: 0 to 1 and 1 to 0 post, while 1 to 2, 2 to 1, 0 to -1 and -1
	// to 0 do not. The statement leaves through _Exit, which skips destructors and exit
	// procedures, and nothing it changes is seen by the parent.
	EXPECT_EXIT (
		{
			makeApplication ();
			check (gMessenger != nullptr, "a messenger");
			GActionProcessor processor;
			processor.lock (true);
			check (takePosted (), "the first lock posts");
			processor.lock (true);
			check (!takePosted (), "the second lock posts nothing");
			processor.lock (false);
			check (processor.isLocked (), "still locked");
			check (!takePosted (), "the first unlock posts nothing");
			processor.lock (false);
			check (!processor.isLocked (), "unlocked");
			check (takePosted (), "the last unlock posts");
			processor.lock (false);
			check (processor.getLockCount () == -1, "an unlock without a lock counts below 0");
			check (!takePosted (), "an unlock without a lock posts nothing");
			processor.lock (true);
			check (processor.getLockCount () == 0, "back to 0");
			check (!takePosted (), "a lock back to 0 posts nothing");
			std::_Exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditMenuRefresh, RecordingUndoAndRedoRefreshTheMenusButClearingDoesNot)
{
	// The action can be released right after it is performed, because the history holds its own
	// reference. Each takePosted also empties the queue, so the last check sees just what clearing
	// did.
	EXPECT_EXIT (
		{
			makeApplication ();
			GActionProcessor processor;
			GAction* action = new GAction ("Test", "A");
			action->addOperation (new JournalOperation ("A", journal), false);
			check (processor.performAction (action, nullptr), "recorded");
			action->release ();
			check (takePosted (), "recording posts");
			processor.undo ();
			check (takePosted (), "undo posts");
			processor.redo ();
			check (takePosted (), "redo posts");
			check (processor.clearHistory (), "cleared");
			check (!takePosted (), "clearing posts nothing");
			std::_Exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}
