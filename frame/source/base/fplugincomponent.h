#pragma once
// FPluginComponent: a component class that a module's factory supplies.
// FPluginWrapper: turns a freshly made plug-in object into what the caller
// gets. FViewComponent: makes the companion of a category for an object.

#include "base/fcomponentdescription.h"
#include "base/tarray.h"

class CmDelegatingUnknown;
class CmLinkedList;
class FModule;
struct ModuleClassInfoWide;

// Instances come from the module's factory, loading the module when needed.
class FPluginComponent: public FComponentDescription
{
public:
	DECLARE_FCLASS (FPluginComponent, FComponentDescription)

	// Filled from the record; vendor, web address and e-mail come from the
	// module's factory when the record names no vendor. A non-empty path is
	// the class's own location.
	FPluginComponent (FModule* module, const ModuleClassInfoWide* info, const char16* path);
	FPluginComponent (const FPluginComponent& other);
	~FPluginComponent () override;

	CmObject* clone () override;
	const char16* getVendor () override;
	const char16* getUrl () override;
	const char16* getEmail () override;
	// Its own path, else the module's.
	FNPath* getModulePath () override;
	// The file name of getModulePath.
	const char16* getModuleName () override;
	// Wrapped in a CmDelegatingUnknown that keeps the module in use, then
	// turned by the first fitting plug-in wrapper; null when a wrapper fitted
	// but made nothing.
	FUnknown* createObject (void* argument) override;
	// Bare instances are counted until handed back with releaseInstance.
	FUnknown* createInstance (bool wrapped) override;

	// False, and nothing released, for an object it did not hand out.
	bool releaseInstance (FUnknown* object);
	// Answers whether there is a module.
	bool setModuleResident (bool state);
	FModule* getModule () const { return module; }

private:
	FModule* module;  // not counted: the module manager owns it
	FNPath* path;     // counted; null without an own location
	String vendor;
	String url;
	String email;
	String moduleName;
	TArray<FUnknown*> instances;  // bare instances handed out, not owned
};

// One maker of wrappers, keyed by a category or by an interface ID.
class FPluginWrapper: public CmObject
{
public:
	DECLARE_FCLASS (FPluginWrapper, CmObject)

	// Takes over the delegating object's reference when it answers an object;
	// component and argument are null when wrap is asked.
	using CreateFunction = FUnknown* (*) (CmDelegatingUnknown* delegating, FPluginComponent* component,
	                                      void* argument);

	FPluginWrapper (const char8* category, const FUID& interfaceID, CreateFunction create);

	// Whether the wrapper is for the category or for an interface the object answers.
	bool fits (const char8* componentCategory, FUnknown* object) const;
	FUnknown* make (CmDelegatingUnknown* delegating, FPluginComponent* component, void* argument) const;

	// The object wrapped by the first wrapper whose interface it answers; null
	// when none does.
	static FUnknown* wrap (FUnknown* object);
	// The process-wide list, in registration order; null when it cannot be made.
	static CmLinkedList* getList ();

private:
	FString category;  // narrow; empty when keyed by interface
	FUID interfaceID;  // empty when keyed by category
	CreateFunction create;
};

// Names a class of object, a category and the function that makes the
// companion of that category for an object of the class.
class FViewComponent: public CmObject
{
public:
	DECLARE_CMCLASS (FViewComponent, CmObject)

	using CreateFunction = FUnknown* (*) (FObject* object, void* argument);

	FViewComponent (const char8* className = nullptr, const char8* category = nullptr,
	                CreateFunction create = nullptr);

	CmObject* clone () override;
	const char8* getClassName () const { return objectClass.text8 (); }
	const char8* getCategory () const { return category.text8 (); }
	FUnknown* make (FObject* object, void* argument) const
	{
		return create ? create (object, argument) : nullptr;
	}

private:
	FString objectClass;  // narrow
	FString category;   // narrow
	CreateFunction create;
};
