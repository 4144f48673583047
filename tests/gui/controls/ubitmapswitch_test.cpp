#include "gui/controls/ubitmapswitch.h"

#include "gui/app/uwindow.h"
#include "gui/draw/uanimationlist.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uphysicaldrawdevice.h"
#include "gui/draw/uscheme.h"
#include "../draw/bitmapengine.h"
#include "switchtesting.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

using namespace testing_draw;

namespace {

// A switch whose fades are recorded instead of run.
class FadeSwitch: public TestSwitch
{
public:
	using TestSwitch::TestSwitch;
	void startFade (int32 oldFrame, int32 newFrame) override { fades.push_back ({oldFrame, newFrame}); }
	std::vector<std::pair<int32, int32>> fades;
};

// Memory bitmaps as the engine; filmstrips whose frame i is filled with the
// opaque colour i + 1.
class BitmapSwitchTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
	}
	void TearDown () override
	{
		for (CmObject* object : held)
			object->release ();
		setGraphicsFactory (nullptr);
	}

	UBitmap* strip (int32 width, int32 frameHeight, int32 frames)
	{
		UBitmap* bitmap = new UBitmap (UPoint (width, frameHeight * frames));
		MemoryBitmap* memory = pixels (bitmap);
		for (int32 y = 0; y < frameHeight * frames; y++)
			for (int32 x = 0; x < width; x++)
				memory->at (x, y) = 0xFF000000u | uint32 (y / frameHeight + 1);
		held.push_back (bitmap);
		return bitmap;
	}
	static MemoryBitmap* pixels (UBitmap* bitmap) { return asMemory (bitmap->getPlatformBitmap ()); }
	UIntValue* intValue (int32 min, int32 max)
	{
		UIntValue* v = new UIntValue (min, max);
		held.push_back (v);
		return v;
	}
	template <class T>
	T* keep (T* object)
	{
		held.push_back (object);
		return object;
	}

	EngineLog log;
	BitmapFactory* factory = nullptr;
	std::vector<CmObject*> held;
};

TEST_F (BitmapSwitchTest, SizesItselfToOneFrame)
{
	// An onoff rollover strip of 60 px has frames of 10 px.
	USwitch* s = keep (new USwitch (URect (5, 5, 5, 5), strip (12, 10, 6), USwitchBase::kOnOff | USwitchBase::kRollover));
	EXPECT_EQ (s->getFrameHeight (), 10);
	EXPECT_EQ (s->getFrame ().rect, Rect (5, 5, 17, 15));
	EXPECT_EQ (s->getWidth (), 12);
	EXPECT_EQ (s->getHeight (), 10);
}

TEST_F (BitmapSwitchTest, RespectWidthStretchesFromTheUnstretchedBitmap)
{
	UBitmap* original = strip (6, 5, 2);
	USwitch* s = keep (new USwitch (URect (0, 0, 12, 5), original, USwitchBase::kPush | USwitchBase::kRespectWidth));
	ASSERT_NE (s->getBitmap (), original);
	EXPECT_EQ (s->getBitmap ()->getWidth (), 12);
	EXPECT_EQ (s->getBitmap ()->getHeight (), 10);
	EXPECT_EQ (s->getWidth (), 12);
	ASSERT_NE (s->getAttributes (), nullptr);
	EXPECT_EQ (s->getAttributes ()->getObjectOfClass ("Bitmap", "UBitmap"), original);

	// A later resize starts again from the stored bitmap.
	s->setFrame (URect (0, 0, 20, 5), false);
	s->fitBitmapToView ();
	EXPECT_EQ (s->getBitmap ()->getWidth (), 20);
	EXPECT_EQ (s->getAttributes ()->getObjectOfClass ("Bitmap", "UBitmap"), original);
}

TEST_F (BitmapSwitchTest, WithoutBitmapAnEmptyFrameTakesTheSchemeButtonSize)
{
	USwitch* s = keep (new USwitch (URect (), nullptr, 0));
	UScheme* scheme = s->getScheme ();
	int32 w = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonwidth")) : 0;
	int32 h = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonheight")) : 0;
	EXPECT_EQ (s->getFrame ().rect, Rect (0, 0, w, h));
	USwitch* sized = keep (new USwitch (URect (1, 1, 9, 9), nullptr, 0));
	EXPECT_EQ (sized->getFrame ().rect, Rect (1, 1, 9, 9));
}

