#include "graphed/geditmodifiers.h"

#include "base/fclassregistry.h"
#include "base/fsingleton.h"

MetaClass GEditModifiers::metaClass ("GEditModifiers", nullptr, nullptr, &CmObject::metaClass);
MetaClass GEditModifierPool::metaClass ("GEditModifierPool", nullptr, nullptr, &CmObject::metaClass);

GEditModifiers::GEditModifiers (const char8* setName) : name (setName ? setName : "") {}

void GEditModifiers::setModifiers (const char8* action, int32 keys)
{
	std::string key (action ? action : "");
	for (auto& entry : actions)
		if (entry.first == key)
		{
			entry.second = keys;
			return;
		}
	actions.emplace_back (key, keys);
}

int32 GEditModifiers::getModifiers (const char8* action) const
{
	std::string key (action ? action : "");
	for (const auto& entry : actions)
		if (entry.first == key)
			return entry.second;
	return -1;
}

GEditModifierPool::~GEditModifierPool ()
{
	for (GEditModifiers* set : sets)
		set->release ();
}

GEditModifierPool* GEditModifierPool::instance ()
{
	static FObject* theInstance = nullptr;
	return getSingletonInstance<GEditModifierPool> (theInstance, true);
}

void GEditModifierPool::addModifiers (GEditModifiers* set)
{
	if (!set)
		return;
	for (GEditModifiers*& existing : sets)
		if (existing->getName ().compare (set->getName (), kCaseSensitive) == 0)
		{
			// Either the old set goes, or the same set came with a second reference.
			existing->release ();
			existing = set;
			return;
		}
	sets.push_back (set);
}

GEditModifiers* GEditModifierPool::findModifiers (const char8* setName) const
{
	ConstString wanted (setName);
	for (GEditModifiers* set : sets)
		if (set->getName ().compare (wanted, kCaseSensitive) == 0)
			return set;
	return nullptr;
}
