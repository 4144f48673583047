// The table of file, folder and drive icons: its keyed entries, the icons of
// paths and URLs, and what it asks of the system icon factory.

#include "gui/draw/icontable.h"

#include "collect/cmstring.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "net/furl.h"
#include "recordingbitmapfactory.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"
#ifdef _WIN32
#include "windows/testcontrols.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace icontable_test {

#ifndef _WIN32
namespace wt = winposix::testing;
#else
namespace wt = wintesting;
#endif

// The caller owns the one reference of the returned bitmap. The creation reference on the platform
// bitmap is given up as soon as the UBitmap is built around it, so from then on the UBitmap keeps
// it alive.
UBitmap* newIcon ()
{
	auto* platformBitmap = new RecordedBitmap;
	auto* bitmap = new UBitmap (platformBitmap);
	platformBitmap->release ();
	return bitmap;
}

class IconTableTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// The fixture's bitmaps and table are members, built before SetUp runs. They do not need
		// this factory, because newIcon makes its platform bitmap directly. The creation reference
		// is released here since the engine stays installed until TearDown.
		auto* engine = new RecordingBitmapEngine;
		setGraphicsFactory (engine);
		engine->release ();
#ifndef _WIN32
		// Requests logged by an earlier test would spoil the exact counts below, such as the 1
		// after a first lookup.
		wt::clearShellIconRequests ();
#endif
	}
	void TearDown () override
	{
#ifndef _WIN32
		wt::removeAllDrives ();
#endif
		setGraphicsFactory (nullptr);
	}

	UBitmap* folder = newIcon ();
	UBitmap* document = newIcon ();
	UBitmap* alternateFolder = newIcon ();
	// Must stay declared after the three icons, which it takes in its initialiser. As the last
	// member it is destroyed first, and that happens after TearDown has already taken the graphics
	// factory away.
	IconTable table {folder, document, alternateFolder};
};

} // namespace icontable_test

using namespace icontable_test;

TEST_F (IconTableTest, DrivesShowTheIconOfTheirKind)
{
	UBitmap* harddisk = newIcon ();
	UBitmap* floppy = newIcon ();
	UBitmap* compactDisc = newIcon ();
	UBitmap* network = newIcon ();
	// With true the table takes over the caller's reference, so the test releases none of these
	// four icons. The last argument is the variant the icon is stored under.
	table.setIcon ("Harddisk", harddisk, true, 0);
	table.setIcon ("Floppy", floppy, true, 0);
	table.setIcon ("CD-ROM", compactDisc, true, 0);
	table.setIcon ("Network Drive", network, true, 0);
	// Kinds are single bits, and several share an icon: 2, 16 and 64 all give the hard disk, while
	// 4, 8 and 32 have icons of their own.
	const std::pair<int32, UBitmap*> cases[] = {{2, harddisk}, {4, floppy},    {8, compactDisc},
	                                            {16, harddisk}, {32, network}, {64, harddisk}};
	for (const auto& [kind, icon] : cases)
		EXPECT_EQ (table.getDriveIcon (kind, 0), icon) << "kind " << kind;
	EXPECT_EQ (table.getDriveIcon (2, 1), nullptr) << "no second variant stored";
}

#ifndef _WIN32
// Stand-in only: shellIconRequests.
TEST_F (IconTableTest, NewExtensionAsksTheSystemOnceAndKeepsTheAnswer)
{
	// The two paths differ in folder and name and share just the extension, so the second lookup
	// can find the first answer only through the file type.
	FNPath first (u"Z:\\tmp\\takes\\one.zqx", FPath::kFile);
	FNPath second (u"Z:\\tmp\\other\\two.zqx", FPath::kFile);
	UBitmap* icon = table.getFileIcon (&first, false, 0);
	ASSERT_NE (icon, nullptr);
	EXPECT_EQ (wt::shellIconRequests ().size (), 1u);
	EXPECT_EQ (table.getFileIcon (&second, false, 0), icon) << "the stored entry of the type";
	EXPECT_EQ (wt::shellIconRequests ().size (), 1u);
	EXPECT_EQ (table.getIcon (first.getFileType (), 0), icon);
	// getFileIcon lends its pointer without adding a reference: after two file lookups and one
	// getIcon the count is still 1. A caller that released the icon would take the table's own
	// reference away.
	EXPECT_EQ (icon->getRefCount (), 1) << "the table owns the one reference";
}
#endif

