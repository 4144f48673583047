/*
 * Exercises Win32 threading calls carried out on Linux, comparing what they return with the state
 * Linux itself reports: names under /proc, getpriority and sched_getaffinity. Tests that create
 * threads usually pass a Body, steer it through its atomics and wait for its end before the Body
 * leaves the stack, since the thread uses it by pointer. Module and export availability, the
 * priority class and the boost flag belong to the whole process, so tests that change them set
 * them back, and counters are compared with a value taken beforehand.
 */
#include <windows.h>
#include <avrt.h>
#include <tlhelp32.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace thread_test {

namespace testing_ = winposix::testing;

// The debugger's thread-naming exception.
constexpr DWORD kThreadNamingException = 0x406D1388;

namespace {

// Milliseconds when passed to a wait, and a number of Sleep (1) rounds in the polling loops, so a
// thread or event that never comes fails a test after some seconds and does not hang it.
constexpr DWORD patience = 5000;

// Owns one handle and closes it at scope end. Both failure values are skipped, because
// CreateThread and OpenThread fail with null while CreateToolhelp32Snapshot fails with
// INVALID_HANDLE_VALUE.
struct Handle
{
	explicit Handle (HANDLE h) : h (h) {}
	~Handle ()
	{
		if (h && h != INVALID_HANDLE_VALUE)
			CloseHandle (h);
	}
	// A copy would close the same handle twice.
	Handle (const Handle&) = delete;
	Handle& operator= (const Handle&) = delete;
	// Also lets ASSERT_TRUE (thread) test for null. INVALID_HANDLE_VALUE is not null and would
	// pass such a test, so snapshots need an explicit comparison.
	operator HANDLE () const { return h; }
	HANDLE h;
};

// What a thread body saw, and a gate that holds it until the test opens it.
struct Body
{
	// Set after id, so whoever sees ran as true can read the ID as well.
	std::atomic<bool> ran {false};
	std::atomic<DWORD> id {0};
	// May be set before the thread is created; the body then runs straight through.
	std::atomic<bool> release {false};
	// Not atomic, so set it before the thread starts. The default 7 differs from the 0 that tests
	// put in their result variables, so a code that was never written shows up.
	DWORD exitCode = 7;

	// Start routine for CreateThread. The parameter must point to a Body that outlives the call.
	// The gate is polled for a limited number of rounds, so the thread ends by itself even if
	// nobody opens it.
	static DWORD run (LPVOID parameter)
	{
		auto* body = static_cast<Body*> (parameter);
		body->id = GetCurrentThreadId ();
		body->ran = true;
		for (DWORD i = 0; i < patience && !body->release; i++)
			Sleep (1);
		return body->exitCode;
	}
};

// Reads the name Linux holds for a thread of this process. The thread must still exist: without
// the file the result is an empty string.
std::string threadComm (DWORD id)
{
	std::ifstream file ("/proc/self/task/" + std::to_string (id) + "/comm");
	std::string name;
	std::getline (file, name);
	return name;
}

// Takes a new snapshot on each call, so the answer reflects the threads present now. dwSize has to
// be filled in before the walk, because Thread32First refuses an entry that is too short.
bool snapshotHas (DWORD id)
{
	Handle snapshot (CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0));
	THREADENTRY32 entry;
	entry.dwSize = sizeof (entry);
	for (BOOL more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
		if (entry.th32ThreadID == id)
			return true;
	return false;
}

} // namespace

// ---- Creation, suspension, end ------------------------------------------------------

