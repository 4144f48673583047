// Popup overlays: the gadget's key command, where the pop-up opens, the keys
// inside it, the spatial focus moves and the mask that follows the values.

#include "gui/controls/upopupoverlaygadget.h"

#include "../os/win/isolatedworld.h"
#include "nestedsteps.h"

#include "base/fattributetable.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "graphed/gaction.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/icontroller.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowresizeanimation.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/uanimationlist.h"
#include "gui/skin/uiwizard.h"
#include "winposix/testing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace popupoverlay_test {

// Answers values by name; the owner of its values notes the messages.
class ValueController: public FObject, public IController
{
public:
	// Both base classes declare these three methods, so they are passed to FObject, which leaves
	// the object with a single reference count.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage*) override { return 0; }
	// Unknown names give null. The map holds plain pointers and hands them out without adding a
	// reference; TearDown releases the values.
	CmObject* getObject (const char8* name) override
	{
		auto at = values.find (name);
		return at == values.end () ? nullptr : at->second;
	}
	std::map<std::string, UValue*> values;
};

class ClickOwner: public CmObject
{
public:
	// Keeps the tag of each mouse press, so a test can tell which control was clicked. SetUp gives
	// the tags 1, 2 and 3 to left, middle and right.
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("TD Mouse Down"))
			clickedTags.push_back (static_cast<int32> (message->getInt64 ("Tag")));
		return 1;
	}
	std::vector<int32> clickedTags;
};

// Three fields, each 30 wide, stand in one row of a 120 by 40 overlay. Their names must match the
// keys in the controller's map, because that is how each field finds its value. The expected
// pop-up frames in the tests follow from this size.
constexpr const char8* kTemplates = "<skin><templates>"
                                    "<template name=\"Overlay\" size=\"0,0,120,40\">"
                                    "<text name=\"left\" size=\"5,5,30,20\"/>"
                                    "<text name=\"middle\" size=\"45,5,30,20\"/>"
                                    "<text name=\"right\" size=\"85,5,30,20\"/>"
                                    "</template>"
                                    "<template name=\"Empty\" size=\"0,0,50,50\"/>"
                                    "</templates></skin>";

// A window placed on the screen.
class PlacedWindow: public UWindow
{
public:
	explicit PlacedWindow (const URect& frame)
	: UWindow (URect (0, 0, frame.rect.getWidth (), frame.rect.getHeight ()), kFrameless, "owner")
	{
		// The base class is given only the size, with its origin at zero; this call then moves the
		// window to its place on the screen.
		setFrame (frame, false);
	}
	int32 getWindowType () const override { return kFloating; }
};

