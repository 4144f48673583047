/*
 * Checks locale-dependent formatting and reading of dates and times, the DATE conversion, the
 * default languages and the local clock. Most tests walk a table of cases; helpers turn a call's
 * result or its failure into one UTF-8 string, so that successes and errors are compared alike.
 * Clock, time zone and default languages are overridden through testing_, and these settings would
 * outlast a test, so the fixture or the test itself takes them back.
 */
#include <windows.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace testing_ = winposix::testing;

namespace {

// The low ten bits of an LCID name the language and the bits above them the region: 0x0409 is
// language 0x09, English, with region 1, the United States, while 0x0809 is English with region 2,
// the United Kingdom.
constexpr LCID kEnglish = 0x0409;
constexpr LCID kGerman = 0x0407;
constexpr LCID kFrench = 0x040C;
constexpr LCID kJapanese = 0x0411;
constexpr LCID kSpanish = 0x040A;
constexpr LCID kPolish = 0x0415;  // a language without locale data of its own

// Checks nothing, so that tests can build dates such as 31 April or an hour of 24. The weekday
// stays 0, Sunday, whatever the date; a formatter that writes "Saturday" for 1 January 2000 must
// have worked it out from the date.
SYSTEMTIME at (int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
	SYSTEMTIME time {};
	time.wYear = WORD (year);
	time.wMonth = WORD (month);
	time.wDay = WORD (day);
	time.wHour = WORD (hour);
	time.wMinute = WORD (minute);
	time.wSecond = WORD (second);
	return time;
}

// Turns UTF-16 into UTF-8 so that results compare with plain string literals. Each unit is encoded
// by itself, so the text must not contain surrogate pairs. For example ä, 0x00E4, takes the
// two-byte branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x24 gives 0xA4.
std::string narrow (const std::u16string& text)
{
	std::string result;
	for (char16_t c : text)
	{
		if (c < 0x80)
			result += char (c);
		else if (c < 0x800)
		{
			result += char (0xC0 | (c >> 6));
			result += char (0x80 | (c & 0x3F));
		}
		else
		{
			result += char (0xE0 | (c >> 12));
			result += char (0x80 | ((c >> 6) & 0x3F));
			result += char (0x80 | (c & 0x3F));
		}
	}
	return result;
}

// The text of a call, or "<error N>" when it fails.
template <class Function>
std::string formatted (Function function, LCID locale, DWORD flags, const SYSTEMTIME& time,
                       const char16_t* picture = nullptr)
{
	// Serves both GetDateFormatW and GetTimeFormatW, which take the same parameters. A null
	// picture leaves the choice to the locale and the flags.
	char16_t buffer[100];
	int written = function (locale, flags, &time, picture, buffer, 100);
	if (written == 0)
		return "<error " + std::to_string (GetLastError ()) + ">";
	// The count returned includes the terminating null.
	EXPECT_EQ (size_t (written), std::char_traits<char16_t>::length (buffer) + 1);
	return narrow (buffer);
}

// "2000-01-15 13:05:09", or "<error 0x...>".
std::string parsed (const char16_t* text, LCID locale, ULONG flags = 0)
{
	// Far outside the range of a DATE, so a call that reports success without writing a value
	// shows up as "<out of range>" instead of a believable date.
	DATE date = -1e9;
	HRESULT result = VarDateFromStr (text, locale, flags, &date);
	if (result != S_OK)
	{
		char code[32];
		// Cast to unsigned so that a failing HRESULT, which is negative, prints as its eight hex
		// digits.
		snprintf (code, sizeof (code), "<error 0x%08X>", unsigned (result));
		return code;
	}
	SYSTEMTIME time;
	if (!VariantTimeToSystemTime (date, &time))
		return "<out of range>";
	char text8[64];
	snprintf (text8, sizeof (text8), "%04d-%02d-%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
	          time.wMinute, time.wSecond);
	return text8;
}

// Stops the clock at 15 June 2010, 08:00, because text without a year takes the current one and a
// null time formats the current moment. Afterwards it drops each override a test may have set,
// whether or not it did.
class Locales : public ::testing::Test
{
protected:
	void SetUp () override
	{
		SYSTEMTIME now = at (2010, 6, 15, 8, 0, 0);
		testing_::setLocalTime (&now);
	}
	void TearDown () override
	{
		testing_::setLocalTime (nullptr);
		testing_::setUserLocale (0);
		testing_::setUserUILanguage (0);
		testing_::setSystemDefaultLanguage (0);
	}
};

} // namespace

