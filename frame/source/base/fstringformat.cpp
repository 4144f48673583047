// String formatting, numbers to and from text, and the numbering of names.
//
// The formatter follows the Windows runtime's printf family, for 8-bit and
// 16-bit formats alike: "%I64d" and "%ll" take 64-bit values, "l" means 32
// bits, "%s" and "%c" take text of the format's own width ("%S", "%C", "%hs",
// "%ls", "%ws" choose a width). Output goes into a fixed buffer and is cut at
// its size, always terminated.

#include "base/fstring.h"

#include "base/fstringunits.h"
#include "base/fwidechar.h"
#include "base/widelit.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace StringUnits;

namespace {

constexpr int32 kFormatUnits = 4096;        // the formatting buffer, terminator included
// Also keeps readNumber in range: below this limit n * 10 + 9 is at most 10485759, far inside an
// int32.
constexpr int32 kMaxFieldWidth = 1 << 20;   // wider fields are cut anyway

const char8 kInt64Format[] = "%I64d";
const char8 kFloatFormat[] = "%lf";
// A format that prints a format: with width 3 it yields "%c%03u", because "%%" leaves one percent
// sign and "%u" is filled with the width.
const char8 kSeparatedNumberFormat[] = "%%c%%0%uu";
// The same without a separator: width 3 yields "%03u".
const char8 kNumberFormat[] = "%%0%uu";

// Output of the formatter: keeps what fits and drops the rest.
template <class Unit>
class FormatSink
{
public:
	// Needs a capacity of at least 1. count stops at capacity - 1, which keeps the last unit free,
	// so terminate has room even after the output was cut.
	FormatSink (Unit* out, int32 capacity) : out (out), capacity (capacity), count (0) {}

	void put (Unit c)
	{
		if (count < capacity - 1)
			out[count++] = c;
	}
	void putRepeated (Unit c, int32 n)
	{
		// Stops once the buffer is full, so a huge field width costs no more than the space left.
		for (int32 i = 0; i < n && count < capacity - 1; i++)
			out[count++] = c;
	}
	void putUnits (const Unit* text, int32 n)
	{
		for (int32 i = 0; i < n && count < capacity - 1; i++)
			out[count++] = text[i];
	}
	// ASCII output of the runtime's own formatter, in either width.
	void putAscii (const char8* text, int32 n)
	{
		// The cast by way of unsigned char keeps a byte from 0x80 up from being sign-extended into
		// a 16-bit unit.
		for (int32 i = 0; i < n && count < capacity - 1; i++)
			out[count++] = static_cast<Unit> (static_cast<unsigned char> (text[i]));
	}
	// Nothing before this writes a terminator, so it has to be the last call.
	void terminate () { out[count] = 0; }

private:
	Unit* out;
	int32 capacity;
	int32 count;
};

// One conversion specification: %[flags][width][.precision][size]conversion.
struct FieldSpec
{
	enum Size
	{
		kDefaultSize,
		kCharSize,    // hh
		kShortSize,   // h: also narrow text for %c and %s
		kLongSize,    // l, w: 32-bit integers; wide text for %c and %s
		kInt64Size    // ll, I64, I, j, z, t
	};

