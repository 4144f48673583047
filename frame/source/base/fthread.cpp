/*
 * Wraps Windows threads and synchronization objects, and the multimedia scheduler used for audio
 * threads. An FThread is only a description until start creates the kernel thread; priority set
 * before that is stored and applied then. Each FThread holds one use of the scheduler library from
 * constructor to destructor, counted in a single locked state that loads avrt.dll for the first
 * use and frees it after the last. The lock, event, semaphore and read-write lock are thin layers
 * over kernel or critical-section calls, and FThreadSnapshot finds threads that have appeared in
 * the process since a recorded moment.
 */
#include "base/fthread.h"

#include "base/fdynlibrary.h"

#include <windows.h>

#include <avrt.h>
#include <objbase.h>
#include <tlhelp32.h>

#include <mutex>

// FLock reinterprets its own raw storage as a CRITICAL_SECTION, so too small an array would be
// overrun at initialization; this stops the build instead.
static_assert (sizeof (CRITICAL_SECTION) <= 64 && alignof (CRITICAL_SECTION) <= 16, "FLock's storage is too small");

namespace {

// Borrowed, and called on whichever thread makes or destroys a thread object.
std::atomic<IThreadObserver*> gObserver {nullptr};

// Thread priorities by level; row 0 while the process runs at
// NORMAL_PRIORITY_CLASS, row 1 for any other class.
constexpr int kPriorityTable[2][6] = {
	{THREAD_PRIORITY_IDLE, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
	 THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL},
	{THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
	 THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_TIME_CRITICAL}};

// The scheduler support of all thread objects. Thread objects are made and
// destroyed on any thread, so the state changes under one lock.
struct Mmcss
{
	typedef HANDLE (*SetCharacteristics) (LPCSTR, LPDWORD);
	typedef BOOL (*SetPriority) (HANDLE, AVRT_PRIORITY);
	typedef BOOL (*Revert) (HANDLE);

	// Guards all the fields below.
	std::mutex lock;
	HMODULE module = nullptr;
	// Counts only the acquires that found or loaded the library.
	int32 useCount = 0;
	// Stays set after one failure, so later thread objects do not try to load again.
	bool loadFailed = false;
	SetCharacteristics setCharacteristics = nullptr;
	SetPriority setPriority = nullptr;
	Revert revert = nullptr;
};

Mmcss& mmcss ()
{
	// Never destroyed: thread objects may outlive static destruction.
	static Mmcss* state = new Mmcss;
	return *state;
}

// A kernel entry point looked up at each call, since it may be missing.
FARPROC kernelEntry (const char* name)
{
	// Adds no reference to the module, so there is nothing to free.
	HMODULE kernel = GetModuleHandleA ("Kernel32");
	return kernel ? GetProcAddress (kernel, name) : nullptr;
}

// The debugger's thread-naming exception.
constexpr DWORD kThreadNamingException = 0x406D1388;

#if defined(_WIN32) && !defined(_MSC_VER)
// The guard of the naming record where the compiler has no __try: continues
// after the record, debugger or not.
LONG WINAPI dismissNamingRecord (EXCEPTION_POINTERS* info)
{
	// A vectored handler sees the exceptions of the whole process, so everything but the naming
	// record must be passed on.
	return info->ExceptionRecord->ExceptionCode == kThreadNamingException ? EXCEPTION_CONTINUE_EXECUTION
	                                                                        : EXCEPTION_CONTINUE_SEARCH;
}
#endif

// Hands the name to an attached debugger by its thread-naming convention.
void raiseNamingRecord (const char8* name, uint32 threadId)
{
	// Holds the pointer and not a copy, so the name must stay alive until the raise returns.
	const ULONG_PTR record[4] = {0x1000, reinterpret_cast<ULONG_PTR> (name), threadId, 0};
#if defined(_MSC_VER)
	// Without a debugger the exception reaches this filter, which resumes right after the raise.
	__try
	{
		RaiseException (kThreadNamingException, 0, 4, record);
	}
	__except (EXCEPTION_CONTINUE_EXECUTION)
	{
	}
#elif defined(_WIN32)
	// The 1 puts the handler ahead of those already registered. If it cannot be added, the name is
	// given up, since an unhandled raise would end the process.
	PVOID guard = AddVectoredExceptionHandler (1, dismissNamingRecord);
	if (!guard)
		return;
	RaiseException (kThreadNamingException, 0, 4, record);
	RemoveVectoredExceptionHandler (guard);
#else
	// The stand-in dismisses the naming record itself, debugger or not.
	RaiseException (kThreadNamingException, 0, 4, record);
#endif
}

} // namespace

