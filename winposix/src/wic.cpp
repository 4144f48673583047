// The Windows Imaging Component of the stand-in: bitmaps in memory, decoders
// and encoders on the stand-in's image codecs, format converters between the
// three 32-bit formats, and the component enumerator.

#include "wic.h"

#include "gdi.h"
#include "gdiplus_internal.h"
#include "image.h"

#include "windows.h"
#include "winposix/hostpath.h"
#include "winposix/testing.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>

namespace winposix::wic {

namespace {

// GUID_WICPixelFormat32bppPBGRA, whose definition the program supplies.
constexpr GUID kPBGRA = {0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x10}};

// Shared by the whole process and guarded by its own mutex, because encoders read the switches
// while a test may be setting them. The switches keep their values until a test sets them again.
struct TestControls
{
	std::mutex lock;
	bool encoderOnlyFormat = false;
	// Frame indexes start at 0, so -1 matches no frame and nothing fails.
	int failingFrame = -1;
	bool commitFails = false;
	int commits = 0;
};

TestControls& controls ()
{
	// Allocated once and never deleted, so encoders that are still in use while the process shuts
	// down find the mutex alive.
	static auto* c = new TestControls;
	return *c;
}

bool sameFormat (const GUID& a, const GUID& b)
{
	return IsEqualGUID (a, b);
}

// One pixel from one format into another.
void convertPixel (const uint8_t* in, const GUID& from, uint8_t* out, const GUID& to)
{
	// The input is read completely before anything is written, so in and out may be the same
	// pixel. FormatConverter::Initialize relies on this to convert in place.
	uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
	if (sameFormat (from, GUID_WICPixelFormat32bppBGR))
		a = 255;
	else if (sameFormat (from, kPBGRA) && !sameFormat (to, kPBGRA))
	{
		// Divides the alpha back out, rounding to nearest: b = 64 with a = 128 gives (16320 + 64)
		// / 128 = 128. A colour larger than its alpha is not valid premultiplied data and would
		// pass 255, as 200 with a = 100 gives 510, hence the clamp. At a = 255 the colours already
		// stand as they should, and at 0 no colour can be recovered, so black is used.
		if (a > 0 && a < 255)
		{
			b = (uint8_t) std::min (255, (b * 255 + a / 2) / a);
			g = (uint8_t) std::min (255, (g * 255 + a / 2) / a);
			r = (uint8_t) std::min (255, (r * 255 + a / 2) / a);
		}
		else if (a == 0)
			b = g = r = 0;
	}
	else if (!sameFormat (from, kPBGRA) && sameFormat (to, kPBGRA))
	{
		// Multiplies alpha in, rounded to nearest: 100 with a = 128 gives 12927 / 255 = 50. A BGR
		// source never gets here, but with its alpha set to 255 the multiplication would change
		// nothing.
		b = (uint8_t) ((b * a + 127) / 255);
		g = (uint8_t) ((g * a + 127) / 255);
		r = (uint8_t) ((r * a + 127) / 255);
	}
	// The fourth byte is unused in BGR. Filling it with 255 keeps the pixel opaque for code that
	// reads it as alpha. This has to come after the colour steps, which need the real alpha.
	if (sameFormat (to, GUID_WICPixelFormat32bppBGR))
		a = 255;
	out[0] = b, out[1] = g, out[2] = r, out[3] = a;
}

// The pixels of any source, as the stand-in's bitmaps hold them.
bool readSource (IWICBitmapSource* source, UINT& width, UINT& height, GUID& format, std::vector<uint8_t>& pixels)
{
	// The format is checked before the copy because the buffer below assumes four bytes a pixel.
	// The output arguments may already be changed when this returns false, so callers must not use
	// them then.
	if (!source || FAILED (source->GetSize (&width, &height)) || FAILED (source->GetPixelFormat (&format))
	    || !isSupportedFormat (format))
		return false;
	pixels.assign ((size_t) width * height * 4, 0);
	return SUCCEEDED (source->CopyPixels (nullptr, width * 4, (UINT) pixels.size (), pixels.data ()));
}

// A window onto the bitmap's own storage, not a copy: what is written through the data pointer is
// in the bitmap at once, and releasing the lock has nothing to write back.
class BitmapLock: public ComObject<IWICBitmapLock>
{
public:
	// The reference keeps the bitmap, and with it the pixel memory handed out by GetDataPointer,
	// alive for as long as the lock exists.
	BitmapLock (Bitmap* bitmap, WICRect rect): bitmap (bitmap), rect (rect) { bitmap->AddRef (); }
	~BitmapLock () override { bitmap->Release (); }

	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IWICBitmapLock}); }
	HRESULT GetSize (UINT* width, UINT* height) override
	{
		if (!width || !height)
			return E_INVALIDARG;
		*width = (UINT) rect.Width, *height = (UINT) rect.Height;
		return S_OK;
	}
	HRESULT GetStride (UINT* stride) override
	{
		if (!stride)
			return E_INVALIDARG;
		*stride = bitmap->width * 4;
		return S_OK;
	}
	HRESULT GetDataPointer (UINT* size, BYTE** data) override
	{
		if (!size || !data)
			return E_INVALIDARG;
		// The stride is that of the whole bitmap, so the size counts full rows except for the
		// last, which ends with the rectangle. In a bitmap 10 pixels wide, a 3 by 2 rectangle at
		// (1, 1) starts at byte 44 and spans 40 + 12 = 52 bytes. Bitmap::Lock refuses empty
		// rectangles, so Height - 1 cannot go below zero.
		size_t stride = (size_t) bitmap->width * 4;
		*data = bitmap->pixels.data () + rect.Y * stride + (size_t) rect.X * 4;
		*size = (UINT) (stride * (rect.Height - 1) + (size_t) rect.Width * 4);
		return S_OK;
	}
	HRESULT GetPixelFormat (WICPixelFormatGUID* format) override { return bitmap->GetPixelFormat (format); }

