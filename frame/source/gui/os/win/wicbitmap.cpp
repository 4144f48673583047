/*
 * Keeps images in WIC bitmaps and passes them between files, streams, GDI, Direct2D devices and
 * image encoders. The factory decodes or creates a WIC bitmap and wraps it in a WICBitmap, which
 * makes a Direct2D copy per device when asked and forgets those copies once its pixels are
 * converted or locked. Codecs pair WIC's decoder and encoder information and create the encoders,
 * which collect references to frames and write them in one go. WIC work starts from the factory of
 * the loaded Direct2D library, so without that library loading and creating give null. References
 * from WIC are owned by the wrapper that receives them.
 */
#include "gui/os/win/wicbitmap.h"

#include "base/fstreamadapter.h"
#include "base/fwidechar.h"
#include "base/tcontainer.h"
#include "gui/os/win/d2ddrawdevice.h"
#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/platformglobals.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"

#include <d2d1.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

IWICImagingFactory* wicFactory ()
{
	// Asked anew for each operation instead of being kept, so a library that is no longer loaded
	// shows up as null and callers give up before touching WIC.
	return Graphics::isD2DLoaded () ? Graphics::d2dLibrary ().wicFactory : nullptr;
}

// The device pixel format: 32-bit premultiplied BGRA.
const GUID& devicePixelFormat ()
{
	return GUID_WICPixelFormat32bppPBGRA;
}

// A converter from the source to the format, initialised; null when WIC refuses.
IWICFormatConverter* newConverter (IWICBitmapSource* source, const GUID& format)
{
	IWICImagingFactory* factory = wicFactory ();
	IWICFormatConverter* converter = nullptr;
	if (!factory || FAILED (factory->CreateFormatConverter (&converter)) || !converter)
		return nullptr;
	// The converter is a view of the source: pixels are converted when something reads from it, so
	// the source must still be there at that moment. No palette is needed for these 32-bit
	// formats, hence the null.
	if (FAILED (converter->Initialize (source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
	                                   WICBitmapPaletteTypeMedianCut)))
		Graphics::releaseD2D (converter);
	return converter;
}

// Takes over the reference in every case: the new WICBitmap owns it, or it is released here when
// the allocation fails. Callers therefore don't release the bitmap afterwards, and may pass null.
IPlatformBitmap* adoptBitmap (IWICBitmap* bitmap)
{
	if (!bitmap)
		return nullptr;
	auto* result = new (std::nothrow) WICBitmap (bitmap);
	if (!result)
		Graphics::releaseD2D (bitmap);
	return result;
}

// A text that WIC hands out through a size query and a copy.
template <class Info>
String infoText (Info* info, HRESULT (Info::*get) (UINT, WCHAR*, UINT*))
{
	// The first call passes no buffer and just learns the length. A failure or a length of 0 gives
	// an empty String.
	UINT length = 0;
	if (!info || FAILED ((info->*get) (0, nullptr, &length)) || length == 0)
		return String ();
	// One unit more than WIC asked for, all zero, so the text is terminated whether or not the
	// reported length counts the terminator.
	std::vector<char16> buffer (length + 1, 0);
	if (FAILED ((info->*get) (length, asWCHAR (buffer.data ()), &length)))
		return String ();
	return String (buffer.data ());
}

} // namespace

//------------------------------------------------------------------------------
// D2D1BitmapLink

D2D1BitmapLink::~D2D1BitmapLink ()
{
	Graphics::releaseD2D (bitmap);
}

//------------------------------------------------------------------------------
// WICBitmap

WICBitmap::WICBitmap (IWICBitmap* bitmap): bitmap (bitmap) {}

WICBitmap::~WICBitmap ()
{
	// Must come before the object goes: each linked device has this bitmap on its list and would
	// be left with a dangling pointer.
	dropLinks ();
	Graphics::releaseD2D (bitmap);
}

