// Global memory: fixed and movable blocks, kept in one table so that a stale
// or foreign handle is refused instead of followed.

#include "windows.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct GlobalBlock
{
	void* memory;  // null for a movable block of size 0
	SIZE_T size;
	bool moveable;
	UINT locks;
};

std::mutex& globalTableLock ()
{
	static auto* m = new std::mutex;
	return *m;
}

std::unordered_map<HGLOBAL, GlobalBlock>& globalTable ()
{
	static auto* t = new std::unordered_map<HGLOBAL, GlobalBlock>;
	return *t;
}

} // namespace

HGLOBAL GlobalAlloc (UINT flags, SIZE_T bytes)
{
	const bool moveable = (flags & GMEM_MOVEABLE) != 0;
	void* memory = nullptr;
	if (bytes || !moveable)
	{
		// A fixed block of size 0 still needs an address of its own.
		memory = (flags & GMEM_ZEROINIT) ? calloc (bytes ? bytes : 1, 1) : malloc (bytes ? bytes : 1);
		if (!memory)
		{
			SetLastError (ERROR_NOT_ENOUGH_MEMORY);
			return nullptr;
		}
	}
	// A movable block's handle is an address of its own, never a block's.
	HGLOBAL handle = moveable ? static_cast<HGLOBAL> (malloc (1)) : memory;
	if (!handle)
	{
		free (memory);
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return nullptr;
	}
	std::lock_guard<std::mutex> guard (globalTableLock ());
	globalTable ()[handle] = GlobalBlock {memory, bytes, moveable, 0};
	return handle;
}

LPVOID GlobalLock (HGLOBAL memory)
{
	std::lock_guard<std::mutex> guard (globalTableLock ());
	auto at = globalTable ().find (memory);
	if (at == globalTable ().end ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return nullptr;
	}
	GlobalBlock& block = at->second;
	if (!block.memory)
		return nullptr;
	if (block.moveable)
		block.locks++;
	return block.memory;
}

BOOL GlobalUnlock (HGLOBAL memory)
{
	std::lock_guard<std::mutex> guard (globalTableLock ());
	auto at = globalTable ().find (memory);
	if (at == globalTable ().end ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	GlobalBlock& block = at->second;
	if (block.locks == 0)
	{
		SetLastError (block.moveable ? ERROR_NOT_LOCKED : ERROR_SUCCESS);
		return FALSE;
	}
	if (--block.locks > 0)
		return TRUE;
	SetLastError (ERROR_SUCCESS);
	return FALSE;
}

SIZE_T GlobalSize (HGLOBAL memory)
{
	std::lock_guard<std::mutex> guard (globalTableLock ());
	auto at = globalTable ().find (memory);
	if (at == globalTable ().end ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return 0;
	}
	return at->second.size;
}

HGLOBAL GlobalFree (HGLOBAL memory)
{
	GlobalBlock block;
	{
		std::lock_guard<std::mutex> guard (globalTableLock ());
		auto at = globalTable ().find (memory);
		if (at == globalTable ().end ())
		{
			SetLastError (ERROR_INVALID_HANDLE);
			return memory;
		}
		block = at->second;
		globalTable ().erase (at);
	}
	free (block.memory);
	if (block.moveable)
		free (memory);
	return nullptr;
}
