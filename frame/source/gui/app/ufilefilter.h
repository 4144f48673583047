#pragma once
// UFileFilter: a kind of file by its file type and short name, and the
// process-wide list in which filters are found by position, type or name.

#include "storage/ffiletype.h"

// The list is a static object from start-up to exit; each entry holds one
// reference. GUI thread only.
class UFileFilter: public CmObject
{
public:
	DECLARE_CMCLASS (UFileFilter, CmObject)

	// A null name for a filter without one.
	explicit UFileFilter (const FFileType& type = FFileType (), const char8* name = nullptr);

	virtual FFileType& getFileType () { return fileType; }
	// 8-bit, or null.
	virtual const char8* getName () { return hasName ? name.text8 () : nullptr; }

	// Appends the filter with a reference of its own; null is ignored.
	static void addFilter (UFileFilter* filter);
	static int32 countFilters ();
	// The entries below answer no reference. Null for an index outside the
	// list.
	static UFileFilter* getFilter (int32 index);
	// The first entry, in list order, whose type equals the given one (the
	// equality of FFileType).
	static UFileFilter* findFilterForType (const FFileType& type);
	// The first entry whose name equals name byte for byte; null for a null name.
	static UFileFilter* findFilter (const char8* name);
	// The object when it is a UFileFilter (asking the bases), else null.
	static UFileFilter* cast (CmObject* object);

protected:
	FFileType fileType;
	String name;
	bool hasName;
};
