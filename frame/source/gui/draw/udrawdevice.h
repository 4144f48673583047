#pragma once
// UDrawDevice: the surface views draw on, as an abstract set of drawing, state
// and text operations; the process-wide graphics factory, the windows' kept
// (permanent) engine devices, the filled-ellipse outline switch and the text
// hook that may redirect text drawing and measuring.

#include "collect/cmobject.h"

class CmContainer;
class IGraphicsFactory;
class IPermanentDrawDevice;
class IDCTransfer;
class UBitmap;
class UBrush;
class UFont;
class UPen;
class UPoint;
class UPolygon;
class URect;
class UWindow;
struct UFontMetrics;

// Coordinates are those of the device. Nothing is reported to the caller: a
// device that cannot draw draws nothing. GUI thread only.
class UDrawDevice: public CmObject
{
public:
	DECLARE_FCLASS (UDrawDevice, CmObject)

	// Lines and the pen position.
	virtual void lineTo (const UPoint& p) = 0;
	virtual void moveTo (const UPoint& p) = 0;
	virtual void moveBy (const UPoint& delta) = 0;
	// count integers, four per segment (x1, y1, x2, y2); count is a multiple
	// of 4. A port rewrites the array into device coordinates.
	virtual void drawLines (int32* coordinates, int32 count) = 0;

	// Rectangles and arcs (angles in radians).
	virtual void clearRect (const URect& rect) = 0;
	virtual void frameRect (const URect& rect) = 0;
	virtual void fillRect (const URect& rect) = 0;
	virtual void fillRoundRect (const URect& rect, int32 radius) = 0;
	// A collection of URect objects; a port maps them in place.
	virtual void drawRects (CmContainer& rects, bool fill) = 0;
	virtual void frameArc (const URect& rect, float startAngle, float sweep) = 0;
	virtual void fillArc (const URect& rect, float startAngle, float sweep) = 0;

	// Polygons.
	virtual void framePolygon (const UPolygon& polygon) = 0;
	virtual void fillPolygon (const UPolygon& polygon) = 0;
	virtual void drawPolyline (const UPolygon& polygon) = 0;

	// Pen, brush and font: copied into the device's state.
	virtual void setPenColor (int32 predefinedColor) = 0;
	virtual void setPen (const UPen& pen) = 0;
	virtual UPen& getPen () = 0;
	virtual void setBrushColor (int32 predefinedColor) = 0;
	virtual void setBrush (const UBrush& brush) = 0;
	virtual UBrush& getBrush () = 0;
	virtual void setFont (const UFont& font) = 0;
	virtual UFont& getFont () = 0;

	// Text (UTF-16, zero-terminated).
	virtual void drawString (const char16* text, const UPoint& baselineStart) = 0;
	// alignment: 0x01 left, 0x02 right, 0x10 top, 0x20 bottom, centred where
	// neither of a pair is set; inset narrows the rectangle on the left and right.
	virtual void drawStringInRect (const char16* text, const URect& rect, int32 alignment, int32 inset) = 0;
	virtual void drawChar (char16 c, const UPoint& p) = 0;
	virtual int32 getStringWidth (const char16* text) = 0;
	virtual void getStringBounds (const char16* text, URect& bounds) = 0;
	virtual void getFontMetrics (UFontMetrics& metrics) = 0;

	// Bitmaps: the source rectangle is in bitmap coordinates; alpha 0..255.
	virtual void drawBitmapRect (UBitmap* bitmap, const URect& source, const URect& destination, int16 mode) = 0;
	virtual void drawBitmap (UBitmap* bitmap, const UPoint& p, int16 mode) = 0;
	virtual void drawBitmapAlpha (UBitmap* bitmap, const URect& source, const URect& destination, int32 alpha) = 0;

	// Clipping.
	virtual void setClipRect (const URect& rect) = 0;
	virtual void getClipRect (URect& rect) = 0;
};

//------------------------------------------------------------------------------
// The process-wide graphics factory: one engine serves the whole process, made
// on the first drawing need.
//------------------------------------------------------------------------------

// The factory without an added reference. When there is none and create is
// true, the default engine is made first and kept; null when it cannot be.
IGraphicsFactory* getGraphicsFactory (bool create = true);
// Releases the held factory and keeps the new one (null allowed) with a
// reference of its own; the application clears it at shutdown.
void setGraphicsFactory (IGraphicsFactory* factory);
// getGraphicsFactory (true) with one reference for the caller.
IGraphicsFactory* acquireGraphicsFactory ();

//------------------------------------------------------------------------------
// Engine devices that a window keeps across paints, under its attribute
// "permanentDD".
//------------------------------------------------------------------------------

// The window's kept device, borrowed (the window's attributes hold it). When
// there is none and create is true, the engine is asked for one for the
// window's native window; null for a window without one and for engines
// that keep no devices.
IPermanentDrawDevice* getPermanentDrawDevice (UWindow* window, bool create);
// Drops the window's kept device (which releases it).
void removePermanentDrawDevice (UWindow* window);
// What presents the offscreen of an overlay window's kept device (its
// platform window, borrowed); null for other windows, which are drawn directly.
IDCTransfer* getPermanentDeviceTransfer (UWindow* window);

//------------------------------------------------------------------------------
// Full filled ellipses are filled and outlined while this is on (off by
// default); a control's drawing code switches it around its drawing.
//------------------------------------------------------------------------------
void setFilledEllipseOutline (bool state);
bool getFilledEllipseOutline ();

//------------------------------------------------------------------------------
// The text hook: when one is installed, draw devices let it replace the text
// they draw and measure through it. The system installs none; other
// subsystems add operations of their own to a derived hook.
//------------------------------------------------------------------------------
class UTextHook
{
public:
	virtual ~UTextHook () = default;

	// The text to draw in place of text (the hook keeps it alive until the
	// next call), or text itself; rect is where it goes on the device.
	virtual const char16* replaceText (UDrawDevice* device, const char16* text, const URect& rect) = 0;
	// font: the device's current font (null only when it could not be made).
	virtual int32 getStringWidth (const UFont* font, const char16* text) = 0;
	virtual void getStringBounds (const UFont* font, const char16* text, URect& bounds) = 0;
};

// The installed hook (not owned), or null.
UTextHook* getTextHook ();
void setTextHook (UTextHook* hook);

// Takes the hook away for its lifetime and puts it back at its end, so that
// text layout measures plainly.
class TextHookSuspender
{
public:
	TextHookSuspender () : saved (getTextHook ()) { setTextHook (nullptr); }
	~TextHookSuspender () { setTextHook (saved); }

	TextHookSuspender (const TextHookSuspender&) = delete;
	TextHookSuspender& operator= (const TextHookSuspender&) = delete;

private:
	UTextHook* saved;
};
