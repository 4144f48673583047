#pragma once
// UStretchView and UOffsetView: two controls that follow a horizontal and a
// vertical value. The stretch view stretches its first subview between a
// minimum and its own full extent from the edges its style names; the offset
// view slides all of its subviews together from its left/top edge to its
// right/bottom edge as the values go from minimum to maximum.

#include "gui/app/ucontrol.h"

// The shared part: up to two values, each held with one reference and
// watched. The style is the control's tag word. Reference counted like every
// view; GUI thread only. The views lay out at construction, on attachment and
// detachment and when a value changes, never on their own size changes. It
// has no class name of its own: both views answer with "UControl" as base.
class UValueFollowingView: public UControl
{
public:
	enum Style : uint32
	{
		kInvertX = 0x1,
		kInvertY = 0x2
	};

	// Either value may be null: that direction stays as it is.
	UValueFollowingView (const URect& frame, UValue* xValue, UValue* yValue, uint32 style);
	UValueFollowingView (const UValueFollowingView& other);
	~UValueFollowingView () override;

	// A change (code 1) of the x or the y value lays out.
	void objectChanged (CmObject* object, int32 message) override;
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;

	virtual void layout () = 0;

	UValue* getXValue () const { return xValue; }
	UValue* getYValue () const { return yValue; }

protected:
	// (value - min) / (max - min) as the value answers it, inverted by the
	// direction's bit.
	double normalized (UValue* value, uint32 invertBit) const;

	UValue* xValue = nullptr;
	UValue* yValue = nullptr;

private:
	void bind (UValue* value);
	void unbind (UValue*& value);
};

class UStretchView: public UValueFollowingView
{
public:
	DECLARE_CMCLASS (UStretchView, UControl)

	// The description classes "uoffsetview" and "ustretchview".
	static bool registerClasses ();

	enum StretchStyle : uint32
	{
		kStretchLeft = 0x10,
		kStretchTop = 0x20,
		kStretchRight = 0x40,
		kStretchBottom = 0x80,
		kStretchAll = 0xF0
	};

	// A minimum fraction of 0 takes the minimum from the value (its minimum
	// divided by its maximum). Each value is asked to announce a deferred
	// change, so that the view follows it once the build is done.
	UStretchView (const URect& frame, UValue* xValue, UValue* yValue, uint32 style, float xMinFraction,
	              float yMinFraction);
	UStretchView (const UStretchView& other);

	CmObject* clone () override;
	// The first subview is stretched; further subviews are not moved.
	void layout () override;

	float getXMinFraction () const { return xMinFraction; }
	float getYMinFraction () const { return yMinFraction; }

private:
	// The new near and far edges of one direction.
	void stretch (int32& nearEdge, int32& farEdge, int32 extent, UValue* value, float minFraction,
	              uint32 nearBit, uint32 farBit, uint32 invertBit) const;

	float xMinFraction = 0.f;
	float yMinFraction = 0.f;
};

class UOffsetView: public UValueFollowingView
{
public:
	DECLARE_CMCLASS (UOffsetView, UControl)

	UOffsetView (const URect& frame, UValue* xValue, UValue* yValue, uint32 style);
	UOffsetView (const UOffsetView& other);

	CmObject* clone () override;
	// All subviews move together by the offset of their union.
	void layout () override;
};
