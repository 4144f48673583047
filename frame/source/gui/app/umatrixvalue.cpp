/*
 * Connects a table view to cells that a plug-in supplies, so the table needs no view code of the
 * plug-in's own. The view calls the definition to draw, edit and select; the definition finds the
 * column by index and passes its name with the row to the plug-in's matrix. An edited text comes
 * back through objectChanged, a toggled flag directly from editCell. In the other direction the
 * plug-in steers the value, which forwards to the view attached to the definition and falls back
 * when there is none. Value, copies and view share one reference-counted definition, whose pointer
 * back to the value is not counted.
 */
#include "gui/app/umatrixvalue.h"

#include "gui/controls/utextedit.h"
#include "gui/views/umatrixclient.h"

#include "base/fclassregistry.h"
#include "gui/app/uctrler.h"
#include "gui/app/utextvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <cstdio>
#include <new>

namespace {

constexpr uint8 kMatrixValueClassID[16] = {0xB4, 0xE7, 0xB3, 0xC1, 0xC5, 0x72, 0x60, 0x4C,
                                           0x8E, 0xD7, 0x01, 0xE1, 0xDA, 0x03, 0x9A, 0xB6};

// Scheme colour of everything a disabled table draws.
constexpr int32 kDisabledColor = 14;
// Scheme colour inside a check box; predefined colours of its frame and mark.
constexpr int32 kCheckBoxFill = 28;
constexpr int32 kCheckBoxFrame = 7;
constexpr int32 kCheckBoxMark = 18;
constexpr int32 kCheckBoxSize = 13;
// The second drawing code of cell texts.
constexpr int32 kCellTextInset = 3;

FUnknown* createMatrixValue ()
{
	// UMatrixValue inherits FUnknown twice, through IValue and through IPlugMatrixHost, so the
	// cast has to name one path. A failed allocation gives null.
	UMatrixValue* value = new (std::nothrow) UMatrixValue;
	return value ? static_cast<IValue*> (value) : nullptr;
}

} // namespace

// constinit makes this a compile-time constant, so static initialisers in other files can already
// use it.
constinit const FUID IPlugMatrixHost::iid (0x27394E7F, 0x5D124630, 0x9A0A04BB, 0xC58F9AAF);

// The column and definition classes have neither create function nor class ID here; of the three
// only UMatrixValue has both.
MetaClass UPlugColDef::metaClass ("UPlugColDef", nullptr, nullptr, &CmObject::metaClass);
MetaClass UPlugMatrixDef::metaClass ("UPlugMatrixDef", nullptr, nullptr, &UMatrixDef::metaClass);
MetaClass UMatrixValue::metaClass ("UMatrixValue", &createMatrixValue, kMatrixValueClassID, &UValue::metaClass);

//------------------------------------------------------------------------
// UPlugColDef
//------------------------------------------------------------------------

UPlugColDef::UPlugColDef (const char8* name, int32 flags, int32 textStyle, FUnknown* icon)
: name (name)
, flags (flags)
, textStyle (textStyle)
, icon (icon)
{
	if (icon)
		icon->addRef ();
}

UPlugColDef::~UPlugColDef ()
{
	if (icon)
		icon->release ();
}

CmObject* UPlugColDef::clone ()
{
	return new (std::nothrow) UPlugColDef (name.text8 (), flags, textStyle, icon);
}

//------------------------------------------------------------------------
// UPlugMatrixDef
//------------------------------------------------------------------------

UPlugMatrixDef::UPlugMatrixDef (UMatrixValue* value) : matrix (nullptr), value (value), rowCount (0)
{
	// The array owns its columns: an added column passes its reference to the array, which gives
	// it up on removal. Where add fails, the caller still holds the reference and must release it.
	columns.ownership = 1;
}

// The copy starts without a view and without an edit: editValue, editColumn and editRow keep their
// defaults. Columns are cloned, so changing the copy's columns leaves the original's alone, while
// the matrix is shared with one more reference.
UPlugMatrixDef::UPlugMatrixDef (const UPlugMatrixDef& other)
: UMatrixDef ()
, matrix (other.matrix)
, value (other.value)
, rowCount (other.rowCount)
{
	columns.ownership = 1;
	if (matrix)
		matrix->addRef ();
	for (int32 i = 0; i < other.columns.getCount (); i++)
		if (CmObject* column = other.columns.at (i)->clone ())
			if (!columns.add (column))
				column->release ();
}

