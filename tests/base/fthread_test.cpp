/*
 * Exercises the locks, event, semaphore, read-write lock, thread class, audio scheduling support
 * and thread snapshot declared in base/fthread.h, through their public calls and a few Win32
 * queries. Most thread tests follow one path: a TestThread is started, its body stores what it saw
 * in atomics and stops at a Gate, the test inspects the live thread, opens the gate and waits for
 * the end. Conditions on other threads are polled with eventually rather than assumed after a
 * fixed delay. Process priority, the observer, hidden exports and the loaded scheduler library are
 * shared by the whole process, so tests that change them put them back or run in a child process.
 */
#include "base/fthread.h"

#include <windows.h>
#include <avrt.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace testing_ = winposix::testing;

namespace {

constexpr uint32 patience = 5000;  // ms; no wait in these tests lasts longer

// Holds threads until the test opens it.
class Gate
{
public:
	// The flag stays set, so a gate opens once for good: threads that arrive later pass straight
	// through, and all that wait now are woken together.
	void open ()
	{
		std::lock_guard<std::mutex> guard (lock);
		isOpen = true;
		changed.notify_all ();
	}
	// The predicate covers both a spurious wake-up and an open that came before the wait. The
	// result is false when the time runs out with the gate still closed.
	bool wait ()
	{
		std::unique_lock<std::mutex> guard (lock);
		return changed.wait_for (guard, std::chrono::milliseconds (patience), [this] { return isOpen; });
	}

private:
	std::mutex lock;
	std::condition_variable changed;
	bool isOpen = false;
};

// Polls until the condition holds; false when it never does.
bool eventually (const std::function<bool ()>& condition)
{
	// The count is of rounds, not of measured time. Each Sleep may last longer than 1 ms, so the
	// real limit can exceed 5000 ms.
	for (uint32 waited = 0; waited < patience; waited++)
	{
		if (condition ())
			return true;
		Sleep (1);
	}
	// One last check, so that a condition which came true during the final Sleep still counts.
	return condition ();
}

// A thread whose body records what it saw, runs an optional step and then
// waits at an optional gate.
class TestThread: public FThread
{
public:
	explicit TestThread (const char8* name = "Test Thread", Gate* gate = nullptr) : FThread (name), gate (gate) {}

	// The observations are stored before the step and the gate, so a test can read them while the
	// body is still held. The return value ends up as the thread's exit code.
	int32 run () override
	{
		bodyThreadId = GetCurrentThreadId ();
		namingRecordsInBody = testing_::threadNamingRecords ();
		comInitsInBody = testing_::comInitCount ();
		wasCurrent = isCurrentThread ();
		if (step)
			step (*this);
		if (gate)
			gate->wait ();
		runs++;
		finished = true;  // the last touch of the object
		return 42;
	}

	// These read members of FThread itself, which lets the tests compare what the object has
	// stored with what the system reports.
	int32 storedPriority () const { return priority; }
	int32 storedAffinity () const { return affinity; }
	HANDLE storedTask () const { return taskHandle; }
	uint32 storedThreadId () const { return threadId; }

	// Not owned: a gate must outlive the body that waits at it. With null the body runs straight
	// through.
	Gate* gate;
	// Has to be assigned before start, since the new thread reads it without any lock.
	std::function<void (TestThread&)> step;
	std::atomic<DWORD> bodyThreadId {0};
	// -1 means the body has not got this far. Any value from 0 up is a real count, which is what
	// the tests poll for.
	std::atomic<int> namingRecordsInBody {-1};
	std::atomic<int> comInitsInBody {-1};
	std::atomic<bool> wasCurrent {false};
	std::atomic<int> runs {0};
	std::atomic<bool> finished {false};
};

// Reads the name the Linux kernel holds for a thread, using the Win32 thread ID as the task ID.
// The kernel keeps at most 15 characters, so the 13 of "Upload Thread" come back whole. An ended
// thread has no such file, and the result is then empty.
std::string threadComm (DWORD id)
{
	std::ifstream file ("/proc/self/task/" + std::to_string (id) + "/comm");
	std::string name;
	std::getline (file, name);
	return name;
}

// Stays 0 if the query fails, which the caller rules out with an assertion. The system mask is
// fetched because the call asks for both.
DWORD_PTR processMask ()
{
	DWORD_PTR process = 0;
	DWORD_PTR system = 0;
	GetProcessAffinityMask (GetCurrentProcess (), &process, &system);
	return process;
}

// Waits until threads that earlier tests ended have left the process, since the
// snapshot's comparison of counts assumes that no thread leaves meanwhile.
void letEndedThreadsLeave ()
{
	uint32 ids[FThreadSnapshot::kMaxThreads];
	// No count can equal this, so the first pass cannot return: two equal counts taken 20 ms apart
	// are needed.
	int32 last = -2;
	// Gives up quietly after 5000 / 20 = 250 rounds.
	for (uint32 waited = 0; waited < patience; waited += 20)
	{
		int32 n = FThreadSnapshot::enumerate (ids);
		if (n == last)
			return;
		last = n;
		Sleep (20);
	}
}

// Runs body in a child process; the test passes when it exits with 0.
#define EXPECT_IN_CHILD(body)                                                     \
	do                                                                            \
	{                                                                             \
		GTEST_FLAG_SET (death_test_style, "threadsafe");                          \
		EXPECT_EXIT ({ _exit ((body) ()); }, ::testing::ExitedWithCode (0), "");  \
	} while (0)

} // namespace

