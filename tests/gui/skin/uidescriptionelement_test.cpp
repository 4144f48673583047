/*
 * Checks the element tree behind a skin description: creating elements by code, asking for their
 * kind, owning and removing children, searching by name and kind, reading properties, and saving
 * to attributes or a stream. The helpers below build small trees from raw pointers; an element
 * belongs to its parent once added, and roots or loose elements are held by a unique_ptr or
 * deleted by hand. An ElementList only refers to elements that something else owns.
 * UIDescription::options is process-wide and decides how findChild searches, so a test that
 * changes it does so under an OptionsScope.
 */
#include "gui/skin/uidescriptionelement.h"

#include "base/fmemorystream.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"

#include "attributes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uidescriptionelement_test {

using skintest::Attributes;

namespace {

using E = UIDescriptionElement;

// An element that counts its destructions.
class CountedElement: public UIDescriptionElement
{
public:
	// In log (log) the first name is the member and the second the parameter.
	CountedElement (const char8* name, std::vector<std::string>* log) : UIDescriptionElement (name), log (log) {}
	// Runs before the base destructor, so the name can still be read and a parent is logged ahead
	// of the children destroyed with it.
	~CountedElement () override { log->push_back (name.text8 ()); }

private:
	// Not owned; the vector has to outlive every element that points to it.
	std::vector<std::string>* log;
};

// The caller owns the result until it is added to a parent. The code must have a creator, since
// createElement returns null for some codes and the name is set without a check.
E* make (int32 code, const char8* name)
{
	E* element = E::createElement (code);
	element->setName (name);
	return element;
}

// Fills the element through readAttributes, the way attributes reach it from a list. The list ends
// with this function, so the element has to keep the texts itself.
E* property (const char8* name, const char8* value, const char8* title = "", const char8* extra = "")
{
	E* element = E::createElement (41);
	Attributes list {{"name", name}, {"value", value}, {"title", title}, {"extra", extra}};
	element->readAttributes (list);
	return element;
}

std::string names (E::ElementList& list)
{
	std::string text;
	for (int32 i = 0; i < list.getCount (); i++)
		text += std::string (list.at (i)->getName ().text8 ()) + (i + 1 < list.getCount () ? " " : "");
	return text;
}

// The list must already be in name order, and the index is valid only until the list changes, so
// it is computed afresh for each insert.
void insertSorted (E::ElementList& list, E* element)
{
	list.insertAt (E::getSortedIndex (list, element), element);
}

// Restores the process-wide options word.
struct OptionsScope
{
	// Read when the scope is created, so the scope must be declared before the options are
	// changed. The destructor also runs when an ASSERT leaves the test early.
	uint32 saved = UIDescription::options;
	~OptionsScope () { UIDescription::options = saved; }
};

} // namespace

TEST (ElementTable, CodesNamesAndCreatorsAgree)
{
	EXPECT_STREQ (E::getElementName (0), "unknown");
	EXPECT_STREQ (E::getElementName (46), "template");
	EXPECT_STREQ (E::getElementName (83), "a");
	EXPECT_STREQ (E::getElementName (108), "valuedefine");
	EXPECT_EQ (E::getElementName (109), nullptr);
	EXPECT_EQ (E::getElementName (-1), nullptr);
	EXPECT_EQ (E::findElementCode ("rowcol"), 73);
	EXPECT_EQ (E::findElementCode ("RowCol"), -1);

	// Walks all codes from 0 to 108. The five without a creator must give null; each other element
	// must report its own code, count as kind 0 and as its own kind, and make a new instance of
	// the same code.
	for (int32 code = 0; code < E::kNumElementCodes; code++)
	{
		std::unique_ptr<E> element (E::createElement (code));
		bool noCreator = code == 16 || code == 18 || code == 19 || code == 24 || code == 25;
		if (noCreator)
		{
			EXPECT_EQ (element, nullptr) << code;
			continue;
		}
		ASSERT_NE (element, nullptr) << code;
		EXPECT_EQ (element->getCode (), code);
		EXPECT_STREQ (element->getTagName (), E::getElementName (code));
		EXPECT_TRUE (element->isKindOf (0)) << code;
		EXPECT_TRUE (element->isKindOf (code)) << code;
		std::unique_ptr<E> fresh (element->newInstance ());
		EXPECT_EQ (fresh->getCode (), code);
	}
	EXPECT_EQ (E::createElement (109), nullptr);
}

