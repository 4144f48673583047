#pragma once
// How the GDI+ engine makes, decodes and encodes bitmaps: GdiPlusBitmapFactory,
// GdiPlusImageCodec (one image format) and GdiPlusImageEncoder. Bitmaps decoded
// from files, resources, icons and bitmap handles are held premultiplied;
// empty ones and those decoded from streams hold straight alpha.

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

#include <gdiplus.h>

#include <vector>

class GdiPlusBitmap;

// The codec list of the program is always made here, whichever engine draws.
class GdiPlusBitmapFactory: public FObject, public INativeBitmapFactory
{
public:
	DECLARE_FCLASS (GdiPlusBitmapFactory, FObject)

	GdiPlusBitmapFactory ();

	// INativeBitmapFactory, also for IBitmapFactory.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IBitmapFactory
	IPlatformBitmap* loadBitmap (FUnknown* path) override;
	// The result no longer depends on the stream.
	IPlatformBitmap* loadBitmapFromStream (FStream* stream) override;
	IPlatformBitmap* createBitmap (const double size[2]) override;
	// One codec per format, decoders first; 1 when GDI+ lists none.
	tresult fillImageCodecList (TContainer<IImageCodec*>* list) override;
	// INativeBitmapFactory
	IPlatformBitmap* loadBitmapFromResource (HINSTANCE module, const char16* name) override;
	IPlatformBitmap* createBitmapFromIcon (HICON icon) override;
	IPlatformBitmap* createBitmapFromHandle (HBITMAP bitmap) override;
	// Null: this engine does not copy the screen.
	IPlatformBitmap* createBitmapFromScreen (const double rect[4]) override;
	HBITMAP getBitmapHandle (IPlatformBitmap* bitmap, bool* mustDelete) override;
};

// One format that GDI+ reads or writes (or both).
class GdiPlusImageCodec: public FObject, public IImageCodec
{
public:
	DECLARE_FCLASS (GdiPlusImageCodec, FObject)

	// From a GDI+ codec record, as its decoder or its encoder.
	GdiPlusImageCodec (const Gdiplus::ImageCodecInfo& record, bool encoder);

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IImageCodec
	const char16* getName () override;
	int32 countExtensions () override;
	// Lower case, without "*.".
	const char16* getExtension (int32 index) override;
	const char16* getContentType () override;
	bool canDecode () override;
	bool canEncode () override;
	IImageEncoder* createEncoder () override;

	const GUID& getFormat () const { return format; }
	void setEncoder (const CLSID& clsid) { encoder = clsid; }

private:
	GUID format {};
	CLSID decoder {};
	CLSID encoder {};
	String name;
	std::vector<String> extensions;
};

// Writes the bitmaps given to it as one image (several as pages of one
// multi-frame image), then forgets them.
class GdiPlusImageEncoder: public FObject, public IImageEncoder
{
public:
	DECLARE_FCLASS (GdiPlusImageEncoder, FObject)

	explicit GdiPlusImageEncoder (const CLSID& encoder);
	~GdiPlusImageEncoder () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IImageEncoder
	tresult setEncoderOptions (FUnknown* options) override;
	// A GDI bitmap is taken through its bitmap handle.
	tresult setBitmap (IPlatformBitmap* bitmap, FUnknown* options) override;
	// 1 when nothing was added or GDI+ refused to write.
	tresult writeTo (FStream* stream) override;

	int32 countImages () const { return static_cast<int32> (images.size ()); }

private:
	void clear ();

	CLSID encoder;
	std::vector<GdiPlusBitmap*> images;  // references
	std::vector<FUnknown*> options;      // references, or null
};
