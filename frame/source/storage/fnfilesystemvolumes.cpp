// The volumes of the native file system: drive kinds, labels, free space,
// serial and device numbers, and the hidden window that hears media arrive
// and leave.

#include "storage/fnfilesystem.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fwidechar.h"
#include "collect/cmlinkedlist.h"
#include "gui/utranslator.h"
#include "storage/farchivemanager.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"
#include "storage/fsafesave.h"

#include <windows.h>

#include <dbt.h>
#include <shlwapi.h>
#include <winioctl.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

using NativeText = char16[FNPath::kMaxPath];

FTranslatedString networkDriveText ("Network Drive");
FTranslatedString removableDriveText ("Removable Drive");
FTranslatedString harddiskText ("Harddisk");
FTranslatedString compactDiscText ("Compact Disc");

const char16* const kDeviceWindowClass = u"ZelmorithDevWnd";

// The device window, while at least one listener is registered (GUI thread).
HWND deviceWindow = nullptr;
// Stays true after the window is destroyed, so later windows reuse the registered class. A failed
// registration leaves it false and is tried again with the next window.
bool deviceClassRegistered = false;

// Several system types share one kind: a root the system cannot find counts as a network drive,
// just like a remote one.
int32 kindOfDriveType (UINT type)
{
	switch (type)
	{
	case DRIVE_NO_ROOT_DIR: return kDriveNetwork;
	case DRIVE_REMOVABLE: return kDriveRemovable;
	case DRIVE_FIXED: return kDriveHarddisk;
	case DRIVE_REMOTE: return kDriveNetwork;
	case DRIVE_CDROM: return kDriveCompactDisc;
	case DRIVE_RAMDISK: return kDriveRamDisk;
	default: return kDriveUnknown;
	}
}

// The native text of a path; empty for anything but a native path.
// A virtual path whose volume the archive manager holds.
bool isMountedPath (FPath* path)
{
	// A virtual path that no archive holds is not mounted; getVolumeName and getFreeSpace then go
	// on to ask for its native text.
	if (!isVirtualPath (path))
		return false;
	FArchiveManager* manager = FArchiveManager::getInstance ();
	return manager && manager->archiveFor (path);
}

// Callers take an empty result as "no native path". A path too long for the buffer ends up the
// same way, because getNativePath then writes an empty text.
std::u16string nativeTextOf (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return {};
	NativeText text;
	native->getNativePath (text);
	return text;
}

// The root of a native text as the system strips it ("C:\", "\\server\share").
std::u16string rootOf (const std::u16string& text)
{
	// The size check leaves room for the terminator, which is copied too, because PathStripToRootW
	// shortens the zero-terminated text in place.
	NativeText root = {};
	if (text.empty () || text.size () >= FNPath::kMaxPath)
		return {};
	memcpy (root, text.c_str (), (text.size () + 1) * sizeof (char16));
	if (!PathStripToRootW (asWCHAR (root)))
		return {};
	return root;
}

