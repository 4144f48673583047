// File handles over POSIX descriptors, with the share modes of Windows held
// between the handles of this process, and the calls that remove or rename
// files, which those share modes govern too.

#include "filecontrols.h"
#include "handles.h"
#include "paths.h"
#include "utf.h"
#include "volumes.h"

#include "windows.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

struct FileObject;

// Every open file object by device and inode, so a new open, a delete or a
// rename can be weighed against the access and sharing of those already open.
struct ShareTable
{
	std::mutex lock;
	std::multimap<std::pair<dev_t, ino_t>, FileObject*> open;
};

ShareTable& shares ()
{
	static ShareTable* table = new ShareTable;  // never destroyed: handles may close at exit
	return *table;
}

struct FileObject : KernelObject
{
	int descriptor = -1;
	bool canRead = false;
	bool canWrite = false;
	bool canDelete = false;
	bool canWriteAttributes = false;
	// The description the handle's byte-range locks are taken through (see
	// lockDescriptorOf), opened for the first of them.
	int lockDescriptor = -1;
	DWORD share = 0;
	std::pair<dev_t, ino_t> key {};
	// The name the file was opened by, for its attributes.
	std::string leaf;
	bool registered = false;

	~FileObject () override
	{
		if (registered)
		{
			// Leave the table before the descriptor closes: until then the inode
			// cannot be reused by another file.
			ShareTable& table = shares ();
			std::lock_guard<std::mutex> guard (table.lock);
			auto range = table.open.equal_range (key);
			for (auto it = range.first; it != range.second; ++it)
				if (it->second == this)
				{
					table.open.erase (it);
					break;
				}
		}
		if (lockDescriptor >= 0)
			close (lockDescriptor);
		if (descriptor >= 0)
			close (descriptor);
	}
};

struct Access
{
	bool read = false;
	bool write = false;
	bool remove = false;

	bool any () const { return read || write || remove; }
};

Access accessOf (DWORD rights)
{
	Access access;
	access.read = (rights & (GENERIC_READ | GENERIC_ALL)) != 0;
	access.write = (rights & (GENERIC_WRITE | GENERIC_ALL)) != 0;
	access.remove = (rights & (DELETE | GENERIC_ALL)) != 0;
	return access;
}

// Whether an open with this access and sharing clashes with a file object
// already open. Opens that touch neither data nor deletion never clash.
bool clashes (const Access& access, DWORD share, const FileObject& open)
{
	if (!access.any () || !(open.canRead || open.canWrite || open.canDelete))
		return false;
	if ((access.read && !(open.share & FILE_SHARE_READ)) || (access.write && !(open.share & FILE_SHARE_WRITE)) ||
	    (access.remove && !(open.share & FILE_SHARE_DELETE)))
		return true;
	return (open.canRead && !(share & FILE_SHARE_READ)) || (open.canWrite && !(share & FILE_SHARE_WRITE)) ||
	       (open.canDelete && !(share & FILE_SHARE_DELETE));
}

// Whether any open file object of the inode stands against the access; the
// caller holds the table's lock.
bool clashesWithOpen (ShareTable& table, std::pair<dev_t, ino_t> key, const Access& access, DWORD share)
{
	auto range = table.open.equal_range (key);
	for (auto it = range.first; it != range.second; ++it)
		if (clashes (access, share, *it->second))
			return true;
	return false;
}

BOOL fail (DWORD error)
{
	SetLastError (error);
	return FALSE;
}

HANDLE failHandle (DWORD error)
{
	SetLastError (error);
	return INVALID_HANDLE_VALUE;
}

bool writable (mode_t mode) { return (mode & S_IWUSR) != 0; }

// The position of the descriptor, or -1 (with the last error set).
int64_t currentPosition (const FileObject& file)
{
	off_t position = lseek (file.descriptor, 0, SEEK_CUR);
	if (position < 0)
		SetLastError (errorFromErrno (errno));
	return position;
}

// Where a move would put the file pointer; a negative target fails with
// ERROR_NEGATIVE_SEEK.
bool pointerTarget (const FileObject& file, int64_t distance, DWORD method, int64_t& target)
{
	int64_t base = 0;
	if (method == FILE_CURRENT)
	{
		base = currentPosition (file);
		if (base < 0)
			return false;
	}
	else if (method == FILE_END)
	{
		HostFileInfo info;
		if (!hostFileInfo (file.descriptor, nullptr, info))
		{
			SetLastError (errorFromErrno (errno));
			return false;
		}
		base = info.size;
	}
	else if (method != FILE_BEGIN)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return false;
	}
	if (distance > 0 && base > INT64_MAX - distance)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return false;
	}
	target = base + distance;
	if (target < 0)
	{
		SetLastError (ERROR_NEGATIVE_SEEK);
		return false;
	}
	return true;
}

