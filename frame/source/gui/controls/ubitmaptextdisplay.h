#pragma once
// UBitmapTextDisplay: a text display drawn and measured with a bitmap font.
// UBitmapRotateTextDisplay: the same text rendered once into an image that is
// turned by a quarter, a half or three quarters and then drawn.

#include "base/flistenerregistry.h"
#include "gui/controls/utextdisplay.h"

class UBitmap;
class UBitmapFont;
class UDrawDevice;

// Identity object, reference counted like every view; GUI thread only. Holds
// one reference to its bitmap font (null draws nothing).
class UBitmapTextDisplay: public UTextDisplay
{
public:
	DECLARE_CMCLASS (UBitmapTextDisplay, UTextDisplay)

	// The style word's turns (any of them makes the view builder choose the
	// rotating display) and the image's fill value 255.
	enum RotationStyle : int32
	{
		kRotate90 = 0x80000,
		kRotate180 = 0x100000,
		kRotate270 = 0x200000,
		kRotate360 = 0x400000,
		kRotationMask = 0x780000,
		kFillOpaque = 0x800000
	};

	// Without a value the display's own string value holds the title.
	UBitmapTextDisplay (const URect& frame, int32 style, UValue* value, UBitmapFont* font, const char8* title,
	                    int32 fieldWidth);
	UBitmapTextDisplay ();
	UBitmapTextDisplay (const UBitmapTextDisplay& other);
	~UBitmapTextDisplay () override;

	CmObject* clone () override;

	bool draw (const URect& rect) override;
	// "wordwrap": the height of the wrapped text; otherwise the text's bounds.
	void autoSize (int32 extraWidth, int32 extraHeight) override;
	// The whole frame; no border and no field width.
	void layoutField () override;
	// "size-display" sizes the frame to the text after either.
	void setAlignment (int32 bits) override;
	void setText (const char16* text) override;
	void drawText (UDrawPort& port, const URect& rect) override;

	// With "fit-string" a text of 8 characters or more that is too wide loses
	// its middle to "..."; false when the text is too short to be shortened.
	// When no shortened form fits, the text stays whole.
	virtual bool shortenText (String& text, const URect& rect);
	// Takes a reference; the dependents hear of the change.
	virtual void setBitmapFont (UBitmapFont* font);
	UBitmapFont* getBitmapFont () const { return bitmapFont; }

protected:
	// The text as drawText draws it, onto any device.
	void drawTextOn (UDrawDevice& device, const URect& rect);

	UBitmapFont* bitmapFont = nullptr;
};

// Draws nothing until it is attached to a window, which renders the image.
class UBitmapRotateTextDisplay: public UBitmapTextDisplay
{
public:
	DECLARE_CMCLASS (UBitmapRotateTextDisplay, UBitmapTextDisplay)

	UBitmapRotateTextDisplay (const URect& frame, int32 style, UValue* value, UBitmapFont* font,
	                          const char8* title, int32 fieldWidth);
	UBitmapRotateTextDisplay ();
	// Shares the rendered image (a reference of its own).
	UBitmapRotateTextDisplay (const UBitmapRotateTextDisplay& other);
	~UBitmapRotateTextDisplay () override;

	CmObject* clone () override;

	// A change of its own value renders again first.
	void objectChanged (CmObject* object, int32 message) override;
	bool draw (const URect& rect) override;
	bool attachedToWindow (UView* parentView) override;

	// Renders the text into a new image and turns it; only once an image
	// exists.
	void render ();
	// Borrowed; null before the display was attached.
	UBitmap* getRotatedImage () const { return rotatedImage; }
	// 90, 180, 270 or 0.
	int32 getAngle () const;

private:
	// Renders again when the process-wide list tells its members to.
	class RenderObserver: public FListener
	{
	public:
		explicit RenderObserver (UBitmapRotateTextDisplay* display) : display (display) {}
		void reset () override { display->render (); }

	private:
		UBitmapRotateTextDisplay* display;
	};

	RenderObserver renderObserver;
	UBitmap* rotatedImage = nullptr;
};
