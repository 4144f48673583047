#pragma once
// A private world for tests that start the platform through the application
// controller: its own runtime folder (no other test process's frame counts as
// a running instance), its own special folders and registry, no program
// argument. Made before the fixture's members, so a controller member starts
// inside it; the messenger pointer an application's shutdown clears is put back.

#include "base/fmessenger.h"
#include "base/fonetimesaved.h"

#include "winposix/testing.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class IsolatedWorld
{
public:
	IsolatedWorld ()
	{
		char pattern[] = "/tmp/trackloft-win-XXXXXX";
		if (mkdtemp (pattern))
			folder = pattern;
		winposix::testing::useRuntimeFolder (folder.c_str ());
		winposix::testing::setSpecialFolderRoot (folder.c_str ());
		winposix::testing::setProgramArguments ({});
	}
	~IsolatedWorld ()
	{
		gMessenger = savedMessenger;
		winposix::testing::setSpecialFolderRoot (nullptr);
		winposix::testing::useRuntimeFolder (nullptr);
		if (!folder.empty ())
			std::filesystem::remove_all (folder);
	}

	IsolatedWorld (const IsolatedWorld&) = delete;
	IsolatedWorld& operator= (const IsolatedWorld&) = delete;

	// A controller's end runs the exit list: it comes back for the tests after.
	OneTimeListsSaved oneTimeLists;
	std::string folder;
	FMessenger* savedMessenger = gMessenger;
};
