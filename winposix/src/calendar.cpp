// The calendar: the local wall clock, the time zone tests may set, and the
// calendar fields of automation date values.

#include "locale.h"

#include "windows.h"
#include "winposix/testing.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

namespace winposix {
namespace {

std::mutex testTimeLock;
std::optional<SYSTEMTIME> testTime;

std::mutex zoneLock;
bool zoneSaved = false;
std::optional<std::string> startZone;  // TZ as the process found it, or none

} // namespace

bool testLocalTime (SYSTEMTIME& time)
{
	std::lock_guard<std::mutex> guard (testTimeLock);
	if (!testTime)
		return false;
	time = *testTime;
	return true;
}

namespace calendar {

bool isLeapYear (int64_t year)
{
	return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth (int month, int64_t year)
{
	static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	if (month < 1 || month > 12)
		return 0;
	return kLengths[month - 1] + (month == 2 && isLeapYear (year) ? 1 : 0);
}

// Counted in eras of 400 years that start on 1 March, so that the leap day
// ends its year: 1 March 2000 is day 0 of era 5.
int64_t daysFromCivil (int64_t year, int month, int day)
{
	year -= month <= 2 ? 1 : 0;
	int64_t era = (year >= 0 ? year : year - 399) / 400;
	int64_t yearOfEra = year - era * 400;
	int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
	int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
	return era * 146097 + dayOfEra - 719468;
}

void civilFromDays (int64_t days, int64_t& year, int& month, int& day)
{
	days += 719468;
	int64_t era = (days >= 0 ? days : days - 146096) / 146097;
	int64_t dayOfEra = days - era * 146097;
	int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
	int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
	int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 is March
	day = static_cast<int> (dayOfYear - (153 * monthIndex + 2) / 5 + 1);
	month = static_cast<int> (monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
	year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

int weekday (int64_t days)
{
	// 1 January 1970 was a Thursday.
	int64_t w = (days + 4) % 7;
	return static_cast<int> (w < 0 ? w + 7 : w);
}

} // namespace calendar

} // namespace winposix

void GetLocalTime (LPSYSTEMTIME time)
{
	if (!time)
		return;
	if (winposix::testLocalTime (*time))
		return;
	timespec now;
	clock_gettime (CLOCK_REALTIME, &now);
	tm local {};
	localtime_r (&now.tv_sec, &local);
	time->wYear = static_cast<WORD> (local.tm_year + 1900);
	time->wMonth = static_cast<WORD> (local.tm_mon + 1);
	time->wDayOfWeek = static_cast<WORD> (local.tm_wday);
	time->wDay = static_cast<WORD> (local.tm_mday);
	time->wHour = static_cast<WORD> (local.tm_hour);
	time->wMinute = static_cast<WORD> (local.tm_min);
	time->wSecond = static_cast<WORD> (local.tm_sec < 60 ? local.tm_sec : 59);
	time->wMilliseconds = static_cast<WORD> (now.tv_nsec / 1000000);
}

INT VariantTimeToSystemTime (DATE date, LPSYSTEMTIME time)
{
	using namespace winposix::calendar;
	// 1 January 100 to the last second of 31 December 9999.
	if (!time || !(date > -657435.0) || !(date < 2958466.0))
		return FALSE;
	// The whole part counts days from 30 December 1899, toward zero; the
	// fraction is the time of day in either direction: -1.25 is 29 December 06:00.
	double whole = std::trunc (date);
	int64_t days = static_cast<int64_t> (whole);
	int64_t seconds = std::llround (std::fabs (date - whole) * 86400.0);
	if (seconds >= 86400)
	{
		seconds -= 86400;
		days += 1;
	}
	int64_t year = 0;
	int month = 0;
	int day = 0;
	civilFromDays (kDateEpoch + days, year, month, day);
	if (year > 9999)
		return FALSE;
	time->wYear = static_cast<WORD> (year);
	time->wMonth = static_cast<WORD> (month);
	time->wDayOfWeek = static_cast<WORD> (weekday (kDateEpoch + days));
	time->wDay = static_cast<WORD> (day);
	time->wHour = static_cast<WORD> (seconds / 3600);
	time->wMinute = static_cast<WORD> (seconds % 3600 / 60);
	time->wSecond = static_cast<WORD> (seconds % 60);
	time->wMilliseconds = 0;
	return TRUE;
}

namespace winposix::testing {

void setLocalTime (const SYSTEMTIME* time)
{
	std::lock_guard<std::mutex> guard (testTimeLock);
	if (!time)
	{
		testTime.reset ();
		return;
	}
	SYSTEMTIME fixed = *time;
	fixed.wDayOfWeek = static_cast<WORD> (
	    calendar::weekday (calendar::daysFromCivil (fixed.wYear, fixed.wMonth, fixed.wDay)));
	testTime = fixed;
}

void setTimeZone (const char* zone)
{
	std::lock_guard<std::mutex> guard (zoneLock);
	if (!zoneSaved)
	{
		if (const char* current = getenv ("TZ"))
			startZone = current;
		zoneSaved = true;
	}
	if (zone)
		setenv ("TZ", zone, 1);
	else if (startZone)
		setenv ("TZ", startZone->c_str (), 1);
	else
		unsetenv ("TZ");
	tzset ();
}

} // namespace winposix::testing
