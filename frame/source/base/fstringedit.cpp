// String editing: assigning, appending, inserting, replacing, removing,
// trimming and filtering characters, setting single characters, and copying
// parts out. Every edit keeps the terminator at the length and the buffer's
// width flag; a text of the other width is reconciled first (a narrow operand
// is widened through a copy for a wide string, a wide operand widens a narrow
// string).

#include "base/fstring.h"

#include "base/fstringunits.h"

#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace StringUnits;

// The part of the editing that is the same for both widths. The String methods further down settle
// the width first and then call these templates, whose Unit must match s.isWide by that point.
// Edits that grow the text keep one order: resize, write the units and the terminator, then set
// len, so a failed resize returns before a unit is written.
struct StringEditing
{
	// The width flag handed to resize, so that the buffer stays in the width of Unit.
	template <class Unit>
	static constexpr bool kWide = sizeof (Unit) == sizeof (char16);

	// An unchecked cast. The pointer goes stale when resize moves the buffer, so edits that grow
	// the text fetch it after the resize.
	template <class Unit>
	static Unit* units (const String& s)
	{
		return static_cast<Unit*> (s.buffer);
	}

	// Whether the text lies in the string's own buffer, where a resize could
	// move or free it under the edit.
	static bool isInside (const String& s, const void* text)
	{
		if (!s.buffer || !text)
			return false;
		// Compared as integers, because ordering pointers into different objects has no specified
		// result.
		uintptr_t begin = reinterpret_cast<uintptr_t> (s.buffer);
		// The terminator counts as inside: a wide string of length 3 covers 8 bytes, so a pointer
		// to its empty tail is caught too.
		uintptr_t end = begin + (static_cast<uintptr_t> (s.len) + 1) * (s.isWide ? sizeof (char16) : sizeof (char8));
		uintptr_t at = reinterpret_cast<uintptr_t> (text);
		return at >= begin && at < end;
	}

	// Same widths only: the caller has reconciled them.
	template <class Unit>
	static String& append (String& s, const Unit* text, int32 n)
	{
		if (!text)
			return s;
		uint32 m = unitCount (text, n);
		if (m == 0)
			return s;
		if (isInside (s, text))
		{
			// The copy lies outside s, so the nested call takes the direct path and the recursion
			// ends there. The secret flag is set before the text arrives, so the copy carries it
			// from the start.
			String copy;
			copy.secret = s.secret;
			copy.assign (text, static_cast<int32> (m), false);
			return append (s, units<Unit> (copy), static_cast<int32> (m));
		}
		uint32 old = s.len;
		// The length given to resize leaves out the terminator; the write at old + m relies on
		// room for one more unit.
		if (!s.resize (old + m, kWide<Unit>))
			return s;
		memcpy (units<Unit> (s) + old, text, m * sizeof (Unit));
		units<Unit> (s)[old + m] = 0;
		s.len = old + m;
		return s;
	}

	// Expects a positive n: the cast would turn a negative one into a huge count, and
	// String::append turns such values away first. The unit comes by value, so no check for text
	// inside the buffer is needed.
	template <class Unit>
	static String& appendRepeated (String& s, Unit c, int32 n)
	{
		uint32 old = s.len;
		if (!s.resize (old + static_cast<uint32> (n), kWide<Unit>))
			return s;
		Unit* u = units<Unit> (s);
		for (uint32 i = 0; i < static_cast<uint32> (n); i++)
			u[old + i] = c;
		u[old + static_cast<uint32> (n)] = 0;
		s.len = old + static_cast<uint32> (n);
		return s;
	}

	// Index may equal the length, in which case no tail moves and the insertion is an append.
	// Inserting "cd" at 2 into "abef" moves "ef" from 2 to 4 and then fills units 2 and 3.
	template <class Unit>
	static String& insert (String& s, uint32 index, const Unit* text, int32 n)
	{
		if (!text || index > s.len)
			return s;
		uint32 m = unitCount (text, n);
		if (m < 1)
			return s;
		if (isInside (s, text))
		{
			String copy;
			copy.secret = s.secret;
			copy.assign (text, static_cast<int32> (m), false);
			return insert (s, index, units<Unit> (copy), static_cast<int32> (m));
		}
		uint32 old = s.len;
		if (!s.resize (old + m, kWide<Unit>))
			return s;
		Unit* u = units<Unit> (s);
		// The tail must move before the new text overwrites its old place, and with memmove, since
		// the two ranges overlap when the tail is longer than the insertion.
		memmove (u + index + m, u + index, (old - index) * sizeof (Unit));
		memcpy (u + index, text, m * sizeof (Unit));
		u[old + m] = 0;
		s.len = old + m;
		return s;
	}

