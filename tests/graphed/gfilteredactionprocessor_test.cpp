// Filtered and combined action processors: undo and redo of selected actions,
// one undo order over several processors, and what they pass on.

#include "actiontesting.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"
#include "graphed/gactionnode.h"
#include "graphed/gfilteredactionprocessor.h"

using FilteredProcessor = ActionTest;
using CombinedProcessor = ActionTest;

namespace {

using Codes = std::vector<int32>;

// A filtered processor over the inner one that selects the named actions.
GFilteredActionProcessor* filtered (GActionProcessor& inner, std::vector<std::string> names)
{
	// The filter is made with new because the processor deletes it. A filter on the stack must not
	// be passed in this place.
	return new GFilteredActionProcessor (&inner, new NameFilter (std::move (names)));
}

} // namespace

TEST_F (FilteredProcessor, UndoRevertsTheSelectedActionAndLeavesNewerOnesExecuted)
{
	GActionProcessor inner;
	GAction* a = record (inner, "A");
	GAction* b = record (inner, "B");
	GFilteredActionProcessor* onlyA = filtered (inner, {"A"});
	EXPECT_EQ (onlyA->getUndoAction (), a);
	EXPECT_EQ (onlyA->getRedoAction (), nullptr);
	// The journal is emptied after the recording, so the comparison below sees only what the undo
	// does.
	journal.clear ();

	EXPECT_TRUE (onlyA->undo ());
	EXPECT_EQ (journal, (Journal {"undo A"}));
	// State 2 is an undone action and 1 an executed one. B was recorded after A and still stays at
	// 1.
	EXPECT_EQ (a->getState (), 2);
	EXPECT_EQ (b->getState (), 1);
	EXPECT_EQ (inner.getRedoAction (), a) << "A is the inner processor's first to redo";
	EXPECT_EQ (onlyA->getUndoAction (), nullptr);
	EXPECT_EQ (onlyA->getRedoAction (), a);

	EXPECT_TRUE (onlyA->redo ());
	EXPECT_EQ (a->getState (), 1);
	// Redoing puts A back as the inner processor's newest action, ahead of B.
	EXPECT_EQ (inner.getUndoAction (), a);
	EXPECT_FALSE (onlyA->redo ());
	onlyA->release ();
	// The inner processor lives on the stack with a count of 1, so the filtered one must have
	// dropped its own reference by now.
	EXPECT_EQ (inner.getRefCount (), 1) << "the filtered processor let the inner one go";
}

TEST_F (FilteredProcessor, ASideBranchInBetweenHidesOlderSelectedActions)
{
	// root - A - F; F's children X (undone) and G (current).
	GActionProcessor::setKeepBranches (true);
	GActionProcessor inner;
	record (inner, "A");
	GAction* f = record (inner, "F");
	record (inner, "X");
	// Branches are kept, so the undone X stays in the tree and G becomes a second child of F.
	inner.undo ();
	record (inner, "G");
	struct Case
	{
		const char* what;
		std::vector<std::string> selected;
		GAction* expected;
	};
	// The search runs back from G. Selecting only A means passing the fork at F, and the answer is
	// null; with F selected the search ends at the fork itself. The refused undo of the first row
	// changes nothing, so the second row starts from the same tree.
	const Case cases[] = {
	    {"only A, behind the fork", {"A"}, nullptr},
	    {"the fork's own action", {"A", "F"}, f},
	};
	for (const Case& c : cases)
	{
		GFilteredActionProcessor* processor = filtered (inner, c.selected);
		EXPECT_EQ (processor->getUndoAction (), c.expected) << c.what;
		// The result of undo must agree with what getUndoAction announced just before.
		EXPECT_EQ (processor->undo (), c.expected != nullptr) << c.what;
		processor->release ();
	}
}

