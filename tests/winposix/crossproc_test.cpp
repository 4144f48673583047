// Two real processes of the program meeting through the window system: this
// test binary started again in a role (the environment names it), talking
// back over a pipe.

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr UINT handOffMessage = WM_USER + 42;
constexpr UINT destroyRequest = WM_USER + 1;
constexpr const char16_t* handOffText = u"\"/tmp/Upload Requests/Über 1.xml\"";
constexpr uid_t strangerId = 65534;
// Only reached on a fault.
constexpr int patienceMs = 10000;

// In the child: what it reports goes to descriptor 3; it ends when descriptor 4 reaches its end.
constexpr int reportFd = 3;
constexpr int holdFd = 4;

std::string utf8 (const char16_t* text)
{
	char buffer[2048];
	int n = WideCharToMultiByte (CP_UTF8, 0, text, -1, buffer, sizeof (buffer), nullptr, nullptr);
	return n > 0 ? std::string (buffer) : std::string ();
}

void report (const std::string& line)
{
	std::string text = line + "\n";
	if (write (reportFd, text.data (), text.size ()) < 0)
		std::exit (90);
}

void waitForParent ()
{
	char byte;
	while (read (holdFd, &byte, 1) > 0 || errno == EINTR)
		;
}

HWND createTopLevel (const char16_t* className, const char16_t* title, WNDPROC proc)
{
	WNDCLASSW wc {};
	wc.lpfnWndProc = proc;
	wc.lpszClassName = className;
	RegisterClassW (&wc);
	return CreateWindowExW (0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

// ---- The roles -----------------------------------------------------------------------------------------

// A second start: finds the first instance's frame by class and hands it the argument.
int sendRole ()
{
	if (FindWindowW (u"ZlmrMain crossproc", nullptr))
		return 10;  // the trailing blank is part of the class name
	HWND frame = FindWindowW (u"zlmrmain CROSSPROC ", nullptr);
	if (!frame)
		return 11;
	DWORD process = 0;
	if (!GetWindowThreadProcessId (frame, &process) || process != static_cast<DWORD> (getppid ()))
		return 12;
	ATOM atom = GlobalAddAtomW (handOffText);
	if (!atom)
		return 13;
	if (!PostMessageW (frame, handOffMessage, atom, 0))
	{
		GlobalDeleteAtom (atom);
		return 14;
	}
	return 0;
}

LRESULT CALLBACK receiverProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == handOffMessage)
	{
		char16_t buffer[520] = {};
		if (LOWORD (wParam))
		{
			GlobalGetAtomNameW (LOWORD (wParam), buffer, 520);
			GlobalDeleteAtom (LOWORD (wParam));
		}
		report ("got " + utf8 (buffer));
		return 0;
	}
	if (message == WM_COPYDATA)
	{
		const auto* data = reinterpret_cast<const COPYDATASTRUCT*> (lParam);
		std::u16string text (static_cast<const char16_t*> (data->lpData), data->cbData / sizeof (char16_t));
		report ("copy " + std::to_string (data->dwData) + " " + utf8 (text.c_str ()));
		return static_cast<LRESULT> (data->cbData) + 1;
	}
	if (message == destroyRequest)
	{
		DestroyWindow (window);
		report ("destroyed");
		PostQuitMessage (0);
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

// A running instance: a hidden frame that reports what it is handed.
int receiveRole ()
{
	if (!createTopLevel (u"ZlmrMain receiver", u"Inbox", receiverProc))
		return 30;
	report ("ready");
	// A hung instance: its thread takes no message until the parent lets it end.
	if (getenv ("WINPOSIX_TEST_HUNG"))
		waitForParent ();
	MSG msg;
	while (GetMessageW (&msg, nullptr, 0, 0) > 0)
		DispatchMessageW (&msg);
	waitForParent ();
	return 0;
}

// Another user that may pass every folder's permissions (as a privileged one could).
bool becomeStranger (bool& overridesFolders)
{
	if (prctl (PR_SET_KEEPCAPS, 1) != 0 || setgroups (0, nullptr) != 0 ||
	    setresgid (strangerId, strangerId, strangerId) != 0 || setresuid (strangerId, strangerId, strangerId) != 0)
		return false;
	__user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[2] {};
	data[0].permitted = data[0].effective = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
	overridesFolders = syscall (SYS_capset, &header, data) == 0;
	return true;
}

bool canConnect (const char* path)
{
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	strncpy (address.sun_path, path, sizeof (address.sun_path) - 1);
	int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	bool connected = fd >= 0 && connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
	if (fd >= 0)
		close (fd);
	return connected;
}

// Opens the first process's mutex by its name without the session prefix,
// reporting what it finds: whether the name existed, a wait that must not
// succeed while the first owns it, then the wait that takes it once released.
// It ends owning it.
int mutexRole ()
{
	HANDLE mutex = CreateMutexW (nullptr, TRUE, u"crossproc instance");
	report ("created " + std::to_string (mutex ? GetLastError () : 0));
	report ("wait " + std::to_string (WaitForSingleObject (mutex, 0)));
	report ("wait " + std::to_string (WaitForSingleObject (mutex, patienceMs)));
	waitForParent ();
	return 0;
}

// Makes the machine-wide mutex the environment names, from a runtime folder
// of its own, and reports whether the name existed; it holds it until told.
int globalRole ()
{
	const char* name = getenv ("WINPOSIX_TEST_NAME");
	std::u16string wide (name ? name : "", name ? name + strlen (name) : nullptr);
	HANDLE mutex = CreateMutexW (nullptr, FALSE, wide.c_str ());
	report ("created " + std::to_string (mutex ? GetLastError () : 0));
	waitForParent ();
	return 0;
}

// Tries to reach the first process's window and atoms, as the same user or as a stranger.
int probeRole ()
{
	bool overrides = false;
	if (getenv ("WINPOSIX_TEST_STRANGER") && !becomeStranger (overrides))
		return 20;
	const char* socketPath = getenv ("WINPOSIX_TEST_SOCKET");
	if (!socketPath)
		return 21;
	char line[160];
	snprintf (line, sizeof (line), "overrides=%d reach=%d through=%d find=%d atom=%d add=%d", overrides ? 1 : 0,
	          canConnect (socketPath) ? 1 : 0,
	          winposix::testing::findWindowThrough (socketPath, u"ZlmrMain probe", nullptr) ? 1 : 0,
	          FindWindowW (u"ZlmrMain probe", nullptr) ? 1 : 0, GlobalFindAtomW (u"probe") ? 1 : 0,
	          GlobalAddAtomW (u"stranger") ? 1 : 0);
	report (line);
	return 0;
}

// Runs the role the environment names, before any test, and ends the process.
class ChildRole : public ::testing::Environment
{
public:
	void SetUp () override
	{
		const char* role = getenv ("WINPOSIX_TEST_ROLE");
		if (!role)
			return;
		winposix::testing::useRuntimeFolder (getenv ("WINPOSIX_TEST_FOLDER"));
		std::string name = role;
		int code = name == "send"      ? sendRole ()
		           : name == "receive" ? receiveRole ()
		           : name == "probe"   ? probeRole ()
		           : name == "mutex"   ? mutexRole ()
		           : name == "global"  ? globalRole ()
		                               : 99;
		std::exit (code);
	}
};

::testing::Environment* const childRole = ::testing::AddGlobalTestEnvironment (new ChildRole);

// ---- The parent's side --------------------------------------------------------------------------------

// This program started again in a role.
class Child
{
public:
	Child (const std::string& role, const std::string& folder, std::vector<std::string> extra = {})
	{
		int reportPipe[2], holdPipe[2];
		if (pipe2 (reportPipe, O_CLOEXEC) != 0 || pipe2 (holdPipe, O_CLOEXEC) != 0)
			return;
		report_ = reportPipe[0];
		hold_ = holdPipe[1];
		std::vector<std::string> env;
		for (char** e = environ; *e; e++)
			if (strncmp (*e, "WINPOSIX_TEST_", 14) != 0)
				env.push_back (*e);
		env.push_back ("WINPOSIX_TEST_ROLE=" + role);
		env.push_back ("WINPOSIX_TEST_FOLDER=" + folder);
		for (std::string& e : extra)
			env.push_back (e);
		std::vector<char*> envp;
		for (std::string& e : env)
			envp.push_back (e.data ());
		envp.push_back (nullptr);
		std::string exe = std::filesystem::read_symlink ("/proc/self/exe");
		std::string filter = "--gtest_filter=CrossProcess.*";
		char* argv[] = {exe.data (), filter.data (), nullptr};

		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		posix_spawn_file_actions_adddup2 (&actions, reportPipe[1], reportFd);
		posix_spawn_file_actions_adddup2 (&actions, holdPipe[0], holdFd);
		posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
		if (posix_spawn (&pid_, exe.c_str (), &actions, nullptr, argv, envp.data ()) != 0)
			pid_ = -1;
		posix_spawn_file_actions_destroy (&actions);
		close (reportPipe[1]);
		close (holdPipe[0]);
	}

	~Child ()
	{
		if (pid_ > 0)
		{
			kill (pid_, SIGKILL);
			waitpid (pid_, nullptr, 0);
		}
		if (report_ >= 0)
			close (report_);
		if (hold_ >= 0)
			close (hold_);
	}

	pid_t pid () const { return pid_; }

	// The next line it reports ("" when it ended or took too long).
	std::string line ()
	{
		std::string text;
		for (;;)
		{
			pollfd p {report_, POLLIN, 0};
			if (poll (&p, 1, patienceMs) <= 0)
				return "";
			char c;
			if (read (report_, &c, 1) != 1)
				return "";
			if (c == '\n')
				return text;
			text += c;
		}
	}

	// Lets it end and answers its exit code (-1 when it did not end).
	int finish ()
	{
		if (hold_ >= 0)
			close (hold_);
		hold_ = -1;
		for (int waited = 0; waited < patienceMs; waited += 10)
		{
			int status = 0;
			if (waitpid (pid_, &status, WNOHANG) == pid_)
			{
				pid_ = -1;
				return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
			}
			usleep (10000);
		}
		return -1;
	}

	// Ends it at once, giving it no time to clean up.
	void kill9 ()
	{
		kill (pid_, SIGKILL);
		waitpid (pid_, nullptr, 0);
		pid_ = -1;
	}

private:
	pid_t pid_ = -1;
	int report_ = -1;
	int hold_ = -1;
};

std::u16string received;

LRESULT CALLBACK frameProc (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
	if (message == handOffMessage)
	{
		char16_t buffer[520] = {};
		if (LOWORD (wParam))
		{
			GlobalGetAtomNameW (LOWORD (wParam), buffer, 520);
			GlobalDeleteAtom (LOWORD (wParam));
		}
		received = buffer;
		return 0;
	}
	return DefWindowProcW (window, message, wParam, lParam);
}

class CrossProcess : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-cross-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base_ = pattern;
		winposix::testing::useRuntimeFolder (base_.c_str ());
		received.clear ();
	}

	void TearDown () override
	{
		for (HWND w : winposix::testing::topLevelWindows ())
			DestroyWindow (w);
		MSG msg;
		while (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE))
			;
		winposix::testing::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (base_);
	}

	std::string base_;
};

