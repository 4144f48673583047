// The one writer: temporaries under names no user makes, readable by their
// owner alone from the first byte when they replace a file, leftovers removed
// only when they are provably a crashed save's; a replace that stops half way
// keeps the new text; files written in place never follow a planted link.
// Tests that drive the stand-in's file faults or look at POSIX permissions
// and links run on the stand-in alone.

#include "base/ffilestream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fsafesave.h"
#include "savefaults.h"
#include "tempfolder.h"

#include <windows.h>
#include <winioctl.h>
#ifndef _WIN32
#include <winposix/testing.h>
#else
#include <sddl.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

struct SafeSave: TempFolder
{
	void TearDown () override
	{
#ifndef _WIN32
		winposix::testing::stopFileReplacesHalfWay (0);
		winposix::testing::failFileMoves (0);
		winposix::testing::stopFileReplacesBetweenSteps ({});
		winposix::testing::failFileWritesAfter (-1);
		winposix::testing::failFileLinks (0);
#else
		watchSaveStepsForTests (nullptr, nullptr);
		forceSavePathsForTests ({});
#endif
		TempFolder::TearDown ();
	}

	// What a writer is given: the text, and what it saw while it wrote.
	struct Job
	{
		Job (SafeSave* test, std::string text) : test (test), text (std::move (text)) {}
		SafeSave* test;
		std::string text;
		int temporaryMode = -1;    // the temporary's permissions, seen while writing
		DWORD temporaryAttributes = INVALID_FILE_ATTRIBUTES;  // and its attributes
		std::string temporaryName;  // the temporary's name
		HANDLE started = nullptr;   // set once the writer runs
	};

	static bool writeText (FStream* stream, void* data)
	{
		auto* job = static_cast<Job*> (data);
		for (const std::string& name : savefaults::namesIn (job->test->host ("")))
			if (name.find (".~tmp-") != std::string::npos && job->temporaryName.empty ())
			{
				job->temporaryName = name;
				struct stat info {};
				if (stat (job->test->host (name).c_str (), &info) == 0)
					job->temporaryMode = static_cast<int> (info.st_mode & 0777);
				job->temporaryAttributes = GetFileAttributesW (asWCHAR (job->test->win (name).c_str ()));
			}
		if (job->started)
			SetEvent (job->started);
		int64 size = static_cast<int64> (job->text.size ());
		return stream->writeRaw (job->text.data (), size) == size;
	}

	// Saves text as the file name below the folder; false when any step failed.
	bool save (const std::string& name, Job& job, bool ownerOnly = false, FNPath* keptText = nullptr)
	{
		job.test = this;
		FNPath path (win (name).c_str (), FPath::kFile);
		return writeFileSafely (path, ownerOnly, &writeText, &job, keptText);
	}
	bool save (const std::string& name, const std::string& text)
	{
		Job job (this, text);
		return save (name, job);
	}

	int mode (const std::string& relative) const
	{
		struct stat info {};
		return stat (host (relative).c_str (), &info) == 0 ? static_cast<int> (info.st_mode & 0777) : -1;
	}
	// Makes the file look untouched for two hours.
	void age (const std::string& relative) const
	{
		std::filesystem::last_write_time (host (relative),
		                                  std::filesystem::file_time_type::clock::now () - std::chrono::hours (2));
	}
};

TEST (SafeSaveNames, OnlyTheSavesOwnTemporariesAreTemporaries)
{
	struct Case
	{
		const char16* name;
		bool temporary;
	} cases[] = {
	    {u"doc.txt.~tmp-0", true},   {u"doc.txt.~tmp-17", true},  {u"Lead.xml.~tmp-3", true},
	    {u"~Lead.xml", false},       {u"~Mine", false},           {u"~report-2024.xml", false},
	    {u"~doc-2.txt", false},      {u"doc.txt.~tmp-", false},   {u"doc.txt.~tmp-x", false},
	    {u".~tmp-1", false},         {u"doc.~tmp-1.txt", false},  {u"doc.txt", false},
	};
	for (const Case& c : cases)
	{
		std::u16string path = std::u16string (u"Z:\\folder\\") + c.name;
		TRefHolder<FNPath> entry (new FNPath (path.c_str (), FPath::kFile), false);
		EXPECT_EQ (isSaveTemporary (entry), c.temporary) << String (c.name).text8 ();
	}
	TRefHolder<FNPath> folder (new FNPath (u"Z:\\folder\\doc.txt.~tmp-0", FPath::kFolder), false);
	EXPECT_FALSE (isSaveTemporary (folder));
	EXPECT_FALSE (isSaveTemporary (nullptr));
}

