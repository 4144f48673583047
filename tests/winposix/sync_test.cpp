/*
 * Checks the Win32 synchronisation calls by their return values, the last error and what a
 * following wait finds. Tests that need a thread to be really blocked start it, poll
 * waitingThreads through eventually, and only then signal. Handle closes what a test creates,
 * while Waiters joins its threads; a Handle is declared before the threads that use it, so it
 * outlives them. A wait with timeout 0 serves as a probe of the state, but success also takes an
 * auto-reset event, a semaphore count or a mutex, so the order of the checks matters.
 */
#include <windows.h>
#include <tlhelp32.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sync_test {

#ifndef _WIN32
using winposix::testing::waitingThreads;
#endif

namespace {

// Long enough for anything that is meant to happen; only reached on a fault.
constexpr DWORD patience = 5000;

// Sole owner of one handle, closed at the end of the scope, also when a fatal assertion leaves the
// test early.
struct Handle
{
	explicit Handle (HANDLE h) : h (h) {}
	~Handle ()
	{
		// A creation that failed gives null, which there is nothing to close for.
		if (h)
			CloseHandle (h);
	}
	// A copy would close the same handle a second time.
	Handle (const Handle&) = delete;
	Handle& operator= (const Handle&) = delete;
	// Lets a Handle be passed straight to the API, and lets ASSERT_TRUE check it for null.
	operator HANDLE () const { return h; }
	HANDLE h;
};

// Polls about once a millisecond and gives up after 5000 rounds, so at least some five seconds.
// The condition runs many times and should only look, not change anything. The last call catches a
// change during the final sleep.
template <class Condition>
bool eventually (Condition condition)
{
	for (int i = 0; i < 5000; i++)
	{
		if (condition ())
			return true;
		Sleep (1);
	}
	return condition ();
}

// Threads that each wait once on a handle and keep the result.
struct Waiters
{
	explicit Waiters (HANDLE object, int count)
	{
		// Sized before the first thread starts: each thread writes its own element, and a later
		// resize could move the storage under it.
		results.resize (count);
		for (int i = 0; i < count; i++)
			threads.emplace_back ([this, object, i] {
				// The result is stored before the atomic count goes up, so a test that has seen
				// done reach the full count may read results without joining.
				results[i] = WaitForSingleObject (object, patience);
				done++;
			});
	}
	~Waiters ()
	{
		// The threads use this object's members, so they must end before it goes. Their waits are
		// bounded by patience, so this also returns when a test never signalled them.
		for (auto& t : threads)
			t.join ();
	}
	std::vector<std::thread> threads;
	std::vector<DWORD> results;
	std::atomic<int> done {0};
};

} // namespace

// ---- Critical sections --------------------------------------------------------

TEST (CriticalSection, HolderMayEnterAgainAndMustLeaveAsOften)
{
	CRITICAL_SECTION section;
	InitializeCriticalSection (&section);
	EnterCriticalSection (&section);
	// The holder's second entry succeeds and brings its count to 2, so two leaves are needed
	// below.
	EXPECT_TRUE (TryEnterCriticalSection (&section));

	// Probes from a new thread, since a try on the holding thread would simply enter again. It
	// leaves at once when it got in, so that the probe changes nothing.
	auto otherCanEnter = [&] {
		bool entered = false;
		std::thread other ([&] {
			entered = TryEnterCriticalSection (&section);
			if (entered)
				LeaveCriticalSection (&section);
		});
		other.join ();
		return entered;
	};
	EXPECT_FALSE (otherCanEnter ());
	LeaveCriticalSection (&section);
	// One leave took the count from 2 to 1, so the section is still held.
	EXPECT_FALSE (otherCanEnter ());
	LeaveCriticalSection (&section);
	EXPECT_TRUE (otherCanEnter ());
	DeleteCriticalSection (&section);
}

