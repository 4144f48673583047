/*
 * Checks which file attributes the Win32 file calls report and change on a Linux host. Each test
 * works in a temporary folder of its own, makes files partly through the standard library and
 * partly through the Win32 calls, and reads the result back with GetFileAttributesW. Paths go
 * through windowsPath on the way in, so host paths and Windows paths name the same files. The
 * tests follow hidden and system marks through renames and removal, then links, then encryption
 * and compression. Steps within a test build on each other, so their order matters.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <winioctl.h>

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
		// mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
		char pattern[] = "/tmp/winposix-marks-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override { std::filesystem::remove_all (root); }

	std::u16string win (const std::string& relative) { return winposix::windowsPath (root + "/" + relative); }
	DWORD marksOf (const std::string& relative)
	{
		// For a missing file GetFileAttributesW answers all bits set, which would show here as
		// both marks at once; the tests expect one mark or none, so that cannot pass unnoticed.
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
	// The folder is made again behind the Win32 layer's back, so a mark remembered by path alone
	// would turn up on it.
	std::filesystem::create_directory (root + "/folder");
	EXPECT_EQ (marksOf ("folder"), 0u) << "a new folder starts without marks";

	// A leading dot stays hidden whatever is set.
	std::ofstream (root + "/.dot") << "";
	// FILE_ATTRIBUTE_NORMAL took the hidden mark off the renamed file above, but here the name
	// itself hides the file.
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

	// Cleared first, so that a non-zero value afterwards must come from the call.
	SetLastError (0);
	EXPECT_EQ (GetFileAttributesW (win ("dangling").c_str ()), INVALID_FILE_ATTRIBUTES);
	EXPECT_NE (GetLastError (), 0u);
}

// A file is encrypted only as CreateFileW makes it, and compressed only through
// FSCTL_SET_COMPRESSION, which needs a handle that reads and writes its data;
// SetFileAttributesW neither gives nor takes either, and a file that replaces
// another (ReplaceFileW) takes the replaced one's and keeps its own.
TEST_F (Marks, EncryptionAndCompressionComeOnlyFromTheirOwnCalls)
{
	const DWORD both = FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_COMPRESSED;
	// CREATE_NEW fails when the name is taken, so each name can be made only once in the test.
	auto make = [&] (const std::string& name, DWORD attributes) {
		HANDLE file = CreateFileW (win (name).c_str (), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
		EXPECT_NE (file, INVALID_HANDLE_VALUE);
		CloseHandle (file);
	};
	// Answers 0 on success and the last error otherwise. The error is read before CloseHandle,
	// which might change it.
	auto compress = [&] (const std::string& name, DWORD access, USHORT format) {
		HANDLE file = CreateFileW (win (name).c_str (), access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
		DWORD returned = 0;
		SetLastError (0);
		BOOL done = DeviceIoControl (file, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr);
		DWORD error = done ? 0 : GetLastError ();
		CloseHandle (file);
		return error;
	};
	auto state = [&] (const std::string& name) { return GetFileAttributesW (win (name).c_str ()) & both; };

	make ("sealed", FILE_ATTRIBUTE_ENCRYPTED);
	make ("plain", FILE_ATTRIBUTE_NORMAL);
	EXPECT_EQ (state ("sealed"), DWORD (FILE_ATTRIBUTE_ENCRYPTED));
	EXPECT_EQ (state ("plain"), 0u);
	// The call reports success even though it leaves the encryption and compression bits as they
	// were.
	EXPECT_TRUE (SetFileAttributesW (win ("plain").c_str (), both | FILE_ATTRIBUTE_HIDDEN));
	EXPECT_TRUE (SetFileAttributesW (win ("sealed").c_str (), FILE_ATTRIBUTE_NORMAL));
	EXPECT_EQ (state ("plain"), 0u);
	EXPECT_EQ (state ("sealed"), DWORD (FILE_ATTRIBUTE_ENCRYPTED));

	// Refused for want of read access; the next call has both rights but passes a format that does
	// not exist. Neither may change the file.
	EXPECT_EQ (compress ("plain", GENERIC_WRITE, COMPRESSION_FORMAT_DEFAULT), DWORD (ERROR_ACCESS_DENIED));
	EXPECT_EQ (compress ("plain", GENERIC_READ | GENERIC_WRITE, 7), DWORD (ERROR_INVALID_PARAMETER));
	EXPECT_EQ (state ("plain"), 0u);
	EXPECT_EQ (compress ("plain", GENERIC_READ | GENERIC_WRITE, COMPRESSION_FORMAT_DEFAULT), 0u);
	EXPECT_EQ (state ("plain"), DWORD (FILE_ATTRIBUTE_COMPRESSED));
	EXPECT_EQ (compress ("plain", GENERIC_READ | GENERIC_WRITE, COMPRESSION_FORMAT_NONE), 0u);
	EXPECT_EQ (state ("plain"), 0u);

	EXPECT_EQ (compress ("sealed", GENERIC_READ | GENERIC_WRITE, COMPRESSION_FORMAT_LZNT1), 0u);
	make ("new", FILE_ATTRIBUTE_NORMAL);
	EXPECT_TRUE (ReplaceFileW (win ("sealed").c_str (), win ("new").c_str (), nullptr, 0, nullptr, nullptr));
	// The replaced file had both attributes and the new one neither, so both were taken over from
	// it.
	EXPECT_EQ (state ("sealed"), both);
	make ("newer", FILE_ATTRIBUTE_ENCRYPTED);
	EXPECT_TRUE (ReplaceFileW (win ("plain").c_str (), win ("newer").c_str (), nullptr, 0, nullptr, nullptr));
	// The other direction: the replaced file had neither, and the replacement keeps its own
	// encryption.
	EXPECT_EQ (state ("plain"), DWORD (FILE_ATTRIBUTE_ENCRYPTED));
}

} // namespace
