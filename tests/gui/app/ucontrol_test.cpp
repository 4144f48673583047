/*
 * Checks how a UControl works with its value, the value's owner and the windows around it. Tests
 * mostly send a message or call the control directly, then read the value, the owner's record or a
 * log. Mouse state, modifier keys, commands and the current wizard are shared between tests, so
 * the fixtures set them up and the tests put back what they change. Fakes with a common log show
 * what a native control is told and in which order. Pop-ups run a loop of their own, so their
 * checks are posted before the pop-up opens and run inside it.
 */
#include "gui/app/ucontrol.h"

#include "base/fmessage.h"
#include "base/fonetime.h"
#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "collect/cmarray.h"
#include "graphed/geditmodifiers.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/ubaseview.h"
#include "gui/app/ukeyrouting.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/skin/uiwizard.h"

#include "valuetesting.h"
#include "windowtesting.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A value owner that counts edits and answers the control's questions.
class Asker: public valuetest::Owner
{
public:
	// Notes each message, then answers a question only if the test has set the matching string.
	// Otherwise it returns 0, which makes the control fall back on its own texts.
	int32 handleMessage (FMessage* message) override
	{
		received.push_back (message->getMessageID ());
		if (message->isMessage ("GetToolTip") && tooltip)
		{
			// The two answers travel differently: a tooltip is written into the string object the
			// message carries under result, a value name is set as an attribute on the message
			// itself.
			static_cast<CmString*> (message->getObject ("result"))->getString ().assign (tooltip);
			return 1;
		}
		if (message->isMessage ("Get Value Name") && valueName)
		{
			message->setString ("String", valueName);
			return 1;
		}
		return 0;
	}
	const char16* tooltip = nullptr;
	const char16* valueName = nullptr;
};

// A native control that notes what it was told.
class FakeNative: public FObject, public IPlatformControl
{
public:
	explicit FakeNative (std::vector<std::string>& log) : log (log) {}
	// These three go to FObject, so the object keeps one reference count for both of its bases.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// Each call below becomes one line of text, so a test can compare contents and order in a
	// single check, and an unexpected call shows up as an extra line.
	void setText (const char16* text) override { log.push_back (std::string ("text ") + String (text).text8 ()); }
	void setEnabled (bool state) override { log.push_back (state ? "enable" : "disable"); }
	void valueChanged (UValue* value) override { log.push_back ("value " + std::to_string (value->getIntValue ())); }
	void setFrame (const URect& r) override
	{
		log.push_back ("bounds " + std::to_string (r.rect.left) + "," + std::to_string (r.rect.top) + ","
		               + std::to_string (r.rect.right) + "," + std::to_string (r.rect.bottom));
	}
	void invalidate (const URect&) override { log.push_back ("repaint"); }
	void setFocus () override { log.push_back ("focus"); }
	void releaseFocus () override { log.push_back ("unfocus"); }
	void updateStyle () override { log.push_back ("style"); }
	// A reference to the test's own vector, shared with the platform control, so creation and
	// later calls end up in one sequence.
	std::vector<std::string>& log;
};

// A platform control whose native side is the fake, or nothing.
class FakePlatformControl: public UPlatformControl
{
public:
	FakePlatformControl (UValue* value, std::vector<std::string>& log)
	: UPlatformControl (URect (10, 20, 50, 40), "p", value, 0), log (log)
	{}
	// Logs the rectangle it is handed, which is how the test sees that the frame arrives in window
	// coordinates. A null result stands for a platform that could not make the control.
	IPlatformControl* createNativeControl (const URect& rect) override
	{
		log.push_back ("create " + std::to_string (rect.rect.left) + "," + std::to_string (rect.rect.top) + ","
		               + std::to_string (rect.rect.right) + "," + std::to_string (rect.rect.bottom));
		return makeNative ? new FakeNative (log) : nullptr;
	}
	bool makeNative = true;
	std::vector<std::string>& log;
};

