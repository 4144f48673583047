#pragma once
// UBmpTextButton: a push button with a three-slice bitmap background chosen
// by its state, a caption in bitmap fonts (or a plain font), a keyboard
// shortcut whose letter it underlines, and a width that grows to its caption.

#include "base/flistenerregistry.h"
#include "gui/app/ucontrol.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/draw/ufont.h"

class UBitmapCollection;
class UBitmapFont;

// Reference counted like every view; GUI thread only. Fonts and the
// background collection are borrowed. The button sets its value's maximum
// when released over it and never sets the value back itself. The listener
// registry's reset clears the shortcut and its underline.
class UBmpTextButton: public UControl
{
public:
	DECLARE_CMCLASS (UBmpTextButton, UControl)

	enum State : uint16
	{
		kValueOn = 0x1,
		kPressed = 0x2,
		kMouseOverState = 0x4,
		kDisabledState = 0x8,
		kDefaultLook = 0x10
	};

	enum FontState
	{
		kNormalFont = 0,
		kPressedFont,
		kRolloverFont,
		kDisabledFont,
		kFontStates
	};

	// The width of each end slice of a background bitmap.
	static constexpr int32 kSliceWidth = 16;
	static constexpr int32 kAutoWidthExtra = 40;

	// Focusable; an empty frame takes the scheme's button size.
	UBmpTextButton (const URect& frame, const char8* name, UValue* value, int32 style, UBitmapCollection* backgrounds);
	UBmpTextButton ();
	// Copies the font pointers, the collection, state, shortcut and underline.
	UBmpTextButton (const UBmpTextButton& other);
	~UBmpTextButton () override;

	// "Wheel" is left unhandled.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	// Follows the mouse while a button is down; always consumed.
	bool mouseDown (const UPoint& where) override;
	bool mouseUp (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	void setName (const char8* text) override;
	// The automatic width: only ever wider.
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	bool attachedToWindow (UView* parentView) override;
	bool setEnabled (bool enable) override;
	void setDefaultLook (bool state) override;
	bool hasDefaultLook () override { return (state & kDefaultLook) != 0; }
	bool canBeDefaultControl () override { return true; }
	bool getShortcutKey (UKeyCode& key) override { return getShortcut (key); }
	bool setShortcutKey (const UKeyCode& key) override
	{
		setShortcut (key);
		return true;
	}

	// Return and Enter set the maximum; true when consumed.
	virtual bool handleScrollKey (const UKeyCode& key);

	// Empties the underline; with a character, underlines its first
	// occurrence in the name (any case) and adds the key to the tooltip.
	void setShortcut (const UKeyCode& key);
	// False when no shortcut character is set.
	bool getShortcut (UKeyCode& key) const;
	// The name, or in a Japanese, Chinese or Korean interface with a
	// shortcut "name (c)".
	String getDisplayText () const;
	void setFontSet (UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover, UBitmapFont* disabled);
	// The bitmap font for the state; null when there is none.
	UBitmapFont* getCurrentFont () const;
	void setFont (const UFont& newFont) { font = newFont; }
	uint16 getState () const { return state; }
	const URect& getUnderline () const { return underline; }
	UBitmapCollection* getBackgrounds () const { return backgrounds; }
	// The index of the background bitmap for the state.
	int32 getBackgroundIndex ();

protected:
	// The live input the mouse loop reads; tests replace these.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool trackMouse ();

	void setState (uint16 bits, bool on);
	void redrawWhole ();

	// Clears shortcut and underline when the listener registry resets.
	class Registration: public FListener
	{
	public:
		explicit Registration (UBmpTextButton* button) : button (button) {}
		Registration (const Registration& other, UBmpTextButton* button) : FListener (other), button (button) {}
		void reset () override;

	private:
		UBmpTextButton* button;
	};

	Registration registration {this};
	UBitmapFont* fonts[kFontStates] = {};
	UFont font;
	UBitmapCollection* backgrounds = nullptr;
	uint16 state = 0;
	UKeyCode shortcut;
	URect underline;
};
