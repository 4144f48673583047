/*
 * Describes plug-in classes from a module's factory and makes their objects. An FPluginComponent
 * takes its data from the class record; createObject then has the factory make an instance, puts
 * it into a CmDelegatingUnknown and offers that to the shared wrapper list, where the first match
 * decides the result. FPluginWrapper::wrap walks the same list for an object the caller already
 * has. createInstance bypasses the wrappers, and each bare object it hands out holds a use of the
 * module until releaseInstance.
 */
#include "base/fplugincomponent.h"

#include "base/fclassregistry.h"
#include "base/fmodule.h"
#include "collect/cmdelegatingunknown.h"
#include "collect/cmlinkedlist.h"
#include "storage/fnpath.h"

#include <new>

namespace plugincomponent {

// Record texts that fill their field carry no terminator.
template <class Unit>
int32 boundedLength (const Unit* text, int32 size)
{
	// The bound is tested before the read: a field of 4 units holding "abcd" gives 4 without
	// touching a fifth, "ab" and a zero gives 2.
	int32 length = 0;
	while (length < size && text[length] != 0)
		length++;
	return length;
}

template <class Unit, size_t Size>
String boundedText (const Unit (&field)[Size])
{
	return String (field, boundedLength (field, static_cast<int32> (Size)), false);
}

// Built during static initialisation, freed at exit.
struct WrapperList
{
	WrapperList () : list (new (std::nothrow) CmLinkedList) {}
	~WrapperList ()
	{
		if (list)
		{
			list->removeAll ();
			delete list;
		}
	}
	CmLinkedList* list;
};

WrapperList wrappers;

bool answers (FUnknown* object, const FUID& iid)
{
	void* answer = nullptr;
	if (!object || object->queryInterface (iid, &answer) != kResultOk || !answer)
		return false;
	// queryInterface hands over a reference with its answer; giving it back at once leaves the
	// object's count as it was.
	static_cast<FUnknown*> (answer)->release ();
	return true;
}

} // namespace plugincomponent

using namespace plugincomponent;

// --- FPluginComponent

FPluginComponent::FPluginComponent (FModule* module, const ModuleClassInfoWide* info, const char16* pathText)
: FComponentDescription (nullptr, nullptr, nullptr, 1, nullptr), module (module), path (nullptr), instances (0, 10)
{
	if (info)
	{
		String name = boundedText (info->name);
		String category = boundedText (info->category);
		// Only a cardinality of exactly 1 is kept; any other value, 0 included, is passed on as
		// 0x7fffffff, the largest int32.
		setIdentity (name.text16 (), category.text8 (), info->cardinality == 1 ? 1 : 0x7fffffff, info->classID);
		setClassFlags (info->classFlags);
		setSubCategories (boundedText (info->subCategories).text8 ());
		setVersion (boundedText (info->version).text16 ());
		setSdkVersion (boundedText (info->sdkVersion).text16 ());
		vendor = boundedText (info->vendor);
		vendor.makeWide ();
	}
	if (module)
	{
		const ModuleFactoryInfo& factoryInfo = module->getFactoryInfo ();
		if (vendor.isEmpty ())
		{
			vendor = boundedText (factoryInfo.vendor);
			vendor.makeWide ();
		}
		// Web address and e-mail are taken from the factory whichever side supplied the vendor;
		// with no vendor at all they stay empty.
		if (!vendor.isEmpty ())
		{
			url = boundedText (factoryInfo.url);
			url.makeWide ();
			email = boundedText (factoryInfo.email);
			email.makeWide ();
		}
	}
	if (pathText && pathText[0])
		path = new (std::nothrow) FNPath (pathText, FPath::kFile);
}

// The path is shared and gains a reference, matching the release in the destructor. The instance
// list starts empty: bare objects must go back to the component that handed them out.
FPluginComponent::FPluginComponent (const FPluginComponent& other)
: FComponentDescription (other),
  module (other.module),
  path (other.path),
  vendor (other.vendor),
  url (other.url),
  email (other.email),
  instances (0, 10)
{
	if (path)
		path->addRef ();
}

FPluginComponent::~FPluginComponent ()
{
	if (path)
		path->release ();
}

CmObject* FPluginComponent::clone ()
{
	return new (std::nothrow) FPluginComponent (*this);
}

const char16* FPluginComponent::getVendor ()
{
	return vendor.text16 ();
}

const char16* FPluginComponent::getUrl ()
{
	return url.text16 ();
}

const char16* FPluginComponent::getEmail ()
{
	return email.text16 ();
}

FNPath* FPluginComponent::getModulePath ()
{
	if (path)
		return path;
	// The result is borrowed, with no reference added. The class check guards the downcast, so a
	// module path of another kind gives null.
	FPath* modulePath = module ? module->getPath () : nullptr;
	return modulePath && modulePath->isKindOf ("FNPath", true) ? static_cast<FNPath*> (modulePath) : nullptr;
}

const char16* FPluginComponent::getModuleName ()
{
	FNPath* modulePath = getModulePath ();
	// The text is kept in a member that each call overwrites, so callers must not hold the pointer
	// across calls.
	moduleName.assign (modulePath ? modulePath->getName ().text16 () : u"");
	return moduleName.text16 ();
}

