// GDI+ font families, fonts and collections.

#include "gdi.h"
#include "gdiplus_internal.h"
#include "paths.h"
#include "utf.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Gdiplus;
using winposix::gdi::FontRealization;

namespace {

// Marks the family as ownedElsewhere so that GdipDeleteFontFamily leaves it alone. Each of the
// three generic getters keeps one such object for the life of the process and hands it to all
// callers.
GpFontFamily* genericFamily (const char16_t* name)
{
	auto* f = new GpFontFamily;
	f->name = name;
	f->ownedElsewhere = true;
	return f;
}

// Stops at the NUL or after LF_FACESIZE characters, so an unterminated name is not read past its
// array.
std::u16string faceOf (const LOGFONTW& lf)
{
	std::u16string s;
	for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; i++)
		s += lf.lfFaceName[i];
	return s;
}

// Backs both the LOGFONT and the DC route to a GDI+ font. An empty or unknown face is replaced by
// a default family, while the size comes from the em of the realized font, which resolves
// lfHeight.
GpFont* fontFromLogFont (const LOGFONTW& lf)
{
	auto* font = new GpFont;
	font->family = faceOf (lf);
	if (font->family.empty () || !winposix::gdi::hasFontFamily (font->family))
		font->family = u"Microsoft Sans Serif";
	FontRealization* r = winposix::gdi::realizeLogFont (lf);
	font->size = (REAL) r->em;
	// World units make pixelSize return the em unchanged; a point unit would scale it by 96 / 72
	// again.
	font->unit = UnitWorld;
	// Weights fold into two classes: 600 and up count as bold, so 500 becomes regular.
	font->style = (lf.lfWeight >= 600 ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) | (lf.lfUnderline ? FontStyleUnderline : 0)
	              | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
	return font;
}

// Shared body of the design metric getters: checks the arguments, realizes the family in the given
// style and lets pick choose one number, given in the font's design units.
GpStatus designValue (const GpFontFamily* family, INT style, uint16_t* out, int (*pick) (const winposix::gdi::DesignMetrics&))
{
	if (!family || !out)
		return InvalidParameter;
	*out = (uint16_t) pick (family->design (style)->design);
	return Ok;
}

} // namespace

namespace Gdiplus {

// The size of 12 is just something to realize at, since designValue reads nothing but the design
// metrics.
FontRealization* GpFontFamily::design (INT style) const
{
	return winposix::gdi::realizeFont (name, (style & FontStyleBold) ? FW_BOLD : FW_NORMAL, (style & FontStyleItalic) != 0, 12);
}

// The collection owns its families whatever their ownedElsewhere flag says; the flag just stops
// callers from deleting them one by one.
GpFontCollection::~GpFontCollection ()
{
	for (auto* f : families)
		delete f;
}

double GpFont::pixelSize () const
{
	switch (unit)
	{
	case UnitPoint: return size * 96.0 / 72.0;
	case UnitInch: return size * 96.0;
	case UnitDocument: return size * 96.0 / 300.0;
	case UnitMillimeter: return size * 96.0 / 25.4;
	default: return size;
	}
}

// Bold and italic pick the font; underline and strike-out have no part in the choice.
FontRealization* GpFont::realize () const
{
	return winposix::gdi::realizeFont (family, (style & FontStyleBold) ? FW_BOLD : FW_NORMAL, (style & FontStyleItalic) != 0, pixelSize ());
}

} // namespace Gdiplus

