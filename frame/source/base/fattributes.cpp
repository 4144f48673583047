/*
 * Keeps a tree of named values (numbers, texts and objects) in one hash table, and writes, reads,
 * copies and searches it. Typed setters and getters go through the table; nested trees, lists,
 * byte blocks and snapshots are all object entries, told apart by runtime casts. Lists carry their
 * own read position, which the next-item calls advance and the rewind calls reset. Entries may
 * borrow the caller's texts, bytes or objects, so those must stay alive until the entry goes or
 * detach() has replaced the borrowing. Cycles through nested trees and sub lists are refused on
 * insertion, which lets the recursive walks end.
 */
#include "base/fattributes.h"

#include "collect/cmdelegatingunknown.h"

#include "base/fattrbinary.h"

#include "base/fattributelist.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/ftaggedvalue.h"
#include "base/fxmlobject.h"
#include "base/tarray.h"
#include "base/thashtable.h"
#include "collect/cmarchive.h"
#include "collect/cmbuffer.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmstring.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

// The table's ownership modes and flags.
constexpr int32 kPointOnly = FAttributeTable::kPointOnly;
constexpr int32 kAdopt = FAttributeTable::kAdopt;

// A tree made through the class factory by the IAttributeAccess ID is handed
// out as that interface.
FUnknown* createAttributeAccess ()
{
	// The cast selects the IAttributeAccess side of the object. FAttributes has a second base,
	// CmObject, and a pointer to that side would not be the interface the ID asks for.
	auto* tree = new (std::nothrow) FAttributes;
	return tree ? static_cast<IAttributeAccess*> (tree) : nullptr;
}

using V = FAttributeValue;

// The text of a text value in the width it has now, so that reading it
// converts nothing.
ConstString storedText (FAttributeValue& value)
{
	if (value.isWide ())
		return ConstString (value.getString16 ());
	return ConstString (value.getString8 ());
}

// A double truncated toward zero, held within the int64 range (NaN gives 0).
int64 truncateToInt64 (double number)
{
	// NaN compares false with everything, so it would pass both range checks below and reach the
	// cast, where converting it is undefined.
	if (std::isnan (number))
		return 0;
	// The limit is 2^63, which a double holds exactly while INT64_MAX does not. With >=, 2^63
	// itself is clamped too; below it the cast drops the fraction, so -2.7 gives -2.
	if (number >= 9223372036854775808.0)
		return INT64_MAX;
	if (number <= -9223372036854775808.0)
		return INT64_MIN;
	return static_cast<int64> (number);
}

// Whether the object is the tree, or leads back to it through members and sub
// lists: putting it into the tree would make a tree that holds itself, which
// every walk of the tree (writing it, copying it) would follow for ever. Trees
// that share their entries (copyTo) count as one.
bool leadsBackTo (CmObject* object, const FAttributes& tree)
{
	// This may be null, which is why the comparison in the loop tests own first: two trees without
	// an array would otherwise count as sharing one.
	const CmArray* entries = tree.getTable ().peekArray ();
	// An explicit stack replaces recursion, so deep nesting costs heap and not call stack. Null
	// members may be pushed, since they are skipped when popped.
	std::vector<CmObject*> pending {object};
	// Each object is expanded once. This keeps shared subtrees cheap and ends the search even if
	// the objects walked already form a loop.
	std::unordered_set<CmObject*> seen;
	while (!pending.empty ())
	{
		CmObject* next = pending.back ();
		pending.pop_back ();
		if (!next || !seen.insert (next).second)
			continue;
		if (auto* inner = objectCast<FAttributes> (next))
		{
			const CmArray* own = inner->getTable ().peekArray ();
			// The same tree or the same entry array both count. An insertion through one tree
			// shows up in every tree using that array, so comparing tree addresses alone would
			// miss a loop.
			if (inner == &tree || (own && own == entries))
				return true;
			for (int32 i = 0, count = own ? own->getCount () : 0; i < count; i++)
				if (auto* value = static_cast<FAttributeValue*> (own->at (i)); value && value->getType () == V::kObject)
					pending.push_back (value->getObject ());
		}
		else if (auto* list = objectCast<FSubList> (next))
			for (int32 i = 0; i < list->getCount (); i++)
				pending.push_back (list->at (i));
	}
	return false;
}

} // namespace

MetaClass FAttributes::metaClass ("FAttributes", &createFObject<FAttributes>, nullptr, &CmObject::metaClass);
static MetaClass attributesAlias (FAttributes::metaClass, "Attributes");
// This record has no class name and is keyed by the interface ID alone. Its creator returns the
// interface pointer, unlike that of the class record above.
static MetaClass attributeAccessRecord (nullptr, &createAttributeAccess, IAttributeAccess::iid.bytes ());

//------------------------------------------------------------------------
// Construction and the whole tree
//------------------------------------------------------------------------

FAttributes::FAttributes () {}

// The bases are default constructed, so nothing of the CmObject state of other is carried over;
// the table is the one thing copied.
FAttributes::FAttributes (const FAttributes& other) : CmObject (), IAttributeAccess (), table (other.table) {}

FAttributes::~FAttributes () {}

