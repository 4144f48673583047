// Components built apart from the framework reach commands through the
// command manager's interface and take part in routing through command
// handlers; the component is the test plug-in, loaded as a shared library.

#include "commandtesting.h"
#include "gui/app/windowtesting.h"
#include "gui/plugintesting.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gplugcommandhandler.h"
#include "gui/app/uctrler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace plugcommand_test {

// A message with an action of the category and name.
class ActionMessage
{
public:
	ActionMessage (const char8* id, const char8* category, const char8* name)
	: action (new GAction (category, name)), message (new FMessage (id))
	{
		message->setObject ("Action", action, false);
	}
	// The message goes first because it refers to the action; in the other order it would hold a
	// dead action for a moment.
	~ActionMessage ()
	{
		message->release ();
		action->release ();
	}
	// A copy would release the same two objects a second time.
	ActionMessage (const ActionMessage&) = delete;
	ActionMessage& operator= (const ActionMessage&) = delete;
	FMessage* get () const { return message; }

private:
	GAction* action;
	FMessage* message;
};

class PlugCommandTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Every target comes out of the loaded library, so without it no test of this fixture can
		// run; the assertion ends the test here.
		ASSERT_TRUE (plugIn.isLoaded ());
		managerInterface = manager.asCommandManager ();
	}
	// Makes a component that gives fixed answers. With editor set it also offers the editor
	// interface, whose answer is editorAnswer. The caller owns one reference and has to release
	// it, besides those that handlers take.
	ICommandTarget* makeTarget (int32 answer, bool editor = false, int32 editorAnswer = 0)
	{
		auto* target = plugIn.make<ICommandTarget> ("target");
		plugIn.set (target, "answer", answer);
		plugIn.set (target, "editor", editor);
		plugIn.set (target, "editorAnswer", editorAnswer);
		return target;
	}

	// Declared before the manager and therefore destroyed after it, so handlers still held by the
	// manager let go of their targets while the plug-in object exists.
	TestPlugIn plugIn;
	GCommandManager manager;
	ICommandManager* managerInterface = nullptr;
};

} // namespace plugcommand_test

using namespace plugcommand_test;

TEST_F (PlugCommandTest, TheHandlerTurnsTheComponentsAnswersIntoRoutingAnswers)
{
	struct Case
	{
		const char8* message;
		tresult answer;
		int32 expected;
		const char* asked;
	};
	// A success becomes 1, a failure -1, and both "false" and "not implemented" become 0, which
	// leaves the message to others. The message name picks doing or checking; with any other name,
	// as in the last row, the target is not even asked.
	const Case cases[] = {
	    {"Interpret", kResultOk, 1, "perform Edit/Cut do"},
	    {"CanInterpret", kResultOk, 1, "perform Edit/Cut check"},
	    {"CanInterpret", kResultFailed, -1, "perform Edit/Cut check"},
	    {"Interpret", kResultFalse, 0, "perform Edit/Cut do"},
	    {"Interpret", kNotImplemented, 0, "perform Edit/Cut do"},
	    {"Other", kResultOk, 0, ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.message) + " " + std::to_string (c.answer));
		ICommandTarget* target = makeTarget (c.answer);
		// The handler lives until the end of the round, past the release of the target below, so
		// it depends on holding a reference of its own.
		GPlugCommandHandler handler (target);
		ActionMessage message (c.message, "Edit", "Cut");
		EXPECT_EQ (handler.handleMessage (message.get ()), c.expected);
		EXPECT_EQ (plugIn.takeLog (), c.asked);
		target->release ();
	}
	// Without a target or an action nothing is asked.
	GPlugCommandHandler empty (nullptr);
	ActionMessage message ("Interpret", "Edit", "Cut");
	EXPECT_EQ (empty.handleMessage (message.get ()), 0);
	// This message has the right name but carries no action, so there is nothing to ask the target
	// about.
	FMessage* bare = new FMessage ("Interpret");
	ICommandTarget* target = makeTarget (kResultOk);
	GPlugCommandHandler handler (target);
	EXPECT_EQ (handler.handleMessage (bare), 0);
	EXPECT_EQ (plugIn.takeLog (), "");
	bare->release ();
	target->release ();
}

