// The steps of the bitmap animations: film-strip frame orders, the rotation's
// length, the blend's start and the ends a stop request brings.

#include "gui/draw/ufilmstripanimation.h"

#include "base/fmessage.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/uphysicaldrawdevice.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The frame each step showed: the step moves on after showing.
std::vector<int32> shownFrames (UFilmStripAnimation& animation, int32 steps, bool* ended = nullptr)
{
	std::vector<int32> shown;
	for (int32 i = 0; i < steps; i++)
	{
		// A step that answers false showed nothing and is not recorded; it only sets ended.
		if (!animation.step ())
		{
			if (ended)
				*ended = true;
			break;
		}
		int32 f = animation.getCurrentFrame ();
		// Steps back from the current frame to the one shown, against the direction of play.
		// Playing forward over four frames, the last one leaves the current frame at 4, which
		// gives 3; the wrap to 0 comes with the next step.
		shown.push_back (animation.isBackward () ? f + 1 : f - 1);
	}
	return shown;
}

// Collects the animations that report their end. The pointers are kept for comparison only and
// hold no reference.
class DoneNoter: public CmObject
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

} // namespace

TEST (FilmStripAnimation, PlaysItsFramesInTheOrderOfItsMode)
{
	// The low nibble is the repeat; 0x10 plays forward, 0x20 backward, and both together back and
	// forth. In 0x31 the strip turns on frame 3 without repeating it, but shows frame 0 twice
	// between two cycles.
	struct Case
	{
		int32 frames;
		uint16 word;  // repeat nibble and mode bits
		std::vector<int32> expected;
	} cases[] = {
		{4, 0x11, {0, 1, 2, 3, 0, 1}},
		{4, 0x31, {0, 1, 2, 3, 2, 1, 0, 0, 1, 2}},
		{4, 0x21, {3, 2, 1, 0, 3, 2}},
		{1, 0x11, {0, 0, 0}},
		{4, 0x01, {0, 1, 2, 3, 0}},  // neither direction: forward
	};
	for (const Case& c : cases)
	{
		auto* strip = new UFilmStrip (nullptr, c.frames, 0, 100, 0);
		UFilmStripAnimation animation (nullptr, strip);
		// The same word goes to both setters, and each takes its own part of it.
		animation.setRepeat (c.word);
		animation.setMode (c.word);
		ASSERT_TRUE (animation.start ());
		EXPECT_EQ (shownFrames (animation, int32 (c.expected.size ())), c.expected) << std::hex << c.word;
		animation.stop ();
		strip->release ();
	}
}

TEST (FilmStripAnimation, OnceEndsOnTheFirstFrameAndAStopRequestEndsTheCycle)
{
	auto* strip = new UFilmStrip (nullptr, 3, 0, 100, 0);
	UFilmStripAnimation once (nullptr, strip);
	once.setMode (0x10);
	once.start ();
	bool ended = false;
	// Ten steps are allowed but only three show a frame; the fourth answers false and the current
	// frame is 0 again.
	EXPECT_EQ (shownFrames (once, 10, &ended), (std::vector<int32> {0, 1, 2}));
	EXPECT_TRUE (ended);
	EXPECT_EQ (once.getCurrentFrame (), 0);
	once.stop ();

	UFilmStripAnimation repeating (nullptr, strip);
	repeating.setRepeat (1);
	repeating.setMode (0x10);
	repeating.start ();
	repeating.step ();
	// Asked to stop after frame 0 was shown, the strip still plays 1 and 2 and ends where it would
	// otherwise have started over.
	repeating.stopAtEnd ();
	ended = false;
	EXPECT_EQ (shownFrames (repeating, 10, &ended), (std::vector<int32> {1, 2})) << "plays to the end of the cycle";
	EXPECT_TRUE (ended);
	repeating.stop ();

	UFilmStripAnimation interrupted (nullptr, strip);
	interrupted.setRepeat (1);
	// The forward bit 0x10 with 0x40 added. With 0x40 a stop request no longer waits for the end
	// of the cycle.
	interrupted.setMode (0x50);
	interrupted.start ();
	interrupted.step ();
	interrupted.stopAtEnd ();
	EXPECT_FALSE (interrupted.step ()) << "ends at its next step";

	interrupted.stop ();
	// A stopped strip draws nothing but counts as drawn.
	UPhysicalDrawDevice port;
	EXPECT_TRUE (interrupted.draw (port, URect (0, 0, 1, 1), URect (0, 0, 1, 1)));
	strip->release ();
}

TEST (FilmStripAnimation, OnceTellsItsTargetWhenItEndsOnItsFirstFrame)
{
	auto* strip = new UFilmStrip (nullptr, 3, 0, 100, 0);
	auto* target = new DoneNoter;
	for (uint16 mode : {uint16 (0x10), uint16 (0x20)})
	{
		UFilmStripAnimation once (target, strip);
		once.setMode (mode);
		ASSERT_TRUE (once.start ());
		int32 ticks = 0;
		// Three ticks show the three frames and answer true; the fourth answers false and tells
		// the target. The limit of 10 keeps the test from hanging if the animation never ends.
		while (once.tick (0) && ticks < 10)
			ticks++;
		EXPECT_EQ (ticks, 3) << mode;
		EXPECT_EQ (once.getCurrentFrame (), mode == 0x10 ? 0 : 2) << "the first frame of its direction";
		// One message only, and it names this animation.
		EXPECT_EQ (target->done, (std::vector<CmObject*> {&once}));
		// The next round's animation is a new object that may lie at the same address, so an old
		// entry could not be told from a new one.
		target->done.clear ();
		once.stop ();
	}
	target->release ();
	strip->release ();
}

