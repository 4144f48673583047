/*
 * Tests the resource archive: building one from a folder, opening, reading, changing and saving
 * it, and refusing damaged files. Some tests build an archive with the class and check its raw
 * bytes; others put the bytes together by hand with u32, record32 and trailer1 and open the
 * result. The layout used is a text header, the entry data, a directory of records and a trailer
 * that ends in a four-character tag. Tests of saving compare the file before and after a failure
 * and count the files in the folder, since a change must either take effect as a whole or leave
 * the old archive alone.
 */
#include "../gui/dialogs/alertrecorder.h"
#include "savefaults.h"
#include "tempfolder.h"

#include "base/fcompressionstream.h"
#include "base/fcomponentregistry.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "base/fzlibengine.h"
#include "base/fstring.h"
#include "storage/ffilearchivenode.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fresourcearchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ResourceArchiveTest: TempFolder
{
	// An archive's cache goes to the temporary folder, which start-up fills:
	// the test's own, not the current folder.
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("temp"));
		// getTemporaryFolder returns a reference to a path shared by the whole program, so the old
		// path is kept and put back in TearDown. Without that, later tests would use a folder of
		// this test.
		savedTemporary = getTemporaryFolder ();
		getTemporaryFolder () = FNPath (win ("temp").c_str (), FPath::kFolder);
	}
	void TearDown () override
	{
		getTemporaryFolder () = savedTemporary;
		TempFolder::TearDown ();
	}

	FNPath path (const std::string& relative, FPath::PathType type = FPath::kFile) const
	{
		return FNPath (win (relative).c_str (), type);
	}

	// Builds an archive of the folder "src" into name.
	bool build (const std::string& name, int32 options, const FUID* engine = nullptr)
	{
		// Two forms of a path are in use: win gives the text for the program's own path classes,
		// host the one for std::filesystem.
		FNPath target = path (name);
		FNPath source = path ("src", FPath::kFolder);
		TRefHolder<FResourceArchive> archive (new FResourceArchive (&target), false);
		// Closing is part of building, so its result counts too: an archive that could not be
		// finished is a failed build.
		return archive->createFromFolder (&source, options, nullptr, engine) && archive->close ();
	}

	TRefHolder<FResourceArchive> openArchive (const std::string& name)
	{
		FNPath target = path (name);
		TRefHolder<FResourceArchive> archive (new FResourceArchive (&target), false);
		// EXPECT, because ASSERT can be used only in functions that return nothing. After a
		// failure the archive is still returned, unopened.
		EXPECT_TRUE (archive->open ());
		return archive;
	}

	static std::string readEntry (FFileArchive* archive, const char16* entry)
	{
		FPath entryPath (entry, FPath::kFile);
		FStream* stream = archive->openStream (&entryPath, kOpenRead, nullptr);
		if (!stream)
			return "<none>";
		std::string bytes;
		char buffer[4096];
		int64 n;
		while ((n = stream->readRaw (buffer, sizeof buffer)) > 0)
			bytes.append (buffer, size_t (n));
		archive->closeStream (stream);
		return bytes;
	}

	void makeSource ()
	{
		std::filesystem::create_directories (host ("src/a"));
		writeFile ("src/top.txt", "top level");
		writeFile ("src/a/b.txt", "inside a");
	}

	FNPath savedTemporary {FPath::kFolder};
};

// An engine installed for the test only.
struct WithZlib
{
	WithZlib () { FZlibEngine::registerComponent (); }
	~WithZlib () { FZlibEngine::unregisterComponent (); }
};

// Lowest byte first, whatever the byte order of the machine: 0x0102 becomes 02 01 00 00.
std::string u32 (uint32 v)
{
	std::string s (4, 0);
	for (int i = 0; i < 4; i++)
		s[i] = char (v >> (8 * i));
	return s;
}

// A directory record with 32-bit fields: kind, offset from the start of the file, size, then the
// name and a zero byte. It takes 13 bytes plus the name, so "h.txt" makes 18.
std::string record32 (uint32 kind, int32 offset, int32 size, const std::string& name)
{
	return u32 (kind) + u32 (offset) + u32 (size) + name + std::string (1, 0);
}

// The 16 bytes at the end of a version 1 file: size of the directory in bytes, number of records,
// length of this trailer, tag. The directory lies directly before it.
std::string trailer1 (size_t directory, uint32 count)
{
	return u32 (uint32 (directory)) + u32 (count) + u32 (16) + "ZRFF";
}

