// What is the same upload, with the program as a real process against the
// local HTTPS stand-in of the service: exports that wait for one login, new
// audio under the same names, the same request in two files, and a track
// whose audio cannot be used.

#include "programworld.h"

#include <algorithm>
#include <sstream>

namespace sameupload_test {

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";
// Every alert and the list of texts at the end, answered.
const std::string kAnswers = kAlert + "=Return;" + kAlert + "=Return;" + kAlert + "=Return;" + kAlert + "=Return";

} // namespace

class SameUpload: public ProgramWorld
{
protected:
	// The login answers the browser left to the test, in the order asked.
	std::vector<std::string> keptRedirects ()
	{
		std::vector<std::string> redirects;
		std::istringstream lines (uploadtest::readWhole (browserLog));
		for (std::string line; std::getline (lines, line);)
			if (line.rfind ("redirect ", 0) == 0)
				redirects.push_back (line.substr (9));
		return redirects;
	}
	// The sizes of the audio parts the server got, in order.
	std::vector<long> sentSizes () const
	{
		std::vector<long> sizes;
		for (auto& part : server.parts ())
			if (part.name == "track[asset_data]")
				sizes.push_back (part.size);
		return sizes;
	}
};

// No token: the user exports song A (the connect page opens), then song B
// before the login is done (a second page opens). Whichever page is
// answered, both requests go after that one login, each once, and both
// files go; the other page's answer later sends nothing again.
TEST_F (SameUpload, ExportsWaitingForTheLoginAllGoAfterEitherPagesAnswer)
{
	for (size_t answered : {0u, 1u})
	{
		SCOPED_TRACE (answered == 0 ? "the first page" : "the second page");
		fs::remove_all (root + "/home");
		fs::create_directories (root + "/home");
		fs::remove (server.log);
		fs::remove (browserLog);
		fs::remove (textLog);
		fs::remove (boxLog);
		std::string a = root + "/media/a.xml";
		std::string b = root + "/media/b.xml";
		writeRequestTo (a, "<GuiMode>true</GuiMode>", track (makeAudio ("song a.wav", 100)));
		writeRequestTo (b, "<GuiMode>true</GuiMode>", track (makeAudio ("song b.wav", 200)));
		const std::vector<std::string> keep = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};

		EXPECT_EQ (run (windows (a), kAnswers, keep), 3) << shown ();
		ASSERT_NE (fileWith (browserLog, "redirect ").find ("redirect "), std::string::npos);
		EXPECT_EQ (run (windows (b), kAnswers, keep), 3) << shown ();
		EXPECT_TRUE (fs::exists (a)) << "an export waiting for the login was deleted";
		EXPECT_TRUE (fs::exists (b));
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (keptRedirects ().size () < 2 && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		std::vector<std::string> redirects = keptRedirects ();
		ASSERT_EQ (redirects.size (), 2u) << uploadtest::readWhole (browserLog);

		EXPECT_EQ (run (redirects[answered], kAnswers), 0) << shown ();
		std::vector<std::string> sent = sentFiles ();
		std::sort (sent.begin (), sent.end ());
		EXPECT_EQ (sent, (std::vector<std::string> {"song a.wav", "song b.wav"})) << shown ();
		EXPECT_FALSE (fs::exists (a)) << shown ();
		EXPECT_FALSE (fs::exists (b)) << shown ();

		// The other page's answer is taken too, and finds nothing to send.
		EXPECT_EQ (run (redirects[1 - answered], kAnswers), 0) << shown ();
		EXPECT_EQ (sentFiles ().size (), 2u) << shown ();
		EXPECT_EQ (shown ().find ("Error Code"), std::string::npos) << "a code without words: " << shown ();
	}
}

