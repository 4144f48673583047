#include "base/fmessage.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A handler that answers "MenuCanSelect" with a set number and notes what it
// was told.
class Handler: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		received.push_back (message->getMessageID ());
		tags.push_back (message->getInt64 ("Tag"));
		item = message->getObject ("MenuItem");
		return message->isMessage ("MenuCanSelect") ? answer : 1;
	}
	int32 answer = 1;
	std::vector<std::string> received;
	std::vector<int64> tags;
	CmObject* item = nullptr;
};

// A component's menu target.
class Target: public FObject, public IPlugMenuTarget
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	tresult execute (IPlugMenuItem* item) override
	{
		executed = item;
		return kResultOk;
	}
	tresult update (IPlugMenuItem*) override { return answer; }
	tresult answer = kResultOk;
	IPlugMenuItem* executed = nullptr;
};

std::u16string titleOf (UMenuItem* item)
{
	return item ? std::u16string (item->getTitle ().text16 ()) : u"<none>";
}

// [A, sub [B, C], D], tags 1 to 4 in that order.
UMenu* makeNested (UMenu*& sub)
{
	UMenu* menu = new UMenu (u"Top", 0, nullptr);
	menu->appendCommandItem (u"A", 1, nullptr);
	sub = new UMenu (u"Sub", 0, nullptr);
	sub->appendCommandItem (u"B", 2, nullptr);
	sub->appendCommandItem (u"C", 3, nullptr);
	menu->appendItem (sub);
	menu->appendCommandItem (u"D", 4, nullptr);
	return menu;
}

} // namespace

TEST (UMenuItem, LongTitlesAreCutTo96CharactersAndDots)
{
	std::u16string hundred (100, u'x');
	std::u16string longer (101, u'y');
	UMenuItem* whole = new UCommandMenuItem (hundred.c_str (), 0, nullptr, nullptr, 0);
	UMenuItem* cut = new UCommandMenuItem (longer.c_str (), 0, nullptr, nullptr, 0);
	EXPECT_EQ (titleOf (whole), hundred);
	EXPECT_EQ (titleOf (cut), std::u16string (96, u'y') + u"...");
	whole->release ();
	cut->release ();
}

TEST (UMenuItem, IdsStartAt100AndAreReused)
{
	UMenuItem* first = new UCommandMenuItem (u"a", 0, nullptr, nullptr, 0);
	UMenuItem* second = new UCommandMenuItem (u"b", 0, nullptr, nullptr, 0);
	EXPECT_EQ (first->getId (), 100u);
	EXPECT_EQ (second->getId (), 101u);
	first->release ();
	UMenuItem* third = new UCommandMenuItem (u"c", 0, nullptr, nullptr, 0);
	EXPECT_EQ (third->getId (), 100u);
	second->release ();
	third->release ();
}

TEST (UMenuItem, EnabledStateFollowsTheFixedAndCannotDisableFlags)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	UMenuItem* plain = menu->appendCommandItem (u"a", 0, nullptr);
	UMenuItem* fixed = menu->appendCommandItem (u"b", 0, nullptr, nullptr, UMenuItem::kFixedState);
	EXPECT_TRUE (plain->isEnabled ());
	EXPECT_FALSE (fixed->isEnabled ());

	UMenuItem* sticky = menu->appendCommandItem (u"c", 0, nullptr, nullptr, UMenuItem::kCannotDisable);
	sticky->setEnabled (false);
	EXPECT_TRUE (sticky->isEnabled ());
	sticky->setFlag (UMenuItem::kLocked, true);
	sticky->setEnabled (false);
	EXPECT_FALSE (sticky->isEnabled ());
	menu->release ();
}

TEST (UMenu, FlatIndicesWalkSubMenusInPlace)
{
	UMenu* sub = nullptr;
	UMenu* menu = makeNested (sub);
	ASSERT_EQ (menu->countFlatItems (), 4);
	const char16* expected[] = {u"A", u"B", u"C", u"D"};
	for (int32 i = 0; i < 4; i++)
	{
		UMenuItem* item = menu->getFlatItem (i);
		EXPECT_EQ (titleOf (item), expected[i]);
		EXPECT_EQ (menu->getFlatIndex (item), i);
	}
	EXPECT_EQ (menu->getFlatItem (4), nullptr);
	EXPECT_EQ (menu->getFlatItem (-1), nullptr);
	EXPECT_EQ (menu->getFlatIndex (sub), -1);
	EXPECT_EQ (menu->getItem (1), sub);
	EXPECT_EQ (menu->countAllItems (), 5);
	menu->release ();
}

