// The preset pool: its three kinds of list, its files in the folder "Presets",
// the import of "Presets2.bin" and saving that never leaves a broken file.

#include "base/ffilestream.h"
#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "storage/ffilepresetlist.h"
#include "storage/fnfilesystem.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"
#include "savefaults.h"
#include "saveprobe.h"
#include "tempfolder.h"

#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

std::string poolNameAt (FPresetList* list, int32 index)
{
	const char16* name = list ? list->getPresetName (index) : nullptr;
	return name ? String (name).text8 () : "<none>";
}

std::string poolText (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object)->text8 () : "<none>";
}

// The callback is a plain function without a context argument, so its count has to be global. It
// runs on across tests, and a test sets it to zero before counting.
int loadedCalls = 0;
void countLoad ()
{
	loadedCalls++;
}

// The application-data folder is "data", the program folder "program".
struct PresetFolders: TempFolder
{
	void SetUp () override
	{
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("data"));
		std::filesystem::create_directories (host ("program"));
		// The functions return references, so these assignments change settings for the whole
		// process. They are in place before the pool is made, and TearDown sets them back to empty
		// folder paths so that no later test works in a folder that is gone.
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
		pool.adopt (new FPresetPool);
	}
	void TearDown () override
	{
		// A failed ASSERT leaves a test early, perhaps with the write fault still switched on.
		// Turning it off here keeps it out of the next test.
		winposix::testing::failFileWritesAfter (-1);
		// Releases the pool while the folder settings and the temporary folder are still there.
		pool = nullptr;
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		getApplicationFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}

	FNPath folder (const std::string& relative) const { return FNPath (win (relative).c_str (), FPath::kFolder); }

	// Looks at one level and lists sub-folders by name too. A set makes the comparison independent
	// of the order in which the folder is read. The iterator throws if the folder does not exist,
	// so tests for a missing folder ask exists instead.
	std::set<std::string> filesIn (const std::string& relative) const
	{
		std::set<std::string> names;
		for (auto& entry : std::filesystem::directory_iterator (host (relative)))
			names.insert (entry.path ().filename ().string ());
		return names;
	}

	// "Presets2.bin" in the program folder holding the lists.
	void writeOldBinary (std::vector<FPresetList*> lists)
	{
		FNPath path (win ("program/Presets2.bin").c_str (), FPath::kFile);
		FStream* stream = nativeFileSystem->createFile (&path, kOpenWrite, nullptr);
		// ASSERT ends this helper and not the test that called it; the test is marked as failed
		// but runs on.
		ASSERT_NE (stream, nullptr);
		{
			// Container and archive end with this block, before the stream they wrote to is
			// closed.
			CmLinkedList container;
			container.ownership = 1;
			for (FPresetList* list : lists)
				container.add (list);
			CmOffsetArchive archive (stream, true, nullptr);
			EXPECT_TRUE (container.writeToStream (archive));
		}
		nativeFileSystem->closeStream (stream);
	}

	// New for each test, so no list is carried over in memory from one to the next.
	TRefHolder<FPresetPool> pool;
};

// Each preset holds a string equal to its own name, so a test can check name and content against
// the same word. ownFile picks the class that is saved to a file of its own rather than into the
// common "RAMPresets.xml". The caller gets the list's first reference.
FPresetList* listWith (const char8* id, std::vector<const char8*> presets, bool ownFile = false)
{
	FPresetList* list = ownFile ? new FPresetListOwnFile (String (id)) : new FPresetList (String (id));
	for (const char8* name : presets)
		list->addPreset (new CmString (name), String (name), true, -1);
	return list;
}

} // namespace

