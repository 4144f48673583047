// Special folders on the XDG folders, shown on drive Z:.

#include "paths.h"
#include "shell.h"
#include "utf.h"

#include "windows.h"
#include "winposix/winshell.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix {

namespace {

// An environment variable that holds an absolute path; relative ones are
// ignored as the XDG base directory rules say.
bool absoluteVariable (const char* name, std::string& value)
{
	// On failure value is left as it was, so callers go on to their next source without resetting
	// it.
	const char* text = getenv (name);
	if (!text || text[0] != '/')
		return false;
	value = text;
	return true;
}

// Lets callers append "/name" without doubling the slash: "/home/a//" becomes "/home/a". The size
// check keeps a lone "/" as it is, and an empty path comes back empty.
std::string trimSlashes (std::string path)
{
	while (path.size () > 1 && path.back () == '/')
		path.pop_back ();
	return path;
}

// A set special folder root wins over the environment, so with root "/tmp/t/" the answer is
// "/tmp/t/.config" whatever XDG_CONFIG_HOME says.
std::string configHome ()
{
	std::string root = getSpecialFolderRoot ();
	if (!root.empty ())
		return trimSlashes (root) + "/.config";
	std::string value;
	if (absoluteVariable ("XDG_CONFIG_HOME", value))
		return trimSlashes (value);
	return trimSlashes (homeFolder ()) + "/.config";
}

std::string dataHome ()
{
	std::string root = getSpecialFolderRoot ();
	if (!root.empty ())
		return trimSlashes (root) + "/.local/share";
	std::string value;
	if (absoluteVariable ("XDG_DATA_HOME", value))
		return trimSlashes (value);
	return trimSlashes (homeFolder ()) + "/.local/share";
}

std::string configDirs ()
{
	std::string root = getSpecialFolderRoot ();
	if (!root.empty ())
		return trimSlashes (root) + "/etc/xdg";
	if (const char* dirs = getenv ("XDG_CONFIG_DIRS"))
	{
		// The first absolute entry of the colon-separated list.
		std::string list = dirs;
		// With "etc:/a/:/b" the first entry "etc" is skipped as relative, start moves to 4, and
		// "/a/" is returned as "/a".
		size_t start = 0;
		// The comparison includes the end because substr accepts start == size and gives an empty
		// entry; the next step then puts start past the end and stops the loop.
		while (start <= list.size ())
		{
			size_t end = list.find (':', start);
			if (end == std::string::npos)
				end = list.size ();
			std::string entry = list.substr (start, end - start);
			if (!entry.empty () && entry[0] == '/')
				return trimSlashes (entry);
			start = end + 1;
		}
	}
	// Reached when the variable is unset and also when it holds no absolute entry.
	return "/etc/xdg";
}

std::string programFiles ()
{
	std::string root = getSpecialFolderRoot ();
	return root.empty () ? "/opt" : trimSlashes (root) + "/opt";
}

// The value of XDG_<name>_DIR in user-dirs.dirs, a shell-style file of lines
// such as XDG_MUSIC_DIR="$HOME/Music". Only "$HOME/..." and absolute paths are
// valid there; anything else counts as not set.
bool userDir (const std::string& name, std::string& folder)
{
	// The file is opened again on each lookup, so an edit to it takes effect without a restart.
	std::ifstream file (configHome () + "/user-dirs.dirs");
	if (!file)
		return false;
	std::string key = "XDG_" + name + "_DIR=";
	std::string line;
	bool found = false;
	while (std::getline (file, line))
	{
		// Leading blanks are allowed. A line commented out with '#' fails the comparison because
		// the key must be the first text on the line.
		size_t start = line.find_first_not_of (" \t");
		if (start == std::string::npos || line.compare (start, key.size (), key) != 0)
			continue;
		std::string raw = line.substr (start + key.size ());
		std::string value;
		bool quoted = !raw.empty () && raw[0] == '"';
		// Collects the value up to the closing quote, or for an unquoted value up to a blank or
		// '#'. What follows is ignored.
		for (size_t i = quoted ? 1 : 0; i < raw.size (); i++)
		{
			char c = raw[i];
			if (quoted && c == '"')
				break;
			if (!quoted && (c == ' ' || c == '\t' || c == '#'))
				break;
			// A backslash makes the next character literal, so an escaped quote does not end the
			// value. The quote and blank tests above see just the unescaped characters.
			if (c == '\\' && i + 1 < raw.size ())
				c = raw[++i];
			value += c;
		}
		std::string home = trimSlashes (homeFolder ());
		// With home "/home/a", "$HOME/Music/" gives "/home/a/Music": substr (5) drops "$HOME" but
		// keeps the slash. An invalid value goes to the next line and leaves a folder found
		// earlier in place.
		if (value == "$HOME")
			folder = home;
		else if (value.compare (0, 6, "$HOME/") == 0)
			folder = trimSlashes (home + value.substr (5));
		else if (!value.empty () && value[0] == '/')
			folder = trimSlashes (value);
		else
			continue;
		found = true;  // a later line wins, as when the shell reads the file
	}
	return found;
}

std::string userFolder (const char* xdgName, const char* fallback)
{
	std::string folder;
	if (userDir (xdgName, folder))
		return folder;
	return trimSlashes (homeFolder ()) + "/" + fallback;
}

// Per-user folders of the XDG base directories are made private, as that
// specification asks; the others follow the umask.
mode_t creationMode (int folder)
{
	return folder == CSIDL_APPDATA || folder == CSIDL_LOCAL_APPDATA ? 0700 : 0777;
}

// Resolves a special folder. Answers S_OK with the Windows form, or the failure.
HRESULT specialFolder (int folder, bool create, bool verify, std::u16string& path)
{
	std::string host;
	if (!specialFolderHost (folder, host))
		return E_INVALIDARG;
	struct stat st;
	// With neither flag set the disk is not consulted for the folder itself, and a path that does
	// not exist is still answered.
	if (verify || create)
	{
		bool exists = stat (host.c_str (), &st) == 0;
		// Something other than a directory in that place is a failure even when create is set, as
		// it can't be replaced by a folder.
		if (exists && !S_ISDIR (st.st_mode))
			return HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND);
		if (!exists)
		{
			if (!create)
				return HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND);
			// The errno of the failing call inside makeFolders is read here, so no other call may
			// be put between the two. The mode applies to missing parents too.
			if (!makeFolders (host, creationMode (folder)))
				return HRESULT_FROM_WIN32 (errorFromErrno (errno));
		}
	}
	path = windowsPath (host);
	// The terminator needs a place as well, hence >=. This limit is what lets writeFolder fill a
	// buffer of MAX_PATH characters without a size of its own.
	if (path.size () >= MAX_PATH)
		return HRESULT_FROM_WIN32 (ERROR_INSUFFICIENT_BUFFER);
	return S_OK;
}

} // namespace

