/*
 * Keeps named objects and named, tagged values for a user interface, and moves the values to and
 * from settings. FController holds the objects in a table made on first use and answers value
 * queries with null or false. UValueContainer adds two parallel lists, in which the name at an
 * index belongs to the value at the same index; every change must keep them in step. The shortcuts
 * look a value up by tag or by name and do nothing, or return a fixed default, when there is none.
 * Loading and storing pick the data type from the kind of value.
 */
#include "gui/app/fcontroller.h"

#include "base/fattributes.h"
#include "base/fattributetable.h"
#include "base/fattributevalue.h"
#include "base/fclassregistry.h"
#include "base/fidattribute.h"
#include "base/fmessage.h"
#include "collect/cmorderedarray.h"
#include "collect/cmstring.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "gui/app/ubitmapvalue.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/unumericvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalueproxy.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <cstring>
#include <new>

// A2B7E86101C07E4A8274058E930171CD and 019B8CB008B89F458916F3C844E358B1 in
// stored byte order.
constinit const FUID IValueProvider::iid (0xB08C9B01, 0xB808459F, 0x8916F3C8, 0x44E358B1);

namespace {

FUnknown* createController ()
{
	// FController has several base classes, so the cast names the one whose FUnknown is handed
	// out.
	return static_cast<CmObject*> (new (std::nothrow) FController ());
}

FUnknown* createValueContainer ()
{
	return static_cast<CmObject*> (new (std::nothrow) UValueContainer ());
}

bool isFloatValue (UValue* value)
{
	// Null gives false, so callers can pass the result of a lookup without testing it first.
	return value && value->isKindOf (UFloatValue::classID ());
}

bool isStringValue (UValue* value)
{
	return value && value->isKindOf (UStringValue::classID ());
}

} // namespace

MetaClass FController::metaClass ("FController", &createController, nullptr, &CmObject::metaClass);
MetaClass UValueContainer::metaClass ("UValueContainer", &createValueContainer, nullptr, &FController::metaClass);

//------------------------------------------------------------------------
// FController
//------------------------------------------------------------------------

FController::FController () : namedObjects (nullptr) {}

FController::FController (const FController& other)
: CmObject (), IController (), IValueProvider (), namedObjects (nullptr)
{
	// The copy gets a table of its own, so adding or removing a name in one controller leaves the
	// other's names as they are.
	if (other.namedObjects)
		namedObjects = new (std::nothrow) FSortedAttributeTable (*other.namedObjects);
}

FController::~FController ()
{
	delete namedObjects;
}