	// Swaps a range for new text by moving the tail once. With "abcdef", index 1, cut 3 and "XY",
	// the tail "ef" moves from 4 to 3, the new length is 5 and the result is "aXYef".
	template <class Unit>
	static String& replace (String& s, uint32 index, int32 cut, const Unit* text, int32 count)
	{
		if (!text || index > s.len)
			return s;
		uint32 old = s.len;
		// A negative cut, or one reaching past the end, means the rest of the text: index 3 and
		// cut 10 on "abcde" remove 2 units.
		uint32 removed = cut < 0 || index + static_cast<uint32> (cut) > old ? old - index : static_cast<uint32> (cut);
		// With nothing to cut the text stays as it is, so this does not serve as an insertion;
		// index equal to the length ends here as well.
		if (removed == 0)
			return s;
		uint32 m = unitCount (text, count);
		if (isInside (s, text))
		{
			String copy;
			copy.secret = s.secret;
			copy.assign (text, static_cast<int32> (m), false);
			// Passes the clamped range on, so the nested call cuts the same units.
			return replace (s, index, static_cast<int32> (removed), units<Unit> (copy), static_cast<int32> (m));
		}
		// Zero new units are allowed and make this a plain removal. When the text grows, resize
		// has to come before the move, because the tail's new place reaches beyond the old length.
		uint32 newLength = old - removed + m;
		// A shrinking replacement keeps the larger buffer.
		if (newLength > old && !s.resize (newLength, kWide<Unit>))
			return s;
		Unit* u = units<Unit> (s);
		memmove (u + index + m, u + index + removed, (old - index - removed) * sizeof (Unit));
		if (m > 0)
			memcpy (u + index, text, m * sizeof (Unit));
		u[newLength] = 0;
		s.len = newLength;
		return s;
	}

	// Ends the text at newLength units and gives the spare room back.
	template <class Unit>
	static void cutTo (String& s, uint32 newLength)
	{
		// Expects newLength to be at most the current length. The terminator goes in before the
		// resize, whose result is not checked: the text ends at the right unit even if the buffer
		// keeps its size.
		units<Unit> (s)[newLength] = 0;
		s.resize (newLength, kWide<Unit>);
		s.len = newLength;
	}

	// Works in place, as the length does not change. Units already equal to the replacement are
	// passed over, so the result tells whether the text really differs afterwards. The replacement
	// must not be 0, which would end the text early; the callers turn 0 into a space.
	template <class Unit>
	static bool replaceChars (String& s, const Unit* set, uint32 setLength, Unit replacement)
	{
		Unit* u = units<Unit> (s);
		bool changed = false;
		for (uint32 i = 0; i < s.len; i++)
			if (u[i] != replacement && contains (set, setLength, u[i]))
			{
				u[i] = replacement;
				changed = true;
			}
		return changed;
	}

	// The length is passed separately, so the set's terminator does not count as a member.
	template <class Unit>
	static bool contains (const Unit* set, uint32 setLength, Unit c)
	{
		for (uint32 i = 0; i < setLength; i++)
			if (set[i] == c)
				return true;
		return false;
	}

	// Keeps the units the predicate does not remove, in their order.
	template <class Unit, class Predicate>
	static void removeWhere (String& s, Predicate removes)
	{
		// Compacts in place: kept cannot overtake i, so no unit is overwritten before it has been
		// tested. Removing '-' from "a-b-c" leaves kept at 3, and cutTo ends the text there.
		Unit* u = units<Unit> (s);
		uint32 kept = 0;
		for (uint32 i = 0; i < s.len; i++)
			if (!removes (u[i]))
				u[kept++] = u[i];
		if (kept != s.len)
			cutTo<Unit> (s, kept);
	}

	// Reports true even when no unit matched; the false of String::removeChars stands for a set
	// that could not be widened.
	template <class Unit>
	static bool removeChars (String& s, const Unit* set, uint32 setLength)
	{
		removeWhere<Unit> (s, [&] (Unit c) { return contains (set, setLength, c); });
		return true;
	}

