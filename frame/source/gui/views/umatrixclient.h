#pragma once
// UMatrixClient: the cell view inside a table view. Draws the rows, grid
// lines, selection and focus cell; turns clicks, drags and keys into
// selection changes, focus moves and calls of the table's definition; hosts
// at most one in-place edit control and feeds type-ahead.

#include "gui/app/uview.h"
#include "gui/controls/ukeyselector.h"
#include "gui/draw/ucolor.h"

class FMessage;
class UMatrixDef;
class UMatrixView;

// Lives and dies with its table (the owner, not counted). GUI thread only.
class UMatrixClient: public UView, public UKeySelectorClient
{
public:
	DECLARE_CMCLASS (UMatrixClient, UView)

	enum Colors : int32
	{
		kBackColor = 0,
		kTextColor = 1,
		kSelectColor = 2,
		kSelectTextColor = 3,
		kSortedTextColor = 4,
		kLineColor1 = 5,
		kLineColor2 = 6,
		kFocusColor = 7,
		kFocusColorAlt = 8,
		kFocusColorInactive = 9,
		kStripedRowColor = 10,
		kNumColors = 11
	};

	UMatrixClient (const URect& frame, UMatrixView* owner, bool keySelection);
	UMatrixClient ();
	UMatrixClient (const UMatrixClient& other);
	~UMatrixClient () override;

	// An edit control's report posts "ResetEditControl"; a column list's
	// change closes the edit control and redraws.
	void objectChanged (CmObject* changed, int32 message) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	bool onKeyDown (const UKeyCode& key) override;
	void focusGained () override;
	void focusLost () override;
	bool removeView (UView* view) override;
	// Closes the edit control unless the table keeps it ("keepeditcontrol").
	bool removedFromWindow (UView* parentView) override;
	bool attachedToWindow (UView* parentView) override;
	// With the table's drag-and-drop style only: the definition decides on
	// the cell under the point (-1, -1 off the cells).
	bool onDragEnter (const UPoint& where, UDragPack* pack) override;
	bool onDragInside (const UPoint& where, UDragPack* pack) override;
	int32 onDrop (const UPoint& where, UDragPack* pack) override;

	virtual bool handleScrollKey (const UKeyCode& key);
	// False when the table has no rows or the point hits no cell (column,
	// row and rect are then 0).
	virtual bool hitTest (const UPoint& where, int32& column, int32& row, URect& cellRect);
	virtual void invalidateRow (int32 row);

	// UKeySelectorClient
	bool getStartItem (int32& index, int32& context, String& text) override;
	bool getNextItem (int32& index, int32 context, String& text) override;
	void selectItem (int32 index, int32 context) override;

	// Takes over the caller's reference to control; null only removes the
	// current one.
	void setEditControl (UView* control, bool takeFocus, bool releaseFocus);
	UView* getEditControl () const { return editControl; }
	bool isEditing () const { return editing; }
	bool getCellRect (int32 visibleColumn, int32 row, URect& rect);
	const UColor& getColor (int32 index) const;
	void setColor (int32 index, const UColor& color);
	const UColor& getTextColor (bool selected, bool sorted) const;
	void bringCellIntoView (int32 column, int32 row);
	void rememberFocusPosition ();
	UKeySelector* getKeySelector () const { return keySelector; }

	int32 getFocusColumn () const { return focusColumn; }
	void setFocusColumn (int32 column) { focusColumn = column; }
	int32 getFocusRow () const { return focusRow; }
	void setFocusRow (int32 row) { focusRow = row; }
	int32 getAnchorRow () const { return anchorRow; }
	void setAnchorRow (int32 row) { anchorRow = row; }
	UMatrixView* getOwner () const { return owner; }

protected:
	// The live input of the drag-select loop; tests replace these.
	virtual uint16 liveMouseButtons ();
	virtual bool readMousePosition (UPoint& where);
	virtual bool pumpEvents ();

private:
	UMatrixDef* getDefinition () const;
	int32 clampedFocusRow () const;
	void loadColors ();
	// The selection follows the mouse; answers the row where it ended.
	int32 dragSelect (int32 row, bool shift, bool keep);
	bool navigate (const UKeyCode& key);
	// One step of the focus cell by key (Tab wrapping rows); false when it
	// cannot move.
	bool stepCell (uint8 key, bool back, int32& position, int32& row);
	// Steps until the definition opens an editor on the cell.
	void moveToEditableCell (uint8 key, bool back, bool selectRows);
	int32 pageRows ();
	int32 topVisibleRow ();
	void setFocusCell (int32 column, int32 row);
	bool leaveTable ();
	void selectRange (int32 from, int32 to);
	void selectOnly (int32 row);

	UMatrixView* owner = nullptr;
	UView* editControl = nullptr;
	UKeySelector* keySelector = nullptr;
	bool dropAccepted = false;
	bool editing = false;
	int32 focusColumn = -1;
	int32 focusRow = -1;
	int32 anchorRow = -1;
	UColor colors[kNumColors];
};
