/*
 * Adds a key to an attribute value, either a name or a number, and lets that key alone decide
 * equality and order. Both classes stream the key first and then hand over to FAttributeValue for
 * the rest, so reading and writing must keep the same order. Comparisons check the class before
 * they cast, and leave foreign objects to CmObject.
 */
#include "base/fidattribute.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <new>

MetaClass FStringIDAttribute::metaClass ("FStringIDAttribute", &createFObject<FStringIDAttribute>, nullptr,
                                         &FAttributeValue::metaClass);
MetaClass FIntIDAttribute::metaClass ("FIntIDAttribute", &createFObject<FIntIDAttribute>, nullptr,
                                      &FAttributeValue::metaClass);

//------------------------------------------------------------------------
// FStringIDAttribute
//------------------------------------------------------------------------

FStringIDAttribute::FStringIDAttribute (const char8* name, int32 flags)
: FAttributeValue (flags), name (name ? name : "")
{}

FStringIDAttribute::FStringIDAttribute (const FStringIDAttribute& other)
: FAttributeValue (other), name (other.name.text8 ())
{}

FStringIDAttribute::~FStringIDAttribute () {}

bool FStringIDAttribute::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	if (!other || !other->isKindOf (classID (), true))
		return false;
	// Only the names count: two attributes with the same name and different values are equal.
	return name.compare (static_cast<FStringIDAttribute*> (other)->name, kCaseSensitive) == 0;
}

int32 FStringIDAttribute::compare (CmObject* other)
{
	// The check has to precede the cast below, and it also sends null to the base class.
	if (!other || !other->isKindOf (classID (), true))
		return CmObject::compare (other);
	return name.compare (static_cast<FStringIDAttribute*> (other)->name, kCaseSensitive);
}

bool FStringIDAttribute::readFromStream (CmObjectArchive& archive)
{
	if (!CmString::readStringFromStreamer (name, archive))
		return false;
	// A name stored as UTF-8 comes back wide; keys are 8-bit.
	if (name.isWideString ())
		name.makeNarrow (0);
	// The name has been replaced by now, so a failure in the value's record leaves the new name in
	// place.
	return FAttributeValue::readFromStream (archive);
}

bool FStringIDAttribute::writeToStream (CmObjectArchive& archive)
{
	// When the name cannot be written, the value's record is not attempted.
	return CmString::writeStringToStreamer (name, archive) && FAttributeValue::writeToStream (archive);
}

CmObject* FStringIDAttribute::clone ()
{
	// Null when memory runs out, so callers have to check the result.
	return new (std::nothrow) FStringIDAttribute (*this);
}

//------------------------------------------------------------------------
// FIntIDAttribute
//------------------------------------------------------------------------

FIntIDAttribute::FIntIDAttribute (uint32 id, int32 flags) : FAttributeValue (flags), id (id) {}

FIntIDAttribute::FIntIDAttribute (const FIntIDAttribute& other) : FAttributeValue (other), id (other.id) {}

FIntIDAttribute::~FIntIDAttribute () {}

bool FIntIDAttribute::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	if (!other || !other->isKindOf (classID (), true))
		return false;
	return id == static_cast<FIntIDAttribute*> (other)->id;
}

int32 FIntIDAttribute::compare (CmObject* other)
{
	if (!other || !other->isKindOf (classID (), true))
		return CmObject::compare (other);
	uint32 otherId = static_cast<FIntIDAttribute*> (other)->id;
	if (id == otherId)
		return 0;
	// Compared rather than subtracted: 4000000000 - 1 does not fit in an int32 and would come out
	// negative, which would order the larger id first.
	return id > otherId ? 1 : -1;
}

bool FIntIDAttribute::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// A missing stream and a failed read are reported alike, through the archive's error as well
	// as the result.
	if (!stream || !stream->readUInt32 (id))
	{
		archive.setError (kArchiveStreamFailed, nullptr);
		return false;
	}
	return FAttributeValue::readFromStream (archive);
}

bool FIntIDAttribute::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// The key goes out ahead of the value's record, where readFromStream expects it.
	if (!stream || !stream->writeUInt32 (id))
	{
		archive.setError (kArchiveStreamFailed, nullptr);
		return false;
	}
	return FAttributeValue::writeToStream (archive);
}

CmObject* FIntIDAttribute::clone ()
{
	// Copies the value along with the id; null when memory runs out.
	return new (std::nothrow) FIntIDAttribute (*this);
}
