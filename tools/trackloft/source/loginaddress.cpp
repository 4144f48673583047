/*
 * Writes the addresses a browser login needs and takes apart the one that comes back. Values go
 * into an address through appendEncoded, which turns wide text into UTF-8 and passes each byte to
 * appendByte. In the other direction parseParameters cuts the raw text, and storePart decodes the
 * pieces only afterwards. The functions share no state: results go into the caller's string or
 * dictionary. wipeParameters has to come last, as it destroys values that getParameter reads.
 */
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

namespace {

bool isUnreserved (uint32 c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
	       c == '_' || c == '~';
}

void appendByte (uint8 byte, String& out)
{
	static const char8 digits[] = "0123456789ABCDEF";
	if (isUnreserved (byte) || byte == '/')
	{
		out.append (static_cast<char8> (byte));
		return;
	}
	out.append ('%');
	// The high half comes first: 0xE9 gives %E9, a blank %20.
	out.append (digits[byte >> 4]);
	out.append (digits[byte & 0xF]);
}

// A unit as the text holds it: a String read in the other width would
// convert itself, leaving the secret it holds in one more block.
uint32 unitAt (const ConstString& text, int32 index)
{
	// The cast keeps a byte from 0x80 up from turning into a huge number where char8 is signed.
	return text.isWideString () ? text.charAt16 (index) : static_cast<uint8> (text.charAt8 (index));
}

} // namespace

void appendEncoded (const ConstString& text, String& out)
{
	int32 length = text.length ();
	// Narrow text goes out byte by byte with no conversion, so bytes above 0x7F must already be in
	// the wanted encoding.
	if (!text.isWideString ())
	{
		for (int32 i = 0; i < length; i++)
			appendByte (static_cast<uint8> (unitAt (text, i)), out);
		return;
	}
	for (int32 i = 0; i < length; i++)
	{
		uint32 c = unitAt (text, i);
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < length)
		{
			uint32 low = unitAt (text, i + 1);
			if (low >= 0xDC00 && low < 0xE000)
			{
				// A surrogate pair is one character: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200
				// = 0x1F600, written below as F0 9F 98 80. The extra step of i keeps the low half
				// from being encoded again.
				c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
				i++;
			}
		}
		if (c < 0x80)
			appendByte (static_cast<uint8> (c), out);
		else if (c < 0x800)
		{
			appendByte (static_cast<uint8> (0xC0 | (c >> 6)), out);
			appendByte (static_cast<uint8> (0x80 | (c & 0x3F)), out);
		}
		else if (c < 0x10000)
		{
			appendByte (static_cast<uint8> (0xE0 | (c >> 12)), out);
			appendByte (static_cast<uint8> (0x80 | ((c >> 6) & 0x3F)), out);
			appendByte (static_cast<uint8> (0x80 | (c & 0x3F)), out);
		}
		else
		{
			appendByte (static_cast<uint8> (0xF0 | (c >> 18)), out);
			appendByte (static_cast<uint8> (0x80 | ((c >> 12) & 0x3F)), out);
			appendByte (static_cast<uint8> (0x80 | ((c >> 6) & 0x3F)), out);
			appendByte (static_cast<uint8> (0x80 | (c & 0x3F)), out);
		}
	}
}

bool isUsableToken (const ConstString& token)
{
	int32 length = token.length ();
	if (length == 0 || length > kMaxTokenLength)
		return false;
	int32 i = 0;
	for (; i < length; i++)
	{
		uint32 c = unitAt (token, i);
		if (!isUnreserved (c) && c != '+' && c != '/')
			break;
	}
	// A token of padding alone, such as "==", is refused; below, "ab==" passes and "a=b" does not.
	if (i == 0)
		return false;
	for (; i < length; i++)
		if (unitAt (token, i) != '=')
			return false;
	return true;
}

void buildConnectAddress (const char16* clientId, const char16* key, const char16* state, String& out)
{
	out.assign (u"https://");
	out.append (ServiceHosts::getSiteHost ());
	out.append (u"/connect?response_type=code_and_token&client_id=");
	// Null is written as an empty value, so the parameter itself stays in the address.
	appendEncoded (ConstString (clientId ? clientId : u""), out);
	out.append (u"&redirect_uri=zlmr://");
	appendEncoded (ConstString (key ? key : u""), out);
	out.append (u"/successfullLogin&state=");
	appendEncoded (ConstString (state ? state : u""), out);
}

void buildTokenCheckAddress (const ConstString& decodedToken, String& out)
{
	// Narrow all through: a conversion would leave a copy of the token
	// behind; and a secret from the start, so that every block the address
	// grows out of is wiped.
	out.markSecret ();
	out.assign ("https://");
	out.append (ServiceHosts::getApiHost ());
	out.append ("/me?oauth_token=");
	appendEncoded (decodedToken, out);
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
		// Four 32-bit words give eight digits each, lowest nibble first: 0x1A2B3C4D becomes
		// d4c3b2a1.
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
	// A value may hold further equals signs: "a=b=c" gives key a and value b=c.
	CmString* key = decoded (part.substr (0, equals));
	CmString* value = decoded (part.substr (equals + 1));
	// Only a put that succeeds takes over both objects. On failure, or when one allocation
	// returned null, what exists is released here.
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
		// Without a separator left, end is npos and end + 1 would wrap to 0: nothing would be
		// removed and the loop would never finish.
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
	// The text belongs to the stored value: it must be used or copied before wipeParameters runs
	// or the dictionary goes.
	return value ? value->getText16 () : nullptr;
}

} // namespace LoginAddress
