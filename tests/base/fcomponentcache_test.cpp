/*
 * Checks how FComponentRegistry takes in the classes of a module and remembers them in an
 * FDefaults group. registerModuleClasses reads them from the module's factory and writes the
 * group; restoreModuleClasses rebuilds the descriptions from that group at a later start.
 * registerFactory is the uncached way in, open only to factories of modules the registry already
 * lists. The tests share one registry instance, so each uses module numbers of its own for its
 * class IDs and takes its classes out again afterwards.
 */
#include "base/fcomponentregistry.h"
#include "base/fmodule.h"
#include "collect/cmlinkedlist.h"
#include "storage/fdefaults.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace componentcache_test {

// The first word holds the module number and the second the class index: classOf (2, 7) consists
// of 0x43430002, 7, 5 and 6. Different module numbers therefore keep the tests from meeting each
// other's classes.
FUID classOf (uint32 module, uint32 index)
{
	return FUID (0x43430000 + module, index, 0x5, 0x6);
}

struct CcClass
{
	FUID id;
	std::string category;
	std::string name;
};

// A factory of narrow records only, so that the program widens them.
class CcFactory: public IModuleFactoryEx
{
public:
	// Answers one interface only. No reference is added, since the counting below is a dummy.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUID (iid) == FUID (IModuleFactoryEx::iid))
		{
			*obj = static_cast<IModuleFactoryEx*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	// The factories are local variables of the tests, so a release must never delete them.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	tresult getFactoryInfo (ModuleFactoryInfo* info) override
	{
		// The class records set no vendor of their own, yet the tests find this text both in the
		// cache group and on a description.
		strcpy (info->vendor, "Cache Vendor");
		info->flags = flags;
		return kResultOk;
	}
	int32 countClasses () override { return static_cast<int32> (classes.size ()); }
	tresult getClassInfo (int32 index, ModuleClassInfoEx* info) override
	{
		if (index < 0 || index >= countClasses ())
			return kInvalidArgument;
		classes[index].id.copyTo (info->classID);
		info->cardinality = 1;
		// strncpy fills the rest of the field with zeros, but leaves no terminator if the text
		// takes up the whole field. The short test names stay clear of that.
		strncpy (info->category, classes[index].category.c_str (), sizeof (info->category));
		strncpy (info->name, classes[index].name.c_str (), sizeof (info->name));
		return kResultOk;
	}
	tresult getClassInfoEx (int32 index, ModuleClassInfoEx* info) override
	{
		// The version is added only to a record that was filled, so a bad index gives the same
		// error from both methods.
		tresult result = getClassInfo (index, info);
		if (result == kResultOk)
			strcpy (info->version, "1.0");
		return result;
	}
	tresult createInstance (const uint8*, const uint8*, void** obj) override
	{
		*obj = nullptr;
		return kNotImplemented;
	}

	// Exempts the factory from the registry's list of allowed categories. A test that wants the
	// list to count sets the flags to 0.
	int32 flags = ModuleFactoryInfo::kAnyCategory;
	std::vector<CcClass> classes;
};

// Lends a module a factory it does not own. The destructor clears the pointer before the FModule
// destructor runs, so the base class finds no factory left to deal with.
class CcModule: public FModule
{
public:
	explicit CcModule (CcFactory& source, FPath* path = nullptr) : FModule (path) { factory = &source; }
	~CcModule () override { factory = nullptr; }
};

// Reaches the registry's category list, which the program fills nowhere.
struct CcAccess: FComponentRegistry
{
	static TArray<String>& allowed (FComponentRegistry& registry)
	{
		// A member pointer named through the derived class may reach a protected member, and its
		// type still belongs to FComponentRegistry. It can thus be applied to the real registry
		// without casting it to CcAccess.
		return registry.*(&CcAccess::allowedCategories);
	}
	// Lets a test put a module into the list of loaded ones without loading a file.
	static CmLinkedList* modulesOf (FComponentRegistry& registry) { return registry.*(&CcAccess::modules); }
};

class ComponentCacheTest: public ::testing::Test
{
protected:
	FComponentRegistry& registry () { return *FComponentRegistry::instance; }

	// Numbers the IDs from 0 at each call, so the index inside an ID can differ from the position
	// in the factory. Each ID is also noted for TearDown. A second call with the same module
	// number would repeat IDs.
	void addClasses (CcFactory& factory, uint32 module, int32 count, const char8* category = "Cache Fx")
	{
		for (int32 i = 0; i < count; i++)
		{
			factory.classes.push_back ({classOf (module, i), category, "Class " + std::to_string (i)});
			added.push_back (classOf (module, i));
		}
	}

