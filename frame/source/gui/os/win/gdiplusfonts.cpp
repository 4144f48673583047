/*
 * Wraps GDI+ fonts in reference-counted objects: a collection holds families, a family makes
 * faces, and a face holds its family and measures text. Each wrapper deletes its GDI+ handle in
 * its destructor, so newFamily clones handles that belong to someone else. A name leads through
 * findFamily to a family and through createFontFace to a face; createGdiPlusFontFace goes the
 * other way, from a Windows font back to its family. GDI+ has to be running while these objects
 * are made, used and destroyed.
 */
#include "gui/os/win/gdiplusfonts.h"

#include "base/fwidechar.h"
#include "gui/os/win/gdiplusfactory.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

#include <new>

namespace Gp = Gdiplus::DllExports;

namespace {

// GDI+'s generic sans-serif family, fetched once and kept.
Gdiplus::GpFontFamily* genericSansSerif ()
{
	static Gdiplus::GpFontFamily* family = nullptr;
	if (!family)
		Gp::GdipGetGenericFontFamilySansSerif (&family);
	return family;
}

// A family object on a clone of the GDI+ family; null when it cannot be made.
GdiPlusFontFamiliy* newFamily (Gdiplus::GpFontFamily* family, const char16* name)
{
	Gdiplus::GpFontFamily* clone = nullptr;
	// Cloning leaves the passed handle with its owner. A null family ends here too, so callers can
	// pass on the result of a failed lookup unchecked.
	if (!family || Gp::GdipCloneFontFamily (family, &clone) != Gdiplus::Ok || !clone)
		return nullptr;
	auto* result = new (std::nothrow) GdiPlusFontFamiliy (clone, name);
	if (!result)
		Gp::GdipDeleteFontFamily (clone);
	return result;
}

} // namespace

//------------------------------------------------------------------------------
// GdiPlusFontFamiliy

GdiPlusFontFamiliy::GdiPlusFontFamiliy (Gdiplus::GpFontFamily* family, const char16* name)
: family (family), name (name)
{
}

GdiPlusFontFamiliy::~GdiPlusFontFamiliy ()
{
	if (family)
		Gp::GdipDeleteFontFamily (family);
}

