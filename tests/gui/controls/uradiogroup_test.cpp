/*
 * Checks that a group value and a set of on/off choices stay in step, for view groups, for a
 * control that builds its own children and for a group made of values alone. A change to a choice
 * or to the group value travels through the update handler, so most tests change something, flush
 * the deferred changes and then read both sides. Who owns the group value matters: an owned value
 * decides which choice is on, while a value without owner takes its index and range from the
 * choices. Objects passed to keep are released by the fixture, and views added to a group or
 * window belong to that parent.
 */
#include "gui/controls/uradiogroup.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ubitmapswitch.h"
#include "gui/controls/uradiobutton.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/uscheme.h"
#include "../draw/bitmapengine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace radiogroup_test {

// The owner of a group value: notes the edit messages and the edits.
class GroupOwner: public CmObject
{
public:
	// Only a change notice from a value is logged. Together with the message names from
	// handleMessage it gives one ordered list, such as BeginEdit, edit 1, EndEdit.
	void objectChanged (CmObject* object, int32 message) override
	{
		if (message == UValue::kChanged)
			if (UValue* value = dynamic_cast<UValue*> (object))
			{
				log.push_back ("edit " + std::to_string (value->getIntValue ()));
				edits.push_back (value->getIntValue ());
			}
	}
	int32 handleMessage (FMessage* message) override
	{
		log.push_back (message->getMessageID ());
		return 0;
	}
	std::vector<std::string> log;
	std::vector<int32> edits;
};

// Counts what a value tells its dependents.
class Listener: public CmObject
{
public:
	void objectChanged (CmObject* /*object*/, int32 message) override { messages.push_back (message); }
	std::vector<int32> messages;
};

// A main scheme of its own, whose factory makes the radio buttons.
class RadioGroupTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Values tell the groups through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		saved = UScheme::getMainScheme ();
		// The extra reference keeps the earlier scheme alive while another one is set, and
		// TearDown gives it back after restoring the scheme.
		if (saved)
			saved->addRef ();
		UScheme* scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		scheme->release ();
	}
	void TearDown () override
	{
		// Pending changes are delivered while their objects still exist. The second flush handles
		// what the releases themselves may have queued, before the scheme is put back.
		flush ();
		for (CmObject* object : held)
			object->release ();
		flush ();
		UScheme::setMainScheme (saved);
		if (saved)
			saved->release ();
	}
	// Delivers the deferred changes now. Without it a test would read the state from before its
	// last change.
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	template <class T>
	T* keep (T* object)
	{
		// The fixture takes over the caller's reference, so an object kept here must not also be
		// released by the test unless it is taken out of the list.
		held.push_back (object);
		return object;
	}
	// An on/off switch on a value of its own, added to the group.
	UValue* addSwitch (URadioGroup* group, int32 start = 0)
	{
		USwitch* sw = new USwitch (URect (0, 0, 20, 10), nullptr, USwitchBase::kOnOff);
		// The start state is set before the switch joins, because the group looks at it at that
		// moment when its value has no owner.
		sw->getValue ()->setIntValue (start);
		group->addView (sw);
		// The value belongs to the switch and the switch to the group, so the pointer is good only
		// while the switch lives.
		return sw->getValue ();
	}
	// A group on a value that the owner logs; edits reach the owner as messages.
	URadioGroup* ownedGroup (int32 max, int32 start)
	{
		UIntValue* value = keep (new UIntValue (0, max));
		value->setIntValue (start);
		// The owner is a member of the fixture and so outlives the kept values, which TearDown
		// releases.
		value->setOwner (&owner, 1, false);
		value->setOptionBits (UValue::kEditMessages, true);
		return keep (new URadioGroup (URect (0, 0, 100, 60), "group", value, URowColumnLayout::kVertical, -1));
	}
	static std::vector<int32> statesOf (URadioGroup* group)
	{
		std::vector<int32> states;
		for (int32 i = 0; i < group->countChoices (); i++)
			states.push_back (group->getChoiceValue (i)->getIntValue ());
		return states;
	}

	GroupOwner owner;
	UScheme* saved = nullptr;
	std::vector<CmObject*> held;
};

