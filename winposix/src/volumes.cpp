// Drives and volumes: the fixed drive Z: over the host's tree, the drives a
// test adds, free space, volume labels and serial numbers, volume devices and
// their device numbers, the error mode, and device-change broadcasts.

#include "handles.h"
#include "module.h"
#include "paths.h"
#include "utf.h"
#include "volumes.h"

#include "windows.h"
#include "dbt.h"
#include "winioctl.h"
#include "winposix/testing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>

#include <sys/statvfs.h>

using namespace winposix;

namespace {

// Guards the map of test drives. driveInfo copies an entry out under it, so its callers work on
// their copy even if the drive is removed meanwhile.
std::mutex driveLock;

// The drives tests added, by upper-case letter; Z: is never among them.
std::map<char16_t, testing::TestDrive>& testDrives ()
{
	static auto* drives = new std::map<char16_t, testing::TestDrive>;
	return *drives;
}

std::atomic<UINT> errorMode {0};

char16_t upperLetter (char16_t c)
{
	if (c >= u'a' && c <= u'z')
		return static_cast<char16_t> (c - 32);
	// 0 stands for "no letter" throughout; it is never a key in the map, so looking it up simply
	// finds nothing.
	return c >= u'A' && c <= u'Z' ? c : 0;
}

// What the stand-in knows of one drive.
struct DriveInfo
{
	UINT type = DRIVE_NO_ROOT_DIR;
	std::string hostFolder;  // empty: no medium
	std::u16string label;
	DWORD serial = 0;
	int64_t freeBytes = -1;
	// A negative total means that no size was set, and volumeSpace asks the host instead.
	int64_t totalBytes = -1;
	LONG deviceNumber = -1;
};

// Returns false for an unknown drive and leaves info as it was. A drive without a medium is still
// found; callers tell it by the empty hostFolder.
bool driveInfo (char16_t letter, DriveInfo& info)
{
	letter = upperLetter (letter);
	if (letter == u'Z')
	{
		info.type = DRIVE_FIXED;
		info.hostFolder.push_back ('/');
		struct statvfs volume;
		// The serial number is the host's file system ID cut to 32 bits, or 0 if it cannot be
		// read.
		info.serial = statvfs ("/", &volume) == 0 ? static_cast<DWORD> (volume.f_fsid) : 0;
		info.deviceNumber = 0;
		return true;
	}
	std::lock_guard<std::mutex> guard (driveLock);
	auto found = testDrives ().find (letter);
	if (found == testDrives ().end ())
		return false;
	const testing::TestDrive& drive = found->second;
	info.type = drive.type;
	info.hostFolder = drive.hostFolder;
	info.label = drive.label;
	info.serial = drive.serial;
	info.freeBytes = drive.freeBytes;
	info.totalBytes = drive.totalBytes;
	info.deviceNumber = drive.deviceNumber;
	return true;
}

// The drive letter of a root text ("C:", "C:\", "c:/"); 0 for any other text.
char16_t rootLetter (std::u16string_view text)
{
	// The length limit shuts out longer paths: "C:\x" has four characters and gives 0.
	if (text.size () < 2 || text.size () > 3 || text[1] != u':')
		return 0;
	if (text.size () == 3 && text[2] != u'\\' && text[2] != u'/')
		return 0;
	return upperLetter (text[0]);
}

// The drive letter of a path's full form.
char16_t driveOf (LPCWSTR path)
{
	std::u16string full;
	// Null means the current folder. A full form that does not begin with a drive letter and a
	// colon gives 0.
	if (!path)
		full = currentFolder ();
	else if (!fullWindowsPath (std::u16string_view (path, wideLength (path)), full))
		return 0;
	return full.size () >= 2 && full[1] == u':' ? upperLetter (full[0]) : 0;
}

// Free and total bytes of the volume that holds the path.
bool volumeSpace (LPCWSTR path, uint64_t& available, uint64_t& total, uint64_t& free)
{
	char16_t letter = driveOf (path);
	DriveInfo drive;
	if (!letter || !driveInfo (letter, drive))
	{
		SetLastError (ERROR_PATH_NOT_FOUND);
		return false;
	}
	// Declared outside the block because path points into it until resolvePath has run.
	std::u16string current;
	if (!path)
	{
		current = currentFolder ();
		path = current.c_str ();
	}
	HostPath host = resolvePath (path);
	if (host.state != PathState::Exists)
	{
		SetLastError (host.state == PathState::Invalid ? host.error : ERROR_PATH_NOT_FOUND);
		return false;
	}
	// Sizes set by a test take the place of the host's, but only after the path was found to
	// exist. Free space is held between 0 and the total: 500 free of 300 becomes 300, and -1
	// becomes 0.
	if (drive.totalBytes >= 0)
	{
		total = static_cast<uint64_t> (drive.totalBytes);
		free = available = static_cast<uint64_t> (std::clamp<int64_t> (drive.freeBytes, 0, drive.totalBytes));
		return true;
	}
	struct statvfs volume;
	if (statvfs (host.path.c_str (), &volume) != 0)
	{
		SetLastError (errorFromErrno (errno));
		return false;
	}
	// statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0. f_bavail
	// leaves out the blocks reserved for privileged users, so available can be less than free.
	uint64_t fragment = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
	available = volume.f_bavail * fragment;
	free = volume.f_bfree * fragment;
	total = volume.f_blocks * fragment;
	return true;
}

// An open volume device ("\\.\C:").
struct VolumeDevice : KernelObject
{
	// Only the letter is kept, so each DeviceIoControl looks the drive up again and fails if it
	// has since been removed.
	char16_t letter = 0;
};

// The variable exists only so that its initialiser runs and adds the export during static
// initialisation.
[[maybe_unused]] const bool kExportsAdded = [] {
	addModule ("kernel32.dll", true, {{"GetDiskFreeSpaceExW", reinterpret_cast<FARPROC> (&GetDiskFreeSpaceExW)}});
	return true;
}();

} // namespace

