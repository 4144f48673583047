/*
 * Finds installed font families through GDI, makes fonts of them at a given size and style, and
 * measures text with those fonts. A collection enumerates families into descriptions, a
 * description makes faces, and a face owns the HFONT. Names can be looked up one at a time before
 * the whole list exists; the first request by count or index builds that list and keeps the
 * descriptions already handed out. Descriptions and twins are returned as borrowed pointers, while
 * a face made by createFontFace belongs to the caller.
 */
#include "gui/os/win/gdifonts.h"

#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/os/win/gdifactory.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

bool sameName (const char16* a, const char16* b)
{
	return ConstString (a).compare (ConstString (b), kCaseInsensitive) == 0;
}

// Runs f with the font selected into the screen's context, which is borrowed
// for this one call only. False when there is no context.
template <class F>
bool withScreenFont (HFONT font, F f)
{
	HDC dc = GetDC (nullptr);
	if (!dc)
		return false;
	HGDIOBJ previous = SelectObject (dc, font);
	bool done = f (dc);
	// The old object goes back before the context is released, so the font is selected nowhere and
	// its owner can delete it.
	SelectObject (dc, previous);
	ReleaseDC (nullptr, dc);
	return done;
}

} // namespace

//------------------------------------------------------------------------------
// GdiFontDescription
//------------------------------------------------------------------------------

GdiFontDescription::GdiFontDescription (const LOGFONTW& font, const TEXTMETRICW* metrics) : logFont (font)
{
	if (metrics)
		textMetrics = *metrics;
	else
		std::memset (&textMetrics, 0, sizeof (textMetrics));
}

tresult GdiFontDescription::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontDescription::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFontDescription*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiFontDescription::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFontDescription::release ()
{
	return FObject::release ();
}

const char16* GdiFontDescription::getFamilyName ()
{
	return asChar16 (logFont.lfFaceName);
}

// The face takes its own reference to this description, so it may outlive the collection that
// listed the family. Null when memory runs out.
IFontFace* GdiFontDescription::createFontFace (double size, int32 style)
{
	return new (std::nothrow) GdiFontFace (this, size, style);
}

//------------------------------------------------------------------------------
// GdiFontFace
//------------------------------------------------------------------------------

GdiFontFace::GdiFontFace (GdiFontDescription* d, double s, int32 st) : description (d), size (s), style (st)
{
	description->addRef ();
	// The family's record is the template: face name and charset come from it, while size, width
	// and style are overwritten below.
	logFont = description->getLogFont ();
	// A negative height asks for the em height; 12.9 gives -12.
	logFont.lfHeight = -LONG (std::trunc (size));
	// Width 0 lets GDI derive the width from the height; the enumerated record carries the width
	// of one particular size.
	logFont.lfWidth = 0;
	logFont.lfWeight = (style & IFontDescription::kBold) ? FW_BOLD : FW_NORMAL;
	logFont.lfItalic = (style & IFontDescription::kItalic) ? 1 : 0;
	logFont.lfUnderline = 0;
	logFont.lfStrikeOut = 0;
	// A symbol font keeps its charset, as a request for the default one could make GDI choose a
	// text font instead.
	if (logFont.lfCharSet != SYMBOL_CHARSET)
	{
		logFont.lfCharSet = DEFAULT_CHARSET;
		logFont.lfQuality = PROOF_QUALITY;
	}
	font = CreateFontIndirectW (&logFont);
}

GdiFontFace::GdiFontFace (const LOGFONTW& record) : logFont (record)
{
	font = CreateFontIndirectW (&logFont);
	// The sign tells em height from cell height and is dropped here: -12 and 12 both read back as
	// 12.
	size = std::fabs (double (record.lfHeight));
	// Weights above 500 count as bold: 600 does, 500 does not.
	style = (record.lfWeight > 500 ? IFontDescription::kBold : 0) | (record.lfItalic ? IFontDescription::kItalic : 0);
	// The first reference already belongs to the face, so there is no addRef here as in the other
	// constructor. The pointer stays null when memory runs out.
	description = new (std::nothrow) GdiFontDescription (record);
}

GdiFontFace::~GdiFontFace ()
{
	// Each of the three may be null: the font when GDI refused it, the twin when none was made,
	// the description when its allocation failed.
	if (font)
		DeleteObject (font);
	if (twin)
		twin->release ();
	if (description)
		description->release ();
}

