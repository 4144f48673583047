#pragma once
// FComponentRegistry: the process-wide catalogue of component classes, found
// at run time by class ID, by category and name or position, or by the class
// of an object, and made through their descriptions.

#include "base/fcomponentdescription.h"
#include "base/fmodulemanager.h"
#include "base/fplugincomponent.h"
#include "base/icomponentregistry.h"
#include "base/tarray.h"

class CmLinkedList;
class FModule;
struct ModuleClassInfoEx;
class UMenu;
class UStringListValue;

// One instance for the process, built during static initialisation, or
// earlier by getInstance, and reached through FComponentRegistry::instance
// (null once it is destroyed at exit). The module manager "Components": the classes of its modules become
// descriptions. Used on the GUI thread; no lock.
class FComponentRegistry: public FModuleManager
{
public:
	DECLARE_FCLASS (FComponentRegistry, FModuleManager)

	FComponentRegistry ();
	// The lists and arrays are copied; the copy holds its own references.
	FComponentRegistry (const FComponentRegistry& other);
	~FComponentRegistry () override;

	static FComponentRegistry* instance;
	// The instance, made first when a static initialiser of another file
	// asks before this file's own; null after exit.
	static FComponentRegistry* getInstance ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	CmObject* clone () override;

	// Releases every description and view component, then the modules.
	void unloadAll () override;
	FModuleBase* createModule (FPath* path) override;
	// The module's classes from its cache group, without loading it; false
	// for an incomplete group, which registers nothing.
	bool restoreModuleClasses (FDefaults* group, FModuleBase* module) override;
	// Loads the module's factory, writes its classes into the cache group
	// (none when the group is null) and registers them; true when one was.
	bool registerModuleClasses (FDefaults* group, FModuleBase* module) override;
	// A registered factory of a loaded module: its classes, uncached.
	tresult registerFactory (IModuleFactory* factory, FUnknown* context);

	// Listeners are told in the order they were added; not owned.
	static void addClassListener (IComponentClassListener* listener);
	static void removeClassListener (IComponentClassListener* listener);

	// Names widened byte by byte with sign extension, texts bounded by their fields.
	static void convertClassInfo (const ModuleClassInfoEx& source, ModuleClassInfoWide& target);

	// --- Lookup: borrowed descriptions, null when there is none. Categories
	// compare exactly; the descriptions of one category form one run.
	FComponentDescription* findDescription (const FUID& classID);
	// The name's case is ignored.
	FComponentDescription* findDescriptionByName (const char8* category, const char8* name);
	FComponentDescription* getDescriptionAt (const char8* category, int32 index);
	// The description named as the object's exact class, else the first whose
	// name is a class the object is a kind of.
	FComponentDescription* findDescriptionForObject (FObject* object, const char8* category);
	// By run-time number; one never asked for its number matches only -1.
	FComponentDescription* findDescriptionById (const char8* category, int32 number);
	// Loads the modules once first; 0 for a category without descriptions.
	int32 countComponents (const char8* category);
	// False for an unknown class.
	bool isAvailable (const FUID& classID);
	// Narrow names, borrowed from the description; null when there is none.
	const char8* getComponentName (const char8* category, int32 index);
	const char8* getNameOf (const FUID& classID);
	// 1 when there is no such description.
	int32 getCardinalityAt (const char8* category, int32 index);

	// --- Creation: a new object with one reference for the caller, or null
	// when there is no description or it made nothing.
	FUnknown* createObject (void* argument, const FUID& classID);
	FUnknown* createInstance (const FUID& classID, bool wrapped);
	FUnknown* createObjectAt (void* argument, const char8* category, int32 index);
	FUnknown* createObjectByName (void* argument, const char8* category, const char8* name);
	// The object itself is the argument.
	FUnknown* createObjectForObject (FObject* object, const char8* category);
	// As the plain forms, but an object that is no kind of the class is
	// released and null answered.
	FUnknown* createObjectAtOfKind (FClassName className, void* argument, const char8* category, int32 index);
	FUnknown* createObjectByNameOfKind (FClassName className, void* argument, const char8* category,
	                                    const char8* name);
	FUnknown* createObjectOfKind (FClassName className, void* argument, const FUID& classID);

	// --- Registration: the descriptions are kept sorted by category and name.
	// Takes over the caller's reference, also when it answers false. The
	// stored availability of the component is applied.
	bool registerDescription (FComponentDescription* description);
	bool registerComponent (const char8* category, const char8* name, int32 cardinality,
	                        FComponentDescription::CreateFunction create, const uint8* classID);
	bool registerCompiledInComponent (int32 cardinality, const char8* name, const char8* category, FUID classID,
	                                  FCompiledInComponentDescription::CompiledInCreateFunction create,
	                                  void* context);
	// Releases the description of the class; nothing for an unknown class.
	void removeDescription (const FUID& classID);
	// Writes the on/off state of every component of the category.
	void storeAvailability (const char8* category);
	// Whether the class is a plug-in component with a module.
	bool setModuleResident (const FUID& classID, bool state);

	// --- Plug-in wrappers, tried in registration order on every plug-in object.
	static void registerPluginWrapper (const char8* category, FPluginWrapper::CreateFunction create);
	static void registerPluginWrapper (const FUID& interfaceID, FPluginWrapper::CreateFunction create);

	// --- View components, kept in registration order.
	bool registerViewComponent (const char8* className, const char8* category,
	                            FViewComponent::CreateFunction create);
	// Those of the category for a class the object is a kind of.
	int32 countViewComponents (FObject* object, const char8* category);
	// The index-th made for the object's exact class, else, counting on, for
	// a class it is a kind of; null beyond the matches.
	FUnknown* createViewComponent (FObject* object, void* argument, const char8* category, int32 index);

	// --- Menus and lists: new objects for the caller, null for an empty category.
	// Item data is the position in the category; the item's name the class ID.
	UMenu* createCategoryMenu (const char8* category, CmObject* command);
	UStringListValue* createNameList (const char8* category);

	// Scans the shared components folder; answers the number of modules found.
	int32 findSharedComponentsFolder ();

	// Every class of the factory in allowedCategories.
	bool passesCategoryTest (IModuleFactory* factory);
	// Registers the record's class for the module; false when the class is known.
	bool registerPluginClass (FModule* module, const ModuleClassInfoWide& info, const char16* path,
	                          const char16* subPath = nullptr);

	// Taken from the settings group of the category.
	static void makeAvailabilityGroup (const char8* category, String& group);

protected:
	// The registry as plug-ins see it; counted with the registry.
	class Interface: public IComponentRegistry
	{
	public:
		explicit Interface (FComponentRegistry& owner) : owner (owner) {}

		tresult queryInterface (const uint8* iid, void** obj) override;
		uint32 addRef () override;
		uint32 release () override;
		int32 countComponents (const char8* category) override;
		const char8* getComponentName (const char8* category, int32 index) override;
		FUnknown* createInstance (const char8* category, const char8* name) override;
		void releaseInstance (FUnknown* object) override;
		tresult registerFactory (IModuleFactory* factory, FUnknown* context) override;

	private:
		FComponentRegistry& owner;
	};

	Interface registryInterface;
	CmLinkedList* descriptions;    // owning
	CmLinkedList* viewComponents;  // owning
	TArray<String> allowedCategories;
	TArray<String> refusedNames;

public:
	IComponentRegistry* getInterface () { return &registryInterface; }
};
