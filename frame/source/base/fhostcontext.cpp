/*
 * Answers interface requests by passing them to the registered providers in turn until one
 * succeeds.
 */
#include "base/fhostcontext.h"

FHostContext* FHostContext::instance ()
{
	// C++ constructs a local static once, even when several threads make the first call together.
	static FHostContext theInstance;
	return &theInstance;
}

tresult FHostContext::queryInterface (const uint8* iid, void** obj)
{
	if (!obj)
		return kInvalidArgument;
	for (int32 i = 0; i < providers.getCount (); i++)
		if (FUnknown* provider = providers.at (i))
			if (provider->queryInterface (iid, obj) == kResultOk)
				return kResultOk;
	*obj = nullptr;
	return kNoInterface;
}

void FHostContext::addProvider (FUnknown* provider)
{
	if (provider)
		providers.add (provider);
}

void FHostContext::removeProvider (FUnknown* provider)
{
	providers.remove (provider);
}
