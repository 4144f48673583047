#pragma once
// UView: the base of everything shown inside a window. A view owns its
// subviews (back to front: the last is front-most), knows its parent (not
// counted), has a frame in its parent's coordinates and a size rect spanning
// its content, a word of view flags, a name, a tooltip and named attributes.
// GUI thread only; nothing here is locked.

#include "base/fstring.h"
#include "collect/cmobject.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ugeometry.h"

#include <vector>

class FSortedAttributeTable;
class UBitmap;
class UDragPack;
struct UKeyCode;
class UScheme;
class UValue;
class UCursor;
class UView;
class UWindow;
class CmContainer;
class CmLinkedList;
class FAttributes;

// Picks views out of a search: accept checks that the object is a view and
// then asks acceptView.
class ViewFilter
{
public:
	virtual ~ViewFilter () = default;
	virtual bool accept (CmObject* object);
	virtual bool acceptView (UView* view) = 0;
};

// Accepts views that are kind of a class name, bases included.
class ViewClassFilter: public ViewFilter
{
public:
	explicit ViewClassFilter (const char8* className) : className (className) {}
	bool acceptView (UView* view) override;

private:
	const char8* className;
};

class UView: public CmObject
{
public:
	DECLARE_CMCLASS (UView, CmObject)

	enum Flags : uint32
	{
		kShown = 0x1,
		kFocusable = 0x4,
		kTakesRightClicks = 0x8,
		kHighlighted = 0x10,
		kLayoutSuspended = 0x20,
		kAlwaysResizeSubviews = 0x40,
		kDisabled = 0x80,
		kAttachLeft = 0x100,
		kAttachTop = 0x200,
		kAttachRight = 0x400,
		kAttachBottom = 0x800,
		kAttachAll = 0xF00,
		kSaveState = 0x1000,
		kNoDragScroll = 0x2000,
		kMouseOver = 0x4000,
		kResizeShownOnly = 0x8000,
		kNavigationExcluded = 0x10000,
		kAncestorSizeDependent = 0x20000,
		kSizeDependentCarrier = 0x40000,
		kAncestorMoveDependent = 0x80000,
		kMoveDependentCarrier = 0x100000,
		kAttached = 0x200000,
		kNoGrowth = 0x400000,
		kFrameFixed = 0x800000
	};

	// Empty rects, empty name and tooltip, shown.
	UView ();
	// Size (0, 0, frame width, frame height).
	UView (const URect& frame, const char8* name);
	// A copy of the values, without a parent; it shares the source's subviews (see clone).
	UView (const UView& other);
	~UView () override;

	// A new view made by the copy constructor.
	CmObject* clone () override;

	// Drawing (rect in frame coordinates for updateRect, local otherwise).
	virtual bool updateRect (const URect& rect);
	virtual bool passRectToSubviews (const URect& rect);
	virtual bool draw (const URect& rect);
	virtual bool setHighlighted (bool state);
	virtual bool setMouseOver (bool state);
	virtual bool activated (bool active);
	virtual bool invalidRect (const URect& rect);
	virtual bool invalidAndRedraw (const URect& rect);
	virtual bool isCollectingUpdates () const;
	virtual bool isVisible () const;
	virtual bool show ();
	virtual bool hide ();
	virtual UScheme* getScheme () const;
	virtual UColor getBackgroundColor () const;
	// An image of what the view shows (new reference), or null.
	virtual UBitmap* createImage (bool whole);

	// Input (the view's input rules come with the input handling).
	virtual bool mouseDown (const UPoint& where);
	virtual bool mouseUp (const UPoint& where);
	virtual bool onMouseMove (const UPoint& where);
	virtual bool onMouseEnter (const UPoint& where);
	virtual bool onMouseLeave (const UPoint& where);
	virtual bool getMousePosition (UPoint& where);
	// The buttons held at this moment (1 left, 2 middle, 4 right), as the
	// window asks the device: a release the window missed reads as up. 0
	// without a window.
	virtual uint16 getMouseButtons ();
	virtual bool setEnabled (bool enable);
	virtual bool onKeyDown (const UKeyCode& key);
	virtual bool onKeyUp (const UKeyCode& key);
	virtual bool isFocusable () const { return (viewFlags & kFocusable) != 0; }
	virtual void focusGained () {}
	virtual void focusLost () {}
	virtual void drawFocus (bool focused);
	virtual void onIdle (uint32 /*ticks*/) {}
	virtual bool onDragEnter (const UPoint&, UDragPack*) { return false; }
	virtual bool onDragLeave (const UPoint&, UDragPack*) { return false; }
	virtual bool onDragInside (const UPoint&, UDragPack*) { return true; }
	virtual int32 onDrop (const UPoint&, UDragPack*) { return 0; }

