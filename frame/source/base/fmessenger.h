#pragma once
// The process-wide messenger: messages posted from any thread, delivered later
// on the GUI thread, plus a register of named targets and listener groups.

#include "collect/cmbtree.h"
#include "collect/cmlinkedlist.h"

#include "base/fthread.h"

#include <atomic>

class FMessage;
class IMessage;

// A delivery target that is not a CmObject (or prefers the interface).
class IMessageHandler: public FUnknown
{
public:
	virtual int32 handleMessage (IMessage* message) = 0;

	static const FUID iid;
};

// The messenger as an interface. Results are 0 for success and 1 when the
// message is not a framework message.
class IMessenger: public FUnknown
{
public:
	// Posts without the unique test or a delay, taking over the caller's
	// reference; a message that is no FMessage is neither posted nor taken.
	virtual tresult post (FUnknown* target, IMessage* message) = 0;
	// With a message, only the target's records of that message's ID go.
	virtual tresult removePosted (FUnknown* target, IMessage* message) = 0;
	virtual bool hasPosted (FUnknown* target) = 0;

	static const FUID iid;
};

// One posted message waiting for delivery: owns one reference to the message,
// none to the target.
class FPostedMessage: public CmObject
{
public:
	DECLARE_FCLASS (FPostedMessage, CmObject)

	// Takes over the caller's reference to the message.
	FPostedMessage (FMessage* message, FUnknown* target, int32 delay);
	~FPostedMessage () override;

	// Records are never copied: null.
	CmObject* clone () override;

	// Hands the message to the target's IMessageHandler when it offers one,
	// else to its CmObject::handleMessage; -1 when it is neither.
	int32 deliver ();

	FMessage* getMessage () const { return message; }
	// Empty without a message.
	const char8* getMessageID () const;
	bool isMessage (const char8* id) const;
	bool isTarget (FUnknown* object) const { return target == object; }
	bool isDelayed () const { return delay > 0; }
	// One pass less to wait; answers the remaining delay.
	int32 countDown ();

private:
	FMessage* message;
	FUnknown* target;
	int32 delay;  // delivery passes still to skip
};

// Queues posted messages under its posting lock and delivers them, in the
// order of posting, on the GUI thread's idle pass. There is one, gMessenger;
// it holds no reference to any target, so every object that can be a target
// calls removePosted with itself before it is destroyed.
//
// Every operation may be called from any thread, except deliver (GUI thread).
// Lock order: the delivery lock before the posting lock, the register lock
// before the posting lock. A pass holds the delivery lock while its handlers
// run, so removePosted and hasPosted wait for a running pass; post never does.
class FMessenger: public CmObject
{
public:
	DECLARE_FCLASS (FMessenger, CmObject)

	FMessenger ();
	// Releases what is still queued; takes no lock (process exit).
	~FMessenger () override;

	// FUnknown: IMessenger, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// The messenger is never copied: null.
	CmObject* clone () override;

	// The messenger's IMessenger, without an added reference.
	IMessenger* getInterface ();

	// --- Posting and delivery

	// Takes over the caller's reference to the message in every case. With
	// unique, a message whose ID is already posted to this target (and not yet
	// moved to delivery) makes this one be released instead of queued. The
	// message waits delay passes before it is delivered.
	void post (FUnknown* target, FMessage* message, bool unique = false, int32 delay = 0);
	// One delivery pass (GUI thread): nothing while held. Records that waited
	// out their delay are delivered in the order of posting; a message posted
	// during the pass waits for the next one.
	void deliver ();
	// Removes and releases the target's records, in both queues; with a
	// filter only those whose ID equals the filter's.
	void removePosted (FUnknown* target, FMessage* filter = nullptr);
	// Neither given: whether anything waits in the posted queue. Otherwise
	// whether a record in either queue matches the target and the ID given.
	bool hasPosted (FUnknown* target = nullptr, const char8* id = nullptr);
	// Holds (true) or frees delivery; answers the previous value.
	bool setDispatchFlag (bool hold);

	// --- Named targets. The target is not retained.

	// False when the name is taken already.
	bool registerTarget (const char8* name, CmObject* target);
	// Drops the name and the target's posted messages; false for an unknown name.
	bool unregisterTarget (const char8* name);
	// Hands the message to the named target at once, on this thread, after
	// handing it to the network messenger when forward is set and one runs.
	// 0 for an unknown name; the message stays the caller's.
	int32 sendTo (const char8* name, FMessage* message, bool forward);
	// Posts to the named target (not unique, no delay), after forwarding as
	// sendTo does; takes over the caller's reference, releasing the message
	// when the name is unknown.
	void postTo (const char8* name, FMessage* message, bool forward);

	// --- Listener groups, numbered from 1 in the order they were made; a
	// removed group's followers move down by one. Members are not retained.

	int32 createGroup ();
	// False for a missing group.
	bool addToGroup (int32 group, CmObject* object);
	bool removeFromGroup (int32 group, CmObject* object);
	bool removeGroup (int32 group);
	// Every member handles the message at once, in list order; false when no
	// group was ever made. The message stays the caller's.
	bool sendToGroup (int32 group, FMessage* message);
	// Posts a clone of the message to every member; takes over the caller's
	// reference and releases it, also for a missing group.
	void postToGroup (int32 group, FMessage* message);

private:
	class MessengerInterface: public IMessenger
	{
	public:
		explicit MessengerInterface (FMessenger& owner) : owner (owner) {}

		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override;
		uint32 release () override;

		tresult post (FUnknown* target, IMessage* message) override;
		tresult removePosted (FUnknown* target, IMessage* message) override;
		bool hasPosted (FUnknown* target) override;

	private:
		FMessenger& owner;
	};

	// The member list of a group, or null; under the register lock.
	CmLinkedList* findGroup (int32 group) const;
	// The registered target of the name, or null; under the register lock.
	CmObject* findTarget (const char8* name) const;
	// Moves the matching records of the queue to removed, in order.
	static void extractRecords (CmQueue& queue, FUnknown* target, const char8* id, CmQueue& removed);
	static FPostedMessage* findRecord (const CmQueue& queue, FUnknown* target, const char8* id);
	// Under the posting lock.
	void postedQueueChanged () { postedCount.store (postedQueue.getCount ()); }

	FLock postingLock;
	CmQueue postedQueue;       // records waiting for a pass; holds their references
	FLock deliveryLock;        // held for a whole pass
	CmQueue deliveryQueue;     // records of the running pass
	FLock registerLock;
	std::atomic<bool> hold;
	CmBTreeDictionary namedTargets;  // CmString name -> target; the names are held
	CmLinkedList* groups;            // owning list of member lists; null until the first group
	// The posted queue's length as last set under the posting lock, for the
	// lock-free test at the start of a pass.
	std::atomic<int32> postedCount;
	MessengerInterface messengerInterface;
};

// The global messenger. Set before the static objects of any file that
// includes this header are made, and null again once it is destroyed at exit.
extern FMessenger* gMessenger;

// Builds the global messenger on the first construction in the process and
// destroys it on the last destruction; one instance in every file that
// includes this header, made before that file's own statics.
struct GlobalMessengerInit
{
	GlobalMessengerInit ();
	~GlobalMessengerInit ();
};

static GlobalMessengerInit globalMessengerInit;
