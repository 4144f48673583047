// Value formatting: the texts of sizes, durations, rates and floats, and
// their reading back.

#include "gui/app/uformat.h"

#include "base/fstring.h"
#include "collect/cmtime.h"
#include "gui/os/win/languagesettings.h"
#include "gui/utranslator.h"
#include "gui/utranslatorsaved.h"
#include "../translationfile.h"

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace uformat_test {

namespace {

// Works on a copy because widening changes the string, and the argument is const. Once wide, the
// text can be compared with UTF-16 literals whatever form the formatter left it in.
std::u16string text (const String& s)
{
	String copy (s);
	copy.makeWide ();
	return copy.text16 ();
}

// French unit words and copy word; the table goes back as it was, so that the
// other tests see the English keys.
class TranslatedFormats: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Static, so the file is built once and shared by the tests of this fixture.
		static const std::string file = translationtest::makeFile (
			{{"fr", "Fran\xC3\xA7" "ais"}},
			{{"Bytes", {{"fr", "octets"}}}, {"KB", {{"fr", "Ko"}}}, {"TB", {{"fr", "To"}}},
			 {"Copy{{Noun}}", {{"us", "Copy"}, {"fr", "Copie"}}}, {"seconds", {{"fr", "secondes"}}}},
			true);
		FTranslationTable* table = FTranslationTable::instance ();
		ASSERT_NE (table, nullptr);
		// The old state has to be taken before the next two calls change the language and the
		// entries; otherwise the reset in TearDown would bring back the French table.
		saved.emplace ();
		table->setLanguageAndLoadFile ("fr", nullptr);
		ASSERT_TRUE (table->loadMemory (file.data (), static_cast<int32> (file.size ()), true));
	}
	void TearDown () override { saved.reset (); }

	// Optional, so that saving starts in SetUp and ends in TearDown. If SetUp stops before the
	// emplace, the reset does nothing.
	std::optional<TranslationTableSaved> saved;
};

// A fixed zone and English dates.
class DateFormats: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// Turning a calendar date into seconds and back depends on the local zone, so it is pinned
		// before a test makes a time.
		winposix::testing::setTimeZone ("UTC0");
		LanguageSettings::instance ()->setUILanguageIndex (0);
	}
	void TearDown () override { winposix::testing::setTimeZone (nullptr); }
};

} // namespace

TEST (ValueFormatting, ByteSizesTakeAUnitOnlyAbove1024)
{
	// A unit is used only strictly above its limit: 1024 stays in bytes, 1025 / 1024 = 1.001
	// prints as 1.00 KB, and 1048576 is still 1024.00 KB. Plain bytes are cut, not rounded, so
	// 1023.9 gives 1023. TB is the last step, so 2^51 bytes stay 2048.00 TB.
	struct Case
	{
		double bytes;
		const char16* expected;
	} cases[] = {
		{0, u"0 Bytes"},           {1023.9, u"1023 Bytes"},         {1024, u"1024 Bytes"},
		{1025, u"1.00 KB"},        {1048576, u"1024.00 KB"},        {1572864, u"1.50 MB"},
		{1073741825.0, u"1.00 GB"}, {2251799813685248.0, u"2048.00 TB"},
	};
	for (const Case& c : cases)
	{
		String out;
		EXPECT_EQ (text (formatByteSize (out, c.bytes)), c.expected) << c.bytes;
	}
}

TEST (ValueFormatting, AudioProperties)
{
	String out;
	EXPECT_EQ (text (formatSampleRate (out, 44100.f)), u"44.100 kHz");
	EXPECT_EQ (text (formatChannels (out, 0)), u"0 Channels");
	EXPECT_EQ (text (formatChannels (out, 1)), u"Mono");
	EXPECT_EQ (text (formatChannels (out, 2)), u"Stereo");
	EXPECT_EQ (text (formatChannels (out, 6)), u"6 Channels");
	EXPECT_EQ (text (formatBitDepth (out, 32)), u"32 bit float");
	EXPECT_EQ (text (formatBitDepth (out, 24)), u"24 bit");
	EXPECT_EQ (text (formatBitRate (out, 128000)), u"128 kBit/s");
	// The rate is cut to whole thousands, so 999 gives 0 and not 1.
	EXPECT_EQ (text (formatBitRate (out, 999)), u"0 kBit/s");

	EXPECT_EQ (text (formatValue (out, -5000000000LL, kFormatInteger)), u"-5000000000");
	// Hex shows the low 32 bits only: the 33rd bit of 0x1FFFFFFFF is dropped.
	EXPECT_EQ (text (formatValue (out, 0x1FFFFFFFFLL, kFormatHex)), u"FFFFFFFF");
	// Durations take the coarse form here, so the one second after the hour is lost.
	EXPECT_EQ (text (formatValue (out, 3601, kFormatDuration)), u"1 hour");
	EXPECT_EQ (text (formatValue (out, 2048, kFormatByteSize)), u"2.00 KB");
	// Format 8 writes nothing, so the earlier content of the string comes back.
	out = u"kept";
	EXPECT_EQ (text (formatValue (out, 1, 8)), u"kept");
}

