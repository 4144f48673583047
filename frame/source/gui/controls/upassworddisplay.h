#pragma once
// UPasswordDisplay: a text edit that draws its text as one "*" a character.

#include "gui/controls/utextedit.h"

// Only drawing masks: the edit field, the tooltip and the measuring see the
// text itself. The mask mark borrows style bit 0x80000 ("immediate" of the
// text edit) while the text is drawn.
class UPasswordDisplay: public UTextEdit
{
public:
	DECLARE_CMCLASS (UPasswordDisplay, UTextEdit)

	enum { kMaskMark = 0x80000 };

	UPasswordDisplay (const URect& frame, int32 style, UValue* value, const char8* title, int32 fieldWidth);
	UPasswordDisplay (const URect& frame, int32 style, const char16* text, const char8* title, int32 fieldWidth);
	UPasswordDisplay ();
	UPasswordDisplay (const UPasswordDisplay& other);

	CmObject* clone () override;

	// Stars in place of the characters while the mask mark is set.
	void getText (String& text) override;
	// Masked; the unit stays readable after the stars.
	void drawText (UDrawPort& port, const URect& rect) override;

	void setMasking (bool on);
	bool isMasking () const { return (style & kMaskMark) != 0; }
};