bool setPointer (const FileObject& file, int64_t target)
{
	if (lseek (file.descriptor, target, SEEK_SET) < 0)
	{
		SetLastError (errorFromErrno (errno));
		return false;
	}
	return true;
}

} // namespace

} // namespace winposix

using namespace winposix;

HANDLE CreateFileW (LPCWSTR name, DWORD rights, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                    DWORD flagsAndAttributes, HANDLE)
{
	if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
		return failHandle (ERROR_INVALID_PARAMETER);
	if (isVolumeDeviceName (name))
		return disposition == OPEN_EXISTING ? openVolumeDevice (name) : failHandle (ERROR_ACCESS_DENIED);
	Access access = accessOf (rights);
	if (disposition == TRUNCATE_EXISTING && !access.write)
		return failHandle (ERROR_INVALID_PARAMETER);

	// A file that appears or goes between the look-up and the open is looked up again.
	for (int attempt = 0; attempt < 3; attempt++)
	{
		HostPath path = resolvePath (name);
		if (path.state == PathState::Invalid || path.state == PathState::PathMissing)
			return failHandle (path.error);
		bool exists = path.state == PathState::Exists;

		HostFileInfo info;
		if (exists && !hostFileInfo (-1, path.path.c_str (), info))
			continue;
		bool folder = exists && S_ISDIR (info.mode);
		if (folder)
		{
			// Folders open only for their times and attributes, and only when asked so.
			if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || (disposition != OPEN_EXISTING && disposition != OPEN_ALWAYS))
				return failHandle (ERROR_ACCESS_DENIED);
		}
		else if (path.trailingSeparator || path.isRoot)
			return failHandle (exists ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
		if (exists && disposition == CREATE_NEW)
			return failHandle (ERROR_FILE_EXISTS);
		if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING))
			return failHandle (ERROR_FILE_NOT_FOUND);
		bool truncate = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
		if (exists && !folder && (access.write || truncate) && !writable (info.mode))
			return failHandle (ERROR_ACCESS_DENIED);

		// The descriptor opens for what the handle may do; the handle's own rights
		// are checked by each call, as the descriptor may be opened for more.
		// Windows never waits in an open: a FIFO without its other end opens
		// at once (the flag is cleared once it is open).
		int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
		if (folder)
			flags |= O_RDONLY | O_DIRECTORY;
		else if (access.read && (access.write || truncate))
			flags |= O_RDWR;
		else if (access.write || truncate)
			flags |= O_WRONLY;
		else
			flags |= O_RDONLY;
		if (access.write && (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH))
			flags |= O_DSYNC;

		int descriptor;
		// A file, pipe or device opened for its attributes alone is not
		// waited on: the open of a FIFO waits for the other end, and that of
		// a leased file for the lease's break, which an open for attributes
		// never does on Windows.
		bool dataless = !access.read && !access.write && !truncate;
		if (exists && dataless && !folder)
			descriptor = open (path.path.c_str (), O_PATH | O_CLOEXEC);
		else if (exists)
		{
			descriptor = open (path.path.c_str (), flags);
			// A lease another process holds is broken first, as Windows
			// breaks an opportunistic lock: that open waits.
			if (descriptor < 0 && errno == EWOULDBLOCK)
				descriptor = open (path.path.c_str (), flags & ~O_NONBLOCK);
			if (descriptor < 0 && errno == EACCES && !access.read && !access.write && !truncate)
				descriptor = open (path.path.c_str (), O_PATH | O_CLOEXEC);  // times and size only
			if (descriptor < 0 && errno == ENOENT)
				continue;
		}
		else
		{
			if (DWORD refused = fileCreationError ())
				return failHandle (refused);
			mode_t mode = modeFromSecurity (security, 0666);
			if (flagsAndAttributes & FILE_ATTRIBUTE_READONLY)
				mode &= ~0222;
			descriptor = open (path.path.c_str (), flags | O_CREAT | O_EXCL, mode);
			if (descriptor < 0 && errno == EEXIST)
			{
				if (disposition == CREATE_NEW)
					return failHandle (ERROR_FILE_EXISTS);
				continue;
			}
		}
		if (descriptor < 0)
			return failHandle (errorFromErrno (errno));
		if (int status = fcntl (descriptor, F_GETFL); status >= 0 && (status & O_NONBLOCK))
			fcntl (descriptor, F_SETFL, status & ~O_NONBLOCK);

		FileObject* file = new FileObject;
		file->descriptor = descriptor;
		file->canRead = access.read && !folder;
		file->canWrite = access.write && !folder;
		file->canDelete = access.remove;
		file->canWriteAttributes = access.write || (rights & FILE_WRITE_ATTRIBUTES);
		file->share = share;
		file->leaf = path.path.substr (path.path.find_last_of ('/') + 1);
		if (!hostFileInfo (descriptor, nullptr, info))
		{
			DWORD error = errorFromErrno (errno);
			file->releaseRef ();
			return failHandle (error);
		}
		file->key = {info.device, info.inode};
		if (!exists && (flagsAndAttributes & FILE_ATTRIBUTE_ENCRYPTED))
			setMarkedAttributes (info, FILE_ATTRIBUTE_ENCRYPTED);
		{
			// Checked before truncating, so a refused open leaves the file as it was.
			ShareTable& table = shares ();
			std::lock_guard<std::mutex> guard (table.lock);
			Access claim = access;
			claim.write = claim.write || truncate;  // emptying the file writes it
			if (clashesWithOpen (table, file->key, claim, share))
			{
				file->releaseRef ();
				return failHandle (ERROR_SHARING_VIOLATION);
			}
			table.open.emplace (file->key, file);
			file->registered = true;
		}
		if (truncate && ftruncate (descriptor, 0) != 0)
		{
			DWORD error = errorFromErrno (errno, IoDirection::Write);
			file->releaseRef ();
			return failHandle (error);
		}
		if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
			posix_fadvise (descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
		else if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
			posix_fadvise (descriptor, 0, 0, POSIX_FADV_RANDOM);

		HANDLE handle = registerHandle (file);
		SetLastError (exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
		                                                                                   : ERROR_SUCCESS);
		return handle;
	}
	return failHandle (ERROR_SHARING_VIOLATION);  // the file kept changing under us
}

