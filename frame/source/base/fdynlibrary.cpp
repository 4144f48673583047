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
