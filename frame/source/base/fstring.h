#pragma once
// The framework's text types: ConstString (a view), String (an owning, editable
// text) and FString, plus the IString/IStringResult interfaces that carry text
// across object boundaries, and StringObject, which offers both around a String.
//
// A text is narrow (8-bit units in a Windows code page, the system ANSI code page
// unless a code page is named) or wide (UTF-16). Lengths and indexes count units
// of the text's own width.

#include "base/fobject.h"

#include <cstdarg>

class IAttributeAccess;
class IString;
class IStringResult;
class String;
class TaggedValue;

// 0 compares case-sensitively; any other value case-insensitively.
enum CompareMode
{
	kCaseSensitive = 0,
	kCaseInsensitive = 1
};

// A read-only view of a zero-terminated text that somebody else keeps alive.
// Cheap to copy; must not outlive the text. Never allocates.
class ConstString
{
public:
	ConstString (const char8* text);   // null gives the empty text
	ConstString (const char16* text);  // null gives the empty text
	// A view of the other's text from the given unit on (0 <= offset <= length).
	ConstString (const ConstString& other, int32 offset = 0);
	// A view of a tagged value's text (narrow or wide); any other kind of value
	// gives the empty narrow text.
	explicit ConstString (const TaggedValue& value);
	ConstString& operator= (const ConstString& other) = default;  // views share the text

	virtual ~ConstString ();

	virtual int32 length () const;
	// The text as 8-bit / 16-bit units. Never null: a text of the other width or
	// without buffer gives the shared empty text. A String may convert itself.
	virtual const char8* text8 () const;
	virtual const char16* text16 () const;
	// The text in the native width, which is 16-bit.
	virtual const char16* text () const;
	// The buffer as it is: may be null, either width.
	virtual const void* rawBuffer () const;
	// The unit at the index; 0 past the end or when the text has the other width.
	virtual char8 charAt8 (uint32 index) const;
	virtual char16 charAt16 (uint32 index) const;

	bool isEmpty () const { return !buffer || len == 0; }
	bool isWideString () const { return isWide != 0; }
	// A String that holds a secret (String::markSecret), or a view of one.
	bool isSecret () const { return secret != 0; }

	operator const char8* () const { return text8 (); }
	operator const char16* () const { return text16 (); }

	// --- Width and code pages
	// True when every unit is below 128; true for the empty text.
	bool isAsciiText () const;
	// True for a wide text whose length precomposition (form 0) would not change.
	bool isNormalized (int32 form = 0) const;

	// Convert a whole zero-terminated text with the platform's conversion; answer
	// the units (bytes) written including the terminator, 0 on failure.
	static int32 multiByteToWide (char16* dest, const char8* source, int32 destSize, uint32 sourceCodePage);
	static int32 wideToMultiByte (char8* dest, const char16* source, int32 destSize, uint32 destCodePage);

	// --- Characters
	// Whether the unit at the index is the character, converted to this text's
	// width first (a wide character must become exactly one ANSI byte). Past the
	// end only the character 0 matches.
	bool matchesChar (uint32 index, char16 c) const;
	bool matchesChar (uint32 index, char8 c) const;
	bool isDigitAt (uint32 index) const;

	// --- Comparison: negative, 0 or positive; only the sign counts.
	// Compares the first n units (n = -1: the whole texts). Texts of different
	// widths compare as wide texts.
	int32 compare (const ConstString& other, int32 n, CompareMode mode = kCaseSensitive) const;
	int32 compare (const ConstString& other, CompareMode mode = kCaseSensitive) const;
	// Compares the other text with this text from the index on; -1 for an index
	// at or past the end.
	int32 compareAt (uint32 index, const ConstString& other, int32 n = -1, CompareMode mode = kCaseSensitive) const;
	// Embedded numbers compare by value: "Track 9" < "Track 10".
	int32 naturalCompare (const ConstString& other, CompareMode mode = kCaseSensitive) const;
	static int32 naturalCompare8 (const char8* a, const char8* b, bool caseSensitive = true);
	static int32 naturalCompare16 (const char16* a, const char16* b, bool caseSensitive = true);
	// The index of the first unit that differs; -1 when the texts are equal.
	int32 firstDifference (const ConstString& other, CompareMode mode = kCaseSensitive) const;