// Names starting with "~" are the user's: a save never touches them.
// Leftovers of the save's own temporaries go once a later save stands, but
// only plain files nothing wrote for an hour, and not one a save holds open.
TEST_F (SafeSave, LeftoversGoOnlyWhenProvablyACrashedSavesAndDone)
{
	writeFile ("doc.txt", "old");
	const char* users[] = {"~doc.txt", "~doc-2.txt", "~DOC-17.txt", "~doc.txt-1", "doc.txt.~tmp-x", "other.txt.~tmp-1"};
	for (const char* name : users)
	{
		writeFile (name, "the user's");
		age (name);
	}
	for (const char* name : {"doc.txt.~tmp-0", "doc.txt.~tmp-7", "DOC.TXT.~tmp-3", "doc.txt.~tmp-4"})
	{
		writeFile (name, "half");
		age (name);
	}
	writeFile ("doc.txt.~tmp-2", "a save that still runs");
	std::filesystem::create_directory (host ("doc.txt.~tmp-5"));
	HANDLE held = CreateFileW (asWCHAR (win ("doc.txt.~tmp-4").c_str ()), GENERIC_READ, FILE_SHARE_READ, nullptr,
	                           OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (held, INVALID_HANDLE_VALUE);
	ASSERT_TRUE (save ("doc.txt", "new"));
	CloseHandle (held);
	EXPECT_EQ (readFile ("doc.txt"), "new");
	std::set<std::string> expected {"doc.txt", "doc.txt.~tmp-2", "doc.txt.~tmp-4", "doc.txt.~tmp-5"};
	expected.insert (std::begin (users), std::end (users));
	EXPECT_EQ (savefaults::namesIn (host ("")), expected);
	for (const char* name : users)
		EXPECT_EQ (readFile (name), "the user's") << name;
}

#ifndef _WIN32
// POSIX permissions
// The new text is readable by whom the file it replaces allows, never more:
// the temporary is the owner's alone from its creation, seen while the
// writer runs; a new file has the folder's usual rights unless asked otherwise.
TEST_F (SafeSave, ATemporaryIsTheOwnersAloneFromItsFirstByte)
{
	mode_t umaskBefore = umask (022);
	struct Case
	{
		int target;  // -1: no file yet
		bool ownerOnly;
		int whileWriting;
		int after;
	} cases[] = {
	    {0600, false, 0600, 0600}, {0640, false, 0600, 0640}, {0604, false, 0600, 0604},
	    {0644, true, 0600, 0600},  {-1, false, 0644, 0644},   {-1, true, 0600, 0600},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::to_string (c.target) + (c.ownerOnly ? " owner only" : ""));
		std::filesystem::remove (host ("doc.txt"));
		if (c.target >= 0)
		{
			writeFile ("doc.txt", "old");
			chmod (host ("doc.txt").c_str (), static_cast<mode_t> (c.target));
		}
		Job job (this, "secret");
		ASSERT_TRUE (save ("doc.txt", job, c.ownerOnly));
		EXPECT_NE (job.temporaryName, "");
		EXPECT_EQ (job.temporaryMode, c.whileWriting);
		EXPECT_EQ (mode ("doc.txt"), c.after);
		EXPECT_EQ (readFile ("doc.txt"), "secret");
	}
	umask (umaskBefore);
}
#endif

#ifndef _WIN32
// the stand-in's half-way replace (stopFileReplacesHalfWay) and failed moves (failFileMoves)
// ReplaceFileW that stops half way has already taken the old file from its
// name. The save moves the new file in once more; when even that cannot be
// done, the new text stays where it was written, and the save says where.
TEST_F (SafeSave, AReplaceStoppedHalfWayKeepsTheText)
{
	writeFile ("doc.txt", "old");
	winposix::testing::stopFileReplacesHalfWay (1);
	ASSERT_TRUE (save ("doc.txt", "second"));
	EXPECT_EQ (readFile ("doc.txt"), "second");
	EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));

	winposix::testing::stopFileReplacesHalfWay (100);
	winposix::testing::failFileMoves (100);
	Job job (this, "third");
	FNPath kept;
	EXPECT_FALSE (save ("doc.txt", job, false, &kept));
	winposix::testing::stopFileReplacesHalfWay (0);
	winposix::testing::failFileMoves (0);
	ASSERT_FALSE (kept.getName ().isEmpty ()) << "the save names where the new text is";
	std::string keptName = String (kept.getName ()).text8 ();
	EXPECT_EQ (keptName, job.temporaryName);
	EXPECT_EQ (readFile (keptName), "third");
	// The old text is not lost either: it kept the backup name it was given.
	std::set<std::string> names = savefaults::namesIn (host (""));
	EXPECT_EQ (names.size (), 2u);
	names.erase (keptName);
	ASSERT_EQ (names.size (), 1u);
	EXPECT_EQ (readFile (*names.begin ()), "second");

	// The next save puts its text in place; the kept files are its own
	// temporaries, which go once they are old.
	writeFile ("doc.txt", "second");
	for (const std::string& name : savefaults::namesIn (host ("")))
		if (name != "doc.txt")
			age (name);
	ASSERT_TRUE (save ("doc.txt", "fourth"));
	EXPECT_EQ (readFile ("doc.txt"), "fourth");
	EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
}
#endif

