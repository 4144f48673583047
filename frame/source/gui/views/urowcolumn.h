#pragma once
// URowColumn: the container that arranges its subviews in a row, a column, a
// wrapping flow, a table or equal cells through its URowColumnLayout, and
// lays them out again whenever its subviews, its size or its metrics change.
// USlotRowColumn: a column of slots taken from a slot provider.

#include "gui/app/uview.h"
#include "gui/views/urowcolumnlayout.h"

class URowColumn: public UView
{
public:
	DECLARE_CMCLASS (URowColumn, UView)

	// An empty frame and style 0.
	URowColumn ();
	// No name; the engine gets the style and zero metrics.
	URowColumn (const URect& frame, uint32 style);
	// Copies the view and every engine setting.
	URowColumn (const URowColumn& other);

	CmObject* clone () override;
	bool addView (UView* view) override;
	bool insertView (int32 index, UView* view) override;
	// Lays out only when the view was removed.
	bool removeView (UView* view) override;
	// Nothing while the view is being sized to its subviews (flag 0x20).
	bool sizeChanged (const URect& oldSize) override;
	// The child takes the frame; the view lays out again unless a child that
	// is sizing itself asks so in a "fitinparentattached" view.
	bool setSubviewFrame (UView* child, const URect& rect, bool redraw) override;
	// Trailing margins equal the leading ones; "wordwrap" fits the lines.
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	// Places the children before they learn of the window.
	bool attachedToWindow (UView* parent) override;

	// "spacing" of "rowcol": marginH, marginV, spacingH, spacingV. Lays out.
	void setMargins (int32 marginX, int32 marginY, int32 spacingX, int32 spacingY);
	// Margin and spacing alike per direction. Lays out.
	void setMarginsAndSpacing (int32 x, int32 y);
	void layout ();
	// Appends the view, then moves it in front of before (one of this view's
	// subviews) when given; lays out. False when the view was not added.
	bool insertViewBefore (UView* view, UView* before);
	bool insertViewAt (UView* view, int32 index) { return insertView (index, view); }

	URowColumnLayout& getLayout () { return engine; }
	const URowColumnLayout& getLayout () const { return engine; }

protected:
	URowColumnLayout engine;
};

// What a slot list shows. Not owned by the list.
class ISlotProvider
{
public:
	virtual int32 getSlotCount (int32 context) = 0;
	virtual bool isSlotEmpty (int32 index, int32 context) = 0;
	// A view for the slot with a reference for the caller, or null.
	virtual UView* getSlotView (int32 index, int32 context) = 0;

protected:
	~ISlotProvider () = default;
};

// A vertical row/column that shows the slots up to the last one in use and
// one empty slot after it. Its class name and its clone are URowColumn's.
class USlotRowColumn: public URowColumn
{
public:
	USlotRowColumn (const URect& frame, int32 context, ISlotProvider* provider);

	// After slot index changed: shows or drops slots at the end and gives the
	// parent this view's size. False for an index outside the slots.
	bool updateSlot (int32 index);
	// "Update Slot" with "Index"; other messages go to the base.
	int32 handleMessage (FMessage* message) override;

private:
	void fitParent ();

	int32 context;
	ISlotProvider* provider;
};
