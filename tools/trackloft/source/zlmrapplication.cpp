/*
 * Builds and copies host entries: both constructors mark accessToken secret themselves, and clone
 * reaches the copying one.
 */
#include "zlmrapplication.h"

#include <new>

ZlmrApplication::ZlmrApplication (const char16* displayName, const char16* clientId, const char16* key)
: displayName (displayName)
, clientId (clientId)
, key (key)
{
	accessToken.markSecret ();
}

ZlmrApplication::ZlmrApplication (const ZlmrApplication& other)
: CmObject ()
, displayName (other.displayName.text16 ())
, clientId (other.clientId.text16 ())
, key (other.key.text16 ())
, accessToken (other.accessToken.text16 ())
{
	// The copy takes only the text, so the mark is set again here.
	accessToken.markSecret ();
}

ZlmrApplication::~ZlmrApplication ()
{
}

CmObject* ZlmrApplication::clone ()
{
	// Null when memory runs out, so callers must check.
	return new (std::nothrow) ZlmrApplication (*this);
}
