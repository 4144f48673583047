/*
 * Follows bitmap resources from skin XML to decoded pixels. A test writes small image files into a
 * temporary folder, parses the resources with read() and asks the description for bitmaps,
 * sections, film strips, collections, fonts or animations. A lookup opens its file through the
 * counting file system, and the decoding factory turns the stream into a memory bitmap whose
 * pixels can be compared. The counters of opened and still open streams and of live bitmaps tell
 * loading, sharing and copying apart. read() has to run before any lookup, while a file need only
 * exist by the time it is looked up.
 */
#include "gui/skin/uidescription.h"

#include "base/fstreamadapter.h"
#include "base/fwidechar.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/ufilmstripanimation.h"
#include "gui/draw/ufont.h"
#include "gui/draw/ugeometry.h"
#include "gui/skin/uidescriptionbitmaps.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"
#include "storage/fvfilesystem.h"
#include "storage/tempfolder.h"
#include "../draw/bitmapengine.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <string>
#include <vector>

using namespace testing_draw;

namespace {

// Image files through the platform's decoders (GDI+ of the stand-in), copied
// into a memory bitmap; null when they do not decode.
IPlatformBitmap* decodeThroughPlatform (FStream* stream)
{
	using namespace Gdiplus;
	using namespace Gdiplus::DllExports;
	// The caller has already read five bytes to look for its own header, so the stream is rewound
	// to let the decoder see the whole file.
	stream->seek (0, FStreamer::kSeekSet);
	IStreamWrapper* com = new IStreamWrapper (stream);
	GpBitmap* decoded = nullptr;
	const GpStatus status = GdipCreateBitmapFromStream (com, &decoded);
	// Released before the status is looked at, so the early return leaves no wrapper reference
	// behind.
	com->Release ();
	if (status != Ok || !decoded)
		return nullptr;
	UINT width = 0, height = 0;
	GdipGetImageWidth (decoded, &width);
	GdipGetImageHeight (decoded, &height);
	auto* bitmap = new MemoryBitmap (int32 (width), int32 (height));
	// GdipBitmapGetPixel gives 0xAARRGGBB with colours not multiplied by alpha, the same form the
	// memory bitmap compares in, so the value is stored as it is.
	for (UINT y = 0; y < height; y++)
		for (UINT x = 0; x < width; x++)
		{
			ARGB color = 0;
			GdipBitmapGetPixel (decoded, INT (x), INT (y), &color);
			bitmap->at (int32 (x), int32 (y)) = color;
		}
	GdipDisposeImage (decoded);
	return bitmap;
}

// Decodes the test image form: "IMG", width and height as one byte each, then
// the pixels as 0xAARRGGBB, most significant byte first; real image files go
// to the platform's decoders.
class DecodingBitmaps: public MemoryBitmapFactory
{
public:
	IPlatformBitmap* loadBitmapFromStream (FStream* stream) override
	{
		decodes++;
		uint8 header[5] = {};
		int32 count = 0;
		// A null stream or one shorter than five bytes ends here; it does not reach the platform's
		// decoders either.
		if (!stream || stream->read (header, 5, &count) != kResultOk || count != 5)
			return nullptr;
		if (std::memcmp (header, "IMG", 3) != 0)
			return decodeThroughPlatform (stream);
		// One byte per side limits this form to 255 by 255 pixels.
		auto* bitmap = new MemoryBitmap (header[3], header[4]);
		for (uint32& pixel : bitmap->pixels)
		{
			uint8 bytes[4] = {};
			// A file that ends before its last pixel gives no bitmap at all; the half-filled one
			// is released so that it does not show up in the count of live bitmaps.
			if (stream->read (bytes, 4, &count) != kResultOk || count != 4)
			{
				bitmap->release ();
				return nullptr;
			}
			// The bytes FF 10 20 30 become 0xFF102030.
			pixel = uint32 (bytes[0]) << 24 | uint32 (bytes[1]) << 16 | uint32 (bytes[2]) << 8 | bytes[3];
		}
		return bitmap;
	}
	int32 decodes = 0;
};

class DecodingFactory: public BitmapFactory
{
public:
	explicit DecodingFactory (EngineLog& log) : BitmapFactory (log) {}
	// Hands out a member, so the bitmap factory lives exactly as long as this object and must not
	// be used after it.
	IBitmapFactory* getBitmapFactory () override { return &decoding; }
	DecodingBitmaps decoding;
};

// Counts the streams it opens and those still open.
class CountingFileSystem: public FVFileSystem
{
public:
	using FVFileSystem::FVFileSystem;
	// Counts successful opens only: asking for a missing file changes neither counter, which the
	// tests rely on when they expect zero opened files.
	FStream* openStream (FPath* path, int32 mode, int32* error) override
	{
		FStream* stream = FVFileSystem::openStream (path, mode, error);
		if (stream)
		{
			opened++;
			open++;
		}
		return stream;
	}
	bool closeStream (FStream* stream) override
	{
		// Lowers the number of open streams but not the number opened, so after a balanced load
		// open is back at 0 while opened keeps its total.
		if (stream)
			open--;
		return FVFileSystem::closeStream (stream);
	}
	int32 opened = 0;
	int32 open = 0;
};

// Builds a file in the "IMG" form. The pixel list is repeated until the image is full, so one
// value fills it and four values in a 4 by 2 image give two equal rows. The list must not be
// empty, and width and height must fit in a byte.
std::string image (int32 width, int32 height, std::vector<uint32> pixels)
{
	std::string bytes = "IMG";
	bytes += char (width);
	bytes += char (height);
	for (int32 i = 0; i < width * height; i++)
	{
		const uint32 p = pixels[size_t (i) % pixels.size ()];
		// Writes the most significant byte first, the order in which DecodingBitmaps puts the
		// pixel together again.
		for (int32 shift = 24; shift >= 0; shift -= 8)
			bytes += char ((p >> shift) & 0xFF);
	}
	return bytes;
}

// The odd fallback value makes a comparison fail visibly when the bitmap is not backed by a memory
// bitmap, instead of crashing on a null pointer.
uint32 pixel (UBitmap* bitmap, int32 x, int32 y)
{
	MemoryBitmap* memory = asMemory (bitmap->getPlatformBitmap ());
	return memory ? memory->at (x, y) : 0xDEADBEEF;
}

class BitmapResourcesTest: public TempFolder
{
protected:
	void SetUp () override
	{
		// The base goes first because win() below needs its folder, and the graphics factory is
		// set before any test can make a bitmap.
		TempFolder::SetUp ();
		factory = new DecodingFactory (log);
		setGraphicsFactory (factory);
		FNPath folder (win ().c_str (), FPath::kFolder);
		fileSystem = new CountingFileSystem (&folder, true);
	}
	void TearDown () override
	{
		// The description goes first, since it holds bitmaps and refers to the file system.
		if (description)
			description->release ();
		fileSystem->release ();
		factory->release ();
		setGraphicsFactory (nullptr);
		// With the description gone no pixel memory may be left, so a test that keeps a reference
		// of its own must release it before it ends.
		EXPECT_EQ (MemoryBitmap::alive, 0);
		TempFolder::TearDown ();
	}