// Differs from a plain UControl only in agreeing to be the default control, which the base class
// declines.
class DefaultButton: public UControl
{
public:
	bool canBeDefaultControl () override { return true; }
};

// A message with the wheel's attributes.
int32 sendWheel (UControl* control, double distance, int32 axis = 1)
{
	// Only distance and axis travel in the message. Modifier keys are read from gController, so a
	// test that wants Shift must set it there first. The result is 1 when the control took the
	// wheel and 0 when it refused.
	FMessage* message = new FMessage ("Wheel");
	message->setFloat ("Distance", distance);
	message->setInt64 ("Axis", axis);
	int32 result = control->handleMessage (message);
	message->release ();
	return result;
}

} // namespace

// Fixture for one control and its value. A test that creates the value keeps its own reference and
// releases it at the end; the control's reference goes in TearDown.
class ControlTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		// The reset keys as start-up binds them (an earlier test in this
		// process may have discarded the start-up procedures).
		GEditModifierPool* pool = GEditModifierPool::instance ();
		GEditModifiers* set = pool->findModifiers ("Controls");
		// An existing set is reused so that the pool does not get a second one of the same name.
		// The binding is written in either case, because an earlier test may have changed it.
		if (!set)
		{
			set = new GEditModifiers ("Controls");
			pool->addModifiers (set);
		}
		set->setModifiers ("Reset to Default Value", 4);
	}

	// A control of its own over the value (which it takes a reference to).
	UControl* bind (UValue* value)
	{
		// The control takes its own reference to the value, so the caller still releases the one
		// it has. Call this once per test: a second call would replace the pointer that TearDown
		// releases.
		control = new UControl (URect (0, 0, 40, 20), "c", value, 0);
		return control;
	}
	void TearDown () override
	{
		// Tests that build another kind of control never call bind, so there may be nothing to
		// release.
		if (control)
			control->release ();
		WindowWorldTest::TearDown ();
	}

	UControl* control = nullptr;
};

TEST_F (ControlTest, WheelStepsSmallRangesOnePerTurnWhateverTheDistance)
{
	UIntValue* value = new UIntValue (0, 100);
	value->setIntValue (50);
	bind (value);
	struct Case
	{
		double distance;
		int32 expected;
	};
	// The rows build on each other from 50: 3.7 steps up to 51, -0.2 down to 50, -40 down to 49.
	// Only the sign counts. A distance of 0 moves nothing but is still answered with 1.
	for (const Case& c : {Case {3.7, 51}, Case {-0.2, 50}, Case {-40.0, 49}, Case {0.0, 49}})
	{
		EXPECT_EQ (sendWheel (control, c.distance), 1);
		EXPECT_EQ (value->getIntValue (), c.expected) << c.distance;
	}
	value->setKind (4);
	sendWheel (control, 1.0);
	EXPECT_EQ (value->getIntValue (), 48) << "kind 4 turns the other way";
	value->release ();
}

TEST_F (ControlTest, WheelMovesLargeRangesByOnePercentOrWithShiftByAFifthOfThat)
{
	UIntValue* value = new UIntValue (0, 1000);
	value->setIntValue (500);
	bind (value);
	// One percent of the range of 1000 is 10 per unit of distance: 500 goes to 510, and -3 takes
	// off 30 to reach 480. With modifier 1 the unit is a fifth of that, so the next turn adds 2.
	sendWheel (control, 1.0);
	EXPECT_EQ (value->getIntValue (), 510);
	sendWheel (control, -3.0);
	EXPECT_EQ (value->getIntValue (), 480);
	gController->setModifiers (1);
	sendWheel (control, 1.0);
	EXPECT_EQ (value->getIntValue (), 482);
	// The modifiers live in the shared controller, so they are cleared before the following turns,
	// which count on full steps of 10.
	gController->setModifiers (0);

	value->setIntValue (995);
	// 995 + 20 would be 1015 and is held at 1000. With wrapping on, the same 20 from 1000 passes
	// the end and comes in again near the start.
	sendWheel (control, 2.0);
	EXPECT_EQ (value->getIntValue (), 1000) << "clamped at the end";
	value->setWrapping (true);
	sendWheel (control, 2.0);
	EXPECT_LT (value->getIntValue (), 100) << "a wrapping value goes round";

	value->setDiscrete (true);
	value->setIntValue (500);
	// Being discrete outweighs the large range: a distance of 5 moves one step, not 50.
	sendWheel (control, 5.0);
	EXPECT_EQ (value->getIntValue (), 501) << "a discrete value steps";
	value->release ();
}

