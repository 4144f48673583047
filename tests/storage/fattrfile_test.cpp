// Attribute files: where they live, saves that never lose the previous file,
// owner-only permissions, backups; and the safe replacing of any file.

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#ifndef _WIN32
#include "gui/dialogs/alertrecorder.h"
#endif
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "savefaults.h"
#include "tempfolder.h"

#include <windows.h>
#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

class Stored: public CmObject
{
public:
	DECLARE_CMCLASS (Stored, CmObject)
	bool storeAttributes (FAttributes* a) override { return !refuse && a->setInt64 ("value", value); }
	bool restoreAttributes (FAttributes* a) override { return a->getInt64 ("value", value); }
	int64 value = 0;
	bool refuse = false;
};
MetaClass Stored::metaClass ("AttrFileStored", &createFObject<Stored>, nullptr, &CmObject::metaClass);

struct AttributeFiles: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("data"));
		std::filesystem::create_directories (host ("program"));
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
#ifndef _WIN32
		winposix::testing::clearMessageBoxes ();
#endif
	}
	void TearDown () override
	{
#ifndef _WIN32
		winposix::testing::failFileWritesAfter (-1);
		winposix::testing::failFileCreation (0);
		winposix::testing::clearMessageBoxes ();
#endif
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		getApplicationFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}

	// Saves a tree holding "token" = text under the name.
	bool save (const char16* name, const char* text, bool confirm = false)
	{
		TRefHolder<FAttributes> tree (new FAttributes, false);
		tree->setString8 ("token", text);
		return saveAttributesToXmlFile (name, "Cache", tree, confirm);
	}
	// The "token" read back from the name; "-" when the file cannot be read.
	std::string load (const char16* name)
	{
		TRefHolder<FAttributes> tree (new FAttributes, false);
		String token;
		if (!loadAttributesFromXmlFile (name, "Cache", tree) || !tree->getString ("token", token))
			return "-";
		return token.text8 ();
	}
	int mode (const std::string& relative)
	{
		struct stat info {};
		return stat (host (relative).c_str (), &info) == 0 ? static_cast<int> (info.st_mode & 0777) : -1;
	}
	// Owner-only on POSIX; on Windows the data folder's access list applies.
	void expectOwnerOnly (const std::string& relative)
	{
#ifndef _WIN32
		EXPECT_EQ (mode (relative), 0600) << relative;
#endif
	}
	// A file others may read, as one the user made by hand (POSIX permissions).
	void makeReadableByAll (const std::string& relative)
	{
#ifndef _WIN32
		chmod (host (relative).c_str (), 0644);
#endif
	}
};

TEST_F (AttributeFiles, SavingANewFileMakesItOwnerOnlyWithoutSafetyCopy)
{
	ASSERT_TRUE (save (u"Cache", "abc"));
	EXPECT_TRUE (fileExists ("data/Cache.xml"));
	EXPECT_FALSE (fileExists ("data/Cache_old.xml"));
	expectOwnerOnly ("data/Cache.xml");
	EXPECT_EQ (load (u"Cache"), "abc");
	EXPECT_TRUE (attributeFileExists (u"Cache"));
}

TEST_F (AttributeFiles, SavingOverAnOldFileReplacesItAndDropsTheSafetyCopy)
{
	writeFile ("data/Cache.xml", "old");
	makeReadableByAll ("data/Cache.xml");
	writeFile ("data/Cache_old.xml", "stale");  // left by an earlier run
	ASSERT_TRUE (save (u"Cache", "new"));
	EXPECT_EQ (load (u"Cache"), "new");
	EXPECT_FALSE (fileExists ("data/Cache_old.xml"));
	expectOwnerOnly ("data/Cache.xml");  // a new file, not the old one emptied
}

