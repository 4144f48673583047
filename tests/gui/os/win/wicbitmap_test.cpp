// Bitmaps of the Direct2D engine: WIC bitmaps, pixel access, decoding from
// files and streams, GDI bitmaps both ways, the codec list and the encoder.

#include "gui/os/win/wicbitmap.h"

#include "base/fmemorystream.h"
#include "base/tarray.h"
#include "gui/os/win/d2dfactory.h"
#include "gui/os/win/gdiplusbitmap.h"
#include "gui/os/win/gdiplusfactory.h"
#include "storage/fnpath.h"

#include <wincodec.h>
#include <windows.h>
#ifndef _WIN32
#include <winposix/addresource.h>
#endif

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/widecalls.h"
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace wicbitmap_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#endif

// The codec list as the drawing model keeps it; releases the codecs at the end.
struct WicCodecList
{
	explicit WicCodecList (IBitmapFactory* factory) { result = factory->fillImageCodecList (&codecs); }
	// Each list entry carries a reference that is given back here. A codec from named () is
	// therefore borrowed and must not be used after the list has gone.
	~WicCodecList ()
	{
		for (int32 i = 0; i < codecs.getCount (); i++)
			codecs.at (i)->release ();
	}
	// Takes the first codec whose name matches exactly, or null when there is none.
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

// Holds a Direct2D factory for each test and reaches its WIC bitmap factory through it. The
// fixture owns the first and borrows the second, so bitmapFactory must not be used once factory is
// released.
class WICBitmaps: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (Graphics::isD2DAvailable ());
		factory = new Graphics::D2DFactory;
		IBitmapFactory* bitmaps = factory->getBitmapFactory ();
		ASSERT_NE (bitmaps, nullptr);
		// A second call returns the same object, not a new one.
		EXPECT_EQ (factory->getBitmapFactory (), bitmaps);
		bitmapFactory = static_cast<WICBitmapFactory*> (bitmaps);
	}
	void TearDown () override
	{
#ifndef _WIN32
		wt::offerWicEncoderOnlyFormat (false);
		wt::setWicEncoderFailures (-1, false);
#endif
		// Null when SetUp stopped early or when a test has released the factory itself.
		if (factory)
			factory->release ();
	}

	// The caller owns the result, which is null for a refused size; hence the TRefHolder with
	// false, which takes over the reference without adding one.
	WICBitmap* newBitmap (double width, double height)
	{
		const double size[2] = {width, height};
		return static_cast<WICBitmap*> (bitmapFactory->createBitmap (size));
	}

	// Fills the bitmap with one straight BGRA colour.
	static void fill (WICBitmap* bitmap, uint32 bgra)
	{
		// Mode 2 takes straight pixels for writing. The holder closes the accessor at the end of
		// the function, before the caller reads the bitmap again.
		TRefHolder<IBitmapAccessor> access (bitmap->openAccessor (2), false);
		ASSERT_TRUE (access);
		double size[2];
		bitmap->getSize (size);
		for (int32 y = 0; y < int32 (size[1]); y++)
		{
			auto* row = static_cast<uint32*> (access->getRowAddress (y));
			for (int32 x = 0; x < int32 (size[0]); x++)
				row[x] = bgra;
		}
	}

	// Mode 0 reads straight colours and mode 1 premultiplied ones. Without an accessor the result
	// is a marker value that no test expects.
	static uint32 pixel (WICBitmap* bitmap, int32 x, int32 y, uint32 mode = 0)
	{
		TRefHolder<IBitmapAccessor> access (bitmap->openAccessor (mode), false);
		return access ? static_cast<uint32*> (access->getRowAddress (y))[x] : 0xDEADBEEF;
	}

	Graphics::D2DFactory* factory = nullptr;
	WICBitmapFactory* bitmapFactory = nullptr;
};

TEST_F (WICBitmaps, CreatedBitmapHasTheTruncatedSizeAndIsTransparent)
{
	// Fractions are cut off, not rounded: 10.9 becomes 10 and 5.2 becomes 5. Pixel (9, 4) below is
	// thus the last one.
	TRefHolder<WICBitmap> bitmap (newBitmap (10.9, 5.2), false);
	ASSERT_TRUE (bitmap);
	double size[2] = {-1, -1};
	// getSize fills the caller's array and returns that same pointer.
	EXPECT_EQ (bitmap->getSize (size), size);
	EXPECT_EQ (size[0], 10);
	EXPECT_EQ (size[1], 5);
	EXPECT_EQ (pixel (bitmap, 9, 4), 0u);
	EXPECT_EQ (bitmapFactory->createBitmapFromScreen (nullptr), nullptr);
	void* options = nullptr;
	EXPECT_EQ (bitmap->queryInterface (IPlatformBitmapOptions::iid, &options), kNoInterface);
}

