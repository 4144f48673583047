#pragma once
// MsControl: a Win32 child window that shows a framework control inside the
// native window of the control's framework window, and the window procedure
// and focus synchronisation the native controls share.

#include "collect/cmobject.h"
#include "gui/app/iplatformcontrol.h"

#include <windows.h>

class UControl;
class UFont;
class URect;
class UValue;

// Reference counted; the framework holds the interface, never the object.
// GUI thread only. The window's GWLP_USERDATA holds the object.
class MsControl: public CmObject, public IPlatformControl
{
public:
	DECLARE_CMCLASS (MsControl, CmObject)

	// Makes the child window of windowClass at frame in parent, titled with
	// the owner's name. A window that cannot be made leaves the object
	// without one; its operations then do nothing.
	MsControl (UControl* owner, const char16* windowClass, DWORD style, const URect& frame, HWND parent,
	           DWORD exStyle);
	// Destroys the window and deletes the font it owns.
	~MsControl () override;

	// FUnknown: IPlatformControl, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	// IPlatformControl
	void setText (const char16* text) override;
	void setEnabled (bool state) override;
	void valueChanged (UValue* /*value*/) override {}
	void setFrame (const URect& frame) override;
	void invalidate (const URect& rect) override;
	void setFocus () override;
	void releaseFocus () override;
	void updateStyle () override {}

	// Shares owner, window and font; the copy owns neither window nor font.
	CmObject* clone () override;

	// A font for the window made from the font's Windows description; the
	// previous one stays when that fails.
	virtual void setFont (UFont& font);
	// The window was clicked (BN_CLICKED).
	virtual void clicked () {}

	UControl* getOwner () const { return owner; }
	HWND getWindow () const { return window; }
	HFONT getFont () const { return font; }

	// The object behind a platform control, or null for another kind.
	static MsControl* fromPlatformControl (IPlatformControl* control);
	// The object a native control window holds, or null.
	static MsControl* fromHandle (HWND handle);

	// Notifications of child controls that reach their parent framework
	// window: clicks (WM_COMMAND, BN_CLICKED) and scroll codes (WM_HSCROLL,
	// WM_VSCROLL). True, with result, when a native control took it.
	static bool handleParentMessage (UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
	// Keeps the framework focus in step with the native focus on WM_SETFOCUS
	// and WM_KILLFOCUS of a native control window; other messages: nothing.
	static void synchronizeFocus (HWND handle, UINT message);
	// The same for a native control of focusOwner that is no MsControl window.
	static void synchronizeFocus (UControl* focusOwner, UINT message);
	// The procedure the buttons are subclassed with.
	static LRESULT CALLBACK buttonProc (HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
	// The "BUTTON" class procedure saved from the first button subclassed;
	// null before.
	static WNDPROC getButtonClassProc ();

protected:
	MsControl (const MsControl& other);

	// Replaces the window procedure with buttonProc and sets the scheme's font.
	void subclassButton ();
	// The owner takes the focus (when enabled) and its value becomes newValue,
	// recorded as a left click at the control.
	void setValueFromClick (int32 newValue);

	UControl* owner;  // not counted
	HWND window = nullptr;
	HFONT font = nullptr;
	bool ownsWindow = true;
};
