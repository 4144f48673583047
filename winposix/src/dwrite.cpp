// The "Dwrite" module's objects: font collections on fontconfig (the system
// collection lists the families the stand-in's drawing knows, Windows face
// names included) and on font files handed over through a collection loader;
// metrics from the font files through FreeType; text measured as GDI+ measures.

#include "direct2d.h"
#include "font.h"

#include "dwrite.h"
#include "windows.h"
#include "winposix/hostpath.h"
#include "winposix/testing.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace winposix {

namespace {

// Serves font lookup, font metrics and text measuring through DirectWrite interfaces. A factory
// builds a collection as a plain list of family sources; families, fonts and their metrics are
// made from it on request, and text formats carry the settings a layout measures with. References
// point from font to family to collection, so a caller may release the outer objects first and
// keep using the inner one. Methods that hand out an object pass the caller a reference of its
// own. A loader has to be registered with the factory before a custom collection can be built from
// it.
constexpr HRESULT kNoFont = (HRESULT) 0x88985002;  // DWRITE_E_NOFONT
constexpr HRESULT kFileFormat = (HRESULT) 0x88985000;  // DWRITE_E_FILEFORMAT
constexpr HRESULT kFileNotFound = (HRESULT) 0x88985003;  // DWRITE_E_FILENOTFOUND

// Guards the set of families below. The mutex is allocated once and never deleted, so it can still
// be locked while static objects are being destroyed at exit.
std::mutex& testLock ()
{
	static auto* lock = new std::mutex;
	return *lock;
}

// Holds lowered names, because both the lookup and the setter pass their name through lowered ().
// Access it only with testLock () held.
std::set<std::u16string>& familiesWithoutFonts ()
{
	static auto* families = new std::set<std::u16string>;
	return *families;
}

// Folds ASCII letters only: "Arial" becomes "arial", while a letter such as "Ä" stays as it is and
// so matches only itself. Family names are compared in this form throughout, so both sides of a
// comparison have to go through here.
std::u16string lowered (std::u16string_view s)
{
	std::u16string r (s);
	for (auto& c : r)
		if (c >= u'A' && c <= u'Z')
			c = (char16_t) (c + 32);
	return r;
}

// Tells whether setFontFamilyWithoutFonts has marked the family; such a family stays listed in its
// collection but reports no font.
bool hasNoFonts (const std::u16string& family)
{
	std::lock_guard<std::mutex> guard (testLock ());
	return familiesWithoutFonts ().count (lowered (family)) != 0;
}

// Stores through an out parameter that may be null. Methods call it first, with a null object, so
// that a caller sees null after any later failure, even when the other arguments turn out to be
// invalid.
template <class T>
void setOut (T** out, T* object)
{
	if (out)
		*out = object;
}

// Holds a reference for as long as it lives.
template <class T>
class Held
{
public:
	Held () = default;
	// Takes a reference of its own, so the caller keeps the one it has. Copying is deleted because
	// two copies would release the same single reference twice.
	explicit Held (T* object): object (object)
	{
		if (object)
			object->AddRef ();
	}
	Held (const Held&) = delete;
	Held& operator= (const Held&) = delete;
	~Held ()
	{
		if (object)
			object->Release ();
	}
	T* get () const { return object; }

private:
	T* object = nullptr;
};

// One family of a collection: its name and, for a custom collection, the font file.
struct FamilySource
{
	// An empty file marks a family that is looked up by name; realize () decides on that alone.
	std::u16string name;
	std::string file;
};

// A font file known only by its host path. CreateCustomFontCollection recognises this class by
// dynamic_cast and reads the path directly, so files of another class do not get into a
// collection.
class StandInFontFile: public ModuleObject<IDWriteFontFile, IID_IDWriteFontFile>
{
public:
	explicit StandInFontFile (std::string path): ModuleObject (kDWriteModule), path (std::move (path)) {}
	const std::string path;
};

// A list of exactly one string, the family name; index 0 is the only valid one.
class StandInLocalizedStrings: public ModuleObject<IDWriteLocalizedStrings, IID_IDWriteLocalizedStrings>
{
public:
	explicit StandInLocalizedStrings (std::u16string name): ModuleObject (kDWriteModule), name (std::move (name)) {}