TEST (ElementTable, KindsAnswerForTheirBases)
{
	struct Case
	{
		int32 code;
		std::vector<int32> kinds;  // besides its own and 0
		std::vector<int32> notKinds;
	};
	// A kind holds along the whole chain of bases: 63 is also 62, 61 and 45. The last column lists
	// kinds outside that chain, such as 47 for 46, although both are 45.
	const Case cases[] = {
		{0, {}, {45, 1}},
		{46, {45}, {47}},
		{55, {73, 45}, {54}},
		{58, {57, 45}, {59}},
		{60, {59, 45}, {57}},
		{63, {62, 61, 45}, {64}},
		{66, {61, 45}, {62}},
		{89, {79, 45}, {88}},
		{96, {52, 45}, {53}},
		{97, {47, 45}, {46}},
		{101, {52, 45}, {96}},
		{13, {8, 7}, {45, 9}},
		{26, {5}, {45}},
		{35, {34}, {36, 45}},
		{41, {}, {45}},
	};
	for (const Case& c : cases)
	{
		std::unique_ptr<E> element (E::createElement (c.code));
		for (int32 kind : c.kinds)
			EXPECT_TRUE (element->isKindOf (kind)) << c.code << " is " << kind;
		for (int32 kind : c.notKinds)
			EXPECT_FALSE (element->isKindOf (kind)) << c.code << " is not " << kind;
	}
}

TEST (DescriptionElement, ChildrenAreDestroyedWithTheParentUnlessTakenOut)
{
	std::vector<std::string> log;
	auto* root = new CountedElement ("root", &log);
	auto* a = new CountedElement ("a", &log);
	auto* b = new CountedElement ("b", &log);
	auto* a1 = new CountedElement ("a1", &log);
	root->addChild (a);
	root->addChild (b);
	a->addChild (a1);
	EXPECT_EQ (a1->getParent (), a);
	EXPECT_EQ (a1->getRoot (), root);
	EXPECT_TRUE (root->isAncestorOf (a1));
	EXPECT_FALSE (a1->isAncestorOf (a1));
	EXPECT_FALSE (a1->isAncestorOf (root));

	// Removal takes b out of the child list without destroying it, so ownership passes to the
	// test, which deletes b itself. A second removal finds nothing and returns false.
	EXPECT_TRUE (root->removeChild (b));
	EXPECT_FALSE (root->removeChild (b));
	EXPECT_EQ (b->getParent (), root);  // the link stays
	EXPECT_EQ (root->indexOfChild (b), -1);
	delete root;
	// "b" is missing because it was taken out before. The others appear parent first, down to the
	// grandchild.
	EXPECT_EQ (log, (std::vector<std::string> {"root", "a", "a1"}));
	delete b;
}

TEST (DescriptionElement, RemoveChildrenOfKindMatchesTheExactCode)
{
	std::unique_ptr<E> parent (E::createElement (45));
	parent->addChild (make (45, "v1"));
	parent->addChild (make (46, "t"));
	parent->addChild (make (45, "v2"));
	parent->addChild (make (41, "p"));
	// Fetched before the removal, which drops both from the parent without deleting them; they
	// could not be reached through it afterwards.
	E* v1 = parent->getChild (0);
	E* v2 = parent->getChild (2);
	EXPECT_EQ (parent->removeChildrenOfKind (45), 2);  // the template is a view but not of code 45
	ASSERT_EQ (parent->countChildren (), 2);
	EXPECT_STREQ (parent->getChild (0)->getName ().text8 (), "t");
	EXPECT_STREQ (parent->getChild (1)->getName ().text8 (), "p");
	delete v1;
	delete v2;
}

