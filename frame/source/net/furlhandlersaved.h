#pragma once
// The protocol registry's length kept aside, so that a test may run the
// start-up registrations and leave no default ports for the tests after it.
#include "base/ftypes.h"

class ProtocolRegistrySaved
{
public:
	ProtocolRegistrySaved ();
	// Drops the entries registered since.
	~ProtocolRegistrySaved ();
	ProtocolRegistrySaved (const ProtocolRegistrySaved&) = delete;
	ProtocolRegistrySaved& operator= (const ProtocolRegistrySaved&) = delete;

private:
	int32 count;
};
