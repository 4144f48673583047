#pragma once
// UOverlayWindow: a frameless, transparent window of type overlay that lies
// over a view (usually a window), follows it when it moves, scrolls or
// changes size, and lets mouse input pass through to it. UOverlayDrawing:
// interactive feedback drawn over a view, on such a window (mode 0) or into
// the view itself and removed by invalidating it (modes 1 and 2).

#include "collect/cmobject.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ugeometry.h"

class UDrawPort;

// Reference counted like every window; GUI thread only. The owner is not
// counted: the overlay forgets it when the owner goes away.
class UOverlayWindow: public UWindow
{
public:
	DECLARE_FCLASS (UOverlayWindow, UWindow)

	// A free overlay window.
	UOverlayWindow (const URect& rect, int32 style);
	// Over owner, whose size it takes; placed over it when shown.
	UOverlayWindow (UView* owner, int32 style);
	UOverlayWindow (const UOverlayWindow& other);
	~UOverlayWindow () override;

	CmObject* clone () override;
	int32 getWindowType () const override { return kOverlay; }

	// Onto the owner's visible area on the screen; nothing without an owner.
	virtual void followOwner ();
	// What the overlay shows in rect: the base clears it, so it stays
	// transparent.
	virtual void drawOverlay (UDrawPort& port, const URect& rect);

	bool show () override;
	bool hide () override;
	// Draws at once instead of asking the platform window to repaint later.
	bool updateRect (const URect& rect) override;
	// A change of size or place of the owner or its scroll view moves the
	// overlay; their going away makes it forget them.
	void objectChanged (CmObject* object, int32 message) override;
	bool shouldFitToMonitors () const override { return ownerView == nullptr; }

	UView* getOwnerView () const { return ownerView; }

	UOverlayWindow& operator= (const UOverlayWindow&) = delete;

private:
	void watchOwner ();
	void unwatchOwner ();

	UView* ownerView = nullptr;       // not counted
	UView* watchedScrollView = nullptr;  // not counted
	bool watching = false;
};

// Feedback drawn over a view. Reference counted; GUI thread only. Holds a
// reference to its overlay window.
class UOverlayDrawing: public CmObject
{
public:
	DECLARE_CMCLASS (UOverlayDrawing, CmObject)

	enum Mode : int32
	{
		kOverlayWindow = 0,
		kInvalidateAndRepaint = 1,
		kInvalidateOnly = 2
	};

	UOverlayDrawing ();
	// Shares the overlay window with a reference of its own.
	UOverlayDrawing (const UOverlayDrawing& other);
	~UOverlayDrawing () override;

	CmObject* clone () override;

	void setMode (int32 newMode) { mode = newMode; }
	int32 getMode () const { return mode; }
	// Drops the current window (closed when this held the only reference),
	// then holds the new one (a reference of its own); null for none.
	void setWindow (UOverlayWindow* window);
	UOverlayWindow* getWindow () const { return overlayWindow; }
	// A new port (the caller deletes it) through which feedback is drawn in
	// the view's coordinates; null for a null view.
	UDrawPort* getDrawPort (UView* view);
	// Notes a rectangle drawn through a port of this drawing.
	void addDirtyRect (UDrawPort& port, const URect& rect);
	const URect& getDirtyRect () const { return dirty; }
	// Removes what was noted since the last flush; 1 at once when nothing was.
	int32 flush (UView* view, bool now);
	// Removes the feedback in rect (view coordinates) of the view.
	int32 update (const URect& rect, UView* view, bool now);
	// A framed text label below and to the right of point, noted as dirty.
	void drawLabel (UDrawPort& port, const char16* text, const UPoint& point);
	void drawMultiLineLabel (UDrawPort& port, const char16* text, const UPoint& point);

	UOverlayDrawing& operator= (const UOverlayDrawing&) = delete;

private:
	UDrawPort* makeOverlayPort (UView* view);
	void dropWindow ();

	int32 mode = kInvalidateAndRepaint;
	UOverlayWindow* overlayWindow = nullptr;  // counted
	URect dirty;
};
