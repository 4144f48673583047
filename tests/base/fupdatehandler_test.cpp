/*
 * Checks who is told about an object's change, in which order and how often, when it is triggered
 * at once or deferred and flushed later. Subjects and listeners write short entries into a shared
 * log, and a test compares the whole text, so that missing, extra and misplaced calls all show.
 * Hooks on both let a test call the handler again from inside a delivery. Further tests cover
 * removal from other threads, failing allocations, and the handler's role as the one the object
 * model uses. Most tests make a handler of their own, so no registrations carry over between them.
 */
#include "base/fupdatehandler.h"

#include "failalloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cstdlib>

namespace {

// What the dependents and the objects were told, in order.
class Log
{
public:
	void add (const std::string& entry)
	{
		// Deliveries may run on several threads at once, so entries are added under a lock.
		std::lock_guard<std::mutex> guard (lock);
		entries.push_back (entry);
	}
	// The entries so far, separated by spaces; empties the log.
	std::string take ()
	{
		std::lock_guard<std::mutex> guard (lock);
		std::string text;
		for (const std::string& entry : entries)
			text += (text.empty () ? "" : " ") + entry;
		entries.clear ();
		return text;
	}

private:
	std::mutex lock;
	std::vector<std::string> entries;
};

// An object whose changes are announced; it logs "<name>.done<message>".
class Subject: public FObject
{
public:
	Subject (Log& log, const std::string& name) : log (log), name (name) {}
	void changeDone (int32 message) override
	{
		// Logged before the hook runs, so whatever the hook sets off appears after this entry.
		log.add (name + ".done" + std::to_string (message));
		if (onChangeDone)
			onChangeDone (message);
	}

	Log& log;
	std::string name;
	std::function<void (int32)> onChangeDone;
};

// A dependent that logs "<name><message>" and may act while it is told.
class Listener: public FObject
{
public:
	Listener (Log& log, const std::string& name) : log (log), name (name) {}
	void update (FUnknown* changed, int32 message) override
	{
		// Logged before onUpdate, so a nested delivery's entries follow the one that caused it.
		log.add (name + std::to_string (message));
		lastChanged = changed;
		if (onUpdate)
			onUpdate (changed, message);
	}

	Log& log;
	std::string name;
	FUnknown* lastChanged = nullptr;
	std::function<void (FUnknown*, int32)> onUpdate;
};

// A second interface at another address than the object's FUnknown.
class IOther: public FUnknown
{
public:
	virtual void other () = 0;
	static const FUID iid;
};
const FUID IOther::iid (0x11111111, 0x22222222, 0x33333333, 0x44444444);

// Has two FUnknown bases at different addresses, which is what the handler must see through to
// recognise one object.
class TwoFaced: public Subject, public IOther
{
public:
	using Subject::Subject;
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IOther::iid == iid)
		{
			// The caller receives a reference of its own and has to release it.
			addRef ();
			*obj = static_cast<IOther*> (this);
			return kResultOk;
		}
		return Subject::queryInterface (iid, obj);
	}
	// Both bases declare the counting methods; these overrides lead the two to Subject's single
	// count.
	uint32 addRef () override { return Subject::addRef (); }
	uint32 release () override { return Subject::release (); }
	void other () override {}
};

// Answers no interface at all.
class Silent: public FUnknown
{
public:
	// Without an answer here the handler cannot obtain the object's canonical FUnknown, and treats
	// the object as if it were null.
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	// Not counted: the object lives on the test's stack, and the fixed answer keeps a release from
	// destroying it.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
};

// A handler of its own for every test.
struct Handler
{
	Handler () : handler (new UpdateHandler) {}
	// Gives back the reference that new created. The count may be higher while a test holds
	// interfaces, so the handler is not deleted directly.
	~Handler () { handler->release (); }
	UpdateHandler* operator-> () const { return handler; }
	UpdateHandler* handler;
};

} // namespace

// ---- Delivery ------------------------------------------------------------------------

