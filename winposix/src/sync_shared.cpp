// Named mutexes across the user's processes, on flock(2).

#include "sync_shared.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

namespace winposix {

namespace {

// Names may be as long as a path and hold any character: the file is named
// after a hash of the name.
std::string fileStem (const std::string& folder, const std::u16string& name)
{
	uint64_t hash = 14695981039346656037ull;
	for (char16_t c : name)
		for (unsigned byte : {c & 0xFFu, unsigned (c) >> 8})
		{
			hash ^= byte;
			hash *= 1099511628211ull;
		}
	char text[32];
	snprintf (text, sizeof (text), "/mutex-%016llx", static_cast<unsigned long long> (hash));
	return folder + text;
}

int openLockFile (const std::string& path)
{
	return ::open (path.c_str (), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool lock (int fd, int operation)
{
	int result;
	do
		result = flock (fd, operation);
	while (result != 0 && errno == EINTR);
	return result == 0;
}

void closeFile (int& fd)
{
	if (fd >= 0)
		close (fd);
	fd = -1;
}

} // namespace

std::string globalObjectFolder ()
{
	// On the memory file system where the machine has one: its locks never
	// go to a server that may refuse them. Like /tmp, anyone makes a name
	// there and nobody takes away another's: a name's files are their
	// maker's alone.
	struct stat base;
	std::string folder = stat ("/dev/shm", &base) == 0 && S_ISDIR (base.st_mode) ? "/dev/shm" : "/tmp";
	folder += "/winposix-global";
	if (mkdir (folder.c_str (), 0700) == 0)
		chmod (folder.c_str (), 01777);
	struct stat st;
	bool usable = lstat (folder.c_str (), &st) == 0 && S_ISDIR (st.st_mode) &&
	              (st.st_uid == 0 || st.st_uid == geteuid ()) && ((st.st_mode & 022) == 0 || (st.st_mode & S_ISVTX));
	if (!usable)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return "";
	}
	return folder;
}

SharedMutexName::~SharedMutexName ()
{
	// The owner file first: once the shared lock is gone a new creator may
	// reset the owner file, which must find it free.
	closeFile (owner);
	closeFile (presence);
}

bool SharedMutexName::open (const std::string& folder, const std::u16string& name, bool own, bool& existed)
{
	std::string stem = fileStem (folder, name);
	int guard = openLockFile (stem + ".guard");
	if (guard < 0)
		return false;
	// Telling a new name from a taken one and taking it is one step for all
	// the user's processes.
	bool ok = lock (guard, LOCK_EX);
	if (ok)
	{
		presence = openLockFile (stem);
		owner = openLockFile (stem + ".owner");
		ok = presence >= 0 && owner >= 0;
	}
	if (ok)
	{
		existed = !lock (presence, LOCK_EX | LOCK_NB);
		if (!existed)
		{
			// A mark left by a process that ended with the name is nobody's now.
			ok = ftruncate (owner, 0) == 0;
			if (ok && own)
				ok = lock (owner, LOCK_EX | LOCK_NB) && pwrite (owner, "1", 1, 0) == 1;
		}
		ok = ok && lock (presence, LOCK_SH);
	}
	close (guard);
	if (!ok)
	{
		closeFile (owner);
		closeFile (presence);
	}
	return ok;
}

bool SharedMutexName::tryOwn (bool& abandoned)
{
	if (!lock (owner, LOCK_EX | LOCK_NB))
		return false;
	char mark = 0;
	abandoned = pread (owner, &mark, 1, 0) == 1 && mark == '1';
	return true;
}

void SharedMutexName::markOwned ()
{
	// Unwritten, the ownership holds all the same; only its abandonment would go unseen.
	[[maybe_unused]] ssize_t written = pwrite (owner, "1", 1, 0);
}

void SharedMutexName::letGo ()
{
	lock (owner, LOCK_UN);
}

void SharedMutexName::release ()
{
	if (pwrite (owner, "0", 1, 0) != 1)
	{
		// Left "1", the next owner would be told of an abandonment that was none.
		ftruncate (owner, 0);
	}
	lock (owner, LOCK_UN);
}

} // namespace winposix
