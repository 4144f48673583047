// The command line, the program file (this process's and another's), long
// path names, the entry points of "user32.dll" and layered windows updated
// from a context.

#include "window_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// this process's environment.
extern char** environ;
#endif

using namespace wintest;

namespace {

// A null module stands for the process's own executable. The count leaves out the terminating
// zero, and a path of 1024 units or more would come back cut.
std::u16string programFile ()
{
	char16_t buffer[1024];
	DWORD n = GetModuleFileNameW (nullptr, buffer, 1024);
	return std::u16string (buffer, n);
}

// Widens byte by byte, which is right for ASCII alone: a two-byte UTF-8 letter would become two
// wrong units.
std::u16string wide (const std::string& text) { return std::u16string (text.begin (), text.end ()); }

// A temporary folder with a file whose name holds blanks.
class LongPaths : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-process-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		folder = pattern;
		FILE* f = fopen ((folder + "/upload request.xml").c_str (), "w");
		ASSERT_NE (f, nullptr);
		fclose (f);
	}
	void TearDown () override { std::filesystem::remove_all (folder); }

	// Builds the text without looking at the disk, so it can also name what does not exist:
	// "missing/inner.xml" becomes "Z:\tmp\...\missing\inner.xml". An empty leaf leaves the folder
	// with a closing backslash.
	std::u16string windowsForm (const std::string& leaf)
	{
		std::u16string path = u"Z:" + wide (folder + "/" + leaf);
		for (char16_t& c : path)
			if (c == u'/')
				c = u'\\';
		return path;
	}

	std::string folder;
};

} // namespace

#ifndef _WIN32
// Stand-in only: program arguments.
TEST (CommandLine, ProgramQuotedThenArgumentsTheWindowsWay)
{
	std::u16string program = u"\"" + programFile () + u"\"";
	struct Case
	{
		std::vector<std::string> arguments;
		std::u16string expected;
	};
	// An absolute host path is given in its drive form, while a URL passes unchanged. Quotes go
	// around an argument with a blank and around an empty one, which would otherwise vanish from
	// the line. Quotes inside get a backslash, so say "hi" becomes "say \"hi\"".
	const Case cases[] = {
		{{}, program},
		{{"/tmp/upload request.xml"}, program + u" \"Z:\\tmp\\upload request.xml\""},
		{{"/tmp/request.xml"}, program + u" Z:\\tmp\\request.xml"},
		{{"zlmr://tessaly/successfullLogin#access_token=x"}, program + u" zlmr://tessaly/successfullLogin#access_token=x"},
		{{"two words", "plain"}, program + u" \"two words\" plain"},
		{{"say \"hi\""}, program + u" \"say \\\"hi\\\"\""},
		{{""}, program + u" \"\""},
	};
	for (const Case& c : cases)
	{
		testing_::setProgramArguments (c.arguments);
		EXPECT_EQ (std::u16string (GetCommandLineW ()), c.expected);
	}
	testing_::setProgramArguments ({"/tmp/upload request.xml"});
	const char16_t* first = GetCommandLineW ();
	// Compares the two addresses, not the characters, so a caller may hold on to the pointer while
	// the arguments stay the same.
	EXPECT_EQ (GetCommandLineW (), first) << "the same text every call";
	// The arguments belong to the process, so they are emptied for the tests that follow.
	testing_::setProgramArguments ({});
}
#endif

