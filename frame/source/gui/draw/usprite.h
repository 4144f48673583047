#pragma once
// USprite: a small picture that floats above a view and moves without
// redrawing the view below it (a drag image, a marker, a position). While
// shown it owns a USpriteView, a child of the view's window laid over the
// view, whose picture a drawing function of the creator draws.

#include "gui/app/uview.h"

class UDrawPort;
class USpriteView;

// GUI thread only. The owning view is not counted; the sprite hides itself
// when the view goes away.
class USprite: public CmObject
{
public:
	DECLARE_CMCLASS (USprite, CmObject)

	using DrawFunction = void (*) (UDrawPort& port, USprite& sprite);

	// rect in the view's coordinates; hotPoint is the point moveTo places.
	USprite (UView* view, const URect& rect, DrawFunction drawFunction, const UPoint& hotPoint, uint32 clientData);
	// Copies every field but the overlay: a copy is hidden.
	USprite (const USprite& other);
	~USprite () override;

	CmObject* clone () override;
	// The view moved: the overlay follows without a redraw.
	void objectChanged (CmObject* object, int32 message) override;

	// Nothing while the view is in no window.
	void show ();
	void hide ();
	bool isShown () const { return spriteView != nullptr; }
	// Places the hot spot at point (the view's coordinates).
	void moveTo (const UPoint& point);
	// Sets the overlay's frame from the position.
	void update (bool redraw);

	void setDrawFunction (DrawFunction function);
	DrawFunction getDrawFunction () const { return drawFunction; }
	void setClientData (uint32 data) { clientData = data; }
	uint32 getClientData () const { return clientData; }
	const URect& getBounds () const { return bounds; }
	const UPoint& getHotSpot () const { return hotSpot; }
	const UPoint& getPosition () const { return position; }
	UView* getView () const { return view; }
	USpriteView* getSpriteView () const { return spriteView; }

	USprite& operator= (const USprite&) = delete;

private:
	DrawFunction drawFunction = nullptr;
	uint32 clientData = 0;
	URect bounds;
	UPoint hotSpot;
	UPoint position;
	UView* view = nullptr;             // not counted
	USpriteView* spriteView = nullptr;  // counted
};

// The overlay of a shown sprite; draws through the sprite's function,
// clipped to what is visible of the sprite's view.
class USpriteView: public UView
{
public:
	DECLARE_FCLASS (USpriteView, UView)

	USpriteView (USprite* sprite, const URect& frame);
	USpriteView (const USpriteView& other);

	CmObject* clone () override;
	bool draw (const URect& rect) override;

	USprite* getSprite () const { return sprite; }
	void setSprite (USprite* owner) { sprite = owner; }

private:
	USprite* sprite;  // not counted
};
