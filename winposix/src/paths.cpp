// Windows path texts over the POSIX tree (drive Z:).

#include "paths.h"

#include "utf.h"
#include "windows.h"
#include "winposix/testing.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwctype>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace winposix {

namespace {

bool isSeparator (char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter (char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t upperAscii (char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t> (c - 32) : c; }

// A path split into its root ("Z:", "C:" or "\\server\share") and components.
struct SplitPath
{
	std::u16string root;
	std::vector<std::u16string> parts;
	bool trailingSeparator = false;
	bool unc = false;
};

void appendParts (SplitPath& split, std::u16string_view text)
{
	size_t i = 0;
	while (i <= text.size ())
	{
		size_t end = i;
		while (end < text.size () && !isSeparator (text[end]))
			end++;
		std::u16string_view part = text.substr (i, end - i);
		if (part == u"..")
		{
			if (!split.parts.empty ())
				split.parts.pop_back ();
		}
		else if (!part.empty () && part != u".")
			split.parts.emplace_back (part);
		i = end + 1;
	}
}

// "Z:\a\..\b" and "b" (in Z:\) both give root "Z:" and parts {"b"}.
bool splitPath (std::u16string_view path, SplitPath& split)
{
	if (path.empty ())
		return false;
	// The long-path prefix \\?\ adds nothing here.
	if (path.size () >= 4 && isSeparator (path[0]) && isSeparator (path[1]) && path[2] == u'?' && isSeparator (path[3]))
	{
		path.remove_prefix (4);
		if (path.size () >= 4 && upperAscii (path[0]) == u'U' && upperAscii (path[1]) == u'N' && upperAscii (path[2]) == u'C' &&
		    isSeparator (path[3]))
		{
			std::u16string unc = u"\\\\" + std::u16string (path.substr (4));
			return splitPath (unc, split);
		}
		if (path.empty ())
			return false;
	}

	if (path.size () >= 2 && isSeparator (path[0]) && isSeparator (path[1]))
	{
		// \\server\share\rest: the server and the share form the root.
		split.unc = true;
		std::u16string_view rest = path.substr (2);
		std::u16string root = u"\\\\";
		for (int field = 0; field < 2; field++)
		{
			size_t end = 0;
			while (end < rest.size () && !isSeparator (rest[end]))
				end++;
			if (field == 1)
				root += u'\\';
			root += rest.substr (0, end);
			rest = end < rest.size () ? rest.substr (end + 1) : std::u16string_view ();
		}
		split.root = root;
		appendParts (split, rest);
	}
	else if (path.size () >= 2 && isDriveLetter (path[0]) && path[1] == u':')
	{
		char16_t drive = upperAscii (path[0]);
		split.root = std::u16string (1, drive) + u":";
		std::u16string_view rest = path.substr (2);
		// "Z:name" is relative to the drive's current folder; only Z: has one.
		if ((rest.empty () || !isSeparator (rest[0])) && drive == u'Z')
			appendParts (split, std::u16string_view (currentFolder ()).substr (2));
		appendParts (split, rest);
	}
	else
	{
		split.root = u"Z:";
		if (!isSeparator (path[0]))
			appendParts (split, std::u16string_view (currentFolder ()).substr (2));
		appendParts (split, path);
	}
	split.trailingSeparator = isSeparator (path.back ()) && !split.parts.empty ();
	return true;
}

// On Z: a component is a POSIX file name, and only what POSIX refuses is
// refused: a NUL cannot stand in the text, so that leaves a name longer than
// NAME_MAX bytes. A test drive stands for a Windows volume and keeps Windows'
// rules: no control characters, none of < > : " | and, outside a search
// pattern's last component, no * or ?.
bool validName (std::u16string_view name, std::string_view hostName, bool windowsVolume, bool allowWildcards)
{
	if (hostName.size () > NAME_MAX)
		return false;
	if (!windowsVolume)
		return true;
	for (char16_t c : name)
	{
		if (c < 0x20)
			return false;
		switch (c)
		{
			case u'<':
			case u'>':
			case u':':
			case u'"':
			case u'|':
				return false;
			case u'*':
			case u'?':
				if (!allowWildcards)
					return false;
				break;
			default:
				break;
		}
	}
	return true;
}

bool hasWildcards (std::u16string_view name)
{
	return name.find_first_of (u"*?") != std::u16string_view::npos;
}

// Finds an entry of a host folder whose name equals name without regard to
// case; answers false when there is none. An entry named exactly so wins.
bool findNoCase (const std::string& folder, std::u16string_view name, std::string& found)
{
	DIR* dir = opendir (folder.c_str ());
	if (!dir)
		return false;
	bool any = false;
	while (dirent* entry = readdir (dir))
	{
		std::u16string entryName = utf8ToUtf16 (entry->d_name);
		if (!equalNoCase (entryName, name))
			continue;
		// Several spellings of one name: the exact one, else the first by byte order.
		if (entryName == name)
		{
			found = entry->d_name;
			any = true;
			break;
		}
		if (!any || found > entry->d_name)
			found = entry->d_name;
		any = true;
	}
	closedir (dir);
	return any;
}

std::mutex rootLock;
std::string& specialRoot ()
{
	static std::string* root = new std::string;
	return *root;
}

} // namespace

bool fullWindowsPath (std::u16string_view path, std::u16string& full)
{
	SplitPath split;
	if (!splitPath (path, split))
		return false;
	full = split.root;
	if (split.parts.empty ())
	{
		full += u'\\';
		return true;
	}
	for (const std::u16string& part : split.parts)
		full += u'\\' + part;
	if (split.trailingSeparator)
		full += u'\\';
	return true;
}

std::u16string currentFolder ()
{
	std::vector<char> buffer (PATH_MAX);
	while (!getcwd (buffer.data (), buffer.size ()))
	{
		if (errno != ERANGE)
			return u"Z:\\";  // the current folder was removed
		buffer.resize (buffer.size () * 2);
	}
	return windowsPath (buffer.data ());
}

std::u16string windowsPath (std::string_view hostPath)
{
	std::u16string path = u"Z:" + utf8ToUtf16 (hostPath);
	std::replace (path.begin (), path.end (), u'/', u'\\');
	while (path.size () > 3 && path.back () == u'\\')
		path.pop_back ();
	if (path.size () == 2)
		path += u'\\';
	return path;
}

std::string HostPath::parent () const
{
	size_t slash = path.find_last_of ('/');
	return slash == 0 || slash == std::string::npos ? "/" : path.substr (0, slash);
}

std::string HostPath::leaf () const
{
	size_t slash = path.find_last_of ('/');
	return slash == std::string::npos ? path : path.substr (slash + 1);
}

HostPath resolvePath (const char16_t* text, bool wildcardLeaf)
{
	HostPath result;
	SplitPath split;
	if (!text || !splitPath (std::u16string_view (text, wideLength (text)), split))
	{
		result.error = ERROR_PATH_NOT_FOUND;
		return result;
	}
	if (split.unc)
	{
		result.error = ERROR_BAD_NETPATH;
		return result;
	}
	// Z: is the host's own tree; a test drive shows a host folder.
	std::string base;
	if (split.root != u"Z:")
	{
		if (!driveHostFolder (split.root[0], base, result.error))
			return result;
		// Components are joined with "/" behind the base, so the host root is "".
		while (!base.empty () && base.back () == '/')
			base.pop_back ();
		result.driveRoot = base.empty () ? "/" : base;
	}
	std::vector<std::string> parts;
	for (const std::u16string& part : split.parts)
		parts.push_back (utf16ToUtf8 (part));
	for (size_t i = 0; i < split.parts.size (); i++)
		if (!validName (split.parts[i], parts[i], split.root != u"Z:", wildcardLeaf && i + 1 == split.parts.size ()))
		{
			result.error = ERROR_INVALID_NAME;
			return result;
		}

	result.trailingSeparator = split.trailingSeparator;
	result.isRoot = split.parts.empty ();
	if (result.isRoot)
	{
		result.path = result.driveRoot;
		result.state = PathState::Exists;
		return result;
	}

	result.writtenLeaf = parts.back ();

	std::string written = base;
	for (const std::string& part : parts)
		written += "/" + part;

	bool leafIsPattern = wildcardLeaf && hasWildcards (split.parts.back ());
	size_t lookups = leafIsPattern ? parts.size () - 1 : parts.size ();

	struct stat st;
	// Most paths exist as written: one stat answers them.
	if (!leafIsPattern && stat (written.c_str (), &st) == 0)
	{
		result.path = written;
		result.state = PathState::Exists;
		return result;
	}

	std::string path = base;
	for (size_t i = 0; i < lookups; i++)
	{
		bool last = i + 1 == parts.size ();
		std::string candidate = path + "/" + parts[i];
		bool found = stat (candidate.c_str (), &st) == 0;
		if (!found && errno != ENOTDIR)
		{
			std::string name;
			if (findNoCase (path.empty () ? "/" : path, split.parts[i], name))
			{
				candidate = path + "/" + name;
				found = stat (candidate.c_str (), &st) == 0;
			}
		}
		if (found && !last && !S_ISDIR (st.st_mode))
			found = false;  // a file where a folder should be
		if (!found)
		{
			result.path = candidate;
			for (size_t k = i + 1; k < parts.size (); k++)
				result.path += "/" + parts[k];
			result.state = last ? PathState::LeafMissing : PathState::PathMissing;
			result.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
			return result;
		}
		path = candidate;
	}
	if (leafIsPattern)
		path += "/" + parts.back ();
	result.path = path;
	result.state = PathState::Exists;
	return result;
}

namespace {

char32_t upperCase (char32_t c)
{
	if (c < 0x80)
		return c >= U'a' && c <= U'z' ? c - 32 : c;
	static locale_t unicode = newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (0));
	if (!unicode)
		return c;
	return static_cast<char32_t> (towupper_l (static_cast<wint_t> (c), unicode));
}

// One character of a UTF-16 text (a surrogate pair as one) at i, moving i on.
char32_t nextChar (std::u16string_view text, size_t& i)
{
	char32_t c = text[i++];
	if (c >= 0xD800 && c < 0xDC00 && i < text.size () && text[i] >= 0xDC00 && text[i] < 0xE000)
		c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
	return c;
}

std::u32string upperText (std::u16string_view text)
{
	std::u32string out;
	out.reserve (text.size ());
	size_t i = 0;
	while (i < text.size ())
		out += upperCase (nextChar (text, i));
	return out;
}

bool matchUpper (std::u32string_view pattern, std::u32string_view name)
{
	// Greedy matching with one backtrack point for the last star.
	size_t p = 0, n = 0, star = std::u32string_view::npos, resume = 0;
	while (n < name.size ())
	{
		if (p < pattern.size () && (pattern[p] == U'?' || pattern[p] == name[n]))
		{
			p++;
			n++;
		}
		else if (p < pattern.size () && pattern[p] == U'*')
		{
			star = p++;
			resume = n;
		}
		else if (star != std::u32string_view::npos)
		{
			p = star + 1;
			n = ++resume;
		}
		else
			return false;
	}
	while (p < pattern.size () && pattern[p] == U'*')
		p++;
	return p == pattern.size ();
}

} // namespace

bool equalNoCase (std::u16string_view a, std::u16string_view b)
{
	// Upper-casing keeps every character in its plane, so lengths must agree.
	if (a.size () != b.size ())
		return false;
	for (size_t i = 0; i < a.size (); i++)
	{
		if (a[i] == b[i])
			continue;
		if ((a[i] >= 0xD800 && a[i] < 0xE000) || (b[i] >= 0xD800 && b[i] < 0xE000))
			return upperText (a) == upperText (b);
		if (upperCase (a[i]) != upperCase (b[i]))
			return false;
	}
	return true;
}

int compareNoCase (std::u16string_view a, std::u16string_view b)
{
	std::u32string ua = upperText (a), ub = upperText (b);
	return ua < ub ? -1 : ua > ub ? 1 : 0;
}

bool matchWildcard (std::u16string_view pattern, std::u16string_view name)
{
	std::u32string p = upperText (pattern), n = upperText (name);
	if (matchUpper (p, n))
		return true;
	// "a.*" also matches "a": old programs ask for "*.*" to mean every name.
	if (p.size () >= 2 && p.compare (p.size () - 2, 2, U".*") == 0)
		return matchUpper (std::u32string_view (p).substr (0, p.size () - 2), n);
	return false;
}

DWORD errorFromErrno (int error, IoDirection direction)
{
	switch (error)
	{
		case 0: return ERROR_SUCCESS;
		case ENOENT: return ERROR_FILE_NOT_FOUND;
		case ENOTDIR: return ERROR_PATH_NOT_FOUND;
		case EACCES:
		case EPERM:
		case EISDIR: return ERROR_ACCESS_DENIED;
		case EROFS: return ERROR_WRITE_PROTECT;
		case EEXIST: return ERROR_ALREADY_EXISTS;
		case ENOSPC:
		case EDQUOT: return ERROR_DISK_FULL;
		case EFBIG: return ERROR_FILE_TOO_LARGE;
		case ENAMETOOLONG: return ERROR_INVALID_NAME;
		case EMFILE:
		case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
		case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
		case EXDEV: return ERROR_NOT_SAME_DEVICE;
		case EBUSY:
		case ETXTBSY: return ERROR_BUSY;
		case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
		case EINVAL: return ERROR_INVALID_PARAMETER;
		case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
		case EBADF: return ERROR_INVALID_HANDLE;
		case ENOSYS:
		case EOPNOTSUPP: return ERROR_INVALID_FUNCTION;
		case EIO:
			return direction == IoDirection::Read ? ERROR_READ_FAULT
			       : direction == IoDirection::Write ? ERROR_WRITE_FAULT
			                                         : ERROR_GEN_FAILURE;
		default: return ERROR_GEN_FAILURE;
	}
}

bool hostFileInfo (int descriptor, const char* path, HostFileInfo& info, bool* isLink)
{
	struct statx sx;
	bool described = false;
	if (isLink)
	{
		*isLink = false;
		if (path && statx (AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
		{
			*isLink = S_ISLNK (sx.stx_mode);
			described = !*isLink;
		}
	}
	int flags = path ? 0 : AT_EMPTY_PATH;
	if (!described && statx (path ? AT_FDCWD : descriptor, path ? path : "", flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
		return false;
	auto ns = [] (const statx_timestamp& t) { return static_cast<int64_t> (t.tv_sec) * 1000000000 + t.tv_nsec; };
	info.mode = sx.stx_mode;
	info.size = static_cast<int64_t> (sx.stx_size);
	info.device = makedev (sx.stx_dev_major, sx.stx_dev_minor);
	info.inode = sx.stx_ino;
	info.accessedNs = ns (sx.stx_atime);
	info.modifiedNs = ns (sx.stx_mtime);
	info.changedNs = ns (sx.stx_ctime);
	info.createdNs = (sx.stx_mask & STATX_BTIME) ? ns (sx.stx_btime) : info.modifiedNs;
	return true;
}

DWORD attributesOf (std::string_view leafName, mode_t mode)
{
	DWORD attributes = 0;
	if (S_ISDIR (mode))
		attributes |= FILE_ATTRIBUTE_DIRECTORY;
	else
	{
		attributes |= FILE_ATTRIBUTE_ARCHIVE;
		// Read-only is the owner's missing write permission, also for root, who
		// could write anyway: the file services refuse as Windows would.
		if (!(mode & S_IWUSR))
			attributes |= FILE_ATTRIBUTE_READONLY;
	}
	if (leafName.size () > 1 && leafName[0] == '.' && leafName != "..")
		attributes |= FILE_ATTRIBUTE_HIDDEN;
	return attributes;
}

namespace {
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;
} // namespace

void toFileTime (int64_t unixNs, FILETIME& time)
{
	int64_t ticks = unixNs / 100 + kEpochDifference;
	if (unixNs < 0 && unixNs % 100)
		ticks--;  // round toward the past
	if (ticks < 0)
		ticks = 0;
	time.dwLowDateTime = static_cast<DWORD> (ticks);
	time.dwHighDateTime = static_cast<DWORD> (static_cast<uint64_t> (ticks) >> 32);
}

int64_t fromFileTime (const FILETIME& time)
{
	uint64_t ticks = (static_cast<uint64_t> (time.dwHighDateTime) << 32) | time.dwLowDateTime;
	// Times past the year 2262 do not fit in nanoseconds since 1970: the latest that does.
	constexpr uint64_t kLatest = static_cast<uint64_t> (INT64_MAX / 100 + kEpochDifference);
	if (ticks > kLatest)
		ticks = kLatest;
	return (static_cast<int64_t> (ticks) - kEpochDifference) * 100;
}

std::string getSpecialFolderRoot ()
{
	std::lock_guard<std::mutex> guard (rootLock);
	return specialRoot ();
}

} // namespace winposix

namespace winposix::testing {

void setSpecialFolderRoot (const char* posixFolder)
{
	std::lock_guard<std::mutex> guard (rootLock);
	specialRoot () = posixFolder ? posixFolder : "";
}

} // namespace winposix::testing