	// The registry outlives the test, so leftover classes or allowed categories would change the
	// outcome of later tests. The list may also hold IDs that were never registered.
	void TearDown () override
	{
		for (const FUID& id : added)
			registry ().removeDescription (id);
		CcAccess::allowed (registry ()).removeAll ();
	}

	std::vector<FUID> added;
};

} // namespace componentcache_test

using namespace componentcache_test;

TEST_F (ComponentCacheTest, AClassesNotCachedFactoryIsLoadedAtEveryStart)
{
	CcFactory factory;
	// Added to the default flags, so the category exemption stays in force.
	factory.flags |= ModuleFactoryInfo::kClassesNotCached;
	addClasses (factory, 1, 2);
	TRefHolder<CcModule> module (new CcModule (factory), false);
	TRefHolder<FDefaults> group (new FDefaults ("Cache NotCached", 1), false);

	EXPECT_TRUE (registry ().registerModuleClasses (group, module));
	EXPECT_NE (registry ().findDescription (classOf (1, 1)), nullptr);
	// The count of -1 marks a group without cached classes. The vendor is still written, but
	// restoring returns false, so the module itself has to be asked again.
	EXPECT_EQ (group->getInt ("NumClasses"), -1);
	EXPECT_FALSE (group->hasValue ("Class 00 - CID"));
	EXPECT_STREQ (group->getString8 ("Vendor"), "Cache Vendor");
	EXPECT_FALSE (registry ().restoreModuleClasses (group, module));
}

TEST_F (ComponentCacheTest, KeysCarryTheClassIndexWithAtLeastTwoDigits)
{
	CcFactory factory;
	// 124 classes give the indexes 0 to 123, which covers both the padded form "07" and the
	// three-digit form "123".
	addClasses (factory, 2, 124);
	TRefHolder<CcModule> module (new CcModule (factory), false);
	TRefHolder<FDefaults> group (new FDefaults ("Cache Digits", 1), false);
	ASSERT_TRUE (registry ().registerModuleClasses (group, module));
	EXPECT_EQ (group->getInt ("NumClasses"), 124);
	char8 hex[33];
	classOf (2, 7).toString (hex);
	EXPECT_STREQ (group->getString8 ("Class 07 - CID"), hex);
	EXPECT_TRUE (group->hasValue ("Class 123 - Name"));
	EXPECT_FALSE (group->hasValue ("Class 7 - CID"));
	// The factory gave the version as narrow text; the group holds it as 16-bit text.
	EXPECT_EQ (std::u16string (group->getString ("Class 07 - Version")), u"1.0");

	// Next start: the classes come from the group.
	for (const FUID& id : added)
		registry ().removeDescription (id);
	// All descriptions were removed just before, so the ones found now must have been built from
	// the group.
	EXPECT_TRUE (registry ().restoreModuleClasses (group, module));
	FComponentDescription* restored = registry ().findDescription (classOf (2, 123));
	ASSERT_NE (restored, nullptr);
	EXPECT_EQ (std::u16string (restored->getName ()), u"Class 123");
	EXPECT_STREQ (restored->getCategory (), "Cache Fx");
	EXPECT_EQ (std::u16string (restored->getVersion ().text16 ()), u"1.0");
}

TEST_F (ComponentCacheTest, OnlyAllowedCategoriesUnlessTheFactoryIsExempt)
{
	CcFactory factory;
	// Without the exemption the list of allowed categories applies.
	factory.flags = 0;
	addClasses (factory, 3, 1, "Cache Allowed");
	addClasses (factory, 4, 1, "Cache Other");
	TRefHolder<CcModule> module (new CcModule (factory), false);
	TRefHolder<FDefaults> group (new FDefaults ("Cache Allowed", 1), false);
	CcAccess::allowed (registry ()).add (String ("Cache Allowed"));
	// One class outside the list turns down the whole factory: class (3, 0) stays out although its
	// own category is allowed, and nothing is written to the group.
	EXPECT_FALSE (registry ().registerModuleClasses (group, module));
	EXPECT_EQ (registry ().findDescription (classOf (3, 0)), nullptr);
	EXPECT_FALSE (group->hasValue ("Class 00 - CID"));

	// The same module is accepted once its factory is exempt, including class (4, 0), whose
	// category is not on the list.
	factory.flags = ModuleFactoryInfo::kAnyCategory;
	EXPECT_TRUE (registry ().registerModuleClasses (group, module));
	EXPECT_NE (registry ().findDescription (classOf (4, 0)), nullptr);
}