// ---- FLock and FGuard --------------------------------------------------------------

TEST (FLock, IsRecursiveForItsHolder)
{
	FLock lock ("request queue lock");
	// The attempt has to come from another thread, because the holder's own trylock would succeed.
	// A lock taken here is given back on the same thread, and the join makes the plain bool ready
	// to read.
	auto tryFromOtherThread = [&lock] {
		bool taken = false;
		std::thread other ([&] {
			taken = lock.trylock ();
			if (taken)
				lock.unlock ();
		});
		other.join ();
		return taken;
	};

	lock.lock ();
	EXPECT_TRUE (lock.trylock ());  // the holder takes it again
	EXPECT_FALSE (tryFromOtherThread ());
	// The lock and the trylock above count as two holds, so this unlock leaves one.
	lock.unlock ();
	EXPECT_FALSE (tryFromOtherThread ()) << "taken twice, released once: still held";
	lock.unlock ();
	EXPECT_TRUE (tryFromOtherThread ());
}

TEST (FLock, KeepsOtherThreadsOutUnderContention)
{
	FLock lock;
	int64 counter = 0;  // plain: only the lock guards it
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 20000; i++)
			{
				// Two guards on one lock in the same scope: the second would deadlock if the lock
				// were not recursive. Both let go at the end of each pass, and 4 threads with
				// 20000 passes give 80000.
				FGuard guard (lock);
				FGuard again (lock);
				counter++;
			}
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (counter, 80000);
}

// ---- FEvent ------------------------------------------------------------------------

TEST (FEvent, ResetsItselfAfterOneWait)
{
	FEvent event;
	EXPECT_FALSE (event.waitFor (0)) << "starts not signalled";
	event.set ();
	EXPECT_TRUE (event.waitFor (0));
	EXPECT_FALSE (event.waitFor (0)) << "auto-reset";
	event.set ();
	// A reset withdraws a signal that no wait has used up yet.
	event.reset ();
	EXPECT_FALSE (event.waitFor (0));
	event.set ();
	// This wait has no time limit, so the set has to come first.
	EXPECT_EQ (event.wait (), WAIT_OBJECT_0);
}

TEST (FEvent, WaitForIsFalseWhenTheWaitFails)
{
	// The name belongs to a semaphore, so the event cannot be made.
	HANDLE semaphore = CreateSemaphoreA (nullptr, 1, 1, "FEvent test name taken");
	// Win32 events and semaphores share one space of names. The semaphore's handle stays open
	// until the checks are done, since the name would be free again once its last handle closed.
	ASSERT_NE (semaphore, nullptr);
	FEvent event ("FEvent test name taken");
	EXPECT_FALSE (event.waitFor (10));
	// With no event behind it the wait returns at once with an error instead of blocking.
	EXPECT_EQ (event.wait (), WAIT_FAILED);
	CloseHandle (semaphore);
}

