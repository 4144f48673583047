// Sprites over a view in a real window of the stand-in: their geometry, the
// overlay view while shown, following the view, and drawing clipped to what
// is seen of the view.

#include "gui/draw/usprite.h"

#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"

#include "../nativewindowtesting.h"

#include <vector>

namespace sprite_test {

// Has no alpha, because painted masks the top byte off before the comparison.
constexpr uint32 kSpriteColour = 0xE02020u;

// The draw function given to the sprites. It fills the sprite's bounds, which start at (0, 0) once
// the sprite belongs to a shown view.
void fillBounds (UDrawPort& port, USprite& sprite)
{
	port.setBrush (UBrush (UColor (0xFF000000u | kSpriteColour)));
	port.fillRect (sprite.getBounds ());
}

// Notes what it is asked to invalidate.
class NotingWindow: public UWindow
{
public:
	NotingWindow () : UWindow (URect (100, 100, 400, 300), 0, "sprites") {}
	bool invalidRect (const URect& rect) override
	{
		// Noted first and then passed on, so the window still repaints as usual.
		invalidated.push_back (rect.rect);
		return UWindow::invalidRect (rect);
	}
	std::vector<Rect> invalidated;
};

// Gives each test a shown window holding one view of 100 by 50 pixels at (20, 30). Frames of the
// overlay are in window coordinates, so they include that offset.
class SpriteTest: public NativeWindowTest
{
protected:
	void SetUp () override
	{
		NativeWindowTest::SetUp ();
		window = new NotingWindow;
		view = new UView (URect (20, 30, 120, 80), "owner");
		window->addView (view);
		ASSERT_TRUE (window->show ());
	}
	void TearDown () override
	{
		// Has to come before the base class tears down what the window runs on.
		window->closeWindow ();
		NativeWindowTest::TearDown ();
	}
	uint32 painted (int x, int y)
	{
		// Marks the whole window for painting, so the pixel comes from a new paint and not from an
		// earlier one.
		InvalidateRect (window->getNativeHandle (), nullptr, FALSE);
		return paintedPixel (window->getNativeHandle (), x, y) & 0xFFFFFFu;
	}

	NotingWindow* window = nullptr;
	UView* view = nullptr;
};

} // namespace sprite_test

using namespace sprite_test;

TEST_F (SpriteTest, ASpriteForAViewInNoWindowKeepsItsRectAndDoesNotShow)
{
	auto* loose = new UView (URect (0, 0, 50, 50), "loose");
	auto* sprite = new USprite (loose, URect (10, 10, 30, 20), &fillBounds, UPoint (15, 12), 7);
	// Without a window the rectangle stays as given and is not moved to (0, 0), and no hot spot is
	// worked out from the point.
	EXPECT_EQ (sprite->getBounds ().rect, Rect (10, 10, 30, 20));
	EXPECT_EQ (sprite->getHotSpot (), UPoint (0, 0));
	EXPECT_EQ (sprite->getPosition (), UPoint (0, 0));
	EXPECT_EQ (sprite->getClientData (), 7u);
	sprite->show ();
	EXPECT_FALSE (sprite->isShown ());
	sprite->release ();
	loose->release ();
}

