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

#include <ctime>
#include <new>
#include <string>

namespace {

constexpr int32 kTemporaryNames = 100;
constexpr char16 kTemporaryMark[] = u".~tmp-";
constexpr size_t kTemporaryMarkLength = 6;
// A temporary nothing wrote for this long is no save's that still runs.
constexpr int64 kLeftoverSeconds = 60 * 60;
// Tries of a replace that another program (a virus scanner, an indexer)
// may hold up for a moment, and the pause before each further one.
constexpr int32 kPlaceAttempts = 3;
constexpr DWORD kPlacePause = 50;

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

// Full access for the user this process runs as and for the system, nobody
// else, nothing inherited. The user is named by SID, not as the file's owner:
// an elevated run's files belong to the administrators, and the user's next
// normal run must still read and replace them. Null when the process's user
// cannot be found; freed with LocalFree.
PSECURITY_DESCRIPTOR makeUserOnlyDescriptor ()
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
// a newer text, and only what is provably theirs and done: plain files of its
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
			DeleteFileW (asWCHAR ((folder + name).c_str ()));
	} while (FindNextFileW (search, &found));
	FindClose (search);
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

// Retried when another program holds a file up for a moment.
bool mayPass (DWORD error)
{
	return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
	       error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
}

// ReplaceFileW with a backup name, so that a replace that stops half way
// leaves the old file under that name rather than nowhere. When the old file
// is gone and the new one could not take its name, the new one is moved again
// and, failing that, the old one put back; the new one is then kept.
Placed replaceKeepingRights (const std::u16string& from, const std::u16string& to, DWORD marks)
{
	std::u16string backup = reserveNameBeside (to);
	LPCWSTR backupText = backup.empty () ? nullptr : asWCHAR (backup.c_str ());
	bool targetGone = false;
	for (int32 attempt = 0; attempt < kPlaceAttempts; attempt++)
	{
		if (attempt > 0)
			Sleep (kPlacePause * static_cast<DWORD> (attempt));
		if (ReplaceFileW (asWCHAR (to.c_str ()), asWCHAR (from.c_str ()), backupText, 0, nullptr, nullptr))
		{
			keepMarks (to, marks);
			if (!backup.empty ())
				DeleteFileW (backupText);
			return Placed::yes;
		}
		DWORD error = GetLastError ();
		targetGone = !entryExists (to);
		if (targetGone || !mayPass (error))
			break;
	}
	if (!targetGone)
	{
		// The old file stands: what is under the backup name is no copy of it.
		if (!backup.empty ())
			DeleteFileW (backupText);
		return Placed::no;
	}
	if (entryExists (from))
		for (int32 attempt = 0; attempt < kPlaceAttempts; attempt++)
		{
			if (attempt > 0)
				Sleep (kPlacePause * static_cast<DWORD> (attempt));
			if (MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH))
			{
				keepMarks (to, marks);
				if (!backup.empty ())
					DeleteFileW (backupText);
				return Placed::yes;
			}
		}
	// The new file cannot take the name: the old one goes back to it, so that
	// the name still holds the document, and the new one stays where it is.
	if (!backup.empty () && entryExists (backup))
		MoveFileExW (backupText, asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH);
	return !entryExists (to) && entryExists (from) ? Placed::keptAside : Placed::no;
}