#ifndef _WIN32
// Stand-in only: shellIconRequests.
TEST_F (IconTableTest, FoldersUrlsAndVolumesFindTheirIcons)
{
	// The second argument chooses between the table's two folder icons: false gives the normal
	// one, true the alternate.
	FNPath path (u"Z:\\tmp\\takes", FPath::kFolder);
	EXPECT_EQ (table.getFileIcon (&path, false, 0), folder);
	EXPECT_EQ (table.getFileIcon (&path, true, 0), alternateFolder);

	// A volume is looked up by its file type, not as a folder; a type that
	// equals nothing keeps the system's icon under the volume's text.
	FNPath volume (u"Z:\\", FPath::kFolder);
	UBitmap* volumeIcon = table.getFileIcon (&volume, false, 0);
	ASSERT_NE (volumeIcon, nullptr);
	EXPECT_NE (volumeIcon, folder);
	EXPECT_EQ (table.getFileIcon (&volume, false, 0), volumeIcon);
	// The count covers the whole test so far: the two folder lookups were answered from the table
	// without a request, the first volume lookup made one, and the second reused its result.
	EXPECT_EQ (wt::shellIconRequests ().size (), 1u) << "asked once";

	// URLs: by protocol, else by their path's type, else the document icon.
	UBitmap* web = newIcon ();
	table.setIcon ("http", web, true, 0);
	FUrl page (u"http://example.test/index.zqy");
	EXPECT_EQ (table.getFileIcon (&page, false, 0), web);
	// No icon is stored under ftp, so the lookup goes on to the type. The entry is set under the
	// type of a local path with the same extension, which shows that URLs and files share their
	// type entries.
	FUrl file (u"ftp://example.test/song.zqx");
	FNPath typed (u"Z:\\song.zqx", FPath::kFile);
	UBitmap* typeIcon = newIcon ();
	table.setIcon (typed.getFileType (), typeIcon, true, 0);
	EXPECT_EQ (table.getFileIcon (&file, false, 0), typeIcon);
	// With nothing after the slash there is no extension to look up, so the last resort is the
	// document icon.
	FUrl bare (u"ftp://example.test/");
	EXPECT_EQ (table.getFileIcon (&bare, false, 0), document);
	// An object that is neither a path nor a URL gets null, not the document icon, so callers must
	// be ready for null.
	CmString notAPath ("text");
	EXPECT_EQ (table.getFileIcon (&notAPath, false, 0), nullptr);
}
#endif

TEST_F (IconTableTest, SettingAVariantReplacesOnlyThatOne)
{
	UBitmap* first = newIcon ();
	UBitmap* second = newIcon ();
	UBitmap* replacement = newIcon ();
	// The extra reference keeps the bitmap alive for the count below: 1 from creation and 1 here
	// make 2, the table adopts one of them, and replacing the icon brings the count back to 1.
	first->addRef ();
	table.setIcon ("Desktop", first, true, 0);
	table.setIcon ("Desktop", second, false, 1);
	table.setIcon ("Desktop", replacement, true, 0);
	EXPECT_EQ (table.getIcon ("Desktop", 0), replacement);
	EXPECT_EQ (table.getIcon ("Desktop", 1), second);
	EXPECT_EQ (first->getRefCount (), 1) << "the replaced icon was released";
	EXPECT_EQ (second->getRefCount (), 2) << "not adopted: the table took its own reference";
	CmString key ("Desktop");
	ASSERT_NE (table.findEntry (key), nullptr);
	EXPECT_EQ (table.findEntry (CmString ("desktop")), nullptr) << "names compare exactly";
	// Both releases give back what the test still holds: the extra reference on first, and the
	// creation reference on second, which the table did not adopt.
	first->release ();
	second->release ();
}

