// The desktop's focus navigation: Tab order with wrapping, the arrow keys
// among sibling controls, the nearest view on a side, navigator ancestors and
// the keys that are not navigation.

#include "windowtesting.h"

#include "graphed/gaction.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/uviewinput.h"
#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A focusable view; as a control it takes part in arrow navigation.
class NavView: public UView
{
public:
	NavView (const URect& frame, const char* name, bool control = false) : UView (frame, name), control (control)
	{
		setFocusable (true);
	}
	// Claims to be a UControl when asked by class name, which gives the arrow keys a control
	// without building a real one.
	bool isKindOf (FClassName cid, bool ask = true) const override
	{
		return (control && isEqualClassName (cid, "UControl")) || UView::isKindOf (cid, ask);
	}
	bool control;
};

// A container that sees keys first and may pick the next focus itself.
class Group: public UView, public IFocusNavigator
{
public:
	Group (const URect& frame, const char* name) : UView (frame, name) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Only with navigator set does the group offer IFocusNavigator; otherwise the query falls
		// through to UView and the desktop finds no navigator here.
		if (navigator && IFocusNavigator::iid == iid)
		{
			addRef ();
			*obj = static_cast<IFocusNavigator*> (this);
			return kResultOk;
		}
		return UView::queryInterface (iid, obj);
	}
	uint32 addRef () override { return UView::addRef (); }
	uint32 release () override { return UView::release (); }
	// Answers next when moving forward and null when moving backward, so one group can show both a
	// decision and a refusal.
	UView* nextView (UView* focus, bool forward, bool, int32) override
	{
		asked = focus;
		return forward ? next : nullptr;
	}
	bool onKeyDown (const UKeyCode& key) override
	{
		// Noted even when the key is then declined, so keys lists what was offered and not what
		// was taken.
		keys.push_back (key.virtualKey);
		return takesKeys;
	}

	bool navigator = false;
	UView* next = nullptr;
	UView* asked = nullptr;
	bool takesKeys = false;
	std::vector<uint8> keys;
};

std::string focusName ()
{
	UView* focus = gDesktop->getFocusView ();
	return focus ? focus->getName ().text8 () : "none";
}

// The second number is the virtualKey that the recording views store, so Tab shows up as 2 in
// their lists.
const UKeyCode kTab (0, 2, 0);
const UKeyCode kShiftTab (0, 2, UKeyCode::kShift);
const UKeyCode kLeft (0, 11, 0);
const UKeyCode kRight (0, 13, 0);

class FocusNavigationTest: public WindowWorldTest
{
protected:
	void TearDown () override
	{
		// The windows must be closed before the base class takes down the world they live in. The
		// release matches the reference added when each was opened.
		for (UWindow* window : windows)
		{
			window->closeWindow ();
			window->release ();
		}
		WindowWorldTest::TearDown ();
	}
	// A window the test keeps its own reference to; closed at the end.
	TestWindow* open (const char* name, int32 type)
	{
		TestWindow* window = makeWindow (name, type);
		// Keeps the window alive past closeWindow, so that TearDown can still release it and the
		// tests can hold plain pointers.
		window->addRef ();
		windows.push_back (window);
		return window;
	}
	// w: a, g (g1, g2), b; g1 and g2 are controls.
	TestWindow* openForm (int32 type = UWindow::kDocument)
	{
		TestWindow* window = open ("form", type);
		window->addView (new NavView (URect (0, 0, 40, 20), "a"));
		// Not focusable, so g itself does not turn up in the Tab order, which is a, g1, g2, b. The
		// frames of its children are relative to it: g2 starts at x 50 inside g, which is x 100 in
		// the window.
		group = new Group (URect (50, 0, 150, 50), "g");
		window->addView (group);
		group->addView (new NavView (URect (0, 0, 40, 20), "g1", true));
		group->addView (new NavView (URect (50, 0, 90, 20), "g2", true));
		window->addView (new NavView (URect (0, 60, 40, 80), "b"));
		// EXPECT is used because gtest's ASSERT macros return without a value and do not compile
		// in a function that returns one.
		EXPECT_TRUE (window->show ());
		return window;
	}
	UView* find (UWindow* window, const char* name)
	{
		// A local struct cannot reach the parameters of the function around it, so the name is
		// copied into a field.
		struct ByName: public ViewFilter
		{
			const char* name;
			bool acceptView (UView* v) override { return std::string (v->getName ().text8 ()) == name; }
		} filter;
		filter.name = name;
		// The search also covers nested views: g1 is found although it sits inside g.
		return window->findView (filter, true);
	}

