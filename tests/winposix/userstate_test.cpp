// The stand-in's own state of the user (the runtime folder of named mutexes,
// the clipboard and the sockets) lies in the user's data folder when no
// session folder is given, never in a shared temporary folder whose names
// another user can take first; byte-range locks are the files' own and need
// no folder at all; and an
// open never waits for the other end of a FIFO, as Windows never waits in an
// open.

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace userstate_test {

namespace {

namespace fs = std::filesystem;

std::u16string windowsPath (const std::string& host)
{
	std::u16string text = u"Z:";
	for (char c : host)
		text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
	return text;
}

// The exit code of a child process running the check, or -1 when it did not
// end within a minute (it is killed then).
template <class Check>
int inChild (Check check)
{
	pid_t child = fork ();
	if (child == 0)
		_exit (check ());
	if (child < 0)
		return -1;
	int status = 0;
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (waitpid (child, &status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now () > until)
		{
			kill (child, SIGKILL);
			waitpid (child, &status, 0);
			return -1;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

class UserState: public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-userstate-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		const char* temporary = getenv ("TMPDIR");
		hadTemporary = temporary != nullptr;
		savedTemporary = temporary ? temporary : "";
		// The user's data folder lies under it.
		winposix::testing::setSpecialFolderRoot (root.c_str ());
		std::ofstream (root + "/request.xml") << "<a/>";
	}
	void TearDown () override
	{
		for (HANDLE handle : handles)
			CloseHandle (handle);
		winposix::testing::setSpecialFolderRoot (nullptr);
		if (hadTemporary)
			setenv ("TMPDIR", savedTemporary.c_str (), 1);
		else
			unsetenv ("TMPDIR");
		fs::remove_all (root);
	}

	HANDLE openRequest ()
	{
		HANDLE handle = CreateFileW (windowsPath (root + "/request.xml").c_str (), GENERIC_READ,
		                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
		                             nullptr);
		if (handle != INVALID_HANDLE_VALUE)
			handles.push_back (handle);
		return handle;
	}
	static BOOL lock (HANDLE handle)
	{
		OVERLAPPED far {};
		far.OffsetHigh = 0x40000000;
		return LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far);
	}

	std::string root;
	std::vector<HANDLE> handles;
	bool hadTemporary = false;
	std::string savedTemporary;
};

} // namespace

// The name the lock files once had in the temporary folder, made first by
// another user, or a temporary folder that is not there: a lock is taken
// all the same.
TEST_F (UserState, ATemporaryFolderMissingOrTakenByAnotherUserBlocksNoLock)
{
	std::string taken = root + "/temp/winposix-" + std::to_string (geteuid ()) + "-locks";
	fs::create_directories (taken);
	// Made by another user where this one can: else someone else's file.
	if (geteuid () == 0)
		ASSERT_EQ (chown (taken.c_str (), 4242, 4242), 0);
	else
	{
		fs::remove (taken);
		std::ofstream (taken) << "";
	}
	for (std::string temporary : {root + "/temp", root + "/nowhere"})
	{
		SCOPED_TRACE (temporary);
		setenv ("TMPDIR", temporary.c_str (), 1);
		HANDLE handle = openRequest ();
		ASSERT_NE (handle, INVALID_HANDLE_VALUE);
		SetLastError (0);
		EXPECT_TRUE (lock (handle)) << GetLastError ();
		CloseHandle (handle);
		handles.pop_back ();
	}
}

// The stand-in's folder in the user's data folder made by another user,
// read-only, or a file in its place: byte-range locks are taken all the same,
// and they still meet between sessions.
TEST_F (UserState, AForeignOrReadOnlyDataFolderBlocksNoLock)
{
	std::string data = root + "/.local/share";
	std::string own = data + "/winposix";
	struct Case
	{
		const char* name;
		std::function<bool ()> make;
	} cases[] = {
	    {"another user's", [&] { return fs::create_directories (own) && (geteuid () != 0 || chown (own.c_str (), 4242, 4242) == 0); }},
	    {"read-only", [&] { return fs::create_directories (own) && chmod (own.c_str (), 0500) == 0 && chmod (data.c_str (), 0500) == 0; }},
	    {"a file", [&] {
		     fs::create_directories (data);
		     return (std::ofstream (own) << "").good ();
	     }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		ASSERT_TRUE (c.make ());
		int result = inChild ([&] {
			HANDLE first = openRequest ();
			HANDLE second = openRequest ();
			if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE)
				return 1;
			if (!lock (first))
				return 2;
			if (lock (second) || GetLastError () != ERROR_LOCK_VIOLATION)
				return 3;
			return 0;
		});
		EXPECT_EQ (result, 0) << "1: not opened, 2: no lock, 3: the locks do not meet";
		chmod (data.c_str (), 0700);
		if (fs::is_directory (own))
			chmod (own.c_str (), 0700);
		fs::remove_all (own);
	}
}

// Two sessions of the user with temporary folders of their own meet the
// same locks: the second handle is refused while the first holds the range.
TEST_F (UserState, SessionsWithOtherTemporaryFoldersMeetTheSameLocks)
{
	fs::create_directories (root + "/one");
	fs::create_directories (root + "/two");
	setenv ("TMPDIR", (root + "/one").c_str (), 1);
	HANDLE first = openRequest ();
	ASSERT_TRUE (lock (first));
	setenv ("TMPDIR", (root + "/two").c_str (), 1);
	HANDLE second = openRequest ();
	SetLastError (0);
	EXPECT_FALSE (lock (second));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_LOCK_VIOLATION));
}