#ifndef _WIN32
// the stand-in's stop between the replace's steps (stopFileReplacesBetweenSteps)
// Stopped between its steps, as a kill there would leave it, a save that
// keeps the file's rights has the old text under the name; then the new one.
// So it is where the file system makes no links.
TEST_F (SafeSave, TheNameHoldsTheOldOrTheNewTextBetweenTheReplacesSteps)
{
	struct Case
	{
		const char* what;
		std::function<bool (SafeSave&)> save;
	} cases[] = {
	    {"a whole file", [] (SafeSave& test) { return test.save ("doc.txt", "new"); }},
	    {"a stream written beside it",
	     [] (SafeSave& test) {
		     FNPath path (test.win ("doc.txt").c_str (), FPath::kFile), temporary;
		     FStream* stream = createFileBeside (path, temporary);
		     bool written = stream && stream->writeRaw ("new", 3) == 3;
		     return replaceWithWrittenFile (stream, temporary, path, written);
	     }},
	    {"a copy over it",
	     [] (SafeSave& test) {
		     test.writeFile ("source.txt", "new");
		     TRefHolder<FNPath> from (new FNPath (test.win ("source.txt").c_str (), FPath::kFile), false);
		     TRefHolder<FNPath> to (new FNPath (test.win ("doc.txt").c_str (), FPath::kFile), false);
		     bool copied = copyFileBetween (nativeFileSystem, from, nativeFileSystem, to, nullptr, true, nullptr);
		     std::filesystem::remove (test.host ("source.txt"));
		     return copied;
	     }},
	};
	// A file system without links (link() fails with ENOSYS, as through FUSE)
	// gives the old file its backup name by a copy: one name of the old file
	// between the steps, not two.
	for (bool links : {true, false})
		for (const Case& c : cases)
		{
			SCOPED_TRACE (std::string (c.what) + (links ? "" : ", no links"));
			writeFile ("doc.txt", "old");
			chmod (host ("doc.txt").c_str (), 0640);
			std::vector<std::string> seen;
			std::vector<nlink_t> names;
			winposix::testing::failFileLinks (links ? 0 : ENOSYS);
			winposix::testing::stopFileReplacesBetweenSteps ([&] {
				seen.push_back (savefaults::contentOf (host ("doc.txt")));
				struct stat info {};
				names.push_back (stat (host ("doc.txt").c_str (), &info) == 0 ? info.st_nlink : 0);
			});
			EXPECT_TRUE (c.save (*this));
			winposix::testing::stopFileReplacesBetweenSteps ({});
			winposix::testing::failFileLinks (0);
			EXPECT_EQ (seen, std::vector<std::string> {"old"});
			EXPECT_EQ (names, std::vector<nlink_t> {links ? nlink_t (2) : nlink_t (1)});
			EXPECT_EQ (readFile ("doc.txt"), "new");
			EXPECT_EQ (mode ("doc.txt"), 0640);
			EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
		}
}

// A save that does not stand says why, in the system's words.
TEST_F (SafeSave, AFailedSaveCarriesTheSystemsReason)
{
	writeFile ("doc.txt", "old");
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (win ("doc.txt").c_str ()), FILE_ATTRIBUTE_READONLY));
	Job job (this, "new");
	FNPath path (win ("doc.txt").c_str (), FPath::kFile);
	int32 error = 0;
	EXPECT_FALSE (writeFileSafely (path, false, &writeText, &job, nullptr, &error));
	EXPECT_EQ (error, ERROR_FILE_READ_ONLY);
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (win ("doc.txt").c_str ()), FILE_ATTRIBUTE_NORMAL));

	winposix::testing::failFileWritesAfter (1);
	error = 0;
	EXPECT_FALSE (writeFileSafely (path, false, &writeText, &job, nullptr, &error));
	winposix::testing::failFileWritesAfter (-1);
	EXPECT_EQ (error, ERROR_DISK_FULL);
	EXPECT_EQ (readFile ("doc.txt"), "old");
	EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
}

