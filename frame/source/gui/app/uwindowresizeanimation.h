#pragma once
// UWindowResizeAnimation: moves and resizes a window smoothly from its frame
// to a target frame, driven by a value animation from 0.0 to 1.0.
// UWindowRedrawMeasure: how long one complete redraw of a window takes.

#include "base/fobject.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ianimation.h"

// GUI thread only. The value animation holds the only lasting reference; the
// window's attribute "ResizeAnimation" points to it without one, so the end
// of the value animation, its stop by the window as owner or the window's
// closing frees it exactly once.
class UWindowResizeAnimation: public FObject, public IAnimationValueTarget, public IWindowListener
{
public:
	DECLARE_FCLASS (UWindowResizeAnimation, FObject)

	// Holds a reference to the window and listens to it.
	UWindowResizeAnimation (UWindow* window, const URect& from, const URect& to);
	// Gives a window still set its target frame, then stops.
	~UWindowResizeAnimation () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// Each edge from + (to - from) * value, truncated toward zero.
	bool setAnimationValue (int32 tag, double value) override;
	// Stops the animations that run with the window as their owner.
	void windowClosed (IWindow* window) override;

	// Leaves the window where it is: stops listening, takes the attribute
	// away and releases the window.
	void stop ();

	UWindow* getWindow () const { return window; }
	const URect& getFrom () const { return from; }
	const URect& getTo () const { return to; }

	// The animation the window's attribute names, or null.
	static UWindowResizeAnimation* of (UWindow* window);
	// The frame at value t between from and to.
	static URect interpolate (const URect& from, const URect& to, double t);

	UWindowResizeAnimation (const UWindowResizeAnimation&) = delete;
	UWindowResizeAnimation& operator= (const UWindowResizeAnimation&) = delete;

private:
	UWindow* window;
	URect from;
	URect to;
};

// Reached through the class factory by its class ID, which is also the ID of
// its one interface.
class IWindowRedrawMeasure: public FUnknown
{
public:
	// Nanoseconds of one redraw of the window that target is; -1 for an
	// object that is no window or a window without a native window.
	virtual int64 measure (FUnknown* target) = 0;

	static const FUID iid;
};

class UWindowRedrawMeasure: public FObject, public IWindowRedrawMeasure
{
public:
	DECLARE_FCLASS (UWindowRedrawMeasure, FObject)

	UWindowRedrawMeasure () = default;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	int64 measure (FUnknown* target) override;
};
