#pragma once
// UListBox: the list control of view descriptions. Shows its value's
// choices as rows of a table and writes a picked row back into the value.

#include "gui/app/ucontrol.h"
#include "gui/views/umatrixview.h"

class UListBox;

// Reads rows from the list box's value and writes picks into it. Row r
// stands for the value number minimum + r.
class UListBoxDef: public UMatrixDef
{
public:
	explicit UListBoxDef (UListBox* listBox);
	~UListBoxDef () override;

	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	bool selectRow (int32 row) override;
	bool getRowText (int32 row, String& text) override;

protected:
	UListBox* listBox;  // not referenced: the list box owns the table
};

// Reference counted like every view; GUI thread only. The table view is its
// first subview and fills it.
class UListBox: public UControl
{
public:
	DECLARE_CMCLASS (UListBox, UControl)

	// style is the table's style word; a title names the one column.
	UListBox (const URect& rect, int32 style, const char16* title, UValue* value);
	UListBox (const UListBox& other);
	~UListBox () override;

	void objectChanged (CmObject* changed, int32 message) override;
	CmObject* clone () override;

	UMatrixView* getTable () const;
	// Row count, selection (with syncSelection) and column width from the value.
	void updateList (bool syncSelection);
	bool isSelecting () const { return selecting; }

protected:
	friend class UListBoxDef;
	bool selecting = false;
	bool updating = false;  // the list box itself changes the table

	void syncTable (UMatrixView* table, UValue* value, bool syncSelection);
};