// Puts the written file over the old one at to, whose attributes were before.
Placed replaceOldFile (const std::u16string& from, const std::u16string& to, DWORD before, Placing placing)
{
	// A file in use that may not be deleted cannot be replaced: nothing is
	// begun (Wine's ReplaceFileW leaves a file of its own behind then).
	HANDLE probe = CreateFileW (asWCHAR (to.c_str ()), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                            nullptr, OPEN_EXISTING, 0, nullptr);
	if (probe == INVALID_HANDLE_VALUE)
		return Placed::no;
	CloseHandle (probe);
	// A file the user made read-only is not replaced (not every Win32's
	// rename refuses it).
	if (before & FILE_ATTRIBUTE_READONLY)
		return Placed::no;
	DWORD marks = before & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
	if (placing == Placing::keepingRights)
		return replaceKeepingRights (from, to, marks);
	if (!MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
		return Placed::no;
	keepMarks (to, marks);
	return Placed::yes;
}

// Moves the written temporary into target's place. Over an old file: with
// ReplaceFileW, which keeps the old file's permissions, owner and attributes,
// or for a file that stays the user's alone in one rename over it. To a name
// that is free only when nothing is there (onlyWhereFree, or no old file), so
// that a file that appeared meanwhile is never overwritten.
Placed moveIntoPlace (const FNPath& temporary, const FPath& path, Placing placing)
{
	FNPath target;
	if (!saveTargetOf (path, target))
		return Placed::no;
	std::u16string from = nativeTextOf (temporary), to = nativeTextOf (target);
	if (from.empty () || to.empty ())
		return Placed::no;
	DWORD before = GetFileAttributesW (asWCHAR (to.c_str ()));
	Placed placed = Placed::no;
	if (placing == Placing::onlyWhereFree || before == INVALID_FILE_ATTRIBUTES)
	{
		// The rename is the one step in which the target changes, written
		// through to the disk.
		if (MoveFileExW (asWCHAR (from.c_str ()), asWCHAR (to.c_str ()), MOVEFILE_WRITE_THROUGH))
			placed = Placed::yes;
	}
	else
		placed = replaceOldFile (from, to, before, placing);
	// Once the target holds the newest text, what crashed saves left is of no use.
	if (placed == Placed::yes)
		removeLeftTemporaries (to);
	return placed;
}

bool finishWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written, Placing placing,
                        FNPath* keptText = nullptr)
{
	if (keptText)
		*keptText = FNPath (FPath::kFile);
	if (!stream)
		return false;
	written = closeWrittenFile (stream) && written;
	Placed placed = written ? moveIntoPlace (temporary, path, placing) : Placed::no;
	if (placed == Placed::yes)
		return true;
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
	// The text that replaces a file is the user's alone until it takes the
	// file's place and its rights: a file readable by the user only is never
	// readable by others through its temporary, nor through one a crash left.
	bool replacing = entryExists (targetText);
	bool restricted = ownerOnly || replacing;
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
		handle = CreateFileW (asWCHAR (text.c_str ()), GENERIC_WRITE, 0, restricted ? &security : nullptr, CREATE_NEW, 0,
		                      nullptr);
		error = handle == INVALID_HANDLE_VALUE ? GetLastError () : NO_ERROR;
		if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
			break;
	}
	if (descriptor)
		LocalFree (descriptor);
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

bool closeWrittenFile (FStream* stream)
{
	if (!stream)
		return false;
	stream->flush ();
	bool sound = !hasStreamError (stream);
	if (stream->isKindOf (FFileStream::classID (), true))
	{
		// Closed here, where its answer is seen: a file system may report a
		// failed write only when the file is closed.
		auto* file = static_cast<FFileStream*> (stream);
		if (file->isOpen ())
		{
			if (!CloseHandle (file->getHandle ()))
				sound = false;
			file->setHandle (nullptr);
		}
	}
	nativeFileSystem->closeStream (stream);
	return sound;
}

bool replaceWithWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written)
{
	return finishWrittenFile (stream, temporary, path, written, Placing::keepingRights);
}

bool placeWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written)
{
	return finishWrittenFile (stream, temporary, path, written, Placing::onlyWhereFree);
}

bool replaceFile (const FNPath& temporary, const FPath& path, bool ownerOnly)
{
	return moveIntoPlace (temporary, path, ownerOnly ? Placing::ownerOnly : Placing::keepingRights) == Placed::yes;
}

bool writeFileSafely (const FPath& path, bool ownerOnly, SafeFileWriter writer, void* data, FNPath* keptText)
{
	if (keptText)
		*keptText = FNPath (FPath::kFile);
	if (!writer || !nativeFileSystem)
		return false;
	FNPath temporary;
	FStream* stream = createFileBeside (path, temporary, nullptr, ownerOnly);
	if (!stream)
		return false;
	bool written = writer (stream, data);
	return finishWrittenFile (stream, temporary, path, written, ownerOnly ? Placing::ownerOnly : Placing::keepingRights,
	                          keptText);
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