private:
	Bitmap* bitmap;
	// Checked against the bitmap's bounds by Bitmap::Lock before it gets here; the methods above
	// use it unchecked.
	WICRect rect;
};

// A source whose pixels are made once: decoded frames and converters.
template <class Interface>
class PixelSource: public ComObject<Interface>
{
public:
	HRESULT GetSize (UINT* w, UINT* h) override
	{
		if (!w || !h)
			return E_INVALIDARG;
		if (!ready)
			return WINCODEC_ERR_NOTINITIALIZED;
		*w = width, *h = height;
		return S_OK;
	}
	HRESULT GetPixelFormat (WICPixelFormatGUID* out) override
	{
		if (!out)
			return E_INVALIDARG;
		if (!ready)
			return WINCODEC_ERR_NOTINITIALIZED;
		*out = format;
		return S_OK;
	}
	HRESULT GetResolution (double* x, double* y) override
	{
		if (!x || !y)
			return E_INVALIDARG;
		*x = *y = 96;
		return S_OK;
	}
	HRESULT CopyPixels (const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override
	{
		if (!ready)
			return WINCODEC_ERR_NOTINITIALIZED;
		return copyPixels (width, height, pixels.data (), rect, stride, size, buffer);
	}

	// Until this is set, size, format and pixels are refused. Decoder::GetFrame sets it on a frame
	// before handing it out, while a converter sets it at the end of a successful Initialize.
	bool ready = false;
	UINT width = 0, height = 0;
	GUID format = GUID_WICPixelFormat32bppBGRA;
	// Tightly packed rows of width * 4 bytes, top row first, which is the layout copyPixels
	// expects.
	std::vector<uint8_t> pixels;
};

class FrameDecode: public PixelSource<IWICBitmapFrameDecode>
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		return answer (iid, object, {&IID_IWICBitmapSource, &IID_IWICBitmapFrameDecode});
	}
};

class FormatConverter: public PixelSource<IWICFormatConverter>
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		return answer (iid, object, {&IID_IWICBitmapSource, &IID_IWICFormatConverter});
	}
	// Reads the source completely and converts it here, so later CopyPixels calls are plain copies
	// and changes to the source no longer show. Dither type, palette and threshold are ignored, as
	// conversions between 32-bit formats need none of them.
	HRESULT Initialize (IWICBitmapSource* source, REFWICPixelFormatGUID to, WICBitmapDitherType, IWICPalette*, double,
	                    WICBitmapPaletteType) override
	{
		// A converter is used for one source only; a second Initialize would change pixels that a
		// consumer may already be reading.
		if (ready)
			return WINCODEC_ERR_WRONGSTATE;
		if (!isSupportedFormat (to))
			return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
		GUID from {};
		// This fills width, height and pixels of the converter itself, even when it fails. That
		// stays invisible because ready is still false, and Initialize may be called again.
		if (!readSource (source, width, height, from, pixels))
			return E_INVALIDARG;
		for (size_t i = 0; i < pixels.size (); i += 4)
			convertPixel (&pixels[i], from, &pixels[i], to);
		format = to;
		ready = true;
		return S_OK;
	}
};

// Decoders, encoders, info objects and enumerators keep plain pointers to these entries, so an
// entry must have static storage like the tables below.
struct Codec
{
	image::Format format;
	const GUID* container;
	const char16_t* name;
	const char16_t* extensions;
};

const Codec kDecoders[] = {
    {image::Format::Png, &GUID_ContainerFormatPng, u"PNG Decoder", u".png"},
    {image::Format::Jpeg, &GUID_ContainerFormatJpeg, u"JPEG Decoder", u".jpg,.jpeg"},
    {image::Format::Gif, &GUID_ContainerFormatGif, u"GIF Decoder", u".gif"},
    {image::Format::Bmp, &GUID_ContainerFormatBmp, u"BMP Decoder", u".bmp,.dib"},
};
const Codec kEncoders[] = {
    {image::Format::Bmp, &GUID_ContainerFormatBmp, u"BMP Encoder", u".bmp,.dib"},
    {image::Format::Png, &GUID_ContainerFormatPng, u"PNG Encoder", u".png"},
    {image::Format::Jpeg, &GUID_ContainerFormatJpeg, u"JPEG Encoder", u".jpg,.jpeg"},
};
// Offered only when a test asks for a format that WIC writes but cannot read.
const Codec kEncoderOnly = {image::Format::Tiff, &GUID_ContainerFormatTiff, u"TIFF Encoder", u"*.tif,*.tiff"};