TEST (CreateThread, RunsTheRoutineAndKeepsItsExitCode)
{
	Body body;
	body.exitCode = 42;
	// The gate is open from the start, so the wait below measures only the thread's own run.
	body.release = true;
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, 0, &id));
	ASSERT_TRUE (thread);
	EXPECT_NE (id, 0u);
	// The exit code means something only after the end; before that GetExitCodeThread gives
	// STILL_ACTIVE.
	ASSERT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	EXPECT_EQ (body.id.load (), id);
	EXPECT_NE (id, GetCurrentThreadId ());
	DWORD code = 0;
	EXPECT_TRUE (GetExitCodeThread (thread, &code));
	EXPECT_EQ (code, 42u);
	EXPECT_EQ (WaitForSingleObject (thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
}

TEST (CreateThread, SuspendedThreadWaitsForResumeWithItsIdInPlace)
{
	Body body;
	// With the gate already open, suspension is the only thing that can hold the thread back, so
	// ran staying false proves it has not started.
	body.release = true;
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, CREATE_SUSPENDED, &id));
	ASSERT_TRUE (thread);
	EXPECT_NE (id, 0u);
	EXPECT_EQ (GetThreadId (thread), id);
	EXPECT_TRUE (snapshotHas (id));

	// The 50 ms give a wrongly started thread time to show itself.
	EXPECT_EQ (WaitForSingleObject (thread, 50), WAIT_TIMEOUT);
	EXPECT_FALSE (body.ran);
	DWORD code = 0;
	GetExitCodeThread (thread, &code);
	EXPECT_EQ (code, static_cast<DWORD> (STILL_ACTIVE));

	// ResumeThread returns the suspend count from before the call: 1 for a thread created
	// suspended, and 0 below once it has been resumed and has ended.
	EXPECT_EQ (ResumeThread (thread), 1u);
	ASSERT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	EXPECT_TRUE (body.ran);
	EXPECT_EQ (body.id.load (), id);
	EXPECT_EQ (ResumeThread (thread), 0u);
}

TEST (CreateThread, RefusesMissingRoutineAndStackSizeIsHonoured)
{
	// Clearing the last error first makes sure the code checked afterwards was set by the call
	// under test.
	SetLastError (0);
	EXPECT_EQ (CreateThread (nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));

	Body body;
	body.release = true;
	Handle thread (CreateThread (nullptr, 1, &Body::run, &body, 0, nullptr));  // raised to the least stack
	ASSERT_TRUE (thread);
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	// Failure is DWORD (-1), which cannot be mistaken for a previous suspend count such as 0 or 1.
	EXPECT_EQ (ResumeThread (reinterpret_cast<HANDLE> (0x7777)), DWORD (-1));
}

TEST (TerminateThread, SuspendedThreadNeverRuns)
{
	Body body;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, CREATE_SUSPENDED, nullptr));
	// Termination takes effect without a resume: the zero-length wait succeeds and the exit code
	// is already 3.
	EXPECT_TRUE (TerminateThread (thread, 3));
	EXPECT_EQ (WaitForSingleObject (thread, 0), WAIT_OBJECT_0);
	DWORD code = 0;
	GetExitCodeThread (thread, &code);
	EXPECT_EQ (code, 3u);
	// The count from creation is still reported as 1, but resuming must not enter the routine. The
	// short sleep gives it the chance to do so before ran is checked.
	EXPECT_EQ (ResumeThread (thread), 1u);
	Sleep (20);
	EXPECT_FALSE (body.ran);
}

