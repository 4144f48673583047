// Skin packages: finding the installed skins beside the program, checking
// their descriptions against the application, the list of skins and the
// hand-over of a chosen skin to the application.

#include "../gui/dialogs/alertrecorder.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "gui/dialogs/umenu.h"
#include "gui/app/uapp.h"
#include "gui/app/ulistvalue.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "storage/fnfilesystem.h"
#include "storage/fskinmanager.h"
#include "tempfolder.h"

#include <winposix/testing.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Builds the smallest description the tests need. An empty application leaves the entry out
// altogether, which means "every application". The texts are pasted in unescaped, so they must not
// contain XML special characters.
std::string skinText (const std::string& name, const std::string& application = "")
{
	std::string text = "<skin><header><info name=\"Skin-Name\" value=\"" + name + "\"/>"
	                   "<info name=\"Author\" value=\"Ann\"/><info name=\"Contact\" value=\"ann@example.org\"/>";
	if (!application.empty ())
		text += "<info name=\"Application\" value=\"" + application + "\"/>";
	return text + "</header></skin>";
}

std::u16string skinUtf16 (const String& text)
{
	return std::u16string (text.text16 ());
}

// The skins the application loaded, and the bitmaps the builder was asked for.
std::vector<std::u16string> loaded;
// Both lists are file-wide because the hooks that fill them are plain functions without an object
// to write to. SetUp empties them for each test.
std::vector<std::string> bitmapsAsked;

// Takes the place of the application's loader: it keeps the full path, loads nothing and reports
// success. It also checks that a skin chosen by the user is loaded with messages switched on.
bool recordLoad (FNPath* skin, bool showMessages)
{
	String full;
	skin->getFullPath (full);
	loaded.push_back (full.text16 ());
	EXPECT_TRUE (showMessages);
	return true;
}

CmObject* makeBitmap (UIDescription*, const char8* name)
{
	bitmapsAsked.push_back (name);
	return new FNPath (FPath::kFile);  // any object stands for the bitmap
}

// Runs each test as an application called "Trackloft" in its own program folder. The name, the
// service hooks and the application folder are all process-wide, so TearDown undoes every one of
// them.
struct FSkinManagerTest: TempFolder
{
	String savedName;
	SkinServices savedServices;

	void SetUp () override
	{
		TempFolder::SetUp ();
		savedName.assign (UApplication::getApplicationName ());
		UApplication::setApplicationName (u"Trackloft");
		// Tests may set further hooks, such as getBitmap or openSkin, without cleaning up, because
		// TearDown puts this whole copy back.
		savedServices = gSkinServices;
		gSkinServices.loadSkin = &recordLoad;
		loaded.clear ();
		bitmapsAsked.clear ();
		OneTimeProcedure::runStartup (50);  // the file types
		// Four levels deep on purpose: the three folders above the program, a/b/c, a/b and a, all
		// lie inside the temporary folder, and its root is the first one out of the search's
		// reach.
		std::filesystem::create_directories (host ("a/b/c/program"));
		// The function returns a reference to the stored folder, so assigning to the result moves
		// the application there.
		getApplicationFolder () = FNPath (win ("a/b/c/program").c_str (), FPath::kFolder);
		winposix::testing::clearMessageBoxes ();
	}
	void TearDown () override
	{
		getApplicationFolder () = FNPath (FPath::kFolder);
		gSkinServices = savedServices;
		UApplication::setApplicationName (savedName.text16 ());
		winposix::testing::clearMessageBoxes ();
		TempFolder::TearDown ();
	}

	// Makes a path whose file type fits its name. The file need not exist, so tests can also ask
	// about names that were never written.
	FNPath path (const std::string& relative, FPath::PathType type = FPath::kFile)
	{
		FNPath result (win (relative).c_str (), type);
		result.updateFileType (false);
		return result;
	}
};

