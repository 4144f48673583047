// Attributes, folders, folder listings and full paths.

#include "handles.h"
#include "paths.h"
#include "shell.h"
#include "utf.h"

#include "windows.h"
#include "shlobj.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace winposix;

namespace {

BOOL failWith (DWORD error)
{
	SetLastError (error);
	return FALSE;
}

// Copies a text with its terminator when it fits. Answers its length, or the
// size needed (terminator included) when it does not fit.
DWORD copyOut (const std::u16string& text, DWORD size, LPWSTR buffer)
{
	if (!buffer || size < text.size () + 1)
		return static_cast<DWORD> (text.size () + 1);
	std::copy (text.begin (), text.end (), buffer);
	buffer[text.size ()] = 0;
	return static_cast<DWORD> (text.size ());
}

void fillFindData (const std::u16string& name, const HostFileInfo& info, DWORD attributes, WIN32_FIND_DATAW& data)
{
	memset (&data, 0, sizeof (data));
	data.dwFileAttributes = attributes;
	toFileTime (info.createdNs, data.ftCreationTime);
	toFileTime (info.accessedNs, data.ftLastAccessTime);
	toFileTime (info.modifiedNs, data.ftLastWriteTime);
	uint64_t size = S_ISDIR (info.mode) ? 0 : static_cast<uint64_t> (info.size);
	data.nFileSizeHigh = static_cast<DWORD> (size >> 32);
	data.nFileSizeLow = static_cast<DWORD> (size);
	std::copy (name.begin (), name.end (), data.cFileName);
}

// Symbolic links are reparse points on Windows; walkers use the mark to
// keep out of link cycles.
DWORD linkAttribute (const std::string& hostPath)
{
	struct stat st;
	return lstat (hostPath.c_str (), &st) == 0 && S_ISLNK (st.st_mode) ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
}

std::mutex markLock;

// With the birth time in the key, a mark does not pass to a later file that
// gets the inode of one deleted behind the stand-in's back.
using MarkKey = std::tuple<dev_t, ino_t, int64_t>;

std::map<MarkKey, DWORD>& marks ()
{
	static auto* table = new std::map<MarkKey, DWORD>;
	return *table;
}

// A search: the matching entries, taken when the search started.
struct FindObject : KernelObject
{
	std::vector<WIN32_FIND_DATAW> entries;
	size_t next = 0;
};

} // namespace

namespace winposix {

DWORD markedAttributes (const HostFileInfo& info)
{
	std::lock_guard<std::mutex> guard (markLock);
	auto found = marks ().find ({info.device, info.inode, info.createdNs});
	return found == marks ().end () ? 0 : found->second;
}

void setMarkedAttributes (const HostFileInfo& info, DWORD bits)
{
	std::lock_guard<std::mutex> guard (markLock);
	bits &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED;
	if (bits)
		marks ()[{info.device, info.inode, info.createdNs}] = bits;
	else
		marks ().erase ({info.device, info.inode, info.createdNs});
}

void forgetMarkedAttributes (const HostFileInfo& info)
{
	setMarkedAttributes (info, 0);
}

} // namespace winposix

DWORD GetFileAttributesW (LPCWSTR name)
{
	HostPath path = resolvePath (name);
	if (path.state != PathState::Exists)
	{
		SetLastError (path.error);
		return INVALID_FILE_ATTRIBUTES;
	}
	HostFileInfo info;
	bool isLink = false;
	if (!hostFileInfo (-1, path.path.c_str (), info, &isLink))
	{
		SetLastError (errorFromErrno (errno));
		return INVALID_FILE_ATTRIBUTES;
	}
	if (path.trailingSeparator && !S_ISDIR (info.mode))
	{
		SetLastError (ERROR_INVALID_NAME);
		return INVALID_FILE_ATTRIBUTES;
	}
	return attributesOf (path.isRoot ? "" : path.leaf (), info.mode) | (isLink ? FILE_ATTRIBUTE_REPARSE_POINT : 0) |
	       markedAttributes (info);
}

