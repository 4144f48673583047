// The phase stamps of the benchmark hook, written by the program as a real
// process into the file the environment names.

#include "programworld.h"

#include <string>

#include <sys/stat.h>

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

} // namespace phasestamps_test