// A pointer handed out here carries a reference that the caller must release. IDs other than
// IAttributeAccess are left to CmObject.
tresult FAttributes::queryInterface (const uint8* iid, void** obj)
{
	if (IAttributeAccess::iid == iid)
	{
		addRef ();
		*obj = static_cast<IAttributeAccess*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

// Both bases declare reference counting. This override and release() send calls made through
// either one to the single count in CmObject.
uint32 FAttributes::addRef ()
{
	return CmObject::addRef ();
}

uint32 FAttributes::release ()
{
	return CmObject::release ();
}

// When a tree is itself the object being stored, its state is its entries, so the target ends up
// sharing them through copyTo.
bool FAttributes::storeAttributes (FAttributes* other)
{
	return copyTo (other);
}

bool FAttributes::writeToStream (CmObjectArchive& archive)
{
	FAttrBinaryContext context (archive.getStream (), true);
	// One set serves the whole write and is passed down with the context, so it must not be made
	// anew for a nested tree.
	FAttrWrittenSet written;
	return writeAttributesBinary (context, this, written);
}

bool FAttributes::readFromStream (CmObjectArchive& archive)
{
	FAttrBinaryContext context (archive.getStream (), false, &archive);
	FAttrInstanceTable instances;
	FAttrReferenceList references;
	if (!readAttributesBinary (context, this, instances, references))
		return false;
	// References are resolved after the whole tree has been read, because the instance one refers
	// to need not have been entered in the table when the reference itself was read.
	references.resolve (instances);
	return true;
}

bool FAttributes::restoreAttributes (FAttributes* other)
{
	return copyFrom (other);
}

// Goes through the copy constructor and so the table's own copying, not through copyTo. The caller
// owns the new tree; null means that the allocation failed.
CmObject* FAttributes::clone ()
{
	return new (std::nothrow) FAttributes (*this);
}

// The target drops its own entries and uses the very array of this tree. From then on a change to
// an entry made through either tree is seen through both.
bool FAttributes::copyTo (FAttributes* other)
{
	if (!other)
		return false;
	// Without an array the target is left as it was, because setArray has not been reached yet.
	CmArray* entries = table.getArray ();
	if (!entries)
		return false;
	other->table.setArray (entries);
	return true;
}

bool FAttributes::copyFrom (FAttributes* other)
{
	return other ? other->copyTo (this) : false;
}

void FAttributes::removeAll ()
{
	table.removeAll ();
}

bool FAttributes::contains (const char8* name) const
{
	return table.contains (name);
}

bool FAttributes::remove (const char8* name)
{
	return table.remove (name);
}

// A missing entry and an object of another class both give null, so callers cannot tell them
// apart. No reference is added: the pointer is good as long as the entry holds its object.
template <class T>
T* FAttributes::entryObject (const char8* name) const
{
	FAttributeValue* value = table.find (name);
	return value ? objectCast<T> (value->getObject ()) : nullptr;
}

// Recurses through nested trees and the trees in sub lists. It has no guard against loops and
// relies on setObject and addToSubList refusing them. Trees inside snapshots are not entered.
void FAttributes::rewindLists ()
{
	CmArray* entries = table.peekArray ();
	if (!entries)
		return;
	for (int32 i = 0; i < entries->getCount (); i++)
	{
		auto* value = static_cast<FAttributeValue*> (entries->at (i));
		if (value->getType () != V::kObject)
			continue;  // interface entries are not visited
		CmObject* object = value->getObject ();
		// FSubList has to be tested before the general FAttrList, whose branch would rewind the
		// list itself but not the lists inside its trees.
		if (auto* tree = objectCast<FAttributes> (object))
			tree->rewindLists ();
		else if (auto* trees = objectCast<FSubList> (object))
		{
			trees->rewind ();
			for (int32 index = 0; index < trees->getCount (); index++)
				if (auto* subTree = objectCast<FAttributes> (trees->at (index)))
					subTree->rewindLists ();
		}
		else if (auto* list = objectCast<FAttrList> (object))
			list->rewind ();
	}
}

//------------------------------------------------------------------------
// Numbers
//------------------------------------------------------------------------

bool FAttributes::setInt64 (const char8* name, int64 value)
{
	return table.setInt (name, value);
}

bool FAttributes::setFloat (const char8* name, double value)
{
	return table.setFloat (name, value);
}

// Converts on reading and leaves the entry's type as it is: a stored 2.9 reads as 2, and a text is
// parsed in its stored width. When the name is missing or the type has no numeric reading, out
// keeps its value.
bool FAttributes::getInt64 (const char8* name, int64& out)
{
	FAttributeValue* value = table.find (name);
	if (!value)
		return false;
	switch (value->getType ())
	{
		case V::kInteger:
			out = value->getInt ();
			return true;
		case V::kFloat:
			out = truncateToInt64 (value->getFloat ());
			return true;
		case V::kText:
			return storedText (*value).parseInt64 (out, 0, true);
		default:
			return false;
	}
}

// Gives 0 for a missing entry as well as for a stored zero. Use the overload with an out parameter
// where the difference matters.
int64 FAttributes::getInt64 (const char8* name)
{
	int64 value = 0;
	getInt64 (name, value);
	return value;
}

// All narrower integer getters come through here. There is no range check: a stored 300 read as
// int8 gives 44, and -1 read as uint8 gives 255. On failure out keeps its value.
template <class T>
bool FAttributes::getNarrow (const char8* name, T& out)
{
	int64 value = 0;
	if (!getInt64 (name, value))
		return false;
	out = static_cast<T> (value);  // the low bits
	return true;
}

bool FAttributes::getInt8 (const char8* name, int8& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getUInt8 (const char8* name, uint8& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getInt16 (const char8* name, int16& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getUInt16 (const char8* name, uint16& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getInt32 (const char8* name, int32& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getUInt32 (const char8* name, uint32& out)
{
	return getNarrow (name, out);
}

// Long means 32 bits here, whatever width the platform gives its own long.
bool FAttributes::getLong (const char8* name, int32& out)
{
	return getNarrow (name, out);
}

bool FAttributes::getULong (const char8* name, uint32& out)
{
	return getNarrow (name, out);
}

// True means greater than zero, not merely nonzero: -1 reads as false. A stored 0.5 is false as
// well, because getInt64 truncates it to 0 first.
bool FAttributes::getBool (const char8* name, bool& out)
{
	int64 value = 0;
	if (!getInt64 (name, value))
		return false;
	out = value > 0;
	return true;
}

bool FAttributes::getFloat (const char8* name, double& out)
{
	FAttributeValue* value = table.find (name);
	if (!value)
		return false;
	switch (value->getType ())
	{
		case V::kFloat:
			out = value->getFloat ();
			return true;
		case V::kInteger:
			// Integers beyond 2^53 may lose their low digits: 9007199254740993 becomes
			// 9007199254740992 under the default rounding.
			out = static_cast<double> (value->getInt ());
			return true;
		case V::kText:
			return storedText (*value).parseFloat (out, 0, true);
		default:
			return false;
	}
}

// Reads at full precision and narrows afterwards, so out is written only once a value has been
// found and converted.
bool FAttributes::getFloat32 (const char8* name, float& out)
{
	double value = 0.0;
	if (!getFloat (name, value))
		return false;
	out = static_cast<float> (value);
	return true;
}

// As with the one-argument getInt64, a missing entry and a stored zero look the same to the
// caller.
double FAttributes::getDouble (const char8* name)
{
	double value = 0.0;
	getFloat (name, value);
	return value;
}

//------------------------------------------------------------------------
// Texts
//------------------------------------------------------------------------

bool FAttributes::setString8 (const char8* name, const char8* text, bool copy)
{
	// A null text deletes the entry and still answers false, so false does not mean that the tree
	// is unchanged.
	if (!text)
	{
		table.remove (name);
		return false;
	}
	// The table's flag is the reverse of copy. With copy false the entry keeps the caller's
	// pointer, and the characters must outlive the entry or last until detach() makes the text
	// owned.
	return table.setString8 (name, text, !copy);
}

bool FAttributes::setString16 (const char8* name, const char16* text, bool copy)
{
	if (!text)
	{
		table.remove (name);
		return false;
	}
	return table.setString16 (name, text, !copy);
}

bool FAttributes::setWideString (const char8* name, const char16* text, bool copy)
{
	return setString16 (name, text, copy);
}

bool FAttributes::setString (const char8* name, const String& text, bool copy)
{
	// The buffer as it is: reading the text through text8/text16 could
	// convert it, and a borrowed pointer must be the string's own.
	if (text.isWideString ())
		return setString16 (name, text.isEmpty () ? u"" : static_cast<const char16*> (text.rawBuffer ()), copy);
	// An empty string is replaced by a literal, since a null buffer would make the setter remove
	// the entry. The literal also lives for the whole program, so it can be borrowed when copy is
	// false.
	return setString8 (name, text.isEmpty () ? "" : static_cast<const char8*> (text.rawBuffer ()), copy);
}

// Numbers are not turned into text here: any entry that is not a text gives false and leaves out
// alone.
bool FAttributes::getString (const char8* name, String& out)
{
	FAttributeValue* value = table.find (name);
	if (!value || value->getType () != V::kText)
		return false;
	if (value->isWide ())
		out.assign (value->getString16 ());
	else
		out.assign (value->getString8 ());
	return true;
}

// The pointer belongs to the entry, so copy the text if it must outlast a change to it. Asking for
// the width that is not stored can convert the entry's text, which getString avoids by checking
// isWide first.
const char16* FAttributes::getStringPtr (const char8* name)
{
	FAttributeValue* value = table.find (name);
	return value ? value->getString16 () : nullptr;
}

const char8* FAttributes::getString8Ptr (const char8* name)
{
	FAttributeValue* value = table.find (name);
	return value ? value->getString8 () : nullptr;
}

//------------------------------------------------------------------------
// Objects
//------------------------------------------------------------------------

bool FAttributes::setObject (const char8* name, CmObject* object, bool adopt)
{
	// The check comes before the table is touched, so a refusal leaves an existing entry in place.
	// With adopt, success hands the caller's reference to the tree, while after false the caller
	// still has it to release. Without adopt the tree adds no reference and the object must
	// outlive the entry.
	if (leadsBackTo (object, *this))
		return false;
	return table.setObject (name, object, adopt ? kAdopt : kPointOnly);
}

// A null object counts as success and leaves an entry already stored under the name as it is.
bool FAttributes::setObjectIfNotNull (const char8* name, CmObject* object, bool adopt)
{
	return object ? setObject (name, object, adopt) : true;
}

namespace {

// The object an entry or list item stands for: a snapshot stands for the
// object it makes. Null when a class name is given and the object is no kind of it.
CmObject* resolved (CmObject* object, const char8* className)
{
	// Unwrapping comes before the class check, so className is compared with the object a snapshot
	// makes and not with the snapshot's own class. No reference is added here; callers that hand
	// the object on do that.
	if (auto* wrapper = objectCast<FXmlObject> (object))
		object = wrapper->getObject ();
	if (object && className && !object->isKindOf (className, true))
		return nullptr;
	return object;
}

} // namespace

// The result carries a reference that the caller must release, unlike getSubAttributes and
// getXmlAttributes, whose pointers are borrowed from the entry.
CmObject* FAttributes::getObject (const char8* name, const char8* className)
{
	FAttributeValue* value = table.find (name);
	CmObject* object = value ? resolved (value->getObject (), className) : nullptr;
	if (object)
		object->addRef ();
	return object;
}

FAttributes* FAttributes::getSubAttributes (const char8* name)
{
	return entryObject<FAttributes> (name);
}

// Gives the state kept in a snapshot without making the object that the snapshot stands for.
FAttributes* FAttributes::getXmlAttributes (const char8* name)
{
	auto* wrapper = entryObject<FXmlObject> (name);
	return wrapper ? wrapper->getAttributes () : nullptr;
}

// Stores the object's state and not the object: it writes itself into a fresh tree, which becomes
// the entry. The object may go afterwards, except for anything that its storeAttributes left
// borrowed in the tree.
bool FAttributes::storeObject (const char8* name, CmObject* object)
{
	if (!object)
		return false;
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return false;
	// setObject is tried only if storing succeeded. If either fails the tree was not taken over,
	// so the reference from new is given back here.
	if (!object->storeAttributes (tree) || !setObject (name, tree, true))
	{
		tree->release ();
		return false;
	}
	return true;
}

bool FAttributes::restoreObject (const char8* name, CmObject* object)
{
	FAttributes* tree = getSubAttributes (name);
	return tree && object && object->restoreAttributes (tree);
}

//------------------------------------------------------------------------
// Lists
//------------------------------------------------------------------------

template <class T, class... Args>
T* FAttributes::listToAddTo (const char8* name, Args... args)
{
	// An entry of another kind counts as no list, and a new list is then set under its name. The
	// arguments apply to a new list only, so callers that pass an owning mode must check the mode
	// of the list they get.
	if (T* list = entryObject<T> (name))
		return list;
	auto* list = new (std::nothrow) T (args...);
	if (list && !setObject (name, list, true))
	{
		list->release ();
		list = nullptr;
	}
	return list;
}

bool FAttributes::addToIntList (const char8* name, int64 value)
{
	auto* list = listToAddTo<FIntList> (name);
	return list && list->add (value);
}

bool FAttributes::addToFloatList (const char8* name, double value)
{
	auto* list = listToAddTo<FFloatList> (name);
	return list && list->add (value);
}

// The read position lives in the list and not with the caller, so two readers of the same entry
// advance each other. Call rewindList to start from the beginning.
bool FAttributes::getNextFromIntList (const char8* name, int64& value)
{
	auto* list = entryObject<FIntList> (name);
	return list && list->getNext (value);
}

bool FAttributes::getNextFromIntList (const char8* name, int32& value)
{
	auto* list = entryObject<FIntList> (name);
	return list && list->getNext (value);
}

bool FAttributes::getNextFromIntList (const char8* name, int16& value)
{
	auto* list = entryObject<FIntList> (name);
	return list && list->getNext (value);
}

bool FAttributes::getNextFromFloatList (const char8* name, double& value)
{
	auto* list = entryObject<FFloatList> (name);
	return list && list->getNext (value);
}

bool FAttributes::addToStringList (const char8* name, const char16* text, bool copy)
{
	if (!text)
		return false;
	auto* list = listToAddTo<FStringList> (name, copy);
	// A list either owns all its texts or borrows them all. Adding in the other mode is refused,
	// since the list could not tell which texts to free.
	if (!list || list->isOwning () != copy)
		return false;
	return list->add (text, copy, false);
}

bool FAttributes::addToStringList (const char8* name, const char8* text)
{
	if (!text)
		return false;
	auto* list = listToAddTo<FStringList> (name, true);
	if (!list || !list->isOwning ())
		return false;
	// The list keeps wide texts, so the 8-bit text is widened in a local string first. That string
	// dies on return, which is why the list must be an owning one and copy the text.
	String wide (text);
	if (!wide.makeWide (0))
		return false;
	return list->add (wide.text16 (), true, false);
}

bool FAttributes::getNextFromStringList (const char8* name, String& text)
{
	auto* list = entryObject<FStringList> (name);
	return list && list->getNext (text);
}

// With owning true the list takes over the caller's reference on success; with false it merely
// points at the object. As with texts, one list cannot mix the two modes.
bool FAttributes::addToObjectList (const char8* name, CmObject* object, bool owning)
{
	if (!object)
		return false;
	auto* list = listToAddTo<FObjectList> (name, owning);
	if (!list || list->isOwning () != owning)
		return false;
	return list->add (object);
}

// Null can mean the end, a missing list or an item that is no kind of className. In the last case
// the position has already moved past the item, so with a class filter null does not prove the
// end. A returned object must be released by the caller.
CmObject* FAttributes::getNextFromObjectList (const char8* name, const char8* className)
{
	auto* list = entryObject<FObjectList> (name);
	if (!list)
		return nullptr;
	CmObject* item = nullptr;
	if (!list->getNext (item))
		return nullptr;
	CmObject* object = resolved (item, className);
	if (object)
		object->addRef ();
	return object;
}

// Searches from the start whatever the position was, and looks at snapshots only; plain objects
// are passed over. After a match the position stays behind the matched item, so a later next-item
// call continues from there. The tree returned is borrowed from its snapshot.
FAttributes* FAttributes::findStoredState (const char8* name, const char8* className)
{
	auto* list = entryObject<FObjectList> (name);
	if (!list)
		return nullptr;
	list->rewind ();
	CmObject* item = nullptr;
	while (list->getNext (item))  // false at the end, with the position back at 0
	{
		auto* wrapper = objectCast<FXmlObject> (item);
		if (wrapper && (!className || wrapper->isClass (className)))
			return wrapper->getAttributes ();
	}
	return nullptr;
}

// On success the sub list takes over the caller's reference to the tree; on false the caller still
// owns it.
bool FAttributes::addToSubList (const char8* name, FAttributes* tree)
{
	if (!tree || leadsBackTo (tree, *this))
		return false;
	auto* list = listToAddTo<FSubList> (name);
	return list && list->add (tree);
}

FAttributes* FAttributes::getNextFromSubList (const char8* name)
{
	auto* list = entryObject<FSubList> (name);
	CmObject* item = list ? list->getNext () : nullptr;
	// getNext added a reference, so an item that is no tree has to be released before null is
	// returned, or that reference would be lost.
	if (item && !objectCast<FAttributes> (item))
	{
		item->release ();
		return nullptr;
	}
	return static_cast<FAttributes*> (item);
}

bool FAttributes::storeObjectToSubList (const char8* name, CmObject* object, bool detach)
{
	if (!object)
		return false;
	auto* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return false;
	if (!object->storeAttributes (tree))
	{
		tree->release ();
		return false;
	}
	// Detaching frees the tree from texts, bytes and objects that the stored object merely lent
	// it, so that it can outlive them. It happens before the tree joins the list.
	if (detach)
		tree->detach ();  // a partly detached tree is kept all the same
	if (!addToSubList (name, tree))
	{
		tree->release ();
		return false;
	}
	return true;
}

// Uses up one item even if object is null or cannot restore itself: the position has moved on by
// then. The reference from getNextFromSubList is released in both cases.
bool FAttributes::restoreNextObjectFromSubList (const char8* name, CmObject* object)
{
	FAttributes* tree = getNextFromSubList (name);
	if (!tree)
		return false;
	bool restored = object && object->restoreAttributes (tree);
	tree->release ();
	return restored;
}

// Works for every kind of list through the common base FAttrList. An empty list and a missing one
// both give 0.
int32 FAttributes::getListCount (const char8* name)
{
	auto* list = entryObject<FAttrList> (name);
	return list ? list->getCount () : 0;
}

int32 FAttributes::rewindList (const char8* name)
{
	auto* list = entryObject<FAttrList> (name);
	if (!list)
		return kResultFalse;
	list->rewind ();
	return kResultOk;
}

int32 FAttributes::rewindAllLists ()
{
	rewindLists ();
	return kResultOk;
}

//------------------------------------------------------------------------
// Byte blocks
//------------------------------------------------------------------------

int32 FAttributes::setBinary (const char8* name, const void* data, uint32 size, bool copy)
{
	// With copy false the entry only refers to the caller's bytes, which must stay valid and
	// unmoved until the entry goes or detach() copies them.
	CmObject* block = nullptr;
	if (copy)
		block = new (std::nothrow) CmBuffer (data, size);
	else
		block = new (std::nothrow) FAttrBuffer (data, size);
	if (!block)
		return kResultFalse;
	if (!setObject (name, block, true))
	{
		block->release ();
		return kResultFalse;
	}
	return kResultOk;
}

namespace {

// The bytes and size of a byte block; false for any other object. A CmBuffer
// counts with its whole block, not its used size. A stream larger than a
// 32-bit size is no block here: its bytes would be handed on cut.
bool blockOf (CmObject* object, const void*& data, uint32& size)
{
	if (auto* stream = objectCast<FMemoryStream> (object))
	{
		// A size of 4294967295 still passes; 4294967296 would be cut to 0 by the cast below.
		if (stream->getSize () > UINT32_MAX)
			return false;
		data = stream->getData ();
		size = static_cast<uint32> (stream->getSize ());
		return true;
	}
	if (auto* buffer = objectCast<CmBuffer> (object))
	{
		data = buffer->getData ();
		size = buffer->getSize ();
		return true;
	}
	if (auto* bytes = objectCast<FAttrBuffer> (object))
	{
		data = bytes->getData ();
		size = bytes->getSize ();
		return true;
	}
	return false;
}

} // namespace

// The pointer is borrowed from the block. For the number of bytes behind it ask getBinarySize,
// which picks the block in the same way.
const void* FAttributes::getBinaryData (const char8* name)
{
	FAttributeValue* value = table.find (name);
	const void* data = nullptr;
	uint32 size = 0;
	return value && blockOf (value->getObject (), data, size) ? data : nullptr;
}

uint32 FAttributes::getBinarySize (const char8* name)
{
	FAttributeValue* value = table.find (name);
	const void* data = nullptr;
	uint32 size = 0;
	return value && blockOf (value->getObject (), data, size) ? size : 0;
}

// Here size is the number of bytes wanted, not the capacity of dest. From a block of 16 bytes, 4
// copies the first four, while 20 fails and copies nothing.
int32 FAttributes::getBinary (const char8* name, void* dest, uint32 size)
{
	FAttributeValue* value = table.find (name);
	const void* data = nullptr;
	uint32 available = 0;
	if (!value || !blockOf (value->getObject (), data, available) || size > available)
		return kResultFalse;
	// An empty block may have a null data pointer, and memcpy must not be given null even for a
	// length of zero.
	if (size > 0)
		std::memcpy (dest, data, size);
	return kResultOk;
}

//------------------------------------------------------------------------
// IAttributeAccess values
//------------------------------------------------------------------------

int32 FAttributes::setValue (const char8* name, TaggedValue* value)
{
	// Texts from a value are always copied, so the value may change or go afterwards. Objects keep
	// the kind of hold that the value has on them.
	if (!value)
		return kResultFalse;
	bool done = false;
	switch (value->typeFlags ())
	{
		case TaggedValue::kInteger:
			done = setInt64 (name, value->asInteger ());
			break;
		case TaggedValue::kFloat:
			done = setFloat (name, value->asDouble ());
			break;
		case TaggedValue::kText8:
			done = setString8 (name, value->asText8 (), true);
			break;
		case TaggedValue::kText16:
			done = setString16 (name, value->asText16 (), true);
			break;
		case TaggedValue::kObject:
		{
			FUnknown* unknown = value->asObject ();
			CmObject* object = castToCmObject (unknown);
			if (!object)
			{
				if (!unknown)
					return kResultFalse;
				// An interface outside the framework's classes lives in a wrapper.
				auto* wrapper = new (std::nothrow) CmDelegatingUnknown (unknown, nullptr);
				if (!wrapper)
					return kResultFalse;
				// This goes straight to the table: the wrapper is neither a tree nor a sub list,
				// so leadsBackTo would have nothing to follow. A wrapper that is not taken is
				// released here.
				done = table.setObject (name, wrapper, kAdopt);
				if (!done)
					wrapper->release ();
				break;
			}
			bool owned = value->holdsOwnCopy ();
			if (leadsBackTo (object, *this))
				return kResultFalse;
			// If the value owns its reference the tree adopts it. Otherwise the entry just points
			// at the object, which must then be kept alive by someone else.
			done = table.setObject (name, object, owned ? kAdopt : kPointOnly);
			if (done && owned)
				value->setHoldsOwnCopy (false);  // the tree has the reference now
			break;
		}
		default:
			return kResultFalse;
	}
	return done ? kResultOk : kResultFalse;
}

int32 FAttributes::appendValue (const char8* name, TaggedValue* value)
{
	if (!value)
		return kResultFalse;
	bool done = false;
	switch (value->typeFlags ())
	{
		case TaggedValue::kInteger:
			done = addToIntList (name, value->asInteger ());
			break;
		case TaggedValue::kFloat:
			done = addToFloatList (name, value->asDouble ());
			break;
		case TaggedValue::kText8:
			done = addToStringList (name, value->asText8 ());
			break;
		case TaggedValue::kText16:
			done = addToStringList (name, value->asText16 (), true);
			break;
		case TaggedValue::kObject:
		{
			// Unlike setValue, this does not wrap an interface from outside the framework's
			// classes; such a value is refused.
			CmObject* object = castToCmObject (value->asObject ());
			if (!object)
				return kResultFalse;
			bool owned = value->holdsOwnCopy ();
			// The object's class chooses the list: trees go to a sub list, anything else to an
			// object list. An object list must match the value's hold, so owned and unowned
			// objects cannot be appended under one name.
			if (auto* tree = objectCast<FAttributes> (object))
			{
				// The sub list takes a reference over: the value's own, or a new one.
				if (!owned)
					tree->addRef ();
				done = addToSubList (name, tree);
				if (!done && !owned)
					tree->release ();
			}
			else
				done = addToObjectList (name, object, owned);
			// The value lets go of its reference only where the tree took it.
			if (done && owned)
				value->setHoldsOwnCopy (false);
			break;
		}
		default:
			return kResultFalse;
	}
	return done ? kResultOk : kResultFalse;
}

int32 FAttributes::getValue (const char8* name, TaggedValue* out)
{
	FAttributeValue* value = table.find (name);
	if (!value || !out)
		return kResultFalse;
	switch (value->getType ())
	{
		case V::kInteger:
			out->assign (value->getInt ());
			return kResultOk;
		case V::kFloat:
			out->assign (value->getFloat ());
			return kResultOk;
		case V::kText:
			// The text goes out in its stored width, so that reading a value does not convert the
			// entry.
			if (value->isWide ())
				out->assign (value->getString16 ());
			else
				out->assign (value->getString8 ());
			return kResultOk;
		case V::kObject:
			// A snapshot answers with the object it makes, or fails if there is none. The value is
			// not marked as holding a reference, in contrast to takeNextValue.
			if (CmObject* object = resolved (value->getObject (), nullptr))
			{
				out->assign (static_cast<FUnknown*> (static_cast<FObject*> (object)));
				return kResultOk;
			}
			return kResultFalse;
		default:
			return kResultFalse;
	}
}

// The value's type follows from the kind of list under the name. Failure covers the end of the
// list as well as an entry that is no list, and out is then not assigned.
int32 FAttributes::takeNextValue (const char8* name, TaggedValue* out)
{
	FAttributeValue* value = table.find (name);
	CmObject* object = value ? value->getObject () : nullptr;
	if (!object || !out)
		return kResultFalse;

	if (auto* integers = objectCast<FIntList> (object))
	{
		int64 item = 0;
		if (!integers->getNext (item))
			return kResultFalse;
		out->assign (item);
		return kResultOk;
	}
	if (auto* numbers = objectCast<FFloatList> (object))
	{
		double item = 0.0;
		if (!numbers->getNext (item))
			return kResultFalse;
		out->assign (item);
		return kResultOk;
	}
	if (auto* trees = objectCast<FSubList> (object))
	{
		CmObject* tree = trees->getNext ();
		if (!tree)
			return kResultFalse;
		out->assign (static_cast<FUnknown*> (static_cast<FObject*> (tree)));
		out->setHoldsOwnCopy (true);  // the reference getNext added
		return kResultOk;
	}
	if (auto* texts = objectCast<FStringList> (object))
	{
		const char16* item = texts->getNext ();
		if (!item)
			return kResultFalse;
		out->assign (item);
		return kResultOk;
	}

	// What remains is treated as an object list; for any other kind of entry this gives null. An
	// item comes back with a reference, which each path below must either pass to the value or
	// release.
	CmObject* item = getNextFromObjectList (name, CmObject::classID ());
	if (!item)
		return kResultFalse;
	if (auto* text = objectCast<CmString> (item))
		text->passToVariant (*out);  // the string's buffer moves into the value
	else
	{
		out->assign (static_cast<FUnknown*> (static_cast<FObject*> (item)));
		out->setHoldsOwnCopy (true);
		// Returns before the release below, because the value now owns the reference. The string
		// path falls through to it, having moved out just the buffer.
		return kResultOk;
	}
	item->release ();
	return kResultOk;
}

//------------------------------------------------------------------------
// Path lookups
//------------------------------------------------------------------------

namespace {

// Calls visit with each tree that a lookup descends into from tree under
// name, until visit answers true; answers whether it did.
template <class Visit>
bool visitTreesUnder (FAttributes& tree, const char8* name, Visit&& visit)
{
	FAttributeValue* value = tree.getTable ().find (name);
	CmObject* object = value ? value->getObject () : nullptr;
	if (!object)
		return false;
	if (auto* nested = objectCast<FAttributes> (object))
		return visit (*nested);
	if (auto* wrapper = objectCast<FXmlObject> (object))
	{
		FAttributes* state = wrapper->getAttributes ();
		return state && visit (*state);
	}
	auto* list = objectCast<FObjectList> (object);
	// The two kinds are kept apart because their items differ: a sub list holds the trees
	// themselves, an object list holds snapshots whose state is the tree.
	bool isSubList = !list && objectCast<FSubList> (object);
	if (isSubList)
		list = static_cast<FSubList*> (object);
	if (!list)
		return false;
	for (int32 i = 0; i < list->getCount (); i++)
	{
		CmObject* item = list->at (i);
		FAttributes* state = nullptr;
		if (isSubList)
			state = objectCast<FAttributes> (item);
		else if (auto* itemWrapper = objectCast<FXmlObject> (item))
			state = itemWrapper->getAttributes ();
		// When visit answers false the next item is tried, which lets a path lookup go back and
		// search the later trees of a list.
		if (state && visit (*state))
			return true;
	}
	return false;
}

// The tree at the end of path, whose names are separated by "|". With out,
// the last name is that of a value, read into out.
FAttributes* descend (FAttributes& tree, const char8* path, TaggedValue* out)
{
	// For "a|b|c" with out, the search goes through the trees under a, then those under b, and
	// reads the value c there. Without out, c names a tree as well. If a is a list and its first
	// tree has no match for "b|c", the following trees are tried.
	const char8* bar = std::strchr (path, '|');
	if (!bar)
	{
		// The tree returned here just signals success to the levels above; the value itself is
		// already in out.
		if (out)
			return tree.getValue (path, out) == kResultOk ? &tree : nullptr;
		FAttributes* found = nullptr;
		visitTreesUnder (tree, path, [&] (FAttributes& nested) {
			found = &nested;
			return true;
		});
		return found;
	}
	// The name is copied because the text in path runs on past the bar, while the table lookup
	// needs a terminated string.
	String name (path, static_cast<int32> (bar - path));
	FAttributes* found = nullptr;
	visitTreesUnder (tree, name.text8 (), [&] (FAttributes& nested) {
		found = descend (nested, bar + 1, out);
		return found != nullptr;
	});
	return found;
}

} // namespace

// Where lists lie on the path, the first match in list order wins. The tree is borrowed, with no
// reference added.
FAttributes* FAttributes::findSubAttributes (const char8* path)
{
	return path ? descend (*this, path, nullptr) : nullptr;
}

bool FAttributes::findValue (const char8* path, TaggedValue* out)
{
	return path && out && descend (*this, path, out) != nullptr;
}

//------------------------------------------------------------------------
// Detaching
//------------------------------------------------------------------------

// One walk over a tree and everything it reaches, with the snapshots made so
// far: an object met again becomes a reference to its first snapshot.
class FAttributes::DetachWalk
{
public:
	DetachWalk () : snapshots (&Snapshot::hash, kBuckets), held (0, -1) {}
	~DetachWalk ();

	// False when an object could not store itself; the walk stops there.
	bool detachTree (FAttributes& tree);

	DetachWalk (const DetachWalk&) = delete;
	DetachWalk& operator= (const DetachWalk&) = delete;

private:
	static constexpr int32 kBuckets = 50;

	struct Snapshot
	{
		// Both held for the walk: the object so that its address cannot be
		// taken by a new object while the walk still looks objects up by it.
		CmObject* object = nullptr;
		FXmlInstance* instance = nullptr;

		// Comparison is by the object's address alone, so a probe with no instance set finds the
		// full entry.
		bool operator== (const Snapshot& other) const { return object == other.object; }
		bool operator< (const Snapshot& other) const { return object < other.object; }
		static int32 hash (const Snapshot& snapshot, int32 bucketCount)
		{
			uint64 address = reinterpret_cast<uintptr_t> (snapshot.object);
			// The low four bits are dropped because aligned heap addresses tend to agree in them,
			// which would crowd the buckets. Address 0x1230 gives 291, and 291 % 50 is bucket 41.
			// Taking the remainder unsigned keeps the index from going negative.
			return static_cast<int32> ((address >> 4) % static_cast<uint64> (bucketCount));
		}
	};

	bool detachValue (FAttributeValue& value);
	bool detachList (FAttributeValue& value, FAttrList& list);
	// A new snapshot of the object (the caller owns the reference); null when
	// the object, or one its state reaches, cannot store itself.
	FXmlObject* snapshotOf (CmObject* object);

	THashTable<Snapshot> snapshots;  // for lookup
	TArray<Snapshot> held;           // for the references
};

FAttributes::DetachWalk::~DetachWalk ()
{
	// The references are released from held, not from the hash table, so an entry that failed to
	// get into the table is still released.
	for (int32 i = 0; i < held.getCount (); i++)
	{
		held.at (i).instance->release ();
		held.at (i).object->release ();
	}
}

// Works on the entries in place, so trees that share the array through copyTo are detached with
// it. When it stops at a failure, the entries already handled stay detached.
bool FAttributes::DetachWalk::detachTree (FAttributes& tree)
{
	CmArray* entries = tree.table.peekArray ();
	if (!entries)
		return true;
	for (int32 i = 0; i < entries->getCount (); i++)
		if (!detachValue (*static_cast<FAttributeValue*> (entries->at (i))))
			return false;
	return true;
}

bool FAttributes::DetachWalk::detachValue (FAttributeValue& value)
{
	if (value.getType () == V::kText)
	{
		value.makeTextOwned ();  // nothing for an owned text
		return true;
	}
	if (value.getType () != V::kObject)
		return true;  // numbers, identifiers and interfaces stay
	CmObject* object = value.getObject ();
	if (!object)
		return true;

	// Nested trees are walked where they are and not replaced by snapshots. Something already in a
	// snapshot was detached when it was made, or came in as stored state, and is left alone.
	if (auto* tree = objectCast<FAttributes> (object))
		return detachTree (*tree);
	if (objectCast<FXmlObject> (object))
		return true;
	if (auto* bytes = objectCast<FAttrBuffer> (object))
	{
		// The caller's bytes are copied into a block of the tree's own.
		auto* copy = new (std::nothrow) FMemoryStream;
		if (!copy)
			return false;
		int64 size = bytes->getSize ();
		if (size > 0 && copy->writeRaw (bytes->getData (), size) != size)
		{
			copy->release ();
			return false;
		}
		// Writing moved the stream's position to the end; readers should find it at the first
		// byte.
		copy->rewind ();
		// The entry lets go of the old block here, so bytes must not be used after this line.
		value.setObject (copy, V::kAdopted);
		return true;
	}
	if (objectCast<FMemoryStream> (object) || objectCast<CmBuffer> (object))
	{
		// Held with a reference of the tree's own from now on.
		uint16 oldHold = value.getFlags () & V::kOwnershipMask;
		// The order keeps the object alive: it is taken out without a release, shared with a new
		// reference, and then the old hold is released. An adopted object with a count of 1 goes
		// 1, 2, 1. Releasing first would destroy it. An object merely pointed at has no old hold,
		// so its count just rises by one.
		value.takeObject ();
		value.setObject (object, V::kShared);
		if (oldHold)
			object->release ();
		return true;
	}
	if (auto* list = objectCast<FAttrList> (object))
		return detachList (value, *list);

	// Any other object is replaced by its stored state, so the entry no longer depends on the live
	// object.
	FXmlObject* snapshot = snapshotOf (object);
	if (!snapshot)
		return false;
	value.setObject (snapshot, V::kAdopted);
	return true;
}

bool FAttributes::DetachWalk::detachList (FAttributeValue& value, FAttrList& list)
{
	if (list.getCount () == 0)
		return true;
	list.rewind ();
	if (auto* objects = objectCast<FObjectList> (&list))
	{
		// Snapshots are collected in a new owning list, and the entry is switched over at the end.
		// If one item fails, the entry still has its old list, with the position rewound.
		auto* copy = new (std::nothrow) FObjectList (true);
		if (!copy)
			return false;
		for (int32 i = 0; i < objects->getCount (); i++)
		{
			CmObject* item = objects->at (i);
			CmObject* entry = nullptr;
			if (objectCast<FXmlObject> (item))
			{
				// The snapshot is now in both lists, and the new one owns its items, so it needs a
				// reference of its own.
				item->addRef ();
				entry = item;
			}
			else
				entry = snapshotOf (item);
			if (!entry || !copy->add (entry))
			{
				// An entry that the copy did not take is released separately; those it did take go
				// with the copy.
				if (entry)
					entry->release ();
				copy->release ();
				return false;
			}
		}
		value.setObject (copy, V::kAdopted);
		return true;
	}
	if (auto* trees = objectCast<FSubList> (&list))
	{
		for (int32 i = 0; i < trees->getCount (); i++)
			if (auto* tree = objectCast<FAttributes> (trees->at (i)))
				if (!detachTree (*tree))
					return false;
		return true;
	}
	// Lists of integers and floats hold plain values and need nothing.
	if (auto* texts = objectCast<FStringList> (&list))
		texts->makeOwnedCopies ();
	return true;
}

// If A's state holds B and B's state holds A, then A is snapshotted and entered, B is snapshotted
// next, and meeting A again yields a reference to A's first snapshot.
FXmlObject* FAttributes::DetachWalk::snapshotOf (CmObject* object)
{
	Snapshot probe;
	probe.object = object;
	// A failed lookup gives an entry whose instance is null, so testing that field is enough to
	// tell whether the object was met before.
	if (FXmlInstance* first = snapshots.find (probe).instance)
		return new (std::nothrow) FXmlReference (first);

	auto* state = new (std::nothrow) FAttributes;
	if (!state)
		return nullptr;
	if (!object->storeAttributes (state))
	{
		state->release ();
		return nullptr;
	}
	MetaClass* record = object->getMetaClass ();
	const char8* className = record && record->getClassName () ? record->getClassName () : object->className ();
	// From here on the instance owns state. That is why state is released by hand only if the
	// allocation fails, and the later failure paths release the instance alone.
	auto* instance = new (std::nothrow) FXmlInstance (newObjectId (), className, state);
	if (!instance)
	{
		state->release ();
		return nullptr;
	}
	// Entered before its state is detached, so that an object that its own
	// state reaches again becomes a reference instead of an endless walk.
	Snapshot entry;
	entry.object = object;
	entry.instance = instance;
	// The references are added after this succeeds, since the destructor releases exactly what is
	// in held. The instance then has two: one for the caller and one for the walk.
	if (!held.add (entry))
	{
		instance->release ();
		return nullptr;
	}
	object->addRef ();
	instance->addRef ();
	snapshots.add (entry);  // without it the object is only snapshotted again

	if (!detachTree (*state))
	{
		// Gives up the caller's reference only; the walk's own is released by its destructor.
		instance->release ();
		return nullptr;
	}
	return instance;
}

// Object identity is tracked within one call: an object reached twice gets one snapshot and a
// reference. A second call leaves existing snapshots as they are. After false the tree may be
// partly detached, and the entries not reached still depend on what they borrowed.
bool FAttributes::detach ()
{
	DetachWalk walk;
	return walk.detachTree (*this);
}
