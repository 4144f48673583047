// OLE's start per thread, the drop targets registered for windows and the
// drag loop.

#include "clipboard.h"

#include "winposix/testing.h"
#include "winposix/winole.h"
#include "winposix/winthread.h"
#include "winposix/winuser.h"

#include <functional>
#include <map>
#include <mutex>

namespace {

// Successful OleInitialize calls of this thread not yet matched by OleUninitialize. It is per
// thread, so RegisterDragDrop refuses a thread that has not started OLE even when another thread
// has.
thread_local int oleCount = 0;

std::mutex& targetLock ()
{
	// Allocated once and not deleted, so code that runs while statics are destroyed at exit can
	// still lock it.
	static auto* m = new std::mutex;
	return *m;
}

// Each entry owns one reference to its target, taken by RegisterDragDrop and given back by
// RevokeDragDrop. Use the map only under targetLock.
std::map<HWND, IDropTarget*>& targets ()
{
	static auto* t = new std::map<HWND, IDropTarget*>;
	return *t;
}

std::function<void ()>& dragStep ()
{
	static auto* f = new std::function<void ()>;
	return *f;
}

int lastDragTurns = 0;

// The registered target of the window or of its nearest ancestor that has
// one, with a reference for the caller.
IDropTarget* targetFor (HWND window, HWND& registered)
{
	// The lock is taken anew for each window, so GetAncestor runs without it.
	for (HWND w = window; w; w = GetAncestor (w, GA_PARENT))
	{
		std::lock_guard<std::mutex> guard (targetLock ());
		auto at = targets ().find (w);
		if (at != targets ().end ())
		{
			registered = w;
			// Taken under the lock: otherwise a RevokeDragDrop on another thread could release the
			// target before the caller has its reference.
			at->second->AddRef ();
			return at->second;
		}
	}
	registered = nullptr;
	return nullptr;
}

// The high bit tells that the key is down now; the low bit is ignored.
bool held (int key) { return (GetAsyncKeyState (key) & 0x8000) != 0; }

DWORD dragKeyState ()
{
	DWORD keys = 0;
	if (held (VK_LBUTTON))
		keys |= MK_LBUTTON;
	if (held (VK_RBUTTON))
		keys |= MK_RBUTTON;
	if (held (VK_MBUTTON))
		keys |= MK_MBUTTON;
	if (held (VK_SHIFT))
		keys |= MK_SHIFT;
	if (held (VK_CONTROL))
		keys |= MK_CONTROL;
	if (held (VK_MENU))
		keys |= MK_ALT;
	return keys;
}

// The drag loop owns the mouse and the keys: their messages are dropped, the
// rest (timers, paints, posts) is dispatched. False when the thread was asked
// to quit (the request is put back).
bool pumpDuringDrag ()
{
	MSG message;
	while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
	{
		if (message.message == WM_QUIT)
		{
			// PM_REMOVE has already taken the quit message out, so it is posted again with the
			// same exit code for the outer message loop.
			PostQuitMessage (static_cast<int> (message.wParam));
			return false;
		}
		if ((message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) ||
		    (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST))
			continue;
		TranslateMessage (&message);
		DispatchMessageW (&message);
	}
	return true;
}

} // namespace

HRESULT OleInitialize (LPVOID)
{
	// S_FALSE (COM already started here) is not negative, so it is counted too and gets its own
	// CoUninitialize.
	HRESULT result = CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);
	if (result < 0)
		return result;
	return oleCount++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize ()
{
	// An unmatched call must not undo a CoInitializeEx that OleInitialize did not make.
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
	// emplace leaves an existing entry alone, so a second registration keeps the first target and
	// takes no reference.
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
		// The map's reference passes to this local and is released after the lock, because a last
		// Release can run the target's own code, which may call back into these functions.
		target = at->second;
		targets ().erase (at);
	}
	target->Release ();
	return S_OK;
}

HRESULT DoDragDrop (IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect)
{
	if (!data || !source || !effect)
		return E_INVALIDARG;
	// Both are held for the whole loop, since dispatched messages may make their owners let go of
	// them.
	data->AddRef ();
	source->AddRef ();
	IDropTarget* target = nullptr;
	HWND targetWindow = nullptr;
	DWORD lastEffect = DROPEFFECT_NONE;
	HRESULT result = DRAGDROP_S_CANCEL;
	*effect = DROPEFFECT_NONE;
	lastDragTurns = 0;
	for (;;)
	{
		// The first turn does not wait, so source and target are asked at once; later turns run
		// the installed step or sleep until a message comes.
		if (lastDragTurns++ > 0)
		{
			if (dragStep ())
				dragStep () ();
			else
				WaitMessage ();
		}
		bool goOn = pumpDuringDrag ();
		DWORD keys = dragKeyState ();
		// The source is asked even when a quit is pending, but its answer is then replaced by a
		// cancel.
		HRESULT answer = source->QueryContinueDrag (held (VK_ESCAPE) ? TRUE : FALSE, keys);
		if (!goOn)
			answer = DRAGDROP_S_CANCEL;
		POINT cursor {};
		GetCursorPos (&cursor);
		POINTL point {cursor.x, cursor.y};
		if (answer == DRAGDROP_S_DROP)
		{
			if (target && lastEffect != DROPEFFECT_NONE)
			{
				DWORD e = okEffects;
				target->Drop (data, keys, point, &e);
				*effect = e;
				result = DRAGDROP_S_DROP;
			}
			else if (target)
				target->DragLeave ();
			break;
		}
		if (answer != S_OK)
		{
			if (target)
				target->DragLeave ();
			break;
		}
		HWND registered = nullptr;
		IDropTarget* now = targetFor (WindowFromPoint (cursor), registered);
		// Window and target are both compared, so one target registered for two windows still gets
		// DragLeave and DragEnter when the cursor crosses between them.
		if (registered != targetWindow || now != target)
		{
			if (target)
			{
				target->DragLeave ();
				target->Release ();
			}
			target = now;
			targetWindow = registered;
			lastEffect = DROPEFFECT_NONE;
			if (target)
			{
				// Each call starts from okEffects again, because the target overwrites the value
				// with its choice.
				DWORD e = okEffects;
				if (target->DragEnter (data, keys, point, &e) == S_OK)
					lastEffect = e;
			}
		}
		else
		{
			// The loop already holds a reference to this same target, so the new one from
			// targetFor is given back.
			if (now)
				now->Release ();
			if (target)
			{
				DWORD e = okEffects;
				lastEffect = target->DragOver (keys, point, &e) == S_OK ? e : DROPEFFECT_NONE;
			}
		}
		source->GiveFeedback (lastEffect);
	}
	if (target)
		target->Release ();
	source->Release ();
	data->Release ();
	return result;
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

IDropTarget* dropTargetOf (HWND window)
{
	std::lock_guard<std::mutex> guard (targetLock ());
	auto at = targets ().find (window);
	if (at == targets ().end ())
		return nullptr;
	at->second->AddRef ();
	return at->second;
}

void setDragLoopStep (std::function<void ()> step) { dragStep () = std::move (step); }

int dragLoopTurns () { return lastDragTurns; }

} // namespace winposix::testing
