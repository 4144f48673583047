/*
 * Builds the bitmaps, collections, bitmap fonts and animations that a description's elements
 * describe. loadBitmapImage chooses a loader by the element's code. Film strips, dynamic bitmaps
 * and sections share one path: findSource supplies the source image, the loader derives a new
 * object from it, and keepResult stores that in the element and lets a file image go. Collections,
 * fonts and animations get their images through the same loader. Bitmaps, collections and fonts
 * are cached in their elements, and a failed load leaves the cache empty, so a later request tries
 * again.
 */
#include "gui/skin/uidescriptionbitmaps.h"

#include "collect/cmarray.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubitmapcollection.h"
#include "gui/draw/ubitmapfont.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udelegatedbitmap.h"
#include "gui/draw/ufilmstrip.h"
#include "gui/draw/ufilmstripanimation.h"
#include "gui/draw/ufont.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionfonts.h"
#include "gui/skin/uidescriptionresources.h"
#include "gui/skin/uielementkinds.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"

#include <string>
#include <vector>

namespace {

enum Codes : int32
{
	kBitmapCode = 8,
	kFilmStripCode = 9,
	kDynamicBitmapCode = 10,
	kBitmapCollectionCode = 11,
	kSectionCode = 13,
	kAnimationCode = 15,
	kBitmapFontCode = 17
};

// A file path from an element's UTF-8 text.
FPath* newPath (const String& text)
{
	String wide (text);
	wide.makeWide (65001);
	return new FNPath (wide.text16 (), FPath::kFile);
}

bool isBitmapKind (UIDescriptionElement* element)
{
	// isKindOf instead of a comparison of codes lets film strips, dynamic bitmaps and sections
	// through as well, which the switch in loadBitmapImage relies on.
	return element && element->isKindOf (kBitmapCode);
}

// Colorize (through fillColor), opacity and mask, in that order.
void applySectionEffects (UIBitmapElement* element, UBitmap* image)
{
	UColor color;
	// When the text gives no colour the step is skipped, so the variable is read only after a
	// successful parse.
	if (UIDescriptionElement::parseColor (element->colorize.text8 (), color))
		image->fillColor (color, 1);
	// An alpha of -1 means none was given. Dividing by 255.0 keeps the fraction: 51 gives 0.2,
	// where an integer division would give 0.
	if (element->alpha != -1)
		image->setOpacity (element->alpha / 255.0);
	if (UIDescriptionElement::parseColor (element->mask.text8 (), color))
		image->makeColorTransparent (color);
}

// Loading a section, film strip or dynamic bitmap names another bitmap, which
// may in turn name this one; a chain this deep is a cycle.
constexpr int32 kMaxSourceDepth = 32;
// Shared by all descriptions, so each increment needs its decrement on the same path or later
// look-ups would run out of depth.
int32 sourceDepth = 0;

} // namespace

//------------------------------------------------------------------------------
// The cached objects of the elements

UIBitmapElement::~UIBitmapElement ()
{
	if (image)
		image->release ();
}

void UIBitmapElement::setImage (UBitmap* newImage)
{
	// Taking the new reference first keeps the image alive when the same one is set again.
	if (newImage)
		newImage->addRef ();
	if (image)
		image->release ();
	image = newImage;
	hasImage = image != nullptr;
}

UBitmap* UIBitmapElement::takeImage ()
{
	// The element's own reference passes to the caller, so the count does not change. The result
	// is null when nothing was cached.
	UBitmap* taken = image;
	image = nullptr;
	hasImage = false;
	return taken;
}

UIBitmapCollectionElement::~UIBitmapCollectionElement ()
{
	if (collection)
		collection->release ();
}

UIBitmapFontElement::~UIBitmapFontElement ()
{
	if (font)
		font->release ();
	if (fallbackFont)
		fallbackFont->release ();
}

//------------------------------------------------------------------------------
// Resource objects

