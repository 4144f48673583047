/*
 * Keeps an ordered list of columns and saves it. A column is addressed in two ways: by position,
 * its place in the order, which moveColumn changes, and by number, which stays with it through a
 * move and is what sorting, visibility sets and stored setups refer to. Setters such as
 * setColumnWidth change a column, mark the kind of change in the list's flags and then announce
 * it; changeDone clears the marks. State can go through archive streams, attribute trees, or a
 * named setup in the default pool, which rearranges columns the list already has.
 */
#include "gui/views/ucolumnlist.h"

#include "base/fbitset.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"

#include <algorithm>
#include <new>

namespace columnlist_impl {

// Starts with width 0 and an empty name; readFromStream or restoreAttributes is expected to supply
// the real values.
FUnknown* createDefaultColumn ()
{
	return static_cast<FObject*> (new (std::nothrow) UColumn (0, nullptr, -1, false, nullptr));
}

FUnknown* createDefaultColumnList ()
{
	return static_cast<FObject*> (new (std::nothrow) UColumnList (3));
}

constexpr int32 kColumnFont = 13;
constexpr int32 kTitleMargin = 11;
constexpr const char8* kColumnSetupKey = "ColumnListSetup";

// The translation of a non-empty text, or the text when there is none.
void columnTitleTranslation (const String& name, String& out)
{
	String wide (name);
	wide.makeWide ();
	// The lookup takes wide text, hence the conversion above. An empty translation counts as none,
	// so a title never turns blank because of the table.
	const char16* text = wide.isEmpty () ? nullptr : FTranslationTable::lookup (wide.text16 ());
	if (text && text[0])
		out.assign (text);
	else
		out.assign (wide);
}

} // namespace columnlist_impl

using namespace columnlist_impl;

MetaClass UColumn::metaClass ("UColumn", &createDefaultColumn, nullptr, &CmObject::metaClass, 2);
MetaClass UColumnList::metaClass ("UColumnList", &createDefaultColumnList, nullptr, &CmObject::metaClass, 1);

//------------------------------------------------------------------------
// UColumn
//------------------------------------------------------------------------

UColumn::UColumn (int32 width, const char16* newName, int32 newMinWidth, bool translate, const char16* newTip)
: width (width)
, minWidth (newMinWidth == -1 ? width : newMinWidth)
, name (newName ? newName : u"")
, tip (newTip ? newTip : u"")
, flags (translate ? (kMovable | kVisible) : (kMovable | kVisible | kNoTranslation))
{
	// A minimum width of -1 has been replaced by the starting width at this point. The name keeps
	// the untranslated text and the title is derived from it, so the translation can be repeated
	// later.
	name.makeWide ();
	if (translate && !name.isEmpty ())
		columnTitleTranslation (name, title);
	else
		title.assign (name);
}

// The title is taken over as already translated, without a new lookup. The base is constructed
// afresh, so none of its state comes along.
UColumn::UColumn (const UColumn& other)
: CmObject ()
, attributes (other.attributes)
, width (other.width)
, minWidth (other.minWidth)
, name (other.name)
, title (other.title)
, tip (other.tip)
, number (other.number)
, flags (other.flags)
, pressed (other.pressed)
{}

UColumn::~UColumn () = default;

CmObject* UColumn::clone ()
{
	return new (std::nothrow) UColumn (*this);
}

void UColumn::setName (const char16* text)
{
	name.assign (text ? text : u"");
	updateTitle ();
}

// The title is derived from the name and kNoTranslation and is not stored. Code that changes
// either of them has to call this, or the old title stays.
void UColumn::updateTitle ()
{
	if (!(flags & kNoTranslation) && !name.isEmpty ())
		columnTitleTranslation (name, title);
	else
		title.assign (name);
}

bool UColumn::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// The && chain stops at the first failure, so a failed field is not followed by later ones.
	// readFromStream depends on exactly this order.
	bool ok = stream->writeInt32 (width) && stream->writeInt32 (minWidth);
	ok = ok && CmString::writeStringToStreamer (name, archive);
	ok = ok && stream->writeInt32 (number) && stream->writeInt32 (int32 (flags));
	ok = ok && attributes.writeToStream (archive);
	return ok && archive.getError () == 0;
}