	UINT GetCount () override { return enter () ? 1 : 0; }
	HRESULT GetStringLength (UINT index, UINT* length) override
	{
		if (!enter ())
			return E_FAIL;
		// The length excludes the terminating zero, whereas GetString wants a buffer with room for
		// it: "Arial" reports 5 and needs a size of 6.
		if (index != 0 || !length)
			return E_INVALIDARG;
		*length = (UINT) name.size ();
		return S_OK;
	}
	HRESULT GetString (UINT index, WCHAR* buffer, UINT size) override
	{
		if (!enter ())
			return E_FAIL;
		if (index != 0 || !buffer || size < name.size () + 1)
			return E_INVALIDARG;
		std::copy (name.begin (), name.end (), buffer);
		buffer[name.size ()] = 0;
		return S_OK;
	}

private:
	std::u16string name;
};

// An immutable list of families. The family objects are created anew on each request, so asking
// twice for the same index gives two distinct objects.
class StandInFontCollection: public ModuleObject<IDWriteFontCollection, IID_IDWriteFontCollection>
{
public:
	explicit StandInFontCollection (std::vector<FamilySource> families)
	: ModuleObject (kDWriteModule), families (std::move (families))
	{
	}

	UINT GetFontFamilyCount () override { return enter () ? (UINT) families.size () : 0; }
	HRESULT GetFontFamily (UINT index, IDWriteFontFamily** family) override;

	// Returns the first family whose name matches without regard to ASCII case, or null. The
	// pointer goes into this collection's own vector and is valid only while the collection lives.
	const FamilySource* find (std::u16string_view name) const
	{
		std::u16string wanted = lowered (name);
		for (const FamilySource& f : families)
			if (lowered (f.name) == wanted)
				return &f;
		return nullptr;
	}

	const std::vector<FamilySource> families;
};

// The realization of a family's font at an em size in pixels.
gdi::FontRealization* realize (const FamilySource& source, int weight, bool italic, double em)
{
	// A family from a file has just that one file, so weight and italic have no influence on it;
	// they count only for a lookup by name.
	if (!source.file.empty ())
		return gdi::realizeFontFile (source.file, em);
	return gdi::realizeFont (source.name, weight, italic, em);
}

class StandInFontFamily;

// Keeps its own copy of the design metrics, so it does not depend on the realization they were
// read from. Weight and style are those that were asked for, not values read from the font file.
class StandInFont: public ModuleObject<IDWriteFont, IID_IDWriteFont>
{
public:
	StandInFont (StandInFontFamily* family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
	             const gdi::DesignMetrics& design);
	~StandInFont () override;

	HRESULT GetFontFamily (IDWriteFontFamily** family) override;
	DWRITE_FONT_WEIGHT GetWeight () override { return enter () ? weight : DWRITE_FONT_WEIGHT_NORMAL; }
	DWRITE_FONT_STRETCH GetStretch () override { return DWRITE_FONT_STRETCH_NORMAL; }
	DWRITE_FONT_STYLE GetStyle () override { return enter () ? style : DWRITE_FONT_STYLE_NORMAL; }
	void GetMetrics (DWRITE_FONT_METRICS* metrics) override
	{
		if (!enter () || !metrics)
			return;
		*metrics = {};
		// All values are in design units, so a caller scales them by em size / designUnitsPerEm.
		metrics->designUnitsPerEm = (uint16_t) design.unitsPerEm;
		metrics->ascent = (uint16_t) design.hheaAscender;
		// The hhea descender is negative below the baseline, while DirectWrite gives the descent
		// as a positive distance: -434 becomes 434.
		metrics->descent = (uint16_t) -design.hheaDescender;
		metrics->lineGap = (int16_t) design.hheaLineGap;
		metrics->capHeight = (uint16_t) design.capHeight;
	}

private:
	StandInFontFamily* family;
	DWRITE_FONT_WEIGHT weight;
	DWRITE_FONT_STYLE style;
	gdi::DesignMetrics design;
};

// One family, with a copy of its source and a reference on its collection. It offers a single
// font, from which any weight and style can be requested.
class StandInFontFamily: public ModuleObject<IDWriteFontFamily, IID_IDWriteFontFamily>
{
public:
	StandInFontFamily (StandInFontCollection* collection, const FamilySource& source)
	: ModuleObject (kDWriteModule), collection (collection), source (source)
	{
		collection->AddRef ();
	}
	~StandInFontFamily () override { collection->Release (); }

