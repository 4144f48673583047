// The application controller: the idle pass, quitting, the current mouse
// event, the menu bar and the process's folders.

#include "../dialogs/alertrecorder.h"
#include "gui/app/uctrler.h"

#include "appfixture.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/umenubar.h"
#include "gui/os/win/mseventhandler.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "winposix/testing.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_ = winposix::testing;

namespace {

using Log = std::vector<std::string>;

// Keeps a log of what reaches it, as changes of its subject and as messages.
class Witness: public CmObject
{
public:
	// Reached through the dependency that SetUp makes: a change deferred as deferChange (1) on the
	// subject is logged as "change 1" once it is flushed.
	void update (FUnknown* /*changedObject*/, int32 message) override { log.push_back ("change " + std::to_string (message)); }
	int32 handleMessage (FMessage* message) override
	{
		log.push_back (std::string ("message ") + message->getMessageID ());
		// Only "Idle" is read for its ticks. They are kept as signed 64-bit values, so a test can
		// see how a 32-bit tick count was widened.
		if (message->isMessage ("Idle"))
			ticks.push_back (message->getInt64 ("CurrentTicks"));
		// The hook runs after the entry is logged, so whatever it sets off, such as a nested idle
		// pass, shows up in the log behind this message.
		if (onMessage)
			onMessage ();
		return 1;
	}

	Log log;
	std::vector<int64> ticks;
	// Optional. It is called for each message but not for changes, and a test uses it to act from
	// inside a delivery.
	std::function<void ()> onMessage;
};

// Ties one witness to both delivery paths: as a dependent of the subject it gets changes, and as a
// receiver for the messenger it gets posts. A single log therefore shows the order between the
// two.
class ControllerTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		ASSERT_NE (gMessenger, nullptr);
		ASSERT_EQ (subject.addDependent (&witness), kResultOk);
		makeController ();
		ASSERT_FALSE (controller->isQuitting ());
	}
	void TearDown () override
	{
		// The witness is a member and dies with the fixture, so the subject, the messenger's queue
		// and the controller's listeners must all let go of it first. Removing it is done for
		// every test, whether or not it was added there.
		subject.removeDependent (&witness);
		gMessenger->removePosted (&witness);
		// Null when the test has deleted the controller itself, as the menu bar test does.
		if (controller)
			controller->removeIdleListener (&witness);
		PrivateWorldTest::TearDown ();
	}

	FObject subject;
	Witness witness;
};

// Both bases declare the reference-counting methods, so the three overrides send either route to
// FObject. Only onIdle is the handler's own.
class CountingIdleHandler: public FObject, public IIdleHandler
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	void onIdle () override { calls++; }
	int calls = 0;
};

} // namespace

TEST_F (ControllerTest, IsTheProcessWideControllerAndMakesTheDesktopAndTheFrame)
{
	EXPECT_EQ (gController, controller);
	// After an addRef a counting object would answer with the count it had before; the fixed 1
	// fits a controller that its creator deletes directly.
	controller->addRef ();
	EXPECT_EQ (controller->release (), 1u) << "references count nothing";
	EXPECT_NE (gDesktop, nullptr);
	EXPECT_NE (frameWindow, nullptr);
	EXPECT_TRUE (controller->isActive ());
	EXPECT_TRUE (controller->isGuiThread ());
	// Starts as true so that the false expected below can only come from the other thread's
	// answer. The join before the check makes the read free of a race.
	bool elsewhere = true;
	std::thread other ([&] { elsewhere = controller->isGuiThread (); });
	other.join ();
	EXPECT_FALSE (elsewhere);

	IApplicationController* asked = nullptr;
	ASSERT_EQ (controller->queryInterface (IApplicationController::iid2, reinterpret_cast<void**> (&asked)), kResultOk);
	// Compared as an interface pointer, since a base part of an object may lie at another address
	// than the object itself.
	EXPECT_EQ (asked, static_cast<IApplicationController*> (controller));
}