TEST_F (CrossProcess, SecondStartHandsItsArgumentToTheRunningFrameThroughAnAtomAndMessage1066)
{
	HWND frame = createTopLevel (u"ZlmrMain crossproc ", u"Trackloft", frameProc);
	ASSERT_NE (frame, nullptr);
	ASSERT_FALSE (IsWindowVisible (frame));

	Child second ("send", base_);
	ASSERT_GT (second.pid (), 0);
	ASSERT_EQ (second.finish (), 0);

	// The message arrived before the sender's post returned, and the atom outlived its maker.
	MSG msg;
	ASSERT_TRUE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE));
	EXPECT_EQ (msg.hwnd, frame);
	EXPECT_EQ (msg.message, handOffMessage);
	EXPECT_EQ (msg.lParam, 0);
	EXPECT_EQ (GlobalFindAtomW (handOffText), static_cast<ATOM> (msg.wParam));
	DispatchMessageW (&msg);
	EXPECT_EQ (received, handOffText);
	EXPECT_EQ (GlobalFindAtomW (handOffText), 0) << "the receiver deleted it";
}

// A second start's argument of any length goes over as WM_COPYDATA: the
// other process's window gets a copy of the bytes and its answer comes back;
// a window whose thread takes no messages lets the send time out.
TEST_F (CrossProcess, CopyDataOfAnyLengthReachesAWindowOfAnotherProcessOrTimesOut)
{
	std::u16string text = u"Z:\\media\\";
	text += std::u16string (300, u'\u00FC');
	text += u".xml";
	COPYDATASTRUCT data {handOffMessage, static_cast<DWORD> (text.size () * sizeof (char16_t)), text.data ()};

	Child running ("receive", base_);
	ASSERT_EQ (running.line (), "ready");
	HWND inbox = FindWindowW (u"ZlmrMain receiver", nullptr);
	ASSERT_NE (inbox, nullptr);
	DWORD_PTR answer = 0;
	ASSERT_TRUE (SendMessageTimeoutW (inbox, WM_COPYDATA, 0, reinterpret_cast<LPARAM> (&data), SMTO_NORMAL, patienceMs, &answer));
	EXPECT_EQ (answer, data.cbData + 1u) << "the window procedure's answer";
	EXPECT_EQ (running.line (), "copy " + std::to_string (handOffMessage) + " " + utf8 (text.c_str ()));
	ASSERT_TRUE (PostMessageW (inbox, destroyRequest, 0, 0));
	EXPECT_EQ (running.line (), "destroyed");
	EXPECT_EQ (running.finish (), 0);

	Child hung ("receive", base_, {"WINPOSIX_TEST_HUNG=1"});
	ASSERT_EQ (hung.line (), "ready");
	inbox = FindWindowW (u"ZlmrMain receiver", nullptr);
	ASSERT_NE (inbox, nullptr);
	SetLastError (0);
	answer = 7;
	EXPECT_FALSE (SendMessageTimeoutW (inbox, WM_COPYDATA, 0, reinterpret_cast<LPARAM> (&data), SMTO_NORMAL, 300, &answer));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_TIMEOUT));
	EXPECT_EQ (answer, 0u);
}