TEST_F (BitmapSwitchTest, ShapedSwitchHitsOnlyVisiblePixelsOfCurrentFrame)
{
	UBitmap* bitmap = strip (4, 5, 4);
	pixels (bitmap)->at (1, 1) = 0x00FFFFFF;    // frame 0
	pixels (bitmap)->at (2, 2 + 5) = 0x01000000;  // frame 1: barely visible
	UIntValue* v = intValue (0, 1);
	TestSwitch* s = keep (new TestSwitch (URect (0, 0, 4, 5), v, bitmap, USwitchBase::kOnOff | USwitchBase::kShaped));
	EXPECT_FALSE (s->clickAt (UPoint (1, 1)));
	EXPECT_EQ (v->getIntValue (), 0);
	EXPECT_FALSE (s->onMouseEnter (UPoint (1, 1)));
	EXPECT_TRUE (s->clickAt (UPoint (2, 2)));
	EXPECT_EQ (v->getIntValue (), 1);
	// Now in frame 2 (state 1): the transparent pixel of frame 0 no longer matters.
	EXPECT_TRUE (s->hitsVisiblePixel (UPoint (1, 1)));
	v->setIntValue (0);
	s->setStyle (USwitchBase::kPush | USwitchBase::kShaped);
	EXPECT_TRUE (s->hitsVisiblePixel (UPoint (2, 2)));
}

TEST_F (BitmapSwitchTest, MultipleSwitchNeverReadsBeyondItsStrip)
{
	UBitmap* bitmap = strip (4, 5, 4);  // 2 states x 2 sub-frames
	UIntValue* v = intValue (0, 2);
	v->setIntValue (2);
	USwitch* s = keep (new USwitch (URect (0, 0, 4, 5), v, bitmap, USwitchBase::kMultiple));
	EXPECT_EQ (s->getFrameIndex (), 4);
	EXPECT_FALSE (s->hitsVisiblePixel (UPoint (1, 1)));
	s->setStyle (USwitchBase::kMultiple | USwitchBase::kInvert);
	EXPECT_EQ (s->getState (), -1);
	EXPECT_FALSE (s->hitsVisiblePixel (UPoint (1, 1)));
}

TEST_F (BitmapSwitchTest, OpticalClientRectIsThePaintedPartOfTheTopFrame)
{
	UBitmap* bitmap = strip (10, 10, 4);
	for (int32 y = 0; y < 10; y++)
		for (int32 x = 0; x < 10; x++)
			if (x < 2 || x > 5 || y < 3 || y > 7)
				pixels (bitmap)->at (x, y) = 0x40000000;  // faint, below the threshold
	USwitch* s = keep (new USwitch (URect (0, 0, 10, 10), bitmap, USwitchBase::kOnOff));
	FMessage* m = keep (new FMessage ("GetOpticalClientRect"));
	m->setFloat ("Threshold", 0.5);
	EXPECT_EQ (s->handleMessage (m), 1);
	URect* area = dynamic_cast<URect*> (m->getObject ("OpticalClient"));
	ASSERT_NE (area, nullptr);
	EXPECT_EQ (area->rect, Rect (2, 3, 6, 8));

	USwitch* plain = keep (new USwitch (URect (0, 0, 7, 9), nullptr, 0));
	FMessage* m2 = keep (new FMessage ("GetOpticalClientRect"));
	EXPECT_EQ (plain->handleMessage (m2), 1);
	area = dynamic_cast<URect*> (m2->getObject ("OpticalClient"));
	ASSERT_NE (area, nullptr);
	EXPECT_EQ (area->rect, Rect (0, 0, 7, 9));

	FMessage* wheel = keep (new FMessage ("Wheel"));
	wheel->setFloat ("Distance", 1);
	EXPECT_EQ (s->handleMessage (wheel), 0);
}

