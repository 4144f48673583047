#pragma once
// UMatrixValue lets a plug-in show a table without building views: a table
// view shows the value's definition (UPlugMatrixDef), which asks the plug-in
// (IPlugMatrix) for every cell by column (UPlugColDef) and writes edits back;
// the plug-in steers rows and selection through IPlugMatrixHost.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/app/uvalue.h"
#include "gui/views/umatrixview.h"

class UStringValue;

class UMatrixValue;

// The plug-in's cells. Each operation answers 0 on success.
class IPlugMatrix: public FUnknown
{
public:
	// The text stays owned by the plug-in.
	virtual tresult getCellText (int32 row, const char8* column, const char16** text) = 0;
	virtual tresult setCellText (int32 row, const char8* column, const char16* text) = 0;
	virtual tresult getCellFlag (int32 row, const char8* column, bool* flag) = 0;
	virtual tresult setCellFlag (int32 row, const char8* column, bool flag) = 0;
};

// The value as the plug-in steers it. "The view" is the table view attached
// to the definition; without one the operations fall back as stated.
class IPlugMatrixHost: public FUnknown
{
public:
	// Keeps a reference on the new matrix, releasing the old one.
	virtual tresult setMatrix (IPlugMatrix* matrix) = 0;
	// The current count only redraws all rows.
	virtual tresult setRowCount (int32 count) = 0;
	// -1: all rows; other rows outside the table are ignored.
	virtual tresult redrawRow (int32 row) = 0;
	// -1: all rows.
	virtual tresult selectRow (int32 row) = 0;
	virtual tresult deselectRow (int32 row) = 0;
	virtual int32 getRowCount () = 0;
	// False without a view.
	virtual bool isRowSelected (int32 row) = 0;
	// -1 without a view or selection.
	virtual int32 getSelectedRow () = 0;
	// A column name no column has scrolls to column 0.
	virtual tresult scrollToCell (const char8* column, int32 row) = 0;

	static const FUID iid;
};

// One column: its name for the plug-in, its type and edit flags, its text
// style and, for icon columns, an icon (a bitmap, counted, may be null).
class UPlugColDef: public CmObject
{
public:
	DECLARE_CMCLASS (UPlugColDef, CmObject)

	// Column types, the low 16 bits of the flags.
	enum Type : int32
	{
		kText = 1,
		kRowNumber = 2,
		kCheckBox = 4,
		kMark = 8,
		kIcon = 16
	};
	enum Flags : int32
	{
		kTypeMask = 0xFFFF,
		kEditable = 0x10000,
		kDoubleClickEdit = 0x20000
	};

	// Takes a reference on icon.
	UPlugColDef (const char8* name, int32 flags, int32 textStyle, FUnknown* icon);
	~UPlugColDef () override;
	// All four fields, one more reference on the icon.
	CmObject* clone () override;

	const char8* getName () const { return name.text8 (); }
	int32 getFlags () const { return flags; }
	int32 getType () const { return flags & kTypeMask; }
	int32 getTextStyle () const { return textStyle; }
	// Borrowed.
	FUnknown* getIcon () const { return icon; }

private:
	FString name;
	int32 flags;
	int32 textStyle;
	FUnknown* icon;
};

// The table definition behind a matrix value. Owns its columns and holds a
// reference on the plug-in's matrix; its value is not counted.
class UPlugMatrixDef: public UMatrixDef
{
public:
	DECLARE_CMCLASS (UPlugMatrixDef, UMatrixDef)

	explicit UPlugMatrixDef (UMatrixValue* value);
	~UPlugMatrixDef () override;
	// The same matrix and value, cloned columns, the same row count; no view.
	CmObject* clone () override;

	// The in-place edit's text value: its text goes to the plug-in.
	void objectChanged (CmObject* changed, int32 message) override;
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	bool editCell (const URect& rect, int32 column, int32 row, bool byKeyboard) override;
	// Stores row as the value's integer, bypassing the view, and reports an
	// edit of the value.
	bool selectRow (int32 row) override;
	// The view then gets the definition's row count.
	void setMatrixView (UMatrixView* view) override;

	void setMatrix (IPlugMatrix* matrix);
	// Borrowed.
	IPlugMatrix* getMatrix () const { return matrix; }
	// The view's, when there is one, and the definition's own.
	void setRowCount (int32 count);
	// The view's, or the definition's own without a view.
	int32 getRowCount () const;
	void addColumn (const char8* name, int32 flags, int32 textStyle, FUnknown* icon);
	void removeAllColumns ();
	// The first column of exactly this name; -1 when none.
	int32 findColumn (const char8* name) const;
	int32 countColumns () const { return columns.getCount (); }
	// Null out of range.
	UPlugColDef* getColumn (int32 index) const;
	// The cell of the last in-place edit and its text value (borrowed; null
	// before the first edit).
	int32 getEditColumn () const { return editColumn; }
	int32 getEditRow () const { return editRow; }
	UStringValue* getEditValue () const { return editValue; }

private:
	friend class UMatrixValue;

	IPlugMatrix* matrix;
	UMatrixValue* value;  // null once that value is gone
	CmArray columns {0, 10};
	int32 rowCount;
	int32 editColumn = -1;
	int32 editRow = -1;
	UStringValue* editValue = nullptr;

	UPlugMatrixDef (const UPlugMatrixDef& other);
	// On a double-click column, whether the current click is a double click.
	static bool clickAllowed (UPlugColDef* column);
	// An in-place text edit of the cell, whose value's changes come here.
	void openEdit (const URect& rect, const char16* text, int32 column, int32 row, int32 textStyle);
};

// An integer value whose integer is the selected row of the table view
// showing its definition. What it reports comes from that view (or the
// definition's row count), never from its stored integer fields. Owns its
// definition; GUI thread only.
class UMatrixValue: public UIntValue, public IPlugMatrixHost
{
public:
	DECLARE_CMCLASS (UMatrixValue, UValue)

	UMatrixValue ();
	// Shares the definition.
	UMatrixValue (const UMatrixValue& other);
	~UMatrixValue () override;
	CmObject* clone () override;

	// IPlugMatrixHost, then what a value answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }

	// The view selects row; nothing without a view.
	void setIntValue (int32 row) override;
	// The view's first selected row; 0 without a view.
	int32 getIntValue () override;
	int32 getMinValue () override { return 0; }
	void setMinValue (int32) override {}
	// Row count - 1.
	int32 getMaxValue () override;
	// The view's row count becomes max + 1; nothing without a view.
	void setMaxValue (int32 max) override;
	// A change of state redraws the whole table.
	void setEnabled (bool on) override;

	// IPlugMatrixHost
	tresult setMatrix (IPlugMatrix* matrix) override;
	tresult setRowCount (int32 count) override;
	tresult redrawRow (int32 row) override;
	tresult selectRow (int32 row) override;
	tresult deselectRow (int32 row) override;
	int32 getRowCount () override;
	bool isRowSelected (int32 row) override;
	int32 getSelectedRow () override;
	tresult scrollToCell (const char8* column, int32 row) override;

	// The plug-in's text; null without a matrix or when it fails.
	const char16* getCellText (int32 row, const char8* column);
	tresult setCellText (int32 row, const char8* column, const char16* text);
	tresult setCellFlag (int32 row, const char8* column, bool flag);

	// Borrowed.
	UPlugMatrixDef* getDefinition () const { return definition; }

private:
	UPlugMatrixDef* definition;

	UMatrixView* view () const { return definition ? definition->getMatrixView () : nullptr; }
};