	HRESULT GetFontCollection (IDWriteFontCollection** out) override
	{
		if (!enter ())
			return E_FAIL;
		if (!out)
			return E_INVALIDARG;
		collection->AddRef ();
		*out = collection;
		return S_OK;
	}
	// The count is 1, or 0 for a family marked as having no fonts; GetFirstMatchingFont makes the
	// same check, so the two agree.
	UINT GetFontCount () override { return enter () && !hasNoFonts (source.name) ? 1 : 0; }
	HRESULT GetFont (UINT index, IDWriteFont** font) override
	{
		if (index != 0)
			return E_INVALIDARG;
		return GetFirstMatchingFont (DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL,
		                             font);
	}
	HRESULT GetFamilyNames (IDWriteLocalizedStrings** names) override
	{
		if (!enter ())
			return E_FAIL;
		if (!names)
			return E_INVALIDARG;
		*names = new (std::nothrow) StandInLocalizedStrings (source.name);
		return *names ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT GetFirstMatchingFont (DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STRETCH, DWRITE_FONT_STYLE style,
	                              IDWriteFont** font) override
	{
		setOut (font, (IDWriteFont*) nullptr);
		if (!enter ())
			return E_FAIL;
		if (!font)
			return E_INVALIDARG;
		if (hasNoFonts (source.name))
			return kNoFont;
		// The size of 12 is arbitrary here: only the design metrics are taken, and those are in
		// font units.
		gdi::FontRealization* r = realize (source, weight, style != DWRITE_FONT_STYLE_NORMAL, 12);
		if (!r || !r->ftFace)
			return kNoFont;
		*font = new (std::nothrow) StandInFont (this, weight, style, r->design);
		return *font ? S_OK : E_OUTOFMEMORY;
	}

	StandInFontCollection* const collection;
	const FamilySource source;
};

StandInFont::StandInFont (StandInFontFamily* family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                          const gdi::DesignMetrics& design)
: ModuleObject (kDWriteModule), family (family), weight (weight), style (style), design (design)
{
	// Keeps the family, and through it the collection, alive for as long as the font exists.
	family->AddRef ();
}

StandInFont::~StandInFont ()
{
	family->Release ();
}

HRESULT StandInFont::GetFontFamily (IDWriteFontFamily** out)
{
	if (!enter ())
		return E_FAIL;
	if (!out)
		return E_INVALIDARG;
	family->AddRef ();
	*out = family;
	return S_OK;
}

// Defined after StandInFontFamily because it needs the complete class to create one.
HRESULT StandInFontCollection::GetFontFamily (UINT index, IDWriteFontFamily** family)
{
	setOut (family, (IDWriteFontFamily*) nullptr);
	if (!enter ())
		return E_FAIL;
	if (!family || index >= families.size ())
		return E_INVALIDARG;
	*family = new (std::nothrow) StandInFontFamily (this, families[index]);
	return *family ? S_OK : E_OUTOFMEMORY;
}

// Format and layout share their settings; a layout also measures its text.
template <class Interface, const IID& interfaceId>
class TextFormatBase: public ModuleObject<Interface, interfaceId>
{
public:
	using Base = ModuleObject<Interface, interfaceId>;

	// Starts with the defaults of the fields below and an empty family name; CreateTextFormat or
	// copySettings fills in the rest.
	TextFormatBase (): Base (kDWriteModule) {}
	~TextFormatBase () override
	{
		if (collection)
			collection->Release ();
	}