	// Tells whether a character is to go. The two Not groups name what is removed: kNotAlpha drops
	// digits and punctuation and keeps letters. An unknown group matches nothing.
	static bool inGroup (char8 c, int32 group)
	{
		// The functions of <cctype> take values of unsigned char; a byte from 0x80 up would be
		// negative as a signed char and outside their domain.
		unsigned char b = static_cast<unsigned char> (c);
		switch (group)
		{
			case String::kSpace: return isspace (b) != 0;
			case String::kNotAlphaNum: return isalnum (b) == 0;
			case String::kNotAlpha: return isalpha (b) == 0;
		}
		return false;
	}

	static bool inGroup (char16 c, int32 group)
	{
		switch (group)
		{
			case String::kSpace: return runtimeIsWSpace (c);
			case String::kNotAlphaNum: return !runtimeIsWAlnum (c);
			case String::kNotAlpha: return !runtimeIsWAlpha (c);
		}
		return false;
	}

	// Finds both ends first and moves the text once. For "  ab " start is 2 and end is 4, so 2
	// units are kept. In a text of spaces alone start reaches the length, the second loop stops at
	// once and kept is 0. The result tells whether something was cut.
	template <class Unit>
	static bool trim (String& s, int32 group)
	{
		Unit* u = units<Unit> (s);
		uint32 start = 0;
		while (start < s.len && inGroup (u[start], group))
			start++;
		uint32 end = s.len;
		while (end > start && inGroup (u[end - 1], group))
			end--;
		uint32 kept = end - start;
		if (kept == s.len)
			return false;
		memmove (u, u + start, kept * sizeof (Unit));
		cutTo<Unit> (s, kept);
		return true;
	}

	// The characters of a wide set that are single bytes of the system ANSI code
	// page; the others cannot occur in a narrow text.
	static void narrowSet (const char16* set, String& result)
	{
		// An empty set or a failed resize leaves result as it came; the callers pass a fresh
		// string, which then matches nothing.
		uint32 n = unitCount (set);
		if (n == 0 || !result.resize (n, false))
			return;
		char8* out = units<char8> (result);
		// kept moves on only after a successful conversion, so a unit that fails is overwritten by
		// the next or by the terminator. It cannot pass n, for which the buffer was sized.
		uint32 kept = 0;
		for (uint32 i = 0; i < n; i++)
			if (toAnsiChar (set[i], out[kept]))
				kept++;
		out[kept] = 0;
		result.len = kept;
	}

	// A copy of a narrow text in the other width; false when the conversion fails.
	static bool widened (const char8* text, String& result)
	{
		// Converts the text as a whole, so a count given by the caller has to be applied to the
		// result afterwards.
		result.assign (text);
		return result.makeWide (CP_ACP);
	}
};

//------------------------------------------------------------------------
// Assigning
//------------------------------------------------------------------------

String& String::assignRepeated (char8 c, int32 n)
{
	// A negative n leaves the string as it is. With n equal to 0 the buffer is not touched after
	// the resize and the length becomes 0.
	if (n < 0 || !resize (static_cast<uint32> (n), false))
		return *this;
	if (n > 0)
	{
		memset (buffer, c, static_cast<size_t> (n));
		buffer8 ()[n] = 0;
	}
	len = static_cast<uint32> (n);
	// A run of zeros holds no text although len was just set to n, so the length is taken again
	// from the buffer.
	if (c == 0)
		updateLength ();
	return *this;
}

String& String::assignRepeated (char16 c, int32 n)
{
	if (n < 0 || !resize (static_cast<uint32> (n), true))
		return *this;
	// A loop instead of memset, which could set only bytes and not 16-bit units.
	for (int32 i = 0; i < n; i++)
		buffer16 ()[i] = c;
	if (n > 0)
		buffer16 ()[n] = 0;
	len = static_cast<uint32> (n);
	if (c == 0)
		updateLength ();
	return *this;
}

