// The shipped desktop entry, installed as its README steps say into a scratch
// home, makes xdg-open hand a zlmr:// address to the program unchanged.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace schemeregistration_test {

namespace fs = std::filesystem;

// xdg-open runs the handler in the foreground; this bounds the whole hand-off.
constexpr int kLimitSeconds = 30;

bool onPath (const std::string& command)
{
	const char* path = getenv ("PATH");
	std::stringstream folders (path ? path : "/usr/bin:/bin");
	std::string folder;
	while (std::getline (folders, folder, ':'))
		if (!folder.empty () && access ((folder + "/" + command).c_str (), X_OK) == 0)
			return true;
	return false;
}

std::string readFile (const fs::path& file)
{
	std::ifstream in (file, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

void writeScript (const fs::path& file, const std::string& text)
{
	std::ofstream (file) << "#!/bin/sh\n" << text << "\n";
	fs::permissions (file, fs::perms::owner_all);
}

class SchemeRegistration: public ::testing::Test
{
protected:
	void SetUp () override
	{
		if (!onPath ("xdg-open") || !onPath ("xdg-mime"))
			GTEST_SKIP () << "xdg-utils is not installed (xdg-open, xdg-mime): scripts/install-deps installs it";
		char pattern[] = "/tmp/trackloft-scheme-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		for (const char* folder : {"home", "data/applications", "config", "system-data", "system-config"})
			fs::create_directories (root / folder);
	}

	void TearDown () override
	{
		std::error_code ignored;
		if (!root.empty ())
			fs::remove_all (root, ignored);
	}

	// Runs an xdg-utils command with every folder it reads or writes in the
	// scratch root and no desktop session to ask; its exit status, -1 when it
	// ran over the limit and was stopped.
	int run (const std::vector<std::string>& arguments)
	{
		std::vector<std::string> environment = {
			"HOME=" + (root / "home").string (),
			"XDG_DATA_HOME=" + (root / "data").string (),
			"XDG_CONFIG_HOME=" + (root / "config").string (),
			"XDG_DATA_DIRS=" + (root / "system-data").string (),
			"XDG_CONFIG_DIRS=" + (root / "system-config").string (),
			// The scheme handlers are looked up only with a display named; nothing
			// here connects to it.
			"DISPLAY=:99999",
			// Any fallback to a browser lands here instead of a real one.
			"BROWSER=" + (root / "browser").string (),
			std::string ("PATH=") + (getenv ("PATH") ? getenv ("PATH") : "/usr/bin:/bin"),
		};
		std::vector<char*> argv, envp;
		for (const std::string& argument : arguments)
			argv.push_back (const_cast<char*> (argument.c_str ()));
		argv.push_back (nullptr);
		for (const std::string& entry : environment)
			envp.push_back (const_cast<char*> (entry.c_str ()));
		envp.push_back (nullptr);

		posix_spawnattr_t attributes;
		posix_spawnattr_init (&attributes);
		posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
		posix_spawnattr_setpgroup (&attributes, 0);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_addchdir_np (&actions, root.c_str ());
		pid_t pid = 0;
		int spawned = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data (), envp.data ());
		posix_spawn_file_actions_destroy (&actions);
		posix_spawnattr_destroy (&attributes);
		if (spawned != 0)
			return -1;

		auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		int status = 0;
		while (waitpid (pid, &status, WNOHANG) == 0)
		{
			if (std::chrono::steady_clock::now () > deadline)
			{
				kill (-pid, SIGKILL);
				waitpid (pid, &status, 0);
				return -1;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
	}

	fs::path root;
};

TEST_F (SchemeRegistration, XdgOpenHandsTheAddressToTheProgram)
{
	// The shipped entry with only its command replaced by one that records
	// its arguments, one a line, after their count.
	fs::path program = root / "trackloft";
	writeScript (program, "printf '%s\\n' \"$#\" \"$@\" > \"" + (root / "received").string () + "\"");
	writeScript (root / "browser", "echo \"$@\" > \"" + (root / "browser.log").string () + "\"");

	std::ifstream shipped (fs::path (TRACKLOFT_REGISTER_DIR) / "trackloft.desktop");
	ASSERT_TRUE (shipped) << "no " << TRACKLOFT_REGISTER_DIR << "/trackloft.desktop";
	std::string entry, line;
	bool scheme = false;
	while (std::getline (shipped, line))
	{
		if (line.rfind ("Exec=", 0) == 0)
		{
			size_t arguments = line.find_first_of (" \t");
			line = "Exec=" + program.string () + (arguments == std::string::npos ? "" : line.substr (arguments));
		}
		if (line.rfind ("MimeType=", 0) == 0 && line.find ("x-scheme-handler/zlmr;") != std::string::npos)
			scheme = true;
		entry += line + "\n";
	}
	ASSERT_TRUE (scheme) << entry;
	std::ofstream (root / "data/applications/trackloft.desktop") << entry;

	ASSERT_EQ (run ({"xdg-mime", "default", "trackloft.desktop", "x-scheme-handler/zlmr"}), 0);
	EXPECT_NE (readFile (root / "config/mimeapps.list").find ("x-scheme-handler/zlmr=trackloft.desktop"),
	           std::string::npos);

	// The login's redirect, with what a shell or the entry's quoting could break.
	const std::string address = "zlmr://meridel/successfullLogin?state=5e%20ed#access_token=1-a*b&scope=non-expiring";
	EXPECT_EQ (run ({"xdg-open", address}), 0);
	EXPECT_EQ (readFile (root / "received"), "1\n" + address + "\n");
	EXPECT_FALSE (fs::exists (root / "browser.log")) << readFile (root / "browser.log");
}

} // namespace schemeregistration_test