// Opening takes several stages. A key command or click sets the gadget's value to 1, flushing the
// deferred changes lets the gadget post its request, and delivering the messages opens the
// overlay. The overlay then runs a loop of its own, so whatever a test does with an open pop-up
// has to be queued as a step before openAndRun.
class OverlayTest: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		ASSERT_NE (gMessenger, nullptr);
		// The wizard is a global, so the old one is remembered and put back in TearDown. The
		// temporary one gets just the two templates above.
		saved = UIWizard::instance;
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (kTemplates);
		const char8* names[] = {"left", "middle", "right"};
		for (int32 i = 0; i < 3; i++)
		{
			auto* v = new UIntValue (0, 10);
			v->setOwner (&owner, i + 1, false);
			controls.values[names[i]] = v;
		}
		// The window is 400 by 300 with its corner at (100, 100); the screen positions expected in
		// the tests are all worked out from this.
		window = new PlacedWindow (URect (100, 100, 500, 400));
		ASSERT_TRUE (window->show ());
	}
	// The order matters: the gadget leaves the window before the window goes, and the values are
	// released only after the views that show them.
	void TearDown () override
	{
		if (gadget)
		{
			window->removeView (gadget);
			gadget->release ();
		}
		window->hide ();
		window->release ();
		for (auto& entry : controls.values)
			entry.second->release ();
		UIWizard::instance->release ();
		UIWizard::instance = saved;
		// Messages still waiting, both the toolkit's and the thread's window messages, are used up
		// here so that none reaches the next test.
		gMessenger->deliver ();
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
	}

	UPopupOverlayGadget* addGadget (const URect& frame, const char8* templateName = "Overlay")
	{
		// A switch of the view builder is an on-off switch by default.
		gadget = new UPopupOverlayGadget (frame, USwitchBase::kOnOff, nullptr, nullptr, &controls, templateName, UColor (0xFF000000u));
		// The window holds the one reference; TearDown takes it back with removeView.
		window->addView (gadget);
		gadget->attachedToWindow (window);
		// These two attributes are the command the gadget answers to; the key command test
		// compares against exactly these strings.
		gadget->useAttributes ().setString8 ("commandCategory", "Windows", false);
		gadget->useAttributes ().setString8 ("commandName", "Inline: Settings", false);
		return gadget;
	}
	static int32 interpret (UView* view, const char8* category, const char8* name)
	{
		// The action is not released here, as the message takes it over together with the object
		// entry.
		auto* action = new GAction (category, name);
		FMessage message ("Interpret");
		message.setObject ("Action", action, true);
		return view->handleMessage (&message);
	}
	// The gadget's change arrives and the overlay runs, the steps inside.
	void openAndRun ()
	{
		// Delivers the value's change to the gadget, which only then posts the request to open.
		// Without it there would be nothing to deliver below.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		// The last step closes whatever is still open, so that no loop hangs.
		steps.add ([this] {
			UPopupOverlayOptionPopup* popup = UPopupOverlayManager::instance ()->getPopup ();
			// True when the test's own steps have already closed the pop-up or asked it to close.
			// It must be read before the close below, which would hide the difference.
			closedByTheSteps = !popup || popup->isCloseRequested ();
			if (popup)
				popup->close ();
		});
		gMessenger->deliver ();
	}
	static void key (uint8 virtualKey, uint8 modifiers = 0)
	{
		// The key goes through the controller as a pressed key would, so the focus and the open
		// pop-up decide who receives it.
		gController->dispatchKeyDown (UKeyCode (0, virtualKey, modifiers));
	}
	static UView* focus () { return gDesktop->getFocusView (); }

	UController controller {1};
	nestedsteps::NestedSteps steps;
	ValueController controls;
	ClickOwner owner;
	UWindow* window = nullptr;
	UPopupOverlayGadget* gadget = nullptr;
	UIWizard* saved = nullptr;
	// Stays false if the last step never runs, so a test that expects true also notices an overlay
	// that did not open.
	bool closedByTheSteps = false;
};

} // namespace popupoverlay_test

using namespace popupoverlay_test;

TEST_F (OverlayTest, TheKeyCommandIsTakenOnlyInTheFrontWindowAndOnlyForTheGadgetsCommand)
{
	addGadget (URect (10, 10, 40, 40));
	auto* front = new PlacedWindow (URect (600, 100, 700, 200));
	ASSERT_TRUE (front->show ());
	// The gadget answers its command only while its own window is at index 0, so another window is
	// brought to the front first.
	gDesktop->setActiveWindow (front);
	ASSERT_EQ (gDesktop->getWindow (0), front);
	EXPECT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 0) << "another window is in front";
	EXPECT_EQ (gadget->getValue ()->getIntValue (), 0);
	// Once this window is gone the gadget's own window is in front again, and the same command is
	// now accepted.
	front->hide ();
	front->release ();
	gMessenger->deliver ();
	ASSERT_EQ (gDesktop->getWindow (0), window);
	EXPECT_EQ (interpret (gadget, "Windows", "Inline: Layout"), 0);
	EXPECT_EQ (interpret (gadget, "windows", "Inline: Settings"), 0) << "exact comparison";
	EXPECT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
	EXPECT_EQ (gadget->getValue ()->getIntValue (), 1);
	// A null message has to be refused rather than read.
	EXPECT_EQ (gadget->handleMessage (nullptr), 0);

	UPopupOverlayManager::registerCommands ();
	GCommandManager* manager = GCommandManager::instance ();
	for (auto [name, virtualKey] : {std::pair {"Inline: View Layout", 41}, {"Inline: Settings", 42}, {"Inline: Key Commands", 43}})
	{
		GCommand* command = manager->findCommand ("Windows", name);
		ASSERT_NE (command, nullptr) << name;
		ASSERT_EQ (command->getDefaultKeys ().size (), 1u);
		EXPECT_EQ (command->getDefaultKeys ()[0].virtualKey, virtualKey);
		EXPECT_EQ (command->getDefaultKeys ()[0].modifiers, UKeyCode::kShift);
	}
	// The accepted command left the value at 1, which asks for an overlay. The value is set back
	// and the posted request removed; otherwise TearDown would deliver it and open a pop-up that
	// no step closes.
	gadget->getValue ()->setIntValue (0);
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	gMessenger->removePosted (UPopupOverlayManager::instance ());
}

