/*
 * Builds and searches a tree of named elements in which each parent owns its children and each
 * child keeps a plain link back up. Questions about a place in the tree climb the parent links,
 * while searches, view collection and property lookups walk the child lists. Name lookup either
 * scans a list or bisects it, depending on a global option, and bisecting needs the list kept in
 * name order by inserting at the position getSortedIndex gives. Property lookups share one
 * counting walk over the children, and the typed getters convert the text it finds. The base
 * versions of the virtual operations describe a generic element of code 0, which concrete kinds
 * override.
 */
#include "gui/skin/uidescriptionelement.h"

#include "base/fstream.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"

#include <cstring>

namespace {

constexpr int32 kPropertyCode = UIPropertyElement::kElementCode;

// Order is strcmp's, by byte value and case-sensitive, so "Z" sorts before "a". A null b counts as
// the empty text. Sorted insertion and bisection both rely on this one order.
int32 compareNames (const String& a, const char8* b)
{
	return std::strcmp (a.text8 (), b ? b : "");
}

bool hasName (UIDescriptionElement* element, const char8* name)
{
	return compareNames (element->getName (), name) == 0;
}

bool containsWord (const char8* text, const char8* word, bool ignoreCase)
{
	if (!ignoreCase)
		return std::strstr (text, word) != nullptr;
	return ConstString (text).findNext (0, ConstString (word), -1, kCaseInsensitive) >= 0;
}

} // namespace

UIDescriptionElement::UIDescriptionElement (const char8* name)
: parent (nullptr), children (0, 10), name (name ? name : "")
{}

// A child's destructor does not take it out of its parent's list, so a child must be removed from
// the list before it is deleted on its own; otherwise this loop would delete it a second time.
UIDescriptionElement::~UIDescriptionElement ()
{
	for (int32 i = 0; i < children.getCount (); i++)
		delete children.at (i);
	children.removeAll ();
}

void UIDescriptionElement::readAttributes (CmArray* attributes)
{
	name.assign (getAttribute (attributes, "name"));
	data.assign (getAttribute (attributes, "data"));
}

void UIDescriptionElement::writeAttributes (CmArray* attributes)
{
	setAttribute (attributes, "name", name.text8 ());
	setAttribute (attributes, "data", data.text8 ());
}

// Results of the children are ignored: one that fails neither stops its siblings nor changes the
// true returned here.
bool UIDescriptionElement::resolve ()
{
	for (int32 i = 0; i < children.getCount (); i++)
		children.at (i)->resolve ();
	return true;
}

bool UIDescriptionElement::isValid ()
{
	return true;
}

void UIDescriptionElement::setText (const char8*) {}

const char8* UIDescriptionElement::getText ()
{
	return nullptr;
}

// Climbs one parent at a time through the virtual call, so the answer comes from the nearest
// ancestor that overrides this method, and is null when the climb ends at a root that does not.
UIDescription* UIDescriptionElement::getDescription ()
{
	return parent ? parent->getDescription () : nullptr;
}

// Reads in the order save writes, so both must change together. Children are not part of this
// record.
bool UIDescriptionElement::load (FStream& stream)
{
	return readString (stream, name) && readString (stream, data);
}

bool UIDescriptionElement::save (FStream& stream)
{
	return writeString (stream, name) && writeString (stream, data);
}

UIDescriptionElement* UIDescriptionElement::newInstance ()
{
	return new UIDescriptionElement;
}

int32 UIDescriptionElement::getCode ()
{
	return 0;
}

bool UIDescriptionElement::isKindOf (int32 code)
{
	return code == 0;
}

const char8* UIDescriptionElement::getTagName ()
{
	return getElementName (getCode ());
}

// --- Tree

void UIDescriptionElement::addChild (UIDescriptionElement* child)
{
	// Only the new link is set; a former parent's list is left alone. Remove the child there
	// first, or two lists would own it and both would delete it.
	child->parent = this;
	children.insertAt (children.getCount (), child);
}

