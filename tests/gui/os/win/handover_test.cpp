// The hand-over of a second start's argument to the running instance: only a
// window whose process runs this program's image is handed it, only the
// program's acknowledgement counts as taken, and a hung instance is not
// waited for. The window is made by this test program started again, or by a
// copy of it, in a role that the environment names.

#include "gui/os/win/mseventhandler.h"

#include "base/fstring.h"
#include "base/fwidechar.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace fs = std::filesystem;

namespace {

// The role: the class of its window, what it answers a WM_COPYDATA, the file
// it writes what it got to ("ready" once its window is up, "copy <argument>"
// for each hand-over), and, when it is to hang, the file whose making ends
// that. On the stand-in also the runtime folder the processes meet in.
const char kRoleClass[] = "TRACKLOFT_HANDOVER_CLASS";
const char kRoleAnswer[] = "TRACKLOFT_HANDOVER_ANSWER";
const char kRoleLog[] = "TRACKLOFT_HANDOVER_LOG";
const char kRoleHangUntil[] = "TRACKLOFT_HANDOVER_HANG_UNTIL";
const char kRoleFolder[] = "TRACKLOFT_HANDOVER_FOLDER";

// Every wait of the test ends after this long.
constexpr auto kPatience = std::chrono::seconds (60);

std::string roleLog;

void writeLine (const std::string& line)
{
	std::ofstream (roleLog, std::ios::app | std::ios::binary) << line << "\n" << std::flush;
}

LRESULT CALLBACK roleProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	switch (message)
	{
		case WM_COPYDATA:
		{
			const auto* data = reinterpret_cast<const COPYDATASTRUCT*> (lParam);
			std::string text;
			if (data && data->dwData == kHandOverTag && data->cbData >= sizeof (HandOverHeader))
			{
				const auto* units = reinterpret_cast<const char16*> (static_cast<const char*> (data->lpData) +
				                                                     sizeof (HandOverHeader));
				for (size_t i = 0; i < (data->cbData - sizeof (HandOverHeader)) / sizeof (char16); i++)
					text += static_cast<char> (units[i]);
			}
			writeLine ("copy " + text);
			return static_cast<LRESULT> (std::strtoll (std::getenv (kRoleAnswer), nullptr, 0));
		}
		case WM_CLOSE:
		case WM_TIMER:
			DestroyWindow (window);
			return 0;
		case WM_DESTROY:
			PostQuitMessage (0);
			return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// A start of this program in a role makes its window, serves it and ends.
class Role: public ::testing::Environment
{
public:
	void SetUp () override
	{
		const char* className = std::getenv (kRoleClass);
		if (!className)
			return;
		roleLog = std::getenv (kRoleLog);
		const char* hangUntil = std::getenv (kRoleHangUntil);
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (std::getenv (kRoleFolder));
		if (hangUntil)
			winposix::testing::useTestClock (1000);
#endif
		std::u16string name (className, className + std::strlen (className));
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &roleProc;
		windowClass.lpszClassName = asWCHAR (name.c_str ());
		RegisterClassW (&windowClass);
		HWND window = CreateWindowExW (0, asWCHAR (name.c_str ()), asWCHAR (u"role"), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
		                               nullptr, nullptr, nullptr, nullptr);
		if (!window)
			std::_Exit (2);
		// The longest a role stays.
		SetTimer (window, 1, 120000, nullptr);
		MSG message;
		PeekMessageW (&message, nullptr, 0, 0, PM_NOREMOVE);
		writeLine ("ready");
		if (hangUntil)
		{
			// Busy elsewhere: no look at the queue until the file is there.
#ifndef _WIN32
			winposix::testing::advanceTestClock (6000);
			writeLine ("hung");
#endif
			auto until = std::chrono::steady_clock::now () + std::chrono::seconds (120);
			while (!fs::exists (hangUntil) && std::chrono::steady_clock::now () < until)
				std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		while (GetMessageW (&message, nullptr, 0, 0) > 0)
			DispatchMessageW (&message);
		std::_Exit (0);
	}
};

::testing::Environment* const role = ::testing::AddGlobalTestEnvironment (new Role);

fs::path ownProgram ()
{
#ifdef _WIN32
	wchar_t path[MAX_PATH * 4] = {};
	GetModuleFileNameW (nullptr, path, MAX_PATH * 4);
	return fs::path (path);
#else
	return fs::read_symlink ("/proc/self/exe");
#endif
}

std::string readText (const fs::path& path)
{
	std::ifstream in (path, std::ios::binary);
	return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char> ());
}

// A started role: its process, its log and its window.
class RoleProcess
{
public:
	RoleProcess (const fs::path& program, const std::vector<std::pair<std::string, std::string>>& settings)
	{
		std::string filter = "--gtest_filter=HandOver.*";  // environments run only when a test is chosen
#ifdef _WIN32
		for (const auto& [name, value] : settings)
			SetEnvironmentVariableA (name.c_str (), value.c_str ());
		std::wstring line = L"\"" + program.wstring () + L"\" " + std::wstring (filter.begin (), filter.end ());
		STARTUPINFOW startup {};
		startup.cb = sizeof (startup);
		PROCESS_INFORMATION info {};
		if (CreateProcessW (program.wstring ().c_str (), line.data (), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
		                    &startup, &info))
		{
			CloseHandle (info.hThread);
			process = info.hProcess;
		}
		for (const auto& setting : settings)
			SetEnvironmentVariableA (setting.first.c_str (), nullptr);
#else
		std::vector<std::string> env;
		for (char** e = environ; *e; e++)
			if (std::string (*e).rfind ("TRACKLOFT_HANDOVER", 0) != 0)
				env.push_back (*e);
		for (const auto& [name, value] : settings)
			env.push_back (name + "=" + value);
		std::vector<char*> envp;
		for (std::string& e : env)
			envp.push_back (e.data ());
		envp.push_back (nullptr);
		std::string exe = program.string ();
		char* argv[] = {exe.data (), filter.data (), nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		if (posix_spawn (&pid, exe.c_str (), &actions, nullptr, argv, envp.data ()) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy (&actions);
#endif
	}
	~RoleProcess () { end (); }

	bool started () const
	{
#ifdef _WIN32
		return process != nullptr;
#else
		return pid > 0;
#endif
	}

	// Waits for the window to close and the process to end; false when it did not in time.
	bool end ()
	{
		if (window)
			PostMessageW (window, WM_CLOSE, 0, 0);
		window = nullptr;
#ifdef _WIN32
		if (!process)
			return true;
		bool ended = WaitForSingleObject (process, 60000) == WAIT_OBJECT_0;
		if (!ended)
			TerminateProcess (process, 1);
		CloseHandle (process);
		process = nullptr;
		return ended;
#else
		if (pid <= 0)
			return true;
		auto until = std::chrono::steady_clock::now () + kPatience;
		int status = 0;
		while (waitpid (pid, &status, WNOHANG) == 0)
		{
			if (std::chrono::steady_clock::now () > until)
			{
				kill (pid, SIGKILL);
				waitpid (pid, &status, 0);
				pid = -1;
				return false;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
		pid = -1;
		return true;
#endif
	}

	HWND window = nullptr;

private:
#ifdef _WIN32
	HANDLE process = nullptr;
#else
	pid_t pid = -1;
#endif
};

// Copies of this test program: the same bytes under another name, and a
// different program (one byte more) of the same size order.
class HandOver: public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		folder = fs::temp_directory_path () / ("trackloft-handover-" + std::to_string (GetCurrentProcessId ()));
		fs::create_directories (folder);
		fs::path own = ownProgram ();
		fs::path extension = own.extension ();
		sameCopy = folder / ("program (1)" + extension.string ());
		otherProgram = folder / ("other" + extension.string ());
		fs::copy_file (own, sameCopy, fs::copy_options::overwrite_existing);
		fs::copy_file (own, otherProgram, fs::copy_options::overwrite_existing);
		std::ofstream (otherProgram, std::ios::binary | std::ios::app) << '\0';
	}
	static void TearDownTestSuite ()
	{
		std::error_code ignored;
		fs::remove_all (folder, ignored);
	}

	void SetUp () override
	{
		setHandOverPatience (0);
		run = folder / ("run-" + std::to_string (runs++));
		fs::create_directories (run);
#ifndef _WIN32
		// The processes meet there only when no one else can reach it.
		fs::permissions (run, fs::perms::owner_all);
		winposix::testing::useRuntimeFolder (run.string ().c_str ());
#endif
	}
	void TearDown () override
	{
#ifndef _WIN32
		winposix::testing::useRuntimeFolder (nullptr);
#endif
		std::error_code ignored;
		fs::remove_all (run, ignored);
	}

	// Starts the program in the role and waits for its window; the role's log.
	fs::path startRole (std::unique_ptr<RoleProcess>& role, const fs::path& program, LRESULT answer, bool hang = false)
	{
		std::string className = "TrackloftHandOverRole " + std::to_string (GetCurrentProcessId ()) + " " +
		                        std::to_string (runs) + " " + std::to_string (roles++);
		fs::path log = run / ("role-" + std::to_string (roles) + ".log");
		std::vector<std::pair<std::string, std::string>> settings = {
			{kRoleClass, className}, {kRoleAnswer, std::to_string (answer)}, {kRoleLog, log.string ()},
			{kRoleFolder, run.string ()}};
		if (hang)
			settings.push_back ({kRoleHangUntil, (run / "go on").string ()});
		role = std::make_unique<RoleProcess> (program, settings);
		if (!role->started ())
			return log;
		waitForLine (log, "ready");
		std::u16string name (className.begin (), className.end ());
		auto until = std::chrono::steady_clock::now () + kPatience;
		while (!(role->window = FindWindowW (asWCHAR (name.c_str ()), nullptr)) && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		return log;
	}

	// Whether the log came to hold the line within the patience.
	static bool waitForLine (const fs::path& log, const std::string& line)
	{
		auto until = std::chrono::steady_clock::now () + kPatience;
		while (readText (log).find (line + "\n") == std::string::npos)
		{
			if (std::chrono::steady_clock::now () > until)
				return false;
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return true;
	}

	static inline fs::path folder;
	static inline fs::path sameCopy;
	static inline fs::path otherProgram;
	static inline int runs = 0;
	static inline int roles = 0;
	fs::path run;
	const String argument {u"zlmr://meridel/successfullLogin?code=c0de"};
};

} // namespace

TEST_F (HandOver, OnlyAProcessRunningThisProgramsImageIsHandedTheArgument)
{
	const struct
	{
		fs::path program;
		const char* what;
		bool same;
	} cases[] = {
		{ownProgram (), "this program file", true},
		{sameCopy, "a copy under another name", true},
		{otherProgram, "another program", false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE (c.what);
		std::unique_ptr<RoleProcess> role;
		fs::path log = startRole (role, c.program, kHandOverTaken);
		ASSERT_NE (role->window, nullptr);
		EXPECT_EQ (runsThisProgram (role->window), c.same);
#ifndef _WIN32  // the stand-in's call records
		winposix::testing::clearForegroundAllowances ();
#endif
		EXPECT_EQ (handOverArgument (role->window, argument), c.same);
#ifndef _WIN32
		// The receiver may bring its window to the front (after a browser login); no other program may.
		DWORD receiver = 0;
		GetWindowThreadProcessId (role->window, &receiver);
		EXPECT_EQ (winposix::testing::foregroundAllowances (), c.same ? std::vector<DWORD> {receiver} : std::vector<DWORD> {});
#endif
		EXPECT_TRUE (role->end ());
		EXPECT_EQ (readText (log), c.same ? "ready\ncopy zlmr://meridel/successfullLogin?code=c0de\n" : "ready\n")
		    << "another program is sent nothing";
	}
}

TEST_F (HandOver, OnlyTheProgramsAcknowledgementCountsAsTaken)
{
	for (LRESULT answer : {LRESULT (TRUE), LRESULT (0), kInstanceSignature, LRESULT (-1)})
	{
		SCOPED_TRACE (answer);
		std::unique_ptr<RoleProcess> role;
		fs::path log = startRole (role, ownProgram (), answer);
		ASSERT_NE (role->window, nullptr);
		EXPECT_FALSE (handOverArgument (role->window, argument));
		EXPECT_TRUE (role->end ());
		EXPECT_EQ (readText (log), "ready\ncopy zlmr://meridel/successfullLogin?code=c0de\n");
	}
}

// Windows calls a window hung whose thread has not looked at its queue for 5
// s: the second start gives up on it at once and does the work itself.
TEST_F (HandOver, AHungInstanceIsNotWaitedFor)
{
	std::unique_ptr<RoleProcess> role;
	fs::path log = startRole (role, ownProgram (), kHandOverTaken, true);
	ASSERT_NE (role->window, nullptr);
#ifndef _WIN32
	ASSERT_TRUE (waitForLine (log, "hung"));
#else
	auto until = std::chrono::steady_clock::now () + kPatience;
	while (!IsHungAppWindow (role->window) && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	ASSERT_TRUE (IsHungAppWindow (role->window));
#endif
	ASSERT_EQ (getHandOverPatience (), 10000u);
	auto started = std::chrono::steady_clock::now ();
	EXPECT_FALSE (handOverArgument (role->window, argument));
	auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () - started);
	EXPECT_LT (waited.count (), 5000) << "not the whole 10 s";
	std::ofstream (run / "go on") << "";
	EXPECT_TRUE (role->end ());
	EXPECT_EQ (readText (log).find ("copy"), std::string::npos) << "nothing was left to be taken late";
}
