#pragma once
// UDrawnScale: a level bar in two colours, filled up to the value's position
// in segments, with an optional marker for a second value and mouse editing;
// UBitmapScale: the same bar composed from an "on" and an "off" bitmap.

#include "gui/app/ucontrol.h"

class UBitmap;
class UDrawPort;

// Depends on the second value without holding it and forgets it when it goes
// away. Reference counted like every view; GUI thread only.
class UDrawnScale: public UControl
{
public:
	DECLARE_CMCLASS (UDrawnScale, UControl)

	enum Styles : int32
	{
		kVertical = 0x1,
		kManipulate = 0x2
	};

	UDrawnScale (const URect& frame, UValue* value, int32 style);
	// secondValue may be null.
	UDrawnScale (const URect& frame, UValue* value, UValue* secondValue, int32 style);
	UDrawnScale (const UDrawnScale& other);
	~UDrawnScale () override;

	// The second value's changes redraw; its end is forgotten.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" is taken and does nothing.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// "manipulate": follows the held button, setting the value.
	bool mouseDown (const UPoint& where) override;
	bool canJoinGroup () override { return (style & kManipulate) != 0; }

	virtual float getPosition ();
	virtual float getSecondPosition ();

	// A size below 1 counts as 1: positions are not rounded then.
	void setSegmentSize (int32 pixels) { segmentSize = pixels; }
	int32 getSegmentSize () const { return segmentSize; }
	// Borrowed; null when none or gone.
	UValue* getSecondValue () const { return secondValue; }
	float getLastSecondPosition () const { return secondPosition; }

protected:
	// The filled part and the rest of a bar of w by h.
	void layout (int32 w, int32 h, URect& filled, URect& rest);
	// The second value's marker on a bar of w by h; false when there is none
	// to draw. Remembers the second position.
	bool markerRect (int32 w, int32 h, URect& marker);
	// Rounded down to whole segments.
	int32 toSegments (int32 length) const;
	bool isVertical () const { return (style & kVertical) != 0; }

	int32 segmentSize = 1;
	UValue* secondValue = nullptr;
	float secondPosition = 0.f;
};

// Holds a reference to each bitmap; the off bitmap is read at the offset.
class UBitmapScale: public UDrawnScale
{
public:
	DECLARE_CMCLASS (UBitmapScale, UDrawnScale)

	// Either bitmap may be null; without an on bitmap the bar is drawn.
	UBitmapScale (const URect& frame, UValue* value, int32 style, UBitmap* on, UBitmap* off, const UPoint& offset);
	UBitmapScale (const URect& frame, UValue* value, UValue* secondValue, int32 style, UBitmap* on, UBitmap* off,
	              const UPoint& offset);
	UBitmapScale (const UBitmapScale& other);
	~UBitmapScale () override;

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	// Where the filled part ends, on the on bitmap's size (the view's without
	// one).
	virtual int32 getFillEdge ();

private:
	TRefHolder<UBitmap> onBitmap;
	TRefHolder<UBitmap> offBitmap;
	UPoint offset;
};
