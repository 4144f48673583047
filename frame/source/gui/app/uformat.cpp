/*
 * Turns numbers into display texts and reads such texts back. formatValue and parseValue choose by
 * format code and pass the work on; UFormatedValue keeps a code beside its integer and goes
 * through formatValue for its formatted text. Byte sizes are read in three steps: numberEnd finds
 * the number, numberValue converts it and unitFactor reads the word after it. Formatters write
 * into the caller's string; parseByteSize and parseDateTime write their result only on success.
 */
#include "gui/app/uformat.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "collect/cmtime.h"
#include "gui/utranslator.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

namespace {

const char16* translated (const char16* key)
{
	return FTranslationTable::lookup (key);
}

// Unit words, singular and plural, by size: day, hour, minute, second.
struct UnitWords
{
	const char16* singular;
	const char16* plural;
};
constexpr UnitWords kDay {u"day", u"days"};
constexpr UnitWords kHour {u"hour", u"hours"};
constexpr UnitWords kMinute {u"minute", u"minutes"};
constexpr UnitWords kSecond {u"second", u"seconds"};

const char16* unitWord (const UnitWords& words, uint32 count)
{
	return translated (count == 1 ? words.singular : words.plural);
}

// The byte-size units by index 1 to 5.
constexpr const char16* kByteUnits[] = {nullptr, u"Bytes", u"KB", u"MB", u"GB", u"TB"};
// Powers of 1024, index for index with kByteUnits; slot 0 is a filler so that unit 1 is plain
// bytes. Both tables must change together, as must the limit of 5 in unitFactor and
// formatByteSize.
constexpr double kByteFactors[] = {0.0, 1.0, 1024.0, 1048576.0, 1073741824.0, 1099511627776.0};

bool isDigit16 (char16 c)
{
	return c >= u'0' && c <= u'9';
}

bool isBlank16 (char16 c)
{
	return c == u' ' || c == u'\t' || c == 0xA0;
}

// The extent of a decimal number at index i (blanks, sign, digits with one
// point or comma, an exponent); its end, or -1 when no digit is there.
int32 numberEnd (const ConstString& text, int32 i)
{
	int32 length = text.length ();
	while (i < length && isBlank16 (text.charAt16 (uint32 (i))))
		i++;
	if (i < length && (text.charAt16 (uint32 (i)) == u'+' || text.charAt16 (uint32 (i)) == u'-'))
		i++;
	bool any = false;
	while (i < length && isDigit16 (text.charAt16 (uint32 (i))))
		i++, any = true;
	// A point or comma needs a digit on at least one side: "5." and ".5" are numbers, a lone "."
	// is not.
	if (i < length && (text.charAt16 (uint32 (i)) == u'.' || text.charAt16 (uint32 (i)) == u','))
	{
		int32 j = i + 1;
		bool fraction = false;
		while (j < length && isDigit16 (text.charAt16 (uint32 (j))))
			j++, fraction = true;
		if (fraction || any)
		{
			i = j;
			any = any || fraction;
		}
	}
	if (!any)
		return -1;
	if (i < length && (text.charAt16 (uint32 (i)) == u'e' || text.charAt16 (uint32 (i)) == u'E'))
	{
		// The exponent is scanned ahead with j and taken only when a digit follows: in "2em" the
		// number ends after the 2 and the e is left for unitFactor.
		int32 j = i + 1;
		if (j < length && (text.charAt16 (uint32 (j)) == u'+' || text.charAt16 (uint32 (j)) == u'-'))
			j++;
		if (j < length && isDigit16 (text.charAt16 (uint32 (j))))
		{
			while (j < length && isDigit16 (text.charAt16 (uint32 (j))))
				j++;
			i = j;
		}
	}
	return i;
}

// The number of text[start, end) with a comma taken as the decimal point.
double numberValue (const ConstString& text, int32 start, int32 end)
{
	std::string digits;
	for (int32 i = start; i < end; i++)
	{
		char16 c = text.charAt16 (uint32 (i));
		if (isBlank16 (c))
			continue;
		digits += c == u',' ? '.' : static_cast<char> (c);
	}
	return std::strtod (digits.c_str (), nullptr);
}

// The factor of the unit word after a number: a byte unit in English or in
// the current language, any case; else its first letter (k, m, g, t, b);
// no word or an unknown one counts bytes.
double unitFactor (const ConstString& text, int32 start)
{
	int32 length = text.length ();
	while (start < length && isBlank16 (text.charAt16 (uint32 (start))))
		start++;
	int32 end = start;
	while (end < length && !isBlank16 (text.charAt16 (uint32 (end))) && !isDigit16 (text.charAt16 (uint32 (end))))
		end++;
	if (end == start)
		return 1.0;
	String word;
	text.extract (word, uint32 (start), end - start);
	word.makeWide ();
	// Whole words are tried before first letters, so a translated word for bytes that begins with
	// K, M, G or T is not taken for the larger unit. A bare k that matches no unit name gets 1024
	// from the switch below.
	for (int32 u = 1; u <= 5; u++)
	{
		if (word.compare (ConstString (kByteUnits[u]), kCaseInsensitive) == 0
		    || word.compare (ConstString (translated (kByteUnits[u])), kCaseInsensitive) == 0)
			return kByteFactors[u];
	}
	switch (ConstString::toUpper (word.charAt16 (0)))
	{
		case u'K': return kByteFactors[2];
		case u'M': return kByteFactors[3];
		case u'G': return kByteFactors[4];
		case u'T': return kByteFactors[5];
		default: return 1.0;
	}
}

} // namespace

