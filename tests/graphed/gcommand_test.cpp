// Commands, macros and key bindings: titles, keys and their stored record,
// the last command, hiding, menu messages and macro runs.

#include "actiontesting.h"
#include "commandtesting.h"

#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/app/uvalue.h"
#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

#include <cstring>

// Runs commands, key bindings and macros and compares what they did with a record. In the
// TargetTest cases a command's action reaches the fixture's target, which notes each message and
// gives back an answer set by the test. Macro steps write their names into a list instead, and
// have to be registered with the process-wide manager before a macro can find them by name.
// Translations and the main processor are shared state too, so a test that sets them also puts
// them back.
TEST (GCommand, WithoutATitleItShowsTheTranslatedName)
{
	// The table is needed only while the commands are constructed. It is unloaded before the first
	// getTitle call, so the French titles below show that a title is fixed in the constructor and
	// not looked up on demand.
	loadFrenchCommandNames ();
	GCommand untitled ("Edit", "Select All", u"");
	GCommand unnamed ("Edit", "Select All", nullptr);
	GCommand titled ("Edit", "Select All", u"Everything");
	unloadTranslations ();
	EXPECT_EQ (std::u16string (untitled.getTitle ().text16 ()), u"Tout s\u00E9lectionner");
	EXPECT_EQ (std::u16string (unnamed.getTitle ().text16 ()), u"Tout s\u00E9lectionner");
	EXPECT_EQ (std::u16string (titled.getTitle ().text16 ()), u"Everything");
	EXPECT_EQ (titled.getFlags (), GCommand::kShown | GCommand::kHideable);
	EXPECT_TRUE (titled.getDefaultKeys ().empty ()) << "a zero key is no default key";
}

TEST (GKeyCommand, ALetterIsKeptInLowerCaseAndComparedByItsCanonicalCode)
{
	const uint32 ctrlS = GKeyCommand::keyCode (UKeyCode (u'S', 0, UKeyCode::kControl));
	struct Case
	{
		char16 given;
		char16 kept;
	};
	// The capital S is folded to s, but U+00C9 stays a capital, so the folding does not cover
	// every letter that has a lower case.
	for (const Case& c : {Case {u's', u's'}, Case {u'S', u's'}, Case {u'\u00C9', u'\u00C9'}})
	{
		GKeyCommand binding ("File", "Save", UKeyCode (c.given, 0, UKeyCode::kControl));
		EXPECT_EQ (binding.getKey ().character, c.kept) << int (c.given);
		EXPECT_EQ (binding.getKey ().modifiers, UKeyCode::kControl);
		if (c.kept == u's')
			EXPECT_EQ (binding.getCode (), ctrlS) << int (c.given);
	}
	// The canonical code holds the modifiers in the top byte and the capital letter plus 80 in the
	// byte below: S is 83, so that byte is 163 (0xA3), and the low 16 bits are zero.
	EXPECT_EQ (ctrlS, (uint32 (UKeyCode::kControl) << 24) | (uint32 ('S' + 80) << 16));
	GKeyCommand other ("File", "Save", UKeyCode (0, 40, 0));
	GKeyCommand elsewhere ("File", "Open", UKeyCode (u's', 0, UKeyCode::kControl));
	GKeyCommand first ("File", "Save", UKeyCode (u's', 0, UKeyCode::kControl));
	EXPECT_TRUE (first.isEqual (&other)) << "bindings of one command are equal whatever the key";
	EXPECT_FALSE (first.isEqual (&elsewhere));
	EXPECT_GT (first.compare (&elsewhere), 0) << "by category, then name";
}

namespace {

// The bytes a binding writes into an archive, and the binding read back.
std::string writeRecord (GKeyCommand& binding)
{
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_TRUE (binding.writeToStream (archive));
	}
	// The size is passed along because a record can hold zero bytes, such as the low byte of
	// U+0100, where a plain C string would end.
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

bool readRecord (const std::string& bytes, GKeyCommand& binding)
{
	std::string copy (bytes);
	FMemoryStream stream (copy.data (), static_cast<int32> (copy.size ()));
	CmOffsetArchive archive (&stream, false, nullptr);
	return binding.readFromStream (archive);
}

} // namespace