TEST (TerminateThread, RunningThreadCountsAsEndedAtOnce)
{
	Body body;
	body.exitCode = 99;
	// The thread handle is signalled as soon as TerminateThread returns, so it cannot tell when
	// the body really finishes. This event can, as the routine sets it after Body::run.
	Handle done (CreateEventA (nullptr, TRUE, FALSE, nullptr));
	struct Watched
	{
		Body* body;
		HANDLE done;
	} watched {&body, done};
	// Only a lambda without captures converts to a plain function pointer, so the body and the
	// event travel through the parameter.
	auto routine = [] (LPVOID p) -> DWORD {
		auto* w = static_cast<Watched*> (p);
		DWORD code = Body::run (w->body);
		SetEvent (w->done);
		return code;
	};
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, routine, &watched, 0, &id));
	// Terminating before the body has begun would test the suspended case again, so wait until it
	// is running.
	for (DWORD i = 0; i < patience && !body.ran; i++)
		Sleep (1);
	ASSERT_TRUE (body.ran);

	EXPECT_TRUE (TerminateThread (thread, 5));
	EXPECT_EQ (WaitForSingleObject (thread, 0), WAIT_OBJECT_0);
	Handle opened (OpenThread (THREAD_SET_INFORMATION, FALSE, id));
	EXPECT_EQ (GetThreadId (opened), id) << "the thread still runs, detached, so its ID still names it";

	// The body is not stopped: it goes on until its own end, which changes nothing.
	body.release = true;
	// Needed before the locals go away: the detached thread uses body, watched and done until it
	// sets the event.
	ASSERT_EQ (WaitForSingleObject (done, patience), WAIT_OBJECT_0);
	DWORD code = 0;
	GetExitCodeThread (thread, &code);
	// The body returned 99, yet the code given at termination stays. The first recorded end wins,
	// which is also why the later 6 has no effect.
	EXPECT_EQ (code, 5u);
	EXPECT_TRUE (TerminateThread (thread, 6)) << "an ended thread is left as it is";
	GetExitCodeThread (thread, &code);
	EXPECT_EQ (code, 5u);
}

// ---- Handles of threads -----------------------------------------------------------