	std::vector<UWindow*> windows;
	// Set by openForm and owned by the window's view tree; null in tests that do not call it.
	Group* group = nullptr;
};

} // namespace

TEST_F (FocusNavigationTest, WithoutFocusTabTakesTheFirstCandidateOfTheFrontDialogOrDocument)
{
	EXPECT_FALSE (gDesktop->handleNavigationKey (kTab)) << "no window";
	TestWindow* form = openForm ();

	// With nothing focused there is no sibling to start from, so an arrow is refused where Tab is
	// not.
	EXPECT_FALSE (gDesktop->handleNavigationKey (kLeft));
	EXPECT_EQ (focusName (), "none");
	EXPECT_TRUE (gDesktop->handleNavigationKey (kShiftTab));
	EXPECT_EQ (focusName (), "a") << "the first also when moving backward";

	gDesktop->clearFocus ();
	TestWindow* dialog = open ("dialog", UWindow::kModal);
	dialog->addView (new NavView (URect (0, 0, 10, 10), "d1"));
	ASSERT_TRUE (dialog->show ());
	// Showing a window may move the focus, and this case needs to start without any.
	gDesktop->clearFocus ();
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	EXPECT_EQ (focusName (), "d1") << "a dialog comes before document windows";
	(void)form;
}

TEST_F (FocusNavigationTest, TabWalksTheFocusOrderAndWrapsBothWays)
{
	TestWindow* form = openForm ();
	gDesktop->giveFocusTo (find (form, "a"));

	std::vector<std::string> forward;
	// Five steps over four views, so the last one shows the wrap from a back to g1.
	for (int i = 0; i < 5; i++)
	{
		EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
		forward.push_back (focusName ());
	}
	EXPECT_EQ (forward, (std::vector<std::string> {"g1", "g2", "b", "a", "g1"}));

	std::vector<std::string> backward;
	for (int i = 0; i < 5; i++)
	{
		EXPECT_TRUE (gDesktop->handleNavigationKey (kShiftTab));
		backward.push_back (focusName ());
	}
	// Starts from g1, where the forward walk ended: a comes next, then the wrap to b.
	EXPECT_EQ (backward, (std::vector<std::string> {"a", "b", "g2", "g1", "a"}));

	// Views that cannot take the focus are passed over.
	find (form, "b")->hide ();
	// b is hidden now, so Tab from g2 skips it and wraps to a.
	gDesktop->giveFocusTo (find (form, "g2"));
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	EXPECT_EQ (focusName (), "a");
}

TEST_F (FocusNavigationTest, KeysWithAltCtrlOrMetaAreNotNavigation)
{
	TestWindow* form = openForm ();
	gDesktop->giveFocusTo (find (form, "a"));
	// Shift is left out of the list because Shift+Tab is navigation, namely backward.
	for (uint8 modifier : {UKeyCode::kAlt, UKeyCode::kControl, UKeyCode::kMeta})
		for (uint8 key : {2, 11, 13})
		{
			EXPECT_FALSE (gDesktop->handleNavigationKey (UKeyCode (0, key, modifier)))
			    << int (key) << " with " << int (modifier);
			EXPECT_EQ (focusName (), "a");
		}
	// Keys other than Tab and the side arrows move nothing.
	for (uint8 key : {12, 14, 15, 16, 4})
		EXPECT_FALSE (gDesktop->handleNavigationKey (UKeyCode (0, key, 0))) << int (key);
}

TEST_F (FocusNavigationTest, ArrowsMoveAmongSiblingControlsAndWrapInsideTheParent)
{
	TestWindow* form = openForm ();
	gDesktop->giveFocusTo (find (form, "g2"));
	// g2 is the last control in g. Tab would go on to b from here, the arrow stays within the
	// parent.
	EXPECT_TRUE (gDesktop->handleNavigationKey (kRight));
	EXPECT_EQ (focusName (), "g1") << "wraps to the first of the parent, not on to b";
	EXPECT_TRUE (gDesktop->handleNavigationKey (kRight));
	EXPECT_EQ (focusName (), "g2");
	EXPECT_TRUE (gDesktop->handleNavigationKey (kLeft));
	EXPECT_EQ (focusName (), "g1");
	EXPECT_TRUE (gDesktop->handleNavigationKey (kLeft));
	EXPECT_EQ (focusName (), "g2");

	// A view that is no control does not move by arrows.
	gDesktop->giveFocusTo (find (form, "a"));
	// a does not claim to be a UControl, so the arrow is refused although other views could take
	// the focus.
	EXPECT_FALSE (gDesktop->handleNavigationKey (kRight));
	EXPECT_EQ (focusName (), "a");

	// A lone control finds only itself: nothing moves.
	find (form, "g2")->setFocusable (false);
	gDesktop->giveFocusTo (find (form, "g1"));
	// With g2 out, wrapping would lead back to g1 itself; that is answered with false and not as a
	// move.
	EXPECT_FALSE (gDesktop->handleNavigationKey (kRight));
}

