/*
 * Clicks and keys a switch in its various modes and compares the edits, messages and events that
 * result. The mode in the style decides whether the value toggles, steps, falls back or repeats,
 * and the added flags change who hears of it and whether the click is consumed. TestSwitchBase
 * replaces the real mouse: its step function runs once per round of the tracking loop, where it
 * can move the pointer or drop the held button. The value reports to a logging owner, and time
 * comes from a test clock. A test has to arrange the release before calling mouseDown, since the
 * loop runs inside that call.
 */
#include "gui/controls/uswitchbase.h"

#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uievents.h"
#include "gui/dialogs/ukeycode.h"
#include "switchtesting.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uswitch_test {

// A switch on an integer value whose owner logs the edits, on the test clock.
class SwitchTest: public ::testing::Test
{
protected:
	void SetUp () override { winposix::testing::useTestClock (1000); }
	void TearDown () override
	{
		if (sw)
			sw->release ();
		if (value)
			value->release ();
		winposix::testing::useRealClock ();
	}

	// Overwrites both pointers without releasing them, so a test that calls it again has to
	// release the former pair first. The value gets its start before the owner is attached, which
	// keeps that first setting out of the logged edits. The tag 7 comes back with the owner's
	// messages.
	TestSwitchBase& make (int32 style, int32 min = 0, int32 max = 1, int32 start = 0)
	{
		value = new UIntValue (min, max);
		value->setIntValue (start);
		value->setOwner (&owner, 7, false);
		sw = new TestSwitchBase (URect (0, 0, 20, 10), value, nullptr, style);
		return *sw;
	}

	ValueOwner owner;
	UIntValue* value = nullptr;
	TestSwitchBase* sw = nullptr;
};

// Sets the virtual key alone and leaves the rest of the code as constructed, which means a key
// without character or modifiers.
UKeyCode key (uint8 virtualKey)
{
	UKeyCode code;
	code.virtualKey = virtualKey;
	return code;
}

TEST (USwitchBase, StyleWordsCountOnlyWholeAndFirstMode)
{
	struct Case
	{
		const char8* text;
		int32 style;
	} cases[] = {
	    {"onoff rollover", USwitchBase::kOnOff | USwitchBase::kRollover},
	    {"repeat on", USwitchBase::kOn},  // "on" is tried before "repeat"
	    {"push-button", 0},               // '-' joins the words
	    {"onoffx", 0},
	    {"edit invert", USwitchBase::kClickThrough | USwitchBase::kInvert},
	    {"increment off-on-remove", USwitchBase::kIncrement | USwitchBase::kOffOnRemove},
	    {"postmessage blend shaped", USwitchBase::kPostMessage | USwitchBase::kBlend | USwitchBase::kShaped},
	    {"", 0},
	};
	// The first mode found wins, and a word must match as a whole: "off-on-remove" is one word and
	// sets neither the off nor the on mode.
	for (const Case& c : cases)
		EXPECT_EQ (USwitchBase::parseStyle (c.text), c.style) << c.text;
	EXPECT_EQ (USwitchBase::parseStyle (nullptr), 0);
}

TEST_F (SwitchTest, FrameArithmetic)
{
	struct Case
	{
		int32 style, min, max, start;
		bool enabled;
		// The frame is the state times the frames of a state, plus the one shown within it. A
		// state has two frames, or three with rollover: state 2 of the multiple switch gives 4,
		// state 1 with rollover gives 3. A disabled switch shows state 0 even while its value is
		// 1.
		int32 states, state, frame;
	} cases[] = {
	    {USwitchBase::kOnOff | USwitchBase::kRollover, 0, 1, 1, true, 2, 1, 3},
	    {USwitchBase::kOnOff | USwitchBase::kInvert, 0, 1, 1, true, 2, 0, 0},
	    {USwitchBase::kOnOff, 0, 1, 1, false, 2, 0, 0},
	    {USwitchBase::kMultiple, 0, 4, 2, true, 4, 2, 4},
	    {USwitchBase::kPush, 0, 1, 1, true, 1, 0, 1},  // shows pressed while on
	    {USwitchBase::kOff, 0, 1, 1, true, 1, 0, 1},
	    {USwitchBase::kButton, 0, 1, 1, true, 1, 0, 0},
	    {12, 0, 9, 3, true, 1, 0, 0},
	};
	for (const Case& c : cases)
	{
		UIntValue* v = new UIntValue (c.min, c.max);
		v->setIntValue (c.start);
		v->setEnabled (c.enabled);
		USwitchBase* s = new USwitchBase (URect (0, 0, 20, 10), v, nullptr, c.style);
		EXPECT_EQ (s->getStateCount (), c.states) << c.style;
		EXPECT_EQ (s->getState (), c.state) << c.style;
		EXPECT_EQ (s->getFrameIndex (), c.frame) << c.style;
		EXPECT_EQ (s->getFrameHeight (), 10) << "without a bitmap the view's height";
		s->release ();
		v->release ();
	}
}