bool UColumn::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	int32 version = archive.getVersion ();
	bool ok = stream->readInt32 (width) && stream->readInt32 (minWidth);
	ok = ok && CmString::readStringFromStreamer (name, archive);
	ok = ok && stream->readInt32 (number);
	if (ok && version == 0)
	{
		// Early columns stored only whether they could be moved.
		bool movable = false;
		ok = stream->readBool (movable);
		setFlag (kMovable, movable);
	}
	else if (ok)
	{
		int32 stored = 0;
		ok = stream->readInt32 (stored);
		flags = uint32 (stored);
	}
	// Has to follow the flags, because kNoTranslation decides whether the name just read is looked
	// up.
	if (ok)
		updateTitle ();
	if (ok && version >= 2)
		ok = attributes.readFromStream (archive);
	return ok && archive.getError () == 0;
}

bool UColumn::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	a->setInt64 ("Width", width);
	a->setInt64 ("MinWidth", minWidth);
	a->setInt64 ("Number", number);
	a->setInt64 ("Flags", flags);
	a->setString ("Name", name);
	a->setString ("Tip", tip);
	if (!attributes.getTable ().isEmpty ())
		a->storeObject ("attributes", &attributes);
	return true;
}

bool UColumn::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	int64 value = 0;
	// A missing width or minimum gets a fixed default, whereas a missing number or flag word
	// leaves the column's present one.
	width = a->getInt64 ("Width", value) ? int32 (value) : 100;
	minWidth = a->getInt64 ("MinWidth", value) ? int32 (value) : 50;
	if (a->getInt64 ("Number", value))
		number = int32 (value);
	if (a->getInt64 ("Flags", value))
		flags = uint32 (value);
	a->getString ("Name", name);
	name.makeWide ();
	a->getString ("Tip", tip);
	updateTitle ();
	// A column that is restored over old contents must not keep attributes the tree does not have,
	// hence the removal.
	if (a->contains ("attributes"))
		a->restoreObject ("attributes", &attributes);
	else
		attributes.removeAll ();
	return true;
}

//------------------------------------------------------------------------
// UColumnList
//------------------------------------------------------------------------

UColumnList::UColumnList (uint16 newFlags) : flags (newFlags)
{
	// With ownership on, the list releases a column when it removes it. Code that only wants to
	// move a column has to switch this off for the moment.
	columns.ownership = 1;
}

UColumnList::UColumnList (const UColumnList& other)
: CmObject ()
, flags (other.flags)
, sortingColumn (other.sortingColumn)
{
	columns.ownership = 1;
	// Each list releases its own columns, so the copy needs clones. A column that cannot be cloned
	// is left out.
	for (int32 i = 0; i < other.getColumnCount (); i++)
		if (CmObject* copy = other.getColumnAt (i)->clone ())
			columns.append (copy);
}

UColumnList::~UColumnList ()
{
	columns.removeAll ();
}

CmObject* UColumnList::clone ()
{
	return new (std::nothrow) UColumnList (*this);
}

void UColumnList::assign (const UColumnList& other)
{
	// Without this test, assigning a list to itself would release the columns before they could be
	// cloned.
	if (&other == this)
		return;
	columns.removeAll ();
	for (int32 i = 0; i < other.getColumnCount (); i++)
		if (CmObject* copy = other.getColumnAt (i)->clone ())
			columns.append (copy);
	flags = other.flags;
	sortingColumn = other.sortingColumn;
	widthProvider = other.widthProvider;
	name = other.name;
}

void UColumnList::changeDone (int32 message)
{
	// The marks describe one round of notification; left set, they would be reported again with
	// the next change.
	flags &= uint16 (~kChangeBits);
	CmObject::changeDone (message);
}

UColumn* UColumnList::getColumnAt (int32 position) const
{
	if (position < 0 || position >= columns.getCount ())
		return nullptr;
	return static_cast<UColumn*> (columns.at (position));
}