TEST_F (ControllerTest, IdlePassDeliversPostedMessagesBetweenTwoFlushesOfDeferredChanges)
{
	// Change 1 waits before the pass begins, while change 2 is deferred only during the delivery
	// of "posted". Seeing both in one pass, on either side of the message, proves a flush before
	// the delivery and another after it.
	subject.deferChange (1);
	witness.onMessage = [this] { subject.deferChange (2); };
	gMessenger->post (&witness, new FMessage ("posted"));
	// Neither deferChange nor post calls the receiver directly.
	EXPECT_TRUE (witness.log.empty ());

	EXPECT_TRUE (controller->onIdle (false));
	EXPECT_EQ (witness.log, (Log {"change 1", "message posted", "change 2"}));
}

TEST_F (ControllerTest, SuspendedIdleLeavesPostedMessagesQueuedUnlessEventsAreProcessed)
{
	// suspendIdle answers with the state before the call: false here, and true when the suspension
	// is lifted at the end.
	EXPECT_FALSE (controller->suspendIdle (true));
	gMessenger->post (&witness, new FMessage ("waiting"));
	subject.deferChange (3);
	EXPECT_FALSE (controller->onIdle (false));
	// deliverPending respects the suspension just as onIdle does, so both the post and the change
	// stay where they are.
	controller->deliverPending ();
	EXPECT_TRUE (witness.log.empty ());
	EXPECT_TRUE (gMessenger->hasPosted (&witness));

	MSG message;
	// Empties the thread's queue, so that processEvents finds no native event and has to take its
	// other path.
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		;
	EXPECT_TRUE (controller->processEvents ()) << "no native event waits: posts and changes go out";
	// Here the message comes before the change, whereas an idle pass flushes the waiting changes
	// first.
	EXPECT_EQ (witness.log, (Log {"message waiting", "change 3"}));

	gMessenger->post (&witness, new FMessage ("flushed"));
	controller->flushAllEvents ();
	EXPECT_EQ (witness.log.back (), "message flushed");
	// With this set flushAllEvents leaves the queue alone, where the same call just before emptied
	// it even though idle was suspended.
	controller->setNoEventFlush (true);
	gMessenger->post (&witness, new FMessage ("held"));
	controller->flushAllEvents ();
	EXPECT_TRUE (gMessenger->hasPosted (&witness));
	controller->setNoEventFlush (false);

	EXPECT_TRUE (controller->suspendIdle (false));
	// "held" outlived both the refused flush and the suspension. It goes out with the first pass
	// after the two are lifted.
	EXPECT_TRUE (controller->onIdle (true));
	EXPECT_EQ (witness.log.back (), "message held");
}

TEST_F (ControllerTest, NestedIdlePassSendsNoSecondIdleButStillDelivers)
{
	controller->addIdleListener (&witness);
	bool nested = false;
	// The hook is called for "Idle" first, and posts and runs the nested pass from there. That
	// pass delivers "posted", which calls the hook again; the flag stops the recursion at this
	// point.
	witness.onMessage = [&] {
		if (nested)
			return;
		nested = true;
		gMessenger->post (&witness, new FMessage ("posted"));
		EXPECT_TRUE (controller->onIdle (false));
	};
	controller->onIdle (false);
	// Two entries in all: the outer pass sent its "Idle" and the nested one added only the post.
	EXPECT_EQ (witness.log, (Log {"message Idle", "message posted"})) << "the nested pass delivered, sending no Idle";
	EXPECT_FALSE (controller->isInIdle ());
	EXPECT_FALSE (controller->isSendingIdle ());

	// A pass that is not nested sends "Idle" again, so the nested one left no mark behind.
	controller->onIdle (false);
	EXPECT_EQ (witness.log.back (), "message Idle");
}

