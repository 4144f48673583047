/*
 * Checks FUID's conversions between bytes, 32-bit words and text, and the return values of the
 * atomic integer functions. The helpers turn an identifier into a string so that the tests can
 * compare and print it. Fixed interface identifiers serve as known values, and generated ones
 * check that nothing is lost on the way to text and back.
 */
#include "base/fobject.h"
#include "base/fatomic.h"

#ifndef _WIN32
#include <winposix/testing.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string hex (const FUID& id)
{
	// 32 hex digits and the terminating zero.
	char8 text[33];
	id.toString (text);
	return text;
}

std::string braced (const FUID& id)
{
	// 32 digits, four hyphens, two braces and the terminating zero make 39.
	char8 text[39];
	id.toBracedString (text);
	return text;
}

TEST (FUID, FixedIdentifiersHaveTheirTexts)
{
	EXPECT_EQ (hex (FUnknown::iid), "0000000000000000C000000000000046");
	EXPECT_EQ (braced (FUnknown::iid), "{00000000-0000-0000-C000-000000000046}");
	EXPECT_EQ (hex (IDependent::iid), "F52B7AAEDE72416D8AF18ACE9DD7BD5E");
	EXPECT_EQ (braced (IDependent::iid), "{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E}");
	EXPECT_EQ (hex (IUpdateHandler::iid), "F5246D5686544D60B026AFB57B697B37");
	// The bytes lie as in a Windows GUID: Data1 least significant byte first.
	EXPECT_EQ (IDependent::iid.bytes ()[0], 0xAE);
	// Data2 is 0xDE72, so its low byte 0x72 comes first, at offset 4.
	EXPECT_EQ (IDependent::iid.bytes ()[4], 0x72);
	// From offset 8 on the bytes lie in the order of the text: 8A, F1, 8A and so on.
	EXPECT_EQ (IDependent::iid.bytes ()[8], 0x8A);
}

TEST (FUID, EmptyIdentifier)
{
	FUID id;
	EXPECT_FALSE (id.isValid ());
	EXPECT_EQ (hex (id), std::string (32, '0'));
	// A null byte pointer is accepted and gives the empty identifier.
	EXPECT_FALSE (FUID (nullptr).isValid ());
}

TEST (FUID, TextFormsRoundTrip)
{
	for (int i = 0; i < 50; i++)
	{
		FUID id;
		ASSERT_TRUE (id.generate ());
		FUID back;
		ASSERT_TRUE (back.fromString (hex (id).c_str ()));
		EXPECT_TRUE (back == id);
		FUID back2;
		ASSERT_TRUE (back2.fromBracedString (braced (id).c_str ()));
		EXPECT_TRUE (back2 == id);
	}
}

TEST (FUID, GeneratedIdentifiersDiffer)
{
	FUID a, b;
	ASSERT_TRUE (a.generate ());
	ASSERT_TRUE (b.generate ());
	EXPECT_TRUE (a.isValid ());
	EXPECT_FALSE (a == b);
}

TEST (FUID, TextLengthDecidesAcceptance)
{
	struct Case
	{
		const char8* text;
		bool accepted;
	};
	const Case cases[] = {
		{nullptr, false},
		{"", false},
		{"F52B7AAEDE72416D8AF18ACE9DD7BD5", false},    // 31
		{"F52B7AAEDE72416D8AF18ACE9DD7BD5E0", false},  // 33
		{"f52b7aaede72416d8af18ace9dd7bd5e", true},    // lower case
		{"this text is not hex but is 32!!", true},    // digits are not checked
	};
	for (const Case& c : cases)
	{
		// Starts from a known value, so that a rejected text can be seen to leave the identifier
		// untouched.
		FUID id (IUpdateHandler::iid);
		EXPECT_EQ (id.fromString (c.text), c.accepted) << (c.text ? c.text : "(null)");
		if (!c.accepted)
		{
			EXPECT_TRUE (id == IUpdateHandler::iid);
		}
	}

	FUID lower;
	ASSERT_TRUE (lower.fromString ("f52b7aaede72416d8af18ace9dd7bd5e"));
	EXPECT_TRUE (lower == IDependent::iid);
	EXPECT_EQ (hex (lower), "F52B7AAEDE72416D8AF18ACE9DD7BD5E");

	FUID id (IDependent::iid);
	// The closing brace is missing, which makes 37 characters instead of 38.
	EXPECT_FALSE (id.fromBracedString ("{F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E"));
	EXPECT_TRUE (id == IDependent::iid);
	// 38 characters are enough here: neither the brackets nor the underscores are compared with
	// the usual braces and hyphens.
	EXPECT_TRUE (id.fromBracedString ("[f52b7aae_de72_416d_8af1_8ace9dd7bd5e]"));
	EXPECT_TRUE (id == IDependent::iid);
}

