/*
 * Tests the native file system as components see it: reference-counted interfaces asked for by
 * identifier, status codes as answers, and results handed back through out parameters. Each
 * fixture test gets the interface from the class factory, passes it paths below a temporary
 * folder, and compares the answers with the disk or with the framework object behind the
 * interface. The default paths and the scripted file dialogs outlive a single test, so the fixture
 * clears them before and after each one.
 */
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/uhostlist.h"
#include "collect/cmtime.h"
#include "net/furl.h"
#include "storage/fdefaultpool.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/inativefilesystem.h"
#include "tempfolder.h"

#include <windows.h>
#include <commdlg.h>
#include <winposix/testing.h>

#include <cstring>
#include <set>

namespace {

using namespace winposix::testing;

// getPath is given no length, so the buffer must have the full kTextBufferSize. It starts zeroed,
// so the text is terminated even if nothing gets written.
std::u16string componentText (IPath* path)
{
	char16 buffer[IPath::kTextBufferSize] = {};
	path->getPath (buffer);
	return buffer;
}

// The native file system's interface for every test, asked the way a
// component asks: through the class factory.
struct NativeFsComponent: TempFolder
{
	INativeFileSystem* fs = nullptr;

	void SetUp () override
	{
		TempFolder::SetUp ();
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		fs = static_cast<INativeFileSystem*> (ClassFactory::instance ()->createInstanceByID (INativeFileSystem::iid));
		ASSERT_NE (fs, nullptr);
	}
	void TearDown () override
	{
		// A failed assertion in SetUp does not stop googletest from running TearDown, so fs can
		// still be null here.
		if (fs)
			fs->release ();
		clearFileDialogs ();
		FDefaultPool::instance ()->removeDefaults ("Default Paths", 0);
		TempFolder::TearDown ();
	}
	// The fixture keeps the path it makes, so the pointer, and the interface that table takes from
	// it, stay valid to the end of the test. Callers must not release either. Growth of the vector
	// moves only the owning pointers, not the paths.
	FNPath* path (const std::string& relative, FPath::PathType type = FPath::kFile)
	{
		paths.emplace_back (new FNPath (win (relative).c_str (), type));
		return paths.back ().get ();
	}
	IPath* table (const std::string& relative, FPath::PathType type = FPath::kFile)
	{
		return path (relative, type)->getInterface ();
	}

