#pragma once
// UBaseView: a view that lives on its own: it opens itself in a window of a
// chosen kind (document, panel, popup, dialog, full screen), moves between
// kinds and remembers the chosen one, and while it is its window's only
// content the window follows it (show, hide, name, position, size, limits).

#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"

class IController;
class UMenu;
class UWindow;

class UBaseView: public UView
{
public:
	DECLARE_CMCLASS (UBaseView, UView)

	UBaseView () = default;
	UBaseView (const URect& frame, const char8* name) : UView (frame, name) {}
	~UBaseView () override;
	// ---- Base view ----
	enum BaseFlags : uint32
	{
		kRemembersKind = 0x01,
		kPositionSet = 0x02,
		kHasBackground = 0x04,
		kTakesControllerFocus = 0x08,
		kFollowsSubviews = 0x10,
		kFromDescription = 0x20,
		kFullScreenAllowed = 0x40
	};
	// Context menu tags: "Always on Top", then one per monitor.
	static constexpr int32 kAlwaysOnTopTag = 111000;
	static constexpr int32 kFirstMonitorTag = 111001;
	static constexpr int32 kMaxMonitorEntries = 10;

	UBaseView (const URect& frame, uint32 style, const char8* name);
	UBaseView (const UBaseView& other);

	CmObject* clone () override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	int32 handleMessage (FMessage* message) override;
	bool show () override;
	bool hide () override;
	UScheme* getScheme () const override;
	UColor getBackgroundColor () const override;
	bool mouseDown (const UPoint& where) override;
	void setName (const char8* text) override;
	bool setSubviewFrame (UView* view, const URect& rect, bool redraw) override;
	bool constrainSize (URect& rect) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;
	virtual void closeWindow ();
	virtual void setHelpId (const char8* id);

	// Kinds: 0 none, 1 document window, 2 panel, 3 popup, 4 the stored kind,
	// 5 dialog, 6 full screen. The window, or null when none was opened.
	UWindow* openWindow (int32 kind, bool center, bool show);
	void setWindowKind (int32 kind) { windowKind = kind; }
	int32 getWindowKind () const { return windowKind; }
	// Stores the kind under "State"; an existing value only with force.
	bool saveWindowKind (int32 kind, bool force);
	void setSettingsKey (const char8* key, int32 version = 0);
	const FString& getSettingsKey () const { return settingsKey; }
	void setController (IController* newController);
	IController* getController () const { return controller; }
	void setScheme (UScheme* newScheme) { ownScheme = newScheme; }
	void setBackground (const UBrush& brush);
	void setPosition (const UPoint& p);
	void getPosition (UPoint& p);
	void setSize (const UPoint& s);
	URect& getSize (URect& result);
	void setSizeLimits (const URect& limits);
	const URect& getSizeLimits () const { return sizeLimits; }
	void setWindowFlag20 (bool state);
	bool takeControllerFocus ();
	void setBaseFlag (uint32 flag, bool state) { baseFlags = state ? (baseFlags | flag) : (baseFlags & ~flag); }
	bool hasBaseFlag (uint32 flag) const { return (baseFlags & flag) != 0; }
	// The window style used when the view is opened in a window.
	uint32 getWindowStyle () const { return windowStyle; }
	void setWindowStyle (uint32 style) { windowStyle = style; }
	// The window when this view is its only subview, else null.
	UWindow* getHostWindow () const;
	void activateWindow ();
	const FString& getHelpId () const { return helpId; }
	const FString& getDescriptionText () const { return descriptionText; }
	void setDescriptionText (const char8* text) { descriptionText.assign (text ? text : ""); }
	// ---- End of base view ----

private:
	// ---- Base view data ----
	// The class name as settings key, unless this is a plain base view.
	void ensureSettingsKey ();
	// Hands the message to the controller unless it is the window's own or this view.
	int32 forwardToController (FMessage* message, bool contextMenu);
	void addContextMenuItems (FMessage* message);
	void addCheckedItem (UMenu* menu, const char16* title, int32 tag, bool checked);
	int32 selectMenuItem (int32 tag);
	bool clampToLimits (URect& rect) const;
	bool isPlainBaseView () const { return isA ("UBaseView"); }

	uint32 windowStyle = 0;
	int32 windowKind = 0;
	FString settingsKey;
	int32 settingsVersion = 0;
	FString helpId;
	IController* controller = nullptr;
	FString descriptionText;
	URect sizeLimits {-1, -1, 10000, 10000};
	UPoint savedWindowSize;
	UPoint savedWindowPosition;
	UBrush background;
	uint32 baseFlags = 0;
	UScheme* ownScheme = nullptr;
	// ---- End of base view data ----
};

// Accepts a base view or a window whose controller is the given one.
class ControllerViewFilter: public ViewFilter
{
public:
	explicit ControllerViewFilter (IController* controller) : controller (controller) {}
	bool accept (CmObject* object) override;
	bool acceptView (UView* view) override;

private:
	IController* controller;
};
