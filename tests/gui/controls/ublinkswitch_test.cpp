#include "gui/controls/ublinkswitch.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/uvalue.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

namespace blinkswitch_test {

// A blink switch on the test clock: value on, blink value off, rate 120.
class BlinkSwitchTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Values tell the switch through the update handler.
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		winposix::testing::useTestClock (10000);
		value = new UIntValue (0, 1);
		blink = new UIntValue (0, 1);
	}
	void TearDown () override
	{
		if (sw)
			sw->release ();
		for (UValue* v : {value, blink, rate})
			if (v)
				v->release ();
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		winposix::testing::useRealClock ();
	}
	static void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }
	// One idle turn at the given phase of a period of the clock.
	bool pressedAt (DWORD phase, DWORD period = 500)
	{
		DWORD now = GetTickCount ();
		DWORD target = (now - now % period) + period + phase;
		winposix::testing::advanceTestClock (target - now);
		FMessage* idle = new FMessage ("Idle");
		sw->handleMessage (idle);
		idle->release ();
		return sw->isPressed ();
	}

	UIntValue* value = nullptr;
	UIntValue* blink = nullptr;
	UIntValue* rate = nullptr;
	UBlinkSwitch* sw = nullptr;
};

} // namespace blinkswitch_test

using namespace blinkswitch_test;

TEST_F (BlinkSwitchTest, RateOf120BlinksThePressedFrameInTheSecondHalfOfEvery500Milliseconds)
{
	value->setIntValue (1);
	sw = new UBlinkSwitch (URect (0, 0, 10, 10), nullptr, value, blink, nullptr, 120);
	EXPECT_EQ (sw->getStyle (), USwitchBase::kOnOff | USwitchBase::kImmediate);
	EXPECT_EQ (sw->getBlinkPeriod (), 500);
	EXPECT_TRUE (sw->isBlinking ()) << "the condition holds when made";

	struct Case
	{
		DWORD phase;
		bool pressed;
	} cases[] = {{0, false}, {100, false}, {250, false}, {251, true}, {400, true}, {499, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.phase);
		EXPECT_EQ (pressedAt (c.phase), c.pressed);
	}
	ASSERT_TRUE (pressedAt (300));
	EXPECT_EQ (sw->getFrameIndex (), 3) << "state on, pressed frame";

	// The blink value on: no more blinking, the normal frame of the state.
	blink->setIntValue (1);
	flush ();
	EXPECT_FALSE (sw->isBlinking ());
	EXPECT_FALSE (sw->isPressed ());
	EXPECT_EQ (sw->getFrameIndex (), 2);
	EXPECT_FALSE (pressedAt (300));

	// Off with the value: nothing blinks either.
	blink->setIntValue (0);
	flush ();
	EXPECT_TRUE (sw->isBlinking ());
	value->setIntValue (0);
	flush ();
	EXPECT_FALSE (sw->isBlinking ());
}

TEST_F (BlinkSwitchTest, RateValueSetsThePeriodAndZeroStopsTheBlinking)
{
	value->setIntValue (1);
	rate = new UIntValue (0, 1000);
	rate->setIntValue (60);
	sw = new UBlinkSwitch (URect (0, 0, 10, 10), nullptr, value, blink, rate, 120);
	EXPECT_EQ (sw->getBlinkPeriod (), 1000) << "the rate value decides when given";
	rate->setIntValue (240);
	flush ();
	EXPECT_EQ (sw->getBlinkPeriod (), 250);

	// A rate of 0 has no period: the switch keeps its normal frame.
	rate->setIntValue (0);
	flush ();
	EXPECT_EQ (sw->getBlinkPeriod (), 0);
	for (DWORD phase : {0u, 300u, 499u})
		EXPECT_FALSE (pressedAt (phase));
	UBlinkSwitch zero (URect (0, 0, 10, 10), nullptr, value, blink, nullptr, 0);
	EXPECT_EQ (zero.getBlinkPeriod (), 0);
}

TEST_F (BlinkSwitchTest, ARateValueThatGoesFirstIsForgottenAndThePeriodKept)
{
	value->setIntValue (1);
	rate = new UIntValue (0, 1000);
	rate->setIntValue (30);
	sw = new UBlinkSwitch (URect (0, 0, 10, 10), nullptr, value, blink, rate, 120);
	UBlinkSwitch* copy = static_cast<UBlinkSwitch*> (sw->clone ());
	ASSERT_EQ (copy->getRateValue (), rate);

	rate->release ();
	rate = nullptr;
	EXPECT_EQ (sw->getRateValue (), nullptr);
	EXPECT_EQ (copy->getRateValue (), nullptr) << "a copy hears the value go as well";
	EXPECT_EQ (sw->getBlinkPeriod (), 2000);
	EXPECT_TRUE (pressedAt (1500, 2000));
	EXPECT_FALSE (pressedAt (900, 2000));

	// The blink value going stops the blinking.
	blink->release ();
	blink = nullptr;
	EXPECT_EQ (sw->getBlinkValue (), nullptr);
	EXPECT_FALSE (sw->isBlinking ());
	EXPECT_FALSE (sw->isPressed ());
	copy->release ();
}
