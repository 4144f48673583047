/*
 * Moves values between a keyed table and a nested tree inside an owner's tree. Two templates do
 * the work for both kinds of table; the public functions add only the step from key to entry name
 * or back. Storing borrows texts and objects, while restoring copies texts and takes references,
 * so a restored table does not depend on the tree.
 */
#include "base/fattrtablestore.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fidattribute.h"
#include "base/fxmlobject.h"
#include "collect/cmorderedarray.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

const char8* const kAdditionalAttributesName = "Additional Attributes";

namespace {

// The nested tree is new, so appending without a search loses nothing and keeps duplicate names.
constexpr int32 kNewEntry = FAttributeTable::kNewEntry;

const char8* nameOr (const char8* name)
{
	return name ? name : kAdditionalAttributesName;
}

// The lowest byte comes first: 0x64636261 gives "abcd" and 0x6261 gives "ab".
std::string keyName (uint32 key)
{
	std::string name;
	for (int32 i = 0; i < 4; i++)
	{
		auto byte = static_cast<uint8> (key >> (8 * i));
		if (byte == 0)
			break;
		if (byte >= 0x80)
		{
			// The characters gathered so far are dropped for the decimal form: 0xE961 gives
			// "IntID:59745".
			char8 text[32];
			std::snprintf (text, sizeof (text), "IntID:%u", key);
			return text;
		}
		name += static_cast<char8> (byte);
	}
	return name;
}

uint32 keyOf (const char8* name)
{
	// Tested first, because read as bytes "IntID:233" would give the key of "IntI".
	if (const char8* number = std::strstr (name, "IntID:"))
		return static_cast<uint32> (std::strtoul (number + 6, nullptr, 10));
	// The cast to uint8 below keeps a byte of 0x80 or above from being sign-extended over the
	// higher bytes.
	uint32 key = 0;
	for (int32 i = 0; i < 4 && name[i]; i++)
		key |= static_cast<uint32> (static_cast<uint8> (name[i])) << (8 * i);
	return key;
}

// Copies the values of a table's collection into a nested tree; nameOf gives
// each value's entry name.
template <class NameOf>
bool storeValues (CmContainer* values, FAttributes* owner, const char8* name, NameOf nameOf)
{
	FAttributes* sub = nullptr;
	for (int32 i = 0; values && i < values->getCount (); i++)
	{
		auto* value = static_cast<FAttributeValue*> (values->at (i));
		if (!value || (value->getFlags () & FAttributeValue::kMark1) || value->getType () == FAttributeValue::kIdentifier)
			continue;
		// Made at the first value that passes the test, so a table whose values are all skipped
		// creates no tree.
		if (!sub && !(sub = new (std::nothrow) FAttributes))
			return true;
		std::string entryName = nameOf (value);
		FAttributeTable& table = sub->getTable ();
		switch (value->getType ())
		{
			case FAttributeValue::kInteger:
				table.setInt (entryName.c_str (), value->getInt (), kNewEntry);
				break;
			case FAttributeValue::kFloat:
				table.setFloat (entryName.c_str (), value->getFloat (), kNewEntry);
				break;
			case FAttributeValue::kText:
				// Reading in the present width avoids a conversion, which could invalidate text
				// pointers handed out earlier.
				if (value->isWide ())
					table.setString16 (entryName.c_str (), value->getString16 (), true, kNewEntry);
				else
					table.setString8 (entryName.c_str (), value->getString8 (), true, kNewEntry);
				break;
			case FAttributeValue::kObject:
				table.setObject (entryName.c_str (), value->getObject (), FAttributeTable::kPointOnly, kNewEntry);
				break;
			default:
				break;
		}
	}
	// A failed setObject has not adopted the tree, so its one reference is released here.
	if (sub && !owner->getTable ().setObject (nameOr (name), sub, FAttributeTable::kAdopt))
		sub->release ();
	return true;
}

template <class Table, class KeyOf>
bool restoreValues (Table& table, FAttributes* owner, const char8* name, bool onlyMissing, KeyOf keyOf)
{
	FAttributes* sub = owner ? owner->getSubAttributes (nameOr (name)) : nullptr;
	if (!sub)
		return false;
	// Decided once, before the loop: a table empty at the start has every entry appended, even
	// after the first has filled it.
	int32 flags = table.isEmpty () && !onlyMissing ? kNewEntry : 0;
	CmContainer* entries = sub->getTable ().peekArray ();
	for (int32 i = 0; entries && i < entries->getCount (); i++)
	{
		auto* value = static_cast<FStringIDAttribute*> (entries->at (i));
		if (!value)
			continue;
		auto key = keyOf (value->getName ().text8 ());
		// This also applies among the entries: of two with one name, the first one added is kept.
		if (onlyMissing && table.contains (key))
			continue;
		switch (value->getType ())
		{
			case FAttributeValue::kInteger:
				table.setInt (key, value->getInt (), flags);
				break;
			case FAttributeValue::kFloat:
				table.setFloat (key, value->getFloat (), flags);
				break;
			case FAttributeValue::kText:
				if (value->isWide ())
					table.setString16 (key, value->getString16 (), false, flags);
				else
					table.setString8 (key, value->getString8 (), false, flags);
				break;
			case FAttributeValue::kObject:
			{
				CmObject* object = value->getObject ();
				if (object && object->isKindOf (FXmlObject::classID ()))
					object = static_cast<FXmlObject*> (object)->getObject ();
				// Passing null to setObject would remove the table's present value instead of
				// leaving it.
				if (!object)
					break;
				// getObject adds no reference, so one is added for the table to adopt.
				object->addRef ();
				if (!table.setObject (key, object, FAttributeTable::kAdopt, flags))
					object->release ();
				break;
			}
			default:
				break;
		}
	}
	return true;
}

} // namespace

bool storeSortedTable (const FSortedAttributeTable& table, FAttributes* owner, const char8* name)
{
	if (!owner)
		return true;
	// A table never written gives null here, and storeValues then leaves the owner alone.
	return storeValues (table.peekArray (), owner, name, [] (FAttributeValue* value) {
		return std::string (static_cast<FStringIDAttribute*> (value)->getName ().text8 ());
	});
}

bool restoreSortedTable (FSortedAttributeTable& table, FAttributes* owner, const char8* name, bool onlyMissing)
{
	// The entry name already is the key, so it passes through unchanged.
	return restoreValues (table, owner, name, onlyMissing, [] (const char8* entry) { return entry; });
}

bool storeIntTable (const FIntIDAttributeTable& table, FAttributes* owner, const char8* name)
{
	if (!owner)
		return true;
	return storeValues (table.peekArray (), owner, name, [] (FAttributeValue* value) {
		return keyName (static_cast<FIntIDAttribute*> (value)->getKey ());
	});
}

bool restoreIntTable (FIntIDAttributeTable& table, FAttributes* owner, const char8* name, bool onlyMissing)
{
	return restoreValues (table, owner, name, onlyMissing, keyOf);
}