TEST (DescriptionElement, AncestorsAndViewsAreFoundThroughOtherElements)
{
	std::unique_ptr<E> templ (make (46, "T"));
	E* variant = make (38, "cond");
	E* rowcol = make (73, "rc");
	E* inner = make (50, "inner");
	E* button = make (50, "b");
	// The tree is T > cond > rc > inner, with b as a second child of T.
	templ->addChild (variant);
	variant->addChild (rowcol);
	rowcol->addChild (inner);
	templ->addChild (button);

	EXPECT_EQ (inner->findAncestorOfKind (46), templ.get ());
	EXPECT_EQ (inner->findAncestorOfKind (38), variant);
	EXPECT_EQ (inner->findAncestorOfKind (45), nullptr);  // exact code: the row is 73
	EXPECT_EQ (templ->findAncestorOfKind (46), nullptr);  // from the parent up

	E::ElementList views;
	ASSERT_TRUE (templ->collectViews (views));
	// The search looks through cond, which is no view, and stops at rc, so inner is not listed.
	EXPECT_EQ (names (views), "rc b");  // outermost views only

	E::ElementList buttons;
	EXPECT_TRUE (E::collectChildrenOfKind (buttons, templ.get (), 50));
	// The match is on direct children here: inner has code 50 too but lies deeper.
	EXPECT_EQ (names (buttons), "b");
	E::ElementList none;
	EXPECT_FALSE (E::collectChildrenOfKind (none, rowcol, 41));
}

TEST (DescriptionElement, SortedInsertsKeepEqualNamesInInsertionOrder)
{
	E::ElementList list;
	std::vector<std::unique_ptr<E>> owned;
	const char8* order[] = {"b", "a", "b", "c", "b", "a", "d", "0"};
	for (const char8* name : order)
	{
		owned.emplace_back (make (45, name));
		// The data records the order of insertion, from 1 to 8, to tell equal names apart later.
		owned.back ()->setData (std::to_string (owned.size ()).c_str ());
		insertSorted (list, owned.back ().get ());
	}
	EXPECT_EQ (names (list), "0 a a b b b c d");
	std::string data;
	for (int32 i = 0; i < list.getCount (); i++)
		data += list.at (i)->getData ().text8 ();
	// The index for a new element lies behind its equals: the a's were inserted 2nd and 6th, the
	// b's 1st, 3rd and 5th, which gives 8, 26, 135, 4, 7.
	EXPECT_EQ (data, "82613547");
}

TEST (DescriptionElement, FindSortedTellsEqualNamesApartByKind)
{
	// Two entries: scanned in order.
	{
		E::ElementList list;
		std::unique_ptr<E> bitmap (make (8, "knob"));
		std::unique_ptr<E> templ (make (46, "knob"));
		insertSorted (list, bitmap.get ());
		insertSorted (list, templ.get ());
		EXPECT_EQ (E::findSorted (list, "knob", 46), templ.get ());
		EXPECT_EQ (E::findSorted (list, "knob", 8), bitmap.get ());
		// Kind 0 fits every element, so the first of the equal names is returned. Kind 45 skips
		// the bitmap and accepts the template, whose base it is.
		EXPECT_EQ (E::findSorted (list, "knob", 0), bitmap.get ());
		EXPECT_EQ (E::findSorted (list, "knob", 45), templ.get ());
		EXPECT_EQ (E::findSorted (list, "knob", 22), nullptr);
	}
	// Bisection: the other kind may stand before or after the middle.
	for (int32 templateFirst = 0; templateFirst < 2; templateFirst++)
	{
		E::ElementList list;
		std::vector<std::unique_ptr<E>> owned;
		const char8* filler[] = {"a", "b", "c", "x", "y", "z"};
		for (const char8* name : filler)
		{
			owned.emplace_back (make (45, name));
			insertSorted (list, owned.back ().get ());
		}
		// The list becomes a b c knob knob x y z. Equal names keep their order of insertion, so
		// this choice decides which kind stands first.
		owned.emplace_back (make (templateFirst ? 46 : 8, "knob"));
		insertSorted (list, owned.back ().get ());
		owned.emplace_back (make (templateFirst ? 8 : 46, "knob"));
		insertSorted (list, owned.back ().get ());
		E* found = E::findSorted (list, "knob", 46);
		ASSERT_NE (found, nullptr);
		EXPECT_EQ (found->getCode (), 46);
		EXPECT_EQ (E::findSorted (list, "knob", 8)->getCode (), 8);
		EXPECT_EQ (E::findSorted (list, "knob", 22), nullptr);
		// Names are compared whole, so a mere beginning does not match. The two checks after it
		// reach the last and the first entry of the list.
		EXPECT_EQ (E::findSorted (list, "kno", 0), nullptr);
		EXPECT_EQ (E::findSorted (list, "z", 45), owned[5].get ());
		EXPECT_EQ (E::findSorted (list, "a", 45), owned[0].get ());
	}
	E::ElementList empty;
	EXPECT_EQ (E::findSorted (empty, "a", 0), nullptr);
}