TEST_F (ControlTest, WheelIsRefusedForTheHorizontalAxisKind1AndDisabledValues)
{
	UIntValue* value = new UIntValue (0, 100);
	Asker owner;
	value->setOwner (&owner, 0, false);
	// With bracketing on, the owner hears of edits. The later count of 0 therefore shows that each
	// refusal happens before an edit is opened, not merely that the value stayed the same.
	value->setEditBracketed (true);
	bind (value);
	EXPECT_EQ (sendWheel (control, 1.0, 2), 0);
	value->setKind (1);
	EXPECT_EQ (sendWheel (control, 1.0), 0);
	// Kind 1 has already been seen to refuse, so the value gets another kind first. That way the
	// next refusal can only come from its being disabled, and enabling it again lets the wheel
	// through.
	value->setKind (2);
	value->setEnabled (false);
	EXPECT_EQ (sendWheel (control, 1.0), 0);
	EXPECT_EQ (owner.edits, 0) << "no edit was opened";
	EXPECT_EQ (value->getIntValue (), 0);
	value->setEnabled (true);
	EXPECT_EQ (sendWheel (control, 1.0), 1);
	EXPECT_GT (owner.edits, 0);
	value->release ();
}

// The rule is to go to the maximum from the minimum, and to the minimum from anywhere else. With
// the range 2 to 9 that gives 2 to 9, 9 to 2, and 5 to 2. A disabled value is left alone and the
// hit is answered with 0.
TEST_F (ControlTest, FocusHitTogglesBetweenTheEnds)
{
	UIntValue* value = new UIntValue (2, 9);
	bind (value);
	FMessage* hit = new FMessage ("FocusHit");
	EXPECT_EQ (control->handleMessage (hit), 1);
	EXPECT_EQ (value->getIntValue (), 9);
	EXPECT_EQ (control->handleMessage (hit), 1);
	EXPECT_EQ (value->getIntValue (), 2);
	value->setIntValue (5);
	control->handleMessage (hit);
	EXPECT_EQ (value->getIntValue (), 2);
	value->setEnabled (false);
	EXPECT_EQ (control->handleMessage (hit), 0);
	hit->release ();
	value->release ();
}

