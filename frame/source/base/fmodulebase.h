#pragma once
// FModuleBase: a plug-in module, a dynamic library that supplies components,
// counting the instances that live on its code.

#include "base/fthread.h"
#include "collect/cmobject.h"

// Identity object. Instances made from the module's classes take a use and
// give it back; uses may be taken and given back from any thread.
class FModuleBase: public CmObject
{
public:
	DECLARE_FCLASS (FModuleBase, CmObject)

	FModuleBase ();
	~FModuleBase () override;

	// One more live instance; answers the new count.
	virtual int32 addUse ();
	// One instance fewer; answers the new count, 0 when it falls to 0 or below.
	virtual int32 releaseUse ();

private:
	FLock lock;
	int32 useCount;
};
