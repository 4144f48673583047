/*
 * Lists font families through DirectWrite and makes measurable font faces from them. The
 * collection reads the system's families when it is built, and registerFontFiles appends those
 * found in font files by way of a loader and an enumerator that DirectWrite calls back. A family
 * makes faces by size and style, while createDWFontFace starts from a GDI font record instead.
 * References run from face to family to the DirectWrite objects, so a face stays usable after its
 * collection is gone. The methods reach DirectWrite through the shared library record and fail or
 * do nothing once it is unloaded.
 */
#include "gui/os/win/dwfonts.h"

#include "base/fwidechar.h"
#include "gui/os/win/d2dfactory.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

#include <dwrite.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

namespace {

// The SDK declares these two IIDs but no import library defines them.
// {72755049-5FF7-435D-8348-4BE97CFA6C7C}: IDWriteFontFileEnumerator
constexpr IID kFontFileEnumeratorIID = {0x72755049, 0x5FF7, 0x435D, {0x83, 0x48, 0x4B, 0xE9, 0x7C, 0xFA, 0x6C, 0x7C}};
// {CCA920E4-52F0-492B-BFA8-29C72EE0A468}: IDWriteFontCollectionLoader
constexpr IID kFontCollectionLoaderIID = {0xCCA920E4, 0x52F0, 0x492B, {0xBF, 0xA8, 0x29, 0xC7, 0x2E, 0xE0, 0xA4, 0x68}};

// Given to the text formats made here; family names are not chosen by it.
const char16* const kLocale = u"en-us";

// Creating a format and looking up metrics both map the style through this function and slantOf,
// so a face is measured with the weight and slant it was asked for.
DWRITE_FONT_WEIGHT weightOf (int32 style)
{
	return (style & IFontDescription::kBold) ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;
}

DWRITE_FONT_STYLE slantOf (int32 style)
{
	return (style & IFontDescription::kItalic) ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
}

// The first localized name of a family, whatever its locale; false without names.
bool familyName (IDWriteFontFamily* family, String& name)
{
	IDWriteLocalizedStrings* names = nullptr;
	if (FAILED (family->GetFamilyNames (&names)) || !names)
		return false;
	bool found = false;
	UINT length = 0;
	if (SUCCEEDED (names->GetStringLength (0, &length)))
	{
		// The length leaves out the terminator while GetString wants room for it: a name of 5
		// characters needs a buffer of 6.
		std::vector<char16> buffer (size_t (length) + 1, 0);
		if (SUCCEEDED (names->GetString (0, asWCHAR (buffer.data ()), length + 1)))
		{
			name = buffer.data ();
			found = true;
		}
	}
	Graphics::releaseD2D (names);
	return found;
}

// The key of a custom collection is 4 bytes: a number that this table maps to
// the file iterator, as a pointer does not fit.
std::map<uint32, FFileIterator*>& iteratorKeys ()
{
	static std::map<uint32, FFileIterator*> keys;
	return keys;
}

// Numbers start at 1 and grow with each registration, so a key is not reused for the next
// iterator. The table adds no reference; registerFontFiles removes the entry before it returns,
// while the caller's iterator is still there.
uint32 keyFor (FFileIterator* iterator)
{
	static uint32 last = 0;
	uint32 key = ++last;
	iteratorKeys ()[key] = iterator;
	return key;
}

// Walks the "ttf" files of a file iterator for DirectWrite.
class DWFontFileIterator: public FObject, public IDWriteFontFileEnumerator
{
public:
	DECLARE_FCLASS (DWFontFileIterator, FObject)

	explicit DWFontFileIterator (FFileIterator* iterator): iterator (iterator)
	{
		// DirectWrite decides how long this object lives, so it keeps the iterator alive by itself
		// and does not depend on the key table.
		if (iterator)
			iterator->addRef ();
	}
	~DWFontFileIterator () override
	{
		Graphics::releaseD2D (current);
		if (iterator)
			iterator->release ();
	}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		// Only the COM identities are answered here; the interfaces of FObject are out of reach
		// through this method.
		if (!IsEqualIID (iid, IID_IUnknown) && !IsEqualIID (iid, kFontFileEnumeratorIID))
			return E_NOINTERFACE;
		addRef ();
		*object = static_cast<IDWriteFontFileEnumerator*> (this);
		return S_OK;
	}
	// COM and the framework share the one count in FObject, so a reference taken on either side
	// keeps the object alive for both.
	ULONG AddRef () override { return addRef (); }
	ULONG Release () override { return release (); }