	// The resources of a description that reads its files from the folder.
	UIDescription* read (const std::string& resources, bool withFiles = true)
	{
		// The handler gets a pointer to this text and its length, so the string has to stay in
		// place until the description is taken.
		const std::string text = "<skin><resources>" + resources + "</resources></skin>";
		UIDescriptionXmlHandler handler (text.c_str (), int32 (text.size ()));
		EXPECT_TRUE (handler.parse (nullptr));
		// Lets one test read several times; bitmaps and elements obtained from the description
		// before must not be used after this.
		if (description)
			description->release ();
		// The fixture owns the result from here and releases it in the next read() or in TearDown.
		description = handler.takeDescription (false);
		if (withFiles)
			description->setFileSystem (fileSystem, nullptr);
		return description;
	}

	// Finds the element without loading its image, so tests can look at its state. The cast is
	// unchecked: the name must be that of a bitmap, section, film strip or similar element.
	UIBitmapElement* element (const char8* name)
	{
		return static_cast<UIBitmapElement*> (description->findBitmapElement (name));
	}

	EngineLog log;
	DecodingFactory* factory = nullptr;
	CountingFileSystem* fileSystem = nullptr;
	UIDescription* description = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// Plain bitmaps

TEST_F (BitmapResourcesTest, FileIsOpenedOnceAndEveryFailedDecodeClosesItAndRetries)
{
	// These twelve bytes pass the header read, fail the "IMG" comparison and go on to the
	// platform's decoders, which give null.
	writeFile ("b.img", "not an image");
	read ("<bitmap name=\"b\" path=\"b.img\"/>");
	EXPECT_EQ (description->getBitmap ("b", true), nullptr);
	EXPECT_EQ (fileSystem->opened, 1);
	EXPECT_EQ (fileSystem->open, 0);
	// A failure is not remembered: the second request opens the file again, and again closes it.
	EXPECT_EQ (description->getBitmap ("b", true), nullptr);
	EXPECT_EQ (fileSystem->opened, 2);
	EXPECT_EQ (fileSystem->open, 0);
	EXPECT_FALSE (element ("b")->hasImage);

	writeFile ("b.img", image (2, 2, {0xFF102030}));
	UBitmap* loaded = description->getBitmap ("b", true);
	ASSERT_NE (loaded, nullptr);
	EXPECT_EQ (loaded->getWidth (), 2);
	// With false the lookup returns the image already loaded, and the count of opened files stays
	// at 3 for the three real attempts.
	EXPECT_EQ (description->getBitmap ("b", false), loaded);
	EXPECT_EQ (fileSystem->opened, 3);
	EXPECT_EQ (fileSystem->open, 0);
	EXPECT_TRUE (element ("b")->hasImage);
}

TEST_F (BitmapResourcesTest, RealPngFileDecodesWithItsEffects)
{
	using namespace Gdiplus;
	using namespace Gdiplus::DllExports;
	ULONG_PTR token = 0;
	GdiplusStartupInput input;
	// The platform's decoder needs GDI+ running, so it is started before the file is made and shut
	// down after the last lookup.
	ASSERT_EQ (GdiplusStartup (&token, &input, nullptr), Ok);
	GpBitmap* made = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromScan0 (3, 2, 0, PixelFormat32bppARGB, nullptr, &made), Ok);
	// Column 0 is opaque green, the colour of the mask below; columns 1 and 2 are half
	// transparent, to show that alpha survives the round trip through the file.
	for (INT y = 0; y < 2; y++)
		for (INT x = 0; x < 3; x++)
			GdipBitmapSetPixel (made, x, y, x == 0 ? 0xFF00FF00 : 0x80203040);
	UINT count = 0, size = 0;
	// The first call gives the size in bytes of the whole list. The MimeType texts lie in that
	// same buffer behind the entries, so it must live until the encoder's id has been copied.
	GdipGetImageEncodersSize (&count, &size);
	std::vector<uint8> codecs (size);
	auto* infos = reinterpret_cast<ImageCodecInfo*> (codecs.data ());
	GdipGetImageEncoders (count, size, infos);
	CLSID png {};
	for (UINT i = 0; i < count; i++)
		if (std::u16string (asChar16 (infos[i].MimeType)) == u"image/png")
			png = infos[i].Clsid;
	ASSERT_EQ (GdipSaveImageToFile (made, asWCHAR (win ("real.png").c_str ()), &png, nullptr), Ok);
	GdipDisposeImage (made);

