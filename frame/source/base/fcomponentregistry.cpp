#include "base/fcomponentregistry.h"

#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"

#include <cstring>
#include <new>

FComponentRegistry* FComponentRegistry::instance = nullptr;

namespace {

FComponentRegistry theRegistry;

// Walks the descriptions in their sorted order.
class DescriptionWalk
{
public:
	explicit DescriptionWalk (CmLinkedList* list) : iterator (list ? list->newIterator () : nullptr) {}
	~DescriptionWalk () { delete iterator; }

	// Null after the last.
	FComponentDescription* next ()
	{
		return iterator ? static_cast<FComponentDescription*> (iterator->next ()) : nullptr;
	}

	DescriptionWalk (const DescriptionWalk&) = delete;
	DescriptionWalk& operator= (const DescriptionWalk&) = delete;

private:
	CmIterator* iterator;
};

// The descriptions of one category form one run in the sorted list. Answers
// the index-th of the run, or null after counting the whole run into count.
FComponentDescription* walkCategory (CmLinkedList* list, const char8* category, int32 index, int32& count)
{
	count = 0;
	if (!category)
		return nullptr;
	DescriptionWalk walk (list);
	while (FComponentDescription* description = walk.next ())
	{
		if (strcmp (description->getCategory (), category) != 0)
		{
			if (count > 0)
				break;
			continue;
		}
		if (count++ == index)
			return description;
	}
	return nullptr;
}

} // namespace

FComponentRegistry::FComponentRegistry () : descriptions (new (std::nothrow) CmLinkedList)
{
	if (descriptions)
		descriptions->ownership = 1;
	instance = this;
}

FComponentRegistry::~FComponentRegistry ()
{
	if (instance == this)
		instance = nullptr;
	if (descriptions)
		descriptions->release ();
}

FComponentDescription* FComponentRegistry::findDescription (const FUID& classID)
{
	DescriptionWalk walk (descriptions);
	while (FComponentDescription* description = walk.next ())
		if (description->getClassID () == classID)
			return description;
	return nullptr;
}

FComponentDescription* FComponentRegistry::getDescriptionAt (const char8* category, int32 index)
{
	int32 count = 0;
	return index >= 0 ? walkCategory (descriptions, category, index, count) : nullptr;
}

int32 FComponentRegistry::countComponents (const char8* category)
{
	int32 count = 0;
	walkCategory (descriptions, category, -1, count);
	return count;
}

FUnknown* FComponentRegistry::createObject (void* argument, const FUID& classID)
{
	FComponentDescription* description = findDescription (classID);
	return description ? description->createObject (argument) : nullptr;
}

FUnknown* FComponentRegistry::createInstance (const FUID& classID, bool wrapped)
{
	FComponentDescription* description = findDescription (classID);
	return description ? description->createInstance (wrapped) : nullptr;
}

FUnknown* FComponentRegistry::createObjectAt (void* argument, const char8* category, int32 index)
{
	FComponentDescription* description = getDescriptionAt (category, index);
	return description ? description->createObject (argument) : nullptr;
}

bool FComponentRegistry::registerDescription (FComponentDescription* description)
{
	if (!description)
		return false;
	if (!descriptions)
	{
		description->release ();
		return false;
	}
	deferChange (1);
	if (descriptions->addSorted (description))
		return true;
	description->release ();
	return false;
}

bool FComponentRegistry::registerComponent (const char8* category, const char8* name, int32 cardinality,
                                            FComponentDescription::CreateFunction create, const uint8* classID)
{
	auto* description = new (std::nothrow) FComponentDescription (category, name, create, cardinality, classID);
	return description && registerDescription (description);
}

void FComponentRegistry::removeDescription (const FUID& classID)
{
	if (FComponentDescription* description = findDescription (classID))
	{
		descriptions->remove (description);
		deferChange (1);
	}
}

void FComponentRegistry::unloadAll ()
{
	if (descriptions && descriptions->getCount () > 0)
		descriptions->removeAll ();
}
