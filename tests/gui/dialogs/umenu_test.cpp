/*
 * Exercises menus, their items and the menu bar: titles, ids, flags, separators, key and mnemonic
 * handling, commands, copies and the component interfaces. Most tests build a small tree of menus,
 * run one operation and read the items back. Two helpers stand in for the receiving side: a
 * handler that records messages and answers state questions, and a target that does the same
 * through the component interface. Menus and items are reference counted, and releasing the top
 * menu releases what was put into it. Commands and items without a release would carry over into
 * later tests through the shared command manager and the shared ids, so each test clears away its
 * own.
 */
#include "base/fmessage.h"
#include "base/fonetime.h"
#include "collect/cmcontainer.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/os/win/languagesettings.h"
#include "gui/os/win/uwindowsplatformmenu.h"
#include "gui/utranslator.h"
#include "gui/utranslatorsaved.h"
#include "../translationfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A handler that answers "MenuCanSelect" with a set number and notes what it
// was told.
class Handler: public CmObject
{
public:
	// Notes every message before answering. Only "MenuCanSelect" gets the set answer; anything
	// else, such as "MenuSelect", gets 1 as handled. The item pointer is kept for comparison and
	// holds no reference.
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
	// Both bases declare these three methods. Passing them on to FObject gives the object one
	// reference count, whichever base a caller uses.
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

// A missing item gives a readable text, so a failed search shows up as a failed comparison and not
// as a crash.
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

// The limit is 100 characters. A title of 100 stays whole, while one of 101 becomes 96 characters
// and three dots, 99 in all.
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

// The lowest free id is given out: 100 comes back with the first release and goes to the third
// item, although 101 is still in use. The numbers hold only if no other item is alive, so the
// other tests must release theirs.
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

// An item with a fixed state starts disabled, a plain one enabled. An item that cannot be disabled
// ignores setEnabled (false) until it is locked; the lock comes before that flag.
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

// Flat indices count the leaves in the order shown and step into a sub-menu where it stands. The
// sub-menu itself has no flat index, hence -1, but countAllItems includes it: four leaves and one
// sub-menu make 5.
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
	// Both items carry the tag 9. The inner one comes earlier in flat order, so finding "outer"
	// shows that a menu looks through its own items before it goes down.
	sub->appendCommandItem (u"inner", 9, nullptr);
	menu->appendCommandItem (u"outer", 9, nullptr);
	menu->appendCommandItem (u"~-~", 7, nullptr);
	EXPECT_EQ (titleOf (menu->findItem (9)), u"outer");
	EXPECT_EQ (titleOf (menu->findItem (3)), u"C");
	EXPECT_EQ (menu->findItem (7), nullptr) << "separators are skipped";
	EXPECT_EQ (menu->findItem (42), nullptr);
	// The search by id also finds a sub-menu as an item, not just leaves.
	EXPECT_EQ (menu->findItemById (sub->getId ()), sub);
	menu->release ();
}

// Three separators lead, one trails, and the item stands between them, so after the first clean-up
// nothing but the item is visible.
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
	// The order is now first, three separators, item, separator. The separator at index 1 has
	// something visible before and after it and returns, the one at 2 doubles it, and the one at 5
	// still trails.
	menu->cleanUp ();
	EXPECT_FALSE (menu->getItem (1)->isHidden ());
	EXPECT_TRUE (menu->getItem (2)->isHidden ());
	EXPECT_TRUE (menu->getItem (5)->isHidden ());
	menu->release ();
}