// Tries the special folder root, then HOME, then the user database, and ends at "/", so the result
// is not empty. It may keep trailing slashes; callers in this file trim them.
std::string homeFolder ()
{
	std::string root = getSpecialFolderRoot ();
	if (!root.empty ())
		return root;
	std::string home;
	if (absoluteVariable ("HOME", home))
		return home;
	// The strings of entry point into this buffer, so pw_dir has to be copied into the returned
	// string before the buffer goes.
	std::vector<char> buffer (16384);
	passwd entry;
	passwd* found = nullptr;
	if (getpwuid_r (geteuid (), &entry, buffer.data (), buffer.size (), &found) == 0 && found && found->pw_dir &&
	    found->pw_dir[0] == '/')
		return found->pw_dir;
	return "/";
}

// Maps the identifier to a host path without checking that the folder exists. The identifier must
// come without CSIDL_FLAG bits, or no case matches; host is then left unchanged.
bool specialFolderHost (int folder, std::string& host)
{
	switch (folder)
	{
		case CSIDL_APPDATA: host = configHome (); return true;
		case CSIDL_LOCAL_APPDATA: host = dataHome (); return true;
		case CSIDL_PERSONAL: host = userFolder ("DOCUMENTS", "Documents"); return true;
		case CSIDL_MYMUSIC: host = userFolder ("MUSIC", "Music"); return true;
		case CSIDL_DESKTOP:
		case CSIDL_DESKTOPDIRECTORY: host = userFolder ("DESKTOP", "Desktop"); return true;
		case CSIDL_COMMON_APPDATA: host = configDirs (); return true;
		case CSIDL_PROGRAM_FILES:
		case CSIDL_PROGRAM_FILES_COMMON: host = programFiles (); return true;
		default: return false;
	}
}

