#pragma once
// CmString, a text that is a framework object, with the stored form of a text
// in a binary stream and the splitting of a text into a container of pieces.

#include "collect/cmobject.h"

#include "base/fstring.h"

class CmContainer;
class FStream;

// A value object: equal, ordered and hashed by its text, copied by clone, kept
// in collections and archives, and handed to code that asks for IString or
// IStringResult. Reference counted as every CmObject (count 1 when made); the
// text part is an FString and belongs to one thread at a time.
class CmString: public CmObject, public FString, public IStringResult, public IString
{
public:
	DECLARE_CMCLASS (CmString, CmObject)

	// Empty and wide, without buffer.
	CmString ();
	// length -1: up to the terminator.
	CmString (const char8* text, int32 length = -1, bool isTerminated = true);
	CmString (const char16* text, int32 length = -1, bool isTerminated = true);
	// A copy of the other's text in its width; null gives the empty text.
	explicit CmString (const CmString* other);
	// The first n units of the text (-1: all), in its width.
	explicit CmString (const ConstString& text, int32 n = -1);
	// The text of a tagged value, as String makes it.
	explicit CmString (const TaggedValue& value);
	~CmString () override;

	// FUnknown: IStringResult and IString, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// CmObject. Another CmString is equal when the texts are, exactly
	// (case-sensitive, either width) and ordered by its text; any other object
	// by identity and address as CmObject does.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	// The text hash in the text's own width; an ASCII text hashes alike in both.
	uint32 hash (uint32 size) override;
	// The stored form of the text (readString / writeString).
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// The text under "s", in its width; restoring fails, the text unchanged,
	// when "s" holds no text.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new CmString with a copy of the text; the caller owns it.
	CmObject* clone () override;

	int32 compareText (const ConstString& other, CompareMode mode) const;
	FString& getString () { return *this; }
	const FString& getString () const { return *this; }

	// IStringResult
	void setText (const char8* text) override;

	// IString
	void setText8 (const char8* text) override;
	void setText16 (const char16* text) override;
	const char8* getText8 () override;
	const char16* getText16 () override;
	void take (void* buffer, bool isWide) override;
	bool isWideString () const override;

	// --- Texts in binary streams: an int32 byte count N, then N bytes. A
	// narrow text is its bytes and a 0 byte; a wide text its UTF-8 bytes, a 0
	// byte and the marker EF BB BF; an empty text is N = 0 alone.

	// The largest byte count a reader accepts.
	static constexpr int32 kMaxStoredBytes = 50000;

	// A count above kMaxStoredBytes, or one that cannot be read, is skipped and
	// answers false with the text unchanged. Texts marked as UTF-8 (at the end,
	// or at the start) become wide, others stay narrow. False on a short read.
	static bool readString (String& text, FStream& stream);
	static bool readStringFromStreamer (String& text, CmObjectArchive& archive);
	// False when the text cannot be converted to UTF-8 (nothing written), or
	// when the stream takes fewer bytes than the form has. The text is not changed.
	static bool writeString (const ConstString& text, FStream& stream);
	static bool writeStringToStreamer (const ConstString& text, CmObjectArchive& archive);

	// --- Splitting: the pieces of the text between separators, as new
	// CmStrings added to target, which is set to own them (mode 1). Empty
	// pieces between separators are dropped; an empty last piece is kept
	// unless dropEmptyLast. trim trims every piece first. Answers the target's
	// count; 0 for a null target.
	static int32 splitString8 (const char8* text, CmContainer* target, char8 separator, bool trim,
	                           bool dropEmptyLast);
	static int32 splitString16 (const char16* text, CmContainer* target, char16 separator, bool trim,
	                            bool dropEmptyLast);
};
