/*
 * Turns a font described by name, size, style, options and colour into an engine font face, and
 * measures text with it. A UFont resolves its face only when getPlatformFace needs one: it asks
 * UFontFaceCache, and a miss there goes through the graphics factory's font collection to a family
 * and a new face. The cache and each resolved font hold references of their own, so emptying the
 * cache leaves resolved fonts working. A changed name, size or style drops the font's face, and
 * the next measurement resolves it anew. registerFontFolder adds the program's own font files to
 * the same collection.
 */
#include "gui/draw/ufont.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "gui/app/uctrler.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/igraphics.h"
#include "storage/fnfileiterator.h"
#include "storage/fnpath.h"

#include <cmath>
#include <new>
#include <vector>

// A font created by name is the default font.
MetaClass UFont::metaClass ("UFont", &createFObject<UFont>, nullptr, &CmObject::metaClass);

namespace {

struct StandardFont
{
	const char16* portableName;
	const char16* windowsName;
};

// The row number is the public standard font index, so reordering the rows changes what callers
// get. Row 1, Arial, is also the fallback of setStandardFont.
const StandardFont standardFonts[UFont::kNumStandardFonts] = {
	{u"System", u"System"},
	{u"Geneva", u"Arial"},
	{u"Helvetica", u"Microsoft Sans Serif"},
	{u"Courier", u"Courier New"},
	{u"Times", u"Times New Roman"},
	{u"Symbol", u"Wingdings"},
};

// Set once the "fonts" folder was registered with the engine.
bool fontFolderRegistered = false;

// Rounds up so that a text gets no less room than the engine measured: 10.2 becomes 11, 10.0 stays
// 10.
int32 roundUp (double value)
{
	return static_cast<int32> (std::ceil (value));
}

// The engine's bold and italic bits of a font style.
int32 engineStyle (int16 style)
{
	// Built bit by bit, so further bits of the style word stay out: style 5 yields the engine's
	// bold bit alone.
	int32 result = 0;
	if (style & UFont::kBold)
		result |= IFontDescription::kBold;
	if (style & UFont::kItalic)
		result |= IFontDescription::kItalic;
	return result;
}

struct CacheEntry
{
	String name;
	int32 size = 0;
	// The full style word, not just the bits the engine sees: styles 1 and 5 make two entries
	// although both ask for the same bold face.
	int16 style = 0;
	IFontFace* face = nullptr;  // the cache's reference
};

// Made on first use and never destroyed: faces left in it at process end
// belong to an engine that may already be gone, so they are not released
// then; the exit procedure empties it while the engine still exists.
std::vector<CacheEntry>& cacheEntries ()
{
	static auto* entries = new std::vector<CacheEntry>;
	return *entries;
}

// A linear search, short because the cache is bounded by kMaxEntries. The face is borrowed; no
// reference is added.
IFontFace* findCached (const char16* name, int32 size, int16 style)
{
	ConstString key (name);
	for (const CacheEntry& entry : cacheEntries ())
		if (entry.size == size && entry.style == style && entry.name.compare (key, kCaseSensitive) == 0)
			return entry.face;
	return nullptr;
}

// Drops everything rather than the oldest entry: with 50 entries the next miss releases all 50 and
// its own face becomes the first of a new set. It has to run before createAndEnter; afterwards it
// could release the very face about to be returned.
void makeRoomForOne ()
{
	if (static_cast<int32> (cacheEntries ().size ()) >= UFontFaceCache::kMaxEntries)
		UFontFaceCache::removeAll ();
}

// Makes the face and enters it; the cache keeps the creation reference.
IFontFace* createAndEnter (IFontDescription* family, const char16* name, int32 size, int16 style)
{
	IFontFace* face = family->createFontFace (static_cast<double> (size), engineStyle (style));
	if (!face)
		return nullptr;
	std::vector<CacheEntry>& entries = cacheEntries ();
	// Grows in small fixed steps instead of the vector's own factor. After removeAll has swapped
	// in an empty vector, growth starts again from nothing.
	if (entries.size () == entries.capacity ())
		entries.reserve (entries.capacity () + UFontFaceCache::kGrowStep);
	CacheEntry entry;
	entry.name = name ? name : u"";
	entry.size = size;
	entry.style = style;
	entry.face = face;
	entries.push_back (entry);
	return face;
}

// Gives removeAll, which returns nothing, the bool result of the function handed to faceCacheExit.
bool emptyFaceCache ()
{
	UFontFaceCache::removeAll ();
	return true;
}

OneTimeProcedure faceCacheExit (false, &emptyFaceCache, "UFontFaceCache", 50);

} // namespace

//------------------------------------------------------------------------------
// UFontFaceCache

IFontFace* UFontFaceCache::lookup (const char16* name, int32 size, int16 style)
{
	// A hit needs no engine call. A miss makes room first, so it can empty a full cache even when
	// no face comes of it.
	if (IFontFace* face = findCached (name, size, style))
		return face;
	makeRoomForOne ();
	IFontCollection* collection = UFont::getFontCollection ();
	if (!collection)
		return nullptr;
	bool unnamed = !name || !name[0];
	// Only the request to the engine is replaced by "default"; the entry is made under the name as
	// given, so the next lookup with an empty name finds it.
	IFontDescription* family = collection->findFamily (unnamed ? u"default" : name);
	if (!family)
		return nullptr;
	return createAndEnter (family, name, size, style);
}