TEST_F (PlugCommandTest, ARefusalStopsTheDispatchToHandlers)
{
	ICommandTarget* refusing = makeTarget (kResultFailed);
	ICommandTarget* accepting = makeTarget (kResultOk);
	ASSERT_EQ (managerInterface->addCommandHandler (refusing), kResultOk);
	ASSERT_EQ (managerInterface->addCommandHandler (accepting), kResultOk);
	ActionMessage message ("CanInterpret", "Edit", "Cut");
	// Handlers are asked in the order they were added. The -1 of the first counts as a final
	// answer, so the accepting one behind it has no say.
	EXPECT_EQ (manager.dispatchToHandlers (message.get ()), -1);
	EXPECT_EQ (plugIn.takeLog (), "perform Edit/Cut check") << "the second handler is not asked";
	EXPECT_EQ (managerInterface->removeCommandHandler (refusing), kResultOk);
	EXPECT_EQ (managerInterface->removeCommandHandler (accepting), kResultOk);
	refusing->release ();
	accepting->release ();
}

TEST_F (PlugCommandTest, OnlyAComponentWithTheEditorInterfaceClaimsAnEditorsAction)
{
	ICommandTarget* plain = makeTarget (kResultOk);
	managerInterface->addCommandHandler (plain);
	ActionMessage message ("Interpret", "Edit", "Cut");
	// The plain target would accept the action if asked to perform it, but it cannot claim an
	// action for an editor, so it is passed over without a call.
	EXPECT_FALSE (manager.interpretInEditor (message.get ()));
	EXPECT_EQ (plugIn.takeLog (), "") << "nothing is performed when nobody claims the action";

	ICommandTarget* editor = makeTarget (kResultOk, true, kResultOk);
	managerInterface->addCommandHandler (editor);
	// The plain handler still stands first in the list and is skipped. The editor component is
	// asked whether it can interpret the action, and only after its yes is it told to perform it.
	EXPECT_TRUE (manager.interpretInEditor (message.get ()));
	EXPECT_EQ (plugIn.takeLog (), "canInterpret Edit/Cut; perform Edit/Cut do");
	managerInterface->removeCommandHandler (plain);
	managerInterface->removeCommandHandler (editor);
	plain->release ();
	editor->release ();
}

TEST_F (PlugCommandTest, RemovingAHandlerTakesTheFirstForTheTargetAndReleasesIt)
{
	ICommandTarget* target = makeTarget (kResultOk);
	managerInterface->addCommandHandler (target);
	// The same target may be added twice and then has two handlers, each with its own reference.
	// Every removal takes one of them, so adds and removes have to be paired.
	managerInterface->addCommandHandler (target);
	ActionMessage message ("Interpret", "Edit", "Cut");
	EXPECT_EQ (managerInterface->removeCommandHandler (target), kResultOk);
	EXPECT_EQ (manager.dispatchToHandlers (message.get ()), 1) << "the second handler stays";
	EXPECT_EQ (managerInterface->removeCommandHandler (target), kResultOk);
	// With no handler left for the target this is an ordinary "false", not an error.
	EXPECT_EQ (managerInterface->removeCommandHandler (target), kResultFalse);
	plugIn.takeLog ();
	// Both handlers gave their references back: only the test's is left.
	EXPECT_EQ (target->release (), 0u);
}

TEST_F (PlugCommandTest, TheManagerIsFoundByBothClassIdsAndBothInterfaceIds)
{
	for (const uint8* id : {ICommandManager::iid, ICommandManager::iid2})
	{
		FUnknown* made = ClassFactory::instance ()->createInstanceByID (FUID (id));
		ASSERT_NE (made, nullptr);
		// The factory hands out the one shared manager under either id and does not make a second
		// one.
		EXPECT_EQ (made, GCommandManager::instance ()->asCommandManager ());
		void* asked = nullptr;
		ASSERT_EQ (made->queryInterface (id, &asked), kResultOk);
		EXPECT_EQ (asked, made);
		made->release ();
	}
}

