#pragma once
// URingKnob: a bitmap knob that paints a coloured ring for its value or for a
// range of two more values, an inner disc and an overlay, and reacts to the
// mouse in zones (inner disc, range ends, range band).

#include "gui/controls/ubitmapknob.h"
#include "gui/draw/ucolor.h"

class UDrawDevice;

// Holds a reference to each of its values and depends on the range ends; the
// rendered ring is a cache dropped whenever something it shows changes. The
// ring's angles follow the drawing devices: radians clockwise from three
// o'clock. GUI thread only.
class URingKnob: public UBitmapKnob
{
public:
	DECLARE_CMCLASS (URingKnob, UBitmapKnob)

	// Mouse zones of a point.
	struct Zones
	{
		bool inKnob = false;
		bool inInner = false;
		bool atLeftEnd = false;
		bool atRightEnd = false;
		bool inBand = false;
		float pointValue = 0.f;
	};

	// Any value but the first may be null; without a left or right value the
	// knob is simple: it shows and turns only its value. "rollover" adds a
	// hover pad over the whole knob.
	URingKnob (const URect& rect, UValue* value, UValue* leftValue, UValue* rightValue, UValue* alternateValue,
	           int32 style, UBitmap* overlay, UBitmap* handle, UBitmap* background, UBitmap* strip);
	URingKnob (const URingKnob& other);
	~URingKnob () override;

	// Changes of the value, the range ends or the hover value redraw the ring.
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	// Turns the values until the button is released; false outside the knob.
	bool mouseDown (const UPoint& where) override;
	void drawBackground (UDrawPort& port, bool force) override;
	void drawHandle (UDrawPort& port, const UPoint& point, bool force) override;
	void setBitmapSize (const UPoint& size) override;

	void setBackColor (const UColor& color) { backColor = color; }
	void setRingColor (const UColor& color) { ringColor = color; }
	void setReverseColor (const UColor& color) { reverseColor = color; }
	// The inner disc's diameter as a share of the view's width (pixels > 0);
	// the inner radius and the handle's reach follow in every case.
	void setInnerSize (int32 pixels);

	const UColor& getBackColor () const { return backColor; }
	const UColor& getRingColor () const { return ringColor; }
	const UColor& getReverseColor () const { return reverseColor; }
	int32 getInnerRadius () const { return innerRadius; }
	int32 getInnerPercent () const { return innerPercent; }
	bool isSimple () const { return simple; }
	bool isHovered () const;
	// Borrowed; null when missing.
	UValue* getHoverValue () const { return hoverValue.get (); }
	UBitmap* getCachedRing () const { return cachedRing.get (); }
	void getZones (const UPoint& p, Zones& zones);

	// Paints background, ring, inner disc and overlay into R on device.
	void renderRing (UDrawDevice& device, const URect& R);
	// The ring's angle for a normalised value: 135 degrees at 0, 405 at 1.
	static float ringAngle (float v);
	// The ring colour made pale for the hover markers.
	UColor getPaleColor () const;

protected:
	void dropCachedRing ();
	void updateInnerRadius ();
	// Turns a (and b with Alt) until the button is released.
	void turn (UValue* a, UValue* b, int32 mode);
	void turningLoop (UValue* a, UValue* b, bool bLinear, bool aLinear);

	TRefHolder<UValue> leftValue;
	TRefHolder<UValue> rightValue;
	TRefHolder<UValue> alternateValue;
	UScaledBitmapHolder* overlay = nullptr;
	UScaledBitmapHolder* strip = nullptr;
	TRefHolder<UBitmap> cachedRing;
	TRefHolder<UValue> hoverValue;
	UColor backColor;
	UColor ringColor;
	UColor reverseColor;
	int32 innerRadius = 0;
	int32 innerPercent = 75;
	bool simple = true;
};