namespace winposix {

bool driveHostFolder (char16_t letter, std::string& folder, DWORD& error)
{
	DriveInfo drive;
	if (!driveInfo (letter, drive))
	{
		error = ERROR_PATH_NOT_FOUND;
		return false;
	}
	// A known drive without a medium gets ERROR_NOT_READY rather than ERROR_PATH_NOT_FOUND, so
	// callers can tell the two apart.
	if (drive.hostFolder.empty ())
	{
		error = ERROR_NOT_READY;
		return false;
	}
	folder = drive.hostFolder;
	return true;
}

bool isVolumeDeviceName (LPCWSTR name)
{
	if (!name)
		return false;
	std::u16string_view text (name, wideLength (name));
	// Exactly six characters: "\\.\C:" is a device, while the same text with a trailing backslash
	// is not.
	return text.size () == 6 && text.substr (0, 4) == u"\\\\.\\" && rootLetter (text.substr (4)) != 0;
}

HANDLE openVolumeDevice (LPCWSTR name)
{
	// Reads characters 4 and 5 unchecked, so the name must have passed isVolumeDeviceName.
	char16_t letter = rootLetter (std::u16string_view (name + 4, 2));
	DriveInfo drive;
	if (!driveInfo (letter, drive))
	{
		SetLastError (ERROR_FILE_NOT_FOUND);
		return INVALID_HANDLE_VALUE;
	}
	auto* device = new VolumeDevice;
	device->letter = letter;
	SetLastError (ERROR_SUCCESS);
	return registerHandle (device);
}

} // namespace winposix

