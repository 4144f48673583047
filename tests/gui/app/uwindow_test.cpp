/*
 * Drives UWindow over fake native windows: a FakeWindowMaker supplies them, and the tests read
 * back what they recorded after calls such as show, setStyleFlag or invalidRect. Tests that need a
 * desktop use a fixture that makes one when gDesktop is null; the plain TEST cases work on windows
 * that are never shown. What a window tells its controller is checked through the message ids a
 * recording controller collects, so the controller must be set before the action under test. A
 * window on the stack is detached from its controller before the test drops the controller's
 * reference. The last part sets simulated mouse buttons against the thread's key state.
 */
#include "gui/app/uwindow.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/icontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/umenubar.h"
#include "gui/app/uschemescope.h"
#include "gui/app/utextvalue.h"
#include "gui/draw/uscheme.h"
#include "fakeplatformwindow.h"

#include <windows.h>
#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/testcontrols.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both bases share one reference count, because the three interface methods go to FObject. A
// release through an IController pointer therefore counts on the same object as one through the
// class itself.
class RecordingController: public FObject, public IController
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	int32 notify (FMessage* message) override
	{
		// Keeps the id rather than the message, so the log does not depend on how long the message
		// lives.
		messages.push_back (message->getMessageID ());
		return 1;
	}
	// Compares whole ids and adds each comparison as 0 or 1; an id that was never sent gives 0.
	int32 count (const std::string& id) const
	{
		int32 n = 0;
		for (const std::string& m : messages)
			n += m == id;
		return n;
	}
	std::vector<std::string> messages;
};

// Reports whichever type number the test passes in, so numbers without a name, such as 5 and 8,
// can be tried as well.
class TypedWindow: public UWindow
{
public:
	TypedWindow (int32 windowType, int32 windowStyle = 0)
	: UWindow (URect (0, 0, 200, 100), windowStyle, "typed")
	, windowType (windowType)
	{}
	int32 getWindowType () const override { return windowType; }
	int32 windowType;
};

// A window that is its own controller.
class ControllerWindow: public UWindow, public IController
{
public:
	ControllerWindow () : UWindow (URect (0, 0, 200, 100), 0, "w") {}
	// The interface methods go to the window side, so a reference taken through IController keeps
	// the window itself alive.
	tresult queryInterface (const uint8* iid, void** obj) override { return UWindow::queryInterface (iid, obj); }
	uint32 addRef () override { return UWindow::addRef (); }
	uint32 release () override { return UWindow::release (); }
	int32 notify (FMessage*) override { return 0; }
	// The window's controller, and the controller's sub-controllers by name.
	using IController::getController;
	using UWindow::getController;
};

// Notes the change messages of what it depends on.
class ChangeWitness: public FObject
{
public:
	// Order and repeats are kept, so a test can tell one notification from two.
	void update (FUnknown*, int32 message) override { changes.push_back (message); }
	std::vector<int32> changes;
};

// A desktop for the windows, and native windows from the fake maker.
class WindowTest: public ::testing::Test
{
protected:
	// Leaves an existing desktop alone. The member then stays null and TearDown deletes nothing,
	// so a desktop this fixture did not make survives the test.
	void SetUp () override
	{
		if (!gDesktop)
			desktop = new UDesktop;
	}
	void TearDown () override { delete desktop; }

	UDesktop* desktop = nullptr;
	// Being a fixture member, it is built before SetUp and destroyed after TearDown, so it
	// outlives the windows that are local to a test body.
	FakeWindowMaker maker;
};

} // namespace

