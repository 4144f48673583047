/*
 * Checks how UEventHandlerRegistry passes events on to its handlers and how long it lives.
 * Handlers are added and removed through static calls, and events are sent through the static
 * dispatcher, which is null, like the instance, while nothing is registered. Recorder handlers
 * write into one log per test, so a comparison shows who was called, with what and in which order.
 * Most tests share a fixture that demands a clean start and releases the registry at the end; the
 * last one needs no registry, as it checks a plain conversion.
 */
#include "gui/app/ueventhandlerregistry.h"

#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Writes "<name>:<event>" for every call into a shared log; answers `answer`
// wherever an answer is asked for and runs `during` inside each call.
class Recorder: public IEventHandler
{
public:
	// The log is kept by reference and has to outlive the recorder; several recorders share one,
	// which is what makes the calling order visible.
	Recorder (const char* name, Log& log, bool answer = false) : name (name), log (log), answer (answer) {}

	bool onMouseDown (UWindow*, uint16 buttons) override { return note ("down" + std::to_string (buttons)); }
	bool onMouseUp (UWindow*, uint16 buttons) override { return note ("up" + std::to_string (buttons)); }
	bool onMouseMove (UWindow*) override { return note ("move"); }
	void onMouseExit (UWindow*) override { note ("exit"); }
	// All four numbers are written in the order of the parameters, so swapped arguments would show
	// in the log.
	bool onMouseWheel (UWindow*, int32 x, int32 y, int32 h, int32 v) override
	{
		return note ("wheel" + std::to_string (x) + "," + std::to_string (y) + "," + std::to_string (h) + "," +
		             std::to_string (v));
	}
	bool onKeyDown (const UKeyCode& key) override { return note ("keydown" + std::to_string (key.virtualKey)); }
	bool onKeyUp (const UKeyCode& key) override { return note ("keyup" + std::to_string (key.virtualKey)); }
	void onWindowMoved (UWindow*) override { note ("moved"); }
	void onWindowSized (UWindow*) override { note ("sized"); }
	void onWindowOpened (UWindow*, bool opened) override { note (opened ? "opened" : "closed"); }
	void onActivate (bool active) override { note (active ? "active" : "inactive"); }

	std::function<void ()> during;

private:
	// Logs first, then runs the test's action, then answers. The action therefore happens in the
	// middle of the registry's walk over its handlers, with the call already on record.
	bool note (const std::string& event)
	{
		log.push_back (name + ":" + event);
		// Most recorders have no action, and calling an empty std::function would throw.
		if (during)
			during ();
		return answer;
	}

	std::string name;
	Log& log;
	bool answer;
};

// Every test starts and ends without a registry.
class EventRegistryTest: public ::testing::Test
{
protected:
	// A registry left over from elsewhere would bring foreign handlers into the log, so the test
	// stops here instead.
	void SetUp () override { ASSERT_EQ (UEventHandlerRegistry::instance, nullptr); }
	// The recorders are locals of the test body and already gone by now, so releasing the registry
	// must not call its handlers.
	void TearDown () override { UEventHandlerRegistry::releaseInstance (); }

	Log log;
};

} // namespace

TEST_F (EventRegistryTest, NothingRegisteredMeansNoRegistryAndNoDispatcher)
{
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
	Recorder never ("a", log);
	// Must not create a registry just to find the handler missing from it.
	UEventHandlerRegistry::removeHandler (&never);  // no registry: nothing happens
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
}

TEST_F (EventRegistryTest, EveryHandlerIsCalledEvenAfterATrueAnswer)
{
	struct Case
	{
		const char* what;
		// Takes the receiver as a parameter, because the same events are sent again after the set
		// of handlers has changed.
		std::function<bool (IEventHandler*)> send;
		std::string event;
	};
	const UKeyCode key (0, 12, 0);
	// The wheel case uses four different numbers, one of them negative, so that each has to arrive
	// in its own place. The key's second constructor argument is the virtual key, hence 12 in the
	// log.
	const Case cases[] = {
	    {"mouse down", [] (IEventHandler* d) { return d->onMouseDown (nullptr, 4); }, "down4"},
	    {"mouse up", [] (IEventHandler* d) { return d->onMouseUp (nullptr, 1); }, "up1"},
	    {"mouse move", [] (IEventHandler* d) { return d->onMouseMove (nullptr); }, "move"},
	    {"wheel", [] (IEventHandler* d) { return d->onMouseWheel (nullptr, 5, 6, 0, -2); }, "wheel5,6,0,-2"},
	    {"key down", [&key] (IEventHandler* d) { return d->onKeyDown (key); }, "keydown12"},
	    {"key up", [&key] (IEventHandler* d) { return d->onKeyUp (key); }, "keyup12"},
	};

	// The first handler says yes and the second no: a walk that stopped at the first yes would
	// leave "b" out of the log.
	Recorder first ("a", log, true), second ("b", log, false);
	UEventHandlerRegistry::addHandler (&first);
	UEventHandlerRegistry::addHandler (&second);
	for (const Case& c : cases)
	{
		log.clear ();
		EXPECT_TRUE (c.send (UEventHandlerRegistry::dispatcher)) << c.what;
		EXPECT_EQ (log, (Log {"a:" + c.event, "b:" + c.event})) << c.what;
	}

	// Without the handler that says yes the combined answer is no.
	UEventHandlerRegistry::removeHandler (&first);
	// Only "b" is left, and it says no.
	for (const Case& c : cases)
		EXPECT_FALSE (c.send (UEventHandlerRegistry::dispatcher)) << c.what;

	// A true answer from the last handler counts as much as one from the first.
	Recorder last ("c", log, true);
	// Now a no comes before the yes, so an answer taken from the first handler alone would fail.
	UEventHandlerRegistry::addHandler (&last);
	for (const Case& c : cases)
		EXPECT_TRUE (c.send (UEventHandlerRegistry::dispatcher)) << c.what;
}