IFontFace* UFontFaceCache::lookup (IFontDescription* family, int32 size, int16 style)
{
	if (!family)
		return nullptr;
	// The same key as in the lookup by name, so both ways share their entries.
	const char16* name = family->getFamilyName ();
	if (IFontFace* face = findCached (name, size, style))
		return face;
	makeRoomForOne ();
	return createAndEnter (family, name, size, style);
}

void UFontFaceCache::removeAll ()
{
	// Taken out first: releasing a face may reach code that looks at the cache.
	std::vector<CacheEntry> old;
	old.swap (cacheEntries ());
	for (CacheEntry& entry : old)
		entry.face->release ();
}

int32 UFontFaceCache::countEntries ()
{
	return static_cast<int32> (cacheEntries ().size ());
}

//------------------------------------------------------------------------------
// UFont

UFont::UFont () = default;

UFont::UFont (const char16* name, int32 size, int16 style, int16 options, float alpha)
: size (size), style (style), options (options), name (name ? name : u"")
{
	if (alpha != 1.0f)
		color.setAlpha (alpha);
}

UFont::UFont (int32 standardFont, int32 size, int16 style, int16 options, float alpha)
: size (size), style (style), options (options)
{
	// No face exists yet, so the dropFace reached through setName does nothing here.
	setStandardFont (standardFont);
	if (alpha != 1.0f)
		color.setAlpha (alpha);
}

UFont::UFont (const UFont* templateFont, int32 size)
{
	if (templateFont)
	{
		color = templateFont->color;
		name = templateFont->name;
		options = templateFont->options;
		style = templateFont->style;
	}
	else
		name = standardFonts[0].windowsName;
	// The parameter hides the member, hence the explicit this.
	this->size = size;
}

// Shares the face instead of resolving it again; the added reference is the one this copy's
// destructor releases.
UFont::UFont (const UFont& other)
: CmObject (), size (other.size), style (other.style), options (other.options), color (other.color),
  name (other.name), face (other.face)
{
	if (face)
		face->addRef ();
}

UFont::~UFont ()
{
	dropFace ();
}

CmObject* UFont::clone ()
{
	return new (std::nothrow) UFont (*this);
}

UFont& UFont::operator= (const UFont& other)
{
	if (this == &other)
		return *this;
	color = other.color;
	name = other.name;
	size = other.size;
	style = other.style;
	options = other.options;
	// Referenced before the old face is dropped: both fonts may hold the same face, and releasing
	// first could destroy it.
	if (other.face)
		other.face->addRef ();
	dropFace ();
	face = other.face;
	return *this;
}

// The face is left out: a font that has resolved its face equals one that has not yet done so.
bool UFont::operator== (const UFont& other) const
{
	return name.compare (other.name, kCaseSensitive) == 0 && options == other.options && size == other.size &&
	       style == other.style && color == other.color;
}

void UFont::dropFace ()
{
	if (face)
	{
		// The member is cleared before the release, so code reached from it cannot find the
		// outgoing face in this font.
		IFontFace* old = face;
		face = nullptr;
		old->release ();
	}
}

void UFont::setName (const char16* text)
{
	ConstString newName (text);
	// Setting the same name again returns early and so keeps the resolved face; setSize and
	// setStyle do likewise.
	if (name.compare (newName, kCaseSensitive) == 0)
		return;
	name = newName;
	dropFace ();
}

void UFont::setSize (int32 n)
{
	if (n == size)
		return;
	size = n;
	dropFace ();
}

void UFont::setStyle (int16 bits)
{
	if (bits == style)
		return;
	style = bits;
	dropFace ();
}

void UFont::addStyle (int16 bits)
{
	// Goes through setStyle, so adding bits that are already set keeps the face.
	setStyle (static_cast<int16> (style | bits));
}

void UFont::removeStyle (int16 bits)
{
	setStyle (static_cast<int16> (style & ~bits));
}

void UFont::setStandardFont (int32 index)
{
	if (index < 0 || index >= kNumStandardFonts)
		index = 1;
	setName (standardFonts[index].windowsName);
}

IFontFace* UFont::getPlatformFace ()
{
	if (!face)
	{
		// The cache only lends the face, so the font adds its own reference. A failure is not
		// remembered: the next call asks again.
		face = UFontFaceCache::lookup (name.text16 (), size, style);
		if (face)
			face->addRef ();
	}
	return face;
}

