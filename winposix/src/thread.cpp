// Threads on pthreads, priorities, affinity, the thread snapshot, the
// debugger's thread-naming record and COM initialisation per thread.

#include "clock.h"
#include "sync.h"
#include "sysinfo.h"

#include "windows.h"
#include "tlhelp32.h"
#include "winposix/testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace winposix {

namespace {

// GetCurrentThread and GetCurrentProcess return these two constants. The thread value is turned
// into an object only when it is used, so it means whichever thread makes the call. The process
// value has no object behind it and is only compared.
#define CURRENT_THREAD_PSEUDO_HANDLE ((HANDLE) (intptr_t) -2)
#define CURRENT_PROCESS_PSEUDO_HANDLE ((HANDLE) (intptr_t) -1)

// The processors the process started with; thread masks must stay inside them.
DWORD_PTR readProcessMask ()
{
	cpu_set_t set;
	CPU_ZERO (&set);
	// getpid () names the main thread, so the mask is that thread's, whichever thread asks. If the
	// call fails, the mask is 0 and SetThreadAffinityMask then refuses every mask.
	if (sched_getaffinity (getpid (), sizeof (set), &set) != 0)
		return 0;
	DWORD_PTR mask = 0;
	for (int cpu = 0; cpu < 64; cpu++)
		if (CPU_ISSET (cpu, &set))
			mask |= DWORD_PTR (1) << cpu;
	return mask;
}

DWORD_PTR processMask ()
{
	// The static keeps the first reading, so later affinity changes do not alter it. It also works
	// when another static initialiser asks before startMask is set.
	static const DWORD_PTR mask = readProcessMask ();
	return mask;
}
// Read at start-up, before any thread is moved.
[[maybe_unused]] const DWORD_PTR startMask = processMask ();

enum class ThreadKind
{
	created,  // by CreateThread
	adopted,  // another thread of the process that used a thread function
	foreign   // opened by ID only: no pthread known, its end is not seen
};

// One reference-counted record per thread, guarded by three means: waitLock for the life-cycle
// fields, the registry's lock for the pthread, and atomics for priority and affinity. The object
// can outlive its thread as long as a handle holds a reference.
struct ThreadObject : Waitable
{
	explicit ThreadObject (ThreadKind kind) : kind (kind) {}

	// A wait consumes nothing, and ended never goes back to false, so every present and later
	// waiter is let through.
	bool signalledFor (DWORD) const override { return ended; }

	const ThreadKind kind;
	DWORD id = 0;             // written before the object is published
	pthread_t thread {};      // under the registry's lock
	LPTHREAD_START_ROUTINE start = nullptr;
	LPVOID parameter = nullptr;

	// Under waitLock.
	bool idKnown = false;
	// Holds back only a thread that has not yet entered its start routine. CREATE_SUSPENDED sets
	// it to 1 and ResumeThread lowers it.
	DWORD suspendCount = 0;
	// Set once, by finishThread or TerminateThread, whichever comes first. The exit code is
	// written under the same lock, so the two are seen together.
	bool ended = false;
	bool terminated = false;
	DWORD exitCode = STILL_ACTIVE;
	// CreateThread waits on it too, for idKnown. With two kinds of waiter, each must test its own
	// condition and each signal must use notify_all.
	std::condition_variable gate;  // the new thread waits here to be resumed

