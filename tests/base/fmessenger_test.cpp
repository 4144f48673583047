/*
 * Checks a queue that stores messages for target objects and hands them over when deliver is
 * called. Most tests post to a Recorder on the fixture's own messenger, run one or more passes,
 * and compare the IDs the Recorder stored with the expected order. Posting passes the message's
 * reference to the messenger, so a test that wants to see when it is let go keeps a second
 * reference and reads the count. Later tests post or unregister on other threads while the test's
 * thread delivers. The last ones use the process-wide gMessenger, which must exist before other
 * static objects post to it.
 */
#include "base/fmessenger.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the IDs it receives and runs an optional action on each.
class Recorder: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		// The ID is stored before the action runs, so an action that starts a nested pass already
		// finds its own message in ids.
		ids.push_back (message->getMessageID ());
		if (onMessage)
			onMessage (message);
		return answer;
	}

	std::vector<std::string> ids;
	std::function<void (FMessage*)> onMessage;
	// Comes back from sendTo and FPostedMessage::deliver, so a test can tell that this handler
	// gave the result.
	int32 answer = 1;
};

using Ids = std::vector<std::string>;

// A target that is no CmObject and takes messages through the interface.
class InterfaceTarget: public FObject, public IMessageHandler
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// The null test comes first, so the comparison never sees a null id.
		if (iid && IMessageHandler::iid == iid)
		{
			// A successful query hands out a counted reference that the caller must release; a
			// test below checks that the count returns to 1.
			addRef ();
			*obj = static_cast<IMessageHandler*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Forwarding to FObject keeps one count for the object, whichever base the call comes through.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	int32 handleMessage (IMessage* message) override
	{
		ids.push_back (message ? message->getMessageID () : "(none)");
		// Differs from Recorder's default of 1 and from the -1 of an unreachable target, so the
		// result shows which path was taken.
		return 7;
	}

	Ids ids;
};

// Neither a CmObject nor a message handler.
class Stranger: public FUnknown
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		// The output is cleared above as well, so a caller that ignores the result does not use a
		// stale pointer.
		return kNoInterface;
	}
	// The count is fixed because the object lives on a test's stack and must not delete itself.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
};

// A message interface that no FMessage stands behind.
class ForeignMessage: public FObject, public IMessage
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	bool isMessage (const char8*) override { return false; }
	const char8* getMessageID () override { return "foreign"; }
	// The setters refuse and the getters deliver nothing: the tests need only an IMessage that
	// cannot be turned into an FMessage.
	tresult setMessageID (const char8*) override { return kResultFalse; }
	tresult setInt (const char8*, int64) override { return kResultFalse; }
	tresult getInt (const char8*, int64*) override { return kResultFalse; }
	tresult setFloat (const char8*, double) override { return kResultFalse; }
	tresult getFloat (const char8*, double*) override { return kResultFalse; }
	tresult setString8 (const char8*, const char8*) override { return kResultFalse; }
	const char8* getString8 (const char8*) override { return nullptr; }
	tresult setObject (const char8*, FUnknown*) override { return kResultFalse; }
	FUnknown* getObject (const char8*) override { return nullptr; }
	tresult setString16 (const char8*, const char16*) override { return kResultFalse; }
	const char16* getString16 (const char8*) override { return nullptr; }
	tresult setString (const char8*, const char16*) override { return kResultFalse; }
	const char16* getString (const char8*) override { return nullptr; }
};

// A messenger of the test's own, so that each test starts empty.
class MessengerTest: public ::testing::Test
{
protected:
	// Gives up the reference that came with new. The kept messages go later, with the fixture
	// itself, so they are still valid while the messenger clears its queue.
	void TearDown () override { messenger->release (); }

	void post (FUnknown* target, const char8* id, bool unique = false, int32 delay = 0)
	{
		// The new message starts with one reference, which the messenger takes over; nothing is
		// released here.
		messenger->post (target, new FMessage (id), unique, delay);
	}

