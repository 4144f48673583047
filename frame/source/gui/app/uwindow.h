#pragma once
// UWindow: the base of every framework window. A window is a view whose size
// rect is the client area and whose frame is its place on the screen; it adds
// a native window (made on the first show), a controller, style and state
// flags, size limits, opacity, background, a menu bar, an owner and owned
// windows, the focus and hover views and its placement in the settings.

#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"

#include <windows.h>

#include <vector>

class FAttributes;
class IController;
class IPlatformWindow;
class IWindow;
class UMenuBar;
class UStringValue;

// Told once when the window closes. Not reference counted.
class IWindowListener
{
public:
	virtual ~IWindowListener () = default;
	virtual void windowClosed (IWindow* window) = 0;
};

// The second interface of every window; every call goes to the window.
class IWindow: public FUnknown
{
public:
	virtual void makeTopLevel () = 0;
	virtual void setOwner (IWindow* owner) = 0;
	virtual void setVisible (bool state) = 0;
	virtual void setShowState (int32 state) = 0;
	virtual void bringToFront () = 0;
	virtual const char8* getName () = 0;
	virtual void setTitle (const char8* title) = 0;
	virtual bool requestClose () = 0;
	virtual void update () = 0;
	virtual void addListener (IWindowListener* listener) = 0;
	virtual void removeListener (IWindowListener* listener) = 0;
	// New reference or null.
	virtual CmObject* getProperty (const char8* name) = 0;

	static const FUID iid;
};

class UWindow: public UView
{
public:
	DECLARE_FCLASS (UWindow, UView)

	enum Type : int32
	{
		kDocument = 0,
		kFloating = 1,
		kModal = 2,
		kPopup = 3,
		kFullScreen = 4,
		kDesktop = 5,
		kOverlay = 6,
		kChild = 7,
		kRender = 8
	};
	enum Style : uint32
	{
		kResizable = 0x1,
		kMaximizeBox = 0x4,
		kMinimizeBox = 0x8,
		kCloseBox = 0x10,
		kOpacityStyle = 0x20,
		kTitleBar = 0x40,
		kFrame = 0x80,
		kNoFocusOnActivate = 0x100,
		kSizeGrip = 0x800,
		kStoreSize = 0x1000,
		kStoreLocation = 0x2000,
		kStoreSubviews = 0x4000,
		kBackgroundDrag = 0x8000,
		kNoActivate = 0x10000,
		kReturnCloses = 0x20000,
		kEscapeCloses = 0x40000,
		kOnTop = 0x400000,
		kAnimated = 0x800000,
		kClipChildren = 0x1000000,
		kOwnedFloating = 0x4000000,
		kOpacityAdjustable = 0x8000000,
		kFrameless = 0x10000000,
		// What setStyleFlag may change once the native window exists.
		kLiveStyleMask = 0x406F500
	};
	enum WindowFlags : uint32
	{
		kUpdateRequested = 0x1,
		kMaximizeDeferred = 0x4,
		kListsOwnedWindows = 0x8,
		kCollecting = 0x10,
		kPlacementDone = 0x20,
		kBackgroundSet = 0x40,
		kDragging = 0x80,
		kOpened = 0x100,
		kOpening = 0x200,
		kClosing = 0x400,
		kLiveResize = 0x800
	};
	enum MouseKind : int32
	{
		kMouseMoved = 0,
		kMouseLeft = 1,
		kMouseDown = 2,
		kMouseUp = 3,
		kCaptureLost = 5
	};
	// The platform window's modal state.
	enum ModalState : int32
	{
		kModalLoop = 0,
		kModalNoLoop = 1,
		kNotModal = 2
	};

