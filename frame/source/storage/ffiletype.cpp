#include "storage/ffiletype.h"

#include "base/fclassregistry.h"

#include <initializer_list>

MetaClass FFileType::metaClass ("FFileType", &createFObject<FFileType>, nullptr, &CmObject::metaClass);

namespace {

void assignLower (String& field, const char16* text)
{
	field.assign (text ? text : u"");
	field.toLower ();
}

uint32 packMacType (const char16* text)
{
	uint32 type = 0;
	if (!text || !*text)
		return 0;
	for (int32 i = 0; i < 4; i++)
	{
		uint8 c = 0;
		if (*text)
			c = static_cast<uint8> (*text++);
		type = (type << 8) | c;
	}
	return type;
}

bool bothSetAndEqual (const String& a, const String& b)
{
	return !a.isEmpty () && !b.isEmpty () && a.compare (b) == 0;
}

} // namespace

FFileType::FFileType () : macType (0)
{
	clear ();
}

FFileType::FFileType (const char16* name, const char16* mac, const char16* dosType, const char16* unixType,
                      const char16* mimeType, const char16* extraText)
: macType (packMacType (mac))
{
	setName (name);
	setDosType (dosType);
	setUnixType (unixType);
	setMimeType (mimeType);
	setExtraText (extraText);
}

FFileType::FFileType (uint32 macType) : macType (macType)
{
	clear ();
	this->macType = macType;
}

FFileType::FFileType (const FFileType& other) : CmObject (), macType (0)
{
	*this = other;
}

FFileType::~FFileType () {}

FFileType& FFileType::operator= (const FFileType& other)
{
	if (&other != this)
	{
		macType = other.macType;
		dosType = other.dosType;
		unixType = other.unixType;
		mimeType = other.mimeType;
		extraText = other.extraText;
		name = other.name;
	}
	return *this;
}

bool FFileType::operator== (const FFileType& other) const
{
	return bothSetAndEqual (dosType, other.dosType) || bothSetAndEqual (unixType, other.unixType) ||
	       bothSetAndEqual (mimeType, other.mimeType);
}

bool FFileType::isEqual (CmObject* other)
{
	FFileType* type = cast (other);
	return type && *this == *type;
}

FFileType* FFileType::clone ()
{
	return new (std::nothrow) FFileType (*this);
}

void FFileType::setDosType (const char16* text)
{
	assignLower (dosType, text);
}

void FFileType::setUnixType (const char16* text)
{
	assignLower (unixType, text);
}

void FFileType::setMimeType (const char16* text)
{
	assignLower (mimeType, text);
}

void FFileType::setExtraText (const char16* text)
{
	assignLower (extraText, text);
}

void FFileType::setName (const char16* text)
{
	name.assign (text ? text : u"");
}

void FFileType::clear ()
{
	macType = 0;
	for (String* field : {&dosType, &unixType, &mimeType, &extraText, &name})
		field->assign (u"");
}

bool FFileType::isDefined () const
{
	return macType != 0 || !dosType.isEmpty () || !unixType.isEmpty () || !mimeType.isEmpty () ||
	       !extraText.isEmpty ();
}

FFileType* FFileType::cast (CmObject* object)
{
	return object && object->isKindOf (classID (), true) ? static_cast<FFileType*> (object) : nullptr;
}