	// A message with one reference kept by the test, to see when the
	// messenger lets go of its own.
	FMessage* kept (const char8* id)
	{
		FMessage* message = new FMessage (id);
		// One reference is for the messenger and one for the test: the count is 2 while the
		// message is queued and 1 once the messenger has let go.
		message->addRef ();
		keptMessages.emplace_back (message);
		return message;
	}

	FMessenger* messenger = new FMessenger;

private:
	struct Release
	{
		// Drops a reference instead of deleting, since the messenger may still hold the message.
		void operator() (FMessage* message) const { message->release (); }
	};
	std::vector<std::unique_ptr<FMessage, Release>> keptMessages;
};

} // namespace

TEST_F (MessengerTest, DeliversInTheOrderOfPostingInOnePass)
{
	Recorder target;
	post (&target, "A");
	post (&target, "B");
	post (&target, "C");
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A", "B", "C"}));
	// A second pass adds nothing, because delivered records have left the queue.
	messenger->deliver ();
	EXPECT_EQ (target.ids.size (), 3u);
}

TEST_F (MessengerTest, DelayedMessageArrivesOnThePassAfterItsDelay)
{
	// A delay of d lets d passes go by. With 2, "late" is missing after passes 1 and 2 and comes
	// with pass 3, while "now" comes with pass 1. Only with 0 do both arrive together, in posting
	// order.
	for (int32 delay = 0; delay <= 3; delay++)
	{
		// Each round ends with both messages delivered, so no queued record outlives the target
		// made here.
		Recorder target;
		post (&target, "late", false, delay);
		post (&target, "now");
		for (int32 pass = 1; pass <= delay; pass++)
		{
			messenger->deliver ();
			EXPECT_EQ (target.ids, (Ids {"now"})) << "delay " << delay << ", pass " << pass;
		}
		messenger->deliver ();
		EXPECT_EQ (target.ids, delay == 0 ? (Ids {"late", "now"}) : (Ids {"now", "late"})) << "delay " << delay;
	}
}

TEST_F (MessengerTest, UniquePostDropsASecondMessageOfTheSameIdForTheSameTarget)
{
	Recorder target;
	Recorder other;
	FMessage* second = kept ("X");
	post (&target, "X", true);
	// Target and ID both match the record above, so this message is not queued. The two unique
	// posts that follow differ in target or in ID and are accepted.
	messenger->post (&target, second, true);
	EXPECT_EQ (second->getRefCount (), 1) << "the dropped message is released at once";
	post (&other, "X", true);
	post (&target, "Y", true);
	post (&target, "X");  // not unique: queued beside the first
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"X", "Y", "X"}));
	EXPECT_EQ (other.ids, (Ids {"X"}));
}

TEST_F (MessengerTest, UniquePostDoesNotLookAtTheRunningPass)
{
	Recorder target;
	target.onMessage = [&] (FMessage* message) {
		if (message->isMessage ("A"))
			post (&target, "B", true);  // the first B is in the delivery queue now
	};
	post (&target, "A");
	post (&target, "B");
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A", "B"}));
	messenger->deliver ();
	// The last B is the one posted from A's handler; it had to wait for this pass.
	EXPECT_EQ (target.ids, (Ids {"A", "B", "B"}));
}

TEST_F (MessengerTest, HandlersPostWaitsForTheNextPass)
{
	Recorder target;
	target.onMessage = [&] (FMessage* message) {
		if (message->isMessage ("A"))
			post (&target, "B");
	};
	post (&target, "A");
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A"}));
	// The new record sits in the posted queue, which the running pass does not read again.
	// Otherwise a handler that posts to itself each time could keep one pass from ever ending.
	EXPECT_TRUE (messenger->hasPosted (&target, "B"));
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A", "B"}));
}

