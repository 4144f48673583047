#include "base/fcomponentregistry.h"

#include "base/fmodulebase.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A component that remembers the argument and the description it was made with.
class RgComponent: public CmObject
{
public:
	DECLARE_FCLASS (RgComponent, CmObject)

	RgComponent (void* argument, FComponentDescription* description) : argument (argument), description (description)
	{}

	void* argument;
	FComponentDescription* description;
};

FUnknown* createComponent (void* argument, FComponentDescription* description)
{
	return static_cast<FObject*> (new RgComponent (argument, description));
}

FUnknown* createNothing (void*, FComponentDescription*)
{
	return nullptr;
}

FUID idOf (uint32 n)
{
	return FUID (0x52670000 + n, 0x11112222, 0x33334444, 0x55556666);
}

// Registers components in the process-wide registry and takes them out again.
class ComponentRegistryTest: public ::testing::Test
{
protected:
	FComponentRegistry& registry () { return *FComponentRegistry::instance; }

	bool add (const char8* category, const char8* name, uint32 id,
	          FComponentDescription::CreateFunction create = &createComponent)
	{
		added.push_back (idOf (id));
		return registry ().registerComponent (category, name, 1, create, idOf (id));
	}

	void TearDown () override
	{
		for (const FUID& id : added)
			registry ().removeDescription (id);
	}

	std::u16string nameAt (const char8* category, int32 index)
	{
		FComponentDescription* description = registry ().getDescriptionAt (category, index);
		return description ? description->getName () : u"(none)";
	}

	std::vector<FUID> added;
};

} // namespace

TEST_F (ComponentRegistryTest, IsReachedThroughItsInstance)
{
	ASSERT_NE (FComponentRegistry::instance, nullptr);
	EXPECT_TRUE (FComponentRegistry::instance->isA ("FComponentRegistry"));
}

TEST_F (ComponentRegistryTest, KeepsEachCategoryInOneRunSortedByName)
{
	ASSERT_TRUE (add ("Rg B", "x", 1));
	ASSERT_TRUE (add ("Rg A", "y", 2));
	ASSERT_TRUE (add ("Rg B", "a", 3));
	ASSERT_TRUE (add ("Rg B", "Z", 4));  // upper case sorts first

	EXPECT_EQ (registry ().countComponents ("Rg A"), 1);
	EXPECT_EQ (registry ().countComponents ("Rg B"), 3);
	EXPECT_EQ (nameAt ("Rg B", 0), u"Z");
	EXPECT_EQ (nameAt ("Rg B", 1), u"a");
	EXPECT_EQ (nameAt ("Rg B", 2), u"x");
	EXPECT_EQ (nameAt ("Rg B", 3), u"(none)");
	EXPECT_EQ (nameAt ("Rg B", -1), u"(none)");
	EXPECT_EQ (nameAt ("Rg A", 0), u"y");

	// Categories compare exactly.
	EXPECT_EQ (registry ().countComponents ("rg b"), 0);
	EXPECT_EQ (registry ().countComponents ("Rg"), 0);
	EXPECT_EQ (registry ().countComponents ("Rg None"), 0);
	EXPECT_EQ (registry ().countComponents (nullptr), 0);
	EXPECT_EQ (nameAt (nullptr, 0), u"(none)");
}

TEST_F (ComponentRegistryTest, CreatesByClassIDAndByPosition)
{
	ASSERT_TRUE (add ("Rg Make", "one", 11));
	ASSERT_TRUE (add ("Rg Make", "two", 12));
	int argument = 0;

	FUnknown* instance = registry ().createInstance (idOf (12), false);
	ASSERT_NE (instance, nullptr);
	auto* component = static_cast<RgComponent*> (castToCmObject (instance));
	ASSERT_NE (component, nullptr);
	EXPECT_EQ (component->argument, nullptr);
	EXPECT_EQ (std::u16string (component->description->getName ()), u"two");
	EXPECT_EQ (component->getRefCount (), 1);
	instance->release ();

	FUnknown* object = registry ().createObject (&argument, idOf (11));
	ASSERT_NE (object, nullptr);
	component = static_cast<RgComponent*> (castToCmObject (object));
	EXPECT_EQ (component->argument, &argument);
	EXPECT_EQ (std::u16string (component->description->getName ()), u"one");
	object->release ();

	FUnknown* second = registry ().createObjectAt (&argument, "Rg Make", 1);
	ASSERT_NE (second, nullptr);
	EXPECT_EQ (std::u16string (static_cast<RgComponent*> (castToCmObject (second))->description->getName ()), u"two");
	second->release ();

	EXPECT_EQ (registry ().createObjectAt (&argument, "Rg Make", 2), nullptr);
	EXPECT_EQ (registry ().createInstance (idOf (99), false), nullptr);
	EXPECT_EQ (registry ().createObject (nullptr, idOf (99)), nullptr);
}