	// left and zero can both be set; the padding functions let left win and then fill with spaces
	// on the right.
	bool left = false;
	bool plus = false;
	bool space = false;
	bool alternate = false;
	bool zero = false;
	int32 width = 0;
	int32 precision = -1;  // none
	Size size = kDefaultSize;
};

template <class Unit>
bool isFormatDigit (Unit c)
{
	return c >= '0' && c <= '9';
}

// Leaves p at the first unit that is no digit. Without digits the result is 0, so "%.f" has a
// precision of 0 and not a missing one.
template <class Unit>
int32 readNumber (const Unit*& p)
{
	int32 n = 0;
	while (isFormatDigit (*p))
	{
		// Digits beyond the limit are no longer added up but still consumed; otherwise they would
		// be taken for the conversion.
		if (n < kMaxFieldWidth)
			n = n * 10 + (*p - '0');
		p++;
	}
	return n < kMaxFieldWidth ? n : kMaxFieldWidth;
}

// Sign or "0x" before the digits, padding around them.
template <class Unit>
void putPadded (FormatSink<Unit>& sink, const FieldSpec& spec, const char8* prefix, int32 prefixLength,
                const char8* digits, int32 digitCount, int32 zeros)
{
	// Spaces go before the sign and zeros after it. "%+06d" of 42 has a total of 3 and a pad of 3,
	// giving "+00042". A precision switches the zero flag off: "%6.3d" of 42 pads with three
	// spaces and prints "   042".
	int32 total = prefixLength + zeros + digitCount;
	int32 pad = spec.width > total ? spec.width - total : 0;
	if (!spec.left && !(spec.zero && spec.precision < 0))
		sink.putRepeated (' ', pad);
	sink.putAscii (prefix, prefixLength);
	if (!spec.left && spec.zero && spec.precision < 0)
		sink.putRepeated ('0', pad);
	sink.putRepeated ('0', zeros);
	sink.putAscii (digits, digitCount);
	if (spec.left)
		sink.putRepeated (' ', pad);
}

// Splits the value into magnitude and sign, so that one digit loop serves the signed and unsigned
// conversions. args is a pointer, so the argument taken here is also consumed for the caller.
template <class Unit>
void formatInteger (FormatSink<Unit>& sink, const FieldSpec& spec, char8 conversion, va_list* args)
{
	bool isSigned = conversion == 'd' || conversion == 'i';
	uint64 magnitude = 0;
	bool negative = false;
	if (isSigned)
	{
		int64 v;
		switch (spec.size)
		{
			// Types smaller than int arrive promoted, so an int is read and then cut back: "%hhd"
			// of 200 prints -56.
			case FieldSpec::kCharSize: v = static_cast<signed char> (va_arg (*args, int)); break;
			case FieldSpec::kShortSize: v = static_cast<short> (va_arg (*args, int)); break;
			case FieldSpec::kInt64Size: v = static_cast<int64> (va_arg (*args, long long)); break;
			default: v = va_arg (*args, int); break;
		}
		negative = v < 0;
		// Negated as unsigned, because the smallest int64 has no positive counterpart in its own
		// type.
		magnitude = negative ? 0 - static_cast<uint64> (v) : static_cast<uint64> (v);
	}
	else
	{
		switch (spec.size)
		{
			case FieldSpec::kCharSize: magnitude = static_cast<unsigned char> (va_arg (*args, unsigned)); break;
			case FieldSpec::kShortSize: magnitude = static_cast<unsigned short> (va_arg (*args, unsigned)); break;
			case FieldSpec::kInt64Size: magnitude = va_arg (*args, unsigned long long); break;
			default: magnitude = va_arg (*args, unsigned); break;
		}
	}

	uint32 base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
	const char8* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
	// Octal needs the most room, 22 digits for a 64-bit value. The loop yields the lowest digit
	// first, hence the reversal below.
	char8 reversed[24];
	int32 n = 0;
	for (uint64 v = magnitude; v != 0; v /= base)
		reversed[n++] = symbols[v % base];
	if (magnitude == 0 && spec.precision != 0)
		reversed[n++] = '0';  // "%.0d" of 0 prints no digit
	char8 digits[24];
	for (int32 i = 0; i < n; i++)
		digits[i] = reversed[n - 1 - i];

	// Two units are enough: a sign belongs to the decimal conversions and "0x" to the unsigned
	// hexadecimal ones, so they do not meet.
	char8 prefix[2];
	int32 prefixLength = 0;
	if (negative)
		prefix[prefixLength++] = '-';
	else if (isSigned && spec.plus)
		prefix[prefixLength++] = '+';
	else if (isSigned && spec.space)
		prefix[prefixLength++] = ' ';
	if (spec.alternate && base == 16 && magnitude != 0)
	{
		prefix[prefixLength++] = '0';
		prefix[prefixLength++] = conversion;
	}
	// "%.5d" of 42 has 2 digits and gets 3 zeros, "00042".
	int32 zeros = spec.precision > n ? spec.precision - n : 0;
	// The alternate octal form wants a leading 0 and adds one only if there is none yet: "%#o" of
	// 8 prints "010", and "%#.0o" of 0, which has no digits, prints "0".
	if (spec.alternate && base == 8 && zeros == 0 && (n == 0 || digits[0] != '0'))
		zeros = 1;
	putPadded (sink, spec, prefix, prefixLength, digits, n, zeros);
}

template <class Unit>
void formatPointer (FormatSink<Unit>& sink, const FieldSpec& spec, va_list* args)
{
	// The Windows runtime prints a pointer as all its hex digits, upper case.
	uint64 value = reinterpret_cast<uintptr_t> (va_arg (*args, void*));
	char8 digits[16];
	for (int32 i = 15; i >= 0; i--, value >>= 4)
		digits[i] = "0123456789ABCDEF"[value & 15];
	// Precision and zero flag are dropped, so a wider field is filled with spaces around the 16
	// digits.
	FieldSpec plain = spec;
	plain.precision = -1;
	plain.zero = false;
	putPadded (sink, plain, "", 0, digits, 16, 0);
}

template <class Unit>
void formatFloat (FormatSink<Unit>& sink, const FieldSpec& spec, char8 conversion, va_list* args)
{
	double value = va_arg (*args, double);
	// The runtime's formatter does the digits; the field is rebuilt from the spec.
	char8 format[48];
	int32 f = 0;
	format[f++] = '%';
	if (spec.left)
		format[f++] = '-';
	if (spec.plus)
		format[f++] = '+';
	if (spec.space)
		format[f++] = ' ';
	if (spec.alternate)
		format[f++] = '#';
	if (spec.zero)
		format[f++] = '0';
	// A width of 0 is written as well; the runtime reads that digit as the zero flag without a
	// width, which pads nothing.
	f += snprintf (format + f, sizeof (format) - f, "%d", static_cast<int> (spec.width));
	if (spec.precision >= 0)
		f += snprintf (format + f, sizeof (format) - f, ".%d", static_cast<int> (spec.precision));
	format[f++] = conversion;
	format[f] = 0;

	char8 text[kFormatUnits];
	// snprintf returns the length the full text would have had, which "%.5000f" pushes past the
	// buffer; hence the cap below. A negative result means failure and prints nothing.
	int written = snprintf (text, sizeof (text), format, value);
	if (written > 0)
		sink.putAscii (text, written < kFormatUnits ? written : kFormatUnits - 1);
}

// Here the zero flag works for text too: "%05s" of "ab" prints "000ab".
template <class Unit>
void putText (FormatSink<Unit>& sink, const FieldSpec& spec, const Unit* text, int32 n)
{
	int32 pad = spec.width > n ? spec.width - n : 0;
	if (!spec.left)
		sink.putRepeated (spec.zero ? '0' : ' ', pad);
	sink.putUnits (text, n);
	if (spec.left)
		sink.putRepeated (' ', pad);
}

// A text of the format's own width.
template <class Unit>
void formatSameWidth (FormatSink<Unit>& sink, const FieldSpec& spec, const Unit* text)
{
	static const char8 kNull[] = "(null)";
	if (!text)
	{
		// Copied unit by unit, as the literal is narrow and Unit may be 16 bits wide; the seventh
		// unit is the terminator. Precision cuts this text like any other, so "%.3s" prints "(nu".
		Unit null[7];
		for (int32 i = 0; i < 7; i++)
			null[i] = static_cast<Unit> (kNull[i]);
		putText (sink, spec, null, static_cast<int32> (unitCount (null, spec.precision)));
		return;
	}
	putText (sink, spec, text, static_cast<int32> (unitCount (text, spec.precision)));
}

// Only as much of the other width as can reach the output is converted.
void formatOtherWidth (FormatSink<char16>& sink, const FieldSpec& spec, const char8* text)
{
	if (!text)
		return formatSameWidth<char16> (sink, spec, nullptr);
	int32 n = static_cast<int32> (unitCount (text, kFormatUnits - 1));
	char16 wide[kFormatUnits];
	// The conversion fails for a length of 0, so that case is skipped. With an explicit length no
	// terminator is written, and the result counts text units alone.
	int32 units = n > 0 ? MultiByteToWideChar (CP_ACP, 0, text, n, asWCHAR (wide), kFormatUnits) : 0;
	if (units < 0)
		units = 0;
	// Applied after the conversion, so precision counts units of the output and not bytes of the
	// argument.
	if (spec.precision >= 0 && units > spec.precision)
		units = spec.precision;
	putText (sink, spec, wide, units);
}

void formatOtherWidth (FormatSink<char8>& sink, const FieldSpec& spec, const char16* text)
{
	if (!text)
		return formatSameWidth<char8> (sink, spec, nullptr);
	int32 n = static_cast<int32> (unitCount (text, kFormatUnits - 1));
	char8 narrow[2 * kFormatUnits];  // room for double-byte code pages
	int32 bytes = n > 0 ? WideCharToMultiByte (CP_ACP, 0, asWCHAR (text), n, narrow, sizeof (narrow), nullptr, nullptr) : 0;
	if (bytes < 0)
		bytes = 0;
	// Precision counts bytes of the code page here, as the output is narrow.
	if (spec.precision >= 0 && bytes > spec.precision)
		bytes = spec.precision;
	putText (sink, spec, narrow, bytes);
}

template <class Unit>
void formatCharacter (FormatSink<Unit>& sink, const FieldSpec& spec, bool wideArgument, va_list* args)
{
	// Narrow and wide characters both arrive promoted to int, so one read serves either.
	int value = va_arg (*args, int);
	Unit c;
	if (wideArgument == (sizeof (Unit) == sizeof (char16)))
		c = static_cast<Unit> (value);
	else if constexpr (sizeof (Unit) == sizeof (char16))
	{
		// The '?' is printed if the conversion stores nothing.
		char16 w = u'?';
		toWideChar (static_cast<char8> (value), w);
		c = w;
	}
	else
	{
		char8 b = '?';
		toAnsiChar (static_cast<char16> (value), b);
		c = b;
	}
	FieldSpec field = spec;
	field.precision = -1;
	putText (sink, field, &c, 1);
}

// Walks the format once. Plain units are copied; after a percent sign the flags, width, precision
// and size are gathered in a FieldSpec, and the conversion decides which function takes the
// argument. Arguments must be read in the order of the format, since one read with the wrong size
// would shift those after it. A null format gives an empty text.
template <class Unit>
void formatUnits (Unit* out, int32 capacity, const Unit* format, va_list* args)
{
	constexpr bool kWideFormat = sizeof (Unit) == sizeof (char16);
	FormatSink<Unit> sink (out, capacity);
	for (const Unit* p = format; p && *p; p++)
	{
		if (*p != '%')
		{
			sink.put (*p);
			continue;
		}
		// start keeps the place of the percent sign for the case of an unknown conversion.
		const Unit* start = p++;
		FieldSpec spec;
		// Flags may come in any order and be repeated. A 0 is a flag only in this place; after
		// another digit it belongs to the width.
		for (;; p++)
		{
			if (*p == '-')
				spec.left = true;
			else if (*p == '+')
				spec.plus = true;
			else if (*p == ' ')
				spec.space = true;
			else if (*p == '#')
				spec.alternate = true;
			else if (*p == '0')
				spec.zero = true;
			else
				break;
		}
		if (*p == '*')
		{
			int32 w = va_arg (*args, int);
			// A negative width argument asks for left alignment: -8 means a field of 8 filled on
			// the right. INT32_MIN has no positive counterpart and gets the limit.
			if (w < 0)
			{
				spec.left = true;
				w = w == INT32_MIN ? kMaxFieldWidth : -w;
			}
			spec.width = w < kMaxFieldWidth ? w : kMaxFieldWidth;
			p++;
		}
		else
			spec.width = readNumber (p);
		if (*p == '.')
		{
			p++;
			if (*p == '*')
			{
				int32 precision = va_arg (*args, int);
				// A negative precision argument counts as none given, which differs from 0.
				spec.precision = precision < 0 ? -1 : (precision < kMaxFieldWidth ? precision : kMaxFieldWidth);
				p++;
			}
			else
				spec.precision = readNumber (p);
		}

		// Size prefixes
		if (*p == 'h')
		{
			p++;
			spec.size = FieldSpec::kShortSize;
			if (*p == 'h')
			{
				p++;
				spec.size = FieldSpec::kCharSize;
			}
		}
		else if (*p == 'l')
		{
			p++;
			spec.size = FieldSpec::kLongSize;
			if (*p == 'l')
			{
				p++;
				spec.size = FieldSpec::kInt64Size;
			}
		}
		else if (*p == 'w')
		{
			p++;
			spec.size = FieldSpec::kLongSize;
		}
		else if (*p == 'L')
			p++;  // long double is double on Windows
		else if (*p == 'I')
		{
			p++;
			// p[1] is read only when p[0] matched, so the look ahead does not pass the end of the
			// format.
			if (p[0] == '6' && p[1] == '4')
				p += 2, spec.size = FieldSpec::kInt64Size;
			else if (p[0] == '3' && p[1] == '2')
				p += 2, spec.size = FieldSpec::kDefaultSize;
			else
				spec.size = FieldSpec::kInt64Size;  // pointer-sized
		}
		else if (*p == 'j' || *p == 'z' || *p == 't')
		{
			p++;
			spec.size = FieldSpec::kInt64Size;
		}

		Unit conversion = *p;
		// Must leave the loop here, because its p++ would step over the terminator. What was
		// printed before the unfinished specification stays.
		if (conversion == 0)
			break;  // a format that ends inside a specification
		switch (conversion)
		{
			case 'd':
			case 'i':
			case 'u':
			case 'o':
			case 'x':
			case 'X':
				formatInteger (sink, spec, static_cast<char8> (conversion), args);
				break;
			case 'e':
			case 'E':
			case 'f':
			case 'F':
			case 'g':
			case 'G':
			case 'a':
			case 'A':
				formatFloat (sink, spec, static_cast<char8> (conversion), args);
				break;
			case 'p':
				formatPointer (sink, spec, args);
				break;
			case 'c':
			case 'C':
			{
				// Lower case means the format's own width, upper case the other, and a size prefix
				// overrides both: in a 16-bit format "%C" takes a narrow character but "%lC" a
				// wide one.
				bool wideArgument = conversion == 'c' ? kWideFormat : !kWideFormat;
				if (spec.size == FieldSpec::kShortSize)
					wideArgument = false;
				else if (spec.size == FieldSpec::kLongSize)
					wideArgument = true;
				formatCharacter (sink, spec, wideArgument, args);
				break;
			}
			case 's':
			case 'S':
			{
				bool wideArgument = conversion == 's' ? kWideFormat : !kWideFormat;
				if (spec.size == FieldSpec::kShortSize)
					wideArgument = false;
				else if (spec.size == FieldSpec::kLongSize)
					wideArgument = true;
				// if constexpr is needed because formatOtherWidth exists just once for each sink
				// type, so the other call would not compile. One branch runs, so one pointer is
				// consumed.
				if (wideArgument == kWideFormat)
					formatSameWidth (sink, spec, va_arg (*args, const Unit*));
				else if constexpr (kWideFormat)
					formatOtherWidth (sink, spec, va_arg (*args, const char8*));
				else
					formatOtherWidth (sink, spec, va_arg (*args, const char16*));
				break;
			}
			case '%':
				sink.put ('%');
				break;
			// The argument is taken all the same, so that the following ones stay in step.
			case 'n':
				(void) va_arg (*args, void*);  // counts are not written back
				break;
			// No argument is consumed: "%y" puts out its two units and the next specification gets
			// the next argument.
			default:
				// An unknown conversion is copied as it stands.
				sink.putUnits (start, static_cast<int32> (p - start + 1));
				break;
		}
	}
	sink.terminate ();
}

// Gives formatUnits an argument list of its own, for callers that hold plain values.
template <class Unit>
void formatInto (Unit* out, int32 capacity, const Unit* format, ...)
{
	va_list args;
	va_start (args, format);
	formatUnits (out, capacity, format, &args);
	va_end (args);
}

template <class Unit>
const Unit* literal (const char8* text)
{
	if constexpr (sizeof (Unit) == sizeof (char16))
		return WideLiteralTable::instance ().getString (text);
	else
		return text;
}

// The scanner of the runtime library reads one value at each position in turn.
template <class T>
bool scanNarrow (const char8* text, const char8* format, T& value, bool scanToEnd)
{
	// Without scanToEnd just the first position is tried. With it "ab12" fails at 'a' and 'b' and
	// reads 12 at the third. sscanf skips leading white space itself, so " 12" is read either way.
	// T must be the type that format names, as sscanf writes through the pointer unchecked.
	if (!text)
		return false;
	for (const char8* p = text; *p; p++)
	{
		T read;
		if (sscanf (p, format, &read) == 1)
		{
			// value is written on success only, so a default of the caller survives a failure.
			value = read;
			return true;
		}
		if (!scanToEnd)
			return false;
	}
	return false;
}

// The wide forms read a narrow copy in the system ANSI code page.
template <class T>
bool scanWide (const char16* text, const char8* format, T& value, bool scanToEnd)
{
	if (!text || !text[0])
		return false;
	String copy (text);
	if (!copy.makeNarrow (CP_ACP))
		return false;
	return scanNarrow (copy.text8 (), format, value, scanToEnd);
}

} // namespace

