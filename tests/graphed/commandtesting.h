#pragma once
// Commands that note their runs and answer as set, a command target that
// notes what it is asked, and a French translation of a few command names.

#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "gui/translationfile.h"
#include "gui/utranslator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Answers as set and writes its name into a shared run list.
class StepCommand: public GCommand
{
public:
	StepCommand (const char8* category, const char8* name, int32 answer, std::vector<std::string>* runs = nullptr)
	: GCommand (category, name, u"step"), answer (answer), runs (runs)
	{}
	int32 execute (int32 keyCode) override
	{
		lastKeyCode = keyCode;
		if (runs)
			runs->push_back (getName ().text8 ());
		if (onRun)
			onRun ();
		return answer;
	}
	int32 answer;
	std::vector<std::string>* runs;
	int32 lastKeyCode = -1;
	void (*onRun) () = nullptr;
};

// Stands in for the command manager as the target of actions.
class RecordingTarget: public IActionCommandTarget
{
public:
	int32 routeMessage (FMessage* message) override
	{
		CmObject* object = message->getObject ("Action");
		auto* action = object ? static_cast<GAction*> (object) : nullptr;
		std::string entry = message->getMessageID ();
		if (action)
			entry += std::string (" ") + action->getCategory ().text8 () + "/" + action->getName ().text8 ();
		messages.push_back (entry);
		if (action)
		{
			keyCode = action->getKeyCommand ();
			menuItem = action->getObject ("CommandMenuItem");
			title = action->getTitle ().text8 ();
		}
		return answer;
	}
	std::vector<std::string> messages;
	int32 answer = 1;
	int32 keyCode = 0;
	CmObject* menuItem = nullptr;
	std::string title;
};

// Installs a recording target for the test and puts the manager back after.
class TargetTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		installed = GAction::getCommandTarget ();
		GAction::setCommandTarget (&target);
	}
	void TearDown () override { GAction::setCommandTarget (installed); }

	RecordingTarget target;
	IActionCommandTarget* installed = nullptr;
};

// French names for "Select All", "Tools" and "Command 0" to "Command 29".
inline void loadFrenchCommandNames ()
{
	std::vector<translationtest::Entry> entries = {{"Select All", {{"fr", "Tout s\xC3\xA9lectionner"}}},
	                                               {"Tools", {{"fr", "Outils"}}}};
	for (int i = 0; i < 30; i++)
		entries.push_back ({"Command " + std::to_string (i), {{"fr", "Commande " + std::to_string (i)}}});
	static const std::string file = translationtest::makeFile ({{"fr", "Fran\xC3\xA7" "ais"}}, entries, true);
	FTranslationTable* table = FTranslationTable::instance ();
	ASSERT_NE (table, nullptr);
	table->setLanguageAndLoadFile ("fr", nullptr);
	ASSERT_TRUE (table->loadMemory (file.data (), static_cast<int32> (file.size ()), true));
}

inline void unloadTranslations ()
{
	FTranslationTable::instance ()->loadTranslations (true);
}
