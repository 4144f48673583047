// Lists of sub-controllers asked in turn and found by name or dotted path,
// and a delegate that hands controller questions on.

#include "base/fmessage.h"
#include "gui/app/fcontrollerlist.h"
#include "gui/app/uvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers notify and testCondition as set and counts the messages.
class Answering: public FController
{
public:
	Answering (int32 answer, bool condition = false) : answer (answer), condition (condition) {}
	// Overrides notify itself, so the list gets exactly the number set here. The call is counted
	// before the hook runs, so a nested call that got through would raise the count to two.
	int32 notify (FMessage*) override
	{
		calls++;
		if (during)
			during ();
		return answer;
	}
	bool testCondition (const char8*) override { return condition; }
	int32 answer;
	bool condition;
	int32 calls = 0;
	std::function<void ()> during;
};

struct Release
{
	void operator() (FObject* o) const { o->release (); }
};

} // namespace

TEST (FControllerList, NotifyEndsAtTheFirstOneAndOtherwiseRemembersATwo)
{
	// expected is the list's answer, asked the number of subs that saw the message.
	struct Case
	{
		std::vector<int32> answers;
		int32 expected;
		int32 asked;
	};
	// In the first row the 2 is kept while the walk goes on, then the 1 wins and the third sub is
	// not asked. In the third row the later zeros do not erase the 2, and all three are asked.
	const Case cases[] = {
	    {{2, 1, 0}, 1, 2},
	    {{0, 2}, 2, 2},
	    {{2, 0, 0}, 2, 3},
	    {{0, 0}, 0, 2},
	    {{}, 0, 0},
	};
	for (const Case& c : cases)
	{
		auto* list = new FControllerList;
		std::vector<Answering*> subs;
		for (int32 answer : c.answers)
		{
			subs.push_back (new Answering (answer));
			// The list takes its own reference, so releasing ours on the next line leaves it as
			// the owner. The pointers in subs stay valid until the list is released, which is why
			// the calls are summed first.
			list->addEntry ("sub", subs.back ()->asController ());
			subs.back ()->release ();
		}
		FMessage message ("Hello");
		EXPECT_EQ (list->notify (&message), c.expected);
		int32 asked = 0;
		for (Answering* sub : subs)
			asked += sub->calls;
		EXPECT_EQ (asked, c.asked);
		list->release ();
	}
}

TEST (FControllerList, AMessageComingBackDuringTheWalkAnswersZero)
{
	auto* list = new FControllerList;
	auto* sub = new Answering (2);
	list->addEntry ("sub", sub->asController ());
	FMessage message ("Hello");
	// Neither 0 nor a possible answer of the sub, so a 0 afterwards shows that the nested call
	// ran.
	int32 inner = -1;
	sub->during = [&] { inner = list->notify (&message); };
	EXPECT_EQ (list->notify (&message), 2);
	EXPECT_EQ (inner, 0);
	// The nested call was turned away by the list and did not reach the sub a second time.
	EXPECT_EQ (sub->calls, 1);
	sub->during = nullptr;
	EXPECT_EQ (list->notify (&message), 2) << "no longer busy";
	sub->release ();
	list->release ();
}

TEST (FControllerList, ConditionsAreAskedInOrderAndObjectsFoundByName)
{
	auto* list = new FControllerList;
	auto* no = new Answering (0, false);
	auto* yes = new Answering (0, true);
	// No controller, but the list accepts it all the same; it can be found by name and is passed
	// over when conditions are asked.
	UIntValue* value = new UIntValue (0, 1);
	list->addEntry ("no", no->asController ());
	EXPECT_FALSE (list->testCondition ("x"));
	list->addEntry ("yes", yes->asController ());
	list->addEntry ("value", static_cast<IValue*> (value));
	EXPECT_TRUE (list->testCondition ("x"));
	// An entry's name is not a value name: the entry called "value" is reached through findObject,
	// not through getValue.
	EXPECT_EQ (list->getValue ("value"), nullptr);

	EXPECT_EQ (list->findObject ("yes"), yes->asController ());
	EXPECT_EQ (list->findObject ("Yes"), nullptr);
	EXPECT_EQ (list->findObject (""), nullptr);
	EXPECT_EQ (list->findObject (nullptr), nullptr);
	EXPECT_STREQ (list->getEntryNameAt (2), "value");
	EXPECT_EQ (list->getEntryObjectAt (3), nullptr);
	EXPECT_EQ (list->getEntryNameAt (-1), nullptr);

	// One reference from new, one from the list.
	EXPECT_EQ (value->getRefCount (), 2);
	list->removeEntry (static_cast<IValue*> (value));
	EXPECT_EQ (list->countEntries (), 2);
	EXPECT_EQ (value->getRefCount (), 1);
	// The list still holds no and yes, so they live until it is released below.
	for (FObject* o : std::initializer_list<FObject*> {no, yes, value})
		o->release ();
	list->release ();
}

