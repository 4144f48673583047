#pragma once
// FInterfaceHolder: holds the data interface (IObjectData) of an object outside
// the framework's class tree, through which such an object stores its state
// into an attribute tree or restores it.

#include "base/ftypes.h"

class FUnknown;
class IObjectData;

// One counted IObjectData pointer, or null when the object does not offer the
// interface. Lives on the stack of the code that stores or restores.
class FInterfaceHolder
{
public:
	// Queries object (null allowed) for IObjectData; the holder keeps the
	// reference that the query added.
	explicit FInterfaceHolder (FUnknown* object);
	~FInterfaceHolder () { release (); }

	// Lets go of the held pointer; the holder is null afterwards.
	void release ();

	IObjectData* get () const { return data; }

	FInterfaceHolder (const FInterfaceHolder&) = delete;
	FInterfaceHolder& operator= (const FInterfaceHolder&) = delete;

private:
	IObjectData* data;
};
