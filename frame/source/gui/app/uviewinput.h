#pragma once
// The filters and interfaces of the view tree's input side: focus candidates,
// the focus-navigation interface an ancestor may offer, and what a view asks
// of the scroll view around it.

#include "gui/app/uview.h"

#include "base/funknown.h"

class IValue;

// Accepts focus candidates: focusable, shown, neither disabled nor inside a
// disabled ancestor, with a non-empty visible rect; with option bit 0x1 views
// excluded from navigation (view flag 0x10000) are no candidates either.
class FocusNavigationFilter: public ViewFilter
{
public:
	explicit FocusNavigationFilter (int32 option = 0) : option (option) {}
	bool acceptView (UView* view) override;

private:
	int32 option;
};

// Accepts views that are isEnabled.
class EnabledViewFilter: public ViewFilter
{
public:
	bool acceptView (UView* view) override { return view->isEnabled (); }
};

// Offered by a view that decides the focus order among its descendants.
class IFocusNavigator: public FUnknown
{
public:
	// The view to focus after focusView, or null to leave the decision to the
	// desktop; the answer is borrowed.
	virtual UView* nextView (UView* focusView, bool forward, bool arrow, int32 direction) = 0;

	static const FUID iid;
};

// The scroll container: brings a rect, in the coordinates of its content
// view, into sight.
class IScrollContainer: public FUnknown
{
public:
	virtual bool makeRectVisible (const URect& rect, int32 option) = 0;

	static const FUID iid;
};

// What views ask of the enclosing scroll view (a view of class "UScrollView").
class IScrollViewControl: public FUnknown
{
public:
	// -2 one page up, +2 one page down; non-zero when it scrolled.
	virtual int32 scroll (int32 step) = 0;
	// The scroll values (borrowed) or null.
	virtual IValue* getHScrollValue () = 0;
	virtual IValue* getVScrollValue () = 0;
	// Pixels per scroll-value unit; used when positive.
	virtual int32 getHScrollStep () = 0;
	virtual int32 getVScrollStep () = 0;

	static const FUID iid;
};
