// GUI timers, delayed messages and the 31-bit tick comparisons.

#include "gui/app/utimer.h"

#include "appfixture.h"

#include "base/fmessage.h"
#include "collect/cmlinkedlist.h"
#include "winposix/testing.h"

#include <string>
#include <vector>

namespace testing_ = winposix::testing;

TEST (TickFunctions, CompareAcrossTheWrapOfThe31BitCounter)
{
	struct Case
	{
		int32 a;
		int32 b;
		bool after;
	} cases[] = {
	    {5, 0x7FFFFFF0, true},            // the counter wrapped past b
	    {0x7FFFFFF0, 5, false},
	    {7, 7, false},
	    {100, 50, true},
	    {50, 100, false},
	    {0x40000000, 0, true},            // exactly a quarter of the range ahead
	    {0x40000001, 0, false},           // further ahead reads as behind
	    {0, 0x40000001, true},
	};
	// The distance counts modulo 2^31: 5 minus 0x7FFFFFF0 gives 0x15, a small step ahead, while
	// the reverse gives 0x7FFFFFEB, which is more than 0x40000000 and reads as behind.
	for (const Case& c : cases)
		EXPECT_EQ (isTickAfter (c.a, c.b), c.after) << std::hex << c.a << " after " << c.b;
}

TEST (TickFunctions, TicksAreKeptTo31Bits)
{
	testing_::useTestClock (0xFFFFFFF0u);
	// Clearing the top bit of 0xFFFFFFF0 leaves 0x7FFFFFF0. Adding 0x20 gives 0x80000010, which is
	// cut to 0x10.
	EXPECT_EQ (getTicks (), 0x7FFFFFF0);
	EXPECT_EQ (getTicksAfter (0x20), 0x10);
	int32 due = getTicksAfter (0x20);
	EXPECT_FALSE (hasTickPassed (due));
	// Moves the 31-bit tick to 0x11, one past the due tick 0x10 though far below the tick it
	// started from.
	testing_::advanceTestClock (0x21);
	EXPECT_TRUE (hasTickPassed (due)) << "passed across the wrap";
	testing_::useRealClock ();
}

namespace {

// Records the id of a message and the object it carries under "Timer". The stored pointers take no
// reference, so compare them and do not follow them once the timer may be gone.
class Target: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		ids.push_back (message->getMessageID ());
		timers.push_back (message->getObject ("Timer"));
		// Runs after both records are made, so a callback that ends the timer cannot disturb them.
		if (onMessage)
			onMessage ();
		return 1;
	}
	std::vector<std::string> ids;
	std::vector<CmObject*> timers;
	std::function<void ()> onMessage;
};

// Dispatches what is queued without blocking: PeekMessageW returns zero on an empty queue, which
// ends the loop.
void pump ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
		DispatchMessageW (&message);
}

class TimerTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		testing_::useTestClock (1000);
	}
};

} // namespace

TEST_F (TimerTest, EachTickSendsTimerWithTheTimerToTheTarget)
{
	Target target;
	// Other timers may already be running, so the count is compared with this starting value and
	// not with a fixed number.
	int32 before = WinPlatformTimer::countRunning ();
	UTimer* timer = new UTimer (&target, 7, 50);
	EXPECT_TRUE (timer->isRunning ());
	EXPECT_EQ (WinPlatformTimer::countRunning (), before + 1);
	testing_::advanceTestClock (50);
	pump ();
	testing_::advanceTestClock (50);
	pump ();
	EXPECT_EQ (target.ids, (std::vector<std::string> {"Timer", "Timer"}));
	EXPECT_EQ (target.timers[0], timer);
	EXPECT_EQ (timer->getTag (), 7);

	timer->addRef ();  // kept to see stop's release
	timer->stop ();
	EXPECT_EQ (timer->getRefCount (), 1) << "stop released the owner's reference";
	EXPECT_FALSE (timer->isRunning ());
	EXPECT_EQ (WinPlatformTimer::countRunning (), before);
	// Two further periods of 50 pass here, and the count of messages has to stay at 2.
	testing_::advanceTestClock (100);
	pump ();
	EXPECT_EQ (target.ids.size (), 2u);
	timer->release ();
}

TEST_F (TimerTest, CancelKeepsTheObjectAndStartZeroReusesTheInterval)
{
	Target target;
	UTimer* timer = new UTimer (&target, 0, 40);
	// cancel answers whether there was a running timer to end, hence false the second time. Unlike
	// stop it gives up no reference.
	EXPECT_TRUE (timer->cancel ());
	EXPECT_FALSE (timer->cancel ());
	EXPECT_FALSE (timer->isRunning ());
	EXPECT_EQ (timer->getRefCount (), 1);

	// Zero keeps the stored interval of 40; the later start (25) replaces it, even though the
	// timer is running by then.
	EXPECT_TRUE (timer->start (0));
	EXPECT_EQ (timer->getInterval (), 40);
	testing_::advanceTestClock (40);
	pump ();
	EXPECT_EQ (target.ids.size (), 1u);
	EXPECT_TRUE (timer->start (25));
	EXPECT_EQ (timer->getInterval (), 25);
	testing_::advanceTestClock (25);
	pump ();
	EXPECT_EQ (target.ids.size (), 2u);

	UTimer* copy = static_cast<UTimer*> (timer->clone ());
	EXPECT_EQ (copy->getTarget (), &target);
	EXPECT_EQ (copy->getInterval (), 25);
	// stop also gives up the owner's reference, so neither the copy nor the original gets a
	// release of its own.
	copy->stop ();
	timer->stop ();
}

