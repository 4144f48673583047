#pragma once
// OLE: its start and end on a thread, the registration of drop targets for
// windows and the drag loop; data objects and the clipboard are in winposix/windataobject.h.

#include "unknwn.h"
#include "winposix/windataobject.h"
#include "winposix/wintypes.h"

#ifndef CO_E_NOTINITIALIZED
#define CO_E_NOTINITIALIZED ((HRESULT) 0x800401F0)
#endif
#define DRAGDROP_E_NOTREGISTERED ((HRESULT) 0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED ((HRESULT) 0x80040101)
#define DRAGDROP_E_INVALIDHWND ((HRESULT) 0x80040102)

#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DRAGDROP_S_DROP ((HRESULT) 0x00040100)
#define DRAGDROP_S_CANCEL ((HRESULT) 0x00040101)
#define DRAGDROP_S_USEDEFAULTCURSORS ((HRESULT) 0x00040102)
// The Alt key in a drag's key state (the other MK_ bits are in wininput.h).
#define MK_ALT 0x0020

#ifndef WINPOSIX_POINTL_DEFINED
#define WINPOSIX_POINTL_DEFINED
struct POINTL
{
	LONG x;
	LONG y;
};
#endif

// {00000122-0000-0000-C000-000000000046}
inline constexpr IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000121-0000-0000-C000-000000000046}
inline constexpr IID IID_IDropSource = {0x00000121, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// What a window registers to take drops. Points are in screen coordinates;
// the effect comes in as what the source allows and goes out as what the
// target would do.
struct IDropTarget: IUnknown
{
	virtual HRESULT DragEnter (IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
	virtual HRESULT DragOver (DWORD keyState, POINTL point, DWORD* effect) = 0;
	virtual HRESULT DragLeave () = 0;
	virtual HRESULT Drop (IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
};

// The side that drags: decides whether the drag goes on and how it looks.
struct IDropSource: IUnknown
{
	// S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL cancels.
	virtual HRESULT QueryContinueDrag (BOOL escapePressed, DWORD keyState) = 0;
	virtual HRESULT GiveFeedback (DWORD effect) = 0;
};

// Counted per thread, as COM is.
WINPOSIX_API HRESULT OleInitialize (LPVOID reserved);
WINPOSIX_API void OleUninitialize ();
// The window keeps a reference to the target until RevokeDragDrop.
WINPOSIX_API HRESULT RegisterDragDrop (HWND window, IDropTarget* target);
WINPOSIX_API HRESULT RevokeDragDrop (HWND window);
// The modal drag loop on the calling thread, driven by the mouse and the keys
// (buttons and modifiers as the MK_ bits, Escape): each turn asks the source
// whether to go on and for its feedback, and tells the registered target of
// the window under the pointer (or of its nearest ancestor that has one) that
// the drag entered, moved over or left it, or dropped there. A target whose
// last effect was DROPEFFECT_NONE is told DragLeave in place of Drop.
// DRAGDROP_S_DROP with the target's effect, or DRAGDROP_S_CANCEL with
// DROPEFFECT_NONE; E_INVALIDARG for a missing argument.
WINPOSIX_API HRESULT DoDragDrop (IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
