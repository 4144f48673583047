#pragma once
// UDesktop: the window that stands for the whole screen. It is never shown; it
// keeps the open windows front-most first, the keyboard focus, the key, mouse
// and capture windows, the modal depth and closes every window at quit.

#include "gui/app/uwindow.h"

#include <windows.h>

#include <vector>

class UCursor;

class CmContainer;
class CmObject;
class IController;
class UPoint;
class URect;
class UWindow;
class ViewFilter;
class WindowFilter;

// The desktop's service for code loaded at run time, known by three
// identifiers; no code of this program asks for it.
class IDesktopService: public FUnknown
{
public:
	// A value proxy for the value under the mouse (new reference) or null.
	virtual FUnknown* getValueUnderMouse () = 0;
	// The front-most document window or panel, without an added reference.
	virtual IWindow* getFrontDocumentWindow () = 0;
	virtual IWindow* getFrontPanel () = 0;
	// 0 with the proxy in value (and the name in text when given); 1 when
	// nothing was found. value holding the number 1 asks for mode 0.
	virtual tresult getNamedValueUnderMouse (FUnknown** value, FString* text) = 0;
	// Screen coordinates; 1 when no position is available.
	virtual tresult getMousePosition (int32* x, int32* y) = 0;
	virtual tresult setMousePosition (int32 x, int32 y) = 0;

	static const FUID iid;
	static const FUID iid2;
	static const FUID iid3;
};

class UDesktop: public UWindow, public IDesktopService
{
public:
	DECLARE_FCLASS (UDesktop, UWindow)

	enum Flags : uint32
	{
		kClosingAllWindows = 0x400,      // closeAllWindows runs or ran
		kDocumentRemoved = 0x2000,       // since the last idle pass
		kFocusSwitchSuspended = 0x4000,  // a window layout is being restored
		kDesktopWindowReady = 0x8000     // set by the shell once the frame exists
	};
	// Sent to the desktop's dependents when the key window changes.
	static constexpr int32 kKeyWindowChanged = 10002;

