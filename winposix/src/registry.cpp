// The registry functions over the store. A key handle names its key by hive
// and path, so a handle stays good while a key of that path exists: another
// process may have replaced the whole file in between.

#include "registry.h"

#include "paths.h"
#include "utf.h"

#include "windows.h"
#include "winposix/testing.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using namespace winposix;
using namespace winposix::registry;

namespace {

// Serves the registry calls from a tree of keys and values that a store file backs. Under
// storeLock, resolve turns a handle into a key by walking its path from the hive's root. Queries
// answer straight from that key. Changes go through modify, whose callback walks the path again,
// because the tree may have been read anew and older Key pointers may be stale; it reports through
// its changed flag whether it altered anything. Errors come back as return values, not through
// SetLastError.
struct KeyHandle
{
	Hive hive = Hive::CurrentUser;
	std::vector<std::u16string> path;  // names as stored
	// Generic rights are already widened here by specificAccess. The rights are tested when the
	// handle is used, not when it is opened.
	REGSAM access = 0;
};

// The live handles, guarded by storeLock. A handle is looked up here before it is dereferenced, so
// a closed or foreign value gives ERROR_INVALID_HANDLE instead of a read of freed memory.
std::unordered_set<KeyHandle*>& openHandles ()
{
	static auto* handles = new std::unordered_set<KeyHandle*>;
	return *handles;
}

// The key a handle stands for, resolved on the current tree.
struct Resolved
{
	// Zero exactly when key is set, so callers test error alone before they use key.
	LONG error = ERROR_SUCCESS;
	Hive hive = Hive::CurrentUser;
	std::vector<std::u16string> path;
	REGSAM access = 0;
	bool predefined = false;
	// Points into the current tree: good only while storeLock is held and not inside a modify
	// callback, which must walk again.
	Key* key = nullptr;
};

// An empty path gives the hive's root; the first name not found ends the walk with null.
Key* walk (Hive hive, const std::vector<std::u16string>& path)
{
	Key* key = &registry::hive (hive);
	for (const std::u16string& name : path)
		if (!(key = key->findKey (name)))
			return nullptr;
	return key;
}

// Generic rights stand for the key rights they include.
REGSAM specificAccess (REGSAM access)
{
	// The specific bits are added beside the generic one, so a handle opened with GENERIC_READ
	// passes the later test for KEY_QUERY_VALUE.
	if (access & 0x80000000UL)  // GENERIC_READ
		access |= KEY_READ;
	if (access & 0x40000000UL)  // GENERIC_WRITE
		access |= KEY_WRITE;
	if (access & (0x10000000UL | 0x02000000UL))  // GENERIC_ALL, MAXIMUM_ALLOWED
		access |= KEY_ALL_ACCESS;
	return access;
}

// Needs storeLock held. A missing key reads as ERROR_FILE_NOT_FOUND under a predefined handle,
// which RegCreateKeyExW can mend, but as ERROR_KEY_DELETED under an opened one.
Resolved resolve (HKEY key)
{
	Resolved result;
	if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT)
	{
		result.predefined = true;
		result.access = KEY_ALL_ACCESS;
		result.hive = key == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine;
		// HKEY_CLASSES_ROOT has no hive of its own here: it is a view of Software\Classes in the
		// local machine's hive.
		if (key == HKEY_CLASSES_ROOT)
			result.path = {u"Software", u"Classes"};
		result.key = walk (result.hive, result.path);
		if (!result.key)
			result.error = ERROR_FILE_NOT_FOUND;
		return result;
	}
	// Only a cast so far; the pointer is not followed until the set confirms it.
	auto* handle = reinterpret_cast<KeyHandle*> (key);
	if (!key || !openHandles ().count (handle))
	{
		result.error = ERROR_INVALID_HANDLE;
		return result;
	}
	result.hive = handle->hive;
	result.path = handle->path;
	result.access = handle->access;
	result.key = walk (result.hive, result.path);
	if (!result.key)
		result.error = ERROR_KEY_DELETED;
	return result;
}

// Splits a sub-key text into names: "a\b\" gives {"a", "b"}. A leading
// backslash is refused as Windows refuses it.
LONG splitSubKey (LPCWSTR subKey, std::vector<std::u16string>& names)
{
	names.clear ();
	// No text means no names, so the caller works on the key itself.
	if (!subKey)
		return ERROR_SUCCESS;
	std::u16string_view text (subKey, wideLength (subKey));
	if (!text.empty () && text[0] == u'\\')
		return ERROR_BAD_PATHNAME;
	size_t start = 0;
	while (start < text.size ())
	{
		size_t end = text.find (u'\\', start);
		if (end == std::u16string_view::npos)
			end = text.size ();
		// Empty pieces are skipped, so doubled and trailing backslashes add no names.
		if (end > start)
			names.emplace_back (text.substr (start, end - start));
		start = end + 1;
	}
	return ERROR_SUCCESS;
}