TEST_F (FocusNavigationTest, SpatialSearchTakesTheNearestViewWhollyOnThatSide)
{
	TestWindow* window = open ("space", UWindow::kDocument);
	// f at the top left; o overlaps f and r horizontally and is nearest to
	// both; r and far lie to the right, d below.
	auto* f = new NavView (URect (0, 0, 20, 20), "f");
	window->addView (f);
	// Spans x 15 to 45. It starts left of f's right edge at 20 and ends right of r's left edge at
	// 40, so it lies wholly on neither side.
	window->addView (new NavView (URect (15, 25, 45, 45), "o"));
	window->addView (new NavView (URect (40, 0, 60, 20), "r"));
	window->addView (new NavView (URect (100, 0, 120, 20), "far"));
	window->addView (new NavView (URect (0, 50, 20, 70), "d"));
	auto* container = new UView (URect (150, 0, 200, 100), "c");
	window->addView (container);
	// Focusable itself, but it holds a focusable view, and in that case the inner one is the
	// candidate.
	container->setFocusable (true);
	container->addView (new NavView (URect (0, 0, 20, 20), "inner"));
	ASSERT_TRUE (window->show ());

	gDesktop->giveFocusTo (f);
	// Direction 1 is horizontal, with the first argument choosing right or left. r starts 20 to
	// the right of f and far starts 80 away, so r is nearer.
	EXPECT_TRUE (gDesktop->moveFocus (true, false, 1, 0));
	EXPECT_EQ (focusName (), "r") << "o overlaps f horizontally";
	EXPECT_TRUE (gDesktop->moveFocus (false, false, 1, 0));
	EXPECT_EQ (focusName (), "f");

	gDesktop->giveFocusTo (find (window, "far"));
	EXPECT_TRUE (gDesktop->moveFocus (true, false, 1, 0));
	EXPECT_EQ (focusName (), "inner") << "a candidate holding candidates is left out";

	gDesktop->giveFocusTo (f);
	// Direction 2 is vertical. o starts at y 25, just 5 below f, while d starts at 50.
	EXPECT_TRUE (gDesktop->moveFocus (true, false, 2, 0));
	EXPECT_EQ (focusName (), "o");
	EXPECT_TRUE (gDesktop->moveFocus (false, false, 2, 0));
	EXPECT_EQ (focusName (), "f");
	// f already touches y 0, and no view ends at or above that.
	EXPECT_FALSE (gDesktop->moveFocus (false, false, 2, 0)) << "nothing lies above f";
}

TEST_F (FocusNavigationTest, SpatialTiesGoToTheFirstCollectedAndOtherDirectionsFindNothing)
{
	TestWindow* window = open ("ties", UWindow::kDocument);
	auto* f = new NavView (URect (20, 20, 40, 40), "f");
	window->addView (f);
	// Both candidates start at x 50, and their tops at 30 and 10 are each 10 away from f's top at
	// 20. Neither is nearer, so the one added first is taken.
	window->addView (new NavView (URect (50, 30, 60, 40), "first"));
	window->addView (new NavView (URect (50, 10, 60, 20), "second"));
	ASSERT_TRUE (window->show ());
	gDesktop->giveFocusTo (f);
	// 3 is neither horizontal nor vertical here: the call fails and the focus stays.
	EXPECT_FALSE (gDesktop->moveFocus (true, false, 3, 0));
	EXPECT_EQ (focusName (), "f");
	EXPECT_TRUE (gDesktop->moveFocus (true, false, 1, 0));
	EXPECT_EQ (focusName (), "first");
}

