// Global atoms: a store file in the user's runtime folder. Every change is made
// under an exclusive lock on a lock file beside it and the store is replaced
// whole by renaming, so that no process sees half a change and one that dies
// midway leaves the last whole store behind.

#include "crossproc.h"
#include "readall.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

constexpr ATOM firstAtom = 0xC000;
constexpr size_t maxName = 255;
constexpr uint32_t storeMagic = 0x54415057;  // "WPAT"

struct Entry
{
	ATOM atom;
	uint32_t references;
	std::u16string name;
};

std::u16string folded (std::u16string_view text)
{
	std::u16string copy (text);
	CharLowerBuffW (copy.data (), static_cast<DWORD> (copy.size ()));
	return copy;
}

// A name of 1 to 255 characters; the last error is set when it is none.
bool validName (LPCWSTR name, std::u16string& out)
{
	if (!name || IS_INTRESOURCE (name))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return false;
	}
	size_t length = 0;
	while (length <= maxName && name[length])
		length++;
	if (length == 0 || length > maxName)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return false;
	}
	out.assign (name, length);
	return true;
}

// Opens a file of the runtime folder that is no link, is the user's own and
// only the user's.
int openPrivate (const std::string& path, int flags)
{
	int fd = open (path.c_str (), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return -1;
	struct stat st;
	if (fstat (fd, &st) != 0 || !S_ISREG (st.st_mode) || st.st_uid != geteuid () || (st.st_mode & 077) != 0)
	{
		close (fd);
		errno = EACCES;
		return -1;
	}
	return fd;
}

// Reads the store; a missing or malformed store reads as empty. False when it
// cannot be read.
bool readStore (const std::string& path, std::vector<Entry>& entries)
{
	int fd = openPrivate (path, O_RDONLY);
	if (fd < 0)
		return errno == ENOENT;
	std::string bytes;
	bool whole = readAll (fd, bytes);
	close (fd);
	if (!whole)
		return false;

	size_t at = 0;
	auto take = [&] (void* out, size_t size) {
		if (at + size > bytes.size ())
			return false;
		memcpy (out, bytes.data () + at, size);
		at += size;
		return true;
	};
	uint32_t magic = 0, count = 0;
	if (!take (&magic, sizeof (magic)) || magic != storeMagic || !take (&count, sizeof (count)))
		return true;
	std::vector<Entry> read;
	for (uint32_t i = 0; i < count; i++)
	{
		Entry e {};
		uint16_t length = 0;
		if (!take (&e.atom, sizeof (e.atom)) || !take (&e.references, sizeof (e.references)) ||
		    !take (&length, sizeof (length)) || e.atom < firstAtom || e.references == 0 || length == 0 || length > maxName)
			return true;
		e.name.resize (length);
		if (!take (e.name.data (), length * sizeof (char16_t)))
			return true;
		read.push_back (std::move (e));
	}
	entries = std::move (read);
	return true;
}

bool writeStore (const std::string& folder, const std::vector<Entry>& entries)
{
	std::string bytes;
	auto put = [&] (const void* data, size_t size) { bytes.append (static_cast<const char*> (data), size); };
	uint32_t count = static_cast<uint32_t> (entries.size ());
	put (&storeMagic, sizeof (storeMagic));
	put (&count, sizeof (count));
	for (const Entry& e : entries)
	{
		auto length = static_cast<uint16_t> (e.name.size ());
		put (&e.atom, sizeof (e.atom));
		put (&e.references, sizeof (e.references));
		put (&length, sizeof (length));
		put (e.name.data (), e.name.size () * sizeof (char16_t));
	}
	// Made new (O_EXCL), never one that stands there: the store's lock is held,
	// so a file under the name is what a writer that died left behind.
	std::string fresh = folder + "/atoms.new";
	unlink (fresh.c_str ());
	int fd = open (fresh.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return false;
	size_t done = 0;
	while (done < bytes.size ())
	{
		ssize_t n = write (fd, bytes.data () + done, bytes.size () - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		done += static_cast<size_t> (n);
	}
	bool ok = close (fd) == 0 && done == bytes.size () && rename (fresh.c_str (), (folder + "/atoms").c_str ()) == 0;
	if (!ok)
		unlink (fresh.c_str ());
	return ok;
}

// Runs work on the store's entries under the store's lock and writes them back
// when it answers true. False with ERROR_ACCESS_DENIED when the store cannot
// be reached; the work's own failures are its own to report.
template <class Work>
bool withStore (Work work)
{
	std::string folder = crossproc::runtimeFolder ();
	if (folder.empty ())
		return false;
	bool ok = false;
	// A lock file of its own, as the store itself is replaced on each change.
	int lockFd = openPrivate (folder + "/atoms.lock", O_RDWR | O_CREAT);
	if (lockFd >= 0)
	{
		int locked;
		while ((locked = flock (lockFd, LOCK_EX)) != 0 && errno == EINTR)
			;
		std::vector<Entry> entries;
		ok = locked == 0 && readStore (folder + "/atoms", entries);
		if (ok && work (entries))
			ok = writeStore (folder, entries);
		close (lockFd);
	}
	if (!ok)
		SetLastError (ERROR_ACCESS_DENIED);
	return ok;
}

Entry* find (std::vector<Entry>& entries, const std::u16string& name)
{
	std::u16string key = folded (name);
	for (Entry& e : entries)
		if (folded (e.name) == key)
			return &e;
	return nullptr;
}

Entry* find (std::vector<Entry>& entries, ATOM atom)
{
	for (Entry& e : entries)
		if (e.atom == atom)
			return &e;
	return nullptr;
}

} // namespace

} // namespace winposix

using namespace winposix;

ATOM GlobalAddAtomW (LPCWSTR name)
{
	std::u16string text;
	if (!validName (name, text))
		return 0;
	ATOM result = 0;
	bool reached = withStore ([&] (std::vector<Entry>& entries) {
		if (Entry* e = find (entries, text))
		{
			if (e->references < UINT32_MAX)
				e->references++;
			result = e->atom;
			return true;
		}
		// The lowest number free, as deleted atoms' numbers come back.
		std::set<ATOM> used;
		for (const Entry& e : entries)
			used.insert (e.atom);
		ATOM atom = firstAtom;
		while (used.count (atom) && atom != 0xFFFF)
			atom++;
		if (used.count (atom))
			return false;
		entries.push_back ({atom, 1, text});
		result = atom;
		return true;
	});
	if (reached && !result)
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
	return reached ? result : 0;
}

ATOM GlobalFindAtomW (LPCWSTR name)
{
	std::u16string text;
	if (!validName (name, text))
		return 0;
	ATOM result = 0;
	if (!withStore ([&] (std::vector<Entry>& entries) {
		    if (Entry* e = find (entries, text))
			    result = e->atom;
		    return false;
	    }))
		return 0;
	if (!result)
		SetLastError (ERROR_FILE_NOT_FOUND);
	return result;
}

UINT GlobalGetAtomNameW (ATOM atom, LPWSTR buffer, int size)
{
	if (!buffer || size <= 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	buffer[0] = 0;
	if (atom < firstAtom)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return 0;
	}
	std::u16string name;
	bool known = false;
	if (!withStore ([&] (std::vector<Entry>& entries) {
		    if (Entry* e = find (entries, atom))
		    {
			    name = e->name;
			    known = true;
		    }
		    return false;
	    }))
		return 0;
	if (!known)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return 0;
	}
	size_t count = std::min (name.size (), static_cast<size_t> (size - 1));
	memcpy (buffer, name.data (), count * sizeof (char16_t));
	buffer[count] = 0;
	return static_cast<UINT> (count);
}

ATOM GlobalDeleteAtom (ATOM atom)
{
	if (atom < firstAtom)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return atom;
	}
	bool known = false;
	if (!withStore ([&] (std::vector<Entry>& entries) {
		    for (auto it = entries.begin (); it != entries.end (); ++it)
			    if (it->atom == atom)
			    {
				    known = true;
				    if (--it->references == 0)
					    entries.erase (it);
				    return true;
			    }
		    return false;
	    }))
		return atom;
	if (!known)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return atom;
	}
	return 0;
}