// Flags of 0 without a picture give the short date. Polish, which has no data here, falls back to
// 01/01/2000 instead of failing.
TEST_F (Locales, DatesFollowTheLocalesPictures)
{
	struct Case
	{
		LCID locale;
		DWORD flags;
		SYSTEMTIME date;
		const char* expected;
	} cases[] = {
	    {kEnglish, DATE_SHORTDATE, at (2000, 1, 1), "1/1/2000"},
	    {kEnglish, DATE_LONGDATE, at (2000, 1, 1), "Saturday, January 1, 2000"},
	    {kEnglish, 0, at (2004, 2, 29), "2/29/2004"},
	    {kGerman, DATE_SHORTDATE, at (2000, 1, 1), "01.01.2000"},
	    {kGerman, DATE_LONGDATE, at (2004, 3, 5), "Freitag, 5. März 2004"},
	    {kFrench, DATE_LONGDATE, at (1999, 12, 25), "samedi 25 décembre 1999"},
	    {kJapanese, DATE_SHORTDATE, at (2000, 1, 1), "2000/01/01"},
	    {kJapanese, DATE_LONGDATE, at (2000, 1, 1), "2000年1月1日"},
	    {kSpanish, DATE_LONGDATE, at (2000, 1, 1), "sábado, 1 de enero de 2000"},
	    {kPolish, DATE_SHORTDATE, at (2000, 1, 1), "01/01/2000"},
	    {0x0816, DATE_LONGDATE, at (2000, 1, 3), "segunda-feira, 3 de janeiro de 2000"},
	};
	for (const Case& c : cases)
	{
		// Names the failing row, since each row shares the same assertion.
		SCOPED_TRACE (c.expected);
		EXPECT_EQ (formatted (GetDateFormatW, c.locale, c.flags, c.date), c.expected);
	}
}

TEST_F (Locales, APictureOfTheCallersOwnQuotesItsText)
{
	// Quoted text is copied as it stands, so the letters of 'of' are not read as picture letters,
	// and a doubled quote writes one apostrophe.
	EXPECT_EQ (formatted (GetDateFormatW, kEnglish, 0, at (2000, 1, 9), u"d 'of' MMMM, ''yy (ddd)"),
	           "9 of January, '00 (Sun)");
	// A single y writes the year within the century without a leading zero: 2000 becomes 0.
	EXPECT_EQ (formatted (GetDateFormatW, kEnglish, 0, at (2000, 11, 9), u"dd-MMM-y"), "09-Nov-0");
	// A single t writes only the first letter of AM or PM.
	EXPECT_EQ (formatted (GetTimeFormatW, kEnglish, 0, at (2000, 1, 1, 7, 5, 3), u"hh'h' mm'm' ss's' t"),
	           "07h 05m 03s A");
}

TEST_F (Locales, TheDefaultLocalesAreTheUsersAndTheSystems)
{
	// User and system get different languages, so mixing up the two defaults would show in the
	// text.
	testing_::setUserLocale (kGerman);
	testing_::setSystemDefaultLanguage (LANGID (kFrench));
	EXPECT_EQ (formatted (GetDateFormatW, LOCALE_USER_DEFAULT, DATE_SHORTDATE, at (2000, 1, 1)), "01.01.2000");
	EXPECT_EQ (formatted (GetDateFormatW, LOCALE_SYSTEM_DEFAULT, DATE_LONGDATE, at (2000, 1, 1)),
	           "samedi 1 janvier 2000");
}