TEST (FEvent, EachSetReleasesExactlyOneOfSeveralWaiters)
{
	FEvent event ("FEvent test waiters");
	// Creating an event under an existing name opens that same object. This gives the test a
	// handle with which to count the waiters inside FEvent.
	HANDLE observed = CreateEventA (nullptr, FALSE, FALSE, "FEvent test waiters");  // the same event
	ASSERT_NE (observed, nullptr);

	std::atomic<int> released {0};
	std::atomic<int> timedOut {0};
	std::vector<std::thread> waiters;
	// The conditional yields a reference to one of the two atomics, and that one is incremented.
	for (int t = 0; t < 4; t++)
		waiters.emplace_back ([&] { (event.waitFor (patience) ? released : timedOut)++; });

	for (int round = 1; round <= 4; round++)
	{
		// All remaining waiters must be blocked before the next set: 4 in round 1, 3 in round 2,
		// down to 1 in round 4. The count afterwards shows that a single set did not let a second
		// one go.
		ASSERT_TRUE (eventually ([&] { return testing_::waitingThreads (observed) == 5 - round; }));
		event.set ();
		ASSERT_TRUE (eventually ([&] { return released == round; }));
		EXPECT_EQ (testing_::waitingThreads (observed), 4 - round) << "one set, one waiter";
	}
	for (auto& waiter : waiters)
		waiter.join ();
	EXPECT_EQ (released, 4);
	EXPECT_EQ (timedOut, 0);
	EXPECT_FALSE (event.waitFor (0));
	CloseHandle (observed);
}

TEST (FEvent, TriggerReleasesOnlyAThreadThatWaitsAndStaysReset)
{
	FEvent event ("FEvent test trigger");
	HANDLE observed = CreateEventA (nullptr, FALSE, FALSE, "FEvent test trigger");
	ASSERT_NE (observed, nullptr);

	event.trigger ();  // nobody waits: nothing is kept
	EXPECT_FALSE (event.waitFor (0));

	std::atomic<int> result {-1};
	std::thread waiter ([&] { result = event.waitFor (patience) ? 1 : 0; });
	// The trigger must not come before the waiter is blocked. It would then be lost, and the
	// waiter would sit out its full 5000 ms.
	ASSERT_TRUE (eventually ([&] { return testing_::waitingThreads (observed) == 1; }));
	event.trigger ();
	waiter.join ();
	EXPECT_EQ (result, 1);
	EXPECT_FALSE (event.waitFor (0)) << "left reset";
	CloseHandle (observed);
}

// ---- FSemaphore ----------------------------------------------------------------------

TEST (FSemaphore, GivesOutItsInitialCount)
{
	FSemaphore semaphore (2);
	ASSERT_TRUE (semaphore.isValid ());
	EXPECT_TRUE (semaphore.wait (0));
	EXPECT_TRUE (semaphore.wait (0));
	EXPECT_FALSE (semaphore.wait (0));
	EXPECT_FALSE (semaphore.wait (10)) << "a time-out is no success";
	EXPECT_TRUE (semaphore.release (2));
	// -1 waits without limit. It returns here because release has just put the count back to 2;
	// the next wait takes the second and the one after finds 0.
	EXPECT_TRUE (semaphore.wait (-1));
	EXPECT_TRUE (semaphore.wait (0));
	EXPECT_FALSE (semaphore.wait (0));
}

