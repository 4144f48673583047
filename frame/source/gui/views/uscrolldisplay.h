#pragma once
// UScrollDisplay: a one-line ticker. Two copies of its value's text stand
// side by side in a container that a bar-less scroll view shows; a timer moves
// the position and sets it back to 0 when the second copy reaches the place of
// the first. UScrollDisplayDef makes the copies and measures the text;
// UBitmapScrollDisplayDef draws them with a bitmap font.

#include "gui/app/ucontrol.h"

class UBitmapFont;
class UBrush;
class UFont;
class UIntValue;
class UScrollView;
class UTextDisplay;
class UTimer;

// Makes the text displays of a scroll display and measures their text.
// Stateless; a scroll display owns its own.
class UScrollDisplayDef: public CmObject
{
public:
	DECLARE_CMCLASS (UScrollDisplayDef, CmObject)

	UScrollDisplayDef ();

	CmObject* clone () override;

	// New; the caller owns it.
	virtual UTextDisplay* createDisplay (const URect& frame, UValue* value);
	// 0 for a display of another class.
	virtual int32 getTextWidth (UTextDisplay* display);
};

// Holds one reference to its bitmap font.
class UBitmapScrollDisplayDef: public UScrollDisplayDef
{
public:
	DECLARE_CMCLASS (UBitmapScrollDisplayDef, UScrollDisplayDef)

	explicit UBitmapScrollDisplayDef (UBitmapFont* font);
	~UBitmapScrollDisplayDef () override;

	CmObject* clone () override;

	UTextDisplay* createDisplay (const URect& frame, UValue* value) override;
	int32 getTextWidth (UTextDisplay* display) override;

	UBitmapFont* getFont () const { return font; }

private:
	UBitmapFont* font;
};

// Identity object, reference counted like every view; GUI thread only. Owns
// its definition, position value, scroll view and displays; holds a reference
// to its mode value and depends on it.
class UScrollDisplay: public UControl
{
public:
	DECLARE_CMCLASS (UScrollDisplay, UControl)

	enum Style : int32
	{
		kClickThrough = 0x1,
		kNoDrag = 0x2,
		kScrollViaModeValue = 0x4,
		kScrollOnHover = 0x8,
		kOnlyIfHidden = 0x10
	};

	// Takes over the definition (null: a plain one). Without a mode value a
	// new UIntValue (0, 1) is made, and "scroll-on-hover" puts a hover pad
	// over the control that drives it. Without a text value the control's
	// value is a new empty string value.
	UScrollDisplay (const URect& frame, UValue* text, int32 scrollStyle, UScrollDisplayDef* definition,
	                UValue* modeValue, const char8* name, int32 style);
	// Builds parts of its own (stopped) with the same settings; shares
	// nothing but the text and mode values.
	UScrollDisplay (const UScrollDisplay& other);
	~UScrollDisplay () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "Timer" moves the text; nothing else is handled.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool invalidAndRedraw (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool sizeChanged (const URect& oldSize) override;
	bool canJoinGroup () override { return false; }

	void setFont (const UFont& font);
	void setBackground (const UBrush& brush);
	// A running display restarts with the new interval.
	void setInterval (int32 milliseconds);
	// Only while visible; with "only-if-hidden" a text that fits never starts.
	void setRunning (bool run);
	void updateLayout ();

	int32 gap = 10;
	int32 step = 1;

	int32 getInterval () const { return interval; }
	bool isRunning () const { return running; }
	// Borrowed.
	UTimer* getTimer () const { return timer; }
	UValue* getModeValue () const { return modeValue; }
	UIntValue* getPositionValue () const { return positionValue; }
	UScrollView* getScrollView () const { return scrollView; }
	UTextDisplay* getFirstDisplay () const { return firstDisplay; }
	UTextDisplay* getSecondDisplay () const { return secondDisplay; }
	UScrollDisplayDef* getDefinition () const { return definition; }

protected:
	// The live mouse of the drag loop. liveMouseButtons is not 0 while a
	// button is held by the window's state and on the device (isMouseButtonHeld).
	virtual bool isDragStarted ();
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool trackMouse ();

private:
	void buildParts (UValue* text, int32 scrollStyle);
	void setPosition (int32 position);
	int32 getPosition () const;
	// The left edge of the second copy: where the picture repeats.
	int32 getPeriod () const;
	bool isFast () const;
	bool isOnePass () const;
	void dragText (const UPoint& where);

	int32 interval = 40;
	bool running = false;
	bool textWiderThanView = false;
	UValue* modeValue = nullptr;
	UScrollView* scrollView = nullptr;
	UIntValue* positionValue = nullptr;
	UTextDisplay* firstDisplay = nullptr;
	UTextDisplay* secondDisplay = nullptr;
	UTimer* timer = nullptr;
	UScrollDisplayDef* definition = nullptr;
	int32 scrollStyle = 0;
};
