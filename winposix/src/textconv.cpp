// MultiByteToWideChar and WideCharToMultiByte over iconv.
// iconv does the bulk of the work; where it gives up, the bytes or characters
// are replaced here the way Windows replaces them, and no error is reported.

#include "windows.h"
#include "winposix/testing.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <iconv.h>

namespace {

struct CodePage
{
	UINT id;
	const char* iconvName;
	int slot;               // index into the per-thread descriptor cache
	char16_t wideDefault;   // what a byte sequence the code page does not define becomes
};

const CodePage kCodePages[] = {
	{1252, "CP1252", 0, u'?'},   // every byte is defined; the default is never needed
	{932, "CP932", 1, 0x30FB},   // Windows' default for undefined Shift-JIS pairs
	{65001, "UTF-8", 2, 0xFFFD},
	{437, "CP437", 3, u'?'},     // the OEM code page; every byte is defined
};
constexpr int kSlots = 4;

// The code page CP_ACP stands for; tests may switch it.
std::atomic<UINT> systemCodePage {1252};

const CodePage* findCodePage (UINT id)
{
	if (id == CP_ACP)
		id = systemCodePage.load ();
	for (const CodePage& cp : kCodePages)
		if (cp.id == id)
			return &cp;
	return nullptr;
}

const char* utf16Name ()
{
	return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// iconv descriptors are not safe to share between threads, and opening one per
// call is slow: each thread keeps its own, closed when the thread ends.
struct DescriptorCache
{
	iconv_t toWide[kSlots];
	iconv_t fromWide[kSlots];

	DescriptorCache ()
	{
		for (int i = 0; i < kSlots; i++)
			toWide[i] = fromWide[i] = reinterpret_cast<iconv_t> (-1);
	}
	~DescriptorCache ()
	{
		for (int i = 0; i < kSlots; i++)
		{
			if (toWide[i] != reinterpret_cast<iconv_t> (-1))
				iconv_close (toWide[i]);
			if (fromWide[i] != reinterpret_cast<iconv_t> (-1))
				iconv_close (fromWide[i]);
			toWide[i] = fromWide[i] = reinterpret_cast<iconv_t> (-1);
		}
	}

	iconv_t get (const CodePage& cp, bool toWideDirection)
	{
		iconv_t& cd = toWideDirection ? toWide[cp.slot] : fromWide[cp.slot];
		if (cd == reinterpret_cast<iconv_t> (-1))
			cd = toWideDirection ? iconv_open (utf16Name (), cp.iconvName) : iconv_open (cp.iconvName, utf16Name ());
		else
			iconv (cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
		return cd;
	}
};

thread_local DescriptorCache descriptors;

bool inRange (unsigned char c, unsigned char low, unsigned char high)
{
	return c >= low && c <= high;
}

// The number of bytes of the longest start of a well-formed UTF-8 sequence at p
// (at least 1): Windows replaces such a maximal part by one U+FFFD, so "E2 82 41"
// gives U+FFFD 'A'.
size_t utf8InvalidLength (const unsigned char* p, size_t left)
{
	unsigned char b = p[0];
	int trail;
	unsigned char low = 0x80, high = 0xBF;  // range of the first trail byte
	if (inRange (b, 0xC2, 0xDF))
		trail = 1;
	else if (b == 0xE0)
		trail = 2, low = 0xA0;
	else if (inRange (b, 0xE1, 0xEC) || inRange (b, 0xEE, 0xEF))
		trail = 2;
	else if (b == 0xED)
		trail = 2, high = 0x9F;  // no encoded surrogates
	else if (b == 0xF0)
		trail = 3, low = 0x90;
	else if (inRange (b, 0xF1, 0xF3))
		trail = 3;
	else if (b == 0xF4)
		trail = 3, high = 0x8F;  // nothing above U+10FFFF
	else
		return 1;
	size_t n = 1;
	for (int i = 0; i < trail && n < left; i++, n++)
	{
		unsigned char lo = i == 0 ? low : 0x80;
		unsigned char hi = i == 0 ? high : 0xBF;
		if (!inRange (p[n], lo, hi))
			break;
	}
	return n;
}

bool isShiftJisLead (unsigned char c)
{
	return inRange (c, 0x81, 0x9F) || inRange (c, 0xE0, 0xFC);
}

bool isShiftJisTrail (unsigned char c)
{
	return inRange (c, 0x40, 0x7E) || inRange (c, 0x80, 0xFC);
}

// Replacement for the bytes at p that iconv could not read; sets how many bytes
// it stands for, and whether Windows counts them as defined after all.
char16_t replaceNarrow (const CodePage& cp, const unsigned char* p, size_t left, size_t& skip, bool& defined)
{
	skip = 1;
	defined = false;
	switch (cp.id)
	{
		case 1252:
			// Windows gives the five bytes that code page 1252 leaves open the code
			// points of the same value.
			if (p[0] == 0x81 || p[0] == 0x8D || p[0] == 0x8F || p[0] == 0x90 || p[0] == 0x9D)
			{
				defined = true;
				return p[0];
			}
			break;
		case 932:
			// An undefined lead/trail pair is one character; a lead byte before a
			// byte that cannot trail stands alone, so the next byte survives.
			if (isShiftJisLead (p[0]) && left >= 2 && isShiftJisTrail (p[1]))
				skip = 2;
			break;
		case 65001:
			skip = utf8InvalidLength (p, left);
			break;
	}
	return cp.wideDefault;
}

// strict: what would be replaced fails the whole text instead.
bool decode (const CodePage& cp, const char* source, size_t length, bool strict, std::u16string& out)
{
	out.clear ();
	out.reserve (length);

	size_t i = 0;
	while (i < length && static_cast<unsigned char> (source[i]) < 0x80)
		out.push_back (static_cast<char16_t> (source[i++]));
	if (i == length)
		return true;  // ASCII reads the same in every supported code page

	iconv_t cd = descriptors.get (cp, true);
	if (cd == reinterpret_cast<iconv_t> (-1))
		return false;

	char* in = const_cast<char*> (source + i);
	size_t inLeft = length - i;
	char16_t chunk[512];
	while (inLeft > 0)
	{
		char* outPos = reinterpret_cast<char*> (chunk);
		size_t outLeft = sizeof (chunk);
		size_t result = iconv (cd, &in, &inLeft, &outPos, &outLeft);
		int error = errno;
		out.append (chunk, static_cast<size_t> (outPos - reinterpret_cast<char*> (chunk)) / sizeof (char16_t));
		if (result != static_cast<size_t> (-1))
			continue;
		if (error == E2BIG)
			continue;
		if (error != EILSEQ && error != EINVAL)
			return false;
		size_t skip;
		bool defined;
		char16_t replacement = replaceNarrow (cp, reinterpret_cast<const unsigned char*> (in), inLeft, skip, defined);
		if (strict && !defined)
			return false;
		out.push_back (replacement);
		in += skip;
		inLeft -= skip;
		iconv (cd, nullptr, nullptr, nullptr, nullptr);
	}
	return true;
}

bool isHighSurrogate (char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate (char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool encode (const CodePage& cp, const char16_t* source, size_t length, char defaultChar, bool& usedDefault,
             std::string& out)
{
	out.clear ();
	out.reserve (length);

	size_t i = 0;
	while (i < length && source[i] < 0x80)
		out.push_back (static_cast<char> (source[i++]));
	if (i == length)
		return true;

	iconv_t cd = descriptors.get (cp, false);
	if (cd == reinterpret_cast<iconv_t> (-1))
		return false;

	const char16_t* start = source;
	char* in = reinterpret_cast<char*> (const_cast<char16_t*> (source + i));
	size_t inLeft = (length - i) * sizeof (char16_t);
	char chunk[1024];
	while (inLeft > 0)
	{
		char* outPos = chunk;
		size_t outLeft = sizeof (chunk);
		size_t result = iconv (cd, &in, &inLeft, &outPos, &outLeft);
		int error = errno;
		out.append (chunk, static_cast<size_t> (outPos - chunk));
		if (result != static_cast<size_t> (-1))
			continue;
		if (error == E2BIG)
			continue;
		if (error != EILSEQ && error != EINVAL)
			return false;

		// in points at the character iconv refused: one unit, or a surrogate pair.
		size_t at = static_cast<size_t> (reinterpret_cast<const char16_t*> (in) - start);
		char16_t c = start[at];
		size_t units = isHighSurrogate (c) && at + 1 < length && isLowSurrogate (start[at + 1]) ? 2 : 1;
		if (cp.id == 65001)
			out.append ("\xEF\xBF\xBD");  // only a lone surrogate fails: U+FFFD
		else if (cp.id == 1252 && (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D))
			out.push_back (static_cast<char> (c));  // the reverse of the decoding rule
		else
		{
			out.push_back (defaultChar);
			usedDefault = true;
		}
		in += units * sizeof (char16_t);
		inLeft -= units * sizeof (char16_t);
		iconv (cd, nullptr, nullptr, nullptr, nullptr);
	}
	return true;
}

template <class Unit>
size_t terminatedLength (const Unit* text)
{
	size_t n = 0;
	while (text[n])
		n++;
	return n + 1;
}

template <class Unit, class Result>
int deliver (const Result& result, Unit* dest, int destLength)
{
	if (result.size () > static_cast<size_t> (INT_MAX))
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	int count = static_cast<int> (result.size ());
	if (destLength == 0)
		return count;
	if (count > destLength)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return 0;
	}
	memcpy (dest, result.data (), result.size () * sizeof (Unit));
	return count;
}

} // namespace

UINT GetACP ()
{
	return systemCodePage.load ();
}

int MultiByteToWideChar (UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR dest, int destLength)
{
	const CodePage* cp = findCodePage (codePage);
	if (!cp || !source || sourceLength == 0 || sourceLength < -1 || destLength < 0 || (destLength > 0 && !dest))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	if (flags & ~DWORD (MB_ERR_INVALID_CHARS))
	{
		SetLastError (ERROR_INVALID_FLAGS);
		return 0;
	}
	size_t length = sourceLength == -1 ? terminatedLength (source) : static_cast<size_t> (sourceLength);
	std::u16string result;
	if (!decode (*cp, source, length, (flags & MB_ERR_INVALID_CHARS) != 0, result))
	{
		SetLastError (ERROR_NO_UNICODE_TRANSLATION);
		return 0;
	}
	return deliver (result, dest, destLength);
}

int WideCharToMultiByte (UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR dest, int destLength,
                         LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
	const CodePage* cp = findCodePage (codePage);
	if (!cp || !source || sourceLength == 0 || sourceLength < -1 || destLength < 0 || (destLength > 0 && !dest)
	    || (cp->id == 65001 && (defaultChar || usedDefaultChar)))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return 0;
	}
	// There is no best-fit mapping here, so WC_NO_BEST_FIT_CHARS changes nothing;
	// UTF-8 takes no flags of this kind.
	if (flags & ~DWORD (cp->id == 65001 ? 0 : WC_NO_BEST_FIT_CHARS))
	{
		SetLastError (ERROR_INVALID_FLAGS);
		return 0;
	}
	size_t length = sourceLength == -1 ? terminatedLength (source) : static_cast<size_t> (sourceLength);
	bool usedDefault = false;
	std::string result;
	if (!encode (*cp, source, length, defaultChar ? *defaultChar : '?', usedDefault, result))
	{
		SetLastError (ERROR_NO_UNICODE_TRANSLATION);
		return 0;
	}
	int count = deliver (result, dest, destLength);
	if (count && usedDefaultChar)
		*usedDefaultChar = usedDefault ? TRUE : FALSE;
	return count;
}

namespace winposix::testing {

bool setSystemCodePage (UINT codePage)
{
	if (codePage == 0)
		codePage = 1252;
	if (codePage == CP_ACP || !findCodePage (codePage))
		return false;
	systemCodePage.store (codePage);
	return true;
}

} // namespace winposix::testing