TEST_F (MessengerTest, NestedPassGoesOnWithTheRecordsStillWaiting)
{
	// A modal loop run by a handler delivers through nested passes, whether
	// or not anything was posted since the outer pass began.
	for (bool postsMeanwhile : {true, false})
	{
		SCOPED_TRACE (postsMeanwhile);
		Recorder target;
		Ids seenInside;
		target.onMessage = [&] (FMessage* message) {
			// Only A starts a nested pass; B, C and X return here, so the nesting stays one level
			// deep.
			if (!message->isMessage ("A"))
				return;
			if (postsMeanwhile)
				post (&target, "X");
			// The nested pass takes over what the outer one has not delivered, B and C, and then
			// X, which was posted after them. When it returns, the outer pass finds nothing left
			// and no message comes twice.
			messenger->deliver ();
			// Copied before A's handler returns, which proves that the others arrived inside the
			// nested pass and not after it.
			seenInside = target.ids;
		};
		post (&target, "A");
		post (&target, "B");
		post (&target, "C");
		messenger->deliver ();
		Ids all = postsMeanwhile ? Ids {"A", "B", "C", "X"} : Ids {"A", "B", "C"};
		EXPECT_EQ (seenInside, all);
		EXPECT_EQ (target.ids, all);
	}
}

TEST_F (MessengerTest, HoldFlagKeepsEverythingQueuedUntilCleared)
{
	Recorder target;
	// The call returns the former state of the flag: false here, and true when the flag is cleared
	// below.
	EXPECT_FALSE (messenger->setDispatchFlag (true));
	post (&target, "A");
	post (&target, "B", false, 1);
	post (&target, "C");
	// B needs one pass to go by, so these two would make it due if held passes counted. It must
	// still miss the first pass after the flag is cleared.
	messenger->deliver ();
	messenger->deliver ();
	EXPECT_TRUE (target.ids.empty ());
	EXPECT_TRUE (messenger->hasPosted ());
	EXPECT_TRUE (messenger->setDispatchFlag (false));
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A", "C"})) << "held passes did not count down the delay";
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A", "C", "B"}));
}

TEST_F (MessengerTest, RemovePostedWithAFilterTakesOnlyThatId)
{
	Recorder first;
	Recorder second;
	FMessage* removed = kept ("A");
	messenger->post (&first, removed);
	post (&first, "B");
	// Not due yet, but the filter has to find it all the same.
	post (&first, "A", false, 1);
	post (&second, "A");
	FMessage filter ("A");
	// The filter only lends its ID. Unlike post, this call takes over no reference, so the filter
	// can live on the stack.
	messenger->removePosted (&first, &filter);
	EXPECT_EQ (removed->getRefCount (), 1) << "a removed record releases its message";
	EXPECT_FALSE (messenger->hasPosted (&first, "A"));
	messenger->deliver ();
	// The delayed A would show up only in this second pass if it had been left behind.
	messenger->deliver ();
	EXPECT_EQ (first.ids, (Ids {"B"}));
	EXPECT_EQ (second.ids, (Ids {"A"}));
}

TEST_F (MessengerTest, RemovePostedWithoutAFilterTakesEveryRecordOfTheTarget)
{
	Recorder first;
	Recorder second;
	post (&first, "A");
	post (&second, "B");
	post (&first, "C", false, 2);
	messenger->removePosted (&first);
	EXPECT_FALSE (messenger->hasPosted (&first));
	// C has a delay of 2 and would arrive in the third pass if it were still queued.
	for (int pass = 0; pass < 3; pass++)
		messenger->deliver ();
	EXPECT_TRUE (first.ids.empty ());
	EXPECT_EQ (second.ids, (Ids {"B"}));
}