//------------------------------------------------------------------------
// Formatting
//------------------------------------------------------------------------

String& formatValue (String& out, int64 value, int32 format)
{
	// The narrower types keep only part of the int64: hex and duration take the low 32 bits, so -1
	// in hex is FFFFFFFF.
	switch (format)
	{
		case kFormatInteger: return out.printf ("%I64d", value);
		case kFormatSampleRate: return formatSampleRate (out, static_cast<float> (value));
		case kFormatChannels: return formatChannels (out, static_cast<int32> (value));
		case kFormatBitDepth: return formatBitDepth (out, static_cast<int32> (value));
		case kFormatBitRate: return formatBitRate (out, static_cast<int32> (value));
		case kFormatByteSize: return formatByteSize (out, static_cast<double> (value));
		case kFormatDateTime: return formatDateTime (out, value);
		case kFormatDuration: return formatVerboseDuration (out, static_cast<uint32> (value), true);
		case kFormatHex: return out.printf ("%X", static_cast<uint32> (value));
		default: return out;
	}
}

String& formatSampleRate (String& out, float hz)
{
	return out.printf ("%.3f kHz", hz / 1000.0);
}

String& formatChannels (String& out, int32 channels)
{
	if (channels == 1)
		return out.assign (translated (u"Mono"));
	if (channels == 2)
		return out.assign (translated (u"Stereo"));
	return out.printf (u"%d %s", channels, translated (u"Channels"));
}

String& formatBitDepth (String& out, int32 bits)
{
	if (bits == 32)
		return out.assign ("32 bit float");
	return out.printf ("%d bit", bits);
}

String& formatBitRate (String& out, int32 bitsPerSecond)
{
	return out.printf ("%d kBit/s", bitsPerSecond / 1000);
}

String& formatByteSize (String& out, double bytes)
{
	int32 unit = 1;
	double x = bytes;
	// Strictly greater, so 1024 stays "1024 Bytes" and 1536 becomes "1.50 KB". The limit of 5
	// stops at TB, where the number just goes on growing; negative sizes never enter the loop and
	// stay in bytes.
	while (x > 1024 && unit < 5)
	{
		x = x * (1.0 / 1024);
		unit++;
	}
	if (unit == 1)
		return out.printf (u"%d %s", static_cast<int32> (x), translated (kByteUnits[unit]));
	return out.printf (u"%.2f %s", x, translated (kByteUnits[unit]));
}

String& formatDateTime (String& out, int64 seconds)
{
	CmTime time (static_cast<uint32> (seconds));
	String date;
	time.getDate ().format (date, 0);
	String clock;
	time.toString (clock, true);
	out.assign (date);
	out.makeWide ();
	out.append (u" ");
	out.append (clock);
	return out;
}

