// The shell's icons of files, folders and virtual items, and its allocator.
// Every icon is made anew (the caller destroys it); what was asked is kept
// for tests.

#include "windows.h"
#include "winposix/testing.h"
#include "winposix/winshell.h"
#include "winposix/winshellobj.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The same item as the folder browser's.
struct _ITEMIDLIST
{
	// Holds a terminated path or the "::" form of a virtual item, in place and at a fixed size, so
	// one CoTaskMemFree releases the whole item.
	char16_t path[MAX_PATH];
};

namespace {

// Guards requests; hold it for each read or change of the list.
std::mutex requestLock;
std::vector<winposix::testing::ShellIconRequest> requests;

// Virtual items carry "::" and their number in place of a path.
std::u16string virtualItemPath (int folder)
{
	// CSIDL_DRIVES, which is 17, gives "::17". The digits are ASCII, so widening them one by one
	// is enough.
	std::u16string path = u"::";
	for (char c : std::to_string (folder))
		path += char16_t (c);
	return path;
}

// A plain icon: folders are yellow, everything else white.
HICON makeIcon (int size, bool folder)
{
	HBITMAP mask = CreateBitmap (size, size, 1, 1, nullptr);
	// One 32-bit value for each pixel with the top byte, alpha, at 0xFF for opaque. The cast makes
	// the product a size_t rather than an int.
	std::vector<uint32_t> pixels (size_t (size) * size, folder ? 0xFFFFD040u : 0xFFFFFFFFu);
	HBITMAP colour = CreateBitmap (size, size, 1, 32, pixels.data ());
	HICON icon = nullptr;
	if (mask && colour)
	{
		ICONINFO info {TRUE, 0, 0, mask, colour};
		icon = CreateIconIndirect (&info);
	}
	// CreateIconIndirect copies both bitmaps, so they are deleted whether or not an icon was made.
	// Each is tested alone because one may exist when the other failed.
	if (mask)
		DeleteObject (mask);
	if (colour)
		DeleteObject (colour);
	return icon;
}

// Passes allocation on to the CoTaskMem functions, so a block from one side can be freed by the
// other. It holds no state, which lets one object serve all callers.
class ShellAllocator: public IMalloc
{
public:
	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		if (std::memcmp (&iid, &IID_IMalloc, sizeof (IID)) == 0 || std::memcmp (&iid, &IID_IUnknown, sizeof (IID)) == 0)
		{
			*object = this;
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	// The allocator lives as long as the process.
	ULONG AddRef () override { return 2; }
	ULONG Release () override { return 1; }
	LPVOID Alloc (SIZE_T size) override { return CoTaskMemAlloc (size); }
	// Refuses each request. As nothing is moved or freed, the caller still owns the old block.
	LPVOID Realloc (LPVOID, SIZE_T) override { return nullptr; }
	void Free (LPVOID memory) override { CoTaskMemFree (memory); }
	// The IMalloc answer for a size that can't be told; DidAlloc below likewise answers -1 for not
	// known.
	SIZE_T GetSize (LPVOID) override { return SIZE_T (-1); }
	int DidAlloc (LPVOID) override { return -1; }
	void HeapMinimize () override {}
};

} // namespace

HRESULT SHGetMalloc (LPMALLOC* allocator)
{
	static ShellAllocator shared;
	if (!allocator)
		return E_INVALIDARG;
	*allocator = &shared;
	return S_OK;
}

// On success the caller owns the item and frees it with CoTaskMemFree or the shared allocator. On
// failure *item is null, provided item itself was given.
HRESULT SHGetSpecialFolderLocation (HWND owner, int folder, PIDLIST_ABSOLUTE* item)
{
	if (!item)
		return E_INVALIDARG;
	*item = nullptr;
	std::u16string path;
	// These get the "::" form and skip the disk. The desktop is virtual here, though
	// SHGetFolderPathW would give it a path; CSIDL_DESKTOPDIRECTORY does take that way.
	if (folder == CSIDL_DESKTOP || folder == CSIDL_DRIVES || folder == CSIDL_NETWORK || folder == CSIDL_BITBUCKET)
		path = virtualItemPath (folder);
	else
	{
		char16_t buffer[MAX_PATH] = {0};
		if (SHGetFolderPathW (owner, folder, nullptr, 0, buffer) != S_OK)
			return E_INVALIDARG;
		path = buffer;
	}
	auto* made = static_cast<PIDLIST_ABSOLUTE> (CoTaskMemAlloc (sizeof (ITEMIDLIST)));
	if (!made)
		return E_OUTOFMEMORY;
	// The copy below leaves out the terminator, so the zeroed memory supplies it. The path fits
	// because SHGetFolderPathW gives at most MAX_PATH - 1 characters.
	std::memset (made, 0, sizeof (ITEMIDLIST));
	std::memcpy (made->path, path.data (), path.size () * sizeof (char16_t));
	*item = made;
	return S_OK;
}

DWORD_PTR SHGetFileInfoW (LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags)
{
	// An icon needs a place to go.
	if (!path || (info && size < sizeof (SHFILEINFOW)) || ((flags & SHGFI_ICON) && !info))
		return 0;
	// With SHGFI_PIDL the pointer is really an item, so its path is read instead of the pointer
	// being taken as text.
	std::u16string name = (flags & SHGFI_PIDL) ? reinterpret_cast<const ITEMIDLIST*> (path)->path : path;
	bool isVirtual = name.compare (0, 2, u"::") == 0;
	// The caller's attributes decide just for SHGFI_USEFILEATTRIBUTES; otherwise the disk
	// overrides them below, and a missing file ends the call with 0. A virtual item counts as a
	// folder in either case.
	bool folder = isVirtual || (attributes & FILE_ATTRIBUTE_DIRECTORY);
	if (!(flags & SHGFI_USEFILEATTRIBUTES) && !isVirtual)
	{
		DWORD found = GetFileAttributesW (name.c_str ());
		if (found == INVALID_FILE_ATTRIBUTES)
			return 0;
		folder = (found & FILE_ATTRIBUTE_DIRECTORY) != 0;
	}
	HICON icon = nullptr;
	if (flags & SHGFI_ICON)
	{
		icon = makeIcon ((flags & SHGFI_SMALLICON) ? 16 : 32, folder);
		info->hIcon = icon;
		info->iIcon = folder ? 3 : 0;
		if (!icon)
			return 0;
	}
	// Reached on success alone, so failed calls leave no record. The icon recorded is null when
	// none was asked for.
	std::lock_guard<std::mutex> guard (requestLock);
	requests.push_back ({name, attributes, flags, icon});
	return 1;
}

namespace winposix::testing {

// Returns a copy made under the lock, so the caller can walk it while other threads add requests.
std::vector<ShellIconRequest> shellIconRequests ()
{
	std::lock_guard<std::mutex> guard (requestLock);
	return requests;
}

// Forgets the records but does not destroy the icons in them, which belong to the callers.
void clearShellIconRequests ()
{
	std::lock_guard<std::mutex> guard (requestLock);
	requests.clear ();
}

} // namespace winposix::testing