// The caller receives the only reference to the new list and normally hands it to keep.
UStringListValue* listOf (std::vector<const char16*> texts)
{
	UStringListValue* list = new UStringListValue;
	for (const char16* text : texts)
		list->addString (text);
	return list;
}

} // namespace radiogroup_test

using namespace radiogroup_test;

TEST_F (RadioGroupTest, ASecondChoiceSwitchedOnMovesTheGroupValueInOneEdit)
{
	URadioGroup* group = ownedGroup (2, 0);
	UValue* first = addSwitch (group);
	UValue* second = addSwitch (group);
	UValue* third = addSwitch (group);
	flush ();
	EXPECT_EQ (statesOf (group), (std::vector<int32> {1, 0, 0})) << "the owned value decides at the join";
	// Entries from the setup are dropped so that the log below holds just the one edit.
	owner.log.clear ();

	second->setIntAndEdit (1);
	flush ();
	EXPECT_EQ (group->getValue ()->getIntValue (), 1);
	// The group value changes once, inside one begin and end pair. Switching the first choice off
	// must not add an edit of its own.
	EXPECT_EQ (owner.log, (std::vector<std::string> {"BeginEdit", "edit 1", "EndEdit"}));
	EXPECT_EQ (first->getIntValue (), 0);
	EXPECT_EQ (third->getIntValue (), 0);
	EXPECT_EQ (second->getIntValue (), 1);

	// Switched off by itself, a choice changes nothing else.
	second->setIntValue (0);
	flush ();
	EXPECT_EQ (group->getValue ()->getIntValue (), 1);
	// The group value stays 1 although no choice is on, so the two sides may differ after a choice
	// is switched off directly.
	EXPECT_EQ (statesOf (group), (std::vector<int32> {0, 0, 0}));

	// A group value beyond the choices switches all of them off.
	third->setIntValue (1);
	flush ();
	ASSERT_EQ (group->getValue ()->getIntValue (), 2);
	// The range ends at 2, so this group cannot hold an index beyond its choices. The second group
	// has a range up to 10 and three choices, which lets 5 stand for no choice at all.
	group->getValue ()->setIntValue (5);
	ASSERT_EQ (group->getValue ()->getIntValue (), 2) << "the fixture's value range";
	URadioGroup* wide = ownedGroup (10, 0);
	addSwitch (wide);
	addSwitch (wide);
	addSwitch (wide);
	flush ();
	wide->getValue ()->setIntValue (5);
	flush ();
	EXPECT_EQ (statesOf (wide), (std::vector<int32> {0, 0, 0}));
	wide->getValue ()->setIntValue (1);
	flush ();
	EXPECT_EQ (statesOf (wide), (std::vector<int32> {0, 1, 0}));
}

TEST_F (RadioGroupTest, AJoiningChoiceFollowsAnOwnedGroupValueSilently)
{
	// The value 2 points at a third choice that does not exist yet, so the first two stay off and
	// the third is switched on as it joins.
	URadioGroup* group = ownedGroup (5, 2);
	UValue* first = addSwitch (group);
	UValue* second = addSwitch (group);
	flush ();
	USwitch* third = new USwitch (URect (0, 0, 20, 10), nullptr, USwitchBase::kOnOff);
	Listener* listener = keep (new Listener);
	// The listener is attached before the join, which is why this switch is built here and not by
	// addSwitch, where the join comes at once.
	third->getValue ()->addDependent (listener);
	group->addView (third);
	// A notice that was merely deferred would arrive here, so the empty list below really means
	// silence.
	flush ();
	EXPECT_EQ (third->getValue ()->getIntValue (), 1);
	EXPECT_TRUE (listener->messages.empty ()) << "no change notification";
	EXPECT_FALSE (third->getValue ()->hasOptionBits (UValue::kNotificationOff)) << "notifications are back on";
	EXPECT_EQ (first->getIntValue (), 0);
	EXPECT_EQ (second->getIntValue (), 0);
	EXPECT_EQ (group->getValue ()->getMaxValue (), 5) << "an owned value keeps its range";
	// The listener is taken off before TearDown releases it and the switch.
	third->getValue ()->removeDependent (listener);
}

