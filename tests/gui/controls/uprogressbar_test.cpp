// Progress bars: what the drawn bar hands the colour scheme, its busy
// animation on the test clock, the native bar's marquee timer, and the
// progress value.

#include "gui/controls/uprogressbar.h"

#include "base/fmessage.h"
#include "base/fstring.h"
#include "gui/app/iplatformcontrol.h"
#include "gui/app/utimer.h"
#include "gui/controls/uplatformprogressbar.h"
#include "gui/draw/uanimationlist.h"
#include "../views/paintingengine.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Notes every progress bar and frame the bars ask for.
class RecordingScheme: public UScheme
{
public:
	struct Bar
	{
		Rect area;
		float fraction;
		bool busy;
		std::u16string text;
		bool hasText;
	};

	void drawProgressBar (UDrawDevice*, const URect& rect, float fraction, bool busy, const char16* text) override
	{
		// A null text and an empty one both give an empty string, so hasText keeps them apart.
		bars.push_back ({rect.rect, fraction, busy, text ? std::u16string (text) : std::u16string (), text != nullptr});
	}
	void drawFrame (UDrawDevice*, const URect& rect) override { frames.push_back (rect.rect); }

	std::vector<Bar> bars;
	std::vector<Rect> frames;
};

class ProgressBarTest: public testing_views::PaintedWindowTest
{
protected:
	void SetUp () override
	{
		PaintedWindowTest::SetUp ();
		recorder = new RecordingScheme;
		UScheme::setMainScheme (recorder);
		recorder->release ();
		// A fixed start time makes the animation depend only on the steps that tick makes, not on
		// how fast the test runs.
		winposix::testing::useTestClock (50000);
	}
	void TearDown () override
	{
		// The window and its bars go first, then leftover animations are removed while the test
		// clock still runs, and the real clock returns last.
		PaintedWindowTest::TearDown ();
		UAnimationList::removeAll ();
		winposix::testing::useRealClock ();
	}

	// Adds the bar to the window (which takes the reference) and paints.
	RecordingScheme::Bar paint (UCustomProgressBar* bar)
	{
		// A bar that already sits in the window is not added again, so a test can call paint
		// repeatedly on the same bar.
		if (!bar->getParent ())
			window.addView (bar);
		// Old records are dropped so that the count of one below speaks for this paint alone. The
		// frames are not cleared here, so a test that checks them after a second paint must clear
		// them itself.
		recorder->bars.clear ();
		paintWindow ();
		EXPECT_EQ (recorder->bars.size (), 1u);
		// With nothing recorded the expectation above has already failed, and the empty record
		// keeps back() from being called on an empty vector.
		return recorder->bars.empty () ? RecordingScheme::Bar {} : recorder->bars.back ();
	}
	void tick (int32 times)
	{
		for (int32 i = 0; i < times; i++)
		{
			// The step equals the animation's interval of 40, so each call of onTimer finds the
			// animation due and moves it one step. The list is called directly and no real timer
			// has to fire.
			winposix::testing::advanceTestClock (40);
			UAnimationList::instance ().onTimer (nullptr);
		}
	}

	RecordingScheme* recorder = nullptr;
};

// A native control that counts how often it was told to show the value.
class CountingNative: public FObject, public IPlatformControl
{
public:
	// Both bases declare the reference counting methods, so these three overrides send calls
	// through either base to the one count in FObject.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	void setText (const char16*) override {}
	void setEnabled (bool) override {}
	void valueChanged (UValue*) override { shown++; }
	void setFrame (const URect&) override {}
	void invalidate (const URect&) override {}
	void setFocus () override {}
	void releaseFocus () override {}
	void updateStyle () override { styles++; }
	int32 shown = 0;
	int32 styles = 0;
};

// A native bar whose native side is planted by the test.
class PlantedProgressBar: public UPlatformProgressBar
{
public:
	using UPlatformProgressBar::UPlatformProgressBar;
	void plant (IPlatformControl* native) { nativeControl = native; }
};

// Delivers a timer message straight to the control and returns the handler's result, so marquee
// steps need no running timer.
int32 sendTimer (UControl* control)
{
	FMessage* message = new FMessage ("Timer");
	int32 result = control->handleMessage (message);
	message->release ();
	return result;
}

} // namespace

