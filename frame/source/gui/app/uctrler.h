#pragma once
// UController, the application controller: the object that joins the platform
// shell to the GUI framework. It records the GUI thread, makes the desktop,
// starts and stops the platform, runs the message loop for the application,
// runs the idle pass, decides quitting, keeps the current mouse and key event
// and the menu bar, and holds the program's folders.

#include "base/fgeometry.h"
#include "base/tarray.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "gui/dialogs/ukeycode.h"

#include <windows.h>

class FLock;
class FNPath;
class String;
class UApplication;
class UMenuBar;
class UWindow;

// Receives onIdle in every idle pass once added with addIdleHandler.
class IIdleHandler: public FUnknown
{
public:
	virtual void onIdle () = 0;

	static const FUID iid;
};

// Sees every key before the views do (key routing); true when it used the key.
class IKeyHandler: public FUnknown
{
public:
	virtual bool onKeyDown (const UKeyCode& key) = 0;
	virtual bool onKeyUp (const UKeyCode& key) = 0;

	static const FUID iid;
};

// The controller as other subsystems reach it. Slot order is fixed.
class IApplicationController: public FUnknown
{
public:
	// Refreshes the modifiers, then lets the platform flush timer, paint and
	// mouse-move events; true.
	virtual bool flushEvents () = 0;
	// No duplicate test; 0.
	virtual tresult addIdleHandler (IIdleHandler* handler) = 0;
	// 0, or kInvalidArgument when the handler was not added.
	virtual tresult removeIdleHandler (IIdleHandler* handler) = 0;
	virtual void setWaitCursor (bool show) = 0;
	virtual bool isWaitCursorShown () = 0;
	virtual void showMousePointer (bool show) = 0;
	// The process's one busy window: 0; 0x80004005 when one exists already
	// (or none to end); 0x80070057 for a null argument or one that is no window.
	virtual tresult beginBusyWindow (const char16* title) = 0;
	virtual tresult beginBusyWindowWith (FUnknown* window) = 0;
	virtual tresult endBusyWindow () = 0;
	virtual bool isModal () = 0;
	virtual void sleep (uint32 milliseconds) = 0;
	virtual uint32 getTickCount () = 0;
	virtual bool isQuitting () = 0;
	virtual bool isActive () = 0;
	virtual bool isGuiThread () = 0;
	virtual bool isEscapePressed () = 0;
	virtual uint32 getModifiers () = 0;
	// Asks the platform once per mouse event and keeps the answer.
	virtual bool isDoubleClick () = 0;
	// Measures only until a drag was found for the current mouse event.
	virtual bool isDragGesture () = 0;

	static const FUID iid;
	// A second identifier that answers the same interface.
	static const FUID iid2;
};

// One per process, made by the application's constructor on the GUI thread
// and reached through gController; destroyed by the application's destructor.
// Adding and releasing references count nothing. GUI thread only, except
// isGuiThread, sleep, getTickCount, releaseLater and the three posts.
class UController: public CmObject, public IApplicationController
{
public:
	DECLARE_FCLASS (UController, CmObject)

	// Becomes the process-wide controller, makes the desktop and starts the
	// platform in the mode; a failed start-up leaves it quitting.
	explicit UController (int32 mode);
	~UController () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	// "Notification", "PopupMessage" and "Quit"; 1 when handled.
	int32 handleMessage (FMessage* message) override;
	// A member-wise copy is never wanted: null.
	CmObject* clone () override;

	// IApplicationController
	bool flushEvents () override;
	tresult addIdleHandler (IIdleHandler* handler) override;
	tresult removeIdleHandler (IIdleHandler* handler) override;
	void setWaitCursor (bool show) override;
	bool isWaitCursorShown () override;
	void showMousePointer (bool show) override;
	tresult beginBusyWindow (const char16* title) override;
	tresult beginBusyWindowWith (FUnknown* window) override;
	tresult endBusyWindow () override;
	bool isModal () override;
	void sleep (uint32 milliseconds) override;
	uint32 getTickCount () override;
	bool isQuitting () override { return quitting; }
	bool isActive () override { return active; }
	bool isGuiThread () override;
	bool isEscapePressed () override;
	uint32 getModifiers () override { return modifiers; }
	bool isDoubleClick () override;
	bool isDragGesture () override;

	// --- The loop and quitting

