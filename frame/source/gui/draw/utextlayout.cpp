/*
 * Breaks text into lines that fit a rectangle, measures and draws them, and shortens single
 * strings with an ellipsis. A UTextLayout breaks its text once, in the constructor, and drawing,
 * measuring and trimming then work on the stored lines. The static helpers build a temporary
 * layout for one call. truncateText stands apart: it picks a strategy of Shortener, which measures
 * candidates on the port and writes the chosen one into the caller's String.
 */
#include "gui/draw/utextlayout.h"

#include "base/fstring.h"
#include "gui/app/languagetable.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/languagesettings.h"

#include <algorithm>

namespace {

const char16 kEllipsis[] = u"...";

bool isDoubleByteUI ()
{
	return isDoubleByteLanguage (LanguageSettings::instance ()->getUILanguageIndex ());
}

bool isNewline (char16 c)
{
	return c == 13 || c == 10;
}

// A tab becomes a fixed run of spaces whatever its column, the same run that breakLines measures
// for it.
std::u16string expandTabs (const std::u16string& text)
{
	std::u16string result;
	result.reserve (text.size ());
	for (char16 c : text)
	{
		if (c == 9)
			result.append (UTextLayout::kTabSpaces, u' ');
		else
			result.push_back (c);
	}
	return result;
}

} // namespace

//------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------

UTextLayout::UTextLayout (const char16* text, const URect& rect, const UFont& font) : font (font), rect (rect)
{
	// The hook runs before the breaking, so lines are cut from the replaced text. Null text skips
	// the hook and gives no lines.
	if (UTextHook* hook = getTextHook (); hook && text)
		text = hook->replaceText (nullptr, text, rect);
	lineHeight = getLineHeight (font);
	breakLines (text);
}

UTextLayout::~UTextLayout () = default;

int32 UTextLayout::measureWidth (const char16* text)
{
	return font.getStringWidth (text);
}

void UTextLayout::measureBounds (const char16* text, URect& bounds)
{
	font.getStringBounds (text, bounds);
}

void UTextLayout::drawLine (UDrawDevice& port, const char16* text, const URect& lineRect, int32 alignment, int32 inset)
{
	port.drawStringInRect (text, lineRect, alignment, inset);
}

const char16* UTextLayout::getLine (int32 index) const
{
	if (index < 0 || index >= countLines ())
		return nullptr;
	return lines[size_t (index)].c_str ();
}

// The height of a capital and a descender plus a gap of 1, or 2 for a double-byte language: bounds
// 13 high give 14 or 15.
int32 UTextLayout::getLineHeight (const UFont& font)
{
	UFont measuring (font);
	URect bounds;
	measuring.getStringBounds (u"Wp", bounds);
	return bounds.rect.getHeight () + (isDoubleByteUI () ? 2 : 1);
}