TEST_F (ComponentCacheTest, AnIncompleteGroupRegistersNothing)
{
	CcFactory factory;
	addClasses (factory, 5, 3);
	TRefHolder<CcModule> module (new CcModule (factory), false);
	TRefHolder<FDefaults> group (new FDefaults ("Cache Incomplete", 1), false);
	ASSERT_TRUE (registry ().registerModuleClasses (group, module));
	for (const FUID& id : added)
		registry ().removeDescription (id);

	// Damages the last of the three classes on purpose. Classes 0 and 1 are still readable, so
	// their absence afterwards shows that the group is read in full before anything is registered.
	group->getValues ().remove ("Class 02 - Name");
	EXPECT_FALSE (registry ().restoreModuleClasses (group, module));
	EXPECT_EQ (registry ().findDescription (classOf (5, 0)), nullptr);
	EXPECT_EQ (registry ().findDescription (classOf (5, 1)), nullptr);

	// Unreadable class IDs fail the same way.
	group->setString16 ("Class 02 - Name", u"Class 2");
	// Has the right length of 32, but the final G is not a hex digit.
	group->setString8 ("Class 01 - CID", "0123456789ABCDEF0123456789ABCDEG");
	EXPECT_FALSE (registry ().restoreModuleClasses (group, module));
	EXPECT_EQ (registry ().findDescription (classOf (5, 0)), nullptr);

	// A forged count fails at the first class that is not there, without
	// reserving room for all it claims.
	char8 cid[40] = {};
	classOf (5, 1).toString (cid);
	// Puts a valid ID back, so that the count is the only thing wrong. The first class missing is
	// then the one with index 3.
	group->setString8 ("Class 01 - CID", cid);
	group->setInt ("NumClasses", 0x7FFFFFFF);
	EXPECT_FALSE (registry ().restoreModuleClasses (group, module));
	EXPECT_EQ (registry ().findDescription (classOf (5, 0)), nullptr);
}

TEST_F (ComponentCacheTest, NarrowNamesAreWidenedBySignExtension)
{
	ModuleClassInfoEx narrow;
	memset (&narrow, 0, sizeof (narrow));
	strcpy (narrow.name, "Caf\xE9");
	// Covers the case of a text that fills its field, where the conversion must stop at the end of
	// the field and not look for a terminator.
	memset (narrow.vendor, 'V', sizeof (narrow.vendor));  // fills its field: no terminator
	ModuleClassInfoWide wide;
	// A non-zero fill makes any field that the conversion leaves unwritten show up in the checks
	// below.
	memset (&wide, 0x55, sizeof (wide));
	FComponentRegistry::convertClassInfo (narrow, wide);
	// The byte 0xE9 is -23 as a signed char, and -23 in 16 bits is 0xFFE9, not 0x00E9.
	EXPECT_EQ (wide.name[3], 0xFFE9);
	EXPECT_EQ (wide.name[4], 0);
	EXPECT_EQ (wide.name[63], 0);
	// The length is given explicitly because the 64 units have no terminator after them.
	EXPECT_EQ (std::u16string (wide.vendor, 64), std::u16string (64, u'V'));
	EXPECT_EQ (wide.version[0], 0);
}

TEST_F (ComponentCacheTest, TheFirstModuleKeepsAClassID)
{
	CcFactory first;
	addClasses (first, 6, 1);
	CcFactory second;
	// The same class ID as in the first factory but another name, so the description tells whose
	// record was kept.
	second.classes.push_back ({classOf (6, 0), "Cache Fx", "Copy"});
	// This class has index 0 in its ID but position 1 in the factory, and the cache keys go by the
	// position: "Class 01".
	addClasses (second, 7, 1);
	TRefHolder<CcModule> firstModule (new CcModule (first), false);
	TRefHolder<CcModule> secondModule (new CcModule (second), false);
	TRefHolder<FDefaults> firstGroup (new FDefaults ("Cache First", 1), false);
	TRefHolder<FDefaults> secondGroup (new FDefaults ("Cache Second", 1), false);
	ASSERT_TRUE (registry ().registerModuleClasses (firstGroup, firstModule));
	// Still succeeds, because one of the two classes is new.
	ASSERT_TRUE (registry ().registerModuleClasses (secondGroup, secondModule));
	EXPECT_EQ (std::u16string (registry ().findDescription (classOf (6, 0))->getName ()), u"Class 0");
	EXPECT_FALSE (secondGroup->hasValue ("Class 00 - CID"));
	EXPECT_TRUE (secondGroup->hasValue ("Class 01 - CID"));
	// The class passed over left a gap at index 00, and restoring from such a group returns false.
	EXPECT_FALSE (registry ().restoreModuleClasses (secondGroup, secondModule));
}