// Seven bits go in and two come out: with 0x10000000 set, the bits 0x80, 0x40, 0x20, 0x10 and
// 0x80000 are dropped, while 0x1 stays.
TEST (UWindow, FramelessStyleDropsTheFrameBits)
{
	UWindow window (URect (0, 0, 10, 10), 0x10000000 | 0x80 | 0x40 | 0x20 | 0x10 | 0x80000 | 0x1, "w");
	EXPECT_EQ (window.getStyle (), 0x10000000u | 0x1u);
	EXPECT_FALSE (window.getViewFlags () & UView::kShown) << "a window starts hidden";
	URect limits;
	window.getSizeLimits (limits);
	// The limits are minimum width, minimum height, maximum width and maximum height. They are the
	// defaults here and do not follow the 10 by 10 frame given to the constructor.
	EXPECT_EQ (limits.rect, Rect (80, 20, 10000, 10000));
}

TEST_F (WindowTest, StyleFlagsAreLimitedOnceTheNativeWindowExists)
{
	UWindow window (URect (0, 0, 200, 100), 0x80, "w");
	window.setStyleFlag (0x40, true);
	EXPECT_TRUE (window.hasStyle (0x40)) << "any bit before the first show";
	// Replaces the whole style instead of adding to it, so the 0x40 set just before is gone again.
	window.setStyle (0x80);
	EXPECT_EQ (window.getStyle (), 0x80u);

	ASSERT_TRUE (window.show ());
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	window.setStyleFlag (0x80, false);
	EXPECT_TRUE (window.hasStyle (0x80)) << "the frame bit is fixed now";
	// The fixed bit survives a full replacement too: 0 is asked for and 0x80 remains.
	window.setStyle (0);
	EXPECT_EQ (window.getStyle (), 0x80u);
	window.setStyleFlag (0x20000, true);
	EXPECT_TRUE (window.hasStyle (0x20000));
	window.setStyleFlag (0x4, true);
	EXPECT_TRUE (window.hasStyle (0x4));
	EXPECT_EQ (native->styleCalls, (std::vector<int32> {0x4})) << "only the maximize box goes to the native window";
	window.setStyleFlag (0x4 | 0x1, true);
	EXPECT_FALSE (window.hasStyle (0x1)) << "a request touching a fixed bit is ignored whole";
}

TEST_F (WindowTest, SecondShowSendsNoBeforeOpenAndJoinsTheDesktopOnce)
{
	auto* controller = new RecordingController;
	UWindow window (URect (0, 0, 200, 100), 0, "w");
	window.setController (controller);
	ASSERT_TRUE (window.show ());
	// Fetched only after the show, because the native window does not exist before it.
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	EXPECT_EQ (controller->count ("Before Open"), 1);
	EXPECT_TRUE (window.hasWindowFlag (UWindow::kOpened));
	EXPECT_TRUE (window.hasWindowFlag (UWindow::kPlacementDone));
	EXPECT_FALSE (window.hasWindowFlag (UWindow::kOpening));
	EXPECT_FALSE (window.isCollectingUpdates ());
	EXPECT_EQ (gDesktop->countWindows (), 1);

	// Hiding leaves the native window and the desktop's entry in place, so the next show has
	// nothing to create or register and skips the opening message.
	EXPECT_TRUE (window.hide ());
	EXPECT_FALSE (window.isVisible ());
	ASSERT_TRUE (window.show ());
	EXPECT_TRUE (window.isVisible ());
	EXPECT_EQ (controller->count ("Before Open"), 1);
	EXPECT_EQ (gDesktop->countWindows (), 1);
	// One entry for each show or hide that reached the native window: shown, hidden, shown.
	EXPECT_EQ (native->shows, (std::vector<bool> {true, false, true}));
	EXPECT_EQ (maker.attempts, 1) << "the native window is kept";
	// The window is destroyed at the end of the test, after the controller's reference has been
	// given up, so the link is cut first.
	window.setController (nullptr);
	controller->release ();
}