TEST_F (FilteredProcessor, ItPassesCallsOnAndAnnouncesTheInnerChangesAgain)
{
	GActionProcessor inner;
	GFilteredActionProcessor* processor = filtered (inner, {"A"});
	// The log listens to the filtered processor, not to the inner one, so it sees only what is
	// passed on.
	auto* log = new ChangeLog (processor);
	GAction* a = makeAction ("A");
	EXPECT_TRUE (processor->performAction (a, nullptr)) << "recorded in the inner processor";
	EXPECT_EQ (inner.getUndoAction (), a);
	NameFilter pickA ({"A"});
	EXPECT_EQ (processor->findAction (&pickA), a);
	CmArray list (0, 4);
	EXPECT_TRUE (processor->collectActions (&pickA, list));
	list.removeAll ();

	// The lock is handed to the inner processor, and while it holds, the filtered undo is refused
	// although A is there to undo.
	processor->lock (true);
	EXPECT_TRUE (inner.isLocked ());
	EXPECT_TRUE (processor->isLocked ());
	EXPECT_FALSE (processor->undo ());
	processor->lock (false);

	EXPECT_TRUE (processor->clearHistory ());
	// The list covers everything since the log was attached, so an extra announcement from the
	// lock or the refused undo would fail here.
	EXPECT_EQ (log->codes, (Codes {1000, 1003, 1003})) << "the inner announcement, then its own";
	EXPECT_EQ (processor->clone (), nullptr) << "a copy would delete the filter twice";
	log->release ();
	processor->release ();
}

TEST_F (FilteredProcessor, WithoutAnInnerProcessorEverythingIsRefused)
{
	// Made by the class factory, the object has neither an inner processor nor a filter. Every
	// call has to cope with that and answer false or null.
	FUnknown* made = ClassFactory::instance ()->createInstance ("GFilteredActionProcessor");
	ASSERT_NE (made, nullptr);
	auto* processor = static_cast<GFilteredActionProcessor*> (castToCmObject (made));
	ASSERT_NE (processor, nullptr);
	GAction* a = makeAction ("A");
	NameFilter pickA ({"A"});
	CmArray list (0, 4);
	EXPECT_FALSE (processor->performAction (a, nullptr));
	EXPECT_FALSE (processor->undo ());
	EXPECT_FALSE (processor->redo ());
	EXPECT_EQ (processor->getUndoAction (), nullptr);
	EXPECT_EQ (processor->findAction (&pickA), nullptr);
	EXPECT_FALSE (processor->collectActions (&pickA, list));
	EXPECT_FALSE (processor->clearHistory ());
	EXPECT_FALSE (processor->removeAction (a));
	EXPECT_FALSE (processor->removeMatching (&pickA));
	// Without an inner processor the lock state reads as locked, which fits the refusals above.
	EXPECT_TRUE (processor->isLocked ());
	// The pointer from the factory and the cast one are the same object, so it is released once.
	made->release ();
}

TEST_F (CombinedProcessor, UndoFollowsTheOrderOfRecordingAcrossProcessors)
{
	GActionProcessor* p = new GActionProcessor ();
	GActionProcessor* q = new GActionProcessor ();
	GCombinedActionProcessor combined;
	EXPECT_TRUE (combined.addProcessor (p));
	EXPECT_TRUE (combined.addProcessor (q));
	EXPECT_FALSE (combined.addProcessor (nullptr));
	// The combined processor holds its own references, so p and q remain usable after the test
	// gives up its own.
	p->release ();
	q->release ();
	EXPECT_FALSE (combined.undo ()) << "nothing recorded since they were added";

	record (*p, "P1");
	record (*q, "Q1");
	// Q1 was recorded last, so it is the first to undo, whichever processor it belongs to.
	EXPECT_EQ (combined.getUndoAction ()->getName (), "Q1");
	journal.clear ();
	EXPECT_TRUE (combined.undo ());
	EXPECT_TRUE (combined.undo ());
	EXPECT_FALSE (combined.undo ());
	EXPECT_EQ (journal, (Journal {"undo Q1", "undo P1"}));
	// The action undone last is the first to redo: P1 comes back before Q1.
	EXPECT_EQ (combined.getRedoAction ()->getName (), "P1");
	EXPECT_TRUE (combined.redo ());
	EXPECT_EQ (journal.back (), "redo P1");
	EXPECT_EQ (combined.getUndoAction ()->getName (), "P1");
	EXPECT_EQ (combined.getRedoAction ()->getName (), "Q1");
}

