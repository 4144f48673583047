/*
 * Checks which bitmap an icon switch draws and where, and that a custom switch leaves its drawing
 * to a plain function. Values and states are set on the control, the control is painted, and the
 * pictures noted by the device are compared by address and position. The custom drawing function
 * notes its calls in a global list, which the test using it empties first.
 */
#include "gui/controls/ucustomswitch.h"
#include "gui/controls/uiconswitch.h"

#include "gui/draw/ubitmap.h"
#include "../draw/bitmapengine.h"
#include "captiontesting.h"

#include <gtest/gtest.h>

using namespace captiontest;

namespace iconswitch_test {

// Memory bitmaps as the engine, the caption fixture's window and device.
class IconSwitchTest: public CaptionFixture
{
protected:
	void SetUp () override
	{
		// The factory is installed before the base set-up, so that what the base creates already
		// comes from it. The creator's reference can go at once, because the installed factory
		// stays in use until TearDown replaces it.
		factory = new testing_draw::BitmapFactory (log);
		setGraphicsFactory (factory);
		factory->release ();
		CaptionFixture::SetUp ();
	}
	void TearDown () override
	{
		// The reverse of SetUp: the base lets go of its objects while the factory is still
		// installed, and the factory goes before the log it was given.
		CaptionFixture::TearDown ();
		setGraphicsFactory (nullptr);
	}
	UBitmap* bitmap (int32 w, int32 h) { return keep (new UBitmap (UPoint (w, h))); }

	testing_draw::EngineLog log;
	testing_draw::BitmapFactory* factory = nullptr;
};

struct CustomCall
{
	Rect size;
	bool pressed;
	UValue* value;
};
// Global because the switch takes a bare function pointer, which has no room for a test object.
std::vector<CustomCall> customCalls;

void noteCustomDrawing (UDrawPort& /*port*/, const URect& size, bool pressed, UValue* value)
{
	customCalls.push_back ({size.rect, pressed, value});
}

} // namespace iconswitch_test

using namespace iconswitch_test;

TEST_F (IconSwitchTest, TheOnIconShowsForAnyNonZeroValue)
{
	UBitmap* icon = bitmap (8, 6);
	UBitmap* iconOn = bitmap (8, 6);
	UIntValue* value = keep (new UIntValue (-2, 2));
	UIconSwitch* s = place (new UIconSwitch (URect (10, 20, 40, 40), nullptr, icon, iconOn, USwitchBase::kOnOff, value));
	s->setIconOffset (UPoint (1, -1));
	// The negative values matter: a test for greater than zero would pick the wrong icon for -2
	// and -1.
	struct Case
	{
		int32 value;
		bool on;
	} cases[] = {{-2, true}, {-1, true}, {0, false}, {1, true}, {2, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.value);
		value->setIntValue (c.value);
		paint (s);
		ASSERT_EQ (device->pictures.size (), 1u);
		EXPECT_EQ (device->pictures[0].bitmap, c.on ? iconOn : icon);
		// Centred in 30 x 20, moved by the offset, in window coordinates.
		EXPECT_EQ (device->pictures[0].destination.left, 10 + 11 + 1);
		// Across, (30 - 8) / 2 is 11, which gives 10 + 11 + 1 = 22; down, (20 - 6) / 2 is 7, which
		// gives 20 + 7 - 1 = 26.
		EXPECT_EQ (device->pictures[0].destination.top, 20 + 7 - 1);
	}

	// Disabled: the faded variant of the choice, kept for later drawings.
	value->setIntValue (0);
	value->setEnabled (false);
	paint (s);
	ASSERT_EQ (device->pictures.size (), 1u);
	UBitmap* faded = device->pictures[0].bitmap;
	EXPECT_NE (faded, icon);
	EXPECT_NE (faded, nullptr);
	// The same address on the second drawing shows that the faded bitmap was not made anew.
	paint (s);
	EXPECT_EQ (device->pictures[0].bitmap, faded);

	// A new icon replaces the old and its faded variant.
	UBitmap* other = bitmap (4, 4);
	s->setIcon (other);
	EXPECT_EQ (s->getIcon (), other);
	// Enabled and still at 0, the switch must draw the new icon itself and not a faded one.
	value->setEnabled (true);
	paint (s);
	EXPECT_EQ (device->pictures[0].bitmap, other);

	// The holder takes over the reference that clone returns, so no release follows.
	TRefHolder<CmObject> copy (s->clone (), false);
	ASSERT_TRUE (copy->isA ("UIconSwitch"));
	EXPECT_EQ (static_cast<UIconSwitch*> (copy.get ())->getIcon (), other);
}

TEST_F (IconSwitchTest, WithoutOnIconTheIconShowsInEveryState)
{
	UBitmap* icon = bitmap (8, 6);
	UIconSwitch* s = place (new UIconSwitch (URect (0, 0, 20, 20), nullptr, icon, USwitchBase::kOnOff));
	// With an on icon this value would select it; without one the switch falls back to the plain
	// icon.
	s->getValue ()->setIntValue (1);
	paint (s);
	ASSERT_EQ (device->pictures.size (), 1u);
	EXPECT_EQ (device->pictures[0].bitmap, icon);
}

TEST_F (IconSwitchTest, CustomSwitchDrawsThroughItsFunctionOverTheBitmap)
{
	customCalls.clear ();
	UIntValue* value = keep (new UIntValue (0, 1));
	UCustomSwitch* s = place (new UCustomSwitch (URect (0, 0, 30, 10), value, &noteCustomDrawing, USwitchBase::kPush,
	                                             nullptr));
	paint (s);
	ASSERT_EQ (customCalls.size (), 1u);
	EXPECT_EQ (customCalls[0].size, Rect (0, 0, 30, 10));
	EXPECT_FALSE (customCalls[0].pressed);
	EXPECT_EQ (customCalls[0].value, value);
	EXPECT_TRUE (device->pictures.empty ()) << "no bitmap, no frame";

	// Pressed follows the highlight, not the value, which is still 0.
	s->setHighlighted (true);
	paint (s);
	EXPECT_TRUE (customCalls.back ().pressed);

	// With a bitmap its frame is drawn first.
	UBitmap* strip = bitmap (30, 20);
	UCustomSwitch* framed = place (new UCustomSwitch (URect (0, 0, 0, 0), &noteCustomDrawing, USwitchBase::kPush, strip));
	paint (framed);
	EXPECT_EQ (device->pictures.size (), 1u);
	EXPECT_EQ (customCalls.size (), 3u);
	// The bitmap remains, but the function is gone: painting must get by without it, and the count
	// stays at the three calls made so far.
	framed->setDrawFunction (nullptr);
	paint (framed);
	EXPECT_EQ (customCalls.size (), 3u);
}
