/*
 * Makes run-time objects from the elements of a view description and writes a scheme back into
 * elements. The getters find an element by name, then either build a new object for each call
 * (custom settings, tag lists, window composers) or keep the object on the element for later calls
 * (cursors, compiled scripts). Cursor and preset files are read through the description's file
 * system, and without one nothing is loaded.
 */
#include "gui/skin/uidescriptionresources.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "gui/app/ucursor.h"
#include "gui/dialogs/uwindowcomposerdescription.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ugeometry.h"
#include "gui/draw/uscheme.h"
#include "gui/script/uiscript.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/utaglist.h"
#include "gui/views/ucustomviewsettings.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpreset.h"
#include "storage/fpresetpool.h"

#include <vector>

namespace {

// Element codes tested before the static casts below, so a wrong number here would cast an element
// to the wrong type. The XML handler uses the same numbers for these kinds.
enum Codes : int32
{
	kCursor = 14,
	kPreset = 20,
	kColor = 22,
	kSize = 23,
	kCustomSettings = 31,
	kCustomItem = 32,
	kFont = 37,
	kWindowComposer = 102,
	kTagList = 106,
	kTagItem = 107
};

// A file path from an element's UTF-8 text, relative to the description.
FPath* newPath (const String& text)
{
	// 65001 is the UTF-8 code page. The path returned is new, and the caller releases it.
	String wide (text);
	wide.makeWide (65001);
	return new FNPath (wide.text16 (), FPath::kFile);
}

// Element texts are UTF-8 unless already wide (translated titles).
String wideText (const String& text)
{
	String wide (text);
	wide.makeWide (65001);
	return wide;
}

// The first element of the name and kind among a section's children, by
// bisection with the sorted-sections option: of several equal names the
// oldest counts, as in a linear search.
UIDescriptionElement* findInSection (UIDescriptionElement* section, const char8* name, int32 kind)
{
	if (!(UIDescription::options & UIDescription::kSortedSections))
		return UIDescriptionElement::findElement (section, name, kind, false);
	UIDescriptionElement* found = UIDescriptionElement::findSorted (section->getChildren (), name, kind);
	// Bisection may land on any of several equal names, so the walk goes back to the oldest. With
	// equal names at 4, 5 and 6 and a hit on 6, it tests 5 and 4 and stops at 3. A neighbour of
	// the same name but another kind is passed over without ending the walk. When nothing was
	// found, i starts at -1 and the loop does not run.
	for (int32 i = found ? section->indexOfChild (found) - 1 : -1;
	     i >= 0 && section->getChild (i)->getName () == name; i--)
		if (section->getChild (i)->isKindOf (kind))
			found = section->getChild (i);
	return found;
}


} // namespace

//------------------------------------------------------------------------------
// Element run-time objects
//------------------------------------------------------------------------------
UICursorElement::~UICursorElement ()
{
	// The element holds one reference; getCursor hands out the same pointer without adding
	// another.
	if (cursor)
		cursor->release ();
}

bool loadCursor (UICursorElement* element, FFileSystem* fileSystem)
{
	if (!element)
		return false;
	if (!element->cursor && fileSystem)
	{
		FPath* path = newPath (element->path);
		if (FStream* stream = fileSystem->openStream (path, kOpenRead, nullptr))
		{
			stream->setFileType (path->getFileType ());
			UCursor* cursor = UCursor::loadCursorFile (stream);
			// The cursor loader may have read from the stream already, so the image attempt starts
			// only after a successful rewind.
			if (!cursor && stream->seek (0, FStreamer::kSeekSet) == 0)
			{
				auto* bitmap = new UBitmap (stream);
				if (bitmap->isValid ())
					cursor = UCursor::createFromBitmap (bitmap, UPoint (element->hotspotX, element->hotspotY));
				bitmap->release ();
			}
			element->cursor = cursor;
			fileSystem->closeStream (stream);
		}
		path->release ();
	}
	return element->cursor != nullptr;
}