tresult FController::queryInterface (const uint8* iid, void** obj)
{
	// Each interface lies in a different base part of the object. The pointer must therefore be
	// cast to that interface before it is stored as void*. The added reference belongs to the
	// caller.
	if (iid && IController::iid == iid)
	{
		addRef ();
		*obj = static_cast<IController*> (this);
		return kResultOk;
	}
	if (iid && IValueProvider::iid == iid)
	{
		addRef ();
		*obj = static_cast<IValueProvider*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* FController::clone ()
{
	return new (std::nothrow) FController (*this);
}

int32 FController::notify (FMessage* message)
{
	return handleMessage (message);
}

// The base controller has no values; UValueContainer overrides this with a search of its names.
UValue* FController::getValue (const char8* /*name*/)
{
	return nullptr;
}

bool FController::testCondition (const char8* /*name*/)
{
	return false;
}

FUnknown* FController::getNamedObject (const char8* name)
{
	// No table yet means no objects: it is made by the first setObject that has both a name and an
	// object.
	return namedObjects && name ? namedObjects->getUnknown (name) : nullptr;
}

CmObject* FController::getObject (const char8* name)
{
	return castToCmObject (getNamedObject (name));
}

// A null object removes the name instead of storing null. The result is true on every path, also
// for a null name, where nothing changes.
bool FController::setObject (FUnknown* object, const char8* name)
{
	if (!name)
		return true;
	if (!object)
	{
		if (namedObjects)
			namedObjects->remove (name);
		return true;
	}
	if (!namedObjects)
		namedObjects = new (std::nothrow) FSortedAttributeTable ();
	if (namedObjects)
		namedObjects->setUnknown (name, object, FSortedAttributeTable::kShare);
	return true;
}

UView* FController::createView (UIViewElement* /*element*/, UIDescription* /*description*/)
{
	return nullptr;
}

UView* FController::verifyView (UView* view, UIViewElement* /*element*/)
{
	return view;
}

void FController::templateViewCreated (UView* /*view*/, UIViewElement* /*element*/) {}

// Returns a borrowed pointer. Callers must not release it, and may use it only while something,
// normally the table entry, keeps the object alive.
IController* FController::getController (const char8* name)
{
	FUnknown* object = getNamedObject (name);
	IController* controller = nullptr;
	if (!object || object->queryInterface (IController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
	    || !controller)
		return nullptr;
	// The table's reference keeps it alive.
	controller->release ();
	return controller;
}

IValue* FController::getValueInterface (const char8* name)
{
	return UValue::toValueInterface (asController ()->getValue (name));
}

int32 FController::countObjects () const
{
	return namedObjects ? namedObjects->count () : 0;
}

// The index is a position in the table's own array, so it can mean another entry after setObject
// has added or removed a name.
FUnknown* FController::getObjectAt (int32 index) const
{
	CmOrderedArray* entries = namedObjects ? namedObjects->peekArray () : nullptr;
	auto* entry = entries ? static_cast<FStringIDAttribute*> (entries->at (index)) : nullptr;
	return entry ? entry->getUnknown () : nullptr;
}

// Takes the same index as getObjectAt; with no change to the table in between, the two give the
// name and the object of one entry.
const char8* FController::getObjectNameAt (int32 index) const
{
	CmOrderedArray* entries = namedObjects ? namedObjects->peekArray () : nullptr;
	auto* entry = entries ? static_cast<FStringIDAttribute*> (entries->at (index)) : nullptr;
	return entry ? entry->getName ().text8 () : nullptr;
}

//------------------------------------------------------------------------
// UValueContainer
//------------------------------------------------------------------------

UValueContainer::UValueContainer () : values (0, 10), names (0, 10)
{
	// Owning lists release an element when it is removed. The removal code here relies on that and
	// does not release stored elements itself.
	values.ownership = 1;
	names.ownership = 1;
}

UValueContainer::UValueContainer (const UValueContainer& other) : FController (other), values (0, 10), names (0, 10)
{
	values.ownership = 1;
	names.ownership = 1;
	for (int32 i = 0; i < other.values.getCount (); i++)
	{
		// Values are cloned, not shared, so a change to one in the copy does not show in the
		// source container.
		CmObject* value = other.values.at (i)->clone ();
		CmObject* name = other.names.at (i)->clone ();
		// A pair is copied whole or not at all. If one clone fails, the other is released and the
		// pair skipped, which leaves the copy shorter but keeps names and values aligned.
		if (!value || !name)
		{
			if (value)
				value->release ();
			if (name)
				name->release ();
			continue;
		}
		values.add (value);
		names.add (name);
	}
}

UValueContainer::~UValueContainer ()
{
	names.removeAll ();
	values.removeAll ();
}

CmObject* UValueContainer::clone ()
{
	return new (std::nothrow) UValueContainer (*this);
}

// The first match wins: when two values have the same tag, the later one can be reached by name or
// index but not by tag. The result is borrowed from the list.
UValue* UValueContainer::findValue (int32 tag)
{
	for (int32 i = 0; i < values.getCount (); i++)
	{
		auto* value = static_cast<UValue*> (values.at (i));
		if (value->getTag () == tag)
			return value;
	}
	return nullptr;
}

UValue* UValueContainer::getValue (const char8* name)
{
	if (!name)
		return nullptr;
	for (int32 i = 0; i < names.getCount (); i++)
	{
		// getNameAt gives null for an empty name, so unnamed values are passed over and a search
		// for an empty string finds nothing. The comparison is exact in case, and the first of two
		// equal names wins.
		const char8* entry = getNameAt (i);
		if (entry && std::strcmp (entry, name) == 0)
			return static_cast<UValue*> (values.at (i));
	}
	return nullptr;
}

// Takes over the caller's reference whether it succeeds or not. After a null result the value may
// already be gone and must not be used; after success the returned pointer is borrowed from the
// list.
UValue* UValueContainer::add (UValue* value, const char8* name)
{
	if (!value)
		return nullptr;
	// A missing name is stored as an empty text, since each value needs an entry at its index in
	// the name list.
	auto* text = new (std::nothrow) CmString (name ? name : "");
	// When the text could not be made, the second test is skipped and the value is not added. So
	// in this branch the value is in no list and has to be released by hand.
	if (!text || !values.add (value))
	{
		// The container took the reference; it cannot keep the value.
		if (text)
			text->release ();
		value->release ();
		return nullptr;
	}
	// By now the list owns the value, so removing the last entry also gives up its reference. Just
	// the text is left to release.
	if (!names.add (text))
	{
		// Keep the two lists the same length.
		values.removeAt (values.getCount () - 1);
		text->release ();
		return nullptr;
	}
	return value;
}

UValue* UValueContainer::addValue (UValue* value, FUnknown* owner, int32 tag, const char8* name)
{
	// The owner and tag are set after a successful add, because a failed one has given up the
	// value's reference.
	if (!add (value, name))
		return nullptr;
	if (owner)
		value->setOwner (owner, tag, false);
	else
		value->setTag (tag);
	return value;
}

// Both lists are emptied together to stay aligned. Pointers from earlier lookups stay valid only
// where someone holds a reference of their own.
void UValueContainer::removeAll ()
{
	values.removeAll ();
	names.removeAll ();
}

// The inactive state is itself a value in the container, found by its tag: 1 for inactive, 0 for
// active. Without such a value the call has no effect.
void FController::setValueInactive (int32 tag, bool state)
{
	if (UValue* value = findValue (tag))
		value->setIntValue (state ? 1 : 0);
}

bool FController::isValueInactive (int32 tag)
{
	UValue* value = findValue (tag);
	// Anything above 0 counts as inactive; 0, a negative number or a missing value counts as
	// active.
	return value && value->getIntValue () > 0;
}

// This and the typed variants below pass a failed allocation on as null, which add turns into a
// null result, so none needs a check of its own. The list owns the new value and the caller must
// not release the result.
UValue* UValueContainer::addPlainValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UValue (), owner, tag, name);
}

UValue* UValueContainer::addStringValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UStringValue (), owner, tag, name);
}