TEST (CommandLine, ProgramFileIsTheExecutableInItsDriveForm)
{
	std::u16string path = programFile ();
	ASSERT_GE (path.size (), 3u);
	EXPECT_EQ (path.substr (0, 3), u"Z:\\");
#ifdef _WIN32
	EXPECT_EQ (path.substr (path.rfind (u'\\') + 1), u"test_winposix.exe");
#else
	EXPECT_EQ (path.substr (path.rfind (u'\\') + 1), u"test_winposix");
#endif
	// INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a file that is not
	// found fails this check as well.
	EXPECT_EQ (GetFileAttributesW (path.c_str ()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << "names the file";
}

TEST (CommandLine, ATooSmallBufferGetsTheProgramFileCutAndEnded)
{
	std::u16string path = programFile ();
	char16_t small[8];
	// Filled with a mark so that the zero ending the cut text must come from the call.
	std::fill (std::begin (small), std::end (small), u'#');
	// When the text is cut, the answer is the buffer's size, not the size needed: 8 here, for
	// seven characters and the zero.
	EXPECT_EQ (GetModuleFileNameW (nullptr, small, 8), 8u);
	EXPECT_EQ (GetLastError (), (DWORD) ERROR_INSUFFICIENT_BUFFER);
	EXPECT_EQ (std::u16string (small), path.substr (0, 7)) << "cut and ended";
	// The handle of the main module names the same file as null does.
	EXPECT_EQ (GetModuleFileNameW (GetModuleHandleW (nullptr), small, 8), 8u);
#ifndef _WIN32
	// The stand-in's system modules have no file.
	EXPECT_EQ (GetModuleFileNameW (GetModuleHandleW (u"kernel32"), small, 8), 0u);
#endif
}

TEST (OtherProcesses, AProcessOpenedForQueryTellsItsProgramFile)
{
	std::u16string own = programFile ();
	HANDLE self = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId ());
	ASSERT_NE (self, nullptr);
	char16_t buffer[1024];
	// A handle from OpenProcess and the pseudo handle must give the same answer; the first alone
	// is closed below.
	for (HANDLE process : {self, GetCurrentProcess ()})
	{
		std::fill (std::begin (buffer), std::end (buffer), u'#');
		// Goes in as the room in the buffer and comes out as the length of the text, so it is set
		// again before another call.
		DWORD size = 1024;
		ASSERT_TRUE (QueryFullProcessImageNameW (process, 0, reinterpret_cast<LPWSTR> (buffer), &size));
		EXPECT_EQ (std::u16string (buffer), own);
		EXPECT_EQ (size, own.size ()) << "without the terminating zero";
	}
	DWORD size = static_cast<DWORD> (own.size ());  // no room for the terminating zero
	SetLastError (0);
	EXPECT_FALSE (QueryFullProcessImageNameW (self, 0, reinterpret_cast<LPWSTR> (buffer), &size));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	EXPECT_TRUE (CloseHandle (self));

	SetLastError (0);
	// Process id 0 is not one that can be opened, and the error speaks of the argument rather than
	// of access.
	EXPECT_EQ (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}

#ifndef _WIN32
// Stand-in only: another program started through POSIX; it grants the query alone.
TEST (OtherProcesses, AnotherProgramIsNamedWhileItRunsAndUnknownOnceItEnded)
{
	// posix_spawn takes pointers to writable characters, hence arrays rather than literals.
	char program[] = "/bin/sleep";
	char seconds[] = "60";
	char* argv[] = {program, seconds, nullptr};
	pid_t child = -1;
	ASSERT_EQ (posix_spawn (&child, program, nullptr, nullptr, argv, environ), 0);
	std::string image = std::filesystem::canonical (program).string ();
	std::u16string expected = u"Z:" + wide (image);
	for (char16_t& c : expected)
		if (c == u'/')
			c = u'\\';

	HANDLE process = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD> (child));
	ASSERT_NE (process, nullptr);
	char16_t buffer[1024];
	DWORD size = 1024;
	// The program file is named once the child has replaced this one's image.
	for (int i = 0; i < 500; i++)
	{
		size = 1024;
		if (QueryFullProcessImageNameW (process, 0, reinterpret_cast<LPWSTR> (buffer), &size) && std::u16string (buffer) == expected)
			break;
		// At most 500 tries 10 ms apart, so about five seconds pass before the check below fails
		// with the last text read.
		Sleep (10);
	}
	EXPECT_EQ (std::u16string (buffer), expected);
	size = 1024;
	SetLastError (0);
	// The process is alive and its name was just read, so the flag alone causes this refusal.
	EXPECT_FALSE (QueryFullProcessImageNameW (process, PROCESS_NAME_NATIVE, reinterpret_cast<LPWSTR> (buffer), &size));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	SetLastError (0);
	// One further right beside the query refuses the whole open; the handle is not given with
	// fewer rights than were asked for.
	EXPECT_EQ (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION | 0x0001, FALSE, static_cast<DWORD> (child)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));

	kill (child, SIGKILL);
	int status = 0;
	// Until it is waited for, a killed child remains as a zombie and its id still exists. Reaping
	// it makes the two checks below mean a process that is gone.
	waitpid (child, &status, 0);
	size = 1024;
	// Holding a handle does not keep the name available once the process has ended.
	EXPECT_FALSE (QueryFullProcessImageNameW (process, 0, reinterpret_cast<LPWSTR> (buffer), &size)) << "it has ended";
	CloseHandle (process);
	SetLastError (0);
	EXPECT_EQ (OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD> (child)), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}