TEST_F (CrossProcess, WindowOfAnotherProcessTakesPostsUntilItIsGone)
{
	Child running ("receive", base_);
	ASSERT_EQ (running.line (), "ready");

	HWND inbox = FindWindowW (u"ZLMRMAIN RECEIVER", u"inbox");
	ASSERT_NE (inbox, nullptr);
	EXPECT_EQ (FindWindowW (u"ZlmrMain receiver", nullptr), inbox) << "the same handle each time";
	EXPECT_EQ (FindWindowW (u"ZlmrMain receiver", u"Other"), nullptr);
	EXPECT_EQ (FindWindowW (u"ZlmrMain", nullptr), nullptr);
	EXPECT_TRUE (IsWindow (inbox));
	DWORD process = 0;
	EXPECT_NE (GetWindowThreadProcessId (inbox, &process), 0u);
	EXPECT_EQ (process, static_cast<DWORD> (running.pid ()));

	ATOM atom = GlobalAddAtomW (u"Z:\\tmp\\request.xml");
	ASSERT_TRUE (PostMessageW (inbox, handOffMessage, atom, 0));
	EXPECT_EQ (running.line (), "got Z:\\tmp\\request.xml");
	EXPECT_EQ (GlobalFindAtomW (u"Z:\\tmp\\request.xml"), 0) << "deleted by the other process";

	ASSERT_TRUE (PostMessageW (inbox, destroyRequest, 0, 0));
	ASSERT_EQ (running.line (), "destroyed");
	SetLastError (0);
	EXPECT_FALSE (PostMessageW (inbox, handOffMessage, 0, 0));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_WINDOW_HANDLE));
	EXPECT_FALSE (IsWindow (inbox));
	EXPECT_EQ (FindWindowW (u"ZlmrMain receiver", nullptr), nullptr);

	EXPECT_EQ (running.finish (), 0);
	EXPECT_FALSE (std::filesystem::exists (base_ + "/winposix/proc-" + std::to_string (running.pid ()) + ".sock"));
}

