/*
 * Runs the file system layer against a real temporary folder: copying, counting entries, error
 * codes and texts, and the listing a component supplies. FileCopy's helpers build the paths and
 * hand them to copyFileBetween, usually with the native file system on both sides. Where a failure
 * has to be forced, TestFileSystem stands in: it rewrites paths, passes calls on to
 * nativeFileSystem and bends a single answer, depending on the switch a test has set.
 * RecordingProgress takes down what a copy reports and can cancel it midway. The switches have to
 * be set before the copy starts, and each test then looks at the disk as well as at the returned
 * pointer.
 */
#include "savefaults.h"
#include "tempfolder.h"

#include "base/ffilestream.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string fsText (const ConstString& text)
{
	return text.text16 ();
}

// Returns the text by value because the String that getFullPath fills ends with this call.
std::u16string fsFull (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// Remembers what a copy reports; can cancel after a number of values.
struct RecordingProgress: ProgressReporter
{
	int begins = 0;
	int ends = 0;
	// Both limits start at -1, a value that a copy does not report, so a reported minimum of 0 can
	// be told from no report.
	int32 minimum = -1;
	int32 maximum = -1;
	std::vector<int32> values;
	std::u16string text;
	// Negative means never cancel. Otherwise it is the number of values let through before the
	// next one cancels.
	int cancelAfterValues = -1;

	void begin () override
	{
		begins++;
		// Each override of begin and end still calls the base, so the reporter goes on working as
		// a normal one while it is being counted.
		ProgressReporter::begin ();
	}
	void end () override
	{
		ends++;
		ProgressReporter::end ();
	}
	void setMinimum (int32 value) override { minimum = value; }
	void setMaximum (int32 value) override { maximum = value; }
	void setValue (int32 value) override
	{
		values.push_back (value);
		// The value is stored before the comparison, so with cancelAfterValues at 1 the opening 0
		// passes (size 1) and the report of 65536 cancels (size 2). Later values would ask for the
		// cancel again.
		if (cancelAfterValues >= 0 && static_cast<int> (values.size ()) > cancelAfterValues)
			requestCancel ();
	}
	// The text is copied into a std::u16string, so newText must not be null and may go away after
	// the call.
	void setText (const char16* newText) override { text = newText; }
};

// A memory stream whose reads fail after a number of good ones.
struct FailingStream: FMemoryStream
{
	// Set this after filling the stream. At 0 the very first read fails.
	int goodReads = 0;
	int64 readRaw (void* buffer, int64 size) override
	{
		// The test looks at the count before lowering it: with 1, the first read sees 1 and goes
		// through, the second sees 0 and answers -1. The count then stays below 1, so every later
		// read fails too.
		if (goodReads-- <= 0)
			return -1;
		return FMemoryStream::readRaw (buffer, size);
	}
};

// The native file system with a folder moved elsewhere and faults a test
// switches on.
struct TestFileSystem: FFileSystem
{
	std::u16string from, to;  // folder prefix to rewrite (empty: none)
	// Makes exists answer true for any path with a text, so a copy gets as far as opening a source
	// that is not there.
	bool claimExistence = false;
	// Negative leaves the streams real. From 0 up, openStream hands out a FailingStream with that
	// many good reads.
	int failingReadsAfter = -1;
	// These two open one end of the copy in the wrong mode, so that the open itself can succeed
	// and the reading or writing fails.
	bool sourceOpenedForWriting = false;
	bool destinationOpenedForReading = false;
	// Negative means ask the disk. Any other value is answered for every path, whatever the file
	// really holds.
	int64 reportedSize = -1;
	// What the FailingStream holds; it has no effect while failingReadsAfter is negative.
	std::string failingContent;

	// Makes a new FNPath that the caller must release, even when nothing is rewritten, so callers
	// treat both cases alike. With from as X:\from and to as X:\to, the path X:\from\one.txt
	// becomes X:\to\one.txt; a path that does not begin with from keeps its text. The path type is
	// carried over, and a path that is no FNPath gives null.
	FNPath* mapped (FPath* path)
	{
		FNPath* native = FNPath::cast (path);
		if (!native)
			return nullptr;
		std::u16string text = fsFull (*native);
		if (!from.empty () && text.compare (0, from.size (), from) == 0)
			text = to + text.substr (from.size ());
		auto* result = new FNPath (text.c_str (), static_cast<FPath::PathType> (native->getType ()));
		return result;
	}

	FStream* createFile (FPath* path, int32 mode, int32* systemError) override
	{
		// The holder is given the reference that comes with mapped's new object and drops it when
		// the call ends; false keeps it from counting one more. The same pattern serves the other
		// overrides.
		TRefHolder<FNPath> native (mapped (path), false);
		return nativeFileSystem->createFile (native, destinationOpenedForReading ? kOpenRead : mode, systemError);
	}
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override
	{
		// Path and mode are ignored here, so the bytes come from failingContent, while exists and
		// getFileSize still ask about the real file. A test therefore needs a source on disk as
		// well.
		if (failingReadsAfter >= 0)
		{
			auto* stream = new FailingStream;
			stream->writeRaw (failingContent.data (), static_cast<int64> (failingContent.size ()));
			// Writing leaves the position at the end; without the rewind the reads would find
			// nothing to deliver and the fault would not strike in mid-content.
			stream->rewind ();
			stream->goodReads = failingReadsAfter;
			return stream;
		}
		TRefHolder<FNPath> native (mapped (path), false);
		return nativeFileSystem->openStream (native, sourceOpenedForWriting ? kOpenWrite : mode, systemError);
	}
	bool closeStream (FStream* stream) override
	{
		// Streams come from two places and must go back the right way: file streams were opened by
		// nativeFileSystem and are closed there, while a FailingStream was made here and only
		// needs its reference released. A null stream counts as closed.
		if (stream && stream->isKindOf (FFileStream::classID ()))
			return nativeFileSystem->closeStream (stream);
		if (stream)
			stream->release ();
		return true;
	}
	bool deleteFile (FPath* path) override
	{
		// Deleting maps the path just as createFile does, so a failed copy cleans up the file it
		// really made and not the one at the unmapped path.
		TRefHolder<FNPath> native (mapped (path), false);
		return nativeFileSystem->deleteFile (native);
	}
	bool exists (FPath* path) override
	{
		TRefHolder<FNPath> native (mapped (path), false);
		// The real answer comes first; the claim only adds to it, and a path with an empty text is
		// never claimed.
		return nativeFileSystem->exists (native) || (claimExistence && !fsFull (*native).empty ());
	}
	int64 getFileSize (FPath* path) override
	{
		// Lets a file of 70000 bytes pass for one of 5000000000 without filling the disk.
		if (reportedSize >= 0)
			return reportedSize;
		TRefHolder<FNPath> native (mapped (path), false);
		return nativeFileSystem->getFileSize (native);
	}
	FFileIterator* createIterator (FPath* folder, int32 flags) override
	{
		TRefHolder<FNPath> native (mapped (folder), false);
		return nativeFileSystem->createIterator (native, flags);
	}
};

// Gives the copy tests short calls with paths relative to the temporary folder, and keeps each
// path object alive until the test is over.
struct FileCopy: TempFolder
{
	FNPath* path (const std::string& relative)
	{
		// The vector may move its holders when it grows, but the FNPath objects stay where they
		// are, so pointers returned earlier remain good.
		paths.push_back (TRefHolder<FNPath> (new FNPath (win (relative).c_str (), FPath::kFile), false));
		return paths.back ();
	}
	FPath* copy (FFileSystem* fileSystem, const std::string& source, const std::string& destination,
	             ProgressReporter* progress = nullptr, bool overwrite = false, int32* systemError = nullptr)
	{
		// Made before the call so that its address can be compared with the result: a successful
		// copy answers the very object it was given, a failed one null.
		FNPath* destinationPath = path (destination);
		FPath* result = copyFileBetween (fileSystem, path (source), fileSystem, destinationPath, progress, overwrite,
		                                 systemError);
		if (result)
		{
			EXPECT_EQ (result, destinationPath) << "the caller's own destination object";
		}
		return result;
	}

	// Owns what path returns. Callers keep bare pointers and must not release them.
	std::vector<TRefHolder<FNPath>> paths;
};

//------------------------------------------------------------------------------

TEST_F (FileCopy, EachFailedStepOfAnOverwritingCopyKeepsTheOldFile)
{
	std::filesystem::create_directories (host ("from"));
	std::filesystem::create_directories (host ("to"));
	writeFile ("from/new.txt", "the new content, longer than the old");
	writeFile ("to/old.txt", "old content");
	// The action is run with faults placed at its steps, and it reports by its return value
	// whether the copy claims to have succeeded. Old and new content differ in length as well as
	// in text, so neither can pass for the other. An empty result means that no step broke the
	// rule.
	std::string problems = savefaults::failEachStep (host ("to/old.txt"), win ("to/old.txt"), true, [&] {
		return copy (nativeFileSystem, "from/new.txt", "to/old.txt", nullptr, true) != nullptr;
	}, true);
	EXPECT_EQ (problems, "");
	// The file holds the new content at the end, so the copy did go through once no fault stood in
	// its way; a copy that always failed would not pass.
	EXPECT_EQ (readFile ("to/old.txt"), "the new content, longer than the old");
}

// A bare FFileSystem answers false, null or 0 and leaves the output values alone. A derived class
// that does not override an operation, as TestFileSystem does not override rename and move, gives
// these answers.
TEST (FFileSystem, TheBaseRefusesEverything)
{
	FFileSystem fileSystem;
	FNPath path (u"C:\\x", FPath::kFile);
	int32 error = 0;
	EXPECT_EQ (fileSystem.createFile (&path, kOpenWrite, &error), nullptr);
	EXPECT_EQ (fileSystem.openStream (&path, kOpenRead, &error), nullptr);
	EXPECT_FALSE (fileSystem.closeStream (nullptr));
	EXPECT_FALSE (fileSystem.deleteFile (&path));
	EXPECT_FALSE (fileSystem.exists (&path));
	EXPECT_FALSE (fileSystem.rename (&path, u"y"));
	EXPECT_FALSE (fileSystem.move (&path, &path, true));
	EXPECT_EQ (fileSystem.copy (&path, &path, nullptr, &error), nullptr);
	EXPECT_FALSE (fileSystem.createFolder (&path));
	EXPECT_FALSE (fileSystem.setCurrentFolder (&path));
	String name (u"kept");
	EXPECT_FALSE (fileSystem.getVolumeName (&path, name));
	EXPECT_FALSE (fileSystem.removeFolder (&path, true));
	EXPECT_EQ (fileSystem.getSize (nullptr), 0);
	EXPECT_EQ (fileSystem.getFileSize (&path), 0);
	EXPECT_EQ (fileSystem.reservedQuery (&path), 0);
	EXPECT_FALSE (fileSystem.isComponentPath (&path));
	String invalid (u"a:b");
	// The one call here that reports success: with no naming rules in the base, even a name with a
	// colon is accepted, and it comes back unchanged.
	EXPECT_TRUE (fileSystem.makeValidName (invalid, 0, true));
	EXPECT_EQ (fsText (invalid), u"a:b");
	EXPECT_EQ (fileSystem.createIterator (&path, 1), nullptr);
	// Starts at 42 so that a total set to 0 would be noticed, not only one that was added up.
	int64 total = 42;
	EXPECT_EQ (fileSystem.countEntries (&path, true, true, &total), 0);
	EXPECT_EQ (total, 42);
	// The same variable went through createFile, openStream and copy; a refusal by the base leaves
	// no error code behind, so callers have to look at the result.
	EXPECT_EQ (error, 0);
	EXPECT_TRUE (fileSystem.isKindOf ("FFileSystem"));
}

TEST (FFileSystem, ErrorMessages)
{
	// Each code has a fixed text. The last entry, -2999, gets the same text as -2000, including
	// the space after the colon.
	const std::pair<int32, const char16_t*> cases[] = {
	    {0, u"No error occurred."},
	    {-2000, u"An unexpected error occurred. The system's description is: "},
	    {-2001, u"A reading/writing error occurred. This disk is not working normaly."},
	    {-2002, u"The file/folder could not be found at this location."},
	    {-2003, u"This name is too long."},
	    {-2004, u"This disk is full."},
	    {-2005, u"This disk is read only."},
	    {-2006, u"This operation is not allowed."},
	    {-2999, u"An unexpected error occurred. The system's description is: "},
	};
	for (auto [code, message] : cases)
	{
		String text;
		getFileErrorText (code, text);
		EXPECT_EQ (fsText (text), message) << code;
	}
}

//------------------------------------------------------------------------------

struct Counting: TempFolder
{
	// Lays out four files of 3, 5, 7 and 11 bytes and three folders, one of them empty. The tests
	// below depend on these numbers: 8 bytes at the top, 26 in all, 7 entries.
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("sub/deeper"));
		std::filesystem::create_directory (host ("empty"));
		writeFile ("a.txt", "aaa");
		writeFile ("b.txt", "bbbbb");
		writeFile ("sub/c.txt", "ccccccc");
		writeFile ("sub/deeper/d.txt", "ddddddddddd");
	}
};