TEST_F (FSkinManagerTest, AScanFindsFilesAndFoldersWithSkinXml)
{
	std::filesystem::create_directories (host ("a/b/c/program/Skins/Folder"));
	std::filesystem::create_directories (host ("a/b/c/program/Skins/Empty"));
	writeFile ("a/b/c/program/Skins/Dark.xml", skinText ("Dark"));
	writeFile ("a/b/c/program/Skins/Folder/skin.xml", skinText ("Folded"));
	writeFile ("a/b/c/program/Skins/Empty/other.xml", skinText ("Not here"));
	writeFile ("a/b/c/program/Skins/notes.txt", "not a skin");
	writeFile ("a/b/c/program/Skins/Broken.xml", "<skin><header>");

	FSkinManager manager;
	// Five entries, two skins: Empty has no skin.xml, notes.txt is no description and Broken.xml
	// does not parse. The argument is the entry's name on disk, "Folder", not the name "Folded"
	// written inside the skin.
	EXPECT_EQ (manager.scanSkins (u"Folder"), 2);
	std::vector<std::u16string> names;
	for (int32 i = 0; i < manager.countSkinPacks (); i++)
		names.push_back (skinUtf16 (manager.getSkinPack (i)->getSkinName ()));
	// A folder lists its entries in no fixed order, so the names are sorted before comparing.
	std::sort (names.begin (), names.end ());
	EXPECT_EQ (names, (std::vector<std::u16string> {u"Dark", u"Folded"}));

	FNPath folded = path ("a/b/c/program/Skins/Folder/skin.xml");
	EXPECT_TRUE (manager.hasSkin (&folded)) << "a folder skin's pack is its skin.xml";
	FNPath current (manager.getCurrentSkinPath ());
	EXPECT_TRUE (current.isEqual (&folded)) << "the entry named like the current skin";
	EXPECT_EQ (manager.getCurrentPack (), nullptr) << "only loading makes a pack current";
	EXPECT_TRUE (winposix::testing::messageBoxes ().empty ()) << "a scan tells nothing";

	// The answer is the number of packs held, not of those newly found, so a second scan gives 2
	// again. A file skin is named without its extension: "Dark" finds Dark.xml.
	EXPECT_EQ (manager.scanSkins (u"Dark"), 2) << "a rescan adds no duplicates";
	FNPath dark = path ("a/b/c/program/Skins/Dark.xml");
	current = manager.getCurrentSkinPath ();
	EXPECT_TRUE (current.isEqual (&dark));
	EXPECT_EQ (manager.scanSkins (u"dark"), 2);
	current = manager.getCurrentSkinPath ();
	EXPECT_FALSE (current.isEqual (&dark)) << "the name matches case-sensitively";
	EXPECT_EQ (skinUtf16 (current.getName ()), u"dark") << "the given name stays";
}

TEST_F (FSkinManagerTest, SkinsIsLookedForInTheThreeFoldersAboveTheProgram)
{
	struct Case
	{
		const char* folder;  // below the temporary folder; null for none
		int32 found;
	};
	// With the program in a/b/c/program, the search goes up through a/b/c, a/b and a. The last
	// case puts the folder one level higher, at the temporary root, and finds nothing.
	const Case cases[] = {
	    {nullptr, 0}, {"a/b/c/skins", 1}, {"a/b/skins", 1}, {"a/skins", 1}, {"skins", 0},
	};
	for (const Case& c : cases)
	{
		// Clears what the previous turn left, so that each case has one skins folder at most.
		std::filesystem::remove_all (host ("a/b/c/skins"));
		std::filesystem::remove_all (host ("a/b/skins"));
		std::filesystem::remove_all (host ("a/skins"));
		std::filesystem::remove_all (host ("skins"));
		if (c.folder)
		{
			std::filesystem::create_directories (host (c.folder));
			writeFile (std::string (c.folder) + "/One.xml", skinText ("One"));
		}
		// A manager keeps its packs from scan to scan, so a reused one would still count the skin
		// of an earlier case.
		FSkinManager manager;
		EXPECT_EQ (manager.scanSkins (u"One"), c.found) << (c.folder ? c.folder : "no folder");
	}
}

TEST_F (FSkinManagerTest, TheApplicationEntryMustNameThisApplication)
{
	struct Case
	{
		const char* application;
		bool valid;
	};
	const Case cases[] = {
	    {"", true},                           // no entry: every application
	    {"Mixer, TRACKLOFT Pro", true},       // contained, case ignored
	    {"trackloft", true},
	    {"Mixer; Editor", false},
	    {"Track loft", false},
	};
	// Each turn rewrites the same skin.xml. "Mixer, TRACKLOFT Pro" contains the application's
	// name, while the blank in "Track loft" breaks the match.
	for (const Case& c : cases)
	{
		writeFile ("skin.xml", skinText ("S", c.application));
		FNPath skin = path ("skin.xml");
		// A new manager per case: the path is the same each time, so a pack accepted earlier would
		// still be counted in a case that expects 0.
		FSkinManager manager;
		EXPECT_EQ (manager.isValidSkin (&skin, false), c.valid) << c.application;
		EXPECT_EQ (manager.addSkinPack (&skin), c.valid) << c.application;
		EXPECT_EQ (manager.countSkinPacks (), c.valid ? 1 : 0);
	}
	EXPECT_TRUE (winposix::testing::messageBoxes ().empty ());
}

