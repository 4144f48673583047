// The module manager: folder scans over real module files, the module cache
// and its validity by file time, shell links, cache keys and sub-paths.

#include "base/fmodulemanager.h"

#include "base/fmodule.h"
#include "base/modules/modulefiles.h"
#include "gui/dialogs/umenu.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace modulemanager_test {

// Returns a copy of the text, so the result does not depend on the local String.
std::string displayName (FModuleBase* module)
{
	String name;
	module->getDisplayName (name);
	return name.text8 ();
}

// Makes FModules and records the cache calls. Restoring succeeds when the
// group holds what registering wrote into it.
class RecordingManager: public FModuleManager
{
public:
	// The name given here is the default folder below the program folder and also the first part
	// of the cache keys, as in "Components\Reverb".
	RecordingManager () : FModuleManager (u"Components") {}

	// The static_cast in registerModuleClasses relies on this: what the manager makes through this
	// hook is an FModule.
	FModuleBase* createModule (FPath* path) override { return new FModule (path); }

	// Answers from the cache group alone and never touches the module's library, so a scan that
	// only restores leaves the file unmapped. Without a group it fails.
	bool restoreModuleClasses (FDefaults* group, FModuleBase* module) override
	{
		calls.push_back ("restore " + displayName (module));
		return group && group->getInt ("Classes") == 1;
	}

	// The call is noted before anything can fail, so refused modules show up in calls too. A false
	// answer makes the manager drop the module.
	bool registerModuleClasses (FDefaults* group, FModuleBase* module) override
	{
		calls.push_back ("register " + displayName (module));
		// getSubPath answers only while a scan is running, so it has to be asked from inside this
		// hook; after scanFolder returns it would give false.
		String sub;
		if (getSubPath (module->getPath (), sub))
			subPaths.push_back (sub.text8 ());
		// A second path, unrelated to the module being registered, is asked during the same scan.
		// The answer is overwritten by each registration, so tests that use it place a single
		// module.
		if (probePath)
		{
			probeAnswer = getSubPath (probePath, sub);
			probeText = sub.text8 ();
		}
		// With refuse set the factory is not even asked for. Otherwise a module file without a
		// factory fails here, before anything is written into the group.
		if (refuse || !static_cast<FModule*> (module)->getFactory (true))
			return false;
		if (group)
			group->setInt ("Classes", 1);
		return true;
	}

	// Sorts a copy because the order in which a folder lists its files is not fixed; calls itself
	// keeps the real order.
	std::vector<std::string> sortedCalls () const
	{
		std::vector<std::string> sorted (calls);
		std::sort (sorted.begin (), sorted.end ());
		return sorted;
	}

	// One entry for each hook call, "restore NAME" or "register NAME", in the order the manager
	// made them.
	std::vector<std::string> calls;
	std::vector<std::string> subPaths;
	bool refuse = false;
	// Not owned; it must stay alive for as long as scans run. Null turns the probe off.
	FPath* probePath = nullptr;
	bool probeAnswer = false;
	std::string probeText;
};

// A program folder with its Components folder and a settings folder of its
// own, in a fixed time zone.
struct ManagerFolders: modulefiles::ModuleFolder
{
	FNPath savedProgram;
	FNPath savedSettings;
	std::string savedZone;
	// Tells a TZ that was unset from one that was set to an empty text, so that TearDown can bring
	// back either state.
	bool hadZone = false;

	void SetUp () override
	{
		ModuleFolder::SetUp ();
		if (const char* zone = std::getenv ("TZ"))
		{
			savedZone = zone;
			hadZone = true;
		}
		// The cache stores file times in local time. With UTC the expected number can be worked
		// out without an offset or daylight saving.
		setenv ("TZ", "UTC0", 1);
		// The C library takes over a changed TZ only when told to, hence the call after each
		// change.
		tzset ();
		std::filesystem::create_directories (host ("program/Components"));
		std::filesystem::create_directories (host ("settings"));
		// Both getters return references to process-wide paths. The old values must be copied
		// before the assignments below replace them.
		savedProgram = getApplicationFolder ();
		savedSettings = getApplicationDataFolder ();
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
		getApplicationDataFolder () = FNPath (win ("settings").c_str (), FPath::kFolder);
	}
	// Puts the process-wide paths and the time zone back before the base class cleans up, so later
	// tests don't see the temporary folders.
	void TearDown () override
	{
		getApplicationFolder () = savedProgram;
		getApplicationDataFolder () = savedSettings;
		if (hadZone)
			setenv ("TZ", savedZone.c_str (), 1);
		else
			unsetenv ("TZ");
		tzset ();
		ModuleFolder::TearDown ();
	}

