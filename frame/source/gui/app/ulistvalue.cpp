/*
 * Implements an integer value whose number is the index of the selected string in a list. The
 * strings are CmString objects in a linked list that owns them, and min and max follow the list: 0
 * to count - 1, or -1 to -1 when it is empty. Methods that add strings change the list first, then
 * the range, and then send kChanged. Selecting by text looks up the index and sets it as an edit.
 * URecentStringListValue reuses all this but keeps the newest string in front, without duplicates
 * and up to a maximum.
 */
#include "gui/app/ulistvalue.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"

#include <new>

constinit const FUID IStringList::iid (0xD96D547F, 0xA0C44C71, 0xB6293249, 0x0B911ACD);

namespace {

constexpr uint8 kStringListValueClassID[16] = {0x2A, 0x77, 0x30, 0x57, 0xDA, 0x32, 0x50, 0x49,
                                               0xBD, 0x57, 0xEC, 0x7C, 0x82, 0x1E, 0xDC, 0x4E};

FUnknown* createStringListValue ()
{
	UStringListValue* value = new (std::nothrow) UStringListValue;
	// The cast names the base through which the object is handed out as FUnknown, as the class
	// also has IStringList as a base.
	return value ? static_cast<IValue*> (value) : nullptr;
}

FUnknown* createRecentStringListValue ()
{
	// A value made by the class factory starts with a maximum of 5; setMaxRecent or restored
	// attributes can change it.
	URecentStringListValue* value = new (std::nothrow) URecentStringListValue (5);
	return value ? static_cast<IValue*> (value) : nullptr;
}

CmString* stringAt (CmLinkedList* list, int32 index)
{
	// The unchecked cast relies on the list holding nothing but CmString objects, which is why
	// readFromStream turns away other kinds. The list must not be null.
	return static_cast<CmString*> (list->at (index));
}

bool equalText (CmString* string, const char16* text)
{
	ConstString other (text);
	// Comparing the lengths first keeps a mere beginning from matching: "Bass" is not "Bass 2".
	// Case counts too, so "Bass" is not "bass". A null entry equals no text.
	return string && string->getString ().length () == other.length ()
	       && string->getString ().compare (other, kCaseSensitive) == 0;
}

} // namespace

MetaClass UStringListValue::metaClass ("UStringListValue", &createStringListValue, kStringListValueClassID,
                                       &UIntDefValue::metaClass);
MetaClass URecentStringListValue::metaClass ("URecentStringListValue", &createRecentStringListValue, nullptr,
                                             &UStringListValue::metaClass);

//------------------------------------------------------------------------
// UStringListValue
//------------------------------------------------------------------------

UStringListValue::UStringListValue (const char16* const* initial)
: UIntDefValue (-1, -1, 0), strings (new (std::nothrow) CmLinkedList)
{
	options = kEnabled | 3;
	// The list can be missing when memory runs out, so the methods check for it. Ownership is set
	// before the first string goes in.
	if (strings)
		strings->ownership = 1;
	// During construction this reaches the addString of this class, even when a derived object is
	// being built.
	addStrings (initial);
}

UStringListValue::UStringListValue (const UStringListValue& other)
: UIntDefValue (other), IStringList (), strings (nullptr)
{
	// The copy gets a list object of its own, so adding to one value does not lengthen the other.
	// A source without a list yields an empty one.
	strings = other.strings ? new (std::nothrow) CmLinkedList (*other.strings) : new (std::nothrow) CmLinkedList;
	if (strings)
		strings->ownership = 1;
}

UStringListValue::~UStringListValue ()
{
	if (strings)
		strings->release ();
}

tresult UStringListValue::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IStringList::iid == iid)
	{
		// The caller receives a reference of its own and has to release it.
		addRef ();
		*obj = static_cast<IStringList*> (this);
		return kResultOk;
	}
	return UIntDefValue::queryInterface (iid, obj);
}

CmObject* UStringListValue::clone ()
{
	return new (std::nothrow) UStringListValue (*this);
}

void UStringListValue::setRange ()
{
	// Three strings give 0 to 2, an empty list gives -1 to -1. The selected value is not touched.
	int32 count = getCount ();
	min = count > 0 ? 0 : -1;
	max = count - 1;
}

void UStringListValue::toString (String& text)
{
	if (formatterText (text))
		return;
	// With min 0, value 2 shows the third string. A value below min, such as -1 for no selection,
	// gives the empty text, and so does a missing entry.
	CmString* selected = value >= min ? (strings ? stringAt (strings, value - min) : nullptr) : nullptr;
	if (selected)
		text = selected->getString ();
	else
		text = u"";
}