TEST_F (WICBitmaps, SizesOutsideTheIntegerRangeAreRefused)
{
	// 2147483648 is the first value above the int32 range, and 4294967296 would wrap to 0 in 32
	// bits. NaN compares false with everything, so a check that merely asks whether a size is too
	// large would let it through.
	const double cases[][2] = {
	    {INFINITY, 1}, {1, INFINITY}, {NAN, 1}, {1, NAN}, {4294967296.0, 1}, {1, 4294967296.0},
	    {2147483648.0, 1}, {1, 2147483648.0}, {-1, 1}, {1e300, 1e300},
	};
	for (const auto& size : cases)
		EXPECT_EQ (bitmapFactory->createBitmap (size), nullptr) << size[0] << " x " << size[1];
}

TEST_F (WICBitmaps, RowsOutsideTheBufferHaveNoAddress)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (3, 4), false);
	TRefHolder<IBitmapAccessor> access (bitmap->openAccessor (0), false);
	ASSERT_TRUE (access);
	EXPECT_EQ (access->getPixelFormat (), 3);
	// 3 pixels of 4 bytes make 12 bytes a row, so row 3, the last, starts at 3 * 12 = 36.
	EXPECT_EQ (access->getRowBytes (), 12);
	auto* first = static_cast<uint8*> (access->getRowAddress (0));
	ASSERT_NE (first, nullptr);
	EXPECT_EQ (access->getRowAddress (3), first + 36);
	// Row 4 is the first one outside. The two extremes would overflow a 32-bit offset of y * 12,
	// so the row has to be checked before it is multiplied. The lowest int is written as a
	// difference because its digits alone do not fit an int.
	for (int32 y : {4, 5, -1, -2147483647 - 1, 2147483647})
		EXPECT_EQ (access->getRowAddress (y), nullptr) << y;
}

TEST_F (WICBitmaps, AccessorConvertsBetweenStraightAndPremultiplied)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (2, 2), false);
	fill (bitmap, 0x80FF4020);  // alpha 0x80, red 0xFF, green 0x40, blue 0x20
	// WIC's converter does the sums and rounds as it likes: a unit either way.
	auto withinAUnit = [] (uint32 a, uint32 b) {
		// Compares byte by byte as signed ints, so that a difference below zero does not wrap
		// round.
		for (int shift = 0; shift < 32; shift += 8)
			if (std::abs (int ((a >> shift) & 0xFF) - int ((b >> shift) & 0xFF)) > 1)
				return false;
		return true;
	};
	// Each colour is scaled by 0x80 / 0xFF, about one half: red 0xFF gives 0x80, green 0x40 gives
	// 0x20, blue 0x20 gives 0x10. Alpha stays as it is.
	EXPECT_PRED2 (withinAUnit, pixel (bitmap, 1, 1, 1), 0x80802010u);
	EXPECT_PRED2 (withinAUnit, pixel (bitmap, 1, 1, 0), 0x80FF4020u);
}