BOOL ReadFile (HANDLE handle, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped)
{
	if (read)
		*read = 0;
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (overlapped)
		return fail (ERROR_INVALID_PARAMETER);
	if (!file->canRead)
		return fail (ERROR_ACCESS_DENIED);
	DWORD done = 0;
	while (done < size)
	{
		// Large requests go in chunks that read(2) accepts whole.
		size_t chunk = std::min<size_t> (size - done, 1u << 30);
		ssize_t n = ::read (file->descriptor, static_cast<char*> (buffer) + done, chunk);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			if (read)
				*read = done;
			return fail (errorFromErrno (errno, IoDirection::Read));
		}
		if (n == 0)
			break;  // the end of the file: a short read, not an error
		done += static_cast<DWORD> (n);
	}
	if (read)
		*read = done;
	return TRUE;
}

BOOL WriteFile (HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
	if (written)
		*written = 0;
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (overlapped)
		return fail (ERROR_INVALID_PARAMETER);
	if (!file->canWrite)
		return fail (ERROR_ACCESS_DENIED);
	DWORD faultError = 0;
	DWORD allowed = allowedWriteBytes (size, faultError);
	DWORD done = 0;
	while (done < allowed)
	{
		size_t chunk = std::min<size_t> (allowed - done, 1u << 30);
		ssize_t n = ::write (file->descriptor, static_cast<const char*> (buffer) + done, chunk);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			if (written)
				*written = done;
			return fail (errorFromErrno (errno, IoDirection::Write));
		}
		done += static_cast<DWORD> (n);
	}
	if (written)
		*written = done;
	return allowed < size ? fail (faultError) : TRUE;
}

DWORD SetFilePointer (HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method)
{
	auto failed = [distanceHigh] (DWORD error) {
		if (distanceHigh)
			*distanceHigh = -1;
		SetLastError (error);
		return INVALID_SET_FILE_POINTER;
	};
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return failed (ERROR_INVALID_HANDLE);
	// Without the high half the distance is a signed 32-bit value.
	int64_t move = distanceHigh ? static_cast<int64_t> ((static_cast<uint64_t> (static_cast<uint32_t> (*distanceHigh)) << 32) |
	                                                    static_cast<uint32_t> (distance))
	                            : static_cast<int64_t> (distance);
	int64_t position = 0;
	if (!pointerTarget (*file.get (), move, method, position))
		return failed (GetLastError ());
	// A position beyond 32 bits cannot be answered without the high half.
	if (!distanceHigh && position > static_cast<int64_t> (UINT32_MAX))
		return failed (ERROR_INVALID_PARAMETER);
	if (!setPointer (*file.get (), position))
		return failed (GetLastError ());
	if (distanceHigh)
		*distanceHigh = static_cast<LONG> (static_cast<uint64_t> (position) >> 32);
	SetLastError (NO_ERROR);
	return static_cast<DWORD> (position);
}