	read ("<bitmap name=\"real\" path=\"real.png\" alpha=\"128\" mask=\"#00FF00\"/>");
	UBitmap* real = description->getBitmap ("real", true);
	ASSERT_NE (real, nullptr);
	EXPECT_EQ (real->getWidth (), 3);
	EXPECT_EQ (real->getHeight (), 2);
	// An alpha of 128 becomes 128 / 255, about 0.502, as the opacity of the bitmap; the pixels
	// keep their own alpha, as the 0x80 in the last column shows.
	EXPECT_NEAR (real->getOpacity (), 0.502, 0.001);
	// The green column matches the mask and becomes fully transparent, colour included.
	EXPECT_EQ (pixel (real, 0, 1), 0u);
	EXPECT_EQ (pixel (real, 2, 1), 0x80203040u);
	EXPECT_EQ (fileSystem->open, 0);
	// The decoded pixels were copied into a memory bitmap, so the description holds nothing of
	// GDI+ when it is released later.
	GdiplusShutdown (token);
}

TEST_F (BitmapResourcesTest, NothingLoadsWithoutFileSystemFileOrName)
{
	writeFile ("b.img", image (1, 1, {0xFF000000}));
	// The description starts without a file system, so even the existing file cannot load yet.
	read ("<bitmap name=\"b\" path=\"b.img\"/><bitmap name=\"gone\" path=\"gone.img\"/>", false);
	EXPECT_EQ (description->getBitmap ("b", true), nullptr);
	description->setFileSystem (fileSystem, nullptr);
	EXPECT_EQ (description->getBitmap ("gone", true), nullptr);
	EXPECT_EQ (description->getBitmap ("", true), nullptr);
	EXPECT_EQ (description->getBitmap (nullptr, true), nullptr);
	EXPECT_EQ (description->getBitmap ("absent", true), nullptr);
	// None of the requests so far opened a file. The last one then succeeds, so the early failure
	// of "b" did not stick.
	EXPECT_EQ (fileSystem->opened, 0);
	EXPECT_NE (description->getBitmap ("b", true), nullptr);
}

// One row of the table: the attributes put on the bitmap element, and the opacity and two pixels
// expected from the same 2 by 1 file.
struct EffectCase
{
	const char8* attributes;
	double opacity;
	uint32 left;   // was opaque green
	uint32 right;  // was half-transparent black
};

TEST_F (BitmapResourcesTest, OpacityThenColorizeThenMask)
{
	// The mask compares alpha as well as colour: with both effects set to red the two pixels are
	// red, but only the opaque 0xFFFF0000 is cleared and 0x80FF0000 stays.
	const EffectCase cases[] = {
	    {"", 1.0, 0xFF00FF00, 0x80000000},
	    {"alpha=\"128\"", 128 / 255.0, 0xFF00FF00, 0x80000000},
	    {"alpha=\"#FF\"", 1.0, 0xFF00FF00, 0x80000000},
	    // Colouring keeps each pixel's alpha.
	    {"colorize=\"#FF0000\"", 1.0, 0xFFFF0000, 0x80FF0000},
	    {"mask=\"#00FF00\"", 1.0, 0x00000000, 0x80000000},
	    // The mask sees the coloured pixels: green is gone, red is masked.
	    {"colorize=\"#FF0000\" mask=\"#00FF00\"", 1.0, 0xFFFF0000, 0x80FF0000},
	    {"colorize=\"#FF0000\" mask=\"#FF0000\"", 1.0, 0x00000000, 0x80FF0000},
	    // A colour text that does not parse colours nothing; the mask still applies.
	    {"colorize=\"no colour\" mask=\"#00FF00\"", 1.0, 0x00000000, 0x80000000},
	};
	writeFile ("b.img", image (2, 1, {0xFF00FF00, 0x80000000}));
	for (const EffectCase& c : cases)
	{
		SCOPED_TRACE (c.attributes);
		// Each case reads a new description, so the image is loaded afresh and carries no effect
		// from the case before.
		read (std::string ("<bitmap name=\"b\" path=\"b.img\" ") + c.attributes + "/>");
		UBitmap* b = description->getBitmap ("b", true);
		ASSERT_NE (b, nullptr);
		EXPECT_NEAR (b->getOpacity (), c.opacity, 1e-9);
		EXPECT_EQ (pixel (b, 0, 0), c.left);
		EXPECT_EQ (pixel (b, 1, 0), c.right);
	}
}

TEST_F (BitmapResourcesTest, SetBitmapAndDetachHandTheImageOver)
{
	read ("<bitmap name=\"b\" path=\"b.img\"/><bitmap name=\"other\" path=\"o.img\"/>");
	// This reference stays with the test; setBitmap below gives the element one of its own.
	UBitmap* made = new UBitmap (UPoint (3, 3));
	setBitmap (element ("b"), made);
	// The element already has an image, so its path is not tried; b.img does not even exist.
	EXPECT_EQ (description->getBitmap ("b", true), made);
	EXPECT_EQ (fileSystem->opened, 0);

	UBitmap* stranger = new UBitmap (UPoint (1, 1));
	// A bitmap that no element holds is refused, and the image of "b" stays where it is.
	EXPECT_FALSE (description->detachBitmap (stranger));
	EXPECT_FALSE (description->detachBitmap (nullptr));
	EXPECT_EQ (element ("b")->getImage (), made);

	// Detaching clears the element but passes its reference on instead of dropping it, so the
	// count stays at 2 and the test has to release twice.
	EXPECT_TRUE (description->detachBitmap (made));
	EXPECT_EQ (element ("b")->getImage (), nullptr);
	EXPECT_EQ (made->getRefCount (), 2);  // ours and the one handed over
	made->release ();
	made->release ();
	stranger->release ();
}

//------------------------------------------------------------------------------
// Sections, film strips, dynamic bitmaps

TEST_F (BitmapResourcesTest, ReferenceSectionsSharePixelsAndCopiesApplyTheirOwnChanges)
{
	// Four values fill a row of four, so both rows are equal and the column can be read from the
	// pixel: column 1 holds 0xFF000002.
	writeFile ("src.img", image (4, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}));
	read ("<bitmap name=\"src\" path=\"src.img\"/>"
	      "<section name=\"shared\" path=\"src\" data=\"reference\" rect=\"1,0,3,2\" colorize=\"#FF0000\" alpha=\"10\"/>"
	      "<section name=\"copy\" path=\"src\" rect=\"1,0,3,2\" colorize=\"#0000FF\" alpha=\"51\" mask=\"#0000FF\"/>"
	      "<section name=\"tinted\" path=\"src\" rect=\"0,0,1,1\" colorize=\"#0000FF\" alpha=\"51\"/>");
	UBitmap* source = description->getBitmap ("src", true);
	auto* shared = dynamic_cast<UBitmapSection*> (description->getBitmap ("shared", true));
	ASSERT_NE (shared, nullptr);
	EXPECT_EQ (shared->getTarget (), source);
	// The section's rect is left, top, right, bottom: "1,0,3,2" is 3 - 1 = 2 pixels wide.
	EXPECT_EQ (shared->getWidth (), 2);
	// A reference section draws the source's own pixels, so its alpha of 10 is left aside just
	// like its colour; applying either would change the source for its other users.
	EXPECT_EQ (shared->getOpacity (), 1.0);
	EXPECT_EQ (pixel (source, 1, 0), 0xFF000002u);  // the section's colour was not applied

