/*
 * Common base of bitmap filters: named parameters, one output bitmap that is made on demand, and
 * access to a bitmap's pixels. Names and values sit in two parallel lists, and the value a
 * parameter is added with fixes which type setParameter accepts later. Setting a parameter drops
 * the output, and the next request for it through getParameter calls process. A result becomes the
 * output through setOutput, or through outputInput when the input can serve unchanged.
 */
#include "gui/draw/bitmapfilter.h"

#include "gui/draw/ibitmapfilter.h"
#include "gui/draw/vector.h"
#include "gui/os/win/igraphics.h"

#include <cstring>

namespace {

// Only asks the question: the reference that queryInterface hands out is given back at once. A
// null object provides nothing.
bool provides (FUnknown* object, const uint8* iid)
{
	void* result = nullptr;
	if (!object || object->queryInterface (iid, &result) != kResultOk || !result)
		return false;
	static_cast<FUnknown*> (result)->release ();
	return true;
}

uint32 typeOfValue (const TaggedValue& value)
{
	switch (value.typeFlags ())
	{
		case TaggedValue::kFloat:
			return kFilterFloat;
		case TaggedValue::kInteger:
			return kFilterInteger;
		case TaggedValue::kObject:
			// The matrix test comes first: an object with both interfaces is a matrix.
			if (provides (value.asObject (), ITransformMatrix::iid))
				return kFilterMatrix;
			if (provides (value.asObject (), IVector::iid))
				return kFilterVector;
			// An object value that holds null ends up here too, so a parameter added without an
			// object counts as a bitmap.
			return kFilterBitmap;
		default:
			return kFilterNoType;
	}
}

// findValue returns a reference, so an unknown name needs a value that outlives the call.
const TaggedValue kEmptyValue;

} // namespace

//------------------------------------------------------------------------------
// FilterBase::Pixels

FilterBase::Pixels::Pixels (IPlatformBitmap* bitmap, uint32 mode)
{
	if (!bitmap)
		return;
	accessor = bitmap->openAccessor (mode);
	if (!accessor)
		return;
	double size[2] = {0, 0};
	bitmap->getSize (size);
	// Fractions are cut off: a width of 99.5 gives 99 whole pixels.
	width = int32 (size[0]);
	height = int32 (size[1]);
	// Each channel gets its byte offset within a pixel; in kPixelRGBA, for example, blue is at
	// byte 2. Other formats leave the offsets at their initial values.
	switch (accessor->getPixelFormat ())
	{
		case kPixelARGB:
			alpha = 0, red = 1, green = 2, blue = 3;
			break;
		case kPixelRGBA:
			red = 0, green = 1, blue = 2, alpha = 3;
			break;
		case kPixelABGR:
			alpha = 0, blue = 1, green = 2, red = 3;
			break;
		default:
			break;
	}
}

FilterBase::Pixels::~Pixels ()
{
	// The last release commits written pixels.
	if (accessor)
		accessor->release ();
}

uint8* FilterBase::Pixels::row (int32 y) const
{
	// With a height of 100 the rows 0 to 99 have an address; other rows, or a bitmap that could
	// not be opened, give null.
	return accessor && y >= 0 && y < height ? static_cast<uint8*> (accessor->getRowAddress (y)) : nullptr;
}

int32 FilterBase::Pixels::getRowBytes () const
{
	return accessor ? accessor->getRowBytes () : 0;
}

//------------------------------------------------------------------------------
// FilterBase

FilterBase::FilterBase (IGraphicsFactory* factory, bool withBitmapParameter) : graphicsFactory (factory)
{
	if (graphicsFactory)
		graphicsFactory->addRef ();
	// This is room made in advance, not a limit: an eleventh parameter still fits.
	parameterNames.reserve (10);
	parameterValues.reserve (10);
	if (withBitmapParameter)
		addObjectParameter ("Bitmap", nullptr);
}

FilterBase::~FilterBase ()
{
	parameterValues.clear ();
	parameterNames.clear ();
	if (graphicsFactory)
		graphicsFactory->release ();
	if (output)
		output->release ();
}