BOOL SetFilePointerEx (HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	int64_t position = 0;
	if (!pointerTarget (*file.get (), distance.QuadPart, method, position) || !setPointer (*file.get (), position))
		return FALSE;
	if (newPosition)
		newPosition->QuadPart = position;
	return TRUE;
}

BOOL SetEndOfFile (HANDLE handle)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!file->canWrite)
		return fail (ERROR_ACCESS_DENIED);
	int64_t position = currentPosition (*file.get ());
	if (position < 0)
		return FALSE;
	// Growing fills with zeros, as Windows shows the new part of a file.
	if (ftruncate (file->descriptor, position) != 0)
		return fail (errorFromErrno (errno, IoDirection::Write));
	return TRUE;
}

DWORD GetFileSize (HANDLE handle, LPDWORD sizeHigh)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return INVALID_FILE_SIZE;
	HostFileInfo info;
	if (!hostFileInfo (file->descriptor, nullptr, info))
	{
		SetLastError (errorFromErrno (errno));
		return INVALID_FILE_SIZE;
	}
	int64_t size = S_ISDIR (info.mode) ? 0 : info.size;
	if (sizeHigh)
		*sizeHigh = static_cast<DWORD> (static_cast<uint64_t> (size) >> 32);
	SetLastError (NO_ERROR);
	return static_cast<DWORD> (size);
}

BOOL GetFileSizeEx (HANDLE handle, PLARGE_INTEGER size)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!size)
		return fail (ERROR_INVALID_PARAMETER);
	HostFileInfo info;
	if (!hostFileInfo (file->descriptor, nullptr, info))
		return fail (errorFromErrno (errno));
	size->QuadPart = S_ISDIR (info.mode) ? 0 : info.size;
	return TRUE;
}

BOOL FlushFileBuffers (HANDLE handle)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!file->canWrite)
		return fail (ERROR_ACCESS_DENIED);
	if (DWORD refused = fileFlushError ())
		return fail (refused);
	if (fsync (file->descriptor) != 0 && errno != EINVAL)  // EINVAL: a device that keeps nothing
		return fail (errorFromErrno (errno, IoDirection::Write));
	return TRUE;
}

BOOL GetFileTime (HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	HostFileInfo info;
	if (!hostFileInfo (file->descriptor, nullptr, info))
		return fail (errorFromErrno (errno));
	if (creation)
		toFileTime (info.createdNs, *creation);
	if (lastAccess)
		toFileTime (info.accessedNs, *lastAccess);
	if (lastWrite)
		toFileTime (info.modifiedNs, *lastWrite);
	return TRUE;
}

BOOL SetFileTime (HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!file->canWriteAttributes)
		return fail (ERROR_ACCESS_DENIED);
	// A null or zero time leaves that time as it is.
	auto convert = [] (const FILETIME* time, timespec& out) {
		if (!time || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0))
		{
			out.tv_sec = 0;
			out.tv_nsec = UTIME_OMIT;
			return;
		}
		int64_t ns = fromFileTime (*time);
		out.tv_sec = ns / 1000000000;
		out.tv_nsec = ns % 1000000000;
		if (out.tv_nsec < 0)
		{
			out.tv_sec--;
			out.tv_nsec += 1000000000;
		}
	};
	timespec times[2];
	convert (lastAccess, times[0]);
	convert (lastWrite, times[1]);
	if (futimens (file->descriptor, times) != 0)
	{
		// A descriptor opened for its path only is reached through /proc.
		char link[64];
		snprintf (link, sizeof (link), "/proc/self/fd/%d", file->descriptor);
		if (errno != EBADF || utimensat (AT_FDCWD, link, times, 0) != 0)
			return fail (errorFromErrno (errno));
	}
	return TRUE;
}

