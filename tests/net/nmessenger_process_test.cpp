// Two processes meet through real broadcasts to 255.255.255.255: both run in
// a network namespace that the test makes, which has only the loopback
// interface and a broadcast route on it, so nothing leaves the machine.

#include "messengertest.h"
#include "net/nmessenger.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

using namespace messengertest;

namespace {

constexpr int kReportFd = 3;
constexpr int kPatienceMs = 20000;

void report (const std::string& line)
{
	std::string text = line + "\n";
	ssize_t written = write (kReportFd, text.data (), text.size ());
	(void) written;
}

// ---- The instances, each in a process of its own ------------------------------------------------

// The first instance ("alpha") waits for the second's greeting, greets back,
// and reports when the second's bye has removed it. The second ("bravo")
// greets once it has its peer and says bye once greeted back.
int instanceRole (const std::string& role)
{
	nettest::startUp ();
	const char* host = getenv ("NMESSENGER_TEST_HOST");
	const char* broadcast = getenv ("NMESSENGER_TEST_BROADCAST_PORT");
	if (!host || !broadcast)
		return 10;
	winposix::testing::setHostName (host);

	auto* messenger = new NMessenger;
	auto* inbox = new Recorder;
	gMessenger->registerTarget ("Inbox", inbox);
	messenger->setListenPorts (0, static_cast<uint16> (std::atoi (broadcast)));
	auto* heard = new Recorder;
	messenger->addListener (heard);
	if (!messenger->start (false))
		return 11;
	// The second one's hello must find the first one's receiver reading.
	if (role == "alpha" && !waitUntilHeard (heard, messenger->getListenBroadcastPort ()))
		return 16;
	report ("ready " + std::to_string (messenger->getPort ()));

	auto greet = [&] (const char8* id) {
		auto* message = new FMessage (id);
		message->setString ("From", role == "alpha" ? u"alpha" : u"bravo");
		gMessenger->postTo ("Inbox", message, true);  // here and to every peer
	};
	// The local copy is the first message of the inbox.
	auto fromPeer = [&] (const char8* id) -> FMessage* {
		for (size_t i = 0; i < inbox->count (); i++)
			if (inbox->at (i)->isMessage (id) && text (inbox->at (i), "From") != role)
				return inbox->at (i);
		return nullptr;
	};

	int code = 0;
	if (role == "alpha")
	{
		if (!pumpUntil ([&] { return fromPeer ("Greeting"); }, kPatienceMs))
			code = 12;
		else
		{
			FMessage* greeting = fromPeer ("Greeting");
			report ("greeted by " + text (greeting, "From") + " from " + text (greeting, "kMsgRemoteIPAddr") + " peers "
			        + std::to_string (messenger->getPeerCount ()));
			greet ("Answer");
			if (!pumpUntil ([&] { return messenger->getPeerCount () == 0; }, kPatienceMs))
				code = 13;
			else
				report ("bye heard");
		}
	}
	else
	{
		if (!pumpUntil ([&] { return messenger->getPeerCount () == 1; }, kPatienceMs))
			code = 14;
		else
		{
			greet ("Greeting");
			if (!pumpUntil ([&] { return fromPeer ("Answer"); }, kPatienceMs))
				code = 15;
			else
				report ("answered by " + text (fromPeer ("Answer"), "From"));
		}
	}
	messenger->close ();
	gMessenger->unregisterTarget ("Inbox");
	messenger->removeListener (heard);
	messenger->release ();
	inbox->release ();
	heard->release ();
	return code;
}

class InstanceRole: public ::testing::Environment
{
public:
	void SetUp () override
	{
		if (const char* role = getenv ("NMESSENGER_TEST_ROLE"))
			std::_Exit (instanceRole (role));
	}
};

::testing::Environment* const instanceRoleEnvironment = ::testing::AddGlobalTestEnvironment (new InstanceRole);

// ---- The test's side ----------------------------------------------------------------------------

// Runs a command quietly; true when it succeeded.
bool run (const std::vector<std::string>& arguments)
{
	std::vector<char*> argv;
	for (const std::string& a : arguments)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
	pid_t pid = -1;
	bool started = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environ) == 0;
	posix_spawn_file_actions_destroy (&actions);
	int status = 0;
	return started && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// A network namespace with the loopback interface up and the limited
// broadcast address routed onto it.
class Namespace
{
public:
	Namespace () : name ("tlmsg" + std::to_string (getpid ()))
	{
		made = run ({"ip", "netns", "add", name});
		ready = made && run ({"ip", "netns", "exec", name, "ip", "link", "set", "lo", "up"})
		        && run ({"ip", "netns", "exec", name, "ip", "route", "add", "255.255.255.255/32", "dev", "lo", "src",
		                 "127.0.0.1"});
	}
	~Namespace ()
	{
		if (made)
			run ({"ip", "netns", "delete", name});
	}

