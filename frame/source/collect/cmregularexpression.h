#pragma once
// CmRegularExpression, the framework's wildcard pattern for whole texts.

#include "collect/cmobject.h"

#include "base/fstring.h"

// A pattern text plus whether letters must match in case. In the pattern a
// star stands for any run of characters, a question mark for one optional
// character, and a backslash makes the next character plain. A pattern that
// holds two stars in a row (not escaped) is not a pattern: it is compared
// with the whole text as plain text.
//
// Value object, reference counted as every CmObject; equal, ordered and
// hashed by identity. matches works in the pattern's own text, so one
// expression is used by one thread at a time.
class CmRegularExpression: public CmObject
{
public:
	DECLARE_CMCLASS (CmRegularExpression, CmObject)

	// A null expression gives the empty pattern.
	CmRegularExpression (const char16* expression, bool caseSensitive);
	CmRegularExpression (const CmRegularExpression& other);
	~CmRegularExpression () override;

	// Whether the whole text (null: the empty text) matches the pattern.
	bool matches (const char16* text);
	// False when the pattern holds two stars in a row that are not escaped.
	static bool isValidPattern (const char16* pattern);

	// The expression in the stored text form, then the flag as a 16-bit 0 or 1.
	// Reading fails only when the text cannot be read.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Expression", the pattern as a wide text, and "CaseSensitive", 0 or 1.
	// Restoring takes an empty pattern when "Expression" is missing and keeps
	// the flag when "CaseSensitive" is; true.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A new expression with the same pattern and flag, owned by the caller.
	CmObject* clone () override;

	CmRegularExpression& operator= (const CmRegularExpression&) = delete;

private:
	String expression;
	bool caseSensitive;
};

// The class of a character in an expression text: 4 white space, 2 an opening
// and 3 a closing bracket of any kind, 1 an operator character of
// "+-*/&|=<>!~" or the character 0, else 0.
int32 classifyExpressionChar (char8 c);