TEST_F (ControllerTest, IdleCarriesTheTicksAndPacingOnlyWhenAsked)
{
	// As a signed 32-bit number 0xFFFFFFF0 is -16, that is 16 ms before the tick count wraps to
	// zero. The ticks sent with "Idle" are thus negative, and a widening without the sign would
	// show as a large positive number.
	testing_::useTestClock (0xFFFFFFF0u);
	controller->addIdleListener (&witness);
	controller->onIdle (true);
	// Read after the first paced pass, which sets the pace that the second one is measured
	// against.
	uint32 before = GetTickCount ();
	controller->onIdle (true);
	ASSERT_EQ (witness.ticks.size (), 2u);
	EXPECT_EQ (witness.ticks[1], static_cast<int32> (before + 5)) << "the next paced tick was 10 ms away: 5 ms slept";
	// The sleep moves the test clock itself, so the 5 ms can be checked exactly: the clock stands
	// at before + 5 and the message carries that same value.
	EXPECT_EQ (GetTickCount (), before + 5);

	// The frame window's timer runs the pass unpaced: no sleep, the ticks as they are.
	before = GetTickCount ();
	// SendMessageW returns only after the window has handled the message, so the pass is over when
	// the ticks are checked.
	SendMessageW (frameWindow, WM_TIMER, kFrameTimerID, 0);
	ASSERT_EQ (witness.ticks.size (), 3u);
	EXPECT_EQ (witness.ticks[2], static_cast<int32> (before)) << "sign-extended from 32 bits";
	EXPECT_LT (witness.ticks[2], 0);
	EXPECT_EQ (GetTickCount (), before);
}