tresult GdiPlusFontFamiliy::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontDescription::iid == iid)
	{
		// The cast matters: obj is untyped, and the interface part does not sit at the address of
		// the FObject part. The reference added here belongs to the caller.
		addRef ();
		*obj = static_cast<IFontDescription*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFontFamiliy::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFontFamiliy::release ()
{
	return FObject::release ();
}

const char16* GdiPlusFontFamiliy::getFamilyName ()
{
	return name.text16 ();
}

IFontFace* GdiPlusFontFamiliy::createFontFace (double size, int32 style)
{
	Gdiplus::GpFont* font = nullptr;
	// The mask lets through only the two style bits, which have the same values in GDI+: style 5
	// becomes 1, plain bold.
	if (Gp::GdipCreateFont (family, float (size), style & (kBold | kItalic), Gdiplus::UnitPixel, &font)
	        != Gdiplus::Ok
	    || !font)
		return nullptr;
	// The face takes its own reference on this family, so the caller may drop the family and keep
	// the face. Until the face exists the font handle has no owner, hence the delete on failure.
	auto* face = new (std::nothrow) GdiPlusFontFace (this, font);
	if (!face)
		Gp::GdipDeleteFont (font);
	return face;
}

//------------------------------------------------------------------------------
// GdiPlusFontFace

GdiPlusFontFace::GdiPlusFontFace (GdiPlusFontFamiliy* family, Gdiplus::GpFont* font) : family (family), font (font)
{
	if (family)
		family->addRef ();
}

GdiPlusFontFace::~GdiPlusFontFace ()
{
	if (font)
		Gp::GdipDeleteFont (font);
	if (family)
		family->release ();
}

tresult GdiPlusFontFace::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (INativeFontFace::iid == iid || IFontFace::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeFontFace*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFontFace::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFontFace::release ()
{
	return FObject::release ();
}

// Lends the family without adding a reference: the pointer stays good while the face lives, and a
// caller that keeps it longer must add one.
IFontDescription* GdiPlusFontFace::getDescription ()
{
	return family;
}

tresult GdiPlusFontFace::getMetrics (double metrics[4])
{
	if (!family)
		return kNoNativeFont;
	INT style = 0;
	Gp::GdipGetFontStyle (font, &style);
	Gdiplus::GpFontFamily* gdiplusFamily = family->getFamily ();
	uint16_t em = 0, ascent = 0, descent = 0, spacing = 0;
	Gp::GdipGetEmHeight (gdiplusFamily, style, &em);
	Gp::GdipGetCellAscent (gdiplusFamily, style, &ascent);
	Gp::GdipGetCellDescent (gdiplusFamily, style, &descent);
	Gp::GdipGetLineSpacing (gdiplusFamily, style, &spacing);
	double size = getSize ();
	// Font size per design unit: a size of 16 with an em height of 2048 gives 1/128, so an ascent
	// of 1856 becomes 14.5. An em height left at 0 gives zero metrics instead of a division by
	// zero.
	double scale = em ? size / em : 0.0;
	metrics[0] = ascent * scale;
	metrics[1] = descent * scale;
	metrics[2] = spacing * scale;
	metrics[3] = metrics[0];
	return kResultOk;
}

double GdiPlusFontFace::getSize ()
{
	float size = 0;
	if (!font || Gp::GdipGetFontSize (font, &size) != Gdiplus::Ok)
		return 0;
	return size;
}

int32 GdiPlusFontFace::getStyle ()
{
	INT style = 0;
	if (!font || Gp::GdipGetFontStyle (font, &style) != Gdiplus::Ok)
		return 0;
	return style & (Gdiplus::FontStyleBold | Gdiplus::FontStyleItalic);
}

tresult GdiPlusFontFace::getTextWidth (const char16* text, double* width)
{
	if (!font || !text || !width)
		return kResultFalse;
	HDC screen = GetDC (nullptr);
	Gdiplus::GpGraphics* graphics = nullptr;
	tresult result = kResultFalse;
	if (Gp::GdipCreateFromHDC (screen, &graphics) == Gdiplus::Ok && graphics)
	{
		Gp::GdipSetTextRenderingHint (graphics, Gdiplus::TextRenderingHintClearTypeGridFit);
		Gdiplus::GpStringFormat* format = nullptr;
		// This format leaves out the extra space GDI+ otherwise adds around text. GDI+ shares the
		// object, so it is not deleted here.
		Gp::GdipStringFormatGetGenericTypographic (&format);
		Gdiplus::RectF layout {0, 0, 0, 0};
		Gdiplus::RectF bounds {0, 0, 0, 0};
		// The length of -1 means null-terminated text, and the empty layout rectangle sets no
		// limit, so long text is not wrapped. On failure width keeps its old value.
		if (Gp::GdipMeasureString (graphics, asWCHAR (text), -1, font, &layout, format, &bounds, nullptr, nullptr)
		    == Gdiplus::Ok)
		{
			*width = bounds.Width + 1.0;
			result = kResultOk;
		}
		Gp::GdipDeleteGraphics (graphics);
	}
	if (screen)
		ReleaseDC (nullptr, screen);
	return result;
}

tresult GdiPlusFontFace::getLogFont (LOGFONTW* logFont)
{
	if (!font || !logFont)
		return kResultFalse;
	HDC screen = GetDC (nullptr);
	Gdiplus::GpGraphics* graphics = nullptr;
	tresult result = kResultFalse;
	if (Gp::GdipCreateFromHDC (screen, &graphics) == Gdiplus::Ok && graphics)
	{
		if (Gp::GdipGetLogFontW (font, graphics, logFont) == Gdiplus::Ok)
			result = kResultOk;
		Gp::GdipDeleteGraphics (graphics);
	}
	if (screen)
		ReleaseDC (nullptr, screen);
	return result;
}

//------------------------------------------------------------------------------
// GdiPlusFontCollection

GdiPlusFontCollection::GdiPlusFontCollection ()
{
	// Kept apart from the list, as it is only what findFamily falls back on. It stays null if GDI+
	// gives no generic family.
	defaultFamily = newFamily (genericSansSerif (), u"default");
	Gdiplus::GpFontCollection* installed = nullptr;
	if (Gp::GdipNewInstalledFontCollection (&installed) == Gdiplus::Ok && installed)
	{
		fill (installed);
		// The installed collection belongs to GDI+ and is not deleted.
	}
}

GdiPlusFontCollection::~GdiPlusFontCollection ()
{
	// Drops the collection's references only; a family that a face still holds lives on until that
	// face goes.
	for (GdiPlusFontFamiliy* family : families)
		family->release ();
	families.clear ();
	if (defaultFamily)
		defaultFamily->release ();
}

tresult GdiPlusFontCollection::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontCollection::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFontCollection*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiPlusFontCollection::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiPlusFontCollection::release ()
{
	return FObject::release ();
}

void GdiPlusFontCollection::fill (Gdiplus::GpFontCollection* collection)
{
	INT count = 0;
	if (Gp::GdipGetFontCollectionFamilyCount (collection, &count) != Gdiplus::Ok || count <= 0)
		return;
	std::vector<Gdiplus::GpFontFamily*> list (size_t (count), nullptr);
	INT found = 0;
	if (Gp::GdipGetFontCollectionFamilyList (collection, count, list.data (), &found) != Gdiplus::Ok)
		return;
	// The listed handles are not deleted here; newFamily clones the ones that are kept. A family
	// whose name cannot be read or that cannot be cloned is left out, so fewer objects than count
	// may be added.
	for (INT i = 0; i < found && i < count; i++)
	{
		char16 name[LF_FACESIZE] = {};
		if (Gp::GdipGetFamilyName (list[size_t (i)], asWCHAR (name), 0) != Gdiplus::Ok)
			continue;
		GdiPlusFontFamiliy* family = newFamily (list[size_t (i)], name);
		if (family)
			families.push_back (family);
	}
}

int32 GdiPlusFontCollection::countFamilies ()
{
	return int32 (families.size ());
}

IFontDescription* GdiPlusFontCollection::getFamily (int32 index)
{
	if (index < 0 || size_t (index) >= families.size ())
		return nullptr;
	return families[size_t (index)];
}

// Searches in list order, so of two families with the same name the one added first wins, and
// installed families come before registered ones. The result is borrowed; it is null when nothing
// matches and the default family could not be made.
IFontDescription* GdiPlusFontCollection::findFamily (const char16* name)
{
	ConstString wanted (name);
	for (GdiPlusFontFamiliy* family : families)
		if (wanted.compare (ConstString (family->getFamilyName ()), kCaseInsensitive) == 0)
			return family;
	return defaultFamily;
}

tresult GdiPlusFontCollection::registerFontFiles (FFileIterator* iterator)
{
	Gdiplus::GpFontCollection* privateFonts = nullptr;
	if (!iterator || Gp::GdipNewPrivateFontCollection (&privateFonts) != Gdiplus::Ok || !privateFonts)
		return kResultFalse;
	bool added = false;
	while (FPath* entry = iterator->next ())
	{
		String extension;
		if (!entry->getExtension (extension) || extension.compare (ConstString ("ttf"), kCaseInsensitive) != 0)
			continue;
		FNPath* native = FNPath::cast (entry);
		if (!native)
			continue;
		char16 path[FNPath::kMaxPath] = {};
		native->getNativePath (path);
		if (Gp::GdipPrivateAddFontFile (privateFonts, asWCHAR (path)) == Gdiplus::Ok)
			added = true;
	}
	// One file that loads is enough for success. New families go to the end of the list, so
	// indices already in use keep their meaning.
	if (added)
		fill (privateFonts);
	Gp::GdipDeletePrivateFontCollection (&privateFonts);
	return added ? kResultOk : kResultFalse;
}

//------------------------------------------------------------------------------

IFontFace* createGdiPlusFontFace (const LOGFONTW* logFont)
{
	HDC screen = GetDC (nullptr);
	Gdiplus::GpFont* font = nullptr;
	Gdiplus::GpStatus status = logFont ? Gp::GdipCreateFontFromLogfontW (screen, logFont, &font)
	                                   : Gp::GdipCreateFontFromDC (screen, &font);
	if (screen)
		ReleaseDC (nullptr, screen);
	if (status != Gdiplus::Ok || !font)
		return nullptr;
	Gdiplus::GpFontFamily* family = nullptr;
	if (Gp::GdipGetFamily (font, &family) != Gdiplus::Ok)
		family = nullptr;
	char16 name[LF_FACESIZE] = {};
	if (family)
		Gp::GdipGetFamilyName (family, asWCHAR (name), 0);
	IFontFace* result = nullptr;
	// The originals are only copied: description holds a clone of the family, the face a clone of
	// the font. Both originals are therefore deleted below whether or not a face was made. A
	// missing family makes description null, and the result with it.
	GdiPlusFontFamiliy* description = newFamily (family, name);
	Gdiplus::GpFont* clone = nullptr;
	if (description && Gp::GdipCloneFont (font, &clone) == Gdiplus::Ok && clone)
	{
		result = new (std::nothrow) GdiPlusFontFace (description, clone);
		if (!result)
			Gp::GdipDeleteFont (clone);
	}
	if (description)
		description->release ();  // the face holds its own reference
	if (family)
		Gp::GdipDeleteFontFamily (family);
	Gp::GdipDeleteFont (font);
	return result;
}