// Reads a text whose first byte is its length, 0 to 255: the bytes 3, 'a', 'b', 'c' give "abc".
// The count comes from that byte, so no terminator is needed. toLengthPrefixed writes the same
// layout.
String& String::fromLengthPrefixed (const uint8* bytes)
{
	// The cast picks the narrow overload; a bare nullptr would fit both widths.
	if (!bytes)
		return assign (static_cast<const char8*> (nullptr));
	return assign (reinterpret_cast<const char8*> (bytes + 1), bytes[0], false);
}

//------------------------------------------------------------------------
// Appending and inserting
//------------------------------------------------------------------------

String& String::append (const char8* text, int32 n)
{
	// A pointer to the start of the own buffer changes nothing, whatever n is. One further inside
	// is appended through a copy in StringEditing::append.
	if (text && text == buffer)
		return *this;
	// An empty string has no text to reconcile with, so the operand goes through assign without a
	// conversion here.
	if (len == 0)
		return assign (text, n, true);
	if (isWide)
	{
		// n counts units of the widened copy.
		String copy;
		copy.secret = secret;
		if (!StringEditing::widened (text, copy))
			return *this;
		return StringEditing::append (*this, copy.text16 (), n);
	}
	return StringEditing::append (*this, text, n);
}

String& String::append (const char16* text, int32 n)
{
	if (text && text == buffer)
		return *this;
	if (len == 0)
		return assign (text, n, true);
	// The string is widened rather than the operand narrowed, since the code page may lack some of
	// its characters. If that fails, nothing is appended.
	if (!isWide && !makeWide (CP_ACP))
		return *this;
	return StringEditing::append (*this, text, n);
}

String& String::append (const ConstString& other, int32 n)
{
	// The flag is merged before the edit, so it is set even when the append then adds nothing. It
	// can be gained here but not lost.
	secret |= other.isSecret ();
	if (other.isWideString ())
		return append (other.text16 (), n);
	return append (other.text8 (), n);
}

String& String::append (char8 c, int32 n)
{
	// A 0 would end the text, so it is not appended.
	if (c == 0 || n <= 0)
		return *this;
	// A single character takes the text path, which also covers the empty string and the widths.
	if (n == 1)
	{
		char8 one[2] = {c, 0};
		return append (one, 1);
	}
	if (!isWide)
		return StringEditing::appendRepeated (*this, c, n);
	// Converted once and then repeated; a byte without a UTF-16 form leaves the string unchanged.
	char16 w;
	if (!toWideChar (c, w))
		return *this;
	return StringEditing::appendRepeated (*this, w, n);
}

String& String::append (char16 c, int32 n)
{
	if (c == 0 || n <= 0)
		return *this;
	if (n == 1)
	{
		char16 one[2] = {c, 0};
		return append (one, 1);
	}
	if (!isWide && !makeWide (CP_ACP))
		return *this;
	return StringEditing::appendRepeated (*this, c, n);
}

String& String::insertAt (uint32 index, const char8* text, int32 n)
{
	// Checked before the widening, so a bad index costs no conversion.
	if (index > len)
		return *this;
	if (!isWide)
		return StringEditing::insert (*this, index, text, n);
	if (!text)
		return *this;
	String copy;
	copy.secret = secret;
	if (!StringEditing::widened (text, copy))
		return *this;
	return StringEditing::insert (*this, index, copy.text16 (), n);
}

// An index out of range leaves even the width alone. StringEditing::insert checks it again,
// because widening can shorten the text: in a double-byte code page two bytes may become one unit.
String& String::insertAt (uint32 index, const char16* text, int32 n)
{
	if (index > len)
		return *this;
	if (!isWide && !makeWide (CP_ACP))
		return *this;
	return StringEditing::insert (*this, index, text, n);
}

String& String::insertAt (uint32 index, const ConstString& other, int32 n)
{
	secret |= other.isSecret ();
	if (other.isWideString ())
		return insertAt (index, other.text16 (), n);
	return insertAt (index, other.text8 (), n);
}

// Allows a plain text on the left of a sum. The append also passes on the secret flag of the right
// operand.
String operator+ (const char8* text, const ConstString& other)
{
	String result (text);
	result.append (other);
	return result;
}

//------------------------------------------------------------------------
// Replacing and removing
//------------------------------------------------------------------------