// 23 characters and the line end make 25 bytes, so the first entry's data starts at offset 25. The
// handmade records below use that number.
const std::string kHeaderText = "Zelmorith Resource File\r\n";

}  // namespace

TEST_F (ResourceArchiveTest, AnEmptyFolderMakesA41ByteArchive)
{
	std::filesystem::create_directories (host ("src"));
	ASSERT_TRUE (build ("empty.zrf", FResourceArchive::kIncludeSubfolders));
	std::string bytes = readFile ("empty.zrf");
	// Header and trailer alone, 25 + 16 = 41 bytes: without entries there is neither data nor a
	// directory.
	EXPECT_EQ (bytes, kHeaderText + trailer1 (0, 0));
	EXPECT_EQ (bytes.size (), 41u);
	auto archive = openArchive ("empty.zrf");
	EXPECT_EQ (archive->getRoot ()->countEntries (true, true, nullptr), 0);
}

TEST_F (ResourceArchiveTest, NestedEntriesRoundTripWithAClosingRecord)
{
	makeSource ();
	ASSERT_TRUE (build ("nested.zrf", FResourceArchive::kIncludeSubfolders));
	// Seen from the end of the file, the trailer's fields start at 16 (directory size), 12 (record
	// count), 8 (trailer length) and 4 (tag).
	std::string bytes = readFile ("nested.zrf");
	// Four records: top.txt, folder a, b.txt, "..", whatever order the folder listing gives.
	EXPECT_EQ (bytes.substr (bytes.size () - 12, 4), u32 (4));
	EXPECT_EQ (bytes.substr (bytes.size () - 4), "ZRFF");

	auto archive = openArchive ("nested.zrf");
	// A lookup ignores letter case and accepts a path with or without a separator in front.
	EXPECT_EQ (readEntry (archive, u"\\A\\B.TXT"), "inside a");
	EXPECT_EQ (readEntry (archive, u"top.txt"), "top level");
	EXPECT_EQ (readEntry (archive, u"\\a\\missing"), "<none>");
}

TEST_F (ResourceArchiveTest, NonAsciiNamesAreStoredAsMarkedUtf8)
{
	std::filesystem::create_directories (host ("src"));
	// Named through a wide path: Windows takes a narrow one in its ANSI code page.
	std::ofstream (std::filesystem::path (host ("src")) / std::filesystem::path (u"caf\u00E9.txt"), std::ios::binary) << "coffee";
	ASSERT_TRUE (build ("names.zrf", 0));
	std::string bytes = readFile ("names.zrf");
	// The name is preceded by the UTF-8 byte order mark. The literal is split after it because the
	// c of "caf" is a hexadecimal digit and would be read as part of the last escape.
	EXPECT_NE (bytes.find ("\xEF\xBB\xBF" "caf\xC3\xA9.txt"), std::string::npos);
	auto archive = openArchive ("names.zrf");
	EXPECT_EQ (readEntry (archive, u"caf\u00E9.txt"), "coffee");
}

TEST_F (ResourceArchiveTest, LongNamesAreCutTo255Characters)
{
	std::string longName (300, 'n');
	// One byte of data at offset 25 and a name of 300 characters, longer than the class keeps. The
	// file still has to open, with the name shortened.
	std::string directory = record32 (2 | 8, 25, 1, longName);
	writeFile ("long.zrf", kHeaderText + "x" + directory + trailer1 (directory.size (), 1));
	// The data byte sits at 25, so the directory starts at 26.
	auto archive = openArchive ("long.zrf");
	ASSERT_NE (archive->getRoot (), nullptr);
	auto* entry = static_cast<FFileArchiveNode*> (archive->getRoot ()->getChildren ().getFirst ());
	ASSERT_NE (entry, nullptr);
	String name;
	entry->getName (name);
	EXPECT_EQ (name.length (), 255);
}