uint32 UColumnList::newColumnFlags (uint32 options, bool translate) const
{
	uint32 bits = translate ? (UColumn::kMovable | UColumn::kVisible)
	                        : (UColumn::kMovable | UColumn::kVisible | UColumn::kNoTranslation);
	auto apply = [&bits] (uint32 bit, bool state) { bits = state ? (bits | bit) : (bits & ~bit); };
	// A column gets an ability only if the list grants it and the options do not refuse it. In a
	// list without kSort, for example, no new column is sortable, whatever its options say.
	apply (UColumn::kMovable, !(options & kNotMovable) && (flags & kMove));
	apply (UColumn::kSortable, !(options & kNotSortable) && (flags & kSort));
	apply (UColumn::kHideable, !(options & kNotHideable) && (flags & kHideable));
	return bits;
}

UColumn* UColumnList::addColumn (int32 width, const char16* title, int32 minWidth, uint32 options, const char16* tip)
{
	// A negative width asks for one measured from the title plus a margin. Without a title or a
	// scheme it stays negative and the call fails below, as it does for width 0.
	if (width < 0 && title)
		if (UScheme* scheme = UScheme::getMainScheme ())
		{
			UFont font (scheme->getFont (kColumnFont));
			width = font.getStringWidth (title) + kTitleMargin;
		}
	if (width <= 0)
		return nullptr;
	// The same result goes to the constructor and to newColumnFlags, so that the title and the
	// kNoTranslation flag agree.
	bool translate = !(options & kNoTranslation) && (flags & kTranslate);
	auto* column = new (std::nothrow) UColumn (width, title, minWidth, translate, tip);
	if (!column)
		return nullptr;
	column->setNumber (getColumnCount ());
	uint32 bits = newColumnFlags (options, translate);
	if (options & kFixedWidth)
		bits |= UColumn::kFixedWidth;
	column->setFlags (bits);
	columns.append (column);
	return column;
}

UColumn* UColumnList::insertColumn (int32 position, int32 width, const char16* title, int32 minWidth,
                                    uint32 options, const char16* tip)
{
	if (width <= 0)
		return nullptr;
	// The new number is one above the highest in use, so existing columns keep theirs. Numbers 0,
	// 4 and 2 give 5; an empty list gives 0 because the search starts at -1.
	int32 highest = -1;
	for (int32 i = 0; i < getColumnCount (); i++)
		highest = std::max (highest, getColumnAt (i)->getNumber ());
	bool translate = !(options & kNoTranslation) && (flags & kTranslate);
	auto* column = new (std::nothrow) UColumn (width, title, minWidth, translate, tip);
	if (!column)
		return nullptr;
	column->setNumber (highest + 1);
	column->setFlags (newColumnFlags (options, translate));
	// An out-of-range position is moved to the nearer end instead of being refused. The number
	// does not depend on where the column lands.
	position = std::clamp (position, 0, getColumnCount ());
	if (!columns.insertAt (position, column))
		return nullptr;
	return column;
}

bool UColumnList::removeVisibleColumn (int32 n)
{
	if (n < 0 || n >= getColumnCount ())
		return false;
	// The index counts shown columns only, while the range test above uses the count of all
	// columns; an index past the last shown one ends here.
	UColumn* c = getVisibleColumn (n);
	if (!c)
		return false;
	// Numbers above the removed one move down to close the gap: taking number 1 out of 0, 1, 2, 3
	// leaves 0, 1, 2.
	int32 k = c->getNumber ();
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* other = getColumnAt (i); other->getNumber () > k)
			other->setNumber (other->getNumber () - 1);
	if (k < sortingColumn)
	{
		flags |= kSortingChanged;
		sortingColumn--;
		notifyChange (1);
	}
	if (!columns.remove (c))
		return false;
	if (sortingColumn == k)
		resetSortingColumn (true);
	return true;
}

void UColumnList::removeAll ()
{
	columns.removeAll ();
}

// Leaves the numbers of the other columns alone, unlike removeVisibleColumn: 0, 1, 2 without 1
// stays 0, 2.
bool UColumnList::removeColumn (UColumn* column)
{
	return column && columns.remove (column);
}

int32 UColumnList::getVisibleColumnCount () const
{
	int32 count = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
		if (getColumnAt (i)->isVisible ())
			count++;
	return count;
}

int32 UColumnList::getTotalWidth () const
{
	int32 total = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->isVisible ())
			total += c->getWidth ();
	return total;
}

UColumn* UColumnList::findColumn (int32 number) const
{
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->getNumber () == number)
			return c;
	return nullptr;
}