TEST (UpdateHandler, TellsDependentsInTheOrderTheyWereAdded)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b"), c (log, "c");
	// Added as b, a, c, so that an order by name would not pass; creation order would fail as
	// well.
	EXPECT_EQ (h->addDependent (&s, &b), kResultOk);
	EXPECT_EQ (h->addDependent (&s, &a), kResultOk);
	EXPECT_EQ (h->addDependent (&s, &c), kResultOk);
	EXPECT_EQ (h->triggerUpdates (&s, 5), kResultOk);
	EXPECT_EQ (log.take (), "b5 a5 c5 s.done5");
	EXPECT_EQ (a.lastChanged, static_cast<FUnknown*> (&s));
}

TEST (UpdateHandler, KeepsTheDependentsOfManyObjectsApart)
{
	// Enough objects that several share a bucket; their records interleave.
	Handler h;
	Log log;
	std::vector<std::unique_ptr<Subject>> subjects;
	std::vector<std::unique_ptr<Listener>> listeners;
	for (int i = 0; i < 300; i++)
		subjects.push_back (std::make_unique<Subject> (log, "s"));
	// The round is the outer loop, so the three dependents of one object are added 300
	// registrations apart.
	for (int round = 0; round < 3; round++)
		for (int i = 0; i < 300; i++)
		{
			listeners.push_back (std::make_unique<Listener> (log, std::to_string (i) + "/" + std::to_string (round) + ":"));
			ASSERT_EQ (h->addDependent (subjects[i].get (), listeners.back ().get ()), kResultOk);
		}
	for (int i = 0; i < 300; i += 7)
	{
		EXPECT_EQ (h->triggerUpdates (subjects[i].get (), 1), kResultOk);
		std::string n = std::to_string (i);
		// For object 7 this reads "7/0:1 7/1:1 7/2:1 s.done1": its own three dependents in the
		// order of the rounds, and no one else's.
		EXPECT_EQ (log.take (), n + "/0:1 " + n + "/1:1 " + n + "/2:1 s.done1");
	}
}

TEST (UpdateHandler, CallsAPairAddedTwiceTwiceAndRemovesBothAtOnce)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b");
	h->addDependent (&s, &a);
	h->addDependent (&s, &b);
	// The repeated pair becomes a record of its own behind b, neither merged nor refused.
	h->addDependent (&s, &a);
	h->triggerUpdates (&s, 1);
	EXPECT_EQ (log.take (), "a1 b1 a1 s.done1");
	// One removal takes out both records of the pair, so a caller cannot balance adds and removes
	// one for one.
	EXPECT_EQ (h->removeDependent (&s, &a), kResultOk);
	h->triggerUpdates (&s, 3);
	EXPECT_EQ (log.take (), "b3 s.done3");
}

TEST (UpdateHandler, FindsOneObjectThroughAnyOfItsInterfaces)
{
	Handler h;
	Log log;
	TwoFaced s (log, "s");
	Listener a (log, "a");
	// The conversion yields the address of the IOther part, which the assertion below confirms is
	// not the canonical one.
	IOther* other = &s;
	FUnknown* canonical = static_cast<FObject*> (&s);
	ASSERT_NE (static_cast<void*> (other), static_cast<void*> (canonical));

	// Registered through one interface and triggered through another: the two meet only if both
	// calls reduce the pointer to the same FUnknown.
	h->addDependent (other, &a);
	EXPECT_EQ (h->triggerUpdates (static_cast<FObject*> (&s), 3), kResultOk);
	EXPECT_EQ (log.take (), "a3 s.done3");
	EXPECT_EQ (a.lastChanged, canonical) << "dependents get the canonical pointer";
	h->removeDependent (canonical, &a);
	// The removal used the canonical pointer; finding nothing through the other interface shows
	// that it hit the same registration.
	EXPECT_EQ (h->triggerUpdates (other, 4), kResultFalse);
}

