#include "storage/fdefaults.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"

#include <cstring>
#include <map>
#include <string>

MetaClass FDefaults::metaClass ("FDefaults", nullptr, nullptr, &CmObject::metaClass);
MetaClass FDefaultPool::metaClass ("FDefaultPool", nullptr, nullptr, &CmObject::metaClass);

// The texts of a group by key.
struct FDefaults::Values
{
	std::map<std::string, String> texts;
};

FDefaults::FDefaults (const char8* groupName, int32 groupVersion)
: name (groupName ? groupName : ""), values (nullptr), version (groupVersion)
{}

FDefaults::~FDefaults ()
{
	delete values;
}

bool FDefaults::isEqual (CmObject* other)
{
	return compare (other) == 0;
}

int32 FDefaults::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return -1;
	return name.compare (static_cast<FDefaults*> (other)->name, kCaseInsensitive);
}

bool FDefaults::setString (const char8* key, const char16* text)
{
	if (!key)
		return false;
	if (!values)
	{
		values = new (std::nothrow) Values;
		if (!values)
			return false;
	}
	values->texts[key].assign (text ? text : u"");
	return true;
}

const char16* FDefaults::getString (const char8* key)
{
	if (!key || !values)
		return nullptr;
	auto found = values->texts.find (key);
	return found == values->texts.end () ? nullptr : found->second.text16 ();
}

//------------------------------------------------------------------------------

FDefaultPool::FDefaultPool () : entries (new (std::nothrow) CmLinkedList)
{
	if (entries)
		entries->ownership = 1;
}

FDefaultPool::~FDefaultPool ()
{
	if (entries)
		entries->release ();
}

uint32 FDefaultPool::addRef ()
{
	return 1;
}

uint32 FDefaultPool::release ()
{
	return 1;
}

FDefaultPool* FDefaultPool::instance ()
{
	static FDefaultPool pool;
	return &pool;
}

FDefaults* FDefaultPool::getDefaults (const char8* groupName, int32 version, bool create)
{
	if (!entries || !groupName || !*groupName)
		return nullptr;
	for (int32 i = 0; i < entries->getCount (); i++)
	{
		auto* group = static_cast<FDefaults*> (entries->at (i));
		if (strcmp (group->getName ().text8 (), groupName) != 0)
			continue;
		if (group->getVersion () == version)
			return group;
		// A group of another version starts over empty.
		entries->remove (group);
		break;
	}
	if (!create)
		return nullptr;
	auto* group = new (std::nothrow) FDefaults (groupName, version);
	if (!group)
		return nullptr;
	if (!entries->addSorted (group))
	{
		group->release ();
		return nullptr;
	}
	return group;
}