TEST (DescriptionElement, FindChildFollowsTheSortedSectionsOption)
{
	OptionsScope scope;
	std::unique_ptr<E> section (make (33, "templates"));
	// Not in name order: only the linear search finds "a" behind "c".
	section->addChild (make (46, "c"));
	section->addChild (make (46, "b"));
	section->addChild (make (46, "a"));
	section->addChild (make (46, "d"));
	UIDescription::options = UIDescription::kDefaultOptions & ~UIDescription::kSortedSections;
	// With the option off, the order of the children does not matter.
	EXPECT_EQ (E::findChild (section.get (), "a", 46), section->getChild (2));
	UIDescription::options = UIDescription::kDefaultOptions;
	// With the option on, the search trusts the order. "d" is still found in c b a d because each
	// other name is smaller and it stands last.
	EXPECT_EQ (E::findChild (section.get (), "d", 46), section->getChild (3));
	EXPECT_EQ (E::findChild (nullptr, "d", 46), nullptr);
}

TEST (DescriptionElement, FindElementDescendsBeforeTheNextSibling)
{
	std::unique_ptr<E> root (make (46, "root"));
	E* first = make (73, "first");
	E* grandchild = make (50, "target");
	first->addChild (grandchild);
	root->addChild (first);
	root->addChild (make (50, "target"));
	// The tree is walked depth first, so the target inside "first" comes before the later sibling.
	// Without the last argument only direct children are looked at.
	EXPECT_EQ (E::findElement (root.get (), "target", 0, true), grandchild);
	EXPECT_EQ (E::findElement (root.get (), "target", 0, false), root->getChild (1));
	// Name and kind must fit the same element: "target" has code 50, and the element of code 73
	// has another name.
	EXPECT_EQ (E::findElement (root.get (), "target", 73, true), nullptr);
	EXPECT_EQ (E::findElement (root.get (), "first", 45, false), first);
	EXPECT_EQ (E::findElement (nullptr, "first", 0, true), nullptr);
}

TEST (DescriptionElement, PropertiesAreCountedAmongPropertyChildrenOnly)
{
	std::unique_ptr<E> parent (make (45, "v"));
	parent->addChild (make (45, "x"));  // a view named x is no property
	parent->addChild (property ("x", "first", "T1", "e1"));
	parent->addChild (property ("y", "other"));
	parent->addChild (property ("x", "second", "T2", "e2"));

	// There are two ways of counting. With a name, the index runs over the properties of that
	// name, so "x" 1 is "second"; the At functions count all properties, where "second" is 2.
	// Neither counts the view, so property 2 is child 3. Past the end the result is null.
	EXPECT_EQ (parent->countProperties (nullptr), 3);
	EXPECT_EQ (parent->countProperties ("x"), 2);
	EXPECT_EQ (parent->countProperties ("z"), 0);
	EXPECT_STREQ (parent->getPropertyValue ("x", 1), "second");
	EXPECT_STREQ (parent->getPropertyExtra ("x", 1), "e2");
	EXPECT_EQ (std::u16string (parent->getPropertyTitle ("x", 0)), u"T1");
	EXPECT_EQ (parent->getPropertyValue ("x", 2), nullptr);
	EXPECT_STREQ (parent->getPropertyName (1), "y");
	EXPECT_STREQ (parent->getPropertyValueAt (2), "second");
	EXPECT_EQ (std::u16string (parent->getPropertyTitleAt (2)), u"T2");
	EXPECT_STREQ (parent->getPropertyExtraAt (0), "e1");
	EXPECT_EQ (parent->getPropertyAt (3), nullptr);
	EXPECT_EQ (parent->getProperty ("y"), parent->getChild (2));
}