TEST (UpdateHandler, AnswersOneForMissingArguments)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a");
	Silent silent;
	EXPECT_EQ (h->addDependent (nullptr, &a), kResultFalse);
	EXPECT_EQ (h->addDependent (&s, nullptr), kResultFalse);
	EXPECT_EQ (h->addDependent (&silent, &a), kResultFalse);
	EXPECT_EQ (h->removeDependent (nullptr, nullptr), kResultFalse);
	EXPECT_EQ (h->removeDependent (&silent, nullptr), kResultFalse) << "a silent object counts as null";
	EXPECT_EQ (h->triggerUpdates (nullptr, 1), kResultFalse);
	EXPECT_EQ (h->triggerUpdates (&silent, 1), kResultFalse);
	EXPECT_EQ (h->deferUpdates (nullptr, 1), kResultFalse);
	EXPECT_EQ (h->deferUpdates (&silent, 1), kResultFalse);
	EXPECT_EQ (h->cancelUpdates (nullptr), kResultFalse);
	EXPECT_EQ (h->cancelUpdates (&silent), kResultFalse);
	// Unlike the calls above, a flush answers success even for an object without interfaces.
	EXPECT_EQ (h->flushDeferredChanges (&silent), kResultOk);
	EXPECT_EQ (h->removeDependent (&s, &a), kResultOk) << "not registered: nothing removed, still 0";
	EXPECT_EQ (log.take (), "");
}

TEST (UpdateHandler, TellsAnObjectWithoutDependentsUnlessItIsBeingDestroyed)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	// The false result says that no dependent was there to tell; the object itself still hears
	// changeDone.
	EXPECT_EQ (h->triggerUpdates (&s, 7), kResultFalse);
	EXPECT_EQ (log.take (), "s.done7");
	// Message 2 is the one for an object being destroyed, so changeDone, a call into that object,
	// is left out.
	EXPECT_EQ (h->triggerUpdates (&s, 2), kResultFalse);
	EXPECT_EQ (log.take (), "");
}

TEST (UpdateHandler, DeliversMessage2WithoutChangeDone)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b");
	h->addDependent (&s, &a);
	h->addDependent (&s, &b);
	EXPECT_EQ (h->triggerUpdates (&s, 2), kResultOk);
	EXPECT_EQ (log.take (), "a2 b2");
	// The deferred path must make the same exception as the direct one.
	h->deferUpdates (&s, 2);
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a2 b2");
}

TEST (UpdateHandler, ReachesEveryOneOfManyDependents)
{
	// More than a fixed delivery array would hold.
	Handler h;
	Log log;
	Subject s (log, "s");
	struct Counter: FObject
	{
		// Only counts, to avoid building a log of more than ten thousand entries. A plain int is
		// enough because this test uses one thread.
		void update (FUnknown*, int32) override { (*calls)++; }
		int* calls = nullptr;
	};
	constexpr int many = 10300;
	int calls = 0;
	// Made in its full size at once: growing later would move the elements, while the handler
	// knows them by address.
	std::vector<Counter> counters (many);
	for (Counter& counter : counters)
	{
		counter.calls = &calls;
		ASSERT_EQ (h->addDependent (&s, &counter), kResultOk);
	}
	EXPECT_EQ (h->triggerUpdates (&s, 1), kResultOk);
	EXPECT_EQ (calls, many);
}

// ---- Change during delivery ---------------------------------------------------------------

TEST (UpdateHandler, SkipsADependentRemovedDuringTheDelivery)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b"), c (log, "c"), d (log, "d");
	h->addDependent (&s, &a);
	h->addDependent (&s, &b);
	h->addDependent (&s, &c);
	a.onUpdate = [&] (FUnknown*, int32) {
		// b is still waiting for its turn in this delivery, so the handler has to drop it from the
		// running delivery as well as from its records.
		h->removeDependent (&s, &b);  // by another dependent
		h->addDependent (&s, &d);     // heard from the next delivery on
	};
	// Removing itself comes too late to prevent its own call, so c1 is still logged, but c gets no
	// later message.
	c.onUpdate = [&] (FUnknown*, int32) { h->removeDependent (&s, &c); };  // by itself
	h->triggerUpdates (&s, 1);
	EXPECT_EQ (log.take (), "a1 c1 s.done1");

	// Only a and d are registered now. a takes d out first, so d never hears a message although it
	// was included in this delivery.
	a.onUpdate = [&] (FUnknown*, int32) { h->removeDependent (&s, &d); };
	h->triggerUpdates (&s, 4);
	EXPECT_EQ (log.take (), "a4 s.done4") << "d was removed before its turn";
	a.onUpdate = nullptr;
	h->triggerUpdates (&s, 3);
	EXPECT_EQ (log.take (), "a3 s.done3");
}

