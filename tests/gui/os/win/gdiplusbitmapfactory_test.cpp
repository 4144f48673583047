// The GDI+ bitmap factory: decoding files and streams, the codec list and
// encoding one or several bitmaps.

#include "gui/os/win/gdiplusbitmapfactory.h"

#include "base/fmemorystream.h"
#include "base/fwidechar.h"
#include "base/tarray.h"
#include "gdiplusfixture.h"
#include "gui/os/win/gdiplusbitmap.h"
#include "storage/fnpath.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/addresource.h>
#endif
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The codec list as the drawing model keeps it; releases the codecs at the end.
struct CodecList
{
	// The result of the fill is kept so that a test can check it before relying on the codecs.
	explicit CodecList (IBitmapFactory* factory) { result = factory->fillImageCodecList (&codecs); }
	// Each codec in the array carries a reference that is given back here, so a pointer got from
	// named must not outlive the list.
	~CodecList ()
	{
		for (int32 i = 0; i < codecs.getCount (); i++)
			codecs.at (i)->release ();
	}
	// Compares the whole name, case included. The codec returned is borrowed from the list,
	// without a reference of its own; null means the list has no such format.
	IImageCodec* named (const std::u16string& name)
	{
		for (int32 i = 0; i < codecs.getCount (); i++)
			if (name == codecs.at (i)->getName ())
				return codecs.at (i);
		return nullptr;
	}

	TArray<IImageCodec*> codecs;
	tresult result;
};

// Adds a round trip to the engine fixture: sample makes a bitmap with known pixels, encode turns
// bitmaps into file bytes, decode turns bytes back into a bitmap, and formatOf tells straight from
// premultiplied storage.
class GdiPlusCodecs: public GdiPlusEngine
{
protected:
	IBitmapFactory* bitmaps () { return factory->getBitmapFactory (); }

	// A 3 x 2 bitmap: (0, 0) half-transparent red, (2, 1) opaque blue.
	IPlatformBitmap* sample ()
	{
		// The caller owns the bitmap; the tests put it straight into an Owned.
		IPlatformBitmap* bitmap = newBitmap (3, 2);
		IBitmapAccessor* accessor = bitmap->openAccessor (kAccessWrite);
		// The values read as 0xAARRGGBB. Copied on a little-endian machine, 0x80FF0000 becomes the
		// bytes 00 00 FF 80: blue, green, red, alpha, as the accessor lays out its rows.
		const uint32_t red = 0x80FF0000, blue = 0xFF0000FF;
		memcpy (accessor->getRowAddress (0), &red, 4);
		// Four bytes a pixel, so byte 8 is column 2.
		memcpy (static_cast<uint8_t*> (accessor->getRowAddress (1)) + 8, &blue, 4);
		// Releasing the accessor commits the pixels and ends the lock; the bitmap must not be
		// handed out before that.
		accessor->release ();
		return bitmap;
	}

	// The bitmaps written in the named format; empty when refused.
	std::vector<uint8_t> encode (const std::u16string& format, std::vector<IPlatformBitmap*> images)
	{
		// The list has to stay alive while the codec found in it is used, since its destructor
		// releases the codecs.
		CodecList list (bitmaps ());
		IImageCodec* codec = list.named (format);
		if (!codec)
			return {};
		Owned<IImageEncoder> encoder (codec->createEncoder ());
		if (!encoder)
			return {};
		// The order of the images is the order of the frames in the file.
		for (IPlatformBitmap* image : images)
			EXPECT_EQ (encoder->setBitmap (image, nullptr), kResultOk);
		Owned<FMemoryStream> stream (new FMemoryStream);
		if (encoder->writeTo (stream) != kResultOk)
			return {};
		// A successful write also empties the encoder, so it no longer holds the images. The inner
		// cast gets the interface pointer out of the holder, the outer one goes down to the class.
		EXPECT_EQ (static_cast<GdiPlusImageEncoder*> (static_cast<IImageEncoder*> (encoder))->countImages (), 0);
		auto* data = static_cast<uint8_t*> (stream->getData ());
		// Copied out, because the stream is released on return.
		return std::vector<uint8_t> (data, data + stream->getSize ());
	}

	// Null when the bytes are not an image that can be read; otherwise the caller owns the bitmap.
	IPlatformBitmap* decode (std::vector<uint8_t>& bytes)
	{
		Owned<FMemoryStream> stream (new FMemoryStream (bytes.data (), int32 (bytes.size ())));
		return bitmaps ()->loadBitmapFromStream (stream);
	}

