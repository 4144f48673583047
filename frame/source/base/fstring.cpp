/*
 * Holds text as either 8-bit or UTF-16 units: a view that points at a buffer it does not own, an
 * owning string built on it with heap blocks, and a counted object that carries such a string
 * through interfaces. Comparing and searching run on templates shared by both widths; when the two
 * sides differ in width, the narrow one is first widened into a temporary. An owned buffer changes
 * size in one routine that leaves the length to its caller, while conversions build a new block
 * and swap it in once it is complete. Reading an owned string in its other width converts it in
 * place, so pointers taken earlier become invalid. A secret mark travels with copied text and
 * decides how blocks are grown and released.
 */
#include "base/fstring.h"

#include "base/fsecret.h"
#include "base/fstringunits.h"
#include "base/fwidechar.h"
#include "base/widelit.h"

#include <windows.h>

#include <malloc.h>

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#ifndef _WIN32
#include <locale.h>
#include <wctype.h>
#endif

// constinit has both identifiers built at compile time, so static initialisers in other files can
// compare against them in whatever order they run.
constinit const FUID IStringResult::iid (0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8);
constinit const FUID IString::iid (0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF);

using namespace StringUnits;

namespace StringUnits {

const char8 kEmptyNarrowText[] = "";

// The shared empty wide text: the literal cache's copy of the empty literal.
// Reached through a function so that static initialisers of any file may use it.
const char16* emptyWide ()
{
	static const char16* empty = WideLiteralTable::instance ().getString ("");
	return empty;
}

// --- The runtime library's character tests

#ifndef _WIN32
// The Windows runtime's wide tests know all of Unicode in the default locale;
// glibc's "C" locale knows only ASCII, so the tests ask a private C.UTF-8 locale
// object. The process's locale is never changed.
locale_t unicodeCType ()
{
	// Created on first use and kept for the life of the process. If the locale cannot be created
	// the pointer is null, and the tests fall back to the current locale.
	static const locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (0));
	return locale;
}
#endif

// Tests one UTF-16 unit. A character beyond U+FFFF arrives as two surrogates, each tested by
// itself, so it is not recognised as a letter.
bool runtimeIsWAlpha (char16 c)
{
#ifdef _WIN32
	return iswalpha (c) != 0;
#else
	locale_t locale = unicodeCType ();
	return (locale ? iswalpha_l (c, locale) : iswalpha (c)) != 0;
#endif
}

bool runtimeIsWAlnum (char16 c)
{
#ifdef _WIN32
	return iswalnum (c) != 0;
#else
	locale_t locale = unicodeCType ();
	return (locale ? iswalnum_l (c, locale) : iswalnum (c)) != 0;
#endif
}

bool runtimeIsWSpace (char16 c)
{
#ifdef _WIN32
	return iswspace (c) != 0;
#else
	locale_t locale = unicodeCType ();
	return (locale ? iswspace_l (c, locale) : iswspace (c)) != 0;
#endif
}

// A wide character as exactly one byte of the system ANSI code page. A character
// the code page lacks would come back as the default character, or without
// WC_NO_BEST_FIT_CHARS as a look-alike (A for U+0100): neither is a match.
bool toAnsiChar (char16 c, char8& out)
{
	// Where the system code page is UTF-8 only ASCII is one byte, and the
	// conversion refuses to say whether it used the default character.
	if (GetACP () == CP_UTF8)
	{
		if (c >= 0x80)
			return false;
		out = static_cast<char8> (c);
		return true;
	}
	char16 in[2] = {c, 0};
	char8 bytes[2];
	BOOL usedDefault = FALSE;
	// The result must be exactly one byte. A character that takes two bytes in a double-byte code
	// page gives 2 here and is refused like one the code page lacks.
	if (WideCharToMultiByte (CP_ACP, WC_NO_BEST_FIT_CHARS, asWCHAR (in), 1, bytes, 2, nullptr, &usedDefault) != 1 ||
	    usedDefault)
		return false;
	out = bytes[0];
	return true;
}

bool toWideChar (char8 c, char16& out)
{
	char16 units[2];
	// A byte the code page does not define alone (a lead byte, or any byte
	// from 0x80 in UTF-8) is no character.
	if (MultiByteToWideChar (CP_ACP, MB_ERR_INVALID_CHARS, &c, 1, asWCHAR (units), 2) != 1)
		return false;
	out = units[0];
	return true;
}

} // namespace StringUnits

