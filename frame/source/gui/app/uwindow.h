#pragma once
// UWindow: a framework window as the platform layer sees it: its type, its
// native window, its style and owner, and the operations the shell calls.

#include "base/fgeometry.h"
#include "base/ftypes.h"

#include <windows.h>

#include <map>
#include <string>

class UWindow
{
public:
	enum Type : int32
	{
		kDocument = 0,
		kFloating = 1,
		kModal = 2,
		kPopup = 3,
		kFullScreen = 4,
		kOverlay = 6,
		kChild = 7
	};
	enum Style : uint32
	{
		kNoActivate = 0x10000,
		kOwnedFloating = 0x4000000
	};
	enum MouseKind : int32
	{
		kMouseMoved = 0,
		kMouseLeft = 1,
		kMouseDown = 2,
		kMouseUp = 3
	};

	explicit UWindow (int32 type, uint32 style = 0);
	virtual ~UWindow ();

	int32 getWindowType () const { return type; }
	uint32 getStyle () const { return style; }
	// The native window, or null without one.
	HWND getNativeHandle () const { return nativeHandle; }
	void setNativeHandle (HWND handle) { nativeHandle = handle; }
	UWindow* getOwner () const { return owner; }
	void setOwner (UWindow* window) { owner = window; }

	// Shown state: that of the native window when there is one.
	bool isVisible () const;
	void show ();
	void hide ();
	// Closes the window. The close protocol (the controller's veto, the
	// listeners) comes with the window messages; until then it hides it.
	virtual void close () { hide (); }

	// The window's integer attributes ("RestoreVisible"); 0 when absent.
	int64 getIntAttribute (const char8* name) const;
	void setIntAttribute (const char8* name, int64 value) { attributes[name] = value; }
	void removeAttribute (const char8* name) { attributes.erase (name); }
	bool hasAttribute (const char8* name) const { return attributes.count (name) != 0; }

	// A mouse event in window coordinates (buttons 1 left, 2 middle, 4 right).
	virtual void onMouse (int32 kind, const Point& where, uint32 buttons, uint32 modifiers);
	// Wheel steps routed to the window (point in window coordinates); true when taken.
	virtual bool onWheel (double /*horizontal*/, double /*vertical*/, const Point& /*where*/) { return false; }
	// Activation: brings the native window forward.
	virtual void activate ();

	UWindow (const UWindow&) = delete;
	UWindow& operator= (const UWindow&) = delete;

private:
	int32 type;
	uint32 style;
	HWND nativeHandle = nullptr;
	UWindow* owner = nullptr;
	bool shown = false;
	std::map<std::string, int64> attributes;
};