TEST_F (FocusNavigationTest, AnAncestorNavigatorDecidesFirst)
{
	const uint8 storedID[16] = {0x13, 0xA8, 0xD4, 0xA9, 0x09, 0x05, 0x36, 0x4B,
	                            0x99, 0xB1, 0xF5, 0x71, 0xE4, 0xE8, 0x76, 0x9A};
	// Pins the sixteen identifier bytes, which Group's queryInterface compares, so a changed
	// identifier fails here.
	EXPECT_TRUE (IFocusNavigator::iid == storedID);

	TestWindow* form = openForm ();
	UView* g1 = find (form, "g1");
	UView* b = find (form, "b");
	group->navigator = true;
	// b is not where the normal order leads: without the navigator, Tab from g1 goes to g2.
	group->next = b;
	gDesktop->giveFocusTo (g1);
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	EXPECT_EQ (group->asked, g1);
	EXPECT_EQ (focusName (), "b");

	// A null answer leaves the order to the desktop.
	gDesktop->giveFocusTo (g1);
	EXPECT_TRUE (gDesktop->handleNavigationKey (kShiftTab));
	// The view before g1 in the desktop's own order.
	EXPECT_EQ (focusName (), "a");
}

TEST_F (FocusNavigationTest, ForeAndBackSkipViewsExcludedFromNavigation)
{
	TestWindow* form = openForm ();
	// Excluded under the number 1, the same one the two moveFocus calls pass as their last
	// argument. The plain Tab key at the end still stops at g1.
	find (form, "g1")->setNavigationExcluded (1, true);
	gDesktop->giveFocusTo (find (form, "a"));
	EXPECT_TRUE (gDesktop->moveFocus (true, false, 0, 1));
	EXPECT_EQ (focusName (), "g2");
	EXPECT_TRUE (gDesktop->moveFocus (false, false, 0, 1));
	EXPECT_EQ (focusName (), "a");
	// Tab itself does not skip them.
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	EXPECT_EQ (focusName (), "g1");
}

TEST_F (FocusNavigationTest, ParentOfACapturingFocusViewSeesTheKeyFirst)
{
	TestWindow* form = openForm ();
	UView* g1 = find (form, "g1");
	gDesktop->giveFocusTo (g1);
	// The capture must be on the view that also has the focus for its parent to be offered the
	// key.
	gDesktop->setCaptureView (g1);
	group->takesKeys = true;
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	// The key counts as handled because the group took it, and the focus does not move.
	EXPECT_EQ (focusName (), "g1");
	// Left and Right are not offered.
	EXPECT_TRUE (gDesktop->handleNavigationKey (kRight));
	EXPECT_EQ (focusName (), "g2");
	// Still just the Tab: the arrow moved the focus without passing through the group.
	EXPECT_EQ (group->keys, (std::vector<uint8> {2}));

	group->takesKeys = false;
	// The focus is on g2 after the arrow, so the capture follows it to keep both on the same view.
	gDesktop->setCaptureView (find (form, "g2"));
	EXPECT_TRUE (gDesktop->handleNavigationKey (kTab));
	EXPECT_EQ (focusName (), "b");
	// The group was offered the second Tab and declined it, after which the normal order moved on
	// to b.
	EXPECT_EQ (group->keys, (std::vector<uint8> {2, 2}));
	// The capture is ended before TearDown closes the window that contains the view.
	gDesktop->setCaptureView (nullptr);
}

namespace {

// Takes "FocusHit" and "FocusEscape" with the given answer.
class HitView: public NavView
{
public:
	HitView (const URect& frame, const char* name) : NavView (frame, name) {}
	int32 handleMessage (FMessage* message) override
	{
		// Noted whatever the answer is, so the order of the messages can be checked.
		received.push_back (message->getMessageID ());
		return answer;
	}
	std::vector<std::string> received;
	int32 answer = 1;
};

// Notes the keys it is given.
class KeyWindow: public TestWindow
{
public:
	KeyWindow () : TestWindow (UWindow::kDocument, 0, "keys") {}
	// Takes whatever key arrives, so an action turned into a key counts as handled.
	bool onKeyDown (const UKeyCode& key) override
	{
		keys.push_back (key.virtualKey);
		return true;
	}
	std::vector<uint8> keys;
};

// Hands the window "Interpret" with the action (category "Focus" unless given).
int32 interpret (UWindow* window, const char* name, const char* category = "Focus")
{
	GAction* action = new GAction (category, name);
	FMessage* message = new FMessage ("Interpret");
	message->setObject ("Action", action, false);
	// Called directly, so the answer is the window's own. Message and action are released only
	// after it has returned.
	int32 answer = window->handleMessage (message);
	message->release ();
	action->release ();
	return answer;
}

} // namespace