// Both sub-menus hold one hidden item. The first is hidden by the clean-up, the one with fixed
// visibility is not. The count of visible items is 1 all the same, so not being hidden is not
// enough to be counted.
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
	// An answer of 1 enables the item, 0 and -1 disable it, and 100 leaves the state as it was,
	// which is why 100 is tried with both starting states.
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
		// One update asks the handler exactly once, with the tag 5 and the item itself in the
		// message.
		ASSERT_EQ (handler.received.size (), 1u);
		EXPECT_EQ (handler.received[0], "MenuCanSelect");
		EXPECT_EQ (handler.tags[0], 5);
		EXPECT_EQ (handler.item, item);
		// The menu goes before the handler, which lives on the stack of this loop pass.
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
	// The result says that an item has this key, not that something was carried out: there is no
	// handler yet. The item was given 's' and is found by 'S', since keys are compared in
	// normalised form.
	EXPECT_TRUE (menu->performKey (UKeyCode (u'S', 0, UKeyCode::kControl)));

	Handler handler;
	item->setHandler (&handler, false);
	// The same letter with another modifier is not a match, so the handler hears nothing from this
	// call.
	EXPECT_FALSE (menu->performKey (UKeyCode (u's', 0, UKeyCode::kShift)));
	EXPECT_TRUE (menu->performKey (UKeyCode (u's', 0, UKeyCode::kControl)));
	// A key goes straight to "MenuSelect"; no "MenuCanSelect" is sent before it.
	EXPECT_EQ (handler.received, std::vector<std::string> {"MenuSelect"});

	UMenu* emptyMenu = new UMenu (u"e", 0, nullptr);
	// A menu without items disables itself on update, in contrast to the menu above, which has
	// one.
	emptyMenu->updateState ();
	EXPECT_FALSE (emptyMenu->isEnabled ());
	emptyMenu->release ();
	menu->release ();
}

// The title must be exactly "~-~". A tag and a handler do not stop an item from being a separator,
// while one added space makes an ordinary item.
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
	// kResultOk enables, kResultFalse disables, and kNotImplemented keeps the state, as the answer
	// 100 does for a handler.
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
		// select () runs the target in every case, including the one in which the update has just
		// disabled the item.
		item->select ();
		EXPECT_EQ (target->executed, static_cast<IPlugMenuItem*> (item));
		// The item holds the target through a wrapper. Once the menu is gone, just the reference
		// from new remains, and the test gives that one back.
		menu->release ();
		EXPECT_EQ (target->getRefCount (), 1) << "the wrapper goes with the item";
		target->release ();
	}
}

TEST (UMenu, ComponentsInsertSeparatorsAndItemsThroughTheInterface)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	// The list of titles ends at the null pointer, which must therefore stay last.
	const char16* titles[] = {u"a", u"b", u"c", nullptr};
	menu->appendCommandItems (titles);
	IPlugMenu* plug = nullptr;
	ASSERT_EQ (menu->queryInterface (IPlugMenu::iid, reinterpret_cast<void**> (&plug)), kResultOk);
	// A null item stands for a separator, which gives a, b, separator, c.
	EXPECT_EQ (plug->insertPlugItem (nullptr, 2), kResultOk);
	ASSERT_EQ (plug->countPlugItems (), 4);
	EXPECT_TRUE (menu->getItem (2)->isSeparator ());
	EXPECT_EQ (titleOf (menu->getItem (3)), u"c");

	// This object implements the target interface and is no menu item. The cast forces it through
	// the parameter type, and the menu has to tell the difference and refuse.
	Target foreign;
	EXPECT_EQ (plug->insertPlugItem (reinterpret_cast<IPlugMenuItem*> (static_cast<IPlugMenuTarget*> (&foreign)), 0),
	           kInvalidArgument);

	UCommandMenuItem* item = new UCommandMenuItem (u"d", 0, nullptr, nullptr, 0);
	// An index of -1 appends. The new item gets flat index 4, so the separator at 2 counts as a
	// flat item too.
	EXPECT_EQ (plug->insertPlugItem (item, -1), kResultOk);
	EXPECT_EQ (plug->getFlatPlugIndex (item), 4);
	EXPECT_EQ (std::u16string (plug->getFlatPlugItem (1)->getTitleText ()), u"b");
	// Inserting through the interface adds a reference for the menu, and removing gives that one
	// back. The caller's reference from new is untouched and has to be released separately.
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
	// The manager is shared by the whole process, so the test compares with the count at its start
	// instead of a fixed number.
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
	// Through the interface no title is passed, so the command supplies it. Index 0 puts the new
	// item before the first one, and the command found is reused, which leaves the command count
	// unchanged.
	IPlugMenuItem* again = plug->addCommand ("Edit", "Frobnicate", 0);
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (std::u16string (again->getTitleText ()), u"Frobnicate Now") << "the command's title";
	EXPECT_EQ (menu->getItem (0), UMenuItem::fromInterface (again));
	EXPECT_EQ (manager->countCommands (), before + 1);
	// An empty category or a null name gives neither an item nor a command; the menu still has its
	// two items.
	EXPECT_EQ (menu->addCommand ("", "Frobnicate", nullptr, -1), nullptr);
	EXPECT_EQ (plug->addCommand ("Edit", nullptr, -1), nullptr);
	EXPECT_EQ (menu->countItems (), 2);
	menu->release ();
	// The command would otherwise stay in the shared manager after the menu is gone.
	manager->removeCommand ("Edit", "Frobnicate");
}

