/*
 * Keeps the sorted list of component descriptions and answers lookups by class ID, by category
 * with name or index, and by object. Descriptions arrive through registerDescription, which sets
 * their availability and takes over their reference; the creating methods find one and let it make
 * the object. Lookups by category rest on the sort order, in which a category forms one unbroken
 * run. One registry is made on first use and announced through the static instance pointer, which
 * is cleared when it dies. Plug-ins see it through a small inner interface that shares its
 * reference count.
 */
#include "base/fcomponentregistry.h"

#include "base/fclassregistry.h"
#include "base/fmodule.h"
#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "collect/cmcontainer.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/uapp.h"
#include "gui/app/ulistvalue.h"
#include "gui/dialogs/umenu.h"
#include "storage/fdefaultpool.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include "shlobj.h"
#include "windows.h"

#include <cstring>
#include <new>

// Set by the default constructor only; a clone leaves it alone. Null before the registry is made
// and again after it is destroyed.
FComponentRegistry* FComponentRegistry::instance = nullptr;

namespace componentregistry {

// One array serves both as the interface ID and as the class ID of the record below, so the two
// stay equal.
const uint8 kRegistryInterfaceId[16] = {0x3a, 0x61, 0x0c, 0x9e, 0x52, 0x4b, 0x41, 0x7d,
                                        0x8f, 0x13, 0x66, 0xd0, 0x2c, 0xb7, 0x95, 0x04};

// Walks the entries of a list (descriptions in their sorted order, or view
// components), each of the type T that the list holds.
template <class T>
class EntryWalk
{
public:
	// The walk owns the iterator that newIterator hands out. A null list gives a walk that ends at
	// once.
	explicit EntryWalk (CmLinkedList* list) : iterator (list ? list->newIterator () : nullptr) {}
	~EntryWalk () { delete iterator; }

	// Null after the last.
	T* next ()
	{
		return iterator ? static_cast<T*> (iterator->next ()) : nullptr;
	}

	// A copy would delete the same iterator a second time.
	EntryWalk (const EntryWalk&) = delete;
	EntryWalk& operator= (const EntryWalk&) = delete;

private:
	CmIterator* iterator;
};
using DescriptionWalk = EntryWalk<FComponentDescription>;

// Walks the run of one category: the descriptions of a category follow each
// other in the sorted list, so the walk ends at the first of another category
// after a match.
class CategoryWalk
{
public:
	// The category text is borrowed and must outlive the walk. A null category gives no
	// descriptions.
	CategoryWalk (CmLinkedList* list, const char8* category) : walk (list), category (category) {}

	// Null after the run.
	FComponentDescription* next ()
	{
		if (!category || finished)
			return nullptr;
		// For the categories A, B, B, C and the wanted B, the walk skips A, answers both B
		// entries, reads C and stops. The comparison is case-sensitive like the sort order,
		// otherwise a run could be cut short.
		while (FComponentDescription* description = walk.next ())
		{
			if (strcmp (description->getCategory (), category) == 0)
			{
				matched = true;
				return description;
			}
			if (matched)
				break;
		}
		// Remembered so that a further call answers null instead of reading on behind the run.
		finished = true;
		return nullptr;
	}

private:
	DescriptionWalk walk;
	const char8* category;
	bool matched = false;
	bool finished = false;
};

// Copies the list but not its entries: both lists hold the same objects, each with a reference of
// its own. Null gives an empty owning list, which is how the default constructor uses it.
CmLinkedList* copyOwningList (const CmLinkedList* other)
{
	auto* list = new CmLinkedList;
	list->ownership = 1;
	if (!other)
		return list;
	CmIterator* iterator = other->newIterator ();
	while (iterator && !iterator->done ())
		if (CmObject* object = iterator->next ())
		{
			// The new list needs its own reference, given back if the add fails.
			object->addRef ();
			if (!list->add (object))
				object->release ();
		}
	delete iterator;
	return list;
}

// Exactly 32 hexadecimal digits.
bool readClassID (const char8* text, FUID& classID)
{
	// Checking the length first keeps the loop below within the text.
	if (!text || strlen (text) != 32)
		return false;
	for (int32 i = 0; i < 32; i++)
	{
		char8 c = text[i];
		bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
		if (!hex)
			return false;
	}
	return classID.fromString (text);
}

// Hands out the registry's interface by class ID, while there is a registry.
FUnknown* createRegistryInterface ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	if (!registry)
		return nullptr;
	IComponentRegistry* registryInterface = registry->getInterface ();
	// The reference is for the caller, who releases it like that of any created object.
	registryInterface->addRef ();
	return registryInterface;
}

