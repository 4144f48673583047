/*
 * Runs the shell functions against real files and compares what they return, record or leave on
 * disk. The fixture makes a temporary directory that is both the root of the special folders and
 * the home of the test's files; host and win name the same file as a POSIX and as a Windows path,
 * so a call made with one is checked with the other. Opening is tested in two ways: intercepted,
 * where the chosen command is only recorded, or for real, with a script that saves its arguments.
 * Environment variables, interception and the folder root outlast a test, so destructors and
 * TearDown put them back.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace shell_test {

namespace fs = std::filesystem;

namespace {

using winposix::windowsPath;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readFile (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the text is on disk before the permissions change; that order is what lets a
// read-only file be written at all, and a script be complete before it is run.
void writeFile (const std::string& path, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                      fs::perms::owner_write)
{
	fs::create_directories (fs::path (path).parent_path ());
	std::ofstream (path, std::ios::binary) << text;
	fs::permissions (path, perms);
}

// ShellExecuteW and FindExecutableW return a number dressed as a handle: above 32 is success, 32
// or less is an error code such as SE_ERR_FNF.
INT_PTR code (HINSTANCE result) { return reinterpret_cast<INT_PTR> (result); }

// Sets an environment variable for one test and puts the old value back.
struct ScopedVariable
{
	std::string name;
	std::optional<std::string> saved;
	// A null value removes the variable for the scope. The old value is copied into a string
	// first, because the pointer from getenv need not survive the change.
	ScopedVariable (const char* variable, const char* value) : name (variable)
	{
		if (const char* old = getenv (variable))
			saved = old;
		if (value)
			setenv (variable, value, 1);
		else
			unsetenv (variable);
	}
	~ScopedVariable ()
	{
		// An empty optional means the variable did not exist, which is not the same as existing
		// with an empty value, so it is removed again.
		if (saved)
			setenv (name.c_str (), saved->c_str (), 1);
		else
			unsetenv (name.c_str ());
	}
};

// A private root for the special folders, with real files in it.
struct Shell : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-shell-XXXXXX";
		// mkdtemp writes the final name over the X characters, so the pattern must be a writable
		// array, and root can only be taken from it afterwards.
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		winposix::testing::setSpecialFolderRoot (root.c_str ());
	}
	// Runs even when an assertion ended the test early, so it resets the interception whether or
	// not the test turned it on.
	void TearDown () override
	{
		winposix::testing::stopInterceptingShellOpens ();
		winposix::testing::setSpecialFolderRoot (nullptr);
		fs::remove_all (root);
	}

	std::string host (const std::string& relative) { return root + "/" + relative; }
	std::u16string win (const std::string& relative) { return windowsPath (host (relative)); }

	// A program that writes its arguments, one a line, to <name>.args beside it.
	std::string argumentRecorder (const std::string& name)
	{
		std::string path = host ("bin/" + name);
		// The script writes to a .part file and renames it when done, so a reader that waits for
		// the .args file finds either nothing or the complete list. It builds the name from $0,
		// which keeps the output beside the program whatever its working folder is.
		writeFile (path,
		           "#!/bin/sh\n"
		           "out=\"$0.args\"\n"
		           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\"\n"
		           "mv \"$out.part\" \"$out\"\n",
		           fs::perms::owner_all);
		return path;
	}
	// What the recorder wrote, once it has run (it runs detached).
	std::string recordedArguments (const std::string& program)
	{
		// Waits at most about ten seconds (1000 times 10 ms). If the program never ran, the result
		// is empty and the caller's comparison fails instead of hanging.
		for (int i = 0; i < 1000 && !fs::exists (program + ".args"); i++)
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
		return readFile (program + ".args");
	}
};

// --- Special folders --------------------------------------------------------

TEST_F (Shell, SpecialFoldersAreTheXdgFoldersOnDriveZ)
{
	// Three kinds of entry: $HOME stands for the test root, an absolute path is taken as it is,
	// and a relative path is dropped, so the desktop falls back to "Desktop" under the root.
	writeFile (host (".config/user-dirs.dirs"), "# written by xdg-user-dirs-update\n"
	                                            "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\n"
	                                            "XDG_MUSIC_DIR=\"" + root + "/elsewhere/Music\"\n"
	                                            "XDG_DESKTOP_DIR=\"relative/is/ignored\"\n");
	struct Case
	{
		int folder;
		std::string relative;
	};
	for (const Case& c : {Case {CSIDL_APPDATA, ".config"}, Case {CSIDL_LOCAL_APPDATA, ".local/share"},
	                      Case {CSIDL_PERSONAL, "My Documents"}, Case {CSIDL_MYMUSIC, "elsewhere/Music"},
	                      Case {CSIDL_DESKTOPDIRECTORY, "Desktop"}, Case {CSIDL_DESKTOP, "Desktop"},
	                      Case {CSIDL_COMMON_APPDATA, "etc/xdg"}, Case {CSIDL_PROGRAM_FILES, "opt"},
	                      Case {CSIDL_PROGRAM_FILES_COMMON, "opt"}})
	{
		char16_t path[MAX_PATH] = u"old";
		// CSIDL_FLAG_DONT_VERIFY asks for the path alone; without it the call would fail for the
		// folders that were not created here. The buffer holds old text beforehand, so a call that
		// wrote nothing would be noticed.
		EXPECT_EQ (SHGetFolderPathW (nullptr, c.folder | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
		EXPECT_EQ (std::u16string (path), win (c.relative)) << c.relative;
	}
}

TEST_F (Shell, MissingFoldersFailUnlessMade)
{
	char16_t path[MAX_PATH] = u"old";
	// The last argument decides whether a missing folder is made. With FALSE the call fails and
	// empties the buffer instead of leaving the old text.
	EXPECT_FALSE (SHGetSpecialFolderPathW (nullptr, path, CSIDL_PERSONAL, FALSE));
	EXPECT_EQ (path[0], 0);
	EXPECT_EQ (SHGetFolderPathW (nullptr, CSIDL_PERSONAL, nullptr, 0, path), HRESULT_FROM_WIN32 (ERROR_FILE_NOT_FOUND));

	ASSERT_TRUE (SHGetSpecialFolderPathW (nullptr, path, CSIDL_PERSONAL, TRUE));
	EXPECT_EQ (std::u16string (path), win ("Documents"));
	EXPECT_TRUE (fs::is_directory (host ("Documents")));
	// The same request that failed above now succeeds, since the folder exists.
	EXPECT_EQ (SHGetFolderPathW (nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);

	// The application-data folders are made private.
	ASSERT_EQ (SHGetFolderPathW (nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
	struct stat st;
	ASSERT_EQ (stat (host (".local/share").c_str (), &st), 0);
	// The mask drops the file type bits and leaves the permissions: all rights for the owner, none
	// for others.
	EXPECT_EQ (st.st_mode & 0777, 0700u);

	// A file where the folder should be is no folder.
	writeFile (host ("Music"), "not a folder");
	EXPECT_FALSE (SHGetSpecialFolderPathW (nullptr, path, CSIDL_MYMUSIC, TRUE));
	// Folders without a place on disk, and unknown numbers.
	EXPECT_FALSE (SHGetSpecialFolderPathW (nullptr, path, CSIDL_DRIVES, TRUE));
	EXPECT_EQ (SHGetFolderPathW (nullptr, 0x3F, nullptr, 0, path), E_INVALIDARG);
}

TEST (ShellFolders, OutsideATestRootTheXdgVariablesDecide)
{
	// With no test root the paths come from the environment, so the variables below must be set
	// before the first lookup.
	winposix::testing::setSpecialFolderRoot (nullptr);
	ScopedVariable home ("HOME", "/tmp/winposix-some-home");
	ScopedVariable config ("XDG_CONFIG_HOME", "/tmp/winposix-some-config");
	// XDG variables count only with absolute paths. This one is ignored in favour of .local/share
	// under HOME, and in the list below the relative entry is skipped, which makes /etc/first the
	// answer.
	ScopedVariable data ("XDG_DATA_HOME", "relative/ignored");
	ScopedVariable dirs ("XDG_CONFIG_DIRS", "relative:/etc/first:/etc/second");
	char16_t path[MAX_PATH];
	struct Case
	{
		int folder;
		const char16_t* expected;
	};
	for (Case c : {Case {CSIDL_APPDATA, u"Z:\\tmp\\winposix-some-config"},
	               Case {CSIDL_LOCAL_APPDATA, u"Z:\\tmp\\winposix-some-home\\.local\\share"},
	               Case {CSIDL_PERSONAL, u"Z:\\tmp\\winposix-some-home\\Documents"},
	               Case {CSIDL_COMMON_APPDATA, u"Z:\\etc\\first"}, Case {CSIDL_PROGRAM_FILES_COMMON, u"Z:\\opt"}})
	{
		ASSERT_EQ (SHGetFolderPathW (nullptr, c.folder | CSIDL_FLAG_DONT_VERIFY, nullptr, 0, path), S_OK);
		EXPECT_EQ (std::u16string (path), c.expected);
	}
}

// --- Opening documents and addresses ------------------------------------------

TEST_F (Shell, OpenRequestsAreRecordedWithTheCommandTheyWouldRun)
{
	// BROWSER is a colon-separated list of commands, where %s marks the place of the address. The
	// expected commands below use its first entry.
	ScopedVariable browser ("BROWSER", "firefox --new-window %s:chromium");
	writeFile (host ("docs/manual.pdf"), "%PDF");
	writeFile (host ("help/page one.htm"), "<html/>");
	winposix::testing::interceptShellOpens ();

	struct Case
	{
		const char16_t* verb;
		std::u16string file;
		std::u16string parameters;
		std::vector<std::string> command;
	};
	// Web addresses and HTML files go to the browser, other documents and mailto to xdg-open. A
	// null verb and one in capitals both mean open, and parameters given with a document are
	// dropped. In a file address the Windows path becomes a host path with its space as %20, while
	// the part after # stays as it was. For explorer.exe, /select opens the folder that holds the
	// file, so docs/manual.pdf gives docs.
	std::vector<Case> cases = {
	    {u"open", u"https://example.test/edit?id=1&x=$(y)", u"",
	     {"firefox", "--new-window", "https://example.test/edit?id=1&x=$(y)"}},
	    {nullptr, u"mailto:someone@example.test?subject=Hi", u"", {"xdg-open", "mailto:someone@example.test?subject=Hi"}},
	    {u"OPEN", win ("docs/manual.pdf"), u"ignored", {"xdg-open", host ("docs/manual.pdf")}},
	    {u"open", u"file:///" + win ("help/page one.htm") + u"#Section 2", u"",
	     {"firefox", "--new-window", "file://" + host ("help/page%20one.htm") + "#Section 2"}},
	    {u"open", u"explorer.exe", u"/select,\"" + win ("docs/manual.pdf") + u"\"", {"xdg-open", host ("docs")}},
	    {u"open", u"explorer.exe", win ("docs"), {"xdg-open", host ("docs")}},
	};
	for (const Case& c : cases)
		EXPECT_EQ (code (ShellExecuteW (nullptr, c.verb, c.file.c_str (), c.parameters.c_str (), nullptr, SW_SHOWNORMAL)),
		           42);
	// Requests are kept in the order of the calls, so each one is matched to its case by index.
	std::vector<winposix::testing::ShellOpenRequest> requests = winposix::testing::shellOpenRequests ();
	ASSERT_EQ (requests.size (), cases.size ());
	for (size_t i = 0; i < cases.size (); i++)
	{
		// The recorded file is the caller's own text; only the command holds the translated path.
		EXPECT_EQ (requests[i].file, cases[i].file);
		EXPECT_EQ (requests[i].show, SW_SHOWNORMAL);
		EXPECT_EQ (requests[i].command, cases[i].command) << i;
	}
}

TEST_F (Shell, ProgramParametersAreSplitAsAWindowsCommandLine)
{
	std::string program = argumentRecorder ("tool");
	winposix::testing::interceptShellOpens ();
	// Covers the quoting rules: quotes join words, backslashes not followed by a quote stay as
	// they are, a backslash before a quote makes the quote literal, a doubled quote inside quotes
	// gives one quote, and an empty pair gives an empty argument.
	std::u16string parameters = u"plain \"two words\" back\\\\slash \\\"quoted\\\" \"in \"\"side\"\" x\" \"\" tail";
	EXPECT_GT (code (ShellExecuteW (nullptr, u"open", windowsPath (program).c_str (), parameters.c_str (), nullptr,
	                                SW_SHOW)),
	           32);
	// A program named relative to the working folder.
	EXPECT_GT (code (ShellExecuteW (nullptr, u"open", u"tool", u"x", win ("bin").c_str (), SW_SHOW)), 32);
	std::vector<winposix::testing::ShellOpenRequest> requests = winposix::testing::shellOpenRequests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_EQ (requests[0].command, (std::vector<std::string> {program, "plain", "two words", "back\\\\slash",
	                                                            "\"quoted\"", "in \"side\" x", "", "tail"}));
	// The bare name was found in the given working folder, so the command carries the full path.
	EXPECT_EQ (requests[1].command, (std::vector<std::string> {program, "x"}));
}

TEST_F (Shell, FailuresAreAnswered)
{
	int handled = 0;
	// The handler's answer replaces the fixed 42. It refers to a local variable, so it must not be
	// called after this test's body has ended.
	winposix::testing::interceptShellOpens (42, [&] (const winposix::testing::ShellOpenRequest& request) -> INT_PTR {
		handled++;
		return request.file == u"http://refused.test/" ? SE_ERR_NOASSOC : 42;
	});
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", u"http://refused.test/", nullptr, nullptr, SW_SHOW)),
	           SE_ERR_NOASSOC);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", u"http://fine.test/", nullptr, nullptr, SW_SHOW)), 42);
	EXPECT_EQ (handled, 2);

	// Refused before anything is chosen to run, so not recorded.
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"print", u"http://fine.test/", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
	// A missing file in an existing folder is SE_ERR_FNF; when the folder is missing too, as in
	// the next call, the answer is SE_ERR_PNF.
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", win ("missing.pdf").c_str (), nullptr, nullptr, SW_SHOW)),
	           SE_ERR_FNF);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", win ("no/such/file.pdf").c_str (), nullptr, nullptr, SW_SHOW)),
	           SE_ERR_PNF);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", (u"file:///" + win ("gone.htm")).c_str (), nullptr, nullptr,
	                                SW_SHOW)),
	           SE_ERR_FNF);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", u"", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
	// Still the two requests from above, so none of the refused calls reached the handler or the
	// record.
	EXPECT_EQ (winposix::testing::shellOpenRequests ().size (), 2u);

	// A scripted answer for every request.
	winposix::testing::interceptShellOpens (SE_ERR_ACCESSDENIED);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", u"https://x.test/", nullptr, nullptr, SW_SHOW)),
	           SE_ERR_ACCESSDENIED);
}

TEST_F (Shell, AnAddressReachesTheBrowserAsOneArgumentWithoutAShell)
{
	std::string program = argumentRecorder ("browser");
	// The first entry names a program that does not exist, so the second one has to be tried.
	// Nothing is intercepted here; the script really runs.
	ScopedVariable browser ("BROWSER", (host ("bin/missing") + ":" + program).c_str ());
	// The address holds spaces, quotes and characters that a shell would act on. Had a shell seen
	// it, the touch commands would leave files in the root.
	std::string address = "https://127.0.0.1/cb?a=1;touch " + root + "/pwned&b=$(touch " + root + "/pwned2)|`id` 'q' \"d\"";
	// Widening character by character is correct only because the address is plain ASCII.
	std::u16string wideAddress (address.begin (), address.end ());
	ASSERT_GT (code (ShellExecuteW (nullptr, u"open", wideAddress.c_str (), nullptr, nullptr, SW_SHOWNORMAL)), 32);
	// The recorder writes one line per argument, so a single line equal to the address proves it
	// arrived whole. Reading it also waits for the program, which has to come before the checks
	// for stray files.
	EXPECT_EQ (recordedArguments (program), address + "\n");
	EXPECT_FALSE (fs::exists (host ("pwned")));
	EXPECT_FALSE (fs::exists (host ("pwned2")));
}

TEST_F (Shell, ProgramsStartInTheWorkingFolderWithTheirParameters)
{
	std::string program = argumentRecorder ("tool");
	fs::create_directories (host ("work"));
	ASSERT_GT (code (ShellExecuteW (nullptr, nullptr, windowsPath (program).c_str (), u"\"a b\" ;rm -rf c",
	                                win ("work").c_str (), SW_SHOW)),
	           32);
	// Only the quotes group words; the semicolon is ordinary text, so ";rm" is simply the second
	// of four arguments.
	EXPECT_EQ (recordedArguments (program), "a b\n;rm\n-rf\nc\n");
}

TEST_F (Shell, NoProgramToOpenWithIsNoAssociation)
{
	// PATH names a folder that was never made and BROWSER is unset, so neither a browser nor
	// xdg-open can be found. Both variables matter, as either could supply a program.
	ScopedVariable path ("PATH", host ("empty-bin").c_str ());
	ScopedVariable browser ("BROWSER", nullptr);
	writeFile (host ("doc.txt"), "text");
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", u"https://example.test/", nullptr, nullptr, SW_SHOW)),
	           SE_ERR_NOASSOC);
	EXPECT_EQ (code (ShellExecuteW (nullptr, u"open", win ("doc.txt").c_str (), nullptr, nullptr, SW_SHOW)),
	           SE_ERR_NOASSOC);
}

TEST_F (Shell, FindExecutableNamesTheProgramForAFile)
{
	// Both scripts land in bin, which becomes the whole PATH, so the lookup cannot depend on what
	// the machine has installed. They only need to exist, as FindExecutableW names a program
	// without starting it.
	std::string browserProgram = argumentRecorder ("my-browser");
	std::string opener = argumentRecorder ("xdg-open");
	ScopedVariable path ("PATH", host ("bin").c_str ());
	ScopedVariable browser ("BROWSER", "my-browser --flag %s");
	writeFile (host ("Temphtm.htm"), "");
	writeFile (host ("notes.txt"), "");
	char16_t found[MAX_PATH] = u"old";

	EXPECT_GT (code (FindExecutableW (win ("Temphtm.htm").c_str (), nullptr, found)), 32);
	// Only the program's path is returned; the --flag and %s from BROWSER are left out.
	EXPECT_EQ (std::u16string (found), windowsPath (browserProgram));
	// A relative name is looked up in the folder given as the second argument.
	EXPECT_GT (code (FindExecutableW (u"notes.txt", win ("").c_str (), found)), 32);
	EXPECT_EQ (std::u16string (found), windowsPath (opener));
	// A file that is itself a program is its own answer.
	EXPECT_GT (code (FindExecutableW (windowsPath (opener).c_str (), nullptr, found)), 32);
	EXPECT_EQ (std::u16string (found), windowsPath (opener));
	EXPECT_EQ (code (FindExecutableW (win ("missing.htm").c_str (), nullptr, found)), SE_ERR_FNF);
	EXPECT_EQ (found[0], 0);

	fs::remove (opener);
	// The file is still there, but the program for it is gone, so this is a missing association
	// and not a missing file.
	EXPECT_EQ (code (FindExecutableW (win ("notes.txt").c_str (), nullptr, found)), SE_ERR_NOASSOC);
	EXPECT_EQ (found[0], 0);
}

// --- File operations -----------------------------------------------------------

struct FileOperations : Shell
{
	// A double-zero list of Windows paths.
	std::u16string list (std::initializer_list<std::string> relatives)
	{
		// Each name ends with a zero and one more zero ends the list, so two names give
		// "first\0second\0\0".
		std::u16string text;
		for (const std::string& relative : relatives)
			text += win (relative) + u'\0';
		return text + u'\0';
	}
	// An empty target is passed as a null pointer. The added flags switch off questions, error
	// boxes and progress, so a test never waits for a user. The strings must live until
	// SHFileOperationW returns, because the structure only points into them.
	int run (UINT function, const std::u16string& from, const std::u16string& to, FILEOP_FLAGS flags,
	         BOOL* aborted = nullptr)
	{
		SHFILEOPSTRUCTW operation {};
		operation.wFunc = function;
		operation.pFrom = from.c_str ();
		operation.pTo = to.empty () ? nullptr : to.c_str ();
		operation.fFlags = flags | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
		int result = SHFileOperationW (&operation);
		if (aborted)
			*aborted = operation.fAnyOperationsAborted;
		return result;
	}
	// Holds a file at the top, one a level down and an empty folder, so that recursion and folders
	// without contents are both covered.
	void makeTree (const std::string& relative)
	{
		writeFile (host (relative + "/a.txt"), "a");
		writeFile (host (relative + "/sub/b.txt"), "bb");
		fs::create_directories (host (relative + "/sub/empty"));
	}
};

TEST_F (FileOperations, DeleteRemovesFilesAndTreesAfterFindingEverySource)
{
	makeTree ("tree");
	writeFile (host ("file.txt"), "x");
	writeFile (host ("read-only.txt"), "x", fs::perms::owner_read);
	writeFile (host ("later.txt"), "x");
	// Starts as TRUE so that the check below shows that the call reported FALSE.
	BOOL aborted = TRUE;
	EXPECT_EQ (run (FO_DELETE, list ({"tree", "file.txt", "read-only.txt"}), u"", 0, &aborted), 0);
	EXPECT_FALSE (aborted);
	EXPECT_FALSE (fs::exists (host ("tree")));
	EXPECT_FALSE (fs::exists (host ("file.txt")));
	EXPECT_FALSE (fs::exists (host ("read-only.txt")));

	// A missing source is found before anything is deleted.
	writeFile (host ("first.txt"), "x");
	EXPECT_EQ (run (FO_DELETE, list ({"first.txt", "missing.txt", "later.txt"}), u"", 0, &aborted), ERROR_FILE_NOT_FOUND);
	EXPECT_TRUE (aborted);
	EXPECT_TRUE (fs::exists (host ("first.txt")));
	EXPECT_TRUE (fs::exists (host ("later.txt")));
	// As when opening, a missing parent folder has its own code, apart from a missing file.
	EXPECT_EQ (run (FO_DELETE, list ({"missing/x.txt"}), u"", 0), ERROR_PATH_NOT_FOUND);
}

TEST_F (FileOperations, WildcardsNameTheMatchingItems)
{
	writeFile (host ("w/one.tmp"), "");
	writeFile (host ("w/TWO.TMP"), "");
	writeFile (host ("w/keep.txt"), "");
	fs::create_directories (host ("w/folder.tmp"));
	// Matching ignores case, so TWO.TMP goes as well. FOF_FILESONLY keeps the folder although its
	// name matches.
	EXPECT_EQ (run (FO_DELETE, list ({"w/*.tmp"}), u"", FOF_FILESONLY), 0);
	EXPECT_FALSE (fs::exists (host ("w/one.tmp")));
	EXPECT_FALSE (fs::exists (host ("w/TWO.TMP")));
	EXPECT_TRUE (fs::exists (host ("w/folder.tmp")));
	EXPECT_TRUE (fs::exists (host ("w/keep.txt")));
	// A pattern that matches nothing counts as a missing source and not as an empty success.
	EXPECT_EQ (run (FO_DELETE, list ({"w/*.none"}), u"", 0), ERROR_FILE_NOT_FOUND);
}

TEST_F (FileOperations, UndoableDeletionMovesToTheTrash)
{
	writeFile (host ("docs/report 1.txt"), "first");
	writeFile (host ("other/report 1.txt"), "second");
	// Two files with the same name from different folders must both survive in the trash; the
	// second is stored with .2 after its full name.
	EXPECT_EQ (run (FO_DELETE, list ({"docs/report 1.txt"}), u"", FOF_ALLOWUNDO), 0);
	EXPECT_EQ (run (FO_DELETE, list ({"other/report 1.txt"}), u"", FOF_ALLOWUNDO), 0);
	EXPECT_FALSE (fs::exists (host ("docs/report 1.txt")));

	std::string trash = host (".local/share/Trash");
	EXPECT_EQ (readFile (trash + "/files/report 1.txt"), "first");
	EXPECT_EQ (readFile (trash + "/files/report 1.txt.2"), "second");
	std::string info = readFile (trash + "/info/report 1.txt.trashinfo");
	// Searching backwards from position 0 tests for a prefix, which leaves out the date that
	// differs in each run. The original path is percent-encoded, so the space reads %20.
	EXPECT_EQ (info.rfind ("[Trash Info]\nPath=" + root + "/docs/report%201.txt\nDeletionDate=", 0), 0u) << info;
	// The info file carries the stored name, with .2, while the path inside it keeps the original
	// name; restoring needs both.
	EXPECT_NE (readFile (trash + "/info/report 1.txt.2.trashinfo").find ("/other/report%201.txt\n"), std::string::npos);
}

TEST_F (FileOperations, CopyMergesTreesAndKeepsTheSource)
{
	makeTree ("src");
	// The old text is longer than the new "a", so a copy that overwrote without truncating would
	// be caught.
	writeFile (host ("dest/src/a.txt"), "old contents");
	writeFile (host ("dest/src/own.txt"), "own");
	// The target folder exists, so the source goes inside it under its own name and merges with
	// the dest/src already there: same names are replaced, others such as own.txt stay.
	EXPECT_EQ (run (FO_COPY, list ({"src"}), list ({"dest"}), 0), 0);
	EXPECT_EQ (readFile (host ("dest/src/a.txt")), "a");
	EXPECT_EQ (readFile (host ("dest/src/sub/b.txt")), "bb");
	EXPECT_TRUE (fs::is_directory (host ("dest/src/sub/empty")));
	EXPECT_EQ (readFile (host ("dest/src/own.txt")), "own");
	EXPECT_EQ (readFile (host ("src/a.txt")), "a");
	// The copy takes over the source's modification time.
	EXPECT_EQ (fs::last_write_time (host ("dest/src/a.txt")), fs::last_write_time (host ("src/a.txt")));

	// One source to a path that does not exist takes that name; several make a folder.
	EXPECT_EQ (run (FO_COPY, list ({"src/a.txt"}), list ({"renamed/copy.txt"}), 0), 0);
	EXPECT_EQ (readFile (host ("renamed/copy.txt")), "a");
	EXPECT_EQ (run (FO_COPY, list ({"src/a.txt", "src/sub"}), list ({"bundle"}), 0), 0);
	EXPECT_EQ (readFile (host ("bundle/a.txt")), "a");
	EXPECT_EQ (readFile (host ("bundle/sub/b.txt")), "bb");

	// Copying a folder into its own subtree would keep finding what it had just written, so it is
	// refused.
	EXPECT_EQ (run (FO_COPY, list ({"src"}), list ({"src/sub"}), 0), DE_DESTSUBTREE);
	EXPECT_EQ (run (FO_COPY, list ({"src/a.txt"}), list ({"src/a.txt"}), 0), DE_SAMEFILE);
	// The first failure stops the work; what was done stays done.
	writeFile (host ("clash/sub"), "a file where the folder would go");
	BOOL aborted = FALSE;
	EXPECT_EQ (run (FO_COPY, list ({"src/a.txt", "src/sub"}), list ({"clash"}), 0, &aborted), DE_FLDDESTISFILE);
	EXPECT_TRUE (aborted);
	EXPECT_EQ (readFile (host ("clash/a.txt")), "a");
	// With one target per source.
	EXPECT_EQ (run (FO_COPY, list ({"src/a.txt", "src/sub/b.txt"}), list ({"multi/1.txt", "multi/2.txt"}),
	               FOF_MULTIDESTFILES),
	           0);
	// Sources and targets are paired by position, so the second target holds b.txt.
	EXPECT_EQ (readFile (host ("multi/2.txt")), "bb");
}

TEST_F (FileOperations, MoveAndRename)
{
	makeTree ("src");
	fs::create_directories (host ("dest"));
	EXPECT_EQ (run (FO_MOVE, list ({"src/sub", "src/a.txt"}), list ({"dest"}), 0), 0);
	EXPECT_EQ (readFile (host ("dest/sub/b.txt")), "bb");
	EXPECT_EQ (readFile (host ("dest/a.txt")), "a");
	EXPECT_FALSE (fs::exists (host ("src/sub")));
	EXPECT_FALSE (fs::exists (host ("src/a.txt")));
	EXPECT_EQ (run (FO_MOVE, list ({"dest"}), list ({"dest/sub"}), 0), DE_DESTSUBTREE);

	// A target may be a bare name, which is then taken in the source's folder. It is built by hand
	// because list would put the root in front; the added zero and the string's own terminator end
	// the list.
	EXPECT_EQ (run (FO_RENAME, list ({"dest/a.txt"}), u"b.txt" + std::u16string (1, u'\0'), 0), 0);
	EXPECT_EQ (readFile (host ("dest/b.txt")), "a");
	// A change of case alone is a real rename and must not be taken for a clash with the file
	// itself.
	EXPECT_EQ (run (FO_RENAME, list ({"dest/b.txt"}), list ({"dest/B.TXT"}), 0), 0);
	EXPECT_TRUE (fs::exists (host ("dest/B.TXT")));
	EXPECT_FALSE (fs::exists (host ("dest/b.txt")));
	writeFile (host ("dest/taken.txt"), "");
	// Renaming never replaces an existing file here, even though run passes FOF_NOCONFIRMATION.
	EXPECT_EQ (run (FO_RENAME, list ({"dest/B.TXT"}), list ({"dest/taken.txt"}), 0), ERROR_ALREADY_EXISTS);
	// A rename has to stay in the same folder; another folder calls for FO_MOVE.
	EXPECT_EQ (run (FO_RENAME, list ({"dest/B.TXT"}), list ({"src/B.TXT"}), 0), DE_DIFFDIR);
}

TEST_F (FileOperations, RequestsItCannotServeAreRefused)
{
	writeFile (host ("f.txt"), "");
	// The flag itself is refused, as g.txt does not exist and nothing could collide.
	EXPECT_EQ (run (FO_COPY, list ({"f.txt"}), list ({"g.txt"}), FOF_RENAMEONCOLLISION), ERROR_INVALID_PARAMETER);
	EXPECT_EQ (run (FO_DELETE, u"Z:\\" + std::u16string (2, u'\0'), u"", 0), DE_ROOTDIR);
	// An empty source list is an error and not a request with nothing to do.
	EXPECT_EQ (run (FO_DELETE, std::u16string (2, u'\0'), u"", 0), ERROR_INVALID_PARAMETER);
	EXPECT_EQ (run (FO_COPY, list ({"f.txt"}), u"", 0), ERROR_INVALID_PARAMETER);
	// 7 lies outside the FO_ values, which run from 1 to 4.
	EXPECT_EQ (run (7, list ({"f.txt"}), u"", 0), ERROR_INVALID_PARAMETER);
	EXPECT_TRUE (fs::exists (host ("f.txt")));
}

// --- Names and text helpers ---------------------------------------------------

TEST (MachineNames, UserAndComputerNamesFollowTheBufferRules)
{
	DWORD size = 0;
	// A null buffer of size 0 is the way to ask for the needed length, which includes the
	// terminator.
	EXPECT_FALSE (GetUserNameW (nullptr, &size));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	ASSERT_GT (size, 1u);
	std::vector<char16_t> user (size);
	DWORD userSize = size;
	ASSERT_TRUE (GetUserNameW (user.data (), &userSize));
	EXPECT_EQ (userSize, size);  // the length with the terminator
	EXPECT_EQ (user[size - 1], 0);

	winposix::testing::setComputerName (u"BUILDBOX");
	char16_t name[MAX_COMPUTERNAME_LENGTH + 1];
	size = 4;
	EXPECT_FALSE (GetComputerNameW (name, &size));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_BUFFER_OVERFLOW));
	// On failure the size is what is needed: eight letters and the terminator. The next call
	// passes it straight back in and gets 8.
	EXPECT_EQ (size, 9u);
	ASSERT_TRUE (GetComputerNameW (name, &size));
	EXPECT_EQ (size, 8u);  // the length without the terminator
	EXPECT_EQ (std::u16string (name), u"BUILDBOX");

	// The machine's own name: upper case, at most 15 characters.
	winposix::testing::setComputerName (nullptr);
	// The last call left 8 in size, so the full capacity has to be set again.
	size = MAX_COMPUTERNAME_LENGTH + 1;
	ASSERT_TRUE (GetComputerNameW (name, &size));
	EXPECT_LE (size, static_cast<DWORD> (MAX_COMPUTERNAME_LENGTH));
	for (DWORD i = 0; i < size; i++)
		EXPECT_FALSE (name[i] >= u'a' && name[i] <= u'z');
}

TEST (ShellText, SearchAndCompareIgnoreCase)
{
	const char16_t* text = u"Zelmorith Trackloft";
	// "Zelmorith " is ten characters long, so the match starts at index 10, and the result points
	// into the searched text itself.
	EXPECT_EQ (StrStrIW (text, u"TRACK"), text + 10);
	EXPECT_EQ (StrStrIW (text, u"loft!"), nullptr);
	// An empty search text finds nothing, where strstr would return the start.
	EXPECT_EQ (StrStrIW (text, u""), nullptr);
	EXPECT_EQ (StrCmpIW (u"\u00c4rger", u"\u00e4RGER"), 0);
	// By character code, a lower-case a (97) would come after B (66), so this order holds only
	// when case is ignored.
	EXPECT_LT (StrCmpIW (u"apple", u"Banana"), 0);
	EXPECT_GT (StrCmpIW (u"b", u"A"), 0);
}

TEST (ShellText, PathStripToRootKeepsTheRoot)
{
	struct Case
	{
		const char16_t* path;
		BOOL result;
		const char16_t* root;
	};
	// A drive root keeps its backslash, a network path keeps server and share, and a single
	// leading backslash is a root of its own. A relative path has no root, so the answer is FALSE
	// and the text stays unchanged.
	for (Case c : {Case {u"Z:\\home\\me\\a.wav", TRUE, u"Z:\\"}, Case {u"C:", TRUE, u"C:"},
	               Case {u"\\\\server\\share\\folder", TRUE, u"\\\\server\\share"}, Case {u"\\top\\x", TRUE, u"\\"},
	               Case {u"relative\\x", FALSE, u"relative\\x"}})
	{
		char16_t buffer[64];
		// The path is cut in place, so it needs a writable copy. copy adds no terminator, which is
		// why the next line does; the limit of 63 leaves room for it.
		std::u16string (c.path).copy (buffer, 63);
		buffer[std::u16string (c.path).size ()] = 0;
		EXPECT_EQ (PathStripToRootW (buffer), c.result);
		EXPECT_EQ (std::u16string (buffer), c.root);
	}
}

} // namespace

} // namespace shell_test