TEST (UMenu, AddCommandTakesVisibilityAndTheFirstKeyFromTheCommand)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* shown = manager->addCommand ("MenuTest", "Shown", nullptr, UKeyCode (u's', 0, UKeyCode::kControl));
	// Adding the same command again binds a second key to it. The menu item must show the first,
	// Ctrl+S.
	manager->addCommand ("MenuTest", "Shown", nullptr, UKeyCode (0, 41, 0));
	GCommand* hidden = manager->addCommand ("MenuTest", "Hidden", nullptr, UKeyCode (0, 42, 0));
	GCommand* fixed = manager->addCommand ("MenuTest", "Fixed", nullptr, UKeyCode ());
	ASSERT_TRUE (shown && hidden && fixed);
	hidden->setShown (false);
	// This command is marked as not shown as well. Since it is not hideable, its item gets fixed
	// visibility and not the hidden flag.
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
		// The packed numbers are compared, not the normalised keys, so the upper-case 'S' must
		// really be stored in the item although 's' was bound.
		if (c.hasKey)
			EXPECT_EQ (key.toInt (), c.key.toInt ()) << c.name << ": the first key, a letter in upper case";
	}
	UMenuItem* quit = menu->addCommand ("File", "Quit", u"Quit", -1);
	ASSERT_NE (quit, nullptr);
	EXPECT_TRUE (quit->hasFlag (UMenuItem::kFixedVisibility)) << "a standard command";
	menu->release ();
	// Removing the category leaves its keys bound: free them for the tests after.
	manager->removeKeyCommands ("MenuTest", "Shown");
	manager->removeKeyCommands ("MenuTest", "Hidden");
	manager->removeCategory ("MenuTest");
	manager->removeCommand ("File", "Quit");
}

// A menu in a bar has the bar as its parent but no parent menu, and stays enabled even when empty,
// where a free-standing empty menu would disable itself. The lock still overrides that:
// updateState then returns false.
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

namespace {

// Puts one character per item into a string, so that a whole menu can be compared with one
// literal; '-' marks an item without a mnemonic.
std::u16string mnemonicsOf (UMenu* menu)
{
	std::u16string out;
	for (int32 i = 0; i < menu->countItems (); i++)
		out += menu->getItem (i)->getMnemonic () ? menu->getItem (i)->getMnemonic () : u'-';
	return out;
}

} // namespace

