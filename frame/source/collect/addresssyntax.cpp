#include "collect/addresssyntax.h"

#include "base/fstring.h"

namespace {

// The part after the last dot, or the whole text when it has none.
bool hasTopPart (const ConstString& text)
{
	int32 dot = text.findPrev (-1, u'.');
	if (dot < 0)
		return !text.isEmpty ();
	String top;
	text.extract (top, static_cast<uint32> (dot + 1));
	return !top.isEmpty ();
}

} // namespace

bool isUrlAddress (const char16* text)
{
	ConstString address (text);
	if (address.isEmpty ())
		return false;
	int32 colon = address.findNext (0, u':');
	if (colon < 0)
		return false;
	String scheme (address, colon);
	// The slash counts from the start of the whole text, also before the colon;
	// the two characters after it are skipped unseen ("//" in "http://").
	int32 slash = address.findNext (0, u'/');
	if (slash < 0)
		return false;
	String rest;
	address.extract (rest, static_cast<uint32> (slash + 2));
	return !scheme.isEmpty () && !rest.isEmpty () && hasTopPart (rest);
}

bool isEmailAddress (const char16* text)
{
	ConstString address (text);
	if (address.isEmpty ())
		return false;
	int32 at = address.findNext (0, u'@');
	if (at < 0)
		return false;
	String local (address, at);
	String domain;
	address.extract (domain, static_cast<uint32> (at + 1));
	return !local.isEmpty () && !domain.isEmpty () && hasTopPart (domain);
}