TEST (UMenu, FindItemSearchesOwnItemsBeforeSubMenus)
{
	UMenu* sub = nullptr;
	UMenu* menu = makeNested (sub);
	sub->appendCommandItem (u"inner", 9, nullptr);
	menu->appendCommandItem (u"outer", 9, nullptr);
	menu->appendCommandItem (u"~-~", 7, nullptr);
	EXPECT_EQ (titleOf (menu->findItem (9)), u"outer");
	EXPECT_EQ (titleOf (menu->findItem (3)), u"C");
	EXPECT_EQ (menu->findItem (7), nullptr) << "separators are skipped";
	EXPECT_EQ (menu->findItem (42), nullptr);
	EXPECT_EQ (menu->findItemById (sub->getId ()), sub);
	menu->release ();
}

TEST (UMenu, CleanUpHidesLeadingDoubledAndTrailingSeparators)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	UMenuItem* item = menu->appendCommandItem (u"item", 0, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	menu->cleanUp ();
	for (int32 i = 0; i < menu->countItems (); i++)
		EXPECT_EQ (menu->getItem (i)->isHidden (), menu->getItem (i) != item) << "item " << i;

	// A hidden separator comes back once a visible item precedes it.
	menu->insertCommandItem (0, u"first", 0, nullptr);
	menu->cleanUp ();
	EXPECT_FALSE (menu->getItem (1)->isHidden ());
	EXPECT_TRUE (menu->getItem (2)->isHidden ());
	EXPECT_TRUE (menu->getItem (5)->isHidden ());
	menu->release ();
}

TEST (UMenu, CleanUpHidesSubMenusWithoutVisibleItemsUnlessFixed)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	menu->appendCommandItem (u"item", 0, nullptr);
	UMenu* empty = new UMenu (u"empty", 0, nullptr);
	empty->appendCommandItem (u"hidden", 0, nullptr)->setHidden (true);
	menu->appendItem (empty);
	UMenu* fixed = new UMenu (u"fixed", UMenuItem::kFixedVisibility, nullptr);
	fixed->appendCommandItem (u"hidden", 0, nullptr)->setHidden (true);
	menu->appendItem (fixed);
	menu->cleanUp ();
	EXPECT_TRUE (empty->isHidden ());
	EXPECT_FALSE (fixed->isHidden ());
	EXPECT_EQ (menu->countVisibleItems (), 1);
	menu->release ();
}

TEST (UCommandMenuItem, HandlerDecidesTheEnabledState)
{
	struct Case
	{
		int32 answer;
		bool before;
		bool expected;
	};
	const Case cases[] = {{1, false, true}, {0, true, false}, {-1, true, false}, {100, true, true}, {100, false, false}};
	for (const Case& c : cases)
	{
		Handler handler;
		handler.answer = c.answer;
		UMenu* menu = new UMenu (u"m", 0, nullptr);
		UMenuItem* item = menu->appendCommandItem (u"a", 5, &handler);
		item->setEnabled (c.before);
		menu->updateState ();
		EXPECT_EQ (item->isEnabled (), c.expected) << "answer " << c.answer;
		ASSERT_EQ (handler.received.size (), 1u);
		EXPECT_EQ (handler.received[0], "MenuCanSelect");
		EXPECT_EQ (handler.tags[0], 5);
		EXPECT_EQ (handler.item, item);
		menu->release ();
	}
}

TEST (UCommandMenuItem, WithoutHandlerItIsDisabledAndChoosingDoesNothing)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	UMenuItem* item = menu->appendCommandItem (u"a", 0, nullptr);
	item->setKeyCode (UKeyCode (u's', 0, UKeyCode::kControl));
	menu->updateState ();
	EXPECT_FALSE (item->isEnabled ());
	EXPECT_TRUE (menu->isEnabled ()) << "a menu with items enables itself";
	EXPECT_TRUE (menu->performKey (UKeyCode (u'S', 0, UKeyCode::kControl)));

	Handler handler;
	item->setHandler (&handler, false);
	EXPECT_FALSE (menu->performKey (UKeyCode (u's', 0, UKeyCode::kShift)));
	EXPECT_TRUE (menu->performKey (UKeyCode (u's', 0, UKeyCode::kControl)));
	EXPECT_EQ (handler.received, std::vector<std::string> {"MenuSelect"});

	UMenu* emptyMenu = new UMenu (u"e", 0, nullptr);
	emptyMenu->updateState ();
	EXPECT_FALSE (emptyMenu->isEnabled ());
	emptyMenu->release ();
	menu->release ();
}