	// Asks GDI+ itself about the raw image handle. The cast to GdiPlusBitmap is unchecked, so only
	// this engine's bitmaps may be passed.
	static Gdiplus::PixelFormat formatOf (IPlatformBitmap* bitmap)
	{
		// If the call fails, the 0 remains, which equals neither of the two formats the tests
		// expect.
		Gdiplus::PixelFormat format = 0;
		Gdiplus::DllExports::GdipGetImagePixelFormat (
		    static_cast<GdiPlusBitmap*> (bitmap)->getImage (), &format);
		return format;
	}
};

} // namespace

TEST_F (GdiPlusCodecs, OneCodecPerFormatWithLowerCaseExtensions)
{
	CodecList list (bitmaps ());
	ASSERT_EQ (list.result, kResultOk);
	// BMP, JPEG, GIF, TIFF and PNG, each read and written; Windows reads metafiles
	// and icons too, and the stand-in writes no GIF. One codec a format.
	EXPECT_GE (list.codecs.getCount (), 5);
	std::set<std::u16string> names;
	// insert reports false in second when the name is already in the set, which is how a duplicate
	// shows.
	for (int32 i = 0; i < list.codecs.getCount (); i++)
		EXPECT_TRUE (names.insert (list.codecs.at (i)->getName ()).second) << "a second codec for one format";
	for (const char16* name : {u"BMP", u"JPEG", u"GIF", u"TIFF", u"PNG"})
	{
		IImageCodec* codec = list.named (name);
		ASSERT_NE (codec, nullptr);
		EXPECT_TRUE (codec->canDecode ());
		if (std::u16string (name) != u"GIF")
		{
			EXPECT_TRUE (codec->canEncode ()) << "written too";
		}
	}
	// No null check is needed here: the loop above has already ended the test if BMP is absent.
	IImageCodec* bmp = list.named (u"BMP");
	// GDI+ describes extensions as one string of patterns, such as *.BMP;*.DIB;*.RLE. The codec
	// hands them out one at a time, without the star and dot and in lower case.
	ASSERT_EQ (bmp->countExtensions (), 3);
	EXPECT_EQ (std::u16string (bmp->getExtension (0)), u"bmp");
	EXPECT_EQ (std::u16string (bmp->getExtension (1)), u"dib");
	EXPECT_EQ (std::u16string (bmp->getExtension (2)), u"rle");
	// An index past the end or below zero gives null.
	EXPECT_EQ (bmp->getExtension (3), nullptr);
	EXPECT_EQ (bmp->getExtension (-1), nullptr);
	EXPECT_EQ (bmp->getContentType (), nullptr);
	IImageCodec* jpeg = list.named (u"JPEG");
	ASSERT_NE (jpeg, nullptr);
	EXPECT_EQ (std::u16string (jpeg->getExtension (1)), u"jpeg");

	IImageCodec* gif = list.named (u"GIF");
	ASSERT_NE (gif, nullptr);
	Owned<IImageEncoder> gifEncoder (gif->createEncoder ());
	EXPECT_EQ (bool (gifEncoder), gif->canEncode ()) << "an encoder only where it writes";

	EXPECT_EQ (bitmaps ()->fillImageCodecList (nullptr), kInvalidArgument);
}

