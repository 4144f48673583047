/*
 * Makes GDI+ bitmaps from files, streams, resources, icons and GDI handles, and writes bitmaps out
 * through the GDI+ encoders. Most sources pass through adopt, which converts them to premultiplied
 * pixels, while streams and empty bitmaps get a new bitmap with plain alpha. The codec list merges
 * GDI+'s decoder and encoder records by format, and a codec that can encode makes encoders. An
 * encoder gathers frames through setBitmap; writeTo then saves them and empties it for the next
 * use.
 */
#include "gui/os/win/gdiplusbitmapfactory.h"

#include "base/fstreamadapter.h"
#include "base/fwidechar.h"
#include "base/tcontainer.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/gdiplusbitmap.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/os/win/graphicstypes.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"

#include <cstring>
#include <new>

namespace Gp = Gdiplus::DllExports;

namespace {

bool isZero (const GUID& guid)
{
	static const GUID zero {};
	return std::memcmp (&guid, &zero, sizeof (GUID)) == 0;
}

bool isSame (const GUID& a, const GUID& b)
{
	return std::memcmp (&a, &b, sizeof (GUID)) == 0;
}

// Takes over the bitmap in each case: the wrapper owns it, or it is disposed of when no wrapper
// can be made. Callers must not use it afterwards.
IPlatformBitmap* wrap (Gdiplus::GpBitmap* bitmap)
{
	if (!bitmap)
		return nullptr;
	auto* result = new (std::nothrow) GdiPlusBitmap (bitmap);
	if (!result)
		Gp::GdipDisposeImage (bitmap);
	return result;
}

// A bitmap that GDI+ decoded, held premultiplied from now on; null when GDI+
// failed.
IPlatformBitmap* adopt (Gdiplus::GpStatus status, Gdiplus::GpBitmap* bitmap)
{
	if (!bitmap)
		return nullptr;
	// GDI+ may hand out a bitmap along with an error; it is owned here and has to be disposed of.
	if (status != Gdiplus::Ok)
	{
		Gp::GdipDisposeImage (bitmap);
		return nullptr;
	}
	Gdiplus::PixelFormat format = 0;
	Gp::GdipGetImagePixelFormat (bitmap, &format);
	// A bitmap that is already premultiplied is used as it is; others are copied at full size into
	// the new format.
	if (format != PixelFormat32bppPARGB)
	{
		UINT width = 0, height = 0;
		Gp::GdipGetImageWidth (bitmap, &width);
		Gp::GdipGetImageHeight (bitmap, &height);
		int32 w = 0, h = 0;
		Gdiplus::GpBitmap* clone = nullptr;
		// A refused size is turned into a GDI+ error status, so the one test below covers it as
		// well as a failed clone.
		Gdiplus::GpStatus cloned = checkedBitmapSize (width, height, w, h)
		                               ? Gp::GdipCloneBitmapAreaI (0, 0, w, h, PixelFormat32bppPARGB, bitmap, &clone)
		                               : Gdiplus::OutOfMemory;
		// The source is no longer needed, whether or not the clone succeeded.
		Gp::GdipDisposeImage (bitmap);
		if (cloned != Gdiplus::Ok || !clone)
		{
			if (clone)
				Gp::GdipDisposeImage (clone);
			return nullptr;
		}
		bitmap = clone;
	}
	return wrap (bitmap);
}

} // namespace

//------------------------------------------------------------------------------
// GdiPlusBitmapFactory

GdiPlusBitmapFactory::GdiPlusBitmapFactory () = default;

