#pragma once
// Windows path texts seen from POSIX. The POSIX tree is drive Z:; a path is
// first made full (lexically, like GetFullPathNameW), then mapped to the host
// and its components looked up on disk, each one without regard to case when
// it does not exist as written.

#include "winposix/wintypes.h"

#include <string>
#include <string_view>

#include <sys/types.h>

struct FILETIME;

namespace winposix {

// Full Windows form of a path text: the drive letter in upper case, backslashes,
// no "." or ".." components, a trailing backslash kept. Texts without a drive
// start from the current folder. False for an empty text.
bool fullWindowsPath (std::u16string_view path, std::u16string& full);

// The current folder in Windows form ("Z:\home\me").
std::u16string currentFolder ();

// Windows form of an absolute host path: "/home/me" gives "Z:\home\me", "/" "Z:\".
std::u16string windowsPath (std::string_view hostPath);

enum class PathState
{
	Exists,       // every component was found
	LeafMissing,  // the folder exists, the last component does not
	PathMissing,  // a folder on the way is missing or is a file
	Invalid       // no path of a drive here, or a name its drive refuses (see winfile.h)
};

struct HostPath
{
	// The host path: components found on disk with their case there, the rest as written.
	std::string path;
	// The last component as the caller wrote it.
	std::string writtenLeaf;
	PathState state = PathState::Invalid;
	// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME or
	// ERROR_BAD_NETPATH for a path that was not found; 0 when it exists.
	DWORD error = 0;
	bool isRoot = false;            // the drive's root itself
	std::string driveRoot = "/";     // the host folder the drive shows
	bool trailingSeparator = false;  // the text ended with a slash

	std::string parent () const;  // the host folder that holds the last component
	std::string leaf () const;    // the last component of path
};

// The host folder that a drive letter shows: "/" for Z:, the folder of a test
// drive. False with ERROR_PATH_NOT_FOUND for a letter without a drive and
// ERROR_NOT_READY for a drive without a medium.
bool driveHostFolder (char16_t letter, std::string& folder, DWORD& error);

// Maps a Windows path text to the host. With wildcardLeaf a last component
// that holds * or ? is a pattern, taken as written, not looked up.
HostPath resolvePath (const char16_t* path, bool wildcardLeaf = false);

// Name comparisons as the file system makes them: by upper-cased characters.
bool equalNoCase (std::u16string_view a, std::u16string_view b);
int compareNoCase (std::u16string_view a, std::u16string_view b);
// Windows wildcards: * any run, ? one character; a trailing ".*" may also match
// nothing, so "*.*" matches every name.
bool matchWildcard (std::u16string_view pattern, std::u16string_view name);

// Win32 error code for an errno value. EIO reads as ERROR_READ_FAULT or
// ERROR_WRITE_FAULT when the caller says which way the data went.
enum class IoDirection
{
	None,
	Read,
	Write
};
DWORD errorFromErrno (int error, IoDirection direction = IoDirection::None);

// What the file services show of a host file.
struct HostFileInfo
{
	mode_t mode = 0;
	int64_t size = 0;
	dev_t device = 0;
	ino_t inode = 0;
	int64_t createdNs = 0;  // birth time where the file system keeps one, else the modification time
	int64_t accessedNs = 0;
	int64_t modifiedNs = 0;
	int64_t changedNs = 0;  // the inode's last change: data or metadata
};
// stat of a path (following links) or, with path null, of an open descriptor.
// With isLink, the path itself is looked at first and isLink tells whether it
// is a symbolic link: anything else is described by that one call.
bool hostFileInfo (int descriptor, const char* path, HostFileInfo& info, bool* isLink = nullptr);
// FILE_ATTRIBUTE_* bits of a file with the given name (leaf) and mode.
DWORD attributesOf (std::string_view leafName, mode_t mode);
// The hidden and system marks SetFileAttributesW gave a file or folder. The
// host has no place for them, so the process keeps them by device, inode and
// birth time: they follow the file through renames and go when it is deleted.
// Where the host keeps no birth time, a change of the content drops them.
DWORD markedAttributes (const HostFileInfo& info);
void setMarkedAttributes (const HostFileInfo& info, DWORD marks);
void forgetMarkedAttributes (const HostFileInfo& info);
// Nanoseconds since 1970 to FILETIME and back.
void toFileTime (int64_t unixNs, FILETIME& time);
int64_t fromFileTime (const FILETIME& time);

// The private root a test set for the special folders and the registry store,
// or empty when none is set (they then follow the XDG variables and $HOME).
std::string getSpecialFolderRoot ();

} // namespace winposix
