/*
 * Turns Windows path texts into host paths and back and compares the answers, both through the
 * internal functions and through the Win32 calls built around them. Most tests walk a table of
 * inputs with expected results and print the input when a row fails. Tests that need real files
 * use a fixture with a fresh folder under /tmp and build their Windows texts from it, so expected
 * values are derived from that folder. The current folder, the test drives and the special folder
 * root belong to the whole process, so a test that changes one puts it back before the next runs.
 */
#include "../../winposix/src/paths.h"
#include "../../winposix/src/utf.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

using namespace winposix;

namespace {

std::string u8 (const std::u16string& text) { return utf16ToUtf8 (text); }

// A private folder under /tmp, removed with everything in it afterwards.
struct PathLookup : ::testing::Test
{
	std::string root;
	// Tests here move the process's current folder, so the starting one is kept to return to.
	std::string savedCwd;

	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-paths-XXXXXX";
		// mkdtemp replaces the X letters in place, so the pattern must be a writable array and
		// holds the real name afterwards.
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		savedCwd = std::filesystem::current_path ();
	}
	void TearDown () override
	{
		// Leave the folder before removing it. With its current folder deleted, the process could
		// not name one, and current_path in the next SetUp would throw.
		std::filesystem::current_path (savedCwd);
		std::filesystem::remove_all (root);
	}
	void makeFile (const std::string& relative)
	{
		// An ofstream makes no folders, so they come first: "Alpha/Beta/gamma.txt" needs Alpha and
		// Alpha/Beta. For a plain "dup" the parent is the root, which exists already, and nothing
		// happens.
		std::filesystem::create_directories (std::filesystem::path (root + "/" + relative).parent_path ());
		std::ofstream (root + "/" + relative) << "x";
	}
	// The text keeps the case it is given, so a test can ask for "sub" where the host holds "Sub".
	std::u16string win (const std::string& relative) { return windowsPath (root + "/" + relative); }
};

} // namespace

