#pragma once
// The graphics engine interfaces: everything the drawing model puts on the
// screen or into a bitmap goes through one engine implementing these.
//
// Shared conventions: coordinates, sizes and lengths are doubles in device
// pixels; a point is (x, y), a rectangle (x, y, width, height); a colour is
// 0xAARRGGBB; a transform is (m11, m12, m21, m22, dx, dy); text is UTF-16 and
// zero-terminated. Operations that draw or set state answer 0 when done, 1
// when not done, kInvalidArgument for an object of another engine or a missing
// native object, 0x8000FFFF for a font face without a native font. "New"
// results carry a reference for the caller; "kept" results belong to the
// factory and are borrowed. Engines are used on the GUI thread only.

#include "base/funknown.h"
#include "gui/os/win/graphicstypes.h"

#include <windows.h>

class FFileIterator;
class FStream;
class IBitmapFilterFactory;
class IBitmapAccessor;
class IBitmapFactory;
class IDCTransfer;
class IDrawDevice;
class IDrawDeviceListener;
class IFastLines;
class IFastRects;
class IFontCollection;
class IFontDescription;
class IFontFace;
class IGraphicsPath;
class IImageCodec;
class IImageEncoder;
class IPathAccessor;
class IPermanentDrawDevice;
class IPlatformBitmap;
template <class T> class TContainer;

// A font face without a native font.
constexpr tresult kNoNativeFont = static_cast<tresult> (0x8000FFFF);

// The engine's factory, as the process-wide graphics factory hands it out.
class IGraphicsFactory: public FUnknown
{
public:
	// Kept; made on the first call.
	virtual IBitmapFactory* getBitmapFactory () = 0;
	virtual IBitmapFilterFactory* getBitmapFilterFactory () = 0;
	// Kept; the first call reads the installed font families.
	virtual IFontCollection* getFontCollection () = 0;
	// New: an empty path.
	virtual IGraphicsPath* createPath () = 0;
	// New; null when the bitmap is not one of this engine's or has no pixel
	// memory. The drawing lands in the bitmap when the device is released.
	virtual IDrawDevice* createBitmapDrawDevice (IPlatformBitmap* bitmap) = 0;

	static const FUID iid;
};

// The factory's operations on native windows, contexts and fonts.
class INativeGraphicsFactory: public FUnknown
{
public:
	// New. updateRect (x, y, width, height) may be null; a width or height
	// that is not positive counts as none.
	virtual IDrawDevice* createWindowDrawDevice (HWND window, const double* updateRect) = 0;
	// New. Flags bit 0: the device deletes the context when it ends; bit 1:
	// draw through an offscreen (engines that have one). The listener is not
	// held and must outlive the device; neither is the transfer, which an
	// engine drawing through an offscreen hands the finished offscreen.
	virtual IDrawDevice* createContextDrawDevice (HDC dc, const double* rect, uint32 flags,
	                                              IDrawDeviceListener* listener, IDCTransfer* transfer) = 0;
	// A device kept for the window across paints, or null where the engine
	// has none. With a transfer the device draws into an offscreen that the
	// transfer presents at the end of each paint; it is not held.
	virtual IDrawDevice* createPermanentDrawDevice (HWND window, IPermanentDrawDevice* previous,
	                                                IDCTransfer* transfer) = 0;
	// New: a face for a Windows font description.
	virtual IFontFace* createFontFace (const LOGFONTW* font) = 0;

	static const FUID iid;
};