TEST_F (ResourceArchiveTest, ReadsAllThreeVersions)
{
	std::string data = "hello";
	// Version 1.
	std::string dir1 = record32 (2, 25, 5, "h.txt");
	writeFile ("v1.zrf", kHeaderText + data + dir1 + trailer1 (dir1.size (), 1));
	// Version 2: same records, a class ID field of zeros means no engine.
	std::string v2 = kHeaderText + data + dir1 + std::string (32, '\0') + u32 (uint32 (dir1.size ())) + u32 (1) +
	                 u32 (48) + "ZRF2";
	writeFile ("v2.zrf", v2);
	// Version 3: 64-bit offsets and sizes.
	std::string dir3 = u32 (2) + u32 (25) + u32 (0) + u32 (5) + u32 (0) + "h.txt" + std::string (1, 0);
	std::string v3 = kHeaderText + data + dir3 + std::string (32, '\0') + u32 (uint32 (dir3.size ())) + u32 (1) +
	                 u32 (48) + "ZRF3";
	writeFile ("v3.zrf", v3);
	for (const char* name : {"v1.zrf", "v2.zrf", "v3.zrf"})
	{
		SCOPED_TRACE (name);
		auto archive = openArchive (name);
		EXPECT_EQ (readEntry (archive, u"h.txt"), "hello");
		EXPECT_EQ (archive->getCompressionEngine (), nullptr);
	}
}

TEST_F (ResourceArchiveTest, VersionTwoIsOnlyRead)
{
	std::string dir = record32 (2, 25, 5, "h.txt");
	writeFile ("v2.zrf", kHeaderText + "hello" + dir + std::string (32, '\0') + u32 (uint32 (dir.size ())) + u32 (1) +
	                         u32 (48) + "ZRF2");
	auto archive = openArchive ("v2.zrf");
	FPath entry (u"h.txt", FPath::kFile);
	// createFile on an existing name replaces that entry's content. The stream is closed before
	// the save, which then writes the new bytes.
	FStream* out = archive->createFile (&entry, kOpenWrite, nullptr);
	ASSERT_NE (out, nullptr);
	out->writeRaw ("changed", 7);
	archive->closeStream (out);
	ASSERT_TRUE (archive->save (0, nullptr, nullptr));
	std::string bytes = readFile ("v2.zrf");
	// Without an engine the save writes the version 1 tag, whatever version was opened. The same
	// object then reads from the saved archive without being opened again.
	EXPECT_EQ (bytes.substr (bytes.size () - 4), "ZRFF");
	EXPECT_EQ (readEntry (archive, u"h.txt"), "changed");
}

TEST_F (ResourceArchiveTest, AMissingEngineIsReported)
{
	makeSource ();
	WithZlib zlib;
	ASSERT_TRUE (build ("packed.zrf", FResourceArchive::kIncludeSubfolders | FResourceArchive::kCompress, &FZlibEngine::cid));
	std::string bytes = readFile ("packed.zrf");
	EXPECT_EQ (bytes.substr (bytes.size () - 4), "ZRF3");
	{
		// This archive lives in a block of its own, so it is gone before the engine it uses is
		// unregistered.
		auto archive = openArchive ("packed.zrf");
		EXPECT_NE (archive->getCompressionEngine (), nullptr);
		EXPECT_EQ (readEntry (archive, u"a\\b.txt"), "inside a");
	}
	FZlibEngine::unregisterComponent ();
	FNPath target = path ("packed.zrf");
	AlertWorld alerts;
	TRefHolder<FResourceArchive> archive (new FResourceArchive (&target), false);
	EXPECT_FALSE (archive->open ());
	ASSERT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (alerts.shown ()[0], u"Resource File Error: Compression not supported!");

	// With the errors switched off the user hears nothing.
	FFileArchive::setShowErrors (false);
	TRefHolder<FResourceArchive> quiet (new FResourceArchive (&target), false);
	EXPECT_FALSE (quiet->open ());
	FFileArchive::setShowErrors (true);
	// Still the one alert of the first attempt.
	EXPECT_EQ (alerts.shown ().size (), 1u);
}