class Decoder: public ComObject<IWICBitmapDecoder>
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IWICBitmapDecoder}); }
	HRESULT GetContainerFormat (GUID* out) override
	{
		if (!out)
			return E_INVALIDARG;
		*out = *codec->container;
		return S_OK;
	}
	HRESULT GetFrameCount (UINT* count) override
	{
		if (!count)
			return E_INVALIDARG;
		*count = 1;
		return S_OK;
	}
	// The frame gets its own copy of the pixels, so it stays valid after the decoder is released.
	// Two calls give two independent frames.
	HRESULT GetFrame (UINT index, IWICBitmapFrameDecode** frame) override
	{
		if (!frame)
			return E_INVALIDARG;
		*frame = nullptr;
		if (index != 0)
			return E_INVALIDARG;
		auto* made = new (std::nothrow) FrameDecode;
		if (!made)
			return E_OUTOFMEMORY;
		made->width = (UINT) decoded.width;
		made->height = (UINT) decoded.height;
		made->pixels = decoded.pixels;
		made->format = GUID_WICPixelFormat32bppBGRA;
		made->ready = true;
		*frame = made;
		return S_OK;
	}

	// False for data no decoder takes.
	bool decode (const std::vector<uint8_t>& bytes)
	{
		if (!image::decode (bytes.data (), bytes.size (), decoded))
			return false;
		// Finds the table entry for the format that was recognised. A format the image codecs can
		// read but the table does not list leaves codec null, and the data is refused.
		for (const Codec& c : kDecoders)
			if (c.format == decoded.format)
				codec = &c;
		return codec != nullptr;
	}

private:
	image::Image decoded;
	// Null only until decode succeeds. makeDecoder drops the object if it does not, so
	// GetContainerFormat can use the pointer unchecked.
	const Codec* codec = nullptr;
};

// CreateNewFrame hands this out for callers that ask for encoder options. It is empty, and
// FrameEncode::Initialize ignores whatever bag it is given.
class PropertyBag: public ComObject<IPropertyBag2>
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IPropertyBag2}); }
	HRESULT CountProperties (ULONG* count) override
	{
		if (!count)
			return E_INVALIDARG;
		*count = 0;
		return S_OK;
	}
};

// Declared ahead because frames and encoder refer to each other; the frame methods that call into
// Encoder are defined after it.
class Encoder;

// Moves through Initialize, WriteSource and Commit in that order, and a call out of turn gets
// WINCODEC_ERR_WRONGSTATE. Pixels reach the encoder only at Commit, so a frame that is dropped
// earlier leaves no trace in the output.
class FrameEncode: public ComObject<IWICBitmapFrameEncode>
{
public:
	FrameEncode (Encoder* encoder, int index);
	~FrameEncode () override;

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		return answer (iid, object, {&IID_IWICBitmapFrameEncode});
	}
	HRESULT Initialize (IPropertyBag2*) override
	{
		if (initialized)
			return WINCODEC_ERR_WRONGSTATE;
		initialized = true;
		return S_OK;
	}
	HRESULT WriteSource (IWICBitmapSource* source, WICRect* rect) override
	{
		// Writing again before Commit is allowed and replaces the page; after Commit the encoder
		// already has its copy.
		if (!initialized || committed)
			return WINCODEC_ERR_WRONGSTATE;
		UINT w = 0, h = 0;
		GUID format {};
		std::vector<uint8_t> pixels;
		// Only whole sources are taken: a rectangle, even one covering everything, is refused.
		if (rect || !readSource (source, w, h, format, pixels))
			return E_INVALIDARG;
		page.width = (int) w;
		page.height = (int) h;
		page.pixels.resize (pixels.size ());
		// The page is always stored as straight BGRA, whatever the source had, so premultiplied
		// colours are divided out before encoding.
		for (size_t i = 0; i < pixels.size (); i += 4)
			convertPixel (&pixels[i], format, &page.pixels[i], GUID_WICPixelFormat32bppBGRA);
		// Taken from the source format and not from the pixels: a BGRA source counts as having
		// alpha even if it is fully opaque.
		page.hasAlpha = !sameFormat (format, GUID_WICPixelFormat32bppBGR);
		written = true;
		return S_OK;
	}
	HRESULT Commit () override;

	image::Image page;

private:
	Encoder* encoder;
	int index;
	bool initialized = false;
	bool written = false;
	bool committed = false;
};

