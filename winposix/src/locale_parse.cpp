// Reading dates and times in a locale: numbers in the order of the locale's
// short date ("1/15/2000" in English, "15.01.2000" in German), month names in
// full or short, weekday names (passed over), times with colons and the
// locale's morning and afternoon markers.

#include "locale.h"

#include "windows.h"

#include <string>
#include <vector>

namespace {

using winposix::LocaleData;

// Reads free-form date and time text into an automation date: whole days from day 0 plus a
// fraction for the time of day. VarDateFromStr has tokenize cut the text into numbers, upper-case
// words and colons, then sorts the tokens: a number before a colon starts the time, other numbers
// are collected in order, and words must be markers, months, weekdays or words of the long date.
// Only when all tokens are read does assembleDate decide which number is day, month or year, since
// that depends on how many there are and on whether a month was named.
struct Token
{
	enum Kind
	{
		number,
		word,
		colon
	};
	explicit Token (Kind k) : kind (k) {}

	Kind kind;
	int64_t value = 0;
	// Counts leading zeros too, which is how "0050" and "50" stay apart in fullYear.
	int digits = 0;
	std::u16string text;  // upper case
};

bool isDigit (char16_t c)
{
	return c >= u'0' && c <= u'9';
}

// The colon is in the set so that it ends a word; tokenize must therefore test for a colon before
// it asks here.
bool isSeparator (char16_t c)
{
	return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0 || c == 0x202F || c == u'/' ||
	       c == u'-' || c == u'.' || c == u',' || c == u';' || c == u':';
}

// The marks behind the numbers of a Japanese date: year, month, day.
bool isDateMark (char16_t c)
{
	return c == u'\u5E74' || c == u'\u6708' || c == u'\u65E5';
}

std::u16string upper (std::u16string text)
{
	if (!text.empty ())
		CharUpperBuffW (text.data (), static_cast<DWORD> (text.size ()));
	return text;
}

// A name compared without regard to case or to its closing dot ("janv." and "JANV").
bool sameName (const std::u16string& word, const char16_t* name)
{
	if (!name || !name[0])
		return false;
	// The dot is a separator to tokenize, so a token never ends in one and the table's name has to
	// lose its own.
	std::u16string wanted = upper (name);
	if (!wanted.empty () && wanted.back () == u'.')
		wanted.pop_back ();
	return !wanted.empty () && word == wanted;
}

bool tokenize (const char16_t* text, std::vector<Token>& tokens)
{
	size_t at = 0;
	while (text[at])
	{
		char16_t c = text[at];
		if (isDigit (c))
		{
			Token token (Token::number);
			while (isDigit (text[at]))
			{
				// Only the first nine digits enter the value, which keeps it within an int for the
				// later casts; the count goes on.
				if (token.digits++ < 9)
					token.value = token.value * 10 + (text[at] - u'0');
				at++;
			}
			tokens.push_back (token);
			// A mark directly behind a number is dropped here, or it would start a word that no
			// name table matches.
			if (isDateMark (text[at]))
				at++;
		}
		else if (c == u':')
		{
			tokens.push_back (Token (Token::colon));
			at++;
		}
		else if (isSeparator (c))
			at++;
		else
		{
			size_t start = at;
			// A hyphen between letters belongs to the word ("segunda-feira").
			auto inWord = [&] (size_t i) { return text[i] && !isDigit (text[i]) && !isSeparator (text[i]); };
			// Takes at least one character, as digits, colons and separators were handled above;
			// without that the outer loop would not advance. A hyphen with no letter behind it
			// ends the word.
			while (inWord (at) || (text[at] == u'-' && inWord (at + 1)))
				at++;
			Token token (Token::word);
			token.text = upper (std::u16string (text + start, at - start));
			tokens.push_back (token);
		}
	}
	// False for text that is empty or holds nothing but separators.
	return !tokens.empty ();
}

// Tries the names of the locale first, then the English ones. Answers 1 to 12, or 0 when nothing
// matches; the word must already be upper case, since sameName raises only the table's name.
int monthOfName (const LocaleData& locale, const std::u16string& word)
{
	const LocaleData* english = winposix::findLocale (MAKELCID (MAKELANGID (0x09, 1), SORT_DEFAULT));
	for (const LocaleData* data : {&locale, english})
		for (int month = 0; month < 12; month++)
			if (sameName (word, data->months[month]) || sameName (word, data->shortMonths[month]))
				return month + 1;
	return 0;
}

// Serves only to let the word pass; the weekday is not compared with the date.
bool isDayName (const LocaleData& locale, const std::u16string& word)
{
	for (int day = 0; day < 7; day++)
		if (sameName (word, locale.days[day]) || sameName (word, locale.shortDays[day]))
			return true;
	return false;
}

// Words the long date puts between its fields ("de" in Spanish).
bool isPictureWord (const LocaleData& locale, const std::u16string& word)
{
	bool quoted = false;
	std::u16string literal;
	for (const char16_t* c = locale.longDate;; c++)
	{
		if (*c && quoted && *c != u'\'' && !isSeparator (*c))
		{
			literal += *c;
			continue;
		}
		// Reached at a quote, a separator, an unquoted character and the terminator, so a literal
		// such as ' de ' is compared without its blanks and one at the very end is compared too.
		if (!literal.empty () && upper (literal) == word)
			return true;
		literal.clear ();
		if (!*c)
			return false;
		if (*c == u'\'')
			quoted = !quoted;
	}
}

enum class Marker
{
	none,
	morning,
	afternoon
};

// The English markers and their first letters are accepted in each locale, beside its own.
Marker markerOfName (const LocaleData& locale, const std::u16string& word)
{
	if (sameName (word, locale.am) || word == u"AM" || word == u"A")
		return Marker::morning;
	if (sameName (word, locale.pm) || word == u"PM" || word == u"P")
		return Marker::afternoon;
	return Marker::none;
}

// The order of day, month and year in the locale's short date: "dmy", "mdy" or "ymd".
std::string fieldOrder (const LocaleData& locale)
{
	std::string order;
	for (const char16_t* c = locale.shortDate; *c; c++)
	{
		char field = *c == u'd' ? 'd' : *c == u'M' ? 'm' : *c == u'y' ? 'y' : 0;
		// Only the first letter of a field counts: "dd.MM.yyyy" gives "dmy", "M/d/yyyy" gives
		// "mdy".
		if (field && order.find (field) == std::string::npos)
			order += field;
	}
	return order.size () == 3 ? order : "mdy";
}

struct Number
{
	int64_t value;
	int digits;

