// Folder preset lists: one attribute file per preset, read lazily, with names
// that stay file names inside the list's folder.

#include "collect/cmstring.h"
#include "storage/ffilepresetlist.h"
#include "storage/fnfilesystem.h"
#include "storage/fpresetpool.h"
#include "savefaults.h"
#include "saveprobe.h"
#include "tempfolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace {

std::string nameAt (FPresetList* list, int32 index)
{
	const char16* name = list->getPresetName (index);
	return name ? String (name).text8 () : "<none>";
}

std::string textOf (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object)->text8 () : "<none>";
}

// Gives the tests lists on folders below the temporary folder, preset files written by hand, and a
// view of what really stands on disk.
struct PresetFolder: TempFolder
{
	// A list on the folder of that name below the temporary folder.
	TRefHolder<FFilePresetList> listOn (const std::string& name, const char8* title = nullptr)
	{
		// An existing folder is no error here, so a test may write presets first and then open a
		// list on them, or open a second list on the same folder.
		std::filesystem::create_directories (host (name));
		auto* path = new FNPath (win (name).c_str (), FPath::kFolder);
		return TRefHolder<FFilePresetList> (new FFilePresetList (path, title), false);
	}

	// Names what stands directly in the folder, subfolders included. A set makes the order of the
	// directory listing irrelevant. With "" it lists the temporary folder itself, which shows
	// whether something was written outside a list's folder.
	std::set<std::string> filesIn (const std::string& relative) const
	{
		std::set<std::string> names;
		for (auto& entry : std::filesystem::directory_iterator (host (relative)))
			names.insert (entry.path ().filename ().string ());
		return names;
	}

	// A preset file as a list titled "Keys" writes it.
	void writePreset (const std::string& relative, const std::string& value, int canModify = 1)
	{
		std::filesystem::create_directories (std::filesystem::path (host (relative)).parent_path ());
		// The root element is the list's title followed by "Preset", so lists meant to read these
		// files are opened with the title "Keys".
		writeFile (relative, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KeysPreset>\r\n"
		                     "   <int name=\"Can Modify\" value=\"" + std::to_string (canModify) + "\"/>\r\n"
		                     "   <obj class=\"CmString\" name=\"Preset\" ID=\"1\">\r\n"
		                     "      <string name=\"s\" value=\"" + value + "\"/>\r\n"
		                     "   </obj>\r\n</KeysPreset>\r\n");
	}
};

} // namespace

TEST_F (PresetFolder, TitleComesFromTheIdWithUnderscores)
{
	TRefHolder<FFilePresetList> list = listOn ("My Key Set");
	EXPECT_EQ (list->getID (), ConstString ("My Key Set"));
	EXPECT_EQ (list->getName (), ConstString ("My Key Set"));
	// Without a title of its own the list makes one from its ID. The title becomes part of an XML
	// element name, which may not hold blanks.
	EXPECT_EQ (list->getTitle (), ConstString ("My_Key_Set"));
	EXPECT_EQ (list->addPreset (new CmString ("v"), String ("First"), true, -1), 0);
	std::string file = readFile ("My Key Set/First.xml");
	// Searching backwards from position 0 can only match at the very start, so this tests what the
	// file begins with.
	EXPECT_EQ (file.rfind ("<?xml", 0), 0u);
	EXPECT_NE (file.find ("<My_Key_SetPreset>"), std::string::npos);
	EXPECT_NE (file.find ("\"Can Modify\" value=\"1\""), std::string::npos);

	TRefHolder<FFilePresetList> titled = listOn ("Other", "Keys");
	EXPECT_EQ (titled->getTitle (), ConstString ("Keys"));
	EXPECT_EQ (titled->getStorageKind (), 2);
}