// One request of the hand-off written by hand to a process's socket, as any
// process of the user could write it; the answer's bytes ("" when none came).
std::string rawRequest (const std::string& socketPath, uint32_t kind, const std::string& payload, size_t answerSize)
{
	sockaddr_un address {};
	address.sun_family = AF_UNIX;
	strncpy (address.sun_path, socketPath.c_str (), sizeof (address.sun_path) - 1);
	int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return "";
	std::string answer;
	uint32_t header[3] = {0x31585057, kind, static_cast<uint32_t> (payload.size ())};  // "WPX1"
	if (connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
	    && write (fd, header, sizeof (header)) == static_cast<ssize_t> (sizeof (header))
	    && write (fd, payload.data (), payload.size ()) == static_cast<ssize_t> (payload.size ()))
	{
		answer.resize (answerSize);
		size_t got = 0;
		pollfd p {fd, POLLIN, 0};
		while (got < answerSize && poll (&p, 1, patienceMs) > 0)
		{
			ssize_t n = read (fd, answer.data () + got, answerSize - got);
			if (n <= 0)
				break;
			got += static_cast<size_t> (n);
		}
		answer.resize (got);
	}
	close (fd);
	return answer;
}

template <class T>
void append (std::string& bytes, T value)
{
	bytes.append (reinterpret_cast<const char*> (&value), sizeof (value));
}