TEST_F (RadioGroupTest, WithoutOwnerAChoiceThatIsOnWhenItJoinsGivesItsIndex)
{
	URadioGroup* group = keep (new URadioGroup (URect (0, 0, 100, 60), "group", nullptr, 0, -1));
	// With a null value the group makes its own, and without choices its range ends at 0.
	EXPECT_EQ (group->getValue ()->getMaxValue (), 0);
	addSwitch (group);
	addSwitch (group, 1);
	// The second switch was on when it joined, so its index 1 becomes the group value. With two
	// choices the maximum is 2 - 1 = 1.
	EXPECT_EQ (group->getValue ()->getIntValue (), 1);
	EXPECT_EQ (group->getValue ()->getMaxValue (), 1) << "the range follows the choices";

	// The same value joins once only; a view that is no control not at all.
	group->addChoice (group->getChoiceControl (0));
	group->addView (new UView (URect (0, 0, 5, 5), "plain"));
	EXPECT_EQ (group->countChoices (), 2);
	EXPECT_EQ (group->getChoiceControl (1)->getValue (), group->getChoiceValue (1));
	// The tag is set on the choice's value, yet the search returns the control that holds this
	// value.
	group->getChoiceValue (1)->setTag (42);
	EXPECT_EQ (group->findChoiceByTag (42), group->getChoiceControl (1));
	EXPECT_EQ (group->findChoiceByTag (7), nullptr);

	group->removeChoice (group->getChoiceControl (0));
	EXPECT_EQ (group->countChoices (), 1);
	// One choice is left, so the range shrinks to 0 to 0.
	EXPECT_EQ (group->getValue ()->getMaxValue (), 0);
}

TEST_F (RadioGroupTest, DisablingTheGroupValueDisablesEverythingAndDropsTheFocus)
{
	UWindow* window = keep (new UWindow (URect (0, 0, 300, 200), 0, "window"));
	URadioGroup* group = new URadioGroup (URect (0, 0, 100, 60), "group", nullptr, 0, -1);
	// The window takes the group's reference, so the group is not passed to keep.
	window->addView (group);
	UValue* first = addSwitch (group);
	UValue* second = addSwitch (group);
	// The group needs the focus first, or the null focus view checked below would prove nothing.
	window->setFocusView (group);
	group->getValue ()->setEnabled (false);
	flush ();
	EXPECT_TRUE (group->getViewFlags () & UView::kDisabled);
	EXPECT_FALSE (first->isEnabled ());
	EXPECT_FALSE (second->isEnabled ());
	EXPECT_EQ (window->getFocusView (), nullptr);

	// A choice that joins a disabled group is disabled too.
	UValue* third = addSwitch (group);
	// No flush is needed, as the joining choice is disabled during addView.
	EXPECT_FALSE (third->isEnabled ());
	group->getValue ()->setEnabled (true);
	flush ();
	EXPECT_FALSE (group->getViewFlags () & UView::kDisabled);
	EXPECT_TRUE (first->isEnabled ());
	EXPECT_TRUE (third->isEnabled ());
	window->removeAllViews ();
}

TEST_F (RadioGroupTest, TheWheelNeverChangesTheChoice)
{
	URadioGroup* group = ownedGroup (2, 1);
	addSwitch (group);
	addSwitch (group);
	FMessage* wheel = new FMessage ("Wheel");
	wheel->setInt64 ("Axis", 1);
	wheel->setFloat ("Distance", -3.0);
	// The group reports the message as handled, and the value 1 in the middle of 0 to 2 leaves
	// room for a move either way, so an unchanged value shows that the wheel was ignored.
	EXPECT_NE (group->handleMessage (wheel), 0) << "consumed";
	wheel->release ();
	flush ();
	EXPECT_EQ (group->getValue ()->getIntValue (), 1);
}

