// CharLower/CharUpper: case mapping of single UTF-16 units over all of Unicode,
// and of code page 1252 bytes through the same mapping.

#include "windows.h"


#include <locale.h>
#include <wctype.h>

namespace {

// glibc's "C" locale maps only ASCII; a private C.UTF-8 locale object knows all
// of Unicode without touching the process's locale.
locale_t unicodeLocale ()
{
	// Created once, on the first call that needs it, and kept until the process ends. If newlocale
	// fails this stays null, and mapUnit then leaves everything beyond ASCII as it is.
	static locale_t locale = newlocale (LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t> (0));
	return locale;
}

// Maps one unit to exactly one unit, which lets the callers rewrite text in place without changing
// its length.
char16_t mapUnit (char16_t c, bool upper)
{
	if (c < 0x80)
	{
		if (upper)
			return c >= 'a' && c <= 'z' ? static_cast<char16_t> (c - 32) : c;
		return c >= 'A' && c <= 'Z' ? static_cast<char16_t> (c + 32) : c;
	}
	if (c >= 0xD800 && c <= 0xDFFF)
		return c;  // half a character has no case
	locale_t locale = unicodeLocale ();
	if (!locale)
		return c;
	wint_t mapped = upper ? towupper_l (c, locale) : towlower_l (c, locale);
	// A result above 0xFFFF would need two units, so the character keeps its case.
	return mapped <= 0xFFFF ? static_cast<char16_t> (mapped) : c;
}

struct AnsiCaseTables
{
	unsigned char lower[256];
	unsigned char upper[256];

	AnsiCaseTables ()
	{
		for (int b = 0; b < 256; b++)
		{
			lower[b] = mapByte (static_cast<unsigned char> (b), false);
			upper[b] = mapByte (static_cast<unsigned char> (b), true);
		}
	}

	// Goes through UTF-16 and back: in code page 1252, 0xE9 becomes U+00E9, its capital U+00C9,
	// then 0xC9. A byte that fails on the way maps to itself.
	static unsigned char mapByte (unsigned char b, bool toUpper)
	{
		if (b == 0)
			return 0;
		char in = static_cast<char> (b);
		char16_t wide;
		if (MultiByteToWideChar (CP_ACP, 0, &in, 1, &wide, 1) != 1)
			return b;
		char16_t mapped = mapUnit (wide, toUpper);
		char out[4];
		BOOL usedDefault = FALSE;
		if (WideCharToMultiByte (CP_ACP, 0, &mapped, 1, out, sizeof (out), nullptr, &usedDefault) != 1 || usedDefault)
			return b;  // e.g. the micro sign, whose capital is not in code page 1252
		return static_cast<unsigned char> (out[0]);
	}
};

const AnsiCaseTables& ansiTables ()
{
	// Built on first use; the language makes that initialisation thread safe, and the tables are
	// only read afterwards.
	static const AnsiCaseTables tables;
	return tables;
}

bool isSingleCharacter (const void* p)
{
	// A value below 0x10000 is a character passed in place of a pointer. Null falls in here too,
	// so it is never dereferenced and comes back as null.
	return (reinterpret_cast<UINT_PTR> (p) >> 16) == 0;
}

LPWSTR mapWide (LPWSTR text, bool upper)
{
	if (isSingleCharacter (text))
	{
		char16_t c = static_cast<char16_t> (reinterpret_cast<UINT_PTR> (text));
		return reinterpret_cast<LPWSTR> (static_cast<UINT_PTR> (mapUnit (c, upper)));
	}
	for (LPWSTR p = text; *p; ++p)
		*p = mapUnit (*p, upper);
	return text;
}

LPSTR mapNarrow (LPSTR text, bool upper)
{
	const unsigned char* table = upper ? ansiTables ().upper : ansiTables ().lower;
	if (isSingleCharacter (text))
	{
		// Only the low byte counts: 0x1E9 is looked up as 0xE9.
		unsigned char c = static_cast<unsigned char> (reinterpret_cast<UINT_PTR> (text));
		return reinterpret_cast<LPSTR> (static_cast<UINT_PTR> (table[c]));
	}
	// Where char is signed, bytes from 0x80 up would be negative indexes without the cast to
	// unsigned.
	for (LPSTR p = text; *p; ++p)
		*p = static_cast<char> (table[static_cast<unsigned char> (*p)]);
	return text;
}

// Goes by count alone, so a zero unit does not end the text and no terminator is needed.
DWORD mapWideBuffer (LPWSTR text, DWORD count, bool upper)
{
	if (!text)
		return 0;
	for (DWORD i = 0; i < count; i++)
		text[i] = mapUnit (text[i], upper);
	return count;
}

} // namespace

LPWSTR CharLowerW (LPWSTR text) { return mapWide (text, false); }
LPWSTR CharUpperW (LPWSTR text) { return mapWide (text, true); }
LPSTR CharLowerA (LPSTR text) { return mapNarrow (text, false); }
LPSTR CharUpperA (LPSTR text) { return mapNarrow (text, true); }
DWORD CharLowerBuffW (LPWSTR text, DWORD count) { return mapWideBuffer (text, count, false); }
DWORD CharUpperBuffW (LPWSTR text, DWORD count) { return mapWideBuffer (text, count, true); }
