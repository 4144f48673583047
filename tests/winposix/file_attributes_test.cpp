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

} // namespace
