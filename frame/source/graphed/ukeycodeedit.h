#pragma once
// UKeyCodeEdit: the field of the key-command editor into which the user
// presses a key combination. It takes no typed text: it captures the next key
// and shows its shortcut text.

#include "gui/controls/utextdisplay.h"
#include "gui/dialogs/ukeycode.h"

// Identity object, reference counted like every view; GUI thread only. Its
// owner learns of every captured key as change 1 (the owner is a dependent).
class UKeyCodeEdit: public UTextDisplay
{
public:
	DECLARE_CMCLASS (UKeyCodeEdit, UTextDisplay)

	// Without value, text style or options; the key is zero; focusable.
	UKeyCodeEdit (const URect& rect, int32 style);
	UKeyCodeEdit ();
	UKeyCodeEdit (const UKeyCodeEdit& other);
	~UKeyCodeEdit () override;

	CmObject* clone () override;
	// Captures every key but Shift, Ctrl or Alt alone and the keys that move
	// the focus, scroll or ask for help (Tab, Shift+Tab, PgUp, PgDown, F1).
	bool onKeyDown (const UKeyCode& key) override;
	// Text and background colours exchanged while the field has the focus.
	void focusGained () override;
	void focusLost () override;

	// The last key captured; emptying the text leaves it.
	const UKeyCode& getKey () const { return key; }

private:
	void exchangeColors ();

	UKeyCode key;
};