TEST_F (ProgressBarTest, DrawnBarHandsTheSchemeItsFractionAndPercentText)
{
	struct Case
	{
		int32 minimum, maximum, value;
		int32 style;
		bool enabled;
		float fraction;
		const char16* text;  // null: no text
	};
	const Case cases[] = {
	    {0, 100, 50, 0, true, 0.5f, u"50 %"},
	    {0, 100, 50, kProgressNoText, true, 0.5f, nullptr},
	    {0, 1000, 999, 0, true, 0.999f, u"99 %"},      // the integer part, never rounded up
	    {0, 100, 100, 0x10, true, 1.f, u"100 %"},     // bits other than 1, 2 and 4 change nothing
	    {7, 7, 7, 0, true, -1.f, nullptr},            // no range: the empty look
	    {0, 100, 50, 0, false, -1.f, nullptr},        // disabled: the empty look
	};
	for (const Case& c : cases)
	{
		UProgressIntValue* value = new UProgressIntValue;
		// The value starts with the range 0 to 1, so the maximum is raised first. For the case 7,
		// 7, 7 a minimum of 7 set first would lie above the maximum of 1.
		value->setMaxValue (c.maximum);
		value->setMinValue (c.minimum);
		value->setIntValue (c.value);
		value->setEnabled (c.enabled);
		UCustomProgressBar* bar = new UCustomProgressBar (URect (0, 0, 80, 20), value, c.style);
		RecordingScheme::Bar drawn = paint (bar);
		EXPECT_NEAR (drawn.fraction, c.fraction, 1e-5) << c.value << " of " << c.maximum;
		EXPECT_FALSE (drawn.busy);
		EXPECT_EQ (drawn.hasText, c.text != nullptr) << c.value << " of " << c.maximum;
		if (c.text)
		{
			EXPECT_EQ (drawn.text, std::u16string (c.text));
		}
		// Removing the bar gives up the window's reference to it, and the next case then paints
		// exactly one bar.
		window.removeAllViews ();
		value->release ();
	}
}

TEST_F (ProgressBarTest, FramedBarDrawsTwoPixelsInsideItsFrame)
{
	UCustomProgressBar* bar = new UCustomProgressBar (URect (10, 10, 90, 30), kProgressFramed);
	RecordingScheme::Bar drawn = paint (bar);
	// The area is in the bar's own coordinates. The frame from 10, 10 to 90, 30 is 80 by 20, and
	// two pixels off each side leave 2, 2 to 78, 18.
	EXPECT_EQ (drawn.area, Rect (2, 2, 78, 18));
	ASSERT_EQ (recorder->frames.size (), 1u);
	EXPECT_EQ (recorder->frames[0], Rect (0, 0, 80, 20));

	bar->setFrame (URect (10, 10, 50, 40));
	// Without this the frame recorded by the first paint would still be in the list.
	recorder->frames.clear ();
	drawn = paint (bar);
	EXPECT_EQ (drawn.area, Rect (2, 2, 38, 28)) << "the area follows the frame";

	bar->setStyle (0);
	recorder->frames.clear ();
	drawn = paint (bar);
	EXPECT_EQ (drawn.area, Rect (0, 0, 40, 30));
	EXPECT_TRUE (recorder->frames.empty ());
}

TEST_F (ProgressBarTest, BusyBarRunsBackAndForthOnTheClockInsteadOfTheValue)
{
	UCustomProgressBar* bar = new UCustomProgressBar (URect (0, 0, 80, 20), kProgressBusy);
	bar->setValueMax (100);
	// A bar that followed its value would draw 0.7 here, so the 0 expected below shows that the
	// animation supplies the fraction.
	bar->setValueInt (70);
	ProgressBusyAnimation* animation = bar->getBusyAnimation ();
	ASSERT_NE (animation, nullptr);
	EXPECT_TRUE (UAnimationList::contains (animation));
	EXPECT_EQ (animation->getInterval (), 40u);

	RecordingScheme::Bar drawn = paint (bar);
	EXPECT_TRUE (drawn.busy);
	EXPECT_FLOAT_EQ (drawn.fraction, 0.f);
	EXPECT_FALSE (drawn.hasText);

	tick (10);
	// Ten steps of 0.03 from 0 make 0.3.
	EXPECT_NEAR (animation->getPosition (), 0.3f, 1e-4);
	EXPECT_NEAR (paint (bar).fraction, 0.3f, 1e-4);
	EXPECT_TRUE (animation->isForward ());

	// 0.03 a step reaches 1 in 34 steps, where it turns and stays at 1.
	tick (24);
	EXPECT_FLOAT_EQ (animation->getPosition (), 1.f);
	EXPECT_FALSE (animation->isForward ());
	tick (1);
	EXPECT_NEAR (animation->getPosition (), 0.97f, 1e-4);
	// From 0.97, 33 steps of 0.03 would lead to -0.02, so the last step is cut to 0 and the
	// direction turns again.
	tick (33);
	EXPECT_FLOAT_EQ (animation->getPosition (), 0.f) << "clamped at 0 on the way back";
	EXPECT_TRUE (animation->isForward ());
}

