/*
 * Wraps the system's library loading in two ways: an object that holds one module handle from init
 * to unload, and free functions that limit where libraries are looked for. The flag and the handle
 * change together, and the destructor ends in unload, so a successful load is paired with one
 * FreeLibrary. Addresses from getProcAddress hold only while the library stays loaded.
 */
#include "base/fdynlibrary.h"

#include "base/fstring.h"
#include "base/fwidechar.h"

#include <windows.h>

FDynLibrary::FDynLibrary (const char16* name, bool addExtension) : loaded (false), moduleHandle (nullptr)
{
	if (name)
		init (name, addExtension);
}

FDynLibrary::~FDynLibrary ()
{
	unload ();
}

bool FDynLibrary::init (const char16* name, bool addExtension)
{
	if (loaded)
		return true;
	if (!name)
		return false;
	String text (name);
	if (addExtension)
		text.append (u".dll");
	moduleHandle = LoadLibraryW (asWCHAR (text.text16 ()));
	loaded = moduleHandle != nullptr;
	return loaded;
}

bool FDynLibrary::unload ()
{
	if (!loaded)
		return false;
	FreeLibrary (static_cast<HMODULE> (moduleHandle));
	moduleHandle = nullptr;
	loaded = false;
	return true;
}

void* FDynLibrary::getProcAddress (const char8* name) const
{
	if (!loaded || !name)
		return nullptr;
	return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (moduleHandle), name));
}

void* loadSystemLibrary (const char16* name)
{
	if (!name)
		return nullptr;
	HMODULE module = LoadLibraryExW (asWCHAR (name), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
	// Only an invalid parameter points to a system that does not know the flag; another error,
	// such as a missing file, is final.
	if (module || GetLastError () != ERROR_INVALID_PARAMETER)
		return module;
	// A system without the search flags: the system folder's full path, made
	// on the stack, as the crash report may ask from a broken heap.
	char16 path[MAX_PATH];
	UINT length = GetSystemDirectoryW (asWCHAR (path), MAX_PATH);
	if (length == 0 || length >= MAX_PATH)
		return nullptr;
	path[length++] = u'\\';
	for (const char16* c = name; *c; ++c)
	{
		// Keeps room for this character and the terminator: with MAX_PATH at 260 the last
		// character can go to index 258 and the zero to 259.
		if (length + 1 >= MAX_PATH)
			return nullptr;
		path[length++] = *c;
	}
	path[length] = 0;
	return LoadLibraryW (asWCHAR (path));
}

void limitLibrarySearch ()
{
	// Looked up, not imported: a system without it must still start.
	using SetDefaultDirectories = BOOL (WINAPI*) (DWORD);
	auto setDefault = reinterpret_cast<SetDefaultDirectories> (
	    reinterpret_cast<void (*) ()> (GetProcAddress (GetModuleHandleW (asWCHAR (u"kernel32.dll")), "SetDefaultDllDirectories")));
	if (setDefault && setDefault (LOAD_LIBRARY_SEARCH_SYSTEM32))
		return;
	SetDllDirectoryW (asWCHAR (u""));
}