TEST_F (ControlTest, ResetClickIsTheLeftButtonWithTheBoundKeys)
{
	UIntDefValue* value = new UIntDefValue (0, 100, 30);
	value->setIntValue (70);
	bind (value);
	struct Case
	{
		uint16 buttons;
		uint32 modifiers;
		bool reset;
	};
	// Both parts must match exactly: 5 contains the bound key 4 plus another one and does not
	// count, and neither does another button with the right key.
	for (const Case& c : {Case {1, 4, true}, Case {1, 0, false}, Case {1, 5, false}, Case {4, 4, false}})
	{
		gController->setMouseEvent (Point (0, 0), c.buttons);
		gController->setModifiers (c.modifiers);
		EXPECT_EQ (control->isResetClick (), c.reset) << c.buttons << "/" << c.modifiers;
	}
	// isResetClick () only answers the question; the value is untouched until resetToDefault () is
	// called.
	EXPECT_EQ (value->getIntValue (), 70);

	// Rebound to no keys, nothing selects the reset: a plain click keeps the value.
	GEditModifierPool* pool = GEditModifierPool::instance ();
	GEditModifiers* set = pool->findModifiers ("Controls");
	ASSERT_NE (set, nullptr);
	// With a binding of 0, a click without keys would be equal to it. The control must treat 0 as
	// unbound, or every plain click would reset the value.
	set->setModifiers ("Reset to Default Value", 0);
	gController->setMouseEvent (Point (0, 0), 1);
	gController->setModifiers (0);
	EXPECT_FALSE (control->resetToDefault ());
	EXPECT_EQ (value->getIntValue (), 70);
	set->setModifiers ("Reset to Default Value", 4);

	// Without the set neither a plain click nor Ctrl resets.
	CmArray* sets = pool->getModifierList ();
	// The place is remembered so that the shared list gets its old order back.
	int32 at = sets->indexOfIdentical (set);
	// The extra reference keeps the set alive while it is out of the list. No release follows, as
	// insertAt puts the set back into the list's hands.
	set->addRef ();
	sets->remove (set);
	for (uint32 keys : {0u, 4u})
	{
		gController->setModifiers (keys);
		EXPECT_FALSE (control->resetToDefault ()) << keys;
	}
	sets->insertAt (at, set);
	// With the set back in place the same click works again and brings the value to 30, the
	// default given to the constructor.
	gController->setModifiers (4);
	EXPECT_TRUE (control->resetToDefault ());
	EXPECT_EQ (value->getIntValue (), 30);
	value->release ();
}

// Earlier tests of the process may have run or dropped the start-up list, or
// bound the modifiers themselves: a process of its own starts with the list whole.
TEST (UControl, StartUpBindsTheResetClickToCtrl)
{
	// The threadsafe style runs the test program anew for the child process, so the start-up list
	// there has not been used by earlier tests. The style is a global flag, hence saved here and
	// restored at the end.
	const std::string style = GTEST_FLAG_GET (death_test_style);
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// The child first makes sure the set does not exist yet, so that only the start-up run can
	// have created it. It reports through its exit code, 0 if all conditions hold, and leaves by
	// _Exit so that no static destructors run.
	EXPECT_EXIT (
	    {
		    bool bound = GEditModifierPool::instance ()->findModifiers ("Controls") == nullptr
		                 && OneTimeProcedure::runStartup (50);
		    GEditModifiers* set = GEditModifierPool::instance ()->findModifiers ("Controls");
		    std::_Exit (bound && set && set->getModifiers ("Reset to Default Value") == 4 ? 0 : 1);
	    },
	    ::testing::ExitedWithCode (0), "");
	GTEST_FLAG_SET (death_test_style, style);
}

TEST_F (ControlTest, ADestroyedValueLeavesAPrivateValueFrom0To100)
{
	UIntValue* value = new UIntValue (5, 10);
	bind (value);
	// The owner tears its value down while the control still holds it.
	value->release ();
	// The second release gives away the control's reference, not the test's, so the value dies
	// while the control still points to it. The control has to learn of that and must not release
	// the value again.
	value->release ();
	UValue* fallback = control->getValue ();
	ASSERT_NE (fallback, nullptr);
	EXPECT_NE (fallback, static_cast<UValue*> (value));
	EXPECT_EQ (fallback->getMinValue (), 0);
	EXPECT_EQ (fallback->getMaxValue (), 100);
	control->setValueInt (40);
	EXPECT_EQ (control->getValueInt (), 40);
	// The private value is a full replacement: its range of 100 counts as small, so one turn goes
	// from 40 to 41.
	EXPECT_EQ (sendWheel (control, 1.0), 1);
	EXPECT_EQ (control->getValueInt (), 41);

	// Told of the end while others still hold the value, the control lets go.
	UIntValue* shared = new UIntValue (0, 3);
	control->setValue (shared);
	EXPECT_EQ (shared->getRefCount (), 2);
	// Sends the end notice by hand while the test still holds the value. Here the control must
	// give its reference back, which brings the count from 2 to 1, before it changes to a private
	// value.
	UpdateHandler::instance ()->triggerUpdates (static_cast<CmObject*> (shared), UValue::kDestroyed);
	EXPECT_EQ (shared->getRefCount (), 1);
	EXPECT_EQ (control->getValueMax (), 100);
	shared->release ();
}