UColumn* UColumnList::findColumnByName (const ConstString& text) const
{
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->getName () == text)
			return c;
	return nullptr;
}

UColumn* UColumnList::getVisibleColumn (int32 n) const
{
	if (n < 0)
		return nullptr;
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->isVisible () && n-- == 0)
			return c;
	return nullptr;
}

int32 UColumnList::getVisibleColumnNumber (int32 n) const
{
	UColumn* c = getVisibleColumn (n);
	return c ? c->getNumber () : -1;
}

// Converts a number to an index among the shown columns, the reverse of getVisibleColumnNumber. A
// hidden or unknown column gives -1.
int32 UColumnList::getVisiblePosition (int32 number) const
{
	int32 index = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		if (!c->isVisible ())
			continue;
		if (c->getNumber () == number)
			return index;
		index++;
	}
	return -1;
}

// Hidden columns before the wanted one take no room. With widths 50, 30 (hidden) and 70, the third
// spans 50 to 120. A hidden column that is asked for still gets the range it would take up if
// shown.
bool UColumnList::getColumnRange (int32 number, int32& left, int32& right) const
{
	int32 x = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		if (c->getNumber () == number)
		{
			left = x;
			right = x + c->getWidth ();
			return true;
		}
		if (c->isVisible ())
			x += c->getWidth ();
	}
	return false;
}

// Gives the same range as getColumnRange, but for a position in the order instead of a number.
bool UColumnList::getRangeAtIndex (int32 position, int32& left, int32& right) const
{
	UColumn* target = getColumnAt (position);
	if (!target)
		return false;
	int32 x = 0;
	for (int32 i = 0; i < position; i++)
		if (UColumn* c = getColumnAt (i); c->isVisible ())
			x += c->getWidth ();
	left = x;
	right = x + target->getWidth ();
	return true;
}

int32 UColumnList::getColumnAtPosition (int32 x) const
{
	int32 right = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		if (!c->isVisible ())
			continue;
		right += c->getWidth ();
		// The right edge belongs to the next column: with widths 50 and 70, x = 49 hits the first
		// and x = 50 the second. From 120 on the result is -1, while a negative x hits the first
		// shown column.
		if (right > x)
			return c->getNumber ();
	}
	return -1;
}

int32 UColumnList::getVisibleIndexAtPosition (int32 x) const
{
	int32 right = 0;
	int32 index = 0;
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		if (!c->isVisible ())
			continue;
		right += c->getWidth ();
		if (right > x)
			return index;
		index++;
	}
	return -1;
}

bool UColumnList::getVisibleSet (BitSet& set) const
{
	// An empty list returns false and leaves the caller's set as it was.
	if (getColumnCount () == 0)
		return false;
	set.setBitCount (uint32 (getColumnCount ()));
	set.clearAll ();
	// Bits stand for numbers, not positions, so the set stays valid after columns are moved.
	// setVisibleColumns reads it the same way.
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->isVisible () && c->getNumber () >= 0)
			set.setBit (uint32 (c->getNumber ()));
	return true;
}

// Returns whether the flag really changed and leaves notifying to the caller, so that
// setVisibleColumns can announce many changes at once.
bool UColumnList::applyVisible (UColumn* c, bool visible)
{
	// A column the user may not hide is always shown.
	bool wanted = c->isHideable () ? visible : true;
	if (wanted == c->isVisible ())
		return false;
	c->setFlag (UColumn::kVisible, wanted);
	// Sorting must not stay on a column that is no longer shown. No notice is sent here, as the
	// caller's own follows.
	if (!wanted && c->getNumber () == sortingColumn)
		resetSortingColumn (false);
	return true;
}

bool UColumnList::setColumnVisible (int32 number, bool visible)
{
	UColumn* c = findColumn (number);
	// False also means that nothing changed, for instance when hiding was asked of a column that
	// may not be hidden.
	if (!c || !applyVisible (c, visible))
		return false;
	flags |= kVisibilityChanged;
	notifyChange (1);
	return true;
}

bool UColumnList::setVisibleColumns (const BitSet& set)
{
	bool changed = false;
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		bool bit = c->getNumber () >= 0 && set.getBit (uint32 (c->getNumber ()));
		// If sorting moves to a column that is hidden later in this loop, that step moves it on
		// again.
		if (applyVisible (c, bit))
			changed = true;
	}
	if (changed)
	{
		flags |= kVisibilityChanged;
		notifyChange (1);
	}
	return true;
}