// Candidates for a break are CR, LF, TAB, space and the end of the text (every
// character for a double-byte language). A line ends at the last candidate
// that still fit, or at the first candidate when none did, so a word wider
// than the rectangle stays whole. Newline runs add one empty line per break
// after the first.
void UTextLayout::breakLines (const char16* text)
{
	lines.clear ();
	if (!text)
		return;
	const bool everyCharacter = isDoubleByteUI ();
	const int32 width = rect.rect.getWidth ();
	auto addLine = [&] (int32 start, int32 end) {
		if (end > start)
			lines.push_back (expandTabs (std::u16string (text + start, size_t (end - start))));
	};

	// start is where the current line begins, and measured holds the text from start to pos with
	// tabs expanded. lastBreak equal to start means that no candidate after the line's start has
	// fitted yet.
	int32 start = 0;
	int32 lastBreak = 0;
	int32 pos = 0;
	std::u16string measured;
	for (;;)
	{
		char16 c = text[pos];
		bool candidate = everyCharacter || c == 0 || c == 13 || c == 10 || c == 9 || c == 32;
		if (!candidate)
		{
			measured.push_back (c);
			pos++;
			continue;
		}
		// Tested before c is added, so a space at the break does not count. A width equal to the
		// rectangle's already overflows. At 10 per character and width 60, "aa bb cc" fits at the
		// second space (50), overflows at the end (80), and is cut into "aa bb" and "cc".
		bool overflow = pos != start && measureWidth (measured.c_str ()) >= width;
		if (overflow)
		{
			int32 end = lastBreak == start ? pos : lastBreak;
			addLine (start, end);
			// Spaces and newlines at a wrap are swallowed, so a newline right there adds no empty
			// line; a tab is kept for the next line. next is beyond the old start, so the loop
			// advances even when a single character is too wide.
			int32 next = end;
			while (text[next] == 32 || isNewline (text[next]))
				next++;
			if (text[next] == 0)
				return;
			start = lastBreak = pos = next;
			measured.clear ();
			continue;
		}
		lastBreak = pos;
		if (c == 0)
		{
			addLine (start, pos);
			return;
		}
		if (isNewline (c))
		{
			// Adds nothing when the text or line begins with the newline, as start equals pos.
			addLine (start, pos);
			// CR LF and LF CR are one break each; every break after the first
			// is an empty line.
			int32 breaks = 0;
			while (isNewline (text[pos]))
			{
				char16 first = text[pos];
				// Reading one further is within the text, since text[pos] is not the terminator.
				char16 second = text[pos + 1];
				pos += (isNewline (second) && second != first) ? 2 : 1;
				breaks++;
			}
			// "a", CR LF, CR LF, "b" counts two breaks and puts one empty line between "a" and
			// "b".
			for (int32 i = 1; i < breaks; i++)
				lines.emplace_back ();
			if (text[pos] == 0)
				return;
			start = lastBreak = pos;
			measured.clear ();
			continue;
		}
		if (c == 9)
			measured.append (kTabSpaces, u' ');
		else
			measured.push_back (c);
		pos++;
	}
}

int32 UTextLayout::getMaxLineWidth ()
{
	int32 widest = 0;
	bool any = false;
	for (const std::u16string& line : lines)
	{
		if (line.empty ())
			continue;
		any = true;
		widest = std::max (widest, measureWidth (line.c_str ()));
	}
	return any ? widest + 1 : 0;
}

int32 UTextLayout::removeLeadingLines (int32 n)
{
	if (n < 0)
		n = 0;
	size_t cut = std::min (size_t (n), lines.size ());
	lines.erase (lines.begin (), lines.begin () + std::ptrdiff_t (cut));
	// Counts the requested lines plus the empty ones then found at the front. For "a", "", "b" and
	// n = 1 the result is 2 and "b" comes first.
	int32 removed = n;
	while (!lines.empty () && lines.front ().empty ())
	{
		lines.erase (lines.begin ());
		removed++;
	}
	return removed;
}

void UTextLayout::truncateLines (int32 max)
{
	// A negative max leaves the lines as they are.
	if (max >= 0 && size_t (max) < lines.size ())
		lines.resize (size_t (max));
}

void UTextLayout::draw (UDrawDevice& port, int32 flags)
{
	// The text already went through the hook in the constructor; drawing must not replace it
	// again.
	TextHookSuspender suspended;
	port.setFont (font);
	const Rect& r = rect.rect;
	const int32 count = countLines ();
	// The low two bits hold the alignment. 0x20 stacks the lines upwards from the bottom edge, and
	// a further bit set without it turns off the vertical centring.
	const int32 alignment = flags & 3;
	if (!(flags & 0x20))
	{
		int32 top = r.top;
		int32 block = count * lineHeight;
		// Two lines of 14 in a height of 50 start 11 below the top. A block that is too tall
		// starts at the top and runs past the bottom.
		if ((flags & ~3) == 0 && block < r.getHeight ())
			top += (r.getHeight () - block) / 2;
		for (const std::u16string& line : lines)
		{
			if (!line.empty ())
				drawLine (port, line.c_str (), URect (r.left, top, r.right, top + lineHeight), alignment, 1);
			// An empty line draws nothing but still takes its height.
			top += lineHeight;
		}
		return;
	}
	// The last line sits on the bottom edge, so a block that is too tall loses its first lines
	// over the top.
	int32 bottom = r.bottom;
	for (int32 i = count - 1; i >= 0; i--)
	{
		const std::u16string& line = lines[size_t (i)];
		if (!line.empty ())
			drawLine (port, line.c_str (), URect (r.left, bottom - lineHeight, r.right, bottom), alignment, 1);
		bottom -= lineHeight;
	}
}