// Without a runtime folder of the session (no XDG_RUNTIME_DIR), named
// mutexes and the process's socket live in a folder of the user's own in the
// data folder, owner-only, however deep the home folder lies.
TEST_F (UserState, WithoutARuntimeFolderTheUsersOwnDataFolderIsUsed)
{
	std::string home = root + "/a home folder of a user whose name is long enough that its socket path is longer "
	                          "than an address can hold";
	fs::create_directories (home);
	int result = inChild ([&] {
		winposix::testing::setSpecialFolderRoot (nullptr);
		winposix::testing::useRuntimeFolder (nullptr);
		unsetenv ("XDG_RUNTIME_DIR");
		unsetenv ("XDG_DATA_HOME");
		setenv ("HOME", home.c_str (), 1);
		std::string folder = winposix::testing::runtimeFolder ();
		struct stat info {};
		if (folder.rfind (home + "/", 0) != 0 || stat (folder.c_str (), &info) != 0 || (info.st_mode & 077) != 0)
			return 1;
		HANDLE mutex = CreateMutexW (nullptr, FALSE, reinterpret_cast<LPCWSTR> (u"Local\\userstate test"));
		if (!mutex)
			return 2;
		HANDLE again = CreateMutexW (nullptr, FALSE, reinterpret_cast<LPCWSTR> (u"Local\\userstate test"));
		if (!again || GetLastError () != ERROR_ALREADY_EXISTS)
			return 3;
		WNDCLASSW type {};
		type.lpfnWndProc = DefWindowProcW;
		type.lpszClassName = reinterpret_cast<LPCWSTR> (u"userstate window");
		RegisterClassW (&type);
		HWND window = CreateWindowExW (0, type.lpszClassName, reinterpret_cast<LPCWSTR> (u"Deep Home"), WS_OVERLAPPED, 0,
		                               0, 10, 10, nullptr, nullptr, nullptr, nullptr);
		std::string socket = winposix::testing::crossProcessSocket ();
		if (!window || socket.empty () || socket.rfind (folder + "/", 0) != 0)
			return 4;
		if (winposix::testing::findWindowThrough (socket, u"userstate window", u"Deep Home") == nullptr)
			return 5;
		return 0;
	});
	EXPECT_EQ (result, 0) << "1: not the user's own folder, 2-3: no named mutex, 4: no socket, 5: not reached";
}

// A FIFO whose other end nobody holds opens at once, as a pipe; reading it
// finds its end.
TEST_F (UserState, AnOpenOfAFifoNeverWaitsForItsOtherEnd)
{
	std::string fifo = root + "/fifo.xml";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	int result = inChild ([&] {
		HANDLE handle = CreateFileW (windowsPath (fifo).c_str (), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
		                             0, nullptr);
		if (handle == INVALID_HANDLE_VALUE)
			return 1;
		if (GetFileType (handle) != FILE_TYPE_PIPE)
			return 2;
		char buffer[8];
		DWORD read = 1;
		if (!ReadFile (handle, buffer, sizeof buffer, &read, nullptr) || read != 0)
			return 3;
		CloseHandle (handle);
		return 0;
	});
	EXPECT_EQ (result, 0) << "-1: the open waited; 1: not opened; 2: not a pipe; 3: the read did not end";
}

} // namespace userstate_test