UValue* UValueContainer::addStringListValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UStringListValue (), owner, tag, name);
}

UValue* UValueContainer::addBitmapValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UBitmapValue (), owner, tag, name);
}

UValue* UValueContainer::addProxyValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UValueProxy (), owner, tag, name);
}

UValue* UValueContainer::addAliasValue (FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UAliasValue (), owner, tag, name);
}

UValue* UValueContainer::addIntValue (int32 min, int32 max, FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UIntValue (min, max), owner, tag, name);
}

UValue* UValueContainer::addIntDefValue (int32 min, int32 max, int32 defaultValue, FUnknown* owner, int32 tag,
                                         const char8* name)
{
	return addValue (new (std::nothrow) UIntDefValue (min, max, defaultValue), owner, tag, name);
}

UValue* UValueContainer::addFloatValue (float min, float max, FUnknown* owner, int32 tag, const char8* name)
{
	return addValue (new (std::nothrow) UFloatValue (min, max), owner, tag, name);
}

UValue* UValueContainer::addFloatDefValue (float min, float max, float defaultValue, FUnknown* owner, int32 tag,
                                           const char8* name)
{
	return addValue (new (std::nothrow) UFloatDefValue (min, max, defaultValue), owner, tag, name);
}

// The value is added even when the manager or the command is missing; it then gets a null owner.
// Its tag is 0, so it is best looked up by name, as several command values share that tag.
UValue* UValueContainer::addCommandValue (const char8* category, const char8* command, const char8* name)
{
	GCommandManager* manager = GCommandManager::instance ();
	GCommand* found = manager ? manager->findCommand (category, command) : nullptr;
	UValue* value = add (new (std::nothrow) UValue (), name);
	if (value)
		value->setOwner (found, 0, false);
	return value;
}

