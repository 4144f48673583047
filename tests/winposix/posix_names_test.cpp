// File names that POSIX allows and Windows refuses, on drive Z: where they
// name POSIX files: made on the host, they open, show, list, move and go
// through the Win32 calls; a test drive, which stands for a Windows volume,
// keeps Windows' rules.

#include "../../winposix/src/paths.h"
#include "../../winposix/src/utf.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace posix_names_test {

namespace {

namespace fs = std::filesystem;

struct PosixNames : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-names-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		winposix::testing::removeAllDrives ();
		fs::remove_all (root);
	}

	std::u16string win (const std::string& relative) { return winposix::windowsPath (root + "/" + relative); }
	std::string host (const std::string& relative) { return root + "/" + relative; }
	void put (const std::string& relative, const std::string& content)
	{
		fs::create_directories (fs::path (host (relative)).parent_path ());
		std::ofstream (host (relative), std::ios::binary) << content;
	}
};

std::string u8 (const std::u16string& text) { return winposix::utf16ToUtf8 (text); }

std::string readAll (HANDLE file)
{
	std::string content (4096, '\0');
	DWORD read = 0;
	EXPECT_TRUE (ReadFile (file, content.data (), static_cast<DWORD> (content.size ()), &read, nullptr));
	content.resize (read);
	return content;
}

// Names as a Linux user may give them, each in a folder of its own so that
// a name read as a search pattern finds no other; a folder on the way may
// carry such a name too.
const char* const kNames[] = {
	"Why? (Intro: Part 1) * \"live\".wav",
	"a:b.wav",
	"<>|.txt",
	"*",
	"?",
	"tab\there \x01.txt",
	"Live: <Ça|va>/Été? «ö» \"Noël\".flac",
};

} // namespace

