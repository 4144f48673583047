#pragma once
// UComboBox: a text field with a drop-down arrow that offers texts to choose
// from: the menu of a menu value, or the entries of a list value.

#include "gui/app/ucontrol.h"

class UFont;
class UIViewElement;
class IController;
class UTextDisplay;

// The text control and the arrow are subviews; the combo box holds one
// reference on its menu value. It takes no focus itself: its text control
// does. Reference counted like every view; GUI thread only.
class UComboBox: public UControl
{
public:
	DECLARE_CMCLASS (UComboBox, UControl)

	enum Flags : uint32
	{
		kUpdateTargetOnSelect = 0x1  // cleared by the style word "noTargetUpdateOnSelect"
	};
	static constexpr int32 kArrowWidth = 13;
	static constexpr int32 kArrowTag = 100;

	// The text control is a UTextEdit over value (a new string value for
	// null) with style; textStyle is not used by the text edit of this
	// framework, options is its field width (0: all of it).
	UComboBox (const URect& frame, int32 style, UValue* value, UValue* menuValue, int32 textStyle, int32 options);
	// The given text control (the caller's reference is taken over).
	UComboBox (const URect& frame, UValue* value, UValue* menuValue, UTextDisplay* edit);
	UComboBox (const UComboBox& other);
	~UComboBox () override;
	CmObject* clone () override;

	// The arrow's value (tag 100) turned on opens the choices.
	void objectChanged (CmObject* object, int32 message) override;
	// Down Arrow, with any modifiers, opens the choices.
	bool onKeyDown (const UKeyCode& key) override;
	// The text control takes the focus.
	void focusGained () override;

	virtual void setFont (const UFont& font);

	// Drops the current text control; the new one (reference taken over)
	// fills all but the arrow.
	void setEdit (UTextDisplay* newEdit);
	UTextDisplay* getEdit () const { return edit; }
	// Null allowed.
	void setMenuValue (UValue* newMenuValue);
	UValue* getMenuValue () const { return menuValue; }
	void setJustification (int32 justification);
	uint32 getFlags () const { return flags; }
	void setFlags (uint32 newFlags) { flags = newFlags; }
	int32 getListHeight () const { return listHeight; }

	// The chosen index, -1 when nothing was chosen or there is no menu value.
	int32 popup ();
	// The list value's entries as a temporary menu.
	int32 popupListAsMenu ();

	// The view builder's creator for the control class "combobox".
	static UView* createFromDescription (UIViewElement* element, IController* controller);

protected:
	int32 popupList ();
	// The list value's entry at index becomes the value and its text the
	// combo box's text; without kUpdateTargetOnSelect the text's owner is
	// not told.
	void choose (UValue* list, int32 index);
	// Shows the list in a popup below the combo box; the chosen row or -1.
	// Overridden by tests that script the choice.
	virtual int32 runList (UView* list, const UPoint& where);

private:
	void initButton ();

	UValue* menuValue = nullptr;
	UTextDisplay* edit = nullptr;  // a subview
	int32 listHeight = 100;
	uint32 flags = 0;
	UComboBox* copiedFrom = nullptr;  // held: the shared arrow reports to it
};
