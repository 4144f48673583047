/*
 * Declares GDI+ as flat calls on opaque objects. A caller starts with GdiplusStartup and keeps its
 * token for GdiplusShutdown; in between it gets objects through out-pointers, passes them to the
 * drawing, text, image and font calls, and ends each kind with its own delete or dispose call.
 * Results of the DllExports functions come back through pointers, because the return value is the
 * status. Modes, transform and clip stay with the graphics object, so one setting affects later
 * drawing until it is changed, reset or restored. The structs are plain data shared by caller and
 * library, so field order and enum values are part of the interface.
 */
#pragma once
// GDI+ as its flat API: the types in namespace Gdiplus, the functions in
// Gdiplus::DllExports. Drawing goes through cairo into real pixel memory;
// images are read and written by the stand-in's codecs (BMP, JPEG, GIF, TIFF,
// PNG; every one but GIF also written).

#include "winposix/requirewindows.h"
#include "winposix/wingdi_stream.h"

namespace Gdiplus {

typedef float REAL;
// Alpha is in the top byte, then red, green and blue, so opaque red is 0xFFFF0000. A COLORREF
// holds red in its lowest byte, so converting between the two means swapping red and blue as well
// as adding alpha.
typedef DWORD ARGB;
// A plain integer rather than an enum, so the or-ed PixelFormat macros below convert to it without
// a cast.
typedef INT PixelFormat;
// A token for one saved state: GdipSaveGraphics writes it and GdipRestoreGraphics takes it back by
// value.
typedef UINT GraphicsState;
typedef WORD LANGID_;

// Success is zero, so a plain truth test on a status is true on failure. Callers may compare or
// log the numbers, so a new code must not shift the existing ones.
enum Status
{
	Ok = 0,
	GenericError = 1,
	InvalidParameter = 2,
	OutOfMemory = 3,
	ObjectBusy = 4,
	InsufficientBuffer = 5,
	NotImplemented = 6,
	Win32Error = 7,
	WrongState = 8,
	Aborted = 9,
	FileNotFound = 10,
	ValueOverflow = 11,
	AccessDenied = 12,
	UnknownImageFormat = 13,
	FontFamilyNotFound = 14,
	FontStyleNotFound = 15,
	NotTrueTypeFont = 16,
	UnsupportedGdiplusVersion = 17,
	GdiplusNotInitialized = 18,
	PropertyNotFound = 19,
	PropertyNotSupported = 20
};
typedef Status GpStatus;

// The values come from the order alone: UnitWorld is 0, UnitPixel 2, UnitMillimeter 6. Inserting
// or moving a name would change what GdipCreateFont receives, since it takes its unit as a bare
// INT.
enum Unit
{
	UnitWorld,
	UnitDisplay,
	UnitPixel,
	UnitPoint,
	UnitInch,
	UnitDocument,
	UnitMillimeter
};
typedef Unit GpUnit;

enum SmoothingMode
{
	SmoothingModeInvalid = -1,
	SmoothingModeDefault = 0,
	SmoothingModeHighSpeed = 1,
	SmoothingModeHighQuality = 2,
	SmoothingModeNone = 3,
	SmoothingModeAntiAlias = 4
};

enum PixelOffsetMode
{
	PixelOffsetModeInvalid = -1,
	PixelOffsetModeDefault = 0,
	PixelOffsetModeHighSpeed = 1,
	PixelOffsetModeHighQuality = 2,
	PixelOffsetModeNone = 3,
	PixelOffsetModeHalf = 4
};

enum TextRenderingHint
{
	TextRenderingHintSystemDefault = 0,
	TextRenderingHintSingleBitPerPixelGridFit = 1,
	TextRenderingHintSingleBitPerPixel = 2,
	TextRenderingHintAntiAliasGridFit = 3,
	TextRenderingHintAntiAlias = 4,
	TextRenderingHintClearTypeGridFit = 5
};

enum InterpolationMode
{
	InterpolationModeInvalid = -1,
	InterpolationModeDefault = 0,
	InterpolationModeLowQuality = 1,
	InterpolationModeHighQuality = 2,
	InterpolationModeBilinear = 3,
	InterpolationModeBicubic = 4,
	InterpolationModeNearestNeighbor = 5,
	InterpolationModeHighQualityBilinear = 6,
	InterpolationModeHighQualityBicubic = 7
};

enum CompositingMode
{
	CompositingModeSourceOver = 0,
	CompositingModeSourceCopy = 1
};

enum CombineMode
{
	CombineModeReplace = 0,
	CombineModeIntersect = 1,
	CombineModeUnion = 2,
	CombineModeXor = 3,
	CombineModeExclude = 4,
	CombineModeComplement = 5
};

enum FillMode
{
	FillModeAlternate = 0,
	FillModeWinding = 1
};

enum FlushIntention
{
	FlushIntentionFlush = 0,
	FlushIntentionSync = 1
};

enum LineCap
{
	LineCapFlat = 0,
	LineCapSquare = 1,
	LineCapRound = 2,
	LineCapTriangle = 3
};

// The value 1 is left out on purpose: round and triangle keep the numbers they have in LineCap,
// where 1 is the square cap, which dashes do not have.
enum DashCap
{
	DashCapFlat = 0,
	DashCapRound = 2,
	DashCapTriangle = 3
};

enum LineJoin
{
	LineJoinMiter = 0,
	LineJoinBevel = 1,
	LineJoinRound = 2,
	LineJoinMiterClipped = 3
};

enum DashStyle
{
	DashStyleSolid = 0,
	DashStyleDash = 1,
	DashStyleDot = 2,
	DashStyleDashDot = 3,
	DashStyleDashDotDot = 4,
	DashStyleCustom = 5
};

enum PenAlignment
{
	PenAlignmentCenter = 0,
	PenAlignmentInset = 1
};

enum MatrixOrder
{
	MatrixOrderPrepend = 0,
	MatrixOrderAppend = 1
};

// Bits to be combined: bold is 1 and italic 2, so bold italic is 3. Bold with underline gives 5,
// which has no name here; this is why the font functions take the style as an INT.
enum FontStyle
{
	FontStyleRegular = 0,
	FontStyleBold = 1,
	FontStyleItalic = 2,
	FontStyleBoldItalic = 3,
	FontStyleUnderline = 4,
	FontStyleStrikeout = 8
};

enum StringAlignment
{
	StringAlignmentNear = 0,
	StringAlignmentCenter = 1,
	StringAlignmentFar = 2
};

// Bits to be or-ed together and passed as an INT; no wrapping plus no clipping is 0x1000 | 0x4000
// = 0x5000.
enum StringFormatFlags
{
	StringFormatFlagsNoFitBlackBox = 0x00000004,
	StringFormatFlagsNoWrap = 0x00001000,
	StringFormatFlagsLineLimit = 0x00002000,
	StringFormatFlagsNoClip = 0x00004000,
	StringFormatFlagsMeasureTrailingSpaces = 0x00000800
};

enum ColorAdjustType
{
	ColorAdjustTypeDefault = 0,
	ColorAdjustTypeBitmap = 1,
	ColorAdjustTypeBrush = 2,
	ColorAdjustTypePen = 3,
	ColorAdjustTypeText = 4
};

enum ColorMatrixFlags
{
	ColorMatrixFlagsDefault = 0,
	ColorMatrixFlagsSkipGrays = 1,
	ColorMatrixFlagsAltGray = 2
};

// Bits for the flags argument of GdipBitmapLockBits; reading and writing together is 1 | 2 = 3. In
// GDI+ the value 4 says that the caller has already put its own buffer and stride into the
// BitmapData.
enum ImageLockMode
{
	ImageLockModeRead = 1,
	ImageLockModeWrite = 2,
	ImageLockModeUserInputBuf = 4
};

// Goes into EncoderParameter::Type and tells the encoder how to read the untyped Value pointer, so
// a wrong type makes it read the wrong number of bytes.
enum EncoderParameterValueType
{
	EncoderParameterValueTypeByte = 1,
	EncoderParameterValueTypeASCII = 2,
	EncoderParameterValueTypeShort = 3,
	EncoderParameterValueTypeLong = 4,
	EncoderParameterValueTypeRational = 5,
	EncoderParameterValueTypeLongRange = 6,
	EncoderParameterValueTypeUndefined = 7
};

// Values carried by an EncoderSaveFlag parameter. In GDI+ a multi-page file is written by saving
// the first page with MultiFrame, adding each further page with FrameDimensionPage, and finishing
// with Flush.
enum EncoderValue
{
	EncoderValueMultiFrame = 18,
	EncoderValueLastFrame = 19,
	EncoderValueFlush = 20,
	EncoderValueFrameDimensionTime = 21,
	EncoderValueFrameDimensionResolution = 22,
	EncoderValueFrameDimensionPage = 23
};

enum ImageCodecFlags
{
	ImageCodecFlagsEncoder = 0x00000001,
	ImageCodecFlagsDecoder = 0x00000002,
	ImageCodecFlagsSupportBitmap = 0x00000004,
	ImageCodecFlagsBuiltin = 0x00010000
};

// Pixel formats: bits 0-7 index, 8-15 bits per pixel, 16+ flags.
#define PixelFormatIndexed 0x00010000
// Each flag is a separate bit above bit 15, so it can be tested with a mask without disturbing the
// index or the depth.
#define PixelFormatGDI 0x00020000
#define PixelFormatAlpha 0x00040000
#define PixelFormatPAlpha 0x00080000
#define PixelFormatCanonical 0x00200000
// Works out as 3 | 0x0800 | 0x10000 | 0x20000 = 0x00030803. A pixel is an index into a palette,
// not a colour.
#define PixelFormat8bppIndexed (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
// Works out as 0x00021808. The depth can be read back with (format >> 8) & 0xFF, which gives 0x18,
// or 24.
#define PixelFormat24bppRGB (8 | (24 << 8) | PixelFormatGDI)
// The fourth byte of a pixel is padding: without the alpha flag its content must not be taken for
// transparency.
#define PixelFormat32bppRGB (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
// Colour channels are stored already multiplied by alpha: full red at alpha 128 is held as red
// 128, where the plain ARGB format holds 255. Mixing up the two formats makes translucent pixels
// too bright or too dark.
#define PixelFormat32bppPARGB (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI)

typedef Status (WINAPI* NotificationHookProc) (ULONG_PTR* token);
typedef void (WINAPI* NotificationUnhookProc) (ULONG_PTR token);
typedef void (WINAPI* DebugEventProc) (INT level, CHAR* message);
// The data pointer is the last argument of GdipDrawImageRectRectI, handed through untyped. In GDI+
// a TRUE answer stops the drawing.
typedef BOOL (CALLBACK* DrawImageAbort) (void* data);

// The default values make a freshly declared object ready to pass to GdiplusStartup: version 1, no
// debug callback, nothing suppressed.
struct GdiplusStartupInput
{
	uint32_t GdiplusVersion = 1;
	DebugEventProc DebugEventCallback = nullptr;
	BOOL SuppressBackgroundThread = FALSE;
	BOOL SuppressExternalCodecs = FALSE;
};

// Has no default values, so its pointers are undefined until GdiplusStartup fills them in. In GDI+
// the two hooks matter when the background thread is suppressed, and the hook's token is not the
// startup token.
struct GdiplusStartupOutput
{
	NotificationHookProc NotificationHook;
	NotificationUnhookProc NotificationUnhook;
};

struct PointF
{
	REAL X;
	REAL Y;
};
struct Point
{
	INT X;
	INT Y;
};
struct RectF
{
	REAL X;
	REAL Y;
	REAL Width;
	REAL Height;
};
// Holds a size, not a far corner, so a Windows RECT cannot be copied across field by field: left
// 10, top 20, right 50, bottom 40 becomes X 10, Y 20, Width 40, Height 20.
struct Rect
{
	INT X;
	INT Y;
	INT Width;
	INT Height;
};
typedef Rect GpRect;
typedef RectF GpRectF;
typedef PointF GpPointF;

// In GDI+ a colour is the row vector (red, green, blue, alpha, 1) multiplied by this matrix, with
// channels from 0 to 1. The diagonal scales and the last row adds: an identity matrix with m[3][3]
// set to 0.5 halves the opacity.
struct ColorMatrix
{
	REAL m[5][5];
};

// Describes locked pixels; the same object goes to GdipBitmapLockBits and then to
// GdipBitmapUnlockBits. Row y starts at Scan0 + y * Stride bytes, so step by Stride and not by
// width: five 24-bit pixels need 15 bytes, but a row aligned to four takes 16. Stride is signed
// because rows may run upwards in memory. The format member has the name of its type, which is why
// that type is written fully qualified.
struct BitmapData
{
	UINT Width;
	UINT Height;
	INT Stride;
	::Gdiplus::PixelFormat PixelFormat;
	void* Scan0;
	UINT_PTR Reserved;
};

// Clsid is what the save functions expect as encoder; FormatID identifies the file format and is
// the one to compare with the ImageFormat constants. The texts are pointers, so a copied entry
// still depends on the memory they point into.
struct ImageCodecInfo
{
	CLSID Clsid;
	GUID FormatID;
	const WCHAR* CodecName;
	const WCHAR* DllName;
	const WCHAR* FormatDescription;
	const WCHAR* FilenameExtension;
	const WCHAR* MimeType;
	DWORD Flags;
	DWORD Version;
	DWORD SigCount;
	DWORD SigSize;
	const BYTE* SigPattern;
	const BYTE* SigMask;
};

// NumberOfValues counts values, not bytes. A JPEG quality is the EncoderQuality GUID, one value,
// type Long and a pointer to a ULONG; that variable must outlive the save call.
struct EncoderParameter
{
	GUID Guid;
	ULONG NumberOfValues;
	ULONG Type;
	void* Value;
};

// The array is declared with one element but runs on to Count elements. Room for more must be
// allocated as sizeof (EncoderParameters) + (Count - 1) * sizeof (EncoderParameter), so two
// parameters need one extra element. With Count 0 the unsigned subtraction would wrap.
struct EncoderParameters
{
	UINT Count;
	EncoderParameter Parameter[1];
};

extern const GUID EncoderQuality;
extern const GUID EncoderSaveFlag;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatMemoryBMP;
extern const GUID FrameDimensionPage;

class GpGraphics;
class GpPen;
// Callers see bitmaps as images and solid brushes as brushes; the stand-in's
// own sources define the full classes.
#ifndef WINPOSIX_GDIPLUS_OBJECTS
class GpImage
{
};
// The inheritance lets a GpBitmap* go to functions taking a GpImage*, such as GdipDisposeImage,
// without a cast. This empty view converts the pointer without moving it, so the full class must
// keep its GpImage part at the very start. It also knows no real destructor: release through
// GdipDisposeImage, not delete.
class GpBitmap : public GpImage
{
};
class GpBrush
{
};
// Converts to GpBrush* for the fill functions and GdipDeleteBrush under the same layout rule as
// bitmaps and images.
class GpSolidFill : public GpBrush
{
};
#else
class GpImage;
class GpBitmap;
class GpBrush;
class GpSolidFill;
#endif
class GpPath;
class GpFont;
class GpFontFamily;
class GpFontCollection;
class GpStringFormat;
class GpImageAttributes;
class GpRegion;
class GpMatrix;
// Installed and private collections are one type, so the compiler will not notice when one is
// passed where the other is meant.
typedef GpFontCollection GpInstalledFontCollection;
typedef GpFontCollection GpPrivateFontCollection;

Status WINAPI GdiplusStartup (ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void WINAPI GdiplusShutdown (ULONG_PTR token);

namespace DllExports {

// Graphics.
GpStatus GdipCreateFromHDC (HDC dc, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext (GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics (GpGraphics* graphics);
// Pair with GdipReleaseDC, passing back the same context, before drawing through the graphics
// again.
GpStatus GdipGetDC (GpGraphics* graphics, HDC* dc);
GpStatus GdipReleaseDC (GpGraphics* graphics, HDC dc);
GpStatus GdipSetPageUnit (GpGraphics* graphics, GpUnit unit);
GpStatus GdipGetPageUnit (GpGraphics* graphics, GpUnit* unit);
GpStatus GdipSetSmoothingMode (GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode (GpGraphics* graphics, SmoothingMode* mode);
GpStatus GdipSetPixelOffsetMode (GpGraphics* graphics, PixelOffsetMode mode);
GpStatus GdipGetPixelOffsetMode (GpGraphics* graphics, PixelOffsetMode* mode);
GpStatus GdipSetTextRenderingHint (GpGraphics* graphics, TextRenderingHint hint);
GpStatus GdipGetTextRenderingHint (GpGraphics* graphics, TextRenderingHint* hint);
GpStatus GdipSetInterpolationMode (GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode (GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipSetCompositingMode (GpGraphics* graphics, CompositingMode mode);
GpStatus GdipSetWorldTransform (GpGraphics* graphics, GpMatrix* matrix);
// Takes a single pointer, so it fills an existing matrix: create one with GdipCreateMatrix first
// and delete it afterwards. GdipGetClip treats its region the same way.
GpStatus GdipGetWorldTransform (GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipResetWorldTransform (GpGraphics* graphics);
// The mode says how the rectangle joins the present clip: Replace discards the old one, Intersect
// can only narrow it.
GpStatus GdipSetClipRect (GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
GpStatus GdipSetClipRectI (GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode);
GpStatus GdipSetClipRegion (GpGraphics* graphics, GpRegion* region, CombineMode mode);
GpStatus GdipGetClip (GpGraphics* graphics, GpRegion* region);
GpStatus GdipGetClipBounds (GpGraphics* graphics, GpRectF* rect);
GpStatus GdipResetClip (GpGraphics* graphics);
GpStatus GdipGraphicsClear (GpGraphics* graphics, ARGB color);
GpStatus GdipFlush (GpGraphics* graphics, FlushIntention intention);
GpStatus GdipSaveGraphics (GpGraphics* graphics, GraphicsState* state);
// In GDI+ states nest: after saving A and then B, restoring A also discards B, whose token must
// not be used again.
GpStatus GdipRestoreGraphics (GpGraphics* graphics, GraphicsState state);

// Matrices and regions.
GpStatus GdipCreateMatrix (GpMatrix** matrix);
// A point maps to x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y + dy. With 2, 0, 0, 2,
// 10, 0 the point (3, 4) becomes (16, 8).
GpStatus GdipCreateMatrix2 (REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipDeleteMatrix (GpMatrix* matrix);
// Needs room for six REALs, in the argument order of GdipCreateMatrix2; no size is passed, so a
// shorter array would be overrun.
GpStatus GdipGetMatrixElements (const GpMatrix* matrix, REAL* elements);
GpStatus GdipCreateRegion (GpRegion** region);
GpStatus GdipCreateRegionRect (const GpRectF* rect, GpRegion** region);
GpStatus GdipCreateRegionRectI (const GpRect* rect, GpRegion** region);
GpStatus GdipDeleteRegion (GpRegion* region);
GpStatus GdipGetRegionBounds (GpRegion* region, GpGraphics* graphics, GpRectF* rect);
GpStatus GdipIsInfiniteRegion (GpRegion* region, GpGraphics* graphics, BOOL* result);

// Drawing.
GpStatus GdipDrawLine (GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawLineI (GpGraphics* graphics, GpPen* pen, INT x1, INT y1, INT x2, INT y2);
GpStatus GdipDrawLines (GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipDrawRectangle (GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawRectangleI (GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height);
GpStatus GdipDrawRectangles (GpGraphics* graphics, GpPen* pen, const GpRectF* rects, INT count);
GpStatus GdipFillRectangle (GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
// In GDI+ a fill of width 10 covers 10 pixels, while GdipDrawRectangleI with a one-pixel pen
// reaches 11, because its right edge is drawn at x + width. Outlining a filled area exactly
// therefore takes width - 1 and height - 1.
GpStatus GdipFillRectangleI (GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
GpStatus GdipFillRectangles (GpGraphics* graphics, GpBrush* brush, const GpRectF* rects, INT count);
GpStatus GdipDrawEllipse (GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipse (GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawPath (GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillPath (GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipDrawImageI (GpGraphics* graphics, GpImage* image, INT x, INT y);
GpStatus GdipDrawImageRectI (GpGraphics* graphics, GpImage* image, INT x, INT y, INT width, INT height);
GpStatus GdipDrawImagePointRectI (GpGraphics* graphics, GpImage* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, GpUnit unit);
// The destination comes before the source, and all eight numbers are INTs, so swapped rectangles
// still compile. Differing sizes scale the image.
GpStatus GdipDrawImageRectRectI (GpGraphics* graphics, GpImage* image, INT dstx, INT dsty, INT dstwidth, INT dstheight, INT srcx, INT srcy,
                                 INT srcwidth, INT srcheight, GpUnit unit, const GpImageAttributes* attributes, DrawImageAbort callback,
                                 void* data);
GpStatus GdipCreateImageAttributes (GpImageAttributes** attributes);
GpStatus GdipDisposeImageAttributes (GpImageAttributes* attributes);
// In GDI+ the gray matrix counts only with ColorMatrixFlagsAltGray, and enable FALSE removes the
// adjustment for that type.
GpStatus GdipSetImageAttributesColorMatrix (GpImageAttributes* attributes, ColorAdjustType type, BOOL enable, const ColorMatrix* matrix,
                                            const ColorMatrix* grayMatrix, ColorMatrixFlags flags);

// Text.
GpStatus GdipDrawString (GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font, const RectF* layout,
                         const GpStringFormat* format, const GpBrush* brush);
// The layout is the space offered and bounds the space used. Measure with the same font, format
// and graphics settings as the later GdipDrawString, or the sizes will not agree. In GDI+ a length
// of -1 means the text is null-terminated.
GpStatus GdipMeasureString (GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font, const RectF* layout,
                            const GpStringFormat* format, RectF* bounds, INT* codepointsFitted, INT* linesFilled);
GpStatus GdipStringFormatGetGenericTypographic (GpStringFormat** format);
GpStatus GdipStringFormatGetGenericDefault (GpStringFormat** format);
GpStatus GdipCreateStringFormat (INT flags, WORD language, GpStringFormat** format);
GpStatus GdipDeleteStringFormat (GpStringFormat* format);
GpStatus GdipSetStringFormatAlign (GpStringFormat* format, StringAlignment align);
GpStatus GdipSetStringFormatLineAlign (GpStringFormat* format, StringAlignment align);
GpStatus GdipSetStringFormatFlags (GpStringFormat* format, INT flags);

// Pens and brushes.
GpStatus GdipCreatePen1 (ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen (GpPen* pen);
GpStatus GdipSetPenColor (GpPen* pen, ARGB color);
GpStatus GdipGetPenColor (GpPen* pen, ARGB* color);
GpStatus GdipSetPenWidth (GpPen* pen, REAL width);
GpStatus GdipGetPenWidth (GpPen* pen, REAL* width);
GpStatus GdipSetPenMode (GpPen* pen, PenAlignment alignment);
// The digits belong to the name GDI+ exports, so they must stay for callers to link.
GpStatus GdipSetPenLineCap197819 (GpPen* pen, LineCap start, LineCap end, DashCap dash);
GpStatus GdipSetPenLineJoin (GpPen* pen, LineJoin join);
GpStatus GdipSetPenMiterLimit (GpPen* pen, REAL limit);
// In GDI+ lengths are multiples of the pen width, alternating dash and gap: 2, 1 with a pen of
// width 3 draws 6 units and skips 3.
GpStatus GdipSetPenDashArray (GpPen* pen, const REAL* dashes, INT count);
GpStatus GdipSetPenDashOffset (GpPen* pen, REAL offset);
GpStatus GdipSetPenDashStyle (GpPen* pen, DashStyle style);
GpStatus GdipGetPenDashStyle (GpPen* pen, DashStyle* style);
GpStatus GdipCreateSolidFill (ARGB color, GpSolidFill** brush);
GpStatus GdipSetSolidFillColor (GpSolidFill* brush, ARGB color);
GpStatus GdipGetSolidFillColor (GpSolidFill* brush, ARGB* color);
GpStatus GdipDeleteBrush (GpBrush* brush);

// Paths.
GpStatus GdipCreatePath (FillMode mode, GpPath** path);
GpStatus GdipDeletePath (GpPath* path);
GpStatus GdipStartPathFigure (GpPath* path);
GpStatus GdipClosePathFigure (GpPath* path);
// In GDI+ a line added to an open figure is joined to its last point: (0,0)-(10,0) followed by
// (10,10)-(0,10) also gains the edge (10,0)-(10,10). Call GdipStartPathFigure in between to keep
// them apart.
GpStatus GdipAddPathLine (GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
// The first and last points are the ends of the curve; the middle two are control points that it
// usually does not touch.
GpStatus GdipAddPathBezier (GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
GpStatus GdipGetPathWorldBounds (GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);
GpStatus GdipGetPointCount (GpPath* path, INT* count);

// Images and bitmaps.
GpStatus GdipCreateBitmapFromScan0 (INT width, INT height, INT stride, PixelFormat format, BYTE* scan0, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromGraphics (INT width, INT height, GpGraphics* graphics, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFile (const WCHAR* path, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFileICM (const WCHAR* path, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream (IStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM (IStream* stream, GpBitmap** bitmap);
GpStatus GdipLoadImageFromStream (IStream* stream, GpImage** image);
GpStatus GdipLoadImageFromFile (const WCHAR* path, GpImage** image);
GpStatus GdipCreateBitmapFromHBITMAP (HBITMAP source, HPALETTE palette, GpBitmap** bitmap);
// The result is a GDI object owned by the caller and freed with DeleteObject, independently of the
// GpBitmap.
GpStatus GdipCreateHBITMAPFromBitmap (GpBitmap* bitmap, HBITMAP* result, ARGB background);
GpStatus GdipDisposeImage (GpImage* image);
GpStatus GdipGetImageWidth (GpImage* image, UINT* width);
GpStatus GdipGetImageHeight (GpImage* image, UINT* height);
GpStatus GdipGetImagePixelFormat (GpImage* image, PixelFormat* format);
GpStatus GdipGetImageRawFormat (GpImage* image, GUID* format);
GpStatus GdipGetImageHorizontalResolution (GpImage* image, REAL* resolution);
GpStatus GdipGetImageVerticalResolution (GpImage* image, REAL* resolution);
GpStatus GdipBitmapSetResolution (GpBitmap* bitmap, REAL x, REAL y);
// Pixels may be used only until GdipBitmapUnlockBits, which must follow on the same bitmap. In
// GDI+ a format other than the bitmap's own is converted, and changes made under the write flag
// arrive at the unlock.
GpStatus GdipBitmapLockBits (GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data);
GpStatus GdipBitmapUnlockBits (GpBitmap* bitmap, BitmapData* data);
GpStatus GdipBitmapGetPixel (GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus GdipBitmapSetPixel (GpBitmap* bitmap, INT x, INT y, ARGB color);
GpStatus GdipCloneBitmapAreaI (INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* source, GpBitmap** result);

// Codecs.
GpStatus GdipGetImageDecodersSize (UINT* count, UINT* size);
// Ask GdipGetImageDecodersSize first and allocate size bytes, not count * sizeof (ImageCodecInfo):
// in GDI+ the texts lie behind the entries in the same buffer.
GpStatus GdipGetImageDecoders (UINT count, UINT size, ImageCodecInfo* decoders);
GpStatus GdipGetImageEncodersSize (UINT* count, UINT* size);
GpStatus GdipGetImageEncoders (UINT count, UINT size, ImageCodecInfo* encoders);
GpStatus GdipSaveImageToStream (GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* parameters);
GpStatus GdipSaveImageToFile (GpImage* image, const WCHAR* path, const CLSID* encoder, const EncoderParameters* parameters);
// Has no path or stream argument, so it depends on an earlier save of this image having opened a
// multi-frame file.
GpStatus GdipSaveAdd (GpImage* image, const EncoderParameters* parameters);
GpStatus GdipSaveAddImage (GpImage* image, GpImage* newImage, const EncoderParameters* parameters);

// Fonts.
GpStatus GdipGetGenericFontFamilySansSerif (GpFontFamily** family);
GpStatus GdipGetGenericFontFamilySerif (GpFontFamily** family);
GpStatus GdipGetGenericFontFamilyMonospace (GpFontFamily** family);
GpStatus GdipCreateFontFamilyFromName (const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipCloneFontFamily (GpFontFamily* family, GpFontFamily** copy);
GpStatus GdipDeleteFontFamily (GpFontFamily* family);
// The array bound is not enforced by the language; the caller must supply LF_FACESIZE characters,
// terminator included.
GpStatus GdipGetFamilyName (const GpFontFamily* family, WCHAR name[LF_FACESIZE], WORD language);
GpStatus GdipIsStyleAvailable (const GpFontFamily* family, INT style, BOOL* available);
GpStatus GdipGetEmHeight (const GpFontFamily* family, INT style, uint16_t* height);
// In design units, not pixels: divide by GdipGetEmHeight and multiply by the font size. An ascent
// of 1854 with an em of 2048 at size 16 gives about 14.5.
GpStatus GdipGetCellAscent (const GpFontFamily* family, INT style, uint16_t* ascent);
GpStatus GdipGetCellDescent (const GpFontFamily* family, INT style, uint16_t* descent);
GpStatus GdipGetLineSpacing (const GpFontFamily* family, INT style, uint16_t* spacing);
// Style and unit are both INT, so exchanging them compiles and yields a different font.
GpStatus GdipCreateFont (const GpFontFamily* family, REAL size, INT style, INT unit, GpFont** font);
GpStatus GdipCreateFontFromLogfontW (HDC dc, const LOGFONTW* logFont, GpFont** font);
GpStatus GdipCreateFontFromDC (HDC dc, GpFont** font);
GpStatus GdipCloneFont (GpFont* font, GpFont** copy);
GpStatus GdipDeleteFont (GpFont* font);
GpStatus GdipGetFamily (GpFont* font, GpFontFamily** family);
GpStatus GdipGetFontStyle (GpFont* font, INT* style);
GpStatus GdipGetFontSize (GpFont* font, REAL* size);
GpStatus GdipGetFontUnit (GpFont* font, Unit* unit);
GpStatus GdipGetFontHeight (const GpFont* font, const GpGraphics* graphics, REAL* height);
GpStatus GdipGetLogFontW (GpFont* font, GpGraphics* graphics, LOGFONTW* logFont);
GpStatus GdipNewInstalledFontCollection (GpFontCollection** collection);
GpStatus GdipNewPrivateFontCollection (GpFontCollection** collection);
// Takes the address of the collection pointer, unlike the other delete functions here.
GpStatus GdipDeletePrivateFontCollection (GpFontCollection** collection);
GpStatus GdipGetFontCollectionFamilyCount (GpFontCollection* collection, INT* count);
// The array must have room for wanted entries, usually the number from
// GdipGetFontCollectionFamilyCount; found tells how many were written.
GpStatus GdipGetFontCollectionFamilyList (GpFontCollection* collection, INT wanted, GpFontFamily* families[], INT* found);
// Add the file before asking GdipCreateFontFamilyFromName for its family, and pass this same
// collection there.
GpStatus GdipPrivateAddFontFile (GpFontCollection* collection, const WCHAR* path);

// ---- Window graphics, icons and resources ----
// A graphics on the window's client area; it gives its context back when deleted.
GpStatus GdipCreateFromHWND (HWND window, GpGraphics** graphics);
// The icon's colours with its mask as alpha.
GpStatus GdipCreateBitmapFromHICON (HICON icon, GpBitmap** bitmap);
// A bitmap resource (RT_BITMAP) of the module.
GpStatus GdipCreateBitmapFromResource (HINSTANCE module, const WCHAR* name, GpBitmap** bitmap);
// ---- End of window graphics, icons and resources ----

} // namespace DllExports
} // namespace Gdiplus