TEST_F (WICBitmaps, DecodesFilesAndStreamsIntoPremultipliedPixels)
{
	// A 2 x 1 BMP written by GDI+: one opaque red pixel, one opaque blue.
	TRefHolder<WICBitmap> source (newBitmap (2, 1), false);
	fill (source, 0xFFFF0000);
	{
		// The inner scope closes the accessor before the encoder reads the bitmap.
		TRefHolder<IBitmapAccessor> access (source->openAccessor (2), false);
		static_cast<uint32*> (access->getRowAddress (0))[1] = 0xFF0000FF;
	}
	// The picture is encoded as PNG by a codec from the factory's own list. The encoded bytes then
	// serve both the stream and the file below.
	WicCodecList codecs (bitmapFactory);
	ASSERT_EQ (codecs.result, kResultOk);
	IImageCodec* png = codecs.named (u"PNG");
	ASSERT_NE (png, nullptr);
	TRefHolder<IImageEncoder> encoder (png->createEncoder (), false);
	ASSERT_TRUE (encoder);
	ASSERT_EQ (encoder->setBitmap (source, nullptr), kResultOk);
	FMemoryStream encoded;
	ASSERT_EQ (encoder->writeTo (&encoded), kResultOk);

	// From a stream
	encoded.rewind ();
	TRefHolder<IPlatformBitmap> fromStream (bitmapFactory->loadBitmapFromStream (&encoded), false);
	ASSERT_TRUE (fromStream);
	auto* decoded = static_cast<WICBitmap*> (fromStream.get ());
	GUID format {};
	decoded->getBitmap ()->GetPixelFormat (&format);
	// The decoder's own pixel format does not show: the loaded bitmap is converted to
	// premultiplied BGRA.
	EXPECT_TRUE (IsEqualGUID (format, GUID_WICPixelFormat32bppPBGRA));
	// Opaque pixels are the same straight and premultiplied, and PNG loses nothing, so the values
	// must match exactly.
	EXPECT_EQ (pixel (decoded, 0, 0), 0xFFFF0000u);
	EXPECT_EQ (pixel (decoded, 1, 0), 0xFF0000FFu);

	// From a file
	char pattern[] = "/tmp/trackloft-wic-XXXXXX";
	// mkdtemp writes the chosen name over the X's, so pattern has to be a writable array; from
	// here on it holds the real folder.
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string file = std::string (pattern) + "/Two.png";
	{
		std::ofstream out (file, std::ios::binary);
		out.write (reinterpret_cast<const char*> (encoded.getData ()), std::streamsize (encoded.getSize ()));
	}
	// Drive Z: leads to the root of the Unix file system, so the Unix path is put behind it with
	// its slashes turned round.
	std::u16string windowsPath = u"Z:";
	for (char c : file)
		windowsPath += c == '/' ? u'\\' : char16_t (c);
	FNPath path (windowsPath.c_str (), FPath::kFile);
	TRefHolder<IPlatformBitmap> fromFile (bitmapFactory->loadBitmap (&path), false);
	ASSERT_TRUE (fromFile);
	EXPECT_EQ (pixel (static_cast<WICBitmap*> (fromFile.get ()), 1, 0), 0xFF0000FFu);
	// A path of 260 units or more names no file, not the one its first 259 units name.
	std::u16string longFolder = windowsPath.substr (0, windowsPath.rfind (u'\\') + 1);
	// Fills the name up so that folder, name and the 4 units of ".png" make 259. The folder part
	// has 28 units here, which leaves 227 for the name.
	std::u16string longName (259 - longFolder.size () - 4, u'n');
	std::filesystem::copy_file (file, std::string (pattern) + "/" + std::string (longName.begin (), longName.end ()) + ".png");
	std::u16string cut = longFolder + longName + u".png";
	ASSERT_EQ (cut.size (), 259u);
	FPath exact (cut.c_str (), FPath::kFile);
	TRefHolder<IPlatformBitmap> fromExact (bitmapFactory->loadBitmap (&exact), false);
	EXPECT_TRUE (fromExact) << "259 units are a path";
	// These make paths of 260 and 268 units. Cut to 259 units, either would name the file that was
	// just copied and load it, so null shows that the path was refused and not shortened.
	for (const char16_t* tail : {u"x", u"\\more.png"})
	{
		FPath tooLong ((cut + tail).c_str (), FPath::kFile);
		EXPECT_EQ (bitmapFactory->loadBitmap (&tooLong), nullptr) << (cut + tail).size ();
	}
	FNPath missing (u"Z:\\no\\such\\file.png", FPath::kFile);
	EXPECT_EQ (bitmapFactory->loadBitmap (&missing), nullptr);
	EXPECT_EQ (bitmapFactory->loadBitmap (nullptr), nullptr);
	std::filesystem::remove_all (pattern);
}

TEST_F (WICBitmaps, GdiBitmapsBothWays)
{
	TRefHolder<WICBitmap> bitmap (newBitmap (3, 2), false);
	fill (bitmap, 0x80FF0000);
	bool mustDelete = false;
	HBITMAP section = bitmapFactory->getBitmapHandle (bitmap, &mustDelete);
	ASSERT_NE (section, nullptr);
	// The section is a new GDI object that the caller has to delete, as is done below.
	EXPECT_TRUE (mustDelete);
	DIBSECTION dib {};
	// GetObjectW returns the full DIBSECTION size for a DIB section alone; for another kind of
	// bitmap it fills just the smaller BITMAP, without usable bits.
	ASSERT_EQ (GetObjectW (section, sizeof dib, &dib), int (sizeof dib));
	EXPECT_EQ (dib.dsBm.bmWidth, 3);
	EXPECT_EQ (dib.dsBm.bmHeight, 2);
	// Straight pixels, top-down.
	EXPECT_EQ (static_cast<uint32*> (dib.dsBm.bmBits)[5], 0x80FF0000u);

	// Back again: alpha is ignored.
	TRefHolder<IPlatformBitmap> back (bitmapFactory->createBitmapFromHandle (section), false);
	// Deleted before the new bitmap is read, which must therefore have pixels of its own.
	DeleteObject (section);
	ASSERT_TRUE (back);
	double size[2];
	back->getSize (size);
	EXPECT_EQ (size[0], 3);
	// The pixels went in with alpha 0x80 and come back opaque.
	EXPECT_EQ ((pixel (static_cast<WICBitmap*> (back.get ()), 2, 1) >> 24), 0xFFu);
	EXPECT_EQ (bitmapFactory->getBitmapHandle (nullptr, &mustDelete), nullptr);
}