TEST_F (OverlayTest, AClickLowRightOpensThePopupAboveAndRightAlignedAndSpaceClicksTheFocusedControl)
{
	// Under the gadget the 40 high pop-up would reach at least 380 + 40 = 420, past the window's
	// lower edge at 400, and from the gadget's left edge it would reach 450 + 120 = 570, past 500.
	// So it ends 6 above the gadget, at 344, with its right edge at 480.
	addGadget (URect (350, 250, 380, 280));
	EXPECT_TRUE (gadget->mouseDown (UPoint (5, 5)));
	EXPECT_TRUE (gadget->isMouseInitiated ());
	Rect popupFrame;
	bool focusedFirst = false;
	UPopupOverlayMaskerPopup* mask = nullptr;
	Rect maskFrame;
	steps.add ([&] {
		UPopupOverlayManager* manager = UPopupOverlayManager::instance ();
		ASSERT_NE (manager->getPopup (), nullptr);
		popupFrame = manager->getPopup ()->getFrame ().rect;
		mask = manager->getMasker ();
		ASSERT_NE (mask, nullptr);
		// The test holds its own reference, so that the mask can still be examined after the
		// pop-up has closed and the manager has dropped it.
		mask->addRef ();
		maskFrame = mask->getFrame ().rect;
		UView* f = focus ();
		// The views are built from the template and unknown to the test, so a control is
		// recognised by the value it shows.
		focusedFirst = f && f->isKindOf ("UControl") && static_cast<UControl*> (f)->getValue () == controls.values["left"];
		key (7);
	});
	// Return comes in a step of its own, so that the loop can deal with the Space click before the
	// pop-up closes.
	steps.add ([] { key (4); });
	openAndRun ();
	EXPECT_TRUE (closedByTheSteps) << "Return closed the pop-up";
	// With the value back at 0 the next click or key command counts as a change again and can open
	// the overlay once more.
	EXPECT_EQ (gadget->getValue ()->getIntValue (), 0) << "the value went back to 0";
	// Gadget on the screen: (450, 350) to (480, 380).
	EXPECT_EQ (popupFrame, Rect (360, 304, 480, 344));
	// The mask covers exactly the owner window, not the whole screen.
	EXPECT_EQ (maskFrame, Rect (100, 100, 500, 400));
	EXPECT_TRUE (focusedFirst) << "the first control has the focus";
	EXPECT_EQ (owner.clickedTags, std::vector<int32> {1}) << "Space clicked the first control";
	ASSERT_NE (mask, nullptr);
	EXPECT_TRUE (mask->hasWindowFlag (UWindow::kClosing)) << "the mask closed with the pop-up";
	EXPECT_FALSE (mask->isVisible ());
	mask->release ();
	UPopupOverlayManager* manager = UPopupOverlayManager::instance ();
	EXPECT_EQ (manager->getPopup (), nullptr);
	EXPECT_EQ (manager->getMasker (), nullptr);
	EXPECT_FALSE (gadget->isMouseInitiated ()) << "tidied up";
}

TEST_F (OverlayTest, OpenedByItsKeyCommandThePopupIsCentredAndEnterOrEscapeCloseIt)
{
	addGadget (URect (350, 250, 380, 280));
	// The second round also shows that the gadget can be used again after a pop-up was closed.
	for (uint8 closing : {uint8 (19), uint8 (6)})
	{
		ASSERT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
		Rect popupFrame;
		steps.add ([&] {
			UPopupOverlayManager* manager = UPopupOverlayManager::instance ();
			ASSERT_NE (manager->getPopup (), nullptr);
			popupFrame = manager->getPopup ()->getFrame ().rect;
			key (closing);
		});
		openAndRun ();
		EXPECT_TRUE (closedByTheSteps) << int (closing) << " closed it";
		// The window's centre is (300, 250); half of 120 by 40 on each side gives (240, 230, 360,
		// 270). The gadget's own position plays no part here.
		EXPECT_EQ (popupFrame, Rect (240, 230, 360, 270)) << "centred on the window";
		EXPECT_EQ (UPopupOverlayManager::instance ()->getMasker (), nullptr);
	}
}

