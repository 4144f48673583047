#pragma once
// OLE: its start and end on a thread and the registration of drop targets for
// windows; data objects and the clipboard are in winposix/windataobject.h.

#include "unknwn.h"
#include "winposix/windataobject.h"
#include "winposix/wintypes.h"

#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED ((HRESULT) 0x800401F0)
#endif
#define DRAGDROP_E_NOTREGISTERED ((HRESULT) 0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT) 0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT) 0x80040102)

// The objects a window registers; the stand-in never drags, so only their
// reference counting is called.
struct IDropTarget: IUnknown
{
};

// Counted per thread, as COM is.
WINPOSIX_API HRESULT OleInitialize (LPVOID reserved);
WINPOSIX_API void OleUninitialize ();
// The window keeps a reference to the target until RevokeDragDrop.
WINPOSIX_API HRESULT RegisterDragDrop (HWND window, IDropTarget* target);
WINPOSIX_API HRESULT RevokeDragDrop (HWND window);