TEST_F (MessengerTest, RemovePostedReachesTheRecordsOfTheRunningPass)
{
	Recorder remover;
	Recorder doomed;
	Recorder bystander;
	bool queueEmptyDuringPass = false;
	bool doomedFoundDuringPass = false;
	remover.onMessage = [&] (FMessage*) {
		// The other records have moved to the delivery queue: the posted
		// queue is empty, yet the target's records are still found.
		queueEmptyDuringPass = !messenger->hasPosted ();
		doomedFoundDuringPass = messenger->hasPosted (&doomed, "D1");
		// Removal in the middle of a pass must not upset the walk through the records: S stands
		// between the two that are dropped and still has to arrive.
		messenger->removePosted (&doomed);
	};
	// R is posted first so that its handler runs while D1, S and D2 are still waiting in the same
	// pass.
	post (&remover, "R");
	post (&doomed, "D1");
	post (&bystander, "S");
	post (&doomed, "D2");
	messenger->deliver ();
	EXPECT_TRUE (queueEmptyDuringPass);
	EXPECT_TRUE (doomedFoundDuringPass);
	EXPECT_TRUE (doomed.ids.empty ());
	EXPECT_EQ (bystander.ids, (Ids {"S"}));
}

TEST_F (MessengerTest, HasPostedMatchesTargetAndIdAsGiven)
{
	Recorder target;
	Recorder other;
	EXPECT_FALSE (messenger->hasPosted ());
	// A delayed record counts as posted although it is not due.
	post (&target, "A", false, 1);
	EXPECT_TRUE (messenger->hasPosted ());
	EXPECT_TRUE (messenger->hasPosted (&target));
	EXPECT_TRUE (messenger->hasPosted (&target, "A"));
	// A null target matches the records of every target, so only the ID decides.
	EXPECT_TRUE (messenger->hasPosted (nullptr, "A"));
	EXPECT_FALSE (messenger->hasPosted (&target, "a"));
	EXPECT_FALSE (messenger->hasPosted (&other));
	EXPECT_FALSE (messenger->getInterface ()->hasPosted (&other));
	EXPECT_TRUE (messenger->getInterface ()->hasPosted (&target));
}

TEST_F (MessengerTest, TargetsAreReachedThroughTheirHandlerInterfaceOrAsObjects)
{
	InterfaceTarget handler;
	Stranger stranger;
	FMessage* unread = kept ("lost");
	// The cast picks the base through which the target is passed as an FUnknown. The messenger
	// then has to find the handler interface with queryInterface, because the object is no
	// CmObject.
	post (static_cast<FObject*> (&handler), "viaInterface");
	messenger->post (&stranger, unread);
	messenger->deliver ();
	EXPECT_EQ (handler.ids, (Ids {"viaInterface"}));
	EXPECT_EQ (unread->getRefCount (), 1) << "the record went with its message though nobody took it";
	EXPECT_EQ (handler.getRefCount (), 1) << "the handler interface was released";

	Recorder object;
	object.answer = 5;
	// These records are delivered directly to see the answers: 5 comes from the CmObject's own
	// method, 7 through the handler interface, and -1 means that the target offers neither.
	FPostedMessage toObject (new FMessage ("m"), &object, 0);
	FPostedMessage toHandler (new FMessage ("m"), static_cast<FObject*> (&handler), 0);
	FPostedMessage toStranger (new FMessage ("m"), &stranger, 0);
	EXPECT_EQ (toObject.deliver (), 5);
	EXPECT_EQ (toHandler.deliver (), 7);
	EXPECT_EQ (toStranger.deliver (), -1);
}

TEST_F (MessengerTest, PostedRecordCountsItsDelayDown)
{
	FPostedMessage record (new FMessage ("m"), nullptr, 2);
	EXPECT_TRUE (record.isDelayed ());
	EXPECT_EQ (record.countDown (), 1);
	EXPECT_EQ (record.countDown (), 0);
	// The count stops at 0 instead of going negative, and from then on the record is due.
	EXPECT_EQ (record.countDown (), 0);
	EXPECT_FALSE (record.isDelayed ());
	EXPECT_STREQ (record.getMessageID (), "m");
	// Neither a record nor a messenger can be copied; clone answers null for both.
	EXPECT_EQ (record.clone (), nullptr);
	EXPECT_EQ (messenger->clone (), nullptr);
}

