#include "collect/cmregularexpression.h"

#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"

#include <memory>
#include <new>

namespace {

FUnknown* createExpression ()
{
	return static_cast<FObject*> (new (std::nothrow) CmRegularExpression (nullptr, true));
}

const char16 kStar = u'*';
const char16 kQuestionMark = u'?';
const char16 kEscape = u'\\';

int32 lengthOf (const char16* text)
{
	int32 length = 0;
	while (text[length])
		length++;
	return length;
}

// One run of CmRegularExpression::matches over a valid pattern.
//
// A star tries every start position in turn, each of which tries the rest of
// the pattern, so a pattern like "*a*a*a*b" against a long run of "a" would
// try the same (text position, pattern index) pairs again and again. Every
// branch of the search ends the whole match as soon as it succeeds, so only
// failures come back to be asked again: they are remembered, one bit per text
// position for each pattern index that follows a wildcard (the only places a
// branch starts). A star also remembers the first start position from which
// every later one is known to fail. The search then costs about
// text length x pattern length steps.
class WildcardSearch
{
public:
	WildcardSearch (String& pattern, const char16* text, bool caseSensitive)
	: pattern (pattern), units (pattern.text16 ()), patternLength (pattern.length ()), text (text),
	  textLength (lengthOf (text)), caseSensitive (caseSensitive)
	{
		prepareMemory ();
	}

	bool run () { return matchFrom (0, 0); }

private:
	// The pattern from index i against the text from position t.
	bool matchFrom (int32 t, int32 i)
	{
		while (i < patternLength)
		{
			char16 c = units[i];
			if (c == kQuestionMark)
				return tryFrom (t, i + 1) || (t < textLength && tryFrom (t + 1, i + 1));
			if (c == kStar)
				return matchStar (t, i);
			if (c == kEscape)
			{
				// A trailing backslash matches only the end of the text.
				if (++i == patternLength)
					break;
				c = units[i];
			}
			if (t >= textLength || !sameChar (text[t], c))
				return false;
			i++;
			t++;
		}
		return t == textLength;
	}

	bool matchStar (int32 t, int32 i)
	{
		if (t >= textLength)
			return i == patternLength - 1;
		int32* failingFrom = starMemory (i);
		int32 end = textLength;
		if (failingFrom)
		{
			// Starts from there on were tried by an earlier visit and failed.
			if (*failingFrom <= t)
				return false;
			if (*failingFrom < end)
				end = *failingFrom;
		}
		// The star behaves as a question mark at each start: it stands in the
		// pattern as one while the starts are tried, and is put back after.
		pattern.setCharAt (static_cast<uint32> (i), kQuestionMark);
		bool found = false;
		for (int32 k = t; k < end && !found; k++)
			found = matchFrom (k, i);
		pattern.setCharAt (static_cast<uint32> (i), kStar);
		if (!found && failingFrom)
			*failingFrom = t;
		return found;
	}

	// matchFrom for an index behind a wildcard, through the failure memory.
	bool tryFrom (int32 t, int32 i)
	{
		uint32* row = failureRow (i);
		const uint32 bit = 1u << (t & 31);
		if (row && (row[t >> 5] & bit))
			return false;
		if (matchFrom (t, i))
			return true;
		if (row)
			row[t >> 5] |= bit;
		return false;
	}

	bool sameChar (char16 a, char16 b) const
	{
		if (caseSensitive)
			return a == b;
		return ConstString::toLower (a) == ConstString::toLower (b);
	}

	// One row for every index behind a wildcard, found by the same left-to-right
	// reading of escapes as matchFrom's. Without the memory (too large to
	// allocate) the search gives the same answers, only more slowly.
	void prepareMemory ()
	{
		rowOfIndex.reset (new (std::nothrow) int32[patternLength + 1]);
		if (!rowOfIndex)
			return;
		int32 rows = 0;
		for (int32 i = 0; i <= patternLength; i++)
			rowOfIndex[i] = -1;
		for (int32 i = 0; i < patternLength; i++)
		{
			if (units[i] == kEscape)
				i++;
			else if (units[i] == kStar || units[i] == kQuestionMark)
				rowOfIndex[i + 1] = rows++;
		}
		if (rows == 0)
			return;
		// The stars' memory is small and does most of the work for them; the
		// failure bits also cover runs of question marks.
		starFailingFrom.reset (new (std::nothrow) int32[rows]);
		if (starFailingFrom)
			for (int32 r = 0; r < rows; r++)
				starFailingFrom[r] = textLength;
		rowWords = static_cast<int64> (textLength) / 32 + 1;
		if (rowWords * rows <= kMaxFailureWords)
			failureBits.reset (new (std::nothrow) uint32[static_cast<size_t> (rowWords * rows)] ());
	}