	UBitmap* copy = description->getBitmap ("copy", true);
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (dynamic_cast<UBitmapSection*> (copy), nullptr);
	// Coloured blue, then masked by blue: every pixel of the copy is gone.
	EXPECT_EQ (pixel (copy, 0, 0), 0u);
	EXPECT_EQ (pixel (copy, 1, 1), 0u);
	// 51 / 255 is 0.2.
	EXPECT_NEAR (copy->getOpacity (), 0.2, 1e-9);
	UBitmap* tinted = description->getBitmap ("tinted", true);
	// The single pixel was copied from column 0, 0xFF000001, and coloured blue with its alpha
	// kept.
	EXPECT_EQ (pixel (tinted, 0, 0), 0xFF0000FFu);

	// Colouring the source later shows through the shared section only.
	source->fillColor (UColor (uint32 (0xFF00FF00)), 1);
	// Both return the same platform bitmap, so a change to the source is a change to the section,
	// while the tinted copy below keeps its blue.
	EXPECT_EQ (shared->getPlatformBitmap (), source->getPlatformBitmap ());
	EXPECT_EQ (pixel (tinted, 0, 0), 0xFF0000FFu);
	// The source is loaded once and the three sections are all made from that image.
	EXPECT_EQ (fileSystem->opened, 1);
}