// A message whose parameter is an address is refused by PostMessageW, in this
// process and towards another; and the other process refuses it too when a
// request is written to its socket by hand.
TEST_F (CrossProcess, MessagesCarryingPointersAreNeverPosted)
{
	HWND own = createTopLevel (u"ZlmrMain own", u"", frameProc);
	ASSERT_NE (own, nullptr);
	for (UINT message : {UINT (WM_SETTEXT), UINT (WM_GETTEXT), UINT (WM_COPYDATA), UINT (WM_NCCREATE)})
	{
		SCOPED_TRACE (message);
		SetLastError (0);
		EXPECT_FALSE (PostMessageW (own, message, 0, 0x1000));
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MESSAGE_SYNC_ONLY));
		SetLastError (0);
		EXPECT_FALSE (PostThreadMessageW (GetCurrentThreadId (), message, 0, 0x1000));
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MESSAGE_SYNC_ONLY));
	}
	MSG msg;
	EXPECT_FALSE (PeekMessageW (&msg, nullptr, 0, 0, PM_REMOVE)) << "nothing reached the queue";

	Child running ("receive", base_);
	ASSERT_EQ (running.line (), "ready");
	HWND inbox = FindWindowW (u"ZlmrMain receiver", nullptr);
	ASSERT_NE (inbox, nullptr);
	SetLastError (0);
	EXPECT_FALSE (PostMessageW (inbox, WM_SETTEXT, 0, 0x1000));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MESSAGE_SYNC_ONLY));
	EXPECT_TRUE (IsWindow (inbox)) << "a refused message leaves the handle valid";

	// By hand: find the window in the other process's terms, then post to it.
	std::string socketPath = base_ + "/winposix/proc-" + std::to_string (running.pid ()) + ".sock";
	std::string find;
	std::u16string className = u"ZlmrMain receiver";
	append<uint32_t> (find, static_cast<uint32_t> (className.size ()));
	find.append (reinterpret_cast<const char*> (className.data ()), className.size () * sizeof (char16_t));
	append<uint32_t> (find, 0xFFFFFFFF);
	std::string found = rawRequest (socketPath, 1, find, 16);
	ASSERT_EQ (found.size (), 16u);
	uint64_t handle = 0;
	memcpy (&handle, found.data (), sizeof (handle));
	ASSERT_NE (handle, 0u);
	auto post = [&] (UINT message, uint64_t wParam, uint64_t lParam) {
		std::string payload;
		append<uint64_t> (payload, handle);
		append<uint32_t> (payload, message);
		append<uint64_t> (payload, wParam);
		append<uint64_t> (payload, lParam);
		std::string answer = rawRequest (socketPath, 2, payload, 8);
		uint64_t posted = 2;
		if (answer.size () == 8)
			memcpy (&posted, answer.data (), sizeof (posted));
		return posted;
	};
	EXPECT_EQ (post (WM_SETTEXT, 0, 0xDEAD0000), 0u);
	EXPECT_EQ (post (handOffMessage, 0, 0), 1u);
	EXPECT_EQ (running.line (), "got ") << "the other process lives on and takes what may be posted";
	ASSERT_TRUE (PostMessageW (inbox, destroyRequest, 0, 0));
	EXPECT_EQ (running.line (), "destroyed");
	EXPECT_EQ (running.finish (), 0);
}

