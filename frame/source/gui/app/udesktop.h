#pragma once
// UDesktop: the process's framework windows in their window order, the active
// window, the modal level and the desktop's flags.

#include "base/ftypes.h"

#include <windows.h>

#include <vector>

class CmContainer;
class CmObject;
class IController;
class UPoint;
class URect;
class UWindow;
class WindowFilter;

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

	uint32 getFlags () const { return flags; }
	void setFlag (uint32 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }

	UDesktop (const UDesktop&) = delete;
	UDesktop& operator= (const UDesktop&) = delete;

	// ---- Window search and monitors ------------------------------------------------
	// Searches walk the windows front-most first; a find answers the first
	// match, a collect appends every match to list and answers true when it
	// added any.
	UWindow* findWindow (WindowFilter& filter) const;
	bool collectWindows (WindowFilter& filter, CmContainer& list) const;
	UWindow* findWindowByType (int32 type) const;
	// Every window of the type, front-most first.
	std::vector<UWindow*> collectWindows (int32 type) const;
	// True when no window of its type lies before it.
	bool isFrontWindowOfType (UWindow* window) const;
	UWindow* findWindowByController (IController* controller) const;
	// By view name.
	UWindow* findWindowByName (const char8* name) const;
	// Windows that are, or whose first subview is, of the class (bases
	// included); a null class name takes every window.
	bool collectWindowsByClass (const char8* className, CmContainer& list) const;
	// Windows whose controller is of the class; null takes any window.
	UWindow* findWindowByControllerClass (const char8* className) const;
	bool collectWindowsByControllerClass (const char8* className, CmContainer& list) const;
	// Windows that also answer "ModelCompare" for the model (or models); no
	// model leaves only the key-name or class test.
	UWindow* findWindowByNameAndModel (const char8* keyName, CmObject* model) const;
	UWindow* findWindowByClassAndModel (const char8* className, CmObject* model) const;
	UWindow* findWindowByClassAndModels (const char8* className, CmContainer* models) const;
	bool collectWindowsByClassAndModel (const char8* className, CmContainer& list, CmObject* model) const;
	bool collectWindowsByClassAndModels (const char8* className, CmContainer& list, CmContainer* models) const;
	// Every view of the class in every window.
	bool collectViewsByClass (const char8* className, CmContainer& list, bool deep) const;

	// The desktop frame brought up to date from the screen (all monitors).
	URect& getRect ();
	// Monitors in the platform's order; without the platform's screen service
	// there is one, index 0, covering the desktop frame.
	int32 getMonitorCount () const;
	int32 getPrimaryMonitor () const;
	// False for a negative index or one out of range.
	bool getMonitorRect (int32 index, URect& rect, bool workArea) const;
	// The first monitor whose full rect holds the point; -1 when none does.
	int32 getMonitorIndex (const UPoint& p) const;
	// Moves rect, keeping its size, the least distance into the monitor that
	// holds where, inset on all sides; a rect too big for it stays. False
	// when no monitor holds where.
	bool moveRectOntoMonitor (const UPoint& where, URect& rect, int32 inset) const;
	// Process-wide rects refilled on every call: read them at once.
	URect& getApplicationArea () const;
	URect& getMaxClientArea () const;
	// The centre of the monitor under the mouse (the primary one when the
	// mouse is on none); with one monitor, of the application area.
	void getMonitorCenterAtMouse (UPoint& out) const;
	// ---- End of window search and monitors -----------------------------------------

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
