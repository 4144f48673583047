// SHFileOperationW: deleting, copying, moving and renaming files and folder
// trees, and moving them to the user's trash.

#include "paths.h"
#include "shell.h"
#include "utf.h"

#include "windows.h"
#include "winposix/winshell.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace winposix;

namespace {

// One file or folder to work on.
struct Item
{
	// Operations act on this path without resolving it again.
	std::string host;  // its host path
	// Used to build the target path inside a destination folder or the trash.
	std::string name;  // its name in its folder
};

// Reads a list of texts that each end with a null, closed by one more null: "a\0b\0\0" gives {a,
// b}. The extra null is required, since only an empty entry ends the loop. A null pointer gives an
// empty list.
std::vector<std::u16string> splitList (LPCWSTR list)
{
	std::vector<std::u16string> entries;
	if (!list)
		return entries;
	while (*list)
	{
		size_t length = wideLength (list);
		entries.emplace_back (list, length);
		list += length + 1;
	}
	return entries;
}

std::string joinHost (const std::string& folder, const std::string& name)
{
	// The root already ends with a slash, so it is left out to get "/name" and not "//name".
	return (folder == "/" ? "" : folder) + "/" + name;
}

// Reads errno, so it must be called straight after the failing call, before a close or another
// call can change it.
int lastError () { return static_cast<int> (errorFromErrno (errno)); }

// The items a source names: the path itself, or the matches of a wildcard
// leaf in name order. Answers 0 or the error.
int expandSource (const std::u16string& source, bool filesOnly, std::vector<Item>& items)
{
	HostPath path = resolvePath (source.c_str (), true);
	if (path.state == PathState::Invalid || path.state == PathState::PathMissing)
		return static_cast<int> (path.error);
	// A root is refused for every operation, so no request can delete or move a whole drive.
	if (path.isRoot)
		return DE_ROOTDIR;
	std::u16string leaf = utf8ToUtf16 (path.writtenLeaf);
	if (leaf.find_first_of (u"*?") == std::u16string::npos)
	{
		// A plain name must exist already; success therefore always adds at least one item, which
		// transferItems relies on when it reads items[0].
		if (path.state != PathState::Exists)
			return ERROR_FILE_NOT_FOUND;
		items.push_back ({path.path, path.leaf ()});
		return 0;
	}
	std::string folder = path.parent ();
	DIR* dir = opendir (folder.c_str ());
	if (!dir)
		return lastError ();
	std::vector<Item> found;
	while (dirent* entry = readdir (dir))
	{
		std::string name = entry->d_name;
		if (name == "." || name == ".." || !matchWildcard (leaf, utf8ToUtf16 (name)))
			continue;
		std::string host = joinHost (folder, name);
		struct stat st;
		// stat follows links here, so with filesOnly a link to a folder is left out too.
		if (filesOnly && stat (host.c_str (), &st) == 0 && S_ISDIR (st.st_mode))
			continue;
		found.push_back ({host, name});
	}
	closedir (dir);
	if (found.empty ())
		return ERROR_FILE_NOT_FOUND;
	// readdir gives no useful order, so the matches are sorted without regard to case, and only
	// among themselves: items of earlier sources stay in front.
	std::sort (found.begin (), found.end (), [] (const Item& a, const Item& b) {
		return compareNoCase (utf8ToUtf16 (a.name), utf8ToUtf16 (b.name)) < 0;
	});
	items.insert (items.end (), found.begin (), found.end ());
	return 0;
}

bool isFolder (const std::string& host)
{
	struct stat st;
	// lstat does not follow links, so a link to a folder counts as a file and is handled as a
	// link.
	return lstat (host.c_str (), &st) == 0 && S_ISDIR (st.st_mode);
}

bool exists (const std::string& host)
{
	struct stat st;
	// With lstat a link whose target is gone still counts as existing, so its name is not taken
	// for free.
	return lstat (host.c_str (), &st) == 0;
}

// Whether inner is outer or lies inside it.
bool within (const std::string& inner, const std::string& outer)
{
	// The character after the common part must be a slash: "/a/b" lies in "/a" but "/ab" does not.
	// The root is a special case because its slash is part of outer itself. Only the texts are
	// compared.
	return inner == outer || (inner.size () > outer.size () && inner.compare (0, outer.size (), outer) == 0 &&
	                          (outer == "/" || inner[outer.size ()] == '/'));
}

// --- Deleting -------------------------------------------------------------

int removeTree (const std::string& host)
{
	struct stat st;
	if (lstat (host.c_str (), &st) != 0)
		return lastError ();
	// A link is unlinked itself and never followed, so the folder it points to keeps its contents.
	if (!S_ISDIR (st.st_mode))
		return unlink (host.c_str ()) == 0 ? 0 : lastError ();
	DIR* dir = opendir (host.c_str ());
	if (!dir)
		return lastError ();
	// The names are collected and the folder closed before going deeper, so nothing is deleted
	// during the reading and no descriptor stays open per level.
	std::vector<std::string> names;
	while (dirent* entry = readdir (dir))
		if (strcmp (entry->d_name, ".") != 0 && strcmp (entry->d_name, "..") != 0)
			names.push_back (entry->d_name);
	closedir (dir);
	for (const std::string& name : names)
		if (int error = removeTree (joinHost (host, name)))
			return error;
	return rmdir (host.c_str ()) == 0 ? 0 : lastError ();
}

// --- Copying ----------------------------------------------------------------

int copyFile (const std::string& from, const std::string& to, const struct stat& st)
{
	int source = open (from.c_str (), O_RDONLY | O_CLOEXEC);
	if (source < 0)
		return lastError ();
	// The permission bits apply only when the file is created, reduced by the process's umask; an
	// existing file is emptied and keeps its own.
	int target = open (to.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
	if (target < 0)
	{
		// Saved before close, which may overwrite errno.
		int error = lastError ();
		close (source);
		return error;
	}
	char buffer[65536];
	int error = 0;
	while (!error)
	{
		ssize_t got = read (source, buffer, sizeof (buffer));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
		{
			error = static_cast<int> (errorFromErrno (errno, IoDirection::Read));
			break;
		}
		if (got == 0)
			break;
		ssize_t done = 0;
		// write may take fewer bytes than asked, so the rest of the buffer is offered again until
		// all of it is out.
		while (done < got)
		{
			ssize_t wrote = write (target, buffer + done, static_cast<size_t> (got - done));
			if (wrote < 0 && errno == EINTR)
				continue;
			if (wrote <= 0)
			{
				error = static_cast<int> (errorFromErrno (errno, IoDirection::Write));
				break;
			}
			done += wrote;
		}
	}
	// A copy keeps the original's modification time, as on Windows.
	timespec times[2] = {st.st_atim, st.st_mtim};
	// Set after the last write, since each write would move the modification time to now.
	if (!error)
		futimens (target, times);
	close (source);
	// close can report a write error that had been delayed; it counts only if no earlier error is
	// known.
	if (close (target) != 0 && !error)
		error = static_cast<int> (errorFromErrno (errno, IoDirection::Write));
	return error;
}

// Copies a file, link or folder tree to a path; folders merge into an
// existing folder, files replace an existing file.
int copyTree (const std::string& from, const std::string& to)
{
	struct stat st;
	if (lstat (from.c_str (), &st) != 0)
		return lastError ();
	struct stat existing;
	bool targetExists = lstat (to.c_str (), &existing) == 0;
	if (S_ISDIR (st.st_mode))
	{
		if (targetExists && !S_ISDIR (existing.st_mode))
			return DE_FLDDESTISFILE;
		// The owner's full rights are added so the contents can be put into the copy: a 0555
		// folder is created as 0755, before the umask.
		if (!targetExists && mkdir (to.c_str (), (st.st_mode & 07777) | S_IRWXU) != 0)
			return lastError ();
		DIR* dir = opendir (from.c_str ());
		if (!dir)
			return lastError ();
		std::vector<std::string> names;
		while (dirent* entry = readdir (dir))
			if (strcmp (entry->d_name, ".") != 0 && strcmp (entry->d_name, "..") != 0)
				names.push_back (entry->d_name);
		closedir (dir);
		for (const std::string& name : names)
			if (int error = copyTree (joinHost (from, name), joinHost (to, name)))
				return error;
		return 0;
	}
	if (targetExists && S_ISDIR (existing.st_mode))
		return DE_FILEDESTISFLD;
	if (S_ISLNK (st.st_mode))
	{
		// A link is copied as a link, so a loop of links cannot make the copy endless.
		std::vector<char> target (static_cast<size_t> (st.st_size) + 256);
		// One byte is held back because readlink adds no closing null; it is written below.
		ssize_t length = readlink (from.c_str (), target.data (), target.size () - 1);
		if (length < 0)
			return lastError ();
		target[static_cast<size_t> (length)] = 0;
		// symlink fails when the name is taken, so the old file or link has to go first.
		if (targetExists && unlink (to.c_str ()) != 0)
			return lastError ();
		return symlink (target.data (), to.c_str ()) == 0 ? 0 : lastError ();
	}
	// Devices, pipes and sockets have no contents to copy; opening a pipe could also block.
	if (!S_ISREG (st.st_mode))
		return ERROR_ACCESS_DENIED;
	// Without this, opening the target would follow the link and overwrite the file it points to.
	if (targetExists && S_ISLNK (existing.st_mode) && unlink (to.c_str ()) != 0)
		return lastError ();
	return copyFile (from, to, st);
}

// --- Moving -------------------------------------------------------------------

int moveTree (const std::string& from, const std::string& to)
{
	struct stat st, existing;
	if (lstat (from.c_str (), &st) != 0)
		return lastError ();
	bool targetExists = lstat (to.c_str (), &existing) == 0;
	if (targetExists && S_ISDIR (st.st_mode) && !S_ISDIR (existing.st_mode))
		return DE_FLDDESTISFILE;
	if (targetExists && !S_ISDIR (st.st_mode) && S_ISDIR (existing.st_mode))
		return DE_FILEDESTISFLD;
	// rename cannot replace a folder that has contents, so the entries are moved one by one and
	// the emptied source folder is removed at the end.
	if (targetExists && S_ISDIR (st.st_mode))
	{
		// A folder moved onto a folder merges into it.
		DIR* dir = opendir (from.c_str ());
		if (!dir)
			return lastError ();
		std::vector<std::string> names;
		while (dirent* entry = readdir (dir))
			if (strcmp (entry->d_name, ".") != 0 && strcmp (entry->d_name, "..") != 0)
				names.push_back (entry->d_name);
		closedir (dir);
		for (const std::string& name : names)
			if (int error = moveTree (joinHost (from, name), joinHost (to, name)))
				return error;
		return rmdir (from.c_str ()) == 0 ? 0 : lastError ();
	}
	if (rename (from.c_str (), to.c_str ()) == 0)
		return 0;
	// EXDEV means the target lies on another file system, where rename cannot work. The tree is
	// copied instead, and the source is removed only after the whole copy succeeded.
	if (errno != EXDEV)
		return lastError ();
	if (int error = copyTree (from, to))
		return error;
	return removeTree (from);
}

// --- The trash ------------------------------------------------------------------

// Moves an item to the user's trash as the XDG trash specification asks: the
// item goes to Trash/files under a free name, and Trash/info gets a
// <name>.trashinfo with its original path and the time of deletion.
int moveToTrash (const Item& item)
{
	std::string trash;
	specialFolderHost (CSIDL_LOCAL_APPDATA, trash);
	trash += "/Trash";
	// The trash folders are made for the user alone. makeFolders leaves the reason for a failure
	// in errno, which lastError reads.
	if (!makeFolders (trash + "/files", 0700) || !makeFolders (trash + "/info", 0700))
		return lastError ();
	// Moving such an item would put a folder inside itself.
	if (within (trash, item.host))
		return ERROR_ACCESS_DENIED;  // the trash itself, or a folder that holds it

	// A taken name gets a number from 2 on: "a.txt", then "a.txt.2", "a.txt.3" and so on, up to
	// 9999.
	for (int attempt = 1; attempt < 10000; attempt++)
	{
		std::string name = attempt == 1 ? item.name : item.name + "." + std::to_string (attempt);
		std::string info = trash + "/info/" + name + ".trashinfo";
		std::string stored = trash + "/files/" + name;
		// Creating the info file claims the name, also against other processes.
		int descriptor = open (info.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
		if (descriptor < 0)
		{
			if (errno == EEXIST)
				continue;
			return lastError ();
		}
		// An item may lie in files without an info file. The claim just made is then given up and
		// the next name tried, so the stored item is not replaced.
		if (exists (stored))
		{
			close (descriptor);
			unlink (info.c_str ());
			continue;
		}
		time_t seconds = time (nullptr);
		struct tm local;
		localtime_r (&seconds, &local);
		char date[32];
		strftime (date, sizeof (date), "%Y-%m-%dT%H:%M:%S", &local);
		std::string text = "[Trash Info]\nPath=";
		static const char digits[] = "0123456789ABCDEF";
		// The path is percent-encoded byte by byte, so a line break or percent sign in a name
		// cannot upset the line format of the info file.
		for (unsigned char c : item.host)
		{
			bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
			            c == '-' || c == '.' || c == '_' || c == '~';
			if (keep)
				text += static_cast<char> (c);
			else
				text += {'%', digits[c >> 4], digits[c & 0xF]};
		}
		text += std::string ("\nDeletionDate=") + date + "\n";
		// A short write counts as a failure, so no item is moved with an incomplete record.
		bool written = write (descriptor, text.data (), text.size ()) == static_cast<ssize_t> (text.size ());
		if (close (descriptor) != 0)
			written = false;
		// The record is complete before the item moves; if the move fails, the info file is
		// removed again.
		int error = written ? moveTree (item.host, stored) : static_cast<int> (ERROR_WRITE_FAULT);
		if (error)
			unlink (info.c_str ());
		return error;
	}
	return ERROR_ACCESS_DENIED;
}

// --- The operations ---------------------------------------------------------------

int deleteItems (const std::vector<Item>& items, bool toTrash)
{
	// Stops at the first failure; items already handled are not brought back.
	for (const Item& item : items)
		if (int error = toTrash ? moveToTrash (item) : removeTree (item.host))
			return error;
	return 0;
}

// Copies or moves one item to its full target path.
int transfer (const Item& item, const std::string& target, bool move)
{
	if (target == item.host)
		return DE_SAMEFILE;
	// copyTree makes the target folder before it lists the source. With a target inside the
	// source, the list would include the new folder and the copy would descend into itself without
	// end.
	if (isFolder (item.host) && within (target, item.host))
		return DE_DESTSUBTREE;
	return move ? moveTree (item.host, target) : copyTree (item.host, target);
}

int transferItems (const std::vector<Item>& items, const std::vector<std::u16string>& targets, bool wildcards,
                   FILEOP_FLAGS flags, bool move)
{
	if (targets.empty ())
		return ERROR_INVALID_PARAMETER;
	// With the flag but a single target, the call falls through to the ordinary case below.
	if (flags & FOF_MULTIDESTFILES && targets.size () > 1)
	{
		// One full target path for each source.
		if (wildcards || targets.size () != items.size ())
			return ERROR_INVALID_PARAMETER;
		for (size_t i = 0; i < items.size (); i++)
		{
			HostPath target = resolvePath (targets[i].c_str ());
			if (target.state == PathState::Invalid)
				return static_cast<int> (target.error);
			// Folders missing on the way to a target are created, so a target in a new folder
			// works.
			if (!makeFolders (target.parent (), 0777))
				return lastError ();
			const std::string& host = target.path;
			if (int error = transfer (items[i], host, move))
				return error;
		}
		return 0;
	}
	if (targets.size () > 1)
		return ERROR_INVALID_PARAMETER;

	HostPath target = resolvePath (targets[0].c_str ());
	if (target.state == PathState::Invalid)
		return static_cast<int> (target.error);
	std::string folder;
	if (target.state == PathState::Exists)
	{
		// An existing folder receives the items under their own names in the loop at the end.
		if (isFolder (target.path))
			folder = target.path;
		else if (items.size () > 1 || wildcards || isFolder (items[0].host))
			return DE_FLDDESTISFILE;
		else
			return transfer (items[0], target.path, move);  // a file replaces a file
	}
	else
	{
		const std::string& missing = target.path;
		// A single source takes the new name; several go into a new folder of that name.
		if (items.size () == 1 && !wildcards)
		{
			size_t slash = missing.find_last_of ('/');
			// A slash at index 0 means the parent is the root, which needs no making. For
			// "/a/b/new" the folder "/a/b" is made and the item becomes "new".
			if (slash > 0 && !makeFolders (missing.substr (0, slash), 0777))
				return lastError ();
			return transfer (items[0], missing, move);
		}
		if (!makeFolders (missing, 0777))
			return lastError ();
		folder = missing;
	}
	// "/dst" and an item named "a.txt" give "/dst/a.txt". The first error ends the loop, and
	// earlier items stay transferred.
	for (const Item& item : items)
		if (int error = transfer (item, joinHost (folder, item.name), move))
			return error;
	return 0;
}

int renameItem (const std::vector<Item>& items, const std::u16string& source, const std::vector<std::u16string>& targets)
{
	if (items.size () != 1 || targets.size () != 1)
		return ERROR_INVALID_PARAMETER;
	const Item& item = items[0];
	// "/a/x" gives "/a", while "/x" gives an empty text that is turned into "/" below.
	std::string folder = item.host.substr (0, item.host.find_last_of ('/'));
	if (folder.empty ())
		folder = "/";
	// A bare new name stays in the item's folder.
	std::u16string text = targets[0];
	if (text.find_first_of (u"\\/:") == std::u16string::npos)
	{
		// The folder part of the source text is put in front: source "C:\d\a.txt" and new name
		// "b.txt" give "C:\d\b.txt".
		size_t separator = source.find_last_of (u"\\/");
		text = (separator == std::u16string::npos ? std::u16string () : source.substr (0, separator + 1)) + text;
	}
	HostPath target = resolvePath (text.c_str ());
	if (target.state == PathState::Invalid || target.state == PathState::PathMissing)
		return static_cast<int> (target.error);
	// Renaming may not move the item to another folder.
	if (target.parent () != folder)
		return DE_DIFFDIR;
	// Uses the name as the caller wrote it, not target.path, which may be the existing item in its
	// old spelling. Changing "a.txt" to "A.txt" would otherwise do nothing.
	std::string host = joinHost (folder, target.writtenLeaf);
	// Only the case of the name changes when the target is the item itself.
	if (target.state == PathState::Exists && target.path != item.host)
		return ERROR_ALREADY_EXISTS;
	// Exactly the same name is a success without any work.
	if (host == item.host)
		return 0;
	return rename (item.host.c_str (), host.c_str ()) == 0 ? 0 : lastError ();
}

} // namespace

// Checks the request, expands the sources to items and hands them to the chosen operation. Returns
// 0 or an error code; errors in the sources or the operation also set fAnyOperationsAborted, while
// the early parameter checks leave it FALSE.
int SHFileOperationW (LPSHFILEOPSTRUCTW operation)
{
	if (!operation)
		return ERROR_INVALID_PARAMETER;
	operation->fAnyOperationsAborted = FALSE;
	operation->hNameMappings = nullptr;
	FILEOP_FLAGS flags = operation->fFlags;
	// These options are refused outright, before any file is touched.
	if (flags & (FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE | FOF_NORECURSION))
		return ERROR_INVALID_PARAMETER;
	UINT function = operation->wFunc;
	if (function < FO_MOVE || function > FO_RENAME)
		return ERROR_INVALID_PARAMETER;

	std::vector<std::u16string> sources = splitList (operation->pFrom);
	if (sources.empty ())
		return ERROR_INVALID_PARAMETER;
	std::vector<Item> items;
	bool wildcards = false;
	int error = 0;
	// All sources are expanded before anything changes, so one that is missing or invalid leaves
	// every file as it was.
	for (const std::u16string& source : sources)
	{
		size_t separator = source.find_last_of (u"\\/");
		// Looks for wildcards only from the last separator on, or in the whole text when there is
		// none.
		if (source.find_first_of (u"*?", separator == std::u16string::npos ? 0 : separator) != std::u16string::npos)
			wildcards = true;
		if ((error = expandSource (source, (flags & FOF_FILESONLY) != 0, items)))
			break;
	}
	if (!error)
	{
		std::vector<std::u16string> targets = splitList (operation->pTo);
		switch (function)
		{
			case FO_DELETE: error = deleteItems (items, (flags & FOF_ALLOWUNDO) != 0); break;
			case FO_COPY: error = transferItems (items, targets, wildcards, flags, false); break;
			case FO_MOVE: error = transferItems (items, targets, wildcards, flags, true); break;
			// renameItem insists on exactly one item, and each source adds at least one, so
			// sources[0] is the text that item came from.
			case FO_RENAME: error = wildcards ? ERROR_INVALID_PARAMETER : renameItem (items, sources[0], targets); break;
		}
	}
	if (error)
		operation->fAnyOperationsAborted = TRUE;
	return error;
}
