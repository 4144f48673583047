// Modules: loading real module libraries, their entry points and factory, the
// use count and the resident flag.

#include "base/fmodule.h"

#include "base/fclassregistry.h"
#include "base/modules/modulefiles.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace module_test {

using modulefiles::ModuleFolder;

struct ModuleFiles: ModuleFolder
{
	// A module of the file (the caller releases it).
	FModule* moduleOf (const std::u16string& text)
	{
		FNPath path (text.c_str (), FPath::kFile);
		return new FModule (&path);
	}
	// Puts a library of the given form at the relative path and returns a module for it that is
	// not loaded yet. The caller owns the reference here too.
	FModule* placed (const std::string& form, const std::string& relative)
	{
		return moduleOf (placeModule (form, relative));
	}
	// What the library reported so far, in order. It is a copy, so a later unload does not change
	// a list already taken.
	std::vector<std::string> events () const { return probe.events; }
};

TEST_F (ModuleFiles, LoadsALibraryWithoutInitDllThatHasAFactory)
{
	// With false the holder takes over the reference from new instead of adding one, so the module
	// ends with the holder.
	TRefHolder<FModule> module (placed ("noinit", "Plain.dll"), false);
	// Making the module maps nothing. getFactory (true) loads on demand, while getFactory (false)
	// answers only with what is loaded already.
	EXPECT_FALSE (isMapped ("Plain.dll"));
	ASSERT_NE (module->getFactory (true), nullptr);
	EXPECT_TRUE (module->isLoaded ());
	EXPECT_TRUE (isMapped ("Plain.dll"));
	EXPECT_EQ (module->getFactory (false)->countClasses (), 1);
	module->unload ();
	EXPECT_FALSE (module->isLoaded ());
	EXPECT_FALSE (isMapped ("Plain.dll"));
	EXPECT_EQ (module->getFactory (false), nullptr);
}

TEST_F (ModuleFiles, RefusedByInitDllIsUnmappedAtOnce)
{
	TRefHolder<FModule> module (placed ("initfalse", "Refused.dll"), false);
	// The library is already mapped when its InitDll refuses. The module has to undo that itself,
	// since the caller gets only null and has nothing to unload.
	EXPECT_EQ (module->getFactory (true), nullptr);
	EXPECT_FALSE (module->isLoaded ());
	EXPECT_FALSE (isMapped ("Refused.dll"));
	// Never initialised, so never told to exit.
	EXPECT_TRUE (events ().empty ());
}

TEST_F (ModuleFiles, WithoutUsableFactoryEndsUnloaded)
{
	struct Case
	{
		const char* form;  // null: no file at all
		const char* file;
	};
	// The first case fails because there is no file, the other two only after a library was found.
	// All must end in the same state, with nothing left mapped.
	for (const Case& c : {Case {nullptr, "Missing.dll"}, Case {"nofactory", "NoFactory.dll"},
	                      Case {"nullfactory", "NullFactory.dll"}})
	{
		SCOPED_TRACE (c.file);
		TRefHolder<FModule> module (c.form ? placed (c.form, c.file) : moduleOf (win (c.file)), false);
		EXPECT_FALSE (module->load ());
		EXPECT_FALSE (module->isLoaded ());
		EXPECT_EQ (module->getFactory (true), nullptr);
		EXPECT_FALSE (isMapped (c.file));
	}
}

TEST_F (ModuleFiles, LoadsOnlyNativePaths)
{
	placeModule ("full", "Reverb.dll");
	// The file exists, but a plain FPath does not get it loaded; the tests that succeed use an
	// FNPath. A module without a path fails in the same way.
	FPath plain (win ("Reverb.dll").c_str (), FPath::kFile);
	TRefHolder<FModule> module (new FModule (&plain), false);
	EXPECT_FALSE (module->load ());
	TRefHolder<FModule> none (new FModule, false);
	EXPECT_FALSE (none->load ());
	EXPECT_EQ (none->getFactory (true), nullptr);
}