TEST_F (ComponentRegistryTest, ACreatedObjectTurnsItsDescriptionAvailable)
{
	ASSERT_TRUE (add ("Rg Avail", "made", 21));
	ASSERT_TRUE (add ("Rg Avail", "nothing", 22, &createNothing));
	FComponentDescription* made = registry ().findDescription (idOf (21));
	FComponentDescription* nothing = registry ().findDescription (idOf (22));
	ASSERT_TRUE (made && nothing);
	EXPECT_TRUE (made->getClassID () == idOf (21));

	made->setAvailable (false);
	nothing->setAvailable (false);
	FUnknown* object = registry ().createInstance (idOf (21), true);
	ASSERT_NE (object, nullptr);
	object->release ();
	EXPECT_TRUE (made->isAvailable ());
	EXPECT_EQ (registry ().createInstance (idOf (22), false), nullptr);
	EXPECT_FALSE (nothing->isAvailable ());
}

TEST_F (ComponentRegistryTest, RemovedDescriptionsAreGone)
{
	ASSERT_TRUE (add ("Rg Gone", "only", 31));
	EXPECT_EQ (registry ().countComponents ("Rg Gone"), 1);
	registry ().removeDescription (idOf (31));
	EXPECT_EQ (registry ().countComponents ("Rg Gone"), 0);
	EXPECT_EQ (registry ().findDescription (idOf (31)), nullptr);
	EXPECT_EQ (registry ().createInstance (idOf (31), false), nullptr);
	registry ().removeDescription (idOf (31));  // unknown: nothing happens
	EXPECT_FALSE (registry ().registerDescription (nullptr));
}

TEST (FComponentDescription, OrdersByCategoryThenNameAndCopiesEveryField)
{
	const FUID id = idOf (41);
	TRefHolder<FComponentDescription> a (new FComponentDescription ("A", "z", &createComponent, 1, id), false);
	TRefHolder<FComponentDescription> b (new FComponentDescription ("B", "a", &createComponent, 1, id), false);
	TRefHolder<FComponentDescription> b2 (new FComponentDescription ("B", "a", nullptr, 5, nullptr), false);
	EXPECT_EQ (a->compare (b), -1);
	EXPECT_EQ (b->compare (a), 1);
	EXPECT_EQ (b->compare (b2), 0);

	TRefHolder<CmObject> copy (a->clone (), false);
	ASSERT_TRUE (copy && copy->isA ("FComponentDescription"));
	auto* description = static_cast<FComponentDescription*> (copy.get ());
	EXPECT_STREQ (description->getCategory (), "A");
	EXPECT_EQ (std::u16string (description->getName ()), u"z");
	EXPECT_TRUE (description->getClassID () == id);
	FUnknown* object = description->createObject (nullptr);
	ASSERT_NE (object, nullptr);
	object->release ();

	EXPECT_FALSE (b2->getClassID ().isValid ());
	EXPECT_EQ (b2->getCardinality (), 5);
	EXPECT_EQ (b2->createInstance (false), nullptr);
	TRefHolder<FComponentDescription> empty (new FComponentDescription (nullptr, nullptr, nullptr, 1, nullptr), false);
	EXPECT_STREQ (empty->getCategory (), "");
	EXPECT_EQ (std::u16string (empty->getName ()), u"");
}

TEST (FModuleBase, CountsItsUses)
{
	TRefHolder<FModuleBase> module (new FModuleBase, false);
	EXPECT_EQ (module->addUse (), 1);
	EXPECT_EQ (module->addUse (), 2);
	EXPECT_EQ (module->releaseUse (), 1);
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_TRUE (module->isKindOf ("CmObject"));
}

TEST (FModuleBase, UsesComeAndGoFromManyThreads)
{
	TRefHolder<FModuleBase> module (new FModuleBase, false);
	constexpr int kThreads = 4;
	constexpr int kUses = 20000;
	auto run = [&] (bool add) {
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; t++)
			threads.emplace_back ([&] {
				for (int i = 0; i < kUses; i++)
					add ? module->addUse () : module->releaseUse ();
			});
		for (std::thread& thread : threads)
			thread.join ();
	};
	run (true);
	EXPECT_EQ (module->addUse (), kThreads * kUses + 1);
	run (false);
	EXPECT_EQ (module->releaseUse (), 0);
}
