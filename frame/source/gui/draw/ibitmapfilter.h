#pragma once
// The bitmap filter interfaces: a filter is made by name, takes named
// parameters (the input "Bitmap" among them) and gives one output "Bitmap".

#include "base/funknown.h"

class IBitmapFilter;
class IGraphicsFactory;
class TaggedValue;

class IBitmapFilter: public FUnknown
{
public:
	// output: the output side (one parameter, "Bitmap").
	virtual int32 countParameters (bool output) = 0;
	virtual const char8* getParameterName (int32 index, bool output) = 0;
	virtual uint32 getParameterType (int32 index, bool output) = 0;
	// kInvalidArgument for an unknown name or a value of the wrong kind.
	virtual tresult setParameter (const char8* name, const TaggedValue* value) = 0;
	// The output "Bitmap" is computed on demand and handed out without a
	// reference of the caller's.
	virtual tresult getParameter (const char8* name, TaggedValue* value, bool output) = 0;

	static const FUID iid;
};

// A 2 x 3 affine matrix (a, b, c, d, tx, ty): x' = a x + b y + tx,
// y' = c x + d y + ty. Both calls answer 0.
class ITransformMatrix: public FUnknown
{
public:
	virtual tresult setMatrix (const double m[6]) = 0;
	virtual tresult getMatrix (double m[6]) = 0;

	static const FUID iid;
};

// Makes a filter of that name for the engine; new, or null.
using BitmapFilterCreator = IBitmapFilter* (*) (const char8* name, IGraphicsFactory* factory);

class IBitmapFilterFactory: public FUnknown
{
public:
	// New, or null for a name that is not registered.
	virtual IBitmapFilter* createFilter (const char8* name) = 0;
	virtual int32 countFilters () = 0;
	virtual const char8* getFilterName (int32 index) = 0;
	// 1 when the name is registered already.
	virtual tresult registerFilter (BitmapFilterCreator creator, const char8* name) = 0;
	virtual tresult unregisterFilter (const char8* name) = 0;

	static const FUID iid;
};
