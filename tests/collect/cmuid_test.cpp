/*
 * Checks a reference-counted object around a 16-byte identifier and the forms it can be written in
 * and read from: hexadecimal in byte order, hexadecimal in text order, base 32, two archive
 * formats and an attribute. Most tests start from the bytes 0 to 15, where a byte that lands in
 * the wrong place shows up at once in the printed digits. The helpers return new objects whose
 * first reference passes to the caller, who puts them into a holder. Byte-order hexadecimal is the
 * form used to compare results, and archives store it too, while the attribute uses the text
 * order.
 */
#include "collect/cmuid.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "collect/fpointerarchive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Bytes 0, 1, ..., 15 in memory order.
CmUID* newCountingUID ()
{
	uint8 bytes[16];
	for (int i = 0; i < 16; i++)
		bytes[i] = static_cast<uint8> (i);
	return new CmUID (bytes);
}

std::string byteString (const CmUID& uid)
{
	// Two digits for each of the 16 bytes make 32 characters, and the terminator needs one more.
	char8 text[33];
	uid.toByteString (text);
	return text;
}

std::string base32 (const CmUID& uid)
{
	// 128 bits at five bits a character need 26 characters (25 would hold only 125), plus the
	// terminator.
	char8 text[27];
	uid.toBase32Text (text);
	return text;
}

// The generator comes in by reference so that its state moves on and successive identifiers
// differ. Each byte keeps the low eight bits of one draw.
CmUID* newRandomUID (std::mt19937& random)
{
	uint8 bytes[16];
	for (uint8& byte : bytes)
		byte = static_cast<uint8> (random ());
	return new CmUID (bytes);
}

} // namespace

TEST (CmUID, ByteFormAndTextFormOrderTheFirstEightBytesApart)
{
	TRefHolder<CmUID> uid (newCountingUID (), false);
	EXPECT_EQ (byteString (*uid), "000102030405060708090A0B0C0D0E0F");
	// The text form reads the first four bytes as one little-endian number and the next four as
	// two 16-bit ones: 00 01 02 03 prints as 03020100, 04 05 as 0504 and 06 07 as 0706. The last
	// eight bytes keep their order.
	String text;
	uid->toString (text);
	EXPECT_STREQ (text.text8 (), "030201000504070608090A0B0C0D0E0F");
}

TEST (CmUID, ConstructorsAgreeOnTheIdentifier)
{
	// The first word is stored lowest byte first. The second is split into halves, 0x0504 and
	// 0x0706, each stored the same way, giving 04 05 06 07. The last two words are stored highest
	// byte first.
	TRefHolder<CmUID> fromWords (new CmUID (0x03020100, 0x05040706, 0x08090A0B, 0x0C0D0E0F), false);
	TRefHolder<CmUID> fromBytes (newCountingUID (), false);
	TRefHolder<CmUID> copy (new CmUID (fromBytes.get ()), false);
	EXPECT_EQ (byteString (*fromWords), "000102030405060708090A0B0C0D0E0F");
	EXPECT_TRUE (fromWords->isEqual (fromBytes));
	EXPECT_TRUE (copy->isEqual (fromBytes));

	TRefHolder<CmUID> empty (new CmUID, false);
	// The casts choose between the two pointer constructors, which a bare nullptr would leave
	// ambiguous. A null pointer of either kind gives the empty identifier.
	TRefHolder<CmUID> fromNull (new CmUID (static_cast<const uint8*> (nullptr)), false);
	TRefHolder<CmUID> copyOfNull (new CmUID (static_cast<const CmUID*> (nullptr)), false);
	EXPECT_FALSE (empty->getUID ().isValid ());
	EXPECT_TRUE (fromNull->isEqual (empty));
	EXPECT_TRUE (copyOfNull->isEqual (empty));
	EXPECT_EQ (empty->getRefCount (), 1);
}

