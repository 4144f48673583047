/*
 * Holds a view description as one element tree and finds things in it by name. Look-ups start from
 * a section, a direct child of the root that is located by its code, made if missing and cached in
 * a field of the root. Within a section the search is linear, except for templates, which are
 * bisected while the sorted option is on. Merging moves the children of one tree's sections into
 * another's, and writing walks the root's children. The options word and the translation buffer
 * are shared by all descriptions of the process.
 */
#include "gui/skin/uidescription.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "base/xmlwriter.h"
#include "gui/skin/uidescriptionxmlhandler.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "collect/cmarray.h"
#include "storage/ffilesystem.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"
#include "base/fstream.h"

#include <vector>
#include "gui/utranslator.h"

// The default 0x1D is 0x01 + 0x04 + 0x08 + 0x10, so only kKeepComments is off. Insertion and
// look-up each read kSortedSections at the moment of the call: set it before sections are filled,
// or findTemplate will bisect a list that is not in name order.
uint32 UIDescription::options = UIDescription::kDefaultOptions;

MetaClass UIDescription::metaClass ("UIDescription", &createFObject<UIDescription>, nullptr, &CmObject::metaClass);

namespace {

enum SectionCodes : int32
{
	kHeader = 3,
	kResources = 6,
	kScheme = 21,
	kTemplates = 33,
	kScripts = 27,
	kDefinitions = 29,
	kInfo = 4,
	kScript = 28,
	kDefine = 30,
	kInclude = 5,
	kBitmap = 8,
	kColor = 22,
	kTranslationsCode = 26
};

// A file path from an element's UTF-8 text. A native path, which the native
// file system needs and the others take as a plain path.
FPath* newPath (const String& text)
{
	// makeWide converts in place, so it works on a copy and the element keeps its UTF-8 text. The
	// caller owns the new path.
	String wide (text);
	wide.makeWide (65001);
	return new FNPath (wide.text16 (), FPath::kFile);
}

} // namespace

// The base path is created even when empty because getBasePath dereferences it without a test.
UIDescription::UIDescription () : root (new UISkinElement (this)), basePath (new FPath)
{
}

UIDescription::~UIDescription ()
{
	delete root;
	if (fileSystem)
		fileSystem->release ();
	basePath->release ();
}

void UIDescription::setFileSystem (FFileSystem* newFileSystem, const FPath* newBasePath)
{
	// The new reference is taken before the old one is dropped, so passing the file system already
	// in use cannot free it in between.
	if (newFileSystem)
		newFileSystem->addRef ();
	if (fileSystem)
		fileSystem->release ();
	fileSystem = newFileSystem;
	basePath->release ();
	basePath = newBasePath ? new FPath (*newBasePath) : new FPath;
}

void UIDescription::loadTranslations ()
{
	FTranslationTable* table = FTranslationTable::instance ();
	if (!fileSystem || !table)
		return;
	CmArray paths;
	// The list owns the paths that collectTranslations creates, so every return from here on frees
	// them.
	paths.ownership = 1;
	collectTranslations (paths);
	for (int32 i = 0; i < paths.getCount (); i++)
	{
		auto* path = static_cast<FPath*> (paths.at (i));
		int64 size = fileSystem->getFileSize (path);
		// A larger size would not fit the int32 that read takes; at zero or below there is nothing
		// to load.
		if (size <= 0 || size > 0x7FFFFFFF)
			continue;
		FStream* stream = fileSystem->openStream (path, kOpenRead, nullptr);
		if (!stream)
			continue;
		std::vector<char8> bytes (static_cast<size_t> (size));
		int32 count = 0;
		stream->read (bytes.data (), static_cast<int32> (size), &count);
		// Only the bytes actually read are handed over, so a short read does not pass the zeroed
		// rest of the buffer as text.
		if (count > 0)
			table->loadMemory (bytes.data (), count, false);
		fileSystem->closeStream (stream);
	}
}

UIDescriptionElement* UIDescription::getRoot ()
{
	return root;
}

// The cache is a reference to one of the root's fields, so the result of the search is stored
// there for the next call.
UIDescriptionElement* UIDescription::getSection (UIDescriptionElement*& cache, int32 code)
{
	if (cache)
		return cache;
	UIDescriptionElement::ElementList& childList = root->getChildren ();
	for (int32 childIndex = 0; childIndex < childList.getCount (); childIndex++)
	{
		UIDescriptionElement* child = childList.at (childIndex);
		if (child->getCode () == code)
		{
			cache = child;
			return cache;
		}
	}
	// Asking for a section can therefore change the tree. Queries that must not do so test the
	// root's field instead of calling the getter.
	UIDescriptionElement* section = UIDescriptionElement::createElement (code);
	root->addChild (section);
	cache = section;
	return cache;
}