// The parts of the formatting that depend on the unit type; the String methods below choose the
// width.
struct StringFormatting
{
	// Formats into a local buffer and assigns at the end, so the format and the text arguments may
	// point into s itself.
	template <class Unit>
	static String& vprintf (String& s, const Unit* format, va_list args)
	{
		Unit buffer[kFormatUnits];
		va_list copy;
		// Works on a copy, which leaves the caller's list where it was. It also gives a real
		// va_list to take the address of: where that type is an array, the parameter is a mere
		// pointer.
		va_copy (copy, args);
		formatUnits (buffer, kFormatUnits, format, &copy);
		va_end (copy);
		return s.assign (buffer, -1, true);
	}

	template <class Unit>
	static String& fromFloat (String& s, double value)
	{
		Unit buffer[kFormatUnits];
		formatInto (buffer, kFormatUnits, literal<Unit> (kFloatFormat), value);
		// Trailing zeros go, but one digit stays after the point: 3 gives 3.0.
		Unit* end = buffer;
		Unit* point = nullptr;
		// One pass finds both the first point and the end of the text.
		for (; *end; end++)
			if (!point && *end == '.')
				point = end;
		// 0.25 is printed as "0.250000" and cut to "0.25"; the loop stops at the digit after the
		// point. A text without a point, such as that of infinity, stays whole.
		if (point)
			for (Unit* last = end - 1; last > point + 1 && *last == '0'; last--)
				*last = 0;
		return s.assign (buffer, -1, true);
	}