int32 UTextLayout::drawText (UDrawDevice& port, const char16* text, const URect& rect, const UFont& font, int32 flags)
{
	UTextLayout layout (text, rect, font);
	layout.draw (port, flags);
	return layout.getTextHeight ();
}

int32 UTextLayout::getTextHeight (const char16* text, int32 width, const UFont& font)
{
	// Breaking uses only the width; the height of 10 has no effect on it.
	UTextLayout layout (text, URect (0, 0, width, 10), font);
	return layout.getTextHeight ();
}

bool UTextLayout::measureText (const char16* text, const UFont& font, UPoint& size)
{
	// Wide enough that ordinary text breaks only at its newlines. The result is false when either
	// dimension is 0, as for null text.
	UTextLayout layout (text, URect (0, 0, 100000, 10), font);
	size = UPoint (layout.getMaxLineWidth (), layout.getTextHeight ());
	return size.point.x != 0 && size.point.y != 0;
}

//------------------------------------------------------------------------------
// Shortening
//------------------------------------------------------------------------------

namespace {

class Shortener
{
public:
	Shortener (UDrawDevice& port, String& text, int32 width) : port (port), text (text), width (width) {}

	int32 measure (const std::u16string& s) { return port.getStringWidth (s.c_str ()); }
	// Strictly narrower than width, whereas path also accepts an exact fit.
	bool fits (const std::u16string& s) { return measure (s) < width; }
	void take (const std::u16string& s) { text.assign (s.c_str ()); }

	void atEnd (const std::u16string& s)
	{
		const int32 length = int32 (s.size ());
		std::u16string last = s.substr (size_t (length - 2));
		// Shortens the head and keeps the last two characters. "ABCDEFGHIJ" is tried as
		// "ABCDE...IJ", then down to "ABC...IJ"; if none fits, the text stays unchanged.
		for (int32 n = length - 5; n >= 3; n--)
		{
			std::u16string candidate = s.substr (0, size_t (n)) + kEllipsis + last;
			if (fits (candidate))
			{
				take (candidate);
				return;
			}
		}
	}

	// Drops spaces from the end until the text fits, then cuts its middle.
	void inMiddle (std::u16string s)
	{
		// Going backwards keeps the lower indexes valid after each erase.
		for (int32 i = int32 (s.size ()) - 1; i >= 0; i--)
		{
			if (!ConstString::isSpace (s[size_t (i)]))
				continue;
			s.erase (size_t (i), 1);
			if (fits (s))
			{
				take (s);
				return;
			}
		}
		// Stored now, so the text without spaces remains if no cut below fits.
		take (s);
		const int32 length = int32 (s.size ());
		if (length <= 2)
			return;
		const int32 half = length / 2;
		// Widens the gap by one character on each side per round: "ABCDEFGH" becomes "AB...GH",
		// "A...H" and finally "...".
		for (int32 k = 0; half - 2 - k >= 0; k++)
		{
			int32 tail = half + 2 + k;
			std::u16string candidate = s.substr (0, size_t (half - 2 - k)) + kEllipsis;
			if (tail < length)
				candidate += s.substr (size_t (tail));
			if (fits (candidate))
			{
				take (candidate);
				return;
			}
		}
	}