// A replace stopped half way with both moves refused keeps the new text
// read-only under its temporary's name, which the save names; while nothing
// stands under the name, the next read or save gives that text its name back,
// and no save deletes it before.
TEST_F (SafeSave, AKeptTextIsNamedAndTakesItsNameBackAtTheNextReadOrSave)
{
	for (bool byRead : {true, false})
	{
		SCOPED_TRACE (byRead ? "read" : "save");
		for (const std::string& name : savefaults::namesIn (host ("")))
		{
			chmod (host (name).c_str (), 0600);
			std::filesystem::remove (host (name));
		}
		writeFile ("doc.txt", "old");
		writeFile ("other.txt", "other");
		winposix::testing::stopFileReplacesHalfWay (100);
		winposix::testing::failFileMoves (100);
		Job job (this, "new");
		FNPath kept, path (win ("doc.txt").c_str (), FPath::kFile);
		int32 error = 0;
		EXPECT_FALSE (writeFileSafely (path, false, &writeText, &job, &kept, &error));
		winposix::testing::stopFileReplacesHalfWay (0);
		winposix::testing::failFileMoves (0);
		EXPECT_EQ (error, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
		std::string keptName = String (kept.getName ()).text8 ();
		ASSERT_EQ (keptName, job.temporaryName);
		ASSERT_FALSE (fileExists ("doc.txt"));
		for (const std::string& name : savefaults::namesIn (host ("")))
			age (name);
		// A save beside it, and one of the name that fails, leave it.
		ASSERT_TRUE (save ("other.txt", "other 2"));
		EXPECT_EQ (readFile (keptName), "new");
		if (byRead)
		{
			TRefHolder<FNPath> read (new FNPath (win ("doc.txt").c_str (), FPath::kFile), false);
			FStream* stream = nativeFileSystem->openStream (read, kOpenRead, nullptr);
			ASSERT_NE (stream, nullptr);
			char text[8] = {};
			EXPECT_EQ (stream->readRaw (text, sizeof text), 3);
			nativeFileSystem->closeStream (stream);
			EXPECT_EQ (std::string (text), "new");
		}
		else
		{
			winposix::testing::failFileWritesAfter (0);
			EXPECT_FALSE (save ("doc.txt", "newer"));
			winposix::testing::failFileWritesAfter (-1);
			EXPECT_EQ (readFile ("doc.txt"), "new");
		}
		EXPECT_FALSE (fileExists (keptName));
		EXPECT_TRUE (mode ("doc.txt") & 0200) << "the document is writable again";
		ASSERT_TRUE (save ("doc.txt", "newest"));
		EXPECT_EQ (readFile ("doc.txt"), "newest");
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt", "other.txt"}));
	}
}
#endif

// Another program (a virus scanner looking at a new file) holds the file
// without sharing it for a second: the save waits for it and stands.
TEST_F (SafeSave, AFileHeldForAMomentByAnotherIsStillReplaced)
{
	for (bool ownerOnly : {false, true})
	{
		SCOPED_TRACE (ownerOnly ? "owner only" : "keeping rights");
		writeFile ("doc.txt", "old");
		HANDLE held = CreateFileW (asWCHAR (win ("doc.txt").c_str ()), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
		                           nullptr);
		ASSERT_NE (held, INVALID_HANDLE_VALUE);
		HANDLE saving = CreateEventW (nullptr, TRUE, FALSE, nullptr);
		ASSERT_NE (saving, nullptr);
		// The holder lets go a second after the save began.
		std::thread holder ([&] {
			WaitForSingleObject (saving, INFINITE);
			Sleep (1000);
			CloseHandle (held);
		});
		Job job (this, "new");
		job.started = saving;
		EXPECT_TRUE (save ("doc.txt", job, ownerOnly));
		holder.join ();
		CloseHandle (saving);
		EXPECT_EQ (readFile ("doc.txt"), "new");
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
	}
}

// The new text of an encrypted file is never in clear on the disk, nor that
// of a compressed one uncompressed: the temporary is so while it is written,
// and the saved file stays so. A copy made for the old file's second name is
// encrypted too.
TEST_F (SafeSave, AnEncryptedOrCompressedFileStaysSoFromTheNewTextsFirstByte)
{
	const DWORD both = FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED;
	const std::u16string name = win ("doc.txt");
	for (DWORD kind : {DWORD (FILE_ATTRIBUTE_ENCRYPTED), DWORD (FILE_ATTRIBUTE_COMPRESSED), both})
	{
		SCOPED_TRACE (kind);
		DeleteFileW (asWCHAR (name.c_str ()));
		HANDLE file = CreateFileW (asWCHAR (name.c_str ()), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
		                           kind & FILE_ATTRIBUTE_ENCRYPTED, nullptr);
		ASSERT_NE (file, INVALID_HANDLE_VALUE);
		USHORT format = COMPRESSION_FORMAT_DEFAULT;
		DWORD count = 0;
		bool made = WriteFile (file, "old", 3, &count, nullptr) &&
		            (!(kind & FILE_ATTRIBUTE_COMPRESSED) ||
		             DeviceIoControl (file, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &count, nullptr));
		CloseHandle (file);
		ASSERT_TRUE (made);
		ASSERT_EQ (GetFileAttributesW (asWCHAR (name.c_str ())) & both, kind);
		Job job (this, "new");
		ASSERT_TRUE (save ("doc.txt", job));
		EXPECT_EQ (job.temporaryAttributes & both, kind) << "while written";
		EXPECT_EQ (GetFileAttributesW (asWCHAR (name.c_str ())) & both, kind);
		EXPECT_EQ (readFile ("doc.txt"), "new");
#ifdef _WIN32
		// The old file's copy, seen while the new one takes its place.
		struct Look
		{
			SafeSave* test;
			Job* job;
			std::vector<DWORD> seen;
			static uint32 atStep (SaveStep step, void* data)
			{
				auto* look = static_cast<Look*> (data);
				for (const std::string& entry : savefaults::namesIn (look->test->host ("")))
					if (step == SaveStep::backupMade && entry != "doc.txt" && entry != look->job->temporaryName)
						look->seen.push_back (GetFileAttributesW (asWCHAR (look->test->win (entry).c_str ())) &
						                      FILE_ATTRIBUTE_ENCRYPTED);
				return 0;
			}
		};
		SaveForcing forcing;
		forcing.copyBackup = true;
		forceSavePathsForTests (forcing);
		Job copied (this, "newer");
		Look look {this, &copied, {}};
		watchSaveStepsForTests (&Look::atStep, &look);
		EXPECT_TRUE (save ("doc.txt", copied));
		watchSaveStepsForTests (nullptr, nullptr);
		forceSavePathsForTests ({});
		EXPECT_EQ (look.seen, std::vector<DWORD> {kind & FILE_ATTRIBUTE_ENCRYPTED});
		EXPECT_EQ (readFile ("doc.txt"), "newer");
#endif
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
	}
}

#ifndef _WIN32
// POSIX links
// A file written in place (an archive's cache in the shared temporary folder)
// is made new under its name: a link planted there, to a file or to nothing,
// is never followed, and a hard link's other name keeps its content.
TEST_F (SafeSave, AFileMadeForWritingInPlaceNeverFollowsWhatStandsUnderItsName)
{
	enum class Plant
	{
		LinkToAFile,
		LinkToNothing,
		HardLink,
		OldFile
	};
	struct Case
	{
		const char* what;
		Plant plant;
		bool made;
	} cases[] = {
	    {"a link to a file", Plant::LinkToAFile, true},
	    {"a link to a file not made yet", Plant::LinkToNothing, false},
	    {"a hard link", Plant::HardLink, true},
	    {"an old file", Plant::OldFile, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		std::filesystem::create_directories (host ("cache"));
		if (c.plant != Plant::LinkToNothing && c.plant != Plant::OldFile)
			writeFile ("victim.txt", "victim");
		if (c.plant == Plant::LinkToAFile || c.plant == Plant::LinkToNothing)
			std::filesystem::create_symlink (host ("victim.txt"), host ("cache/entry.bin"));
		else if (c.plant == Plant::HardLink)
			std::filesystem::create_hard_link (host ("victim.txt"), host ("cache/entry.bin"));
		else
			writeFile ("cache/entry.bin", "old entry");

		TRefHolder<FNPath> path (new FNPath (win ("cache/entry.bin").c_str (), FPath::kFile), false);
		int32 error = 0;
		FStream* stream = nativeFileSystem->createFile (path, kOpenWrite, &error);
		EXPECT_EQ (stream != nullptr, c.made);
		if (stream)
		{
			EXPECT_EQ (stream->writeRaw ("data", 4), 4);
			nativeFileSystem->closeStream (stream);
			EXPECT_FALSE (std::filesystem::is_symlink (host ("cache/entry.bin")));
			EXPECT_EQ (readFile ("cache/entry.bin"), "data");
		}
		else
		{
			EXPECT_EQ (error, ERROR_FILE_EXISTS);
		}
		if (c.plant == Plant::LinkToNothing)
		{
			EXPECT_FALSE (fileExists ("victim.txt"));
		}
		else if (c.plant != Plant::OldFile)
		{
			EXPECT_EQ (readFile ("victim.txt"), "victim");
		}
		std::filesystem::remove_all (host ("cache"));
		std::filesystem::remove (host ("victim.txt"));
	}
}
#endif

TEST_F (SafeSave, AFileMadeForWritingInPlaceRespectsAReadOnlyFile)
{
	writeFile ("entry.bin", "kept");
	std::u16string text = win ("entry.bin");
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (text.c_str ()), FILE_ATTRIBUTE_READONLY));
	TRefHolder<FNPath> path (new FNPath (text.c_str (), FPath::kFile), false);
	int32 error = 0;
	EXPECT_EQ (nativeFileSystem->createFile (path, kOpenWrite, &error), nullptr);
	EXPECT_EQ (error, ERROR_ACCESS_DENIED);
	EXPECT_EQ (readFile ("entry.bin"), "kept");

	FStream* stream = nativeFileSystem->createFile (path, kOpenWrite | kOpenForceWritable, &error);
	ASSERT_NE (stream, nullptr);
	nativeFileSystem->closeStream (stream);
	EXPECT_EQ (readFile ("entry.bin"), "");
}

