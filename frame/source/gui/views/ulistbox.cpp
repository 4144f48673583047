/*
 * Shows the choices of a value as the rows of a table and turns a picked row back into the value's
 * integer. The list box creates the table as its first subview and gives it a definition object
 * that reads row texts straight from the value, so no text is copied into the list. Two flags keep
 * the directions apart: updating marks table changes made by the list box itself, which must not
 * be written to the value, and selecting marks a pick on its way to the value, which must not
 * cause a second redraw. A change of the value comes back through objectChanged, which brings row
 * count, selection and column width into line.
 */
#include "gui/views/ulistbox.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>
#include <cstdint>
#include <new>

MetaClass UListBox::metaClass ("UListBox", nullptr, nullptr, &UControl::metaClass);

namespace {

constexpr int32 kListBoxRowHeightMetric = 7;
constexpr int32 kListBoxTextMargin = 6;
// A long range is measured at both ends only: every change would otherwise
// measure each of its texts (a million for 0..999999).
constexpr int64 kListBoxMeasuredEnd = 512;

String listBoxName (const char16* title)
{
	String name (title ? title : u"");
	return name;
}

} // namespace

//------------------------------------------------------------------------
// UListBoxDef
//------------------------------------------------------------------------

UListBoxDef::UListBoxDef (UListBox* owner) : listBox (owner) {}

UListBoxDef::~UListBoxDef () = default;

// Row 0 stands for the minimum: with a minimum of 5, row 2 asks for the text of 7. An empty text
// counts as a failure, as does a missing value.
bool UListBoxDef::getRowText (int32 row, String& text)
{
	text.assign (u"");
	UValue* value = listBox ? listBox->getValue () : nullptr;
	if (!value)
		return false;
	value->getTextForInt (value->getMinValue () + row, text);
	return !text.isEmpty ();
}

bool UListBoxDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	if (column != 0)
		return false;
	String text;
	getRowText (row, text);
	String wide (text);
	wide.makeWide ();
	port.drawStringInRect (wide.text16 (), rect, 0x1, 3);
	return true;
}

bool UListBoxDef::selectRow (int32 row)
{
	UValue* value = listBox ? listBox->getValue () : nullptr;
	if (!value)
		return false;
	// Selections the list box makes itself follow the value; taken as picks
	// they would overwrite it (the table selects row 0 when rows arrive).
	if (listBox->updating)
		return true;
	// The change that follows must not redraw the list box a second time.
	listBox->selecting = true;
	int32 before = value->getIntValue ();
	value->setIntValue (value->getMinValue () + row);
	// No change comes for a pick of the current row: nothing would clear the
	// flag, and the next change from outside would not be drawn.
	if (value->getIntValue () == before)
		listBox->selecting = false;
	return true;
}

//------------------------------------------------------------------------
// UListBox
//------------------------------------------------------------------------

UListBox::UListBox (const URect& rect, int32 style, const char16* title, UValue* value)
: UControl (rect, listBoxName (title).text8 (), value, 0)
{
	UColumnList* columns = nullptr;
	// Without a title no column list is made here, and the table is handed a null one.
	if (title)
		if ((columns = new (std::nothrow) UColumnList (3)))
			columns->addColumn (100, title, -1, 0, nullptr);
	URect size;
	getSize (size);
	auto* table = new (std::nothrow) UMatrixView (URect (0, 0, size.rect.getWidth (), size.rect.getHeight ()),
	                                              uint32 (style), 0, new (std::nothrow) UListBoxDef (this), columns,
	                                              16, 0);
	if (!table)
		return;
	table->setAttachment (kAttachAll);
	addView (table);
	UScheme* scheme = getScheme ();
	int32 h = scheme ? scheme->getMetric (kListBoxRowHeightMetric) : 16;
	// Set around the table calls so that a row selection they cause is not taken by selectRow as a
	// pick.
	updating = true;
	table->setRowHeight (h);
	table->setStepSizes (-1, h);
	updating = false;
	updateList ((uint32 (style) & UMatrixView::kSelectAlways) != 0);
	if (UValue* v = getValue ())
	{
		// Worked out in 64 bits, since value minus minimum can exceed an int32, for instance with
		// a large negative minimum.
		int64 row = int64 (v->getIntValue ()) - v->getMinValue ();
		if (row >= 0 && row < table->getRowCount ())
			table->setFocusRow (int32 (row));
		if (row <= INT32_MAX)
			table->makeCellVisible (0, int32 (row));
	}
}