// Settings, tokens, logins and layouts are saved through the safe save: a
// link to the file stays a link, a hidden file stays hidden, and a file the
// user made read-only is not replaced.
TEST_F (AttributeFiles, ASaveKeepsALinkTheHiddenMarkAndAReadOnlyFile)
{
	std::u16string file = win ("data/Cache.xml");
	LPCWSTR name = asWCHAR (file.c_str ());
	ASSERT_TRUE (save (u"Cache", "first"));
	ASSERT_TRUE (SetFileAttributesW (name, FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (save (u"Cache", "second"));
	EXPECT_EQ (load (u"Cache"), "second");
	DWORD attributes = GetFileAttributesW (name);
	ASSERT_NE (attributes, INVALID_FILE_ATTRIBUTES);
	EXPECT_TRUE (attributes & FILE_ATTRIBUTE_HIDDEN);

	std::string before = readFile ("data/Cache.xml");
	ASSERT_TRUE (SetFileAttributesW (name, FILE_ATTRIBUTE_READONLY));
	EXPECT_FALSE (save (u"Cache", "third"));
	EXPECT_EQ (readFile ("data/Cache.xml"), before);
	EXPECT_TRUE (GetFileAttributesW (name) & FILE_ATTRIBUTE_READONLY);
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Cache.xml"}));
	ASSERT_TRUE (SetFileAttributesW (name, FILE_ATTRIBUTE_NORMAL));

#ifndef _WIN32  // symbolic links: the stand-in's POSIX links
	std::filesystem::create_directories (host ("real"));
	std::filesystem::rename (host ("data/Cache.xml"), host ("real/Cache.xml"));
	std::filesystem::create_symlink ("../real/Cache.xml", host ("data/Cache.xml"));
	ASSERT_TRUE (save (u"Cache", "linked"));
	EXPECT_TRUE (std::filesystem::is_symlink (host ("data/Cache.xml")));
	EXPECT_EQ (load (u"Cache"), "linked");
	EXPECT_EQ (mode ("real/Cache.xml"), 0600);
	EXPECT_EQ (savefaults::namesIn (host ("real")), std::set<std::string> ({"Cache.xml"}));
#endif
}

TEST_F (AttributeFiles, ANameEndingInXmlGetsNoSecondExtension)
{
	ASSERT_TRUE (save (u"Cfg.xml", "x"));
	EXPECT_TRUE (fileExists ("data/Cfg.xml"));
	EXPECT_FALSE (fileExists ("data/Cfg.xml.xml"));
}

TEST_F (AttributeFiles, LoadingFallsBackToTheProgramFolder)
{
	std::string shipped = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Cache>\r\n   <string name=\"token\" "
	                      "value=\"shipped\"/>\r\n</Cache>\r\n";
	writeFile ("program/Cache.xml", shipped);
	EXPECT_EQ (load (u"Cache"), "shipped");
	ASSERT_TRUE (save (u"Cache", "user"));  // the user's own file comes first
	EXPECT_EQ (load (u"Cache"), "user");
	EXPECT_EQ (readFile ("program/Cache.xml"), shipped);
	EXPECT_EQ (load (u"Missing"), "-");
}

TEST_F (AttributeFiles, LoadingAnObjectHandsItTheTree)
{
	TRefHolder<Stored> object (new Stored, false);
	object->value = 42;
	ASSERT_TRUE (saveObjectToXmlFile (u"State", "StateRoot", object, false));
	TRefHolder<Stored> read (new Stored, false);
	ASSERT_TRUE (loadObjectFromXmlFile (u"State", "StateRoot", read));
	EXPECT_EQ (read->value, 42);
	EXPECT_FALSE (loadObjectFromXmlFile (u"State", "OtherRoot", read));
}

#ifndef _WIN32
// the stand-in's full disk (failFileWritesAfter)
TEST_F (AttributeFiles, AFullDiskLeavesThePreviousFileIntact)
{
	ASSERT_TRUE (save (u"Cache", "first"));
	std::string before = readFile ("data/Cache.xml");
	for (long long bytes : {0LL, 10LL, static_cast<long long> (before.size ()) - 1})
	{
		winposix::testing::failFileWritesAfter (bytes);
		EXPECT_FALSE (save (u"Cache", "second")) << bytes;
		winposix::testing::failFileWritesAfter (-1);
		EXPECT_EQ (readFile ("data/Cache.xml"), before) << bytes;
		EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Cache.xml"})) << bytes;
	}
	// Nothing is left behind when there was no previous file.
	winposix::testing::failFileWritesAfter (10);
	EXPECT_FALSE (save (u"Fresh", "x"));
	winposix::testing::failFileWritesAfter (-1);
	EXPECT_FALSE (fileExists ("data/Fresh.xml"));
}
#endif

#ifndef _WIN32
// the stand-in's full disk (failFileWritesAfter)
// A save that ended half way leaves the safety copy beside a missing or broken
// file: loading reads the copy, and the next save keeps it until it succeeds.
TEST_F (AttributeFiles, TheSafetyCopyOfACrashedSaveIsReadAndKept)
{
	struct Case
	{
		const char* what;
		const char* left;  // what stands as Cache.xml; null for nothing
	} cases[] = {
	    {"missing", nullptr},
	    {"cut short", "<?xml version=\"1.0\"?>\r\n<Cache>\r\n   <string name=\"token\" val"},
	    {"empty", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (save (u"Cache", "good"));
		std::filesystem::rename (host ("data/Cache.xml"), host ("data/Cache_old.xml"));
		if (c.left)
			writeFile ("data/Cache.xml", c.left);
		EXPECT_EQ (load (u"Cache"), "good");

		winposix::testing::failFileWritesAfter (10);
		EXPECT_FALSE (save (u"Cache", "lost"));
		winposix::testing::failFileWritesAfter (-1);
		EXPECT_EQ (load (u"Cache"), "good") << "a failed save still leaves the good state";

		ASSERT_TRUE (save (u"Cache", "next"));
		EXPECT_EQ (load (u"Cache"), "next");
		EXPECT_FALSE (fileExists ("data/Cache_old.xml"));
		deleteAttributeFile (u"Cache");
	}
	// A sound file comes first; a stale safety copy beside it is not read.
	ASSERT_TRUE (save (u"Cache", "stale"));
	std::filesystem::rename (host ("data/Cache.xml"), host ("data/Cache_old.xml"));
	ASSERT_TRUE (save (u"Fresh", "fresh"));
	std::filesystem::rename (host ("data/Fresh.xml"), host ("data/Cache.xml"));
	EXPECT_EQ (load (u"Cache"), "fresh");
}
#endif

TEST_F (AttributeFiles, AFailingStoreLeavesThePreviousFileIntact)
{
	TRefHolder<Stored> object (new Stored, false);
	object->value = 1;
	ASSERT_TRUE (saveObjectToXmlFile (u"State", "StateRoot", object, false));
	std::string before = readFile ("data/State.xml");
	object->refuse = true;
	EXPECT_FALSE (saveObjectToXmlFile (u"State", "StateRoot", object, false));
	EXPECT_EQ (readFile ("data/State.xml"), before);
	EXPECT_FALSE (fileExists ("data/State_old.xml"));
}

TEST_F (AttributeFiles, WhenTheOldFileCannotBeReplacedTheSaveStops)
{
	writeFile ("data/Cache.xml", "precious");
	// Another program holds the file open and does not share its deletion.
	HANDLE holder = CreateFileW (reinterpret_cast<LPCWSTR> ((win ("data") + u"\\Cache.xml").c_str ()), GENERIC_READ,
	                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (holder, INVALID_HANDLE_VALUE);
	EXPECT_FALSE (save (u"Cache", "new"));
	CloseHandle (holder);
	EXPECT_EQ (readFile ("data/Cache.xml"), "precious");
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Cache.xml"}));

	// A folder where earlier versions kept their safety copy is in no save's way.
	std::filesystem::create_directories (host ("data/Cache_old.xml/inside"));
	EXPECT_TRUE (save (u"Cache", "new"));
	EXPECT_EQ (load (u"Cache"), "new");
	EXPECT_TRUE (std::filesystem::is_directory (host ("data/Cache_old.xml/inside")));
}

#ifndef _WIN32
// the stand-in's refused creation (failFileCreation)
TEST_F (AttributeFiles, WhenTheNewFileCannotBeMadeTheOldOneComesBack)
{
	writeFile ("data/Cache.xml", "precious");
	winposix::testing::failFileCreation (ERROR_ACCESS_DENIED);
	FNPath safetyCopy;
	EXPECT_EQ (openAttributeFileForWriting (u"Cache", false, safetyCopy), nullptr);
	EXPECT_FALSE (save (u"Cache", "new"));
	winposix::testing::failFileCreation (0);
	EXPECT_EQ (readFile ("data/Cache.xml"), "precious");
	EXPECT_FALSE (fileExists ("data/Cache_old.xml"));
}
#endif

// The steps write beside N.xml, which stands as it was until the last one.
TEST_F (AttributeFiles, TheStepsWriteBesideTheFileUntilTheyFinish)
{
	FNPath temporary;
	FStream* stream = openAttributeFileForWriting (u"Cache", false, temporary);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (std::u16string (temporary.getName ().text16 ()), u"Cache.xml.~tmp-0");
	EXPECT_TRUE (closeWrittenFile (stream));
	EXPECT_FALSE (finishAttributeFileWrite (u"Cache", false, temporary));
	EXPECT_TRUE (savefaults::namesIn (host ("data")).empty ());

	writeFile ("data/Cache.xml", "old");
	makeReadableByAll ("data/Cache.xml");
	stream = openAttributeFileForWriting (u"Cache", false, temporary);
	ASSERT_NE (stream, nullptr);
	EXPECT_EQ (readFile ("data/Cache.xml"), "old");
	expectOwnerOnly ("data/Cache.xml.~tmp-0");
	EXPECT_EQ (stream->writeRaw ("new", 3), 3);
	EXPECT_TRUE (closeWrittenFile (stream));
	EXPECT_EQ (readFile ("data/Cache.xml"), "old");
	EXPECT_TRUE (finishAttributeFileWrite (u"Cache", true, temporary));
	EXPECT_EQ (readFile ("data/Cache.xml"), "new");
	expectOwnerOnly ("data/Cache.xml");
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Cache.xml"}));
}

#ifndef _WIN32
// the stand-in's scripted message boxes
TEST_F (AttributeFiles, ReplacingAsksTheUserFirst)
{
	AlertWorld alerts;
	// The controller names its own folders; the test's come back.
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	EXPECT_TRUE (save (u"Cache", "first", true));  // nothing to replace: no question
	EXPECT_TRUE (alerts.shown ().empty ());

	alerts.answer ({2});  // Cancel
	EXPECT_FALSE (save (u"Cache", "second", true));
	EXPECT_EQ (load (u"Cache"), "first");
	EXPECT_FALSE (fileExists ("data/Cache_old.xml"));
	ASSERT_EQ (alerts.shown ().size (), 1u);
	EXPECT_EQ (alerts.shown ()[0], u"Do you want to replace Cache?");

	alerts.answer ({1});  // Replace
	EXPECT_TRUE (save (u"Cache", "third", true));
	EXPECT_EQ (load (u"Cache"), "third");
}
#endif

TEST_F (AttributeFiles, ABackupIsRestoredOwnerOnlyAndThenGone)
{
	ASSERT_TRUE (save (u"Cache", "kept"));
	ASSERT_TRUE (backupAttributeFile (u"Cache"));
	expectOwnerOnly ("data/Cache.xml.backup");
	EXPECT_EQ (readFile ("data/Cache.xml.backup"), readFile ("data/Cache.xml"));
	EXPECT_FALSE (backupAttributeFile (u"Cache"));  // an existing backup is not overwritten

	ASSERT_TRUE (save (u"Cache", "changed"));
	makeReadableByAll ("data/Cache.xml");
	ASSERT_TRUE (restoreAttributeFileBackup (u"Cache"));
	EXPECT_EQ (load (u"Cache"), "kept");
	expectOwnerOnly ("data/Cache.xml");
	EXPECT_FALSE (fileExists ("data/Cache.xml.backup"));
	EXPECT_FALSE (restoreAttributeFileBackup (u"Cache"));  // no backup any more
}

TEST_F (AttributeFiles, RestoringWithoutTheFileKeepsTheBackup)
{
	writeFile ("data/Cache.xml.backup", "backup");
	EXPECT_FALSE (restoreAttributeFileBackup (u"Cache"));
	EXPECT_EQ (readFile ("data/Cache.xml.backup"), "backup");
}

TEST_F (AttributeFiles, DeleteAndRenameWorkOnTheDataFolder)
{
	ASSERT_TRUE (save (u"Cache", "x"));
	ASSERT_TRUE (renameAttributeFile (u"Cache", u"Other.xml"));
	EXPECT_FALSE (attributeFileExists (u"Cache"));
	EXPECT_TRUE (attributeFileExists (u"Other"));
	EXPECT_TRUE (deleteAttributeFile (u"Other"));
	EXPECT_FALSE (fileExists ("data/Other.xml"));
	EXPECT_FALSE (deleteAttributeFile (u"Other"));
}

#ifndef _WIN32
// the stand-in's full disk (failFileWritesAfter) and POSIX permissions
// The safe replacing of a file of another caller, with a safety copy name of its choice.
struct Document
{
	std::string text;
	bool fail = false;
};

bool writeDocument (FStream* stream, void* data)
{
	auto* document = static_cast<Document*> (data);
	int64 size = static_cast<int64> (document->text.size ());
	return stream->writeRaw (document->text.data (), size) == size && !document->fail;
}

TEST_F (AttributeFiles, AnyFileCanBeReplacedSafely)
{
	writeFile ("data/Pool.pxml", "old");
	chmod (host ("data/Pool.pxml").c_str (), 0644);
	FNPath path ((win ("data") + u"\\Pool.pxml").c_str (), FPath::kFile);

	Document failing {"half", true};
	EXPECT_FALSE (writeFileSafely (path, false, &writeDocument, &failing));
	EXPECT_EQ (readFile ("data/Pool.pxml"), "old");
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Pool.pxml"}));

	winposix::testing::failFileWritesAfter (2);
	Document full {"new content"};
	EXPECT_FALSE (writeFileSafely (path, false, &writeDocument, &full));
	winposix::testing::failFileWritesAfter (-1);
	EXPECT_EQ (readFile ("data/Pool.pxml"), "old");

	EXPECT_TRUE (writeFileSafely (path, false, &writeDocument, &full));
	EXPECT_EQ (readFile ("data/Pool.pxml"), "new content");
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"Pool.pxml"}));
	EXPECT_EQ (mode ("data/Pool.pxml"), 0644);  // the replaced file's rights
	// The path object keeps its name.
	EXPECT_EQ (std::u16string (path.getName ().text16 ()), u"Pool.pxml");

	EXPECT_TRUE (writeFileSafely (path, true, &writeDocument, &full));
	EXPECT_EQ (mode ("data/Pool.pxml"), 0600);
}
#endif

// --- The one safe save.

// Saves text over the file at the Windows path; false when any step failed.
bool saveDocument (const std::u16string& path, const std::string& text)
{
	FNPath target (path.c_str (), FPath::kFile);
	FNPath temporary;
	FStream* stream = createFileBeside (target, temporary);
	int64 size = static_cast<int64> (text.size ());
	bool written = stream && stream->writeRaw (text.data (), size) == size;
	return replaceWithWrittenFile (stream, temporary, target, written);
}

// Whatever stands where the new file would go first is left alone: the new
// file gets another name, and nothing is followed or emptied.
TEST_F (AttributeFiles, APlantedTemporaryNameIsNotFollowed)
{
	enum class Plant
	{
		HeldFile,
#ifndef _WIN32  // symbolic links: the stand-in's POSIX links
		LinkToAFile,
		LinkToNothing,
#endif
	};
	struct Case
	{
		const char* what;
		Plant plant;
	} cases[] = {
	    {"a file held open", Plant::HeldFile},
#ifndef _WIN32
	    {"a link to a file", Plant::LinkToAFile},
	    {"a link to a file not made yet", Plant::LinkToNothing},
#endif
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		writeFile ("data/doc.txt", "old");
		HANDLE held = INVALID_HANDLE_VALUE;
		if (c.plant == Plant::HeldFile)
		{
			writeFile ("data/doc.txt.~tmp-0", "planted");
			held = CreateFileW (asWCHAR (win ("data/doc.txt.~tmp-0").c_str ()), GENERIC_READ, FILE_SHARE_READ, nullptr,
			                    OPEN_EXISTING, 0, nullptr);
			ASSERT_NE (held, INVALID_HANDLE_VALUE);
		}
#ifndef _WIN32
		else
		{
			if (c.plant == Plant::LinkToAFile)
				writeFile ("victim.txt", "victim");
			std::filesystem::create_symlink (host ("victim.txt"), host ("data/doc.txt.~tmp-0"));
		}
#endif
		EXPECT_TRUE (saveDocument (win ("data/doc.txt"), "new"));
		if (held != INVALID_HANDLE_VALUE)
			CloseHandle (held);
		EXPECT_EQ (readFile ("data/doc.txt"), "new");
		EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"doc.txt", "doc.txt.~tmp-0"}));
		if (c.plant == Plant::HeldFile)
			EXPECT_EQ (readFile ("data/doc.txt.~tmp-0"), "planted");
