/*
 * Registers components in the process-wide registry under categories made for these tests, then
 * checks how they are counted, ordered, looked up, created from, switched off and removed. The
 * registry outlives a test, so the main fixture notes the class IDs it adds and takes them out at
 * the end. Its create function makes an object that remembers the argument and the description
 * behind it, which is how a test tells which entry was used. Further tests build descriptions and
 * modules directly, and outside Windows a second fixture gives the search for the shared
 * components folder its own temporary root.
 */
#include "base/fcomponentregistry.h"

#include "base/fclassregistry.h"
#include "base/fmodulebase.h"
#include "base/fonetime.h"
#include "base/fonetimesaved.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include "shlobj.h"
#include "windows.h"
#ifndef _WIN32
#include "winposix/testing.h"
#endif
#include "gui/app/ulistvalue.h"
#include "gui/dialogs/umenu.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <filesystem>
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
	// A bare pointer without a reference, so it may be read only while the description is still
	// alive.
	FComponentDescription* description;
};

// Object classes for the lookup by the class of an object.
class RgBase: public CmObject
{
public:
	DECLARE_FCLASS (RgBase, CmObject)
};

class RgDerived: public RgBase
{
public:
	DECLARE_FCLASS (RgDerived, RgBase)
};

// The chain runs RgLeaf, RgDerived, RgBase, CmObject, so one RgLeaf can match by its own class or
// by either of two bases that are registered by name.
class RgLeaf: public RgDerived
{
public:
	DECLARE_FCLASS (RgLeaf, RgDerived)
};

FUnknown* createComponent (void* argument, FComponentDescription* description)
{
	return static_cast<FObject*> (new RgComponent (argument, description));
}

FUnknown* createNothing (void*, FComponentDescription*)
{
	return nullptr;
}

// Only the first word changes, by n: idOf (12) starts with 0x5267000C. Distinct numbers therefore
// give distinct IDs, and the tests keep their numbers apart.
FUID idOf (uint32 n)
{
	return FUID (0x52670000 + n, 0x11112222, 0x33334444, 0x55556666);
}

// Registers components in the process-wide registry and takes them out again.
class ComponentRegistryTest: public ::testing::Test
{
protected:
	FComponentRegistry& registry () { return *FComponentRegistry::instance; }

	// Notes the ID before registering, so TearDown also covers a registration that was refused.
	// The cardinality is fixed at 1; a test that needs another value calls registerComponent
	// itself.
	bool add (const char8* category, const char8* name, uint32 id,
	          FComponentDescription::CreateFunction create = &createComponent)
	{
		added.push_back (idOf (id));
		return registry ().registerComponent (category, name, 1, create, idOf (id));
	}

	// An ID may be listed twice or be gone already when a test removed or re-registered it;
	// removing an unknown ID does nothing.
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
	// The "Rg A" entry arrives between those of "Rg B", yet the run must stay whole. The "Rg B"
	// names go in as x, a, Z and come out as Z, a, x, by the codes 0x5A, 0x61 and 0x78.
	ASSERT_TRUE (add ("Rg B", "x", 1));
	ASSERT_TRUE (add ("Rg A", "y", 2));
	ASSERT_TRUE (add ("Rg B", "a", 3));
	ASSERT_TRUE (add ("Rg B", "Z", 4));  // upper case sorts first

	EXPECT_EQ (registry ().countComponents ("Rg A"), 1);
	EXPECT_EQ (registry ().countComponents ("Rg B"), 3);
	EXPECT_EQ (nameAt ("Rg B", 0), u"Z");
	EXPECT_EQ (nameAt ("Rg B", 1), u"a");
	EXPECT_EQ (nameAt ("Rg B", 2), u"x");
	// Three entries take positions 0 to 2, so 3 is one past the end; it and -1 find nothing.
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