tresult WICBitmap::queryInterface (const uint8* iid, void** obj)
{
	// The cast matters because the class has two bases: the interface part lies at another address
	// than the FObject part. A null iid is left to FObject.
	if (iid && IPlatformBitmap::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlatformBitmap*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Both bases declare addRef and release; forwarding them to FObject gives the object a single
// count, whichever interface the caller holds.
uint32 WICBitmap::addRef ()
{
	return FObject::addRef ();
}

uint32 WICBitmap::release ()
{
	return FObject::release ();
}

double* WICBitmap::getSize (double size[2])
{
	// Cleared first, so a failed query leaves 0 by 0. The result is the caller's own array, in
	// pixels.
	size[0] = size[1] = 0;
	UINT width = 0, height = 0;
	if (bitmap && Graphics::isD2DLoaded () && SUCCEEDED (bitmap->GetSize (&width, &height)))
	{
		size[0] = width;
		size[1] = height;
	}
	return size;
}

bool WICBitmap::convertTo (const GUID& format)
{
	if (!wicFactory () || !bitmap)
		return false;
	GUID current {};
	// A bitmap already in the wanted format keeps its object and its device bitmaps; nothing is
	// dropped for a conversion that changes nothing.
	if (FAILED (bitmap->GetPixelFormat (&current)) || IsEqualGUID (current, format))
		return true;
	IWICImagingFactory* factory = wicFactory ();
	IWICFormatConverter* converter = nullptr;
	if (FAILED (factory->CreateFormatConverter (&converter)) || !converter)
		return true;
	IWICBitmap* converted = nullptr;
	// WICBitmapCacheOnLoad makes WIC read all pixels through the converter right here. The new
	// bitmap thus no longer depends on the converter or on the old bitmap, and both can be
	// released.
	bool done = SUCCEEDED (converter->Initialize (bitmap, format, WICBitmapDitherTypeNone, nullptr, 0.0,
	                                              WICBitmapPaletteTypeMedianCut))
	            && SUCCEEDED (factory->CreateBitmapFromSource (converter, WICBitmapCacheOnLoad, &converted))
	            && converted;
	Graphics::releaseD2D (converter);
	if (!done)
		return false;
	// The old bitmap is given up only once the new one exists, so a failed conversion leaves the
	// pixels and the links as they were. Pointers from an earlier getBitmap are stale from here
	// on.
	Graphics::releaseD2D (bitmap);
	bitmap = converted;
	dropLinks ();
	return true;
}

void WICBitmap::dropLinks ()
{
	for (D2D1BitmapLink* link : links)
	{
		// The device pointer in a link is not a held reference. It is valid here because a device
		// that goes away is expected to call removeLink first.
		link->device->removeBitmap (this);
		link->release ();
	}
	links.clear ();
}

// The result is borrowed: the link owns it, and it dies with dropLinks, removeLink or a
// conversion. Callers should fetch it again for each use instead of keeping it.
ID2D1Bitmap* WICBitmap::getDeviceBitmap (D2DDrawDevice* device)
{
	for (D2D1BitmapLink* link : links)
		if (link->device == device)
			return link->bitmap;
	// Needed for the first link only. Links are made after this step, and a conversion to another
	// format drops them, so while one exists the pixels need no further conversion.
	if (links.empty () && !convertTo (devicePixelFormat ()))
		return nullptr;
	ID2D1RenderTarget* target = device->getRenderTarget ();
	if (!bitmap || !target || !Graphics::isD2DLoaded ())
		return nullptr;
	ID2D1Bitmap* made = nullptr;
	if (FAILED (target->CreateBitmapFromWicBitmap (bitmap, nullptr, &made)) || !made)
		return nullptr;
	auto* link = new (std::nothrow) D2D1BitmapLink (made, device);
	if (!link)
	{
		// No link took over the Direct2D bitmap, so it is released here, before the device has
		// heard of this bitmap.
		Graphics::releaseD2D (made);
		return nullptr;
	}
	// Listed only with a link, so that dropping the links always unlists it.
	device->addBitmap (this);
	links.push_back (link);
	return made;
}

// The WIC pixels and the links of other devices stay, so drawing on those goes on without a new
// upload. The loop stops at the first match because getDeviceBitmap makes no second link for a
// device.
void WICBitmap::removeLink (D2DDrawDevice* device)
{
	device->removeBitmap (this);
	for (auto it = links.begin (); it != links.end (); ++it)
		if ((*it)->device == device)
		{
			(*it)->release ();
			links.erase (it);
			return;
		}
}

IBitmapAccessor* WICBitmap::openAccessor (uint32 mode)
{
	// Dropped even if no conversion follows: the caller may write through the lock, and the device
	// copies would go on showing the old pixels. The next getDeviceBitmap makes a fresh one.
	dropLinks ();
	// Bit 1 of the mode asks for premultiplied pixels, bit 2 for write access. Mode 0 reads
	// straight BGRA, mode 3 reads and writes premultiplied BGRA. The converted format stays with
	// the bitmap after the accessor is gone.
	if (!convertTo ((mode & 1) ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA) || !bitmap)
		return nullptr;
	UINT width = 0, height = 0;
	if (FAILED (bitmap->GetSize (&width, &height)))
		return nullptr;
	WICRect whole {0, 0, INT (width), INT (height)};
	DWORD flags = WICBitmapLockRead | ((mode & 2) ? WICBitmapLockWrite : 0);
	IWICBitmapLock* lock = nullptr;
	if (FAILED (bitmap->Lock (&whole, flags, &lock)) || !lock)
		return nullptr;
	auto* accessor = new (std::nothrow) WICBitmapAccessor (lock);
	if (!accessor)
	{
		Graphics::releaseD2D (lock);
		return nullptr;
	}
	// The constructor can't report failure, so a missing data pointer is the sign of it. Releasing
	// the accessor also releases the lock it has taken over, which is why the lock isn't released
	// separately here.
	if (!accessor->getData ())
	{
		accessor->release ();
		return nullptr;
	}
	return accessor;
}

//------------------------------------------------------------------------------
// WICBitmapAccessor

WICBitmapAccessor::WICBitmapAccessor (IWICBitmapLock* lock): lock (lock)
{
	UINT rowBytes = 0;
	// Each early return leaves data null, which makes openAccessor give up and getRowAddress
	// answer null.
	if (!lock || !Graphics::isD2DLoaded () || FAILED (lock->GetStride (&rowBytes)))
		return;
	stride = rowBytes;
	UINT bytes = 0;
	BYTE* pointer = nullptr;
	if (FAILED (lock->GetDataPointer (&bytes, &pointer)))
		return;
	size = bytes;
	data = pointer;
}

WICBitmapAccessor::~WICBitmapAccessor ()
{
	Graphics::releaseD2D (lock);
}

tresult WICBitmapAccessor::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IBitmapAccessor::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapAccessor*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 WICBitmapAccessor::addRef ()
{
	return FObject::addRef ();
}

uint32 WICBitmapAccessor::release ()
{
	return FObject::release ();
}

int32 WICBitmapAccessor::getPixelFormat ()
{
	// The same value for premultiplied and straight pixels: the caller has to remember which of
	// the two it asked for in openAccessor.
	return 3;
}

int32 WICBitmapAccessor::getRowBytes ()
{
	return int32 (stride);
}

void* WICBitmapAccessor::getRowAddress (int32 y)
{
	// A negative row, or one whose offset reaches past the buffer, has no address.
	if (y < 0 || !data)
		return nullptr;
	// Multiplied in 64 bits so that a large row can't wrap around to a valid offset. With a stride
	// of 16 and a size of 64, row 3 starts at 48 and is given out, while row 4 starts at 64 and is
	// not.
	uint64 offset = uint64 (stride) * uint64 (y);
	if (offset >= size)
		return nullptr;
	return data + offset;
}

//------------------------------------------------------------------------------
// WICBitmapFactory

tresult WICBitmapFactory::queryInterface (const uint8* iid, void** obj)
{
	// One pointer serves both interface ids, as the native interface is also used as the plain
	// IBitmapFactory.
	if (iid && (INativeBitmapFactory::iid == iid || IBitmapFactory::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeBitmapFactory*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 WICBitmapFactory::addRef ()
{
	return FObject::addRef ();
}

uint32 WICBitmapFactory::release ()
{
	return FObject::release ();
}

// Borrows the frame; the caller still releases it. The pixels are read in full before the return,
// so the frame, its decoder and the file or stream behind them may go right after.
IPlatformBitmap* WICBitmapFactory::decode (IWICBitmapSource* frame)
{
	IWICImagingFactory* factory = wicFactory ();
	IWICFormatConverter* converter = factory ? newConverter (frame, devicePixelFormat ()) : nullptr;
	if (!converter)
		return nullptr;
	IWICBitmap* bitmap = nullptr;
	if (FAILED (factory->CreateBitmapFromSource (converter, WICBitmapCacheOnLoad, &bitmap)))
		bitmap = nullptr;
	Graphics::releaseD2D (converter);
	return adoptBitmap (bitmap);
}

IPlatformBitmap* WICBitmapFactory::loadBitmap (FUnknown* location)
{
	IWICImagingFactory* factory = wicFactory ();
	if (!factory)
		return nullptr;
	// Zero-filled, so a getNativePath that writes nothing leaves an empty path, which is refused
	// below.
	char16 path[IPath::kTextBufferSize] = {};
	if (FNPath* native = FNPath::cast (location))
		native->getNativePath (path);
	else
	{
		// Any other location has to offer IPath. The reference from queryInterface is needed just
		// for the one getPath call and is given back before the result is looked at.
		IPath* table = nullptr;
		if (!location || location->queryInterface (IPath::iid, reinterpret_cast<void**> (&table)) != kResultOk || !table)
			return nullptr;
		tresult result = table->getPath (path);
		table->release ();
		if (result != kResultOk)
			return nullptr;
	}
	// The native path is at most 260 units: a longer one is no path at all,
	// not the file its first 259 units would name.
	if (path[0] == 0 || std::char_traits<char16>::length (path) >= size_t (FNPath::kMaxPath))
		return nullptr;
	IWICBitmapDecoder* decoder = nullptr;
	if (FAILED (factory->CreateDecoderFromFilename (asWCHAR (path), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnLoad,
	                                                &decoder))
	    || !decoder)
		return nullptr;
	IWICBitmapFrameDecode* frame = nullptr;
	IPlatformBitmap* result = nullptr;
	// Of an image with several frames, such as an animated GIF, just the first is loaded.
	if (SUCCEEDED (decoder->GetFrame (0, &frame)) && frame)
		result = decode (frame);
	Graphics::releaseD2D (frame);
	Graphics::releaseD2D (decoder);
	return result;
}

IPlatformBitmap* WICBitmapFactory::loadBitmapFromStream (FStream* stream)
{
	IWICImagingFactory* factory = wicFactory ();
	if (!factory || !stream)
		return nullptr;
	auto* wrapper = new (std::nothrow) IStreamWrapper (stream);
	if (!wrapper)
		return nullptr;
	IWICBitmapDecoder* decoder = nullptr;
	IPlatformBitmap* result = nullptr;
	if (SUCCEEDED (factory->CreateDecoderFromStream (wrapper, nullptr, WICDecodeMetadataCacheOnLoad, &decoder))
	    && decoder)
	{
		IWICBitmapFrameDecode* frame = nullptr;
		if (SUCCEEDED (decoder->GetFrame (0, &frame)) && frame)
			result = decode (frame);
		Graphics::releaseD2D (frame);
	}
	Graphics::releaseD2D (decoder);
	// Our own reference to the wrapper goes last, after the frame and the decoder that read
	// through it.
	wrapper->Release ();
	return result;
}

IPlatformBitmap* WICBitmapFactory::createBitmap (const double size[2])
{
	IWICImagingFactory* factory = wicFactory ();
	// Also refuses NaN and the sizes (+inf, 2^32) that UINT cannot take.
	if (!factory || !size || !(size[0] >= 0 && size[1] >= 0 && size[0] <= INT32_MAX && size[1] <= INT32_MAX))
		return nullptr;
	IWICBitmap* bitmap = nullptr;
	// Fractions are cut off: 10.9 by 20.5 makes a bitmap of 10 by 20. Whether a side of 0 is
	// accepted is left to WIC.
	if (FAILED (factory->CreateBitmap (UINT (size[0]), UINT (size[1]), devicePixelFormat (), WICBitmapCacheOnLoad,
	                                   &bitmap)))
		return nullptr;
	return adoptBitmap (bitmap);
}

tresult WICBitmapFactory::fillImageCodecList (TContainer<IImageCodec*>* list)
{
	if (!list)
		return kInvalidArgument;
	IWICImagingFactory* factory = wicFactory ();
	if (!factory)
		return kResultFalse;
	std::vector<WICCodec*> codecs;
	// Decoders must come first: the encoder pass looks for its partner among the entries they
	// made. A PNG encoder then joins the PNG decoder's entry, which can both read and write.
	for (DWORD type : {DWORD (WICDecoder), DWORD (WICEncoder)})
	{
		IEnumUnknown* components = nullptr;
		if (FAILED (factory->CreateComponentEnumerator (type, WICComponentEnumerateDefault, &components))
		    || !components)
			continue;
		components->Reset ();
		IUnknown* component = nullptr;
		ULONG fetched = 0;
		while (components->Next (1, &component, &fetched) == S_OK && fetched == 1 && component)
		{
			if (type == WICDecoder)
			{
				IWICBitmapDecoderInfo* info = nullptr;
				if (SUCCEEDED (component->QueryInterface (IID_IWICBitmapDecoderInfo, reinterpret_cast<void**> (&info)))
				    && info)
				{
					if (auto* codec = new (std::nothrow) WICCodec (info, nullptr))
						codecs.push_back (codec);
					// The codec added a reference of its own, so the one from QueryInterface is
					// given back, also when the allocation failed.
					Graphics::releaseD2D (info);
				}
			}
			else
			{
				IWICBitmapEncoderInfo* info = nullptr;
				if (SUCCEEDED (component->QueryInterface (IID_IWICBitmapEncoderInfo, reinterpret_cast<void**> (&info)))
				    && info)
				{
					GUID container {};
					info->GetContainerFormat (&container);
					WICCodec* match = nullptr;
					for (WICCodec* codec : codecs)
					{
						GUID decoded {};
						// Entries that already have an encoder are passed over. A second encoder
						// for the same container thus doesn't replace the first: it goes to
						// another free decoder entry or gets one of its own.
						if (codec->getDecoderInfo () && !codec->getEncoderInfo ()
						    && SUCCEEDED (codec->getDecoderInfo ()->GetContainerFormat (&decoded))
						    && IsEqualGUID (decoded, container))
						{
							match = codec;
							break;
						}
					}
					if (match)
						match->setEncoderInfo (info);
					else if (auto* codec = new (std::nothrow) WICCodec (nullptr, info))
						codecs.push_back (codec);
					Graphics::releaseD2D (info);
				}
			}
			Graphics::releaseD2D (component);
		}
		Graphics::releaseD2D (components);
	}
	if (codecs.empty ())
		return kResultFalse;
	for (WICCodec* codec : codecs)
	{
		IImageCodec* entry = codec;
		// The creation reference stays with the list. An entry the list refuses has no other owner
		// and is released here.
		if (!list->add (entry))
			codec->release ();
	}
	return kResultOk;
}

IPlatformBitmap* WICBitmapFactory::loadBitmapFromResource (HINSTANCE module, const char16* name)
{
	HBITMAP handle = LoadBitmapW (module, asWCHAR (name));
	if (!handle)
		return nullptr;
	IPlatformBitmap* result = createBitmapFromHandle (handle);
	// WIC has copied the pixels by now, so the GDI bitmap loaded above can be deleted, whether or
	// not the copy succeeded.
	DeleteObject (handle);
	return result;
}

IPlatformBitmap* WICBitmapFactory::createBitmapFromIcon (HICON icon)
{
	IWICImagingFactory* factory = wicFactory ();
	IWICBitmap* bitmap = nullptr;
	if (!factory || FAILED (factory->CreateBitmapFromHICON (icon, &bitmap)))
		return nullptr;
	return adoptBitmap (bitmap);
}

IPlatformBitmap* WICBitmapFactory::createBitmapFromHandle (HBITMAP handle)
{
	IWICImagingFactory* factory = wicFactory ();
	IWICBitmap* bitmap = nullptr;
	// The alpha bytes are ignored because GDI drawing commonly leaves them at 0, and read as alpha
	// that would make the whole picture transparent.
	if (!factory || FAILED (factory->CreateBitmapFromHBITMAP (handle, nullptr, WICBitmapIgnoreAlpha, &bitmap)))
		return nullptr;
	return adoptBitmap (bitmap);
}

IPlatformBitmap* WICBitmapFactory::createBitmapFromScreen (const double* /*rect*/)
{
	return nullptr;
}

HBITMAP WICBitmapFactory::getBitmapHandle (IPlatformBitmap* platformBitmap, bool* mustDelete)
{
	auto* bitmap = d2dObjectOf<WICBitmap> (platformBitmap);
	// This converts the caller's bitmap itself, not a copy: it holds straight BGRA afterwards and
	// its device bitmaps are gone. The next getDeviceBitmap converts it back to premultiplied.
	if (!bitmap || !bitmap->convertTo (GUID_WICPixelFormat32bppBGRA) || !bitmap->getBitmap ())
		return nullptr;
	UINT width = 0, height = 0;
	if (FAILED (bitmap->getBitmap ()->GetSize (&width, &height)))
		return nullptr;
	// In 64 bits: the stride and the byte count that CopyPixels takes must fit 32.
	const uint64 stride = uint64 (width) * 4;
	// A bitmap of 30000 by 30000 needs 120000 * 30000 = 3600000000 bytes and still fits; one of
	// 40000 by 40000 needs 6400000000 and is refused.
	const uint64 bytes = stride * height;
	if (width > INT32_MAX || height > INT32_MAX || bytes > UINT32_MAX)
		return nullptr;
	BITMAPINFO info {};
	info.bmiHeader.biSize = 40;
	info.bmiHeader.biWidth = LONG (width);
	// A negative height makes the section top-down, so its first row in memory is the top one, the
	// order in which CopyPixels writes. Four bytes per pixel also meet the section's 32-bit row
	// alignment without padding.
	info.bmiHeader.biHeight = -LONG (height);
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	info.bmiHeader.biCompression = BI_RGB;
	HDC screen = GetDC (nullptr);
	void* bits = nullptr;
	HBITMAP section = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	if (screen)
		ReleaseDC (nullptr, screen);
	if (section && bits)
	{
		bitmap->getBitmap ()->CopyPixels (nullptr, UINT (stride), UINT (bytes), static_cast<BYTE*> (bits));
		GdiFlush ();
	}
	if (mustDelete)
		*mustDelete = true;
	return section;
}

//------------------------------------------------------------------------------
// WICCodec

WICCodec::WICCodec (IWICBitmapDecoderInfo* decoder, IWICBitmapEncoderInfo* encoder)
: decoder (decoder), encoder (encoder)
{
	// With both given, the decoder names the codec. An encoder set later by setEncoderInfo changes
	// neither the name nor the extensions.
	IWICBitmapCodecInfo* info = decoder ? static_cast<IWICBitmapCodecInfo*> (decoder) : encoder;
	if (decoder)
		decoder->AddRef ();
	if (encoder)
		encoder->AddRef ();
	if (!info)
		return;
	// The template argument is spelled out because the getter belongs to a base interface of info,
	// and deducing Info from both arguments would give two different types.
	name = displayName (infoText<IWICComponentInfo> (info, &IWICComponentInfo::GetFriendlyName).text16 ());
	extensions = splitExtensions (infoText<IWICBitmapCodecInfo> (info, &IWICBitmapCodecInfo::GetFileExtensions).text16 ());
}

WICCodec::~WICCodec ()
{
	Graphics::releaseD2D (decoder);
	Graphics::releaseD2D (encoder);
}

tresult WICCodec::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IImageCodec::iid == iid)
	{
		addRef ();
		*obj = static_cast<IImageCodec*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 WICCodec::addRef ()
{
	return FObject::addRef ();
}

uint32 WICCodec::release ()
{
	return FObject::release ();
}

String WICCodec::displayName (const char16* friendlyName)
{
	String text (friendlyName ? friendlyName : u"");
	ConstString whole (text.text16 ());
	int32 at = whole.findNext (0, ConstString ("encoder"), -1, kCaseInsensitive);
	if (at < 0)
		at = whole.findNext (0, ConstString ("decoder"), -1, kCaseInsensitive);
	// At the very start the word is the whole name.
	if (at > 0)
		text.remove (uint32 (at - 1));
	return text;
}

std::vector<String> WICCodec::splitExtensions (const char16* list)
{
	std::vector<String> result;
	if (!list)
		return result;
	String item;
	for (const char16* c = list;; c++)
	{
		// The terminator ends an item just as a comma does, so the last extension isn't lost. An
		// empty list therefore gives one empty item, and a null list gives none.
		if (*c == u',' || *c == 0)
		{
			result.push_back (item);
			item = String ();
			if (*c == 0)
				break;
		}
		else if (*c != u'*' && *c != u'.')
			item.append (*c);
	}
	return result;
}

void WICCodec::setEncoderInfo (IWICBitmapEncoderInfo* info)
{
	// The new reference is added before the old one is released, so setting the same information
	// again can't destroy it in between.
	if (info)
		info->AddRef ();
	Graphics::releaseD2D (encoder);
	encoder = info;
}

const char16* WICCodec::getName ()
{
	return name.text16 ();
}

int32 WICCodec::countExtensions ()
{
	return int32 (extensions.size ());
}

const char16* WICCodec::getExtension (int32 index)
{
	if (index < 0 || size_t (index) >= extensions.size ())
		return nullptr;
	return extensions[size_t (index)].text16 ();
}

const char16* WICCodec::getContentType ()
{
	return nullptr;
}

bool WICCodec::canDecode ()
{
	return decoder != nullptr;
}

bool WICCodec::canEncode ()
{
	return encoder != nullptr;
}

IImageEncoder* WICCodec::createEncoder ()
{
	if (!encoder || !Graphics::isD2DLoaded ())
		return nullptr;
	IWICBitmapEncoder* made = nullptr;
	// Each call makes a separate WIC encoder, as one can write a single image. The WICImageEncoder
	// takes over the reference.
	if (FAILED (encoder->CreateInstance (&made)) || !made)
		return nullptr;
	auto* result = new (std::nothrow) WICImageEncoder (made);
	if (!result)
		Graphics::releaseD2D (made);
	return result;
}

//------------------------------------------------------------------------------
// WICImageEncoder

WICImageEncoder::WICImageEncoder (IWICBitmapEncoder* encoder): encoder (encoder) {}

WICImageEncoder::~WICImageEncoder ()
{
	clear ();
	Graphics::releaseD2D (encoder);
}

tresult WICImageEncoder::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IImageEncoder::iid == iid)
	{
		addRef ();
		*obj = static_cast<IImageEncoder*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 WICImageEncoder::addRef ()
{
	return FObject::addRef ();
}

uint32 WICImageEncoder::release ()
{
	return FObject::release ();
}

void WICImageEncoder::clear ()
{
	for (FUnknown* option : options)
		if (option)
			option->release ();
	options.clear ();
	// Entries can't be null here, unlike the options above: setBitmap refuses a bitmap it can't
	// use.
	for (WICBitmap* frame : frames)
		frame->release ();
	frames.clear ();
}

tresult WICImageEncoder::setEncoderOptions (FUnknown* /*options*/)
{
	return kNotImplemented;
}

tresult WICImageEncoder::setBitmap (IPlatformBitmap* bitmap, FUnknown* option)
{
	WICBitmap* frame = d2dObjectOf<WICBitmap> (bitmap);
	if (!frame || !frame->getBitmap ())
		return kInvalidArgument;
	// Holds the bitmap, not a copy of its pixels: changes made to it before writeTo end up in the
	// written image.
	frame->addRef ();
	frames.push_back (frame);
	if (option)
		option->addRef ();
	// A missing option is stored as null to keep both lists the same length, since writeTo reads
	// them by the same index.
	options.push_back (option);
	return kResultOk;
}

tresult WICImageEncoder::writeTo (FStream* stream)
{
	IStreamWrapper* wrapper = stream ? new (std::nothrow) IStreamWrapper (stream) : nullptr;
	bool written = false;
	// Without a stream, an encoder or the library nothing has begun. The encoder is then kept for
	// another try, though the collected frames are dropped all the same.
	bool begun = wrapper && encoder && Graphics::isD2DLoaded ();
	if (begun && SUCCEEDED (encoder->Initialize (wrapper, WICBitmapEncoderNoCache)))
	{
		// A file missing a frame is no success: any failed frame keeps the
		// image from being committed.
		bool framesWritten = true;
		for (size_t i = 0; i < frames.size (); i++)
		{
			IWICBitmapFrameEncode* frame = nullptr;
			IPropertyBag2* bag = nullptr;
			// WIC demands this order for a frame: create, initialise, write the pixels, commit.
			// The first failure skips the rest, and the pointers still null are released
			// harmlessly below.
			bool done = SUCCEEDED (encoder->CreateNewFrame (&frame, options[i] ? &bag : nullptr)) && frame
			            && SUCCEEDED (frame->Initialize (bag))
			            && SUCCEEDED (frame->WriteSource (frames[i]->getBitmap (), nullptr))
			            && SUCCEEDED (frame->Commit ());
			framesWritten = framesWritten && done;
			Graphics::releaseD2D (frame);
			Graphics::releaseD2D (bag);
		}
		written = framesWritten && SUCCEEDED (encoder->Commit ());
	}
	clear ();
	// A WIC encoder writes once and holds the stream until it goes: the caller's
	// stream must be free when the call returns.
	if (begun)
		Graphics::releaseD2D (encoder);
	// Released after the encoder, which writes through the wrapper and may hold it until its own
	// end.
	if (wrapper)
		wrapper->Release ();
	return written ? kResultOk : kResultFalse;
}