//------------------------------------------------------------------------------
// FThread

FThread::FThread (const char8* name)
: priority (kDefaultPriority)
, affinity (-1)
, running (false)
, handle (nullptr)
, threadId (0)
, taskHandle (nullptr)
, name (name)
{
	// Only the FThread part exists at this point: a derived class is not built yet, and there is
	// no handle or thread ID. In the destructor the derived part is already gone.
	if (IThreadObserver* observer = gObserver.load ())
		observer->threadCreated (this);
	MmcssSupport::acquire ();
}

FThread::~FThread ()
{
	if (IThreadObserver* observer = gObserver.load ())
		observer->threadDestroyed (this);
	MmcssSupport::release ();
	// Gives up the handle only; it neither stops the thread nor waits for it.
	if (handle)
		CloseHandle (handle);
}

bool FThread::setPriority (int32 level)
{
	// Stored first so that start can apply a level chosen before the thread exists. Without a
	// handle the range is not checked.
	priority = level;
	if (!handle)
		return true;
	if (level < kLowestPriority || level > kHighestPriority)
		return false;
	// The same level maps differently by process class: level 3 is above normal in a normal
	// process, but plain normal in any other. The class is read at this call, so a later change of
	// it does not remap the thread.
	int row = GetPriorityClass (GetCurrentProcess ()) == NORMAL_PRIORITY_CLASS ? 0 : 1;
	return SetThreadPriority (handle, kPriorityTable[row][level]) != FALSE;
}

void FThread::hook () {}

int32 FThread::run ()
{
	return 0;
}

void FThread::start ()
{
	running = true;
	DWORD id = 0;
	// Suspended, so that the handle, the ID and the priority are in place before
	// the body runs.
	// The entry's return type is DWORD, which is 32 bits on both platforms but
	// not the same type.
	auto entry = [] (LPVOID argument) -> DWORD { return FThread::threadEntry (argument); };
	// The new thread gets a plain pointer to this object, which must therefore stay alive at least
	// until run has been entered.
	handle = CreateThread (nullptr, 0, entry, this, CREATE_SUSPENDED, &id);
	threadId = id;
	setPriority (priority);
	// If creation failed, the handle is null, the body never runs and waitForEnd returns true at
	// once.
	if (handle)
		ResumeThread (handle);
}

uint32 FThread::threadEntry (void* argument)
{
	auto* thread = static_cast<FThread*> (argument);
	// COM is set up per thread, so this pairs with CoUninitialize on the same thread. A null
	// argument asks for a single-threaded apartment.
	CoInitialize (nullptr);
	if (!thread->name.isEmpty ())
		raiseNamingRecord (thread->name.text8 (), thread->threadId);
	// run () may end the object's life (a worker abandoned by its owner frees
	// itself), so nothing below touches it.
	int32 result = thread->run ();
	CoUninitialize ();
	return static_cast<uint32> (result);
}

void FThread::terminate ()
{
	if (!handle)
		return;
	// Ends the thread where it stands: no destructors run on its stack, locks it holds stay held,
	// and CoUninitialize is skipped.
	TerminateThread (handle, 0);
	CloseHandle (handle);
	// Makes later waits return at once and keeps the destructor from closing the handle twice.
	handle = nullptr;
}

bool FThread::waitForEnd (uint32 milliseconds)
{
	// A thread that was never started or was terminated counts as ended. With 0 milliseconds the
	// call below is a mere poll.
	if (!running || !handle)
		return true;
	return WaitForSingleObject (handle, milliseconds) == WAIT_OBJECT_0;
}

bool FThread::isCurrentThread () const
{
	// False before start, when the stored ID is still 0. Windows may reuse the ID once the thread
	// has ended.
	return GetCurrentThreadId () == threadId;
}