TEST (UpdateHandler, StillReachesItsCopiesWhenAllDependentsAreRemoved)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b"), c (log, "c");
	h->addDependent (&s, &a);
	h->addDependent (&s, &b);
	h->addDependent (&s, &c);
	// A null dependent means all of them. Unlike the removal of a single one, it does not reach
	// into the running delivery: b and c are still told from its copy, so they must stay alive
	// until it ends.
	a.onUpdate = [&] (FUnknown*, int32) { h->removeDependent (&s, nullptr); };
	h->triggerUpdates (&s, 1);
	EXPECT_EQ (log.take (), "a1 b1 c1 s.done1");
	EXPECT_EQ (h->triggerUpdates (&s, 3), kResultFalse);
	EXPECT_EQ (log.take (), "s.done3");
}

TEST (UpdateHandler, RemovalFromAnotherThreadStopsARunningDelivery)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a"), b (log, "b");
	h->addDependent (&s, &a);
	h->addDependent (&s, &b);

	// The handshake fixes the order: a reports that it is inside its update, the other thread
	// removes b, and only then does a return and let the delivery go on.
	std::mutex lock;
	std::condition_variable changed;
	bool removed = false;
	bool inside = false;
	a.onUpdate = [&] (FUnknown*, int32) {
		std::unique_lock<std::mutex> guard (lock);
		inside = true;
		changed.notify_all ();
		// Waiting gives up the mutex, which lets the remover set its flag. The five-second limit
		// turns a lost signal into a failed comparison instead of a hang.
		changed.wait_for (guard, std::chrono::seconds (5), [&] { return removed; });
	};
	std::thread remover ([&] {
		{
			std::unique_lock<std::mutex> guard (lock);
			changed.wait_for (guard, std::chrono::seconds (5), [&] { return inside; });
		}
		// Has to complete while a's update is still running. If a delivery kept the handler's lock
		// during updates, this call would block until a gave up waiting, and b would be told after
		// all.
		h->removeDependent (&s, &b);
		std::lock_guard<std::mutex> guard (lock);
		removed = true;
		changed.notify_all ();
	});
	h->triggerUpdates (&s, 1);
	remover.join ();
	EXPECT_EQ (log.take (), "a1 s.done1");
}

TEST (UpdateHandler, StaysConsistentWhileThreadsAddTriggerAndRemove)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	struct Counter: FObject
	{
		void update (FUnknown*, int32) override { calls++; }
		// Atomic because a trigger on one thread also tells the dependents that other threads have
		// registered.
		std::atomic<int> calls {0};
	};
	constexpr int threads = 4;
	constexpr int rounds = 200;
	Counter counters[threads];
	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++)
		workers.emplace_back ([&, t] {
			for (int i = 0; i < rounds; i++)
			{
				h->addDependent (&s, &counters[t]);
				h->triggerUpdates (&s, 2);  // 2: no changeDone, the log stays short
				h->deferUpdates (&s, 2);
				// Alternates between flushing s alone, for odd i, and flushing everything, so that
				// both paths run against each other.
				h->flushDeferredChanges (i % 2 ? &s : nullptr);
				h->removeDependent (&s, &counters[t]);
			}
		});
	for (auto& worker : workers)
		worker.join ();
	// Only a lower bound holds: each thread's own 200 triggers find its counter registered, and
	// triggers and flushes from other threads may add to that.
	for (Counter& counter : counters)
		EXPECT_GE (counter.calls, rounds) << "every delivery a dependent triggered itself reached it";
	EXPECT_EQ (h->triggerUpdates (&s, 2), kResultFalse) << "all removed";
}

// ---- Deferred changes ------------------------------------------------------------------------

TEST (UpdateHandler, MergesEqualDeferredChangesAndKeepsTheirOrder)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a");
	h->addDependent (&s, &a);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ (h->deferUpdates (&s, 1), kResultOk);
	EXPECT_EQ (log.take (), "") << "nothing delivered before the flush";
	EXPECT_EQ (h->flushDeferredChanges (nullptr), kResultOk);
	EXPECT_EQ (log.take (), "a1 s.done1");

	h->deferUpdates (&s, 1);
	h->deferUpdates (&s, 3);
	// Equal to the first change still waiting, so it is dropped and the first keeps its place: 1
	// and then 3, not 3 and then 1.
	h->deferUpdates (&s, 1);
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a1 s.done1 a3 s.done3");
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "") << "the queue is empty";
}

