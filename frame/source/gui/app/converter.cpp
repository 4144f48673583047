/*
 * Keeps a list of converters and asks them in turn to make an object of a named class. The typed
 * functions build on this through convertTo, which falls back to the source itself when it already
 * has the class. Each list entry holds a reference, taken on adding or copying and released in the
 * destructor.
 */
#include "gui/app/converter.h"

#include "base/fclassregistry.h"
#include "collect/cmstring.h"
#include "gui/draw/ubitmap.h"
#include "storage/fpath.h"

#include <new>

namespace {

// The object behind the source when it is of the class (asking the bases).
CmObject* ofClass (FUnknown* source, FClassName className)
{
	CmObject* object = castToCmObject (source);
	return object && object->isKindOf (className, true) ? object : nullptr;
}

// What an entry made when it is of the class; anything else is released.
CmObject* made (FUnknown* result, FClassName className)
{
	// Takes over the result's reference: it goes on to the caller, or is released when the class
	// is wrong.
	if (!result)
		return nullptr;
	if (CmObject* object = ofClass (result, className))
		return object;
	result->release ();
	return nullptr;
}

// The entries' object of the class, else the source itself with a reference.
CmObject* convertTo (Converter& converter, FUnknown* source, FClassName className)
{
	// Entries come first, so one can replace even a source that already has the class. The
	// fallback adds a reference, so the caller releases the result the same way in both cases.
	if (CmObject* object = made (converter.convert (source, className), className))
		return object;
	CmObject* self = ofClass (source, className);
	if (self)
		self->addRef ();
	return self;
}

} // namespace

constinit const FUID IConverter::iid (0x674F2C33, 0x3D884CB1, 0x846E5342, 0x1B17F64D);

MetaClass Converter::metaClass ("Converter", &createFObject<Converter>, nullptr, &CmObject::metaClass);

Converter::Converter (const Converter& other) : CmObject (), entries (other.entries)
{
	for (IConverter* entry : entries)
		entry->addRef ();
}

Converter::~Converter ()
{
	for (IConverter* entry : entries)
		entry->release ();
}

CmObject* Converter::clone ()
{
	return new (std::nothrow) Converter (*this);
}

Converter& Converter::instance ()
{
	static Converter registry;
	return registry;
}

void Converter::addConverter (IConverter* entry)
{
	if (!entry)
		return;
	entry->addRef ();
	entries.push_back (entry);
}

bool Converter::canConvert (FUnknown* source, const char8* className)
{
	for (IConverter* entry : entries)
	{
		// If three entries would answer 1, kResultFailed and 0 in that order, the second ends the
		// search with false and the third is not asked.
		tresult answer = entry->canConvert (source, className);
		if (answer == kResultOk)
			return true;
		if (answer == kResultFailed)
			return false;
	}
	return false;
}

FUnknown* Converter::convert (FUnknown* source, const char8* className)
{
	// Here just 0 selects an entry; kResultFailed moves on to the next one.
	for (IConverter* entry : entries)
		if (entry->canConvert (source, className) == kResultOk)
			return entry->convert (source, className);
	return nullptr;
}

bool Converter::canConvertToString (FUnknown* source)
{
	// A source that is itself a CmString counts even when an entry answered kResultFailed.
	return canConvert (source, "CmString") || ofClass (source, "CmString");
}

CmString* Converter::convertToString (FUnknown* source)
{
	return static_cast<CmString*> (convertTo (*this, source, "CmString"));
}

bool Converter::canConvertToPath (FUnknown* source)
{
	return canConvert (source, "FPath") || ofClass (source, "FPath");
}

FPath* Converter::convertToPath (FUnknown* source)
{
	return static_cast<FPath*> (convertTo (*this, source, "FPath"));
}

bool Converter::canConvertToBitmap (FUnknown* source)
{
	return canConvert (source, "UBitmap") || ofClass (source, "UBitmap");
}

UBitmap* Converter::convertToBitmap (FUnknown* source)
{
	return static_cast<UBitmap*> (convertTo (*this, source, "UBitmap"));
}
