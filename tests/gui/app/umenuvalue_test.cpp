/*
 * Checks values whose choices are the items of a menu, and buildMenu, which gives any value a menu
 * to show. A menu value works by position or, in tag mode, by the items' tags, and the tests
 * follow how its range, text and steps come from the menu. For a plain value buildMenu makes one
 * item per integer, titled with the value's text for it; for a menu value it hands out that
 * value's own menu. In both cases the caller gets a reference to release. Showing a menu is
 * bracketed by a UMenuValueRef, whose lifetime brings the messages before and after.
 */
#include "gui/app/umenuvalue.h"

#include "base/fclassregistry.h"
#include "gui/app/uvalueproxy.h"
#include "gui/dialogs/umenu.h"

#include "gui/app/valuetesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using valuetest::Owner;
using valuetest::textOf;

namespace {

// A handler that disables every item it is asked about.
class Refuser: public CmObject
{
public:
	// Answering 0 to the menu's question about an item leaves that item disabled once the menu
	// refreshes itself.
	int32 handleMessage (FMessage*) override { return 0; }
};

// Three texts where the range's ends and 2 read as separators.
class SeparatorTexts: public UIntValue
{
public:
	SeparatorTexts () : UIntValue (0, 3) {}
	// The text depends on the current value, so an integer can be named only while the value holds
	// it. Of 0 to 3, only 1 gives an ordinary title.
	void toString (String& text) override { text = value == 1 ? u"one" : u"~-~"; }
};

// Items a, separator, b.
UMenu* makeSeparated ()
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	// The title "~-~" makes a separator, which still takes up a position: a is 0, the separator 1
	// and b 2.
	menu->appendCommandItem (u"a", 1, nullptr);
	menu->appendCommandItem (u"~-~", 0, nullptr);
	menu->appendCommandItem (u"b", 2, nullptr);
	return menu;
}

// Items 10, 20 and 30 inside a sub-menu.
UMenu* makeTagged ()
{
	UMenu* menu = new UMenu (u"m", 0, nullptr);
	UMenu* sub = new UMenu (u"sub", 0, nullptr);
	sub->appendCommandItem (u"ten", 10, nullptr);
	sub->appendCommandItem (u"twenty", 20, nullptr);
	sub->appendCommandItem (u"thirty", 30, nullptr);
	// The sub-menu is left to the menu and not released here. Its items can be found by tag from
	// the outer menu, though they aren't in its own item list.
	menu->appendItem (sub);
	return menu;
}

} // namespace

TEST (UMenuValue, WithoutMenuIsAnEmptyRangeShownAsDash)
{
	UMenuValue* value = new UMenuValue (nullptr, 0);
	// Given no menu, the value makes an empty one, so callers needn't check for null. No items
	// means a maximum of -1, below the minimum of 0.
	ASSERT_NE (value->getMenu (), nullptr);
	EXPECT_TRUE (value->getMenu ()->hasFlag (UMenuItem::kNoMnemonics));
	EXPECT_EQ (value->getMinValue (), 0);
	EXPECT_EQ (value->getMaxValue (), -1);
	EXPECT_EQ (value->getIntValue (), -1);
	EXPECT_EQ (textOf (value), u" - ");
	EXPECT_EQ (value->getSelectedItemExtraText (), nullptr);
	EXPECT_EQ (value->setText (u""), kResultFalse);
	value->release ();
}

TEST (UMenuValue, TagModeTakesTheRangeOfTheTagsAndSelectsByTag)
{
	UMenu* menu = makeTagged ();
	UMenuValue* value = new UMenuValue (menu, UMenuValue::kTagMode);
	// The value holds a reference of its own, so the test can give up its own at once.
	menu->release ();
	EXPECT_EQ (value->getMinValue (), 10);
	EXPECT_EQ (value->getMaxValue (), 30);

	Owner owner;
	value->setOwner (&owner, 0, false);
	EXPECT_EQ (value->setText (u"twenty"), kResultOk);
	EXPECT_EQ (value->getIntValue (), 20);
	EXPECT_EQ (owner.edits, 1) << "choosing by title is an edit";
	EXPECT_EQ (textOf (value), u"twenty");
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 30);
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 30) << "nothing past the last item";
	value->decrement ();
	value->decrement ();
	EXPECT_EQ (value->getIntValue (), 10);

	EXPECT_EQ (value->setText (u"Twenty"), kResultFalse) << "titles compare case-sensitively";
	EXPECT_EQ (value->getIntValue (), 10);
	// 25 lies within 10 to 30 but belongs to no item. It is kept as it is, and stepping from it
	// has no item to start from.
	value->setIntValue (25);
	EXPECT_EQ (value->getIntValue (), 25) << "a tag is not clamped";
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 25) << "no item has the tag: no step";
	value->release ();
}

