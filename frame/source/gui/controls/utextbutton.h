#pragma once
// UTextButton: the push button with a title that dialogs use, shown by a
// native push button. Also the placing of a native button's fitted frame,
// which the native check boxes share.

#include "gui/app/ucontrol.h"
#include "gui/dialogs/ukeycode.h"

// Reference counted like every view; GUI thread only. The title is the
// view's name.
class UTextButton: public UPlatformControl
{
public:
	DECLARE_CMCLASS (UTextButton, UPlatformControl)

	// A null value: the control's own value. An empty frame is fitted to the
	// title at once.
	UTextButton (const URect& frame, UValue* value, const char8* title, int32 style);
	UTextButton ();
	// Takes the default flag and the key code along.
	UTextButton (const UTextButton& other);
	~UTextButton () override;
	CmObject* clone () override;

	// "Wheel" is not handled, so that the wheel never presses a button.
	int32 handleMessage (FMessage* message) override;
	bool onKeyDown (const UKeyCode& key) override;
	// At least the scheme's button size, the title's width and room; the
	// width placed by the attachment (left, right, else centred). Nothing
	// for an empty title. The margins are not used.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// Return or Enter press the button (the value's maximum).
	virtual bool handleScrollKey (const UKeyCode& key);

	// The dialog's default button: the native button switches between the
	// default and the plain push-button style.
	void setDefault (bool state);
	bool isDefault () const { return defaultButton; }
	bool canBeDefault () const { return true; }

	void setDefaultLook (bool state) override { setDefault (state); }
	bool hasDefaultLook () override { return isDefault (); }
	bool canBeDefaultControl () override { return canBeDefault (); }

	// The shortcut key; false while none (all zero) is set.
	bool getKeyCode (UKeyCode& key) const;
	bool setKeyCode (const UKeyCode& key);
	bool getShortcutKey (UKeyCode& key) override { return getKeyCode (key); }
	bool setShortcutKey (const UKeyCode& key) override { return setKeyCode (key); }

protected:
	bool defaultButton = false;
	UKeyCode keyCode;
};

// The frame with a new width: attachment (the bits 0x500) exactly 0x100
// keeps the left edge, exactly 0x400 the right edge; otherwise the centre
// stays (truncating).
Rect placeButtonWidth (const Rect& frame, int32 width, uint32 attachment);
// Sets the view's frame through its parent when it has one.
void applyFittedFrame (UView* view, const URect& frame);