TEST_F (ResourceArchiveTest, ReplacingEntryDataMovesLaterData)
{
	std::filesystem::create_directories (host ("src"));
	writeFile ("src/1.txt", std::string (100, '1'));
	writeFile ("src/2.txt", std::string (100000, '2'));
	writeFile ("src/3.txt", std::string (300, '3'));
	ASSERT_TRUE (build ("r.zrf", 0));
	size_t before = readFile ("r.zrf").size ();
	FNPath archivePath = path ("r.zrf");

	// The new data is much larger, then smaller, then as large as the original, so the data behind
	// it moves in both directions.
	for (size_t size : {size_t (200000), size_t (10), size_t (100)})
	{
		SCOPED_TRACE (size);
		std::string content (size, 'x');
		// A first character that differs from the rest reveals content that is shifted by a byte.
		content[0] = 'X';
		writeFile ("new.txt", content);
		FNPath source = path ("new.txt");
		FPath entry (u"1.txt", FPath::kFile);
		ASSERT_TRUE (FResourceArchive::replaceEntryData (&archivePath, &entry, &source));
		// Only 1.txt changes its size, from 100 at first: with 10 bytes the file is 90 shorter
		// than before. This holds in each round, because the round before has no effect on the
		// other entries.
		EXPECT_EQ (readFile ("r.zrf").size (), before + size - 100);
		auto archive = openArchive ("r.zrf");
		EXPECT_EQ (readEntry (archive, u"1.txt"), content);
		EXPECT_EQ (readEntry (archive, u"2.txt"), std::string (100000, '2'));
		EXPECT_EQ (readEntry (archive, u"3.txt"), std::string (300, '3'));
	}
}

TEST_F (ResourceArchiveTest, EachFailedStepOfReplacingEntryDataKeepsTheArchive)
{
	std::filesystem::create_directories (host ("src"));
	writeFile ("src/1.txt", std::string (100, '1'));
	writeFile ("src/2.txt", std::string (100000, '2'));
	ASSERT_TRUE (build ("r.zrf", 0));
	writeFile ("new.txt", std::string (300, 'x'));
	FNPath archivePath = path ("r.zrf");
	FNPath source = path ("new.txt");
	FPath entry (u"1.txt", FPath::kFile);
	// The result is a text that lists what went wrong, so empty means passed. The reads afterwards
	// show that the replacement did take effect in the end.
	std::string problems = savefaults::failEachStep (host ("r.zrf"), win ("r.zrf"), true, [&] {
		return FResourceArchive::replaceEntryData (&archivePath, &entry, &source);
	}, true);
	EXPECT_EQ (problems, "");
	auto archive = openArchive ("r.zrf");
	EXPECT_EQ (readEntry (archive, u"1.txt"), std::string (300, 'x'));
	EXPECT_EQ (readEntry (archive, u"2.txt"), std::string (100000, '2'));
}

TEST_F (ResourceArchiveTest, EmptyFilesAndEmptyFoldersAreLeftOut)
{
	// The folder contains nothing but a file of zero bytes. As that file is left out, the folder
	// ends up empty and the option decides about it.
	std::filesystem::create_directories (host ("src/only-empty"));
	writeFile ("src/only-empty/zero.txt", "");
	writeFile ("src/x.txt", "x");
	ASSERT_TRUE (build ("keep.zrf", FResourceArchive::kIncludeSubfolders));
	ASSERT_TRUE (build ("drop.zrf", FResourceArchive::kIncludeSubfolders | FResourceArchive::kDropEmptyFolders));
	auto keep = openArchive ("keep.zrf");
	auto drop = openArchive ("drop.zrf");
	// Two entries, the folder and x.txt. With kDropEmptyFolders only x.txt remains.
	EXPECT_EQ (keep->getRoot ()->countEntries (true, true, nullptr), 2);
	EXPECT_EQ (drop->getRoot ()->countEntries (true, true, nullptr), 1);
}

TEST_F (ResourceArchiveTest, SavingLeavesRemovedEntriesOut)
{
	makeSource ();
	ASSERT_TRUE (build ("s.zrf", FResourceArchive::kIncludeSubfolders));
	auto archive = openArchive ("s.zrf");
	FPath gone (u"top.txt", FPath::kFile);
	ASSERT_TRUE (archive->deleteFile (&gone));
	ASSERT_TRUE (archive->save (0, nullptr, nullptr));
	EXPECT_EQ (readEntry (archive, u"top.txt"), "<none>");
	EXPECT_EQ (readEntry (archive, u"a\\b.txt"), "inside a");
	// No temporary file stays behind.
	int files = 0;
	// The iterator does not go into subfolders, and src and temp are no regular files, so the
	// archive itself is the one file expected.
	for (auto& e : std::filesystem::directory_iterator (root))
		files += e.is_regular_file ();
	EXPECT_EQ (files, 1);
}