// Collects the pages of committed frames and writes nothing to the stream until its own Commit,
// which encodes them in one go. The order is Initialize, CreateNewFrame, the frame's calls
// including its Commit, then Commit here.
class Encoder: public ComObject<IWICBitmapEncoder>
{
public:
	explicit Encoder (const Codec* codec): codec (codec) {}
	~Encoder () override
	{
		if (stream)
			stream->Release ();
	}

	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IWICBitmapEncoder}); }
	HRESULT Initialize (IStream* target, WICBitmapEncoderCacheOption) override
	{
		if (stream || committed)
			return WINCODEC_ERR_WRONGSTATE;
		if (!target)
			return E_INVALIDARG;
		// The encoder holds its own reference until it is destroyed, so the caller may release the
		// stream after Initialize.
		stream = target;
		stream->AddRef ();
		return S_OK;
	}
	HRESULT GetContainerFormat (GUID* out) override
	{
		if (!out)
			return E_INVALIDARG;
		*out = *codec->container;
		return S_OK;
	}
	HRESULT CreateNewFrame (IWICBitmapFrameEncode** frame, IPropertyBag2** options) override
	{
		if (!frame)
			return E_INVALIDARG;
		*frame = nullptr;
		// Both outputs are cleared before the state checks, so a caller that releases them after a
		// failure finds null.
		if (options)
			*options = nullptr;
		if (!stream || committed)
			return WINCODEC_ERR_NOTINITIALIZED;
		// Single-image formats take one frame.
		if (codec->format != image::Format::Tiff && framesMade > 0)
			return WINCODEC_ERR_WRONGSTATE;
		auto* made = new (std::nothrow) FrameEncode (this, framesMade);
		if (!made)
			return E_OUTOFMEMORY;
		if (options)
		{
			*options = new (std::nothrow) PropertyBag;
			if (!*options)
			{
				// Drops the only reference to the frame, whose destructor in turn gives back its
				// reference to this encoder.
				made->Release ();
				return E_OUTOFMEMORY;
			}
		}
		// Counted only once both allocations have succeeded, so running out of memory does not use
		// up the single frame of a PNG. Frames count from creation, whether or not they are ever
		// committed.
		framesMade++;
		*frame = made;
		return S_OK;
	}
	HRESULT Commit () override
	{
		if (!stream || committed)
			return WINCODEC_ERR_WRONGSTATE;
		{
			// The attempt is counted before the simulated failure and before the check for pages,
			// so failing commits show up in wicEncoderCommits too. The block ends the lock before
			// the encoding, which needs no shared state.
			TestControls& c = controls ();
			std::lock_guard<std::mutex> guard (c.lock);
			c.commits++;
			if (c.commitFails)
				return E_FAIL;
		}
		// Frames that were created but never committed do not count as pages.
		if (pages.empty ())
			return WINCODEC_ERR_WRONGSTATE;
		std::vector<uint8_t> bytes;
		bool encoded = false;
		if (codec->format == image::Format::Tiff)
		{
			// Points into pages, which does not change until the encoding is done.
			std::vector<const image::Image*> list;
			for (const image::Image& p : pages)
				list.push_back (&p);
			encoded = image::encodeTiffPages (list, bytes);
		}
		else
			encoded = image::encode (codec->format, pages.front (), 90, bytes);
		if (!encoded)
			return E_FAIL;
		ULONG done = 0;
		// A stream may accept fewer bytes without reporting an error, so the count is compared as
		// well. Only a complete write marks the encoder as committed.
		if (FAILED (stream->Write (bytes.data (), (ULONG) bytes.size (), &done)) || done != bytes.size ())
			return E_FAIL;
		committed = true;
		return S_OK;
	}

	void addPage (const image::Image& page) { pages.push_back (page); }

private:
	const Codec* codec;
	IStream* stream = nullptr;
	// In the order in which the frames were committed, which can differ from the order of their
	// indexes.
	std::vector<image::Image> pages;
	int framesMade = 0;
	bool committed = false;
};

FrameEncode::FrameEncode (Encoder* encoder, int index): encoder (encoder), index (index)
{
	// Commit needs the encoder, so the frame keeps it alive even if the caller releases the
	// encoder first.
	encoder->AddRef ();
}

FrameEncode::~FrameEncode ()
{
	encoder->Release ();
}

HRESULT FrameEncode::Commit ()
{
	if (!written || committed)
		return WINCODEC_ERR_WRONGSTATE;
	{
		TestControls& c = controls ();
		std::lock_guard<std::mutex> guard (c.lock);
		// Fails before anything is changed, so the same frame can be committed again once the test
		// has lifted the failure.
		if (c.failingFrame == index)
			return E_FAIL;
	}
	committed = true;
	// The encoder stores a copy, so the frame may be released before the encoder commits.
	encoder->addPage (page);
	return S_OK;
}

template <class Interface>
class CodecInfo: public ComObject<Interface>
{
public:
	explicit CodecInfo (const Codec* codec): codec (codec) {}

