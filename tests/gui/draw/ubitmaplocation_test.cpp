// Bitmaps loaded from paths, URLs and mounted archives, and the image file
// dialogs.

#include "gui/draw/ubitmap.h"

#include "base/fstring.h"
#include "net/furl.h"
#include "storage/farchivemanager.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "storage/tempfolder.h"
#include "bitmapengine.h"

#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace testing_draw;
namespace wt = winposix::testing;

namespace {

// The tests' image file: width and height in one byte each, then every pixel
// as 0xAARRGGBB in four bytes, low byte first.
std::string imageBytes (uint8 width, uint8 height, const std::vector<uint32>& pixels)
{
	// A 1 x 1 image of 0x7F00FF00 becomes the six bytes 01 01 00 FF 00 7F.
	std::string bytes {char (width), char (height)};
	for (uint32 pixel : pixels)
		for (int shift = 0; shift < 32; shift += 8)
			bytes += char ((pixel >> shift) & 0xFF);
	return bytes;
}

// Decodes the tests' image files from native paths and from streams, and
// remembers every location it was given.
class FileBitmapFactory: public MemoryBitmapFactory
{
public:
	// Notes the location before anything can fail, so a test also sees requests that gave no
	// bitmap. Only native paths are opened; a URL is recorded and answered with null.
	IPlatformBitmap* loadBitmap (FUnknown* location) override
	{
		FNPath* path = FNPath::cast (location);
		Asked asked {location, path != nullptr, u""};
		if (FPath* any = FPath::cast (location))
		{
			String text;
			any->getFullPath (text);
			asked.text = text.text16 ();
		}
		locations.push_back (asked);
		if (!path || !nativeFileSystem)
			return nullptr;
		FStream* stream = nativeFileSystem->openStream (path, kOpenRead, nullptr);
		if (!stream)
			return nullptr;
		IPlatformBitmap* bitmap = decode (stream);
		// Decoding only reads; the stream is closed by the method that opened it, whether or not a
		// bitmap came out.
		nativeFileSystem->closeStream (stream);
		return bitmap;
	}
	IPlatformBitmap* loadBitmapFromStream (FStream* stream) override
	{
		// Counted before decoding, so a stream that holds no image counts too.
		streamLoads++;
		return decode (stream);
	}

	// Reads the stream to its end and accepts it only if the length fits the size in its first two
	// bytes exactly. It returns null for anything else, and otherwise a new bitmap that the caller
	// owns.
	static IPlatformBitmap* decode (FStream* stream)
	{
		std::string bytes;
		char buffer[256];
		int64 n;
		while ((n = stream->readRaw (buffer, sizeof buffer)) > 0)
			bytes.append (buffer, size_t (n));
		if (bytes.size () < 2)
			return nullptr;
		// Through uint8, because a plain char may be signed and would turn sizes above 127
		// negative.
		const int32 width = uint8 (bytes[0]), height = uint8 (bytes[1]);
		// A 2 x 1 image must have 2 + 4 * 2 = 10 bytes.
		if (bytes.size () != size_t (2 + 4 * width * height))
			return nullptr;
		auto* bitmap = new MemoryBitmap (width, height);
		// Copied as the bytes lie. The file stores the low byte first, so the pixels come out
		// right on a little-endian machine.
		std::memcpy (bitmap->pixels.data (), bytes.data () + 2, bitmap->pixels.size () * 4);
		return bitmap;
	}

