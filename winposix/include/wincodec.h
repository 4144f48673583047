/*
 * Declares the interfaces, identifiers and error codes for moving pixels between image files,
 * memory and GDI handles; the classes behind them live elsewhere. Work starts at
 * IWICImagingFactory, which opens decoders and makes bitmaps and converters. Decoded frames,
 * bitmaps and converters all derive from IWICBitmapSource, so one can feed the next, and finally
 * an encoder frame's WriteSource. Encoders are reached by enumerating components, since the
 * factory has no method that makes one. Objects come back through out pointers with a reference
 * the caller must release, and results are told by HRESULT.
 */
#pragma once
// The Windows Imaging Component, created through CoCreateInstance: bitmaps in
// memory, decoders and format converters, encoders writing into an IStream,
// and the component enumerator with the codecs' information.

#include "objidl.h"
#include "unknwn.h"
#include "winposix/windef.h"
#include "winposix/wingdi.h"
#include "winposix/wintypes.h"

// An alias, not a type of its own: the compiler accepts a container format GUID here as readily as
// a pixel format.
typedef GUID WICPixelFormatGUID;
typedef const GUID& REFWICPixelFormatGUID;

// {CACAF262-9370-4615-A13B-9F5539DA4C0A}
inline constexpr CLSID CLSID_WICImagingFactory = {0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};
// {EC5EC8A9-C395-4314-9C77-54D7A935FF70}
inline constexpr IID IID_IWICImagingFactory = {0xEC5EC8A9, 0xC395, 0x4314, {0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70}};

// The pixel formats here share their first 15 bytes and differ in the last (0x00, 0x0E, 0x0F), so
// a comparison must cover the whole GUID, as IsEqualGUID does.
inline constexpr GUID GUID_WICPixelFormatDontCare = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x00}};
inline constexpr GUID GUID_WICPixelFormat32bppBGR = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0E}};
// Straight alpha: the colours are not scaled by it. Full red at alpha 128 keeps red 255 here,
// while the premultiplied PBGRA form stores 128; mixing the two up darkens or brightens
// translucent edges.
inline constexpr GUID GUID_WICPixelFormat32bppBGRA = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0F}};
// {6FDDC324-4E03-4BFE-B185-3D77768DC910}: defined by the program, as the SDK leaves it.
extern "C" const GUID GUID_WICPixelFormat32bppPBGRA;

// Container formats name the file type. Decoders, encoders and codec infos all report one, which
// is how a decoder's format can be matched to an encoder that writes it.
inline constexpr GUID GUID_ContainerFormatBmp = {0x0AF1D87E, 0xFCFE, 0x4188, {0xBD, 0xEB, 0xA7, 0x90, 0x64, 0x71, 0xCB, 0xE3}};
inline constexpr GUID GUID_ContainerFormatPng = {0x1B7CFAF4, 0x713F, 0x473C, {0xBB, 0xCD, 0x61, 0x37, 0x42, 0x5F, 0xAE, 0xAF}};
inline constexpr GUID GUID_ContainerFormatJpeg = {0x19E4A5AA, 0x5662, 0x4FC5, {0xA0, 0xC0, 0x17, 0x58, 0x02, 0x8E, 0x10, 0x57}};
inline constexpr GUID GUID_ContainerFormatGif = {0x1F8A5601, 0x7D4D, 0x4CBD, {0x9C, 0x82, 0x1B, 0xC8, 0xD4, 0xEE, 0xB9, 0xA5}};
inline constexpr GUID GUID_ContainerFormatTiff = {0x163BCC30, 0xE2E9, 0x4F0B, {0x96, 0x1D, 0xA3, 0xE9, 0xFD, 0xB7, 0x88, 0xA3}};