TEST_F (FSkinManagerTest, ValidationTellsWhyWhenAsked)
{
	writeFile ("Other.xml", skinText ("S", "Mixer"));
	writeFile ("Broken.xml", "<skin>\n<header>\n</skin>");
	FSkinManager manager;
	FNPath other = path ("Other.xml");
	FNPath broken = path ("Broken.xml");
	FNPath missing = path ("Missing.xml");

	std::vector<std::u16string> boxes;
	{
		// Alerts are collected only while this object lives, so the texts are copied out before
		// the block ends.
		AlertWorld alerts;
		EXPECT_FALSE (manager.isValidSkin (&other, true));
		EXPECT_FALSE (manager.isValidSkin (&broken, true));
		EXPECT_FALSE (manager.isValidSkin (&missing, true));
		boxes = alerts.shown ();
	}
	ASSERT_EQ (boxes.size (), 2u) << "the builder's open step reports a missing skin itself";
	EXPECT_EQ (boxes[0], u"'Other.xml' is no valid skin file for this application!");
	// Searching backwards from position 0 can match only at the very start, so this checks how the
	// message begins; the rest of it is the parser's own text.
	EXPECT_EQ (boxes[1].rfind (u"Skin validation failed: ", 0), 0u);
	EXPECT_NE (boxes[1].find (u"\nLine 3"), std::u16string::npos);

	// Only native paths can be opened.
	FPath plain (win ("Other.xml").c_str (), FPath::kFile);
	// The file exists and the path is right; the pack is refused only because it was given an
	// FPath and not an FNPath.
	FSkinPack pack (&plain);
	EXPECT_FALSE (pack.validate (false));
}

TEST_F (FSkinManagerTest, PacksReadTheirTextsFromTheDescription)
{
	gSkinServices.getBitmap = &makeBitmap;
	writeFile ("Blue.xml", skinText ("Blue"));
	FNPath skin = path ("Blue.xml");
	FSkinPack pack (&skin);
	EXPECT_NE (pack.getPath (), &skin) << "the pack keeps its own copy";
	ASSERT_TRUE (pack.validate (false));
	EXPECT_EQ (skinUtf16 (pack.getSkinName ()), u"Blue");
	EXPECT_EQ (skinUtf16 (pack.getAuthor ()), u"Ann");
	EXPECT_EQ (skinUtf16 (pack.getContact ()), u"ann@example.org");
	EXPECT_EQ (skinUtf16 (pack.getComment ()), u"") << "missing: left as it was";
	EXPECT_NE (pack.getPreview (), nullptr);
	// Exactly one bitmap was asked for, under this fixed name.
	EXPECT_EQ (bitmapsAsked, (std::vector<std::string> {"Preview-Bitmap"}));
	String display;
	// The skin's name comes first and the file's name second, so two skins of the same name can
	// still be told apart in a list.
	pack.getDisplayName (display);
	EXPECT_EQ (skinUtf16 (display), u"Blue - Blue.xml");

	auto* copy = static_cast<FSkinPack*> (pack.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isEqual (&pack));
	// The clone points to the same preview object as the original and does not ask the builder for
	// another.
	EXPECT_EQ (copy->getPreview (), pack.getPreview ());
	copy->release ();

	FNPath other = path ("Green.xml");
	FSkinPack second (&other);
	// Packs of different files are unequal. Green.xml is never written, so the comparison gets by
	// without a readable skin.
	EXPECT_FALSE (second.isEqual (&pack));
	EXPECT_FALSE (pack.isEqual (&skin)) << "a path is no pack";
	EXPECT_EQ (FSkinPack::cast (&skin), nullptr);
	EXPECT_EQ (FSkinPack::cast (&pack), &pack);
}