	// What loadBitmap was given; the object may be gone after the call.
	struct Asked
	{
		FUnknown* object;
		bool native;
		std::u16string text;
	};
	std::vector<Asked> locations;
	int32 streamLoads = 0;
};

// An engine whose bitmap factory is the recording one above. With giveBitmaps off it offers none,
// which lets a test take bitmap loading away while the engine itself stays.
class FileBitmapEngine: public BitmapFactory
{
public:
	explicit FileBitmapEngine (EngineLog& log) : BitmapFactory (log) {}
	IBitmapFactory* getBitmapFactory () override { return giveBitmaps ? &files : nullptr; }
	FileBitmapFactory files;
};

// Gives each test a temporary folder, the recording engine and an empty record of file dialogs.
// What the tests share, namely the archive manager, the image codecs, the graphics factory and the
// dialog scripts, is reset after each of them.
struct BitmapLocation: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		engine = new FileBitmapEngine (log);
		setGraphicsFactory (engine);
		// The graphics factory keeps the engine alive until TearDown, so the plain pointer stays
		// usable in the tests.
		engine->release ();
		wt::clearFileDialogs ();
	}
	void TearDown () override
	{
		// Mounted archives have files in the temporary folder, so they are dropped before that
		// folder goes.
		FArchiveManager::destroyInstance ();
		UBitmap::releaseImageCodecs ();  // they belong to this test's engine
		setGraphicsFactory (nullptr);
		wt::clearFileDialogs ();
		TempFolder::TearDown ();
		EXPECT_EQ (MemoryBitmap::alive, 0);
	}

	void writeImage (const std::string& relative, uint8 width, uint8 height, const std::vector<uint32>& pixels)
	{
		// Creates the folders in between, so that a test can write "src/icons/d.pix" directly.
		std::filesystem::create_directories (std::filesystem::path (host (relative)).parent_path ());
		writeFile (relative, imageBytes (width, height, pixels));
	}

	static std::vector<uint32> pixelsOf (UBitmap* bitmap)
	{
		// A bitmap that failed to load gives an empty list, which differs from the pixels a test
		// expects, rather than a crash.
		MemoryBitmap* memory = asMemory (bitmap->getPlatformBitmap ());
		return memory ? memory->pixels : std::vector<uint32> {};
	}

	static std::u16string textOf (FPath* path)
	{
		String text;
		if (!path)
			return u"<null>";
		path->getFullPath (text);
		return std::u16string (text.text16 ());
	}

	EngineLog log;
	FileBitmapEngine* engine = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// Loading

TEST_F (BitmapLocation, NativePathLoadsThroughTheEngine)
{
	writeImage ("a.pix", 2, 1, {0xFF112233, 0x80445566});
	FNPath path (win ("a.pix").c_str (), FPath::kFile);
	// The false lets the holder take over the reference it is given without adding one; the count
	// of living bitmaps in TearDown depends on that.
	TRefHolder<UBitmap> bitmap (UBitmap::createFromLocation (&path), false);
	ASSERT_TRUE (bitmap->isValid ());
	EXPECT_EQ (bitmap->getWidth (), 2);
	EXPECT_EQ (bitmap->getHeight (), 1);
	EXPECT_EQ (pixelsOf (bitmap), (std::vector<uint32> {0xFF112233, 0x80445566}));
	ASSERT_EQ (engine->files.locations.size (), 1u);
	EXPECT_EQ (engine->files.locations[0].object, static_cast<FUnknown*> (&path));  // the location itself

	FNPath missing (win ("missing.pix").c_str (), FPath::kFile);
	TRefHolder<UBitmap> none (UBitmap::createFromLocation (&missing), false);
	// A failed load still returns an object, so callers have to ask isValid and not compare with
	// null.
	ASSERT_NE (none, nullptr);
	EXPECT_FALSE (none->isValid ());
	EXPECT_EQ (none->getWidth (), 0);
}

TEST_F (BitmapLocation, FileUrlIsDecodedIntoANativePath)
{
	writeImage ("my pictures/b.pix", 1, 2, {0xFFABCDEF, 0x01020304});
	// Builds the URL from the native path: slashes for backslashes, and %20 for the space in the
	// folder's name. The path that reaches the engine must have the space back, which shows that
	// the URL was decoded.
	std::u16string text = u"file://" + win ("my pictures/b.pix");
	std::replace (text.begin (), text.end (), u'\\', u'/');
	text.replace (text.find (u' '), 1, u"%20");
	FUrl url (text.c_str ());

	TRefHolder<UBitmap> bitmap (UBitmap::createFromLocation (static_cast<FPath*> (&url)), false);
	ASSERT_TRUE (bitmap->isValid ());
	EXPECT_EQ (bitmap->getHeight (), 2);
	EXPECT_EQ (pixelsOf (bitmap), (std::vector<uint32> {0xFFABCDEF, 0x01020304}));
	ASSERT_EQ (engine->files.locations.size (), 1u);
	EXPECT_TRUE (engine->files.locations[0].native) << "the engine got the URL, not a native path";
	EXPECT_EQ (engine->files.locations[0].text, win ("my pictures/b.pix"));
}

