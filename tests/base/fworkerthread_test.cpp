/*
 * Checks the two job-running threads and the ring buffers beside them. Jobs write what happens to
 * them into a journal, whose text is compared with the exact order of run, cancel and dispose. A
 * gate can hold a job inside execute, so a test can change the queue while it knows what the
 * worker is doing. Waits have a time limit, so a worker that goes wrong makes a test fail rather
 * than hang. Workers are ended with destroy, after which the pointer is no longer used.
 */
#include "base/fworkerthread.h"

#include <windows.h>

#include "failalloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fworkerthread_test {

namespace {

constexpr uint32 patience = 5000;  // ms; no wait in these tests lasts longer

// What the jobs did, in order, from any thread.
class Journal
{
public:
	void add (const std::string& entry)
	{
		std::lock_guard<std::mutex> guard (lock);
		entries.push_back (entry);
	}
	std::string text ()
	{
		std::lock_guard<std::mutex> guard (lock);
		std::string all;
		for (const std::string& entry : entries)
			all += (all.empty () ? "" : " ") + entry;
		return all;
	}

private:
	std::mutex lock;
	std::vector<std::string> entries;
};

// Holds a job inside execute until the test opens it. It stays open for good, so later waits
// return at once, and a job that runs a second time passes straight through. A wait also ends
// after the time limit, without reporting that the gate was never opened.
class Gate
{
public:
	void open ()
	{
		std::lock_guard<std::mutex> guard (lock);
		isOpen = true;
		changed.notify_all ();
	}
	void wait ()
	{
		std::unique_lock<std::mutex> guard (lock);
		changed.wait_for (guard, std::chrono::milliseconds (patience), [this] { return isOpen; });
	}

private:
	std::mutex lock;
	std::condition_variable changed;
	bool isOpen = false;
};

// Polls a condition that another thread brings about, with a pause of at least a millisecond
// between looks, for at most 5000 rounds. The last look after the loop covers a change during the
// final pause.
bool eventually (const std::function<bool ()>& condition)
{
	for (uint32 waited = 0; waited < patience; waited++)
	{
		if (condition ())
			return true;
		Sleep (1);
	}
	return condition ();
}

// Journals "<name>.run<argument>", ".cancel" and ".dispose". A job with a gate
// waits in execute until the gate opens; openOnCancel lets cancel open it.
// Jobs belong to the test and outlive the workers.
class Job: public IWorkerJob
{
public:
	Job (Journal& journal, const std::string& name, Gate* gate = nullptr, bool openOnCancel = false)
	: journal (journal), name (name), gate (gate), openOnCancel (openOnCancel)
	{}

	void execute (uint32 argument) override
	{
		journal.add (name + ".run" + std::to_string (argument));
		// Set before the wait at the gate, so a test that sees it knows the job has left the queue
		// and is being executed.
		running = true;
		if (gate)
			gate->wait ();
		// Counted after the gate, so it stays 0 while the job is held.
		executed++;
		running = false;
	}
	void dispose () override
	{
		// Written, like the journal entry, before disposed is raised: tests wait for disposed and
		// then read both.
		disposedOn = GetCurrentThreadId ();
		journal.add (name + ".dispose");
		disposed++;
	}
	void cancel () override
	{
		// Called while execute may still be waiting on the worker's thread; opening the gate here
		// is how a cooperative job ends early.
		journal.add (name + ".cancel");
		if (gate && openOnCancel)
			gate->open ();
	}

	Journal& journal;
	std::string name;
	Gate* gate;
	bool openOnCancel;
	// These are written on the worker's thread and read on the test's, hence atomic.
	std::atomic<bool> running {false};
	std::atomic<int> executed {0};
	std::atomic<int> disposed {0};
	std::atomic<DWORD> disposedOn {0};
};

// A key for keyed jobs.
class Key: public FObject
{
};

} // namespace

// ---- FWorkerThread ----------------------------------------------------------------------