	// Builds a format holding the width and prints with it: width 3, separator '_' and number 7
	// append "_007". Width 0 leads to "%00u", which prints the bare "7".
	template <class Unit>
	static void appendNumber (String& s, uint32 width, Unit separator, uint32 number)
	{
		String format;
		String suffix;
		if (separator)
		{
			format.printf (literal<Unit> (kSeparatedNumberFormat), width);
			// The cast holds because printf with a Unit format leaves a text of that width.
			suffix.printf (static_cast<const Unit*> (format.rawBuffer ()), separator, number);
		}
		else
		{
			format.printf (literal<Unit> (kNumberFormat), width);
			suffix.printf (static_cast<const Unit*> (format.rawBuffer ()), number);
		}
		s.append (suffix);
	}
};

//------------------------------------------------------------------------
// Formatting
//------------------------------------------------------------------------

String& String::printf (const char8* format, ...)
{
	va_list args;
	va_start (args, format);
	vprintf (format, args);
	va_end (args);
	return *this;
}

String& String::vprintf (const char8* format, va_list args)
{
	return StringFormatting::vprintf (*this, format, args);
}

String& String::printf (const char16* format, ...)
{
	va_list args;
	va_start (args, format);
	vprintf (format, args);
	va_end (args);
	return *this;
}