TEST_F (Counting, FilesAlwaysFoldersWhenAsked)
{
	struct Case
	{
		bool folders, recursive;
		int32 count;
		int64 total;
	};
	// Folders add to the count but never to the bytes. The two counts of 4 arise differently: two
	// files plus the folders sub and empty without recursion, or four files without folders when
	// recursing. With both it is 4 files and 3 folders, 7.
	const Case cases[] = {
	    {false, false, 2, 8},
	    {true, false, 4, 8},
	    {false, true, 4, 26},  // every file below, no folder
	    {true, true, 7, 26},
	};
	FNPath folder (win ().c_str (), FPath::kFolder);
	for (const Case& c : cases)
	{
		int64 total = 0;
		EXPECT_EQ (nativeFileSystem->countEntries (&folder, c.folders, c.recursive, &total), c.count)
		    << c.folders << c.recursive;
		EXPECT_EQ (total, c.total) << c.folders << c.recursive;
	}
	// The total is optional; null only leaves out the byte sum.
	EXPECT_EQ (nativeFileSystem->countEntries (&folder, true, true, nullptr), 7);

	FNPath missing (win ("missing").c_str (), FPath::kFolder);
	// A folder that is not there counts as 0 entries, and the total keeps its 5, so callers must
	// set it themselves beforehand.
	int64 total = 5;
	EXPECT_EQ (nativeFileSystem->countEntries (&missing, true, true, &total), 0);
	EXPECT_EQ (total, 5);
}