DWORD GetLogicalDriveStringsW (DWORD size, LPWSTR buffer)
{
	std::u16string list;
	{
		std::lock_guard<std::mutex> guard (driveLock);
		// The map is ordered by letter, so with Z: added last the list is in alphabetical order.
		for (auto& [letter, drive] : testDrives ())
			if (letter < u'Z')
				list += std::u16string {letter, u':', u'\\', 0};
	}
	list += std::u16string {u'Z', u':', u'\\', 0};
	// The two results differ by the closing zero. With C: and Z: the list has 8 characters: a
	// buffer that is too small is answered with 9, the size needed, and a filled one with 8.
	if (!buffer || size < list.size () + 1)
		return static_cast<DWORD> (list.size () + 1);
	std::copy (list.begin (), list.end (), buffer);
	buffer[list.size ()] = 0;
	return static_cast<DWORD> (list.size ());
}

UINT GetDriveTypeW (LPCWSTR root)
{
	std::u16string current;
	if (!root)
	{
		// The first three characters of the current folder are its root, such as "Z:\".
		current = currentFolder ().substr (0, 3);
		root = current.c_str ();
	}
	char16_t letter = rootLetter (std::u16string_view (root, wideLength (root)));
	DriveInfo drive;
	if (!letter || !driveInfo (letter, drive))
		return DRIVE_NO_ROOT_DIR;
	return drive.type;
}