String& String::vprintf (const char16* format, va_list args)
{
	return StringFormatting::vprintf (*this, format, args);
}

String& String::fromInt64 (int64 value)
{
	// The width of the format decides the width of the result, so the string keeps the one it has.
	if (isWide)
		return printf (WideLiteralTable::instance ().getString (kInt64Format), value);
	return printf (kInt64Format, value);
}

String& String::fromFloat (double value)
{
	if (isWide)
		return StringFormatting::fromFloat<char16> (*this, value);
	return StringFormatting::fromFloat<char8> (*this, value);
}

//------------------------------------------------------------------------
// Parsing
//------------------------------------------------------------------------

bool ConstString::parseInt64Narrow (const char8* text, int64& value, bool scanToEnd)
{
	// Read as long long, the type "%lld" stands for, and then converted to int64.
	long long read;
	if (!scanNarrow (text, "%lld", read, scanToEnd))
		return false;
	value = read;
	return true;
}

bool ConstString::parseInt64Wide (const char16* text, int64& value, bool scanToEnd)
{
	long long read;
	if (!scanWide (text, "%lld", read, scanToEnd))
		return false;
	value = read;
	return true;
}

bool ConstString::parseUInt64Narrow (const char8* text, uint64& value, bool scanToEnd)
{
	unsigned long long read;
	if (!scanNarrow (text, "%llu", read, scanToEnd))
		return false;
	value = read;
	return true;
}