namespace Gdiplus::DllExports {

GpStatus GdipGetGenericFontFamilySansSerif (GpFontFamily** family)
{
	static GpFontFamily* f = genericFamily (u"Microsoft Sans Serif");
	if (!family)
		return InvalidParameter;
	*family = f;
	return Ok;
}

GpStatus GdipGetGenericFontFamilySerif (GpFontFamily** family)
{
	static GpFontFamily* f = genericFamily (u"Times New Roman");
	if (!family)
		return InvalidParameter;
	*family = f;
	return Ok;
}

GpStatus GdipGetGenericFontFamilyMonospace (GpFontFamily** family)
{
	static GpFontFamily* f = genericFamily (u"Courier New");
	if (!family)
		return InvalidParameter;
	*family = f;
	return Ok;
}

// Looks in the given collection first and, unless that is private, in the system's fonts after it.
// The result is a new object which the caller deletes.
GpStatus GdipCreateFontFamilyFromName (const WCHAR* name, GpFontCollection* collection, GpFontFamily** family)
{
	if (!name || !family)
		return InvalidParameter;
	*family = nullptr;
	std::u16string wanted (name);
	if (collection)
	{
		for (auto* f : collection->families)
			if (winposix::equalNoCase (f->name, wanted))
			{
				*family = new GpFontFamily {f->name, false};
				return Ok;
			}
		// A private collection must not fall back to installed fonts, so a miss ends here.
		if (collection->isPrivate)
			return FontFamilyNotFound;
	}
	if (!winposix::gdi::hasFontFamily (wanted))
		return FontFamilyNotFound;
	// Takes over the listed spelling of the name. A name that is accepted above but not listed
	// keeps the caller's spelling.
	for (const auto& f : winposix::gdi::fontFamilies ())
		if (winposix::equalNoCase (f.name, wanted))
			wanted = f.name;
	*family = new GpFontFamily {wanted, false};
	return Ok;
}

// The copy of a shared generic family belongs to the caller and can be deleted.
GpStatus GdipCloneFontFamily (GpFontFamily* family, GpFontFamily** copy)
{
	if (!family || !copy)
		return InvalidParameter;
	*copy = new GpFontFamily {family->name, false};
	return Ok;
}

GpStatus GdipDeleteFontFamily (GpFontFamily* family)
{
	if (!family)
		return InvalidParameter;
	if (!family->ownedElsewhere)
		delete family;
	return Ok;
}

GpStatus GdipGetFamilyName (const GpFontFamily* family, WCHAR name[LF_FACESIZE], WORD)
{
	if (!family || !name)
		return InvalidParameter;
	// The buffer holds LF_FACESIZE characters, so a longer name is cut to leave room for the NUL.
	size_t n = std::min<size_t> (family->name.size (), LF_FACESIZE - 1);
	std::memcpy (name, family->name.data (), n * sizeof (WCHAR));
	name[n] = 0;
	return Ok;
}

// Answers TRUE for any style without looking at the font.
GpStatus GdipIsStyleAvailable (const GpFontFamily* family, INT, BOOL* available)
{
	if (!family || !available)
		return InvalidParameter;
	*available = TRUE;
	return Ok;
}

GpStatus GdipGetEmHeight (const GpFontFamily* family, INT style, uint16_t* height)
{
	return designValue (family, style, height, [] (const winposix::gdi::DesignMetrics& d) { return d.unitsPerEm; });
}

GpStatus GdipGetCellAscent (const GpFontFamily* family, INT style, uint16_t* ascent)
{
	return designValue (family, style, ascent, [] (const winposix::gdi::DesignMetrics& d) { return d.winAscent; });
}

GpStatus GdipGetCellDescent (const GpFontFamily* family, INT style, uint16_t* descent)
{
	return designValue (family, style, descent, [] (const winposix::gdi::DesignMetrics& d) { return d.winDescent; });
}

GpStatus GdipGetLineSpacing (const GpFontFamily* family, INT style, uint16_t* spacing)
{
	// The hhea descender is normally negative, so subtracting it adds its depth: 1854 + 434 + 67
	// gives 2355 design units.
	return designValue (family, style, spacing,
	                    [] (const winposix::gdi::DesignMetrics& d) { return d.hheaAscender - d.hheaDescender + d.hheaLineGap; });
}

GpStatus GdipCreateFont (const GpFontFamily* family, REAL size, INT style, INT unit, GpFont** font)
{
	// Written as a negated comparison so that a NaN size is refused along with zero and negative
	// ones.
	if (!family || !font || !(size > 0) || unit == UnitDisplay)
		return InvalidParameter;
	*font = new GpFont {family->name, size, style, (Unit) unit};
	return Ok;
}

GpStatus GdipCreateFontFromLogfontW (HDC dc, const LOGFONTW* logFont, GpFont** font)
{
	if (!logFont || !font)
		return InvalidParameter;
	*font = fontFromLogFont (*logFont);
	return Ok;
}

GpStatus GdipCreateFontFromDC (HDC handle, GpFont** font)
{
	winposix::gdi::DC* dc = winposix::gdi::toDC (handle);
	if (!dc || !font)
		return InvalidParameter;
	winposix::gdi::Font* f = dc->font ? dc->font : winposix::gdi::stockFont (SYSTEM_FONT);
	*font = fontFromLogFont (f->logFont);
	return Ok;
}

GpStatus GdipCloneFont (GpFont* font, GpFont** copy)
{
	if (!font || !copy)
		return InvalidParameter;
	*copy = new GpFont (*font);
	return Ok;
}

GpStatus GdipDeleteFont (GpFont* font)
{
	if (!font)
		return InvalidParameter;
	delete font;
	return Ok;
}

// Builds a new family from the stored name, so the caller has to delete it.
GpStatus GdipGetFamily (GpFont* font, GpFontFamily** family)
{
	if (!font || !family)
		return InvalidParameter;
	*family = new GpFontFamily {font->family, false};
	return Ok;
}

GpStatus GdipGetFontStyle (GpFont* font, INT* style)
{
	if (!font || !style)
		return InvalidParameter;
	*style = font->style;
	return Ok;
}

GpStatus GdipGetFontSize (GpFont* font, REAL* size)
{
	if (!font || !size)
		return InvalidParameter;
	*size = font->size;
	return Ok;
}

GpStatus GdipGetFontUnit (GpFont* font, Unit* unit)
{
	if (!font || !unit)
		return InvalidParameter;
	*unit = font->unit;
	return Ok;
}

GpStatus GdipGetFontHeight (const GpFont* font, const GpGraphics*, REAL* height)
{
	if (!font || !height)
		return InvalidParameter;
	// Line spacing scaled from design units to pixels: 2355 units at 2048 per em and 16 pixels
	// give about 18.4.
	const auto& d = font->realize ()->design;
	*height = (REAL) ((d.hheaAscender - d.hheaDescender + d.hheaLineGap) * font->pixelSize () / d.unitsPerEm);
	return Ok;
}

GpStatus GdipGetLogFontW (GpFont* font, GpGraphics* graphics, LOGFONTW* lf)
{
	if (!font || !graphics || !lf)
		return InvalidParameter;
	*lf = {};
	// A negative lfHeight asks for an em height rather than a cell height, so 12 points become
	// -16.
	lf->lfHeight = -(LONG) std::lround (font->pixelSize ());
	lf->lfWeight = (font->style & FontStyleBold) ? FW_BOLD : FW_NORMAL;
	lf->lfItalic = (font->style & FontStyleItalic) ? 1 : 0;
	lf->lfUnderline = (font->style & FontStyleUnderline) ? 1 : 0;
	lf->lfStrikeOut = (font->style & FontStyleStrikeout) ? 1 : 0;
	lf->lfCharSet = DEFAULT_CHARSET;
	// The structure was zeroed above, so a name of up to LF_FACESIZE - 1 characters is already
	// terminated.
	size_t n = std::min<size_t> (font->family.size (), LF_FACESIZE - 1);
	std::memcpy (lf->lfFaceName, font->family.data (), n * sizeof (WCHAR));
	return Ok;
}

GpStatus GdipNewInstalledFontCollection (GpFontCollection** collection)
{
	if (!collection)
		return InvalidParameter;
	// A fresh view of the installed families, shared by every caller.
	static GpFontCollection installed;
	for (auto* f : installed.families)
		delete f;
	installed.families.clear ();
	// The collection keeps ownership, hence the true flag: GdipDeleteFontFamily on one of these is
	// a no-op.
	for (const auto& f : winposix::gdi::fontFamilies ())
		installed.families.push_back (new GpFontFamily {f.name, true});
	*collection = &installed;
	return Ok;
}

GpStatus GdipNewPrivateFontCollection (GpFontCollection** collection)
{
	if (!collection)
		return InvalidParameter;
	*collection = new GpFontCollection;
	(*collection)->isPrivate = true;
	return Ok;
}

// The isPrivate test keeps the static installed collection from being deleted. Deleting frees the
// families too, and the caller's pointer is cleared.
GpStatus GdipDeletePrivateFontCollection (GpFontCollection** collection)
{
	if (!collection || !*collection || !(*collection)->isPrivate)
		return InvalidParameter;
	delete *collection;
	*collection = nullptr;
	return Ok;
}

GpStatus GdipGetFontCollectionFamilyCount (GpFontCollection* collection, INT* count)
{
	if (!collection || !count)
		return InvalidParameter;
	*count = (INT) collection->families.size ();
	return Ok;
}

// Copies at most wanted pointers and reports how many. They are borrowed from the collection, not
// cloned.
GpStatus GdipGetFontCollectionFamilyList (GpFontCollection* collection, INT wanted, GpFontFamily* families[], INT* found)
{
	if (!collection || !families || !found || wanted < 0)
		return InvalidParameter;
	INT n = std::min<INT> (wanted, (INT) collection->families.size ());
	for (INT i = 0; i < n; i++)
		families[i] = collection->families[i];
	*found = n;
	return Ok;
}

// Two steps have to succeed: FreeType reads the family name from the file's first face, and
// addPrivateFontFile makes the font known to the lookup that realizes fonts. Failure of either is
// reported as FileNotFound.
GpStatus GdipPrivateAddFontFile (GpFontCollection* collection, const WCHAR* path)
{
	if (!collection || !path || !collection->isPrivate)
		return InvalidParameter;
	winposix::HostPath host = winposix::resolvePath (path);
	if (host.state != winposix::PathState::Exists)
		return FileNotFound;
	// The family name as the file gives it.
	FT_Library lib = nullptr;
	FT_Init_FreeType (&lib);
	FT_Face face = nullptr;
	std::u16string family;
	if (FT_New_Face (lib, host.path.c_str (), 0, &face) == 0)
	{
		if (face->family_name)
			family = winposix::utf8ToUtf16 (face->family_name);
		FT_Done_Face (face);
	}
	FT_Done_FreeType (lib);
	if (family.empty () || !winposix::gdi::addPrivateFontFile (host.path))
		return FileNotFound;
	// Several files can share a family, such as a regular and a bold one, and the collection lists
	// that family once.
	for (auto* f : collection->families)
		if (winposix::equalNoCase (f->name, family))
			return Ok;
	collection->families.push_back (new GpFontFamily {family, true});
	return Ok;
}

} // namespace Gdiplus::DllExports
