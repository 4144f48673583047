/*
 * Converts text between UTF-16 and UTF-8 so that any byte string survives the trip to wide text
 * and back. Each direction decodes one code point at a time and hands it to an append helper for
 * the other encoding. Bytes that form no valid UTF-8 bypass the helpers as single units from
 * U+DC80 to U+DCFF.
 */
#include "utf.h"

namespace winposix {

namespace {

void appendUtf8 (std::string& out, char32_t c)
{
	if (c < 0x80)
		out += static_cast<char> (c);
	else if (c < 0x800)
	{
		out += static_cast<char> (0xC0 | (c >> 6));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		out += static_cast<char> (0xE0 | (c >> 12));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
	else
	{
		out += static_cast<char> (0xF0 | (c >> 18));
		out += static_cast<char> (0x80 | ((c >> 12) & 0x3F));
		out += static_cast<char> (0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char> (0x80 | (c & 0x3F));
	}
}

void appendUtf16 (std::u16string& out, char32_t c)
{
	if (c < 0x10000)
		out += static_cast<char16_t> (c);
	else
	{
		// U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
		c -= 0x10000;
		out += static_cast<char16_t> (0xD800 | (c >> 10));
		out += static_cast<char16_t> (0xDC00 | (c & 0x3FF));
	}
}

} // namespace

std::string utf16ToUtf8 (std::u16string_view text)
{
	std::string out;
	out.reserve (text.size ());
	for (size_t i = 0; i < text.size (); i++)
	{
		char32_t c = text[i];
		// Pairs are tested first, so a low surrogate inside a pair is not mistaken for an escaped
		// byte. Any other lone surrogate becomes U+FFFD.
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size () && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
		{
			c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
			i++;
		}
		else if (c >= 0xDC80 && c < 0xDD00)
		{
			out += static_cast<char> (c - 0xDC00);  // an escaped raw byte
			continue;
		}
		else if (c >= 0xD800 && c < 0xE000)
			c = 0xFFFD;
		appendUtf8 (out, c);
	}
	return out;
}

std::u16string utf8ToUtf16 (std::string_view text)
{
	std::u16string out;
	out.reserve (text.size ());
	size_t i = 0;
	while (i < text.size ())
	{
		unsigned char b = static_cast<unsigned char> (text[i]);
		char32_t c = 0;
		size_t extra = 0;
		char32_t least = 0;
		// The lead byte sets the number of following bytes and the least value that needs this
		// length: E0 80 80 decodes to 0, below 0x800, and is rejected.
		if (b < 0x80)
			c = b;
		else if (b >= 0xC2 && b < 0xE0)
			c = b & 0x1F, extra = 1, least = 0x80;
		else if (b >= 0xE0 && b < 0xF0)
			c = b & 0x0F, extra = 2, least = 0x800;
		else if (b >= 0xF0 && b < 0xF5)
			c = b & 0x07, extra = 3, least = 0x10000;
		else
		{
			out += static_cast<char16_t> (0xDC00 + b);
			i++;
			continue;
		}
		bool valid = i + extra < text.size ();
		for (size_t k = 1; valid && k <= extra; k++)
		{
			unsigned char t = static_cast<unsigned char> (text[i + k]);
			if ((t & 0xC0) != 0x80)
				valid = false;
			else
				c = (c << 6) | (t & 0x3F);
		}
		// Overlong forms, encoded surrogates and values past U+10FFFF are not
		// UTF-8: their bytes travel escaped one by one.
		if (!valid || c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
		{
			out += static_cast<char16_t> (0xDC00 + b);
			// Only one byte is consumed, so decoding resumes at the very next one.
			i++;
			continue;
		}
		appendUtf16 (out, c);
		i += extra + 1;
	}
	return out;
}

size_t wideLength (const char16_t* text)
{
	size_t n = 0;
	if (text)
		while (text[n])
			n++;
	return n;
}

} // namespace winposix