// A link to a folder is counted as a folder and not gone into: it may lead
// anywhere, back up to a folder above or over to another tree (such as the
// home folder), which followed would be counted down to the path's limit.
TEST_F (Counting, LinksToFoldersAreCountedAndNotFollowed)
{
	std::filesystem::create_directories (host ("elsewhere/inner"));
	writeFile ("elsewhere/e.txt", "eeeeeeeeeeeeeeeeeee");
	// The empty target is the temporary folder itself, so sub/up leads back above sub and would
	// loop if followed. The second link leads sideways to a tree whose file would show up in the
	// byte total.
	for (auto [target, link] : {std::pair<std::string, std::string> ("", "sub/up"), {"elsewhere", "sub/other"}})
	{
#ifdef _WIN32
		// Windows records in the link whether it leads to a folder, hence the directory flag. The
		// other flag allows creation without administrator rights where the system permits it. The
		// link comes first and the target second, the reverse of the standard library call below.
		ASSERT_TRUE (CreateSymbolicLinkW (asWCHAR (win (link).c_str ()), asWCHAR (win (target).c_str ()),
		                                  SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
#else
		std::filesystem::create_directory_symlink (target.empty () ? root : host (target), host (link));
#endif
	}
	FNPath sub (win ("sub").c_str (), FPath::kFolder);
	int64 total = 0;
	// c.txt, deeper, deeper/d.txt and the two links.
	EXPECT_EQ (nativeFileSystem->countEntries (&sub, true, true, &total), 5);
	// 7 bytes of c.txt and 11 of d.txt. Anything more would come from behind a link.
	EXPECT_EQ (total, 18);
	total = 0;
	// Without folders only c.txt and d.txt are left: a link to a folder drops out along with the
	// real folders and is not taken for a file.
	EXPECT_EQ (nativeFileSystem->countEntries (&sub, false, true, &total), 2);
	EXPECT_EQ (total, 18);
}

//------------------------------------------------------------------------------

TEST_F (FileCopy, RefusesAnExistingDestinationUnlessOverwriting)
{
	writeFile ("src.txt", "new content");
	writeFile ("dst.txt", "old");
	EXPECT_EQ (copy (nativeFileSystem, "src.txt", "dst.txt"), nullptr);
	EXPECT_EQ (readFile ("dst.txt"), "old");
	EXPECT_EQ (readFile ("src.txt"), "new content");

	// The base copy never overwrites either.
	EXPECT_EQ (nativeFileSystem->FFileSystem::copy (path ("src.txt"), path ("dst.txt"), nullptr, nullptr), nullptr);
	EXPECT_EQ (readFile ("dst.txt"), "old");

	EXPECT_NE (copy (nativeFileSystem, "src.txt", "dst.txt", nullptr, true), nullptr);
	EXPECT_EQ (readFile ("dst.txt"), "new content");
}

// Without overwriting, the destination is put in place only where nothing
// stands when the copy is done: a file that appears while the copy runs (made
// here by the progress report) stays, and nothing is left beside it.
TEST_F (FileCopy, AFileThatAppearsDuringACopyIsNotOverwritten)
{
	struct Appearing: RecordingProgress
	{
		// Must be set before the copy starts, as the report writes through it.
		FileCopy* test = nullptr;
		void setValue (int32 value) override
		{
			RecordingProgress::setValue (value);
			// The first value is the opening 0, the second comes after the first block of 65536
			// bytes. The file thus appears when the check for an existing destination is already
			// past, and it is written only once.
			if (values.size () == 2)
				test->writeFile ("dst.bin", "appeared");
		}
	} progress;
	progress.test = this;
	writeFile ("src.bin", std::string (200000, 'x'));
	EXPECT_EQ (copy (nativeFileSystem, "src.bin", "dst.bin", &progress), nullptr);
	EXPECT_EQ (readFile ("dst.bin"), "appeared");
	// The whole listing is compared, so a temporary file left by the copy would fail the test
	// whatever its name.
	EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"src.bin", "dst.bin"}));
}

