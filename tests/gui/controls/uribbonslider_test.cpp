/*
 * Tests two sliders: one that runs through its film strip several times over the value's range,
 * checked by the frame it picks, and one that jumps to the place of a press.
 */
#include "gui/controls/uribbonslider.h"

#include "../app/windowtesting.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ufilmstrip.h"

#include <gtest/gtest.h>

using RibbonSliderTest = WindowWorldTest;

TEST_F (RibbonSliderTest, MultiplierRunsTheStripThroughSeveralTimes)
{
	UBitmap* bitmap = new UBitmap (UPoint (20, 220));
	UFilmStrip* strip = new UFilmStrip (bitmap, 11, UFilmStrip::kVertical, 0, 0);
	UIntValue* value = new UIntValue (0, 100);
	auto* ribbon = new URibbonSlider (URect (0, 0, 100, 20), 0, value, strip, 4, nullptr);
	auto frameAt = [&] (int32 v) {
		value->setIntValue (v);
		URect r;
		strip->getFrameRectAt (r, ribbon->getFramePosition ());
		return r.rect;
	};
	// Four runs over 0 to 100: 10 gives 0.1 * 4 = 0.4, 35 gives 1.4 and 60 gives 2.4. Only the
	// fraction counts, so all three show the same frame, while 20 gives 0.8.
	Rect first = frameAt (10);
	EXPECT_EQ (frameAt (35), first);
	EXPECT_EQ (frameAt (60), first);
	EXPECT_NE (frameAt (20), first);
	auto* once = new URibbonSlider (URect (0, 0, 100, 20), 0, value, strip, 0, nullptr);
	value->setIntValue (60);
	EXPECT_FLOAT_EQ (once->getFramePosition (), 0.6f) << "0 runs once";
	EXPECT_EQ (ribbon->getHandleSize (), 16);
	auto* copy = static_cast<URibbonSlider*> (ribbon->clone ());
	ribbon->release ();
	EXPECT_FLOAT_EQ (copy->getFramePosition (), 0.4f);
	copy->release ();
	once->release ();
	value->release ();
	strip->release ();
	bitmap->release ();
}

TEST_F (RibbonSliderTest, VolumeSliderJumpsStraightToAPress)
{
	UIntValue* value = new UIntValue (0, 900);
	auto* volume = new UVolumeSlider (URect (0, 0, 100, 20), value);
	EXPECT_EQ (volume->getStyle (), 0x1098);
	EXPECT_EQ (volume->getHandleSize (), 10);
	EXPECT_FALSE (volume->isVertical ());
	// The handle of 10 leaves a travel of 90, so the range of 900 makes one pixel worth 10.
	volume->mouseDown (UPoint (49, 10));  // (49 - 4) / 90
	EXPECT_EQ (value->getIntValue (), 450);
	volume->mouseUp (UPoint (49, 10));
	volume->release ();
	value->release ();
}
