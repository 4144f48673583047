/*
 * Converts a 128-bit identifier between raw bytes, four 32-bit words, plain hex text, braced text
 * and declaration text. The sixteen bytes are the one stored form, and every conversion starts or
 * ends there. The small read and write helpers fix the byte order: the first eight bytes hold one
 * 32-bit and two 16-bit little-endian fields, the last eight keep their written order. Plain text
 * and declarations are printed from the words toWords gives, so both show the digits in the same
 * order.
 */
#include "base/fuid.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The cast on the top byte keeps the shift unsigned; a value of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32 readLE32 (const uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32> (p[3]) << 24; }
uint16 readLE16 (const uint8* p) { return static_cast<uint16> (p[0] | p[1] << 8); }
uint32 readBE32 (const uint8* p) { return static_cast<uint32> (p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

void writeLE32 (uint8* p, uint32 v)
{
	for (int i = 0; i < 4; i++)
		p[i] = static_cast<uint8> (v >> (8 * i));
}
void writeLE16 (uint8* p, uint16 v)
{
	p[0] = static_cast<uint8> (v);
	p[1] = static_cast<uint8> (v >> 8);
}
void writeBE32 (uint8* p, uint32 v)
{
	for (int i = 0; i < 4; i++)
		p[i] = static_cast<uint8> (v >> (24 - 8 * i));
}

// Reads count characters as one hexadecimal number. The digits are not checked
// (the text operations accept any text of the right length); reading stops at the
// first character that is not a digit, as the runtime's scanner does.
uint32 readHex (const char8* text, int count)
{
	uint32 value = 0;
	for (int i = 0; i < count; i++)
	{
		char8 c = text[i];
		int digit;
		if (c >= '0' && c <= '9')
			digit = c - '0';
		else if (c >= 'a' && c <= 'f')
			digit = c - 'a' + 10;
		else if (c >= 'A' && c <= 'F')
			digit = c - 'A' + 10;
		else
			break;
		// Each digit moves the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31. A
		// stop after "1" leaves 1, not 0x10.
		value = value << 4 | static_cast<uint32> (digit);
	}
	return value;
}

} // namespace

FUID::FUID (const uint8* bytes)
{
	if (bytes)
		memcpy (data, bytes, sizeof (data));
	else
		memset (data, 0, sizeof (data));
}

FUID::FUID (const FUID& other) { memcpy (data, other.data, sizeof (data)); }

FUID& FUID::operator= (const FUID& other)
{
	memcpy (data, other.data, sizeof (data));
	return *this;
}

FUID& FUID::operator= (const uint8* bytes)
{
	// memmove, because the source may overlap this object's own bytes, which bytes () hands out.
	memmove (data, bytes, sizeof (data));
	return *this;
}

bool FUID::operator== (const FUID& other) const { return memcmp (data, other.data, sizeof (data)) == 0; }

// Null equals no ID, not even the empty one, although the constructor turns null into the empty
// ID.
bool FUID::operator== (const uint8* bytes) const { return bytes && memcmp (data, bytes, sizeof (data)) == 0; }

bool FUID::isValid () const
{
	for (uint8 b : data)
		if (b != 0)
			return true;
	return false;
}

bool FUID::generate ()
{
	GUID guid;
	if (FAILED (CoCreateGuid (&guid)))
		return false;
	writeLE32 (data, guid.Data1);
	writeLE16 (data + 4, guid.Data2);
	writeLE16 (data + 6, guid.Data3);
	memcpy (data + 8, guid.Data4, 8);
	return true;
}

void FUID::copyTo (uint8 bytes[16]) const { memcpy (bytes, data, sizeof (data)); }

void FUID::fromWords (uint32 word1, uint32 word2, uint32 word3, uint32 word4)
{
	writeLE32 (data, word1);
	// The upper half of word2 comes first, each half little-endian: 0x12345678 is stored as 34 12
	// 78 56. toWords must mirror this.
	writeLE16 (data + 4, static_cast<uint16> (word2 >> 16));
	writeLE16 (data + 6, static_cast<uint16> (word2));
	writeBE32 (data + 8, word3);
	writeBE32 (data + 12, word4);
}

void FUID::toWords (uint32& word1, uint32& word2, uint32& word3, uint32& word4) const
{
	word1 = readLE32 (data);
	word2 = static_cast<uint32> (readLE16 (data + 4)) << 16 | readLE16 (data + 6);
	word3 = readBE32 (data + 8);
	word4 = readBE32 (data + 12);
}

void FUID::toString (char8* buffer) const
{
	if (!buffer)
		return;
	uint32 w1, w2, w3, w4;
	toWords (w1, w2, w3, w4);
	snprintf (buffer, 33, "%08X%08X%08X%08X", w1, w2, w3, w4);
}

bool FUID::fromString (const char8* text)
{
	if (!text || strlen (text) != 32)
		return false;
	writeLE32 (data, readHex (text, 8));
	writeLE16 (data + 4, static_cast<uint16> (readHex (text + 8, 4)));
	writeLE16 (data + 6, static_cast<uint16> (readHex (text + 12, 4)));
	// Two characters make one byte, in text order: i = 3 reads characters 22 and 23 into data[11].
	for (int i = 0; i < 8; i++)
		data[8 + i] = static_cast<uint8> (readHex (text + 16 + 2 * i, 2));
	return true;
}

void FUID::toBracedString (char8* buffer) const
{
	if (!buffer)
		return;
	// 32 digits, four dashes and two braces make 38 characters; the terminator is the 39th.
	snprintf (buffer, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", readLE32 (data),
	          readLE16 (data + 4), readLE16 (data + 6), data[8], data[9], data[10], data[11], data[12],
	          data[13], data[14], data[15]);
}

bool FUID::fromBracedString (const char8* text)
{
	if (!text || strlen (text) != 38)
		return false;
	// The offsets step over the brace at 0 and the dashes at 9, 14, 19 and 24; these characters
	// are not compared with anything.
	writeLE32 (data, readHex (text + 1, 8));
	writeLE16 (data + 4, static_cast<uint16> (readHex (text + 10, 4)));
	writeLE16 (data + 6, static_cast<uint16> (readHex (text + 15, 4)));
	data[8] = static_cast<uint8> (readHex (text + 20, 2));
	data[9] = static_cast<uint8> (readHex (text + 22, 2));
	for (int i = 0; i < 6; i++)
		data[10 + i] = static_cast<uint8> (readHex (text + 25 + 2 * i, 2));
	return true;
}

void FUID::printAsDeclaration (char8* buffer, int32 style) const
{
	static const char8* const formats[] = {
		"INLINE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)",
		"DECLARE_UID (0x%08X, 0x%08X, 0x%08X, 0x%08X)",
		"FUID (0x%08X, 0x%08X, 0x%08X, 0x%08X)",
		"DECLARE_CLASS_IID (Interface, 0x%08X, 0x%08X, 0x%08X, 0x%08X)",
	};
	// A style outside 0..2, negative ones included, selects the last format.
	const char8* format = (style >= 0 && style <= 2) ? formats[style] : formats[3];
	uint32 w1, w2, w3, w4;
	toWords (w1, w2, w3, w4);
	char8 own[128];
	// The caller's buffer needs room for the whole text, as its size is not passed in.
	char8* out = buffer ? buffer : own;
	// The longest text is 83 characters, so 128 bytes always hold it.
	snprintf (out, sizeof (own), format, w1, w2, w3, w4);
	if (!buffer)
	{
		OutputDebugStringA (own);
		OutputDebugStringA ("\n");
	}
}