UIDescriptionElement* UIDescription::getHeaderSection ()
{
	return getSection (root->header, kHeader);
}

UIDescriptionElement* UIDescription::getResourcesSection ()
{
	return getSection (root->resources, kResources);
}

UIDescriptionElement* UIDescription::getSchemeSection ()
{
	return getSection (root->scheme, kScheme);
}

UIDescriptionElement* UIDescription::getTemplatesSection ()
{
	return getSection (root->templates, kTemplates);
}

UIDescriptionElement* UIDescription::getScriptsSection ()
{
	return getSection (root->scripts, kScripts);
}

UIDescriptionElement* UIDescription::getDefinitionsSection ()
{
	return getSection (root->definitions, kDefinitions);
}

bool UIDescription::hasSchemeContent ()
{
	return root->scheme && root->scheme->countChildren () > 0;
}

void UIDescription::addToSection (UIDescriptionElement* section, UIDescriptionElement* element)
{
	if (options & kSortedSections)
		section->insertChild (UIDescriptionElement::getSortedIndex (section->getChildren (), element), element);
	else
		section->addChild (element);
}

void UIDescription::insertChildAt (UIDescriptionElement* element, UIDescriptionElement* child, int32 index)
{
	// With three children, index -2 becomes 0 and index 9 becomes 3, which appends.
	if (index < 0)
		index = 0;
	if (index > element->countChildren ())
		index = element->countChildren ();
	element->insertChild (index, child);
}

UIDescriptionElement* UIDescription::findLinear (UIDescriptionElement* section, const char8* name, int32 kind)
{
	return UIDescriptionElement::findElement (section, name, kind, false);
}

UIDescriptionElement* UIDescription::findTemplate (const char8* name)
{
	UIDescriptionElement* section = getTemplatesSection ();
	UIDescriptionElement* element = nullptr;
	if (options & kSortedSections)
	{
		// If equal names sit at 4, 5 and 6 and bisection hits 6, the loop below steps to 5 and 4
		// and stops at 3, leaving the element at 4.
		element = UIDescriptionElement::findSorted (section->getChildren (), name, 0);
		// Bisection may land on any of several equal names; the oldest counts.
		for (int32 i = element ? section->indexOfChild (element) - 1 : -1;
		     i >= 0 && section->getChild (i)->getName () == name; i--)
			element = section->getChild (i);
	}
	else
		element = findLinear (section, name, 0);
	// The name search is not limited to templates, so an element of another kind that comes first
	// under this name hides a template behind it.
	if (!element || element->getCode () != UIViewElement::kTemplateCode)
		return nullptr;
	return element;
}

UIDescriptionElement* UIDescription::getDefine (const char8* name)
{
	return findLinear (getDefinitionsSection (), name, kDefine);
}

UIDescriptionElement* UIDescription::findScript (const char8* name)
{
	return findLinear (getScriptsSection (), name, kScript);
}

UIDescriptionElement* UIDescription::findInfo (const char8* name)
{
	if (!root->header)
		return nullptr;
	return findLinear (root->header, name, kInfo);
}

bool UIDescription::getInfo (const char8* name, String& value)
{
	// The bitmap search below uses the header directly, so it needs this test as well as the one
	// in findInfo. On false the caller's value is left untouched.
	if (!root->header)
		return false;
	if (auto* info = static_cast<UIInfoElement*> (findInfo (name)))
	{
		value.assign (info->value);
		return true;
	}
	if (auto* bitmap = static_cast<UIBitmapElement*> (findLinear (root->header, name, kBitmap)))
	{
		value.assign (bitmap->path);
		return true;
	}
	return false;
}

bool UIDescription::setInfo (const char8* name, const char8* value, bool create)
{
	auto* info = static_cast<UIInfoElement*> (findInfo (name));
	if (!info)
	{
		// Leaving here before getHeaderSection keeps a refused call from creating a header.
		if (!create)
			return false;
		info = new UIInfoElement;
		info->setName (name);
		getHeaderSection ()->addChild (info);
	}
	info->value.assign (value);
	return true;
}

bool UIDescription::getColor (const char8* name, UColor& color)
{
	// Going through getSchemeSection means that even a failed look-up leaves a scheme section
	// behind; hasSchemeContent still answers false for an empty one.
	auto* element = static_cast<UIColorElement*> (findLinear (getSchemeSection (), name, kColor));
	if (!element)
		return false;
	color = element->color;
	return true;
}

