#include "base/fworkerthread.h"

namespace {

// How long destroy () waits for the worker's thread to end.
constexpr uint32 kStopTimeout = 1000;

} // namespace

//------------------------------------------------------------------------------
// FLockedJobList

bool FLockedJobList::append (FJobRecord* record)
{
	FGuard guard (listLock);
	return records.add (record);
}

bool FLockedJobList::prepend (FJobRecord* record)
{
	FGuard guard (listLock);
	return records.prepend (record);
}

FJobRecord* FLockedJobList::takeFirst ()
{
	FGuard guard (listLock);
	return records.removeFirst ();
}

FJobRecord* FLockedJobList::takeLast ()
{
	FGuard guard (listLock);
	return records.removeLast ();
}

//------------------------------------------------------------------------------
// FKeyedJobList

bool FKeyedJobList::append (FJobRecord* record, FUnknown* key)
{
	FGuard guard (listLock);
	if (!records.add (record))
		return false;
	if (!keys.add (key))
	{
		records.removeLast ();
		return false;
	}
	return true;
}

bool FKeyedJobList::prepend (FJobRecord* record, FUnknown* key)
{
	FGuard guard (listLock);
	if (!records.prepend (record))
		return false;
	if (!keys.prepend (key))
	{
		records.removeFirst ();
		return false;
	}
	return true;
}

FJobRecord* FKeyedJobList::takeFirst (FUnknown*& key)
{
	FGuard guard (listLock);
	key = keys.removeFirst ();
	return records.removeFirst ();
}

FJobRecord* FKeyedJobList::takeLast (FUnknown*& key)
{
	FGuard guard (listLock);
	key = keys.removeLast ();
	return records.removeLast ();
}

int32 FKeyedJobList::indexOf (FUnknown* key)
{
	if (!key)
		return -1;
	FGuard guard (listLock);
	return keys.indexOf (key);
}

bool FKeyedJobList::moveToFront (FUnknown* key)
{
	FGuard guard (listLock);
	int32 index = indexOf (key);
	if (index < 0)
		return false;
	if (index == 0)
		return true;
	FJobRecord* record = records.at (index);
	// Insert before removing, so that a failed insertion loses nothing.
	if (!prepend (record, key))
		return false;
	records.removeAt (index + 1);
	keys.removeAt (index + 1);
	return true;
}

//------------------------------------------------------------------------------
// FWorkerThread

FWorkerThread::FWorkerThread (const char8* name, int32 priorityLevel)
: FThread (name ? name : "Worker Thread")
, startPending (true)
, stopRequested (false)
, paused (false)
, priorityLevel (priorityLevel)
, current (nullptr)
, bodyEnded (false)
, abandoned (false)
{
	setPriority (priorityLevel);  // no thread yet: only kept
}

FWorkerThread::~FWorkerThread () {}

bool FWorkerThread::addJob (IWorkerJob* job, uint32 argument)
{
	FJobRecord* record = new (std::nothrow) FJobRecord {job, argument};
	if (!record || !jobList.append (record))
	{
		delete record;
		return false;
	}
	startIfPending (false);
	workEvent.set ();
	return true;
}

bool FWorkerThread::addJobFirst (IWorkerJob* job, uint32 argument)
{
	FJobRecord* record = new (std::nothrow) FJobRecord {job, argument};
	if (!record || !jobList.prepend (record))
	{
		delete record;
		return false;
	}
	startIfPending (true);
	workEvent.set ();
	return true;
}

void FWorkerThread::startIfPending (bool priorityFirst)
{
	if (!startPending.exchange (false))
		return;
	if (priorityFirst)
	{
		setPriority (priorityLevel);
		start ();
	}
	else
	{
		start ();
		setPriority (priorityLevel);
	}
}

void FWorkerThread::pause ()
{
	if (!paused)
	{
		resumeEvent.reset ();
		paused = true;
	}
}

void FWorkerThread::resume ()
{
	if (paused)
	{
		paused = false;
		resumeEvent.set ();
	}
}

void FWorkerThread::cancelCurrent (bool drop)
{
	FGuard guard (jobList.getLock ());
	if (!current)
		return;
	current->job->cancel ();
	if (drop || !jobList.prepend (current))
	{
		current->job->dispose ();
		delete current;
	}
	// The worker finds no record when execute returns, so it disposes nothing.
	current = nullptr;
}