	HRESULT GetFriendlyName (UINT size, WCHAR* name, UINT* actual) override { return copyText (codec->name, size, name, actual); }
	HRESULT GetContainerFormat (GUID* out) override
	{
		if (!out)
			return E_INVALIDARG;
		*out = *codec->container;
		return S_OK;
	}
	HRESULT GetFileExtensions (UINT size, WCHAR* text, UINT* actual) override
	{
		return copyText (codec->extensions, size, text, actual);
	}

protected:
	// As WIC answers: the length with its terminator, and the text when it fits.
	static HRESULT copyText (const char16_t* text, UINT size, WCHAR* buffer, UINT* actual)
	{
		std::u16string value (text);
		// The length is needed in both uses. A caller first passes size 0 and no buffer to learn
		// it, then calls again with a buffer: "PNG Decoder" reports 12, its 11 characters and the
		// terminator. The length is also set when the buffer turns out too small.
		if (!actual)
			return E_INVALIDARG;
		*actual = (UINT) value.size () + 1;
		if (!buffer)
			return size == 0 ? S_OK : E_INVALIDARG;
		if (size < value.size () + 1)
			return (HRESULT) 0x8007007A;  // ERROR_INSUFFICIENT_BUFFER
		std::copy (value.begin (), value.end (), buffer);
		buffer[value.size ()] = 0;
		return S_OK;
	}

	const Codec* codec;
};

class DecoderInfo: public CodecInfo<IWICBitmapDecoderInfo>
{
public:
	using CodecInfo::CodecInfo;
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		return answer (iid, object, {&IID_IWICComponentInfo, &IID_IWICBitmapCodecInfo, &IID_IWICBitmapDecoderInfo});
	}
	HRESULT GetComponentType (WICComponentType* type) override
	{
		if (!type)
			return E_INVALIDARG;
		*type = WICDecoder;
		return S_OK;
	}
	// Decoders come from the factory's CreateDecoder methods, which need the data to pick a codec.
	HRESULT CreateInstance (IWICBitmapDecoder**) override { return E_NOTIMPL; }
};

class EncoderInfo: public CodecInfo<IWICBitmapEncoderInfo>
{
public:
	using CodecInfo::CodecInfo;
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		return answer (iid, object, {&IID_IWICComponentInfo, &IID_IWICBitmapCodecInfo, &IID_IWICBitmapEncoderInfo});
	}
	HRESULT GetComponentType (WICComponentType* type) override
	{
		if (!type)
			return E_INVALIDARG;
		*type = WICEncoder;
		return S_OK;
	}
	// The route to an encoder in this code: enumerate the components, choose an info by container
	// format or extension, and create the encoder for its table entry.
	HRESULT CreateInstance (IWICBitmapEncoder** encoder) override
	{
		if (!encoder)
			return E_INVALIDARG;
		*encoder = new (std::nothrow) Encoder (codec);
		return *encoder ? S_OK : E_OUTOFMEMORY;
	}
};

// Takes its list when it is built, so a test must offer the encoder-only format before the
// enumerator is created; switching it later has no effect on this one.
class ComponentEnumerator: public ComObject<IEnumUnknown>
{
public:
	explicit ComponentEnumerator (DWORD types)
	{
		bool encoderOnly = false;
		{
			TestControls& c = controls ();
			std::lock_guard<std::mutex> guard (c.lock);
			encoderOnly = c.encoderOnlyFormat;
		}
		if (types & WICDecoder)
			for (const Codec& codec : kDecoders)
				items.push_back ({&codec, false});
		if (types & WICEncoder)
		{
			for (const Codec& codec : kEncoders)
				items.push_back ({&codec, true});
			if (encoderOnly)
				items.push_back ({&kEncoderOnly, true});
		}
	}

	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IEnumUnknown}); }
	HRESULT Next (ULONG count, IUnknown** out, ULONG* fetched) override
	{
		if (!out)
			return E_INVALIDARG;
		ULONG done = 0;
		while (done < count && position < items.size ())
		{
			const Item& item = items[position++];
			// An info object is made for each item as it is fetched, and its first reference
			// belongs to the caller. The casts give both branches one type, and a failed
			// allocation stays null through them.
			IUnknown* info = item.encoder ? static_cast<IUnknown*> (new (std::nothrow) EncoderInfo (item.codec))
			                              : static_cast<IUnknown*> (new (std::nothrow) DecoderInfo (item.codec));
			if (!info)
				break;
			out[done++] = info;
		}
		if (fetched)
			*fetched = done;
		// S_FALSE tells the caller that fewer items came than asked for. With the four decoders,
		// Next (3) returns three and S_OK, then one and S_FALSE.
		return done == count ? S_OK : S_FALSE;
	}
	HRESULT Skip (ULONG count) override
	{
		position = std::min (items.size (), position + count);
		return position < items.size () ? S_OK : S_FALSE;
	}
	HRESULT Reset () override
	{
		position = 0;
		return S_OK;
	}
	HRESULT Clone (IEnumUnknown**) override { return E_NOTIMPL; }

private:
	struct Item
	{
		const Codec* codec;
		bool encoder;
	};
	std::vector<Item> items;
	size_t position = 0;
};

