// OLE's start per thread and the drop targets registered for windows.

#include "clipboard.h"

#include "winposix/testing.h"
#include "winposix/winole.h"
#include "winposix/winthread.h"
#include "winposix/winuser.h"

#include <map>
#include <mutex>

namespace {

thread_local int oleCount = 0;

std::mutex& targetLock ()
{
	static auto* m = new std::mutex;
	return *m;
}

std::map<HWND, IDropTarget*>& targets ()
{
	static auto* t = new std::map<HWND, IDropTarget*>;
	return *t;
}

} // namespace

HRESULT OleInitialize (LPVOID)
{
	HRESULT result = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
	if (result < 0)
		return result;
	return oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize ()
{
	if (oleCount == 0)
		return;
	oleCount--;
	CoUninitialize ();
}

HRESULT RegisterDragDrop (HWND window, IDropTarget* target)
{
	if (oleCount == 0)
		return E_OUTOFMEMORY;  // what the platform answers before OleInitialize
	if (!target)
		return E_INVALIDARG;
	if (!IsWindow (window))
		return DRAGDROP_E_INVALIDHWND;
	std::lock_guard<std::mutex> guard (targetLock ());
	auto [at, added] = targets ().emplace (window, target);
	if (!added)
		return DRAGDROP_E_ALREADYREGISTERED;
	target->AddRef ();
	return S_OK;
}

HRESULT RevokeDragDrop (HWND window)
{
	IDropTarget* target = nullptr;
	{
		std::lock_guard<std::mutex> guard (targetLock ());
		auto at = targets ().find (window);
		if (at == targets ().end ())
			return DRAGDROP_E_NOTREGISTERED;
		target = at->second;
		targets ().erase (at);
	}
	target->Release ();
	return S_OK;
}

namespace winposix::clipboard {

bool oleReady () { return oleCount > 0; }

} // namespace winposix::clipboard

namespace winposix::testing {

bool hasDropTarget (HWND window)
{
	std::lock_guard<std::mutex> guard (targetLock ());
	return targets ().count (window) != 0;
}

int oleInitCount () { return oleCount; }

} // namespace winposix::testing