UBitmap* loadBitmap (UIDescription* description, UIBitmapElement* element)
{
	if (!element)
		return nullptr;
	if (element->getImage ())
		return element->getImage ();
	FFileSystem* fileSystem = description ? description->getFileSystem () : nullptr;
	if (!fileSystem)
		return nullptr;
	FPath* path = newPath (element->path);
	FStream* stream = fileSystem->openStream (path, kOpenRead, nullptr);
	path->release ();
	if (!stream)
		return nullptr;
	// The bitmap is read from the stream here and gets its validity check after the stream is
	// closed, so both outcomes share one close.
	UBitmap* image = new UBitmap (stream);
	// Closed whether or not the image decoded: every retry opens it anew.
	fileSystem->closeStream (stream);
	if (!image->isValid ())
	{
		image->release ();
		return nullptr;
	}
	// Here opacity comes before the colour fill, while applySectionEffects fills first. Sharing
	// one helper would change the order for one of them.
	if (element->alpha != -1)
		image->setOpacity (element->alpha / 255.0);
	UColor color;
	if (UIDescriptionElement::parseColor (element->colorize.text8 (), color))
		image->fillColor (color, 1);
	if (UIDescriptionElement::parseColor (element->mask.text8 (), color))
		image->makeColorTransparent (color);
	// setImage adds the element's reference and the release drops the creator's. The returned
	// pointer is then borrowed and stays valid while the element keeps the image.
	element->setImage (image);
	image->release ();
	return image;
}

void setBitmap (UIBitmapElement* element, UBitmap* image)
{
	if (element)
		element->setImage (image);
}

bool getAnimationBitmap (UIAnimationElement* element, String& out)
{
	const char8* value = element && element->attributeList
	                         ? UIDescriptionElement::getAttribute (element->attributeList, "bitmap")
	                         : nullptr;
	// The output is overwritten in either case, so it is empty whenever the answer is false.
	out.assign (value ? value : "");
	return !out.isEmpty ();
}

void getAnimationClass (UIAnimationElement* element, String& out)
{
	// The default class applies only without an element or an attribute list. A list that has no
	// "class" entry gives an empty string instead.
	if (!element || !element->attributeList)
	{
		out.assign ("filmstrip");
		return;
	}
	const char8* value = UIDescriptionElement::getAttribute (element->attributeList, "class");
	out.assign (value ? value : "");
}

void buildFallbackFont (UIBitmapFontElement* element)
{
	if (!element)
		return;
	// A std::string must not be built from a null pointer, hence the empty literal.
	const std::string text (element->fallback.text8 () ? element->fallback.text8 () : "");
	std::vector<std::string> items;
	// Splits at each bar: "a:1 || b:2" yields the items "a:1" and "b:2", as the empty piece
	// between the bars is dropped. The search position always moves past the bar just found, so
	// the loop ends even when the text finishes with one.
	for (size_t start = 0; start <= text.size ();)
	{
		size_t end = text.find ('|', start);
		if (end == std::string::npos)
			end = text.size ();
		std::string item = text.substr (start, end - start);
		const size_t first = item.find_first_not_of (" \t\r\n");
		const size_t last = item.find_last_not_of (" \t\r\n");
		item = first == std::string::npos ? std::string () : item.substr (first, last - first + 1);
		if (!item.empty ())
			items.push_back (item);
		start = end + 1;
	}
	if (items.empty ())
		return;

	CmArray* attributes = UIDescriptionElement::newAttributeList ();
	for (const std::string& item : items)
	{
		// Only the first colon separates, so "a:b:c" gives the name "a" and the value "b:c". Items
		// with no colon, or with nothing before it, are ignored.
		const size_t colon = item.find (':');
		if (colon != std::string::npos && colon > 0)
			UIDescriptionElement::setAttribute (attributes, item.substr (0, colon).c_str (),
			                                    item.substr (colon + 1).c_str ());
	}
	UIFontElement fontElement;
	fontElement.readAttributes (attributes);
	attributes->release ();

	// The attempts run in order until one succeeds: installed face, standard face, scheme font.
	// The last one's result is not tested, so a fallback font is stored in any case, starting from
	// the values given here.
	UFont font (0, 12, 0, 0, 1.0f);
	if (!fontFromInstalledFace (&fontElement, font) && !fontFromStandardFace (&fontElement, font))
		fontFromSchemeFont (&fontElement, font);
	if (element->fallbackFont)
		element->fallbackFont->release ();
	element->fallbackFont = new UFont (font);
}