TEST_F (SwitchTest, MultiStepByModeAndRange)
{
	struct Case
	{
		int32 mode, max;
		// A push switch becomes a stepping one when the range is wider than 1. Increment steps
		// even with a range of 1, and repeat does not step even with 5.
		bool multi;
	} cases[] = {{USwitchBase::kPush, 5, true},
	             {USwitchBase::kPush, 1, false},
	             {USwitchBase::kIncrement, 1, true},
	             {USwitchBase::kRepeat, 5, false}};
	for (const Case& c : cases)
	{
		USwitchBase* s = new USwitchBase (URect (0, 0, 4, 4), nullptr, nullptr, c.mode);
		UIntValue* v = new UIntValue (0, c.max);
		s->setValue (v);
		EXPECT_EQ (s->isMultiStep (), c.multi) << c.mode << " " << c.max;
		s->release ();
		v->release ();
	}
}

TEST_F (SwitchTest, PushReturnsToMinimumAndTellsOwnerOfBoth)
{
	TestSwitchBase& s = make (USwitchBase::kPush);
	EXPECT_TRUE (s.clickAt (UPoint (2, 2)));
	// Both edges are edits: the maximum at the click and the minimum as it falls back.
	EXPECT_EQ (owner.edits, (std::vector<int32> {1, 0}));
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_FALSE (s.isPressed ());
}

TEST_F (SwitchTest, ButtonTellsOwnerOnlyOfThePress)
{
	TestSwitchBase& s = make (USwitchBase::kButton);
	EXPECT_TRUE (s.clickAt (UPoint (2, 2)));
	// The value returns to 0 as with a push switch, but the owner's log holds no second edit for
	// it.
	EXPECT_EQ (owner.edits, (std::vector<int32> {1}));
	EXPECT_EQ (value->getIntValue (), 0);
}

TEST_F (SwitchTest, ReleaseOutsideLeavesValueUntouched)
{
	for (int32 mode : {USwitchBase::kPush, USwitchBase::kButton, USwitchBase::kIncrement})
	{
		TestSwitchBase& s = make (mode, 0, 3);
		s.releaseAfter (4);
		// The pointer leaves in the first round and the button goes up in the fourth, so the
		// release happens outside. The switch must then drop the click without an edit.
		s.step = [&s] (int round) {
			if (round == 1)
				s.pointer = UPoint (30, 2);  // right of the 20 px switch
			if (round == 4)
				s.held = false;
		};
		bool sawPressedOff = false;
		EXPECT_TRUE (s.mouseDown (UPoint (2, 2)));
		sawPressedOff = !s.isPressed ();
		EXPECT_TRUE (sawPressedOff) << mode;
		EXPECT_TRUE (owner.edits.empty ()) << mode;
		EXPECT_EQ (value->getIntValue (), 0) << mode;
		sw->release ();
		// Cleared so that TearDown does not release again what this round has released.
		sw = nullptr;
		value->release ();
		value = nullptr;
	}
}

TEST_F (SwitchTest, PressedFlagFollowsPointerWhileTracking)
{
	TestSwitchBase& s = make (USwitchBase::kPush);
	std::vector<bool> pressed;
	s.held = true;
	s.step = [&] (int round) {
		pressed.push_back (s.isPressed ());
		s.pointer = round == 1 ? UPoint (-1, 2) : UPoint (3, 3);
		if (round == 3)
			s.held = false;
	};
	s.mouseDown (UPoint (2, 2));
	// The flag is read before each round moves the pointer.
	EXPECT_EQ (pressed, (std::vector<bool> {true, false, true}));
	EXPECT_EQ (owner.edits, (std::vector<int32> {1, 0})) << "came back inside before the release";
}