	// Tree. insertView takes over the caller's reference; removeView hands it
	// back. insertView refuses (false, the reference staying the caller's)
	// null, this view or one above it, and a view that has a parent (here or
	// elsewhere): remove it from there first.
	virtual bool addView (UView* view);
	virtual bool insertView (int32 index, UView* view);
	virtual bool removeView (UView* view);
	virtual void removeAllViews ();
	virtual bool containsView (UView* view) const;
	virtual bool bringToFront (UView* view);
	virtual bool sendToBack (UView* view);
	virtual void setName (const char8* text);
	// The same for a wide text, which keeps the characters of every language
	// (a narrow name is in the system code page).
	virtual void setName16 (const char16* text);
	virtual bool hasTooltip () const;
	virtual void getTooltip (FString& text, const UPoint& where);
	virtual bool getCommand (FString& category, FString& name);
	// The size rect itself; callers may move its origin.
	virtual URect& getSizeRect () { return size; }

	// Frame and size (the full layout rules come with the view layout).
	virtual bool setFrame (const URect& rect, bool redraw = true);
	virtual bool moved ();
	virtual bool sizeChanged (const URect& oldSize);
	virtual bool setSubviewFrame (UView* view, const URect& rect, bool redraw);
	virtual bool constrainSize (URect& rect);
	virtual void ancestorSizeChanged () {}
	virtual void sizeToSubviews (int32 marginX, int32 marginY);
	virtual void sizeToFit ();
	virtual bool isInside (const UPoint& where) const;
	virtual UWindow* getWindow ();
	virtual bool hasPlatformWindow () const;
	virtual void setControlsEnabled (bool state);
	virtual bool getPlugValue (const UPoint& where, bool flag, UValue*& value, FString& name);
	// The draw device is any counted object the drawing model hands out.
	virtual void setDrawDevice (CmObject* device);
	virtual CmObject* getDrawDevice (UPoint& offset);
	virtual bool getWindowOffset (UPoint& offset);
	virtual bool mouseDownOutside (const UPoint&) { return false; }
	virtual bool removedFromWindow (UView* parent);
	virtual bool attachedToWindow (UView* parent);
	// A notification down the tree: to every subview unless this view is
	// disabled; true.
	virtual bool passToSubviews (bool state);
	// Keeps the device without a reference when keep is true, null otherwise.
	virtual void setDrawDeviceUncounted (CmObject* device, bool keep);
	// The offscreen drawing into this view's image: stored (state true) or
	// cleared (false), without a reference.
	void setOffscreen (CmObject* device, bool state) { offscreen = state ? device : nullptr; }
	CmObject* getOffscreen () const { return offscreen; }

	// Accessors.
	UView* getParent () const { return parent; }
	const std::vector<UView*>& getSubviews () const { return subviews; }
	int32 countSubviews () const { return static_cast<int32> (subviews.size ()); }
	UView* getFirstSubview () const { return subviews.empty () ? nullptr : subviews.front (); }
	UView* getLastSubview () const { return subviews.empty () ? nullptr : subviews.back (); }
	const FString& getName () const { return name; }
	void setTooltip (const char8* text) { tooltip.assign (text ? text : ""); }
	int32 getWidth () const { return size.rect.getWidth (); }
	int32 getHeight () const { return size.rect.getHeight (); }
	URect& getFrame () { return frame; }
	const URect& getFrame () const { return frame; }
	URect& getSize (URect& result) const;
	URect& getFrameSize (URect& result) const;
	uint32 getViewFlags () const { return viewFlags; }
	void setFocusable (bool state) { setFlag (kFocusable, state); }
	void setAttachment (uint32 bits) { viewFlags = (viewFlags & ~kAttachAll) | (bits & kAttachAll); }
	uint32 getAttachment () const { return viewFlags & kAttachAll; }
	void setAlwaysResizeSubviews (bool state) { setFlag (kAlwaysResizeSubviews, state); }
	bool isEnabled () const { return isVisible () && !(viewFlags & kDisabled); }
	bool isLayoutSuspended () const { return (viewFlags & kLayoutSuspended) != 0; }
	bool isResizeShownOnly () const { return (viewFlags & kResizeShownOnly) != 0; }
	bool isAncestorSizeDependent () const { return (viewFlags & kAncestorSizeDependent) != 0; }
	bool isAncestorMoveDependent () const { return (viewFlags & kAncestorMoveDependent) != 0; }
	bool isNoGrowth () const { return (viewFlags & kNoGrowth) != 0; }
	bool isNavigationExcluded () const { return (viewFlags & kNavigationExcluded) != 0; }
	void setNavigationExcluded (bool state) { setFlag (kNavigationExcluded, state); }
	bool isSizeDependentCarrier () const { return (viewFlags & kSizeDependentCarrier) != 0; }
	void setSizeDependentCarrier (bool state) { setFlag (kSizeDependentCarrier, state); }
	bool isMoveDependentCarrier () const { return (viewFlags & kMoveDependentCarrier) != 0; }
	void setMoveDependentCarrier (bool state) { setFlag (kMoveDependentCarrier, state); }
	bool isAttached () const { return (viewFlags & kAttached) != 0; }
	void setAttached (bool state) { setFlag (kAttached, state); }
	bool isFrameFixed () const { return (viewFlags & kFrameFixed) != 0; }
	void setFrameFixed (bool state) { setFlag (kFrameFixed, state); }
	// Index of a subview; -1 for null or a view that is not one.
	int32 indexOf (UView* view) const;

