// The key-command memo: its texts and width, when a click opens the
// key-command editor, the order inside a pop-up, and copies.

#include "gui/controls/ukeycommandmemo.h"

#include "texttesting.h"
#include "../os/win/isolatedworld.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uctrler.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/ukeycode.h"

#include <string>
#include <vector>

namespace keycommandmemo_test {

using namespace texttest;

// A category of the tests' own, so that TearDown can remove it from the shared manager without
// touching other commands.
constexpr const char8* kCategory = "MemoTest";

// Hears the actions the command manager routes; notes whether the watched
// window was already closing then.
class ActionLog: public CmObject
{
public:
	// Returns 1 for an action it has noted and 0 for everything else, which thus counts as not
	// handled.
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("Interpret"))
			return 0;
		CmObject* object = message->getObject ("Action");
		if (!object || !object->isKindOf ("GAction"))
			return 0;
		auto* action = static_cast<GAction*> (object);
		// The names are copied because makeNarrow converts a string in place, and text8 is wanted
		// afterwards.
		String category (action->getCategory ());
		String name (action->getName ());
		category.makeNarrow ();
		name.makeNarrow ();
		actions.push_back (std::string (category.text8 ()) + "/" + name.text8 ());
		// Noted only while a window is watched, so the two lists match entry by entry only if
		// watched is set before the first action.
		if (watched)
			closingThen.push_back (watched->hasWindowFlag (UWindow::kClosing));
		return 1;
	}
	std::vector<std::string> actions;
	std::vector<bool> closingThen;
	UWindow* watched = nullptr;
};

class KeyCommandMemoTest: public TextFixture, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		TextFixture::SetUp ();
		manager = GCommandManager::instance ();
		ASSERT_NE (manager, nullptr);
		manager->addCategory (kCategory);
		// The two commands differ in what matters to a click: Bound has a key with Control, Free
		// has an empty key code.
		bound = manager->addCommand (kCategory, "Bound", u"Bound", UKeyCode (0, 140, UKeyCode::kControl));
		free = manager->addCommand (kCategory, "Free", u"Free", UKeyCode ());
		ASSERT_NE (bound, nullptr);
		ASSERT_NE (free, nullptr);
		manager->addHandler (&log);
		// The last command is process-wide: start from an empty one, put the old one back.
		savedLast = GCommand::getLastCommand ();
		GCommand empty;
		GCommand::setLastCommand (&empty);
	}
	void TearDown () override
	{
		GCommand::setLastCommand (&savedLast);
		// The manager outlives the fixture, so it must forget the log before that member is
		// destroyed.
		manager->removeHandler (&log);
		manager->removeCategory (kCategory);
		TextFixture::TearDown ();
	}
	static std::string lastCommandName ()
	{
		String name (GCommand::getLastCommand ().getName ());
		name.makeNarrow ();
		// An empty name may come back as a null pointer, from which a std::string must not be
		// built.
		return name.text8 () ? name.text8 () : "";
	}

	UController controller {1};
	GCommandManager* manager = nullptr;
	GCommand* bound = nullptr;
	GCommand* free = nullptr;
	ActionLog log;
	GCommand savedLast;
};

} // namespace keycommandmemo_test

using namespace keycommandmemo_test;

TEST_F (KeyCommandMemoTest, ShowsTheCommandAndItsKeysWithoutParenthesesSizedOnTheKeyTextAsItComes)
{
	auto* memo = new UKeyCommandMemo (URect (10, 10, 20, 30), "memo");
	// The constructor got no command. The memo has to find it by these two attributes, so they are
	// set before it is attached.
	memo->useAttributes ().setString8 ("commandCategory", kCategory, false);
	memo->useAttributes ().setString8 ("commandName", "Bound", false);
	window->addView (memo);
	memo->attachedToWindow (window);
	ASSERT_EQ (memo->getCommand (), bound) << "found by the view attributes";
	EXPECT_EQ (wide (memo->getText ()), u"MemoTest - Bound");

	String keys;
	ASSERT_TRUE (manager->getKeyText (kCategory, "Bound", keys));
	keys.makeWide ();
	std::u16string asItComes = keys.text16 ();
	ASSERT_NE (asItComes.find (u'('), std::u16string::npos) << "the manager writes parentheses";
	// The width is the label, a gap of 20 and the key text, measured with its parentheses although
	// they are not drawn. It replaces the width of 10 given above, while the left edge stays.
	int32 expected = widthIn ("label", u"MemoTest - Bound") + 20 + widthIn ("smalldata", asItComes.c_str ());
	EXPECT_EQ (memo->getFrame ().rect.getWidth (), expected);
	EXPECT_EQ (memo->getFrame ().rect.left, 10);

	paint (memo);
	std::u16string stripped;
	// Only the parentheses are dropped; the drawn key text must otherwise equal the manager's.
	for (char16 c : asItComes)
		if (c != u'(' && c != u')')
			stripped += c;
	EXPECT_EQ (device->strings (), (std::vector<std::u16string> {u"MemoTest - Bound", stripped}));

	// This constructor names the command directly, so no attributes are needed.
	auto* unbound = new UKeyCommandMemo (URect (0, 40, 10, 60), "other", kCategory, "Free");
	window->addView (unbound);
	unbound->attachedToWindow (window);
	paint (unbound);
	ASSERT_EQ (device->texts.size (), 2u);
	EXPECT_EQ (device->texts[1].text, u"Not Assigned");
	EXPECT_EQ (device->texts[1].color, UColor (9).getARGB ());
}