TEST (ValueFormatting, Durations)
{
	struct Verbose
	{
		uint32 seconds;
		const char16* full;
		const char16* coarse;
	} verbose[] = {
		{1, u"1 second", u"1 second"},
		{60, u"60 seconds", u"60 seconds"},
		{61, u"1 minute 1 second", u"1 minute 1 second"},
		{90, u"1 minute 30 seconds", u"1 minute 30 seconds"},
		{3601, u"1 hour 1 second", u"1 hour"},
		{3661, u"1 hour 1 minute 1 second", u"1 hour 1 minute"},
		{86400, u"24 hours", u"24 hours"},
		{90061, u"1 day 1 hour 1 minute 1 second", u"1 day 1 hour"},
		{2 * 86400 + 60, u"2 days 1 minute", u"2 days"},
	};
	// Units again start strictly above their limit: 60 stays "60 seconds" and 86400 stays "24
	// hours". Parts that are zero are left out. The coarse form keeps the largest unit and the one
	// directly below it, so 2 days 1 minute becomes "2 days", as the hours between are zero.
	for (const Verbose& c : verbose)
	{
		String out;
		EXPECT_EQ (text (formatVerboseDuration (out, c.seconds, false)), c.full) << c.seconds;
		EXPECT_EQ (text (formatVerboseDuration (out, c.seconds, true)), c.coarse) << c.seconds;
	}

	struct Clock
	{
		uint32 seconds;
		bool pad;
		int32 unitStyle;
		const char16* expected;
	} clocks[] = {
		{59, false, 2, u"59 seconds"}, {1, false, 2, u"1 second"},      {3600, true, 0, u"01:00:00"},
		{3661, false, 0, u"1:01:01"},  {61, false, 1, u"1:01 m"},       {61, true, 2, u"01:01 minute"},
		{7322, false, 2, u"2:02:02 hours"}, {5, true, 1, u"05 s"},
	};
	// Style 0 adds no unit, 1 a letter and 2 a word. The unit and its plural follow the leading
	// field: 61 is "1:01 minute", 7322 is "2:02:02 hours". Padding affects that leading field
	// only. Unlike the verbose form, the clock changes to hours at exactly 3600.
	for (const Clock& c : clocks)
	{
		String out;
		EXPECT_EQ (text (formatDuration (out, c.seconds, c.pad, c.unitStyle)), c.expected) << c.seconds;
	}
	String out;
	// This form writes the hours even when they are zero; the flag pads them to two digits.
	EXPECT_EQ (text (formatDurationHMS (out, 61, false)), u"0:01:01");
	EXPECT_EQ (text (formatDurationHMS (out, 61, true)), u"00:01:01");

	// Time objects write their durations so.
	CmTime (3601u).toDurationText (out, true);
	EXPECT_EQ (text (out), u"1 hour");
	// 90061 is 86400 + 3600 + 60 + 1, so each part comes out as 1.
	EXPECT_EQ (daysOf (90061), 1u);
	EXPECT_EQ (hoursOfDay (90061), 1u);
	EXPECT_EQ (minutesOfHour (90061), 1u);
	EXPECT_EQ (secondsOfMinute (90061), 1u);
}

TEST (ValueFormatting, Floats)
{
	struct Case
	{
		double value;
		int32 precision;
		const char16* expected;
	} cases[] = {
		{-0.001, 2, u"0.00"}, {1.0, -1, u"1."},     {2.5, -1, u"2.5"},    {2.05, -1, u"2.05"},
		{3.14159, 3, u"3.142"}, {-1.5, 1, u"-1.5"}, {-0.004, 3, u"-0.004"}, {7.0, 0, u"7"},
	};
	// Precision -1 writes the digits the value needs but keeps the point, so 1.0 is "1.", while
	// precision 0 drops the point. A negative value that rounds to zero loses its sign: -0.001
	// with two digits is "0.00", but -0.004 with three stays negative.
	for (const Case& c : cases)
	{
		String out;
		EXPECT_EQ (text (formatFloat (out, c.value, c.precision)), c.expected) << c.value << " " << c.precision;
	}
}