// No token: the user exports A, then B; the audio program then deletes, cuts
// short or locks one of the two request files before the login is done. The
// login's answer names that file and why in plain words (no error code), the
// other export goes, and the run ends with 2: a file could not be read.
TEST_F (SameUpload, AWaitingExportThatIsGoneIsNamedInWordsAndTheOtherGoes)
{
	struct Case
	{
		const char* name;
		bool first;          // A (the first in the memo), else B
		bool alone;          // A is the only export waiting
		const char* damage;  // "gone", "cut" or "locked"
		const char* why;
	} cases[] = {
	    {"A gone", true, false, "gone", "could not be found"},
	    {"A cut short", true, false, "cut", "is no request"},
	    {"B gone", false, false, "gone", "could not be found"},
	    {"B locked", false, false, "locked", "could not be read"},
	    {"A gone and alone", true, true, "gone", "could not be found"},
	};
	asUser = true;  // a locked file is locked for the program too
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		fs::remove_all (root + "/home");
		fs::create_directories (root + "/home");
		for (const std::string& log : {server.log, browserLog, textLog, boxLog})
			fs::remove (log);
		std::string a = root + "/media/a.xml";
		std::string b = root + "/media/b.xml";
		fs::remove (a);
		fs::remove (b);
		const std::vector<std::string> keep = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
		writeRequestTo (a, "<GuiMode>true</GuiMode>", track (makeAudio ("song a.wav", 100)));
		EXPECT_EQ (run (windows (a), kAnswers, keep), 3) << shown ();
		if (!c.alone)
		{
			writeRequestTo (b, "<GuiMode>true</GuiMode>", track (makeAudio ("song b.wav", 200)));
			EXPECT_EQ (run (windows (b), kAnswers, keep), 3) << shown ();
		}
		const std::string& damaged = c.first ? a : b;
		if (std::string (c.damage) == "gone")
			fs::remove (damaged);
		else if (std::string (c.damage) == "cut")
			fs::resize_file (damaged, fs::file_size (damaged) / 3);
		else
			fs::permissions (damaged, fs::perms::none);
		// Every page's browser is done: none writes into the next case's log.
		size_t pages = c.alone ? 1 : 2;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (keptRedirects ().size () < pages && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		std::vector<std::string> redirects = keptRedirects ();
		ASSERT_EQ (redirects.size (), pages) << uploadtest::readWhole (browserLog);

		EXPECT_EQ (run (redirects[0], kAnswers), 2) << shown ();
		std::vector<std::string> sent = sentFiles ();
		if (c.alone)
			EXPECT_TRUE (sent.empty ()) << shown ();
		else
			EXPECT_EQ (sent, std::vector<std::string> {c.first ? "song b.wav" : "song a.wav"}) << shown ();
		EXPECT_FALSE (fs::exists (c.first ? b : a)) << "the export that went was kept: " << shown ();
		EXPECT_NE (shown ().find (windows (damaged) + "\" could not be uploaded"), std::string::npos) << shown ();
		EXPECT_NE (shown ().find (c.why), std::string::npos) << shown ();
		EXPECT_EQ (shown ().find ("Error Code"), std::string::npos) << shown ();
		if (fs::exists (damaged))
			fs::permissions (damaged, fs::perms::owner_read | fs::perms::owner_write);
	}
	asUser = false;
}

// During the upload the user changes the mix and exports again: new audio
// under the same name, the same request text. The new audio reaches the
// server once, after the old, and the request file goes. So also for a track
// still queued when its audio changed: the version before goes with the new
// bytes, and the new version sends them no second time.
TEST_F (SameUpload, NewAudioUnderTheSameNamesDuringTheUploadGoesOnceMore)
{
	storeToken ();
	for (bool queued : {false, true})
	{
		SCOPED_TRACE (queued ? "a track still queued" : "the track on its way");
		fs::remove (server.log);
		fs::remove (server.control + ".release");
		std::string one = makeAudio ("one.wav", 100);
		std::string two = makeAudio ("two.wav", 200);
		std::string tracks = queued ? track (one) + track (two) : track (one);
		writeRequest ("<GuiMode>true</GuiMode>", tracks);
		std::string exported = uploadtest::readWhole (request);
		server.script ({"tracks hold"});

		pid_t running = start (windows (request), kAnswers);
		ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
		makeAudio (queued ? "two.wav" : "one.wav", 150);
		writeRequest ("<GuiMode>true</GuiMode>", tracks);
		ASSERT_EQ (uploadtest::readWhole (request), exported);
		EXPECT_EQ (run (windows (request)), 0);
		server.release ();
		int status = finish (running);

		EXPECT_EQ (sentSizes (), (std::vector<long> {100, 150})) << shown ();
		EXPECT_NE (shown ().find ("has changed since"), std::string::npos) << shown ();
		if (!queued)
		{
			EXPECT_EQ (status, 0) << shown ();
			EXPECT_FALSE (fs::exists (request));
		}
	}
}