BOOL GetVolumeInformationW (LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, LPDWORD serialNumber,
                            LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPWSTR fileSystemName,
                            DWORD fileSystemNameSize)
{
	std::u16string_view text = root ? std::u16string_view (root, wideLength (root)) : std::u16string_view ();
	// The root must have its slash here: "C:" gives ERROR_INVALID_NAME, though GetDriveTypeW
	// accepts it.
	char16_t letter = text.size () == 3 ? rootLetter (text) : 0;
	DriveInfo drive;
	if (!letter || !driveInfo (letter, drive))
	{
		SetLastError (letter ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
		return FALSE;
	}
	if (drive.hostFolder.empty ())
	{
		SetLastError (ERROR_NOT_READY);
		return FALSE;
	}
	// A null buffer means that the text is not wanted and counts as success. The label is copied
	// before the file system name is tried, so it may already be written when the call fails.
	auto copyText = [] (const std::u16string& value, LPWSTR out, DWORD outSize) {
		if (!out)
			return true;
		if (outSize < value.size () + 1)
			return false;
		std::copy (value.begin (), value.end (), out);
		out[value.size ()] = 0;
		return true;
	};
	if (!copyText (drive.label, volumeName, volumeNameSize) || !copyText (u"NTFS", fileSystemName, fileSystemNameSize))
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	if (serialNumber)
		*serialNumber = drive.serial;
	if (maximumComponentLength)
		*maximumComponentLength = 255;
	if (fileSystemFlags)
		*fileSystemFlags = 0;
	return TRUE;
}

BOOL GetDiskFreeSpaceExW (LPCWSTR folder, PULARGE_INTEGER freeBytesAvailable, PULARGE_INTEGER totalBytes,
                          PULARGE_INTEGER totalFreeBytes)
{
	uint64_t available = 0, total = 0, free = 0;
	// On failure volumeSpace has set the error, and none of the outputs is touched.
	if (!volumeSpace (folder, available, total, free))
		return FALSE;
	if (freeBytesAvailable)
		freeBytesAvailable->QuadPart = available;
	if (totalBytes)
		totalBytes->QuadPart = total;
	if (totalFreeBytes)
		totalFreeBytes->QuadPart = free;
	return TRUE;
}

BOOL GetDiskFreeSpaceW (LPCWSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                        LPDWORD totalClusters)
{
	uint64_t available = 0, total = 0, free = 0;
	if (!volumeSpace (root, available, total, free))
		return FALSE;
	// Clusters of 4 KiB in sectors of 512 bytes; counts past 32 bits go into
	// larger clusters, so that the products stay right.
	uint64_t sector = 512;
	uint64_t perCluster = 8;
	uint64_t clusterBytes = sector * perCluster;
	// 32 TiB would be 2^33 clusters of 4 KiB, too many for a DWORD. Two doublings give 32 sectors,
	// or 16 KiB, per cluster and 2^31 clusters.
	while (total / clusterBytes > UINT32_MAX)
	{
		perCluster *= 2;
		clusterBytes *= 2;
	}
	if (sectorsPerCluster)
		*sectorsPerCluster = static_cast<DWORD> (perCluster);
	if (bytesPerSector)
		*bytesPerSector = static_cast<DWORD> (sector);
	// Counts the space available to the caller, not all free blocks, and rounds down to whole
	// clusters.
	if (freeClusters)
		*freeClusters = static_cast<DWORD> (available / clusterBytes);
	if (totalClusters)
		*totalClusters = static_cast<DWORD> (total / clusterBytes);
	return TRUE;
}

UINT SetErrorMode (UINT mode) { return errorMode.exchange (mode); }

UINT GetErrorMode () { return errorMode.load (); }

BOOL DeviceIoControl (HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                      LPDWORD returned, LPOVERLAPPED overlapped)
{
	// Handled before the lookup below, which accepts only volume devices, because this request
	// goes to setFileCompression with the handle as given.
	if (code == FSCTL_SET_COMPRESSION && !overlapped)
	{
		if (returned)
			*returned = 0;
		return setFileCompression (handle, in, inSize);
	}
	Retained<VolumeDevice> device (retainHandleAs<VolumeDevice> (handle));
	if (!device)
		return FALSE;
	if (overlapped || code != IOCTL_STORAGE_GET_DEVICE_NUMBER)
	{
		SetLastError (overlapped ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FUNCTION);
		return FALSE;
	}
	if (!out || outSize < sizeof (STORAGE_DEVICE_NUMBER))
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	DriveInfo drive;
	// A drive with a negative device number answers as if it did not know the request.
	if (!driveInfo (device->letter, drive) || drive.deviceNumber < 0)
	{
		SetLastError (ERROR_INVALID_FUNCTION);
		return FALSE;
	}
	auto* number = static_cast<STORAGE_DEVICE_NUMBER*> (out);
	number->DeviceType = drive.type == DRIVE_CDROM ? FILE_DEVICE_CD_ROM : FILE_DEVICE_DISK;
	number->DeviceNumber = static_cast<DWORD> (drive.deviceNumber);
	number->PartitionNumber = 0;
	if (returned)
		*returned = sizeof (STORAGE_DEVICE_NUMBER);
	return TRUE;
}

namespace winposix::testing {

bool addDrive (const TestDrive& drive)
{
	char16_t letter = upperLetter (drive.letter);
	// Z: is refused because driveInfo answers for it before it looks in the map, so an entry would
	// never be seen.
	if (!letter || letter == u'Z' || drive.type > DRIVE_RAMDISK)
		return false;
	TestDrive added = drive;
	added.letter = letter;
	std::lock_guard<std::mutex> guard (driveLock);
	// Adding a letter again replaces the earlier drive.
	testDrives ()[letter] = added;
	return true;
}

bool removeDrive (char16_t letter)
{
	std::lock_guard<std::mutex> guard (driveLock);
	return testDrives ().erase (upperLetter (letter)) > 0;
}

void removeAllDrives ()
{
	std::lock_guard<std::mutex> guard (driveLock);
	testDrives ().clear ();
}

void broadcastVolumeChange (UINT event, DWORD unitMask, WORD flags)
{
	DEV_BROADCAST_VOLUME volume {};
	volume.dbcv_size = sizeof (volume);
	volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
	volume.dbcv_unitmask = unitMask;
	volume.dbcv_flags = flags;
	// SendMessageW returns only after the window has handled the message, so the record may live
	// on this stack. A window that needs it later must copy it.
	for (HWND window : topLevelWindows ())
		SendMessageW (window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM> (&volume));
}

} // namespace winposix::testing
