#pragma once
// UOptionPopup: an option menu whose choices appear in a popup of its own
// making. UColorSetPopup: such a control for the colours of a colour set,
// with a strip of colour cells (UColorSetStripView) to pick from.

#include "gui/controls/uoptionmenu.h"
#include "gui/dialogs/utrackingpopup.h"
#include "gui/draw/ucolor.h"

class UColorSet;

// Reference counted like every view; GUI thread only.
class UOptionPopup: public UOptionMenu
{
public:
	DECLARE_CMCLASS (UOptionPopup, UOptionMenu)

	UOptionPopup (const URect& frame, int32 style, UValue* value, const char8* name, int32 options);
	UOptionPopup ();
	UOptionPopup (const UOptionPopup& other);

	bool invalidAndRedraw (const URect& rect) override;
	// openPopup while the value is enabled; otherwise true and nothing.
	bool mouseDown (const UPoint& where) override;

	virtual bool openPopup () = 0;
};

// Its value is -1 for the default colour or an entry of the colour set.
class UColorSetPopup: public UOptionPopup
{
public:
	DECLARE_CMCLASS (UColorSetPopup, UOptionPopup)

	enum ColorSetStyle : uint32
	{
		kEmptyForDefault = 0x2000000,
		kEmptyWhileDisabled = 0x4000000,
		kNoPopup = 0x8000000,
		kArrow = 0x10000000,
		kWheelNeedsModifier = 0x40000000,
		kClickNeedsModifier = 0x80000000
	};

	static constexpr int32 kCellWidth = 22;
	static constexpr int32 kMinCellHeight = 20;
	static constexpr int32 kMaxCellHeight = 60;

	// Adds a reference to the colour set when given.
	UColorSetPopup (UColorSet* colorSet, const URect& frame, int32 style, UValue* value);
	UColorSetPopup ();
	UColorSetPopup (const UColorSetPopup& other);
	~UColorSetPopup () override;

	// With "wheel needs modifier", an unmodified "Wheel" is not handled.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool draw (const URect& rect) override;
	// False without a modifier key under "click needs modifier".
	bool mouseDown (const UPoint& where) override;
	// The strip beside the control; a chosen cell is set as a user edit.
	bool openPopup () override;

	const UColor& getDefaultColor () const;
	void setDefaultIndex (int32 index);
	void setDefaultColor (const UColor& color);
	UColorSet* getColorSet () const { return colorSet; }

	// Shows a strip with names at the screen point with the cell highlighted;
	// answers the chosen cell - 1, or index when nothing was picked.
	static int32 popupColorSet (UColorSet* colorSet, UColor color, const UPoint& point, UView* owner, int32 index,
	                            int32 cellWidth, int32 cellHeight);

private:
	static int32 runStrip (UColorSet* colorSet, const UColor& color, const UPoint& point, UView* owner,
	                       int32 current, int32 cellWidth, int32 cellHeight, bool& chosen);
	static bool modifierHeld ();

	UColorSet* colorSet = nullptr;
	int32 defaultIndex = -1;
	UColor defaultColor;
};

// The strip of colour cells: cell 0 the default colour, cell k entry k - 1,
// with the name of the highlighted colour below. Answers UView's class names.
class UColorSetStripView: public UView, public UPopupTrackingClient
{
public:
	// The colour set is not held; the owner is, by the popup client.
	UColorSetStripView (int32 cellWidth, int32 cellHeight, UColorSet* colorSet, UColor color, UView* owner,
	                    bool showNames);

	bool draw (const URect& rect) override;

	// A cell of the cells' area, within 0 .. count - 1; row 0.
	bool hitTest (const UPoint& where, int32& row, int32& column) override;
	void setHighlight (int32 row, int32 column, bool on) override;
	bool getSelection (int32& row, int32& column) override;

	void setHighlight (int32 cell);
	int32 getHighlight () const { return highlight; }
	int32 getCellCount () const;
	const URect& getCellsRect () const { return cellsRect; }
	const URect& getNameRect () const { return nameRect; }

private:
	const UColor& cellColor (int32 cell) const;

	UColorSet* colorSet;
	UColor color;
	int32 highlight = -1;
	URect cellsRect;
	URect nameRect;
};
