/*
 * Keeps sequences of integers, doubles, texts and objects, and hands them back one item at a time
 * through a read position held in the common base. A reader that stops before the end leaves that
 * position in mid-list, so the next full read needs a rewind first. Number lists copy their
 * values, object lists leave copying to CmArray, and text lists duplicate the texts themselves.
 * One flag covers all texts of a list, so the switch from borrowed to owned passes through
 * copyAllItems, which converts every item or none.
 */
#include "base/fattributelist.h"

#include "base/fattributes.h"
#include "base/fstring.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Storage of every list: starts empty and doubles when full (10, 20, 40
// ...), so that long lists are built and read in linear time.
constexpr int32 kInitialCapacity = 0;
constexpr int32 kGrowStep = -1;

// A runtime-heap copy of the text with its terminator; null when out of memory.
char16* duplicateText (const char16* text)
{
	size_t length = 0;
	while (text[length])
		length++;
	// The extra unit is the terminator: a text of 2 units has length 2 and takes 3 units, 6 bytes.
	auto* copy = static_cast<char16*> (std::malloc ((length + 1) * sizeof (char16)));
	if (copy)
		std::memcpy (copy, text, (length + 1) * sizeof (char16));
	return copy;
}

// The next item at the position, or false with the position back to 0.
template <class T, class Out>
bool takeNext (TArray<T>& items, int32& position, Out& out)
{
	// With two items, three calls give true, true, false, and a fourth starts again at the first
	// item. An empty list answers false at once. The output is written only on true, which the
	// pointer form of FStringList::getNext relies on.
	if (position < items.getCount ())
	{
		// The cast narrows for the smaller integer outputs: 0x12345 read into an int16 gives
		// 0x2345, with no sign that bits were lost.
		out = static_cast<Out> (items.at (position));
		position++;
		return true;
	}
	position = 0;
	return false;
}

// Same capacity, growth and items.
template <class T>
void copyItems (TArray<T>& target, TArray<T>& source)
{
	// Taking the full capacity first spares the adds below from growing step by step. A source
	// without storage leaves the target without any too.
	if (source.getSize () > 0)
		target.resize (source.getSize ());
	for (int32 i = 0; i < source.getCount (); i++)
		target.add (source.at (i));
}

} // namespace

//------------------------------------------------------------------------
// FAttrList
//------------------------------------------------------------------------

FAttrList::FAttrList () : position (0) {}

// The CmObject part is built new, not copied. The position carries over, so a number list cloned
// after reading item 0 continues with item 1.
FAttrList::FAttrList (const FAttrList& other) : CmObject (), position (other.position) {}

FAttrList::~FAttrList () {}

//------------------------------------------------------------------------
// FIntList
//------------------------------------------------------------------------

FIntList::FIntList () : items (kInitialCapacity, kGrowStep) {}

FIntList::FIntList (const FIntList& other)
: FAttrList (other), items (kInitialCapacity, other.items.getGrowStep ())
{
	copyItems (items, const_cast<FIntList&> (other).items);
}

FIntList::~FIntList () {}

CmObject* FIntList::clone ()
{
	return new (std::nothrow) FIntList (*this);
}

int32 FIntList::getCount () const
{
	return items.getCount ();
}

bool FIntList::add (int64 value)
{
	return items.add (value);
}

bool FIntList::add (const int64* values, int32 count)
{
	return items.append (values, count);
}

bool FIntList::reserve (int32 count)
{
	// Resizing only upwards keeps existing items: with capacity 20, a request for 15 succeeds
	// without touching the storage.
	return count <= items.getSize () || items.resize (count);
}

bool FIntList::getNext (int64& value)
{
	return takeNext (items, position, value);
}

bool FIntList::getNext (int32& value)
{
	return takeNext (items, position, value);
}

bool FIntList::getNext (int16& value)
{
	return takeNext (items, position, value);
}

//------------------------------------------------------------------------
// FFloatList
//------------------------------------------------------------------------

FFloatList::FFloatList () : items (kInitialCapacity, kGrowStep) {}

FFloatList::FFloatList (const FFloatList& other)
: FAttrList (other), items (kInitialCapacity, other.items.getGrowStep ())
{
	copyItems (items, const_cast<FFloatList&> (other).items);
}

FFloatList::~FFloatList () {}

CmObject* FFloatList::clone ()
{
	return new (std::nothrow) FFloatList (*this);
}

int32 FFloatList::getCount () const
{
	return items.getCount ();
}

bool FFloatList::add (double value)
{
	return items.add (value);
}

bool FFloatList::add (const double* values, int32 count)
{
	return items.append (values, count);
}

bool FFloatList::reserve (int32 count)
{
	return count <= items.getSize () || items.resize (count);
}

bool FFloatList::getNext (double& value)
{
	return takeNext (items, position, value);
}

//------------------------------------------------------------------------
// FStringList
//------------------------------------------------------------------------

FStringList::FStringList (bool ownsTexts) : items (kInitialCapacity, kGrowStep), ownsTexts (ownsTexts) {}

FStringList::FStringList (const FStringList& other)
: FAttrList (other), items (kInitialCapacity, kGrowStep), ownsTexts (false)
{
	// Overrides the position that the base constructor has just copied.
	position = 0;
	auto& source = const_cast<FStringList&> (other).items;
	// The pointers are only borrowed at this point. The flag must still be false here, or
	// makeOwnedCopies would do nothing and both lists would free the same texts.
	for (int32 i = 0; i < source.getCount (); i++)
		if (!items.add (source.at (i)))
			break;
	makeOwnedCopies ();
	// Never keep the other's pointers: they go with it.
	if (!ownsTexts || items.getCount () != source.getCount ())
	{
		// Frees duplicates when the copying worked but the list came out short. When the copying
		// failed the flag is still false, so this does nothing and the other list's texts survive.
		freeItems ();
		items.removeAll ();
		ownsTexts = true;
	}
}

