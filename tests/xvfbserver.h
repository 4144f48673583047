#pragma once
// An Xvfb X server of the test's own: started on a display number that is
// free (the server picks it and tells it through a pipe), stopped by the
// destructor. Tests and benchmarks that need a display use one of these; with
// no Xvfb installed, start() says why.

#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class XvfbServer
{
public:
	XvfbServer () = default;
	XvfbServer (const XvfbServer&) = delete;
	XvfbServer& operator= (const XvfbServer&) = delete;
	~XvfbServer () { stop (); }

	// Starts the server with one screen of the given size (24-bit colour);
	// false with the reason in error ().
	bool start (int width = 1280, int height = 1024)
	{
		stop ();
		std::string program;
		for (const char* folder : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
			if (access (folder, X_OK) == 0)
				program = folder;
		if (program.empty ())
		{
			error_ = "Xvfb is not installed (scripts/install-deps installs it)";
			return false;
		}
		int fds[2];
		if (pipe (fds) != 0)
		{
			error_ = "no pipe";
			return false;
		}
		std::string fd = std::to_string (fds[1]);
		std::string screen = std::to_string (width) + "x" + std::to_string (height) + "x24";
		const char* argv[] = {program.c_str (), "-displayfd", fd.c_str (), "-screen", "0", screen.c_str (),
		                      "-nolisten", "tcp", "-noreset", nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_addclose (&actions, fds[0]);
		// Its output would keep a reader of ours waiting after we are gone.
		posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
		int spawned = posix_spawn (&pid_, program.c_str (), &actions, nullptr, const_cast<char**> (argv), environ);
		posix_spawn_file_actions_destroy (&actions);
		close (fds[1]);
		if (spawned != 0)
		{
			close (fds[0]);
			pid_ = -1;
			error_ = "Xvfb did not start";
			return false;
		}
		// The server writes its display number once it accepts connections.
		std::string number;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
		while (std::chrono::steady_clock::now () < until)
		{
			pollfd p {fds[0], POLLIN, 0};
			if (poll (&p, 1, 200) <= 0)
				continue;
			char c;
			ssize_t n = read (fds[0], &c, 1);
			if (n <= 0 || c == '\n')
				break;
			number += c;
		}
		close (fds[0]);
		if (number.empty ())
		{
			stop ();
			error_ = "Xvfb gave no display number";
			return false;
		}
		name_ = ":" + number;
		return true;
	}

	void stop ()
	{
		if (pid_ <= 0)
			return;
		kill (pid_, SIGTERM);
		int status = 0;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
		while (waitpid (pid_, &status, WNOHANG) == 0)
		{
			if (std::chrono::steady_clock::now () > until)
			{
				kill (pid_, SIGKILL);
				waitpid (pid_, &status, 0);
				break;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		}
		pid_ = -1;
		name_.clear ();
	}

	const std::string& name () const { return name_; }
	const std::string& error () const { return error_; }

private:
	pid_t pid_ = -1;
	std::string name_;
	std::string error_;
};
