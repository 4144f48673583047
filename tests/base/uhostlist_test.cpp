#include "base/uhostlist.h"

#include "base/fclassregistry.h"
#include "collect/cmobject.h"

#include <gtest/gtest.h>

namespace {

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
	EXPECT_NE (other, made);
	other->release ();

	auto* a = new CmObject;
	auto* b = new CmObject;
	list->add (a);
	list->add (b);
	list->add (nullptr);
	EXPECT_EQ (list->getCount (), 2);
	EXPECT_EQ (list->getAt (1), b);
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
	static_cast<IHostList*> (table)->release ();
	byName->release ();
}

} // namespace
