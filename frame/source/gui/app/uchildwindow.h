#pragma once
// UChildWindow: a window whose native window is a child of another native
// window (its host). UWrapViewIntoChildWindow: takes a view out of its
// parent into a child window placed where the view was, and leaves a
// placeholder view behind that keeps the child window in step with the
// parent's layout.

#include "gui/app/uwindow.h"

class UWrapViewIntoChildWindow;

class UChildWindow: public UWindow
{
public:
	DECLARE_FCLASS (UChildWindow, UWindow)

	// A native-control view: view flags 0x20000 and 0x80000 are set.
	UChildWindow (HWND hostHandle, const URect& size, int32 style, const char8* name);
	// Child size (800, 600), no host, unlimited size, hidden.
	UChildWindow ();
	UChildWindow (const UChildWindow& other);

	CmObject* clone () override;
	// Makes the native child of the host when there is none.
	bool show () override;
	// Out of the desktop; the native child goes and the host is forgotten.
	bool removedFromWindow (UView* parent) override;
	// Takes the host from the parent's window unless one is set, makes the
	// native child and joins the desktop.
	bool attachedToWindow (UView* parent) override;
	int32 getWindowType () const override { return kChild; }
	bool shouldFitToMonitors () const override { return false; }

	HWND getHostHandle () const { return hostHandle; }
	void setHostHandle (HWND handle) { hostHandle = handle; }
	const UPoint& getChildSize () const { return childSize; }
	// Grows or shrinks the frame from its top-left corner; the stored size
	// again changes nothing.
	bool setChildSize (int32 width, int32 height);

protected:
	bool makeNativeChild ();

	UPoint childSize;
	HWND hostHandle = nullptr;
};

// Left in the home parent in place of a wrapped view; tells the wrapper
// window to follow it. Does not hold the wrapper.
class UChildWindowPlaceholder: public UView
{
public:
	DECLARE_FCLASS (UChildWindowPlaceholder, UView)

	UChildWindowPlaceholder (UWrapViewIntoChildWindow* wrapper, const URect& frame);
	// Asks the wrapper window to close.
	~UChildWindowPlaceholder () override;

	bool show () override;
	bool hide () override;
	bool attachedToWindow (UView* parent) override;
	bool removedFromWindow (UView* parent) override;
	bool setFrame (const URect& rect, bool redraw = true) override;
	bool moved () override;

	UWrapViewIntoChildWindow* getWrapper () const { return wrapper; }
	void setWrapper (UWrapViewIntoChildWindow* window) { wrapper = window; }

private:
	UWrapViewIntoChildWindow* wrapper;
};

class UWrapViewIntoChildWindow: public UChildWindow
{
public:
	DECLARE_FCLASS (UWrapViewIntoChildWindow, UChildWindow)

	// Holds the view and its parent (the home parent) when it has one.
	explicit UWrapViewIntoChildWindow (UView* view);
	UWrapViewIntoChildWindow (const UWrapViewIntoChildWindow& other);
	~UWrapViewIntoChildWindow () override;

	CmObject* clone () override;

	// Moves the view into this window over its old place; false without a
	// home parent in a window, or when the view is here already.
	bool wrap ();
	// Puts the view back and closes this window; false when it is not here.
	bool unwrap ();
	// Follows the placeholder's place in the home parent's window.
	void replace ();

	UView* getWrappedView () const { return wrappedView; }
	UView* getHomeParent () const { return homeParent; }
	const URect& getHomeFrame () const { return homeFrame; }
	UChildWindowPlaceholder* getPlaceholder () const { return placeholder; }

private:
	UView* wrappedView = nullptr;   // counted
	UView* homeParent = nullptr;    // counted
	URect homeFrame;
	UChildWindowPlaceholder* placeholder = nullptr;  // counted
};