namespace {

// Runs a delete or rename unless open handles of the file stand against it
// (ERROR_SHARING_VIOLATION). The table stays locked throughout, so no handle
// opens the file in between.
template <class Change>
BOOL changeUnlessOpen (const HostFileInfo& info, Change change)
{
	Access remove;
	remove.remove = true;
	ShareTable& table = shares ();
	std::lock_guard<std::mutex> guard (table.lock);
	if (clashesWithOpen (table, {info.device, info.inode}, remove, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
		return fail (ERROR_SHARING_VIOLATION);
	return change (table);
}

// Makes a rename in a folder last: flushes the folder. A failure is the
// caller's, as on Windows a write-through that did not reach the disk.
BOOL flushFolder (const std::string& folder)
{
	if (DWORD refused = fileFlushError ())
		return fail (refused);
	int descriptor = open (folder.c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (descriptor < 0)
		return fail (errorFromErrno (errno));
	int result = fsync (descriptor);
	int error = errno;
	close (descriptor);
	// EINVAL: a file system that keeps nothing to flush.
	if (result != 0 && error != EINVAL)
		return fail (errorFromErrno (error, IoDirection::Write));
	return TRUE;
}

} // namespace

BOOL DeleteFileW (LPCWSTR name)
{
	HostPath path = resolvePath (name);
	if (path.state != PathState::Exists)
		return fail (path.error);
	HostFileInfo info;
	if (!hostFileInfo (-1, path.path.c_str (), info))
		return fail (errorFromErrno (errno));
	if (S_ISDIR (info.mode) || !writable (info.mode))
		return fail (ERROR_ACCESS_DENIED);
	if (path.trailingSeparator)
		return fail (ERROR_INVALID_NAME);
	return changeUnlessOpen (info, [&] (ShareTable&) {
		if (unlink (path.path.c_str ()) != 0)
			return fail (errorFromErrno (errno));
		forgetMarkedAttributes (info);
		return TRUE;
	});
}

BOOL MoveFileW (LPCWSTR existing, LPCWSTR target) { return MoveFileExW (existing, target, 0); }

BOOL MoveFileExW (LPCWSTR existing, LPCWSTR target, DWORD flags)
{
	if (DWORD refused = fileMoveError ())
		return fail (refused);
	HostPath source = resolvePath (existing);
	if (source.state != PathState::Exists)
		return fail (source.error);
	if (source.isRoot)
		return fail (ERROR_ACCESS_DENIED);
	HostPath destination = resolvePath (target);
	if (destination.state == PathState::Invalid || destination.state == PathState::PathMissing)
		return fail (destination.error);
	if (destination.isRoot)
		return fail (ERROR_ACCESS_DENIED);

	HostFileInfo sourceInfo;
	if (!hostFileInfo (-1, source.path.c_str (), sourceInfo))
		return fail (errorFromErrno (errno));

	std::string to = destination.path;
	bool replace = false;
	HostFileInfo targetInfo;
	bool replacesAnother = false;
	if (destination.state == PathState::Exists)
	{
		if (!hostFileInfo (-1, destination.path.c_str (), targetInfo))
			return fail (errorFromErrno (errno));
		replace = true;
		if (targetInfo.device == sourceInfo.device && targetInfo.inode == sourceInfo.inode)
		{
			// The same file under another spelling: it takes the name as written.
			to = destination.parent () + (destination.parent () == "/" ? "" : "/") + destination.writtenLeaf;
			if (to == source.path)
				return TRUE;
		}
		else
		{
			if (!(flags & MOVEFILE_REPLACE_EXISTING))
				return fail (ERROR_ALREADY_EXISTS);
			if (S_ISDIR (targetInfo.mode) || S_ISDIR (sourceInfo.mode) || !writable (targetInfo.mode))
				return fail (ERROR_ACCESS_DENIED);
			replacesAnother = true;
		}
	}

	BOOL moved = changeUnlessOpen (sourceInfo, [&] (ShareTable& table) {
		if (replacesAnother)
		{
			// A file in use is not replaced.
			Access remove;
			remove.remove = true;
			if (clashesWithOpen (table, {targetInfo.device, targetInfo.inode}, remove,
			                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
				return fail (ERROR_ACCESS_DENIED);
		}
		int result = replace ? rename (source.path.c_str (), to.c_str ())
		                     : renameat2 (AT_FDCWD, source.path.c_str (), AT_FDCWD, to.c_str (), RENAME_NOREPLACE);
		if (result != 0 && !replace && errno == EINVAL)
			result = rename (source.path.c_str (), to.c_str ());  // a file system without RENAME_NOREPLACE
		if (result != 0)
			return fail (errno == EEXIST ? ERROR_ALREADY_EXISTS : errorFromErrno (errno));
		return TRUE;
	});
	if (moved && (flags & MOVEFILE_WRITE_THROUGH))
		return flushFolder (destination.parent ());
	return moved;
}

namespace {

// Gives the file at from the second name to (which must be free): a hard
// link, or where the link cannot be made a copy with from's permissions. File
// systems refuse links in many ways (ENOSYS through FUSE, EINVAL, EPERM,
// EOPNOTSUPP, EMLINK); a full disk, a full quota or a name taken meanwhile
// stop a copy too.
bool makeBackupOf (const std::string& from, const std::string& to, mode_t mode)
{
	int refused = fileLinkError ();
	if (refused == 0 && link (from.c_str (), to.c_str ()) == 0)
		return true;
	if (refused == 0)
		refused = errno;
	if (refused == ENOSPC || refused == EDQUOT || refused == EEXIST)
		return false;
	int in = open (from.c_str (), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (in < 0)
		return false;
	int out = open (to.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode & 07777);
	bool copied = out >= 0;
	char buffer[65536];
	for (ssize_t count; copied && (count = read (in, buffer, sizeof buffer)) != 0;)
		copied = count > 0 && write (out, buffer, static_cast<size_t> (count)) == count;
	if (out >= 0 && (close (out) != 0 || !copied))
	{
		unlink (to.c_str ());
		copied = false;
	}
	close (in);
	return copied;
}

} // namespace

BOOL ReplaceFileW (LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID exclude, LPVOID reserved)
{
	if (exclude || reserved)
		return fail (ERROR_INVALID_PARAMETER);
	HostPath target = resolvePath (replaced);
	if (target.state != PathState::Exists)
		return fail (target.error);
	HostPath source = resolvePath (replacement);
	if (source.state != PathState::Exists)
		return fail (source.error);
	HostFileInfo targetInfo, sourceInfo, backupInfo;
	if (!hostFileInfo (-1, target.path.c_str (), targetInfo) || !hostFileInfo (-1, source.path.c_str (), sourceInfo))
		return fail (errorFromErrno (errno));
	if (S_ISDIR (targetInfo.mode) || S_ISDIR (sourceInfo.mode))
		return fail (ERROR_ACCESS_DENIED);
	if (!writable (targetInfo.mode))
		return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
	if (targetInfo.device != sourceInfo.device)
		return fail (ERROR_UNABLE_TO_MOVE_REPLACEMENT);
	HostPath backupPath;
	bool replacesBackup = false;
	if (backup)
	{
		backupPath = resolvePath (backup);
		if (backupPath.state == PathState::Invalid || backupPath.state == PathState::PathMissing)
			return fail (backupPath.error);
		if (backupPath.isRoot || backupPath.trailingSeparator)
			return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
		if (backupPath.state == PathState::Exists)
		{
			if (!hostFileInfo (-1, backupPath.path.c_str (), backupInfo))
				return fail (errorFromErrno (errno));
			if (S_ISDIR (backupInfo.mode) || !writable (backupInfo.mode))
				return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
			replacesBackup = true;
		}
	}

	BOOL moved = changeUnlessOpen (sourceInfo, [&] (ShareTable& table) {
		Access remove;
		remove.remove = true;
		const DWORD anyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
		if (clashesWithOpen (table, {targetInfo.device, targetInfo.inode}, remove, anyShare) ||
		    (replacesBackup && clashesWithOpen (table, {backupInfo.device, backupInfo.inode}, remove, anyShare)))
			return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
		// The replacement takes on the replaced file's permissions and owner
		// before it takes its name, so the name never shows other ones.
		if (chmod (source.path.c_str (), targetInfo.mode & 07777) != 0)
			return fail (errorFromErrno (errno));
		struct stat owner;
		if (stat (target.path.c_str (), &owner) == 0 && chown (source.path.c_str (), owner.st_uid, owner.st_gid) != 0 &&
		    errno != EPERM)
			return fail (errorFromErrno (errno));
		DWORD marks = markedAttributes (targetInfo) |
		              (markedAttributes (sourceInfo) & (FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED));
		// The backup is a second name of the replaced file, made while that
		// file keeps its own: the replace itself is then the one rename, and
		// the name holds the old or the new file at every moment.
		if (backup)
		{
			if (replacesBackup)
			{
				if (unlink (backupPath.path.c_str ()) != 0)
					return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
				forgetMarkedAttributes (backupInfo);
			}
			if (!makeBackupOf (target.path, backupPath.path, targetInfo.mode))
				return fail (ERROR_UNABLE_TO_REMOVE_REPLACED);
		}
		betweenReplaceSteps ();
		if (replaceStopsHalfWay ())
		{
			// As Windows's replace stopped after the replaced file left its name.
			unlink (target.path.c_str ());
			if (!backup)
				forgetMarkedAttributes (targetInfo);
			setMarkedAttributes (sourceInfo, marks);
			return fail (backup ? ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 : ERROR_UNABLE_TO_MOVE_REPLACEMENT);
		}
		if (rename (source.path.c_str (), target.path.c_str ()) != 0)
			return fail (ERROR_UNABLE_TO_MOVE_REPLACEMENT);
		// A copy made for the backup holds the marks of its own; a second name
		// keeps the old file's.
		if (!backup)
			forgetMarkedAttributes (targetInfo);
		setMarkedAttributes (sourceInfo, marks);
		return TRUE;
	});
	return moved ? flushFolder (target.parent ()) : FALSE;
}

DWORD GetFinalPathNameByHandleW (HANDLE handle, LPWSTR buffer, DWORD size, DWORD flags)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return 0;
	if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	char link[64];
	snprintf (link, sizeof (link), "/proc/self/fd/%d", file->descriptor);
	char target[PATH_MAX];
	ssize_t length = readlink (link, target, sizeof (target) - 1);
	if (length <= 0)
	{
		SetLastError (errorFromErrno (errno));
		return 0;
	}
	std::u16string text = u"\\\\?\\" + windowsPath (std::string_view (target, static_cast<size_t> (length)));
	if (!buffer || size < text.size () + 1)
		return static_cast<DWORD> (text.size () + 1);
	std::copy (text.begin (), text.end (), buffer);
	buffer[text.size ()] = 0;
	return static_cast<DWORD> (text.size ());
}

BOOL RemoveDirectoryW (LPCWSTR name)
{
	HostPath path = resolvePath (name);
	if (path.state != PathState::Exists)
		return fail (path.error);
	if (path.isRoot)
		return fail (ERROR_ACCESS_DENIED);
	HostFileInfo info;
	if (!hostFileInfo (-1, path.path.c_str (), info))
		return fail (errorFromErrno (errno));
	if (!S_ISDIR (info.mode))
		return fail (ERROR_DIRECTORY);
	struct stat link;
	bool isLink = lstat (path.path.c_str (), &link) == 0 && S_ISLNK (link.st_mode);
	return changeUnlessOpen (info, [&] (ShareTable&) {
		if (isLink)
			return unlink (path.path.c_str ()) == 0 ? TRUE : fail (errorFromErrno (errno));
		if (rmdir (path.path.c_str ()) != 0)
			return fail (errno == EEXIST ? ERROR_DIR_NOT_EMPTY : errorFromErrno (errno));
		forgetMarkedAttributes (info);
		return TRUE;
	});
}

DWORD GetFileType (HANDLE handle)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FILE_TYPE_UNKNOWN;
	struct stat info;
	if (fstat (file->descriptor, &info) != 0)
	{
		SetLastError (errorFromErrno (errno));
		return FILE_TYPE_UNKNOWN;
	}
	SetLastError (NO_ERROR);
	if (S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
		return FILE_TYPE_DISK;
	if (S_ISCHR (info.st_mode))
		return FILE_TYPE_CHAR;
	if (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
		return FILE_TYPE_PIPE;
	return FILE_TYPE_UNKNOWN;
}

BOOL GetFileInformationByHandle (HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!information)
		return fail (ERROR_INVALID_PARAMETER);
	HostFileInfo info;
	struct stat links;
	if (!hostFileInfo (file->descriptor, nullptr, info) || fstat (file->descriptor, &links) != 0)
		return fail (errorFromErrno (errno));
	*information = {};
	information->dwFileAttributes = attributesOf (file->leaf, info.mode) | markedAttributes (info);
	toFileTime (info.createdNs, information->ftCreationTime);
	toFileTime (info.accessedNs, information->ftLastAccessTime);
	toFileTime (info.modifiedNs, information->ftLastWriteTime);
	uint64_t device = static_cast<uint64_t> (info.device);
	information->dwVolumeSerialNumber = static_cast<DWORD> (device ^ (device >> 32));
	information->nFileSizeHigh = static_cast<DWORD> (static_cast<uint64_t> (info.size) >> 32);
	information->nFileSizeLow = static_cast<DWORD> (info.size);
	information->nNumberOfLinks = static_cast<DWORD> (links.st_nlink);
	uint64_t index = static_cast<uint64_t> (info.inode);
	information->nFileIndexHigh = static_cast<DWORD> (index >> 32);
	information->nFileIndexLow = static_cast<DWORD> (index);
	return TRUE;
}

BOOL GetFileInformationByHandleEx (HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (kind != FileBasicInfo || !information || size < sizeof (FILE_BASIC_INFO))
		return fail (ERROR_INVALID_PARAMETER);
	HostFileInfo info;
	if (!hostFileInfo (file->descriptor, nullptr, info))
		return fail (errorFromErrno (errno));
	auto* basic = static_cast<FILE_BASIC_INFO*> (information);
	*basic = {};
	auto ticks = [] (int64_t ns, LARGE_INTEGER& out) {
		FILETIME time;
		toFileTime (ns, time);
		out.QuadPart = static_cast<LONGLONG> ((static_cast<uint64_t> (time.dwHighDateTime) << 32) | time.dwLowDateTime);
	};
	ticks (info.createdNs, basic->CreationTime);
	ticks (info.accessedNs, basic->LastAccessTime);
	ticks (info.modifiedNs, basic->LastWriteTime);
	ticks (info.changedNs, basic->ChangeTime);
	basic->FileAttributes = attributesOf (file->leaf, info.mode) | markedAttributes (info);
	return TRUE;
}

BOOL winposix::setFileCompression (HANDLE handle, LPVOID in, DWORD inSize)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (!in || inSize < sizeof (USHORT))
		return fail (ERROR_INVALID_PARAMETER);
	USHORT format = *static_cast<USHORT*> (in);
	if (format > COMPRESSION_FORMAT_LZNT1)
		return fail (ERROR_INVALID_PARAMETER);
	if (!file->canRead || !file->canWrite)
		return fail (ERROR_ACCESS_DENIED);
	HostFileInfo info;
	if (!hostFileInfo (file->descriptor, nullptr, info))
		return fail (errorFromErrno (errno));
	DWORD marks = markedAttributes (info) & ~FILE_ATTRIBUTE_COMPRESSED;
	setMarkedAttributes (info, format == COMPRESSION_FORMAT_NONE ? marks : marks | FILE_ATTRIBUTE_COMPRESSED);
	return TRUE;
}

namespace {

// The locks of a handle are open-file-description locks on the file itself,
// through a description of the handle's own: locks of two handles meet, in
// one process and across processes, and go with the handle's close. POSIX
// takes an exclusive lock only through a description opened for writing and
// a shared one only through one opened for reading; a handle that has not
// both gets a second description of the same file, opened for both where
// this user may (/proc/self/fd reaches the file even when its name is gone),
// else its own. -1 with the error when neither can be had.
int lockDescriptorOf (FileObject& file, DWORD& error)
{
	// Never inherited: a program started meanwhile (a browser that lives on)
	// would hold the locks past the handle's close.
	if (file.canRead && file.canWrite)
		return fcntl (file.descriptor, F_DUPFD_CLOEXEC, 0);
	char link[64];
	snprintf (link, sizeof (link), "/proc/self/fd/%d", file.descriptor);
	int descriptor = open (link, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	if (descriptor < 0)
		descriptor = fcntl (file.descriptor, F_DUPFD_CLOEXEC, 0);
	if (descriptor < 0)
		error = errorFromErrno (errno);
	return descriptor;
}

// Sets, clears or tests (by the type) a lock of the range; the caller has
// checked the handle.
BOOL lockRange (FileObject& file, short type, bool wait, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped)
{
	if (!overlapped)
		return fail (ERROR_INVALID_PARAMETER);
	uint64_t start = (static_cast<uint64_t> (overlapped->OffsetHigh) << 32) | overlapped->Offset;
	uint64_t length = (static_cast<uint64_t> (lengthHigh) << 32) | lengthLow;
	if (length == 0)
		return TRUE;
	// POSIX ranges end at the largest offset; Windows's go on to 2^64.
	if (start > static_cast<uint64_t> (INT64_MAX))
		return fail (ERROR_INVALID_PARAMETER);
	length = std::min<uint64_t> (length, static_cast<uint64_t> (INT64_MAX) - start);
	if (length == 0)
		return TRUE;
	if (file.lockDescriptor < 0)
	{
		// Nothing was locked through this handle.
		if (type == F_UNLCK)
			return TRUE;
		DWORD error = ERROR_ACCESS_DENIED;
		file.lockDescriptor = lockDescriptorOf (file, error);
		if (file.lockDescriptor < 0)
			return fail (error);
	}
	if (int refused = type != F_UNLCK ? fileLockError () : 0)
		return fail (errorFromErrno (refused));
	int descriptor = file.lockDescriptor;
	struct flock range {};
	range.l_type = type;
	range.l_whence = SEEK_SET;
	range.l_start = static_cast<off_t> (start);
	range.l_len = static_cast<off_t> (length);
	while (fcntl (descriptor, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0)
	{
		if (errno == EINTR)
			continue;
		// EBADF: the description may not take this kind of lock (a read-only
		// file's exclusive one).
		if (errno == EBADF)
			return fail (ERROR_ACCESS_DENIED);
		return fail (errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : errorFromErrno (errno));
	}
	return TRUE;
}

} // namespace

BOOL LockFileEx (HANDLE handle, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (reserved != 0)
		return fail (ERROR_INVALID_PARAMETER);
	if (!file->canRead && !file->canWrite)
		return fail (ERROR_ACCESS_DENIED);
	short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
	return lockRange (*file.get (), type, !(flags & LOCKFILE_FAIL_IMMEDIATELY), lengthLow, lengthHigh, overlapped);
}

BOOL UnlockFileEx (HANDLE handle, DWORD reserved, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped)
{
	Retained<FileObject> file (retainHandleAs<FileObject> (handle));
	if (!file)
		return FALSE;
	if (reserved != 0)
		return fail (ERROR_INVALID_PARAMETER);
	return lockRange (*file.get (), F_UNLCK, false, lengthLow, lengthHigh, overlapped);
}
