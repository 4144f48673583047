#pragma once
// FFileType: a kind of file by the names the platforms give it.

#include "base/fstring.h"
#include "collect/cmobject.h"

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
