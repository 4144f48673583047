/*
 * Checks the host-side services that the class factory creates by interface id: the object list,
 * the object comparer, the update handler and the library loader. Numbered supplies framework
 * objects with a known order, and Foreign stands for an interface object from outside the
 * framework, doubling as the path source for loading. Reference counts are read through countOf,
 * and each test releases what it created, so a reference kept or dropped by mistake shows in the
 * numbers.
 */
#include "base/uhostlist.h"

#include "base/fclassregistry.h"
#include "collect/cmobject.h"

#include <gtest/gtest.h>

namespace {

// Release answers the count that remains, so adding a reference and releasing it again reads the
// count without changing it.
uint32 countOf (FUnknown* object)
{
	object->addRef ();
	return object->release ();
}

TEST (UHostList, ListsMadeByIdHoldTheirItems)
{
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IHostList::iid);
	ASSERT_NE (made, nullptr);
	auto* list = static_cast<IHostList*> (made);
	FUnknown* other = ClassFactory::instance ()->createInstanceByID (IHostList::iid);
	// Each request makes a list of its own, unlike the comparer further down, which is shared.
	EXPECT_NE (other, made);
	other->release ();

	auto* a = new CmObject;
	auto* b = new CmObject;
	list->add (a);
	list->add (b);
	// A null item is ignored, so the count below is 2.
	list->add (nullptr);
	EXPECT_EQ (list->getCount (), 2);
	EXPECT_EQ (list->getAt (1), b);
	// One reference belongs to the test and one to the list.
	EXPECT_EQ (countOf (a), 2u);

	auto* stranger = new CmObject;
	list->remove (stranger);
	EXPECT_EQ (countOf (stranger), 1u) << "an item not in the list keeps its count";
	list->remove (a);
	EXPECT_EQ (list->getCount (), 1);
	EXPECT_EQ (countOf (a), 1u);

	list->release ();
	EXPECT_EQ (countOf (b), 1u) << "the list's reference went with it";
	a->release ();
	b->release ();
	stranger->release ();

	FUnknown* byName = ClassFactory::instance ()->createInstance ("UHostList");
	ASSERT_NE (byName, nullptr);
	void* table = nullptr;
	EXPECT_EQ (byName->queryInterface (IHostList::iid, &table), kResultOk);
	// queryInterface added a reference of its own, so it is released apart from the one that
	// creation returned.
	static_cast<IHostList*> (table)->release ();
	byName->release ();
}

} // namespace

#include "base/fupdatehandler.h"

#include <string>

namespace hostlist_test {

// A CmObject ordered by a number, as value-compared objects are.
class Numbered: public CmObject
{
public:
	explicit Numbered (int32 number) : number (number) {}
	// The cast is unchecked, so other must be a Numbered as well.
	int32 compare (CmObject* other) override
	{
		auto* numbered = static_cast<Numbered*> (other);
		return number < numbered->number ? -1 : number > numbered->number ? 1 : 0;
	}
	int32 number;
};

// A plain interface object that is not a framework object.
class Foreign: public IHostPathSource
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Answers the base interface only, so a query for anything that marks a framework object
		// fails. That makes the lists and the comparer treat it as foreign.
		if (iid && FUnknown::iid == iid)
		{
			*obj = this;
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// The tests keep these objects on the stack, so the count is fixed and release deletes
	// nothing.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	void getPath (char16 path[1024]) override
	{
		// Runs one step past the text to write the terminating zero, so the text may have at most
		// 1023 characters.
		for (size_t i = 0; i <= text.size (); i++)
			path[i] = i < text.size () ? text[i] : 0;
	}
	std::u16string text;
};

// The list adds its own references and the callers keep theirs. The returned list carries one
// reference that the caller has to release.
UHostList* makeList (std::initializer_list<FUnknown*> items)
{
	auto* list = new UHostList;
	for (FUnknown* item : items)
		list->add (item);
	return list;
}

template <class I>
I* create (const FUID& id)
{
	// The cast does no query, so id has to belong to I. The result holds a reference for the
	// caller.
	return static_cast<I*> (ClassFactory::instance ()->createInstanceByID (id));
}

std::u16string modulePath (const char* name)
{
	std::u16string text = u"Z:";
	// Builds a path on drive Z: with backslashes, so folder /a/b and name full give Z:\a\b\full.
	// Each char is widened by itself, which is right for ASCII only.
	for (char c : std::string (TEST_MODULE_FOLDER) + "/" + name)
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	return text;
}

} // namespace hostlist_test

using namespace hostlist_test;

TEST (UHostList, ComparesItemByItemAsFarAsTheShorterList)
{
	auto* one = new Numbered (1);
	auto* two = new Numbered (2);
	auto* three = new Numbered (3);
	Foreign foreign;
	struct Case
	{
		UHostList* a;
		UHostList* b;
		int32 expected;
		const char* what;
	};
	// Only positions present in both lists count, so extra items and an empty list compare as 0. A
	// foreign item cannot be ordered: it gives -1 when it is in this list and 1 when it is in the
	// other.
	Case cases[] = {
	    {makeList ({one, two}), makeList ({one, two}), 0, "same items in the same order"},
	    {makeList ({one, two}), makeList ({one, two, three}), 0, "the longer list's extra items"},
	    {makeList ({one, two, three}), makeList ({one, two}), 0, "never past the shorter list"},
	    {makeList ({one, three}), makeList ({one, two}), 1, "first differing item"},
	    {makeList ({two}), makeList ({three, one}), -1, "first item decides"},
	    {makeList ({&foreign}), makeList ({one}), -1, "a foreign item of this list"},
	    {makeList ({one}), makeList ({&foreign}), 1, "a foreign item of the other"},
	    {makeList ({}), makeList ({one}), 0, "an empty list"},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ (c.a->compare (c.b), c.expected) << c.what;
		c.a->release ();
		c.b->release ();
	}
	UHostList* list = makeList ({one});
	// Here other is a framework object but not a list, which answers 1, the same as null does.
	EXPECT_EQ (list->compare (one), 1) << "other is no host list";
	EXPECT_EQ (list->compare (nullptr), 1);
	EXPECT_EQ (list->getAt (1), nullptr);
	EXPECT_EQ (list->getAt (-1), nullptr);

	auto* copy = static_cast<UHostList*> (list->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->getAt (0), one);
	// The test, the list and its copy hold one reference each.
	EXPECT_EQ (countOf (one), 3u) << "the copy holds its own reference";
	copy->release ();
	list->release ();
	EXPECT_EQ (countOf (one), 1u);
	one->release ();
	two->release ();
	three->release ();
}