	HRESULT MoveNext (BOOL* hasCurrentFile) override
	{
		IDWriteFontFile* found = nullptr;
		IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
		// Advances until one entry yields a file reference or the iterator runs out. Entries that
		// do not fit are passed over without ending the walk, so one unusable file does not hide
		// those behind it.
		while (iterator && factory && !found)
		{
			FPath* entry = iterator->next ();
			if (!entry)
				break;
			String extension;
			// The case is ignored, so "TTF" counts too, while any other extension is skipped.
			if (!entry->getExtension (extension) || extension.compare (ConstString ("ttf"), kCaseInsensitive) != 0)
				continue;
			// DirectWrite opens files by their native path, which only an FNPath can give; other
			// kinds of path are skipped.
			FNPath* native = FNPath::cast (entry);
			if (!native)
				continue;
			char16 path[FNPath::kMaxPath] = {};
			native->getNativePath (path);
			if (!path[0])
				continue;
			if (FAILED (factory->CreateFontFileReference (asWCHAR (path), nullptr, &found)))
				found = nullptr;
		}
		// The previous file is released only when a new one has been found, so current changes
		// over in one step.
		if (found)
		{
			Graphics::releaseD2D (current);
			current = found;
		}
		if (hasCurrentFile)
			*hasCurrentFile = found ? TRUE : FALSE;
		return found ? S_OK : S_FALSE;
	}

	HRESULT GetCurrentFontFile (IDWriteFontFile** file) override
	{
		if (!current || !file)
			return S_FALSE;
		// The caller gets a reference of its own, and current keeps the one released by the next
		// step or the destructor.
		current->AddRef ();
		*file = current;
		return S_OK;
	}

private:
	// Owned; null until MoveNext has found a first file.
	IDWriteFontFile* current = nullptr;
	FFileIterator* iterator;  // a reference
};

// Hands DirectWrite the file iterator behind a collection key.
class DWFontCollectionLoader: public FObject, public IDWriteFontCollectionLoader
{
public:
	DECLARE_FCLASS (DWFontCollectionLoader, FObject)

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		if (!IsEqualIID (iid, IID_IUnknown) && !IsEqualIID (iid, kFontCollectionLoaderIID))
			return E_NOINTERFACE;
		addRef ();
		*object = static_cast<IDWriteFontCollectionLoader*> (this);
		return S_OK;
	}
	ULONG AddRef () override { return addRef (); }
	ULONG Release () override { return release (); }

	// Called by DirectWrite while it builds the custom collection, with the key that
	// registerFontFiles passed in.
	HRESULT CreateEnumeratorFromKey (IDWriteFactory*, const void* key, UINT keySize,
	                                 IDWriteFontFileEnumerator** enumerator) override
	{
		if (!enumerator)
			return E_INVALIDARG;
		*enumerator = nullptr;
		// The key is read as a uint32 below, so any other size is turned away before the memory is
		// touched.
		if (keySize != 4 || !key)
			return S_FALSE;
		uint32 number = *static_cast<const uint32*> (key);
		// The number is looked up and not turned into a pointer, so a key whose entry was erased
		// simply finds nothing.
		auto it = iteratorKeys ().find (number);
		if (it == iteratorKeys ().end ())
			return S_FALSE;
		// The new enumerator goes out with its creation reference, which DirectWrite then
		// releases.
		auto* made = new (std::nothrow) DWFontFileIterator (it->second);
		if (!made)
			return E_OUTOFMEMORY;
		*enumerator = made;
		return S_OK;
	}
};

} // namespace

//------------------------------------------------------------------------------
// DWFontFamiliy

DWFontFamiliy::DWFontFamiliy (IDWriteFontFamily* family, IDWriteFontCollection* collection, const char16* name)
: family (family), collection (collection), name (name)
{
	// Own references to both, so the callers can release theirs right after construction. A null
	// collection stands for the system's.
	if (family)
		family->AddRef ();
	if (collection)
		collection->AddRef ();
}

DWFontFamiliy::~DWFontFamiliy ()
{
	Graphics::releaseD2D (family);
	Graphics::releaseD2D (collection);
}

