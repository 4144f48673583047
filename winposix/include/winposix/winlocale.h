#pragma once
// Languages, locales and the calendar: the local clock, the languages of the
// user and of the system, date and time texts in a locale, and the automation
// date values (days since 30 December 1899).

#include "winposix/wintypes.h"

typedef WORD LANGID;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef double DATE;

#define PRIMARYLANGID(id) ((WORD) (id) & 0x3FF)
#define SUBLANGID(id) ((WORD) (id) >> 10)
#define SORT_DEFAULT 0x0
#define MAKELCID(id, sort) ((DWORD) ((((DWORD) (WORD) (sort)) << 16) | (DWORD) (WORD) (id)))
#define LANGIDFROMLCID(lcid) ((WORD) (lcid))

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007F
#define LOCALE_NOUSEROVERRIDE 0x80000000UL

struct SYSTEMTIME
{
	WORD wYear;
	WORD wMonth;
	WORD wDayOfWeek;  // 0 Sunday to 6 Saturday
	WORD wDay;
	WORD wHour;
	WORD wMinute;
	WORD wSecond;
	WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// The local wall clock, in the zone that TZ names.
WINPOSIX_API void GetLocalTime (LPSYSTEMTIME time);

// The languages come from the environment (LC_ALL, then LC_MESSAGES or LANG);
// a language the stand-in does not know gives English (United States).
WINPOSIX_API LANGID GetUserDefaultUILanguage ();
WINPOSIX_API LANGID GetSystemDefaultLangID ();
// The user's locale (LC_ALL, then LC_TIME or LANG), as a locale identifier.
WINPOSIX_API LCID GetUserDefaultLCID ();

#define LOCALE_IMEASURE 0x0000000D

// Answers the characters written, terminator included; with size 0 the size
// needed. Only LOCALE_IMEASURE is kept: "0" metric, "1" U.S. units.
WINPOSIX_API int GetLocaleInfoW (LCID locale, LCTYPE type, LPWSTR data, int size);

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002

#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002

// Date and time texts after the locale's short or long date picture or its time
// picture, or after the caller's picture (then flags must name no picture).
// Null time formats the current local time. Answers the characters written,
// terminator included, or with size 0 the size needed; 0 on failure, with
// ERROR_INVALID_PARAMETER (unknown locale, invalid date or time),
// ERROR_INVALID_FLAGS or ERROR_INSUFFICIENT_BUFFER.
WINPOSIX_API int GetDateFormatW (LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text,
                                 int size);
WINPOSIX_API int GetTimeFormatW (LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text,
                                 int size);

#define VAR_TIMEVALUEONLY 0x00000001
#define VAR_DATEVALUEONLY 0x00000002

#define DISP_E_TYPEMISMATCH ((HRESULT) 0x80020005)
#define DISP_E_OVERFLOW ((HRESULT) 0x8002000A)

// Reads a date, a time of day or both in the locale's order and names.
// A text with a time only gives a time on 30 December 1899 (a value below 1).
// DISP_E_TYPEMISMATCH when the text is no date or time.
WINPOSIX_API HRESULT VarDateFromStr (LPCWSTR text, LCID locale, ULONG flags, DATE* date);
// The calendar fields of a date value, rounded to the second; FALSE outside
// the years 100 to 9999.
WINPOSIX_API INT VariantTimeToSystemTime (DATE date, LPSYSTEMTIME time);
