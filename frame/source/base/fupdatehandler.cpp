#include "base/fupdatehandler.h"

#include "base/fsingleton.h"
#include "base/tarray.h"
#include "base/tlinkedlist.h"

#include <atomic>
#include <cstdint>

const FUID IUpdateManager::iid (0x030B780C, 0xD6E6418D, 0x8CE00BC2, 0x09C834D4);

namespace {

// The message by which an object announces its destruction; its changeDone is
// not called after it.
constexpr int32 kObjectDestroyed = 2;

} // namespace

namespace Update {

// One dependent of one object.
struct UDependency
{
	FUnknown* object = nullptr;
	IDependent* dependent = nullptr;

	bool operator== (const UDependency& other) const
	{
		return object == other.object && dependent == other.dependent;
	}
};

// Records are ordered by the object's full address alone, so the records of
// one object stand together in the order they were added.
struct DependencyOrder
{
	static int32 compare (const UDependency& a, const UDependency& b)
	{
		return TCompare<FUnknown*>::compare (a.object, b.object);
	}
};

// One deferred change.
struct UDeferedChange
{
	FUnknown* object = nullptr;
	int32 message = 0;

	bool operator== (const UDeferedChange& other) const
	{
		return object == other.object && message == other.message;
	}
};

// One running delivery. removeDependent blanks entries under the handler's lock
// while the delivering thread reads them without it.
struct UUpdateData
{
	FUnknown* object = nullptr;
	std::atomic<IDependent*>* dependents = nullptr;  // owned by the delivery
	int32 count = 0;

	// Each delivery has its own array, which identifies its record.
	bool operator== (const UUpdateData& other) const { return dependents == other.dependents; }
};

using Bucket = TOrderedArray<UDependency, DependencyOrder>;

struct UDependencyTable
{
	Bucket buckets[256];  // empty, grow step 10
	TLinkedList<UDeferedChange> deferredChanges;
	TLinkedList<UUpdateData> updatesInProgress;

	// Bits 12 to 19 of the address.
	Bucket& bucketOf (FUnknown* object) { return buckets[(reinterpret_cast<uintptr_t> (object) >> 12) & 0xFF]; }

	// The position of the object's first record in its bucket, or -1.
	int32 firstRecord (FUnknown* object) { return bucketOf (object).indexOf (UDependency {object, nullptr}); }

	// The number of the object's records from first on.
	int32 recordCount (Bucket& bucket, int32 first, FUnknown* object)
	{
		int32 n = 0;
		while (first >= 0 && first + n < bucket.getCount () && bucket.at (first + n).object == object)
			n++;
		return n;
	}

	void cancel (FUnknown* object)
	{
		for (int32 i = 0; i < deferredChanges.getCount ();)
		{
			if (deferredChanges.at (i).object == object)
				deferredChanges.removeAt (i);
			else
				i++;
		}
	}

	bool isDelivering (FUnknown* object)
	{
		for (TLinkedListIterator<UUpdateData> it (updatesInProgress); !it.done ();)
			if (it.next ().object == object)
				return true;
		return false;
	}
};

} // namespace Update

using namespace Update;

namespace {

// The pointer under which an object is recorded; null when it does not answer.
FUnknown* canonicalOf (FUnknown* object)
{
	if (!object)
		return nullptr;
	FUnknown* unknown = nullptr;
	if (object->queryInterface (FUnknown::iid, reinterpret_cast<void**> (&unknown)) != kResultOk || !unknown)
		return nullptr;
	unknown->release ();
	return unknown;
}

// Objects that are FObjects hear that their change has been delivered.
void tellChangeDone (FUnknown* object, int32 message)
{
	if (message == kObjectDestroyed)
		return;
	FObject* fobject = nullptr;
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&fobject)) != kResultOk || !fobject)
		return;
	fobject->release ();
	fobject->changeDone (message);
}

} // namespace

//------------------------------------------------------------------------------

UpdateHandler::UpdateHandler ()
: lock ("FLock")
, table (new (std::nothrow) UDependencyTable)
{
	if (!FObject::getUpdateHandler ())
		FObject::setUpdateHandler (static_cast<IUpdateHandler*> (this));
}

UpdateHandler::~UpdateHandler ()
{
	if (FObject::getUpdateHandler () == static_cast<IUpdateHandler*> (this))
		FObject::setUpdateHandler (nullptr);
	delete table;  // deferred changes go undelivered
}

UpdateHandler* UpdateHandler::instance (bool create)
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<UpdateHandler> (theInstance, create);
}