bool ConstString::parseUInt64Wide (const char16* text, uint64& value, bool scanToEnd)
{
	// With "%llu" a leading minus is accepted and the value wraps: "-1" reads as the largest
	// uint64.
	unsigned long long read;
	if (!scanWide (text, "%llu", read, scanToEnd))
		return false;
	value = read;
	return true;
}

bool ConstString::parseHexByteNarrow (const char8* text, uint8& value, bool scanToEnd)
{
	unsigned read;
	if (!scanNarrow (text, "%x", read, scanToEnd))
		return false;
	// "%x" reads as many digits as follow, and the low 8 bits are kept: "7F" gives 127 and "1FF"
	// gives 255.
	value = static_cast<uint8> (read);
	return true;
}

bool ConstString::parseHexByteWide (const char16* text, uint8& value, bool scanToEnd)
{
	unsigned read;
	if (!scanWide (text, "%x", read, scanToEnd))
		return false;
	value = static_cast<uint8> (read);
	return true;
}

bool ConstString::parseInt64 (int64& value, uint32 offset, bool scanToEnd) const
{
	// offset counts units of the string's own width and must lie before the terminator.
	if (isEmpty () || offset >= len)
		return false;
	return isWide ? parseInt64Wide (buffer16 () + offset, value, scanToEnd)
	              : parseInt64Narrow (buffer8 () + offset, value, scanToEnd);
}