TEST_F (ControlTest, EnabledStateFollowsTheValue)
{
	UIntValue* value = new UIntValue (0, 1);
	value->setEnabled (false);
	bind (value);
	EXPECT_TRUE (control->getViewFlags () & UView::kDisabled) << "made disabled with its value";
	value->setEnabled (true);
	// Change notices are deferred, so the view's disabled flag follows the value only after the
	// flush.
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_FALSE (control->getViewFlags () & UView::kDisabled);

	UView group (URect (0, 0, 100, 100), "group");
	// The group takes over one reference on addView, and the fixture needs its own until TearDown.
	control->addRef ();
	group.addView (control);
	group.setControlsEnabled (false);
	// Disabling the controls of a group reaches the value at once, while the flag of the view
	// waits for the next flush.
	EXPECT_FALSE (value->isEnabled ());
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_TRUE (control->getViewFlags () & UView::kDisabled);
	// The group lives on the stack and the control outlives it, so the control is taken out and
	// the returned reference dropped.
	group.removeView (control);
	control->release ();

	UControl* copy = static_cast<UControl*> (control->clone ());
	EXPECT_EQ (copy->getValue (), static_cast<UValue*> (value));
	// A clone shares the value instead of copying it: the test, the control and the copy hold one
	// reference each. Setting null gives the copy a private value and returns its share.
	EXPECT_EQ (value->getRefCount (), 3);
	copy->setValue (nullptr);
	EXPECT_EQ (copy->getValueMax (), 100);
	EXPECT_EQ (value->getRefCount (), 2);
	copy->release ();
	value->release ();
}

TEST_F (ControlTest, OnlyControlsThatCanBeDefaultAreMarked)
{
	bind (nullptr);
	// The request is ignored without an error, so a caller has to ask isDefaultControl () to learn
	// whether it took effect.
	control->setDefaultControl (true);
	EXPECT_FALSE (control->isDefaultControl ());
	DefaultButton* button = new DefaultButton;
	button->setDefaultControl (true);
	EXPECT_TRUE (button->isDefaultControl ());
	button->setDefaultControl (false);
	EXPECT_FALSE (button->isDefaultControl ());
	button->release ();
}

TEST_F (ControlTest, TooltipAndValueNameComeFromTheOwnerFirst)
{
	UIntValue* value = new UIntValue (0, 1);
	Asker owner;
	value->setOwner (&owner, 0, false);
	bind (value);
	control->setTooltip ("plain");
	FString text;
	control->getTooltip (text, UPoint (1, 2));
	EXPECT_STREQ (text.text8 (), "plain");
	// Once the owner answers, its text goes before the one set on the control, which is used only
	// while the owner stays silent.
	owner.tooltip = u"from owner";
	control->getTooltip (text, UPoint (1, 2));
	EXPECT_STREQ (text.text8 (), "from owner");

	UValue* plugged = nullptr;
	FString plugName;
	control->setName ("");
	EXPECT_TRUE (control->getPlugValue (UPoint (0, 0), true, plugged, plugName));
	EXPECT_EQ (plugged, static_cast<UValue*> (value));
	EXPECT_STREQ (plugName.text8 (), "from owner") << "without a value name the tooltip names it";
	owner.valueName = u"Gain";
	control->getPlugValue (UPoint (0, 0), true, plugged, plugName);
	EXPECT_STREQ (plugName.text8 (), "Gain");
	// The control's own name goes first, ahead of the value name from the owner, which in turn
	// goes ahead of the tooltip.
	control->setName ("Volume");
	control->getPlugValue (UPoint (0, 0), true, plugged, plugName);
	EXPECT_STREQ (plugName.text8 (), "Volume");
	value->release ();
}