TEST_F (RadioGroupTest, RespectValueLeavesTheRangeUntilAttached)
{
	UIntValue* value = keep (new UIntValue (0, 9));
	URadioGroup* group = keep (new URadioGroup (URect (0, 0, 100, 60), "group", value,
	                                            URowColumnLayout::kVertical | URadioGroup::kRespectValue, 20));
	// The last constructor argument is the cell pitch of the layout.
	EXPECT_EQ (group->getLayout ().getCellPitch (), 20);
	addSwitch (group);
	addSwitch (group);
	EXPECT_EQ (value->getMaxValue (), 9);
	// Attaching is called directly with a null window. Only now does the range follow the choices,
	// and the maximum falls from 9 to 2 - 1 = 1.
	group->attachedToWindow (nullptr);
	EXPECT_EQ (value->getMaxValue (), 1);

	// A new style reaches only the layout.
	group->setStyle (URowColumnLayout::kHorizontal);
	EXPECT_EQ (group->getLayout ().getStyle (), uint32 (URowColumnLayout::kHorizontal));
	// The group still reports the style it was constructed with, so its style and that of its
	// layout may differ from here on.
	EXPECT_EQ (group->getStyle (), URowColumnLayout::kVertical | URadioGroup::kRespectValue);
	group->setLayoutMetrics (3, 4);
	EXPECT_EQ (group->getLayout ().getMarginH (), 3);
	EXPECT_EQ (group->getLayout ().getSpacingV (), 4);
}

TEST_F (RadioGroupTest, ControlBuildsOneRadioButtonPerEntryInEqualCells)
{
	UStringListValue* list = keep (listOf ({u"A", u"B", u"C"}));
	list->setIntValue (1);
	URadioGroupControl* control = keep (new URadioGroupControl (URect (0, 0, 120, 90), URadioGroupControl::kStacked,
	                                                            list, nullptr));
	ASSERT_EQ (control->countSubviews (), 3);
	const char* titles[] = {"A", "B", "C"};
	for (int32 i = 0; i < 3; i++)
	{
		SCOPED_TRACE (i);
		UView* child = control->getSubviews ()[size_t (i)];
		EXPECT_TRUE (child->isA ("UCustomRadioButton"));
		// The height of 90 is shared by three entries, so the buttons start at 0, 30 and 60.
		EXPECT_EQ (child->getFrame ().rect.top, 30 * i);
		EXPECT_EQ (child->getFrame ().rect.getHeight (), 30);
		EXPECT_EQ (child->getName (), ConstString (titles[i]));
	}
	// Building the buttons must not disturb the entry that was selected before, here 1.
	EXPECT_EQ (list->getIntValue (), 1) << "the value's integer is what it was";

	UStringListValue* row = keep (listOf ({u"L", u"R"}));
	URadioGroupControl* sideBySide = keep (new URadioGroupControl (URect (0, 0, 100, 20),
	                                                               URadioGroupControl::kSideBySide, row, nullptr));
	ASSERT_EQ (sideBySide->countSubviews (), 2);
	// Side by side the width is shared instead, so the second of two cells starts at 100 / 2 = 50.
	EXPECT_EQ (sideBySide->getSubviews ()[1]->getFrame ().rect.left, 50);
	EXPECT_EQ (sideBySide->getSubviews ()[1]->getFrame ().rect.top, 0);
}

