#pragma once
// URowColumnLayout: the placement engine of row and column containers. It is
// not a view: the container that embeds it hands itself over whenever its
// subviews, its size or its metrics change, and the engine moves and sizes
// the subviews (and may size the container) through the view operations.
// GUI thread only.

#include "base/fgeometry.h"

class URect;
class UView;

class URowColumnLayout
{
public:
	// The keywords of the "style" attribute of the row/column elements.
	enum Style : uint32
	{
		kHorizontal = 0x1,
		kVertical = 0x2,
		kSizeWindow = 0x4,
		kWordWrap = 0x10,
		kClip = 0x20,
		kClipFirst = 0x40,
		kEqualSize = 0x100,
		kEqualSizeAttached = 0x200,
		kTable = 0x400,
		kWrapKeepsAspect = 0x800,
		kStretchMargin = 0x1000,
		kStretchSpacing = 0x2000,
		kStretchViews = 0x4000,
		kFitInParent = 0x8000,
		kFitInParentAttached = 0x10000,
		kResizeParents = 0x20000,
		kStretchAny = kStretchMargin | kStretchSpacing | kStretchViews,
		// The modes whose placement depends on the container's size.
		kSizeDependent = kWordWrap | kEqualSizeAttached | kStretchAny
	};

	// Metrics 0, no fixed cell pitch, offset (0, 0).
	explicit URowColumnLayout (uint32 style = 0) : style (style) {}

	// The owning view lays out again afterwards.
	void setMetrics (int32 marginH, int32 marginV, int32 spacingH, int32 spacingV);
	// Margin and spacing alike per direction.
	void setUniformMetrics (int32 horizontal, int32 vertical);
	void setStyle (uint32 newStyle) { style = newStyle; }
	uint32 getStyle () const { return style; }
	// -1: each child advances by its own extent.
	void setCellPitch (int32 pitch) { cellPitch = pitch; }
	int32 getCellPitch () const { return cellPitch; }
	int32 getMarginH () const { return marginH; }
	int32 getMarginV () const { return marginV; }
	int32 getSpacingH () const { return spacingH; }
	int32 getSpacingV () const { return spacingV; }
	const Point& getOffset () const { return offset; }
	// True only while a stacking pass fits the ancestors ("sizewindow").
	bool isBusy () const { return busy; }
	// A container that places its children itself sets it for that time.
	void setBusy (bool state) { busy = state; }

	// One pass over the view's subviews.
	void layout (UView* view);
	// After the view's own size changed (its subviews already followed
	// their attachments).
	void viewSizeChanged (UView* view, const URect& oldSize);
	// The view's fit-to-subviews operation.
	void fitToChildren (UView* view, int32 extraH, int32 extraV);

private:
	struct Distribution
	{
		int32 centreH = 0, centreV = 0;
		int32 gapH = 0, gapV = 0;
		int32 stretchH = 0, stretchV = 0;
	};

	bool isHorizontal () const { return (style & kHorizontal) != 0; }
	void stackChildren (UView* view);
	void clipChildren (UView* view);
	void alignChildren (UView* view);
	// Centre, gap and stretch of one axis into d; the other axis stays.
	void distributeFreeSpace (int32 used, int32 clientW, int32 clientH, bool horizontalAxis, int32 count,
	                          Distribution& d) const;
	// The child's rectangle in the line; nothing is applied.
	Rect placeInLine (UView* child, int32& x, int32& y, int32& cell, int32 clientW, int32 clientH,
	                  const Distribution& d) const;
	void wrapChildren (UView* view);
	void fitWrapped (UView* view);
	void divideEqually (UView* view);
	void shareAttached (UView* view);
	void fitInParent (UView* view);
	void alignTableColumns (UView* view);
	// Sets the view's own frame with its layout held, through the parent's
	// child-frame request when it has one.
	void setOwnFrame (UView* view, const URect& r);

	int32 marginH = 0;
	int32 marginV = 0;
	int32 spacingH = 0;
	int32 spacingV = 0;
	int32 cellPitch = -1;
	Point offset;
	uint32 style = 0;
	bool busy = false;
};