UPlugMatrixDef::~UPlugMatrixDef ()
{
	// The text control holds its own reference and can outlive this object. Clearing the owner
	// first keeps a later text change from being reported to a destroyed definition.
	if (editValue)
	{
		editValue->setOwner (nullptr, 0, false);
		editValue->release ();
	}
	if (matrix)
		matrix->release ();
	columns.removeAll ();
}

CmObject* UPlugMatrixDef::clone ()
{
	return new (std::nothrow) UPlugMatrixDef (*this);
}

void UPlugMatrixDef::setMatrix (IPlugMatrix* newMatrix)
{
	// The new matrix is counted before the old one is released. Setting the same matrix again
	// would otherwise drop what may be its last reference before taking the new one.
	if (newMatrix)
		newMatrix->addRef ();
	if (matrix)
		matrix->release ();
	matrix = newMatrix;
}

// A count set while no view was attached takes effect here: after setRowCount (50), the next view
// attached starts with 50 rows. A null view only detaches.
void UPlugMatrixDef::setMatrixView (UMatrixView* view)
{
	UMatrixDef::setMatrixView (view);
	if (view)
		view->setRowCount (rowCount);
}

void UPlugMatrixDef::setRowCount (int32 count)
{
	if (matrixView)
		matrixView->setRowCount (count);
	// Kept even when a view took the count, because it is the answer once the view is gone and the
	// starting count of the next one.
	rowCount = count;
}

int32 UPlugMatrixDef::getRowCount () const
{
	return matrixView ? matrixView->getRowCount () : rowCount;
}

void UPlugMatrixDef::addColumn (const char8* name, int32 flags, int32 textStyle, FUnknown* icon)
{
	UPlugColDef* column = new (std::nothrow) UPlugColDef (name, flags, textStyle, icon);
	if (column && !columns.add (column))
		column->release ();
}

void UPlugMatrixDef::removeAllColumns ()
{
	columns.removeAll ();
}

int32 UPlugMatrixDef::findColumn (const char8* name) const
{
	if (!name)
		return -1;
	for (int32 i = 0; i < columns.getCount (); i++)
		if (ConstString (getColumn (i)->getName ()).compare (ConstString (name), kCaseSensitive) == 0)
			return i;
	return -1;
}

UPlugColDef* UPlugMatrixDef::getColumn (int32 index) const
{
	if (index < 0 || index >= columns.getCount ())
		return nullptr;
	return static_cast<UPlugColDef*> (columns.at (index));
}

// Flags 0x10001 describe an editable text column that any click opens; 0x30001 adds
// kDoubleClickEdit, and then the controller must report a double click. Without a controller such
// a column refuses.
bool UPlugMatrixDef::clickAllowed (UPlugColDef* column)
{
	if (!(column->getFlags () & UPlugColDef::kDoubleClickEdit))
		return true;
	return gController && gController->isDoubleClick ();
}