// Makes missing parents first by calling itself: for "/a/b/c" with "/a" present it makes "/a/b",
// then "/a/b/c". On failure errno tells the reason.
bool makeFolders (const std::string& folder, mode_t mode)
{
	struct stat st;
	if (stat (folder.c_str (), &st) == 0)
	{
		if (S_ISDIR (st.st_mode))
			return true;
		errno = ENOTDIR;
		return false;
	}
	size_t slash = folder.find_last_of ('/');
	// A slash at position 0 ends the recursion, since the parent is then the root itself.
	if (slash != std::string::npos && slash > 0 && !makeFolders (folder.substr (0, slash), mode))
		return false;
	// EEXIST counts as success because another thread or process may have made the folder after
	// the stat above.
	if (mkdir (folder.c_str (), mode) == 0 || errno == EEXIST)
		return true;
	return false;
}

} // namespace winposix

using namespace winposix;

namespace {

// The caller's buffer must hold text.size () + 1 characters; nothing here checks it.
void writeFolder (const std::u16string& text, LPWSTR path)
{
	std::copy (text.begin (), text.end (), path);
	path[text.size ()] = 0;
}

} // namespace

BOOL SHGetSpecialFolderPathW (HWND, LPWSTR path, int folder, BOOL create)
{
	if (!path)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// Emptied first, so a caller that ignores the failure reads an empty string.
	path[0] = 0;
	std::u16string text;
	// The flag bits are removed to leave a plain identifier. Creation can be asked by the argument
	// or by the flag, and the folder is verified even with CSIDL_FLAG_DONT_VERIFY.
	HRESULT result = specialFolder (folder & ~(CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_VERIFY),
	                                create || (folder & CSIDL_FLAG_CREATE), true, text);
	if (FAILED (result))
	{
		// The low 16 bits of a result made by HRESULT_FROM_WIN32 are the Win32 code, so 0x80070002
		// becomes 2, ERROR_FILE_NOT_FOUND.
		SetLastError (result == E_INVALIDARG ? ERROR_INVALID_PARAMETER : static_cast<DWORD> (result) & 0xFFFF);
		return FALSE;
	}
	writeFolder (text, path);
	return TRUE;
}

HRESULT SHGetFolderPathW (HWND, int folder, HANDLE, DWORD flags, LPWSTR path)
{
	// Current and default paths are both accepted and give the same answer; flags has no further
	// use.
	if (!path || flags > SHGFP_TYPE_DEFAULT)
		return E_INVALIDARG;
	path[0] = 0;
	std::u16string text;
	// Unlike SHGetSpecialFolderPathW, this one honours CSIDL_FLAG_DONT_VERIFY and returns the
	// failure itself instead of setting the last error.
	HRESULT result = specialFolder (folder & ~(CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_VERIFY),
	                                (folder & CSIDL_FLAG_CREATE) != 0, !(folder & CSIDL_FLAG_DONT_VERIFY), text);
	if (SUCCEEDED (result))
		writeFolder (text, path);
	return result;
}