// Passes the object through with its reference, or releases it and answers null, so the caller
// never has to clean up after a mismatch. An object that is no CmObject counts as a mismatch.
FUnknown* checkKind (FUnknown* made, FClassName className)
{
	if (!made)
		return nullptr;
	CmObject* object = castToCmObject (made);
	if (object && object->isKindOf (className, true))
		return made;
	made->release ();
	return nullptr;
}

// Modules are known by their type from the start.
bool registerModuleFileType ()
{
	static bool done = false;
	// Without a registry the flag stays false, so a later call can still do the work.
	if (!done && FComponentRegistry::instance)
	{
		done = true;
		// The type is a static of the manager, alive for the whole process.
		registerFileType (const_cast<FFileType*> (&FComponentRegistry::instance->getModuleFileType ()));
	}
	return true;
}

} // namespace componentregistry

using namespace componentregistry;

const FUID IComponentRegistry::iid (kRegistryInterfaceId);
const FUID IComponentLocator::iid (0x6d1f4a22, 0x3b8e4c07, 0x9e15a3d2, 0x70c4b861);

namespace {

// Constant-initialised, so it is right before any static initialiser runs.
bool registryDestroyed = false;

// Made on first use: the order of static initialisers across files is not
// fixed, and records elsewhere may register with it before this file's run.
FComponentRegistry& theRegistry ()
{
	static FComponentRegistry registry;
	return registry;
}

// Made at start-up also when nothing asks for it earlier.
[[maybe_unused]] FComponentRegistry& startupRegistry = theRegistry ();

// Uses the plain byte array rather than the iid object, so the record does not depend on that
// object having been constructed.
MetaClass registryInterfaceRecord (nullptr, &createRegistryInterface, kRegistryInterfaceId);
OneTimeProcedure moduleFileTypeStartup (true, &registerModuleFileType, "FComponentRegistry", 0);

} // namespace

FComponentRegistry::FComponentRegistry ()
: FModuleManager (u"Components"),
  registryInterface (*this),
  descriptions (copyOwningList (nullptr)),
  viewComponents (copyOwningList (nullptr)),
  allowedCategories (0, 10),
  refusedNames (0, 10)
{
	// Lets getInstance answer through the pointer from here on, without going back to theRegistry.
	instance = this;
}

// The copy gets an inner interface bound to itself, not to the other registry, and does not become
// the instance. The descriptions are shared with the other registry; only the lists are separate.
FComponentRegistry::FComponentRegistry (const FComponentRegistry& other)
: FModuleManager (other),
  registryInterface (*this),
  descriptions (copyOwningList (other.descriptions)),
  viewComponents (copyOwningList (other.viewComponents)),
  allowedCategories (0, 10),
  refusedNames (0, 10)
{
	for (int32 i = 0; i < other.allowedCategories.getCount (); i++)
		allowedCategories.add (const_cast<FComponentRegistry&> (other).allowedCategories.at (i));
	for (int32 i = 0; i < other.refusedNames.getCount (); i++)
		refusedNames.add (const_cast<FComponentRegistry&> (other).refusedNames.at (i));
}

FComponentRegistry* FComponentRegistry::getInstance ()
{
	// The constructor run by theRegistry sets the pointer. Once the registry was destroyed, the
	// flag keeps this from touching the dead static, and callers get null.
	if (!instance && !registryDestroyed)
		theRegistry ();
	return instance;
}

FComponentRegistry::~FComponentRegistry ()
{
	// A late caller at exit must find no registry rather than a dead one.
	if (instance == this)
	{
		instance = nullptr;
		registryDestroyed = true;
	}
	descriptions->removeAll ();
	delete descriptions;
	viewComponents->removeAll ();
	delete viewComponents;
}