TEST (CriticalSection, KeepsCountersExactUnderContention)
{
	CRITICAL_SECTION section;
	ASSERT_TRUE (InitializeCriticalSectionAndSpinCount (&section, 4000));
	// Deliberately not atomic: the section is its only protection, and an update lost between
	// threads would leave it below 4 * 20000 = 80000.
	long counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 20000; i++)
			{
				EnterCriticalSection (&section);
				counter++;
				LeaveCriticalSection (&section);
			}
		});
	for (auto& t : threads)
		t.join ();
	EXPECT_EQ (counter, 80000);
	DeleteCriticalSection (&section);
}

// ---- Events -------------------------------------------------------------------

TEST (Event, AutoResetReleasesOneWaitThenResets)
{
	// FALSE, TRUE: auto-reset and signalled from the start, so the first wait succeeds without a
	// SetEvent.
	Handle event (CreateEventA (nullptr, FALSE, TRUE, nullptr));
	ASSERT_TRUE (event);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0);
	// A timeout of 50 makes the call really wait before it gives up, where 0 only looks.
	EXPECT_EQ (WaitForSingleObject (event, 50), WAIT_TIMEOUT);
	EXPECT_TRUE (SetEvent (event));
	EXPECT_TRUE (SetEvent (event));  // a second set does not count twice
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
}