void UIDescriptionElement::insertChild (int32 index, UIDescriptionElement* child)
{
	child->parent = this;
	children.insertAt (index, child);
}

bool UIDescriptionElement::removeChild (UIDescriptionElement* child)
{
	int32 index = indexOfChild (child);
	return index >= 0 && children.removeAt (index);
}

int32 UIDescriptionElement::indexOfChild (UIDescriptionElement* child)
{
	for (int32 i = 0; i < children.getCount (); i++)
		if (children.at (i) == child)
			return i;
	return -1;
}

// Matches the exact code, not derived kinds. The pointers are not handed back, so the caller must
// already hold them to be able to free the elements later.
int32 UIDescriptionElement::removeChildrenOfKind (int32 code)
{
	int32 removed = 0;
	// Runs backwards because a removal shifts the later entries down; going forwards would skip
	// the entry that moves into the freed place.
	for (int32 i = children.getCount () - 1; i >= 0; i--)
	{
		if (children.at (i)->getCode () == code)
		{
			children.removeAt (i);
			removed++;
		}
	}
	return removed;
}

void UIDescriptionElement::deleteChildrenOfKind (int32 code)
{
	for (int32 i = children.getCount () - 1; i >= 0; i--)
	{
		UIDescriptionElement* child = children.at (i);
		if (child->getCode () == code)
		{
			// Taken out of the list before the delete, so the list never holds a dangling pointer
			// while the child's destructor runs.
			children.removeAt (i);
			delete child;
		}
	}
}

UIDescriptionElement* UIDescriptionElement::getChild (int32 index)
{
	if (index < 0 || index >= children.getCount ())
		return nullptr;
	return children.at (index);
}

UIDescriptionElement* UIDescriptionElement::getRoot ()
{
	UIDescriptionElement* element = this;
	while (element->parent)
		element = element->parent;
	return element;
}

bool UIDescriptionElement::isAncestorOf (UIDescriptionElement* other)
{
	// Starts at the parent of other, so an element is not its own ancestor; a null other gives
	// false.
	for (UIDescriptionElement* e = other ? other->parent : nullptr; e; e = e->parent)
		if (e == this)
			return true;
	return false;
}

UIDescriptionElement* UIDescriptionElement::findAncestorOfKind (int32 code)
{
	for (UIDescriptionElement* e = parent; e; e = e->parent)
		if (e->getCode () == code)
			return e;
	return nullptr;
}

bool UIDescriptionElement::collectViews (ElementList& list)
{
	bool found = false;
	for (int32 i = 0; i < children.getCount (); i++)
	{
		UIDescriptionElement* child = children.at (i);
		if (!child)
			continue;
		// A view is taken without looking below it. With a non-view holding view A, and A holding
		// view B, the list receives A and not B.
		if (child->isKindOf (45))
		{
			list.insertAt (list.getCount (), child);
			found = true;
		}
		else if (child->collectViews (list))
			found = true;
	}
	return found;
}

bool UIDescriptionElement::collectChildrenOfKind (ElementList& list, UIDescriptionElement* parent, int32 kind)
{
	if (parent)
	{
		for (int32 i = 0; i < parent->children.getCount (); i++)
		{
			UIDescriptionElement* child = parent->children.at (i);
			if (child->isKindOf (kind))
				list.insertAt (list.getCount (), child);
		}
	}
	// Judges the whole list, so entries present before the call also give true; pass an empty list
	// to learn whether this parent has such children.
	return list.getCount () > 0;
}

// --- Search by name

UIDescriptionElement* UIDescriptionElement::findChild (UIDescriptionElement* parent, const char8* name, int32 kind)
{
	// The option is global, not per parent. While it is set, the children must already be in name
	// order, which addChild does not ensure because it always appends.
	if (UIDescription::options & UIDescription::kSortedSections)
		return parent ? findSorted (parent->children, name, kind) : nullptr;
	return findElement (parent, name, kind, false);
}