TEST (FControllerList, DottedNamesWalkTheNamedObjectsWithPathLookup)
{
	auto* list = new FControllerList;
	auto* outer = new FController;
	auto* inner = new UIntValue (0, 1);
	auto* whole = new UIntValue (0, 1);
	// Stored as a named object, the starting point for dotted paths; the entries below carry the
	// dots as part of their plain names.
	list->setObject (outer->asController (), "outer");
	outer->setObject (static_cast<IValue*> (inner), "inner");
	list->addEntry ("outer.inner", static_cast<IValue*> (whole));
	list->addEntry ("outer.missing", static_cast<IValue*> (whole));

	EXPECT_EQ (list->findObject ("outer.inner"), static_cast<IValue*> (whole)) << "path lookup is off";
	list->setPathLookup (true);
	// With path lookup on, "outer" is found first and then asked for "inner", which beats the
	// entry whose whole name is "outer.inner".
	EXPECT_EQ (castToCmObject (list->findObject ("outer.inner")), inner);
	EXPECT_EQ (castToCmObject (list->findObject (" outer . inner ")), inner) << "parts are trimmed";
	EXPECT_EQ (castToCmObject (list->findObject ("outer..inner")), inner) << "empty parts are dropped";
	// outer has no object "missing", so the full text is compared with the entry names.
	EXPECT_EQ (list->findObject ("outer.missing"), static_cast<IValue*> (whole)) << "falls back to the entries";
	EXPECT_EQ (list->findObject ("nothing.inner"), nullptr);

	// The list holds two references to whole, one for each entry; this drops the one from new.
	for (FObject* o : std::initializer_list<FObject*> {outer, inner, whole})
		o->release ();
	list->release ();
}

namespace {

// An object that embeds a delegate and counts for it.
class Embedding: public FControllerDelegate
{
public:
	using FControllerDelegate::FControllerDelegate;
	// Counts without ever deleting, so the object can live on the stack.
	uint32 addRef () override { return ++count; }
	uint32 release () override { return --count; }
	uint32 count = 1;
};

} // namespace

TEST (FControllerDelegate, HandsQuestionsToItsTargetAndRefusesToStoreObjects)
{
	auto* target = new FController;
	auto* value = new UIntValue (0, 1);
	target->setObject (static_cast<IValue*> (value), "v");
	{
		Embedding delegate (target->asController ());
		// The delegate keeps a reference to its target.
		EXPECT_EQ (target->getRefCount (), 2);
		EXPECT_EQ (delegate.getObject ("v"), value);
		EXPECT_FALSE (delegate.setObject (static_cast<IValue*> (value), "w"));
		EXPECT_EQ (target->getNamedObject ("w"), nullptr) << "the target is not asked";

		void* found = nullptr;
		// The delegate answers for IController itself and counts the reference on itself; other
		// interfaces come from the target.
		EXPECT_EQ (delegate.queryInterface (IController::iid, &found), kResultOk);
		EXPECT_EQ (found, static_cast<IController*> (&delegate));
		EXPECT_EQ (delegate.count, 2u);
		EXPECT_EQ (delegate.queryInterface (IValueProvider::iid, &found), kResultOk);
		EXPECT_EQ (found, static_cast<IValueProvider*> (target));
		// Gives back the reference that the IValueProvider query added to the target.
		target->release ();

		delegate.setTarget (nullptr);
		EXPECT_EQ (target->getRefCount (), 1);
		// Starts non-null so that the check below can tell whether a failed query clears the
		// pointer.
		found = &delegate;
		EXPECT_NE (delegate.queryInterface (IValueProvider::iid, &found), kResultOk);
		EXPECT_EQ (found, nullptr);
		FMessage message ("m");
		EXPECT_EQ (delegate.notify (&message), 0);
		EXPECT_EQ (delegate.getObject ("v"), nullptr);
		EXPECT_FALSE (delegate.testCondition ("c"));
		// Just some non-null address, which may be compared but not dereferenced. Without a
		// target, verifyView hands back the view it was given.
		UView* view = reinterpret_cast<UView*> (&message);
		EXPECT_EQ (delegate.verifyView (view, nullptr), view);
	}
	value->release ();
	target->release ();
}