// The same PNG is read both ways: the stream route keeps straight alpha (ARGB), the file route
// ends in premultiplied alpha (PARGB).
TEST_F (GdiPlusCodecs, FilesDecodePremultipliedAndStreamsStraight)
{
	Owned<IPlatformBitmap> original (sample ());
	EXPECT_EQ (formatOf (original), PixelFormat32bppARGB);
	std::vector<uint8_t> png = encode (u"PNG", {original});
	ASSERT_FALSE (png.empty ());

	Owned<IPlatformBitmap> fromStream (decode (png));
	ASSERT_TRUE (fromStream);
	EXPECT_EQ (formatOf (fromStream), PixelFormat32bppARGB);
	EXPECT_EQ (pixelAt (fromStream, 0, 0), 0x80FF0000u);
	EXPECT_EQ (pixelAt (fromStream, 2, 1), 0xFF0000FFu);

	// mkdtemp overwrites the X letters in place, so this must be a writable array; afterwards it
	// holds the real directory name.
	char pattern[] = "/tmp/trackloft-gdiplus-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string file = std::string (pattern) + "/sample.png";
	// The temporary ofstream is destroyed at the end of the statement, which flushes and closes
	// the file before it is loaded.
	std::ofstream (file, std::ios::binary).write (reinterpret_cast<const char*> (png.data ()), std::streamsize (png.size ()));
	// Builds the Windows spelling of the path: /tmp/a/sample.png becomes Z:\tmp\a\sample.png.
	std::u16string native = u"Z:";
	for (char c : file)
		native += c == '/' ? u'\\' : char16_t (c);
	Owned<FNPath> path (new FNPath (native.c_str (), FPath::kFile));
	Owned<IPlatformBitmap> fromFile (bitmaps ()->loadBitmap (path));
	ASSERT_TRUE (fromFile);
	EXPECT_EQ (formatOf (fromFile), PixelFormat32bppPARGB);
	// Premultiplied red is 255 * 128 / 255 = 128, so 0x80FF0000 turns into 0x80800000.
	EXPECT_EQ (pixelAt (fromFile, 0, 0, true), 0x80800000u);
	// An opaque pixel is the same in both forms, so this one checks position and channel order.
	EXPECT_EQ (pixelAt (fromFile, 2, 1), 0xFF0000FFu);

	Owned<FNPath> missing (new FNPath ((native + u"x").c_str (), FPath::kFile));
	EXPECT_EQ (bitmaps ()->loadBitmap (missing), nullptr);
	std::vector<uint8_t> garbage (64, 0x5A);
	EXPECT_EQ (decode (garbage), nullptr);
	std::filesystem::remove_all (pattern);
}

// Walks the TIFF structure by hand. Bytes 4 to 7 of the header give the offset of the first
// directory; a directory is a 2-byte count, 12 bytes an entry and the 4-byte offset of the next
// one, with 0 ending the chain.
TEST_F (GdiPlusCodecs, TwoImagesSaveAsTheFramesOfOneFile)
{
	Owned<IPlatformBitmap> first (sample ());
	Owned<IPlatformBitmap> second (newBitmap (5, 4));
	std::vector<uint8_t> tiff = encode (u"TIFF", {first, second});
	ASSERT_GT (tiff.size (), 8u);
	// Two page directories follow each other.
	uint32_t firstDirectory = 0;
	// memcpy takes the bytes in the machine's own order, so the walk relies on the file being
	// written in that order.
	memcpy (&firstDirectory, &tiff[4], 4);
	uint16_t entries = 0;
	memcpy (&entries, &tiff[firstDirectory], 2);
	uint32_t nextDirectory = 0;
	// With 10 entries, for example, the link lies 2 + 120 bytes after the start of the directory.
	memcpy (&nextDirectory, &tiff[firstDirectory + 2 + entries * 12u], 4);
	EXPECT_NE (nextDirectory, 0u);
	uint16_t moreEntries = 0;
	memcpy (&moreEntries, &tiff[nextDirectory], 2);
	// Starts at 1 so that the 0 expected below can only come from the file.
	uint32_t third = 1;
	memcpy (&third, &tiff[nextDirectory + 2 + moreEntries * 12u], 4);
	EXPECT_EQ (third, 0u);

	Owned<IPlatformBitmap> back (decode (tiff));
	ASSERT_TRUE (back);
	double size[2];
	back->getSize (size);
	// A width of 3, not 5, shows that decoding yields the first frame and that the frames kept
	// their order.
	EXPECT_EQ (size[0], 3);
	EXPECT_EQ (pixelAt (back, 2, 1), 0xFF0000FFu);

	// A single image is a plain file of the format.
	std::vector<uint8_t> bmp = encode (u"BMP", {first});
	ASSERT_GT (bmp.size (), 2u);
	EXPECT_EQ (bmp[0], 'B');
	EXPECT_EQ (bmp[1], 'M');
}