TEST (FWorkerThread, RunsJobsInOrderAndUrgentOnesFirst)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate), b (journal, "B"), c (journal, "C"), d (journal, "D");
	auto* worker = new FWorkerThread ("Name Server", 0);
	EXPECT_EQ (worker->getHandle (), nullptr) << "no thread before the first job";

	// The first job creates the thread, so the handle exists from here on.
	EXPECT_TRUE (worker->addJob (&a, 1));
	ASSERT_NE (worker->getHandle (), nullptr);
	EXPECT_EQ (GetThreadPriority (worker->getHandle ()), THREAD_PRIORITY_IDLE) << "the level given to the constructor";
	EXPECT_TRUE (worker->addJob (&b, 2));
	EXPECT_TRUE (worker->addJob (&c, 3));
	// Only once A is running is its place in the queue gone; before that the urgent D could be put
	// ahead of A.
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	EXPECT_TRUE (worker->addJobFirst (&d, 4));
	gate.open ();
	// C is the last in line, so its disposal means that the journal is complete.
	ASSERT_TRUE (eventually ([&] { return c.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run1 A.dispose D.run4 D.dispose B.run2 B.dispose C.run3 C.dispose");
	worker->destroy ();
}

TEST (FWorkerThread, StartsWithAnUrgentJobToo)
{
	Journal journal;
	Job a (journal, "A");
	auto* worker = new FWorkerThread (nullptr, 4);
	EXPECT_TRUE (worker->addJobFirst (&a, 7));
	ASSERT_NE (worker->getHandle (), nullptr);
	// Level 4 gives the highest priority, as level 0 gave idle in the test before.
	EXPECT_EQ (GetThreadPriority (worker->getHandle ()), THREAD_PRIORITY_HIGHEST);
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run7 A.dispose");
	worker->destroy ();
}

TEST (FWorkerThread, NeverStartsAThreadWithoutJobs)
{
	auto* worker = new FWorkerThread;
	auto* preferring = new FPreferWorkerThread;
	EXPECT_EQ (worker->getHandle (), nullptr);
	EXPECT_EQ (preferring->getHandle (), nullptr);
	worker->destroy ();
	preferring->destroy ();
}

TEST (FWorkerThread, PauseLetsTheRunningJobFinishAndHoldsTheNext)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate), b (journal, "B");
	auto* worker = new FWorkerThread;
	worker->addJob (&a, 1);
	worker->addJob (&b, 2);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	// A is already running and unaffected: this worker's pause only keeps it from taking the next
	// job.
	worker->pause ();
	gate.open ();
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	// Nothing signals that a job was not taken, so the test allows a worker that ignores the pause
	// some time to show it.
	Sleep (50);
	EXPECT_EQ (b.executed, 0) << "held while paused";
	worker->resume ();
	ASSERT_TRUE (eventually ([&] { return b.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run1 A.dispose B.run2 B.dispose");
	worker->destroy ();
}

TEST (FWorkerThread, DestroyDropsQueuedJobsWithoutRunningThem)
{
	Journal journal;
	Job a (journal, "A"), b (journal, "B"), c (journal, "C");
	auto* worker = new FWorkerThread;
	// Has to come before the first job; otherwise the new thread could take A before the pause.
	worker->pause ();  // the thread starts but takes no job
	worker->addJob (&a, 1);
	worker->addJob (&b, 2);
	worker->addJob (&c, 3);
	worker->destroy ();
	// Each queued job is cancelled and then disposed before the next one's turn, and none is run.
	EXPECT_EQ (journal.text (), "A.cancel A.dispose B.cancel B.dispose C.cancel C.dispose");
	EXPECT_EQ (a.executed + b.executed + c.executed, 0);
}

TEST (FWorkerThread, DestroyCancelsTheRunningJobAndDisposesItOnceItReturns)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate, true), b (journal, "B");
	auto* worker = new FWorkerThread;
	worker->addJob (&a, 1);
	worker->addJob (&b, 2);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	// Cancelling A opens its gate, so execute returns, and destroy waits for that. The journal is
	// therefore complete as soon as the call is back.
	worker->destroy ();
	EXPECT_EQ (journal.text (), "A.run1 A.cancel B.cancel B.dispose A.dispose");
	EXPECT_EQ (a.disposed, 1);
	EXPECT_EQ (b.executed, 0);
}

TEST (FWorkerThread, DestroyLeavesAJobThatDoesNotStopToFinishOnItsThread)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate);  // ignores cancel
	auto* worker = new FWorkerThread;
	worker->addJob (&a, 1);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	// Taken now, because the worker and its handle are not to be used after destroy.
	DWORD workerThread = GetThreadId (worker->getHandle ());
	worker->destroy ();  // gives up after its wait
	// A is still inside execute, and disposing it now could free what it is using. The worker's
	// own thread does it later, as the thread id below confirms.
	EXPECT_EQ (a.disposed, 0) << "never disposed under the running job";
	gate.open ();
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	EXPECT_EQ (a.disposedOn, workerThread);
	EXPECT_EQ (journal.text (), "A.run1 A.cancel A.dispose");
}

