/*
 * Checks selection by typing in a list. The selector gets keys, asks its client for a start item
 * and then for one successor after another, and reports the match, or -1 when there is none. The
 * prefix lives on between keys until idle messages find that over a second has passed, so the
 * tests replace the clock and send the idle messages themselves.
 */
#include "gui/controls/ukeyselector.h"

#include "base/fmessage.h"
#include "gui/app/ukeyrouting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keyselector_test {

// A list of texts whose current item follows the selections.
class FruitList: public UKeySelectorClient
{
public:
	explicit FruitList (std::vector<std::u16string> items, int32 current = 0) : items (std::move (items)), current (current) {}

	bool getStartItem (int32& index, int32& context, String& text) override
	{
		if (items.empty ())
			return false;
		index = current;
		// A token that the selector has to hand back unchanged; the two other callbacks check it.
		context = 77;
		text.assign (items[size_t (index)].c_str ());
		return true;
	}
	bool getNextItem (int32& index, int32 context, String& text) override
	{
		EXPECT_EQ (context, 77);
		if (items.empty ())
			return false;
		// The index comes in as the current item and leaves as the next, with a wrap: of four
		// items, 3 is followed by 0. The list never reports an end, so the selector has to notice
		// a full round.
		index = (index + 1) % int32 (items.size ());
		text.assign (items[size_t (index)].c_str ());
		return true;
	}
	void selectItem (int32 index, int32 context) override
	{
		EXPECT_EQ (context, 77);
		selected.push_back (index);
		// A failed search is recorded as -1 but leaves the current item alone, so the next search
		// starts from the same place.
		if (index >= 0)
			current = index;
	}

	std::vector<std::u16string> items;
	int32 current;
	std::vector<int32> selected;
};

// A selector on a clock the test moves.
class ClockedSelector: public UKeySelector
{
public:
	using UKeySelector::UKeySelector;
	int32 now = 5000;

protected:
	int32 currentTicks () override { return now; }
};

UKeyCode letter (char16 c, uint8 modifiers = 0)
{
	return UKeyCode (c, 0, modifiers);
}

void idle (UKeySelector& selector)
{
	FMessage message ("Idle");
	EXPECT_EQ (selector.handleMessage (&message), 1);
}

std::vector<std::u16string> fruits ()
{
	return {u"apple", u"banana", u"blueberry", u"cherry"};
}

} // namespace keyselector_test

using namespace keyselector_test;

TEST (UKeySelector, TypedLettersNarrowTheSearchUntilASecondPasses)
{
	FruitList list (fruits ());
	ClockedSelector selector (&list);
	EXPECT_TRUE (selector.onKey (letter (u'b')));
	EXPECT_EQ (list.current, 1);
	// 900 is within the second, so the prefix survives the idle message. The capital L extends it
	// to bl all the same, as case does not count.
	selector.now += 900;
	idle (selector);
	EXPECT_TRUE (selector.onKey (letter (u'L')));
	EXPECT_EQ (list.current, 2) << "bl: blueberry";
	// Just over 1000 since the last letter: the idle message now drops the prefix.
	selector.now += 1001;
	idle (selector);
	EXPECT_FALSE (selector.isTyping ());
	// A new prefix starts from the successor of the current item.
	EXPECT_TRUE (selector.onKey (letter (u'b')));
	EXPECT_EQ (list.current, 1) << "after blueberry and cherry, apple, then banana";
}

TEST (UKeySelector, AFailedSearchSelectsNothingNewAndKeepsThePrefix)
{
	FruitList list (fruits (), 1);
	ClockedSelector selector (&list);
	// The search starts behind banana, so b finds blueberry although the current item matches too.
	EXPECT_TRUE (selector.onKey (letter (u'b')));
	EXPECT_EQ (list.current, 2);
	// No item starts with bb, so the client hears -1 and the second b is not kept in the prefix.
	EXPECT_TRUE (selector.onKey (letter (u'b')));
	EXPECT_EQ (list.selected, (std::vector<int32> {2, -1}));
	EXPECT_EQ (selector.getPrefix (), (std::vector<uint8> {'b'}));
}

TEST (UKeySelector, PadKeysModifiersAndALeadingBlankAreNeverUsed)
{
	FruitList list (fruits ());
	ClockedSelector selector (&list);
	// Refused for its virtual key, although it carries the character 1.
	EXPECT_FALSE (selector.onKey (UKeyCode (u'1', kKeyNumPad0 + 1, 0)));
	EXPECT_FALSE (selector.onKey (letter (u' ')));
	for (uint8 modifiers : {UKeyCode::kControl, UKeyCode::kAlt, UKeyCode::kShift})
		EXPECT_FALSE (selector.onKey (letter (u'b', modifiers)));
	EXPECT_TRUE (list.selected.empty ());
	// A key with a modifier also ends the typing.
	EXPECT_TRUE (selector.onKey (letter (u'c')));
	EXPECT_TRUE (selector.isTyping ());
	EXPECT_FALSE (selector.onKey (letter (u'h', UKeyCode::kControl)));
	EXPECT_FALSE (selector.isTyping ());
	EXPECT_TRUE (selector.getPrefix ().empty ());
}

TEST (UKeySelector, AOneItemListSelectsNothingNew)
{
	FruitList list ({u"apple"});
	ClockedSelector selector (&list);
	// The key is taken and apple would match, but its only successor is apple itself, so the
	// client gets -1 and no prefix is begun.
	EXPECT_TRUE (selector.onKey (letter (u'a')));
	EXPECT_EQ (list.selected, (std::vector<int32> {-1}));
	EXPECT_FALSE (selector.isTyping ());
}

TEST (UKeySelector, ABlankAfterALetterBelongsToThePrefix)
{
	FruitList list ({u"x", u"red apple", u"red berry"});
	ClockedSelector selector (&list);
	// Every key must be accepted, the blank included. Only red berry starts with the whole prefix,
	// so the blank cannot have been dropped.
	for (char16 c : std::u16string (u"red b"))
		EXPECT_TRUE (selector.onKey (letter (c)));
	EXPECT_EQ (list.current, 2);
}
