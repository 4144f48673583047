// The command manager: registration, key bindings, key commands, its own
// messages and the routing of actions through windows, handlers and the
// application.

#include "commandtesting.h"

#include "base/fattributes.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/umenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Registers commands with a manager and looks the result up again by key and by name, to check
// that commands and key bindings stay in step. addCommand binds default keys, restoreAttributes
// brings in stored bindings that may wait for their command, and performKeyCommand goes from a key
// through its binding to the command. Managers on the stack keep their own commands and bindings,
// while the command target of actions is shared by the whole process.
const UKeyCode kCtrlK (u'k', 0, UKeyCode::kControl);
const UKeyCode kAltK (u'k', 0, UKeyCode::kAlt);
const UKeyCode kCtrlP (u'p', 0, UKeyCode::kControl);
const UKeyCode kF5 (0, 44, 0);
const UKeyCode kF6 (0, 45, 0);

// Reads the names from the binding and not from a command, so it also answers for a binding whose
// command does not exist.
std::string boundName (GCommandManager& manager, const UKeyCode& key)
{
	GKeyCommand* binding = manager.findKeyCommand (key);
	return binding ? std::string (binding->getCategory ().text8 ()) + "/" + binding->getName ().text8 () : "none";
}

int32 countBindings (GCommandManager& manager, const char* category, const char* name)
{
	CmLinkedList bindings;
	manager.getKeyCommands (category, name, bindings);
	return bindings.getCount ();
}

std::u16string portable (const UKeyCode& key)
{
	String text;
	key.toString (text, false);
	text.makeWide ();
	return text.text16 ();
}

// A "Categories" tree with one category of commands, each with its key texts.
FAttributes* storedCategory (const char* category,
                             const std::vector<std::pair<const char*, std::vector<std::u16string>>>& commands)
{
	// The caller gets the reference made here; the tests hand it to a TRefHolder. The inner
	// attributes go to their parents and are not released here.
	auto* tree = new FAttributes;
	auto* group = new FAttributes;
	group->setString8 ("Name", category);
	for (auto& [name, keys] : commands)
	{
		auto* command = new FAttributes;
		command->setString8 ("Name", name);
		// A single key is stored as a plain string and several as a string list, so both forms of
		// Key can be built. With no keys, Key is left out.
		if (keys.size () == 1)
			command->setString16 ("Key", keys[0].c_str ());
		else
			for (const std::u16string& key : keys)
				command->addToStringList ("Key", key.c_str (), true);
		group->addToSubList ("Commands", command);
	}
	tree->addToSubList ("Categories", group);
	return tree;
}

} // namespace

TEST (GCommandManager, RegisteringACommandAgainAddsOnlyKeysThatAreFree)
{
	GCommandManager manager;
	GCommand* zoom = manager.addCommand ("Tools", "Zoom", u"Zoom", kCtrlK);
	ASSERT_NE (zoom, nullptr);
	// F5 is free, so the same command object comes back and now has two default keys, Ctrl+K and
	// F5.
	EXPECT_EQ (manager.addCommand ("Tools", "Zoom", u"Other", kF5), zoom);
	EXPECT_EQ (manager.countCommands (), 1);
	EXPECT_EQ (std::u16string (zoom->getTitle ().text16 ()), u"Zoom") << "the first title stays";
	EXPECT_EQ (zoom->getDefaultKeys ().size (), 2u);
	EXPECT_EQ (countBindings (manager, "Tools", "Zoom"), 2);

	ASSERT_NE (manager.addCommand ("Tools", "Pan", nullptr, kCtrlP), nullptr);
	EXPECT_EQ (manager.addCommand ("Tools", "Zoom", nullptr, kCtrlP), zoom);
	EXPECT_EQ (zoom->getDefaultKeys ().size (), 2u) << "a key another command holds is no default key";
	EXPECT_EQ (countBindings (manager, "Tools", "Zoom"), 2);
	EXPECT_EQ (boundName (manager, kCtrlP), "Tools/Pan");

	GCommand* fit = manager.addCommand ("Tools", "Fit", nullptr, kF5);
	ASSERT_NE (fit, nullptr);
	EXPECT_TRUE (fit->getDefaultKeys ().empty ()) << "a new command loses a key that is taken";
	EXPECT_FALSE (manager.hasKeyCommand ("Tools", "Fit"));

	EXPECT_EQ (manager.addCommand ("", "Fit", nullptr, UKeyCode ()), nullptr);
	EXPECT_EQ (manager.addCommand ("Tools", nullptr, nullptr, UKeyCode ()), nullptr);
	EXPECT_EQ (manager.getCategories ().getCount (), 1);

	// Resetting goes back to the default keys. Since a refused key was never entered there, Zoom
	// does not claim Ctrl+P from Pan.
	manager.resetKeyCommands ();
	EXPECT_EQ (countBindings (manager, "Tools", "Zoom"), 2);
	EXPECT_EQ (boundName (manager, kCtrlP), "Tools/Pan");
}

