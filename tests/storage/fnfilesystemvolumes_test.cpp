/*
 * Checks drives and volumes against made-up drives that the tests register, plus Z:, which is
 * there without being added. The first group asks for kinds, names, roots, serial numbers and free
 * space, and its fixture removes the drives afterwards. The second group follows a volume change
 * along its path: a broadcast reaches the file system's hidden window, messages are posted to the
 * listeners, and gMessenger hands them over on deliver. Listeners register with the global file
 * system, so a test must take its own off before they go out of scope.
 */
#include "tempfolder.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmlinkedlist.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <dbt.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using winposix::testing::TestDrive;

// For failure messages.
std::string volumeNarrow (const char16_t* text)
{
	std::string out;
	for (; *text; text++)
		out += *text < 0x80 ? static_cast<char> (*text) : '?';
	return out;
}

std::u16string volumeText (const ConstString& text)
{
	return text.text16 ();
}

std::u16string volumeFull (FPath& path)
{
	String full;
	path.getFullPath (full);
	return full.text16 ();
}

// The full texts of the paths a volume listing added.
std::vector<std::u16string> volumesOf (int32 mask)
{
	CmLinkedList list;
	list.ownership = 1;
	EXPECT_TRUE (nativeFileSystem->listVolumes (&list, mask));
	std::vector<std::u16string> roots;
	// newIterator hands over an object that the caller has to delete, which the unique_ptr does.
	std::unique_ptr<CmIterator> each (list.newIterator ());
	while (!each->done ())
	{
		FPath* path = FPath::cast (each->next ());
		EXPECT_TRUE (path->isFolder ());
		// Copies the text, because the list and its paths do not outlive this function.
		roots.push_back (volumeFull (*path));
	}
	return roots;
}

// Test drives that go again with the test.
struct Volumes: TempFolder
{
	void TearDown () override
	{
		// The drives go first, while the temporary folder that they may point to still exists.
		winposix::testing::removeAllDrives ();
		TempFolder::TearDown ();
	}

	// An empty folder stands for a drive without a medium. A failed ASSERT in here ends just this
	// helper; the test itself runs on, marked as failed.
	void addDrive (char16_t letter, UINT type, const std::string& folder, const char16_t* label = u"", DWORD serial = 0)
	{
		TestDrive drive;
		drive.letter = letter;
		drive.type = type;
		drive.hostFolder = folder;
		drive.label = label;
		drive.serial = serial;
		ASSERT_TRUE (winposix::testing::addDrive (drive));
	}
};

//------------------------------------------------------------------------------

TEST_F (Volumes, DriveKindsAndTheirNames)
{
	struct Case
	{
		char16_t letter;
		UINT type;
		// Apart from 0 for unknown, the kinds are separate bits from 2 to 32, so that several can
		// be joined into one mask for listVolumes.
		int32 kind;
		const char16_t* name;  // null: none
	};
	const Case cases[] = {
	    {u'A', DRIVE_UNKNOWN, 0, nullptr},
	    {u'D', DRIVE_REMOVABLE, 4, u"Removable Drive"},
	    {u'E', DRIVE_CDROM, 8, u"Compact Disc"},
	    {u'N', DRIVE_REMOTE, 32, u"Network Drive"},
	    {u'R', DRIVE_RAMDISK, 16, nullptr},
	    {u'Z', DRIVE_FIXED, 2, u"Harddisk"},
	};
	for (const Case& c : cases)
	{
		// Z: is present from the start and is tested as it is.
		if (c.letter != u'Z')
			addDrive (c.letter, c.type, root);
		// Builds a path such as "D:\x". No such file is needed, as the kind depends on the drive
		// alone.
		const char16_t text[] = {c.letter, u':', u'\\', u'x', 0};
		FNPath path (text, FPath::kFile);
		EXPECT_EQ (nativeFileSystem->getDriveKind (&path), c.kind) << char (c.letter);
		const char16* name = nativeFileSystem->getDriveKindName (c.kind);
		if (c.name)
		{
			ASSERT_NE (name, nullptr);
			EXPECT_EQ (std::u16string (name), c.name);
		}
		else
			EXPECT_EQ (name, nullptr);
	}
	// A letter without a drive has no root folder.
	FNPath nowhere (u"K:\\x", FPath::kFile);
	EXPECT_EQ (nativeFileSystem->getDriveKind (&nowhere), kDriveNetwork);
	FNPath empty (FPath::kFile);
	// An empty path answers unknown, whereas a letter without a drive, just above, answers the
	// network kind.
	EXPECT_EQ (nativeFileSystem->getDriveKind (&empty), kDriveUnknown);
}

