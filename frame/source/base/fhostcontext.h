#pragma once
// FHostContext: the one object the program hands to components, through which
// they ask the program for further interfaces.

#include "base/funknown.h"
#include "base/tlinkedlist.h"

// Process-wide, made on the first call of instance; addRef and release count
// nothing. The providers are not retained: each removes itself before it goes.
class FHostContext: public FUnknown
{
public:
	static FHostContext* instance ();

	// The providers are asked in the order they were added; the first that
	// answers 0 gives the answer. None: null and kNoInterface. The context
	// offers no interface of its own, not even FUnknown.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }

	void addProvider (FUnknown* provider);
	void removeProvider (FUnknown* provider);

private:
	TLinkedList<FUnknown*> providers;
};