#endif

TEST_F (LongPaths, ExistingPathKeepsItsTextAndTheBufferRuleHolds)
{
	std::u16string path = windowsForm ("upload request.xml");
	char16_t buffer[600];
	DWORD n = GetLongPathNameW (path.c_str (), buffer, 600);
	ASSERT_EQ (n, path.size ());
	EXPECT_EQ (std::u16string (buffer), path);

	// Too small: the size needed, nothing written.
	char16_t small[10];
	std::fill (std::begin (small), std::end (small), u'#');
	// The answer has two meanings: on success the length without the zero, on too small a buffer
	// the size needed with it.
	EXPECT_EQ (GetLongPathNameW (path.c_str (), small, 10), path.size () + 1);
	EXPECT_EQ (small[0], u'#');
	EXPECT_EQ (GetLongPathNameW (path.c_str (), nullptr, 0), path.size () + 1);
	// Room for the characters but not the zero counts as too small; one unit more, as in the next
	// call, is an exact fit.
	EXPECT_EQ (GetLongPathNameW (path.c_str (), buffer, static_cast<DWORD> (path.size ())), path.size () + 1);
	EXPECT_EQ (GetLongPathNameW (path.c_str (), buffer, static_cast<DWORD> (path.size () + 1)), path.size ());

	// In place, and a folder.
	std::u16string inPlace = path;
	// Makes room for the answer and fills the rest with zeros, so the source stays terminated
	// while it is also the target.
	inPlace.resize (600);
	EXPECT_EQ (GetLongPathNameW (inPlace.c_str (), inPlace.data (), 600), path.size ());
	std::u16string folder = windowsForm ("");
	// The closing backslash of the folder is kept and counted.
	EXPECT_EQ (GetLongPathNameW (folder.c_str (), buffer, 600), folder.size ());
}

TEST_F (LongPaths, WhatIsNoPathGivesZero)
{
	char16_t buffer[600];
	struct Case
	{
		std::u16string text;
		DWORD error;
		DWORD alsoOnWindows;  // which of the two Windows gives is not promised
	};
	// A zero error means that any failure code will do, and an alternative left out is zero, which
	// allows none. The first two rows differ in what is absent: the file itself, or the folder it
	// should be in.
	const Case cases[] = {
		{windowsForm ("missing.xml"), ERROR_FILE_NOT_FOUND},
		{windowsForm ("missing/inner.xml"), ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND},
		{u"zlmr://tessaly/successfullLogin#access_token=abc", 0},
		{u"\"" + windowsForm ("upload request.xml") + u"\"", 0},
		{u"", 0},
	};
	for (const Case& c : cases)
	{
		buffer[0] = u'#';
		// Cleared in each round, so the nonzero code required below must come from this call.
		SetLastError (0);
		EXPECT_EQ (GetLongPathNameW (c.text.c_str (), buffer, 600), 0u);
		EXPECT_NE (GetLastError (), 0u);
#ifdef _WIN32
		if (c.alsoOnWindows && GetLastError () == c.alsoOnWindows)
			continue;
#endif
		if (c.error)
		{
			EXPECT_EQ (GetLastError (), c.error);
		}
	}
}

