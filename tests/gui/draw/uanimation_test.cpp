// The animation list on the test clock: value animations and their
// translators, picture animations with their start and stop rules, and fades.

#include "gui/draw/uanimation.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uview.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ufadeanimation.h"
#include "bitmapengine.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace testing_ = winposix::testing;

namespace {

// Notes the values an animation delivers and replies with `answer`, by which a target can end its
// animation. Both bases declare reference counting, so addRef and release lead to the single count
// in FObject.
class ValueRecorder: public FObject, public IAnimationValueTarget
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IAnimationValueTarget::iid == iid)
		{
			// The caller gets a reference of its own. The cast hands out the interface's part of
			// the object, whose address need not be that of the FObject part.
			addRef ();
			*obj = static_cast<IAnimationValueTarget*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	bool setAnimationValue (int32, double value) override
	{
		values.push_back (value);
		return answer;
	}

	std::vector<double> values;
	bool answer = true;
};

// Counts its steps; ends after `steps` of them.
class CountingAnimation: public UAnimation
{
public:
	explicit CountingAnimation (CmObject* target, int32 steps, uint32 interval = 0)
	: UAnimation (target, interval), steps (steps) {}
	bool prepare () override
	{
		prepared++;
		return true;
	}
	// With steps = 2 the first call compares 1 < 2 and goes on, the second 2 < 2 and ends the
	// animation.
	bool step () override { return ++stepped < steps; }

	int32 steps;
	int32 stepped = 0;
	int32 prepared = 0;
};

// Notes which animations have reported their end by message. The pointers serve for comparison
// only.
class MessageTarget: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (message->isMessage ("AnimationDone"))
			done.push_back (message->getObject ("Animation"));
		return 1;
	}
	std::vector<CmObject*> done;
};

// Keeps the change messages in the order they come, so a test can check their number as well as
// their values.
class DependentCounter: public CmObject
{
public:
	void objectChanged (CmObject*, int32 message) override { changes.push_back (message); }
	std::vector<int32> changes;
};

// Stands for a view shown in a window.
class ShownView: public UView
{
public:
	using UView::UView;
	bool isVisible () const override { return true; }
};

// Runs the animation list on a clock that moves only when a test moves it. The list is shared by
// the tests, so TearDown empties it before the real clock returns; an entry left behind would
// otherwise run on into the next test.
class Animations: public ::testing::Test
{
protected:
	void SetUp () override { testing_::useTestClock (100000); }
	void TearDown () override
	{
		UAnimationList::removeAll ();
		testing_::useRealClock ();
	}
	// Moves the clock, then calls the timer's handler directly, so each call is one pass over the
	// list at a known time. The tests begin with tickAfter (0) because an entry's time starts to
	// count at its first pass, not when it is added.
	static void tickAfter (DWORD milliseconds)
	{
		testing_::advanceTestClock (milliseconds);
		UAnimationList::instance ().onTimer (nullptr);
	}
};

} // namespace

TEST_F (Animations, ValueMovesFromStartToEndAndDeliversTheEndOnce)
{
	auto* target = new ValueRecorder;
	int key = 0;
	ASSERT_TRUE (animateValue (target, 7, 0.0, 100.0, 350, &key));
	EXPECT_TRUE (UAnimationList::instance ().hasTimer ());
	tickAfter (0);
	tickAfter (175);
	tickAfter (100);
	tickAfter (75);  // at 350: the end
	EXPECT_TRUE (UAnimationList::contains (&key)) << "removed only by the first step after the duration";
	tickAfter (10);
	// The passes came at 0, 175, 275, 350 and 360 ms. The last one lies beyond the duration: it
	// removes the entry and delivers nothing, so five passes leave four values.
	ASSERT_EQ (target->values.size (), 4u);
	EXPECT_DOUBLE_EQ (target->values[0], 0.0);
	EXPECT_DOUBLE_EQ (target->values[1], 50.0);
	EXPECT_GT (target->values[2], 90.0);
	EXPECT_DOUBLE_EQ (target->values[3], 100.0);
	EXPECT_FALSE (UAnimationList::contains (&key));
	EXPECT_FALSE (UAnimationList::instance ().hasTimer ()) << "the last entry stops the timer";
	ASSERT_TRUE (animateValue (target, 7, 0.0, 100.0, 350, &key));
	EXPECT_TRUE (UAnimationList::instance ().hasTimer ()) << "a new entry starts it again";
	target->release ();
}

