#pragma once
// FModule: a module whose library hands out a plug-in factory, the object that
// describes the library's component classes and creates their instances.

#include "base/fmodulebase.h"
#include "base/imodulefactory.h"

// Holds one reference to the factory while the library is loaded and gives it
// back before the library is unmapped.
class FModule: public FModuleBase
{
public:
	DECLARE_CMCLASS (FModule, FModuleBase)

	explicit FModule (FPath* path = nullptr);
	// Unloads the library first.
	~FModule () override;

	// A new, unloaded module of the same file with the same factory information.
	CmObject* clone () override;

	// The factory, loading the library first when there is none and load is
	// true; null when it cannot be had. Borrowed: no reference for the caller.
	IModuleFactory* getFactory (bool load);
	// Copies the information; its flag kResident makes the module resident,
	// for good.
	void setFactoryInfo (const ModuleFactoryInfo& info);
	const ModuleFactoryInfo& getFactoryInfo () const { return factoryInfo; }

protected:
	// Fetches the factory through "GetPluginFactory" and hands a factory that
	// answers IModuleFactoryWide the host context; false without a factory.
	bool afterLoad () override;
	// Releases the factory.
	void beforeUnload () override;

	ModuleFactoryInfo factoryInfo;
	IModuleFactory* factory;
};