tresult GdiPlusBitmapFactory::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (INativeBitmapFactory::iid == iid || IBitmapFactory::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeBitmapFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusBitmapFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusBitmapFactory::release ()
{
	return FObject::release ();
}

// Accepts an FNPath or any object that offers IPath. Gives null when neither fits, when the path
// cannot be read or when it is empty.
IPlatformBitmap* GdiPlusBitmapFactory::loadBitmap (FUnknown* location)
{
	char16 path[IPath::kTextBufferSize] = {};
	if (FNPath* native = FNPath::cast (location))
		native->getNativePath (path);
	else
	{
		IPath* table = nullptr;
		if (!location || location->queryInterface (IPath::iid, reinterpret_cast<void**> (&table)) != kResultOk || !table)
			return nullptr;
		tresult result = table->getPath (path);
		// The text is in the local buffer by now, so the interface is released before the result
		// is checked and no return leaks it.
		table->release ();
		if (result != kResultOk)
			return nullptr;
	}
	if (path[0] == 0)
		return nullptr;
	Gdiplus::GpBitmap* bitmap = nullptr;
	Gdiplus::GpStatus status = Gp::GdipCreateBitmapFromFile (asWCHAR (path), &bitmap);
	return adopt (status, bitmap);
}

// Draws the decoded image into a fresh bitmap instead of keeping it. GDI+ may read from the stream
// as long as the image lives, so the image is disposed of before returning and the result does not
// depend on the stream.
IPlatformBitmap* GdiPlusBitmapFactory::loadBitmapFromStream (FStream* stream)
{
	if (!stream)
		return nullptr;
	auto* wrapper = new (std::nothrow) IStreamWrapper (stream);
	if (!wrapper)
		return nullptr;
	Gdiplus::GpImage* image = nullptr;
	Gdiplus::GpStatus status = Gp::GdipLoadImageFromStream (wrapper, &image);
	// GDI+ holds its own reference to the wrapper while the image needs it.
	wrapper->Release ();
	if (status != Gdiplus::Ok || !image)
	{
		if (image)
			Gp::GdipDisposeImage (image);
		return nullptr;
	}
	UINT width = 0, height = 0;
	Gp::GdipGetImageWidth (image, &width);
	Gp::GdipGetImageHeight (image, &height);
	int32 w = 0, h = 0;
	Gdiplus::GpBitmap* bitmap = nullptr;
	if (!checkedBitmapSize (width, height, w, h)
	    || Gp::GdipCreateBitmapFromScan0 (w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok || !bitmap)
	{
		Gp::GdipDisposeImage (image);
		return nullptr;
	}
	// GDI+ draws an image at its physical size, so both need the same resolution to match pixel
	// for pixel: 100 pixels at 192 dpi would cover just 50 in a 96 dpi bitmap. This has to be set
	// before the graphics is made. 96 stays in use if the image's resolution cannot be read.
	float dpiX = 96, dpiY = 96;
	Gp::GdipGetImageHorizontalResolution (image, &dpiX);
	Gp::GdipGetImageVerticalResolution (image, &dpiY);
	Gp::GdipBitmapSetResolution (bitmap, dpiX, dpiY);
	Gdiplus::GpGraphics* graphics = nullptr;
	if (Gp::GdipGetImageGraphicsContext (bitmap, &graphics) == Gdiplus::Ok && graphics)
	{
		Gp::GdipDrawImageI (graphics, image, 0, 0);
		Gp::GdipDeleteGraphics (graphics);
	}
	Gp::GdipDisposeImage (image);
	return wrap (bitmap);
}

// With no pixel memory and a stride of 0 passed in, GDI+ allocates the pixels itself. Null when
// checkedBitmapSize refuses the size.
IPlatformBitmap* GdiPlusBitmapFactory::createBitmap (const double size[2])
{
	Gdiplus::GpBitmap* bitmap = nullptr;
	int32 w = 0, h = 0;
	if (!checkedBitmapSize (size[0], size[1], w, h)
	    || Gp::GdipCreateBitmapFromScan0 (w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Gdiplus::Ok)
		return nullptr;
	return wrap (bitmap);
}

tresult GdiPlusBitmapFactory::fillImageCodecList (TContainer<IImageCodec*>* list)
{
	if (!list)
		return kInvalidArgument;
	std::vector<GdiPlusImageCodec*> codecs;
	auto readRecords = [&] (bool encoders) {
		UINT count = 0, size = 0;
		Gdiplus::GpStatus status =
		    encoders ? Gp::GdipGetImageEncodersSize (&count, &size) : Gp::GdipGetImageDecodersSize (&count, &size);
		if (status != Gdiplus::Ok || count == 0 || size == 0)
			return;
		// The size is in bytes and larger than count records, because the strings they point to
		// lie in the same buffer. Those pointers are dead once the lambda returns.
		std::vector<uint8> buffer (size);
		auto* records = reinterpret_cast<Gdiplus::ImageCodecInfo*> (buffer.data ());
		status = encoders ? Gp::GdipGetImageEncoders (count, size, records)
		                  : Gp::GdipGetImageDecoders (count, size, records);
		if (status != Gdiplus::Ok)
			return;
		for (UINT i = 0; i < count; i++)
		{
			// An encoder for a format already listed is added to that codec, so a JPEG decoder and
			// a JPEG encoder end up as one entry that does both.
			if (encoders)
			{
				GdiPlusImageCodec* same = nullptr;
				for (GdiPlusImageCodec* codec : codecs)
					if (isSame (codec->getFormat (), records[i].FormatID))
					{
						same = codec;
						break;
					}
				if (same)
				{
					same->setEncoder (records[i].Clsid);
					continue;
				}
			}
			auto* codec = new (std::nothrow) GdiPlusImageCodec (records[i], encoders);
			if (codec)
				codecs.push_back (codec);
		}
	};
	// Decoders must come first: only encoder records look for an existing codec to join.
	readRecords (false);
	readRecords (true);
	if (codecs.empty ())
		return kResultFalse;
	for (GdiPlusImageCodec* codec : codecs)
	{
		IImageCodec* entry = codec;
		// A successful add passes the codec's reference to the list; a refused codec is released
		// here.
		if (!list->add (entry))
			codec->release ();
	}
	return kResultOk;
}

IPlatformBitmap* GdiPlusBitmapFactory::loadBitmapFromResource (HINSTANCE module, const char16* name)
{
	Gdiplus::GpBitmap* bitmap = nullptr;
	Gdiplus::GpStatus status = Gp::GdipCreateBitmapFromResource (module, asWCHAR (name), &bitmap);
	return adopt (status, bitmap);
}

IPlatformBitmap* GdiPlusBitmapFactory::createBitmapFromIcon (HICON icon)
{
	Gdiplus::GpBitmap* bitmap = nullptr;
	Gdiplus::GpStatus status = Gp::GdipCreateBitmapFromHICON (icon, &bitmap);
	return adopt (status, bitmap);
}

// The handle remains the caller's and must not be selected into a device context during the call.
IPlatformBitmap* GdiPlusBitmapFactory::createBitmapFromHandle (HBITMAP handle)
{
	Gdiplus::GpBitmap* bitmap = nullptr;
	Gdiplus::GpStatus status = Gp::GdipCreateBitmapFromHBITMAP (handle, nullptr, &bitmap);
	return adopt (status, bitmap);
}

IPlatformBitmap* GdiPlusBitmapFactory::createBitmapFromScreen (const double /*rect*/[4])
{
	return nullptr;
}

// Makes a new GDI bitmap from the pixels, which is why the caller has to delete it. mustDelete may
// be null. It is already true when the conversion fails, so callers test the handle as well.
HBITMAP GdiPlusBitmapFactory::getBitmapHandle (IPlatformBitmap* bitmap, bool* mustDelete)
{
	GdiPlusBitmap* gdiplusBitmap = gdiPlusObjectOf<GdiPlusBitmap> (bitmap);
	if (!gdiplusBitmap || !gdiplusBitmap->getImage ())
		return nullptr;
	if (mustDelete)
		*mustDelete = true;
	HBITMAP handle = nullptr;
	if (Gp::GdipCreateHBITMAPFromBitmap (gdiplusBitmap->getImage (), &handle, 0) != Gdiplus::Ok)
		return nullptr;
	return handle;
}

//------------------------------------------------------------------------------
// GdiPlusImageCodec

GdiPlusImageCodec::GdiPlusImageCodec (const Gdiplus::ImageCodecInfo& record, bool asEncoder)
: format (record.FormatID), name (asChar16 (record.FormatDescription))
{
	if (asEncoder)
		encoder = record.Clsid;
	else
		decoder = record.Clsid;
	// "*.JPG;*.JPEG" gives jpg and jpeg.
	const char16* patterns = asChar16 (record.FilenameExtension);
	// A codec without patterns is still listed, with no extensions.
	if (!patterns)
		return;
	String piece;
	for (const char16* c = patterns;; c++)
	{
		// The final zero closes the last pattern just as a semicolon closes the others, so the end
		// is tested after the piece is stored.
		if (*c == u';' || *c == 0)
		{
			piece.toLower ();
			extensions.push_back (piece);
			piece = String ();
			if (*c == 0)
				break;
		}
		else if (*c != u'*' && *c != u'.')
		{
			// The unit is made into a zero-terminated string of its own for append.
			char16 unit[2] = {*c, 0};
			piece.append (unit);
		}
	}
}

tresult GdiPlusImageCodec::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IImageCodec::iid == iid)
	{
		addRef ();
		*obj = static_cast<IImageCodec*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusImageCodec::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusImageCodec::release ()
{
	return FObject::release ();
}

const char16* GdiPlusImageCodec::getName ()
{
	return name.text16 ();
}

int32 GdiPlusImageCodec::countExtensions ()
{
	return int32 (extensions.size ());
}

const char16* GdiPlusImageCodec::getExtension (int32 index)
{
	if (index < 0 || size_t (index) >= extensions.size ())
		return nullptr;
	return extensions[size_t (index)].text16 ();
}

const char16* GdiPlusImageCodec::getContentType ()
{
	return nullptr;
}

// A class id that is all zero counts as absent, here and in canEncode.
bool GdiPlusImageCodec::canDecode ()
{
	return !isZero (decoder);
}

bool GdiPlusImageCodec::canEncode ()
{
	return !isZero (encoder);
}

// Each call gives a new encoder with its own list of frames, owned by the caller. Null for a codec
// that only decodes.
IImageEncoder* GdiPlusImageCodec::createEncoder ()
{
	if (!canEncode ())
		return nullptr;
	return new (std::nothrow) GdiPlusImageEncoder (encoder);
}

//------------------------------------------------------------------------------
// GdiPlusImageEncoder

GdiPlusImageEncoder::GdiPlusImageEncoder (const CLSID& encoder) : encoder (encoder) {}

GdiPlusImageEncoder::~GdiPlusImageEncoder ()
{
	clear ();
}

tresult GdiPlusImageEncoder::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IImageEncoder::iid == iid)
	{
		addRef ();
		*obj = static_cast<IImageEncoder*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusImageEncoder::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusImageEncoder::release ()
{
	return FObject::release ();
}

// Gives back the references that setBitmap took. writeTo comes through here on each of its ways
// out, so frames never carry over into the next file.
void GdiPlusImageEncoder::clear ()
{
	// The options go first, then the frames they were given with.
	for (FUnknown* option : options)
		if (option)
			option->release ();
	options.clear ();
	for (GdiPlusBitmap* image : images)
		image->release ();
	images.clear ();
}

tresult GdiPlusImageEncoder::setEncoderOptions (FUnknown* /*options*/)
{
	return kNotImplemented;
}

// Appends a frame rather than replacing one: a second call makes the output a multi-frame image.
// The frame and its option are retained until clear; the option may be null.
tresult GdiPlusImageEncoder::setBitmap (IPlatformBitmap* bitmap, FUnknown* option)
{
	GdiPlusBitmap* image = gdiPlusObjectOf<GdiPlusBitmap> (bitmap);
	if (image && image->getImage ())
		image->addRef ();
	else
	{
		image = nullptr;
		void* obj = nullptr;
		FObject* object = nullptr;
		if (bitmap && bitmap->queryInterface (FObject::iid, &obj) == kResultOk && obj)
		{
			object = static_cast<FObject*> (obj);
			// The object is needed only for the class test below, and the caller's bitmap keeps it
			// alive.
			object->release ();
		}
		// The other engine's class is recognised by its name; any further kind of bitmap is
		// refused.
		if (!object || !object->isA ("GdiBitmap"))
			return kInvalidArgument;
		// A GDI bitmap comes over through its bitmap handle, which its own
		// engine's factory hands out.
		HBITMAP handle = nullptr;
		bool mustDelete = false;
		INativeBitmapFactory* native = nullptr;
		IGraphicsFactory* factory = getGraphicsFactory (false);
		IBitmapFactory* bitmapFactory = factory ? factory->getBitmapFactory () : nullptr;
		if (bitmapFactory
		    && bitmapFactory->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) == kResultOk
		    && native)
		{
			handle = native->getBitmapHandle (bitmap, &mustDelete);
			native->release ();
		}
		Gdiplus::GpBitmap* converted = nullptr;
		if (handle)
			Gp::GdipCreateBitmapFromHBITMAP (handle, nullptr, &converted);
		// The handle can belong to the bitmap itself, so it is deleted only when the factory says
		// so, and only after the conversion has read it.
		if (handle && mustDelete)
			DeleteObject (handle);
		if (!converted)
			return kResultFailed;
		// The new wrapper's first reference goes into the list, matching the addRef in the branch
		// above.
		image = new (std::nothrow) GdiPlusBitmap (converted);
		if (!image)
		{
			Gp::GdipDisposeImage (converted);
			return kResultFailed;
		}
	}
	images.push_back (image);
	if (option)
		option->addRef ();
	// A null option is stored too, so that options and images keep the same indexes.
	options.push_back (option);
	return kResultOk;
}

tresult GdiPlusImageEncoder::writeTo (FStream* stream)
{
	// Even a call that cannot write drops the collected frames.
	if (!stream || images.empty ())
	{
		clear ();
		return kResultFalse;
	}
	auto* wrapper = new (std::nothrow) IStreamWrapper (stream);
	if (!wrapper)
	{
		clear ();
		return kResultFalse;
	}
	Gdiplus::GpStatus status = Gdiplus::Ok;
	Gdiplus::GpImage* first = images.front ()->getImage ();
	// A single frame needs no parameters; several are chained onto the first image, which carries
	// the whole save.
	if (images.size () == 1)
		status = Gp::GdipSaveImageToStream (first, wrapper, &encoder, nullptr);
	else
	{
		ULONG flag = Gdiplus::EncoderValueMultiFrame;
		Gdiplus::EncoderParameters parameters {};
		parameters.Count = 1;
		parameters.Parameter[0].Guid = Gdiplus::EncoderSaveFlag;
		parameters.Parameter[0].NumberOfValues = 1;
		parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
		// The parameter points at flag, so changing flag between the calls below changes what the
		// same parameters say. Three frames take one save with MultiFrame, two adds with
		// FrameDimensionPage and a closing Flush.
		parameters.Parameter[0].Value = &flag;
		status = Gp::GdipSaveImageToStream (first, wrapper, &encoder, &parameters);
		flag = Gdiplus::EncoderValueFrameDimensionPage;
		for (size_t i = 1; i < images.size (); i++)
			status = Gp::GdipSaveAddImage (first, images[i]->getImage (), &parameters);
		flag = Gdiplus::EncoderValueFlush;
		status = Gp::GdipSaveAdd (first, &parameters);
	}
	// The frames have to live until the last GDI+ call, since first points into one of them.
	clear ();
	wrapper->Release ();
	return status == Gdiplus::Ok ? kResultOk : kResultFalse;
}