TEST (FWorkerThread, CancelCurrentQueuesTheJobAgainOrDropsIt)
{
	Journal journal;
	Gate gateA, gateB;
	Job a (journal, "A", &gateA), b (journal, "B", &gateB);
	auto* worker = new FWorkerThread;
	worker->cancelCurrent (false);  // nothing runs: nothing happens

	worker->addJob (&a, 1);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	// With false the job is cancelled but goes back to the front of the queue. The open gate lets
	// the second run pass, and only that run ends in a dispose.
	worker->cancelCurrent (false);
	gateA.open ();
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	EXPECT_EQ (a.executed, 2) << "run again from the front";

	worker->addJob (&b, 2);
	ASSERT_TRUE (eventually ([&] { return b.running.load (); }));
	// With true the job is disposed before the call returns, although execute is still waiting at
	// gateB. That is harmless here because the test owns its jobs and dispose does not delete
	// them.
	worker->cancelCurrent (true);
	EXPECT_EQ (b.disposed, 1);
	gateB.open ();
	ASSERT_TRUE (eventually ([&] { return b.executed == 1; }));
	// B has been disposed by cancelCurrent, so neither its return from execute nor this call may
	// do it again.
	worker->destroy ();
	EXPECT_EQ (b.disposed, 1) << "disposed once";
	EXPECT_EQ (journal.text (), "A.run1 A.cancel A.run1 A.dispose B.run2 B.cancel B.dispose");
}

TEST (FWorkerThread, ReportsAJobItCouldNotQueue)
{
	Journal journal;
	Job a (journal, "A"), b (journal, "B");
	auto* worker = new FWorkerThread;
	{
		FailAllocations fail;  // the job record
		EXPECT_FALSE (worker->addJob (&a, 1));
		EXPECT_EQ (fail.failed (), 1);
	}
	{
		// Lets one allocation succeed and fails the next: the job record is made, but its place in
		// the list is not.
		FailAllocations fail (1, 1);  // the list node
		EXPECT_FALSE (worker->addJobFirst (&a, 1));
		EXPECT_EQ (fail.failed (), 1);
	}
	EXPECT_EQ (worker->getHandle (), nullptr) << "nothing queued, nothing started";
	EXPECT_TRUE (worker->addJob (&b, 2));
	ASSERT_TRUE (eventually ([&] { return b.disposed == 1; }));
	worker->destroy ();
	// A appears nowhere, not even cancelled or disposed: a job that was refused remains the
	// caller's to deal with.
	EXPECT_EQ (journal.text (), "B.run2 B.dispose");
}