TEST_F (MessengerTest, InterfacePostTakesOnlyFrameworkMessages)
{
	Recorder target;
	IMessenger* face = messenger->getInterface ();
	ForeignMessage* foreign = new ForeignMessage;
	// The result tells who owns the message afterwards: after kResultFalse the caller must still
	// release it, after kResultOk the messenger has taken the reference.
	EXPECT_EQ (face->post (&target, foreign), kResultFalse);
	EXPECT_EQ (foreign->getRefCount (), 1) << "a refused message stays the caller's";
	foreign->release ();

	FMessage* message = kept ("A");
	// Accepted because an FMessage stands behind this interface.
	EXPECT_EQ (face->post (&target, message->getInterface ()), kResultOk);
	post (&target, "B");
	FMessage filter ("B");
	face->removePosted (&target, filter.getInterface ());
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"A"}));
	EXPECT_EQ (message->getRefCount (), 1);

	post (&target, "C");
	ForeignMessage noFilter;
	// A foreign message does not work as a filter, so the call acts as if none was given: C goes
	// although the filter's ID is "foreign".
	face->removePosted (&target, &noFilter);
	EXPECT_FALSE (messenger->hasPosted (&target));
}

TEST_F (MessengerTest, DestroyedMessengerReleasesWhatIsStillQueued)
{
	Recorder target;
	FMessage* message = kept ("A");
	FMessenger* doomed = new FMessenger;
	doomed->post (&target, message, false, 3);
	// One reference is the test's and one belongs to the queued record. No pass runs, so only the
	// destruction of the messenger can release the second.
	EXPECT_EQ (message->getRefCount (), 2);
	doomed->release ();
	EXPECT_EQ (message->getRefCount (), 1);
	EXPECT_NE (gMessenger, nullptr) << "only the global messenger clears the global pointer";
}

TEST_F (MessengerTest, NamedTargetsReceiveSentAndPostedMessages)
{
	Recorder target;
	target.answer = 3;
	EXPECT_TRUE (messenger->registerTarget ("upload", &target));
	Recorder impostor;
	// A name that is taken stays with its first target; the later sends must not reach the
	// impostor.
	EXPECT_FALSE (messenger->registerTarget ("upload", &impostor));

	FMessage sent ("now");
	// sendTo calls the handler at once and returns its answer, or 0 when no target has the name.
	// It takes over no reference, so one message on the stack can be sent several times.
	EXPECT_EQ (messenger->sendTo ("upload", &sent, false), 3);
	EXPECT_EQ (messenger->sendTo ("Upload", &sent, false), 0) << "names are case-sensitive";
	EXPECT_EQ (messenger->sendTo ("upload", &sent, true), 3) << "no network messenger runs: nothing else happens";
	EXPECT_EQ (sent.getRefCount (), 1);

	messenger->postTo ("upload", new FMessage ("later"), false);
	FMessage* orphan = kept ("orphan");
	// The name is looked up when posting, so the orphan is released here and not in a later pass.
	messenger->postTo ("nobody", orphan, false);
	EXPECT_EQ (orphan->getRefCount (), 1) << "a message without a target is released";
	messenger->deliver ();
	EXPECT_EQ (target.ids, (Ids {"now", "now", "later"}));
	EXPECT_TRUE (impostor.ids.empty ());
}

TEST_F (MessengerTest, UnregisteringDropsTheTargetsPostedMessages)
{
	Recorder target;
	Recorder other;
	ASSERT_TRUE (messenger->registerTarget ("t", &target));
	messenger->postTo ("t", new FMessage ("A"), false);
	// Posted to the object and not to its name. Unregistering drops it too, because records are
	// matched by target.
	post (&target, "B");
	post (&other, "C");
	EXPECT_TRUE (messenger->unregisterTarget ("t"));
	EXPECT_FALSE (messenger->unregisterTarget ("t"));
	FMessage message ("x");
	EXPECT_EQ (messenger->sendTo ("t", &message, false), 0);
	messenger->deliver ();
	EXPECT_TRUE (target.ids.empty ());
	EXPECT_EQ (other.ids, (Ids {"C"}));
	// The name is free again.
	EXPECT_TRUE (messenger->registerTarget ("t", &other));
}

