// Date and time texts after a picture: "dddd, MMMM d, yyyy" or "h:mm:ss tt",
// with text in single quotes copied as it stands ('' is one quote).

#include "locale.h"

#include "windows.h"

#include <string>

namespace {

using winposix::LocaleData;

// Turns a SYSTEMTIME into text with the words and field order of a locale. Both exported functions
// take the same path: prepare checks the buffer arguments, finds the locale and takes the current
// time when none is passed; the function then checks its flags and the ranges of its fields;
// formatDate or formatTime walks the picture run by run; deliver copies the string out. The range
// checks have to come before the walk, because formatDate uses the month as an array index
// unchecked. A failure answers 0 with the last error set.
void appendNumber (std::u16string& text, int64_t value, int minimumDigits)
{
	std::string digits = std::to_string (value);
	// Pads on the left and never cuts: 5 with two digits gives "05", 123 stays "123".
	for (int i = static_cast<int> (digits.size ()); i < minimumDigits; i++)
		text += u'0';
	for (char c : digits)
		text += static_cast<char16_t> (c);
}

// Copies a quoted run starting at picture[at] (the opening quote), or the
// quote that '' stands for; answers the index after it. An unclosed quote runs
// to the end.
size_t appendQuoted (std::u16string& text, const char16_t* picture, size_t at)
{
	if (picture[at + 1] == u'\'')
	{
		text += u'\'';
		return at + 2;
	}
	at++;
	while (picture[at])
	{
		if (picture[at] == u'\'')
		{
			// Inside a run a doubled quote stands for one and a single quote ends the run:
			// 'o''clock' gives o'clock.
			if (picture[at + 1] != u'\'')
				return at + 1;
			at++;
		}
		text += picture[at++];
	}
	return at;
}

size_t runLength (const char16_t* picture, size_t at)
{
	size_t end = at;
	// The terminator ends the run, provided picture[at] is not the terminator itself; both callers
	// test that first.
	while (picture[end] == picture[at])
		end++;
	return end - at;
}

void formatDate (const LocaleData& locale, const SYSTEMTIME& time, const char16_t* picture, std::u16string& text)
{
	using namespace winposix::calendar;
	// Computed from the date, so the wDayOfWeek of the caller plays no part even when it
	// disagrees.
	int dayOfWeek = weekday (daysFromCivil (time.wYear, time.wMonth, time.wDay));
	size_t at = 0;
	while (picture[at])
	{
		char16_t c = picture[at];
		if (c == u'\'')
		{
			at = appendQuoted (text, picture, at);
			continue;
		}
		size_t count = runLength (picture, at);
		switch (c)
		{
			case u'd':
				if (count <= 2)
					appendNumber (text, time.wDay, static_cast<int> (count));
				else
					text += count == 3 ? locale.shortDays[dayOfWeek] : locale.days[dayOfWeek];
				break;
			case u'M':
				if (count <= 2)
					appendNumber (text, time.wMonth, static_cast<int> (count));
				else
					text += count == 3 ? locale.shortMonths[time.wMonth - 1] : locale.months[time.wMonth - 1];
				break;
			case u'y':
				// For 2005, "y" gives 5 and "yy" gives 05; three or more letters give at least
				// four digits.
				if (count <= 2)
					appendNumber (text, time.wYear % 100, static_cast<int> (count));
				else
					appendNumber (text, time.wYear, 4);
				break;
			default:
				text.append (count, c);
				break;
		}
		at += count;
	}
}

// Hours, minutes and seconds that the flags leave out go together with the
// separator in front of them: "h:mm:ss tt" without seconds is "h:mm tt".
void formatTime (const LocaleData& locale, const SYSTEMTIME& time, const char16_t* picture, DWORD flags,
                 std::u16string& text)
{
	bool noMinutes = (flags & TIME_NOMINUTESORSECONDS) != 0;
	bool noSeconds = noMinutes || (flags & TIME_NOSECONDS) != 0;
	const char16_t* marker = time.wHour < 12 ? locale.am : locale.pm;
	size_t afterElement = 0;
	bool seenElement = false;
	size_t at = 0;
	while (picture[at])
	{
		char16_t c = picture[at];
		if (c == u'\'')
		{
			at = appendQuoted (text, picture, at);
			continue;
		}
		size_t count = runLength (picture, at);
		int digits = count >= 2 ? 2 : 1;
		bool element = true;
		switch (c)
		{
			case u'h':
				appendNumber (text, time.wHour % 12 == 0 ? 12 : time.wHour % 12, digits);
				break;
			case u'H':
				appendNumber (text, time.wHour, digits);
				break;
			case u'm':
			case u's':
				if ((c == u'm' && noMinutes) || (c == u's' && noSeconds))
				{
					// Cuts the text back to the last element kept. For 15:05 without seconds,
					// "h:mm:ss tt" has grown to "3:05:" when ss is reached, shrinks to "3:05",
					// then gains " PM".
					if (seenElement)
						text.resize (afterElement);
					element = false;
				}
				else
					appendNumber (text, c == u'm' ? time.wMinute : time.wSecond, digits);
				break;
			case u't':
				if (count == 1)
				{
					// An empty marker would otherwise put its terminator into the text as a
					// character.
					if (marker[0])
						text += marker[0];
				}
				else
					text += marker;
				break;
			default:
				text.append (count, c);
				element = false;
				break;
		}
		if (element)
		{
			// Literal characters and quoted text after this point stay provisional: a left-out
			// minute or second removes them.
			afterElement = text.size ();
			seenElement = true;
		}
		at += count;
	}
}

int deliver (const std::u16string& text, LPWSTR buffer, int size)
{
	int needed = static_cast<int> (text.size ()) + 1;
	// Size 0 asks for the length, terminator included: 6 for "15:30".
	if (size == 0)
		return needed;
	if (size < needed)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	text.copy (buffer, text.size ());
	buffer[text.size ()] = 0;
	return needed;
}

// Checks what every call checks; answers the locale's data or null.
const LocaleData* prepare (LCID locale, const SYSTEMTIME* time, LPWSTR buffer, int size, SYSTEMTIME& now)
{
	// A null buffer is accepted only together with size 0, the length query.
	if (size < 0 || (size > 0 && !buffer))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	const LocaleData* data = winposix::findLocale (locale);
	if (!data)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	if (time)
		now = *time;
	else
		GetLocalTime (&now);
	return data;
}

} // namespace