class ImagingFactory: public ComObject<IWICImagingFactory>
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override { return answer (iid, object, {&IID_IWICImagingFactory}); }

	HRESULT CreateDecoderFromFilename (LPCWSTR fileName, const GUID*, DWORD access, WICDecodeOptions,
	                                   IWICBitmapDecoder** decoder) override
	{
		if (!decoder || !fileName)
			return E_INVALIDARG;
		*decoder = nullptr;
		if (!(access & (GENERIC_READ | FILE_GENERIC_READ)))
			return (HRESULT) 0x80070005;  // E_ACCESSDENIED
		// The program passes a Windows path, which has to be mapped to one of the host before the
		// standard library can open it. An empty result is treated like a file that does not
		// exist.
		std::string host = hostPathOf (fileName);
		std::ifstream in (host, std::ios::binary);
		if (host.empty () || !in)
			return (HRESULT) 0x80070002;  // file not found
		std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		// The format is found from the bytes alone; the file's extension plays no part.
		return makeDecoder (bytes, decoder);
	}

	HRESULT CreateDecoderFromStream (IStream* stream, const GUID*, WICDecodeOptions,
	                                 IWICBitmapDecoder** decoder) override
	{
		if (!decoder || !stream)
			return E_INVALIDARG;
		*decoder = nullptr;
		std::vector<uint8_t> bytes;
		uint8_t chunk[65536];
		// Reads from the stream's current position to its end. A short read with S_OK is not taken
		// as the end, only zero bytes or S_FALSE. The limit on rounds, 65536 chunks of 64 KB or 4
		// GB, stops a stream that never ends.
		for (int rounds = 0; rounds < (1 << 16); rounds++)
		{
			ULONG got = 0;
			HRESULT result = stream->Read (chunk, sizeof chunk, &got);
			if (FAILED (result))
				return result;
			// Appended before the test for the end, because the last bytes may arrive together
			// with S_FALSE.
			bytes.insert (bytes.end (), chunk, chunk + got);
			if (got == 0 || result == S_FALSE)
				break;
		}
		return makeDecoder (bytes, decoder);
	}

	HRESULT CreateComponentEnumerator (DWORD types, DWORD, IEnumUnknown** enumerator) override
	{
		if (!enumerator)
			return E_INVALIDARG;
		*enumerator = new (std::nothrow) ComponentEnumerator (types);
		return *enumerator ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT CreateFormatConverter (IWICFormatConverter** converter) override
	{
		if (!converter)
			return E_INVALIDARG;
		*converter = new (std::nothrow) FormatConverter;
		return *converter ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT CreateBitmap (UINT width, UINT height, REFWICPixelFormatGUID format, WICBitmapCreateCacheOption,
	                      IWICBitmap** bitmap) override
	{
		if (!bitmap)
			return E_INVALIDARG;
		*bitmap = nullptr;
		if (!isSupportedFormat (format))
			return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
		// The product is taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32. The limit of
		// 2^28 pixels is 1 GB of memory: 16384 by 16384 just passes.
		if (width == 0 || height == 0 || (uint64_t) width * height > (1u << 28))
			return E_INVALIDARG;
		*bitmap = new (std::nothrow) Bitmap (width, height, format);
		return *bitmap ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT CreateBitmapFromSource (IWICBitmapSource* source, WICBitmapCreateCacheOption,
	                                IWICBitmap** bitmap) override
	{
		if (!bitmap)
			return E_INVALIDARG;
		*bitmap = nullptr;
		UINT w = 0, h = 0;
		GUID format {};
		std::vector<uint8_t> pixels;
		if (!readSource (source, w, h, format, pixels))
			return E_INVALIDARG;
		auto* made = new (std::nothrow) Bitmap (w, h, format);
		if (!made)
			return E_OUTOFMEMORY;
		// Has the size the constructor gave the bitmap's own buffer, since both are w * h * 4, so
		// the buffer can simply be replaced.
		made->pixels = std::move (pixels);
		*bitmap = made;
		return S_OK;
	}

	HRESULT CreateBitmapFromHBITMAP (HBITMAP handle, HPALETTE, WICBitmapAlphaChannelOption option,
	                                 IWICBitmap** bitmap) override
	{
		if (!bitmap)
			return E_INVALIDARG;
		*bitmap = nullptr;
		auto* source = gdi::toObjectAs<gdi::Bitmap> (handle, gdi::Kind::Bitmap);
		if (!source || !source->surface || source->width <= 0 || source->height <= 0)
			return E_INVALIDARG;
		// The option only decides how the bytes are labelled. Colours are copied unchanged, so the
		// caller must say correctly whether they are premultiplied.
		GUID format = option == WICBitmapIgnoreAlpha        ? GUID_WICPixelFormat32bppBGR
		              : option == WICBitmapUsePremultipliedAlpha ? kPBGRA
		                                                      : GUID_WICPixelFormat32bppBGRA;
		auto* made = new (std::nothrow) Bitmap ((UINT) source->width, (UINT) source->height, format);
		if (!made)
			return E_OUTOFMEMORY;
		// Cairo may hold back drawing, and requires a flush before the pixels of a surface are
		// read directly.
		cairo_surface_flush (source->surface);
		const uint8_t* rows = cairo_image_surface_get_data (source->surface);
		int stride = cairo_image_surface_get_stride (source->surface);
		for (int y = 0; y < source->height; y++)
		{
			uint8_t* out = made->pixels.data () + (size_t) y * made->width * 4;
			// Copied row by row because the surface has its own stride, while the bitmap's rows
			// have no padding.
			std::memcpy (out, rows + (ptrdiff_t) y * stride, made->width * 4);
			if (option == WICBitmapIgnoreAlpha)
				for (UINT x = 0; x < made->width; x++)
					out[x * 4 + 3] = 255;
		}
		*bitmap = made;
		return S_OK;
	}

	HRESULT CreateBitmapFromHICON (HICON icon, IWICBitmap** bitmap) override
	{
		if (!bitmap)
			return E_INVALIDARG;
		*bitmap = nullptr;
		int w = 0, h = 0;
		std::vector<uint32_t> argb;
		if (!iconPixels (icon, w, h, argb) || w <= 0 || h <= 0)
			return E_INVALIDARG;
		auto* made = new (std::nothrow) Bitmap ((UINT) w, (UINT) h, GUID_WICPixelFormat32bppBGRA);
		if (!made)
			return E_OUTOFMEMORY;
		// On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, which is the
		// byte order of the bitmap. The list must hold w * h words.
		std::memcpy (made->pixels.data (), argb.data (), made->pixels.size ());
		*bitmap = made;
		return S_OK;
	}

private:
	// Shared end of both CreateDecoder methods. The output is written only on success; the callers
	// have set it to null before.
	static HRESULT makeDecoder (const std::vector<uint8_t>& bytes, IWICBitmapDecoder** decoder)
	{
		auto* made = new (std::nothrow) Decoder;
		if (!made)
			return E_OUTOFMEMORY;
		if (!made->decode (bytes))
		{
			made->Release ();
			return WINCODEC_ERR_COMPONENTNOTFOUND;
		}
		*decoder = made;
		return S_OK;
	}
};

} // namespace

// Pixels start as zero, which is transparent black in the formats with alpha. The cast comes first
// so that the product is taken in size_t.
Bitmap::Bitmap (UINT width, UINT height, const GUID& format)
: width (width), height (height), format (format), pixels ((size_t) width * height * 4, 0)
{
}

HRESULT Bitmap::QueryInterface (REFIID iid, void** object)
{
	return answer (iid, object, {&IID_IWICBitmapSource, &IID_IWICBitmap});
}

HRESULT Bitmap::GetSize (UINT* w, UINT* h)
{
	if (!w || !h)
		return E_INVALIDARG;
	*w = width, *h = height;
	return S_OK;
}

HRESULT Bitmap::GetPixelFormat (WICPixelFormatGUID* out)
{
	if (!out)
		return E_INVALIDARG;
	*out = format;
	return S_OK;
}

HRESULT Bitmap::GetResolution (double* x, double* y)
{
	if (!x || !y)
		return E_INVALIDARG;
	*x = *y = 96;
	return S_OK;
}

HRESULT Bitmap::CopyPixels (const WICRect* rect, UINT stride, UINT size, BYTE* buffer)
{
	return copyPixels (width, height, pixels.data (), rect, stride, size, buffer);
}

// At least one of the read and write flags is required, but they are not passed on: the lock
// offers the same pointer for either. Unlike copyPixels, an empty rectangle is an error here.
HRESULT Bitmap::Lock (const WICRect* rect, DWORD flags, IWICBitmapLock** lock)
{
	if (!lock)
		return E_INVALIDARG;
	*lock = nullptr;
	WICRect whole {0, 0, (INT) width, (INT) height};
	WICRect area = rect ? *rect : whole;
	if (!(flags & (WICBitmapLockRead | WICBitmapLockWrite)) || area.X < 0 || area.Y < 0 || area.Width <= 0
	    || area.Height <= 0 || (UINT) (area.X + area.Width) > width || (UINT) (area.Y + area.Height) > height)
		return E_INVALIDARG;
	*lock = new (std::nothrow) BitmapLock (this, area);
	return *lock ? S_OK : E_OUTOFMEMORY;
}

bool isSupportedFormat (const GUID& format)
{
	return sameFormat (format, GUID_WICPixelFormat32bppBGR) || sameFormat (format, GUID_WICPixelFormat32bppBGRA)
	       || sameFormat (format, kPBGRA);
}

Bitmap* bitmapOf (IWICBitmapSource* source)
{
	// Gives null for decoded frames, converters and a null source alike. No reference is added, so
	// the result is valid only as long as the caller's source.
	return dynamic_cast<Bitmap*> (source);
}

HRESULT copyPixels (UINT width, UINT height, const uint8_t* pixels, const WICRect* rect, UINT stride, UINT size,
                    BYTE* buffer)
{
	WICRect whole {0, 0, (INT) width, (INT) height};
	WICRect area = rect ? *rect : whole;
	if (!buffer || area.X < 0 || area.Y < 0 || area.Width < 0 || area.Height < 0
	    || (UINT) (area.X + area.Width) > width || (UINT) (area.Y + area.Height) > height)
		return E_INVALIDARG;
	size_t rowBytes = (size_t) area.Width * 4;
	// Nothing to copy counts as success, whatever the stride and size. It must be decided first,
	// since the size check below subtracts one from the height.
	if (area.Height == 0 || rowBytes == 0)
		return S_OK;
	// The last row needs no padding: 3 by 2 pixels at a stride of 16 need 16 + 12 = 28 bytes, not
	// 32.
	if (stride < rowBytes || (size_t) size < (size_t) stride * (area.Height - 1) + rowBytes)
		return E_INVALIDARG;
	// Source rows are width pixels apart and target rows stride bytes apart; padding bytes in the
	// target are left as they were.
	for (INT y = 0; y < area.Height; y++)
		std::memcpy (buffer + (size_t) y * stride, pixels + ((size_t) (area.Y + y) * width + area.X) * 4, rowBytes);
	return S_OK;
}

HRESULT createFactory (REFIID iid, void** object)
{
	if (testing::comInitCount () <= 0)
		return CO_E_NOTINITIALIZED;
	auto* factory = new (std::nothrow) ImagingFactory;
	if (!factory)
		return E_OUTOFMEMORY;
	// The new factory starts with one reference and a successful query adds the caller's.
	// Releasing the first leaves the caller as sole owner, or deletes the factory if the interface
	// is unknown.
	HRESULT result = factory->QueryInterface (iid, object);
	factory->Release ();
	return result;
}

} // namespace winposix::wic