GdiFontFace* GdiFontFace::fromUnknown (FUnknown* object)
{
	if (!object)
		return nullptr;
	FObject* base = nullptr;
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&base)) != kResultOk || !base)
		return nullptr;
	GdiFontFace* result = base->isA (GdiFontFace::classID ()) ? static_cast<GdiFontFace*> (base) : nullptr;
	// The reference from the query is given back at once, so the result lasts only as long as the
	// caller keeps object alive.
	base->release ();
	return result;
}

tresult GdiFontFace::queryInterface (const uint8* iid, void** obj)
{
	if (iid && (IFontFace::iid == iid || INativeFontFace::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeFontFace*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiFontFace::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFontFace::release ()
{
	return FObject::release ();
}

IFontDescription* GdiFontFace::getDescription ()
{
	return description;
}

tresult GdiFontFace::getMetrics (double metrics[4])
{
	if (!font)
		return kNoNativeFont;
	TEXTMETRICW tm {};
	// The values come from the font as GDI realised it; the metrics kept in the description belong
	// to the enumeration, not to this size.
	bool read = withScreenFont (font, [&] (HDC dc) { return GetTextMetricsW (dc, &tm) != FALSE; });
	if (!read)
		return kResultFalse;
	metrics[0] = tm.tmAscent;
	metrics[1] = tm.tmDescent;
	// The distance from line to line: a cell height of 16 and an external leading of 1 give 17.
	metrics[2] = tm.tmHeight + tm.tmExternalLeading;
	metrics[3] = tm.tmAscent;
	return kResultOk;
}

double GdiFontFace::getSize ()
{
	return size;
}

int32 GdiFontFace::getStyle ()
{
	return style;
}

// The text must end with a zero, since its length is counted here. The result is GDI's extent plus
// one pixel, so an extent of 40 is returned as 41; on failure width is left untouched.
tresult GdiFontFace::getTextWidth (const char16* text, double* width)
{
	if (!font)
		return kNoNativeFont;
	if (!text || !width)
		return kResultFalse;
	int length = 0;
	while (text[length])
		length++;
	SIZE extent {};
	bool measured = withScreenFont (font, [&] (HDC dc) {
		return GetTextExtentPoint32W (dc, asWCHAR (text), length, &extent) != FALSE;
	});
	if (!measured)
		return kResultFalse;
	*width = extent.cx + 1;
	return kResultOk;
}

// Gives the record as the constructor prepared it, even when GDI could not make the font.
tresult GdiFontFace::getLogFont (LOGFONTW* record)
{
	if (record)
		*record = logFont;
	return kResultOk;
}

// Only success is remembered: while no twin could be made, each call tries the lookup again.
IFontFace* GdiFontFace::getTwin ()
{
	if (twin)
		return twin;
	IGraphicsFactory* companion = Graphics::getGdiCompanion ();
	IFontCollection* collection = companion ? companion->getFontCollection () : nullptr;
	if (!collection || !description)
		return nullptr;
	// The family name is the link between the two engines; size and style go over unchanged.
	IFontDescription* family = collection->findFamily (description->getFamilyName ());
	if (family)
		twin = family->createFontFace (size, style);
	return twin;
}

//------------------------------------------------------------------------------
// GdiFontCollection
//------------------------------------------------------------------------------

GdiFontCollection::GdiFontCollection ()
{
	// Listing every family reads every installed font; a dialog needs only
	// the few it names.
	families.reserve (10);
}

GdiFontCollection::~GdiFontCollection ()
{
	for (GdiFontDescription* family : families)
		family->release ();
}

tresult GdiFontCollection::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontCollection::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFontCollection*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 GdiFontCollection::addRef ()
{
	return FObject::addRef ();
}

uint32 GdiFontCollection::release ()
{
	return FObject::release ();
}

int32 GdiFontCollection::countFamilies ()
{
	listAll ();
	return int32 (families.size ());
}

IFontDescription* GdiFontCollection::getFamily (int32 index)
{
	// The list must be complete before the index is checked: until then families holds just what
	// was found by name, in the order of asking.
	listAll ();
	if (index < 0 || size_t (index) >= families.size ())
		return nullptr;
	return families[size_t (index)];
}

IFontDescription* GdiFontCollection::findFamily (const char16* name)
{
	if (!name)
		return nullptr;
	// Pass 0 searches what is known. On a miss the name is enumerated alone and pass 1 searches
	// again. Once the whole list exists, a miss is final.
	for (int pass = 0; pass < 2; pass++)
	{
		for (GdiFontDescription* family : families)
			if (sameName (family->getFamilyName (), name))
				return family;
		// A face name holds at most LF_FACESIZE - 1 characters: a longer
		// name is no family's.
		if (pass > 0 || listed || ConstString (name).length () >= LF_FACESIZE)
			break;
		enumerate (name);
	}
	return nullptr;
}

void GdiFontCollection::enumerate (const char16* name)
{
	HDC dc = GetDC (nullptr);
	if (!dc)
		return;
	LOGFONTW request {};
	// The default charset makes GDI report a family in each of its character sets; addFamily keeps
	// the first. With the face name left empty, GDI reports all families.
	request.lfCharSet = DEFAULT_CHARSET;
	// One unit is left for the terminator, which the zeroed record supplies.
	for (int32 i = 0; name && name[i] && i < LF_FACESIZE - 1; i++)
		request.lfFaceName[i] = static_cast<WCHAR> (name[i]);
	EnumFontFamiliesExW (dc, &request, &GdiFontCollection::addFamily, reinterpret_cast<LPARAM> (this), 0);
	ReleaseDC (nullptr, dc);
}

void GdiFontCollection::listAll ()
{
	if (listed)
		return;
	listed = true;
	// Families found by name step aside so that the list can be filled in GDI's order. If Tahoma
	// was looked up first and GDI reports Arial, then Tahoma, the list becomes Arial, Tahoma, with
	// the old Tahoma object, so pointers already handed out stay valid.
	foundByName.swap (families);
	enumerate ();
	// A family that the name lookup found and the list lacks stays findable.
	for (GdiFontDescription* family : foundByName)
		families.push_back (family);
	// The references went over to families with the pointers, so nothing is released here.
	foundByName.clear ();
}

// GDI calls this once per record, inside enumerate. Returning 1 continues the enumeration, even
// after a duplicate or a failed allocation; 0 would end it.
int CALLBACK GdiFontCollection::addFamily (const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD /*type*/,
                                           LPARAM data)
{
	auto* collection = reinterpret_cast<GdiFontCollection*> (data);
	const char16* name = asChar16 (font->lfFaceName);
	// A family comes once per character set; the first one stands for it.
	for (GdiFontDescription* family : collection->families)
		if (sameName (family->getFamilyName (), name))
			return 1;
	std::vector<GdiFontDescription*>& found = collection->foundByName;
	for (auto it = found.begin (); it != found.end (); ++it)
		if (sameName ((*it)->getFamilyName (), name))
		{
			// The pointer moves between the vectors together with its reference, so the count does
			// not change.
			collection->families.push_back (*it);
			found.erase (it);
			return 1;
		}
	auto* description = new (std::nothrow) GdiFontDescription (*font, metrics);
	if (description)
		collection->families.push_back (description);
	return 1;
}

// Adds the ttf files among the entries as private fonts, which only this process sees and which
// vanish when it ends. Other entries are skipped; one added file is enough for success.
tresult GdiFontCollection::registerFontFiles (FFileIterator* iterator)
{
	if (!iterator)
		return kResultFalse;
	// GDI+ text must find the same fonts.
	IGraphicsFactory* companion = Graphics::getGdiCompanion ();
	if (IFontCollection* other = companion ? companion->getFontCollection () : nullptr)
	{
		other->registerFontFiles (iterator);
		// The companion's pass has moved the iterator on, and the loop below must start from the
		// first entry.
		iterator->reset ();
	}
	int32 added = 0;
	while (FPath* entry = iterator->next ())
	{
		String extension;
		if (!entry->getExtension (extension) || extension.compare (ConstString ("ttf"), kCaseInsensitive) != 0)
			continue;
		if (!entry->isKindOf (FNPath::classID ()))
			continue;
		char16 native[FNPath::kMaxPath] = {};
		static_cast<FNPath*> (entry)->getNativePath (native);
		if (native[0] == 0)
			continue;
		if (AddFontResourceExW (asWCHAR (native), FR_PRIVATE, nullptr) > 0)
			added++;
	}
	if (added == 0)
		return kResultFalse;
	// Before the list is made, names are looked up as they are asked for.
	if (listed)
		enumerate ();
	return kResultOk;
}
