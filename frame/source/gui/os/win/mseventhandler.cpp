#include "gui/os/win/mseventhandler.h"

#include "gui/app/uctrler.h"

LRESULT CALLBACK frameWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
		case WM_TIMER:
			if (wParam == kFrameTimerID && gController)
				gController->onIdle (false);
			break;
	}
	return DefFrameProcW (window, nullptr, message, wParam, lParam);
}