TEST_F (FileCopy, CopiesContentThroughTheBaseCopy)
{
	std::string content;
	// 150000 bytes take more than two blocks of 65536. As 26 does not divide 65536 (16 remain), a
	// block that was repeated or swapped would break the run of letters.
	for (int i = 0; i < 150000; i++)
		content += static_cast<char> ('a' + i % 26);
	writeFile ("big.bin", content);
	FNPath* destination = path ("out/big.bin");
	EXPECT_EQ (nativeFileSystem->FFileSystem::copy (path ("big.bin"), destination, nullptr, nullptr), destination);
	EXPECT_EQ (readFile ("out/big.bin"), content);
}

TEST_F (FileCopy, MissingSourceMakesNoDestination)
{
	int32 error = 0;
	EXPECT_EQ (copy (nativeFileSystem, "none.txt", "dst.txt", nullptr, false, &error), nullptr);
	EXPECT_FALSE (fileExists ("dst.txt"));
}

TEST_F (FileCopy, EmptySourceIsCopiedWithoutProgress)
{
	writeFile ("empty.txt", "");
	RecordingProgress progress;
	EXPECT_NE (copy (nativeFileSystem, "empty.txt", "copy.txt", &progress), nullptr);
	EXPECT_TRUE (fileExists ("copy.txt"));
	EXPECT_EQ (readFile ("copy.txt"), "");
	// With no bytes to report, the progress is not even begun, yet the destination is made.
	EXPECT_EQ (progress.begins, 0);
	EXPECT_TRUE (progress.values.empty ());
}