TEST_F (ProgressBarTest, SwitchingBusyOnAndOffLeavesNothingRunning)
{
	UCustomProgressBar* drawn = new UCustomProgressBar (URect (0, 0, 80, 20), 0);
	window.addView (drawn);
	PlantedProgressBar* native = new PlantedProgressBar (URect (0, 0, 80, 20), 0);
	// The second round shows that busy can be switched on again after its animation and timer were
	// dropped.
	for (int32 round = 0; round < 2; round++)
	{
		drawn->setStyle (kProgressBusy);
		native->setStyle (kProgressBusy);
		ASSERT_NE (drawn->getBusyAnimation (), nullptr);
		EXPECT_TRUE (UAnimationList::contains (drawn->getBusyAnimation ()));
		ASSERT_NE (native->getMarqueeTimer (), nullptr);
		EXPECT_TRUE (native->getMarqueeTimer ()->isRunning ());
		EXPECT_EQ (native->getMarqueeTimer ()->getInterval (), 50);
		EXPECT_EQ (native->getMarqueeTimer ()->getTarget (), native);

		drawn->setStyle (0);
		native->setStyle (0);
		EXPECT_EQ (drawn->getBusyAnimation (), nullptr);
		EXPECT_EQ (native->getMarqueeTimer (), nullptr);
		// The count covers the whole list, so it would also show an entry left by an animation the
		// bar no longer points to.
		EXPECT_EQ (UAnimationList::instance ().countEntries (), 0);
	}
	// The native bar was never added to the window and has to be released here, while the drawn
	// bar belongs to the window.
	native->release ();
}

TEST (PlatformProgressBar, MarqueeStepsOnItsTimerAndIgnoresTheValue)
{
	CountingNative* counter = new CountingNative;
	PlantedProgressBar* bar = new PlantedProgressBar (URect (0, 0, 80, 20), 0);
	bar->plant (counter);
	UValue* value = bar->getValue ();
	EXPECT_EQ (value->getMaxValue (), 1) << "its own progress value";

	// The notification is called directly, so the count changes at once without a flush of the
	// update handler.
	bar->objectChanged (value, UValue::kChanged);
	EXPECT_EQ (counter->shown, 1) << "without marquee the native bar follows the value";

	bar->setStyle (kProgressBusy);
	EXPECT_EQ (counter->styles, 1);
	bar->objectChanged (value, UValue::kChanged);
	EXPECT_EQ (counter->shown, 1) << "the marquee does not follow the value";
	// The result 1 means that the bar took the message. The two ticks raise the count from 1 to 3,
	// as the value change before them added nothing.
	EXPECT_EQ (sendTimer (bar), 1);
	EXPECT_EQ (sendTimer (bar), 1);
	EXPECT_EQ (counter->shown, 3) << "each timer tick updates the native bar";

	bar->setStyle (0);
	bar->objectChanged (value, UValue::kChanged);
	// With the marquee off the bar follows its value again, which adds one to the 3 from before.
	EXPECT_EQ (counter->shown, 4);
	bar->release ();
}

TEST (ProgressIntValue, StartsAsZeroToOneAndClonesItsRangeAndValue)
{
	UProgressIntValue value;
	EXPECT_EQ (value.getMinValue (), 0);
	EXPECT_EQ (value.getMaxValue (), 1);
	EXPECT_STREQ (value.className (), "UProgressIntValue");
	value.setMaxValue (200);
	value.setMinValue (10);
	value.setIntValue (150);
	// The clone carries a reference of its own that the test must release, unlike the original,
	// which lives on the stack.
	UValue* copy = static_cast<UValue*> (value.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isA ("UProgressIntValue"));
	EXPECT_EQ (copy->getMinValue (), 10);
	EXPECT_EQ (copy->getMaxValue (), 200);
	EXPECT_EQ (copy->getIntValue (), 150);
	copy->release ();
}