LRESULT CALLBACK deviceWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) && lParam)
	{
		// Only the common header may be read until the device type is known; the volume fields
		// exist for DBT_DEVTYP_VOLUME alone.
		auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*> (lParam);
		if (header->dbch_devicetype == DBT_DEVTYP_VOLUME)
		{
			auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*> (lParam);
			// Without DBTF_MEDIA the event is about the drive itself and not the medium in it, and
			// nothing is announced.
			if (volume->dbcv_flags & DBTF_MEDIA)
				for (int drive = 0; drive < 26; drive++)
					if (volume->dbcv_unitmask & (1u << drive))
					{
						// Bit 0 of the mask is drive A. A mask of 8 has bit 3 set, so the root
						// becomes "D:".
						const char16 root[3] = {static_cast<char16> (u'A' + drive), u':', 0};
						FNPath* rootPath = new (std::nothrow) FNPath (root, FPath::kFolder);
						// announce works with its own clone of the root, so this one is released
						// here whether or not anyone was told.
						if (rootPath && nativeFileSystem)
							nativeFileSystem->announce (wParam == DBT_DEVICEARRIVAL ? "VolMount" : "VolUnmount", rootPath);
						if (rootPath)
							rootPath->release ();
						break;  // the lowest drive only
					}
		}
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// The window has no parent and is never shown. It must be a top-level window, because the system
// broadcasts WM_DEVICECHANGE to those and a message-only window would miss it.
void createDeviceWindow ()
{
	HINSTANCE instance = GetModuleHandleW (nullptr);
	if (!deviceClassRegistered)
	{
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = deviceWindowProc;
		windowClass.hInstance = instance;
		windowClass.lpszClassName = asWCHAR (kDeviceWindowClass);
		deviceClassRegistered = RegisterClassW (&windowClass) != 0;
	}
	deviceWindow = CreateWindowExW (0, asWCHAR (kDeviceWindowClass), asWCHAR (u""), 0, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
}

using FreeSpaceCall = BOOL (*) (LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

} // namespace

// Fills the list with a new path for the root of each drive whose kind is in the mask.
// kDriveUnknownOnly is no bit mask but a special value that takes just the drives of unknown kind.
bool FNFileSystem::listVolumes (CmContainer* list, int32 kindMask)
{
	if (!list)
		return false;
	// Mounted volumes (kind 64) come first.
	if (kindMask != kDriveUnknownOnly && (kindMask & kDriveMounted))
		if (FArchiveManager* manager = FArchiveManager::getInstance ())
			manager->addVolumes (list);
	char16 drives[256] = {};
	DWORD length = GetLogicalDriveStringsW (256, asWCHAR (drives));
	// A result as large as the buffer means that the roots did not fit. Mounted volumes added
	// before this point stay in the list.
	if (length >= 256)
		return false;
	// The roots lie one behind the other, each with its own terminator, and an empty one ends
	// them. A failed call leaves the zeroed buffer, so the loop ends at once.
	for (const char16* root = drives; *root; root += std::char_traits<char16>::length (root) + 1)
	{
		FNPath rootPath (root, FPath::kFolder);
		int32 kind = getDriveKind (&rootPath);
		bool taken = kindMask == kDriveUnknownOnly ? kind == kDriveUnknown : (kindMask & kind) != 0;
		if (!taken)
			continue;
		// The list takes over the reference from new; it is released here only when adding fails.
		if (FNPath* volume = new (std::nothrow) FNPath (root, FPath::kFolder))
			if (!list->add (volume))
				volume->release ();
	}
	return true;
}

int32 FNFileSystem::getDriveKind (FPath* path)
{
	if (isVirtualPath (path))
		return kDriveMounted;
	std::u16string text = nativeTextOf (path);
	if (text.empty ())
		return kDriveUnknown;
	std::u16string root = rootOf (text);
	return kindOfDriveType (GetDriveTypeW (asWCHAR (root.c_str ())));
}

// Mounted volumes, RAM disks and unknown kinds have no name, so callers must be ready for null, as
// getVolumeName is.
const char16* FNFileSystem::getDriveKindName (int32 kind)
{
	switch (kind)
	{
	case kDriveHarddisk: return harddiskText.get ();
	case kDriveRemovable: return removableDriveText.get ();
	case kDriveCompactDisc: return compactDiscText.get ();
	case kDriveNetwork: return networkDriveText.get ();
	default: return nullptr;
	}
}

// Climbs on a copy, so the given path keeps its place. Anything but a native path gives an empty
// folder path; the caller owns the result.
FNPath* FNFileSystem::getVolumeRoot (FPath* path)
{
	FNPath* native = FNPath::cast (path);
	FNPath* root = native ? new (std::nothrow) FNPath (*native) : new (std::nothrow) FNPath (FPath::kFolder);
	if (!root)
		return nullptr;
	while (!root->isRoot () && root->ascend ())
		;
	return root;
}

bool FNFileSystem::getVolumeName (FPath* path, String& name)
{
	if (isMountedPath (path))
		return getMountRoot (path, name);
	std::u16string text = nativeTextOf (path);
	if (text.empty ())
		return true;
	std::u16string root = rootOf (text);
	// GetVolumeInformationW wants a trailing backslash, which a stripped share root such as
	// "\\server\share" lacks.
	if (root.empty () || root.back () != u'\\')
		root += u'\\';
	char16 label[129] = {};
	// A volume without a label, or one that cannot be read, such as an empty disc drive, is named
	// after its kind.
	if (!GetVolumeInformationW (asWCHAR (root.c_str ()), asWCHAR (label), 128, nullptr, nullptr, nullptr, nullptr, 0) || !label[0])
	{
		const char16* kindName = getDriveKindName (getDriveKind (path));
		name.assign (kindName ? kindName : u"");
		return !name.isEmpty ();
	}
	// Only the first character keeps its case: "BACKUP" becomes "Backup", while "backup" stays as
	// it is.
	name.assign (label);
	name.toLower ();
	name.setCharAt (0, label[0]);
	return true;
}

bool FNFileSystem::getFreeSpace (FPath* path, int64* free, int64* total)
{
	// The total is cleared before anything can fail, so it is 0 on failure and for mounted
	// volumes. The free value is not touched on failure.
	if (total)
		*total = 0;
	if (isMountedPath (path))
	{
		if (free)
			*free = 0;
		return true;
	}
	std::u16string text = nativeTextOf (path);
	if (text.empty ())
		return false;
	std::u16string root = rootOf (text);

	// Looked up each time: older systems lack the extended call.
	HMODULE kernel = GetModuleHandleW (asWCHAR (u"KERNEL32"));
	auto extended = kernel ? reinterpret_cast<FreeSpaceCall> (GetProcAddress (kernel, "GetDiskFreeSpaceExW")) : nullptr;
	if (extended)
	{
		ULARGE_INTEGER available {}, size {}, totalFree {};
		if (!extended (asWCHAR (root.c_str ()), &available, &size, &totalFree))
			return false;
		// This is the space the calling user may still fill, which a disk quota can make smaller
		// than the free space of the whole volume.
		if (free)
			*free = static_cast<int64> (available.QuadPart);
		if (total)
			*total = static_cast<int64> (size.QuadPart);
		return true;
	}
	DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
	if (!GetDiskFreeSpaceW (asWCHAR (root.c_str ()), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
		return false;
	// Widened before multiplying: 8 sectors of 512 bytes make 4096, and a million free clusters of
	// that size already exceed 32 bits with sign.
	int64 clusterBytes = static_cast<int64> (sectorsPerCluster) * bytesPerSector;
	if (free)
		*free = clusterBytes * freeClusters;
	if (total)
		*total = clusterBytes * totalClusters;
	return true;
}

bool FNFileSystem::isWritableVolume (FPath* path)
{
	if (isVirtualPath (path))
		return false;
	std::u16string text = nativeTextOf (path);
	if (text.empty ())
		return false;
	// The path itself must exist and must not be marked read-only, whatever the volume would
	// allow.
	DWORD attributes = GetFileAttributesW (asWCHAR (text.c_str ()));
	if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
		return false;
	// A share path starts with two backslashes and has no drive letter, so it is accepted without
	// asking for a drive type.
	if (text.size () >= 2 && text[0] == u'\\' && text[1] == u'\\')
		return true;
	// The text itself, not its root: only a root has a drive type.
	UINT type = GetDriveTypeW (asWCHAR (text.c_str ()));
	return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR && type != DRIVE_CDROM;
}

uint32 FNFileSystem::getVolumeSerialNumber (FPath* path)
{
	std::u16string text = nativeTextOf (path);
	if (text.empty ())
		return 0;
	// The added backslash makes sure that one is found: both "C:" and "C:\a\b" end up as "C:\".
	text += u'\\';
	text.erase (text.find (u'\\') + 1);
	DWORD serial = 0;
	if (!GetVolumeInformationW (asWCHAR (text.c_str ()), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
		return 0;
	return serial;
}

bool FNFileSystem::getDeviceNumber (FPath* path, String& text)
{
	TRefHolder<FNPath> root (getVolumeRoot (path), false);
	if (!root)
		return false;
	String rootText;
	root->getFullPath (rootText);
	// The "\\.\" prefix opens the volume as a device and not its root folder. The query needs no
	// read access to the data.
	std::u16string device = u"\\\\.\\" + pathtext::of (rootText);
	HANDLE handle = openFileForReading (device.c_str (), ReadAccess::none);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	STORAGE_DEVICE_NUMBER number {};
	DWORD returned = 0;
	bool known = DeviceIoControl (handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number, sizeof (number),
	                              &returned, nullptr);
	// Closed before the result is looked at, so that a failed query does not leave the handle
	// open.
	CloseHandle (handle);
	if (!known)
		return false;
	text.printf (u"%d", static_cast<int32> (number.DeviceNumber));
	return true;
}

void FNFileSystem::addVolumeListener (CmObject* listener)
{
	if (!listener || !volumeListeners)
		return;
	// The first listener brings the window to life. A window's messages go to the thread that
	// created it, so listeners belong on the GUI thread.
	if (volumeListeners->isEmpty ())
		createDeviceWindow ();
	volumeListeners->add (listener);
}

bool FNFileSystem::removeVolumeListener (CmObject* listener)
{
	if (!listener || !volumeListeners)
		return false;
	bool found = volumeListeners->remove (listener);
	// With the last listener gone the window goes too, and the next addVolumeListener creates a
	// new one. DestroyWindow works only on the thread that created the window.
	if (volumeListeners->isEmpty () && deviceWindow)
	{
		DestroyWindow (deviceWindow);
		deviceWindow = nullptr;
	}
	return found;
}

void FNFileSystem::announce (const char8* name, FNPath* rootPath)
{
	if (!name || !rootPath || !volumeListeners || !gMessenger)
		return;
	if (strcmp (name, "VolMount") != 0 && strcmp (name, "VolUnmount") != 0)
		return;
	FMessage* message = new (std::nothrow) FMessage (name);
	FNPath* root = rootPath->clone ();
	// On success the message takes over the cloned root; otherwise both are still owned here and
	// released.
	if (!message || !root || !message->setObject ("kRootPath", root, true))
	{
		if (root)
			root->release ();
		if (message)
			message->release ();
		return;
	}
	std::unique_ptr<CmIterator> each (volumeListeners->newIterator ());
	while (each && !each->done ())
	{
		CmObject* listener = each->next ();
		// Each listener gets a message of its own, whose reference goes along with the post. The
		// original only serves as the pattern and is released after the loop.
		if (auto* copy = static_cast<FMessage*> (message->clone ()))
			gMessenger->post (listener, copy);
	}
	message->release ();
}