bool FThread::setAffinity (int32 processor)
{
	// Kept even when the call fails, since setRealtime applies it again.
	affinity = processor;
	if (!handle)
		return false;
	DWORD_PTR processMask = 0;
	DWORD_PTR systemMask = 0;
	if (!GetProcessAffinityMask (GetCurrentProcess (), &processMask, &systemMask))
		return false;
	DWORD_PTR wanted;
	// Processor numbers wrap at 32, so 33 selects bit 1. The value -1 allows all processors of the
	// process, and other negative numbers are refused.
	if (processor >= 0)
		wanted = DWORD_PTR (1) << (processor % 32);
	else if (processor == -1)
		wanted = processMask;
	else
		return false;
	if ((wanted & processMask) == 0)
		return false;
	return SetThreadAffinityMask (handle, wanted) != 0;
}

bool FThread::setRealtime (bool enable, bool critical)
{
	// The scheduler calls act on the calling thread, so this belongs on the thread itself, both to
	// join and to leave. The return value tells only whether the affinity was set.
	taskHandle = MmcssSupport::setCharacteristics (enable, critical, taskHandle);
	return setAffinity (affinity);
}

void FThread::sleep (uint32 milliseconds)
{
	Sleep (milliseconds);
}

bool FThread::setProcessPriority (bool high)
{
	SetPriorityClass (GetCurrentProcess (), high ? HIGH_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS);
	return true;
}

bool FThread::setProcessPriorityBoost (bool enable)
{
	typedef BOOL (*SetBoost) (HANDLE, BOOL);
	auto setBoost = reinterpret_cast<SetBoost> (kernelEntry ("SetProcessPriorityBoost"));
	if (!setBoost)
		return false;
	// The Windows flag means "disable", hence the inversion. The return value says only that the
	// entry point exists.
	setBoost (GetCurrentProcess (), enable ? FALSE : TRUE);
	return true;
}

void FThread::setObserver (IThreadObserver* observer)
{
	// Not owned: the observer must outlive any notification that has already loaded the old
	// pointer.
	gObserver = observer;
}

//------------------------------------------------------------------------------
// MmcssSupport

void MmcssSupport::acquire ()
{
	Mmcss& s = mmcss ();
	std::lock_guard<std::mutex> guard (s.lock);
	if (!s.module)
	{
		if (s.loadFailed)
			return;
		s.module = static_cast<HMODULE> (loadSystemLibrary (u"avrt.dll"));
		if (!s.module)
		{
			s.loadFailed = true;
			return;
		}
		// Each entry may be missing on its own, so its user tests it for null.
		s.setCharacteristics =
			reinterpret_cast<Mmcss::SetCharacteristics> (GetProcAddress (s.module, "AvSetMmThreadCharacteristicsA"));
		s.setPriority = reinterpret_cast<Mmcss::SetPriority> (GetProcAddress (s.module, "AvSetMmThreadPriority"));
		s.revert = reinterpret_cast<Mmcss::Revert> (GetProcAddress (s.module, "AvRevertMmThreadCharacteristics"));
	}
	s.useCount++;
}

void MmcssSupport::release ()
{
	Mmcss& s = mmcss ();
	std::lock_guard<std::mutex> guard (s.lock);
	// With no library loaded, the matching acquire counted nothing, so there is nothing to take
	// back.
	if (!s.module)
		return;
	if (--s.useCount > 0)
		return;
	// Cleared before the library goes, so that no one reads a pointer into unloaded code. A later
	// acquire loads it again.
	s.setCharacteristics = nullptr;
	s.setPriority = nullptr;
	s.revert = nullptr;
	FreeLibrary (s.module);
	s.module = nullptr;
}

bool MmcssSupport::isAvailable ()
{
	Mmcss& s = mmcss ();
	std::lock_guard<std::mutex> guard (s.lock);
	return s.setCharacteristics && s.setPriority && s.revert;
}

