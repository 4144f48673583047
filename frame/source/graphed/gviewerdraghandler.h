#pragma once
// GViewerDragHandler: the drop feedback of a drag over a GViewer: a
// rectangle of the dragged selection's size where it would land, a text label
// beside the mouse and, when asked, the viewer's cross hair at the landing
// point.

#include "base/fstring.h"
#include "gui/app/udragfeedback.h"
#include "gui/draw/ugeometry.h"

class GViewer;
class UDragPack;
class UDrawPort;
class UOverlayDrawing;
class UView;

// Plain object, owned and deleted by its pack (or on the stack of a drop).
// The viewer is not counted and must outlive it. GUI thread only.
class GViewerDragHandler: public UDragFeedback
{
public:
	GViewerDragHandler (GViewer* viewer, UDragPack* pack);
	~GViewerDragHandler () override;
	GViewerDragHandler (const GViewerDragHandler&) = delete;
	GViewerDragHandler& operator= (const GViewerDragHandler&) = delete;

	// show, hide and move of the drag (mouse in screen coordinates).
	void enter (UDragPack* pack, UView* target) override;
	void leave (UDragPack* pack, UView* target) override;
	void move (UDragPack* pack, UView* target, const UPoint& mouse) override;
	// True unless the overlay draws through its own window.
	bool hideWhileScrolling () override;

	virtual void drawFeedback (UDragPack* pack, URect& covered, bool draw);
	// The landing point for a screen mouse point; true when it moved.
	virtual bool computePosition (UDragPack* pack, const UPoint& mouse, UPoint& out);

	// False without a drop text.
	bool getLabelRect (URect& r);
	void drawLabel (UDragPack* pack, UView* view, bool draw);
	// A new port the caller deletes; the viewer's when view is null.
	UDrawPort* getOverlayPort (UView* view);
	void updateOverlay (const URect& rect, bool flag, UView* view);
	bool showsCrossHair () const { return (handlerFlags & 0x1) != 0; }
	void setShowsCrossHair (bool state) { handlerFlags = state ? (handlerFlags | 0x1) : (handlerFlags & ~0x1u); }

	const UPoint& getGrabOffset () const { return grabOffset; }
	const UPoint& getFeedbackSize () const { return feedbackSize; }
	const UPoint& getPosition () const { return position; }
	const URect& getFeedbackRect () const { return feedbackRect; }
	const String& getDropText () const { return dropText; }
	UOverlayDrawing* getOverlay () const { return overlay; }

private:
	bool isOwnPack (UDragPack* pack) const;

	GViewer* viewer;
	UPoint grabOffset;
	UPoint feedbackSize;
	UPoint position;
	UPoint mousePoint;
	URect feedbackRect;
	URect targetFrame;
	String dropText;
	uint32 handlerFlags = 0;
	UOverlayDrawing* overlay;  // owned
};