// Only a compressed entry of the archive itself (a compression stream over a
// window of the archive) answers its uncompressed size.
TEST_F (ResourceArchiveTest, TheSizeOfACompressedStreamIsKnownOnlyForItsOwnEntries)
{
	std::filesystem::create_directories (host ("src"));
	writeFile ("src/big.txt", std::string (20000, 'z'));
	WithZlib zlib;
	ASSERT_TRUE (build ("packed.zrf", FResourceArchive::kCompress, &FZlibEngine::cid));
	auto archive = openArchive ("packed.zrf");
	FPath entry (u"big.txt", FPath::kFile);
	FStream* stream = archive->openStream (&entry, kOpenRead, nullptr);
	ASSERT_NE (stream, nullptr);
	ASSERT_TRUE (stream->isKindOf ("FCompressionStream"));
	EXPECT_EQ (archive->getSize (stream), 20000);
	archive->closeStream (stream);

	// A compression stream over memory, which the archive did not open. getSize has to answer 0
	// and not the 1000 given here.
	TRefHolder<FMemoryStream> memory (new FMemoryStream, false);
	TRefHolder<FCompressionStream> stray (new FCompressionStream (memory, nullptr), false);
	ASSERT_TRUE (stray->startDecompression (1000));
	EXPECT_EQ (archive->getSize (stray), 0);
}

// Saving names each file it adds in the progress text.
TEST_F (ResourceArchiveTest, SavingShowsEachFileItAdds)
{
	struct Texts: ProgressReporter
	{
		// The text is copied into a string, so the list does not depend on how long the caller's
		// pointer stays valid.
		void setText (const char16* text) override { seen.push_back (text); }
		std::vector<std::u16string> seen;
	} progress;
	makeSource ();
	ASSERT_TRUE (build ("p.zrf", FResourceArchive::kIncludeSubfolders));
	auto archive = openArchive ("p.zrf");
	ASSERT_TRUE (archive->save (0, &progress, nullptr));
	std::vector<std::u16string> adding;
	// rfind with position 0 looks only at the start of the text, which makes it a test for the
	// prefix. Other progress texts are skipped.
	for (const std::u16string& text : progress.seen)
		if (text.rfind (u"Adding File: ", 0) == 0)
			adding.push_back (text);
	// The order of the entries follows the folder listing and is not fixed, so both sides are
	// compared sorted.
	std::sort (adding.begin (), adding.end ());
	EXPECT_EQ (adding, (std::vector<std::u16string> {u"Adding File: b.txt...", u"Adding File: top.txt..."}));
}

TEST_F (ResourceArchiveTest, AFailedSaveKeepsTheOldArchive)
{
	makeSource ();
	ASSERT_TRUE (build ("f.zrf", FResourceArchive::kIncludeSubfolders));
	std::string before = readFile ("f.zrf");
	auto archive = openArchive ("f.zrf");
	FPath entry (u"top.txt", FPath::kFile);
	FNPath missing = path ("does-not-exist.txt");
	// The missing file is accepted here and noticed only when save tries to read it, so the
	// failure comes in the middle of the save.
	ASSERT_TRUE (archive->setEntrySource (&entry, &missing));
	EXPECT_FALSE (archive->save (0, nullptr, nullptr));
	EXPECT_EQ (readFile ("f.zrf"), before);
	int files = 0;
	for (auto& e : std::filesystem::directory_iterator (root))
		files += e.is_regular_file ();
	EXPECT_EQ (files, 1);
}

// A new archive made over an old one is written beside it: the old one stays
// whole until the new one is finished, and an unfinished one never takes the name.
TEST_F (ResourceArchiveTest, CreatingOverAnArchiveKeepsItUntilTheNewOneIsWhole)
{
	makeSource ();
	ASSERT_TRUE (build ("f.zrf", FResourceArchive::kIncludeSubfolders));
	std::string before = readFile ("f.zrf");
	auto countFiles = [&] {
		int files = 0;
		for (auto& e : std::filesystem::directory_iterator (root))
			files += e.is_regular_file ();
		return files;
	};
	FNPath target = path ("f.zrf");
	{
		// Nothing finishes this archive, so close must report failure. The block ends its life
		// before the files are counted, which includes what its destructor does.
		TRefHolder<FResourceArchive> unfinished (new FResourceArchive (&target), false);
		ASSERT_TRUE (unfinished->create (0, nullptr));
		EXPECT_EQ (readFile ("f.zrf"), before) << "while the new one is written";
		EXPECT_FALSE (unfinished->close ());
	}
	EXPECT_EQ (readFile ("f.zrf"), before);
	EXPECT_EQ (countFiles (), 1) << "no temporary left";

	// Without the subfolder the second archive differs from the first, so the comparison shows
	// that it really took the name.
	std::filesystem::remove_all (host ("src/a"));
	ASSERT_TRUE (build ("f.zrf", FResourceArchive::kIncludeSubfolders));
	EXPECT_NE (readFile ("f.zrf"), before);
	EXPECT_EQ (readEntry (openArchive ("f.zrf"), u"top.txt"), "top level");
	EXPECT_EQ (readEntry (openArchive ("f.zrf"), u"a/b.txt"), "<none>");
	EXPECT_EQ (countFiles (), 1);
}

