#pragma once
// CmTokens: splits a wide text into tokens separated by delimiter characters,
// one token per call.

#include "collect/cmstring.h"

// A value object over its own copy of the text, compared, ordered and hashed
// by that text. It keeps its place in the text between calls and the last
// token it returned. One thread at a time.
class CmTokens: public CmObject
{
public:
	DECLARE_CMCLASS (CmTokens, CmObject)

	// Over an empty text.
	CmTokens ();
	// Over a copy of the text (null: empty), at its first character; the last
	// delimiter starts as a line feed.
	explicit CmTokens (const char16* text);
	// The other's text, last token and last delimiter, but from the start.
	CmTokens (const CmTokens& other);
	CmTokens& operator= (const CmTokens& other);
	~CmTokens () override;

	// Back to the first character.
	void reset ();

	// The next run of characters that are none of the delimiters (a null or
	// empty set: the whole rest), after skipping the delimiters in front of it.
	// The empty text when nothing is left. The text belongs to the tokenizer
	// and stays valid until the next call.
	const char16* nextToken (const char16* delimiters);

	// The delimiter that ended the last token; 0 when the end of the text ended it.
	char16 getLastDelimiter () const { return lastDelimiter; }
	const CmString& getSource () const { return source; }

	// CmObject. Another CmTokens by its text; anything else as CmObject does.
	bool isEqual (CmObject* other) override;
	int32 compare (CmObject* other) override;
	uint32 hash (uint32 size) override;
	CmObject* clone () override;

private:
	const char16* text () const { return source.text16 (); }
	bool atEnd () const { return index >= source.length (); }

	CmString source;
	int32 index;  // units consumed so far: the position of the next unread unit
	CmString token;
	char16 lastDelimiter;
};

// The object when it is a CmTokens (or derived), else null; no reference added.
CmTokens* castToCmTokens (CmObject* object);