TEST_F (CombinedProcessor, ANewActionInAnyProcessorEmptiesTheCombinedRedoOrder)
{
	GActionProcessor* p = new GActionProcessor ();
	GActionProcessor* q = new GActionProcessor ();
	GCombinedActionProcessor combined;
	combined.addProcessor (p);
	combined.addProcessor (q);
	record (*p, "P1");
	combined.undo ();
	EXPECT_NE (combined.getRedoAction (), nullptr);
	// Recording in Q makes the combined redo order stale, since P1 was undone before Q1 came. Only
	// the combined order is emptied; P is not touched.
	record (*q, "Q1");
	EXPECT_EQ (combined.getRedoAction (), nullptr);
	EXPECT_FALSE (combined.redo ());
	EXPECT_EQ (p->getRedoAction ()->getName (), "P1") << "P keeps its own redo";

	EXPECT_TRUE (combined.clearHistory ());
	EXPECT_EQ (combined.getUndoAction (), nullptr);
	EXPECT_EQ (p->getUndoAction (), nullptr);
	EXPECT_EQ (q->getUndoAction (), nullptr);
	p->release ();
	q->release ();
}

TEST_F (CombinedProcessor, NewActionsGoToTheMainProcessorAndQueriesAskEveryProcessor)
{
	GActionProcessor* p = new GActionProcessor ();
	GActionProcessor* q = new GActionProcessor ();
	GCombinedActionProcessor combined;
	combined.addProcessor (p);
	combined.addProcessor (q);
	GAction* loose = makeAction ("Loose");
	EXPECT_FALSE (combined.performAction (loose, nullptr)) << "no main processor anywhere";

	// The process-wide main processor is the fallback. Once the combined processor is given a main
	// processor of its own, that one takes the new actions, as B shows.
	GActionProcessorBase::setMain (p);
	GAction* a = record (combined, "A");
	EXPECT_EQ (p->getUndoAction (), a);
	combined.setMainProcessor (q);
	GAction* b = record (combined, "B");
	EXPECT_EQ (q->getUndoAction (), b);

	NameFilter pickB ({"B"});
	NameFilter pickAB ({"A", "B"});
	EXPECT_EQ (combined.findAction (&pickB), b);
	CmArray list (0, 4);
	// A lies in p and B in q, so a count of 2 means the results of both were gathered into one
	// list.
	EXPECT_TRUE (combined.collectActions (&pickAB, list));
	EXPECT_EQ (list.getCount (), 2);
	list.removeAll ();

	// One locked member is enough to make the combined processor count as locked, while locking
	// the combined one locks each member.
	q->lock (true);
	EXPECT_TRUE (combined.isLocked ());
	q->lock (false);
	combined.lock (true);
	EXPECT_TRUE (p->isLocked ());
	EXPECT_TRUE (q->isLocked ());
	combined.lock (false);

	GCombinedActionProcessor* copy = static_cast<GCombinedActionProcessor*> (combined.clone ());
	ASSERT_NE (copy, nullptr);
	// The clone finds the very same action, so it refers to the same processors and does not copy
	// their histories.
	EXPECT_EQ (copy->findAction (&pickB), b);
	copy->release ();

	EXPECT_TRUE (combined.removeAction (b));
	EXPECT_EQ (q->getUndoAction (), nullptr);
	// B is already gone and A alone makes the first call succeed. The second finds nothing left
	// and answers false.
	EXPECT_TRUE (combined.removeMatching (&pickAB));
	EXPECT_FALSE (combined.removeMatching (&pickAB));
	// One reference is the test's and one the combined processor's. A reference left behind by the
	// released clone would make it 3.
	EXPECT_EQ (p->getRefCount (), 2) << "held by the combined processor";
	p->release ();
	q->release ();
}
