/*
 * Holds what the registry knows of one component class and makes its objects through a stored
 * create function. The base description passes the caller's argument and itself to that function,
 * and answers the program's own details where a supplier has none. Name and category decide the
 * sort order, so they should be settled before a description is registered. The compiled-in
 * variant leaves the base's create function null and uses its own function with a fixed context,
 * normally handing out the object inside a delegating wrapper. The runtime numbers come from one
 * counter shared by all descriptions.
 */
#include "base/fcomponentdescription.h"

#include "collect/cmdelegatingunknown.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "storage/fnpath.h"

#include <atomic>
#include <mutex>
#include <new>

namespace componentdefaults {

// The maker's details that a description without a supplier's answers.
constexpr char16 kVendor[] = u"Zelmorith";
constexpr char16 kUrl[] = u"http://www.zelmorith.com";
constexpr char16 kEmail[] = u"support@zelmorith.com";

// Atomic, so two descriptions asked at the same time on different threads draw different numbers.
std::atomic<int32> runtimeCounter {0};

} // namespace componentdefaults


FComponentDescription::FComponentDescription (const char8* category, const char8* name, CreateFunction create,
                                              int32 cardinality, const uint8* classID)
: classFlags (0),
  create (create),
  cardinality (cardinality),
  name (name),
  narrowName (name ? name : ""),
  category (category),
  classUID (classID),
  runtimeID (-1),
  available (true)
{
	// Taken narrow, answered wide.
	this->name.makeWide ();
}

FComponentDescription::FComponentDescription (const FComponentDescription& other)
: CmObject (),
  classFlags (other.classFlags),
  subCategories (other.subCategories),
  version (other.version),
  sdkVersion (other.sdkVersion),
  subPath (other.subPath),
  create (other.create),
  cardinality (other.cardinality),
  name (other.name),
  narrowName (other.narrowName),
  category (other.category),
  classUID (other.classUID),
  runtimeID (other.runtimeID),
  available (other.available)
{}

FComponentDescription::~FComponentDescription () {}

int32 FComponentDescription::compare (CmObject* other)
{
	if (!other || !other->isKindOf (FComponentDescription::classID (), true))
		return -1;
	auto* description = static_cast<FComponentDescription*> (other);
	// Category comes first, which keeps the descriptions of one category next to each other in a
	// sorted list. The registry's walk over a category relies on that run.
	int32 result = category.compare (description->category, kCaseSensitive);
	if (result == 0)
		result = name.compare (description->name, kCaseSensitive);
	// The string compare may answer any negative or positive number, so it is reduced to its sign.
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

CmObject* FComponentDescription::clone ()
{
	return new (std::nothrow) FComponentDescription (*this);
}

const char16* FComponentDescription::getName () const
{
	return name.text16 ();
}

void FComponentDescription::setName (const char8* text)
{
	// The text is assigned twice because the wide name is converted in place while the narrow one
	// must keep the given bytes. A list that already holds this description is not sorted again.
	name.assign (text ? text : "");
	name.makeWide ();
	narrowName.assign (text ? text : "");
}

void FComponentDescription::setIdentity (const char16* wideName, const char8* categoryText, int32 count,
                                         const uint8* classID)
{
	name.assign (wideName ? wideName : u"");
	name.makeWide ();
	// Here the wide name is the original, so the narrow one is derived from it, the other way
	// round from setName.
	narrowName.assign (name);
	narrowName.makeNarrow ();
	category.assign (categoryText ? categoryText : "");
	cardinality = count;
	classUID = FUID (classID);
}

const char8* FComponentDescription::getCategory () const
{
	return category.text8 ();
}

const FUID& FComponentDescription::getClassID () const
{
	return classUID;
}

int32 FComponentDescription::getCardinality () const
{
	return cardinality;
}

const char16* FComponentDescription::getVendor ()
{
	return componentdefaults::kVendor;
}

const char16* FComponentDescription::getUrl ()
{
	return componentdefaults::kUrl;
}

const char16* FComponentDescription::getEmail ()
{
	return componentdefaults::kEmail;
}

const char16* FComponentDescription::getModuleName ()
{
	return UApplication::getApplicationName ().text16 ();
}

FNPath* FComponentDescription::getModulePath ()
{
	// Made on the first call and kept for the rest of the process.
	static FNPath* modulePath = nullptr;
	static std::once_flag made;
	// If the allocation fails, null is kept as well: the lambda has returned normally and
	// call_once does not run it again.
	std::call_once (made, [] {
		modulePath = new (std::nothrow) FNPath (UController::getProgramFileName ().text16 (),
		                                        getApplicationFolder (), FPath::kFile);
	});
	return modulePath;
}

FUnknown* FComponentDescription::createObject (void* argument)
{
	if (!create)
		return nullptr;
	FUnknown* object = create (argument, this);
	// Success only ever switches the flag on; a failed create leaves it as it was.
	if (object)
		available = true;
	return object;
}

FUnknown* FComponentDescription::createInstance (bool /*wrapped*/)
{
	// Goes through the virtual createObject, so a subclass that overrides only that is still
	// served here.
	return createObject (nullptr);
}

int32 FComponentDescription::getRuntimeID ()
{
	// The counter is raised before it is read: the first description asked gets 1, the next 2.
	// Zero is never given out while counting up from there.
	if (runtimeID == -1)
		runtimeID = ++componentdefaults::runtimeCounter;
	return runtimeID;
}

void FComponentDescription::setSubCategories (const char8* text)
{
	subCategories.assign (text ? text : "");
}

void FComponentDescription::setVersion (const char16* text)
{
	version.assign (text ? text : u"");
}

void FComponentDescription::setSdkVersion (const char16* text)
{
	sdkVersion.assign (text ? text : u"");
}

void FComponentDescription::setSubPath (const char16* text)
{
	subPath.assign (text ? text : u"");
}

// --- FCompiledInComponentDescription

FCompiledInComponentDescription::FCompiledInComponentDescription (int32 cardinality, const char8* name,
                                                                  const char8* category, FUID classID,
                                                                  CompiledInCreateFunction create, void* context)
: FComponentDescription (category, name, nullptr, cardinality, classID), compiledInCreate (create), createContext (context)
{}

FCompiledInComponentDescription::FCompiledInComponentDescription (const FCompiledInComponentDescription& other)
: FComponentDescription (other), compiledInCreate (other.compiledInCreate), createContext (other.createContext)
{}

CmObject* FCompiledInComponentDescription::clone ()
{
	return new (std::nothrow) FCompiledInComponentDescription (*this);
}

FUnknown* FCompiledInComponentDescription::createObject (void* /*argument*/)
{
	if (!compiledInCreate)
		return nullptr;
	FUnknown* object = compiledInCreate (createContext);
	if (!object)
		return nullptr;
	// The creator's reference is dropped below even when no wrapper could be made. The object then
	// goes with it and the caller gets null.
	auto* wrapper = new (std::nothrow) CmDelegatingUnknown (object, nullptr);
	// The wrapper holds its own reference; the creator's goes either way.
	object->release ();
	return wrapper ? static_cast<FObject*> (wrapper) : nullptr;
}

FUnknown* FCompiledInComponentDescription::createInstance (bool wrapped)
{
	if (wrapped)
		return createObject (nullptr);
	// The caller receives the creator's reference directly, with no wrapper in between.
	return compiledInCreate ? compiledInCreate (createContext) : nullptr;
}