BOOL SetFileAttributesW (LPCWSTR name, DWORD attributes)
{
	if (attributes == INVALID_FILE_ATTRIBUTES)
		return failWith (ERROR_INVALID_PARAMETER);
	HostPath path = resolvePath (name);
	if (path.state != PathState::Exists)
		return failWith (path.error);
	HostFileInfo info;
	if (!hostFileInfo (-1, path.path.c_str (), info))
		return failWith (errorFromErrno (errno));
	// Encryption and compression are given by other calls, and stay.
	const DWORD kept = FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED;
	setMarkedAttributes (info, (attributes & ~kept) | (markedAttributes (info) & kept));
	// Folders carry no read-only state of their own.
	if (S_ISDIR (info.mode))
		return TRUE;
	mode_t mode = info.mode & 07777;
	if (attributes & FILE_ATTRIBUTE_READONLY)
		mode &= ~static_cast<mode_t> (0222);
	else if (!(mode & S_IWUSR))
		mode |= S_IWUSR;
	if (mode != (info.mode & 07777) && chmod (path.path.c_str (), mode) != 0)
		return failWith (errorFromErrno (errno));
	return TRUE;
}

namespace {

// A folder made inside the user's application data folders takes the
// profile's rights on Windows: the user's own, nobody else's.
bool insideUserDataFolder (const std::string& folder)
{
	for (int special : {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA})
	{
		std::string root;
		if (specialFolderHost (special, root) && !root.empty () && folder.size () > root.size () &&
		    folder.compare (0, root.size (), root) == 0 && folder[root.size ()] == '/')
			return true;
	}
	return false;
}

} // namespace

BOOL CreateDirectoryW (LPCWSTR name, LPSECURITY_ATTRIBUTES)
{
	HostPath path = resolvePath (name);
	if (path.state == PathState::Exists)
		return failWith (ERROR_ALREADY_EXISTS);
	if (path.state != PathState::LeafMissing)
		return failWith (path.error);
	if (mkdir (path.path.c_str (), insideUserDataFolder (path.path) ? 0700 : 0777) != 0)
		return failWith (errorFromErrno (errno));
	return TRUE;
}