	// createInstance has no argument to pass, so the component must hold null. The reference count
	// of 1 below means that the caller owns the sole reference and its release ends the object.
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

// The component of records/unreferenced_component.cpp, which registers it from a
// static initialiser that may run before the registry's own file.
TEST_F (ComponentRegistryTest, ARecordNothingReferencesRegistersFromAStaticInitialiser)
{
	// These bytes have to equal the ID under which the record registers itself, or the lookup by
	// class ID further down finds nothing.
	const uint8 bytes[16] = {0x7C, 0x21, 0x04, 0xB9, 0x3E, 0x55, 0x4A, 0x10,
	                         0x8F, 0x61, 0xC2, 0x0D, 0x93, 0x4E, 0x27, 0xA8};
	const FUID classID (bytes);
	EXPECT_EQ (FComponentRegistry::getInstance (), FComponentRegistry::instance);

	FUnknown* byName = registry ().createObjectByName (nullptr, "Unreferenced", "lonely component");
	ASSERT_NE (byName, nullptr);
	EXPECT_TRUE (castToCmObject (byName)->isA ("UnreferencedComponent"));
	byName->release ();

	FUnknown* byID = registry ().createInstance (classID, false);
	ASSERT_NE (byID, nullptr);
	EXPECT_TRUE (castToCmObject (byID)->isA ("UnreferencedComponent"));
	byID->release ();
}

TEST_F (ComponentRegistryTest, ACreatedObjectTurnsItsDescriptionAvailable)
{
	ASSERT_TRUE (add ("Rg Avail", "made", 21));
	ASSERT_TRUE (add ("Rg Avail", "nothing", 22, &createNothing));
	FComponentDescription* made = registry ().findDescription (idOf (21));
	FComponentDescription* nothing = registry ().findDescription (idOf (22));
	ASSERT_TRUE (made && nothing);
	EXPECT_TRUE (made->getClassID () == idOf (21));

	// Both are switched off by hand, so that a later true can only come from the creation. One
	// makes an object and turns available; the other yields null and stays off.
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

TEST_F (ComponentRegistryTest, FindsNamesIgnoringCaseButCategoriesExactly)
{
	ASSERT_TRUE (add ("Rg Order B", "x", 51));
	ASSERT_TRUE (add ("Rg Order A", "y", 52));
	ASSERT_TRUE (add ("Rg Order B", "a", 53));

	// The runs follow each other: A y, then B a, B x.
	EXPECT_EQ (nameAt ("Rg Order A", 0), u"y");
	EXPECT_EQ (nameAt ("Rg Order B", 0), u"a");
	EXPECT_EQ (nameAt ("Rg Order B", 1), u"x");
	EXPECT_STREQ (registry ().getComponentName ("Rg Order B", 1), "x");
	EXPECT_EQ (registry ().getComponentName ("Rg Order B", 2), nullptr);
	EXPECT_STREQ (registry ().getNameOf (idOf (52)), "y");
	EXPECT_EQ (registry ().getNameOf (idOf (59)), nullptr);

	FComponentDescription* x = registry ().findDescription (idOf (51));
	// Just the name is compared without case: "X" and "x" give the same entry, while "rg order b"
	// gives none.
	EXPECT_EQ (registry ().findDescriptionByName ("Rg Order B", "X"), x);
	EXPECT_EQ (registry ().findDescriptionByName ("Rg Order B", "x"), x);
	EXPECT_EQ (registry ().findDescriptionByName ("rg order b", "x"), nullptr);
	EXPECT_EQ (registry ().findDescriptionByName ("Rg Order A", "x"), nullptr);
	EXPECT_EQ (registry ().findDescriptionByName (nullptr, "x"), nullptr);

	FUnknown* made = registry ().createObjectByName (nullptr, "Rg Order B", "A");
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (static_cast<RgComponent*> (castToCmObject (made))->description, registry ().findDescription (idOf (53)));
	made->release ();
}

TEST_F (ComponentRegistryTest, CountsAndCardinalityOfMissingPositions)
{
	registry ().loadModulesOnce ();
	EXPECT_EQ (registry ().countComponents ("Rg Empty"), 0);
	// Registered directly, because add fixes the cardinality at 1; the ID must then go on the list
	// by hand or the entry would outlast the test.
	ASSERT_TRUE (registry ().registerComponent ("Rg Card", "many", 0x7fffffff, &createComponent, idOf (61)));
	added.push_back (idOf (61));
	EXPECT_EQ (registry ().getCardinalityAt ("Rg Card", 0), 0x7fffffff);
	// A position or category that does not exist answers 1, not 0, so the result cannot serve to
	// tell whether an entry is there.
	EXPECT_EQ (registry ().getCardinalityAt ("Rg Card", 1), 1);
	EXPECT_EQ (registry ().getCardinalityAt ("Rg None", 0), 1);
	EXPECT_TRUE (registry ().isAvailable (idOf (61)));
	EXPECT_FALSE (registry ().isAvailable (idOf (69)));
}

TEST_F (ComponentRegistryTest, FindsByRuntimeNumberOnlyOnceGiven)
{
	ASSERT_TRUE (add ("Rg Number", "asked", 71));
	ASSERT_TRUE (add ("Rg Number", "never", 72));
	FComponentDescription* asked = registry ().findDescription (idOf (71));
	FComponentDescription* never = registry ().findDescription (idOf (72));
	int32 number = asked->getRuntimeID ();
	EXPECT_EQ (registry ().findDescriptionById ("Rg Number", number), asked);
	// A description gets its number when it is first asked, and until then it answers to -1.
	// Calling getRuntimeID on this one earlier would make the lookup fail.
	EXPECT_EQ (registry ().findDescriptionById ("Rg Number", -1), never);
	EXPECT_EQ (registry ().findDescriptionById ("Rg Other", number), nullptr);
}

TEST_F (ComponentRegistryTest, PrefersTheExactClassOfAnObjectOverAnEarlierBase)
{
	// RgBase sorts before RgDerived, and both fit an RgDerived object, so the exact class has to
	// win over the earlier base (ID 82, not 81). RgLeaf is registered in another category, which
	// leaves an RgLeaf object with only its bases here: the earlier RgBase is taken, although
	// RgDerived is nearer.
	ASSERT_TRUE (add ("Rg Kind", "RgBase", 81));
	ASSERT_TRUE (add ("Rg Kind", "RgDerived", 82));
	ASSERT_TRUE (add ("Rg Kind Other", "RgLeaf", 83));
	TRefHolder<RgDerived> derived (new RgDerived, false);
	TRefHolder<RgLeaf> leaf (new RgLeaf, false);
	TRefHolder<RgComponent> stranger (new RgComponent (nullptr, nullptr), false);

	EXPECT_EQ (registry ().findDescriptionForObject (derived, "Rg Kind"), registry ().findDescription (idOf (82)));
	// No exact match in the category: the first base in list order.
	EXPECT_EQ (registry ().findDescriptionForObject (leaf, "Rg Kind"), registry ().findDescription (idOf (81)));
	EXPECT_EQ (registry ().findDescriptionForObject (stranger, "Rg Kind"), nullptr);

	FUnknown* made = registry ().createObjectForObject (derived, "Rg Kind");
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (static_cast<RgComponent*> (castToCmObject (made))->argument, static_cast<void*> (derived.get ()));
	made->release ();
}

TEST_F (ComponentRegistryTest, OfKindCreationRefusesOtherClasses)
{
	ASSERT_TRUE (add ("Rg OfKind", "made", 91));
	FUnknown* fits = registry ().createObjectOfKind ("RgComponent", nullptr, idOf (91));
	ASSERT_NE (fits, nullptr);
	fits->release ();
	// An RgComponent is not an RgBase, so the three ways to create return null. With "CmObject"
	// the same entry succeeds, as a base class is enough.
	EXPECT_EQ (registry ().createObjectOfKind ("RgBase", nullptr, idOf (91)), nullptr);
	EXPECT_EQ (registry ().createObjectAtOfKind ("RgBase", nullptr, "Rg OfKind", 0), nullptr);
	EXPECT_EQ (registry ().createObjectByNameOfKind ("RgBase", nullptr, "Rg OfKind", "made"), nullptr);
	FUnknown* byName = registry ().createObjectByNameOfKind ("CmObject", nullptr, "Rg OfKind", "made");
	ASSERT_NE (byName, nullptr);
	byName->release ();
}

TEST_F (ComponentRegistryTest, ASwitchedOffComponentStaysOffWhenRegisteredAgain)
{
	ASSERT_TRUE (add ("Rg Stored", "off", 101));
	ASSERT_TRUE (add ("Rg Stored", "on", 102));
	registry ().findDescription (idOf (101))->setAvailable (false);
	registry ().storeAvailability ("Rg Stored");

	// Starts at -1, so that a read which leaves it untouched cannot pass for the stored 0.
	int32 value = -1;
	EXPECT_TRUE (FDefaultPool::instance ()->getInt ("Components\\Category Rg Stored\\Available", "off", value));
	EXPECT_EQ (value, 0);
	EXPECT_TRUE (FDefaultPool::instance ()->getInt ("Components\\Category Rg Stored\\Available", "on", value));
	EXPECT_EQ (value, 1);

	// As at the next start.
	registry ().removeDescription (idOf (101));
	registry ().removeDescription (idOf (102));
	ASSERT_TRUE (add ("Rg Stored", "off", 101));
	ASSERT_TRUE (add ("Rg Stored", "on", 102));
	EXPECT_FALSE (registry ().findDescription (idOf (101))->isAvailable ());
	EXPECT_TRUE (registry ().findDescription (idOf (102))->isAvailable ());
	// The default pool is shared by the process; entries left in it would switch this component
	// off again for a later registration.
	FDefaultPool::instance ()->removeDefaults ("Components\\Category Rg Stored\\Available", 0);
}

TEST_F (ComponentRegistryTest, MenusAndNameListsOfACategory)
{
	// Put in as "second", "first"; both the menu and the list have them in name order, so menu
	// item 1 is "second" and list entry 0 is "first".
	ASSERT_TRUE (add ("Rg Menu", "second", 111));
	ASSERT_TRUE (add ("Rg Menu", "first", 112));
	TRefHolder<CmObject> command (new RgBase, false);

	TRefHolder<UMenu> menu (registry ().createCategoryMenu ("Rg Menu", command), false);
	ASSERT_TRUE (menu);
	ASSERT_EQ (menu->countItems (), 2);
	UMenuItem* item = menu->getItem (1);
	ASSERT_NE (item, nullptr);
	EXPECT_EQ (std::u16string (item->getTitle ().text16 ()), u"second");
	char8 hex[33];
	idOf (111).toString (hex);
	// The title holds the component's name, while the item's own name carries the class ID as hex
	// text, which identifies the component by itself.
	EXPECT_STREQ (item->getName ().text8 (), hex);
	// An empty category gives null, not an empty menu; the name list below does the same.
	EXPECT_EQ (registry ().createCategoryMenu ("Rg Menu None", command), nullptr);

	TRefHolder<UStringListValue> names (registry ().createNameList ("Rg Menu"), false);
	ASSERT_TRUE (names);
	ASSERT_EQ (names->getCount (), 2);
	EXPECT_EQ (std::u16string (names->getStringAt (0)), u"first");
	EXPECT_EQ (registry ().createNameList ("Rg Menu None"), nullptr);
}

TEST_F (ComponentRegistryTest, PlugInsCreateByCategoryAndNameOrByClassIDText)
{
	ASSERT_TRUE (add ("Rg Plug", "Named", 121));
	IComponentRegistry* plugs = registry ().getInterface ();
	EXPECT_EQ (plugs->countComponents ("Rg Plug"), 1);
	EXPECT_STREQ (plugs->getComponentName ("Rg Plug", 0), "Named");
	EXPECT_EQ (plugs->getComponentName ("Rg Plug", 1), nullptr);

	char8 hex[33];
	idOf (121).toString (hex);
	// The category "UID", in just this spelling, makes the second text a class ID; it has to be
	// exactly 32 hex digits. The texts with 31 digits, with 33, and with a "g" as the last of 32
	// characters all give null, as a null text does.
	FUnknown* byID = plugs->createInstance ("UID", hex);
	ASSERT_NE (byID, nullptr);
	plugs->releaseInstance (byID);
	std::string shortText (hex, 31);
	std::string longText = std::string (hex) + "0";
	std::string notHex = std::string (hex, 31) + "g";
	EXPECT_EQ (plugs->createInstance ("UID", shortText.c_str ()), nullptr);
	EXPECT_EQ (plugs->createInstance ("UID", longText.c_str ()), nullptr);
	EXPECT_EQ (plugs->createInstance ("UID", notHex.c_str ()), nullptr);
	EXPECT_EQ (plugs->createInstance ("UID", nullptr), nullptr);
	EXPECT_EQ (plugs->createInstance ("uid", hex), nullptr);

	FUnknown* byName = plugs->createInstance ("Rg Plug", "named");
	ASSERT_NE (byName, nullptr);
	plugs->releaseInstance (byName);
	EXPECT_EQ (plugs->createInstance (nullptr, "named"), nullptr);
}

TEST_F (ComponentRegistryTest, IsReachedThroughItsInterfaceByClassID)
{
	// Others may hold the registry too, so the count is compared with where it started. Creating
	// by the interface's ID makes no second registry: it gives the same object with one more
	// reference, which made->release returns.
	int32 before = registry ().getRefCount ();
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (IComponentRegistry::iid);
	ASSERT_NE (made, nullptr);
	EXPECT_EQ (made, static_cast<FUnknown*> (registry ().getInterface ()));
	EXPECT_EQ (registry ().getRefCount (), before + 1);

	IComponentRegistry* queried = nullptr;
	ASSERT_EQ (registry ().queryInterface (IComponentRegistry::iid, reinterpret_cast<void**> (&queried)), kResultOk);
	EXPECT_EQ (queried, registry ().getInterface ());
	queried->release ();
	made->release ();
	EXPECT_EQ (registry ().getRefCount (), before);
}

TEST_F (ComponentRegistryTest, RegistersTheModuleFileTypeAtStartup)
{
	// The start-up list and mark come back for the tests after; the types stay.
	OneTimeListsSaved saved;
	EXPECT_TRUE (OneTimeProcedure::runStartup (0));
	FFileType* found = findFileTypeByExtension (u"dll");
	ASSERT_NE (found, nullptr);
	EXPECT_EQ (found, &registry ().getModuleFileType ());
}

TEST (FComponentDescription, OrdersByCategoryThenNameAndCopiesEveryField)
{
	const FUID id = idOf (41);
	TRefHolder<FComponentDescription> a (new FComponentDescription ("A", "z", &createComponent, 1, id), false);
	TRefHolder<FComponentDescription> b (new FComponentDescription ("B", "a", &createComponent, 1, id), false);
	// Differs from b in function, cardinality and ID, yet compares equal, since category and name
	// alone decide.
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
	// A count of 0 does not end the module: the holder still keeps it, and the next call uses it.
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_TRUE (module->isKindOf ("CmObject"));
}

TEST (FModuleBase, UsesComeAndGoFromManyThreads)
{
	TRefHolder<FModuleBase> module (new FModuleBase, false);
	constexpr int kThreads = 4;
	constexpr int kUses = 20000;
	// Runs one kind of call on four threads and joins them before returning, so the adding is
	// finished before the releasing starts.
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
	// The threads add 4 * 20000 = 80000 uses, so this call must return 80001; an update lost
	// between threads would make it smaller. The 80000 releases then leave 1, and the last call
	// returns 0.
	EXPECT_EQ (module->addUse (), kThreads * kUses + 1);
	run (false);
	EXPECT_EQ (module->releaseUse (), 0);
}

#ifndef _WIN32
// the stand-in's special-folder root (setSpecialFolderRoot), under which the
// local machine's registry is the test's own
namespace sharedfolder_test {

// A private registry store and special-folder root for each test.
class SharedComponentsFolderTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp writes the chosen name over the X characters, so the pattern has to be a
		// writable array and not a literal.
		char pattern[] = "/tmp/trackloft-shared-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		winposix::testing::setSpecialFolderRoot (root.c_str ());
	}
	void TearDown () override
	{
		// The root is taken back before the folder is deleted, so the special folders do not point
		// at a missing place.
		winposix::testing::setSpecialFolderRoot (nullptr);
		std::filesystem::remove_all (root);
	}

	std::u16string storedPath ()
	{
		FNPath setting (u"Software\\Zelmorith\\Shared Components\\Path", FPath::kFile);
		String text;
		if (!gRegistry->getString (FRegistry::kLocalMachine, &setting, text))
			return u"(none)";
		text.makeWide ();
		return text.text16 ();
	}

	std::string root;
};

} // namespace sharedfolder_test

