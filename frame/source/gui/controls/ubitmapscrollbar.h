#pragma once
// UBitmapScrollBar: a scroll bar drawn from the bitmaps of one collection
// (arrows, track, thumb with end caps); it edits an integer value by arrow
// steps with auto-repeat, page steps, thumb dragging and the wheel.

#include "gui/app/ucontrol.h"

class UBitmapCollection;
class UBitmap;
class UDrawPort;

// Reference counted like every view; holds a reference to its bitmap
// collection. GUI thread only.
class UBitmapScrollBar: public UControl
{
public:
	DECLARE_CMCLASS (UBitmapScrollBar, UControl)

	enum BarStyle : int32
	{
		kVertical = 0x1,
		kDecorations = 0x2,
		kTrackUnderThumb = 0x4,
		kNoArrows = 0x8
	};

	enum Part : int32
	{
		kNone = 0,
		kFirstArrow = 1,
		kSecondArrow = 2,
		kPageBack = 3,
		kPageForward = 4,
		kThumb = 5
	};

	// A null value gives a new UScrollValue that the bar holds alone.
	UBitmapScrollBar (const URect& frame, UBitmapCollection* bitmaps, int32 style, UValue* value, bool stretch,
	                  int32 minThumbMiddle, int32 drawMode);
	UBitmapScrollBar ();
	UBitmapScrollBar (const UBitmapScrollBar& other);
	~UBitmapScrollBar () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is always handled.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool draw (const URect& rect) override;
	// Runs the press until the button is released; true.
	bool mouseDown (const UPoint& where) override;
	bool sizeChanged (const URect& oldSize) override;
	void sizeToFit () override;

	// The value's maximum minus its minimum.
	virtual int32 getRange ();

	void resetTracking ();

	int32 getArrowLength () const { return arrowLength; }
	int32 getTrackLength () const { return trackLength; }
	int32 getThumbLength () const { return thumbLength; }
	int32 getLineStep () const { return lineStep; }
	int32 getPageStep () const { return pageStep; }
	int32 getPressedPart () const { return pressedPart; }
	bool hasNoThumbRoom () const { return noThumbRoom; }
	// The thumb along the axis over the whole bar; the whole bar without room.
	void computeThumb (URect& thumb);

private:
	bool isVerticalBar () const { return vertical; }
	int32 extent () const;
	UBitmap* part (int32 verticalIndex, int32 horizontalIndex);
	// A rectangle spanning start .. end along the axis, full thickness across.
	URect along (int32 start, int32 end) const;
	void drawArrow (UDrawPort& port, bool second);
	void drawPiece (UDrawPort& port, UBitmap* bitmap, int32 start, int32 end);
	void drawTrack (UDrawPort& port, int32 thumbStart, int32 thumbEnd, bool split);
	void drawThumb (UDrawPort& port, int32 start, int32 end);
	void tellWindow (const char8* id);
	int32 axisOf (const UPoint& p) const { return vertical ? p.point.y : p.point.x; }
	bool readMouse (UPoint& where);

	bool tiled = false;
	bool noThumbRoom = false;
	bool tooSmall = false;
	bool vertical = false;
	int32 trackLength = 0;
	int32 minThumbMiddle = 0;
	int32 drawMode = 0;
	int32 pressedPart = kNone;
	UBitmapCollection* bitmaps = nullptr;
	int32 range = 1;
	int32 lineStep = 1;
	int32 pageStep = 5;
	int32 thumbLength = 0;
	int16 arrowLength = 0;
	int16 thickness = 0;
};