TEST_F (WindowTest, FailedNativeWindowFailsTheShowAndALaterShowRetries)
{
	maker.fail = true;
	UWindow window (URect (0, 0, 200, 100), 0, "w");
	EXPECT_FALSE (window.show ());
	// A failed show leaves no state flag behind, neither opening nor opened, so the next show runs
	// as a first one.
	EXPECT_EQ (window.getWindowFlags (), 0u);
	EXPECT_FALSE (window.hasPlatformWindow ());
	EXPECT_FALSE (window.isVisible ());
	EXPECT_EQ (gDesktop->countWindows (), 0);
	EXPECT_FALSE (window.hide ()) << "nothing to hide without a native window";

	maker.fail = false;
	EXPECT_TRUE (window.show ());
	// The failed try counts too: one that made nothing and one that succeeded.
	EXPECT_EQ (maker.attempts, 2);
	EXPECT_TRUE (window.hasPlatformWindow ());
	EXPECT_TRUE (window.isVisible ());
}

TEST_F (WindowTest, ControllerRulesAvoidCyclesAndTellFocusChanges)
{
	ControllerWindow window;
	window.setController (&window);
	EXPECT_EQ (window.getController (), nullptr) << "the window itself is not kept";

	auto* controller = new RecordingController;
	auto* part = new RecordingController;
	window.setController (controller);
	// Naming the window's own controller as the focus is stored as no focus at all, which is the
	// state the window is already in.
	window.setControllerFocus (controller);
	EXPECT_TRUE (controller->messages.empty ()) << "the controller counts as no focus: nothing changed";
	window.setControllerFocus (part);
	EXPECT_EQ (part->messages, (std::vector<std::string> {"SetControllerFocus"}));
	// The part hears that it lost the focus and the controller that it gained it, yet what is
	// stored is null, since the controller stands for no focus.
	window.setControllerFocus (controller);
	EXPECT_EQ (part->messages, (std::vector<std::string> {"SetControllerFocus", "ResetControllerFocus"}));
	EXPECT_EQ (controller->messages, (std::vector<std::string> {"SetControllerFocus"}));
	EXPECT_EQ (window.getControllerFocus (), nullptr);
	window.setController (nullptr);
	controller->release ();
	part->release ();
}

TEST_F (WindowTest, InvalidationNeedsANativeWindowARectAndNoOtherExclusiveWindow)
{
	UWindow window (URect (0, 0, 200, 100), 0, "w");
	EXPECT_FALSE (window.invalidRect (URect (0, 0, 10, 10)));
	ASSERT_TRUE (window.show ());
	EXPECT_FALSE (window.invalidRect (URect (5, 5, 5, 20))) << "empty";
	EXPECT_TRUE (window.invalidRect (URect (0, 0, 10, 10)));

	// This window is never shown. Being set as the exclusive one is enough to block the
	// invalidation of another window.
	UWindow other (URect (0, 0, 50, 50), 0, "other");
	UWindow::setExclusiveUpdateWindow (&other);
	EXPECT_FALSE (window.invalidRect (URect (0, 0, 10, 10)));
	UWindow::setExclusiveUpdateWindow (&window);
	EXPECT_TRUE (window.invalidRect (URect (0, 0, 10, 10)));
	// The setting is static and shared by the windows, and it points to a local here, so it is
	// cleared before that local goes away.
	UWindow::setExclusiveUpdateWindow (nullptr);
}

// Types 5 and 8 have no name and give a null property instead of an empty string; the seven others
// give their name as a string value.
TEST (UWindow, WindowTypePropertyNamesTheTypes)
{
	struct Case
	{
		int32 type;
		const char* name;
	} cases[] = {{0, "document"}, {1, "floating"}, {2, "modal"}, {3, "popup"}, {4, "full"},
	             {5, nullptr},    {6, "overlay"},  {7, "child"}, {8, nullptr}};
	for (const Case& c : cases)
	{
		TypedWindow window (c.type);
		CmObject* value = window.getIWindow ()->getProperty ("windowType");
		if (!c.name)
		{
			EXPECT_EQ (value, nullptr) << c.type;
			continue;
		}
		ASSERT_NE (value, nullptr) << c.type;
		auto* text = static_cast<UStringValue*> (value);
		EXPECT_STREQ (text->getString ().text8 (), c.name) << c.type;
		// getProperty hands out a reference that belongs to the caller, so each value found has to
		// be released.
		value->release ();
	}
}