	// --- Search: -1 when not found.
	// At or after start (negative: 0), at or before endIndex (-1 or past the end:
	// up to the last unit).
	int32 findNext (int32 start, char8 c, CompareMode mode = kCaseSensitive, int32 endIndex = -1) const;
	int32 findNext (int32 start, char16 c, CompareMode mode = kCaseSensitive, int32 endIndex = -1) const;
	// At or before start; a start that is negative or past the length starts at the end.
	int32 findPrev (int32 start, char16 c, CompareMode mode = kCaseSensitive) const;
	int32 findPrev (int32 start, char8 c, CompareMode mode = kCaseSensitive) const;
	int32 countOccurrences (char8 c, uint32 startIndex, CompareMode mode = kCaseSensitive) const;
	int32 countOccurrences (char16 c, uint32 startIndex, CompareMode mode = kCaseSensitive) const;
	// Where the first n units of the text occur (n = -1: all of it).
	int32 findNext (int32 start, const ConstString& text, int32 n = -1, CompareMode mode = kCaseSensitive,
	                int32 endIndex = -1) const;
	int32 findPrev (int32 start, const ConstString& text, int32 n = -1, CompareMode mode = kCaseSensitive) const;

	// --- Hashing: a slot number below size (size >= 1); 0 for a null or empty text.
	static uint32 hash (const char8* text, uint32 size);
	static uint32 hash (const char16* text, uint32 size);

	// --- Case and character classes
	// Wide: the platform's Unicode mapping. Narrow: A-Z / a-z arithmetically,
	// other bytes through the platform's mapping in the system code page.
	static char16 toLower (char16 c);
	static char16 toUpper (char16 c);
	static char8 toLower (char8 c);
	static char8 toUpper (char8 c);
	// Unchanged by the mapping above (digits and punctuation are both).
	static bool isLowerCase (char8 c);
	static bool isLowerCase (char16 c);
	static bool isUpperCase (char8 c);
	static bool isUpperCase (char16 c);
	// Narrow: the runtime library's white-space test. Wide: U+0020, U+00A0,
	// U+2002-U+200B, U+202F, U+205F and U+3000 only (no tab, no line breaks).
	static bool isSpace (char8 c);
	static bool isSpace (char16 c);
	static bool isCharAlpha (char16 c);
	static bool isAlpha (char8 c);
	static bool isAlphaNum (char8 c);
	static bool isAlphaNum (char16 c);
	static bool isDigit (char8 c);
	static bool isDigit (char16 c);
	static bool isAscii (char8 c);
	static bool isAscii (char16 c);

	// --- Copying out
	// count units from the index (count < 0 or past the end: to the end) into
	// the result, in this text's width; false, result untouched, when the text is
	// empty or the index is not below the length.
	bool extract (String& result, uint32 index, int32 count = -1) const;
	// Writes count units from the index (count < 0 or past the end: the rest) and
	// a terminator, so the buffer must hold count + 1 units; answers the units
	// copied (0 with an empty text written for an index past the end). A text of
	// the other width is converted through a copy (system ANSI code page).
	int32 copyToNarrow (char8* buffer, uint32 index = 0, int32 count = -1) const;
	int32 copyToWide (char16* buffer, uint32 index = 0, int32 count = -1) const;
	int32 copyTo (char16* buffer, uint32 index = 0, int32 count = -1) const;  // native width: wide
	// A length byte (at most 255) and that many bytes of the narrow form: at most
	// 256 bytes.
	void toLengthPrefixed (uint8* buffer) const;

	// --- Numbers in text. The value is written only when a number was read.
	// With scanToEnd the number is taken from the first position where one can
	// be read ("abc-12x" gives -12); without, only from the start (after white space).
	static bool parseInt64Narrow (const char8* text, int64& value, bool scanToEnd = false);
	static bool parseInt64Wide (const char16* text, int64& value, bool scanToEnd = false);
	static bool parseUInt64Narrow (const char8* text, uint64& value, bool scanToEnd = false);
	static bool parseUInt64Wide (const char16* text, uint64& value, bool scanToEnd = false);
	// A hexadecimal number, of which the low 8 bits are stored.
	static bool parseHexByteNarrow (const char8* text, uint8& value, bool scanToEnd = false);
	static bool parseHexByteWide (const char16* text, uint8& value, bool scanToEnd = false);
	// The same from this text from the offset on; false for an empty text or an
	// offset not below the length.
	bool parseInt64 (int64& value, uint32 offset = 0, bool scanToEnd = false) const;
	bool parseUInt64 (uint64& value, uint32 offset = 0, bool scanToEnd = false) const;
	bool parseHexByte (uint8& value, uint32 offset = 0, bool scanToEnd = false) const;
	// The 64-bit readings, of which the low 32 bits are stored.
	bool parseInt32 (int32& value, uint32 offset = 0, bool scanToEnd = false) const;
	bool parseUInt32 (uint32& value, uint32 offset = 0, bool scanToEnd = false) const;
	// Takes the first comma at or after the offset as the decimal point, so
	// "1,234.5" reads as 1.234.
	bool parseFloat (double& value, uint32 offset = 0, bool scanToEnd = false) const;