	FNPath folder (const std::string& relative) const { return FNPath (win (relative).c_str (), FPath::kFolder); }
	FNPath file (const std::string& relative) const { return FNPath (win (relative).c_str (), FPath::kFile); }

	// The key the manager gives a module of the file.
	std::string keyOf (FModuleManager& manager, const std::u16string& text) const
	{
		// The file need not exist: the key comes from the path text, and the module is made
		// without loading a library.
		FNPath path (text.c_str (), FPath::kFile);
		// The false makes the holder adopt the reference that new returns, so the module goes when
		// this function ends.
		TRefHolder<FModule> module (new FModule (&path), false);
		String key;
		manager.makeCacheKey (module, key);
		return key.text8 ();
	}

	// A failing ASSERT leaves only this helper, not the calling test; the test goes on with the
	// failure recorded.
	void setModified (const std::string& relative, time_t seconds) const
	{
#ifdef _WIN32
		// The file clock may count from another epoch than the system clock, so the time is
		// converted first. The error code overload reports failure without throwing.
		std::error_code failed;
		std::filesystem::last_write_time (
		    host (relative), std::chrono::file_clock::from_sys (std::chrono::system_clock::from_time_t (seconds)), failed);
		ASSERT_FALSE (failed);
#else
		// The first entry is the access time, the second the modification time, both in whole
		// seconds.
		timespec times[2] = {{seconds, 0}, {seconds, 0}};
		ASSERT_EQ (utimensat (AT_FDCWD, host (relative).c_str (), times, 0), 0);
#endif
	}

	// Reads the time from the manager's cache pool. The answer -1 stands for a key that has no
	// group, which is how tests see that a refused module left nothing behind.
	int32 storedTime (FModuleManager& manager, const std::string& key)
	{
		FDefaults* group = manager.getCachePool ()->getDefaults (key.c_str (), 1, false);
		return group ? group->getInt ("LastModified") : -1;
	}
};

// The scan goes down into subfolders and passes over the text file. It also writes the cache file
// by itself, while the manager is still alive.
TEST_F (ManagerFolders, ScanningTwiceTakesEveryModuleInOnce)
{
	placeModule ("full", "program/Components/Reverb.dll");
	placeModule ("full", "program/Components/Sub/Delay.dll");
	writeFile ("program/Components/readme.txt", "not a module");
	RecordingManager manager;
	FNPath components = folder ("program/Components");
	EXPECT_EQ (manager.scanFolder (&components, nullptr), 2);
	EXPECT_EQ (manager.sortedCalls (), (std::vector<std::string> {"register Delay", "register Reverb"}));
	EXPECT_EQ (manager.countModules (), 2);
	EXPECT_TRUE (fileExists ("settings/ModuleManager/Module Cache.xml"));

	// The result counts modules newly taken in, not files found. Both are listed already, so
	// neither hook is called again.
	EXPECT_EQ (manager.scanFolder (&components, nullptr), 0);
	EXPECT_EQ (manager.calls.size (), 2u);
	EXPECT_EQ (manager.countModules (), 2);
}

// The first manager lives in a scope of its own, so the second one can know the module only from
// the cache file on disk.
TEST_F (ManagerFolders, UnchangedModuleIsKnownFromTheCacheWithoutLoading)
{
	placeModule ("full", "program/Components/Reverb.dll");
	FNPath components = folder ("program/Components");
	{
		RecordingManager first;
		ASSERT_EQ (first.scanFolder (&components, nullptr), 1);
	}
	// The first manager's end unloaded the library. Without this check, the same check after the
	// second scan could not tell who had mapped it.
	EXPECT_FALSE (isMapped ("program/Components/Reverb.dll"));
	RecordingManager second;
	EXPECT_EQ (second.scanFolder (&components, nullptr), 1);
	EXPECT_EQ (second.calls, std::vector<std::string> {"restore Reverb"});
	EXPECT_FALSE (isMapped ("program/Components/Reverb.dll"));
}

