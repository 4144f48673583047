/*
 * Floats a drawing over a view by placing a separate child view in the view's window. show creates
 * that overlay, update turns the sprite's position into a window frame for it, and the overlay's
 * draw calls back into the sprite's function. While shown, the sprite is a dependent of its view,
 * so a move shifts the overlay and destruction takes it down.
 */
#include "gui/draw/usprite.h"

#include "base/fclassregistry.h"
#include "gui/app/uwindow.h"
#include "gui/draw/udrawport.h"

MetaClass USprite::metaClass ("USprite", nullptr, nullptr, &CmObject::metaClass);

namespace sprite_local {

constexpr int32 kViewDestroyed = 2;
constexpr int32 kViewMoved = 12;

} // namespace sprite_local

using namespace sprite_local;

//------------------------------------------------------------------------------
// USprite
//------------------------------------------------------------------------------
USprite::USprite (UView* owner, const URect& rect, DrawFunction function, const UPoint& hotPoint, uint32 data)
: drawFunction (function)
, clientData (data)
, bounds (rect)
, view (owner)
{
	// Splits rect into a place and a size. With rect (10, 20, 50, 60) and hotPoint (15, 30),
	// hotSpot is (5, 10), position (10, 20) and bounds (0, 0, 40, 40). Without a window, bounds
	// stays as rect.
	if (owner && owner->getWindow ())
	{
		const Rect& r = rect.rect;
		hotSpot = UPoint (hotPoint.point.x - r.left, hotPoint.point.y - r.top);
		position = UPoint (r.left, r.top);
		bounds = URect (0, 0, r.getWidth (), r.getHeight ());
	}
}

USprite::USprite (const USprite& other)
: CmObject ()
, drawFunction (other.drawFunction)
, clientData (other.clientData)
, bounds (other.bounds)
, hotSpot (other.hotSpot)
, position (other.position)
, view (other.view)
{}

USprite::~USprite ()
{
	hide ();
}

CmObject* USprite::clone ()
{
	return new USprite (*this);
}

void USprite::show ()
{
	if (spriteView || !view)
		return;
	UWindow* window = view->getWindow ();
	if (!window)
		return;
	spriteView = new USpriteView (this, bounds);
	// Sets the real frame before the window gets the overlay.
	update (true);
	// One reference for the window, one kept.
	spriteView->addRef ();
	window->addView (spriteView);
	view->addDependent (this);
}

void USprite::hide ()
{
	if (!spriteView)
		return;
	if (view)
		view->removeDependent (this);
	USpriteView* overlay = spriteView;
	// Cleared first, so a hide or update that arrives during the removal returns at once.
	spriteView = nullptr;
	// Someone else may still hold the overlay; without its sprite it draws nothing.
	overlay->setSprite (nullptr);
	if (UView* parentView = overlay->getParent ())
	{
		parentView->removeView (overlay);
		overlay->release ();  // the reference removeView handed back
	}
	overlay->release ();
}

void USprite::moveTo (const UPoint& point)
{
	// The corner goes where the hot spot lands on point: (100, 50) with hotSpot (5, 10) gives (95,
	// 40).
	UPoint next (point.point.x - hotSpot.point.x, point.point.y - hotSpot.point.y);
	if (next == position)
		return;
	position = next;
	update (true);
}

void USprite::update (bool redraw)
{
	if (!spriteView || !view)
		return;
	UPoint corner (position);
	view->localToWindow (corner);
	const Rect& b = bounds.rect;
	spriteView->setFrame (URect (corner.point.x + b.left, corner.point.y + b.top, corner.point.x + b.right,
	                             corner.point.y + b.bottom),
	                      redraw);
}

void USprite::setDrawFunction (DrawFunction function)
{
	drawFunction = function;
	if (spriteView)
		spriteView->invalid ();
}

void USprite::objectChanged (CmObject* object, int32 message)
{
	if (!object || object != view)
		return CmObject::objectChanged (object, message);
	if (message == kViewMoved)
		update (false);
	else if (message == kViewDestroyed)
	{
		// The overlay must not outlive what it lies over.
		hide ();
		// Only after hide, which needs the view to remove the dependency.
		view = nullptr;
	}
}

//------------------------------------------------------------------------------
// USpriteView
//------------------------------------------------------------------------------
USpriteView::USpriteView (USprite* owner, const URect& rect)
: UView (rect, nullptr)
, sprite (owner)
{}

USpriteView::USpriteView (const USpriteView& other)
: UView (other)
, sprite (other.sprite)
{}

CmObject* USpriteView::clone ()
{
	return new USpriteView (*this);
}

bool USpriteView::draw (const URect&)
{
	UView* owner = sprite ? sprite->getView () : nullptr;
	if (!owner || !sprite->getDrawFunction ())
		return true;
	UDrawPort port (this);
	// What is seen of the owning view, in this view's coordinates.
	URect clip;
	owner->getVisibleRect (clip);
	// Both origins are taken in window coordinates, and their difference shifts the clip. An owner
	// at (30, 40) under an overlay at (50, 45) gives dx -20 and dy -5, so a visible (0, 0, 100,
	// 80) becomes (-20, -5, 80, 75) before it is cut to the overlay's size.
	UPoint ownerOrigin (0, 0);
	owner->localToWindow (ownerOrigin);
	UPoint ownOrigin (0, 0);
	localToWindow (ownOrigin);
	int32 dx = ownerOrigin.point.x - ownOrigin.point.x;
	int32 dy = ownerOrigin.point.y - ownOrigin.point.y;
	Rect& c = clip.rect;
	c = Rect (c.left + dx, c.top + dy, c.right + dx, c.bottom + dy);
	URect own;
	getSize (own);
	c.bound (own.rect);
	port.setClipRect (clip);
	sprite->getDrawFunction () (port, *sprite);
	return true;
}
