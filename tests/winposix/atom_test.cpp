/*
 * Checks the global atom calls against a store that lives as a file in a runtime folder. The
 * fixture makes a temporary folder and points the library at it before the test body, which then
 * works through the Win32 calls alone and judges them by return value, last error and the names
 * read back. Since atoms outlive the call that made them, the reference count each test builds up
 * decides how many deletes it takes to remove a name.
 */
#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// Each test has a runtime folder of its own, and so a store of its own.
class GlobalAtoms : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-atoms-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		base_ = pattern;
		winposix::testing::useRuntimeFolder (base_.c_str ());
	}

	void TearDown () override
	{
		// The library lets go of the folder before it is deleted, so it is not left pointing at a
		// path that is gone.
		winposix::testing::useRuntimeFolder (nullptr);
		std::filesystem::remove_all (base_);
	}

	std::u16string nameOf (ATOM atom)
	{
		// Room for the longest name, 255 characters, and its terminator; a failed call counts 0
		// and gives an empty string.
		char16_t buffer[520] = {};
		UINT count = GlobalGetAtomNameW (atom, buffer, 520);
		return std::u16string (buffer, count);
	}

	std::string base_;
};

TEST_F (GlobalAtoms, AddingCountsReferencesAndMatchesNamesWithoutCase)
{
	ATOM atom = GlobalAddAtomW (u"Request Ü.xml");
	// Atoms made from strings start at 0xC000; lower numbers are integer atoms.
	ASSERT_GE (atom, 0xC000);
	// This add makes the count two, while finding adds nothing, so exactly two deletes follow.
	EXPECT_EQ (GlobalAddAtomW (u"REQUEST ü.XML"), atom);
	EXPECT_EQ (GlobalFindAtomW (u"request ü.xml"), atom);
	EXPECT_EQ (nameOf (atom), u"Request Ü.xml") << "the name as first added";
	ATOM other = GlobalAddAtomW (u"Other");
	EXPECT_NE (other, atom);

	EXPECT_EQ (GlobalDeleteAtom (atom), 0);
	EXPECT_EQ (GlobalFindAtomW (u"Request Ü.xml"), atom) << "one reference is left";
	EXPECT_EQ (GlobalDeleteAtom (atom), 0);
	SetLastError (0);
	EXPECT_EQ (GlobalFindAtomW (u"Request Ü.xml"), 0);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_NOT_FOUND));
	char16_t buffer[8] = {u'x'};
	EXPECT_EQ (GlobalGetAtomNameW (atom, buffer, 8), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_HANDLE));
	EXPECT_EQ (GlobalDeleteAtom (atom), atom) << "an unknown atom is answered back";
	EXPECT_EQ (nameOf (other), u"Other");
}

TEST_F (GlobalAtoms, NamesHaveOneTo255Characters)
{
	std::u16string longest (255, u'a');
	// A different last character shows a name that lost its end.
	longest[254] = u'z';
	ATOM atom = GlobalAddAtomW (longest.c_str ());
	ASSERT_NE (atom, 0);
	EXPECT_EQ (nameOf (atom), longest) << "read back whole into 520 characters";

	std::u16string tooLong (256, u'a');
	const char16_t* refused[] = {tooLong.c_str (), u"", nullptr};
	for (const char16_t* name : refused)
	{
		SetLastError (0);
		EXPECT_EQ (GlobalAddAtomW (name), 0);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
		EXPECT_EQ (GlobalFindAtomW (name), 0);
	}
}

TEST_F (GlobalAtoms, NameIsCutToTheBuffer)
{
	ATOM atom = GlobalAddAtomW (u"Z:\\tmp\\a.xml");
	char16_t buffer[4] = {u'?', u'?', u'?', u'?'};
	// Four places hold three characters and the terminator, which the result leaves out.
	EXPECT_EQ (GlobalGetAtomNameW (atom, buffer, 4), 3u);
	EXPECT_EQ (std::u16string (buffer), u"Z:\\");
	EXPECT_EQ (GlobalGetAtomNameW (atom, buffer, 0), 0u);
	EXPECT_EQ (GlobalGetAtomNameW (0, buffer, 4), 0u);
}

TEST_F (GlobalAtoms, StoreIsOwnerOnlyAndSurvivesAnotherStoreInBetween)
{
	ATOM atom = GlobalAddAtomW (u"kept");
	struct stat st;
	ASSERT_EQ (stat ((base_ + "/winposix/atoms").c_str (), &st), 0);
	EXPECT_EQ (st.st_mode & 0777, 0600u);
	ASSERT_EQ (stat ((base_ + "/winposix").c_str (), &st), 0);
	EXPECT_EQ (st.st_mode & 0777, 0700u);

	char pattern[] = "/tmp/winposix-atoms-XXXXXX";
	ASSERT_NE (mkdtemp (pattern), nullptr);
	winposix::testing::useRuntimeFolder (pattern);
	EXPECT_EQ (GlobalFindAtomW (u"kept"), 0) << "another folder, another store";
	// Back to the first folder, where the name must still have the same number.
	winposix::testing::useRuntimeFolder (base_.c_str ());
	std::filesystem::remove_all (pattern);
	EXPECT_EQ (GlobalFindAtomW (u"kept"), atom);
}

TEST_F (GlobalAtoms, ThreadsAddingAndDeletingAtOnceLoseNoReference)
{
	constexpr int threads = 8, rounds = 25;
	std::vector<std::thread> workers;
	for (int t = 0; t < threads; t++)
		workers.emplace_back ([t] {
			std::u16string own = u"own " + std::u16string (1, static_cast<char16_t> (u'A' + t));
			for (int i = 0; i < rounds; i++)
			{
				GlobalAddAtomW (u"shared");
				ATOM mine = GlobalAddAtomW (own.c_str ());
				// Takes the thread's own count back to zero, so entries come and go while the
				// shared one grows.
				GlobalDeleteAtom (mine);
			}
		});
	for (std::thread& w : workers)
		w.join ();

	ATOM shared = GlobalFindAtomW (u"shared");
	ASSERT_NE (shared, 0);
	// Eight threads of 25 rounds leave 200 references; starting at 1 deletes 199 of them.
	for (int i = 1; i < threads * rounds; i++)
		ASSERT_EQ (GlobalDeleteAtom (shared), 0) << "reference " << i;
	EXPECT_EQ (GlobalFindAtomW (u"shared"), shared) << "one reference left";
	EXPECT_EQ (GlobalDeleteAtom (shared), 0);
	EXPECT_EQ (GlobalFindAtomW (u"shared"), 0);
	EXPECT_EQ (GlobalFindAtomW (u"own A"), 0);
}

} // namespace