String& String::replace (uint32 index, int32 cut, const char8* text, int32 count)
{
	// A null text is refused; an empty one removes the range.
	if (index > len || !text)
		return *this;
	if (!isWide)
		return StringEditing::replace (*this, index, cut, text, count);
	String copy;
	copy.secret = secret;
	if (!StringEditing::widened (text, copy))
		return *this;
	// index and cut count units of this string, count those of the widened copy.
	return StringEditing::replace (*this, index, cut, copy.text16 (), count);
}

String& String::replace (uint32 index, int32 cut, const char16* text, int32 count)
{
	if (index > len || !text)
		return *this;
	if (!isWide && !makeWide (CP_ACP))
		return *this;
	return StringEditing::replace (*this, index, cut, text, count);
}

String& String::replace (uint32 index, int32 cut, const ConstString& other, int32 count)
{
	secret |= other.isSecret ();
	if (other.isWideString ())
		return replace (index, cut, other.text16 (), count);
	return replace (index, cut, other.text8 (), count);
}

// A negative n, or one reaching past the end, cuts from index on. From "abcdef", remove (1, 2)
// moves 3 units from 3 to 1 and leaves "adef"; remove (4, 5) leaves "abcd".
String& String::remove (uint32 index, int32 n)
{
	if (!buffer || len == 0 || index >= len || n == 0)
		return *this;
	uint32 newLength = index;
	if (n > 0 && index + static_cast<uint32> (n) <= len)
	{
		uint32 after = index + static_cast<uint32> (n);
		// Offsets are taken in bytes, so one memmove serves both widths.
		size_t unit = isWide ? sizeof (char16) : sizeof (char8);
		char8* bytes = static_cast<char8*> (buffer);
		memmove (bytes + index * unit, bytes + after * unit, (len - after) * unit);
		newLength = len - static_cast<uint32> (n);
	}
	// The terminator goes in before resize and updateLength, as the new length is read back from
	// the text.
	if (isWide)
		buffer16 ()[newLength] = 0;
	else
		buffer8 ()[newLength] = 0;
	resize (newLength, isWide);
	updateLength ();
	return *this;
}

int32 String::replaceAll (const char8* find, const char8* replacement, bool all)
{
	if (!find || !replacement)
		return 0;
	// Operands inside this text would move under the edits.
	String findCopy, replacementCopy;
	// Both copies live until the function returns, since find and replacement may point into them
	// throughout the loop.
	findCopy.secret = replacementCopy.secret = secret;
	if (StringEditing::isInside (*this, find))
		find = findCopy.assign (find).text8 ();
	if (StringEditing::isInside (*this, replacement))
		replacement = replacementCopy.assign (replacement).text8 ();

	ConstString findText (find);
	// Replacing "a" by "aa" in "aba" hits at 0, goes on at 2, hits at 3 and ends with "aabaa" and
	// a count of 2. Going on at hit + 1 would find the inserted "a" again.
	int32 step = static_cast<int32> (unitCount (replacement));
	int32 count = 0;
	for (int32 hit = findNext (0, findText); hit >= 0;)
	{
		replace (static_cast<uint32> (hit), findText.length (), replacement);
		count++;
		if (!all)
			break;
		// The inserted replacement is not searched again.
		hit = findNext (hit + step, findText);
	}
	return count;
}

// A narrow string is widened by replace at the first hit, so one without a match keeps its width.
int32 String::replaceAll (const char16* find, const char16* replacement, bool all)
{
	if (!find || !replacement)
		return 0;
	String findCopy, replacementCopy;
	findCopy.secret = replacementCopy.secret = secret;
	if (StringEditing::isInside (*this, find))
		find = findCopy.assign (find).text16 ();
	if (StringEditing::isInside (*this, replacement))
		replacement = replacementCopy.assign (replacement).text16 ();

	ConstString findText (find);
	int32 step = static_cast<int32> (unitCount (replacement));
	int32 count = 0;
	for (int32 hit = findNext (0, findText); hit >= 0;)
	{
		replace (static_cast<uint32> (hit), findText.length (), replacement);
		count++;
		if (!all)
			break;
		hit = findNext (hit + step, findText);
	}
	return count;
}

bool String::removeAll (const ConstString& other)
{
	String copy;
	copy.secret = secret;
	const ConstString* find = &other;
	// The text to find may be this string itself or a part of it, which the removals would change
	// while it is still being searched for.
	if (StringEditing::isInside (*this, other.rawBuffer ()))
	{
		copy.assign (other);
		find = &copy;
	}
	bool removed = false;
	// Each search starts again at 0: removing "ab" from "aabb" forms a new "ab".
	for (int32 hit = findNext (0, *find); hit >= 0; hit = findNext (0, *find))
	{
		remove (static_cast<uint32> (hit), find->length ());
		removed = true;
	}
	return removed;
}

