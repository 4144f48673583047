/*
 * Shows strings as the rows of a matrix view, with a definition object that reads the same row
 * container to draw and edit them. Methods that add rows finish in rowsChanged, which brings the
 * selection value's range and the matrix's row count into line with the container. The selection
 * is mirrored in an integer value, where -1 stands for no row. An edited cell reports to the
 * definition, which writes the text back into the selected row. A subclass keeps untranslated keys
 * in a second container and finds them through an id stored with the row.
 */
#include "gui/views/ustringlist.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "gui/app/idatasource.h"
#include "gui/app/uctrler.h"
#include "gui/app/utextvalue.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/clipboardhelpers.h"
#include "gui/dialogs/umenu.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"

#include <algorithm>
#include <new>

MetaClass CmStringWithId::metaClass ("CmStringWithId", nullptr, nullptr, &CmString::metaClass);
MetaClass UStringListDef::metaClass ("UStringListDef", nullptr, nullptr, &UMatrixDef::metaClass);
MetaClass UStringList::metaClass ("UStringList", nullptr, nullptr, &UMatrixView::metaClass);
MetaClass UStringListWithTranslation::metaClass ("UStringListWithTranslation", nullptr, nullptr,
                                                 &UStringList::metaClass);

namespace {

constexpr int32 kStringListRowHeightMetric = 7;
constexpr int32 kStringListFont = 11;
constexpr int32 kStringListTitleHeight = 16;
constexpr int32 kTextInset = 3;
constexpr int32 kAutoWidthMargin = 6;
constexpr const char16* kSeparatorRow = u"~-~";

// The translation of a text; the text itself without a table or a translation.
const char16* stringListTranslation (const char16* text)
{
	const char16* translated = text ? FTranslationTable::lookup (text) : nullptr;
	return translated ? translated : text;
}

// The result points into the buffer, so it holds only until the buffer changes or goes out of
// scope. Widening happens in the buffer and not in the row, and a row without text gives an empty
// string instead of null.
const char16* stringListRowText (const CmString* row, String& buffer)
{
	buffer.assign (*row);
	buffer.makeWide ();
	return buffer.text16 () ? buffer.text16 () : u"";
}

} // namespace

//------------------------------------------------------------------------
// CmStringWithId
//------------------------------------------------------------------------

CmStringWithId::CmStringWithId (const char16* text, int32 newId) : CmString (text ? text : u""), id (newId) {}

CmStringWithId::CmStringWithId (const CmStringWithId& other) : CmString (&other), id (other.id) {}

CmObject* CmStringWithId::clone ()
{
	return new (std::nothrow) CmStringWithId (*this);
}

//------------------------------------------------------------------------
// UStringListDef
//------------------------------------------------------------------------

UStringListDef::UStringListDef (CmLinkedList* newRows, bool newTranslate, UFont* newFont)
: rows (newRows)
, font (newFont)
, translate (newTranslate)
{}

UStringListDef::UStringListDef (const UStringListDef& other)
: UMatrixDef (other)
, rows (other.rows)
, font (other.font)
, translate (other.translate)
{}

// The iterator is the one thing the definition owns. Rows and font are borrowed from the list, and
// a copied definition points at the same ones.
UStringListDef::~UStringListDef ()
{
	delete iterator;
}

CmObject* UStringListDef::clone ()
{
	return new (std::nothrow) UStringListDef (*this);
}

UStringList* UStringListDef::getList () const
{
	return matrixView && matrixView->isKindOf ("UStringList") ? static_cast<UStringList*> (matrixView) : nullptr;
}

// Between beginDraw and endDraw the iterator supplies the row and the index is ignored, which
// spares a lookup for each row. Drawing must therefore go through the rows in order from the
// first, with one rowDone after each. Outside a drawing pass the index decides.
CmString* UStringListDef::rowAt (int32 row) const
{
	CmObject* object = nullptr;
	if (iterator)
		object = iterator->current ();
	else if (rows && row >= 0)
		object = rows->at (row);
	return object && object->isKindOf ("CmString") ? static_cast<CmString*> (object) : nullptr;
}

void UStringListDef::beginDraw ()
{
	// Deleting first means that a second beginDraw without an endDraw does not leak the old
	// iterator.
	delete iterator;
	iterator = rows ? rows->newIterator () : nullptr;
	if (iterator)
		iterator->first ();
}

