#pragma once
// PlatformResource: a resource of a module named by kind and name, read as a
// size and a stream over its bytes.

#include "base/ftypes.h"

class FMemoryStream;

// Resources stay loaded for the whole run, so the stream reads the module's
// bytes in place.
class PlatformResource
{
public:
	enum Kind
	{
		kBitmap = 0,
		kCursor = 1,
		kRawData = 2
	};

	// module: a module handle, null for the program's own.
	PlatformResource (int32 kind, const char8* name, void* module = nullptr);
	~PlatformResource ();
	PlatformResource (const PlatformResource&) = delete;
	PlatformResource& operator= (const PlatformResource&) = delete;

	// Bytes; 0 when the resource is not found.
	int32 getSize ();
	// A read-only memory stream over the bytes, one reference for the caller;
	// null when the resource cannot be loaded.
	FMemoryStream* openStream ();

private:
	bool find ();

	int32 kind;
	const char8* name;
	void* module;
	void* handle;  // the found resource, null until found
};