	struct Releaser
	{
		// Paths are reference counted, so the owning pointer has to release them instead of
		// deleting them.
		void operator() (FNPath* p) const { p->release (); }
	};
	std::vector<std::unique_ptr<FNPath, Releaser>> paths;
};

// The identifiers are compared as raw memory, in the order a component would hold them. A change
// in one byte would make a component that asks with the old value miss the interface.
TEST (NativeFsIds, TheIdentifiersHaveTheirBytes)
{
	const uint8 first[16] = {0x61, 0xb5, 0x2d, 0xd4, 0x99, 0xb5, 0x9c, 0x44, 0xb0, 0x1c, 0x8d, 0x1c, 0x0b, 0xd6, 0x79, 0xd8};
	const uint8 second[16] = {0xd7, 0x4f, 0x49, 0x3a, 0xf2, 0x9d, 0x90, 0x46, 0xbc, 0x74, 0xe8, 0x31, 0x27, 0x5e, 0x35, 0x7d};
	const uint8 iterator[16] = {0xb9, 0xc7, 0x02, 0x0e, 0x1d, 0xed, 0x12, 0x46, 0xae, 0xfc, 0xdb, 0x68, 0x38, 0x2d, 0x04, 0xed};
	const uint8 hostList[16] = {0xd8, 0x62, 0x85, 0x8e, 0xf5, 0x67, 0x76, 0x45, 0x81, 0x75, 0x61, 0xc2, 0xb1, 0x34, 0xe3, 0x4a};
	EXPECT_EQ (std::memcmp (INativeFileSystem::iid.bytes (), first, 16), 0);
	EXPECT_EQ (std::memcmp (INativeFileSystem::iid2.bytes (), second, 16), 0);
	EXPECT_EQ (std::memcmp (INativeFileIterator::iid.bytes (), iterator, 16), 0);
	EXPECT_EQ (std::memcmp (IHostList::iid.bytes (), hostList, 16), 0);
}

TEST_F (NativeFsComponent, BothIdsAnswerTheOneNativeFileSystem)
{
	void* byQuery = nullptr;
	void* bySecondQuery = nullptr;
	ASSERT_EQ (nativeFileSystem->queryInterface (INativeFileSystem::iid, &byQuery), kResultOk);
	ASSERT_EQ (nativeFileSystem->queryInterface (INativeFileSystem::iid2, &bySecondQuery), kResultOk);
	// Creating by ID hands out the one existing file system here, not a new object, so comparing
	// pointers is enough.
	FUnknown* bySecondId = ClassFactory::instance ()->createInstanceByID (INativeFileSystem::iid2);
	EXPECT_EQ (byQuery, fs);
	EXPECT_EQ (bySecondQuery, fs);
	EXPECT_EQ (bySecondId, fs);

	// Each hand-out added a reference to the file system itself.
	uint32 count = nativeFileSystem->addRef ();
	// Four releases follow, and the addRef after them makes count - 3: with a count of 9 they
	// leave 5, and the addRef answers 6. The first release gives up the fixture's own reference.
	// The one taken to read count is kept in its place, and TearDown releases that one.
	EXPECT_EQ (fs->release (), count - 1);
	static_cast<FUnknown*> (byQuery)->release ();
	static_cast<FUnknown*> (bySecondQuery)->release ();
	bySecondId->release ();
	EXPECT_EQ (nativeFileSystem->addRef (), count - 3);
	nativeFileSystem->release ();

	// Other IDs go on to the framework object.
	void* plain = nullptr;
	ASSERT_EQ (fs->queryInterface (FUnknown::iid, &plain), kResultOk);
	EXPECT_EQ (castToCmObject (static_cast<FUnknown*> (plain)), nativeFileSystem);
	static_cast<FUnknown*> (plain)->release ();
	// Starting from a pointer that is not null shows that a failed query clears it.
	void* none = &plain;
	EXPECT_EQ (fs->queryInterface (INativeFileIterator::iid, &none), kNoInterface);
	EXPECT_EQ (none, nullptr);
}

TEST_F (NativeFsComponent, StreamsAreMadeOpenedAndClosed)
{
	IByteStream* stream = nullptr;
	// The bits above the four open bits are ignored.
	ASSERT_EQ (fs->createFile (table ("out/new.bin"), kOpenRead | kOpenWrite | 16 | 32 | 64, &stream), kResultOk);
	ASSERT_NE (stream, nullptr);
	int32 written = 0;
	EXPECT_EQ (stream->write ("abc", 3, &written), kResultOk);
	EXPECT_EQ (fs->closeStream (stream), kResultOk);
	EXPECT_EQ (readFile ("out/new.bin"), "abc");

	ASSERT_EQ (fs->openStream (table ("out/new.bin"), kOpenRead | 64, &stream), kResultOk);
	char buffer[4] = {};
	int32 read = 0;
	EXPECT_EQ (stream->read (buffer, 3, &read), kResultOk);
	EXPECT_EQ (std::string (buffer, 3), "abc");
	EXPECT_EQ (fs->closeStream (stream), kResultOk);

	// The variable still holds the stream closed above, so the null check shows that a failed open
	// overwrites it.
	EXPECT_EQ (fs->openStream (table ("out/missing.bin"), kOpenRead, &stream), kResultFalse);
	EXPECT_EQ (stream, nullptr);
	EXPECT_EQ (fs->openStream (table ("out/new.bin"), kOpenRead, nullptr), kInvalidArgument);
	EXPECT_EQ (fs->closeStream (nullptr), kInvalidArgument);
	// The object is a path, and the cast hides that from the compiler. closeStream has to notice
	// by itself that this is no stream.
	FNPath notAStream (u"Z:\\x", FPath::kFile);
	EXPECT_EQ (fs->closeStream (reinterpret_cast<IByteStream*> (notAStream.getInterface ())), kInvalidArgument);
}

TEST_F (NativeFsComponent, FileOperationsAnswerOkOrFalse)
{
	writeFile ("a.txt", "a");
	std::filesystem::create_directories (host ("tree/sub"));
	writeFile ("tree/sub/b.txt", "b");

	// It starts as true, so the check below proves that a missing file writes false. The out
	// parameter is optional, as the null further down shows.
	bool found = true;
	EXPECT_EQ (fs->exists (table ("missing.txt"), &found), kResultFalse);
	EXPECT_FALSE (found);
	EXPECT_EQ (fs->exists (table ("a.txt"), &found), kResultOk);
	EXPECT_TRUE (found);
	EXPECT_EQ (fs->exists (table ("a.txt"), nullptr), kResultOk);

	// The path is of the file type, the default of table, yet the folder is found: the answer
	// follows what is on disk, not the type of the path.
	EXPECT_EQ (fs->folderExists (table ("tree")), kResultOk);
	EXPECT_EQ (fs->folderExists (table ("a.txt")), kResultFalse);
	EXPECT_EQ (fs->createFolder (table ("made", FPath::kFolder)), kResultOk);
	EXPECT_TRUE (std::filesystem::is_directory (host ("made")));

	// The path is kept in a variable because rename also changes the path object it is given,
	// which then reads c.txt.
	IPath* renamed = table ("a.txt");
	EXPECT_EQ (fs->rename (renamed, u"c.txt"), kResultOk);
	EXPECT_EQ (componentText (renamed), win ("c.txt"));
	EXPECT_EQ (fs->move (table ("c.txt"), table ("made/c.txt"), false), kResultOk);
	EXPECT_TRUE (fileExists ("made/c.txt"));
	// The move before this one took c.txt away, so the source is missing and the answer is
	// kResultFalse, not kInvalidArgument.
	EXPECT_EQ (fs->move (table ("c.txt"), table ("made/d.txt"), false), kResultFalse);

	EXPECT_EQ (fs->remove (table ("tree", FPath::kFolder)), kResultOk) << "a folder goes with its contents";
	EXPECT_FALSE (fileExists ("tree"));
	EXPECT_EQ (fs->remove (table ("made/c.txt")), kResultOk);
	EXPECT_EQ (fs->remove (table ("made/c.txt")), kResultFalse);

	uint32 serial = 1;
	EXPECT_EQ (fs->getVolumeSerial (table ("made"), &serial), kResultOk);
	EXPECT_EQ (serial, nativeFileSystem->getVolumeSerialNumber (path ("made")));
}

TEST_F (NativeFsComponent, PathsThatAreNoNativePathsAreRefused)
{
	// Neither a plain path nor a URL is a native path, even when the URL has the file scheme; null
	// is refused in the same way.
	FPath plain (u"name", u"\\folder\\", FPath::kFile);
	FUrl url (u"file://Z:/tmp/x.txt");
	for (IPath* other : {plain.getInterface (), static_cast<FPath&> (url).getInterface (), static_cast<IPath*> (nullptr)})
	{
		bool found = false;
		EXPECT_EQ (fs->exists (other, &found), kInvalidArgument);
		EXPECT_EQ (fs->remove (other), kInvalidArgument);
		EXPECT_EQ (fs->rename (other, u"x"), kInvalidArgument);
		// Only the source is a foreign path here; the target is a native one, so the refusal comes
		// from the source.
		EXPECT_EQ (fs->move (other, table ("y"), false), kInvalidArgument);
		EXPECT_EQ (fs->folderExists (other), kInvalidArgument);
		EXPECT_EQ (fs->createFolder (other), kInvalidArgument);
		IByteStream* stream = nullptr;
		EXPECT_EQ (fs->createFile (other, kOpenWrite, &stream), kInvalidArgument);
		uint32 serial = 0;
		EXPECT_EQ (fs->getVolumeSerial (other, &serial), kInvalidArgument);
	}
}

TEST_F (NativeFsComponent, TextsBecomePathsAndValidNames)
{
	struct Case
	{
		std::u16string text;
		std::u16string path;
	};
	// A plain path passes unchanged. In a file URL the prefix goes, %20 becomes a space, %2B a
	// plus sign, and slashes become backslashes.
	const Case cases[] = {
	    {u"C:\\Temp\\a b.txt", u"C:\\Temp\\a b.txt"},
	    {u"file://C:/My%20Docs/a%2Bb.txt", u"C:\\My Docs\\a+b.txt"},
	    {u"file://" + win ("dir") + u"/x.wav", win ("dir") + u"\\x.wav"},
	};
	for (const Case& c : cases)
	{
		IPath* made = nullptr;
		ASSERT_EQ (fs->createPath (c.text.c_str (), &made), kResultOk);
		ASSERT_NE (made, nullptr);
		EXPECT_EQ (componentText (made), c.path) << std::string (c.text.begin (), c.text.end ());
		EXPECT_NE (FNPath::cast (made), nullptr);
		int32 type = -1;
		made->getType (&type);
		EXPECT_EQ (type, 0);
		// createPath hands its caller a reference, so each round has to release the path it got.
		made->release ();
	}
	EXPECT_EQ (fs->createPath (u"x", nullptr), kInvalidArgument);

	char16 name[] = u"  a:b*c?.txt ";
	// The name is changed in place. The spaces at both ends go, and the colon, star and question
	// mark each become an underscore.
	EXPECT_EQ (fs->makeValidName (name), kResultOk);
	EXPECT_EQ (std::u16string (name), u"a_b_c_.txt");
}

TEST_F (NativeFsComponent, FileTimesByKind)
{
	writeFile ("timed", "x");
	CmTime modified, created;
	// Mind the order: this call fills the modified time first and the created time second, while
	// getFileTime takes 1 for modified and 0 for created.
	ASSERT_TRUE (nativeFileSystem->getFileTimes (path ("timed"), modified, created));

	CmTime time (5u);
	EXPECT_EQ (fs->getFileTime (table ("timed"), 1, &time), kResultOk);
	EXPECT_EQ (time.getSeconds (), modified.getSeconds ());
	EXPECT_EQ (fs->getFileTime (table ("timed"), 0, &time), kResultOk);
	EXPECT_EQ (time.getSeconds (), created.getSeconds ());

	// The 5 seconds serve as a marker: after two unknown kinds and a missing file they must still
	// be there, so failed calls leave the caller's time alone.
	CmTime untouched (5u);
	EXPECT_EQ (fs->getFileTime (table ("timed"), 2, &untouched), kInvalidArgument);
	EXPECT_EQ (fs->getFileTime (table ("timed"), -1, &untouched), kInvalidArgument);
	EXPECT_EQ (fs->getFileTime (table ("missing"), 1, &untouched), kResultFalse);
	EXPECT_EQ (untouched.getSeconds (), 5u);
}

TEST_F (NativeFsComponent, TheIteratorListsAFolder)
{
	std::filesystem::create_directories (host ("list/sub"));
	writeFile ("list/one.txt", "1");
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (INativeFileIterator::iid);
	ASSERT_NE (made, nullptr);
	auto* iterator = static_cast<INativeFileIterator*> (made);
	FUnknown* second = ClassFactory::instance ()->createInstanceByID (INativeFileIterator::iid);
	EXPECT_NE (second, made) << "every creation is a new listing";
	second->release ();

	// Before open there is no listing, so next gives null and reset answers 0x8000FFFF, which
	// Windows calls E_UNEXPECTED. After a successful open, reset answers kResultOk.
	EXPECT_EQ (iterator->next (), nullptr);
	EXPECT_EQ (iterator->reset (), static_cast<tresult> (0x8000FFFF));
	FPath plain (u"x", u"\\", FPath::kFolder);
	EXPECT_EQ (iterator->open (plain.getInterface (), 0), kInvalidArgument);

	ASSERT_EQ (iterator->open (table ("list", FPath::kFolder), 0), kResultOk);
	std::set<std::u16string> names;
	// The entries are not released here, unlike paths from createPath, and each one is turned into
	// text before the next is fetched. A set is used so that the order of the listing does not
	// matter.
	while (IPath* entry = iterator->next ())
		names.insert (componentText (entry));
	EXPECT_EQ (names, (std::set<std::u16string> {win ("list/one.txt"), win ("list/sub")}));
	EXPECT_EQ (iterator->reset (), kResultOk);
	EXPECT_NE (iterator->next (), nullptr);

	// A second open drops the first listing.
	ASSERT_EQ (iterator->open (table ("list/sub", FPath::kFolder), 0), kResultOk);
	// The sub folder is empty. The listing of its parent still had one of its two entries to give
	// after the reset, so null shows that nothing of it is left.
	EXPECT_EQ (iterator->next (), nullptr);

	void* asked = nullptr;
	EXPECT_EQ (iterator->queryInterface (INativeFileIterator::iid, &asked), kResultOk);
	EXPECT_EQ (asked, iterator);
	// Two references are due: one from the query just above and one from the factory.
	iterator->release ();
	iterator->release ();
}

TEST_F (NativeFsComponent, SelectorsHandOutChosenPaths)
{
	writeFile ("a.wav", "a");
	writeFile ("b.wav", "b");
	std::filesystem::create_directories (host ("folder"));
	FileTypeRecord records[2];
	FFileType (u"Wave", nullptr, u"wav", nullptr, nullptr, nullptr).toRecord (records[0]);
	FFileType (u"Text", nullptr, u"txt", nullptr, nullptr, nullptr).toRecord (records[1]);

	// Several files by default, one with the value 2, the save dialog with 4.
	scriptFileDialog ({true, {win ("a.wav"), win ("b.wav")}, 1});
	// The scripted answers are used up in order, one for each dialog, so they must match the order
	// of the flags below.
	scriptFileDialog ({true, {win ("b.wav")}, 1});
	scriptFileDialog ({true, {win ("c")}, 1});
	const int32 flags[] = {0, 2, 4};
	// The save dialog is scripted to answer c without an extension. The expected c.wav takes its
	// extension from the first record.
	const std::vector<std::u16string> expected[] = {
	    {win ("a.wav"), win ("b.wav")}, {win ("b.wav")}, {win ("c.wav")}};
	for (int i = 0; i < 3; i++)
	{
		IHostList* list = nullptr;
		ASSERT_EQ (fs->selectPaths (u"Pick", records, 2, 0, nullptr, flags[i], &list), kResultOk);
		ASSERT_NE (list, nullptr);
		ASSERT_EQ (list->getCount (), static_cast<int32> (expected[i].size ()));
		for (int32 k = 0; k < list->getCount (); k++)
		{
			void* asked = nullptr;
			// List items are asked for their path interface, which adds a reference that has to be
			// released for each item, apart from the list's own.
			ASSERT_EQ (list->getAt (k)->queryInterface (IPath::iid, &asked), kResultOk);
			EXPECT_EQ (componentText (static_cast<IPath*> (asked)), expected[i][k]);
			static_cast<IPath*> (asked)->release ();
		}
		list->release ();
	}
	std::vector<FileDialogRequest> requests = fileDialogRequests ();
	ASSERT_EQ (requests.size (), 3u);
	EXPECT_TRUE (requests[0].flags & OFN_ALLOWMULTISELECT);
	// A Windows dialog filter is made of pairs, a label and a pattern, so four entries give 8
	// texts.
	EXPECT_EQ (requests[0].filter.size (), 8u) << "two types, All Types and Any Type";
	EXPECT_FALSE (requests[1].flags & OFN_ALLOWMULTISELECT);
	EXPECT_EQ (requests[2].kind, FileDialogKind::Save);

	IHostList* list = nullptr;
	// All three scripted answers are used up, and a dialog without one counts as cancelled.
	EXPECT_EQ (fs->selectPaths (u"Pick", records, 2, 0, nullptr, 0, &list), kResultFalse) << "cancelled";
	EXPECT_EQ (fs->selectPaths (u"Pick", records, 2, 0, nullptr, 0, nullptr), kInvalidArgument);
	EXPECT_EQ (fs->selectPaths (u"Pick", nullptr, 2, 0, nullptr, 0, &list), kInvalidArgument);

	// One type, a file or (the save dialog) a folder's file.
	IPath* chosen = nullptr;
	scriptFileDialog ({true, {win ("a.wav")}, 1});
	ASSERT_EQ (fs->selectPath (false, u"One", &records[0], &chosen), kResultOk);
	EXPECT_EQ (componentText (chosen), win ("a.wav"));
	chosen->release ();
	// True as first argument asks for the save dialog. No answer is scripted, so the call ends as
	// cancelled, but the request is still recorded and its kind can be checked.
	EXPECT_EQ (fs->selectPath (true, u"One", &records[0], &chosen), kResultFalse);
	EXPECT_EQ (fileDialogRequests ().back ().kind, FileDialogKind::Save);

	// The default folder.
	scriptFileDialog ({true, {win ("folder")}});
	FNPath* global = nativeFileSystem->getGlobalDefaultPath ();
	// The global default path lives on after this test, so a copy is kept and written back at the
	// end, whatever the folder selection does to it.
	FNPath saved (*global);
	FNPath start (win ("").c_str (), FPath::kFolder);
	// The start path is both input and output: it goes in as the temporary folder and comes back
	// as the chosen one, the same folder that chosen holds.
	ASSERT_EQ (fs->selectDefaultFolder (7, u"Default", start.getInterface (), &chosen), kResultOk);
	EXPECT_EQ (componentText (chosen), win ("folder"));
	chosen->release ();
	String startText;
	start.getFullPath (startText);
	EXPECT_EQ (std::u16string (startText.text16 ()), win ("folder"));
	EXPECT_EQ (fs->selectDefaultFolder (0, u"Default", nullptr, &chosen), kResultFalse);
	*global = saved;
}

} // namespace