bool UColumnList::setColumnWidth (int32 number, int32 width)
{
	UColumn* c = findColumn (number);
	if (!c)
		return false;
	// A width below the minimum is raised, not refused: asking for 25 with a minimum of 40 gives
	// 40. The result is true even if the width stays the same.
	width = std::max (width, c->getMinWidth ());
	if (width != c->getWidth ())
	{
		c->setWidth (width);
		flags |= kWidthChanged;
		// Sent as a deferred change, unlike the immediate notices for visibility and order.
		deferChange (1);
	}
	return true;
}

bool UColumnList::setMinWidth (int32 number, int32 minWidth)
{
	UColumn* c = findColumn (number);
	if (!c)
		return false;
	c->setMinWidth (minWidth);
	// Raising the minimum above the present width widens the column at once, so that width never
	// falls below minimum here.
	if (c->getWidth () < minWidth)
	{
		c->setWidth (minWidth);
		notifyChange (1);
	}
	return true;
}

bool UColumnList::moveColumn (int32 from, int32 to)
{
	UColumn* c = getColumnAt (from);
	int32 count = getColumnCount ();
	if (to == from || !c || !c->isMovable () || count <= 1 || to < 0 || to >= count)
		return false;
	// Every column between the two places shifts by one, so a single fixed column in that range
	// blocks the move.
	for (int32 i = std::min (from, to); i <= std::max (from, to); i++)
		if (!getColumnAt (i)->isMovable ())
			return false;
	// Taken out without being released, then put back at its new place.
	int16 mode = columns.ownership;
	columns.ownership = 0;
	columns.removeAt (from);
	columns.ownership = mode;
	// The target counts in the list without the column: moving 0 to 2 in A B C leaves B C, and
	// inserting at 2 gives B C A. If that fails, the column goes to the end so that it is not
	// lost.
	if (!columns.insertAt (to, c))
	{
		columns.append (c);
		return false;
	}
	notifyChange (1);
	return true;
}

void UColumnList::resetSortingColumn (bool notify)
{
	// Picks the first column in the present order that is both shown and sortable, or -1 when
	// there is none.
	int32 first = -1;
	for (int32 i = 0; i < getColumnCount (); i++)
		if (UColumn* c = getColumnAt (i); c->isVisible () && c->isSortable ())
		{
			first = c->getNumber ();
			break;
		}
	if (first == sortingColumn)
		return;
	sortingColumn = first;
	flags |= kSortingChanged;
	if (notify)
		notifyChange (1);
}

void UColumnList::setName (const char8* text)
{
	name.assign (text ? text : "");
	// The stored setup is applied at once and reaches only columns already in the list, so the
	// name should be set after the columns have been added.
	restoreSetup ();
}

void UColumnList::restoreSetup ()
{
	if (name.isEmpty ())
		return;
	String group (name);
	group.makeNarrow ();
	CmObject* stored = FDefaultPool::instance ()->getObject (group.text8 (), kColumnSetupKey, nullptr, 0);
	if (!stored || !stored->isKindOf ("FAttributes"))
		return;
	auto* setup = static_cast<FAttributes*> (stored);

	// The columns are set aside and come back in the stored order.
	CmLinkedList aside;
	// This list only borrows the columns; they must not be released when it goes out of scope.
	aside.ownership = 0;
	while (CmObject* c = columns.at (0))
	{
		aside.append (c);
		int16 mode = columns.ownership;
		columns.ownership = 0;
		columns.removeAt (0);
		columns.ownership = mode;
	}
	// Reading moves a cursor inside the stored object, so an earlier pass would otherwise leave
	// nothing to read.
	setup->rewindLists ();
	while (FAttributes* entry = setup->getNextFromSubList ("columns"))
	{
		int64 number = 0;
		bool hasNumber = entry->getInt64 ("number", number);
		int64 width = 0;
		bool hasWidth = entry->getInt64 ("width", width);
		int64 visible = 0;
		bool hasVisible = entry->getInt64 ("visible", visible);
		entry->release ();
		if (!hasNumber)
			continue;
		// Searching only the columns still set aside means that a repeated number in the setup
		// finds nothing the second time and is skipped, as is a number the list does not have.
		UColumn* found = nullptr;
		for (int32 i = 0; i < aside.getCount (); i++)
			if (auto* c = static_cast<UColumn*> (aside.at (i)); c->getNumber () == number)
			{
				found = c;
				break;
			}
		if (!found)
			continue;
		if (hasWidth)
			found->setWidth (int32 (width));
		if (hasVisible)
			found->setFlag (UColumn::kVisible, visible != 0);
		aside.removeIdentical (found);
		columns.append (found);
	}
	// Columns the setup does not mention follow in their former order. With columns 0, 1, 2 and a
	// setup listing 2, 0, the result is 2, 0, 1.
	while (CmObject* c = aside.removeFirst ())
		columns.append (c);
}

