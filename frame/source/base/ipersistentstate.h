#pragma once
// IPersistentState: an object that stores its state into an attribute object
// and restores it from one.

#include "base/funknown.h"

class IPersistentState: public FUnknown
{
public:
	// Implementations may answer kNotImplemented.
	virtual tresult reserved () = 0;
	// kInvalidArgument when attributes is not an FAttributes.
	virtual tresult storeState (FUnknown* attributes) = 0;
	virtual tresult restoreState (FUnknown* attributes) = 0;

	static const FUID iid;
};
