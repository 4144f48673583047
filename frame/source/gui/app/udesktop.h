#pragma once
// UDesktop: the process's framework windows in their window order, the active
// window, the modal level and the desktop's flags.

#include "base/ftypes.h"

#include <windows.h>

#include <vector>

class UPoint;
class URect;
class UWindow;

class UDesktop
{
public:
	enum Flags : uint32
	{
		kFocusSwitchSuspended = 0x4000,  // a window layout is being restored
		kDesktopWindowReady = 0x8000     // set by the shell once the frame exists
	};

	// Becomes the process-wide desktop.
	UDesktop ();
	~UDesktop ();

	// Window order, front first; new windows come to the front.
	void addWindow (UWindow* window);
	void removeWindow (UWindow* window);
	int32 countWindows () const { return static_cast<int32> (windows.size ()); }
	UWindow* getWindow (int32 index) const;
	// The framework window whose native window is handle; null when none.
	UWindow* findWindow (HWND handle) const;
	// The first window of the type in window order.
	UWindow* findWindowByType (int32 type) const;
	// Every window of the type, in window order.
	std::vector<UWindow*> collectWindows (int32 type) const;

	// The window last activated that is neither a popup nor a full-screen
	// window; null when there is none.
	UWindow* getActiveWindow () const { return activeWindow; }
	void setActiveWindow (UWindow* window);

	// The framework window under the pointer and the one holding the capture.
	UWindow* getMouseWindow () const { return mouseWindow; }
	void setMouseWindow (UWindow* window) { mouseWindow = window; }
	UWindow* getCaptureWindow () const { return captureWindow; }
	void setCaptureWindow (UWindow* window) { captureWindow = window; }

	void enterModal () { modalLevel++; }
	void leaveModal ()
	{
		if (modalLevel > 0)
			modalLevel--;
	}
	bool isInModalState () const { return modalLevel > 0; }
	int32 getModalLevel () const { return modalLevel; }

	// The registered views' idle calls come with the desktop's views; the
	// controller calls it in every idle pass.
	void onIdle (uint32 /*now*/) {}
	// The application gained (true) or lost the activation.
	void activated (bool /*state*/) {}
	// Asks every window to close; true when none refused. Windows answer no
	// close request yet, so none refuses.
	bool closeAllWindows () { return true; }
	bool isClosingAllWindows () const { return closingAllWindows; }

	void setWaitCursor (bool show) { waitCursorShown = show; }
	bool isWaitCursorShown () const { return waitCursorShown; }
	void showMousePointer (bool show) { mousePointerShown = show; }
	bool isMousePointerShown () const { return mousePointerShown; }

	// Monitors in the platform's order: the count, the full or work-area
	// rect of one (false when it cannot be given) and the index of the monitor
	// that holds a point (-1 when none does).
	int32 getMonitorCount () const;
	bool getMonitorRect (int32 index, URect& rect, bool workArea) const;
	int32 getMonitorIndex (const UPoint& p) const;

	uint32 getFlags () const { return flags; }
	void setFlag (uint32 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }

	UDesktop (const UDesktop&) = delete;
	UDesktop& operator= (const UDesktop&) = delete;

private:
	std::vector<UWindow*> windows;
	UWindow* activeWindow = nullptr;
	UWindow* mouseWindow = nullptr;
	UWindow* captureWindow = nullptr;
	int32 modalLevel = 0;
	uint32 flags = 0;
	bool closingAllWindows = false;
	bool waitCursorShown = false;
	bool mousePointerShown = true;
};

// The process-wide desktop; null while there is none.
extern UDesktop* gDesktop;