TEST_F (Volumes, ListVolumesByKindMask)
{
	addDrive (u'A', DRIVE_UNKNOWN, "");
	addDrive (u'D', DRIVE_CDROM, "");  // no disc in it
	addDrive (u'F', DRIVE_REMOVABLE, root);
	// The mask for all kinds leaves out A:, whose type is unknown; that drive needs the mask of
	// its own used next. The empty disc drive D: is listed all the same. Roots come in letter
	// order and without a trailing separator.
	EXPECT_EQ (volumesOf (kDriveAllKinds), (std::vector<std::u16string> {u"D:", u"F:", u"Z:"}));
	EXPECT_EQ (volumesOf (kDriveUnknownOnly), (std::vector<std::u16string> {u"A:"}));
	EXPECT_EQ (volumesOf (kDriveCompactDisc | kDriveHarddisk), (std::vector<std::u16string> {u"D:", u"Z:"}));
	EXPECT_TRUE (volumesOf (kDriveNetwork).empty ());
	// Without a list to fill the call fails, unlike a listing that merely finds nothing.
	EXPECT_FALSE (nativeFileSystem->listVolumes (nullptr, kDriveAllKinds));
}

TEST_F (Volumes, VolumeNamesFromLabelsOrKinds)
{
	// The label is in capitals and is expected back as "Data disk", with the first letter kept and
	// the rest in lower case.
	addDrive (u'D', DRIVE_REMOVABLE, root, u"DATA DISK");
	addDrive (u'E', DRIVE_CDROM, root);
	addDrive (u'R', DRIVE_RAMDISK, root);
	addDrive (u'S', DRIVE_REMOVABLE, "");  // no medium

	struct Case
	{
		const char16_t* path;
		bool answer;
		const char16_t* name;
	};
	const Case cases[] = {
	    {u"D:\\some\\file.wav", true, u"Data disk"},
	    {u"E:", true, u"Compact Disc"},
	    {u"R:\\", false, u""},  // a RAM disk has no kind name
	    {u"S:\\x", true, u"Removable Drive"},
	    {u"Z:\\tmp", true, u"Harddisk"},
	};
	for (const Case& c : cases)
	{
		FNPath path (c.path, FPath::kFile);
		// Starting from "before" shows that the name is overwritten even on failure: the RAM disk,
		// with neither label nor kind name, gives false and an empty text.
		String name (u"before");
		EXPECT_EQ (nativeFileSystem->getVolumeName (&path, name), c.answer) << volumeNarrow (c.path);
		EXPECT_EQ (volumeText (name), c.name);
	}
	FNPath empty (FPath::kFile);
	String name (u"kept");
	// An empty path has no volume to look up: the answer is true, and the name is not touched.
	EXPECT_TRUE (nativeFileSystem->getVolumeName (&empty, name));
	EXPECT_EQ (volumeText (name), u"kept");
}

TEST_F (Volumes, VolumeRootsSerialsAndDeviceNumbers)
{
	TestDrive drive;
	drive.letter = u'G';
	drive.type = DRIVE_REMOVABLE;
	drive.hostFolder = root;
	// The top bit is set, so the number would come back negative if it passed through a signed
	// 32-bit value and was widened.
	drive.serial = 0xCAFE1234;
	drive.deviceNumber = 3;
	ASSERT_TRUE (winposix::testing::addDrive (drive));

	FNPath inside (u"G:\\a\\b\\c.wav", FPath::kFile);
	// Answers a new path for the drive alone, "G:" out of "G:\a\b\c.wav", which the caller
	// releases.
	FNPath* volumeRoot = nativeFileSystem->getVolumeRoot (&inside);
	ASSERT_NE (volumeRoot, nullptr);
	EXPECT_EQ (volumeFull (*volumeRoot), u"G:");
	EXPECT_TRUE (volumeRoot->isRoot ());
	volumeRoot->release ();

	EXPECT_EQ (nativeFileSystem->getVolumeSerialNumber (&inside), 0xCAFE1234u);
	String number;
	EXPECT_TRUE (nativeFileSystem->getDeviceNumber (&inside, number));
	EXPECT_EQ (volumeText (number), u"3");

	drive.deviceNumber = -1;
	drive.hostFolder.clear ();
	// Replaces the definition of G:, so the same path now meets a drive with no medium and no
	// device number.
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	number.assign (u"kept");
	EXPECT_FALSE (nativeFileSystem->getDeviceNumber (&inside, number));
	EXPECT_EQ (volumeText (number), u"kept");
	EXPECT_EQ (nativeFileSystem->getVolumeSerialNumber (&inside), 0u) << "no medium";
	FNPath empty (FPath::kFile);
	// An empty path gives serial number 0 as well, so 0 does not tell which of the two cases it
	// was.
	EXPECT_EQ (nativeFileSystem->getVolumeSerialNumber (&empty), 0u);
	FNPath z (win ().c_str (), FPath::kFolder);
	EXPECT_TRUE (nativeFileSystem->getDeviceNumber (&z, number));
	EXPECT_EQ (volumeText (number), u"0");
}