void UIDescription::setColor (const char8* name, const UColor& color)
{
	auto* element = static_cast<UIColorElement*> (findLinear (getSchemeSection (), name, kColor));
	if (!element)
	{
		element = new UIColorElement;
		element->setName (name);
		getSchemeSection ()->addChild (element);
	}
	element->color = color;
}

int32 UIDescription::collectIncludes (CmArray& paths)
{
	if (!root->header)
		return 0;
	for (int32 i = 0; i < root->header->countChildren (); i++)
	{
		UIDescriptionElement* child = root->header->getChild (i);
		if (child->getCode () != kInclude || child->getName ().isEmpty ())
			continue;
		const String& condition = static_cast<UIIncludeElement*> (child)->condition;
		// An include is skipped only when it has a condition, a builder exists and that builder
		// rejects it.
		if (!condition.isEmpty () && UIWizard::instance
		    && !UIWizard::instance->evaluateCondition (condition.text8 (), nullptr))
			continue;
		paths.add (newPath (child->getName ()));
	}
	// Paths already in the list count too: a list that arrives with two and gains one answers 3.
	return paths.getCount ();
}

int32 UIDescription::collectTranslations (CmArray& paths)
{
	if (!root->header)
		return 0;
	for (int32 i = 0; i < root->header->countChildren (); i++)
	{
		UIDescriptionElement* child = root->header->getChild (i);
		if (child->getCode () == kTranslationsCode && !child->getName ().isEmpty ())
			paths.add (newPath (child->getName ()));
	}
	return paths.getCount ();
}

void UIDescription::resolveTemplates ()
{
	UIDescriptionElement::ElementList& childList = getTemplatesSection ()->getChildren ();
	for (int32 childIndex = 0; childIndex < childList.getCount (); childIndex++)
	{
		UIDescriptionElement* child = childList.at (childIndex);
		if (child->getCode () == UIViewElement::kTemplateCode)
			child->resolve ();
	}
}

// Consumes the caller's reference to the other description, which must not be used afterwards.
void UIDescription::merge (UIDescription* other)
{
	if (!other)
		return;
	// Source and target would be the same lists, growing while they are walked. The reference is
	// still given up, as on the normal path.
	if (other == this)
	{
		other->release ();
		return;
	}
	struct Move
	{
		UIDescriptionElement* from;
		UIDescriptionElement* to;
		bool sorted;
	};
	// The getters create missing sections on both sides, so each move has two valid ends. Only the
	// children move; the section elements and the root's cached fields stay.
	const Move moves[] = {
		{other->getHeaderSection (), getHeaderSection (), false},
		{other->getTemplatesSection (), getTemplatesSection (), true},
		{other->getResourcesSection (), getResourcesSection (), true},
		{other->getSchemeSection (), getSchemeSection (), false},
		{other->getDefinitionsSection (), getDefinitionsSection (), false}};
	for (const Move& move : moves)
	{
		UIDescriptionElement::ElementList& list = move.from->getChildren ();
		UIDescriptionElement::ElementList& childList = list;
		for (int32 childIndex = 0; childIndex < childList.getCount (); childIndex++)
		{
			UIDescriptionElement* child = childList.at (childIndex);
			if (move.sorted)
				addToSection (move.to, child);
			else
				move.to->addChild (child);
		}
		// The elements now belong here.
		list.removeAll ();
	}
	other->release ();
}

bool UIDescription::write (FStream* stream)
{
	FXmlWriter writer (stream);
	UIDescriptionElement::ElementList& childList = root->getChildren ();
	for (int32 childIndex = 0; childIndex < childList.getCount (); childIndex++)
	{
		UIDescriptionElement* child = childList.at (childIndex);
		if (child->getCode () == kTemplates)
		{
			for (int32 i = 0; i < child->countChildren (); i++)
				UIDescriptionXmlHandler::writeElement (writer, child->getChild (i));
		}
		else
			UIDescriptionXmlHandler::writeElement (writer, child);
	}
	return true;
}

const char16* UIDescription::translate (const char8* text)
{
	if (!text)
		return nullptr;

	// One buffer serves every call, so a caller that needs two texts at once must copy the first
	// result before asking for the second.
	static String buffer;
	buffer.assign (text);
	buffer.makeWide (65001);  // description texts are UTF-8
	if (options & kTranslate)
		return FTranslationTable::lookup (buffer.text16 ());
	return buffer.text16 ();
}