TEST_F (PlugCommandTest, CommandsAddedThroughTheInterfaceAreFixedAndAddedOnce)
{
	EXPECT_EQ (managerInterface->addCommand ("Plug", "Run"), kResultOk);
	// Adding a known command again counts as a success but leaves the list as it is, so a
	// component may repeat its setup without checking first.
	EXPECT_EQ (managerInterface->addCommand ("Plug", "Run"), kResultOk);
	int32 category = managerInterface->findCategoryIndex ("Plug");
	ASSERT_GE (category, 0);
	EXPECT_EQ (managerInterface->getCommandCount (category), 1);
	GCommand* command = manager.findCommand ("Plug", "Run");
	ASSERT_NE (command, nullptr);
	EXPECT_FALSE (command->hasHideableFlag ()) << "menus show it as a fixed item";
	// A command needs a category; an empty one is turned down.
	EXPECT_EQ (managerInterface->addCommand ("", "Run"), kResultFalse);
	EXPECT_EQ (managerInterface->removeCommand ("Plug", "Run"), kResultOk);
	// The category outlives its last command: its index is still valid and counts 0, where an
	// unknown index would answer -1.
	EXPECT_EQ (managerInterface->getCommandCount (category), 0);
}

TEST_F (PlugCommandTest, IndexesNamesAndTitlesAnswerTheirCodes)
{
	managerInterface->addCommand ("Plug", "Run");
	managerInterface->addCommand ("Plug", "Stop");
	managerInterface->addCommand ("Other", "Go");
	int32 plug = managerInterface->findCategoryIndex ("Plug");
	int32 other = managerInterface->findCategoryIndex ("Other");
	ASSERT_GE (plug, 0);
	ASSERT_GE (other, 0);
	EXPECT_EQ (managerInterface->getCategoryCount (), 2);
	EXPECT_EQ (managerInterface->findCategoryIndex ("plug"), -1) << "names are compared case-sensitively";

	const char8* text = nullptr;
	EXPECT_EQ (managerInterface->getCategoryName (plug, &text), kResultOk);
	EXPECT_STREQ (text, "Plug");
	EXPECT_EQ (managerInterface->getCommandName (plug, 1, &text), kResultOk);
	EXPECT_STREQ (text, "Stop");
	EXPECT_EQ (managerInterface->findCommandIndex (plug, "Stop"), 1);
	EXPECT_EQ (managerInterface->findCommandIndex (plug, "Missing"), -1);
	// Two categories make 0 and 1 the valid indexes, so 2 is the first one out of range. The int32
	// result carries either an index, -1 for a name that is not there, or the error code for a bad
	// argument, so callers must not test for -1 alone.
	EXPECT_EQ (managerInterface->findCommandIndex (2, "Stop"), static_cast<int32> (kInvalidArgument));
	EXPECT_EQ (managerInterface->findCommandIndex (plug, nullptr), static_cast<int32> (kInvalidArgument));
	EXPECT_EQ (managerInterface->getCommandCount (2), -1);
	EXPECT_EQ (managerInterface->getCategoryName (2, &text), kInvalidArgument);
	EXPECT_EQ (managerInterface->getCategoryName (plug, nullptr), kInvalidArgument);
	// Run and Stop take the indexes 0 and 1, so 2 is one past the end here too.
	EXPECT_EQ (managerInterface->getCommandName (plug, 2, &text), kInvalidArgument);
	EXPECT_EQ (managerInterface->getCommandTitle (plug, 2, &text), kInvalidArgument);
	const char16* wide = nullptr;
	EXPECT_EQ (managerInterface->getCommandTitle16 (plug, 0, &wide), kResultOk);
	EXPECT_EQ (std::u16string (wide), u"Run");
	EXPECT_EQ (managerInterface->getCategoryTitle16 (7, &wide), kInvalidArgument);

	// Titles converted for the caller share one buffer per operation.
	const char8* first = nullptr;
	const char8* second = nullptr;
	ASSERT_EQ (managerInterface->getCategoryTitle (plug, &first), kResultOk);
	EXPECT_STREQ (first, "Plug");
	ASSERT_EQ (managerInterface->getCategoryTitle (other, &second), kResultOk);
	// Both calls return the same address, so a caller has to copy a title before asking for the
	// next one.
	EXPECT_EQ (first, second);
	EXPECT_STREQ (first, "Other") << "the first text was overwritten";
}