TEST_F (FSkinManagerTest, TheLoadedSkinBecomesCurrentInTheList)
{
	writeFile ("A.xml", skinText ("A"));
	writeFile ("B.xml", skinText ("B"));
	FSkinManager manager;
	FNPath a = path ("A.xml");
	FNPath b = path ("B.xml");
	ASSERT_TRUE (manager.addSkinPack (&a));
	// True therefore means that the pack is in the list afterwards, not that this call put it
	// there.
	ASSERT_TRUE (manager.addSkinPack (&a)) << "an equal pack: nothing added";
	EXPECT_EQ (manager.countSkinPacks (), 1);

	UStringListValue* list = manager.makeSkinListValue ();
	ASSERT_NE (list, nullptr);
	EXPECT_EQ (list->getCount (), 1);
	list->release ();

	// The text says "Loaded B" while B.xml on disk says "B", so the checks can tell whether a name
	// came from the passed description or from the file.
	const std::string loadedText = skinText ("Loaded B");
	UIDescriptionXmlHandler reader (loadedText.c_str (), static_cast<int32> (loadedText.size ()));
	ASSERT_TRUE (reader.parse ());
	// The description is the test's to release, which it does after both calls that use it.
	UIDescription* description = reader.takeDescription (false);
	// B is not in the list yet, so it is appended at index 1 and made current in one step.
	manager.setCurrentSkin (&b, description);
	ASSERT_EQ (manager.countSkinPacks (), 2);
	EXPECT_EQ (manager.getCurrentPack (), manager.getSkinPack (1));
	EXPECT_EQ (skinUtf16 (manager.getCurrentPack ()->getSkinName ()), u"Loaded B");
	// Passes B's description along with A's path. The list below still shows "A - A.xml", so a
	// pack already held keeps its own texts.
	manager.setCurrentSkin (&a, description);
	EXPECT_EQ (manager.countSkinPacks (), 2) << "a held pack becomes current";
	EXPECT_EQ (manager.getCurrentPack (), manager.getSkinPack (0));
	description->release ();

	list = manager.makeSkinListValue ();
	ASSERT_EQ (list->getCount (), 2);
	EXPECT_EQ (std::u16string (list->getStringAt (0)), u"A - A.xml");
	EXPECT_EQ (std::u16string (list->getStringAt (1)), u"Loaded B - B.xml");
	// The list's value is the index of the current pack: A, at 0.
	EXPECT_EQ (list->getIntValue (), 0);
	list->release ();

	auto* copy = static_cast<FSkinManager*> (manager.clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->countSkinPacks (), 2);
	// The clone has packs of its own, and its current pack is the matching one among them, never
	// the original manager's.
	EXPECT_EQ (copy->getCurrentPack (), copy->getSkinPack (0));
	EXPECT_NE (copy->getCurrentPack (), manager.getCurrentPack ());
	copy->release ();
}

TEST_F (FSkinManagerTest, ChoosingASkinAsksTheApplicationToLoadIt)
{
	writeFile ("A.xml", skinText ("A"));
	auto* manager = new FSkinManager;
	FNPath a = path ("A.xml");
	ASSERT_TRUE (manager->addSkinPack (&a));

	FMessage beyond ("MenuSelect");
	// Tags are pack indexes, so with a single pack 0 is the only valid one. Tag 1 still counts as
	// handled, but nothing is posted.
	beyond.setInt64 ("Tag", 1);
	EXPECT_NE (manager->handleMessage (&beyond), 0) << "a tag beyond the last pack";
	EXPECT_FALSE (gMessenger->hasPosted (manager));

	FMessage select ("MenuSelect");
	select.setInt64 ("Tag", 0);
	EXPECT_NE (manager->handleMessage (&select), 0);
	// Choosing only posts "loadSkin" to the manager itself. When the messenger delivers it, the
	// manager calls the loadSkin hook, and recordLoad notes the path.
	EXPECT_TRUE (gMessenger->hasPosted (manager, "loadSkin"));
	EXPECT_TRUE (loaded.empty ()) << "loading waits for the messenger";
	gMessenger->deliver ();
	EXPECT_EQ (loaded, (std::vector<std::u16string> {win ("A.xml")}));

	FMessage load ("loadSkin");
	EXPECT_EQ (manager->handleMessage (&load), 0) << "without a path nothing loads";
	EXPECT_EQ (loaded.size (), 1u);
	FMessage other ("Other");
	EXPECT_EQ (manager->handleMessage (&other), 0);

	// The posted message keeps the path alive past the manager.
	EXPECT_NE (manager->handleMessage (&select), 0);
	// The queued message is taken out before the manager goes, so none stays addressed to a
	// released receiver. It never ran, hence the count of 1 below.
	gMessenger->removePosted (manager);
	manager->release ();
	EXPECT_EQ (loaded.size (), 1u);
}