TEST_F (MessengerTest, GroupsAreNumberedByPositionFromOne)
{
	Recorder a;
	Recorder b;
	Recorder c;
	FMessage message ("hello");
	EXPECT_FALSE (messenger->sendToGroup (1, &message)) << "no group was made yet";
	EXPECT_FALSE (messenger->addToGroup (1, &a));
	EXPECT_EQ (messenger->createGroup (), 1);
	EXPECT_EQ (messenger->createGroup (), 2);
	EXPECT_EQ (messenger->createGroup (), 3);
	EXPECT_TRUE (messenger->addToGroup (1, &a));
	EXPECT_TRUE (messenger->addToGroup (2, &b));
	EXPECT_TRUE (messenger->addToGroup (2, &c));
	EXPECT_FALSE (messenger->addToGroup (4, &a));
	EXPECT_FALSE (messenger->addToGroup (0, &a));

	// The groups behind the removed one move up: 2 becomes 1 and 3 becomes 2, so number 3 is gone.
	// Whoever keeps group numbers must adjust them after a removal.
	EXPECT_TRUE (messenger->removeGroup (1));
	EXPECT_FALSE (messenger->removeGroup (3));
	EXPECT_TRUE (messenger->sendToGroup (1, &message));  // the former group 2
	// Compare the first call of this test, which answered false while there was no group at all. A
	// true result here does not mean that anybody received the message.
	EXPECT_TRUE (messenger->sendToGroup (5, &message)) << "a missing group sends nothing";
	EXPECT_TRUE (a.ids.empty ());
	EXPECT_EQ (b.ids, (Ids {"hello"}));
	EXPECT_EQ (c.ids, (Ids {"hello"}));

	EXPECT_TRUE (messenger->removeFromGroup (1, &b));
	// The target has already left the group, so a second removal finds nothing.
	EXPECT_FALSE (messenger->removeFromGroup (1, &b));
	EXPECT_TRUE (messenger->sendToGroup (1, &message));
	EXPECT_EQ (b.ids.size (), 1u);
	EXPECT_EQ (c.ids.size (), 2u);
	EXPECT_EQ (message.getRefCount (), 1);
}

TEST_F (MessengerTest, PostToGroupPostsOneCloneToEachMember)
{
	std::vector<FMessage*> received;
	Recorder members[3];
	int32 group = messenger->createGroup ();
	for (Recorder& member : members)
	{
		// Only the addresses are kept, for comparison. The messages may be gone after the pass and
		// must not be read through these pointers.
		member.onMessage = [&] (FMessage* message) { received.push_back (message); };
		ASSERT_TRUE (messenger->addToGroup (group, &member));
	}
	FMessage* original = kept ("news");
	messenger->postToGroup (group, original);
	// The members get clones, so the original is not queued but released at once.
	EXPECT_EQ (original->getRefCount (), 1);
	messenger->deliver ();
	ASSERT_EQ (received.size (), 3u);
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ (members[i].ids, (Ids {"news"}));
		EXPECT_NE (received[i], original);
	}
	// All clones were queued before the first was delivered, so they existed together and
	// different messages must have different addresses.
	EXPECT_NE (received[0], received[1]);
	EXPECT_NE (received[1], received[2]);

	FMessage* unsent = kept ("void");
	// No group has this number: the message is still taken over and released, and nothing is
	// queued.
	messenger->postToGroup (group + 1, unsent);
	EXPECT_EQ (unsent->getRefCount (), 1);
	EXPECT_FALSE (messenger->hasPosted ());
}