TEST (IObjectComparer, DecidesIdentityAndOrderOfInterfaces)
{
	auto* comparer = create<IObjectComparer> (IObjectComparer::iid);
	ASSERT_NE (comparer, nullptr);
	EXPECT_EQ (comparer, create<IObjectComparer> (IObjectComparer::iid)) << "the one static comparer";
	// The shared comparer answers 1 to release and lives on, so the second pointer obtained above
	// needs no release.
	EXPECT_EQ (comparer->release (), 1u);

	auto* list = new UHostList;
	auto* other = new UHostList;
	// The two pointers may differ in address, so identity has to be decided through the objects
	// behind them.
	EXPECT_EQ (comparer->isSame (list->getInterface (), list), kResultOk) << "two interfaces of one object";
	EXPECT_EQ (comparer->isSame (list, other), kResultFalse);
	Foreign foreign;
	EXPECT_EQ (comparer->isSame (&foreign, &foreign), kResultOk);
	EXPECT_EQ (comparer->isSame (&foreign, list), kResultFalse);
	EXPECT_EQ (comparer->isSame (nullptr, nullptr), kResultOk);
	EXPECT_EQ (countOf (list), 1u) << "temporary references released";

	auto* low = new Numbered (1);
	auto* high = new Numbered (5);
	int32 order = 99;
	EXPECT_EQ (comparer->compare (low, high, &order), kResultOk);
	EXPECT_EQ (order, -1);
	EXPECT_EQ (comparer->compare (low, high, nullptr), kInvalidArgument);
	// Unlike the list, the comparer does not rank a foreign object but rejects it.
	EXPECT_EQ (comparer->compare (low, &foreign, &order), kInvalidArgument);
	low->release ();
	high->release ();
	list->release ();
	other->release ();
}

TEST (UHostList, UpdateHandlerIdAnswersTheProcessWideHandler)
{
	// The instance made here stays till exit; the object model's handler goes
	// back to what it was, for the tests that install their own.
	IUpdateHandler* before = FObject::getUpdateHandler ();
	auto* handler = create<IUpdateHandler> (IUpdateHandler::iid);
	ASSERT_NE (handler, nullptr);
	// The id leads to the one existing handler, not to a new object.
	EXPECT_EQ (handler, static_cast<IUpdateHandler*> (UpdateHandler::instance (false)));
	handler->release ();
	FObject::setUpdateHandler (before);
}

TEST (IHostLibrary, LoadsOneLibraryOnce)
{
	auto* library = create<IHostLibrary> (IHostLibrary::iid);
	ASSERT_NE (library, nullptr);
	// Before a library is loaded, both queries answer null.
	EXPECT_EQ (library->getHandle (), nullptr);
	EXPECT_EQ (library->getProcAddress ("InitDll"), nullptr);

	Foreign source;
	source.text = modulePath ("missing");
	// A library that cannot be loaded gives kResultFalse and leaves the object unloaded, so the
	// next load may try again.
	EXPECT_EQ (library->load (&source), kResultFalse);
	EXPECT_EQ (library->getHandle (), nullptr);

	source.text = modulePath ("full");
	EXPECT_EQ (library->load (&source), kResultOk) << "ready again after a failure; .dll appended";
	EXPECT_NE (library->getHandle (), nullptr);
	EXPECT_NE (library->getProcAddress ("InitDll"), nullptr);
	// An object that already holds a library refuses another load with a different code,
	// kResultFailed, even for the same path.
	EXPECT_EQ (library->load (&source), kResultFailed);
	library->release ();

	library = create<IHostLibrary> (IHostLibrary::iid);
	source.text = modulePath ("full.dll");
	EXPECT_EQ (library->load (&source), kResultOk) << "no second extension";
	library->release ();
}

TEST (UHostList, ServiceIdsHaveTheirStoredBytes)
{
	const uint8 list[16] = {0xd8, 0x62, 0x85, 0x8e, 0xf5, 0x67, 0x76, 0x45, 0x81, 0x75, 0x61, 0xc2, 0xb1, 0x34, 0xe3, 0x4a};
	const uint8 comparer[16] = {0x04, 0xeb, 0x07, 0x04, 0x13, 0x37, 0x28, 0x4e, 0x9a, 0x82, 0x34, 0xab, 0x48, 0x77, 0xb1, 0x09};
	const uint8 library[16] = {0xe6, 0x3d, 0xa1, 0x77, 0x2a, 0x5d, 0x53, 0x46, 0x9c, 0x0e, 0x58, 0xc1, 0xe1, 0x10, 0x2a, 0x6a};
	// Compares with the raw bytes in memory order, so a change to an id or to how its bytes are
	// laid out fails here.
	EXPECT_TRUE (IHostList::iid == list);
	EXPECT_TRUE (IObjectComparer::iid == comparer);
	EXPECT_TRUE (IHostLibrary::iid == library);
}
