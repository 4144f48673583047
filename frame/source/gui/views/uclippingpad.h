#pragma once
// UClippingPad: an invisible control whose value tells whether its parent is
// smaller than the pad's initial size, so that the content would be clipped.

#include "gui/app/ucontrol.h"

// Reference counted like every view; GUI thread only. Holds its value as
// every control does.
class UClippingPad: public UControl
{
public:
	DECLARE_CMCLASS (UClippingPad, UControl)

	UClippingPad (const URect& frame, UValue* value, const URect& initialSize);
	UClippingPad (const UClippingPad& other);
	~UClippingPad () override;

	CmObject* clone () override;
	bool sizeChanged (const URect& oldSize) override;
	bool attachedToWindow (UView* parent) override;

	// The value's maximum while the parent is smaller than the initial size
	// in either direction, else its minimum; nothing without a parent.
	void updateClipState ();

private:
	URect initialSize;
};