// Posters on several threads; the test's thread delivers meanwhile. Each post
// takes a number under a lock shared by the posters, so the order of posting
// is known and the delivery must follow it exactly.
TEST_F (MessengerTest, MessagesFromSeveralThreadsArriveInPostingOrderOnTheDeliveringThread)
{
	constexpr int kThreads = 4;
	constexpr int kPerThread = 500;
	Recorder target;
	std::thread::id deliverer = std::this_thread::get_id ();
	bool allOnDeliverer = true;
	// Once false, the flag stays false, so a single call on a wrong thread is enough to fail the
	// test.
	target.onMessage = [&] (FMessage*) { allOnDeliverer &= std::this_thread::get_id () == deliverer; };

	std::mutex order;
	int next = 0;
	std::atomic<int> finished {0};
	std::vector<std::thread> posters;
	for (int t = 0; t < kThreads; t++)
		posters.emplace_back ([&] {
			for (int i = 0; i < kPerThread; i++)
			{
				// Taking the number and posting must stay under one lock. If it were released
				// between them, the thread with number 8 could post before the one with number 7.
				std::lock_guard<std::mutex> guard (order);
				messenger->post (&target, new FMessage (std::to_string (next++).c_str ()));
			}
			finished++;
		});
	// Passes run while the posters are still at work, so posting and delivering really overlap.
	while (finished.load () < kThreads)
		messenger->deliver ();
	for (std::thread& poster : posters)
		poster.join ();
	// The last poster may have posted after the loop's final pass and finished before the
	// condition was read; this pass collects such a rest.
	messenger->deliver ();

	// 4 threads with 500 messages each give 2000, numbered 0 to 1999. The assertion ends the test
	// before the loop could read past the end of a shorter list.
	ASSERT_EQ (target.ids.size (), static_cast<size_t> (kThreads * kPerThread));
	for (int i = 0; i < kThreads * kPerThread; i++)
		ASSERT_EQ (target.ids[i], std::to_string (i));
	EXPECT_TRUE (allOnDeliverer);
}

// A delivery pass holds the delivery lock while its handlers take the register
// lock (sendTo); meanwhile another thread unregisters the target, which drops
// its posted messages. Taking the register lock and then the delivery lock
// there would deadlock with the pass; a watchdog turns a hang into a failure.
TEST_F (MessengerTest, UnregisteringOnAnotherThreadDuringDeliveryDoesNotDeadlock)
{
	constexpr int kRounds = 100;
	// Bounded waits: the test must end even when the threads miss each other.
	auto waitFor = [] (const std::function<bool ()>& condition) {
		for (int spin = 0; spin < 1000000 && !condition (); spin++)
			std::this_thread::yield ();
	};
	Recorder echo;
	ASSERT_TRUE (messenger->registerTarget ("echo", &echo));
	Recorder target;
	// These two counters make the threads meet. In round 5 the handler sets handlerRound to 5, the
	// worker sees it and sets unregisterRound to 5 just before it unregisters, and only then does
	// the handler go on to sendTo.
	std::atomic<int> handlerRound {0};
	std::atomic<int> unregisterRound {0};
	target.onMessage = [&] (FMessage* message) {
		int round = ++handlerRound;
		waitFor ([&] { return unregisterRound.load () == round; });
		// Let the other thread get as far into unregisterTarget as it can go.
		for (int spin = 0; spin < 1000; spin++)
			std::this_thread::yield ();
		messenger->sendTo ("echo", message, false);
	};

	std::atomic<bool> done {false};
	std::thread worker ([&] {
		for (int round = 1; round <= kRounds; round++)
		{
			messenger->registerTarget ("target", &target);
			messenger->postTo ("target", new FMessage ("ping"), false);
			// Waits until the handler has started. Unregistering earlier would drop the ping
			// undelivered, and handlerRound would fall behind for all later rounds.
			waitFor ([&] { return handlerRound.load () == round; });
			// Signals before the call and not after it: unregisterTarget may have to wait for the
			// pass, while the handler in that pass waits for this value.
			unregisterRound = round;
			messenger->unregisterTarget ("target");
		}
		done = true;
	});

	std::mutex finishedLock;
	std::condition_variable finishedChanged;
	bool finished = false;
	std::thread watchdog ([&] {
		std::unique_lock<std::mutex> lock (finishedLock);
		// With the condition given, the wait answers false only if finished is still unset after
		// 60 seconds, so spurious wake-ups do not matter.
		if (!finishedChanged.wait_for (lock, std::chrono::seconds (60), [&] { return finished; }))
		{
			std::fprintf (stderr, "deadlock: delivery and unregisterTarget wait for each other\n");
			// Threads that block each other cannot be joined, so the whole process ends instead of
			// just this test.
			std::abort ();
		}
	});

	while (!done.load ())
		messenger->deliver ();
	worker.join ();
	{
		// Setting the flag under the lock keeps the watchdog from missing it between its check and
		// its sleep.
		std::lock_guard<std::mutex> lock (finishedLock);
		finished = true;
	}
	finishedChanged.notify_all ();
	watchdog.join ();
	// Each round delivers one ping, whose handler sends one message to echo, so both counts must
	// be 100.
	EXPECT_EQ (handlerRound.load (), kRounds);
	EXPECT_EQ (echo.ids.size (), static_cast<size_t> (kRounds));
	EXPECT_FALSE (messenger->hasPosted ());
}