// A track's audio is cut short after the export handed it over: while the
// export waits for the login (a process of its own), and while the track
// waits in the queue behind another. What the file holds now goes, but the
// version handed over never did: the request stays, the message names the
// file, and the status says not all went. Handed over again, nothing goes
// twice and the request goes.
TEST_F (SameUpload, AudioChangedAfterTheHandOverGoesButKeepsTheRequest)
{
	for (bool login : {true, false})
	{
		SCOPED_TRACE (login ? "waiting for the login" : "waiting in the queue");
		fs::remove_all (root + "/home");
		fs::create_directories (root + "/home");
		fs::remove (server.log);
		fs::remove (browserLog);
		fs::remove (textLog);
		fs::remove (boxLog);
		std::string two = root + "/media/two.wav";
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)) + track (makeAudio ("two.wav", 200)));
		if (login)
		{
			const std::vector<std::string> keep = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
			EXPECT_EQ (run (windows (request), kAnswers, keep), 3) << shown ();
			auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
			while (keptRedirects ().empty () && std::chrono::steady_clock::now () < until)
				std::this_thread::sleep_for (std::chrono::milliseconds (50));
			ASSERT_EQ (keptRedirects ().size (), 1u) << uploadtest::readWhole (browserLog);
			fs::resize_file (two, 50);
			EXPECT_EQ (run (keptRedirects ()[0], kAnswers), 1) << shown ();
		}
		else
		{
			storeToken ();
			server.script ({"tracks hold"});
			pid_t running = start (windows (request), kAnswers);
			ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
			fs::resize_file (two, 50);
			server.release ();
			EXPECT_EQ (finish (running), 1) << shown ();
		}
		EXPECT_EQ (sentSizes (), (std::vector<long> {100, 50})) << shown ();
		EXPECT_TRUE (fs::exists (request)) << "the version handed over did not go: " << shown ();
		EXPECT_NE (shown ().find ("two.wav\" changed after it was handed over"), std::string::npos) << shown ();

		EXPECT_EQ (run (windows (request), kAnswers), 0) << shown ();
		EXPECT_EQ (sentSizes ().size (), 2u) << shown ();
		EXPECT_FALSE (fs::exists (request)) << shown ();
	}
}

// Two files of the same bytes handed over together are one upload and go
// together; handed over again later, the second one sends nothing.
TEST_F (SameUpload, TwoFilesOfTheSameBytesAreOneUpload)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string copy = root + "/media/copy.xml";
	fs::copy_file (request, copy);
	server.script ({"tracks hold"});

	pid_t running = start (windows (request), kAnswers);
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (run (windows (copy)), 0);
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_FALSE (fs::exists (request));
	EXPECT_FALSE (fs::exists (copy)) << "the same request was left behind";

	// Handed over again later, nothing goes.
	run (windows (copy), kAnswers);
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
}

// A track whose audio file is missing (a drive not mounted) is named with
// why, and its request file stays; a good track beside it goes, and the
// status says not all went.
TEST_F (SameUpload, ATrackWhoseAudioIsMissingIsNamedAndKeepsTheRequest)
{
	struct Case
	{
		const char* name;
		bool goodTrack;
		int status;
		std::vector<std::string> sent;
	} cases[] = {{"the one track missing", false, 2, {}}, {"beside a good track", true, 1, {"good.wav"}}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		std::string missing = windows (root + "/media/unmounted/missing.wav");
		writeRequest ("<GuiMode>true</GuiMode>",
		              track (missing) + (c.goodTrack ? track (makeAudio ("good.wav", 100)) : ""));

		EXPECT_EQ (run (windows (request), kAnswers), c.status) << shown ();
		EXPECT_EQ (sentFiles (), c.sent) << shown ();
		EXPECT_TRUE (fs::exists (request)) << "the request was deleted though a track did not go";
		EXPECT_NE (shown ().find ("missing.wav"), std::string::npos) << shown ();
		EXPECT_NE (shown ().find ("could not be found"), std::string::npos) << shown ();
		EXPECT_EQ (shown ().find ("Error Code: 4"), std::string::npos) << shown ();
	}
}

} // namespace sameupload_test
