#pragma once
// The application controller of a benchmark that drives the GUI thread:
// made once per program, the stand-in's runtime and special folders in a
// private folder that goes when the program ends.

#include "gui/app/uctrler.h"

#include "winposix/testing.h"

#include <cstdlib>
#include <filesystem>

namespace bench {

// Whether the controller runs; the first call makes it.
inline bool controllerStarted ()
{
	static bool made = [] {
		static struct Folder
		{
			char path[40] = "/tmp/trackloft-benchapp-XXXXXX";
			~Folder ()
			{
				std::error_code ignored;
				std::filesystem::remove_all (path, ignored);
			}
		} folder;
		if (!mkdtemp (folder.path))
			return false;
		winposix::testing::useRuntimeFolder (folder.path);
		winposix::testing::setSpecialFolderRoot (folder.path);
		winposix::testing::setProgramArguments ({});
		new UController (1);
		return gController && !gController->isQuitting ();
	}();
	return made;
}

} // namespace bench
