#pragma once
// USeparatorView: the draggable bar between two neighbouring views. Moving
// it moves the shared edge; both sides keep a minimum extent.

#include "gui/app/uview.h"

#include <vector>

class UBitmap;

// Reference counted like every view; GUI thread only. Holds one reference
// to its bitmap and none to the views it moves: they are its siblings and
// outlive it or take it with them.
class USeparatorView: public UView
{
public:
	DECLARE_CMCLASS (USeparatorView, UView)

	enum Style : uint32
	{
		kHorizontal = 0,
		kVertical = 0x1,         // stacked views, a horizontal bar
		kTopLeftMax = 0x2,
		kBottomRightMax = 0x4,
		kKeepTopLeft = 0x8,
		kKeepBottomRight = 0x10,
		kAttachTopLeft = 0x20,
		kUpdate = 0x40,          // the views follow the mouse during a drag
		kMultiple = 0x80,
		kSimple = 0x100,
		kTiled = 0x200,
		kNoTouch = 0x400,
		kResetDoubleClick = 0x800,
		kNoSaveState = 0x1000,
		kSepBeneath = 0x2000,
		kDragging = 0x4000
	};

	static constexpr int32 kDefaultMinExtent = 35;
	static constexpr int32 kDefaultThickness = 5;

	USeparatorView ();
	// Either view may be null; the placement then leaves the views alone.
	USeparatorView (UView* topLeft, UView* bottomRight, uint32 style, UBitmap* bitmap, int32 thickness);
	USeparatorView (const USeparatorView& other);
	~USeparatorView () override;

	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool sizeChanged (const URect& oldSize) override;
	bool attachedToWindow (UView* parent) override;

	void setMinTopLeft (int32 value);
	void setMinBottomRight (int32 value);
	int32 getMinTopLeft () const { return minTopLeft; }
	int32 getMinBottomRight () const { return minBottomRight; }
	bool isSideBySide () const { return !(style & kVertical); }
	bool isDragging () const { return (style & kDragging) != 0; }
	void setDragging (bool state) { style = state ? (style | kDragging) : (style & ~kDragging); }
	uint32 getStyle () const { return style; }
	int32 getThickness () const { return thickness; }
	int32 getInitialPosition () const { return initialPosition; }
	// True when the bar draws itself ("simple" and "sep-beneath" bars never do).
	bool isPainted () const { return !(style & (kSimple | kSepBeneath)); }

	// Null past the end.
	UView* getTopLeftView (int32 index) const;
	UView* getBottomRightView (int32 index) const;
	UView* getCarriedView (int32 index) const;
	void addCarriedView (UView* view);
	void addTopLeftView (UView* view, bool align);
	void addBottomRightView (UView* view, bool align);
	bool containsView (UView* view) const override;
	void removeListedView (UView* view);

	void moveBy (int32 delta, bool redraw);
	void resetPosition ();

protected:
	// The mouse as the drag loop sees it; tests script these.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool trackMouse ();
	virtual bool isDoubleClick ();

private:
	int32 leadingOf (const Rect& r) const { return isSideBySide () ? r.left : r.top; }
	int32 trailingOf (const Rect& r) const { return isSideBySide () ? r.right : r.bottom; }
	int32 extentOf (const Rect& r) const { return trailingOf (r) - leadingOf (r); }
	void place (UView* a, UView* b);
	void collectChain (std::vector<USeparatorView*>& chain);
	void moveChain (int32 delta, bool redraw);
	static void setViewFrame (UView* view, const URect& rect, bool redraw);
	void drag (const UPoint& where);

	std::vector<UView*> topLeftViews;      // not counted
	std::vector<UView*> bottomRightViews;  // not counted
	std::vector<UView*> carriedViews;      // not counted
	uint32 style = 0;
	int32 minTopLeft = kDefaultMinExtent;
	int32 minBottomRight = kDefaultMinExtent;
	int32 initialPosition = -1;
	UBitmap* bitmap = nullptr;  // counted
	int32 thickness = kDefaultThickness;
};