UListBox::UListBox (const UListBox& other) : UControl (other), selecting (other.selecting) {}

UListBox::~UListBox () = default;

CmObject* UListBox::clone ()
{
	return new (std::nothrow) UListBox (*this);
}

// The table is found by its place as first subview, so nothing else may be added in front of it.
// The kind is checked before the cast, and callers must cope with null.
UMatrixView* UListBox::getTable () const
{
	UView* first = getSubviews ().empty () ? nullptr : getSubviews ().front ();
	return first && first->isKindOf ("UMatrixView") ? static_cast<UMatrixView*> (first) : nullptr;
}

void UListBox::updateList (bool syncSelection)
{
	UMatrixView* table = getTable ();
	UValue* value = getValue ();
	if (!table || !value)
		return;
	// The former state is put back rather than false, so a call made during an outer update does
	// not end that update early.
	const bool wasUpdating = updating;
	updating = true;
	syncTable (table, value, syncSelection);
	updating = wasUpdating;
}

void UListBox::syncTable (UMatrixView* table, UValue* value, bool syncSelection)
{
	// In 64 bits: maximum - minimum + 1 overflows for a range ending at INT32_MAX.
	const int64 minimum = value->getMinValue ();
	const int64 maximum = value->getMaxValue ();
	int64 rows = maximum - minimum + 1;
	// A string list supplies its own count, so an empty one gives 0 rows. Other values give one
	// row per number: 1 to 12 makes 12.
	if (value->isKindOf ("UStringListValue"))
		rows = static_cast<UStringListValue*> (value)->getCount ();
	table->setRowCount (int32 (std::clamp<int64> (rows, 0, UMatrixView::kMaxRowCount)));
	const int64 row = value->getIntValue () - minimum;
	if (syncSelection && row <= INT32_MAX && table->getFirstSelectedRow () != row)
		table->UMatrixView::selectRow (int32 (row));

	int32 widest = 0;
	UScheme* scheme = getScheme ();
	UFont font (scheme ? scheme->getFont (UScheme::getFontIndex ("list")) : UFont ());
	// The 64-bit counter lets the loop end when the range runs up to INT32_MAX, where an int32
	// could not step past the last number.
	auto measure = [&] (int64 from, int64 to) {
		for (int64 n = from; n <= to; n++)
		{
			String text;
			value->getTextForInt (int32 (n), text);
			text.makeWide ();
			int32 w = font.getStringWidth (text.text16 ()) + kListBoxTextMargin;
			if (w > widest)
				widest = w;
		}
	};
	// A range of 0 to 1023 is measured in full; 0 to 999999 is measured at 0 to 511 and 999488 to
	// 999999, so a wider text in between does not count.
	if (maximum - minimum < 2 * kListBoxMeasuredEnd)
		measure (minimum, maximum);
	else
	{
		measure (minimum, minimum + kListBoxMeasuredEnd - 1);
		measure (maximum - kListBoxMeasuredEnd + 1, maximum);
	}
	UColumnList* columns = table->getColumns ();
	// The column only widens.
	if (columns && widest > columns->getTotalWidth ())
		if (UColumn* first = columns->getColumnAt (0))
			columns->setColumnWidth (first->getNumber (), widest);
}

void UListBox::objectChanged (CmObject* changed, int32 message)
{
	if (!changed || changed != static_cast<CmObject*> (getValue ()) || message != 1)
	{
		UControl::objectChanged (changed, message);
		return;
	}
	// Runs for picks too, as the value may have settled on another number than the one picked.
	updateList (true);
	if (!selecting)
	{
		URect whole;
		invalidAndRedraw (getSize (whole));
	}
	notifyChange (1);
	// Cleared last, so code that runs inside notifyChange can still learn from isSelecting that
	// the change came from a pick.
	selecting = false;
}