// Needs storeLock held, as it adds to the shared set. The handle lives until RegCloseKey deletes
// it.
HKEY newHandle (Hive hive, std::vector<std::u16string> path, REGSAM access)
{
	auto* handle = new KeyHandle;
	handle->hive = hive;
	handle->path = std::move (path);
	handle->access = specificAccess (access);
	openHandles ().insert (handle);
	return reinterpret_cast<HKEY> (handle);
}

// A null name means the same as an empty one, the key's default value. The view borrows the
// caller's text.
std::u16string_view valueName (LPCWSTR name)
{
	return name ? std::u16string_view (name, wideLength (name)) : std::u16string_view ();
}

// Copies a name for the enumeration functions: *size is the buffer in
// characters with the terminator, and becomes the length without it.
LONG copyName (const std::u16string& name, LPWSTR buffer, LPDWORD size)
{
	if (!buffer || !size)
		return ERROR_INVALID_PARAMETER;
	// "abc" needs *size to be at least 4 and sets it to 3. When the buffer is too small, *size
	// stays as it was.
	if (*size < name.size () + 1)
		return ERROR_MORE_DATA;
	std::copy (name.begin (), name.end (), buffer);
	buffer[name.size ()] = 0;
	*size = static_cast<DWORD> (name.size ());
	return ERROR_SUCCESS;
}

// Hands out value data as RegQueryValueExW does.
LONG copyData (const Value& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
	// Data needs a size to bound it. A size without data is a plain question for the length.
	if (data && !size)
		return ERROR_INVALID_PARAMETER;
	if (type)
		*type = value.type;
	if (!size)
		return ERROR_SUCCESS;
	DWORD needed = static_cast<DWORD> (value.data.size ());
	// The type has been written by now and *size gets the full length, so the caller can allocate
	// and ask again; no part of the data is copied.
	if (data && *size < needed)
	{
		*size = needed;
		return ERROR_MORE_DATA;
	}
	if (data && needed)
		memcpy (data, value.data.data (), needed);
	*size = needed;
	return ERROR_SUCCESS;
}

void putTime (uint64_t ticks, LPFILETIME time)
{
	if (!time)
		return;
	// The cast keeps the low 32 bits: 0x100000002 gives low 2 and high 1.
	time->dwLowDateTime = static_cast<DWORD> (ticks);
	time->dwHighDateTime = static_cast<DWORD> (ticks >> 32);
}

} // namespace

