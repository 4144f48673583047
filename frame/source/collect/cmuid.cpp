/*
 * Converts a 128-bit identifier between its 16 raw bytes and three text forms, and stores it in
 * streams and attributes. The byte-string and base-32 forms work directly on the bytes in memory
 * order, while toString and the attributes use FUID's own text form, so the forms must not be
 * mixed between writing and reading. Streams use the byte-string pair and attributes the FUID
 * pair.
 */
#include "collect/cmuid.h"

#include "base/fattributes.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <cstring>
#include <new>

MetaClass CmUID::metaClass ("CmUID", &createFObject<CmUID>, nullptr, &CmObject::metaClass);

namespace {

constexpr int32 kByteStringDigits = 32;
constexpr int32 kBase32Digits = 26;

// Takes both cases, though toByteString writes upper case only; anything else, the terminator
// included, counts as 0.
uint8 hexValue (char8 c)
{
	if (c >= '0' && c <= '9')
		return static_cast<uint8> (c - '0');
	if (c >= 'A' && c <= 'F')
		return static_cast<uint8> (c - 'A' + 10);
	if (c >= 'a' && c <= 'f')
		return static_cast<uint8> (c - 'a' + 10);
	return 0;
}

} // namespace

CmUID::CmUID () {}

CmUID::CmUID (const uint8* bytes) : uid (bytes) {}

CmUID::CmUID (uint32 word1, uint32 word2, uint32 word3, uint32 word4) : uid (word1, word2, word3, word4) {}

CmUID::CmUID (const CmUID* other)
{
	if (other)
		uid = other->uid;
}

CmUID::~CmUID () {}

void CmUID::toByteString (char8* out) const
{
	static const char8 digits[] = "0123456789ABCDEF";
	const uint8* bytes = uid.bytes ();
	for (int32 i = 0; i < 16; i++)
	{
		out[2 * i] = digits[bytes[i] >> 4];
		out[2 * i + 1] = digits[bytes[i] & 15];
	}
	out[kByteStringDigits] = 0;
}

bool CmUID::fromByteString (const char8* text)
{
	if (!text)
		return true;
	int32 n = static_cast<int32> (strnlen (text, kByteStringDigits));
	if (n == 0)
		return true;
	uint8 bytes[16];
	// Starting from the current bytes is what keeps those a short text doesn't reach: "FF"
	// replaces byte 0 and leaves 1 to 15.
	uid.copyTo (bytes);
	// For an odd n the second character of the last pair is the terminator,
	// which counts 0: "a" gives A0.
	for (int32 i = 0; i < n; i += 2)
		bytes[i / 2] = static_cast<uint8> (hexValue (text[i]) << 4 | hexValue (text[i + 1]));
	uid = bytes;
	return true;
}

// The 128 bits form one stream, byte 0 first and each byte from its lowest
// bit; every character takes the next five bits, lowest first. The last
// character holds the last three bits.
void CmUID::toBase32Text (char8* out) const
{
	const uint8* bytes = uid.bytes ();
	for (int32 m = 0; m < kBase32Digits; m++)
	{
		uint32 value = 0;
		for (int32 b = 0; b < 5; b++)
		{
			int32 bit = 5 * m + b;
			// 26 characters offer 130 bits, so the last two positions, 128 and 129, are past the
			// identifier and stay 0. Byte 0 as 0x21 has bits 0 and 5 set, which makes the first
			// character 1 and adds 1 to the second.
			if (bit < 128 && (bytes[bit / 8] >> (bit % 8) & 1))
				value |= 1u << b;
		}
		out[m] = static_cast<char8> (value < 10 ? '0' + value : 'A' + (value - 10));
	}
	out[kBase32Digits] = 0;
}

bool CmUID::fromBase32Text (const char8* text)
{
	if (!text)
		return true;
	uint8 bytes[16] = {};
	for (int32 m = 0; m < kBase32Digits; m++)
	{
		uint32 code = static_cast<uint8> (text[m]);
		// Digits lose 48 and letters 55, so A is 10 and V is 31. The mask folds lower case onto
		// the same values: a is 97 - 55 = 42, and 42 & 31 = 10.
		uint32 value = (code <= 64 ? code - 48 : code - 55) & 31;
		for (int32 b = 0; b < 5; b++)
		{
			int32 bit = 5 * m + b;
			if (bit < 128 && (value >> b & 1))
				bytes[bit / 8] |= static_cast<uint8> (1u << (bit % 8));
		}
	}
	uid = bytes;
	return true;
}

void CmUID::toString (String& out) const
{
	char8 text[33];
	uid.toString (text);
	out.assign (text);
}

bool CmUID::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (CmUID::classID (), true))
		return false;
	return uid == static_cast<CmUID*> (other)->uid;
}

bool CmUID::readFromStream (CmObjectArchive& archive)
{
	String text;
	if (!CmString::readStringFromStreamer (text, archive))
		return false;
	return fromByteString (text.text8 ());
}

bool CmUID::writeToStream (CmObjectArchive& archive)
{
	char8 text[kByteStringDigits + 1];
	toByteString (text);
	return CmString::writeStringToStreamer (ConstString (text), archive);
}

CmObject* CmUID::clone ()
{
	return new (std::nothrow) CmUID (this);
}

bool CmUID::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	char8 text[33];
	uid.toString (text);
	String wide (text);
	wide.makeWide ();
	attributes->setWideString ("GUID", wide.text16 ());
	return true;
}

bool CmUID::restoreAttributes (FAttributes* attributes)
{
	const char16* wide = attributes ? attributes->getStringPtr ("GUID") : nullptr;
	String text (wide ? wide : u"");
	text.makeNarrow ();
	return uid.fromString (text.text8 ());
}