TEST_F (WICBitmaps, BitmapResourceIsLoadedAndItsHandleDeleted)
{
	// A 2 x 1 bitmap resource of 24 bits: blue, then white.
	static uint8 resource[40 + 8] = {};
	// A bitmap resource starts with the info header; the file header of a .bmp file is not part of
	// it.
	BITMAPINFOHEADER header {};
	header.biSize = 40;
	header.biWidth = 2;
	header.biHeight = 1;
	header.biPlanes = 1;
	header.biBitCount = 24;
	std::memcpy (resource, &header, 40);
	// Pixels are stored blue first. Two of them take 6 bytes, and the two zeros pad the row to a
	// multiple of 4.
	const uint8 rows[8] = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
	std::memcpy (resource + 40, rows, 8);
#ifndef _WIN32
	// Resource type 2 is RT_BITMAP, the type under which Windows looks up bitmaps.
	ASSERT_TRUE (winposixAddResource (MAKEINTRESOURCEW (2), u"WICTESTBITMAP", resource, sizeof resource));
#else
	// On Windows the same bitmap is in the program's resources (tests/windows/testresources.rc).
	(void) resource;
#endif
	TRefHolder<IPlatformBitmap> loaded (bitmapFactory->loadBitmapFromResource (GetModuleHandleW (nullptr), u"WICTESTBITMAP"), false);
	ASSERT_TRUE (loaded);
	// The resource has no alpha, so its pixels must come out opaque.
	EXPECT_EQ (pixel (static_cast<WICBitmap*> (loaded.get ()), 0, 0), 0xFF0000FFu);
	EXPECT_EQ (pixel (static_cast<WICBitmap*> (loaded.get ()), 1, 0), 0xFFFFFFFFu);
	EXPECT_EQ (bitmapFactory->loadBitmapFromResource (nullptr, u"NOSUCHBITMAP"), nullptr);
}

//------------------------------------------------------------------------------
// Codecs

TEST (WICCodecNames, FriendlyNamesAndExtensionLists)
{
	// The name ends before the first " Decoder" or " Encoder" in any case, and whatever follows is
	// dropped: "TIFF Decoder x" gives "TIFF". "Encoder" alone stays, since nothing stands before
	// it.
	struct Case
	{
		const char16* friendly;
		const char16* name;
	} names[] = {
	    {u"PNG Decoder", u"PNG"},       {u"JPEG encoder", u"JPEG"},      {u"Encoder", u"Encoder"},
	    {u"TIFF Decoder x", u"TIFF"},   {u"Raw", u"Raw"},                {u"DDS Encoder Decoder", u"DDS"},
	    {u"WMPhoto DECODER", u"WMPhoto"}, {u"", u""},
	};
	for (const Case& c : names)
		EXPECT_EQ (std::u16string (WICCodec::displayName (c.friendly).text16 ()), c.name);

	// The list is split at the commas, and each part loses its leading "." or "*.", so that bare
	// extensions remain.
	std::vector<String> list = WICCodec::splitExtensions (u".jpg,.jpeg");
	ASSERT_EQ (list.size (), 2u);
	EXPECT_EQ (std::u16string (list[0].text16 ()), u"jpg");
	EXPECT_EQ (std::u16string (list[1].text16 ()), u"jpeg");
	list = WICCodec::splitExtensions (u"*.tif,*.tiff");
	ASSERT_EQ (list.size (), 2u);
	EXPECT_EQ (std::u16string (list[1].text16 ()), u"tiff");
}