TEST (UpdateHandler, TellsAnObjectWithoutDependentsAtOnceWhenItDefers)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Subject t (log, "t");
	Listener a (log, "a");
	h->addDependent (&t, &a);
	// changeDone runs under the handler's lock and may use the handler again.
	s.onChangeDone = [&] (int32) { h->deferUpdates (&t, 8); };
	// s has no dependents, so nothing is queued for it and changeDone runs inside this call. Its
	// hook queues a change of t, which stays unseen until the flush.
	EXPECT_EQ (h->deferUpdates (&s, 4), kResultOk);
	EXPECT_EQ (log.take (), "s.done4");
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a8 t.done8") << "s queued nothing";
}

TEST (UpdateHandler, CancelsEveryChangeOfOneObject)
{
	Handler h;
	Log log;
	Subject s (log, "s"), t (log, "t");
	Listener a (log, "a");
	h->addDependent (&s, &a);
	h->addDependent (&t, &a);
	h->deferUpdates (&s, 1);
	h->deferUpdates (&t, 1);
	h->deferUpdates (&s, 3);
	h->deferUpdates (&t, 4);
	// Takes out both changes of s from between those of t, whose own order must not suffer.
	EXPECT_EQ (h->cancelUpdates (&s), kResultOk);
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a1 t.done1 a4 t.done4");
}