int32 FWorkerThread::run ()
{
	runJobs ();
	bool freeSelf;
	{
		FGuard guard (jobList.getLock ());
		bodyEnded = true;
		freeSelf = abandoned;
	}
	if (freeSelf)
		delete this;  // destroy () has given up waiting; nothing else refers to us
	return 0;
}

void FWorkerThread::runJobs ()
{
	if (stopRequested)
		return;
	for (;;)
	{
		if (paused && !stopRequested)
			resumeEvent.wait ();

		FJobRecord* record;
		{
			FGuard guard (jobList.getLock ());
			record = jobList.takeFirst ();
			current = record;
		}

		if (!record)
		{
			if (stopRequested)
				return;
			workEvent.wait ();
		}
		else
		{
			// cancelCurrent (drop) may free the record while the job runs.
			IWorkerJob* job = record->job;
			job->execute (record->argument);
			{
				FGuard guard (jobList.getLock ());
				if (current)
				{
					current->job->dispose ();
					delete current;
					current = nullptr;
				}
			}
			if (paused)
			{
				if (stopRequested)
					return;
				resumeEvent.wait ();
			}
		}

		if (stopRequested)
			return;
	}
}

void FWorkerThread::destroy ()
{
	{
		FGuard guard (jobList.getLock ());
		stopRequested = true;
		paused = false;
		if (current)
			current->job->cancel ();
		while (FJobRecord* record = jobList.takeFirst ())
		{
			record->job->cancel ();
			record->job->dispose ();
			delete record;
		}
	}
	workEvent.set ();
	resumeEvent.set ();

	if (!waitForEnd (kStopTimeout))
	{
		// No thread can be killed safely, and the running job must not be
		// disposed under it: the body disposes it when execute returns, and
		// then frees the worker.
		FGuard guard (jobList.getLock ());
		if (!bodyEnded)
		{
			abandoned = true;
			return;
		}
	}
	delete this;
}

//------------------------------------------------------------------------------
// FPreferWorkerThread

FPreferWorkerThread::FPreferWorkerThread (const char8* name)
: FThread (name ? name : "Prefer Worker Thread")
, startPending (true)
, stopRequested (false)
, paused (false)
, current (nullptr)
, currentKey (nullptr)
, bodyEnded (false)
, abandoned (false)
{}

FPreferWorkerThread::~FPreferWorkerThread () {}

bool FPreferWorkerThread::addKeyedJob (IWorkerJob* job, FUnknown* key, uint32 argument)
{
	FJobRecord* record = new (std::nothrow) FJobRecord {job, argument};
	if (!record)
		return false;
	{
		// The look-up and the insertion are one step, so that two threads
		// cannot queue the same key.
		FGuard guard (jobList.getLock ());
		if (key && jobList.contains (key))
		{
			delete record;
			return false;
		}
		if (key)
			key->addRef ();
		if (!jobList.append (record, key))
		{
			if (key)
				key->release ();
			delete record;
			return false;
		}
	}
	if (startPending.exchange (false))
	{
		setPriority (kLowestPriority);
		start ();
	}
	bool idle;
	{
		FGuard guard (jobList.getLock ());
		idle = !paused && !current;
	}
	if (idle)
		wakeEvent.set ();
	return true;
}

bool FPreferWorkerThread::addJob (IWorkerJob* job, uint32 argument)
{
	return addKeyedJob (job, nullptr, argument);
}

bool FPreferWorkerThread::prefer (FUnknown* key)
{
	if (!key)
		return false;  // unkeyed jobs cannot be asked for
	FGuard guard (jobList.getLock ());
	if (currentKey == key)
		return true;
	return jobList.moveToFront (key);
}

void FPreferWorkerThread::pause ()
{
	// Paused is set before the running job is cancelled: a job that returns
	// at once must find the worker paused, or the next job would start.
	FGuard guard (jobList.getLock ());
	paused = true;
	if (current)
		current->job->cancel ();
}

void FPreferWorkerThread::resume ()
{
	if (paused)
	{
		paused = false;
		wakeEvent.set ();
	}
}

void FPreferWorkerThread::clear ()
{
	paused = false;
	{
		FGuard guard (jobList.getLock ());
		if (current)
			current->job->cancel ();  // the worker disposes it when it returns
		if (currentKey)
		{
			currentKey->release ();
			currentKey = nullptr;
		}
		FUnknown* key;
		while (FJobRecord* record = jobList.takeFirst (key))
		{
			record->job->cancel ();
			record->job->dispose ();
			if (key)
				key->release ();
			delete record;
		}
	}
	wakeEvent.set ();
}