void UStringListDef::rowDone ()
{
	if (iterator)
		iterator->next ();
}

void UStringListDef::endDraw ()
{
	delete iterator;
	// The null puts rowAt back to lookups by index.
	iterator = nullptr;
}

bool UStringListDef::getRowText (int32 row, String& out)
{
	// Goes by index even during a drawing pass, when rowAt would answer with the row being drawn.
	CmObject* object = rows && row >= 0 ? rows->at (row) : nullptr;
	if (!object || !object->isKindOf ("CmString"))
		return false;
	out.assign (*static_cast<CmString*> (object));
	return true;
}

bool UStringListDef::drawCell (UDrawDevice& port, const URect& rect, int32, int32 row)
{
	CmString* text = rowAt (row);
	if (!text)
		return true;
	String buffer;
	const char16* shown = stringListRowText (text, buffer);
	// The stored text is compared before translation. A separator becomes a line through the
	// middle of the cell: for top 40 and bottom 56, at 48.
	if (ConstString (shown) == ConstString (kSeparatorRow))
	{
		int32 mid = rect.rect.top + (rect.rect.bottom - rect.rect.top) / 2;
		port.moveTo (UPoint (rect.rect.left, mid));
		port.lineTo (UPoint (rect.rect.right, mid));
		return true;
	}
	// Works on a copy, so the bold style of the marked row does not spread to the list's font. The
	// colour is taken from the port first, because setFont would otherwise replace the one chosen
	// for this row.
	UFont rowFont (font ? *font : UFont ());
	rowFont.setColor (port.getFont ().getColor ());
	UStringList* list = getList ();
	if (list && list->getMarkedRow () == row)
		rowFont.setStyle (int16 (rowFont.getStyle () | UFont::kBold));
	port.setFont (rowFont);
	URect inner (rect);
	inner.rect.left += kTextInset;
	port.drawStringInRect (translate ? stringListTranslation (shown) : shown, inner, 0x1, 0);
	return true;
}

bool UStringListDef::editCell (const URect& rect, int32, int32 row, bool byKeyboard)
{
	UStringList* list = getList ();
	if (row < 0 || !list)
		return false;
	uint32 flags = list->getFlags ();
	if (!(flags & (UStringList::kEditOnDoubleClick | UStringList::kEditOnClick)))
		return false;
	// When the double-click flag is set, a single click is refused even if the click flag is set
	// too. Editing by keyboard passes without this test.
	if ((flags & UStringList::kEditOnDoubleClick) && !byKeyboard && !(gController && gController->isDoubleClick ()))
		return false;
	CmString* text = rowAt (row);
	if (!text)
		return false;
	String buffer;
	auto* edit = new (std::nothrow) UTextEdit (rect, 0, stringListRowText (text, buffer), nullptr, 0);
	if (!edit)
		return false;
	if (font)
		edit->setFont (*font);
	UColor back;
	if (UScheme* scheme = UScheme::getMainScheme ())
		scheme->getColorOrStandard ("listback", 28, back);
	edit->setBackgroundBrush (UBrush (back));
	// Makes the definition the owner of the edited value, so that its changes arrive in
	// objectChanged.
	if (UValue* value = edit->getValue ())
		value->setOwner (static_cast<FObject*> (this), 0, false);
	list->setEditControl (edit, true);
	return true;
}

void UStringListDef::objectChanged (CmObject* changed, int32 message)
{
	UStringList* list = getList ();
	if (!changed || !list || !changed->isKindOf ("UStringValue"))
	{
		UMatrixDef::objectChanged (changed, message);
		return;
	}
	String text (static_cast<UStringValue*> (changed)->getString ());
	text.makeWide ();
	// The text goes to the row selected at this moment, not to a row remembered from editCell.
	// With nothing selected, the index is -1 and setStringAt changes no row.
	int32 selected = list->getSelectedIndex ();
	list->setStringAt (selected, text.text16 ());
	list->setSelectedIndex (selected);
}

//------------------------------------------------------------------------
// UStringList
//------------------------------------------------------------------------

