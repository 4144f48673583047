#pragma once
// UIconSwitch: a bitmap switch that draws an icon centred over its frame, or
// a second icon while its value is non-zero. The popup overlay gadget and the
// editor's tool button derive from it.

#include "gui/controls/ubitmapswitch.h"

// Reference counted like every view; GUI thread only. Holds a reference on
// each icon and on their faded variants.
class UIconSwitch: public USwitch
{
public:
	DECLARE_CMCLASS (UIconSwitch, USwitch)

	UIconSwitch (const URect& frame, UBitmap* bitmap, UBitmap* icon, int32 style);
	// The on icon may be null; a null value makes the plain value.
	UIconSwitch (const URect& frame, UBitmap* bitmap, UBitmap* icon, UBitmap* iconOn, int32 style, UValue* value);
	UIconSwitch ();
	// Shares the icons and their faded variants.
	UIconSwitch (const UIconSwitch& other);
	~UIconSwitch () override;

	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;

	// Counted; drop the faded variants and redraw when shown in a window.
	virtual void setIcon (UBitmap* newIcon);
	virtual void setIconOn (UBitmap* newIcon);
	// Borrowed.
	virtual UBitmap* getIcon () { return icon; }

	UBitmap* getIconOn () const { return iconOn; }
	void setIconOffset (const UPoint& offset) { iconOffset = offset; }
	const UPoint& getIconOffset () const { return iconOffset; }
	// The icon the current value shows: iconOn for any non-zero value, when
	// there is one; its faded variant while the value is disabled.
	UBitmap* getShownIcon ();

protected:
	// Returns a faded variant to the shared cache.
	static void returnFaded (UBitmap* source, UBitmap*& faded);
	static UBitmap* fadedOf (UBitmap* source, UBitmap*& faded);
	void redrawIfShown ();

	UPoint iconOffset;
	UBitmap* icon = nullptr;
	UBitmap* iconInactive = nullptr;
	UBitmap* iconOn = nullptr;
	UBitmap* iconOnInactive = nullptr;
};