// Names other than "windowType" are the controller's; the caller gets a
// reference of its own.
TEST (UWindow, OtherPropertiesComeFromTheController)
{
	struct NamingController: RecordingController
	{
		// Returns the pointer without adding a reference. getProperty adds the caller's, which
		// gives the count of 2 checked below: one from new and one for the caller.
		CmObject* getObject (const char8* name) override
		{
			return std::string (name) == "colour" ? static_cast<CmObject*> (colour) : nullptr;
		}
		UStringValue* colour = new UStringValue (u"red");
	};
	auto* controller = new NamingController;
	UWindow window (URect (0, 0, 200, 100), 0, "w");
	EXPECT_EQ (window.getIWindow ()->getProperty ("colour"), nullptr) << "no controller";
	window.setController (controller);
	CmObject* property = window.getIWindow ()->getProperty ("colour");
	EXPECT_EQ (property, static_cast<CmObject*> (controller->colour));
	EXPECT_EQ (controller->colour->getRefCount (), 2) << "the caller's own reference";
	EXPECT_EQ (window.getIWindow ()->getProperty ("size"), nullptr) << "unknown to the controller";
	if (property)
		property->release ();
	window.setController (nullptr);
	// Drops the reference from new. This comes before the controller is released, because the
	// pointer is read through the controller.
	controller->colour->release ();
	controller->release ();
}

// A window has at most one owner, and the owner's list and the owned window's back pointer change
// together. Adding a window to itself is ignored, and adding it to a second owner takes it from
// the first without a separate removal.
TEST (UWindow, OwnedWindowsMoveBetweenOwners)
{
	UWindow first (URect (), 0, "first"), second (URect (), 0, "second"), owned (URect (), 0, "owned");
	first.addOwnedWindow (&first);
	EXPECT_TRUE (first.getOwnedWindows ().empty ());
	first.addOwnedWindow (&owned);
	second.addOwnedWindow (&owned);
	EXPECT_TRUE (first.getOwnedWindows ().empty ()) << "taken from its owner first";
	EXPECT_EQ (second.getOwnedWindows (), (std::vector<UWindow*> {&owned}));
	EXPECT_EQ (owned.getOwner (), &second);
	second.removeOwnedWindow (&owned);
	EXPECT_EQ (owned.getOwner (), nullptr);
}

TEST_F (WindowTest, MenuBarIsReleasedWhenReplacedAndRealizedWithTheNativeWindow)
{
	// The window's menu bar is its own: replacing it releases the old one
	// (unlike the controller's menu bar, which it hands back to the caller).
	auto* old = new UMenuBar;
	auto* next = new UMenuBar;
	// These extra references keep both bars alive so they can be examined after the window has let
	// go. For the old bar the count runs 1 from new, 2 here, 3 in the window, 2 after the test's
	// release, 1 once replaced, and 0 at the last release.
	old->addRef ();
	next->addRef ();
	{
		UWindow window (URect (0, 0, 100, 100), 0, "w");
		window.setMenuBar (old);
		old->release ();  // the window keeps the only other reference
		EXPECT_FALSE (old->isRealized ()) << "no native window yet";
		ASSERT_TRUE (window.show ());
		EXPECT_TRUE (old->isRealized ());
		// Swapping bars while the native window exists moves the realized state at once: the old
		// bar loses it and the new one gains it without another show.
		window.setMenuBar (next);
		next->release ();
		EXPECT_FALSE (old->isRealized ());
		EXPECT_TRUE (next->isRealized ());
		EXPECT_EQ (old->release (), 0u) << "the window released the replaced bar";
	}
	EXPECT_EQ (next->release (), 0u) << "the window's destructor released its bar";
}