	// Where the run of decimal digits that ends the text starts; -1 when the
	// last unit is no digit, or (width > 0) when the run is not width digits long.
	int32 trailingNumberIndex (uint32 width = 0) const;

	// --- Interfaces towards other objects
	// Hands the text over in its own width. A null receiver is ignored.
	void toString (IString* receiver) const;
	// Narrow text as it is; wide text unchanged when the receiver also offers
	// IString, else converted to the system ANSI code page.
	void toStringResult (IStringResult* receiver) const;

	// --- Tagged values and attribute lists
	// Makes the value borrow this text (type narrow or wide text, no ownership):
	// the text must outlive the value's use.
	void toVariant (TaggedValue& value) const;
	// Stores the text under the name through the list's setValue; true when it
	// answers 0. False for a null list.
	bool storeAttribute (IAttributeAccess* list, const char8* name) const;

protected:
	ConstString ();  // the empty wide text, for String

	char8* buffer8 () const { return static_cast<char8*> (buffer); }
	char16* buffer16 () const { return static_cast<char16*> (buffer); }

	// A String converts itself on reads, even through a const reference.
	mutable void* buffer;
	mutable uint32 len : 30;
	mutable uint32 isWide : 1;
	uint32 secret : 1 = 0;
};

bool operator== (const ConstString& a, const ConstString& b);
bool operator!= (const ConstString& a, const ConstString& b);
bool operator== (const ConstString& a, const char8* b);
bool operator!= (const ConstString& a, const char8* b);

// An owning text in a heap buffer of length + 1 units or more. Starts wide and
// converts itself between widths on demand, also on reads (text8, text16, charAt8,
// charAt16), so one String belongs to one thread at a time. Copies copy the text.
class String: public ConstString
{
public:
	String ();  // empty and wide
	// n units of the text (n = -1: all); a null text gives the empty narrow /
	// wide text.
	String (const char8* text, int32 n = -1, bool isTerminated = true);
	String (const char16* text, int32 n = -1, bool isTerminated = true);
	// The other's first n units (n = -1: all), in the other's width.
	String (const ConstString& other, int32 n = -1);
	String (const String& other);
	// The text of a tagged value (see fromVariant), wide for numbers.
	explicit String (const TaggedValue& value);
	~String () override;

	String& operator= (const String& other);
	String& operator= (const char8* text) { return assign (text); }
	String& operator= (const char16* text) { return assign (text); }
	String& operator= (const ConstString& other) { return assign (other); }
	String& operator+= (const char8* text) { return append (text); }
	String& operator+= (const char16* text) { return append (text); }
	String& operator+= (const ConstString& other) { return append (other); }

	const char8* text8 () const override;
	const char16* text16 () const override;
	char8 charAt8 (uint32 index) const override;
	char16 charAt16 (uint32 index) const override;

	// --- Buffer management
	// Room for newLength units of the given width plus the terminator; with fill,
	// units from the current length on become spaces. False only when the heap
	// is exhausted (text unchanged). The caller sets the length.
	bool resize (uint32 newLength, bool wide, bool fill = false);
	// Recounts the length up to the first zero unit.
	void updateLength ();
	// The caller owns the returned runtime-heap buffer (free; a secret's is
	// wiped first, see wipeText); the text becomes empty.
	void* detachBuffer ();
	// Takes a zero-terminated runtime-heap buffer of the given width.
	void adoptBuffer (void* heapBuffer, bool wide);
	// Takes the other's text; the other is left empty. A secret on either
	// side makes both secrets.
	void takeFrom (String& other);
	void swapWith (String& other);

