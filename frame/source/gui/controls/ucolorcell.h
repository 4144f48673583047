#pragma once
// UColorCell: a control showing the colour of a colour value, with optional
// selection ring, sunken border, outline and rounded corners; a click asks the
// value's owner to let the user change the colour. UColorCellArray: the 33
// predefined colours in two rows, a click sets an integer value to the index.

#include "gui/app/ucontrol.h"
#include "gui/draw/ucolor.h"

// Reference counted like every view; GUI thread only.
class UColorCell: public UControl
{
public:
	DECLARE_CMCLASS (UColorCell, UControl)

	enum CellStyle : int32
	{
		kBorder = 0x02,
		kOutline = 0x04,
		kSelection = 0x08,
		kDoubleClick = 0x20,
		kClickThrough = 0x40,
		kHideInactive = 0x80
	};

	// A new colour value of which the cell keeps the only reference.
	UColorCell (const URect& frame, const UColor& colour, int32 style, int32 radius);
	// The value should be a UColorValue; the cell adds its own reference.
	UColorCell (const URect& frame, UValue* value, int32 style, int32 radius);
	UColorCell ();
	UColorCell (const UColorCell& other);

	// "Wheel" is swallowed; the value does not change.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool draw (const URect& rect) override;
	// Sends "ColorCell Selected" to the value's owner at once; always true.
	bool mouseDown (const UPoint& where) override;
	bool canJoinGroup () override { return false; }

	// Without edit notification.
	void setColor (const UColor& colour);
	void setSelected (bool state);
	bool isSelected () const { return selected; }
	int32 getRadius () const { return radius; }

	// The ring colour behind the selection, read from "dialogback" at start-up.
	static UColor& selectionBackground ();

protected:
	bool selected = false;
	int32 radius = 0;

private:
	void initCell (int32 cellStyle);
};

// Reference counted like every view; GUI thread only.
class UColorCellArray: public UControl
{
public:
	DECLARE_CMCLASS (UColorCellArray, UControl)

	// A null value gives a new integer value 0..100.
	UColorCellArray (const URect& frame, UValue* value);
	UColorCellArray ();
	UColorCellArray (const UColorCellArray& other);

	CmObject* clone () override;
	// Sets the clicked slot's index as a user edit; always true.
	bool mouseDown (const UPoint& where) override;
	bool canJoinGroup () override { return false; }

	int32 getCellWidth () const { return cellWidth; }

protected:
	int32 cellWidth = 0;
};