	std::string name;
	bool made = false;
	bool ready = false;
};

// This program started again as an instance inside the namespace.
class Instance
{
public:
	Instance (const Namespace& space, const std::string& role, const std::string& host, uint16 broadcastPort)
	{
		int pipeEnds[2];
		if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
			return;
		reportEnd = pipeEnds[0];
		std::vector<std::string> env;
		for (char** e = environ; *e; e++)
			if (std::strncmp (*e, "NMESSENGER_TEST_", 16) != 0)
				env.push_back (*e);
		env.push_back ("NMESSENGER_TEST_ROLE=" + role);
		env.push_back ("NMESSENGER_TEST_HOST=" + host);
		env.push_back ("NMESSENGER_TEST_BROADCAST_PORT=" + std::to_string (broadcastPort));
		std::vector<char*> envp;
		for (std::string& e : env)
			envp.push_back (e.data ());
		envp.push_back (nullptr);
		std::string exe = std::filesystem::read_symlink ("/proc/self/exe");
		std::vector<std::string> arguments = {"ip", "netns", "exec", space.name, exe, "--gtest_filter=NMessengerProcess.*"};
		std::vector<char*> argv;
		for (std::string& a : arguments)
			argv.push_back (a.data ());
		argv.push_back (nullptr);

		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], kReportFd);
		posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		if (posix_spawnp (&pid, "ip", &actions, nullptr, argv.data (), envp.data ()) != 0)
			pid = -1;
		posix_spawn_file_actions_destroy (&actions);
		close (pipeEnds[1]);
	}

	~Instance ()
	{
		if (pid > 0)
		{
			kill (pid, SIGKILL);
			waitpid (pid, nullptr, 0);
		}
		if (reportEnd >= 0)
			close (reportEnd);
	}

	// The next line it reports ("" when it ended or took too long).
	std::string line ()
	{
		std::string text;
		for (;;)
		{
			pollfd p {reportEnd, POLLIN, 0};
			char c;
			if (poll (&p, 1, kPatienceMs) <= 0 || read (reportEnd, &c, 1) != 1)
				return "";
			if (c == '\n')
				return text;
			text += c;
		}
	}

	// Its exit code (-1 when it did not end in time).
	int finish ()
	{
		for (int waited = 0; waited < kPatienceMs; waited += 10)
		{
			int status = 0;
			if (waitpid (pid, &status, WNOHANG) == pid)
			{
				pid = -1;
				return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
			}
			usleep (10000);
		}
		return -1;
	}

private:
	pid_t pid = -1;
	int reportEnd = -1;
};

TEST (NMessengerProcess, TwoInstancesFindEachOtherByBroadcastExchangeMessagesAndSayBye)
{
	Namespace space;
	if (!space.ready)
		GTEST_SKIP () << "no network namespace with a broadcast route on loopback can be made here "
		                 "(ip netns needs root and a kernel that allows it): the broadcast to 255.255.255.255 "
		                 "is not sent outside one";

	// Both listen for hellos on one port; the second cannot bind it, but its
	// hello reaches the first, whose answer makes them peers.
	uint16 broadcastPort = freePort (SOCK_DGRAM);
	Instance alpha (space, "alpha", "ALPHA", broadcastPort);
	ASSERT_EQ (alpha.line ().rfind ("ready ", 0), 0u);
	Instance bravo (space, "bravo", "BRAVO", broadcastPort);
	ASSERT_EQ (bravo.line ().rfind ("ready ", 0), 0u);

	EXPECT_EQ (alpha.line (), "greeted by bravo from 127.0.0.1 peers 1");
	EXPECT_EQ (bravo.line (), "answered by alpha");
	EXPECT_EQ (bravo.finish (), 0);
	EXPECT_EQ (alpha.line (), "bye heard");
	EXPECT_EQ (alpha.finish (), 0);
}

} // namespace