TEST_F (ResourceArchiveTest, EachFailedStepOfASaveKeepsTheOldArchive)
{
	makeSource ();
	ASSERT_TRUE (build ("f.zrf", FResourceArchive::kIncludeSubfolders));
	auto archive = openArchive ("f.zrf");
	// The function is run repeatedly, each time from the change to the save, and its result tells
	// whether the save went through.
	std::string problems = savefaults::failEachStep (host ("f.zrf"), win ("f.zrf"), true, [&] {
		// A failed save opens the archive as it was: the change is made anew.
		FPath entry (u"top.txt", FPath::kFile);
		FStream* out = archive->createFile (&entry, kOpenWrite, nullptr);
		if (!out)
			return false;
		out->writeRaw ("changed", 7);
		archive->closeStream (out);
		return archive->save (0, nullptr, nullptr);
	}, true);
	EXPECT_EQ (problems, "");
	EXPECT_EQ (readEntry (archive, u"top.txt"), "changed");
}

TEST_F (ResourceArchiveTest, HostileFilesAreRefused)
{
	// Each case is a file with one defect, while the remaining fields are made to agree with each
	// other. The text in what names the case in a failure message.
	struct Case
	{
		const char* what;
		std::string bytes;
	};
	std::string dot = record32 (2, 25, 1, "..");
	std::string sep = record32 (2, 25, 1, "..\\evil");
	std::string colon = record32 (2, 25, 1, "C:evil");
	std::string huge = record32 (2, 25, 1, "a");
	std::string deep;
	// None of the 200 folders has a closing record, so each lies inside the one before it.
	for (int i = 0; i < 200; i++)
		deep += record32 (1, 0, 0, "d");
	// Claims 1000 bytes from offset 25 on, while the whole file has 56: 25 header, 1 data, 14
	// directory and 16 trailer.
	std::string past = record32 (2, 25, 1000, "a");
	// The large numbers also probe the arithmetic: a directory of 0x7FFFFFF0 bytes plus the
	// 16-byte trailer gives 0x80000000, one more than a signed 32-bit number holds. In the last
	// case the directory is 14 + 15 bytes long, and its second record closes a folder although
	// none is open.
	Case cases[] = {
	    {"a line feed alone ends the header", "Zelmorith Resource File\n" + std::string (8, 'x') + trailer1 (0, 0)},
	    {"unknown tag", kHeaderText + u32 (0) + u32 (0) + u32 (16) + "ZRFX"},
	    {"file named ..", kHeaderText + "x" + dot + trailer1 (dot.size (), 1)},
	    {"separator in a name", kHeaderText + "x" + sep + trailer1 (sep.size (), 1)},
	    {"colon in a name", kHeaderText + "x" + colon + trailer1 (colon.size (), 1)},
	    {"count beyond the directory", kHeaderText + "x" + huge + trailer1 (huge.size (), 0x7FFFFFFF)},
	    {"directory larger than the file", kHeaderText + "x" + huge + trailer1 (0x7FFFFFF0, 1)},
	    {"nesting too deep", kHeaderText + deep + trailer1 (deep.size (), 200)},
	    {"data past the directory", kHeaderText + "x" + past + trailer1 (past.size (), 1)},
	    {"closing record at the root", kHeaderText + "x" + huge + record32 (9, 0, 0, "..") + trailer1 (huge.size () + 15, 2)},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeFile ("bad.zrf", c.bytes);
		FNPath target = path ("bad.zrf");
		// Created anew in each round and released at its end, before the next case overwrites the
		// same file.
		TRefHolder<FResourceArchive> archive (new FResourceArchive (&target), false);
		EXPECT_FALSE (archive->open ());
	}
}
