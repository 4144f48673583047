#include "storage/fsafesave.h"

#include "base/ffilestream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <new>
#include <string>
#include <vector>

// The user is named by SID, not as the file's owner: an elevated run's files
// belong to the administrators, and the user's next normal run must still
// read and replace them.
void* makeUserOnlyDescriptor ()
{
	HANDLE token = nullptr;
	if (!OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token))
		return nullptr;
	DWORD size = 0;
	GetTokenInformation (token, TokenUser, nullptr, 0, &size);
	char8* block = size ? new (std::nothrow) char8[size] : nullptr;
	LPWSTR sid = nullptr;
	if (block && GetTokenInformation (token, TokenUser, block, size, &size))
		ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (block)->User.Sid, &sid);
	delete[] block;
	CloseHandle (token);
	if (!sid)
		return nullptr;
	// The user may read, write and delete the file and change its entries
	// (not run it: it holds data).
	String text (u"D:P(A;;FA;;;SY)(A;;FRFWSDRCWDWO;;;");
	text.append (asChar16 (sid));
	text.append (u")");
	LocalFree (sid);
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	if (!ConvertStringSecurityDescriptorToSecurityDescriptorW (asWCHAR (text.text16 ()), SDDL_REVISION_1, &descriptor,
	                                                           nullptr))
		return nullptr;
	return descriptor;
}