TEST_F (TimerTest, TargetMayStopItsTimerWhileHandlingATick)
{
	Target target;
	UTimer* timer = new UTimer (&target, 0, 10);
	// stop drops the owner's reference while the tick is still being delivered, so the timer has
	// to last until that delivery returns. The pointer must not be used after the first pump.
	target.onMessage = [&] { timer->stop (); };
	testing_::advanceTestClock (10);
	pump ();  // the timer is gone after its own tick
	testing_::advanceTestClock (10);
	pump ();
	EXPECT_EQ (target.ids.size (), 1u);
}

namespace {

// Tells when it goes.
class WatchedMessage: public DelayedMessage
{
public:
	// The flag behind gone must outlive the message, because the destructor writes through it.
	WatchedMessage (CmObject* target, int32 delay, FMessage* message, CmContainer* list, bool* gone)
	: DelayedMessage (target, delay, message, list), gone (gone)
	{}
	~WatchedMessage () override { *gone = true; }
	bool* gone;
};

class DelayedMessageTest: public TimerTest
{
protected:
	// Delayed messages go out in the controller's idle pass, so these tests need a controller and
	// call idle where the timer tests call pump.
	void SetUp () override
	{
		TimerTest::SetUp ();
		makeController ();
	}
	void idle () { controller->onIdle (false); }
};

} // namespace

TEST_F (DelayedMessageTest, DeliveredOnceOnTheFirstIdlePassAtOrAfterItsDueTick)
{
	Target target;
	bool gone = false;
	// The pointer from new can be dropped: the pending message holds a reference to itself until
	// it has fired.
	new WatchedMessage (&target, 100, new FMessage ("due"), nullptr, &gone);
	idle ();
	// At 99 of the 100 ticks the pass must leave the message pending; tick 100 itself already
	// counts as due.
	testing_::advanceTestClock (99);
	idle ();
	EXPECT_TRUE (target.ids.empty ());
	testing_::advanceTestClock (1);
	idle ();
	EXPECT_EQ (target.ids, (std::vector<std::string> {"due"}));
	EXPECT_TRUE (gone) << "its own reference went after firing";
	idle ();
	EXPECT_EQ (target.ids.size (), 1u);
}

TEST_F (DelayedMessageTest, DueTickBeyondTheSignedRangeWaitsItsDelay)
{
	// The due tick lies past 0x7FFFFFFF; a plain signed comparison would fire at once.
	struct Case
	{
		uint32 start;
	} cases[] = {{0x7FFFFFF0u}, {0xFFFFFFF0u}};
	// Cut to 31 bits, both starts read 0x7FFFFFF0, and 100 ticks (0x64) later the counter reads
	// 0x54, a smaller number than the start.
	for (const Case& c : cases)
	{
		testing_::useTestClock (c.start);
		Target target;
		bool gone = false;
		new WatchedMessage (&target, 100, new FMessage ("late"), nullptr, &gone);
		idle ();
		testing_::advanceTestClock (50);
		idle ();
		EXPECT_TRUE (target.ids.empty ()) << std::hex << c.start;
		testing_::advanceTestClock (50);
		idle ();
		EXPECT_EQ (target.ids.size (), 1u) << std::hex << c.start;
		EXPECT_TRUE (gone);
	}
}

TEST_F (DelayedMessageTest, LastReleaseCancelsAndTheNextIdlePassEndsIt)
{
	Target target;
	bool gone = false;
	DelayedMessage* delayed = new WatchedMessage (&target, 100, new FMessage ("never"), nullptr, &gone);
	// The count reaches zero but the object stays readable: it is marked as fired, and the next
	// idle pass destroys it without delivering anything.
	EXPECT_EQ (delayed->release (), 0u);
	EXPECT_FALSE (gone) << "destruction waits for the idle pass";
	EXPECT_TRUE (delayed->isFired ());
	idle ();
	EXPECT_TRUE (gone);
	testing_::advanceTestClock (200);
	idle ();
	EXPECT_TRUE (target.ids.empty ());
}

TEST_F (DelayedMessageTest, PendingListHoldsItUntilItFires)
{
	Target target;
	CmLinkedList pending;
	// With ownership set, the list releases what it drops, which is how removeAll below cancels a
	// pending message.
	pending.ownership = 1;
	bool gone = false;
	new WatchedMessage (&target, 10, new FMessage ("listed"), &pending, &gone);
	EXPECT_EQ (pending.getCount (), 1);
	testing_::advanceTestClock (10);
	idle ();
	EXPECT_EQ (target.ids, (std::vector<std::string> {"listed"}));
	EXPECT_EQ (pending.getCount (), 0) << "it left the list";
	EXPECT_TRUE (gone);

	// Emptying an owning list before the due tick cancels.
	gone = false;
	new WatchedMessage (&target, 10, new FMessage ("dropped"), &pending, &gone);
	pending.removeAll ();
	EXPECT_FALSE (gone);
	testing_::advanceTestClock (10);
	idle ();
	EXPECT_TRUE (gone);
	// Still the one message from the first half; the dropped one was destroyed undelivered.
	EXPECT_EQ (target.ids.size (), 1u);
}