	// Hidden, no native window; size limits (80, 20, 10000, 10000). With
	// kFrameless the frame, title, opacity, close box and 0x80000 bits go.
	UWindow (const URect& size, int32 style, const char8* name);
	// Zero size limits, style 0 (the desktop's form).
	UWindow ();
	// The platform shell's form: a window of a fixed type that joins the
	// desktop at once and whose native window the shell makes itself.
	explicit UWindow (int32 type, uint32 style = 0);
	UWindow (const UWindow& other);
	~UWindow () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	// Posted and sent window messages ("closeWindow", "Activate" ...), then
	// the controller's answer.
	int32 handleMessage (FMessage* message) override;

	// --- View operations
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	bool updateRect (const URect& rect) override;
	bool draw (const URect& rect) override;
	bool invalidRect (const URect& rect) override;
	bool isCollectingUpdates () const override { return (windowFlags & kCollecting) != 0; }
	bool isVisible () const override;
	bool show () override;
	bool hide () override;
	UScheme* getScheme () const override;
	UColor getBackgroundColor () const override;
	uint16 getMouseButtons () override;
	bool setEnabled (bool enable) override;
	void setName (const char8* text) override;
	bool setFrame (const URect& rect, bool redraw = true) override;
	bool moved () override;
	bool sizeChanged (const URect& oldSize) override;
	bool constrainSize (URect& rect) override;
	void sizeToFit () override;
	UWindow* getWindow () override;
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool getMousePosition (UPoint& where) override;
	// Reported by the platform.
	bool activated (bool active) override;
	bool hasPlatformWindow () const override { return platformWindow != nullptr; }
	// The window's screen device (kept) or, while collecting, a fresh one.
	CmObject* getDrawDevice (UPoint& offset) override;
	bool getWindowOffset (UPoint& offset) override;

	// --- Own operations
	virtual int32 getWindowType () const { return type; }
	virtual bool isInModalLoop () const;
	virtual bool isModal () const;
	virtual void update ();
	virtual bool canClose () { return true; }
	// Posts "closeWindow" to the window; always true.
	virtual bool close ();
	// The controller's veto, the owned windows, then closeWindow.
	virtual bool requestClose ();
	virtual bool canCloseAll ();
	virtual void closeWindow ();
	// Shows the window and runs a nested loop until it ends the modal state.
	virtual void runModal ();
	// Modal without a nested loop (on) or the end of it (off).
	virtual void setModal (bool on);
	virtual void setPosition (const UPoint& p);
	virtual void getPosition (UPoint& p) const;
	virtual void setSize (const UPoint& s);
	virtual void getSize (UPoint& s) const;
	using UView::getSize;
	virtual void setSizeLimits (const URect& limits);
	virtual void getSizeLimits (URect& limits) const { limits = sizeLimits; }
	virtual void center ();
	// Moves and resizes to target over length (the value animation's
	// duration), starting from the current frame; replaces a running one.
	bool resizeAnimated (const URect& target, int32 length);
	virtual void clientToScreen (UPoint& p);
	virtual void beginLiveResize ();
	virtual void endLiveResize ();
	virtual void activate ();
	virtual void setBackgroundColor (const UBrush& brush);
	virtual void setOpacity (float value);
	virtual UView* getFocusView () const { return focusView; }
	virtual void setFocusView (UView* view) { focusView = view; }
	virtual bool isFocusView (UView* view) const { return focusView == view; }
	// Releases the old bar (taken out of the window) and keeps the new one.
	virtual void setMenuBar (UMenuBar* bar);
	virtual void addOwnedWindow (UWindow* window);
	virtual void removeOwnedWindow (UWindow* window);
	virtual UWindow* getOwner () const { return owner; }
	virtual const std::vector<UWindow*>& getOwnedWindows () const { return ownedWindows; }
	virtual void setHelpId (const char8* id) { helpId.assign (id ? id : ""); }
	// The help locator that F1 shows: the help id, narrow; empty for none.
	void setHelpLocator (const char8* locator) { setHelpId (locator); }
	const char8* getHelpLocator () const { return helpId.text8 (); }
	virtual bool moveToMonitor (int32 index);
	virtual int32 getMonitorIndex ();
	virtual UScheme* getDefaultScheme () const;
	virtual bool shouldFitToMonitors () const { return true; }