TEST (UMenuValue, StepsSkipSeparators)
{
	UMenu* menu = makeSeparated ();
	UMenuValue* value = new UMenuValue (menu, 0);
	menu->release ();
	EXPECT_EQ (value->getMaxValue (), 2);
	// Goes from 0 past the separator at 1 straight to 2. Only stepping skips separators:
	// setIntValue (1) below does land on one.
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 2);
	value->increment ();
	EXPECT_EQ (value->getIntValue (), 2);
	value->decrement ();
	EXPECT_EQ (value->getIntValue (), 0);
	value->setIntValue (1);
	EXPECT_EQ (textOf (value), u" - ") << "a separator has no title to show";
	value->release ();
}

TEST (UMenuValue, PopupBracketTellsTheOwnerAndFollowsTheMenu)
{
	UMenu* menu = makeSeparated ();
	UMenuValue* value = new UMenuValue (menu, UMenuValue::kPopupMessages | UMenuValue::kRefreshBeforePopup);
	Owner owner;
	value->setOwner (&owner, 0, false);
	Refuser refuser;
	menu->getItem (0)->setHandler (&refuser, false);
	// Added after the value took its range, so the maximum is out of date until the bracket opens
	// and brings it to 3.
	menu->appendCommandItem (u"c", 3, nullptr);
	{
		// The constructor tells the owner, refreshes the menu and updates the range; the
		// destructor sends the closing message. The inner block is there to end it before the next
		// check.
		UMenuValueRef bracket (value);
		EXPECT_EQ (owner.received, std::vector<std::string> {"MenuValueBeforePopup"});
		EXPECT_EQ (value->getMaxValue (), 3) << "the range follows the menu's items";
		EXPECT_FALSE (menu->getItem (0)->isEnabled ()) << "the menu refreshed itself";
	}
	EXPECT_EQ (owner.received, (std::vector<std::string> {"MenuValueBeforePopup", "MenuValueAfterPopup"}));

	// Without the popup flag the same menu is shown with no message to the owner.
	UMenuValue* quiet = new UMenuValue (menu, 0);
	Owner other;
	quiet->setOwner (&other, 0, false);
	{
		UMenuValueRef bracket (quiet);
	}
	EXPECT_TRUE (other.received.empty ());
	quiet->release ();
	value->release ();
	menu->release ();
}

TEST (UMenuValue, CreatableByClassIdAndFoundByCast)
{
	const uint8 classId[16] = {0x53, 0x80, 0x2A, 0x71, 0x33, 0xD7, 0xEE, 0x4F,
	                           0xB1, 0xA3, 0x5C, 0xBD, 0xC1, 0x7D, 0x05, 0x32};
	TRefHolder<FUnknown> made (ClassFactory::instance ()->createInstanceByID (classId), false);
	ASSERT_NE (made.get (), nullptr);
	TRefHolder<IMenuValue> menuValue (made.get (), IMenuValue::iid);
	ASSERT_NE (menuValue.get (), nullptr);
	EXPECT_FALSE (menuValue->isTagMode ());
	menuValue->setTagMode (true);
	EXPECT_TRUE (menuValue->isTagMode ());
	EXPECT_NE (menuValue->getMenuInterface (), nullptr);
	EXPECT_NE (UMenuValue::castFrom (made.get ()), nullptr);

	UIntValue* plain = new UIntValue (0, 1);
	EXPECT_EQ (UMenuValue::castFrom (static_cast<IValue*> (plain)), nullptr);

	// A proxy stands for its target; buildMenu shows the target's own menu.
	UMenuValue* target = UMenuValue::castFrom (made.get ());
	UValueProxy* proxy = new UValueProxy (target);
	EXPECT_EQ (UMenuValue::castFrom (static_cast<IValue*> (proxy)), target);
	// castFrom looks through a proxy to its target, while castToMenuValue asks the proxy itself,
	// which is no menu value.
	EXPECT_EQ (UMenuValue::castToMenuValue (static_cast<IValue*> (proxy)), nullptr);
	UMenu* shown = buildMenu (proxy, nullptr, 0, true);
	EXPECT_EQ (shown, target->getMenu ());
	shown->release ();
	// The target is looked up at each call, so pointing the proxy at a plain value makes the same
	// cast answer null.
	proxy->setTarget (plain);
	EXPECT_EQ (UMenuValue::castFrom (static_cast<IValue*> (proxy)), nullptr);
	proxy->release ();
	plain->release ();
}