namespace winposix::testing {

void offerWicEncoderOnlyFormat (bool offered)
{
	auto& c = wic::controls ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.encoderOnlyFormat = offered;
}

// Passing -1 and false turns both failures off again.
void setWicEncoderFailures (int failingFrame, bool commitFails)
{
	auto& c = wic::controls ();
	std::lock_guard<std::mutex> guard (c.lock);
	c.failingFrame = failingFrame;
	c.commitFails = commitFails;
}

int wicEncoderCommits ()
{
	auto& c = wic::controls ();
	std::lock_guard<std::mutex> guard (c.lock);
	// Only ever counts up, so a test should compare it with the value it read before.
	return c.commits;
}

} // namespace winposix::testing

HBITMAP LoadBitmapW (HINSTANCE instance, LPCWSTR name)
{
	HRSRC resource = FindResourceW (instance, name, MAKEINTRESOURCEW (2));
	DWORD size = resource ? SizeofResource (instance, resource) : 0;
	const auto* bytes = size ? static_cast<const uint8_t*> (LockResource (LoadResource (instance, resource))) : nullptr;
	if (!bytes || size < sizeof (BITMAPINFOHEADER))
		return nullptr;
	BITMAPINFOHEADER header;
	// Copied out because the resource bytes need not be aligned for the structure.
	std::memcpy (&header, bytes, sizeof header);
	int bits = header.biBitCount;
	LONG width = header.biWidth, height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
	if (header.biSize < sizeof header || (bits != 24 && bits != 32) || header.biCompression != BI_RGB || width <= 0
	    || height <= 0 || width > 65536 || height > 65536)
		return nullptr;
	// DIB rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which gives 3 words or
	// 12 bytes for 9 bytes of colour.
	size_t rowBytes = (((size_t) width * bits + 31) / 32) * 4;
	if ((size_t) size - header.biSize < rowBytes * (size_t) height)
		return nullptr;
	const uint8_t* rows = bytes + header.biSize;
	BITMAPINFO info {};
	info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
	info.bmiHeader.biWidth = width;
	// A negative height makes the new section top-down, so the loop below can fill it from the top
	// whichever way the resource is stored.
	info.bmiHeader.biHeight = -height;
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	info.bmiHeader.biCompression = BI_RGB;
	void* pixels = nullptr;
	HBITMAP section = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
	if (!section || !pixels)
		return section;
	for (LONG y = 0; y < height; y++)
	{
		// Rows are stored bottom-up unless the height is negative.
		const uint8_t* in = rows + rowBytes * (size_t) (header.biHeight < 0 ? y : height - 1 - y);
		uint8_t* out = static_cast<uint8_t*> (pixels) + (size_t) y * width * 4;
		for (LONG x = 0; x < width; x++)
		{
			// The offset works for both depths: pixel 2 starts at byte 6 with 24 bits and at byte
			// 8 with 32.
			out[x * 4] = in[x * bits / 8];
			out[x * 4 + 1] = in[x * bits / 8 + 1];
			out[x * 4 + 2] = in[x * bits / 8 + 2];
			// The result is opaque even for 32-bit resources, whose fourth byte is not read.
			out[x * 4 + 3] = 255;
		}
	}
	GdiFlush ();
	return section;
}
