/*
 * Maps small numeric handles to reference-counted kernel objects through one process-wide table
 * guarded by a mutex. Registering hands the table the object's first reference, a lookup adds one
 * for the caller, and closing removes the entry and then drops the table's reference. An object
 * therefore outlives its handle for as long as some caller still holds a reference.
 */
#include "handles.h"

#include "windows.h"

#include <mutex>
#include <unordered_map>

namespace winposix {

namespace {

// Handles are small numbers, not addresses, so a stale handle is never mistaken
// for a later object at the same address.
struct HandleTable
{
	std::mutex lock;
	std::unordered_map<uintptr_t, KernelObject*> objects;
	uintptr_t next = 0x100;
};

HandleTable& table ()
{
	static HandleTable* t = new HandleTable;  // never destroyed: handles may close at exit
	return *t;
}

} // namespace

HANDLE registerHandle (KernelObject* object)
{
	HandleTable& t = table ();
	std::lock_guard<std::mutex> guard (t.lock);
	uintptr_t value = t.next;
	t.next += 4;
	t.objects.emplace (value, object);
	return reinterpret_cast<HANDLE> (value);
}

KernelObject* retainHandle (HANDLE handle)
{
	HandleTable& t = table ();
	std::lock_guard<std::mutex> guard (t.lock);
	auto it = t.objects.find (reinterpret_cast<uintptr_t> (handle));
	if (it == t.objects.end ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return nullptr;
	}
	// Retained under the lock, so a concurrent CloseHandle can't free the object between lookup
	// and retain.
	it->second->retain ();
	return it->second;
}

} // namespace winposix

using namespace winposix;

BOOL CloseHandle (HANDLE handle)
{
	KernelObject* object = nullptr;
	{
		HandleTable& t = table ();
		std::lock_guard<std::mutex> guard (t.lock);
		auto it = t.objects.find (reinterpret_cast<uintptr_t> (handle));
		if (it == t.objects.end ())
		{
			SetLastError (ERROR_INVALID_HANDLE);
			return FALSE;
		}
		object = it->second;
		t.objects.erase (it);
	}
	// The lock is released by now, so onHandleClosed or a destructor may use the table itself
	// without deadlocking.
	object->onHandleClosed ();
	object->releaseRef ();
	return TRUE;
}

BOOL DuplicateHandle (HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD)
{
	KernelObject* object = retainHandle (source);
	if (!object || !target)
	{
		if (object)
			object->releaseRef ();
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	*target = registerHandle (object);
	return TRUE;
}