TEST_F (GdiPlusCodecs, EncodersTakeOnlyBitmapsTheyCanWrite)
{
	CodecList list (bitmaps ());
	Owned<IImageEncoder> encoder (list.named (u"PNG")->createEncoder ());
	ASSERT_TRUE (encoder);
	EXPECT_EQ (encoder->setEncoderOptions (nullptr), kNotImplemented);
	Owned<FMemoryStream> stream (new FMemoryStream);
	// With no image the write answers kResultFalse and leaves the stream untouched.
	EXPECT_EQ (encoder->writeTo (stream), kResultFalse);  // nothing added
	EXPECT_EQ (stream->getSize (), 0);

	// A bitmap by interface only. Its identity and reference count come from FObject, so nothing
	// marks it as one of this engine's.
	struct Foreign: FObject, IPlatformBitmap
	{
		tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
		uint32 addRef () override { return FObject::addRef (); }
		uint32 release () override { return FObject::release (); }
		double* getSize (double size[2]) override { return size; }
		IBitmapAccessor* openAccessor (uint32) override { return nullptr; }
	};
	Owned<Foreign> foreign (new Foreign);
	EXPECT_EQ (encoder->setBitmap (foreign, nullptr), kInvalidArgument);
	bool mustDelete = false;
	// The cast goes down to the concrete class first and then up to its other interface; there is
	// no direct static_cast between the two interfaces.
	auto* native = static_cast<INativeBitmapFactory*> (static_cast<GdiPlusBitmapFactory*> (bitmaps ()));
	EXPECT_EQ (native->getBitmapHandle (foreign, &mustDelete), nullptr);
	EXPECT_FALSE (mustDelete);

	// The options object is held with the image until the write.
	Owned<IPlatformBitmap> image (sample ());
	Owned<Foreign> options (new Foreign);
	EXPECT_EQ (encoder->setBitmap (image, static_cast<IPlatformBitmap*> (options)), kResultOk);
	// One reference is the test's own, the second the encoder's; the write drops the latter.
	EXPECT_EQ (options->getRefCount (), 2);
	EXPECT_EQ (encoder->writeTo (stream), kResultOk);
	EXPECT_EQ (options->getRefCount (), 1);
	EXPECT_GT (stream->getSize (), 0);
}

TEST_F (GdiPlusCodecs, BitmapHandlesResourcesAndIconsBecomePremultipliedBitmaps)
{
	auto* native = static_cast<INativeBitmapFactory*> (static_cast<GdiPlusBitmapFactory*> (bitmaps ()));
	Owned<IPlatformBitmap> original (sample ());
	bool mustDelete = false;
	// The handle is made for the caller, and mustDelete says that the caller has to delete it.
	HBITMAP handle = native->getBitmapHandle (original, &mustDelete);
	ASSERT_NE (handle, nullptr);
	EXPECT_TRUE (mustDelete);
	Owned<IPlatformBitmap> copy (native->createBitmapFromHandle (handle));
	// Deleted before the copy is examined, so the copy has to own its pixels.
	DeleteObject (handle);
	ASSERT_TRUE (copy);
	EXPECT_EQ (formatOf (copy), PixelFormat32bppPARGB);
	EXPECT_EQ (pixelAt (copy, 2, 1), 0xFF0000FFu);
	EXPECT_EQ (native->createBitmapFromHandle (nullptr), nullptr);

	const double rect[4] = {0, 0, 10, 10};
	EXPECT_EQ (native->createBitmapFromScreen (rect), nullptr);

	// A 2 x 1 bitmap resource of 32 bits: green, then red.
	std::vector<uint8_t> dib (40 + 8, 0);
	// The start of a BITMAPINFOHEADER: its size 40, width 2, height 1. Fields left at zero mean
	// uncompressed pixels, and 2 pixels of 4 bytes make up the other 8 bytes. A bitmap resource
	// has no file header in front.
	const int32_t header[3] = {40, 2, 1};
	memcpy (dib.data (), header, 12);
	// Planes and bit count are 16-bit fields; writing the low byte is enough as the buffer is
	// zeroed.
	dib[12] = 1;   // planes
	dib[14] = 32;  // bits per pixel
	const uint32_t pixels[2] = {0xFF00FF00, 0xFFFF0000};
	memcpy (dib.data () + 40, pixels, 8);
#ifndef _WIN32
	ASSERT_TRUE (winposixAddResource (MAKEINTRESOURCEW (2), u"GDIPLUSTESTBITMAP", dib.data (), DWORD (dib.size ())));
#else
	// On Windows the same bitmap is in the program's resources (tests/windows/testresources.rc).
	(void) dib;
#endif
	Owned<IPlatformBitmap> resource (native->loadBitmapFromResource (GetModuleHandleW (nullptr), u"GDIPLUSTESTBITMAP"));
	ASSERT_TRUE (resource);
	EXPECT_EQ (formatOf (resource), PixelFormat32bppPARGB);
	// The mask drops the alpha byte, so only the colour is compared.
	EXPECT_EQ (pixelAt (resource, 0, 0) & 0xFFFFFF, 0x00FF00u);
	EXPECT_EQ (pixelAt (resource, 1, 0) & 0xFFFFFF, 0xFF0000u);
	EXPECT_EQ (native->loadBitmapFromResource (nullptr, u"NOSUCHBITMAP"), nullptr);

	// An icon: red where its mask is clear, transparent where it is set.
	const uint32_t colours[2] = {0x00FF0000, 0x000000FF};
	HBITMAP colour = CreateBitmap (2, 1, 1, 32, colours);
	// One bit a pixel with the leftmost in the highest bit: 0x40 is 01000000, clear for pixel 0
	// and set for pixel 1. CreateBitmap wants rows padded to 16 bits, hence the second byte.
	const uint8_t maskBits[2] = {0x40, 0};
	HBITMAP mask = CreateBitmap (2, 1, 1, 1, maskBits);
	ICONINFO info {TRUE, 0, 0, mask, colour};
	// CreateIconIndirect copies both bitmaps, so the test still has to delete mask and colour
	// itself.
	HICON icon = CreateIconIndirect (&info);
	Owned<IPlatformBitmap> fromIcon (native->createBitmapFromIcon (icon));
	DestroyIcon (icon);
	DeleteObject (mask);
	DeleteObject (colour);
	ASSERT_TRUE (fromIcon);
	EXPECT_EQ (formatOf (fromIcon), PixelFormat32bppPARGB);
	// The colour bitmap had zero alpha throughout, so the opacity here is derived from the mask.
	EXPECT_EQ (pixelAt (fromIcon, 0, 0), 0xFFFF0000u);
	EXPECT_EQ (pixelAt (fromIcon, 1, 0) >> 24, 0u);
}