TEST (FWorkerThread, RunsEveryJobOnceWhenManyThreadsQueue)
{
	Journal journal;
	constexpr int producers = 4;
	constexpr int perProducer = 50;
	// Held by pointer because a job with its atomics and its reference cannot be moved when the
	// vector grows.
	std::vector<std::unique_ptr<Job>> jobs;
	for (int i = 0; i < producers * perProducer; i++)
		jobs.push_back (std::make_unique<Job> (journal, "J"));
	auto* worker = new FWorkerThread;
	std::vector<std::thread> threads;
	for (int t = 0; t < producers; t++)
		threads.emplace_back ([&, t] {
			for (int i = 0; i < perProducer; i++)
			{
				// Every thread has a block of its own: thread 2 with i = 7 takes job 107.
				Job* job = jobs[t * perProducer + i].get ();
				// Every fifth job goes to the front, so both ways of queueing compete for the same
				// list.
				if (i % 5 == 0)
					worker->addJobFirst (job, 0);
				else
					worker->addJob (job, 0);
			}
		});
	for (auto& thread : threads)
		thread.join ();
	// The jobs are not ordered between threads, so the test waits for all of them instead of for a
	// last one.
	ASSERT_TRUE (eventually ([&] {
		for (auto& job : jobs)
			if (job->disposed != 1)
				return false;
		return true;
	}));
	worker->destroy ();
	for (auto& job : jobs)
		EXPECT_EQ (job->executed, 1);
}

// ---- FPreferWorkerThread ------------------------------------------------------------------