TEST_F (ManagerFolders, ChangedModuleRegistersAgainAndItsGroupGetsTheNewTime)
{
	placeModule ("full", "program/Components/Reverb.dll");
	FNPath components = folder ("program/Components");
	{
		RecordingManager first;
		ASSERT_EQ (first.scanFolder (&components, nullptr), 1);
	}
	// Stored, this becomes 1700000000 + 2177452800 = 3877452800, which is above the int32 limit of
	// 2147483647 and reads back as -417514496. The cast in the check below wraps the same way.
	const time_t changed = 1700000000;  // 2023-11-14 22:13:20 UTC
	setModified ("program/Components/Reverb.dll", changed);
	{
		RecordingManager second;
		EXPECT_EQ (second.scanFolder (&components, nullptr), 1);
		// A single "register" and no "restore": when the file time differs from the stored one,
		// the manager does not try the group at all.
		EXPECT_EQ (second.calls, std::vector<std::string> {"register Reverb"});
		// Seconds since 1901 in local time, here UTC: 2177452800 between 1901 and 1970.
		EXPECT_EQ (storedTime (second, "Components\\Reverb"), static_cast<int32> (uint32 (changed) + 2177452800u));
	}
	// Shows that the second scan saved the new time: had the old one stayed in the group, this
	// would register again.
	RecordingManager third;
	EXPECT_EQ (third.scanFolder (&components, nullptr), 1);
	EXPECT_EQ (third.calls, std::vector<std::string> {"restore Reverb"});
}

// Two ways to fail are covered: the hook refusing every module, and a file whose factory cannot be
// had.
TEST_F (ManagerFolders, RefusedModuleIsReleasedAndLeavesNoGroup)
{
	placeModule ("full", "program/Components/Reverb.dll");
	placeModule ("nofactory", "program/Components/Broken.dll");
	FNPath components = folder ("program/Components");
	RecordingManager manager;
	manager.refuse = true;
	EXPECT_EQ (manager.scanFolder (&components, nullptr), 0);
	EXPECT_EQ (manager.countModules (), 0);
	// Neither the refused module's time nor its group may stay, or a later scan could take it for
	// known.
	EXPECT_EQ (storedTime (manager, "Components\\Reverb"), -1);

	// A refused module is not listed, so the same manager tries both files again; this time only
	// Reverb gets through.
	manager.refuse = false;
	EXPECT_EQ (manager.scanFolder (&components, nullptr), 1) << "the module without factory stays refused";
	EXPECT_EQ (storedTime (manager, "Components\\Broken"), -1);
	EXPECT_EQ (manager.indexOfModule (u"Reverb"), 0);
	EXPECT_FALSE (isMapped ("program/Components/Broken.dll"));
}

TEST_F (ManagerFolders, ModuleBehindShellLinksIsTakenInOnceUnderItsTarget)
{
	// Shell links are COM objects: this thread joins COM, as a program's main thread has.
	struct Com
	{
		// Declared before the manager, com is destroyed after it, so COM stays joined until the
		// manager is gone.
		Com () { CoInitialize (nullptr); }
		~Com () { CoUninitialize (); }
	} com;
	// The target lies outside the scanned folder, so it can be reached through the links only.
	placeModule ("full", "elsewhere/Reverb.dll");
	std::filesystem::create_directories (host ("links"));
	FNPath target = file ("elsewhere/Reverb.dll");
	FNPath first = file ("links/Reverb");
	FNPath second = file ("links/Another Reverb");
	ASSERT_TRUE (createShellLink (&target, &first));
	ASSERT_TRUE (createShellLink (&target, &second));

	RecordingManager manager;
	FNPath links = folder ("links");
	// Two links lead to one file, and the second is recognised as the module already listed.
	EXPECT_EQ (manager.scanFolder (&links, nullptr), 1);
	ASSERT_EQ (manager.countModules (), 1);
	String full;
	manager.getModule (0)->getPath ()->getFullPath (full);
	EXPECT_EQ (std::u16string (full.text16 ()), win ("elsewhere/Reverb.dll"));
}

TEST_F (ManagerFolders, MissingFolderAnswersZero)
{
	RecordingManager manager;
	FNPath missing = folder ("no such folder");
	EXPECT_EQ (manager.scanFolder (&missing, nullptr), 0);
	EXPECT_EQ (manager.scanFolder (nullptr, nullptr), 0);
	EXPECT_TRUE (manager.calls.empty ());
}

// With a file type given, its extension decides: Delay.vst is taken and Reverb.dll, which a scan
// without a type would take, is left.
TEST_F (ManagerFolders, ScanOfAFileTypeTakesOnlyThatType)
{
	placeModule ("full", "mods/Reverb.dll");
	placeModule ("full", "mods/Delay.vst");
	RecordingManager manager;
	FNPath mods = folder ("mods");
	FFileType vst (u"VST", nullptr, u"vst", nullptr, nullptr, nullptr);
	EXPECT_EQ (manager.scanFolder (&mods, &vst), 1);
	EXPECT_EQ (manager.calls, std::vector<std::string> {"register Delay"});
}

