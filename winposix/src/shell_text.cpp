// The shlwapi text and path helpers.

#include "paths.h"
#include "utf.h"

#include "windows.h"
#include "winposix/winshell.h"

using namespace winposix;

// Searches and compares wide text without regard to case, and cuts a path down to its root in
// place. The search and the comparison measure their texts first and then work on views of them. A
// match points into the caller's own text, not into a copy.
LPWSTR StrStrIW (LPCWSTR text, LPCWSTR find)
{
	if (!text || !find || !find[0])
		return nullptr;
	std::u16string_view haystack (text, wideLength (text));
	std::u16string_view needle (find, wideLength (find));
	for (size_t at = 0; at + needle.size () <= haystack.size (); at++)
		if (equalNoCase (haystack.substr (at, needle.size ()), needle))
			return const_cast<LPWSTR> (text + at);
	return nullptr;
}

int StrCmpIW (LPCWSTR a, LPCWSTR b)
{
	// Null sorts before any text, and two nulls are equal.
	if (!a || !b)
		return a == b ? 0 : a ? 1 : -1;
	return compareNoCase (std::u16string_view (a, wideLength (a)), std::u16string_view (b, wideLength (b)));
}

BOOL PathStripToRootW (LPWSTR path)
{
	if (!path)
		return FALSE;
	auto separator = [] (char16_t c) { return c == u'\\' || c == u'/'; };
	size_t length = wideLength (path);
	size_t keep = 0;
	if (length >= 2 && separator (path[0]) && separator (path[1]))
	{
		// \\server\share: the root ends before the separator after the share.
		size_t at = 2;
		for (int field = 0; field < 2 && at <= length; field++)
		{
			while (at < length && !separator (path[at]))
				at++;
			// For \\server\share\dir the scan stops at 8, steps to 9 and ends at 14. For \\server
			// alone this step passes the end, hence the clamp below.
			if (field == 0)
				at++;
		}
		keep = at > length ? length : at;
	}
	else if (length >= 2 && path[1] == u':')
		keep = length >= 3 && separator (path[2]) ? 3 : 2;
	else if (length >= 1 && separator (path[0]))
		keep = 1;
	else
		return FALSE;
	path[keep] = 0;
	return TRUE;
}
