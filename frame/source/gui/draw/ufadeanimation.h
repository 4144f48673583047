#pragma once
// Cross-fades: an overlay view over a host view shows an old picture fading
// into a new one (or away) while a linear value animation moves its alpha.

#include "base/fobject.h"
#include "gui/app/uview.h"
#include "gui/draw/ianimation.h"

class UBitmap;

// Draws the first bitmap with opacity 1 - alpha and the second with alpha,
// both stretched over the view. A press takes it away at once.
class UFadeOverlayView: public UView
{
public:
	// Retains both bitmaps (either may be null).
	UFadeOverlayView (const URect& frame, UBitmap* first, UBitmap* second);
	~UFadeOverlayView () override;
	UFadeOverlayView (const UFadeOverlayView&) = delete;
	UFadeOverlayView& operator= (const UFadeOverlayView&) = delete;

	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;

	double getAlpha () const { return alpha; }
	void setAlpha (double value) { alpha = value; }

private:
	double alpha = 0.0;
	UBitmap* firstBitmap;
	UBitmap* secondBitmap;
};

class UFadeAnimation: public FObject, public IAnimationValueTarget
{
public:
	DECLARE_FCLASS (UFadeAnimation, FObject)

	// Retains the host; the overlay (when given) is retained too.
	UFadeAnimation (UView* host, UFadeOverlayView* overlay);
	// Takes the overlay out of its parent and lets go of both.
	~UFadeAnimation () override;
	UFadeAnimation (const UFadeAnimation&) = delete;
	UFadeAnimation& operator= (const UFadeAnimation&) = delete;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// False once the overlay is gone, detached or hidden: the fade ends.
	bool setAnimationValue (int32 tag, double value) override;

	UFadeOverlayView* getOverlay () const { return overlay; }

private:
	UView* host;
	UFadeOverlayView* overlay;
};

// Fades from the first bitmap to the second over rect (host coordinates),
// replacing the key's running animations. Without bitmaps it ends at once.
bool fadeBitmaps (UView* host, const URect& rect, UBitmap* first, UBitmap* second, uint32 duration, const void* key);
// Lays the view's present picture over it and fades it away; only a view
// that is wholly visible.
void fadeOutView (UView* view, uint32 duration);