TEST_F (EventRegistryTest, EventsWithoutAnswerReachEveryHandlerInRegistrationOrder)
{
	Recorder a ("a", log), b ("b", log);
	// Added in the opposite order to their names and declarations, so the log can only match
	// registration order.
	UEventHandlerRegistry::addHandler (&b);
	UEventHandlerRegistry::addHandler (&a);
	// Fetched after the adds, as it is null before the first one.
	IEventHandler* d = UEventHandlerRegistry::dispatcher;
	d->onMouseExit (nullptr);
	d->onWindowMoved (nullptr);
	d->onWindowSized (nullptr);
	d->onWindowOpened (nullptr, true);
	d->onWindowOpened (nullptr, false);
	d->onActivate (false);
	EXPECT_EQ (log, (Log {"b:exit", "a:exit", "b:moved", "a:moved", "b:sized", "a:sized", "b:opened", "a:opened",
	                      "b:closed", "a:closed", "b:inactive", "a:inactive"}));
}

TEST_F (EventRegistryTest, AHandlerRegisteredTwiceIsCalledTwiceUntilRemovedTwice)
{
	Recorder a ("a", log), stranger ("x", log);
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry::removeHandler (&stranger);  // never added: the list stays
	ASSERT_NE (UEventHandlerRegistry::instance, nullptr);
	// Counts registrations, not distinct handlers.
	EXPECT_EQ (UEventHandlerRegistry::instance->countHandlers (), 2);

	UEventHandlerRegistry::dispatcher->onActivate (true);
	EXPECT_EQ (log, (Log {"a:active", "a:active"}));

	// Takes out one of the two entries; the registry has to stay for the other.
	UEventHandlerRegistry::removeHandler (&a);
	ASSERT_NE (UEventHandlerRegistry::dispatcher, nullptr) << "one registration is left";
	log.clear ();
	UEventHandlerRegistry::dispatcher->onActivate (true);
	EXPECT_EQ (log, (Log {"a:active"}));

	UEventHandlerRegistry::removeHandler (&a);
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
}

TEST_F (EventRegistryTest, TheLastRemovalDestroysTheRegistryAndTheNextAddMakesAFreshOne)
{
	Recorder a ("a", log);
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry* first = UEventHandlerRegistry::instance;
	ASSERT_NE (first, nullptr);
	// The cast gives the address of the interface part, which need not be the address of the
	// object itself.
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, static_cast<IEventHandler*> (first));
	EXPECT_STREQ (first->className (), "UEventHandlerRegistry");
	EXPECT_TRUE (first->isKindOf ("CmObject", true));

	UEventHandlerRegistry::removeHandler (&a);
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);

	UEventHandlerRegistry::addHandler (&a);
	// Not compared with the first pointer: that object is gone, and a new one may get the same
	// address. The count of 1 below shows that no old entry was carried over.
	ASSERT_NE (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, static_cast<IEventHandler*> (UEventHandlerRegistry::instance));
	EXPECT_EQ (UEventHandlerRegistry::instance->countHandlers (), 1);
}

TEST_F (EventRegistryTest, ReleasingTheInstanceDropsEveryHandler)
{
	Recorder a ("a", log), b ("b", log);
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry::addHandler (&b);
	EXPECT_TRUE (UEventHandlerRegistry::releaseInstance ());
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);
	// A success as well, so the fixture can release without asking whether a registry is there.
	EXPECT_TRUE (UEventHandlerRegistry::releaseInstance ()) << "also with no registry";
	UEventHandlerRegistry::removeHandler (&a);  // a handler going away later finds nothing
	// Handlers are dropped silently; neither the release nor the late removal calls them.
	EXPECT_TRUE (log.empty ());
}