TEST_F (FileCopy, ReportsTheBytesCopied)
{
	std::string content (200000, 'x');
	writeFile ("src.bin", content);
	RecordingProgress progress;
	EXPECT_NE (copy (nativeFileSystem, "src.bin", "dst.bin", &progress), nullptr);
	EXPECT_EQ (readFile ("dst.bin"), content);
	EXPECT_EQ (progress.begins, 1);
	EXPECT_EQ (progress.ends, 1);
	EXPECT_EQ (progress.minimum, 0);
	EXPECT_EQ (progress.maximum, 200000);
	EXPECT_EQ (progress.text, u"Copying File: src.bin");
	// An opening 0, then the running sum after each block: three blocks of 65536 make 196608, and
	// the last 3392 bytes bring it to 200000.
	EXPECT_EQ (progress.values, (std::vector<int32> {0, 65536, 131072, 196608, 200000}));
	EXPECT_EQ (progress.getCancelFlag (), nullptr) << "the lent cancel flag is taken back";
}

TEST_F (FileCopy, CancelDeletesTheDestination)
{
	writeFile ("src.bin", std::string (200000, 'x'));
	RecordingProgress progress;
	bool cancel = false;
	progress.setCancelFlag (&cancel);
	progress.cancelAfterValues = 1;  // after the first block
	EXPECT_EQ (copy (nativeFileSystem, "src.bin", "dst.bin", &progress), nullptr);
	// The request reaches the caller's own variable through the pointer set above. The copy sees
	// it between blocks, gives up and removes what it has written, but still ends the progress it
	// began.
	EXPECT_TRUE (cancel);
	EXPECT_FALSE (fileExists ("dst.bin"));
	EXPECT_TRUE (fileExists ("src.bin"));
	EXPECT_EQ (progress.ends, 1);
	EXPECT_EQ (progress.getCancelFlag (), &cancel) << "the reporter's own flag stays";

	// Without a flag of its own the reporter is lent one for the copy.
	RecordingProgress lent;
	// Two values pass (0 and 65536) and the report of 131072 cancels, so this copy stops one block
	// later than the one above.
	lent.cancelAfterValues = 2;
	EXPECT_EQ (copy (nativeFileSystem, "src.bin", "dst.bin", &lent), nullptr);
	EXPECT_FALSE (fileExists ("dst.bin"));
	EXPECT_EQ (lent.getCancelFlag (), nullptr);
}