	// The view leaves the window: it stops being the hover and focus view.
	void viewRemoved (UView* view);
	UView* getHoverView () const { return hoverView; }
	// Replace the hover view (reference held); the notifying form tells the
	// old one that the mouse left.
	void setHoverViewNotify (UView* view);
	void setHoverView (UView* view);
	// Posts one "handleMouseMove" while view is the hover view.
	void postMouseMove (UView* view);
	// Hover-view tracking at a point in window coordinates.
	virtual bool mouseMoved (const UPoint& where);
	void beginWindowDrag (const UPoint& where);
	void endWindowDrag ();
	virtual void showStateChanged (int32 newState);
	virtual void minimizedChanged (bool state);
	virtual void maximizedChanged (bool state);

	// --- Shell operations (mouse and wheel input in window coordinates).
	// Kinds: 0 move, 1 leave, 2 button down, 3 button up, 5 capture lost.
	virtual bool onMouseEvent (int32 kind, const UPoint& where, int32 buttons, int32 modifiers);
	void onMouse (int32 kind, const Point& where, uint32 buttons, uint32 modifiers);
	// Hands the turn to the desktop's wheel routing, with this window as the view.
	virtual bool onWheel (double horizontal, double vertical, const Point& where);

	// --- Non-virtual
	IController* getController () const { return controller; }
	void setController (IController* newController);
	IController* getControllerFocus () const { return controllerFocus; }
	void setControllerFocus (IController* focus);
	IPlatformWindow* getPlatformWindow () const { return platformWindow; }
	// Takes over the caller's reference.
	void setPlatformWindow (IPlatformWindow* window);
	// The native window, or null without one.
	HWND getNativeHandle () const;
	// The shell's own native window for windows it makes itself.
	void setNativeHandle (HWND handle) { nativeHandle = handle; }
	void setOwner (UWindow* window) { owner = window; }
	uint32 getStyle () const { return style; }
	bool hasStyle (uint32 mask) const { return (style & mask) != 0; }
	void setStyleFlag (uint32 mask, bool state);
	void setStyle (uint32 newStyle);
	float getOpacity () const { return opacity; }
	int32 getShowState () const { return showState; }
	void setShowState (int32 state);
	bool isMinimized () const { return showState == 1; }
	bool isMaximized () const { return showState == 2; }
	void setMinimized (bool state);
	void setMaximized (bool state);
	const FString& getSettingsName ();
	void setSettingsName (const char8* text, int32 version = 0);
	int32 getSettingsVersion () const { return settingsVersion; }
	void setRects (const URect& newFrame, const URect& newSize);
	void collectUpdates (int32 mode);
	// True begins collecting position and size changes; false applies them.
	void updatePlacement (bool collect) { collectUpdates (collect ? 1 : 0); }
	bool fitToMonitors (UPoint& p);
	void setTransparencyColor (const UColor& color);
	void setTransparencySchemeColor (int32 index);
	void setScheme (UScheme* newScheme);
	UMenuBar* getMenuBar () const { return menuBar; }
	uint32 getWindowFlags () const { return windowFlags; }
	bool hasWindowFlag (uint32 flag) const { return (windowFlags & flag) != 0; }
	IWindow* getIWindow () { return &windowInterface; }
	void addListener (IWindowListener* listener);
	void removeListener (IWindowListener* listener);
	const std::vector<IWindowListener*>& getListeners () const { return listeners; }
	// Opened placement in the settings group, written when an opened window
	// closes.
	void storePlacement ();

	// The window's integer attributes ("RestoreVisible"); 0 when absent.
	int64 getIntAttribute (const char8* name) const;
	void setIntAttribute (const char8* name, int64 value);
	void removeAttribute (const char8* name);
	bool hasAttribute (const char8* name) const;