namespace {

bool runtimeIsWDigit (char16 c)
{
#ifdef _WIN32
	return iswdigit (c) != 0;
#else
	locale_t locale = StringUnits::unicodeCType ();
	return (locale ? iswdigit_l (c, locale) : iswdigit (c)) != 0;
#endif
}

// --- Unit helpers shared by both widths

bool isDigitUnit (char8 c) { return isdigit (static_cast<unsigned char> (c)) != 0; }
bool isDigitUnit (char16 c) { return runtimeIsWDigit (c); }

// Units as the standard comparisons see them: bytes unsigned, UTF-16 units unsigned.
int32 unsignedValue (char8 c) { return static_cast<unsigned char> (c); }
// Both widths widen to int32 before they are subtracted, so the difference of two units keeps its
// sign.
int32 unsignedValue (char16 c) { return c; }

// Natural order takes narrow units as signed bytes, so bytes from 0x80 sort first.
int32 signedValue (char8 c) { return static_cast<signed char> (c); }
int32 signedValue (char16 c) { return c; }

// The runtime library's case folding in its default locale: only A-Z / a-z.
int32 foldLowerAscii (int32 c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
int32 foldUpperAscii (int32 c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// strcmp/strncmp and their case-folding forms (A-Z folded to lower case), for
// either width: n < 0 compares the whole texts.
template <class Unit>
int32 compareUnits (const Unit* a, const Unit* b, int32 n, bool caseInsensitive)
{
	// With n below 0 only a difference or the terminator ends the loop, so both texts must be
	// terminated. "ab" against "abc" reaches i = 2 and gives 0 - 99 = -99. An n beyond the shorter
	// text is harmless, because its terminator differs from the other's unit.
	for (int32 i = 0; n < 0 || i < n; i++)
	{
		int32 ca = unsignedValue (a[i]);
		int32 cb = unsignedValue (b[i]);
		if (caseInsensitive)
		{
			ca = foldLowerAscii (ca);
			cb = foldLowerAscii (cb);
		}
		if (ca != cb)
			return ca - cb;
		if (ca == 0)
			break;
	}
	return 0;
}

// Compares digit runs as numbers without converting them, so their length is unlimited: leading
// zeros are skipped, then the longer run wins, then the first differing digit. "file10" against
// "file9" has runs of 2 and 1 and answers 1. A null text sorts before a non-null one.
template <class Unit>
int32 naturalCompareUnits (const Unit* a, const Unit* b, bool caseSensitive)
{
	if (!a)
		return b ? -1 : 0;
	if (!b)
		return 1;
	while (*a && *b)
	{
		if (isDigitUnit (*a) && isDigitUnit (*b))
		{
			// Zeros are counted apart so that they do not lengthen the run. "007" against "7"
			// leaves equal runs of one digit, and the zero counts 2 and 0 then answer 2. A number
			// made of zeros alone has a run of length 0.
			int32 zerosA = 0, zerosB = 0;
			while (*a == '0')
				a++, zerosA++;
			while (*b == '0')
				b++, zerosB++;
			int32 runA = 0, runB = 0;
			while (isDigitUnit (a[runA]))
				runA++;
			while (isDigitUnit (b[runB]))
				runB++;
			if (runA != runB)
				return runA - runB;  // the longer number is the greater
			for (int32 i = 0; i < runA; i++)
				if (a[i] != b[i])
					return signedValue (a[i]) - signedValue (b[i]);
			// The zeros decide at once, before the rest of the text is seen: "a1b" sorts before
			// "a01a" although b follows a.
			if (zerosA != zerosB)
				return zerosA - zerosB;  // equal values: more leading zeros sort later
			a += runA;
			b += runB;
			// The run may have ended at the terminator, so the loop condition has to be tested
			// again before another unit is compared.
			continue;
		}
		int32 ca = signedValue (*a);
		int32 cb = signedValue (*b);
		if (!caseSensitive)
		{
			// This order folds to upper case while compareUnits folds to lower, which matters for
			// the characters between Z and a: without case, "_" (95) sorts after "a" (65 once
			// folded) here, but before it (97) there.
			ca = foldUpperAscii (ca);
			cb = foldUpperAscii (cb);
		}
		if (ca != cb)
			return ca - cb;
		a++;
		b++;
	}
	// At least one text has ended. When the other goes on, the ended one is its prefix and sorts
	// first.
	if (!*a && !*b)
		return 0;
	return !*a ? -1 : 1;
}

// The value function decides how a unit enters the sum, signed or unsigned. With size 100, "ab"
// gives 97 * 64 + 98 = 6306 and so 6. The size is a divisor on both paths and must not be 0.
template <class Unit>
uint32 hashUnits (const Unit* text, uint32 size, int32 (*value) (Unit))
{
	// h = (h * 64 + unit) mod size in wrapping 32-bit arithmetic, with the
	// remainder taken by multiplication: a 32-bit remainder is the high part
	// of (ceil (2^64 / size) * a mod 2^64) * size, exact for every 32-bit a
	// and size. One division per text instead of one per unit.
	uint32 h = 0;
	// Null and empty texts share the hash 0 and never reach the divisions.
	if (!text || !*text)
		return 0;
	// While h * 64 + unit cannot wrap (h below 2^25, units from 0 to 0xFFFF),
	// each remainder of the sum is the remainder of the whole number written
	// in base 64, so six units at a time fold into one 64-bit remainder. A
	// negative unit hands the rest of the text to the step by step loop.
	if (size <= (uint32 (1) << 25))
	{
		// x stays below 2^62, and the quotient by the reciprocal floor
		// ((2^64 - 1) / size) falls short of the true one by at most 2: two
		// subtractions at most instead of a 64-bit division per six units.
		uint64 reciprocal = ~uint64 (0) / size;
		// A full group of six asks for another pass. When the text ends exactly there, that pass
		// takes no unit, x is just h, and since h is already below size it stays unchanged.
		for (bool more = true; more;)
		{
			uint64 x = h;
			int32 k = 0;
			for (; k < 6 && *text; k++, ++text)
			{
				int32 c = value (*text);
				if (c < 0)
					break;
				x = x * 64 + static_cast<uint32> (c);
			}
			uint64 r = x - static_cast<uint64> ((static_cast<unsigned __int128> (x) * reciprocal) >> 64) * size;
			while (r >= size)
				r -= size;
			h = static_cast<uint32> (r);
			// A short group means the text has ended or a negative unit was met. In the second
			// case text still points at that unit, and the loop below continues from it.
			more = k == 6;
		}
	}
	// Adding 1 to the rounded-down quotient gives the rounded-up 2^64 / size, for powers of two as
	// well. For size 1 the sum wraps to 0, which still yields the correct remainder 0.
	uint64 inverse = ~uint64 (0) / size + 1;
	for (; *text; ++text)
	{
		uint32 a = h * 64 + static_cast<uint32> (value (*text));
		h = static_cast<uint32> ((static_cast<unsigned __int128> (inverse * a) * size) >> 64);
	}
	return h;
}

template <class Unit>
int32 findUnitForward (const Unit* text, uint32 length, int32 start, Unit c, bool caseInsensitive, int32 endIndex)
{
	// endIndex is inclusive: with length 10 and endIndex 4 the bound is 5, so indices 0 to 4 are
	// searched. A negative endIndex, or one past the end, means the whole text. Length 0 gives
	// bound 0, and the text is not read.
	int32 bound = endIndex >= 0 && endIndex < static_cast<int32> (length) ? endIndex + 1 : static_cast<int32> (length);
	// Folds through toLower, which asks the platform about characters beyond ASCII. The text
	// searches fold A-Z only, so without case a search for the single character U+00C9 finds
	// U+00E9, while a search for a text does not.
	if (caseInsensitive)
		c = ConstString::toLower (c);
	for (int32 i = start < 0 ? 0 : start; i < bound; i++)
	{
		Unit u = caseInsensitive ? ConstString::toLower (text[i]) : text[i];
		if (u == c)
			return i;
	}
	return -1;
}

// Reads the terminator too: from the length, a search for 0 finds it.
template <class Unit>
int32 findUnitBackward (const Unit* text, uint32 length, int32 start, Unit c, bool caseInsensitive)
{
	if (!text || length == 0)
		return -1;
	// A negative start or one past the end begins at the terminator. This differs from the forward
	// search, where a negative start means index 0.
	int32 i = start < 0 || start > static_cast<int32> (length) ? static_cast<int32> (length) : start;
	if (caseInsensitive)
		c = ConstString::toLower (c);
	for (; i >= 0; i--)
	{
		Unit u = caseInsensitive ? ConstString::toLower (text[i]) : text[i];
		if (u == c)
			return i;
	}
	return -1;
}

template <class Unit>
int32 findTextForward (const Unit* text, uint32 length, int32 start, const Unit* pattern, int32 m, bool caseInsensitive,
                       int32 endIndex)
{
	// The inclusive endIndex limits where a match may begin, not where it ends: "cd" in "abcd"
	// with endIndex 2 is found at 2. A pattern that overhangs the end stops at the terminator,
	// which differs from the pattern's unit.
	int32 bound = endIndex >= 0 && endIndex < static_cast<int32> (length) ? endIndex + 1 : static_cast<int32> (length);
	for (int32 i = start < 0 ? 0 : start; i < bound; i++)
		if (compareUnits (text + i, pattern, m, caseInsensitive) == 0)
			return i;
	return -1;
}

template <class Unit>
int32 findTextBackward (const Unit* text, uint32 length, int32 start, const Unit* pattern, int32 m, bool caseInsensitive)
{
	// Starts at the last unit at the latest, since no match can begin on the terminator. An empty
	// text gives -1 and skips the loop.
	int32 i = start < 0 || start >= static_cast<int32> (length) ? static_cast<int32> (length) - 1 : start;
	for (; i >= 0; i--)
		if (compareUnits (text + i, pattern, m, caseInsensitive) == 0)
			return i;
	return -1;
}

// The wide copy that a mixed-width operation works on; the narrow text itself
// is never changed.
bool widenedCopy (const ConstString& narrow, String& copy)
{
	// assign also carries over the secret mark, so the widened copy of a secret text is released
	// the same way as its source.
	copy.assign (narrow);
	return copy.makeWide (CP_ACP);
}

template <class Unit>
void terminateAt (void* buffer, uint32 index)
{
	// The block must have room for index + 1 units of this width.
	static_cast<Unit*> (buffer)[index] = 0;
}

} // namespace

//------------------------------------------------------------------------
// ConstString
//------------------------------------------------------------------------

ConstString::ConstString () : buffer (nullptr), len (0), isWide (1) {}

// The text is not copied, so it must outlive the view. The const_cast only lets the view share the
// buffer field with the owning string.
ConstString::ConstString (const char8* text)
: buffer (const_cast<char8*> (text)), len (unitCount (text)), isWide (0)
{
}

ConstString::ConstString (const char16* text)
: buffer (const_cast<char16*> (text)), len (unitCount (text)), isWide (1)
{
}

ConstString::ConstString (const ConstString& other, int32 offset)
: buffer (other.buffer), len (other.len), isWide (other.isWide), secret (other.secret)
{
	if (offset > 0 && buffer)
	{
		// An offset beyond the end is cut to the length and leaves an empty view on the
		// terminator. The pointer moves in bytes: offset 2 into "hello" moves a narrow view by 2
		// bytes and a wide one by 4, and leaves length 3 in both.
		uint32 skip = static_cast<uint32> (offset) < len ? static_cast<uint32> (offset) : len;
		buffer = static_cast<char8*> (buffer) + skip * (isWide ? sizeof (char16) : sizeof (char8));
		len -= skip;
	}
}

// Frees nothing, because a view does not own its buffer; String's destructor releases the block.
ConstString::~ConstString () {}

int32 ConstString::length () const
{
	return static_cast<int32> (len);
}

// A view of the other width answers the empty text and does not convert, since it has no buffer of
// its own to put the result in. String's version converts first.
const char8* ConstString::text8 () const
{
	return !isWide && buffer ? buffer8 () : kEmptyNarrowText;
}

const char16* ConstString::text16 () const
{
	return isWide && buffer ? buffer16 () : emptyWide ();
}

const char16* ConstString::text () const
{
	return text16 ();
}

const void* ConstString::rawBuffer () const
{
	return buffer;
}

// An index past the end answers 0, the same as the terminator, so a loop can run until it sees 0.
char8 ConstString::charAt8 (uint32 index) const
{
	return !isWide && buffer && index < len ? buffer8 ()[index] : 0;
}

char16 ConstString::charAt16 (uint32 index) const
{
	return isWide && buffer && index < len ? buffer16 ()[index] : 0;
}

bool ConstString::isAsciiText () const
{
	for (uint32 i = 0; i < len; i++)
		if (isWide ? !isAscii (buffer16 ()[i]) : !isAscii (buffer8 ()[i]))
			return false;
	return true;
}

bool ConstString::isNormalized (int32 form) const
{
	if (!isWide || form != 0)
		return false;
	if (isEmpty ())
		return true;
	// With no target buffer the call only counts the units of the composed text, and an unchanged
	// count is taken as already normalized. The letter e followed by U+0301 would count 1 against
	// a length of 2.
	return FoldStringW (MAP_PRECOMPOSED, asWCHAR (buffer16 ()), static_cast<int> (len), nullptr, 0) == static_cast<int> (len);
}

int32 ConstString::multiByteToWide (char16* dest, const char8* source, int32 destSize, uint32 sourceCodePage)
{
	// The length -1 makes the source's terminator part of the conversion, so "ab" answers 3. A
	// destSize of 0 only asks for the size needed, and 0 is the answer on failure.
	return MultiByteToWideChar (sourceCodePage, 0, source, -1, asWCHAR (dest), destSize);
}

int32 ConstString::wideToMultiByte (char8* dest, const char16* source, int32 destSize, uint32 destCodePage)
{
	// Passes no flags, unlike narrowTo, so Windows may write a look-alike for a character the code
	// page lacks.
	return WideCharToMultiByte (destCodePage, 0, asWCHAR (source), -1, dest, destSize, nullptr, nullptr);
}

bool ConstString::matchesChar (uint32 index, char16 c) const
{
	// The position at or behind the end counts as a terminator and matches the character 0 alone.
	if (isWide)
		return index < len ? buffer16 ()[index] == c : c == 0;
	char8 b;
	if (!toAnsiChar (c, b))
		return false;
	return index < len ? buffer8 ()[index] == b : b == 0;
}

bool ConstString::matchesChar (uint32 index, char8 c) const
{
	if (!isWide)
		return index < len ? buffer8 ()[index] == c : c == 0;
	char16 w;
	if (!toWideChar (c, w))
		return false;
	return index < len ? buffer16 ()[index] == w : w == 0;
}

bool ConstString::isDigitAt (uint32 index) const
{
	if (index >= len)
		return false;
	return isWide ? isDigit (buffer16 ()[index]) : isDigit (buffer8 ()[index]);
}

// n limits the units compared, a negative n compares all of them, and n = 0 answers equal before
// the texts are looked at. An empty text sorts before a non-empty one whatever their widths.
int32 ConstString::compare (const ConstString& other, int32 n, CompareMode mode) const
{
	if (n == 0)
		return 0;
	if (other.isEmpty ())
		return isEmpty () ? 0 : 1;
	if (isEmpty ())
		return -1;
	bool caseInsensitive = mode != kCaseSensitive;
	if (isWide && other.isWide)
		return compareUnits (buffer16 (), other.buffer16 (), n, caseInsensitive);
	if (!isWide && !other.isWide)
		return compareUnits (buffer8 (), other.buffer8 (), n, caseInsensitive);
	return compareAt (0, other, n, mode);
}

int32 ConstString::compare (const ConstString& other, CompareMode mode) const
{
	return compare (other, -1, mode);
}

int32 ConstString::compareAt (uint32 index, const ConstString& other, int32 n, CompareMode mode) const
{
	if (n == 0)
		return 0;
	if (other.isEmpty ())
		return isEmpty () ? 0 : 1;
	if (isEmpty ())
		return -1;
	if (isWide == other.isWide)
	{
		// Nothing is left to compare at or behind the end, so this text sorts first.
		if (index != 0 && index >= len)
			return -1;
		bool caseInsensitive = mode != kCaseSensitive;
		if (isWide)
			return compareUnits (buffer16 () + index, other.buffer16 (), n, caseInsensitive);
		return compareUnits (buffer8 () + index, other.buffer8 (), n, caseInsensitive);
	}
	// The narrow side is widened into a copy and the comparison repeated with equal widths. If
	// this text is the narrow one, index counts units of the copy, which differ from bytes where a
	// character takes two. A failed conversion answers -1, so the texts count as different.
	String copy;
	if (isWide)
		return widenedCopy (other, copy) ? compareAt (index, copy, n, mode) : -1;
	return widenedCopy (*this, copy) ? copy.compareAt (index, other, n, mode) : -1;
}

int32 ConstString::naturalCompare (const ConstString& other, CompareMode mode) const
{
	if (other.isEmpty ())
		return isEmpty () ? 0 : 1;
	if (isEmpty ())
		return -1;
	bool caseSensitive = mode == kCaseSensitive;
	if (isWide == other.isWide)
		return isWide ? naturalCompare16 (buffer16 (), other.buffer16 (), caseSensitive)
		              : naturalCompare8 (buffer8 (), other.buffer8 (), caseSensitive);
	String copy;
	if (isWide)
		return widenedCopy (other, copy) ? naturalCompare16 (buffer16 (), copy.text16 (), caseSensitive) : -1;
	return widenedCopy (*this, copy) ? naturalCompare16 (copy.text16 (), other.buffer16 (), caseSensitive) : -1;
}

int32 ConstString::naturalCompare8 (const char8* a, const char8* b, bool caseSensitive)
{
	return naturalCompareUnits (a, b, caseSensitive);
}

int32 ConstString::naturalCompare16 (const char16* a, const char16* b, bool caseSensitive)
{
	return naturalCompareUnits (a, b, caseSensitive);
}

int32 ConstString::firstDifference (const ConstString& other, CompareMode mode) const
{
	if (isWide != other.isWide)
	{
		String copy;
		if (isWide)
			return widenedCopy (other, copy) ? firstDifference (copy, mode) : -1;
		return widenedCopy (*this, copy) ? copy.firstDifference (other, mode) : -1;
	}
	bool caseInsensitive = mode != kCaseSensitive;
	// Runs one step beyond the last unit so that the terminator is compared too: "ab" against
	// "abc" answers 2. Equal texts answer -1, as does a failed conversion.
	for (uint32 i = 0; i <= len; i++)
	{
		if (i > other.len)
			return -1;
		char16 a, b;
		if (isWide)
		{
			a = i < len ? buffer16 ()[i] : 0;
			b = i < other.len ? other.buffer16 ()[i] : 0;
			if (caseInsensitive)
				a = toLower (a), b = toLower (b);
		}
		else
		{
			char8 a8 = i < len ? buffer8 ()[i] : 0;
			char8 b8 = i < other.len ? other.buffer8 ()[i] : 0;
			if (caseInsensitive)
				a8 = toLower (a8), b8 = toLower (b8);
			a = static_cast<unsigned char> (a8);
			b = static_cast<unsigned char> (b8);
		}
		if (a != b)
			return static_cast<int32> (i);
	}
	return -1;
}

int32 ConstString::findNext (int32 start, char8 c, CompareMode mode, int32 endIndex) const
{
	bool caseInsensitive = mode != kCaseSensitive;
	if (!isWide)
		return findUnitForward (buffer8 (), len, start, c, caseInsensitive, endIndex);
	char16 w;
	// A byte that is no character by itself in the system code page cannot occur in a wide text as
	// such, so the answer is not found.
	if (!toWideChar (c, w))
		return -1;
	return findUnitForward (buffer16 (), len, start, w, caseInsensitive, endIndex);
}

int32 ConstString::findNext (int32 start, char16 c, CompareMode mode, int32 endIndex) const
{
	bool caseInsensitive = mode != kCaseSensitive;
	if (isWide)
		return findUnitForward (buffer16 (), len, start, c, caseInsensitive, endIndex);
	char8 b;
	if (!toAnsiChar (c, b))
		return -1;
	return findUnitForward (buffer8 (), len, start, b, caseInsensitive, endIndex);
}

int32 ConstString::findPrev (int32 start, char16 c, CompareMode mode) const
{
	bool caseInsensitive = mode != kCaseSensitive;
	if (isWide)
		return findUnitBackward (buffer16 (), len, start, c, caseInsensitive);
	char8 b;
	if (!toAnsiChar (c, b))
		return -1;
	return findUnitBackward (buffer8 (), len, start, b, caseInsensitive);
}

int32 ConstString::findPrev (int32 start, char8 c, CompareMode mode) const
{
	bool caseInsensitive = mode != kCaseSensitive;
	if (!isWide)
		return findUnitBackward (buffer8 (), len, start, c, caseInsensitive);
	char16 w;
	if (!toWideChar (c, w))
		return -1;
	return findUnitBackward (buffer16 (), len, start, w, caseInsensitive);
}

int32 ConstString::countOccurrences (char8 c, uint32 startIndex, CompareMode mode) const
{
	int32 count = 0;
	// Tested before the cast: a start of 2^31 or more would turn negative, and findNext would take
	// it as 0 and count from the beginning.
	if (startIndex > kMaxTextLength)
		return 0;
	for (int32 hit = findNext (static_cast<int32> (startIndex), c, mode); hit >= 0; hit = findNext (hit + 1, c, mode))
		count++;
	return count;
}

int32 ConstString::countOccurrences (char16 c, uint32 startIndex, CompareMode mode) const
{
	int32 count = 0;
	if (startIndex > kMaxTextLength)
		return 0;
	for (int32 hit = findNext (static_cast<int32> (startIndex), c, mode); hit >= 0; hit = findNext (hit + 1, c, mode))
		count++;
	return count;
}

int32 ConstString::findNext (int32 start, const ConstString& text, int32 n, CompareMode mode, int32 endIndex) const
{
	// When this text is the one that gets widened, start, endIndex and the answer are positions in
	// the UTF-16 copy. They equal byte positions only as long as every character before them takes
	// one byte.
	if (isWide != text.isWide)
	{
		String copy;
		if (isWide)
			return widenedCopy (text, copy) ? findNext (start, copy, n, mode, endIndex) : -1;
		return widenedCopy (*this, copy) ? copy.findNext (start, text, n, mode, endIndex) : -1;
	}
	int32 m = static_cast<int32> (text.len);
	// n can shorten the pattern but not lengthen it: "abc" with n = 2 looks for "ab", and a
	// negative n takes all of it. An empty pattern is never found.
	if (n >= 0 && n < m)
		m = n;
	if (m < 1)
		return -1;
	bool caseInsensitive = mode != kCaseSensitive;
	if (isWide)
		return findTextForward (buffer16 (), len, start, text.buffer16 (), m, caseInsensitive, endIndex);
	return findTextForward (buffer8 (), len, start, text.buffer8 (), m, caseInsensitive, endIndex);
}

// start is the last position where a match may begin; the match itself may reach beyond it. Widths
// and n are handled as in the forward search.
int32 ConstString::findPrev (int32 start, const ConstString& text, int32 n, CompareMode mode) const
{
	if (isWide != text.isWide)
	{
		String copy;
		if (isWide)
			return widenedCopy (text, copy) ? findPrev (start, copy, n, mode) : -1;
		return widenedCopy (*this, copy) ? copy.findPrev (start, text, n, mode) : -1;
	}
	int32 m = static_cast<int32> (text.len);
	if (n >= 0 && n < m)
		m = n;
	if (m < 1)
		return -1;
	bool caseInsensitive = mode != kCaseSensitive;
	if (isWide)
		return findTextBackward (buffer16 (), len, start, text.buffer16 (), m, caseInsensitive);
	return findTextBackward (buffer8 (), len, start, text.buffer8 (), m, caseInsensitive);
}

uint32 ConstString::hash (const char8* text, uint32 size)
{
	// Bytes enter sign-extended: 0x80 adds 0xFFFFFF80 before the modulo.
	return hashUnits (text, size, &signedValue);
}

uint32 ConstString::hash (const char16* text, uint32 size)
{
	// The parameter type picks the overload of signedValue for wide units, which is never
	// negative. An ASCII text therefore hashes to the same value in either width.
	return hashUnits (text, size, &signedValue);
}

char16 ConstString::toLower (char16 c)
{
	if (c < 0x80)
		return c >= 'A' && c <= 'Z' ? static_cast<char16> (c + 32) : c;
	// A pointer value below 0x10000 hands the platform a single character.
	return static_cast<char16> (reinterpret_cast<UINT_PTR> (CharLowerW (reinterpret_cast<LPWSTR> (static_cast<UINT_PTR> (c)))));
}

char16 ConstString::toUpper (char16 c)
{
	if (c < 0x80)
		return c >= 'a' && c <= 'z' ? static_cast<char16> (c - 32) : c;
	return static_cast<char16> (reinterpret_cast<UINT_PTR> (CharUpperW (reinterpret_cast<LPWSTR> (static_cast<UINT_PTR> (c)))));
}

char8 ConstString::toLower (char8 c)
{
	if (c >= 'A' && c <= 'Z')
		return static_cast<char8> (c + 32);
	if (isAscii (c))
		return c;
	// The cast through unsigned char keeps the value between 0x80 and 0xFF. A sign-extended byte
	// would become a large pointer value, and the platform would read it as the address of a
	// string.
	UINT_PTR single = static_cast<unsigned char> (c);
	return static_cast<char8> (reinterpret_cast<UINT_PTR> (CharLowerA (reinterpret_cast<LPSTR> (single))));
}

char8 ConstString::toUpper (char8 c)
{
	if (c >= 'a' && c <= 'z')
		return static_cast<char8> (c - 32);
	if (isAscii (c))
		return c;
	UINT_PTR single = static_cast<unsigned char> (c);
	return static_cast<char8> (reinterpret_cast<UINT_PTR> (CharUpperA (reinterpret_cast<LPSTR> (single))));
}

// A character without case equals both of its foldings, so '5' counts as lower case and as upper
// case.
bool ConstString::isLowerCase (char8 c) { return toLower (c) == c; }
bool ConstString::isLowerCase (char16 c) { return toLower (c) == c; }
bool ConstString::isUpperCase (char8 c) { return toUpper (c) == c; }
bool ConstString::isUpperCase (char16 c) { return toUpper (c) == c; }

bool ConstString::isSpace (char8 c)
{
	// The runtime's test is undefined for negative values other than EOF, which bytes from 0x80
	// would be where char is signed.
	return isspace (static_cast<unsigned char> (c)) != 0;
}

bool ConstString::isSpace (char16 c)
{
	// Only blanks of various widths are listed. Tab, CR and LF are not spaces here, although the
	// narrow test accepts them.
	return c == 0x0020 || c == 0x00A0 || (c >= 0x2002 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool ConstString::isCharAlpha (char16 c) { return runtimeIsWAlpha (c); }
bool ConstString::isAlpha (char8 c) { return isalpha (static_cast<unsigned char> (c)) != 0; }
bool ConstString::isAlphaNum (char8 c) { return isalnum (static_cast<unsigned char> (c)) != 0; }
bool ConstString::isAlphaNum (char16 c) { return runtimeIsWAlnum (c); }
bool ConstString::isDigit (char8 c) { return isDigitUnit (c); }
bool ConstString::isDigit (char16 c) { return isDigitUnit (c); }
// The cast makes bytes from 0x80 negative whether or not char is signed on the platform.
bool ConstString::isAscii (char8 c) { return static_cast<signed char> (c) >= 0; }
bool ConstString::isAscii (char16 c) { return c < 0x80; }

// Hands the text over in the width it has, so nothing is converted or lost here.
void ConstString::toString (IString* receiver) const
{
	if (!receiver)
		return;
	if (isWide)
		receiver->setText16 (text16 ());
	else
		receiver->setText8 (text8 ());
}

void ConstString::toStringResult (IStringResult* receiver) const
{
	if (!receiver)
		return;
	if (!isWide)
	{
		receiver->setText (text8 ());
		return;
	}
	// The receiver takes narrow text, so a wide one is first offered through IString, where no
	// character is lost. A successful query adds a reference, which has to be released again.
	IString* wideReceiver = nullptr;
	if (receiver->queryInterface (IString::iid, reinterpret_cast<void**> (&wideReceiver)) == kResultOk && wideReceiver)
	{
		wideReceiver->setText16 (text16 ());
		wideReceiver->release ();
		return;
	}
	// Narrows a copy, so this text keeps its width. Characters the code page lacks become the
	// default character, and a failed conversion hands over an empty text.
	String copy (*this);
	receiver->setText (copy.makeNarrow (CP_ACP) ? copy.text8 () : kEmptyNarrowText);
}

// Texts of different width are equal when their characters are, because compare widens the narrow
// side.
bool operator== (const ConstString& a, const ConstString& b) { return a.compare (b, kCaseSensitive) == 0; }
bool operator!= (const ConstString& a, const ConstString& b) { return a.compare (b, kCaseSensitive) != 0; }
bool operator== (const ConstString& a, const char8* b) { return a.compare (ConstString (b), kCaseSensitive) == 0; }
bool operator!= (const ConstString& a, const char8* b) { return a.compare (ConstString (b), kCaseSensitive) != 0; }

//------------------------------------------------------------------------
// String
//------------------------------------------------------------------------

String::String () {}

String::String (const char8* text, int32 n, bool isTerminated)
{
	// The base starts out wide. Setting the width first keeps the string narrow even when assign
	// returns early, for instance for a negative n without a terminator.
	isWide = 0;
	assign (text, n, isTerminated);
}

String::String (const char16* text, int32 n, bool isTerminated)
{
	assign (text, n, isTerminated);
}

String::String (const ConstString& other, int32 n)
{
	isWide = other.isWideString ();
	assign (other, n);
}

// Calls the base's default constructor explicitly: copying the base would share the buffer
// pointer, and both destructors would free the same block.
String::String (const String& other) : ConstString ()
{
	isWide = other.isWide;
	assign (other, -1);
}

String::~String ()
{
	releaseBlock (buffer);
}

String& String::operator= (const String& other)
{
	// Self-assignment is harmless, because assignUnits returns when it is given its own buffer.
	return assign (other, -1);
}

const char8* String::text8 () const
{
	// A const call that replaces the buffer: a pointer from text16 is invalid afterwards, and
	// threads that share a string need the same locking as for writing. If the conversion fails
	// the string stays wide and the empty text is returned.
	if (isWide)
		const_cast<String*> (this)->makeNarrow (CP_ACP);  // touches only mutable fields
	return ConstString::text8 ();
}

const char16* String::text16 () const
{
	if (!isWide)
		const_cast<String*> (this)->makeWide (CP_ACP);
	return ConstString::text16 ();
}

char8 String::charAt8 (uint32 index) const
{
	// Converts the whole text, not one character. Characters the code page lacks are lost for
	// good, even if the string is widened again later.
	if (isWide)
		const_cast<String*> (this)->makeNarrow (CP_ACP);
	return ConstString::charAt8 (index);
}

char16 String::charAt16 (uint32 index) const
{
	if (!isWide)
		const_cast<String*> (this)->makeWide (CP_ACP);
	return ConstString::charAt16 (index);
}

namespace {

// The bytes the heap really gave the block, which may be more than asked.
size_t heapBlockSize (void* block)
{
#ifdef _WIN32
	return _msize (block);
#else
	return malloc_usable_size (block);
#endif
}

// Room for a text that has outgrown its block: the next step of 2^k or
// 1.5 * 2^k bytes, so that a text built by appends is copied a bounded
// number of times, not once per append. Small texts get their size.
size_t grownSize (size_t needed)
{
	if (needed <= 64)
		return needed;
	// Subtracting 1 keeps an exact power of two in its own step. 90 bytes give step 64 and 64 + 32
	// = 96; 100 exceeds 96 and gets 128; 128 stays 128.
	size_t step = std::bit_floor (needed - 1);
	return needed <= step + step / 2 ? step + step / 2 : 2 * step;
}

} // namespace

// The mark is read at the moment of release, so it has to be set before a block with secret
// content is given up.
void String::releaseBlock (void* block) const
{
	if (secret)
		freeSecretBlock (block);
	else
		free (block);
}

// Gives the buffer room for newLength units and a terminator. Except for length 0 it leaves len
// alone, and growth without fill writes no terminator at the new end; callers do both. The content
// is not converted when the width changes. On failure the old block, length and width remain.
bool String::resize (uint32 newLength, bool wide, bool fill)
{
	if (newLength == 0)
	{
		// An empty text holds no block at all. text8 and text16 then answer the shared empty
		// texts.
		releaseBlock (buffer);
		buffer = nullptr;
		len = 0;
		isWide = wide;
		return true;
	}
	if (newLength > kMaxTextLength)
		return false;

	// Computed in size_t, so that adding the terminator and doubling for wide units cannot wrap in
	// 32 bits.
	size_t newSize = (static_cast<size_t> (newLength) + 1) * (wide ? sizeof (char16) : sizeof (char8));
	size_t oldSize = (static_cast<size_t> (len) + 1) * (isWide ? sizeof (char16) : sizeof (char8));
	if (buffer)
	{
		if (newSize != oldSize)
		{
			// The size is not stored: the heap knows the block's, so a text
			// grows into its block's spare room and moves, geometrically, only
			// when that is used up. A block more than twice the text's size
			// goes back to the text's size.
			size_t held = heapBlockSize (buffer);
			size_t wanted = newSize > held ? grownSize (newSize) : newSize;
			// A secret text grows by hand and keeps its block when it gets shorter, because a
			// shrinking realloc could move it as well.
			if (secret && newSize > held)
			{
				// realloc would free the old block unwiped when it moves it.
				void* grown = malloc (wanted);
				// The extra room is only a convenience, so when it cannot be had the exact size is
				// tried before giving up.
				if (!grown && wanted != newSize)
					grown = malloc (newSize);
				if (!grown)
					return false;
				// Copies everything the old block held, which fits because this branch needs
				// newSize to be greater than held.
				memcpy (grown, buffer, held);
				freeSecretBlock (buffer);
				buffer = grown;
			}
			else if (!secret && (newSize > held || (newSize < oldSize && held / 2 > newSize)))
			{
				// The result goes into a separate variable because a failed realloc leaves the old
				// block valid and still owned. Shrinking a narrow text from 1000 to 100 units
				// wants 101 bytes, less than half of what is held, so the block is given back down
				// to that size.
				void* grown = realloc (buffer, wanted);
				if (!grown && wanted != newSize)
					grown = realloc (buffer, newSize);
				if (!grown)
					return false;
				buffer = grown;
			}
		}
		if (newSize < oldSize)
			wide ? terminateAt<char16> (buffer, newLength) : terminateAt<char8> (buffer, newLength);
	}
	else
	{
		buffer = malloc (newSize);
		if (!buffer)
			return false;
		// Makes the new block a valid empty text until the caller has written its units.
		wide ? terminateAt<char16> (buffer, 0) : terminateAt<char8> (buffer, 0);
	}
	isWide = wide;

	if (fill && len < newLength)
	{
		// Pads from the current length to the new one with blanks and leaves len unchanged, so a
		// caller that wants the blanks to count must update it.
		for (uint32 i = len; i < newLength; i++)
			wide ? (void) (buffer16 ()[i] = ' ') : (void) (buffer8 ()[i] = ' ');
		wide ? terminateAt<char16> (buffer, newLength) : terminateAt<char8> (buffer, newLength);
	}
	return true;
}

void String::updateLength ()
{
	if (!buffer)
		len = 0;
	else
		len = isWide ? unitCount (buffer16 ()) : unitCount (buffer8 ());
}

// Ownership passes to the caller, who must release the block; an empty string may answer null.
// Width and secret mark stay, and the string can be used again as empty.
void* String::detachBuffer ()
{
	void* detached = buffer;
	buffer = nullptr;
	len = 0;
	return detached;
}

// The block must come from the runtime heap, since it is later resized or freed there, and must be
// terminated, since its length is counted. Passing the string's own buffer frees nothing and only
// sets the width and counts again, which suits a caller that wrote into it directly.
void String::adoptBuffer (void* heapBuffer, bool wide)
{
	if (heapBuffer != buffer)
		releaseBlock (buffer);
	buffer = heapBuffer;
	isWide = wide;
	updateLength ();
}

void String::takeFrom (String& other)
{
	// Without this test the string would free its own text and then take the freed pointer.
	if (&other == this)
		return;
	releaseBlock (buffer);
	buffer = other.buffer;
	len = other.len;
	isWide = other.isWide;
	// Both strings end up marked if either was. The old block above is released under this
	// string's own mark, before the two are merged.
	secret = other.secret = secret | other.secret;
	other.buffer = nullptr;
	other.len = 0;
}

void String::swapWith (String& other)
{
	void* otherBuffer = other.buffer;
	uint32 otherLen = other.len;
	uint32 otherWide = other.isWide;
	other.buffer = buffer;
	other.len = len;
	other.isWide = isWide;
	buffer = otherBuffer;
	len = otherLen;
	isWide = otherWide;
	// Each string now owns the other's block, so a mark on one side has to cover both.
	secret = other.secret = secret | other.secret;
}

// A string that is already wide is left alone and the code page ignored. On failure the narrow
// text remains as it was.
bool String::makeWide (uint32 sourceCodePage)
{
	if (isWide)
		return true;
	if (!buffer || len == 0)
	{
		// An empty narrow buffer may be a single byte, too small to be read as a
		// wide terminator: drop it.
		releaseBlock (buffer);
		buffer = nullptr;
		len = 0;
		isWide = 1;
		return true;
	}
	// Asks for the size first. The count includes the terminator because the source length is -1:
	// "abc" needs 4.
	int needed = MultiByteToWideChar (sourceCodePage, 0, buffer8 (), -1, nullptr, 0);
	if (needed <= 0)
		return false;
	char16* wide = static_cast<char16*> (malloc ((static_cast<size_t> (needed) + 1) * sizeof (char16)));
	if (!wide)
		return false;
	if (MultiByteToWideChar (sourceCodePage, 0, buffer8 (), -1, asWCHAR (wide), needed + 1) <= 0)
	{
		releaseBlock (wide);
		return false;
	}
	releaseBlock (buffer);
	buffer = wide;
	isWide = 1;
	// The length has to be counted again, since bytes and units differ: a two-byte UTF-8 character
	// becomes one unit.
	updateLength ();
	return true;
}

namespace {

// Without WC_NO_BEST_FIT_CHARS Windows writes a look-alike for a character the
// code page lacks (A for U+0100), so a name can turn into another existing
// one; with it, the default character. UTF-8 and the stateful code pages
// refuse the flag.
DWORD noBestFitFlags (uint32 codePage)
{
	// The two aliases are resolved first, because whether the flag is refused depends on the
	// actual code page behind them.
	uint32 resolved = codePage == CP_ACP || codePage == 3 /*CP_THREAD_ACP*/ ? GetACP () : codePage;
	bool refused = resolved == CP_UTF8 || resolved == 65000 || resolved == 42 || (resolved >= 50220 && resolved <= 50229) ||
	               (resolved >= 57002 && resolved <= 57011);
	return refused ? 0 : WC_NO_BEST_FIT_CHARS;
}

bool isUtf8 (uint32 codePage)
{
	return codePage == CP_UTF8 || ((codePage == CP_ACP || codePage == 3) && GetACP () == CP_UTF8);
}

} // namespace

bool String::makeNarrow (uint32 destCodePage)
{
	return narrowTo (destCodePage, false);
}

// Fails instead of writing a default character when the code page lacks one, and the wide text is
// then kept.
bool String::makeNarrowExact (uint32 destCodePage)
{
	return narrowTo (destCodePage, true);
}

bool String::narrowTo (uint32 destCodePage, bool exact)
{
	// A narrow text is taken to be in the system code page, so asking for that one changes
	// nothing. For another target it is widened first, and if a later step fails the string stays
	// wide.
	if (!isWide)
	{
		if (destCodePage == CP_ACP)
			return true;
		// Re-encoding goes through UTF-16.
		if (!makeWide (CP_ACP))
			return false;
	}
	if (!buffer || len == 0)
	{
		releaseBlock (buffer);
		buffer = nullptr;
		len = 0;
		isWide = 0;
		return true;
	}
	DWORD flags = noBestFitFlags (destCodePage);
	// UTF-8 carries every character; it cannot be asked about a default.
	BOOL usedDefault = FALSE;
	LPBOOL askDefault = exact && !isUtf8 (destCodePage) ? &usedDefault : nullptr;
	int needed = WideCharToMultiByte (destCodePage, flags, asWCHAR (buffer16 ()), -1, nullptr, 0, nullptr, askDefault);
	// usedDefault can only be set when exactness was asked for. Checking it on the size query ends
	// the attempt before memory is taken, with the text still wide.
	if (needed <= 0 || usedDefault)
		return false;
	char8* narrow = static_cast<char8*> (malloc (static_cast<size_t> (needed) + 1));
	if (!narrow)
		return false;
	if (WideCharToMultiByte (destCodePage, flags, asWCHAR (buffer16 ()), -1, narrow, needed + 1, nullptr, nullptr) < 1)
	{
		releaseBlock (narrow);
		return false;
	}
	// The wide block is given up only once the narrow one is complete, so the failures above lose
	// nothing.
	releaseBlock (buffer);
	buffer = narrow;
	isWide = 0;
	updateLength ();
	return true;
}

bool String::assignUTF8 (const char8* text)
{
	// Stores the UTF-8 bytes as narrow text for a moment, then widens them with the right code
	// page. If widening fails the string is left narrow and holds the raw bytes, so the answer
	// must be checked.
	assign (text, -1, true);
	return makeWide (CP_UTF8);
}

bool String::normalize (int32 form)
{
	if (!isWide)
		return false;
	if (!buffer)
		return true;
	if (form != 0)
		return false;
	int needed = FoldStringW (MAP_PRECOMPOSED, asWCHAR (buffer16 ()), static_cast<int> (len), nullptr, 0);
	// As in isNormalized, an unchanged unit count is taken to mean that there is nothing to
	// compose.
	if (needed == static_cast<int> (len))
		return true;
	if (needed < 1)
		return false;
	char16* folded = static_cast<char16*> (malloc ((static_cast<size_t> (needed) + 1) * sizeof (char16)));
	if (!folded)
		return false;
	if (FoldStringW (MAP_PRECOMPOSED, asWCHAR (buffer16 ()), static_cast<int> (len), asWCHAR (folded), needed) != needed)
	{
		releaseBlock (folded);
		return false;
	}
	// The length passed to the call leaves out the terminator, so none was written; updateLength
	// needs one to stop at.
	folded[needed] = 0;
	releaseBlock (buffer);
	buffer = folded;
	updateLength ();
	return true;
}

void String::toLower ()
{
	for (uint32 i = 0; i < len; i++)
		toLower (i);
}

void String::toUpper ()
{
	for (uint32 i = 0; i < len; i++)
		toUpper (i);
}

// Changes one unit in place in the current width, so the length stays the same; an index past the
// end is ignored.
void String::toLower (uint32 index)
{
	if (!buffer || index >= len)
		return;
	if (isWide)
		buffer16 ()[index] = ConstString::toLower (buffer16 ()[index]);
	else
		buffer8 ()[index] = ConstString::toLower (buffer8 ()[index]);
}

void String::toUpper (uint32 index)
{
	if (!buffer || index >= len)
		return;
	if (isWide)
		buffer16 ()[index] = ConstString::toUpper (buffer16 ()[index]);
	else
		buffer8 ()[index] = ConstString::toUpper (buffer8 ()[index]);
}

template <class Unit>
String& String::assignUnits (const Unit* text, int32 n, bool isTerminated)
{
	constexpr bool wide = sizeof (Unit) == sizeof (char16);
	// The start of the string's own buffer is left as it is, whatever n says.
	if (text && text == buffer)
		return *this;
	// Null empties the string. With isTerminated, n is only an upper limit on the units counted;
	// without it exactly n units are taken, zeros included, and a negative n changes nothing.
	if (!text)
		n = 0;
	else if (isTerminated)
		n = static_cast<int32> (unitCount (text, n));
	else if (n < 0)
		return *this;

	// A text inside this very buffer is moved down first: resizing may move or
	// free the block it lies in.
	const Unit* own = static_cast<const Unit*> (buffer);
	if (text && own && (isWide != 0) == wide && text > own && text <= own + len)
	{
		// Only units up to the string's own end may be taken. For "hello" with text at index 2 and
		// n = 9, n becomes 3, "llo" is moved to the front, and the null text skips the copy below.
		int32 left = static_cast<int32> (own + len - text);
		if (n > left)
			n = left;
		memmove (buffer, text, static_cast<size_t> (n) * sizeof (Unit));
		text = nullptr;
	}

	if (!resize (static_cast<uint32> (n), wide, false))
		return *this;
	if (buffer && n >= 1)
	{
		if (text)
			memcpy (buffer, text, static_cast<size_t> (n) * sizeof (Unit));
		terminateAt<Unit> (buffer, static_cast<uint32> (n));
	}
	// Set here because resize leaves the length alone for a non-empty text.
	len = static_cast<uint32> (n);
	isWide = wide;
	return *this;
}

String& String::assign (const char8* text, int32 n, bool isTerminated)
{
	return assignUnits (text, n, isTerminated);
}

String& String::assign (const char16* text, int32 n, bool isTerminated)
{
	return assignUnits (text, n, isTerminated);
}

String& String::assign (const ConstString& other, int32 n)
{
	// The mark is taken before the text, so that a block that has to grow or be released on the
	// way is already treated as secret. It is only ever added here: assigning a plain text later
	// does not clear it.
	secret |= other.isSecret ();
	int32 count = n < 0 ? other.length () : n;
	if (other.isWideString ())
		return assign (other.text16 (), count, true);
	return assign (other.text8 (), count, true);
}

//------------------------------------------------------------------------
// FString
//------------------------------------------------------------------------

FString::FString () {}

FString::FString (const char8* text, int32 n, bool isTerminated) : String (text, n, isTerminated) {}

FString::FString (const char16* text, int32 n, bool isTerminated) : String (text, n, isTerminated) {}

FString::~FString () {}

//------------------------------------------------------------------------
// StringObject
//------------------------------------------------------------------------

StringObject::StringObject () {}

// The reference is added before the pointer is handed out. The casts matter because each interface
// lies at its own address within the object; identifiers not matched here go to FObject.
tresult StringObject::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IStringResult::iid == iid)
	{
		addRef ();
		*obj = static_cast<IStringResult*> (this);
		return kResultOk;
	}
	if (iid && IString::iid == iid)
	{
		addRef ();
		*obj = static_cast<IString*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

// Forwards to FObject so that references taken through either interface or the object itself share
// one count.
uint32 StringObject::addRef ()
{
	return FObject::addRef ();
}

uint32 StringObject::release ()
{
	return FObject::release ();
}

void StringObject::setText (const char8* newText)
{
	// The text is copied, so the caller's buffer may be freed or reused afterwards.
	text.assign (newText);
}

void StringObject::setText8 (const char8* newText)
{
	text.assign (newText);
}

void StringObject::setText16 (const char16* newText)
{
	text.assign (newText);
}

const char8* StringObject::getText8 ()
{
	// May convert the held text in place, so the pointer lasts until the text is set again or read
	// in the other width.
	return text.text8 ();
}

const char16* StringObject::getText16 ()
{
	return text.text16 ();
}

void StringObject::take (void* heapBuffer, bool isWide)
{
	// No copy is made: the object owns the block from here on and the caller must not free it.
	text.adoptBuffer (heapBuffer, isWide);
}

bool StringObject::isWideString () const
{
	// Tells the current width, which a call of getText8 or getText16 can change.
	return text.isWideString ();
}