//------------------------------------------------------------------------------
// Look-ups of the description

UIDescriptionElement* UIDescription::findBitmapElement (const char8* name)
{
	return UIDescriptionElement::findChild (getResourcesSection (), name, kBitmapCode);
}

UBitmap* UIDescription::getBitmap (const char8* name, bool load)
{
	if (!name || !*name)
		return nullptr;
	UIDescriptionElement* element = findBitmapElement (name);
	return element ? loadBitmapImage (element, load) : nullptr;
}

UBitmap* UIDescription::loadBitmapImage (UIDescriptionElement* element, bool /*load*/)
{
	if (!isBitmapKind (element))
		return nullptr;
	// Plain bitmaps leave through the default branch; the other kinds must not reach loadBitmap
	// here, which would cache the raw file image as their result.
	switch (element->getCode ())
	{
		case kFilmStripCode: return loadFilmStrip (element);
		case kDynamicBitmapCode: return loadDynamicBitmap (element);
		case kSectionCode: return loadSection (element);
		default: break;
	}
	auto* bitmap = static_cast<UIBitmapElement*> (element);
	if (!bitmap->getImage ())
		loadBitmap (this, bitmap);
	return bitmap->getImage ();
}

namespace {

// The image a derived bitmap kind is made from: its own file (with its
// effects), else the bitmap its path names. fromFile tells which; with a file
// the caller owns the reference, else the other element keeps it.
UBitmap* findSource (UIDescription* description, UIBitmapElement* element, bool& fromFile)
{
	fromFile = false;
	FFileSystem* fileSystem = description->getFileSystem ();
	if (fileSystem)
	{
		FPath* path = newPath (element->path);
		const bool exists = fileSystem->exists (path);
		path->release ();
		if (exists)
		{
			fromFile = true;
			// loadBitmap caches the raw image in the element, and takeImage removes it again, so
			// that the slot is free for the derived object. If the file exists but does not
			// decode, the source is null and the path is not tried as a name.
			loadBitmap (description, element);
			return element->takeImage ();
		}
	}
	// If A names B and B names A, each step nests one level deeper. At depth 32 the source is
	// null, so every loader on the way back returns null and caches nothing.
	if (sourceDepth >= kMaxSourceDepth)
		return nullptr;
	sourceDepth++;
	UIDescriptionElement* other = description->findBitmapElement (element->path.text8 ());
	// An element whose path finds the element itself is refused at once, without going through the
	// depth limit.
	UBitmap* source = other != element ? description->getBitmap (element->path.text8 (), true) : nullptr;
	sourceDepth--;
	return source;
}

// The element keeps the result (or nothing); the file image is let go.
UBitmap* keepResult (UIBitmapElement* element, UBitmap* result, UBitmap* source, bool fromFile)
{
	// Only a file image carries a reference owned by this path. A source found by name belongs to
	// its own element, and releasing it would take away that element's reference.
	if (fromFile && source)
		source->release ();
	// The element adds its own reference, so the one from creating the result is dropped next. A
	// null result clears the slot.
	element->setImage (result);
	if (result)
		result->release ();
	return element->getImage ();
}

} // namespace

UBitmap* UIDescription::loadFilmStrip (UIDescriptionElement* element)
{
	if (!element || element->getCode () != kFilmStripCode)
		return nullptr;
	auto* strip = static_cast<UIFilmstripElement*> (element);
	if (strip->getImage ())
		return strip->getImage ();
	bool fromFile = false;
	UBitmap* source = findSource (this, strip, fromFile);
	// Without a source no strip is built, and keepResult then answers null.
	UBitmap* result = source ? new UFilmStrip (source, strip->frameCount, strip->frameAlign, strip->interval,
	                                           strip->defaultFrame)
	                         : nullptr;
	return keepResult (strip, result, source, fromFile);
}