TEST_F (CrossProcess, PostToAProcessThatDiedFailsAndItsLeftoverSocketIsCleared)
{
	Child running ("receive", base_);
	ASSERT_EQ (running.line (), "ready");
	std::string socket = base_ + "/winposix/proc-" + std::to_string (running.pid ()) + ".sock";
	HWND inbox = FindWindowW (u"ZlmrMain receiver", nullptr);
	ASSERT_NE (inbox, nullptr);

	running.kill9 ();
	ASSERT_TRUE (std::filesystem::exists (socket)) << "it had no time to clean up";
	EXPECT_FALSE (PostMessageW (inbox, handOffMessage, 0, 0));
	EXPECT_FALSE (IsWindow (inbox));
	EXPECT_EQ (FindWindowW (u"ZlmrMain receiver", nullptr), nullptr);
	EXPECT_FALSE (std::filesystem::exists (socket));
}

TEST_F (CrossProcess, ProcessOfTheSameUserReachesTheWindowAndTheAtoms)
{
	ASSERT_NE (createTopLevel (u"ZlmrMain probe", u"", frameProc), nullptr);
	ASSERT_NE (GlobalAddAtomW (u"probe"), 0);
	std::string socket = winposix::testing::crossProcessSocket ();
	ASSERT_EQ (socket, base_ + "/winposix/proc-" + std::to_string (getpid ()) + ".sock");

	Child probe ("probe", base_, {"WINPOSIX_TEST_SOCKET=" + socket});
	EXPECT_EQ (probe.line (), "overrides=0 reach=1 through=1 find=1 atom=1 add=1");
	EXPECT_EQ (probe.finish (), 0);
	EXPECT_NE (GlobalFindAtomW (u"stranger"), 0);
}