TEST_F (Animations, TimesStayRightWhenTheTickCountPassesItsTopBitOrWraps)
{
	// The entry starts (first tick) at the given count; 350 ms later the
	// count has passed 0x80000000 or 0xFFFFFFFF in all but the first case.
	const DWORD starts[] = {0x7FFFFE00, 0x7FFFFF00, 0x80000000, 0x80000001, 0xFFFFFF00, 0xFFFFFFFF};
	// 350 is 0x15E, so the first start ends at 0x7FFFFF5E, still below the top bit, while
	// 0x7FFFFF00 ends at 0x8000005E and 0xFFFFFF00 wraps to 0x5E. The elapsed time comes out right
	// in each case only as an unsigned difference; comparing the counts themselves would fail.
	for (DWORD start : starts)
	{
		SCOPED_TRACE (start);
		testing_::useTestClock (start);
		auto* target = new ValueRecorder;
		int key = 0;
		ASSERT_TRUE (animateValue (target, 0, 0.0, 100.0, 350, &key));
		tickAfter (0);
		tickAfter (175);
		tickAfter (175);
		EXPECT_TRUE (UAnimationList::contains (&key));
		tickAfter (10);
		EXPECT_EQ (target->values, (std::vector<double> {0.0, 50.0, 100.0}));
		EXPECT_FALSE (UAnimationList::contains (&key));
		target->release ();

		// The wait between steps has to survive the same passages. The clock now stands 360 ms
		// after the start, so even the first start gets past the top bit here: 0x7FFFFE00 + 360 +
		// 1000 is 0x80000350.
		auto* animation = new CountingAnimation (nullptr, 100, 1000);
		ASSERT_TRUE (animation->start ());
		tickAfter (0);
		tickAfter (999);
		EXPECT_EQ (animation->stepped, 1);
		tickAfter (1);
		EXPECT_EQ (animation->stepped, 2);
		// Two of its 100 steps are done, so it would still be in the list when the next round sets
		// another clock.
		animation->stop ();
		animation->release ();
	}
}

TEST_F (Animations, TheFirstStepDeliversTheStartEvenWhenNothingChanged)
{
	auto* target = new ValueRecorder;
	int key = 0;
	animateValueLinear (target, 0, 5.0, 5.0, 100, &key);
	// Start and end are equal, yet 5.0 arrives here, because before the first step there is no
	// earlier value to compare with.
	tickAfter (0);
	tickAfter (20);  // the same value again: not delivered
	EXPECT_EQ (target->values, (std::vector<double> {5.0}));
	target->answer = false;
	tickAfter (100);
	EXPECT_FALSE (UAnimationList::contains (&key)) << "a target answering false ends it";
	target->release ();
}

TEST (ValueTranslators, EndModesFoldTheTime)
{
	struct Case
	{
		// As the cases show, 0 runs once, 1 starts over (130 becomes 30), 2 runs forth and back
		// once (150 is 50 on the way back), and 3 keeps going forth and back (330 is 130 into the
		// second round, so 70).
		int32 endMode;
		uint32 elapsed;
		// The answer of translate: 1 while the animation goes on, 2 when it is over. Mode 0 still
		// answers 1 at exactly 100 and 2 only after it, whereas mode 2 answers 2 at exactly 200.
		int32 result;
		double value;
	} cases[] = {
		{0, 50, 1, 50.0},   {0, 100, 1, 100.0}, {0, 150, 2, 100.0}, {1, 130, 1, 30.0},
		{2, 150, 1, 50.0},  {2, 200, 2, 0.0},   {3, 230, 1, 30.0},   {3, 330, 1, 70.0},
	};
	for (const Case& c : cases)
	{
		ULinearTranslator translator (0.0, 100.0, 100, c.endMode);
		// No case expects -1, so a translate that left the value untouched would be noticed.
		double value = -1;
		EXPECT_EQ (translator.translate (c.elapsed, value), c.result) << c.endMode << " " << c.elapsed;
		EXPECT_DOUBLE_EQ (value, c.value) << c.endMode << " " << c.elapsed;
	}
	// Without a duration there is no span to place the time in, and translate gives a third
	// answer, 0.
	ULinearTranslator noDuration (0.0, 1.0, 0, 0);
	double value = 0;
	EXPECT_EQ (noDuration.translate (0, value), 0);
}