	// The menu bar into the native menu, the launch argument to the
	// application, the native loop until quit, then the release list drained.
	void run (UApplication* application);
	// Asks the application, then the desktop to close all windows; true and
	// the loop ended when both agree (and at once once quitting).
	bool quit (UWindow* window);
	// Any thread: "Quit", "Notification" (with "Text") and "PopupMessage"
	// (with "Text" and "Duration") posted to the controller.
	void postQuit ();
	void postNotification (const char16* text);
	void postPopupMessage (const char16* text, int32 duration);

	// --- Idle processing and events

	// One idle pass; the frame window's 10 ms timer calls it without pacing.
	// Paced, a pass whose next tick is more than 5 ms away first sleeps 5 ms.
	// A nested pass only releases, delivers and serves the busy window. False,
	// doing nothing, while idle processing is suspended.
	bool onIdle (bool pace);
	// Any thread: the GUI thread runs an idle pass as soon as it is free, as
	// on a tick of the frame's timer, so that what was just posted does not
	// wait for the next tick. Nothing before the frame window exists.
	void postIdlePass ();
	// Unless idle processing is suspended: the deferred changes, the posted
	// messages, then the deferred changes that their handlers made.
	void deliverPending ();
	bool hasPendingEvents ();
	// One waiting native event, or else the posted messages and deferred
	// changes (also while idle is suspended). True unless quitting.
	bool processEvents ();
	// Waits for one native event and dispatches it; true unless quitting.
	bool dispatchOneEvent ();
	// Every waiting native event, then the posted messages and deferred
	// changes once, also while idle is suspended; nothing with setNoEventFlush.
	void flushAllEvents ();
	void setNoEventFlush (bool state);
	// For long work: at most one quick pass per 50 ms and one full event
	// dispatch per 250 ms, unless a mouse button waits in the queue. A full
	// pass with no event waiting is a quick one: it never waits for one.
	void keepResponsive ();
	// Dispatches native events one after the other until the window is
	// closing; the window is held meanwhile.
	void runPopupLoop (UWindow* window);
	// The process's busy window, or null.
	static UWindow* getBusyWindow ();

	// --- Menu bar, owned once set. The bar replaced is taken out of the native
	// menu but not released: whoever installed it still holds it.
	void setMenuBar (UMenuBar* bar);
	UMenuBar* getMenuBar () const { return menuBar; }

	// --- Listeners and handlers. Idle listeners get "Idle" with
	// "CurrentTicks" in every pass; they are not retained.
	void addIdleListener (CmObject* listener);
	void removeIdleListener (CmObject* listener);
	// Any thread: the object is released on the next idle pass (the caller's
	// reference goes over).
	void releaseLater (CmObject* object);
	void addKeyHandler (IKeyHandler* handler);
	void removeKeyHandler (IKeyHandler* handler);

	// Key routing; true when the key was handled.
	virtual bool dispatchKeyDown (const UKeyCode& key);
	virtual bool dispatchKeyUp (const UKeyCode& key);
	const UKeyCode& getCurrentKey () const { return currentKey; }
	void setCurrentKey (const UKeyCode& key) { currentKey = key; }

	// --- State of the application and the current event

	// With an application: the state, modifiers cleared and a key-up for a
	// held key on deactivation, then the application and the desktop told.
	void setActive (bool state);
	// Records the current mouse event (screen position, buttons 1 left, 2
	// middle, 4 right) and forgets what was asked about the last one.
	void setMouseEvent (const Point& where, uint16 buttons);
	const Point& getMousePosition () const { return mousePosition; }
	uint16 getMouseButtons () const { return mouseButtons; }
	// The buttons held now, asked of the platform.
	uint16 getPhysicalMouseButtons ();
	bool setMouseTracking (bool state);
	bool isMouseTracking () const { return mouseTracking; }
	// Switches idle processing off (true) or on; answers the previous value.
	bool suspendIdle (bool suspend);
	bool isIdleSuspended () const { return idleSuspended; }
	bool setInIdle (bool state);
	bool isInIdle () const { return inIdle; }
	bool isSendingIdle () const { return sendingIdle; }
	void setInMenu (bool state) { inMenuLoop = state; }
	bool isInMenu () const { return inMenuLoop; }
	void setViewFlag (bool state) { viewFlag = state; }
	bool getViewFlag () const { return viewFlag; }
	void setModifiers (uint32 bits) { modifiers = bits; }
	void setModifier (uint32 bit, bool state);
	void refreshModifiers ();
	void setDragDelay (int32 milliseconds) { dragDelay = milliseconds; }
	int32 getDragDelay () const { return dragDelay; }
	void cancelMode ();
	void enableScreenSaver (bool on);
	void shutdownPlatform ();
	// Sleeps until the tick count reaches the tick.
	void waitUntil (uint32 tick);

