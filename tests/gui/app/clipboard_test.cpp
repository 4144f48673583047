// OLE data transfer: the program's data object and its blocks, data read from
// other programs, and the clipboard object, within this process and between
// two instances of the program.

#include "gui/app/zlmrclipboard.h"

#include "collect/cmstring.h"
#include "foreigndata.h"
#include "gui/app/oleimportdatasource.h"
#include "gui/app/udatacontainer.h"
#include "gui/app/udataconverter.h"
#include "gui/app/zlmrdataobject.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/gdiplusfactory.h"
#include "gui/os/win/graphicstypes.h"
#include "selfprocess.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace clipboard_test {

namespace {

// The conversion to wide text happens in place, so it runs on a copy and leaves the caller's
// string as it was. A string without wide text gives an empty result, because building a u16string
// from a null pointer is undefined.
std::u16string wide (const String& text)
{
	String copy (text);
	copy.makeWide ();
	return copy.text16 () ? std::u16string (copy.text16 ()) : std::u16string ();
}

std::string utf8 (const String& text)
{
	std::u16string w = wide (text);
	// One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair takes four for its
	// two units, so three per unit plus one for the terminator is enough room.
	std::string out (w.size () * 3 + 1, '\0');
	int n = WideCharToMultiByte (CP_UTF8, 0, w.c_str (), -1, out.data (), static_cast<int> (out.size ()), nullptr,
	                             nullptr);
	// With a length of -1 the terminator is converted and counted too: "Gü" returns 4, so 3 bytes
	// remain. A failed call returns 0 and leaves the string empty.
	out.resize (n > 0 ? static_cast<size_t> (n - 1) : 0);
	return out;
}

std::u16string pathText (FPath* path)
{
	String text;
	if (path)
		path->getFullPath (text);
	return wide (text);
}

// The bytes of a format, with the result of GetData.
struct Block
{
	HRESULT result;
	std::vector<uint8_t> bytes;
};

Block blockOf (IDataObject* data, UINT format)
{
	FORMATETC asked {static_cast<CLIPFORMAT> (format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
	// The handle starts as a dummy non-null value that GetData has to replace. After a failure it
	// is neither read nor released here.
	STGMEDIUM medium {TYMED_HGLOBAL, {reinterpret_cast<HGLOBAL> (1)}, nullptr};
	Block block {data->GetData (&asked, &medium), {}};
	if (block.result != S_OK)
		return block;
	EXPECT_EQ (medium.tymed, static_cast<DWORD> (TYMED_HGLOBAL));
	SIZE_T size = GlobalSize (medium.hGlobal);
	block.bytes = bytesOf (GlobalLock (medium.hGlobal), size);
	GlobalUnlock (medium.hGlobal);
	// The bytes are already copied into the vector, so the medium can go. Without this call the
	// block would leak, and the caller of GetData is the one who has to free it.
	ReleaseStgMedium (&medium);
	return block;
}

std::vector<UINT> formatsOf (IDataObject* data)
{
	std::vector<UINT> ids;
	IEnumFORMATETC* list = nullptr;
	if (data->EnumFormatEtc (DATADIR_GET, &list) != S_OK || !list)
		return ids;
	FORMATETC format;
	// The limit of 20 ends the loop on an enumerator that never reports its end. Asking for one
	// entry at a time allows the fetched count to be null.
	while (ids.size () < 20 && list->Next (1, &format, nullptr) == S_OK)
		ids.push_back (format.cfFormat);
	list->Release ();
	return ids;
}

// What a fresh edit field pastes.
std::u16string pasted ()
{
	// The control reads the clipboard itself on WM_PASTE, so this shows what a reader gets without
	// going through ZlmrClipboard. At most 255 characters come back, since the buffer keeps room
	// for the terminator.
	HWND edit = CreateWindowExW (0, u"EDIT", u"", WS_POPUP | ES_MULTILINE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
	                             nullptr);
	SendMessageW (edit, WM_PASTE, 0, 0);
	char16 buffer[256] = {};
	GetWindowTextW (edit, buffer, 256);
	DestroyWindow (edit);
	return buffer;
}

// ---- The second instance ----

// Reads the clipboard as the program does and reports what it found.
int readerRole ()
{
	// Failures are negative, so S_FALSE for OLE being initialised already passes. The code 20
	// tells this failure apart from an unknown role, which exits with 99.
	if (OleInitialize (nullptr) < 0)
		return 20;
	IDataSource* data = ZlmrClipboard::instance ()->getData ();
	// getData returns an interface, so the object behind it is fetched before its class can be
	// tested. An unexpected class becomes "?" in the report, and the parent's comparison of the
	// whole line fails on it.
	auto* converter = dynamic_cast<UDataConverter*> (castToCmObject (data));
	CmObject* source = converter ? castToCmObject (converter->getSource ()) : nullptr;
	String text;
	data->getText (text);
	selfprocess::report (std::string (converter ? converter->className () : "?") + " " +
	                     (source ? source->className () : "?") + " " + std::to_string (data->countObjects ()) + " " +
	                     utf8 (text));
	char8 id[40] = {};
	IDataSource::iid.toString (id);
	selfprocess::report (id);
	return 0;
}

// Turns a started copy of the test program into the second instance. Google Test sets up global
// environments before the first test, so a process with the role variable does its job here and
// ends through _Exit without running a test. Without the variable nothing happens and the tests
// run as usual.
class SecondInstance: public ::testing::Environment
{
public:
	void SetUp () override
	{
		const char* role = getenv ("TRACKLOFT_CLIPBOARD_ROLE");
		if (!role)
			return;
		// The folder must be in place before readerRole starts OLE, since it decides which
		// clipboard this process shares with its parent.
		winposix::testing::useRuntimeFolder (getenv ("TRACKLOFT_CLIPBOARD_FOLDER"));
		std::_Exit (std::string (role) == "read" ? readerRole () : 99);
	}
};

::testing::Environment* const secondInstance = ::testing::AddGlobalTestEnvironment (new SecondInstance);

// A clipboard of the test's own (its runtime folder) and OLE.
class Clipboard: public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-clip-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base = pattern;
		// Set before OLE starts, so that the clipboard in use is the one in this test's folder and
		// not one shared with other tests.
		winposix::testing::useRuntimeFolder (base.c_str ());
		ASSERT_GE (OleInitialize (nullptr), 0);
	}
	void TearDown () override
	{
		// Emptied while OLE still runs, so that the clipboard lets go of the test's data. The
		// folder is deleted last, once it is no longer the runtime folder.
		ZlmrClipboard::instance ()->setData (nullptr);
		OleUninitialize ();
		winposix::testing::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (base);
	}

	// The foreign data put on the clipboard as another program would.
	static void putForeign (std::vector<ForeignData::Entry> entries)
	{
		// OleSetClipboard takes a reference of its own. After the Release below the test holds
		// none, so the data lives only as long as the clipboard keeps it.
		auto* data = new ForeignData (std::move (entries));
		ASSERT_EQ (OleSetClipboard (data), S_OK);
		data->Release ();
	}
	// A data source over the foreign data.
	static OleImportDataSource* importOf (std::vector<ForeignData::Entry> entries)
	{
		// The data source keeps its own reference to the data, so the creator's can go at once.
		// The caller has to release the returned data source.
		auto* data = new ForeignData (std::move (entries));
		auto* import = new OleImportDataSource (data);
		data->Release ();
		return import;
	}
	// Gives the program's form of a host path below the base folder: the host's root is drive Z:,
	// so "/tmp/x/media" becomes "Z:\tmp\x\media". Each byte becomes one character, so the names
	// must be ASCII.
	std::u16string win (const std::string& name) const
	{
		std::u16string text = u"Z:";
		for (char c : base + "/" + name)
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		return text;
	}

	std::string base;
};

} // namespace

