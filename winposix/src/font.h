#pragma once
// Fonts for GDI and GDI+: Windows face names resolved through fontconfig (the
// usual Windows faces map to the metric-compatible Liberation faces), metrics
// read from the font's own tables through FreeType, text laid out glyph by
// glyph and drawn by cairo.

#include "winposix/wingdi.h"

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

namespace winposix::gdi {

// Design metrics of a font file, in font units.
struct DesignMetrics
{
	int unitsPerEm = 2048;
	int winAscent = 0;
	int winDescent = 0;
	int hheaAscender = 0;
	int hheaDescender = 0;  // negative below the baseline
	int hheaLineGap = 0;
	int avgCharWidth = 0;
	int maxWidth = 0;  // head.xMax - head.xMin
	int weightClass = 400;
	bool italic = false;
	bool fixedPitch = false;
	uint32_t codePages = 1;  // OS/2 ulCodePageRange1
	int familyKind = FF_SWISS;
	int capHeight = 0;
};

// One font file at one em size in pixels.
struct FontRealization
{
	std::string file;
	int index = 0;
	double em = 12;
	std::u16string family;      // as the caller named it
	bool syntheticBold = false;
	bool syntheticItalic = false;
	int weight = 400;
	DesignMetrics design;
	void* ftFace = nullptr;           // FT_Face sized to em, for advances
	cairo_font_face_t* cairoFace = nullptr;  // shared per file and style; made at the first text drawn
};

// The realization for a face name, weight and slant at an em size in pixels.
// Never null: unknown names fall back to Liberation Sans. Kept for the process.
FontRealization* realizeFont (std::u16string_view face, int weight, bool italic, double em);
// The first face of a font file at an em size in pixels, its family named as
// the file names it; null when FreeType cannot read the file. Kept for the process.
FontRealization* realizeFontFile (const std::string& hostPath, double em);
// The em height that a LOGFONTW asks for (negative: em, positive: cell height).
FontRealization* realizeLogFont (const LOGFONTW& font);

struct GlyphRun
{
	std::vector<unsigned long> glyphs;
	std::vector<double> advances;  // in pixels
	double width = 0;
};
// Layout of a line. Grid-fitted advances are whole pixels, as GDI measures;
// otherwise the font's own fractional advances, as typographic GDI+ measures.
GlyphRun layoutText (FontRealization* font, std::u16string_view text, bool gridFitted);

// Draws a laid-out run with its baseline origin at (x, y) in user space.
void showGlyphs (cairo_t* cr, FontRealization* font, const GlyphRun& run, double x, double y, bool antialias);

// GDI text metrics of a realization made for a LOGFONTW.
void textMetrics (FontRealization* font, const LOGFONTW& request, TEXTMETRICW& metrics);

struct FamilyEntry
{
	std::u16string name;
	FontRealization* regular = nullptr;  // at em 12
	bool symbol = false;
};
// Every family the process can use, sorted by name: the installed ones, the
// Windows face names that map onto them, and private fonts added since.
std::vector<FamilyEntry> fontFamilies ();
// The entries of fontFamilies named so (without regard to case), found
// without realizing every other family.
std::vector<FamilyEntry> fontFamiliesNamed (std::u16string_view name);
bool hasFontFamily (std::u16string_view name);

bool addPrivateFontFile (const std::string& hostPath);
bool removePrivateFontFile (const std::string& hostPath);

// Charsets a font covers, from its code-page bits.
std::vector<BYTE> fontCharsets (const DesignMetrics& design);

} // namespace winposix::gdi
