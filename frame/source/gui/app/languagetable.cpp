/*
 * Answers questions about user-interface languages from one constant table, whose positions are
 * the language numbers that callers pass around. The lookups by number check the range first,
 * while the searches walk the table from the front and fall back to 0, so a result of 0 means
 * either English or no match. The double-byte tests compare the number with three fixed positions
 * and do not read the table.
 */
#include "gui/app/languagetable.h"

#include "base/widelit.h"

#include <cstring>

namespace {

struct Language
{
	const char8* code;
	uint16 primaryId;
	const char8* name;
};

// The order is part of the contract: moving a row renumbers languages and breaks the three
// position constants below. Where two rows share an identifier, the earlier one wins the search,
// so "pt" at 21 hides "bp" at 49 for 0x16.
constexpr Language kLanguages[kLanguageCount] = {
	{"us", 0x09, "English"},    {"de", 0x07, "German"},     {"fr", 0x0C, "French"},     {"jp", 0x11, "Japanese"},
	{"es", 0x0A, "Spanish"},    {"it", 0x10, "Italian"},    {"ar", 0x01, "Arabic"},     {"bg", 0x02, "Bulgarian"},
	{"ca", 0x03, "Catalan"},    {"zh", 0x04, "Chinese"},    {"cs", 0x05, "Czech"},      {"da", 0x06, "Danish"},
	{"el", 0x08, "Greek"},      {"fi", 0x0B, "Finnish"},    {"he", 0x0D, "Hebrew"},     {"hu", 0x0E, "Hungarian"},
	{"is", 0x0F, "Icelandic"},  {"ko", 0x12, "Korean"},     {"nl", 0x13, "Dutch"},      {"no", 0x14, "Norwegian"},
	{"pl", 0x15, "Polish"},     {"pt", 0x16, "Portuguese"}, {"ro", 0x18, "Romanian"},   {"ru", 0x19, "Russian"},
	{"hr", 0x1A, "Croatian"},   {"sr", 0x1A, "Serbian"},    {"sk", 0x1B, "Slovak"},     {"sq", 0x1C, "Albanian"},
	{"sv", 0x1D, "Swedish"},    {"th", 0x1E, "Thai"},       {"tr", 0x1F, "Turkish"},    {"ur", 0x20, "Urdu"},
	{"id", 0x21, "Indonesian"}, {"uk", 0x22, "Ukrainian"},  {"be", 0x23, "Belarusian"}, {"sl", 0x24, "Slovenian"},
	{"et", 0x25, "Estonian"},   {"lv", 0x26, "Latvian"},    {"lt", 0x27, "Lithuanian"}, {"fa", 0x29, "Farsi"},
	{"vi", 0x2A, "Vietnamese"}, {"hy", 0x2B, "Armenian"},   {"az", 0x2C, "Azeri"},      {"eu", 0x2D, "Basque"},
	{"mk", 0x2F, "Macedonian"}, {"af", 0x36, "Afrikaans"},  {"fo", 0x38, "Faeroese"},   {"hi", 0x39, "Hindi"},
	{"ms", 0x3E, "Malay"},      {"bp", 0x16, "Brazilian Portuguese"},
};

// Positions in kLanguages, counted from 0: "us", "de" and "fr" come before "jp", hence 3.
constexpr int32 kJapanese = 3;
constexpr int32 kChinese = 9;
constexpr int32 kKorean = 17;

bool isTableIndex (int32 index)
{
	return index >= 0 && index < kLanguageCount;
}

// Stops at the first difference or at the end of a. The texts are equal only if both have ended
// there, so a mere prefix such as "Pol" does not match "Polish". Neither pointer may be null.
bool sameEnglishName (const char16* a, const char16* b)
{
	while (*a && *a == *b)
	{
		a++;
		b++;
	}
	return *a == *b;
}

} // namespace

const char8* getLanguageCode (int32 index)
{
	return isTableIndex (index) ? kLanguages[index].code : nullptr;
}

int32 findLanguageByCode (const char8* code)
{
	if (!code)
		return 0;
	for (int32 index = 0; index < kLanguageCount; index++)
		if (strcmp (kLanguages[index].code, code) == 0)
			return index;
	return 0;
}

const char16* getLanguageName (int32 index)
{
	// The wide copy is made on the first request and kept by the literal cache.
	return isTableIndex (index) ? WideLiteralTable::instance ().getString (kLanguages[index].name) : nullptr;
}

int32 findLanguageByName (const char16* name)
{
	if (!name)
		return 0;
	for (int32 index = 0; index < kLanguageCount; index++)
		if (sameEnglishName (getLanguageName (index), name))
			return index;
	return 0;
}

uint16 getLanguageId (int32 index)
{
	// No row has the identifier 0, so 0 here can only mean an index outside the table.
	return isTableIndex (index) ? kLanguages[index].primaryId : 0;
}

int32 findLanguageById (uint16 primaryId)
{
	for (int32 index = 0; index < kLanguageCount; index++)
		if (kLanguages[index].primaryId == primaryId)
			return index;
	return 0;
}

bool isDoubleByteLanguage (int32 index)
{
	return index == kJapanese || index == kChinese || index == kKorean;
}

bool isLeadByte (int32 index, uint8 byte)
{
	switch (index)
	{
		case kJapanese:
			// Two separate ranges, because the bytes 0xA0 to 0xDF between them do not start a
			// pair: 0xB1 is a character by itself, 0x83 needs a second byte.
			return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
		case kChinese:
			return byte >= 0x81 && byte <= 0xFC;
		case kKorean:
			return byte >= 0x81 && byte <= 0xBF;
		default:
			return false;
	}
}