TEST (FSemaphore, HandsEveryCountToExactlyOneConsumer)
{
	FSemaphore semaphore (0);
	constexpr int consumers = 4;
	constexpr int perConsumer = 250;
	std::atomic<int> taken {0};
	std::atomic<int> failed {0};
	std::vector<std::thread> threads;
	for (int t = 0; t < consumers; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < perConsumer; i++)
				(semaphore.wait (patience) ? taken : failed)++;
		});
	for (int t = 0; t < 2; t++)
		threads.emplace_back ([&] {
			// Each of the two producers releases 4 * 250 / 2 = 500 counts one at a time. The 1000
			// together match the 1000 waits of the consumers, so a lost count shows up as a failed
			// wait and a surplus one in the final check.
			for (int i = 0; i < consumers * perConsumer / 2; i++)
				semaphore.release (1);
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (taken, consumers * perConsumer);
	EXPECT_EQ (failed, 0);
	EXPECT_FALSE (semaphore.wait (0)) << "no count left over";
}

// ---- FReadWriteLock --------------------------------------------------------------------

TEST (FReadWriteLock, LetsReadersInTogether)
{
	FReadWriteLock lock;
	ASSERT_TRUE (lock.isValid ());
	std::atomic<int> inside {0};
	std::atomic<int> metAll {0};
	std::vector<std::thread> readers;
	for (int t = 0; t < 3; t++)
		readers.emplace_back ([&] {
			lock.beginRead ();
			inside++;
			// Each reader stays inside until all three have entered. The counter is not lowered on
			// leaving, so a reader that goes first does not spoil the check for the others. Were
			// readers let in one by one, the first would time out without counting.
			if (eventually ([&] { return inside == 3; }))
				metAll++;
			lock.endRead ();
		});
	for (auto& reader : readers)
		reader.join ();
	EXPECT_EQ (metAll, 3) << "every reader saw the others inside";

	// With the readers gone a writer gets in at once.
	EXPECT_EQ (lock.beginWrite (), WAIT_OBJECT_0);
	lock.endWrite ();
}

TEST (FReadWriteLock, WriterWaitsForTheLastReaderAndKeepsNewReadersOut)
{
	FReadWriteLock lock;
	// One gate per reader lets the test send them out one at a time and look at the writer in
	// between.
	Gate leaveFirst;
	Gate leaveSecond;
	std::atomic<int> readersIn {0};
	std::atomic<bool> writerIn {false};
	std::atomic<bool> lateReaderIn {false};

	std::thread first ([&] {
		lock.beginRead ();
		readersIn++;
		leaveFirst.wait ();
		lock.endRead ();
	});
	std::thread second ([&] {
		lock.beginRead ();
		readersIn++;
		leaveSecond.wait ();
		lock.endRead ();
	});
	// Both readers must be inside before the writer starts, or the writer could get the lock
	// first.
	ASSERT_TRUE (eventually ([&] { return readersIn == 2; }));

	Gate leaveWriter;
	std::thread writer ([&] {
		lock.beginWrite ();
		writerIn = true;
		leaveWriter.wait ();
		lock.endWrite ();
	});
	// Gives the writer time to reach beginWrite. That it does not get in can only be watched for a
	// while, so this is a plain delay and not a poll.
	Sleep (30);
	EXPECT_FALSE (writerIn);
	leaveFirst.open ();
	// After the join the first reader's endRead is complete, so the check below sees exactly one
	// reader left.
	first.join ();
	Sleep (30);
	EXPECT_FALSE (writerIn) << "one reader is still inside";
	leaveSecond.open ();
	second.join ();
	ASSERT_TRUE (eventually ([&] { return writerIn.load (); }));

	std::thread late ([&] {
		lock.beginRead ();
		lateReaderIn = true;
		lock.endRead ();
	});
	Sleep (30);
	EXPECT_FALSE (lateReaderIn) << "the writer holds the lock";
	leaveWriter.open ();
	writer.join ();
	// The late reader can end only after it got the lock, so the flag is final once this returns.
	late.join ();
	EXPECT_TRUE (lateReaderIn);
}

TEST (FReadWriteLock, KeepsDataConsistentUnderContention)
{
	FReadWriteLock lock;
	int a = 0;  // plain: only the lock guards them
	int b = 0;
	std::atomic<int> torn {0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 2; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 300; i++)
			{
				lock.beginWrite ();
				// Between the two increments a and b differ. A reader let in at that moment would
				// find them unequal and count it as torn. Two writers with 300 passes each bring
				// both to 600.
				a++;
				b++;
				lock.endWrite ();
			}
		});
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 300; i++)
			{
				lock.beginRead ();
				if (a != b)
					torn++;
				lock.endRead ();
			}
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (torn, 0);
	EXPECT_EQ (a, 600);
	EXPECT_EQ (b, 600);
	// The last reader has set the no-readers event again.
	EXPECT_EQ (lock.beginWrite (), WAIT_OBJECT_0);
	lock.endWrite ();
}

// ---- FThread -----------------------------------------------------------------------------

TEST (FThread, RunsItsBodyOnceOnANewThread)
{
	TestThread thread;
	// There is no handle until start, so the object also cannot be the current thread.
	EXPECT_EQ (thread.getHandle (), nullptr);
	EXPECT_FALSE (thread.isCurrentThread ());
	thread.start ();
	ASSERT_NE (thread.getHandle (), nullptr);
	// The plain checks that follow rely on the body having ended.
	ASSERT_TRUE (thread.waitForEnd (patience));
	EXPECT_EQ (thread.runs, 1);
	EXPECT_NE (thread.bodyThreadId, GetCurrentThreadId ());
	EXPECT_EQ (thread.bodyThreadId, thread.storedThreadId ()) << "the ID is in place before the body runs";
	EXPECT_TRUE (thread.wasCurrent);
	EXPECT_FALSE (thread.isCurrentThread ());
	EXPECT_EQ (thread.comInitsInBody, 1) << "COM is initialised around the body";
	DWORD exitCode = 0;
	// The handle stays open after the thread has ended, so the exit code, the 42 returned by run,
	// can still be fetched.
	EXPECT_TRUE (GetExitCodeThread (thread.getHandle (), &exitCode));
	EXPECT_EQ (exitCode, 42u);
}