UCustomViewSettings* createCustomSettings (UICustomSettingsElement* element)
{
	if (!element)
		return nullptr;
	String name = wideText (element->getName ());
	String title = wideText (element->title);
	auto* settings = new UCustomViewSettings (name.text16 (), title.text16 ());
	settings->setStyle (static_cast<uint16> (element->style));
	for (int32 i = 0; i < element->countChildren (); i++)
	{
		UIDescriptionElement* child = element->getChild (i);
		if (child->getCode () != kCustomItem)
			continue;
		auto* itemElement = static_cast<UICustomItemElement*> (child);
		String itemTitle = wideText (itemElement->title);
		auto* item = new UCustomSettingsItem (itemElement->getName ().text8 (), itemTitle.text16 (),
		                                      itemElement->condition.text8 (),
		                                      static_cast<uint16> (itemElement->style));
		// An empty controller or family is not assigned, so the item keeps what it was constructed
		// with.
		if (!itemElement->controller.isEmpty ())
			item->controller.assign (itemElement->controller);
		if (!itemElement->family.isEmpty ())
			item->family.assign (itemElement->family);
		int64 group = 0;
		// Text that does not parse gives group 0, whatever the failed parse left behind. A parsed
		// value is cut to its low 16 bits: 65537 becomes 1.
		if (!ConstString::parseInt64Narrow (itemElement->group.text8 (), group, true))
			group = 0;
		item->group = static_cast<uint16> (static_cast<uint64> (group));
		item->alternative.assign (itemElement->alternative);
		if (itemElement->style & UCustomSettingsItem::kVariant)
			settings->addVariant (item);
		else
			settings->addItem (item);
	}
	settings->initialize ();
	return settings;
}

//------------------------------------------------------------------------------
// UIDescription
//------------------------------------------------------------------------------
UCustomViewSettings* UIDescription::getCustomSettings (const char8* name)
{
	auto* element = static_cast<UICustomSettingsElement*> (findLinear (getResourcesSection (), name, kCustomSettings));
	return element ? createCustomSettings (element) : nullptr;
}

UTagList* UIDescription::getTagList (const char8* name)
{
	UIDescriptionElement* element = findLinear (getResourcesSection (), name, kTagList);
	return element ? createTagList (element) : nullptr;
}

UTagList* UIDescription::createTagList (UIDescriptionElement* tagListElement)
{
	if (!tagListElement)
		return nullptr;
	// Made at the first tag item, so an element without any gives null, not an empty list. Callers
	// of getTagList get null for that case as well as for an unknown name.
	UTagList* list = nullptr;
	for (int32 i = 0; i < tagListElement->countChildren (); i++)
	{
		UIDescriptionElement* child = tagListElement->getChild (i);
		if (child->getCode () != kTagItem)
			continue;
		if (!list)
			list = new UTagList;
		String title = wideText (static_cast<UITagItemElement*> (child)->title);
		list->addTag (child->getName ().text8 (), title.text16 (), child->getData ().text8 ());
	}
	return list;
}

UWindowComposerDescription* UIDescription::getWindowComposer (const char8* name)
{
	UIDescriptionElement* element = findLinear (getResourcesSection (), name, kWindowComposer);
	return element ? new UWindowComposerDescription (element) : nullptr;
}

UCursor* UIDescription::getCursor (const char8* name)
{
	auto* element = static_cast<UICursorElement*> (findInSection (getResourcesSection (), name, kCursor));
	// Only a name without an element falls back to UCursor's own lookup. An element whose file
	// does not load gives null.
	if (!element)
		return UCursor::getCursor (name);
	loadCursor (element, fileSystem);
	return element->cursor;
}

void UIDescription::registerCursors ()
{
	if (!fileSystem)
		return;
	std::vector<UICursorElement*> cursors;
	auto gather = [&cursors] (UIDescriptionElement* section) {
		for (int32 i = 0; i < section->countChildren (); i++)
			if (section->getChild (i)->getCode () == kCursor)
				cursors.push_back (static_cast<UICursorElement*> (section->getChild (i)));
	};
	// Scheme cursors are gathered first, so they are also registered before those of the resources
	// section.
	if (hasSchemeContent ())
		gather (getSchemeSection ());
	gather (getResourcesSection ());
	for (UICursorElement* element : cursors)
		if (loadCursor (element, fileSystem))
			UCursor::registerCursor (element->cursor, element->getName ().text8 ());
}