TEST_F (SwitchTest, RepeatIsNotTrackedAndActsOnPress)
{
	TestSwitchBase& s = make (USwitchBase::kRepeat);
	s.held = true;
	// The pointer is outside from the first round on. A tracked push would lose the click, while
	// repeat has already acted at the press and returns to the minimum when the button goes up.
	s.step = [&] (int round) {
		s.pointer = UPoint (50, 50);
		if (round == 2)
			s.held = false;
	};
	s.mouseDown (UPoint (2, 2));
	EXPECT_EQ (owner.edits, (std::vector<int32> {1, 0}));
}

TEST_F (SwitchTest, IncrementCountsAndWraps)
{
	TestSwitchBase& s = make (USwitchBase::kIncrement, 0, 3);
	std::vector<int32> seen;
	for (int i = 0; i < 4; i++)
	{
		s.clickAt (UPoint (2, 2));
		seen.push_back (value->getIntValue ());
	}
	EXPECT_EQ (seen, (std::vector<int32> {1, 2, 3, 0}));
	value->release ();
	// The new value has no owner, so only its number is checked from here on.
	value = new UIntValue (0, 1);
	s.setValue (value);
	s.clickAt (UPoint (2, 2));
	EXPECT_EQ (value->getIntValue (), 1) << "a range of 1 still steps";
	s.clickAt (UPoint (2, 2));
	EXPECT_EQ (value->getIntValue (), 0);
}

TEST_F (SwitchTest, PushWithWideRangeSteps)
{
	TestSwitchBase& s = make (USwitchBase::kPush, 0, 5);
	s.clickAt (UPoint (2, 2));
	s.clickAt (UPoint (2, 2));
	// With a range of 5 a push adds one per click and does not fall back: 0, 1, 2.
	EXPECT_EQ (value->getIntValue (), 2);
}

// Held one second: the maximum at the press, again after the first delay,
// then every 50 ms; the rounds move the clock by 10 ms.
TEST_F (SwitchTest, RepeatTimingOnTheClock)
{
	TestSwitchBase& s = make (USwitchBase::kRepeat);
	std::vector<uint32> maxima;
	struct TickOwner: public ValueOwner
	{
		std::vector<uint32>* at = nullptr;
		void objectChanged (CmObject* object, int32 message) override
		{
			// The base has to log the edit first, since the next line reads the newest entry. The
			// clock starts at 1000, so subtracting that gives the milliseconds since the press.
			ValueOwner::objectChanged (object, message);
			if (edits.back () == 1)
				at->push_back (GetTickCount () - 1000);
		}
	} timed;
	timed.at = &maxima;
	value->setOwner (&timed, 0, false);
	// 100 rounds of 10 ms hold the button for exactly one second.
	s.releaseAfter (100);
	s.mouseDown (UPoint (2, 2));
	// The repeats come 60 ms apart although the delay is 50, because a round lands on the clock
	// only every 10 ms and the step comes in the round after the delay is reached.
	EXPECT_EQ (maxima, (std::vector<uint32> {0, 660, 720, 780, 840, 900, 960}));
	EXPECT_EQ (timed.edits.back (), 0) << "released to the minimum";
	EXPECT_EQ (GetTickCount () - 1000, 1000u);
}

TEST_F (SwitchTest, DisabledClickIsConsumedWithoutEffect)
{
	TestSwitchBase& s = make (USwitchBase::kOnOff, 0, 1, 1);
	value->setEnabled (false);
	EXPECT_TRUE (s.clickAt (UPoint (2, 2)));
	EXPECT_EQ (value->getIntValue (), 1);
	// No round means the tracking loop was never entered. The value keeps its 1 while the switch
	// shows itself as off.
	EXPECT_EQ (s.rounds, 0);
	EXPECT_EQ (s.getState (), 0);
}

TEST_F (SwitchTest, ClickThroughActsOnPressAndLeavesClickToParent)
{
	TestSwitchBase& s = make (USwitchBase::kOnOff | USwitchBase::kClickThrough);
	s.held = true;
	s.step = [&] (int) { s.held = false; };
	// False although the switch has acted: the toggle happens at the press, and the click remains
	// for the parent.
	EXPECT_FALSE (s.mouseDown (UPoint (2, 2)));
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (s.rounds, 0) << "no tracking";
}