TEST_F (FileCopy, ReadErrorDeletesTheDestination)
{
	TestFileSystem fileSystem;
	// The first read delivers a block and the second fails with part of the 100000 bytes still to
	// come, so there is a partial destination to clear away.
	fileSystem.failingReadsAfter = 1;
	fileSystem.failingContent = std::string (100000, 'r');
	writeFile ("src.bin", "present");
	EXPECT_EQ (copy (&fileSystem, "src.bin", "dst.bin"), nullptr);
	EXPECT_FALSE (fileExists ("dst.bin")) << "no partial copy stays behind";

	// A file stream answers 0 for a failed read and keeps the error; the
	// copy must not take that for the end of the file.
	TestFileSystem writeOnly;
	writeOnly.sourceOpenedForWriting = true;
	EXPECT_EQ (copy (&writeOnly, "src.bin", "dst.bin"), nullptr);
	EXPECT_FALSE (fileExists ("dst.bin"));
	// Opening the source for writing must not have emptied it either.
	EXPECT_EQ (readFile ("src.bin"), "present");
}

TEST_F (FileCopy, ShortWriteDeletesTheDestination)
{
	TestFileSystem fileSystem;
	// The destination opens, but a stream opened for reading takes no bytes. The copy has to
	// notice that fewer were written than it asked for.
	fileSystem.destinationOpenedForReading = true;
	writeFile ("src.bin", "content");
	EXPECT_EQ (copy (&fileSystem, "src.bin", "dst.bin"), nullptr);
	EXPECT_FALSE (fileExists ("dst.bin"));
}

