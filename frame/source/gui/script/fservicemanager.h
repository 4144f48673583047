#pragma once
// Services: components that run in the background while the program wants
// them, started by category, stopped by class ID, and switched on or off by
// the user through the component registry.

#include "base/fstring.h"
#include "base/fuid.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmobject.h"

class CmContainer;
class FComponentDescription;

// What a service component answers; 0 is success.
class IComponentService: public FUnknown
{
public:
	virtual tresult initialize (FUnknown* context) = 0;
	virtual tresult terminate () = 0;

	static const FUID iid;
};

// A registry category whose components are services, with the context they
// get at initialisation (not retained).
class FServiceCategory: public CmObject
{
public:
	DECLARE_CMCLASS (FServiceCategory, CmObject)

	FServiceCategory (const char8* name, FUnknown* context);
	FServiceCategory (const FServiceCategory& other);
	CmObject* clone () override { return new FServiceCategory (*this); }

	const char8* getName () const { return name.text8 (); }
	FUnknown* getContext () const { return context; }
	void setContext (FUnknown* newContext) { context = newContext; }

private:
	FString name;  // narrow
	FUnknown* context;
};

// A started service. Destroying it terminates a service it still holds
// (whatever the answer), then releases the service and the object.
class FRunningService: public CmObject
{
public:
	// Takes over one reference to each.
	FRunningService (IComponentService* service, FUnknown* object, const FUID& classID);
	~FRunningService () override;
	FRunningService (const FRunningService&) = delete;
	FRunningService& operator= (const FRunningService&) = delete;
	// Refused: each reference is released exactly once.
	CmObject* clone () override { return nullptr; }

	// True when nothing is held any more or the service agreed; a refusal
	// changes nothing.
	bool terminate ();

	IComponentService* getService () const { return service; }
	const FUID& getClassID () const { return classID; }

private:
	IComponentService* service;  // null after a successful terminate
	FUnknown* object;
	FUID classID;
};

// One for the process, made on first use and released at exit. GUI thread only.
class FServiceManager: public CmObject
{
public:
	DECLARE_CMCLASS (FServiceManager, CmObject)

	// With the category "Service", whose services get the host context.
	FServiceManager ();
	// Both lists copied; the copy's running entries are clones of none, so a
	// copy starts with no running services.
	FServiceManager (const FServiceManager& other);
	~FServiceManager () override;
	CmObject* clone () override { return new FServiceManager (*this); }

	static FServiceManager* instance ();

	// A known name only takes a non-null context; a new one gets the host
	// context when none is given.
	void addCategory (const char8* name, FUnknown* context);
	// Every available component of every category; a failed start switches
	// the component off. The number started.
	int32 startAllServices ();
	bool startService (FComponentDescription* description, FUnknown* context);
	// False when it runs already or no category of its own starts it.
	bool startServiceByID (const FUID& classID);
	// False when it is not running or refuses to terminate.
	bool stopService (const FUID& classID);
	// Borrowed; null when not running.
	IComponentService* getService (const FUID& classID);
	bool stopAllServices ();
	void storeAvailability ();
	// Adds every description of every category, category by category.
	void collectComponents (CmContainer& container);

	int32 countRunning () const { return running.getCount (); }

private:
	CmLinkedList categories;  // of FServiceCategory, owning
	CmLinkedList running;     // of FRunningService, owning

	FRunningService* findRunning (const FUID& classID) const;
};
