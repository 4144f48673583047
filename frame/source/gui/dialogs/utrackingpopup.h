#pragma once
// The tracked pop-up of lists: UPopupTrackingClient describes the view that
// UPopupWindow::popupView shows (which cell lies under a point, how a cell is
// highlighted, what is selected), UMatrixPopupTrackingClient and
// UTreePopupTrackingClient do so for a matrix view and a tree view, and
// UTrackingPopupWindow is the pop-up that tracks it.

#include "gui/app/upopupwindow.h"

class CmObject;
class GTreeView;
class GTreeViewer;
class UMatrixView;
class UScrollView;
class UView;

// Belongs to the caller of popupView; holds a reference to the owner view.
class UPopupTrackingClient
{
public:
	// The listener (may be null, not counted) hears "Before Open" and
	// "Before Close".
	UPopupTrackingClient (UView* content, UView* owner, CmObject* listener);
	virtual ~UPopupTrackingClient ();
	UPopupTrackingClient (const UPopupTrackingClient&) = delete;
	UPopupTrackingClient& operator= (const UPopupTrackingClient&) = delete;

	// The cell under a point in content coordinates; false when none.
	virtual bool hitTest (const UPoint& where, int32& row, int32& column) = 0;
	virtual void setHighlight (int32 row, int32 column, bool on) = 0;
	// False when nothing is selected.
	virtual bool getSelection (int32& row, int32& column) = 0;
	// Lets the view take a click itself.
	virtual bool handleMouseDown (const UPoint& /*where*/) { return false; }

	UView* getContent () const { return content; }
	UView* getOwner () const { return owner; }
	CmObject* getListener () const { return listener; }

private:
	UView* content;
	UView* owner;
	CmObject* listener;
};

// Rows of a matrix view: highlighting selects, the selection is the first
// selected row.
class UMatrixPopupTrackingClient: public UPopupTrackingClient
{
public:
	UMatrixPopupTrackingClient (UMatrixView* content, UView* owner);

	bool hitTest (const UPoint& where, int32& row, int32& column) override;
	void setHighlight (int32 row, int32 column, bool on) override;
	bool getSelection (int32& row, int32& column) override;

private:
	UMatrixView* matrix;
};

// Rows of a tree view: highlighting focuses the row's entry and removing it
// drops that focus; the selection is the focus entry's row; a click goes to
// the tree view first, so that its expanders work.
class UTreePopupTrackingClient: public UPopupTrackingClient
{
public:
	UTreePopupTrackingClient (GTreeView* content, UView* owner);

	bool hitTest (const UPoint& where, int32& row, int32& column) override;
	void setHighlight (int32 row, int32 column, bool on) override;
	bool getSelection (int32& row, int32& column) override;
	bool handleMouseDown (const UPoint& where) override;

private:
	GTreeViewer* getViewer () const;

	GTreeView* tree;
};

// Answers the class name "UPopupWindow". Writes the chosen cell into the
// caller's variables; GUI thread only.
class UTrackingPopupWindow: public UPopupWindow
{
public:
	UTrackingPopupWindow (const URect& rect, int32 style, UPopupTrackingClient* client, int32& row, int32& column,
	                      bool& chosen);

	// Outside the pop-up: closes without choice. In the content: the
	// client, then a control under the point, else the tracking loop.
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	// Entering counts as a move; leaving, releases and key releases are
	// taken without effect.
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& /*where*/) override { return true; }
	bool mouseUp (const UPoint& /*where*/) override { return true; }
	bool onKeyUp (const UKeyCode& /*key*/) override { return true; }
	// Escape cancels, Return and Enter choose the selection; other keys go
	// to the content. Every key counts as handled.
	bool onKeyDown (const UKeyCode& key) override;

	// Closes the pop-up; with choice only when a cell is held. Only the
	// first call decides.
	void closeWithChoice (bool choice);
	UPopupTrackingClient* getClient () const { return client; }
	// The one scroll view inside the content, else the content when it is
	// one; null otherwise.
	UScrollView* getScrollView () const { return scrollView; }
	// Milliseconds between two scroll steps while the mouse is distance
	// pixels outside the content.
	static int32 getScrollDelay (int32 distance);
	// The one tracked pop-up that is open, or null; borrowed.
	static UTrackingPopupWindow* getOpenPopup ();

private:
	void track (const UPoint& where);
	// Follows the held button until it is released; where in window terms.
	void trackButton (UPoint where);
	// One scroll step toward the side the point lies beyond; where in content terms.
	void scrollToward (const UPoint& where);
	bool readMouse (UPoint& where);
	static bool offerKey (UView* view, const UKeyCode& key);

	UScrollView* scrollView = nullptr;
	UPopupTrackingClient* client;
	int32* row;
	int32* column;
	bool* chosen;
	bool closeRequested = false;
	bool tracking = false;
};