TEST (UCommandMenuItem, SeparatorIsTheTitleAlone)
{
	Handler handler;
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	UMenuItem* separator = menu->appendCommandItem (u"~-~", 12, &handler);
	UMenuItem* other = menu->appendCommandItem (u"~-~ ", 0, nullptr);
	EXPECT_TRUE (separator->isSeparator ());
	EXPECT_EQ (separator->getType (), IPlugMenuItem::kSeparator);
	EXPECT_FALSE (other->isSeparator ());
	EXPECT_EQ (menu->getType (), IPlugMenuItem::kSubMenu);
	menu->release ();
}

TEST (UPluginMenuTarget, TargetAnswersBecomeItemStates)
{
	struct Case
	{
		tresult answer;
		bool before;
		bool expected;
	};
	const Case cases[] = {{kResultOk, false, true}, {kNotImplemented, true, true}, {kNotImplemented, false, false},
	                      {kResultFalse, true, false}};
	for (const Case& c : cases)
	{
		Target* target = new Target;
		target->answer = c.answer;
		UMenu* menu = new UMenu (u"m", 0, nullptr);
		UMenuItem* item = menu->appendCommandItem (u"a", 0, nullptr);
		ASSERT_EQ (item->setTarget (target), kResultOk);
		EXPECT_EQ (item->getTarget (), target);
		item->setEnabled (c.before);
		menu->updateState ();
		EXPECT_EQ (item->isEnabled (), c.expected) << "answer " << c.answer;
		item->select ();
		EXPECT_EQ (target->executed, static_cast<IPlugMenuItem*> (item));
		menu->release ();
		EXPECT_EQ (target->getRefCount (), 1) << "the wrapper goes with the item";
		target->release ();
	}
}

TEST (UMenu, ComponentsInsertSeparatorsAndItemsThroughTheInterface)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	const char16* titles[] = {u"a", u"b", u"c", nullptr};
	menu->appendCommandItems (titles);
	IPlugMenu* plug = nullptr;
	ASSERT_EQ (menu->queryInterface (IPlugMenu::iid, reinterpret_cast<void**> (&plug)), kResultOk);
	EXPECT_EQ (plug->insertPlugItem (nullptr, 2), kResultOk);
	ASSERT_EQ (plug->countPlugItems (), 4);
	EXPECT_TRUE (menu->getItem (2)->isSeparator ());
	EXPECT_EQ (titleOf (menu->getItem (3)), u"c");

	Target foreign;
	EXPECT_EQ (plug->insertPlugItem (reinterpret_cast<IPlugMenuItem*> (static_cast<IPlugMenuTarget*> (&foreign)), 0),
	           kInvalidArgument);

	UCommandMenuItem* item = new UCommandMenuItem (u"d", 0, nullptr, nullptr, 0);
	EXPECT_EQ (plug->insertPlugItem (item, -1), kResultOk);
	EXPECT_EQ (plug->getFlatPlugIndex (item), 4);
	EXPECT_EQ (std::u16string (plug->getFlatPlugItem (1)->getTitleText ()), u"b");
	EXPECT_EQ (plug->removePlugItem (item), kResultOk);
	EXPECT_EQ (item->getRefCount (), 1) << "the caller's own reference stays";
	item->release ();
	plug->release ();
	menu->release ();
}