UValue* UValueContainer::getValueAt (int32 index) const
{
	return static_cast<UValue*> (values.at (index));
}

// Compares identity, not content. The cast makes both sides pointers to the CmObject part, which
// is what the list stores.
int32 UValueContainer::indexOf (UValue* value) const
{
	if (!value)
		return -1;
	for (int32 i = 0; i < values.getCount (); i++)
	{
		if (values.at (i) == static_cast<CmObject*> (value))
			return i;
	}
	return -1;
}

// An empty name is reported as null here, while getNameOf and getNameOfTag return the empty text
// for an unnamed value.
const char8* UValueContainer::getNameAt (int32 index) const
{
	auto* name = static_cast<CmString*> (names.at (index));
	if (!name || name->isEmpty ())
		return nullptr;
	return name->text8 ();
}

const char8* UValueContainer::getNameOf (UValue* value) const
{
	int32 index = indexOf (value);
	// Null means that the value is not in this container, not that it has no name.
	if (index < 0)
		return nullptr;
	return static_cast<CmString*> (names.at (index))->text8 ();
}

const char8* UValueContainer::getNameOfTag (int32 tag) const
{
	for (int32 i = 0; i < values.getCount (); i++)
	{
		auto* value = static_cast<UValue*> (values.at (i));
		// Tags may repeat; the name of the first value with the tag is returned, in line with
		// findValue.
		if (value && value->getTag () == tag)
			return static_cast<CmString*> (names.at (i))->text8 ();
	}
	return nullptr;
}

UValueProxy* UValueContainer::getValueProxy (int32 tag)
{
	return castToValueProxy (findValue (tag));
}

//------------------------------------------------------------------------
// Shortcuts by tag

int32 UValueContainer::getIntValue (int32 tag)
{
	UValue* value = findValue (tag);
	// A missing value reads as 0, just like a stored 0; callers that must tell them apart use
	// findValue.
	return value ? value->getIntValue () : 0;
}

void UValueContainer::setIntValue (int32 tag, int32 v)
{
	if (UValue* value = findValue (tag))
		value->setIntValue (v);
}

void UValueContainer::setIntAndEdit (int32 tag, int32 v)
{
	if (UValue* value = findValue (tag))
		static_cast<IValue*> (value)->setIntAndEdit (v);
}

// Any nonzero value goes to 0, and 0 goes to 1: a value of 5 becomes 0, and the next toggle makes
// it 1, not 5.
void UValueContainer::toggle (int32 tag)
{
	if (UValue* value = findValue (tag))
		static_cast<IValue*> (value)->setIntAndEdit (value->getIntValue () == 0 ? 1 : 0);
}

float UValueContainer::getNormalized (int32 tag)
{
	UValue* value = findValue (tag);
	return value ? static_cast<IValue*> (value)->getNormalized () : 0.f;
}

void UValueContainer::setNormalized (int32 tag, float f)
{
	if (UValue* value = findValue (tag))
		value->setNormalized (f);
}

void UValueContainer::setEnabled (int32 tag, bool on)
{
	if (UValue* value = findValue (tag))
		static_cast<IValue*> (value)->setEnabled (on);
}

// A missing value reads as disabled.
bool UValueContainer::isEnabled (int32 tag)
{
	UValue* value = findValue (tag);
	return value && static_cast<IValue*> (value)->isEnabled ();
}

// When no value has the tag, the text is left untouched, so the caller should set it to something
// sensible beforehand.
void UValueContainer::toString (int32 tag, String& text)
{
	if (UValue* value = findValue (tag))
		value->toString (text);
}

void UValueContainer::setText (int32 tag, const char16* text)
{
	if (UValue* value = findValue (tag))
		static_cast<IValue*> (value)->setText (text);
}