TEST (CmUID, ReadsByteStringsDigitByDigit)
{
	struct Case
	{
		const char* text;
		const char* expected;
	};
	// Each pair of digits replaces one byte, and bytes the text does not reach keep their counting
	// value. For fFx9 the first pair gives FF and the second 0 and 9, so 09, while byte 2 stays
	// 02. Digits past the sixteenth byte are ignored.
	const Case cases[] = {
	    {"a0", "A00102030405060708090A0B0C0D0E0F"},
	    {"A0", "A00102030405060708090A0B0C0D0E0F"},
	    {"0a", "0A0102030405060708090A0B0C0D0E0F"},
	    {"", "000102030405060708090A0B0C0D0E0F"},
	    {"a", "A00102030405060708090A0B0C0D0E0F"},  // the terminator counts 0
	    {"fFx9", "FF0902030405060708090A0B0C0D0E0F"},  // no digit counts 0
	    {"FFEEDDCCBBAA99887766554433221100", "FFEEDDCCBBAA99887766554433221100"},
	    {"FFEEDDCCBBAA99887766554433221100AB", "FFEEDDCCBBAA99887766554433221100"},
	};
	for (const Case& c : cases)
	{
		TRefHolder<CmUID> uid (newCountingUID (), false);
		// Reading reports success even for an empty text or characters that are no digits.
		EXPECT_TRUE (uid->fromByteString (c.text));
		EXPECT_EQ (byteString (*uid), c.expected) << '"' << c.text << '"';
	}
}

TEST (CmUID, Base32TextHasFiveBitsACharacterLowestFirst)
{
	TRefHolder<CmUID> empty (new CmUID, false);
	EXPECT_EQ (base32 (*empty), std::string (26, '0'));

	uint8 bytes[16] = {1};
	TRefHolder<CmUID> one (new CmUID (bytes), false);
	EXPECT_EQ (base32 (*one), "1" + std::string (25, '0'));

	// Bits 5 to 9 are the second character: 0xE0 in byte 0 and 0x03 in byte 1 make 31.
	uint8 spread[16] = {0xE0, 0x03};
	TRefHolder<CmUID> second (new CmUID (spread), false);
	EXPECT_EQ (base32 (*second), "0V" + std::string (24, '0'));

	// Every bit set: the last character holds only three.
	uint8 full[16];
	for (uint8& byte : full)
		byte = 0xFF;
	// The first 25 characters take 125 bits, each 31 and so V; the three left over give 7.
	TRefHolder<CmUID> all (new CmUID (full), false);
	EXPECT_EQ (base32 (*all), std::string (25, 'V') + "7");
}

TEST (CmUID, Base32TextRoundTrips)
{
	// The fixed seed gives the same identifiers in each run, so a failure can be repeated.
	std::mt19937 random (7);
	for (int round = 0; round < 200; round++)
	{
		TRefHolder<CmUID> uid (newRandomUID (random), false);
		TRefHolder<CmUID> back (new CmUID, false);
		char8 text[27];
		uid->toBase32Text (text);
		EXPECT_TRUE (back->fromBase32Text (text));
		EXPECT_TRUE (back->isEqual (uid)) << text;
	}
}

TEST (CmUID, Base32ReadingTakesEveryCharacterByItsCode)
{
	TRefHolder<CmUID> upper (new CmUID, false);
	TRefHolder<CmUID> lower (new CmUID, false);
	// 'a' - 55 is 42, whose low five bits are 10, as for 'A'.
	upper->fromBase32Text ("A0000000000000000000000000");
	lower->fromBase32Text ("a0000000000000000000000000");
	// The first character fills the low five bits of byte 0, and the zeros after it add nothing.
	EXPECT_EQ (upper->getUID ().bytes ()[0], 10);
	EXPECT_TRUE (lower->isEqual (upper));
	// The characters past 26 are not read.
	TRefHolder<CmUID> longer (new CmUID, false);
	longer->fromBase32Text ("A0000000000000000000000000VVVV");
	EXPECT_TRUE (longer->isEqual (upper));
}

