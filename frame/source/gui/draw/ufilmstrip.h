#pragma once
// UFilmStrip: a bitmap of equal frames in one strip, stacked top to bottom or
// side by side; it measures and draws one frame at a time.

#include "gui/draw/ubitmap.h"

class UDrawDevice;

// Holds one reference to its strip. Its own platform bitmap stays empty: the
// pixels are the strip's.
class UFilmStrip: public UBitmap
{
public:
	DECLARE_CMCLASS (UFilmStrip, UBitmap)

	enum Orientation : int32
	{
		kVertical = 0,
		kHorizontal = 1
	};

	UFilmStrip ();
	// A frame count of 0 becomes 1; selects currentFrame.
	UFilmStrip (UBitmap* strip, int32 frameCount, int32 orientation, int32 interval, int32 currentFrame);
	// Every field, with a reference of the copy's own to the strip.
	UFilmStrip (const UFilmStrip& other);
	~UFilmStrip () override;

	CmObject* clone () override;

	// One frame's size.
	int32 getWidth () override;
	int32 getHeight () override;
	// The whole strip: callers that draw the strip as one ask for it.
	UBitmap* getBitmap () override { return strip; }
	void makeColorTransparent (const UColor& key) override;
	// Moved by the current frame's offset, then the strip's.
	bool drawBitmapInto (UBitmap* source, const URect& sourceRect, const URect& destRect, uint16 mode) override;
	UBitmap* createSection (const URect& rect) override;
	// A new strip of the same frame count, orientation, interval and current
	// frame whose frames are these scaled to size; null without a strip or
	// when a frame cannot be scaled.
	UBitmap* createScaledCopy (const Point& size, int32 quality) override;

	UBitmap* getStrip () const { return strip; }
	int32 getFrameCount () const { return frameCount; }
	int32 getOrientation () const { return orientation; }
	int32 getInterval () const { return interval; }
	int32 getCurrentFrame () const { return currentFrame; }
	bool isVertical () const { return orientation == kVertical; }
	bool isHorizontal () const { return orientation == kHorizontal; }

	void setCurrentFrame (int32 index);
	// The frame's rectangle in the strip; the index is not limited.
	void getFrameRect (URect& result, int32 index);
	// position kept within 0..1 (not a number counts 0): frame
	// trunc ((count - 1) * position + 0.5).
	void getFrameRectAt (URect& result, float position);
	// The first trunc (count * fraction) frames together, from the strip's
	// top-left; fraction kept within 0..1 (not a number counts 0).
	void getLeadingFramesRect (URect& result, float fraction);
	// Unscaled, top-left at position.
	void drawFrame (UDrawDevice& port, const UPoint& position, int32 index, int16 mode);
	void drawFrameAt (UDrawDevice& port, const UPoint& position, float framePosition, int16 mode);
	// The frame at framePosition stretched into (position, position + size).
	void drawFrameScaled (UDrawDevice& port, const UPoint& position, const UPoint& size, float framePosition,
	                      int16 mode);
	// The leading frames unscaled at their own place, moved by offset when
	// one is given.
	void drawLeadingFrames (UDrawDevice& port, const UPoint* offset, float fraction);

private:
	int32 stripWidth ();
	int32 stripHeight ();

	UBitmap* strip = nullptr;
	int32 frameCount = 1;
	int32 orientation = kVertical;
	int32 currentFrame = 0;
	int32 interval = 0;
	Point frameOffset;
};