TEST (OpenThread, OpensThreadsByIdWhoeverMadeThem)
{
	Body body;
	DWORD id = 0;
	Handle created (CreateThread (nullptr, 0, &Body::run, &body, 0, &id));
	Handle opened (OpenThread (THREAD_SET_INFORMATION, FALSE, id));
	EXPECT_EQ (GetThreadId (opened), id);
	// The gate is still closed, so a timeout here shows the opened handle follows the live thread.
	EXPECT_EQ (WaitForSingleObject (opened, 0), WAIT_TIMEOUT);
	body.release = true;
	EXPECT_EQ (WaitForSingleObject (opened, patience), WAIT_OBJECT_0) << "one object behind both handles";

	// A thread the stand-in did not create is found by its ID too.
	std::atomic<DWORD> foreignId {0};
	// Keeps the thread alive while its priority is set and read; getpriority can only find a
	// thread that still exists.
	std::atomic<bool> leave {false};
	std::thread foreign ([&] {
		foreignId = GetCurrentThreadId ();
		for (DWORD i = 0; i < patience && !leave; i++)
			Sleep (1);
	});
	// Zero means the thread has not yet published its ID.
	for (DWORD i = 0; i < patience && !foreignId; i++)
		Sleep (1);
	Handle other (OpenThread (THREAD_SET_INFORMATION, FALSE, foreignId));
	EXPECT_TRUE (other);
	EXPECT_TRUE (SetThreadPriority (other, THREAD_PRIORITY_LOWEST));
	EXPECT_EQ (GetThreadPriority (other), THREAD_PRIORITY_LOWEST);
	// On Linux the nice value belongs to each thread and PRIO_PROCESS accepts a thread ID.
	// THREAD_PRIORITY_LOWEST, which is -2, appears as nice 10.
	EXPECT_EQ (getpriority (PRIO_PROCESS, foreignId), 10);
	leave = true;
	foreign.join ();

	Handle self (OpenThread (THREAD_SET_INFORMATION, FALSE, GetCurrentThreadId ()));
	EXPECT_EQ (GetThreadId (self), GetCurrentThreadId ());
	EXPECT_EQ (WaitForSingleObject (self, 0), WAIT_TIMEOUT);

	SetLastError (0);
	EXPECT_EQ (OpenThread (THREAD_SET_INFORMATION, FALSE, 0), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}

TEST (OpenThread, ThreadAdoptedByTheStandInEndsWithItsThread)
{
	// Starts empty and is filled by the thread with a handle to itself. It is read only after
	// join, so the write is complete and visible.
	Handle opened (nullptr);
	std::thread foreign ([&] { opened.h = OpenThread (THREAD_SET_INFORMATION, FALSE, GetCurrentThreadId ()); });
	foreign.join ();
	ASSERT_TRUE (opened);
	EXPECT_EQ (WaitForSingleObject (opened, patience), WAIT_OBJECT_0);
}

TEST (GetCurrentThread, PseudoHandleIsTheCallingThread)
{
	Body body;
	body.release = true;
	// The priority is set through the pseudo handle inside the thread and read back through the
	// real handle outside, so both must reach the same object. An ID mismatch returns 1 in place
	// of the body's 7.
	auto routine = [] (LPVOID p) -> DWORD {
		SetThreadPriority (GetCurrentThread (), THREAD_PRIORITY_BELOW_NORMAL);
		return GetThreadId (GetCurrentThread ()) == GetCurrentThreadId () ? Body::run (p) : 1;
	};
	Handle thread (CreateThread (nullptr, 0, routine, &body, 0, nullptr));
	ASSERT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	DWORD code = 0;
	GetExitCodeThread (thread, &code);
	EXPECT_EQ (code, 7u);
	// The recorded priority can still be read after the thread has ended.
	EXPECT_EQ (GetThreadPriority (thread), THREAD_PRIORITY_BELOW_NORMAL);
	EXPECT_EQ (GetCurrentProcessId (), static_cast<DWORD> (getpid ()));
}

// ---- Priorities and affinity ---------------------------------------------------------

TEST (SetThreadPriority, RecordsValidLevelsAndRefusesOthers)
{
	Body body;
	body.release = true;
	DWORD id = 0;
	// Suspended, so the thread stays in existence for the getpriority check further down, even
	// though its gate is open.
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, CREATE_SUSPENDED, &id));
	EXPECT_EQ (GetThreadPriority (thread), THREAD_PRIORITY_NORMAL);
	for (int level : {-15, -2, -1, 0, 1, 2, 15})
	{
		EXPECT_TRUE (SetThreadPriority (thread, level)) << level;
		EXPECT_EQ (GetThreadPriority (thread), level);
	}
	// Values just beyond the ends and in the gaps between the accepted levels.
	for (int level : {-16, -3, 3, 6, 14, 16})
	{
		SetLastError (0);
		EXPECT_FALSE (SetThreadPriority (thread, level)) << level;
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	}
	// The refused calls changed nothing: 15 was the last level accepted.
	EXPECT_EQ (GetThreadPriority (thread), 15);

	// Lowering is always allowed, so the system's own priority follows.
	SetThreadPriority (thread, THREAD_PRIORITY_IDLE);
	// THREAD_PRIORITY_IDLE, which is -15, appears as nice 19, the weakest Linux allows.
	EXPECT_EQ (getpriority (PRIO_PROCESS, id), 19);
	ResumeThread (thread);
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
	EXPECT_EQ (GetThreadPriority (reinterpret_cast<HANDLE> (0x7777)), THREAD_PRIORITY_ERROR_RETURN);
}

TEST (PriorityClass, IsRecordedForTheCurrentProcessOnly)
{
	EXPECT_EQ (GetPriorityClass (GetCurrentProcess ()), static_cast<DWORD> (NORMAL_PRIORITY_CLASS));
	EXPECT_TRUE (SetPriorityClass (GetCurrentProcess (), HIGH_PRIORITY_CLASS));
	EXPECT_EQ (GetPriorityClass (GetCurrentProcess ()), static_cast<DWORD> (HIGH_PRIORITY_CLASS));
	EXPECT_FALSE (SetPriorityClass (GetCurrentProcess (), 0x12345));
	EXPECT_FALSE (SetPriorityClass (reinterpret_cast<HANDLE> (0x7777), NORMAL_PRIORITY_CLASS));
	// The class is shared by the whole process, so it goes back to normal for the tests that
	// follow.
	EXPECT_TRUE (SetPriorityClass (GetCurrentProcess (), NORMAL_PRIORITY_CLASS));
	EXPECT_EQ (GetPriorityClass (GetCurrentProcess ()), static_cast<DWORD> (NORMAL_PRIORITY_CLASS));

	// Starts as TRUE so that the FALSE expected below must have been written by the call. The flag
	// is inverted: TRUE means boosting is off.
	BOOL disabled = TRUE;
	EXPECT_TRUE (GetProcessPriorityBoost (GetCurrentProcess (), &disabled));
	EXPECT_FALSE (disabled);
	EXPECT_TRUE (SetProcessPriorityBoost (GetCurrentProcess (), TRUE));
	GetProcessPriorityBoost (GetCurrentProcess (), &disabled);
	EXPECT_TRUE (disabled);
	SetProcessPriorityBoost (GetCurrentProcess (), FALSE);
}