TEST_F (FSkinManagerTest, TheSkinMenuListsEveryPackAndChoosesThroughTheManager)
{
	writeFile ("A.xml", skinText ("A"));
	writeFile ("B.xml", skinText ("B"));
	auto* manager = new FSkinManager;
	FNPath a = path ("A.xml");
	FNPath b = path ("B.xml");
	ASSERT_TRUE (manager->addSkinPack (&a));
	const std::string loadedText = skinText ("B");
	UIDescriptionXmlHandler reader (loadedText.c_str (), static_cast<int32> (loadedText.size ()));
	ASSERT_TRUE (reader.parse ());
	UIDescription* description = reader.takeDescription (false);
	// B comes into the list through this call, so it has index 1 and is the entry that is checked.
	manager->setCurrentSkin (&b, description);
	description->release ();

	// Without a menu to put the entry into, no entry is made.
	EXPECT_EQ (manager->makeSkinMenu (nullptr), nullptr);
	UMenu* menu = new UMenu (u"View", 0, nullptr);
	UMenuItem* item = manager->makeSkinMenu (menu);
	ASSERT_NE (item, nullptr);
	UMenu* skins = item->getSubMenu ();
	ASSERT_NE (skins, nullptr);
	EXPECT_EQ (menu->countItems (), 1);
	EXPECT_EQ (skinUtf16 (skins->getTitle ()), u"Skins");
	ASSERT_EQ (skins->countItems (), 2);
	EXPECT_EQ (skinUtf16 (skins->getItem (0)->getTitle ()), u"A - A.xml");
	EXPECT_FALSE (skins->getItem (0)->isChecked ());
	EXPECT_TRUE (skins->getItem (1)->isChecked ()) << "the current skin";

	// Entries stay enabled when the menu is brought up to date, and choosing
	// one reaches the manager with its index.
	skins->updateState ();
	EXPECT_TRUE (skins->getItem (0)->isEnabled ());
	// Runs the whole path: the item sends its index 1 to the manager, the manager posts
	// "loadSkin", and the delivery below loads B.xml.
	EXPECT_TRUE (skins->getItem (1)->select ());
	gMessenger->deliver ();
	EXPECT_EQ (loaded, (std::vector<std::u16string> {win ("B.xml")}));

	// The menu goes first, so that its items do not outlive the manager they report to.
	menu->release ();
	manager->release ();
}

// Stands in for the view builder: a packed skin's description lies beside it
// as "<name>.inside.xml".
bool openBesidePack (FNPath* skin, FFileSystem*& fileSystem, FPath*& description)
{
	String name;
	// "Packed.zrf" becomes "Packed" and then "Packed.inside.xml"; the cloned path keeps the
	// folder.
	skin->getNameWithoutExtension (name, false);
	name.append (u".inside.xml");
	FNPath* inside = skin->clone ();
	inside->setName (name.text16 ());
	description = inside;
	fileSystem = nativeFileSystem;
	// The global file system is shared, so the caller gets a reference of its own, just as it gets
	// its own path in the clone.
	fileSystem->addRef ();
	return true;
}

TEST_F (FSkinManagerTest, APackedSkinIsOpenedByTheViewBuilder)
{
	// The content is deliberately no XML: the pack can become valid only through the description
	// that the hook points to.
	writeFile ("Packed.zrf", "ZRFF not a description");
	writeFile ("Packed.inside.xml", skinText ("Packed"));
	FNPath packed = path ("Packed.zrf");
	FSkinManager manager;
	EXPECT_FALSE (manager.isValidSkin (&packed, false)) << "no builder: only unpacked skins";

	gSkinServices.openSkin = &openBesidePack;
	ASSERT_TRUE (manager.addSkinPack (&packed));
	EXPECT_EQ (skinUtf16 (manager.getSkinPack (0)->getSkinName ()), u"Packed");
	gSkinServices.openSkin = nullptr;
	// The same file is refused again once the hook is gone, although it was accepted a moment ago:
	// each check opens the skin anew.
	EXPECT_FALSE (manager.isValidSkin (&packed, false));
}

TEST_F (FSkinManagerTest, SkinLocationsAreXmlResourceFilesAndSkinFolders)
{
	std::filesystem::create_directories (host ("with"));
	std::filesystem::create_directories (host ("without"));
	// An empty file is enough, because a folder counts by having a skin.xml, whatever is in it.
	writeFile ("with/skin.xml", "");
	FNPath with = path ("with", FPath::kFolder);
	FNPath without = path ("without", FPath::kFolder);
	// Neither this file nor the two below are written; for files the extension decides, in any
	// case of letters.
	FNPath xml = path ("Any.XML");
	FNPath packed = path ("Packed.zrf");
	FNPath text = path ("Notes.txt");
	EXPECT_TRUE (FSkinManager::isSkinLocation (&with));
	EXPECT_FALSE (FSkinManager::isSkinLocation (&without));
	EXPECT_TRUE (FSkinManager::isSkinLocation (&xml));
	EXPECT_TRUE (FSkinManager::isSkinLocation (&packed));
	EXPECT_FALSE (FSkinManager::isSkinLocation (&text));
	EXPECT_FALSE (FSkinManager::isSkinLocation (nullptr));
}

} // namespace
