/*
 * Checks where a popup slider is placed, what it holds and how it moves the mouse pointer. The
 * placement cases call a static function with plain rectangles, while the other tests build real
 * popups on an integer value and read and set the pointer through the desktop. A popup that has
 * moved the pointer puts it back when it is released, so those tests set a known position first
 * and compare it afterwards.
 */
#include "gui/controls/upopupslider.h"

#include "../app/windowtesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uslider.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

// A main scheme makes the default slider.
class PopupSliderTest: public WindowWorldTest
{
protected:
	void SetUp () override
	{
		WindowWorldTest::SetUp ();
		UScheme* scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		// The scheme stays in use through the main scheme setting, so the test gives up only its
		// own reference here.
		scheme->release ();
	}
	void TearDown () override
	{
		// The main scheme goes before the base class takes down the window world, the reverse of
		// the order in SetUp.
		UScheme::setMainScheme (nullptr);
		WindowWorldTest::TearDown ();
	}
};

TEST_F (PopupSliderTest, PlacementCentresOnTheAnchorAndKeepsOnTheDesktop)
{
	const Rect desktop (0, 0, 1024, 768);
	struct Case
	{
		int32 orientation, x, y, expectedX, expectedY;
	};
	for (const Case& c : {Case {1, 500, 300, 500, 225}, Case {1, 500, 740, 500, 618}, Case {1, 500, 20, 500, 0},
	                      Case {8, 500, 300, 425, 300}, Case {8, 1000, 300, 874, 300}, Case {8, 30, 300, 0, 300}})
	{
		URect frame = (c.orientation & 1) ? URect (0, 0, 20, 150) : URect (0, 0, 150, 20);
		// Only the long axis is centred and then kept within the desktop. For the upright popup of
		// height 150, y 300 gives 300 - 75 = 225, y 740 gives 665 but is limited to 768 - 150 =
		// 618, and y 20 gives -55, which becomes 0.
		UPoint at = UPopupSlider::placeAt (frame, desktop, UPoint (c.x, c.y), c.orientation);
		EXPECT_EQ (at.point.x, c.expectedX) << c.orientation << " " << c.x << "," << c.y;
		EXPECT_EQ (at.point.y, c.expectedY) << c.orientation << " " << c.x << "," << c.y;
	}
}

TEST_F (PopupSliderTest, DefaultContentIsASliderOnTheValueWithTheMouseOnItsHandle)
{
	UIntValue* value = new UIntValue (0, 100);
	value->setIntValue (25);
	auto* popup = new UPopupSlider (value, 1);
	EXPECT_TRUE (popup->isA ("UPopupSlider"));
	EXPECT_EQ (popup->getFrame ().rect.getWidth (), 20);
	EXPECT_EQ (popup->getFrame ().rect.getHeight (), 150);
	ASSERT_NE (popup->getSlider (), nullptr);
	ASSERT_TRUE (popup->getSlider ()->isA ("USlider"));
	auto* slider = static_cast<USlider*> (popup->getSlider ());
	EXPECT_EQ (slider->getFrame ().rect, Rect (3, 3, 17, 147));
	EXPECT_EQ (slider->getHandleSize (), 16);
	EXPECT_EQ (slider->getValue (), value);
	EXPECT_EQ (popup->getObject ("popupSlider"), value);
	EXPECT_EQ (popup->getObject ("other"), nullptr);
	UPoint handle = popup->getHandlePoint (1);
	EXPECT_EQ (handle.point.x, 10);
	// The slider is 144 high and its handle 16, which leaves 128 of travel. The value 25 of 100
	// lies 96 from the top, so the handle centre is at 3 - 1 + 8 + 96 = 106.
	EXPECT_EQ (handle.point.y, 106);

	auto* horizontal = new UPopupSlider (value, 8);
	auto* flat = static_cast<USlider*> (horizontal->getSlider ());
	ASSERT_NE (flat, nullptr);
	EXPECT_EQ (flat->getFrame ().rect, Rect (3, 3, 147, 17));
	EXPECT_EQ (flat->getStyle (), 8 | 0x40) << "no-reverse when horizontal";
	UPoint h = horizontal->getHandlePoint (8);
	// Sideways the value grows to the right, so a quarter of the 128 travel is 32 and the sum is
	// 42.
	EXPECT_EQ (h.point.x, 3 - 1 + 8 + 32);
	EXPECT_EQ (h.point.y, 10);
	horizontal->release ();

	gDesktop->setMousePosition (UPoint (7, 9));
	popup->placeMouseOnHandle (1);
	UPoint moved;
	gDesktop->getMousePosition (moved);
	UPoint expected (10, 106);
	popup->clientToScreen (expected);
	EXPECT_EQ (moved.point, expected.point);
	popup->release ();
	UPoint back;
	gDesktop->getMousePosition (back);
	EXPECT_EQ (back.point, Point (7, 9)) << "the pointer goes back when the popup goes";
	value->release ();
}

TEST_F (PopupSliderTest, APopupStyleSliderOpensThePopupForTheReleasedButtonAndPutsThePointerBack)
{
	UIntValue* value = new UIntValue (0, 100);
	value->setIntValue (25);
	auto* slider = new USlider (URect (0, 0, 20, 100), 0x801, value);
	gDesktop->setMousePosition (UPoint (40, 50));
	EXPECT_TRUE (slider->mouseDown (UPoint (10, 50)));
	EXPECT_FALSE (slider->isTracking ());
	UPoint back;
	gDesktop->getMousePosition (back);
	EXPECT_EQ (back.point, Point (40, 50));
	// The popup must be gone from the desktop's windows by the time mouseDown returns.
	for (int32 i = 0; i < gDesktop->getWindowCount (); i++)
		EXPECT_FALSE (gDesktop->getWindow (i)->isA ("UPopupSlider"));
	slider->release ();
	value->release ();
}
