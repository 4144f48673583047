/*
 * Cuts a stored text into tokens on demand: nextToken moves a position through the source, copies
 * each run it finds into the token member and hands out a pointer to that member's text. The
 * delimiter set may change from call to call, since only the position and the last delimiter carry
 * over. Equality, order and hash between tokenizers use the source text alone, so they ignore how
 * far either has got.
 */
#include "collect/cmtokens.h"

#include "base/fclassregistry.h"

MetaClass CmTokens::metaClass ("CmTokens", &createFObject<CmTokens>, nullptr, &CmObject::metaClass);

namespace {

bool isDelimiter (char16 c, const char16* delimiters)
{
	if (!delimiters)
		return false;
	for (; *delimiters; ++delimiters)
		if (*delimiters == c)
			return true;
	return false;
}

} // namespace

CmTokens::CmTokens () : source (u""), index (0), token (u""), lastDelimiter (u'\n') {}

CmTokens::CmTokens (const char16* text) : source (text ? text : u""), index (0), token (u""), lastDelimiter (u'\n')
{}

CmTokens::CmTokens (const CmTokens& other)
: CmObject (), source (&other.source), index (0), token (&other.token), lastDelimiter (other.lastDelimiter)
{
	// Keep the texts wide even when the other's were empty and had no buffer.
	source.makeWide ();
	token.makeWide ();
}

CmTokens& CmTokens::operator= (const CmTokens& other)
{
	if (this != &other)
	{
		source.assign (other.source);
		source.makeWide ();
		token.assign (other.token);
		token.makeWide ();
		lastDelimiter = other.lastDelimiter;
		index = 0;
	}
	return *this;
}

CmTokens::~CmTokens () {}

void CmTokens::reset ()
{
	index = 0;
}

const char16* CmTokens::nextToken (const char16* delimiters)
{
	if (atEnd ())
	{
		token.assign (u"");
		lastDelimiter = 0;
		return token.text16 ();
	}

	const char16* chars = text ();
	int32 length = source.length ();
	// Skipping the whole run means no empty token appears between neighbouring delimiters: "a,,b"
	// cut at a comma gives "a", then "b".
	while (index < length && isDelimiter (chars[index], delimiters))
		index++;
	if (index >= length)
	{
		// Only delimiters were left: the last delimiter keeps the value it had.
		token.assign (u"");
		return token.text16 ();
	}

	int32 end = index;
	while (end < length && !isDelimiter (chars[end], delimiters))
		end++;
	// With "a," the first call records the comma and leaves index at 1; the second skips it and
	// returns the empty text, and from the third on atEnd sets the delimiter to 0.
	lastDelimiter = end < length ? chars[end] : 0;
	// The delimiter stays unread; the next call skips it.
	token.assign (chars + index, end - index);
	index = end;
	return token.text16 ();
}

bool CmTokens::isEqual (CmObject* other)
{
	if (CmTokens* tokens = castToCmTokens (other))
		return source.isEqual (&tokens->source);
	return CmObject::isEqual (other);
}

int32 CmTokens::compare (CmObject* other)
{
	if (CmTokens* tokens = castToCmTokens (other))
		return source.compare (&tokens->source);
	return CmObject::compare (other);
}

uint32 CmTokens::hash (uint32 size)
{
	return source.hash (size);
}

CmObject* CmTokens::clone ()
{
	return new CmTokens (*this);
}

CmTokens* castToCmTokens (CmObject* object)
{
	return object && object->isKindOf (CmTokens::classID (), true) ? static_cast<CmTokens*> (object) : nullptr;
}
