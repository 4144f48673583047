// Actions: doing, undoing and redoing their operations with roll-back,
// merging, filtering, arguments, descriptions and performing as a request.

#include "actiontesting.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "collect/cmstring.h"
#include "graphed/gactionnode.h"

#include <cstring>

using ActionRun = ActionTest;

// The journal gives the exact order: a is done, b fails, and only a is undone. An operation that
// failed its own execute is not undone, and the action ends in state 4.
TEST_F (ActionRun, ASecondOperationThatFailsUndoesTheFirstAndSkipsTheThird)
{
	GAction* action = makeAction ("Paste", {new JournalOperation ("a", journal), new JournalOperation ("b", journal),
	                                        new JournalOperation ("c", journal)});
	operationOf (action, 1)->failDo = true;
	EXPECT_EQ (action->getState (), 0);

	EXPECT_FALSE (action->execute ());
	EXPECT_EQ (action->getState (), 4);
	EXPECT_EQ (journal, (Journal {"do a", "do b", "undo a"}));
	EXPECT_EQ (operationOf (action, 2)->getState (), 0) << "the third was never done";
	// The refusal comes before any operation is called, so the journal still has its three entries
	// from the first attempt.
	EXPECT_FALSE (action->execute ()) << "only a ready action executes";
	EXPECT_EQ (journal.size (), 3u);
}

// A step that fails halfway is reversed by its counterpart, so the operations stand as they did
// before the call and the action's state still describes them.
TEST_F (ActionRun, AFailedStepRollsBackWhatItDidAndKeepsTheState)
{
	struct Case
	{
		const char* what;
		bool failUndoOfFirst;  // else the redo of the last fails
		Journal expected;
		int32 state;
	};
	// In the undo case c and b are undone and a fails, so b and c are redone in forward order and
	// the state stays 1. In the redo case c fails last, so b and a are undone again and the state
	// stays 2. The failing operation gets no reversing call.
	const Case cases[] = {
	    {"undo", true, {"undo c", "undo b", "undo a", "redo b", "redo c"}, 1},
	    {"redo", false, {"redo a", "redo b", "redo c", "undo b", "undo a"}, 2},
	};
	for (const Case& c : cases)
	{
		GAction* action = makeAction ("Move", {new JournalOperation ("a", journal), new JournalOperation ("b", journal),
		                                       new JournalOperation ("c", journal)});
		ASSERT_TRUE (action->execute ());
		// An action can be redone only from state 2, so the redo case needs a successful undo
		// first. The failure flag is set after that.
		if (c.failUndoOfFirst)
			operationOf (action, 0)->failUndo = true;
		else
		{
			ASSERT_TRUE (action->undo ());
			operationOf (action, 2)->failRedo = true;
		}
		// Drops the entries of the preparing execute and undo, so that expected lists just the
		// failing step and its roll-back.
		journal.clear ();
		EXPECT_FALSE (c.failUndoOfFirst ? action->undo () : action->redo ()) << c.what;
		EXPECT_EQ (journal, c.expected) << c.what;
		EXPECT_EQ (action->getState (), c.state) << c.what;
	}
}

// The refused calls leave no trace: the journal compared at the end has no entry from the undo in
// state 0 or the redo in state 1.
TEST_F (ActionRun, UndoAndRedoRunTheOperationsInReverseAndInOrder)
{
	GAction* action = makeAction ("Move", {new JournalOperation ("a", journal), new JournalOperation ("b", journal)});
	EXPECT_FALSE (action->undo ()) << "not executed yet";
	ASSERT_TRUE (action->execute ());
	EXPECT_FALSE (action->redo ()) << "not undone";
	EXPECT_TRUE (action->undo ());
	EXPECT_EQ (action->getState (), 2);
	EXPECT_TRUE (action->redo ());
	EXPECT_EQ (action->getState (), 1);
	EXPECT_EQ (journal, (Journal {"do a", "do b", "undo b", "undo a", "redo a", "redo b"}));
	EXPECT_EQ (operationOf (action, 0)->getState (), 1);
}

