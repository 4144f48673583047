// The mutations file beside the builder's description.

#include "gui/skin/uidescriptionmutations.h"

#include "savefaults.h"

#include "collect/cmstring.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fvfilesystem.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mutations_test {

// Two of the three entries have a title. The untitled one is dropped on loading, which is how a
// rewritten file can be told from an untouched one.
const char8* const kThreeEntries =
	"<skin><mutations><string title=\"first\"/><string name=\"untitled\"/><string title=\"second\"/>"
	"</mutations></skin>";

// Converts copies to UTF-8, so the entries of the list stay as they are and the tests can compare
// plain bytes, also for texts beyond ASCII.
std::vector<std::string> textsOf (UIDescriptionMutations& mutations)
{
	std::vector<std::string> out;
	for (int32 i = 0; i < mutations.getTexts ().getCount (); i++)
	{
		String text (*static_cast<CmString*> (mutations.getTexts ().at (i)));
		text.makeNarrow (65001);
		out.push_back (text.text8 ());
	}
	return out;
}

// A process-wide builder whose description reads its files from the temporary
// folder, either natively or through a file system rooted there.
class Mutations: public TempFolder
{
protected:
	// UIDescriptionMutations takes no arguments; it finds its file through the description of
	// UIWizard::instance. The fixture therefore swaps in its own wizard and remembers the one that
	// was there.
	void SetUp () override
	{
		TempFolder::SetUp ();
		previous = UIWizard::instance;
		wizard = new UIWizard;
		UIWizard::instance = wizard;
	}
	void TearDown () override
	{
		// The earlier wizard is put back before this one is released, so the global never points
		// to a deleted wizard.
		UIWizard::instance = previous;
		wizard->release ();
		TempFolder::TearDown ();
	}

	void useNativeFiles ()
	{
		// The native file system gets the full path of skin.xml; mutations.xml is looked for in
		// the same folder.
		FNPath skin (win ("skin.xml").c_str (), FPath::kFile);
		wizard->getDescription ()->setFileSystem (nativeFileSystem, &skin);
	}
	void useFolderFiles ()
	{
		FNPath folder (win ().c_str (), FPath::kFolder);
		FVFileSystem* fileSystem = new FVFileSystem (&folder, false);
		// The file system is rooted in the temporary folder, so here the path has a file name and
		// an empty folder part.
		FPath skin (u"skin.xml", u"", FPath::kFile);
		wizard->getDescription ()->setFileSystem (fileSystem, &skin);
		// The description goes on using the file system; this gives back only the reference that
		// came with new.
		fileSystem->release ();
	}

	UIWizard* previous = nullptr;
	UIWizard* wizard = nullptr;
};

} // namespace mutations_test

using namespace mutations_test;

// Entries are taken at any depth and in document order, not just below the mutations element, but
// an entry needs a title.
TEST_F (Mutations, EntriesWithATitleAnywhereMakeTheList)
{
	for (bool native : {true, false})
	{
		SCOPED_TRACE (native ? "native" : "folder");
		native ? useNativeFiles () : useFolderFiles ();
		writeFile ("mutations.xml", kThreeEntries);
		UIDescriptionMutations three;
		EXPECT_EQ (textsOf (three), (std::vector<std::string> {"first", "second"}));
		// Counts the two titled entries, not the three elements. save compares against this number
		// to see whether there is anything to write.
		EXPECT_EQ (three.getCountAtLoad (), 2);

		writeFile ("mutations.xml", "<skin><other><deeper><string title=\"nested\"/></deeper></other>"
		                            "<mutations><string title=\"listed\"/></mutations><string title=\"last\"/></skin>");
		UIDescriptionMutations nested;
		EXPECT_EQ (textsOf (nested), (std::vector<std::string> {"nested", "listed", "last"}));
	}
}

TEST_F (Mutations, AnUnchangedCountWritesNothing)
{
	useFolderFiles ();
	writeFile ("mutations.xml", kThreeEntries);
	{
		UIDescriptionMutations mutations;
		mutations.save ();
	}
	// Compared byte by byte: a rewrite would have dropped the untitled entry.
	EXPECT_EQ (readFile ("mutations.xml"), kThreeEntries);
}

TEST_F (Mutations, AChangedCountWritesTheListWhereItWasRead)
{
	for (bool native : {true, false})
	{
		SCOPED_TRACE (native ? "native" : "folder");
		native ? useNativeFiles () : useFolderFiles ();
		// Longer than what is written back, so that a tail left over would show.
		std::string longer = "<skin><mutations><string title=\"first\"/><string title=\"second\"/>";
		// The padding is 20 times 25 characters, so the new list is about 500 bytes shorter than
		// the old file, and a file that is not cut off would keep "untitled" at its end.
		for (int i = 0; i < 20; i++)
			longer += "<string name=\"untitled\"/>";
		writeFile ("mutations.xml", longer + "</mutations></skin>");
		{
			UIDescriptionMutations mutations;
			// The ampersand, the quotes and the less-than sign have to be escaped in an attribute;
			// reading the file again shows that they were.
			mutations.addText ("third & \"last\" <3");
			mutations.save ();
		}
		const std::string written = readFile ("mutations.xml");
		EXPECT_EQ (written.find ("untitled"), std::string::npos) << written;
		UIDescriptionMutations again;
		EXPECT_EQ (textsOf (again), (std::vector<std::string> {"first", "second", "third & \"last\" <3"}));
	}
}