bool String::replaceChars (const char8* set, char8 replacement)
{
	if (isEmpty () || !set)
		return false;
	// A replacement of 0 becomes a space, because a 0 inside the text would end it.
	if (!isWide)
		return StringEditing::replaceChars (*this, set, unitCount (set), replacement ? replacement : ' ');
	String wideSet;
	// Stays a space when replacement is 0, as the conversion below is then skipped.
	char16 wideReplacement = u' ';
	if (!StringEditing::widened (set, wideSet) || (replacement && !toWideChar (replacement, wideReplacement)))
		return false;
	return StringEditing::replaceChars (*this, wideSet.text16 (), static_cast<uint32> (wideSet.length ()),
	                                    wideReplacement);
}

bool String::replaceChars (const char16* set, char16 replacement)
{
	if (isEmpty () || !set)
		return false;
	if (isWide)
		return StringEditing::replaceChars (*this, set, unitCount (set), replacement ? replacement : u' ');
	char8 narrowReplacement = ' ';
	// The string is not widened for the sake of the replacement: without a byte for it in the code
	// page, nothing is replaced.
	if (replacement && !toAnsiChar (replacement, narrowReplacement))
		return false;
	String ansiSet;
	StringEditing::narrowSet (set, ansiSet);
	return StringEditing::replaceChars (*this, ansiSet.text8 (), static_cast<uint32> (ansiSet.length ()),
	                                    narrowReplacement);
}

bool String::removeChars (const char8* set)
{
	// Nothing to remove counts as success, unlike in replaceChars, whose result reports a change.
	if (isEmpty () || !set)
		return true;
	if (!isWide)
		return StringEditing::removeChars (*this, set, unitCount (set));
	String wideSet;
	if (!StringEditing::widened (set, wideSet))
		return false;
	return StringEditing::removeChars (*this, wideSet.text16 (), static_cast<uint32> (wideSet.length ()));
}

bool String::removeChars (const char16* set)
{
	if (isEmpty () || !set)
		return true;
	if (isWide)
		return StringEditing::removeChars (*this, set, unitCount (set));
	String ansiSet;
	StringEditing::narrowSet (set, ansiSet);
	return StringEditing::removeChars (*this, ansiSet.text8 (), static_cast<uint32> (ansiSet.length ()));
}

bool String::trim (int32 group)
{
	if (isEmpty ())
		return false;
	return isWide ? StringEditing::trim<char16> (*this, group) : StringEditing::trim<char8> (*this, group);
}

// Works on the whole text and not just its ends: for kSpace " a b " becomes "ab", where trim
// leaves "a b". The parameter type of the lambda selects the inGroup overload.
void String::removeCharGroup (int32 group)
{
	if (isEmpty ())
		return;
	if (isWide)
		StringEditing::removeWhere<char16> (*this, [group] (char16 c) { return StringEditing::inGroup (c, group); });
	else
		StringEditing::removeWhere<char8> (*this, [group] (char8 c) { return StringEditing::inGroup (c, group); });
}

//------------------------------------------------------------------------
// Single characters
//------------------------------------------------------------------------

bool String::setCharAt (uint32 index, char16 c)
{
	// The terminator already stands there.
	if (index == len && c == 0)
		return true;
	// Checked before index + 1 is formed and before the resize, so a wild index neither wraps nor
	// allocates.
	if (index >= kMaxTextLength)
		return false;
	if (index >= len)
	{
		// Pad with spaces; the character 0 pads up to the index only.
		uint32 target = c == 0 ? index : index + 1;
		if (!resize (target, isWide, true))
			return false;
		len = target;
	}
	if (index >= len || !buffer)
		return false;
	if (isWide)
		buffer16 ()[index] = c;
	else
	{
		char8 b;
		// A narrow string stays narrow, so a character without a single byte in the code page is
		// refused.
		if (!toAnsiChar (c, b))
			return false;
		buffer8 ()[index] = b;
	}
	// A 0 within the text shortens it: set at 1 in "abc" it leaves a length of 1.
	if (c == 0)
		updateLength ();
	return true;
}