void UValueContainer::setTextEx (int32 tag, const char16* text, bool notifyOwner)
{
	if (UValue* value = findValue (tag))
		static_cast<IValue*> (value)->setTextEx (text, notifyOwner);
}

float UValueContainer::getFloat (int32 tag)
{
	UValue* value = findValue (tag);
	// A missing value and one of another kind both give -1, with no conversion from an integer.
	// The lookup by name gives 0 in the same cases.
	return isFloatValue (value) ? static_cast<UFloatValue*> (value)->getFloatValue () : -1.f;
}

void UValueContainer::setFloat (int32 tag, float f)
{
	UValue* value = findValue (tag);
	// The kind is tested before the cast, since a tag may belong to any kind of value; a value
	// that is not a float is left unchanged.
	if (isFloatValue (value))
		static_cast<UFloatValue*> (value)->setFloatValue (f);
}

void UValueContainer::setString (int32 tag, const char16* text)
{
	UValue* value = findValue (tag);
	// Just string values are written here; setText hands the text to whatever kind of value has
	// the tag.
	if (isStringValue (value))
		static_cast<UStringValue*> (value)->setString (text);
}

void UValueContainer::setAllEnabled (bool on)
{
	// The list stores CmObject pointers, so the cast goes down to UValue first and from there up
	// to its IValue part.
	for (int32 i = 0; i < values.getCount (); i++)
		static_cast<IValue*> (static_cast<UValue*> (values.at (i)))->setEnabled (on);
}

//------------------------------------------------------------------------
// Shortcuts by name

int32 UValueContainer::getIntValue (const char8* name)
{
	// The forms by name ask asController for the value, where those by tag scan the list with
	// findValue. The defaults for a missing value are the same except in getFloat.
	UValue* value = asController ()->getValue (name);
	return value ? value->getIntValue () : 0;
}

void UValueContainer::setIntValue (const char8* name, int32 v)
{
	if (UValue* value = asController ()->getValue (name))
		value->setIntValue (v);
}

void UValueContainer::setIntAndEdit (const char8* name, int32 v)
{
	if (UValue* value = asController ()->getValue (name))
		static_cast<IValue*> (value)->setIntAndEdit (v);
}

void UValueContainer::toggle (const char8* name)
{
	if (UValue* value = asController ()->getValue (name))
		static_cast<IValue*> (value)->setIntAndEdit (value->getIntValue () == 0 ? 1 : 0);
}

void UValueContainer::setEnabled (const char8* name, bool on)
{
	if (UValue* value = asController ()->getValue (name))
		static_cast<IValue*> (value)->setEnabled (on);
}

bool UValueContainer::isEnabled (const char8* name)
{
	UValue* value = asController ()->getValue (name);
	return value && static_cast<IValue*> (value)->isEnabled ();
}

void UValueContainer::toString (const char8* name, String& text)
{
	if (UValue* value = asController ()->getValue (name))
		value->toString (text);
}

void UValueContainer::setText (const char8* name, const char16* text)
{
	if (UValue* value = asController ()->getValue (name))
		static_cast<IValue*> (value)->setText (text);
}

float UValueContainer::getFloat (const char8* name)
{
	UValue* value = asController ()->getValue (name);
	// Gives 0 for a missing value or one of another kind, where the form by tag gives -1.
	return isFloatValue (value) ? static_cast<UFloatValue*> (value)->getFloatValue () : 0.f;
}

void UValueContainer::setFloat (const char8* name, float f)
{
	UValue* value = asController ()->getValue (name);
	if (isFloatValue (value))
		static_cast<UFloatValue*> (value)->setFloatValue (f);
}

void UValueContainer::setString (const char8* name, const char16* text)
{
	UValue* value = asController ()->getValue (name);
	if (isStringValue (value))
		static_cast<UStringValue*> (value)->setString (text);
}

//------------------------------------------------------------------------
// Settings