TEST (GKeyCommand, TheStoredRecordKeepsWideCharactersWithoutTheirVirtualKey)
{
	struct Case
	{
		UKeyCode key;
		uint8 bytes[3];
		UKeyCode read;
	};
	// The record ends with the character's low byte, a second byte and the modifiers. For a
	// character wider than one byte the second byte is its high byte and the modifiers gain the
	// bit 0x80, so U+20AC with modifiers 6 becomes AC 20 86. Otherwise the second byte is the
	// virtual key. There is no room for both, so the 40 of the first case comes back as 0.
	const Case cases[] = {
	    {UKeyCode (u'\u0100', 40, UKeyCode::kShift), {0x00, 0x01, 0x81}, UKeyCode (u'\u0100', 0, UKeyCode::kShift)},
	    {UKeyCode (u'\u20AC', 0, 6), {0xAC, 0x20, 0x86}, UKeyCode (u'\u20AC', 0, 6)},
	    {UKeyCode (u'k', 0, UKeyCode::kAlt), {'k', 0, UKeyCode::kAlt}, UKeyCode (u'k', 0, UKeyCode::kAlt)},
	    {UKeyCode (0, 41, UKeyCode::kControl), {0, 41, UKeyCode::kControl}, UKeyCode (0, 41, UKeyCode::kControl)},
	};
	for (const Case& c : cases)
	{
		GKeyCommand binding ("Tools", "Scale", c.key);
		std::string bytes = writeRecord (binding);
		ASSERT_GE (bytes.size (), 3u);
		EXPECT_EQ (std::memcmp (bytes.data () + bytes.size () - 3, c.bytes, 3), 0) << int (c.key.character);
		GKeyCommand read;
		ASSERT_TRUE (readRecord (bytes, read));
		EXPECT_STREQ (read.getCategory ().text8 (), "Tools");
		EXPECT_STREQ (read.getName ().text8 (), "Scale");
		EXPECT_EQ (read.getKey ().toInt (), c.read.toInt ()) << int (c.key.character);
		EXPECT_EQ (read.getCode (), GKeyCommand::keyCode (c.read));
	}
	GKeyCommand binding ("Tools", "Scale", UKeyCode (u'k', 0, 0));
	std::string bytes = writeRecord (binding);
	GKeyCommand cut;
	EXPECT_FALSE (readRecord (bytes.substr (0, bytes.size () - 1), cut)) << "a short record fails";
}

TEST_F (TargetTest, ExecutingPerformsTheActionAndRemembersTheCommand)
{
	GCommand save ("File", "Save", u"Save Song");
	target.answer = -1;
	EXPECT_EQ (save.execute (0x04000073), -1) << "the target's answer";
	EXPECT_EQ (target.messages, (std::vector<std::string> {"Interpret File/Save"}));
	EXPECT_EQ (target.keyCode, 0x04000073);
	EXPECT_EQ (target.title, "Save Song");
	// The command is remembered although the target answered -1; the answer does not decide it.
	EXPECT_STREQ (GCommand::getLastCommand ().getName ().text8 (), "Save");

	GCommand keys ("File", "Key Commands", u"Keys");
	target.answer = 1;
	EXPECT_EQ (keys.execute (0), 1);
	EXPECT_STREQ (GCommand::getLastCommand ().getName ().text8 (), "Save") << "the key-command editor is not remembered";
	EXPECT_EQ (std::u16string (GCommand::getLastCommand ().getTitle ().text16 ()), u"Save Song");

	// The target would still answer 1 here, so the -1 comes from the command itself. The two
	// messages counted below are those of Save and Key Commands.
	GCommand hidden ("Tools", "Zoom", u"Zoom");
	hidden.setShown (false);
	EXPECT_FALSE (hidden.isShown ());
	EXPECT_EQ (hidden.execute (0), -1);
	EXPECT_EQ (target.messages.size (), 2u) << "a hidden command sends nothing";
}

