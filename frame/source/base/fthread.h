#pragma once
// FThread, a named operating-system thread with one virtual body, and the
// framework's locks and primitives: ILock and FLock, FGuard, FEvent,
// FSemaphore, FReadWriteLock and FThreadSnapshot.

#include "base/fstring.h"

#include <atomic>

typedef void* HANDLE;

class FThread;

// Told of every thread object made and destroyed, on the thread that does it.
class IThreadObserver
{
public:
	virtual void threadCreated (FThread* thread) = 0;
	virtual void threadDestroyed (FThread* thread) = 0;

protected:
	~IThreadObserver () = default;
};

// One operating-system thread running run () once. Not an FObject: the owner
// creates it, starts it once, ends the thread (waitForEnd or terminate) and
// then deletes it; the destructor neither stops nor waits for the thread.
// Only the owner's thread calls the non-static operations, except
// isCurrentThread and setRealtime (called from inside run ()).
class FThread
{
public:
	// Priority levels of setPriority.
	enum
	{
		kLowestPriority = 0,
		kDefaultPriority = 2,
		kHighestPriority = 5
	};

	explicit FThread (const char8* name);
	virtual ~FThread ();

	// Stores the level; true without a thread (start applies it). A level
	// outside 0..5 is kept but answers false; otherwise it is mapped by the
	// process's priority class and applied to the thread.
	virtual bool setPriority (int32 level);
	virtual void hook ();
	// The thread's body; answers its exit code.
	virtual int32 run ();

	// Creates the thread suspended, applies the stored level and resumes it.
	// A failed creation leaves no handle and is not reported.
	void start ();
	// Kills the thread, closes the handle. (The stand-in cannot stop a thread:
	// it is only marked ended and runs on.)
	void terminate ();
	// True when the thread ended within the time (0xFFFFFFFF: no limit), and at
	// once when it was never started or has no handle.
	bool waitForEnd (uint32 milliseconds);
	bool isCurrentThread () const;
	HANDLE getHandle () const { return handle; }
	// processor: an index (taken modulo 32) or -1 for every processor of the
	// process. Stored even when the binding fails or there is no thread yet.
	bool setAffinity (int32 processor);
	// Gives the calling thread the "Pro Audio" scheduling characteristics (or
	// removes them), then re-applies the affinity and answers that result.
	bool setRealtime (bool enable, bool critical);

	static void sleep (uint32 milliseconds);
	static bool setProcessPriority (bool high);
	// False when the kernel does not offer SetProcessPriorityBoost.
	static bool setProcessPriorityBoost (bool enable);
	static void setObserver (IThreadObserver* observer);

	FThread (const FThread&) = delete;
	FThread& operator= (const FThread&) = delete;

protected:
	int32 priority;
	int32 affinity;
	std::atomic<bool> running;
	HANDLE handle;
	std::atomic<uint32> threadId;  // read by isCurrentThread on any thread
	HANDLE taskHandle;             // of the multimedia class scheduler
	String name;

private:
	static uint32 threadEntry (void* argument);
};

// The multimedia class scheduler ("avrt.dll"): loaded by the first thread
// object, freed with the last; a failed load is not tried again.
class MmcssSupport
{
public:
	static void acquire ();
	static void release ();
	static bool isAvailable ();
	// Reverts previous (when set) and, when enabling, gives the calling thread
	// the "Pro Audio" characteristics; answers the new task handle or null.
	static HANDLE setCharacteristics (bool enable, bool critical, HANDLE previous);
};

// A lock without reference count.
class ILock
{
public:
	virtual void lock () = 0;
	virtual void unlock () = 0;
	// True when taken without waiting, also by the thread that holds it already.
	virtual bool trylock () = 0;

protected:
	~ILock () = default;
};

// The framework's lock: recursive for its holder (which releases it as often as
// it took it), no time-out. The name is not kept.
class FLock: public ILock
{
public:
	explicit FLock (const char8* name = "FLock");
	virtual ~FLock ();

	void lock () override;
	void unlock () override;
	bool trylock () override;

	FLock (const FLock&) = delete;
	FLock& operator= (const FLock&) = delete;

private:
	// Room for the platform's critical section, which this header does not include.
	alignas (16) unsigned char section[64];
};

// Holds a lock for its scope.
class FGuard
{
public:
	explicit FGuard (ILock& lock) : lock (&lock) { lock.lock (); }
	~FGuard () { lock->unlock (); }

	FGuard (const FGuard&) = delete;
	FGuard& operator= (const FGuard&) = delete;

private:
	ILock* lock;
};

// An auto-reset event, not signalled at first.
class FEvent
{
public:
	explicit FEvent (const char8* name = nullptr);
	~FEvent ();

	void set ();
	void reset ();
	// Releases a thread waiting at this instant, if any, and leaves the event reset.
	void trigger ();
	// Waits without limit; the platform's wait result.
	uint32 wait ();
	// True only when the event was signalled within the time (not on time-out or
	// a failed wait).
	bool waitFor (uint32 milliseconds);

	FEvent (const FEvent&) = delete;
	FEvent& operator= (const FEvent&) = delete;

private:
	HANDLE handle;
};

// A counting semaphore (maximum 0x7FFFFFFF).
class FSemaphore
{
public:
	explicit FSemaphore (int32 initialCount = 0);
	~FSemaphore ();

	bool isValid () const { return handle != nullptr; }
	// True only when a count was taken; a negative time waits without limit.
	bool wait (int32 milliseconds);
	bool release (int32 count = 1);

	FSemaphore (const FSemaphore&) = delete;
	FSemaphore& operator= (const FSemaphore&) = delete;

private:
	HANDLE handle;
};

// Any number of readers, or one writer who waits until the last reader left.
// A writer's mutex keeps new readers out while it writes.
class FReadWriteLock
{
public:
	FReadWriteLock ();
	~FReadWriteLock ();

	bool isValid () const { return mutex && noReaders && readers; }
	void beginRead ();
	void endRead ();
	// The platform's wait result.
	uint32 beginWrite ();
	void endWrite ();

	FReadWriteLock (const FReadWriteLock&) = delete;
	FReadWriteLock& operator= (const FReadWriteLock&) = delete;

private:
	HANDLE mutex;
	HANDLE noReaders;  // manual-reset, signalled while no reader is inside
	HANDLE readers;    // semaphore counting the readers
};

// Finds the threads that appeared in the process since a snapshot.
class FThreadSnapshot
{
public:
	enum
	{
		kMaxThreads = 256,
		kMaxNewThreads = 32
	};

	FThreadSnapshot () : count (0), newCount (0) {}

	// The IDs of the process's threads, at most 256; -1 when none can be read.
	static int32 enumerate (uint32 ids[kMaxThreads]);
	bool takeSnapshot ();
	// Records (at most 32 in all) the threads not in the snapshot; answers the
	// current thread count.
	int32 findNewThreads ();
	// A handle (THREAD_SET_INFORMATION) to a recorded new thread, or null. The
	// caller closes it.
	HANDLE openNewThread (int32 index);

private:
	uint32 threads[kMaxThreads];
	int32 count;
	uint32 newThreads[kMaxNewThreads];
	int32 newCount;
};
