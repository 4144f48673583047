/*
 * Tests an archive that packs a folder tree into one file and serves its entries as streams.
 * Before a test runs, the fixture builds an archive of two small text files in a temporary folder,
 * closes the builder and opens the result through a second object. The tests then find, read,
 * write, delete, rename and extract entries by path, and check where a changed entry is kept until
 * a save. Two of them switch the process-wide application data and temporary folders before
 * opening an archive of their own, and put the folders back once it is released.
 */
#include <windows.h>
#include <shlobj.h>

#include "tempfolder.h"

#include "base/fwidechar.h"

#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "graphed/gtree.h"
#include "storage/ffilearchivenode.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <winposix/testing.h>

#include <sys/stat.h>
#endif

namespace {

struct FileArchiveTest: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("src/Sub"));
		writeFile ("src/one.txt", "first");
		writeFile ("src/Sub/two.txt", "second");
		FNPath target (win ("a.zrf").c_str (), FPath::kFile);
		FNPath source (win ("src").c_str (), FPath::kFolder);
		// With false the holder takes over the reference from new instead of adding one.
		TRefHolder<FResourceArchive> builder (new FResourceArchive (&target), false);
		ASSERT_TRUE (builder->createFromFolder (&source, FResourceArchive::kIncludeSubfolders, nullptr, nullptr));
		// The builder lets go of the file before a second object opens the same path.
		builder->close ();
		archive = new FResourceArchive (&target);
		ASSERT_TRUE (archive->open ());
	}
	void TearDown () override
	{
		// The archive goes before the folder that holds its file is torn down. It is still null
		// when an assertion in SetUp failed early, since gtest runs TearDown even then.
		if (archive)
			archive->release ();
		TempFolder::TearDown ();
	}

	std::string read (const char16* entry, int32 mode = kOpenRead)
	{
		FPath entryPath (entry, FPath::kFile);
		FStream* stream = archive->openStream (&entryPath, mode, nullptr);
		if (!stream)
			return "<none>";
		std::string bytes;
		char buffer[256];
		int64 n;
		while ((n = stream->readRaw (buffer, sizeof buffer)) > 0)
			bytes.append (buffer, size_t (n));
		archive->closeStream (stream);
		return bytes;
	}

	FResourceArchive* archive = nullptr;
};

}  // namespace

TEST_F (FileArchiveTest, NodesAreFoundIgnoringCaseAndBlanks)
{
	FPath upper (u"\\SUB\\TWO.TXT", FPath::kFile);
	FPath blanks (u"\\ Sub \\two.txt", FPath::kFile);
	FPath onlySeparators (u"\\\\", FPath::kFolder);
	FPath missing (u"\\Sub\\three.txt", FPath::kFile);
	EXPECT_NE (archive->findNode (&upper), nullptr);
	// Both spellings must lead to the very same node object.
	EXPECT_EQ (archive->findNode (&blanks), archive->findNode (&upper));
	// A path of separators alone names no entry, so it gives the root rather than null.
	EXPECT_EQ (archive->findNode (&onlySeparators), archive->getRoot ());
	EXPECT_EQ (archive->findNode (&missing), nullptr);
	EXPECT_EQ (read (u"sub\\two.txt"), "second");
	EXPECT_EQ (archive->getFileSize (&upper), 6);
}

