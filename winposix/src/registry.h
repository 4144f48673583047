#pragma once
// The registry store: a tree of keys with typed values for each hive, kept in
// one per-user file that every process of the user reads and writes. The
// store belongs to the registry functions, which call it under storeLock ().

#include "winposix/wintypes.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace winposix::registry {

struct Value
{
	std::u16string name;  // empty for the key's default value
	DWORD type = 0;
	std::vector<BYTE> data;
};

struct Key
{
	std::u16string name;
	std::vector<Value> values;              // in the order they were created
	std::vector<std::unique_ptr<Key>> keys;  // by upper-cased name
	uint64_t lastWrite = 0;                  // FILETIME ticks

	Key* findKey (std::u16string_view keyName) const;
	// Adds a sub-key in its sorted place; the caller made sure it is missing.
	Key* addKey (std::u16string_view keyName, uint64_t now);
	// False when there is no such sub-key.
	bool removeKey (std::u16string_view keyName);
	Value* findValue (std::u16string_view valueName);
	// Sets a value in place or appends it; false when it held this already.
	bool setValue (std::u16string_view valueName, DWORD type, const BYTE* data, size_t size, uint64_t now);
	bool removeValue (std::u16string_view valueName, uint64_t now);
};

enum class Hive
{
	LocalMachine,
	CurrentUser
};

// The current time as FILETIME ticks.
uint64_t now ();

// Serialises every use of the store within this process.
std::mutex& storeLock ();

// Brings the tree up to date with the store file of the current root (the
// file another process may have replaced) and answers the hive's root key.
Key& hive (Hive which);

// Runs a change under the store file's lock on the freshest tree and writes
// the file when change answers ERROR_SUCCESS and set changed. A change that
// fails must leave the tree as it found it.
template <class Change>
LONG modify (Change&& change);

// The parts of modify that do not depend on the change.
struct WriteSession
{
	WriteSession ();
	~WriteSession ();
	WriteSession (const WriteSession&) = delete;
	WriteSession& operator= (const WriteSession&) = delete;

	// ERROR_SUCCESS when the tree may be changed now.
	LONG ready () const { return status; }
	// Writes the tree; on failure the tree goes back to the file's content.
	LONG commit ();

private:
	int lockFile = -1;
	LONG status = 0;
};

template <class Change>
LONG modify (Change&& change)
{
	WriteSession session;
	if (LONG status = session.ready ())
		return status;
	bool changed = false;
	LONG result = change (changed);
	if (result != 0 || !changed)
		return result;
	return session.commit ();
}

// The store file in use.
std::string storeFile ();

} // namespace winposix::registry