TEST (GCommandManager, ATableWithoutTitlesGivesTheTranslatedNames)
{
	// All names are stored before the table takes their c_str pointers; a later push_back could
	// move the strings and leave earlier pointers dangling.
	std::vector<std::string> names;
	for (int i = 0; i < 30; i++)
		names.push_back ("Command " + std::to_string (i));
	std::vector<GCommandDescription> table;
	for (int i = 0; i < 30; i++)
		table.push_back ({"Tools", names[i].c_str (), 0, 0, 0, nullptr, nullptr});
	table[3].character = 'x';
	table[3].modifiers = UKeyCode::kControl;
	table[4].character = static_cast<int8> (0xE9);  // widened with its sign
	// A title given in the table is translated just as a name is, so index 5 is expected in French
	// below.
	table[5].title = "Select All";

	loadFrenchCommandNames ();
	GCommandManager manager;
	manager.addCommands (table.data (), 30);
	manager.addCommands (table.data (), 0);
	unloadTranslations ();
	ASSERT_EQ (manager.countCommands (), 30);
	GCommandCategory* tools = manager.findCategory ("Tools");
	ASSERT_NE (tools, nullptr);
	EXPECT_EQ (std::u16string (tools->getTitle ().text16 ()), u"Outils");
	for (int i = 0; i < 30; i++)
	{
		GCommand* command = tools->getCommand (i);
		std::u16string expected = i == 5 ? u"Tout s\u00E9lectionner" : u"Commande " + std::u16string (String (std::to_string (i).c_str ()).text16 ());
		EXPECT_EQ (std::u16string (command->getTitle ().text16 ()), expected) << i;
	}
	EXPECT_EQ (boundName (manager, UKeyCode (u'X', 0, UKeyCode::kControl)), "Tools/Command 3");
	ASSERT_EQ (tools->getCommand (4)->getDefaultKeys ().size (), 1u);
	// The int8 0xE9 is -23, and as a 16-bit character that is 65536 - 23 = 65513, which is 0xFFE9
	// and not 0x00E9.
	EXPECT_EQ (tools->getCommand (4)->getDefaultKeys ()[0].character, 0xFFE9);
}

TEST (GCommandManager, AStoredBindingWaitsForItsCommandAndThenTakesTheKey)
{
	GCommandManager manager;
	ASSERT_NE (manager.addCommand ("Tools", "Pan", nullptr, kCtrlK), nullptr);
	TRefHolder<FAttributes> tree (storedCategory ("Plugin", {{"Scale", {portable (kCtrlK)}}}), false);
	EXPECT_TRUE (manager.restoreAttributes (tree));
	EXPECT_EQ (manager.countPendingKeyCommands (), 1);
	EXPECT_EQ (boundName (manager, kCtrlK), "Tools/Pan") << "waiting, not bound";

	// Registering Scale settles its waiting binding: Ctrl+K moves over from Pan, which is left
	// without a key although it had this one first. The default key F6 is bound as well, so Scale
	// ends with two keys.
	ASSERT_NE (manager.addCommand ("Plugin", "Scale", nullptr, kF6), nullptr);
	EXPECT_EQ (manager.countPendingKeyCommands (), 0);
	EXPECT_EQ (boundName (manager, kCtrlK), "Plugin/Scale") << "the stored binding replaces the other command's";
	EXPECT_EQ (boundName (manager, kF6), "Plugin/Scale") << "the own default key is free and bound";
	EXPECT_FALSE (manager.hasKeyCommand ("Tools", "Pan"));

	TRefHolder<FAttributes> later (storedCategory ("Plugin", {{"Warp", {portable (kF6)}}}), false);
	manager.restoreAttributes (later);
	manager.restoreAttributes (tree);
	EXPECT_EQ (manager.countPendingKeyCommands (), 1) << "a restore adds pending bindings only to none";
}

