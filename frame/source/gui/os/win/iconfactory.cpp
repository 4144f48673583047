/*
 * Finds system, folder, file and program icons by key or path and turns them into bitmaps of the
 * current graphics engine. Each lookup ends in a Windows icon handle that goes through
 * convertIcon; icons made by the shell are destroyed after that, shared system icons are not. A
 * step that fails gives null, as does an unknown key. The one IconFactory is made on the first
 * call of instance and keeps no icons, so each request asks Windows again.
 */
#include "gui/os/win/iconfactory.h"

#include "base/fwidechar.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

constinit const FUID IIconFactory::iid (0x3E6A90C1, 0x7B2D4F58, 0x9C04E1A7, 0x52D8B36F);

namespace {

// The current engine's bitmap of the icon; the icon stays the caller's.
IPlatformBitmap* convertIcon (HICON icon)
{
	if (!icon)
		return nullptr;
	IGraphicsFactory* graphics = getGraphicsFactory (true);
	IBitmapFactory* bitmaps = graphics ? graphics->getBitmapFactory () : nullptr;
	// Icon handles go through the native interface, so an engine without it yields no icon. The
	// reference from the query is needed just for the one call below.
	INativeBitmapFactory* native = nullptr;
	if (!bitmaps
	    || bitmaps->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk
	    || !native)
		return nullptr;
	IPlatformBitmap* bitmap = native->createBitmapFromIcon (icon);
	native->release ();
	return bitmap;
}

// The shell's icon is made for us: converted, then destroyed.
IPlatformBitmap* convertShellIcon (LPCWSTR path, DWORD attributes, UINT flags)
{
	SHFILEINFOW info {};
	if (!SHGetFileInfoW (path, attributes, &info, sizeof (info), flags | SHGFI_ICON) || !info.hIcon)
		return nullptr;
	IPlatformBitmap* bitmap = convertIcon (info.hIcon);
	DestroyIcon (info.hIcon);
	return bitmap;
}

IPlatformBitmap* pathIcon (const char16* path, DWORD attributes, UINT flags)
{
	// A drive alone ("C:") is asked for as its root.
	char16 drive[4] = {0};
	if (path[0] && path[1] && !path[2])
	{
		// A bare drive letter would mean the current folder of that drive. The buffer sits outside
		// this block because path points to it until the shell call returns.
		drive[0] = path[0];
		drive[1] = path[1];
		drive[2] = u'\\';
		path = drive;
	}
	return convertShellIcon (asWCHAR (path), attributes, flags);
}

IPlatformBitmap* specialFolderIcon (int folder, UINT flags)
{
	IMalloc* allocator = nullptr;
	if (SHGetMalloc (&allocator) != S_OK || !allocator)
		return nullptr;
	IPlatformBitmap* bitmap = nullptr;
	PIDLIST_ABSOLUTE item = nullptr;
	if (SHGetSpecialFolderLocation (nullptr, folder, &item) == S_OK && item)
	{
		// SHGFI_PIDL tells the shell that the pointer is an item list and not text, which is what
		// makes the cast work. The list is freed only after the icon has been fetched.
		bitmap = convertShellIcon (reinterpret_cast<LPCWSTR> (item), 0, flags | SHGFI_PIDL);
		allocator->Free (item);
	}
	allocator->Release ();
	return bitmap;
}

// The IDI_ ids are numbers in a text pointer of the A form unless UNICODE is
// defined; the W call takes the same number.
template <typename Id>
IPlatformBitmap* systemIcon (Id id)
{
	LPCWSTR number = MAKEINTRESOURCEW (reinterpret_cast<ULONG_PTR> (id));
	// Shared icons belong to the system and are not destroyed.
	return convertIcon (static_cast<HICON> (LoadImageW (nullptr, number, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED)));
}

IPlatformBitmap* applicationIcon ()
{
	char16 module[1024] = {0};
	// A null module means the program's own executable, even when this code runs in a DLL.
	if (GetModuleFileNameW (nullptr, asWCHAR (module), 1024) == 0)
		return nullptr;
	return convertShellIcon (asWCHAR (module), 0, SHGFI_LARGEICON);
}

constexpr const char16* kGenericFolder = u"C:\\TEMP";
constexpr DWORD kGenericFolderAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL;
constexpr UINT kGenericFolderFlags = SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES;

} // namespace

IIconFactory* IconFactory::instance ()
{
	// The holder owns the creation reference and drops it when the program ends. Callers get a
	// borrowed pointer and must not release it without adding a reference first.
	struct Holder
	{
		IconFactory* factory = new IconFactory;
		~Holder () { factory->release (); }
	};
	static Holder holder;
	return holder.factory;
}

tresult IconFactory::queryInterface (const uint8* iid, void** obj)
{
	if (IIconFactory::iid == iid)
	{
		*obj = static_cast<IIconFactory*> (this);
		addRef ();
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

IPlatformBitmap* IconFactory::getIcon (const char8* key)
{
	if (!key)
		return nullptr;
	auto is = [key] (const char8* name) { return std::strcmp (key, name) == 0; };
	if (is ("kIconQuestion"))
		return systemIcon (IDI_QUESTION);
	if (is ("kIconExclamation"))
		return systemIcon (IDI_EXCLAMATION);
	if (is ("kIconAsterisk"))
		return systemIcon (IDI_ASTERISK);
	if (is ("kIconApplication"))
		return applicationIcon ();
	// Asked by attributes alone, so no such folder needs to exist.
	if (is ("kIconGenericOpenFolder"))
		return pathIcon (kGenericFolder, kGenericFolderAttributes, kGenericFolderFlags | SHGFI_OPENICON);
	if (is ("kIconGenericClosedFolder"))
		return pathIcon (kGenericFolder, kGenericFolderAttributes, kGenericFolderFlags);
	if (is ("kIconDesktop"))
		return specialFolderIcon (CSIDL_DESKTOP, SHGFI_LARGEICON);
	if (is ("kIconMyComputer"))
		return specialFolderIcon (CSIDL_DRIVES, SHGFI_LARGEICON);
	if (is ("kIconTrash"))
		return specialFolderIcon (CSIDL_BITBUCKET, SHGFI_LARGEICON);
	if (is ("kIconFullTrash"))
		return specialFolderIcon (CSIDL_BITBUCKET, SHGFI_LARGEICON | SHGFI_OPENICON);
	return nullptr;
}

IPlatformBitmap* IconFactory::getIconForPath (const FNPath* path, bool open)
{
	if (!path)
		return nullptr;
	char16 text[FNPath::kMaxPath] = {0};
	path->getNativePath (text);
	UINT flags = SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0);
	// A folder is looked up on disk, so it can show an icon of its own. Anything else is judged by
	// name and attributes alone, so the file need not exist and gets the icon of its extension.
	if (path->getType () == FPath::kFolder)
		return pathIcon (text, 0, flags);
	return pathIcon (text, FILE_ATTRIBUTE_NORMAL, flags | SHGFI_USEFILEATTRIBUTES);
}