UIDescriptionElement* UIDescriptionElement::findElement (UIDescriptionElement* parent, const char8* name,
                                                         int32 kind, bool deep)
{
	if (!parent)
		return nullptr;
	for (int32 i = 0; i < parent->children.getCount (); i++)
	{
		UIDescriptionElement* child = parent->children.at (i);
		if ((kind == 0 || child->isKindOf (kind)) && hasName (child, name))
			return child;
		// The whole subtree of a child is searched before its next sibling, so a deep match under
		// the first child wins over a direct second child of the same name.
		if (deep)
		{
			if (UIDescriptionElement* found = findElement (child, name, kind, true))
				return found;
		}
	}
	return nullptr;
}

// Needs the order of compareNames. Renaming an element with setName does not move it in the list,
// so it has to be taken out and inserted again to stay findable.
UIDescriptionElement* UIDescriptionElement::findSorted (ElementList& list, const char8* name, int32 kind)
{
	int32 count = list.getCount ();
	if (count == 0)
		return nullptr;

	if (count < 3)
	{
		for (int32 i = 0; i < count; i++)
			if (hasName (list.at (i), name) && list.at (i)->isKindOf (kind))
				return list.at (i);
		return nullptr;
	}

	int32 low = 0;
	int32 high = count - 1;
	while (low <= high)
	{
		int32 middle = (low + high) / 2;
		int32 order = compareNames (list.at (middle)->getName (), name);
		if (order < 0)
			low = middle + 1;
		else if (order > 0)
			high = middle - 1;
		else
		{
			// Entries of one name but different kinds stand side by side.
			if (list.at (middle)->isKindOf (kind))
				return list.at (middle);
			// A hit on the name may be of the wrong kind, so the run of equal names is scanned to
			// both sides. For a, b, b, c, d and "b", the bisection lands on index 2; if its kind
			// does not fit, index 1 is tried, then index 3 ends the scan.
			for (int32 i = middle - 1; i >= 0 && hasName (list.at (i), name); i--)
				if (list.at (i)->isKindOf (kind))
					return list.at (i);
			for (int32 i = middle + 1; i < count && hasName (list.at (i), name); i++)
				if (list.at (i)->isKindOf (kind))
					return list.at (i);
			return nullptr;
		}
	}
	return nullptr;
}

int32 UIDescriptionElement::getSortedIndex (ElementList& list, UIDescriptionElement* element)
{
	int32 count = list.getCount ();
	if (count == 0)
		return 0;
	const char8* key = element->getName ().text8 ();
	if (compareNames (list.at (0)->getName (), key) > 0)
		return 0;
	// From here on the first name is not greater than the key and the last one is. That keeps
	// middle from falling below 0 and makes the final stepping loop stop inside the list.
	if (compareNames (list.at (count - 1)->getName (), key) <= 0)
		return count;

	// For a, c, e and key "d": middle 1 (c) is less, so low becomes 2; middle 2 (e) is greater, so
	// high becomes 1 and middle ends at 1. Stepping past c gives 2, the place before e.
	int32 low = 0;
	int32 high = count - 1;
	int32 middle = high / 2;
	while (low <= high)
	{
		int32 order = compareNames (list.at (middle)->getName (), key);
		if (order == 0)
			break;
		if (order < 0)
			low = middle + 1;
		else
			high = middle - 1;
		middle = (low + high) / 2;
	}
	// The bisection may stop one entry early: step on past every name that
	// is not greater, so equal names keep their insertion order.
	int32 position = middle;
	while (position < count && compareNames (list.at (position)->getName (), key) <= 0)
		position++;
	return position;
}

// --- Property children

UIDescriptionElement* UIDescriptionElement::getPropertyAt (int32 n)
{
	for (int32 i = 0; i < children.getCount (); i++)
	{
		UIDescriptionElement* child = children.at (i);
		// The count drops only on property children, because && skips n-- for the others. With n =
		// 1 the first property lowers n to 0 and the second is returned. A negative n finds
		// nothing.
		if (child->getCode () == kPropertyCode && n-- == 0)
			return child;
	}
	return nullptr;
}