TEST (UMenu, MnemonicsTakeTheFirstLetterOrDigitNoEarlierItemTook)
{
	struct Case
	{
		std::vector<const char16*> titles;
		const char16* expected;  // '-' for none
	};
	// In the second case "Cut" takes C, "copy" finds c taken and uses o, and "Close" finds C taken
	// and uses l. The character keeps the case of the title, though the comparison ignores it. In
	// the third, the dots offer nothing and the accented letter is passed over for b.
	const Case cases[] = {
	    {{u"Open", u"Options"}, u"Op"},
	    {{u"Cut", u"copy", u"Close"}, u"Col"},  // taken letters count in upper case
	    {{u"...", u"2 Up", u"\u00dcber"}, u"-2b"},  // only ASCII letters and digits
	    {{u"a", u"A", u"~-~"}, u"a--"},
	};
	for (const Case& c : cases)
	{
		UMenu* menu = new UMenu (u"m", 0, nullptr);
		for (const char16* title : c.titles)
			menu->appendCommandItem (title, 0, nullptr);
		std::vector<UMenuItem*> items;
		for (int32 i = 0; i < menu->countItems (); i++)
			items.push_back (menu->getItem (i));
		assignMnemonics (items.data (), static_cast<int32> (items.size ()));
		EXPECT_EQ (mnemonicsOf (menu), c.expected) << std::string (String (c.expected).text8 ());
		menu->release ();
	}

	// A title that no longer has a free character loses its old mnemonic;
	// an item without mnemonics keeps none but still takes its letter.
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	UMenuItem* quiet = menu->appendCommandItem (u"Save", 0, nullptr, nullptr, UMenuItem::kNoMnemonics);
	UMenuItem* other = menu->appendCommandItem (u"S", 0, nullptr);
	// The old mnemonic is set by hand to show that it is cleared. "Save" has already taken S
	// without showing it, and the title "S" has no other letter to offer.
	other->setMnemonic (u'S');
	std::vector<UMenuItem*> items {quiet, other};
	assignMnemonics (items.data (), 2);
	EXPECT_EQ (quiet->getMnemonic (), 0);
	EXPECT_EQ (other->getMnemonic (), 0);
	menu->release ();
}

TEST (UMenu, DoubleByteMnemonicsComeFromTheUntranslatedKeyOrTheCommandName)
{
	static const std::string file = translationtest::makeFile (
	    {{"jp", "Japanese"}},
	    {{"Open", {{"jp", "\xE9\x96\x8B\xE3\x81\x8F"}}}, {"Options", {{"jp", "\xE8\xA8\xAD\xE5\xAE\x9A"}}}}, true);
	FTranslationTable* table = FTranslationTable::instance ();
	ASSERT_NE (table, nullptr);
	// From here the table can be switched to Japanese for this test. The language setting is
	// separate from the table, so it is read and put back by hand.
	TranslationTableSaved saved;
	table->setLanguageAndLoadFile ("jp", nullptr);
	ASSERT_TRUE (table->loadMemory (file.data (), static_cast<int32> (file.size ()), true));
	int32 language = LanguageSettings::instance ()->getUILanguageIndex ();
	LanguageSettings::instance ()->setUILanguageIndex (3);  // Japanese

	GCommand quit ("File", "quit");
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	// The title is the translated text, which has no ASCII letter. The letter comes from the key
	// "Open" behind it, giving O; "Options" finds O taken and gets P.
	menu->appendCommandItem (FTranslationTable::lookup (u"Open"), 0, nullptr);
	menu->appendCommandItem (FTranslationTable::lookup (u"Options"), 0, nullptr);
	menu->appendCommandItem (u"\u7d42\u4e86", 0, &quit);  // no key: the command's name
	menu->appendCommandItem (u"\u7d42", 0, nullptr);      // neither: none
	// No assignMnemonics call is made here: realize () has to do the assignment. The command name
	// "quit" supplies the Q, in upper case unlike the mnemonics taken from plain titles.
	menu->realize ();
	EXPECT_EQ (mnemonicsOf (menu), u"OPQ-") << "upper-cased, and assigned as the menu is realised";
	menu->release ();

	LanguageSettings::instance ()->setUILanguageIndex (language);
}

