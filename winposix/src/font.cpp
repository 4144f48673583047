// Font resolution through fontconfig, metrics and advances through FreeType.

#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include <pthread.h>

#include "winposix/fontstart.h"

#include "paths.h"
#include "utf.h"

namespace winposix::gdi {
namespace {

// Resolves Windows face names to installed font files, then measures and draws text with them. A
// request passes through the alias table and a cached fontconfig match to a FontRealization, which
// layoutText measures with FreeType and showGlyphs draws with cairo. This lock guards the
// libraries and the caches; it is recursive because fontFamilies holds it while the listing calls
// realizeFont, which takes it again. Adding or removing a private font empties the lookups but
// keeps the old realizations alive, so pointers handed out earlier stay good.
std::recursive_mutex& fontLock ()
{
	static std::recursive_mutex lock;
	return lock;
}

// The first call sets up FreeType and fontconfig together. Code about to use fontconfig therefore
// calls this even when it has no use for the answer.
FT_Library library ()
{
	static FT_Library lib = [] {
		FT_Library l = nullptr;
		FT_Init_FreeType (&l);
		FcInit ();
		// Lets fontconfig release its own caches when the process ends.
		std::atexit (FcFini);
		return l;
	}();
	return lib;
}

struct Alias
{
	const char16_t* name;
	const char* target;
	bool listed;  // offered as a family of its own
	// Copied to the family entry, because the code pages of the face standing in do not show it.
	bool symbol;
};

// Windows face names and the installed faces that stand in for them.
const Alias aliases[] = {
    {u"Arial", "Liberation Sans", true, false},
    {u"Microsoft Sans Serif", "Liberation Sans", true, false},
    {u"Tahoma", "Liberation Sans", true, false},
    {u"Segoe UI", "Liberation Sans", true, false},
    {u"Times New Roman", "Liberation Serif", true, false},
    {u"Courier New", "Liberation Mono", true, false},
    {u"Symbol", "Liberation Serif", true, true},
    {u"MS Sans Serif", "Liberation Sans", false, false},
    {u"MS Shell Dlg", "Liberation Sans", false, false},
    {u"MS Shell Dlg 2", "Liberation Sans", false, false},
    {u"Verdana", "Liberation Sans", false, false},
    {u"Helvetica", "Liberation Sans", false, false},
    {u"Geneva", "Liberation Sans", false, false},
    {u"System", "Liberation Sans", false, false},
    {u"Times", "Liberation Serif", false, false},
    {u"Wingdings", "Liberation Serif", false, true},
    {u"Courier", "Liberation Mono", false, false},
    {u"Fixedsys", "Liberation Mono", false, false},
    {u"Terminal", "Liberation Mono", false, false},
};

// Folds A to Z only; other letters keep their case, so names differing in the case of an accented
// letter stay distinct in keys and comparisons.
std::u16string lower (std::u16string_view s)
{
	std::u16string r (s);
	for (auto& c : r)
		if (c >= u'A' && c <= u'Z')
			c = (char16_t) (c + 32);
	return r;
}

// The answer points into the static table and stays valid. Null means the name goes to fontconfig
// as it was written.
const Alias* findAlias (std::u16string_view name)
{
	std::u16string l = lower (name);
	for (const Alias& a : aliases)
		if (lower (a.name) == l)
			return &a;
	return nullptr;
}

struct Match
{
	std::string file;
	int index = 0;
};

// Keeps failures too, so a family that is not installed costs one search rather than one for each
// request.
struct MatchResult
{
	bool found;
	Match match;
};

// Answers of fontconfig by family, weight and slant. Substituting and matching
// runs the whole configuration, and the same family is asked many times: once
// for every alias that stands for it and again when the alias is realized.
std::map<std::string, MatchResult>& matchCache ()
{
	static auto* cache = new std::map<std::string, MatchResult>;
	return *cache;
}

// FcFontMatch answers with the nearest font it has, even for an unknown family. The match
// therefore counts only when it carries the family's name; otherwise the caller picks the
// fallback.
bool askFontconfig (const std::string& family, int weight, bool italic, Match& out)
{
	FcPattern* pattern = FcPatternCreate ();
	FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) family.c_str ());
	// Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
	FcPatternAddDouble (pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble (weight));
	FcPatternAddInteger (pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
	FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
	// FcFontMatch expects both substitutions to have been applied to the pattern first.
	FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute (pattern);
	FcResult result;
	FcPattern* match = FcFontMatch (nullptr, pattern, &result);
	FcPatternDestroy (pattern);
	if (!match)
		return false;
	bool same = false;
	FcChar8* name = nullptr;
	// A font can carry several family names, such as translated ones, and any of them may be the
	// one asked for.
	for (int i = 0; FcPatternGetString (match, FC_FAMILY, i, &name) == FcResultMatch; i++)
		if (FcStrCmpIgnoreCase (name, (const FcChar8*) family.c_str ()) == 0)
			same = true;
	FcChar8* file = nullptr;
	int index = 0;
	if (same && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch)
	{
		FcPatternGetInteger (match, FC_INDEX, 0, &index);
		// The text belongs to match, so it has to be copied before match is destroyed.
		out.file = (const char*) file;
		out.index = index;
	}
	else
		same = false;
	FcPatternDestroy (match);
	return same;
}

// Leaves out untouched when the family is not found. A key looks like "Liberation Sans|700i";
// fontsChanged drops the answers, as a new font file may change them.
bool matchFamily (const std::string& family, int weight, bool italic, Match& out)
{
	std::string key = family + "|" + std::to_string (weight) + (italic ? "i" : "r");
	auto& cache = matchCache ();
	auto it = cache.find (key);
	if (it == cache.end ())
	{
		MatchResult result {false, {}};
		result.found = askFontconfig (family, weight, italic, result.match);
		it = cache.emplace (key, result).first;
	}
	if (it->second.found)
		out = it->second.match;
	return it->second.found;
}

// Fills the metrics in font units, with fallbacks from the face itself where a table is absent.
// textMetrics scales them to pixels later.
void readDesign (FT_Face face, DesignMetrics& d)
{
	// A bitmap font may report 0 here; textMetrics divides by this value.
	d.unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
	auto* os2 = static_cast<TT_OS2*> (FT_Get_Sfnt_Table (face, FT_SFNT_OS2));
	auto* hhea = static_cast<TT_HoriHeader*> (FT_Get_Sfnt_Table (face, FT_SFNT_HHEA));
	auto* head = static_cast<TT_Header*> (FT_Get_Sfnt_Table (face, FT_SFNT_HEAD));
	if (hhea)
	{
		d.hheaAscender = hhea->Ascender;
		d.hheaDescender = hhea->Descender;
		d.hheaLineGap = hhea->Line_Gap;
	}
	else
	{
		d.hheaAscender = face->ascender;
		d.hheaDescender = face->descender;
	}
	// FreeType marks an OS/2 table it could not load with version 0xFFFF.
	if (os2 && os2->version != 0xFFFF)
	{
		d.winAscent = os2->usWinAscent;
		d.winDescent = os2->usWinDescent;
		d.avgCharWidth = os2->xAvgCharWidth;
		d.weightClass = os2->usWeightClass;
		d.codePages = (uint32_t) os2->ulCodePageRange1;
		// A font that names no code page counts as Latin 1 (bit 0), so fontCharsets still finds
		// ANSI_CHARSET for it.
		if (!d.codePages)
			d.codePages = 1;
		d.italic = (os2->fsSelection & 1) != 0;
		// Serif styles 11 to 13 are the sans serif ones. Other styles, and fonts that are not
		// Latin text, fall to FF_ROMAN.
		int family = os2->panose[0] == 2 ? os2->panose[1] : 0;  // Latin text: serif style
		d.familyKind = (family >= 11 && family <= 13) ? FF_SWISS : FF_ROMAN;
	}
	else
	{
		d.winAscent = face->ascender;
		// FreeType's descender is negative below the baseline, while winDescent is counted as a
		// positive distance.
		d.winDescent = -face->descender;
		d.avgCharWidth = face->max_advance_width / 2;
		d.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
		d.weightClass = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
	}
	// Fonts before OS/2 version 2 carry no cap height.
	d.capHeight = (os2 && os2->version != 0xFFFF && os2->version >= 2) ? os2->sCapHeight : d.hheaAscender * 7 / 10;
	d.maxWidth = head ? head->xMax - head->xMin : face->max_advance_width;
	d.fixedPitch = FT_IS_FIXED_WIDTH (face);
	// Fixed pitch outranks the serif style chosen above.
	if (d.fixedPitch)
		d.familyKind = FF_MODERN;
}

// The two widths of a character: fitted is hinted and rounded to whole pixels, linear is the
// unhinted fraction. Glyph 0 is the font's missing-glyph box.
struct Advance
{
	unsigned long glyph;
	double fitted;
	double linear;
};

struct RealizationData
{
	std::unordered_map<char32_t, Advance> advances;
};
// The realization's address can serve as the key because realizations are not freed, so no address
// is used again for another font.
std::map<const FontRealization*, RealizationData>& advanceCache ()
{
	static auto* cache = new std::map<const FontRealization*, RealizationData>;
	return *cache;
}

// Holds two kinds of keys: face name, weight, slant and size from realizeFont, and "file:" with
// path and size from realizeFontFile.
std::map<std::string, FontRealization*>& realizations ()
{
	// Realizations live as long as the process; the fonts hold them.
	static auto* cache = new std::map<std::string, FontRealization*>;
	return *cache;
}

// Opens a face of its own, apart from the one layoutText measures with, since cairo changes the
// size of the face it draws from. The size is not in the key, as showGlyphs sets it for each
// drawing. A file that fails to open is remembered as null.
cairo_font_face_t* cairoFaceFor (const std::string& file, int index, bool bold, bool italic)
{
	static auto& faces = *new std::map<std::string, cairo_font_face_t*>;
	std::string key = file + "#" + std::to_string (index) + (bold ? "b" : "") + (italic ? "i" : "");
	auto it = faces.find (key);
	if (it != faces.end ())
		return it->second;
	FT_Face face = nullptr;
	if (FT_New_Face (library (), file.c_str (), index, &face) != 0)
		return faces[key] = nullptr;
	// The cairo face goes on using the FT_Face, so the face must outlive it; both are kept for the
	// life of the process.
	cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face (face, FT_LOAD_NO_HINTING);
	unsigned flags = (bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (italic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
	if (flags)
		cairo_ft_font_face_set_synthesize (cf, flags);
	return faces[key] = cf;
}

std::vector<std::string>& privateFiles ()
{
	static auto* files = new std::vector<std::string>;
	return *files;
}

// Null until fontFamilies has listed everything, and again after fontsChanged.
std::vector<FamilyEntry>* familyCache = nullptr;

} // namespace

// Answers a realization even when no font file can be opened; it then has no FreeType face, which
// layoutText and showGlyphs check for.
FontRealization* realizeFont (std::u16string_view faceName, int weight, bool italic, double em)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	library ();
	if (weight <= 0)
		weight = FW_NORMAL;
	// Written as a negation so that NaN is caught along with zero and negative sizes.
	if (!(em > 0) || em > 10000)
		em = 12;
	// A LOGFONTW name holds LF_FACESIZE - 1 characters and a terminator, so longer names are cut
	// to the same length.
	std::u16string requested (faceName.substr (0, std::min<size_t> (faceName.size (), LF_FACESIZE - 1)));
	// Sizes are told apart in steps of 1/64 pixel, the precision FreeType gets below. Arial at 12
	// gives "arial|400r|768", and 12.001 finds the same entry.
	std::string key = utf16ToUtf8 (lower (requested)) + "|" + std::to_string (weight) + (italic ? "i" : "r") + "|"
	                  + std::to_string (std::lround (em * 64));
	auto it = realizations ().find (key);
	if (it != realizations ().end ())
		return it->second;

	Match match;
	std::string family;
	if (const Alias* alias = findAlias (requested))
		family = alias->target;
	else
		family = utf16ToUtf8 (requested);
	// An alias whose target is not installed and an unknown name both end at Liberation Sans.
	bool found = !family.empty () && matchFamily (family, weight, italic, match);
	if (!found)
		found = matchFamily ("Liberation Sans", weight, italic, match);

	auto* r = new FontRealization;
	r->em = em;
	r->family = requested;
	r->weight = weight;
	if (found)
	{
		FT_Face face = nullptr;
		if (FT_New_Face (library (), match.file.c_str (), match.index, &face) == 0)
		{
			// At 72 dots per inch one point is one pixel, so em is a size in pixels. The width of
			// 0 means the same as the height.
			FT_Set_Char_Size (face, 0, (FT_F26Dot6) std::lround (em * 64), 72, 72);
			r->ftFace = face;
			r->file = match.file;
			r->index = match.index;
			readDesign (face, r->design);
			// Asking for 700 from a face of 400 thickens it; asking for 500 does not, and a face
			// that is already bold is left alone.
			r->syntheticBold = weight >= 600 && r->design.weightClass < 600;
			r->syntheticItalic = italic && !r->design.italic;
			// The cairo face waits for the first text drawn: listing the
			// families realizes every one of them, and most are never drawn.
		}
	}
	realizations ()[key] = r;
	return r;
}

// Takes the first face of the file, with weight and name from the file itself. Unlike realizeFont
// it answers null on failure, and it does not remember the failure, so a later call tries the file
// again.
FontRealization* realizeFontFile (const std::string& hostPath, double em)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	if (!(em > 0) || em > 10000)
		em = 12;
	std::string key = "file:" + hostPath + "|" + std::to_string (std::lround (em * 64));
	auto it = realizations ().find (key);
	if (it != realizations ().end ())
		return it->second;
	FT_Face face = nullptr;
	if (FT_New_Face (library (), hostPath.c_str (), 0, &face) != 0)
		return nullptr;
	FT_Set_Char_Size (face, 0, (FT_F26Dot6) std::lround (em * 64), 72, 72);
	auto* r = new FontRealization;
	r->em = em;
	r->file = hostPath;
	r->ftFace = face;
	if (face->family_name)
		r->family = utf8ToUtf16 (face->family_name);
	readDesign (face, r->design);
	r->weight = r->design.weightClass;
	realizations ()[key] = r;
	return r;
}

