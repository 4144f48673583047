#pragma once
// URubberBand: feedback while the user drags: a selection rectangle, a
// rectangle being moved or resized, or a straight line. It draws into a
// transparent overlay window over the owner view's window, so erasing is
// only a matter of letting the overlay repaint. The bands over one window
// share its overlay; TransWindowConnection records which overlay belongs to
// which window.

#include "collect/cmobject.h"
#include "gui/draw/ugeometry.h"

class CmLinkedList;
class UOverlayWindow;
class UView;
class UWindow;

// GUI thread only. Holds a reference to its overlay; the owner view is not
// counted and must outlive the band.
class URubberBand: public CmObject
{
public:
	DECLARE_CMCLASS (URubberBand, CmObject)

	enum Mode : uint16
	{
		kLine = 0x1,
		kMove = 0x2,
		kLeftEdge = 0x4,
		kRightEdge = 0x8,
		kTopEdge = 0x10,
		kBottomEdge = 0x20,
		kFlip = 0x8000
	};

	// Over the owner view's window, in the owner's coordinates; grab's
	// top-left is where the mouse took the rect.
	URubberBand (UView* owner, const URect& rect, const URect& grab, uint16 mode);
	// In screen coordinates, over the whole desktop, with an overlay of its own.
	URubberBand (const URect& rect, const UPoint& grab, int32 mode);
	// Shares the overlay with a reference of its own; not drawn.
	URubberBand (const URubberBand& other);
	// The last band of a shared overlay closes it and drops its connection.
	~URubberBand () override;

	CmObject* clone () override;
	// A change of a scroll value refreshes the whole overlay at the next drawing.
	void objectChanged (CmObject* object, int32 message) override;

	virtual void setBoundsRect (const URect& rect);
	virtual void setRect (const URect& rect, const UPoint& grab, bool redraw);
	// Follows the mouse as the mode says and draws.
	virtual void track (const UPoint& point);
	// Nothing for a band that is a single point and not drawn yet.
	virtual void draw ();
	virtual void erase ();
	virtual void getRect (URect& result) const;

	uint16 getMode () const { return mode; }
	const URect& getBounds () const { return bounds; }
	bool isDrawn () const { return drawn != 0; }
	bool willRefreshAll () const { return refreshAll != 0; }
	UOverlayWindow* getOverlay () const { return overlay; }
	UView* getOwnerView () const { return ownerView; }

	URubberBand& operator= (const URubberBand&) = delete;

private:
	void paint ();
	void watchScrollValues ();
	void unwatchScrollValues ();
	// Window coordinates to the overlay's.
	UPoint overlayOffset ();

	UView* ownerView = nullptr;
	URect rect;
	URect bounds;
	UPoint grabOffset;
	UPoint mousePoint;
	uint16 mode = 0;
	UOverlayWindow* overlay = nullptr;  // counted
	uint8 refreshAll = 1;
	uint8 drawn = 0;
	CmObject* hScrollValue = nullptr;  // depended on, not counted
	CmObject* vScrollValue = nullptr;
};

// Which shared overlay belongs to which window; neither is counted.
class TransWindowConnection: public CmObject
{
public:
	DECLARE_CMCLASS (TransWindowConnection, CmObject)

	TransWindowConnection (UWindow* window = nullptr, UOverlayWindow* overlay = nullptr)
	: window (window), overlay (overlay)
	{}

	UWindow* window;
	UOverlayWindow* overlay;

	// Owns its entries.
	static CmLinkedList& list ();
	static TransWindowConnection* find (UWindow* window);
};