FStringList::~FStringList ()
{
	freeItems ();
}

void FStringList::freeItems ()
{
	if (!ownsTexts)
		return;
	for (int32 i = 0; i < items.getCount (); i++)
		std::free (const_cast<char16*> (items.at (i)));
}

CmObject* FStringList::clone ()
{
	return new (std::nothrow) FStringList (*this);
}

int32 FStringList::getCount () const
{
	return items.getCount ();
}

bool FStringList::copyAllItems ()
{
	int32 count = items.getCount ();
	auto** copies = new (std::nothrow) char16*[count > 0 ? count : 1];
	if (!copies)
		return false;
	// The copies gather in a side array, so a failure at item 2 frees copies 0 and 1 and leaves
	// the list as it was.
	for (int32 i = 0; i < count; i++)
	{
		copies[i] = duplicateText (items.at (i));
		if (!copies[i])
		{
			for (int32 k = 0; k < i; k++)
				std::free (copies[k]);
			delete[] copies;
			return false;
		}
	}
	// The old pointers are dropped without being freed, which is right only for borrowed texts.
	// Call this only while ownsTexts is false, as both callers check. An empty list has nothing to
	// replace but still becomes owning.
	for (int32 i = 0; i < count; i++)
		items.at (i) = copies[i];
	delete[] copies;
	ownsTexts = true;
	return true;
}

void FStringList::makeOwnedCopies ()
{
	if (!ownsTexts)
		copyAllItems ();
}

bool FStringList::add (const char16* text, bool copy, bool markOwning)
{
	if (!text)
		return false;
	// The list frees all its texts or none, so its items are owned or
	// borrowed alike: a list that comes to own texts copies those it borrowed.
	bool owning = ownsTexts || markOwning || copy;
	// Must come before the new text is appended, or a block handed over would itself be duplicated
	// and its original lost. If a later step fails, the list stays owning with its earlier items.
	if (owning && !ownsTexts && !copyAllItems ())
		return false;
	// Only copy false with markOwning true passes the caller's block in. With both false, an
	// owning list stores a duplicate and a borrowing list stores the pointer as it is.
	bool handOver = !copy && markOwning;
	const char16* item = text;
	if (owning && !handOver)
	{
		item = duplicateText (text);
		if (!item)
			return false;
	}
	if (!items.add (item))
	{
		// Item differs from text only when it was duplicated here. A block meant to be handed over
		// is not freed, so after false it is still the caller's.
		if (item != text)
			std::free (const_cast<char16*> (item));
		return false;
	}
	return true;
}

bool FStringList::getNext (String& text)
{
	const char16* item = nullptr;
	if (!takeNext (items, position, item))
		return false;
	text.assign (item);
	return true;
}

const char16* FStringList::getNext ()
{
	const char16* item = nullptr;
	// The result can be ignored because item stays null at the end. The pointer returned still
	// belongs to the list or to whoever lent the text, so the caller must not free it.
	takeNext (items, position, item);
	return item;
}

const char16* FStringList::at (int32 index) const
{
	if (index < 0 || index >= items.getCount ())
		return nullptr;
	return const_cast<FStringList*> (this)->items.at (index);
}

//------------------------------------------------------------------------
// FObjectList, FSubList
//------------------------------------------------------------------------

FObjectList::FObjectList (bool owning) : items (kInitialCapacity, kGrowStep)
{
	items.ownership = owning ? 1 : 0;
}

FObjectList::FObjectList (const FObjectList& other) : FAttrList (other), items (other.items) {}

FObjectList::~FObjectList () {}

CmObject* FObjectList::clone ()
{
	return new (std::nothrow) FObjectList (*this);
}

int32 FObjectList::getCount () const
{
	return items.getCount ();
}

bool FObjectList::add (CmObject* object)
{
	return items.add (object);
}

bool FObjectList::getNext (CmObject*& object)
{
	// The same scheme as takeNext, which accepts only a TArray and so cannot serve a CmArray.
	if (position < items.getCount ())
	{
		object = items.at (position);
		position++;
		return true;
	}
	position = 0;
	return false;
}

CmObject* FObjectList::getNext ()
{
	CmObject* object = items.at (position);  // null past the end
	// Advances even past the end, where the null branch sets it back: two objects give positions
	// 1, 2, then 0.
	position++;
	if (!object)
	{
		position = 0;
		return nullptr;
	}
	// The added reference keeps the object alive for the caller even if an owning list goes first.
	object->addRef ();
	return object;
}

FSubList::FSubList () : FObjectList (true) {}

FSubList::FSubList (const FSubList& other) : FObjectList (other) {}

FSubList::~FSubList () {}

CmObject* FSubList::clone ()
{
	return new (std::nothrow) FSubList (*this);
}

bool FSubList::add (FAttributes* tree)
{
	// The qualified name is needed: a plain add with a tree pointer would pick this same overload
	// and recurse without end.
	return FObjectList::add (tree);
}

//------------------------------------------------------------------------
// FAttrBuffer
//------------------------------------------------------------------------

FAttrBuffer::FAttrBuffer (const void* data, uint32 size) : data (data), size (size) {}

FAttrBuffer::~FAttrBuffer () {}

CmObject* FAttrBuffer::clone ()
{
	return new (std::nothrow) FAttrBuffer (data, size);
}
