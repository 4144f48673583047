#pragma once
// UPopupWindow: a window shown above the others for a short while (menus of
// values, option lists, tool tips, notifications). It can run a nested loop
// until it closes and closes itself on losing activation, after a time-out,
// on a click outside or on a double click. URenderWindow: an invisible window
// that a view is attached to while it is drawn off screen.

#include "gui/app/uwindow.h"

class UPopupTrackingClient;

class UPopupWindow: public UWindow
{
public:
	DECLARE_FCLASS (UPopupWindow, UWindow)

	enum PopupFlags : uint32
	{
		kRunningPopup = 0x1000,
		kAutoCloseArmed = 0x2000,
		kDoubleClickCloses = 0x4000,
		kStaysWhileHovered = 0x8000,
		kNoMonitorFit = 0x10000
	};

	// The background becomes brush 19 of the window's scheme.
	UPopupWindow (const URect& size, int32 style, const char8* name);
	UPopupWindow ();
	UPopupWindow (const UPopupWindow& other);
	~UPopupWindow () override;

	CmObject* clone () override;
	bool activated (bool active) override;
	bool mouseDown (const UPoint& where) override;
	// Closes the popup once the armed time-out has passed since the last activity.
	void onIdle (uint32 ticks) override;
	int32 getWindowType () const override { return kPopup; }
	bool canClose () override { return true; }
	bool shouldFitToMonitors () const override { return !hasWindowFlag (kNoMonitorFit); }

	void setCloseOnEscape (bool state) { setStyleFlag (kEscapeCloses, state); }
	// Below 1 disarms; otherwise the popup joins the desktop's idle calls and
	// the time-out counts from now.
	void setAutoClose (int32 milliseconds);
	void restartAutoClose ();
	int32 getAutoCloseTimeout () const { return autoCloseTimeout; }

	bool isRunningPopup () const { return hasWindowFlag (kRunningPopup); }
	bool isAutoCloseArmed () const { return hasWindowFlag (kAutoCloseArmed); }
	bool closesOnDoubleClick () const { return hasWindowFlag (kDoubleClickCloses); }
	bool staysWhileHovered () const { return hasWindowFlag (kStaysWhileHovered); }
	bool isMonitorFitOff () const { return hasWindowFlag (kNoMonitorFit); }
	void setAutoCloseArmed (bool state) { setWindowFlag (kAutoCloseArmed, state); }
	void setPopupFlag (uint32 flag, bool state) { setWindowFlag (flag, state); }

	// Runs the popup until it closes; only one runs at a time: a second one
	// closes both and answers false.
	static bool runPopup (UPopupWindow* popup);
	static UPopupWindow* getCurrentPopup () { return currentPopup; }
	// Shows the client's content modally with its top-left corner at the
	// screen position; true when the user chose a cell, which row and column
	// then hold. False at once while another tracked pop-up is open.
	static bool popupView (UPopupTrackingClient* client, const UPoint& position, int32& row, int32& column,
	                       int32 windowStyle);

	// Fixed popup colours in place of the scheme's.
	static void setPopupColours (const UColor& text, const UColor& background);
	static bool usesSchemeColours () { return schemeColours; }
	static const UColor& getPopupTextColour () { return popupTextColour; }
	static const UColor& getPopupBackgroundColour () { return popupBackgroundColour; }

	// Keeps an outer popup open while an inner one, run through the scope,
	// has the focus; the outer one is active again when the scope ends.
	class PopupScope
	{
	public:
		explicit PopupScope (CmObject* object);
		~PopupScope ();
		bool run (UPopupWindow* popup);
		PopupScope (const PopupScope&) = delete;
		PopupScope& operator= (const PopupScope&) = delete;

	private:
		UPopupWindow* outer = nullptr;
		bool outerWasRunning = false;
	};

	// ---- Popup messages ----
	// Closes every open popup window, then shows the text in a new one
	// centred on the monitor under the mouse; with a duration above 0 it
	// closes itself after that many milliseconds and never becomes active.
	// The popup is borrowed: it closes itself (or is closed by others).
	static UPopupWindow* showPopupMessage (const char8* text, int32 durationMs);
	// ---- End of popup messages ----

protected:
	// One turn of the popup's loop: a native message dispatched. False ends the loop.
	virtual bool dispatchLoopEvent ();

private:
	// The loop with capture, mouse tracking and a held reference around it.
	void runLoop ();

	int32 autoCloseTimeout = 0;
	uint32 lastActivity = 0;

	static UPopupWindow* currentPopup;
	static bool schemeColours;
	static UColor popupTextColour;
	static UColor popupBackgroundColour;
};

class URenderWindow: public UWindow
{
public:
	DECLARE_FCLASS (URenderWindow, UWindow)

	URenderWindow ();
	URenderWindow (const URenderWindow& other);

	CmObject* clone () override;
	// It never gets a native window, yet attached views behave as attached to one.
	bool hasPlatformWindow () const override { return true; }
	int32 getWindowType () const override { return kRender; }
};