// A drawing surface of the engine. A failed operation leaves the state as it was.
class IDrawDevice: public FUnknown
{
public:
	virtual tresult drawLine (const double from[2], const double to[2]) = 0;
	virtual tresult drawRect (const double rect[4], uint32 mode) = 0;
	virtual tresult drawEllipse (const double rect[4], uint32 mode) = 0;
	// transform: six doubles for this call only, or null.
	virtual tresult drawPath (IGraphicsPath* path, uint32 mode, const double* transform) = 0;
	virtual tresult drawText (const char16* text, const double rect[4], IFontFace* face, uint32 color,
	                          uint32 alignment) = 0;
	// Unscaled, blended with the bitmap's own alpha and alpha (0.0 to 1.0).
	virtual tresult drawBitmap (IPlatformBitmap* bitmap, const double source[4], const double destination[2],
	                            double alpha) = 0;
	virtual tresult drawBitmapScaled (IPlatformBitmap* bitmap, const double destination[4], double alpha) = 0;
	// Sets the rectangle to fully transparent.
	virtual tresult clearRect (const double rect[4]) = 0;
	virtual tresult setAntialias (bool on) = 0;
	virtual tresult setLineColor (uint32 color) = 0;
	virtual tresult setLineWidth (double width) = 0;
	virtual tresult setLineStyle (const LineStyle* style) = 0;
	virtual tresult setFillColor (uint32 color) = 0;
	// m first, then the current transform.
	virtual tresult concatTransform (const double m[6]) = 0;
	virtual tresult setClipRect (const double rect[4]) = 0;
	virtual tresult saveState () = 0;
	// 1 when nothing is saved.
	virtual tresult restoreState () = 0;
	// New: an empty batch of segments for this device.
	virtual IFastLines* createFastLines (int32 sizeHint) = 0;
	virtual tresult drawFastLines (IFastLines* lines) = 0;
	// New, or null where the engine has no rectangle batches.
	virtual IFastRects* createFastRects (int32 sizeHint) = 0;
	virtual tresult drawFastRects (IFastRects* rects, uint32 mode) = 0;

	static const FUID iid;
};

// A device that stays with its window across paints.
class IPermanentDrawDevice: public IDrawDevice
{
public:
	virtual tresult beginDraw () = 0;
	// kRecreateDevice: drop this device and make a new one.
	virtual tresult endDraw () = 0;
	// size: width and height. 1 when unchanged or not supported,
	// kRecreateDevice when the device cannot grow.
	virtual tresult resize (const double size[2]) = 0;
	// Moves the pixels of rect by dx, dy outside a paint; any failure tells
	// the caller to repaint the area itself.
	virtual tresult scrollRect (const double rect[4], double dx, double dy) = 0;

	enum : tresult { kRecreateDevice = -42 };

	static const FUID iid;
};

// Receives the device context of a finished offscreen and presents it.
class IDCTransfer: public FUnknown
{
public:
	virtual void transfer (HDC dc) = 0;

	static const FUID iid;
};

// Told when a context draw device ends.
class IDrawDeviceListener: public FUnknown
{
public:
	virtual void contextReleased (HDC dc) = 0;
};

// Batches of line segments and rectangles; 1 when the batch cannot grow.
class IFastLines: public FUnknown
{
public:
	virtual tresult addLine (const double from[2], const double to[2]) = 0;

	static const FUID iid;
};

class IFastRects: public FUnknown
{
public:
	virtual tresult addRect (const double rect[4]) = 0;

	static const FUID iid;
};

// The engine's pixels of one bitmap.
class IPlatformBitmap: public FUnknown
{
public:
	// Writes width and height (whole numbers) and answers size.
	virtual double* getSize (double size[2]) = 0;
	// New (an AccessMode); null without pixel memory. The bitmap must outlive it.
	virtual IBitmapAccessor* openAccessor (uint32 mode) = 0;

	static const FUID iid;
};

class IPlatformBitmapOptions: public FUnknown
{
public:
	// Bit 0: the alpha channel is not in use; the bitmap draws opaque until
	// an accessor or a drawing pass makes its alpha valid again.
	virtual tresult setOptions (uint32 options) = 0;

	enum : uint32 { kAlphaUnused = 1 };

	static const FUID iid;
};

// Pixel access; the last release commits written pixels.
class IBitmapAccessor: public FUnknown
{
public:
	virtual int32 getPixelFormat () = 0;
	// Width times 4; rows are not padded.
	virtual int32 getRowBytes () = 0;
	// Row 0 is the top row; null when y is not below the height.
	virtual void* getRowAddress (int32 y) = 0;

	static const FUID iid;
};

