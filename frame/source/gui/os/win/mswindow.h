#pragma once
// The window procedures of the framework's native windows, and MsWindow: the
// native window of a framework window.

#include "base/fobject.h"
#include "gui/app/iplatformwindow.h"
#include "gui/os/win/igraphics.h"

#include <windows.h>

// What handleFrameworkWindowMessage answers for a message it leaves to the
// default procedure.
constexpr LRESULT kNotHandled = -1000;

// The procedures of the framework window classes: the framework's handling
// first, then DefWindowProcW (DefMDIChildProcW for document windows inside
// the MDI client).
LRESULT CALLBACK frameworkWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK frameworkMdiChildProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The framework's part of both procedures; kNotHandled when the message goes
// on to the default procedure. While an MDI child is being activated, posted
// messages are held back (the messenger's hold flag) and the flag is then
// restored to what it was.
LRESULT handleFrameworkWindowMessage (HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class UView;
class UWindow;

// The native styles and class a framework window is created with.
struct NativeWindowStyle
{
	DWORD style = 0;
	DWORD exStyle = 0;
	const char16* className = nullptr;
};

// Takes the layered-window functions from USER32; opacity and colour keys do
// nothing without them. True when both are there.
bool loadLayeredWindowFunctions ();
// The flags and duration of animated showing (AnimateWindow).
void setShowAnimation (uint32 flags, uint32 milliseconds);

class GdiBitmap;

class MsWindow: public FObject, public IPlatformWindow, public ILayeredWindow, public IDCTransfer
{
public:
	// The native window's interface (one reference) or null when it cannot
	// be made; host 0 makes a top-level window, else a child of host.
	static IPlatformWindow* createNativeWindow (UWindow* window, HWND host);
	// A layered, click-through popup for an overlay (type 6) window over the
	// parent's native window, at the screen rectangle; null without a parent
	// native window or when it cannot be made.
	static IPlatformWindow* createOverlayNativeWindow (UWindow* window, const URect& screenRect,
	                                                   IPlatformWindow* parent);
	// The styles for a window of type and style bits, in the shell mode given,
	// with or without an MDI client.
	static NativeWindowStyle getNativeStyle (int32 type, uint32 style, int32 mode, bool withMdiClient);
	// The object behind a platform window, or null when it is another kind.
	static MsWindow* fromPlatformWindow (IPlatformWindow* platformWindow);
	// The object a native window holds, or null.
	static MsWindow* fromHandle (HWND handle);

	// Where the native windows come from for tests; null makes real ones.
	using Maker = IPlatformWindow* (*) (UWindow* window, HWND host);
	static void setMaker (Maker maker);

	MsWindow (UWindow* window, HWND handle, int32 type);
	~MsWindow () override;

	// ILayeredWindow and IDCTransfer, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	void show (bool state) override;
	void setTitle (const char16* title) override;
	void setFrame (const UPoint& position, const UPoint& clientSize) override;
	void update () override;
	void center () override;
	void bringToFront () override;
	void enable (bool state) override;
	void invalidate (const URect* rect) override;
	void eraseBackground (const URect& rect) override;
	void setShowState (int32 state) override;
	HWND getNativeHandle () override { return handle; }
	void clientToScreen (UPoint& p) override;
	void setStyleFlag (int32 mask, bool on) override;
	void setBackgroundColor (const UBrush&) override {}
	void setOpacity (float opacity) override;
	void setModalState (int32 state) override;
	int32 getModalState () override { return modalState; }
	void setMouseCapture (bool state) override;
	void setTransparentColor (const UColor& color) override;
	bool getNormalRect (URect& frame) override;
	HDC getOffscreenDC () override;
	// True once the tooltip control was told (even when no structure size was taken).
	bool addTooltip (UView* view, const char16* text) override;
	bool removeTooltip (UView* view) override;
	void scroll (const URect& area, const UPoint& delta) override;
	void convertPoint (uint8 targetType, UPoint& p) override;

	// ILayeredWindow: overlay windows only, and only from their own offscreen
	// DC (or any DC while they have none).
	void updateLayered (HDC source) override;
	// IDCTransfer: a finished offscreen of the window's client size; an
	// overlay window takes it as its layered content, any other window
	// copies it into its client area.
	void transfer (HDC dc) override;

	UWindow* getWindow () const { return window; }
	int32 getWindowType () const { return windowType; }
	HWND getSizeGrip () const { return sizeGrip; }
	HWND getTooltip () const { return tooltip; }
	// Passes the native window's frame and client area on to the framework window.
	void syncFrameFromNative (bool resized);
	// The framework's handling of a message for this window; kNotHandled
	// when it goes on to the default procedure.
	LRESULT handleMessage (UINT message, WPARAM wParam, LPARAM lParam);
	// The native window is gone (WM_DESTROY): nothing more to destroy.
	void nativeGone () { handle = nullptr; sizeGrip = nullptr; tooltip = nullptr; }

private:
	LRESULT onSizing (WPARAM edge, RECT* proposed);
	LRESULT onMouseActivate ();
	void onPaint ();
	bool inMdiClient () const;
	// An overlay window that is a UOverlayView: it places and draws itself.
	bool isOverlayView () const;
	void presentLayered (HDC source);

	UWindow* window;
	HWND handle;
	HWND sizeGrip = nullptr;
	HWND tooltip = nullptr;
	HBRUSH controlBrush = nullptr;
	COLORREF controlBrushColor = 0;
	GdiBitmap* offscreenBitmap = nullptr;
	HDC offscreenDC = nullptr;
	int32 windowType;
	int32 modalState = 2;
};