	// Becomes the process-wide desktop.
	UDesktop ();
	// Shares the windows and views of the source; not the process-wide one.
	UDesktop (const UDesktop& other);
	// Windows still listed are released with the list.
	~UDesktop () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UWindow::addRef (); }
	uint32 release () override { return UWindow::release (); }
	CmObject* clone () override;

	// The message goes to every listed window; always 1.
	int32 handleMessage (FMessage* message) override;
	// The application became active or inactive.
	bool activated (bool active) override;
	// Screen coordinates.
	bool getMousePosition (UPoint& where) override;
	// Registered views' idle calls; re-activates after a document window went.
	void onIdle (uint32 arg) override;
	CmObject* getDrawDevice (UPoint& offset) override;
	int32 getWindowType () const override { return kDesktop; }
	bool isInModalLoop () const override { return modalCount > 0; }
	bool isModal () const override { return modalCount > 0; }
	void closeWindow () override {}
	void setFocusView (UView* view) override;
	// Windows that already have an owner are skipped.
	void addOwnedWindow (UWindow* window) override;
	virtual bool handleNavigationKey (const UKeyCode& key);
	virtual void desktopExtension () {}
	using UWindow::getWindow;
	using UWindow::getMonitorIndex;

	// --- Window list, front-most first
	// When first shown (and for attached child windows).
	void addWindow (UWindow* window);
	// When a window closes or is detached; always true.
	bool removeWindow (UWindow* window);
	void moveWindowToFront (UWindow* window);
	void moveWindowToBack (UWindow* window);
	bool hasWindow (UWindow* window) const;
	int32 getWindowCount () const { return countWindows (); }
	int32 countWindows () const { return static_cast<int32> (windows.size ()); }
	UWindow* getWindow (int32 index) const;
	// The framework window whose native window is handle; null when none.
	UWindow* findWindow (HWND handle) const;

	// The window last activated that is neither a popup nor a full-screen
	// window (the key window); null when there is none.
	UWindow* getActiveWindow () const { return activeWindow; }
	void setActiveWindow (UWindow* window);
	void onWindowActivated (UWindow* window, bool active);

	// The framework window under the pointer (never a render window), the one
	// holding the native capture and the owner for hosted native windows.
	UWindow* getMouseWindow () const { return mouseWindow; }
	void setMouseWindow (UWindow* window);
	UWindow* getCaptureWindow () const { return captureWindow; }
	void setCaptureWindow (UWindow* window);
	UWindow* getOwnerWindow () const { return ownerWindow; }
	void setOwnerWindow (UWindow* window) { ownerWindow = window; }

	// The depth of nested modal runs, counted by the platform's modal loops.
	void changeModalCount (bool enter);
	void enterModal () { changeModalCount (true); }
	void leaveModal () { changeModalCount (false); }
	bool isInModalState () const { return modalCount > 0; }
	int32 getModalLevel () const { return modalCount; }

	// --- Focus
	UView* getPreviousFocus () const { return previousFocus; }
	UView* getCaptureView () const { return captureView; }
	void setCaptureView (UView* view) { captureView = view; }
	void clearFocus ();
	void giveFocusTo (UView* view);
	void restoreWindowFocus (UWindow* window);
	void restorePreviousFocus ();
	// Drops the capture view lying in window (any window for null), and the
	// focus with it when it is the focus view.
	void releaseFocusOf (UWindow* window);
	// The view goes away: no desktop pointer keeps it.
	void forgetView (UView* view);
	void registerView (UView* view, bool add);

	// --- Closing: windows the filter accepts (at most 1000); true when any.
	bool closeWindows (ViewFilter& filter);
	// Every window, owned ones asked first; false when one refused.
	bool closeAllWindows ();
	bool isClosingAllWindows () const { return (windowFlags & kClosingAllWindows) != 0; }

	// The process-wide desktop's service with a reference added; null without
	// a desktop.
	static IDesktopService* getService ();
	static FUnknown* createService ();

	void setMousePosition (const UPoint& where);
	// The wait cursor: the given one, else "wait"; hiding shows the current
	// cursor again.
	void setWaitCursor (bool show, UCursor* cursor = nullptr);
	bool isWaitCursorShown () const { return waitCursor != nullptr; }
	void showMousePointer (bool show);
	bool isMousePointerShown () const { return mousePointerShown; }

	uint32 getFlags () const { return windowFlags; }
	void setFlag (uint32 flag, bool state) { setWindowFlag (flag, state); }

	// IDesktopService
	FUnknown* getValueUnderMouse () override;
	IWindow* getFrontDocumentWindow () override;
	IWindow* getFrontPanel () override;
	tresult getNamedValueUnderMouse (FUnknown** value, FString* text) override;
	tresult getMousePosition (int32* x, int32* y) override;
	tresult setMousePosition (int32 x, int32 y) override;

	UDesktop& operator= (const UDesktop&) = delete;

	// ---- Mouse wheel routing ----
	// One wheel turn at where, in view's local coordinates (view is the mouse
	// window or a plug-in view; distances in notches). It goes to the capture
	// view, else to the view that took the last turn at most 1000 ms ago less
	// than 5 pixels away, else to the innermost enabled view under the point
	// that answers the "Wheel" message with 1. True when one used it.
	bool onMouseWheel (double dx, double dy, const UPoint& where, UView* view);
	// Asks the views under the mouse, innermost first, for their value at the
	// mouse point (getPlugValue with mode != 0); true with value and name set.
	bool findValueUnderMouse (UValue*& value, FString& name, int32 mode);
	UView* getWheelTarget () const { return wheelTarget.get (); }

	// Watches one view without a reference and forgets it when the view
	// announces its end (change message 2).
	class WheelGuard: public IDependent
	{
	public:
		WheelGuard () = default;
		~WheelGuard ();
		void set (UView* view);
		UView* get () const { return view; }
		void update (FUnknown* changedObject, int32 message) override;
		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override { return 1; }
		uint32 release () override { return 1; }
		WheelGuard (const WheelGuard&) = delete;
		WheelGuard& operator= (const WheelGuard&) = delete;

	private:
		UView* view = nullptr;
	};
	// ---- End of mouse wheel routing ----

	// ---- Focus navigation ----
	// Moves the focus in tab order (direction 0), to a sibling with the arrow
	// keys (arrow set), or to the nearest view on one side (direction 1
	// horizontal, 2 vertical); filterMode bit 0x1 skips views excluded from
	// navigation. True when the focus moved.
	bool moveFocus (bool forward, bool arrow, int32 direction, int32 filterMode);
	// ---- End of focus navigation ----

	// ---- Cursors ----
	// The all-ones pointer is refused (false). Keeps a reference to the cursor
	// and the owner as a token (no reference); null resets to the arrow.
	bool setCursor (UCursor* cursor, CmObject* owner);
	// Shows the current cursor, else the wait cursor, else the arrow.
	void refreshCursor ();
	// The stack entry restores exactly the cursor and owner current now.
	bool pushCursor (UCursor* cursor, CmObject* owner);
	// False when the stack is missing or empty, or the top is no cursor entry.
	bool popCursor ();
	// Drops the current cursor when the view owns it.
	void forgetCursorOwner (UView* view);
	// Borrowed.
	UCursor* getCursor () const { return cursor; }
	CmObject* getCursorOwner () const { return cursorOwner; }
	// ---- End of cursors ----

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

	// ---- Active text field ----
	// The text field whose native edit control is open, not counted; the
	// field clears it when its editing ends or it goes.
	void setActiveTextField (UView* field) { activeTextField = field; }
	UView* getActiveTextField () const { return activeTextField; }
	// The focused edit view: the active text field; null when none is open.
	UView* getFocusedEditView () const { return activeTextField; }
	// The focused edit view loses the keyboard focus, which ends its edit,
	// and is no longer its window's focus view. Nothing without one.
	void releaseEditFocus ();
	// ---- End of active text field ----

private:
	// Front-most first; not owned while the desktop lives.
	std::vector<UWindow*> windows;
	UView* previousFocus = nullptr;
	UView* captureView = nullptr;
	UWindow* activeWindow = nullptr;
	UWindow* mouseWindow = nullptr;
	UWindow* captureWindow = nullptr;
	UWindow* ownerWindow = nullptr;
	int32 modalCount = 0;
	std::vector<UView*> registeredViews;
	bool mousePointerShown = true;
	bool process = false;  // the process-wide desktop

	// ---- Mouse wheel routing ----
	// Tick count and place (in the coordinates passed with the event) of the
	// last wheel turn a view used, and that view.
	uint32 lastWheelTime = 0;
	UPoint lastWheelPoint;
	WheelGuard wheelTarget;
	// ---- End of mouse wheel routing ----

	// ---- Cursors ----
	UCursor* cursor = nullptr;          // counted
	CmObject* cursorOwner = nullptr;    // a token, not counted
	UCursor* waitCursor = nullptr;      // counted, while the wait cursor is up
	void copyCursors (const UDesktop& other);
	void releaseCursors ();
	// ---- End of cursors ----

	// ---- Active text field ----
	UView* activeTextField = nullptr;  // not counted
	// ---- End of active text field ----
};

// The process-wide desktop; null while there is none.
extern UDesktop* gDesktop;