TEST_F (ControlTest, ACommandWithoutKeysMarksItsTooltip)
{
	GCommandManager* manager = GCommandManager::instance ();
	// The empty key code registers the command without any key, the case that the [!] mark stands
	// for.
	ASSERT_NE (manager->addCommand ("File", "Save", u"Save Document", UKeyCode ()), nullptr);
	bind (nullptr);
	control->useAttributes ().setString8 ("commandCategory", "File", false);
	control->useAttributes ().setString8 ("commandName", "Save", false);
	FString category;
	FString commandName;
	EXPECT_TRUE (control->getCommand (category, commandName));
	EXPECT_STREQ (commandName.text8 (), "Save");
	EXPECT_FALSE (control->hasTooltip ()) << "a command without keys gives no tooltip of its own";

	FString text;
	control->getTooltip (text, UPoint (0, 0));
	// Without a tooltip of its own the control shows the command's title. As soon as one is set,
	// it replaces the title and only the mark is still added.
	EXPECT_STREQ (text.text8 (), "Save Document [!]");
	control->setTooltip ("Store");
	control->getTooltip (text, UPoint (0, 0));
	EXPECT_STREQ (text.text8 (), "Store [!]");

	// With keys the tooltip ends in their texts instead.
	ASSERT_TRUE (buildKeyNameTables ());
	ASSERT_TRUE (manager->addKeyCommand ("File", "Save", UKeyCode (u's', 0, UKeyCode::kControl)));
	ASSERT_TRUE (manager->addKeyCommand ("File", "Save", UKeyCode (0, kKeyF1 + 11, 0)));
	EXPECT_TRUE (control->hasTooltip ());
	control->getTooltip (text, UPoint (0, 0));
	// Keys are listed in the order they were added. The second was given as kKeyF1 + 11 and reads
	// F12.
	EXPECT_STREQ (text.text8 (), "Store (Ctrl+S, F12)");
	manager->removeKeyCommands ("File", "Save");

	control->useAttributes ().setString8 ("commandName", "Unknown", false);
	control->getTooltip (text, UPoint (0, 0));
	EXPECT_STREQ (text.text8 (), "Store") << "an unknown command leaves the view's tooltip";
	control->useAttributes ().setString8 ("commandName", "", false);
	EXPECT_FALSE (control->getCommand (category, commandName));
	// The command manager is shared by the whole process, so the command is removed for the tests
	// that follow.
	manager->removeCommand ("File", "Save");
}

TEST_F (ControlTest, PlatformControlFollowsItsNativeControlWhileAttached)
{
	std::vector<std::string> log;
	UIntValue* value = new UIntValue (0, 10);
	value->setIntValue (3);
	value->setEnabled (false);
	FakePlatformControl* platform = new FakePlatformControl (value, log);
	// The native control is placed in window coordinates, so it must be told when a view around it
	// moves or changes size, not only when its own frame does.
	EXPECT_TRUE (platform->isAncestorSizeDependent ());
	EXPECT_TRUE (platform->isAncestorMoveDependent ());
	TestWindow* window = makeWindow ("w");
	UView* box = new UView (URect (5, 5, 150, 90), "box");
	window->addView (box);
	box->addView (platform);

	ASSERT_TRUE (platform->attachedToWindow (box));
	// The box lies at (5, 5), so the frame (10, 20, 50, 40) arrives as 15,25,55,45. Value and
	// enabled state follow creation, which lets the new native control start out in step with the
	// view.
	EXPECT_EQ (log, (std::vector<std::string> {"create 15,25,55,45", "value 3", "disable"}));
	log.clear ();
	platform->setName ("Go");
	// Writing to the rectangle directly tells nobody; moved () is what passes the frame on, again
	// shifted by the box to 5,5,45,25.
	platform->getFrame ().rect = Rect (0, 0, 40, 20);
	platform->moved ();
	// Already disabled through its value, so this call adds no line to the log; only the change
	// back to enabled does.
	platform->setEnabled (false);
	platform->setEnabled (true);
	platform->setStyle (4);
	EXPECT_EQ (log, (std::vector<std::string> {"text Go", "bounds 5,5,45,25", "enable", "style"}));
	log.clear ();
	platform->removedFromWindow (box);
	EXPECT_EQ (platform->getNativeControl (), nullptr);
	// After removal the native control is gone, and calls on the view must get by without it and
	// log nothing.
	platform->moved ();
	EXPECT_TRUE (log.empty ());

	platform->makeNative = false;
	// When no native control can be made, attaching fails as a whole and the view does not count
	// as attached.
	EXPECT_FALSE (platform->attachedToWindow (box));
	EXPECT_FALSE (platform->isAttached ());
	window->release ();
	value->release ();
}