TEST_F (SpriteTest, GeometryFollowsTheHotPointAndTheOverlayLiesOverTheView)
{
	auto* sprite = new USprite (view, URect (10, 10, 30, 20), &fillBounds, UPoint (15, 12), 0);
	EXPECT_EQ (sprite->getBounds ().rect, Rect (0, 0, 20, 10));
	// The hot spot is the point less the rectangle's origin: (15, 12) - (10, 10) = (5, 2).
	EXPECT_EQ (sprite->getHotSpot (), UPoint (5, 2));
	EXPECT_EQ (sprite->getPosition (), UPoint (10, 10));
	sprite->moveTo (UPoint (100, 100));
	// The position is where the top left corner lands: (100, 100) - (5, 2) = (95, 98).
	EXPECT_EQ (sprite->getPosition (), UPoint (95, 98));
	EXPECT_FALSE (sprite->isShown ()) << "moving a hidden sprite shows nothing";

	sprite->show ();
	USpriteView* overlay = sprite->getSpriteView ();
	ASSERT_NE (overlay, nullptr);
	EXPECT_EQ (overlay->getParent (), window);
	// The view's origin (20, 30) plus (95, 98) gives (115, 128), and the size stays 20 by 10.
	EXPECT_EQ (overlay->getFrame ().rect, Rect (115, 128, 135, 138));
	EXPECT_EQ (overlay->getRefCount (), 2) << "the window's and the sprite's";

	sprite->moveTo (UPoint (10, 20));
	EXPECT_EQ (overlay->getFrame ().rect, Rect (25, 48, 45, 58));

	auto* copy = static_cast<USprite*> (sprite->clone ());
	EXPECT_FALSE (copy->isShown ());
	EXPECT_EQ (copy->getPosition (), sprite->getPosition ());
	copy->release ();

	// Keeps the overlay readable after the sprite is gone; the final count of 1 is this reference.
	overlay->addRef ();
	sprite->release ();
	EXPECT_EQ (overlay->getParent (), nullptr) << "the sprite hides as it goes";
	EXPECT_FALSE (window->containsView (overlay));
	EXPECT_EQ (overlay->getRefCount (), 1);
	overlay->release ();
}

TEST_F (SpriteTest, MovingToTheCurrentPositionRedrawsNothing)
{
	auto* sprite = new USprite (view, URect (10, 10, 30, 20), &fillBounds, UPoint (15, 12), 0);
	sprite->show ();
	// Drops what show itself invalidated, so that only the moves are counted.
	window->invalidated.clear ();
	// The hot point is already at (15, 12), so the position does not change. The move by one pixel
	// after it proves that real moves are noticed.
	sprite->moveTo (UPoint (15, 12));
	EXPECT_TRUE (window->invalidated.empty ());
	sprite->moveTo (UPoint (16, 12));
	EXPECT_FALSE (window->invalidated.empty ());
	sprite->release ();
}

TEST_F (SpriteTest, DrawingIsClippedToWhatIsSeenOfTheView)
{
	// Reaches 10 pixels past the view's right edge.
	auto* sprite = new USprite (view, URect (80, 10, 110, 30), &fillBounds, UPoint (80, 10), 0);
	sprite->show ();
	// The view is at (20, 30) in the window.
	EXPECT_EQ (painted (20 + 90, 30 + 20), kSpriteColour);
	// x = 105 is inside the sprite, which spans 80 to 110, but past the view's width of 100.
	EXPECT_NE (painted (20 + 105, 30 + 20), kSpriteColour) << "past the view";

	sprite->setDrawFunction (nullptr);
	EXPECT_NE (painted (20 + 90, 30 + 20), kSpriteColour) << "no function, no picture";
	sprite->release ();
}

TEST_F (SpriteTest, TheOverlayFollowsTheViewAndGoesWithIt)
{
	auto* sprite = new USprite (view, URect (10, 10, 30, 20), &fillBounds, UPoint (10, 10), 0);
	sprite->show ();
	USpriteView* overlay = sprite->getSpriteView ();
	ASSERT_EQ (overlay->getFrame ().rect, Rect (30, 40, 50, 50));
	view->setFrame (URect (60, 70, 160, 120));
	// The new frame of the view is passed on before the overlay is read: (60, 70) + (10, 10) =
	// (70, 80).
	flushChanges ();
	EXPECT_EQ (overlay->getFrame ().rect, Rect (70, 80, 90, 90));

	window->removeView (view);
	// Gives up the removed view while the sprite still exists. The sprite must then hide and
	// forget its view, leaving the window without subviews.
	view->release ();
	EXPECT_FALSE (sprite->isShown ());
	EXPECT_EQ (sprite->getView (), nullptr);
	EXPECT_EQ (window->countSubviews (), 0);
	sprite->release ();
}