TEST_F (IconTableTest, EntryCopiesHoldTheirOwnReferences)
{
	// The counts run as follows: creation and addRef make 2, the entry adopts one of these, and
	// its copy adds a third. When both are gone only the test's own reference is left. The key
	// goes the same way.
	UBitmap* icon = newIcon ();
	icon->addRef ();
	auto* key = new CmString ("Floppy");
	key->addRef ();
	{
		// The icon is stored as variant 1 alone, so variant 0 stays empty and the copy must answer
		// null for it.
		UIconEntry entry (key, icon, 1);
		UIconEntry copy (entry);
		EXPECT_EQ (copy.getIcon (1), icon);
		EXPECT_EQ (copy.getIcon (0), nullptr);
		EXPECT_EQ (icon->getRefCount (), 3);
	}
	EXPECT_EQ (icon->getRefCount (), 1) << "each holder released its reference once";
	EXPECT_EQ (key->getRefCount (), 1);
	icon->release ();
	key->release ();
}

#ifndef _WIN32
// Stand-in only: ShellIconRequest, TestDrive, addDrive, shellIconRequests.
TEST_F (IconTableTest, StandardIconsComeFromTheSystemAndTheVolumes)
{
	// mkdtemp writes the final name into this array, so it must be writable and is the folder's
	// path from then on.
	char pattern[] = "/tmp/trackloft-icons-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	wt::TestDrive removable;
	removable.letter = u'D';
	removable.type = DRIVE_REMOVABLE;
	removable.hostFolder = pattern;
	ASSERT_TRUE (wt::addDrive (removable));
	// Copying the first drive keeps its host folder, so both letters lead to the same directory
	// and only letter and type differ.
	wt::TestDrive ramDisk = removable;
	ramDisk.letter = u'R';
	ramDisk.type = DRIVE_RAMDISK;
	ASSERT_TRUE (wt::addDrive (ramDisk));

	table.fillStandardIcons ();
	for (const char8* name : {"Desktop", "My Computer", "Recycle Bin", "Floppy", "Harddisk"})
		EXPECT_NE (table.getIcon (name, 0), nullptr) << name;
	EXPECT_EQ (table.getDriveIcon (16, 0), table.getIcon ("Harddisk", 0)) << "a RAM disk shows the hard disk";
	bool askedForDrive = false;
	// Searching backwards from position 0 can match only at the start, so this is a prefix test: a
	// path beginning with D: counts, one with D: further on does not.
	for (const wt::ShellIconRequest& request : wt::shellIconRequests ())
		askedForDrive |= request.path.rfind (u"D:", 0) == 0;
	EXPECT_TRUE (askedForDrive);
	std::filesystem::remove_all (pattern);
}
#endif

TEST_F (IconTableTest, ProcessWideTableAnswersIconBitmapsUntilItGoes)
{
	FNPath path (u"Z:\\tmp", FPath::kFolder);
	{
		// The inner block ends this table's life before the check that no instance is left. It has
		// a folder icon only, which is enough for the folder path asked about.
		IconTable registered (newIcon (), nullptr, nullptr);
		IconTable::setInstance (&registered);
		// Unlike getFileIcon, getIconBitmap hands the caller a reference of its own, which has to
		// be released, whether the icon came from the table or from the system.
		UBitmap* icon = IconTable::getIconBitmap (&path, 0);
		EXPECT_EQ (icon, registered.getFolderIcon ());
		if (icon)
			icon->release ();
	}
	EXPECT_EQ (IconTable::getInstance (), nullptr) << "unregistered by its destructor";
	UBitmap* fromSystem = IconTable::getIconBitmap (&path, 0);
	ASSERT_NE (fromSystem, nullptr) << "the system icon factory's own";
	fromSystem->release ();
}