TEST_F (BitmapSwitchTest, BlendFadesUpOnEnterAndDownOnLeave)
{
	UBitmap* bitmap = strip (4, 5, 6);
	FadeSwitch* s = keep (new FadeSwitch (URect (0, 0, 4, 5), bitmap,
	                                      USwitchBase::kOnOff | USwitchBase::kRollover | USwitchBase::kBlend));
	s->onMouseEnter (UPoint (1, 1));
	s->onMouseLeave (UPoint (1, 1));
	ASSERT_EQ (s->fades, (std::vector<std::pair<int32, int32>> {{0, 2}, {2, 0}}));
	EXPECT_EQ (USwitch::fadeTime (0, 2), 200);
	EXPECT_EQ (USwitch::fadeTime (2, 0), 800);
}

TEST_F (BitmapSwitchTest, NewChangeRestartsFadeFromImageOnScreen)
{
	UBitmap* bitmap = strip (4, 5, 6);
	FadeSwitch* s = keep (new FadeSwitch (URect (0, 0, 4, 5), bitmap,
	                                      USwitchBase::kOnOff | USwitchBase::kRollover | USwitchBase::kBlend));
	s->onMouseEnter (UPoint (1, 1));
	USwitchBlendState* state = s->getBlendState ();
	ASSERT_NE (state, nullptr);
	ASSERT_NE (state->work, nullptr);
	EXPECT_EQ (pixels (state->from)->at (0, 0), 0xFF000001u);
	EXPECT_EQ (pixels (state->to)->at (0, 0), 0xFF000003u);
	s->setAnimationValue (USwitch::kBlendAnimationId, 128.7);
	EXPECT_EQ (state->alpha, 128);
	uint32 onScreen = pixels (state->work)->at (0, 0);
	EXPECT_NE (onScreen, 0xFF000001u);
	EXPECT_NE (onScreen, 0xFF000003u);

	s->onMouseLeave (UPoint (1, 1));
	EXPECT_EQ (pixels (state->from)->at (0, 0), onScreen) << "starts from what was shown";
	EXPECT_EQ (pixels (state->to)->at (0, 0), 0xFF000001u);

	s->setAnimationValue (USwitch::kBlendAnimationId, 255);
	EXPECT_EQ (state->work, nullptr) << "the plain frame shows again";
	EXPECT_EQ (state->from, nullptr);
	EXPECT_EQ (state->drawnAlpha, -1);
}

TEST_F (BitmapSwitchTest, FirstValueChangeFadesInFromTransparent)
{
	UBitmap* bitmap = strip (4, 5, 4);
	UIntValue* v = intValue (0, 1);
	FadeSwitch* s = keep (new FadeSwitch (URect (0, 0, 4, 5), v, bitmap, USwitchBase::kOnOff | USwitchBase::kBlend));
	v->setIntValue (1);
	s->objectChanged (v, UValue::kChanged);
	ASSERT_EQ (s->fades, (std::vector<std::pair<int32, int32>> {{-1, 2}}));
	EXPECT_EQ (pixels (s->getBlendState ()->from)->at (0, 0), 0u);
	EXPECT_EQ (pixels (s->getBlendState ()->to)->at (0, 0), 0xFF000003u);

	// Later changes of the own value start from the frame last recorded.
	v->setIntValue (0);
	s->objectChanged (v, UValue::kChanged);
	EXPECT_EQ (s->fades.back (), (std::pair<int32, int32> {2, 0}));
}

TEST_F (BitmapSwitchTest, TheAnimationListDrivesTheFadeToThePlainFrame)
{
	winposix::testing::useTestClock (50000);
	UBitmap* bitmap = strip (4, 5, 6);
	USwitch* s = keep (new USwitch (URect (0, 0, 4, 5), bitmap,
	                                USwitchBase::kOnOff | USwitchBase::kRollover | USwitchBase::kBlend));
	auto tickAfter = [] (DWORD milliseconds) {
		winposix::testing::advanceTestClock (milliseconds);
		UAnimationList::instance ().onTimer (nullptr);
	};
	s->onMouseEnter (UPoint (1, 1));
	ASSERT_NE (s->getBlendState (), nullptr);
	EXPECT_TRUE (UAnimationList::contains (s));
	tickAfter (0);
	EXPECT_NE (s->getBlendState ()->work, nullptr) << "the fade runs";
	tickAfter (100);  // up: a curve through 192 over 200 ms
	EXPECT_EQ (s->getBlendState ()->alpha, 159);
	tickAfter (100);
	EXPECT_EQ (s->getBlendState ()->work, nullptr) << "at its end the switch draws the plain frame";
	EXPECT_EQ (s->getBlendState ()->lastFrame, 2);
	tickAfter (10);  // the step after the end drops the entry
	EXPECT_FALSE (UAnimationList::contains (s));

	// Leaving the window stops a running fade.
	s->onMouseLeave (UPoint (1, 1));
	EXPECT_TRUE (UAnimationList::contains (s));
	s->removedFromWindow (nullptr);
	EXPECT_FALSE (UAnimationList::contains (s));
	winposix::testing::useRealClock ();
}

