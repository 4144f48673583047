#pragma once
// UOptionMenu: a text field with a drop-down arrow that offers the states of
// its value in a pop-up menu (or a list pop-up), steps through them with the
// keys and the wheel; UOptionToggle: the same text, stepping to the next (or
// previous) state on every click.

#include "gui/controls/utextdisplay.h"

#include <vector>

class UMenu;
class UMenuValue;
class UPoint;
class UStringList;
struct UKeyCode;

// Reference counted like every view; GUI thread only.
class UOptionMenu: public UTextDisplay
{
public:
	DECLARE_CMCLASS (UOptionMenu, UTextDisplay)

	// The option menu's own words of the style word (the low bits are the
	// text display's).
	enum OptionStyle : int32
	{
		kNoDropDown = 0x80000,
		kCommandMenu = 0x100000,
		kTestSelectable = 0x200000,
		kMenuBreak = 0x400000,
		kPopupSelect = 0x800000,
		kRollover = 0x1000000,
		kInvisible = 0x2000000,
		kHideFirst = 0x4000000,
		kAlwaysNotify = 0x8000000,
		kUseMouseCoords = 0x10000000,
		kNoWheel = 0x20000000,
		kPopupTree = 0x40000000
	};

	// A null value gives the text display's own value.
	UOptionMenu (const URect& frame, int32 style, UValue* value, const char8* name, int32 displayWidth);
	// Wraps the menu in a new menu value (with the menu flags) of which the
	// control keeps the only reference.
	UOptionMenu (const URect& frame, int32 style, UMenu* menu, uint32 menuFlags, const char8* name,
	             int32 displayWidth);
	UOptionMenu ();
	UOptionMenu (const UOptionMenu& other);
	~UOptionMenu () override;

	CmObject* clone () override;

	// "Wheel" steps through the states; the rest goes to the text display.
	int32 handleMessage (FMessage* message) override;
	bool draw (const URect& rect) override;
	bool invalidAndRedraw (const URect& rect) override;
	// Opens the choices; always handled.
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusLost () override;
	void drawFocus (bool focused) override;
	bool setFrame (const URect& rect, bool redraw = true) override;
	void sizeToSubviews (int32 marginX, int32 marginY) override;
	void sizeToFit () override;
	bool isPlugTarget () const override { return true; }
	// Like a label's with "rollover" while the mouse is away and with
	// "transparent"; otherwise the text display's.
	UFont& getDrawFont () override;

	// The menu of the value when it is a menu value (also behind a value
	// proxy); borrowed, null otherwise.
	virtual UMenu* getMenu ();
	// Binds a new menu value over the menu, with the old value's owner and tag.
	virtual void setMenu (UMenu* menu);
	// Keys: Space opens, Home, End and the steps; false when not used.
	virtual bool handleScrollKey (const UKeyCode& key);
	// A click offered by the parent's routing; false with "rollover".
	virtual bool handleClick (const UPoint& where);

	// Pops the value's menu up at the screen point and sets the value on a
	// choice; -1 without a menu, negative when nothing was chosen.
	static int32 popupValueMenu (const UPoint& screenPoint, UValue* value, int32 menuArgument, bool noPreselect);

	// The texts of the states minimum..maximum, read with notifications off
	// (the value is always put back).
	static void collectStateTexts (UValue* value, std::vector<String>& texts);

	const URect& getPopupRect () const { return popupRect; }
	void setPopupRect (const URect& rect) { popupRect = rect; }
	bool isPressed () const { return (viewFlags & kHighlighted) != 0; }

protected:
	// The value's text, or with "commandmenu" the menu's title (else the name).
	void getShownText (String& text);
	void openChoices ();
	void openMenuValue (UMenuValue* menuValue, const UPoint& where);
	void openStateMenu (const UPoint& where);
	void openList (const UPoint& where);
	// The list of the list pop-up with the current row selected; ids gets
	// the items' ids of a menu value in id mode. The caller owns the list.
	UStringList* createPopupList (std::vector<int32>& ids);
	void openTree (const UPoint& where);
	void drawArrowArea (UDrawPort& port);
	void drawOptionBackground (UDrawPort& port);
	// 12, or 7 with "led".
	int32 arrowWidth () const;
	void stepBy (int32 direction);

	URect popupRect;

private:
	// Left-justified; with a title focusable and fitted to it.
	void finishConstruction ();
};

// Reference counted like every view; GUI thread only.
class UOptionToggle: public UTextDisplay
{
public:
	DECLARE_CMCLASS (UOptionToggle, UTextDisplay)

	enum ToggleStyle : int32
	{
		kDecrement = 0x80000
	};

	// Without a value the toggle flips a private 0/1 value.
	UOptionToggle (const URect& frame, int32 style, UValue* value, const char8* name, int32 displayWidth);
	UOptionToggle ();
	UOptionToggle (const UOptionToggle& other);
	~UOptionToggle () override;

	CmObject* clone () override;
	// One step forward (backward with "decrement"), wrapping at the ends.
	bool mouseDown (const UPoint& where) override;
	bool isPlugTarget () const override { return true; }
};
