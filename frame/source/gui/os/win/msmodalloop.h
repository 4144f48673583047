#pragma once
// The nested message loop of a framework window that runs modally.

#include <windows.h>

class IPlatformWindow;

class MsModalLoop
{
public:
	// Disables the thread's other enabled, visible top-level windows, brings
	// window to the front and dispatches messages until the platform window's
	// modal state leaves 0 (or the loop is told to quit, which is passed on);
	// then enables them again and gives the activation back. The desktop
	// counts the run.
	static void run (HWND window, IPlatformWindow* platformWindow);
};
