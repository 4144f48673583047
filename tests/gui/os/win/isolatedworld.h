#pragma once
// A private world for tests that start the platform through the application
// controller: its own runtime folder (no other test process's frame counts as
// a running instance), its own special folders and registry, no program
// argument. Made before the fixture's members, so a controller member starts
// inside it; the messenger pointer an application's shutdown clears is put back,
// and what the controller's end left in the thread's queue (its frame window
// asks the thread to quit) goes with the test.

#include "base/fmessenger.h"
#include "base/fonetimesaved.h"

#include <windows.h>

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/privateregistry.h"
#endif

#include <gtest/gtest.h>

#include <windows.h>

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
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (folder.c_str ());
		winposix::testing::setSpecialFolderRoot (folder.c_str ());
		winposix::testing::setProgramArguments ({});
#else
		registry.enter (folder);
#endif
	}
	~IsolatedWorld ()
	{
		// The frame's end posted the quit for a run loop that never ran: it
		// would end the next test's first loop at once.
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
		gMessenger = savedMessenger;
#ifndef _WIN32
		winposix::testing::setSpecialFolderRoot (nullptr);
		winposix::testing::useRuntimeFolder (nullptr);
#else
		registry.leave ();
#endif
		if (!folder.empty ())
		{
			// Windows refuses to remove a file still open; that fails the test
			// that left it open, not the whole run.
			std::error_code failed;
			std::filesystem::remove_all (folder, failed);
			EXPECT_FALSE (failed) << "the test's folder could not be removed: " << failed.message ();
		}
	}

	IsolatedWorld (const IsolatedWorld&) = delete;
	IsolatedWorld& operator= (const IsolatedWorld&) = delete;

	// A controller's end runs the exit list: it comes back for the tests after.
	OneTimeListsSaved oneTimeLists;
	std::string folder;
#ifdef _WIN32
	PrivateRegistry registry;
#endif
	FMessenger* savedMessenger = gMessenger;
};
