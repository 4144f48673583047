#include "net/base64.h"

#include "base/fsecret.h"
#include "base/fstring.h"

#include <string>

namespace {

const char8 kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The unit at the index in either width, as a number.
uint32 unitAt (const String& text, int32 index)
{
	if (text.isWideString ())
		return text.charAt16 (static_cast<uint32> (index));
	return static_cast<uint8> (text.charAt8 (static_cast<uint32> (index)));
}

// The six bits a character stands for; -1 outside the alphabet.
int32 sextetOf (uint32 c)
{
	if (c >= 'A' && c <= 'Z')
		return static_cast<int32> (c - 'A');
	if (c >= 'a' && c <= 'z')
		return static_cast<int32> (c - 'a' + 26);
	if (c >= '0' && c <= '9')
		return static_cast<int32> (c - '0' + 52);
	if (c == '+')
		return 62;
	if (c == '/')
		return 63;
	return -1;
}

// The coded forms hold secrets (credentials, tokens): no copy goes back to
// the heap unwiped.
void wipeBytes (std::string& bytes)
{
	wipeMemory (bytes.data (), bytes.size ());
	bytes.clear ();
}

} // namespace

bool base64Encode (String& text)
{
	int32 length = text.length ();
	// Checked on the units themselves: a wide text narrowed first would turn
	// characters outside the code page into "?" and encode those.
	if (length <= 0 || !text.isAsciiText ())
		return false;
	std::string encoded;
	encoded.reserve (static_cast<size_t> ((length + 2) / 3) * 4);
	for (int32 i = 0; i < length; i += 3)
	{
		int32 count = length - i < 3 ? length - i : 3;
		uint32 group = unitAt (text, i) << 16;
		if (count > 1)
			group |= unitAt (text, i + 1) << 8;
		if (count > 2)
			group |= unitAt (text, i + 2);
		encoded += kAlphabet[(group >> 18) & 0x3F];
		encoded += kAlphabet[(group >> 12) & 0x3F];
		encoded += count > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
		encoded += count > 2 ? kAlphabet[group & 0x3F] : '=';
	}
	wipeText (text);
	text.assign (encoded.c_str (), static_cast<int32> (encoded.size ()));
	wipeBytes (encoded);
	return true;
}

bool base64Decode (String& text)
{
	int32 length = text.length ();
	if (length <= 0 || length % 4 != 0)
		return false;
	// Padding: at most the last three characters, and nothing but "=" after the first.
	int32 end = length;
	for (int32 i = 0; i < length; i++)
		if (unitAt (text, i) == '=')
		{
			end = i;
			break;
		}
	if (end < length - 3)
		return false;
	for (int32 i = end; i < length; i++)
		if (unitAt (text, i) != '=')
			return false;

	std::string decoded;
	decoded.reserve (static_cast<size_t> (length / 4) * 3);
	uint32 bits = 0;
	int32 bitCount = 0;
	for (int32 i = 0; i < end; i++)
	{
		int32 sextet = sextetOf (unitAt (text, i));
		if (sextet < 0)
		{
			wipeBytes (decoded);
			return false;
		}
		bits = (bits << 6) | static_cast<uint32> (sextet);
		bitCount += 6;
		if (bitCount >= 8)
		{
			bitCount -= 8;
			uint32 byte = (bits >> bitCount) & 0xFF;
			if (byte >= 0x80)
			{
				wipeBytes (decoded);
				return false;
			}
			decoded += static_cast<char8> (byte);
		}
	}
	// The text ends at the first 0 byte, as an 8-bit text does.
	wipeText (text);
	text.assign (decoded.c_str ());
	wipeBytes (decoded);
	return true;
}