TEST_F (PresetFolder, ReadsTheFolderLazilyAndInNameOrder)
{
	// Written in the reverse of name order, so the order found below cannot be the order of
	// creation.
	writePreset ("keys/b.xml", "bee");
	writePreset ("keys/A.xml", "ay");
	writeFile ("keys/notes.txt", "ignored");
	std::filesystem::create_directories (host ("keys/Sub"));
	writePreset ("keys/Sub/c.xml", "see");

	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// Counting does not read the folder, so this 0 means "not read yet", not "empty". Asking for a
	// name is what starts the scan.
	EXPECT_EQ (list->countPresets (false), 0);
	EXPECT_FALSE (list->isScanned ());
	EXPECT_EQ (nameAt (list, 0), "A");
	EXPECT_TRUE (list->isScanned ());
	EXPECT_EQ (nameAt (list, 1), "b");
	// Only the two .xml files directly in the folder count; notes.txt is passed over and c.xml
	// belongs to the sub-list.
	EXPECT_EQ (list->countPresetsRead (), 2);
	ASSERT_EQ (list->countSubLists (), 1);
	FPresetList* sub = list->getSubList (0);
	EXPECT_EQ (sub->getID (), ConstString ("Sub"));
	// A sub-list has its folder's name as ID but takes the title of its parent.
	EXPECT_EQ (static_cast<FFilePresetList*> (sub)->getTitle (), ConstString ("Keys"));
	EXPECT_EQ (nameAt (sub, 0), "c");

	// Every read is a new reference the caller releases.
	TRefHolder<CmObject> object (list->getPresetObject (1), false);
	EXPECT_EQ (textOf (object), "bee");
	writeFile ("keys/b.xml", "garbage");
	// The object is read from its file at this call, so a file spoilt after the scan gives null
	// although the first read succeeded.
	EXPECT_EQ (list->getPresetObject (1), nullptr);
	EXPECT_FALSE (list->collectObjects (nullptr));
}

TEST_F (PresetFolder, EveryFileFoundCountsAsModifiable)
{
	writePreset ("keys/locked.xml", "x", 0);
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// The file says 0 for "Can Modify", yet the preset counts as modifiable: the scan does not go
	// by the stored value.
	EXPECT_TRUE (list->isPresetModifiable (0));

	// Stored read-only, it counts as modifiable once the folder is read anew.
	EXPECT_EQ (list->addPreset (new CmString ("y"), String ("ro"), false, -1), 1);
	// The list that stored the preset still knows the flag it was given; only a new list on the
	// folder loses it.
	EXPECT_FALSE (list->isPresetModifiable (1));
	TRefHolder<FFilePresetList> again = listOn ("keys", "Keys");
	EXPECT_EQ (nameAt (again, 1), "ro");
	EXPECT_TRUE (again->isPresetModifiable (1));
	TRefHolder<CmObject> object (again->getPresetObject (1), false);
	EXPECT_EQ (textOf (object), "y");
}

TEST_F (PresetFolder, AnExistingNameIsRefused)
{
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	EXPECT_EQ (list->addPreset (new CmString ("first"), String ("Same"), true, -1), 0);
	std::string before = readFile ("keys/Same.xml");
	// A taken name gives -1, and the comparison below shows that the old file kept its bytes.
	EXPECT_EQ (list->addPreset (new CmString ("second"), String ("Same"), true, -1), -1);
	EXPECT_EQ (readFile ("keys/Same.xml"), before);
	EXPECT_EQ (list->addPreset (new CmString ("x"), String (""), true, -1), -1);
	EXPECT_EQ (list->countPresets (false), 1);
	// A file that cannot be written leaves nothing behind.
	EXPECT_EQ (list->addPreset (new CmObject, String ("Broken"), true, -1), -1);
	// The refused store must leave neither a file nor an entry in the list; the indexes checked
	// below would be off by one otherwise.
	EXPECT_FALSE (fileExists ("keys/Broken.xml"));
	// "Another" sorts before "Same", so it gets index 0 and "Same" moves to 1. An index is good
	// only until the next preset is added or removed.
	EXPECT_EQ (list->addPreset (new CmString ("c"), String ("Another"), true, -1), 0);
	EXPECT_EQ (nameAt (list, 1), "Same");
}

// A preset is written beside its name first; what a crash left there is no
// preset, and goes when a preset of that name is stored.
TEST_F (PresetFolder, WhatACrashedStoreLeftIsNoPresetAndGoesWithTheNext)
{
	writePreset ("keys/a.xml", "a");
	writeFile ("keys/Half.xml.~tmp-0", "<?xml version=\"1.0\"?>\r\n<KeysPre");
	// Set two hours back, the leftover looks like the remains of an earlier store and not like one
	// still under way.
	std::filesystem::last_write_time (host ("keys/Half.xml.~tmp-0"),
	                                  std::filesystem::file_time_type::clock::now () - std::chrono::hours (2));
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	EXPECT_EQ (nameAt (list, 0), "a");
	// The name does not end in .xml, so the leftover is not listed.
	EXPECT_EQ (nameAt (list, 1), "<none>");
	int32 index = list->addPreset (new CmString ("whole"), String ("Half"), true, -1);
	ASSERT_NE (index, -1);
	// Comparing the whole folder shows that the old leftover is gone and that this store left no
	// temporary file either.
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"a.xml", "Half.xml"}));
	TRefHolder<CmObject> object (list->getPresetObject (index), false);
	EXPECT_EQ (textOf (object), "whole");
}