bool UPlugMatrixDef::drawCell (UDrawDevice& portRef, const URect& rect, int32 column, int32 row)
{
	UDrawDevice* port = &portRef;
	UPlugColDef* col = getColumn (column);
	if (!matrix || !matrixView || !col || !value)
		return false;
	UScheme* scheme = matrixView->getScheme ();
	bool enabled = static_cast<IValue*> (value)->isEnabled ();
	if (!enabled && scheme)
	{
		// Works on a copy of the port's font with the disabled colour and sets it back into the
		// port, so both text branches below draw greyed without checking the state again.
		UFont font (port->getFont ());
		font.setColor (scheme->getStandardColor (kDisabledColor));
		port->setFont (font);
	}

	switch (col->getType ())
	{
		case UPlugColDef::kText:
		{
			const char16* text = nullptr;
			if (matrix->getCellText (row, col->getName (), &text) != kResultOk || !text)
				return false;
			port->drawStringInRect (text, rect, col->getTextStyle (), kCellTextInset);
			return true;
		}
		// Drawn without asking the plug-in. Rows count from 0, so row 0 shows 1.
		case UPlugColDef::kRowNumber:
		{
			char8 number[16];
			std::snprintf (number, sizeof number, "%d", row + 1);
			String text (number);
			text.makeWide ();
			port->drawStringInRect (text.text16 (), rect, col->getTextStyle (), kCellTextInset);
			return false;
		}
		default: break;
	}

	// Text and row number columns have returned by now; the remaining types all draw from a single
	// flag. When the plug-in fails to deliver it, nothing is drawn.
	bool flag = false;
	if (matrix->getCellFlag (row, col->getName (), &flag) != kResultOk)
		return false;
	switch (col->getType ())
	{
		case UPlugColDef::kCheckBox:
			if (!scheme)
				break;
			scheme->drawCrossBox (port, rect, 0, UColor (kCheckBoxFrame), scheme->getStandardColor (kCheckBoxFill),
			                      UColor (kCheckBoxFrame), kCheckBoxSize);
			// The box above is drawn for either state, so a cleared flag shows as an empty box
			// rather than an empty cell.
			if (flag)
				scheme->drawCheckMark (port, rect,
				                       enabled ? UColor (kCheckBoxMark) : scheme->getStandardColor (kDisabledColor));
			break;
		case UPlugColDef::kMark:
			if (!flag || !scheme)
				break;
			if (enabled)
				scheme->drawCheckMark (port, rect,
				                       getColor (matrixView->isRowSelected (row) ? UMatrixClient::kSelectTextColor
				                                                                : UMatrixClient::kSortedTextColor));
			else
				scheme->drawCheckMark (port, rect, scheme->getStandardColor (kDisabledColor));
			break;
		case UPlugColDef::kIcon:
		{
			// The icon arrives as a plain FUnknown, so its class is checked before the cast to
			// UBitmap. A null icon or another class leaves the cell empty.
			CmObject* icon = castToCmObject (col->getIcon ());
			if (!flag || !icon || !icon->isKindOf ("UBitmap"))
				break;
			auto* bitmap = static_cast<UBitmap*> (icon);
			// Centres the bitmap, halving each size separately with integer division. A cell with
			// left 100 and width 51 and a bitmap 17 wide give 100 + (25 - 8) = 117. A bitmap
			// larger than the cell gets a negative offset and starts before the cell's edge.
			int32 x = rect.rect.left + (rect.rect.getWidth () / 2 - bitmap->getWidth () / 2);
			int32 y = rect.rect.top + (rect.rect.getHeight () / 2 - bitmap->getHeight () / 2);
			port->drawBitmap (bitmap, UPoint (x, y), 0);
			break;
		}
		default: break;
	}
	return true;
}

bool UPlugMatrixDef::editCell (const URect& rect, int32 column, int32 row, bool /*byKeyboard*/)
{
	UPlugColDef* col = getColumn (column);
	if (!value || !static_cast<IValue*> (value)->isEnabled () || !matrix || !col
	    || !(col->getFlags () & UPlugColDef::kEditable))
		return false;
	switch (col->getType ())
	{
		case UPlugColDef::kText:
		{
			const char16* text = nullptr;
			if (matrix->getCellText (row, col->getName (), &text) != kResultOk || !text)
				return false;
			if (!clickAllowed (col))
				return false;
			if (matrixView)
				openEdit (rect, text, column, row, col->getTextStyle ());
			return true;
		}
		case UPlugColDef::kRowNumber: return false;
		// Check boxes, marks and icons are edited by inverting their flag, with no control opened.
		// The present state is read from the plug-in each time, as the definition stores no cell
		// contents.
		default:
		{
			bool flag = false;
			if (matrix->getCellFlag (row, col->getName (), &flag) != kResultOk)
				return false;
			if (!clickAllowed (col))
				return false;
			// The row is redrawn only if the plug-in accepted the new flag; the click counts as
			// handled either way.
			if (matrix->setCellFlag (row, col->getName (), !flag) == kResultOk && matrixView)
				matrixView->invalidateRow (row);
			return true;
		}
	}
}

