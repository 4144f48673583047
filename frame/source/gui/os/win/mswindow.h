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