TEST (ValueFormatting, ByteSizesAreReadWithTheUnitAfterTheNumber)
{
	struct Case
	{
		const char16* text;
		int64 expected;
	} cases[] = {
		{u"1.5 MB", 1572864},         {u"2k", 2048},          {u"2K", 2048},
		{u"300", 300},                {u"1,5 mb", 1572864},   {u"1.50 TB", 1649267441664LL},
		{u"Size: 3 GB", 3221225472LL}, {u"1024 Bytes", 1024}, {u"0.5kb", 512},
		{u"7 bytes", 7},              {u"12 xyz", 12},        {u"1 tb", 1099511627776LL},
	};
	// Words before the number are skipped, a comma works as a decimal point, case does not matter
	// and a single k is enough for a unit. An unknown word counts as bytes, so "12 xyz" is 12. 1.5
	// TB is 1.5 * 2^40 = 1649267441664.
	for (const Case& c : cases)
	{
		int64 out = -1;
		EXPECT_TRUE (parseByteSize (ConstString (c.text), out)) << std::u16string (c.text).size ();
		EXPECT_EQ (out, c.expected);
	}
	int64 out = 99;
	EXPECT_FALSE (parseByteSize (ConstString (u"no size"), out));
	EXPECT_FALSE (parseByteSize (ConstString (u""), out));
	// A failed read leaves the result alone, so 99 survives both calls.
	EXPECT_EQ (out, 99);

	// Other formats read an integer wherever it starts.
	EXPECT_TRUE (parseValue (ConstString (u"  42abc"), out, kFormatInteger));
	EXPECT_EQ (out, 42);
	// The minus directly before the digits belongs to the number, even after other letters.
	EXPECT_TRUE (parseValue (ConstString (u"x-7"), out, kFormatBitRate));
	EXPECT_EQ (out, -7);
	EXPECT_FALSE (parseValue (ConstString (u"none"), out, kFormatInteger));
	EXPECT_TRUE (parseValue (ConstString (u"4 KB"), out, kFormatByteSize));
	EXPECT_EQ (out, 4096);
}

TEST_F (TranslatedFormats, UnitWordsAreTranslatedBothWays)
{
	String out;
	EXPECT_EQ (text (formatByteSize (out, 3)), u"3 octets");
	EXPECT_EQ (text (formatByteSize (out, 2048)), u"2.00 Ko");
	int64 size = 0;
	// "octets" holds a T but is no terabyte.
	EXPECT_TRUE (parseByteSize (ConstString (u"3 octets"), size));
	EXPECT_EQ (size, 3);
	EXPECT_TRUE (parseByteSize (ConstString (u"1,5 To"), size));
	EXPECT_EQ (size, 1649267441664LL);
	EXPECT_TRUE (parseByteSize (ConstString (u"2 ko"), size));
	EXPECT_EQ (size, 2048);
	EXPECT_EQ (text (formatVerboseDuration (out, 5, false)), u"5 secondes");

	String name (u"Track");
	appendCopySuffix (name);
	EXPECT_EQ (text (name), u"Track Copie");
	// The suffix is recognised on the second call: a bare copy word gets a 2, and after that the
	// number counts up instead of the word being added again.
	appendCopySuffix (name);
	EXPECT_EQ (text (name), u"Track Copie 2");
	appendCopySuffix (name);
	EXPECT_EQ (text (name), u"Track Copie 3");
}

TEST_F (DateFormats, DateAndTimeTextsRoundTrip)
{
	// The date takes day, month, year, while the English text puts the month first: both mean 1
	// July.
	int64 seconds = CmTime (CmDate (1, 7, 2000), 13, 5, 9).getSeconds ();
	String out;
	EXPECT_EQ (text (formatDateTime (out, seconds)), u"7/1/2000 1:05:09 PM");
	int64 read = 0;
	ASSERT_TRUE (parseDateTime (ConstString (u"7/1/2000 1:05:09 PM"), read));
	EXPECT_EQ (read, seconds);
	// A date without a time reads as midnight.
	ASSERT_TRUE (parseValue (ConstString (u"7/1/2000"), read, kFormatDateTime));
	EXPECT_EQ (read, int64 (CmTime (CmDate (1, 7, 2000), 0, 0, 0).getSeconds ()));
	read = 5;
	EXPECT_FALSE (parseDateTime (ConstString (u"no date"), read));
	EXPECT_EQ (read, 5);

	// A formatted value of format 5 takes any 32-bit number and reads times.
	TRefHolder<UFormatedValue> value (new UFormatedValue (kFormatDateTime, 0, 10), false);
	value->setIntValue (-5);
	EXPECT_EQ (value->getIntValue (), -5);
	value->setIntValue (static_cast<int32> (seconds));
	EXPECT_EQ (text (value->getFormattedText (out)), u"7/1/2000 1:05:09 PM");
	CmTime time;
	EXPECT_TRUE (value->getTime (time));
	EXPECT_EQ (time.getSeconds (), uint32 (seconds));

	TRefHolder<UFormatedValue> size (new UFormatedValue (kFormatByteSize, 0, 1 << 30), false);
	size->setIntValue (2048);
	EXPECT_EQ (text (size->getFormattedText (out)), u"2.00 KB");
	size->toString (out);
	EXPECT_EQ (text (out), u"2048");  // the display text stays the number
	// Only the date format gives a time; a byte size holds a number that is none.
	EXPECT_FALSE (size->getTime (time));
	// A trailing plus adds to the current value: 2048 + 10 = 2058.
	static_cast<IValue*> (size)->setText (u"10+");
	EXPECT_EQ (size->getIntValue (), 2058);
	EXPECT_TRUE (size->isKindOf ("UIntValue"));
	EXPECT_TRUE (size->isA ("UFormatedValue"));
}

} // namespace uformat_test
