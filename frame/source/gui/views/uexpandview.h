#pragma once
// UExpandView: a collapsible section. A header area of fixed size, and a
// content view built from a named template when the section first opens,
// shown below (or beside) the header while it is open. Opening and closing
// can be animated, follow a bound value both ways and act as a group under
// the nearest expand-view-aware ancestor.
// UExpansionBox: the plus/minus box usually bound to the same value.

#include "gui/app/uview.h"
#include "gui/controls/uswitchbase.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/uanimationlist.h"

#include <vector>

class IController;

// Reference counted like every view; GUI thread only. Holds one reference
// to its controller and its value and is the value's dependent; owns the
// content while it is detached (with "static-expand").
class UExpandView: public UView
{
public:
	DECLARE_CMCLASS (UExpandView, UView)

	enum Style : uint32
	{
		kVertical = 0x1,          // the content opens below the header
		kTitle = 0x2,             // a label with the view's name in the header
		kPreloadExpansion = 0x4,  // accepted, not used
		kStartExpand = 0x8,
		kStaticExpand = 0x10,     // closing keeps the content for the next opening
		kTitleExpand = 0x20,      // a click in the header toggles the view
		kOverlap = 0x40,          // the content lies over the header
		kAnimationDeny = 0x80
	};

	enum AnimationId : int32
	{
		kOpening = 0,
		kClosing = 1
	};

	static constexpr int32 kAnimationTime = 350;

	UExpandView (const URect& frame, uint32 style, const char8* name, const char8* templateName,
	             IController* controller, UValue* value, const char8* identifier);
	// Settings, texts, controller and value; never the source's content.
	UExpandView (const UExpandView& other);
	~UExpandView () override;

	// The style word of an "expandable" element's "style" text.
	static uint32 parseStyle (const char8* text);

	tresult queryInterface (const uint8* iid, void** obj) override;
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;
	bool mouseDown (const UPoint& where) override;
	bool setSubviewFrame (UView* child, const URect& rect, bool redraw) override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;

	// Also true for the detached content and anything inside it.
	bool isParentOf (UView* view) const;
	// Ignored while the view is not visible.
	void setExpanded (bool state, bool animate);
	bool isExpanded () const { return expanded; }
	bool isCollapsing () const { return collapsing; }
	const FString& getIdentifier () const { return identifier; }
	// A user's request with the current modifier keys: Control acts on this
	// view alone, Alt on the whole group; otherwise opening is exclusive.
	void toggle (bool state);
	void setGroupExpanded (bool state);
	void expandExclusive ();
	bool isInGroup ();
	// The nearest ancestor answering 1 to "UExpandViewAware"; null when none.
	UView* findAwareAncestor () const;
	// The expand views under the aware ancestor; empty without one.
	void collectGroup (std::vector<UExpandView*>& group) const;

	bool setAnimatedValue (int32 id, double value);

	// Borrowed; null before the first opening.
	UView* getContent () const { return content; }
	uint32 getStyle () const { return style; }
	int32 getHeaderSize () const { return headerSize; }
	int32 getExpandedExtent () const { return expandedExtent; }
	UValue* getValue () const { return value; }

protected:
	// The content built from the template with the controller (a new
	// reference), or null.
	virtual UView* buildContent ();

private:
	class AnimationTarget: public IAnimationTarget
	{
	public:
		explicit AnimationTarget (UExpandView& view) : view (view) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return view.queryInterface (iid, obj); }
		uint32 addRef () override { return view.addRef (); }
		uint32 release () override { return view.release (); }
		bool setAnimationValue (int32 id, double v) override { return view.setAnimatedValue (id, v); }

	private:
		UExpandView& view;
	};

	bool isVertical () const { return (style & kVertical) != 0; }
	bool mayAnimate (bool animate) const;
	int32 extentOf (const URect& r) const { return isVertical () ? r.rect.getHeight () : r.rect.getWidth (); }
	void setExtent (URect& r, int32 extent) const;
	void sizeAlongAxis ();
	void applyOwnFrame (const URect& r);
	// True when an enclosing scroll view would not show the content whole.
	bool isHiddenInScrollView ();
	void open (bool animate);
	void startOpening (bool continuing);
	void startClosing ();
	void closeAtOnce ();
	void setValueByUser (int32 number);
	void followValue (bool animate);

	uint32 style = 0;
	bool expanded = false;
	bool collapsing = false;
	int32 headerSize = 0;
	UView* content = nullptr;
	int32 expandedExtent = 0;
	IController* controller = nullptr;
	FString templateName;
	FString identifier;
	UValue* value = nullptr;
	AnimationTarget animationTarget {*this};
};

// A switch drawing a 9 x 9 box with a minus sign when its value is above the
// minimum and a plus sign otherwise. Reference counted; GUI thread only.
class UExpansionBox: public USwitchBase
{
public:
	DECLARE_CMCLASS (UExpansionBox, USwitchBase)

	enum BoxStyle : uint32
	{
		kOpaque = 0x1,
		kTransparent = 0x4,
		kAlwaysMinus = 0x8,
		kAlwaysPlus = 0x10
	};

	UExpansionBox (const URect& frame, UValue* value, uint32 boxStyle, uint32 switchStyle);
	UExpansionBox (const UExpansionBox& other);
	~UExpansionBox () override;

	// A "boxStyle" attribute: opaque, or "transparent"; then "plus", or else "minus".
	static uint32 parseBoxStyle (const char8* text);

	CmObject* clone () override;
	// The box paints itself.
	bool passRectToSubviews (const URect& rect) override;

	void setBackgroundColor (const UColor& color);
	void setPenColor (const UColor& color);
	uint32 getBoxStyle () const { return boxStyle; }
	// Whether the box shows the minus sign now.
	bool showsMinus ();

private:
	uint32 boxStyle = kOpaque;
	UColor backgroundColor {1};
	UColor penColor {0};
};