TEST_F (Volumes, FreeSpaceThroughEitherCall)
{
	TestDrive drive;
	drive.letter = u'H';
	drive.type = DRIVE_FIXED;
	drive.hostFolder = root;
	drive.totalBytes = int64 (10) << 32;  // 40 GiB
	// 20 GiB plus 12288 bytes. Both halves of the 64-bit value are in use, so losing either would
	// show, and it is a multiple of 4096, which suits a call that counts in clusters.
	drive.freeBytes = (int64 (5) << 32) + 4096 * 3;
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	FNPath path (u"H:\\", FPath::kFolder);

	for (bool extended : {true, false})
	{
		// The second pass hides the extended call, so the file system has to fall back on the
		// classic one and reach the same numbers.
		winposix::testing::setExportAvailable ("kernel32.dll", "GetDiskFreeSpaceExW", extended);
		int64 free = 0, total = 0;
		EXPECT_TRUE (nativeFileSystem->getFreeSpace (&path, &free, &total));
		EXPECT_EQ (free, drive.freeBytes) << (extended ? "extended" : "classic");
		EXPECT_EQ (total, drive.totalBytes);
		// The total may be left out by passing null.
		EXPECT_TRUE (nativeFileSystem->getFreeSpace (&path, &free, nullptr));
	}
	// The setting would outlast the test, so the call is made available again.
	winposix::testing::setExportAvailable ("kernel32.dll", "GetDiskFreeSpaceExW", true);

	// The host's own volume through Z:.
	struct statvfs volume;
	ASSERT_EQ (statvfs (root.c_str (), &volume), 0);
	FNPath z (win ().c_str (), FPath::kFolder);
	int64 free = -1, total = -1;
	EXPECT_TRUE (nativeFileSystem->getFreeSpace (&z, &free, &total));
	// f_blocks counts in units of f_frsize. Free space is not compared, because other programs may
	// use the disk between the two calls.
	EXPECT_EQ (total, int64 (volume.f_blocks) * int64 (volume.f_frsize));

	FNPath noMedium (u"S:\\", FPath::kFolder);
	addDrive (u'S', DRIVE_REMOVABLE, "");
	// A value that cannot be right, to show that a failed call sets the total to 0 and does not
	// leave it alone.
	total = 7;
	EXPECT_FALSE (nativeFileSystem->getFreeSpace (&noMedium, &free, &total));
	EXPECT_EQ (total, 0);
}

TEST_F (Volumes, OnlyWritableDriveRootsAreWritableVolumes)
{
	addDrive (u'E', DRIVE_CDROM, root);
	addDrive (u'D', DRIVE_REMOVABLE, root);
	struct Case
	{
		const char16_t* path;
		bool writable;
	};
	const Case cases[] = {
	    {u"D:\\", true},
	    {u"Z:\\", true},
	    {u"E:\\", false},      // a compact disc
	    {u"K:\\", false},      // no such drive
	    {u"D:\\sub", false},   // not a root
	};
	// D: points to this same folder, so D:\sub really exists and is refused for not being a root,
	// not for being missing.
	std::filesystem::create_directory (host ("sub"));
	for (const Case& c : cases)
	{
		FNPath path (c.path, FPath::kFolder);
		EXPECT_EQ (nativeFileSystem->isWritableVolume (&path), c.writable) << volumeNarrow (c.path);
	}
}

//------------------------------------------------------------------------------
// Listeners

// Remembers the volume messages delivered to it.
struct VolumeListener: CmObject
{
	struct Heard
	{
		std::string name;
		std::u16string root;
		uint16 type;
	};

	// Takes back what is still posted to this object, so that a later deliver does not call a
	// listener that is gone. The messenger itself may already be gone, hence the check.
	~VolumeListener () override
	{
		if (gMessenger)
			gMessenger->removePosted (this);
	}

	int32 handleMessage (FMessage* message) override
	{
		FPath* root = FPath::cast (message->getObject ("kRootPath"));
		// A message without a root path is recorded as an empty text with type 99, which the
		// tests' expectations cannot match.
		heard.push_back ({message->getMessageID (), root ? volumeFull (*root) : u"", root ? root->getType () : uint16 (99)});
		return 1;
	}

	std::vector<Heard> heard;
};

// Counts the top-level windows of the file system's window class, and checks on the way that they
// are not visible.
int deviceWindows ()
{
	int count = 0;
	for (HWND window : winposix::testing::topLevelWindows ())
	{
		char16 name[64] = {};
		GetClassNameW (window, name, 64);
		if (std::u16string (name) == u"ZelmorithDevWnd")
		{
			count++;
			EXPECT_FALSE (IsWindowVisible (window));
		}
	}
	return count;
}