	void path (const std::u16string& s)
	{
		size_t first = s.find (u'\\');
		size_t second = first == std::u16string::npos ? first : s.find (u'\\', first + 1);
		if (second == std::u16string::npos)
		{
			inMiddle (s);
			return;
		}
		// Keeps the first two components and the last one: "C:\one\two\three\file.txt" becomes
		// "C:\one\...\file.txt". If that is too wide, only "C:\" stays in front, and after that
		// the middle is cut instead.
		size_t tailStart = s.rfind (u'\\');
		std::u16string prefix = s.substr (0, second + 1);  // A + B
		size_t prefixEnd = second;
		std::u16string candidate = prefix + kEllipsis + s.substr (tailStart);
		if (measure (candidate) > width)
		{
			prefix = s.substr (0, first + 1);  // A
			prefixEnd = first;
			candidate = prefix + kEllipsis + s.substr (tailStart);
			if (measure (candidate) > width)
			{
				inMiddle (s);
				return;
			}
		}
		// Give the tail whole components while the result still fits.
		std::u16string best = candidate;
		while (tailStart > 0)
		{
			size_t previous = s.rfind (u'\\', tailStart - 1);
			// Stops where the tail would meet the prefix. In the example the tail may grow to
			// "\three\file.txt", but not to "\two\three\file.txt".
			if (previous == std::u16string::npos || previous == 0 || previous <= prefixEnd)
				break;
			tailStart = previous;
			candidate = prefix + kEllipsis + s.substr (tailStart);
			if (measure (candidate) > width)
				break;
			best = candidate;
		}
		take (best);
	}

	void abbreviate (const std::u16string& s)
	{
		std::u16string copy = s;
		// The passes share copy, so each continues from what the one before removed, and the first
		// fit ends the work. "Master Volume Left" loses its spaces, then vowels from the end, as
		// in "MasterVolumeLft", and then the other lowercase letters. The letter passes spare the
		// first character.
		auto dropFromEnd = [&] (int32 lowest, auto matches) {
			for (int32 i = int32 (copy.size ()) - 1; i >= lowest; i--)
			{
				if (!matches (copy[size_t (i)]))
					continue;
				copy.erase (size_t (i), 1);
				if (fits (copy))
				{
					take (copy);
					return true;
				}
			}
			return false;
		};
		if (dropFromEnd (3, [] (char16 c) { return ConstString::isSpace (c); }))
			return;
		if (dropFromEnd (1, [] (char16 c) { return std::u16string_view (u"aeiouy").find (c) != std::u16string_view::npos; }))
			return;
		if (dropFromEnd (1, [] (char16 c) { return c >= u'b' && c <= u'z'; }))
			return;
		// As the middle mode would: a short text stays as it is.
		if (copy.size () <= 7)
			take (copy);
		else
			inMiddle (copy);
	}

private:
	UDrawDevice& port;
	String& text;
	int32 width;
};

} // namespace

bool truncateText (UDrawDevice& port, String& text, const URect& rect, int32 mode)
{
	text.makeWide ();
	// atEnd relies on this limit: with 8 characters its first n is 3, the lowest it tries. False
	// is returned only here; longer text gives true even when it is left unchanged.
	if (text.length () <= 7)
		return false;
	const int32 width = rect.rect.getWidth ();
	std::u16string original (text.text16 (), size_t (text.length ()));
	Shortener shortener (port, text, width);
	if (shortener.fits (original))
		return true;
	// Mode 4 chooses by room: below 90 it abbreviates, otherwise it cuts the middle.
	if (mode == 4)
		mode = width < 90 ? 3 : 1;
	switch (mode)
	{
	case 0: shortener.atEnd (original); break;
	case 1: shortener.inMiddle (original); break;
	case 2: shortener.path (original); break;
	case 3: shortener.abbreviate (original); break;
	default: break;
	}
	return true;
}