TEST (RotateAnimation, TurnsOnceRoundInThreeHundredAndSixtyOneSteps)
{
	URotateAnimation rotation;
	EXPECT_EQ (rotation.getInterval (), 10u);
	rotation.setRepeat (1);  // runs once whatever the nibble says
	rotation.prepare ();
	int32 steps = 0;
	while (rotation.step ())
		steps++;
	// The loop counts the steps that answered true, 360 of them; the one that answered false is
	// the 361st.
	EXPECT_EQ (steps + 1, 361);
}

TEST (BlendAnimation, StartsFromTheTargetsOpacityAndFadesToward255)
{
	auto* image = new UBitmap ();
	image->setOpacity (0.5);
	auto* animated = new UAnimatedBitmap (image);
	UBlendAnimation blend (nullptr, animated);
	blend.start ();
	// Opacity 0.5 is alpha 128. Below full opacity the animation begins by fading in, 8 per step,
	// so the first step gives 136.
	EXPECT_EQ (blend.getAlpha (), 128);
	EXPECT_EQ (blend.getPhase (), UBlendAnimation::kFadingIn);
	EXPECT_TRUE (blend.step ());
	EXPECT_EQ (blend.getAlpha (), 136);
	blend.stop ();

	// Stopped while fading in: it ends once back at its starting opacity.
	image->setOpacity (1.0);
	UBlendAnimation stopping (nullptr, animated);
	stopping.setMode (0x30);
	stopping.setRepeat (1);
	stopping.start ();
	// At full opacity there is nothing to fade in, so the blend begins by fading out.
	EXPECT_EQ (stopping.getPhase (), UBlendAnimation::kFadingOut);
	int32 steps = 0;
	while (stopping.getPhase () == UBlendAnimation::kFadingOut && stopping.step ())
		steps++;
	// The request comes after the fade-out has finished. The steps go on until the bitmap has its
	// starting opacity of 255 again, and only then does step answer false.
	stopping.stopAtEnd ();
	while (stopping.step ())
		steps++;
	EXPECT_EQ (stopping.getAlpha (), 255);
	stopping.stop ();
	animated->release ();
	image->release ();
}

TEST (BlendAnimation, HoldsForItsHoldTimeWhereverTheTickCountStands)
{
	namespace testing_ = winposix::testing;
	auto* image = new UBitmap ();
	auto* animated = new UAnimatedBitmap (image);
	// The hold begins at these counts; it ends 100 ms later, after the count
	// passed its top bit or wrapped in all but the first case.
	for (DWORD holdStart : {DWORD (1000), DWORD (0x7FFFFFC0), DWORD (0x7FFFFFFF), DWORD (0xFFFFFFC0)})
	{
		SCOPED_TRACE (holdStart);
		// The clock is set before the animation starts and moves only when the test advances it.
		// The fade-out therefore takes no time, and the hold begins exactly at holdStart.
		testing_::useTestClock (holdStart);
		UBlendAnimation blend (nullptr, animated);
		blend.setRepeat (1);
		blend.setHoldTime (100);
		ASSERT_TRUE (blend.start ());
		int32 steps = 0;
		// The limit of 100 is well above the steps a fade from 255 needs at 8 each, and ends the
		// loop if the phase never changes.
		while (blend.getPhase () == UBlendAnimation::kFadingOut && steps < 100)
		{
			EXPECT_TRUE (blend.step ());
			steps++;
		}
		EXPECT_EQ (blend.getPhase (), UBlendAnimation::kHoldingOut);
		EXPECT_EQ (blend.getAlpha (), 0);
		testing_::advanceTestClock (60);
		EXPECT_TRUE (blend.step ());
		EXPECT_EQ (blend.getPhase (), UBlendAnimation::kHoldingOut);
		// 60 + 39 is 99, one short of the hold time, and the next millisecond ends it. From
		// 0xFFFFFFC0 the count has wrapped to 35 here; the unsigned difference from the start is
		// still 99, while comparing the counts themselves would end the hold at the wrong moment.
		testing_::advanceTestClock (39);
		EXPECT_TRUE (blend.step ());
		EXPECT_EQ (blend.getPhase (), UBlendAnimation::kHoldingOut);
		testing_::advanceTestClock (1);
		EXPECT_TRUE (blend.step ());
		EXPECT_EQ (blend.getPhase (), UBlendAnimation::kFadingIn);
		blend.stop ();
	}
	// The test clock would otherwise stay in force for the tests that follow.
	testing_::useRealClock ();
	animated->release ();
	image->release ();
}

TEST (BitmapAnimations, MadeByExactKindNamesOnAnimatedBitmaps)
{
	auto* animated = new UAnimatedBitmap;
	auto* plain = new UBitmap;
	UAnimation* blend = createBitmapAnimation ("blend", nullptr, animated);
	ASSERT_NE (blend, nullptr);
	// A blend made by name is already set to both directions, forward and backward.
	EXPECT_EQ (blend->getMode (), 0x30);
	blend->release ();
	// Kind names are matched with their case, and a bitmap that is not an animated one gets no
	// animation even for a known name.
	EXPECT_EQ (createBitmapAnimation ("Blend", nullptr, animated), nullptr);
	EXPECT_EQ (createBitmapAnimation ("rotate", nullptr, plain), nullptr);
	UAnimation* rotate = createBitmapAnimation ("rotate", nullptr, animated);
	EXPECT_NE (rotate, nullptr);
	rotate->release ();
	plain->release ();
	animated->release ();
}