TEST (User32Module, LayeredAndMonitorFunctionsAreFoundByName)
{
	HMODULE user32 = GetModuleHandleW (u"USER32");
	ASSERT_NE (user32, nullptr) << "loaded from the start";
	// Case and the ".dll" ending make no difference: both spellings lead to one handle.
	EXPECT_EQ (LoadLibraryW (u"user32.dll"), user32);
	// The address found by name must be the very function this program links to, not a wrapper
	// around it.
	EXPECT_EQ (GetProcAddress (user32, "SetLayeredWindowAttributes"), reinterpret_cast<FARPROC> (&SetLayeredWindowAttributes));
	EXPECT_EQ (GetProcAddress (user32, "UpdateLayeredWindow"), reinterpret_cast<FARPROC> (&UpdateLayeredWindow));
	for (const char* name : {"GetSystemMetrics", "MonitorFromWindow", "MonitorFromRect", "MonitorFromPoint",
	                         "EnumDisplayMonitors", "EnumDisplayDevicesW", "GetMonitorInfoW", "GetMonitorInfoA"})
		EXPECT_NE (GetProcAddress (user32, name), nullptr) << name;
	// Pairs with the LoadLibraryW call above; the module must still be found after the release.
	FreeLibrary (user32);
	EXPECT_NE (GetModuleHandleW (u"user32"), nullptr) << "never unloaded";
}

#ifndef _WIN32
// Stand-in only: record of DisableProcessWindowsGhosting.
TEST (User32Module, GhostingCanBeSwitchedOff)
{
	DisableProcessWindowsGhosting ();
	EXPECT_TRUE (testing_::windowsGhostingDisabled ());
}
#endif

