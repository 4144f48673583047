// A test that hangs is only killed by ctest, which tells nothing of where it
// stood. Before that, this prints the stack of every thread of the process
// (through gdb, where the machine has it) and ends the test with an abort.
// TEST_HANG_SECONDS sets the limit (0 turns it off).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#else
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Windows has no alarm and no gdb here: a watching thread names the hung test
// and ends the process, which the runner counts as the program's failure.
class HangWatch: public testing::EmptyTestEventListener
{
public:
	explicit HangWatch (unsigned seconds) : seconds (seconds) { std::thread ([this] { watch (); }).detach (); }

	void OnTestStart (const testing::TestInfo& test) override
	{
		std::lock_guard<std::mutex> hold (lock);
		name = std::string (test.test_suite_name ()) + "." + test.name ();
		deadline = std::chrono::steady_clock::now () + std::chrono::seconds (seconds);
		running = true;
		changed.notify_all ();
	}
	void OnTestEnd (const testing::TestInfo&) override
	{
		std::lock_guard<std::mutex> hold (lock);
		running = false;
		changed.notify_all ();
	}

private:
	unsigned seconds;
	std::mutex lock;
	std::condition_variable changed;
	std::string name;
	std::chrono::steady_clock::time_point deadline;
	bool running = false;

	void watch ()
	{
		std::unique_lock<std::mutex> hold (lock);
		for (;;)
		{
			if (!running)
				changed.wait (hold);
			else if (changed.wait_until (hold, deadline) == std::cv_status::timeout && running &&
			         std::chrono::steady_clock::now () >= deadline)
			{
				fprintf (stderr, "\n*** the test has hung: %s\n", name.c_str ());
				fflush (stderr);
				// At once: an orderly exit can wait for the hung thread.
				TerminateProcess (GetCurrentProcess (), 3);
			}
		}
	}
};

const bool installed = [] {
	const char* value = getenv ("TEST_HANG_SECONDS");
	int seconds = value && *value ? atoi (value) : 240;
	if (seconds <= 0)
		return false;
	testing::UnitTest::GetInstance ()->listeners ().Append (new HangWatch (static_cast<unsigned> (seconds)));
	return true;
}();
#else

char hungTest[512];

void writeText (const char* text)
{
	ssize_t ignored = write (2, text, strlen (text));
	(void) ignored;
}

void onHang (int)
{
	writeText ("\n*** the test has hung: ");
	writeText (hungTest);
	writeText ("; the stacks of its threads follow\n");
	char pid[24];
	snprintf (pid, sizeof (pid), "%d", static_cast<int> (getpid ()));
	prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
	pid_t child = fork ();
	if (child == 0)
	{
		dup2 (2, 1);
		execlp ("gdb", "gdb", "-p", pid, "-batch", "-nx", "-ex", "thread apply all bt", static_cast<char*> (nullptr));
		_exit (127);
	}
	if (child > 0)
		waitpid (child, nullptr, 0);
	signal (SIGABRT, SIG_DFL);
	abort ();
}

class HangWatch: public testing::EmptyTestEventListener
{
public:
	explicit HangWatch (unsigned seconds) : seconds (seconds) {}

	void OnTestStart (const testing::TestInfo& test) override
	{
		snprintf (hungTest, sizeof (hungTest), "%s.%s", test.test_suite_name (), test.name ());
		alarm (seconds);
	}
	void OnTestEnd (const testing::TestInfo&) override { alarm (0); }

private:
	unsigned seconds;
};

// Below ctest's own limit of 300 s, so that the stacks come before the kill.
const bool installed = [] {
	const char* value = getenv ("TEST_HANG_SECONDS");
	int seconds = value && *value ? atoi (value) : 240;
	if (seconds <= 0)
		return false;
	signal (SIGALRM, &onHang);
	testing::UnitTest::GetInstance ()->listeners ().Append (new HangWatch (static_cast<unsigned> (seconds)));
	return true;
}();

#endif

} // namespace
