// The program's resources: a table filled before main by the generated sources
// of the build, read by FindResource and friends.

#include "winposix/addresource.h"
#include "winposix/winmisc.h"
#include "winposix/wintypes.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// A resource is named by a text or by a number below 65536.
struct ResourceName
{
	bool isNumber = false;
	WORD number = 0;
	std::u16string text;  // upper case

	// A pointer value below 65536 is the number itself and is never dereferenced; anything else is
	// read as a null-terminated text. So the value 101 gives number 101, and u"logo" gives the
	// text "LOGO". Only a to z are folded, so other letters must match exactly.
	static ResourceName fromWide (LPCWSTR name)
	{
		ResourceName result;
		if (IS_INTRESOURCE (name))
		{
			result.isNumber = true;
			result.number = static_cast<WORD> (reinterpret_cast<ULONG_PTR> (name));
			return result;
		}
		for (const char16_t* c = reinterpret_cast<const char16_t*> (name); *c; c++)
			result.text += (*c >= u'a' && *c <= u'z') ? char16_t (*c - u'a' + u'A') : *c;
		return result;
	}

	// Follows the same rules as fromWide, so names from either form compare equal. Each byte
	// widens through unsigned char: 0xE9 becomes U+00E9, where a signed char would give 0xFFE9.
	static ResourceName fromNarrow (LPCSTR name)
	{
		ResourceName result;
		if (IS_INTRESOURCE (name))
		{
			result.isNumber = true;
			result.number = static_cast<WORD> (reinterpret_cast<ULONG_PTR> (name));
			return result;
		}
		// Resource names are ASCII; other bytes are taken as they are.
		for (const char* c = name; *c; c++)
			result.text += (*c >= 'a' && *c <= 'z') ? char16_t (*c - 'a' + 'A') : char16_t (static_cast<unsigned char> (*c));
		return result;
	}

	// A number never equals a text: number 101 and the text "101" are different names.
	bool operator== (const ResourceName& other) const
	{
		return isNumber == other.isNumber && (isNumber ? number == other.number : text == other.text);
	}
};

struct Resource
{
	ResourceName type;
	ResourceName name;
	// Not copied: LoadResource hands out this same pointer, so the bytes must stay valid as long
	// as handles are in use.
	const void* bytes;
	DWORD size;
};

struct ResourceTable
{
	// Guards the entries list. An entry's own fields don't change once it is added, so
	// SizeofResource and LoadResource read them without the lock.
	std::mutex lock;
	// Entries never move once found: handles point at them.
	std::vector<Resource*> entries;

	static ResourceTable& instance ()
	{
		// Built on the first call, so static initialisers can register resources in whatever order
		// they run.
		static ResourceTable* table = new ResourceTable;  // outlives every static
		return *table;
	}
};

bool isProgram (HMODULE module)
{
	return module == nullptr || module == GetModuleHandleW (nullptr);
}

// Searches in order of registration, so the first of two entries with equal type and name wins.
HRSRC find (HMODULE module, const ResourceName& name, const ResourceName& type)
{
	if (!isProgram (module))
	{
		SetLastError (ERROR_RESOURCE_DATA_NOT_FOUND);
		return nullptr;
	}
	ResourceTable& table = ResourceTable::instance ();
	std::lock_guard<std::mutex> guard (table.lock);
	// Tells the two failures apart: a known type without this name, or a type with no entries at
	// all.
	bool typeSeen = false;
	for (Resource* entry : table.entries)
	{
		if (!(entry->type == type))
			continue;
		typeSeen = true;
		if (entry->name == name)
			return reinterpret_cast<HRSRC> (entry);
	}
	SetLastError (typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
	return nullptr;
}

} // namespace

// Takes the type before the name, the reverse of FindResource. Number 0 is the same as a null
// pointer and is refused too. A duplicate is appended, not replaced.
BOOL winposixAddResource (LPCWSTR type, LPCWSTR name, const void* bytes, DWORD size)
{
	if (!type || !name || !bytes)
		return FALSE;
	Resource* entry = new Resource {ResourceName::fromWide (type), ResourceName::fromWide (name), bytes, size};
	ResourceTable& table = ResourceTable::instance ();
	std::lock_guard<std::mutex> guard (table.lock);
	table.entries.push_back (entry);
	return TRUE;
}

HRSRC FindResourceW (HMODULE module, LPCWSTR name, LPCWSTR type)
{
	if (!name || !type)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return find (module, ResourceName::fromWide (name), ResourceName::fromWide (type));
}

HRSRC FindResourceA (HMODULE module, LPCSTR name, LPCSTR type)
{
	if (!name || !type)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	return find (module, ResourceName::fromNarrow (name), ResourceName::fromNarrow (type));
}

DWORD SizeofResource (HMODULE module, HRSRC resource)
{
	if (!resource)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return 0;
	}
	// The handle is the address of the table entry, so it must come from FindResource; module
	// plays no part.
	return reinterpret_cast<Resource*> (resource)->size;
}

HGLOBAL LoadResource (HMODULE module, HRSRC resource)
{
	if (!resource)
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return nullptr;
	}
	// The cast only fits the handle type; the bytes remain the registered constant data and must
	// not be written.
	return const_cast<void*> (reinterpret_cast<Resource*> (resource)->bytes);
}

LPVOID LockResource (HGLOBAL data)
{
	// LoadResource already gave the address of the bytes, so its null on failure passes through as
	// null.
	return data;
}

BOOL FreeResource (HGLOBAL)
{
	return FALSE;  // resources stay loaded, as on 32-bit Windows
}