TEST_F (CrossProcess, ProcessOfAnotherUserIsRefusedEvenWhereItReachesTheSocket)
{
	if (geteuid () != 0)
		GTEST_SKIP () << "only a privileged process can start one of another user";
	ASSERT_NE (createTopLevel (u"ZlmrMain probe", u"", frameProc), nullptr);
	ASSERT_NE (GlobalAddAtomW (u"probe"), 0);
	std::string socket = winposix::testing::crossProcessSocket ();

	Child stranger ("probe", base_, {"WINPOSIX_TEST_SOCKET=" + socket, "WINPOSIX_TEST_STRANGER=1"});
	std::string line = stranger.line ();
	EXPECT_EQ (stranger.finish (), 0);
	RecordProperty ("stranger", line);
	if (line.rfind ("overrides=1", 0) == 0)
		EXPECT_EQ (line, "overrides=1 reach=1 through=0 find=0 atom=0 add=0") << "the listener checks who connects";
	else
		EXPECT_EQ (line, "overrides=0 reach=0 through=0 find=0 atom=0 add=0") << "the folder keeps it out";
	EXPECT_EQ (GlobalFindAtomW (u"stranger"), 0);
}

TEST_F (CrossProcess, RuntimeFolderLiesUnderThePrivateRootOfTheSpecialFolders)
{
	std::string root = base_ + "/home";
	ASSERT_EQ (mkdir (root.c_str (), 0700), 0);
	winposix::testing::useRuntimeFolder (nullptr);
	winposix::testing::setSpecialFolderRoot (root.c_str ());
	EXPECT_EQ (winposix::testing::runtimeFolder (), root + "/run/winposix");
	EXPECT_NE (GlobalAddAtomW (u"rooted"), 0);
	EXPECT_TRUE (std::filesystem::exists (root + "/run/winposix/atoms"));
	winposix::testing::setSpecialFolderRoot (nullptr);
}

// A runtime folder that others could reach, or that is not what it seems, is not used.
TEST_F (CrossProcess, RuntimeFolderThatIsNotOwnerOnlyIsRefused)
{
	struct Case
	{
		const char* name;
		void (*prepare) (const std::string& base);
		bool usable;
		bool needsPrivilege;
	};
	const Case cases[] = {
		{"owner-only", [] (const std::string&) {}, true, false},
		{"base open to others", [] (const std::string& base) { chmod (base.c_str (), 0755); }, false, false},
		{"folder open to others",
		 [] (const std::string& base) {
			 mkdir ((base + "/winposix").c_str (), 0700);
			 chmod ((base + "/winposix").c_str (), 0777);
		 },
		 false, false},
		{"folder is a link",
		 [] (const std::string& base) {
			 mkdir ((base + "/elsewhere").c_str (), 0700);
			 if (symlink ((base + "/elsewhere").c_str (), (base + "/winposix").c_str ()) != 0)
				 ADD_FAILURE () << "no link made";
		 },
		 false, false},
		{"folder of another user",
		 [] (const std::string& base) {
			 mkdir ((base + "/winposix").c_str (), 0700);
			 if (chown ((base + "/winposix").c_str (), strangerId, strangerId) != 0)
				 ADD_FAILURE () << "no owner changed";
		 },
		 false, true},
	};
	for (const Case& c : cases)
	{
		if (c.needsPrivilege && geteuid () != 0)
			continue;
		SCOPED_TRACE (c.name);
		char pattern[] = "/tmp/winposix-cross-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		std::string base = pattern;
		c.prepare (base);
		winposix::testing::useRuntimeFolder (base.c_str ());
		HWND w = createTopLevel (u"ZlmrMain folder", u"", frameProc);
		std::string socket = winposix::testing::crossProcessSocket ();
		SetLastError (0);
		ATOM atom = GlobalAddAtomW (u"folder");
		if (c.usable)
		{
			EXPECT_EQ (winposix::testing::runtimeFolder (), base + "/winposix");
			struct stat st;
			ASSERT_EQ (lstat (socket.c_str (), &st), 0);
			EXPECT_TRUE (S_ISSOCK (st.st_mode));
			EXPECT_EQ (st.st_mode & 0777, 0600u);
			ASSERT_EQ (lstat ((base + "/winposix").c_str (), &st), 0);
			EXPECT_EQ (st.st_mode & 0777, 0700u);
			EXPECT_NE (atom, 0);
		}
		else
		{
			EXPECT_EQ (winposix::testing::runtimeFolder (), "");
			EXPECT_EQ (socket, "") << "nobody can reach this process";
			EXPECT_EQ (atom, 0);
			EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
		}
		DestroyWindow (w);
		winposix::testing::useRuntimeFolder (base_.c_str ());
		chmod (base.c_str (), 0700);
		std::filesystem::remove_all (base);
	}
}

} // namespace