HANDLE MmcssSupport::setCharacteristics (bool enable, bool critical, HANDLE previous)
{
	// The caller's thread object holds a use, so the entry points stay valid
	// once read.
	Mmcss::SetCharacteristics setCharacteristics;
	Mmcss::SetPriority setPriority;
	Mmcss::Revert revert;
	{
		// The lock covers only the copying; the system calls below run without it.
		Mmcss& s = mmcss ();
		std::lock_guard<std::mutex> guard (s.lock);
		setCharacteristics = s.setCharacteristics;
		setPriority = s.setPriority;
		revert = s.revert;
	}
	// Leaves the earlier task before joining a new one. With enable false this is all that
	// happens, and the null returned replaces the stored handle.
	if (revert && previous)
		revert (previous);
	if (!enable)
		return nullptr;
	HANDLE task = nullptr;
	if (setCharacteristics)
	{
		// Must be 0 on the first call; Windows then chooses the task index.
		DWORD taskIndex = 0;
		task = setCharacteristics ("Pro Audio", &taskIndex);
	}
	if (setPriority && task)
		setPriority (task, critical ? AVRT_PRIORITY_CRITICAL : AVRT_PRIORITY_HIGH);
	return task;
}

//------------------------------------------------------------------------------
// FLock

FLock::FLock (const char8* /*name*/)
{
	InitializeCriticalSection (reinterpret_cast<CRITICAL_SECTION*> (section));
}

FLock::~FLock ()
{
	DeleteCriticalSection (reinterpret_cast<CRITICAL_SECTION*> (section));
}

void FLock::lock ()
{
	// The owning thread may enter again, but each entry needs its own unlock on that thread.
	EnterCriticalSection (reinterpret_cast<CRITICAL_SECTION*> (section));
}

void FLock::unlock ()
{
	LeaveCriticalSection (reinterpret_cast<CRITICAL_SECTION*> (section));
}

bool FLock::trylock ()
{
	return TryEnterCriticalSection (reinterpret_cast<CRITICAL_SECTION*> (section)) != FALSE;
}

//------------------------------------------------------------------------------
// FEvent

FEvent::FEvent (const char8* name)
: handle (CreateEventA (nullptr, FALSE, FALSE, name))
{}

FEvent::~FEvent ()
{
	if (handle)
		CloseHandle (handle);
}

void FEvent::set ()
{
	// The event resets itself: one waiter gets through per set. With no one waiting it stays
	// signalled for the next wait, and two sets before a wait count as one.
	SetEvent (handle);
}

void FEvent::reset ()
{
	ResetEvent (handle);
}

void FEvent::trigger ()
{
	// Unlike set, leaves nothing behind: without a waiter at this moment the signal is lost.
	PulseEvent (handle);
}

uint32 FEvent::wait ()
{
	// Hands back the raw wait code, where 0 means signalled, unlike the bool of waitFor.
	return WaitForSingleObject (handle, INFINITE);
}

bool FEvent::waitFor (uint32 milliseconds)
{
	return WaitForSingleObject (handle, milliseconds) == WAIT_OBJECT_0;
}

//------------------------------------------------------------------------------
// FSemaphore

FSemaphore::FSemaphore (int32 initialCount)
: handle (CreateSemaphoreA (nullptr, initialCount, 0x7FFFFFFF, nullptr))
{}

FSemaphore::~FSemaphore ()
{
	if (handle)
		CloseHandle (handle);
}

bool FSemaphore::wait (int32 milliseconds)
{
	// Any negative time waits without limit, and 0 only polls. Success takes one count.
	DWORD timeout = milliseconds < 0 ? INFINITE : static_cast<DWORD> (milliseconds);
	return WaitForSingleObject (handle, timeout) == WAIT_OBJECT_0;
}

bool FSemaphore::release (int32 count)
{
	// Fails without adding anything if count is not positive or would pass the maximum.
	return ReleaseSemaphore (handle, count, nullptr) != FALSE;
}

//------------------------------------------------------------------------------
// FReadWriteLock

FReadWriteLock::FReadWriteLock ()
: mutex (CreateMutexA (nullptr, FALSE, nullptr))
, noReaders (CreateEventA (nullptr, TRUE, TRUE, nullptr))
, readers (CreateSemaphoreA (nullptr, 0, 0x7FFFFFFF, nullptr))
{}