// loadModulesOnce scans on its first call only, so a module placed later stays unseen.
// reloadModules scans again and counts just the new one, since Reverb is listed already.
TEST_F (ManagerFolders, DefaultFolderIsScannedOnceUntilReload)
{
	placeModule ("full", "program/Components/Reverb.dll");
	RecordingManager manager;
	EXPECT_EQ (manager.loadModulesOnce (), 1);
	placeModule ("full", "program/Components/Delay.dll");
	EXPECT_EQ (manager.loadModulesOnce (), 0);
	EXPECT_EQ (manager.loadModulesOnce (), 0);
	EXPECT_EQ (manager.reloadModules (), 1);
	EXPECT_EQ (manager.countModules (), 2);
}

TEST_F (ManagerFolders, CacheKeyKeepsTheFolderBelowTheDefaultFolderOnly)
{
	RecordingManager manager;
	std::u16string program = win ("program");
	struct Case
	{
		std::u16string path;
		const char* key;
	};
	// Modules outside the default folder lose their folder, so two of them with the same file name
	// share one key. Components2 begins with the same text as Components but counts as outside, so
	// the match has to end at a folder border.
	const Case cases[] = {
	    {program + u"\\Components\\Sub\\Reverb.dll", "Components\\Sub\\Reverb"},
	    {program + u"\\Components\\Reverb.dll", "Components\\Reverb"},
	    {program + u"\\Components\\A\\B\\Reverb.dll", "Components\\A\\B\\Reverb"},
	    {win ("elsewhere") + u"\\Sub\\Reverb.dll", "Components\\Reverb"},
	    {program + u"\\Components2\\Reverb.dll", "Components\\Reverb"},
	    // The prefix is matched with its case.
	    {program + u"\\components\\Sub\\Reverb.dll", "Components\\Reverb"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.key);
		EXPECT_EQ (keyOf (manager, c.path), c.key);
	}
}

TEST_F (ManagerFolders, SubPathIsRelativeToTheFolderBeingScanned)
{
	placeModule ("full", "mods/Sub/Reverb.dll");
	RecordingManager manager;
	std::u16string upper = win ("mods");
	// Raises only the letters a to z by subtracting 32, for example 'a' (97) to 'A' (65); other
	// characters stay.
	std::transform (upper.begin (), upper.end (), upper.begin (),
	                [] (char16_t c) { return c >= u'a' && c <= u'z' ? char16_t (c - 32) : c; });
	// This file does not exist. The sub-path is worked out from the text alone, and the part below
	// the folder keeps the case it was given in.
	FNPath probe ((upper + u"\\SUB\\X.DLL").c_str (), FPath::kFile);
	manager.probePath = &probe;
	FNPath mods = folder ("mods");
	ASSERT_EQ (manager.scanFolder (&mods, nullptr), 1);
	EXPECT_EQ (manager.subPaths, std::vector<std::string> {"Sub\\Reverb.dll"});
	EXPECT_TRUE (manager.probeAnswer) << "case is ignored";
	EXPECT_EQ (manager.probeText, "SUB\\X.DLL");

	// Starts with text in it to show that a false answer also empties the result. The same path
	// had an answer during the scan; now no folder is being scanned.
	String out (u"left over");
	FNPath module = file ("mods/Sub/Reverb.dll");
	EXPECT_FALSE (manager.getSubPath (&module, out));
	EXPECT_TRUE (out.isEmpty ());
}

// During a running scan a path that is not below the scanned folder gets false and an empty text,
// while the module itself gets just its file name.
TEST_F (ManagerFolders, SubPathOutsideTheScannedFolderIsEmpty)
{
	placeModule ("full", "mods/Reverb.dll");
	RecordingManager manager;
	FNPath outside = file ("elsewhere/Reverb.dll");
	manager.probePath = &outside;
	FNPath mods = folder ("mods");
	ASSERT_EQ (manager.scanFolder (&mods, nullptr), 1);
	EXPECT_EQ (manager.subPaths, std::vector<std::string> {"Reverb.dll"});
	EXPECT_FALSE (manager.probeAnswer);
	EXPECT_EQ (manager.probeText, "");
}

