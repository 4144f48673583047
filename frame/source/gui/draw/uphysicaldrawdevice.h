#pragma once
// UPhysicalDrawDevice: a draw device standing on a graphics-engine device. It
// keeps the current pen, brush, font, pen position and clip, and turns the
// framework's integer geometry into the engine's double points and
// (x, y, width, height) rectangles; one-pixel outlines and odd-width lines
// go through pixel centres (+0.5).

#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"

class IDrawDevice;
class UView;

// Identity object, reference counted. Subclasses (screens, offscreens) attach
// the engine device; without one every drawing operation draws nothing.
// GUI thread only.
class UPhysicalDrawDevice: public UDrawDevice
{
public:
	DECLARE_CMCLASS (UPhysicalDrawDevice, UDrawDevice)

	UPhysicalDrawDevice ();
	// Copies owner, clip, brush, pen, font and pen position; shares the
	// engine device (a reference of its own).
	UPhysicalDrawDevice (const UPhysicalDrawDevice& other);
	~UPhysicalDrawDevice () override;

	// --- UDrawDevice
	void lineTo (const UPoint& p) override;
	void moveTo (const UPoint& p) override;
	void moveBy (const UPoint& delta) override;
	void drawLines (int32* coordinates, int32 count) override;
	void clearRect (const URect& rect) override;
	void frameRect (const URect& rect) override;
	void fillRect (const URect& rect) override;
	void fillRoundRect (const URect& rect, int32 radius) override;
	void drawRects (CmContainer& rects, bool fill) override;
	void frameArc (const URect& rect, float startAngle, float sweep) override;
	void fillArc (const URect& rect, float startAngle, float sweep) override;
	void framePolygon (const UPolygon& polygon) override;
	void fillPolygon (const UPolygon& polygon) override;
	void drawPolyline (const UPolygon& polygon) override;
	void setPenColor (int32 predefinedColor) override;
	void setPen (const UPen& pen) override;
	UPen& getPen () override { return pen; }
	void setBrushColor (int32 predefinedColor) override;
	void setBrush (const UBrush& brush) override;
	UBrush& getBrush () override { return brush; }
	void setFont (const UFont& font) override;
	UFont& getFont () override;
	void drawString (const char16* text, const UPoint& baselineStart) override;
	void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) override;
	void drawChar (char16 c, const UPoint& p) override;
	int32 getStringWidth (const char16* text) override;
	void getStringBounds (const char16* text, URect& bounds) override;
	void getFontMetrics (UFontMetrics& metrics) override;
	void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode) override;
	void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) override;
	void drawBitmapAlpha (UBitmap* bitmap, const URect& source, const URect& destination, int32 alpha) override;
	// Stores the rectangle with a right edge left of the left edge taken as
	// the left edge (and likewise bottom and top); the engine receives what
	// is stored, so that both agree that such a clip shows nothing.
	void setClipRect (const URect& rect) override;
	void getClipRect (URect& rect) override { rect = clip; }

	// --- Own operations
	// White brush, black width-1 solid pen, clip (-30000, -30000, 30000, 30000).
	virtual void resetState ();
	// The view an offscreen device belongs to (screens: their window), or null.
	virtual UView* getOwner () { return view; }
	// Save and restore the engine's state only; the device's own pen,
	// brush, font and clip stay as they are.
	virtual void saveState ();
	virtual void restoreState ();

	// Borrowed; null when the device cannot draw.
	IDrawDevice* getEngineDevice () const { return engineDevice; }
	// Keeps a reference to the new device and releases the old one.
	void setEngineDevice (IDrawDevice* device);
	const UPoint& getPenPosition () const { return penPosition; }

	UPhysicalDrawDevice& operator= (const UPhysicalDrawDevice&) = delete;

protected:
	UView* view = nullptr;
	IDrawDevice* engineDevice = nullptr;

private:
	bool hasOddPenWidth () const;
	void drawPolygon (const UPolygon& polygon, uint32 mode, bool close, bool filled);

	URect clip;
	UBrush brush;
	UPen pen;
	UFont* font = nullptr;  // owned copy; null only when it could not be made
	UPoint penPosition;
};