TEST_F (EventRegistryTest, ACloneCarriesTheHandlersButIsNotTheDispatcher)
{
	Recorder a ("a", log, true), b ("b", log);
	UEventHandlerRegistry::addHandler (&a);
	UEventHandlerRegistry::addHandler (&b);
	UEventHandlerRegistry* original = UEventHandlerRegistry::instance;

	// The clone comes with a reference of its own, given back below.
	CmObject* copy = original->clone ();
	ASSERT_NE (copy, nullptr);
	auto* registry = static_cast<UEventHandlerRegistry*> (copy);
	EXPECT_EQ (registry->countHandlers (), 2);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, static_cast<IEventHandler*> (original));
	// Called on the copy directly, as the dispatcher still leads to the original. The yes comes
	// from "a".
	EXPECT_TRUE (registry->onMouseMove (nullptr));
	EXPECT_EQ (log, (Log {"a:move", "b:move"}));

	copy->release ();
	// The end of a registry may clear the static pointers only if it is the one they point to.
	EXPECT_EQ (UEventHandlerRegistry::instance, original) << "the copy's end leaves the registry in place";
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, static_cast<IEventHandler*> (original));
}

TEST_F (EventRegistryTest, ChangesDuringAWalkFollowTheListAsItIsThen)
{
	// A handler added during a walk is reached in the same walk.
	Recorder adder ("a", log), late ("late", log);
	adder.during = [&] {
		adder.during = nullptr;
		UEventHandlerRegistry::addHandler (&late);
	};
	UEventHandlerRegistry::addHandler (&adder);
	UEventHandlerRegistry::dispatcher->onWindowMoved (nullptr);
	// The list had one entry when the walk began, so its end is judged by the current length and
	// not by the one at the start.
	EXPECT_EQ (log, (Log {"a:moved", "late:moved"}));
	UEventHandlerRegistry::releaseInstance ();

	// Removing an earlier entry shifts the list: the entry after the remover
	// is not called for that event.
	log.clear ();
	Recorder first ("first", log), remover ("remover", log), skipped ("skipped", log);
	remover.during = [&] {
		remover.during = nullptr;
		UEventHandlerRegistry::removeHandler (&first);
	};
	UEventHandlerRegistry::addHandler (&first);
	UEventHandlerRegistry::addHandler (&remover);
	UEventHandlerRegistry::addHandler (&skipped);
	// The remover is at index 1. Once the first entry is gone it sits at 0 and the skipped one at
	// 1, while the walk goes on at 2 and finds the end.
	UEventHandlerRegistry::dispatcher->onWindowSized (nullptr);
	EXPECT_EQ (log, (Log {"first:sized", "remover:sized"}));
	log.clear ();
	UEventHandlerRegistry::dispatcher->onWindowSized (nullptr);
	// With the list at rest, the next event reaches both handlers that are left.
	EXPECT_EQ (log, (Log {"remover:sized", "skipped:sized"}));
}

TEST_F (EventRegistryTest, TheLastHandlerLeavingDuringAWalkEndsTheRegistryAfterTheWalk)
{
	Recorder only ("only", log, true);
	// Empties the registry from within its own walk, so the registry has to stay alive until the
	// walk is over and the yes has been returned.
	only.during = [&] { UEventHandlerRegistry::removeHandler (&only); };
	UEventHandlerRegistry::addHandler (&only);
	// The sanitizer build catches a walk that goes on in a freed registry.
	EXPECT_TRUE (UEventHandlerRegistry::dispatcher->onMouseDown (nullptr, 1));
	EXPECT_EQ (log, (Log {"only:down1"}));
	EXPECT_EQ (UEventHandlerRegistry::instance, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::dispatcher, nullptr);

	// A handler that re-registers during that walk gets a fresh registry.
	log.clear ();
	Recorder again ("again", log);
	again.during = [&] {
		again.during = nullptr;
		UEventHandlerRegistry::removeHandler (&again);
		UEventHandlerRegistry::addHandler (&again);
	};
	UEventHandlerRegistry::addHandler (&again);
	UEventHandlerRegistry::dispatcher->onActivate (true);
	// The dispatcher is read anew for each event, since the registry that sent the first one has
	// been replaced.
	ASSERT_NE (UEventHandlerRegistry::dispatcher, nullptr);
	EXPECT_EQ (UEventHandlerRegistry::instance->countHandlers (), 1);
	UEventHandlerRegistry::dispatcher->onActivate (false);
	// One "active" only: the walk of the old registry does not go on into the fresh one.
	EXPECT_EQ (log, (Log {"again:active", "again:inactive"}));
}

TEST (UEventHandlerRegistry, WheelDistancesAreCutTowardZero)
{
	struct Case
	{
		double distance;
		int32 expected;
	};
	constexpr int32 kMax = std::numeric_limits<int32>::max ();
	constexpr int32 kMin = std::numeric_limits<int32>::min ();
	// Cutting differs from rounding at 0.99, which gives 0 and not 1, and from rounding down at
	// -2.9, which gives -2 and not -3. Values beyond the int32 range stop at its limits and a NaN
	// becomes 0, because C++ leaves a plain cast of either undefined.
	const Case cases[] = {{2.9, 2},   {-0.5, 0},       {-2.9, -2},          {0.99, 0},  {3.0, 3},
	                      {1e12, kMax}, {-1e12, kMin}, {std::nan (""), 0}, {-0.0, 0}};
	for (const Case& c : cases)
		EXPECT_EQ (UEventHandlerRegistry::wheelDistance (c.distance), c.expected) << c.distance;
}
