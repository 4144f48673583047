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
#include <sddl.h>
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

// A name in the program's folder that the test of its writing stands beside.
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

// The program's own folder (the maker's, then the program's settings name)
// in the user's local application data: a roaming folder may lie on a share
// that is offline. Empty when no such folder is known.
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

// Whether the program's own folder takes new files: the state written after
// an upload goes there, and a run that could not write it would send again
// what it sent. Made when missing.
bool stateFolderUsable (const String& folder)
{
	if (folder.isEmpty () || !makeOwnFolder (folder))
		return false;
	FNPath beside (folder.text16 (), FPath::kFolder);
	beside.descend (kClaimsFileName, FPath::kFile);
	return canCreateFileBeside (beside);
}

// The user's SID as text, which puts the user's claims apart from another
// user's of the same file; empty when the token does not tell it.
void userText (String& text)
{
	text.assign (u"");
	HANDLE token = nullptr;
	if (!OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token))
		return;
	DWORD size = 0;
	GetTokenInformation (token, TokenUser, nullptr, 0, &size);
	char8* block = size ? new (std::nothrow) char8[size] : nullptr;
	LPWSTR sid = nullptr;
	if (block && GetTokenInformation (token, TokenUser, block, size, &size))
		ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (block)->User.Sid, &sid);
	delete[] block;
	CloseHandle (token);
	if (!sid)
		return;
	text.assign (asChar16 (sid));
	LocalFree (sid);
}

// A claim is a named object of the machine's name space, named by the user
// and the file's volume and index: every instance of the program on this
// machine meets it, whatever folders its session gives it, and it goes with
// the handle or the process. The request file itself is never held open for
// it, so the audio program may rewrite, replace or delete the file at will.
// kClaimed (object set), kClaimedElsewhere or kNotLockable.
int32 takeClaimObject (const RequestIdentity& file, HANDLE& object)
{
	object = nullptr;
	static String user;  // GUI thread only
	if (user.isEmpty ())
		userText (user);
	if (user.isEmpty ())
		return RequestClaims::kNotLockable;
	char8 place[48];
	snprintf (place, sizeof (place), " %x-%llx", static_cast<unsigned> (file.volume),
	          static_cast<unsigned long long> (file.index));
	String name (u"Global\\Zelmorith Trackloft claim ");
	name.append (user);
	name.append (String (place));
	HANDLE made = CreateMutexW (nullptr, FALSE, asWCHAR (name.text16 ()));
	if (!made)
		return RequestClaims::kNotLockable;  // a name another account made, that this one may not open
	if (GetLastError () == ERROR_ALREADY_EXISTS)
	{
		CloseHandle (made);
		return RequestClaims::kClaimedElsewhere;
	}
	object = made;
	return RequestClaims::kClaimed;
}

constexpr int64 kMaxRequestBytes = RequestBytes::kMaxSize;

} // namespace

bool RequestBytes::readFrom (void* handle)
{
	delete[] data;
	data = nullptr;
	size = 0;
	read = false;
	tooLarge = false;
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
		{
			tooLarge = true;
			break;
		}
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
	// Nothing to keep: no file holds the claims, and nobody deletes a named
	// object while its handle is open.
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
	String folder;
	claimsFolderText (folder);
	if (!stateFolderUsable (folder))
		return kFolderNotUsable;
	HANDLE object = nullptr;
	int32 taken = takeClaimObject (file, object);
	if (taken != kClaimed)
		return taken;
	claims.push_back ({file, object, 1});
	return kClaimed;
}

int32 RequestClaims::claim (FNPath* path, RequestIdentity* identity, RequestBytes* bytes)
{
	if (identity)
		*identity = {};
	void* handle = nullptr;
	RequestIdentity file;
	int32 opened = openToClaim (path, handle, file);
	if (opened != kClaimed)
		return opened;
	int32 held = hold (file);
	if (held != kClaimed)
	{
		CloseHandle (static_cast<HANDLE> (handle));
		return held;
	}
	RequestBytes own;
	RequestBytes& read = bytes ? *bytes : own;
	if (!readClaimed (handle, file, read))
	{
		release (file);
		return read.isTooLarge () ? kTooLarge : kNotClaimable;
	}
	if (identity)
		*identity = file;
	return kClaimed;
}

int32 RequestClaims::openToClaim (FNPath* path, void*& handle, RequestIdentity& file)
{
	handle = nullptr;
	file = {};
	if (!path)
		return kNotClaimable;
	int32 looked = look (path);
	if (looked != kClaimed)
		return looked;
	int32 opened = kNotClaimable;
	HANDLE open = openRequest (path, opened);
	if (open == INVALID_HANDLE_VALUE)
		return opened;
	// A file that cannot be told apart from others cannot be known again.
	if (!fileOf (open, file))
	{
		CloseHandle (open);
		file = {};
		return kNotLockable;
	}
	handle = open;
	return kClaimed;
}

bool RequestClaims::readClaimed (void*& handle, RequestIdentity& file, RequestBytes& bytes)
{
	// Read once, through the handle the claim was made with: what is read
	// is the file that is claimed, and the name is free again at once.
	bool made = bytes.readFrom (handle) && digestOf (bytes, file.digest);
	CloseHandle (static_cast<HANDLE> (handle));
	handle = nullptr;
	return made;
}

void RequestClaims::release (const RequestIdentity& file)
{
	for (auto it = claims.begin (); it != claims.end (); ++it)
		if (it->file.isSameFile (file))
		{
			if (--it->count > 0)
				return;
			// The claim goes with its handle.
			CloseHandle (static_cast<HANDLE> (it->object));
			claims.erase (it);
			return;
		}
}

void RequestClaims::releaseAll ()
{
	for (Claim& claim : claims)
		CloseHandle (static_cast<HANDLE> (claim.object));
	claims.clear ();
}
