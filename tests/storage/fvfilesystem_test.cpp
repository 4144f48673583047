/*
 * Checks a virtual file system that shows a native folder, or a resource archive, under paths of
 * its own that begin with a backslash. Each test mounts the temporary folder or a file in it and
 * works through virtual paths. The tests that change or protect files then look at the disk
 * directly, because a return value alone would not show what happened there.
 */
#include "tempfolder.h"

#include "base/fstring.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"
#include "storage/fvfilesystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Puts f.txt inside the folder to be mounted and outside.txt beside that folder, so a test can
// tell staying below the root from leaving it. Paths for the code under test come from win, those
// for std::filesystem from host.
struct VFileSystemTest: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("root/sub"));
		writeFile ("root/sub/f.txt", "content");
		writeFile ("outside.txt", "secret");
	}
	FNPath folder () const { return FNPath (win ("root").c_str (), FPath::kFolder); }
};

// The path must not be null, as it is used at once.
std::u16string vfsText (FPath* path)
{
	String full;
	path->getFullPath (full);
	return full.text16 ();
}

}  // namespace

TEST_F (VFileSystemTest, MapsVirtualPathsBelowTheRoot)
{
	FNPath rootPath = folder ();
	TRefHolder<FVFileSystem> vfs (new FVFileSystem (&rootPath, false), false);
	ASSERT_TRUE (vfs->isMounted ());
	FPath file (u"\\sub\\f.txt", FPath::kFile);
	TRefHolder<FPath> target (vfs->toTargetPath (&file), false);
	EXPECT_EQ (vfsText (target), win ("root/sub/f.txt"));
	EXPECT_TRUE (vfs->exists (&file));
	// The text "content" is 7 bytes long.
	EXPECT_EQ (vfs->getFileSize (&file), 7);

	FPath sub (u"\\sub", FPath::kFolder);
	FFileIterator* it = vfs->createIterator (&sub, 0);
	ASSERT_NE (it, nullptr);
	// A new iterator stands before its first entry, so current has nothing to give until next is
	// called.
	EXPECT_EQ (it->current (), nullptr);
	FPath* entry = it->next ();
	ASSERT_NE (entry, nullptr);
	EXPECT_EQ (std::u16string (entry->getName ().text16 ()), u"f.txt");
	EXPECT_EQ (std::u16string (entry->getFolder ().text16 ()).find (u"trackloft"), std::u16string::npos);
	it->release ();
}