namespace {

// The scheme the platform layer was handed for each native window it made.
std::vector<UScheme*> creationSchemes;

// Handed to setMaker as a plain function, so it has no object to record into and appends to the
// list at namespace level, which the test clears before use.
IPlatformWindow* makeNotingTheScheme (UWindow*, HWND)
{
	// Has to be read during the making; once the show is over getCreationScheme is null again.
	creationSchemes.push_back (UWindow::getCreationScheme ());
	return new FakePlatformWindow;
}

} // namespace

TEST_F (WindowTest, NativeWindowIsMadeWithTheSchemeInForceWhenTheWindowWasMade)
{
	UScheme* scheme = new UScheme;
	UWindow* inScope = nullptr;
	{
		USchemeScope scope (scheme);
		// Made on the heap so that it outlives the scope. The show comes later, when the scheme is
		// no longer in force, and must still use it.
		inScope = new UWindow (URect (0, 0, 100, 50), 0, "in scope");
	}
	// Made after the scope has ended, so it remembers no scheme and its entry in the list is null.
	UWindow outside (URect (0, 0, 100, 50), 0, "outside");
	EXPECT_EQ (scheme->getRefCount (), 2) << "the window keeps the scheme until its native window is made";

	creationSchemes.clear ();
	MsWindow::setMaker (&makeNotingTheScheme);
	ASSERT_TRUE (inScope->show ());
	ASSERT_TRUE (outside.show ());
	EXPECT_EQ (creationSchemes, (std::vector<UScheme*> {scheme, nullptr}));
	EXPECT_EQ (UWindow::getCreationScheme (), nullptr) << "only for the making";
	// The count falls from 2 to 1 because the window gives up its reference once the native window
	// has been made.
	EXPECT_EQ (scheme->getRefCount (), 1) << "consumed by the first show";

	inScope->release ();
	scheme->release ();
}

TEST_F (WindowTest, RenamingTellsTheControllerAndTheDesktop)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	ChangeWitness witness;
	ASSERT_EQ (gDesktop->addDependent (&witness), kResultOk);
	auto* controller = new RecordingController;
	UWindow window (URect (0, 0, 100, 50), 0, "before");
	window.setController (controller);
	window.setName ("after");
	// The witness is a local and the desktop outlives it, so it is taken off the desktop's
	// dependents before the test ends.
	gDesktop->removeDependent (&witness);
	EXPECT_EQ (controller->count ("MsgWindowTitle"), 1);
	// Exactly one change, with the value 1, reaches the dependents; a second notification for the
	// same rename would fail here.
	EXPECT_EQ (witness.changes, (std::vector<int32> {1}));
	window.setController (nullptr);
	controller->release ();
}

TEST_F (WindowTest, EndingTheExclusiveWindowRedrawsTheOthers)
{
	auto* desktopWindow = static_cast<CmObject*> (gDesktop);
	UWindow window (URect (0, 0, 200, 100), 0, "w");
	UWindow exclusive (URect (0, 0, 50, 50), 0, "exclusive");
	ASSERT_TRUE (window.show ());
	ASSERT_TRUE (exclusive.show ());
	FakePlatformWindow* native = FakeWindowMaker::of (window);
	FakePlatformWindow* exclusiveNative = FakeWindowMaker::of (exclusive);
	// Drops whatever the two shows may have posted, so a redrawWindow found later can only come
	// from ending the exclusive window.
	gMessenger->removePosted (desktopWindow);

	UWindow::setExclusiveUpdateWindow (&exclusive);
	// Cleared after the exclusive window is set, so the counts below cover just the ending.
	native->invalidated.clear ();
	exclusiveNative->invalidated.clear ();
	UWindow::setExclusiveUpdateWindow (nullptr);
	EXPECT_EQ (native->invalidated.size (), 1u) << "the other windows are drawn again";
	EXPECT_TRUE (exclusiveNative->invalidated.empty ());
	EXPECT_TRUE (gMessenger->hasPosted (desktopWindow, "redrawWindow"));
	// Removed so that the second call, made while no window is exclusive, can be seen to post
	// nothing.
	gMessenger->removePosted (desktopWindow);

	UWindow::setExclusiveUpdateWindow (nullptr);
	EXPECT_FALSE (gMessenger->hasPosted (desktopWindow, "redrawWindow")) << "none was exclusive";
}