	// Attributes: the table is made when the first one is set.
	FSortedAttributeTable* getAttributes () const { return attributes; }
	FSortedAttributeTable& useAttributes ();

	// Tree queries.
	UView* getNextSubview (UView* view) const;
	UView* getPreviousSubview (UView* view) const;
	bool hasAncestor (UView* view) const;
	int32 getDepth () const;
	UView* findAncestor (ViewFilter& filter, bool deepest = false) const;
	// The first ancestor whose exact class is className.
	UView* findAncestorOfClass (const char8* className) const;
	// The first of the three nearest ancestors that is a scroll view.
	UView* getScrollView () const;
	// Pre-order over the subtree of each subview; never tests this view.
	UView* findView (ViewFilter& filter, bool recursive = true) const;
	bool collectViews (ViewFilter& filter, CmContainer& collector, bool recursive = true) const;
	bool collectViewsOfClass (const char8* className, CmContainer& collector, bool recursive = true) const;
	void suspendLayout (bool suspend, bool recursive);

	// Coordinates.
	UPoint& localToParent (UPoint& p) const;
	UPoint& parentToLocal (UPoint& p) const;
	UPoint& frameToParent (UPoint& p) const;
	UPoint& parentToFrame (UPoint& p) const;
	UPoint& localToWindow (UPoint& p);
	UPoint& windowToLocal (UPoint& p);
	UPoint& frameToWindow (UPoint& p);
	UPoint& windowToFrame (UPoint& p);
	UPoint& localToScreen (UPoint& p);
	UPoint& screenToLocal (UPoint& p);
	UPoint& frameToScreen (UPoint& p);
	UPoint& screenToFrame (UPoint& p);
	// The part not clipped by any ancestor, in (0, 0, width, height) terms;
	// false when empty.
	bool getVisibleRect (URect& result) const;
	// The same from the frame, relative to the frame origin.
	bool getVisibleFrame (URect& result) const;

	// Invalidation shortcuts.
	bool invalid ();
	bool invalidInParent ();
	bool redraw ();

	UView& operator= (const UView&) = delete;

	// ---- View input, focus and tooltips ----
	// The deepest front-most visible view under the point (local
	// coordinates) that the filter accepts, else this view when accepted;
	// null when neither.
	UView* findViewAt (const UPoint& where, bool recursive, ViewFilter* filter = nullptr);
	// This view, then the views under the point in list order; true when
	// anything was added.
	bool collectViewsAt (const UPoint& where, CmContainer& collector, bool recursive, ViewFilter* filter = nullptr);
	void takeFocus ();
	bool isFocused ();
	// Only mask bit 0x1 (focus navigation) is known.
	bool isNavigationExcluded (int32 mask) const { return (mask & 0x1) && (viewFlags & kNavigationExcluded); }
	void setNavigationExcluded (int32 mask, bool state)
	{
		if (mask & 0x1)
			setFlag (kNavigationExcluded, state);
	}
	// Focus order: for each subview, its subtree first, then the subview.
	UView* findFirstDeepest (ViewFilter& filter) const;
	UView* findLastDeepest (ViewFilter& filter) const;
	// The first accepted view after start (before it, walking backward);
	// start's subtree is skipped; null when none follows or start is not in
	// the tree.
	UView* findNextView (ViewFilter& filter, UView* start) const;
	UView* findPreviousView (ViewFilter& filter, UView* start) const;
	// Accepted views that hold no accepted view; true when any was added.
	bool collectDeepestViews (ViewFilter& filter, CmContainer& collector) const;
	UView* findFirstFocusCandidate (int32 option) const;
	UView* findLastFocusCandidate (int32 option) const;
	// Asks the enclosing scroll container; false without one.
	bool makeRectVisible (const URect& rect, int32 option);
	bool makePointVisible (const UPoint& where, int32 option);
	bool setScrollPosition (const UPoint& where);
	void registerDesktopView (bool state);
	void claimMouseOver ();
	bool setTooltipId (const char8* text);
	// Null when no extended tooltip is named.
	const char8* getTooltipId () const;
	// The desktop's cursor with this view as its owner; true when it is
	// already the current one. By name through the cursor cache.
	bool setCursor (UCursor* cursor);
	bool setCursorByName (const char8* name);
	// The default cursor, without owner.
	bool resetCursor ();
	// For mouse-down loops: a button is down by the view's answer
	// (getMouseButtons) and on the device too.
	bool isMouseButtonHeld ();
	// ---- End of view input, focus and tooltips ----

