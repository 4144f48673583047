#pragma once
// UAnimatedKnob and UBitmapKnob: knobs drawn from skin bitmaps, one frame of
// a film strip for the value or a background with a handle that moves round
// the circle or turns.

#include "gui/controls/uknob.h"

class UBitmap;
class UFilmStrip;
class UScaledBitmapHolder;

// A knob shown as the film-strip frame of its value. Only a strip that is a
// UFilmStrip is drawn. Holds its strip through a scaled-bitmap holder.
class UAnimatedKnob: public UKnob
{
public:
	DECLARE_CMCLASS (UAnimatedKnob, UKnob)

	UAnimatedKnob (const URect& rect, int32 style, UValue* value, UBitmap* strip);
	UAnimatedKnob (const UAnimatedKnob& other);
	~UAnimatedKnob () override;

	CmObject* clone () override;
	// "shaped": a press on a nearly transparent pixel of the frame shown is
	// not taken, so that it reaches what lies behind.
	bool mouseDown (const UPoint& where) override;
	// "sizable": the strip is scaled to a square of the new width.
	bool sizeChanged (const URect& oldSize) override;
	void eraseHandle (UDrawPort& port, bool force) override {}
	void drawBackground (UDrawPort& port, bool force) override {}
	void drawHandle (UDrawPort& port, const UPoint& point, bool force) override;

	// The strip's wanted display size.
	virtual void setBitmapSize (const UPoint& size);

	// Borrowed; null without a strip.
	UBitmap* getStrip () const;
	// The frame that shows a normalised value: the nearest of count frames,
	// v kept within 0..1 (not a number counts 0).
	static int32 frameForValue (int32 count, float v);
	// Draws the frame for v at (0, 0) and makes it the strip's current one;
	// false when the holder holds no film strip.
	static bool drawStripFrame (UDrawPort& port, UScaledBitmapHolder* strip, float v);

private:
	UScaledBitmapHolder* strip = nullptr;
};

// A knob drawn as a background bitmap (at an offset) and a handle bitmap:
// placed on the circle, or turned to the value with "rotate-handle". The
// turned handle is a cache, made when drawn and dropped on value changes.
class UBitmapKnob: public UKnob
{
public:
	DECLARE_CMCLASS (UBitmapKnob, UKnob)

	// Either bitmap may be null. With an offset other than (0, 0) the radius
	// leaves room for the handle: (width - handle height) / 2.
	UBitmapKnob (const URect& rect, int32 style, UValue* value, UBitmap* handle, UBitmap* background,
	             const UPoint& offset);
	UBitmapKnob (const UBitmapKnob& other);
	~UBitmapKnob () override;

	// A change of the own value drops the turned handle.
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	// "sizable": the bitmaps are scaled to a square of the new width.
	bool sizeChanged (const URect& oldSize) override;
	void eraseHandle (UDrawPort& port, bool force) override;
	void drawBackground (UDrawPort& port, bool force) override;
	void drawHandle (UDrawPort& port, const UPoint& point, bool force) override;

	// The wanted size of the background, and of the handle when it turns and
	// has the background's size.
	virtual void setBitmapSize (const UPoint& size);

	// Borrowed; null when missing.
	UBitmap* getHandle () const;
	UBitmap* getBackground () const;
	UBitmap* getTurnedHandle () const { return turnedHandle.get (); }
	const UPoint& getOffset () const { return offset; }
	int32 getHandleHalfSize () const { return handleHalfSize; }
	bool isSameSize () const { return sameSize; }

	// Degrees a handle turns for the normalised value: 135 - 270 v, within
	// 0..360.
	static float turnDegrees (float v);

	// Holders of the knob family's bitmaps; null without memory. The copy
	// keeps the wanted size; a null holder copies as null.
	static UScaledBitmapHolder* newHolder (UBitmap* source);
	static UScaledBitmapHolder* copyHolder (const UScaledBitmapHolder* other);

protected:
	void dropTurnedHandle ();
	void makeTurnedHandle ();
	// Centred on point pulled toward the centre with offset (0, 0), else with
	// its top-left corner at point.
	void placeHandle (UDrawPort& port, UBitmap* bitmap, const UPoint& point);
	bool isShaped () const { return (style & kShaped) != 0; }

	TRefHolder<UBitmap> turnedHandle;
	UScaledBitmapHolder* handle = nullptr;
	UScaledBitmapHolder* background = nullptr;
	UPoint offset;
	int32 handleHalfSize = 0;
	bool sameSize = false;
};
