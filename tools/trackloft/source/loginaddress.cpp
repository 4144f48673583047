#include "loginaddress.h"
#include "servicehosts.h"

#include "base/fsecret.h"
#include "base/fstring.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "net/furl.h"

#include <new>
#include <random>
#include <string_view>

namespace LoginAddress {

void buildConnectAddress (const char16* clientId, const char16* key, const char16* state, String& out)
{
	out.assign (u"https://");
	out.append (ServiceHosts::getSiteHost ());
	out.append (u"/connect?response_type=code_and_token&client_id=");
	out.append (clientId ? clientId : u"");
	out.append (u"&redirect_uri=zlmr://");
	out.append (key ? key : u"");
	out.append (u"/successfullLogin&state=");
	out.append (state ? state : u"");
}

void buildTokenCheckAddress (const ConstString& decodedToken, String& out)
{
	// Narrow all through: a conversion would leave a copy of the token behind.
	out.assign ("https://");
	out.append (ServiceHosts::getApiHost ());
	out.append ("/me?oauth_token=");
	// The token goes last, so only the block that grows for it holds it.
	out.append (decodedToken);
}

bool makeLoginState (String& out)
{
	static const char16 digits[] = u"0123456789abcdef";
	std::random_device source;
	if (source.entropy () == 0 && source.min () == source.max ())
		return false;
	out.assign (u"");
	for (int i = 0; i < 4; i++)
	{
		uint32 word = source ();
		for (int nibble = 0; nibble < 8; nibble++, word >>= 4)
			out.append (digits[word & 0xF]);
	}
	return true;
}

namespace {

std::u16string_view trim (std::u16string_view text)
{
	while (!text.empty () && ConstString::isSpace (text.front ()))
		text.remove_prefix (1);
	while (!text.empty () && ConstString::isSpace (text.back ()))
		text.remove_suffix (1);
	return text;
}

// The pieces are a token or a code as often as not: the working copy is
// wiped.
CmString* decoded (std::u16string_view text)
{
	String value (text.data (), static_cast<int32> (text.size ()), false);
	value.markSecret ();
	urlDecode (value);
	CmString* made = new (std::nothrow) CmString (value);
	wipeText (value);
	return made;
}

// One "key=value" part: split at its first "=", then decoded.
bool storePart (std::u16string_view part, CmDictionary& target)
{
	size_t equals = part.find (u'=');
	if (equals == std::u16string_view::npos)
		return false;
	CmString* key = decoded (part.substr (0, equals));
	CmString* value = decoded (part.substr (equals + 1));
	if (key && value && target.put (key, value))
		return true;
	if (key)
		key->release ();
	if (value)
		value->release ();
	return false;
}

} // namespace

bool parseParameters (const char16* address, CmDictionary& target)
{
	if (!address || !address[0])
		return false;
	std::u16string_view text (address);
	size_t question = text.find (u'?');
	if (question == std::u16string_view::npos)
		return true;
	text.remove_prefix (question + 1);
	while (!text.empty ())
	{
		size_t end = text.find_first_of (u"&#");
		std::u16string_view part = trim (text.substr (0, end));
		text.remove_prefix (end == std::u16string_view::npos ? text.size () : end + 1);
		if (part.empty ())
			continue;
		if (!storePart (part, target))
			return false;
	}
	return true;
}

void wipeParameters (CmDictionary& parameters)
{
	for (const char8* key : {"access_token", "code"})
	{
		CmString name (key);
		if (auto* value = dynamic_cast<CmString*> (parameters.getValue (&name)))
			wipeText (value->getString ());
	}
}

const char16* getParameter (CmDictionary& parameters, const char8* key)
{
	CmString name (key);
	CmString* value = dynamic_cast<CmString*> (parameters.getValue (&name));
	return value ? value->getText16 () : nullptr;
}

} // namespace LoginAddress