void UIDescription::loadPresets ()
{
	if (!fileSystem)
		return;
	UIDescriptionElement* resources = getResourcesSection ();
	for (int32 i = 0; i < resources->countChildren (); i++)
	{
		if (resources->getChild (i)->getCode () != kPreset)
			continue;
		auto* element = static_cast<UIPresetElement*> (resources->getChild (i));
		FPath* path = newPath (element->path);
		FStream* stream = fileSystem->openStream (path, kOpenRead, nullptr);
		// Released before the test, so that the continue for a file that does not open leaves no
		// path behind.
		path->release ();
		if (!stream)
			continue;
		// The element's data names both the root and the pool's list: data "Color" has the reader
		// asked for "ColorPreset" and the pool for "Color".
		String rootName (element->getData ());
		rootName.append ("Preset");
		auto* tree = new FAttributes;
		{
			// The inner scope ends the context before the stream it reads from is closed.
			FAttrXmlContext context (stream, false);
			if (context.read (rootName.text8 (), tree))
			{
				if (CmObject* object = tree->getObject ("Preset", "CmObject"))
				{
					FPresetPool* pool = FPresetPool::instance ();
					FPresetList* list = pool ? pool->getPresetList (element->getData (), 0, nullptr) : nullptr;
					// The list takes over the object's reference, also when it fails.
					if (list)
						list->addPreset (object, wideText (element->getName ()),
						                 (element->flags & UIPresetElement::kTemporary) == 0, -1);
					else
						object->release ();
				}
			}
		}
		tree->release ();
		fileSystem->closeStream (stream);
	}
}

// Replaces the colours, sizes and fonts of the scheme section with those of the scheme. Null
// stands for the main scheme; when there is none either, the section stays as it is. Each kind is
// deleted just before it is rebuilt, so a second call does not leave the old entries beside the
// new ones.
void UIDescription::storeScheme (UScheme* scheme)
{
	if (!scheme)
		scheme = UScheme::getMainScheme ();
	if (!scheme)
		return;
	UIDescriptionElement* section = getSchemeSection ();

	section->deleteChildrenOfKind (kColor);
	for (int32 i = 0; i < UScheme::kNumColors; i++)
	{
		auto* color = new UIColorElement;
		color->setName (UScheme::getColorName (i));
		color->color = scheme->getStandardColor (i);
		section->addChild (color);
	}

	section->deleteChildrenOfKind (kSize);
	for (int32 i = 0; i < UScheme::kNumMetrics; i++)
	{
		auto* size = new UISizeElement;
		size->setName (UScheme::getMetricName (i));
		size->value = scheme->getMetric (i);
		section->addChild (size);
	}

	section->deleteChildrenOfKind (kFont);
	for (int32 i = 0; i < UScheme::kNumFonts; i++)
	{
		const UFont& font = scheme->getFont (i);
		auto* element = new UIFontElement;
		element->setName (UScheme::getFontName (i));
		// Stored as UTF-8, the form from which fontFromInstalledFace converts the face back to
		// wide text.
		String face (font.getName ());
		face.makeNarrow (65001);
		element->face.assign (face);
		element->size = font.getSize ();
		element->style = static_cast<uint16> (font.getStyle ());
		element->mode = font.getOptions ();
		UIDescriptionElement::formatColor (element->color, font.getColor ());
		section->addChild (element);
	}
}

//------------------------------------------------------------------------------
// Scripts
//------------------------------------------------------------------------------
UIScriptElement::~UIScriptElement ()
{
	if (compiledScript)
		compiledScript->release ();
}

// Takes over the caller's reference without adding one, which is why getScript does not release
// the UIScript it makes. Null just drops the script held.
void UIScriptElement::setCompiledScript (UIScript* script)
{
	if (compiledScript)
		compiledScript->release ();
	compiledScript = script;
}

UIScript* UIDescription::getScript (const char8* name)
{
	auto* element = static_cast<UIScriptElement*> (findScript (name));
	if (!element)
		return nullptr;
	UIScriptContext* context = UIScriptContext::instance ();
	// A successful compile is kept on the element and served to later calls. A failed one stores
	// nothing, so the next call compiles again. Without a context only a script compiled earlier
	// can be returned.
	if (!element->getCompiledScript () && context)
	{
		String sourceName;
		sourceName.assign (basePath->getName ());
		// Narrowed to UTF-8 before the script's name is joined on: file "main.xml" and script
		// "onLoad" give "main.xml@onLoad".
		sourceName.makeNarrow (65001);
		sourceName.append ("@");
		sourceName.append (name ? name : "");
		ScriptSourceInfo info;
		info.sourceName = sourceName.text8 ();
		if (ScriptHandle handle = context->compile (element->getText (), -1, &info))
			element->setCompiledScript (new UIScript (handle));
	}
	return element->getCompiledScript ();
}

void UIDescription::runOnLoad ()
{
	if (!UIScriptContext::instance ())
		return;
	// The script is compiled here if it was not before. A description without an "onLoad" script,
	// or with one that does not compile, runs nothing.
	if (UIScript* script = getScript ("onLoad"))
		script->runOnView (nullptr);
}