// Called when the in-place edit's value changes, since openEdit makes this object its owner. The
// cell is the one remembered in editColumn and editRow.
void UPlugMatrixDef::objectChanged (CmObject* changed, int32 /*message*/)
{
	if (!changed || !changed->isKindOf ("UStringValue") || !matrixView || !matrix)
		return;
	// The columns may have been removed or replaced since the edit began, so the index is looked
	// up again and must still name a text column.
	UPlugColDef* col = getColumn (editColumn);
	if (!col || col->getType () != UPlugColDef::kText)
		return;
	// Copied before the plug-in is called, so the redraw hits the row that was written even if
	// that call starts another edit.
	int32 row = editRow;
	String text (static_cast<UStringValue*> (changed)->getString ());
	text.makeWide ();
	if (matrix->setCellText (row, col->getName (), text.text16 ()) == kResultOk)
		matrixView->invalidateRow (row);
}

void UPlugMatrixDef::openEdit (const URect& rect, const char16* text, int32 column, int32 row, int32 textStyle)
{
	auto* edit = new (std::nothrow) UStringValue (text);
	if (!edit)
		return;
	// The previous edit's value is detached before its release, because its control may still hold
	// it. A late change would otherwise be written into the cell of the new edit.
	if (editValue)
	{
		editValue->setOwner (nullptr, 0, false);
		editValue->release ();
	}
	editValue = edit;
	// The cell is stored before the owner is set, so a change reported from then on finds the
	// right column and row.
	editColumn = column;
	editRow = row;
	editValue->setOwner (static_cast<FObject*> (this), 0, false);
	// The control takes its own reference to the value.
	auto* control = new (std::nothrow) UTextEdit (rect, 1, editValue, nullptr, 0);
	if (!control)
		return;
	control->setAlignment (textStyle);
	matrixView->setEditControl (control, true);
}

bool UPlugMatrixDef::selectRow (int32 row)
{
	if (!value)
		return true;
	// The qualified call stores the integer directly. The virtual setIntValue would send the row
	// back to the view, which is where this selection came from.
	value->UIntValue::setIntValue (row);
	value->performEdit ();
	return true;
}

//------------------------------------------------------------------------
// UMatrixValue
//------------------------------------------------------------------------

UMatrixValue::UMatrixValue () : UIntValue (0, 1), definition (new (std::nothrow) UPlugMatrixDef (this)) {}

// A copy shares definition, matrix and view with the original. The definition's value pointer
// stays on the original, so rows selected in the view are reported as edits of the original.
UMatrixValue::UMatrixValue (const UMatrixValue& other)
: UIntValue (other)
, IPlugMatrixHost ()
, definition (other.definition)
{
	if (definition)
		definition->addRef ();
}

UMatrixValue::~UMatrixValue ()
{
	// A view may keep the shared definition alive longer than this value.
	if (definition && definition->value == this)
		definition->value = nullptr;
	// Only drops this value's reference; copies or a view can keep the definition in use. The
	// pointer test above holds just for the value that created the definition, so a dying copy
	// leaves it untouched.
	if (definition)
		definition->release ();
}

CmObject* UMatrixValue::clone ()
{
	return new (std::nothrow) UMatrixValue (*this);
}

tresult UMatrixValue::queryInterface (const uint8* iid, void** obj)
{
	// The cast selects the IPlugMatrixHost part of the object, whose address differs from the
	// IValue part. The reference added here belongs to the caller.
	if (iid && IPlugMatrixHost::iid == iid)
	{
		addRef ();
		*obj = static_cast<IPlugMatrixHost*> (this);
		return kResultOk;
	}
	return UIntValue::queryInterface (iid, obj);
}

void UMatrixValue::setIntValue (int32 row)
{
	if (UMatrixView* v = view ())
		v->selectRow (row);
}

int32 UMatrixValue::getIntValue ()
{
	// Without a view this answers 0, so it cannot be told from row 0 being selected;
	// getSelectedRow answers -1 in that case.
	UMatrixView* v = view ();
	return v ? v->getFirstSelectedRow () : 0;
}