TEST (GCommandManager, RenamingACommandTakesItsBindingsAlong)
{
	GCommandManager manager;
	GCommand* zoom = manager.addCommand ("Tools", "Zoom", nullptr, kCtrlK);
	manager.addCommand ("Tools", "Zoom", nullptr, kF5);
	manager.addCommand ("Tools", "Aim", nullptr, kF6);
	// The rename changes the title along with the name, and both bindings are then found under the
	// new name and no longer under the old one.
	manager.renameCommand ("Tools", "Zoom", u"Zap");
	EXPECT_STREQ (zoom->getName ().text8 (), "Zap");
	EXPECT_EQ (std::u16string (zoom->getTitle ().text16 ()), u"Zap");
	EXPECT_EQ (boundName (manager, kCtrlK), "Tools/Zap");
	EXPECT_EQ (countBindings (manager, "Tools", "Zap"), 2);
	EXPECT_EQ (countBindings (manager, "Tools", "Zoom"), 0);
	manager.removeCommand ("Tools", "Zap");
	EXPECT_EQ (manager.findCommand ("Tools", "Zap"), nullptr);
	EXPECT_EQ (manager.countKeyCommands (), 1) << "its bindings went with it";
}

TEST (GCommandManager, KeyCommandsRunTheirCommandAsTheKeyCame)
{
	GCommandManager manager;
	std::vector<std::string> runs;
	auto* idle = new StepCommand ("Tools", "Idle", 0, &runs);
	auto* busy = new StepCommand ("Tools", "Busy", 1, &runs);
	ASSERT_EQ (manager.insertCommand (idle), idle);
	ASSERT_EQ (manager.insertCommand (busy), busy);
	ASSERT_TRUE (manager.addKeyCommand ("Tools", "Idle", UKeyCode (0, 0x36, 0)));
	ASSERT_TRUE (manager.addKeyCommand ("Tools", "Idle", kCtrlK));
	ASSERT_TRUE (manager.addKeyCommand ("Tools", "Idle", kAltK));
	ASSERT_TRUE (manager.addKeyCommand ("Tools", "Busy", kF5));
	ASSERT_TRUE (manager.addKeyCommand ("Tools", "Gone", kF6));

	struct Case
	{
		const char* what;
		UKeyCode key;
		bool handled;
		const char* ran;
	};
	// The result depends on more than the command's answer. Shift alone is refused without running
	// anything, though a binding for it was added above. An answer of 0 counts as not handled,
	// unless the key came with Alt.
	const Case cases[] = {
	    {"Shift alone is never a command", UKeyCode (0, 0x36, 0), false, nullptr},
	    {"nobody took it, no Alt", kCtrlK, false, "Idle"},
	    {"nobody took it, with Alt", kAltK, true, "Idle"},
	    {"done", kF5, true, "Busy"},
	    {"a binding without its command counts as handled", kF6, true, nullptr},
	    {"no binding", UKeyCode (0, 46, 0), false, nullptr},
	};
	for (const Case& c : cases)
	{
		runs.clear ();
		EXPECT_EQ (manager.performKeyCommand (c.key), c.handled) << c.what;
		EXPECT_EQ (runs, c.ran ? std::vector<std::string> {c.ran} : std::vector<std::string> {}) << c.what;
	}
	// The capital K finds the binding made with a small k, but the command receives the code of
	// the key pressed, not that of the binding.
	EXPECT_TRUE (manager.performKeyCommand (UKeyCode (u'K', 0, UKeyCode::kAlt)));
	EXPECT_EQ (idle->lastKeyCode, int32 (UKeyCode (u'K', 0, UKeyCode::kAlt).toInt ())) << "the key as it came";
}

