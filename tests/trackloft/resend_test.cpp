// A request that a run kept part way, handed over again as the host
// application does: the program as a real process against the local HTTPS
// stand-in of the service. What went up is not sent again; a new export goes
// whole; the end message names what went and what did not.

#include "outbox.h"
#include "programworld.h"

#include <functional>

namespace resend_test {

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";
const std::string kUploaded = "These files were uploaded to SoundCloud:";
const std::string kNotUploaded = "These files were not uploaded:";
const std::string kNotNoted = "could not note which files were uploaded";
const std::string kMayHaveGone = "may have gone up already: see your SoundCloud page.";

} // namespace

class Resend: public ProgramWorld
{
protected:
	std::string settings () const { return root + "/home/.config/Zelmorith/Zelmorith Trackloft"; }
	std::string noteFile () const { return settings () + "/Zelmorith Trackloft Outbox.xml"; }

	// Three tracks; the title of the first may differ between exports.
	void writeThreeTracks (const std::string& firstTitle = "")
	{
		writeRequest ("<GuiMode>true</GuiMode>", track (windows (root + "/media/one.wav"), firstTitle) +
		                                             track (windows (root + "/media/two.wav")) +
		                                             track (windows (root + "/media/three.wav")));
	}
	void makeThreeAudioFiles ()
	{
		makeAudio ("one.wav", 100);
		makeAudio ("two.wav", 200);
		makeAudio ("three.wav", 300);
	}
	// The first track goes; the service's answer to the second is a portal's
	// page, so the run ends with its message (OK) and keeps the request file.
	int runEndingPartWay ()
	{
		server.script ({"tracks ok", "tracks xhtml"});
		return run (windows (request), kAlert + "=Return");
	}
	void clearLogs ()
	{
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
	}
	// What the end message says from its list of files on.
	std::string fileList () const
	{
		std::string texts = shown ();
		size_t at = texts.find (kUploaded);
		return at == std::string::npos ? "" : texts.substr (at);
	}
};

// The run ends part way as a service that stops answering ends it (the end
// message) and as one whose reply trickles (the run's texts at its end): the
// message names what went and what did not, and the host's retry sends only
// what did not go. Once that is through, the same export handed over again
// sends only the audio that is new.
TEST_F (Resend, ARetryAfterAPartWayRunSendsOnlyWhatDidNotGo)
{
	struct Case
	{
		const char* failure;  // the service's answer to the second track
		std::vector<std::string> environment;
		// Told in the box of rows, where what did not go comes first.
		bool rows;
	} cases[] = {
	    {"tracks xhtml", {}, false},
	    {"tracks trickle", {"TRACKLOFT_TIME_LIMIT=2"}, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.failure);
		clearLogs ();
		storeToken ();
		makeThreeAudioFiles ();
		writeThreeTracks ();
		std::string exported = uploadtest::readWhole (request);

		server.script ({"tracks ok", c.failure});
		EXPECT_EQ (run (windows (request), kAlert + "=Return", c.environment), 1) << shown ();
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
		ASSERT_TRUE (fs::exists (request)) << shown ();
		EXPECT_EQ (uploadtest::readWhole (request), exported) << "the request file is the host's: never rewritten";
		const std::string named = c.rows ? kNotUploaded + "\ntwo.wav\nthree.wav\n" + kUploaded + "\none.wav\n"
		                                 : kUploaded + "\none.wav\n" + kNotUploaded + "\ntwo.wav\nthree.wav\n";
		EXPECT_NE (shown ().find (named), std::string::npos) << shown ();
		EXPECT_EQ (shown ().find (kNotNoted), std::string::npos) << shown ();

		// The host hands the kept request over again: the track whose answer
		// did not come goes again, named.
		clearLogs ();
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"two.wav", "three.wav"})) << shown ();
		EXPECT_NE (shown ().find ("two.wav\" " + kMayHaveGone), std::string::npos) << shown ();
		EXPECT_EQ (shown ().find ("three.wav\" " + kMayHaveGone), std::string::npos) << shown ();
		EXPECT_FALSE (fs::exists (request));
		EXPECT_EQ (shown ().find (kUploaded), std::string::npos) << "a run that sends all has no list: " << shown ();

		// Sent whole, its file went but its note stays: the same export
		// written again sends none of the same audio a second time, and a
		// new mix of one track sends that one alone.
		clearLogs ();
		writeThreeTracks ();
		ASSERT_EQ (uploadtest::readWhole (request), exported);
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
		EXPECT_TRUE (sentFiles ().empty ()) << shown ();
		EXPECT_NE (shown ().find (kUploaded), std::string::npos) << shown ();
		EXPECT_FALSE (fs::exists (request));
		clearLogs ();
		writeThreeTracks ();
		makeAudio ("two.wav", 250);
		EXPECT_EQ (run (windows (request)), 0) << shown ();
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"two.wav"}) << shown ();
		EXPECT_FALSE (fs::exists (request));
		fs::remove_all (settings ());
	}
}

