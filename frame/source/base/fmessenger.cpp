/*
 * Queues messages for later delivery and hands them to targets one pass at a time. A post wraps
 * the message in a record and puts it in the posted queue; a pass moves the due records to the
 * delivery queue under the posting lock, then frees that lock and runs the handlers under the
 * delivery lock. Names and listener groups share the register lock and either call a target
 * directly or go through the same posting path. Targets are held without a reference, so their
 * records must be removed before they are destroyed.
 */
#include "base/fmessenger.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "net/nmessenger.h"

#include <memory>
#include <new>

constinit const FUID IMessageHandler::iid (0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03);
constinit const FUID IMessenger::iid (0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D);

FMessenger* gMessenger = nullptr;

namespace {

// Static storage of the global messenger, built by the first GlobalMessengerInit.
alignas (FMessenger) unsigned char messengerStorage[sizeof (FMessenger)];
int initCount = 0;  // static construction and exit run on one thread

FUnknown* createGlobalMessengerInterface ()
{
	if (!gMessenger)
		return nullptr;
	gMessenger->addRef ();
	return gMessenger->getInterface ();
}

// The FMessage behind a message interface, or null; adds no reference.
FMessage* toFMessage (IMessage* message)
{
	if (!message)
		return nullptr;
	FObject* object = nullptr;
	if (message->queryInterface (FObject::iid, reinterpret_cast<void**> (&object)) != kResultOk || !object)
		return nullptr;
	object->release ();  // the caller's reference keeps it alive
	return object->isKindOf (FMessage::classID (), true) ? static_cast<FMessage*> (object) : nullptr;
}

// The network messenger gets the message only when one runs in this process.
void forwardToNetwork (const char8* name, FMessage* message)
{
	if (NMessenger* network = NMessenger::getMessenger ())
		network->sendToAllPeers (name, message);
}

using IteratorHolder = std::unique_ptr<CmIterator>;

} // namespace

// Code that knows only the interface reaches the global messenger by its ID.
static MetaClass messengerByInterface (nullptr, &createGlobalMessengerInterface, IMessenger::iid);

GlobalMessengerInit::GlobalMessengerInit ()
{
	// Each file that includes the header has its own instance, so the constructor runs once for
	// each of them; only the step from 0 to 1 builds the messenger.
	if (initCount++ == 0)
		gMessenger = new (messengerStorage) FMessenger;
}

GlobalMessengerInit::~GlobalMessengerInit ()
{
	if (--initCount == 0 && gMessenger)
		gMessenger->~FMessenger ();
}

//------------------------------------------------------------------------------

FPostedMessage::FPostedMessage (FMessage* message, FUnknown* target, int32 delay)
: message (message)
, target (target)
, delay (delay)
{}

FPostedMessage::~FPostedMessage ()
{
	if (message)
		message->release ();
}

CmObject* FPostedMessage::clone ()
{
	return nullptr;
}

int32 FPostedMessage::deliver ()
{
	if (!target)
		return -1;
	IMessageHandler* handler = nullptr;
	if (target->queryInterface (IMessageHandler::iid, reinterpret_cast<void**> (&handler)) == kResultOk && handler)
	{
		int32 result = handler->handleMessage (message ? message->getInterface () : nullptr);
		handler->release ();
		return result;
	}
	if (CmObject* object = castToCmObject (target))
		return object->handleMessage (message);
	return -1;
}

const char8* FPostedMessage::getMessageID () const
{
	return message ? message->getMessageID () : "";
}

bool FPostedMessage::isMessage (const char8* id) const
{
	return message && message->isMessage (id);
}

int32 FPostedMessage::countDown ()
{
	if (delay >= 1)
		delay--;
	return delay;
}

//------------------------------------------------------------------------------

FMessenger::FMessenger ()
: postingLock ("FLock")
, deliveryLock ("FLock")
, registerLock ("FLock")
, hold (false)
, namedTargets (3)
, groups (nullptr)
, postedCount (0)
, messengerInterface (*this)
{}