int32 FPreferWorkerThread::run ()
{
	runJobs ();
	bool freeSelf;
	{
		FGuard guard (jobList.getLock ());
		bodyEnded = true;
		freeSelf = abandoned;
	}
	if (freeSelf)
		delete this;  // destroy () has given up waiting; nothing else refers to us
	return 0;
}

void FPreferWorkerThread::waitForWake ()
{
	wakeEvent.wait ();
	wakeEvent.reset ();
}

void FPreferWorkerThread::runJobs ()
{
	if (stopRequested)
		return;
	for (;;)
	{
		if (paused)
			waitForWake ();

		FJobRecord* record;
		{
			FGuard guard (jobList.getLock ());
			FUnknown* key;
			record = jobList.takeFirst (key);
			current = record;
			currentKey = key;
		}

		if (!record)
		{
			// The wake that destroy () gave may have been used up by the wait
			// of a paused worker.
			if (stopRequested)
				return;
			waitForWake ();
		}
		else
		{
			IWorkerJob* job = record->job;
			job->execute (record->argument);
			// The job stops being the running one before it is disposed, so that
			// pause, clear and destroy never cancel a disposed job.
			FUnknown* key;
			{
				FGuard guard (jobList.getLock ());
				current = nullptr;
				key = currentKey;
				currentKey = nullptr;
			}
			job->dispose ();
			delete record;
			if (key)
				key->release ();
			if (paused)
				waitForWake ();
		}

		if (stopRequested)
			return;
	}
}

void FPreferWorkerThread::destroy ()
{
	{
		FGuard guard (jobList.getLock ());
		stopRequested = true;
		paused = false;
		if (current)
			current->job->cancel ();
		if (currentKey)
		{
			currentKey->release ();
			currentKey = nullptr;
		}
		FUnknown* key;
		while (FJobRecord* record = jobList.takeFirst (key))
		{
			record->job->cancel ();
			record->job->dispose ();
			if (key)
				key->release ();
			delete record;
		}
	}
	wakeEvent.set ();

	if (!waitForEnd (kStopTimeout))
	{
		// As FWorkerThread::destroy: the running job is left to finish.
		FGuard guard (jobList.getLock ());
		if (!bodyEnded)
		{
			abandoned = true;
			return;
		}
	}
	delete this;
}

//------------------------------------------------------------------------------
// FRingBuffer

FRingBuffer::FRingBuffer (int32 capacity)
: storage (nullptr)
, capacity (0)
, writePosition (0)
, readPosition (0)
{
	setCapacity (capacity);
}

FRingBuffer::~FRingBuffer ()
{
	delete[] storage;
}

bool FRingBuffer::setCapacity (int32 count)
{
	delete[] storage;
	storage = nullptr;
	capacity = 0;
	writePosition = readPosition = 0;
	if (count > 0)
	{
		storage = new (std::nothrow) uint32[count];
		if (!storage)
			return false;
		capacity = count;
	}
	return true;
}

bool FRingBuffer::push (uint32 value)
{
	if (capacity < 1)
		return false;
	int32 next = advance (writePosition);
	if (next == readPosition)
		return false;
	storage[writePosition] = value;
	writePosition = next;
	return true;
}

bool FRingBuffer::pop (uint32& value)
{
	if (readPosition == writePosition)
		return false;
	value = storage[readPosition];
	readPosition = advance (readPosition);
	return true;
}

int32 FRingBuffer::popMany (uint32* values, int32 count)
{
	int32 n = 0;
	while (n < count && pop (values[n]))
		n++;
	return n;
}

uint32* FRingBuffer::front ()
{
	return storage ? storage + readPosition : nullptr;
}

//------------------------------------------------------------------------------
// FCallbackRingBuffer

FCallbackRingBuffer::FCallbackRingBuffer (int32 capacity, Callback callback)
: FRingBuffer (capacity)
, callback (callback)
{}

FCallbackRingBuffer::~FCallbackRingBuffer ()
{
	drain ();
}

uint32 FCallbackRingBuffer::popOne ()
{
	uint32 value = 0;
	return pop (value) ? value : 0;
}

void FCallbackRingBuffer::drain ()
{
	uint32 value;
	while (pop (value) && value != 0)
		if (callback)
			callback (value);
}