HANDLE FindFirstFileW (LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
	auto failed = [] (DWORD error) {
		SetLastError (error);
		return INVALID_HANDLE_VALUE;
	};
	if (!data)
		return failed (ERROR_INVALID_PARAMETER);
	HostPath path = resolvePath (pattern, true);
	if (path.state == PathState::Invalid || path.state == PathState::PathMissing)
		return failed (path.error);
	// A folder named with its trailing separator, or the root, names no entry.
	if (path.isRoot || path.trailingSeparator)
		return failed (ERROR_FILE_NOT_FOUND);

	std::u16string leafPattern = utf8ToUtf16 (path.writtenLeaf);
	bool wildcards = leafPattern.find_first_of (u"*?") != std::u16string::npos;
	std::string folder = path.parent ();

	struct Entry
	{
		std::u16string name;
		std::string hostName;
	};
	std::vector<Entry> found;
	if (wildcards)
	{
		DIR* dir = opendir (folder.c_str ());
		if (!dir)
			return failed (errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : errorFromErrno (errno));
		while (dirent* entry = readdir (dir))
		{
			std::string hostName = entry->d_name;
			// The root of a drive has no "." or "..".
			if (folder == path.driveRoot && (hostName == "." || hostName == ".."))
				continue;
			std::u16string name = utf8ToUtf16 (hostName);
			if (name.size () < MAX_PATH && matchWildcard (leafPattern, name))
				found.push_back ({name, hostName});
		}
		closedir (dir);
	}
	else
	{
		if (path.state != PathState::Exists)
			return failed (ERROR_FILE_NOT_FOUND);
		std::string hostName = path.leaf ();
		found.push_back ({utf8ToUtf16 (hostName), hostName});
	}

	// "." and ".." first, then the names in the order of their upper-cased forms.
	std::sort (found.begin (), found.end (), [] (const Entry& a, const Entry& b) {
		int rankA = a.hostName == "." ? 0 : a.hostName == ".." ? 1 : 2;
		int rankB = b.hostName == "." ? 0 : b.hostName == ".." ? 1 : 2;
		if (rankA != rankB)
			return rankA < rankB;
		int order = compareNoCase (a.name, b.name);
		return order != 0 ? order < 0 : a.hostName < b.hostName;
	});

	FindObject* search = new FindObject;
	for (const Entry& entry : found)
	{
		std::string full = (folder == "/" ? "" : folder) + "/" + entry.hostName;
		HostFileInfo info;
		if (!hostFileInfo (-1, full.c_str (), info))
		{
			// A link that leads nowhere is listed as what it is.
			struct stat st;
			if (lstat (full.c_str (), &st) != 0)
				continue;  // gone since the listing
			info.mode = st.st_mode;
			info.size = st.st_size;
			info.createdNs = info.modifiedNs = static_cast<int64_t> (st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
			info.accessedNs = static_cast<int64_t> (st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
		}
		WIN32_FIND_DATAW record;
		DWORD attributes = attributesOf (entry.hostName, info.mode) | linkAttribute (full) | markedAttributes (info);
		fillFindData (entry.name, info, attributes, record);
		search->entries.push_back (record);
	}
	if (search->entries.empty ())
	{
		search->releaseRef ();
		return failed (ERROR_FILE_NOT_FOUND);
	}
	*data = search->entries[0];
	search->next = 1;
	HANDLE handle = registerHandle (search);
	SetLastError (ERROR_SUCCESS);
	return handle;
}

BOOL FindNextFileW (HANDLE handle, LPWIN32_FIND_DATAW data)
{
	Retained<FindObject> search (retainHandleAs<FindObject> (handle));
	if (!search)
		return FALSE;
	if (!data)
		return failWith (ERROR_INVALID_PARAMETER);
	// One search is used by one thread at a time, as on Windows.
	if (search->next >= search->entries.size ())
		return failWith (ERROR_NO_MORE_FILES);
	*data = search->entries[search->next++];
	return TRUE;
}

BOOL FindClose (HANDLE handle)
{
	Retained<FindObject> search (retainHandleAs<FindObject> (handle));
	if (!search)
		return FALSE;
	return CloseHandle (handle);
}

DWORD GetFullPathNameW (LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* filePart)
{
	if (filePart)
		*filePart = nullptr;
	std::u16string full;
	if (!name || !fullWindowsPath (std::u16string_view (name, wideLength (name)), full))
	{
		SetLastError (ERROR_INVALID_NAME);
		return 0;
	}
	DWORD result = copyOut (full, size, buffer);
	if (result == full.size () && filePart && full.back () != u'\\')
		*filePart = buffer + full.find_last_of (u'\\') + 1;
	return result;
}

DWORD GetCurrentDirectoryW (DWORD size, LPWSTR buffer) { return copyOut (currentFolder (), size, buffer); }

BOOL SetCurrentDirectoryW (LPCWSTR name)
{
	HostPath path = resolvePath (name);
	if (path.state != PathState::Exists)
		return failWith (path.error);
	if (chdir (path.path.c_str ()) != 0)
		return failWith (errno == ENOTDIR ? ERROR_DIRECTORY : errorFromErrno (errno));
	return TRUE;
}

DWORD GetTempPathW (DWORD size, LPWSTR buffer)
{
	const char* folder = getenv ("TMPDIR");
	if (!folder || folder[0] != '/')
		folder = "/tmp";
	std::u16string path = windowsPath (folder);
	if (path.back () != u'\\')
		path += u'\\';
	return copyOut (path, size, buffer);
}

UINT GetSystemDirectoryW (LPWSTR buffer, UINT size)
{
	return copyOut (windowsPath ("/usr/lib"), size, buffer);
}