	// ---- View layout ----
	// Moves and sizes the subviews in list by their attachments after this
	// view's size changed from oldSize.
	void resizeSubviews (const URect& oldSize, const std::vector<UView*>& list);
	// Grows this view and, first, its ancestors; the top view reduces dx and
	// dy to the change it reached. False for a view that does not grow.
	bool growBy (int32& dx, int32& dy);
	// Sets the size of rect growing the ancestors; rect gets the size reached.
	bool setSizeGrowingAncestors (URect& rect, bool suspendOwnLayout);
	// edge: bit 0x1 the vertical axis, bit 0x2 the side after the view.
	bool addViewAtEdge (UView* view, int32 spacing, int32 edge);
	bool removeViewAtEdge (UView* view, int32 ignored, int32 edge);
	// The subviews in line with view on the edge's side, nearest first; true
	// when any subview's frame intersects view's.
	bool collectViewsInLine (UView* view, int32 edge, std::vector<UView*>& list) const;
	// The owning list of ancestor dependents under key; null unless it exists
	// or create is set.
	CmLinkedList* getDependentList (const char8* key, bool create);
	static void registerSizeDependent (UView* view, UView* ancestor);
	static void unregisterSizeDependent (UView* view, UView* ancestor);
	static void registerMoveDependent (UView* view, UView* ancestor);
	static void unregisterMoveDependent (UView* view, UView* ancestor);
	void notifySizeDependents ();
	// "ClientSize", "FrameRect" and "SubViews" (persistent descendants,
	// breadth-first, each with its "View Depth").
	void storeState (FAttributes& attributes);
	// False without "FrameRect"; subview states are skipped when their count
	// differs from the persistent descendants'.
	bool restoreState (FAttributes& attributes);
	void setAncestorSizeDependent (bool state) { setFlag (kAncestorSizeDependent, state); }
	void setAncestorMoveDependent (bool state) { setFlag (kAncestorMoveDependent, state); }
	void setSaveState (bool state) { setFlag (kSaveState, state); }
	void setNoGrowth (bool state) { setFlag (kNoGrowth, state); }
	void setResizeShownOnly (bool state) { setFlag (kResizeShownOnly, state); }
	// ---- End of view layout ----

	// ---- Snapshots ----
	// The view drawn into a new bitmap of its size (reference 1), or null.
	UBitmap* createSnapshot (bool flag = true);
	// Draws the rect (local) through the device for the moment: the own
	// drawing when asked, then the subviews.
	void drawThrough (CmObject* device, const URect& rect, bool drawOwn);
	// ---- End of snapshots ----

protected:
	void setFlag (uint32 flag, bool state) { viewFlags = state ? (viewFlags | flag) : (viewFlags & ~flag); }
	// The view's window position of its local origin, from the parents.
	UPoint getOffset ();
	// Window to screen for the window that holds the view.
	virtual void windowToScreenPoint (UPoint& p);

	FSortedAttributeTable* attributes = nullptr;
	UView* parent = nullptr;
	std::vector<UView*> subviews;
	uint32 viewFlags = kShown;
	CmObject* drawDevice = nullptr;
	bool drawDeviceCounted = true;
	CmObject* offscreen = nullptr;
	URect size;
	URect frame;
	FString name;
	FString tooltip;

private:
	bool searchCore (UView* view, ViewFilter& filter, CmContainer* collector, bool recursive, UView*& found) const;
};