TEST_F (ModuleFiles, GivesTheWideFactoryTheHostContextAndReleasesItBeforeExit)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	IModuleFactory* factory = module->getFactory (true);
	ASSERT_NE (factory, nullptr);
	EXPECT_EQ (events (), std::vector<std::string> {"context"});
	// The module holds the one reference; getFactory added none.
	EXPECT_EQ (factory->addRef (), 2u);
	// Back to the module's own reference, so that the unload below really ends the factory.
	EXPECT_EQ (factory->release (), 1u);
	EXPECT_EQ (module->getFactory (true), factory);

	module->unload ();
	// The factory's code lies in the library, so its last release must come before the exit call
	// and the unmapping. The single "context" also shows that the second getFactory did not load
	// again.
	EXPECT_EQ (events (), (std::vector<std::string> {"context", "factory released", "exit"}));
	EXPECT_FALSE (isMapped ("Reverb.dll"));
}

TEST_F (ModuleFiles, BasicFactoryIsNotHandedTheContext)
{
	TRefHolder<FModule> module (placed ("noinit", "Plain.dll"), false);
	ASSERT_NE (module->getFactory (true), nullptr);
	EXPECT_TRUE (events ().empty ());
}

TEST_F (ModuleFiles, DestroyingALoadedModuleUnloadsIt)
{
	FModule* module = placed ("full", "Reverb.dll");
	ASSERT_NE (module->getFactory (true), nullptr);
	module->release ();
	EXPECT_FALSE (isMapped ("Reverb.dll"));
	// The exit call is the last thing the library reports, even when the unload comes from the
	// destruction.
	EXPECT_EQ (events ().back (), "exit");
}

TEST_F (ModuleFiles, PlainModuleLoadsWithoutFactoryAndIsUnloadedWhenDestroyed)
{
	placeModule ("nofactory", "Plain.dll");
	FNPath path (win ("Plain.dll").c_str (), FPath::kFile);
	// The base class accepts a library without a factory, the same form that FModule refuses to
	// load above.
	FModuleBase* module = new FModuleBase (&path);
	ASSERT_TRUE (module->load ());
	EXPECT_TRUE (isMapped ("Plain.dll"));
	// A module of the base kind keeps no factory, so its end must free the library.
	module->release ();
	EXPECT_FALSE (isMapped ("Plain.dll"));
}

TEST_F (ModuleFiles, FindsEntryPointsOnlyWhileLoaded)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	// Unlike getFactory (true), asking for an entry point does not load the library.
	EXPECT_EQ (module->getProcAddress ("GetPluginFactory"), nullptr);
	ASSERT_TRUE (module->load ());
	EXPECT_NE (module->getProcAddress ("GetPluginFactory"), nullptr);
	EXPECT_EQ (module->getProcAddress ("NoSuchEntry"), nullptr);
	module->unload ();
	// An address obtained while the library was loaded is no longer valid after the unload, so
	// callers must ask again.
	EXPECT_EQ (module->getProcAddress ("GetPluginFactory"), nullptr);
}

TEST_F (ModuleFiles, LastUseUnloadsAModuleThatIsNotResident)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	ASSERT_NE (module->getFactory (true), nullptr);
	// Both calls return the new count, here 1, 2, 1 and 0, and only the step to 0 unloads. The
	// first answer of 1 shows that getFactory itself counts no use.
	EXPECT_EQ (module->addUse (), 1);
	EXPECT_EQ (module->addUse (), 2);
	EXPECT_EQ (module->releaseUse (), 1);
	EXPECT_TRUE (module->isLoaded ());
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_FALSE (module->isLoaded ());
	EXPECT_FALSE (isMapped ("Reverb.dll"));
	EXPECT_EQ (module->releaseUse (), 0) << "below zero answers 0";
	// Loaded again on the next demand.
	EXPECT_NE (module->getFactory (true), nullptr);
}

TEST_F (ModuleFiles, ResidentModuleStaysLoadedAfterItsLastUse)
{
	TRefHolder<FModule> module (placed ("resident", "Resident.dll"), false);
	IModuleFactory* factory = module->getFactory (true);
	ASSERT_NE (factory, nullptr);
	ModuleFactoryInfo info {};
	factory->getFactoryInfo (&info);
	// The module learns of the resident flag from the information handed in here.
	module->setFactoryInfo (info);
	EXPECT_TRUE (module->isResident ());
	EXPECT_STREQ (module->getFactoryInfo ().vendor, "Test Vendor");

	EXPECT_EQ (module->addUse (), 1);
	// The count reaches 0 as for any module, but the flag keeps the library mapped.
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_TRUE (module->isLoaded ());
	EXPECT_TRUE (isMapped ("Resident.dll"));
	// An explicit unload ignores the flag.
	module->unload ();
	EXPECT_FALSE (isMapped ("Resident.dll"));
}

