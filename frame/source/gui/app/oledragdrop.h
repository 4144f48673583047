#pragma once
// OLE drag and drop: OleDropTarget, the drop target of every native window of
// the program, which turns OLE's drag events into window drags of the
// current drag pack and shows the dragged image beside the mouse;
// OleDropSource; and runOleDrag, OLE's modal loop for a drag that starts in
// the program.

#include "base/fgeometry.h"
#include "collect/cmobject.h"

#include <windows.h>

class IDataSource;
class UBitmap;
class UView;
class ZlmrDataObject;

// MK_SHIFT 1, MK_ALT 2, MK_CONTROL 4; other bits are ignored.
uint32 keyStateToModifiers (DWORD keyState);
// MK_LBUTTON 1, MK_MBUTTON 2, MK_RBUTTON 4.
uint32 keyStateToButtons (DWORD keyState);

// Lives as long as OLE holds it (from the window's registration until it is
// revoked, and while a drag loop still holds it). The window is not counted:
// the target depends on it and forgets it, ending the window drag in it,
// when the window is destroyed. GUI thread only.
class OleDropTarget: public CmObject, public IDropTarget
{
public:
	DECLARE_CMCLASS (OleDropTarget, CmObject)

	// The framework window (or the desktop) whose native window registers it.
	explicit OleDropTarget (UView* window);
	~OleDropTarget () override;

	OleDropTarget (const OleDropTarget&) = delete;
	OleDropTarget& operator= (const OleDropTarget&) = delete;

	// IUnknown: IDropTarget (also for IID_IUnknown), otherwise as FObject.
	HRESULT QueryInterface (REFIID iid, void** object) override;
	ULONG AddRef () override;
	ULONG Release () override;

	// S_FALSE when no pack could be made current.
	HRESULT DragEnter (IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;
	// E_UNEXPECTED without a current pack.
	HRESULT DragOver (DWORD keyState, POINTL point, DWORD* effect) override;
	HRESULT DragLeave () override;
	HRESULT Drop (IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect) override;

	// Forgets a window that is being destroyed.
	void objectChanged (CmObject* changedObject, int32 message) override;

	// Null once the window is gone.
	UView* getWindow () const { return window; }
	HWND getFeedbackWindow () const { return feedbackWindow; }
	Point getImageOffset () const { return imageOffset; }

private:
	void createFeedbackWindow (ZlmrDataObject* dataObject, POINTL point);
	void moveFeedbackWindow (POINTL point);
	void destroyFeedbackWindow ();
	void mouseEntry (int32 kind, POINTL point, DWORD keyState);

	// Ends the current pack's window drag when it is in one.
	static void endCurrentWindowDrag ();

	UView* window;
	HWND feedbackWindow = nullptr;
	// Calls into the window's views or the pack that are running; the window
	// drag of a window that goes meanwhile is ended when they return.
	int32 busy = 0;
	Point imageOffset;
};

// Continues while the left or the right button is held, cancels on Escape.
class OleDropSource: public CmObject, public IDropSource
{
public:
	DECLARE_CMCLASS (OleDropSource, CmObject)

	OleDropSource () = default;

	HRESULT QueryInterface (REFIID iid, void** object) override;
	ULONG AddRef () override;
	ULONG Release () override;

	HRESULT QueryContinueDrag (BOOL escapePressed, DWORD keyState) override;
	HRESULT GiveFeedback (DWORD effect) override;
};

// Runs OLE's drag loop for the data with the image shown offset from the
// mouse; 0 cancelled or not taken, 1 moved, 2 copied.
int32 runOleDrag (UView* source, IDataSource* data, UBitmap* image, const Point* imageOffset);
