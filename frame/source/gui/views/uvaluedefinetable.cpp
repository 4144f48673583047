/*
 * Keeps the values that view descriptions declare, each under its resolved name and an owner key.
 * ensure resolves the name, looks for an entry and calls addEntry only when there is none; the
 * entry's constructor then has createValue build the value. Later lookups go through findValue,
 * which borrows the value. The table holds the reference to each value and gives it up in its
 * destructor, while objectChanged drops the entry of a watched value that goes away first.
 */
#include "gui/views/uvaluedefinetable.h"

#include "base/fclassregistry.h"
#include "base/fsingleton.h"
#include "gui/app/uvalue.h"
#include "gui/controls/uscrollbar.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"

MetaClass UValueDefineEntry::metaClass ("UValueDefineEntry", nullptr, nullptr, &CmObject::metaClass);
MetaClass UValueDefineTable::metaClass ("UValueDefineTable", nullptr, nullptr, &CmObject::metaClass);

namespace {

String resolvedName (UIValueDefineElement* element)
{
	const char8* name = element->getName ().text8 ();
	if (UIWizard::current)
		name = UIWizard::current->substituteVariables (name, false);
	return String (name);
}

} // namespace

UValueDefineEntry::UValueDefineEntry (UIValueDefineElement* element, void* owner)
: name (resolvedName (element)), owner (owner), value (UValueDefineTable::createValue (element))
{
}

UValueDefineEntry::~UValueDefineEntry () = default;

//------------------------------------------------------------------------------

UValueDefineTable::UValueDefineTable () : entries (100, 20)
{
	entries.ownership = 1;
}

UValueDefineTable::~UValueDefineTable ()
{
	// Values are released here because the entry's own destructor leaves them alone.
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* entry = static_cast<UValueDefineEntry*> (entries.at (i));
		if (entry->value)
		{
			if (entry->owner)
				entry->value->removeDependent (this);
			entry->value->release ();
			entry->value = nullptr;
		}
	}
}

UValueDefineTable* UValueDefineTable::instance (bool create)
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<UValueDefineTable> (theInstance, create);
}

UValue* UValueDefineTable::createValue (UIValueDefineElement* element)
{
	UValue* value = nullptr;
	switch (element->type)
	{
	case kBool:
		value = new UValue;
		break;
	case kInt:
		value = new UIntValue (0, 1);
		break;
	case kScroll:
		value = new UScrollValue;
		break;
	default:
		// The entry is still stored with a null value, so ensure finds the name taken and
		// findValue returns null for it without falling back.
		return nullptr;
	}
	if (element->type != kBool)
	{
		// The limits go in before the setting, so that it meets the element's range and not the 0
		// to 1 a UIntValue starts with here.
		value->setMinValue (element->minimum);
		value->setMaxValue (element->maximum);
	}
	value->setIntValue (element->setting);
	return value;
}

UValueDefineEntry* UValueDefineTable::find (const char8* name, void* owner)
{
	// The first match wins: a duplicate added directly through addEntry stays hidden behind the
	// earlier entry.
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* entry = static_cast<UValueDefineEntry*> (entries.at (i));
		if (entry->owner == owner && entry->name == ConstString (name))
			return entry;
	}
	return nullptr;
}

UValue* UValueDefineTable::findValue (const char8* name, void* owner)
{
	UValueDefineEntry* entry = find (name, owner);
	// A definition without owner serves every context.
	if (!entry && owner)
		entry = find (name, nullptr);
	return entry ? entry->value : nullptr;
}

void UValueDefineTable::addEntry (UIValueDefineElement* element, void* owner)
{
	bool local = element->scope == kLocalScope;
	auto* entry = new UValueDefineEntry (element, local ? owner : nullptr);
	if (local && entry->value)
		entry->value->addDependent (this);
	entries.add (entry);
}

void UValueDefineTable::ensure (UIValueDefineElement* element, void* owner)
{
	String name = resolvedName (element);
	// Only a local definition is kept per context; any other is kept once.
	if (!find (name.text8 (), element->scope == kLocalScope ? owner : nullptr))
		addEntry (element, owner);
}

void UValueDefineTable::objectChanged (CmObject* changedObject, int32 message)
{
	if (message != 2)
		return;
	for (int32 i = 0; i < entries.getCount (); i++)
	{
		auto* entry = static_cast<UValueDefineEntry*> (entries.at (i));
		if (entry->value && entry->value == changedObject)
		{
			// The value is already going away, so its pointer is cleared without a release.
			// Removal shifts the later indices, hence the immediate return.
			entry->value->removeDependent (this);
			entry->value = nullptr;
			entries.removeAt (i);
			return;
		}
	}
}