void UColumnList::storeSetup ()
{
	if (name.isEmpty ())
		return;
	auto* setup = new (std::nothrow) FAttributes;
	if (!setup)
		return;
	// Entries are added in the present order; that sequence is the only record of the order and is
	// what restoreSetup rebuilds.
	for (int32 i = 0; i < getColumnCount (); i++)
	{
		UColumn* c = getColumnAt (i);
		auto* entry = new (std::nothrow) FAttributes;
		if (!entry)
			continue;
		entry->setInt64 ("width", c->getWidth ());
		entry->setInt64 ("number", c->getNumber ());
		entry->setInt64 ("visible", c->isVisible () ? 1 : 0);
		setup->addToSubList ("columns", entry);
	}
	String group (name);
	group.makeNarrow ();
	FDefaultPool::instance ()->setObject (group.text8 (), kColumnSetupKey, setup, 0);
}

bool UColumnList::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !columns.writeToStream (archive))
		return false;
	bool ok = stream->writeInt16 (int16 (flags)) && stream->writeInt16 (int16 (sortingColumn));
	return ok && archive.getError () == 0;
}

bool UColumnList::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	columns.removeAll ();
	bool ok = columns.readFromStream (archive);
	// Set again before the sweep below, so that removing a foreign object also releases it.
	columns.ownership = 1;
	// Only columns belong here: anything else a damaged archive names goes.
	for (int32 i = columns.getCount () - 1; i >= 0; i--)
		if (!columns.at (i)->isKindOf ("UColumn"))
			columns.removeAt (i);
	if (ok && archive.getVersion () == 0)
	{
		// The oldest layout has a 32-bit flag word, of which the low 16 bits are kept, and no
		// sorting column, so the present one stays.
		int32 stored = 0;
		ok = stream->readInt32 (stored);
		flags = uint16 (stored & 0xFFFF);
	}
	else if (ok)
	{
		// Both values go through locals, so a read that fails halfway changes neither member.
		uint16 storedFlags = 0;
		int16 storedSort = 0;
		ok = stream->readUInt16 (storedFlags) && stream->readInt16 (storedSort);
		if (ok)
		{
			flags = storedFlags;
			sortingColumn = storedSort;
		}
	}
	// Set whatever the archive says. It affects columns added later; those just read keep their
	// own translation flag.
	flags |= kTranslate;
	return ok && archive.getError () == 0;
}

bool UColumnList::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	// The tree keeps copies, so it may outlive the list.
	for (int32 i = 0; i < getColumnCount (); i++)
		if (CmObject* copy = getColumnAt (i)->clone ())
			if (!a->addToObjectList ("Columns", copy, true))
				copy->release ();
	a->setInt64 ("Flags", flags);
	a->setInt64 ("SortingCol", sortingColumn);
	return true;
}

bool UColumnList::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	// The present columns are dropped even if the tree has none, whereas missing flags or a
	// missing sorting column leave the old values.
	columns.removeAll ();
	a->rewindLists ();
	// Each object handed out carries a reference, which the list takes over.
	while (CmObject* c = a->getNextFromObjectList ("Columns"))
	{
		if (c->isKindOf ("UColumn"))
			columns.append (c);
		else
			c->release ();
	}
	int64 value = 0;
	if (a->getInt64 ("Flags", value))
		flags = uint16 (value);
	if (a->getInt64 ("SortingCol", value))
		sortingColumn = int32 (value);
	return true;
}
