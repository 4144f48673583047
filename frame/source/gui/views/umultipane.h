#pragma once
// UMultiPane: shows one of several panes at a time, with a row of tabs to
// choose among them, optionally bound to an integer value holding the index
// of the active pane. Views added to it become panes; only the active pane is
// a subview.

#include "gui/app/uview.h"

class CmLinkedList;
class UFont;
class UValue;
struct UKeyCode;

// Holds one reference to each pane, shown or not, and one to its value, of
// which it is a dependent. Reference counted like every view; GUI thread only.
class UMultiPane: public UView
{
public:
	DECLARE_CMCLASS (UMultiPane, UView)

	// The keywords of the "style" attribute of "multipane".
	enum Style : uint32
	{
		kTabsTop = 0x1,
		kTabsBottom = 0x2,
		kHideTabs = 0x4,
		kHideFrame = 0x8,
		kSkipResize = 0x10,
		kRespectValue = 0x20,
		kNoPlatformTabs = 0x40
	};

	UMultiPane ();
	// Focusable, no name, no pane active.
	UMultiPane (const URect& frame, uint32 style);
	// Shares the panes and the value, each with a reference of its own.
	UMultiPane (const UMultiPane& other);
	~UMultiPane () override;

	// A change of the value, whatever the code, shows the pane of its integer.
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	// The panel and the tabs.
	bool draw (const URect& rect) override;
	// The scheme's "windowback" rather than the parent's.
	UColor getBackgroundColor () const override;
	bool onKeyDown (const UKeyCode& key) override;
	// Control+Tab shows the next pane, Control+Shift+Tab the previous one.
	virtual bool handleScrollKey (const UKeyCode& key);
	// The view becomes a pane (the multi-pane takes over the caller's
	// reference); pane 0 is shown when nothing is yet, unless "respectValue".
	// False, the reference staying the caller's, for null, this view or one
	// above it, a pane already, and a view that has a parent.
	bool addView (UView* view) override;
	// Takes the view out of the panes and hands the reference back to the
	// caller; a shown pane gives way to pane 0. Answers false.
	bool removeView (UView* view) override;
	// Every pane, shown or not, follows its attachment.
	bool sizeChanged (const URect& oldSize) override;
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	// The panes live in the part the tabs leave free.
	void sizeToFit () override;
	// The panes' clicks first; then a click on a tab shows its pane.
	bool mouseDown (const UPoint& where) override;
	bool attachedToWindow (UView* parentView) override;

	// Nothing for the active index or without panes; an index past the last
	// pane shows nothing but still becomes the active index.
	virtual void setActivePane (int32 index);

	// Retains the value (null for none) and raises its maximum to the last
	// pane's index when lower.
	void setValue (UValue* value);
	UValue* getValue () const { return value; }
	// Below 1 the tab width comes from the pane names.
	void setFixedTabWidth (int32 width) { fixedTabWidth = width; }
	int32 getActiveIndex () const { return activeIndex; }
	int32 getTabWidth () const { return tabWidth; }
	int32 countPanes () const;
	// Borrowed; null outside the list.
	UView* getPane (int32 index) const;
	// In frame coordinates: (strip left + index * tab width, strip top, that
	// left + tab width, strip bottom).
	URect getTabRect (int32 index) const;

	bool isTabsTop () const { return (style & kTabsTop) != 0; }
	bool isTabsBottom () const { return (style & kTabsBottom) != 0; }
	bool isHideTabs () const { return (style & kHideTabs) != 0; }
	bool isHideFrame () const { return (style & kHideFrame) != 0; }
	bool isSkipResize () const { return (style & kSkipResize) != 0; }
	bool isRespectValue () const { return (style & kRespectValue) != 0; }

private:
	// Tab width and strip, while the view is in a visible chain and shows tabs.
	void computeTabs ();
	void raiseValueMaximum ();
	void sendSetActivePane (UView* pane, int32 index, bool onAttach);
	int32 tabHeight () const;
	UFont tabFont (bool bold) const;

	CmLinkedList* panes;  // one reference each, held by hand
	uint32 style = 0;
	int32 tabWidth = 0;
	int32 fixedTabWidth = 0;
	URect tabStrip;
	int32 activeIndex = -1;
	UValue* value = nullptr;
	bool attached = false;
};
