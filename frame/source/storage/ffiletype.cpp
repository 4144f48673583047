/*
 * Describes a file type by a packed four-character code and several texts, converts it to and from
 * streams and fixed-size records, and looks types up in two process-wide registries. The setters
 * for the compared texts store lower case, which makes the plain comparison in operator==
 * independent of case. Lookup by extension compares against registered types, while detection
 * hands the first bytes of a stream to registered functions; in both, the earliest registration
 * that matches wins.
 */
#include "storage/ffiletype.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/tarray.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <cstring>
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
	// The first character lands in the highest byte: "TEXT" gives 0x54455854. A shorter text is
	// filled with zero bytes at the end, so "AB" gives 0x41420000. Each character keeps only its
	// low 8 bits.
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
	// Empty texts never match; otherwise any two types without a MIME type would count as equal.
	return !a.isEmpty () && !b.isEmpty () && a.compare (b) == 0;
}

// A text in the system code page, cut to fit a record field of size bytes.
void copyToField (char8* field, int32 size, const String& text)
{
	String narrow (text);
	narrow.makeNarrow (0);
	narrow.copyToNarrow (field, 0, size - 1);
	field[size - 1] = 0;
}

// A record field read no further than its end, then widened.
void readField (String& target, const char8* field, int32 size)
{
	// A field filled to its last byte has no terminator, so strnlen stops at the field size.
	int32 length = static_cast<int32> (strnlen (field, static_cast<size_t> (size)));
	target.assign (field, length);
	target.makeWide (0);
}

// Created on first use, kept to the end of the process; they refer to
// their entries without owning them.
TArray<FFileType*>& registeredTypes ()
{
	static TArray<FFileType*> types (0, 10);
	return types;
}

TArray<FileTypeDetector>& registeredDetectors ()
{
	static TArray<FileTypeDetector> detectors (0, 10);
	return detectors;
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
	// clear has just set the member to 0, so the code is assigned again. The parameter hides the
	// member, hence this->.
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
	// One shared text is enough, and the code, name and extra text are ignored. This is no true
	// equivalence: a type with only "txt" equals one with "txt" and "text/plain", which equals one
	// with only "text/plain", yet the first and last differ. A type with all three empty does not
	// even equal itself.
	return bothSetAndEqual (dosType, other.dosType) || bothSetAndEqual (unixType, other.unixType) ||
	       bothSetAndEqual (mimeType, other.mimeType);
}

bool FFileType::isEqual (CmObject* other)
{
	FFileType* type = cast (other);
	return type && *this == *type;
}

bool FFileType::readFromStream (CmObjectArchive& archive)
{
	// The order of code, DOS type, Unix type and name must match writeToStream. The MIME type and
	// extra text are not stored and keep their old values. After a failure midway, the fields
	// already read stay changed.
	FStream* stream = archive.getStream ();
	if (!stream || !stream->readUInt32 (macType))
		return false;
	// Stored texts pass the setters so that they stay in lower case.
	String text;
	if (!CmString::readString (text, *stream))
		return false;
	setDosType (text.text16 ());
	if (!CmString::readString (text, *stream))
		return false;
	setUnixType (text.text16 ());
	if (!CmString::readString (text, *stream))
		return false;
	setName (text.text16 ());
	return true;
}

bool FFileType::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	return stream && stream->writeUInt32 (macType) && CmString::writeString (dosType, *stream) &&
	       CmString::writeString (unixType, *stream) && CmString::writeString (name, *stream);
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
	// The name does not count: a type with nothing but a name is undefined.
	return macType != 0 || !dosType.isEmpty () || !unixType.isEmpty () || !mimeType.isEmpty () ||
	       !extraText.isEmpty ();
}

void FFileType::toRecord (FileTypeRecord& record) const
{
	// Clears the whole record first, so the bytes behind short texts are zero and not leftover
	// memory.
	memset (&record, 0, sizeof (record));
	record.macType = macType;
	copyToField (record.dosType, sizeof (record.dosType), dosType);
	copyToField (record.name, sizeof (record.name), name);
}

void FFileType::fromRecord (const FileTypeRecord& record)
{
	macType = record.macType;
	readField (dosType, record.dosType, sizeof (record.dosType));
	// readField bypasses the setters, so the lower case that operator== relies on is made here.
	// The texts a record does not hold are emptied below, so none survive from before.
	dosType.toLower ();
	readField (name, record.name, sizeof (record.name));
	unixType.assign (u"");
	mimeType.assign (u"");
	extraText.assign (u"");
}

FFileType& FFileType::getTextFileType ()
{
	static FFileType type (u"Text File", u"TEXT", u"txt", u"txt", u"text/plain", nullptr);
	return type;
}

FFileType* FFileType::cast (CmObject* object)
{
	return object && object->isKindOf (classID (), true) ? static_cast<FFileType*> (object) : nullptr;
}

//------------------------------------------------------------------------------
// The registries

void registerFileType (FFileType* type)
{
	// Just the pointer is stored, so the type must stay alive as long as lookups can happen.
	if (type)
		registeredTypes ().add (type);
}

void registerFileTypeDetector (FileTypeDetector detector)
{
	if (detector)
		registeredDetectors ().add (detector);
}

FFileType* findFileTypeByExtension (const char16* extension)
{
	if (!extension || !*extension)
		return nullptr;
	// The extension may be a type's DOS, Unix or MIME type.
	FFileType wanted (nullptr, nullptr, extension, extension, extension, nullptr);
	// The constructor has lowered the text, so "TXT" finds a type with "txt". A leading dot is not
	// removed: ".txt" does not match "txt".
	TArray<FFileType*>& types = registeredTypes ();
	for (int32 i = 0; i < types.getCount (); i++)
		if (*types.at (i) == wanted)
			return types.at (i);
	return nullptr;
}

FFileType* detectFileType (FStream* stream)
{
	if (!stream)
		return nullptr;
	constexpr int32 kProbeSize = 1024;
	char8 buffer[kProbeSize] = {};
	if (stream->seek (0, FStreamer::kSeekSet) < 0)
		return nullptr;
	int32 filled = 0;
	// A stream may deliver less than asked, for example 600 bytes and then 424, so reading goes on
	// until the buffer is full or a read gives nothing. The stream is left behind the bytes read,
	// not at its start.
	while (filled < kProbeSize)
	{
		int64 read = stream->readRaw (buffer + filled, kProbeSize - filled);
		if (read <= 0)
			break;
		filled += static_cast<int32> (read);
	}
	if (filled == 0)
		return nullptr;
	TArray<FileTypeDetector>& detectors = registeredDetectors ();
	// Detectors get at least one byte and must respect the count, since a full buffer has no
	// terminating zero.
	for (int32 i = 0; i < detectors.getCount (); i++)
		if (FFileType* type = detectors.at (i) (buffer, filled))
			return type;
	return nullptr;
}