void broadcast (UINT event, DWORD unitMask, WORD flags)
{
	winposix::testing::broadcastVolumeChange (event, unitMask, flags);
	// The broadcast merely posts the messages; without this pass the listeners would hear nothing
	// yet.
	gMessenger->deliver ();
}

TEST (FNFileSystem, ListenersHearMediaComeAndGo)
{
	VolumeListener first, second;
	// The file system is shared by all tests, so this makes sure that no earlier one has left a
	// listener, and with it a window, behind.
	ASSERT_EQ (deviceWindows (), 0);
	nativeFileSystem->addVolumeListener (&first);
	nativeFileSystem->addVolumeListener (&second);
	EXPECT_EQ (deviceWindows (), 1) << "one window for every listener";

	broadcast (DBT_DEVICEARRIVAL, 1u << 4, DBTF_MEDIA);                     // a disc in E:
	// Bit n of the mask stands for the letter n places after A, so 3 is D: and 6 is G:. Of several
	// drives in one event just the lowest is announced, which is why two messages are expected
	// below and not three.
	broadcast (DBT_DEVICEREMOVECOMPLETE, (1u << 3) | (1u << 6), DBTF_MEDIA);  // D: and G: together: D:
	for (VolumeListener* listener : {&first, &second})
	{
		ASSERT_EQ (listener->heard.size (), 2u);
		EXPECT_EQ (listener->heard[0].name, "VolMount");
		EXPECT_EQ (listener->heard[0].root, u"E:");
		EXPECT_EQ (listener->heard[0].type, FPath::kFolder);
		EXPECT_EQ (listener->heard[1].name, "VolUnmount");
		EXPECT_EQ (listener->heard[1].root, u"D:");
	}

	// Without the media bit, about no drive, or another event: nothing.
	broadcast (DBT_DEVICEARRIVAL, 1u << 4, 0);
	// Bit 25 is Z:, so bit 26 names no drive.
	broadcast (DBT_DEVICEARRIVAL, 1u << 26, DBTF_MEDIA);
	broadcast (0x8001, 1u << 4, DBTF_MEDIA);
	EXPECT_EQ (first.heard.size (), 2u);

	EXPECT_TRUE (nativeFileSystem->removeVolumeListener (&first));
	// The listener is no longer registered, so a second removal answers false.
	EXPECT_FALSE (nativeFileSystem->removeVolumeListener (&first));
	EXPECT_EQ (deviceWindows (), 1);
	// The window stays while one listener is left: this arrival in Z: reaches second and no longer
	// first.
	broadcast (DBT_DEVICEARRIVAL, 1u << 25, DBTF_MEDIA);
	EXPECT_EQ (first.heard.size (), 2u);
	ASSERT_EQ (second.heard.size (), 3u);
	EXPECT_EQ (second.heard[2].root, u"Z:");

	EXPECT_TRUE (nativeFileSystem->removeVolumeListener (&second));
	EXPECT_EQ (deviceWindows (), 0) << "no listener, no window";
	broadcast (DBT_DEVICEARRIVAL, 1u, DBTF_MEDIA);
	EXPECT_EQ (second.heard.size (), 3u);

	// A new listener gets a new window, and the messages come again.
	nativeFileSystem->addVolumeListener (&first);
	EXPECT_EQ (deviceWindows (), 1);
	broadcast (DBT_DEVICEARRIVAL, 1u, DBTF_MEDIA);
	ASSERT_EQ (first.heard.size (), 3u);
	EXPECT_EQ (first.heard[2].root, u"A:");
	EXPECT_TRUE (nativeFileSystem->removeVolumeListener (&first));
}

TEST (FNFileSystem, AnnouncementsWaitForTheMessenger)
{
	VolumeListener listener;
	nativeFileSystem->addVolumeListener (&listener);
	// Called directly, because the broadcast helper above delivers at once and would hide the
	// wait.
	winposix::testing::broadcastVolumeChange (DBT_DEVICEARRIVAL, 1u << 4, DBTF_MEDIA);
	EXPECT_TRUE (listener.heard.empty ()) << "delivered later, on the GUI thread's pass";
	EXPECT_TRUE (gMessenger->hasPosted (&listener, "VolMount"));

	FNPath root (u"C:", FPath::kFolder);
	nativeFileSystem->announce ("Other", &root);  // only the two volume messages go out
	// Asked before deliver, since a delivered message would no longer count as posted.
	EXPECT_FALSE (gMessenger->hasPosted (&listener, "Other"));
	gMessenger->deliver ();
	// One message in all: the arrival in E:, and nothing from the unknown name.
	EXPECT_EQ (listener.heard.size (), 1u);
	EXPECT_TRUE (nativeFileSystem->removeVolumeListener (&listener));
}

} // namespace