TEST_F (BitmapResourcesTest, KindsFromTheirOwnFileKeepOnlyTheResult)
{
	// Six rows in three frames make each frame two rows high, which is the height the film strip
	// reports below.
	writeFile ("strip.img", image (2, 6, {0xFF00FF00}));
	writeFile ("cut.img", image (4, 4, {0xFF00FF00}));
	read ("<filmstrip name=\"strip\" path=\"strip.img\" framecount=\"3\" defaultframe=\"1\" interval=\"40\" "
	      "alpha=\"128\" colorize=\"#FF0000\"/>"
	      "<section name=\"cut\" path=\"cut.img\" rect=\"0,0,2,2\" data=\"reference\"/>");
	auto* strip = dynamic_cast<UFilmStrip*> (description->getBitmap ("strip", true));
	ASSERT_NE (strip, nullptr);
	EXPECT_EQ (strip->getFrameCount (), 3);
	EXPECT_EQ (strip->getCurrentFrame (), 1);
	EXPECT_EQ (strip->getInterval (), 40);
	EXPECT_EQ (strip->getHeight (), 2);
	// The film strip's own opacity and colour went to the whole file.
	EXPECT_NEAR (strip->getStrip ()->getOpacity (), 128 / 255.0, 1e-9);
	// This is the last pixel of the file, in the third frame, so the colour reached more than the
	// current frame.
	EXPECT_EQ (pixel (strip->getStrip (), 1, 5), 0xFFFF0000u);
	EXPECT_EQ (strip->getStrip ()->getRefCount (), 1);  // only the strip holds the file image

	// A section of its own file is a copy even when marked "reference".
	UBitmap* cut = description->getBitmap ("cut", true);
	ASSERT_NE (cut, nullptr);
	EXPECT_EQ (dynamic_cast<UBitmapSection*> (cut), nullptr);
	EXPECT_EQ (cut->getWidth (), 2);
	// The 4 by 4 image of cut.img is gone as soon as its 2 by 2 part has been copied.
	EXPECT_EQ (MemoryBitmap::alive, 2);  // the strip's file and the cut copy
}

TEST_F (BitmapResourcesTest, KindsWhoseFileIsMissingReuseTheNamedBitmap)
{
	// Eight columns in four horizontal frames give the width of 2 expected of the strip.
	writeFile ("src.img", image (8, 8, {0xFF123456}));
	read ("<bitmap name=\"src\" path=\"src.img\"/>"
	      "<filmstrip name=\"strip\" path=\"src\" framecount=\"4\" framealign=\"horizontal\"/>"
	      "<dbitmap name=\"dyn\" path=\"src\" center=\"2,2,4,4\" style=\"hrepeat\"/>"
	      "<filmstrip name=\"orphan\" path=\"nothing\" framecount=\"2\"/>"
	      "<section name=\"self\" path=\"self\" rect=\"0,0,1,1\"/>"
	      "<section name=\"ping\" path=\"pong\" rect=\"0,0,1,1\"/><section name=\"pong\" path=\"ping\" rect=\"0,0,1,1\"/>");
	UBitmap* source = description->getBitmap ("src", true);
	auto* strip = dynamic_cast<UFilmStrip*> (description->getBitmap ("strip", true));
	ASSERT_NE (strip, nullptr);
	// No file is called "src", so the path is taken as the name of a bitmap element, and the strip
	// uses that very bitmap.
	EXPECT_EQ (strip->getStrip (), source);
	EXPECT_EQ (strip->getWidth (), 2);
	auto* dynamic = dynamic_cast<UDynamicBitmap*> (description->getBitmap ("dyn", true));
	ASSERT_NE (dynamic, nullptr);
	EXPECT_EQ (dynamic->getTarget (), source);
	// Here the four numbers are left, top, width and height, unlike the rect of a section:
	// "2,2,4,4" ends at 2 + 4 = 6.
	EXPECT_EQ (dynamic->getCenterRect ().rect, Rect (2, 2, 6, 6));
	EXPECT_EQ (dynamic->getOptions (), 1);
	// The strip and the dynamic bitmap share the source's pixels, so there is one live memory
	// bitmap for three resources.
	EXPECT_EQ (MemoryBitmap::alive, 1);

	// "nothing" is neither a file nor the name of an element.
	EXPECT_EQ (description->getBitmap ("orphan", true), nullptr);
	// Bitmaps that name themselves, or each other, give nothing.
	EXPECT_EQ (description->getBitmap ("self", true), nullptr);
	// "ping" needs "pong", which needs "ping" again; the lookup has to notice this and end with
	// null instead of recursing without end.
	EXPECT_EQ (description->getBitmap ("ping", true), nullptr);
}