TEST_F (OverlayTest, AKeyCommandPopupThatNoLongerFitsTheResizedWindowMovesThereOver200Milliseconds)
{
	// The animation's time runs on the test clock inside the step alone: the
	// pop-up's loop waits on real time.
	auto tick = [] (DWORD milliseconds) {
		winposix::testing::advanceTestClock (milliseconds);
		UAnimationList::instance ().onTimer (nullptr);
	};
	addGadget (URect (10, 10, 40, 40));
	ASSERT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
	Rect kept;
	bool keptStill = false;
	Rect atStart;
	Rect halfway;
	Rect moved;
	bool movedToTheEnd = false;
	steps.add ([&] {
		UPopupOverlayOptionPopup* popup = UPopupOverlayManager::instance ()->getPopup ();
		ASSERT_NE (popup, nullptr);
		// The pop-up ends at (360, 270), which is still inside a window that ends at (480, 390),
		// so no animation may start.
		window->setFrame (URect (100, 100, 480, 390));
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		kept = popup->getFrame ().rect;
		keptStill = UWindowResizeAnimation::of (popup) == nullptr;
		// The window now ends at (300, 200), so the pop-up sticks out. The new centre is (200,
		// 150), which makes the target (140, 130, 260, 170).
		window->setFrame (URect (100, 100, 300, 200));
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		// Read before any timer call, to show that the resize itself does not make the pop-up
		// jump.
		atStart = popup->getFrame ().rect;
		winposix::testing::useTestClock (100000);
		// The first frame passes no time and gives the animation its starting moment on the test
		// clock.
		tick (0);
		tick (100);
		halfway = popup->getFrame ().rect;
		tick (100);
		// One more frame after the full 200 milliseconds lets the animation finish and go away,
		// which the check for null below needs.
		tick (10);
		moved = popup->getFrame ().rect;
		movedToTheEnd = UWindowResizeAnimation::of (popup) == nullptr;
		winposix::testing::useRealClock ();
		key (6);
	});
	openAndRun ();
	EXPECT_EQ (kept, Rect (240, 230, 360, 270)) << "still inside the window: left alone";
	EXPECT_TRUE (keptStill);
	EXPECT_EQ (atStart, Rect (240, 230, 360, 270)) << "no jump";
	// Only the range is checked, so the test does not depend on how the movement speeds up or
	// slows down.
	EXPECT_LT (halfway.left, 240);
	EXPECT_GT (halfway.left, 140) << "on its way";
	EXPECT_EQ (halfway.getWidth (), 120);
	EXPECT_EQ (moved, Rect (140, 130, 260, 170)) << "centred on the smaller window";
	EXPECT_TRUE (movedToTheEnd);
}

TEST_F (OverlayTest, ArrowKeysMoveTheFocusToTheNearestControlOnThatSideAndStayAtTheEdge)
{
	addGadget (URect (10, 10, 40, 40));
	ASSERT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
	std::vector<std::string> path;
	// Writes down the name of the focused control, found through its value, or a question mark
	// when the focus is anywhere else. Such an entry makes the comparison of the path fail with a
	// readable result.
	auto note = [&] {
		UView* f = focus ();
		for (auto& entry : controls.values)
			if (f && f->isKindOf ("UControl") && static_cast<UControl*> (f)->getValue () == entry.second)
			{
				path.push_back (entry.first);
				return;
			}
		path.push_back ("?");
	};
	// The focus starts on the left field. Moves past either end and upwards leave it where it is,
	// and the last key, pressed with Shift, goes back from right to middle.
	steps.add ([&] {
		note ();
		key (11);  // Left from the leftmost
		note ();
		key (13);
		note ();
		key (13);
		note ();
		key (13);  // Right from the rightmost
		note ();
		key (12);  // nothing above
		note ();
		key (2, UKeyCode::kShift);
		note ();
		key (6);
	});
	openAndRun ();
	EXPECT_TRUE (closedByTheSteps);
	EXPECT_EQ (path, (std::vector<std::string> {"left", "left", "middle", "right", "right", "right", "middle"}));
}

// A view in the mask that notes each resize of the mask and whether another
// resize request still waits at that moment.
class MaskResizeProbe: public UView
{
public:
	MaskResizeProbe () : UView (URect (0, 0, 1, 1), nullptr) {}
	// Called while the mask is being resized. If each changed value had posted a request of its
	// own, the second would still be waiting at this moment.
	void ancestorSizeChanged () override
	{
		resizes++;
		anotherWaiting = gMessenger->hasPosted (UPopupOverlayManager::instance (), "ResizeMasker");
	}
	int resizes = 0;
	bool anotherWaiting = false;
};