// With the test clock the frame's timer never ticks: only what is posted to
// the thread's queue wakes it.
TEST_F (ControllerTest, AnIdlePassPostedFromAnotherThreadDeliversWithoutTheTimer)
{
	testing_::useTestClock (1000);
	// Both calls are needed: post only queues the message for the witness, and postIdlePass brings
	// the GUI thread to run the pass that delivers it.
	std::thread poster ([this] {
		gMessenger->post (&witness, new FMessage ("posted"));
		controller->postIdlePass ();
	});
	poster.join ();
	// Measured with the steady clock because the test clock stands still and would never end the
	// loop. Thirty seconds only bound a failure; a delivery ends the loop at once.
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	while (witness.log.empty () && std::chrono::steady_clock::now () < until)
	{
		MSG message;
		// The null window takes messages for any window of this thread as well as those posted to
		// the thread itself.
		if (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			DispatchMessageW (&message);
		else
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
	EXPECT_EQ (witness.log, (Log {"message posted"}));
}

// A full pass of keepResponsive dispatches an event that waits, but never
// waits for one: the long work it serves would stop until the next input.
TEST_F (ControllerTest, KeepResponsiveDispatchesAWaitingEventButWaitsForNone)
{
	testing_::useTestClock (100000);  // no timer tick comes; both passes are due
	MSG message;
	// An event left over from SetUp would be dispatched and hide a wait, so the pass has to start
	// with an empty queue.
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		;
	// Atomic because the GUI thread and the rescue thread both use the flags. "returned" tells the
	// rescuer to go home, and "rescued" tells the test that it had to step in.
	std::atomic<bool> returned {false};
	std::atomic<bool> rescued {false};
	DWORD gui = GetCurrentThreadId ();
	// Posts to the thread only when the pass has not come back by itself.
	std::thread rescue ([&] {
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
		while (!returned && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		if (!returned)
		{
			rescued = true;
			// A message to the thread ends a blocking wait for events, so a pass that does wait
			// makes the test fail after thirty seconds instead of hanging it.
			PostThreadMessageW (gui, WM_USER + 77, 0, 0);
		}
	});
	controller->keepResponsive ();
	returned = true;
	rescue.join ();
	EXPECT_FALSE (rescued) << "the pass waited for an event that nothing sent";
	// Clears the queue once more, so that the tick posted below is the only event the next pass
	// can find.
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		;

	// Later in the long work, with a tick of the frame's timer waiting: it is
	// dispatched, and its pass (nested, so without "Idle") delivers.
	controller->addIdleListener (&witness);
	// Moves time on so that the next call is due again. Since the test clock makes no timer ticks,
	// the WM_TIMER is posted by hand.
	testing_::advanceTestClock (1000);
	gMessenger->post (&witness, new FMessage ("posted"));
	PostMessageW (frameWindow, WM_TIMER, kFrameTimerID, 0);
	controller->keepResponsive ();
	EXPECT_EQ (witness.log, (Log {"message posted"}));
	EXPECT_FALSE (PeekMessageW (&message, nullptr, 0, 0, PM_NOREMOVE)) << "the tick was taken";
}

TEST_F (ControllerTest, ListenersAddedDuringThePassAreReachedAndHandlersCalled)
{
	Witness late;
	controller->addIdleListener (&witness);
	witness.onMessage = [&] {
		// Without this test the second pass would add the late listener again, after it has been
		// removed, and its log would grow to two.
		if (late.log.empty ())
			controller->addIdleListener (&late);
	};
	CountingIdleHandler handler;
	EXPECT_EQ (controller->addIdleHandler (&handler), kResultOk);
	controller->onIdle (false);
	EXPECT_EQ (late.log, (Log {"message Idle"}));
	EXPECT_EQ (handler.calls, 1);

	EXPECT_EQ (controller->removeIdleHandler (&handler), kResultOk);
	// The first removal took the handler out, so a second one finds nothing and says so with
	// kInvalidArgument.
	EXPECT_EQ (controller->removeIdleHandler (&handler), kInvalidArgument);
	// The late witness is a local of this test and must be out of the controller's list before it
	// goes.
	controller->removeIdleListener (&late);
	controller->onIdle (false);
	EXPECT_EQ (handler.calls, 1);
	EXPECT_EQ (late.log.size (), 1u);
}

namespace {

// Hands a further object over for release when it goes.
class HandsOver: public CmObject
{
public:
	// Takes over the caller's reference to "next", which may be null. The flag behind "gone"
	// belongs to the test and must outlive the object.
	HandsOver (CmObject* next, bool* gone) : next (next), gone (gone) {}
	~HandsOver () override
	{
		*gone = true;
		// Runs inside the destructor, so while the controller is still busy releasing the objects
		// it was given.
		if (next)
			gController->releaseLater (next);
	}
	CmObject* next;
	bool* gone;
};

// Stops a worker as it goes, and the worker hands an object over for
// release on its way out. Waits at most five seconds for it.
class JoinsWorker: public CmObject
{
public:
	JoinsWorker (bool* handedGone, bool* stuck) : handedGone (handedGone), stuck (stuck) {}
	~JoinsWorker () override
	{
		// Shared with the worker by pointer: if the wait times out, this destructor returns while
		// the worker may still have to set the promise.
		auto done = std::make_shared<std::promise<void>> ();
		std::future<void> finished = done->get_future ();
		// A copy for the worker to capture, so that it never reaches through an object that is
		// being destroyed.
		bool* gone = handedGone;
		std::thread worker ([done, gone] {
			gController->releaseLater (new HandsOver (nullptr, gone));
			done->set_value ();
		});
		// If the controller kept its list locked while it releases objects, the worker would block
		// in releaseLater and the two would wait for each other. The time limit turns such a
		// deadlock into a failed expectation.
		if (finished.wait_for (std::chrono::seconds (5)) == std::future_status::ready)
			worker.join ();
		else
		{
			*stuck = true;
			// Destroying a std::thread that is still joinable ends the process, so a stuck worker
			// is let go instead.
			worker.detach ();
		}
	}
	bool* handedGone;
	bool* stuck;
};

} // namespace

TEST_F (ControllerTest, ADestructorMayWaitForAThreadThatHandsAnObjectOver)
{
	bool handedGone = false;
	bool stuck = false;
	// Hands over the only reference, so the destructor with its wait runs within the idle pass
	// below.
	controller->releaseLater (new JoinsWorker (&handedGone, &stuck));
	controller->onIdle (false);
	EXPECT_FALSE (stuck) << "the worker could hand its object over while the first one was released";
	EXPECT_TRUE (handedGone) << "and it went in the same pass";
}

TEST_F (ControllerTest, ObjectsHandedOverAreReleasedOnTheNextIdlePass)
{
	bool firstGone = false;
	bool secondGone = false;
	HandsOver* second = new HandsOver (nullptr, &secondGone);
	// The chain shows that the pass looks again after each release: destroying the first object
	// adds the second while the pass is running.
	controller->releaseLater (new HandsOver (second, &firstGone));
	EXPECT_FALSE (firstGone);
	controller->onIdle (false);
	EXPECT_TRUE (firstGone);
	EXPECT_TRUE (secondGone) << "what a release hands over goes in the same pass";
}

TEST_F (ControllerTest, NotificationIsShownAndQuitIsAgreedOnce)
{
	AlertRecorder* alerts = new AlertRecorder;
	alerts->install ();
	controller->postNotification (u"Upload finished");
	controller->postPopupMessage (u"Saved", 1500);
	// The alert's loop ends at once once the controller quits: it is
	// answered before the quit is posted.
	controller->onIdle (false);
	controller->postQuit ();
	// Posted twice on purpose: the second request must do no harm to the quit that is already
	// waiting.
	controller->postQuit ();
	controller->onIdle (false);
	alerts->uninstall ();
	// Only the notification went through an alert; the pop-up message "Saved" left no entry here.
	EXPECT_EQ (alerts->shown, (std::vector<std::u16string> {u"Upload finished"}));
	alerts->release ();
	EXPECT_TRUE (controller->isQuitting ());
	EXPECT_TRUE (controller->quit (nullptr)) << "once quitting, quit agrees at once";

	FMessage other ("Other");
	// Zero marks a message that the controller does not handle, where the witness above answers 1
	// to everything.
	EXPECT_EQ (controller->handleMessage (&other), 0);
}

TEST_F (ControllerTest, MenuBarReplacedIsTakenOutButNotReleased)
{
	UMenuBar* first = new UMenuBar;
	controller->setMenuBar (first);
	EXPECT_FALSE (first->isRealized ()) << "a first bar waits for run";
	first->realize ();

	UMenuBar* second = new UMenuBar;
	// Makes the count two. When the controller gives up its one reference the bar still lives and
	// its state can be asked.
	second->addRef ();  // kept to see the controller's release
	controller->setMenuBar (second);
	EXPECT_FALSE (first->isRealized ());
	// The bar it replaces was realized, and the new one is realized with the exchange, without a
	// call from the test.
	EXPECT_TRUE (second->isRealized ());
	EXPECT_EQ (first->getRefCount (), 1) << "whoever installed the old bar still holds it";
	EXPECT_EQ (controller->getMenuBar (), second);
	first->release ();

	delete controller;
	// Tells TearDown that there is no controller left to take the listener from.
	controller = nullptr;
	EXPECT_EQ (second->getRefCount (), 1) << "the controller released the bar it held";
	EXPECT_FALSE (second->isRealized ());
	second->release ();
}

TEST_F (ControllerTest, MouseEventForgetsTheAnswersAboutTheLastOne)
{
	controller->setMouseEvent (Point (10, 20), 1);
	EXPECT_EQ (controller->getMousePosition ().x, 10);
	EXPECT_EQ (controller->getMouseButtons (), 1);
	// Like suspendIdle, setMouseTracking answers with the previous state: false at first, then the
	// true just set.
	EXPECT_FALSE (controller->setMouseTracking (true));
	EXPECT_TRUE (controller->setMouseTracking (false));
	// Each call sets or clears one modifier and leaves the others, so clearing Shift at the end
	// keeps Control.
	controller->setModifier (UKeyCode::kShift, true);
	controller->setModifier (UKeyCode::kControl, true);
	controller->setModifier (UKeyCode::kShift, false);
	EXPECT_EQ (controller->getModifiers (), uint32 (UKeyCode::kControl));
	EXPECT_FALSE (controller->isModal ());
}

namespace {

// The drag gesture: the pointer pressed at the recorded event's point and
// moved by (dx, dy) before the question is asked.
class DragTest: public ControllerTest
{
protected:
	void TearDown () override
	{
		// The simulated button is not part of the controller and would still be down in the next
		// test.
		testing_::releaseMouseButton (testing_::MouseButton::left);
		ControllerTest::TearDown ();
	}
	// The event is recorded before the pointer moves on, because the distance is measured from the
	// event's point to where the pointer is when the question is asked.
	void pressAndMove (int dx, int dy)
	{
		testing_::moveMouseTo (100, 100);
		testing_::pressMouseButton (testing_::MouseButton::left);
		controller->setMouseEvent (Point (100, 100), 1);
		testing_::moveMouseTo (100 + dx, 100 + dy);
	}
};

} // namespace

TEST_F (DragTest, FarMoveIsADragAtOnceAndTheAnswerIsKept)
{
	testing_::useTestClock (1000);
	// 21 pixels is just past the limit of 20, so the answer must come without waiting; the test
	// clock stands still and would never end the delay.
	pressAndMove (21, 0);
	EXPECT_TRUE (controller->isDragGesture ());
	// Back at the starting point the distance is zero, so a fresh measurement would have to say
	// no.
	testing_::moveMouseTo (100, 100);
	EXPECT_TRUE (controller->isDragGesture ()) << "not measured again for the same event";
	// A new event drops the kept answer, and the question is decided anew with the button up.
	controller->setMouseEvent (Point (100, 100), 1);
	testing_::releaseMouseButton (testing_::MouseButton::left);
	EXPECT_FALSE (controller->isDragGesture ()) << "released: no drag";
}

TEST_F (DragTest, NearMoveIsADragOnlyOnceTheDelayHasPassed)
{
	// Within the delay only a move beyond 20 pixels counts; a clock that runs
	// on ends the delay.
	testing_::useTestClock (1000);
	pressAndMove (0, -2);
	std::atomic<bool> done {false};
	// isDragGesture keeps the test's thread until the delay is over, so another thread has to move
	// the clock, by 50 ms of test time at each turn.
	std::thread ticker ([&] {
		while (!done)
		{
			testing_::advanceTestClock (50);
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
	});
	EXPECT_TRUE (controller->isDragGesture ());
	done = true;
	ticker.join ();

	controller->setDragDelay (0);
	// Records a new event, which drops the yes from the first half of the test.
	pressAndMove (2, 0);
	EXPECT_TRUE (controller->isDragGesture ()) << "without a delay 2 pixels are a drag";
}

TEST_F (DragTest, NoButtonOnTheEventIsNoDrag)
{
	controller->setMouseEvent (Point (100, 100), 0);
	testing_::moveMouseTo (300, 300);
	EXPECT_FALSE (controller->isDragGesture ());
}

// ---- Folders -----------------------------------------------------------------------------------------------------

namespace {

std::u16string fullText (const FNPath& path)
{
	String text;
	path.getFullPath (text);
	return text.text16 ();
}

class FolderTest: public PrivateWorldTest
{
protected:
	void TearDown () override
	{
		// The name is static and would carry over from the test that sets it into the ones after
		// it.
		UApplication::settingsFolderName.assign (u"");
		PrivateWorldTest::TearDown ();
	}
	// The user's application-data folder as the registry gives it.
	std::u16string appData ()
	{
		// The path is a new object that the caller releases, or null when the registry has no such
		// value.
		FNPath* path = UController::readShellFolder (u"AppData");
		if (!path)
			return u"";
		std::u16string text = fullText (*path);
		path->release ();
		return text;
	}
};

} // namespace

TEST_F (FolderTest, SettingsFolderLiesInTheMakerFolderOfTheApplicationData)
{
	// Must exist for getSharedFolder to give a path; the next test leaves it out and gets an empty
	// one.
	std::filesystem::create_directories (base + "/opt");  // the common program files folder
	application = new UApplication (1, "Zelmorith Trackloft");
	std::u16string data = appData ();
	ASSERT_FALSE (data.empty ()) << "the stand-in registry gives Shell Folders\\AppData";
	FNPath& settings = UController::getUserSettingsFolder ();
	EXPECT_EQ (fullText (settings), data + u"\\Zelmorith\\Zelmorith Trackloft");
	EXPECT_TRUE (nativeFileSystem->exists (&settings)) << "made when missing";
	EXPECT_EQ (std::u16string (UController::getMakerFolderName ().text16 ()), u"Zelmorith");

	EXPECT_EQ (std::u16string (UController::getProgramFileName ().text16 ()), u"test_gui_app");
	std::u16string program = fullText (UController::getApplicationFolder ());
	EXPECT_EQ (program.find (u"test_gui_app"), std::u16string::npos) << "the folder, not the file";
	EXPECT_FALSE (fullText (UController::getSystemFolder ()).empty ());
	EXPECT_FALSE (fullText (UController::getTempFolder ()).empty ());
	// Builds the expected path from the POSIX one: a base of /tmp/x becomes Z:\tmp\x\opt\Zelmorith
	// after the loop below has turned the slashes.
	std::u16string opt = u"Z:" + std::u16string (base.begin (), base.end ()) + u"/opt\\Zelmorith";
	for (char16_t& c : opt)
		c = c == u'/' ? u'\\' : c;
	EXPECT_EQ (fullText (UController::getSharedFolder ()), opt);

	// Kinds just outside the valid range give null, while 1 is the program's folder and 4 the
	// settings folder.
	for (int32 kind : {0, 5, -1})
		EXPECT_EQ (UController::newFolderPath (kind), nullptr) << kind;
	FNPath* copy = UController::newFolderPath (4);
	ASSERT_NE (copy, nullptr);
	// A copy of its own that the caller releases, not the shared path behind
	// getUserSettingsFolder.
	EXPECT_NE (copy, &settings);
	EXPECT_EQ (fullText (*copy), fullText (settings));
	copy->release ();
	copy = UController::newFolderPath (1);
	EXPECT_EQ (fullText (*copy), program);
	copy->release ();
	EXPECT_EQ (UController::readShellFolder (u"No Such Folder"), nullptr);
}

TEST_F (FolderTest, IllegalCharactersOfTheNameBecomeUnderscores)
{
	application = new UApplication (1, "Track: Loft/2");
	// The colon and the slash are each replaced and the space stays: "Track: Loft/2" becomes
	// "Track_ Loft_2". The maker folder does not depend on the application's name.
	EXPECT_EQ (fullText (UController::getUserSettingsFolder ()), appData () + u"\\Zelmorith\\Track_ Loft_2");
	EXPECT_TRUE (fullText (UController::getSharedFolder ()).empty ()) << "no common files folder here";
	endApplication ();

	// Set before the application is made. It takes the place of the application's name in the
	// path, below the same maker folder.
	UApplication::settingsFolderName.assign (u"Uploads");
	application = new UApplication (1, "Zelmorith Trackloft");
	EXPECT_EQ (fullText (UController::getUserSettingsFolder ()), appData () + u"\\Zelmorith\\Uploads");
}

// "Shell Folders" may lack the value: the known folder keeps the settings,
// never the program's own folder, which users cannot write under Program Files.
TEST_F (FolderTest, WithoutTheShellFoldersValueTheKnownFolderKeepsTheSettings)
{
	// Worked out while the registry value is still there, since appData reads that very value.
	std::u16string expected = appData () + u"\\Zelmorith\\Zelmorith Trackloft";
	HKEY key = nullptr;
	ASSERT_EQ (RegOpenKeyExW (HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
	                          0, KEY_ALL_ACCESS, &key),
	           ERROR_SUCCESS);
	ASSERT_EQ (RegDeleteValueW (key, u"AppData"), ERROR_SUCCESS);
	RegCloseKey (key);

	application = new UApplication (1, "Zelmorith Trackloft");
	EXPECT_EQ (fullText (UController::getUserSettingsFolder ()), expected);
	EXPECT_NE (fullText (UController::getUserSettingsFolder ()), fullText (UController::getApplicationFolder ()));
}

TEST (ControllerNames, UserAndComputerNamesComeFromThePlatform)
{
	// No fixture is needed: both names are asked through static methods, with no controller made.
	testing_::setComputerName (u"STUDIO-PC");
	String name;
	EXPECT_TRUE (UController::getComputerName (name));
	EXPECT_EQ (std::u16string (name.text16 ()), u"STUDIO-PC");
	testing_::setComputerName (u"");
	EXPECT_FALSE (UController::getComputerName (name)) << "no name: false";
	testing_::setComputerName (nullptr);
	EXPECT_TRUE (UController::getUserName (name));
	EXPECT_FALSE (name.isEmpty ());
}
