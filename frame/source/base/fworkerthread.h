#pragma once
// Worker threads that run queued jobs one after another (FWorkerThread,
// FPreferWorkerThread), their locked job lists, and a fixed-capacity ring
// buffer of 4-byte values (FRingBuffer, FCallbackRingBuffer).

#include "base/fthread.h"
#include "base/tlinkedlist.h"

#include <atomic>

// A unit of work. The worker calls execute on its thread, then dispose; a job
// dropped before it ran is cancelled and disposed without execute.
class IWorkerJob
{
public:
	virtual void execute (uint32 argument) = 0;
	// The job gives itself up; it is not used again.
	virtual void dispose () = 0;
	// Asks a running job, or one about to be dropped, to finish early. May come
	// from another thread while execute runs.
	virtual void cancel () = 0;

protected:
	~IWorkerJob () = default;
};

// How owners use a worker, from any thread.
class IWorkerQueue
{
public:
	// False when the job could not be queued (it is then not disposed).
	virtual bool addJob (IWorkerJob* job, uint32 argument) = 0;
	// Stops the worker and deletes it; the owner calls this instead of delete.
	virtual void destroy () = 0;
	virtual void pause () = 0;
	virtual void resume () = 0;

protected:
	~IWorkerQueue () = default;
};

// A queued job with its argument; made and deleted by the worker.
struct FJobRecord
{
	IWorkerJob* job;
	uint32 argument;
};

// Job records under a lock; each operation takes the lock, which the owner may
// also hold around several of them (it is recursive).
class FLockedJobList
{
public:
	FLockedJobList () : listLock ("FLock") {}

	// False when no list node can be made.
	bool append (FJobRecord* record);
	bool prepend (FJobRecord* record);
	// Null when the list is empty.
	FJobRecord* takeFirst ();
	FJobRecord* takeLast ();

	ILock& getLock () { return listLock; }

private:
	TDLinkedList<FJobRecord*> records;
	FLock listLock;
};

// Job records with a key each (an FUnknown holding one reference of the list,
// or null), under a lock as FLockedJobList.
class FKeyedJobList
{
public:
	FKeyedJobList () : listLock ("FLock") {}

	// The list takes over the caller's reference to the key on success.
	bool append (FJobRecord* record, FUnknown* key);
	bool prepend (FJobRecord* record, FUnknown* key);
	// Null (and a null key) when the list is empty; the caller receives the
	// key's reference.
	FJobRecord* takeFirst (FUnknown*& key);
	FJobRecord* takeLast (FUnknown*& key);
	// The position of the key, or -1; a null key is never found.
	int32 indexOf (FUnknown* key);
	bool contains (FUnknown* key) { return indexOf (key) != -1; }
	// Moves the record with the key to the front: the result of that insertion,
	// false when the key is not queued.
	bool moveToFront (FUnknown* key);

	ILock& getLock () { return listLock; }

private:
	TDLinkedList<FJobRecord*> records;
	TDLinkedList<FUnknown*> keys;  // in step with records
	FLock listLock;
};

// Runs queued jobs in order on one thread, with urgent jobs first and pause and
// resume. The thread starts with the first job. Owned by whoever made it, who
// ends it with destroy ().
class FWorkerThread: public FThread, public IWorkerQueue
{
public:
	// A null name gives "Worker Thread"; level as FThread::setPriority.
	explicit FWorkerThread (const char8* name = nullptr, int32 priorityLevel = kDefaultPriority);
	~FWorkerThread () override;

	int32 run () override;
	// Puts the job at the front of the queue, so that it runs next.
	virtual bool addJobFirst (IWorkerJob* job, uint32 argument);

	// IWorkerQueue
	bool addJob (IWorkerJob* job, uint32 argument) override;
	// Cancels the running job and drops the queued ones (cancel, dispose). Waits
	// up to 1000 ms for the thread; a job still running then is left alone and
	// the worker frees itself on its thread once the job returns.
	void destroy () override;
	// The running job goes on; the next one waits for resume.
	void pause () override;
	void resume () override;

	// Cancels the running job, then disposes it (drop; only once its execute
	// can no longer touch it) or queues it again at the front.
	void cancelCurrent (bool drop);

private:
	FEvent workEvent;
	FEvent resumeEvent;
	FLockedJobList jobList;
	std::atomic<bool> startPending;
	std::atomic<bool> stopRequested;
	std::atomic<bool> paused;
	int32 priorityLevel;
	FJobRecord* current;  // under the job list's lock
	bool bodyEnded;       // under the job list's lock
	bool abandoned;       // under the job list's lock

	void startIfPending (bool priorityFirst);
	void runJobs ();
};

// Runs queued jobs at the lowest priority; a job may carry a key by which it
// can be moved to the front, and a key is never queued twice. Owned and ended
// as FWorkerThread.
class FPreferWorkerThread: public FThread, public IWorkerQueue
{
public:
	// A null name gives "Prefer Worker Thread".
	explicit FPreferWorkerThread (const char8* name = nullptr);
	~FPreferWorkerThread () override;

	int32 run () override;
	// Cancels the running job and drops every queued one.
	virtual void clear ();

	// False (nothing queued) when a job with the same key is queued, or the job
	// could not be queued. The worker adds its own reference to the key.
	bool addKeyedJob (IWorkerJob* job, FUnknown* key, uint32 argument);
	// Makes the job with the key the next one; true also when it is running or
	// already next; false for a key not queued.
	bool prefer (FUnknown* key);

	// IWorkerQueue
	bool addJob (IWorkerJob* job, uint32 argument) override;
	void destroy () override;
	// Asks the running job to cancel, then holds the next one until resume.
	void pause () override;
	void resume () override;

private:
	FEvent wakeEvent;
	FKeyedJobList jobList;
	std::atomic<bool> startPending;
	std::atomic<bool> stopRequested;
	std::atomic<bool> paused;
	FJobRecord* current;  // these four under the job list's lock
	FUnknown* currentKey;
	bool bodyEnded;
	bool abandoned;

	void runJobs ();
	void waitForWake ();
};

// A fixed number of 4-byte values, first in first out; holds at most capacity
// - 1 of them. One thread at a time.
class FRingBuffer
{
public:
	explicit FRingBuffer (int32 capacity);
	~FRingBuffer ();

	// Empties the buffer with room for count slots; false (capacity 0) when the
	// storage cannot be made.
	bool setCapacity (int32 count);
	// False when full.
	bool push (uint32 value);
	// False when empty.
	bool pop (uint32& value);
	// Up to count values; answers how many.
	int32 popMany (uint32* values, int32 count);
	// The slot at the read position (null without storage).
	uint32* front ();

	FRingBuffer (const FRingBuffer&) = delete;
	FRingBuffer& operator= (const FRingBuffer&) = delete;

protected:
	uint32* storage;
	int32 capacity;
	int32 writePosition;
	int32 readPosition;

	int32 advance (int32 position) const { return position + 1 >= capacity ? 0 : position + 1; }
};

// A ring buffer that hands the values left in it to a callback when drained or
// destroyed.
class FCallbackRingBuffer: public FRingBuffer
{
public:
	typedef void (*Callback) (uint32 value);

	FCallbackRingBuffer (int32 capacity, Callback callback);
	~FCallbackRingBuffer ();

	// The next value, or 0 when empty.
	uint32 popOne ();
	// Pops until empty or until a 0 comes out; the other values go to the
	// callback (or are dropped without one).
	void drain ();

private:
	Callback callback;
};