TEST (FModule, OnlyFactoryFlagEightMakesItResident)
{
	TRefHolder<FModule> module (new FModule, false);
	ModuleFactoryInfo info {};
	// Both other flags are set together, to show that the module tests one bit and not whether
	// flags is zero.
	info.flags = ModuleFactoryInfo::kClassesNotCached | ModuleFactoryInfo::kAnyCategory;
	module->setFactoryInfo (info);
	EXPECT_FALSE (module->isResident ());
	info.flags = ModuleFactoryInfo::kResident;
	module->setFactoryInfo (info);
	EXPECT_TRUE (module->isResident ());
	info.flags = 0;
	module->setFactoryInfo (info);
	EXPECT_TRUE (module->isResident ()) << "information without the flag leaves it as it was";
	// The stored information is replaced all the same: flags now reads 0 although isResident still
	// answers true.
	EXPECT_EQ (module->getFactoryInfo ().flags, 0);
}

TEST_F (ModuleFiles, UsesFromManyThreadsKeepTheCount)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	ASSERT_NE (module->getFactory (true), nullptr);
	// This use keeps the count at 1 or more while the threads run. Without it a releaseUse could
	// reach 0 and unload the library in the middle of the test.
	module->addUse ();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++)
		threads.emplace_back ([&] {
			for (int i = 0; i < 2000; i++)
			{
				module->addUse ();
				module->releaseUse ();
			}
		});
	for (std::thread& thread : threads)
		thread.join ();
	EXPECT_TRUE (module->isLoaded ());
	// The 4 * 2000 pairs cancel out and leave only the test's own use; a lost update would show up
	// as a different count.
	EXPECT_EQ (module->releaseUse (), 0);
	EXPECT_FALSE (module->isLoaded ());
}

TEST_F (ModuleFiles, ModulesOfTheSameFileAreEqual)
{
	placeModule ("full", "Reverb.dll");
	placeModule ("full", "Other.dll");
	TRefHolder<FModule> a (moduleOf (win ("Reverb.dll")), false);
	TRefHolder<FModule> b (moduleOf (win ("Reverb.dll")), false);
	TRefHolder<FModule> c (moduleOf (win ("Other.dll")), false);
	TRefHolder<FModule> none (new FModule, false);
	EXPECT_TRUE (a->isEqual (b));
	EXPECT_TRUE (b->isEqual (a));
	EXPECT_FALSE (a->isEqual (c));
	EXPECT_FALSE (a->isEqual (none));
	// A module without a path equals itself but not one that has a path.
	EXPECT_TRUE (none->isEqual (none));
	EXPECT_FALSE (a->isEqual (nullptr));
	EXPECT_EQ (FModuleBase::castToModule (a), a.get ());
	// An object of another class gives null and not a wrongly typed pointer.
	EXPECT_EQ (FModuleBase::castToModule (&FFileType::getTextFileType ()), nullptr);
}

TEST_F (ModuleFiles, CopyIsUnloadedAndSharesNothingLoaded)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	ASSERT_NE (module->getFactory (true), nullptr);
	auto* copy = static_cast<FModule*> (module->clone ());
	ASSERT_NE (copy, nullptr);
	EXPECT_TRUE (copy->isA ("FModule"));
	// Equality goes by the file and not by the load state, so the loaded module and its unloaded
	// copy are equal.
	EXPECT_TRUE (copy->isEqual (module));
	EXPECT_FALSE (copy->isLoaded ());
	EXPECT_EQ (copy->getFactory (false), nullptr);
	// The copy holds no share in the library, so its end must leave the original loaded.
	copy->release ();
	EXPECT_TRUE (module->isLoaded ());
	EXPECT_NE (module->getFactory (false), nullptr);
}

