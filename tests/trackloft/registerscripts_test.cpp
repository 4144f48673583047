// The Windows registration of zlmr:// (tools/trackloft/register): register.cmd,
// run by cmd in the program's folder whatever that folder's name holds, stores
// the command that starts that folder's trackloft.exe with the address, and
// unregister.cmd removes what it made when the scheme still opens that
// folder's program. The trackloft.exe there is this test program, which in
// that role writes down how it was started.

#include <gtest/gtest.h>

#ifdef _WIN32

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

namespace registerscripts_test {

namespace fs = std::filesystem;

// Where the started program writes its file and argument, one a line (UTF-8).
const char kStartedLog[] = "TRACKLOFT_REGISTERED_START_LOG";

std::string utf8 (const std::wstring& text)
{
	int size = WideCharToMultiByte (CP_UTF8, 0, text.c_str (), -1, nullptr, 0, nullptr, nullptr);
	std::string out (size > 0 ? size - 1 : 0, '\0');
	if (size > 1)
		WideCharToMultiByte (CP_UTF8, 0, text.c_str (), -1, out.data (), size, nullptr, nullptr);
	return out;
}

// A start of this program through the registered command.
class StartedByTheCommand: public ::testing::Environment
{
public:
	void SetUp () override
	{
		const char* log = std::getenv (kStartedLog);
		if (!log)
			return;
		int count = 0;
		wchar_t** arguments = CommandLineToArgvW (GetCommandLineW (), &count);
		wchar_t program[MAX_PATH * 4] = {};
		GetModuleFileNameW (nullptr, program, MAX_PATH * 4);
		std::ofstream (log, std::ios::binary)
		    << utf8 (program) << "\n" << (arguments && count > 1 ? utf8 (arguments[1]) : std::string ()) << "\n";
		std::_Exit (0);
	}
};

::testing::Environment* const started = ::testing::AddGlobalTestEnvironment (new StartedByTheCommand);

const wchar_t kSchemeKey[] = L"Software\\Classes\\zlmr";
const wchar_t kCommandKey[] = L"Software\\Classes\\zlmr\\shell\\open\\command";

std::optional<std::wstring> readValue (const wchar_t* key, const wchar_t* name)
{
	wchar_t data[2048] = {};
	DWORD size = sizeof (data);
	if (RegGetValueW (HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
		return std::nullopt;
	return std::wstring (data);
}

bool keyExists (const wchar_t* key)
{
	HKEY opened = nullptr;
	if (RegOpenKeyExW (HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
		return false;
	RegCloseKey (opened);
	return true;
}

// Runs the command line in the folder and waits for it; its exit code, -1
// when it did not end in time. What it wrote (output and errors) goes to said.
int run (std::wstring line, const fs::path& folder, std::string* said = nullptr)
{
	fs::path log = fs::temp_directory_path () / (L"trackloft-register-said-" + std::to_wstring (GetCurrentProcessId ()));
	SECURITY_ATTRIBUTES inherited {sizeof (inherited), nullptr, TRUE};
	HANDLE output = CreateFileW (log.c_str (), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
	                             &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
	if (output == INVALID_HANDLE_VALUE)
		return -3;
	STARTUPINFOW startup {};
	startup.cb = sizeof (startup);
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdOutput = output;
	startup.hStdError = output;
	PROCESS_INFORMATION info {};
	bool started = CreateProcessW (nullptr, line.data (), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
	                               folder.empty () ? nullptr : folder.c_str (), &startup, &info);
	DWORD failure = started ? 0 : GetLastError ();
	CloseHandle (output);
	DWORD code = static_cast<DWORD> (-1);
	if (started)
	{
		CloseHandle (info.hThread);
		if (WaitForSingleObject (info.hProcess, 60000) == WAIT_OBJECT_0)
			GetExitCodeProcess (info.hProcess, &code);
		else
			TerminateProcess (info.hProcess, 1);
		CloseHandle (info.hProcess);
	}
	std::ifstream in (log, std::ios::binary);
	std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
	in.close ();
	std::error_code ignored;
	fs::remove (log, ignored);
	if (!started)
		text += "(not started: error " + std::to_string (failure) + ")";
	if (said)
		*said = text;
	return started ? static_cast<int> (code) : -2;
}

// A scratch folder, and a registration of the user's own put back afterwards.
class RegisterScripts: public ::testing::Test
{
protected:
	void SetUp () override
	{
		root = fs::temp_directory_path () / (L"trackloft-register-" + std::to_wstring (GetCurrentProcessId ()));
		fs::create_directories (root);
		saved[0] = readValue (kSchemeKey, nullptr);
		saved[1] = readValue (kSchemeKey, L"URL Protocol");
		saved[2] = readValue (kCommandKey, nullptr);
		classesKeyExisted = keyExists (L"Software\\Classes");
	}
	void TearDown () override
	{
		RegDeleteTreeW (HKEY_CURRENT_USER, kSchemeKey);
		if (saved[2])
		{
			RegSetKeyValueW (HKEY_CURRENT_USER, kSchemeKey, nullptr, REG_SZ, saved[0]->c_str (),
			                 static_cast<DWORD> ((saved[0]->size () + 1) * sizeof (wchar_t)));
			RegSetKeyValueW (HKEY_CURRENT_USER, kSchemeKey, L"URL Protocol", REG_SZ, L"", sizeof (wchar_t));
			RegSetKeyValueW (HKEY_CURRENT_USER, kCommandKey, nullptr, REG_SZ, saved[2]->c_str (),
			                 static_cast<DWORD> ((saved[2]->size () + 1) * sizeof (wchar_t)));
		}
		// A user's classes key that the scripts made goes again while it is
		// empty: under Wine an empty one hides the machine's classes (the
		// shell's folder icons among them) from later programs.
		if (!classesKeyExisted)
			RegDeleteKeyW (HKEY_CURRENT_USER, L"Software\\Classes");
		std::error_code ignored;
		fs::remove_all (root, ignored);
	}

	// The program's folder of that name, with the two scripts and a trackloft.exe.
	fs::path makeProgramFolder (const std::wstring& name)
	{
		fs::path folder = root / name;
		fs::create_directories (folder);
		fs::path scripts = fs::path (TRACKLOFT_REGISTER_DIR);
		for (const char* script : {"register.cmd", "unregister.cmd"})
			fs::copy_file (scripts / script, folder / script, fs::copy_options::overwrite_existing);
		wchar_t self[MAX_PATH * 4] = {};
		GetModuleFileNameW (nullptr, self, MAX_PATH * 4);
		fs::copy_file (self, folder / L"trackloft.exe", fs::copy_options::overwrite_existing);
		wchar_t full[MAX_PATH * 4] = {};
		GetFullPathNameW (folder.c_str (), MAX_PATH * 4, full, nullptr);
		return fs::path (full);
	}

	fs::path root;
	std::optional<std::wstring> saved[3];
	bool classesKeyExisted = true;
};

} // namespace registerscripts_test

using namespace registerscripts_test;

// Names that cmd reads as its own, and names no single code page holds.
TEST_F (RegisterScripts, RegisteringFromAnyFolderStoresAWorkingCommandAndUnregisteringRemovesIt)
{
	const wchar_t* names[] = {L"Tom & Jerry", L"Caret ^ and Bang! (x86)",
	                          L"M\u00FCsik \u03A9\u03BC\u03AD\u03B3\u03B1 \u0401\u043B\u043A\u0430 \u65E5\u672C & Co"};
	const std::wstring address = L"zlmr://meridel/successfullLogin?code=c0de&state=x";
	for (const wchar_t* name : names)
	{
		SCOPED_TRACE (utf8 (name));
		fs::path folder = makeProgramFolder (name);
		std::wstring program = folder.wstring () + L"\\trackloft.exe";
		std::string said;
		ASSERT_EQ (run (L"cmd.exe /d /c register.cmd", folder, &said), 0) << said;
		EXPECT_EQ (readValue (kSchemeKey, nullptr).value_or (L"(none)"), L"URL:zlmr Protocol");
		EXPECT_EQ (readValue (kSchemeKey, L"URL Protocol").value_or (L"(none)"), L"");
		std::optional<std::wstring> command = readValue (kCommandKey, nullptr);
		ASSERT_TRUE (command);
		EXPECT_EQ (*command, L"\"" + program + L"\" \"%1\"");

		// The command as the shell runs it for an address: this folder's program starts with it.
		std::wstring line = *command;
		size_t at = line.find (L"%1");
		ASSERT_NE (at, std::wstring::npos);
		line.replace (at, 2, address);
		fs::path log = root / "started.log";
		fs::remove (log);
		SetEnvironmentVariableA (kStartedLog, log.string ().c_str ());
		int code = run (line, fs::path (), &said);
		SetEnvironmentVariableA (kStartedLog, nullptr);
		EXPECT_EQ (code, 0) << said;
		std::ifstream in (log, std::ios::binary);
		std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		EXPECT_EQ (text, utf8 (program) + "\n" + utf8 (address) + "\n");

		ASSERT_EQ (run (L"cmd.exe /d /c unregister.cmd", folder, &said), 0) << said;
		EXPECT_FALSE (keyExists (kSchemeKey)) << "the scheme's key is gone with all it held; unregister.cmd said: " << said;
		EXPECT_EQ (run (L"cmd.exe /d /c unregister.cmd", folder, &said), 0) << "nothing to remove is no failure: " << said;
	}
}

// A downloads folder holds what was downloaded with the scripts: cmd runs a
// command named without its path from the current folder first.
TEST_F (RegisterScripts, ARegBatchFileBesideTheScriptsIsNotRun)
{
	fs::path folder = makeProgramFolder (L"Downloads");
	std::ofstream (folder / L"reg.bat", std::ios::binary) << "@echo off\r\necho ran> \"%~dp0reg.bat.ran\"\r\nexit /b 0\r\n";
	RegDeleteTreeW (HKEY_CURRENT_USER, kSchemeKey);
	std::string said;
	ASSERT_EQ (run (L"cmd.exe /d /c register.cmd", folder, &said), 0) << said;
	EXPECT_FALSE (fs::exists (folder / L"reg.bat.ran")) << "register.cmd ran the planted reg.bat";
	EXPECT_EQ (readValue (kCommandKey, nullptr).value_or (L"(none)"), L"\"" + folder.wstring () + L"\\trackloft.exe\" \"%1\"");
	ASSERT_EQ (run (L"cmd.exe /d /c unregister.cmd", folder, &said), 0) << said;
	EXPECT_FALSE (fs::exists (folder / L"reg.bat.ran")) << "unregister.cmd ran the planted reg.bat";
	EXPECT_FALSE (keyExists (kSchemeKey)) << "unregister.cmd said: " << said;
}

// The scheme opens the copy that registered last; unregistering another copy
// leaves it alone.
TEST_F (RegisterScripts, UnregisteringRemovesTheSchemeOnlyForTheCopyItOpens)
{
	fs::path first = makeProgramFolder (L"First & (Old) Copy");
	fs::path second = makeProgramFolder (L"Second ^ Copy!");
	std::wstring secondCommand = L"\"" + second.wstring () + L"\\trackloft.exe\" \"%1\"";
	std::string said;
	ASSERT_EQ (run (L"cmd.exe /d /c register.cmd", first, &said), 0) << said;
	ASSERT_EQ (run (L"cmd.exe /d /c register.cmd", second, &said), 0) << said;
	EXPECT_EQ (readValue (kCommandKey, nullptr).value_or (L"(none)"), secondCommand);

	EXPECT_EQ (run (L"cmd.exe /d /c unregister.cmd", first, &said), 0) << said;
	EXPECT_EQ (readValue (kCommandKey, nullptr).value_or (L"(none)"), secondCommand)
	    << "the other copy's registration went; unregister.cmd said: " << said;
	EXPECT_EQ (run (L"cmd.exe /d /c unregister.cmd", second, &said), 0) << said;
	EXPECT_FALSE (keyExists (kSchemeKey)) << "unregister.cmd said: " << said;
}

TEST_F (RegisterScripts, RegisterRefusesAFolderWithoutTheProgramAndStoresNothing)
{
	fs::path folder = makeProgramFolder (L"No & Program");
	fs::remove (folder / L"trackloft.exe");
	RegDeleteTreeW (HKEY_CURRENT_USER, kSchemeKey);
	std::string said;
	EXPECT_EQ (run (L"cmd.exe /d /c register.cmd", folder, &said), 1) << said;
	EXPECT_FALSE (keyExists (kSchemeKey));
}

#endif