TEST_F (ComponentCacheTest, WithoutACacheGroupTheClassesStillRegister)
{
	CcFactory factory;
	addClasses (factory, 8, 2);
	TRefHolder<CcModule> module (new CcModule (factory), false);
	// The group is optional for registering, but without one there is nothing to restore from.
	EXPECT_TRUE (registry ().registerModuleClasses (nullptr, module));
	EXPECT_NE (registry ().findDescription (classOf (8, 1)), nullptr);
	EXPECT_FALSE (registry ().restoreModuleClasses (nullptr, module));
}

TEST_F (ComponentCacheTest, OnlyAFactoryOfALoadedModuleMayRegister)
{
	CcFactory stranger;
	addClasses (stranger, 9, 1);
	// The factory is in no module the registry lists, so it is refused before any of its classes
	// is taken in.
	EXPECT_EQ (registry ().getInterface ()->registerFactory (&stranger, nullptr), kInvalidArgument);
	EXPECT_EQ (registry ().getInterface ()->registerFactory (nullptr, nullptr), kInvalidArgument);
	EXPECT_EQ (registry ().findDescription (classOf (9, 0)), nullptr);
}

TEST_F (ComponentCacheTest, ALoadedModulesFactoryRegistersItsClassesUncached)
{
	CcFactory factory;
	addClasses (factory, 10, 2);
	// No holder here: the reference from creation goes into the registry's list, and the test gets
	// it back through takeModule at the end.
	auto* module = new CcModule (factory);
	ASSERT_TRUE (CcAccess::modulesOf (registry ())->add (module));
	int32 index = registry ().countModules () - 1;
	// Makes sure the new module is the last in the list, since the clean-up takes it out by this
	// index.
	ASSERT_EQ (registry ().getModule (index), module);

	EXPECT_EQ (registry ().getInterface ()->registerFactory (&factory, nullptr), kResultOk);
	FComponentDescription* description = registry ().findDescription (classOf (10, 1));
	ASSERT_NE (description, nullptr);
	EXPECT_TRUE (description->isKindOf ("FPluginComponent"));
	// A second time the known classes are passed over.
	EXPECT_EQ (registry ().getInterface ()->registerFactory (&factory, nullptr), kResultOk);
	// Also relies on the other tests having removed their "Cache Fx" classes.
	EXPECT_EQ (registry ().countComponents ("Cache Fx"), 2);

	for (const FUID& id : added)
		registry ().removeDescription (id);
	// The classes were removed by hand before the module goes, so TearDown has nothing left to do
	// for them.
	added.clear ();
	// The factory is a local variable, so the module that points to it must leave the shared
	// registry before the test ends.
	registry ().takeModule (index)->release ();
}

TEST_F (ComponentCacheTest, AModuleThatRegisteredNothingIsRefusedForTheRun)
{
	CcFactory empty;
	FNPath path (u"Q:\\Cache\\Empty.dll", FPath::kFile);
	// The path is what the refusal goes by. A new module object with the same path is still
	// refused, while the same factory under another path gets in.
	TRefHolder<CcModule> module (new CcModule (empty, &path), false);
	EXPECT_FALSE (registry ().registerModuleClasses (nullptr, module));

	// The same file with classes now: still refused.
	addClasses (empty, 11, 1);
	TRefHolder<CcModule> again (new CcModule (empty, &path), false);
	EXPECT_FALSE (registry ().registerModuleClasses (nullptr, again));
	EXPECT_EQ (registry ().findDescription (classOf (11, 0)), nullptr);

	FNPath other (u"Q:\\Cache\\Other.dll", FPath::kFile);
	TRefHolder<CcModule> fresh (new CcModule (empty, &other), false);
	EXPECT_TRUE (registry ().registerModuleClasses (nullptr, fresh));
	FComponentDescription* description = registry ().findDescription (classOf (11, 0));
	ASSERT_NE (description, nullptr);
	EXPECT_EQ (std::u16string (description->getVendor ()), u"Cache Vendor");
}