namespace {

// Builds the pop-up of the template "choice": a base view holding a disabled
// and an enabled control; "plain" is no base view and "none" builds nothing.
class PopupBuilder: public UIWizard
{
public:
	UView* createViewFromTemplate (const char8* name, IController* controller, int32) override
	{
		asked.push_back (name);
		// Name and controller are recorded before anything is built, so a test can also tell when
		// the control gave up without asking for a template.
		askedController = controller;
		std::string which (name);
		if (which == "plain")
			return new UView (URect (0, 0, 50, 30), "plain");
		if (which != "choice")
			return nullptr;
		auto* base = new UBaseView (URect (0, 0, 80, 40), 0u, "choice");
		UIntValue* off = new UIntValue (0, 1);
		// The disabled control comes first on purpose: the pop-up has to pass over it and focus
		// the second one.
		off->setEnabled (false);
		base->addView (new UControl (URect (0, 0, 20, 10), "off", off, 0));
		off->release ();
		enabled = new UControl (URect (30, 0, 50, 10), "on", nullptr, 0);
		base->addView (enabled);
		return base;
	}
	std::vector<std::string> asked;
	IController* askedController = nullptr;
	UControl* enabled = nullptr;  // borrowed
};

// A controller that answers its interface, as framework controllers do.
class TemplateController: public LogController
{
public:
	using LogController::LogController;
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Hands out the IController side with a reference added, which the receiver has to
		// release; other interfaces are left to the base class.
		if (IController::iid == iid)
		{
			addRef ();
			*obj = static_cast<IController*> (this);
			return kResultOk;
		}
		return LogController::queryInterface (iid, obj);
	}
};

// Runs one step when the messenger delivers (inside the pop-up's loop).
class LoopStep: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("step"))
			return 0;
		// Set before the step runs. Without this mark, a test whose step was never delivered would
		// pass with none of its checks made.
		ran = true;
		step ();
		return 1;
	}
	std::function<void ()> step;
	bool ran = false;
};

class PopupTemplateTest: public ControlTest
{
protected:
	void SetUp () override
	{
		ControlTest::SetUp ();
		saved = UIWizard::current;
		// The control finds its templates through the current wizard, so the builder takes that
		// place for the test and the former one returns in TearDown.
		UIWizard::current = builder;
		window = makeWindow ("owner", UWindow::kFloating);
		ASSERT_TRUE (window->show ());
		bind (nullptr);
		control->setFrame (URect (30, 40, 70, 60), false);
		// One reference goes to the window, one remains for the base fixture to release. Together
		// they make the count of 2 that the tests compare with.
		control->addRef ();
		window->addView (control);
	}
	void TearDown () override
	{
		// A step still waiting would be delivered to loop after the fixture is gone.
		gMessenger->removePosted (&loop);
		// The old wizard goes back before the builder is released, so current does not point to a
		// deleted object.
		UIWizard::current = saved;
		builder->release ();
		window->closeWindow ();
		ControlTest::TearDown ();
	}

