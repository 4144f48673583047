#pragma once
// UScrollValue: an integer scroll position with the sizes scrolling needs.
// UScrollBar: the native scroll bar that shows and edits such a value.

#include "gui/app/ucontrol.h"
#include "gui/app/uvalue.h"

// Snaps positions to steps of uneven size. Not owned by the values that use it.
class UScrollStepConverter
{
public:
	enum Which : int32
	{
		kSnap = 0,
		kStepStart = 1,
		kStepEnd = 2
	};

	virtual int32 convertPosition (int32 position, int32 which) = 0;

protected:
	~UScrollStepConverter () = default;
};

// A scroll position: the range is what can be scrolled, the page size the
// visible part, both in value units. GUI thread only.
class UScrollValue: public UIntValue
{
public:
	DECLARE_CMCLASS (UScrollValue, UIntValue)

	// Range 0..0, page size -1, line size and scroll step 0 until a scroll
	// view sets them.
	UScrollValue ();
	// Shares the converter.
	UScrollValue (const UScrollValue& other);
	CmObject* clone () override;

	// Snapped by the converter first, when there is one and v is new.
	void setIntValue (int32 v) override;

	// Announced (message 1) when it changes, so that bars follow.
	void setPageSize (int32 n);
	int32 getPageSize () const { return pageSize; }
	// Stored as at least 1.
	void setLineSize (int32 n);
	// With a converter, the length of the step at the current position.
	int32 getLineSize ();
	// Stored as at least 1.
	void setScrollStep (int32 n);
	int32 getScrollStep () const { return scrollStep; }
	void setStepConverter (UScrollStepConverter* converter) { stepConverter = converter; }
	UScrollStepConverter* getStepConverter () const { return stepConverter; }

protected:
	int32 pageSize = -1;
	int32 lineSize = 0;
	int32 scrollStep = 0;
	UScrollStepConverter* stepConverter = nullptr;
};

// A scroll bar drawn and operated by the platform's native control. The style
// word is the orientation. Its thickness is the scheme's scroll bar width.
class UScrollBar: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UScrollBar, UPlatformControl)

	enum Orientation : int32
	{
		kHorizontal = 0,
		kVertical = 1
	};

	// Without a value the bar makes a UScrollValue of its own.
	UScrollBar (const URect& frame, int32 style, UScrollValue* value);
	UScrollBar ();
	UScrollBar (const UScrollBar& other);

	// The value feeds the native bar while there is one.
	void objectChanged (CmObject* object, int32 message) override;
	// "Wheel" on the bar's own axis.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// The native control draws and takes the mouse and keys.
	bool draw (const URect& rect) override { return true; }
	bool passRectToSubviews (const URect& rect) override { return true; }
	bool mouseDown (const UPoint& where) override { return true; }
	bool onKeyDown (const UKeyCode& key) override { return true; }
	bool attachedToWindow (UView* parentView) override;

	bool isVertical () const { return style == kVertical; }
	// The value's sizes; 1, 5 and 1 for a value that is not a UScrollValue.
	int32 getLineSize ();
	int32 getScrollStep ();
	int32 getPageSize ();

	// The scheme's scroll bar width.
	static int32 getThickness (UView* view);

private:
	UScrollValue* getScrollValue () const;
};