TEST_F (Mutations, WithoutAPlaceToReadOrWriteTheListStaysEmptyAndNothingIsWritten)
{
	// The tests may run in a folder that already has such a file, so the check at the end is that
	// nothing changed, not that the file is absent.
	const bool inCurrentFolder = std::filesystem::exists ("mutations.xml");
	// No file system.
	{
		UIDescriptionMutations mutations;
		EXPECT_EQ (mutations.getTexts ().getCount (), 0);
		mutations.addText ("x");
		mutations.save ();
	}
	// No file.
	useFolderFiles ();
	{
		UIDescriptionMutations mutations;
		EXPECT_EQ (mutations.getTexts ().getCount (), 0);
	}
	// A native description of no known folder neither reads nor writes the
	// process's current folder.
	{
		// A bare file name with an empty folder would resolve against the current folder of the
		// process, which must not be touched.
		FPath relative (u"skin.xml", u"", FPath::kFile);
		wizard->getDescription ()->setFileSystem (nativeFileSystem, &relative);
		UIDescriptionMutations mutations;
		mutations.addText ("x");
		mutations.save ();
	}
	EXPECT_EQ (std::filesystem::exists ("mutations.xml"), inCurrentFolder);
	// No builder.
	UIWizard::instance = nullptr;
	{
		// With no builder there is no description to ask, and the list must come up empty instead
		// of failing. TearDown puts the former instance back.
		UIDescriptionMutations mutations;
		EXPECT_EQ (mutations.getTexts ().getCount (), 0);
	}
	EXPECT_FALSE (fileExists ("mutations.xml"));
}

TEST_F (Mutations, AFileThatDoesNotOpenForWritingIsLeftAlone)
{
	useFolderFiles ();
	// A folder in the file's place makes opening for writing fail; it must still be a folder after
	// the save.
	std::filesystem::create_directory (host ("mutations.xml"));
	UIDescriptionMutations mutations;
	mutations.addText ("x");
	mutations.save ();
	EXPECT_TRUE (std::filesystem::is_directory (host ("mutations.xml")));
}

TEST_F (Mutations, AFailedStepOfASaveKeepsTheFileAndIsReported)
{
	useNativeFiles ();
	writeFile ("mutations.xml", kThreeEntries);
	UIDescriptionMutations mutations;
	mutations.addText ("third");
	// The same list is saved again and again while one step at a time is made to fail. The helper
	// returns its findings as text, so an empty string means that each failure was reported and
	// the file kept.
	std::string problems =
	    savefaults::failEachStep (host ("mutations.xml"), win ("mutations.xml"), true, [&] { return mutations.save (); }, true);
	EXPECT_EQ (problems, "");
	UIDescriptionMutations again;
	EXPECT_EQ (textsOf (again), (std::vector<std::string> {"first", "second", "third"}));
}

TEST_F (Mutations, TheProcessWideListIsMadeOnceOnDemand)
{
	useFolderFiles ();
	writeFile ("mutations.xml", kThreeEntries);
	// An earlier test in the same process may already have made the list. Its content is then
	// unknown, and the count of 2 is checked only when this test made it.
	UIDescriptionMutations* existing = UIDescriptionMutations::instance (false);
	UIDescriptionMutations* made = UIDescriptionMutations::instance (true);
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (UIDescriptionMutations::instance (false), made);
	if (!existing)
		EXPECT_EQ (made->getTexts ().getCount (), 2);
	// Nothing was added, so the save succeeds without writing, and the untitled entry is still in
	// the file.
	EXPECT_TRUE (saveMutations ());
	EXPECT_EQ (readFile ("mutations.xml"), kThreeEntries);
}

TEST_F (Mutations, TextsBeyondAsciiComeBackAsTheyWereWritten)
{
	useFolderFiles ();
	const std::string cafe = "Caf\xC3\xA9";                     // "Café"
	const std::string volume = "\xE9\x9F\xB3\xE9\x87\x8F";       // "音量"
	writeFile ("mutations.xml", "<skin><mutations><string title=\"" + cafe + "\"/></mutations></skin>");
	{
		UIDescriptionMutations mutations;
		ASSERT_EQ (mutations.getTexts ().getCount (), 1);
		// In memory the two bytes C3 A9 are one wide character, U+00E9, so the file was read as
		// UTF-8.
		EXPECT_EQ (std::u16string (static_cast<CmString*> (mutations.getTexts ().at (0))->text16 ()), u"Caf\u00E9");
		mutations.addText (volume.c_str ());
		mutations.save ();
	}
	const std::string written = readFile ("mutations.xml");
	// The file holds the characters as raw UTF-8 bytes between the quotes, not as character
	// references.
	EXPECT_NE (written.find ("\"" + cafe + "\""), std::string::npos) << written;
	EXPECT_NE (written.find ("\"" + volume + "\""), std::string::npos) << written;
	UIDescriptionMutations again;
	EXPECT_EQ (textsOf (again), (std::vector<std::string> {cafe, volume}));
}
