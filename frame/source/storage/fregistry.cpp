/*
 * Reads, writes, lists and deletes registry values addressed by a root number and an FPath, and
 * keeps backups of text values. The typed getters and setters all end in read or write, which
 * split the path into key text and value name and open the key for that one call. No handle is
 * kept between calls, so there is nothing to open first. An FRegistryEntry carries a root, a path
 * and a text, and writes itself either directly through gRegistry or through an FRegistryBackup,
 * which stores the old text in a second value of the registry before it overwrites the first.
 */
#include "storage/fregistry.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/uapp.h"
#include "storage/fpath.h"
#include "storage/fpathtext.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

FRegistry theRegistry;

// An unknown root number gives null, and the users of this function stop there before they call
// the registry.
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
	// An empty key text leaves key null, because RegOpenKeyExW would otherwise open the root
	// itself.
	OpenKey (uint32 root, const std::u16string& keyText, REGSAM access)
	{
		HKEY rootKey = rootKeyOf (root);
		if (!rootKey || keyText.empty () ||
		    RegOpenKeyExW (rootKey, asWCHAR (keyText.c_str ()), 0, access, &key) != ERROR_SUCCESS)
			key = nullptr;
	}
	~OpenKey ()
	{
		if (key)
			RegCloseKey (key);
	}
	// A copy would close the same handle a second time.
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
	// The folder part of a file path may end in a separator, which is no part of the key's name.
	// With a backslash as separator, "Software\Demo\" and the name "Width" become the key
	// "Software\Demo" and the value "Width".
	if (!keyText.empty () && keyText.back () == FPath::kSeparator)
		keyText.pop_back ();
	valueName = pathtext::of (path->getName ());
}

LPCWSTR wide (const std::u16string& text)
{
	return asWCHAR (text.c_str ());
}

// The name of an empty value is passed as null: the key's default value.
LPCWSTR valueNameOf (const std::u16string& name)
{
	return name.empty () ? nullptr : wide (name);
}

} // namespace

// Points to a static object, so it must never be deleted.
FRegistry* gRegistry = &theRegistry;

FRegistry::~FRegistry () {}

// Asks twice: first for type and size without a buffer, then for the data. The result is the
// number of bytes copied; 0 stands for a failure and for a value without data alike. A value
// larger than size makes the second query fail, so a cut-off value is not reported as read.
int64 FRegistry::read (uint32 root, FPath* path, void* buffer, uint32 size, uint32 expectedType)
{
	if (!path || !buffer)
		return 0;
	std::u16string keyText, valueName;
	split (path, keyText, valueName);
	OpenKey open (root, keyText, KEY_QUERY_VALUE);
	if (!open.key)
		return 0;
	LPCWSTR name = valueNameOf (valueName);
	DWORD type = 0;
	DWORD stored = 0;
	if (RegQueryValueExW (open.key, name, nullptr, &type, nullptr, &stored) != ERROR_SUCCESS)
		return 0;
	// The caller's buffer is left alone for a value of another type.
	if (expectedType != kAnyType && type != expectedType)
		return 0;
	// Goes in as the buffer's capacity in bytes and comes back as the number of bytes stored
	// there.
	DWORD count = size;
	if (RegQueryValueExW (open.key, name, nullptr, &type, static_cast<LPBYTE> (buffer), &count) != ERROR_SUCCESS)
		return 0;
	// Another process may have replaced the value between the two queries, so the type is checked
	// again.
	if (expectedType != kAnyType && type != expectedType)
		return 0;
	return count;
}

int64 FRegistry::getBinary (uint32 root, FPath* path, void* buffer, uint32 size)
{
	return read (root, path, buffer, size, REG_BINARY);
}

// The whole path is taken as the key, whatever its kind. A key that cannot be opened gives 0, just
// like one without entries.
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