	std::atomic<int> priority {THREAD_PRIORITY_NORMAL};
	std::atomic<DWORD_PTR> affinity {processMask ()};
};

// The threads alive in the process, by ID. An entry exists only while its
// thread runs, so a pthread found here under the lock may be addressed.
struct ThreadRegistry
{
	std::mutex lock;
	// The pointers hold no reference of their own. They stay valid because a thread takes its
	// entry out before it drops its reference.
	std::unordered_map<DWORD, ThreadObject*> threads;
};

ThreadRegistry& registry ()
{
	// Never deleted, so threads that end while the process is exiting still find the lock and the
	// map.
	static ThreadRegistry* r = new ThreadRegistry;
	return *r;
}

void registerThread (ThreadObject* t, pthread_t self)
{
	ThreadRegistry& r = registry ();
	std::lock_guard<std::mutex> guard (r.lock);
	t->thread = self;
	r.threads[t->id] = t;
}

void unregisterThread (ThreadObject* t)
{
	ThreadRegistry& r = registry ();
	std::lock_guard<std::mutex> guard (r.lock);
	auto it = r.threads.find (t->id);
	// Both TerminateThread and the thread's own end come here, and by then the system may have
	// given the ID to a newer thread. Comparing the object leaves that thread's entry in place.
	if (it != r.threads.end () && it->second == t)
		r.threads.erase (it);
}

// Runs f (thread ID, pthread or null) while the thread cannot go away; a thread
// that has ended (or was terminated) is skipped, and answers false.
template <class F>
bool withLiveThread (ThreadObject* t, F f)
{
	// A foreign object has no registry entry, so f gets the bare ID without the lock and must cope
	// with a system call that fails.
	if (t->kind == ThreadKind::foreign)
		return f (t->id, static_cast<pthread_t*> (nullptr));
	ThreadRegistry& r = registry ();
	// Held while f runs: the thread needs this lock in unregisterThread before it can end. The
	// mutex is not recursive, so f must not use the registry itself.
	std::lock_guard<std::mutex> guard (r.lock);
	auto it = r.threads.find (t->id);
	if (it == r.threads.end () || it->second != t)
		return false;
	return f (t->id, &t->thread);
}

// Marks the thread ended (unless TerminateThread did so) and releases its waiters.
void finishThread (ThreadObject* t, DWORD exitCode)
{
	{
		std::lock_guard<std::mutex> guard (waitLock ());
		// The first end wins. If TerminateThread stored 5 and the start routine later returns 0,
		// the exit code stays 5.
		if (!t->ended)
		{
			t->exitCode = exitCode;
			t->ended = true;
			t->wakeWaiters ();
		}
	}
	// Comes after waitLock is released, so the two locks are not nested here.
	unregisterThread (t);
}

// The calling thread's object; threads not made by CreateThread get one on
// first use, which ends with the thread.
struct CurrentThread
{
	ThreadObject* object = nullptr;
	bool adopted = false;
	~CurrentThread ()
	{
		// A created thread leaves adopted false because threadEntry ends it. An adopted one has no
		// start routine to report a result, so it ends with 0 and gives up the reference it was
		// created with.
		if (object && adopted)
		{
			finishThread (object, 0);
			object->releaseRef ();
		}
	}
};
thread_local CurrentThread currentThread;

ThreadObject* currentThreadObject ()
{
	// The result is borrowed from the thread-local record; a caller that keeps it or makes a
	// handle of it must retain it first.
	if (!currentThread.object)
	{
		auto* t = new ThreadObject (ThreadKind::adopted);
		t->id = GetCurrentThreadId ();
		registerThread (t, pthread_self ());
		currentThread.object = t;
		currentThread.adopted = true;
	}
	return currentThread.object;
}

// Returns a reference the caller must release, which is why the callers wrap it in Retained. Using
// the pseudo-handle on a thread seen for the first time adopts that thread.
ThreadObject* retainThread (HANDLE handle)
{
	if (handle == CURRENT_THREAD_PSEUDO_HANDLE)
	{
		ThreadObject* t = currentThreadObject ();
		t->retain ();
		return t;
	}
	return retainHandleAs<ThreadObject> (handle);
}

bool isCurrentProcess (HANDLE process)
{
	// Only the pseudo-handle is accepted; any other value sets ERROR_INVALID_HANDLE, so callers
	// just return their failure value.
	if (process == CURRENT_PROCESS_PSEUDO_HANDLE)
		return true;
	SetLastError (ERROR_INVALID_HANDLE);
	return false;
}

void* threadEntry (void* argument)
{
	auto* t = static_cast<ThreadObject*> (argument);
	// The ID must be set before registerThread, which uses it as the key, and both must come
	// before idKnown, which lets CreateThread return. A handle is therefore given out only for a
	// thread that can already be found, even while it is suspended.
	t->id = GetCurrentThreadId ();
	currentThread.object = t;
	registerThread (t, pthread_self ());
	bool run;
	{
		std::unique_lock<std::mutex> guard (waitLock ());
		t->idKnown = true;
		t->gate.notify_all ();
		// The wait gives up waitLock while it sleeps, so ResumeThread and TerminateThread can get
		// in to change the condition.
		t->gate.wait (guard, [t] { return t->suspendCount == 0 || t->terminated; });
		run = !t->terminated;
	}
	// For a thread terminated while suspended the 0 is a filler: finishThread sees ended already
	// set and keeps the code given to TerminateThread.
	DWORD exitCode = run ? t->start (t->parameter) : 0;
	// Cleared before the reference goes, as releaseRef may free the object. A thread function
	// called later, from another thread-local destructor, then adopts a fresh object instead of
	// using a dangling pointer.
	currentThread.object = nullptr;
	finishThread (t, exitCode);
	t->releaseRef ();
	return nullptr;
}

// Accepts the five steps from -2 to 2 and the two outer levels, -15 and 15. A value between them,
// such as 3, is refused.
bool validPriority (int priority)
{
	return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
	       (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

// Nice values run the other way: 19 yields most and -20 least, so THREAD_PRIORITY_HIGHEST (2)
// becomes -10. THREAD_PRIORITY_NORMAL takes the default, 0.
int niceFor (int priority)
{
	switch (priority)
	{
	case THREAD_PRIORITY_IDLE: return 19;
	case THREAD_PRIORITY_LOWEST: return 10;
	case THREAD_PRIORITY_BELOW_NORMAL: return 5;
	case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
	case THREAD_PRIORITY_HIGHEST: return -10;
	case THREAD_PRIORITY_TIME_CRITICAL: return -20;
	default: return 0;
	}
}

// The class and the boost flag are only recorded for the getters; they change no thread's nice
// value.
std::atomic<DWORD> priorityClass {NORMAL_PRIORITY_CLASS};
std::atomic<bool> priorityBoostDisabled {false};
std::atomic<int> namingRecords {0};

// ---- Snapshots --------------------------------------------------------------

struct SnapshotObject : KernelObject
{
	// Guards next, since two threads may walk the same snapshot handle.
	std::mutex lock;
	std::vector<THREADENTRY32> entries;
	size_t next = 0;
};

// Serves both Thread32First, which rewinds, and Thread32Next, which goes on from next. The size
// check comes before the cursor is touched, so a refused call skips no entry. Past the last entry
// the cursor stays put, and further calls fail until a rewind.
BOOL snapshotEntry (HANDLE snapshot, LPTHREADENTRY32 entry, bool first)
{
	Retained<SnapshotObject> s (retainHandleAs<SnapshotObject> (snapshot));
	if (!s)
		return FALSE;
	if (!entry || entry->dwSize < sizeof (THREADENTRY32))
	{
		SetLastError (ERROR_BAD_LENGTH);
		return FALSE;
	}
	std::lock_guard<std::mutex> guard (s->lock);
	if (first)
		s->next = 0;
	if (s->next >= s->entries.size ())
	{
		SetLastError (ERROR_NO_MORE_FILES);
		return FALSE;
	}
	*entry = s->entries[s->next++];
	return TRUE;
}

// ---- Thread names -------------------------------------------------------------

// pthreads keep 15 bytes of a name; the cut does not split a UTF-8 sequence.
std::string threadNameCut (const char* name)
{
	// Reads at most 64 bytes, enough to tell whether the name must be cut.
	size_t length = strnlen (name, 64);
	if (length <= 15)
		return std::string (name, length);
	size_t cut = 15;
	// name[cut] is the first byte to be dropped; if it continues a sequence, the cut moves back to
	// that sequence's lead byte. With 14 ASCII letters and a two-byte character, byte 15 is a
	// continuation, so the cut becomes 14 and the character goes whole.
	while (cut > 0 && (static_cast<unsigned char> (name[cut]) & 0xC0) == 0x80)
		cut--;
	return std::string (name, cut);
}

void nameThread (DWORD threadId, const char* name)
{
	std::string cut = threadNameCut (name);
	// The caller is named directly and needs no registry entry.
	if (threadId == DWORD (-1) || threadId == GetCurrentThreadId ())
	{
		pthread_setname_np (pthread_self (), cut.c_str ());
		return;
	}
	ThreadRegistry& r = registry ();
	std::lock_guard<std::mutex> guard (r.lock);
	// An ID that is not registered, such as that of a thread which never used a thread function,
	// is passed over silently. The lock keeps the pthread valid during the call.
	auto it = r.threads.find (threadId);
	if (it != r.threads.end ())
		pthread_setname_np (it->second->thread, cut.c_str ());
}

// ---- COM ------------------------------------------------------------------------

thread_local int comCount = 0;
// Means something only while comCount is above 0.
thread_local DWORD comMode = 0;

} // namespace

// Null means that the handle is not the thread pseudo-handle; otherwise the caller owns the
// returned reference.
KernelObject* retainPseudoHandle (HANDLE handle)
{
	if (handle != CURRENT_THREAD_PSEUDO_HANDLE)
		return nullptr;
	return retainThread (handle);
}

} // namespace winposix

using namespace winposix;

// ---- Thread creation and life ---------------------------------------------------

HANDLE CreateThread (LPSECURITY_ATTRIBUTES, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                     DWORD creationFlags, LPDWORD threadId)
{
	if (!start)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	// A test's child process may be made to fail as a system out of threads does.
	static const bool refused = [] {
		// Evaluated on the first call that has a start routine and then kept; changing the
		// variable later has no effect.
		const char* value = getenv ("WINPOSIX_REFUSE_THREADS");
		return value && *value;
	}();
	if (refused)
	{
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return nullptr;
	}
	// The object starts with one reference, the creator's, which goes to the handle at the end.
	auto* t = new ThreadObject (ThreadKind::created);
	t->start = start;
	t->parameter = parameter;
	t->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
	// Must come before pthread_create: the new thread may run to its end and release its reference
	// before this function goes on.
	t->retain ();  // the running thread's reference

	pthread_attr_t attributes;
	pthread_attr_init (&attributes);
	// Nobody joins these threads; their end is seen through the object's ended flag.
	pthread_attr_setdetachstate (&attributes, PTHREAD_CREATE_DETACHED);
	// A size of 0 keeps the system's default. Smaller requests are raised because
	// pthread_attr_setstacksize refuses a value below PTHREAD_STACK_MIN.
	if (stackSize > 0)
		pthread_attr_setstacksize (&attributes, std::max<size_t> (stackSize, PTHREAD_STACK_MIN));
	pthread_t thread;
	int failed = pthread_create (&thread, &attributes, threadEntry, t);
	pthread_attr_destroy (&attributes);
	if (failed)
	{
		// No thread started, so its reference is dropped here as well as the creator's.
		t->releaseRef ();
		t->releaseRef ();
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return nullptr;
	}
	// The ID is the new thread's own; it reports it before anything else.
	{
		std::unique_lock<std::mutex> guard (waitLock ());
		// Waiting under waitLock makes t->id safe to read below and guarantees that the thread is
		// registered before the caller gets the handle.
		t->gate.wait (guard, [t] { return t->idKnown; });
	}
	if (threadId)
		*threadId = t->id;
	return registerHandle (t);
}

DWORD ResumeThread (HANDLE thread)
{
	Retained<ThreadObject> t (retainThread (thread));
	if (!t)
		return DWORD (-1);
	std::lock_guard<std::mutex> guard (waitLock ());
	DWORD previous = t->suspendCount;
	// Returns the count before the call: a suspended thread goes from 1 to 0, is let go, and 1 is
	// returned. At 0 the count stays 0, so it cannot wrap.
	if (previous > 0 && --t->suspendCount == 0)
		t->gate.notify_all ();
	return previous;
}

// Ends the object, not the pthread. Waiters are released and the exit code is fixed at once, while
// a start routine already running goes on until it returns.
BOOL TerminateThread (HANDLE thread, DWORD exitCode)
{
	Retained<ThreadObject> t (retainThread (thread));
	if (!t)
		return FALSE;
	if (t->kind == ThreadKind::foreign)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return FALSE;
	}
	{
		std::lock_guard<std::mutex> guard (waitLock ());
		// A thread that has already ended counts as success and keeps its first exit code.
		if (t->ended)
			return TRUE;
		t->terminated = true;
		t->exitCode = exitCode;
		t->ended = true;
		t->wakeWaiters ();
		t->gate.notify_all ();  // a thread still suspended ends without running
	}
	// From here on withLiveThread passes this object over, so later priority and affinity calls
	// only record their values.
	unregisterThread (t.get ());
	return TRUE;
}

