#pragma once
// Starting a fixture server script (tests/fixtures/*.py) as a process of its
// own: it reads its standard input until the test closes it, so it never
// outlives the test, and prints "PORT <n>" once it listens on the port the
// system chose.

#include <string>
#include <vector>

#ifdef _WIN32
#include <sys/types.h>

// Under Wine the fixture launcher (tests/windows/fixturelauncher.py, started by
// scripts/test) starts the script: the connection to it stands for the
// server's input, and closing it ends the server. Both in windows/fixtureclient.cpp.
int startFixtureServer (const std::vector<std::string>& scriptAndOptions, pid_t& pid, int& toServer);
void stopFixtureServer (pid_t& pid, int& toServer);
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The script and its options; the port it reported, 0 when it reported none.
// pid is the server's process (-1 when it did not start) and toServer the
// pipe to its standard input (closing it ends the server).
inline int startFixtureServer (const std::vector<std::string>& scriptAndOptions, pid_t& pid, int& toServer)
{
	// The system's interpreter starts fastest; any other on the path will do.
	std::string python = access ("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
	std::vector<std::string> words = {python};
	words.insert (words.end (), scriptAndOptions.begin (), scriptAndOptions.end ());
	std::vector<char*> argv;
	for (auto& word : words)
		argv.push_back (word.data ());
	argv.push_back (nullptr);

	pid = -1;
	toServer = -1;
	int input[2], output[2];
	if (pipe (input) != 0 || pipe (output) != 0)
		return 0;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_adddup2 (&actions, input[0], 0);
	posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
	posix_spawn_file_actions_addclose (&actions, input[1]);
	posix_spawn_file_actions_addclose (&actions, output[0]);
	int spawned = posix_spawnp (&pid, python.c_str (), &actions, nullptr, argv.data (), environ);
	posix_spawn_file_actions_destroy (&actions);
	close (input[0]);
	close (output[1]);
	toServer = input[1];
	if (spawned != 0)
	{
		pid = -1;
		close (output[0]);
		return 0;
	}
	std::string line;
	char c = 0;
	while (read (output[0], &c, 1) == 1 && c != '\n')
		line += c;
	close (output[0]);
	if (line.rfind ("PORT ", 0) != 0)
		return 0;
	return std::stoi (line.substr (5));
}

// Ends a server that startFixtureServer started, and forgets it.
inline void stopFixtureServer (pid_t& pid, int& toServer)
{
	if (toServer >= 0)
		close (toServer);  // the server ends when its input closes
	toServer = -1;
	if (pid > 0)
	{
		kill (pid, SIGTERM);
		waitpid (pid, nullptr, 0);
	}
	pid = -1;
}
#endif
