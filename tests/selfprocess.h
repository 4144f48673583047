#pragma once
// Running this test program again as a second process in a role: the child
// finds the role in its environment (a global test environment of the test
// file runs it before any test and ends the process), reports lines to
// descriptor 3 and ends with its exit code.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace selfprocess {

constexpr int kReportFd = 3;
// Only reached on a fault.
constexpr int kPatienceMs = 20000;

// In the child: one line to the parent.
inline void report (const std::string& line)
{
	std::string text = line + "\n";
	if (write (kReportFd, text.data (), text.size ()) < 0)
		std::_Exit (90);
}

struct Outcome
{
	int exitCode = -1;  // -1: it did not start or did not end in time
	std::vector<std::string> lines;
};

// Runs the program with the variables added to its environment (each
// "NAME=value"; variables of the same names are replaced), only the tests
// matching filter chosen (the role ends it before any runs), and waits for it.
inline Outcome run (const std::vector<std::string>& variables, const std::string& filter)
{
	Outcome outcome;
	int pipeEnds[2];
	if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
		return outcome;
	std::vector<std::string> env;
	for (char** e = environ; *e; e++)
	{
		bool replaced = false;
		for (const std::string& v : variables)
			replaced |= strncmp (*e, v.c_str (), v.find ('=') + 1) == 0;
		if (!replaced)
			env.push_back (*e);
	}
	env.insert (env.end (), variables.begin (), variables.end ());
	std::vector<char*> envp;
	for (std::string& e : env)
		envp.push_back (e.data ());
	envp.push_back (nullptr);
	std::string exe = std::filesystem::read_symlink ("/proc/self/exe");
	std::string filterArgument = "--gtest_filter=" + filter;
	char* argv[] = {exe.data (), filterArgument.data (), nullptr};

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], kReportFd);
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	bool started = posix_spawn (&pid, exe.c_str (), &actions, nullptr, argv, envp.data ()) == 0;
	posix_spawn_file_actions_destroy (&actions);
	close (pipeEnds[1]);
	if (!started)
	{
		close (pipeEnds[0]);
		return outcome;
	}
	std::string text;
	for (;;)
	{
		pollfd p {pipeEnds[0], POLLIN, 0};
		if (poll (&p, 1, kPatienceMs) <= 0)
			break;
		char chunk[256];
		ssize_t n = read (pipeEnds[0], chunk, sizeof (chunk));
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		text.append (chunk, static_cast<size_t> (n));
	}
	close (pipeEnds[0]);
	int status = 0;
	for (int waited = 0; waited < kPatienceMs; waited += 10)
	{
		if (waitpid (pid, &status, WNOHANG) == pid)
		{
			outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
			break;
		}
		usleep (10000);
	}
	if (outcome.exitCode < 0)
	{
		kill (pid, SIGKILL);
		waitpid (pid, nullptr, 0);
	}
	size_t start = 0;
	for (size_t end; (end = text.find ('\n', start)) != std::string::npos; start = end + 1)
		outcome.lines.push_back (text.substr (start, end - start));
	return outcome;
}

} // namespace selfprocess