	HRESULT SetTextAlignment (DWRITE_TEXT_ALIGNMENT value) override
	{
		if (!this->enter ())
			return E_FAIL;
		// A value above the last one supported is refused and the earlier setting stays; the two
		// setters that follow work the same way.
		if (value > DWRITE_TEXT_ALIGNMENT_CENTER)
			return E_INVALIDARG;
		textAlignment = value;
		return S_OK;
	}
	HRESULT SetParagraphAlignment (DWRITE_PARAGRAPH_ALIGNMENT value) override
	{
		if (!this->enter ())
			return E_FAIL;
		if (value > DWRITE_PARAGRAPH_ALIGNMENT_CENTER)
			return E_INVALIDARG;
		paragraphAlignment = value;
		return S_OK;
	}
	HRESULT SetWordWrapping (DWRITE_WORD_WRAPPING value) override
	{
		if (!this->enter ())
			return E_FAIL;
		if (value > DWRITE_WORD_WRAPPING_NO_WRAP)
			return E_INVALIDARG;
		wrapping = value;
		return S_OK;
	}
	DWRITE_TEXT_ALIGNMENT GetTextAlignment () override { return textAlignment; }
	DWRITE_PARAGRAPH_ALIGNMENT GetParagraphAlignment () override { return paragraphAlignment; }
	DWRITE_WORD_WRAPPING GetWordWrapping () override { return wrapping; }
	HRESULT GetFontCollection (IDWriteFontCollection** out) override
	{
		if (!this->enter ())
			return E_FAIL;
		if (!out)
			return E_INVALIDARG;
		*out = collection;
		if (collection)
			collection->AddRef ();
		return S_OK;
	}
	UINT GetFontFamilyNameLength () override { return (UINT) family.size (); }
	HRESULT GetFontFamilyName (WCHAR* name, UINT size) override
	{
		if (!this->enter ())
			return E_FAIL;
		// The size has to include the terminating zero, which GetFontFamilyNameLength does not
		// count.
		if (!name || size < family.size () + 1)
			return E_INVALIDARG;
		std::copy (family.begin (), family.end (), name);
		name[family.size ()] = 0;
		return S_OK;
	}
	DWRITE_FONT_WEIGHT GetFontWeight () override { return weight; }
	DWRITE_FONT_STYLE GetFontStyle () override { return style; }
	DWRITE_FONT_STRETCH GetFontStretch () override { return stretch; }
	FLOAT GetFontSize () override { return size; }

	// Meant for a newly made object: the collection pointer is overwritten without releasing an
	// earlier one. The new pointer gets its own reference, which the destructor gives back, so
	// source and copy can be released in either order.
	template <class Other>
	void copySettings (const Other& other)
	{
		family = other.family;
		collection = other.collection;
		if (collection)
			collection->AddRef ();
		weight = other.weight;
		style = other.style;
		stretch = other.stretch;
		size = other.size;
		textAlignment = other.textAlignment;
		paragraphAlignment = other.paragraphAlignment;
		wrapping = other.wrapping;
	}

	// The font the settings name, at the format's size.
	gdi::FontRealization* realizeFont () const
	{
		bool italic = style != DWRITE_FONT_STYLE_NORMAL;
		// A null collection makes the cast give null, and the family is then looked up by name.
		// The same lookup serves when a custom collection has no family of that name.
		auto* custom = dynamic_cast<StandInFontCollection*> (collection);
		if (custom)
			if (const FamilySource* source = custom->find (family))
				return realize (*source, weight, italic, size);
		return gdi::realizeFont (family, weight, italic, size);
	}

	std::u16string family;
	IDWriteFontCollection* collection = nullptr;  // a reference, or null for the system collection
	DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL;
	DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL;
	DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL;
	FLOAT size = 12;
	DWRITE_TEXT_ALIGNMENT textAlignment = DWRITE_TEXT_ALIGNMENT_LEADING;
	DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
	DWRITE_WORD_WRAPPING wrapping = DWRITE_WORD_WRAPPING_WRAP;
};

using StandInTextFormat = TextFormatBase<IDWriteTextFormat, IID_IDWriteTextFormat>;

// Measures once, when the factory creates it, and afterwards only returns the stored metrics; the
// text itself is not kept.
class StandInTextLayout: public TextFormatBase<IDWriteTextLayout, IID_IDWriteTextLayout>
{
public:
	HRESULT GetMetrics (DWRITE_TEXT_METRICS* out) override
	{
		if (!enter ())
			return E_FAIL;
		if (!out)
			return E_INVALIDARG;
		*out = metrics;
		return S_OK;
	}