FontRealization* realizeLogFont (const LOGFONTW& font)
{
	// Stops at the array's end, as a name may fill it without a terminator.
	size_t n = 0;
	while (n < LF_FACESIZE && font.lfFaceName[n])
		n++;
	std::u16string_view face (font.lfFaceName, n);
	int weight = font.lfWeight ? (int) font.lfWeight : FW_NORMAL;
	bool italic = font.lfItalic != 0;
	// A negative height gives the em size directly, so no probe is needed.
	if (font.lfHeight < 0)
		return realizeFont (face, weight, italic, -(double) font.lfHeight);
	// A height of 0 asks for the default, taken here as a cell of 16 pixels.
	double cell = font.lfHeight > 0 ? font.lfHeight : 16;
	// A positive height asks for the cell height (ascent plus descent).
	FontRealization* probe = realizeFont (face, weight, italic, 12);
	const DesignMetrics& d = probe->design;
	int cellUnits = d.winAscent + d.winDescent;
	// With 2048 units per em and a cell of 2288 units, a height of 16 gives an em of 16 * 2048 /
	// 2288, about 14.3.
	double em = cellUnits > 0 ? cell * d.unitsPerEm / cellUnits : cell;
	return realizeFont (face, weight, italic, em);
}

// Maps each code point to one glyph, with no kerning or ligatures. The glyphs and advances of the
// run stay the same length, which showGlyphs relies on. Without a face, the glyphs are 0 and have
// no width.
GlyphRun layoutText (FontRealization* font, std::u16string_view text, bool gridFitted)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	GlyphRun run;
	FT_Face face = static_cast<FT_Face> (font->ftFace);
	auto& cache = advanceCache ()[font].advances;
	for (size_t i = 0; i < text.size (); i++)
	{
		char32_t c = text[i];
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size () && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
		{
			// D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner
			// is looked up as it stands.
			c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
			i++;
		}
		auto it = cache.find (c);
		if (it == cache.end ())
		{
			Advance a {0, 0, 0};
			if (face)
			{
				// Symbol fonts often keep their characters at 0xF000 and up, so "A" (0x41) is
				// tried again as 0xF041.
				a.glyph = FT_Get_Char_Index (face, c);
				if (!a.glyph && c < 0x100)
					a.glyph = FT_Get_Char_Index (face, 0xF000 + c);  // symbol fonts
				// linearHoriAdvance is in 16.16 fixed point, hence 65536; the hinted advance read
				// next is in 1/64 pixels.
				if (FT_Load_Glyph (face, (FT_UInt) a.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
					a.linear = face->glyph->linearHoriAdvance / 65536.0;
				if (FT_Load_Glyph (face, (FT_UInt) a.glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0)
					a.fitted = std::round (face->glyph->advance.x / 64.0);
				else
					a.fitted = std::round (a.linear);
				// Thickening widens the glyph, so the fitted advance gets one more pixel; the
				// linear one stays as the font has it.
				if (font->syntheticBold)
					a.fitted += 1;
			}
			it = cache.emplace (c, a).first;
		}
		double advance = gridFitted ? it->second.fitted : it->second.linear;
		run.glyphs.push_back (it->second.glyph);
		run.advances.push_back (advance);
		run.width += advance;
	}
	return run;
}

// Draws a run from layoutText with y as the baseline, placing each glyph by the run's own advances
// so that drawn and measured text agree.
void showGlyphs (cairo_t* cr, FontRealization* font, const GlyphRun& run, double x, double y, bool antialias)
{
	if (!font->ftFace || run.glyphs.empty ())
		return;
	std::vector<cairo_glyph_t> glyphs (run.glyphs.size ());
	double pen = x;
	for (size_t i = 0; i < glyphs.size (); i++)
	{
		glyphs[i].index = run.glyphs[i];
		glyphs[i].x = pen;
		glyphs[i].y = y;
		pen += run.advances[i];
	}
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	// Made at the first drawing and then kept in the realization.
	if (!font->cairoFace)
		font->cairoFace = cairoFaceFor (font->file, font->index, font->syntheticBold, font->syntheticItalic);
	if (!font->cairoFace)
		return;
	// The caller's font face, size and options come back with cairo_restore.
	cairo_save (cr);
	cairo_set_font_face (cr, font->cairoFace);
	cairo_set_font_size (cr, font->em);
	cairo_font_options_t* options = cairo_font_options_create ();
	cairo_font_options_set_antialias (options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
	// The positions are already settled, so cairo must neither hint the shapes nor round the
	// metrics.
	cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_NONE);
	cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
	cairo_set_font_options (cr, options);
	cairo_font_options_destroy (options);
	cairo_show_glyphs (cr, glyphs.data (), (int) glyphs.size ());
	cairo_restore (cr);
}

void textMetrics (FontRealization* font, const LOGFONTW& request, TEXTMETRICW& tm)
{
	const DesignMetrics& d = font->design;
	double scale = font->em / d.unitsPerEm;
	tm = {};
	tm.tmAscent = (LONG) std::lround (d.winAscent * scale);
	tm.tmDescent = (LONG) std::lround (d.winDescent * scale);
	// Summed from the rounded parts, so height equals ascent plus descent exactly, which rounding
	// the sum could miss by one.
	tm.tmHeight = tm.tmAscent + tm.tmDescent;
	tm.tmInternalLeading = std::max<LONG> (0, tm.tmHeight - (LONG) std::lround (font->em));
	// The line gap less what the Windows cell already adds over the hhea height. With a gap of 67
	// and an hhea height of 2288, a cell of 2288 leaves 67, while one of 2400 gives -45, which
	// counts as 0.
	int external = d.hheaLineGap - ((d.winAscent + d.winDescent) - (d.hheaAscender - d.hheaDescender));
	tm.tmExternalLeading = (LONG) std::lround (std::max (0, external) * scale);
	tm.tmAveCharWidth = (LONG) std::lround (d.avgCharWidth * scale);
	tm.tmMaxCharWidth = (LONG) std::lround (d.maxWidth * scale);
	// A thickened face reports the weight asked for; otherwise the file's own weight is told, even
	// if another was requested.
	tm.tmWeight = font->syntheticBold ? font->weight : d.weightClass;
	tm.tmDigitizedAspectX = 96;
	tm.tmDigitizedAspectY = 96;
	tm.tmFirstChar = 0x20;
	tm.tmLastChar = 0xFFFC;
	tm.tmDefaultChar = 0x1F;
	tm.tmBreakChar = 0x20;
	tm.tmItalic = request.lfItalic ? 255 : 0;
	tm.tmUnderlined = request.lfUnderline ? 255 : 0;
	tm.tmStruckOut = request.lfStrikeOut ? 255 : 0;
	// The pitch bit is set for variable-pitch fonts.
	tm.tmPitchAndFamily = (BYTE) (TMPF_VECTOR | TMPF_TRUETYPE | (d.fixedPitch ? 0 : TMPF_FIXED_PITCH) | d.familyKind);
	std::vector<BYTE> sets = fontCharsets (d);
	// The font's first charset is the default; the requested one replaces it only if the font
	// covers it.
	tm.tmCharSet = sets.empty () ? ANSI_CHARSET : sets.front ();
	if (request.lfCharSet != DEFAULT_CHARSET && std::find (sets.begin (), sets.end (), request.lfCharSet) != sets.end ())
		tm.tmCharSet = request.lfCharSet;
}

// The table's order sets the order of the answer, and textMetrics takes the first. Code pages 0x5
// give ANSI_CHARSET and RUSSIAN_CHARSET.
std::vector<BYTE> fontCharsets (const DesignMetrics& d)
{
	static const struct
	{
		int bit;
		BYTE charset;
	} table[] = {{0, ANSI_CHARSET},    {1, EASTEUROPE_CHARSET}, {2, RUSSIAN_CHARSET}, {3, GREEK_CHARSET},
	             {4, TURKISH_CHARSET}, {5, HEBREW_CHARSET},     {6, ARABIC_CHARSET},  {7, BALTIC_CHARSET},
	             {8, VIETNAMESE_CHARSET}, {31, SYMBOL_CHARSET}};
	std::vector<BYTE> sets;
	for (const auto& e : table)
		if (d.codePages & (1u << e.bit))
			sets.push_back (e.charset);
	return sets;
}

namespace {

// The installed families, one per first name, then the listed Windows names
// that map onto an installed face, sorted by name; with a name, only the
// families of that name (fontconfig then reads no other family's fonts).
std::vector<FamilyEntry> listFamilies (const std::u16string* wanted)
{
	std::set<std::u16string> names;
	FcPattern* pattern = FcPatternCreate ();
	FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
	if (wanted)
		FcPatternAddString (pattern, FC_FAMILY, (const FcChar8*) utf16ToUtf8 (*wanted).c_str ());
	// Asking for the family alone lets fontconfig merge fonts that differ only in style.
	FcObjectSet* objects = FcObjectSetBuild (FC_FAMILY, nullptr);
	FcFontSet* set = FcFontList (nullptr, pattern, objects);
	if (set)
	{
		for (int i = 0; i < set->nfont; i++)
		{
			FcChar8* name = nullptr;
			if (FcPatternGetString (set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch)
				continue;
			// A font listed for another of its names goes by its first one.
			std::u16string family = utf8ToUtf16 ((const char*) name);
			// Fontconfig matches any name of a font, so a font found by another of its names is
			// dropped here when its first name is not the wanted one.
			if (!wanted || winposix::equalNoCase (*wanted, family))
				names.insert (family);
		}
		FcFontSetDestroy (set);
	}
	FcObjectSetDestroy (objects);
	FcPatternDestroy (pattern);

	std::vector<FamilyEntry> list;
	std::set<std::u16string> seen;
	for (const auto& name : names)
	{
		FamilyEntry e;
		e.name = name;
		e.regular = realizeFont (name, FW_NORMAL, false, 12);
		// Bit 31 of the code pages marks a symbol font.
		e.symbol = (e.regular->design.codePages & 0x80000000u) != 0;
		list.push_back (e);
		seen.insert (lower (name));
	}
	for (const Alias& a : aliases)
	{
		// An installed family of the same name already stands in the list, and the alias must not
		// add it twice.
		if (!a.listed || seen.count (lower (a.name)) || (wanted && !winposix::equalNoCase (*wanted, a.name)))
			continue;
		// An alias is offered only while the face behind it is installed; realizeFont alone would
		// hide its absence by falling back.
		Match m;
		if (!matchFamily (a.target, FW_NORMAL, false, m))
			continue;
		FamilyEntry e;
		e.name = a.name;
		e.regular = realizeFont (a.name, FW_NORMAL, false, 12);
		e.symbol = a.symbol;
		list.push_back (e);
	}
	std::sort (list.begin (), list.end (), [] (const FamilyEntry& x, const FamilyEntry& y) { return lower (x.name) < lower (y.name); });
	return list;
}

} // namespace

// Answers a copy, so the caller's list survives a later fontsChanged.
std::vector<FamilyEntry> fontFamilies ()
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	library ();
	if (familyCache)
		return *familyCache;
	std::vector<FamilyEntry> list = listFamilies (nullptr);
	familyCache = new std::vector<FamilyEntry> (list);
	return list;
}

// Uses the full list when it exists, but does not build it for one name. The short listing is not
// cached, as it would pass for the full one.
std::vector<FamilyEntry> fontFamiliesNamed (std::u16string_view name)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	library ();
	if (!familyCache)
	{
		std::u16string wanted (name);
		return listFamilies (&wanted);
	}
	std::vector<FamilyEntry> list;
	for (const FamilyEntry& family : *familyCache)
		if (winposix::equalNoCase (name, family.name))
			list.push_back (family);
	return list;
}

bool hasFontFamily (std::u16string_view name)
{
	std::u16string l = lower (name);
	for (const auto& f : fontFamilies ())
		if (lower (f.name) == l)
			return true;
	return false;
}

namespace {

// The caller must hold fontLock. Needed after each change to the private fonts, or lookups would
// go on answering from the old set.
void fontsChanged ()
{
	delete familyCache;
	familyCache = nullptr;
	matchCache ().clear ();
	// Names resolved before may now find the new family; realizations stay
	// alive for the fonts that hold them.
	static auto* retired = new std::vector<FontRealization*>;
	// Keeps the old realizations reachable after the lookup table lets go of them.
	for (auto& entry : realizations ())
		retired->push_back (entry.second);
	realizations ().clear ();
}

} // namespace

bool addPrivateFontFile (const std::string& hostPath)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	library ();
	FT_Face probe = nullptr;
	// A trial opening with FreeType, so that a file it cannot read is refused before fontconfig
	// hears of it.
	if (FT_New_Face (library (), hostPath.c_str (), 0, &probe) != 0)
		return false;
	FT_Done_Face (probe);
	if (!FcConfigAppFontAddFile (nullptr, (const FcChar8*) hostPath.c_str ()))
		return false;
	privateFiles ().push_back (hostPath);
	fontsChanged ();
	return true;
}