class BuildMenuTest: public valuetest::ValueFixture
{
};

TEST_F (BuildMenuTest, MakesOneItemPerIntegerAndLeavesTheValueAlone)
{
	UIntValue* value = new UIntValue (0, 2);
	value->setIntValue (1);
	watch (value);
	// Throws away the message that setting the value to 1 may have left, so that later ones could
	// only come from buildMenu.
	flushed ();
	CmObject target;
	struct Case
	{
		int32 columns;
		bool menuBreaks;
		int32 breakingItem;
	};
	// One column puts the break flag on the menu itself and on no item. Two columns for three
	// items make the first column two long, so the break falls on item 2.
	for (const Case& c : {Case {0, false, -1}, Case {1, true, -1}, Case {2, false, 2}})
	{
		UMenu* menu = buildMenu (value, &target, c.columns, false);
		ASSERT_NE (menu, nullptr);
		ASSERT_EQ (menu->countItems (), 3);
		EXPECT_EQ (menu->hasFlag (UMenuItem::kColumnBreak), c.menuBreaks);
		EXPECT_TRUE (menu->hasFlag (UMenuItem::kNoMnemonics));
		for (int32 i = 0; i < 3; i++)
		{
			UMenuItem* item = menu->getItem (i);
			EXPECT_EQ (std::u16string (item->getTitle ().text16 ()), std::u16string (1, char16 (u'0' + i)));
			EXPECT_EQ (item->getTag (), i);
			EXPECT_EQ (item->getHandler (), &target);
			EXPECT_EQ (item->isChecked (), i == 1);
			EXPECT_EQ (item->hasFlag (UMenuItem::kColumnBreak), i == c.breakingItem) << c.columns;
		}
		menu->release ();
	}
	// Naming the items must leave no trace: the value is back at 1, nothing was sent and
	// notifications are on again.
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_TRUE (flushed ().empty ()) << "naming the items sends no change";
	EXPECT_FALSE (value->hasOptionBits (UValue::kNotificationOff));

	// The last argument leaves out the check mark, even on the item of the current value.
	UMenu* unchecked = buildMenu (value, &target, 0, true);
	EXPECT_FALSE (unchecked->getItem (1)->isChecked ());
	unchecked->release ();
	EXPECT_EQ (buildMenu (nullptr, &target, 0, false), nullptr);
	value->release ();
}

TEST (BuildMenu, HidesSeparatorsAtEitherEnd)
{
	SeparatorTexts* value = new SeparatorTexts;
	UMenu* menu = buildMenu (value, nullptr, 0, true);
	// Separators at the ends are hidden, not left out, so each integer from 0 to 3 keeps its item
	// and its position.
	ASSERT_EQ (menu->countItems (), 4);
	EXPECT_TRUE (menu->getItem (0)->isHidden ());
	EXPECT_FALSE (menu->getItem (1)->isHidden ());
	EXPECT_FALSE (menu->getItem (2)->isHidden ()) << "a separator inside stays";
	EXPECT_TRUE (menu->getItem (3)->isHidden ());
	menu->release ();
	value->release ();
}

TEST (BuildMenu, AMenuValueShowsItsOwnMenuChecked)
{
	UMenu* menu = makeTagged ();
	UMenuValue* tagged = new UMenuValue (menu, UMenuValue::kTagMode);
	tagged->setIntValue (20);
	UMenu* shown = buildMenu (tagged, nullptr, 0, false);
	EXPECT_EQ (shown, menu);
	// One reference is the test's, one the tagged value's and one came from buildMenu.
	EXPECT_EQ (menu->getRefCount (), 3) << "the caller got a reference of its own";
	EXPECT_TRUE (menu->findItem (20)->isChecked ());
	shown->release ();

	// By position the own item list counts, not the flat one: index 0 is the sub-menu.
	UMenuValue* positioned = new UMenuValue (menu, 0);
	positioned->setIntValue (0);
	// Only the check marks matter here, so the returned reference is given back at once.
	buildMenu (positioned, nullptr, 0, false)->release ();
	EXPECT_FALSE (menu->getFlatItem (0)->isChecked ());
	positioned->release ();
	tagged->release ();
	menu->release ();
}