namespace uwindow_test {

#ifndef _WIN32
namespace testing_ = winposix::testing;
#else
namespace testing_ = wintesting;
#endif

// The thread's key state as its mouse messages would have left it, and the
// device's buttons; both put back afterwards.
class ButtonStates
{
public:
	ButtonStates () { GetKeyboardState (saved); }
	// The order matters. Buttons are released while the swap setting they were pressed under still
	// holds, then waiting mouse messages are drained, and the key state is written back last,
	// since taking input messages off the queue changes it.
	~ButtonStates ()
	{
		for (testing_::MouseButton button : pressed)
			testing_::releaseMouseButton (button);
		testing_::setMouseButtonsSwapped (false);
		MSG m;
		while (PeekMessageW (&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
			;
		SetKeyboardState (saved);
	}
	// Bit 1 stands for the left, 2 for the middle and 4 for the right button, so 5 means left and
	// right held. The high bit, 0x80, marks a key as down in the state array.
	void windowHolds (uint16 logical)
	{
		BYTE keys[256];
		// Starts from the saved state so that the keys other than these three buttons keep theirs.
		memcpy (keys, saved, sizeof keys);
		keys[VK_LBUTTON] = (logical & 1) ? 0x80 : 0;
		keys[VK_MBUTTON] = (logical & 2) ? 0x80 : 0;
		keys[VK_RBUTTON] = (logical & 4) ? 0x80 : 0;
		SetKeyboardState (keys);
	}
	void devicePresses (testing_::MouseButton physical)
	{
		testing_::pressMouseButton (physical);
		// Noted so that the destructor can release it, even when an assertion ends the test early.
		pressed.push_back (physical);
	}

private:
	BYTE saved[256] {};
	std::vector<testing_::MouseButton> pressed;
};

// The live state: what the window's key state says (the messages the thread
// took) gives way to the device.
TEST (UWindow, MouseButtonsAreThoseTheDeviceHolds)
{
	using B = testing_::MouseButton;
	struct Case
	{
		const char* what;
		bool swapped;
		uint16 window;
		std::vector<B> device;
		uint16 expected;
	};
	// In the third case the key state says 5, left and right, but the device holds just the left
	// button, so 1 is expected. When swapped, a physical right button gives 1 and a physical left
	// button gives 4.
	const Case cases[] = {
	    {"all three held", false, 7, {B::left, B::middle, B::right}, 7},
	    {"a release the window missed", false, 1, {}, 0},
	    {"the right button's release missed, the left still held", false, 5, {B::left}, 1},
	    {"a press the window has not taken yet", false, 0, {B::right}, 4},
	    {"swapped: the physical right button is the left one", true, 1, {B::right}, 1},
	    {"swapped: the physical left button is the right one", true, 1, {B::left}, 4},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		// The high bit of the result is set while the button is down. A button still held from an
		// earlier case would add to the expected value.
		ASSERT_EQ (GetAsyncKeyState (VK_LBUTTON) & 0x8000, 0) << "no button held before";
		UWindow window (URect (0, 0, 200, 100), 0, "w");
		auto* view = new UView (URect (0, 0, 50, 50), nullptr);
		window.addView (view);
		// Lives for one round and is destroyed before the window, so the next case starts from the
		// key state saved here with no button pressed.
		ButtonStates states;
		// Set before the presses, so that they are made under the swapped meaning.
		testing_::setMouseButtonsSwapped (c.swapped);
		states.windowHolds (c.window);
		for (B button : c.device)
			states.devicePresses (button);
		EXPECT_EQ (window.getMouseButtons (), c.expected);
		EXPECT_EQ (view->getMouseButtons (), c.expected) << "a view asks its window";
	}
}

} // namespace uwindow_test