	uint32* failureRow (int32 i) const
	{
		if (!failureBits || !rowOfIndex || rowOfIndex[i] < 0)
			return nullptr;
		return &failureBits[static_cast<size_t> (rowOfIndex[i] * rowWords)];
	}

	int32* starMemory (int32 i) const
	{
		if (!starFailingFrom || !rowOfIndex || rowOfIndex[i + 1] < 0)
			return nullptr;
		return &starFailingFrom[rowOfIndex[i + 1]];
	}

	static constexpr int64 kMaxFailureWords = int64 (1) << 24;  // 64 MB

	String& pattern;
	const char16* units;
	int32 patternLength;
	const char16* text;
	int32 textLength;
	bool caseSensitive;
	std::unique_ptr<int32[]> rowOfIndex;       // pattern index -> memory row, -1 for none
	std::unique_ptr<int32[]> starFailingFrom;  // per row behind a star
	std::unique_ptr<uint32[]> failureBits;     // per row, one bit per text position
	int64 rowWords = 0;
};

} // namespace

MetaClass CmRegularExpression::metaClass ("CmRegularExpression", &createExpression, nullptr, &CmObject::metaClass);

CmRegularExpression::CmRegularExpression (const char16* expression, bool caseSensitive)
: expression (expression ? expression : u""), caseSensitive (caseSensitive)
{}

CmRegularExpression::CmRegularExpression (const CmRegularExpression& other)
: CmObject (), expression (other.expression), caseSensitive (other.caseSensitive)
{}

CmRegularExpression::~CmRegularExpression () {}

bool CmRegularExpression::isValidPattern (const char16* pattern)
{
	if (!pattern || !pattern[0])
		return true;
	for (int32 i = 1; pattern[i]; i++)
		if (pattern[i] == kStar && pattern[i - 1] == kStar && (i == 1 || pattern[i - 2] != kEscape))
			return false;
	return true;
}

bool CmRegularExpression::matches (const char16* text)
{
	if (!text)
		text = u"";
	// The search reads and writes the pattern as 16-bit units.
	const char16* pattern = expression.text16 ();
	if (!expression.isEmpty () && !expression.isWideString ())
		return false;
	if (!isValidPattern (pattern))
		return expression.compare (ConstString (text), caseSensitive ? kCaseSensitive : kCaseInsensitive) == 0;
	return WildcardSearch (expression, text, caseSensitive).run ();
}

bool CmRegularExpression::readFromStream (CmObjectArchive& archive)
{
	if (!CmString::readStringFromStreamer (expression, archive))
		return false;
	if (FStream* stream = archive.getStream ())
		stream->readBool (caseSensitive);
	return true;
}

bool CmRegularExpression::writeToStream (CmObjectArchive& archive)
{
	CmString::writeStringToStreamer (expression, archive);
	if (FStream* stream = archive.getStream ())
		stream->writeBool (caseSensitive);
	return true;
}

bool CmRegularExpression::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// A pattern read from a stream may be narrow; the tree holds it wide.
	String wide (expression);
	wide.makeWide ();
	attributes->setWideString ("Expression", wide.isEmpty () ? u"" : wide.text16 ());
	attributes->setInt64 ("CaseSensitive", caseSensitive ? 1 : 0);
	return true;
}

bool CmRegularExpression::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	const char16* text = attributes->getStringPtr ("Expression");
	expression.assign (text ? text : u"");
	attributes->getBool ("CaseSensitive", caseSensitive);
	return true;
}

CmObject* CmRegularExpression::clone ()
{
	return new (std::nothrow) CmRegularExpression (*this);
}

int32 classifyExpressionChar (char8 c)
{
	if (c == 0)
		return 1;
	if (ConstString::isSpace (c))
		return 4;
	switch (c)
	{
	case '(':
	case '[':
	case '{':
		return 2;
	case ')':
	case ']':
	case '}':
		return 3;
	case '+':
	case '-':
	case '*':
	case '/':
	case '&':
	case '|':
	case '=':
	case '<':
	case '>':
	case '!':
	case '~':
		return 1;
	default:
		return 0;
	}
}
