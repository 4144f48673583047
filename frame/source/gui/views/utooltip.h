#pragma once
// Tooltips: UToolTipHandler, the process-wide object that shows a view's
// plain tooltip through the window's native tooltip, or the extended tooltip
// its "tipexID" names in the loaded "tipex.xml" table as a small popup.
// UTipExItem is one entry of that table, UTipExController the popup's values.

#include "base/fstring.h"
#include "base/ftimer.h"
#include "collect/cmhashtable.h"
#include "gui/app/fcontroller.h"
#include "gui/app/ueventhandlerregistry.h"
#include "gui/draw/ugeometry.h"

class FNPath;
class UPopupWindow;
class UView;
class UWindow;

// One entry: equal, ordered and hashed by its identifier alone.
class UTipExItem: public CmObject
{
public:
	DECLARE_CMCLASS (UTipExItem, CmObject)

	enum Flags : uint32
	{
		kKeyCodeTitle = 0x1,  // the title gets the view's key-command texts
		kLinkOnly = 0x2       // a stand-alone link entry
	};

	explicit UTipExItem (const char8* id = nullptr);
	UTipExItem (const UTipExItem& other);
	~UTipExItem () override;

	CmObject* clone () override;
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	uint32 hash (uint32 size) override;

	String id;
	String title;
	String brief;
	String link;
	uint32 flags = 0;
};

// The values of an extended-tooltip popup and the conditions its view
// description asks: "hasTitle", "hasBrief", "hasLink", "hasExansionBox".
class UTipExController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UTipExController, UValueContainer)

	enum Flags : uint32
	{
		kHasTitle = 0x1,
		kHasBrief = 0x2,
		kHasLink = 0x4,
		kHasExpansionBox = 0x8
	};
	enum Tags : int32
	{
		kLinkTag = 100,
		kExpandTag = 101
	};

	// Holds a reference to the entry.
	explicit UTipExController (UTipExItem* item);
	~UTipExController () override;

	// The values of the entry for the view: "title", "brief", "link", "expand".
	bool setupValues (UView* view);
	bool testCondition (const char8* name) override;
	// The view builder binds the popup's views by name: the values first.
	CmObject* getObject (const char8* name) override;
	// "More..." pressed: the entry's link opens.
	void objectChanged (CmObject* object, int32 message) override;

	uint32 getFlags () const { return flags; }
	UTipExItem* getItem () const { return item; }

private:
	UTipExItem* item;
	uint32 flags = 0;
};

// Exists from start-up (the application makes it) to exit; GUI thread only.
// The current view is not counted: views tell the handler when they hide,
// leave their window or go (viewHidden).
class UToolTipHandler: public FObject, public IEventHandler, public ITimerTarget
{
public:
	DECLARE_FCLASS (UToolTipHandler, FObject)

	static constexpr int32 kPopupTolerance = 20;

	// Registers with the event-handler registry and becomes instance.
	UToolTipHandler ();
	~UToolTipHandler () override;

	// Borrowed; null before the application made it.
	static UToolTipHandler* instance;

	void setEnabled (bool state);
	bool isEnabled () const { return enabled; }
	// The table of the user-interface language's folder ("us" as fallback)
	// under folder; false, with an empty table, when none could be read.
	bool loadTipEx (const FNPath& folder);
	void viewHidden (UView* view);
	void hideTip (bool reset);
	// Borrowed; null when the view has no entry.
	UTipExItem* findTipExItem (UView* view);
	void updateTip (UWindow* window, const UPoint& where);
	void showTipExPopup (const UPoint& screenPoint);
	void openLink (UTipExItem* item);
	void onTimer (Timer* timer) override;

	// IEventHandler
	bool onMouseDown (UWindow* window, uint16 buttons) override;
	bool onMouseMove (UWindow* window) override;
	void onMouseExit (UWindow* window) override;
	void onWindowMoved (UWindow* window) override;  // the window was hidden
	void onWindowOpened (UWindow* window, bool opened) override;  // the window closes
	void onActivate (bool active) override;

	static void setTipExEnabled (bool state);
	static bool isTipExEnabled ();
	static void setTipExViewName (UView* view, const char8* name);
	static void setNoTipExAutoAssign (UView* view);
	static bool assignTipExId (UView* view);
	// "[CTRL+CLICK]" becomes "<Ctrl+Click>" in the user's words; false when
	// nothing was replaced.
	static bool formatShortcutText (String& text);
	static void installTipExSpy ();

	UView* getCurrentView () const { return currentView; }
	const String& getCurrentText () const { return currentText; }
	UTipExItem* getCurrentItem () const { return currentItem; }
	UPopupWindow* getPopup () const { return popup; }
	Timer* getTimer () const { return timer; }
	const String& getBaseUrl () const { return baseUrl; }
	CmHashTable& getItems () { return items; }
	int32 showDelay = 500;
	int32 autoCloseTime = 30000;

protected:
	// The mouse, the view under it and the desktop, asked through these.
	virtual bool getMouseInWindow (UWindow* window, UPoint& where);
	virtual bool getMouseOnScreen (UPoint& where);
	virtual Timer* startTimer (int32 milliseconds);
	// The alert of a table that was opened but could not be read.
	virtual void showLoadError (const String& message);

private:
	void releaseTimer ();
	bool nearPopup ();
	void emptyTable ();

	bool enabled = true;
	UView* currentView = nullptr;
	String currentText;
	UTipExItem* currentItem = nullptr;
	UPopupWindow* popup = nullptr;
	CmHashTable items {10};
	Timer* timer = nullptr;
	String baseUrl;
};