TEST (GCommandManager, KeyTextsListTheShortcutsInOrder)
{
	ASSERT_TRUE (buildKeyNameTables ());
	GCommandManager manager;
	manager.addCommand ("File", "Save", nullptr, UKeyCode (u's', 0, UKeyCode::kControl));
	manager.addCommand ("File", "Save", nullptr, UKeyCode (0, 41, 0));
	manager.addCommand ("File", "Open", nullptr, UKeyCode (0, 40, 0));
	// An empty key registers the command without a binding, so there is no text to give and
	// getKeyText returns false.
	manager.addCommand ("File", "Close", nullptr, UKeyCode ());
	String text;
	ASSERT_TRUE (manager.getKeyText ("File", "Save", text));
	EXPECT_STREQ (text.text8 (), "(Ctrl+S, F2)");
	ASSERT_TRUE (manager.getKeyText ("File", "Open", text));
	EXPECT_STREQ (text.text8 (), "(F1)");
	EXPECT_FALSE (manager.getKeyText ("File", "Close", text));
}

namespace {

// Sends one message and returns the receiver's answer. A null category sends it without an action,
// while an empty one still makes an action. The action is released after the message, so it lives
// as long as the message refers to it.
int32 send (CmObject* receiver, const char* id, const char* category, const char* name)
{
	GAction* action = category ? new GAction (category, name) : nullptr;
	FMessage* message = new FMessage (id);
	if (action)
		message->setObject ("Action", action, false);
	int32 answer = receiver->handleMessage (message);
	message->release ();
	if (action)
		action->release ();
	return answer;
}

} // namespace

TEST_F (TargetTest, TheManagerAnswersTheAlternateKeyToggleAndPerformsPostedActions)
{
	GCommandManager manager;
	// The toggle is recognised by its name, so even an empty category gets an answer. Asking gives
	// 1 although running it then gives -1.
	for (const char* category : {"Edit", "File", "Anything", ""})
	{
		EXPECT_EQ (send (&manager, "CanInterpret", category, "Toggle Alternate Key Commands"), 1) << category;
		EXPECT_EQ (send (&manager, "Interpret", category, "Toggle Alternate Key Commands"), -1)
		    << "no alternate set is there";
	}
	EXPECT_EQ (send (&manager, "CanInterpret", "Edit", "Undo"), 0);
	EXPECT_EQ (send (&manager, "CanInterpret", nullptr, nullptr), 0);
	EXPECT_TRUE (target.messages.empty ());

	// A posted action goes on to the command target as an Interpret message, and the sender gets
	// 1.
	EXPECT_EQ (send (&manager, "PerformAction", "Edit", "Undo"), 1);
	EXPECT_EQ (target.messages, (std::vector<std::string> {"Interpret Edit/Undo"}));
	EXPECT_EQ (send (&manager, "PerformAction", nullptr, nullptr), 1) << "also without an action";
	EXPECT_EQ (send (&manager, "Other", "Edit", "Undo"), 0);
}

TEST (GCommandManager, TheProcessWideManagerIsTheCommandTarget)
{
	GCommandManager* manager = GCommandManager::instance ();
	ASSERT_NE (manager, nullptr);
	EXPECT_EQ (GAction::getCommandTarget (), static_cast<IActionCommandTarget*> (manager));
	// addRef and release both return 1, so the count does not move and a release does not end the
	// shared manager.
	EXPECT_EQ (manager->addRef (), 1u);
	EXPECT_EQ (manager->release (), 1u);
	GCommandManager other;
	EXPECT_EQ (GAction::getCommandTarget (), static_cast<IActionCommandTarget*> (manager)) << "the first made stays";
	GAction* action = new GAction ("Edit", "Toggle Alternate Key Commands");
	FMessage* message = new FMessage ("CanInterpret");
	message->setObject ("Action", action, false);
	EXPECT_EQ (manager->dispatchToHandlers (message), 1) << "it heads its own handlers";
	// A manager made on the stack answers this message when it is sent to it directly, as the test
	// before shows, but it is not entered in its own handler list.
	EXPECT_EQ (other.dispatchToHandlers (message), 0) << "another manager has no handlers";
	message->release ();
	action->release ();
}