TEST_F (RadioGroupTest, ControlWithBitmapsMakesBitmapSwitchesAtTheCellCorners)
{
	testing_draw::EngineLog log;
	testing_draw::BitmapFactory* factory = new testing_draw::BitmapFactory (log);
	// The factory is set before the bitmaps are created and stays until they are gone. The log is
	// declared before it because the factory works on it.
	setGraphicsFactory (factory);
	factory->release ();
	{
		UBitmapCollection* bitmaps = keep (new UBitmapCollection);
		bitmaps->add (new UBitmap (UPoint (12, 40)), "first");
		bitmaps->add (new UBitmap (UPoint (14, 40)), "second");
		UStringListValue* list = keep (listOf ({u"A", u"B"}));
		URadioGroupControl* control = keep (
		    new URadioGroupControl (URect (0, 0, 100, 60), URadioGroupControl::kStacked, list, bitmaps));
		ASSERT_EQ (control->countSubviews (), 2);
		EXPECT_EQ (control->getBitmaps (), bitmaps);
		UView* second = control->getSubviews ()[1];
		ASSERT_TRUE (second->isA ("USwitch"));
		EXPECT_EQ (static_cast<USwitch*> (second)->getBitmap (), bitmaps->getAt (1));
		EXPECT_EQ (second->getFrame ().rect.left, 0);
		EXPECT_EQ (second->getFrame ().rect.top, 30);
		// The position comes from the cell, with 60 / 2 = 30 for the second entry, but the width
		// comes from the second bitmap and not from the cell, which is 100 wide.
		EXPECT_EQ (second->getFrame ().rect.getWidth (), 14);
		// Switched on through the value, the switch shows its on state.
		list->setIntValue (1);
		flush ();
		EXPECT_EQ (static_cast<USwitch*> (second)->getState (), 1);
		// The kept objects must go while the bitmap factory is still set, so they are released
		// here and not in TearDown. Clearing the list keeps TearDown from releasing them a second
		// time.
		for (CmObject* object : held)
			object->release ();
		held.clear ();
		flush ();
	}
	setGraphicsFactory (nullptr);
}

TEST_F (RadioGroupTest, ControlOverAnEmptyListBuildsNoChildren)
{
	UStringListValue* empty = keep (new UStringListValue);
	// An empty list has the maximum -1, so a count taken as maximum plus one is 0 and no child is
	// built.
	ASSERT_EQ (empty->getMaxValue (), -1);
	URadioGroupControl* control = keep (new URadioGroupControl (URect (0, 0, 100, 90), URadioGroupControl::kStacked,
	                                                            empty, nullptr));
	EXPECT_EQ (control->countSubviews (), 0);
	// Without a value the control makes an empty string list of its own.
	URadioGroupControl* own = keep (new URadioGroupControl (URect (0, 0, 100, 90), 0, nullptr, nullptr));
	EXPECT_EQ (own->countSubviews (), 0);
	EXPECT_TRUE (own->getValue ()->isA ("UStringListValue"));
	URadioGroupControl* plain = keep (new URadioGroupControl (nullptr));
	EXPECT_EQ (plain->getValue ()->getMaxValue (), 1);
}

TEST_F (RadioGroupTest, ControlPositionsCountAllSubviewsForTheValueAndControlsForAClick)
{
	UStringListValue* list = keep (listOf ({u"A", u"B"}));
	URadioGroupControl* control = keep (new URadioGroupControl (URect (0, 0, 100, 60), URadioGroupControl::kStacked,
	                                                            list, nullptr));
	ASSERT_EQ (control->countSubviews (), 2);
	UControl* a = static_cast<UControl*> (control->getSubviews ()[0]);
	UControl* b = static_cast<UControl*> (control->getSubviews ()[1]);
	flush ();

	// Only controls: value and clicks agree.
	list->setIntValue (1);
	flush ();
	// The buttons are compared with their own minimum and maximum, so the test does not depend on
	// which numbers stand for off and on.
	EXPECT_EQ (b->getValue ()->getIntValue (), b->getValue ()->getMaxValue ());
	EXPECT_EQ (a->getValue ()->getIntValue (), a->getValue ()->getMinValue ());
	// An edit on the button's value plays the part of a click, and the list follows with the
	// button's index 0.
	a->getValue ()->setIntAndEdit (a->getValue ()->getMaxValue ());
	flush ();
	EXPECT_EQ (list->getIntValue (), 0);
	EXPECT_EQ (b->getValue ()->getIntValue (), b->getValue ()->getMinValue ());

	// A plain view in front counts when the value selects...
	control->insertView (0, new UView (URect (0, 0, 5, 5), "label"));
	// The first button is switched off by hand, so finding it on afterwards must come from the
	// list value. The subviews are now the label at 0, the first button at 1 and the second at 2.
	a->getValue ()->setIntValue (a->getValue ()->getMinValue ());
	list->setIntValue (1);
	flush ();
	EXPECT_EQ (a->getValue ()->getIntValue (), a->getValue ()->getMaxValue ()) << "subview 1 is the first button";

	// ... and not when a click sets the value.
	b->getValue ()->setIntValue (b->getValue ()->getMaxValue ());
	// The notice is sent by hand and acts at once. The second button is subview 2, but the label
	// is no control and is skipped, which gives 1.
	control->objectChanged (b->getValue (), UValue::kChanged);
	EXPECT_EQ (list->getIntValue (), 1) << "the second button is control 1";
	EXPECT_EQ (a->getValue ()->getIntValue (), a->getValue ()->getMinValue ());
}