TEST_F (FileCopy, HugeSourcesScaleTheProgress)
{
	TestFileSystem fileSystem;
	const int64 size = 5000000000LL;
	fileSystem.reportedSize = size;
	writeFile ("src.bin", std::string (70000, 'h'));
	RecordingProgress progress;
	EXPECT_NE (copy (&fileSystem, "src.bin", "dst.bin", &progress), nullptr);
	// A progress value is an int32, so sizes beyond 0x7fffffff are divided. 5000000000 /
	// 2147483647 is 2, plus 1 gives 3, and the maximum becomes 1666666666, which fits.
	const int64 divisor = size / 0x7fffffff + 1;  // 3
	EXPECT_EQ (progress.maximum, size / divisor);
	EXPECT_GT (progress.maximum, 0);
	// The reported size only scales the progress. Reading stops at the real end after 70000 bytes,
	// so the values are 0, 21845 and 23333, and the copy still succeeds far below the maximum.
	EXPECT_EQ (progress.values, (std::vector<int32> {0, 65536 / 3, 70000 / 3}));

	// A reporter with a divisor of its own keeps it.
	RecordingProgress scaled;
	// 5000000000 / 10 is 500000000, which fits an int32, so the copy has no need of its own
	// divisor of 3.
	scaled.setScale (10);
	EXPECT_NE (copy (&fileSystem, "src.bin", "dst2.bin", &scaled), nullptr);
	EXPECT_EQ (scaled.maximum, static_cast<int32> (size / 10));
}

TEST_F (FileCopy, PathNotFoundIsAnUnexpectedError)
{
	// Win32 error 3 (path not found) is no "not found" of the file error codes.
	int32 error = 0;
	FNPath* missing = path ("no-such-folder/x.bin");
	EXPECT_EQ (nativeFileSystem->openStream (missing, kOpenRead, &error), nullptr);
	EXPECT_EQ (error, 3);
	EXPECT_EQ (mapWin32FileError (error), kFileErrUnexpected);

	// The copy hands the error of its failed open on. (The file system claims
	// every path exists, so the copy is told to overwrite.)
	TestFileSystem fileSystem;
	fileSystem.claimExistence = true;
	// Cleared so that the 3 checked below can only come from the copy and not from the open above.
	error = 0;
	EXPECT_EQ (copy (&fileSystem, "no-such-folder/x.bin", "dst.bin", nullptr, true, &error), nullptr);
	EXPECT_EQ (error, 3);
	EXPECT_FALSE (fileExists ("dst.bin"));
}

