#pragma once
// UDrawPort: what a view draws through during one drawing pass. It finds the
// device serving the view, maps the view's coordinates onto it with an integer
// offset and scale, clips to the visible part of the view, and puts the
// device's clip back when it ends.

#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"

class UView;

// Made on the stack by a view's drawing code, for one view and one pass; the
// view must outlive it. Holds a reference to its device. A port whose view
// has no device has a null device, maps nothing and must not be drawn
// through. GUI thread only.
class UDrawPort: public UDrawDevice
{
public:
	DECLARE_CMCLASS (UDrawPort, UDrawDevice)

	enum State : int32
	{
		kContentMapping = 1  // coordinates are the view's scrolled content coordinates
	};

	// Maps to the view within the device that serves it and clips to the
	// view's visible rectangle.
	explicit UDrawPort (UView* view);
	// Draws outside the paint cycle: a new screen device for the view's window,
	// covering rect (view coordinates) mapped into the window; no clipping.
	UDrawPort (UView* view, const URect& rect);
	// Shares the device (a reference of its own).
	UDrawPort (const UDrawPort& other);
	// Puts the device's clip back as it was when the port was made.
	~UDrawPort () override;

	// --- UDrawDevice: each maps its coordinates and forwards to the device.
	void lineTo (const UPoint& p) override;
	void moveTo (const UPoint& p) override;
	// The delta is scaled; the origin is not added.
	void moveBy (const UPoint& delta) override;
	// Rewrites the caller's array into device coordinates.
	void drawLines (int32* coordinates, int32 count) override;
	void clearRect (const URect& rect) override;
	void frameRect (const URect& rect) override;
	void fillRect (const URect& rect) override;
	void fillRoundRect (const URect& rect, int32 radius) override;
	// Rewrites the caller's rectangles into device coordinates.
	void drawRects (CmContainer& rects, bool fill) override;
	void frameArc (const URect& rect, float startAngle, float sweep) override;
	void fillArc (const URect& rect, float startAngle, float sweep) override;
	// Polygons are moved by the offset but not scaled.
	void framePolygon (const UPolygon& polygon) override;
	void fillPolygon (const UPolygon& polygon) override;
	void drawPolyline (const UPolygon& polygon) override;
	void setPenColor (int32 predefinedColor) override;
	void setPen (const UPen& pen) override;
	UPen& getPen () override;
	void setBrushColor (int32 predefinedColor) override;
	void setBrush (const UBrush& brush) override;
	UBrush& getBrush () override;
	// The device's font becomes a copy whose size follows the vertical scale.
	void setFont (const UFont& font) override;
	UFont& getFont () override;
	void drawString (const char16* text, const UPoint& baselineStart) override;
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) override;
	void drawChar (char16 c, const UPoint& p) override;
	// Widths and metrics are in device units.
	int32 getStringWidth (const char16* text) override;
	void getStringBounds (const char16* text, URect& bounds) override;
	void getFontMetrics (UFontMetrics& metrics) override;
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode) override;
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) override;
	void drawBitmapAlpha (UBitmap* bitmap, const URect& source, const URect& destination, int32 alpha) override;
	// Limited to the port clip (the visible part of the view), then mapped.
	void setClipRect (const URect& rect) override;
	// In view coordinates.
	void getClipRect (URect& rect) override;

	// --- Own operations
	// Back from content to view coordinates; nothing when not content-mapped.
	virtual void updateViewMapping ();
	// To the view's scrolled content coordinates; nothing when already there.
	virtual void attachView ();

	// Draws another view's coordinates onto this port's device: the
	// transform moves by offset, and the port clip becomes visible (in the
	// other view's coordinates).
	void redirect (const UPoint& offset, const URect& visible);
	UView* getView () const { return view; }
	// Borrowed; null when the view has no device.
	UDrawDevice* getDevice () const { return device; }
	UTransform2D& getTransform () { return transform; }
	int32 getState () const { return state; }
	void setState (int32 flags) { state = flags; }
	const URect& getPortClip () const { return portClip; }

	UDrawPort& operator= (const UDrawPort&) = delete;

private:
	void mapRect (URect& rect) const { transform.applyOffsetAndScale (rect.rect); }
	void mapPoint (UPoint& p) const { transform.mapPoint (p.point); }
	// A copy moved by the offset only.
	void offsetPolygon (const UPolygon& polygon, void (UDrawDevice::*draw) (const UPolygon&));

	UView* view = nullptr;
	int32 state = 0;
	URect savedDeviceClip;
	URect portClip;
	UTransform2D transform;
	UDrawDevice* device = nullptr;
};