inline constexpr IID IID_IWICBitmapSource = {0x00000120, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICBitmap = {0x00000121, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICBitmapLock = {0x00000123, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICFormatConverter = {0x00000301, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICBitmapDecoder = {0x9EDDE9E7, 0x8DEE, 0x47EA, {0x99, 0xDF, 0xE6, 0xFA, 0xF2, 0xED, 0x44, 0xBF}};
inline constexpr IID IID_IWICBitmapFrameDecode = {0x3B16811B, 0x6A43, 0x4EC9, {0xA8, 0x13, 0x3D, 0x93, 0x0C, 0x13, 0xB9, 0x40}};
inline constexpr IID IID_IWICBitmapEncoder = {0x00000103, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICBitmapFrameEncode = {0x00000105, 0xA8F2, 0x4877, {0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94}};
inline constexpr IID IID_IWICComponentInfo = {0x23BC3F0A, 0x698B, 0x4357, {0x88, 0x6B, 0xF2, 0x4D, 0x50, 0x67, 0x13, 0x34}};
inline constexpr IID IID_IWICBitmapCodecInfo = {0xE87A44C4, 0xB76E, 0x4C47, {0x8B, 0x09, 0x29, 0x8E, 0xB1, 0x2A, 0x27, 0x14}};
inline constexpr IID IID_IWICBitmapDecoderInfo = {0xD8CD007F, 0xD08F, 0x4191, {0x9B, 0xFC, 0x23, 0x6E, 0xA7, 0xF0, 0xE4, 0xB5}};
inline constexpr IID IID_IWICBitmapEncoderInfo = {0x94C9B4EE, 0xA09F, 0x4F92, {0x8A, 0x1E, 0x4A, 0x9B, 0xCE, 0x7E, 0x76, 0xFB}};
inline constexpr IID IID_IEnumUnknown = {0x00000100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPropertyBag2 = {0x22F55882, 0x280B, 0x11D0, {0xA8, 0xA9, 0x00, 0xA0, 0xC9, 0x0C, 0x20, 0x04}};

#ifndef CLSCTX_INPROC_SERVER
#define CLSCTX_INPROC_SERVER 0x1
#endif

enum WICDecodeOptions
{
	WICDecodeMetadataCacheOnDemand = 0,
	WICDecodeMetadataCacheOnLoad = 1,
};

enum WICBitmapCreateCacheOption
{
	WICBitmapNoCache = 0,
	WICBitmapCacheOnDemand = 1,
	WICBitmapCacheOnLoad = 2,
};

enum WICBitmapEncoderCacheOption
{
	WICBitmapEncoderCacheInMemory = 0,
	WICBitmapEncoderCacheTempFile = 1,
	WICBitmapEncoderNoCache = 2,
};

// An HBITMAP does not record what its fourth byte means, so the caller of CreateBitmapFromHBITMAP
// has to say whether it is straight alpha, premultiplied alpha or to be ignored.
enum WICBitmapAlphaChannelOption
{
	WICBitmapUseAlpha = 0,
	WICBitmapUsePremultipliedAlpha = 1,
	WICBitmapIgnoreAlpha = 2,
};

enum WICBitmapDitherType
{
	WICBitmapDitherTypeNone = 0,
};

enum WICBitmapPaletteType
{
	WICBitmapPaletteTypeCustom = 0,
	WICBitmapPaletteTypeMedianCut = 1,
};

// Bits that may be combined: read and write together are 1 | 2 = 3, which is why Lock takes a
// DWORD and not this enum.
enum WICBitmapLockFlags
{
	WICBitmapLockRead = 1,
	WICBitmapLockWrite = 2,
};

// Bits as well: CreateComponentEnumerator takes a mask, so WICDecoder | WICEncoder (3) asks for
// both kinds in one list.
enum WICComponentType
{
	WICDecoder = 0x1,
	WICEncoder = 0x2,
};

enum WICComponentEnumerateOptions
{
	WICComponentEnumerateDefault = 0,
};

// Holds a size, not a far corner as RECT does: the RECT (10, 20, 110, 70) becomes X 10, Y 20,
// Width 100, Height 50.
struct WICRect
{
	INT X;
	INT Y;
	INT Width;
	INT Height;
};

// Declared but not defined here, so callers can only pass a pointer along, normally null.
struct IWICPalette;

// Items arrive as plain IUnknown: query each for the info interface needed, then release it. End a
// loop on anything other than S_OK, because S_FALSE still passes SUCCEEDED.
struct IEnumUnknown: IUnknown
{
	// S_FALSE when fewer than count were left.
	virtual HRESULT Next (ULONG count, IUnknown** items, ULONG* fetched) = 0;
	virtual HRESULT Skip (ULONG count) = 0;
	virtual HRESULT Reset () = 0;
	virtual HRESULT Clone (IEnumUnknown** copy) = 0;
};

// Encoder options; the stand-in's bags hold no properties.
struct IPropertyBag2: IUnknown
{
	virtual HRESULT CountProperties (ULONG* count) = 0;
};

// The common base for whatever can deliver pixels. For CopyPixels the stride is in bytes: 10 by 3
// pixels at 32 bits need a stride of at least 40 and a buffer of 120 bytes.
struct IWICBitmapSource: IUnknown
{
	virtual HRESULT GetSize (UINT* width, UINT* height) = 0;
	virtual HRESULT GetPixelFormat (WICPixelFormatGUID* format) = 0;
	virtual HRESULT GetResolution (double* dpiX, double* dpiY) = 0;
	// rect null: the whole source. stride and size describe the buffer.
	virtual HRESULT CopyPixels (const WICRect* rect, UINT stride, UINT size, BYTE* buffer) = 0;
};

// There is no unlock method: releasing this object ends the lock, and the data pointer must not be
// used afterwards.
struct IWICBitmapLock: IUnknown
{
	virtual HRESULT GetSize (UINT* width, UINT* height) = 0;
	// Bytes from one row to the next, which may exceed the width times the pixel size; row y
	// starts at data + y * stride.
	virtual HRESULT GetStride (UINT* stride) = 0;
	virtual HRESULT GetDataPointer (UINT* size, BYTE** data) = 0;
	virtual HRESULT GetPixelFormat (WICPixelFormatGUID* format) = 0;
};

struct IWICBitmap: IWICBitmapSource
{
	virtual HRESULT Lock (const WICRect* rect, DWORD flags, IWICBitmapLock** lock) = 0;
};

struct IWICFormatConverter: IWICBitmapSource
{
	// Must succeed before the converter is read as a source. Palette, threshold and palette type
	// matter for indexed formats; for 32-bit targets a null palette will do.
	virtual HRESULT Initialize (IWICBitmapSource* source, REFWICPixelFormatGUID format, WICBitmapDitherType dither,
	                            IWICPalette* palette, double alphaThreshold, WICBitmapPaletteType paletteType) = 0;
};

struct IWICBitmapFrameDecode: IWICBitmapSource
{
};

struct IWICBitmapDecoder: IUnknown
{
	virtual HRESULT GetContainerFormat (GUID* format) = 0;
	virtual HRESULT GetFrameCount (UINT* count) = 0;
	// The index counts from 0: with a frame count of 3, the valid ones are 0 to 2.
	virtual HRESULT GetFrame (UINT index, IWICBitmapFrameDecode** frame) = 0;
};

struct IWICBitmapFrameEncode: IUnknown
{
	// Comes before WriteSource, with the options bag that CreateNewFrame handed out, or null for
	// the defaults.
	virtual HRESULT Initialize (IPropertyBag2* options) = 0;
	virtual HRESULT WriteSource (IWICBitmapSource* source, WICRect* rect) = 0;
	virtual HRESULT Commit () = 0;
};

struct IWICBitmapEncoder: IUnknown
{
	// Comes first: the encoder needs its stream before it can make frames.
	virtual HRESULT Initialize (IStream* stream, WICBitmapEncoderCacheOption cacheOption) = 0;
	virtual HRESULT GetContainerFormat (GUID* format) = 0;
	virtual HRESULT CreateNewFrame (IWICBitmapFrameEncode** frame, IPropertyBag2** options) = 0;
	// Finishes the image, after each frame has had its own Commit. Either commit can fail, so
	// check both before treating the stream as a complete file.
	virtual HRESULT Commit () = 0;
};

struct IWICComponentInfo: IUnknown
{
	virtual HRESULT GetComponentType (WICComponentType* type) = 0;
	// size counts the terminator; actual is the length with it.
	virtual HRESULT GetFriendlyName (UINT size, WCHAR* name, UINT* actual) = 0;
};

struct IWICBitmapCodecInfo: IWICComponentInfo
{
	virtual HRESULT GetContainerFormat (GUID* format) = 0;
	// Comma-separated, each with its dot: ".jpg,.jpeg".
	virtual HRESULT GetFileExtensions (UINT size, WCHAR* extensions, UINT* actual) = 0;
};

struct IWICBitmapDecoderInfo: IWICBitmapCodecInfo
{
	// The decoder comes without an image, and its interface has no call to give it one; to open a
	// file or stream, use the factory's CreateDecoderFrom methods.
	virtual HRESULT CreateInstance (IWICBitmapDecoder** decoder) = 0;
};

struct IWICBitmapEncoderInfo: IWICBitmapCodecInfo
{
	// The encoder comes without a stream, so its Initialize has to follow.
	virtual HRESULT CreateInstance (IWICBitmapEncoder** encoder) = 0;
};

struct IWICImagingFactory: IUnknown
{
	// A null vendor states no preference among codecs.
	virtual HRESULT CreateDecoderFromFilename (LPCWSTR fileName, const GUID* vendor, DWORD desiredAccess,
	                                           WICDecodeOptions options, IWICBitmapDecoder** decoder) = 0;
	virtual HRESULT CreateDecoderFromStream (IStream* stream, const GUID* vendor, WICDecodeOptions options,
	                                         IWICBitmapDecoder** decoder) = 0;
	virtual HRESULT CreateComponentEnumerator (DWORD componentTypes, DWORD options, IEnumUnknown** enumerator) = 0;
	virtual HRESULT CreateFormatConverter (IWICFormatConverter** converter) = 0;
	virtual HRESULT CreateBitmap (UINT width, UINT height, REFWICPixelFormatGUID format,
	                              WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;
	virtual HRESULT CreateBitmapFromSource (IWICBitmapSource* source, WICBitmapCreateCacheOption option,
	                                        IWICBitmap** bitmap) = 0;
	virtual HRESULT CreateBitmapFromHBITMAP (HBITMAP bitmap, HPALETTE palette, WICBitmapAlphaChannelOption option,
	                                         IWICBitmap** result) = 0;
	virtual HRESULT CreateBitmapFromHICON (HICON icon, IWICBitmap** bitmap) = 0;
};

// The cast makes these values negative, since their top bit is set, and that is what FAILED tests.
#define WINCODEC_ERR_WRONGSTATE ((HRESULT) 0x88982F04)
#define WINCODEC_ERR_COMPONENTNOTFOUND ((HRESULT) 0x88982F50)
#define WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT ((HRESULT) 0x88982F80)
#define WINCODEC_ERR_NOTINITIALIZED ((HRESULT) 0x88982F0C)