TEST (Utf, ConvertsBothWaysAndCarriesStrayBytes)
{
	struct Case
	{
		std::string utf8;
		std::u16string utf16;
	};
	const Case cases[] = {
		{"abc", u"abc"},
		{"\xC3\xA9", u"\u00E9"},
		{"\xE2\x82\xAC", u"\u20AC"},
		{"\xF0\x9F\x98\x80", u"\U0001F600"},
		// Bytes that are not UTF-8 travel as lone surrogates and come back whole.
		{"a\xFF" "b", u"a\xDCFF" "b"},
		{"\xC3", u"\xDCC3"},
		{"\xC0\xAF", u"\xDCC0\xDCAF"},        // overlong
		{"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate
	};
	for (const Case& c : cases)
	{
		// A stray byte b becomes the unit 0xDC00 + b, so FF gives DCFF. The encoded surrogate ED
		// A0 80 gives three units, one for each byte, since decoding it to a single surrogate
		// would lose the way back.
		EXPECT_EQ (utf8ToUtf16 (c.utf8), c.utf16) << c.utf8;
		EXPECT_EQ (utf16ToUtf8 (c.utf16), c.utf8) << c.utf8;
	}
	// A lone surrogate that stands for no byte becomes U+FFFD.
	EXPECT_EQ (utf16ToUtf8 (u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST_F (PathLookup, FullPathNamesAreMadeLexically)
{
	ASSERT_EQ (chdir (root.c_str ()), 0);
	// The expected prefix comes from the same root that chdir just entered, so the relative rows
	// hold whatever name mkdtemp chose.
	std::u16string cwd = windowsPath (root);
	struct Case
	{
		const char16_t* input;
		std::u16string full;
	};
	// None of these names need exist, because dots are folded in the text alone: "Z:\a\.\b\..\c"
	// loses the dot, then b together with "..", leaving "Z:\a\c". At a drive or share root ".."
	// has nothing to remove. A drive without a backslash means the current folder on Z:, but the
	// root on other drives, so "c:x" is "C:\x".
	const Case cases[] = {
		{u"Z:\\a\\b", u"Z:\\a\\b"},
		{u"z:/a/b", u"Z:\\a\\b"},
		{u"Z:\\a\\.\\b\\..\\c", u"Z:\\a\\c"},
		{u"\\a\\b", u"Z:\\a\\b"},
		{u"Z:\\..\\..", u"Z:\\"},
		{u"Z:\\a\\", u"Z:\\a\\"},
		{u"Z:\\a\\.", u"Z:\\a"},
		{u"Z:", cwd},
		{u"rel\\x.txt", cwd + u"\\rel\\x.txt"},
		{u"Z:rel", cwd + u"\\rel"},
		{u"..\\up", windowsPath (std::filesystem::path (root).parent_path ().string ()) + u"\\up"},
		{u"C:\\x\\..\\y", u"C:\\y"},
		{u"c:x", u"C:\\x"},
		// Only the colon after a leading drive letter names a drive.
		{u"Z:\\m\\a:b.wav", u"Z:\\m\\a:b.wav"},
		{u"a:b.wav", u"A:\\b.wav"},
		{u"ab:c\\?*", cwd + u"\\ab:c\\?*"},
		{u"\\\\server\\share\\x\\..\\y", u"\\\\server\\share\\y"},
		{u"\\\\?\\Z:\\long\\name", u"Z:\\long\\name"},
	};
	for (const Case& c : cases)
	{
		char16_t buffer[MAX_PATH];
		DWORD length = GetFullPathNameW (c.input, MAX_PATH, buffer, nullptr);
		EXPECT_EQ (std::u16string (buffer, length), c.full) << u8 (c.input);
	}
}

TEST (GetFullPathNameW, AnswersTheSizeNeededAndTheFilePart)
{
	char16_t buffer[32];
	LPWSTR filePart = nullptr;
	EXPECT_EQ (GetFullPathNameW (u"Z:\\folder\\name.txt", 5, buffer, &filePart), 19u);  // 18 and the terminator
	EXPECT_EQ (GetFullPathNameW (u"Z:\\folder\\name.txt", 32, buffer, &filePart), 18u);
	ASSERT_NE (filePart, nullptr);
	// The file part points into the buffer rather than to a copy, so it is read before the next
	// call writes there.
	EXPECT_EQ (std::u16string (filePart), u"name.txt");
	EXPECT_EQ (GetFullPathNameW (u"Z:\\folder\\", 32, buffer, &filePart), 10u);
	// The earlier call left a pointer here, so null shows that a path ending in a backslash resets
	// it.
	EXPECT_EQ (filePart, nullptr);
	// Cleared first, so that an old error code cannot satisfy the check below.
	SetLastError (0);
	EXPECT_EQ (GetFullPathNameW (u"", 32, buffer, nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_NAME));
}

TEST (Paths, HostPathsShowAsDriveZ)
{
	EXPECT_EQ (windowsPath ("/"), u"Z:\\");
	EXPECT_EQ (windowsPath ("/home/me/a.wav"), u"Z:\\home\\me\\a.wav");
	// A closing slash is dropped, except for the root, which would otherwise become a bare "Z:"
	// and mean the current folder.
	EXPECT_EQ (windowsPath ("/home/me/"), u"Z:\\home\\me");
	EXPECT_EQ (resolvePath (u"Z:\\").path, "/");
	EXPECT_TRUE (resolvePath (u"Z:\\").isRoot);
	// A missing path maps as written.
	HostPath missing = resolvePath (u"z:/no-such-folder-here/a.WAV");
	EXPECT_EQ (missing.path, "/no-such-folder-here/a.WAV");
	EXPECT_EQ (missing.state, PathState::PathMissing);
}

TEST (Paths, RefusedTextsGiveTheirErrors)
{
	struct Case
	{
		const char16_t* path;
		DWORD error;
	};
	// A test drive stands for a Windows volume, whose names keep Windows' rules.
	winposix::testing::TestDrive drive;
	drive.letter = u'R';
	drive.hostFolder = "/tmp";
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	// One byte more than the host takes in a name, and placed as a folder with "\a" behind it, so
	// components on the way must be measured too, not just the last.
	std::u16string tooLong = u"Z:\\tmp\\" + std::u16string (NAME_MAX + 1, u'n') + u"\\a";
	const Case cases[] = {
		{u"C:\\Windows\\win.ini", ERROR_PATH_NOT_FOUND},
		{u"\\\\server\\share\\file", ERROR_BAD_NETPATH},
		{u"R:\\a?b", ERROR_INVALID_NAME},
		{u"R:\\a*", ERROR_INVALID_NAME},
		{u"R:\\a|b", ERROR_INVALID_NAME},
		{u"R:\\a:b", ERROR_INVALID_NAME},
		{u"R:\\a<b>", ERROR_INVALID_NAME},
		{u"R:\\a\"b", ERROR_INVALID_NAME},
		{u"R:\\a\x01", ERROR_INVALID_NAME},
		{u"R:\\ti?p\\a", ERROR_INVALID_NAME},
		// What the host refuses: a component over NAME_MAX bytes.
		{tooLong.c_str (), ERROR_INVALID_NAME},
		{u"", ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : cases)
	{
		HostPath path = resolvePath (c.path);
		// Invalid is apart from missing: the C: and empty rows carry ERROR_PATH_NOT_FOUND, yet
		// they have no host path to look for.
		EXPECT_EQ (path.state, PathState::Invalid) << u8 (c.path);
		EXPECT_EQ (path.error, c.error) << u8 (c.path);
	}
	// Wildcards pass in the last component of a search pattern only.
	EXPECT_NE (resolvePath (u"R:\\*.txt", true).state, PathState::Invalid);
	EXPECT_EQ (resolvePath (u"R:\\t*p\\a.txt", true).state, PathState::Invalid);
	// Drives outlive the test that adds them, so R: is taken away before the checks on Z: and the
	// tests that follow.
	winposix::testing::removeAllDrives ();

	// On Z: the same names are POSIX names, mapped as written.
	for (const char16_t* name : {u"a?b", u"a*", u"a|b", u"a:b", u"a<b>", u"a\"b", u"a\x01"})
	{
		// The odd name stands between a missing folder and a further component, so PathMissing
		// shows that the search, not the spelling, stopped it.
		HostPath path = resolvePath ((u"Z:\\no-such-folder-here\\" + std::u16string (name) + u"\\c").c_str ());
		EXPECT_EQ (path.state, PathState::PathMissing) << u8 (name);
		EXPECT_EQ (path.path, "/no-such-folder-here/" + u8 (name) + "/c");
	}
}

TEST_F (PathLookup, NamesAreFoundWithoutCaseOneComponentAtATime)
{
	makeFile ("Alpha/Beta/gamma.txt");
	struct Case
	{
		std::string written;
		std::string host;
		PathState state;
		DWORD error;
	};
	const Case cases[] = {
		{"Alpha/Beta/gamma.txt", "Alpha/Beta/gamma.txt", PathState::Exists, 0},
		{"ALPHA/beta/GAMMA.TXT", "Alpha/Beta/gamma.txt", PathState::Exists, 0},
		{"alpha/BETA", "Alpha/Beta", PathState::Exists, 0},
		// The folders are found, the missing leaf keeps its written case.
		{"alpha/BETA/New.Txt", "Alpha/Beta/New.Txt", PathState::LeafMissing, ERROR_FILE_NOT_FOUND},
		// A missing folder: the rest stays as written.
		{"alpha/Delta/x.txt", "Alpha/Delta/x.txt", PathState::PathMissing, ERROR_PATH_NOT_FOUND},
		// A file where a folder should be.
		{"alpha/beta/Gamma.txt/x", "Alpha/Beta/gamma.txt/x", PathState::PathMissing, ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : cases)
	{
		// For "alpha/beta/Gamma.txt/x" the first three components take the host's spelling. The
		// search ends at gamma.txt because it is no folder, and x is appended as written.
		HostPath path = resolvePath (win (c.written).c_str ());
		EXPECT_EQ (path.path, root + "/" + c.host) << c.written;
		EXPECT_EQ (path.state, c.state) << c.written;
		EXPECT_EQ (path.error, c.error) << c.written;
	}
	// The spelling the caller wrote is kept beside the host's, although the path itself ends in
	// gamma.txt.
	EXPECT_EQ (resolvePath (win ("ALPHA/BETA/GAMMA.TXT").c_str ()).writtenLeaf, "GAMMA.TXT");
}

TEST_F (PathLookup, ANameWrittenExactlyWinsOverOtherSpellings)
{
	// These three can exist together because the host tells case apart. In byte order they are
	// Dup, dUP, dup, since D is 0x44, d is 0x64 and U comes before u.
	makeFile ("dup");
	makeFile ("Dup");
	makeFile ("dUP");
	EXPECT_EQ (resolvePath (win ("dUP").c_str ()).path, root + "/dUP");
	EXPECT_EQ (resolvePath (win ("dup").c_str ()).path, root + "/dup");
	// No exact spelling: the first by byte order, so the answer does not change.
	EXPECT_EQ (resolvePath (win ("DUP").c_str ()).path, root + "/Dup");
}

TEST_F (PathLookup, LettersBeyondAsciiMatchWithoutCase)
{
	makeFile ("\xC3\x84rger/\xCE\xA3igma.txt");  // Ärger/Σigma.txt
	HostPath path = resolvePath (win ("\xC3\xA4RGER/\xCF\x83IGMA.TXT").c_str ());  // äRGER/σIGMA.TXT
	// Ä and ä differ in their second byte, Σ and σ in both, so folding ASCII letters alone would
	// report a missing path.
	EXPECT_EQ (path.state, PathState::Exists);
	EXPECT_EQ (path.path, root + "/\xC3\x84rger/\xCE\xA3igma.txt");
}

TEST_F (PathLookup, RelativePathsStartAtTheCurrentFolder)
{
	makeFile ("Sub/file.txt");
	ASSERT_TRUE (SetCurrentDirectoryW (win ("sub").c_str ()));
	char16_t buffer[MAX_PATH];
	DWORD length = GetCurrentDirectoryW (MAX_PATH, buffer);
	// The current folder is kept in the host's spelling, not as "sub" was written.
	EXPECT_EQ (std::u16string (buffer, length), win ("Sub"));
	EXPECT_EQ (resolvePath (u"FILE.TXT").path, root + "/Sub/file.txt");
	// Goes up to the root and finds Sub again without case; the next row shows that a drive
	// without a backslash is relative too.
	EXPECT_EQ (resolvePath (u"..\\sub\\file.txt").path, root + "/Sub/file.txt");
	EXPECT_EQ (resolvePath (u"Z:file.txt").path, root + "/Sub/file.txt");
	// The size needed, terminator included, when the buffer is too small.
	EXPECT_EQ (GetCurrentDirectoryW (2, buffer), length + 1);

	SetLastError (0);
	// The current folder is still Sub, so this name exists but is a file, which gives another
	// error than a name that is absent.
	EXPECT_FALSE (SetCurrentDirectoryW (u"file.txt"));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_DIRECTORY));
	EXPECT_FALSE (SetCurrentDirectoryW (u"missing"));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_NOT_FOUND));
}

TEST (Paths, WildcardsMatchWithoutCase)
{
	struct Case
	{
		const char16_t* pattern;
		const char16_t* name;
		bool match;
	};
	// A closing ".*" also accepts a name without a dot, so "*.*" takes README and "a.*" takes A.
	// "*a*b" fails on "xxAyyBzz" because "zz" is left over after the B.
	const Case cases[] = {
		{u"*", u"anything.txt", true},
		{u"*.txt", u"Notes.TXT", true},
		{u"*.txt", u"notes.txt.bak", false},
		{u"*.*", u"README", true},
		{u"a.*", u"A", true},
		{u"?.dat", u"c.dat", true},
		{u"?.dat", u"cc.dat", false},
		{u"*a*b*", u"xxAyyBzz", true},
		{u"*a*b", u"xxAyyBzz", false},
		{u"report", u"REPORT", true},
	};
	for (const Case& c : cases)
		EXPECT_EQ (matchWildcard (c.pattern, c.name), c.match) << u8 (c.pattern) << " " << u8 (c.name);
}

TEST (SpecialFolderRoot, TestsCanSetAndClearAPrivateRoot)
{
	// Holds only while no earlier test has left a root set; passing null further down brings the
	// empty text back.
	EXPECT_EQ (getSpecialFolderRoot (), "");
	winposix::testing::setSpecialFolderRoot ("/tmp/private-home");
	EXPECT_EQ (getSpecialFolderRoot (), "/tmp/private-home");
	winposix::testing::setSpecialFolderRoot (nullptr);
	EXPECT_EQ (getSpecialFolderRoot (), "");
}