#ifndef _WIN32
		else
		{
			EXPECT_TRUE (std::filesystem::is_symlink (host ("data/doc.txt.~tmp-0")));
			if (c.plant == Plant::LinkToAFile)
				EXPECT_EQ (readFile ("victim.txt"), "victim");
			else
				EXPECT_FALSE (fileExists ("victim.txt"));
		}
#endif
		std::filesystem::remove (host ("data/doc.txt.~tmp-0"));
		std::filesystem::remove (host ("victim.txt"));
	}
}

#ifndef _WIN32
// POSIX permissions and links
TEST_F (AttributeFiles, ASaveKeepsTheFilesModeAndWritesThroughALink)
{
	for (int permissions : {0600, 0640, 0604})
	{
		writeFile ("data/doc.txt", "old");
		std::filesystem::permissions (host ("data/doc.txt"), std::filesystem::perms (permissions));
		ASSERT_TRUE (saveDocument (win ("data/doc.txt"), "new"));
		EXPECT_EQ (readFile ("data/doc.txt"), "new");
		EXPECT_EQ (mode ("data/doc.txt"), permissions);
	}

	std::filesystem::create_directories (host ("real"));
	writeFile ("real/doc.txt", "old");
	std::filesystem::permissions (host ("real/doc.txt"), std::filesystem::perms (0600));
	std::filesystem::create_symlink ("../real/doc.txt", host ("data/link.txt"));
	ASSERT_TRUE (saveDocument (win ("data/link.txt"), "new"));
	EXPECT_TRUE (std::filesystem::is_symlink (host ("data/link.txt")));
	EXPECT_EQ (readFile ("real/doc.txt"), "new");
	EXPECT_EQ (mode ("real/doc.txt"), 0600);
	EXPECT_EQ (savefaults::namesIn (host ("real")), std::set<std::string> ({"doc.txt"}));
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"doc.txt", "link.txt"}));
}
#endif