bool UStringListValue::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 count = 0;
	if (!stream || !stream->readInt32 (count) || !strings)
		return false;
	bool ok = true;
	for (int32 i = 0; i < count && ok; i++)
	{
		// An unreadable object ends the loop, while one of another kind is only dropped. The
		// strings are appended to those already in the list.
		CmObject* object = archive.readObject (CmString::classID ());
		if (!object)
			ok = false;
		else if (!object->isKindOf (CmString::classID ()) || !strings->add (object))
			object->release ();
	}
	// Range and notification follow even after a failed read, so that they fit the strings that
	// did arrive. If 5 are announced for an empty list and the third is unreadable, 2 remain, the
	// range is 0 to 1 and the answer is false.
	if (getCount () > 0)
		min = 0;
	setMaxValue (getCount () - 1);
	performEdit ();
	notifyChange (kChanged);
	return ok && archive.getError () == 0;
}

bool UStringListValue::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	int32 count = getCount ();
	if (!stream || !stream->writeInt32 (count))
		return false;
	// Same layout as readFromStream expects: the count, then one archive object per string.
	// Without a list the count is 0 and the loop never touches it.
	for (int32 i = 0; i < count; i++)
		if (!archive.writeObject (strings->at (i)))
			return false;
	return archive.getError () == 0;
}

bool UStringListValue::storeAttributes (FAttributes* attributes)
{
	if (!UIntDefValue::storeAttributes (attributes))
		return false;
	for (int32 i = 0; i < getCount (); i++)
		attributes->addToStringList ("Strings", stringAt (strings, i)->getString ().text16 (), true);
	return true;
}

bool UStringListValue::restoreAttributes (FAttributes* attributes)
{
	if (!UIntDefValue::restoreAttributes (attributes) || !strings)
		return false;
	// The stored strings replace the present ones instead of being added to them.
	strings->removeAll ();
	String text;
	while (attributes->getNextFromStringList ("Strings", text))
	{
		CmString* string = new (std::nothrow) CmString (text);
		if (string && !strings->add (string))
			string->release ();
	}
	notifyChange (kChanged);
	return true;
}

void UStringListValue::addStringSorted (const char16* text)
{
	CmString* string = strings ? new (std::nothrow) CmString (text) : nullptr;
	if (!string)
		return;
	// Looks for the first string that sorts after the new one, so an equal string goes behind
	// those already there: "C" added to "A", "C", "D" gets index 2. This needs a list that is
	// already sorted; -1 means append.
	int32 position = -1;
	for (int32 i = 0; i < getCount () && position < 0; i++)
		if (stringAt (strings, i)->compare (string) > 0)
			position = i;
	// The list takes over the reference when it accepts the string; otherwise it is released here.
	bool added = position >= 0 ? strings->insertAt (position, string) : strings->add (string);
	if (!added)
		string->release ();
	setRange ();
	notifyChange (kChanged);
}

void UStringListValue::prependString (const char16* text)
{
	CmString* string = strings ? new (std::nothrow) CmString (text) : nullptr;
	if (!string)
		return;
	// Must be worked out before the list and range change. The count is needed as well, because in
	// an empty list value, min and max are all -1 and the range test alone would pass.
	bool selected = value >= min && value <= max && getCount () > 0;
	if (!strings->prepend (string))
	{
		string->release ();
		return;
	}
	setMinValue (0);
	setMaxValue (getCount () - 1);
	// The same text stays selected; no selection stays none (an empty list
	// would otherwise select past its only entry).
	if (selected)
		value++;
	else
		value = -1;
	notifyChange (kChanged);
}

bool UStringListValue::insertStringAt (int32 index, const char16* text)
{
	CmString* string = strings ? new (std::nothrow) CmString (text) : nullptr;
	bool inserted = string && strings->insertAt (index, string);
	if (string && !inserted)
		string->release ();
	// Reached after a failed insertion too, so kChanged does not prove that a string was added;
	// the return value does.
	setRange ();
	notifyChange (kChanged);
	return inserted;
}

void UStringListValue::removeAllStrings ()
{
	if (strings)
		strings->removeAll ();
	// Back to the empty state: no range and no selection.
	min = -1;
	max = -1;
	value = -1;
	notifyChange (kChanged);
}

bool UStringListValue::removeStringAt (int32 index)
{
	if (!strings || index < 0 || index >= getCount () || !strings->removeAt (index))
		return false;
	setMaxValue (getCount () - 1);
	// Removing the only string brings back the -1 that marks an empty list.
	if (getCount () == 0)
		min = -1;
	return true;
}

void UStringListValue::addString (const char16* text)
{
	CmString* string = strings ? new (std::nothrow) CmString (text) : nullptr;
	if (!string)
		return;
	if (!strings->add (string))
		string->release ();
	setRange ();
	notifyChange (kChanged);
}

void UStringListValue::addStrings (const char16* const* list)
{
	if (!list)
		return;
	// The array ends with a null pointer. Each string goes through addString, so range and
	// listeners are updated once per string.
	for (; *list; list++)
		addString (*list);
}