TEST_F (SafeSave, AFileOpenedForReadingIsNeitherMadeNorChanged)
{
	// A missing file is not made.
	EXPECT_EQ (openFileForReading (win ("missing").c_str (), ReadAccess::data), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_NOT_FOUND));
	EXPECT_FALSE (fileExists ("missing"));

	// Another program holds the file open for writing: a reader still opens
	// it, and no handle it gets writes.
	writeFile ("entry.bin", "kept");
	std::u16string text = win ("entry.bin");
	HANDLE writer = CreateFileW (asWCHAR (text.c_str ()), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
	                             OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (writer, INVALID_HANDLE_VALUE);
	for (ReadAccess access : {ReadAccess::none, ReadAccess::attributes, ReadAccess::data})
	{
		SCOPED_TRACE (static_cast<int> (access));
		HANDLE file = openFileForReading (text.c_str (), access, FILE_FLAG_SEQUENTIAL_SCAN);
		ASSERT_NE (file, INVALID_HANDLE_VALUE);
		DWORD written = 0;
		EXPECT_FALSE (WriteFile (file, "new", 3, &written, nullptr));
		EXPECT_FALSE (SetEndOfFile (file));
		if (access == ReadAccess::data)
		{
			char bytes[8] = {};
			DWORD read = 0;
			EXPECT_TRUE (ReadFile (file, bytes, sizeof (bytes), &read, nullptr));
			EXPECT_EQ (std::string (bytes, read), "kept");
		}
		CloseHandle (file);
	}
	CloseHandle (writer);

	// A flag that deletes the file when the handle closes is refused.
	constexpr uint32 kDeleteOnClose = 0x04000000;
	EXPECT_EQ (openFileForReading (text.c_str (), ReadAccess::data, kDeleteOnClose), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	EXPECT_EQ (readFile ("entry.bin"), "kept");
}

} // namespace