UStringList::UStringList (const URect& rect, uint64 newStyle, uint32 newListFlags, const char16* title)
: UMatrixView (rect,
               uint32 ((newStyle & ~uint64 (kDefinitionSelection | kDragAndDrop)) | (title ? uint64 (kTitle) : uint64 (0))),
               uint32 (newStyle >> 32), new (std::nothrow) UStringListDef (&rows, (newListFlags & kTranslate) != 0, &font),
               nullptr, kStringListTitleHeight, 0)
, listFlags (newListFlags)
{
	// The base class was built before the members, so the definition received the addresses of
	// rows and font while neither was constructed; its constructor just stores them. The 64-bit
	// style was split for the base: the low half became the view style, less two masked flags, and
	// the high half the argument after it.
	UScheme* scheme = getScheme ();
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	int32 h = scheme ? scheme->getMetric (kStringListRowHeightMetric) : 16;
	if (h > 0)
	{
		// Only whole rows show.
		URect trimmed (frame);
		// A height of 100 with rows of 16 leaves a remainder of 4, so the list shrinks to 96. The
		// test above also keeps a zero height out of this division.
		trimmed.rect.bottom -= size.rect.getHeight () % h;
		setFrame (trimmed, true);
	}
	// The definition holds a pointer to this member, so it draws with the new font without being
	// told.
	if (scheme)
		font = scheme->getFont (kStringListFont);
	if (title)
		if (auto* list = new (std::nothrow) UColumnList (3))
		{
			list->addColumn (100, title, -1, 0, nullptr);
			setColumns (list);
		}
	rows.ownership = 1;
	setRowHeight (h);
	setStepSizes (-1, h);
	// For an empty list -1 is the whole range. The minimum stays there when rows arrive, so that
	// "no row" remains a legal value.
	selection.setMinValue (-1);
	selection.setMaxValue (-1);
}

UStringList::UStringList (const UStringList& other)
: UMatrixView (other)
, markedRow (other.markedRow)
, listFlags (other.listFlags)
, selection (other.selection)
, font (other.font)
, rows (other.rows)
{
	rows.ownership = 1;
}

UStringList::~UStringList ()
{
	// The definition points into this list; it must not draw from it later.
	if (UMatrixDef* def = getMatrixDef ())
		def->setMatrixView (nullptr);
	rows.removeAll ();
}

CmObject* UStringList::clone ()
{
	return new (std::nothrow) UStringList (*this);
}

void UStringList::rowsChanged ()
{
	// Three rows give the selection a maximum of 2.
	selection.setMaxValue (rows.getCount () - 1);
	setRowCount (rows.getCount ());
}

void UStringList::checkWidth (const char16* text)
{
	// The width only ever grows here. A text 120 wide needs 126 with the margin, so columns
	// totalling 100 make column 0 widen to 126. Without columns there is nothing to adjust.
	if (!isAutoWidth () || !text || !getColumns ())
		return;
	int32 w = font.getStringWidth (text) + kAutoWidthMargin;
	if (w > getColumns ()->getTotalWidth ())
		getColumns ()->setColumnWidth (0, w);
}

bool UStringList::removeAll ()
{
	rows.removeAll ();
	selection.setMinValue (-1);
	selection.setMaxValue (-1);
	setRowCount (0);
	// The value is set only when it differs, which avoids a needless change for an already empty
	// selection.
	if (selection.getIntValue () != -1)
		selection.setIntValue (-1);
	return true;
}

bool UStringList::removeStringAt (int32 index)
{
	rows.removeAt (index);
	rowsChanged ();
	if (selection.getIntValue () == index)
		selection.setIntValue (-1);
	return true;
}

void UStringList::setStringAt (int32 index, const char16* text)
{
	checkWidth (text);
	CmObject* row = index >= 0 ? rows.at (index) : nullptr;
	if (!row || !row->isKindOf ("CmString"))
		return;
	// The row object is kept and just its text replaced, so a row that carries an id keeps it. The
	// row also keeps its place, even in a list that was filled in sorted order.
	static_cast<CmString*> (row)->assign (text ? text : u"");
	UMatrixView::invalidateRow (index);
}

void UStringList::insertString (int32 index, const char16* text)
{
	auto* row = new (std::nothrow) CmString (text ? text : u"");
	if (!row)
		return;
	// An index outside the list is moved to the nearest end: with three rows, -5 inserts at the
	// front and 10 appends.
	index = std::clamp (index, 0, rows.getCount ());
	if (!rows.insertAt (index, row))
		return;
	rowsChanged ();
	checkWidth (text);
}

