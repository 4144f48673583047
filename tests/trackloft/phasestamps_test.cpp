// The phase stamps of the benchmark hook, written by the program as a real
// process into the file the environment names.

#include "programworld.h"

#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace phasestamps_test {

// The file may be named anywhere: what the program makes there is its
// user's alone, whatever the session's umask lets others have.
TEST_F (ProgramWorld, ThePhaseFileIsMadeForItsUserAlone)
{
	std::string stamps = root + "/phases.txt";
	mode_t before = umask (022);
	// Without an argument the program says that it cannot be started
	// directly, and ends.
	int exitCode = run ("", "Zelmorith Trackloft=Return", {"TRACKLOFT_PHASES=" + stamps});
	umask (before);
	EXPECT_EQ (exitCode, 2);
	struct stat info {};
	ASSERT_EQ (stat (stamps.c_str (), &info), 0) << "no phase file";
	EXPECT_EQ (info.st_mode & 0777, 0600u);
	std::string text = uploadtest::readWhole (stamps);
	EXPECT_EQ (text.rfind ("WinMain\t", 0), 0u) << text;
	EXPECT_NE (text.find ("\nWinMain returns\t"), std::string::npos) << text;
}

// A link planted under the name leads nowhere the program writes: the file
// it leads to keeps its text, and a file the program finds there is replaced
// whole, never emptied in place.
TEST_F (ProgramWorld, ThePhaseFileFollowsNoPlantedLinkAndReplacesAnOldFileWhole)
{
	std::string victim = root + "/victim.txt";
	std::string linked = root + "/linked-phases.txt";
	std::ofstream (victim, std::ios::binary) << "keep me";
	ASSERT_EQ (symlink (victim.c_str (), linked.c_str ()), 0);
	EXPECT_EQ (run ("", "Zelmorith Trackloft=Return", {"TRACKLOFT_PHASES=" + linked}), 2);
	EXPECT_EQ (uploadtest::readWhole (victim), "keep me");
	struct stat info {};
	ASSERT_EQ (lstat (linked.c_str (), &info), 0);
	EXPECT_TRUE (S_ISLNK (info.st_mode));

	std::string stamps = root + "/old-phases.txt";
	std::ofstream (stamps, std::ios::binary) << "an older run's stamps";
	ASSERT_EQ (chmod (stamps.c_str (), 0644), 0);
	struct stat before {};
	ASSERT_EQ (stat (stamps.c_str (), &before), 0);
	EXPECT_EQ (run ("", "Zelmorith Trackloft=Return", {"TRACKLOFT_PHASES=" + stamps}), 2);
	struct stat after {};
	ASSERT_EQ (stat (stamps.c_str (), &after), 0);
	EXPECT_NE (after.st_ino, before.st_ino) << "a new file took the name";
	EXPECT_EQ (after.st_mode & 0777, 0600u);
	EXPECT_EQ (uploadtest::readWhole (stamps).rfind ("WinMain\t", 0), 0u);
}

} // namespace phasestamps_test
