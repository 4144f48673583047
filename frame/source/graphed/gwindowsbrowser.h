#pragma once
// The browser of open windows: GWindowsInformer shows the desktop's window
// tree, GWindowsBrowserView puts it beside a column of buttons that minimize,
// restore, close and activate windows, and GWindowsBrowserDialog and
// GWindowsBrowserWindow are the modal and the remembered frame around it.

#include "graphed/gtreeinformer.h"
#include "gui/app/udocwindow.h"
#include "gui/app/uview.h"
#include "gui/dialogs/umodaldialog.h"

class UStringListValue;
class UWindow;

// A tree informer over a tree of its own: the desktop, its windows and their
// owned windows, always fully expanded. It rebuilds the whole tree whenever
// the desktop changes (a window opened or closed), clearing every viewer's
// selection and focus. Depends on the desktop while it lives. GUI thread.
class GWindowsInformer: public GTreeInformer
{
public:
	DECLARE_CMCLASS (GWindowsInformer, GTreeInformer)

	GWindowsInformer ();
	GWindowsInformer (const GWindowsInformer& other);
	~GWindowsInformer () override;

	CmObject* clone () override;
	void objectChanged (CmObject* changed, int32 message) override;

	const char16* getObjectTitle (CmObject* object) override;
	int32 getObjectIcon (CmObject* object, bool open, UBitmap*& icon) override;
	// A double click (mode 0x1 without 0x2) activates the entry's window and
	// leaves the focus in the informer's first viewer.
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode) override;
	bool isFolderObject (CmObject* object, GTreeEntry* parent) override;
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override;

	// The windows in the tree (the desktop and empty entries not counted).
	int32 countWindows ();

private:
	void watchDesktop ();

	UWindow* desktop;  // the one watched; not counted
	String titleBuffer;
};

// The tree of windows and the buttons. Owns its informer. Values of its
// buttons and of "Mode" report to it; tag 1 and -1 go on to its window.
class GWindowsBrowserView: public UView
{
public:
	DECLARE_CMCLASS (GWindowsBrowserView, UView)

	enum Tag : int32
	{
		kOK = 1,
		kMinimize = 1000,
		kRestore = 1001,
		kCloseWindows = 1002,
		kCascadedFlag = 1003,
		kActivate = 1004
	};
	enum Mode : int32
	{
		kSelected = 0,
		kCascaded = 1,
		kAll = 2
	};

	explicit GWindowsBrowserView (const URect& frame);
	// Shares the informer and the mode value as they stand; nothing copies
	// a browser view.
	GWindowsBrowserView (const GWindowsBrowserView& other);
	~GWindowsBrowserView () override;

	CmObject* clone () override;
	void objectChanged (CmObject* changed, int32 message) override;

	GWindowsInformer* getInformer () const { return informer; }
	UStringListValue* getModeValue () const { return modeValue; }
	// The windows selected in the informer's viewers.
	void collectSelected (CmContainer& list);

	// The process-wide flag the browser sets while it acts.
	static bool isCascaded ();
	static void setCascaded (bool state);

	GWindowsBrowserView& operator= (const GWindowsBrowserView&) = delete;

private:
	void perform (int32 tag);

	GWindowsInformer* informer;
	UStringListValue* modeValue;
	bool ownsParts;
};

// The modal frame: "OK" (and the close request) only closes it.
class GWindowsBrowserDialog: public UModalDialog
{
public:
	DECLARE_CMCLASS (GWindowsBrowserDialog, UModalDialog)

	GWindowsBrowserDialog ();

	void objectChanged (CmObject* changed, int32 message) override;

	GWindowsBrowserView* getBrowserView () const;
};

// The document frame that remembers its size and place in the settings
// group "GWindowsBrowser". "OK" activates the first selected window, then
// closes.
class GWindowsBrowserWindow: public UDocWindow
{
public:
	DECLARE_CMCLASS (GWindowsBrowserWindow, UDocWindow)

	GWindowsBrowserWindow ();
	// Stores width, height and position.
	~GWindowsBrowserWindow () override;

	void objectChanged (CmObject* changed, int32 message) override;

	GWindowsBrowserView* getBrowserView () const;
	// The windows the browser lists.
	int32 countListed () const;

	static constexpr const char8* kSettingsGroup = "GWindowsBrowser";
};