TEST (UMenu, AddCommandFindsOrMakesTheCommandAsHandler)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	GCommandManager* manager = GCommandManager::instance ();
	int32 before = manager->countCommands ();
	UMenuItem* made = menu->addCommand ("Edit", "Frobnicate", u"Frobnicate Now", -1, 3);
	ASSERT_NE (made, nullptr);
	GCommand* command = manager->findCommand ("Edit", "Frobnicate");
	ASSERT_NE (command, nullptr) << "a missing command is made";
	EXPECT_EQ (manager->countCommands (), before + 1);
	EXPECT_STREQ (command->getTitle ().text8 (), "Frobnicate Now");
	EXPECT_EQ (made->getHandler (), command);
	EXPECT_EQ (made->getTag (), 3);
	EXPECT_FALSE (made->hasFlag (UMenuItem::kFixedVisibility)) << "a command users may hide";

	IPlugMenu* plug = menu;
	IPlugMenuItem* again = plug->addCommand ("Edit", "Frobnicate", 0);
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (std::u16string (again->getTitleText ()), u"Frobnicate Now") << "the command's title";
	EXPECT_EQ (menu->getItem (0), UMenuItem::fromInterface (again));
	EXPECT_EQ (manager->countCommands (), before + 1);
	EXPECT_EQ (menu->addCommand ("", "Frobnicate", nullptr, -1), nullptr);
	EXPECT_EQ (plug->addCommand ("Edit", nullptr, -1), nullptr);
	EXPECT_EQ (menu->countItems (), 2);
	menu->release ();
	manager->removeCommand ("Edit", "Frobnicate");
}

TEST (UMenu, AddCommandTakesVisibilityAndTheFirstKeyFromTheCommand)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* shown = manager->addCommand ("MenuTest", "Shown", nullptr, UKeyCode (u's', 0, UKeyCode::kControl));
	manager->addCommand ("MenuTest", "Shown", nullptr, UKeyCode (0, 41, 0));
	GCommand* hidden = manager->addCommand ("MenuTest", "Hidden", nullptr, UKeyCode (0, 42, 0));
	GCommand* fixed = manager->addCommand ("MenuTest", "Fixed", nullptr, UKeyCode ());
	ASSERT_TRUE (shown && hidden && fixed);
	hidden->setShown (false);
	fixed->setHideableFlag (false);
	fixed->setShown (false);
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	struct Case
	{
		const char* name;
		uint32 flags;
		bool hasKey;
		UKeyCode key;
	};
	const Case cases[] = {
	    {"Shown", 0, true, UKeyCode (u'S', 0, UKeyCode::kControl)},
	    {"Hidden", UMenuItem::kHidden, true, UKeyCode (0, 42, 0)},
	    {"Fixed", UMenuItem::kFixedVisibility, false, UKeyCode ()},
	};
	for (const Case& c : cases)
	{
		UMenuItem* item = menu->addCommand ("MenuTest", c.name, nullptr, -1);
		ASSERT_NE (item, nullptr) << c.name;
		EXPECT_EQ (item->getFlags () & (UMenuItem::kHidden | UMenuItem::kFixedVisibility), c.flags) << c.name;
		UKeyCode key;
		EXPECT_EQ (item->getKeyCode (key), c.hasKey) << c.name;
		if (c.hasKey)
			EXPECT_EQ (key.toInt (), c.key.toInt ()) << c.name << ": the first key, a letter in upper case";
	}
	UMenuItem* quit = menu->addCommand ("File", "Quit", u"Quit", -1);
	ASSERT_NE (quit, nullptr);
	EXPECT_TRUE (quit->hasFlag (UMenuItem::kFixedVisibility)) << "a standard command";
	menu->release ();
	manager->removeCategory ("MenuTest");
	manager->removeCommand ("File", "Quit");
}

TEST (UMenuBar, KeepsItsMenusAndTheirStateIsTheirOwn)
{
	UMenuBar* bar = new UMenuBar;
	UMenu* empty = new UMenu (u"File", 0, nullptr);
	bar->addMenu (empty);
	ASSERT_EQ (bar->countMenus (), 1);
	EXPECT_EQ (bar->getMenu (0), empty);
	EXPECT_EQ (bar->getMenu (1), nullptr);
	EXPECT_EQ (empty->getParent (), bar);
	EXPECT_EQ (empty->getParentMenu (), nullptr);
	empty->updateState ();
	EXPECT_TRUE (empty->isEnabled ()) << "a menu of a bar does not disable itself for lack of items";
	empty->setFlag (UMenuItem::kLocked, true);
	EXPECT_FALSE (empty->updateState ());
	EXPECT_FALSE (empty->hasSelectableItem ());
	bar->release ();
}