TEST (ValueTranslators, CurvesMeetTheirMiddles)
{
	double value = 0;
	UEaseInOutTranslator ease (0.0, 100.0, 100, 0);
	ease.translate (50, value);
	EXPECT_DOUBLE_EQ (value, 50.0);
	ease.translate (25, value);
	EXPECT_DOUBLE_EQ (value, 6.25);  // 8u^3 of the middle
	// The second half mirrors the first: 100 - 6.25 is 93.75.
	ease.translate (75, value);
	EXPECT_DOUBLE_EQ (value, 93.75);
	UCurveTranslator curve (0.0, 100.0, 0.0, 100, 0);
	curve.translate (50, value);
	EXPECT_DOUBLE_EQ (value, 50.0);
}

TEST_F (Animations, AnEntryWithAnIntervalWaitsForIt)
{
	auto* animation = new CountingAnimation (nullptr, 100, 1000);
	ASSERT_TRUE (animation->start ());
	// The first pass steps at once, whatever the interval. From there 990 ms is too short, and 990
	// + 10 reaches the 1000.
	tickAfter (0);
	EXPECT_EQ (animation->stepped, 1);
	tickAfter (990);
	EXPECT_EQ (animation->stepped, 1);
	tickAfter (10);
	EXPECT_EQ (animation->stepped, 2);
	animation->stop ();
	animation->release ();
}

TEST_F (Animations, ANaturalEndTellsTheTargetAndTheDependentsAndNeedsAStopBeforeARestart)
{
	ASSERT_NE (UpdateHandler::instance (), nullptr);
	auto* target = new MessageTarget;
	auto* dependent = new DependentCounter;
	auto* animation = new CountingAnimation (target, 2);
	animation->addDependent (dependent);

	ASSERT_TRUE (animation->start ());
	EXPECT_EQ (animation->prepared, 1);
	EXPECT_FALSE (animation->start ()) << "a running animation is not restarted";
	tickAfter (0);
	tickAfter (10);
	EXPECT_FALSE (UAnimationList::contains (animation));
	EXPECT_EQ (target->done, (std::vector<CmObject*> {animation}));
	EXPECT_EQ (dependent->changes, (std::vector<int32> {1}));

	EXPECT_FALSE (animation->start ()) << "ended, but not stopped";
	animation->stop ();
	EXPECT_TRUE (animation->start ());
	// Only the two successful starts have called prepare; the two refused ones, while running and
	// after the natural end, left the count alone.
	EXPECT_EQ (animation->prepared, 2);

	animation->stop ();
	animation->removeDependent (dependent);
	animation->release ();
	dependent->release ();
	target->release ();
}

TEST_F (Animations, FinishingJumpsToTheEndOnlyWhenTheAnimationStops)
{
	auto* target = new ValueRecorder;
	int stopping = 0, repeating = 0;
	animateValueLinear (target, 0, 0.0, 10.0, 100, &stopping);
	// End mode 1 repeats, so this animation has no end that finishing could jump to.
	startValueAnimation (target, 0, new ULinearTranslator (0.0, 10.0, 100, 1), &repeating);
	EXPECT_TRUE (UAnimationList::finishByKey (&stopping));
	// No pass has run, so the 10.0 comes from finishByKey itself, and the refused call for the
	// repeating entry adds nothing later. That entry is still in the list when the test ends and
	// goes with TearDown.
	EXPECT_EQ (target->values, (std::vector<double> {10.0}));
	EXPECT_FALSE (UAnimationList::contains (&stopping));
	EXPECT_FALSE (UAnimationList::finishByKey (&repeating));
	EXPECT_TRUE (UAnimationList::contains (&repeating));
	target->release ();
}