TEST (Affinity, ThreadMaskMustLieInsideTheProcessMask)
{
	DWORD_PTR processMask = 0, systemMask = 0;
	ASSERT_TRUE (GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask));
	ASSERT_NE (processMask, 0u);
	EXPECT_EQ (processMask & ~systemMask, 0u);

	Body body;
	body.release = true;
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, CREATE_SUSPENDED, &id));
	// Isolates the lowest set bit. For a mask of binary 1100, the complement plus one ends in
	// 0100, and the AND leaves 0100. This gives one processor the process is allowed to use.
	DWORD_PTR lowest = processMask & (~processMask + 1);
	// Success returns the previous mask, so this call gives processMask and the restoring call
	// below gives lowest.
	EXPECT_EQ (SetThreadAffinityMask (thread, lowest), processMask);
	cpu_set_t set;
	// Asks Linux directly, which works before the resume because the suspended thread already has
	// its system ID.
	ASSERT_EQ (sched_getaffinity (static_cast<pid_t> (id), sizeof (set), &set), 0);
	EXPECT_EQ (CPU_COUNT (&set), 1);
	EXPECT_EQ (SetThreadAffinityMask (thread, processMask), lowest);

	SetLastError (0);
	// Zero is the failure result, and cannot be a previous mask, since a thread needs at least one
	// processor.
	EXPECT_EQ (SetThreadAffinityMask (thread, 0), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	// With every bit in the process mask, the complement would be 0, the case just tested.
	if (processMask != ~DWORD_PTR (0))
	{
		EXPECT_EQ (SetThreadAffinityMask (thread, ~processMask), 0u);
	}
	ResumeThread (thread);
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
}

// ---- Snapshot -------------------------------------------------------------------------

TEST (Toolhelp32Snapshot, ListsThisProcessesThreads)
{
	// Seven fields of four bytes each; callers pass this size in dwSize.
	static_assert (sizeof (THREADENTRY32) == 28);
	Body body;
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, 0, &id));
	Handle snapshot (CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0));
	ASSERT_NE (snapshot.h, INVALID_HANDLE_VALUE);

	THREADENTRY32 entry;
	entry.dwSize = sizeof (entry);
	int count = 0;
	bool sawSelf = false, sawCreated = false;
	for (BOOL more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
	{
		count++;
		EXPECT_EQ (entry.th32OwnerProcessID, GetCurrentProcessId ());
		sawSelf = sawSelf || entry.th32ThreadID == GetCurrentThreadId ();
		sawCreated = sawCreated || entry.th32ThreadID == id;
	}
	// The end of the walk is reported as a failure with this code, so it is read before other API
	// calls can replace it.
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NO_MORE_FILES));
	// The calling thread and the created one must be there. Others may exist in the process, so
	// the count has no upper bound.
	EXPECT_GE (count, 2);
	EXPECT_TRUE (sawSelf);
	EXPECT_TRUE (sawCreated);

	EXPECT_TRUE (Thread32First (snapshot, &entry)) << "the walk starts again";
	// Shorter than the 28 bytes of a full entry, so the call must refuse it.
	entry.dwSize = 20;
	SetLastError (0);
	EXPECT_FALSE (Thread32First (snapshot, &entry));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_BAD_LENGTH));
	EXPECT_EQ (CreateToolhelp32Snapshot (0, 0), INVALID_HANDLE_VALUE);

	// The gate stays closed until here so that the created thread is alive while the snapshot is
	// taken.
	body.release = true;
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
}

