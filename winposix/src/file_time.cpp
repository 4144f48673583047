// File times in local time and in calendar fields.

#include "locale.h"

#include "windows.h"

#include <ctime>

using namespace winposix;

namespace {

// Shifts file times to local time and splits them into calendar fields. A FILETIME counts
// 100-nanosecond ticks since 1601; both calls first join its two halves into one signed number and
// refuse a negative result. The calendar arithmetic on days is left to the calendar helpers, which
// count from 1970.
constexpr int64_t kTicksPerSecond = 10000000;

// The local zone's present offset from UTC in seconds (east positive).
int64_t presentOffset ()
{
	time_t now = time (nullptr);
	tm local {};
	localtime_r (&now, &local);
	return local.tm_gmtoff;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
int64_t ticksOf (const FILETIME& time)
{
	return static_cast<int64_t> ((static_cast<uint64_t> (time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

} // namespace

BOOL FileTimeToLocalFileTime (const FILETIME* fileTime, LPFILETIME localFileTime)
{
	if (!fileTime || !localFileTime)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The offset is today's, even for a time in the other half of the year. At UTC+2 this adds
	// 7200 * 10000000 ticks.
	int64_t ticks = ticksOf (*fileTime) + presentOffset () * kTicksPerSecond;
	if (ticks < 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	localFileTime->dwLowDateTime = static_cast<DWORD> (ticks);
	localFileTime->dwHighDateTime = static_cast<DWORD> (static_cast<uint64_t> (ticks) >> 32);
	return TRUE;
}

BOOL FileTimeToSystemTime (const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
	// A null time becomes -1, so one test refuses both it and values with the top bit set.
	int64_t ticks = fileTime ? ticksOf (*fileTime) : -1;
	if (!systemTime || ticks < 0)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// Days and seconds since 1 January 1601.
	int64_t seconds = ticks / kTicksPerSecond;
	int64_t days = seconds / 86400;
	int64_t secondOfDay = seconds % 86400;
	// 1601-01-01 to 1970-01-01 is 134774 days.
	constexpr int64_t kDaysTo1970 = 134774;
	int64_t year = 0;
	int month = 0, day = 0;
	calendar::civilFromDays (days - kDaysTo1970, year, month, day);
	// 30827 is the last year a SYSTEMTIME may hold.
	if (year > 30827)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	systemTime->wYear = static_cast<WORD> (year);
	systemTime->wMonth = static_cast<WORD> (month);
	systemTime->wDay = static_cast<WORD> (day);
	systemTime->wDayOfWeek = static_cast<WORD> (calendar::weekday (days - kDaysTo1970));
	systemTime->wHour = static_cast<WORD> (secondOfDay / 3600);
	systemTime->wMinute = static_cast<WORD> (secondOfDay / 60 % 60);
	systemTime->wSecond = static_cast<WORD> (secondOfDay % 60);
	// 1234567 ticks past the second give 123 milliseconds; the rest is dropped.
	systemTime->wMilliseconds = static_cast<WORD> (ticks % kTicksPerSecond / 10000);
	return TRUE;
}