#ifdef _WIN32
namespace {

// The access list of a file in its text form; empty when it cannot be read.
std::u16string accessListOf (const std::u16string& file)
{
	DWORD size = 0;
	GetFileSecurityW (asWCHAR (file.c_str ()), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
	std::vector<char> block (size);
	LPWSTR text = nullptr;
	if (size == 0 ||
	    !GetFileSecurityW (asWCHAR (file.c_str ()), DACL_SECURITY_INFORMATION, block.data (), size, &size) ||
	    !ConvertSecurityDescriptorToStringSecurityDescriptorW (block.data (), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
	                                                           &text, nullptr))
		return {};
	std::u16string answer (asChar16 (text));
	LocalFree (text);
	return answer;
}

// Gives the file an access list of its own, inheriting nothing: the user may
// do anything with it, everyone may read it.
bool giveOwnAccessList (const std::u16string& file)
{
	HANDLE token = nullptr;
	if (!OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token))
		return false;
	DWORD size = 0;
	GetTokenInformation (token, TokenUser, nullptr, 0, &size);
	std::vector<char> user (size);
	LPWSTR sid = nullptr;
	bool known = size && GetTokenInformation (token, TokenUser, user.data (), size, &size) &&
	             ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (user.data ())->User.Sid, &sid);
	CloseHandle (token);
	if (!known)
		return false;
	std::u16string text = u"D:P(A;;FA;;;" + std::u16string (asChar16 (sid)) + u")(A;;FR;;;WD)";
	LocalFree (sid);
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (asWCHAR (text.c_str ()), SDDL_REVISION_1, &descriptor,
	                                                           nullptr))
		return false;
	bool given = SetFileSecurityW (asWCHAR (file.c_str ()), DACL_SECURITY_INFORMATION, descriptor);
	LocalFree (descriptor);
	return given;
}

