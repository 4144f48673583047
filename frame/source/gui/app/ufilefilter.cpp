/*
 * Keeps registered filters in one process-wide vector, in the order they were added, and finds
 * them by walking it from the front. addFilter takes a reference that is given back only when the
 * list is destroyed at exit, so lookups hand out plain pointers. Every lookup passes its entry
 * through cast, since the vector holds CmObject pointers.
 */
#include "gui/app/ufilefilter.h"

#include "base/fclassregistry.h"

#include <cstring>
#include <vector>

MetaClass UFileFilter::metaClass ("UFileFilter", &createFObject<UFileFilter>, nullptr, &CmObject::metaClass);

namespace {

// The process-wide list; the entries are released at exit.
struct FilterList
{
	~FilterList ()
	{
		for (CmObject* entry : entries)
			entry->release ();
	}
	std::vector<CmObject*> entries;
};

FilterList& filters ()
{
	// Built on the first call, so filters can be added from static initialisers of other source
	// files whatever their order.
	static FilterList list;
	return list;
}

} // namespace

UFileFilter::UFileFilter (const FFileType& type, const char8* name) : fileType (type), name (name), hasName (name != nullptr)
{
}

void UFileFilter::addFilter (UFileFilter* filter)
{
	if (!filter)
		return;
	filter->addRef ();
	filters ().entries.push_back (filter);
}

int32 UFileFilter::countFilters ()
{
	return static_cast<int32> (filters ().entries.size ());
}

UFileFilter* UFileFilter::getFilter (int32 index)
{
	if (index < 0 || index >= countFilters ())
		return nullptr;
	return cast (filters ().entries[static_cast<size_t> (index)]);
}

UFileFilter* UFileFilter::findFilterForType (const FFileType& type)
{
	for (CmObject* entry : filters ().entries)
		if (UFileFilter* filter = cast (entry); filter && filter->getFileType () == type)
			return filter;
	return nullptr;
}

UFileFilter* UFileFilter::findFilter (const char8* name)
{
	if (!name)
		return nullptr;
	// Filters without a name are passed over.
	for (CmObject* entry : filters ().entries)
		if (UFileFilter* filter = cast (entry))
			if (const char8* own = filter->getName (); own && std::strcmp (own, name) == 0)
				return filter;
	return nullptr;
}

UFileFilter* UFileFilter::cast (CmObject* object)
{
	return object && object->isKindOf (classID (), true) ? static_cast<UFileFilter*> (object) : nullptr;
}
