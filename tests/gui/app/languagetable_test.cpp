/*
 * Tests the table of languages, which is addressed by index: from an index come the code, the
 * name, the identifier and the lead bytes, and three lookups lead back from a code, name or
 * identifier to an index. The two directions fail in different ways: a lookup without a match
 * answers 0, the English entry, while an index outside the table gives null, 0 or false. Loops
 * over the whole table are joined by fixed samples, so the sampled entries must keep their
 * indexes.
 */
#include "gui/app/languagetable.h"

#include <gtest/gtest.h>

#include <string>

// Going there and back only works while no code or name occurs twice, since a lookup answers the
// first match.
TEST (LanguageTable, EveryEntryIsFoundByItsCodeAndName)
{
	for (int32 index = 0; index < kLanguageCount; index++)
	{
		SCOPED_TRACE (index);
		ASSERT_NE (getLanguageCode (index), nullptr);
		EXPECT_EQ (std::string (getLanguageCode (index)).size (), 2u);
		EXPECT_EQ (findLanguageByCode (getLanguageCode (index)), index);
		ASSERT_NE (getLanguageName (index), nullptr);
		EXPECT_EQ (findLanguageByName (getLanguageName (index)), index);
	}
	struct Case
	{
		int32 index;
		const char8* code;
		const char16* name;
		uint16 id;
	} cases[] = {
	    {0, "us", u"English", 0x09},       {3, "jp", u"Japanese", 0x11},  {9, "zh", u"Chinese", 0x04},
	    {39, "fa", u"Farsi", 0x29},        {46, "fo", u"Faeroese", 0x38}, {48, "ms", u"Malay", 0x3E},
	    {49, "bp", u"Brazilian Portuguese", 0x16},
	};
	for (const Case& c : cases)
	{
		EXPECT_STREQ (getLanguageCode (c.index), c.code);
		EXPECT_EQ (std::u16string (getLanguageName (c.index)), c.name);
		EXPECT_EQ (getLanguageId (c.index), c.id);
	}
	EXPECT_EQ (getLanguageName (1), getLanguageName (1));  // made once
}

TEST (LanguageTable, LookupsAnswerTheFirstMatchOrEnglish)
{
	EXPECT_EQ (findLanguageByCode ("JP"), 0);
	EXPECT_EQ (findLanguageByCode ("xx"), 0);
	EXPECT_EQ (findLanguageByCode (""), 0);
	EXPECT_EQ (findLanguageByCode ("jp "), 0);
	EXPECT_EQ (findLanguageByCode (nullptr), 0);
	EXPECT_EQ (findLanguageByCode ("bp"), 49);

	EXPECT_EQ (findLanguageByName (u"german"), 0);
	EXPECT_EQ (findLanguageByName (u"German"), 1);
	EXPECT_EQ (findLanguageByName (u"Brazilian"), 0);
	EXPECT_EQ (findLanguageByName (nullptr), 0);

	// Two pairs share an identifier; the earlier entry answers.
	EXPECT_EQ (findLanguageById (22), 21);
	EXPECT_EQ (findLanguageById (26), 24);
	EXPECT_EQ (findLanguageById (0x40), 0);
	EXPECT_EQ (findLanguageById (0x07), 1);
	for (int32 index = 0; index < kLanguageCount; index++)
	{
		// Index 25 shares 26 with index 24, and index 49 shares 22 (0x16) with index 21, so these
		// two come back as the earlier index.
		int32 first = index == 25 ? 24 : index == 49 ? 21 : index;
		EXPECT_EQ (findLanguageById (getLanguageId (index)), first) << index;
	}
}

TEST (LanguageTable, JapaneseChineseAndKoreanHaveLeadBytes)
{
	for (int32 index = 0; index < kLanguageCount; index++)
	{
		bool doubleByte = index == 3 || index == 9 || index == 17;
		EXPECT_EQ (isDoubleByteLanguage (index), doubleByte) << index;
		int leadBytes = 0;
		for (int byte = 0; byte < 256; byte++)
			leadBytes += isLeadByte (index, uint8 (byte)) ? 1 : 0;
		// Japanese has 0x81 to 0x9F, 31 bytes, and 0xE0 to 0xFC, 29 bytes, together 60; Chinese
		// has 0x81 to 0xFC, 124; Korean has 0x81 to 0xBF, 63.
		EXPECT_EQ (leadBytes, index == 3 ? 60 : index == 9 ? 124 : index == 17 ? 63 : 0) << index;
	}
	struct Case
	{
		int32 index;
		uint8 byte;
		bool lead;
	} cases[] = {
	    {3, 0x80, false}, {3, 0x81, true},  {3, 0x9F, true},  {3, 0xA0, false}, {3, 0xDF, false},
	    {3, 0xE0, true},  {3, 0xFC, true},  {3, 0xFD, false}, {9, 0x80, false}, {9, 0x81, true},
	    {9, 0xFC, true},  {9, 0xFD, false}, {17, 0x81, true}, {17, 0xBF, true}, {17, 0xC0, false},
	    {0, 0x81, false},
	};
	for (const Case& c : cases)
		EXPECT_EQ (isLeadByte (c.index, c.byte), c.lead) << c.index << " " << int (c.byte);
}

// Index 49 is the last entry, so 50 is the first one beyond. 0x81 is a lead byte in all three
// double-byte languages, so the false here comes from the index.
TEST (LanguageTable, IndexesOutsideTheTableAnswerNothing)
{
	for (int32 index : {-1, 50, 1000})
	{
		EXPECT_EQ (getLanguageCode (index), nullptr);
		EXPECT_EQ (getLanguageName (index), nullptr);
		EXPECT_EQ (getLanguageId (index), 0);
		EXPECT_FALSE (isDoubleByteLanguage (index));
		EXPECT_FALSE (isLeadByte (index, 0x81));
	}
}
