#pragma once
// A private world for an application or controller: its own runtime folder
// (so no other test process's frame counts as a running instance), its own
// special folders and registry, no program argument, and the messenger
// pointer that the application's shutdown clears put back afterwards.

#include "base/fmessenger.h"
#include "base/fonetimesaved.h"
#include "gui/app/uapp.h"
#include "gui/app/uctrler.h"
#include "graphed/geditmodifiers.h"
#include "gui/utranslatorsaved.h"

#ifndef _WIN32
#include "winposix/testing.h"
#else
#include "windows/privateregistry.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PrivateWorldTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		// An application's end runs the exit list: the lists come back after.
		oneTimeLists.emplace ();
		// Start-up may load the built-in translations: they go again after.
		translations.emplace ();
		// Start-up also fills the modifier pool: it too comes back as it was,
		// or a later start-up adds its sets a second time.
		if (CmArray* sets = GEditModifierPool::instance ()->getModifierList ())
			for (int32 i = 0; i < sets->getCount (); i++)
			{
				sets->at (i)->addRef ();
				savedModifiers.push_back (sets->at (i));
			}
		char pattern[] = "/tmp/trackloft-app-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base = pattern;
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (base.c_str ());
		winposix::testing::setSpecialFolderRoot (base.c_str ());
		winposix::testing::setProgramArguments ({});
		winposix::testing::clearMessageBoxes ();
#else
		registry.enter (base);
#endif
		savedMessenger = gMessenger;
		std::error_code failed;
		savedFolder = std::filesystem::current_path (failed);
	}
	void TearDown () override
	{
		endApplication ();
		if (controller)
		{
			delete controller;
			controller = nullptr;
		}
		gMessenger = savedMessenger;
		MSG message;
		while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
			;
#ifndef _WIN32
		winposix::testing::useRealClock ();
		winposix::testing::clearMessageBoxes ();
		winposix::testing::clearPopupMenus ();
		winposix::testing::setSpecialFolderRoot (nullptr);
		winposix::testing::useRuntimeFolder (nullptr);
#else
		registry.leave ();
#endif
		// A started application makes its program folder, inside ours, current.
		std::error_code failed;
		if (!savedFolder.empty ())
			std::filesystem::current_path (savedFolder, failed);
		// Windows refuses to remove a file still open; that fails the test
		// that left it open, not the whole run.
		std::filesystem::remove_all (base, failed);
		EXPECT_FALSE (failed) << "the test's folder could not be removed: " << failed.message ();
		oneTimeLists.reset ();
		translations.reset ();
		if (CmArray* sets = GEditModifierPool::instance ()->getModifierList ())
		{
			sets->removeAll ();
			for (CmObject* set : savedModifiers)
				sets->add (set);
		}
		else
			for (CmObject* set : savedModifiers)
				set->release ();
		savedModifiers.clear ();
	}

	// The application goes as the program entry ends it: released.
	void endApplication ()
	{
		if (application)
		{
			application->release ();
			application = nullptr;
		}
		gMessenger = savedMessenger;
	}

	// A controller of its own, without an application.
	UController& makeController ()
	{
		controller = new UController (1);
		return *controller;
	}

	std::string base;
#ifdef _WIN32
	PrivateRegistry registry;
#endif
	std::filesystem::path savedFolder;
	FMessenger* savedMessenger = nullptr;
	UApplication* application = nullptr;
	UController* controller = nullptr;
	std::optional<OneTimeListsSaved> oneTimeLists;
	std::optional<TranslationTableSaved> translations;
	std::vector<CmObject*> savedModifiers;
};