TEST_F (SwitchTest, ModifiedClickWantsAModifier)
{
	TestSwitchBase& s = make (USwitchBase::kOnOff | USwitchBase::kModifiedClick | USwitchBase::kClickThrough);
	// The click carries no modifier, so the switch leaves both the value and the click alone.
	EXPECT_FALSE (s.clickAt (UPoint (2, 2)));
	EXPECT_EQ (value->getIntValue (), 0);
}

TEST_F (SwitchTest, OnOffWithEditBracketEndsAfterRelease)
{
	TestSwitchBase& s = make (USwitchBase::kOnOff);
	value->setEditBracketed (true);
	s.releaseAfter (2);
	s.mouseDown (UPoint (2, 2));
	EXPECT_EQ (value->getIntValue (), 1);
	// The toggle needs no tracking, but the edit bracket must stay open as long as the button is
	// held, so the switch waits two rounds and then closes it.
	EXPECT_EQ (s.rounds, 2) << "waits for the release after the toggle, untracked";
	EXPECT_FALSE (value->isEditing ());
}

// Notes the switch's value at the moment its view's event runs.
class ValueAtEvent: public UIEventHandler
{
public:
	ValueAtEvent (const char* name, UIntValue*& value, std::vector<std::string>& log)
	: name (name), value (value), log (log)
	{
	}
	void execute () override { log.push_back (name + "@" + std::to_string (value->getIntValue ())); }
	std::string name;
	// A reference to the fixture's pointer rather than a copy, so the event reads whichever value
	// the fixture holds when it runs.
	UIntValue*& value;
	std::vector<std::string>& log;
};

TEST_F (SwitchTest, SwitchEventsRunBeforeTheValueChanges)
{
	UIEventCollection events;
	UIEventCollection* saved = UIEventCollection::instance;
	// The collection is a local object, so the former one has to be put back before the test
	// returns, or the global pointer would outlive it.
	UIEventCollection::instance = &events;
	std::vector<std::string> log;

	struct Case
	{
		int32 style;
		int32 start;
		std::vector<std::string> expected;
	} cases[] = {
	    {USwitchBase::kOnOff, 0, {"on@0"}},
	    {USwitchBase::kOnOff, 1, {"off@1"}},
	    {USwitchBase::kOn, 0, {"on@0"}},
	    {USwitchBase::kOff, 1, {"off@1"}},
	    {USwitchBase::kPush, 0, {}},
	};
	for (const Case& c : cases)
	{
		if (sw)
		{
			// The executors are tied to the view, so they go before the switch does. The first
			// round has no switch yet and skips this.
			events.removeView (sw);
			sw->release ();
			value->release ();
		}
		TestSwitchBase& s = make (c.style, 0, 1, c.start);
		events.setExecutor (&s, kUIEventSwitchOn, new ValueAtEvent ("on", value, log));
		events.setExecutor (&s, kUIEventSwitchOff, new ValueAtEvent ("off", value, log));
		log.clear ();
		s.releaseAfter (1);
		s.mouseDown (UPoint (2, 2));
		// "on@0" means the event for switching on ran while the value was still 0. A push switch
		// runs neither event.
		EXPECT_EQ (log, c.expected) << c.style << " from " << c.start;
	}
	// A key toggles without the events.
	sw->setStyle (USwitchBase::kOnOff);
	log.clear ();
	EXPECT_TRUE (sw->handleScrollKey (key (4)));
	EXPECT_TRUE (log.empty ());

	events.removeView (sw);
	UIEventCollection::instance = saved;
}

TEST_F (SwitchTest, ReturnKeyByMode)
{
	TestSwitchBase& s = make (USwitchBase::kOn);
	EXPECT_TRUE (s.handleScrollKey (key (4)));
	EXPECT_EQ (owner.edits, (std::vector<int32> {1, 0})) << "an on switch pressed by key falls back";
	// The pause of 130 keeps the pressed look visible between the two edits. The test switch notes
	// it instead of waiting.
	EXPECT_EQ (s.pauses, (std::vector<uint32> {130}));
	EXPECT_FALSE (s.handleScrollKey (key (5)));

	s.setStyle (USwitchBase::kOnOff);
	owner.edits.clear ();
	EXPECT_TRUE (s.handleScrollKey (key (19)));
	EXPECT_EQ (owner.edits, (std::vector<int32> {1}));

	s.setStyle (USwitchBase::kIncrement);
	owner.edits.clear ();
	// Return does not step an increment switch, but the key is still taken and goes no further.
	EXPECT_TRUE (s.handleScrollKey (key (4))) << "consumed";
	EXPECT_TRUE (owner.edits.empty ());

	value->setEnabled (false);
	s.setStyle (USwitchBase::kOnOff);
	EXPECT_TRUE (s.handleScrollKey (key (4)));
	// The 1 comes from key 19 above. Disabling leaves it there while the key is still consumed.
	EXPECT_EQ (value->getIntValue (), 1);
}