bool ConstString::parseUInt64 (uint64& value, uint32 offset, bool scanToEnd) const
{
	if (isEmpty () || offset >= len)
		return false;
	return isWide ? parseUInt64Wide (buffer16 () + offset, value, scanToEnd)
	              : parseUInt64Narrow (buffer8 () + offset, value, scanToEnd);
}

bool ConstString::parseHexByte (uint8& value, uint32 offset, bool scanToEnd) const
{
	if (isEmpty () || offset >= len)
		return false;
	return isWide ? parseHexByteWide (buffer16 () + offset, value, scanToEnd)
	              : parseHexByteNarrow (buffer8 () + offset, value, scanToEnd);
}

bool ConstString::parseInt32 (int32& value, uint32 offset, bool scanToEnd) const
{
	int64 read;
	if (!parseInt64 (read, offset, scanToEnd))
		return false;
	// Keeps the low 32 bits instead of limiting the value: 4294967295 becomes -1 and 4294967297
	// becomes 1.
	value = static_cast<int32> (static_cast<uint32> (static_cast<uint64> (read)));
	return true;
}

bool ConstString::parseUInt32 (uint32& value, uint32 offset, bool scanToEnd) const
{
	uint64 read;
	if (!parseUInt64 (read, offset, scanToEnd))
		return false;
	value = static_cast<uint32> (read);
	return true;
}

