#pragma once
// A private world for running the upload program as a real process: a copy
// of the program in a temporary folder whose cacert.pem is the test
// authority, its own home, runtime and temporary folders, the SoundCloud
// stand-in on 127.0.0.1, the scripted browser as $BROWSER, and the stand-in
// windows answered and logged through the environment.

#include "testserver.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class ProgramWorld: public ::testing::Test
{
protected:
	// Every wait of these tests ends after this long; a fault fails, it never hangs.
	static constexpr int kLimitSeconds = 90;
	// What the stand-in server hands out and the token file of storeToken holds.
	static constexpr const char* kToken = "t0k/en";

	static void SetUpTestSuite () { uploadtest::SuiteAuthority::make (); }
	static void TearDownTestSuite () { uploadtest::SuiteAuthority::remove (); }

	void SetUp () override
	{
		ASSERT_TRUE (uploadtest::SuiteAuthority::made ()) << "the openssl command made no test CA";
		char pattern[] = "/tmp/trackloft-e2e-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		for (const char* folder : {"program", "home", "runtime", "temp", "media"})
			std::filesystem::create_directories (root + "/" + folder);
		// Only a private runtime folder carries the hand-over of a second start.
		std::filesystem::permissions (root + "/runtime", std::filesystem::perms::owner_all);
		runtime = root + "/runtime";
		// A copy, not a link: the program finds cacert.pem beside its own file.
		program = root + "/program/trackloft";
		std::filesystem::copy_file (TRACKLOFT_PROGRAM, program);
		std::filesystem::copy_file (authority ().path ("ca.pem"), root + "/program/cacert.pem");
		browserLog = root + "/browser.log";
		textLog = root + "/texts.log";
		boxLog = root + "/boxes.log";
		request = root + "/media/request.xml";
		ASSERT_TRUE (server.start (root, &authority (), kToken));
	}

	void TearDown () override
	{
		server.stop ();
		std::error_code ignored;
		std::filesystem::remove_all (root, ignored);
	}

	// The token file as a finished login leaves it: kToken for Meridel.
	void storeToken ()
	{
		std::string folder = root + "/home/.config/Zelmorith/Zelmorith Trackloft";
		std::filesystem::create_directories (folder);
		std::ofstream (folder + "/scat.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scat>\n"
		                                        "   <string name=\"Meridel\" value=\"dDBrL2Vu\"/>\n</scat>\n";
	}

	// A generated audio file of the given size in the media folder; its path
	// in system form.
	std::string makeAudio (const std::string& name, size_t size)
	{
		std::ofstream (root + "/media/" + name, std::ios::binary) << std::string (size, '\x11');
		return windows (root + "/media/" + name);
	}

	static std::string windows (const std::string& hostPath)
	{
		std::string text = "Z:" + hostPath;
		for (char& c : text)
			if (c == '/')
				c = '\\';
		return text;
	}

	// A request file for Meridel; tracks are <Track> elements, application
	// more elements of <Application> (a <Language>).
	void writeRequest (const std::string& configuration, const std::string& tracks, const std::string& application = "")
	{
		writeRequestTo (request, configuration, tracks, application);
	}
	void writeRequestTo (const std::string& file, const std::string& configuration, const std::string& tracks,
	                     const std::string& application = "")
	{
		std::ofstream (file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">\n"
		                           "  <Application><ProductFamily>Meridel</ProductFamily>"
		                        << application
		                        << "</Application>\n"
		                           "  <Configuration>"
		                        << configuration
		                        << "<Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>\n"
		                        << tracks << "</AudioExportDescription>\n";
	}
	std::string track (const std::string& audio, const std::string& title = "")
	{
		std::string text = "  <Track><Path>" + audio + "</Path>";
		if (!title.empty ())
			text += "<MediaTrackTitle>" + title + "</MediaTrackTitle>";
		return text + "</Track>\n";
	}

	// Starts the program with one argument (none when empty). windowKeys
	// answers its windows by title (WINPOSIX_WINDOW_KEYS), unless the world
	// is unattended; more are further "NAME=value" entries of its
	// environment (one of a variable set here replaces it). Its standard
	// error goes to errorLog when that is set.
	pid_t start (const std::string& argument, const std::string& windowKeys = "",
	             const std::vector<std::string>& more = {})
	{
		std::vector<std::string> variables = {
		    "HOME=" + root + "/home",
		    "XDG_RUNTIME_DIR=" + runtime,
		    "TMPDIR=" + root + "/temp",
		    "PATH=" + std::string (getenv ("PATH") ? getenv ("PATH") : "/usr/bin:/bin"),
		    "BROWSER=" + uploadtest::fixturesFolder () + "/scriptedbrowser.py",
		    "SCRIPTED_BROWSER_LOG=" + browserLog,
		    "SCRIPTED_BROWSER_CA=" + authority ().path ("ca.pem"),
		    "SCRIPTED_BROWSER_PROGRAM=" + program,
		    "TRACKLOFT_SITE_HOST=" + server.hostAndPort (),
		    "TRACKLOFT_API_HOST=" + server.hostAndPort (),
		    "WINPOSIX_TEXT_LOG=" + textLog,
		    "WINPOSIX_MESSAGE_BOX_LOG=" + boxLog,
		};
		if (!unattended)
			variables.push_back ("WINPOSIX_WINDOW_KEYS=" + windowKeys);
		// An entry of more for a variable set above takes its place.
		for (const std::string& entry : more)
		{
			std::string name = entry.substr (0, entry.find ('=') + 1);
			auto same = std::find_if (variables.begin (), variables.end (),
			                          [&] (const std::string& variable) { return variable.rfind (name, 0) == 0; });
			if (same != variables.end ())
				*same = entry;
			else
				variables.push_back (entry);
		}
		std::vector<char*> environment;
		for (auto& variable : variables)
			environment.push_back (variable.data ());
		environment.push_back (nullptr);
		std::string argumentText = argument;
		std::vector<char*> argv = {program.data ()};
		if (!argumentText.empty ())
			argv.push_back (argumentText.data ());
		argv.push_back (nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		if (!errorLog.empty ())
			posix_spawn_file_actions_addopen (&actions, 2, errorLog.c_str (), O_WRONLY | O_CREAT | O_APPEND, 0600);
		pid_t child = -1;
		if (asUser && geteuid () == 0)
		{
			posix_spawn_file_actions_destroy (&actions);
			// Root writes any file; a user's program does not. Dropped from
			// the bounding set, the rights are gone from the program it runs.
			child = fork ();
			if (child == 0)
			{
				if (!errorLog.empty ())
				{
					int log = open (errorLog.c_str (), O_WRONLY | O_CREAT | O_APPEND, 0600);
					if (log >= 0)
						dup2 (log, 2);
				}
				if (prctl (PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
				    prctl (PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0)
					execve (program.c_str (), argv.data (), environment.data ());
				_exit (127);
			}
			return child;
		}
		int spawned = posix_spawn (&child, program.c_str (), &actions, nullptr, argv.data (), environment.data ());
		posix_spawn_file_actions_destroy (&actions);
		return spawned == 0 ? child : -1;
	}

	// The exit code of the process; -1 when it did not end within the limit
	// (it is killed then) or did not end normally.
	static int finish (pid_t child)
	{
		if (child < 0)
			return -1;
		int status = 0;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (waitpid (child, &status, WNOHANG) == 0)
		{
			if (std::chrono::steady_clock::now () > until)
			{
				kill (child, SIGKILL);
				waitpid (child, &status, 0);
				return -1;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
	}
	int run (const std::string& argument, const std::string& windowKeys = "",
	         const std::vector<std::string>& more = {})
	{
		return finish (start (argument, windowKeys, more));
	}

	// Presses the key in the program's window of the title from outside, as
	// a person would, once the window is there; false when it never was.
	// Windows that nothing in WINPOSIX_WINDOW_KEYS answers stay open until
	// this is done.
	bool press (pid_t child, const char16_t* title, UINT key)
	{
		std::string socket = root + "/runtime/winposix/proc-" + std::to_string (child) + ".sock";
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (std::chrono::steady_clock::now () < until)
		{
			// The framework's own windows; the hidden frame window carries the
			// program's title too.
			if (HWND window = winposix::testing::findWindowThrough (socket, u"ZelmorithWindowClass", title))
			{
				if (!PostMessageW (window, WM_KEYDOWN, key, 1))
					return false;
				// The window may be gone already: the key-down answered it.
				PostMessageW (window, WM_KEYUP, key, 0xC0000001);
				return true;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return false;
	}

	// The file once it holds the text; what it holds at the limit otherwise.
	static std::string fileWith (const std::string& file, const std::string& text)
	{
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (uploadtest::readWhole (file).find (text) == std::string::npos &&
		       std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return uploadtest::readWhole (file);
	}

	// The file once it holds the text that many times; what it holds at the
	// limit otherwise.
	static std::string fileWith (const std::string& file, const std::string& text, size_t times)
	{
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		auto count = [&] {
			std::string whole = uploadtest::readWhole (file);
			size_t found = 0;
			for (size_t at = whole.find (text); at != std::string::npos; at = whole.find (text, at + 1))
				found++;
			return found;
		};
		while (count () < times && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return uploadtest::readWhole (file);
	}

	// The addresses the browser was asked to open, once every browser the
	// ended program started has gone (they outlive it by a moment).
	std::vector<std::string> openedPages ()
	{
		// A browser caught in the middle of an exec (env handing over to
		// python) reads as an empty process, so only several quiet looks in a
		// row mean that no browser is left.
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now () < until;)
		{
			quiet = browserRunning () ? 0 : quiet + 1;
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		}
		std::vector<std::string> pages;
		std::istringstream lines (uploadtest::readWhole (browserLog));
		for (std::string line; std::getline (lines, line);)
			pages.push_back (line);
		return pages;
	}

	// The audio file names of the server's POSTs, in order.
	std::vector<std::string> sentFiles () const
	{
		std::vector<std::string> out;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				out.push_back (part.filename);
		return out;
	}

	// What the program showed: every text it drew and every message box.
	std::string shown () const { return uploadtest::readWhole (textLog) + uploadtest::readWhole (boxLog); }

	static uploadtest::TestAuthority& authority () { return uploadtest::SuiteAuthority::get (); }

	std::string root, program, browserLog, textLog, boxLog, request;
	// Where the standard error of the programs started goes (empty: the test's own).
	std::string errorLog;
	// The programs started get no scripted answers for their windows: with
	// no display either, nobody answers them.
	bool unattended = false;
	// The runtime folder of the processes started: their user session.
	std::string runtime;
	// The processes started have a user's rights to files, also when the
	// tests run as root: a file's read-only mode holds for them.
	bool asUser = false;
	uploadtest::SoundCloudServer server;

private:
	// A process of the scripted browser whose log is ours.
	bool browserRunning () const
	{
		for (auto& entry : std::filesystem::directory_iterator ("/proc"))
		{
			std::string name = entry.path ().filename ().string ();
			if (name.find_first_not_of ("0123456789") != std::string::npos)
				continue;
			std::string environment = uploadtest::readWhole (entry.path ().string () + "/environ");
			if (environment.find ("SCRIPTED_BROWSER_LOG=" + browserLog + std::string (1, '\0')) != std::string::npos &&
			    uploadtest::readWhole (entry.path ().string () + "/cmdline").find ("scriptedbrowser") != std::string::npos)
				return true;
		}
		return false;
	}
};