class IBitmapFactory: public FUnknown
{
public:
	// New or null. path supplies the native path text (at most 260 characters).
	virtual IPlatformBitmap* loadBitmap (FUnknown* path) = 0;
	virtual IPlatformBitmap* loadBitmapFromStream (FStream* stream) = 0;
	// New: all pixels transparent black, size truncated to whole pixels.
	virtual IPlatformBitmap* createBitmap (const double size[2]) = 0;
	// Adds one codec (with its reference) per image format the engine reads
	// or writes; 0 on success.
	virtual tresult fillImageCodecList (TContainer<IImageCodec*>* list) = 0;

	static const FUID iid;
};

class INativeBitmapFactory: public IBitmapFactory
{
public:
	virtual IPlatformBitmap* loadBitmapFromResource (HINSTANCE module, const char16* name) = 0;
	virtual IPlatformBitmap* createBitmapFromIcon (HICON icon) = 0;
	virtual IPlatformBitmap* createBitmapFromHandle (HBITMAP bitmap) = 0;
	// A copy of that rectangle of the screen.
	virtual IPlatformBitmap* createBitmapFromScreen (const double rect[4]) = 0;
	// mustDelete tells whether the handle is a copy that the caller deletes.
	virtual HBITMAP getBitmapHandle (IPlatformBitmap* bitmap, bool* mustDelete) = 0;

	static const FUID iid;
};

// One image format.
class IImageCodec: public FUnknown
{
public:
	virtual const char16* getName () = 0;
	virtual int32 countExtensions () = 0;
	// Without the "*." prefix.
	virtual const char16* getExtension (int32 index) = 0;
	// Null where the engine has none.
	virtual const char16* getContentType () = 0;
	virtual bool canDecode () = 0;
	virtual bool canEncode () = 0;
	// New, or null when the format cannot be written.
	virtual IImageEncoder* createEncoder () = 0;

	static const FUID iid;
};

class IImageEncoder: public FUnknown
{
public:
	// The encoder's own settings; engines without any answer kNotImplemented.
	virtual tresult setEncoderOptions (FUnknown* options) = 0;
	// 0 when the bitmap can be encoded.
	virtual tresult setBitmap (IPlatformBitmap* bitmap, FUnknown* options) = 0;
	virtual tresult writeTo (FStream* stream) = 0;

	static const FUID iid;
};

// One font family.
class IFontDescription: public FUnknown
{
public:
	enum Style : int32
	{
		kBold = 1,
		kItalic = 2
	};

	virtual const char16* getFamilyName () = 0;
	// New.
	virtual IFontFace* createFontFace (double size, int32 style) = 0;

	static const FUID iid;
};

class IFontFace: public FUnknown
{
public:
	// Borrowed.
	virtual IFontDescription* getDescription () = 0;
	// Ascent, descent, line height (height plus external leading), ascent.
	virtual tresult getMetrics (double metrics[4]) = 0;
	virtual double getSize () = 0;
	virtual int32 getStyle () = 0;
	virtual tresult getTextWidth (const char16* text, double* width) = 0;

	static const FUID iid;
};

class INativeFontFace: public IFontFace
{
public:
	virtual tresult getLogFont (LOGFONTW* font) = 0;

	static const FUID iid;
};

class IFontCollection: public FUnknown
{
public:
	virtual int32 countFamilies () = 0;
	// Borrowed.
	virtual IFontDescription* getFamily (int32 index) = 0;
	// Names compared without regard to case; borrowed, or null.
	virtual IFontDescription* findFamily (const char16* name) = 0;
	// Every "ttf" file of the iterator as a font private to the process, then
	// the family list again; 0 when at least one was added.
	virtual tresult registerFontFiles (FFileIterator* iterator) = 0;

	static const FUID iid;
};

class IGraphicsPath: public FUnknown
{
public:
	// New; releasing it completes the path.
	virtual IPathAccessor* openAccessor () = 0;
	virtual tresult getBounds (double rect[4]) = 0;

	static const FUID iid;
};

// Builds a path: lines and curves start where the previous segment ended.
class IPathAccessor: public FUnknown
{
public:
	virtual tresult beginFigure (const double point[2], bool filled) = 0;
	// close: back to the figure's start.
	virtual tresult endFigure (bool close) = 0;
	virtual tresult addLine (const double to[2]) = 0;
	virtual tresult addBezier (const double control1[2], const double control2[2], const double end[2]) = 0;

	static const FUID iid;
};
