// The application controller's windows: the one busy window of the process
// (a progress dialog, or a window of the caller's) with the idle pass that
// serves it, and the loop that runs a popup until it closes.

#include "windowtesting.h"

#include "base/fmessenger.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/dialogs/uprogressdialog.h"
#include "gui/os/win/mseventhandler.h"

#include <string>

namespace {

constexpr tresult kFailed = static_cast<tresult> (0x80004005);
constexpr tresult kBadArgument = static_cast<tresult> (0x80070057);

// Counts the idle passes by a message it posts to itself again in each. A
// pass that kept waiting for the busy window would go one level deeper each
// time; after 50 passes it ends the busy window, so such a fault cannot hang
// the test.
class PassCounter: public CmObject
{
public:
	void start () { gMessenger->post (this, new FMessage ("pass")); }
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("pass"))
			return 0;
		if (++passes >= 50 && UController::getBusyWindow ())
			gController->endBusyWindow ();
		else
			start ();
		return 1;
	}
	int passes = 0;
};

// Notes when it goes.
class GoneWindow: public TestWindow
{
public:
	explicit GoneWindow (bool* gone) : TestWindow (kPopup), gone (gone) {}
	~GoneWindow () override { *gone = true; }
	bool* gone;
};

class BusyWindowTest: public WindowWorldTest
{
protected:
	void TearDown () override
	{
		gMessenger->removePosted (&counter);
		if (UController::getBusyWindow ())
			controller->endBusyWindow ();
		WindowWorldTest::TearDown ();
	}
	bool closing (UWindow* window) { return window->hasWindowFlag (UWindow::kClosing); }

	PassCounter counter;
};

} // namespace

TEST_F (BusyWindowTest, IsAProgressDialogThatTheIdlePassClosesOnceAborted)
{
	ASSERT_EQ (controller->beginBusyWindow (u"Saving"), kResultOk);
	UWindow* busy = UController::getBusyWindow ();
	ASSERT_NE (busy, nullptr);
	Held held (busy);
	ASSERT_TRUE (busy->isKindOf ("UProgressDialog"));
	auto* dialog = static_cast<UProgressDialog*> (busy);
	EXPECT_STREQ (dialog->getName ().text8 (), "Saving");
	EXPECT_TRUE (dialog->isVisible ());
	EXPECT_NE (dialog->getCancelFlag (), nullptr) << "the abort flag is its target";
	EXPECT_EQ (dialog->getOptions (), UProgressDialog::kBusy);

	EXPECT_EQ (controller->beginBusyWindow (u"Again"), kFailed);
	EXPECT_EQ (UController::getBusyWindow (), busy) << "the first one stays";

	controller->onIdle (false);
	EXPECT_EQ (UController::getBusyWindow (), busy) << "not aborted: it stays";

	dialog->onKeyDown (UKeyCode (0, 6, 0));  // Escape aborts
	EXPECT_TRUE (*dialog->getCancelFlag ());
	controller->onIdle (false);
	EXPECT_EQ (UController::getBusyWindow (), nullptr);
	EXPECT_TRUE (closing (busy));
	EXPECT_EQ (busy->getRefCount (), 1) << "only the test's hold is left";
	EXPECT_EQ (controller->endBusyWindow (), kFailed) << "none to end";
}

TEST_F (BusyWindowTest, WithoutATitleItSaysTheApplicationIsDisabled)
{
	ASSERT_EQ (controller->beginBusyWindow (nullptr), kResultOk);
	UWindow* busy = UController::getBusyWindow ();
	ASSERT_NE (busy, nullptr);
	EXPECT_STREQ (busy->getName ().text8 (), "Application Disabled");
	Held held (busy);
	EXPECT_EQ (controller->endBusyWindow (), kResultOk);
	EXPECT_TRUE (closing (busy));
	EXPECT_FALSE (*static_cast<UProgressDialog*> (busy)->getCancelFlag ());
}

TEST_F (BusyWindowTest, ACallersWindowIsShownModalAndClosedAtTheEnd)
{
	EXPECT_EQ (controller->beginBusyWindowWith (nullptr), kBadArgument);
	FObject notAWindow;
	EXPECT_EQ (controller->beginBusyWindowWith (&notAWindow), kBadArgument);
	EXPECT_EQ (UController::getBusyWindow (), nullptr);

	TestWindow* window = makeWindow ("busy");
	Held held (window);
	ASSERT_EQ (controller->beginBusyWindowWith (window->getIWindow ()), kResultOk);
	EXPECT_EQ (UController::getBusyWindow (), window);
	EXPECT_TRUE (window->isVisible ());
	FakePlatformWindow* native = FakeWindowMaker::of (*window);
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (native->modalState, int32 (UWindow::kModalNoLoop));
	EXPECT_EQ (controller->beginBusyWindowWith (window->getIWindow ()), kFailed);

	// Closed by someone else meanwhile: the busy window is still a window.
	window->closeWindow ();
	EXPECT_EQ (UController::getBusyWindow (), window);
	EXPECT_EQ (controller->endBusyWindow (), kResultOk);
	EXPECT_EQ (UController::getBusyWindow (), nullptr);
	EXPECT_EQ (window->getRefCount (), 1) << "the controller gave its hold back";
}

TEST_F (BusyWindowTest, AnIdlePassInsideTheServedEventDoesNotWaitAgain)
{
	// Showing the dialog already runs a pass that serves it, and its event
	// is the frame's timer, whose own pass is one level deeper.
	counter.start ();
	ASSERT_EQ (controller->beginBusyWindow (u"Busy"), kResultOk);
	PostMessageW (frameWindow, WM_TIMER, kFrameTimerID, 0);
	controller->onIdle (false);
	EXPECT_LT (counter.passes, 10);
	EXPECT_NE (UController::getBusyWindow (), nullptr) << "no pass ran away";
}

TEST_F (BusyWindowTest, PopupLoopRunsUntilTheWindowClosesAndHoldsItMeanwhile)
{
	bool gone = false;
	auto* popup = new GoneWindow (&gone);
	ASSERT_TRUE (popup->show ());
	// The closing message arrives through an idle pass of the frame's timer;
	// closing gives up the opener's reference, the last but the loop's.
	gMessenger->post (static_cast<CmObject*> (popup), new FMessage ("closeWindow"));
	controller->runPopupLoop (popup);
	EXPECT_TRUE (gone) << "the loop's reference was the last";
}