	// --- The program's folders, filled by the platform start-up. The paths are
	// shared, not copied.

	static const String& getProgramFileName ();
	static const String& getApplicationName ();
	static const String& getMakerFolderName ();
	static void setMakerFolderName (const char16* name);
	static FNPath& getApplicationFolder ();
	static FNPath& getTempFolder ();
	static FNPath& getSystemFolder ();
	static FNPath& getUserSettingsFolder ();
	static FNPath& getSharedFolder ();
	// Missing per-user folders are made at start-up while this is set (default).
	static void setCreateFolders (bool state);
	// A new path the caller releases: 1 program, 2 system, 3 temporary, 4 user
	// settings folder; null for any other kind.
	static FNPath* newFolderPath (int32 kind);
	// The registry's "Shell Folders" value of the name as a new path the
	// caller releases; null when it is missing or empty.
	static FNPath* readShellFolder (const char16* name);
	static bool getUserName (String& name);
	static bool getComputerName (String& name);
	// The program module's instance handle, copied at start-up.
	static HINSTANCE getModuleHandle ();

	UController (const UController&) = delete;
	UController& operator= (const UController&) = delete;

	// ---- Key routing ----
	// A key goes to the registry's dispatcher, the key handlers, the views
	// under the mouse (modifier keys only), the focus view, the desktop's
	// navigation, the modal, popup, document and full-screen windows, then
	// the application's key commands; the first that uses it ends the walk.
	// True when one used it. Key-ups stop after the document window.
	bool onKeyDown (const UKeyCode& key);
	bool onKeyUp (const UKeyCode& key);
	// ---- End of key routing ----

	// ---- Modifier texts ----
	// "Shift", "Ctrl", "Alt", "Meta" of the bits 1, 4, 2, 8, in this order,
	// joined by "+"; empty for 0. One process-wide buffer: the next call
	// overwrites it.
	static const char8* getModifierText (uint32 bits);
	// The bits whose names occur anywhere in the text (case-sensitive):
	// "Shift" 1, "Alt" or "Option" 2, "Ctrl" or "Command" 4, "Meta" or
	// "Control" 8.
	static uint32 parseModifierText (const char8* text);
	// ---- End of modifier texts ----

	// ---- Animation switch ----
	// Animated opening, closing and scrolling run only while it is on (on at
	// start). Setting answers the previous state, so code can put it back.
	bool isAnimationEnabled () const { return animationEnabled; }
	bool setAnimationEnabled (bool state)
	{
		bool was = animationEnabled;
		animationEnabled = state;
		return was;
	}
	// ---- End of animation switch ----

	// ---- Nested platform operations ----
	// Set by the window layer while a nested platform operation (a native
	// dialog) owns the screen; framework alerts are not offered meanwhile.
	void setInPlatformOperation (bool state) { inPlatformOperation = state; }
	bool isInPlatformOperation () const { return inPlatformOperation; }
	// ---- End of nested platform operations ----

private:
	// Folders, then the shell's own start-up; false when this process must end.
	bool startupPlatform (int32 mode);
	void drainReleaseList ();

	bool quitting;
	bool active;
	bool mouseTracking;
	bool inIdle;
	bool idleSuspended;
	bool inMenuLoop;
	bool sendingIdle;
	bool viewFlag;
	uint32 modifiers;
	int32 dragDelay;
	UMenuBar* menuBar;
	FLock* listenerLock;
	CmArray idleListeners;
	FLock* releaseLock;
	Point mousePosition;
	uint16 mouseButtons;
	int16 doubleClickState;  // -1 not asked, 1 single, 2 double
	bool dragDetected;
	UKeyCode currentKey;
	TArray<IKeyHandler*> keyHandlers;
	CmLinkedList releaseList;
	// ---- Animation switch ----
	bool animationEnabled = true;
	// ---- End of animation switch ----
	// ---- Nested platform operations ----
	bool inPlatformOperation = false;
	// ---- End of nested platform operations ----
};

// The process-wide controller; null while there is none.
extern UController* gController;