UBitmap* UIDescription::loadDynamicBitmap (UIDescriptionElement* element)
{
	if (!element || element->getCode () != kDynamicBitmapCode)
		return nullptr;
	auto* dynamic = static_cast<UIDBitmapElement*> (element);
	if (dynamic->getImage ())
		return dynamic->getImage ();
	bool fromFile = false;
	UBitmap* source = findSource (this, dynamic, fromFile);
	// The style and the centre rectangle are converted from the element's stored form; as with
	// film strips, a missing source means no result.
	UBitmap* result =
	    source ? new UDynamicBitmap (source, static_cast<int32> (dynamic->style), URect (dynamic->center)) : nullptr;
	return keepResult (dynamic, result, source, fromFile);
}

UBitmap* UIDescription::loadSection (UIDescriptionElement* element)
{
	if (!element || element->getCode () != kSectionCode)
		return nullptr;
	auto* section = static_cast<UISectionElement*> (element);
	if (section->getImage ())
		return section->getImage ();
	bool fromFile = false;
	UBitmap* source = findSource (this, section, fromFile);
	UBitmap* result = nullptr;
	const bool reference = section->isReference ();
	if (source)
	{
		// A UBitmapSection is made only for a reference onto another element's bitmap. A section
		// with its own file goes through createSection even when it is marked as a reference,
		// since the file image is let go afterwards.
		if (!fromFile && reference)
			result = new UBitmapSection (source, URect (section->rect));
		else
			result = source->createSection (URect (section->rect));
	}
	// References skip this step, so colorize, alpha and mask do not reach them from here.
	if (result && !reference)
		applySectionEffects (section, result);
	return keepResult (section, result, source, fromFile);
}

UBitmapCollection* UIDescription::getBitmapCollection (const char8* name)
{
	auto* element = static_cast<UIBitmapCollectionElement*> (
	    UIDescriptionElement::findChild (getResourcesSection (), name, kBitmapCollectionCode));
	if (!element)
		return nullptr;
	// Children that fail to load are left out. Once one image has loaded the collection is kept as
	// it is, and the missing ones are not tried again; if none loads, the next call starts over.
	if (!element->collection)
		for (int32 i = 0; i < element->countChildren (); i++)
		{
			UIDescriptionElement* child = element->getChild (i);
			UBitmap* image = isBitmapKind (child) ? loadBitmapImage (child, true) : nullptr;
			if (!image)
				continue;
			// The collection takes over this reference.
			image->addRef ();
			// The constructor needs a first image, so the collection starts with the first child
			// that loads: if the first of three fails, the second creates it and the third is
			// added.
			if (!element->collection)
				element->collection = new UBitmapCollection (image, child->getName ().text8 ());
			else
				element->collection->add (image, child->getName ().text8 ());
		}
	return element->collection;
}

UBitmapFont* UIDescription::getBitmapFont (const char8* name)
{
	auto* element = static_cast<UIBitmapFontElement*> (
	    UIDescriptionElement::findElement (getResourcesSection (), name, kBitmapFontCode, false));
	if (!element)
		return nullptr;
	if (!element->font && !element->bitmap.isEmpty ())
	{
		UIDescriptionElement* bitmapElement = findBitmapElement (element->bitmap.text8 ());
		UBitmap* image = bitmapElement ? loadBitmapImage (bitmapElement, true) : nullptr;
		if (!image)
			return nullptr;
		// The conversion to wide text happens in place, so a copy protects the element's own
		// string.
		String characters (element->characters);
		characters.makeWide (65001);
		element->font = UBitmapFont::create (image, characters.text16 (), element->columns, element->givenWidth);

		// The second array marks the character codes that the width text sets. The others keep the
		// advance they had from create, instead of being set to the zero this table starts with.
		int32 widths[256] = {};
		bool given[256] = {};
		UIDescriptionElement::parseCharWidths (element->characterWidths.text8 (), element->font->getCellWidth (),
		                                       widths, given);
		for (int32 c = 0; c < 256; c++)
			if (given[c])
				element->font->setAdvance (uint8 (c), int16 (widths[c]));

		// When the element describes no fallback, fallbackFont remains null and the bitmap font is
		// left without one.
		buildFallbackFont (element);
		if (element->fallbackFont)
			element->font->setFallbackFont (*element->fallbackFont);
	}
	return element->font;
}