	// Only a year has three digits or goes beyond 31.
	bool isYear () const { return digits >= 3 || value > 31; }
};

// Years of one or two digits: 00 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
int64_t fullYear (const Number& number)
{
	// Three or more digits are taken literally: "0050" is the year 50, which VarDateFromStr then
	// rejects as below 100, while "50" becomes 1950.
	if (number.digits > 2)
		return number.value;
	return number.value < 30 ? 2000 + number.value : 1900 + number.value;
}

struct Fields
{
	int64_t year = 0;
	int64_t month = 0;
	int64_t day = 0;
};

// Assigns the numbers to fields by their count and sets no limits on them; the caller checks the
// ranges. A missing year is the current one, a missing day is 1. A month name with no number, or
// with more than two, fails.
bool assembleDate (const LocaleData& locale, const std::vector<Number>& numbers, int namedMonth, Fields& date)
{
	SYSTEMTIME now;
	GetLocalTime (&now);
	size_t count = numbers.size ();
	if (namedMonth)
	{
		date.month = namedMonth;
		if (count == 1 && numbers[0].isYear ())
			date = {fullYear (numbers[0]), namedMonth, 1};
		else if (count == 1)
			date = {now.wYear, namedMonth, numbers[0].value};
		else if (count == 2 && numbers[0].isYear ())
			date = {fullYear (numbers[0]), namedMonth, numbers[1].value};
		else if (count == 2)
			date = {fullYear (numbers[1]), namedMonth, numbers[0].value};
		else
			return false;
		return true;
	}
	std::string order = fieldOrder (locale);
	if (count == 3)
	{
		// A leading year overrides the order of the locale, so "2000-01-15" reads the same
		// everywhere.
		if (numbers[0].isYear ())
			order = "ymd";
		for (size_t i = 0; i < 3; i++)
		{
			if (order[i] == 'y')
				date.year = fullYear (numbers[i]);
			else if (order[i] == 'm')
				date.month = numbers[i].value;
			else
				date.day = numbers[i].value;
		}
		return true;
	}
	if (count == 2)
	{
		// One of two numbers is a year, so the other is the month: "1/2000" is 1 January 2000.
		if (numbers[0].isYear () || numbers[1].isYear ())
		{
			bool yearFirst = numbers[0].isYear ();
			date = {fullYear (numbers[yearFirst ? 0 : 1]), numbers[yearFirst ? 1 : 0].value, 1};
			return true;
		}
		// Without a year the locale decides: "3/4" is 4 March under "mdy" and 3 April under "dmy".
		bool dayFirst = order.find ('d') < order.find ('m');
		date = {now.wYear, numbers[dayFirst ? 1 : 0].value, numbers[dayFirst ? 0 : 1].value};
		return true;
	}
	return false;
}

} // namespace