#ifndef _WIN32
// Stand-in only: a codec list with a format that WIC only encodes.
TEST_F (WICBitmaps, CodecListJoinsDecoderAndEncoderOfOneFormat)
{
	EXPECT_EQ (bitmapFactory->fillImageCodecList (nullptr), kInvalidArgument);
	// Has to be set before the list is built, because the list is filled in its constructor.
	wt::offerWicEncoderOnlyFormat (true);
	WicCodecList list (bitmapFactory);
	ASSERT_EQ (list.result, kResultOk);
	std::vector<std::u16string> names;
	for (int32 i = 0; i < list.codecs.getCount (); i++)
		names.push_back (list.codecs.at (i)->getName ());
	// Decoders in WIC's order, then the encoder without a decoder.
	EXPECT_EQ (names, (std::vector<std::u16string> {u"PNG", u"JPEG", u"GIF", u"BMP", u"TIFF"}));
	for (int32 i = 0; i < list.codecs.getCount (); i++)
	{
		IImageCodec* codec = list.codecs.at (i);
		std::u16string name = codec->getName ();
		// TIFF has just an encoder here and GIF just a decoder; the others have both.
		EXPECT_EQ (codec->canDecode (), name != u"TIFF") << i;
		EXPECT_EQ (codec->canEncode (), name != u"GIF") << i;
		EXPECT_EQ (codec->getContentType (), nullptr);
		if (name == u"JPEG")
		{
			ASSERT_EQ (codec->countExtensions (), 2);
			EXPECT_EQ (std::u16string (codec->getExtension (0)), u"jpg");
			EXPECT_EQ (std::u16string (codec->getExtension (1)), u"jpeg");
			// An index past the end or below zero gives null, so a caller may also walk the
			// extensions until null.
			EXPECT_EQ (codec->getExtension (2), nullptr);
			EXPECT_EQ (codec->getExtension (-1), nullptr);
		}
		if (name == u"GIF")
		{
			EXPECT_EQ (codec->createEncoder (), nullptr);
		}
	}
}

#endif

//------------------------------------------------------------------------------
// Encoder

class WICEncoder: public WICBitmaps
{
protected:
	// The codec's new encoder for the format.
	IImageEncoder* newEncoder (const char16* format)
	{
#ifndef _WIN32
		// Adds the encoder for TIFF, which some tests ask for; TearDown switches it off again.
		wt::offerWicEncoderOnlyFormat (true);
#endif
		WicCodecList list (bitmapFactory);
		IImageCodec* codec = list.named (format);
		// The list releases its codecs when this returns, so the encoder must live on without
		// them. The caller owns it; null means that the codec is absent or cannot encode.
		return codec ? codec->createEncoder () : nullptr;
	}
};

TEST_F (WICEncoder, RefusesBitmapsOfOtherEnginesAndHasNoOptions)
{
	TRefHolder<IImageEncoder> encoder (newEncoder (u"PNG"), false);
	ASSERT_TRUE (encoder);
	EXPECT_EQ (encoder->setEncoderOptions (nullptr), kNotImplemented);
	// Declared before the bitmap it makes, so that the bitmap is released first.
	TRefHolder<Graphics::GdiPlusFactory> gdiPlus (new Graphics::GdiPlusFactory, false);
	const double size[2] = {2, 2};
	TRefHolder<IPlatformBitmap> foreign (gdiPlus->getBitmapFactory ()->createBitmap (size), false);
	ASSERT_TRUE (foreign);
	// The encoder takes the general bitmap interface but needs a WIC bitmap behind it, so a bitmap
	// from GDI+ is turned down like null.
	EXPECT_EQ (encoder->setBitmap (foreign, nullptr), kInvalidArgument);
	EXPECT_EQ (encoder->setBitmap (nullptr, nullptr), kInvalidArgument);
	// A refused bitmap leaves no frame behind.
	EXPECT_EQ (static_cast<WICImageEncoder*> (encoder.get ())->countFrames (), 0);
}

TEST_F (WICEncoder, NoFramesCommitsAtOnce)
{
	TRefHolder<IImageEncoder> encoder (newEncoder (u"PNG"), false);
	ASSERT_TRUE (encoder);
#ifndef _WIN32
	// Stand-in only: the count of commits.
	int commits = wt::wicEncoderCommits ();
#endif
	FMemoryStream out;
	// WIC refuses an image without frames.
	EXPECT_EQ (encoder->writeTo (&out), kResultFalse);
#ifndef _WIN32
	// The counter runs on across tests, so the difference is what counts.
	EXPECT_EQ (wt::wicEncoderCommits (), commits + 1);
#endif
	EXPECT_EQ (out.getSize (), 0);
}