// A refused call returns 0 and tells the reason through the last error: an unknown language or an
// impossible date is an invalid parameter, while two pictures at once, or a picture flag beside
// the caller's own picture, are invalid flags. 1900 had no 29 February, as it divides by 100 but
// not by 400.
TEST_F (Locales, DateFormattingRefusesWhatItCannotDo)
{
	char16_t buffer[100];
	SYSTEMTIME date = at (2000, 1, 1);
	struct Case
	{
		const char* what;
		LCID locale;
		DWORD flags;
		SYSTEMTIME date;
		const char16_t* picture;
		DWORD error;
	} cases[] = {
	    {"unknown language", 0x0440, DATE_SHORTDATE, date, nullptr, ERROR_INVALID_PARAMETER},
	    {"31 April", kEnglish, DATE_SHORTDATE, at (2000, 4, 31), nullptr, ERROR_INVALID_PARAMETER},
	    {"29 February 1900", kEnglish, DATE_SHORTDATE, at (1900, 2, 29), nullptr, ERROR_INVALID_PARAMETER},
	    {"month 13", kEnglish, DATE_SHORTDATE, at (2000, 13, 1), nullptr, ERROR_INVALID_PARAMETER},
	    {"day 0", kEnglish, DATE_SHORTDATE, at (2000, 1, 0), nullptr, ERROR_INVALID_PARAMETER},
	    {"both pictures", kEnglish, DATE_SHORTDATE | DATE_LONGDATE, date, nullptr, ERROR_INVALID_FLAGS},
	    {"flags with a picture", kEnglish, DATE_SHORTDATE, date, u"d", ERROR_INVALID_FLAGS},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.what);
		// Cleared for each row, so an error left by the row before cannot pass for this one's.
		SetLastError (0);
		EXPECT_EQ (GetDateFormatW (c.locale, c.flags, &c.date, c.picture, buffer, 100), 0);
		EXPECT_EQ (GetLastError (), c.error);
	}
}

TEST_F (Locales, TheBufferSizeIsAskedOrChecked)
{
	SYSTEMTIME date = at (2000, 1, 1);
	// A size of 0 asks for the length needed: eight characters of "1/1/2000" and the terminating
	// null make 9.
	EXPECT_EQ (GetDateFormatW (kEnglish, DATE_SHORTDATE, &date, nullptr, nullptr, 0), 9);
	char16_t buffer[9];
	buffer[0] = u'x';
	// Eight units would hold the text but not its null, so the call fails instead of cutting the
	// text short.
	EXPECT_EQ (GetDateFormatW (kEnglish, DATE_SHORTDATE, &date, nullptr, buffer, 8), 0);
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_EQ (GetDateFormatW (kEnglish, DATE_SHORTDATE, &date, nullptr, buffer, 9), 9);
	EXPECT_EQ (narrow (buffer), "1/1/2000");
	EXPECT_EQ (GetTimeFormatW (kEnglish, 0, &date, nullptr, nullptr, 0), 12);  // "12:00:00 AM"
}

TEST_F (Locales, NullFormatsTheLocalClock)
{
	char16_t buffer[100];
	// The null time stands for the clock, which the fixture has stopped.
	ASSERT_GT (GetDateFormatW (kGerman, DATE_SHORTDATE, nullptr, nullptr, buffer, 100), 0);
	EXPECT_EQ (narrow (buffer), "15.06.2010");
	ASSERT_GT (GetTimeFormatW (kGerman, 0, nullptr, nullptr, buffer, 100), 0);
	EXPECT_EQ (narrow (buffer), "08:00:00");
}

