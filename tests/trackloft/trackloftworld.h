#pragma once
// A private world for the upload tool's application object, with its own
// application-data folder (where the token file lives) under the test's
// temporary folder.

#include "ptrackloftapplication.h"

#include "gui/app/appfixture.h"
#include "storage/fnpath.h"

#include "openedpages.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TrackloftWorld: public PrivateWorldTest
{
protected:
	// The per-user folder of the attribute files, as the application's
	// controller chose it (made once, on the first call).
	std::string dataFolder ()
	{
		if (folder.empty ())
		{
			bool temporary = !application;
			if (temporary)
				makeApplication ();
			String text;
			getApplicationDataFolder ().getFullPath (text);
			folder = hostPath (text.text8 ());
			if (temporary)
				endApplication ();
		}
		return folder;
	}
	std::string tokenFile () { return dataFolder () + "/scat.xml"; }

	// Z:\tmp\... is /tmp/... on the host.
	static std::string hostPath (std::string windows)
	{
		if (windows.size () >= 2 && windows[1] == ':')
			windows.erase (0, 2);
		for (char& c : windows)
			if (c == '\\')
				c = '/';
		while (!windows.empty () && windows.back () == '/')
			windows.pop_back ();
		return windows;
	}
	static std::string readFile (const std::string& path)
	{
		std::ifstream in (path);
		std::stringstream text;
		text << in.rdbuf ();
		return text.str ();
	}
	void copyFixture (const std::string& relative, const std::string& target)
	{
		const char* folder = getenv ("TRACKLOFT_FIXTURES");
		std::filesystem::copy_file (std::string (folder ? folder : TRACKLOFT_FIXTURES_DIR) + "/" + relative, target,
		                            std::filesystem::copy_options::overwrite_existing);
	}

	PTrackloftApplication* makeApplication ()
	{
		auto* app = new PTrackloftApplication;
		application = app;
		return app;
	}

	std::string folder;
};

// The application as the program runs it, with the addresses it sends to the
// browser recorded instead of opened.
class ShellOpenWorld: public TrackloftWorld
{
protected:
	void SetUp () override
	{
		TrackloftWorld::SetUp ();
		opened.start ();
	}
	void TearDown () override
	{
		close ();
		opened.stop ();
		TrackloftWorld::TearDown ();
	}
	PTrackloftApplication* makeApplication ()
	{
		PTrackloftApplication* app = TrackloftWorld::makeApplication ();
		opened.watch (app);
		return app;
	}
	// The application goes as the program's end would take it, its request
	// file left where it is (finishUploads is what drops it in the program).
	void close ()
	{
		if (auto* app = static_cast<PTrackloftApplication*> (application))
		{
			app->deleteRequestFile (false);
		}
		endApplication ();
	}

	OpenedPages opened;
};
