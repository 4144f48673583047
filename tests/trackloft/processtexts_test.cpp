// The program's argument may carry a login redirect's token: once the
// program has started, no narrow copy the C runtime made of its command line
// holds it. The test starts its own program again with such an argument;
// that process wipes its copies and looks at them. The stand-in makes no
// narrow copies (its entry zeroes main's arguments itself).

#ifdef _WIN32
#include "processtexts.h"

#include <windows.h>

#include <corecrt_startup.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

namespace processtexts_test {

namespace {

// In the process that the test starts: the file it leaves once it has looked.
const char* const kChild = "TRACKLOFT_NARROW_COMMAND_LINE_LOOKED";

bool holdsToken (const char* text)
{
	return text && strstr (text, "n4rr0w-t0ken");
}

bool holdsToken (const wchar_t* text)
{
	return text && wcsstr (text, L"n4rr0w-t0ken");
}

bool anyHoldsToken (char** arguments)
{
	for (int i = 0; arguments && i < __argc; i++)
		if (holdsToken (arguments[i]))
			return true;
	return false;
}

bool anyHoldsToken (wchar_t** arguments)
{
	for (int i = 0; arguments && i < __argc; i++)
		if (holdsToken (arguments[i]))
			return true;
	return false;
}

class WipedCopies: public ::testing::Test
{
public:
	void TestBody () override
	{
		ASSERT_TRUE (holdsToken (GetCommandLineA ())) << "the copy is there before";
		ASSERT_TRUE (anyHoldsToken (__argv)) << "the copy is there before";
		wipeNarrowCommandLines ();
		EXPECT_FALSE (holdsToken (GetCommandLineA ())) << GetCommandLineA ();
		EXPECT_FALSE (holdsToken (_acmdln));
		EXPECT_FALSE (anyHoldsToken (__argv));
		EXPECT_FALSE (holdsToken (_wcmdln != GetCommandLineW () ? _wcmdln : nullptr));
		EXPECT_FALSE (anyHoldsToken (__wargv));
		EXPECT_NE (strstr (GetCommandLineA (), "test_trackloft"), nullptr) << "the program's path stays";
		EXPECT_TRUE (holdsToken (GetCommandLineW ())) << "the frame's own, wiped once it has read it";
		// The starting test learns that this one ran.
		std::ofstream (getenv (kChild)) << "looked";
	}
};

// Only in the process that the test below starts, which runs it alone.
const bool wipedCopiesRegistered =
    getenv (kChild) && ::testing::RegisterTest ("NarrowCommandLine", "CopiesOfThisProcessAreWiped", nullptr, nullptr,
                                                __FILE__, __LINE__, [] () -> ::testing::Test* { return new WipedCopies; });

} // namespace

TEST (NarrowCommandLine, NoCopyKeepsTheArgumentOfTheStartedProgram)
{
	wchar_t program[MAX_PATH] = {};
	ASSERT_GT (GetModuleFileNameW (nullptr, program, MAX_PATH), 0u);
	std::wstring line = L"\"" + std::wstring (program) +
	                    L"\" --gtest_filter=NarrowCommandLine.CopiesOfThisProcessAreWiped "
	                    L"zlmr://meridel/successfullLogin?code=c#access_token=n4rr0w-t0ken";
	std::filesystem::path looked =
	    std::filesystem::temp_directory_path () / ("trackloft-narrow-" + std::to_string (GetCurrentProcessId ()));
	std::filesystem::remove (looked);
	ASSERT_TRUE (SetEnvironmentVariableA (kChild, looked.string ().c_str ()));
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	PROCESS_INFORMATION process {};
	BOOL started = CreateProcessW (nullptr, line.data (), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
	SetEnvironmentVariableA (kChild, nullptr);
	ASSERT_TRUE (started);
	EXPECT_EQ (WaitForSingleObject (process.hProcess, 120000), WAIT_OBJECT_0);
	DWORD code = 1;
	EXPECT_TRUE (GetExitCodeProcess (process.hProcess, &code));
	EXPECT_EQ (code, 0u) << "the started process found a copy with the argument";
	EXPECT_TRUE (std::filesystem::exists (looked)) << "the started process looked at its copies";
	std::filesystem::remove (looked);
	CloseHandle (process.hThread);
	CloseHandle (process.hProcess);
}

} // namespace processtexts_test
#endif