TEST_F (PosixNames, NamesWindowsRefusesOpenShowListAndMoveOnDriveZ)
{
	int n = 0;
	for (const char* name : kNames)
	{
		SCOPED_TRACE (name);
		std::string folder = "case " + std::to_string (n++) + "/";
		std::string relative = folder + name;
		put (relative, relative);
		std::u16string path = win (relative);

		char16_t full[MAX_PATH];
		DWORD length = GetFullPathNameW (path.c_str (), MAX_PATH, full, nullptr);
		EXPECT_EQ (std::u16string (full, length), path);
		EXPECT_EQ (GetLongPathNameW (path.c_str (), full, MAX_PATH), path.size ());

		HANDLE file = CreateFileW (path.c_str (), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
		ASSERT_NE (file, INVALID_HANDLE_VALUE) << GetLastError ();
		EXPECT_EQ (readAll (file), relative);
		CloseHandle (file);

		DWORD attributes = GetFileAttributesW (path.c_str ());
		ASSERT_NE (attributes, INVALID_FILE_ATTRIBUTES) << GetLastError ();
		EXPECT_FALSE (attributes & FILE_ATTRIBUTE_DIRECTORY);
		// Found without regard to case, one component at a time.
		std::u16string upper = path;
		CharUpperBuffW (upper.data (), static_cast<DWORD> (upper.size ()));
		EXPECT_NE (GetFileAttributesW (upper.c_str ()), INVALID_FILE_ATTRIBUTES) << u8 (upper);

		// The name as a pattern finds itself, and at most the folder's "."
		// and ".." beside it ("?" and "*" match those too).
		WIN32_FIND_DATAW found;
		HANDLE search = FindFirstFileW (path.c_str (), &found);
		ASSERT_NE (search, INVALID_HANDLE_VALUE) << GetLastError ();
		std::vector<std::string> names;
		do
		{
			names.push_back (u8 (found.cFileName));
			if (names.back () != "." && names.back () != "..")
				EXPECT_EQ (found.nFileSizeLow, relative.size ());
		} while (FindNextFileW (search, &found));
		FindClose (search);
		std::erase (names, ".");
		std::erase (names, "..");
		EXPECT_EQ (names, std::vector<std::string> {fs::path (relative).filename ().string ()});

		// Moved to another such name, which the host then holds.
		std::string moved = folder + "moved: <" + fs::path (relative).filename ().string () + ">?";
		ASSERT_TRUE (MoveFileExW (path.c_str (), win (moved).c_str (), 0)) << GetLastError ();
		EXPECT_FALSE (fs::exists (host (relative)));
		std::ifstream in (host (moved), std::ios::binary);
		std::stringstream content;
		content << in.rdbuf ();
		EXPECT_EQ (content.str (), relative);
		EXPECT_TRUE (DeleteFileW (win (moved).c_str ())) << GetLastError ();
		EXPECT_FALSE (fs::exists (host (moved)));
	}
}

TEST_F (PosixNames, SuchANameIsMadeWrittenAndListedThroughWin32)
{
	const std::string name = "Mix | \"2\" <final>: why?*.wav";
	HANDLE file = CreateFileW (win (name).c_str (), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
	ASSERT_NE (file, INVALID_HANDLE_VALUE) << GetLastError ();
	DWORD written = 0;
	EXPECT_TRUE (WriteFile (file, "data", 4, &written, nullptr));
	CloseHandle (file);
	std::ifstream in (host (name), std::ios::binary);
	std::string content;
	std::getline (in, content);
	EXPECT_EQ (content, "data");

	put ("other.wav", "");
	// A listing shows the name as it is, in the order of names.
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (win ("*").c_str (), &found);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	std::vector<std::string> names;
	do
		names.push_back (u8 (found.cFileName));
	while (FindNextFileW (search, &found));
	FindClose (search);
	EXPECT_EQ (names, (std::vector<std::string> {".", "..", name, "other.wav"}));
}

TEST_F (PosixNames, WhatTheHostRefusesAndWhatAWindowsVolumeRefusesStayRefused)
{
	// A component the host cannot hold, on Z: and on a test drive.
	winposix::testing::TestDrive drive;
	drive.letter = u'R';
	drive.hostFolder = root;
	ASSERT_TRUE (winposix::testing::addDrive (drive));
	std::string tooLong (NAME_MAX + 1, 'n');
	for (const std::u16string& path : {win (tooLong), win (tooLong + "/a.wav"), u"R:\\" + winposix::utf8ToUtf16 (tooLong)})
	{
		SetLastError (0);
		EXPECT_EQ (GetFileAttributesW (path.c_str ()), INVALID_FILE_ATTRIBUTES) << u8 (path);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_NAME)) << u8 (path);
		SetLastError (0);
		EXPECT_EQ (CreateFileW (path.c_str (), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_NAME)) << u8 (path);
	}
	// NAME_MAX counts bytes: a name of that many bytes is a name.
	std::string longest (NAME_MAX - 2, 'n');
	longest += "\xC3\xA9";  // é, two bytes
	put (longest, "x");
	EXPECT_NE (GetFileAttributesW (win (longest).c_str ()), INVALID_FILE_ATTRIBUTES) << GetLastError ();

	// The same names on the test drive are Windows names.
	put ("a?b.wav", "x");
	for (const char16_t* path : {u"R:\\a?b.wav", u"R:\\a:b.wav", u"R:\\<>|.txt", u"R:\\x\"y", u"R:\\a\x01", u"R:\\a*\\b"})
	{
		SetLastError (0);
		EXPECT_EQ (GetFileAttributesW (path), INVALID_FILE_ATTRIBUTES) << u8 (path);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_NAME)) << u8 (path);
	}
	// Its search patterns still take wildcards in their last component.
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (u"R:\\a?b.*", &found);
	ASSERT_NE (search, INVALID_HANDLE_VALUE) << GetLastError ();
	EXPECT_EQ (u8 (found.cFileName), "a?b.wav");
	FindClose (search);
}

} // namespace posix_names_test