TEST (FThread, TellsTheDebuggerItsNameBeforeTheBody)
{
	struct Case
	{
		const char8* name;
		int records;
	};
	// An empty name and a null name are both treated as no name, and neither raises a naming
	// record.
	for (Case c : {Case {"Upload Thread", 1}, Case {"", 0}, Case {nullptr, 0}})
	{
		SCOPED_TRACE (c.name ? c.name : "null");
		Gate gate;
		TestThread thread (c.name, &gate);
		// The count covers the whole process and earlier tests add to it, so only differences from
		// this value are compared.
		int before = testing_::threadNamingRecords ();
		thread.start ();
		ASSERT_TRUE (eventually ([&] { return thread.namingRecordsInBody >= 0; }));
		EXPECT_EQ (thread.namingRecordsInBody - before, c.records);
		if (c.records)
		{
			// Must be read while the gate still holds the body, because the task's entry goes away
			// with the thread.
			EXPECT_EQ (threadComm (thread.bodyThreadId), c.name);
		}
		gate.open ();
		ASSERT_TRUE (thread.waitForEnd (patience));
		EXPECT_EQ (thread.runs, 1) << "the body runs with no debugger attached";
		EXPECT_EQ (testing_::threadNamingRecords () - before, c.records) << "raised once";
	}
}

TEST (FThread, WaitForEndIsTrueAtOnceWithoutAThread)
{
	{
		TestThread idle;
		EXPECT_TRUE (idle.waitForEnd (0)) << "never started";
		idle.terminate ();  // nothing to end
		EXPECT_TRUE (idle.waitForEnd (0));
	}

	Gate gate;
	TestThread thread ("Test Thread", &gate);
	thread.start ();
	// The body stands at the closed gate, so the 10 ms run out.
	EXPECT_FALSE (thread.waitForEnd (10)) << "still in its body";
	thread.terminate ();
	// Terminating drops the handle, and without one waitForEnd answers true at once, just as for a
	// thread that was never started.
	EXPECT_EQ (thread.getHandle (), nullptr);
	EXPECT_TRUE (thread.waitForEnd (0));
	// The stand-in cannot stop the body: let it finish before the object goes.
	gate.open ();
	// Polls the flag because waitForEnd no longer has a handle to wait on, while the body still
	// uses both the object and the gate.
	ASSERT_TRUE (eventually ([&] { return thread.finished.load (); }));
}

TEST (FThread, MapsPriorityLevelsByTheProcessClass)
{
	struct Row
	{
		bool highClass;
		// Indexed by level, 0 to 5.
		int expected[6];
	};
	// In the high class levels 1 to 4 map one step lower than in the normal class, for example
	// level 4 to 1 instead of 2. The ends, -15 and 15, are the same in both.
	const Row rows[] = {
		{false, {-15, -1, 0, 1, 2, 15}},
		{true, {-15, -2, -1, 0, 1, 15}},
	};

	Gate gate;
	TestThread thread ("Test Thread", &gate);
	thread.start ();
	for (const Row& row : rows)
	{
		// The class comes first, since the value that setPriority picks for a level depends on it.
		EXPECT_TRUE (FThread::setProcessPriority (row.highClass));
		EXPECT_EQ (GetPriorityClass (GetCurrentProcess ()), row.highClass ? DWORD (HIGH_PRIORITY_CLASS) : DWORD (NORMAL_PRIORITY_CLASS));
		for (int level = 0; level <= 5; level++)
		{
			SCOPED_TRACE (::testing::Message () << "high class " << row.highClass << ", level " << level);
			EXPECT_TRUE (thread.setPriority (level));
			EXPECT_EQ (GetThreadPriority (thread.getHandle ()), row.expected[level]);
		}
	}
	// The class belongs to the whole process. Left high, it would make level 4 give 1 in a later
	// test that expects THREAD_PRIORITY_HIGHEST, which is 2.
	FThread::setProcessPriority (false);
	gate.open ();
	EXPECT_TRUE (thread.waitForEnd (patience));
}

