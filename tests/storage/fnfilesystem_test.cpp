/*
 * Exercises the native file system on real files in a temporary folder: streams, URLs, existence,
 * deleting, moving, copying, renaming, names, sizes, times and attributes. A test usually sets up
 * the host side, calls the file system with native paths, and then checks both the answer and what
 * is left on disk. Where change reports matter, a RecordingFileSystem stands in and collects them.
 * Some tests alter state shared by the process, such as the global file system pointer, the test
 * drives, the special folder root or the current folder, and put it back at their end.
 */
#include "tempfolder.h"

#include "base/ffilestream.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmtime.h"
#include "net/furl.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// For failure messages.
std::string nativeNarrow (const char16_t* text)
{
	std::string out;
	// Goes by 16-bit units, so a character outside ASCII shows as one "?" per unit, two for a
	// surrogate pair.
	for (; *text; text++)
		out += *text < 0x80 ? static_cast<char> (*text) : '?';
	return out;
}

std::u16string nativeText (const ConstString& text)
{
	return text.text16 ();
}

std::u16string nativeFull (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// Keeps the global native file system from before a second one is made.
struct SavedGlobal
{
	// Must stay the first base of RecordingFileSystem: bases are constructed in the order they are
	// listed, so the pointer is read before the FNFileSystem constructor runs.
	FNFileSystem* saved = nativeFileSystem;
};

// A second native file system that records what it reports changed. It
// takes the global pointer while it lives and gives it back.
struct RecordingFileSystem: SavedGlobal, FNFileSystem
{
	struct Change
	{
		// The tests below expect 1 after a stream opened for writing is closed, 2 after a delete
		// or a move to the recycle bin, and 4 after a rename.
		int32 kind;
		std::u16string path;
		std::u16string oldPath;
	};

	// A destructor body runs before the base destructors, so the earlier file system is already
	// back in the global while the FNFileSystem part is torn down.
	~RecordingFileSystem () override { nativeFileSystem = saved; }

	void fileChanged (int32 kind, FPath* path, FPath* oldPath) override
	{
		// The texts are copied at once, because the caller may change or release its paths after
		// the report. An absent path is recorded as an empty text.
		changes.push_back ({kind, path ? nativeFull (*path) : u"", oldPath ? nativeFull (*oldPath) : u""});
	}

	std::vector<Change> changes;
};

using NativeFileSystem = TempFolder;

//------------------------------------------------------------------------------
// Streams

TEST_F (NativeFileSystem, OpenStreamNeverCreatesCreateFileMakesTheFolders)
{
	FNPath missing (win ("missing.txt").c_str (), FPath::kFile);
	int32 error = 0;
	// Three ways of asking for write access, and not one of them may bring a missing file into
	// being.
	for (int32 mode : {int32 (kOpenWrite), int32 (kOpenRead | kOpenWrite), int32 (kOpenWrite | kOpenForceWritable)})
	{
		EXPECT_EQ (nativeFileSystem->openStream (&missing, mode, &error), nullptr) << mode;
		// The error argument receives the system's error code; the calls that do not need it pass
		// null.
		EXPECT_EQ (error, ERROR_FILE_NOT_FOUND);
	}
	EXPECT_FALSE (fileExists ("missing.txt"));

	FNPath deep (win ("a/b/c/new.txt").c_str (), FPath::kFile);
	// None of the folders a, a/b and a/b/c exist yet, so a stream here proves that the whole chain
	// was made.
	FStream* stream = nativeFileSystem->createFile (&deep, kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (stream->writeRaw ("data", 4), 4);
	EXPECT_TRUE (nativeFileSystem->closeStream (stream));
	EXPECT_EQ (readFile ("a/b/c/new.txt"), "data");

	// An existing file is emptied.
	stream = nativeFileSystem->createFile (&deep, kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	// The file held four bytes before this second createFile, so a size of 0 shows that it was
	// emptied on opening and not on closing.
	EXPECT_EQ (nativeFileSystem->getSize (stream), 0);
	nativeFileSystem->closeStream (stream);
	EXPECT_EQ (readFile ("a/b/c/new.txt"), "");
}

TEST_F (NativeFileSystem, FolderPathsOpenNoStream)
{
	std::filesystem::create_directory (host ("dir"));
	FNPath asFolder (win ("dir").c_str (), FPath::kFolder);
	// The same folder under a file type: the refusal must hold for what is on disk, not just for
	// the type that the path claims.
	FNPath asFile (win ("dir").c_str (), FPath::kFile);
	EXPECT_EQ (nativeFileSystem->openStream (&asFolder, kOpenRead, nullptr), nullptr);
	EXPECT_EQ (nativeFileSystem->openStream (&asFile, kOpenRead, nullptr), nullptr);
}

TEST_F (NativeFileSystem, StreamsReportTheirSizeAndWritesOnClose)
{
	writeFile ("f.bin", "123456");
	RecordingFileSystem fileSystem;
	FNPath path (win ("f.bin").c_str (), FPath::kFile);

	FStream* reading = fileSystem.openStream (&path, kOpenRead | kOpenShareRead, nullptr);
	ASSERT_NE (reading, nullptr);
	EXPECT_EQ (fileSystem.getSize (reading), 6);
	fileSystem.closeStream (reading);
	EXPECT_TRUE (fileSystem.changes.empty ()) << "reading changes nothing";

	FStream* writing = fileSystem.openStream (&path, kOpenWrite, nullptr);
	ASSERT_NE (writing, nullptr);
	// Nothing was written through this stream. Having been open for writing is enough for a change
	// to be reported when it closes.
	fileSystem.closeStream (writing);
	ASSERT_EQ (fileSystem.changes.size (), 1u);
	EXPECT_EQ (fileSystem.changes[0].kind, 1);
	EXPECT_EQ (fileSystem.changes[0].path, win ("f.bin"));

	// A null stream is accepted by both calls: it has size 0, and closing it counts as success.
	EXPECT_EQ (fileSystem.getSize (nullptr), 0);
	EXPECT_TRUE (fileSystem.closeStream (nullptr));
}

TEST_F (NativeFileSystem, FileUrlsAreNativePaths)
{
	writeFile ("with space.txt", "url");
	// file://Z:/tmp/.../with%20space.txt
	std::u16string file = win ("with%20space.txt");
	// A file URL separates with forward slashes, while win() answers backslashes. The %20 was put
	// in by hand and has to come back as a space.
	for (char16_t& c : file)
		if (c == u'\\')
			c = u'/';
	FUrl* url = new FUrl ((u"file://" + file).c_str ());
	// Answers a path that the caller must release, or null when the object has no native path, as
	// with the web address below.
	FNPath* native = FNFileSystem::toNativePath (url);
	ASSERT_NE (native, nullptr);
	EXPECT_EQ (nativeFull (*native), win ("with space.txt"));
	native->release ();
	// The URL is passed as it is; exists and openStream turn it into a native path themselves.
	EXPECT_TRUE (nativeFileSystem->exists (url));

	FStream* stream = nativeFileSystem->openStream (url, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	char buffer[8] = {};
	// Eight bytes are asked for and three are there: the read stops at the end of the file and
	// answers the count it got.
	EXPECT_EQ (stream->readRaw (buffer, 8), 3);
	nativeFileSystem->closeStream (stream);
	url->release ();

	// An http address has no native path, so it does not exist for this file system.
	FUrl web (u"http://127.0.0.1:1/x");
	FNPath* none = FNFileSystem::toNativePath (&web);
	EXPECT_EQ (none, nullptr);
	EXPECT_FALSE (nativeFileSystem->exists (&web));
}

//------------------------------------------------------------------------------
// Existence

TEST_F (NativeFileSystem, ANameInAVolumeRootIsFoundInTheRootListingIgnoringCase)
{
	writeFile ("Song.wav", "x");
	std::filesystem::create_directory (host ("Takes"));
	winposix::testing::TestDrive drive;
	drive.letter = u'Q';
	drive.type = DRIVE_FIXED;
	// Makes the temporary folder the root of Q:, so that the two entries made above lie directly
	// in a volume root.
	drive.hostFolder = root;
	ASSERT_TRUE (winposix::testing::addDrive (drive));

	FNPath song (u"Q:\\SONG.WAV", FPath::kFile);
	// Differs from the folder "Takes" in the case of the name and of the drive letter, and is
	// typed as a file on purpose.
	FNPath takes (u"q:\\takes", FPath::kFile);
	FNPath absent (u"Q:\\Other.wav", FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&song));
	EXPECT_TRUE (nativeFileSystem->exists (&takes));
	EXPECT_FALSE (nativeFileSystem->exists (&absent));
	EXPECT_FALSE (nativeFileSystem->folderExists (&song)) << "a file is no folder";
	EXPECT_TRUE (nativeFileSystem->folderExists (&takes));
	// The path was made as a file. The lookups found a folder on disk and corrected the type in
	// the caller's own object.
	EXPECT_EQ (takes.getType (), FPath::kFolder);

	// An empty drive answers that nothing is there, without asking anyone.
	drive.hostFolder.clear ();
	// Adding a drive under a letter already in use replaces its definition, so Q: now has no
	// medium.
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	EXPECT_FALSE (nativeFileSystem->exists (&song));
	EXPECT_FALSE (nativeFileSystem->folderExists (&takes));
	// The error mode belongs to the process, so a lookup that changed it and did not put it back
	// would affect whatever runs next.
	EXPECT_EQ (GetErrorMode (), 0u) << "the error mode is given back";
	// Drives outlive the test that adds them, so this one has to be taken away by hand.
	winposix::testing::removeDrive (u'Q');
}

TEST_F (NativeFileSystem, DeletingReportsTheChangeAndClearsReadOnly)
{
	writeFile ("ro.txt", "x");
	// Mode 0444 makes the file read-only, a state that deleteFile has to lift before the system
	// lets the file go.
	chmod (host ("ro.txt").c_str (), 0444);
	RecordingFileSystem fileSystem;
	FNPath path (win ("ro.txt").c_str (), FPath::kFile);
	EXPECT_TRUE (fileSystem.deleteFile (&path));
	EXPECT_FALSE (fileExists ("ro.txt"));
	ASSERT_EQ (fileSystem.changes.size (), 1u);
	EXPECT_EQ (fileSystem.changes[0].kind, 2);
	// The file is gone, so the second call fails, and a failure adds no report: the count stays at
	// 1.
	EXPECT_FALSE (fileSystem.deleteFile (&path));
	EXPECT_EQ (fileSystem.changes.size (), 1u);
}

TEST_F (NativeFileSystem, RecycleBinTakesTheFile)
{
	std::filesystem::create_directory (host ("home"));
	// This setting is global too. It points into the temporary folder and is set back to null at
	// the end, so that nothing refers to the folder once the test is over.
	winposix::testing::setSpecialFolderRoot (host ("home").c_str ());
	writeFile ("gone.txt", "x");
	RecordingFileSystem fileSystem;
	FNPath path (win ("gone.txt").c_str (), FPath::kFile);
	EXPECT_TRUE (fileSystem.moveToRecycleBin (&path));
	EXPECT_FALSE (fileExists ("gone.txt"));
	ASSERT_EQ (fileSystem.changes.size (), 1u);
	// Same kind as an outright delete: a listener cannot tell the two apart by the kind.
	EXPECT_EQ (fileSystem.changes[0].kind, 2);
	EXPECT_FALSE (fileSystem.moveToRecycleBin (&path));
	winposix::testing::setSpecialFolderRoot (nullptr);
}

//------------------------------------------------------------------------------
// Moving, copying, renaming

TEST_F (NativeFileSystem, MoveNeedsAFreeDestination)
{
	writeFile ("a.txt", "a");
	writeFile ("b.txt", "b");
	FNPath a (win ("a.txt").c_str (), FPath::kFile);
	FNPath b (win ("b.txt").c_str (), FPath::kFile);
	FNPath c (win ("c.txt").c_str (), FPath::kFile);
	// The refusal leaves both files alone: b.txt keeps its content, and a.txt is still there for
	// the next move to succeed.
	EXPECT_FALSE (nativeFileSystem->move (&a, &b, true));
	EXPECT_EQ (readFile ("b.txt"), "b");
	EXPECT_TRUE (nativeFileSystem->move (&a, &c, false));
	EXPECT_EQ (nativeFull (a), win ("a.txt")) << "the source path stays unless asked";
	EXPECT_EQ (readFile ("c.txt"), "a");
	EXPECT_FALSE (nativeFileSystem->move (&a, &b, true)) << "the source is gone";
	// With true as the last argument the source path follows the file, so c now names a.txt. With
	// false, as above, it would still name the place the file had left.
	EXPECT_TRUE (nativeFileSystem->move (&c, &a, true));
	EXPECT_EQ (nativeFull (c), win ("a.txt"));
}

TEST_F (NativeFileSystem, CopyIntoAFolderHandsOutTheNewPath)
{
	writeFile ("src.txt", "content");
	std::filesystem::create_directory (host ("into"));
	FNPath source (win ("src.txt").c_str (), FPath::kFile);
	// The destination is typed as a file although it is a folder. The copy must look at the disk
	// to see that the source's name has to be appended.
	FNPath folder (win ("into").c_str (), FPath::kFile);

	FPath* copied = nativeFileSystem->copy (&source, &folder, nullptr, nullptr);
	ASSERT_NE (copied, nullptr);
	// A new object, because the destination's text had to be extended; the caller releases it.
	ASSERT_NE (copied, &folder);
	EXPECT_EQ (nativeFull (*copied), win ("into/src.txt"));
	copied->release ();
	EXPECT_EQ (readFile ("into/src.txt"), "content");
	EXPECT_EQ (folder.getType (), FPath::kFile) << "the caller's destination is left as it was";

	FNPath named (win ("named.txt").c_str (), FPath::kFile);
	// When the destination already names the file itself, the answer is that same path and no new
	// one. It lives on the stack here, so there is nothing to release.
	EXPECT_EQ (nativeFileSystem->copy (&source, &named, nullptr, nullptr), &named);
	EXPECT_EQ (readFile ("named.txt"), "content");

	// Never over an existing file, never from or to a folder.
	EXPECT_EQ (nativeFileSystem->copy (&source, &folder, nullptr, nullptr), nullptr);
	// Again a folder behind a file type, this time as the source.
	FNPath folderSource (win ("into").c_str (), FPath::kFile);
	FNPath other (win ("other").c_str (), FPath::kFile);
	EXPECT_EQ (nativeFileSystem->copy (&folderSource, &other, nullptr, nullptr), nullptr);
	// A missing destination folder makes the copy fail; unlike createFile, copy does not make it.
	FNPath missingFolder (win ("nowhere").c_str (), FPath::kFolder);
	EXPECT_EQ (nativeFileSystem->copy (&source, &missingFolder, nullptr, nullptr), nullptr);
	EXPECT_FALSE (fileExists ("other"));
}

TEST_F (NativeFileSystem, ChangingTheFileTypeRenamesTheFile)
{
	writeFile ("take.dat", "x");
	RecordingFileSystem fileSystem;
	FNPath path (win ("take.dat").c_str (), FPath::kFile);
	FFileType wave (u"Wave", nullptr, u"wav", u"wav", nullptr, nullptr);
	// The rename happens on disk and in the path object together: take.dat becomes take.wav in
	// both.
	EXPECT_TRUE (fileSystem.changeFileType (&path, wave));
	EXPECT_EQ (nativeText (path.getName ()), u"take.wav");
	EXPECT_TRUE (fileExists ("take.wav"));
	EXPECT_FALSE (fileExists ("take.dat"));
	ASSERT_EQ (fileSystem.changes.size (), 1u);
	EXPECT_EQ (fileSystem.changes[0].kind, 4);
	// The report carries the text from before the rename, although the path object itself has
	// already changed.
	EXPECT_EQ (fileSystem.changes[0].oldPath, win ("take.dat"));

	// A failed rename still answers true.
	FNPath missing (win ("missing.dat").c_str (), FPath::kFile);
	EXPECT_TRUE (fileSystem.changeFileType (&missing, wave));
}

//------------------------------------------------------------------------------
// Names, sizes, times, attributes

TEST (FNFileSystem, MakeValidNameReplacesCutsAndTrims)
{
	struct Case
	{
		const char16_t* name;
		// Zero asks for the default, which turns "a:b" into "a_b"; another character is used as it
		// is.
		char16 replacement;
		bool trim;
		const char16_t* result;
		bool changed;
	};
	const Case cases[] = {
	    {u"take 1.wav", 0, true, u"take 1.wav", false},
	    {u"a:b", 0, false, u"a_b", true},
	    {u"a\\b/c*d?e<f>g|h\"i", u'-', false, u"a-b-c-d-e-f-g-h-i", true},
	    {u"  pad  ", 0, true, u"pad", true},
	    {u"  pad  ", 0, false, u"  pad  ", false},
	};
	for (const Case& c : cases)
	{
		String name (c.name);
		// The name is edited in place and the answer tells whether anything changed. Spaces around
		// a name are allowed as such: "  pad  " passes unchanged with trim off and becomes "pad"
		// with trim on.
		EXPECT_EQ (nativeFileSystem->makeValidName (name, c.replacement, c.trim), c.changed) << nativeNarrow (c.name);
		EXPECT_EQ (nativeText (name), c.result);
	}
	String longName;
	longName.assignRepeated (u'n', 300);
	EXPECT_TRUE (nativeFileSystem->makeValidName (longName, 0, false));
	// Cutting counts as a change, so 300 characters become 260 and the answer is true.
	EXPECT_EQ (longName.length (), 260);
}

TEST_F (NativeFileSystem, FormatFileSizeAsGiven)
{
	struct Case
	{
		int64 size;
		// With 0 the size picks the unit. With 1 it stays at bytes and with 2 at KB, even where
		// the size would reach a higher unit.
		int32 unitLevel;
		const char16_t* text;
	};
	// The numbers always have three decimals. 1536 at level 0 is 1536 / 1024 = 1.500 KB, but at
	// level 1 it is 1536 / 1000 = 1.536 Bytes. 3 << 40 is 3 * 1024 GB, hence 3072.000 GB.
	const Case cases[] = {
	    {1, 0, u"0.001 Bytes"},
	    {1023, 0, u"1.023 Bytes"},  // bytes are divided by 1000
	    {1024, 0, u"1.024 Bytes"},  // going up needs more than 1024
	    {1536, 0, u"1.500 KB"},
	    {1536, 1, u"1.536 Bytes"},
	    {5 * 1024 * 1024, 2, u"5120.000 KB"},
	    {5 * 1024 * 1024, 0, u"5.000 MB"},
	    {int64 (3) << 30, 0, u"3.000 GB"},
	    {int64 (3) << 40, 0, u"3072.000 GB"},  // GB is the largest unit
	};
	for (const Case& c : cases)
	{
		// Sparse files: nothing is written.
		std::string name = "size" + std::to_string (c.size);
		// The size is part of the name, so cases with the same size, such as 1536, share one file;
		// truncate then sets its exact length again.
		writeFile (name, "");
		ASSERT_EQ (truncate (host (name).c_str (), c.size), 0);
		FNPath path (win (name).c_str (), FPath::kFile);
		String text;
		EXPECT_TRUE (nativeFileSystem->formatFileSize (&path, text, c.unitLevel));
		EXPECT_EQ (nativeText (text), c.text) << c.size << " at level " << c.unitLevel;
	}
	writeFile ("empty", "");
	FNPath empty (win ("empty").c_str (), FPath::kFile);
	FNPath missing (win ("missing").c_str (), FPath::kFile);
	String text (u"untouched");
	// A file of size 0 is answered like a missing one: false, with the caller's text left alone.
	EXPECT_FALSE (nativeFileSystem->formatFileSize (&empty, text, 0));
	EXPECT_FALSE (nativeFileSystem->formatFileSize (&missing, text, 0));
	EXPECT_EQ (nativeText (text), u"untouched");
}

TEST_F (NativeFileSystem, FileTimesAreLocalToTheSecond)
{
	writeFile ("timed", "x");
	// 2021-06-15 12:34:56 UTC.
	const time_t when = 1623760496;
	// The first entry is the access time and the second the modification time, both on a whole
	// second. The creation time cannot be set this way, so created is not compared.
	struct timespec times[2] = {{when, 0}, {when, 0}};
	ASSERT_EQ (utimensat (AT_FDCWD, host ("timed").c_str (), times, 0), 0);
	FNPath path (win ("timed").c_str (), FPath::kFile);
	CmTime modified, created;
	ASSERT_TRUE (nativeFileSystem->getFileTimes (&path, modified, created));

	// The present offset turns UTC into local time, as the system does.
	time_t now = time (nullptr);
	struct tm local {};
	localtime_r (&now, &local);
	// Takes the offset that holds today, not the one that held on the file's date. With an offset
	// of 3600 the expected time is 13:34:56, even if the clocks stood differently in June.
	time_t shifted = when + local.tm_gmtoff;
	struct tm fields {};
	// The offset is already added, so the shifted value is split as if it were UTC; localtime_r
	// would add it a second time.
	gmtime_r (&shifted, &fields);
	// tm counts months from 0 and years from 1900, so 5 and 121 become June 2021.
	CmTime expected (CmDate (fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900), fields.tm_hour, fields.tm_min,
	                 fields.tm_sec);
	EXPECT_EQ (modified.getSeconds (), expected.getSeconds ());

	FNPath missing (win ("missing").c_str (), FPath::kFile);
	// An arbitrary value that must survive the failed call.
	CmTime untouched (12345);
	EXPECT_FALSE (nativeFileSystem->getFileTimes (&missing, untouched, created));
	EXPECT_EQ (untouched.getSeconds (), 12345u);
}

TEST_F (NativeFileSystem, HiddenAndWritableStates)
{
	writeFile (".hidden", "");
	writeFile ("shown", "");
	FNPath hidden (win (".hidden").c_str (), FPath::kFile);
	FNPath shown (win ("shown").c_str (), FPath::kFile);
	FNPath missing (win ("missing").c_str (), FPath::kFile);
	FNPath empty (FPath::kFile);
	FPath abstractPath (u"x", u"Z:\\", FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->isHidden (&hidden));
	EXPECT_FALSE (nativeFileSystem->isHidden (&shown));
	EXPECT_TRUE (nativeFileSystem->isHidden (&missing)) << "unreadable counts as hidden";
	EXPECT_TRUE (nativeFileSystem->isHidden (&empty));
	EXPECT_TRUE (nativeFileSystem->isHidden (nullptr));
	// A path that is not native is the exception: it counts as visible, while null, empty and
	// missing native paths count as hidden.
	EXPECT_FALSE (nativeFileSystem->isHidden (&abstractPath));

	// The order of these calls matters. The answer is true when the state really changes, so a
	// file that is already writable gives false, and so does making it read-only twice.
	EXPECT_FALSE (nativeFileSystem->setWritable (&shown, true)) << "already writable";
	EXPECT_TRUE (nativeFileSystem->setWritable (&shown, false));
	EXPECT_FALSE (nativeFileSystem->setWritable (&shown, false));
	EXPECT_TRUE (nativeFileSystem->setWritable (&shown, true));
	EXPECT_FALSE (nativeFileSystem->setWritable (&missing, true));
	EXPECT_TRUE (nativeFileSystem->isAvailable ());
}

TEST_F (NativeFileSystem, SetCurrentFolderMovesRelativePaths)
{
	std::filesystem::create_directory (host ("sub"));
	writeFile ("sub/here.txt", "x");
	// The current folder belongs to the whole process, so it is kept here and set back with the
	// system call in the last line.
	std::u16string before = [] {
		char16 buffer[MAX_PATH];
		DWORD length = GetCurrentDirectoryW (MAX_PATH, buffer);
		return std::u16string (buffer, length);
	} ();
	FNPath folder (win ().c_str (), FPath::kFolder);
	ASSERT_TRUE (nativeFileSystem->setCurrentFolder (&folder));
	// Has no drive and no root, so it can be found only if it is resolved against the folder just
	// set.
	FNPath relative (u"sub\\here.txt", FPath::kFile);
	EXPECT_TRUE (nativeFileSystem->exists (&relative));
	FNPath missing (win ("missing").c_str (), FPath::kFolder);
	EXPECT_FALSE (nativeFileSystem->setCurrentFolder (&missing));
	SetCurrentDirectoryW (before.c_str ());
}

//------------------------------------------------------------------------------
// Mounted volumes

TEST (FNFileSystem, NothingIsMountedAtFirst)
{
	CmLinkedList list;
	list.ownership = 1;
	// True means that the listing was carried out, not that it found something: the list stays
	// empty.
	EXPECT_TRUE (nativeFileSystem->listVolumes (&list, kDriveMounted));
	EXPECT_TRUE (list.isEmpty ());
	// Looks like a path into a mounted volume, but nothing is mounted under that name, so it is
	// treated as an ordinary path that does not exist.
	FNPath virtualLooking (u"archive:\\\\Library\\x.wav", FPath::kFile);
	EXPECT_FALSE (nativeFileSystem->isComponentPath (&virtualLooking));
	EXPECT_TRUE (nativeFileSystem->isNonContainerPath (&virtualLooking));
	EXPECT_FALSE (nativeFileSystem->exists (&virtualLooking));
}

} // namespace