TEST (FUID, WordsAndDeclarations)
{
	uint32 w1, w2, w3, w4;
	IDependent::iid.toWords (w1, w2, w3, w4);
	EXPECT_EQ (w1, 0xF52B7AAEu);
	EXPECT_EQ (w2, 0xDE72416Du);
	EXPECT_EQ (w3, 0x8AF18ACEu);
	EXPECT_EQ (w4, 0x9DD7BD5Eu);
	FUID back;
	back.fromWords (w1, w2, w3, w4);
	EXPECT_TRUE (back == IDependent::iid);

	char8 text[128];
	IDependent::iid.printAsDeclaration (text, 1);
	EXPECT_STREQ (text, "DECLARE_UID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)");
	IDependent::iid.printAsDeclaration (text, 0);
	EXPECT_STREQ (text, "INLINE_UID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)");
	IDependent::iid.printAsDeclaration (text, 2);
	EXPECT_STREQ (text, "FUID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)");
	// A style number other than 0, 1 and 2 gives the DECLARE_CLASS_IID form.
	IDependent::iid.printAsDeclaration (text, 7);
	EXPECT_STREQ (text, "DECLARE_CLASS_IID (Interface, 0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)");

#ifndef _WIN32
	// Without a buffer it goes to the debugger: the stand-in's record of it.
	winposix::testing::clearDebugOutput ();
	IDependent::iid.printAsDeclaration (nullptr, 2);
	EXPECT_STREQ (winposix::testing::debugOutput (), "FUID (0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E)\n");
#endif
}

TEST (FUID, EqualityLooksAtEveryByte)
{
	uint8 bytes[16];
	IDependent::iid.copyTo (bytes);
	EXPECT_TRUE (IDependent::iid == bytes);
	// Flips one bit of the last byte, which a comparison that stopped early would miss.
	bytes[15] ^= 1;
	EXPECT_FALSE (IDependent::iid == bytes);
	EXPECT_FALSE (FUID (bytes) == IDependent::iid);
}

TEST (Atomic, OperationsAnswerTheirValues)
{
	int32 v = 1;
	// Increment, decrement and exchangeAdd answer the value from before the change, atomicAdd the
	// one after it. Traced: 1 becomes 2 (answers 1), 2 + 5 answers 7, 7 + 3 answers 7 and leaves
	// 10, and the decrement answers 10 and leaves 9.
	EXPECT_EQ (atomicIncrement (&v), 1);
	EXPECT_EQ (v, 2);
	EXPECT_EQ (atomicAdd (&v, 5), 7);
	EXPECT_EQ (atomicExchangeAdd (&v, 3), 7);
	EXPECT_EQ (atomicDecrement (&v), 10);
	EXPECT_EQ (v, 9);
	// The value is 9, not the expected 8, so nothing is stored.
	EXPECT_FALSE (atomicCompareAndSwap (&v, 8, 100));
	EXPECT_EQ (v, 9);
	EXPECT_TRUE (atomicCompareAndSwap (&v, 9, 100));
	EXPECT_EQ (v, 100);
}

} // namespace