tresult DWFontFamiliy::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontDescription::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFontDescription*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 DWFontFamiliy::addRef ()
{
	return FObject::addRef ();
}

uint32 DWFontFamiliy::release ()
{
	return FObject::release ();
}

const char16* DWFontFamiliy::getFamilyName ()
{
	return name.text16 ();
}

IFontFace* DWFontFamiliy::createFontFace (double size, int32 style)
{
	IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
	if (!factory || !Graphics::isD2DLoaded ())
		return nullptr;
	IDWriteTextFormat* format = nullptr;
	// The family is found by name within its collection, and null makes DirectWrite search the
	// system's. A family from registered files therefore has to pass its own collection, or its
	// name would be looked up among the installed fonts.
	if (FAILED (factory->CreateTextFormat (asWCHAR (name.text16 ()), collection, weightOf (style), slantOf (style),
	                                       DWRITE_FONT_STRETCH_NORMAL, float (size), asWCHAR (kLocale), &format))
	    || !format)
		return nullptr;
	// The face takes over the format and adds a reference to this family; if it cannot be
	// allocated, the format is released here.
	auto* face = new (std::nothrow) DWFontFace (this, format, style);
	if (!face)
		Graphics::releaseD2D (format);
	return face;
}

//------------------------------------------------------------------------------
// DWFontFace

DWFontFace::DWFontFace (DWFontFamiliy* family, IDWriteTextFormat* format, int32 style)
: family (family), format (format), style (style)
{
	// Keeps the family alive for getDescription, which returns it without adding a reference, and
	// for the lookup in getMetrics.
	if (family)
		family->addRef ();
	// Without this, getTextWidth would break text wider than its layout box of 1000 and report the
	// longest line in place of the whole text.
	if (format && Graphics::isD2DLoaded ())
		format->SetWordWrapping (DWRITE_WORD_WRAPPING_NO_WRAP);
}

DWFontFace::~DWFontFace ()
{
	if (family)
		family->release ();
	family = nullptr;
	Graphics::releaseD2D (format);
}

