#pragma once
// ULabel: one line of static text, the view's name, drawn in the label's own
// font and aligned inside its area; it can fit its frame to the text.
// UBlinkingLabel blinks that text from the controller's idle calls.

#include "gui/app/uview.h"
#include "gui/draw/ufont.h"

// Reference counted like every view; GUI thread only.
class ULabel: public UView
{
public:
	DECLARE_CMCLASS (ULabel, UView)

	enum Justification : int32
	{
		kLeft = 0x1,
		kRight = 0x2,
		kTop = 0x10,
		kBottom = 0x20
	};

	enum Style : int32
	{
		kAutoWidth = 0x1,
		kAutoHeight = 0x2
	};

	// Font 1 of the default scheme in its label colour (colour 20).
	ULabel (const URect& frame, const char8* text, int32 justification, int32 style);
	ULabel (const ULabel& other);
	~ULabel () override;

	CmObject* clone () override;
	// Draws the name; paints no background of its own.
	bool passRectToSubviews (const URect& rect) override;
	// The same text again changes nothing.
	void setName (const char8* text) override;
	void setName16 (const char16* text) override;
	// The invalidation of a size change, then the base layout.
	bool sizeChanged (const URect& oldSize) override;
	// Fits the frame to the text plus the margins, along the auto axes.
	void sizeToSubviews (int32 marginX, int32 marginY) override;

	// A copy of the default scheme's font fontIndex in the colour and style.
	virtual void setSchemeFont (int32 fontIndex, const UColor& color, int16 fontStyle);
	virtual void setFont (const UFont& newFont);

	const UFont& getFont () const { return font; }
	int32 getJustification () const { return justification; }
	int32 getStyle () const { return style; }

protected:
	// Re-fits with autowidth or autoheight.
	void fit ();

	UFont font;
	int32 justification = 0;
	int32 style = 0;
};

// Hidden for the first half of each period and shown for the second while it
// blinks. Its class-name operations answer "ULabel".
class UBlinkingLabel: public ULabel
{
public:
	static constexpr int32 kPeriod = 500;

	UBlinkingLabel (const URect& frame, const char8* text, int32 justification, int32 style);
	// Leaves the idle listeners.
	~UBlinkingLabel () override;

	// "Idle" blinks and is handled; anything else is not.
	int32 handleMessage (FMessage* message) override;

	// On joins the controller's idle listeners; off leaves them and shows the label.
	void setBlinking (bool on);
	bool isBlinking () const { return blinking; }

private:
	bool blinking = false;
	int32 period = kPeriod;
};