// What a save over a file met at its steps: the text under the name at each
// and the number of the file's names, and the step it is failed at (none:
// failAt past the last).
struct StepWatch
{
	std::u16string name;
	int failAt = -1;
	std::vector<std::string> seen;
	std::vector<DWORD> names;

	static uint32 atStep (SaveStep step, void* data)
	{
		auto* watch = static_cast<StepWatch*> (data);
		std::string text = "<missing>";
		HANDLE file = CreateFileW (asWCHAR (watch->name.c_str ()), GENERIC_READ,
		                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
		if (file != INVALID_HANDLE_VALUE)
		{
			char buffer[256];
			DWORD count = 0;
			text = ReadFile (file, buffer, sizeof buffer, &count, nullptr) ? std::string (buffer, count) : "<unread>";
			BY_HANDLE_FILE_INFORMATION information {};
			watch->names.push_back (GetFileInformationByHandle (file, &information) ? information.nNumberOfLinks : 0);
			CloseHandle (file);
		}
		watch->seen.push_back (text);
		return static_cast<int> (step) == watch->failAt ? ERROR_DISK_FULL : 0;
	}
};

} // namespace

// A thread that polls the name all through a thousand saves of a file with
// an access list of its own never finds it missing, and the list stays; so
// also where the old file's second name is a copy (no hard links: FAT).
TEST_F (SafeSave, APollerNeverFindsTheNameMissingDuringAThousandSaves)
{
	for (bool copyBackup : {false, true})
	{
		SCOPED_TRACE (copyBackup ? "copy backup" : "linked backup");
		SaveForcing forcing;
		forcing.copyBackup = copyBackup;
		forceSavePathsForTests (forcing);
		writeFile ("doc.txt", "text 0");
		const std::u16string name = win ("doc.txt");
		ASSERT_TRUE (giveOwnAccessList (name));
		const std::u16string accessList = accessListOf (name);
		ASSERT_NE (accessList, u"");
		std::atomic<bool> saving {true};
		std::atomic<long> polls {0}, missing {0};
		std::thread poller ([&] {
			while (saving.load ())
			{
				if (GetFileAttributesW (asWCHAR (name.c_str ())) == INVALID_FILE_ATTRIBUTES)
				{
					DWORD error = GetLastError ();
					if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
						missing++;
				}
				polls++;
			}
		});
		int saved = 0;
		for (int k = 1; k <= 1000; k++)
			saved += save ("doc.txt", "text " + std::to_string (k)) ? 1 : 0;
		saving.store (false);
		poller.join ();
		EXPECT_EQ (saved, 1000);
		EXPECT_EQ (missing.load (), 0) << "of " << polls.load () << " polls";
		EXPECT_GT (polls.load (), 1000);
		EXPECT_EQ (readFile ("doc.txt"), "text 1000");
		EXPECT_EQ (accessListOf (name), accessList);
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
	}
}

// Failed at each step of the replace, as a failure or kill there would stop
// it, a save leaves the old file under its name with its access list and
// nothing beside it, and says why; without a failure each step still finds
// the old text under the name, and then the new text stands with the list.
// So whether the old file's second name is a link or a copy.
TEST_F (SafeSave, AFailureBetweenTheStepsOfAReplaceLeavesTheOldFileUnderItsName)
{
	const std::u16string name = win ("doc.txt");
	FNPath path (name.c_str (), FPath::kFile);
	for (bool copyBackup : {false, true})
	{
		SCOPED_TRACE (copyBackup ? "copy backup" : "linked backup");
		SaveForcing forcing;
		forcing.copyBackup = copyBackup;
		forceSavePathsForTests (forcing);
		// The file's names while it is replaced: its own and a link's, or its own.
		const DWORD names = copyBackup ? 1 : 2;
		writeFile ("doc.txt", "old");
		ASSERT_TRUE (giveOwnAccessList (name));
		const std::u16string accessList = accessListOf (name);
		for (SaveStep step : {SaveStep::backupMade, SaveStep::attributesTaken, SaveStep::securityTaken})
		{
			SCOPED_TRACE (static_cast<int> (step));
			StepWatch watch;
			watch.name = name;
			watch.failAt = static_cast<int> (step);
			watchSaveStepsForTests (&StepWatch::atStep, &watch);
			Job job (this, "new");
			int32 error = 0;
			EXPECT_FALSE (writeFileSafely (path, false, &writeText, &job, nullptr, &error));
			watchSaveStepsForTests (nullptr, nullptr);
			EXPECT_EQ (error, ERROR_DISK_FULL);
			EXPECT_EQ (watch.seen, std::vector<std::string> (static_cast<size_t> (watch.failAt) + 1, "old"));
			EXPECT_EQ (watch.names, std::vector<DWORD> (static_cast<size_t> (watch.failAt) + 1, names));
			EXPECT_EQ (readFile ("doc.txt"), "old");
			EXPECT_EQ (accessListOf (name), accessList);
			EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
		}
		StepWatch watch;
		watch.name = name;
		watchSaveStepsForTests (&StepWatch::atStep, &watch);
		EXPECT_TRUE (save ("doc.txt", "new"));
		watchSaveStepsForTests (nullptr, nullptr);
		EXPECT_EQ (watch.seen, std::vector<std::string> (3, "old"));
		EXPECT_EQ (watch.names, std::vector<DWORD> (3, names));
		EXPECT_EQ (readFile ("doc.txt"), "new");
		EXPECT_EQ (accessListOf (name), accessList);
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
	}
}