tresult DWFontFace::queryInterface (const uint8* iid, void** obj)
{
	// One pointer serves both identifiers, as the native interface includes the plain one.
	if (iid && (INativeFontFace::iid == iid || IFontFace::iid == iid))
	{
		addRef ();
		*obj = static_cast<INativeFontFace*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 DWFontFace::addRef ()
{
	return FObject::addRef ();
}

uint32 DWFontFace::release ()
{
	return FObject::release ();
}

IFontDescription* DWFontFace::getDescription ()
{
	return family;
}

tresult DWFontFace::getMetrics (double out[4])
{
	// An ascent of 0 marks metrics not read yet. The font is looked up once and the values are
	// kept; after a failure the mark stays, and the next call tries again.
	if (metrics[0] == 0.0 && family && family->getFamily () && Graphics::isD2DLoaded ())
	{
		IDWriteFont* font = nullptr;
		if (SUCCEEDED (family->getFamily ()->GetFirstMatchingFont (weightOf (style), DWRITE_FONT_STRETCH_NORMAL,
		                                                           slantOf (style), &font))
		    && font)
		{
			DWRITE_FONT_METRICS design {};
			font->GetMetrics (&design);
			if (design.designUnitsPerEm)
			{
				// Design units are scaled to the size of the face. At size 16 with 2048 units per
				// em the scale is 0.0078125, so an ascent of 1536 becomes 12. The check before it
				// avoids a division by zero.
				double scale = getSize () / design.designUnitsPerEm;
				metrics[0] = design.ascent * scale;
				metrics[1] = design.descent * scale;
				metrics[2] = design.lineGap * scale;
				metrics[3] = design.capHeight * scale;
			}
			Graphics::releaseD2D (font);
		}
	}
	// A null out fails only here, after the values have been read and kept for later calls.
	if (metrics[0] == 0.0 || !out)
		return kResultFalse;
	for (int i = 0; i < 4; i++)
		out[i] = metrics[i];
	return kResultOk;
}

double DWFontFace::getSize ()
{
	// Zero means that the size is unknown; getMetrics then stays without an ascent and getLogFont
	// writes a height of 0.
	if (!format || !Graphics::isD2DLoaded ())
		return 0.0;
	return format->GetFontSize ();
}

int32 DWFontFace::getStyle ()
{
	return style;
}

tresult DWFontFace::getTextWidth (const char16* text, double* width)
{
	IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
	if (!format || !factory || !text || !width || !Graphics::isD2DLoaded ())
		return kResultFalse;
	IDWriteTextLayout* layout = nullptr;
	// Counts UTF-16 units as DirectWrite expects, so a character outside the basic plane counts as
	// 2.
	UINT length = UINT (std::char_traits<char16>::length (text));
	if (FAILED (factory->CreateTextLayout (asWCHAR (text), length, format, 1000.0f, 1000.0f, &layout)) || !layout)
		return kResultFalse;
	DWRITE_TEXT_METRICS measured {};
	tresult result = kResultFalse;
	// The width includes trailing blanks, so "a " measures wider than "a". On failure the caller's
	// value is left as it was.
	if (SUCCEEDED (layout->GetMetrics (&measured)))
	{
		*width = measured.widthIncludingTrailingWhitespace;
		result = kResultOk;
	}
	Graphics::releaseD2D (layout);
	return result;
}

tresult DWFontFace::getLogFont (LOGFONTW* font)
{
	if (!font)
		return kResultFalse;
	*font = LOGFONTW {};
	const char16* name = family ? family->getFamilyName () : u"";
	// Copies at most 31 characters, as LF_FACESIZE is 32; the cleared record supplies the
	// terminator. Longer names are cut.
	for (int i = 0; i < LF_FACESIZE - 1 && name && name[i]; i++)
		font->lfFaceName[i] = name[i];
	// A negative height asks GDI for the character height without internal leading, which matches
	// the em size used here. The fraction is dropped: 12.7 becomes -12.
	font->lfHeight = -LONG (getSize ());
	font->lfWeight = (style & IFontDescription::kBold) ? 700 : 400;
	font->lfItalic = (style & IFontDescription::kItalic) ? 1 : 0;
	font->lfCharSet = DEFAULT_CHARSET;
	font->lfQuality = PROOF_QUALITY;
	return kResultOk;
}

//------------------------------------------------------------------------------
// DWFontCollection

DWFontCollection::DWFontCollection ()
{
	IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
	IDWriteFontCollection* system = nullptr;
	// FALSE takes the system collection as it is cached, without checking for newly installed
	// fonts.
	if (factory && Graphics::isD2DLoaded () && SUCCEEDED (factory->GetSystemFontCollection (&system, FALSE))
	    && system)
	{
		addFamilies (system, true);
		Graphics::releaseD2D (system);
	}
}

DWFontCollection::~DWFontCollection ()
{
	// Gives up the list's references only; a family still held by a face lives on until that face
	// is released.
	for (DWFontFamiliy* family : families)
		family->release ();
	families.clear ();
}

tresult DWFontCollection::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IFontCollection::iid == iid)
	{
		addRef ();
		*obj = static_cast<IFontCollection*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 DWFontCollection::addRef ()
{
	return FObject::addRef ();
}

uint32 DWFontCollection::release ()
{
	return FObject::release ();
}

void DWFontCollection::addFamilies (IDWriteFontCollection* collection, bool system)
{
	UINT count = collection->GetFontFamilyCount ();
	for (UINT i = 0; i < count; i++)
	{
		IDWriteFontFamily* family = nullptr;
		// A family that cannot be opened or has no name is left out, so positions in the list can
		// differ from DirectWrite's indices.
		if (FAILED (collection->GetFontFamily (i, &family)) || !family)
			continue;
		String name;
		if (familyName (family, name))
		{
			// System families store no collection, while those of a custom one keep it alive. The
			// list takes over the creation reference.
			auto* made = new (std::nothrow) DWFontFamiliy (family, system ? nullptr : collection, name.text16 ());
			if (made)
				families.push_back (made);
		}
		Graphics::releaseD2D (family);
	}
}

int32 DWFontCollection::countFamilies ()
{
	return int32 (families.size ());
}

IFontDescription* DWFontCollection::getFamily (int32 index)
{
	// The returned family carries no added reference. Negative and too large indices give null.
	if (index < 0 || size_t (index) >= families.size ())
		return nullptr;
	return families[size_t (index)];
}

IFontDescription* DWFontCollection::findFamily (const char16* name)
{
	if (!name)
		return nullptr;
	ConstString wanted (name);
	// The first match wins. System families were added first, so they come before registered ones
	// of the same name.
	for (DWFontFamiliy* family : families)
		if (wanted.compare (ConstString (family->getFamilyName ()), kCaseInsensitive) == 0)
			return family;
	return nullptr;
}

// Answers kResultOk in every case, so success shows only in the families added.
tresult DWFontCollection::registerFontFiles (FFileIterator* iterator)
{
	IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
	if (!iterator || !factory || !Graphics::isD2DLoaded ())
		return kResultOk;
	auto* loader = new (std::nothrow) DWFontCollectionLoader;
	if (!loader)
		return kResultOk;
	if (SUCCEEDED (factory->RegisterFontCollectionLoader (loader)))
	{
		// The key has to be in the table before the collection is created, because the loader
		// looks it up to find the iterator.
		uint32 key = keyFor (iterator);
		IDWriteFontCollection* custom = nullptr;
		if (SUCCEEDED (factory->CreateCustomFontCollection (loader, &key, sizeof (key), &custom)) && custom)
		{
			// Passing false makes each family hold the custom collection, which therefore survives
			// the release below and the removal of the loader.
			addFamilies (custom, false);
			Graphics::releaseD2D (custom);
		}
		// The table holds the iterator without a reference, so the entry must go before control
		// returns to the caller, who may release it.
		iteratorKeys ().erase (key);
		factory->UnregisterFontCollectionLoader (loader);
	}
	loader->release ();
	return kResultOk;
}

//------------------------------------------------------------------------------

IFontFace* createDWFontFace (const LOGFONTW* logFont)
{
	// GDI interop picks the installed font that matches the record, and its family name and actual
	// weight and slant then describe the text format. A failed step leaves the later pointers
	// null, so the releases at the end suit every path.
	IDWriteFactory* factory = Graphics::d2dLibrary ().writeFactory;
	if (!logFont || !factory || !Graphics::isD2DLoaded ())
		return nullptr;
	IDWriteGdiInterop* interop = nullptr;
	if (FAILED (factory->GetGdiInterop (&interop)) || !interop)
		return nullptr;
	IFontFace* result = nullptr;
	IDWriteFont* font = nullptr;
	IDWriteFontFamily* family = nullptr;
	IDWriteFontCollection* collection = nullptr;
	String name;
	if (SUCCEEDED (interop->CreateFontFromLOGFONT (logFont, &font)) && font
	    && SUCCEEDED (font->GetFontFamily (&family)) && family && familyName (family, name))
	{
		// The collection is optional: without it the description falls back to the system's, where
		// the text format below is looked up as well.
		if (FAILED (family->GetFontCollection (&collection)))
			collection = nullptr;
		auto* description = new (std::nothrow) DWFontFamiliy (family, collection, name.text16 ());
		DWRITE_FONT_WEIGHT weight = font->GetWeight ();
		DWRITE_FONT_STYLE slant = font->GetStyle ();
		// The sign only tells GDI which height is meant and is dropped, so -12 and 12 both give
		// size 12. A whole size written by getLogFont thus comes back unchanged.
		float size = float (std::abs (logFont->lfHeight));
		IDWriteTextFormat* format = nullptr;
		if (description
		    && SUCCEEDED (factory->CreateTextFormat (asWCHAR (name.text16 ()), nullptr, weight, slant, DWRITE_FONT_STRETCH_NORMAL,
		                                             size, asWCHAR (kLocale), &format))
		    && format)
		{
			// The style bits are coarser than the format: a weight of 600 stays 600 in the format
			// but does not count as bold, and an oblique slant does not count as italic.
			int32 style = (slant == DWRITE_FONT_STYLE_ITALIC ? IFontDescription::kItalic : 0)
			              | (weight >= 700 ? IFontDescription::kBold : 0);
			result = new (std::nothrow) DWFontFace (description, format, style);
			if (!result)
				Graphics::releaseD2D (format);
		}
		if (description)
			description->release ();  // the face holds its own reference
	}
	Graphics::releaseD2D (collection);
	Graphics::releaseD2D (family);
	Graphics::releaseD2D (font);
	Graphics::releaseD2D (interop);
	return result;
}