TEST (UpdateHandler, CancelsQueuedChangesWhenTheLastDependentGoes)
{
	// Each case defers one change of s after the set-up, removes, then flushes:
	// "s.done1" shows that the change was kept (s may have no dependents left).
	struct Case
	{
		const char* what;
		// The parameters are the handler, s, t, a, b and the stranger, in the order in which the
		// loop below passes them.
		std::function<void (UpdateHandler*, Subject*, Subject*, Listener*, Listener*, Listener*)> remove;
		// The whole log after the flush; empty when the queued change was cancelled.
		const char* flushed;
	};
	const Case cases[] = {
		{"one of two different dependents",
		 [] (UpdateHandler* h, Subject* s, Subject*, Listener* a, Listener*, Listener*) { h->removeDependent (s, a); },
		 "b1 s.done1"},
		{"the last dependent",
		 [] (UpdateHandler* h, Subject* s, Subject*, Listener* a, Listener* b, Listener*) {
			 // This one leaves b registered and the queued change in place; the next removal
			 // empties the list, and the change goes with it.
			 h->removeDependent (s, a);
			 h->removeDependent (s, b);
		 },
		 ""},
		{"all dependents at once",
		 [] (UpdateHandler* h, Subject* s, Subject*, Listener*, Listener*, Listener*) { h->removeDependent (s, nullptr); },
		 ""},
		{"a dependent everywhere",
		 [] (UpdateHandler* h, Subject*, Subject*, Listener* a, Listener* b, Listener*) {
			 // A null object means every object. This way of removing does not cancel queued
			 // changes, even when s loses its last dependent, so the flush still finds the change
			 // and calls changeDone.
			 h->removeDependent (nullptr, a);
			 h->removeDependent (nullptr, b);
		 },
		 "s.done1"},
		{"a dependent it never had",
		 [] (UpdateHandler* h, Subject* s, Subject*, Listener*, Listener*, Listener* stranger) {
			 h->removeDependent (s, stranger);
		 },
		 "a1 b1 s.done1"},
		{"anything from an object without dependents",
		 [] (UpdateHandler* h, Subject*, Subject* t, Listener* a, Listener*, Listener*) {
			 // t has no dependents before or after, and that must not touch what is queued for s.
			 h->removeDependent (t, a);
		 },
		 "a1 b1 s.done1"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		Handler h;
		Log log;
		Subject s (log, "s"), t (log, "t");
		Listener a (log, "a"), b (log, "b"), stranger (log, "x");
		h->addDependent (&s, &a);
		h->addDependent (&s, &b);
		h->deferUpdates (&s, 1);
		c.remove (h.handler, &s, &t, &a, &b, &stranger);
		h->flushDeferredChanges (nullptr);
		EXPECT_EQ (log.take (), c.flushed);
	}
}

TEST (UpdateHandler, FlushDuringADeliveryKeepsThatObjectsChangesForLater)
{
	Handler h;
	Log log;
	Subject x (log, "x"), y (log, "y"), z (log, "z");
	Listener a (log, "a"), b (log, "b");
	h->addDependent (&x, &a);
	h->addDependent (&y, &b);
	h->addDependent (&z, &b);
	// Queued as y, x, z, with x in the middle, so the flush has to step over x and go on to z.
	h->deferUpdates (&y, 1);
	h->deferUpdates (&x, 5);
	h->deferUpdates (&z, 1);
	a.onUpdate = [&] (FUnknown*, int32 message) {
		// Only the triggered message flushes; the deferred message 5 must not start another flush
		// when it arrives later.
		if (message == 9)
			h->flushDeferredChanges (nullptr);
	};
	h->triggerUpdates (&x, 9);
	// The changes of y and z go out inside a's update and so come before x.done9. x is still being
	// delivered, so its message 5 stays queued.
	EXPECT_EQ (log.take (), "a9 b1 y.done1 b1 z.done1 x.done9");
	// With the delivery of x over, the change held back can go out.
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a5 x.done5");
}

TEST (UpdateHandler, DeliversChangesDeferredDuringTheFlush)
{
	Handler h;
	Log log;
	Subject x (log, "x"), y (log, "y");
	Listener a (log, "a"), b (log, "b");
	h->addDependent (&x, &a);
	h->addDependent (&y, &b);
	// Queues a change of another object while the queue is being worked off; the same flush has to
	// pick it up before it returns.
	a.onUpdate = [&] (FUnknown*, int32) { h->deferUpdates (&y, 6); };
	h->deferUpdates (&x, 1);
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a1 x.done1 b6 y.done6");
}

TEST (UpdateHandler, FlushesOneObjectAlone)
{
	Handler h;
	Log log;
	Subject x (log, "x"), y (log, "y");
	Listener a (log, "a");
	h->addDependent (&x, &a);
	h->addDependent (&y, &a);
	h->deferUpdates (&x, 1);
	h->deferUpdates (&y, 4);
	h->deferUpdates (&x, 3);
	// Sends both changes of x in their order and leaves the one of y, queued between them, for the
	// general flush.
	EXPECT_EQ (h->flushDeferredChanges (&x), kResultOk);
	EXPECT_EQ (log.take (), "a1 x.done1 a3 x.done3");
	h->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a4 y.done4");
}

// ---- Memory running out ---------------------------------------------------------------------

TEST (UpdateHandler, ReportsADependentItCouldNotRecord)
{
	Handler h;
	Log log;
	Subject s (log, "s");
	Listener a (log, "a");
	{
		FailAllocations fail;  // the bucket's first storage
		EXPECT_EQ (h->addDependent (&s, &a), kResultFalse);
		EXPECT_EQ (fail.failed (), 1);
	}
	EXPECT_EQ (h->triggerUpdates (&s, 1), kResultFalse) << "nothing was recorded";
	EXPECT_EQ (log.take (), "s.done1");

	EXPECT_EQ (h->addDependent (&s, &a), kResultOk);
	{
		FailAllocations fail;  // the delivery's copy of the dependents
		// Without the copy no dependent can be told, which gives kResultFailed, but changeDone is
		// called all the same.
		EXPECT_EQ (h->triggerUpdates (&s, 4), kResultFailed);
		EXPECT_EQ (fail.failed (), 1);
	}
	EXPECT_EQ (log.take (), "s.done4");
	// The failed delivery has not harmed the registration: a is reached again.
	EXPECT_EQ (h->triggerUpdates (&s, 3), kResultOk);
	EXPECT_EQ (log.take (), "a3 s.done3");
}

// ---- The handler as an object and as the process-wide service ------------------------------

TEST (UpdateHandler, AnswersItsTwoInterfacesOnOneCount)
{
	Handler h;
	IUpdateHandler* updates = nullptr;
	IUpdateManager* manager = nullptr;
	ASSERT_EQ (h->queryInterface (IUpdateHandler::iid, reinterpret_cast<void**> (&updates)), kResultOk);
	ASSERT_EQ (h->queryInterface (IUpdateManager::iid, reinterpret_cast<void**> (&manager)), kResultOk);
	EXPECT_EQ (updates, static_cast<IUpdateHandler*> (h.handler));
	EXPECT_EQ (manager, static_cast<IUpdateManager*> (h.handler));
	// The reference from new and one from each query; all three are on the same count.
	EXPECT_EQ (h->getRefCount (), 3);
	manager->release ();
	updates->release ();
	EXPECT_EQ (h->getRefCount (), 1);

	FUID managerId;
	ASSERT_TRUE (managerId.fromString ("030B780CD6E6418D8CE00BC209C834D4"));
	EXPECT_TRUE (managerId == IUpdateManager::iid);
	EXPECT_STREQ (h->className (), "UpdateHandler");
	EXPECT_TRUE (h->isA ("UpdateHandler"));
	// isA compares with the object's own class only, while isKindOf accepts base classes too.
	EXPECT_FALSE (h->isA ("FObject"));
	EXPECT_TRUE (h->isKindOf ("FObject"));
}

// The object model's handler set aside and put back: any value made earlier in
// the process made the process-wide instance, which serves it from then on.
class HandlerSetAside
{
public:
	HandlerSetAside () { FObject::setUpdateHandler (nullptr); }
	~HandlerSetAside () { FObject::setUpdateHandler (before); }
	HandlerSetAside (const HandlerSetAside&) = delete;
	HandlerSetAside& operator= (const HandlerSetAside&) = delete;

private:
	// Members are initialised before the constructor's body runs, so the handler in use is saved
	// before the body sets it to null.
	IUpdateHandler* before = FObject::getUpdateHandler ();
};

TEST (UpdateHandler, FirstHandlerServesTheObjectModel)
{
	HandlerSetAside setAside;
	ASSERT_EQ (FObject::getUpdateHandler (), nullptr);
	// With no handler set, the constructor enters the new one in the object model.
	auto* first = new UpdateHandler;
	EXPECT_EQ (FObject::getUpdateHandler (), static_cast<IUpdateHandler*> (first));
	// The place is taken, so the second handler does not replace the first, and releasing it must
	// not clear the entry either.
	auto* second = new UpdateHandler;
	EXPECT_EQ (FObject::getUpdateHandler (), static_cast<IUpdateHandler*> (first));
	second->release ();
	EXPECT_EQ (FObject::getUpdateHandler (), static_cast<IUpdateHandler*> (first));

	Log log;
	Subject s (log, "s");
	Listener a (log, "a");
	EXPECT_EQ (s.addDependent (&a), kResultOk);
	s.notifyChange (4);
	// Only queued: the log below shows message 4 alone until the flush.
	s.deferChange (6);
	EXPECT_EQ (log.take (), "a4 s.done4");
	first->flushDeferredChanges (nullptr);
	EXPECT_EQ (log.take (), "a6 s.done6");
	s.removeDependent (&a);

	// The handler in use withdraws from the object model when it is destroyed, which leaves no
	// pointer to a dead handler behind.
	first->release ();
	EXPECT_EQ (FObject::getUpdateHandler (), nullptr);
}

TEST (UpdateHandler, InstanceIsMadeOnceAndNeverAfterShutdown)
{
	// Shutdown is for good: run it in a child process.
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	// A failed expectation in the child would not reach the parent, so the checks are gathered in
	// ok and reported as the exit code. _Exit ends the child without running static destructors or
	// exit handlers.
	EXPECT_EXIT (
		{
			bool ok = UpdateHandler::instance (false) == nullptr;
			UpdateHandler* handler = UpdateHandler::instance (true);
			ok &= handler != nullptr && UpdateHandler::instance (true) == handler;
			ok &= FObject::getUpdateHandler () == static_cast<IUpdateHandler*> (handler);
			FObject::releaseSingletons ();
			ok &= FObject::getUpdateHandler () == nullptr;
			ok &= UpdateHandler::instance (true) == nullptr;
			std::_Exit (ok ? 0 : 1);
		},
		::testing::ExitedWithCode (0), "");
}
