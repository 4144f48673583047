// Actions routed by the command manager through the desktop's windows, its
// handlers and the application. The fixture makes an application controller,
// whose end runs the process's exit procedures: this file runs after the
// browser's test of them.

#include "commandtesting.h"
#include "gui/app/windowtesting.h"

#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A handler that notes the messages it is asked and answers as set.
class Handler: public CmObject
{
public:
	// Handlers share the log with the other recorders of a test, so it shows the order in which
	// they were asked.
	Handler (const char* name, MessageLog& log) : name (name), log (log) {}
	int32 handleMessage (FMessage* message) override
	{
		log.push_back (name + ":" + message->getMessageID ());
		// Claiming an action and carrying it out are answered separately, so a test can have a
		// handler that claims an action and then fails.
		return message->isMessage ("EditorCanInterpret") ? claims : answer;
	}
	std::string name;
	MessageLog& log;
	int32 answer = 0;
	int32 claims = 0;
};

class RoutingTest: public WindowWorldTest
{
protected:
	int32 route (GCommandManager& manager)
	{
		GAction* action = new GAction ("Edit", "Cut");
		FMessage* message = new FMessage ("Interpret");
		message->setObject ("Action", action, false);
		int32 answer = manager.routeMessage (message);
		message->release ();
		// The action is let go only after the message that points to it.
		action->release ();
		return answer;
	}
	UWindow* open (const char* name, int32 type)
	{
		UWindow* window = makeWindow (name, type);
		gDesktop->addWindow (window);
		return window;
	}
};

} // namespace

TEST_F (RoutingTest, AModalWindowHasTheLastWord)
{
	GCommandManager manager;
	Handler handler ("handler", log);
	manager.addHandler (&handler);
	// Adding it again must change nothing: after the single removeHandler() below, the handler no
	// longer shows in the log.
	manager.addHandler (&handler);
	handler.answer = 1;
	UWindow* document = open ("document", UWindow::kDocument);
	UWindow* floating = open ("floating", UWindow::kFloating);
	EXPECT_EQ (route (manager), 1);
	EXPECT_EQ (log, (MessageLog {"floating:Interpret", "document:Interpret", "handler:Interpret"}))
	    << "the handler was added once";

	UWindow* modal = open ("modal", UWindow::kModal);
	// Even 0, which elsewhere passes the action on, ends the round here, although the handler is
	// still set to answer 1.
	for (int32 answer : {0, -1, 1})
	{
		log.clear ();
		controllerOf (modal)->answers["Interpret"] = answer;
		EXPECT_EQ (route (manager), answer);
		EXPECT_EQ (log, (MessageLog {"modal:Interpret"})) << "nobody else is asked";
	}
	modal->closeWindow ();
	log.clear ();
	// A negative answer ends the round just as 1 does: neither the document nor the handler is
	// asked.
	controllerOf (floating)->answers["Interpret"] = -1;
	EXPECT_EQ (route (manager), -1);
	EXPECT_EQ (log, (MessageLog {"floating:Interpret"}));

	manager.removeHandler (&handler);
	controllerOf (floating)->answers["Interpret"] = 0;
	log.clear ();
	// With the handler removed and both windows answering 0, the round runs to its end and gives
	// 0.
	EXPECT_EQ (route (manager), 0);
	EXPECT_EQ (log, (MessageLog {"floating:Interpret", "document:Interpret"}));
	floating->closeWindow ();
	document->closeWindow ();
}

TEST_F (RoutingTest, TheHandlerThatClaimsAnEditorsActionInterpretsIt)
{
	GCommandManager manager;
	Handler first ("first", log);
	Handler second ("second", log);
	manager.addHandler (&first);
	manager.addHandler (&second);
	GAction* action = new GAction ("Edit", "Cut");
	FMessage* message = new FMessage ("Interpret");
	EXPECT_FALSE (manager.interpretInEditor (message)) << "no action";
	message->setObject ("Action", action, false);
	EXPECT_FALSE (manager.interpretInEditor (message));
	// The log was not cleared after the call without an action, so these two entries also show
	// that that call asked nobody.
	EXPECT_EQ (log, (MessageLog {"first:EditorCanInterpret", "second:EditorCanInterpret"}));

	log.clear ();
	second.claims = 1;
	second.answer = 1;
	EXPECT_TRUE (manager.interpretInEditor (message));
	// The first handler is asked for its claim but never gets the action, as it claims nothing.
	EXPECT_EQ (log, (MessageLog {"first:EditorCanInterpret", "second:EditorCanInterpret", "second:Interpret"}));
	// A claim alone is not success: the claiming handler's -1 comes out as false.
	second.answer = -1;
	EXPECT_FALSE (manager.interpretInEditor (message));
	message->release ();
	action->release ();
	// The handlers are locals that end before the manager does, so they are taken out while they
	// still exist.
	manager.removeHandler (&second);
	manager.removeHandler (&first);
}


namespace {

// Executes the command while the controller delivers "Idle".
class IdleRunner: public CmObject
{
public:
	IdleRunner (GCommand& command, RecordingTarget& target) : command (command), target (target) {}
	int32 handleMessage (FMessage* message) override
	{
		// Once the command has given a non-zero answer, further idle messages do not execute it
		// again.
		if (!message->isMessage ("Idle") || answer != 0)
			return 0;
		answer = command.execute (0);
		// Counted straight after execute(), still inside the idle message, so 0 means that the
		// target has not been asked yet.
		askedMeanwhile = target.messages.size ();
		return 1;
	}
	GCommand& command;
	RecordingTarget& target;
	int32 answer = 0;
	// Starts at a value the test does not expect, so a runner that was never called cannot pass
	// for one that counted 0.
	size_t askedMeanwhile = 99;
};

} // namespace

TEST_F (RoutingTest, ACommandExecutedDuringIdleIsPerformedWhenItsMessageArrives)
{
	RecordingTarget target;
	IActionCommandTarget* installed = GAction::getCommandTarget ();
	GAction::setCommandTarget (&target);
	GCommand zoom ("Tools", "Zoom", u"Zoom");
	IdleRunner runner (zoom, target);
	gController->addIdleListener (&runner);
	gController->onIdle (false);
	gController->removeIdleListener (&runner);
	// Delivers the message that the command posted; only now does the target hear of it.
	pump ();
	// The target is a local, so the earlier one is put back before it ends.
	GAction::setCommandTarget (installed);
	EXPECT_EQ (runner.answer, 1) << "posted, not performed";
	EXPECT_EQ (runner.askedMeanwhile, 0u);
	EXPECT_EQ (target.messages, (std::vector<std::string> {"Interpret Tools/Zoom"}));
	// Nothing may stay queued for the command manager, or the action could be performed again in a
	// later test.
	EXPECT_FALSE (gMessenger->hasPosted (static_cast<CmObject*> (GCommandManager::instance ())));
}