//------------------------------------------------------------------------------
// The program's data object

TEST_F (Clipboard, TheBlocksHoldTextAndPathsInTheirStandardLayout)
{
	IDataContainer* container = createDataContainer ();
	container->setText (ConstString (u"Grüße"));
	container->setRtf (ConstString ("{\\rtf1 x}"));
	container->addFile (new FNPath (u"Z:\\tmp\\a.wav", FPath::kFile));
	container->addFile (new FNPath (u"Z:\\tmp\\bc", FPath::kFolder));
	auto* object = new ZlmrDataObject (container);
	container->release ();

	Block unicode = blockOf (object, CF_UNICODETEXT);
	ASSERT_EQ (unicode.result, S_OK);
	EXPECT_EQ (unicode.bytes, wideBlock (u"Grüße")) << "(length + 1) x 2 bytes with the terminator";
	Block narrow = blockOf (object, CF_TEXT);
	ASSERT_EQ (narrow.result, S_OK);
	EXPECT_EQ (narrow.bytes, (std::vector<uint8_t> {'G', 'r', 0xFC, 0xDF, 'e', 0})) << "the system code page";
	Block rtf = blockOf (object, ZlmrDataObject::getRtfFormat ());
	EXPECT_EQ (rtf.bytes, bytesOf ("{\\rtf1 x}", 10));

	Block drop = blockOf (object, CF_HDROP);
	ASSERT_EQ (drop.result, S_OK);
	// The DROPFILES header in little-endian order: the names start at offset 20, the drop point
	// and the non-client flag are 0, and the 1 marks the names as wide.
	std::vector<uint8_t> expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
	for (const std::u16string& path : {std::u16string (u"Z:\\tmp\\a.wav"), std::u16string (u"Z:\\tmp\\bc")})
	{
		std::vector<uint8_t> bytes = wideBlock (path);
		expected.insert (expected.end (), bytes.begin (), bytes.end ());
	}
	// One more wide zero after the last path's own terminator ends the list.
	expected.insert (expected.end (), {0, 0});
	EXPECT_EQ (drop.bytes, expected);

	for (UINT format : {UINT (CF_DIB), UINT (2), UINT (0xC0FF)})
		EXPECT_EQ (blockOf (object, format).result, E_UNEXPECTED) << format;
	FORMATETC asked {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
	STGMEDIUM medium {TYMED_HGLOBAL, {reinterpret_cast<HGLOBAL> (1)}, nullptr};
	EXPECT_EQ (object->GetData (&asked, &medium), E_UNEXPECTED);
	EXPECT_EQ (medium.tymed, static_cast<DWORD> (TYMED_NULL)) << "a failed request leaves no medium";
	EXPECT_EQ (medium.hGlobal, nullptr);
	EXPECT_EQ (object->QueryGetData (&asked), DV_E_FORMATETC);
	asked.cfFormat = CF_HDROP;
	EXPECT_EQ (object->QueryGetData (&asked), S_OK);
	EXPECT_EQ (formatsOf (object),
	           (std::vector<UINT> {CF_TEXT, CF_UNICODETEXT, CF_HDROP, ZlmrDataObject::getRtfFormat ()}));
	object->Release ();

	ZlmrDataObject empty (nullptr);
	EXPECT_EQ (blockOf (&empty, CF_TEXT).result, E_UNEXPECTED);
	EXPECT_EQ (empty.QueryGetData (&asked), DV_E_FORMATETC);
}

TEST_F (Clipboard, DataWithOnlyFilesOffersTheFileListAlone)
{
	IDataContainer* container = createDataContainer ();
	container->addFile (new FNPath (u"Z:\\tmp\\a.wav", FPath::kFile));
	auto* object = new ZlmrDataObject (container);
	container->release ();
	IEnumFORMATETC* list = nullptr;
	ASSERT_EQ (object->EnumFormatEtc (DATADIR_SET, &list), S_OK) << "either direction";
	FORMATETC formats[3] = {};
	ULONG fetched = 9;
	// Three entries are asked for and one exists, so Next fills one, reports 1 and answers
	// S_FALSE.
	EXPECT_EQ (list->Next (3, formats, &fetched), S_FALSE);
	ASSERT_EQ (fetched, 1u);
	EXPECT_EQ (formats[0].cfFormat, CF_HDROP);
	EXPECT_EQ (formats[0].dwAspect, static_cast<DWORD> (DVASPECT_CONTENT));
	EXPECT_EQ (formats[0].lindex, -1);
	EXPECT_EQ (formats[0].tymed, static_cast<DWORD> (TYMED_HGLOBAL));
	EXPECT_EQ (formats[0].ptd, nullptr);
	EXPECT_EQ (list->Next (1, formats, &fetched), S_FALSE);
	EXPECT_EQ (fetched, 0u);
	EXPECT_EQ (list->Reset (), S_OK);
	EXPECT_EQ (list->Skip (1), S_OK);
	EXPECT_EQ (list->Skip (1), S_FALSE);
	IEnumFORMATETC* copy = nullptr;
	ASSERT_EQ (list->Clone (&copy), S_OK);
	EXPECT_EQ (copy->Next (1, formats, nullptr), S_OK) << "a clone starts at the beginning";
	copy->Release ();
	list->Release ();
	object->Release ();
}

TEST_F (Clipboard, TheDataObjectAnswersForItsSource)
{
	IDataContainer* container = createDataContainer ();
	auto* object = new ZlmrDataObject (container);
	void* found = nullptr;
	// A successful query adds a reference to what it returns, which is why each one here is
	// followed by a release.
	ASSERT_EQ (object->QueryInterface (IID_IDataObject, &found), S_OK);
	EXPECT_EQ (found, static_cast<IDataObject*> (object));
	object->Release ();
	ASSERT_EQ (object->QueryInterface (ZlmrDataObject::iid, &found), S_OK);
	EXPECT_EQ (found, object);
	object->Release ();
	IID sourceId;
	memcpy (&sourceId, static_cast<const uint8*> (IDataSource::iid), sizeof (sourceId));
	ASSERT_EQ (object->QueryInterface (sourceId, &found), S_OK);
	EXPECT_EQ (found, static_cast<IDataSource*> (container));
	// Balances the source query: its reference went to the container and not to the data object.
	// The container's first reference goes at the end of the test.
	container->release ();
	IID unknownId = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
	EXPECT_EQ (object->QueryInterface (unknownId, &found), E_NOINTERFACE);
	object->Release ();
	container->release ();
}

//------------------------------------------------------------------------------
// Data from other programs

TEST_F (Clipboard, TextIsReadWithinItsBlockUpToItsFirstZero)
{
	struct Case
	{
		const char* what;
		std::vector<ForeignData::Entry> entries;
		std::u16string text;
		bool read = true;
	};
	const std::vector<uint8_t> oddWide = {'a', 0, 'b', 0, 'c', 0, 'd'};  // no terminator, a stray byte
	// The narrow block is listed first in the opening case and still loses to the wide one. The
	// length 5 keeps the zero inside "ab\0cd", so the block goes on after it and reading has to
	// stop at "ab".
	const Case cases[] = {
	    {"wide before narrow", {{CF_TEXT, {'n', 0}}, {CF_UNICODETEXT, wideBlock (u"wide")}}, u"wide"},
	    {"narrow alone, system code page", {{CF_TEXT, {'G', 0xFC, 0}}}, u"Gü"},
	    {"wide, odd size, no terminator", {{CF_UNICODETEXT, oddWide}}, u"abc"},
	    {"narrow without terminator", {{CF_TEXT, {'a', 'b', 'c', 'd'}}}, u"abcd"},
	    {"a zero inside", {{CF_UNICODETEXT, wideBlock (std::u16string (u"ab\0cd", 5))}}, u"ab"},
	    {"an empty block holds nothing to read", {{CF_UNICODETEXT, {}}}, u"", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		auto* data = new ForeignData (c.entries);
		OleImportDataSource import (data);
		String text;
		// Only the presence of the format counts here, so an empty block also answers true, and
		// getText is the call that finds nothing in it.
		EXPECT_TRUE (import.hasText ());
		EXPECT_EQ (import.getText (text), c.read);
		if (c.read)
			EXPECT_EQ (wide (text), c.text);
		EXPECT_EQ (data->blocksLeft (), 0) << "every medium is released";
		data->Release ();
	}

	const uint8_t rtfBytes[] = {'{', '\\', 'r', 't', 'f'};  // no terminator
	OleImportDataSource* rtf = importOf ({{ZlmrDataObject::getRtfFormat (), bytesOf (rtfBytes, 5)}});
	String text;
	EXPECT_TRUE (rtf->hasRtf ());
	ASSERT_TRUE (rtf->getRtf (text));
	EXPECT_EQ (wide (text), u"{\\rtf");
	EXPECT_FALSE (rtf->hasText ());
	EXPECT_FALSE (rtf->getText (text));
	EXPECT_FALSE (rtf->hasObjects ());
	EXPECT_EQ (rtf->getObject (0), nullptr);
	rtf->release ();
}

TEST_F (Clipboard, DroppedPathsAreReadWholeAndShortcutsFollowed)
{
	std::filesystem::create_directories (base + "/media");
	std::ofstream (base + "/media/take one.wav") << "RIFF";
	FNPath target (win ("media/take one.wav").c_str (), FPath::kFile);
	FNPath link (win ("shortcut").c_str (), FPath::kFile);
	ASSERT_TRUE (createShellLink (&target, &link));
	// The empty name gives the folder with its closing backslash, so this name fills the path up
	// to exactly 300 characters, more than MAX_PATH (260) allows.
	std::string longName (300 - win ("").size (), 'n');
	std::u16string longPath = win (longName);
	ASSERT_EQ (longPath.size (), 300u);

	OleImportDataSource* import =
	    importOf ({{CF_HDROP, dropBlock ({win ("shortcut.lnk"), win ("media"), longPath})}});
	EXPECT_TRUE (import->hasFiles ());
	ASSERT_EQ (import->countFiles (), 3);
	EXPECT_EQ (pathText (import->getFile (0)), win ("media/take one.wav")) << "the shortcut's target";
	EXPECT_TRUE (import->getFile (1)->isFolder ());
	EXPECT_FALSE (import->getFile (0)->isFolder ());
	EXPECT_EQ (pathText (import->getFile (2)), longPath) << "not cut at 259 characters";
	EXPECT_EQ (import->getFile (3), nullptr);
	EXPECT_EQ (import->countFiles (), 3) << "read once";
	import->release ();
}

//------------------------------------------------------------------------------
// Bitmaps: a CF_DIB block goes without the BMP file header.

namespace {

class Bitmaps: public Clipboard
{
protected:
	void SetUp () override
	{
		Clipboard::SetUp ();
		// One GDI+ factory at a time: an earlier engine's would shut GDI+ down under this one.
		setGraphicsFactory (nullptr);
		factory = new Graphics::GdiPlusFactory;
		setGraphicsFactory (factory);
	}
	void TearDown () override
	{
		// The factory is taken out of use before the test drops its own reference, and both happen
		// before the base class ends OLE and removes the folder.
		setGraphicsFactory (nullptr);
		factory->release ();
		Clipboard::TearDown ();
	}
	// Lists the pixels row by row from the top, left to right. An access that cannot be opened
	// gives an empty list, which then differs from the expected colours.
	static std::vector<uint32> pixels (UBitmap* bitmap)
	{
		std::vector<uint32> all;
		UBitmapAccess access (bitmap->getPlatformBitmap (), 0);
		for (int32 y = 0; access.isOpen () && y < access.getHeight (); y++)
			for (int32 x = 0; x < access.getWidth (); x++)
			{
				access.moveTo (x, y);
				all.push_back (access.getPixel ());
			}
		return all;
	}

	Graphics::GdiPlusFactory* factory = nullptr;
};

} // namespace

TEST_F (Bitmaps, ABitmapGoesOutAndComesBackPixelForPixel)
{
	auto* bitmap = new UBitmap (UPoint (3, 2));
	ASSERT_TRUE (bitmap->isValid ());
	// Half-transparent and fully transparent pixels are included, because a block that lost the
	// alpha channel would still pass with opaque colours alone.
	const std::vector<uint32> colours = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00000000, 0xFF123456, 0xC0FFFFFF};
	{
		// The inner scope closes the write access before pixels opens another one on the same
		// bitmap. Index 4, for example, lands on x 1, y 1.
		UBitmapAccess access (bitmap->getPlatformBitmap (), kAccessWrite);
		for (int32 i = 0; i < 6; i++)
		{
			access.moveTo (i % 3, i / 3);
			access.setPixel (colours[i]);
		}
	}
	ASSERT_EQ (pixels (bitmap), colours);
	IDataContainer* container = createDataContainer ();
	container->setBitmap (bitmap);
	ZlmrDataObject object (container);
	container->release ();

	Block dib = blockOf (&object, CF_DIB);
	ASSERT_EQ (dib.result, S_OK);
	ASSERT_GT (dib.bytes.size (), 40u);
	EXPECT_NE (dib.bytes[0], 'B') << "no file header";
	uint32 headerSize = dib.bytes[0] | dib.bytes[1] << 8;
	EXPECT_GE (headerSize, 40u);
	EXPECT_EQ (dib.bytes[4], 3) << "the width follows the header size";

	OleImportDataSource* import = importOf ({{CF_DIB, dib.bytes}});
	EXPECT_TRUE (import->hasBitmap ());
	// The bitmap belongs to the data source, so it is used before the source is released and is
	// not released itself.
	UBitmap* back = import->getBitmap ();
	ASSERT_NE (back, nullptr);
	EXPECT_EQ (back->getWidth (), 3);
	EXPECT_EQ (back->getHeight (), 2);
	EXPECT_EQ (pixels (back), colours);
	EXPECT_EQ (import->getBitmap (), back) << "read once, then kept";
	import->release ();
}

TEST_F (Bitmaps, AnotherProgramsHeaderlessBlockIsRead)
{
	// 2 x 2, 24 bits, bottom-up rows padded to four bytes: blue, green over red, white.
	std::vector<uint8_t> dib (40, 0);
	// The size of the header, then width and height. A positive height means that the bottom row
	// is stored first.
	const uint32 header[] = {40, 2, 2};
	memcpy (dib.data (), header, sizeof (header));
	dib[12] = 1;   // planes
	dib[14] = 24;  // bits
	// The first eight bytes are the bottom row: red (0, 0, 255 in blue-green-red order), white and
	// two bytes of padding. Pixels of 24 bits have no alpha and come back opaque.
	const uint8_t rows[] = {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
	dib.insert (dib.end (), rows, rows + sizeof (rows));
	OleImportDataSource* import = importOf ({{CF_DIB, dib}});
	UBitmap* bitmap = import->getBitmap ();
	ASSERT_NE (bitmap, nullptr);
	EXPECT_EQ (pixels (bitmap), (std::vector<uint32> {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}));
	import->release ();

	OleImportDataSource* empty = importOf ({{CF_DIB, {}}});
	EXPECT_TRUE (empty->hasBitmap ());
	EXPECT_EQ (empty->getBitmap (), nullptr) << "a block of size 0 gives no bitmap";
	empty->release ();
}

//------------------------------------------------------------------------------
// The clipboard object

TEST_F (Clipboard, TextGoesOnAsNarrowAndWideText)
{
	ASSERT_TRUE (ZlmrClipboard::setText (u"on the clipboard"));
	// An empty text is refused and does not clear the clipboard: the paste below still finds the
	// text set before.
	EXPECT_FALSE (ZlmrClipboard::setText (u""));
	IDataObject* current = nullptr;
	ASSERT_EQ (OleGetClipboard (&current), S_OK);
	EXPECT_EQ (formatsOf (current), (std::vector<UINT> {CF_TEXT, CF_UNICODETEXT}));
	current->Release ();
	EXPECT_EQ (pasted (), u"on the clipboard");
}

TEST_F (Clipboard, TheProgramsOwnDataComesBackAsTheVerySource)
{
	auto* container = new UDataContainer;
	auto* object = new CmString ("an object");
	container->addObject (object);
	container->setText (ConstString (u"with text"));
	// setData takes over the reference passed in, so the test adds one to keep its own. The count
	// is 1 from new, 2 here, 3 with the data object's and 2 again once setData has given up the
	// caller's.
	container->addRef ();
	ZlmrClipboard::instance ()->setData (container);
	EXPECT_EQ (container->getRefCount (), 2) << "the data object holds it; setData took one reference";

	IDataSource* data = ZlmrClipboard::instance ()->getData ();
	EXPECT_EQ (data, static_cast<IDataSource*> (container));
	EXPECT_EQ (data->getObject (0), object);
	EXPECT_EQ (ZlmrClipboard::instance ()->getData (), data);
	EXPECT_EQ (container->getRefCount (), 2) << "answered directly, not held";
	EXPECT_EQ (pasted (), u"with text");

	ZlmrClipboard::instance ()->setData (nullptr);
	EXPECT_EQ (container->getRefCount (), 1) << "emptied: the clipboard let go";
	IDataSource* none = ZlmrClipboard::instance ()->getData ();
	ASSERT_NE (none, nullptr);
	EXPECT_FALSE (none->hasText () || none->hasObjects ());
	container->release ();
	object->release ();
}

TEST_F (Clipboard, ForeignDataIsCachedUntilTheClipboardChanges)
{
	putForeign ({{CF_UNICODETEXT, wideBlock (u"first")}});
	IDataSource* first = ZlmrClipboard::instance ()->getData ();
	auto* converter = dynamic_cast<UDataConverter*> (castToCmObject (first));
	ASSERT_NE (converter, nullptr);
	EXPECT_FALSE (converter->isNoSynthesis ()) << "views get objects made of the text";
	// The foreign data holds text alone; the converter makes the one object from it.
	EXPECT_EQ (first->countObjects (), 1);
	EXPECT_EQ (ZlmrClipboard::instance ()->getData (), first) << "the same cached object";
	String text;
	ASSERT_TRUE (first->getText (text));
	EXPECT_EQ (wide (text), u"first");

	putForeign ({{CF_TEXT, {'s', 'e', 'c', 'o', 'n', 'd', 0}}});
	IDataSource* second = ZlmrClipboard::instance ()->getData ();
	EXPECT_NE (second, first);
	ASSERT_TRUE (second->getText (text));
	EXPECT_EQ (wide (text), u"second");
}

TEST_F (Clipboard, AFailedReadGivesAnEmptySourceNeverNull)
{
	// Without OLE the clipboard cannot be read, which forces the failure.
	OleUninitialize ();
	IDataSource* empty = ZlmrClipboard::instance ()->getData ();
	ASSERT_NE (empty, nullptr);
	EXPECT_FALSE (empty->hasText ());
	EXPECT_EQ (empty->countObjects (), 0);
	EXPECT_EQ (ZlmrClipboard::instance ()->getData (), empty) << "an empty one stays";
	// TearDown still uses the clipboard and calls OleUninitialize, so OLE is started again to keep
	// the calls in balance.
	ASSERT_GE (OleInitialize (nullptr), 0);
}

TEST_F (Clipboard, AnotherInstanceReadsTheProgramsDataAsForeignData)
{
	IDataContainer* container = createDataContainer ();
	auto* object = new CmString ("stays here");
	container->addObject (object);
	object->release ();
	container->setText (ConstString (u"Grüße aus dem ersten"));
	// The new converter is not released here because setData takes over its reference. The
	// converter in turn holds the container, whose own reference can go right after.
	ZlmrClipboard::instance ()->setData (new UDataConverter (container, true));
	container->release ();

	// Handing over the same folder lets the second process reach this clipboard. Its data object
	// must stay in place until the run is over, so nothing is emptied before.
	selfprocess::Outcome second = selfprocess::run (
	    {"TRACKLOFT_CLIPBOARD_ROLE=read", "TRACKLOFT_CLIPBOARD_FOLDER=" + base}, "Clipboard.*");
	ASSERT_EQ (second.exitCode, 0);
	ASSERT_EQ (second.lines.size (), 2u);
	// Only the text crosses; its one object is made of the text there.
	EXPECT_EQ (second.lines[0], "UDataConverter OleImportDataSource 1 Grüße aus dem ersten");
	char8 ours[40] = {};
	IDataSource::iid.toString (ours);
	EXPECT_NE (second.lines[1], ours) << "each instance makes its own source identifier";
}

} // namespace clipboard_test
