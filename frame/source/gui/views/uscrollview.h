#pragma once
// UScrollView: shows part of a larger view, the target, through a clipping
// client view; two scroll values hold the positions and optional scroll bars
// edit them. UScrollClient is that client, UScroller scrolls while something
// is dragged near the edge, UScrollAnimationTarget moves a position for an
// animation.

#include "gui/app/uview.h"
#include "gui/app/uviewinput.h"
#include "gui/draw/uanimation.h"
#include "gui/draw/ubrush.h"

class FMessage;
class UControl;
class UScrollView;
class UValue;

// Brings a rect of the content into sight; offered by scroll views.
using IScrollable = IScrollContainer;

// Clips the target and paints the background around it.
class UScrollClient: public UView
{
public:
	DECLARE_CMCLASS (UScrollClient, UView)

	// The brush is the scheme's "workarea" brush.
	explicit UScrollClient (const URect& frame);
	UScrollClient ();
	UScrollClient (const UScrollClient& other);
	~UScrollClient () override;

	// "ContextMenu" aimed at the client goes to the target.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	UColor getBackgroundColor () const override { return background.getColor (); }
	// Tells the target ("UpdateSize") and fits it as the style asks.
	bool sizeChanged (const URect& oldSize) override;
	// A new target frame updates the bars.
	bool setSubviewFrame (UView* view, const URect& rect, bool redraw) override;

	void setBackground (const UBrush& brush) { background = brush; }
	const UBrush& getBackground () const { return background; }

private:
	UScrollView* getScrollView () const;

	UBrush background;
};

// Reference counted like every view; GUI thread only.
class UScrollView: public UView, public IScrollContainer, public IScrollViewControl
{
public:
	DECLARE_CMCLASS (UScrollView, UView)

	enum Style : uint64
	{
		kHScroll = 0x1,
		kVScroll = 0x2,
		kTitle = 0x4,
		kTitleGap = 0x8,
		kBorder = 0x10,
		kOutline = 0x20,
		kMoveTitle = 0x40,
		kTransparent = 0x80,
		kTransparentContent = 0x100,
		kSlaveTargetVertical = 0x200,
		kSlaveTargetHorizontal = 0x400,
		kNoScreenCopy = 0x800,
		kScrollWheelHorizontal = 0x1000,
		kDisplaceNeighbours = 0x2000,
		kKeepEditControl = 0x4000,
		kAutoHideHorizontal = 0x8000,
		kAutoHideVertical = 0x10000,
		kAdjustTargetWidth = 0x20000,
		kAdjustTargetHeight = 0x40000
	};

	// Bars shorter than this hide the views in their margins.
	static constexpr int32 kMinNeighbourBarLength = 45;
	static constexpr int32 kDefaultThrottle = 40;

	// Takes over the caller's reference to the target. A frame width or
	// height of -1 follows the target. titleHeight -1 is the scheme's column
	// header height.
	UScrollView (const URect& frame, uint64 style, UView* target, int32 titleHeight);
	UScrollView ();
	// Shares the subviews and the values.
	UScrollView (const UScrollView& other);
	~UScrollView () override;

	// FUnknown: IScrollContainer and IScrollViewControl as well.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UView::addRef (); }
	uint32 release () override { return UView::release (); }

	// A scroll value changed: the target follows.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" scrolls; other messages go to the target.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// The border or outline.
	bool draw (const URect& rect) override;
	// The middle button pans.
	bool mouseDown (const UPoint& where) override;
	bool sizeChanged (const URect& previousSize) override;
	// Insets the size rect by the border or outline.
	void sizeToFit () override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;

	// IScrollContainer: rect in the target's coordinates; flag 0x1 paces
	// repeated calls, 0x2 asks for an animated scroll (it ends at once).
	bool makeRectVisible (const URect& rect, int32 flags) override;
	// IScrollViewControl
	int32 scroll (int32 step) override { return scrollByPage (step) ? 1 : 0; }
	IValue* getHScrollValue () override;
	IValue* getVScrollValue () override;
	int32 getHScrollStep () override { return hUnit; }
	int32 getVScrollStep () override { return vUnit; }

	uint64 getStyle () const { return style; }
	bool hasStyle (uint64 bits) const { return (style & bits) != 0; }
	// True when a bar was created.
	bool addStyle (uint32 low, uint32 high);
	// True when a bar was removed.
	bool removeStyle (uint32 low, uint32 high);

	// The target (borrowed).
	UView* getClient () const { return target; }
	// Takes over the caller's reference; the old target is released.
	bool setClient (UView* newTarget);
	UScrollClient* getClientView () const { return client; }
	UView* getTitleView () const { return titleView; }
	// Only with "title"; takes over the caller's reference.
	bool setTitleView (UView* view);
	int32 getTitleHeight () const { return titleHeight; }
	void setTitleHeight (int32 height);