TEST (UMenuItem, PathsNameTheMenusUpToTheMenuBar)
{
	UMenuBar* bar = new UMenuBar;
	UMenu* file = new UMenu (u"File", 0, nullptr);
	UMenu* recent = new UMenu (u"Recent", 0, nullptr);
	UMenuItem* first = recent->appendCommandItem (u"First", 1, nullptr);
	file->appendItem (recent);
	UMenuItem* open = file->appendCommandItem (u"Open...", 2, nullptr);
	// An explicit name replaces the title in the path, so the path of this item does not depend on
	// the text shown.
	open->setName ("kOpenMenuItem");
	bar->addMenu (file);

	String path;
	// The bar appears as "/MainMenu" and each menu adds its name. Asking for the path also gives
	// an item without a name one derived from its title.
	EXPECT_TRUE (first->getPath (path));
	EXPECT_EQ (std::u16string (path.text16 ()), u"/MainMenu/File/Recent/First");
	EXPECT_EQ (std::u16string (first->getName ().text16 ()), u"First") << "the derived name is kept";
	EXPECT_TRUE (open->getPath (path));
	EXPECT_EQ (std::u16string (path.text16 ()), u"/MainMenu/File/kOpenMenuItem");
	// The search ignores case and goes by the name, not the title.
	EXPECT_EQ (file->findItemByName ("KOPENMENUITEM"), open);

	// After removal the menu is released by the test itself. The path is still written, from the
	// topmost menu down and without a leading slash, so a caller must look at the result to tell a
	// full path from a partial one.
	bar->removeMenu (file);
	EXPECT_FALSE (first->getPath (path)) << "no menu bar at the top";
	EXPECT_EQ (std::u16string (path.text16 ()), u"File/Recent/First");
	file->release ();
	bar->release ();
}

namespace {

// Refuses the items whose title starts with "x".
class NoX: public CmObjectFilter
{
public:
	// Objects that are not menu items are refused as well, since the cast gives null for them.
	bool accept (CmObject* object) override
	{
		auto* item = castToMenuItem (object);
		return item && item->getTitle ().text16 ()[0] != u'x';
	}
};

} // namespace

// Hidden items and those the filter refuses stay out of every copy, whatever the options.
// kOnlyEnabled also drops "off", and kDropEmpty drops the sub-menu "Refused", whose one item the
// filter rejects; without it that sub-menu is copied empty.
TEST (UMenu, FilteredCopiesKeepVisibleAcceptedItemsAndTheirChecks)
{
	Handler enabled;
	Handler disabled;
	disabled.answer = 0;
	UMenu* source = new UMenu (u"Source", 0, nullptr);
	source->appendCommandItem (u"a", 1, &enabled)->setChecked (true);
	source->appendCommandItem (u"hidden", 2, &enabled)->setHidden (true);
	source->appendCommandItem (u"xrefused", 3, &enabled);
	// New items start enabled and no update is made on the source here, so the copy has to ask the
	// handler to find out that this item is disabled.
	source->appendCommandItem (u"off", 4, &disabled);
	UMenu* sub = new UMenu (u"Sub", 0, nullptr);
	sub->appendCommandItem (u"b", 5, &enabled);
	source->appendItem (sub);
	UMenu* onlyRefused = new UMenu (u"Refused", 0, nullptr);
	onlyRefused->appendCommandItem (u"xc", 6, &enabled);
	source->appendItem (onlyRefused);

	struct Case
	{
		int32 options;
		std::u16string titles;  // of the copy's items, sub-menus as [..]
	};
	const Case cases[] = {
	    {0, u"a off Sub[b ] Refused[] "},
	    {UMenu::kOnlyEnabled, u"a Sub[b ] Refused[] "},
	    {UMenu::kOnlyEnabled | UMenu::kDropEmpty, u"a Sub[b ] "},
	};
	// The function object is captured by reference, which lets it call itself for the sub-menus.
	std::function<std::u16string (UMenu*)> describe = [&] (UMenu* menu) {
		std::u16string out;
		for (int32 i = 0; i < menu->countItems (); i++)
		{
			UMenuItem* item = menu->getItem (i);
			out += item->getTitle ().text16 ();
			if (UMenu* inner = item->getSubMenu ())
				out += u"[" + describe (inner) + u"]";
			out += u" ";
		}
		return out;
	};
	NoX filter;
	for (const Case& c : cases)
	{
		UMenu* copy = UMenu::createFilteredCopy (source, UMenuItem::kNoCleanUp, c.options, &filter);
		ASSERT_NE (copy, nullptr);
		EXPECT_EQ (describe (copy), c.titles) << c.options;
		EXPECT_TRUE (copy->hasFlag (UMenuItem::kNoCleanUp));
		EXPECT_EQ (std::u16string (copy->getTitle ().text16 ()), u"Source");
		EXPECT_TRUE (copy->getItem (0)->isChecked ());
		EXPECT_EQ (copy->getItem (0)->getHandler (), &enabled);
		// The copy makes its own items but shares the handlers, so a choice in the copy reaches
		// the same receiver.
		EXPECT_NE (copy->getItem (0), source->getItem (0)) << "new items";
		copy->release ();
	}
	UMenu* empty = new UMenu (u"Empty", 0, nullptr);
	// With kDropEmpty an empty source gives null instead of an empty menu, so callers that pass
	// this option must check the result.
	EXPECT_EQ (UMenu::createFilteredCopy (empty, 0, UMenu::kDropEmpty, nullptr), nullptr);
	empty->release ();
	source->release ();
}