FUnknown* FPluginComponent::createObject (void* argument)
{
	IModuleFactory* factory = module ? module->getFactory (true) : nullptr;
	if (!factory)
		return nullptr;
	void* made = nullptr;
	uint8 classID[16];
	getClassID ().copyTo (classID);
	if (factory->createInstance (classID, FUnknown::iid, &made) != kResultOk || !made)
		return nullptr;
	auto* instance = static_cast<FUnknown*> (made);
	auto* delegating = new (std::nothrow) CmDelegatingUnknown (instance, module);
	// The factory's reference ends here on either outcome: the delegating object has to hold its
	// own, and without one nothing here keeps the instance.
	instance->release ();
	if (!delegating)
		return nullptr;

	bool tried = false;
	if (CmLinkedList* list = FPluginWrapper::getList ())
	{
		CmIterator* iterator = list->newIterator ();
		while (iterator && !iterator->done ())
		{
			auto* wrapper = static_cast<FPluginWrapper*> (iterator->next ());
			if (!wrapper || !wrapper->fits (getCategory (), delegating))
				continue;
			tried = true;
			if (FUnknown* result = wrapper->make (delegating, this, argument))
			{
				delete iterator;
				setAvailable (true);
				return result;
			}
			break;
		}
		delete iterator;
	}
	if (tried)
	{
		// A wrapper that made nothing has not taken the delegating object over, so its reference
		// is still held here and must be dropped.
		delegating->release ();
		return nullptr;
	}
	setAvailable (true);
	return static_cast<FObject*> (delegating);
}

FUnknown* FPluginComponent::createInstance (bool wrapped)
{
	IModuleFactory* factory = module ? module->getFactory (true) : nullptr;
	if (!factory)
		return nullptr;
	void* made = nullptr;
	uint8 classID[16];
	getClassID ().copyTo (classID);
	if (factory->createInstance (classID, FUnknown::iid, &made) != kResultOk || !made)
		return nullptr;
	auto* instance = static_cast<FUnknown*> (made);
	if (wrapped)
	{
		auto* delegating = new (std::nothrow) CmDelegatingUnknown (instance, module);
		instance->release ();
		return delegating ? static_cast<FObject*> (delegating) : nullptr;
	}
	// A bare object has no delegating object to keep its module in use, so the use is counted
	// here. The module cannot be null, since the factory came from it.
	module->addUse ();
	instances.add (instance);
	return instance;
}

bool FPluginComponent::releaseInstance (FUnknown* object)
{
	for (int32 i = 0; i < instances.getCount (); i++)
		if (instances.at (i) == object)
		{
			instances.removeAt (i);
			// The object goes before the module use, because its release may run code that lives
			// in the module. This spends the caller's reference.
			object->release ();
			if (module)
				module->releaseUse ();
			return true;
		}
	return false;
}

bool FPluginComponent::setModuleResident (bool state)
{
	if (!module)
		return false;
	module->setResident (state);
	return true;
}

// --- FPluginWrapper

FPluginWrapper::FPluginWrapper (const char8* category, const FUID& interfaceID, CreateFunction create)
: category (category ? category : ""), interfaceID (interfaceID), create (create)
{}

bool FPluginWrapper::fits (const char8* componentCategory, FUnknown* object) const
{
	// A category, once given, decides alone; the interface ID counts only for a wrapper without
	// one.
	if (!category.isEmpty ())
		return componentCategory && category.compare (ConstString (componentCategory)) == 0;
	return interfaceID.isValid () && answers (object, interfaceID);
}

FUnknown* FPluginWrapper::make (CmDelegatingUnknown* delegating, FPluginComponent* component, void* argument) const
{
	return create ? create (delegating, component, argument) : nullptr;
}

FUnknown* FPluginWrapper::wrap (FUnknown* object)
{
	CmLinkedList* list = getList ();
	if (!list || !object)
		return nullptr;
	FUnknown* result = nullptr;
	CmIterator* iterator = list->newIterator ();
	while (iterator && !iterator->done ())
	{
		auto* wrapper = static_cast<FPluginWrapper*> (iterator->next ());
		// Only the interface is looked at here, so a wrapper that has both keys can match although
		// fits would go by its category.
		if (!wrapper || !wrapper->interfaceID.isValid () || !answers (object, wrapper->interfaceID))
			continue;
		auto* delegating = new (std::nothrow) CmDelegatingUnknown (object, nullptr);
		if (!delegating)
			break;
		// The create function takes the temporary over when it makes something.
		result = wrapper->make (delegating, nullptr, nullptr);
		if (!result)
			delegating->release ();
		break;
	}
	delete iterator;
	return result;
}

CmLinkedList* FPluginWrapper::getList ()
{
	return wrappers.list;
}

// --- FViewComponent

MetaClass FViewComponent::metaClass ("FViewComponent", &createFObject<FViewComponent>, nullptr, &CmObject::metaClass);

FViewComponent::FViewComponent (const char8* className, const char8* category, CreateFunction create)
: objectClass (className ? className : ""), category (category ? category : ""), create (create)
{}

CmObject* FViewComponent::clone ()
{
	// Rebuilt through the constructor, whose three arguments are all the state this class adds.
	return new (std::nothrow) FViewComponent (objectClass.text8 (), category.text8 (), create);
}