namespace {

constexpr int32 kTemporaryNames = 100;
constexpr char16 kTemporaryMark[] = u".~tmp-";
constexpr size_t kTemporaryMarkLength = 6;
// A temporary nothing wrote for this long is no save's that still runs.
constexpr int64 kLeftoverSeconds = 60 * 60;
// Another program (a virus scanner looking at the new file, an indexer, a
// backup) may hold a file for a moment: a step it refuses is tried again for
// about this long in all, as Windows programs do.
constexpr auto kHoldBound = std::chrono::milliseconds (2000);
constexpr DWORD kFirstPause = 10;
constexpr DWORD kLongestPause = 250;

// A stream keeps a reference to its path, which may outlive the caller's
// (often a local) path: streams get a copy of their own.
FNPath* ownCopy (const FNPath& path)
{
	return new (std::nothrow) FNPath (path);
}

// The native text of a path; empty when it has none or it is too long.
std::u16string nativeTextOf (const FNPath& path)
{
	char16 text[FNPath::kMaxPath] = {};
	path.getNativePath (text);
	return text;
}

bool entryExists (const std::u16string& text)
{
	return GetFileAttributesW (asWCHAR (text.c_str ())) != INVALID_FILE_ATTRIBUTES;
}


// "report.xml" and 2 give "report.xml.~tmp-2".
std::u16string temporaryName (const std::u16string& leaf, int32 number)
{
	std::u16string digits;
	for (int32 rest = number; rest > 0 || digits.empty (); rest /= 10)
		digits.insert (digits.begin (), static_cast<char16> (u'0' + rest % 10));
	return leaf + kTemporaryMark + digits;
}

// The length of the leaf in a temporary's name ("a.xml" in "a.xml.~tmp-12"),
// or npos when the name is no temporary's.
size_t leafLengthOf (const std::u16string& name)
{
	size_t digits = 0;
	while (digits < name.size () && name[name.size () - 1 - digits] >= u'0' && name[name.size () - 1 - digits] <= u'9')
		digits++;
	if (digits == 0 || digits > 9 || name.size () < digits + kTemporaryMarkLength + 1)
		return std::u16string::npos;
	size_t leafLength = name.size () - digits - kTemporaryMarkLength;
	if (name.compare (leafLength, kTemporaryMarkLength, kTemporaryMark) != 0)
		return std::u16string::npos;
	return leafLength;
}

// Whether name is one of the temporaries of a save of leaf.
bool isTemporaryNameOf (const std::u16string& name, const std::u16string& leaf)
{
	size_t length = leafLengthOf (name);
	return length == leaf.size () && pathtext::equalNoCase (name.substr (0, length), leaf);
}

// Seconds since 1970 of a file time.
int64 secondsOf (const FILETIME& time)
{
	uint64 ticks = (static_cast<uint64> (time.dwHighDateTime) << 32) | time.dwLowDateTime;
	constexpr uint64 kTicksTo1970 = 116444736000000000ull;
	return ticks < kTicksTo1970 ? 0 : static_cast<int64> ((ticks - kTicksTo1970) / 10000000ull);
}

// The file a save of path writes: the path itself or, when it is a symbolic
// link, the file the link leads to, so that the link stays a link. False when
// path has no full text or a link's file cannot be reached.
bool saveTargetOf (const FPath& path, FNPath& target)
{
	String full;
	if (!nativeFileSystem || !path.getFullPath (full) || full.isEmpty ())
		return false;
	target = FNPath (full.text16 (), FPath::kFile);
	std::u16string text = nativeTextOf (target);
	if (text.empty ())
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (text.c_str ()));
	if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
		return true;
	HANDLE file = CreateFileW (asWCHAR (text.c_str ()), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
	if (file == INVALID_HANDLE_VALUE)
		return false;
	WCHAR final[FNPath::kMaxPath + 8] = {};
	DWORD length = GetFinalPathNameByHandleW (file, final, FNPath::kMaxPath + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
	CloseHandle (file);
	if (length == 0 || length >= FNPath::kMaxPath + 8)
		return false;
	// "\\?\C:\x" is "C:\x", "\\?\UNC\server\x" is "\\server\x".
	std::u16string resolved (asChar16 (final), length);
	if (resolved.rfind (u"\\\\?\\UNC\\", 0) == 0)
		resolved = u"\\" + resolved.substr (7);
	else if (resolved.rfind (u"\\\\?\\", 0) == 0)
		resolved = resolved.substr (4);
	if (resolved.size () >= FNPath::kMaxPath)
		return false;
	target = FNPath (resolved.c_str (), FPath::kFile);
	return true;
}

// Deletes what crashed saves of target left beside it, once the target holds
// a newer text (so also a text a stopped replace kept), and only what is provably theirs and done: plain files of its
// temporaries' names (a link or a folder is no file a save made) that nothing
// wrote for an hour. One that a save still has open without sharing its
// deletion stays in any case.
void removeLeftTemporaries (const std::u16string& target)
{
	size_t separator = target.rfind (u'\\');
	if (separator == std::u16string::npos || separator + 1 == target.size ())
		return;
	std::u16string folder = target.substr (0, separator + 1), leaf = target.substr (separator + 1);
	if (leaf.find_first_of (u"*?") != std::u16string::npos)
		return;
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (asWCHAR ((folder + leaf + kTemporaryMark + u"*").c_str ()), &found);
	if (search == INVALID_HANDLE_VALUE)
		return;
	int64 now = static_cast<int64> (std::time (nullptr));
	do
	{
		std::u16string name (asChar16 (found.cFileName));
		if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
		    isTemporaryNameOf (name, leaf) && now - secondsOf (found.ftLastWriteTime) > kLeftoverSeconds)
		{
			// A text a stopped replace kept (read-only) is superseded too.
			std::u16string leftover = folder + name;
			if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
				SetFileAttributesW (asWCHAR (leftover.c_str ()), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
			DeleteFileW (asWCHAR (leftover.c_str ()));
		}
	} while (FindNextFileW (search, &found));
	FindClose (search);
}

// Not every Win32 carries the hidden and system marks over (Wine does not).
void keepMarks (const std::u16string& target, DWORD marks)
{
	DWORD now = GetFileAttributesW (asWCHAR (target.c_str ()));
	if (now != INVALID_FILE_ATTRIBUTES && (now & marks) != marks)
		SetFileAttributesW (asWCHAR (target.c_str ()), now | marks);
}

enum class Placing
{
	onlyWhereFree,  // nothing may stand at the target
	keepingRights,  // the new file takes the old one's rights and attributes
	ownerOnly       // the new file keeps its own rights, the old one's marks
};

enum class Placed
{
	yes,
	no,       // both files as they were
	keptAside // the old file is gone and the new one kept its own name
};

// The errors with which a step fails while another program holds a file:
// Windows answers access denied for a file whose deletion is pending or that
// is open without sharing its deletion.
bool heldByAnother (DWORD error)
{
	return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// The tries of one step, all within kHoldBound from the first.
class HeldFile
{
public:
	// Whether to try again after a failure (held: one a hold explains);
	// pauses first, a little longer each time.
	bool tryAgain (bool held)
	{
		if (!held || std::chrono::steady_clock::now () - start >= kHoldBound)
			return false;
		Sleep (pause);
		pause = std::min (pause * 2, kLongestPause);
		return true;
	}

private:
	std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now ();
	DWORD pause = kFirstPause;
};

// MoveFileExW, tried again while another program holds a file; error
// receives the last failure's.
bool moveWhileHeld (const std::u16string& from, const std::u16string& to, DWORD flags, DWORD& error)
{
	for (HeldFile held;;)
	{
		if (MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), flags))
			return true;
		error = GetLastError ();
		if (!held.tryAgain (heldByAnother (error)))
			return false;
	}
}

// When the old file left its name and the new one did not take it: the new
// one is moved in once more and, failing that, the old one is put back from
// its second name backup (may be empty); the new one is then kept aside.
Placed recoverEmptyName (const std::u16string& from, const std::u16string& to, const std::u16string& backup,
                         DWORD marks, DWORD& error)
{
	if (entryExists (from) && moveWhileHeld (from, to, MOVEFILE_WRITE_THROUGH, error))
	{
		keepMarks (to, marks);
		if (!backup.empty ())
			DeleteFileW (asWCHAR (backup.c_str ()));
		return Placed::yes;
	}
	// The new file cannot take the name: the old one goes back to it, so that
	// the name still holds the document, and the new one stays where it is.
	if (!backup.empty () && entryExists (backup))
		MoveFileExW (asWCHAR (backup.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH);
	if (!entryExists (to) && entryExists (from))
	{
		// Made read-only, the only copy of the new text is known from what a
		// crashed save left, and no clearing of leftovers deletes it.
		DWORD attributes = GetFileAttributesW (asWCHAR (from.c_str ()));
		if (attributes != INVALID_FILE_ATTRIBUTES)
			SetFileAttributesW (asWCHAR (from.c_str ()), attributes | FILE_ATTRIBUTE_READONLY);
		error = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
		return Placed::keptAside;
	}
	return Placed::no;
}

#ifdef _WIN32
SaveStepWatch stepWatch = nullptr;
void* stepWatchData = nullptr;
SaveForcing forced;

// Whether a test fails the save at this step; error then says with what.
bool refusedAtStep (SaveStep step, DWORD& error)
{
	DWORD refused = stepWatch ? stepWatch (step, stepWatchData) : NO_ERROR;
	if (refused == NO_ERROR)
		return false;
	error = refused;
	return true;
}

bool isNameTaken (DWORD error)
{
	return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Reads in to its end into out.
bool copyBytes (HANDLE in, HANDLE out, DWORD& error)
{
	char8 buffer[16384];
	for (DWORD count = 0;;)
	{
		DWORD written = 0;
		if (!ReadFile (in, buffer, sizeof buffer, &count, nullptr) ||
		    (count > 0 && (!WriteFile (out, buffer, count, &written, nullptr) || written != count)))
		{
			error = GetLastError ();
			return false;
		}
		if (count == 0)
			return true;
	}
}

// Copies the bytes of the file at from into the new file at to, which is
// the user's alone from its first byte (the old text may be anyone's secret)
// and encrypted with encrypted (FILE_ATTRIBUTE_ENCRYPTED or 0): the copy of
// an encrypted file is never in clear on the disk.
bool copyBeside (const std::u16string& from, const std::u16string& to, DWORD encrypted, DWORD& error)
{
	HANDLE in = CreateFileW (asWCHAR (from.c_str ()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                         nullptr, OPEN_EXISTING, 0, nullptr);
	if (in == INVALID_HANDLE_VALUE)
	{
		error = GetLastError ();
		return false;
	}
	PSECURITY_DESCRIPTOR descriptor = makeUserOnlyDescriptor ();
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE out = descriptor ? CreateFileW (asWCHAR (to.c_str ()), GENERIC_WRITE, 0, &security, CREATE_NEW, encrypted,
	                                       nullptr)
	                        : INVALID_HANDLE_VALUE;
	error = descriptor ? GetLastError () : ERROR_ACCESS_DENIED;
	if (descriptor)
		LocalFree (descriptor);
	bool copied = out != INVALID_HANDLE_VALUE && copyBytes (in, out, error);
	CloseHandle (in);
	if (out == INVALID_HANDLE_VALUE)
		return false;
	if (!CloseHandle (out) && copied)
	{
		error = GetLastError ();
		copied = false;
	}
	if (!copied)
		DeleteFileW (asWCHAR (to.c_str ()));
	return copied;
}

// Gives the old file at target, whose attributes are before, a second name
// beside it, of the temporaries' kind, while it keeps its own: a hard link,
// or where the volume has none a copy. Empty when neither can be made, and
// error then says why.
std::u16string backupBeside (const std::u16string& target, DWORD before, DWORD& error)
{
	bool linking = !forced.copyBackup;
	for (int32 number = 0; number < kTemporaryNames; number++)
	{
		std::u16string name = temporaryName (target, number);
		if (linking)
		{
			if (CreateHardLinkW (asWCHAR (name.c_str ()), asWCHAR (target.c_str ()), nullptr))
				return name;
			error = GetLastError ();
			if (isNameTaken (error))
				continue;
			// A full disk takes no copy either.
			if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
				return {};
			linking = false;
		}
		if (copyBeside (target, name, before & FILE_ATTRIBUTE_ENCRYPTED, error))
			return name;
		if (!isNameTaken (error))
			return {};
	}
	return {};
}

// Copies the named stream at from (a path with ":name:$DATA") to to.
bool copyStream (const std::u16string& from, const std::u16string& to, DWORD& error)
{
	HANDLE in = CreateFileW (asWCHAR (from.c_str ()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                         nullptr, OPEN_EXISTING, 0, nullptr);
	if (in == INVALID_HANDLE_VALUE)
	{
		error = GetLastError ();
		return false;
	}
	HANDLE out = CreateFileW (asWCHAR (to.c_str ()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
	bool copied = out != INVALID_HANDLE_VALUE;
	if (!copied)
		error = GetLastError ();
	copied = copied && copyBytes (in, out, error);
	CloseHandle (in);
	if (out != INVALID_HANDLE_VALUE && !CloseHandle (out) && copied)
	{
		error = GetLastError ();
		copied = false;
	}
	return copied;
}

// Whether the volume of file keeps named streams; true when that is not
// known, so that the listing decides.
bool mayHaveNamedStreams (const std::u16string& file)
{
	HANDLE handle = CreateFileW (asWCHAR (file.c_str ()), FILE_READ_ATTRIBUTES,
	                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
	if (handle == INVALID_HANDLE_VALUE)
		return true;
	DWORD flags = 0;
	bool known = GetVolumeInformationByHandleW (handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
	CloseHandle (handle);
	return !known || (flags & FILE_NAMED_STREAMS);
}

// The named streams of file (":name:$DATA"). A volume without them (FAT) has
// none to give; a listing that fails otherwise fails, as the streams would
// go with the old file.
bool namedStreamsOf (const std::u16string& file, std::vector<std::u16string>& names, DWORD& error)
{
	if (forced.streamListingError != NO_ERROR)
	{
		error = forced.streamListingError;
		return false;
	}
	if (forced.streamListed)
	{
		names.push_back (forced.streamListed);
		return true;
	}
	if (!mayHaveNamedStreams (file))
		return true;
	WIN32_FIND_STREAM_DATA found;
	HANDLE search = FindFirstStreamW (asWCHAR (file.c_str ()), FindStreamInfoStandard, &found, 0);
	if (search == INVALID_HANDLE_VALUE)
	{
		error = GetLastError ();
		return error == ERROR_HANDLE_EOF;
	}
	do
	{
		std::u16string name (asChar16 (found.cStreamName));
		if (name != u"::$DATA")
			names.push_back (name);
	} while (FindNextStreamW (search, &found));
	error = GetLastError ();
	FindClose (search);
	return error == ERROR_HANDLE_EOF;
}

// The old file's named streams (a download's zone mark, a summary) go to the
// new one.
bool takeOverStreams (const std::u16string& from, const std::u16string& to, DWORD& error)
{
	std::vector<std::u16string> names;
	if (!namedStreamsOf (to, names, error))
		return false;
	for (const std::u16string& name : names)
		if (!copyStream (to + name, from + name, error))
			return false;
	return true;
}

// A volume that keeps no security (FAT) answers so.
bool keepsNoSecurity (DWORD error)
{
	return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// SetFileSecurityW, which a test may have refuse some parts.
bool setSecurity (const std::u16string& file, SECURITY_INFORMATION parts, PSECURITY_DESCRIPTOR descriptor)
{
	if (parts & forced.refusedSecurity)
	{
		SetLastError (ERROR_ACCESS_DENIED);
		return false;
	}
	return SetFileSecurityW (asWCHAR (file.c_str ()), parts, descriptor);
}

// The new file takes the old one's owner, group and access list (with the
// entries it inherited, and whether it inherits at all). An owner, and then
// a group, that the user may not give (a share may refuse either) is left as
// it is: the user's own; the access list is what keeps the file's readers.
bool takeOverSecurity (const std::u16string& from, const std::u16string& to, DWORD& error)
{
	const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
	DWORD size = 0;
	if (!GetFileSecurityW (asWCHAR (to.c_str ()), parts, nullptr, 0, &size) && keepsNoSecurity (GetLastError ()))
		return true;
	char8* block = size ? new (std::nothrow) char8[size] : nullptr;
	if (!block || !GetFileSecurityW (asWCHAR (to.c_str ()), parts, block, size, &size))
	{
		error = block ? GetLastError () : ERROR_NOT_ENOUGH_MEMORY;
		delete[] block;
		return false;
	}
	bool taken = setSecurity (from, parts, block) ||
	             setSecurity (from, GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, block) ||
	             setSecurity (from, DACL_SECURITY_INFORMATION, block);
	if (!taken)
	{
		error = GetLastError ();
		taken = keepsNoSecurity (error);
	}
	delete[] block;
	return taken;
}

// The new file at from takes the old one's streams, creation time,
// attributes and security, in that order (the old file's access list may not
// let the user change the rest), then the old one's name in one rename. The
// old file has a second name meanwhile: when the name is found empty after a
// failed rename (a network volume may remove and then rename) it goes back.
Placed replaceKeepingRights (const std::u16string& from, const std::u16string& to, DWORD before, DWORD& error)
{
	DWORD marks = before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
	std::u16string backup = backupBeside (to, before, error);
	if (backup.empty ())
		return Placed::no;
	auto giveUp = [&] {
		DeleteFileW (asWCHAR (backup.c_str ()));
		return Placed::no;
	};
	if (refusedAtStep (SaveStep::backupMade, error) || !takeOverStreams (from, to, error))
		return giveUp ();
	HANDLE old = CreateFileW (asWCHAR (to.c_str ()), FILE_READ_ATTRIBUTES,
	                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
	FILETIME created {};
	bool timeKnown = old != INVALID_HANDLE_VALUE && GetFileTime (old, &created, nullptr, nullptr);
	if (old != INVALID_HANDLE_VALUE)
		CloseHandle (old);
	HANDLE fresh = timeKnown ? CreateFileW (asWCHAR (from.c_str ()), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
	                                        nullptr)
	                         : INVALID_HANDLE_VALUE;
	if (fresh != INVALID_HANDLE_VALUE)
	{
		SetFileTime (fresh, &created, nullptr, nullptr);
		CloseHandle (fresh);
	}
	DWORD kept = before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
	                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
	if (!SetFileAttributesW (asWCHAR (from.c_str ()), kept ? kept : FILE_ATTRIBUTE_NORMAL))
	{
		error = GetLastError ();
		return giveUp ();
	}
	if (refusedAtStep (SaveStep::attributesTaken, error) || !takeOverSecurity (from, to, error) ||
	    refusedAtStep (SaveStep::securityTaken, error))
		return giveUp ();
	for (HeldFile held;;)
	{
		if (MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
		{
			keepMarks (to, marks);
			DeleteFileW (asWCHAR (backup.c_str ()));
			return Placed::yes;
		}
		error = GetLastError ();
		if (!entryExists (to))
			return recoverEmptyName (from, to, backup, marks, error);
		if (!held.tryAgain (heldByAnother (error)))
			return giveUp ();
	}
}
#else
bool replaceHeldUp (DWORD error)
{
	return heldByAnother (error) || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
	       error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

// Takes a name beside target for the old file to go to while it is replaced:
// an empty file made under a name of the temporaries' kind that nothing has
// (CREATE_NEW: nothing planted under a name is touched). Empty when none is free.
std::u16string reserveNameBeside (const std::u16string& target)
{
	for (int32 number = 0; number < kTemporaryNames; number++)
	{
		std::u16string name = temporaryName (target, number);
		HANDLE file = CreateFileW (asWCHAR (name.c_str ()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
		if (file != INVALID_HANDLE_VALUE)
		{
			CloseHandle (file);
			return name;
		}
		DWORD error = GetLastError ();
		if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
			break;
	}
	return {};
}

// The stand-in's ReplaceFileW does the steps above itself: the old file's
// second name is a link made while it keeps its own, the new file takes its
// rights, then one rename.
Placed replaceKeepingRights (const std::u16string& from, const std::u16string& to, DWORD before, DWORD& error)
{
	DWORD marks = before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
	std::u16string backup = reserveNameBeside (to);
	LPCWSTR backupText = backup.empty () ? nullptr : asWCHAR (backup.c_str ());
	for (HeldFile held;;)
	{
		if (ReplaceFileW (asWCHAR (to.c_str ()), asWCHAR (from.c_str ()), backupText, 0, nullptr, nullptr))
		{
			keepMarks (to, marks);
			if (!backup.empty ())
				DeleteFileW (backupText);
			return Placed::yes;
		}
		error = GetLastError ();
		if (!entryExists (to))
			return recoverEmptyName (from, to, backup, marks, error);
		if (!held.tryAgain (replaceHeldUp (error)))
			break;
	}
	// The old file stands: what is under the backup name is no copy of it.
	if (!backup.empty ())
		DeleteFileW (backupText);
	return Placed::no;
}
#endif

// Puts the written file over the old one at to, whose attributes were before.
Placed replaceOldFile (const std::u16string& from, const std::u16string& to, DWORD before, Placing placing,
                       DWORD& error)
{
	// A file the user made read-only is not replaced (not every Win32's
	// rename refuses it).
	if (before & FILE_ATTRIBUTE_READONLY)
	{
		error = ERROR_FILE_READ_ONLY;
		return Placed::no;
	}
	// A file in use that may not be deleted cannot be replaced: nothing is
	// begun (Wine's ReplaceFileW leaves a file of its own behind then).
	for (HeldFile held;;)
	{
		HANDLE probe = CreateFileW (asWCHAR (to.c_str ()), DELETE,
		                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
		                            nullptr);
		if (probe != INVALID_HANDLE_VALUE)
		{
			CloseHandle (probe);
			break;
		}
		error = GetLastError ();
		if (!held.tryAgain (heldByAnother (error)))
			return Placed::no;
	}
	if (placing == Placing::keepingRights)
		return replaceKeepingRights (from, to, before, error);
	DWORD marks = before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
	if (!moveWhileHeld (from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, error))
		return Placed::no;
	keepMarks (to, marks);
	return Placed::yes;
}

// The newest of the texts that replaces stopped half way kept beside target:
// read-only plain files of its temporaries' names that no save has open.
// Empty when there is none.
std::u16string keptTextOf (const std::u16string& target)
{
	size_t separator = target.rfind (u'\\');
	if (separator == std::u16string::npos || separator + 1 == target.size ())
		return {};
	std::u16string folder = target.substr (0, separator + 1), leaf = target.substr (separator + 1);
	if (leaf.find_first_of (u"*?") != std::u16string::npos)
		return {};
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (asWCHAR ((folder + leaf + kTemporaryMark + u"*").c_str ()), &found);
	if (search == INVALID_HANDLE_VALUE)
		return {};
	std::u16string newest;
	int64 newestTime = -1;
	do
	{
		std::u16string name (asChar16 (found.cFileName));
		if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT) ||
		    !(found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || !isTemporaryNameOf (name, leaf))
			continue;
		// A save that still writes its temporary shares nothing of it.
		HANDLE open = CreateFileW (asWCHAR ((folder + name).c_str ()), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
		                           nullptr);
		if (open == INVALID_HANDLE_VALUE)
			continue;
		CloseHandle (open);
		int64 time = static_cast<int64> ((static_cast<uint64> (found.ftLastWriteTime.dwHighDateTime) << 32) |
		                                 found.ftLastWriteTime.dwLowDateTime);
		if (time > newestTime)
		{
			newestTime = time;
			newest = folder + name;
		}
	} while (FindNextFileW (search, &found));
	FindClose (search);
	return newest;
}

// Moves the written temporary into target's place. Over an old file: with
// ReplaceFileW, which keeps the old file's permissions, owner and attributes,
// or for a file that stays the user's alone in one rename over it. To a name
// that is free only when nothing is there (onlyWhereFree, or no old file), so
// that a file that appeared meanwhile is never overwritten.
Placed moveIntoPlace (const FNPath& temporary, const FPath& path, Placing placing, DWORD& error)
{
	FNPath target;
	if (!saveTargetOf (path, target))
	{
		error = ERROR_INVALID_NAME;
		return Placed::no;
	}
	std::u16string from = nativeTextOf (temporary), to = nativeTextOf (target);
	if (from.empty () || to.empty ())
	{
		error = ERROR_INVALID_NAME;
		return Placed::no;
	}
	DWORD before = GetFileAttributesW (asWCHAR (to.c_str ()));
	Placed placed = Placed::no;
	if (placing == Placing::onlyWhereFree || before == INVALID_FILE_ATTRIBUTES)
	{
		// The rename is the one step in which the target changes, written
		// through to the disk.
		if (moveWhileHeld (from, to, MOVEFILE_WRITE_THROUGH, error))
			placed = Placed::yes;
	}
	else
		placed = replaceOldFile (from, to, before, placing, error);
	// Once the target holds the newest text, what crashed saves left is of no use.
	if (placed == Placed::yes)
		removeLeftTemporaries (to);
	return placed;
}

bool finishWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written, Placing placing,
                        int32* systemError, FNPath* keptText = nullptr)
{
	if (keptText)
		*keptText = FNPath (FPath::kFile);
	if (!stream)
		return false;
	int32 writeError = 0;
	written = closeWrittenFile (stream, &writeError) && written;
	DWORD error = static_cast<DWORD> (writeError);
	Placed placed = written ? moveIntoPlace (temporary, path, placing, error) : Placed::no;
	if (placed == Placed::yes)
		return true;
	if (systemError)
		*systemError = static_cast<int32> (error);
	if (placed == Placed::keptAside)
	{
		// The only copy of the new text: never deleted.
		if (keptText)
			*keptText = temporary;
		return false;
	}
	// Deleted by its own name: a failed move leaves it where it was.
	DeleteFileW (asWCHAR (nativeTextOf (temporary).c_str ()));
	return false;
}

bool hasStreamError (FStream* stream)
{
	return stream->isKindOf (FFileStream::classID (), true) && static_cast<FFileStream*> (stream)->hasError ();
}

} // namespace

#ifdef _WIN32
void watchSaveStepsForTests (SaveStepWatch watch, void* data)
{
	stepWatch = watch;
	stepWatchData = data;
}

void forceSavePathsForTests (const SaveForcing& forcing)
{
	forced = forcing;
}
#endif

bool isSaveTemporary (FPath* entry)
{
	return entry && entry->isFile () && leafLengthOf (pathtext::of (entry->getName ())) != std::u16string::npos;
}

FStream* createFileBeside (const FPath& path, FNPath& temporary, int32* systemError, bool ownerOnly)
{
	FNPath target;
	if (!saveTargetOf (path, target) || !nativeFileSystem->createFolder (&target))
		return nullptr;
	std::u16string targetText = nativeTextOf (target);
	if (targetText.empty ())
		return nullptr;
	// A text that a replace stopped half way kept is never lost to this save:
	// it takes its name back first, and this save replaces it as any file.
	restoreKeptText (target);
	// The text that replaces a file is the user's alone until it takes the
	// file's place and its rights: a file readable by the user only is never
	// readable by others through its temporary, nor through one a crash left.
	DWORD before = GetFileAttributesW (asWCHAR (targetText.c_str ()));
	bool replacing = before != INVALID_FILE_ATTRIBUTES;
	bool restricted = ownerOnly || replacing;
	// The new text of an encrypted file is never in clear on the disk, nor
	// that of a compressed one uncompressed: the temporary is made so before
	// its first byte (no attribute the rename or a later call gives does it).
	DWORD encrypted = replacing ? before & FILE_ATTRIBUTE_ENCRYPTED : 0;
	bool compressed = replacing && (before & FILE_ATTRIBUTE_COMPRESSED);
	PSECURITY_DESCRIPTOR descriptor = restricted ? makeUserOnlyDescriptor () : nullptr;
	if (restricted && !descriptor)
		return nullptr;
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = INVALID_HANDLE_VALUE;
	DWORD error = NO_ERROR;
	// A new file under a name nobody has: whatever stands under a name, a
	// file or a link planted there, is left alone and the next name tried.
	std::u16string leaf = pathtext::of (target.getName ());
	for (int32 number = 0; number < kTemporaryNames && handle == INVALID_HANDLE_VALUE; number++)
	{
		temporary = target;
		temporary.setName (temporaryName (leaf, number).c_str ());
		std::u16string text = nativeTextOf (temporary);
		if (text.empty ())
			break;
		// Compression is set through a handle that reads and writes the data.
		handle = CreateFileW (asWCHAR (text.c_str ()), GENERIC_WRITE | (compressed ? GENERIC_READ : 0), 0,
		                      restricted ? &security : nullptr, CREATE_NEW, encrypted, nullptr);
		error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
		if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
			break;
	}
	if (descriptor)
		LocalFree (descriptor);
	if (handle != INVALID_HANDLE_VALUE && compressed)
	{
		// Refused, the text is saved all the same: it only takes more room.
		USHORT format = COMPRESSION_FORMAT_DEFAULT;
		DWORD returned = 0;
		DeviceIoControl (handle, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr);
	}
	TRefHolder<FNPath> own (ownCopy (temporary), false);
	TRefHolder<FFileStream> stream (own ? new (std::nothrow) FFileStream (kOpenWrite) : nullptr, false);
	if (handle == INVALID_HANDLE_VALUE || !stream)
	{
		if (handle != INVALID_HANDLE_VALUE)
		{
			CloseHandle (handle);
			DeleteFileW (asWCHAR (nativeTextOf (temporary).c_str ()));
		}
		if (systemError && error != NO_ERROR)
			*systemError = static_cast<int32> (error);
		return nullptr;
	}
	stream->setPath (own);
	stream->setFileType (target.getFileType ());
	stream->setHandle (handle);
	return stream.detach ();
}

bool closeWrittenFile (FStream* stream, int32* systemError)
{
	if (!stream)
		return false;
	stream->flush ();
	bool sound = !hasStreamError (stream);
	int32 error = sound ? 0 : static_cast<FFileStream*> (stream)->getError (true);
	if (stream->isKindOf (FFileStream::classID (), true))
	{
		// Closed here, where its answer is seen: a file system may report a
		// failed write only when the file is closed.
		auto* file = static_cast<FFileStream*> (stream);
		if (file->isOpen ())
		{
			if (!CloseHandle (file->getHandle ()))
			{
				if (sound)
					error = static_cast<int32> (GetLastError ());
				sound = false;
			}
			file->setHandle (nullptr);
		}
	}
	nativeFileSystem->closeStream (stream);
	if (!sound && systemError)
		*systemError = error;
	return sound;
}

bool replaceWithWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written, int32* systemError)
{
	return finishWrittenFile (stream, temporary, path, written, Placing::keepingRights, systemError);
}

bool placeWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written, int32* systemError)
{
	return finishWrittenFile (stream, temporary, path, written, Placing::onlyWhereFree, systemError);
}

bool replaceFile (const FNPath& temporary, const FPath& path, bool ownerOnly, int32* systemError)
{
	DWORD error = NO_ERROR;
	Placed placed = moveIntoPlace (temporary, path, ownerOnly ? Placing::ownerOnly : Placing::keepingRights, error);
	if (placed != Placed::yes && systemError)
		*systemError = static_cast<int32> (error);
	return placed == Placed::yes;
}

bool canCreateFileBeside (const FPath& path, int32* systemError)
{
	if (!nativeFileSystem)
		return false;
	FNPath temporary;
	FStream* stream = createFileBeside (path, temporary, systemError, true);
	if (!stream)
		return false;
	bool closed = closeWrittenFile (stream, systemError);
	DeleteFileW (asWCHAR (nativeTextOf (temporary).c_str ()));
	return closed;
}

bool writeFileSafely (const FPath& path, bool ownerOnly, SafeFileWriter writer, void* data, FNPath* keptText,
                      int32* systemError)
{
	if (keptText)
		*keptText = FNPath (FPath::kFile);
	if (!writer || !nativeFileSystem)
		return false;
	FNPath temporary;
	FStream* stream = createFileBeside (path, temporary, systemError, ownerOnly);
	if (!stream)
		return false;
	bool written = writer (stream, data);
	return finishWrittenFile (stream, temporary, path, written, ownerOnly ? Placing::ownerOnly : Placing::keepingRights,
	                          systemError, keptText);
}

bool restoreKeptText (const FPath& path)
{
	FNPath target;
	if (!nativeFileSystem || !saveTargetOf (path, target))
		return false;
	std::u16string to = nativeTextOf (target);
	if (to.empty () || entryExists (to))
		return false;
	std::u16string kept = keptTextOf (to);
	DWORD error = NO_ERROR;
	// Only to a free name: a file saved there meanwhile is newer.
	if (kept.empty () || !moveWhileHeld (kept, to, MOVEFILE_WRITE_THROUGH, error))
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (to.c_str ()));
	if (attributes != INVALID_FILE_ATTRIBUTES)
		SetFileAttributesW (asWCHAR (to.c_str ()), attributes & ~FILE_ATTRIBUTE_READONLY);
	return true;
}

void removeSaveTemporaries (const FPath& path)
{
	FNPath target;
	if (!nativeFileSystem || !saveTargetOf (path, target))
		return;
	std::u16string text = nativeTextOf (target);
	size_t separator = text.rfind (u'\\');
	if (text.empty () || separator == std::u16string::npos || separator + 1 == text.size ())
		return;
	std::u16string folder = text.substr (0, separator + 1), leaf = text.substr (separator + 1);
	if (leaf.find_first_of (u"*?") != std::u16string::npos)
		return;
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (asWCHAR ((folder + leaf + kTemporaryMark + u"*").c_str ()), &found);
	if (search == INVALID_HANDLE_VALUE)
		return;
	do
	{
		// A kept text is the only copy of a newer text: the safe save restores it.
		std::u16string name (asChar16 (found.cFileName));
		if (!(found.dwFileAttributes &
		      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) &&
		    isTemporaryNameOf (name, leaf))
			DeleteFileW (asWCHAR ((folder + name).c_str ()));
	} while (FindNextFileW (search, &found));
	FindClose (search);
}

//------------------------------------------------------------------------------
namespace {

// A file of the user's alone, opened or made under its name; a link planted
// there is refused, never followed.
HANDLE openOwnFile (const FPath& path, DWORD& error)
{
	FNPath own;
	error = ERROR_INVALID_NAME;
	String full;
	if (!nativeFileSystem || !path.getFullPath (full) || full.isEmpty ())
		return INVALID_HANDLE_VALUE;
	own = FNPath (full.text16 (), FPath::kFile);
	std::u16string text = nativeTextOf (own);
	if (text.empty ())
		return INVALID_HANDLE_VALUE;
	DWORD attributes = GetFileAttributesW (asWCHAR (text.c_str ()));
	if (attributes != INVALID_FILE_ATTRIBUTES &&
	    (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
	{
		error = ERROR_ACCESS_DENIED;
		return INVALID_HANDLE_VALUE;
	}
	PSECURITY_DESCRIPTOR descriptor = makeUserOnlyDescriptor ();
	if (!descriptor)
	{
		error = ERROR_ACCESS_DENIED;
		return INVALID_HANDLE_VALUE;
	}
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = CreateFileW (asWCHAR (text.c_str ()), GENERIC_READ | GENERIC_WRITE,
	                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security, OPEN_ALWAYS,
	                             FILE_ATTRIBUTE_NORMAL, nullptr);
	error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
	LocalFree (descriptor);
	return handle;
}

} // namespace

void* openLockFile (const FPath& path, int32* systemError)
{
	DWORD error = NO_ERROR;
	HANDLE handle = openOwnFile (path, error);
	if (handle == INVALID_HANDLE_VALUE && systemError)
		*systemError = static_cast<int32> (error);
	return handle;
}

bool appendToFile (const FPath& path, const void* bytes, int32 size, int32* systemError)
{
	DWORD error = NO_ERROR;
	HANDLE handle = openOwnFile (path, error);
	bool written = handle != INVALID_HANDLE_VALUE && size >= 0;
	LARGE_INTEGER none {};
	written = written && SetFilePointerEx (handle, none, nullptr, FILE_END);
	DWORD moved = 0;
	written = written && (size == 0 || (WriteFile (handle, bytes, static_cast<DWORD> (size), &moved, nullptr) &&
	                                    moved == static_cast<DWORD> (size)));
	written = written && FlushFileBuffers (handle);
	if (!written && handle != INVALID_HANDLE_VALUE)
		error = GetLastError ();
	if (handle != INVALID_HANDLE_VALUE && !CloseHandle (handle) && written)
	{
		written = false;
		error = GetLastError ();
	}
	if (!written && systemError)
		*systemError = static_cast<int32> (error);
	return written;
}

//------------------------------------------------------------------------------
FStream* createFreshFile (FNPath* path, int32 mode, int32* systemError)
{
	if (!path)
		return nullptr;
	std::u16string text = nativeTextOf (*path);
	TRefHolder<FFileStream> stream (text.empty () ? nullptr : new (std::nothrow) FFileStream (mode), false);
	if (!stream)
		return nullptr;
	auto fail = [systemError] (DWORD error) -> FStream* {
		if (systemError)
			*systemError = static_cast<int32> (error);
		return nullptr;
	};
	LPCWSTR name = asWCHAR (text.c_str ());
	DWORD attributes = GetFileAttributesW (name);
	if (attributes != INVALID_FILE_ATTRIBUTES)
	{
		if (attributes & FILE_ATTRIBUTE_DIRECTORY)
			return fail (ERROR_ACCESS_DENIED);
		// A link goes itself: what it leads to is never touched, nor made writable.
		if (!DeleteFileW (name))
		{
			DWORD error = GetLastError ();
			bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
			if (!readOnly || !(mode & kOpenWrite) || !(mode & kOpenForceWritable) ||
			    !SetFileAttributesW (name, attributes & ~FILE_ATTRIBUTE_READONLY) || !DeleteFileW (name))
				return fail (error);
		}
	}
	DWORD access = 0, share = 0;
	if (mode & kOpenRead)
		access |= GENERIC_READ;
	if (mode & kOpenWrite)
		access |= GENERIC_WRITE;
	if (mode & kOpenShareRead)
		share |= FILE_SHARE_READ;
	if (mode & kOpenShareWrite)
		share |= FILE_SHARE_WRITE;
	// Whatever appeared under the name since it was cleared fails the call.
	HANDLE handle = CreateFileW (name, access, share, nullptr, CREATE_NEW, 0, nullptr);
	if (handle == INVALID_HANDLE_VALUE)
		return fail (GetLastError ());
	stream->setPath (path);
	stream->setFileType (path->getFileType ());
	stream->setHandle (handle);
	return stream.detach ();
}

void* openFileForReading (const char16* path, ReadAccess access, uint32 flags)
{
	// Hints alone: another flag may write (FILE_FLAG_DELETE_ON_CLOSE takes
	// the right to delete).
	constexpr uint32 kHints = FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_BACKUP_SEMANTICS;
	if (!path || (flags & ~kHints))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return INVALID_HANDLE_VALUE;
	}
	DWORD rights = access == ReadAccess::data ? GENERIC_READ : access == ReadAccess::attributes ? FILE_READ_ATTRIBUTES : 0;
	return CreateFileW (asWCHAR (path), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
	                    OPEN_EXISTING, flags, nullptr);
}
