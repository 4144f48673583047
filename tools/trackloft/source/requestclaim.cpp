#include "requestclaim.h"

#include "base/fwidechar.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <cstdio>
#include <string_view>

namespace {

// The locked byte: past the end of any request file, so that no read meets it.
constexpr DWORD kClaimOffsetHigh = 0x40000000;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openExisting (const char16* text, DWORD access)
{
	return CreateFileW (asWCHAR (text), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool identityOf (HANDLE handle, RequestIdentity& identity)
{
	identity = {};
	BY_HANDLE_FILE_INFORMATION information {};
	if (!GetFileInformationByHandle (handle, &information))
		return false;
	identity.volume = information.dwVolumeSerialNumber;
	identity.index = (static_cast<uint64> (information.nFileIndexHigh) << 32) | information.nFileIndexLow;
	identity.size = (static_cast<uint64> (information.nFileSizeHigh) << 32) | information.nFileSizeLow;
	identity.lastWrite = (static_cast<uint64> (information.ftLastWriteTime.dwHighDateTime) << 32) |
	                     information.ftLastWriteTime.dwLowDateTime;
	identity.known = true;
	return true;
}

} // namespace

void RequestIdentity::toText (String& text) const
{
	text.assign (u"");
	if (!known || changedWhileRead)
		return;
	char8 buffer[80];
	snprintf (buffer, sizeof (buffer), "%x-%llx-%llx-%llx", static_cast<unsigned> (volume),
	          static_cast<unsigned long long> (index), static_cast<unsigned long long> (size),
	          static_cast<unsigned long long> (lastWrite));
	text.assign (buffer);
}

bool RequestIdentity::fromText (const ConstString& text)
{
	*this = {};
	// Four hexadecimal numbers joined by "-": "2a-1f3-c4-1dc0a9b8e7f6a10".
	String wide (text);
	std::u16string_view units (wide.text16 ());
	uint64 numbers[4] = {};
	size_t at = 0;
	for (int32 n = 0; n < 4; n++)
	{
		size_t digits = 0;
		for (; at < units.size () && digits <= 16; at++, digits++)
		{
			char16 c = units[at];
			int value = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
			if (value < 0)
				break;
			numbers[n] = (numbers[n] << 4) | static_cast<uint64> (value);
		}
		bool ended = n == 3 ? at == units.size () : at < units.size () && units[at] == u'-';
		if (digits == 0 || digits > 16 || !ended || (n == 0 && numbers[0] > 0xFFFFFFFFu))
			return false;
		at++;
	}
	volume = static_cast<uint32> (numbers[0]);
	index = numbers[1];
	size = numbers[2];
	lastWrite = numbers[3];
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
	// Opened for its attributes only: opening a FIFO for reading waits for
	// a writer.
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
	char16 text[FNPath::kMaxPath] = {};
	if (path)
		path->getNativePath (text);
	if (!text[0])
		return false;
	HANDLE handle = openExisting (text, FILE_READ_ATTRIBUTES);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	bool known = GetFileType (handle) == FILE_TYPE_DISK && identityOf (handle, identity);
	CloseHandle (handle);
	if (!known)
		identity = {};
	return known;
}

int32 RequestClaims::claim (FNPath* path, RequestIdentity* identity)
{
	if (identity)
		*identity = {};
	if (!path)
		return kNotClaimable;
	int32 looked = look (path);
	if (looked != kClaimed)
		return looked;
	char16 text[FNPath::kMaxPath] = {};
	path->getNativePath (text);
	HANDLE handle = openExisting (text, GENERIC_READ);
	if (handle == INVALID_HANDLE_VALUE)
		return kNotClaimable;
	// Changed in between: the same test on what is held now.
	if (GetFileType (handle) != FILE_TYPE_DISK)
	{
		CloseHandle (handle);
		return kNotRegular;
	}
	// A file that cannot be told apart from others cannot be known again.
	RequestIdentity file;
	if (!identityOf (handle, file))
	{
		CloseHandle (handle);
		return kNotLockable;
	}
	if (identity)
		*identity = file;
	// The file (not the name) held already: the lock is this process's.
	for (Claim& claim : claims)
		if (claim.file.isSameFile (file))
		{
			CloseHandle (handle);
			claim.count++;
			return kClaimed;
		}
	OVERLAPPED range {};
	range.OffsetHigh = kClaimOffsetHigh;
	if (!LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
	{
		DWORD error = GetLastError ();
		CloseHandle (handle);
		if (identity)
			*identity = {};
		return error == ERROR_LOCK_VIOLATION ? kClaimedElsewhere : kNotLockable;
	}
	claims.push_back ({file, handle, 1});
	return kClaimed;
}

void RequestClaims::release (const RequestIdentity& file)
{
	for (auto it = claims.begin (); it != claims.end (); ++it)
		if (it->file.isSameFile (file))
		{
			if (--it->count > 0)
				return;
			CloseHandle (static_cast<HANDLE> (it->handle));
			claims.erase (it);
			return;
		}
}

void RequestClaims::releaseAll ()
{
	for (Claim& claim : claims)
		CloseHandle (static_cast<HANDLE> (claim.handle));
	claims.clear ();
}