// ---- Thread names -------------------------------------------------------------------------

TEST (RaiseException, NamingRecordNamesTheThreadAndIsDismissed)
{
	// Linux keeps 15 bytes of a thread name plus the terminator. "Prefer Worker Thread" has 20 and
	// is cut to 15. The last name has 12 bytes of ASCII and two characters of two bytes each, 16
	// in all; cutting at 15 would halve the second character, so 14 remain.
	struct Case
	{
		const char* name;
		const char* expected;
	} cases[] = {
	    {"Upload Thread", "Upload Thread"},
	    {"Prefer Worker Thread", "Prefer Worker T"},
	    {"Name Server \xC3\xA4\xC3\xA4", "Name Server \xC3\xA4"},  // a cut never splits a character
	};
	for (const Case& c : cases)
	{
		int before = testing_::threadNamingRecords ();
		std::string seen;
		// Each name goes to a fresh thread, leaving the test's own thread unnamed. The name is
		// read inside it, after RaiseException has returned, which also shows that the exception
		// did not end the thread.
		std::thread named ([&] {
			// One word per field: type 0x1000, the name, thread ID -1 for the calling thread, and
			// flags.
			ULONG_PTR words[4] = {0x1000, reinterpret_cast<ULONG_PTR> (c.name), ULONG_PTR (-1), 0};
			RaiseException (kThreadNamingException, 0, 4, words);
			char buffer[32] = {};
			pthread_getname_np (pthread_self (), buffer, sizeof (buffer));
			seen = buffer;
		});
		named.join ();
		EXPECT_EQ (seen, c.expected);
		EXPECT_EQ (testing_::threadNamingRecords (), before + 1);
	}
}

TEST (RaiseException, NamingRecordMayNameAnotherThreadInStructureForm)
{
	Body body;
	DWORD id = 0;
	Handle thread (CreateThread (nullptr, 0, &Body::run, &body, CREATE_SUSPENDED, &id));
	// On a 64-bit build the type is padded to 8 bytes, the pointer takes 8, and the ID and flags
	// share the last 8. That makes 24 bytes, or three words, so the receiver must tell this layout
	// from the four-word one above.
	struct
	{
		DWORD type;
		const char* name;
		DWORD threadId;
		DWORD flags;
	} record {0x1000, "Name Server", id, 0};
	RaiseException (kThreadNamingException, 0, sizeof (record) / sizeof (ULONG_PTR), reinterpret_cast<const ULONG_PTR*> (&record));
	EXPECT_EQ (threadComm (id), "Name Server");

	int before = testing_::threadNamingRecords ();
	// Same exception code but another type, so it must neither be counted nor change the name.
	ULONG_PTR notNaming[4] = {0x2000, reinterpret_cast<ULONG_PTR> ("x"), id, 0};
	RaiseException (kThreadNamingException, 0, 4, notNaming);
	EXPECT_EQ (testing_::threadNamingRecords (), before);
	EXPECT_EQ (threadComm (id), "Name Server");

	body.release = true;
	ResumeThread (thread);
	EXPECT_EQ (WaitForSingleObject (thread, patience), WAIT_OBJECT_0);
}

// ---- COM -----------------------------------------------------------------------------------