String& formatDuration (String& out, uint32 seconds, bool pad, int32 unitStyle)
{
	// 3723 seconds split into h 1, m 2 and s 3, giving "1:02:03". Hours are not wrapped into days:
	// 90000 gives "25:00:00".
	uint32 h = seconds / 3600;
	uint32 m = (seconds % 3600) / 60;
	uint32 s = seconds % 60;
	uint32 leading;
	const UnitWords* words;
	const char16* letter;
	if (h != 0)
	{
		out.printf (pad ? "%.2d:%.2d:%.2d" : "%d:%.2d:%.2d", h, m, s);
		leading = h, words = &kHour, letter = u"h";
	}
	else if (m != 0)
	{
		out.printf (pad ? "%.2d:%.2d" : "%d:%.2d", m, s);
		leading = m, words = &kMinute, letter = u"m";
	}
	else
	{
		out.printf (pad ? "%.2d" : "%d", s);
		leading = s, words = &kSecond, letter = u"s";
	}
	if (unitStyle != 0)
	{
		out.makeWide ();
		out.append (u" ");
		out.append (unitStyle == 2 ? unitWord (*words, leading) : letter);
	}
	return out;
}

String& formatDurationHMS (String& out, uint32 seconds, bool pad)
{
	return out.printf (pad ? "%.2d:%.2d:%.2d" : "%d:%.2d:%.2d", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

String& formatVerboseDuration (String& out, uint32 seconds, bool coarse)
{
	// Up to and including 60 the text is in seconds, so 60 is "60 seconds". This also covers 0,
	// for which add below would leave an empty text.
	if (seconds <= 60)
		return out.printf (u"%d %s", seconds, unitWord (kSecond, seconds));
	uint32 days = daysOf (seconds);
	uint32 hours = hoursOfDay (seconds);
	uint32 minutes = minutesOfHour (seconds);
	uint32 secs = secondsOfMinute (seconds);
	// A day with no full hour beyond it is shown as 24 hours. This has to come before the coarse
	// cuts: 88200 then has no days, keeps its minutes and gives "24 hours 30 minutes" instead of
	// "1 day".
	if (days == 1 && hours == 0)
		days = 0, hours = 24;
	if (coarse && days != 0)
		minutes = 0, secs = 0;
	if (coarse && hours != 0)
		secs = 0;
	out.assign (u"");
	out.makeWide ();
	String part;
	auto add = [&] (uint32 count, const UnitWords& words) {
		if (count == 0)
			return;
		part.printf (u"%d %s", count, unitWord (words, count));
		if (!out.isEmpty ())
			out.append (u" ");
		out.append (part);
	};
	add (days, kDay);
	add (hours, kHour);
	add (minutes, kMinute);
	add (secs, kSecond);
	return out;
}

String& formatFloat (String& out, double value, int32 precision)
{
	if (precision < 0)
	{
		out.printf ("%.2lf", value);
		int32 length = out.length ();
		// Two zeros are cut together, else one: 2.50 gives "2.5" and 2.00 gives "2.".
		if (length >= 2 && out.charAt16 (uint32 (length - 1)) == u'0' && out.charAt16 (uint32 (length - 2)) == u'0')
			out.remove (uint32 (length - 2));
		else if (length >= 1 && out.charAt16 (uint32 (length - 1)) == u'0')
			out.remove (uint32 (length - 1));
		return out;
	}
	// No negative zero: -0.001 with two decimals shows 0.00.
	if (value < 0 && std::fabs (value * std::pow (10.0, precision)) < 0.5)
		value = 0.0;
	String format;
	format.printf ("%%.%dlf", precision);
	return out.printf (format.text8 (), value);
}

void appendCopySuffix (String& name)
{
	const char16* copyWord = translated (u"Copy{{Noun}}");
	name.makeWide ();
	// A name that has the copy word anywhere in it is counted up; the word is not appended a
	// second time.
	if (name.findNext (0, ConstString (copyWord)) >= 0)
		name.incrementTrailingNumber (0, u' ', 2);
	else
	{
		name.append (u" ");
		name.append (copyWord);
	}
}

//------------------------------------------------------------------------
// Parsing
//------------------------------------------------------------------------

bool parseValue (const ConstString& text, int64& out, int32 format)
{
	// Formats with units of their own, such as bit rate or duration, are not scaled back here: all
	// but these two go to the plain integer reader.
	if (format == kFormatByteSize)
		return parseByteSize (text, out);
	if (format == kFormatDateTime)
		return parseDateTime (text, out);
	return text.parseInt64 (out, 0, true);
}

bool parseByteSize (const ConstString& text, int64& out)
{
	int32 length = text.length ();
	// Each position is tried until a number starts there, so leading words are skipped: "about 1.5
	// MB" gives 1.5 * 1048576 = 1572864.
	for (int32 start = 0; start < length; start++)
	{
		int32 end = numberEnd (text, start);
		if (end < 0)
			continue;
		double number = numberValue (text, start, end);
		double bytes = unitFactor (text, end) * number + 0.5;
		// The bounds lie just inside the int64 range, as casting a double outside it is undefined.
		// Written as a negated test, it also turns away NaN; infinity, which strtod gives for
		// "1e999", fails the upper bound.
		if (!(bytes > -9.2e18 && bytes < 9.2e18))
			return false;
		out = static_cast<int64> (bytes);
		return true;
	}
	return false;
}

bool parseDateTime (const ConstString& text, int64& out)
{
	String whole (text);
	whole.makeWide ();
	int32 blank = whole.findNext (0, u' ');
	String datePart (whole);
	String timePart (u"0:00:00");
	if (blank >= 0)
	{
		whole.extract (datePart, 0, blank);
		// With nothing to extract after the blank, the time text becomes empty instead of keeping
		// the midnight default, which is for a text without a blank.
		if (!whole.extract (timePart, uint32 (blank + 1)))
			timePart = u"";
	}
	datePart.makeWide ();
	CmDate date;
	CmTime time;
	if (!date.parse (datePart.text16 ()) || !time.fromString (timePart))
		return false;
	out = CmTime (date, time).getSeconds ();
	return true;
}

//------------------------------------------------------------------------
// UFormatedValue
//------------------------------------------------------------------------

MetaClass UFormatedValue::metaClass ("UFormatedValue", nullptr, nullptr, &UIntValue::metaClass);

// The date and time format ignores the given bounds. Its seconds are cast between uint32 and the
// stored int32, so 3000000000 is held as -1294967296 and cast back when read, which is why
// negative values must be allowed. this-> is needed because the parameters hide the members.
UFormatedValue::UFormatedValue (int32 format, int32 min, int32 max) : UIntValue (min, max), format (format)
{
	if (format == kFormatDateTime)
	{
		// A time value may be any 32-bit number.
		this->min = INT32_MIN;
		this->max = INT32_MAX;
	}
}

UFormatedValue::UFormatedValue (const UFormatedValue& other) : UIntValue (other), format (other.format) {}

CmObject* UFormatedValue::clone ()
{
	return new (std::nothrow) UFormatedValue (*this);
}

tresult UFormatedValue::setText (const char16* text)
{
	if (format != kFormatDateTime)
		return UIntValue::setText (text);
	tresult result = kResultOk;
	if (formatterTakes (text, result))
		return result;
	// The time starts from the current value before the text is read into it. The result goes
	// through setIntAndEdit, where setTime uses setIntValue.
	CmTime time (static_cast<uint32> (value));
	time.fromString (ConstString (text));
	setIntAndEdit (static_cast<int32> (time.getSeconds ()));
	return kResultOk;
}

String& UFormatedValue::getFormattedText (String& out)
{
	return formatValue (out, value, format);
}

bool UFormatedValue::getTime (CmTime& out)
{
	if (format != kFormatDateTime)
		return false;
	out.setSeconds (static_cast<uint32> (value));
	return true;
}

void UFormatedValue::setTime (const CmTime& time)
{
	setIntValue (static_cast<int32> (time.getSeconds ()));
}
