// A program started as a process of its own answers its windows and logs its
// texts as its environment says. The test runs this executable again as that
// process, with only the child case selected.

#include <windows.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string readFile (const std::string& path)
{
	std::ifstream in (path);
	return std::string (std::istreambuf_iterator<char> (in), {});
}

UINT keySeen = 0;

LRESULT CALLBACK scriptedWindowProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == WM_KEYDOWN && !keySeen)
	{
		keySeen = static_cast<UINT> (wParam);
		PostQuitMessage (0);
	}
	if (message == WM_PAINT)
	{
		PAINTSTRUCT paint;
		HDC dc = BeginPaint (window, &paint);
		RECT r {0, 0, 200, 40};
		DrawTextW (dc, reinterpret_cast<LPCWSTR> (u"Two\nlines"), -1, &r, 0);
		EndPaint (window, &paint);
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// Runs this test program again as a child on the tests the filter names, with
// further environment variables, and expects it to end well.
void runChild (const std::string& tests, std::vector<std::string> variables)
{
	std::string exe = std::filesystem::read_symlink ("/proc/self/exe");
	std::string filter = "--gtest_filter=" + tests;
	char* argv[] = {exe.data (), filter.data (), nullptr};
	std::vector<char*> envp;
	for (char** e = environ; *e; ++e)
		envp.push_back (*e);
	for (std::string& v : variables)
		envp.push_back (v.data ());
	envp.push_back (nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	ASSERT_EQ (posix_spawn (&pid, exe.c_str (), &actions, nullptr, argv, envp.data ()), 0);
	posix_spawn_file_actions_destroy (&actions);
	int status = 0;
	ASSERT_EQ (waitpid (pid, &status, 0), pid);
	EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}

} // namespace

// Runs only inside the child that the next test starts.
TEST (ChildScriptChild, ShowsTwoWindowsAndReportsTheKeys)
{
	const char* report = getenv ("CHILD_SCRIPT_REPORT");
	if (!report)
		GTEST_SKIP () << "runs as the child of ChildScript.AnswersWindowsByTitleAndLogsTheirTexts";
	WNDCLASSW cls {};
	cls.lpfnWndProc = scriptedWindowProc;
	cls.lpszClassName = reinterpret_cast<LPCWSTR> (u"ChildScriptWindow");
	RegisterClassW (&cls);
	std::ofstream out (report);
	for (const char16_t* title : {u"Unasked", u"Asked"})
	{
		keySeen = 0;
		HWND window = CreateWindowExW (0, cls.lpszClassName, reinterpret_cast<LPCWSTR> (title), WS_OVERLAPPEDWINDOW,
		                               10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
		ShowWindow (window, SW_SHOW);
		UpdateWindow (window);
		// No answer comes for a window the script does not name: stop after a while.
		UINT_PTR guard = SetTimer (nullptr, 0, 1500, nullptr);
		MSG message;
		while (GetMessageW (&message, nullptr, 0, 0) > 0)
		{
			if (message.message == WM_TIMER && message.wParam == guard)
				break;
			TranslateMessage (&message);
			DispatchMessageW (&message);
		}
		KillTimer (nullptr, guard);
		out << keySeen << "\n";
		DestroyWindow (window);
	}
}

TEST (ChildScript, AnswersWindowsByTitleAndLogsTheirTexts)
{
	char pattern[] = "/tmp/child-script-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string folder = pattern;
	std::string report = folder + "/report", log = folder + "/texts";
	ASSERT_NO_FATAL_FAILURE (runChild ("ChildScriptChild.*", {"CHILD_SCRIPT_REPORT=" + report, "WINPOSIX_TEXT_LOG=" + log,
	                                                          "WINPOSIX_WINDOW_KEYS=Asked=Escape"}));
	// The window the script does not name gets nothing; the named one Escape.
	EXPECT_EQ (readFile (report), "0\n" + std::to_string (VK_ESCAPE) + "\n");
	EXPECT_NE (readFile (log).find ("Two\\nlines\n"), std::string::npos);
	std::filesystem::remove_all (folder);
}

namespace {

DWORD WINAPI neverRuns (LPVOID)
{
	return 0;
}

} // namespace

// Runs only inside the child that the next test starts.
TEST (ChildScriptChild, RefusedThreadsFailOnlyCreateThread)
{
	const char* report = getenv ("CHILD_THREADS_REPORT");
	if (!report)
		GTEST_SKIP () << "runs as the child of ChildScript.RefusedThreadsFailCreateThreadAsOutOfMemory";
	std::ofstream out (report);
	for (int attempt = 0; attempt < 2; attempt++)
	{
		SetLastError (0);
		DWORD id = 0;
		HANDLE thread = CreateThread (nullptr, 0, neverRuns, nullptr, 0, &id);
		out << (thread == nullptr) << " " << GetLastError () << "\n";
	}
	bool ran = false;
	std::thread ([&ran] { ran = true; }).join ();
	out << ran << "\n";
}

TEST (ChildScript, RefusedThreadsFailCreateThreadAsOutOfMemory)
{
	char pattern[] = "/tmp/child-script-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	std::string folder = pattern;
	std::string report = folder + "/report";
	ASSERT_NO_FATAL_FAILURE (runChild ("ChildScriptChild.RefusedThreadsFailOnlyCreateThread",
	                                   {"CHILD_THREADS_REPORT=" + report, "WINPOSIX_REFUSE_THREADS=1"}));
	// Every CreateThread fails as out of memory; std::thread still runs.
	std::string refused = "1 " + std::to_string (ERROR_NOT_ENOUGH_MEMORY) + "\n";
	EXPECT_EQ (readFile (report), refused + refused + "1\n");
	std::filesystem::remove_all (folder);
}
