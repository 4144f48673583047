#include "storage/fregistry.h"

#include "base/fstring.h"
#include "storage/fpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

namespace {

FRegistry theRegistry;

HKEY rootKeyOf (uint32 root)
{
	switch (root)
	{
	case FRegistry::kLocalMachine:
		return HKEY_LOCAL_MACHINE;
	case FRegistry::kCurrentUser:
		return HKEY_CURRENT_USER;
	case FRegistry::kClassesRoot:
		return HKEY_CLASSES_ROOT;
	default:
		return nullptr;
	}
}

// A key handle open for one operation.
class OpenKey
{
public:
	OpenKey (uint32 root, const std::u16string& keyText, REGSAM access)
	{
		HKEY rootKey = rootKeyOf (root);
		if (!rootKey || keyText.empty () ||
		    RegOpenKeyExW (rootKey, reinterpret_cast<LPCWSTR> (keyText.c_str ()), 0, access, &key) != ERROR_SUCCESS)
			key = nullptr;
	}
	~OpenKey ()
	{
		if (key)
			RegCloseKey (key);
	}
	OpenKey (const OpenKey&) = delete;
	OpenKey& operator= (const OpenKey&) = delete;

	HKEY key = nullptr;
};

std::u16string fullTextOf (FPath* path)
{
	String full;
	path->getFullPath (full);
	return pathtext::of (full);
}

// The key text and the value name that a path addresses; a folder names the
// key's default value (an empty name).
void split (FPath* path, std::u16string& keyText, std::u16string& valueName)
{
	if (path->isFolder ())
	{
		keyText = fullTextOf (path);
		valueName.clear ();
		return;
	}
	keyText = pathtext::of (path->getFolder ());
	if (!keyText.empty () && keyText.back () == FPath::kSeparator)
		keyText.pop_back ();
	valueName = pathtext::of (path->getName ());
}

} // namespace

FRegistry* gRegistry = &theRegistry;

FRegistry::~FRegistry () {}

int64 FRegistry::read (uint32 root, FPath* path, void* buffer, uint32 size, uint32 expectedType)
{
	if (!path || !buffer)
		return 0;
	std::u16string keyText, valueName;
	split (path, keyText, valueName);
	OpenKey open (root, keyText, KEY_QUERY_VALUE);
	if (!open.key)
		return 0;
	LPCWSTR name = reinterpret_cast<LPCWSTR> (valueName.c_str ());
	DWORD type = 0;
	DWORD stored = 0;
	if (RegQueryValueExW (open.key, name, nullptr, &type, nullptr, &stored) != ERROR_SUCCESS)
		return 0;
	// The caller's buffer is left alone for a value of another type.
	if (expectedType != kAnyType && type != expectedType)
		return 0;
	DWORD count = size;
	if (RegQueryValueExW (open.key, name, nullptr, &type, static_cast<LPBYTE> (buffer), &count) != ERROR_SUCCESS)
		return 0;
	if (expectedType != kAnyType && type != expectedType)
		return 0;
	return count;
}

int64 FRegistry::getBinary (uint32 root, FPath* path, void* buffer, uint32 size)
{
	return read (root, path, buffer, size, REG_BINARY);
}

uint32 FRegistry::countEntries (uint32 root, FPath* keyPath, bool values)
{
	if (!keyPath)
		return 0;
	OpenKey open (root, fullTextOf (keyPath), KEY_QUERY_VALUE);
	if (!open.key)
		return 0;
	DWORD subKeys = 0, valueCount = 0;
	if (RegQueryInfoKeyW (open.key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount, nullptr,
	                      nullptr, nullptr, nullptr) != ERROR_SUCCESS)
		return 0;
	return values ? valueCount : subKeys;
}

bool FRegistry::enumerate (FPath& out, uint32 root, FPath* keyPath, uint32 index, bool values)
{
	if (!keyPath)
		return false;
	OpenKey open (root, fullTextOf (keyPath), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
	if (!open.key)
		return false;
	WCHAR name[1024];
	DWORD length = 1024;
	LSTATUS status = values ? RegEnumValueW (open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
	                        : RegEnumKeyExW (open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
	if (status != ERROR_SUCCESS)
		return false;
	name[length < 1024 ? length : 1023] = 0;
	if (&out != keyPath)
		out = *keyPath;
	out.descend (reinterpret_cast<const char16*> (name), FPath::kFile);
	return true;
}