TEST_F (ActionRun, OperationsWithNothingToUndoAreDroppedAndAnEmptyActionIsNeverRecorded)
{
	struct Case
	{
		const char* what;
		std::vector<bool> finishing;  // one operation each; true: ends in state 3
		bool answer;
		int32 state;
		int32 operationsLeft;
	};
	// An operation that sets kNothingToUndo while executing is taken out of its action. With
	// {true, false} one operation remains and the action reaches state 1. With {true} none
	// remains, so the action gets state 3 and performAction answers false.
	const Case cases[] = {
	    {"made without operations", {}, false, 3, 0},
	    {"its only operation finishes", {true}, false, 3, 0},
	    {"one of two finishes", {true, false}, true, 1, 1},
	};
	for (const Case& c : cases)
	{
		GActionProcessor processor;
		GAction* action = new GAction ("Test", "Edit");
		// The action is built by hand because makeAction would put a default operation into an
		// empty list, and the first case needs an action without any.
		made.push_back (action);
		for (bool finishes : c.finishing)
		{
			auto* operation = new JournalOperation ("op", journal);
			operation->finishes = finishes;
			action->addOperation (operation, false);
		}
		// An action without operations is in state 4 from the start; adding one makes it ready,
		// state 0. Performing the empty one still moves it on to state 3.
		EXPECT_EQ (action->getState (), c.finishing.empty () ? 4 : 0) << c.what;
		EXPECT_EQ (processor.performAction (action, nullptr), c.answer) << c.what;
		EXPECT_EQ (action->getState (), c.state) << c.what;
		EXPECT_EQ (action->countOperations (), c.operationsLeft) << c.what;
		EXPECT_EQ (processor.getUndoAction (), c.answer ? action : nullptr) << c.what << ": recorded only when executed";
		// The fixture holds one reference and the history adds a second only when it records the
		// action.
		EXPECT_EQ (action->getRefCount (), c.answer ? 2 : 1) << c.what;
	}
}

// Merging pairs the operations by position, so two against one is refused before any merge call.
// When a later pair refuses, the pairs already merged are unmerged.
TEST_F (ActionRun, MergingNeedsEqualCountsAndTakesBackAFailedMerge)
{
	GAction* earlier = makeAction ("Type", {new JournalOperation ("a", journal), new JournalOperation ("b", journal)});
	GAction* shorter = makeAction ("Type");
	journal.clear ();
	EXPECT_FALSE (earlier->merge (shorter));
	EXPECT_TRUE (journal.empty ()) << "no operation was asked";

	GAction* next = makeAction ("Type", {new JournalOperation ("c", journal), new JournalOperation ("d", journal)});
	// Only a agrees to merge here. The refusal of b then forces the unmerge of a, while b, which
	// merged nothing, gets no unmerge.
	operationOf (earlier, 0)->mergeable = true;
	EXPECT_FALSE (earlier->merge (next));
	EXPECT_EQ (journal, (Journal {"merge a", "merge b", "unmerge a"}));

	journal.clear ();
	operationOf (earlier, 1)->mergeable = true;
	EXPECT_TRUE (earlier->merge (next));
	EXPECT_EQ (journal, (Journal {"merge a", "merge b"}));
	GAction* empty = new GAction ();
	made.push_back (empty);
	EXPECT_TRUE (empty->merge (empty)) << "two actions without operations merge trivially";
}

// The group is never executed itself, so the state 1 it shows afterwards can only have come from
// a.
TEST_F (ActionRun, AbsorbMovesTheOperationsAndTheState)
{
	GAction* group = new GAction ();
	made.push_back (group);
	GAction* a = makeAction ("A");
	ASSERT_TRUE (a->execute ());
	// Fetched before absorb, because a has no operations left to ask for afterwards.
	IActionTarget* operation = a->getOperation (0);
	EXPECT_TRUE (group->absorb (a));
	EXPECT_EQ (group->countOperations (), 1);
	EXPECT_TRUE (group->hasOperation (operation));
	EXPECT_EQ (group->getState (), 1);
	EXPECT_EQ (a->countOperations (), 0);
	EXPECT_FALSE (a->hasOperation (operation));
}

