#pragma once
// The stand-in's kernel objects. A HANDLE is the address of a KernelObject that
// is registered in the process-wide handle table; CloseHandle drops the table's
// reference. Kinds (threads, events, files, ...) derive from KernelObject.

#include "winposix/wintypes.h"

#include <atomic>

namespace winposix {

struct KernelObject
{
	KernelObject () = default;
	KernelObject (const KernelObject&) = delete;
	KernelObject& operator= (const KernelObject&) = delete;
	virtual ~KernelObject () = default;

	void retain () { refs.fetch_add (1, std::memory_order_relaxed); }
	void releaseRef ()
	{
		if (refs.fetch_sub (1, std::memory_order_acq_rel) == 1)
			delete this;
	}

	// Called when a handle to the object is closed (before the reference drops).
	virtual void onHandleClosed () {}

private:
	std::atomic<int> refs {1};
};

// Registers the object (taking over its first reference) and answers a new handle.
HANDLE registerHandle (KernelObject* object);

// The object behind a handle with one reference added for the caller, or null
// (last error ERROR_INVALID_HANDLE) for an unknown handle.
KernelObject* retainHandle (HANDLE handle);

// Typed lookup; null when the handle is unknown or of another kind.
template <class T>
T* retainHandleAs (HANDLE handle)
{
	KernelObject* object = retainHandle (handle);
	if (!object)
		return nullptr;
	if (T* typed = dynamic_cast<T*> (object))
		return typed;
	object->releaseRef ();
	SetLastError (ERROR_INVALID_HANDLE);
	return nullptr;
}

// Keeps a retained object for the length of a scope.
template <class T>
struct Retained
{
	explicit Retained (T* p) : ptr (p) {}
	~Retained ()
	{
		if (ptr)
			ptr->releaseRef ();
	}
	Retained (const Retained&) = delete;
	Retained& operator= (const Retained&) = delete;
	T* operator-> () const { return ptr; }
	explicit operator bool () const { return ptr != nullptr; }
	T* get () const { return ptr; }
	T* ptr;
};

} // namespace winposix
