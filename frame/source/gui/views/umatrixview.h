#pragma once
// UMatrixDef, the data source of a table, and UMatrixView, the table view
// that shows it: rows that can be selected, cells drawn and edited by the
// definition.

#include "gui/app/uview.h"
#include "gui/draw/ucolor.h"

#include <vector>

class UDrawDevice;
class UMatrixView;
class UStringValue;

// Supplies the cells of a table view. Holds no reference on its view; the
// view tells it when it attaches and leaves.
class UMatrixDef: public CmObject
{
public:
	DECLARE_CMCLASS (UMatrixDef, CmObject)

	UMatrixDef ();
	~UMatrixDef () override;

	// Draws the cell (column, row) into rect; true when it drew.
	virtual bool drawCell (UDrawDevice* port, const URect& rect, int32 column, int32 row);
	// The cell was clicked; true when the definition took the click.
	virtual bool editCell (const URect& rect, int32 column, int32 row, int32 flag);
	// The view selected row.
	virtual bool rowSelected (int32 row);
	// Not counted; null leaves.
	virtual void setMatrixView (UMatrixView* view);

	UMatrixView* getMatrixView () const { return matrixView; }

protected:
	UMatrixView* matrixView;
};

// Least version: the table view of "Tables and string lists" (columns, drawing, mouse and keys).
// Reference counted like every view; GUI thread only. Holds a reference on
// its definition.
class UMatrixView: public UView
{
public:
	DECLARE_CMCLASS (UMatrixView, UView)

	// Colour table entries.
	enum Colors : int32
	{
		kSelectedRowColor = 3,
		kRowColor = 4,
		kNumColors = 5
	};

	UMatrixView (const URect& frame, UMatrixDef* definition);
	~UMatrixView () override;

	UMatrixDef* getDefinition () const { return definition; }

	// A new count drops the selection of rows that go.
	virtual void setRowCount (int32 count);
	virtual int32 getRowCount () const { return rowCount; }
	// False outside the table.
	virtual bool isRowSelected (int32 row) const;
	// Rows outside the table are ignored.
	virtual void selectRow (int32 row);
	virtual void deselectRow (int32 row);
	virtual void selectAll ();
	virtual void selectNone ();
	// -1 when none.
	virtual int32 getFirstSelectedRow () const;
	// Scrolls the cell into sight.
	virtual void makeCellVisible (int32 column, int32 row);
	// -1: every row.
	virtual void redrawRow (int32 row);
	// Starts an in-place edit of text in rect for the cell being clicked: a
	// text value whose edits go to listener (its owner).
	virtual void editText (const URect& rect, const char16* text, CmObject* listener, int32 textStyle);
	int32 getEditColumn () const { return editColumn; }
	int32 getEditRow () const { return editRow; }
	// The text value of the edit in progress; null when none. Borrowed.
	UStringValue* getEditValue () const { return editValue; }

	const UColor& getColor (int32 index) const;

	// A click on the cell: the definition is offered the click first (its
	// editCell), as the view's mouse handling does.
	bool cellClicked (int32 column, int32 row, const URect& rect);

private:
	UMatrixDef* definition;
	int32 rowCount = 0;
	std::vector<bool> selected;
	int32 clickedColumn = -1;
	int32 clickedRow = -1;
	int32 editColumn = -1;
	int32 editRow = -1;
	UStringValue* editValue = nullptr;
	UColor colors[kNumColors];

	void endEdit ();
};
