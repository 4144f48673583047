#pragma once
// FFileType: a kind of file by the names the platforms give it; FileTypeRecord,
// the plain form components see; the process-wide lists of registered file
// types and of content detectors.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FStream;

// A file type as a plug-in component sees it: 76 bytes, texts 8-bit in the
// system code page and always terminated.
struct FileTypeRecord
{
	uint32 macType;
	char8 dosType[8];  // at most 7 characters
	char8 name[64];    // at most 63 characters
};
static_assert (sizeof (FileTypeRecord) == 76, "components read the record at fixed offsets");

// A value object: held by value in paths and streams and copied whole. The
// Mac type is a four-character code with its first character in the most
// significant byte; the extensions, the MIME type and the extra text are kept
// in lower case, the display name as given.
class FFileType: public CmObject
{
public:
	DECLARE_CMCLASS (FFileType, CmObject)

	FFileType ();
	// Any text may be null for none. The Mac type's text gives the low byte of
	// each of its four characters.
	FFileType (const char16* name, const char16* macType, const char16* dosType, const char16* unixType,
	           const char16* mimeType, const char16* extraText);
	explicit FFileType (uint32 macType);
	FFileType (const FFileType& other);
	~FFileType () override;

	FFileType& operator= (const FFileType& other);
	// Equal when the DOS types, else the Unix types, else the MIME types are
	// both non-empty and equal. Neither the Mac type nor the name counts.
	bool operator== (const FFileType& other) const;
	bool operator!= (const FFileType& other) const { return !(*this == other); }

	// CmObject
	bool isEqual (CmObject* other) override;
	// Mac type (int32), DOS type, Unix type and name (archive strings). False
	// when a field cannot be read or written; a failed read leaves the fields
	// read so far.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	FFileType* clone () override;

	uint32 getMacType () const { return macType; }
	// The DOS type.
	const String& getExtension () const { return dosType; }
	const String& getUnixType () const { return unixType; }
	const String& getMimeType () const { return mimeType; }
	const String& getExtraText () const { return extraText; }
	const String& getName () const { return name; }

	void setMacType (uint32 type) { macType = type; }
	// The four texts are stored in lower case; a null text empties the field.
	void setDosType (const char16* text);
	void setUnixType (const char16* text);
	void setMimeType (const char16* text);
	void setExtraText (const char16* text);
	void setName (const char16* text);

	// Mac type 0 and every text empty.
	void clear ();
	// Whether any extension, the MIME type or the extra text is set, or the Mac
	// type; the name does not count.
	bool isDefined () const;

	// The record keeps the first 7 characters of the DOS type and the first 63
	// of the name.
	void toRecord (FileTypeRecord& record) const;
	// Mac type, DOS type and name from the record; the other texts become empty.
	// A record text without terminator is read to the end of its field.
	void fromRecord (const FileTypeRecord& record);

	// "Text File", "TEXT", txt, txt, text/plain.
	static FFileType& getTextFileType ();

	// The object when it is a file type, else null.
	static FFileType* cast (CmObject* object);

private:
	uint32 macType;
	String dosType;
	String unixType;
	String mimeType;
	String extraText;
	String name;
};

// Recognises a file from its first bytes (at most 1024): the type, or null.
using FileTypeDetector = FFileType* (*) (const char8* data, int32 size);

// Appends the type to the registered list, which refers to it without owning
// it: the type must live as long as the process (a static object). Types
// register during start-up, before lookups from other threads.
void registerFileType (FFileType* type);
void registerFileTypeDetector (FileTypeDetector detector);
// The first registered type whose DOS, Unix or MIME type is the extension,
// without regard to case; null when none is, or for a null or empty text.
FFileType* findFileTypeByExtension (const char16* extension);
// Reads up to 1024 bytes from the start of the stream and asks the detectors
// in the order of registering; null when nothing could be read or no
// detector knows the bytes.
FFileType* detectFileType (FStream* stream);
