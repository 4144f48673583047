#pragma once
// USystemScheme: the scheme that always stands for Windows' own look. It is
// known to view descriptions as "system", answers the "message" font for the
// bold data fonts, draws the bottom lines of its sunken frames in the colour
// of "windowback" and makes native check and radio boxes.

#include "gui/draw/uscheme.h"

// Reference counted; GUI thread only.
class USystemScheme: public UScheme
{
public:
	DECLARE_CMCLASS (USystemScheme, UScheme)

	// Registers the new scheme under the name "system".
	USystemScheme ();
	USystemScheme (const USystemScheme& other);
	// Takes the scheme's registration back.
	~USystemScheme () override;

	CmObject* clone () override;

	// Index 8 ("framebottom") answers the entry of 17 ("windowback") while a
	// sunken frame is drawn.
	const UColor& getStandardColor (int32 index) override;
	const UBrush& getBrush (int32 index) override;
	const UPen& getPen (int32 index) override;
	// 5 ("data") and 6 ("smalldata") answer font 0 ("message").
	const UFont& getFont (int32 index) override;
	// Native check and radio boxes; other kinds as any scheme makes them.
	UControl* createStandardControl (int32 kind, const URect& rect, int32 style, UValue* value,
	                                 const char16* title) override;
	void drawSunkenFrame (UDrawDevice* port, const URect& rect, bool notch) override;

	bool isSubstitutingFrameBottom () const { return substituteFrameBottom; }

protected:
	bool substituteFrameBottom = false;

	int32 substitute (int32 index) const { return substituteFrameBottom && index == kFrameBottom ? kWindowBack : index; }
};