TEST_F (KeyCommandMemoTest, AClickOnABoundCommandNeedsAModifierThenOpensTheEditor)
{
	auto* memo = new UKeyCommandMemo (URect (0, 0, 100, 20), "memo", bound);
	window->addView (memo);
	controller.setModifiers (0);
	// The click is taken even though nothing opens, so true alone does not show that the editor
	// was asked for; the log does.
	EXPECT_TRUE (memo->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (log.actions.empty ());
	EXPECT_EQ (lastCommandName (), "");

	controller.setModifiers (UKeyCode::kShift);
	EXPECT_TRUE (memo->mouseDown (UPoint (5, 5)));
	EXPECT_EQ (log.actions, std::vector<std::string> {"File/Key Commands"});
	EXPECT_EQ (lastCommandName (), "Bound") << "the editor shows the memo's command";
	// Back to no modifier, otherwise the click on the unbound memo would not be a plain one.
	controller.setModifiers (0);

	auto* unbound = new UKeyCommandMemo (URect (0, 30, 100, 50), "other", free);
	window->addView (unbound);
	unbound->mouseDown (UPoint (5, 5));
	EXPECT_EQ (log.actions.size (), 2u) << "without a key a plain click opens it";
	EXPECT_EQ (lastCommandName (), "Free");
}

TEST_F (KeyCommandMemoTest, InsideAPopupItClosesThePopupAndThenOpensTheEditor)
{
	ASSERT_NE (gMessenger, nullptr);
	auto* popup = new UPopupWindow (URect (0, 0, 200, 50), 0, "popup");
	// The pop-up closes while the messages are delivered. This reference keeps it valid for the
	// log, which reads its flags then, and is given up at the end.
	popup->addRef ();
	auto* memo = new UKeyCommandMemo (URect (0, 0, 100, 20), "memo", free);
	popup->addView (memo);
	// Set before the click, so that the action is noted together with the state of the pop-up.
	log.watched = popup;
	EXPECT_TRUE (memo->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (log.actions.empty ()) << "nothing happens before the messages arrive";
	// Both steps wait in the messenger: the click only queues them, and delivery closes the pop-up
	// before the action is routed.
	gMessenger->deliver ();
	EXPECT_EQ (log.actions, std::vector<std::string> {"File/Key Commands"});
	EXPECT_EQ (log.closingThen, std::vector<bool> {true}) << "the pop-up closed first";
	// The log must not keep a pointer to the pop-up beyond the release below.
	log.watched = nullptr;
	popup->release ();
}

TEST_F (KeyCommandMemoTest, AMemoAndItsCopyGoInEitherOrderEachHoldingTheCommand)
{
	// Both orders are needed: if only one of the two memos held a reference, releasing that one
	// first would leave the other with a dead command, while the opposite order would still pass.
	for (bool originalFirst : {true, false})
	{
		// Added anew in each round, because the round before removed it from the manager.
		GCommand* command = manager->addCommand (kCategory, "Passing", u"Passing", UKeyCode ());
		ASSERT_NE (command, nullptr);
		auto* memo = new UKeyCommandMemo (URect (0, 0, 100, 20), "memo", kCategory, "Passing");
		auto* copy = static_cast<UKeyCommandMemo*> (memo->clone ());
		ASSERT_EQ (copy->getCommand (), command);
		// The manager lets go of the command; the memos keep it alive.
		manager->removeCommand (kCategory, "Passing");
		UKeyCommandMemo* first = originalFirst ? memo : copy;
		UKeyCommandMemo* second = originalFirst ? copy : memo;
		first->release ();
		// Reading the name through the remaining memo needs a live command, which by now only that
		// memo's reference keeps.
		String name (second->getCommand ()->getName ());
		name.makeNarrow ();
		EXPECT_STREQ (name.text8 (), "Passing");
		second->release ();
	}
}

TEST_F (KeyCommandMemoTest, TheWheelIsNotTaken)
{
	auto* memo = new UKeyCommandMemo (URect (0, 0, 100, 20), "memo", free);
	FMessage wheel ("Wheel");
	wheel.setFloat ("Distance", 1.0);
	// 0 leaves the message unhandled, so that it can go on to another receiver.
	EXPECT_EQ (memo->handleMessage (&wheel), 0);
	memo->release ();
}