// Runs both orders of release, since either menu may be the one that lives longer. A clone shares
// the items and carries the same id as its source, but the id belongs to the source.
TEST (UMenu, ClonesShareItemsWithReferencesOfTheirOwnAndReturnNoId)
{
	for (bool cloneFirst : {true, false})
	{
		Handler handler;
		UMenu* source = new UMenu (u"m", 0, nullptr);
		UMenuItem* item = source->appendCommandItem (u"a", 1, &handler);
		// The extra reference keeps the item alive after both menus are gone, so that its count
		// can be read at the end.
		item->addRef ();
		UMenu* clone = castToMenu (source->clone ());
		ASSERT_NE (clone, nullptr);
		EXPECT_EQ (clone->getId (), source->getId ());
		EXPECT_EQ (clone->getItem (0), item);
		uint32 sharedId = source->getId ();

		(cloneFirst ? clone : source)->release ();
		UMenu* survivor = cloneFirst ? source : clone;
		EXPECT_EQ (std::u16string (survivor->getItem (0)->getTitle ().text16 ()), u"a");
		// A new item takes the lowest free id. If the clone had given back the shared one, this
		// item could receive an id that the source still uses.
		UMenuItem* probe = new UCommandMenuItem (u"p", 0, nullptr, nullptr, 0);
		if (cloneFirst)
			EXPECT_NE (probe->getId (), sharedId) << "the clone gave back no id in use";
		probe->release ();
		survivor->release ();
		// Only the reference added by the test is left. A lower count would mean that one menu had
		// released the other's reference too.
		EXPECT_EQ (item->getRefCount (), 1) << "each menu released its own reference once";
		item->release ();
	}
}

namespace {

// A component that makes an item through the class factory's interface,
// hands it to a menu and lets go of its own reference.
class PlugIn
{
public:
	// The component's own reference is dropped after the insertion, so the item lives on only
	// through the one that insertPlugItem added.
	void fill (IPlugMenu* menu)
	{
		auto* item = new UCommandMenuItem (nullptr, 0, nullptr, nullptr, 0);
		IPlugMenuItem* plugItem = item;
		plugItem->setTitleText (u"From plug-in");
		plugItem->setTag (42);
		menu->insertPlugItem (plugItem, -1);
		plugItem->release ();
	}
};

} // namespace

TEST (UMenu, AnItemAPlugInInsertedAndReleasedStaysWithTheMenu)
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	PlugIn plugIn;
	plugIn.fill (menu);
	IPlugMenuItem* found = static_cast<IPlugMenu*> (menu)->findPlugItem (42);
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (std::u16string (found->getTitleText ()), u"From plug-in");
	// A count of 1 rules out both errors at once: a reference that was never taken and one that
	// was never given back.
	EXPECT_EQ (UMenuItem::fromInterface (found)->getRefCount (), 1) << "the menu's reference";
	EXPECT_EQ (static_cast<IPlugMenu*> (menu)->getFlatPlugIndex (found), 0);
	menu->release ();
}

