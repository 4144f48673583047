// A request file is claimed on this machine for the one program that uploads
// it, whatever folders each start of the program keeps its state in, and
// whatever the file system of those folders allows. The runs are real
// processes against the local HTTPS stand-in of the service.

#include "programworld.h"
#include "uploadtestfixture.h"

#include "requestclaim.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace requestclaims_test {

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";
const std::string kElsewhere = "is being uploaded by another Zelmorith Trackloft already.";

} // namespace

class ClaimedRun: public ProgramWorld
{
protected:
	// The request once the running program has sent its first track and
	// waits for the reply.
	pid_t startHeld ()
	{
		server.script ({"tracks hold"});
		pid_t running = start (windows (request), kAlert + "=Return");
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (sentFiles ().empty () && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		EXPECT_EQ (sentFiles ().size (), 1u) << "the upload did not begin";
		return running;
	}
};

// A second start whose folders are all its own (an audio program in a
// sandbox with a data folder, a home and a session of its own) given the
// request that the first one uploads: it is told so and sends nothing, and
// the track reaches the service once.
TEST_F (ClaimedRun, ASecondStartWithOtherDataFoldersLeavesTheRequestToTheFirst)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	pid_t running = startHeld ();
	std::string other = root + "/sandbox";
	for (const char* folder : {"/home/.config/Zelmorith", "/data", "/config", "/temp", "/runtime"})
		fs::create_directories (other + folder);
	fs::permissions (other + "/runtime", fs::perms::owner_all);
	fs::copy (root + "/home/.config/Zelmorith", other + "/home/.config/Zelmorith", fs::copy_options::recursive);
	fs::copy (root + "/home/.config/Zelmorith", other + "/config/Zelmorith", fs::copy_options::recursive);
	pid_t second = start (windows (request), kAlert + "=Return",
	                      {"HOME=" + other + "/home", "XDG_DATA_HOME=" + other + "/data",
	                       "XDG_CONFIG_HOME=" + other + "/config", "TMPDIR=" + other + "/temp",
	                       "XDG_RUNTIME_DIR=" + other + "/runtime"});
	EXPECT_NE (fileWith (textLog, kElsewhere).find (kElsewhere), std::string::npos) << shown ();
	EXPECT_GE (finish (second), 0);
	EXPECT_EQ (sentFiles ().size (), 1u) << "sent by the second start too";
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_FALSE (fs::exists (request));
}

// Another account's file under the name of a claims file in the program's
// folder (a data folder where others may write), writable by all and
// locked whole by its owner, stops no upload: the claims are not its.
TEST_F (ClaimedRun, AnotherAccountsLockedFileInTheProgramsFolderStopsNoUpload)
{
	if (geteuid () != 0)
		GTEST_SKIP () << "only root makes a file another account's";
	storeToken ();
	std::string local = root + "/home/.local/share/Zelmorith/Zelmorith Trackloft";
	fs::create_directories (local);
	std::string planted = local + "/Zelmorith Trackloft Claims";
	int held = open (planted.c_str (), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
	ASSERT_GE (held, 0);
	ASSERT_EQ (fchown (held, 4242, 4242), 0);
	ASSERT_EQ (fchmod (held, 0666), 0);
	struct flock whole {};
	whole.l_type = F_WRLCK;
	whole.l_whence = SEEK_SET;
	ASSERT_EQ (fcntl (held, F_OFD_SETLK, &whole), 0);
	asUser = true;
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
	EXPECT_FALSE (fs::exists (request));
	close (held);
}

class ClaimsInProcess: public UploadTest
{
};

// Where the file system of the program's folders refuses locks (a home on
// NFS without its lock service), a request is claimed all the same, and the
// claim holds against another claimant until it is given back.
TEST_F (ClaimsInProcess, AClaimHoldsWhereTheFileSystemRefusesLocks)
{
	std::string request = base + "/media/request.xml";
	std::ofstream (request) << "<AudioExportDescription version=\"1.0\"/>\n";
	FNPath* path = new FNPath (win (request).c_str (), FPath::kFile);
	winposix::testing::failFileLocks (ENOLCK);
	RequestClaims holder, other;
	RequestIdentity held;
	EXPECT_EQ (holder.claim (path, &held), RequestClaims::kClaimed);
	EXPECT_EQ (other.claim (path), RequestClaims::kClaimedElsewhere);
	holder.release (held);
	EXPECT_EQ (other.claim (path), RequestClaims::kClaimed) << "the claim went with its release";
	winposix::testing::failFileLocks (0);
	other.releaseAll ();
	path->release ();
}

} // namespace requestclaims_test