LSTATUS RegOpenKeyExW (HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
	if (!result)
		return ERROR_INVALID_PARAMETER;
	*result = nullptr;
	std::lock_guard<std::mutex> guard (storeLock ());
	// An opened key that was deleted fails here, even with an empty sub-key text. With a live key,
	// such a text gives a second, independent handle to it.
	Resolved base = resolve (key);
	if (base.error)
		return base.error;
	std::vector<std::u16string> names;
	if (LONG error = splitSubKey (subKey, names))
		return error;
	std::vector<std::u16string> path = base.path;
	Key* found = base.key;
	for (const std::u16string& name : names)
	{
		if (!(found = found->findKey (name)))
			return ERROR_FILE_NOT_FOUND;
		// The stored spelling goes into the path, not the caller's.
		path.push_back (found->name);
	}
	*result = newHandle (base.hive, std::move (path), access);
	return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW (HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                         PHKEY result, LPDWORD disposition)
{
	if (!result)
		return ERROR_INVALID_PARAMETER;
	*result = nullptr;
	std::vector<std::u16string> names;
	if (LONG error = splitSubKey (subKey, names))
		return error;
	std::lock_guard<std::mutex> guard (storeLock ());
	// This look supplies hive, path and rights; its key pointer is not used below.
	Resolved base = resolve (key);
	// A predefined key whose key is missing (HKEY_CLASSES_ROOT) is made below.
	if (base.error && !(base.predefined && base.error == ERROR_FILE_NOT_FOUND))
		return base.error;
	std::vector<std::u16string> path;
	bool created = false;
	LONG status = modify ([&] (bool& changed) -> LONG {
		// The tree may have been read again: find the base key anew.
		Key* at = walk (base.hive, base.path);
		if (!at)
		{
			// HKEY_CLASSES_ROOT's key is made on demand; any other key was deleted.
			if (!base.predefined)
				return ERROR_KEY_DELETED;
			// The walk failed, so at least one name of the base path is made here and changed is
			// right in any case. Names already there are kept.
			at = &registry::hive (base.hive);
			for (const std::u16string& name : base.path)
			{
				Key* next = at->findKey (name);
				at = next ? next : at->addKey (name, registry::now ());
			}
			changed = true;
		}
		// The handle's path begins with the base and gains each name below, as stored.
		path = base.path;
		uint64_t time = registry::now ();
		for (const std::u16string& name : names)
		{
			Key* next = at->findKey (name);
			if (!next)
			{
				// The right is tested at the first missing name only. For "a\b\c" with just "a"
				// present, it is tested at "b", and "c" then follows under the new key.
				if (!created && !(base.access & KEY_CREATE_SUB_KEY))
					return ERROR_ACCESS_DENIED;
				next = at->addKey (name, time);
				// Set for names of the sub-key text only, so a base made on demand does not by
				// itself report REG_CREATED_NEW_KEY.
				created = changed = true;
			}
			path.push_back (next->name);
			at = next;
		}
		return ERROR_SUCCESS;
	});
	// After a failure no handle is made and *result stays null.
	if (status)
		return status;
	if (disposition)
		*disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
	*result = newHandle (base.hive, std::move (path), access);
	return ERROR_SUCCESS;
}

LSTATUS RegCloseKey (HKEY key)
{
	// Predefined keys are constants without a KeyHandle, so there is nothing to free.
	if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT)
		return ERROR_SUCCESS;
	std::lock_guard<std::mutex> guard (storeLock ());
	auto* handle = reinterpret_cast<KeyHandle*> (key);
	// Erasing comes before delete: it proves that the pointer came from newHandle, and a second
	// close finds nothing to erase.
	if (!key || !openHandles ().erase (handle))
		return ERROR_INVALID_HANDLE;
	delete handle;
	return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW (HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
	if (reserved)
		return ERROR_INVALID_PARAMETER;
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_QUERY_VALUE))
		return ERROR_ACCESS_DENIED;
	// The resolved key can be used directly, since no modify comes between it and the lookup.
	Value* value = at.key->findValue (valueName (name));
	if (!value)
		return ERROR_FILE_NOT_FOUND;
	return copyData (*value, type, data, size);
}

LSTATUS RegSetValueExW (HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
	// Null data is accepted with size 0, which stores an empty value.
	if (!data && size)
		return ERROR_NOACCESS;
	std::u16string_view valueText = valueName (name);
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_SET_VALUE))
		return ERROR_ACCESS_DENIED;
	return modify ([&] (bool& changed) -> LONG {
		// Walked again, not taken from the resolved key, which a fresh read of the store may have
		// replaced.
		Key* target = walk (at.hive, at.path);
		if (!target)
			return ERROR_KEY_DELETED;
		changed = target->setValue (valueText, type, data, size, registry::now ());
		return ERROR_SUCCESS;
	});
}

LSTATUS RegDeleteValueW (HKEY key, LPCWSTR name)
{
	std::u16string_view valueText = valueName (name);
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_SET_VALUE))
		return ERROR_ACCESS_DENIED;
	return modify ([&] (bool& changed) -> LONG {
		Key* target = walk (at.hive, at.path);
		if (!target)
			return ERROR_KEY_DELETED;
		// A missing value returns before changed is set, so the call reports no change.
		if (!target->removeValue (valueText, registry::now ()))
			return ERROR_FILE_NOT_FOUND;
		changed = true;
		return ERROR_SUCCESS;
	});
}

// Deletes one key without sub-keys, named relative to the handle. An empty text names the handle's
// own key. The handle's rights are not consulted.
LSTATUS RegDeleteKeyW (HKEY key, LPCWSTR subKey)
{
	if (!subKey)
		return ERROR_INVALID_PARAMETER;
	std::vector<std::u16string> names;
	if (LONG error = splitSubKey (subKey, names))
		return error;
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved base = resolve (key);
	if (base.error)
		return base.error;
	// For HKEY_CLASSES_ROOT and "x" this becomes Software, Classes, x.
	std::vector<std::u16string> path = base.path;
	path.insert (path.end (), names.begin (), names.end ());
	// A hive's root and the view of HKEY_CLASSES_ROOT cannot go.
	if (path.empty () || (base.predefined && names.empty ()))
		return ERROR_ACCESS_DENIED;
	return modify ([&] (bool& changed) -> LONG {
		if (!walk (base.hive, base.path))
			return base.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
		// The path is known not to be empty, so the end can be stepped back by one. The parent is
		// needed because it is the one that drops the key.
		std::vector<std::u16string> parentPath (path.begin (), path.end () - 1);
		Key* parent = walk (base.hive, parentPath);
		Key* target = parent ? parent->findKey (path.back ()) : nullptr;
		if (!target)
			return ERROR_FILE_NOT_FOUND;
		// Keys are not deleted as a tree: the caller has to remove the sub-keys first.
		if (!target->keys.empty ())
			return ERROR_ACCESS_DENIED;
		parent->removeKey (path.back ());
		changed = true;
		return ERROR_SUCCESS;
	});
}

