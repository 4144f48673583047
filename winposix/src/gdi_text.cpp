// GDI text: fonts, metrics, extents, DrawTextW, ExtTextOutW and the font list.

#include "gdi.h"
#include "font.h"
#include "paths.h"
#include "utf.h"
#include "window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace winposix::gdi;

namespace {

// Finds the font a DC measures and draws with, the SYSTEM_FONT stock object when none is selected.
// The realization is made on first use and kept on the Font, so DCs that share a Font share it
// too, and a later change to logFont would not reach it.
FontRealization* realizationOf (DC* dc)
{
	Font* f = dc->font ? dc->font : stockFont (SYSTEM_FONT);
	if (!f->realization)
		f->realization = realizeLogFont (f->logFont);
	return f->realization;
}

// Looks at lfQuality alone: the two named values turn smoothing off, and any other value,
// DEFAULT_QUALITY among them, leaves it on.
bool antialiased (const LOGFONTW& lf)
{
	return lf.lfQuality != NONANTIALIASED_QUALITY && lf.lfQuality != DRAFT_QUALITY;
}

// A negative length means the text ends at its NUL, and null text gives an empty view whatever the
// length. The view borrows the caller's memory and must not outlive it.
std::u16string_view textOf (LPCWSTR text, int length)
{
	if (!text)
		return {};
	if (length < 0)
		return std::u16string_view (text);
	return std::u16string_view (text, (size_t) length);
}

// One output line of DrawTextW. breakLines fills in the text and leaves the width at 0; DrawTextW
// then measures it and hands over the underline positions.
struct Line
{
	// An owned copy, because the paragraph string it is cut from dies inside breakLines.
	std::u16string text;
	std::vector<size_t> underlined;  // character positions after prefix removal
	double width = 0;
};

// Prefix characters: "&x" underlines x, "&&" stands for "&".
std::u16string stripPrefixes (std::u16string_view text, std::vector<size_t>& underlined)
{
	std::u16string out;
	for (size_t i = 0; i < text.size (); i++)
	{
		// "&File" gives "File" with position 0 underlined, and "A && B" gives "A & B" with none.
		// Positions index the output, which already lacks the prefixes. An ampersand at the very
		// end has nothing to mark and is dropped.
		if (text[i] == u'&' && i + 1 < text.size ())
		{
			i++;
			if (text[i] != u'&')
				underlined.push_back (out.size ());
		}
		else if (text[i] == u'&')
			continue;
		out += text[i];
	}
	return out;
}

// Passes layoutText the same flag as the drawing code of DrawTextW, so a line is broken and
// aligned by the width it is drawn with.
double widthOf (FontRealization* font, std::u16string_view text)
{
	return layoutText (font, text, true).width;
}

// Works in two stages: paragraphs at line ends, then words within each paragraph if DT_WORDBREAK
// is set without DT_SINGLELINE. Even empty text yields one line, and DrawTextW relies on that when
// it touches lines[0].
std::vector<Line> breakLines (FontRealization* font, std::u16string_view text, UINT format, double maxWidth)
{
	std::vector<std::u16string_view> paragraphs;
	if (format & DT_SINGLELINE)
		paragraphs.push_back (text);
	else
	{
		size_t start = 0;
		// Runs one step past the last character so that the final paragraph is stored too.
		// "a\r\nb" gives "a" and "b", since the pair is one break, while "a\n" gives "a" and an
		// empty line.
		for (size_t i = 0; i <= text.size (); i++)
		{
			if (i == text.size () || text[i] == u'\n' || text[i] == u'\r')
			{
				paragraphs.push_back (text.substr (start, i - start));
				if (i + 1 < text.size () && text[i] == u'\r' && text[i + 1] == u'\n')
					i++;
				start = i + 1;
			}
		}
	}
	std::vector<Line> lines;
	for (auto para : paragraphs)
	{
		std::u16string p (para);
		if (format & DT_SINGLELINE)
			std::replace_if (p.begin (), p.end (), [] (char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');
		if (format & DT_EXPANDTABS)
		{
			std::u16string expanded;
			for (char16_t c : p)
				expanded += c == u'\t' ? std::u16string (8, u' ') : std::u16string (1, c);
			p = expanded;
		}
		if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
		{
			lines.push_back ({p, {}, 0});
			continue;
		}
		// Breaks at spaces; a word longer than the line stands alone.
		size_t pos = 0;
		// The test comes last so that an empty paragraph still produces its line. With room for
		// "aa bb", the text "aa bb cc" has candidates ending at 2, 5 and 8; 8 is too wide, so the
		// cut is at 5 and the next line starts at 6.
		do
		{
			size_t end = pos, lastFit = std::u16string::npos;
			while (end < p.size ())
			{
				size_t next = p.find (u' ', end);
				if (next == std::u16string::npos)
					next = p.size ();
				// An unset lastFit means this is the line's first word, which is taken even if too
				// wide. Without that test the cut would fall back to the paragraph's end.
				if (widthOf (font, std::u16string_view (p).substr (pos, next - pos)) > maxWidth && lastFit != std::u16string::npos)
					break;
				lastFit = next;
				end = next + 1;
			}
			size_t cut = lastFit == std::u16string::npos ? p.size () : lastFit;
			lines.push_back ({p.substr (pos, cut - pos), {}, 0});
			pos = cut;
			// Spaces at a break belong to neither line. Skipping them also moves pos on when the
			// paragraph starts with a space and the cut falls at 0.
			while (pos < p.size () && p[pos] == u' ')
				pos++;
		} while (pos < p.size ());
	}
	return lines;
}

// A glyph of a surrogate pair stands for both its units.
size_t unitsOfGlyphAt (std::u16string_view text, size_t i)
{
	// Needs a high surrogate followed by a low one; a lone surrogate counts as a single unit.
	bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size () && text[i + 1] >= 0xDC00 &&
	            text[i + 1] < 0xE000;
	return pair ? 2 : 1;
}

// Uses the current source colour, so the caller sets that first. Antialiasing is off to keep edges
// on whole pixels, and the restore brings back the caller's setting.
void fillPixels (cairo_t* cr, double x, double y, double width, double height)
{
	cairo_save (cr);
	cairo_set_antialias (cr, CAIRO_ANTIALIAS_NONE);
	cairo_rectangle (cr, x, y, width, height);
	cairo_fill (cr);
	cairo_restore (cr);
}

// A line of text whose cell's top left is at (x, y): the background in OPAQUE
// mode, the glyphs, the font's underline and strike-out.
void showLine (DC* dc, cairo_t* cr, FontRealization* font, const TEXTMETRICW& tm, const GlyphRun& run, double x,
               double y)
{
	const LOGFONTW& lf = dc->font->logFont;
	if (dc->bkMode == OPAQUE)
	{
		// The background has to come before the glyphs, or it would cover them.
		setSourceColor (cr, dc->bkColor);
		fillPixels (cr, x, y, run.width, tm.tmHeight);
	}
	setSourceColor (cr, dc->textColor);
	showGlyphs (cr, font, run, x, y + tm.tmAscent, antialiased (lf));
	if (lf.lfUnderline)
		fillPixels (cr, x, y + tm.tmAscent + 1, run.width, 1);
	// With an ascent of 15 the strike-out lies 15 - 5 = 10 pixels below the cell's top.
	if (lf.lfStrikeOut)
		fillPixels (cr, x, y + tm.tmAscent - std::round (tm.tmAscent / 3.0), run.width, 1);
}

} // namespace

// Copies the description and forces the face name to end in NUL, as later readers count on it. No
// font is looked up here; realizationOf does that on first use.
HFONT CreateFontIndirectW (const LOGFONTW* lf)
{
	if (!lf)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	Font* f = new Font;
	f->logFont = *lf;
	f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
	return static_cast<HFONT> (registerObject (f));
}

BOOL GetTextMetricsW (HDC handle, LPTEXTMETRICW metrics)
{
	DC* dc = toDC (handle);
	if (!dc || !metrics)
		return FALSE;
	Font* f = dc->font ? dc->font : stockFont (SYSTEM_FONT);
	textMetrics (realizationOf (dc), f->logFont, *metrics);
	return TRUE;
}

BOOL GetTextExtentExPointW (HDC handle, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT widths, LPSIZE size)
{
	DC* dc = toDC (handle);
	if (!dc || !size || length < 0 || (length > 0 && !text))
		return FALSE;
	FontRealization* font = realizationOf (dc);
	TEXTMETRICW tm;
	textMetrics (font, dc->font->logFont, tm);
	std::u16string_view all = textOf (text, length);
	GlyphRun run = layoutText (font, all, true);
	double extent = 0;
	int fitted = 0;
	bool over = false;
	size_t unit = 0;
	// One advance belongs to one glyph, while fit and widths count UTF-16 units. Advances 5, 7 and
	// 6 with a maxExtent of 12 give widths 5, 12 and 18 and a fit of 2. Both halves of a surrogate
	// pair get the same running extent.
	for (double advance : run.advances)
	{
		extent += advance;
		// Once passed, the limit stays passed, so a later negative advance cannot bring more units
		// into the fit.
		over = over || extent > maxExtent;
		for (size_t end = unit + unitsOfGlyphAt (all, unit); unit < end; unit++)
		{
			if (widths)
				widths[unit] = (int) extent;
			if (!over)
				fitted = (int) unit + 1;
		}
	}
	if (fit)
		*fit = fitted;
	// The size is that of the whole text, even when the fit ends earlier.
	size->cx = (LONG) run.width;
	size->cy = tm.tmHeight;
	return TRUE;
}

BOOL GetTextExtentPoint32W (HDC handle, LPCWSTR text, int length, LPSIZE size)
{
	// The limit of 0 has no effect, because it matters to the fit alone and no fit is asked for.
	return GetTextExtentExPointW (handle, text, length, 0, nullptr, nullptr, size);
}

int DrawTextW (HDC handle, LPCWSTR text, int length, LPRECT rect, UINT format)
{
	DC* dc = toDC (handle);
	if (!dc || !rect || (!text && length != 0))
		return 0;
	FontRealization* font = realizationOf (dc);
	TEXTMETRICW tm;
	textMetrics (font, dc->font->logFont, tm);
	std::u16string_view all = textOf (text, length);
	if (!(format & DT_CALCRECT))
		winposix::childScriptTextDrawn (all.data (), all.size ());
	std::vector<size_t> underlined;
	std::u16string plain = (format & DT_NOPREFIX) ? std::u16string (all) : stripPrefixes (all, underlined);
	double boxWidth = rect->right - rect->left;
	std::vector<Line> lines = breakLines (font, plain, format, boxWidth);
	// Positions count from the start of the whole text, so they are passed on when there is one
	// line and left out when there are several.
	if (!(format & DT_SINGLELINE) && lines.size () == 1)
		lines[0].underlined = underlined;
	else if (format & DT_SINGLELINE)
		lines[0].underlined = underlined;
	double maxWidth = 0;
	for (auto& l : lines)
	{
		l.width = widthOf (font, l.text);
		maxWidth = std::max (maxWidth, l.width);
	}
	int lineHeight = tm.tmHeight;
	int total = lineHeight * (int) lines.size ();
	// Measuring stops here, before any surface is needed, and changes just the right and bottom
	// edges.
	if (format & DT_CALCRECT)
	{
		rect->right = rect->left + (LONG) std::ceil (maxWidth);
		rect->bottom = rect->top + total;
		return total;
	}
	double y = rect->top;
	if (format & DT_SINGLELINE)
	{
		// Vertical alignment applies to single-line text alone. In a box 30 high with lines of 16,
		// DT_VCENTER starts at floor (14 / 2) = 7, and the result is 7 + 16 = 23.
		if (format & DT_BOTTOM)
			y = rect->bottom - lineHeight;
		else if (format & DT_VCENTER)
			y = rect->top + std::floor ((rect->bottom - rect->top - lineHeight) / 2.0);
	}
	int result = (int) (y - rect->top) + total;
	if (!dc->surface)
		return result;
	cairo_t* cr = dc->context ();
	if (!(format & DT_NOCLIP))
	{
		cairo_rectangle (cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
		cairo_clip (cr);
	}
	double minX = rect->left, maxX = rect->right;
	for (const auto& l : lines)
	{
		// The span takes in both the left-aligned and the right-aligned place of each line, so it
		// covers centred text as well, even when a line is wider than the box.
		minX = std::min (minX, rect->left + boxWidth - l.width);
		maxX = std::max (maxX, rect->left + l.width);
	}
	{
		// The inner block ends the life of keep before cr is destroyed. One em of margin leaves
		// room for glyph parts that overhang their cells.
		AlphaKeeper keep (dc->surface, cr, minX - font->em, y - font->em, maxX + font->em, y + total + font->em);
		for (const auto& l : lines)
		{
			double x = rect->left;
			if (format & DT_RIGHT)
				x = rect->right - l.width;
			else if (format & DT_CENTER)
				x = rect->left + std::floor ((boxWidth - l.width) / 2.0);
			GlyphRun run = layoutText (font, l.text, true);
			showLine (dc, cr, font, tm, run, x, y);
			for (size_t pos : l.underlined)
			{
				double start = x;
				for (size_t i = 0; i < pos && i < run.advances.size (); i++)
					start += run.advances[i];
				if (pos < run.advances.size ())
					fillPixels (cr, start, y + tm.tmAscent + 1, run.advances[pos], 1);
			}
			y += lineHeight;
		}
		cairo_surface_flush (dc->surface);
	}
	cairo_destroy (cr);
	return result;
}

// Takes the top left of the text cell, not the baseline. The rectangle is ignored and calls with
// any option set are refused.
BOOL ExtTextOutW (HDC handle, int x, int y, UINT options, const RECT* /*rect*/, LPCWSTR text, UINT count, const INT* dx)
{
	DC* dc = toDC (handle);
	if (!dc || options != 0 || (count > 0 && !text))
		return FALSE;
	FontRealization* font = realizationOf (dc);
	TEXTMETRICW tm;
	textMetrics (font, dc->font->logFont, tm);
	std::u16string_view all = textOf (text, (int) count);
	winposix::childScriptTextDrawn (all.data (), all.size ());
	GlyphRun run = layoutText (font, all, true);
	if (dx)
	{
		run.width = 0;
		size_t unit = 0;
		// The caller's spacing holds one entry for each UTF-16 unit, so a surrogate pair adds up
		// two. Entries 8, 4 and 6 for a pair and a letter become advances 12 and 6, and the run's
		// width becomes 18.
		for (double& advance : run.advances)
		{
			advance = 0;
			for (size_t end = unit + unitsOfGlyphAt (all, unit); unit < end; unit++)
				advance += dx[unit];
			run.width += advance;
		}
	}
	if (!dc->surface)
		return TRUE;
	cairo_t* cr = dc->context ();
	{
		// Caller-given spacing can be negative and make the run extend left of x, hence the
		// ordering of the two ends.
		double left = std::min (double (x), x + run.width);
		double right = std::max (double (x), x + run.width);
		AlphaKeeper keep (dc->surface, cr, left - font->em, y - font->em, right + font->em, y + tm.tmHeight + font->em);
		showLine (dc, cr, font, tm, run, x, y);
		cairo_surface_flush (dc->surface);
	}
	cairo_destroy (cr);
	return TRUE;
}

// Calls proc once for each pair of family and character set that passes the request, where
// DEFAULT_CHARSET lets every set through. A zero from proc ends the listing and is returned; with
// no match the result is 1.
int EnumFontFamiliesExW (HDC dc, LPLOGFONTW request, FONTENUMPROCW proc, LPARAM data, DWORD flags)
{
	if (!toDC (dc) || !request || !proc)
		return 0;
	std::u16string wanted;
	for (int i = 0; i < LF_FACESIZE && request->lfFaceName[i]; i++)
		wanted += request->lfFaceName[i];
	int answer = 1;
	// A named request looks at that family alone: listing them all reads
	// every installed font.
	std::vector<FamilyEntry> families = wanted.empty () ? fontFamilies () : fontFamiliesNamed (wanted);
	for (const FamilyEntry& family : families)
	{
		if (!wanted.empty () && !winposix::equalNoCase (wanted, family.name))
			continue;
		// One entry per character set that the family covers.
		std::vector<BYTE> sets = family.symbol ? std::vector<BYTE> {SYMBOL_CHARSET} : fontCharsets (family.regular->design);
		for (BYTE set : sets)
		{
			if (request->lfCharSet != DEFAULT_CHARSET && request->lfCharSet != set)
				continue;
			ENUMLOGFONTEXW elf {};
			LOGFONTW& lf = elf.elfLogFont;
			FontRealization* r = family.regular;
			TEXTMETRICW tm;
			LOGFONTW probe {};
			probe.lfCharSet = set;
			textMetrics (r, probe, tm);
			tm.tmCharSet = set;
			lf.lfHeight = tm.tmHeight;
			lf.lfWeight = tm.tmWeight;
			lf.lfCharSet = set;
			lf.lfOutPrecision = OUT_TT_PRECIS;
			lf.lfQuality = PROOF_QUALITY;
			lf.lfPitchAndFamily = (BYTE) ((r->design.fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | r->design.familyKind);
			// One place stays free for the terminator, which the zeroed structure already holds.
			size_t n = std::min<size_t> (family.name.size (), LF_FACESIZE - 1);
			std::memcpy (lf.lfFaceName, family.name.data (), n * sizeof (char16_t));
			std::memcpy (elf.elfFullName, family.name.data (), n * sizeof (char16_t));
			std::memcpy (elf.elfStyle, u"Regular", 8 * sizeof (char16_t));
			NEWTEXTMETRICEXW ntm {};
			// NEWTEXTMETRICW starts with the fields of TEXTMETRICW, which is why a plain copy
			// fills them and proc can be given the larger structure as a TEXTMETRICW.
			std::memcpy (&ntm.ntmTm, &tm, sizeof (TEXTMETRICW));
			ntm.ntmTm.ntmSizeEM = (UINT) r->design.unitsPerEm;
			ntm.ntmTm.ntmCellHeight = (UINT) (r->design.winAscent + r->design.winDescent);
			ntm.ntmTm.ntmAvgWidth = (UINT) r->design.avgCharWidth;
			ntm.ntmFontSig.fsCsb[0] = r->design.codePages;
			answer = proc (&elf.elfLogFont, reinterpret_cast<const TEXTMETRICW*> (&ntm), TRUETYPE_FONTTYPE, data);
			if (!answer)
				return 0;
		}
	}
	return answer;
}

// Private fonts are the one kind accepted: a call without FR_PRIVATE adds nothing and returns 0.
int AddFontResourceExW (LPCWSTR path, DWORD flags, void* reserved)
{
	if (!path || !(flags & FR_PRIVATE))
		return 0;
	winposix::HostPath host = winposix::resolvePath (path);
	if (host.state != winposix::PathState::Exists)
		return 0;
	return addPrivateFontFile (host.path) ? 1 : 0;
}

BOOL RemoveFontResourceExW (LPCWSTR path, DWORD flags, void* reserved)
{
	if (!path)
		return FALSE;
	winposix::HostPath host = winposix::resolvePath (path);
	return removePrivateFontFile (host.path) ? TRUE : FALSE;
}