// Index counts from 0, and a loop ends at the first false. Adding or deleting entries during such
// a loop shifts the indexes of the others.
bool FRegistry::enumerate (FPath& out, uint32 root, FPath* keyPath, uint32 index, bool values)
{
	if (!keyPath)
		return false;
	OpenKey open (root, fullTextOf (keyPath), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
	if (!open.key)
		return false;
	WCHAR name[1024];
	// Counts characters: in with the terminator, out without it.
	DWORD length = 1024;
	LSTATUS status = values ? RegEnumValueW (open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
	                        : RegEnumKeyExW (open.key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
	if (status != ERROR_SUCCESS)
		return false;
	name[length < 1024 ? length : 1023] = 0;
	// When out is keyPath itself, the caller's path is what descends, so a loop over one key needs
	// a separate out.
	if (&out != keyPath)
		out = *keyPath;
	out.descend (asChar16 (name), FPath::kFile);
	return true;
}

// Returns size on success, so an empty value written correctly gives 0, the same as a failure.
int64 FRegistry::write (uint32 root, FPath* path, const void* data, uint32 size, uint32 type)
{
	if (!path || (!data && size > 0))
		return 0;
	std::u16string keyText, valueName;
	split (path, keyText, valueName);
	HKEY rootKey = rootKeyOf (root);
	if (!rootKey || keyText.empty ())
		return 0;
	HKEY key = nullptr;
	// Creating is the second choice, for a key that does not open; RegCreateKeyExW also makes the
	// missing keys above it.
	if (RegOpenKeyExW (rootKey, wide (keyText), 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
	    RegCreateKeyExW (rootKey, wide (keyText), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
	                     nullptr) != ERROR_SUCCESS)
		return 0;
	LSTATUS status = RegSetValueExW (key, valueNameOf (valueName), 0, type, static_cast<const BYTE*> (data), size);
	RegCloseKey (key);
	return status == ERROR_SUCCESS ? size : 0;
}

// This is the size in bytes of the largest value in the key, not of the addressed one: with values
// of 4 and 200 bytes it gives 200 for either. It serves as an upper bound for a buffer.
uint32 FRegistry::getMaxValueSize (uint32 root, FPath* path)
{
	if (!path)
		return 0;
	std::u16string keyText, valueName;
	split (path, keyText, valueName);
	OpenKey open (root, keyText, KEY_QUERY_VALUE);
	if (!open.key)
		return 0;
	DWORD largest = 0;
	if (RegQueryInfoKeyW (open.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &largest,
	                      nullptr, nullptr) != ERROR_SUCCESS)
		return 0;
	return largest;
}

// Accepts REG_SZ values only and leaves text alone on failure. A stored empty text still has its
// terminator, so it counts as found.
bool FRegistry::getString (uint32 root, FPath* path, String& text)
{
	uint32 size = getMaxValueSize (root, path);
	if (size == 0)
		return false;
	// One unit more than the largest value: a text stored without its
	// terminator still ends.
	std::vector<char16> buffer (size / sizeof (char16) + 2, 0);
	int64 got = read (root, path, buffer.data (), size, REG_SZ);
	if (got <= 0)
		return false;
	// Ends the text after the last whole unit read. With a largest value of 10 bytes the buffer
	// has 7 units; reading all 10 puts the zero at index 5, still inside.
	buffer[static_cast<size_t> (got) / sizeof (char16)] = 0;
	text.assign (buffer.data ());
	return true;
}

bool FRegistry::setString (uint32 root, FPath* path, const char16* text)
{
	if (!text)
		text = u"";
	size_t length = std::char_traits<char16>::length (text);
	// The terminator is stored too: "abc" takes (3 + 1) * 2 = 8 bytes. The size is therefore never
	// 0, and the comparison below can tell success from failure.
	uint32 size = static_cast<uint32> ((length + 1) * sizeof (char16));
	return write (root, path, text, size, REG_SZ) == size;
}

// The value is read into a local first, so the caller's default survives a failure.
bool FRegistry::getDWord (uint32 root, FPath* path, uint32& value)
{
	uint32 stored = 0;
	if (read (root, path, &stored, sizeof stored, REG_DWORD) != sizeof stored)
		return false;
	value = stored;
	return true;
}

bool FRegistry::setDWord (uint32 root, FPath* path, uint32 value)
{
	return write (root, path, &value, sizeof value, REG_DWORD) == sizeof value;
}

int64 FRegistry::setBinary (uint32 root, FPath* path, const void* data, uint32 size)
{
	return write (root, path, data, size, REG_BINARY);
}

// Integers are kept as decimal text, so this reads what setInt wrote; a REG_DWORD value is for
// getDWord and fails here.
bool FRegistry::getInt (uint32 root, FPath* path, int32& value)
{
	String text;
	if (!getString (root, path, text))
		return false;
	return text.parseInt32 (value);
}

bool FRegistry::setInt (uint32 root, FPath* path, int32 value)
{
	String text;
	text.printf ("%d", value);
	return setString (root, path, text.text16 ());
}

bool FRegistry::getFloat (uint32 root, FPath* path, double& value)
{
	String text;
	if (!getString (root, path, text))
		return false;
	// The C library's reading of a leading number, independent of the text's
	// width: non-ASCII units end the number anyway.
	std::string narrow;
	for (const char16* c = text.text16 (); *c; c++)
		narrow.push_back (*c < 0x80 ? static_cast<char> (*c) : '?');
	// A text without a leading number gives 0.0 and still counts as read; false means only that
	// there was no text.
	value = std::strtod (narrow.c_str (), nullptr);
	return true;
}

bool FRegistry::setFloat (uint32 root, FPath* path, double value)
{
	String text;
	// Six decimals are kept, so 0.1234567 is stored as 0.123457.
	text.printf ("%f", value);
	return setString (root, path, text.text16 ());
}

// A key that is missing or cannot be opened counts as empty.
bool FRegistry::isEmptyKey (uint32 root, FPath* keyPath)
{
	if (!keyPath)
		return true;
	OpenKey open (root, fullTextOf (keyPath), KEY_QUERY_VALUE);
	if (!open.key)
		return true;
	DWORD subKeys = 0, valueCount = 0;
	if (RegQueryInfoKeyW (open.key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount, nullptr,
	                      nullptr, nullptr, nullptr) != ERROR_SUCCESS)
		return true;
	// One value is tolerated, default or named: no sub-keys and 1 value give true, 2 values give
	// false.
	return subKeys == 0 && valueCount <= 1;
}

// A folder path deletes the key's default value, not the key.
bool FRegistry::deleteValue (uint32 root, FPath* path)
{
	if (!path)
		return false;
	std::u16string keyText, valueName;
	split (path, keyText, valueName);
	OpenKey open (root, keyText, KEY_WRITE);
	if (!open.key)
		return false;
	return RegDeleteValueW (open.key, valueNameOf (valueName)) == ERROR_SUCCESS;
}

// A file path deletes one value, a folder path the key with everything below it. The key is first
// deleted directly, which RegDeleteKeyW refuses while sub-keys exist; then the children are
// deleted by recursion and the key is tried again. Children already deleted are not brought back
// when a later one fails.
bool FRegistry::deleteKey (uint32 root, FPath* path)
{
	if (!path)
		return false;
	if (path->isFile ())
		return deleteValue (root, path);
	HKEY rootKey = rootKeyOf (root);
	std::u16string keyText = fullTextOf (path);
	if (!rootKey || keyText.empty ())
		return false;
	if (RegDeleteKeyW (rootKey, wide (keyText)) == ERROR_SUCCESS)
		return true;

	// A key with sub-keys goes only after everything below it.
	if (countEntries (root, path, false) == 0)
		return false;
	// All names are collected before anything is deleted, because deleting shifts the indexes:
	// after removing "a" from a, b, c, index 1 would be "c" and "b" would be skipped.
	std::vector<FPath*> children;
	bool listed = true;
	{
		OpenKey open (root, keyText, KEY_READ);
		if (!open.key)
			return false;
		WCHAR name[128];
		for (DWORD index = 0;; index++)
		{
			LSTATUS status = RegEnumKeyW (open.key, index, name, 128);
			if (status == ERROR_NO_MORE_ITEMS)
				break;
			if (status != ERROR_SUCCESS)
			{
				// With an incomplete list no child is deleted.
				listed = false;
				break;
			}
			FPath* child = path->clone ();
			if (!child)
			{
				listed = false;
				break;
			}
			child->descend (asChar16 (name), FPath::kFolder);
			children.push_back (child);
		}
	}
	bool done = listed;
	// Runs after a failed listing too, since the clones must be released either way.
	for (FPath* child : children)
	{
		if (listed && !deleteKey (root, child))
			done = false;
		child->release ();
	}
	if (!listed)
		return false;
	// The deletion is tried even after a child failed, but the result then stays false.
	return RegDeleteKeyW (rootKey, wide (keyText)) == ERROR_SUCCESS && done;
}

//------------------------------------------------------------------------------
// FRegistryEntry
//------------------------------------------------------------------------------

MetaClass FRegistryEntry::metaClass ("FRegistryEntry", &createFObject<FRegistryEntry>, nullptr, &CmObject::metaClass);

FRegistryEntry::FRegistryEntry () : root (0), path (nullptr) {}

// Takes over the caller's reference to path: none is added here, yet the destructor releases one.
FRegistryEntry::FRegistryEntry (uint32 root, FPath* path, const char16* text) : root (root), path (path)
{
	if (text)
		this->text.assign (text);
}

FRegistryEntry::FRegistryEntry (const FRegistryEntry& other)
: root (other.root), path (other.path), text (other.text)
{
	// Both entries release the shared path, so the copy needs a reference of its own.
	if (path)
		path->addRef ();
}

FRegistryEntry::~FRegistryEntry ()
{
	if (path)
		path->release ();
}

CmObject* FRegistryEntry::clone ()
{
	return new (std::nothrow) FRegistryEntry (*this);
}

bool FRegistryEntry::write (FRegistryBackup* backup)
{
	if (backup)
		return backup->writeEntry (root, path, text.text16 ());
	return gRegistry->setString (root, path, text.text16 ());
}

bool FRegistryEntry::restore (FRegistryBackup* backup)
{
	return backup ? backup->restoreEntry (root, path) : false;
}

// False for a missing value even when this entry's text is empty.
bool FRegistryEntry::isCurrent ()
{
	String stored;
	if (!gRegistry->getString (root, path, stored))
		return false;
	return stored.compare (text, kCaseSensitive) == 0;
}

//------------------------------------------------------------------------------
// FRegistryBackup
//------------------------------------------------------------------------------

MetaClass FRegistryBackup::metaClass ("FRegistryBackup", &createFObject<FRegistryBackup>, nullptr,
                                      &CmObject::metaClass);

FRegistryBackup::FRegistryBackup (const char16* backupName)
{
	if (backupName && *backupName)
		name.assign (backupName);
	else
	{
		name.assign (UApplication::getApplicationName ());
		name.append (u".bak");
	}
}

CmObject* FRegistryBackup::clone ()
{
	return new (std::nothrow) FRegistryBackup (name.text16 ());
}

// The backup lies in the same key as the original. With the backup name "Demo.bak", the value
// "Width" is kept as "Demo.bak.Width", and a key's default value as "Demo.bak". The caller
// releases the result.
FPath* FRegistryBackup::backupPathFor (FPath* path)
{
	if (!path)
		return nullptr;
	FPath* backup = path->clone ();
	if (!backup)
		return nullptr;
	if (path->isFolder ())
	{
		backup->descend (name.text16 (), FPath::kFile);
		return backup;
	}
	String leaf (name);
	leaf.append (u".");
	leaf.append (path->getName ());
	backup->setName (leaf.text16 ());
	return backup;
}

bool FRegistryBackup::writeEntry (uint32 root, FPath* path, const char16* text)
{
	FPath* backup = backupPathFor (path);
	if (!backup)
		return false;
	String current;
	bool exists = gRegistry->getString (root, path, current);
	// An unchanged text must not reach the backup: after A was replaced by B, writing B again
	// would overwrite the kept A with B. Writing C does replace it, so only one earlier text is
	// kept.
	if (exists && current.compare (ConstString (text ? text : u""), kCaseSensitive) == 0)
	{
		backup->release ();
		return true;
	}
	// Keeping the old text is best effort: the new one is written anyway.
	gRegistry->setString (root, backup, exists ? current.text16 () : kMissingMarker);
	backup->release ();
	return gRegistry->setString (root, path, text);
}

bool FRegistryBackup::restoreEntry (uint32 root, FPath* path)
{
	FPath* backup = backupPathFor (path);
	if (!backup)
		return false;
	String kept;
	bool result = false;
	if (gRegistry->getString (root, backup, kept))
	{
		// The marker means there was no text before the write, so restoring deletes the value. The
		// comma makes this count as restored even when the deletion fails, for example because the
		// value is already gone.
		bool restored = kept.compare (ConstString (kMissingMarker), kCaseSensitive) == 0
		                    ? (gRegistry->deleteValue (root, path), true)
		                    : gRegistry->setString (root, path, kept.text16 ());
		if (restored)
		{
			// The backup goes only after a successful restore, so a failed one can be repeated. A
			// second restore after success finds no backup and returns false.
			gRegistry->deleteValue (root, backup);
			result = true;
		}
	}
	backup->release ();
	return result;
}