// Mode 0 only tests whether something is selected; mode 1 moves selected operations into the list.
// In mode 1 the answer is true when the action as a whole is selected or no operation remains in
// it.
TEST_F (ActionRun, FilterTestsOrExtractsTheSelectedOperations)
{
	// Selects the operation objects named "b".
	struct OperationFilter: IActionFilter
	{
		bool accept (CmObject* object) override
		{
			// The filter is also asked about the action itself. That is no JournalOperation, so
			// the cast gives null and the action is rejected, which leaves the choice to its
			// operations.
			auto* operation = dynamic_cast<JournalOperation*> (object);
			return operation && operation->name == "b";
		}
	} pickB;
	NameFilter pickAction ({"Whole"});

	GAction* whole = makeAction ("Whole", {new JournalOperation ("b", journal)});
	GActionTargetList list (0, 10);
	EXPECT_TRUE (whole->filter (&pickAction, 1, &list)) << "the action itself is selected";
	EXPECT_EQ (whole->countOperations (), 1) << "nothing is extracted then";
	EXPECT_EQ (list.getCount (), 0);

	GAction* mixed = makeAction ("Mixed", {new JournalOperation ("a", journal), new JournalOperation ("b", journal)});
	EXPECT_TRUE (mixed->filter (&pickB, 0, nullptr));
	EXPECT_FALSE (mixed->filter (&pickB, 2, nullptr)) << "other modes answer false";
	EXPECT_FALSE (mixed->filter (&pickB, 1, &list)) << "an operation remains";
	ASSERT_EQ (list.getCount (), 1);
	EXPECT_EQ (mixed->countOperations (), 1);
	EXPECT_EQ (static_cast<JournalOperation*> (list.at (0))->name, "b");

	GAction* onlyB = makeAction ("OnlyB", {new JournalOperation ("b", journal)});
	int32 before = onlyB->getState ();
	EXPECT_EQ (before, 0);
	// The list already holds the b of the mixed action, so this extraction brings it to two. The
	// emptied action falls from state 0 to 4, like one made without operations.
	EXPECT_TRUE (onlyB->filter (&pickB, 1, &list)) << "every operation extracted";
	EXPECT_EQ (onlyB->getState (), 4);
	EXPECT_EQ (list.getCount (), 2);
	// Extraction hands the action's reference over to the list, so the test has to release each
	// operation or it would leak.
	for (int32 i = 0; i < list.getCount (); i++)
	{
		EXPECT_EQ (static_cast<JournalOperation*> (list.at (i))->getRefCount (), 1) << "the list holds the last reference";
		list.at (i)->release ();
	}
	EXPECT_FALSE (mixed->filter (nullptr, 0, nullptr));
}

TEST_F (ActionRun, ArgumentsKeepTheirKindsAndTheKeyCommandIsNotSignExtended)
{
	GAction* action = makeAction ("Args");
	EXPECT_EQ (action->getInt ("missing"), 0);
	EXPECT_EQ (action->getString ("missing"), nullptr);
	action->clearArguments ();  // no table yet

	action->setInt ("count", -7);
	action->setFloat ("ratio", 0.25);
	action->setString ("text", u"Hallo");
	action->setId ("id", -3);
	// An integer is not readable as an id: getId answers 0 for it, just as for a missing name.
	action->setInt ("not an id", 9);
	EXPECT_EQ (action->getInt ("count"), -7);
	EXPECT_DOUBLE_EQ (action->getFloat ("ratio"), 0.25);
	EXPECT_EQ (std::u16string (action->getString ("text")), u"Hallo");
	EXPECT_EQ (action->getId ("id"), -3);
	EXPECT_EQ (action->getId ("not an id"), 0);

	// The key command is stored as an unsigned 32-bit value in a wider integer: -2 becomes
	// 4294967296 - 2 = 4294967294. Reading it through getKeyCommand turns it back into -2.
	action->setKeyCommand (-2);
	EXPECT_EQ (action->getInt ("KeyCommand"), 4294967294LL);
	EXPECT_EQ (action->getKeyCommand (), -2);

	CmString* adopted = new CmString ("kept");
	EXPECT_TRUE (action->setObject ("adopted", adopted, true));
	EXPECT_EQ (adopted->getRefCount (), 1) << "the caller's reference passed to the action";
	// This string lives on the stack and is gone before TearDown releases the action. With false
	// as the last argument the action takes no reference, and the entry is removed below while the
	// string still exists.
	CmString pointed ("pointed");
	EXPECT_TRUE (action->setObject ("pointed", &pointed, false));
	EXPECT_EQ (pointed.getRefCount (), 1);
	EXPECT_EQ (action->getObject ("adopted"), adopted);

	EXPECT_TRUE (action->removeAttribute ("pointed"));
	EXPECT_FALSE (action->removeAttribute ("pointed"));
	action->clearArguments ();
	EXPECT_EQ (action->getInt ("count"), 0);
}