// Leaving out seconds or minutes also drops the separator before them but keeps the AM or PM mark.
// On the twelve-hour clock both hour 0 and hour 12 are written as 12.
TEST_F (Locales, TimesFollowTheLocalesPictureAndLeaveOutWhatTheFlagsSay)
{
	struct Case
	{
		LCID locale;
		DWORD flags;
		SYSTEMTIME time;
		const char* expected;
	} cases[] = {
	    {kEnglish, 0, at (2000, 1, 1, 13, 5, 9), "1:05:09 PM"},
	    {kEnglish, TIME_NOSECONDS, at (2000, 1, 1, 13, 5, 9), "1:05 PM"},
	    {kEnglish, TIME_NOMINUTESORSECONDS, at (2000, 1, 1, 13, 5, 9), "1 PM"},
	    {kEnglish, 0, at (2000, 1, 1, 0, 0, 0), "12:00:00 AM"},
	    {kEnglish, 0, at (2000, 1, 1, 12, 30, 0), "12:30:00 PM"},
	    {kGerman, 0, at (2000, 1, 1, 7, 5, 9), "07:05:09"},
	    {kGerman, TIME_NOSECONDS, at (2000, 1, 1, 7, 5, 9), "07:05"},
	    {kJapanese, TIME_NOSECONDS, at (2000, 1, 1, 7, 5, 9), "7:05"},
	    {kSpanish, 0, at (2000, 1, 1, 23, 59, 59), "23:59:59"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.expected);
		EXPECT_EQ (formatted (GetTimeFormatW, c.locale, c.flags, c.time), c.expected);
	}
	// Hours end at 23, so 24 is an invalid parameter, error 87.
	EXPECT_EQ (formatted (GetTimeFormatW, kEnglish, 0, at (2000, 1, 1, 24, 0, 0)), "<error 87>");
	// 0x10 is no time flag and gives ERROR_INVALID_FLAGS, 1004.
	EXPECT_EQ (formatted (GetTimeFormatW, kEnglish, 0x10, at (2000, 1, 1, 1, 0, 0)), "<error 1004>");
}

// Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s. A missing year comes from
// the stopped clock, 2010, and a month with only a year means its first day, but a lone number or
// month name is refused. Day and month are not swapped to rescue a date: 13/1/2000 fails in
// English. Unreadable text gives a type mismatch, 0x80020005, and an unknown language an invalid
// argument, 0x80070057.
TEST_F (Locales, DatesAreReadInTheLocalesOrderAndNames)
{
	struct Case
	{
		const char16_t* text;
		LCID locale;
		const char* expected;
	} cases[] = {
	    {u"1/15/2000", kEnglish, "2000-01-15 00:00:00"},
	    {u"  1-15-2000 ", kEnglish, "2000-01-15 00:00:00"},
	    {u"January 15, 2000", kEnglish, "2000-01-15 00:00:00"},
	    {u"Saturday, January 1, 2000", kEnglish, "2000-01-01 00:00:00"},
	    {u"15 jan 2000", kEnglish, "2000-01-15 00:00:00"},
	    {u"2000-01-15", kEnglish, "2000-01-15 00:00:00"},
	    {u"1/15/99", kEnglish, "1999-01-15 00:00:00"},
	    {u"1/15/29", kEnglish, "2029-01-15 00:00:00"},
	    {u"1/15/30", kEnglish, "1930-01-15 00:00:00"},
	    {u"2/29/2004", kEnglish, "2004-02-29 00:00:00"},
	    {u"1/15", kEnglish, "2010-01-15 00:00:00"},
	    {u"March 2004", kEnglish, "2004-03-01 00:00:00"},
	    {u"15.01.2000", kGerman, "2000-01-15 00:00:00"},
	    {u"Samstag, 1. Januar 2000", kGerman, "2000-01-01 00:00:00"},
	    {u"5. März 2004", kGerman, "2004-03-05 00:00:00"},
	    {u"15.01.", kGerman, "2010-01-15 00:00:00"},
	    {u"samedi 1 janvier 2000", kFrench, "2000-01-01 00:00:00"},
	    {u"1 févr. 2000", kFrench, "2000-02-01 00:00:00"},
	    {u"2000/01/15", kJapanese, "2000-01-15 00:00:00"},
	    {u"2000年1月15日", kJapanese, "2000-01-15 00:00:00"},
	    {u"1/15", kJapanese, "2010-01-15 00:00:00"},
	    {u"13/1/2000", kEnglish, "<error 0x80020005>"},
	    {u"2/29/2005", kEnglish, "<error 0x80020005>"},
	    {u"1/15/2000/3", kEnglish, "<error 0x80020005>"},
	    {u"15", kEnglish, "<error 0x80020005>"},
	    {u"hello", kEnglish, "<error 0x80020005>"},
	    {u"", kEnglish, "<error 0x80020005>"},
	    {u"January", kEnglish, "<error 0x80020005>"},
	    {u"1/1/2000", 0x0440, "<error 0x80070057>"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (narrow (c.text));
		EXPECT_EQ (parsed (c.text, c.locale), c.expected);
	}
}

// A time alone lands on 30 December 1899, day 0 of a DATE. The flags keep only one half of a text
// that has both: VAR_DATEVALUEONLY leaves midnight, VAR_TIMEVALUEONLY leaves day 0. An hour of 13
// contradicts a PM mark and is refused.
TEST_F (Locales, TimesAreReadAloneOrWithADate)
{
	struct Case
	{
		const char16_t* text;
		LCID locale;
		ULONG flags;
		const char* expected;
	} cases[] = {
	    {u"1:05:09 PM", kEnglish, 0, "1899-12-30 13:05:09"},
	    {u"13:05", kEnglish, 0, "1899-12-30 13:05:00"},
	    {u"12:30 AM", kEnglish, 0, "1899-12-30 00:30:00"},
	    {u"3 pm", kEnglish, 0, "1899-12-30 15:00:00"},
	    {u"13:05:09", kGerman, 0, "1899-12-30 13:05:09"},
	    {u"1/15/2000 1:05 PM", kEnglish, 0, "2000-01-15 13:05:00"},
	    {u"15.01.2000 13:05:09", kGerman, 0, "2000-01-15 13:05:09"},
	    {u"1/15/2000 1:05 PM", kEnglish, VAR_DATEVALUEONLY, "2000-01-15 00:00:00"},
	    {u"1/15/2000 1:05 PM", kEnglish, VAR_TIMEVALUEONLY, "1899-12-30 13:05:00"},
	    {u"25:00", kEnglish, 0, "<error 0x80020005>"},
	    {u"13:05 PM", kEnglish, 0, "<error 0x80020005>"},
	    {u"1:2:3:4", kEnglish, 0, "<error 0x80020005>"},
	    {u"1:05 2:05", kEnglish, 0, "<error 0x80020005>"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (narrow (c.text));
		EXPECT_EQ (parsed (c.text, c.locale, c.flags), c.expected);
	}
}

// Ties formatter and parser together: each long or short date one writes must be readable by the
// other. 1901 guards the short pictures, since a year written as 01 would read back as 2001.
TEST_F (Locales, WhatIsFormattedReadsBackInEveryLocale)
{
	const LCID locales[] = {0x007F, kEnglish, kGerman, kFrench, kJapanese, kSpanish, 0x0410, 0x0413, 0x0416, kPolish};
	const SYSTEMTIME dates[] = {at (2000, 1, 1), at (1999, 12, 31), at (2004, 2, 29), at (1901, 8, 17),
	                            at (2037, 5, 3)};
	for (LCID locale : locales)
		for (const SYSTEMTIME& date : dates)
			for (DWORD flags : {DWORD (DATE_SHORTDATE), DWORD (DATE_LONGDATE)})
			{
				char16_t text[100];
				ASSERT_GT (GetDateFormatW (locale, flags, &date, nullptr, text, 100), 0);
				SCOPED_TRACE (narrow (text));
				DATE value = 0;
				ASSERT_EQ (VarDateFromStr (text, locale, VAR_DATEVALUEONLY, &value), S_OK);
				SYSTEMTIME back;
				ASSERT_TRUE (VariantTimeToSystemTime (value, &back));
				// The weekday is left out of the comparison because at() leaves it 0 in the source
				// dates.
				EXPECT_EQ (back.wYear, date.wYear);
				EXPECT_EQ (back.wMonth, date.wMonth);
				EXPECT_EQ (back.wDay, date.wDay);
			}
}

// The whole part counts days from 30 December 1899 and the fraction is the time of day. Below zero
// the fraction still runs forward from midnight: -1.25 is the day before, 29 December, at 06:00.
// Times round to the nearest second, so 36526.999999, less than a tenth of a second before
// midnight, becomes 2 January. In the mixed case 49509 seconds are 13 x 3600 + 45 x 60 + 9.
TEST (VariantTimeToSystemTime, CountsDaysFromTheLastDaysOf1899)
{
	struct Case
	{
		DATE date;
		int year, month, day, weekday, hour, minute, second;
	} cases[] = {
	    {0.0, 1899, 12, 30, 6, 0, 0, 0},
	    {36526.0, 2000, 1, 1, 6, 0, 0, 0},
	    {2.5, 1900, 1, 1, 1, 12, 0, 0},
	    {-1.25, 1899, 12, 29, 5, 6, 0, 0},
	    {36526.999999, 2000, 1, 2, 0, 0, 0, 0},
	    {36526.0 + 49509.0 / 86400.0, 2000, 1, 1, 6, 13, 45, 9},
	    {-657434.0, 100, 1, 1, 5, 0, 0, 0},
	    {2958465.0, 9999, 12, 31, 5, 0, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.date);
		SYSTEMTIME time;
		ASSERT_TRUE (VariantTimeToSystemTime (c.date, &time));
		EXPECT_EQ (time.wYear, c.year);
		EXPECT_EQ (time.wMonth, c.month);
		EXPECT_EQ (time.wDay, c.day);
		EXPECT_EQ (time.wDayOfWeek, c.weekday);
		EXPECT_EQ (time.wHour, c.hour);
		EXPECT_EQ (time.wMinute, c.minute);
		EXPECT_EQ (time.wSecond, c.second);
	}
	SYSTEMTIME time;
	// One day past either end of the range, the years 100 to 9999, fails, and so does a value that
	// is not a number.
	EXPECT_FALSE (VariantTimeToSystemTime (2958466.0, &time));
	EXPECT_FALSE (VariantTimeToSystemTime (-657435.0, &time));
	EXPECT_FALSE (VariantTimeToSystemTime (NAN, &time));
}

TEST_F (Locales, LanguagesComeFromTheEnvironmentUnlessATestSetsThem)
{
	const char* saved[3] = {getenv ("LC_ALL"), getenv ("LC_MESSAGES"), getenv ("LANG")};
	// Changing the environment may invalidate the pointers from getenv, so the values are copied;
	// saved then only tells which variables were set.
	std::string keep[3];
	for (int i = 0; i < 3; i++)
		keep[i] = saved[i] ? saved[i] : "";
	// Both variables outrank LANG and would hide the names set in the loop below.
	unsetenv ("LC_ALL");
	unsetenv ("LC_MESSAGES");

	// The encoding after the dot does not matter. C, POSIX and an unknown name all end up as US
	// English, 0x0409.
	struct Case
	{
		const char* name;
		LANGID language;
	} cases[] = {
	    {"de_DE.UTF-8", 0x0407}, {"pt_BR.UTF-8", 0x0416}, {"pt_PT", 0x0816}, {"sr_RS@latin", 0x081A},
	    {"ja_JP.eucJP", 0x0411}, {"C", 0x0409},           {"POSIX", 0x0409}, {"xx_YY", 0x0409},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		setenv ("LANG", c.name, 1);
		EXPECT_EQ (GetUserDefaultUILanguage (), c.language);
		EXPECT_EQ (GetSystemDefaultLangID (), c.language);
		EXPECT_EQ (GetUserDefaultLCID (), LCID (c.language));
	}
	setenv ("LANG", "de_DE.UTF-8", 1);
	// LC_MESSAGES changes only the language of the user interface; the system language still
	// follows LANG.
	setenv ("LC_MESSAGES", "fr_FR.UTF-8", 1);
	EXPECT_EQ (GetUserDefaultUILanguage (), 0x040C);
	EXPECT_EQ (GetSystemDefaultLangID (), 0x0407);
	// LC_ALL outranks both other variables.
	setenv ("LC_ALL", "it_IT.UTF-8", 1);
	EXPECT_EQ (GetUserDefaultUILanguage (), 0x0410);
	EXPECT_EQ (GetUserDefaultLCID (), LCID (0x0410));

	// Values set by a test win over the environment, where LC_ALL still says Italian. Three
	// different languages show that each call reads its own setting.
	testing_::setUserUILanguage (0x0411);
	testing_::setSystemDefaultLanguage (0x041A);
	testing_::setUserLocale (0x0413);
	EXPECT_EQ (GetUserDefaultUILanguage (), 0x0411);
	EXPECT_EQ (GetSystemDefaultLangID (), 0x041A);
	EXPECT_EQ (GetUserDefaultLCID (), LCID (0x0413));

	const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
	// A variable that was not set is removed again, not left empty. The checks above are all
	// EXPECT, so a failing one does not skip this step.
	for (int i = 0; i < 3; i++)
	{
		if (saved[i])
			setenv (names[i], keep[i].c_str (), 1);
		else
			unsetenv (names[i]);
	}
}

// '1' stands for US units and '0' for metric. The region decides and not the language: British
// English, 0x0809, is metric.
TEST_F (Locales, OnlyTheUnitedStatesMeasureInUSUnits)
{
	char16_t value[2];
	struct Case
	{
		LCID locale;
		char16_t expected;
	} cases[] = {{kEnglish, u'1'}, {0x0809, u'0'}, {kGerman, u'0'}, {kJapanese, u'0'}, {kPolish, u'0'}};
	for (const Case& c : cases)
	{
		// Two units are needed, one for the digit and one for the null, so the size of 1 tried
		// further down is too small.
		ASSERT_EQ (GetLocaleInfoW (c.locale, LOCALE_IMEASURE, value, 2), 2);
		EXPECT_EQ (value[0], c.expected);
		EXPECT_EQ (value[1], 0);
	}
	testing_::setUserLocale (kEnglish);
	ASSERT_EQ (GetLocaleInfoW (LOCALE_USER_DEFAULT, LOCALE_IMEASURE, value, 2), 2);
	EXPECT_EQ (value[0], u'1');
	EXPECT_EQ (GetLocaleInfoW (kEnglish, LOCALE_IMEASURE, nullptr, 0), 2);
	EXPECT_EQ (GetLocaleInfoW (kEnglish, LOCALE_IMEASURE, value, 1), 0);
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_EQ (GetLocaleInfoW (kEnglish, 0x1F, value, 2), 0);
	EXPECT_EQ (GetLastError (), DWORD (ERROR_INVALID_FLAGS));
}

// Runs without the fixture, so it must take back the clock and the zone itself.
TEST (GetLocalTime, ReadsTheClockInTheZoneOrWhatATestSets)
{
	SYSTEMTIME fixed = at (2000, 1, 1, 13, 45, 9);
	fixed.wDayOfWeek = 3;  // wrong on purpose: the weekday comes from the date
	testing_::setLocalTime (&fixed);
	SYSTEMTIME time;
	GetLocalTime (&time);
	EXPECT_EQ (time.wYear, 2000);
	EXPECT_EQ (time.wDayOfWeek, 6);
	EXPECT_EQ (time.wHour, 13);
	EXPECT_EQ (time.wSecond, 9);
	testing_::setLocalTime (nullptr);

	// Nine hours apart, taken within one second of the C library's own clock.
	for (const char* zone : {"UTC0", "JST-9"})
	{
		// Such zone strings count hours west of Greenwich, so JST-9 lies nine hours ahead of UTC.
		testing_::setTimeZone (zone);
		for (int attempt = 0; attempt < 5; attempt++)
		{
			time_t before = ::time (nullptr);
			GetLocalTime (&time);
			// If the second changed during the call, it is unclear which one GetLocalTime saw, so
			// the attempt is repeated.
			if (::time (nullptr) != before)
				continue;
			// Shifting the time by hand and splitting it as UTC keeps the expected value
			// independent of the zone setting under test.
			time_t shifted = before + (zone[0] == 'J' ? 9 * 3600 : 0);
			tm expected {};
			gmtime_r (&shifted, &expected);
			EXPECT_EQ (time.wYear, expected.tm_year + 1900);
			EXPECT_EQ (time.wDay, expected.tm_mday);
			EXPECT_EQ (time.wHour, expected.tm_hour);
			EXPECT_EQ (time.wMinute, expected.tm_min);
			EXPECT_EQ (time.wSecond, expected.tm_sec);
			break;
		}
	}
	testing_::setTimeZone ("EST5EDT");
	// The zone must reach the C library's own globals as well: five hours west are 5 x 3600 =
	// 18000 seconds, and EDT names a daylight time.
	EXPECT_EQ (timezone, 18000);
	EXPECT_NE (daylight, 0);
	testing_::setTimeZone (nullptr);
}