#ifndef _WIN32
// the stand-in's file faults
// No file shows under the preset's name until it is whole: neither after a
// failed step nor while the preset is written (where a crash would end it),
// as the probe preset sees while it is stored.
TEST_F (PresetFolder, AStoreFailedAtEachStepLeavesNoFile)
{
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// The probe looks at this path while it is being stored and keeps what it found there, for the
	// check at the end.
	SaveProbe::watch (host ("keys/New.xml"));
	for (savefaults::Step step : savefaults::steps ())
	{
		if (step == savefaults::Step::Replace)
			continue;  // nothing to replace: a new preset never takes an old file's place
		SCOPED_TRACE (savefaults::nameOf (step));
		{
			// The fault lasts only for this block, so it is gone before the folder is examined and
			// before the next step is tried.
			savefaults::Fault fault (step, win ("keys/New.xml"));
			EXPECT_EQ (list->addPreset (new SaveProbe, String ("New"), true, -1), -1);
		}
		// Neither the preset nor its temporary file may remain.
		EXPECT_TRUE (filesIn ("keys").empty ());
	}
	// The same name is free after the failed attempts, and index 0 shows that none of them stayed
	// in the list.
	EXPECT_EQ (list->addPreset (new SaveProbe, String ("New"), true, -1), 0);
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"New.xml"}));
	// With nothing recorded the loop below would pass without checking a thing.
	ASSERT_FALSE (SaveProbe::seen.empty ()) << "the probe was never stored";
	for (const std::string& seen : SaveProbe::seen)
		EXPECT_EQ (seen, "<none>") << "a half preset showed while it was written";
}
#endif

TEST_F (PresetFolder, RenameKeepsTheExtension)
{
	writePreset ("keys/Old.xml", "v");
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// The new name is given without extension; the file goes from Old.xml to New.xml.
	EXPECT_TRUE (list->renamePreset (0, String ("New")));
	EXPECT_EQ (nameAt (list, 0), "New");
	EXPECT_TRUE (list->isPresetRenamed (0));
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"New.xml"}));
	TRefHolder<CmObject> object (list->getPresetObject (0), false);
	// The object is read through the new file name, so the list must have updated its path too.
	EXPECT_EQ (textOf (object), "v");

	// Onto an existing file the rename fails and nothing changes.
	writePreset ("keys/Taken.xml", "t");
	// Taken.xml was written after the list had read the folder, so the list does not know it. The
	// refusal has to come from what is on disk.
	EXPECT_FALSE (list->renamePreset (0, String ("Taken")));
	EXPECT_EQ (nameAt (list, 0), "New");
	EXPECT_EQ (readFile ("keys/Taken.xml").find ("\"t\"") != std::string::npos, true);
}

TEST_F (PresetFolder, RenameToAPathIsRefused)
{
	writePreset ("keys/Old.xml", "v");
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// The temporary folder differs between runs, so the absolute path is built here.
	std::u16string absolute = win ("elsewhere");
	// These would lead out of the folder, into a subfolder or to another drive, or name nothing at
	// all. Both separators are tried.
	const String cases[] = {String (absolute.c_str ()), String ("..\\escaped"), String ("../escaped"),
	                        String ("\\rooted"), String ("sub\\name"), String (".."), String ("C:name"),
	                        String ("")};
	for (const String& name : cases)
	{
		SCOPED_TRACE (String (name).text8 ());
		EXPECT_FALSE (list->renamePreset (0, name));
		EXPECT_EQ (nameAt (list, 0), "Old");
	}
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"Old.xml"}));
	// Had one of the names worked, "escaped" or "elsewhere" would stand beside the list's folder.
	EXPECT_EQ (filesIn (""), std::set<std::string> ({"keys"}));
}