	PopupBuilder* builder = new PopupBuilder;
	UIWizard* saved = nullptr;
	TestWindow* window = nullptr;
	LoopStep loop;
};

} // namespace

TEST_F (PopupTemplateTest, OpensTheTemplateAsAPopupAtTheTopRightCorner)
{
	TemplateController* popupController = new TemplateController ("popup", log);
	control->setPopupTemplate ("choice", static_cast<IController*> (popupController));
	// Right and top edge of the control's frame (30, 40, 70, 60). It is turned into screen
	// coordinates because the pop-up is a window of its own.
	UPoint corner (70, 40);
	window->localToScreen (corner);

	UWindow* seen = nullptr;
	// Runs while openPopupTemplate () is still waiting, the only time the pop-up can be looked at.
	// Closing it at the end is what lets that call return.
	loop.step = [&] {
		seen = UPopupWindow::getCurrentPopup ();
		ASSERT_NE (seen, nullptr);
		EXPECT_EQ (seen->getWindowType (), int32 (UWindow::kPopup));
		EXPECT_EQ (seen->getController (), nullptr) << "the pop-up has no window controller";
		const uint32 closing = UWindow::kReturnCloses | UWindow::kEscapeCloses;
		EXPECT_EQ (seen->getStyle () & closing, closing);
		EXPECT_EQ (seen->getFrame ().rect.left, corner.point.x);
		EXPECT_EQ (seen->getFrame ().rect.top, corner.point.y);
		EXPECT_EQ (seen->getFocusView (), builder->enabled) << "the first enabled view";
		EXPECT_GT (control->getRefCount (), 2) << "the control holds itself while the pop-up runs";
		seen->closeWindow ();
	};
	// Posted before the pop-up opens, since the next call does not come back until the pop-up has
	// closed.
	gMessenger->post (&loop, new FMessage ("step"));
	EXPECT_TRUE (control->openPopupTemplate ());
	EXPECT_TRUE (loop.ran);
	EXPECT_EQ (builder->askedController, static_cast<IController*> (popupController));
	EXPECT_EQ (UPopupWindow::getCurrentPopup (), nullptr);
	// The reference the control held on itself during the loop must be gone again.
	EXPECT_EQ (control->getRefCount (), 2) << "the test's and the window's";

	control->setPopupTemplate (nullptr, nullptr);
	popupController->release ();
}

TEST_F (PopupTemplateTest, OpensNothingWithoutAnEnabledValueATemplateOrABaseView)
{
	valuetest::Owner owner;
	EXPECT_FALSE (control->openPopupTemplate ()) << "no template";

	control->setPopupTemplate ("choice", nullptr);
	// Given up before the wizard is asked: choice does not appear among the names the builder has
	// noted further down.
	EXPECT_FALSE (control->openPopupTemplate ()) << "no controller: the value has no owner either";

	TemplateController* popupController = new TemplateController ("popup", log);
	control->setPopupTemplate ("plain", static_cast<IController*> (popupController));
	EXPECT_FALSE (control->openPopupTemplate ()) << "not a base view";
	control->setPopupTemplate ("none", static_cast<IController*> (popupController));
	EXPECT_FALSE (control->openPopupTemplate ()) << "nothing built";
	EXPECT_EQ (builder->asked, (std::vector<std::string> {"plain", "none"}));

	control->setPopupTemplate ("choice", static_cast<IController*> (popupController));
	control->setValueEnabled (false);
	EXPECT_FALSE (control->openPopupTemplate ()) << "a disabled value";
	// Still two names, so a disabled value also stops the control before a view is built.
	EXPECT_EQ (builder->asked.size (), 2u);
	// None of the failed attempts may leave behind the reference that protects the control while a
	// pop-up runs.
	EXPECT_EQ (control->getRefCount (), 2);

	control->setPopupTemplate (nullptr, nullptr);
	popupController->release ();
}
