// The program's own state lies in the user's settings folder, whatever the
// temporary folder of a session; a request is known by its bytes and its
// file, read once through its claim. The program runs as a real process
// against the local HTTPS stand-in of the service.

#include "programworld.h"

#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

namespace ownstate_test {

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";

size_t count (const std::vector<std::string>& names, const std::string& name)
{
	return static_cast<size_t> (std::count (names.begin (), names.end (), name));
}

} // namespace

class OwnState: public ProgramWorld
{
protected:
	// The request once the running program has sent its first track.
	pid_t startHeld (const std::vector<std::string>& script, size_t posts = 1)
	{
		server.script (script);
		pid_t running = start (windows (request), kAlert + "=Return");
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (sentFiles ().size () < posts && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		EXPECT_EQ (sentFiles ().size (), posts) << "the upload did not begin";
		return running;
	}
	// Hands the request over with a second start and waits until the
	// running program opens it: it is in the middle of taking it then, and
	// the upload's end waits for that to be done.
	void handOver ()
	{
		int watch = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
		ASSERT_GE (watch, 0);
		ASSERT_GE (inotify_add_watch (watch, (root + "/media").c_str (), IN_OPEN), 0);
		EXPECT_EQ (run (windows (request)), 0) << "the second start hands over and ends";
		bool opened = false;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (!opened && std::chrono::steady_clock::now () < until)
		{
			pollfd ready {watch, POLLIN, 0};
			if (poll (&ready, 1, 100) <= 0)
				continue;
			alignas (inotify_event) char buffer[4096];
			ssize_t got = read (watch, buffer, sizeof buffer);
			for (ssize_t at = 0; at < got;)
			{
				auto* event = reinterpret_cast<inotify_event*> (buffer + at);
				opened = opened || (event->len > 0 && std::string (event->name) == "request.xml");
				at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
			}
		}
		close (watch);
		EXPECT_TRUE (opened) << "the running program did not take the request";
	}
	void clearServer ()
	{
		fs::remove (server.log);
		fs::remove (server.control + ".release");
	}
	// Writes the request's text as a new file renamed over it, as an audio
	// program saves, or over the old one in place.
	void rewrite (const std::string& text, bool inPlace)
	{
		std::string target = inPlace ? request : request + ".new";
		int file = open (target.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		ASSERT_GE (file, 0);
		ASSERT_EQ (write (file, text.data (), text.size ()), static_cast<ssize_t> (text.size ()));
		close (file);
		if (!inPlace)
			fs::rename (target, request);
	}
	std::string requestText (const std::string& tracks)
	{
		writeRequest ("<GuiMode>true</GuiMode>", tracks);
		return uploadtest::readWhole (request);
	}
};

// Where the stand-in once kept its locks, in the temporary folder, another
// user may have made the folder first, or the temporary folder may not be
// there at all: neither stops an upload.
TEST_F (OwnState, AnotherUsersFolderOrAMissingTemporaryFolderBlocksNoUpload)
{
	struct Case
	{
		const char* name;
		std::string temporary;
		bool othersFolder;
	} cases[] = {
	    {"another user's folder under the old name", root + "/temp", true},
	    {"a temporary folder that is not there", root + "/nowhere", false},
	};
	if (geteuid () != 0)
		GTEST_SKIP () << "a folder of another user is made as root";
	storeToken ();
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		if (c.othersFolder)
		{
			std::string taken = c.temporary + "/winposix-" + std::to_string (geteuid ()) + "-locks";
			fs::create_directories (taken);
			ASSERT_EQ (chmod (taken.c_str (), 0700), 0);
			ASSERT_EQ (chown (taken.c_str (), 4242, 4242), 0);
		}
		std::string audio = std::string (c.othersFolder ? "taken" : "missing") + ".wav";
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio (audio, 100)));
		EXPECT_EQ (run (windows (request), kAlert + "=Return", {"TMPDIR=" + c.temporary}), 0) << shown ();
		EXPECT_EQ (count (sentFiles (), audio), 1u) << shown ();
		EXPECT_FALSE (fs::exists (request));
	}
}

