// The module cache across runs of the program: a module registered in one run
// is known from the "Module Cache" file in the next without being loaded, and
// is loaded again once its file's time changed.

#include "base/fcomponentregistry.h"
#include "base/modules/modulefiles.h"
#include "selfprocess.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace registryrun_test {

std::u16string wide (const char* text)
{
	std::u16string out;
	for (; *text; text++)
		out += static_cast<char16_t> (static_cast<unsigned char> (*text));
	return out;
}

// Program and settings folders of the child, from its environment; an
// empty text outside a child run.
struct ChildFolders
{
	const char* program = std::getenv ("REGISTRY_RUN_PROGRAM");
	const char* settings = std::getenv ("REGISTRY_RUN_SETTINGS");
};

void setModified (const std::string& path, time_t seconds)
{
	timespec times[2] = {{seconds, 0}, {seconds, 0}};
	ASSERT_EQ (utimensat (AT_FDCWD, path.c_str (), times, 0), 0);
}

struct RegistryRun: modulefiles::ModuleFolder
{
	std::vector<std::string> runChild ()
	{
		std::u16string program = win ("program");
		std::u16string settings = win ("settings");
		std::vector<std::string> variables = {
		    "REGISTRY_RUN_PROGRAM=" + std::string (program.begin (), program.end ()),
		    "REGISTRY_RUN_SETTINGS=" + std::string (settings.begin (), settings.end ())};
		selfprocess::Outcome outcome = selfprocess::run (variables, "RegistryRunChild.*");
		EXPECT_EQ (outcome.exitCode, 0);
		return outcome.lines;
	}
};

} // namespace registryrun_test

using namespace registryrun_test;

// The child's run of the program: takes in the modules of its Components
// folder and ends as the program does, saving the cache.
TEST (RegistryRunChild, TakesInTheDefaultFolder)
{
	ChildFolders folders;
	if (!folders.program || !folders.settings)
		GTEST_SKIP () << "only in a child run";
	getApplicationFolder () = FNPath (wide (folders.program).c_str (), FPath::kFolder);
	getApplicationDataFolder () = FNPath (wide (folders.settings).c_str (), FPath::kFolder);
	FComponentRegistry& registry = *FComponentRegistry::instance;
	registry.loadModulesOnce ();
	selfprocess::report ("modules " + std::to_string (registry.countModules ()));
	FComponentDescription* description = registry.findDescriptionByName ("Audio Effect", "Test Reverb");
	selfprocess::report (description ? "registered" : "missing");
	registry.unloadAll ();
}

TEST_F (RegistryRun, AModuleIsKnownFromTheCacheUntilItsFileChanges)
{
	std::filesystem::create_directories (host ("settings"));
	placeModule ("anycategory", "program/Components/Reverb.dll");
	const std::string file = host ("program/Components/Reverb.dll");
	const time_t first = 1600000000;
	setModified (file, first);

	EXPECT_EQ (runChild (), (std::vector<std::string> {"modules 1", "registered"}));

	// The next run cannot load the file, yet knows its class from the cache.
	{
		std::ofstream broken (file, std::ios::binary | std::ios::trunc);
		broken << "not a module";
	}
	setModified (file, first);
	EXPECT_EQ (runChild (), (std::vector<std::string> {"modules 1", "registered"}));

	// A changed time: the module is loaded again, which a broken file fails.
	setModified (file, first + 100);
	EXPECT_EQ (runChild (), (std::vector<std::string> {"modules 0", "missing"}));
	placeModule ("anycategory", "program/Components/Reverb.dll");
	setModified (file, first + 200);
	EXPECT_EQ (runChild (), (std::vector<std::string> {"modules 1", "registered"}));
}