TEST_F (SwitchTest, NotifySendsSwitchMouseDownToOwner)
{
	TestSwitchBase& s = make (USwitchBase::kNotify);
	s.releaseAfter (1);
	EXPECT_TRUE (s.mouseDown (UPoint (2, 2)));
	ASSERT_EQ (owner.messages, (std::vector<std::string> {"Switch Mouse Down"}));
	EXPECT_EQ (owner.lastTag, 7);
	EXPECT_EQ (owner.lastControl, &s);
	// With notify the owner gets a message in place of an edit, and the value is not touched. The
	// key below sends the same kind of message.
	EXPECT_TRUE (owner.edits.empty ());

	EXPECT_TRUE (s.handleScrollKey (key (4)));
	EXPECT_EQ (owner.messages.size (), 2u);
	EXPECT_EQ (s.pauses, (std::vector<uint32> {130}));
	EXPECT_FALSE (s.isPressed ());
}

class CountedCommand: public GCommand
{
public:
	CountedCommand () : GCommand ("Test", "Fire") {}
	int32 execute (int32) override
	{
		performed++;
		return 1;
	}
	int performed = 0;
};

TEST_F (SwitchTest, FireCommandPerformsAndFallsBack)
{
	TestSwitchBase& s = make (USwitchBase::kOn | USwitchBase::kFireCommand);
	CountedCommand* command = new CountedCommand;
	// The test keeps a reference of its own, given back at the end, so it can read the counter
	// whatever the manager does with its reference.
	command->addRef ();
	ASSERT_EQ (GCommandManager::instance ()->insertCommand (command), command);
	s.useAttributes ().setString8 ("commandCategory", "Test", false);
	s.useAttributes ().setString8 ("commandName", "Fire", false);
	value->setIntValue (1);
	// Calls the switch directly instead of waiting for a flush. A value of 1 makes the switch find
	// its command by the two attributes, perform it and fall back to 0.
	s.objectChanged (value, UValue::kChanged);
	EXPECT_EQ (command->performed, 1);
	EXPECT_EQ (value->getIntValue (), 0);

	s.useAttributes ().setString8 ("commandName", "Missing", false);
	value->setIntValue (1);
	s.objectChanged (value, UValue::kChanged);
	EXPECT_EQ (command->performed, 1);
	EXPECT_EQ (value->getIntValue (), 0) << "falls back without a command too";
	GCommandManager::instance ()->removeCommand ("Test", "Fire");
	command->release ();
}

TEST_F (SwitchTest, RolloverRemovalAndGrouping)
{
	TestSwitchBase& s = make (USwitchBase::kOnOff | USwitchBase::kRollover | USwitchBase::kOffOnRemove, 0, 1, 1);
	EXPECT_TRUE (s.onMouseEnter (UPoint (1, 1)));
	// Sub-frame 2 is the rollover frame, shown while the mouse is over the switch and dropped on
	// leaving.
	EXPECT_EQ (s.getSubFrameIndex (), 2);
	EXPECT_TRUE (s.onMouseLeave (UPoint (1, 1)));
	EXPECT_EQ (s.getSubFrameIndex (), 0);
	s.onMouseEnter (UPoint (1, 1));
	// Removal does two things: it ends the rollover, since no leave event will follow, and with
	// the off-on-remove flag it turns the value from 1 to 0.
	s.removedFromWindow (nullptr);
	EXPECT_EQ (s.getSubFrameIndex (), 0);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_TRUE (s.canJoinGroup ());

	s.setStyle (USwitchBase::kOnOff | USwitchBase::kDragTransparent);
	// Without the rollover flag the switch does not take the enter event, and drag-transparent
	// switches stay out of groups.
	EXPECT_FALSE (s.onMouseEnter (UPoint (1, 1)));
	EXPECT_FALSE (s.canJoinGroup ());
}

} // namespace uswitch_test