int32 UMatrixValue::getMaxValue ()
{
	// Ten rows give 9. An empty table gives -1, which is below the minimum of 0.
	return getRowCount () - 1;
}

void UMatrixValue::setMaxValue (int32 max)
{
	// A maximum of 9 makes 10 rows. Only the view's count changes; the definition's own count,
	// given to the next view, stays as it was.
	if (UMatrixView* v = view ())
		v->setRowCount (max + 1);
}

void UMatrixValue::setEnabled (bool on)
{
	if (on == isEnabled ())
		return;
	UValue::setEnabled (on);
	if (UMatrixView* v = view ())
		v->invalid ();
}

tresult UMatrixValue::setMatrix (IPlugMatrix* matrix)
{
	if (!definition)
		return kResultFalse;
	definition->setMatrix (matrix);
	return kResultOk;
}

tresult UMatrixValue::setRowCount (int32 count)
{
	if (!definition)
		return kResultFalse;
	// An equal count usually means that only cell contents changed, so all rows are redrawn
	// through row -1 and the count is left alone.
	if (count == definition->getRowCount ())
	{
		if (UMatrixView* v = view ())
			v->invalidateRow (-1);
		return kResultOk;
	}
	definition->setRowCount (count);
	return kResultOk;
}

tresult UMatrixValue::redrawRow (int32 row)
{
	UMatrixView* v = view ();
	// With 5 rows, -1 and 0 to 4 pass, while 5 or -2 do nothing. The result is kResultOk in each
	// case, also without a view.
	if (v && (row == -1 || (row >= 0 && row < v->getRowCount ())))
		v->invalidateRow (row);
	return kResultOk;
}

tresult UMatrixValue::selectRow (int32 row)
{
	if (UMatrixView* v = view ())
	{
		if (row == -1)
			v->selectAll ();
		else
			v->selectRow (row);
	}
	return kResultOk;
}

tresult UMatrixValue::deselectRow (int32 row)
{
	if (UMatrixView* v = view ())
	{
		if (row == -1)
			v->selectNone ();
		else
			v->deselectRow (row);
	}
	return kResultOk;
}

int32 UMatrixValue::getRowCount ()
{
	return definition ? definition->getRowCount () : 0;
}

bool UMatrixValue::isRowSelected (int32 row)
{
	UMatrixView* v = view ();
	return v ? v->isRowSelected (row) : false;
}

int32 UMatrixValue::getSelectedRow ()
{
	UMatrixView* v = view ();
	return v ? v->getFirstSelectedRow () : -1;
}

tresult UMatrixValue::scrollToCell (const char8* column, int32 row)
{
	UMatrixView* v = view ();
	if (!v || !definition)
		return kResultOk;
	// findColumn answers -1 for an unknown or null name, which becomes column 0 here; the row is
	// still scrolled to.
	int32 index = definition->findColumn (column);
	v->makeCellVisible (index < 0 ? 0 : index, row);
	return kResultOk;
}

const char16* UMatrixValue::getCellText (int32 row, const char8* column)
{
	IPlugMatrix* matrix = definition ? definition->getMatrix () : nullptr;
	const char16* text = nullptr;
	if (!matrix || matrix->getCellText (row, column, &text) != kResultOk)
		return nullptr;
	// The pointer is the plug-in's own and must not be freed. It can be null even after success,
	// if the plug-in left it unset.
	return text;
}

tresult UMatrixValue::setCellText (int32 row, const char8* column, const char16* text)
{
	IPlugMatrix* matrix = definition ? definition->getMatrix () : nullptr;
	// Writes straight to the plug-in and redraws nothing; redrawRow makes the change visible.
	return matrix ? matrix->setCellText (row, column, text) : kResultFalse;
}

tresult UMatrixValue::setCellFlag (int32 row, const char8* column, bool flag)
{
	IPlugMatrix* matrix = definition ? definition->getMatrix () : nullptr;
	return matrix ? matrix->setCellFlag (row, column, flag) : kResultFalse;
}