TEST_F (ActionRun, ACopySharesTheOperationsLeavesOutMarkedArgumentsAndIsInNoHistory)
{
	GActionProcessor processor;
	GAction* action = record (processor, "Original");
	// A second recorded action gives the original a successor, so the copy's missing node and zero
	// successors show that links are not copied.
	GAction* later = record (processor, "Later");
	action->setInt ("kept", 1);
	ASSERT_NE (action->getArguments (), nullptr);
	// The argument table comes into being with the first argument set, so "kept" has to be set
	// before the table is asked for.
	action->getArguments ()->setInt ("dropped", 2, FSortedAttributeTable::kMarkNotCopied);
	EXPECT_EQ (later->getPredecessor (), action);
	EXPECT_EQ (action->countSuccessors (), 1);

	GAction* copy = static_cast<GAction*> (action->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getOperation (0), action->getOperation (0));
	EXPECT_EQ (operationOf (action)->getRefCount (), 2) << "both hold the operation";
	EXPECT_STREQ (copy->getName ().text8 (), "Original");
	EXPECT_EQ (std::u16string (copy->getTitle ().text16 ()), u"Original");
	EXPECT_EQ (copy->getState (), 1);
	EXPECT_EQ (copy->getInt ("kept"), 1);
	EXPECT_EQ (copy->getInt ("dropped"), 0);
	EXPECT_EQ (action->getInt ("dropped"), 2);
	EXPECT_EQ (copy->getNode (), nullptr);
	EXPECT_EQ (copy->countSuccessors (), 0);
	EXPECT_EQ (copy->getPredecessor (), nullptr);
	copy->release ();
	EXPECT_EQ (operationOf (action)->getRefCount (), 1);
}

TEST_F (ActionRun, DescriptionsAreJoinedAndCutAfterAHundredCharacters)
{
	std::string sixty (60, 'x');
	struct Case
	{
		const char* what;
		std::vector<std::string> parts;  // "" gives no description
		const char* stored;
		bool answer;
		std::string expected;
	};
	// Parts are added whole until the text passes a hundred characters. In the cut case 60 + 2 +
	// 60 = 122 goes over, so " ..." follows and the third part is left out. Empty parts add no
	// separator, and a stored description replaces the joined one without being cut, even at 150
	// characters.
	const Case cases[] = {
	    {"none", {"", ""}, nullptr, false, ""},
	    {"joined", {"Move", "", "Size"}, nullptr, true, "Move, Size"},
	    {"cut", {sixty, sixty, "never asked"}, nullptr, true, sixty + ", " + sixty + " ..."},
	    {"stored", {"Move"}, "Edited", true, "Edited"},
	    {"stored long", {"Move"}, "long", true, std::string (150, 'y')},
	};
	for (const Case& c : cases)
	{
		std::vector<JournalOperation*> operations;
		for (const std::string& part : c.parts)
		{
			operations.push_back (new JournalOperation ("op", journal));
			operations.back ()->description = part;
		}
		GAction* action = makeAction ("Described", operations);
		// The stored field only says whether a description is set; the text itself is taken from
		// expected. That is why "long" can stand for the 150 characters.
		if (c.stored)
		{
			String stored (c.expected.c_str ());
			stored.makeWide ();
			action->setDescription (stored.text16 ());
		}
		String text;
		EXPECT_EQ (action->getDescription (text), c.answer) << c.what;
		EXPECT_STREQ (String (text).text8 (), c.expected.c_str ()) << c.what;
	}
	GAction* action = makeAction ("Cleared");
	action->setDescription (u"Something");
	// Setting an empty description removes the argument altogether, so reading it gives null and
	// not an empty text.
	action->setDescription (u"");
	EXPECT_EQ (action->getString ("GActionDescriptionID"), nullptr);
}

