#pragma once
// IComponentRegistry: the component registry as plug-ins see it, through
// narrow texts and interface pointers only.

#include "base/funknown.h"

class FDefaults;
class FModuleBase;
class IModuleFactory;
struct ModuleClassInfoWide;

class IComponentRegistry: public FUnknown
{
public:
	virtual int32 countComponents (const char8* category) = 0;
	// Borrowed; null out of range.
	virtual const char8* getComponentName (const char8* category, int32 index) = 0;
	// A bare instance (one reference for the caller) or null. The category
	// "UID" reads the name as 32 hexadecimal digits of a class ID.
	virtual FUnknown* createInstance (const char8* category, const char8* name) = 0;
	// Hands back an instance of createInstance.
	virtual void releaseInstance (FUnknown* object) = 0;
	// 0, or 0x80070057 when no module of the registry holds the factory.
	virtual tresult registerFactory (IModuleFactory* factory, FUnknown* context) = 0;

	static const FUID iid;
};

// Told of every class the registry takes in from a module, from the factory
// or from the cache group (which may be null).
class IComponentClassListener
{
public:
	// Not asked by the registry.
	virtual void reserved () {}
	virtual void classRegistered (FModuleBase* module, const ModuleClassInfoWide* info, int32 index,
	                              FDefaults* group) = 0;
};

// Offered by the context a module hands in with its factory: where each of
// its classes lies. Texts are zero-terminated within size characters.
class IComponentLocator: public FUnknown
{
public:
	// Not asked by the registry.
	virtual void reserved1 () {}
	virtual void reserved2 () {}
	// 0 with the class's own path, or its path below the module's folder.
	virtual tresult getClassPath (const uint8* classID, char16* buffer, int32 size) = 0;
	virtual tresult getClassSubPath (const uint8* classID, char16* buffer, int32 size) = 0;

	static const FUID iid;
};