	// One line, measured with the font's own advances.
	void measure (std::u16string_view text, FLOAT maxWidth, FLOAT maxHeight)
	{
		gdi::FontRealization* font = realizeFont ();
		// Finds the end of the text without trailing spaces and tabs: for "ab  " it goes from 4 to
		// 2. Text made only of blanks ends at 0 and is measured as an empty string.
		size_t end = text.size ();
		while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
			end--;
		// The box and line count are set before the font check, so without a usable font the
		// result still has them, with width and height 0.
		metrics = {};
		metrics.layoutWidth = maxWidth;
		metrics.layoutHeight = maxHeight;
		metrics.lineCount = 1;
		if (!font || !font->ftFace)
			return;
		// The whole text is measured first, then the part up to end; the two widths differ only by
		// the trailing blanks.
		metrics.widthIncludingTrailingWhitespace = (FLOAT) gdi::layoutText (font, text, false).width;
		metrics.width = (FLOAT) gdi::layoutText (font, text.substr (0, end), false).width;
		const gdi::DesignMetrics& d = font->design;
		// The descender is negative, so subtracting it adds its depth. With ascender 1800,
		// descender -248, gap 1024 and 2048 units per em, the sum is 3072, which at em 12 gives a
		// height of 18.
		metrics.height = (FLOAT) ((d.hheaAscender - d.hheaDescender + d.hheaLineGap) * font->em / d.unitsPerEm);
	}

private:
	DWRITE_TEXT_METRICS metrics {};
};

class StandInGdiInterop;

// Creates the other objects and keeps the list of registered loaders, each with a reference that
// is returned on unregistering or in the destructor.
class StandInDWriteFactory: public ModuleObject<IDWriteFactory, IID_IDWriteFactory>
{
public:
	StandInDWriteFactory (): ModuleObject (kDWriteModule) {}
	~StandInDWriteFactory () override
	{
		for (IDWriteFontCollectionLoader* loader : loaders)
			loader->Release ();
	}

