/*
 * Looks a resource up on first need and gives its size or a stream over its bytes. Both readers go
 * through find, which keeps a found handle; a failed lookup is not remembered and is tried again
 * on the next call.
 */
#include "gui/os/win/platformresource.h"

#include "base/fmemorystream.h"

#include <windows.h>

#include <new>

namespace {

// The Windows resource types of the kinds: RT_BITMAP, RT_CURSOR and RT_RCDATA,
// in the A form that FindResourceA takes.
LPCSTR typeOfKind (int32 kind)
{
	switch (kind)
	{
		case PlatformResource::kBitmap: return MAKEINTRESOURCEA (2);
		case PlatformResource::kCursor: return MAKEINTRESOURCEA (1);
		default: return MAKEINTRESOURCEA (10);
	}
}

} // namespace

PlatformResource::PlatformResource (int32 kind, const char8* name, void* module)
: kind (kind), name (name), module (module), handle (nullptr)
{}

PlatformResource::~PlatformResource () = default;

bool PlatformResource::find ()
{
	if (!handle && name)
		handle = FindResourceA (static_cast<HMODULE> (module), name, typeOfKind (kind));
	return handle != nullptr;
}

int32 PlatformResource::getSize ()
{
	if (!find ())
		return 0;
	return static_cast<int32> (SizeofResource (static_cast<HMODULE> (module), static_cast<HRSRC> (handle)));
}

FMemoryStream* PlatformResource::openStream ()
{
	if (!find ())
		return nullptr;
	// LoadResource needs no matching free. LockResource only turns its result into a pointer into
	// the loaded module, so nothing is unlocked here.
	HGLOBAL loaded = LoadResource (static_cast<HMODULE> (module), static_cast<HRSRC> (handle));
	void* bytes = loaded ? LockResource (loaded) : nullptr;
	if (!bytes)
		return nullptr;
	return new (std::nothrow) FMemoryStream (bytes, getSize ());
}