TEST_F (BitmapLocation, OtherUrlGoesToTheEngineAsItIs)
{
	FUrl url (u"http://127.0.0.1/c%20d.pix");
	TRefHolder<UBitmap> bitmap (UBitmap::createFromLocation (static_cast<FPath*> (&url)), false);
	EXPECT_FALSE (bitmap->isValid ());
	ASSERT_EQ (engine->files.locations.size (), 1u);
	// The engine gets the very object passed in, with its %20 untouched. No bitmap results,
	// because the recording factory opens native paths only.
	EXPECT_EQ (FUrl::cast (engine->files.locations[0].object), &url);
}

TEST_F (BitmapLocation, PathInAMountedArchiveLoadsFromItsEntry)
{
	writeImage ("src/icons/d.pix", 1, 1, {0x7F00FF00});
	FNPath archivePath (win ("icons.zrf").c_str (), FPath::kFile);
	FNPath source (win ("src").c_str (), FPath::kFolder);
	{
		// The writer lives in a block of its own, so it is closed and released before a second
		// object opens the same file for reading.
		TRefHolder<FResourceArchive> writer (new FResourceArchive (&archivePath), false);
		ASSERT_TRUE (writer->createFromFolder (&source, FResourceArchive::kIncludeSubfolders, nullptr, nullptr));
		ASSERT_TRUE (writer->close ());
	}
	std::filesystem::remove_all (host ("src"));  // only the archive holds the image now
	TRefHolder<FResourceArchive> archive (new FResourceArchive (&archivePath), false);
	ASSERT_TRUE (archive->open ());
	// The two names are how paths reach the archive: zrf is the part before the colon, ICONS the
	// first part after it.
	ASSERT_TRUE (FArchiveManager::getInstance ()->mountFileSystem (archive, String (u"zrf"), String (u"ICONS")));

	FPath inside (u"zrf:\\\\ICONS\\icons\\d.pix", FPath::kFile);
	TRefHolder<UBitmap> bitmap (UBitmap::createFromLocation (&inside), false);
	ASSERT_TRUE (bitmap->isValid ());
	EXPECT_EQ (pixelsOf (bitmap), (std::vector<uint32> {0x7F00FF00}));
	// The entry came to the engine as an opened stream, not as a location.
	EXPECT_EQ (engine->files.streamLoads, 1);

	// A URL reaches the same entry.
	FUrl url (u"zrf://ICONS/icons/d.pix");
	TRefHolder<UBitmap> byUrl (UBitmap::createFromLocation (static_cast<FPath*> (&url)), false);
	EXPECT_TRUE (byUrl->isValid ());
	EXPECT_EQ (engine->files.streamLoads, 2);

	// A missing entry gives no bitmap and is not handed to the engine's path loader.
	FPath missing (u"zrf:\\\\ICONS\\icons\\none.pix", FPath::kFile);
	TRefHolder<UBitmap> none (UBitmap::createFromLocation (&missing), false);
	EXPECT_FALSE (none->isValid ());
	// Covers the whole test: neither the two successful loads nor the missing entry went through
	// loadBitmap.
	EXPECT_TRUE (engine->files.locations.empty ());
}

TEST_F (BitmapLocation, NothingLoadsWithoutBitmapFactory)
{
	writeImage ("a.pix", 1, 1, {0xFFFFFFFF});
	// The image exists and can be read, so only the missing bitmap factory can be the cause of the
	// failure.
	engine->giveBitmaps = false;
	FNPath path (win ("a.pix").c_str (), FPath::kFile);
	TRefHolder<UBitmap> bitmap (UBitmap::createFromLocation (&path), false);
	EXPECT_FALSE (bitmap->isValid ());
	EXPECT_TRUE (engine->files.locations.empty ());
}