// What saves cut off by a crash left beside a file goes once the file is
// saved again; names starting with "~" are the user's and stay (more cases
// in fsafesave_test.cpp).
TEST_F (AttributeFiles, TemporariesLeftByACrashGoAtTheNextSave)
{
	writeFile ("data/doc.txt", "old");
	for (const char* left : {"data/doc.txt.~tmp-0", "data/doc.txt.~tmp-2", "data/~doc.txt", "data/~doc-2.txt"})
	{
		writeFile (left, "half");
		std::filesystem::last_write_time (host (left),
		                                  std::filesystem::file_time_type::clock::now () - std::chrono::hours (2));
	}
	ASSERT_TRUE (saveDocument (win ("data/doc.txt"), "new"));
	EXPECT_EQ (readFile ("data/doc.txt"), "new");
	EXPECT_EQ (savefaults::namesIn (host ("data")), std::set<std::string> ({"doc.txt", "~doc.txt", "~doc-2.txt"}));
}

TEST_F (AttributeFiles, AHiddenFileStaysHiddenAfterASave)
{
	writeFile ("data/doc.txt", "old");
	std::u16string path = win ("data/doc.txt");
	ASSERT_TRUE (SetFileAttributesW (asWCHAR (path.c_str ()), FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (GetFileAttributesW (asWCHAR (path.c_str ())) & FILE_ATTRIBUTE_HIDDEN);
	ASSERT_TRUE (saveDocument (path, "new"));
	EXPECT_EQ (readFile ("data/doc.txt"), "new");
	DWORD attributes = GetFileAttributesW (asWCHAR (path.c_str ()));
	ASSERT_NE (attributes, INVALID_FILE_ATTRIBUTES);
	EXPECT_TRUE (attributes & FILE_ATTRIBUTE_HIDDEN);
	SetFileAttributesW (asWCHAR (path.c_str ()), FILE_ATTRIBUTE_NORMAL);
}

TEST_F (AttributeFiles, RestoringABackupFailedAtEachStepKeepsTheFile)
{
	ASSERT_TRUE (save (u"Cache", "current"));
	ASSERT_TRUE (save (u"Other", "backed up"));
	std::string backup = readFile ("data/Other.xml");
	std::filesystem::remove (host ("data/Other.xml"));
	writeFile ("data/Cache.xml.backup", backup);
	std::string problems = savefaults::failEachStep (host ("data/Cache.xml"), win ("data/Cache.xml"), true, [&] {
		bool restored = restoreAttributeFileBackup (u"Cache");
		// The backup goes with a restore; put back, the folder compares.
		if (!fileExists ("data/Cache.xml.backup"))
			writeFile ("data/Cache.xml.backup", backup);
		return restored;
	});
	EXPECT_EQ (problems, "");
	EXPECT_EQ (load (u"Cache"), "backed up");
}

} // namespace