void UStringList::appendString (const char16* text)
{
	insertString (rows.getCount (), text);
}

void UStringList::addStringSorted (const char16* text)
{
	if (!text)
		text = u"";
	if (!(listFlags & kTranslate))
	{
		auto* row = new (std::nothrow) CmString (text);
		if (!row || !rows.addSorted (row))
			return;
	}
	else
	{
		// The rows hold keys: the new row's translation is compared with
		// the translations of the stored rows, not with their keys.
		ConstString shown (stringListTranslation (text));
		// Finds the first row whose shown text is greater, which requires the rows to be in that
		// order already. With "Apple" and "Pear" shown, "Mango" gets index 1. Equal texts go
		// behind those already present.
		int32 index = 0;
		String buffer;
		for (; index < rows.getCount (); index++)
		{
			auto* row = static_cast<CmString*> (rows.at (index));
			if (shown.compare (ConstString (stringListTranslation (stringListRowText (row, buffer))), kCaseSensitive) < 0)
				break;
		}
		auto* row = new (std::nothrow) CmString (text);
		if (!row || !rows.insertAt (index, row))
			return;
	}
	rowsChanged ();
	checkWidth (text);
}

void UStringList::setStrings (const CmContainer& strings)
{
	// The argument must not be this list's own row container, since that is emptied before it is
	// read. Objects that are not strings are skipped, so later rows can have lower indices than in
	// the source.
	rows.removeAll ();
	int32 widest = 0;
	for (int32 i = 0; i < strings.getCount (); i++)
	{
		CmObject* object = strings.at (i);
		if (!object || !object->isKindOf ("CmString"))
			continue;
		String buffer;
		const char16* text = stringListRowText (static_cast<CmString*> (object), buffer);
		if (isAutoWidth ())
			widest = std::max (widest, font.getStringWidth (text) + kAutoWidthMargin);
		if (auto* row = new (std::nothrow) CmString (text))
			rows.append (row);
	}
	// The column is set once for the widest text instead of once for each row.
	if (isAutoWidth () && getColumns () && widest > getColumns ()->getTotalWidth ())
		getColumns ()->setColumnWidth (0, widest);
	rowsChanged ();
}

const String& UStringList::getStringAt (int32 index) const
{
	// Static, because the method returns a reference that must outlive the call. A reference to a
	// real row is good only while that row stays in the list.
	static const String empty;
	CmObject* row = index >= 0 ? rows.at (index) : nullptr;
	if (!row || !row->isKindOf ("CmString"))
		return empty;
	return *static_cast<CmString*> (row);
}

void UStringList::growToFitWidest (int32 extra, int32 maxWidth)
{
	int32 widest = 0;
	String buffer;
	for (int32 i = 0; i < rows.getCount (); i++)
		widest = std::max (widest, font.getStringWidth (stringListRowText (static_cast<CmString*> (rows.at (i)), buffer)));
	// With a widest text of 180, an extra of 10 and a limit of 150, the target is 150; a list 120
	// wide then grows by 30. A list already that wide is left alone.
	int32 target = std::min (widest + extra, maxWidth);
	int32 d = target - getWidth ();
	if (d <= 0)
		return;
	URect wider (frame);
	wider.rect.right += d;
	if (parent)
		parent->setSubviewFrame (this, wider, isVisible ());
	else
		setFrame (wider, false);
}

void UStringList::selectRow (int32 row)
{
	// The base class handles the matrix's own selection first. A row outside the list is still
	// passed to it but leaves the value as it was.
	UMatrixView::selectRow (row);
	if (row >= 0 && row < getRowCount ())
		selection.setIntValue (row);
}

void UStringList::deselectRow (int32 row)
{
	// The value goes to -1 whichever row is named, because it can hold just one selected row.
	UMatrixView::deselectRow (row);
	if (selection.getIntValue () != -1)
		selection.setIntValue (-1);
}

void UStringList::selectNone ()
{
	UMatrixView::selectNone ();
	if (selection.getIntValue () != -1)
		selection.setIntValue (-1);
}

