#include "../../winposix/src/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

struct Marks : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-marks-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override { std::filesystem::remove_all (root); }

	std::u16string win (const std::string& relative) { return winposix::windowsPath (root + "/" + relative); }
	DWORD marksOf (const std::string& relative)
	{
		return GetFileAttributesW (win (relative).c_str ()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
	}
};

TEST_F (Marks, HiddenAndSystemMarksFollowTheFileUntilItGoes)
{
	std::filesystem::create_directory (root + "/folder");
	std::ofstream (root + "/file") << "x";
	EXPECT_TRUE (SetFileAttributesW (win ("folder").c_str (), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
	EXPECT_TRUE (SetFileAttributesW (win ("file").c_str (), FILE_ATTRIBUTE_HIDDEN));
	EXPECT_EQ (marksOf ("folder"), DWORD (FILE_ATTRIBUTE_SYSTEM));
	EXPECT_EQ (marksOf ("file"), DWORD (FILE_ATTRIBUTE_HIDDEN));

	// The listing shows them, and a rename keeps them.
	WIN32_FIND_DATAW found;
	HANDLE search = FindFirstFileW (win ("fold*").c_str (), &found);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	EXPECT_NE (found.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM, 0u);
	FindClose (search);
	EXPECT_TRUE (MoveFileW (win ("file").c_str (), win ("renamed").c_str ()));
	EXPECT_EQ (marksOf ("renamed"), DWORD (FILE_ATTRIBUTE_HIDDEN));

	EXPECT_TRUE (SetFileAttributesW (win ("renamed").c_str (), FILE_ATTRIBUTE_NORMAL));
	EXPECT_EQ (marksOf ("renamed"), 0u);
	EXPECT_TRUE (RemoveDirectoryW (win ("folder").c_str ()));
	std::filesystem::create_directory (root + "/folder");
	EXPECT_EQ (marksOf ("folder"), 0u) << "a new folder starts without marks";

	// A leading dot stays hidden whatever is set.
	std::ofstream (root + "/.dot") << "";
	EXPECT_TRUE (SetFileAttributesW (win (".dot").c_str (), FILE_ATTRIBUTE_NORMAL));
	EXPECT_EQ (marksOf (".dot"), DWORD (FILE_ATTRIBUTE_HIDDEN));
}

// A link shows its target's attributes and the reparse flag; the link itself
// and a plain file are told apart, and a link that leads nowhere reads as
// missing, as its target does.
TEST_F (Marks, LinksShowTheirTargetWithTheReparseFlag)
{
	std::ofstream (root + "/plain") << "x";
	std::filesystem::create_symlink (root + "/plain", root + "/link");
	std::filesystem::create_symlink (root + "/gone", root + "/dangling");
	EXPECT_TRUE (SetFileAttributesW (win ("plain").c_str (), FILE_ATTRIBUTE_HIDDEN));

	DWORD plain = GetFileAttributesW (win ("plain").c_str ());
	DWORD link = GetFileAttributesW (win ("link").c_str ());
	EXPECT_EQ (plain & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
	           DWORD (FILE_ATTRIBUTE_ARCHIVE));
	EXPECT_EQ (link & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY),
	           DWORD (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT));
	EXPECT_EQ (link & FILE_ATTRIBUTE_HIDDEN, DWORD (FILE_ATTRIBUTE_HIDDEN)) << "the target's mark shows through";

	SetLastError (0);
	EXPECT_EQ (GetFileAttributesW (win ("dangling").c_str ()), INVALID_FILE_ATTRIBUTES);
	EXPECT_NE (GetLastError (), 0u);
}

} // namespace