UIDescriptionElement* UIDescriptionElement::getProperty (const char8* name, int32 n)
{
	for (int32 i = 0; i < children.getCount (); i++)
	{
		UIDescriptionElement* child = children.at (i);
		if (child->getCode () == kPropertyCode && hasName (child, name) && n-- == 0)
			return child;
	}
	return nullptr;
}

const char8* UIDescriptionElement::getPropertyName (int32 n)
{
	UIDescriptionElement* p = getPropertyAt (n);
	return p ? p->name.text8 () : nullptr;
}

const char8* UIDescriptionElement::getPropertyValueAt (int32 n)
{
	UIDescriptionElement* p = getPropertyAt (n);
	return p ? p->data.text8 () : nullptr;
}

const char16* UIDescriptionElement::getPropertyTitleAt (int32 n)
{
	// The cast relies on getPropertyAt returning only elements whose code is that of
	// UIPropertyElement; a null result stays null through it.
	auto* p = static_cast<UIPropertyElement*> (getPropertyAt (n));
	return p ? p->getTitle ().text16 () : nullptr;
}

const char8* UIDescriptionElement::getPropertyExtraAt (int32 n)
{
	auto* p = static_cast<UIPropertyElement*> (getPropertyAt (n));
	return p ? p->getExtra ().text8 () : nullptr;
}

const char8* UIDescriptionElement::getPropertyValue (const char8* name, int32 n)
{
	UIDescriptionElement* p = getProperty (name, n);
	return p ? p->data.text8 () : nullptr;
}

const char16* UIDescriptionElement::getPropertyTitle (const char8* name, int32 n)
{
	auto* p = static_cast<UIPropertyElement*> (getProperty (name, n));
	return p ? p->getTitle ().text16 () : nullptr;
}

const char8* UIDescriptionElement::getPropertyExtra (const char8* name, int32 n)
{
	auto* p = static_cast<UIPropertyElement*> (getProperty (name, n));
	return p ? p->getExtra ().text8 () : nullptr;
}

int32 UIDescriptionElement::countProperties (const char8* name)
{
	int32 count = 0;
	for (int32 i = 0; i < children.getCount (); i++)
	{
		UIDescriptionElement* child = children.at (i);
		if (child->getCode () == kPropertyCode && (!name || hasName (child, name)))
			count++;
	}
	return count;
}

// The default applies only when the property is absent. A present value without any of the words,
// such as "off" or an empty text, is false even if the default is true.
bool UIDescriptionElement::getPropertyBool (const char8* name, bool defaultValue, int32 n)
{
	const char8* value = getPropertyValue (name, n);
	if (!value)
		return defaultValue;
	// Substrings anywhere: "10" and "yesterday" are true as well.
	return containsWord (value, "1", false) || containsWord (value, "yes", true) || containsWord (value, "true", true);
}

int32 UIDescriptionElement::getPropertyInt (const char8* name, int32 defaultValue, int32 n)
{
	const char8* value = getPropertyValue (name, n);
	if (!value)
		return defaultValue;
	int64 number = 0;
	// A present value that does not parse gives 0, not the default.
	if (!ConstString::parseInt64Narrow (value, number, true))
		return 0;
	// Keeps the low 32 bits without clamping: 4294967301 becomes 5.
	return static_cast<int32> (number);
}

// Finds the word anywhere in the data and in lower case only, so data can carry several marks at
// once and isTemporary can hold for the same element.
bool UIDescriptionElement::isReference ()
{
	return !data.isEmpty () && std::strstr (data.text8 (), "reference") != nullptr;
}

bool UIDescriptionElement::isTemporary ()
{
	return !data.isEmpty () && std::strstr (data.text8 (), "temporary") != nullptr;
}
