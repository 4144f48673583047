#pragma once
// The native edit field that a text edit lays over itself while the user
// types: IPlatformTextEdit as the framework sees it, MsTextEdit on an "EDIT"
// window, and createPlatformTextEdit that makes one.

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <windows.h>

class URect;
class UTextEdit;

// The framework's view of the field. Slot order is fixed.
class IPlatformTextEdit: public FUnknown
{
public:
	virtual void setText (const char16* text) = 0;
	// Empty when the field holds no text.
	virtual void getText (String& text) = 0;
	virtual void setSelection (int32 start, int32 end) = 0;
	virtual bool getSelection (int32& start, int32& end) = 0;
	// Nothing to do for a native field: it draws itself.
	virtual void refresh () = 0;

	static const FUID iid;
};

// Over the control's value text in its window (frame in window coordinates),
// shown and focused; the caller receives the one reference. Null without a
// value, a window with a native window, or when the window cannot be made.
IPlatformTextEdit* createPlatformTextEdit (UTextEdit* control, const URect& frame);

// Owns its window, font and brush. The owner is not counted; the window
// procedure holds it while it runs. GUI thread only.
class MsTextEdit: public CmObject, public IPlatformTextEdit
{
public:
	DECLARE_FCLASS (MsTextEdit, CmObject)

	// Takes over the window: colours and font from the owner, all text
	// selected, shown, focused and subclassed.
	MsTextEdit (UTextEdit* owner, HWND window);
	// Unsubclasses first, so no message reaches a dead object.
	~MsTextEdit () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	void setText (const char16* text) override;
	void getText (String& text) override;
	void setSelection (int32 start, int32 end) override;
	bool getSelection (int32& start, int32& end) override;
	void refresh () override {}

	HWND getWindow () const { return window; }
	COLORREF getTextColor () const { return textColor; }
	COLORREF getBackColor () const { return backColor; }
	HBRUSH getBrush () const { return brush; }
	HFONT getFont () const { return font; }

	// The object of a field window, or null.
	static MsTextEdit* fromWindow (HWND window);
	// The parent's answer to WM_CTLCOLOREDIT from a field window: its colours
	// set on the context and its brush; null for any other window.
	static HBRUSH colorField (HWND field, HDC dc);

private:
	static LRESULT CALLBACK editProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
	LRESULT handle (UINT message, WPARAM wParam, LPARAM lParam);
	LRESULT callClass (UINT message, WPARAM wParam, LPARAM lParam);
	bool isEditable () const;

	HWND window = nullptr;
	WNDPROC classProc = nullptr;
	HFONT font = nullptr;
	HBRUSH brush = nullptr;
	COLORREF textColor = 0;
	COLORREF backColor = 0;
	UTextEdit* owner = nullptr;
};