TEST (FThread, KeepsALevelOutOfRangeButAppliesNothing)
{
	Gate gate;
	TestThread thread ("Test Thread", &gate);
	EXPECT_TRUE (thread.setPriority (6)) << "no thread yet: only kept";
	EXPECT_EQ (thread.storedPriority (), 6);
	thread.start ();
	EXPECT_EQ (GetThreadPriority (thread.getHandle ()), THREAD_PRIORITY_NORMAL) << "start applied nothing";

	// Once a thread exists the result tells whether the level was applied. A rejected level still
	// replaces the stored one.
	EXPECT_FALSE (thread.setPriority (6));
	EXPECT_FALSE (thread.setPriority (-1));
	EXPECT_EQ (thread.storedPriority (), -1) << "kept as given";
	EXPECT_EQ (GetThreadPriority (thread.getHandle ()), THREAD_PRIORITY_NORMAL);
	gate.open ();
	EXPECT_TRUE (thread.waitForEnd (patience));

	// A level given before start is applied by it.
	Gate gate2;
	TestThread upload ("Upload Thread", &gate2);
	EXPECT_TRUE (upload.setPriority (4));
	upload.start ();
	EXPECT_EQ (GetThreadPriority (upload.getHandle ()), THREAD_PRIORITY_HIGHEST);
	gate2.open ();
	EXPECT_TRUE (upload.waitForEnd (patience));
}

TEST (FThread, BindsOnlyToProcessorsOfTheProcess)
{
	DWORD_PTR mask = processMask ();
	ASSERT_NE (mask, 0u);
	// Finds the lowest processor inside the process mask and the lowest one outside it, among the
	// first 32. If the mask covers all 32, outside stays -1 and its check is skipped.
	int inside = -1;
	int outside = -1;
	for (int p = 0; p < 32; p++)
	{
		if ((mask & (DWORD_PTR (1) << p)) && inside < 0)
			inside = p;
		if (!(mask & (DWORD_PTR (1) << p)) && outside < 0)
			outside = p;
	}

	Gate gate;
	TestThread thread ("Test Thread", &gate);
	EXPECT_FALSE (thread.setAffinity (inside)) << "no thread yet";
	EXPECT_EQ (thread.storedAffinity (), inside) << "but the processor is kept";
	thread.start ();

	EXPECT_TRUE (thread.setAffinity (inside));
	// The call returns the previous mask, so it shows what setAffinity applied and at the same
	// time restores the full mask for the next check.
	EXPECT_EQ (SetThreadAffinityMask (thread.getHandle (), mask), DWORD_PTR (1) << inside);
	// With inside = 0, for example, 32 is passed and processor 0 is bound again.
	EXPECT_TRUE (thread.setAffinity (inside + 32)) << "taken modulo 32";
	EXPECT_EQ (SetThreadAffinityMask (thread.getHandle (), mask), DWORD_PTR (1) << inside);

	EXPECT_TRUE (thread.setAffinity (-1));
	EXPECT_EQ (SetThreadAffinityMask (thread.getHandle (), mask), mask) << "the whole process mask";
	// Of the negative values, -1 stands for the whole process; -2 is refused, yet stored.
	EXPECT_FALSE (thread.setAffinity (-2));
	EXPECT_EQ (thread.storedAffinity (), -2);
	if (outside >= 0)
	{
		EXPECT_FALSE (thread.setAffinity (outside));
	}

	gate.open ();
	EXPECT_TRUE (thread.waitForEnd (patience));
}

TEST (FThread, GivesItsBodyProAudioScheduling)
{
	struct Seen
	{
		bool critical = false, high = false, removed = false;
		bool results[3] = {false, false, false};
		int tasksBefore = 0, tasksWhileSet = 0, tasksAfter = 0;
	};
	// Written by the body and read here after waitForEnd, so it needs no lock.
	Seen seen;
	TestThread thread;
	// The calls are made from inside the body because Windows assigns these scheduling tasks to
	// the calling thread.
	thread.step = [&seen] (TestThread& self) {
		seen.tasksBefore = testing_::mmTaskCount ();
		seen.results[0] = self.setRealtime (true, true);
		seen.critical = self.storedTask () && testing_::mmTaskPriority (self.storedTask ()) == AVRT_PRIORITY_CRITICAL;
		seen.results[1] = self.setRealtime (true, false);  // the first task is reverted
		seen.high = self.storedTask () && testing_::mmTaskPriority (self.storedTask ()) == AVRT_PRIORITY_HIGH;
		// One more than before, not two: the second setRealtime replaced the first task instead of
		// adding to it.
		seen.tasksWhileSet = testing_::mmTaskCount ();
		seen.results[2] = self.setRealtime (false, false);
		seen.removed = self.storedTask () == nullptr;
		seen.tasksAfter = testing_::mmTaskCount ();
	};
	thread.start ();
	ASSERT_TRUE (thread.waitForEnd (patience));
	EXPECT_TRUE (MmcssSupport::isAvailable ());
	EXPECT_TRUE (seen.critical);
	EXPECT_TRUE (seen.high);
	EXPECT_TRUE (seen.removed);
	EXPECT_EQ (seen.tasksWhileSet, seen.tasksBefore + 1);
	EXPECT_EQ (seen.tasksAfter, seen.tasksBefore);
	// Each answers the re-applied affinity (-1: the whole process).
	EXPECT_TRUE (seen.results[0] && seen.results[1] && seen.results[2]);
}

