/*
 * Loads a dynamic library from a module's path, counts its users and unloads it again. load runs
 * the library's InitDll and then afterLoad, and unload runs beforeUnload, ExitDll and the
 * unmapping, so derived classes can set up and drop what they take from the library while it is
 * mapped. The lock is taken again by nested calls, as when load holds it and calls unload, so it
 * must let its owning thread back in.
 */
#include "base/fmodulebase.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "base/imodulefactory.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <new>

MetaClass FModuleBase::metaClass ("FModuleBase", &createFObject<FModuleBase>, nullptr, &CmObject::metaClass);

FModuleBase::FModuleBase (FPath* path)
: path (path ? path->clone () : nullptr), library (nullptr), lock ("FLock"), useCount (0), flags (0)
{}

FModuleBase::~FModuleBase ()
{
	// A derived module has unloaded in its own destructor already; this one
	// only catches a plain module that is still mapped.
	unload ();
	if (path)
		path->release ();
}

bool FModuleBase::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	FModuleBase* module = castToModule (other);
	// Modules without a path equal only themselves.
	if (!module || !path || !module->path)
		return false;
	return path->isEqual (module->path);
}

CmObject* FModuleBase::clone ()
{
	return new (std::nothrow) FModuleBase (path);
}

int32 FModuleBase::addUse ()
{
	FGuard guard (lock);
	return ++useCount;
}

int32 FModuleBase::releaseUse ()
{
	FGuard guard (lock);
	useCount--;
	// With two uses the first call answers 1; the second reaches 0 and unloads, unless the module
	// is resident.
	if (useCount > 0)
		return useCount;
	if (!isResident ())
		unload ();
	return 0;
}

void FModuleBase::getDisplayName (String& out)
{
	if (!path)
	{
		out.assign (u"");
		return;
	}
	path->getNameWithoutExtension (out, false);
}

bool FModuleBase::load ()
{
	FGuard guard (lock);
	if (library)
		return true;
	FNPath* native = path && path->isKindOf (FNPath::classID (), true) ? static_cast<FNPath*> (path) : nullptr;
	if (!native)
		return false;
	char16 text[FNPath::kMaxPath] = {};
	native->getNativePath (text);
	if (!text[0])
		return false;
	HMODULE handle = LoadLibraryW (asWCHAR (text));
	if (!handle)
		return false;
	auto init = reinterpret_cast<ModuleInitFunction> (GetProcAddress (handle, "InitDll"));
	if (init && !init ())
	{
		// InitDll refused, so the library is unmapped without a call to ExitDll.
		FreeLibrary (handle);
		return false;
	}
	// Set before afterLoad, which may call getProcAddress, and that answers null while library is
	// null.
	library = handle;
	if (afterLoad ())
		return true;
	// library is set by now, so unload runs the full sequence, beforeUnload and ExitDll included.
	unload ();
	return false;
}

void FModuleBase::unload ()
{
	FGuard guard (lock);
	if (!library)
		return;
	beforeUnload ();
	auto handle = static_cast<HMODULE> (library);
	if (auto exit = reinterpret_cast<ModuleExitFunction> (GetProcAddress (handle, "ExitDll")))
		exit ();
	FreeLibrary (handle);
	library = nullptr;
	useCount = 0;
}

void* FModuleBase::getProcAddress (const char8* name)
{
	FGuard guard (lock);
	if (!library || !name)
		return nullptr;
	return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name));
}

bool FModuleBase::isLoaded ()
{
	FGuard guard (lock);
	return library != nullptr;
}

bool FModuleBase::isResident ()
{
	FGuard guard (lock);
	return (flags & kResident) != 0;
}

FModuleBase* FModuleBase::castToModule (CmObject* object)
{
	return object && object->isKindOf (FModuleBase::classID (), true) ? static_cast<FModuleBase*> (object) : nullptr;
}

bool FModuleBase::afterLoad ()
{
	return true;
}

void FModuleBase::beforeUnload () {}

void FModuleBase::setResident (bool state)
{
	FGuard guard (lock);
	flags = state ? (flags | kResident) : (flags & ~kResident);
}