TEST (FModuleBase, DisplayNameIsTheFileNameWithoutExtension)
{
	// No file is placed for this path: the name comes from the path's text alone.
	FNPath path (u"Z:\\plugins\\Reverb.dll", FPath::kFile);
	TRefHolder<FModuleBase> module (new FModuleBase (&path), false);
	String name;
	module->getDisplayName (name);
	EXPECT_EQ (std::u16string (name.text16 ()), u"Reverb");
	TRefHolder<FModuleBase> none (new FModuleBase, false);
	// name still holds "Reverb" from above, so the empty result proves that it is overwritten even
	// without a path.
	none->getDisplayName (name);
	EXPECT_EQ (std::u16string (name.text16 ()), u"");
}

TEST (FModuleBase, AreCreatableByClassName)
{
	for (const char8* name : {"FModuleBase", "FModule"})
	{
		SCOPED_TRACE (name);
		FUnknown* made = ClassFactory::instance ()->createInstance (name);
		ASSERT_NE (made, nullptr);
		CmObject* object = castToCmObject (made);
		ASSERT_NE (object, nullptr);
		EXPECT_TRUE (object->isA (name));
		// isA is given the object's own class name, while isKindOf also accepts a base class, as
		// FModule needs here.
		EXPECT_TRUE (object->isKindOf ("FModuleBase", true));
		EXPECT_EQ (static_cast<FModuleBase*> (object)->getPath (), nullptr);
		made->release ();
	}
}

TEST_F (ModuleFiles, FactoryRecordsArriveAtTheirFixedOffsets)
{
	TRefHolder<FModule> module (placed ("full", "Reverb.dll"), false);
	IModuleFactory* factory = module->getFactory (true);
	ASSERT_NE (factory, nullptr);
	IModuleFactoryWide* wide = nullptr;
	ASSERT_EQ (factory->queryInterface (IModuleFactoryWide::iid, reinterpret_cast<void**> (&wide)), kResultOk);

	// The records are read as raw bytes because their layout is an agreement with separately built
	// libraries. Going through the struct's members would hide a shifted field.
	uint8 bytes[sizeof (ModuleClassInfoWide)] = {};
	ASSERT_EQ (wide->getClassInfoWide (0, reinterpret_cast<ModuleClassInfoWide*> (bytes)), kResultOk);
	auto int32At = [&] (size_t offset) {
		int32 value;
		// Copying avoids reading an int32 through a byte pointer of another type.
		std::memcpy (&value, bytes + offset, 4);
		return value;
	};
	EXPECT_EQ (bytes[0], 0x52);
	EXPECT_EQ (int32At (16), 0x7fffffff);
	EXPECT_STREQ (reinterpret_cast<const char*> (bytes + 20), "Audio Effect");
	EXPECT_EQ (bytes[52], 'T');
	EXPECT_EQ (bytes[53], 0) << "UTF-16, low byte first";
	EXPECT_EQ (bytes[54], 'e');
	// The text at 52 has room for 64 units of two bytes: 52 + 128 = 180. In the record with
	// single-byte text below, the same room ends at 52 + 64 = 116.
	EXPECT_EQ (int32At (180), 0x11);
	EXPECT_STREQ (reinterpret_cast<const char*> (bytes + 184), "Fx|Reverb");
	EXPECT_EQ (bytes[440], '1');
	EXPECT_EQ (bytes[568], 'S');

	uint8 ex[sizeof (ModuleClassInfoEx)] = {};
	ASSERT_EQ (wide->getClassInfoEx (0, reinterpret_cast<ModuleClassInfoEx*> (ex)), kResultOk);
	EXPECT_STREQ (reinterpret_cast<const char*> (ex + 52), "Test Reverb");
	EXPECT_EQ (ex[116], 0x11);
	EXPECT_STREQ (reinterpret_cast<const char*> (ex + 312), "1.2.3");
	EXPECT_STREQ (reinterpret_cast<const char*> (ex + 376), "SDK 2");

	uint8 info[sizeof (ModuleFactoryInfo)] = {};
	factory->getFactoryInfo (reinterpret_cast<ModuleFactoryInfo*> (info));
	EXPECT_STREQ (reinterpret_cast<const char*> (info + 64), "http://vendor.test");
	EXPECT_STREQ (reinterpret_cast<const char*> (info + 320), "mail@vendor.test");
	// Returns the reference from queryInterface while the library is still loaded, before the
	// holder lets the module go.
	wide->release ();
}

} // namespace module_test
