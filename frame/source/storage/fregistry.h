#pragma once
// FRegistry: the process-wide accessor of the Windows registry.

#include "base/ftypes.h"

class FPath;

// Addresses a value by a root index and a path: for a folder (or volume) path
// the key is the full text and the value the key's default one; otherwise the
// key is the folder text without its trailing separator and the value is
// named by the leaf name. An empty key text, a root index other than the three
// below and any failure of the registry answer 0 or false; nothing is
// reported further. Holds no data and no lock: every operation opens and
// closes its own key, so any thread may use it.
class FRegistry
{
public:
	enum Root : uint32
	{
		kLocalMachine = 0,
		kCurrentUser = 1,
		kClassesRoot = 2
	};

	// As expectedType of read: the value may have any type.
	static constexpr uint32 kAnyType = 0xffffffff;

	virtual ~FRegistry ();

	// Reads the value into the buffer; the number of bytes read. 0 when the
	// value cannot be read, needs more than size bytes or, unless expectedType
	// is kAnyType, is stored with another type.
	int64 read (uint32 root, FPath* path, void* buffer, uint32 size, uint32 expectedType);
	// read of a REG_BINARY value.
	int64 getBinary (uint32 root, FPath* path, void* buffer, uint32 size);
	// The number of values (values true) or sub-keys of the key named by the
	// path's full text.
	uint32 countEntries (uint32 root, FPath* keyPath, bool values);
	// The index-th value (values true) or sub-key of the key named by the
	// path's full text: out becomes a copy of the key path with that name added
	// as its leaf (a plain file). False past the end; out is then unchanged.
	bool enumerate (FPath& out, uint32 root, FPath* keyPath, uint32 index, bool values);
};

// The process-wide registry accessor.
extern FRegistry* gRegistry;