	HRESULT GetSystemFontCollection (IDWriteFontCollection** collection, BOOL) override
	{
		setOut (collection, (IDWriteFontCollection*) nullptr);
		if (!enter ())
			return E_FAIL;
		if (!collection)
			return E_INVALIDARG;
		std::vector<FamilySource> families;
		// The file stays empty, so these families are realized by name. The list is a snapshot;
		// each call reads the families again.
		for (const gdi::FamilyEntry& entry : gdi::fontFamilies ())
			families.push_back ({entry.name, {}});
		*collection = new (std::nothrow) StandInFontCollection (std::move (families));
		return *collection ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT CreateCustomFontCollection (IDWriteFontCollectionLoader* loader, const void* key, UINT keySize,
	                                    IDWriteFontCollection** collection) override
	{
		setOut (collection, (IDWriteFontCollection*) nullptr);
		if (!enter ())
			return E_FAIL;
		if (!collection || !loader)
			return E_INVALIDARG;
		// Only a loader registered with this same factory is accepted; the comparison is by
		// pointer.
		if (std::find (loaders.begin (), loaders.end (), loader) == loaders.end ())
			return E_INVALIDARG;
		IDWriteFontFileEnumerator* enumerator = nullptr;
		HRESULT result = loader->CreateEnumeratorFromKey (this, key, keySize, &enumerator);
		if (FAILED (result))
			return result;
		if (!enumerator)
			return E_FAIL;
		std::vector<FamilySource> families;
		std::set<std::u16string> seen;
		// The bound ends the loop even if the enumerator keeps reporting another file. A file that
		// cannot be fetched is skipped, and the next MoveNext goes on from there.
		for (int guard = 0; guard < 100000; guard++)
		{
			BOOL hasCurrent = FALSE;
			if (FAILED (enumerator->MoveNext (&hasCurrent)) || !hasCurrent)
				break;
			IDWriteFontFile* file = nullptr;
			if (FAILED (enumerator->GetCurrentFontFile (&file)) || !file)
				continue;
			auto* ours = dynamic_cast<StandInFontFile*> (file);
			gdi::FontRealization* font = ours ? gdi::realizeFontFile (ours->path, 12) : nullptr;
			// The first file of a family wins: if a regular and a bold file both call themselves
			// "Foo", only the one enumerated first is listed. The insert comes last in the
			// condition, so a file that fails the earlier tests does not reserve a name.
			if (font && !font->family.empty () && seen.insert (lowered (font->family)).second)
				families.push_back ({font->family, ours->path});
			file->Release ();
		}
		enumerator->Release ();
		*collection = new (std::nothrow) StandInFontCollection (std::move (families));
		return *collection ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT RegisterFontCollectionLoader (IDWriteFontCollectionLoader* loader) override
	{
		if (!enter ())
			return E_FAIL;
		if (!loader)
			return E_INVALIDARG;
		// A loader is listed at most once, so one unregister call removes it completely.
		if (std::find (loaders.begin (), loaders.end (), loader) != loaders.end ())
			return (HRESULT) 0x88985004;  // DWRITE_E_ALREADYREGISTERED
		loader->AddRef ();
		loaders.push_back (loader);
		return S_OK;
	}

	HRESULT UnregisterFontCollectionLoader (IDWriteFontCollectionLoader* loader) override
	{
		if (!enter ())
			return E_FAIL;
		auto it = std::find (loaders.begin (), loaders.end (), loader);
		if (it == loaders.end ())
			return E_INVALIDARG;
		loaders.erase (it);
		// The list gives up its entry first, since this may be the last reference and destroy the
		// loader.
		loader->Release ();
		return S_OK;
	}

	HRESULT CreateFontFileReference (const WCHAR* filePath, const FILETIME*, IDWriteFontFile** fontFile) override
	{
		setOut (fontFile, (IDWriteFontFile*) nullptr);
		if (!enter ())
			return E_FAIL;
		if (!filePath || !fontFile)
			return E_INVALIDARG;
		std::string host = hostPathOf (filePath);
		if (host.empty ())
			return kFileNotFound;
		// Opens the file once as a test, so that a file that is no usable font is refused here and
		// not later during enumeration. The realization itself is not needed.
		if (!gdi::realizeFontFile (host, 12))
			return kFileFormat;
		*fontFile = new (std::nothrow) StandInFontFile (host);
		return *fontFile ? S_OK : E_OUTOFMEMORY;
	}

	HRESULT CreateTextFormat (const WCHAR* familyName, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
	                          DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, FLOAT size, const WCHAR* locale,
	                          IDWriteTextFormat** textFormat) override
	{
		setOut (textFormat, (IDWriteTextFormat*) nullptr);
		if (!enter ())
			return E_FAIL;
		// Written as a negation so that a NaN size is refused too; size <= 0 would let it pass.
		if (!familyName || !textFormat || !locale || !(size > 0))
			return E_INVALIDARG;
		auto* format = new (std::nothrow) StandInTextFormat;
		if (!format)
			return E_OUTOFMEMORY;
		format->family = familyName;
		format->collection = collection;
		// The format needs its own reference, because its destructor releases the collection. Null
		// stands for the system collection and is stored as it is.
		if (collection)
			collection->AddRef ();
		format->weight = weight;
		format->style = style;
		format->stretch = stretch;
		format->size = size;
		*textFormat = format;
		return S_OK;
	}

	HRESULT GetGdiInterop (IDWriteGdiInterop** interop) override;

	HRESULT CreateTextLayout (const WCHAR* text, UINT length, IDWriteTextFormat* format, FLOAT maxWidth,
	                          FLOAT maxHeight, IDWriteTextLayout** layout) override
	{
		setOut (layout, (IDWriteTextLayout*) nullptr);
		if (!enter ())
			return E_FAIL;
		// Only formats made by this factory's class are accepted, as the settings are read from
		// its fields. A null format gives null here too and is refused in the next check.
		auto* settings = dynamic_cast<StandInTextFormat*> (format);
		if ((!text && length) || !settings || !layout)
			return E_INVALIDARG;
		auto* made = new (std::nothrow) StandInTextLayout;
		if (!made)
			return E_OUTOFMEMORY;
		made->copySettings (*settings);
		// Null text is allowed with length 0 and is measured as an empty string. The settings must
		// be copied before this call, since they choose the font.
		made->measure (std::u16string_view (text ? text : u"", length), maxWidth, maxHeight);
		*layout = made;
		return S_OK;
	}

private:
	std::vector<IDWriteFontCollectionLoader*> loaders;  // references
};

// Finds fonts by their GDI description. It holds a reference on the factory, so it stays usable
// after the caller has released that.
class StandInGdiInterop: public ModuleObject<IDWriteGdiInterop, IID_IDWriteGdiInterop>
{
public:
	explicit StandInGdiInterop (IDWriteFactory* factory): ModuleObject (kDWriteModule), factory (factory) {}

	HRESULT CreateFontFromLOGFONT (const LOGFONTW* logFont, IDWriteFont** font) override
	{
		setOut (font, (IDWriteFont*) nullptr);
		if (!enter ())
			return E_FAIL;
		if (!logFont || !font)
			return E_INVALIDARG;
		// A face name may fill the whole array without a terminating zero, so the scan stops at
		// LF_FACESIZE.
		size_t n = 0;
		while (n < LF_FACESIZE && logFont->lfFaceName[n])
			n++;
		std::u16string face (logFont->lfFaceName, n);
		// Names no installed family answers to give no font, as on Windows.
		if (face.empty () || !gdi::hasFontFamily (face))
			return kNoFont;
		IDWriteFontCollection* system = nullptr;
		if (FAILED (factory.get ()->GetSystemFontCollection (&system, FALSE)) || !system)
			return E_FAIL;
		// The cast is valid because GetSystemFontCollection creates exactly this class.
		auto* collection = static_cast<StandInFontCollection*> (system);
		const FamilySource* source = collection->find (face);
		// Stays the answer when the collection does not list the face, even though the name was
		// accepted above.
		HRESULT result = kNoFont;
		if (source)
		{
			auto* family = new (std::nothrow) StandInFontFamily (collection, *source);
			if (family)
			{
				// In a LOGFONT a weight of 0 means "don't care"; it becomes FW_NORMAL, which is
				// 400.
				auto weight = (DWRITE_FONT_WEIGHT) (logFont->lfWeight ? logFont->lfWeight : FW_NORMAL);
				auto style = logFont->lfItalic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
				gdi::FontRealization* r = realize (*source, weight, style != DWRITE_FONT_STYLE_NORMAL, 12);
				if (r && r->ftFace)
					*font = new (std::nothrow) StandInFont (family, weight, style, r->design);
				result = *font ? S_OK : kNoFont;
				// Drops the reference from creation. If a font was made it holds its own on the
				// family; otherwise the family is destroyed here.
				family->Release ();
			}
		}
		// The system collection also lives on only if a font refers to it through its family.
		system->Release ();
		return result;
	}

private:
	Held<IDWriteFactory> factory;
};

HRESULT StandInDWriteFactory::GetGdiInterop (IDWriteGdiInterop** interop)
{
	setOut (interop, (IDWriteGdiInterop*) nullptr);
	if (!enter ())
		return E_FAIL;
	if (!interop)
		return E_INVALIDARG;
	*interop = new (std::nothrow) StandInGdiInterop (this);
	return *interop ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// The caller owns the returned reference; the result is null when memory runs out.
IDWriteFactory* newDWriteFactory ()
{
	return new (std::nothrow) StandInDWriteFactory;
}

} // namespace winposix

namespace winposix::testing {

// Lets a test make a family appear without fonts, and undo that by passing false. The mark applies
// to all collections and is checked at each call, so family objects that already exist follow it
// too.
void setFontFamilyWithoutFonts (const char16_t* family, bool withoutFonts)
{
	std::lock_guard<std::mutex> guard (testLock ());
	if (withoutFonts)
		familiesWithoutFonts ().insert (lowered (family));
	else
		familiesWithoutFonts ().erase (lowered (family));
}

} // namespace winposix::testing
