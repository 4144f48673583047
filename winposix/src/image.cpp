// Image decoders and encoders.

#include "image.h"

#include <png.h>
#include <cstdio>
#include <jpeglib.h>
#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <dlfcn.h>

namespace winposix::image {
namespace {

// JPEG, GIF and TIFF are opened when an image of their kind is first read or
// written: most runs of a program never meet one, and loading and relocating
// the libraries (libtiff with the codecs it brings above all) would otherwise
// slow every start. Without its library a format reads and writes as a
// damaged file would. (jpeg_create_decompress and jpeg_create_compress are
// macros over the two Create functions, so they reach the table too.)
#define WINPOSIX_JPEG_FUNCTIONS(X)                                                                                      \
	X (jpeg_std_error)                                                                                                  \
	X (jpeg_CreateDecompress)                                                                                           \
	X (jpeg_CreateCompress)                                                                                             \
	X (jpeg_destroy_decompress)                                                                                         \
	X (jpeg_destroy_compress)                                                                                           \
	X (jpeg_mem_src)                                                                                                    \
	X (jpeg_mem_dest)                                                                                                   \
	X (jpeg_read_header)                                                                                                \
	X (jpeg_start_decompress)                                                                                           \
	X (jpeg_read_scanlines)                                                                                             \
	X (jpeg_finish_decompress)                                                                                          \
	X (jpeg_set_defaults)                                                                                               \
	X (jpeg_set_quality)                                                                                                \
	X (jpeg_start_compress)                                                                                             \
	X (jpeg_write_scanlines)                                                                                            \
	X (jpeg_finish_compress)
#define WINPOSIX_GIF_FUNCTIONS(X) X (DGifOpen) X (DGifSlurp) X (DGifCloseFile) X (DGifSavedExtensionToGCB)
#define WINPOSIX_TIFF_FUNCTIONS(X)                                                                                      \
	X (TIFFSetErrorHandler)                                                                                             \
	X (TIFFSetWarningHandler)                                                                                           \
	X (TIFFClientOpen)                                                                                                  \
	X (TIFFGetField)                                                                                                    \
	X (TIFFClose)                                                                                                       \
	X (TIFFReadRGBAImageOriented)                                                                                       \
	X (TIFFSetField)                                                                                                    \
	X (TIFFWriteScanline)                                                                                               \
	X (TIFFWriteDirectory)                                                                                              \
	X (TIFFIsTiled)                                                                                                     \
	X (TIFFNumberOfStrips)                                                                                              \
	X (TIFFNumberOfTiles)                                                                                               \
	X (TIFFGetStrileOffset)                                                                                             \
	X (TIFFGetStrileByteCount)                                                                                          \
	X (TIFFVStripSize64)                                                                                                \
	X (TIFFTileSize64)

// Takes the pointer's type from the library's own header, so calls through the table are
// type-checked like direct ones.
#define WINPOSIX_MEMBER(name) decltype (&::name) name = nullptr;
// Stores one symbol and clears `complete` when dlsym finds none, so that a library lacking a
// single function counts as missing.
#define WINPOSIX_LOOK_UP(name)                                                                                          \
	table.name = reinterpret_cast<decltype (&::name)> (dlsym (handle, #name));                                         \
	complete = complete && table.name;

// A table of the library's functions, made once; null when the library or
// one of the functions is missing.
#define WINPOSIX_LIBRARY(Table, open, soname, FUNCTIONS)                                                                \
	struct Table                                                                                                        \
	{                                                                                                                   \
		FUNCTIONS (WINPOSIX_MEMBER)                                                                                     \
	};                                                                                                                  \
	const Table* open ()                                                                                                \
	{                                                                                                                   \
		static const Table* opened = [] () -> const Table* {                                                            \
			void* handle = dlopen (soname, RTLD_NOW | RTLD_LOCAL);                                                      \
			if (!handle)                                                                                                \
				return nullptr;                                                                                         \
			static Table table;                                                                                         \
			bool complete = true;                                                                                       \
			FUNCTIONS (WINPOSIX_LOOK_UP)                                                                                \
			return complete ? &table : nullptr;                                                                         \
		}();                                                                                                            \
		return opened;                                                                                                  \
	}

// Each of these lines defines a table type and the function that opens it. The function-local
// static runs dlopen once, even when several threads ask first at the same time, and a failure is
// kept as well: a library installed later isn't found until the program restarts.
WINPOSIX_LIBRARY (JpegLibrary, jpegLibrary, WINPOSIX_JPEG_LIBRARY, WINPOSIX_JPEG_FUNCTIONS)
WINPOSIX_LIBRARY (GifLibrary, gifLibrary, WINPOSIX_GIF_LIBRARY, WINPOSIX_GIF_FUNCTIONS)
WINPOSIX_LIBRARY (TiffLibrary, tiffLibrary, WINPOSIX_TIFF_LIBRARY, WINPOSIX_TIFF_FUNCTIONS)

uint16_t le16 (const uint8_t* p)
{
	// Bytes 0x34 0x12 give 0x1234, whatever the host's byte order or the pointer's alignment.
	return (uint16_t) (p[0] | (p[1] << 8));
}
uint32_t le32 (const uint8_t* p)
{
	// Widened to unsigned before shifting: a promoted int would overflow into its sign bit when
	// p[3] is 128 or more.
	return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}
// A few header bytes can claim far more pixels than the file holds; larger
// images are refused before anything is allocated for them.
constexpr uint64_t kMaxPixels = uint64_t (1) << 28;

bool sizeAllowed (uint64_t width, uint64_t height)
{
	// Each side is bounded before the multiplication, so the product stays within 2^56 and can't
	// wrap. 16384 by 16384 is exactly 2^28 and still passes.
	return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// A resolution as the whole number a file field holds: what one file claims
// can exceed what another format stores, and a bitmap's resolution may be
// set to anything positive.
uint32_t wholeDensity (double value, uint32_t max)
{
	// Written as a negation so that NaN, which fails every comparison, also ends up as 1.
	if (!(value >= 1))
		return 1;
	// Compared with max before the cast, because converting a double that doesn't fit the integer
	// is undefined. Otherwise rounds to nearest: 71.98 becomes 72.
	return value >= max ? max : (uint32_t) (value + 0.5);
}

void put16 (std::vector<uint8_t>& v, uint16_t x)
{
	v.push_back ((uint8_t) x);
	v.push_back ((uint8_t) (x >> 8));
}
void put32 (std::vector<uint8_t>& v, uint32_t x)
{
	// Lowest byte first, so 54 is written as 36 00 00 00 in hex.
	for (int i = 0; i < 4; i++)
		v.push_back ((uint8_t) (x >> (8 * i)));
}

// Works in two steps of libpng's simplified API: the begin call reads the header, and the finish
// call converts the pixels to whatever format was set in between.
bool decodePng (const uint8_t* data, size_t size, Image& out)
{
	png_image img {};
	img.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory (&img, data, size))
		return false;
	if (!sizeAllowed (img.width, img.height))
	{
		png_image_free (&img);
		return false;
	}
	// Has to be read before the format is replaced: PNG_FORMAT_BGRA carries the alpha flag
	// whatever the file holds.
	out.hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
	img.format = PNG_FORMAT_BGRA;
	out.width = (int) img.width;
	out.height = (int) img.height;
	out.pixels.resize (PNG_IMAGE_SIZE (img));
	// A row stride of 0 means tightly packed rows, which matches the width * height * 4 bytes just
	// allocated.
	if (!png_image_finish_read (&img, nullptr, out.pixels.data (), 0, nullptr))
	{
		png_image_free (&img);
		return false;
	}
	return true;
}

// libjpeg's error manager with a jump target behind it. `base` has to stay the first member,
// because jpegFail casts the manager's pointer back to the whole struct.
struct JpegError
{
	jpeg_error_mgr base;
	jmp_buf jump;
};

// libjpeg requires that error_exit doesn't return, so this jumps to the setjmp of the decode or
// encode that is running, which cleans up and answers false.
void jpegFail (j_common_ptr info)
{
	longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
}

bool decodeJpeg (const uint8_t* data, size_t size, Image& out)
{
	const JpegLibrary* library = jpegLibrary ();
	if (!library)
		return false;
	const JpegLibrary& jpeg = *library;
	jpeg_decompress_struct info {};
	JpegError err;
	info.err = jpeg.jpeg_std_error (&err.base);
	err.base.error_exit = jpegFail;
	// Declared ahead of the setjmp, since a longjmp that skips the destructor of a later object
	// would be undefined.
	std::vector<uint8_t> pixels;
	// Returns 0 when first reached and 1 when jpegFail jumps back. `info` was zeroed, so the
	// destroy call works even if creating the decompressor is what failed.
	if (setjmp (err.jump))
	{
		jpeg.jpeg_destroy_decompress (&info);
		return false;
	}
	jpeg.jpeg_create_decompress (&info);
	jpeg.jpeg_mem_src (&info, data, (unsigned long) size);
	if (jpeg.jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
	{
		jpeg.jpeg_destroy_decompress (&info);
		return false;
	}
	if (!sizeAllowed (info.image_width, info.image_height))
	{
		jpeg.jpeg_destroy_decompress (&info);
		return false;
	}
	// An extended colour space of libjpeg-turbo that yields Image's byte order directly, with
	// alpha 255. It goes between jpeg_read_header, which sets a default, and
	// jpeg_start_decompress, which acts on it.
	info.out_color_space = JCS_EXT_BGRA;
	jpeg.jpeg_start_decompress (&info);
	int w = (int) info.output_width, h = (int) info.output_height;
	pixels.resize ((size_t) w * h * 4);
	// The library advances output_scanline by the rows it delivered, so the counter also places
	// the next row in the buffer.
	while (info.output_scanline < info.output_height)
	{
		JSAMPROW rowp = pixels.data () + (size_t) info.output_scanline * w * 4;
		jpeg.jpeg_read_scanlines (&info, &rowp, 1);
	}
	// Unit 1 is dots per inch. With another unit or a zero density the resolution stays as decode
	// reset it.
	if (info.density_unit == 1 && info.X_density)
	{
		out.dpiX = info.X_density;
		out.dpiY = info.Y_density;
	}
	jpeg.jpeg_finish_decompress (&info);
	jpeg.jpeg_destroy_decompress (&info);
	out.width = w;
	out.height = h;
	out.pixels = std::move (pixels);
	return true;
}

// A read cursor over the caller's bytes. gifRead advances pos by no more than what is left, so pos
// stays within size.
struct GifReader
{
	const uint8_t* data;
	size_t size;
	size_t pos;
};

// giflib's input callback, which finds its GifReader in UserData. Near the end it answers a short
// count, and 0 once nothing is left.
int gifRead (GifFileType* gif, GifByteType* buffer, int length)
{
	auto* r = static_cast<GifReader*> (gif->UserData);
	size_t n = std::min ((size_t) length, r->size - r->pos);
	std::memcpy (buffer, r->data + r->pos, n);
	r->pos += n;
	return (int) n;
}

bool decodeGif (const uint8_t* data, size_t size, Image& out)
{
	const GifLibrary* library = gifLibrary ();
	if (!library)
		return false;
	const GifLibrary& giflib = *library;
	GifReader reader {data, size, 0};
	int error = 0;
	GifFileType* gif = giflib.DGifOpen (&reader, gifRead, &error);
	if (!gif)
		return false;
	// The order matters: the screen size is tested before DGifSlurp decodes all the frames into
	// memory. A size that isn't positive is passed on as 0, which sizeAllowed refuses.
	if (!sizeAllowed (gif->SWidth > 0 ? gif->SWidth : 0, gif->SHeight > 0 ? gif->SHeight : 0) || giflib.DGifSlurp (gif) != GIF_OK
	    || gif->ImageCount < 1)
	{
		giflib.DGifCloseFile (gif, &error);
		return false;
	}
	// Only the first frame becomes the picture. Its own colour map takes precedence over the
	// file's shared one, and both may be absent.
	const SavedImage& frame = gif->SavedImages[0];
	const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
	GraphicsControlBlock gcb {};
	// NO_TRANSPARENT_COLOR is -1, which no raster byte equals, so a frame without a graphics
	// control extension has no transparent pixels.
	gcb.TransparentColor = NO_TRANSPARENT_COLOR;
	giflib.DGifSavedExtensionToGCB (gif, 0, &gcb);
	int w = gif->SWidth, h = gif->SHeight;
	out.width = w;
	out.height = h;
	out.indexed = true;
	out.hasAlpha = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
	// The canvas has the size of the logical screen and starts as zeros, which is what stays
	// wherever the frame doesn't reach or the loop below skips a pixel.
	out.pixels.assign ((size_t) w * h * 4, 0);
	const GifImageDesc& d = frame.ImageDesc;
	for (int y = 0; y < d.Height; y++)
		for (int x = 0; x < d.Width; x++)
		{
			// A frame may stick out of the screen: with Left 10 on a screen 12 wide, x = 2 gives
			// px = 12 and is skipped.
			int px = d.Left + x, py = d.Top + y;
			if (px < 0 || py < 0 || px >= w || py >= h)
				continue;
			int index = frame.RasterBits[(size_t) y * d.Width + x];
			// A raster byte can exceed a short colour map, so the index is checked before the map
			// is read.
			if (index == gcb.TransparentColor || !map || index >= map->ColorCount)
				continue;
			uint8_t* p = &out.pixels[((size_t) py * w + px) * 4];
			p[0] = map->Colors[index].Blue;
			p[1] = map->Colors[index].Green;
			p[2] = map->Colors[index].Red;
			p[3] = 255;
		}
	giflib.DGifCloseFile (gif, &error);
	return true;
}

// The file in memory behind libtiff's callbacks. For reading, `bytes` is null while `data` and
// `size` describe the caller's input. For writing, `bytes` is the output vector, and tiffWrite
// keeps the other two in step with it.
struct MemoryFile
{
	std::vector<uint8_t>* bytes;
	const uint8_t* data;
	size_t size;
	size_t pos;
};

tsize_t tiffRead (thandle_t h, tdata_t buf, tsize_t n)
{
	auto* f = static_cast<MemoryFile*> (h);
	// tiffSeek may leave pos past the end. The read then yields 0 bytes instead of a length that
	// wrapped around.
	size_t available = f->size > f->pos ? f->size - f->pos : 0;
	size_t k = std::min ((size_t) n, available);
	std::memcpy (buf, f->data + f->pos, k);
	f->pos += k;
	return (tsize_t) k;
}
tsize_t tiffWrite (thandle_t h, tdata_t buf, tsize_t n)
{
	auto* f = static_cast<MemoryFile*> (h);
	if (!f->bytes)
		return 0;
	// Grows the vector only when the write passes its end, because libtiff also seeks back to
	// patch bytes it wrote earlier. A gap left by a seek forward is filled with zeros.
	if (f->bytes->size () < f->pos + n)
		f->bytes->resize (f->pos + n);
	std::memcpy (f->bytes->data () + f->pos, buf, n);
	f->pos += n;
	// Growing may have moved the storage, so the pointer that tiffRead uses is taken again.
	f->data = f->bytes->data ();
	f->size = f->bytes->size ();
	return n;
}
toff_t tiffSeek (thandle_t h, toff_t off, int whence)
{
	auto* f = static_cast<MemoryFile*> (h);
	// Anything other than SEEK_SET and SEEK_CUR counts from the end. The position isn't limited to
	// the size, as a writer may seek ahead.
	size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : f->size;
	f->pos = base + off;
	return f->pos;
}
int tiffClose (thandle_t)
{
	// The bytes belong to whoever opened the file, so closing has nothing to release.
	return 0;
}
toff_t tiffSize (thandle_t h)
{
	return static_cast<MemoryFile*> (h)->size;
}
int tiffMap (thandle_t, tdata_t*, toff_t*)
{
	// Answering 0 declines the mapping, which leaves libtiff to read through tiffRead.
	return 0;
}
void tiffUnmap (thandle_t, tdata_t, toff_t) {}

// The most pixel bytes one byte of a compression can stand for: PackBits
// repeats a byte at most 128 times for 2 bytes, an LZW code of 9 bits or more
// stands for at most the 5120 entries libtiff's table holds, and a deflate
// match of 258 bytes takes 2 bits at least. 0 for compressions without such a
// bound (JPEG, whose arithmetic coding has none, and the rarer ones).
uint64_t mostBytesPerByte (uint16_t compression)
{
	// As worked numbers, PackBits gives 128 / 2 = 64, and deflate gives 258 bytes for 2 bits, or
	// 258 * 8 / 2 = 1032 for a whole byte.
	switch (compression)
	{
	case COMPRESSION_NONE: return 1;
	case COMPRESSION_PACKBITS: return 64;
	case COMPRESSION_LZW: return 5120;
	case COMPRESSION_ADOBE_DEFLATE:
	case COMPRESSION_DEFLATE: return 1032;
	default: return 0;
	}
}

// Whether every strip or tile has the bytes its pixels need: a header of a
// few bytes can claim a picture that the reader would then allocate and fill
// in full whatever the strips hold. A fax row takes a bit at least.
bool dataCoversPixels (const TiffLibrary& tiff, TIFF* tif, uint64_t fileSize, uint32_t height)
{
	uint16_t compression = COMPRESSION_NONE;
	tiff.TIFFGetField (tif, TIFFTAG_COMPRESSION, &compression);
	bool fax = compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3
	           || compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
	uint64_t expansion = mostBytesPerByte (compression);
	// Without a known bound the stored bytes say nothing about the pixels, so the picture is let
	// through to the reader.
	if (!fax && !expansion)
		return true;
	bool tiled = tiff.TIFFIsTiled (tif) != 0;
	// The preset values stand when TIFFGetField finds no tag. UINT32_MAX rows per strip then means
	// one strip for the whole height.
	uint32_t rowsPerStrip = UINT32_MAX, tileLength = 0;
	if (tiled)
		tiff.TIFFGetField (tif, TIFFTAG_TILELENGTH, &tileLength);
	else
		tiff.TIFFGetField (tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
	// Handles the preset value and also 0, which would otherwise be a division by zero just below.
	if (rowsPerStrip == 0 || rowsPerStrip > height)
		rowsPerStrip = height;
	// Rounded up, in 64 bits so that the sum can't wrap: 100 rows at 32 a strip make 4 strips, the
	// last with 100 - 3 * 32 = 4 rows. When planes are stored separately the strip numbers run on
	// from plane to plane, hence the modulo below.
	uint32_t stripsPerPlane = (uint32_t) (((uint64_t) height + rowsPerStrip - 1) / rowsPerStrip);
	uint32_t count = tiled ? tiff.TIFFNumberOfTiles (tif) : tiff.TIFFNumberOfStrips (tif);
	for (uint32_t i = 0; i < count; i++)
	{
		uint64_t offset = tiff.TIFFGetStrileOffset (tif, i);
		// Counts only bytes that lie inside the file: a strip at offset 900 that claims 500 bytes
		// of a 1000-byte file has 100, and one that starts past the end has 0.
		uint64_t bytes = offset < fileSize ? std::min (tiff.TIFFGetStrileByteCount (tif, i), fileSize - offset) : 0;
		// The last strip of a plane holds only the rows left.
		uint32_t rows = tiled ? tileLength : std::min (rowsPerStrip, height - (i % stripsPerPlane) * rowsPerStrip);
		if (fax)
		{
			// 10 bytes can stand for at most 80 fax rows, so a strip of 81 rows would be refused.
			if (bytes * 8 < rows)
				return false;
			continue;
		}
		uint64_t need = tiled ? tiff.TIFFTileSize64 (tif) : tiff.TIFFVStripSize64 (tif, rows);
		// The division rounds up: an LZW strip of 30000 pixel bytes needs at least (30000 + 5119)
		// / 5120 = 6 stored bytes.
		if (bytes < (need + expansion - 1) / expansion)
			return false;
	}
	return true;
}

bool decodeTiff (const uint8_t* data, size_t size, Image& out)
{
	const TiffLibrary* library = tiffLibrary ();
	if (!library)
		return false;
	const TiffLibrary& tiff = *library;
	MemoryFile f {nullptr, data, size, 0};
	// Null handlers keep libtiff from printing its messages. The setting belongs to the library,
	// not to this one file.
	tiff.TIFFSetErrorHandler (nullptr);
	tiff.TIFFSetWarningHandler (nullptr);
	// The `m` in the mode turns memory mapping off, and `f` comes back to each callback as its
	// handle. It has to live until TIFFClose.
	TIFF* tif = tiff.TIFFClientOpen ("memory", "rm", &f, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
	if (!tif)
		return false;
	uint32_t w = 0, h = 0;
	tiff.TIFFGetField (tif, TIFFTAG_IMAGEWIDTH, &w);
	tiff.TIFFGetField (tif, TIFFTAG_IMAGELENGTH, &h);
	// Both checks run before the raster is allocated, so a header alone can't make this function
	// reserve memory for pixels that its strips can't hold.
	if (!sizeAllowed (w, h) || !dataCoversPixels (tiff, tif, size, h))
	{
		tiff.TIFFClose (tif);
		return false;
	}
	std::vector<uint32_t> raster ((size_t) w * h);
	// libtiff converts the file's colour model and sample layout to one 32-bit word per pixel, top
	// row first. The final 0 asks it to carry on after a read error.
	bool ok = tiff.TIFFReadRGBAImageOriented (tif, w, h, raster.data (), ORIENTATION_TOPLEFT, 0);
	uint16_t extra = 0;
	uint16_t* types = nullptr;
	// Only the count is used later. `types` points into memory of the open file and mustn't be
	// read after TIFFClose.
	tiff.TIFFGetField (tif, TIFFTAG_EXTRASAMPLES, &extra, &types);
	tiff.TIFFClose (tif);
	if (!ok)
		return false;
	out.width = (int) w;
	out.height = (int) h;
	out.hasAlpha = extra > 0;
	out.pixels.resize ((size_t) w * h * 4);
	for (size_t i = 0; i < raster.size (); i++)
	{
		uint32_t v = raster[i];
		uint8_t a = (uint8_t) TIFFGetA (v);
		uint8_t* p = &out.pixels[i * 4];
		// The RGBA reader hands out premultiplied values.
		auto straight = [a] (uint32_t c) { return a ? (uint8_t) std::min<uint32_t> (255, (c * 255 + a / 2) / a) : (uint8_t) 0; };
		// Undoes the premultiplication with rounding: 64 at alpha 128 becomes (64 * 255 + 64) /
		// 128 = 128. Alpha 0 gives 0 instead of a division by zero, and the cap at 255 covers a
		// colour larger than its alpha.
		p[0] = straight (TIFFGetB (v));
		p[1] = straight (TIFFGetG (v));
		p[2] = straight (TIFFGetR (v));
		p[3] = a;
	}
	return true;
}

// Accepts rows that are uncompressed or described by bit masks, at 1, 4, 8, 24 or 32 bits per
// pixel. Palette and rows are checked against the size up front, so the pixel loop needs no bounds
// checks of its own.
bool decodeBmp (const uint8_t* data, size_t size, Image& out)
{
	// Enough bytes for the pixel offset at 10 and the header size at 14, which are read before the
	// fuller check.
	if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
		return false;
	uint32_t offset = le32 (data + 10);
	const uint8_t* h = data + 14;
	uint32_t headerSize = le32 (h);
	// Every field read through `h` ends by byte 36, so a header of 40 bytes that fits the file
	// covers them all.
	if (headerSize < 40 || 14 + (size_t) headerSize > size)
		return false;
	int32_t w = (int32_t) le32 (h + 4), rawH = (int32_t) le32 (h + 8);
	uint16_t bpp = le16 (h + 14);
	uint32_t compression = le32 (h + 16);
	uint32_t colorsUsed = le32 (h + 32);
	// INT32_MIN is refused before std::abs sees it, because its positive counterpart doesn't fit
	// an int.
	if (w <= 0 || rawH == 0 || rawH == INT32_MIN || w > 65535 || std::abs (rawH) > 65535
	    || !sizeAllowed (w, std::abs (rawH)))
		return false;
	int height = std::abs (rawH);
	// A negative height marks rows stored from the top down, a positive one rows from the bottom
	// up.
	bool topDown = rawH < 0;
	uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
	bool bitfields = compression == 3;
	if (compression != 0 && !bitfields)
		return false;
	if (bitfields)
	{
		// The masks begin at byte 54 in both layouts: right behind a 40-byte header, or as fields
		// within a longer one. An alpha mask is taken only if the header is long enough to contain
		// it, from 56 bytes.
		size_t at = 14 + 40;
		if (at + 12 > size)
			return false;
		for (int i = 0; i < 3; i++)
			masks[i] = le32 (data + at + 4 * i);
		if (headerSize >= 56 && at + 16 <= size)
			masks[3] = le32 (data + at + 12);
	}
	if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
		return false;
	// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) /
	// 32 * 4 = 16.
	size_t rowBytes = (((size_t) w * bpp + 31) / 32) * 4;
	// The offset is tested first so that the subtraction can't wrap.
	if (offset > size || rowBytes * height > size - offset)
		return false;
	// Behind a 40-byte header the three masks take 12 bytes ahead of the palette. Longer headers
	// already include them.
	const uint8_t* colors = h + headerSize + (bitfields && headerSize == 40 ? 12 : 0);
	// No index reaches past the entries the bit depth can name.
	uint32_t paletteCount = bpp <= 8 ? (colorsUsed && colorsUsed < (1u << bpp) ? colorsUsed : (1u << bpp)) : 0;
	if (paletteCount && (size_t) (colors - data) + (size_t) paletteCount * 4 > size)
		return false;
	// Shifts the masked bits down and scales them to 0..255: with a 10-bit mask, 512 becomes 512 *
	// 255 / 1023 = 127. An empty mask has to leave early, as the search for its lowest set bit
	// would not end. The product is 64 bits wide because a mask may span all 32.
	auto channel = [] (uint32_t v, uint32_t mask) -> uint8_t {
		if (!mask)
			return 0;
		int shift = 0;
		while (!((mask >> shift) & 1))
			shift++;
		uint64_t max = mask >> shift;
		return (uint8_t) (((uint64_t) ((v & mask) >> shift)) * 255 / max);
	};
	out.width = w;
	out.height = height;
	out.hasAlpha = bitfields && masks[3] != 0;
	out.pixels.resize ((size_t) w * height * 4);
	for (int y = 0; y < height; y++)
	{
		// In a bottom-up file of 10 rows, y = 0 comes from stored row 9.
		const uint8_t* src = data + offset + rowBytes * (topDown ? y : height - 1 - y);
		uint8_t* dst = &out.pixels[(size_t) y * w * 4];
		for (int x = 0; x < w; x++, dst += 4)
		{
			if (bpp <= 8)
			{
				int bitPos = x * bpp;
				// The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bitPos 12,
				// so byte 1 shifted by 8 - 4 - 4 = 0, its lower half.
				uint32_t index = (src[bitPos / 8] >> (8 - bpp - bitPos % 8)) & ((1u << bpp) - 1);
				// The file may hold fewer colours than the bit depth can name. An index beyond
				// them shows entry 0 instead of reading past the palette.
				if (index >= paletteCount)
					index = 0;
				dst[0] = colors[index * 4];
				dst[1] = colors[index * 4 + 1];
				dst[2] = colors[index * 4 + 2];
				dst[3] = 255;
			}
			else if (bpp == 24)
			{
				dst[0] = src[x * 3];
				dst[1] = src[x * 3 + 1];
				dst[2] = src[x * 3 + 2];
				dst[3] = 255;
			}
			else
			{
				uint32_t v = le32 (src + x * 4);
				dst[0] = channel (v, masks[2]);
				dst[1] = channel (v, masks[1]);
				dst[2] = channel (v, masks[0]);
				// Without an alpha mask the fourth byte has no meaning, so the pixel is made
				// opaque.
				dst[3] = out.hasAlpha ? channel (v, masks[3]) : 255;
			}
		}
	}
	int32_t ppmX = (int32_t) le32 (h + 24), ppmY = (int32_t) le32 (h + 28);
	if (ppmX > 0 && ppmY > 0)
	{
		// From pixels per metre to pixels per inch: 3780 * 0.0254 = 96.012.
		out.dpiX = ppmX * 0.0254;
		out.dpiY = ppmY * 0.0254;
	}
	return true;
}

bool encodePng (const Image& im, std::vector<uint8_t>& out)
{
	png_image img {};
	img.version = PNG_IMAGE_VERSION;
	img.width = (png_uint_32) im.width;
	img.height = (png_uint_32) im.height;
	img.format = im.hasAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
	std::vector<uint8_t> packed;
	const uint8_t* src = im.pixels.data ();
	// An opaque image is stored with three channels, so its pixels are first packed without their
	// fourth byte.
	if (!im.hasAlpha)
	{
		packed.resize ((size_t) im.width * im.height * 3);
		for (size_t i = 0, n = (size_t) im.width * im.height; i < n; i++)
			std::memcpy (&packed[i * 3], &im.pixels[i * 4], 3);
		src = packed.data ();
	}
	png_alloc_size_t size = 0;
	// With null memory the call only works out the compressed size. The second call then writes
	// into a buffer of that size.
	if (!png_image_write_to_memory (&img, nullptr, &size, 0, src, 0, nullptr))
		return false;
	out.resize (size);
	return png_image_write_to_memory (&img, out.data (), &size, 0, src, 0, nullptr) != 0;
}

bool encodeJpeg (const Image& im, int quality, std::vector<uint8_t>& out)
{
	const JpegLibrary* library = jpegLibrary ();
	if (!library)
		return false;
	const JpegLibrary& jpeg = *library;
	jpeg_compress_struct info {};
	JpegError err;
	info.err = jpeg.jpeg_std_error (&err.base);
	err.base.error_exit = jpegFail;
	unsigned char* buffer = nullptr;
	unsigned long size = 0;
	if (setjmp (err.jump))
	{
		jpeg.jpeg_destroy_compress (&info);
		free (buffer);
		return false;
	}
	jpeg.jpeg_create_compress (&info);
	jpeg.jpeg_mem_dest (&info, &buffer, &size);
	info.image_width = (JDIMENSION) im.width;
	info.image_height = (JDIMENSION) im.height;
	info.input_components = 4;
	// BGRX makes the library pass over the fourth byte. JPEG has no alpha, so a transparent pixel
	// appears in its stored colour.
	info.in_color_space = JCS_EXT_BGRX;
	// Chooses the file's settings from in_color_space, so that must be set before. It also resets
	// quality and density, so those have to follow.
	jpeg.jpeg_set_defaults (&info);
	jpeg.jpeg_set_quality (&info, std::clamp (quality, 0, 100), TRUE);
	info.density_unit = 1;
	info.X_density = (UINT16) wholeDensity (im.dpiX, 65535);
	info.Y_density = (UINT16) wholeDensity (im.dpiY, 65535);
	jpeg.jpeg_start_compress (&info, TRUE);
	while (info.next_scanline < info.image_height)
	{
		JSAMPROW rowp = const_cast<uint8_t*> (&im.pixels[(size_t) info.next_scanline * im.width * 4]);
		jpeg.jpeg_write_scanlines (&info, &rowp, 1);
	}
	jpeg.jpeg_finish_compress (&info);
	jpeg.jpeg_destroy_compress (&info);
	// The block was allocated by libjpeg with malloc, so its bytes are copied before free gives it
	// back.
	out.assign (buffer, buffer + size);
	free (buffer);
	return true;
}

// Images with alpha as 32-bit rows with an alpha mask, others as 24-bit rows.
bool encodeBmp (const Image& im, std::vector<uint8_t>& out)
{
	int bpp = im.hasAlpha ? 32 : 24;
	// An alpha mask doesn't fit the basic 40-byte header, so images with alpha get the 108-byte
	// one.
	uint32_t headerSize = im.hasAlpha ? 108 : 40;
	size_t rowBytes = (((size_t) im.width * bpp + 31) / 32) * 4;
	uint32_t offset = 14 + headerSize;
	out.clear ();
	out.push_back ('B');
	out.push_back ('M');
	put32 (out, (uint32_t) (offset + rowBytes * im.height));
	put32 (out, 0);
	put32 (out, offset);
	put32 (out, headerSize);
	put32 (out, (uint32_t) im.width);
	put32 (out, (uint32_t) im.height);  // bottom-up
	put16 (out, 1);
	put16 (out, (uint16_t) bpp);
	// 3 announces the channel masks written below, and 0 means plain rows.
	put32 (out, im.hasAlpha ? 3 : 0);
	put32 (out, (uint32_t) (rowBytes * im.height));
	// Readers take the pixels per metre as signed numbers.
	put32 (out, wholeDensity (im.dpiX / 0.0254, INT32_MAX));
	// 96 dots per inch are 96 / 0.0254 = 3779.5, stored as 3780.
	put32 (out, wholeDensity (im.dpiY / 0.0254, INT32_MAX));
	put32 (out, 0);
	put32 (out, 0);
	if (im.hasAlpha)
	{
		put32 (out, 0x00FF0000);
		put32 (out, 0x0000FF00);
		put32 (out, 0x000000FF);
		put32 (out, 0xFF000000);
		put32 (out, 0x73524742);  // 'sRGB'
		// 40 bytes of basic fields, 16 of masks and 4 of colour space leave 48 to fill the
		// 108-byte header. The pixel offset written earlier relies on that sum.
		out.resize (out.size () + 48, 0);
	}
	// Starts with the bottom row, as the positive height in the header promises.
	for (int y = im.height - 1; y >= 0; y--)
	{
		size_t start = out.size ();
		const uint8_t* src = &im.pixels[(size_t) y * im.width * 4];
		for (int x = 0; x < im.width; x++)
			out.insert (out.end (), src + x * 4, src + x * 4 + bpp / 8);
		// Pads with zeros to the row size: 5 pixels of 24 bits fill 15 bytes and get 1 more.
		out.resize (start + rowBytes, 0);
	}
	return true;
}

// Writes one image as a page of its own: the tags first, since libtiff needs the layout before it
// accepts rows, then the rows, then the directory that ends the page.
bool writeTiffPage (const TiffLibrary& tiff, TIFF* tif, const Image& im, int page, int pages)
{
	tiff.TIFFSetField (tif, TIFFTAG_IMAGEWIDTH, (uint32_t) im.width);
	tiff.TIFFSetField (tif, TIFFTAG_IMAGELENGTH, (uint32_t) im.height);
	tiff.TIFFSetField (tif, TIFFTAG_BITSPERSAMPLE, 8);
	tiff.TIFFSetField (tif, TIFFTAG_SAMPLESPERPIXEL, 4);
	// Declares the fourth sample as alpha that isn't multiplied into the colours, which is how
	// Image keeps it. It is written for opaque images too.
	uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
	tiff.TIFFSetField (tif, TIFFTAG_EXTRASAMPLES, 1, extra);
	tiff.TIFFSetField (tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
	tiff.TIFFSetField (tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
	tiff.TIFFSetField (tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
	tiff.TIFFSetField (tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
	// Puts the whole page into a single strip.
	tiff.TIFFSetField (tif, TIFFTAG_ROWSPERSTRIP, (uint32_t) im.height);
	tiff.TIFFSetField (tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
	tiff.TIFFSetField (tif, TIFFTAG_PAGENUMBER, (uint16_t) page, (uint16_t) pages);
	std::vector<uint8_t> row ((size_t) im.width * 4);
	for (int y = 0; y < im.height; y++)
	{
		const uint8_t* src = &im.pixels[(size_t) y * im.width * 4];
		for (int x = 0; x < im.width; x++)
		{
			// Image keeps blue first, while an RGB TIFF stores red first, so the outer two
			// channels change places.
			row[x * 4] = src[x * 4 + 2];
			row[x * 4 + 1] = src[x * 4 + 1];
			row[x * 4 + 2] = src[x * 4];
			row[x * 4 + 3] = src[x * 4 + 3];
		}
		if (tiff.TIFFWriteScanline (tif, row.data (), (uint32_t) y, 0) < 0)
			return false;
	}
	// Completes this page, so that the tags set next belong to a new one.
	return tiff.TIFFWriteDirectory (tif) != 0;
}

} // namespace

// Each test checks the length before it reads, so short or empty input ends as Unknown.
Format sniff (const uint8_t* d, size_t n)
{
	if (n >= 8 && std::memcmp (d, "\x89PNG\r\n\x1a\n", 8) == 0)
		return Format::Png;
	if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
		return Format::Jpeg;
	if (n >= 6 && (std::memcmp (d, "GIF87a", 6) == 0 || std::memcmp (d, "GIF89a", 6) == 0))
		return Format::Gif;
	// The two byte orders of TIFF, little-endian `II` and big-endian `MM`, each followed by 42 in
	// its own order.
	if (n >= 4 && (std::memcmp (d, "II*\0", 4) == 0 || std::memcmp (d, "MM\0*", 4) == 0))
		return Format::Tiff;
	if (n >= 2 && d[0] == 'B' && d[1] == 'M')
		return Format::Bmp;
	return Format::Unknown;
}

bool decode (const uint8_t* data, size_t size, Image& out)
{
	// Drops what an earlier picture left, so fields that a decoder doesn't set keep Image's
	// defaults.
	out = Image {};
	Format f = sniff (data, size);
	bool ok = false;
	switch (f)
	{
	case Format::Png: ok = decodePng (data, size, out); break;
	case Format::Jpeg: ok = decodeJpeg (data, size, out); break;
	case Format::Gif: ok = decodeGif (data, size, out); break;
	case Format::Tiff: ok = decodeTiff (data, size, out); break;
	case Format::Bmp: ok = decodeBmp (data, size, out); break;
	default: break;
	}
	// Set on failure too, so the caller can tell a damaged file of a known kind from an unknown
	// one. After a failure the other fields may be partly filled.
	out.format = f;
	return ok;
}

bool encode (Format format, const Image& image, int quality, std::vector<uint8_t>& out)
{
	// The encoders index the pixels without checks of their own and rely on this test. Extra bytes
	// at the end are allowed and ignored.
	if (image.width <= 0 || image.height <= 0 || image.pixels.size () < (size_t) image.width * image.height * 4)
		return false;
	switch (format)
	{
	case Format::Png: return encodePng (image, out);
	case Format::Jpeg: return encodeJpeg (image, quality, out);
	case Format::Bmp: return encodeBmp (image, out);
	case Format::Tiff: return encodeTiffPages ({&image}, out);
	default: return false;
	}
}

// Writes the images as the pages of one file, in list order. The pages aren't checked here: each
// pointer must be valid and its image must hold width * height * 4 bytes.
bool encodeTiffPages (const std::vector<const Image*>& pages, std::vector<uint8_t>& out)
{
	out.clear ();
	const TiffLibrary* library = tiffLibrary ();
	if (!library)
		return false;
	const TiffLibrary& tiff = *library;
	// The callbacks write straight into `out`, which starts empty.
	MemoryFile f {&out, nullptr, 0, 0};
	tiff.TIFFSetErrorHandler (nullptr);
	tiff.TIFFSetWarningHandler (nullptr);
	TIFF* tif = tiff.TIFFClientOpen ("memory", "w", &f, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap);
	if (!tif)
		return false;
	// An empty list counts as a failure, and the first page that fails stops the loop.
	bool ok = !pages.empty ();
	for (size_t i = 0; ok && i < pages.size (); i++)
		ok = writeTiffPage (tiff, tif, *pages[i], (int) i, (int) pages.size ());
	// Closing may still write through `f`, so it happens while `f` and `out` are alive, and after
	// a failed page as well. In that case `out` can hold an incomplete file.
	tiff.TIFFClose (tif);
	return ok;
}

} // namespace winposix::image