using sharedfolder_test::SharedComponentsFolderTest;

TEST_F (SharedComponentsFolderTest, TakesTheCommonProgramFilesFolderAndRemembersIt)
{
	// The common folder has to exist for the search to take it; with "opt" missing, the next test
	// gets the fallback.
	std::filesystem::create_directories (root + "/opt");
	char16 common[MAX_PATH + 1] = {};
	ASSERT_TRUE (SHGetSpecialFolderPathW (nullptr, common, CSIDL_PROGRAM_FILES_COMMON, FALSE));
	EXPECT_EQ (FComponentRegistry::instance->findSharedComponentsFolder (), 0);
	// The expected path is built from what the system call returned, not from a fixed text, so it
	// follows the test's own root.
	EXPECT_EQ (storedPath (), std::u16string (common) + u"\\Zelmorith\\Shared Components");
}

TEST_F (SharedComponentsFolderTest, FallsBackToTheProgramFilesSetting)
{
	// No "opt": the special folder is not there.
	FNPath programFiles (u"Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", FPath::kFile);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kLocalMachine, &programFiles, u"Q:\\Elsewhere"));
	EXPECT_EQ (FComponentRegistry::instance->findSharedComponentsFolder (), 0);
	// The fallback appends the same two folders straight to the Program Files path, with no
	// common-files folder between.
	EXPECT_EQ (storedPath (), u"Q:\\Elsewhere\\Zelmorith\\Shared Components");
}

TEST_F (SharedComponentsFolderTest, AStoredPathWins)
{
	// The common folder is there as well, so it is the stored path that has to prevail; it stays
	// as it was, with nothing appended.
	std::filesystem::create_directories (root + "/opt");
	FNPath setting (u"Software\\Zelmorith\\Shared Components\\Path", FPath::kFile);
	ASSERT_TRUE (gRegistry->setString (FRegistry::kLocalMachine, &setting, u"Q:\\Mine"));
	EXPECT_EQ (FComponentRegistry::instance->findSharedComponentsFolder (), 0);
	EXPECT_EQ (storedPath (), u"Q:\\Mine");
}
#endif