FMessenger::~FMessenger ()
{
	if (groups)
		groups->release ();
	groups = nullptr;
	// registerTarget left one reference to each CmString key here, so the keys are released before
	// the entries are removed.
	IteratorHolder names (namedTargets.newIterator ());
	while (names && !names->done ())
		if (CmAssociation* entry = static_cast<CmAssociation*> (names->next ()))
			if (CmObject* name = entry->getKey ())
				name->release ();
	names.reset ();
	namedTargets.removeAll ();
	// Records still queued go with their messages.
	postedQueue.ownership = 1;
	deliveryQueue.ownership = 1;
	postedQueue.removeAll ();
	deliveryQueue.removeAll ();
	if (gMessenger == this)
		gMessenger = nullptr;
}

tresult FMessenger::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IMessenger::iid == iid)
	{
		addRef ();
		*obj = &messengerInterface;
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* FMessenger::clone ()
{
	return nullptr;
}

IMessenger* FMessenger::getInterface ()
{
	return &messengerInterface;
}

void FMessenger::post (FUnknown* target, FMessage* message, bool unique, int32 delay)
{
	if (!message)
		return;
	// The record takes over the caller's reference, so from here on releasing the record also
	// releases the message; only when no record could be made is the message released directly.
	FPostedMessage* record = new (std::nothrow) FPostedMessage (message, target, delay);
	if (!record)
	{
		message->release ();
		return;
	}
	bool queued = false;
	{
		FGuard guard (postingLock);
		// A handler that posts its own message again with unique is not refused because of the
		// running record, which has left the posted queue by then.
		if (!unique || !findRecord (postedQueue, target, message->getMessageID ()))
			queued = postedQueue.put (record);
		postedQueueChanged ();
	}
	// A dropped record goes outside the lock: its message's values may run
	// any code as they go, including code that posts.
	if (!queued)
		record->release ();
}

void FMessenger::deliver ()
{
	if (hold.load ())
		return;
	FGuard deliveryGuard (deliveryLock);
	// A nested pass (a modal loop in a handler) may find nothing posted and
	// still have the records its outer pass left waiting.
	if (postedCount.load () == 0 && deliveryQueue.isEmpty ())
		return;
	{
		FGuard postingGuard (postingLock);
		// One turn through the posted queue: due records move on, the others
		// count down and go back behind, keeping their order.
		for (int32 n = postedQueue.getCount (); n > 0; n--)
		{
			FPostedMessage* record = static_cast<FPostedMessage*> (postedQueue.get ());
			bool moved;
			// With a delay of 2 the first pass counts to 1 and the second to 0, putting the record
			// back both times; the third finds it due and delivers it.
			if (record->isDelayed ())
			{
				record->countDown ();
				moved = postedQueue.put (record);
			}
			else
				moved = deliveryQueue.put (record);
			if (!moved)
				record->release ();  // no memory left for a list node
		}
		postedQueueChanged ();
	}
	// Posting goes on meanwhile; what is posted now waits for the next pass. A
	// handler's nested pass on this thread takes the records still waiting here.
	while (CmObject* next = deliveryQueue.get ())
	{
		// The record is out of both queues before its handler runs, so a removePosted call from
		// that handler cannot release it; its reference also keeps the message alive until the
		// handler returns.
		FPostedMessage* record = static_cast<FPostedMessage*> (next);
		record->deliver ();
		record->release ();
	}
}

void FMessenger::removePosted (FUnknown* target, FMessage* filter)
{
	CmQueue removed;
	{
		// Waits out a pass on another thread, so once this returns no handler started for an
		// earlier record of the target is still running there.
		FGuard deliveryGuard (deliveryLock);
		FGuard postingGuard (postingLock);
		const char8* id = filter ? filter->getMessageID () : nullptr;
		extractRecords (postedQueue, target, id, removed);
		extractRecords (deliveryQueue, target, id, removed);
		postedQueueChanged ();
	}
	// Released after both locks are free, because the last reference to a message can run other
	// code that posts or asks the messenger again.
	while (CmObject* record = removed.get ())
		record->release ();
}

bool FMessenger::hasPosted (FUnknown* target, const char8* id)
{
	FGuard deliveryGuard (deliveryLock);
	FGuard postingGuard (postingLock);
	if (!target && !id)
		return !postedQueue.isEmpty ();
	return findRecord (postedQueue, target, id) || findRecord (deliveryQueue, target, id);
}

bool FMessenger::setDispatchFlag (bool newHold)
{
	// The flag is read only at the start of a pass, so one already running finishes its records.
	// The previous value lets a caller restore it afterwards.
	return hold.exchange (newHold);
}

void FMessenger::extractRecords (CmQueue& queue, FUnknown* target, const char8* id, CmQueue& removed)
{
	// One full turn: records that do not match go to the back, so after n steps the rest stand in
	// their old order. With A1, B1, A2 and target A, removed gets A1, A2 and the queue keeps B1.
	for (int32 n = queue.getCount (); n > 0; n--)
	{
		FPostedMessage* record = static_cast<FPostedMessage*> (queue.get ());
		bool matches = record->isTarget (target) && (!id || record->isMessage (id));
		bool kept = matches ? removed.put (record) : queue.put (record);
		if (!kept)
			record->release ();  // no memory left for a list node
	}
}

FPostedMessage* FMessenger::findRecord (const CmQueue& queue, FUnknown* target, const char8* id)
{
	IteratorHolder records (queue.newIterator ());
	while (records && !records->done ())
	{
		FPostedMessage* record = static_cast<FPostedMessage*> (records->next ());
		// A null target matches every record here, whereas extractRecords takes null as a target
		// of its own and matches only records posted to null.
		if ((!target || record->isTarget (target)) && (!id || record->isMessage (id)))
			return record;
	}
	return nullptr;
}

//------------------------------------------------------------------------------

bool FMessenger::registerTarget (const char8* name, CmObject* target)
{
	CmString* key = new (std::nothrow) CmString (name);
	if (!key)
		return false;
	bool added;
	{
		FGuard guard (registerLock);
		added = namedTargets.put (key, target);
	}
	// On success the dictionary entry keeps this reference until unregisterTarget or the
	// destructor releases it; a name already taken leaves it here to be given back.
	if (!added)
		key->release ();
	return added;
}

bool FMessenger::unregisterTarget (const char8* name)
{
	CmObject* target = nullptr;
	CmObject* storedName = nullptr;
	{
		FGuard guard (registerLock);
		CmString key (name);
		CmAssociation* entry = namedTargets.findAssociation (&key);
		if (!entry)
			return false;
		storedName = entry->getKey ();
		target = entry->getValue ();
		namedTargets.remove (&key);
	}
	storedName->release ();
	// Outside the register lock: a delivery pass holds the delivery lock while
	// its handlers take the register lock, so taking them the other way round
	// here could deadlock.
	removePosted (target, nullptr);
	return true;
}

CmObject* FMessenger::findTarget (const char8* name) const
{
	CmString key (name);
	return namedTargets.getValue (&key);
}

int32 FMessenger::sendTo (const char8* name, FMessage* message, bool forward)
{
	FGuard guard (registerLock);
	CmObject* target = findTarget (name);
	if (!target)
		return 0;
	if (forward)
		forwardToNetwork (name, message);
	// The register lock is held through the handler, so no other thread can unregister the target
	// meanwhile; one that tries waits until the handler returns. A handler's own 0 looks the same
	// to the caller as an unknown name.
	return target->handleMessage (message);
}

void FMessenger::postTo (const char8* name, FMessage* message, bool forward)
{
	{
		FGuard guard (registerLock);
		if (CmObject* target = findTarget (name))
		{
			// Forwarding comes before posting, because post takes the reference over and a pass on
			// the GUI thread may release the message at once.
			if (forward)
				forwardToNetwork (name, message);
			post (target, message, false, 0);
			return;
		}
	}
	if (message)
		message->release ();
}

//------------------------------------------------------------------------------

CmLinkedList* FMessenger::findGroup (int32 group) const
{
	if (!groups || group < 1)
		return nullptr;
	return static_cast<CmLinkedList*> (groups->at (group - 1));
}

int32 FMessenger::createGroup ()
{
	FGuard guard (registerLock);
	if (!groups)
	{
		groups = new (std::nothrow) CmLinkedList;
		if (!groups)
			return 0;
		groups->ownership = 1;
	}
	CmLinkedList* members = new (std::nothrow) CmLinkedList;
	if (!members)
		return 0;
	// Taken before the list is added: with two groups present, the new one becomes 3. Removing
	// group 1 then turns it into 2, so a stored number holds only while no earlier group is
	// removed.
	int32 number = groups->getCount () + 1;
	if (!groups->add (members))
	{
		members->release ();
		return 0;
	}
	return number;
}

bool FMessenger::addToGroup (int32 group, CmObject* object)
{
	FGuard guard (registerLock);
	CmLinkedList* members = findGroup (group);
	return members && members->add (object);
}

bool FMessenger::removeFromGroup (int32 group, CmObject* object)
{
	FGuard guard (registerLock);
	CmLinkedList* members = findGroup (group);
	return members && members->removeIdentical (object);
}

bool FMessenger::removeGroup (int32 group)
{
	FGuard guard (registerLock);
	CmLinkedList* members = findGroup (group);
	return members && groups->removeIdentical (members);
}

bool FMessenger::sendToGroup (int32 group, FMessage* message)
{
	FGuard guard (registerLock);
	if (!groups)
		return false;
	if (CmLinkedList* members = findGroup (group))
	{
		IteratorHolder iterator (members->newIterator ());
		while (iterator && !iterator->done ())
			iterator->next ()->handleMessage (message);
	}
	// Also reached for a missing group number, so true does not prove that a member got the
	// message.
	return true;
}

void FMessenger::postToGroup (int32 group, FMessage* message)
{
	{
		FGuard guard (registerLock);
		CmLinkedList* members = findGroup (group);
		IteratorHolder iterator (members && message ? members->newIterator () : nullptr);
		while (iterator && !iterator->done ())
		{
			CmObject* member = iterator->next ();
			// Each record needs a reference of its own to release, and clones keep one member's
			// changes to the message from reaching the next. A member whose clone fails is passed
			// over.
			if (FMessage* copy = static_cast<FMessage*> (message->clone ()))
				post (member, copy, false, 0);
		}
	}
	if (message)
		message->release ();
}

//------------------------------------------------------------------------------

tresult FMessenger::MessengerInterface::queryInterface (const uint8* iid, void** obj)
{
	return owner.queryInterface (iid, obj);
}

uint32 FMessenger::MessengerInterface::addRef ()
{
	// The interface has no count of its own: as a member it lives exactly as long as the
	// messenger.
	return owner.addRef ();
}

uint32 FMessenger::MessengerInterface::release ()
{
	return owner.release ();
}

tresult FMessenger::MessengerInterface::post (FUnknown* target, IMessage* message)
{
	FMessage* posted = toFMessage (message);
	if (!posted)
		return kResultFalse;
	owner.post (target, posted, false, 0);
	return kResultOk;
}

tresult FMessenger::MessengerInterface::removePosted (FUnknown* target, IMessage* message)
{
	// A message that is no FMessage filters nothing: every record of the target goes.
	owner.removePosted (target, toFMessage (message));
	return kResultOk;
}

bool FMessenger::MessengerInterface::hasPosted (FUnknown* target)
{
	return owner.hasPosted (target, nullptr);
}