namespace componentcache_test {

// Writes each call down as a short text, such as "0 id group module", so one comparison checks the
// order, the ID, the group and the module together. The ID is compared with module number 12, so
// the listener fits only the test below.
struct CcListener: IComponentClassListener
{
	void classRegistered (FModuleBase* module, const ModuleClassInfoWide* info, int32 index, FDefaults* group) override
	{
		calls.push_back (std::to_string (index) + (FUID (info->classID) == classOf (12, index) ? " id" : " other") +
		                 (group == expectedGroup ? " group" : "") + (module == expectedModule ? " module" : ""));
	}
	std::vector<std::string> calls;
	FDefaults* expectedGroup = nullptr;
	FModuleBase* expectedModule = nullptr;
};

} // namespace componentcache_test

TEST_F (ComponentCacheTest, ListenersHearOfEveryClassTakenIn)
{
	CcFactory factory;
	addClasses (factory, 12, 2);
	TRefHolder<CcModule> module (new CcModule (factory), false);
	TRefHolder<FDefaults> group (new FDefaults ("Cache Listened", 1), false);
	CcListener listener;
	listener.expectedGroup = group;
	listener.expectedModule = module;
	// The list of listeners is shared and keeps a pointer to this local variable, so it has to be
	// removed before the test ends.
	FComponentRegistry::addClassListener (&listener);

	ASSERT_TRUE (registry ().registerModuleClasses (group, module));
	EXPECT_EQ (listener.calls, (std::vector<std::string> {"0 id group module", "1 id group module"}));

	listener.calls.clear ();
	// Class 0 stays registered, so restoring takes in class 1 alone and the listener hears of that
	// one only.
	registry ().removeDescription (classOf (12, 1));
	EXPECT_TRUE (registry ().restoreModuleClasses (group, module));
	EXPECT_EQ (listener.calls, (std::vector<std::string> {"1 id group module"})) << "known classes are passed over";

	FComponentRegistry::removeClassListener (&listener);
	FComponentRegistry::removeClassListener (&listener);  // absent: nothing happens
	listener.calls.clear ();
	// Makes room for a class to be taken in again; otherwise the silence of the removed listener
	// would prove nothing.
	registry ().removeDescription (classOf (12, 0));
	EXPECT_TRUE (registry ().restoreModuleClasses (group, module));
	EXPECT_TRUE (listener.calls.empty ());
}

namespace componentcache_test {

// Knows the path of the first class only.
struct CcLocator: IComponentLocator
{
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUID (iid) == IComponentLocator::iid)
		{
			*obj = static_cast<IComponentLocator*> (this);
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	// Reports success with a buffer that is full to the last unit, so the caller has to set the
	// end of the text itself.
	tresult getClassPath (const uint8* classID, char16* buffer, int32 size) override
	{
		if (FUID (classID) != classOf (13, 0))
			return kInvalidArgument;
		for (int32 i = 0; i < size; i++)
			buffer[i] = u'P';  // fills the buffer: no terminator
		return kResultOk;
	}
	// Knows the first class only, like getClassPath, so the second class is left without a
	// location.
	tresult getClassSubPath (const uint8* classID, char16* buffer, int32) override
	{
		if (FUID (classID) != classOf (13, 0))
			return kInvalidArgument;
		std::u16string text = u"Sub\\First.dll";
		std::copy (text.begin (), text.end () + 1, buffer);
		return kResultOk;
	}
};

} // namespace componentcache_test

TEST_F (ComponentCacheTest, TheContextOfAFactoryLocatesItsClasses)
{
	CcFactory factory;
	addClasses (factory, 13, 2);
	auto* module = new CcModule (factory);
	ASSERT_TRUE (CcAccess::modulesOf (registry ())->add (module));
	int32 index = registry ().countModules () - 1;
	CcLocator locator;
	EXPECT_EQ (registry ().getInterface ()->registerFactory (&factory, &locator), kResultOk);

	FComponentDescription* first = registry ().findDescription (classOf (13, 0));
	FComponentDescription* second = registry ().findDescription (classOf (13, 1));
	ASSERT_TRUE (first && second);
	EXPECT_EQ (std::u16string (first->getSubPath ().text16 ()), u"Sub\\First.dll");
	ASSERT_NE (first->getModulePath (), nullptr);
	// The locator fills whatever it is given, so the caller's buffer sets the length: 1023 units
	// of text remain, which make 1024 with the terminator.
	EXPECT_EQ (std::u16string (first->getModuleName ()), std::u16string (1023, u'P'));
	// A locator that fails for a class does not keep it from being registered; its sub path just
	// stays empty.
	EXPECT_EQ (std::u16string (second->getSubPath ().text16 ()), u"");

	for (const FUID& id : added)
		registry ().removeDescription (id);
	added.clear ();
	registry ().takeModule (index)->release ();
}
