// A test that hangs is only killed by ctest, which tells nothing of where it
// stood. Before that, this prints the stack of every thread of the process
// (through gdb, where the machine has it) and ends the test with an abort.
// TEST_HANG_SECONDS sets the limit (0 turns it off).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

} // namespace
