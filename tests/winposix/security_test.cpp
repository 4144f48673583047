/*
 * Checks how file security and file failures look through the Windows calls. The fixture gives
 * each test a temporary folder, and createWith makes a file from a descriptor text and answers the
 * permission bits the host system then shows. The other tests cover the user named by the process
 * token, descriptor texts that must be refused, and failures switched on through the testing
 * hooks. Those hooks and the umask outlive a single call, so they have to be put back before the
 * next test.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <sddl.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace security_test {

namespace {

struct SecurityFiles : ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		// A writable array, because mkdtemp puts the final name in place of the X characters.
		char pattern[] = "/tmp/winposix-security-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		// -1 lifts the write limit and 0 the refusal to create files. Done here as well as in the
		// tests, because a failed ASSERT leaves a test early and would hand the fault on to the
		// next one.
		winposix::testing::failFileWritesAfter (-1);
		winposix::testing::failFileCreation (0);
		std::filesystem::remove_all (root);
	}

	// The same file in two forms: the path that the Windows calls take, and below it the one for
	// the host's own calls, used to check the outcome from outside.
	std::u16string win (const std::string& name) { return winposix::windowsPath (root + "/" + name); }
	std::string host (const std::string& name) { return root + "/" + name; }

	// The permission bits of a file CreateFileW makes with the descriptor text
	// (null: no security attributes); -1 when the file was not made.
	int createWith (const std::string& name, const char16_t* sddl)
	{
		// Stays null when no text is given; LocalFree accepts that, so one path serves both cases.
		PSECURITY_DESCRIPTOR descriptor = nullptr;
		if (sddl && !ConvertStringSecurityDescriptorToSecurityDescriptorW (reinterpret_cast<LPCWSTR> (sddl),
		                                                                    SDDL_REVISION_1, &descriptor, nullptr))
			return -1;
		SECURITY_ATTRIBUTES attributes {sizeof (SECURITY_ATTRIBUTES), descriptor, FALSE};
		// CREATE_ALWAYS also opens a file that exists, so for a name already in use the answer
		// shows the old permissions, not those of the descriptor.
		HANDLE file = CreateFileW (reinterpret_cast<LPCWSTR> (win (name).c_str ()), GENERIC_WRITE, 0,
		                           sddl ? &attributes : nullptr, CREATE_ALWAYS, 0, nullptr);
		// Released only after CreateFileW, which reads the descriptor through the attributes.
		LocalFree (descriptor);
		if (file == INVALID_HANDLE_VALUE)
			return -1;
		CloseHandle (file);
		struct stat info {};
		if (stat (host (name).c_str (), &info) != 0)
			return -1;
		return static_cast<int> (info.st_mode & 0777);
	}
};

TEST_F (SecurityFiles, NewFilesTakeThePermissionsOfTheAccessList)
{
	// The umask belongs to the whole process and decides the default: 0666 without the bits of 022
	// is 0644. It is fixed here so the result does not depend on who runs the test, and put back
	// at the end.
	mode_t mask = umask (022);
	struct Case
	{
		const char16_t* sddl;
		// Read, write and execute count 4, 2 and 1. Full access for the owner and read for
		// everyone gives 7, 4, 4; all rights less a denied execute gives 7 - 1, so 0600. Entries
		// for the system account add no bits.
		int mode;
	} cases[] = {
		{u"D:P(A;;FA;;;OW)", 0700},
		{u"D:P(A;;FRFW;;;OW)", 0600},
		{u"D:P(A;;0x120089;;;OW)(A;;FA;;;SY)", 0400},  // FILE_GENERIC_READ
		{u"O:BAD:P(A;;FA;;;OW)(A;;FR;;;WD)", 0744},
		{u"D:(A;;GA;;;OW)(D;;FX;;;OW)", 0600},            // a denial wins over a grant
		{u"D:P", 0000},                                     // an empty list allows nobody
		{u"D:NO_ACCESS_CONTROL", 0644},                     // no control: the default
		{u"O:OWG:BA", 0644},                                // no access list: the default
	};
	int n = 0;
	for (const Case& c : cases)
	{
		// A new name for each case, since an existing file would keep the permissions of the case
		// before.
		std::string name = "f" + std::to_string (n++);
		EXPECT_EQ (createWith (name, c.sddl), c.mode) << name;
	}
	EXPECT_EQ (createWith ("plain", nullptr), 0644);
	umask (mask);
}

// The token names the process's user; an entry for that SID grants the file's
// owner, one for another user's SID grants nothing.
TEST_F (SecurityFiles, TheTokensUserIsTheOwnerOfTheFilesItMakes)
{
	HANDLE token = nullptr;
	ASSERT_TRUE (OpenProcessToken (GetCurrentProcess (), TOKEN_QUERY, &token));
	DWORD size = 0;
	// Called without a buffer first: it fails, but leaves the size needed, by which the block is
	// then made.
	EXPECT_FALSE (GetTokenInformation (token, TokenUser, nullptr, 0, &size));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	std::vector<BYTE> block (size);
	ASSERT_TRUE (GetTokenInformation (token, TokenUser, block.data (), size, &size));
	EXPECT_TRUE (CloseHandle (token));
	LPWSTR text = nullptr;
	// The SID lies inside the block, which therefore has to live until the text is made.
	ASSERT_TRUE (ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (block.data ())->User.Sid, &text));
	std::u16string user (reinterpret_cast<const char16_t*> (text));
	LocalFree (text);
	std::string uid = std::to_string (getuid ());
	// The user's number is the last part of the SID: uid 1000 gives S-1-5-21-0-0-0-1000.
	EXPECT_EQ (user, u"S-1-5-21-0-0-0-" + std::u16string (uid.begin (), uid.end ()));

	mode_t mask = umask (022);
	std::u16string own = u"D:P(A;;FA;;;SY)(A;;FA;;;" + user + u")";
	EXPECT_EQ (createWith ("own", own.c_str ()), 0700);
	// One more digit makes it another user's SID, 10009 in place of 1000, so no entry applies to
	// the owner and no bit is set.
	std::u16string other = u"D:P(A;;FA;;;SY)(A;;FA;;;" + user + u"9)";
	EXPECT_EQ (createWith ("other", other.c_str ()), 0000);
	umask (mask);

	HANDLE none = nullptr;
	EXPECT_FALSE (OpenProcessToken (reinterpret_cast<HANDLE> (0x1234), TOKEN_QUERY, &none));
	// The first byte is the revision, which is 1 in a valid SID, so the 2 makes this one invalid.
	BYTE notASid[8] = {2, 1};
	EXPECT_FALSE (ConvertSidToStringSidW (notASid, &text));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_SID));
}

TEST_F (SecurityFiles, AnExistingFileKeepsItsPermissions)
{
	std::ofstream (host ("kept")) << "x";
	// chmod is not subject to the umask, so the starting point is exactly 0644. The descriptor
	// used next would give a new file 0700.
	chmod (host ("kept").c_str (), 0644);
	EXPECT_EQ (createWith ("kept", u"D:P(A;;FA;;;OW)"), 0644);
}

TEST_F (SecurityFiles, UnreadableDescriptorTextsAreRefused)
{
	const char16_t* bad[] = {
		u"D:P(A;;FA;;OW)",      // five fields
		u"D:P(A;;FA;;;XX)",     // unknown trustee
		u"D:P(A;;QQ;;;OW)",     // unknown right
		u"D:P(Z;;FA;;;OW)",     // unknown entry type
		u"D:P(A;;FA;;;OW",      // unclosed entry
		u"Q:P",                 // unknown part
		u"D:X(A;;FA;;;OW)",     // unknown list flag
	};
	for (const char16_t* text : bad)
	{
		// Starts as something other than null, so the check below proves that the failed call
		// cleared it.
		PSECURITY_DESCRIPTOR descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR> (1);
		// Reset so that the error read afterwards comes from this call and not from the text
		// before.
		SetLastError (0);
		EXPECT_FALSE (ConvertStringSecurityDescriptorToSecurityDescriptorW (reinterpret_cast<LPCWSTR> (text),
		                                                                     SDDL_REVISION_1, &descriptor, nullptr));
		EXPECT_EQ (descriptor, nullptr);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
	}
	PSECURITY_DESCRIPTOR descriptor = nullptr;
	// "D:P" itself is a valid text, so the refusal can only come from the revision 2.
	EXPECT_FALSE (ConvertStringSecurityDescriptorToSecurityDescriptorW (reinterpret_cast<LPCWSTR> (u"D:P"), 2,
	                                                                     &descriptor, nullptr));
}

TEST_F (SecurityFiles, AFullDiskWritesWhatFitsAndFails)
{
	HANDLE file = CreateFileW (reinterpret_cast<LPCWSTR> (win ("full").c_str ()), GENERIC_WRITE, 0, nullptr,
	                           CREATE_ALWAYS, 0, nullptr);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	// Five bytes may still be written. "abc" takes three, so of "defg" only "de" fits: the call
	// fails but reports the two bytes that reached the file.
	winposix::testing::failFileWritesAfter (5);
	DWORD written = 0;
	EXPECT_TRUE (WriteFile (file, "abc", 3, &written, nullptr));
	EXPECT_EQ (written, 3u);
	EXPECT_FALSE (WriteFile (file, "defg", 4, &written, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_DISK_FULL));
	EXPECT_EQ (written, 2u);
	EXPECT_FALSE (WriteFile (file, "h", 1, &written, nullptr));
	EXPECT_EQ (written, 0u);
	winposix::testing::failFileWritesAfter (-1);
	// The same handle works again once the limit is lifted, going on right after the last byte
	// that fitted.
	EXPECT_TRUE (WriteFile (file, "i", 1, &written, nullptr));
	CloseHandle (file);
	std::ifstream in (host ("full"));
	// "abc", "de" and "i" are left; "fg" and "h" did not get in.
	EXPECT_EQ (std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ()), "abcdei");
}

TEST_F (SecurityFiles, RefusedCreationLeavesExistingFilesOpenable)
{
	std::ofstream (host ("old")) << "old";
	// The code given here is the one that the refused CreateFileW reports.
	winposix::testing::failFileCreation (ERROR_ACCESS_DENIED);
	EXPECT_EQ (CreateFileW (reinterpret_cast<LPCWSTR> (win ("new").c_str ()), GENERIC_WRITE, 0, nullptr,
	                        CREATE_ALWAYS, 0, nullptr),
	           INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	EXPECT_FALSE (std::filesystem::exists (host ("new")));
	// The same call with the same flags succeeds for "old", because the refusal concerns only
	// files that would have to be made.
	HANDLE old = CreateFileW (reinterpret_cast<LPCWSTR> (win ("old").c_str ()), GENERIC_WRITE, 0, nullptr,
	                          CREATE_ALWAYS, 0, nullptr);
	ASSERT_NE (old, INVALID_HANDLE_VALUE);
	CloseHandle (old);
	winposix::testing::failFileCreation (0);
}

} // namespace

} // namespace security_test