// Fontconfig can drop its application fonts only all at once, so the list is cleared and the
// remaining files are added again. A file added twice needs two removals, as one entry is erased
// each time.
bool removePrivateFontFile (const std::string& hostPath)
{
	std::lock_guard<std::recursive_mutex> guard (fontLock ());
	auto& files = privateFiles ();
	auto it = std::find (files.begin (), files.end (), hostPath);
	if (it == files.end ())
		return false;
	files.erase (it);
	FcConfigAppFontClear (nullptr);
	for (const auto& f : files)
		FcConfigAppFontAddFile (nullptr, (const FcChar8*) f.c_str ());
	fontsChanged ();
	return true;
}

} // namespace winposix::gdi

namespace winposix {

namespace {

pthread_t fontPreparation;
bool fontPreparationStarted = false;

// Holds the lock during the slow set-up, so a font call made meanwhile waits for it to finish.
void* prepareFonts (void*)
{
	std::lock_guard<std::recursive_mutex> guard (gdi::fontLock ());
	gdi::library ();
	return nullptr;
}

} // namespace

// A second call does nothing while a thread is waiting to be joined. If the thread cannot be
// started, the first font call does the set-up itself.
void prepareFontsInBackground ()
{
	if (!fontPreparationStarted)
		fontPreparationStarted = pthread_create (&fontPreparation, nullptr, &prepareFonts, nullptr) == 0;
}

// Clearing the flag keeps a second call from joining the same thread again, which is undefined.
void waitForPreparedFonts ()
{
	if (fontPreparationStarted)
		pthread_join (fontPreparation, nullptr);
	fontPreparationStarted = false;
}

} // namespace winposix