namespace {

// A component handed a sub-menu, which tries to put that menu and the menu
// above it into the sub-menu through the interfaces it was given.
class LoopingPlugIn
{
public:
	// First the menu is offered to itself, then its parent is offered to it, each as an item
	// obtained from queryInterface. Those two references are released at the end. The parent
	// pointer is just borrowed and is not released.
	void fill (IPlugMenu* menu)
	{
		IPlugMenuItem* self = nullptr;
		ASSERT_EQ (menu->queryInterface (IPlugMenuItem::iid, reinterpret_cast<void**> (&self)), kResultOk);
		answers.push_back (menu->insertPlugItem (self, -1));
		IPlugMenu* parent = self->getParentPlugMenu ();
		ASSERT_NE (parent, nullptr);
		IPlugMenuItem* parentItem = nullptr;
		ASSERT_EQ (parent->queryInterface (IPlugMenuItem::iid, reinterpret_cast<void**> (&parentItem)), kResultOk);
		answers.push_back (menu->insertPlugItem (parentItem, 0));
		parentItem->release ();
		self->release ();
	}
	std::vector<tresult> answers;
};

} // namespace

TEST (UMenu, AMenuGoesNeitherIntoItselfNorIntoOneOfItsSubMenus)
{
	UMenu* sub = nullptr;
	UMenu* menu = makeNested (sub);
	UMenu* inner = new UMenu (u"Inner", 0, nullptr);
	inner->appendCommandItem (u"E", 5, nullptr);
	sub->appendItem (inner);
	// Both numbers are taken before the attempts. The tree holds seven items: the five of
	// makeNested, the inner menu and E.
	const int32 count = menu->countAllItems ();
	const uint32 refs = menu->getRefCount ();

	LoopingPlugIn plugIn;
	plugIn.fill (inner);
	EXPECT_EQ (plugIn.answers, (std::vector<tresult>{kInvalidArgument, kInvalidArgument}));

	// The same through the menu's own insertion: refused, the handed reference released.
	for (UMenu* looped : {inner, sub, menu})
	{
		// insertItem takes over the reference it is given, even when it refuses. The added one
		// makes up for that, and the unchanged count below shows that it was released.
		looped->addRef ();
		EXPECT_EQ (inner->insertItem (looped, -1), nullptr) << (titleOf (looped) == u"Top" ? "top" : "below");
	}
	EXPECT_EQ (menu->getRefCount (), refs);
	EXPECT_EQ (menu->countAllItems (), count);
	EXPECT_EQ (titleOf (menu->findItem (5)), u"E");

	// A menu of its own goes anywhere.
	UMenu* other = new UMenu (u"Other", 0, nullptr);
	EXPECT_EQ (inner->insertItem (other, -1), other);
	menu->release ();
}

// A menu placed in two menus keeps only the last as its parent; a cycle through
// the first must be refused all the same.
TEST (UMenu, AMenuInTwoMenusClosesNoCycleThroughEither)
{
	UMenu* first = new UMenu (u"First", 0, nullptr);
	UMenu* second = new UMenu (u"Second", 0, nullptr);
	UMenu* shared = new UMenu (u"Shared", 0, nullptr);
	shared->appendCommandItem (u"E", 5, nullptr);
	first->appendItem (shared);
	// Each menu takes over one reference, so a second is needed before the same menu goes into a
	// second place.
	shared->addRef ();
	second->appendItem (shared);
	ASSERT_EQ (shared->getParentMenu (), second);

	// From the shared menu the parent pointer leads to second alone. Refusing first therefore
	// needs a search through the items of the menu being inserted, which finds shared inside it.
	for (UMenu* looped : {first, second})
	{
		looped->addRef ();
		EXPECT_EQ (shared->insertItem (looped, -1), nullptr) << (looped == first ? "first" : "second");
	}
	EXPECT_EQ (shared->countItems (), 1);
	// Each release gives back one of the two references to the shared menu; the later one frees
	// it.
	first->release ();
	second->release ();
}