	static UWindow* castFrom (FUnknown* unknown);
	// While set, only that window accepts invalidations.
	static void setExclusiveUpdateWindow (UWindow* window);
	static UWindow* getExclusiveUpdateWindow ();
	// The scheme the platform layer builds the next native window with.
	static UScheme* getCreationScheme ();

	UWindow& operator= (const UWindow&) = delete;
	// ---- Base view hosting ----
	// Placement counts as done, so the first show does not place it again.
	void setPlacementDoneFlag (bool state) { setWindowFlag (kPlacementDone, state); }
	// ---- End of base view hosting ----
	// ---- Window layouts ----
	// A maximize that a layout defers until it has stacked its windows.
	void setMaximizeDeferredFlag (bool state) { setWindowFlag (kMaximizeDeferred, state); }
	// ---- End of window layouts ----

protected:
	void setWindowFlag (uint32 flag, bool state)
	{
		windowFlags = state ? (windowFlags | flag) : (windowFlags & ~flag);
	}
	// Tells the controller (when there is one) a message with "Window" = this.
	int32 notifyController (const char8* id, FMessage* message = nullptr);
	// The window's only subview when it is a base view; null otherwise.
	UView* getOnlyBaseView () const;
	// "Interpret" of a "Focus" action: the controller first, then the
	// focused view or the window for "Hit" and "Escape", the focus order for
	// "Fore" and "Back".
	int32 interpretFocusAction (const String& name, FMessage* message);
	void saveStateOnClose ();
	// Leave event to the mouse window when it is another one; false when
	// this window lost its last reference meanwhile.
	bool leavePreviousMouseWindow ();
	bool escapeOrEnterCloses (const char8* messageID);
	void releaseHover (UView* view)
	{
		if (view && view != this)
			view->release ();
	}
	void clampSize (int32& width, int32& height) const;
	bool createNativeWindow ();
	void restorePlacement (UPoint& location, bool& haveLocation);
	// The subviews' state ("ClientSize", "FrameRect", "SubViews") into or
	// from the set; nothing while it is under way already.
	void storeSubviewState (FAttributes& a);
	void restoreSubviewState (FAttributes& a);

	uint32 windowFlags = 0;
	IPlatformWindow* platformWindow = nullptr;
	IController* controller = nullptr;
	IController* controllerFocus = nullptr;
	URect sizeLimits;
	UBrush background;
	FString helpId;
	FString settingsName;
	int32 settingsVersion = 0;
	UMenuBar* menuBar = nullptr;
	uint32 style = 0;
	float opacity = 1.0f;
	int32 showState = 0;
	UView* focusView = nullptr;
	UView* hoverView = nullptr;
	UScheme* scheme = nullptr;
	std::vector<UWindow*> ownedWindows;
	UWindow* owner = nullptr;
	std::vector<IWindowListener*> listeners;

private:
	class WindowInterface: public IWindow
	{
	public:
		explicit WindowInterface (UWindow& owner) : window (owner) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return window.queryInterface (iid, obj); }
		uint32 addRef () override { return window.addRef (); }
		uint32 release () override { return window.release (); }
		void makeTopLevel () override;
		void setOwner (IWindow* owner) override;
		void setVisible (bool state) override;
		void setShowState (int32 state) override;
		void bringToFront () override { window.activate (); }
		const char8* getName () override { return window.getName ().text8 (); }
		void setTitle (const char8* title) override { window.setName (title); }
		bool requestClose () override;
		void update () override { window.update (); }
		void addListener (IWindowListener* listener) override { window.addListener (listener); }
		void removeListener (IWindowListener* listener) override { window.removeListener (listener); }
		CmObject* getProperty (const char8* name) override;

	private:
		UWindow& window;
	};

	int32 type = kDocument;
	HWND nativeHandle = nullptr;
	bool ownedListDying = false;
	bool inSubviewState = false;
	WindowInterface windowInterface {*this};
};