TEST (CmUID, EqualityIsByIdentifierWithinTheClass)
{
	TRefHolder<CmUID> a (newCountingUID (), false);
	TRefHolder<CmUID> b (newCountingUID (), false);
	TRefHolder<CmUID> other (new CmUID, false);
	// The string holds exactly the digits of a, so only the class can make the two unequal.
	TRefHolder<CmString> text (new CmString ("000102030405060708090A0B0C0D0E0F"), false);
	EXPECT_TRUE (a->isEqual (b));
	EXPECT_FALSE (a->isEqual (other));
	EXPECT_FALSE (a->isEqual (nullptr));
	EXPECT_FALSE (a->isEqual (text));

	TRefHolder<CmObject> clone (a->clone (), false);
	ASSERT_TRUE (clone && clone->isA ("CmUID"));
	EXPECT_NE (clone.get (), a.get ());
	EXPECT_TRUE (clone->isEqual (a));
	EXPECT_EQ (a->getMetaClass (), &CmUID::metaClass);
	EXPECT_EQ (CmUID::metaClass.getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (CmUID::metaClass.getVersion (), 0);
}

TEST (CmUID, StoresItsByteStringInBothArchives)
{
	TRefHolder<CmUID> uid (newCountingUID (), false);
	TRefHolder<CmUID> empty (new CmUID, false);

	// The data alone: the identifier as a stored narrow text.
	FMemoryStream data;
	{
		// The inner block ends the writing archive before the stream is rewound and read.
		CmOffsetArchive archive (&data, true, nullptr);
		ASSERT_TRUE (uid->writeToStream (archive));
	}
	data.rewind ();
	String stored;
	ASSERT_TRUE (CmString::readString (stored, data));
	EXPECT_STREQ (stored.text8 (), "000102030405060708090A0B0C0D0E0F");

	FMemoryStream offset;
	{
		CmOffsetArchive archive (&offset, true, nullptr);
		ASSERT_TRUE (archive.writeObject (uid));
		ASSERT_TRUE (archive.writeObject (empty));
	}
	offset.rewind ();
	{
		CmOffsetArchive archive (&offset, false, nullptr);
		// Objects must be read in the order they were written, first the counting identifier and
		// then the empty one.
		TRefHolder<CmObject> a (archive.readObject ("CmUID"), false);
		TRefHolder<CmObject> b (archive.readObject ("CmUID"), false);
		ASSERT_TRUE (a && b);
		EXPECT_TRUE (a->isEqual (uid));
		EXPECT_TRUE (b->isEqual (empty));
	}

	FMemoryStream pointer;
	{
		FPointerArchive archive (&pointer, true);
		ASSERT_TRUE (archive.writeObject (uid));
	}
	pointer.rewind ();
	FPointerArchive archive (&pointer, false);
	TRefHolder<CmObject> back (archive.readObject ("CmUID"), false);
	ASSERT_TRUE (back);
	EXPECT_TRUE (back->isEqual (uid));
}

TEST (CmUID, ReadingFailsWithoutAText)
{
	FMemoryStream stream;
	// The stream is empty, so no text can be read, and the failed call must leave the old
	// identifier in place.
	CmOffsetArchive archive (&stream, false, nullptr);
	TRefHolder<CmUID> uid (newCountingUID (), false);
	EXPECT_FALSE (uid->readFromStream (archive));
	EXPECT_EQ (byteString (*uid), "000102030405060708090A0B0C0D0E0F");
}

TEST (CmUID, AttributeFormIsTheWideTextFormUnderGuid)
{
	// These words print in ascending digits in the text form. In byte order the same identifier
	// would begin 0403020106050807, so the expected string also tells which of the two forms was
	// stored.
	TRefHolder<CmUID> id (new CmUID (0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10), false);
	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (id->storeAttributes (tree));
	const char16* text = tree->getStringPtr ("GUID");
	ASSERT_NE (text, nullptr);
	EXPECT_EQ (String (text), String ("0102030405060708090A0B0C0D0E0F10"));

	TRefHolder<CmUID> back (new CmUID, false);
	EXPECT_TRUE (back->restoreAttributes (tree));
	EXPECT_TRUE (back->isEqual (id));

	TRefHolder<FAttributes> shortText (new FAttributes, false);
	// Four digits are refused here, whereas fromByteString accepts a short text and fills only the
	// first bytes.
	shortText->setWideString ("GUID", u"0102");
	EXPECT_FALSE (back->restoreAttributes (shortText));
	TRefHolder<FAttributes> empty (new FAttributes, false);
	EXPECT_FALSE (back->restoreAttributes (empty));
	EXPECT_TRUE (back->isEqual (id));  // unchanged
}