namespace {

bool loadOne (UValue* value, FDefaults& group, const char8* key)
{
	// An absent key leaves the value as it is, so defaults set before loading survive.
	if (!group.hasValue (key))
		return false;
	// The value's kind, not the stored entry, decides how the entry is read; whatever is neither
	// string nor float goes through its integer. The setters are the AndEdit ones, unlike those in
	// setIntValue and setFloat.
	if (isStringValue (value))
		static_cast<UStringValue*> (value)->setStringAndEdit (group.getString (key));
	else if (isFloatValue (value))
		static_cast<UFloatValue*> (value)->setFloatAndEdit (static_cast<float> (group.getFloat (key)));
	else
		static_cast<IValue*> (value)->setIntAndEdit (group.getInt (key));
	return true;
}

void storeOne (UValue* value, FDefaults& group, const char8* key)
{
	// These tests must stay in step with loadOne. If a float value were stored as an integer, for
	// example, loading would still ask for a float under that key.
	if (isStringValue (value))
	{
		group.setString (key, static_cast<UStringValue*> (value)->getString ().text16 ());
	}
	else if (isFloatValue (value))
		group.setFloat (key, static_cast<UFloatValue*> (value)->getFloatValue ());
	else
		group.setInt (key, value->getIntValue ());
}

} // namespace

bool UValueContainer::loadValue (const char8* name, FDefaults& group, const char8* key)
{
	// A null key falls back to the name: loading "zoom" with a null key reads the entry "zoom". An
	// empty key is not replaced and gives false, as do an unknown value and a key absent from the
	// group.
	if (!key)
		key = name;
	if (!key || !*key)
		return false;
	UValue* value = asController ()->getValue (name);
	return value && loadOne (value, group, key);
}

// Follows the same key rule as loadValue, but gives true as soon as the value exists, because
// storing does not depend on an entry already in the group.
bool UValueContainer::storeValue (const char8* name, FDefaults& group, const char8* key)
{
	if (!key)
		key = name;
	if (!key || !*key)
		return false;
	UValue* value = asController ()->getValue (name);
	if (!value)
		return false;
	storeOne (value, group, key);
	return true;
}

// Each value uses its own name as the key, and values load in list order. The result is true even
// when the group had none of the keys.
bool UValueContainer::loadAll (FDefaults& group)
{
	for (int32 i = 0; i < values.getCount (); i++)
		loadOne (static_cast<UValue*> (values.at (i)), group, static_cast<CmString*> (names.at (i))->text8 ());
	return true;
}

bool UValueContainer::storeAll (FDefaults& group)
{
	for (int32 i = 0; i < values.getCount (); i++)
		storeOne (static_cast<UValue*> (values.at (i)), group, static_cast<CmString*> (names.at (i))->text8 ());
	return true;
}

bool UValueContainer::loadAllFrom (const char8* groupName)
{
	FDefaultPool* pool = FDefaultPool::instance ();
	FDefaults* group = pool ? pool->getDefaults (groupName, 0, true) : nullptr;
	// False means that the pool or the group was not available; it does not tell whether any value
	// was loaded.
	return group && loadAll (*group);
}

bool UValueContainer::storeAllTo (const char8* groupName)
{
	FDefaultPool* pool = FDefaultPool::instance ();
	FDefaults* group = pool ? pool->getDefaults (groupName, 0, true) : nullptr;
	return group && storeAll (*group);
}

// Chooses by kind as storeOne does, with the name as attribute key, but writes strings as wide
// text and integers as 64 bits. Code that reads the list back has to ask for these same types.
bool UValueContainer::storeAttributes (FAttributes& list)
{
	for (int32 i = 0; i < values.getCount (); i++)
	{
		auto* value = static_cast<UValue*> (values.at (i));
		const char8* name = static_cast<CmString*> (names.at (i))->text8 ();
		if (isStringValue (value))
		{
			list.setWideString (name, static_cast<UStringValue*> (value)->getString ().text16 ());
		}
		else if (isFloatValue (value))
			list.setFloat (name, static_cast<UFloatValue*> (value)->getFloatValue ());
		else
			list.setInt64 (name, value->getIntValue ());
	}
	return true;
}