TEST_F (PresetFolders, ThreeKindsOfList)
{
	// The pool is still empty, so this call makes the list. Asking again with the same ID returns
	// the same object, which means that a lookup can add a list.
	FPresetList* plain = pool->getPresetList (String ("Plug"), 0, nullptr);
	ASSERT_NE (plain, nullptr);
	EXPECT_EQ (plain->getStorageKind (), 0);
	EXPECT_EQ (pool->getPresetList (String ("Plug"), 0, nullptr), plain);
	FPresetList* own = pool->getPresetList (String ("Dialog"), 1, nullptr);
	ASSERT_NE (own, nullptr);
	EXPECT_EQ (own->getStorageKind (), 1);
	// Dialog was made with kind 1 but is found with kind 0: these two kinds are looked up
	// together. Kind 2 is kept apart, in both directions, and is not counted in getLists.
	EXPECT_TRUE (pool->hasPresetList (String ("Dialog"), 0));
	EXPECT_FALSE (pool->hasPresetList (String ("Dialog"), 2));
	EXPECT_EQ (pool->getLists ().getCount (), 2);

	FPresetList* keys = pool->getPresetList (String ("KeyCommands"), 2, nullptr);
	ASSERT_NE (keys, nullptr);
	EXPECT_EQ (keys->getStorageKind (), 2);
	EXPECT_TRUE (pool->hasPresetList (String ("KeyCommands"), 2));
	EXPECT_FALSE (pool->hasPresetList (String ("KeyCommands"), 0));
	EXPECT_EQ (pool->getPresetList (String ("KeyCommands"), 2, nullptr), keys);
	// For kind 2 each request adds a reference for the caller. Two requests make a count of 2, and
	// so two calls of releaseList are needed.
	EXPECT_EQ (keys->getRefCount (), 2);
	FNPath expected (win ("data/Presets/KeyCommands").c_str (), FPath::kFolder);
	EXPECT_TRUE (static_cast<FFilePresetList*> (keys)->getFolder ()->isEqual (&expected));
	EXPECT_FALSE (std::filesystem::exists (host ("data/Presets")));  // not created here

	keys->releaseList ();
	EXPECT_TRUE (pool->hasPresetList (String ("KeyCommands"), 2));
	// The last reference goes here, and the pool no longer knows the list. The pool holds no
	// reference of its own, so keys must not be used after this line.
	keys->releaseList ();
	EXPECT_FALSE (pool->hasPresetList (String ("KeyCommands"), 2));

	// Inside a given folder.
	FNPath given = folder ("elsewhere");
	FPresetList* configs = pool->getPresetList (String ("Configurations"), 2, &given);
	// The given folder takes the place of the application-data folder; "Presets" and the list's
	// name are added below it in the same way.
	FNPath inside (win ("elsewhere/Presets/Configurations").c_str (), FPath::kFolder);
	EXPECT_TRUE (static_cast<FFilePresetList*> (configs)->getFolder ()->isEqual (&inside));
	configs->releaseList ();
}

TEST_F (PresetFolders, FolderListNamesStayInsideThePresetFolder)
{
	FNPath presets (win ("data/Presets").c_str (), FPath::kFolder);
	// The names contain separators, parent steps and a drive. Used unchanged as a path, they would
	// lead out of "data/Presets".
	for (const char8* name : {"..\\..\\escape", "C:\\Windows", "a/../../b"})
	{
		SCOPED_TRACE (name);
		FPresetList* list = pool->getPresetList (String (name), 2, nullptr);
		ASSERT_NE (list, nullptr);
		FNPath* path = static_cast<FFilePresetList*> (list)->getFolder ();
		EXPECT_TRUE (path->isInside (presets));
		// The last part of the path is a single folder name, without a separator left in it.
		EXPECT_EQ (path->getName ().findNext (0, u'\\'), -1);
		// The lookup is made with the name as given, not the changed one. hasPresetList and
		// getPresetList therefore have to turn a name into a folder in the same way.
		EXPECT_TRUE (pool->hasPresetList (String (name), 2));
		list->releaseList ();
	}
	// A name made up of nothing but the parent step gets no list at all, so callers have to expect
	// null for kind 2.
	EXPECT_EQ (pool->getPresetList (String (".."), 2, nullptr), nullptr);
}

