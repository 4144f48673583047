#include "gui/os/win/mswindow.h"

#include "base/fmessenger.h"

namespace {

// Holds back the delivery of posted messages for its scope, then restores the
// hold flag it found.
class DeliveryHold
{
public:
	DeliveryHold () : held (gMessenger && gMessenger->setDispatchFlag (true)) {}
	~DeliveryHold ()
	{
		if (gMessenger)
			gMessenger->setDispatchFlag (held);
	}

	DeliveryHold (const DeliveryHold&) = delete;
	DeliveryHold& operator= (const DeliveryHold&) = delete;

private:
	bool held;
};

} // namespace

LRESULT CALLBACK frameworkWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	LRESULT result = handleFrameworkWindowMessage (window, message, wParam, lParam);
	return result == kNotHandled ? DefWindowProcW (window, message, wParam, lParam) : result;
}

LRESULT CALLBACK frameworkMdiChildProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	LRESULT result = handleFrameworkWindowMessage (window, message, wParam, lParam);
	return result == kNotHandled ? DefMDIChildProcW (window, message, wParam, lParam) : result;
}

LRESULT handleFrameworkWindowMessage (HWND window, UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
	switch (message)
	{
		case WM_MDIACTIVATE:
			// The child gaining activation switches the framework windows over.
			if (reinterpret_cast<HWND> (lParam) == window)
			{
				// No posted message may be handled while one window has been
				// deactivated and the other is not active yet.
				DeliveryHold hold;
			}
			return 0;
	}
	return kNotHandled;
}

namespace {

MsWindow::Maker nativeWindowMaker = nullptr;

} // namespace

IPlatformWindow* MsWindow::createNativeWindow (UWindow* window, HWND host)
{
	return nativeWindowMaker ? nativeWindowMaker (window, host) : nullptr;
}

void MsWindow::setMaker (Maker maker)
{
	nativeWindowMaker = maker;
}