// The stand-in's own folder in the user's data folder made by another user,
// read-only, or a file in its place: the program's locks are its claims
// file's own, and the upload goes.
TEST_F (OwnState, AForeignOrReadOnlyDataFolderOfTheStandInBlocksNoUpload)
{
	std::string own = root + "/home/.local/share/winposix";
	struct Case
	{
		const char* name;
		bool needsRoot;
		std::function<bool ()> make;
	} cases[] = {
	    {"another user's", true,
	     [&] { return fs::create_directories (own) && chown (own.c_str (), 4242, 4242) == 0 && chmod (own.c_str (), 0700) == 0; }},
	    {"read-only", false, [&] { return fs::create_directories (own) && chmod (own.c_str (), 0500) == 0; }},
	    {"a file", false, [&] {
		     fs::create_directories (root + "/home/.local/share");
		     return (std::ofstream (own) << "").good ();
	     }},
	};
	storeToken ();
	asUser = true;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		if (c.needsRoot && geteuid () != 0)
			continue;  // only root makes a folder another user's
		ASSERT_TRUE (c.make ());
		clearServer ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
		EXPECT_FALSE (fs::exists (request));
		if (fs::is_directory (own))
			chmod (own.c_str (), 0700);
		fs::remove_all (own);
	}
}

// The program's folders read-only (a read-only home, a share): the claim
// cannot be made, nothing goes up, the request stays, and the message names
// the folder and says what to do, in the alert and on the standard error.
// A file an earlier run left there still opens, but the folder would take
// no new one, nor the state written after an upload: the run is refused all
// the same.
TEST_F (OwnState, ReadOnlyFoldersOfItsOwnAreNamedWithWhatToDo)
{
	storeToken ();
	std::string settings = root + "/home/.config/Zelmorith/Zelmorith Trackloft";
	std::string local = root + "/home/.local/share/Zelmorith/Zelmorith Trackloft";
	std::string claims = local + "/Zelmorith Trackloft Claims";
	fs::create_directories (local);
	asUser = true;
	errorLog = root + "/stderr.log";
	const std::string told = "Zelmorith Trackloft cannot write in its own folder \"" + windows (local) +
	                         "\". Please make sure that the folder belongs to you and is not read-only";
	for (bool earlierClaims : {false, true})
	{
		SCOPED_TRACE (earlierClaims ? "a claims file of an earlier run" : "no claims file yet");
		fs::remove (claims);
		if (earlierClaims)
			ASSERT_TRUE ((std::ofstream (claims) << "").good ());
		fs::remove (errorLog);
		clearServer ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		for (const std::string& folder : {settings, local})
			ASSERT_EQ (chmod (folder.c_str (), 0500), 0);
		int status = run (windows (request), kAlert + "=Return");
		for (const std::string& folder : {settings, local})
			chmod (folder.c_str (), 0700);
		EXPECT_NE (status, 0);
		EXPECT_TRUE (sentFiles ().empty ());
		EXPECT_TRUE (fs::exists (request)) << "the request is kept for another try";
		EXPECT_NE (shown ().find ("cannot write in its own folder"), std::string::npos) << shown ();
		std::string error = uploadtest::readWhole (errorLog);
		EXPECT_NE (error.find (told), std::string::npos) << error;
		EXPECT_EQ (error.find ("could not be locked against"), std::string::npos) << error;
	}
}

// The program's own folder deleted while a request uploads (a cleaner, the
// user): a second session of the user given the same request meets the
// claim all the same, and the request goes up once.
TEST_F (OwnState, TheProgramsFolderDeletedDuringAnUploadLetsNoSecondSessionSendItAgain)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string local = root + "/home/.local/share/Zelmorith/Zelmorith Trackloft";
	pid_t running = startHeld ({"tracks hold"});
	ASSERT_TRUE (fs::exists (local)) << "no folder of the program's own in the local data";
	fs::remove_all (local);
	std::string other = root + "/other session";
	fs::create_directories (other + "/temp");
	fs::create_directories (other + "/runtime");
	fs::permissions (other + "/runtime", fs::perms::owner_all);
	pid_t second = start (windows (request), kAlert + "=Return",
	                      {"TMPDIR=" + other + "/temp", "XDG_RUNTIME_DIR=" + other + "/runtime"});
	const std::string refused = "is being uploaded by another Zelmorith Trackloft already.";
	EXPECT_NE (fileWith (textLog, refused).find (refused), std::string::npos) << shown ();
	EXPECT_GE (finish (second), 0);
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_FALSE (fs::exists (request));
}