TEST_F (PlugCommandTest, TheLastCommandIsAnsweredOnceOneRan)
{
	// As before any command ran.
	GCommand none;
	// The last command is shared by the whole process, so another test may have left one behind. A
	// nameless command makes the question answer "false" again.
	GCommand::setLastCommand (&none);
	const char8* category = nullptr;
	const char8* name = nullptr;
	EXPECT_EQ (managerInterface->getLastCommand (&category, &name), kResultFalse);
	EXPECT_EQ (managerInterface->getLastCommand (nullptr, &name), kInvalidArgument);
	// The command was never added to this manager, and it still becomes the last one. What
	// executing answers plays no part in that.
	managerInterface->executeCommand ("Plug", "Unheard");
	EXPECT_EQ (managerInterface->getLastCommand (&category, &name), kResultOk);
	EXPECT_STREQ (category, "Plug");
	EXPECT_STREQ (name, "Unheard");
	// Puts the nameless command back, so that later tests do not find Plug/Unheard.
	GCommand::setLastCommand (&none);
}

class PlugCommandRoutingTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		// The window world comes first: the shared manager is fetched only once it is up.
		WindowWorldTest::SetUp ();
		ASSERT_TRUE (plugIn.isLoaded ());
		manager = GCommandManager::instance ();
		ASSERT_NE (manager, nullptr);
		managerInterface = manager->asCommandManager ();
	}

	TestPlugIn plugIn;
	// The shared manager, not one made for the test as in PlugCommandTest. It outlives each test,
	// so every handler added here must be removed again before the test ends.
	GCommandManager* manager = nullptr;
	ICommandManager* managerInterface = nullptr;
};

TEST_F (PlugCommandRoutingTest, ExecutingAnswersByWhatTheInterpreterSaid)
{
	EXPECT_EQ (managerInterface->executeCommand ("Plug", "Nobody"), kResultFalse) << "nobody interprets it";
	EXPECT_EQ (managerInterface->canExecuteCommand ("Plug", "Nobody"), kResultFalse);

	auto* target = plugIn.make<ICommandTarget> ("target");
	plugIn.set (target, "answer", kResultFailed);
	managerInterface->addCommandHandler (target);
	// A refusal and silence stay apart: the target's failure comes back as a failure, while a
	// command that nobody interprets answers "false".
	EXPECT_EQ (managerInterface->executeCommand ("Plug", "Refused"), kResultFailed);
	plugIn.set (target, "answer", kResultOk);
	EXPECT_EQ (managerInterface->executeCommand ("Plug", "Done"), kResultOk);
	EXPECT_EQ (managerInterface->canExecuteCommand ("Plug", "Done"), kResultOk);
	// Neither request for Nobody is in the log, because the target was added after them. The last
	// entry shows that canExecuteCommand only checks and performs nothing.
	EXPECT_EQ (plugIn.takeLog (), "perform Plug/Refused do; perform Plug/Done do; perform Plug/Done check");
	managerInterface->removeCommandHandler (target);
	target->release ();
}

TEST_F (PlugCommandRoutingTest, AnotherThreadsCommandRunsOnTheGuiThreadByItsNames)
{
	auto* target = plugIn.make<ICommandTarget> ("target");
	managerInterface->addCommandHandler (target);
	managerInterface->addCommand ("Plug", "Threaded");
	tresult answer = kResultFalse;
	// The lambda writes to a local by reference, which holds only because the thread is joined
	// before that variable is read or goes away.
	std::thread other ([&] { answer = managerInterface->executeCommand ("Plug", "Threaded"); });
	other.join ();
	// This success says that the command was taken on, not how it went: the target has not been
	// asked yet.
	EXPECT_EQ (answer, kResultOk) << "answered at once";
	EXPECT_EQ (plugIn.takeLog (), "") << "nothing ran on the other thread";

	// The command goes before the message arrives: the names still reach a
	// command of those names, here a temporary one.
	managerInterface->removeCommand ("Plug", "Threaded");
	// Delivers the waiting message on this thread, and only now does the target get to see the
	// command.
	pump ();
	EXPECT_EQ (plugIn.takeLog (), "perform Plug/Threaded do");
	managerInterface->removeCommandHandler (target);
	target->release ();
}