LSTATUS RegEnumKeyExW (HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR keyClass,
                       LPDWORD classSize, LPFILETIME lastWriteTime)
{
	if (reserved)
		return ERROR_INVALID_PARAMETER;
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_ENUMERATE_SUB_KEYS))
		return ERROR_ACCESS_DENIED;
	// The index counts in the tree as it is now, so keys added or deleted between calls can shift
	// what it names.
	if (index >= at.key->keys.size ())
		return ERROR_NO_MORE_ITEMS;
	const Key& sub = *at.key->keys[index];
	if (LONG error = copyName (sub.name, name, nameSize))
		return error;
	if (classSize)
	{
		// No class is kept, so an empty one is reported; its terminator is written only where the
		// buffer has room for it.
		if (keyClass && *classSize)
			keyClass[0] = 0;
		*classSize = 0;
	}
	putTime (sub.lastWrite, lastWriteTime);
	return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW (HKEY key, DWORD index, LPWSTR name, DWORD nameSize)
{
	// nameSize is this function's own copy, so the length written back to it does not reach the
	// caller.
	return RegEnumKeyExW (key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW (HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                       LPBYTE data, LPDWORD dataSize)
{
	if (reserved)
		return ERROR_INVALID_PARAMETER;
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_QUERY_VALUE))
		return ERROR_ACCESS_DENIED;
	if (index >= at.key->values.size ())
		return ERROR_NO_MORE_ITEMS;
	const Value& value = at.key->values[index];
	// The name is copied before the data. If the data then does not fit, *nameSize already holds
	// the length without terminator, and the caller must set it to the buffer's size again before
	// a retry.
	if (LONG error = copyName (value.name, name, nameSize))
		return error;
	return copyData (value, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyW (HKEY key, LPWSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                          LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                          LPDWORD maxValueNameLength, LPDWORD maxValueSize, LPDWORD securityDescriptorSize,
                          LPFILETIME lastWriteTime)
{
	if (reserved)
		return ERROR_INVALID_PARAMETER;
	std::lock_guard<std::mutex> guard (storeLock ());
	Resolved at = resolve (key);
	if (at.error)
		return at.error;
	if (!(at.access & KEY_QUERY_VALUE))
		return ERROR_ACCESS_DENIED;
	if (classSize)
	{
		if (keyClass && *classSize)
			keyClass[0] = 0;
		*classSize = 0;
	}
	// Names are measured in characters without terminator, data in bytes, so a name buffer needs
	// one more than reported. A key without entries reports 0.
	size_t longestKey = 0, longestName = 0, largest = 0;
	for (const auto& sub : at.key->keys)
		longestKey = std::max (longestKey, sub->name.size ());
	for (const Value& value : at.key->values)
	{
		longestName = std::max (longestName, value.name.size ());
		largest = std::max (largest, value.data.size ());
	}
	if (subKeys)
		*subKeys = static_cast<DWORD> (at.key->keys.size ());
	if (maxSubKeyLength)
		*maxSubKeyLength = static_cast<DWORD> (longestKey);
	if (maxClassLength)
		*maxClassLength = 0;
	if (values)
		*values = static_cast<DWORD> (at.key->values.size ());
	if (maxValueNameLength)
		*maxValueNameLength = static_cast<DWORD> (longestName);
	if (maxValueSize)
		*maxValueSize = static_cast<DWORD> (largest);
	if (securityDescriptorSize)
		*securityDescriptorSize = 0;
	putTime (at.key->lastWrite, lastWriteTime);
	return ERROR_SUCCESS;
}

namespace winposix::testing {

std::string registryFile ()
{
	std::lock_guard<std::mutex> guard (storeLock ());
	return registry::storeFile ();
}

} // namespace winposix::testing