TEST_F (VFileSystemTest, ReadOnlyRefusesEveryChange)
{
	FNPath rootPath = folder ();
	TRefHolder<FVFileSystem> vfs (new FVFileSystem (&rootPath, false), false);
	vfs->setWriteAccess (false);
	FPath file (u"\\sub\\f.txt", FPath::kFile);
	FPath other (u"\\sub\\g.txt", FPath::kFile);
	FPath newFolder (u"\\made", FPath::kFolder);
	FPath sub (u"\\sub", FPath::kFolder);
	// Refusal shows as null where a stream or copy object would be returned and as false
	// elsewhere. The arguments are otherwise usable, and the disk is checked afterwards for side
	// effects.
	EXPECT_EQ (vfs->createFile (&other, kOpenWrite, nullptr), nullptr);
	EXPECT_FALSE (vfs->deleteFile (&file));
	EXPECT_FALSE (vfs->rename (&file, u"h.txt"));
	EXPECT_FALSE (vfs->move (&file, &other, false));
	EXPECT_FALSE (vfs->createFolder (&newFolder));
	EXPECT_FALSE (vfs->removeFolder (&sub, true));
	// Asking for write access is enough to be refused, even for a file that exists; the same file
	// opens below with kOpenRead alone.
	EXPECT_EQ (vfs->openStream (&file, kOpenRead | kOpenWrite, nullptr), nullptr);
	EXPECT_EQ (vfs->copy (&file, &other, nullptr, nullptr), nullptr);
	EXPECT_EQ (readFile ("root/sub/f.txt"), "content");
	EXPECT_FALSE (fileExists ("root/sub/g.txt"));
	EXPECT_FALSE (fileExists ("root/made"));

	EXPECT_TRUE (vfs->exists (&file));
	FStream* stream = vfs->openStream (&file, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	vfs->closeStream (stream);

	// The same createFolder call now succeeds, which shows that the switch caused the refusal and
	// not the path.
	vfs->setWriteAccess (true);
	EXPECT_TRUE (vfs->createFolder (&newFolder));
	EXPECT_TRUE (fileExists ("root/made"));
}

// A file made over a native folder replaces the one there only when its
// stream is closed; the old text stays while it is written.
TEST_F (VFileSystemTest, AFileMadeOverANativeFolderReplacesTheOldOneWhenClosed)
{
	FNPath rootPath = folder ();
	TRefHolder<FVFileSystem> vfs (new FVFileSystem (&rootPath, false), false);
	FPath file (u"\\sub\\f.txt", FPath::kFile);
	FStream* stream = vfs->createFile (&file, kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (stream->writeRaw ("new text", 8), 8);
	EXPECT_EQ (readFile ("root/sub/f.txt"), "content") << "while it is written";
	EXPECT_TRUE (vfs->closeStream (stream));
	EXPECT_EQ (readFile ("root/sub/f.txt"), "new text");
	// Only f.txt may remain, giving 1; a working file left beside it would make this 2.
	int files = 0;
	for (auto& e : std::filesystem::directory_iterator (host ("root/sub")))
		files += e.is_regular_file ();
	EXPECT_EQ (files, 1) << "no temporary left";

	FPath fresh (u"\\made.txt", FPath::kFile);
	stream = vfs->createFile (&fresh, kOpenWrite, nullptr);
	ASSERT_NE (stream, nullptr);
	// With no older file to keep, the name must stay absent from the disk until the stream is
	// closed.
	EXPECT_FALSE (fileExists ("root/made.txt"));
	stream->writeRaw ("made", 4);
	EXPECT_TRUE (vfs->closeStream (stream));
	EXPECT_EQ (readFile ("root/made.txt"), "made");
}

TEST_F (VFileSystemTest, DotDotNeverLeavesTheRoot)
{
	FNPath rootPath = folder ();
	TRefHolder<FVFileSystem> vfs (new FVFileSystem (&rootPath, false), false);
	// The file this path points at does exist next to the root, so the failures below cannot come
	// from a missing file.
	FPath escape (u"\\..\\outside.txt", FPath::kFile);
	EXPECT_EQ (vfs->toTargetPath (&escape), nullptr);
	EXPECT_FALSE (vfs->exists (&escape));
	EXPECT_EQ (vfs->openStream (&escape, kOpenRead, nullptr), nullptr);
	EXPECT_FALSE (vfs->deleteFile (&escape));
	EXPECT_EQ (readFile ("outside.txt"), "secret");
}

TEST_F (VFileSystemTest, ResourceFilesAreMountedThroughTheirHandler)
{
	registerResourceFileType ();
	FNPath source (win ("root").c_str (), FPath::kFolder);
	FNPath archivePath (win ("pack.zrf").c_str (), FPath::kFile);
	{
		// The inner scope ends the builder before the archive is mounted, so the mount does not
		// meet a file its writer still holds.
		TRefHolder<FResourceArchive> builder (new FResourceArchive (&archivePath), false);
		ASSERT_TRUE (builder->createFromFolder (&source, FResourceArchive::kIncludeSubfolders, nullptr, nullptr));
	}
	FNPath mountPath (win ("pack.zrf").c_str (), FPath::kFile);
	TRefHolder<FVFileSystem> vfs (new FVFileSystem (&mountPath, true), false);
	ASSERT_TRUE (vfs->isMounted ());
	FPath file (u"\\sub\\f.txt", FPath::kFile);
	EXPECT_TRUE (vfs->exists (&file));
	EXPECT_EQ (vfs->getFileSize (&file), 7);

	writeFile ("plain.unknowntype", "x");
	FNPath plain (win ("plain.unknowntype").c_str (), FPath::kFile);
	// A file with an extension nobody registered still gives an object, but one that is not
	// mounted, so callers have to ask isMounted after construction.
	TRefHolder<FVFileSystem> unmounted (new FVFileSystem (&plain, true), false);
	EXPECT_FALSE (unmounted->isMounted ());
}