TEST (FPreferWorkerThread, RunsAPreferredJobNextAndNeverQueuesAKeyTwice)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate), b (journal, "B"), c (journal, "C"), d (journal, "D"), e (journal, "E");
	Key keyA, keyB, keyC, keyD, stranger;
	auto* worker = new FPreferWorkerThread;
	EXPECT_TRUE (worker->addKeyedJob (&a, &keyA, 1));
	ASSERT_NE (worker->getHandle (), nullptr);
	EXPECT_EQ (GetThreadPriority (worker->getHandle ()), THREAD_PRIORITY_IDLE) << "the lowest level";
	// A must be running before the others are queued, since the later prefer for keyA is meant to
	// find it in execution.
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	EXPECT_TRUE (worker->addKeyedJob (&b, &keyB, 2));
	EXPECT_TRUE (worker->addKeyedJob (&c, &keyC, 3));
	EXPECT_TRUE (worker->addJob (&e, 5));
	EXPECT_TRUE (worker->addKeyedJob (&d, &keyD, 4));
	EXPECT_EQ (keyD.getRefCount (), 2) << "the worker holds a reference";

	// The refusal concerns the key, not the job: E is queued already and runs once, with its
	// argument 5, never with 9.
	EXPECT_FALSE (worker->addKeyedJob (&e, &keyC, 9)) << "keyC is queued";
	// Moves D from the end to the front: B, C, E, D becomes D, B, C, E, and the others keep their
	// order.
	EXPECT_TRUE (worker->prefer (&keyD));
	EXPECT_TRUE (worker->prefer (&keyD)) << "already next";
	// There is nothing to move for a job in execution, and the answer is still true.
	EXPECT_TRUE (worker->prefer (&keyA)) << "running";
	EXPECT_FALSE (worker->prefer (&stranger));
	EXPECT_FALSE (worker->prefer (nullptr));

	gate.open ();
	ASSERT_TRUE (eventually ([&] { return e.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run1 A.dispose D.run4 D.dispose B.run2 B.dispose C.run3 C.dispose E.run5 E.dispose");
	worker->destroy ();
	for (Key* key : {&keyA, &keyB, &keyC, &keyD})
		EXPECT_EQ (key->getRefCount (), 1) << "every key given back";
}

TEST (FPreferWorkerThread, PauseCancelsTheRunningJobAndHoldsTheNext)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate, true), b (journal, "B");
	auto* worker = new FPreferWorkerThread;
	worker->addJob (&a, 1);
	worker->addJob (&b, 2);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	// Unlike FWorkerThread, this worker cancels the running job when it pauses. A's cancel opens
	// its gate, and A is then disposed, not queued again.
	worker->pause ();
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	Sleep (50);
	EXPECT_EQ (b.executed, 0) << "held while paused";
	worker->resume ();
	ASSERT_TRUE (eventually ([&] { return b.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run1 A.cancel A.dispose B.run2 B.dispose");
	worker->destroy ();
}

TEST (FPreferWorkerThread, ClearDropsEveryJobAndKeepsWorking)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate, true), b (journal, "B"), c (journal, "C"), d (journal, "D");
	Key keyA, keyB;
	auto* worker = new FPreferWorkerThread;
	worker->addKeyedJob (&a, &keyA, 1);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	worker->addKeyedJob (&b, &keyB, 2);
	worker->addJob (&c, 3);
	// Cancels A, which is running, and drops B and C. A is disposed only once its execute has
	// returned, after the queued ones, and the worker stays ready for new jobs.
	worker->clear ();
	ASSERT_TRUE (eventually ([&] { return a.disposed == 1; }));
	EXPECT_EQ (keyA.getRefCount (), 1);
	EXPECT_EQ (keyB.getRefCount (), 1);
	EXPECT_TRUE (worker->addKeyedJob (&d, &keyB, 4)) << "keyB is free again";
	ASSERT_TRUE (eventually ([&] { return d.disposed == 1; }));
	EXPECT_EQ (journal.text (), "A.run1 A.cancel B.cancel B.dispose C.cancel C.dispose A.dispose D.run4 D.dispose");
	worker->destroy ();
	EXPECT_EQ (keyB.getRefCount (), 1);
}

TEST (FPreferWorkerThread, DestroyDropsQueuedJobsWithoutRunningThem)
{
	Journal journal;
	Gate gate;
	Job a (journal, "A", &gate, true), b (journal, "B"), c (journal, "C");
	Key keyA, keyB;
	auto* worker = new FPreferWorkerThread;
	worker->addKeyedJob (&a, &keyA, 1);
	ASSERT_TRUE (eventually ([&] { return a.running.load (); }));
	worker->addKeyedJob (&b, &keyB, 2);
	worker->addJob (&c, 3);
	// Same order as for clear, but the call also waits for A, so the journal and the key counts
	// can be checked at once.
	worker->destroy ();
	EXPECT_EQ (journal.text (), "A.run1 A.cancel B.cancel B.dispose C.cancel C.dispose A.dispose");
	EXPECT_EQ (b.executed + c.executed, 0);
	EXPECT_EQ (keyA.getRefCount (), 1);
	EXPECT_EQ (keyB.getRefCount (), 1);
}

TEST (FPreferWorkerThread, DestroyDropsTheJobsOfAPausedWorker)
{
	Journal journal;
	Job a (journal, "A"), b (journal, "B");
	auto* worker = new FPreferWorkerThread;
	// Paused before any job arrives, so the new thread starts and goes into its wait for resume
	// without taking A.
	worker->pause ();
	worker->addJob (&a, 1);
	worker->addJob (&b, 2);
	// Waiting needs the SYNCHRONIZE right, which THREAD_ALL_ACCESS holds.
	HANDLE thread = OpenThread (THREAD_ALL_ACCESS, FALSE, GetThreadId (worker->getHandle ()));
	ASSERT_NE (thread, nullptr);
	Sleep (20);  // lets the worker reach its wait for resume
	worker->destroy ();
	EXPECT_EQ (journal.text (), "A.cancel A.dispose B.cancel B.dispose");
	// The wake that ends that wait must not leave the worker waiting for another.
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	CloseHandle (thread);
}

// ---- Ring buffers -----------------------------------------------------------------------------

TEST (FRingBuffer, HoldsOneValueLessThanItsCapacity)
{
	FRingBuffer ring (4);
	uint32 value = 0;
	EXPECT_FALSE (ring.pop (value)) << "starts empty";
	EXPECT_TRUE (ring.push (1));
	EXPECT_TRUE (ring.push (2));
	EXPECT_TRUE (ring.push (3));
	EXPECT_FALSE (ring.push (4)) << "full at capacity - 1";
	// front only looks: the pop that follows still delivers the 1.
	EXPECT_EQ (*ring.front (), 1u);
	ASSERT_TRUE (ring.pop (value));
	EXPECT_EQ (value, 1u);
	// One value out makes room for exactly one: the ring holds 2, 3 and 4, and the next push is
	// refused.
	EXPECT_TRUE (ring.push (4));
	EXPECT_FALSE (ring.push (5));
	EXPECT_TRUE (ring.pop (value));
	EXPECT_TRUE (ring.push (5));  // the write position wraps

	uint32 values[8] = {};
	// A count of zero or below takes nothing and leaves the values in place.
	EXPECT_EQ (ring.popMany (values, 0), 0);
	EXPECT_EQ (ring.popMany (values, -3), 0);
	EXPECT_EQ (ring.popMany (values, 2), 2);
	// Asks for eight, but after 3 and 4 only 5 is left; the answer is the number really taken.
	EXPECT_EQ (ring.popMany (values + 2, 8), 1);
	EXPECT_EQ (values[0], 3u);
	EXPECT_EQ (values[1], 4u);
	EXPECT_EQ (values[2], 5u);
	EXPECT_FALSE (ring.pop (value));
}

TEST (FRingBuffer, HoldsNothingWithoutRoomForTwo)
{
	for (int32 capacity : {-1, 0, 1})
	{
		SCOPED_TRACE (capacity);
		FRingBuffer ring (capacity);
		EXPECT_FALSE (ring.push (1));
		uint32 value;
		EXPECT_FALSE (ring.pop (value));
	}
	FRingBuffer ring (3);
	ring.push (1);
	// A new capacity discards the contents; a capacity of 2 has room for one value.
	EXPECT_TRUE (ring.setCapacity (2));
	uint32 value;
	EXPECT_FALSE (ring.pop (value)) << "emptied";
	EXPECT_TRUE (ring.push (8));
	EXPECT_FALSE (ring.push (9));
	EXPECT_TRUE (ring.setCapacity (0));
	// Without storage front answers null, so a caller has to check it before reading through it.
	EXPECT_EQ (ring.front (), nullptr);
}

namespace {
// The callback is a plain function that receives only the value, so it has to collect into a
// global, which the test clears first.
std::vector<uint32> gDrained;
void collect (uint32 value)
{
	gDrained.push_back (value);
}
} // namespace

TEST (FCallbackRingBuffer, DrainsUntilEmptyOrAZero)
{
	gDrained.clear ();
	{
		FCallbackRingBuffer ring (8, &collect);
		for (uint32 v : {5u, 6u, 0u, 7u})
			ring.push (v);
		// Hands 5 and 6 to the callback, takes the 0 off without passing it on, and leaves 7 in
		// the ring.
		ring.drain ();
		EXPECT_EQ (gDrained, (std::vector<uint32> {5, 6})) << "stops at the 0";
		EXPECT_EQ (ring.popOne (), 7u);
		// An empty ring answers 0 as well, so popOne cannot tell a stored 0 from no value.
		EXPECT_EQ (ring.popOne (), 0u) << "empty";
		ring.push (9);
		// The ring goes out of scope right after this, and its destructor drains 9 and 10 through
		// the callback, which must still be usable then.
		ring.push (10);
	}
	EXPECT_EQ (gDrained, (std::vector<uint32> {5, 6, 9, 10})) << "the rest on destruction";

	FCallbackRingBuffer silent (4, nullptr);
	silent.push (1);
	// The values are removed even though there is nobody to receive them.
	silent.drain ();
	EXPECT_EQ (silent.popOne (), 0u) << "dropped without a callback";
}

} // namespace fworkerthread_test
