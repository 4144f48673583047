#pragma once
// FilterBase: the common part of every bitmap filter: named input parameters
// held as owned tagged values, the one output "Bitmap" computed on demand and
// kept until a parameter changes.

#include "base/fobject.h"
#include "base/ftaggedvalue.h"
#include "gui/draw/ibitmapfilter.h"

#include <string>
#include <vector>

class IBitmapAccessor;
class IGraphicsFactory;
class IPlatformBitmap;

// What getParameterType answers.
enum FilterParameterType : uint32
{
	kFilterFloat = 0,
	kFilterInteger = 1,
	kFilterBitmap = 2,   // also an empty object value, and the output
	kFilterVector = 3,
	kFilterMatrix = 4,
	kFilterNoType = 65535
};

// Identity object, reference counted, GUI thread only. The creator hands out
// the initial reference. Holds a reference to its graphics factory, to every
// object parameter and to the cached output.
class FilterBase: public FObject, public IBitmapFilter
{
public:
	DECLARE_FCLASS (FilterBase, FObject)

	// withBitmapParameter: adds the input "Bitmap" with an empty object value.
	FilterBase (IGraphicsFactory* factory, bool withBitmapParameter);
	~FilterBase () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// IBitmapFilter
	int32 countParameters (bool output) override;
	// Output side: null for any index but 0; input side: "" out of range.
	const char8* getParameterName (int32 index, bool output) override;
	uint32 getParameterType (int32 index, bool output) override;
	tresult setParameter (const char8* name, const TaggedValue* value) override;
	// kResultFailed when the output cannot be computed.
	tresult getParameter (const char8* name, TaggedValue* value, bool output) override;

	// Adds the filter's own parameters with their defaults.
	virtual void initParameters () = 0;
	// Computes the output from the parameters and stores it; leaves it null
	// when it cannot.
	virtual void process () = 0;

	FilterBase (const FilterBase&) = delete;
	FilterBase& operator= (const FilterBase&) = delete;

protected:
	// Pixel rows of one platform bitmap through its accessor, with the channel
	// offsets read once. Not open when the bitmap has no pixels.
	class Pixels
	{
	public:
		Pixels (IPlatformBitmap* bitmap, uint32 mode);
		~Pixels ();
		Pixels (const Pixels&) = delete;
		Pixels& operator= (const Pixels&) = delete;

		bool isOpen () const { return accessor != nullptr; }
		// Null when y is outside the bitmap.
		uint8* row (int32 y) const;
		int32 getRowBytes () const;

		int32 width = 0;
		int32 height = 0;
		int32 red = 2;
		int32 green = 1;
		int32 blue = 0;
		int32 alpha = 3;

	private:
		IBitmapAccessor* accessor = nullptr;
	};

	// Access modes of the engine's accessor.
	enum : uint32
	{
		kReadStraight = 0,
		kReadPremultiplied = 1,
		kWriteStraight = 2,
		kWritePremultiplied = 3
	};

	void addParameter (const char8* name, const TaggedValue& value);
	void addFloatParameter (const char8* name, double value);
	void addIntegerParameter (const char8* name, uint32 value);
	// Takes over the object's initial reference.
	void addObjectParameter (const char8* name, FUnknown* object);
	// The stored value; the empty value for a name that is not a parameter.
	const TaggedValue& findValue (const char8* name) const;
	// Borrowed; null when "Bitmap" is empty or no platform bitmap.
	IPlatformBitmap* getInputBitmap ();
	// New; of the input's size when size is null. Null when the input (if
	// needed), the bitmap factory or the creation is missing.
	IPlatformBitmap* createOutputBitmap (const double* size);
	// Replaces the cached output, taking over the caller's reference.
	void setOutput (IPlatformBitmap* bitmap);
	// The identity result: the input itself, with a reference of the output's.
	void outputInput (IPlatformBitmap* input);

	int32 findIndex (const char8* name) const;

	IPlatformBitmap* output = nullptr;
	IGraphicsFactory* graphicsFactory;
	std::vector<std::string> parameterNames;
	std::vector<TaggedValue> parameterValues;
};