TEST (DescriptionElement, PropertyBooleansAndIntegers)
{
	struct Case
	{
		const char8* value;
		bool asBool;
		int32 asInt;
	};
	// The boolean is taken from the text and not from the integer: the true rows contain "1",
	// "yes" or "true" in some case, even inside a word. 4294967298 is 2^32 + 2 and reads as 2, yet
	// it contains none of these and is false.
	const Case cases[] = {
		{"1", true, 1},          {"10", true, 10},       {"YES", true, 0},       {"yesterday", true, 0},
		{"True", true, 0},       {"0", false, 0},        {"no", false, 0},       {"false", false, 0},
		{"", false, 0},          {"x-12y", true, -12},  {"4294967298", false, 2},
	};
	for (const Case& c : cases)
	{
		std::unique_ptr<E> parent (make (45, "v"));
		parent->addChild (property ("p", c.value));
		// The default is the opposite of the expected answer, so falling back to it would fail. An
		// empty value also counts as present: it gives 0 and not 99.
		EXPECT_EQ (parent->getPropertyBool ("p", !c.asBool), c.asBool) << c.value;
		EXPECT_EQ (parent->getPropertyInt ("p", 99), c.asInt) << c.value;
		EXPECT_EQ (parent->getPropertyBool ("q", true), true);
		EXPECT_EQ (parent->getPropertyInt ("q", 99), 99);
	}
}

TEST (DescriptionElement, PropertyElementsKeepValueAsDataAndWriteInOrder)
{
	std::unique_ptr<E> element (E::createElement (41));
	Attributes list {{"data", "ignored"}, {"name", "n"}, {"value", "v"}, {"title", "Cancel"},
	                 {"condition", "c"}, {"style", "embedded"}};
	element->readAttributes (list);
	EXPECT_STREQ (element->getData ().text8 (), "v");
	auto* p = static_cast<UIPropertyElement*> (element.get ());
	EXPECT_EQ (p->getStyle (), 1u);
	Attributes out;
	element->writeAttributes (out);
	// The attributes come out in a fixed order whatever the order of the input. "extra" is written
	// although it was never given, and "data" is not written because the value takes its place.
	ASSERT_EQ (out.count (), 6);
	const char8* expected[] = {"name", "value", "title", "extra", "condition", "style"};
	for (int32 i = 0; i < 6; i++)
		EXPECT_EQ (out.name (i), expected[i]);
	EXPECT_EQ (out["style"], "embedded");
	EXPECT_EQ (out["value"], "v");
}

TEST (DescriptionElement, DataWordsAndTheBaseAttributes)
{
	std::unique_ptr<E> element (E::createElement (0));
	// The words are found anywhere in the data text, but only in lower case, as the "Reference"
	// below shows.
	Attributes in {{"name", "knob"}, {"data", "a reference, temporary"}};
	element->readAttributes (in);
	EXPECT_TRUE (element->isReference ());
	EXPECT_TRUE (element->isTemporary ());
	element->setData ("Reference");
	EXPECT_FALSE (element->isReference ());

	std::unique_ptr<E> empty (E::createElement (0));
	Attributes out;
	empty->writeAttributes (out);
	ASSERT_EQ (out.count (), 2);  // written also when empty
	EXPECT_EQ (out["name"], "");
	EXPECT_EQ (out["data"], "");
	EXPECT_EQ (empty->getDescription (), nullptr);
	EXPECT_EQ (empty->getText (), nullptr);
}

TEST (DescriptionElement, StreamFormIsNameThenData)
{
	std::unique_ptr<E> element (make (0, "name"));
	element->setData ("some data");
	FMemoryStream stream;
	ASSERT_TRUE (element->save (stream));
	stream.rewind ();
	std::unique_ptr<E> read (E::createElement (0));
	ASSERT_TRUE (read->load (stream));
	EXPECT_STREQ (read->getName ().text8 (), "name");
	EXPECT_STREQ (read->getData ().text8 (), "some data");
	// The first load has used up the stream, so a second one must report failure.
	EXPECT_FALSE (read->load (stream));
}

} // namespace uidescriptionelement_test
