#pragma once
// The locale data of the stand-in and the calendar arithmetic shared by the
// date and time functions.

#include "winposix/winlocale.h"

#include <cstdint>

namespace winposix {

// What a locale knows of dates and times. Names run from Sunday and January.
struct LocaleData
{
	WORD primaryLanguage;
	const char16_t* shortDate;
	const char16_t* longDate;
	const char16_t* time;
	const char16_t* am;
	const char16_t* pm;
	const char16_t* days[7];
	const char16_t* shortDays[7];
	const char16_t* months[12];
	const char16_t* shortMonths[12];
	bool metric;
};

// The data of a locale identifier, the default identifiers resolved; null for a
// language the stand-in does not know. Known languages without data of their
// own use the invariant locale's data.
const LocaleData* findLocale (LCID locale);

// Whether GetLocalTime answers a time a test has set; then writes it.
bool testLocalTime (SYSTEMTIME& time);

namespace calendar {

bool isLeapYear (int64_t year);
int daysInMonth (int month, int64_t year);  // 0 for a month outside 1 to 12
// Days since 1 January 1970 of a date of the proleptic Gregorian calendar, and back.
int64_t daysFromCivil (int64_t year, int month, int day);
void civilFromDays (int64_t days, int64_t& year, int& month, int& day);
// 0 Sunday to 6 Saturday.
int weekday (int64_t days);

// Day 0 of the automation date values: 30 December 1899.
constexpr int64_t kDateEpoch = -25569;

} // namespace calendar

} // namespace winposix