	// Borrowed; null when none.
	UValue* getHValue () const { return hValue; }
	UValue* getVValue () const { return vValue; }
	void setHScrollValue (UValue* value);
	void setVScrollValue (UValue* value);
	UControl* getHScrollBar () const { return hBar; }
	UControl* getVScrollBar () const { return vBar; }
	int32 getHScrollPosition ();
	int32 getVScrollPosition ();
	void setHScrollPosition (int32 position);
	void setVScrollPosition (int32 position);

	// Pixels per scroll unit; 0 or less: one pixel.
	bool setStepSizes (int32 h, int32 v);
	int32 getHorizontalStepSize () const { return hUnit; }
	int32 getVerticalStepSize () const { return vUnit; }
	// Pixels per wheel notch; 0 or less: the default.
	void setWheelSteps (int32 h, int32 v);
	// Each margin above -2 is stored; only margins above 0 count.
	void setHScrollBarMargins (int32 left, int32 right);
	void setVScrollBarMargins (int32 top, int32 bottom);
	const URect& getBarMargins () const { return barMargins; }

	void setBackground (const UBrush& brush);
	const UBrush& getBackground () const;

	int32 getTargetWidth () const;
	int32 getTargetHeight () const;
	void getClientRect (URect& rect);
	void getHScrollBarRect (URect& rect);
	void getVScrollBarRect (URect& rect);
	// The client's frame.
	bool getClientArea (URect& rect);
	// From this view's coordinates into the target's; whether it meets the
	// target. False without a target.
	bool convertToTarget (URect& rect);
	bool isCornerReserved () const { return cornerReserved; }

	// -1/+1 horizontal, -2/+2 vertical; false for other directions and for
	// values that are not scroll values.
	bool scrollByPage (int32 direction);
	bool scrollByLine (int32 direction);

	// The position that brings wanted into the visible range (both in the
	// target's coordinates); 0 without a value.
	int32 computeVScrollPosition (const URect& visible, const URect& wanted);
	int32 computeHScrollPosition (const URect& visible, const URect& wanted);

	void updateScrollRanges ();
	void updateScrollBars ();
	// The bar gets its rect; with "displaceneighbours" the views in its
	// margins are shown or hidden by its length.
	void layoutHScrollBar ();
	void layoutVScrollBar ();
	void createHScrollBar ();
	void createVScrollBar ();

	// Sets through the user path; true when the position changed.
	static bool setPositionOf (UValue* value, int32 position);
	// Up the parents until the parent is a scroll client or a window.
	static bool rectToClient (UView* view, URect& rect);
	// Paces scrolling of the view: waits for what is left of interval (below
	// 1: 40 ms) since the last paced scroll.
	static void throttleScroll (UView* view, int32 interval);

protected:
	// The live input of the panning loop; tests replace these.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool trackMouse ();

	void adjustAutoSize ();
	void updateCornerReserved ();
	int32 barThickness ();
	// Hides or shows the views beside the bar (other than client and bars)
	// whose start lies in [from, to) along the bar.
	void showNeighbours (const URect& bar, bool vertical, int32 from, int32 to, bool state);
	void bindValue (UValue*& slot, UValue* value);
	// -1/+1 the horizontal value, -2/+2 the vertical one, else null.
	UValue* valueForDirection (int32 direction) const;
	void moveTarget (int32 dx, int32 dy);
	void panWithMouse (const UPoint& where);

	uint64 style = 0;
	bool cornerReserved = false;
	UView* target = nullptr;
	UScrollClient* client = nullptr;
	UView* titleView = nullptr;
	int32 titleHeight = 0;
	URect barMargins;
	UControl* hBar = nullptr;
	UControl* vBar = nullptr;
	UValue* hValue = nullptr;
	UValue* vValue = nullptr;
	int32 lastH = 0;
	int32 lastV = 0;
	int32 hUnit = -1;
	int32 vUnit = -1;
	int32 hWheelStep = -1;
	int32 vWheelStep = -1;
};

// Scrolls a scroll view while the mouse is dragged near its edge.
class UScroller: public CmObject
{
public:
	DECLARE_CMCLASS (UScroller, CmObject)

	// distance: the margin around the mouse that must be visible, and the
	// least milliseconds between two steps.
	explicit UScroller (int32 distance = 20);
	UScroller (const UScroller& other);
	CmObject* clone () override;

	// True when the mouse over view asks for a scroll.
	bool findScrollView (UView* view);
	void scroll ();

	// Forgets the scroll view and the amounts.
	void reset ();
	int32 getDistance () const { return distance; }
	void setDistance (int32 pixels) { distance = pixels; }

	UScrollView* getScrollView () const { return scrollView; }
	int32 getHDelta () const { return hDelta; }
	int32 getVDelta () const { return vDelta; }

private:
	UScrollView* scrollView = nullptr;
	int32 distance;
	int32 hDelta = 0;
	int32 vDelta = 0;
};

// Moves one scroll view's positions for an animation: parameter 0 the
// vertical, 1 the horizontal one.
class UScrollAnimationTarget: public FObject, public IAnimationTarget
{
public:
	explicit UScrollAnimationTarget (UScrollView* scrollView) : scrollView (scrollView) {}

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	bool setAnimationValue (int32 parameter, double value) override;

private:
	UScrollView* scrollView;
};
