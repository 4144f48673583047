#pragma once
// Operations that write what they do into a journal, filters by action name,
// a recorder of change announcements, and a fixture with a driven clock (the
// stand-in's; Windows has only the real one) and the process-wide undo
// settings put back.

#include "base/fupdatehandler.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Journal = std::vector<std::string>;

// An operation named for the journal; each step can be made to fail.
class JournalOperation: public GActionTarget
{
public:
	JournalOperation (const char* name, Journal& journal) : name (name), journal (journal) {}

	bool execute () override
	{
		journal.push_back ("do " + name);
		if (finishes)
			setState (kNothingToUndo);
		return !failDo;
	}
	bool undo () override
	{
		journal.push_back ("undo " + name);
		return !failUndo;
	}
	bool redo () override
	{
		journal.push_back ("redo " + name);
		return !failRedo;
	}
	bool getDescription (String& text) override
	{
		if (description.empty ())
			return false;
		text.assign (description.c_str ());
		return true;
	}
	bool merge (IActionTarget* other) override
	{
		journal.push_back ("merge " + name);
		return mergeable;
	}
	void unmerge (IActionTarget* other) override { journal.push_back ("unmerge " + name); }

	std::string name;
	Journal& journal;
	bool failDo = false;
	bool failUndo = false;
	bool failRedo = false;
	bool finishes = false;  // ends in state 3 during execute
	bool mergeable = false;
	std::string description;
};

// Selects actions whose name is in the list.
class NameFilter: public IActionFilter
{
public:
	explicit NameFilter (std::vector<std::string> names) : names (std::move (names)) {}
	bool accept (CmObject* object) override
	{
		if (!object || !object->isA ("GAction"))
			return false;
		const char* name = static_cast<GAction*> (object)->getName ().text8 ();
		for (const std::string& wanted : names)
			if (wanted == name)
				return true;
		return false;
	}
	std::vector<std::string> names;
};

// The change codes an object announced, in order.
class ChangeLog: public CmObject
{
public:
	explicit ChangeLog (FObject* watched) : watched (watched) { watched->addDependent (this); }
	~ChangeLog () override { watched->removeDependent (this); }
	void objectChanged (CmObject*, int32 message) override { codes.push_back (message); }

	FObject* watched;
	std::vector<int32> codes;
};

class ActionTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		UpdateHandler::instance (true);
#ifndef _WIN32
		winposix::testing::useTestClock (5000);
#endif
		GActionProcessor::setMaxUndoSteps (-1);
		GActionProcessor::setKeepBranches (false);
	}
	void TearDown () override
	{
		for (GAction* action : made)
			action->release ();
		made.clear ();
		GActionProcessor::setMaxUndoSteps (-1);
		GActionProcessor::setKeepBranches (false);
		GActionProcessorBase::setMain (nullptr);
#ifndef _WIN32
		winposix::testing::useRealClock ();
#endif
	}

	// An action named name with one journal operation (also named name), or
	// with the given operations; the fixture keeps the builder's reference.
	GAction* makeAction (const char* name, std::vector<JournalOperation*> operations = {})
	{
		GAction* action = new GAction ("Test", name);
		std::u16string title (name, name + std::char_traits<char>::length (name));
		action->setTitle (title.c_str ());
		if (operations.empty ())
			operations.push_back (new JournalOperation (name, journal));
		for (JournalOperation* operation : operations)
			action->addOperation (operation, false);
		made.push_back (action);
		return action;
	}
	JournalOperation* operationOf (GAction* action, int32 index = 0)
	{
		return static_cast<JournalOperation*> (action->getOperation (index));
	}
	// Performs a new action in the processor.
	GAction* record (GActionProcessorBase& processor, const char* name, bool mergeable = false)
	{
		GAction* action = makeAction (name);
		operationOf (action)->mergeable = mergeable;
		EXPECT_TRUE (processor.performAction (action, nullptr)) << name;
		return action;
	}
	// Names of the actions of the active path, oldest first, up to the end.
	static std::vector<std::string> path (GActionProcessor& processor)
	{
		std::vector<std::string> names;
		IActionIterator* iterator = processor.newActionIterator (-1);
		while (!iterator->isDone ())
			if (GAction* action = iterator->nextAction ())
				names.push_back (action->getName ().text8 ());
		iterator->release ();
		return names;
	}
	static std::string currentName (GActionProcessor& processor)
	{
		GAction* action = processor.getUndoAction ();
		return action ? action->getName ().text8 () : "(root)";
	}

	Journal journal;
	std::vector<GAction*> made;
};
