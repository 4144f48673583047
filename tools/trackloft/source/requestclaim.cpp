#include "requestclaim.h"

#include "base/fwidechar.h"
#include "storage/fnpath.h"

#include <windows.h>

namespace {

// The locked byte: past the end of any request file, so that no read meets it.
constexpr DWORD kClaimOffsetHigh = 0x40000000;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE openExisting (const char16* text, DWORD access)
{
	return CreateFileW (asWCHAR (text), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

RequestClaims::~RequestClaims ()
{
	releaseAll ();
}

bool RequestClaims::holds (FPath* path) const
{
	for (const Claim& claim : claims)
		if (path && claim.path->isEqual (path))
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

int32 RequestClaims::claim (FNPath* path, bool* fresh)
{
	if (fresh)
		*fresh = false;
	if (!path)
		return kNotClaimable;
	if (holds (path))
		return kClaimed;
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
	OVERLAPPED range {};
	range.OffsetHigh = kClaimOffsetHigh;
	if (!LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
	{
		DWORD error = GetLastError ();
		CloseHandle (handle);
		return error == ERROR_LOCK_VIOLATION ? kClaimedElsewhere : kNotClaimable;
	}
	path->addRef ();
	claims.push_back ({path, handle});
	if (fresh)
		*fresh = true;
	return kClaimed;
}

void RequestClaims::release (FPath* path)
{
	for (auto it = claims.begin (); it != claims.end (); ++it)
		if (path && it->path->isEqual (path))
		{
			CloseHandle (static_cast<HANDLE> (it->handle));
			it->path->release ();
			claims.erase (it);
			return;
		}
}

void RequestClaims::releaseAll ()
{
	for (Claim& claim : claims)
	{
		CloseHandle (static_cast<HANDLE> (claim.handle));
		claim.path->release ();
	}
	claims.clear ();
}
