#pragma once
// Bitmaps of the Direct2D engine: WICBitmap (pixels in a WIC bitmap, with the
// Direct2D bitmaps made from it for each draw device), WICBitmapAccessor (a
// WIC lock), WICBitmapFactory, WICCodec (one image format of WIC) and
// WICImageEncoder.

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/igraphics.h"

#include <vector>

typedef struct _GUID GUID;
struct IWICBitmap;
struct IWICBitmapLock;
struct IWICBitmapDecoderInfo;
struct IWICBitmapEncoderInfo;
struct IWICBitmapEncoder;
struct IWICBitmapSource;
struct ID2D1Bitmap;
class D2DDrawDevice;

// The Direct2D bitmap of one bitmap for one draw device. Owns the Direct2D
// bitmap; the device is not held.
class D2D1BitmapLink: public FObject
{
public:
	DECLARE_FCLASS (D2D1BitmapLink, FObject)

	D2D1BitmapLink (ID2D1Bitmap* bitmap, D2DDrawDevice* device): bitmap (bitmap), device (device) {}
	~D2D1BitmapLink () override;

	ID2D1Bitmap* bitmap;
	D2DDrawDevice* device;
};

// Owns its WIC bitmap, which conversion may replace. GUI thread only.
class WICBitmap: public FObject, public IPlatformBitmap
{
public:
	DECLARE_FCLASS (WICBitmap, FObject)

	// Takes over the caller's reference.
	explicit WICBitmap (IWICBitmap* bitmap);
	~WICBitmap () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IPlatformBitmap. 0 by 0 without a WIC bitmap.
	double* getSize (double size[2]) override;
	// New; drops the device bitmaps and converts the pixels to the format the
	// mode asks for first. Null when that fails.
	IBitmapAccessor* openAccessor (uint32 mode) override;

	IWICBitmap* getBitmap () const { return bitmap; }
	// Converts the pixels in place; false when WIC is gone or refuses.
	bool convertTo (const GUID& format);
	// Forgets every device bitmap, taking the bitmap off the devices' lists.
	void dropLinks ();
	// The device's Direct2D bitmap of the pixels, made on first use and kept;
	// null when it cannot be made.
	ID2D1Bitmap* getDeviceBitmap (D2DDrawDevice* device);
	// The device is going: forgets its device bitmap only.
	void removeLink (D2DDrawDevice* device);

private:
	IWICBitmap* bitmap;
	std::vector<D2D1BitmapLink*> links;  // at most one per device
};

// Pixels of a locked WIC bitmap; releasing it unlocks them.
class WICBitmapAccessor: public FObject, public IBitmapAccessor
{
public:
	DECLARE_FCLASS (WICBitmapAccessor, FObject)

	// Takes over the caller's reference to the lock.
	explicit WICBitmapAccessor (IWICBitmapLock* lock);
	~WICBitmapAccessor () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapAccessor
	int32 getPixelFormat () override;
	int32 getRowBytes () override;
	// Null for a row outside the buffer, negative ones included.
	void* getRowAddress (int32 y) override;

	void* getData () const { return data; }

private:
	IWICBitmapLock* lock;
	uint32 stride = 0;
	uint32 size = 0;
	uint8* data = nullptr;
};

class WICBitmapFactory: public FObject, public INativeBitmapFactory
{
public:
	DECLARE_FCLASS (WICBitmapFactory, FObject)

	// INativeBitmapFactory, also for IBitmapFactory.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapFactory: bitmaps decoded or made are held premultiplied.
	IPlatformBitmap* loadBitmap (FUnknown* path) override;
	IPlatformBitmap* loadBitmapFromStream (FStream* stream) override;
	IPlatformBitmap* createBitmap (const double size[2]) override;
	// Decoders in WIC's order, then encoders without a decoder; 1 when WIC
	// lists none, kInvalidArgument without a list.
	tresult fillImageCodecList (TContainer<IImageCodec*>* list) override;
	// INativeBitmapFactory: bitmaps from GDI keep WIC's format until drawn or locked.
	IPlatformBitmap* loadBitmapFromResource (HINSTANCE module, const char16* name) override;
	IPlatformBitmap* createBitmapFromIcon (HICON icon) override;
	// The caller keeps the GDI bitmap.
	IPlatformBitmap* createBitmapFromHandle (HBITMAP bitmap) override;
	// Null: this engine does not copy the screen.
	IPlatformBitmap* createBitmapFromScreen (const double rect[4]) override;
	// A new top-down DIB section of the pixels, which the caller deletes.
	HBITMAP getBitmapHandle (IPlatformBitmap* bitmap, bool* mustDelete) override;

private:
	IPlatformBitmap* decode (IWICBitmapSource* frame);
};

// One image format: decoder information, encoder information, or both.
class WICCodec: public FObject, public IImageCodec
{
public:
	DECLARE_FCLASS (WICCodec, FObject)

	// Adds a reference to whichever information is given.
	WICCodec (IWICBitmapDecoderInfo* decoder, IWICBitmapEncoderInfo* encoder);
	~WICCodec () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IImageCodec
	const char16* getName () override;
	int32 countExtensions () override;
	const char16* getExtension (int32 index) override;
	// Null.
	const char16* getContentType () override;
	bool canDecode () override;
	bool canEncode () override;
	IImageEncoder* createEncoder () override;

	IWICBitmapDecoderInfo* getDecoderInfo () const { return decoder; }
	IWICBitmapEncoderInfo* getEncoderInfo () const { return encoder; }
	void setEncoderInfo (IWICBitmapEncoderInfo* info);

	// "PNG Decoder" becomes "PNG": the word "encoder" (else "decoder"), in any
	// case and not at the start, goes with the character before it and the rest.
	static String displayName (const char16* friendlyName);
	// ".jpg,.jpeg" gives "jpg" and "jpeg": items without stars and dots.
	static std::vector<String> splitExtensions (const char16* list);

private:
	IWICBitmapDecoderInfo* decoder;
	IWICBitmapEncoderInfo* encoder;
	String name;
	std::vector<String> extensions;
};

// Collects frames, then writes them as one image through WIC.
class WICImageEncoder: public FObject, public IImageEncoder
{
public:
	DECLARE_FCLASS (WICImageEncoder, FObject)

	// Takes over the caller's reference.
	explicit WICImageEncoder (IWICBitmapEncoder* encoder);
	~WICImageEncoder () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IImageEncoder
	// kNotImplemented.
	tresult setEncoderOptions (FUnknown* options) override;
	// kInvalidArgument for a bitmap of another engine or without pixels.
	tresult setBitmap (IPlatformBitmap* bitmap, FUnknown* options) override;
	// 0 when every frame was written and the image committed, else 1; the
	// frames are forgotten in both cases. Once begun on a stream, the encoder
	// is used up, and it holds the stream no longer than the call.
	tresult writeTo (FStream* stream) override;

	int32 countFrames () const { return int32 (frames.size ()); }

private:
	void clear ();

	IWICBitmapEncoder* encoder;
	std::vector<WICBitmap*> frames;  // references
	std::vector<FUnknown*> options;  // references, or null
};