TEST_F (PresetFolders, ImportsPresets2BinOnceAndDeletesIt)
{
	writeOldBinary ({listWith ("Synth", {"Warm", "Cold"}), listWith ("Drums", {"Kit"})});
	// Synth exists before the import, so the list from the file has to be merged into it. The
	// presets already there come first: Mine, then Warm and Cold, three altogether.
	pool->getPresetList (String ("Synth"), 0, nullptr)->addPreset (new CmString ("mine"), String ("Mine"), true, -1);
	loadedCalls = 0;
	// Registered once for the process: callbacks are never removed.
	static const bool registered = (FPresetPool::addLoadedCallback (&countLoad), true);
	(void) registered;

	pool->loadPresets ();
	EXPECT_FALSE (fileExists ("program/Presets2.bin"));
	// One call for the whole load, not one for each list imported.
	EXPECT_EQ (loadedCalls, 1);
	FPresetList* synth = pool->getPresetList (String ("Synth"), 0, nullptr);
	ASSERT_EQ (synth->countPresets (false), 3);
	EXPECT_EQ (poolNameAt (synth, 0), "Mine");
	EXPECT_EQ (poolNameAt (synth, 1), "Warm");
	EXPECT_EQ (poolText (synth->getPresetObject (2)), "Cold");
	EXPECT_EQ (poolNameAt (pool->getPresetList (String ("Drums"), 0, nullptr), 0), "Kit");

	// Saving writes the newer files only, and they are read from then on.
	pool->savePresets ();
	// Synth and Drums are both of kind 0 and share the one file.
	EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml"}));
	EXPECT_FALSE (fileExists ("program/Presets2.bin"));
	// A second pool starts without lists and the old binary is gone, so the three presets it finds
	// can come from nowhere but the new file.
	TRefHolder<FPresetPool> next (new FPresetPool, false);
	next->loadPresets ();
	EXPECT_EQ (next->getPresetList (String ("Synth"), 0, nullptr)->countPresets (false), 3);
}

TEST_F (PresetFolders, UnreadablePresets2BinIsDeletedAllTheSame)
{
	// The text cannot be read as an archive. Loading carries on without lists and still removes
	// the file, so it is not tried again at the next load.
	writeFile ("program/Presets2.bin", "not an archive at all");
	pool->loadPresets ();
	EXPECT_FALSE (fileExists ("program/Presets2.bin"));
	EXPECT_EQ (pool->getLists ().getCount (), 0);
}

TEST_F (PresetFolders, OldPresetFolderIsCopiedBeforeLoading)
{
	// A separate pool produces a valid preset file in the old place, which leaves the pool under
	// test empty.
	TRefHolder<FPresetPool> writer (new FPresetPool, false);
	writer->getLists ().add (listWith ("Synth", {"Warm"}));
	FNPath oldFolder = folder ("program/Presets");
	ASSERT_TRUE (writer->saveToFolder (&oldFolder));
	// This file stays untouched because an old preset folder is there: the folder is copied and
	// the binary import is left out. The check at the end that it still exists shows this.
	writeFile ("program/Presets2.bin", "never read");
	// Sub-folders have to be copied too, with their files.
	std::filesystem::create_directories (host ("program/Presets/Nested"));
	writeFile ("program/Presets/Nested/x.xml", "<a/>");

	pool->loadPresets ();
	EXPECT_TRUE (fileExists ("data/Presets/RAMPresets.xml"));
	EXPECT_TRUE (fileExists ("data/Presets/Nested/x.xml"));
	EXPECT_EQ (poolNameAt (pool->getPresetList (String ("Synth"), 0, nullptr), 0), "Warm");
	EXPECT_TRUE (fileExists ("program/Presets2.bin"));
}

// A link to a folder in the old preset folder may lead anywhere: to the home
// folder, or back up to the preset folder itself. It is not followed, so
// nothing of where it leads is copied; the presets are.
TEST_F (PresetFolders, FolderLinksInTheOldPresetFolderAreNotFollowed)
{
	TRefHolder<FPresetPool> writer (new FPresetPool, false);
	writer->getLists ().add (listWith ("Synth", {"Warm"}));
	FNPath oldFolder = folder ("program/Presets");
	ASSERT_TRUE (writer->saveToFolder (&oldFolder));
	// Stands for a folder outside the presets. If the link were followed, this file would turn up
	// under "data/Presets".
	std::filesystem::create_directories (host ("home/.ssh"));
	writeFile ("home/.ssh/id", "secret");
	std::filesystem::create_directories (host ("program/Presets/Nested"));
	writeFile ("program/Presets/Nested/x.xml", "<a/>");
	std::filesystem::create_directory_symlink (host ("home"), host ("program/Presets/Home"));
	// This link leads back to its own parent. A copy that followed it would go through Nested, up,
	// Nested and so on without an end.
	std::filesystem::create_directory_symlink (host ("program/Presets"), host ("program/Presets/Nested/up"));

	pool->loadPresets ();
	EXPECT_TRUE (fileExists ("data/Presets/Nested/x.xml"));
	// Nested is a real folder and is copied; Home is missing altogether, not even present as an
	// empty folder. The next check says the same of "up".
	EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml", "Nested"}));
	EXPECT_EQ (filesIn ("data/Presets/Nested"), std::set<std::string> ({"x.xml"}));
	EXPECT_EQ (poolNameAt (pool->getPresetList (String ("Synth"), 0, nullptr), 0), "Warm");
}