TEST_F (PresetFolder, PresetNamesBecomeValidFileNamesInsideTheFolder)
{
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	EXPECT_GE (list->addPreset (new CmString ("1"), String ("..\\..\\up"), true, -1), 0);
	EXPECT_GE (list->addPreset (new CmString ("2"), String ("a/b:c*?"), true, -1), 0);
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({".._.._up.xml", "a_b_c__.xml"}));
	EXPECT_EQ (filesIn (""), std::set<std::string> ({"keys"}));
	// The list shows the name the file got, not the one passed in.
	EXPECT_EQ (nameAt (list, 0), ".._.._up");

	// Sub-lists are folders inside the list's folder, not created yet.
	FPresetList* sub = list->addSubList (String ("..\\x"));
	ASSERT_NE (sub, nullptr);
	FNPath inside (win ("keys").c_str (), FPath::kFolder);
	EXPECT_TRUE (static_cast<FFilePresetList*> (sub)->getFolder ()->isInside (inside));
	EXPECT_EQ (sub->getID (), ConstString (".._x"));
	// ".." holds no character to replace and would still mean the parent folder, so it is refused.
	EXPECT_EQ (list->addSubList (String ("..")), nullptr);
	EXPECT_FALSE (std::filesystem::exists (host ("keys/.._x")));
}

TEST_F (PresetFolder, RemoveDeletesTheFile)
{
	writePreset ("keys/A.xml", "a");
	writePreset ("keys/B.xml", "b");
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	EXPECT_TRUE (list->removePreset (0));
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"B.xml"}));
	// Later presets move down by one when an earlier one is removed.
	EXPECT_EQ (nameAt (list, 0), "B");
	std::filesystem::remove (host ("keys/B.xml"));
	// With the file already gone the removal fails, and the entry stays in the list, as the count
	// shows.
	EXPECT_FALSE (list->removePreset (0));
	EXPECT_EQ (list->countPresets (false), 1);
}

TEST_F (PresetFolder, LastReleaseLeavesThePool)
{
	TRefHolder<FPresetPool> pool (new FPresetPool, false);
	FNPath base (win ().c_str (), FPath::kFolder);
	FPresetList* list = pool->getPresetList (String ("Configurations"), 2, &base);
	list->retain ();
	// One reference comes from getPresetList and one from retain. The pool's own entry is not
	// counted, so the last releaseList can bring the count to zero and take the list out of the
	// pool.
	EXPECT_EQ (list->getRefCount (), 2);
	list->releaseList ();
	EXPECT_TRUE (pool->hasPresetList (String ("Configurations"), 2));
	list->releaseList ();
	EXPECT_FALSE (pool->hasPresetList (String ("Configurations"), 2));

	// A list still held when its pool goes is simply forgotten.
	list = pool->getPresetList (String ("KeyCommands"), 2, &base);
	// Destroys the pool while the list is still held. The releaseList that follows must not reach
	// back into the pool, which no longer exists.
	pool = nullptr;
	list->releaseList ();
}

// "~" starts a name like any other: "~Lead" is a preset of its own, listed,
// and storing "Lead" again (the old one removed first, as the store does)
// leaves it be.
TEST_F (PresetFolder, ATildeNameIsAPresetOfItsOwn)
{
	writePreset ("keys/~Lead.xml", "mine");
	writePreset ("keys/Lead.xml", "old lead");
	TRefHolder<FFilePresetList> list = listOn ("keys", "Keys");
	// The tilde comes after the letters in character order, so "Lead" is first. The removal by
	// index 0 below depends on this.
	ASSERT_EQ (nameAt (list, 0), "Lead");
	EXPECT_EQ (nameAt (list, 1), "~Lead");
	ASSERT_TRUE (list->removePreset (0));
	ASSERT_NE (list->addPreset (new CmString ("new lead"), String ("Lead"), true, -1), -1);
	EXPECT_NE (list->addPreset (new CmString ("tilde"), String ("~Mine"), true, -1), -1);
	// Neither removing and storing "Lead" nor storing "~Mine" may sweep away a file that merely
	// begins with a tilde.
	EXPECT_EQ (filesIn ("keys"), std::set<std::string> ({"Lead.xml", "~Lead.xml", "~Mine.xml"}));

	// A new list reads the folder afresh, so names and contents checked from here on come from
	// disk, not from the state of the first list.
	TRefHolder<FFilePresetList> again = listOn ("keys", "Keys");
	EXPECT_EQ (nameAt (again, 0), "Lead");
	EXPECT_EQ (nameAt (again, 1), "~Lead");
	EXPECT_EQ (nameAt (again, 2), "~Mine");
	TRefHolder<CmObject> lead (again->getPresetObject (0), false);
	EXPECT_EQ (textOf (lead), "new lead");
	TRefHolder<CmObject> mine (again->getPresetObject (1), false);
	EXPECT_EQ (textOf (mine), "mine");
}