TEST (FThread, TriesToLoadAMissingSchedulerOnlyOnce)
{
	// The library's availability and its load attempts belong to the process, so a child keeps
	// this from touching other tests. Failures are gathered in ok and leave as the exit code, as
	// the parent sees nothing else.
	EXPECT_IN_CHILD ([] {
		// Has to happen before the first thread object, whose construction is what tries the load.
		testing_::setModuleAvailable ("avrt.dll", false);
		int before = testing_::moduleLoadAttempts ("avrt.dll");
		bool ok = true;
		{
			TestThread first;
			ok &= !MmcssSupport::isAvailable ();
			ok &= MmcssSupport::setCharacteristics (true, true, nullptr) == nullptr;
			// Without the library setRealtime still answers true, because its result is that of
			// the re-applied affinity, but no task is stored.
			first.step = [&ok] (TestThread& self) { ok &= self.setRealtime (true, true) && !self.storedTask (); };
			first.start ();
			ok &= first.waitForEnd (patience);
		}
		{
			// These objects come after the first has gone, and still add no attempt: the failed
			// load is remembered.
			TestThread second;
			TestThread third;
		}
		ok &= testing_::moduleLoadAttempts ("avrt.dll") == before + 1;
		return ok ? 0 : 1;
	});
}

TEST (MmcssSupport, LoadsWithTheFirstThreadObjectAndFreesWithTheLast)
{
	// Holds only if no thread object from an earlier test is still alive.
	ASSERT_EQ (GetModuleHandleA ("avrt.dll"), nullptr);
	// Constructing the object is enough to load the library; the thread is not started.
	auto* a = new TestThread;
	EXPECT_NE (GetModuleHandleA ("avrt.dll"), nullptr);
	EXPECT_EQ (testing_::moduleLoadSearchFlags ("avrt.dll"), LOAD_LIBRARY_SEARCH_SYSTEM32) << "from the system folder alone";
	EXPECT_TRUE (MmcssSupport::isAvailable ());
	auto* b = new TestThread;
	// The object b still counts as a user, so the library has to stay.
	delete a;
	EXPECT_NE (GetModuleHandleA ("avrt.dll"), nullptr);
	delete b;
	EXPECT_EQ (GetModuleHandleA ("avrt.dll"), nullptr);
	EXPECT_FALSE (MmcssSupport::isAvailable ());

	// Thread objects made and destroyed on several threads at once.
	std::vector<std::thread> threads;
	std::atomic<int> unavailable {0};
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			// The number of live objects can fall to zero and rise again many times here, so loads
			// and frees on different threads meet each other.
			for (int i = 0; i < 200; i++)
			{
				TestThread object;
				if (!MmcssSupport::isAvailable ())
					unavailable++;
			}
		});
	for (auto& thread : threads)
		thread.join ();
	EXPECT_EQ (unavailable, 0) << "loaded while any thread object lives";
	EXPECT_EQ (GetModuleHandleA ("avrt.dll"), nullptr);
}

TEST (FThread, TellsTheObserverOfEveryThreadObject)
{
	// Records addresses only: the objects are gone when the test looks.
	struct Observer: IThreadObserver
	{
		void threadCreated (FThread* thread) override { events.push_back ({true, uintptr_t (thread)}); }
		void threadDestroyed (FThread* thread) override { events.push_back ({false, uintptr_t (thread)}); }
		std::vector<std::pair<bool, uintptr_t>> events;
	};
	Observer observer;
	FThread::setObserver (&observer);
	auto* a = new TestThread;
	auto* b = new TestThread;
	// Three events and not four: b is destroyed after the observer has been removed. The addresses
	// are noted while both objects still exist.
	std::vector<std::pair<bool, uintptr_t>> expected = {{true, uintptr_t (a)}, {true, uintptr_t (b)}, {false, uintptr_t (a)}};
	delete a;
	// The observer is a local object, so it has to be detached before the test returns.
	FThread::setObserver (nullptr);
	delete b;
	EXPECT_EQ (observer.events, expected);
}

