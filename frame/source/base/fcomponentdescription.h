#pragma once
// FComponentDescription: one component class of the component registry, by
// category, name and class ID, with the function that makes its objects;
// FCompiledInComponentDescription for the classes compiled into the program.

#include "base/fstring.h"
#include "base/fuid.h"
#include "collect/cmobject.h"

class FNPath;

// A reference-counted record; the registry owns the registered ones.
class FComponentDescription: public CmObject
{
public:
	DECLARE_FCLASS (FComponentDescription, CmObject)

	// Makes a new object (one reference, for the caller) or answers null.
	using CreateFunction = FUnknown* (*) (void* argument, FComponentDescription* description);

	// Null texts are empty; a null class ID leaves the ID empty.
	FComponentDescription (const char8* category, const char8* name, CreateFunction create, int32 cardinality,
	                       const uint8* classID);
	FComponentDescription (const FComponentDescription& other);
	~FComponentDescription () override;

	// By category, then by name, both case-sensitively over the whole text
	// (so "Zeta" before "alpha"): -1, 0 or 1. Another object that is no
	// description sorts after this one.
	int32 compare (CmObject* other) override;
	CmObject* clone () override;

	virtual const char16* getName () const;
	virtual void setName (const char8* text);
	// The name as it was given, for the settings keys and plug-ins.
	const char8* getNarrowName () const { return narrowName.text8 (); }
	virtual const char8* getCategory () const;
	virtual const FUID& getClassID () const;
	// 1, or 0x7fffffff for any number of instances.
	virtual int32 getCardinality () const;
	// The maker's by default.
	virtual const char16* getVendor ();
	virtual const char16* getUrl ();
	virtual const char16* getEmail ();
	// The program's own name.
	virtual const char16* getModuleName ();
	// The program's executable, made once per process. Borrowed.
	virtual FNPath* getModulePath ();
	// A new object through the create function, or null; a made object turns
	// the description available.
	virtual FUnknown* createObject (void* argument);
	// createObject without an argument; wrapped is for the descriptions that
	// can hand out their objects wrapped.
	virtual FUnknown* createInstance (bool wrapped);

	// A number unique in the process, given on the first call (the first
	// description asked gets 1) and kept.
	int32 getRuntimeID ();
	// The number without giving one: -1 until getRuntimeID was asked.
	int32 getStoredRuntimeID () const { return runtimeID; }
	uint32 getClassFlags () const { return classFlags; }
	void setClassFlags (uint32 value) { classFlags = value; }
	const String& getSubCategories () const { return subCategories; }
	void setSubCategories (const char8* text);
	const String& getVersion () const { return version; }
	void setVersion (const char16* text);
	const String& getSdkVersion () const { return sdkVersion; }
	void setSdkVersion (const char16* text);
	// Relative to the folder the class's module was found in.
	const String& getSubPath () const { return subPath; }
	void setSubPath (const char16* text);
	bool isAvailable () const { return available; }
	void setAvailable (bool state) { available = state; }

protected:
	// For descriptions filled from a record after construction.
	void setIdentity (const char16* wideName, const char8* categoryText, int32 count, const uint8* classID);

private:
	uint32 classFlags;
	String subCategories;  // narrow
	String version;
	String sdkVersion;
	String subPath;
	CreateFunction create;
	int32 cardinality;
	FString name;
	String narrowName;  // never widened, so its text stays valid
	FString category;  // narrow
	FUID classUID;     // the component's ID (classID () names the C++ class)
	int32 runtimeID;   // -1 until asked for
	bool available;
};

// A class whose create function is compiled into the program. Its objects
// come wrapped in a CmDelegatingUnknown unless asked for bare.
class FCompiledInComponentDescription: public FComponentDescription
{
public:
	DECLARE_FCLASS (FCompiledInComponentDescription, FComponentDescription)

	// Makes a new object (one reference, for the caller) or answers null.
	using CompiledInCreateFunction = FUnknown* (*) (void* context);

	FCompiledInComponentDescription (int32 cardinality, const char8* name, const char8* category, FUID classID,
	                                 CompiledInCreateFunction create, void* context);
	FCompiledInComponentDescription (const FCompiledInComponentDescription& other);

	CmObject* clone () override;
	// Ignores the argument: a new wrapper (one reference for the caller) around
	// a new object, or null. Leaves the availability alone.
	FUnknown* createObject (void* argument) override;
	// Wrapped: createObject. Otherwise the bare object of the create function.
	FUnknown* createInstance (bool wrapped) override;

private:
	CompiledInCreateFunction compiledInCreate;
	void* createContext;
};