//------------------------------------------------------------------------------

namespace {

// Posts during static initialisation, from a file that is not the messenger's.
struct EarlyPoster
{
	EarlyPoster ()
	{
		// Kept for the test to check later, because no test is running yet during static
		// initialisation.
		messengerExisted = gMessenger != nullptr;
		if (gMessenger)
			gMessenger->post (&target, new FMessage ("early"));
	}

	bool messengerExisted = false;
	Recorder target;
};

// The queued record points to the target inside this object, which as a static stays valid until a
// test delivers it.
EarlyPoster earlyPoster;

} // namespace

TEST (GlobalMessenger, ExistsBeforeTheStaticsThatPost)
{
	ASSERT_TRUE (earlyPoster.messengerExisted);
	ASSERT_NE (gMessenger, nullptr);
	// Waiting still, unless a test before this one delivered the messenger's posts.
	if (earlyPoster.target.ids.empty ())
	{
		EXPECT_TRUE (gMessenger->hasPosted (&earlyPoster.target, "early"));
	}
	gMessenger->deliver ();
	// Whether this pass or an earlier one delivered the post, the ID must be there exactly once.
	EXPECT_EQ (earlyPoster.target.ids, (Ids {"early"}));
}

TEST (GlobalMessenger, ClassRegistryGivesItsInterfaceWithAReference)
{
	ClassFactory* factory = ClassFactory::instance ();
	ASSERT_NE (factory, nullptr);
	int32 before = gMessenger->getRefCount ();
	// No second messenger is made: the registry returns the global one's interface and adds a
	// reference, which the caller must release.
	FUnknown* made = factory->createInstanceByID (IMessenger::iid);
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (made, static_cast<FUnknown*> (gMessenger->getInterface ()));
	EXPECT_EQ (gMessenger->getRefCount (), before + 1);
	made->release ();
	EXPECT_EQ (gMessenger->getRefCount (), before);

	IMessenger* queried = nullptr;
	ASSERT_EQ (gMessenger->queryInterface (IMessenger::iid, reinterpret_cast<void**> (&queried)), kResultOk);
	// The interface leads back to the very object it was asked from.
	EXPECT_EQ (castToCmObject (queried), gMessenger);
	queried->release ();
}

TEST (GlobalMessenger, InterfaceIdsHaveTheirTextForms)
{
	struct Case
	{
		const FUID& id;
		const char8* text;
	} cases[] = {
		{IMessage::iid, "9B3554AA04E944499034D05B61F454F0"},
		{IMessage::iid2, "BA8586DEFC4A47379BAD0542C8E6B953"},
		{IMessageHandler::iid, "470821856D5D4217928DE11DB0418A03"},
		{IMessenger::iid, "C3BB1A7E4A0042AB95143F8E6042499D"},
	};
	for (const Case& c : cases)
	{
		// Room for 32 hexadecimal digits, two for each of 16 bytes, and the closing zero.
		char8 text[33];
		c.id.toString (text);
		EXPECT_STREQ (text, c.text);
	}
}
