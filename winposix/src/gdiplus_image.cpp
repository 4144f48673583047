// GDI+ images: bitmaps in memory, pixel locks, codecs, loading and saving.

#include "gdi.h"
#include "gdiplus_internal.h"
#include "paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace Gdiplus;
namespace img = winposix::image;

namespace {

// Keeps images as 32-bit pixels in memory and moves them between files, streams, GDI bitmaps,
// callers' buffers and cairo surfaces. Loading gathers the whole input, decodes it and copies the
// result into a new bitmap; saving goes back through toImage and encode. Colour bytes may be
// stored straight or multiplied by alpha, and cairo wants them multiplied, so pixels are converted
// where they cross that border; premultipliedNow marks an image converted in place while graphics
// draw on it. A multi-page TIFF takes several calls: a multi-frame save starts it, further pages
// are added, and a flush writes them all.
void premultiply (uint8_t* p, size_t n)
{
	for (size_t i = 0; i < n; i++, p += 4)
	{
		unsigned a = p[3];
		if (a == 255)
			continue;
		// Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
		// 255 = 100.
		for (int c = 0; c < 3; c++)
			p[c] = (uint8_t) ((p[c] * a + 127) / 255);
	}
}

// Turns premultiplied pixels back into straight ones, in place. The round trip is not exact,
// because the first rounding loses detail: 200 at alpha 128 is stored as 100 and comes back as
// (25500 + 64) / 128 = 199. The lower the alpha, the larger the error can be.
void unpremultiply (uint8_t* p, size_t n)
{
	for (size_t i = 0; i < n; i++, p += 4)
	{
		unsigned a = p[3];
		// Alpha 0 would divide by zero, and no colour can be recovered from it, so such pixels
		// keep their bytes.
		if (a == 255 || a == 0)
			continue;
		// A colour byte above its alpha is not valid premultiplied data and would overflow the
		// byte: 200 at alpha 100 gives 510, which is cut to 255.
		for (int c = 0; c < 3; c++)
			p[c] = (uint8_t) std::min (255u, (p[c] * 255 + a / 2) / a);
	}
}

// True for the formats with four bytes per pixel in the order the bitmap itself uses. Their rows
// can be copied whole, and only the meaning of the alpha byte may need work afterwards; 24-bit
// pixels must be spread out one by one.
bool samePixelsLayout (PixelFormat f)
{
	return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB;
}

// One row of the codec table. It serves both the lists given to callers and the lookup of an
// encoder by its clsid; a row with encoder false is listed among the decoders only and is not
// found when saving.
struct Codec
{
	img::Format format;
	const GUID* formatId;
	CLSID clsid;
	const char16_t* name;
	const char16_t* description;
	const char16_t* extensions;
	const char16_t* mime;
	bool encoder;
};

const Codec codecs[] = {
    {img::Format::Bmp, &ImageFormatBMP, {0x557cf400, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp", true},
    {img::Format::Jpeg, &ImageFormatJPEG, {0x557cf401, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", true},
    {img::Format::Gif, &ImageFormatGIF, {0x557cf402, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif", false},
    {img::Format::Tiff, &ImageFormatTIFF, {0x557cf405, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff", true},
    {img::Format::Png, &ImageFormatPNG, {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}},
     u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png", true},
};

bool sameGuid (const GUID& a, const GUID& b)
{
	return std::memcmp (&a, &b, sizeof (GUID)) == 0;
}

// Serves both steps of the usual protocol: with out null it only reports the count and the bytes
// needed, otherwise it fills the buffer. The filter on encoders must be the same in both loops, or
// the sizes would not match what is written.
GpStatus listCodecs (bool encoders, UINT* count, UINT* size, ImageCodecInfo* out, UINT outCount, UINT outSize)
{
	UINT n = 0, bytes = 0;
	for (const Codec& c : codecs)
	{
		if (encoders && !c.encoder)
			continue;
		n++;
		bytes += sizeof (ImageCodecInfo);
		// Each text counts with its terminator, in two-byte units: "PNG" takes (3 + 1) * 2 = 8
		// bytes.
		for (const char16_t* s : {c.name, c.description, c.extensions, c.mime})
			bytes += (UINT) ((std::char_traits<char16_t>::length (s) + 1) * sizeof (char16_t));
	}
	if (count)
		*count = n;
	if (size)
		*size = bytes;
	if (!out)
		return Ok;
	// The count must match exactly, as the texts start right behind that number of records; a
	// larger buffer is accepted.
	if (outCount != n || outSize < bytes)
		return GenericError;
	// The records first, their texts after them in the same buffer.
	char16_t* text = reinterpret_cast<char16_t*> (reinterpret_cast<uint8_t*> (out) + n * sizeof (ImageCodecInfo));
	// Copies one text to the next free place and returns where it landed. The records point into
	// the caller's own buffer, so they stay valid just as long as that buffer does.
	auto put = [&] (const char16_t* s) {
		size_t len = std::char_traits<char16_t>::length (s) + 1;
		std::memcpy (text, s, len * sizeof (char16_t));
		const char16_t* at = text;
		text += len;
		return at;
	};
	UINT i = 0;
	for (const Codec& c : codecs)
	{
		if (encoders && !c.encoder)
			continue;
		ImageCodecInfo& info = out[i++];
		// Fields that are not set below stay zero or null.
		info = {};
		info.Clsid = c.clsid;
		info.FormatID = *c.formatId;
		info.CodecName = put (c.name);
		info.FormatDescription = put (c.description);
		info.FilenameExtension = put (c.extensions);
		info.MimeType = put (c.mime);
		info.Flags = ImageCodecFlagsBuiltin | ImageCodecFlagsSupportBitmap | ImageCodecFlagsDecoder | (c.encoder ? ImageCodecFlagsEncoder : 0);
		info.Version = 1;
	}
	return Ok;
}

// Makes a new bitmap, owned by the caller, from a decoded image. The format it reports is chosen
// by the kind of file, while the memory holds four bytes per pixel in every case: a GIF reports
// 8-bit indexed although no indices are kept. Null means that alloc refused the size.
GpBitmap* fromImage (const img::Image& im)
{
	auto* b = new GpBitmap;
	if (!b->alloc (im.width, im.height))
	{
		delete b;
		return nullptr;
	}
	// One copy is enough because alloc leaves no padding between rows; with a wider stride this
	// would have to go row by row.
	std::memcpy (b->data, im.pixels.data (), (size_t) im.width * im.height * 4);
	b->dpiX = im.dpiX;
	b->dpiY = im.dpiY;
	switch (im.format)
	{
	case img::Format::Jpeg:
		b->format = PixelFormat24bppRGB;
		b->rawFormat = ImageFormatJPEG;
		break;
	case img::Format::Gif:
		b->format = PixelFormat8bppIndexed;
		b->rawFormat = ImageFormatGIF;
		break;
	case img::Format::Bmp:
		b->format = im.hasAlpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
		b->rawFormat = ImageFormatBMP;
		break;
	case img::Format::Tiff:
		b->format = PixelFormat32bppARGB;
		b->rawFormat = ImageFormatTIFF;
		break;
	default:
		b->format = PixelFormat32bppARGB;
		b->rawFormat = ImageFormatPNG;
		break;
	}
	return b;
}

// Decodes a whole file held in memory. The format is sniffed only after a failure, to tell data of
// no known kind from a known format that could not be decoded. On a decoding failure the bitmap
// pointer is left untouched, so callers set it to null beforehand.
GpStatus decodeBytes (const std::vector<uint8_t>& bytes, GpBitmap** bitmap)
{
	img::Image im;
	if (!img::decode (bytes.data (), bytes.size (), im))
		return img::sniff (bytes.data (), bytes.size ()) == img::Format::Unknown ? UnknownImageFormat : GenericError;
	*bitmap = fromImage (im);
	return *bitmap ? Ok : OutOfMemory;
}

// Appends everything from the stream's current position to its end.
bool readStream (IStream* stream, std::vector<uint8_t>& bytes)
{
	uint8_t buffer[65536];
	while (true)
	{
		ULONG got = 0;
		HRESULT hr = stream->Read (buffer, sizeof buffer, &got);
		if (FAILED (hr))
			return false;
		// The bytes are kept before the end is tested, since a last read may return S_FALSE
		// together with some data. A short read that returns S_OK does not end the loop.
		bytes.insert (bytes.end (), buffer, buffer + got);
		if (got == 0 || hr == S_FALSE)
			return true;
	}
}

bool readFile (const WCHAR* path, std::vector<uint8_t>& bytes)
{
	if (!path)
		return false;
	winposix::HostPath host = winposix::resolvePath (path);
	if (host.state != winposix::PathState::Exists)
		return false;
	std::ifstream in (host.path, std::ios::binary);
	if (!in)
		return false;
	bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
	return true;
}

// Writes all bytes in pieces of at most 1 MiB. A stream may take less than it was offered, so the
// position moves by what was really written; a successful write of zero bytes counts as failure,
// because the loop would otherwise never end.
bool writeStream (IStream* stream, const std::vector<uint8_t>& bytes)
{
	size_t at = 0;
	while (at < bytes.size ())
	{
		ULONG written = 0;
		ULONG chunk = (ULONG) std::min<size_t> (bytes.size () - at, 1 << 20);
		if (FAILED (stream->Write (bytes.data () + at, chunk, &written)) || written == 0)
			return false;
		at += written;
	}
	return true;
}

const Codec* encoderFor (const CLSID* clsid)
{
	if (!clsid)
		return nullptr;
	for (const Codec& c : codecs)
		if (c.encoder && sameGuid (c.clsid, *clsid))
			return &c;
	return nullptr;
}

// The value of an encoder parameter of type long, or -1.
long parameter (const EncoderParameters* p, const GUID& id)
{
	if (!p)
		return -1;
	for (UINT i = 0; i < p->Count; i++)
		if (sameGuid (p->Parameter[i].Guid, id) && p->Parameter[i].NumberOfValues >= 1 && p->Parameter[i].Value)
			return (long) *static_cast<const ULONG*> (p->Parameter[i].Value);
	return -1;
}

// Common end of both save calls, which pass either a stream or a byte vector, not both. The pixels
// are taken as a straight-alpha copy, so the image itself does not change.
GpStatus encode (GpImage* image, const CLSID* clsid, const EncoderParameters* params, IStream* stream, std::vector<uint8_t>* bytes)
{
	const Codec* codec = encoderFor (clsid);
	if (!codec)
		return FileNotFound;
	long flag = parameter (params, EncoderSaveFlag);
	img::Image im = image->toImage ();
	// A multi-frame TIFF save writes nothing yet. It drops a collection already under way, stores
	// this image as the first page and holds a reference to the stream, which is released by the
	// flush in GdipSaveAdd or by the destructor.
	if (flag == EncoderValueMultiFrame && codec->format == img::Format::Tiff && stream)
	{
		// Pages are collected until the flush.
		if (image->saveStream)
			image->saveStream->Release ();
		image->savedFrames.clear ();
		image->savedFrames.push_back (std::move (im));
		image->saveStream = stream;
		stream->AddRef ();
		return Ok;
	}
	long quality = parameter (params, EncoderQuality);
	std::vector<uint8_t> out;
	// Quality falls back to 75 when the caller gives none, which parameter reports as -1.
	if (!img::encode (codec->format, im, quality < 0 ? 75 : (int) quality, out))
		return GenericError;
	if (bytes)
	{
		*bytes = std::move (out);
		return Ok;
	}
	return writeStream (stream, out) ? Ok : Win32Error;
}

} // namespace

namespace Gdiplus {

// Pages still waiting for a flush are lost here; only the reference to their stream is given back.
GpImage::~GpImage ()
{
	if (surface)
		cairo_surface_destroy (surface);
	if (saveStream)
		saveStream->Release ();
}

// Gives the image its own zeroed memory, which is transparent black in formats with alpha. The
// largest side is 65534, so a row is at most 262136 bytes and stride fits an int; the total is
// computed in size_t for the same reason. data points into own, so own must not be resized
// elsewhere without setting data again.
bool GpImage::alloc (int w, int h)
{
	if (w <= 0 || h <= 0 || w > 32767 * 2 || h > 32767 * 2)
		return false;
	width = w;
	height = h;
	stride = w * 4;
	own.assign ((size_t) stride * h, 0);
	data = own.data ();
	return true;
}

// Returns a surface for painting from this image, which the caller must destroy. Where the stored
// bytes already suit cairo it merely wraps them, so the image must outlive the surface and later
// pixel changes reach it. Straight pixels are converted in a copy, leaving the image as it was.
cairo_surface_t* GpImage::sourceSurface ()
{
	if (opaque ())
		return cairo_image_surface_create_for_data (data, CAIRO_FORMAT_RGB24, width, height, stride);
	if (premultipliedNow || !storesStraight ())
		return cairo_image_surface_create_for_data (data, CAIRO_FORMAT_ARGB32, width, height, stride);
	cairo_surface_t* copy = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
	cairo_surface_flush (copy);
	uint8_t* dst = cairo_image_surface_get_data (copy);
	int ds = cairo_image_surface_get_stride (copy);
	for (int y = 0; y < height; y++)
	{
		// The copy's stride is chosen by cairo and need not equal the image's, hence the copy row
		// by row.
		std::memcpy (dst + (size_t) y * ds, data + (size_t) y * stride, (size_t) width * 4);
		premultiply (dst + (size_t) y * ds, (size_t) width);
	}
	cairo_surface_mark_dirty (copy);
	return copy;
}

// Called for each graphics that starts drawing on the image and paired with endDrawing. Only the
// first call converts the pixels and makes the surface; later ones share it. Converting twice
// would multiply by alpha twice and darken the image, which the flag prevents.
void GpImage::beginDrawing ()
{
	if (graphicsCount++ == 0)
	{
		if (storesStraight () && !premultipliedNow)
		{
			for (int y = 0; y < height; y++)
				premultiply (data + (size_t) y * stride, (size_t) width);
			premultipliedNow = true;
		}
		surface = cairo_image_surface_create_for_data (data, opaque () ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height, stride);
	}
}

// Undoes beginDrawing once the last graphics is gone. Colours at low alpha may shift slightly even
// where nothing was drawn: 200 at alpha 10 became 8 and returns as 204.
void GpImage::endDrawing ()
{
	if (--graphicsCount > 0)
		return;
	// Pending drawing must reach the memory before the loops below read it.
	cairo_surface_flush (surface);
	cairo_surface_destroy (surface);
	surface = nullptr;
	// Cairo leaves the fourth byte of an RGB24 pixel undefined, so it is set to full alpha again.
	if (opaque ())
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				data[(size_t) y * stride + x * 4 + 3] = 255;
	if (premultipliedNow)
	{
		for (int y = 0; y < height; y++)
			unpremultiply (data + (size_t) y * stride, (size_t) width);
		premultipliedNow = false;
	}
}

// Takes a snapshot with straight alpha and rows without padding, the form used by the encoders and
// the colour matrix. It also works while graphics are drawing, because it looks at
// premultipliedNow as well as at the stored format.
img::Image GpImage::toImage ()
{
	img::Image im;
	im.width = width;
	im.height = height;
	im.hasAlpha = !opaque ();
	im.dpiX = dpiX;
	im.dpiY = dpiY;
	im.pixels.resize ((size_t) width * height * 4);
	for (int y = 0; y < height; y++)
	{
		uint8_t* row = &im.pixels[(size_t) y * width * 4];
		std::memcpy (row, data + (size_t) y * stride, (size_t) width * 4);
		if (opaque ())
			for (int x = 0; x < width; x++)
				row[x * 4 + 3] = 255;
		else if (premultipliedNow || !storesStraight ())
			unpremultiply (row, (size_t) width);
	}
	return im;
}

} // namespace Gdiplus

namespace winposix::gdiplus {

// Paints a source rectangle into a destination rectangle. A negative dw or dh mirrors the image,
// while the source size must be positive. With dx 20, dw -10, sx 0 and sw 10 the pattern scale is
// -1 and its offset 20, so destination x 20 reads source 0 and x 10 reads source 10.
void drawImage (GpGraphics* g, GpImage* image, double dx, double dy, double dw, double dh, double sx, double sy, double sw, double sh,
                const GpImageAttributes* attributes)
{
	if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0)
		return;
	cairo_surface_t* source = nullptr;
	double alpha = 1.0;
	if (attributes && attributes->hasMatrix)
	{
		const ColorMatrix& cm = attributes->matrix;
		// A matrix that differs from identity only in its alpha factor needs no work per pixel:
		// the factor is handed to the paint call. Any other change goes through a converted copy.
		bool onlyAlpha = true;
		for (int i = 0; i < 5; i++)
			for (int j = 0; j < 5; j++)
				if (!(i == 3 && j == 3) && cm.m[i][j] != (i == j ? 1.0f : 0.0f))
					onlyAlpha = false;
		if (onlyAlpha)
			alpha = std::clamp<double> (cm.m[3][3], 0, 1);
		else
		{
			// Each straight pixel (r, g, b, a, 1) times the matrix.
			img::Image im = image->toImage ();
			for (size_t i = 0; i < im.pixels.size (); i += 4)
			{
				uint8_t* p = &im.pixels[i];
				// Pixels lie in memory as blue, green, red, alpha, while the matrix counts red
				// first, so indices 0 and 2 are swapped on the way in and out. The constant 1
				// makes the last row an offset: with 0.2 there, red 128 becomes 0.502 + 0.2 =
				// 0.702, stored as 179.
				double in[5] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0, 1.0};
				double out[4];
				for (int j = 0; j < 4; j++)
				{
					out[j] = 0;
					for (int k = 0; k < 5; k++)
						out[j] += in[k] * cm.m[k][j];
				}
				auto byte = [] (double v) { return (uint8_t) std::lround (std::clamp (v, 0.0, 1.0) * 255); };
				p[2] = byte (out[0]);
				p[1] = byte (out[1]);
				p[0] = byte (out[2]);
				p[3] = byte (out[3]);
			}
			source = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, im.width, im.height);
			cairo_surface_flush (source);
			uint8_t* dst = cairo_image_surface_get_data (source);
			int ds = cairo_image_surface_get_stride (source);
			for (int y = 0; y < im.height; y++)
			{
				std::memcpy (dst + (size_t) y * ds, &im.pixels[(size_t) y * im.width * 4], (size_t) im.width * 4);
				premultiply (dst + (size_t) y * ds, (size_t) im.width);
			}
			cairo_surface_mark_dirty (source);
		}
	}
	if (!source)
		source = image->sourceSurface ();
	cairo_t* cr = g->begin ();
	// Without a half-pixel offset the centres of the destination's and the
	// source's pixels both lie on whole coordinates: enlarged 16 to 32, the
	// last column samples source x 15.5, halfway into the column beyond.
	bool half = g->state.pixelOffset == PixelOffsetModeHalf || g->state.pixelOffset == PixelOffsetModeHighQuality;
	double centre = half ? 0.0 : 0.5;
	cairo_matrix_t m = g->worldToSurface ();
	m.x0 += centre;
	m.y0 += centre;
	cairo_set_matrix (cr, &m);
	cairo_pattern_t* pattern = cairo_pattern_create_for_surface (source);
	cairo_matrix_t pm;
	// A pattern matrix leads from destination to source, so the scale is source size over
	// destination size, the reverse of the drawing direction.
	cairo_matrix_init (&pm, sw / dw, 0, 0, sh / dh, sx - dx * sw / dw + centre, sy - dy * sh / dh + centre);
	cairo_pattern_set_matrix (pattern, &pm);
	// Samples just past the edge of the image repeat its last pixels; without this they would mix
	// with transparency and give a faded border.
	cairo_pattern_set_extend (pattern, CAIRO_EXTEND_PAD);
	bool same = std::fabs (std::fabs (dw) - sw) < 1e-9 && std::fabs (std::fabs (dh) - sh) < 1e-9;
	InterpolationMode mode = g->state.interpolation;
	// At equal size the nearest pixel is taken whatever mode is set, so a plain copy is not
	// blurred.
	cairo_pattern_set_filter (pattern, same || mode == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
	                                   : (mode == InterpolationModeHighQualityBicubic || mode == InterpolationModeHighQuality)
	                                       ? CAIRO_FILTER_BEST
	                                       : CAIRO_FILTER_BILINEAR);
	cairo_set_source (cr, pattern);
	// Cairo gets the rectangle with positive sides, also when the image is mirrored.
	cairo_rectangle (cr, std::min (dx, dx + dw), std::min (dy, dy + dh), std::fabs (dw), std::fabs (dh));
	cairo_clip (cr);
	cairo_paint_with_alpha (cr, alpha);
	cairo_pattern_destroy (pattern);
	cairo_destroy (cr);
	cairo_surface_destroy (source);
	// Makes the drawing visible to code that reads the target's memory directly.
	cairo_surface_flush (g->surface);
}

} // namespace winposix::gdiplus

namespace Gdiplus::DllExports {

// Creates a bitmap over the caller's memory or with memory of its own. Without scan0 the stride is
// ignored and the pixels start at zero, apart from the alpha of opaque formats.
GpStatus GdipCreateBitmapFromScan0 (INT width, INT height, INT stride, PixelFormat format, BYTE* scan0, GpBitmap** bitmap)
{
	if (!bitmap)
		return InvalidParameter;
	*bitmap = nullptr;
	bool supported = samePixelsLayout (format) || format == PixelFormat24bppRGB;
	if (!supported || width <= 0 || height <= 0 || (scan0 && (stride == 0 || stride % 4)))
		return InvalidParameter;
	auto* b = new GpBitmap;
	b->format = format;
	b->rawFormat = ImageFormatMemoryBMP;
	// Only 32-bit rows running downwards can be used in place. The bitmap then never frees the
	// memory, and the caller must keep it alive as long as the bitmap. In the other cases the
	// pixels are copied, and later changes to scan0 are not seen.
	if (scan0 && samePixelsLayout (format) && stride > 0)
	{
		// The caller's memory is the bitmap's.
		b->width = width;
		b->height = height;
		b->data = scan0;
		b->stride = stride;
	}
	else
	{
		if (!b->alloc (width, height))
		{
			delete b;
			return OutOfMemory;
		}
		if (scan0)
			for (int y = 0; y < height; y++)
			{
				// With a negative stride scan0 is the top row and the rows below it lie at lower
				// addresses: at stride -16, row 2 starts at scan0 - 32.
				const BYTE* src = stride > 0 ? scan0 + (size_t) y * stride : scan0 + (ptrdiff_t) y * stride;
				for (int x = 0; x < width; x++)
				{
					uint8_t* d = b->data + (size_t) y * b->stride + x * 4;
					if (format == PixelFormat24bppRGB)
					{
						std::memcpy (d, src + x * 3, 3);
						d[3] = 255;
					}
					else
						std::memcpy (d, src + x * 4, 4);
				}
			}
		else if (b->opaque ())
			for (size_t i = 3; i < b->own.size (); i += 4)
				b->own[i] = 255;
	}
	*bitmap = b;
	return Ok;
}

// The graphics is only checked for null; nothing is taken from it.
GpStatus GdipCreateBitmapFromGraphics (INT width, INT height, GpGraphics* graphics, GpBitmap** bitmap)
{
	if (!graphics)
		return InvalidParameter;
	return GdipCreateBitmapFromScan0 (width, height, 0, PixelFormat32bppPARGB, nullptr, bitmap);
}

GpStatus GdipCreateBitmapFromFile (const WCHAR* path, GpBitmap** bitmap)
{
	if (!path || !bitmap)
		return InvalidParameter;
	*bitmap = nullptr;
	std::vector<uint8_t> bytes;
	if (!readFile (path, bytes))
		return FileNotFound;
	return decodeBytes (bytes, bitmap);
}

GpStatus GdipCreateBitmapFromFileICM (const WCHAR* path, GpBitmap** bitmap)
{
	return GdipCreateBitmapFromFile (path, bitmap);
}

GpStatus GdipLoadImageFromFile (const WCHAR* path, GpImage** image)
{
	// A GpImage pointer cannot be filled through a GpBitmap pointer's address, so a local is used.
	// It stays null on failure, and the caller's pointer then becomes null too.
	GpBitmap* b = nullptr;
	GpStatus s = GdipCreateBitmapFromFile (path, &b);
	if (image)
		*image = b;
	return s;
}

GpStatus GdipCreateBitmapFromStream (IStream* stream, GpBitmap** bitmap)
{
	if (!stream || !bitmap)
		return InvalidParameter;
	*bitmap = nullptr;
	std::vector<uint8_t> bytes;
	if (!readStream (stream, bytes))
		return Win32Error;
	return decodeBytes (bytes, bitmap);
}

GpStatus GdipCreateBitmapFromStreamICM (IStream* stream, GpBitmap** bitmap)
{
	return GdipCreateBitmapFromStream (stream, bitmap);
}

GpStatus GdipLoadImageFromStream (IStream* stream, GpImage** image)
{
	GpBitmap* b = nullptr;
	GpStatus s = GdipCreateBitmapFromStream (stream, &b);
	if (image)
		*image = b;
	return s;
}

GpStatus GdipCreateBitmapFromHBITMAP (HBITMAP source, HPALETTE, GpBitmap** bitmap)
{
	if (!bitmap)
		return InvalidParameter;
	*bitmap = nullptr;
	auto* b = winposix::gdi::toObjectAs<winposix::gdi::Bitmap> (source, winposix::gdi::Kind::Bitmap);
	if (!b)
		return InvalidParameter;
	// The bitmap's alpha bytes are not taken over: the result is opaque.
	GpBitmap* out = nullptr;
	GpStatus s = GdipCreateBitmapFromScan0 (b->width, b->height, 0, PixelFormat32bppRGB, nullptr, &out);
	if (s != Ok)
		return s;
	// Drawing that cairo still holds back must be in memory before the bytes are read.
	cairo_surface_flush (b->surface);
	const uint8_t* src = cairo_image_surface_get_data (b->surface);
	int ss = cairo_image_surface_get_stride (b->surface);
	for (int y = 0; y < b->height; y++)
	{
		uint8_t* d = out->data + (size_t) y * out->stride;
		std::memcpy (d, src + (ptrdiff_t) y * ss, (size_t) b->width * 4);
		for (int x = 0; x < b->width; x++)
			d[x * 4 + 3] = 255;
	}
	*bitmap = out;
	return Ok;
}

// Flattens the image onto the background colour in a new 32-bit bitmap, which the caller owns.
GpStatus GdipCreateHBITMAPFromBitmap (GpBitmap* bitmap, HBITMAP* result, ARGB background)
{
	if (!bitmap || !result)
		return InvalidParameter;
	BITMAPINFO info {};
	info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
	info.bmiHeader.biWidth = bitmap->width;
	// A negative height makes the rows run from top to bottom.
	info.bmiHeader.biHeight = -bitmap->height;
	info.bmiHeader.biPlanes = 1;
	info.bmiHeader.biBitCount = 32;
	void* bits = nullptr;
	HBITMAP h = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	if (!h)
		return OutOfMemory;
	auto* b = winposix::gdi::toObjectAs<winposix::gdi::Bitmap> (h, winposix::gdi::Kind::Bitmap);
	cairo_t* cr = cairo_create (b->surface);
	// The background replaces the pixels including their alpha; the image is then blended over it,
	// so the background shows wherever the image is transparent.
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba (cr, ((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0, (background & 0xFF) / 255.0,
	                       (background >> 24) / 255.0);
	cairo_paint (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
	cairo_surface_t* source = bitmap->sourceSurface ();
	cairo_set_source_surface (cr, source, 0, 0);
	cairo_paint (cr);
	cairo_destroy (cr);
	cairo_surface_destroy (source);
	cairo_surface_flush (b->surface);
	*result = h;
	return Ok;
}

GpStatus GdipDisposeImage (GpImage* image)
{
	if (!image)
		return InvalidParameter;
	delete image;
	return Ok;
}

GpStatus GdipGetImageWidth (GpImage* image, UINT* width)
{
	if (!image || !width)
		return InvalidParameter;
	*width = (UINT) image->width;
	return Ok;
}

GpStatus GdipGetImageHeight (GpImage* image, UINT* height)
{
	if (!image || !height)
		return InvalidParameter;
	*height = (UINT) image->height;
	return Ok;
}

GpStatus GdipGetImagePixelFormat (GpImage* image, PixelFormat* format)
{
	if (!image || !format)
		return InvalidParameter;
	*format = image->format;
	return Ok;
}

GpStatus GdipGetImageRawFormat (GpImage* image, GUID* format)
{
	if (!image || !format)
		return InvalidParameter;
	*format = image->rawFormat;
	return Ok;
}

GpStatus GdipGetImageHorizontalResolution (GpImage* image, REAL* resolution)
{
	if (!image || !resolution)
		return InvalidParameter;
	*resolution = (REAL) image->dpiX;
	return Ok;
}

GpStatus GdipGetImageVerticalResolution (GpImage* image, REAL* resolution)
{
	if (!image || !resolution)
		return InvalidParameter;
	*resolution = (REAL) image->dpiY;
	return Ok;
}

GpStatus GdipBitmapSetResolution (GpBitmap* bitmap, REAL x, REAL y)
{
	if (!bitmap || x <= 0 || y <= 0)
		return InvalidParameter;
	bitmap->dpiX = x;
	bitmap->dpiY = y;
	return Ok;
}

// Gives the caller a rectangle of pixels in the layout asked for. They are always a copy, never
// the bitmap's own memory, so changes arrive only with the unlock. A null rect means the whole
// bitmap.
GpStatus GdipBitmapLockBits (GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format, BitmapData* data)
{
	if (!bitmap || !data || !(flags & (ImageLockModeRead | ImageLockModeWrite)))
		return InvalidParameter;
	if (!samePixelsLayout (format) && format != PixelFormat24bppRGB)
		return InvalidParameter;
	// One lock at a time, and none while graphics draw. That is why the stored format alone tells
	// below whether pixels are premultiplied, without a look at premultipliedNow.
	if (bitmap->locked || bitmap->graphicsCount > 0)
		return WrongState;
	Rect r = rect ? *rect : Rect {0, 0, bitmap->width, bitmap->height};
	if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > bitmap->width || r.Y + r.Height > bitmap->height)
		return InvalidParameter;
	int bpp = format == PixelFormat24bppRGB ? 3 : 4;
	// Rows are padded to a multiple of four bytes: 5 pixels of 3 bytes are 15, rounded up to 16.
	int stride = ((r.Width * bpp + 3) / 4) * 4;
	uint8_t* out;
	if (flags & ImageLockModeUserInputBuf)
	{
		// The caller's buffer comes with its own stride, which may be negative; row offsets are
		// therefore computed as signed values.
		if (!data->Scan0)
			return InvalidParameter;
		out = static_cast<uint8_t*> (data->Scan0);
		stride = data->Stride;
	}
	else
	{
		// For a write-only lock the buffer stays zero, and the unlock copies the whole rectangle
		// back. Pixels the caller does not fill thus overwrite the bitmap with zeros.
		bitmap->lockBuffer.assign ((size_t) stride * r.Height, 0);
		out = bitmap->lockBuffer.data ();
	}
	bool wantPremultiplied = format == PixelFormat32bppPARGB;
	bool storedPremultiplied = !bitmap->storesStraight ();
	if (flags & ImageLockModeRead)
		for (int y = 0; y < r.Height; y++)
		{
			const uint8_t* src = bitmap->data + (size_t) (r.Y + y) * bitmap->stride + r.X * 4;
			uint8_t* dst = out + (ptrdiff_t) y * stride;
			if (bpp == 3)
			{
				for (int x = 0; x < r.Width; x++)
					std::memcpy (dst + x * 3, src + x * 4, 3);
				continue;
			}
			std::memcpy (dst, src, (size_t) r.Width * 4);
			// No colour conversion here: opaque pixels just get full alpha, and a 32bppRGB reader
			// of an image with alpha receives the stored bytes as they are, its fourth byte having
			// no meaning.
			if (bitmap->opaque () || format == PixelFormat32bppRGB)
			{
				if (bitmap->opaque ())
					for (int x = 0; x < r.Width; x++)
						dst[x * 4 + 3] = 255;
			}
			else if (wantPremultiplied && !storedPremultiplied)
				premultiply (dst, (size_t) r.Width);
			else if (!wantPremultiplied && storedPremultiplied)
				unpremultiply (dst, (size_t) r.Width);
		}
	bitmap->locked = true;
	bitmap->lockRect = r;
	bitmap->lockFlags = flags;
	data->Width = (UINT) r.Width;
	data->Height = (UINT) r.Height;
	data->Stride = stride;
	data->PixelFormat = format;
	data->Scan0 = out;
	// The unlock works from this record and not from the structure it is passed, so later edits to
	// the caller's copy have no effect.
	bitmap->lock = *data;
	return Ok;
}

// Ends the lock and, if it was opened for writing, carries the pixels back. Conversion happens in
// the bitmap after copying, so a buffer supplied by the caller stays unchanged.
GpStatus GdipBitmapUnlockBits (GpBitmap* bitmap, BitmapData* data)
{
	if (!bitmap || !data)
		return InvalidParameter;
	if (!bitmap->locked)
		return WrongState;
	bitmap->locked = false;
	if (bitmap->lockFlags & ImageLockModeWrite)
	{
		const Rect& r = bitmap->lockRect;
		const BitmapData& lock = bitmap->lock;
		bool givenPremultiplied = lock.PixelFormat == PixelFormat32bppPARGB;
		bool storedPremultiplied = !bitmap->storesStraight ();
		for (int y = 0; y < r.Height; y++)
		{
			const uint8_t* src = static_cast<const uint8_t*> (lock.Scan0) + (ptrdiff_t) y * lock.Stride;
			uint8_t* dst = bitmap->data + (size_t) (r.Y + y) * bitmap->stride + r.X * 4;
			if (lock.PixelFormat == PixelFormat24bppRGB)
			{
				for (int x = 0; x < r.Width; x++)
				{
					std::memcpy (dst + x * 4, src + x * 3, 3);
					dst[x * 4 + 3] = 255;
				}
				continue;
			}
			std::memcpy (dst, src, (size_t) r.Width * 4);
			// Formats without alpha make the pixels they write opaque, even in a bitmap that has
			// alpha.
			if (lock.PixelFormat == PixelFormat32bppRGB || bitmap->opaque ())
				for (int x = 0; x < r.Width; x++)
					dst[x * 4 + 3] = 255;
			else if (givenPremultiplied && !storedPremultiplied)
				unpremultiply (dst, (size_t) r.Width);
			else if (!givenPremultiplied && storedPremultiplied)
				premultiply (dst, (size_t) r.Width);
		}
	}
	// The Scan0 pointer handed out by the lock is no longer valid after this, unless the buffer
	// was the caller's own.
	bitmap->lockBuffer.clear ();
	bitmap->lockBuffer.shrink_to_fit ();
	return Ok;
}

// Returns the colour with straight alpha, whatever the storage. Because of rounding, a pixel
// stored premultiplied can read back slightly different from what was set.
GpStatus GdipBitmapGetPixel (GpBitmap* bitmap, INT x, INT y, ARGB* color)
{
	if (!bitmap || !color || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
		return InvalidParameter;
	uint8_t p[4];
	std::memcpy (p, bitmap->data + (size_t) y * bitmap->stride + x * 4, 4);
	if (bitmap->opaque ())
		p[3] = 255;
	else if (!bitmap->storesStraight () || bitmap->premultipliedNow)
		unpremultiply (p, 1);
	*color = ((ARGB) p[3] << 24) | ((ARGB) p[2] << 16) | ((ARGB) p[1] << 8) | p[0];
	return Ok;
}

GpStatus GdipBitmapSetPixel (GpBitmap* bitmap, INT x, INT y, ARGB color)
{
	if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
		return InvalidParameter;
	// The lowest byte of the colour is blue and comes first. 0x80FF0000 gives 0, 0, 255, 128; in
	// premultiplied storage the red then becomes 128.
	uint8_t p[4] = {(uint8_t) color, (uint8_t) (color >> 8), (uint8_t) (color >> 16), (uint8_t) (color >> 24)};
	if (bitmap->opaque ())
		p[3] = 255;
	else if (!bitmap->storesStraight () || bitmap->premultipliedNow)
		premultiply (p, 1);
	std::memcpy (bitmap->data + (size_t) y * bitmap->stride + x * 4, p, 4);
	// Cairo must be told that its memory was changed behind its back, or it may go on using older
	// contents.
	if (bitmap->surface)
		cairo_surface_mark_dirty (bitmap->surface);
	return Ok;
}

// Copies a rectangle into a new bitmap of the given format. It works through a read lock, so it
// fails with WrongState while the source is locked or being drawn on.
GpStatus GdipCloneBitmapAreaI (INT x, INT y, INT w, INT h, PixelFormat format, GpBitmap* source, GpBitmap** result)
{
	if (!source || !result || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > source->width || y + h > source->height)
		return InvalidParameter;
	if (!samePixelsLayout (format) && format != PixelFormat24bppRGB)
		return InvalidParameter;
	GpBitmap* out = nullptr;
	GpStatus s = GdipCreateBitmapFromScan0 (w, h, 0, format, nullptr, &out);
	if (s != Ok)
		return s;
	Rect r {x, y, w, h};
	BitmapData d {};
	d.Scan0 = out->data;
	d.Stride = out->stride;
	// Read through a lock in the target's layout straight into its memory.
	PixelFormat readAs = format == PixelFormat24bppRGB ? PixelFormat32bppRGB : format;
	s = GdipBitmapLockBits (source, &r, ImageLockModeRead | ImageLockModeUserInputBuf, readAs, &d);
	if (s != Ok)
	{
		delete out;
		return s;
	}
	// The lock was not for writing, so this just frees the source for other use.
	GdipBitmapUnlockBits (source, &d);
	// Reading as 32bppRGB may have brought along the source's alpha bytes, which an opaque bitmap
	// must not keep.
	if (out->opaque ())
		for (size_t i = 3; i < out->own.size (); i += 4)
			out->own[i] = 255;
	out->dpiX = source->dpiX;
	out->dpiY = source->dpiY;
	*result = out;
	return Ok;
}

GpStatus GdipGetImageDecodersSize (UINT* count, UINT* size)
{
	if (!count || !size)
		return InvalidParameter;
	return listCodecs (false, count, size, nullptr, 0, 0);
}

GpStatus GdipGetImageDecoders (UINT count, UINT size, ImageCodecInfo* decoders)
{
	if (!decoders)
		return InvalidParameter;
	return listCodecs (false, nullptr, nullptr, decoders, count, size);
}

GpStatus GdipGetImageEncodersSize (UINT* count, UINT* size)
{
	if (!count || !size)
		return InvalidParameter;
	return listCodecs (true, count, size, nullptr, 0, 0);
}

GpStatus GdipGetImageEncoders (UINT count, UINT size, ImageCodecInfo* encoders)
{
	if (!encoders)
		return InvalidParameter;
	return listCodecs (true, nullptr, nullptr, encoders, count, size);
}

GpStatus GdipSaveImageToStream (GpImage* image, IStream* stream, const CLSID* encoder, const EncoderParameters* params)
{
	if (!image || !stream || !encoder)
		return InvalidParameter;
	return encode (image, encoder, params, stream, nullptr);
}

GpStatus GdipSaveImageToFile (GpImage* image, const WCHAR* path, const CLSID* encoder, const EncoderParameters* params)
{
	if (!image || !path || !encoder)
		return InvalidParameter;
	winposix::HostPath host = winposix::resolvePath (path);
	// The file itself may be missing, as it is created below.
	if (host.state != winposix::PathState::Exists && host.state != winposix::PathState::LeafMissing)
		return Win32Error;
	std::vector<uint8_t> bytes;
	// Encoding comes before the file is opened, so a failure here does not empty a file that
	// already exists.
	GpStatus s = encode (image, encoder, params, nullptr, &bytes);
	if (s != Ok)
		return s;
	std::ofstream out (host.path, std::ios::binary | std::ios::trunc);
	out.write (reinterpret_cast<const char*> (bytes.data ()), (std::streamsize) bytes.size ());
	return out ? Ok : Win32Error;
}

// Adds another image as the next page of a multi-frame save begun on image. The page is a copy, so
// newImage may be changed or disposed before the flush.
GpStatus GdipSaveAddImage (GpImage* image, GpImage* newImage, const EncoderParameters* params)
{
	if (!image || !newImage || !params)
		return InvalidParameter;
	if (!image->saveStream)
		return WrongState;
	if (parameter (params, EncoderSaveFlag) != EncoderValueFrameDimensionPage)
		return InvalidParameter;
	image->savedFrames.push_back (newImage->toImage ());
	return Ok;
}

// Continues or ends a multi-frame save. The page flag adds this image's present pixels as one more
// page; flush and last frame both write what was collected and add nothing. A missing flag is an
// invalid parameter.
GpStatus GdipSaveAdd (GpImage* image, const EncoderParameters* params)
{
	if (!image || !params)
		return InvalidParameter;
	long flag = parameter (params, EncoderSaveFlag);
	if (flag == EncoderValueFrameDimensionPage)
	{
		if (!image->saveStream)
			return WrongState;
		image->savedFrames.push_back (image->toImage ());
		return Ok;
	}
	if (flag != EncoderValueFlush && flag != EncoderValueLastFrame)
		return InvalidParameter;
	if (!image->saveStream)
		return WrongState;
	// These pointers lead into savedFrames, which must not be changed until encoding is done.
	std::vector<const img::Image*> pages;
	for (const auto& f : image->savedFrames)
		pages.push_back (&f);
	std::vector<uint8_t> bytes;
	bool ok = img::encodeTiffPages (pages, bytes) && writeStream (image->saveStream, bytes);
	// The collection ends here even if encoding or writing failed; a new attempt has to start with
	// another multi-frame save.
	image->saveStream->Release ();
	image->saveStream = nullptr;
	image->savedFrames.clear ();
	return ok ? Ok : Win32Error;
}

} // namespace Gdiplus::DllExports

// ---- Window graphics, icons and resources ----
namespace Gdiplus::DllExports {

// Opens a graphics on a window's device context. The context is released here only if creation
// fails; on success it stays in use and the window is noted in the graphics.
GpStatus GdipCreateFromHWND (HWND window, GpGraphics** graphics)
{
	if (!graphics)
		return InvalidParameter;
	*graphics = nullptr;
	if (!window)
		return InvalidParameter;
	HDC dc = GetDC (window);
	if (!dc)
		return Win32Error;
	GpStatus s = GdipCreateFromHDC (dc, graphics);
	if (s != Ok)
	{
		ReleaseDC (window, dc);
		return s;
	}
	(*graphics)->window = window;
	return Ok;
}

GpStatus GdipCreateBitmapFromHICON (HICON icon, GpBitmap** bitmap)
{
	if (!bitmap)
		return InvalidParameter;
	*bitmap = nullptr;
	int width = 0, height = 0;
	std::vector<uint32_t> argb;
	if (!icon || !winposix::iconPixels (icon, width, height, argb))
		return InvalidParameter;
	GpStatus s = GdipCreateBitmapFromScan0 (width, height, 0, PixelFormat32bppARGB, nullptr, bitmap);
	if (s != Ok)
		return s;
	// Going through GdipBitmapSetPixel leaves the byte order and the alpha rules of the format to
	// that one place.
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			GdipBitmapSetPixel (*bitmap, x, y, argb[static_cast<size_t> (y) * width + x]);
	return Ok;
}

// Loads a bitmap resource by rebuilding the file it came from in memory and decoding that like any
// other file.
GpStatus GdipCreateBitmapFromResource (HINSTANCE module, const WCHAR* name, GpBitmap** bitmap)
{
	if (!bitmap || !name)
		return InvalidParameter;
	*bitmap = nullptr;
	HRSRC found = FindResourceW (module, name, MAKEINTRESOURCEW (2));
	if (!found)
		return InvalidParameter;
	DWORD size = SizeofResource (module, found);
	// The size test guards the header fields read below, which reach up to byte 35.
	const auto* dib = static_cast<const uint8_t*> (LockResource (LoadResource (module, found)));
	if (!dib || size < 40)
		return InvalidParameter;
	// A bitmap resource is a file without its 14-byte header; the pixels follow
	// the info header and the colour table.
	uint32_t headerSize = dib[0] | dib[1] << 8 | dib[2] << 16 | (uint32_t) dib[3] << 24;
	uint16_t bits = (uint16_t) (dib[14] | dib[15] << 8);
	uint32_t colours = dib[32] | dib[33] << 8 | dib[34] << 16 | (uint32_t) dib[35] << 24;
	// Zero means the full table for up to 8 bits per pixel: 8 bits give 256 entries. Above that
	// there is no table unless the header states one.
	if (!colours && bits <= 8)
		colours = 1u << bits;
	uint32_t compression = dib[16] | dib[17] << 8 | dib[18] << 16 | (uint32_t) dib[19] << 24;
	// With bit fields and the 40-byte header, three masks of 4 bytes stand between header and
	// colours; longer headers contain them.
	uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
	// For 8 bits with a full table this is 14 + 40 + 0 + 1024 = 1078, for plain 24 bits it is 54.
	uint32_t offset = 14 + headerSize + masks + colours * 4;
	std::vector<uint8_t> file (14 + size);
	uint32_t total = (uint32_t) file.size ();
	file[0] = 'B';
	file[1] = 'M';
	std::memcpy (&file[2], &total, 4);
	std::memcpy (&file[10], &offset, 4);
	std::memcpy (&file[14], dib, size);
	return decodeBytes (file, bitmap);
}

} // namespace Gdiplus::DllExports
// ---- End of window graphics, icons and resources ----