	// --- Secrets
	// From now on, for good, the text holds a secret (a token, a code): its
	// block is never reallocated (a longer text moves to a new block, a
	// shorter one keeps its block), and every block it gives back is wiped
	// whole first, at destruction too. Mark it before it gets the secret.
	// Texts that take a secret's characters (copies, assigns, appends, the
	// working copies of an edit) become secrets as well.
	void markSecret () { secret = 1; }

	// --- Width and code pages. False leaves the text as it was.
	bool makeWide (uint32 sourceCodePage = 0);
	// A narrow text is first widened from the system code page, unless the
	// target is the system code page itself (then nothing happens).
	bool makeNarrow (uint32 destCodePage = 0);
	// As makeNarrow, but false (text unchanged) when the code page lacks a
	// character of the text: for names and paths, which must not change.
	bool makeNarrowExact (uint32 destCodePage = 0);
	// Takes UTF-8 and keeps it as UTF-16.
	bool assignUTF8 (const char8* text);
	// Precomposition (form 0) of a wide text; false for a narrow text or another form.
	bool normalize (int32 form = 0);

	// --- Case, in place; the width never changes.
	void toLower ();
	void toUpper ();
	void toLower (uint32 index);  // nothing past the end
	void toUpper (uint32 index);

	// --- Assigning (returns this string). A null text counts as empty; the
	// string's own buffer changes nothing.
	String& assign (const char8* text, int32 n = -1, bool isTerminated = true);
	String& assign (const char16* text, int32 n = -1, bool isTerminated = true);
	String& assign (const ConstString& other, int32 n = -1);
	// n copies of the character (n = 0: the empty text), narrow / wide.
	String& assignRepeated (char8 c, int32 n);
	String& assignRepeated (char16 c, int32 n);
	// The bytes after the first byte, as many as it says (0-255); narrow.
	String& fromLengthPrefixed (const uint8* bytes);

	// --- Appending and inserting (return this string). n counts units of the
	// text (-1: all). An empty string takes the text's width; otherwise a wide
	// text makes this string wide, and a narrow text is widened for a wide one.
	String& append (const char8* text, int32 n = -1);
	String& append (const char16* text, int32 n = -1);
	String& append (const ConstString& other, int32 n = -1);
	// n copies of the character; a zero character appends nothing.
	String& append (char8 c, int32 n = 1);
	String& append (char16 c, int32 n = 1);
	// Inserts n units of the text before the index; nothing for an index past the end.
	String& insertAt (uint32 index, const char8* text, int32 n = -1);
	String& insertAt (uint32 index, const char16* text, int32 n = -1);
	String& insertAt (uint32 index, const ConstString& other, int32 n = -1);

	// --- Replacing and removing
	// Replaces cut units at the index (cut < 0 or past the end: to the end) by
	// count units of the text (-1: all). A cut of 0, an index past the end or a
	// null text change nothing.
	String& replace (uint32 index, int32 cut, const char8* text, int32 count = -1);
	String& replace (uint32 index, int32 cut, const char16* text, int32 count = -1);
	String& replace (uint32 index, int32 cut, const ConstString& other, int32 count = -1);
	// Removes n units at the index (n < 0 or past the end: to the end).
	String& remove (uint32 index, int32 n = -1);
	// Replaces the first (all false) or every occurrence, case-sensitively; the
	// search goes on after each inserted replacement. Answers the count.
	int32 replaceAll (const char8* find, const char8* replacement, bool all = true);
	int32 replaceAll (const char16* find, const char16* replacement, bool all = true);
	// Removes every occurrence, also those formed by a removal; false when
	// there was none.
	bool removeAll (const ConstString& other);
	// Every character of the zero-terminated set becomes the replacement (0: a
	// space); true when a unit changed.
	bool replaceChars (const char8* set, char8 replacement);
	bool replaceChars (const char16* set, char16 replacement);
	// Removes every character of the set; false only when the set cannot be
	// converted to this text's width.
	bool removeChars (const char8* set);
	bool removeChars (const char16* set);

	// Character groups of trim and removeCharGroup.
	enum CharGroup
	{
		kSpace = 0,         // white space
		kNotAlphaNum = 1,   // neither letter nor digit
		kNotAlpha = 2       // not a letter
	};
	// Removes the group's characters from both ends; true when the length changed.
	bool trim (int32 group = kSpace);
	// Removes the group's characters everywhere.
	void removeCharGroup (int32 group);