FReadWriteLock::~FReadWriteLock ()
{
	if (mutex)
		CloseHandle (mutex);
	if (noReaders)
		CloseHandle (noReaders);
	if (readers)
		CloseHandle (readers);
}

void FReadWriteLock::beginRead ()
{
	// The semaphore's count is the number of active readers, and noReaders is signalled while it
	// is 0. The mutex protects changes to both; readers hold it only briefly, a writer for its
	// whole write.
	WaitForSingleObject (mutex, INFINITE);
	LONG previous = 0;
	ReleaseSemaphore (readers, 1, &previous);
	// Only the first reader closes the way for writers; a second one finds a previous count of 1.
	if (previous == 0)
		ResetEvent (noReaders);
	ReleaseMutex (mutex);
}

void FReadWriteLock::endRead ()
{
	const HANDLE both[2] = {mutex, readers};
	// Takes the mutex and one reader count together.
	WaitForMultipleObjects (2, both, TRUE, INFINITE);
	// The semaphore cannot be read directly: put the count back to learn what
	// was left, then take it away again.
	LONG left = 0;
	ReleaseSemaphore (readers, 1, &left);
	// Cannot block: the mutex is held and the count was just put back. With two readers, left is 1
	// and writers keep waiting; the last reader sees 0 and signals the event.
	WaitForSingleObject (readers, INFINITE);
	if (left == 0)
		SetEvent (noReaders);
	ReleaseMutex (mutex);
}

uint32 FReadWriteLock::beginWrite ()
{
	const HANDLE both[2] = {mutex, noReaders};
	// Both are taken in one step, so a waiting writer does not hold the mutex while readers still
	// need it in endRead. A thread must end its own read first, or it waits for itself.
	return WaitForMultipleObjects (2, both, TRUE, INFINITE);
}

void FReadWriteLock::endWrite ()
{
	// Must run on the thread that called beginWrite, since a mutex belongs to its thread.
	ReleaseMutex (mutex);
}

//------------------------------------------------------------------------------
// FThreadSnapshot

int32 FThreadSnapshot::enumerate (uint32 ids[kMaxThreads])
{
	// Lists the threads of the whole system, hence the process test in the loop.
	HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
	if (snapshot == INVALID_HANDLE_VALUE)
		return -1;
	THREADENTRY32 entry;
	// Thread32First fails unless the size is filled in.
	entry.dwSize = sizeof (THREADENTRY32);
	int32 n = -1;
	if (Thread32First (snapshot, &entry))
	{
		n = 0;
		DWORD self = GetCurrentProcessId ();
		// The count is tested before the next entry is fetched, so a full array ends the loop
		// without a write past it.
		do
		{
			if (entry.th32OwnerProcessID == self)
				ids[n++] = entry.th32ThreadID;
		} while (n < kMaxThreads && Thread32Next (snapshot, &entry));
	}
	CloseHandle (snapshot);
	return n;
}

bool FThreadSnapshot::takeSnapshot ()
{
	count = enumerate (threads);
	return count >= 0;
}

int32 FThreadSnapshot::findNewThreads ()
{
	uint32 current[kMaxThreads];
	int32 n = enumerate (current);
	// IDs are compared only when the number of threads has grown; a failed enumeration returns -1
	// here.
	if (n <= count || n < 1)
		return n;
	for (int32 i = 0; i < n && newCount < kMaxNewThreads; i++)
	{
		bool known = false;
		for (int32 k = 0; k < count && !known; k++)
			known = threads[k] == current[i];
		if (!known)
			newThreads[newCount++] = current[i];
	}
	return n;
}

HANDLE FThreadSnapshot::openNewThread (int32 index)
{
	if (index < 0 || index >= newCount)
		return nullptr;
	typedef HANDLE (*Open) (DWORD, BOOL, DWORD);
	auto open = reinterpret_cast<Open> (kernelEntry ("OpenThread"));
	// The caller must close the handle. Its access right allows setting properties such as the
	// priority, not waiting; it is null if the thread cannot be opened.
	return open ? open (THREAD_SET_INFORMATION, FALSE, newThreads[index]) : nullptr;
}