bool UStringListValue::setStringAt (int32 index, const char16* text)
{
	if (!strings || index < 0 || index >= getCount ())
		return false;
	// Unchanged text counts as success, but sends no notification.
	if (equalText (stringAt (strings, index), text))
		return true;
	CmString* string = new (std::nothrow) CmString (text);
	if (!string)
		return false;
	// The count stays the same, so the range needs no update.
	if (!strings->replaceAt (index, string))
	{
		string->release ();
		return false;
	}
	notifyChange (kChanged);
	return true;
}

const char16* UStringListValue::getStringAt (int32 index)
{
	CmString* string = strings && index >= 0 ? stringAt (strings, index) : nullptr;
	if (!string)
		return nullptr;
	// Converts the stored string in place, so that text16 has wide text to return. The pointer
	// belongs to the list's string and must not be used once that string is replaced or removed.
	string->getString ().makeWide ();
	return string->getString ().text16 ();
}

int32 UStringListValue::getCount ()
{
	return strings ? strings->getCount () : 0;
}

bool UStringListValue::contains (const char16* text)
{
	return indexOf (text) >= 0;
}

tresult UStringListValue::setText (const char16* text)
{
	tresult result = kResultOk;
	// A formatter that takes the text decides the result, and the list is not searched.
	if (formatterTakes (text, result))
		return result;
	if (max == -1)
		return kResultOk;
	// The value doubles as list index, which works because min is 0 in a filled list. The first
	// match wins and is set even if already selected; unknown text leaves the value alone and
	// still answers kResultOk.
	for (int32 i = min; i <= max; i++)
		if (equalText (stringAt (strings, i), text))
		{
			setIntAndEdit (i);
			break;
		}
	return kResultOk;
}

int32 UStringListValue::indexOf (const char16* text)
{
	for (int32 i = 0; i < getCount (); i++)
		if (equalText (stringAt (strings, i), text))
			return i;
	return -1;
}

void UStringListValue::selectString (const char16* text)
{
	if (max == -1)
		return;
	for (int32 i = min; i <= max; i++)
		if (equalText (stringAt (strings, i), text))
		{
			// Unlike setText, selecting the string that is already selected causes no edit.
			if (i != value)
				setIntAndEdit (i);
			return;
		}
}

void UStringListValue::copyStrings (CmContainer& target)
{
	for (int32 i = 0; i < getCount (); i++)
	{
		CmObject* string = strings->at (i);
		// A target that owns its entries gets clones, since two owners would otherwise release the
		// same object. Any other target shares the pointers, which stay valid only while this list
		// keeps its strings.
		if (target.ownership == 1)
		{
			CmObject* copy = string->clone ();
			if (copy && !target.add (copy))
				copy->release ();
		}
		else
			target.add (string);
	}
}

//------------------------------------------------------------------------
// URecentStringListValue
//------------------------------------------------------------------------

URecentStringListValue::URecentStringListValue (int32 maximum) : maximum (maximum) {}

URecentStringListValue::URecentStringListValue (const URecentStringListValue& other)
: UStringListValue (other), maximum (other.maximum)
{}

CmObject* URecentStringListValue::clone ()
{
	return new (std::nothrow) URecentStringListValue (*this);
}

void URecentStringListValue::addString (const char16* text)
{
	// Removing the duplicate first means that re-adding a known string pushes no other out. With a
	// maximum of 3, adding "B" to "A", "B", "C" gives "B", "A", "C"; adding "D" to that drops "C"
	// and gives "D", "B", "A".
	int32 existing = indexOf (text);
	if (existing >= 0)
		removeStringAt (existing);
	// The count test spares an empty list, so even a maximum of 0 leaves the newest string in
	// place.
	if (getCount () > 0 && getCount () >= maximum)
		removeStringAt (getCount () - 1);
	insertStringAt (0, text);
}

bool URecentStringListValue::storeAttributes (FAttributes* attributes)
{
	if (!UStringListValue::storeAttributes (attributes))
		return false;
	attributes->setInt64 ("Max Recent", maximum);
	return true;
}

bool URecentStringListValue::restoreAttributes (FAttributes* attributes)
{
	if (!UStringListValue::restoreAttributes (attributes))
		return false;
	int32 stored = 0;
	// Attributes without this entry leave the present maximum as it is.
	if (attributes->getInt32 ("Max Recent", stored))
		maximum = stored;
	return true;
}

void URecentStringListValue::setMaxRecent (int32 n)
{
	// The oldest strings are at the end and go first: lowering the maximum to 2 with 4 strings
	// removes index 3, then index 2.
	while (getCount () > 0 && getCount () > n)
		removeStringAt (getCount () - 1);
	maximum = n;
}