// An export of more tracks than the message names ends part way: the list
// of what did not go is cut short, and the request file that keeps the
// tracks it leaves out is named ahead of the lists.
TEST_F (Resend, AListCutShortNamesTheRequestFileThatKeepsTheRest)
{
	storeToken ();
	std::string tracks;
	for (int i = 1; i <= 25; i++)
		tracks += track (makeAudio ("song" + std::to_string (i) + ".wav", 100 + i));
	writeRequest ("<GuiMode>true</GuiMode>", tracks);
	EXPECT_EQ (runEndingPartWay (), 1) << shown ();
	ASSERT_TRUE (fs::exists (request));
	std::string texts = shown ();
	const std::string kept = "The tracks not uploaded stay in the request file \"" + windows (request) + "\".\n";
	EXPECT_NE (texts.find (kept + kUploaded + "\nsong1.wav\n" + kNotUploaded + "\nsong2.wav\n"), std::string::npos)
	    << texts;
	EXPECT_NE (texts.find ("\nsong21.wav\n... and 4 more.\n"), std::string::npos) << texts;
}

// A run the service stops answering after it refused a track ends as a
// cancelled one: the box names the tracks that stay first, then the refusal.
TEST_F (Resend, ARunThatEndsUnansweredNamesItsKeptTracksBeforeItsErrors)
{
	storeToken ();
	makeThreeAudioFiles ();
	writeThreeTracks ();
	server.script ({"tracks errors", "tracks ok", "tracks trickle"});
	EXPECT_EQ (run (windows (request), kAlert + "=Return", {"TRACKLOFT_TIME_LIMIT=2"}), 1) << shown ();
	ASSERT_TRUE (fs::exists (request));
	std::string texts = shown ();
	size_t kept = texts.find (kNotUploaded + "\none.wav\nthree.wav\n" + kUploaded + "\ntwo.wav\n");
	size_t refused = texts.find ("Title is too long");
	ASSERT_NE (kept, std::string::npos) << texts;
	ASSERT_NE (refused, std::string::npos) << texts;
	EXPECT_LT (kept, refused) << texts;
}

// What the note knows is the request file's bytes and each sent track's audio
// file as it was: a new export under the same name goes whole, and so does a
// track whose audio file was exported anew.
TEST_F (Resend, ANewExportUnderTheSameNameGoesWhole)
{
	struct Case
	{
		const char* change;
		std::function<void ()> between;
	} cases[] = {
	    {"the request written anew with another title", [this] { writeThreeTracks ("One, mastered"); }},
	    {"the first audio file exported anew", [this] { makeAudio ("one.wav", 150); }},
	    {"the first audio file rewritten at its size",
	     [this] {
		     std::string one = root + "/media/one.wav";
		     auto written = fs::last_write_time (one);
		     std::ofstream (one, std::ios::binary) << std::string (100, '\x22');
		     fs::last_write_time (one, written + std::chrono::seconds (2));
	     }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.change);
		clearLogs ();
		storeToken ();
		makeThreeAudioFiles ();
		writeThreeTracks ();
		EXPECT_EQ (runEndingPartWay (), 1) << shown ();
		ASSERT_TRUE (fs::exists (request));

		c.between ();
		clearLogs ();
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav", "three.wav"})) << shown ();
		EXPECT_FALSE (fs::exists (request));
	}
}