TEST_F (PresetFolders, SavedFilesReadBackByKind)
{
	pool->getLists ().add (listWith ("Plain", {"P1", "P2"}));
	pool->getLists ().add (listWith ("Own", {"O1"}, true));
	FNPath presets = folder ("data/Presets");
	ASSERT_TRUE (pool->saveToFolder (&presets));
	// Lists of kind 0 go into the common file together, while a list of kind 1 gets a file named
	// after its ID.
	EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml", "Own.pxml"}));
	std::string ram = readFile ("data/Presets/RAMPresets.xml");
	EXPECT_NE (ram.find ("<Presets>"), std::string::npos);
	EXPECT_NE (ram.find ("Plain"), std::string::npos);
	// A list is stored in one place. If Own stood in the common file too, loading would meet it
	// twice.
	EXPECT_EQ (ram.find ("Own"), std::string::npos);

	TRefHolder<FPresetPool> read (new FPresetPool, false);
	ASSERT_TRUE (read->loadFromFolder (&presets));
	FPresetList* plain = read->getPresetList (String ("Plain"), 0, nullptr);
	// The kind is not lost by saving: a list from the common file is kind 0 again, one from a
	// ".pxml" file kind 1.
	EXPECT_EQ (plain->getStorageKind (), 0);
	EXPECT_EQ (poolNameAt (plain, 1), "P2");
	FPresetList* own = read->getPresetList (String ("Own"), 1, nullptr);
	EXPECT_EQ (own->getStorageKind (), 1);
	EXPECT_EQ (poolText (own->getPresetObject (0)), "O1");
	// getPresetList makes a list when it finds none, so a wrong ID would have added a third here.
	EXPECT_EQ (read->getLists ().getCount (), 2);
}

TEST_F (PresetFolders, TwoOwnListFilesWithOneIdMerge)
{
	FNPath presets = folder ("data/Presets");
	TRefHolder<FPresetPool> first (new FPresetPool, false);
	first->getLists ().add (listWith ("Shared", {"A"}, true));
	ASSERT_TRUE (first->saveToFolder (&presets));
	// Moves the first file out of the way, since the second save would write to the same name. The
	// ID inside is still Shared, and it is the ID, not the file name, that decides which list a
	// file belongs to.
	std::filesystem::rename (host ("data/Presets/Shared.pxml"), host ("data/Presets/Copy.pxml"));
	TRefHolder<FPresetPool> second (new FPresetPool, false);
	second->getLists ().add (listWith ("Shared", {"B"}, true));
	ASSERT_TRUE (second->saveToFolder (&presets));
	// The own-list files have to load without the common file beside them.
	std::filesystem::remove (host ("data/Presets/RAMPresets.xml"));
	// Cut off after the opening tags. One unreadable file must neither end the loading nor add a
	// list.
	writeFile ("data/Presets/Broken.pxml", "<Presets><rootObjects>");

	ASSERT_TRUE (pool->loadFromFolder (&presets));
	EXPECT_EQ (pool->getLists ().getCount (), 1);
	FPresetList* shared = pool->getPresetList (String ("Shared"), 1, nullptr);
	ASSERT_EQ (shared->countPresets (false), 2);
	// Which of the two files is read first is not fixed, so the names are compared as a set.
	std::set<std::string> names = {poolNameAt (shared, 0), poolNameAt (shared, 1)};
	EXPECT_EQ (names, std::set<std::string> ({"A", "B"}));
}

TEST_F (PresetFolders, APoolWithoutListsWritesNothing)
{
	FNPath presets = folder ("data/Presets");
	// Having nothing to save counts as success, and not even the folder is made. Loading from the
	// missing folder then gives false.
	EXPECT_TRUE (pool->saveToFolder (&presets));
	EXPECT_FALSE (std::filesystem::exists (host ("data/Presets")));
	EXPECT_FALSE (pool->loadFromFolder (&presets));
}