// A named mutex is the session's: another process of the user opens the same
// object (ERROR_ALREADY_EXISTS), waits while this one owns it and takes it
// when released; a process that ends owning it abandons it. The name goes
// with the last handle.
TEST_F (CrossProcess, ANamedMutexIsSharedWithTheUsersOtherProcesses)
{
	HANDLE mutex = CreateMutexW (nullptr, TRUE, u"Local\\crossproc instance");
	ASSERT_NE (mutex, nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS));

	Child second ("mutex", base_);
	ASSERT_GT (second.pid (), 0);
	EXPECT_EQ (second.line (), "created " + std::to_string (ERROR_ALREADY_EXISTS)) << "the same object, not a new one";
	EXPECT_EQ (second.line (), "wait " + std::to_string (WAIT_TIMEOUT)) << "owned here";
	ASSERT_TRUE (ReleaseMutex (mutex));
	EXPECT_EQ (second.line (), "wait " + std::to_string (WAIT_OBJECT_0)) << "taken once released";
	EXPECT_EQ (WaitForSingleObject (mutex, 0), WAIT_TIMEOUT) << "owned there";

	second.kill9 ();
	EXPECT_EQ (WaitForSingleObject (mutex, patienceMs), WAIT_ABANDONED);
	EXPECT_TRUE (ReleaseMutex (mutex)) << "owned here after all";
	CloseHandle (mutex);

	HANDLE again = CreateMutexW (nullptr, FALSE, u"crossproc instance");
	ASSERT_NE (again, nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS)) << "a new object: no handle was left";
	CloseHandle (again);
}

// A name in the machine's name space meets a process whose runtime folder (its
// session) is another; a session's name does not. The machine's name goes
// with the last handle too.
TEST_F (CrossProcess, AGlobalNameIsTheMachinesWhateverTheSession)
{
	std::string other = base_ + "/other session";
	std::filesystem::create_directories (other);
	std::filesystem::permissions (other, std::filesystem::perms::owner_all);
	const std::string unique = std::to_string (getpid ()) + "-" + std::to_string (GetTickCount ());
	struct Case
	{
		std::string name;
		DWORD there;
	} cases[] = {
	    {"Global\\crossproc machine " + unique, ERROR_ALREADY_EXISTS},
	    {"crossproc session " + unique, ERROR_SUCCESS},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::u16string wide (c.name.begin (), c.name.end ());
		HANDLE mutex = CreateMutexW (nullptr, FALSE, wide.c_str ());
		ASSERT_NE (mutex, nullptr);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS));
		{
			Child elsewhere ("global", other, {"WINPOSIX_TEST_NAME=" + c.name});
			ASSERT_GT (elsewhere.pid (), 0);
			EXPECT_EQ (elsewhere.line (), "created " + std::to_string (c.there));
			EXPECT_EQ (elsewhere.finish (), 0);
		}
		CloseHandle (mutex);
		Child later ("global", other, {"WINPOSIX_TEST_NAME=" + c.name});
		EXPECT_EQ (later.line (), "created " + std::to_string (ERROR_SUCCESS)) << "the name went with its last handle";
		EXPECT_EQ (later.finish (), 0);
	}
}