TEST (FThread, SetsProcessPriorityBoostOnlyWhenTheKernelOffersIt)
{
	BOOL disabled = FALSE;
	// The Win32 query reports whether the boost is disabled, the opposite sense of this argument:
	// false here reads back as TRUE.
	EXPECT_TRUE (FThread::setProcessPriorityBoost (false));
	ASSERT_TRUE (GetProcessPriorityBoost (GetCurrentProcess (), &disabled));
	EXPECT_TRUE (disabled);
	EXPECT_TRUE (FThread::setProcessPriorityBoost (true));
	ASSERT_TRUE (GetProcessPriorityBoost (GetCurrentProcess (), &disabled));
	EXPECT_FALSE (disabled);

	// With the export hidden the call must fail and change nothing, so the boost turned on above
	// is still on at the end. The export is made available again for later tests.
	testing_::setExportAvailable ("kernel32.dll", "SetProcessPriorityBoost", false);
	EXPECT_FALSE (FThread::setProcessPriorityBoost (false));
	testing_::setExportAvailable ("kernel32.dll", "SetProcessPriorityBoost", true);
	ASSERT_TRUE (GetProcessPriorityBoost (GetCurrentProcess (), &disabled));
	EXPECT_FALSE (disabled);
}

// ---- FThreadSnapshot ------------------------------------------------------------------------

TEST (FThreadSnapshot, FindsTheThreadsStartedSinceTheSnapshot)
{
	letEndedThreadsLeave ();
	uint32 ids[FThreadSnapshot::kMaxThreads];
	int32 n = FThreadSnapshot::enumerate (ids);
	ASSERT_GE (n, 1);
	// The calling thread has to be in the list itself.
	EXPECT_NE (std::find (ids, ids + n, GetCurrentThreadId ()), ids + n);

	FThreadSnapshot snapshot;
	ASSERT_TRUE (snapshot.takeSnapshot ());
	EXPECT_EQ (snapshot.openNewThread (0), nullptr) << "nothing new yet";

	// The gate keeps the new threads alive while they are searched for and opened. It is declared
	// before them and so outlives them.
	Gate gate;
	std::vector<std::unique_ptr<TestThread>> threads;
	for (int t = 0; t < 3; t++)
	{
		threads.push_back (std::make_unique<TestThread> ("Test Thread", &gate));
		threads.back ()->start ();
	}
	// The result counts all threads, old ones included. It may be higher than n + 3 if others have
	// started meanwhile.
	EXPECT_GE (snapshot.findNewThreads (), n + 3);

	std::set<DWORD> found;
	// Goes through every slot, as threads other than these three may be listed too. Empty slots
	// give null, and each handle received is the caller's to close.
	for (int32 i = 0; i < FThreadSnapshot::kMaxNewThreads; i++)
		if (HANDLE h = snapshot.openNewThread (i))
		{
			found.insert (GetThreadId (h));
			CloseHandle (h);
		}
	for (auto& thread : threads)
		EXPECT_TRUE (found.count (thread->storedThreadId ()));
	EXPECT_EQ (snapshot.openNewThread (-1), nullptr);

	// Slot 0 is filled by now, so null here comes from the hidden export and not from an empty
	// list.
	testing_::setExportAvailable ("kernel32.dll", "OpenThread", false);
	EXPECT_EQ (snapshot.openNewThread (0), nullptr);
	testing_::setExportAvailable ("kernel32.dll", "OpenThread", true);

	gate.open ();
	for (auto& thread : threads)
		EXPECT_TRUE (thread->waitForEnd (patience));
}

TEST (FThreadSnapshot, RecordsAtMost32NewThreads)
{
	letEndedThreadsLeave ();
	FThreadSnapshot snapshot;
	ASSERT_TRUE (snapshot.takeSnapshot ());
	Gate gate;
	std::vector<std::unique_ptr<TestThread>> threads;
	// 40 threads are more than the list holds, so the last ones find no slot.
	for (int t = 0; t < 40; t++)
	{
		threads.push_back (std::make_unique<TestThread> ("Test Thread", &gate));
		threads.back ()->start ();
	}
	snapshot.findNewThreads ();
	snapshot.findNewThreads ();  // the list is not cleared, and stays capped
	// Slots run from 0 to 31: this one is the last that can be filled, and 32 is out of range.
	HANDLE last = snapshot.openNewThread (31);
	EXPECT_NE (last, nullptr);
	if (last)
		CloseHandle (last);
	EXPECT_EQ (snapshot.openNewThread (32), nullptr);

	gate.open ();
	for (auto& thread : threads)
		EXPECT_TRUE (thread->waitForEnd (patience));
}