	// Sets one unit. An index past the end first extends the text with spaces
	// (to index + 1 units; to index units for the character 0, and then nothing
	// is stored and the answer is false). The character 0 ends the text there.
	// A wide character for a narrow text must be one ANSI byte, else false.
	bool setCharAt (uint32 index, char16 c);
	bool setCharAt (uint32 index, char8 c);

	// --- Formatting: replaces the content (returns this string). Output beyond
	// 4095 units is cut off. The narrow forms give a narrow text, the wide forms
	// a wide one. Formats follow the Windows runtime: "%I64d" for 64-bit values,
	// "l" means 32 bits, and "%s" takes text of the format's own width ("%S"
	// the other width).
	String& printf (const char8* format, ...);
	String& vprintf (const char8* format, va_list args);
	String& printf (const char16* format, ...);
	String& vprintf (const char16* format, va_list args);
	// The decimal text of the value, in the current width.
	String& fromInt64 (int64 value);
	// Six decimals with the trailing zeros removed, but one kept after the
	// point: 3 gives "3.0", 0.25 gives "0.25"; in the current width.
	String& fromFloat (double value);

	// Name 2 becomes Name 3: increments the trailing number (a text without one
	// gets the number 1), at least minimum, zero-padded to width digits, after
	// the separator (0: none; an existing separator before the number is kept
	// in place). False for a width above 32, text unchanged.
	bool incrementTrailingNumber (uint32 width = 0, char16 separator = u' ', uint32 minimum = 0);

	// --- Tagged values and attribute lists
	// Moves the buffer into the value, which then owns it (type 20 or 48); this
	// text is left without buffer. An empty text gives the shared empty text,
	// borrowed (type 4 or 32).
	void passToVariant (TaggedValue& value);
	// Numbers become their decimal text, texts are copied (a null text gives the
	// empty text); true. Any other kind empties this text (width kept); false.
	bool fromVariant (const TaggedValue& value);
	// Reads the named value through the list's getValue and takes it with
	// fromVariant; false, text unchanged, when the list has no such value (or
	// the list is null).
	bool restoreAttribute (IAttributeAccess* list, const char8* name);

protected:
	// The editing and formatting sources keep their unit-level work to themselves.
	friend struct StringEditing;
	friend struct StringFormatting;

	template <class Unit>
	String& assignUnits (const Unit* text, int32 n, bool isTerminated);

private:
	bool narrowTo (uint32 destCodePage, bool exact);
	// Gives a block of this text back to the heap, wiped first for a secret.
	void releaseBlock (void* block) const;
};

// A new text made of the narrow text with the other appended.
String operator+ (const char8* text, const ConstString& other);

// A String with a table of its own: the text type of object members and message IDs.
class FString: public String
{
public:
	FString ();
	FString (const char8* text, int32 n = -1, bool isTerminated = true);
	FString (const char16* text, int32 n = -1, bool isTerminated = true);
	~FString () override;
};

// Receives a narrow text.
class IStringResult: public FUnknown
{
public:
	virtual void setText (const char8* text) = 0;

	static const FUID iid;
};

// Carries a text in either width.
class IString: public FUnknown
{
public:
	virtual void setText8 (const char8* text) = 0;
	virtual void setText16 (const char16* text) = 0;
	// The text in the asked width, converting it in place; valid until the next change.
	virtual const char8* getText8 () = 0;
	virtual const char16* getText16 () = 0;
	// Takes ownership of a zero-terminated runtime-heap buffer.
	virtual void take (void* buffer, bool isWide) = 0;
	virtual bool isWideString () const = 0;

	static const FUID iid;
};

// An object that offers IStringResult and IString around one String (empty and
// wide at first). Reference counted like every FObject.
class StringObject: public FObject, public IStringResult, public IString
{
public:
	DECLARE_FCLASS (StringObject, FObject)

	StringObject ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// IStringResult
	void setText (const char8* text) override;

	// IString
	void setText8 (const char8* text) override;
	void setText16 (const char16* text) override;
	const char8* getText8 () override;
	const char16* getText16 () override;
	void take (void* buffer, bool isWide) override;
	bool isWideString () const override;

	String& getText () { return text; }
	const String& getText () const { return text; }

private:
	String text;
};