TEST_F (OverlayTest, TheMaskFollowsTheWindowWhenACollectedValueChanges)
{
	addGadget (URect (10, 10, 40, 40));
	ASSERT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
	// The start values are ones that make the checks fail, so the test cannot pass if the step
	// never runs.
	bool onePending = false;
	Rect maskAfter;
	int resizes = -1;
	bool anotherWaiting = true;
	steps.add ([&] {
		UWindow* mask = UPopupOverlayManager::instance ()->getMasker ();
		auto* probe = new MaskResizeProbe;
		mask->addView (probe);
		// Registering with the mask is what brings its size changes to the probe.
		UView::registerSizeDependent (probe, mask);
		// Moves the window first, so the mask is out of date. The two value changes that follow
		// are what should bring it back in line.
		window->setFrame (URect (120, 100, 500, 380), false);
		controls.values["left"]->setIntValue (3);
		controls.values["middle"]->setIntValue (4);
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		onePending = gMessenger->hasPosted (UPopupOverlayManager::instance (), "ResizeMasker");
		// Delivering inside the step carries out the waiting resize while the pop-up is still
		// open.
		gMessenger->deliver ();
		maskAfter = mask->getFrame ().rect;
		resizes = probe->resizes;
		anotherWaiting = probe->anotherWaiting;
		// The probe has to be unregistered before it is released, or the mask would keep a pointer
		// to a deleted view.
		UView::unregisterSizeDependent (probe, mask);
		mask->removeView (probe);
		probe->release ();
		key (6);
	});
	openAndRun ();
	EXPECT_TRUE (onePending);
	EXPECT_EQ (resizes, 1);
	EXPECT_FALSE (anotherWaiting) << "two changes, one resize";
	EXPECT_EQ (maskAfter, Rect (120, 100, 500, 380));
}

TEST_F (OverlayTest, ATemplateWithoutControlsDisablesTheGadget)
{
	addGadget (URect (10, 10, 40, 40), "Empty");
	// The command is still accepted, because the gadget finds out that the template has no
	// controls only when the change arrives.
	ASSERT_EQ (interpret (gadget, "Windows", "Inline: Settings"), 1);
	UpdateHandler::instance ()->flushDeferredChanges (nullptr);
	EXPECT_FALSE (gadget->getValue ()->isEnabled ());
	// No request is posted, so no loop starts and the test needs no steps.
	EXPECT_FALSE (gMessenger->hasPosted (UPopupOverlayManager::instance (), "OpenOverlay"));
}

TEST (PopupOverlayNavigation, TheNearestFacingPointStrictlyBeyondTheCentreWins)
{
	using Entry = UPopupOverlayOptionPopup::NavigationEntry;
	// A row of two, a third below the first and a fourth far right and low.
	std::vector<Entry> entries {{nullptr, Rect (0, 0, 20, 20)},
	                            {nullptr, Rect (30, 0, 50, 20)},
	                            {nullptr, Rect (0, 30, 20, 50)},
	                            {nullptr, Rect (100, 100, 120, 120)}};
	// Axis 1 is horizontal and 2 vertical, and the result is an index into the entries, or -1 when
	// nothing lies on that side.
	struct Case
	{
		int32 from, axis;
		bool forward;
		int32 expected;
	};
	// Distance counts in both directions. Going left from the centre (110, 110) of entry 3, the
	// middle of entry 1's right edge, (50, 10), has a squared distance of 3600 + 10000 = 13600,
	// and that of entry 2, (20, 40), has 8100 + 4900 = 13000. Entry 2 wins although entry 1 is
	// nearer sideways. Index 9 is past the end and gives -1.
	for (const Case& c : {Case {0, 1, true, 1}, Case {0, 1, false, -1}, Case {0, 2, true, 2}, Case {0, 2, false, -1},
	                      Case {1, 1, false, 0}, Case {2, 2, false, 0}, Case {2, 1, true, 1}, Case {3, 1, false, 2},
	                      Case {9, 1, true, -1}})
		EXPECT_EQ (UPopupOverlayOptionPopup::findNearest (entries, c.from, c.axis, c.forward), c.expected)
		    << c.from << " axis " << c.axis << " forward " << c.forward;
}