TEST_F (FocusNavigationTest, FocusActionsMoveHitAndEscapeTheFocus)
{
	TestWindow* form = openForm ();
	gDesktop->giveFocusTo (find (form, "a"));
	EXPECT_EQ (interpret (form, "Fore"), 1);
	EXPECT_EQ (focusName (), "g1");
	EXPECT_EQ (interpret (form, "Back"), 1);
	EXPECT_EQ (focusName (), "a");
	EXPECT_EQ (interpret (form, "Sideways"), 0);
	EXPECT_EQ (interpret (form, "Fore", "Edit"), 0) << "another category goes to the controller, which answers 0";

	// A -1 from the controller ends the matter before the window acts, so Fore leaves the focus on
	// a.
	controllerOf (form)->answers["Interpret"] = -1;
	EXPECT_EQ (interpret (form, "Fore"), -1) << "the controller answers first";
	EXPECT_EQ (focusName (), "a");
	// Back to 0, so that the following actions reach the window again.
	controllerOf (form)->answers["Interpret"] = 0;

	auto* hit = new HitView (URect (0, 90, 40, 99), "hit");
	form->addView (hit);
	gDesktop->giveFocusTo (hit);
	EXPECT_EQ (interpret (form, "Hit"), 1);
	EXPECT_EQ (interpret (form, "Escape"), 1);
	// The action's name is put behind "Focus" to form the message the focused view receives.
	EXPECT_EQ (hit->received, (std::vector<std::string> {"FocusHit", "FocusEscape"}));

	// A focused view that does not take it, or no focused view: the window
	// gets Return or Escape.
	KeyWindow* keys = new KeyWindow ();
	// This window does not come from open, so it needs the extra reference that TearDown will
	// release.
	keys->addRef ();
	windows.push_back (keys);
	ASSERT_TRUE (keys->show ());
	// The view now declines, which is what makes the action fall through to the window as a key.
	hit->answer = 0;
	EXPECT_EQ (interpret (keys, "Hit"), 1);
	gDesktop->clearFocus ();
	EXPECT_EQ (interpret (keys, "Escape"), 1);
	// Hit arrives as key 4 and Escape as key 6, in the order they were sent.
	EXPECT_EQ (keys->keys, (std::vector<uint8> {4, 6}));
}

namespace {

// A command handler of the command manager that answers as set.
class InlineHandler: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		// Counted apart from the answer, because an offer that is declined and no offer at all
		// both end in 0.
		asked++;
		return answer;
	}
	int32 answer = 0;
	int32 asked = 0;
};

} // namespace

TEST_F (FocusNavigationTest, InlineWindowActionsGoToTheCommandHandlers)
{
	TestWindow* form = openForm ();
	InlineHandler handler;
	GCommandManager* manager = GCommandManager::instance ();
	// The handler lives on the stack while the manager is shared, so it must be removed before the
	// test returns. The loop uses EXPECT, which does not leave the function early.
	manager->addHandler (&handler);
	struct Case
	{
		const char* category;
		const char* name;
		int32 handlerAnswer;
		int32 answer;
		int32 asked;
	};
	// The last two rows show that both parts must match: category "Windows" with another name, or
	// the right name in category "View", does not reach the handler, even though it would answer
	// 1.
	const Case cases[] = {
	    {"Windows", "Inline: Settings", 1, 1, 1},
	    {"Windows", "Inline: Key Commands", -1, -1, 1},
	    {"Windows", "Inline: View Layout", 0, 0, 1},
	    {"Windows", "Inline: View Layout", 2, 0, 1},  // only 1 and -1 end the offer
	    {"Windows", "Close", 1, 0, 0},
	    {"View", "Inline: Settings", 1, 0, 0},
	};
	for (const Case& c : cases)
	{
		handler.answer = c.handlerAnswer;
		// Reset for each row, so asked is the count for that action alone.
		handler.asked = 0;
		EXPECT_EQ (interpret (form, c.name, c.category), c.answer) << c.category << "/" << c.name;
		EXPECT_EQ (handler.asked, c.asked) << c.category << "/" << c.name;
	}
	manager->removeHandler (&handler);
}