tresult FComponentRegistry::queryInterface (const uint8* iid, void** obj)
{
	if (obj && FUID (iid) == IComponentRegistry::iid)
	{
		// The reference is taken on the registry. The inner interface forwards its release there,
		// so the count balances.
		addRef ();
		*obj = static_cast<IComponentRegistry*> (&registryInterface);
		return kResultOk;
	}
	return FModuleManager::queryInterface (iid, obj);
}

CmObject* FComponentRegistry::clone ()
{
	return new (std::nothrow) FComponentRegistry (*this);
}

void FComponentRegistry::unloadAll ()
{
	// Descriptions go before the modules, because the plug-in components among them were made with
	// a pointer to their module.
	descriptions->removeAll ();
	viewComponents->removeAll ();
	FModuleManager::unloadAll ();
}

FModuleBase* FComponentRegistry::createModule (FPath* path)
{
	// Modules made here are FModule objects, the kind that the class registration asks for before
	// it casts.
	return new (std::nothrow) FModule (path);
}

// Goes through the whole list, because the order is by category and name and says nothing about
// IDs. Registration uses this to refuse an ID a second time.
FComponentDescription* FComponentRegistry::findDescription (const FUID& classID)
{
	DescriptionWalk walk (descriptions);
	while (FComponentDescription* description = walk.next ())
		if (description->getClassID () == classID)
			return description;
	return nullptr;
}

FComponentDescription* FComponentRegistry::findDescriptionByName (const char8* category, const char8* name)
{
	if (!name)
		return nullptr;
	ConstString wanted (name);
	CategoryWalk walk (descriptions, category);
	// The category must match exactly, the name in any case. If both "Delay" and "delay" exist,
	// "Delay" sorts first and is the one found.
	while (FComponentDescription* description = walk.next ())
		if (ConstString (description->getName ()).compare (wanted, kCaseInsensitive) == 0)
			return description;
	return nullptr;
}

// The index counts within the category from zero, so index 2 is the third entry of the run. It
// shifts when a description is added or removed before it.
FComponentDescription* FComponentRegistry::getDescriptionAt (const char8* category, int32 index)
{
	if (index < 0)
		return nullptr;
	CategoryWalk walk (descriptions, category);
	int32 count = 0;
	while (FComponentDescription* description = walk.next ())
		if (count++ == index)
			return description;
	return nullptr;
}

// Takes the description's narrow name as a class name. An exact match on the object's own class
// wins over a match on one of its base classes, wherever the two stand in the order.
FComponentDescription* FComponentRegistry::findDescriptionForObject (FObject* object, const char8* category)
{
	if (!object)
		return nullptr;
	CmLinkedList candidates;  // borrowed: owns nothing
	CategoryWalk walk (descriptions, category);
	while (FComponentDescription* description = walk.next ())
	{
		if (object->isA (description->getNarrowName ()))
			return description;
		// Reached only when the exact test failed, so the second search needs to look at this
		// category alone.
		candidates.add (description);
	}
	DescriptionWalk second (&candidates);
	FComponentDescription* found = nullptr;
	// Among several base classes that match, the first in name order is taken, not the nearest
	// ancestor.
	while (FComponentDescription* description = second.next ())
		if (object->isKindOf (description->getNarrowName (), true))
		{
			found = description;
			break;
		}
	candidates.removeAll ();
	return found;
}

FComponentDescription* FComponentRegistry::findDescriptionById (const char8* category, int32 number)
{
	CategoryWalk walk (descriptions, category);
	// Compares the stored number, so that searching does not give numbers to descriptions that
	// have none.
	while (FComponentDescription* description = walk.next ())
		if (description->getStoredRuntimeID () == number)
			return description;
	return nullptr;
}

int32 FComponentRegistry::countComponents (const char8* category)
{
	// Has the modules loaded before counting, so that their classes are included. The lookups by
	// index or name do not do this, so a caller going through a category should ask for the count
	// first.
	loadModulesOnce ();
	CategoryWalk walk (descriptions, category);
	int32 count = 0;
	while (walk.next ())
		count++;
	return count;
}

bool FComponentRegistry::isAvailable (const FUID& classID)
{
	FComponentDescription* description = findDescription (classID);
	return description && description->isAvailable ();
}