//------------------------------------------------------------------------------
// Image file dialogs

namespace {

// Compares whole entries of the filter, so a pattern is found only where it stands as an entry by
// itself.
bool offersPattern (const wt::FileDialogRequest& request, const std::u16string& pattern)
{
	return std::find (request.filter.begin (), request.filter.end (), pattern) != request.filter.end ();
}

} // namespace

TEST_F (BitmapLocation, OpenDialogOffersTheReadableImageTypes)
{
	writeImage ("chosen.jpg", 1, 1, {0});
	// The answer has to be scripted before the call, which then returns with it as if a user had
	// picked the file.
	wt::scriptFileDialog ({true, {win ("chosen.jpg")}, 0});
	TRefHolder<FNPath> chosen (UBitmap::selectImageFileToOpen (u"Load Image"), false);
	EXPECT_EQ (textOf (chosen), win ("chosen.jpg"));

	auto requests = wt::fileDialogRequests ();
	ASSERT_EQ (requests.size (), 1u);
	EXPECT_EQ (requests[0].kind, wt::FileDialogKind::Open);
	EXPECT_EQ (requests[0].title, u"Load Image");
	EXPECT_TRUE (offersPattern (requests[0], u"*.png"));
	EXPECT_TRUE (offersPattern (requests[0], u"*.jpeg"));

	// A cancelled dialog: the caller gets null and no empty path.
	wt::scriptFileDialog ({false, {}, 0});
	EXPECT_EQ (UBitmap::selectImageFileToOpen (u"Load Image"), nullptr);
}

TEST_F (BitmapLocation, SaveDialogOffersTheWritableTypesAndStartsAtANativePath)
{
	struct Case
	{
		const char* what;
		bool nativeStart;  // else the start is a URL, which is ignored
		bool folderStart;
		// The suggested name. It wins over the file name in the start path; with null, the start
		// path's own name is used, as "old.png" shows.
		const char16* name;
		// Ends in a backslash even when the start was a file path, whose last part is cut off. It
		// is empty when the start was ignored.
		std::u16string folder;  // as the dialog is given it
		std::u16string fileName;
	} cases[] = {
	    {"folder and name", true, true, u"shot.png", win ("out") + u"\\", u"shot.png"},
	    {"file path renamed", true, false, u"shot.png", win ("out") + u"\\", u"shot.png"},
	    {"file path as it is", true, false, nullptr, win ("out") + u"\\", u"old.png"},
	    {"URL ignored", false, true, u"shot.png", u"", u"shot.png"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		// Each round starts with an empty record, so exactly one request is expected below.
		wt::clearFileDialogs ();
		FNPath folder (win ("out").c_str (), FPath::kFolder);
		FNPath file (win ("out/old.png").c_str (), FPath::kFile);
		FUrl url (u"http://127.0.0.1/out/");
		// folderStart is looked at only for a native start; the URL row's value has no effect.
		FUnknown* start = c.nativeStart ? (c.folderStart ? static_cast<FPath*> (&folder) : static_cast<FPath*> (&file))
		                                : static_cast<FPath*> (&url);
		wt::scriptFileDialog ({true, {win ("saved.png")}, 0});
		TRefHolder<FNPath> chosen (UBitmap::selectImageFileToSave (u"Save Image", start, c.name), false);
		// The result is the file picked in the dialog and owes nothing to the suggested folder or
		// name.
		EXPECT_EQ (textOf (chosen), win ("saved.png"));

		auto requests = wt::fileDialogRequests ();
		ASSERT_EQ (requests.size (), 1u);
		EXPECT_EQ (requests[0].kind, wt::FileDialogKind::Save);
		EXPECT_EQ (requests[0].initialFolder, c.folder);
		EXPECT_EQ (requests[0].fileName, c.fileName);
		EXPECT_TRUE (offersPattern (requests[0], u"*.png"));
		EXPECT_FALSE (offersPattern (requests[0], u"*.jpg")) << "a type no codec writes";
	}
}