void UFont::setPlatformFace (IFontFace* newFace)
{
	// Referenced first because newFace may be the face already held, which dropFace could
	// otherwise destroy.
	if (newFace)
		newFace->addRef ();
	dropFace ();
	face = newFace;
	if (!face)
		return;
	IFontDescription* family = face->getDescription ();
	const char16* familyName = family ? family->getFamilyName () : nullptr;
	// The fields are written directly, since setName, setSize and setStyle would drop the face
	// just stored. A family without a name gives the empty name.
	name = familyName ? familyName : u"";
	size = static_cast<int32> (face->getSize ());
	// Further style bits the font had are lost here, as the face knows only bold and italic.
	style = static_cast<int16> (face->getStyle () & (kBold | kItalic));
}

bool UFont::setFromFace (const char16* faceName, int32 faceSize, int16 faceStyle)
{
	IFontFace* found = UFontFaceCache::lookup (faceName, faceSize, faceStyle);
	if (!found)
		return false;
	// Name, size and style are read back from the face and may differ from those asked for, for
	// example after an empty name; options and colour stay.
	setPlatformFace (found);
	return true;
}

bool UFont::setFromFamilyIndex (int32 index, int32 faceSize, int16 faceStyle)
{
	if (index < 0)
		return false;
	IFontCollection* collection = getFontCollection ();
	if (!collection)
		return false;
	IFontDescription* family = collection->getFamily (index);
	// Only the lower bound was checked above; a null family from the collection is turned into a
	// null face by lookup.
	IFontFace* found = UFontFaceCache::lookup (family, faceSize, faceStyle);
	if (!found)
		return false;
	setPlatformFace (found);
	return true;
}

int32 UFont::getStringWidth (const char16* text)
{
	if (!text)
		return 0;
	if (IFontFace* platformFace = getPlatformFace ())
	{
		double width = 0;
		if (platformFace->getTextWidth (text, &width) == kResultOk)
			return roundUp (width);
	}
	// A rough estimate that counts each character as wide as the font size: "abc" at size 12 gives
	// 36.
	return ConstString (text).length () * size;
}

int32 UFont::getStringBounds (const char16* text, URect& rect)
{
	int32 width = getStringWidth (text);
	// The fields start at 0, so the rectangle has height 0 when the engine fails to deliver
	// metrics.
	UFontMetrics metrics;
	getFontMetrics (metrics);
	rect = URect (0, 0, width, metrics.height);
	return width;
}

void UFont::getFontMetrics (UFontMetrics& metrics)
{
	IFontFace* platformFace = getPlatformFace ();
	if (!platformFace)
	{
		metrics.height = 10;
		metrics.ascent = 7;
		metrics.descent = 3;
		metrics.lineHeight = 3;
		return;
	}
	double values[4] = {};
	if (platformFace->getMetrics (values) != kResultOk)
		return;
	metrics.ascent = roundUp (values[0]);
	metrics.descent = roundUp (values[1]);
	metrics.lineHeight = roundUp (values[2]);
	// Sums the rounded parts, so both fit: 9.2 and 2.3 give 10 + 3 = 13, where rounding their sum
	// would give 12.
	metrics.height = metrics.ascent + metrics.descent;
}

int32 UFont::findStandardFontIndex (const ConstString& portableName)
{
	for (int32 i = 0; i < kNumStandardFonts; i++)
		if (portableName.compare (ConstString (standardFonts[i].portableName), kCaseInsensitive) == 0)
			return i;
	return -1;
}

const char16* UFont::getPortableFontName (int32 index)
{
	return index >= 0 && index < kNumStandardFonts ? standardFonts[index].portableName : nullptr;
}

const char16* UFont::getWindowsFontName (int32 index)
{
	return index >= 0 && index < kNumStandardFonts ? standardFonts[index].windowsName : nullptr;
}

IFontCollection* UFont::getFontCollection ()
{
	IGraphicsFactory* factory = getGraphicsFactory (true);
	return factory ? factory->getFontCollection () : nullptr;
}

// The result counts in the collection's own order, the same that setFromFamilyIndex uses.
int32 UFont::findFamilyIndex (const char16* familyName)
{
	IFontCollection* collection = getFontCollection ();
	if (!collection)
		return -1;
	ConstString wanted (familyName);
	int32 count = collection->countFamilies ();
	for (int32 i = 0; i < count; i++)
	{
		IFontDescription* family = collection->getFamily (i);
		if (family && wanted.compare (ConstString (family->getFamilyName ()), kCaseSensitive) == 0)
			return i;
	}
	return -1;
}

bool UFont::registerFontFolder ()
{
	if (fontFolderRegistered)
		return true;
	if (!gController)
		return false;
	IFontCollection* collection = getFontCollection ();
	if (!collection)
		return false;
	TRefHolder<FNPath> folder (new (std::nothrow) FNPath (u"fonts", UController::getApplicationFolder (), FPath::kFolder),
	                           false);
	if (!folder)
		return false;
	// The native iterator is opened on its folder when made, so it is made
	// directly rather than by class name.
	TRefHolder<FNFileIterator> files (new (std::nothrow) FNFileIterator (folder.get (), 0, false), false);
	if (!files)
		return false;
	// Set only on success, so after a failure a later call tries again.
	fontFolderRegistered = collection->registerFontFiles (files) == kResultOk;
	return fontFolderRegistered;
}