TEST (GCommand, OnlyHideableCommandsOutsideTheStandardOnesCanBeHidden)
{
	struct Case
	{
		const char* category;
		const char* name;
		bool hideableFlag;
		bool hideable;
	};
	// A command can be hidden when its flag is set and its category and name are not one of the
	// fixed pairs. Edit/Paste is refused while Edit/Select All is allowed, so the category alone
	// does not decide.
	const Case cases[] = {
	    {"File", "Quit", true, false},    {"Edit", "Paste", true, false}, {"File", "PageSetup", true, false},
	    {"Tools", "Zoom", false, false},  {"File", "Quit", false, false}, {"Tools", "Zoom", true, true},
	    {"Edit", "Select All", true, true},
	};
	for (const Case& c : cases)
	{
		GCommand command (c.category, c.name, u"t");
		command.setHideableFlag (c.hideableFlag);
		EXPECT_EQ (command.isHideable (), c.hideable) << c.category << "/" << c.name;
		// For a command that is not hideable this call changes nothing, and it stays shown.
		command.setShown (false);
		EXPECT_EQ (command.isShown (), !c.hideable) << c.category << "/" << c.name;
		command.setShown (true);
		EXPECT_TRUE (command.isShown ());
	}
}

TEST_F (TargetTest, MenuMessagesAskAndPerformTheCommand)
{
	GCommand zoom ("Tools", "Zoom", u"Zoom");
	CmObject item;
	struct Case
	{
		int32 targetAnswer;
		int32 canSelect;
	};
	// The target's answer is reduced to a yes or no for the menu: 1 and 2 give 1, while 0 and -1
	// both give -1.
	for (const Case& c : {Case {1, 1}, Case {0, -1}, Case {-1, -1}, Case {2, 1}})
	{
		target.answer = c.targetAnswer;
		FMessage* ask = new FMessage ("MenuCanSelect");
		ask->setObject ("MenuItem", &item, false);
		EXPECT_EQ (zoom.handleMessage (ask), c.canSelect) << c.targetAnswer;
		ask->release ();
		EXPECT_EQ (target.messages.back (), "CanInterpret Tools/Zoom");
		EXPECT_EQ (target.menuItem, &item) << "the item goes along with the action";

		FMessage* select = new FMessage ("MenuSelect");
		select->setInt64 ("Key", 7);
		EXPECT_EQ (zoom.handleMessage (select), 1) << "whatever the action answered";
		select->release ();
		EXPECT_EQ (target.messages.back (), "Interpret Tools/Zoom");
		EXPECT_EQ (target.keyCode, 7);
	}
	FMessage* other = new FMessage ("Other");
	EXPECT_EQ (zoom.handleMessage (other), 0);
	other->release ();
}

TEST_F (TargetTest, ASwitchedOnValueExecutesTheCommand)
{
	GCommand zoom ("Tools", "Zoom", u"Zoom");
	UValue value;
	zoom.objectChanged (&value, 1);
	EXPECT_TRUE (target.messages.empty ()) << "an off value does nothing";
	value.setIntValue (1);
	ASSERT_TRUE (value.hasOptionBits (UValue::kOn));
	zoom.objectChanged (&value, 1);
	EXPECT_EQ (target.messages, (std::vector<std::string> {"Interpret Tools/Zoom"}));
	zoom.objectChanged (&zoom, 1);
	EXPECT_EQ (target.messages.size (), 1u) << "only values count";
}