bool String::setCharAt (uint32 index, char8 c)
{
	if (index == len && c == 0)
		return true;
	if (index >= kMaxTextLength)
		return false;
	if (index >= len)
	{
		uint32 target = c == 0 ? index : index + 1;
		if (!resize (target, isWide, true))
			return false;
		len = target;
	}
	if (index >= len || !buffer)
		return false;
	if (!isWide)
		buffer8 ()[index] = c;
	else
	{
		// A byte without a UTF-16 form leaves the unit as it was.
		char16 w;
		if (toWideChar (c, w))
			buffer16 ()[index] = w;
	}
	if (c == 0)
		updateLength ();
	return true;
}

//------------------------------------------------------------------------
// Copying out
//------------------------------------------------------------------------

bool ConstString::extract (String& result, uint32 index, int32 count) const
{
	// On failure result keeps its old text.
	if (isEmpty () || index >= len)
		return false;
	uint32 rest = len - index;
	// For "abcdef", index 4 and count 10 the rest is 2, which gives "ef". A negative count takes
	// the rest too.
	int32 n = count < 0 || static_cast<uint32> (count) > rest ? static_cast<int32> (rest) : count;
	// Built aside, so that extracting a part of a string into itself works.
	String part;
	part.secret = secret;
	if (isWide)
		part.assign (buffer16 () + index, n, false);
	else
		part.assign (buffer8 () + index, n, false);
	// result changes only here, after the last read from this text, and the part brings its secret
	// flag along.
	result.takeFrom (part);
	return true;
}

int32 ConstString::copyToNarrow (char8* out, uint32 index, int32 count) const
{
	// The caller provides room for the copied units and a terminator; the method has no size to
	// check against. Past this test out is terminated on each path, also when 0 is returned.
	if (!out)
		return 0;
	if (isWide)
	{
		// The whole text is converted before the nested call applies index and count, so for a
		// wide string both count bytes of the narrow copy.
		String copy (*this);
		if (!copy.makeNarrow (CP_ACP))
		{
			out[0] = 0;
			return 0;
		}
		return copy.copyToNarrow (out, index, count);
	}
	if (!buffer || index >= len)
	{
		out[0] = 0;
		return 0;
	}
	uint32 rest = len - index;
	uint32 n = count < 0 || static_cast<uint32> (count) > rest ? rest : static_cast<uint32> (count);
	memcpy (out, buffer8 () + index, n);
	out[n] = 0;
	return static_cast<int32> (n);
}

int32 ConstString::copyToWide (char16* out, uint32 index, int32 count) const
{
	if (!out)
		return 0;
	if (!isWide)
	{
		// As in copyToNarrow, index and count apply after the conversion and so count UTF-16
		// units. The copy is wide, so the nested call does not convert again.
		String copy (*this);
		if (!copy.makeWide (CP_ACP))
		{
			out[0] = 0;
			return 0;
		}
		return copy.copyToWide (out, index, count);
	}
	if (!buffer || index >= len)
	{
		out[0] = 0;
		return 0;
	}
	uint32 rest = len - index;
	uint32 n = count < 0 || static_cast<uint32> (count) > rest ? rest : static_cast<uint32> (count);
	memcpy (out, buffer16 () + index, n * sizeof (char16));
	out[n] = 0;
	return static_cast<int32> (n);
}

int32 ConstString::copyTo (char16* out, uint32 index, int32 count) const
{
	return copyToWide (out, index, count);
}

// Writes up to 256 bytes: the length and at most 255 bytes of text, without a terminator. A text
// of 300 bytes is cut to 255, the largest length one byte can hold.
void ConstString::toLengthPrefixed (uint8* out) const
{
	if (!out)
		return;
	if (!buffer)
	{
		out[0] = 0;
		return;
	}
	if (isWide)
	{
		// Narrowed first, since the length byte counts bytes and not UTF-16 units.
		String copy (*this);
		if (!copy.makeNarrow (CP_ACP))
		{
			out[0] = 0;
			return;
		}
		copy.toLengthPrefixed (out);
		return;
	}
	uint32 n = len < 255 ? len : 255;
	out[0] = static_cast<uint8> (n);
	memcpy (out + 1, buffer, n);
}