namespace {

// The unnamed namespace keeps this class apart from the one of the same name in commandtesting.h,
// which has different members.
class RecordingTarget: public IActionCommandTarget
{
public:
	int32 routeMessage (FMessage* message) override
	{
		messages.push_back (message->getMessageID ());
		// Kept as a plain pointer without a reference, so the count checked after the calls
		// reflects only what perform and its message did.
		action = message->getObject ("Action");
		return answer;
	}
	std::vector<std::string> messages;
	CmObject* action = nullptr;
	int32 answer = 1;
};

} // namespace

// The flag selects the message: true sends "Interpret", false "CanInterpret". The target's answer
// is passed back unchanged, and -1 tells a missing target from a refusal with 0.
TEST_F (ActionRun, PerformHandsTheActionToTheCommandTarget)
{
	GAction* action = makeAction ("Undo");
	IActionCommandTarget* installed = GAction::getCommandTarget ();
	GAction::setCommandTarget (nullptr);
	EXPECT_EQ (action->perform (true), -1) << "no command target";

	RecordingTarget target;
	GAction::setCommandTarget (&target);
	EXPECT_EQ (action->perform (true), 1);
	target.answer = 0;
	EXPECT_EQ (action->perform (false), 0);
	// The command target is process-wide and the one here is a local object, so the installed one
	// must be back before the test returns.
	GAction::setCommandTarget (installed);

	EXPECT_EQ (target.messages, (std::vector<std::string> {"Interpret", "CanInterpret"}));
	EXPECT_EQ (target.action, action);
	EXPECT_EQ (action->getRefCount (), 1) << "the message did not keep the action";
	EXPECT_TRUE (journal.empty ()) << "performing a request does not execute the operations";
}

// Performing wraps the operation in a new action with the given title. Without a main processor it
// answers false and leaves the operation usable for the second attempt.
TEST_F (ActionRun, AnOperationPerformsItselfThroughTheMainProcessor)
{
	auto* operation = new JournalOperation ("alone", journal);
	EXPECT_FALSE (operation->perform (u"Alone", nullptr)) << "no processor";
	GActionProcessor processor;
	GActionProcessorBase::setMain (&processor);
	EXPECT_TRUE (operation->perform (u"Alone", nullptr));
	GAction* recorded = processor.getUndoAction ();
	ASSERT_NE (recorded, nullptr);
	EXPECT_EQ (std::u16string (recorded->getTitle ().text16 ()), u"Alone");
	EXPECT_EQ (recorded->getRefCount (), 1) << "the history holds the only reference";
	EXPECT_TRUE (recorded->hasOperation (operation));
	// Gives up the test's own reference. The recorded action needs one of its own, since it stays
	// in the history beyond this line.
	operation->release ();
}

TEST (IActionTarget, TheInterfaceIsReachedByItsIdentifier)
{
	// Written out here and not taken from iid, so that a changed identifier makes the test fail.
	const uint8 expected[16] = {0x9C, 0xF9, 0x73, 0x6E, 0xCD, 0xCF, 0x69, 0x40,
	                            0x82, 0xDA, 0xA0, 0xD1, 0x0C, 0x56, 0x79, 0x5D};
	EXPECT_EQ (std::memcmp (IActionTarget::iid.bytes (), expected, 16), 0);
	Journal journal;
	JournalOperation operation ("op", journal);
	IActionTarget* target = nullptr;
	ASSERT_EQ (operation.queryInterface (expected, reinterpret_cast<void**> (&target)), kResultOk);
	EXPECT_EQ (target, static_cast<IActionTarget*> (&operation));
	EXPECT_EQ (castToCmObject (target), &operation);
	// Gives back the reference that queryInterface added. The operation is on the stack, so its
	// count must not drop further than this.
	target->release ();
	EXPECT_TRUE (operation.isKindOf ("GActionTarget"));
}