TEST_F (Animations, AnEntryRemovedDuringTheWalkIsNotSteppedAgain)
{
	// The first animation stops the second from inside its step.
	struct Stopper: public UAnimation
	{
		UAnimation* other = nullptr;
		bool step () override
		{
			// Takes the second entry off the list while the pass that called this step is still
			// under way.
			other->stop ();
			return true;
		}
	};
	auto* second = new CountingAnimation (nullptr, 100);
	auto* first = new Stopper;
	first->other = second;
	// The order of the starts matters: the stopper has to be reached before the animation it
	// stops, or that one would already have made a step.
	first->start ();
	second->start ();
	tickAfter (0);
	EXPECT_EQ (second->stepped, 0);
	EXPECT_EQ (UAnimationList::instance ().countEntries (), 1);
	first->stop ();
	first->release ();
	second->release ();
}

TEST_F (Animations, AFadeCoversTheRectAndGoesWithItsEnd)
{
	auto* host = new UView (URect (0, 0, 100, 100), "host");
	int key = 0;
	ASSERT_TRUE (fadeBitmaps (host, URect (10, 10, 50, 50), nullptr, nullptr, 100, &key));
	EXPECT_EQ (host->countSubviews (), 0) << "no bitmap, no overlay";
	tickAfter (0);
	EXPECT_FALSE (UAnimationList::contains (&key)) << "without an overlay the fade ends at its first step";
	host->release ();
}

TEST_F (Animations, AFadeMovesTheOverlaysAlphaAndTakesTheOverlayAwayAtItsEnd)
{
	using namespace testing_draw;
	EngineLog log;
	auto* factory = new BitmapFactory (log);
	setGraphicsFactory (factory);
	// The graphics factory stays in use until it is replaced by null at the end, so the test gives
	// up its own reference at once.
	factory->release ();
	{
		auto* host = new ShownView (URect (0, 0, 100, 100), "host");
		auto* first = new UBitmap (UPoint (4, 4));
		int key = 0;
		ASSERT_TRUE (fadeBitmaps (host, URect (10, 10, 50, 50), first, nullptr, 100, &key));
		ASSERT_EQ (host->countSubviews (), 1);
		auto* overlay = static_cast<UFadeOverlayView*> (host->getSubviews ()[0]);
		EXPECT_EQ (overlay->getFrame ().rect, Rect (10, 10, 50, 50));
		tickAfter (0);
		tickAfter (50);
		// 50 of 100 ms, half of the way.
		EXPECT_DOUBLE_EQ (overlay->getAlpha (), 0.5);
		tickAfter (60);
		EXPECT_FALSE (UAnimationList::contains (&key));
		EXPECT_EQ (host->countSubviews (), 0) << "the ended fade takes its overlay away";

		// A press on the overlay ends the fade at its next value.
		ASSERT_TRUE (fadeBitmaps (host, URect (0, 0, 10, 10), first, nullptr, 100, &key));
		tickAfter (0);
		auto* pressed = static_cast<UFadeOverlayView*> (host->getSubviews ()[0]);
		// The press takes the overlay out of its host, so the test holds a reference to keep the
		// object alive through the next pass.
		pressed->addRef ();
		pressed->mouseDown (UPoint (1, 1));
		EXPECT_EQ (host->countSubviews (), 0);
		// The overlay left the host with the press itself, but the entry leaves the list only in
		// this pass, 10 ms into a fade of 100.
		tickAfter (10);
		EXPECT_FALSE (UAnimationList::contains (&key));
		pressed->release ();
		first->release ();
		host->release ();
	}
	setGraphicsFactory (nullptr);
}
