#pragma once
// The window procedures of the framework's native windows.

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

class IPlatformWindow;
class UWindow;

// The maker of framework windows' native windows.
class MsWindow
{
public:
	// The native window's interface (one reference) or null when it cannot
	// be made; host 0 makes a top-level window, else a child of host.
	static IPlatformWindow* createNativeWindow (UWindow* window, HWND host);

	// Where the native windows come from until the platform windows are
	// built on the window procedures; null makes none.
	using Maker = IPlatformWindow* (*) (UWindow* window, HWND host);
	static void setMaker (Maker maker);
};