TEST_F (FileArchiveTest, WritingCopiesTheEntryToTheCache)
{
	FPath entry (u"one.txt", FPath::kFile);
	FStream* stream = archive->openStream (&entry, kOpenRead | kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	// With write access the entry is served from a real file. That file must already hold the old
	// five bytes, which the next read checks.
	EXPECT_TRUE (stream->isKindOf ("FFileStream"));
	char old[5] = {};
	EXPECT_EQ (stream->readRaw (old, 5), 5);
	EXPECT_EQ (std::string (old, 5), "first");
	// Without going back, the new bytes would follow the old ones and give "firstFIRST".
	stream->seek (0, FStreamer::kSeekSet);
	stream->writeRaw ("FIRST", 5);
	archive->closeStream (stream);
	// Closing the stream leaves the entry marked as changed, and reads now get the new bytes
	// although the archive file still holds the old ones.
	EXPECT_TRUE (archive->findNode (&entry)->hasFlag (FFileArchiveNode::kNodeChanged));
	EXPECT_EQ (read (u"one.txt"), "FIRST");
	// The stored data is untouched until a save.
	EXPECT_NE (readFile ("a.zrf").find ("first"), std::string::npos);
	ASSERT_TRUE (archive->save (0, nullptr, nullptr));
	EXPECT_EQ (read (u"one.txt"), "FIRST");
}

// The cache of entries being written is in the user's own folder, never in
// the shared temporary folder.
TEST_F (FileArchiveTest, TheCacheIsInTheUsersOwnFolder)
{
	std::filesystem::create_directories (host ("data"));
	std::filesystem::create_directories (host ("temp"));
	// Both getters return references to process-wide paths, so copies are kept here and written
	// back at the end.
	FNPath savedData = getApplicationDataFolder (), savedTemporary = getTemporaryFolder ();
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getTemporaryFolder () = FNPath (win ("temp").c_str (), FPath::kFolder);
	FNPath target (win ("a.zrf").c_str (), FPath::kFile);
	TRefHolder<FResourceArchive> own (new FResourceArchive (&target), false);
	ASSERT_TRUE (own->open ());
	FPath entry (u"one.txt", FPath::kFile);
	FStream* stream = own->openStream (&entry, kOpenRead | kOpenWrite, nullptr);
	// A fatal assertion would return here and skip putting the folders back.
	EXPECT_NE (stream, nullptr);
	if (stream)
	{
		stream->writeRaw ("FIRST", 5);
		own->closeStream (stream);
	}
	int inData = 0;
	// The layout below the data folder is not assumed: a file at whatever depth counts if its
	// content is "FIRST". The path is made relative to the fixture's root because readFile takes
	// such names.
	for (auto& e : std::filesystem::recursive_directory_iterator (host ("data")))
		inData += e.is_regular_file () && readFile (std::filesystem::relative (e.path (), root).string ()) == "FIRST";
	EXPECT_EQ (inData, 1);
	EXPECT_TRUE (std::filesystem::is_empty (host ("temp")));
	// The archive is dropped while the test's folders are still set, so its destruction does not
	// run with the restored ones.
	own.adopt (nullptr);
	getApplicationDataFolder () = savedData;
	getTemporaryFolder () = savedTemporary;
}

// Where no program set an application data folder, the cache is in the
// user's own local application data, in a folder of the user's alone; still
// never in the shared temporary folder.
TEST_F (FileArchiveTest, WithoutApplicationDataTheCacheIsInTheUsersLocalData)
{
#ifndef _WIN32
	std::filesystem::create_directories (host ("home"));
	// Special folders are redirected below the test's own folder, so the real home folder is not
	// touched; the null at the end undoes this.
	winposix::testing::setSpecialFolderRoot (host ("home").c_str ());
#endif
	std::filesystem::create_directories (host ("temp"));
	FNPath savedData = getApplicationDataFolder (), savedTemporary = getTemporaryFolder ();
	getApplicationDataFolder () = FNPath (FPath::kFolder);
	getTemporaryFolder () = FNPath (win ("temp").c_str (), FPath::kFolder);
	char16 known[MAX_PATH] = {};
	// The last argument asks for the folder to be created when it does not exist.
	ASSERT_TRUE (SHGetSpecialFolderPathW (nullptr, asWCHAR (known), CSIDL_LOCAL_APPDATA, TRUE));
#ifdef _WIN32
	std::filesystem::path cache = std::filesystem::path (asWCHAR (known)) / "~Cache";
#else
	// Z:\tmp\... is /tmp/...
	std::string posix;
	// Starting two characters in drops the drive letter and colon. The cast narrows a character to
	// one byte, which is right only for ASCII paths.
	for (const char16* c = known + 2; *c; ++c)
		posix += *c == u'\\' ? '/' : static_cast<char> (*c);
	std::filesystem::path cache = std::filesystem::path (posix) / "~Cache";
#endif
	FNPath target (win ("a.zrf").c_str (), FPath::kFile);
	TRefHolder<FResourceArchive> own (new FResourceArchive (&target), false);
	ASSERT_TRUE (own->open ());
	FPath entry (u"one.txt", FPath::kFile);
	FStream* stream = own->openStream (&entry, kOpenRead | kOpenWrite, nullptr);
	EXPECT_NE (stream, nullptr);
	if (stream)
	{
		stream->writeRaw ("FIRST", 5);
		own->closeStream (stream);
	}
	int inCache = 0;
	std::error_code ignored;
	// With an error code a missing cache folder gives an empty range instead of an exception, and
	// the count of 0 then fails the test.
	for (auto& e : std::filesystem::recursive_directory_iterator (cache, ignored))
		inCache += e.is_regular_file () && e.path ().filename () == "one.txt";
	EXPECT_EQ (inCache, 1);
	EXPECT_TRUE (std::filesystem::is_empty (host ("temp")));
#ifndef _WIN32
	struct stat st = {};
	ASSERT_EQ (stat (cache.c_str (), &st), 0);
	// The mask keeps the permission bits of group and others: mode 0700 gives 0, while 0755 would
	// give 055.
	EXPECT_EQ (st.st_mode & 077, 0u) << "the cache folder is open to others";
#endif
	own.adopt (nullptr);
	getApplicationDataFolder () = savedData;
	getTemporaryFolder () = savedTemporary;
#ifdef _WIN32
	// Here the cache is outside the temporary folder, so the test has to remove it itself.
	std::filesystem::remove_all (cache, ignored);
#else
	winposix::testing::setSpecialFolderRoot (nullptr);
#endif
}

TEST_F (FileArchiveTest, DeletedEntriesAreGoneButStillListed)
{
	FPath entry (u"one.txt", FPath::kFile);
	ASSERT_TRUE (archive->deleteFile (&entry));
	EXPECT_FALSE (archive->exists (&entry));
	EXPECT_EQ (read (u"one.txt"), "<none>");
	FPath rootPath (u"\\", FPath::kFolder);
	FFileIterator* iterator = archive->createIterator (&rootPath, 0);
	ASSERT_NE (iterator, nullptr);
	// An iterator starts before its first entry; next must be called once before current has
	// something to give.
	EXPECT_EQ (iterator->current (), nullptr);
	int listed = 0;
	while (iterator->next ())
		listed++;
	// The two are the deleted one.txt and the folder Sub. The file inside Sub is not counted, so
	// the listing stays at one level.
	EXPECT_EQ (listed, 2);
	iterator->release ();
}

TEST_F (FileArchiveTest, ExtractsFilesAndFolders)
{
	std::filesystem::create_directories (host ("out"));
	FNPath out (win ("out").c_str (), FPath::kFolder);
	ASSERT_TRUE (archive->extractAll (&out, nullptr));
	EXPECT_EQ (readFile ("out/one.txt"), "first");
	EXPECT_EQ (readFile ("out/Sub/two.txt"), "second");

	std::filesystem::create_directories (host ("out2"));
	FNPath out2 (win ("out2").c_str (), FPath::kFolder);
	FPath sub (u"\\Sub", FPath::kFolder);
	ASSERT_TRUE (archive->extractFolder (&sub, &out2, nullptr));
	// The folder itself is made below the target, not just its contents.
	EXPECT_EQ (readFile ("out2/Sub/two.txt"), "second");
}

TEST_F (FileArchiveTest, NamesNeverLeaveTheCacheFolder)
{
	FPath escape (u"\\..\\..\\evil.txt", FPath::kFile);
	EXPECT_EQ (archive->createFile (&escape, kOpenWrite, nullptr), nullptr);
	// This name has no separator, yet on Windows it means a file in the current folder of drive C.
	FPath drive (u"C:evil.txt", FPath::kFile);
	EXPECT_EQ (archive->createFile (&drive, kOpenWrite, nullptr), nullptr);
	FPath entry (u"one.txt", FPath::kFile);
	EXPECT_FALSE (archive->rename (&entry, u"..\\x.txt"));
	EXPECT_FALSE (archive->rename (&entry, u".."));
	EXPECT_TRUE (archive->rename (&entry, u"renamed.txt"));
	EXPECT_EQ (read (u"renamed.txt"), "first");
	// The refused names are the parent, the folder itself, a part with either separator, a drive
	// and the empty name.
	for (const char16* name : {u"..", u".", u"a\\b", u"a/b", u"c:", u""})
		EXPECT_FALSE (isSafeArchiveName (name));
	EXPECT_TRUE (isSafeArchiveName (u"caf\u00E9 1.txt"));
}

TEST_F (FileArchiveTest, AnArchiveOverAStreamKeepsItsStream)
{
	std::string bytes = readFile ("a.zrf");
	auto* memory = new FMemoryStream;
	memory->writeRaw (bytes.data (), int64 (bytes.size ()));
	TRefHolder<FResourceArchive> overStream (new FResourceArchive (memory), false);
	// The test gives up its reference before the archive reads, so the archive must hold one of
	// its own.
	memory->release ();
	ASSERT_TRUE (overStream->open ());
	FPath entry (u"Sub\\two.txt", FPath::kFile);
	FStream* stream = overStream->openStream (&entry, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (overStream->getSize (stream), 6);
	overStream->closeStream (stream);
	overStream->close ();
	// Closing does not end an archive made over a stream, and opening it once more still succeeds.
	EXPECT_TRUE (overStream->isOpen ());
	EXPECT_TRUE (overStream->open ());
}

TEST_F (FileArchiveTest, TheTreeModelHoldsTheRoot)
{
	GTree* tree = archive->getTree ();
	ASSERT_NE (tree, nullptr);
	ASSERT_NE (tree->getRoot (), nullptr);
	EXPECT_EQ (tree->getRoot ()->getDataObject (), archive->getRoot ());
	EXPECT_EQ (tree->getTreeFlags (), 4);
	// The tree is made once and kept: a second call gives the same object.
	EXPECT_EQ (archive->getTree (), tree);
	archive->close ();
	// Closing drops the tree, so the pointer fetched above must not be used from here on.
	EXPECT_EQ (archive->getTree (), nullptr);
}