HRESULT VarDateFromStr (LPCWSTR text, LCID locale, ULONG flags, DATE* result)
{
	using namespace winposix::calendar;
	if (!text || !result)
		return E_INVALIDARG;
	const LocaleData* data = winposix::findLocale (locale);
	if (!data)
		return E_INVALIDARG;
	std::vector<Token> tokens;
	if (!tokenize (text, tokens))
		return DISP_E_TYPEMISMATCH;

	std::vector<Number> numbers;
	int namedMonth = 0;
	bool hasTime = false;
	int64_t clock[3] = {0, 0, 0};
	Marker marker = Marker::none;
	for (size_t i = 0; i < tokens.size (); i++)
	{
		const Token& token = tokens[i];
		bool startsTime = token.kind == Token::number && i + 1 < tokens.size () && tokens[i + 1].kind == Token::colon;
		if (startsTime)
		{
			// h:mm or h:mm:ss
			if (hasTime)
				return DISP_E_TYPEMISMATCH;
			hasTime = true;
			int part = 0;
			clock[part++] = token.value;
			// Takes a colon and a number together and leaves i on the last number used. A trailing
			// colon, as in "10:30:", stays behind and fails in the main loop.
			while (i + 2 < tokens.size () && tokens[i + 1].kind == Token::colon && tokens[i + 2].kind == Token::number)
			{
				if (part == 3)
					return DISP_E_TYPEMISMATCH;
				clock[part++] = tokens[i + 2].value;
				i += 2;
			}
			// A colon with no number after it, as in "10:".
			if (part < 2)
				return DISP_E_TYPEMISMATCH;
		}
		else if (token.kind == Token::number)
			numbers.push_back ({token.value, token.digits});
		else if (token.kind == Token::colon)
			return DISP_E_TYPEMISMATCH;
		else if (Marker found = markerOfName (*data, token.text); found != Marker::none)
		{
			if (marker != Marker::none)
				return DISP_E_TYPEMISMATCH;
			marker = found;
			// "3 PM": the number in front is the hour.
			if (!hasTime && !numbers.empty () && i > 0 && tokens[i - 1].kind == Token::number)
			{
				// Takes the number back out of the date: "15 January 3 PM" leaves only 15 for
				// assembleDate.
				clock[0] = numbers.back ().value;
				numbers.pop_back ();
				hasTime = true;
			}
		}
		else if (int month = monthOfName (*data, token.text); month && !namedMonth)
			namedMonth = month;
		else if (!isDayName (*data, token.text) && !isPictureWord (*data, token.text))
			return DISP_E_TYPEMISMATCH;
	}

	if (marker != Marker::none)
	{
		if (!hasTime || clock[0] < 1 || clock[0] > 12)
			return DISP_E_TYPEMISMATCH;
		// 12 counts as 0 before the half day is added: 12 AM is 0, 12 PM is 12, 3 PM is 15.
		clock[0] = clock[0] % 12 + (marker == Marker::afternoon ? 12 : 0);
	}
	if (clock[0] > 23 || clock[1] > 59 || clock[2] > 59)
		return DISP_E_TYPEMISMATCH;

	// Stays 0 when the text holds only a time, so the result is the fraction alone.
	int64_t days = 0;
	if (!numbers.empty () || namedMonth)
	{
		Fields date;
		// An impossible month has 0 days, so the day comparison rejects it as well.
		if (!assembleDate (*data, numbers, namedMonth, date) || date.year < 100 || date.year > 9999 ||
		    date.day < 1 || date.day > daysInMonth (static_cast<int> (date.month), date.year))
			return DISP_E_TYPEMISMATCH;
		// 1 January 2000 is day 10957 from 1970, which gives 10957 + 25569 = 36526.
		days = daysFromCivil (date.year, static_cast<int> (date.month), static_cast<int> (date.day)) - kDateEpoch;
	}
	else if (!hasTime)
		return DISP_E_TYPEMISMATCH;

	// The flags drop a part only after it was checked, so a bad time fails even when just the date
	// is wanted.
	if (flags & VAR_DATEVALUEONLY)
		hasTime = false;
	if (flags & VAR_TIMEVALUEONLY)
		days = 0;
	// 6:00 is 21600 / 86400 = 0.25; on 29 December 1899, day -1, the result is -1.25.
	double fraction = hasTime ? static_cast<double> (clock[0] * 3600 + clock[1] * 60 + clock[2]) / 86400.0 : 0.0;
	// Before 30 December 1899 the time of day still counts forward from midnight.
	*result = days >= 0 ? static_cast<double> (days) + fraction : static_cast<double> (days) - fraction;
	return S_OK;
}