bool ConstString::parseFloat (double& value, uint32 offset, bool scanToEnd) const
{
	if (isEmpty () || offset >= len)
		return false;
	// Only the first comma is a decimal point: "1,234.5" reads 1.234.
	String copy (*this);
	// Searched from offset on, so a comma before the number is left alone. A point ahead of the
	// comma still ends the matter: "1.5,2" becomes "1.5.2" and reads 1.5.
	int32 comma = copy.findNext (static_cast<int32> (offset), ',');
	if (comma >= 0)
		copy.setCharAt (static_cast<uint32> (comma), '.');
	// The length is checked again, as narrowing can change it.
	if (!copy.makeNarrow (CP_ACP) || offset >= static_cast<uint32> (copy.length ()))
		return false;
	double read;
	if (!scanNarrow (copy.text8 () + offset, "%lf", read, scanToEnd))
		return false;
	value = read;
	return true;
}

//------------------------------------------------------------------------
// Numbering
//------------------------------------------------------------------------

int32 ConstString::trailingNumberIndex (uint32 width) const
{
	// Walks back over the digits at the end: "Track 12" gives 6, a text of digits alone gives 0
	// and one that ends otherwise gives -1.
	if (isEmpty () || !isDigitAt (len - 1))
		return -1;
	int32 start = static_cast<int32> (len) - 1;
	while (start > 0 && isDigitAt (static_cast<uint32> (start - 1)))
		start--;
	// A width other than 0 must match exactly: "a12" with width 3 gives -1.
	if (width != 0 && len - static_cast<uint32> (start) != width)
		return -1;
	return start;
}

// Cuts the number off the end and appends the next one. "Take 009" with width 3 and a space as
// separator loses " 009" and gains " 010"; "Take" has no number and becomes "Take 001". A larger
// minimum replaces the new number.
bool String::incrementTrailingNumber (uint32 width, char16 separator, uint32 minimum)
{
	// The one case that returns false, tested before the text is touched.
	if (width > 32)
		return false;
	int64 number = 1;
	int32 p = trailingNumberIndex (0);
	if (p >= 0)
	{
		int64 value;
		// Added as unsigned, since adding 1 to the largest int64 would overflow. That sum wraps to
		// a negative number, which the minimum below replaces. If parsing fails, the count starts
		// at 1.
		if (parseInt64 (value, static_cast<uint32> (p), true))
			number = static_cast<int64> (static_cast<uint64> (value) + 1);
		// The old separator goes with the number, or it would stand twice once appendNumber adds
		// it again.
		if (separator != 0 && p > 0 && matchesChar (static_cast<uint32> (p - 1), separator))
			p--;
		resize (static_cast<uint32> (p), isWide);
		updateLength ();
	}
	if (number < static_cast<int64> (minimum))
		number = minimum;

	// The number formats take a 32-bit argument, so the low half is passed on.
	uint32 low = static_cast<uint32> (static_cast<uint64> (number));
	// Tested after the cut: a text that was just a number gets no separator in front, so "7"
	// becomes "8".
	char16 usedSeparator = isEmpty () ? 0 : separator;
	if (isWide)
		StringFormatting::appendNumber<char16> (*this, width, usedSeparator, low);
	else
	{
		char8 narrowSeparator = 0;
		if (usedSeparator)
		{
			// As the code page writes it: a character it lacks becomes its default.
			char16 in[2] = {usedSeparator, 0};
			char8 out[4] = {};
			if (WideCharToMultiByte (CP_ACP, 0, asWCHAR (in), 1, out, sizeof (out), nullptr, nullptr) < 1)
				out[0] = '?';
			narrowSeparator = out[0];
		}
		StringFormatting::appendNumber<char8> (*this, width, narrowSeparator, low);
	}
	return true;
}