TEST_F (BitmapResourcesTest, PreloadReleasesTemporaryBitmapsWhichLoadAgainOnDemand)
{
	writeFile ("tmp.img", image (4, 4, {0xFF0000AA}));
	writeFile ("font.img", image (26, 1, {0xFF000000}));
	read ("<bitmap name=\"tmp\" path=\"tmp.img\" data=\"temporary\"/>"
	      "<section name=\"copied\" path=\"tmp\" rect=\"0,0,2,2\"/>"
	      "<section name=\"shared\" path=\"tmp\" rect=\"0,0,2,2\" data=\"reference\"/>"
	      "<bitmapcollection name=\"set\"><bitmap name=\"in\" path=\"font.img\"/></bitmapcollection>"
	      "<bitmap name=\"glyphs\" path=\"font.img\"/>"
	      "<bitmapfont name=\"font\" bitmap=\"glyphs\" chars=\"capitals\" columns=\"26\"/>");
	// The sections are made from "tmp" before its element lets go of it, which is why the copy has
	// its pixels although the temporary image is gone afterwards.
	description->preloadResources ();
	EXPECT_EQ (element ("tmp")->getImage (), nullptr);
	EXPECT_FALSE (element ("tmp")->hasImage);
	EXPECT_NE (element ("copied")->getImage (), nullptr);
	auto* shared = static_cast<UBitmapSection*> (element ("shared")->getImage ());
	ASSERT_NE (shared, nullptr);
	EXPECT_EQ (shared->getTarget ()->getWidth (), 4);  // kept alive by the section
	// tmp.img is opened once, and font.img twice, because the bitmap in the collection and
	// "glyphs" are separate elements that each load it.
	EXPECT_EQ (fileSystem->opened, 3);

	// Collections and bitmap fonts were made by the preload.
	EXPECT_EQ (description->getBitmapCollection ("set")->getCount (), 1);
	EXPECT_NE (description->getBitmapFont ("font"), nullptr);
	// Still 3, so neither the collection nor the font had to load anything at this point.
	EXPECT_EQ (fileSystem->opened, 3);

	UBitmap* again = description->getBitmap ("tmp", true);
	ASSERT_NE (again, nullptr);
	// The new image is a second object: the shared section keeps the one it was made from and does
	// not move over to the reloaded one.
	EXPECT_NE (again, shared->getTarget ());
	EXPECT_EQ (fileSystem->opened, 4);
}

//------------------------------------------------------------------------------
// Collections, bitmap fonts, animations

TEST_F (BitmapResourcesTest, CollectionTakesTheLoadableChildrenInOrderUnderTheirNames)
{
	// b.img is never written, so the middle child cannot load.
	writeFile ("a.img", image (1, 1, {0xFF000000}));
	writeFile ("c.img", image (2, 2, {0xFF000000}));
	read ("<bitmapcollection name=\"set\"><bitmap name=\"a\" path=\"a.img\"/><bitmap name=\"b\" path=\"b.img\"/>"
	      "<bitmap name=\"c\" path=\"c.img\"/></bitmapcollection>"
	      "<bitmapcollection name=\"empty\"><bitmap name=\"x\" path=\"x.img\"/></bitmapcollection>");
	UBitmapCollection* set = description->getBitmapCollection ("set");
	ASSERT_NE (set, nullptr);
	ASSERT_EQ (set->getCount (), 2);
	// The width of 2 identifies "c": the missing "b" leaves no gap, and the next child moves up to
	// index 1.
	EXPECT_EQ (set->getAt (1)->getWidth (), 2);
	EXPECT_EQ (set->getByName (u"c"), set->getAt (1));
	EXPECT_EQ (set->getAt (0)->getRefCount (), 2);  // its element and the collection
	// The second request returns the same object, so the collection is made once and kept.
	EXPECT_EQ (description->getBitmapCollection ("set"), set);
	EXPECT_EQ (description->getBitmapCollection ("absent"), nullptr);

	// With no loadable child there is no collection, and that result is not kept: once x.img
	// exists the same name works.
	EXPECT_EQ (description->getBitmapCollection ("empty"), nullptr);
	writeFile ("x.img", image (1, 1, {0xFF000000}));
	EXPECT_NE (description->getBitmapCollection ("empty"), nullptr);
}

TEST_F (BitmapResourcesTest, SkinCollectionsFindTheirNameInTheBuildersDescription)
{
	writeFile ("a.img", image (1, 1, {0xFF000000}));
	read ("<bitmapcollection name=\"set\"><bitmap name=\"a\" path=\"a.img\"/></bitmapcollection>");
	// A builder of this test's own, so that no process-wide one stays behind.
	UIWizard* previous = UIWizard::instance;
	UIWizard wizard;
	UIWizard::instance = &wizard;
	wizard.setDescription (description);
	{
		// The inner scope ends both collections while the wizard they look names up in still
		// exists and is the current instance.
		USkinBitmapCollection skin ("set");
		USkinBitmapCollection absent ("absent");
		ASSERT_TRUE (skin.isValid ());
		EXPECT_EQ (skin.getResolved (), description->getBitmapCollection ("set"));
		EXPECT_EQ (skin.getCount (), 1);
		EXPECT_FALSE (absent.isValid ());

		// Another skin: the name is looked up again.
		wizard.setDescription (nullptr);
		// After the change of description the clients are notified; the collection then looks its
		// name up again and finds nothing.
		wizard.notifyClients ();
		EXPECT_FALSE (skin.isValid ());
	}
	// Restored before the local wizard is destroyed, so the static pointer never refers to a dead
	// object.
	UIWizard::instance = previous;
}