TEST_F (WICEncoder, TheStreamIsFreeOnceTheWriteReturnsAndTheEncoderIsUsedUp)
{
	TRefHolder<IImageEncoder> encoder (newEncoder (u"PNG"), false);
	ASSERT_TRUE (encoder);
	TRefHolder<WICBitmap> frame (newBitmap (2, 2), false);
	ASSERT_TRUE (frame);
	ASSERT_EQ (encoder->setBitmap (frame, nullptr), kResultOk);
	// Made on the heap so that its reference count can be checked: it starts at 1, and a reference
	// kept by the encoder would show as 2.
	auto* out = new FMemoryStream;
	EXPECT_EQ (encoder->writeTo (out), kResultOk);
	EXPECT_GT (out->getSize (), 0);
	EXPECT_EQ (out->getRefCount (), 1) << "the caller's stream may go when the call returns";
	out->release ();

	FMemoryStream again;
	// Adding a frame still succeeds after the first write; it is the second write that fails, and
	// it leaves its stream empty.
	ASSERT_EQ (encoder->setBitmap (frame, nullptr), kResultOk);
	EXPECT_EQ (encoder->writeTo (&again), kResultFalse) << "a WIC encoder writes once";
	EXPECT_EQ (again.getSize (), 0);
}

#ifndef _WIN32
// Stand-in only: frames and commits made to fail, and the count of commits.
TEST_F (WICEncoder, AFailedFrameIsNoSuccessAndNothingIsCommitted)
{
	// Two frames, so that a failure can hit the first or a later one.
	TRefHolder<WICBitmap> first (newBitmap (2, 2), false), second (newBitmap (3, 3), false);
	FUnknown* option = static_cast<IPlatformBitmap*> (first.get ());
	struct Case
	{
		// Index of the frame that fails, or -1 for none. Any failing frame ends the write before
		// the commit (0 commits), whereas a failing commit has been attempted and counts as 1,
		// though the result is still kResultFalse.
		int failingFrame;
		bool commitFails;
		tresult result;
		int commits;
	} cases[] = {{-1, false, kResultOk, 1}, {0, false, kResultFalse, 0}, {1, false, kResultFalse, 0},
	             {-1, true, kResultFalse, 1}};
	for (const Case& c : cases)
	{
		TRefHolder<IImageEncoder> encoder (newEncoder (u"TIFF"), false);
		ASSERT_TRUE (encoder);
		ASSERT_EQ (encoder->setBitmap (first, option), kResultOk);
		ASSERT_EQ (encoder->setBitmap (second, nullptr), kResultOk);
		EXPECT_EQ (static_cast<WICImageEncoder*> (encoder.get ())->countFrames (), 2);
		// Set after setBitmap and still effective, since the frames reach WIC during writeTo.
		wt::setWicEncoderFailures (c.failingFrame, c.commitFails);
		int commits = wt::wicEncoderCommits ();
		FMemoryStream out;
		EXPECT_EQ (encoder->writeTo (&out), c.result) << c.failingFrame;
		EXPECT_EQ (wt::wicEncoderCommits (), commits + c.commits) << c.failingFrame;
		EXPECT_EQ (out.getSize () > 0, c.result == kResultOk) << c.failingFrame;
		// The frames are dropped after a failed write as well as after a good one.
		EXPECT_EQ (static_cast<WICImageEncoder*> (encoder.get ())->countFrames (), 0);
		wt::setWicEncoderFailures (-1, false);
	}
}
#endif

TEST_F (WICBitmaps, ObjectsOutlivingTheFactoryDropTheirReferencesWithoutCalls)
{
	IPlatformBitmap* bitmap = newBitmap (4, 4);
	ASSERT_NE (bitmap, nullptr);
	IBitmapAccessor* access = bitmap->openAccessor (0);
	ASSERT_NE (access, nullptr);
	// Gives up the fixture's reference while a bitmap and an open accessor are still held.
	factory->release ();
	// Keeps TearDown from releasing the factory a second time.
	factory = nullptr;
	double size[2] = {-1, -1};
	bitmap->getSize (size);
	// The size becomes 0 instead of staying at the -1 put in, so a caller gets an empty bitmap and
	// not stale numbers.
	EXPECT_EQ (size[0], 0);
	EXPECT_EQ (bitmap->openAccessor (0), nullptr);
	// Both objects must still accept their last release after the factory has gone, here the
	// accessor before its bitmap.
	access->release ();
	bitmap->release ();
}

} // namespace wicbitmap_test