TEST_F (WindowTest, LayeredWindowTakesPlaceSizeAndPixelsFromAContext)
{
	// Lacks WS_EX_LAYERED and is there for the refused update below.
	HWND plain = createWindow ("plain", WS_POPUP, {0, 0, 10, 10});
	HWND layered = createWindow ("layered", WS_POPUP, {0, 0, 10, 10}, nullptr, WS_EX_LAYERED | WS_EX_TRANSPARENT);
	// A half-transparent red picture of 20 x 10 pixels, premultiplied.
	BITMAPINFO info {};
	// The negative height puts the top row first in memory, with 32 bits to a pixel and so no
	// padding between rows.
	info.bmiHeader = {sizeof (BITMAPINFOHEADER), 20, -10, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
	void* bits = nullptr;
	HBITMAP bitmap = CreateDIBSection (nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
	// 20 x 10 gives 200 pixels. Premultiplied means that red is already scaled by alpha: 0xFF at
	// alpha 0x80 is stored as 0x80.
	for (int i = 0; i < 200; i++)
		static_cast<uint32_t*> (bits)[i] = 0x80800000;
	HDC memory = CreateCompatibleDC (nullptr);
	// The bitmap that was selected before is kept, because ours must be out of the context before
	// it is deleted.
	HGDIOBJ old = SelectObject (memory, bitmap);

	POINT position {300, 200}, source {0, 0};
	SIZE size {20, 10};
	// A constant alpha of 255 adds no fading of its own, so the transparency comes from the
	// pixels.
	BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
	EXPECT_FALSE (UpdateLayeredWindow (plain, nullptr, &position, &size, memory, &source, 0, &blend, ULW_ALPHA));
	ASSERT_TRUE (UpdateLayeredWindow (layered, nullptr, &position, &size, memory, &source, 0, &blend, ULW_ALPHA));
	RECT r;
	GetWindowRect (layered, &r);
	EXPECT_EQ (r.left, 300);
	// The window was made 10 wide, so 20 shows that the update resized it. The pixel read next, at
	// 19, 9, is the last one of the picture and lies outside the old width.
	EXPECT_EQ (r.right - r.left, 20);
	EXPECT_EQ (r.bottom - r.top, 10);
#ifndef _WIN32
	// Windows reads no layered window's pixels back through its context.
	EXPECT_EQ (testing_::windowPixel (layered, 19, 9), 0x80800000u) << "alpha comes along";
#endif
	BYTE alpha = 0;
	DWORD flags = 0;
	// Only what SetLayeredWindowAttributes set is read back.
	EXPECT_FALSE (GetLayeredWindowAttributes (layered, nullptr, &alpha, &flags));

	// A move alone keeps the pixels.
	POINT moved {50, 60};
	// With no size and no context given, the place is the one thing that changes.
	ASSERT_TRUE (UpdateLayeredWindow (layered, nullptr, &moved, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA));
	GetWindowRect (layered, &r);
	EXPECT_EQ (r.left, 50);
	EXPECT_EQ (r.top, 60);
	EXPECT_EQ (r.right - r.left, 20);
#ifndef _WIN32
	EXPECT_EQ (testing_::windowPixel (layered, 0, 0), 0x80800000u);
#endif

	// The order matters: deleting a bitmap fails while it is selected into a context.
	SelectObject (memory, old);
	DeleteDC (memory);
	DeleteObject (bitmap);
}

// Not named after the call: on Windows that name is a macro.
TEST (EnvironmentStrings, SetVariablesExpandAndOthersStayAsWritten)
{
	setenv ("WINPOSIX_EXPAND_A", "/opt/help", 1);
	unsetenv ("WINPOSIX_EXPAND_UNSET");
	struct Case
	{
		const char16_t* source;
		const char16_t* expected;
	};
	// A variable that is not set keeps its percent signs. In "100% %WINPOSIX_EXPAND_A%" the second
	// sign must open a name rather than close one begun by the first, or the variable would stay
	// unexpanded.
	const Case cases[] = {
	    {u"%WINPOSIX_EXPAND_A%\\hhctrl.ocx", u"/opt/help\\hhctrl.ocx"},
	    {u"%WINPOSIX_EXPAND_UNSET%\\x", u"%WINPOSIX_EXPAND_UNSET%\\x"},
#ifndef _WIN32
	    // What follows a lone percent sign is not promised on Windows.
	    {u"100% %WINPOSIX_EXPAND_A%", u"100% /opt/help"},
#endif
	    {u"a%%b", u"a%%b"},
	    {u"trailing %", u"trailing %"},
	    {u"", u""},
	};
	for (const Case& c : cases)
	{
		char16_t buffer[64];
		DWORD n = ExpandEnvironmentStringsW (c.source, buffer, 64);
		EXPECT_EQ (std::u16string (buffer), c.expected);
		EXPECT_EQ (n, std::u16string (c.expected).size () + 1) << "the length counts the terminating zero";
	}

	// Too small a buffer: the size needed (the stand-in writes nothing, which
	// Windows does not promise).
	char16_t small[4] = {u'x', 0, 0, 0};
	// "/opt/help" has 9 characters, and the zero makes 10.
	EXPECT_EQ (ExpandEnvironmentStringsW (u"%WINPOSIX_EXPAND_A%", small, 4), 10u);
#ifndef _WIN32
	EXPECT_EQ (small[0], u'x');
	EXPECT_EQ (ExpandEnvironmentStringsW (nullptr, small, 4), 0u);
#endif
	// The environment is shared by the process, so the variable is taken out again.
	unsetenv ("WINPOSIX_EXPAND_A");
}