UAnimation* UIDescription::getAnimation (const char8* name, CmObject* target, CmObject* bitmapObject)
{
	// The element may be null here; the look-ups below test it first, and the call then ends in
	// createBitmapAnimation.
	auto* element = static_cast<UIAnimationElement*> (
	    UIDescriptionElement::findChild (getResourcesSection (), name, kAnimationCode));
	String bitmapName;
	if (element && getAnimationBitmap (element, bitmapName))
	{
		UIDescriptionElement* bitmapElement = findBitmapElement (bitmapName.text8 ());
		UBitmap* image = bitmapElement ? loadBitmapImage (bitmapElement, true) : nullptr;
		// The cast below is valid only for film strips. An image of another kind, a failed load or
		// a missing bitmap name falls through to the named bitmap animation.
		if (image && image->isKindOf (UFilmStrip::classID ()))
		{
			auto* animation = new UFilmStripAnimation (target, static_cast<UFilmStrip*> (image));
			animation->setRepeat (static_cast<uint16> (element->mode));
			animation->setMode (static_cast<uint16> (element->mode));
			return animation;
		}
	}
	return createBitmapAnimation (name, target, bitmapObject);
}

UBitmap* UIDescription::getPreviewBitmap ()
{
	// Testing the field avoids creating a header just to find no preview in it.
	if (!root->header)
		return nullptr;
	UIDescriptionElement* element = findLinear (root->header, "Preview-Bitmap", kBitmapCode);
	return element ? loadBitmapImage (element, true) : nullptr;
}

bool UIDescription::detachBitmap (UBitmap* image)
{
	if (!image)
		return false;
	// Compares pointers, not names or contents, and looks only at direct children of the
	// resources. Images of bitmaps inside a collection element are not found.
	UIDescriptionElement* resources = getResourcesSection ();
	for (int32 i = 0; i < resources->countChildren (); i++)
	{
		UIDescriptionElement* child = resources->getChild (i);
		if (isBitmapKind (child) && static_cast<UIBitmapElement*> (child)->getImage () == image)
		{
			static_cast<UIBitmapElement*> (child)->takeImage ();
			return true;
		}
	}
	return false;
}

void UIDescription::preloadResources ()
{
	UIDescriptionElement* resources = getResourcesSection ();
	// Temporary images are collected first and dropped after the loop, because a later strip,
	// section, collection or font may be made from one. Dropping it at once would make that
	// element load it again.
	std::vector<UIBitmapElement*> temporary;
	for (int32 i = 0; i < resources->countChildren (); i++)
	{
		UIDescriptionElement* child = resources->getChild (i);
		if (isBitmapKind (child))
		{
			loadBitmapImage (child, true);
			if (child->isTemporary ())
				temporary.push_back (static_cast<UIBitmapElement*> (child));
		}
		else if (child->getCode () == kBitmapCollectionCode)
			getBitmapCollection (child->getName ().text8 ());
		else if (child->getCode () == 14)
			loadCursor (static_cast<UICursorElement*> (child), fileSystem);
		else if (child->getCode () == kBitmapFontCode)
			getBitmapFont (child->getName ().text8 ());
	}
	// Only the element's own reference goes, so an object that holds its own keeps the image
	// alive. A later request for the bitmap loads it anew.
	for (UIBitmapElement* element : temporary)
		element->setImage (nullptr);
	// The preview bitmap is a child of the header, so the loop over the resources does not reach
	// it.
	if (root->header)
		getPreviewBitmap ();
}