TEST_F (BitmapResourcesTest, BitmapFontsTakeTheirCharacterSetWidthsAndFallback)
{
	// 26 columns over 26 pixels make cells one pixel wide.
	writeFile ("caps.img", image (26, 2, {0xFF000000}));
	// 190 pixels over 95 columns make cells two pixels wide. Each pixel is 0x80808080, half
	// transparent, which is what hasTransparency reports below. A char of 190 may be negative, but
	// the decoder reads the byte back as 190.
	writeFile ("std.img", std::string ("IMG") + char (190) + char (8) + std::string (190 * 8 * 4, '\x80'));
	read ("<bitmap name=\"caps\" path=\"caps.img\"/><bitmap name=\"std\" path=\"std.img\"/>"
	      "<bitmapfont name=\"capitals\" bitmap=\"caps\" chars=\"capitals\" columns=\"26\"/>"
	      "<bitmapfont name=\"standard\" bitmap=\"std\" chars=\"standard\" columns=\"95\" charwidth=\"B=1;\" "
	      "fallback=\"face:helvetica | size:9|style:bold|nonsense\"/>"
	      "<bitmapfont name=\"own\" bitmap=\"caps\" chars=\"ZYX\" columns=\"3\" fallback=\"just words\"/>"
	      "<bitmapfont name=\"lost\" bitmap=\"nowhere\" chars=\"standard\"/>");
	UBitmapFont* capitals = description->getBitmapFont ("capitals");
	ASSERT_NE (capitals, nullptr);
	EXPECT_EQ (capitals->countGlyphs (), 26);
	// The set "capitals" numbers its glyphs in alphabetical order from 0, so 'Z' is 25; lower-case
	// letters are not part of it.
	for (int32 i = 0; i < 26; i++)
		EXPECT_EQ (capitals->getGlyphIndex (uint8 ('A' + i)), i);
	EXPECT_EQ (capitals->getGlyphIndex ('a'), UBitmapFont::kNoGlyph);
	EXPECT_EQ (capitals->getFallbackFont (), nullptr);
	EXPECT_EQ (description->getBitmapFont ("capitals"), capitals);

	UBitmapFont* standard = description->getBitmapFont ("standard");
	ASSERT_NE (standard, nullptr);
	EXPECT_EQ (standard->countGlyphs (), 95);
	EXPECT_EQ (standard->getCellWidth (), 2);
	// 'A' has the cell width of 2 and 'B' the width of 1 given by "B=1;", together 3.
	EXPECT_EQ (standard->getStringWidth (u"AB"), 3);
	EXPECT_TRUE (standard->hasTransparency ());
	ASSERT_NE (standard->getFallbackFont (), nullptr);
	// The items are split at "|", blanks around them do not matter, and "nonsense" without a colon
	// is passed over. Bold gives the style 1.
	EXPECT_EQ (*standard->getFallbackFont (), UFont (UFont::findStandardFontIndex ("helvetica"), 9, 1, 0, 1.0f));

	UBitmapFont* own = description->getBitmapFont ("own");
	ASSERT_NE (own, nullptr);
	// Text that is no known set name is taken as the characters themselves, in their written
	// order: Z is 0, Y is 1, X is 2.
	EXPECT_EQ (own->getGlyphIndex ('X'), 2);
	EXPECT_FALSE (own->hasTransparency ());
	// Items without ":" still make the default fallback font.
	ASSERT_NE (own->getFallbackFont (), nullptr);
	EXPECT_EQ (*own->getFallbackFont (), UFont (0, 12, 0, 0, 1.0f));

	EXPECT_EQ (description->getBitmapFont ("lost"), nullptr);
	// "caps" exists, but as a bitmap; the font lookup does not accept an element of another kind.
	EXPECT_EQ (description->getBitmapFont ("caps"), nullptr);
}

TEST_F (BitmapResourcesTest, BitmapFontsOfEmptyCellsMeasureAndDrawNothing)
{
	// Two ways to a cell width of 0: "none" has zero columns, and "thin" spreads 5 pixels over 95
	// columns, which is 0 in integer division.
	writeFile ("wide.img", image (95, 1, {0xFF000000}));
	writeFile ("narrow.img", image (5, 1, {0xFF000000}));
	read ("<bitmap name=\"wide\" path=\"wide.img\"/><bitmap name=\"narrow\" path=\"narrow.img\"/>"
	      "<bitmapfont name=\"none\" bitmap=\"wide\" chars=\"standard\" columns=\"0\"/>"
	      "<bitmapfont name=\"thin\" bitmap=\"narrow\" chars=\"standard\" columns=\"95\" charwidth=\"A=3;\" "
	      "fallback=\"size:10\"/>");
	for (const char8* name : {"none", "thin"})
	{
		UBitmapFont* font = description->getBitmapFont (name);
		ASSERT_NE (font, nullptr) << name;
		EXPECT_EQ (font->getCellWidth (), 0) << name;
		// For "thin" this also shows that the listed width "A=3;" does not count when the cells
		// are empty.
		EXPECT_EQ (font->getStringWidth (u"AB"), 0) << name;
		// Setting a height scales the glyphs, and cells without width must still measure 0 then.
		font->setDisplayHeight (12);
		EXPECT_EQ (font->getStringWidth (u"AB"), 0) << name;
		URect measured;
		font->measureLines (u"AB\nCD", measured);
		EXPECT_EQ (measured.rect.right, 0) << name;
	}
	// The fallback font still measures the texts that need it.
	EXPECT_GT (description->getBitmapFont ("thin")->getStringWidth (u"A\u20AC"), 0);
}