TEST (Event, ManualResetStaysSignalledUntilReset)
{
	Handle event (CreateEventW (nullptr, TRUE, FALSE, nullptr));
	ASSERT_TRUE (event);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
	// Two waits in a row succeed after this one set, since a wait does not consume a manual-reset
	// event.
	SetEvent (event);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0);
	ResetEvent (event);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
}

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (Event, SetOfAutoResetEventWakesExactlyOneWaitingThread)
{
	Handle event (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	Waiters waiters (event, 2);
	ASSERT_TRUE (eventually ([&] { return waitingThreads (event) == 2; }));
	SetEvent (event);
	// Read at once, without polling: SetEvent itself must have taken the released thread off the
	// waiters before it returns, not left that to the thread when it wakes.
	EXPECT_EQ (waitingThreads (event), 1);
	// Which of the two threads is released first is left open, so only the number done is checked
	// here.
	ASSERT_TRUE (eventually ([&] { return waiters.done == 1; }));
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT) << "the set was used up by the waiter";
	SetEvent (event);
	ASSERT_TRUE (eventually ([&] { return waiters.done == 2; }));
	EXPECT_EQ (waiters.results[0], WAIT_OBJECT_0);
	EXPECT_EQ (waiters.results[1], WAIT_OBJECT_0);
}
#endif

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (Event, PulseReleasesEveryWaiterOfManualEventAndLeavesItReset)
{
	Handle event (CreateEventA (nullptr, TRUE, FALSE, nullptr));
	Waiters waiters (event, 3);
	ASSERT_TRUE (eventually ([&] { return waitingThreads (event) == 3; }));
	EXPECT_TRUE (PulseEvent (event));
	// As with SetEvent, all three must be off the list when PulseEvent returns. Threads that had
	// to look at the event again after waking would find it reset and miss the pulse.
	EXPECT_EQ (waitingThreads (event), 0);
	ASSERT_TRUE (eventually ([&] { return waiters.done == 3; }));
	for (DWORD result : waiters.results)
		EXPECT_EQ (result, WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
}
#endif

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (Event, PulseReleasesOneWaiterOfAutoEvent)
{
	Handle event (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	Waiters waiters (event, 2);
	ASSERT_TRUE (eventually ([&] { return waitingThreads (event) == 2; }));
	PulseEvent (event);
	// An auto-reset event lets go one of the two, 2 - 1 = 1; the pulse is then spent, which the
	// probe below confirms.
	EXPECT_EQ (waitingThreads (event), 1);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
	// Frees the second thread, which would otherwise sit out its full patience.
	SetEvent (event);
	ASSERT_TRUE (eventually ([&] { return waiters.done == 2; }));
}
#endif

TEST (Event, PulseWithoutWaitersIsLost)
{
	Handle event (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	PulseEvent (event);
	// A SetEvent in place of the pulse would have left the event signalled for this wait.
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
}

TEST (Event, TimedOutWaitLeavesNoWaiterBehind)
{
	Handle event (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	EXPECT_EQ (WaitForSingleObject (event, 50), WAIT_TIMEOUT);
#ifndef _WIN32
	EXPECT_EQ (waitingThreads (event), 0);
#endif
	SetEvent (event);  // must stay signalled for the next wait, not go to a stale waiter
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0);
}

// ---- Semaphores -----------------------------------------------------------------

TEST (Semaphore, CountsWaitsAndReportsPreviousCount)
{
	// Starts at 2 of at most 3: two waits take it to 0 and the third has to time out.
	Handle semaphore (CreateSemaphoreA (nullptr, 2, 3, nullptr));
	ASSERT_TRUE (semaphore);
	EXPECT_EQ (WaitForSingleObject (semaphore, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (semaphore, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (semaphore, 50), WAIT_TIMEOUT);

	LONG previous = -1;
	// The previous count is the one before the addition: 0 here, giving 2, then 2 for the next
	// release, which reaches the maximum of 3.
	EXPECT_TRUE (ReleaseSemaphore (semaphore, 2, &previous));
	EXPECT_EQ (previous, 0);
	EXPECT_TRUE (ReleaseSemaphore (semaphore, 1, &previous));
	EXPECT_EQ (previous, 2);
}

TEST (Semaphore, ReleasePastMaximumFailsAndChangesNothing)
{
	Handle semaphore (CreateSemaphoreW (nullptr, 1, 2, nullptr));
	LONG previous = -1;
	SetLastError (0);
	// 1 + 2 = 3 is over the maximum of 2. The release is refused as a whole rather than filled up
	// to the limit, and previous is not written.
	EXPECT_FALSE (ReleaseSemaphore (semaphore, 2, &previous));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_TOO_MANY_POSTS));
	EXPECT_EQ (previous, -1);
#ifndef _WIN32
	// The count must be greater than zero; what Windows answers for 0 it leaves open.
	EXPECT_FALSE (ReleaseSemaphore (semaphore, 0, nullptr));
#endif
	// A previous count of 1 shows that the refused releases added nothing; this one just reaches
	// the maximum.
	EXPECT_TRUE (ReleaseSemaphore (semaphore, 1, &previous));
	EXPECT_EQ (previous, 1);
}

TEST (Semaphore, CreationRefusesInvalidCounts)
{
	struct Case
	{
		// In turn: a maximum of zero, a negative initial count, an initial count above the
		// maximum, and a negative maximum.
		LONG initial, maximum;
	} cases[] = {{0, 0}, {-1, 5}, {3, 2}, {0, -1}};
	for (const Case& c : cases)
	{
		SetLastError (0);
		EXPECT_EQ (CreateSemaphoreA (nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	}
	// The largest LONG is still a valid maximum, and an initial count of 0 is allowed.
	Handle largest (CreateSemaphoreA (nullptr, 0, 0x7FFFFFFF, nullptr));
	EXPECT_TRUE (largest);
}

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (Semaphore, ReleaseWakesWaitingThreadsUpToTheCount)
{
	Handle semaphore (CreateSemaphoreA (nullptr, 0, 10, nullptr));
	Waiters waiters (semaphore, 3);
	ASSERT_TRUE (eventually ([&] { return waitingThreads (semaphore) == 3; }));
	ReleaseSemaphore (semaphore, 2, nullptr);
	// Two counts for three waiting threads leave one waiting; the next release frees it.
	EXPECT_EQ (waitingThreads (semaphore), 1);
	ReleaseSemaphore (semaphore, 1, nullptr);
	ASSERT_TRUE (eventually ([&] { return waiters.done == 3; }));
	// Three counts released, three taken by the threads, so none may be left over.
	EXPECT_EQ (WaitForSingleObject (semaphore, 0), WAIT_TIMEOUT);
}
#endif

// ---- Mutexes ----------------------------------------------------------------------

TEST (Mutex, IsRecursiveForItsOwnerAndRefusesOthers)
{
	// TRUE makes this thread the owner from the start, with a count of 1.
	Handle mutex (CreateMutexA (nullptr, TRUE, nullptr));
	ASSERT_TRUE (mutex);
	EXPECT_EQ (WaitForSingleObject (mutex, 0), WAIT_OBJECT_0);  // owner again: count 2

	// Waits on a thread of its own because the owner's wait would always succeed. It releases what
	// it got, since a thread that ended as owner would leave the mutex abandoned.
	auto otherWait = [&] (DWORD ms) {
		DWORD result = 0;
		std::thread other ([&] {
			result = WaitForSingleObject (mutex, ms);
			if (result == WAIT_OBJECT_0)
				ReleaseMutex (mutex);
		});
		other.join ();
		return result;
	};
	EXPECT_EQ (otherWait (50), WAIT_TIMEOUT);
	EXPECT_TRUE (ReleaseMutex (mutex));
	// The first release only took the count from 2 to 1, so the mutex still belongs to this
	// thread.
	EXPECT_EQ (otherWait (0), WAIT_TIMEOUT);
	EXPECT_TRUE (ReleaseMutex (mutex));
	EXPECT_EQ (otherWait (patience), WAIT_OBJECT_0);

	SetLastError (0);
	// Both of this thread's holds are gone and the probe gave its own back, so nobody owns the
	// mutex now.
	EXPECT_FALSE (ReleaseMutex (mutex));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NOT_OWNER));
}

TEST (Mutex, ReleaseByAnotherThreadFails)
{
	Handle mutex (CreateMutexW (nullptr, FALSE, nullptr));
	ASSERT_EQ (WaitForSingleObject (mutex, 0), WAIT_OBJECT_0);
	// Starts as TRUE so that FALSE can only come from the call.
	BOOL released = TRUE;
	std::thread other ([&] { released = ReleaseMutex (mutex); });
	other.join ();
	EXPECT_FALSE (released);
	// Succeeds because the refused release left the ownership where it was.
	EXPECT_TRUE (ReleaseMutex (mutex));
}

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (Mutex, HandsOverToAWaitingThreadOnRelease)
{
	Handle mutex (CreateMutexA (nullptr, TRUE, nullptr));
	// 0 stands for a wait that never got the mutex, as thread ids are not zero.
	std::atomic<DWORD> owner {0};
	std::thread other ([&] {
		if (WaitForSingleObject (mutex, patience) == WAIT_OBJECT_0)
		{
			owner = GetCurrentThreadId ();
			ReleaseMutex (mutex);
		}
	});
	// The release must come after the thread has begun to wait; otherwise the thread would find a
	// free mutex and no handover would be tested.
	ASSERT_TRUE (eventually ([&] { return waitingThreads (mutex) == 1; }));
	ReleaseMutex (mutex);
	other.join ();
	EXPECT_NE (owner.load (), 0u);
	EXPECT_NE (owner.load (), GetCurrentThreadId ());
}
#endif

// ---- Waiting for several objects ----------------------------------------------------

TEST (WaitForMultipleObjects, AnyAnswersTheLowestSignalledIndex)
{
	Handle a (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	Handle b (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	Handle c (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	// Plain handles for the API; a, b and c keep the ownership.
	HANDLE handles[] = {a, b, c};
	EXPECT_EQ (WaitForMultipleObjects (3, handles, FALSE, 50), WAIT_TIMEOUT);
	// Set in reverse, so the answer 1 shows that the place in the array decides and not which
	// event was set first.
	SetEvent (c);
	SetEvent (b);
	EXPECT_EQ (WaitForMultipleObjects (3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
	// The wait before took only b, so c is still signalled and now answers with its index 2.
	EXPECT_EQ (WaitForMultipleObjects (3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
	EXPECT_EQ (WaitForMultipleObjects (3, handles, FALSE, 0), WAIT_TIMEOUT);
}

TEST (WaitForMultipleObjects, AllTakesNothingUntilEveryObjectIsSignalled)
{
	Handle event (CreateEventA (nullptr, FALSE, TRUE, nullptr));
	Handle semaphore (CreateSemaphoreA (nullptr, 0, 5, nullptr));
	HANDLE handles[] = {event, semaphore};
	// The event is signalled but the semaphore is at 0, so the wait for both must time out.
	EXPECT_EQ (WaitForMultipleObjects (2, handles, TRUE, 50), WAIT_TIMEOUT);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_OBJECT_0) << "the event was not taken by the failed wait";

	SetEvent (event);
	ReleaseSemaphore (semaphore, 1, nullptr);
	// A completed wait for all takes from both objects in one step, as the two probes after it
	// show.
	EXPECT_EQ (WaitForMultipleObjects (2, handles, TRUE, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (event, 0), WAIT_TIMEOUT);
	EXPECT_EQ (WaitForSingleObject (semaphore, 0), WAIT_TIMEOUT);
}

#ifndef _WIN32
// Stand-in only: knows its threads are waiting through the count of waiters
// (waitingThreads), which Windows has no way for.
TEST (WaitForMultipleObjects, WaitingAllLetsOthersTakeWhatItCannotYetUse)
{
	Handle first (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	Handle second (CreateEventA (nullptr, FALSE, FALSE, nullptr));
	std::atomic<DWORD> allResult {0};
	std::thread all ([&] {
		HANDLE handles[] = {first, second};
		allResult = WaitForMultipleObjects (2, handles, TRUE, patience);
	});
	ASSERT_TRUE (eventually ([&] { return waitingThreads (second) == 1; }));

	SetEvent (first);  // the wait-all cannot use it alone, so it stays for this thread
	EXPECT_EQ (WaitForSingleObject (first, 0), WAIT_OBJECT_0);

	// Now second is ready but first is not, so the wait for both still cannot finish and must
	// leave second signalled until first is set again.
	SetEvent (second);
	EXPECT_EQ (WaitForSingleObject (first, 50), WAIT_TIMEOUT);
	SetEvent (first);  // now both at once
	all.join ();
	EXPECT_EQ (allResult.load (), WAIT_OBJECT_0);
	// Both sets were used up by the one wait for all.
	EXPECT_EQ (WaitForSingleObject (first, 0), WAIT_TIMEOUT);
	EXPECT_EQ (WaitForSingleObject (second, 0), WAIT_TIMEOUT);
}
#endif

TEST (WaitForMultipleObjects, MutexAndSemaphoreTogetherTakeOneCount)
{
	// The readers-writer lock's end of a read: the mutex and one reader count
	// at once, then the count after the removal read back through a release.
	Handle mutex (CreateMutexA (nullptr, FALSE, nullptr));
	Handle readers (CreateSemaphoreA (nullptr, 2, 0x7FFFFFFF, nullptr));
	HANDLE handles[] = {mutex, readers};
	// Takes the mutex and lowers the reader count from 2 to 1; the release below reports that 1 as
	// the previous count.
	ASSERT_EQ (WaitForMultipleObjects (2, handles, TRUE, INFINITE), WAIT_OBJECT_0);
	LONG previous = -1;
	ReleaseSemaphore (readers, 1, &previous);
	EXPECT_EQ (previous, 1);
	EXPECT_TRUE (ReleaseMutex (mutex));
}

TEST (WaitForMultipleObjects, RefusesBadArguments)
{
	// Manual-reset and signalled, so no wait in this test uses it up and a failure cannot be
	// blamed on an unsignalled event.
	Handle a (CreateEventA (nullptr, TRUE, TRUE, nullptr));
	HANDLE twice[] = {a, a};
#ifndef _WIN32
	// The array may not hold a handle twice; what Windows answers then it leaves open.
	SetLastError (0);
	EXPECT_EQ (WaitForMultipleObjects (2, twice, TRUE, 0), WAIT_FAILED);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
#endif
	EXPECT_EQ (WaitForMultipleObjects (2, twice, FALSE, 0), WAIT_OBJECT_0);

	EXPECT_EQ (WaitForMultipleObjects (0, twice, FALSE, 0), WAIT_FAILED);
	// One more than the limit; each entry is a valid handle, so only the number can be refused.
	std::vector<HANDLE> many (MAXIMUM_WAIT_OBJECTS + 1, a.h);
	EXPECT_EQ (WaitForMultipleObjects (static_cast<DWORD> (many.size ()), many.data (), FALSE, 0), WAIT_FAILED);

	// The first entry is signalled and could answer the wait alone, yet the call must fail: the
	// handles are checked before one is taken.
	HANDLE unknown[] = {a, reinterpret_cast<HANDLE> (0x7777)};
	SetLastError (0);
	EXPECT_EQ (WaitForMultipleObjects (2, unknown, FALSE, 0), WAIT_FAILED);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_HANDLE));
}

TEST (WaitForSingleObject, FailsOnHandlesThatCannotBeWaitedFor)
{
	SetLastError (0);
	EXPECT_EQ (WaitForSingleObject (reinterpret_cast<HANDLE> (0x7777), 0), WAIT_FAILED);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_HANDLE));
	// A valid handle, but of a kind that has no signalled state to wait for.
	Handle snapshot (CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0));
	EXPECT_EQ (WaitForSingleObject (snapshot, 0), WAIT_FAILED);
	// A thread becomes signalled when it ends, so a thread waiting for itself can only time out.
	EXPECT_EQ (WaitForSingleObject (GetCurrentThread (), 50), WAIT_TIMEOUT);
}

// ---- Named objects ---------------------------------------------------------------

TEST (NamedObjects, SameNameOpensTheSameObject)
{
	Handle first (CreateEventA (nullptr, TRUE, FALSE, "sync_test same name"));
	// The last error is what tells a new object from an existing one, as both give a valid handle.
	// It has to be read before another call can change it.
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS));
	// Asks for an auto-reset, signalled event, but gets the existing manual-reset, unsignalled
	// one: these arguments count only for a new object. The narrow and the wide name must match as
	// well.
	Handle second (CreateEventW (nullptr, FALSE, TRUE, u"sync_test same name"));
	ASSERT_TRUE (second);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ALREADY_EXISTS));
	// Two handles to one object, each to be closed on its own.
	EXPECT_NE (first.h, second.h);
	EXPECT_EQ (WaitForSingleObject (second, 0), WAIT_TIMEOUT) << "the existing event's state holds";
	SetEvent (first);
	EXPECT_EQ (WaitForSingleObject (second, 0), WAIT_OBJECT_0);
	EXPECT_EQ (WaitForSingleObject (second, 0), WAIT_OBJECT_0) << "still manual-reset";
}

TEST (NamedObjects, NameOfAnotherKindIsRefused)
{
	Handle event (CreateEventA (nullptr, FALSE, FALSE, "sync_test kind"));
	SetLastError (0);
	// Events, mutexes and semaphores share one set of names, so a name in use by another kind
	// gives null instead of a second object.
	EXPECT_EQ (CreateMutexA (nullptr, FALSE, "sync_test kind"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_HANDLE));
	EXPECT_EQ (CreateSemaphoreA (nullptr, 0, 1, "sync_test kind"), nullptr);
}

TEST (NamedObjects, NameIsFreedWithTheLastHandle)
{
	// Plain handles, as the test decides itself when each one is closed.
	HANDLE a = CreateSemaphoreA (nullptr, 1, 5, "sync_test freed");
	HANDLE b = CreateSemaphoreA (nullptr, 1, 5, "sync_test freed");
	CloseHandle (a);
	// b still keeps the semaphore alive, so this opens it again and the initial count of 3 is
	// ignored.
	HANDLE c = CreateSemaphoreA (nullptr, 3, 5, "sync_test freed");
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ALREADY_EXISTS));
	CloseHandle (b);
	CloseHandle (c);

	// With b and c closed no handle is left, so the same name now makes a new semaphore.
	Handle fresh (CreateSemaphoreA (nullptr, 3, 5, "sync_test freed"));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS));
	LONG previous = -1;
	ReleaseSemaphore (fresh, 1, &previous);
	EXPECT_EQ (previous, 3) << "a new semaphore with the new initial count";
}

} // namespace sync_test