TEST_F (ManagerFolders, ModulesAreFoundTakenAndListedInAMenu)
{
	placeModule ("full", "mods/Reverb.dll");
	RecordingManager manager;
	FNPath reverb = file ("mods/Reverb.dll");
	EXPECT_TRUE (manager.loadModule (&reverb));
	EXPECT_FALSE (manager.loadModule (&reverb)) << "listed already";
	placeModule ("full", "mods/Delay.dll");
	FNPath delay = file ("mods/Delay.dll");
	EXPECT_TRUE (manager.loadModule (&delay));

	// Positions follow the order of loading, so Delay is 1. Names are matched with their case, and
	// an unknown name gives -1.
	EXPECT_EQ (manager.indexOfModule (u"Delay"), 1);
	EXPECT_EQ (manager.indexOfModule (u"delay"), -1);
	EXPECT_EQ (manager.getModule (2), nullptr);

	// Each item's tag is the module's position in the list, and the object passed in becomes the
	// handler of the items.
	TRefHolder<UMenu> menu (manager.buildModuleMenu (&manager), false);
	ASSERT_EQ (menu->countItems (), 2);
	EXPECT_EQ (std::u16string (menu->getItem (1)->getTitle ().text16 ()), u"Delay");
	EXPECT_EQ (menu->getItem (1)->getTag (), 1);
	EXPECT_EQ (menu->getItem (0)->getHandler (), &manager);

	// The clone has a list of its own but points at the same module objects; the modules are not
	// made a second time.
	TRefHolder<CmObject> copy (manager.clone (), false);
	auto* copied = static_cast<FModuleManager*> (copy.get ());
	EXPECT_EQ (copied->countModules (), 2);
	EXPECT_EQ (copied->getModule (0), manager.getModule (0));

	// Taking a module removes it from the list and hands its reference to the caller, who has to
	// release it. A position past the end gives null.
	FModuleBase* taken = manager.takeModule (0);
	ASSERT_NE (taken, nullptr);
	EXPECT_EQ (displayName (taken), "Reverb");
	EXPECT_EQ (manager.countModules (), 1);
	taken->release ();
	EXPECT_EQ (manager.takeModule (5), nullptr);
}

TEST_F (ManagerFolders, UnloadAllSavesTheCacheAndUnloadsTheModules)
{
	placeModule ("full", "mods/Reverb.dll");
	RecordingManager manager;
	FNPath reverb = file ("mods/Reverb.dll");
	ASSERT_TRUE (manager.loadModule (&reverb));
	EXPECT_TRUE (isMapped ("mods/Reverb.dll"));
	// Loading a single module does not write the cache file, unlike a folder scan; here unloadAll
	// does it.
	EXPECT_FALSE (fileExists ("settings/ModuleManager/Module Cache.xml"));
	manager.unloadAll ();
	EXPECT_EQ (manager.countModules (), 0);
	EXPECT_FALSE (isMapped ("mods/Reverb.dll"));
	EXPECT_TRUE (fileExists ("settings/ModuleManager/Module Cache.xml"));
}

// Uses the plain manager and paths that need not exist, as only the path's text and type decide.
// The extension is matched without regard to case.
TEST (FModuleManager, KnowsModuleFilesByTypeOrVolume)
{
	FModuleManager manager (u"Components");
	struct Case
	{
		const char16* text;
		FPath::PathType type;
		bool module;
	};
	const Case cases[] = {
	    {u"Z:\\m\\Reverb.dll", FPath::kFile, true},
	    {u"Z:\\m\\Reverb.DLL", FPath::kFile, true},
	    {u"Z:\\m\\Reverb.so", FPath::kFile, false},
	    {u"Z:\\m\\Reverb", FPath::kFile, false},
	    {u"Z:\\m\\Volume", FPath::kVolume, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (String (c.text).text8 ()));
		FNPath path (c.text, c.type);
		EXPECT_EQ (manager.isModuleFile (&path), c.module);
	}
	// Unlike the volume in the table, this one has no drive and is a plain FPath, and it is not
	// taken for a module.
	FPath plainVolume (u"\\m\\Volume", FPath::kVolume);
	EXPECT_FALSE (manager.isModuleFile (&plainVolume));
	// The base hooks cope with null: no path makes no module, restoring fails and registering
	// succeeds. A manager that does not override them therefore never restores from the cache.
	EXPECT_EQ (manager.createModule (nullptr), nullptr);
	EXPECT_FALSE (manager.restoreModuleClasses (nullptr, nullptr));
	EXPECT_TRUE (manager.registerModuleClasses (nullptr, nullptr));
}

} // namespace modulemanager_test