int GetDateFormatW (LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text, int size)
{
	SYSTEMTIME date {};
	const LocaleData* data = prepare (locale, time, text, size, date);
	if (!data)
		return 0;
	DWORD kind = flags & ~LOCALE_NOUSEROVERRIDE;
	// Short and long date exclude each other, and a picture excludes both.
	if (kind & ~static_cast<DWORD> (DATE_SHORTDATE | DATE_LONGDATE) || kind == (DATE_SHORTDATE | DATE_LONGDATE) ||
	    (picture && kind))
	{
		SetLastError (ERROR_INVALID_FLAGS);
		return 0;
	}
	// A month outside 1 to 12 has 0 days, so that comparison rejects it for every day from 1 up;
	// day 0 needs the test of its own.
	if (date.wYear < 1 || date.wYear > 30827 || winposix::calendar::daysInMonth (date.wMonth, date.wYear) < date.wDay ||
	    date.wDay < 1)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	if (!picture)
		picture = kind == DATE_LONGDATE ? data->longDate : data->shortDate;
	std::u16string result;
	formatDate (*data, date, picture, result);
	return deliver (result, text, size);
}

int GetTimeFormatW (LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text, int size)
{
	SYSTEMTIME clock {};
	const LocaleData* data = prepare (locale, time, text, size, clock);
	if (!data)
		return 0;
	if (flags & ~static_cast<DWORD> (TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | LOCALE_NOUSEROVERRIDE))
	{
		SetLastError (ERROR_INVALID_FLAGS);
		return 0;
	}
	// Only the time fields are checked; the date part of the structure may hold anything.
	if (clock.wHour > 23 || clock.wMinute > 59 || clock.wSecond > 59 || clock.wMilliseconds > 999)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	std::u16string result;
	formatTime (*data, clock, picture ? picture : data->time, flags, result);
	return deliver (result, text, size);
}