// Two sessions of the user (a sandboxed audio program, a service with a
// private temporary folder) each with a temporary and runtime folder of its
// own: the request one of them uploads is refused by the other, and goes up
// once.
TEST_F (OwnState, TwoSessionsWithTheirOwnTemporaryFoldersUploadARequestOnce)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	pid_t running = startHeld ({"tracks hold"});
	std::string other = root + "/other session";
	fs::create_directories (other + "/temp");
	fs::create_directories (other + "/runtime");
	fs::permissions (other + "/runtime", fs::perms::owner_all);
	pid_t second = start (windows (request), kAlert + "=Return",
	                      {"TMPDIR=" + other + "/temp", "XDG_RUNTIME_DIR=" + other + "/runtime"});
	const std::string refused = "is being uploaded by another Zelmorith Trackloft already.";
	EXPECT_NE (fileWith (textLog, refused).find (refused), std::string::npos) << shown ();
	EXPECT_GE (finish (second), 0);
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_FALSE (fs::exists (request));
}

// The audio program exports the same request again while its tracks go (a
// double click on Export) and hands it over: the bytes in hand are in hand.
// Each track goes once, and the end says why the second hand-over sent
// nothing.
TEST_F (OwnState, TheSameBytesHandedOverDuringTheirUploadSendEachTrackOnce)
{
	storeToken ();
	for (bool inPlace : {false, true})
	{
		SCOPED_TRACE (inPlace ? "written in place" : "renamed over it");
		clearServer ();
		fs::remove (textLog);
		fs::remove (boxLog);
		std::string text = requestText (track (makeAudio ("first.wav", 100)) + track (makeAudio ("second.wav", 100)));
		pid_t running = startHeld ({"tracks ok", "tracks hold"}, 2);
		rewrite (text, inPlace);
		handOver ();
		server.release ();
		EXPECT_EQ (finish (running), 0) << shown ();
		EXPECT_NE (shown ().find ("was handed over again with the same request"), std::string::npos) << shown ();
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"first.wav", "second.wav"}));
		EXPECT_FALSE (fs::exists (request)) << "the request went up\n" << shown ();
	}
}

// Rewritten in place at the same size, with the time stamp set back to what
// it was (a file system that keeps times coarsely), the request is another
// one: handed over, its track goes; not handed over, its file is kept, as no
// one has read it.
TEST_F (OwnState, ASameSizeRewriteWithTheTimeSetBackIsANewRequest)
{
	storeToken ();
	for (bool handedOver : {true, false})
	{
		SCOPED_TRACE (handedOver ? "handed over" : "not handed over");
		clearServer ();
		requestText (track (makeAudio ("one.wav", 100)));
		std::string second = requestText (track (makeAudio ("two.wav", 100)));
		requestText (track (makeAudio ("one.wav", 100)));
		ASSERT_EQ (second.size (), uploadtest::readWhole (request).size ());
		struct stat before {};
		ASSERT_EQ (stat (request.c_str (), &before), 0);
		pid_t running = startHeld ({"tracks hold"});
		rewrite (second, true);
		timespec times[2] = {before.st_atim, before.st_mtim};
		ASSERT_EQ (utimensat (AT_FDCWD, request.c_str (), times, 0), 0);
		if (handedOver)
			handOver ();
		server.release ();
		EXPECT_EQ (finish (running), 0) << shown ();
		if (handedOver)
		{
			EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"})) << shown ();
			EXPECT_FALSE (fs::exists (request));
		}
		else
		{
			EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
			EXPECT_EQ (uploadtest::readWhole (request), second) << "a request no one read was deleted";
		}
	}
}

// A FIFO put under the request's name while the request uploads (after its
// claim read it) is never opened in a way that waits: the run ends, the
// FIFO is left.
TEST_F (OwnState, AFifoPutInPlaceAfterTheClaimLetsTheRunEnd)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	pid_t running = startHeld ({"tracks hold"});
	std::string fifo = root + "/media/fifo";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	fs::rename (fifo, request);
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	struct stat left {};
	EXPECT_TRUE (stat (request.c_str (), &left) == 0 && S_ISFIFO (left.st_mode));
}

// The folders the program makes for its own state (the maker's and the
// settings folder) are the user's alone, as the profile's are on Windows.
TEST_F (OwnState, TheFoldersOfItsOwnStateAreTheUsersAlone)
{
	std::string maker = root + "/home/.config/Zelmorith";
	fs::remove_all (maker);
	EXPECT_EQ (run ("", kAlert + "=Return"), 2);
	for (const std::string& folder : {maker, maker + "/Zelmorith Trackloft"})
	{
		struct stat info {};
		ASSERT_EQ (stat (folder.c_str (), &info), 0) << folder;
		EXPECT_EQ (info.st_mode & 0777, 0700u) << folder;
	}
}

} // namespace ownstate_test