tresult UpdateHandler::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IUpdateHandler::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUpdateHandler*> (this);
		return kResultOk;
	}
	if (iid && IUpdateManager::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUpdateManager*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult UpdateHandler::addDependent (FUnknown* object, IDependent* dependent)
{
	FUnknown* key = canonicalOf (object);
	if (!key || !dependent)
		return kResultFalse;
	if (!table)
		return kResultFailed;
	FGuard guard (lock);
	// Ordered insertion puts it after the object's records already there.
	return table->bucketOf (key).add (UDependency {key, dependent}) ? kResultOk : kResultFalse;
}

tresult UpdateHandler::removeDependent (FUnknown* object, IDependent* dependent)
{
	FUnknown* key = canonicalOf (object);
	if (!key && !dependent)
		return kResultFalse;
	if (!table)
		return kResultFailed;
	FGuard guard (lock);

	// A running delivery must not call the dependent any more.
	if (dependent)
	{
		for (TLinkedListIterator<UUpdateData> it (table->updatesInProgress); !it.done ();)
		{
			UUpdateData& delivery = it.next ();
			if (key && delivery.object != key)
				continue;
			for (int32 i = 0; i < delivery.count; i++)
				if (delivery.dependents[i].load (std::memory_order_relaxed) == dependent)
					delivery.dependents[i].store (nullptr, std::memory_order_relaxed);
		}
	}

	if (!key)
	{
		for (Bucket& bucket : table->buckets)
			for (int32 i = 0; i < bucket.getCount ();)
			{
				if (bucket.at (i).dependent == dependent)
					bucket.removeAt (i);
				else
					i++;
			}
		return kResultOk;
	}

	Bucket& bucket = table->bucketOf (key);
	int32 first = table->firstRecord (key);
	if (first < 0)
	{
		table->cancel (key);
	}
	else if (!dependent)
	{
		bucket.removeRange (first, first + table->recordCount (bucket, first, key) - 1);
		table->cancel (key);
	}
	else
	{
		bool others = false;
		for (int32 i = first; i < bucket.getCount () && bucket.at (i).object == key;)
		{
			if (bucket.at (i).dependent == dependent)
				bucket.removeAt (i);
			else
			{
				others = true;
				i++;
			}
		}
		if (!others)
			table->cancel (key);
	}
	return kResultOk;
}

tresult UpdateHandler::triggerUpdates (FUnknown* object, int32 message)
{
	FUnknown* key = canonicalOf (object);
	if (!key)
		return kResultFalse;
	if (!table)
		return kResultFailed;

	// The dependents are copied, so that they may add, remove, trigger and
	// flush freely while they are called.
	UUpdateData delivery {key, nullptr, 0};
	bool failed = false;
	lock.lock ();
	Bucket& bucket = table->bucketOf (key);
	int32 first = table->firstRecord (key);
	int32 n = table->recordCount (bucket, first, key);
	if (n > 0)
	{
		delivery.dependents = new (std::nothrow) std::atomic<IDependent*>[n];
		if (delivery.dependents)
		{
			for (int32 i = 0; i < n; i++)
				delivery.dependents[i].store (bucket.at (first + i).dependent, std::memory_order_relaxed);
			delivery.count = n;
			if (!table->updatesInProgress.add (delivery))
			{
				delete[] delivery.dependents;
				delivery.dependents = nullptr;
			}
		}
		failed = delivery.dependents == nullptr;
	}
	lock.unlock ();

	if (delivery.dependents)
	{
		for (int32 i = 0; i < delivery.count; i++)
			if (IDependent* dependent = delivery.dependents[i].load (std::memory_order_relaxed))
				dependent->update (key, message);

		lock.lock ();
		table->updatesInProgress.remove (delivery);
		lock.unlock ();
		delete[] delivery.dependents;
	}

	tellChangeDone (key, message);
	if (failed)
		return kResultFailed;
	return n > 0 ? kResultOk : kResultFalse;
}

tresult UpdateHandler::deferUpdates (FUnknown* object, int32 message)
{
	FUnknown* key = canonicalOf (object);
	if (!key)
		return kResultFalse;
	if (!table)
		return kResultFailed;
	FGuard guard (lock);
	if (table->firstRecord (key) < 0)
	{
		// Nobody to tell later: the object hears at once (under the lock, which
		// its changeDone may take again).
		tellChangeDone (key, message);
		return kResultOk;
	}
	UDeferedChange change {key, message};
	if (table->deferredChanges.contains (change))
		return kResultOk;
	return table->deferredChanges.add (change) ? kResultOk : kResultFailed;
}

tresult UpdateHandler::cancelUpdates (FUnknown* object)
{
	FUnknown* key = canonicalOf (object);
	if (!key)
		return kResultFalse;
	if (!table)
		return kResultFailed;
	FGuard guard (lock);
	table->cancel (key);
	return kResultOk;
}

tresult UpdateHandler::flushDeferredChanges (FUnknown* object)
{
	FUnknown* key = canonicalOf (object);
	if ((object && !key) || !table)
		return kResultOk;

	// Changes of an object whose own delivery is running (further up this
	// thread's stack, or on another thread) wait for a later flush.
	TLinkedList<UDeferedChange> skipped;
	for (;;)
	{
		UDeferedChange change;
		bool delivering;
		{
			FGuard guard (lock);
			TLinkedList<UDeferedChange>& queue = table->deferredChanges;
			int32 index = queue.isEmpty () ? -1 : 0;
			if (key)
			{
				index = -1;
				int32 i = 0;
				for (TLinkedListIterator<UDeferedChange> it (queue); !it.done (); i++)
					if (it.next ().object == key)
					{
						index = i;
						break;
					}
			}
			if (index < 0)
				break;
			change = queue.at (index);
			queue.removeAt (index);
			delivering = table->isDelivering (change.object);
		}
		if (delivering)
			skipped.add (change);  // lost only when no list node can be made
		else
			triggerUpdates (change.object, change.message);
	}

	if (!skipped.isEmpty ())
	{
		FGuard guard (lock);
		while (!skipped.isEmpty ())
		{
			UDeferedChange change;
			skipped.removeFirst (change);
			table->deferredChanges.add (change);
		}
	}
	return kResultOk;
}