BOOL GetExitCodeThread (HANDLE thread, LPDWORD exitCode)
{
	Retained<ThreadObject> t (retainThread (thread));
	if (!t)
		return FALSE;
	if (!exitCode)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The lock keeps ended and exitCode in step. A foreign object is never marked ended, so it
	// always answers STILL_ACTIVE.
	std::lock_guard<std::mutex> guard (waitLock ());
	*exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
	return TRUE;
}

// Looks in three places: the caller itself, adopted if need be, then the registry, then the
// process's task folder. Only the last makes a foreign object, a new one for each call, so two
// such handles to one ID record priority and affinity separately.
HANDLE OpenThread (DWORD, BOOL, DWORD threadId)
{
	if (threadId == GetCurrentThreadId ())
	{
		ThreadObject* t = currentThreadObject ();
		t->retain ();
		return registerHandle (t);
	}
	{
		ThreadRegistry& r = registry ();
		std::lock_guard<std::mutex> guard (r.lock);
		auto it = r.threads.find (threadId);
		if (it != r.threads.end ())
		{
			// Retained under the registry's lock, because the thread can drop its own reference as
			// soon as its entry is out.
			it->second->retain ();
			return registerHandle (it->second);
		}
	}
	char path[64];
	snprintf (path, sizeof (path), "/proc/self/task/%u", threadId);
	if (threadId == 0 || access (path, F_OK) != 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	auto* t = new ThreadObject (ThreadKind::foreign);
	t->id = threadId;
	return registerHandle (t);
}

HANDLE GetCurrentThread () { return CURRENT_THREAD_PSEUDO_HANDLE; }
HANDLE GetCurrentProcess () { return CURRENT_PROCESS_PSEUDO_HANDLE; }

DWORD GetCurrentThreadId ()
{
	// Cached per thread, so only the first call on each thread asks the kernel.
	static thread_local DWORD id = static_cast<DWORD> (gettid ());
	return id;
}

DWORD GetCurrentProcessId () { return static_cast<DWORD> (getpid ()); }

DWORD GetThreadId (HANDLE thread)
{
	Retained<ThreadObject> t (retainThread (thread));
	return t ? t->id : 0;
}

// ---- Priorities ------------------------------------------------------------------

BOOL SetThreadPriority (HANDLE thread, int priority)
{
	if (!validPriority (priority))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	Retained<ThreadObject> t (retainThread (thread));
	if (!t)
		return FALSE;
	// Recorded before the system is asked, so GetThreadPriority returns the requested level even
	// if the nice value was refused.
	t->priority = priority;
	// Raising needs a privilege the process may lack; the level stays recorded.
	withLiveThread (t.get (), [priority] (DWORD id, pthread_t*) {
		// On Linux PRIO_PROCESS with a thread ID changes that thread alone. The result is not
		// used.
		return setpriority (PRIO_PROCESS, id, niceFor (priority)) == 0;
	});
	return TRUE;
}

int GetThreadPriority (HANDLE thread)
{
	Retained<ThreadObject> t (retainThread (thread));
	return t ? t->priority.load () : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL SetPriorityClass (HANDLE process, DWORD newClass)
{
	if (!isCurrentProcess (process))
		return FALSE;
	switch (newClass)
	{
	case IDLE_PRIORITY_CLASS:
	case BELOW_NORMAL_PRIORITY_CLASS:
	case NORMAL_PRIORITY_CLASS:
	case ABOVE_NORMAL_PRIORITY_CLASS:
	case HIGH_PRIORITY_CLASS:
	case REALTIME_PRIORITY_CLASS:
		priorityClass = newClass;
		return TRUE;
	default:
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
}

DWORD GetPriorityClass (HANDLE process)
{
	return isCurrentProcess (process) ? priorityClass.load () : 0;
}

BOOL SetProcessPriorityBoost (HANDLE process, BOOL disablePriorityBoost)
{
	if (!isCurrentProcess (process))
		return FALSE;
	priorityBoostDisabled = disablePriorityBoost != FALSE;
	return TRUE;
}

BOOL GetProcessPriorityBoost (HANDLE process, LPBOOL disablePriorityBoost)
{
	if (!isCurrentProcess (process))
		return FALSE;
	if (!disablePriorityBoost)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	*disablePriorityBoost = priorityBoostDisabled ? TRUE : FALSE;
	return TRUE;
}

// ---- Affinity ----------------------------------------------------------------------

BOOL GetProcessAffinityMask (HANDLE process, PDWORD_PTR processMaskOut, PDWORD_PTR systemMask)
{
	if (!isCurrentProcess (process))
		return FALSE;
	DWORD_PTR mask = processMask ();
	testProcessMask (mask);
	if (!processMaskOut || !systemMask || mask == 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// With 4 processors the system mask is (1 << 4) - 1 = 0xF. From 64 up the shift would be
	// undefined, so all bits are set instead. The process mask is then added, as a process may run
	// on a processor numbered above the count: 0x30 gives 0x3F.
	DWORD processors = processorCount ();
	*processMaskOut = mask;
	*systemMask = processors >= 64 ? ~DWORD_PTR (0) : (DWORD_PTR (1) << processors) - 1;
	*systemMask |= mask;
	return TRUE;
}

DWORD_PTR SetThreadAffinityMask (HANDLE thread, DWORD_PTR mask)
{
	// 0 is the failure result, so it cannot be a valid mask either. With a process mask of 0xF,
	// 0x10 is refused for its bit outside.
	if (mask == 0 || (mask & ~processMask ()) != 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	Retained<ThreadObject> t (retainThread (thread));
	if (!t)
		return 0;
	cpu_set_t set;
	CPU_ZERO (&set);
	for (int cpu = 0; cpu < 64; cpu++)
		if (mask & (DWORD_PTR (1) << cpu))
			CPU_SET (cpu, &set);
	// Stays false when withLiveThread skips an ended thread; the call then still succeeds and
	// records the mask.
	bool refused = false;
	withLiveThread (t.get (), [&] (DWORD id, pthread_t*) {
		refused = sched_setaffinity (static_cast<pid_t> (id), sizeof (set), &set) != 0;
		return !refused;
	});
	if (refused)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	// The new mask is stored only after the kernel took it. The result is the previous recorded
	// mask, at first the process's.
	return t->affinity.exchange (mask);
}

// ---- Sleeping ----------------------------------------------------------------------

void Sleep (DWORD milliseconds)
{
	// On the test clock a sleep moves the clock instead of waiting, so that
	// loops waiting for the tick count to reach a value come to an end.
	if (milliseconds != INFINITE && winposix::sleepOnTestClock (milliseconds))
	{
		// No real time passes, so other threads are at least offered the processor.
		sched_yield ();
		return;
	}
	if (milliseconds == 0)
	{
		sched_yield ();
		return;
	}
	// pause returns after a signal handler has run, hence the loop.
	if (milliseconds == INFINITE)
		for (;;)
			pause ();
	std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

BOOL SwitchToThread ()
{
	// sched_yield does not tell whether another thread ran, so the answer is always TRUE.
	sched_yield ();
	return TRUE;
}

// ---- Snapshots ------------------------------------------------------------------------

HANDLE CreateToolhelp32Snapshot (DWORD flags, DWORD)
{
	if (!(flags & TH32CS_SNAPTHREAD))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return INVALID_HANDLE_VALUE;
	}
	DIR* dir = opendir ("/proc/self/task");
	if (!dir)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return INVALID_HANDLE_VALUE;
	}
	std::vector<DWORD> ids;
	// Entries that do not start with a digit, "." and ".." among them, are no thread IDs.
	while (dirent* entry = readdir (dir))
		if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
			ids.push_back (static_cast<DWORD> (strtoul (entry->d_name, nullptr, 10)));
	closedir (dir);
	// readdir promises no order; sorting makes the walk run by ascending ID.
	std::sort (ids.begin (), ids.end ());

	auto* snapshot = new SnapshotObject;
	ThreadRegistry& r = registry ();
	std::lock_guard<std::mutex> guard (r.lock);
	for (DWORD id : ids)
	{
		THREADENTRY32 entry {};
		entry.dwSize = sizeof (THREADENTRY32);
		entry.th32ThreadID = id;
		entry.th32OwnerProcessID = GetCurrentProcessId ();
		entry.tpBasePri = 8;  // the base priority of a normal process
		// A thread without an entry gets 0, the normal level. One set to THREAD_PRIORITY_HIGHEST
		// shows 2.
		auto it = r.threads.find (id);
		entry.tpDeltaPri = it != r.threads.end () ? it->second->priority.load () : 0;
		snapshot->entries.push_back (entry);
	}
	return registerHandle (snapshot);
}

BOOL Thread32First (HANDLE snapshot, LPTHREADENTRY32 entry) { return snapshotEntry (snapshot, entry, true); }
BOOL Thread32Next (HANDLE snapshot, LPTHREADENTRY32 entry) { return snapshotEntry (snapshot, entry, false); }

// ---- Exceptions ------------------------------------------------------------------------

void RaiseException (DWORD code, DWORD, DWORD argumentCount, const ULONG_PTR* arguments)
{
	if (code == 0x406D1388)  // the debugger's thread-naming record
	{
		// The record is {type 0x1000, name, thread ID (-1: the caller), flags}:
		// four words, or on 64-bit builds its three-word structure form.
		DWORD type = 0;
		const char* name = nullptr;
		DWORD threadId = 0;
		if (arguments && argumentCount == 4)
		{
			type = static_cast<DWORD> (arguments[0]);
			name = reinterpret_cast<const char*> (arguments[1]);
			threadId = static_cast<DWORD> (arguments[2]);
		}
		else if (arguments && argumentCount == 3)
		{
			// In a 64-bit build the first DWORD is padded to 8 bytes, the pointer takes 8, and the
			// last two DWORDs share 8: 24 bytes, or three words. The assertion stops a build where
			// this does not hold, as memcpy would then read past the arguments.
			struct
			{
				DWORD type;
				const char* name;
				DWORD threadId;
				DWORD flags;
			} record;
			static_assert (sizeof (record) == 3 * sizeof (ULONG_PTR));
			memcpy (&record, arguments, sizeof (record));
			type = record.type;
			name = record.name;
			threadId = record.threadId;
		}
		// A record of another type or without a name is dropped uncounted, but the call still
		// returns.
		if (type == 0x1000 && name)
		{
			namingRecords++;
			nameThread (threadId, name);
		}
		return;  // dismissed, as by the debugger's handler
	}
	// Any other code ends the process; no handler is looked for.
	fprintf (stderr, "winposix: unhandled exception 0x%08X\n", code);
	abort ();
}

// ---- COM ----------------------------------------------------------------------------------

HRESULT CoInitializeEx (LPVOID, DWORD coInit)
{
	// Only the apartment bit is compared; other flags in coInit make no difference.
	DWORD mode = coInit & COINIT_APARTMENTTHREADED;
	if (comCount > 0)
	{
		// A refused call is not counted, so it must not be paired with CoUninitialize. S_FALSE
		// below is counted: after S_OK and S_FALSE, two calls are needed to get back to 0.
		if (mode != comMode)
			return RPC_E_CHANGED_MODE;
		comCount++;
		return S_FALSE;
	}
	comMode = mode;
	comCount = 1;
	return S_OK;
}

HRESULT CoInitialize (LPVOID reserved) { return CoInitializeEx (reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize ()
{
	// Surplus calls are ignored. Once the count is 0, the thread may choose another mode.
	if (comCount > 0)
		comCount--;
}

namespace winposix::testing {

int threadNamingRecords () { return namingRecords.load (); }
// Counts for the calling thread only.
int comInitCount () { return comCount; }

} // namespace winposix::testing
