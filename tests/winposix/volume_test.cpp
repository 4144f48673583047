/*
 * Checks the Windows calls on drives, volumes, free space and links against drives made up for
 * each test. A test drive shows a host folder under its letter, or stands for a drive with nothing
 * in it when the folder is empty. The fixture makes a temporary folder for the drives to show and
 * afterwards removes first the drives, then the folder. The file time test at the end needs
 * neither and stands outside the fixture.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace volume_test {

namespace {

using winposix::testing::TestDrive;

// A private folder under /tmp and the test drives, both gone after the test.
struct Drives : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		// mkdtemp writes the name it chose over the X's, so this has to be a writable array and is
		// copied to root only afterwards.
		char pattern[] = "/tmp/winposix-drives-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		winposix::testing::removeAllDrives ();
		std::filesystem::remove_all (root);
	}

	// An empty folder makes a drive that is not ready, and a letter already added gets the new
	// drive in place of the old one. The serial and device number are fixed here for the volume
	// test to read back. A failed ASSERT leaves only this helper; the calling test goes on.
	void add (char16_t letter, UINT type, const std::string& folder, const char16_t* label = u"")
	{
		TestDrive drive;
		drive.letter = letter;
		drive.type = type;
		drive.hostFolder = folder;
		drive.label = label;
		drive.serial = 77;
		drive.deviceNumber = 5;
		ASSERT_TRUE (winposix::testing::addDrive (drive));
	}
};

TEST_F (Drives, DriveStringsListEveryRootInLetterOrder)
{
	// Added out of order and one in lower case: the list below is sorted and in capitals, with Z:
	// in it though nobody added it.
	add (u'e', DRIVE_CDROM, "");
	add (u'C', DRIVE_FIXED, root);
	char16_t buffer[64];
	DWORD length = GetLogicalDriveStringsW (64, buffer);
	// Three roots of four characters each, with their nulls, make the returned 12; the closing
	// null is the thirteenth. The explicit length keeps the comparison from stopping at the first
	// null.
	EXPECT_EQ (std::u16string (buffer, length + 1), std::u16string (u"C:\\\0E:\\\0Z:\\\0\0", 13));
	EXPECT_EQ (GetLogicalDriveStringsW (12, buffer), 13u) << "too small: the size needed";
	TestDrive refused;
	// Z: is there from the start and cannot be given to a test drive; a digit is no drive letter.
	for (char16_t letter : {u'Z', u'1'})
	{
		refused.letter = letter;
		EXPECT_FALSE (winposix::testing::addDrive (refused));
	}
	EXPECT_TRUE (winposix::testing::removeDrive (u'c'));
	EXPECT_FALSE (winposix::testing::removeDrive (u'c'));
}

TEST_F (Drives, DriveTypesOfRootsOnly)
{
	add (u'E', DRIVE_CDROM, "");
	EXPECT_EQ (GetDriveTypeW (u"Z:\\"), UINT (DRIVE_FIXED));
	EXPECT_EQ (GetDriveTypeW (u"z:"), UINT (DRIVE_FIXED));
	EXPECT_EQ (GetDriveTypeW (u"E:\\"), UINT (DRIVE_CDROM));
	EXPECT_EQ (GetDriveTypeW (u"Z:\\tmp"), UINT (DRIVE_NO_ROOT_DIR));
	EXPECT_EQ (GetDriveTypeW (u"K:\\"), UINT (DRIVE_NO_ROOT_DIR));
	// A null root asks for the drive of the current folder, here one on Z:.
	EXPECT_EQ (GetDriveTypeW (nullptr), UINT (DRIVE_FIXED));
}

TEST_F (Drives, ADriveShowsItsHostFolderOrIsNotReady)
{
	std::filesystem::create_directory (root + "/Folder");
	std::ofstream (root + "/Folder/File.txt") << "on the drive";
	add (u'Q', DRIVE_REMOVABLE, root + "/");

	// The host file is Folder/File.txt: the drive's letter and the names are found whatever their
	// case.
	HANDLE file = CreateFileW (u"q:\\folder\\file.TXT", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	char text[32] = {};
	DWORD read = 0;
	EXPECT_TRUE (ReadFile (file, text, sizeof (text), &read, nullptr));
	// ReadFile adds no closing null, so the count it returned bounds the text.
	EXPECT_EQ (std::string (text, read), "on the drive");
	CloseHandle (file);

	// The root lists no "." or "..", as a drive root does not.
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (u"Q:\\*", &found);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	EXPECT_EQ (std::u16string (reinterpret_cast<char16_t*> (found.cFileName)), u"Folder");
	EXPECT_FALSE (FindNextFileW (search, &found));
	FindClose (search);
	EXPECT_NE (GetFileAttributesW (u"Q:\\") & FILE_ATTRIBUTE_DIRECTORY, 0u);

	// Replaces the drive of the same letter with an empty one. Its paths now fail as not ready,
	// whereas a letter without a drive, K:, fails as a path not found.
	add (u'Q', DRIVE_REMOVABLE, "");
	EXPECT_EQ (GetFileAttributesW (u"Q:\\Folder"), INVALID_FILE_ATTRIBUTES);
	EXPECT_EQ (GetLastError (), DWORD (ERROR_NOT_READY));
	EXPECT_EQ (FindFirstFileW (u"Q:\\*", &found), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetFileAttributesW (u"K:\\x"), INVALID_FILE_ATTRIBUTES);
	EXPECT_EQ (GetLastError (), DWORD (ERROR_PATH_NOT_FOUND));
}

TEST_F (Drives, VolumeInformationAndDeviceNumbers)
{
	add (u'D', DRIVE_REMOVABLE, root, u"LABEL");
	add (u'S', DRIVE_REMOVABLE, "");
	char16_t label[16] = {};
	DWORD serial = 0;
	EXPECT_TRUE (GetVolumeInformationW (u"D:\\", label, 16, &serial, nullptr, nullptr, nullptr, 0));
	EXPECT_EQ (std::u16string (label), u"LABEL");
	EXPECT_EQ (serial, 77u);
	// LABEL has five characters and needs room for six with its null, so a buffer of five is
	// refused.
	EXPECT_FALSE (GetVolumeInformationW (u"D:\\", label, 5, nullptr, nullptr, nullptr, nullptr, 0));
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_FALSE (GetVolumeInformationW (u"D:", label, 16, nullptr, nullptr, nullptr, nullptr, 0));
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INVALID_NAME)) << "a root needs its backslash";
	EXPECT_FALSE (GetVolumeInformationW (u"S:\\", label, 16, nullptr, nullptr, nullptr, nullptr, 0));
	EXPECT_EQ (GetLastError (), DWORD (ERROR_NOT_READY));
	EXPECT_TRUE (GetVolumeInformationW (u"Z:\\", label, 16, nullptr, nullptr, nullptr, nullptr, 0));
	EXPECT_EQ (std::u16string (label), u"");

	// This form names the volume itself, not a folder on it. No access rights are asked for, as
	// the device number can be queried without them.
	HANDLE device = CreateFileW (u"\\\\.\\D:", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (device, INVALID_HANDLE_VALUE);
	STORAGE_DEVICE_NUMBER number {};
	DWORD returned = 0;
	EXPECT_TRUE (DeviceIoControl (device, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof (number), &returned,
	                              nullptr));
	EXPECT_EQ (number.DeviceNumber, 5u);
	EXPECT_EQ (returned, DWORD (sizeof (number)));
	EXPECT_FALSE (DeviceIoControl (device, 0x12345, nullptr, 0, &number, sizeof (number), &returned, nullptr));
	CloseHandle (device);
	EXPECT_EQ (CreateFileW (u"\\\\.\\K:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F (Drives, FreeSpaceOfLargeVolumesThroughBothCalls)
{
	TestDrive drive;
	drive.letter = u'H';
	drive.type = DRIVE_FIXED;
	drive.hostFolder = root;
	drive.totalBytes = int64_t (3) << 40;  // 3 TiB: more clusters than 32 bits hold at 4 KiB
	drive.freeBytes = int64_t (1) << 40;
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	ULARGE_INTEGER available {}, total {}, free {};
	EXPECT_TRUE (GetDiskFreeSpaceExW (u"H:\\", &available, &total, &free));
	EXPECT_EQ (total.QuadPart, uint64_t (drive.totalBytes));
	EXPECT_EQ (available.QuadPart, uint64_t (drive.freeBytes));
	DWORD perCluster = 0, sector = 0, freeClusters = 0, totalClusters = 0;
	EXPECT_TRUE (GetDiskFreeSpaceW (u"H:\\", &perCluster, &sector, &freeClusters, &totalClusters));
	// Widening the first factor takes the whole product in 64 bits: 3 TiB is 3298534883328 bytes,
	// far beyond a DWORD. The sizes come out exactly only if they are whole numbers of clusters.
	EXPECT_EQ (uint64_t (perCluster) * sector * totalClusters, uint64_t (drive.totalBytes));
	EXPECT_EQ (uint64_t (perCluster) * sector * freeClusters, uint64_t (drive.freeBytes));

	// Also reached by name, as older callers look it up.
	FARPROC entry = GetProcAddress (GetModuleHandleW (u"KERNEL32"), "GetDiskFreeSpaceExW");
	// The lookup by name has to give the very function the program links to, not a second copy.
	EXPECT_EQ (entry, reinterpret_cast<FARPROC> (&GetDiskFreeSpaceExW));
}

TEST_F (Drives, SymbolicLinksAreReparsePoints)
{
	std::filesystem::create_directory (root + "/target");
	std::ofstream (root + "/target/kept") << "x";
	std::filesystem::create_directory_symlink (root + "/target", root + "/link");
	std::u16string link = winposix::windowsPath (root + "/link");
	DWORD attributes = GetFileAttributesW (link.c_str ());
	// The link answers for itself and for the kind of its target: both bits must be set, the
	// folder's and the link's.
	EXPECT_EQ (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
	           DWORD (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (link.c_str (), &found);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	EXPECT_NE (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
	FindClose (search);
	// A failed lookup returns all bits set, so this also fails if the target is not found.
	EXPECT_EQ (GetFileAttributesW (winposix::windowsPath (root + "/target").c_str ()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

	// Removing the link leaves what it led to.
	EXPECT_TRUE (RemoveDirectoryW (link.c_str ()));
	// symlink_status looks at the link itself. A plain exists would follow it and call a link gone
	// whose target had been deleted.
	EXPECT_FALSE (std::filesystem::exists (std::filesystem::symlink_status (root + "/link")));
	EXPECT_TRUE (std::filesystem::exists (root + "/target/kept"));
}

TEST (FileTimes, CalendarFieldsAndLocalTime)
{
	// 2000-02-29 23:59:58.5 UTC: 125963423985000000 ticks since 1601.
	const uint64_t ticks = 125963423985000000ULL;
	// A FILETIME holds the 64-bit count of 100 ns steps in two halves; the casts keep the low 32
	// bits of each value.
	FILETIME time {DWORD (ticks), DWORD (ticks >> 32)};
	SYSTEMTIME fields {};
	ASSERT_TRUE (FileTimeToSystemTime (&time, &fields));
	// The date is a leap day in a year divisible by 100, which exists only because 2000 is
	// divisible by 400 too.
	EXPECT_EQ (fields.wYear, 2000);
	EXPECT_EQ (fields.wMonth, 2);
	EXPECT_EQ (fields.wDay, 29);
	EXPECT_EQ (fields.wDayOfWeek, 2);  // a Tuesday
	EXPECT_EQ (fields.wHour, 23);
	EXPECT_EQ (fields.wMinute, 59);
	EXPECT_EQ (fields.wSecond, 58);
	EXPECT_EQ (fields.wMilliseconds, 500);

	winposix::testing::setTimeZone ("CET-1CEST");
	FILETIME local {};
	ASSERT_TRUE (FileTimeToLocalFileTime (&time, &local));
	uint64_t localTicks = (uint64_t (local.dwHighDateTime) << 32) | local.dwLowDateTime;
	// Ticks to seconds: 10000000 steps of 100 ns make one. The minus in CET-1 means one hour east
	// of UTC, hence 3600, or 7200 while summer time is in force today, whatever the date
	// converted.
	int64_t offset = int64_t (localTicks - ticks) / 10000000;
	EXPECT_TRUE (offset == 3600 || offset == 7200) << offset;  // the zone's present offset
	// No fixture clears the zone after this test, so it is done by hand.
	winposix::testing::setTimeZone (nullptr);
	EXPECT_FALSE (FileTimeToSystemTime (nullptr, &fields));
}

} // namespace

} // namespace volume_test