// The old file's named streams go with its name to the new file, which has
// them before it takes the name; a listing of them that fails fails the save,
// the old file kept with them. (Wine lists no streams: the listing is given.
// It keeps a stream as a file beside its file, which a rename leaves where it
// was: only the names of files are counted.)
TEST_F (SafeSave, TheNamedStreamsGoWithTheNameOrTheSaveDoesNotStand)
{
	const std::u16string name = win ("doc.txt");
	FNPath path (name.c_str (), FPath::kFile);
	for (DWORD listingError : {DWORD (0), DWORD (ERROR_ACCESS_DENIED), DWORD (ERROR_INVALID_PARAMETER)})
	{
		SCOPED_TRACE (listingError);
		writeFile ("doc.txt", "old");
		writeFile ("doc.txt:zone:$DATA", "zone mark");
		SaveForcing forcing;
		forcing.streamListed = u":zone:$DATA";
		forcing.streamListingError = listingError;
		forceSavePathsForTests (forcing);
		struct Look
		{
			SafeSave* test;
			Job* job;
			std::string seen = "<none>";
			static uint32 atStep (SaveStep step, void* data)
			{
				auto* look = static_cast<Look*> (data);
				if (step == SaveStep::attributesTaken)
					look->seen = look->test->readFile (look->job->temporaryName + ":zone:$DATA");
				return 0;
			}
		};
		Job job (this, "new");
		Look look {this, &job};
		watchSaveStepsForTests (&Look::atStep, &look);
		int32 error = 0;
		EXPECT_EQ (writeFileSafely (path, false, &writeText, &job, nullptr, &error), listingError == 0);
		watchSaveStepsForTests (nullptr, nullptr);
		forceSavePathsForTests ({});
		EXPECT_EQ (readFile ("doc.txt"), listingError ? "old" : "new");
		EXPECT_EQ (readFile ("doc.txt:zone:$DATA"), "zone mark");
		if (listingError)
		{
			EXPECT_EQ (error, static_cast<int32> (listingError));
		}
		else
		{
			EXPECT_EQ (look.seen, "zone mark") << "the new file has the stream before it takes the name";
		}
		std::set<std::string> files;
		for (const std::string& entry : savefaults::namesIn (host ("")))
			if (entry.find (':') == std::string::npos)
				files.insert (entry);
		EXPECT_EQ (files, std::set<std::string> ({"doc.txt"}));
	}
}

// A share may refuse to give the new file the old one's owner or group: it
// takes what it may, and at least the access list; only a refused access
// list fails the save, the old file kept.
TEST_F (SafeSave, ASaveOnAShareThatRefusesTheOwnerOrGroupKeepsTheAccessList)
{
	const std::u16string name = win ("doc.txt");
	FNPath path (name.c_str (), FPath::kFile);
	struct Case
	{
		DWORD refused;
		bool saved;
	} cases[] = {
	    {OWNER_SECURITY_INFORMATION, true},
	    {GROUP_SECURITY_INFORMATION, true},
	    {OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, true},
	    {DACL_SECURITY_INFORMATION, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.refused);
		writeFile ("doc.txt", "old");
		ASSERT_TRUE (giveOwnAccessList (name));
		const std::u16string accessList = accessListOf (name);
		SaveForcing forcing;
		forcing.refusedSecurity = c.refused;
		forceSavePathsForTests (forcing);
		Job job (this, "new");
		int32 error = 0;
		EXPECT_EQ (writeFileSafely (path, false, &writeText, &job, nullptr, &error), c.saved);
		forceSavePathsForTests ({});
		EXPECT_EQ (readFile ("doc.txt"), c.saved ? "new" : "old");
		EXPECT_EQ (error, c.saved ? 0 : ERROR_ACCESS_DENIED);
		EXPECT_EQ (accessListOf (name), accessList);
		EXPECT_EQ (savefaults::namesIn (host ("")), std::set<std::string> ({"doc.txt"}));
	}
}
#endif
