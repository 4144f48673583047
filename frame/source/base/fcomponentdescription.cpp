#include "base/fcomponentdescription.h"

#include <new>

FComponentDescription::FComponentDescription (const char8* category, const char8* name, CreateFunction create,
                                              int32 cardinality, const uint8* classID)
: create (create), cardinality (cardinality), name (name), category (category), classUID (classID), available (true)
{}

FComponentDescription::FComponentDescription (const FComponentDescription& other)
: CmObject (),
  create (other.create),
  cardinality (other.cardinality),
  name (other.name),
  category (other.category),
  classUID (other.classUID),
  available (other.available)
{}

FComponentDescription::~FComponentDescription () {}

int32 FComponentDescription::compare (CmObject* other)
{
	if (!other || !other->isKindOf (FComponentDescription::classID (), true))
		return -1;
	auto* description = static_cast<FComponentDescription*> (other);
	int32 result = category.compare (description->category, kCaseSensitive);
	if (result == 0)
		result = name.compare (description->name, kCaseSensitive);
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

CmObject* FComponentDescription::clone ()
{
	return new (std::nothrow) FComponentDescription (*this);
}

FUnknown* FComponentDescription::createObject (void* argument)
{
	if (!create)
		return nullptr;
	FUnknown* object = create (argument, this);
	if (object)
		available = true;
	return object;
}

FUnknown* FComponentDescription::createInstance (bool /*wrapped*/)
{
	return createObject (nullptr);
}