int32 UStringList::handleMessage (FMessage* message)
{
	if (message && (listFlags & kCopyCommand) && message->isMessage ("ContextMenu"))
	{
		CmObject* menu = message->getObject ("Menu");
		if (menu && menu->isKindOf ("UMenu"))
		{
			// The item names this list as its target and carries kCopyTag, which the "MenuSelect"
			// branch below looks for.
			auto* item = new (std::nothrow) UCommandMenuItem (stringListTranslation (u"Copy To Clipboard"), kCopyTag,
			                                                  this, nullptr, 0);
			if (item)
				static_cast<UMenu*> (menu)->appendItem (item);
			return 2;
		}
	}
	if (message && (listFlags & kCopyCommand) && message->isMessage ("MenuSelect") &&
	    message->getInt64 ("Tag") == kCopyTag)
	{
		// Copies all rows, whatever is selected, as stored and not as translated. Each row ends in
		// a line break, the last one included.
		String all;
		String buffer;
		for (int32 i = 0; i < rows.getCount (); i++)
		{
			all.append (stringListRowText (static_cast<CmString*> (rows.at (i)), buffer));
			all.append (u"\n");
		}
		all.makeWide ();
		if (IDataContainer* data = createDataContainer ())
		{
			data->setText (all);
			copyObjectToClipboard (castToCmObject (data));
		}
		return 1;
	}
	return UMatrixView::handleMessage (message);
}

//------------------------------------------------------------------------
// UStringListWithTranslation
//------------------------------------------------------------------------

UStringListWithTranslation::UStringListWithTranslation (const URect& rect, int32 style, const char16* title)
: UStringList (rect, uint64 (int64 (style)), 0, title)
{
	keys.ownership = 1;
}

UStringListWithTranslation::UStringListWithTranslation (const UStringListWithTranslation& other)
: UStringList (other)
, keys (other.keys)
{
	keys.ownership = 1;
}

UStringListWithTranslation::~UStringListWithTranslation ()
{
	keys.removeAll ();
}

CmObject* UStringListWithTranslation::clone ()
{
	return new (std::nothrow) UStringListWithTranslation (*this);
}

void UStringListWithTranslation::addString (const char16* text, bool translate, const char16* key)
{
	// The id is the index the key is about to get in keys. Rows are sorted but keys stay in order
	// of arrival: after "Open" and "Close", "Close" is row 0 with id 1, and keys holds it at 1.
	// This works only while both containers grow together, so rows of this class have to be added
	// through this method.
	int32 id = rows.getCount ();
	CmStringWithId* row = nullptr;
	CmString* keyCopy = nullptr;
	if (translate)
	{
		// Here the text is itself the key and the key argument is ignored. In the other branch the
		// text is shown as given and the caller's key is stored.
		row = new (std::nothrow) CmStringWithId (stringListTranslation (text), id);
		keyCopy = new (std::nothrow) CmString (text ? text : u"");
	}
	else
	{
		row = new (std::nothrow) CmStringWithId (text, id);
		keyCopy = new (std::nothrow) CmString (key ? key : u"");
	}
	// Row and key are added both or not at all; a row without its key would shift the ids that
	// follow.
	if (!row || !keyCopy)
	{
		if (row)
			row->release ();
		if (keyCopy)
			keyCopy->release ();
		return;
	}
	rows.addSorted (row);
	keys.append (keyCopy);
	rowsChanged ();
}

const char16* UStringListWithTranslation::getString (int32 index, bool displayed)
{
	CmObject* object = index >= 0 ? rows.at (index) : nullptr;
	if (!object)
		return nullptr;
	CmString* text = static_cast<CmString*> (object);
	if (!displayed)
	{
		// A row without an id has no key to look up, so the answer is null rather than its shown
		// text.
		if (!object->isKindOf ("CmStringWithId"))
			return nullptr;
		CmObject* key = keys.at (static_cast<CmStringWithId*> (object)->getId ());
		if (!key)
			return nullptr;
		text = static_cast<CmString*> (key);
	}
	// This widens the stored string itself, so the returned pointer belongs to the row or key and
	// lasts only until that string is changed or removed.
	text->makeWide ();
	return text->text16 ();
}

bool UStringListWithTranslation::removeAll ()
{
	// Keys and rows are emptied together, so ids start at 0 again with the next addString.
	keys.removeAll ();
	return UStringList::removeAll ();
}
