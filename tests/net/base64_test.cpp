#include "base/fstring.h"
#include "net/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string narrow (const String& s) { return s.text8 (); }

struct Vector
{
	const char* plain;
	const char* encoded;
};

// RFC 4648, section 10, without the empty text.
const Vector kRfcVectors[] = {
	{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST (Base64, EncodesTheRfcVectors)
{
	for (const Vector& v : kRfcVectors)
	{
		String text (v.plain);
		ASSERT_TRUE (base64Encode (text)) << v.plain;
		EXPECT_FALSE (text.isWideString ());
		EXPECT_EQ (narrow (text), v.encoded);
	}
}

TEST (Base64, DecodesTheRfcVectors)
{
	for (const Vector& v : kRfcVectors)
	{
		String text (v.encoded);
		ASSERT_TRUE (base64Decode (text)) << v.encoded;
		EXPECT_EQ (narrow (text), v.plain);
	}
}

TEST (Base64, WideAsciiTextsWorkLikeNarrowOnes)
{
	String plain (u"abc");
	ASSERT_TRUE (base64Encode (plain));
	EXPECT_EQ (narrow (plain), "YWJj");
	String encoded (u"QQ==");
	ASSERT_TRUE (base64Decode (encoded));
	EXPECT_EQ (narrow (encoded), "A");
}

TEST (Base64, BothDirectionsRefuseTheEmptyText)
{
	String empty ("");
	EXPECT_FALSE (base64Encode (empty));
	EXPECT_FALSE (base64Decode (empty));
	String none;
	EXPECT_FALSE (base64Encode (none));
	EXPECT_FALSE (base64Decode (none));
}

TEST (Base64, EncodingRefusesBytesFromX80UpAndLeavesTheText)
{
	String latin ("a\xE4");
	EXPECT_FALSE (base64Encode (latin));
	EXPECT_EQ (narrow (latin), "a\xE4");
	String high ("\x80");
	EXPECT_FALSE (base64Encode (high));
	// A wide character outside the code page is not narrowed to "?" and encoded.
	String wide (u"a\u4E00");
	EXPECT_FALSE (base64Encode (wide));
	EXPECT_TRUE (wide.isWideString ());
	EXPECT_EQ (std::u16string (wide.text16 ()), u"a\u4E00");
}

TEST (Base64, DecodingAcceptsUpToThreePaddingCharacters)
{
	struct Case
	{
		const char* encoded;
		const char* plain;
	} cases[] = {
		{"YWJj", "abc"}, {"YWI=", "ab"}, {"YQ==", "a"}, {"YQ===", nullptr}, {"Y===", ""}, {"YWJjY===", "abc"},
	};
	for (const Case& c : cases)
	{
		String text (c.encoded);
		if (!c.plain)
		{
			EXPECT_FALSE (base64Decode (text)) << c.encoded;  // length 5
			continue;
		}
		ASSERT_TRUE (base64Decode (text)) << c.encoded;
		EXPECT_EQ (narrow (text), c.plain) << c.encoded;
	}
}

TEST (Base64, DecodingRefusesMalformedTextsAndLeavesThem)
{
	const char* bad[] = {
		"YWJ",       // length 3
		"Y=Jj",      // "=" before the last three characters
		"YW=j",      // something after the first "="
		"====",      // four "="
		"YW J",      // outside the alphabet
		"YW-j",      // the URL alphabet is not this one
		"gA==",      // decodes to 0x80
		"/w==",      // decodes to 0xFF
		"YWL/",      // a completed byte above 0x7F in the last group
	};
	for (const char* encoded : bad)
	{
		String text (encoded);
		EXPECT_FALSE (base64Decode (text)) << encoded;
		EXPECT_EQ (narrow (text), encoded);
	}
}

TEST (Base64, DecodingEndsTheTextAtTheFirstZeroByte)
{
	String text ("YQBi");  // 'a', 0, 'b'
	ASSERT_TRUE (base64Decode (text));
	EXPECT_EQ (text.length (), 1);
	EXPECT_EQ (narrow (text), "a");
	String leading ("AGFi");  // 0, 'a', 'b'
	ASSERT_TRUE (base64Decode (leading));
	EXPECT_TRUE (leading.isEmpty ());
}

TEST (Base64, RoundTripsEveryAsciiText)
{
	std::string all;
	for (int c = 1; c < 0x80; c++)
		all += static_cast<char> (c);
	for (size_t n = 1; n <= all.size (); n += 7)
	{
		String text (all.substr (0, n).c_str ());
		ASSERT_TRUE (base64Encode (text));
		EXPECT_EQ (text.length () % 4, 0);
		ASSERT_TRUE (base64Decode (text));
		EXPECT_EQ (narrow (text), all.substr (0, n));
	}
}

} // namespace
