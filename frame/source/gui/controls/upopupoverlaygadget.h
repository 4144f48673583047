#pragma once
// Popup overlays, in-window dialogs: UPopupOverlayGadget, a button that a
// click or its key command makes build a view from a named template;
// UPopupOverlayManager, which shows that view in front of the window over a
// half-transparent mask and runs it until it closes; the mask
// (UPopupOverlayMaskerPopup) and the pop-up that holds the view and takes
// every key while it is open (UPopupOverlayOptionPopup).

#include "base/fstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uviewinput.h"
#include "gui/controls/uiconswitch.h"
#include "gui/draw/ucolor.h"

#include <vector>

class IController;
class UPopupOverlayMaskerPopup;
class UPopupOverlayOptionPopup;

// Reference counted like every view; GUI thread only. While attached to a
// window it listens to the global command manager for its key command.
class UPopupOverlayGadget: public UIconSwitch
{
public:
	DECLARE_CMCLASS (UPopupOverlayGadget, UIconSwitch)

	// The controller is not counted: it must outlive the gadget.
	UPopupOverlayGadget (const URect& frame, int32 style, UValue* value, UBitmap* icon, IController* controller,
	                     const char8* templateName, const UColor& overlayColor);
	UPopupOverlayGadget ();
	UPopupOverlayGadget (const UPopupOverlayGadget& other);
	~UPopupOverlayGadget () override;

	CmObject* clone () override;
	// A non-zero value of its own opens the overlay (and goes back to 0).
	void objectChanged (CmObject* object, int32 message) override;
	// "Interpret" of its command in the desktop's front window; nothing else.
	int32 handleMessage (FMessage* message) override;
	// Notes "MouseInitiated", then the switch's click.
	bool mouseDown (const UPoint& where) override;
	bool attachedToWindow (UView* parent) override;
	bool removedFromWindow (UView* parent) override;

	const String& getTemplateName () const { return templateName; }
	const UColor& getOverlayColor () const { return overlayColor; }
	bool isMouseInitiated () const;

private:
	void openFromTemplate ();

	IController* controller = nullptr;
	String templateName;
	UColor overlayColor;
};

// The mask: a pop-up over the owner window in the overlay colour at
// opacity 0.5.
class UPopupOverlayMaskerPopup: public UPopupWindow
{
public:
	DECLARE_CMCLASS (UPopupOverlayMaskerPopup, UPopupWindow)

	UPopupOverlayMaskerPopup (const URect& screenRect, const UColor& color);
	UPopupOverlayMaskerPopup ();
	UPopupOverlayMaskerPopup (const UPopupOverlayMaskerPopup& other);
	CmObject* clone () override;
};

// Holds the content at opacity 0.9; takes every key while it exists (its
// key handler is registered with the application controller) and moves
// the focus between the content's controls by their places.
class UPopupOverlayOptionPopup: public UPopupWindow, public IKeyHandler, public IFocusNavigator
{
public:
	DECLARE_CMCLASS (UPopupOverlayOptionPopup, UPopupWindow)

	// The content (a reference of the caller is taken over) fills the pop-up.
	UPopupOverlayOptionPopup (const URect& screenRect, UView* content);
	UPopupOverlayOptionPopup ();
	UPopupOverlayOptionPopup (const UPopupOverlayOptionPopup& other);
	~UPopupOverlayOptionPopup () override;

	CmObject* clone () override;
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UPopupWindow::addRef (); }
	uint32 release () override { return UPopupWindow::release (); }

	// Hides and closes the mask first, then closes as any window.
	bool close () override;
	// While hidden, the request goes to the manager as "ResizePopup".
	bool setFrame (const URect& rect, bool redraw = true) override;

	// IKeyHandler: every key down is taken, every key up swallowed.
	bool onKeyDown (const UKeyCode& key) override;
	bool onKeyUp (const UKeyCode& key) override;
	// IFocusNavigator: the nearest control on the side of the direction
	// (1 horizontal, 2 vertical); null in tab order or when none lies there.
	UView* nextView (UView* focusView, bool forward, bool arrow, int32 direction) override;

	// One control and its visible frame in window terms, grown by 1.
	struct NavigationEntry
	{
		UView* control;
		Rect frame;
	};
	// The entries of the content's controls, in depth-first order.
	std::vector<NavigationEntry> collectEntries ();
	// Among the entries the one nearest to current's centre on the side
	// given (axis 1 horizontal, 2 vertical); -1 when none lies there.
	static int32 findNearest (const std::vector<NavigationEntry>& entries, int32 current, int32 axis, bool forward);

	UView* getContent () const { return getFirstSubview (); }
	bool isCloseRequested () const { return closeRequested; }

private:
	bool closeRequested = false;
};

// The one process-wide overlay manager; answers the class name "CmObject".
// Holds at most one overlay at a time. GUI thread only.
class UPopupOverlayManager: public CmObject
{
public:
	// Created on first use, destroyed at exit.
	static UPopupOverlayManager* instance ();

	// Keeps the three (with references) and the colour and posts itself
	// "OpenOverlay" (at most one pending).
	void openOverlay (UPopupOverlayGadget* gadget, UWindow* window, UView* content, const UColor& color);
	// The three "Windows" commands "Inline: ..." for gadgets to be bound to.
	static void registerCommands ();

	// "OpenOverlay" runs the overlay; "ResizeMasker" and "ResizePopup" keep
	// the mask and the pop-up placed.
	int32 handleMessage (FMessage* message) override;
	// A collected value changed: "ResizeMasker"; the owner window resized
	// (change 11): the pop-up is placed again.
	void objectChanged (CmObject* object, int32 message) override;

	// The mask's rectangle in screen terms: the window's, within the desktop
	// (and the document area for a document window).
	URect getMaskRect () const;
	// The rectangle placed: beside the gadget after a click (above it and
	// right-aligned when it lies low and right in the window, 6 pixels
	// away), else centred on the window; then kept on the screen.
	URect placePopupRect (const URect& rect) const;

	UPopupOverlayMaskerPopup* getMasker () const { return masker; }
	UPopupOverlayOptionPopup* getPopup () const { return popup; }
	UWindow* getWindow () const { return window; }
	// Closes and forgets the mask (hidden first).
	void closeMasker ();

private:
	UPopupOverlayManager ();
	~UPopupOverlayManager () override;
	void runOverlay ();
	void tidyUp ();
	void postToSelf (const char8* id, CmObject* object = nullptr);
	URect windowScreenRect () const;

	UPopupOverlayGadget* gadget = nullptr;
	UWindow* window = nullptr;
	UView* content = nullptr;
	UColor maskColor;
	UPopupOverlayMaskerPopup* masker = nullptr;
	UPopupOverlayOptionPopup* popup = nullptr;
	std::vector<UValue*> values;
	std::vector<UView*> controls;
};
