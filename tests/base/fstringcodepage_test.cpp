// One-character matches in narrow texts under the system code pages a
// Windows can be set to, the stand-in told which one is in force.

#include "base/fstring.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

namespace {

class SystemCodePage: public ::testing::Test
{
protected:
	void TearDown () override { winposix::testing::setSystemCodePage (0); }
};

} // namespace

TEST_F (SystemCodePage, NarrowTextsMatchTheCharactersTheirCodePageHasAsOneByte)
{
	struct
	{
		UINT codePage;
		const char* narrow;
		char16 wanted;
		int32 found;  // -1: no match
	} cases[] = {
	    // UTF-8: ASCII is one byte, anything else several, so none of it
	    // matches a single byte (the conversion cannot tell a default it used).
	    {65001, "a=b", u'=', 1},
	    {65001, "caf\xC3\xA9", u'\u00E9', -1},
	    {65001, "caf\xC3\xA9", u'\u00C3', -1},
	    {1252, "caf\xE9", u'\u00E9', 3},
	    {1252, "A", u'\u0100', -1},
	    // Code page 932: a half-width katakana is one byte, a full-width one two.
	    {932, "x\xB1", u'\uFF71', 1},
	    {932, "x\x83\x41", u'\u30A2', -1},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (testing::Message () << c.codePage << " " << c.narrow);
		ASSERT_TRUE (winposix::testing::setSystemCodePage (c.codePage));
		ASSERT_EQ (GetACP (), c.codePage);
		ConstString text (c.narrow);
		EXPECT_EQ (text.findNext (0, c.wanted), c.found);
		EXPECT_EQ (text.findPrev (-1, c.wanted), c.found);
		if (c.found >= 0)
			EXPECT_TRUE (text.matchesChar (static_cast<uint32> (c.found), c.wanted));
	}
}

TEST_F (SystemCodePage, UnderUtf8NamesNarrowExactlyToUtf8)
{
	ASSERT_TRUE (winposix::testing::setSystemCodePage (65001));
	String name (u"\u0416 \u65E5 \U0001F3B5");
	ASSERT_TRUE (name.makeNarrowExact ());
	EXPECT_STREQ (name.text8 (), "\xD0\x96 \xE6\x97\xA5 \xF0\x9F\x8E\xB5");
	// A byte from 0x80 alone is no character in UTF-8, not even the
	// replacement character.
	EXPECT_EQ (ConstString (u"x\uFFFD").findNext (0, '\xE9'), -1);
}