TEST_F (RadioGroupTest, ValueGroupNamesItsValues)
{
	// The group must be the first object kept in this test, because the end of the test removes
	// the first entry of the held list.
	URadioValueGroup* group = keep (new URadioValueGroup);
	UIntValue* low = keep (new UIntValue (0, 1));
	UIntValue* high = keep (new UIntValue (0, 1));
	UIntValue* named = keep (new UIntValue (0, 1));
	EXPECT_EQ (group->addMember (low, nullptr), low);
	// An empty name counts like a null one, and the member is then named by its position, here 1.
	group->addMember (high, u"");
	group->addMember (named, u"Loud");
	EXPECT_EQ (group->getValueByName ("index"), group->getIndexValue ());
	EXPECT_EQ (group->getValueByName ("1"), high);
	EXPECT_EQ (group->getValueByName ("x"), nullptr);
	EXPECT_EQ (group->getValueByName ("7"), nullptr);
	// The whole name has to be a number to count as a position, so a leading digit is not enough.
	// A number past the last member, such as 7 above, finds nothing either.
	EXPECT_EQ (group->getValueByName ("1x"), nullptr);
	EXPECT_EQ (group->getValue ("0"), low);
	UStringListValue* index = group->getIndexValue ();
	ASSERT_EQ (index->getCount (), 3);
	EXPECT_EQ (std::u16string (index->getStringAt (0)), u"0");
	EXPECT_EQ (std::u16string (index->getStringAt (1)), u"1");
	EXPECT_EQ (std::u16string (index->getStringAt (2)), u"Loud");
	EXPECT_EQ (index->getTag (), URadioValueGroup::kIndexTag);

	// A member switched on moves the index and switches the others off.
	low->setIntValue (1);
	// The first member is fully switched on before the next one follows, so the second flush has a
	// real member to switch off.
	flush ();
	named->setIntValue (1);
	flush ();
	EXPECT_EQ (index->getIntValue (), 2);
	EXPECT_EQ (low->getIntValue (), 0);

	// The index switches its member on.
	index->setIntValue (1);
	flush ();
	EXPECT_EQ (high->getIntValue (), 1);
	EXPECT_EQ (named->getIntValue (), 0);
	EXPECT_EQ (low->getIntValue (), 0);

	// A copy shares the index; the group that goes leaves it without owner.
	URadioValueGroup* copy = static_cast<URadioValueGroup*> (group->clone ());
	EXPECT_EQ (copy->getIndexValue (), index);
	EXPECT_EQ (copy->countMembers (), 3);
	// This reference lets the test read the index after the group is gone and until the copy has
	// been released too.
	index->addRef ();
	// The group is released by hand on the next line, so it leaves the held list first or TearDown
	// would release it again.
	held.erase (held.begin ());
	group->release ();
	// The owner is cleared although the copy still uses the index, so sharing an index does not
	// make the copy its owner.
	EXPECT_EQ (index->getOwner (), nullptr);
	copy->release ();
	index->release ();
}