namespace {

// A macro of three steps in a manager of its own, with a processor that
// records the actions of the steps.
class MacroTest: public ActionTest
{
protected:
	// The steps are registered first, since the macro finds them by category and name. The numbers
	// are the steps' answers: Second starts with -1, the refusal that ends a run.
	void SetUp () override
	{
		ActionTest::SetUp ();
		manager = GCommandManager::instance ();
		first = new StepCommand ("MacroTest", "First", 1, &runs);
		second = new StepCommand ("MacroTest", "Second", -1, &runs);
		third = new StepCommand ("MacroTest", "Third", 1, &runs);
		for (GCommand* step : {first, second, third})
			ASSERT_EQ (manager->insertCommand (step), step);
		macro = new GMacroCommand ("Three", u"");
		for (const char* name : {"First", "Second", "Third"})
			ASSERT_NE (macro->addCommand ("MacroTest", name, nullptr), nullptr);
		GActionProcessorBase::setMain (&processor);
	}
	// The manager outlives this fixture, so whatever points into the fixture is withdrawn: the
	// main processor is a member here, and the registered steps write to the member runs. The
	// steps are left to the manager and not released one by one.
	void TearDown () override
	{
		GActionProcessorBase::setMain (nullptr);
		macro->release ();
		manager->removeCategory ("MacroTest");
		ActionTest::TearDown ();
	}

	GCommandManager* manager = nullptr;
	StepCommand* first = nullptr;
	StepCommand* second = nullptr;
	StepCommand* third = nullptr;
	GMacroCommand* macro = nullptr;
	std::vector<std::string> runs;
	GActionProcessor processor;
};

// recordAnAction takes no arguments and finds its journal here, so this has to be set before a
// step runs with that hook.
Journal* recordJournal = nullptr;

// The first step records an action of its own in the main processor.
void recordAnAction ()
{
	auto* operation = new JournalOperation ("step", *recordJournal);
	operation->perform (u"Step", nullptr);
	operation->release ();
}

} // namespace

TEST_F (MacroTest, AStepThatRefusesEndsTheMacro)
{
	EXPECT_EQ (macro->countCommands (), 3);
	EXPECT_EQ (macro->getCommand (1), second) << "the registered commands are the steps";
	EXPECT_EQ (macro->execute (0), -1);
	EXPECT_EQ (runs, (std::vector<std::string> {"First", "Second"})) << "the third does not run";
	EXPECT_EQ (processor.getUndoAction (), nullptr) << "nothing was recorded";

	runs.clear ();
	recordJournal = &journal;
	// Second still answers -1 and still stops the run. What turns the macro's answer from -1 into
	// 1 is the action that First records before that.
	first->onRun = &recordAnAction;
	EXPECT_EQ (macro->execute (0), 1) << "the group of the first step's action was recorded";
	EXPECT_EQ (runs, (std::vector<std::string> {"First", "Second"}));
	GAction* group = processor.getUndoAction ();
	ASSERT_NE (group, nullptr);
	EXPECT_EQ (std::u16string (group->getTitle ().text16 ()), u"Three") << "an untitled macro names the step";

	runs.clear ();
	second->answer = 1;
	third->answer = 0;
	first->onRun = nullptr;
	EXPECT_EQ (macro->execute (0), 0) << "the last step's answer";
	EXPECT_EQ (runs, (std::vector<std::string> {"First", "Second", "Third"}));
}

TEST_F (MacroTest, StepsLeaveTheMacroWithTheirCommand)
{
	GMacroCommand empty ("Empty", u"Empty");
	EXPECT_EQ (empty.execute (0), 0);
	EXPECT_FALSE (empty.canExecute (nullptr));
	EXPECT_EQ (macro->addCommand ("", "Nothing", nullptr), nullptr);
	macro->removeCommand ("MacroTest", "Second");
	EXPECT_EQ (macro->countCommands (), 2);
	EXPECT_EQ (macro->execute (0), 1);
	EXPECT_EQ (runs, (std::vector<std::string> {"First", "Third"}));
	// Category and name are compared together: Undo is not recordable under Edit but is under
	// File.
	EXPECT_FALSE (GMacroCommand::isRecordable ("Edit", "Undo"));
	EXPECT_FALSE (GMacroCommand::isRecordable ("Edit", "Redo"));
	EXPECT_TRUE (GMacroCommand::isRecordable ("Edit", "Cut"));
	EXPECT_TRUE (GMacroCommand::isRecordable ("File", "Undo"));
}