TEST (CoInitialize, IsCountedPerThread)
{
	// A separate thread keeps the COM state of the test's own thread out of the counts.
	std::thread t ([] {
		EXPECT_EQ (CoInitialize (nullptr), S_OK);
		EXPECT_EQ (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
		// A request for the other threading model is refused and not counted, so the count stays
		// at the 2 calls that succeeded.
		EXPECT_EQ (CoInitializeEx (nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
		EXPECT_EQ (testing_::comInitCount (), 2);
		std::thread other ([] { EXPECT_EQ (testing_::comInitCount (), 0); });
		other.join ();
		CoUninitialize ();
		CoUninitialize ();
		CoUninitialize ();  // one too many does nothing
		EXPECT_EQ (testing_::comInitCount (), 0);
		// Once the count is back to zero, the thread may choose the other model.
		EXPECT_EQ (CoInitializeEx (nullptr, COINIT_MULTITHREADED), S_OK);
		CoUninitialize ();
	});
	t.join ();
}

// ---- Modules ---------------------------------------------------------------------------------

class Modules : public ::testing::Test
{
protected:
	// Runs after a failed assertion too, so a module or export withdrawn by one test is available
	// again for the next.
	void TearDown () override
	{
		testing_::setModuleAvailable ("avrt.dll", true);
		testing_::setExportAvailable ("kernel32.dll", "OpenThread", true);
		testing_::setExportAvailable ("avrt.dll", "AvSetMmThreadPriority", true);
	}
};

TEST_F (Modules, KernelEntryPointsAreFoundByNameInAnySpelling)
{
	HMODULE kernel = GetModuleHandleA ("kernel32.dll");
	ASSERT_NE (kernel, nullptr);
	// The wide calls take 16-bit characters here, hence the u literals; wchar_t has 32 bits on
	// Linux.
	EXPECT_EQ (GetModuleHandleW (u"Kernel32"), kernel);
	EXPECT_EQ (LoadLibraryA ("KERNEL32.DLL"), kernel);
	EXPECT_TRUE (FreeLibrary (kernel));
	EXPECT_EQ (GetModuleHandleA ("kernel32"), kernel) << "never unloaded";
	EXPECT_NE (GetModuleHandleA (nullptr), nullptr);

	using Boost = BOOL (*) (HANDLE, BOOL);
	// Called through the looked-up pointer and checked through the direct call, so both must act
	// on the same process state.
	auto boost = reinterpret_cast<Boost> (GetProcAddress (kernel, "SetProcessPriorityBoost"));
	ASSERT_NE (boost, nullptr);
	EXPECT_TRUE (boost (GetCurrentProcess (), TRUE));
	BOOL disabled = FALSE;
	GetProcessPriorityBoost (GetCurrentProcess (), &disabled);
	EXPECT_TRUE (disabled);
	boost (GetCurrentProcess (), FALSE);

	using Open = HANDLE (*) (DWORD, BOOL, DWORD);
	auto open = reinterpret_cast<Open> (GetProcAddress (kernel, "OpenThread"));
	ASSERT_NE (open, nullptr);
	Handle self (open (THREAD_SET_INFORMATION, FALSE, GetCurrentThreadId ()));
	EXPECT_TRUE (self);

	SetLastError (0);
	EXPECT_EQ (GetProcAddress (kernel, "NoSuchFunction"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_PROC_NOT_FOUND));
	EXPECT_EQ (GetProcAddress (kernel, "openthread"), nullptr) << "entry point names keep their case";
	SetLastError (0);
	EXPECT_EQ (LoadLibraryA ("nosuchmodule"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MOD_NOT_FOUND));
}

TEST_F (Modules, WithdrawnEntryPointIsNotFound)
{
	HMODULE kernel = GetModuleHandleA ("Kernel32");
	testing_::setExportAvailable ("kernel32.dll", "OpenThread", false);
	EXPECT_EQ (GetProcAddress (kernel, "OpenThread"), nullptr);
	testing_::setExportAvailable ("kernel32.dll", "OpenThread", true);
	EXPECT_NE (GetProcAddress (kernel, "OpenThread"), nullptr);
}

TEST_F (Modules, SchedulerModuleLoadsOnRequestAndUnloadsWithTheLastFree)
{
	// Holds only if earlier tests freed the module as often as they loaded it.
	EXPECT_EQ (GetModuleHandleA ("avrt.dll"), nullptr);
	int attempts = testing_::moduleLoadAttempts ("avrt.dll");
	HMODULE avrt = LoadLibraryA ("avrt.dll");
	ASSERT_NE (avrt, nullptr);
	EXPECT_EQ (LoadLibraryExW (u"AVRT", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), avrt);
	// Loading an already loaded module counts as an attempt too, and the counter accepts the same
	// loose spelling as the loader.
	EXPECT_EQ (testing_::moduleLoadAttempts ("Avrt"), attempts + 2);

	using Set = HANDLE (*) (LPCSTR, LPDWORD);
	using Priority = BOOL (*) (HANDLE, AVRT_PRIORITY);
	using Revert = BOOL (*) (HANDLE);
	auto set = reinterpret_cast<Set> (GetProcAddress (avrt, "AvSetMmThreadCharacteristicsA"));
	auto priority = reinterpret_cast<Priority> (GetProcAddress (avrt, "AvSetMmThreadPriority"));
	auto revert = reinterpret_cast<Revert> (GetProcAddress (avrt, "AvRevertMmThreadCharacteristics"));
	ASSERT_TRUE (set && priority && revert);
	EXPECT_NE (GetProcAddress (avrt, "AvSetMmThreadCharacteristicsW"), nullptr);

	int tasks = testing_::mmTaskCount ();
	DWORD index = 0;
	HANDLE task = set ("Pro Audio", &index);
	ASSERT_NE (task, nullptr);
	EXPECT_NE (index, 0u);
	EXPECT_EQ (testing_::mmTaskPriority (task), AVRT_PRIORITY_NORMAL);
	EXPECT_TRUE (priority (task, AVRT_PRIORITY_CRITICAL));
	EXPECT_EQ (testing_::mmTaskPriority (task), AVRT_PRIORITY_CRITICAL);
	EXPECT_EQ (testing_::mmTaskCount (), tasks + 1);
	EXPECT_TRUE (revert (task));
	EXPECT_EQ (testing_::mmTaskCount (), tasks);
	// A reverted task handle is no longer valid, so a second revert fails.
	EXPECT_FALSE (revert (task));

	index = 0;
	SetLastError (0);
	EXPECT_EQ (set ("No Such Task", &index), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_TASK_NAME));

	// Two loads need two frees. The module is still found after the first; after the second its
	// old handle is refused by both GetProcAddress and FreeLibrary.
	EXPECT_TRUE (FreeLibrary (avrt));
	EXPECT_EQ (GetModuleHandleA ("avrt.dll"), avrt);
	EXPECT_TRUE (FreeLibrary (avrt));
	EXPECT_EQ (GetModuleHandleA ("avrt.dll"), nullptr);
	EXPECT_EQ (GetProcAddress (avrt, "AvSetMmThreadPriority"), nullptr);
	EXPECT_FALSE (FreeLibrary (avrt));
}

TEST_F (Modules, WithdrawnSchedulerModuleCannotBeLoaded)
{
	testing_::setModuleAvailable ("avrt.dll", false);
	int attempts = testing_::moduleLoadAttempts ("avrt.dll");
	SetLastError (0);
	EXPECT_EQ (LoadLibraryA ("avrt.dll"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MOD_NOT_FOUND));
	// A failed load is counted as well.
	EXPECT_EQ (testing_::moduleLoadAttempts ("avrt.dll"), attempts + 1);

	testing_::setModuleAvailable ("avrt.dll", true);
	HMODULE avrt = LoadLibraryA ("avrt.dll");
	ASSERT_NE (avrt, nullptr);
	// Withdrawing a module blocks only a first load; one already loaded can still be loaded again
	// and gains another reference. Exports, in contrast, can be withdrawn while the module is
	// loaded.
	testing_::setModuleAvailable ("avrt.dll", false);
	EXPECT_EQ (LoadLibraryA ("avrt.dll"), avrt) << "a module loaded before stays";
	testing_::setExportAvailable ("avrt.dll", "AvSetMmThreadPriority", false);
	EXPECT_EQ (GetProcAddress (avrt, "AvSetMmThreadPriority"), nullptr);
	// Two frees for the two successful loads, so the module is unloaded again when the test ends.
	FreeLibrary (avrt);
	FreeLibrary (avrt);
}

} // namespace thread_test