TEST_F (PresetFolders, FailedWriteKeepsThePreviousFiles)
{
	FNPath presets = folder ("data/Presets");
	pool->getLists ().add (listWith ("Plain", {"P1"}));
	pool->getLists ().add (listWith ("Own", {"O1"}, true));
	ASSERT_TRUE (pool->saveToFolder (&presets));
	// The exact content before the failures, to be compared after each of them.
	std::string ram = readFile ("data/Presets/RAMPresets.xml");
	std::string own = readFile ("data/Presets/Own.pxml");

	// A plain CmObject cannot store itself: the writer fails midway.
	pool->getPresetList (String ("Plain"), 0, nullptr)->addPreset (new CmObject, String ("Bad"), true, -1);
	// Both lists get an object that cannot be stored, so the common file and the own file each
	// fail while being written.
	pool->getPresetList (String ("Own"), 1, nullptr)->addPreset (new CmObject, String ("Bad"), true, -1);
	EXPECT_FALSE (pool->saveToFolder (&presets));
	EXPECT_EQ (readFile ("data/Presets/RAMPresets.xml"), ram);
	EXPECT_EQ (readFile ("data/Presets/Own.pxml"), own);
	// Compares the full set of names, so a temporary file or safety copy left behind would fail
	// the test as well.
	EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml", "Own.pxml"}));

	// A full disk cuts the new files short.
	pool->getPresetList (String ("Plain"), 0, nullptr)->removePreset (1);
	// Index 1 is the bad preset, added after P1 and O1. Plain is now back to what was saved.
	pool->getPresetList (String ("Own"), 1, nullptr)->removePreset (1);
	// Gives Own content that differs from its file, so a replaced file could not pass for the old
	// one.
	pool->getPresetList (String ("Own"), 1, nullptr)->addPreset (new CmString ("o2"), String ("O2"), true, -1);
	// The limits put the failure in different places: 0 stops the first byte, 20 cuts a file near
	// its start, and the last allows 20 bytes more than the whole common file holds, so a save can
	// fail after one file is complete.
	for (long long bytes : {0LL, 20LL, static_cast<long long> (ram.size ()) + 20})
	{
		SCOPED_TRACE (bytes);
		winposix::testing::failFileWritesAfter (bytes);
		EXPECT_FALSE (pool->saveToFolder (&presets));
		// Switched off before the checks, so that the fault is limited to the save.
		winposix::testing::failFileWritesAfter (-1);
		EXPECT_EQ (readFile ("data/Presets/RAMPresets.xml"), ram);
		EXPECT_EQ (readFile ("data/Presets/Own.pxml"), own);
		EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml", "Own.pxml"}));
	}
	// The same pool saves in full once writing works again: the failed attempts left nothing
	// behind that stands in the way.
	EXPECT_TRUE (pool->saveToFolder (&presets));
	EXPECT_NE (readFile ("data/Presets/Own.pxml"), own);

	// A first write that fails leaves no file at all.
	TRefHolder<FPresetPool> fresh (new FPresetPool, false);
	// No file of this name exists yet, so there is no earlier state to fall back on.
	fresh->getLists ().add (listWith ("New", {"N"}, true));
	fresh->getPresetList (String ("New"), 1, nullptr)->addPreset (new CmObject, String ("Bad"), true, -1);
	EXPECT_FALSE (fresh->saveToFolder (&presets));
	EXPECT_FALSE (fileExists ("data/Presets/New.pxml"));
}

// The pool file stands whole at its name through every step of a save, also
// while the new one is written (where a crash would end it), and after a
// failed step; the probe preset looks at it while it is stored.
TEST_F (PresetFolders, EachFailedStepOfASaveKeepsThePoolFile)
{
	FNPath presets = folder ("data/Presets");
	pool->getLists ().add (listWith ("Plain", {"P1"}));
	ASSERT_TRUE (pool->saveToFolder (&presets));
	const std::string saved = readFile ("data/Presets/RAMPresets.xml");
	// Sets the path before a probe can be stored. During each save the probe records what the file
	// holds at that moment.
	SaveProbe::watch (host ("data/Presets/RAMPresets.xml"));
	pool->getPresetList (String ("Plain"), 0, nullptr)->addPreset (new SaveProbe, String ("P2"), true, -1);
	// Repeats the save with one step after another made to fail and returns a description of what
	// went wrong. An empty string means that the file came through each time.
	std::string problems = savefaults::failEachStep (host ("data/Presets/RAMPresets.xml"),
	                                                 win ("data/Presets/RAMPresets.xml"), true,
	                                                 [&] { return pool->saveToFolder (&presets); }, true);
	EXPECT_EQ (problems, "");
	// Without this check an empty record would let the loop below pass without having compared
	// anything.
	ASSERT_FALSE (SaveProbe::seen.empty ()) << "the probe was never stored";
	for (const std::string& seen : SaveProbe::seen)
		EXPECT_EQ (seen, saved) << "while the new file was written";
}