TEST_F (BitmapResourcesTest, AFontReferenceFollowsTheBuildersDescription)
{
	writeFile ("caps.img", image (26, 2, {0xFF000000}));
	read ("<bitmap name=\"caps\" path=\"caps.img\"/>"
	      "<bitmapfont name=\"capitals\" bitmap=\"caps\" chars=\"capitals\" columns=\"26\"/>");
	UIWizard* previous = UIWizard::instance;
	UIWizard wizard;
	UIWizard::instance = &wizard;
	wizard.setDescription (description);
	{
		// Like the collections above, the references end before the wizard and before the previous
		// instance is put back.
		BitmapFontReference reference ("capitals");
		BitmapFontReference absent ("lower");
		EXPECT_EQ (reference.getFont (), description->getBitmapFont ("capitals"));
		// Without this the comparison above would also pass if both sides were null.
		EXPECT_NE (reference.getFont (), nullptr);
		EXPECT_EQ (absent.getFont (), nullptr);
		wizard.setDescription (nullptr);
		wizard.notifyClients ();
		EXPECT_EQ (reference.getFont (), nullptr);
	}
	UIWizard::instance = previous;
}

TEST_F (BitmapResourcesTest, AnimationsPlayFilmStripsElseTheNamedBitmapAnimations)
{
	// Two frames of two rows each.
	writeFile ("src.img", image (2, 4, {0xFF000000}));
	read ("<bitmap name=\"src\" path=\"src.img\"/>"
	      "<filmstrip name=\"strip\" path=\"src\" framecount=\"2\" interval=\"70\"/>"
	      "<animation name=\"spin\" bitmap=\"strip\" mode=\"repeat|backward\"/>"
	      "<animation name=\"blend\" bitmap=\"src\"/>");
	// The target stands on the stack, so the animations that refer to it are released before the
	// test ends.
	CmObject target;
	UAnimation* spin = description->getAnimation ("spin", &target, nullptr);
	auto* filmStripAnimation = dynamic_cast<UFilmStripAnimation*> (spin);
	ASSERT_NE (filmStripAnimation, nullptr);
	// "spin" names a film strip, so no bitmap object is needed and null is passed for it.
	EXPECT_EQ (filmStripAnimation->getFilmStrip (), description->getBitmap ("strip", true));
	EXPECT_EQ (spin->getRepeat (), 1);
	EXPECT_EQ (spin->getMode (), 0x20);
	// The animation element gives no interval; the 70 comes from the film strip.
	EXPECT_EQ (spin->getInterval (), 70u);
	EXPECT_EQ (spin->getTarget (), &target);
	spin->release ();

	// The element's bitmap is no film strip: the named animation over the
	// bitmap object, which must be an animated bitmap.
	UAnimatedBitmap animated (description->getBitmap ("src", true));
	UAnimation* blend = description->getAnimation ("blend", &target, &animated);
	ASSERT_NE (dynamic_cast<UBlendAnimation*> (blend), nullptr);
	EXPECT_EQ (blend->getMode (), 0x30);
	blend->release ();
	// No element is called "rotate": the name alone selects the animation, provided the object
	// passed in is an animated bitmap.
	UAnimation* rotate = description->getAnimation ("rotate", &target, &animated);
	EXPECT_NE (dynamic_cast<URotateAnimation*> (rotate), nullptr);
	rotate->release ();
	// The same bitmap without the animated wrapper gives no animation.
	EXPECT_EQ (description->getAnimation ("blend", &target, description->getBitmap ("src", true)), nullptr);
	// "spin2" is neither an element nor a known animation name, so the animated bitmap does not
	// help.
	EXPECT_EQ (description->getAnimation ("spin2", &target, &animated), nullptr);
}

TEST (UIAnimationElement, BitmapAndClassComeFromTheKeptAttributes)
{
	UIAnimationElement element;
	String text;
	// An element that never read attributes has no bitmap to name, and its class falls back to
	// "filmstrip".
	EXPECT_FALSE (getAnimationBitmap (&element, text));
	getAnimationClass (&element, text);
	EXPECT_STREQ (text.text8 (), "filmstrip");

	CmArray* attributes = UIDescriptionElement::newAttributeList ();
	UIDescriptionElement::setAttribute (attributes, "bitmap", "knob");
	element.readAttributes (attributes);
	// The list is released right after reading, yet the lookups below still find "knob", so the
	// element does not depend on the caller's reference.
	attributes->release ();
	EXPECT_TRUE (getAnimationBitmap (&element, text));
	EXPECT_STREQ (text.text8 (), "knob");
	getAnimationClass (&element, text);
	// The text still held "knob" from the call before, so being empty shows it was overwritten.
	// Once attributes are kept, a missing class gives an empty text and no longer the default.
	EXPECT_TRUE (text.isEmpty ());
}