using GdiPlusSizes = GdiPlusEngine;

TEST_F (GdiPlusSizes, SizesBeyondThirtyTwoBitsMakeNoBitmap)
{
	// Covers each side being huge, NaN and infinity. 70000 x 70000 fits by side, but needs 19.6
	// billion bytes at four a pixel; a width of 2^29 + 1 makes a row of 2^31 + 4 bytes, beyond a
	// signed 32-bit count.
	const std::vector<std::pair<double, double>> refused = {
	    {1e12, 4}, {4, 1e12}, {std::nan (""), 4}, {HUGE_VAL, 4}, {70000, 70000}, {(1 << 29) + 1.0, 1}};
	for (auto [w, h] : refused)
	{
		const double size[2] = {w, h};
		// Passing false takes over the reference from createBitmap instead of adding one.
		TRefHolder<IPlatformBitmap> made (factory->getBitmapFactory ()->createBitmap (size), false);
		EXPECT_EQ (made.get (), nullptr) << w << " x " << h;
	}
	// An ordinary size still works, so the refusals above come from the sizes.
	TRefHolder<IPlatformBitmap> fine (newBitmap (4, 3), false);
	EXPECT_NE (fine.get (), nullptr);
}

TEST (GdiPlusImageCodec, DecodesOrEncodesExactlyWhenItsIdentifierIsNotZero)
{
	// The non-zero identifiers differ from zero in just the last byte or just the first field, so
	// a check of only part of the identifier would fail a case.
	struct Case
	{
		CLSID clsid;
		// Chooses the direction the identifier counts for; the other direction stays off.
		bool asEncoder;
		bool decodes, encodes;
	} cases[] = {
	    {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, false, false, false},
	    {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, true, false, false},
	    {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}}, false, true, false},
	    {{1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, true, false, true},
	};
	for (const Case& c : cases)
	{
		Gdiplus::ImageCodecInfo record {};
		record.Clsid = c.clsid;
		// ImageCodecInfo declares its strings as non-const, hence the const_cast; the literals
		// must not be written to.
		record.FormatDescription = const_cast<WCHAR*> (asWCHAR (u"PNG"));
		record.FilenameExtension = const_cast<WCHAR*> (asWCHAR (u"*.PNG"));
		TRefHolder<GdiPlusImageCodec> codec (new GdiPlusImageCodec (record, c.asEncoder), false);
		EXPECT_EQ (codec->canDecode (), c.decodes);
		EXPECT_EQ (codec->canEncode (), c.encodes);
		EXPECT_EQ (codec->getContentType (), nullptr);
		if (!c.encodes)
		{
			EXPECT_EQ (codec->createEncoder (), nullptr);
		}
	}
}