TEST_F (FileCopy, FolderFilesGoToTheSamePathsElsewhere)
{
	std::filesystem::create_directories (host ("from"));
	std::filesystem::create_directories (host ("to"));
	writeFile ("from/one.txt", "1");
	writeFile ("from/two.txt", "22");
	writeFile ("to/two.txt", "old");
	// The folder copy uses one and the same path on both file systems. The mirror turns from into
	// to, which is what makes the files land in another folder instead of on themselves.
	TestFileSystem mirror;
	mirror.from = win ("from");
	mirror.to = win ("to");
	FNPath* folder = path ("from");
	// path makes file paths, so the type has to be changed before the folder is listed.
	folder->setType (FPath::kFolder);
	RecordingProgress progress;
	EXPECT_TRUE (copyFolderFilesBetween (nativeFileSystem, folder, &mirror, &progress));
	EXPECT_EQ (readFile ("to/one.txt"), "1");
	EXPECT_EQ (readFile ("to/two.txt"), "22") << "overwritten";
	EXPECT_EQ (progress.begins, progress.ends);
	EXPECT_GE (progress.begins, 1);

	// A folder entry cannot be copied as a file: the first failure ends it.
	std::filesystem::create_directories (host ("from/inner"));
	EXPECT_FALSE (copyFolderFilesBetween (nativeFileSystem, folder, &mirror, nullptr));

	// A file system that cannot list the folder has nothing to copy.
	FFileSystem unlisted;
	// The base createIterator answers null, which counts as an empty folder and so as success, not
	// as a failure.
	EXPECT_TRUE (copyFolderFilesBetween (&unlisted, folder, &mirror, nullptr));
}

//------------------------------------------------------------------------------

// A component's listing of a few names.
struct FakeComponentIterator: IComponentFileIterator
{
	std::vector<std::u16string> names;
	size_t position = 0;
	int resets = 0;
	// Starts at 1 for the test's own hold on the object. It lives on the stack, so release only
	// counts down and deletes nothing.
	uint32 count = 1;

	tresult queryInterface (const uint8* /*iid*/, void** obj) override
	{
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override { return --count; }

	tresult next (IPath* entry) override
	{
		// At the end the entry is left untouched; kResultFalse is the only sign that the names
		// have run out.
		if (position >= names.size ())
			return kResultFalse;
		entry->setPath (names[position++].c_str (), FPath::kFile);
		return kResultOk;
	}
	tresult reset () override
	{
		resets++;
		position = 0;
		return kResultOk;
	}
};

TEST (ComponentFileIterator, FirstNextAfterResetAnswersTheFirstEntry)
{
	FakeComponentIterator component;
	component.names = {u"\\a.txt", u"\\b.txt"};
	{
		// The inner block ends the iterator while the component still exists, so the reference it
		// gives back can be checked afterwards.
		ComponentFileIterator iterator (&component);
		EXPECT_EQ (component.count, 2u) << "the iterator holds a reference";
		EXPECT_STREQ (iterator.className (), "FFileIterator");
		EXPECT_EQ (iterator.next (), nullptr) << "nothing before reset";

		for (int pass = 0; pass < 2; pass++)
		{
			iterator.reset ();
			// reset has already fetched the first entry. next then hands out that entry and moves
			// on, so a loop does not skip a.txt.
			ASSERT_NE (iterator.current (), nullptr);
			FPath* first = iterator.next ();
			ASSERT_NE (first, nullptr);
			EXPECT_EQ (fsText (first->getName ()), u"a.txt");
			FPath* second = iterator.next ();
			ASSERT_NE (second, nullptr);
			EXPECT_EQ (fsText (second->getName ()), u"b.txt");
			EXPECT_EQ (iterator.current (), nullptr);
			EXPECT_EQ (iterator.next (), nullptr);
		}
		// One reset per pass: making the iterator does not reset the component by itself.
		EXPECT_EQ (component.resets, 2);

		// An entry stays valid until the following call.
		iterator.reset ();
		FPath* kept = iterator.next ();
		// Looking at the current entry, by now b.txt, must not overwrite the one that next has
		// just handed out.
		iterator.current ();
		EXPECT_EQ (fsText (kept->getName ()), u"a.txt");
	}
	EXPECT_EQ (component.count, 1u) << "given back at the end";
}

} // namespace