tresult FilterBase::queryInterface (const uint8* iid, void** obj)
{
	if (IBitmapFilter::iid == iid)
	{
		addRef ();
		*obj = static_cast<IBitmapFilter*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

int32 FilterBase::countParameters (bool isOutput)
{
	return isOutput ? 1 : int32 (parameterNames.size ());
}

const char8* FilterBase::getParameterName (int32 index, bool isOutput)
{
	// An index out of range gives null for the output but an empty string for the inputs, so
	// callers must expect both.
	if (isOutput)
		return index == 0 ? "Bitmap" : nullptr;
	if (index < 0 || index >= int32 (parameterNames.size ()))
		return "";
	return parameterNames[size_t (index)].c_str ();
}

uint32 FilterBase::getParameterType (int32 index, bool isOutput)
{
	if (isOutput)
		return index == 0 ? kFilterBitmap : kFilterNoType;
	if (index < 0 || index >= int32 (parameterValues.size ()))
		return kFilterNoType;
	return typeOfValue (parameterValues[size_t (index)]);
}

tresult FilterBase::setParameter (const char8* name, const TaggedValue* value)
{
	const int32 index = findIndex (name);
	if (index < 0 || !value)
		return kInvalidArgument;
	TaggedValue& stored = parameterValues[size_t (index)];
	// Nothing is converted: an integer offered to a float parameter is refused.
	if (value->typeFlags () != stored.typeFlags ())
		return kInvalidArgument;
	if (value->typeFlags () == TaggedValue::kObject)
	{
		FUnknown* object = value->asObject ();
		// The object now stored decides which interface the new one must have: a vector can only
		// be replaced by a vector, a matrix by a matrix, and the rest need a platform bitmap.
		const uint8* required = IPlatformBitmap::iid;
		switch (typeOfValue (stored))
		{
			case kFilterVector:
				required = IVector::iid;
				break;
			case kFilterMatrix:
				required = ITransformMatrix::iid;
				break;
			default:
				break;
		}
		// A null object fails here, so an object parameter cannot be set back to null.
		if (!provides (object, required))
			return kInvalidArgument;
	}
	// Copy before the old value goes: the new value may borrow what the old owns.
	TaggedValue copy (*value);
	stored = copy;
	// The kept output was made from the old values; without it, the next request runs process
	// again.
	setOutput (nullptr);
	return kResultOk;
}

tresult FilterBase::getParameter (const char8* name, TaggedValue* value, bool isOutput)
{
	if (!name || !value)
		return kInvalidArgument;
	if (isOutput)
	{
		if (std::strcmp (name, "Bitmap") != 0)
			return kInvalidArgument;
		// Repeated requests with no parameter set in between share one result. If process leaves
		// no output, the request fails and the next one tries again.
		if (!output)
			process ();
		if (!output)
			return kResultFailed;
		value->empty ();
		value->assign (static_cast<FUnknown*> (output));
		return kResultOk;
	}
	const int32 index = findIndex (name);
	if (index < 0)
		return kInvalidArgument;
	*value = parameterValues[size_t (index)];
	return kResultOk;
}

void FilterBase::addParameter (const char8* name, const TaggedValue& value)
{
	// Both lists must grow together, since an index found among the names is used on the values.
	parameterNames.emplace_back (name);
	parameterValues.emplace_back (value);
}

void FilterBase::addFloatParameter (const char8* name, double number)
{
	TaggedValue value;
	value.assign (number);
	addParameter (name, value);
}

void FilterBase::addIntegerParameter (const char8* name, uint32 number)
{
	// Colours are zero-extended: 0xFF000000 stays positive.
	TaggedValue value;
	// 0xFF000000 is stored as 4278190080; as a signed 32-bit number it would be -16777216.
	value.assign (int64 (number));
	addParameter (name, value);
}

void FilterBase::addObjectParameter (const char8* name, FUnknown* object)
{
	TaggedValue value;
	value.assign (object);
	addParameter (name, value);
	// The caller's reference is used up here, so a newly made object can be passed straight in and
	// must not be released again by the caller.
	if (object)
		object->release ();
}

int32 FilterBase::findIndex (const char8* name) const
{
	if (!name)
		return -1;
	// The first match wins: a second parameter of the same name could be reached only by index.
	for (size_t i = 0; i < parameterNames.size (); i++)
		if (parameterNames[i] == name)
			return int32 (i);
	return -1;
}

const TaggedValue& FilterBase::findValue (const char8* name) const
{
	const int32 index = findIndex (name);
	return index < 0 ? kEmptyValue : parameterValues[size_t (index)];
}

// The pointer is borrowed and must not be released; it is good only while the "Bitmap" parameter
// keeps its object.
IPlatformBitmap* FilterBase::getInputBitmap ()
{
	FUnknown* object = findValue ("Bitmap").asObject ();
	IPlatformBitmap* bitmap = nullptr;
	if (!object || object->queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&bitmap)) != kResultOk
	    || !bitmap)
		return nullptr;
	// The parameter keeps the object, and the object its platform bitmap.
	bitmap->release ();
	return bitmap;
}

IPlatformBitmap* FilterBase::createOutputBitmap (const double* size)
{
	// Declared outside the block because size may still point into it when createBitmap reads it.
	double inputSize[2] = {0, 0};
	if (!size)
	{
		IPlatformBitmap* input = getInputBitmap ();
		if (!input)
			return nullptr;
		size = input->getSize (inputSize);
	}
	IBitmapFactory* bitmaps = graphicsFactory ? graphicsFactory->getBitmapFactory () : nullptr;
	return bitmaps ? bitmaps->createBitmap (size) : nullptr;
}

// Takes over the caller's reference without adding one, so a bitmap from createOutputBitmap can be
// handed in directly; null just drops the old output.
void FilterBase::setOutput (IPlatformBitmap* bitmap)
{
	IPlatformBitmap* old = output;
	output = bitmap;
	if (old)
		old->release ();
}

// The input itself becomes the output, with no pixels copied, so both then name the same bitmap.
// The input must not be null.
void FilterBase::outputInput (IPlatformBitmap* input)
{
	// The reference first: the old output may be the input itself.
	input->addRef ();
	setOutput (input);
}
