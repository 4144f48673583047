// Critical sections, events, semaphores, mutexes and the waits on them.

#include "sync.h"

#include "crossproc.h"
#include "sync_shared.h"
#include "windows.h"
#include "winposix/testing.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include <pthread.h>

namespace winposix {

// Implements Win32 synchronisation objects and waits with one process-wide lock, waitLock, that
// guards the signal state and waiter lists. A waiting thread puts a Waiter on its own stack,
// enters it in the list of each object it waits for and sleeps on the Waiter's condition variable.
// A thread that signals an object calls wakeWaiters, which takes the objects on the sleeper's
// behalf before waking it, so no third thread can get in between. Named mutexes can also change in
// other processes, so waits that include one poll as well. Critical sections stand apart and are
// plain recursive pthread mutexes.
struct Waiter
{
	Waiter (Waitable* const* objects, DWORD count, bool all, DWORD threadId)
	: objects (objects), count (count), all (all), threadId (threadId)
	{}

	// Borrowed from the caller of waitFor, which keeps the array and a reference to each object
	// until the wait is over.
	Waitable* const* objects;
	DWORD count;
	bool all;
	DWORD threadId;
	// Set under waitLock by the thread that completed the wait; result is final by then.
	bool done = false;
	DWORD result = WAIT_FAILED;
	std::condition_variable wake;
};

std::mutex& waitLock ()
{
	static std::mutex* lock = new std::mutex;  // never destroyed: threads may wait during exit
	return *lock;
}

namespace {

// Under waitLock: takes what the wait needs when it can be satisfied now.
bool trySatisfy (Waiter& w)
{
	if (w.all)
	{
		// Nothing is taken until every object has agreed. signalledFor may already have reserved a
		// shared mutex, so when object i refuses, the ones before it are told to let go.
		for (DWORD i = 0; i < w.count; i++)
			if (!w.objects[i]->signalledFor (w.threadId))
			{
				for (DWORD j = 0; j < i; j++)
					w.objects[j]->letGo ();
				return false;
			}
		bool abandoned = false;
		// take stands on the left of the || so that it runs for each object even after one was
		// abandoned.
		for (DWORD i = 0; i < w.count; i++)
			abandoned = w.objects[i]->take (w.threadId) || abandoned;
		w.result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
		return true;
	}
	for (DWORD i = 0; i < w.count; i++)
		if (w.objects[i]->signalledFor (w.threadId))
		{
			// The lowest signalled index wins, and only that object is taken. Index 2 answers
			// WAIT_OBJECT_0 + 2, or WAIT_ABANDONED_0 + 2 when take reports an abandoned mutex.
			w.result = (w.objects[i]->take (w.threadId) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
			return true;
		}
	return false;
}

// Must run under waitLock before the Waiter leaves the stack, or the lists would keep a dangling
// pointer. std::erase also removes double entries, which occur when a wait for any object names
// one twice.
void detach (Waiter& w)
{
	for (DWORD i = 0; i < w.count; i++)
		std::erase (w.objects[i]->waiters, &w);
}

// Tries once without queueing, so a timeout of 0 only tests the objects. The lock is held from
// that try until the thread sleeps, so a signal cannot slip by between the two.
DWORD waitFor (Waitable* const* objects, DWORD count, bool all, DWORD milliseconds)
{
	std::unique_lock<std::mutex> guard (waitLock ());
	Waiter w (objects, count, all, GetCurrentThreadId ());
	if (trySatisfy (w))
		return w.result;
	if (milliseconds == 0)
		return WAIT_TIMEOUT;
	for (DWORD i = 0; i < count; i++)
		objects[i]->waiters.push_back (&w);
	auto done = [&w] { return w.done; };
	bool elsewhere = std::any_of (objects, objects + count, [] (Waitable* o) { return o->changesElsewhere (); });
	if (!elsewhere)
	{
		// The predicate absorbs spurious wakeups. When it holds, wakeWaiters has already taken the
		// objects and detached the Waiter, so only the timeout path detaches here.
		if (milliseconds == INFINITE)
			w.wake.wait (guard, done);
		else if (!w.wake.wait_for (guard, std::chrono::milliseconds (milliseconds), done))
		{
			detach (w);
			return WAIT_TIMEOUT;
		}
		return w.result;
	}
	// No other process wakes this one: it looks again every few milliseconds.
	constexpr auto kLookAgain = std::chrono::milliseconds (5);
	auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
	while (!w.wake.wait_for (guard, kLookAgain, done))
	{
		// The try comes before the deadline check, so an object that became free during the last
		// nap still counts. This thread completes its own wait here and must detach itself.
		if (trySatisfy (w))
		{
			detach (w);
			return w.result;
		}
		if (milliseconds != INFINITE && std::chrono::steady_clock::now () >= deadline)
		{
			detach (w);
			return WAIT_TIMEOUT;
		}
	}
	return w.result;
}

// Answers a reference that the caller must release, or null. Pseudo handles are tried first, then
// ordinary ones.
Waitable* retainWaitable (HANDLE handle)
{
	KernelObject* object = retainPseudoHandle (handle);
	if (!object)
		object = retainHandle (handle);
	if (!object)
		return nullptr;
	if (Waitable* waitable = dynamic_cast<Waitable*> (object))
		return waitable;
	// The object exists but cannot be waited on. The error is set after the release so that
	// nothing done there can replace it.
	object->releaseRef ();
	SetLastError (ERROR_INVALID_HANDLE);
	return nullptr;
}

// ---- Named objects ---------------------------------------------------------

struct NamedObject;

// One table serves events, semaphores and mutexes alike, so a name can belong to just one kind at
// a time.
struct NameTable
{
	std::mutex lock;
	std::unordered_map<std::u16string, NamedObject*> objects;
};

NameTable& names ()
{
	static NameTable* table = new NameTable;
	return *table;
}

// An event, semaphore or mutex. A named one stays findable while handles made
// by the create calls are open; the table holds no reference of its own.
struct NamedObject : Waitable
{
	std::u16string name;
	// Counts handles, not references: a running wait can keep the object alive after the last
	// handle is closed, but its name is free again by then.
	int handles = 0;  // under the name table's lock

	void onHandleClosed () override
	{
		if (name.empty ())
			return;
		NameTable& table = names ();
		std::lock_guard<std::mutex> guard (table.lock);
		if (--handles == 0)
		{
			auto it = table.objects.find (name);
			if (it != table.objects.end () && it->second == this)
				table.objects.erase (it);
		}
	}
};

std::u16string widen (LPCSTR text)
{
	std::u16string wide;
	// Each byte becomes the UTF-16 unit of the same value. Going through unsigned char keeps 0xE9
	// at 0x00E9 instead of sign-extending it to 0xFFE9.
	if (text)
		for (; *text; ++text)
			wide += static_cast<char16_t> (static_cast<unsigned char> (*text));
	return wide;
}

// The session's name space is the one a process uses by default: "Local\\"
// names the same object as the name without it.
std::u16string sessionName (LPCWSTR name)
{
	std::u16string text = name;
	const std::u16string local = u"Local\\";
	if (text.compare (0, local.size (), local) == 0)
		text.erase (0, local.size ());
	return text;
}

// make (name, existed) answers the new object, or null with the last error
// set; existed tells that another process has the name already.
template <class T, class Make>
HANDLE createNamed (LPCWSTR name, Make make)
{
	bool existed = false;
	if (!name || !*name)
	{
		T* object = make (std::u16string (), existed);
		if (!object)
			return nullptr;
		HANDLE handle = registerHandle (object);
		SetLastError (ERROR_SUCCESS);
		return handle;
	}
	NameTable& table = names ();
	// Held through the lookup, make and the insertion, so two threads creating the same name
	// cannot both make an object.
	std::lock_guard<std::mutex> guard (table.lock);
	std::u16string key = sessionName (name);
	auto it = table.objects.find (key);
	if (it != table.objects.end ())
	{
		// The name may belong to another kind of object, for example an event when a mutex is
		// asked for; that fails instead of handing out the wrong type.
		T* existing = dynamic_cast<T*> (it->second);
		if (!existing)
		{
			SetLastError (ERROR_INVALID_HANDLE);
			return nullptr;
		}
		// Each handle has a reference and a count of its own. A new object starts with both, so
		// only this path adds them.
		existing->retain ();
		existing->handles++;
		HANDLE handle = registerHandle (existing);
		SetLastError (ERROR_ALREADY_EXISTS);
		return handle;
	}
	T* object = make (key, existed);
	if (!object)
		return nullptr;
	object->name = key;
	object->handles = 1;
	table.objects.emplace (object->name, object);
	HANDLE handle = registerHandle (object);
	// Set on success too, since callers tell a new object from an existing one by the last error.
	SetLastError (existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
	return handle;
}

// ---- Events, semaphores, mutexes -------------------------------------------

struct EventObject : NamedObject
{
	EventObject (bool manual, bool signalled) : manual (manual), signalled (signalled) {}
	bool signalledFor (DWORD) const override { return signalled; }
	// An auto-reset event is cleared by the wait it satisfies, so one SetEvent lets a single
	// waiter through; a manual one stays signalled for all.
	bool take (DWORD) override
	{
		if (!manual)
			signalled = false;
		return false;
	}
	const bool manual;
	bool signalled;
};

struct SemaphoreObject : NamedObject
{
	SemaphoreObject (LONG count, LONG maximum) : count (count), maximum (maximum) {}
	bool signalledFor (DWORD) const override { return count > 0; }
	bool take (DWORD) override
	{
		count--;
		return false;
	}
	LONG count;
	const LONG maximum;
};

// Recursive for its owner. A named mutex is shared with the user's other
// processes (shared); a process that ends owning it abandons it. Within the
// process, a mutex whose owning thread ends stays owned (no abandoned state).
struct MutexObject : NamedObject
{
	bool signalledFor (DWORD threadId) const override
	{
		// While a thread of this process owns the mutex, only that thread passes; the other
		// processes' lock is not asked.
		if (owner != 0)
			return owner == threadId;
		// For a shared mutex, asking means trying to get the lock, as a mere look could be
		// outdated before take. A reservation lasts only within one trySatisfy, which ends it
		// through take or letGo.
		if (shared && !reserved)
			reserved = shared->tryOwn (reservedAbandoned);
		return !shared || reserved;
	}
	bool take (DWORD threadId) override
	{
		bool abandoned = false;
		if (reserved)
		{
			shared->markOwned ();
			abandoned = reservedAbandoned;
			reserved = false;
		}
		owner = threadId;
		// Each satisfied wait adds one level, so an owner that waited three times must call
		// ReleaseMutex three times.
		recursion++;
		return abandoned;
	}
	void letGo () override
	{
		if (reserved)
			shared->letGo ();
		reserved = false;
	}
	bool changesElsewhere () const override { return shared != nullptr; }

	// 0 means no thread of this process owns it.
	DWORD owner = 0;
	DWORD recursion = 0;
	// Null for a mutex without a name, which then lives in this process only.
	std::unique_ptr<SharedMutexName> shared;
	// signalledFor took the other processes' lock for a take to come.
	mutable bool reserved = false;
	mutable bool reservedAbandoned = false;
};

template <class T, class Change>
BOOL changeObject (HANDLE handle, Change change)
{
	// The reference outlasts the change even if another thread closes the handle meanwhile. As
	// guard is declared later, waitLock is released before the reference.
	Retained<T> object (retainHandleAs<T> (handle));
	if (!object)
		return FALSE;
	std::lock_guard<std::mutex> guard (waitLock ());
	return change (*object.get ());
}

HANDLE createEvent (BOOL manualReset, BOOL initialState, LPCWSTR name)
{
	return createNamed<EventObject> (name, [&] (const std::u16string&, bool&) {
		return new EventObject (manualReset, initialState);
	});
}

HANDLE createSemaphore (LONG initialCount, LONG maximumCount, LPCWSTR name)
{
	if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return createNamed<SemaphoreObject> (name, [&] (const std::u16string&, bool&) {
		return new SemaphoreObject (initialCount, maximumCount);
	});
}

HANDLE createMutex (BOOL initialOwner, LPCWSTR name)
{
	return createNamed<MutexObject> (name, [&] (const std::u16string& key, bool& existed) -> MutexObject* {
		auto* mutex = new MutexObject;
		if (!key.empty ())
		{
			// The machine's names meet every user's and session's processes.
			const std::u16string global = u"Global\\";
			std::string folder = key.compare (0, global.size (), global) == 0 ? globalObjectFolder ()
			                                                                   : crossproc::runtimeFolder ();
			mutex->shared = std::make_unique<SharedMutexName> ();
			// Without a folder the last error stays as it was; a failed open is reported as access
			// denied. Either way the half-made mutex is released before it reaches the name table.
			if (folder.empty () || !mutex->shared->open (folder, key, initialOwner, existed))
			{
				if (!folder.empty ())
					SetLastError (ERROR_ACCESS_DENIED);
				mutex->releaseRef ();
				return nullptr;
			}
		}
		// A name that another process has keeps that process's owner.
		if (initialOwner && !existed)
		{
			mutex->owner = GetCurrentThreadId ();
			mutex->recursion = 1;
		}
		return mutex;
	});
}

pthread_mutex_t* lockOf (LPCRITICAL_SECTION section)
{
	// The pthread mutex was placed into the Opaque bytes by InitializeCriticalSection, which must
	// have run before any other call on the section.
	return std::launder (reinterpret_cast<pthread_mutex_t*> (section->Opaque));
}

} // namespace

void Waitable::wakeWaiters ()
{
	if (waiters.empty ())
		return;
	// Completing a waiter detaches it from every object, this one included.
	std::vector<Waiter*> queue = waiters;
	for (Waiter* w : queue)
		if (!w->done && trySatisfy (*w))
		{
			w->done = true;
			detach (*w);
			// Notified while waitLock is held: the sleeper cannot return and destroy its condition
			// variable until this thread lets go of the lock.
			w->wake.notify_one ();
		}
}

} // namespace winposix

using namespace winposix;

// ---- Critical sections ------------------------------------------------------

static_assert (sizeof (pthread_mutex_t) <= sizeof (CRITICAL_SECTION::Opaque), "critical section storage too small");

void InitializeCriticalSection (LPCRITICAL_SECTION section)
{
	pthread_mutexattr_t attributes;
	pthread_mutexattr_init (&attributes);
	// The owner may enter a critical section again, which a default pthread mutex does not
	// promise; it must leave as often as it entered.
	pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init (new (section->Opaque) pthread_mutex_t, &attributes);
	pthread_mutexattr_destroy (&attributes);
}

BOOL InitializeCriticalSectionAndSpinCount (LPCRITICAL_SECTION section, DWORD)
{
	InitializeCriticalSection (section);
	return TRUE;
}

void DeleteCriticalSection (LPCRITICAL_SECTION section) { pthread_mutex_destroy (lockOf (section)); }
void EnterCriticalSection (LPCRITICAL_SECTION section) { pthread_mutex_lock (lockOf (section)); }
void LeaveCriticalSection (LPCRITICAL_SECTION section) { pthread_mutex_unlock (lockOf (section)); }
BOOL TryEnterCriticalSection (LPCRITICAL_SECTION section) { return pthread_mutex_trylock (lockOf (section)) == 0; }

// ---- Events -----------------------------------------------------------------

HANDLE CreateEventA (LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
	// wide stays alive through the call. A null name is passed on as null, not as an empty string.
	std::u16string wide = widen (name);
	return createEvent (manualReset, initialState, name ? wide.c_str () : nullptr);
}

HANDLE CreateEventW (LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
	return createEvent (manualReset, initialState, name);
}

BOOL SetEvent (HANDLE event)
{
	return changeObject<EventObject> (event, [] (EventObject& e) {
		e.signalled = true;
		e.wakeWaiters ();
		return TRUE;
	});
}

BOOL ResetEvent (HANDLE event)
{
	return changeObject<EventObject> (event, [] (EventObject& e) {
		e.signalled = false;
		return TRUE;
	});
}

BOOL PulseEvent (HANDLE event)
{
	return changeObject<EventObject> (event, [] (EventObject& e) {
		e.signalled = true;
		// Waiters that can be satisfied are completed inside this call, so clearing the signal
		// afterwards does not take it back from them.
		e.wakeWaiters ();
		e.signalled = false;
		return TRUE;
	});
}

// ---- Semaphores ---------------------------------------------------------------

HANDLE CreateSemaphoreA (LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
	std::u16string wide = widen (name);
	return createSemaphore (initialCount, maximumCount, name ? wide.c_str () : nullptr);
}

HANDLE CreateSemaphoreW (LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
	return createSemaphore (initialCount, maximumCount, name);
}

BOOL ReleaseSemaphore (HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
	return changeObject<SemaphoreObject> (semaphore, [&] (SemaphoreObject& s) {
		if (releaseCount <= 0)
		{
			SetLastError (ERROR_INVALID_PARAMETER);
			return FALSE;
		}
		// Compared by subtraction because count + releaseCount could overflow a LONG. With maximum
		// 5 and count 3, releasing 3 fails as 3 > 2, and nothing is added.
		if (releaseCount > s.maximum - s.count)
		{
			SetLastError (ERROR_TOO_MANY_POSTS);
			return FALSE;
		}
		if (previousCount)
			*previousCount = s.count;
		s.count += releaseCount;
		s.wakeWaiters ();
		return TRUE;
	});
}

// ---- Mutexes ------------------------------------------------------------------

HANDLE CreateMutexA (LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
	std::u16string wide = widen (name);
	return createMutex (initialOwner, name ? wide.c_str () : nullptr);
}

HANDLE CreateMutexW (LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name)
{
	return createMutex (initialOwner, name);
}

BOOL ReleaseMutex (HANDLE mutex)
{
	DWORD self = GetCurrentThreadId ();
	return changeObject<MutexObject> (mutex, [self] (MutexObject& m) {
		if (m.owner != self)
		{
			SetLastError (ERROR_NOT_OWNER);
			return FALSE;
		}
		if (--m.recursion == 0)
		{
			m.owner = 0;
			// The other processes' lock is given up before the waiters are tried, since their
			// signalledFor has to win it anew.
			if (m.shared)
				m.shared->release ();
			m.wakeWaiters ();
		}
		return TRUE;
	});
}

// ---- Waits ----------------------------------------------------------------------

DWORD WaitForSingleObject (HANDLE handle, DWORD milliseconds)
{
	Retained<Waitable> object (retainWaitable (handle));
	if (!object)
		return WAIT_FAILED;
	Waitable* objects[1] = {object.get ()};
	return waitFor (objects, 1, false, milliseconds);
}

DWORD WaitForMultipleObjects (DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
	if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return WAIT_FAILED;
	}
	Waitable* objects[MAXIMUM_WAIT_OBJECTS];
	DWORD retained = 0;
	// Releases only the first retained objects, so it is also right when the loop below stops
	// halfway at a bad handle.
	auto releaseAll = [&] {
		for (DWORD i = 0; i < retained; i++)
			objects[i]->releaseRef ();
	};
	for (; retained < count; retained++)
	{
		objects[retained] = retainWaitable (handles[retained]);
		if (!objects[retained])
		{
			releaseAll ();
			return WAIT_FAILED;
		}
	}
	// Taking one object twice in a single all-or-nothing step has no meaning.
	if (waitAll)
		for (DWORD i = 0; i < count; i++)
			for (DWORD j = i + 1; j < count; j++)
				if (objects[i] == objects[j])
				{
					releaseAll ();
					SetLastError (ERROR_INVALID_PARAMETER);
					return WAIT_FAILED;
				}
	DWORD result = waitFor (objects, count, waitAll, milliseconds);
	releaseAll ();
	return result;
}

namespace winposix::testing {

int waitingThreads (HANDLE object)
{
	Retained<Waitable> waitable (retainWaitable (object));
	if (!waitable)
		return -1;
	// The list changes under waitLock, so its size is read under it. A handle that cannot be
	// waited on gave -1 above.
	std::lock_guard<std::mutex> guard (waitLock ());
	return static_cast<int> (waitable->waiters.size ());
}

} // namespace winposix::testing