// An earlier version moved the file aside before writing the new one: a
// crash in between left the file missing or cut short beside its safety copy,
// which holds the last good state. It is read, and the next save replaces both.
TEST_F (PresetFolders, ACrashedSaveOfAnEarlierVersionIsReadFromItsSafetyCopy)
{
	struct Case
	{
		const char* what;
		const char* left;  // what stands in the files' places; null for nothing
	} cases[] = {
	    {"missing", nullptr},
	    {"cut short", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Presets>\r\n   <obj cla"},
	};
	FNPath presets = folder ("data/Presets");
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		TRefHolder<FPresetPool> writer (new FPresetPool, false);
		writer->getLists ().add (listWith ("Plain", {"P1", "P2"}));
		writer->getLists ().add (listWith ("Own", {"O1"}, true));
		// Writes good files first; the loop below then turns them into what a crash would have
		// left.
		ASSERT_TRUE (writer->saveToFolder (&presets));
		for (std::string file : {"RAMPresets.xml", "Own.pxml"})
		{
			std::string place = "data/Presets/" + file;
			// The two kinds of file name their safety copies differently: "RAMPresets.xml" becomes
			// "RAMPresets_old.xml", but "Own.pxml" becomes "Own.pxml_old", with the ending after
			// the extension.
			std::filesystem::rename (host (place), host (place.substr (0, place.rfind ('.')) +
			                                               (file == "Own.pxml" ? ".pxml_old" : "_old.xml")));
			// The rename has already emptied the place, which is the first case. In the second a
			// piece of XML that breaks off inside a tag is put there, so the file exists but
			// cannot be read.
			if (c.left)
				writeFile (place, c.left);
		}

		TRefHolder<FPresetPool> read (new FPresetPool, false);
		ASSERT_TRUE (read->loadFromFolder (&presets));
		FPresetList* plain = read->getPresetList (String ("Plain"), 0, nullptr);
		FPresetList* own = read->getPresetList (String ("Own"), 1, nullptr);
		ASSERT_TRUE (plain && own);
		// The counts are the real proof that the copies were read, because getPresetList returns a
		// new, empty list even when nothing was loaded.
		EXPECT_EQ (plain->countPresets (false), 2);
		EXPECT_EQ (own->countPresets (false), 1);

		ASSERT_TRUE (read->saveToFolder (&presets));
		// After the save both files stand at their proper names and the safety copies are gone.
		EXPECT_EQ (filesIn ("data/Presets"), std::set<std::string> ({"RAMPresets.xml", "Own.pxml"}));
		TRefHolder<FPresetPool> again (new FPresetPool, false);
		ASSERT_TRUE (again->loadFromFolder (&presets));
		EXPECT_EQ (again->getPresetList (String ("Plain"), 0, nullptr)->countPresets (false), 2);
		// The next case has to begin without files from this one.
		std::filesystem::remove_all (host ("data/Presets"));
	}
}

TEST_F (PresetFolders, SafetyCopiesAreNeverReadAsLists)
{
	// What a write cut off by a crash leaves behind beside the list's file.
	FNPath presets = folder ("data/Presets");
	pool->getLists ().add (listWith ("Own", {"O1"}, true));
	ASSERT_TRUE (pool->saveToFolder (&presets));
	// Here the proper files are whole and the copies merely lie beside them, unlike in the test
	// before, where the copies were needed.
	std::filesystem::copy_file (host ("data/Presets/Own.pxml"), host ("data/Presets/Own.pxml_old"));
	std::filesystem::copy_file (host ("data/Presets/RAMPresets.xml"), host ("data/Presets/RAMPresets_old.xml"));

	TRefHolder<FPresetPool> read (new FPresetPool, false);
	ASSERT_TRUE (read->loadFromFolder (&presets));
	// If the copy were read as a list too, its ID would be the same and the two would be merged,
	// giving 2 presets instead of 1.
	EXPECT_EQ (read->getPresetList (String ("Own"), 1, nullptr)->countPresets (false), 1);

	// The next save replaces the stale safety copy and removes it.
	ASSERT_TRUE (pool->saveToFolder (&presets));
	EXPECT_FALSE (fileExists ("data/Presets/Own.pxml_old"));
	EXPECT_FALSE (fileExists ("data/Presets/RAMPresets_old.xml"));
}