// The note is read back from the settings folder, where anything may lie. A
// file that is no note, or one larger than any note (even one that names
// this very request), is not trusted: the retry sends the request whole, and
// nothing is lost. A note that cannot be written (a folder in its place, as
// a settings folder that cannot be written to) leaves the uploads as they
// were, and the message says that the next try sends them again.
TEST_F (Resend, ANoteThatIsNoNoteIsIgnoredAndNothingIsLost)
{
	struct Case
	{
		const char* note;
		std::function<void ()> before;  // the first run
		std::function<void ()> after;   // the first run, before the retry
		std::vector<std::string> resent;
		bool toldNotNoted;
	};
	auto garbage = [this] {
		std::string bytes;
		for (int i = 0; i < 70000; i++)
			bytes += static_cast<char> ((i * 131 + 7) % 256);
		std::ofstream (noteFile (), std::ios::binary) << bytes;
	};
	const Case cases[] = {
	    {"garbage", nullptr, garbage, {"one.wav", "two.wav", "three.wav"}, false},
	    // Never replaced unseen: no track is noted over it, and the run says so.
	    {"garbage before the run", garbage, nullptr, {"one.wav", "two.wav", "three.wav"}, true},
	    {"cut off",
	     nullptr,
	     [this] {
		     std::string note = uploadtest::readWhole (noteFile ());
		     std::ofstream (noteFile (), std::ios::binary) << note.substr (0, note.size () / 2);
	     },
	     {"one.wav", "two.wav", "three.wav"},
	     false},
	    {"larger than any note",
	     nullptr,
	     [this] {
		     std::string note = uploadtest::readWhole (noteFile ());
		     size_t end = note.rfind ("</");
		     ASSERT_NE (end, std::string::npos) << note;
		     note.insert (end, "<!--" + std::string (Outbox::kMaxFileBytes, ' ') + "-->\n");
		     std::ofstream (noteFile (), std::ios::binary) << note;
	     },
	     {"one.wav", "two.wav", "three.wav"},
	     false},
	    // Folders where the note and the safe save's copy of it would go.
	    {"folders in its place",
	     [this] {
		     fs::create_directories (noteFile () + "/inside");
		     fs::create_directories (settings () + "/Zelmorith Trackloft Outbox_old.xml/inside");
	     },
	     nullptr,
	     {"one.wav", "two.wav", "three.wav"},
	     true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.note);
		clearLogs ();
		fs::remove_all (noteFile ());
		fs::remove_all (settings () + "/Zelmorith Trackloft Outbox_old.xml");
		storeToken ();
		makeThreeAudioFiles ();
		writeThreeTracks ();
		if (c.before)
			c.before ();
		EXPECT_EQ (runEndingPartWay (), 1) << shown ();
		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
		ASSERT_TRUE (fs::exists (request));
		EXPECT_NE (fileList ().find ("one.wav"), std::string::npos) << shown ();
		EXPECT_EQ (shown ().find (kNotNoted) != std::string::npos, c.toldNotNoted) << shown ();
		if (c.after)
			c.after ();

		clearLogs ();
		// The notes that say so are answered.
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0) << shown ();
		EXPECT_EQ (sentFiles (), c.resent) << shown ();
		// What went before is not known: the user is told, not left to find out.
		if (c.after)
			EXPECT_NE (shown ().find ("could not be read: tracks of this request that went up before"), std::string::npos)
			    << shown ();
		EXPECT_FALSE (fs::exists (request));
	}
	fs::remove_all (noteFile ());
	fs::remove_all (settings () + "/Zelmorith Trackloft Outbox_old.xml");
}

} // namespace resend_test