// The text belongs to the description and is valid only as long as that stays registered.
const char8* FComponentRegistry::getComponentName (const char8* category, int32 index)
{
	FComponentDescription* description = getDescriptionAt (category, index);
	return description ? description->getNarrowName () : nullptr;
}

const char8* FComponentRegistry::getNameOf (const FUID& classID)
{
	FComponentDescription* description = findDescription (classID);
	return description ? description->getNarrowName () : nullptr;
}

int32 FComponentRegistry::getCardinalityAt (const char8* category, int32 index)
{
	FComponentDescription* description = getDescriptionAt (category, index);
	// An unknown component counts as one that allows a single instance.
	return description ? description->getCardinality () : 1;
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

FUnknown* FComponentRegistry::createObjectByName (void* argument, const char8* category, const char8* name)
{
	FComponentDescription* description = findDescriptionByName (category, name);
	return description ? description->createObject (argument) : nullptr;
}

FUnknown* FComponentRegistry::createObjectForObject (FObject* object, const char8* category)
{
	FComponentDescription* description = findDescriptionForObject (object, category);
	// The object itself becomes the argument of the create function.
	return description ? description->createObject (object) : nullptr;
}

FUnknown* FComponentRegistry::createObjectAtOfKind (FClassName className, void* argument, const char8* category,
                                                    int32 index)
{
	return checkKind (createObjectAt (argument, category, index), className);
}

FUnknown* FComponentRegistry::createObjectByNameOfKind (FClassName className, void* argument,
                                                        const char8* category, const char8* name)
{
	return checkKind (createObjectByName (argument, category, name), className);
}

FUnknown* FComponentRegistry::createObjectOfKind (FClassName className, void* argument, const FUID& classID)
{
	return checkKind (createObject (argument, classID), className);
}

void FComponentRegistry::makeAvailabilityGroup (const char8* category, String& group)
{
	// The category "Effects" gives "Components\Category Effects\Available". Reading and storing
	// both use this, so they meet in the same group.
	group.printf ("Components\\Category %s\\Available", category ? category : "");
}

// Takes over the caller's reference in either case: the list holds it on success and it is
// released on failure. A caller must not use the description after false.
bool FComponentRegistry::registerDescription (FComponentDescription* description)
{
	if (!description)
		return false;

	String group;
	makeAvailabilityGroup (description->getCategory (), group);
	int32 value = 1;
	// A component without a stored setting is available. The value is set again because the failed
	// call may have changed it.
	if (!FDefaultPool::instance ()->getInt (group.text8 (), description->getNarrowName (), value))
		value = 1;
	description->setAvailable (value != 0);

	// Runs after the availability is set and before the description is in the list, so the hook
	// sees the former but cannot find the latter by a lookup.
	if (gApplication)
		gApplication->componentHook (description);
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

bool FComponentRegistry::registerCompiledInComponent (int32 cardinality, const char8* name, const char8* category,
                                                      FUID classID,
                                                      FCompiledInComponentDescription::CompiledInCreateFunction create,
                                                      void* context)
{
	auto* description =
	    new (std::nothrow) FCompiledInComponentDescription (cardinality, name, category, classID, create, context);
	return description && registerDescription (description);
}

void FComponentRegistry::removeDescription (const FUID& classID)
{
	// An ID that is not registered is passed over without a change being signalled.
	if (FComponentDescription* description = findDescription (classID))
	{
		descriptions->remove (description);
		deferChange (1);
	}
}

void FComponentRegistry::storeAvailability (const char8* category)
{
	String group;
	makeAvailabilityGroup (category, group);
	// Counting loads the modules first, so their components are stored too. Each value goes under
	// the narrow name that registerDescription reads it back by.
	int32 count = countComponents (category);
	for (int32 i = 0; i < count; i++)
		if (FComponentDescription* description = getDescriptionAt (category, i))
			FDefaultPool::instance ()->setInt (group.text8 (), description->getNarrowName (),
			                                   description->isAvailable () ? 1 : 0);
}

bool FComponentRegistry::setModuleResident (const FUID& classID, bool state)
{
	FComponentDescription* description = findDescription (classID);
	// Only plug-in components have a module to keep, and the test also makes the cast below valid.
	if (!description || !description->isKindOf (FPluginComponent::classID (), true))
		return false;
	return static_cast<FPluginComponent*> (description)->setModuleResident (state);
}

void FComponentRegistry::registerPluginWrapper (const char8* category, FPluginWrapper::CreateFunction create)
{
	CmLinkedList* list = FPluginWrapper::getList ();
	// This form is keyed by category and carries an empty interface ID; the other one is keyed by
	// interface ID and has a null category.
	auto* wrapper = new (std::nothrow) FPluginWrapper (category, FUID (), create);
	if (!list || !wrapper)
	{
		if (wrapper)
			wrapper->release ();
		return;
	}
	// The list comes from FPluginWrapper, so ownership is set here before the first wrapper goes
	// in; setting it again does no harm.
	list->ownership = 1;
	if (!list->add (wrapper))
		wrapper->release ();
}

void FComponentRegistry::registerPluginWrapper (const FUID& interfaceID, FPluginWrapper::CreateFunction create)
{
	CmLinkedList* list = FPluginWrapper::getList ();
	auto* wrapper = new (std::nothrow) FPluginWrapper (nullptr, interfaceID, create);
	if (!list || !wrapper)
	{
		// Either the list or the wrapper may be the one missing, so the wrapper is released only
		// if it was made.
		if (wrapper)
			wrapper->release ();
		return;
	}
	list->ownership = 1;
	if (!list->add (wrapper))
		wrapper->release ();
}

bool FComponentRegistry::registerViewComponent (const char8* className, const char8* category,
                                                FViewComponent::CreateFunction create)
{
	auto* view = new (std::nothrow) FViewComponent (className, category, create);
	if (!view)
		return false;
	// Added at the end without sorting, so view components keep the order in which they were
	// registered.
	if (viewComponents->add (view))
		return true;
	view->release ();
	return false;
}

int32 FComponentRegistry::countViewComponents (FObject* object, const char8* category)
{
	if (!object || !category)
		return 0;
	int32 count = 0;
	EntryWalk<FViewComponent> walk (viewComponents);
	while (FViewComponent* view = walk.next ())
	{
		// Takes view components made for the object's own class and for its base classes.
		if (strcmp (view->getCategory (), category) == 0 && object->isKindOf (view->getClassName (), true))
			count++;
	}
	return count;
}

FUnknown* FComponentRegistry::createViewComponent (FObject* object, void* argument, const char8* category,
                                                   int32 index)
{
	if (!object || !category)
		return nullptr;
	int32 count = 0;
	for (int pass = 0; pass < 2; pass++)
	{
		CmIterator* iterator = viewComponents->newIterator ();
		while (iterator && !iterator->done ())
		{
			auto* view = static_cast<FViewComponent*> (iterator->next ());
			if (!view || strcmp (view->getCategory (), category) != 0)
				continue;
			const char8* className = view->getClassName ();
			bool matches = pass == 0 ? object->isA (className) : object->isKindOf (className, true);
			if (matches && count++ == index)
			{
				// This return leaves both loops, so the iterator has to be freed here as well as
				// after the inner loop.
				delete iterator;
				return view->make (object, argument);
			}
		}
		delete iterator;
	}
	return nullptr;
}

UMenu* FComponentRegistry::createCategoryMenu (const char8* category, CmObject* command)
{
	auto* menu = new (std::nothrow) UMenu (u"", 0, nullptr);
	if (!menu)
		return nullptr;
	int32 index = 0;
	CategoryWalk walk (descriptions, category);
	while (FComponentDescription* description = walk.next ())
	{
		// The command index starts at zero and follows the run of the category, so it can be
		// handed to getDescriptionAt as long as the registry does not change. It rises even if an
		// item could not be made, which keeps the later ones aligned.
		UMenuItem* item = menu->appendCommandItem (description->getName (), index++, command);
		if (item)
		{
			// The item's name carries the class ID as 32 digits plus terminator, which identifies
			// the component even if the indexes shift.
			char8 text[33];
			description->getClassID ().toString (text);
			item->setName (text);
		}
	}
	if (menu->countItems () == 0)
	{
		menu->release ();
		return nullptr;
	}
	return menu;
}

// The names stand in the order of the category's run, so a position in the list equals the index
// for getDescriptionAt. A category without components gives null instead of an empty list.
UStringListValue* FComponentRegistry::createNameList (const char8* category)
{
	auto* list = new (std::nothrow) UStringListValue (nullptr);
	if (!list)
		return nullptr;
	CategoryWalk walk (descriptions, category);
	while (FComponentDescription* description = walk.next ())
		list->addString (description->getName ());
	if (list->getCount () == 0)
	{
		list->release ();
		return nullptr;
	}
	return list;
}

int32 FComponentRegistry::findSharedComponentsFolder ()
{
	String folder;
	char16 common[MAX_PATH + 1] = {};
	// The last argument asks Windows not to create the folder. If the call fails, the program
	// files folder from the system registry is the fallback.
	if (SHGetSpecialFolderPathW (nullptr, asWCHAR (common), CSIDL_PROGRAM_FILES_COMMON, FALSE))
		folder.assign (common);
	else if (gRegistry)
	{
		FNPath programFiles (u"Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", FPath::kFile);
		gRegistry->getString (FRegistry::kLocalMachine, &programFiles, folder);
	}
	if (!folder.isEmpty ())
		folder.append (u"\\Zelmorith\\Shared Components");

	if (gRegistry)
	{
		FNPath setting (u"Software\\Zelmorith\\Shared Components\\Path", FPath::kFile);
		String stored;
		// A path already stored for the machine wins over the default built above; otherwise the
		// default is written there for the next run.
		if (gRegistry->getString (FRegistry::kLocalMachine, &setting, stored))
			folder.assign (stored);
		else
			gRegistry->setString (FRegistry::kLocalMachine, &setting, folder.text16 ());
	}
	if (folder.isEmpty ())
		return 0;
	folder.makeWide ();
	FNPath path (folder.text16 (), FPath::kFolder);
	return scanFolder (&path, nullptr);
}

// --- The interface plug-ins see

tresult FComponentRegistry::Interface::queryInterface (const uint8* iid, void** obj)
{
	return owner.queryInterface (iid, obj);
}

uint32 FComponentRegistry::Interface::addRef ()
{
	// The inner interface has no count of its own: holding it keeps the whole registry alive.
	return owner.addRef ();
}

uint32 FComponentRegistry::Interface::release ()
{
	return owner.release ();
}

int32 FComponentRegistry::Interface::countComponents (const char8* category)
{
	return owner.countComponents (category);
}

const char8* FComponentRegistry::Interface::getComponentName (const char8* category, int32 index)
{
	return owner.getComponentName (category, index);
}

FUnknown* FComponentRegistry::Interface::createInstance (const char8* category, const char8* name)
{
	FComponentDescription* description = nullptr;
	// With the category "UID" the name is read as a class ID of 32 hexadecimal digits, and
	// anything else gives null. Other categories go through the lookup by name.
	if (category && strcmp (category, "UID") == 0)
	{
		FUID classID;
		if (!readClassID (name, classID))
			return nullptr;
		description = owner.findDescription (classID);
	}
	else
		description = owner.findDescriptionByName (category, name);
	// Plug-ins get the bare object, not one inside a wrapper.
	return description ? description->createInstance (false) : nullptr;
}

void FComponentRegistry::Interface::releaseInstance (FUnknown* object)
{
	if (!object)
		return;
	void* identity = nullptr;
	// An object is recognised by its FUnknown pointer, since its other interfaces may have
	// different addresses. Without that identity no component can be asked, and a plain release is
	// all that is left.
	if (object->queryInterface (FUnknown::iid, &identity) != kResultOk || !identity)
	{
		object->release ();
		return;
	}
	// Only the identity is wanted.
	static_cast<FUnknown*> (identity)->release ();
	DescriptionWalk walk (owner.descriptions);
	// Each plug-in component is asked in turn until one answers that it took the object back; the
	// object is then no longer touched here.
	while (FComponentDescription* description = walk.next ())
		if (description->isKindOf (FPluginComponent::classID (), true) &&
		    static_cast<FPluginComponent*> (description)->releaseInstance (static_cast<FUnknown*> (identity)))
			return;
	// No plug-in component claimed it, so the caller's reference is given back directly.
	object->release ();
}

tresult FComponentRegistry::Interface::registerFactory (IModuleFactory* factory, FUnknown* context)
{
	return owner.registerFactory (factory, context);
}