// Notes the bitmaps drawn and their rectangles.
class NotingDevice: public UPhysicalDrawDevice
{
public:
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16) override
	{
		drawn.push_back ({bitmap, source.rect, destination.rect});
	}
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16) override
	{
		drawn.push_back ({bitmap, Rect (), Rect (p.point.x, p.point.y, p.point.x, p.point.y)});
	}
	struct Drawn
	{
		UBitmap* bitmap;
		Rect source, destination;
	};
	std::vector<Drawn> drawn;
};

// A switch of 4 x 5 at (10, 20) in a window drawn through a noting device.
class SwitchDrawingTest: public BitmapSwitchTest
{
protected:
	void SetUp () override
	{
		BitmapSwitchTest::SetUp ();
		engine = new RecordingEngineDevice;
		device = new NotingDevice;
		device->setEngineDevice (engine);
		engine->release ();
		window.setDrawDevice (device);
	}
	void TearDown () override
	{
		window.setDrawDevice (nullptr);
		device->release ();
		BitmapSwitchTest::TearDown ();
	}
	USwitch* place (UValue* v, int32 style, int32 frames)
	{
		bitmap = strip (4, 5, frames);
		USwitch* s = new USwitch (URect (10, 20, 14, 25), v, bitmap, style);
		window.addView (s);
		return s;
	}

	RecordingEngineDevice* engine = nullptr;
	NotingDevice* device = nullptr;
	UBitmap* bitmap = nullptr;
	UWindow window {URect (0, 0, 100, 100), 0, "window"};
};

TEST_F (SwitchDrawingTest, DrawsTheFrameOfValueAndState)
{
	UIntValue* v = intValue (0, 1);
	v->setIntValue (1);
	USwitch* s = place (v, USwitchBase::kOnOff, 4);
	s->passRectToSubviews (URect (0, 0, 4, 5));
	ASSERT_EQ (device->drawn.size (), 1u);
	EXPECT_EQ (device->drawn[0].bitmap, bitmap);
	EXPECT_EQ (device->drawn[0].source, Rect (0, 10, 4, 15));
	EXPECT_EQ (device->drawn[0].destination, Rect (10, 20, 14, 25));

	device->drawn.clear ();
	v->setEnabled (false);
	s->passRectToSubviews (URect (0, 0, 4, 5));
	ASSERT_EQ (device->drawn.size (), 1u);
	EXPECT_EQ (device->drawn[0].bitmap, s->getInactiveBitmap ());
	EXPECT_NE (device->drawn[0].bitmap, bitmap);
	EXPECT_EQ (device->drawn[0].source, Rect (0, 0, 4, 5)) << "a disabled switch shows state 0";

	device->drawn.clear ();
	s->setStyle (USwitchBase::kOnOff | USwitchBase::kHideInactive);
	s->passRectToSubviews (URect (0, 0, 4, 5));
	EXPECT_TRUE (device->drawn.empty ());
}

TEST_F (SwitchDrawingTest, MultipleSwitchBeyondItsStripDrawsNothing)
{
	UIntValue* v = intValue (0, 2);
	v->setIntValue (2);
	USwitch* s = place (v, USwitchBase::kMultiple, 4);
	s->passRectToSubviews (URect (0, 0, 4, 5));
	EXPECT_TRUE (device->drawn.empty ());
	v->setIntValue (1);
	s->passRectToSubviews (URect (0, 0, 4, 5));
	ASSERT_EQ (device->drawn.size (), 1u);
	EXPECT_EQ (device->drawn[0].source, Rect (0, 10, 4, 15));
}

} // namespace
