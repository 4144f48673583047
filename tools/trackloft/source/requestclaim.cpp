#include "requestclaim.h"

#include "sentnote.h"
#include "tracklofttexts.h"

#include "base/fwidechar.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace TrackloftTexts {
FTranslatedString claimsFolderNotWritable (
    "Zelmorith Trackloft cannot write in its own folder \"%s\". Please make sure that the folder belongs to you and is "
    "not read-only, and that its disk has free space; then export again.");
} // namespace TrackloftTexts

namespace {

constexpr const char16* kClaimsFileName = u"Zelmorith Trackloft Claims";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openExisting (const char16* text, DWORD access)
{
	return CreateFileW (asWCHAR (text), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool fileOf (HANDLE handle, RequestIdentity& identity)
{
	identity = {};
	BY_HANDLE_FILE_INFORMATION information {};
	if (!GetFileInformationByHandle (handle, &information))
		return false;
	identity.volume = information.dwVolumeSerialNumber;
	identity.index = (static_cast<uint64> (information.nFileIndexHigh) << 32) | information.nFileIndexLow;
	identity.known = true;
	return true;
}

bool digestOf (const RequestBytes& bytes, String& digest)
{
	SentNote::Digest made;
	made.add (bytes.getData (), bytes.getSize ());
	return made.finish (digest);
}

// A request file, open for reading and known to be a file: never a pipe or
// a device, whose open or read could wait.
HANDLE openRequest (FNPath* path, int32& result)
{
	char16 text[FNPath::kMaxPath] = {};
	if (path)
		path->getNativePath (text);
	result = RequestClaims::kNotClaimable;
	if (!text[0])
		return INVALID_HANDLE_VALUE;
	HANDLE handle = openExisting (text, GENERIC_READ);
	if (handle == INVALID_HANDLE_VALUE)
		return INVALID_HANDLE_VALUE;
	if (GetFileType (handle) != FILE_TYPE_DISK)
	{
		CloseHandle (handle);
		result = RequestClaims::kNotRegular;
		return INVALID_HANDLE_VALUE;
	}
	result = RequestClaims::kClaimed;
	return handle;
}

// Where a file's claim lies in the claims file: one byte, placed by its
// volume and index, far from any other file's.
void placeOf (const RequestIdentity& file, OVERLAPPED& range)
{
	uint64 mixed = file.index ^ (static_cast<uint64> (file.volume) * 0x9E3779B97F4A7C15ull);
	mixed ^= mixed >> 31;
	mixed *= 0xBF58476D1CE4E5B9ull;
	mixed ^= mixed >> 29;
	mixed &= 0x3FFFFFFFFFFFFFFFull;
	range = {};
	range.Offset = static_cast<DWORD> (mixed);
	range.OffsetHigh = static_cast<DWORD> (mixed >> 32);
}


// The folder of the claims file: the program's folder (the maker's, then the
// program's settings name) in the user's local application data. A claim is
// a lock of this machine: a roaming folder may lie on a share that is
// offline, and locks there do not meet those of the user's other machines
// anyway. Empty when no such folder is known.
void claimsFolderText (String& folder)
{
	folder.assign (u"");
	if (FNPath* local = UController::readShellFolder (u"Local AppData"))
	{
		local->getFullPath (folder);
		local->release ();
	}
	if (folder.isEmpty ())
	{
		char16 known[FNPath::kMaxPath] = {};
		if (SHGetSpecialFolderPathW (nullptr, asWCHAR (known), CSIDL_LOCAL_APPDATA, TRUE) && known[0])
			folder.assign (known);
	}
	if (folder.isEmpty ())
		return;
	String name;
	UApplication::getSettingsFolderName (name);
	if (nativeFileSystem)
		nativeFileSystem->makeValidName (name, 0, true);
	for (const char16* part : {UController::getMakerFolderName ().text16 (), name.text16 ()})
	{
		if (!part || !*part)
			continue;
		int32 length = folder.length ();
		if (length == 0 || folder.text16 ()[length - 1] != u'\\')
			folder.append (u"\\");
		folder.append (part);
	}
}

// The claims file's path in native form; empty when no folder is known.
void claimsFilePath (const String& folder, char16 (&text)[FNPath::kMaxPath])
{
	text[0] = 0;
	if (folder.isEmpty ())
		return;
	FNPath path (folder.text16 (), FPath::kFolder);
	path.descend (kClaimsFileName, FPath::kFile);
	path.getNativePath (text);
}

// A folder of the user's, made when missing, with the folders above it.
bool makeOwnFolder (const String& folder)
{
	char16 text[FNPath::kMaxPath] = {};
	FNPath path (folder.text16 (), FPath::kFolder);
	path.getNativePath (text);
	if (!text[0])
		return false;
	DWORD attributes = GetFileAttributesW (asWCHAR (text));
	if (attributes != INVALID_FILE_ATTRIBUTES)
		return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	FNPath above (path);
	String aboveText;
	if (above.ascend ())
		above.getFullPath (aboveText);
	if (!aboveText.isEmpty () && aboveText != folder && !makeOwnFolder (aboveText))
		return false;
	// The folder takes the rights of the user's profile, as the settings
	// folder does (a file's user-only descriptor would leave a folder that
	// cannot be entered).
	return CreateDirectoryW (asWCHAR (text), nullptr) || GetLastError () == ERROR_ALREADY_EXISTS;
}

// The claims file, made the user's alone when missing; nothing is ever
// written into it, only locked. It is opened without FILE_SHARE_DELETE, so
// that on Windows nobody deletes or renames it while a claim is held (a new
// one under the name would hold none of the claims of this one).
HANDLE openClaimsFile ()
{
	String folder;
	claimsFolderText (folder);
	if (folder.isEmpty () || !makeOwnFolder (folder))
		return INVALID_HANDLE_VALUE;
	char16 text[FNPath::kMaxPath] = {};
	claimsFilePath (folder, text);
	if (!text[0])
		return INVALID_HANDLE_VALUE;
	// A claims file an earlier run left still opens in a folder that takes
	// no new file (made read-only, a share gone read-only): a claims file
	// deleted under its holder could not be made again there, and another
	// instance would meet none of its claims.
	if (!canCreateFileBeside (FNPath (text, FPath::kFile)))
		return INVALID_HANDLE_VALUE;
	PSECURITY_DESCRIPTOR descriptor = makeUserOnlyDescriptor ();
	SECURITY_ATTRIBUTES security {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
	HANDLE handle = CreateFileW (asWCHAR (text), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
	                             descriptor ? &security : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
	if (descriptor)
		LocalFree (descriptor);
	if (handle != INVALID_HANDLE_VALUE && GetFileType (handle) != FILE_TYPE_DISK)
	{
		CloseHandle (handle);
		return INVALID_HANDLE_VALUE;
	}
	return handle;
}

// Whether the claims file's name still names the file open as handle: a file
// deleted (or replaced) under its holder holds locks that nobody who opens
// the name meets.
bool isNamedClaimsFile (HANDLE handle, const char16* text)
{
	if (!text[0])
		return false;
	HANDLE named = openExisting (text, FILE_READ_ATTRIBUTES);
	if (named == INVALID_HANDLE_VALUE)
		return false;
	RequestIdentity held, now;
	bool same = fileOf (handle, held) && fileOf (named, now) && held.isSameFile (now);
	CloseHandle (named);
	return same;
}

// The claims file with the file's place locked in it: kClaimed (lockFile
// set), kClaimedElsewhere, kNotLockable or kFolderNotUsable. A lock taken in a
// file that lost its name meanwhile is given up, and the one under the name
// is taken.
int32 lockInClaimsFile (const RequestIdentity& file, HANDLE& lockFile)
{
	lockFile = INVALID_HANDLE_VALUE;
	OVERLAPPED range;
	placeOf (file, range);
	for (int32 tries = 0; tries < 16; tries++)
	{
		HANDLE handle = openClaimsFile ();
		if (handle == INVALID_HANDLE_VALUE)
			return RequestClaims::kFolderNotUsable;
		if (!LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
		{
			DWORD error = GetLastError ();
			CloseHandle (handle);
			return error == ERROR_LOCK_VIOLATION ? RequestClaims::kClaimedElsewhere : RequestClaims::kNotLockable;
		}
		String folder;
		claimsFolderText (folder);
		char16 text[FNPath::kMaxPath] = {};
		claimsFilePath (folder, text);
		if (isNamedClaimsFile (handle, text))
		{
			lockFile = handle;
			return RequestClaims::kClaimed;
		}
		CloseHandle (handle);
	}
	return RequestClaims::kNotLockable;
}

// A request names its files by path: far below this even at its most
// tracks; what is larger is no request and is not held in memory.
constexpr int64 kMaxRequestBytes = int64 (64) << 20;

} // namespace

bool RequestBytes::readFrom (void* handle)
{
	delete[] data;
	data = nullptr;
	size = 0;
	read = false;
	LARGE_INTEGER start {};
	if (!SetFilePointerEx (static_cast<HANDLE> (handle), start, nullptr, FILE_BEGIN))
		return false;
	int64 capacity = 0;
	// Room for the file as large as it is now and a byte, which tells that it
	// ended there: the bytes are held once, not grown into a block of twice
	// their size through a copy of them.
	LARGE_INTEGER length {};
	int64 first = 16384;
	if (GetFileSizeEx (static_cast<HANDLE> (handle), &length) && length.QuadPart > 0)
		first = std::min<int64> (length.QuadPart + 1, kMaxRequestBytes + 1);
	for (;;)
	{
		if (size == capacity)
		{
			// One byte past the bound tells a file that is too large.
			int64 grown = std::min<int64> (capacity ? capacity * 2 : first, kMaxRequestBytes + 1);
			char8* larger = grown > capacity ? new (std::nothrow) char8[static_cast<size_t> (grown)] : nullptr;
			if (!larger)
				break;
			if (size)
				memcpy (larger, data, static_cast<size_t> (size));
			delete[] data;
			data = larger;
			capacity = grown;
		}
		DWORD chunk = static_cast<DWORD> (std::min<int64> (capacity - size, 1 << 20));
		DWORD got = 0;
		if (!ReadFile (static_cast<HANDLE> (handle), data + size, chunk, &got, nullptr))
			break;
		if (got == 0)
		{
			read = true;
			return true;
		}
		size += got;
		if (size > kMaxRequestBytes)
			break;
	}
	delete[] data;
	data = nullptr;
	size = 0;
	return false;
}

void RequestIdentity::toText (String& text) const
{
	text.assign (u"");
	if (!known || digest.isEmpty ())
		return;
	char8 buffer[48];
	snprintf (buffer, sizeof (buffer), "%x-%llx-", static_cast<unsigned> (volume), static_cast<unsigned long long> (index));
	text.assign (buffer);
	text.append (digest);
}

bool RequestIdentity::fromText (const ConstString& text)
{
	*this = {};
	// The volume and the index in hexadecimal and the digest, joined by "-":
	// "2a-1f3-<64 digits>".
	String wide (text);
	std::u16string_view units (wide.text16 ());
	auto isDigit = [] (char16 c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
	uint64 numbers[2] = {};
	size_t at = 0;
	for (int32 n = 0; n < 2; n++)
	{
		size_t digits = 0;
		for (; at < units.size () && isDigit (units[at]) && digits <= 16; at++, digits++)
		{
			char16 c = units[at];
			numbers[n] = (numbers[n] << 4) | static_cast<uint64> (c <= u'9' ? c - u'0' : c - u'a' + 10);
		}
		if (digits == 0 || digits > 16 || at >= units.size () || units[at] != u'-' || (n == 0 && numbers[0] > 0xFFFFFFFFu))
			return false;
		at++;
	}
	std::u16string_view rest = units.substr (at);
	if (rest.size () != 64)
		return false;
	for (char16 c : rest)
		if (!isDigit (c))
			return false;
	volume = static_cast<uint32> (numbers[0]);
	index = numbers[1];
	digest.assign (std::u16string (rest).c_str ());
	known = true;
	return true;
}

RequestClaims::~RequestClaims ()
{
	releaseAll ();
}

bool RequestClaims::holds (const RequestIdentity& file) const
{
	for (const Claim& claim : claims)
		if (claim.file.isSameFile (file))
			return true;
	return false;
}

int32 RequestClaims::look (FNPath* path)
{
	char16 text[FNPath::kMaxPath] = {};
	if (path)
		path->getNativePath (text);
	if (!text[0])
		return kNotClaimable;
	// Opened for its attributes only: nothing of it is read.
	HANDLE handle = openExisting (text, FILE_READ_ATTRIBUTES);
	if (handle == INVALID_HANDLE_VALUE)
		return kNotClaimable;
	DWORD type = GetFileType (handle);
	CloseHandle (handle);
	return type == FILE_TYPE_DISK ? kClaimed : kNotRegular;
}

bool RequestClaims::identify (FNPath* path, RequestIdentity& identity)
{
	identity = {};
	int32 opened = kNotClaimable;
	HANDLE handle = openRequest (path, opened);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	RequestBytes bytes;
	RequestIdentity now;
	bool known = fileOf (handle, now) && bytes.readFrom (handle) && digestOf (bytes, now.digest);
	CloseHandle (handle);
	if (known)
		identity = now;
	return known;
}

void RequestClaims::getFolderText (String& text)
{
	claimsFolderText (text);
}

void RequestClaims::keepInClaimsFile ()
{
	// A claims file deleted under its holder (a cleaner, the user) is made
	// again with the claims held, before another instance takes one of them.
	// Asked on every idle pass, it opens nothing while the held file has a
	// name: under Wine each handle closed on a file with locks held stays
	// open in the server until they go, and a long run would leave it no
	// file or socket to make. Windows refuses the delete (the file is open
	// without FILE_SHARE_DELETE); POSIX unlinks it, and a file moved over
	// the name unlinks it as well.
	if (claims.empty ())
		return;
	String folder;
	char16 text[FNPath::kMaxPath] = {};
	for (Claim& claim : claims)
	{
		BY_HANDLE_FILE_INFORMATION information {};
		if (GetFileInformationByHandle (static_cast<HANDLE> (claim.lockFile), &information) &&
		    information.nNumberOfLinks > 0)
			continue;
		if (!text[0])
		{
			claimsFolderText (folder);
			claimsFilePath (folder, text);
		}
		if (isNamedClaimsFile (static_cast<HANDLE> (claim.lockFile), text))
			continue;
		HANDLE lockFile = INVALID_HANDLE_VALUE;
		if (lockInClaimsFile (claim.file, lockFile) != kClaimed)
			continue;  // the old lock is all this process has
		CloseHandle (static_cast<HANDLE> (claim.lockFile));
		claim.lockFile = lockFile;
	}
}

int32 RequestClaims::hold (const RequestIdentity& file)
{
	if (!file.known)
		return kNotLockable;
	// The file (not the name) held already: the lock is this process's.
	for (Claim& claim : claims)
		if (claim.file.isSameFile (file))
		{
			claim.count++;
			return kClaimed;
		}
	HANDLE lockFile = INVALID_HANDLE_VALUE;
	int32 locked = lockInClaimsFile (file, lockFile);
	if (locked != kClaimed)
		return locked;
	claims.push_back ({file, lockFile, 1});
	return kClaimed;
}

int32 RequestClaims::claim (FNPath* path, RequestIdentity* identity, RequestBytes* bytes)
{
	if (identity)
		*identity = {};
	if (!path)
		return kNotClaimable;
	int32 looked = look (path);
	if (looked != kClaimed)
		return looked;
	int32 opened = kNotClaimable;
	HANDLE handle = openRequest (path, opened);
	if (handle == INVALID_HANDLE_VALUE)
		return opened;
	// A file that cannot be told apart from others cannot be known again.
	RequestIdentity file;
	if (!fileOf (handle, file))
	{
		CloseHandle (handle);
		return kNotLockable;
	}
	int32 held = hold (file);
	if (held != kClaimed)
	{
		CloseHandle (handle);
		return held;
	}
	// Read once, through the handle the claim was made with: what is read
	// is the file that is claimed, and the name is free again at once.
	RequestBytes own;
	RequestBytes& read = bytes ? *bytes : own;
	bool made = read.readFrom (handle) && digestOf (read, file.digest);
	CloseHandle (handle);
	if (!made)
	{
		release (file);
		return kNotClaimable;
	}
	if (identity)
		*identity = file;
	return kClaimed;
}

void RequestClaims::release (const RequestIdentity& file)
{
	for (auto it = claims.begin (); it != claims.end (); ++it)
		if (it->file.isSameFile (file))
		{
			if (--it->count > 0)
				return;
			// The lock goes with its handle.
			CloseHandle (static_cast<HANDLE> (it->lockFile));
			claims.erase (it);
			return;
		}
}

void RequestClaims::releaseAll ()
{
	for (Claim& claim : claims)
		CloseHandle (static_cast<HANDLE> (claim.lockFile));
	claims.clear ();
}
