#pragma once
// The Windows application shell's frame window: its procedure and the timer
// that paces the GUI thread's idle pass.

#include <windows.h>

// The frame window's timer: every tick runs the application controller's idle
// pass, which is how posted messages reach the GUI thread; nothing else wakes
// the thread for them.
enum : UINT_PTR
{
	kFrameTimerID = 1,
	kFrameTimerPeriod = 10  // milliseconds
};

// The procedure of the frame window class. Whatever it does not handle goes
// to DefFrameProcW.
LRESULT CALLBACK frameWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam);