TEST (UMenu, PopupInterfaceIsAnsweredUnderItsIdentifier)
{
	// The identifier is written out byte by byte, so the test fails if the value built into the
	// menu ever changes. Components compiled against it rely on these bytes.
	const uint8 bytes[16] = {0xE1, 0xA5, 0x7A, 0xCD, 0x7D, 0x8C, 0x41, 0x43,
	                         0xAA, 0x35, 0xED, 0x30, 0x19, 0x17, 0x1C, 0x07};
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	IPlugPopupMenu* popup = nullptr;
	ASSERT_EQ (menu->queryInterface (bytes, reinterpret_cast<void**> (&popup)), kResultOk);
	EXPECT_EQ (popup, static_cast<IPlugPopupMenu*> (menu));
	// An empty menu returns at once with kResultFalse, so the call needs no window and no user.
	EXPECT_EQ (popup->popUp (0, 0, -1, nullptr, UMenu::kNoPreselect), kResultFalse) << "an empty menu chooses nothing";
	popup->release ();
	menu->release ();
}

TEST (UMenu, AddCommandShowsTheFirstKeyAndFollowsTheHideMark)
{
	GCommandManager* manager = GCommandManager::instance ();
	struct Case
	{
		const char8* category;
		const char8* name;
		bool hideable;
		bool shown;
		uint32 itemFlags;  // of kHidden and kFixedVisibility
	};
	// Without the hideable mark an item gets fixed visibility. With it, the shown mark decides on
	// the hidden flag. "File Save" and "Edit Paste" are marked hideable and not shown, yet keep
	// fixed visibility: for standard commands the marks do not count.
	const Case cases[] = {
	    {"HideTest", "Plain", false, true, UMenuItem::kFixedVisibility},  // no hideable mark
	    {"HideTest", "Shown", true, true, 0},
	    {"HideTest", "NotShown", true, false, UMenuItem::kHidden},
	    {"File", "Save", true, false, UMenuItem::kFixedVisibility},  // a standard command
	    {"Edit", "Paste", true, false, UMenuItem::kFixedVisibility},
	};
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	for (const Case& c : cases)
	{
		GCommand* command = manager->addCommand (c.category, c.name, nullptr, UKeyCode ());
		ASSERT_NE (command, nullptr) << c.name;
		// Both marks are set explicitly, so the result does not depend on what a new command
		// starts with or on a command that already existed.
		command->setHideableFlag (c.hideable);
		command->setShownFlag (c.shown);
		UMenuItem* item = menu->addCommand (c.category, c.name, nullptr, -1);
		ASSERT_NE (item, nullptr);
		EXPECT_EQ (item->getFlags () & (UMenuItem::kHidden | UMenuItem::kFixedVisibility), c.itemFlags) << c.name;
		UKeyCode none;
		EXPECT_FALSE (item->getKeyCode (none)) << "no key bound";
	}

	ASSERT_NE (manager->addCommand ("HideTest", "Store", nullptr, UKeyCode ()), nullptr);
	// The order of the two calls matters: Ctrl+S is bound first and is the one the item must show.
	ASSERT_TRUE (manager->addKeyCommand ("HideTest", "Store", UKeyCode (u's', 0, UKeyCode::kControl)));
	ASSERT_TRUE (manager->addKeyCommand ("HideTest", "Store", UKeyCode (u't', 0, UKeyCode::kControl)));
	OneTimeProcedure::runStartup (50);  // the translated key names, as the program starts
	UMenuItem* store = menu->addCommand ("HideTest", "Store", u"Store", -1);
	UKeyCode key;
	ASSERT_TRUE (store->getKeyCode (key));
	EXPECT_TRUE (key.isEqual (UKeyCode (u'S', 0, UKeyCode::kControl)));
	// The text for display is the title, a tab and the key's text, built from the item's key and
	// not stored in the title itself.
	String shown;
	buildItemTitle (store, shown);
	EXPECT_EQ (std::u16string (shown.text16 ()), u"Store\tCtrl+S") << "the first key bound";
	EXPECT_TRUE (menu->performKey (UKeyCode (u's', 0, UKeyCode::kControl)));
	menu->release ();
	// The category's keys stay bound when it goes: Ctrl+S and Ctrl+T are freed first.
	manager->removeKeyCommands ("HideTest", "Store");
	manager->removeCategory ("HideTest");
	manager->removeCommand ("File", "Save");
	manager->removeCommand ("Edit", "Paste");
}
