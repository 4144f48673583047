// The upload program as a real process against the local HTTPS stand-in of
// the service: uploads, replies, errors, the retry and the cancel, with its
// windows answered through the stand-in's scripted keys.

#include "programworld.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace endtoend_test {

namespace {

namespace fs = std::filesystem;

// Alert boxes carry the program's title; the progress dialog its own.
const std::string kAlert = "Zelmorith Trackloft";
const std::string kProgress = "Uploading audio file(s) to soundcloud.com...";

const char* const kCancelQuestion = "Do you want to cancel the upload?";
const char* const kRetryQuestion = "Some files could not be uploaded. Do you want to retry?";

struct Part
{
	std::string name;
	std::string value;  // the file name for file parts
	long size = -1;     // file parts only
	bool operator== (const Part& other) const
	{
		return name == other.name && value == other.value && size == other.size;
	}
};

std::ostream& operator<< (std::ostream& out, const Part& part)
{
	out << part.name << "=" << part.value;
	if (part.size >= 0)
		out << " (" << part.size << " bytes)";
	return out;
}

// The parts of every POST, by its request number, in the order received.
std::map<int, std::vector<Part>> postedForms (const uploadtest::SoundCloudServer& server)
{
	std::map<int, std::vector<Part>> forms;
	for (auto& part : server.parts ())
		forms[part.request].push_back (
		    part.size >= 0 ? Part {part.name, part.filename, part.size} : Part {part.name, part.value, -1});
	return forms;
}

size_t occurrences (const std::string& text, const std::string& piece)
{
	size_t count = 0;
	for (size_t at = 0; (at = text.find (piece, at)) != std::string::npos; at += piece.size ())
		count++;
	return count;
}

} // namespace

class EndToEnd: public ProgramWorld
{
protected:
	// A logout handed over to the running program; true once it was taken.
	bool loggedOut ()
	{
		if (run ("zlmr://meridel/logout") != 0)
			return false;
		std::string tokens = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (uploadtest::readWhole (tokens).find ("dDBrL2Vu") != std::string::npos &&
		       std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		return uploadtest::readWhole (tokens).find ("dDBrL2Vu") == std::string::npos;
	}
	// The login answer the browser kept (SCRIPTED_BROWSER_KEEP_REDIRECT), or
	// empty when it never came.
	std::string keptRedirect ()
	{
		std::string pages = fileWith (browserLog, "redirect ");
		size_t at = pages.find ("redirect ");
		return at == std::string::npos ? std::string () : pages.substr (at + 9, pages.find ('\n', at) - at - 9);
	}
};

TEST_F (EndToEnd, WithAStoredTokenEveryTrackIsUploadedWithItsExactParts)
{
	struct Case
	{
		bool guiMode;
		bool editPage;
	} cases[] = {{false, true}, {true, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.guiMode ? "GuiMode" : "no GuiMode");
		fs::remove (server.log);
		fs::remove (browserLog);
		storeToken ();
		std::string night = makeAudio ("night drive.wav", 5000);
		std::string second = makeAudio ("second take.wav", 12);
		fs::copy_file (uploadtest::fixturesFolder () + "/images/rgba_2x2.png", root + "/media/cover.png",
		               fs::copy_options::overwrite_existing);
		writeRequest (std::string ("<GuiMode>") + (c.guiMode ? "true" : "false") +
		                  "</GuiMode><Commentable>false</Commentable><Downloadable>true</Downloadable>",
		              "  <Track><Path>" + night +
		                  "</Path><MediaTrackTitle>Night Drive</MediaTrackTitle>"
		                  "<UrlArtwork>" +
		                  windows (root + "/media/cover.png") +
		                  "</UrlArtwork><MusicalTempo>120</MusicalTempo><MediaGenre>Ambient</MediaGenre>"
		                  "<MediaKeywords><Keyword>night</Keyword><Keyword>b c</Keyword></MediaKeywords>"
		                  "<ReleaseYear>2012</ReleaseYear><ReleaseMonth>3</ReleaseMonth><ReleaseDay>7</ReleaseDay>"
		                  "<Sharing>public</Sharing></Track>\n" +
		                  track (second));

		EXPECT_EQ (run (windows (request)), 0) << shown ();

		auto forms = postedForms (server);
		ASSERT_EQ (forms.size (), 2u) << shown ();
		auto first = forms.begin ();
		long artwork = static_cast<long> (fs::file_size (root + "/media/cover.png"));
		EXPECT_EQ (first->second, (std::vector<Part> {{"track[asset_data]", "night drive.wav", 5000},
		                                              {"oauth_token", kToken},
		                                              {"track[artwork_data]", "cover.png", artwork},
		                                              {"track[title]", "Night Drive"},
		                                              {"track[bpm]", "120.0"},
		                                              {"track[genre]", "Ambient"},
		                                              {"track[release_year]", "2012.0"},
		                                              {"track[release_month]", "3.0"},
		                                              {"track[release_day]", "7.0"},
		                                              {"track[license]", "all-rights-reserved"},
		                                              {"track[sharing]", "public"},
		                                              {"track[commentable]", "false"},
		                                              {"track[streamable]", "true"},
		                                              {"track[downloadable]", "true"},
		                                              {"track[tag_list]", "\"night\" \"b c\" "}}));
		EXPECT_EQ (std::next (first)->second, (std::vector<Part> {{"track[asset_data]", "second take.wav", 12},
		                                                          {"oauth_token", kToken},
		                                                          {"track[title]", "second take"},
		                                                          {"track[license]", "all-rights-reserved"},
		                                                          {"track[sharing]", "private"},
		                                                          {"track[commentable]", "false"},
		                                                          {"track[streamable]", "true"},
		                                                          {"track[downloadable]", "true"}}));

		// The token check and both tracks on one connection.
		std::set<std::string> connections;
		for (auto& record : server.records ())
			if (record["kind"] == "request")
				connections.insert (record["peer"]);
		EXPECT_EQ (connections.size (), 1u) << shown ();

		// The first track's edit page, once per process; none in GuiMode.
		std::vector<std::string> pages;
		if (c.editPage)
			pages.push_back ("https://" + server.hostAndPort () + "/tester/track-" + std::to_string (first->first) +
			                 "/edit");
		EXPECT_EQ (openedPages (), pages);
		EXPECT_FALSE (fs::exists (request));
	}
}

// One track, answered as the server's mode says; what the run shows and
// whether the request file stays.
TEST_F (EndToEnd, EachReplyEndsTheRunAsItShould)
{
	struct Case
	{
		const char* mode;
		std::string keys;
		std::vector<std::string> shownTexts;
		bool kept;
		int status;  // the exit status: 0 when the track went up
	} cases[] = {
	    // A reply written in several pieces is read whole.
	    {"split", "", {}, false, 0},
	    // A broken transfer is libcurl's "got nothing" (52): its end message
	    // quits before any retry, so the failed track stays in the file.
	    {"drop", kAlert + "=Return", {"Internal program error.", "Error Code: 1052"}, true, 1},
	    // An empty 500 counts as failed, not uploaded: the track is named, then
	    // the retry question, declined; the track did not go, so its request
	    // stays.
	    {"500", kAlert + "=Return;" + kAlert + "=Escape",
	     {"The file \"" + windows (root + "/media/one.wav") + "\" could not be uploaded to SoundCloud.", kRetryQuestion},
	     true, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.mode);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		server.script ({std::string ("tracks ") + c.mode});

		EXPECT_EQ (run (windows (request), c.keys), c.status) << shown ();
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
		for (const std::string& text : c.shownTexts)
			EXPECT_NE (shown ().find (text), std::string::npos) << text << "\n" << shown ();
		EXPECT_EQ (shown ().find (kRetryQuestion) != std::string::npos,
		           std::find (c.shownTexts.begin (), c.shownTexts.end (), kRetryQuestion) != c.shownTexts.end ())
		    << shown ();
		EXPECT_EQ (fs::exists (request), c.kept);
	}
}

// The first of two tracks gets an "errors" reply: its texts are shown, then
// the retry question; Yes sends the failed track again and only that one.
TEST_F (EndToEnd, AnErrorsReplyShowsItsTextsAndYesResendsOnlyTheFailedTrack)
{
	struct Case
	{
		const char* answer;  // to the retry question
		std::vector<std::string> sent;
	} cases[] = {
	    {"Return", {"refused.wav", "taken.wav", "refused.wav"}},
	    {"Escape", {"refused.wav", "taken.wav"}},  // 0 means No
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.answer);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>",
		              track (makeAudio ("refused.wav", 100)) + track (makeAudio ("taken.wav", 200)));
		server.script ({"tracks errors"});

		// The errors come first, then the question.
		// Not 0 when the failed track was not sent again.
		EXPECT_EQ (run (windows (request), kAlert + "=Return;" + kAlert + "=" + c.answer + ";" + kAlert + "=Return"),
		           c.sent.size () == 3 ? 0 : 1)
		    << shown ();
		EXPECT_EQ (sentFiles (), c.sent);
		std::string texts = shown ();
		size_t errors = texts.find ("Title is too long");
		size_t question = texts.find (kRetryQuestion);
		EXPECT_NE (errors, std::string::npos) << texts;
		EXPECT_NE (texts.find ("Asset data is invalid"), std::string::npos) << texts;
		EXPECT_NE (question, std::string::npos) << texts;
		EXPECT_LT (errors, question) << texts;
		EXPECT_EQ (occurrences (texts, kRetryQuestion), 1u) << texts;
		// A track the retry was declined for did not go: its request stays.
		EXPECT_EQ (fs::exists (request), c.sent.size () != 3) << "kept unless every track went";
	}
}

// Escape on the progress dialog during the second of three tracks asks the
// cancel question; Yes stops without the retry question although the first
// track failed, No lets the run go on.
TEST_F (EndToEnd, CancelOnTheProgressDialogStopsOrGoesOnByTheAnswer)
{
	struct Case
	{
		const char* answer;  // to the cancel question
		std::vector<std::string> sent;
		bool retryAsked;
		bool kept;  // the request file, after the run
	} cases[] = {
	    // The cancel keeps the file: the second and third tracks were not sent.
	    {"Return", {"one.wav", "two.wav"}, false, true},
	    // The retry declined: the first track did not go, so the file stays.
	    {"Tab,Return", {"one.wav", "two.wav", "three.wav"}, true, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.answer);
		fs::remove (server.log);
		fs::remove (server.control + ".release");
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)) + track (makeAudio ("two.wav", 100)) +
		                                             track (makeAudio ("three.wav", 100)));
		server.script ({"tracks errors", "tracks hold"});

		// The progress dialog opens once per run, with the token check; the
		// first run's dialog is the one to close, once the second track is
		// held (a time would find the check or the first track on a busy
		// machine). The later alerts: the cancel question, the errors, the
		// retry question (declined).
		std::string escape = root + "/escape";
		fs::remove (escape);
		pid_t child = start (windows (request), kProgress + "=Escape@" + escape + ";" + kAlert + "=" + c.answer +
		                                            ";" + kAlert + "=Return;" + kAlert + "=Escape;" + kAlert + "=Escape");
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (occurrences (uploadtest::readWhole (server.log), "\"/tracks\"") < 2 &&
		       std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		std::ofstream (escape) << "go\n";
		fileWith (textLog, kCancelQuestion);
		server.release ();
		// Either way a track did not go up.
		EXPECT_EQ (finish (child), 1) << shown ();

		std::string texts = shown ();
		EXPECT_NE (texts.find (kCancelQuestion), std::string::npos) << texts;
		EXPECT_EQ (sentFiles (), c.sent);
		EXPECT_EQ (texts.find (kRetryQuestion) != std::string::npos, c.retryAsked) << texts;
		// Why the first track failed is shown either way.
		EXPECT_NE (texts.find ("Title is too long"), std::string::npos) << texts;
		EXPECT_EQ (fs::exists (request), c.kept);
	}
}

// A track whose file another writer lengthens while it goes fails with its
// reason, and its request file stays when the retry is declined: the track
// is still to go once the file is whole.
TEST_F (EndToEnd, AFileThatChangesWhileItGoesKeepsTheRequest)
{
	storeToken ();
	const size_t kSize = 16 << 20;  // larger than the sockets' buffers
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("growing.wav", kSize)));
	server.script ({"tracks resize " + std::to_string (kSize + 65536) + " " + root + "/media/growing.wav"});

	// The errors, then the retry question, declined; then the notes, which
	// name what was not uploaded.
	EXPECT_EQ (run (windows (request), kAlert + "=Return;" + kAlert + "=Escape;" + kAlert + "=Return"), 1) << shown ();
	std::string texts = shown ();
	EXPECT_NE (texts.find ("growing.wav\" changed while it was being uploaded."), std::string::npos) << texts;
	EXPECT_NE (texts.find ("These files were not uploaded:\ngrowing.wav"), std::string::npos) << texts;
	EXPECT_NE (texts.find (kRetryQuestion), std::string::npos) << texts;
	EXPECT_TRUE (sentFiles ().empty ());
	EXPECT_TRUE (fs::exists (request));
}

// A reply that never ends is cut off at its limit: the track fails with the
// communication error (the upload) or the run ends with it (the token
// check), and the program ends either way.
TEST_F (EndToEnd, AnEndlessReplyIsCutOffAndTheProgramEnds)
{
	const std::string kServerError = "Error communicating with SoundCloud server.";
	struct Case
	{
		const char* script;
		std::string keys;
		std::vector<std::string> sent;
		bool retryAsked;
		bool kept;
	} cases[] = {
	    // The errors, then the retry question, declined: the track stays.
	    {"tracks endless", kAlert + "=Return;" + kAlert + "=Escape", {"one.wav"}, true, true},
	    // The end message: nothing is sent, the request waits for another try.
	    {"me endless", kAlert + "=Return", {}, false, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.script);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		server.script ({c.script});

		EXPECT_EQ (run (windows (request), c.keys), 1) << shown ();
		std::string texts = shown ();
		EXPECT_EQ (sentFiles (), c.sent);
		EXPECT_NE (texts.find (kServerError), std::string::npos) << texts;
		EXPECT_EQ (texts.find (kRetryQuestion) != std::string::npos, c.retryAsked) << texts;
		EXPECT_EQ (texts.find ("Internal program error"), std::string::npos) << texts;
		EXPECT_EQ (fs::exists (request), c.kept);
	}
}

// A service that stops answering: a token check that gets no answer or an
// outage page, an upload whose body is no longer read (its file larger than
// the socket buffers) or whose reply trickles, also one that begins before
// the body is in. Past the time limits (made short here) the program says
// so, keeps the request file and ends by itself. So it does when a network
// (a hotel's, a company's) answers in the service's place with a page of its
// own: well-formed XML, but neither the user the token check asks for nor
// the track with its id an upload makes.
TEST_F (EndToEnd, AServiceThatStopsAnsweringEndsTheRunAndKeepsTheRequest)
{
	const std::string kServerError = "Error communicating with SoundCloud server.";
	const std::string kUnreachable = "SoundCloud cannot be reached now.";
	const std::string tokens = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
	struct Case
	{
		const char* script;
		size_t size;  // of the first track's audio file
		std::vector<std::string> shownTexts;
		size_t posts;
	} cases[] = {
	    // The end message; nothing is sent.
	    {"me silent", 100, {kServerError}, 0},
	    // An outage of the service is no refused token: no login is asked for.
	    {"me 503", 100, {kUnreachable}, 0},
	    // The track's errors; the next track is not tried.
	    {"tracks stall", 16 << 20, {kServerError}, 1},
	    // A reply that comes a byte at a time never ends in time: the same.
	    {"tracks trickle", 100, {kServerError}, 1},
	    // Also when it comes before the body is in, which then stops going.
	    {"tracks early", 16 << 20, {kServerError}, 1},
	    // A portal's page for the token check: no login, nothing sent.
	    {"me xhtml", 100, {kUnreachable}, 0},
	    // A portal's page, or a track without its id, for the upload: the
	    // track is not counted as sent; the next one is not tried.
	    {"tracks xhtml", 100, {kUnreachable}, 1},
	    {"tracks noid", 100, {kUnreachable}, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.script);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		fs::remove (browserLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("big.wav", c.size)) + track (makeAudio ("next.wav", 100)));
		server.script ({c.script});

		EXPECT_EQ (run (windows (request), kAlert + "=Return", {"TRACKLOFT_TIME_LIMIT=2"}), 1) << shown ();
		std::string texts = shown ();
		for (const std::string& text : c.shownTexts)
			EXPECT_NE (texts.find (text), std::string::npos) << text << "\n" << texts;
		EXPECT_EQ (texts.find ("Internal program error"), std::string::npos) << texts;
		EXPECT_EQ (texts.find (kRetryQuestion), std::string::npos) << texts;
		auto requests = server.requests ();
		EXPECT_EQ (static_cast<size_t> (std::count (requests.begin (), requests.end (), "POST /tracks")), c.posts);
		EXPECT_TRUE (fs::exists (request));
		EXPECT_NE (uploadtest::readWhole (tokens).find ("dDBrL2Vu"), std::string::npos) << "the token is kept";
		EXPECT_TRUE (openedPages ().empty ()) << "no login page, no edit page";
		fs::remove (root + "/media/big.wav");
	}
}

// A second start hands over an argument of any length while the first
// instance is in the middle of a slow upload: a logout address of more than
// 300 characters is taken (the stored token goes), and the upload is not cut
// short by it.
TEST_F (EndToEnd, ASecondStartHandsOverAnArgumentOfAnyLength)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string logout = "zlmr://meridel/logout?session=" + std::string (300, 'x');
	server.script ({"tracks hold"});

	pid_t running = start (windows (request));
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (run (logout), 0) << "the second start hands over and ends";
	std::string tokens = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
	while (uploadtest::readWhole (tokens).find ("dDBrL2Vu") != std::string::npos && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	EXPECT_EQ (uploadtest::readWhole (tokens).find ("dDBrL2Vu"), std::string::npos) << "the logout was taken";
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
	EXPECT_FALSE (fs::exists (request)) << "the upload got through";
}

// A logout handed over while a track is on its way stops the run after it:
// the track not begun stays in its request file, and the end names it.
TEST_F (EndToEnd, ALogoutDuringARunNamesTheTrackItKeeps)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)) + track (makeAudio ("two.wav", 200)));
	server.script ({"tracks hold"});

	pid_t running = start (windows (request), kAlert + "=Return");
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (run ("zlmr://meridel/logout"), 0) << "the second start hands over and ends";
	std::string tokens = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
	while (uploadtest::readWhole (tokens).find ("dDBrL2Vu") != std::string::npos && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	ASSERT_EQ (uploadtest::readWhole (tokens).find ("dDBrL2Vu"), std::string::npos) << "the logout was taken";
	server.release ();
	EXPECT_EQ (finish (running), 1) << shown ();

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
	EXPECT_TRUE (fs::exists (request)) << "two.wav did not go";
	EXPECT_NE (shown ().find ("These files were not uploaded:\ntwo.wav\n"), std::string::npos) << shown ();
}

// A request file that cannot be read reaches the program in the middle of an
// upload: an alert names it, and the upload goes on to its end.
TEST_F (EndToEnd, ABadRequestFileDuringAnUploadIsNamedAndTheUploadGoesOn)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string bad = root + "/media/bad.xml";
	std::ofstream (bad) << "<Other/>";
	server.script ({"tracks hold"});

	pid_t running = start (windows (request), kAlert + "=Return");
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (run (windows (bad)), 0) << "the second start hands over and ends";
	const std::string named = "bad.xml\" could not be uploaded to SoundCloud.";
	ASSERT_NE (fileWith (textLog, named).find (named), std::string::npos) << shown ();
	server.release ();
	// Its own track went; the file handed over, which it could not take, is
	// told in its alert, not in the run's status.
	EXPECT_EQ (finish (running), 0) << shown ();

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	// What it is, in words: no fault of the program.
	EXPECT_NE (shown ().find (named + "\nThe file is no request of a Zelmorith application"), std::string::npos)
	    << shown ();
	EXPECT_EQ (shown ().find ("Internal program error"), std::string::npos) << shown ();
	EXPECT_FALSE (fs::exists (request)) << "the upload got through";
	EXPECT_TRUE (fs::exists (bad));
}

// A second start hands its request over while the first track's errors are
// on screen: the request is not taken then, and when the retry is declined
// the program ends naming the file that was not uploaded, which stays.
TEST_F (EndToEnd, ASecondStartDuringAQuestionIsNamedWhenTheProgramEndsFirst)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string second = root + "/media/second.xml";
	writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("two.wav", 100)));
	server.script ({"tracks errors"});

	// Nothing answers the program's windows but the test.
	pid_t running = start (windows (request));
	ASSERT_NE (fileWith (textLog, "Title is too long").find ("Title is too long"), std::string::npos) << shown ();
	EXPECT_EQ (run (windows (second)), 0) << "the second start hands over and ends";
	ASSERT_TRUE (press (running, u"Zelmorith Trackloft", VK_RETURN));  // the errors
	ASSERT_NE (fileWith (textLog, kRetryQuestion).find (kRetryQuestion), std::string::npos) << shown ();
	ASSERT_TRUE (press (running, u"Zelmorith Trackloft", VK_ESCAPE));  // no retry
	// The closing alert names the file that was not taken.
	const std::string named = "second.xml\" could not be uploaded to SoundCloud.";
	ASSERT_NE (fileWith (textLog, named).find (named), std::string::npos) << shown ();
	ASSERT_TRUE (press (running, u"Zelmorith Trackloft", VK_RETURN));
	EXPECT_EQ (finish (running), 1) << shown ();

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_TRUE (fs::exists (request)) << "the retry was declined: the track did not go";
	EXPECT_TRUE (fs::exists (second));
}

// The browser's login redirect for a second request (the user logged out
// during the upload) reaches the program while the cancel question is on
// screen: it waits, and once the cancel is taken back the login is stored
// and the waiting request is uploaded with the rest.
TEST_F (EndToEnd, ARedirectDuringAQuestionIsTakenOnceItIsAnswered)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string second = root + "/media/second.xml";
	writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("two.wav", 100)));
	server.script ({"me ok", "tracks hold"});

	std::vector<std::string> keepRedirect = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
	pid_t running = start (windows (request), "", keepRedirect);
	ASSERT_EQ (occurrences (fileWith (server.log, "\"/tracks\""), "\"/tracks\""), 1u);
	ASSERT_TRUE (loggedOut ()) << shown ();
	EXPECT_EQ (run (windows (second), "", keepRedirect), 0) << "the second start hands over and ends";
	std::string redirect = keptRedirect ();
	ASSERT_FALSE (redirect.empty ()) << uploadtest::readWhole (browserLog);
	ASSERT_TRUE (press (running, u"Uploading audio file(s) to soundcloud.com...", VK_ESCAPE));
	ASSERT_NE (fileWith (textLog, kCancelQuestion).find (kCancelQuestion), std::string::npos) << shown ();

	// The redirect comes while the question is on screen.
	EXPECT_EQ (run (redirect, "", keepRedirect), 0);
	// No: the upload goes on.
	ASSERT_TRUE (press (running, u"Zelmorith Trackloft", VK_TAB));
	ASSERT_TRUE (press (running, u"Zelmorith Trackloft", VK_RETURN));
	// The run's check and the new token's.
	EXPECT_EQ (occurrences (fileWith (server.log, "/me?oauth_token=", 2), "/me?oauth_token="), 2u);
	server.release ();
	EXPECT_EQ (finish (running), 0) << shown ();

	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"}));
	EXPECT_FALSE (fs::exists (request));
	EXPECT_FALSE (fs::exists (second));
}

// Any web page can open an address in the program's scheme. One that is
// neither a token nor an error for the login this program waits for,
// handed to an instance in the middle of an upload, is refused in an alert
// of its own; the upload goes on to its end.
TEST_F (EndToEnd, ARefusedAddressDuringAnUploadIsAnAlertAndTheUploadGoesOn)
{
	const std::string kRefused = "An address given to the Zelmorith Trackloft was refused";
	const std::vector<std::string> addresses = {"zlmr://meridel/", "zlmr://meridel/successfullLogin?x=1",
	                                            "zlmr://x/y?a&b"};
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	server.script ({"tracks hold"});

	std::string keys;
	for (size_t i = 0; i < addresses.size (); i++)
		keys += (i ? ";" : "") + kAlert + "=Return";
	pid_t running = start (windows (request), keys);
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	for (size_t i = 0; i < addresses.size (); i++)
	{
		SCOPED_TRACE (addresses[i]);
		EXPECT_EQ (run (addresses[i]), 0) << "the second start hands over and ends";
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (occurrences (shown (), kRefused) < i + 1 && std::chrono::steady_clock::now () < until)
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
		ASSERT_EQ (occurrences (shown (), kRefused), i + 1) << shown ();
	}
	server.release ();
	// The addresses handed over were refused in their alerts: the run sent
	// everything it took.
	EXPECT_EQ (finish (running), 0) << shown ();

	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
	EXPECT_FALSE (fs::exists (request)) << "the upload got through";
	EXPECT_EQ (shown ().find ("Internal program error"), std::string::npos) << shown ();
}

// A second request whose token check fails (an outage page, no answer in
// time) reaches an instance in the middle of an upload: an alert names it
// and says why, the request stays for another try, and the upload goes on.
// It is checked because the user logged out and in again since the run's
// check (the answer of that check alone would let it go unchecked).
TEST_F (EndToEnd, AFailedSecondRequestDuringAnUploadIsAnAlertAndTheUploadGoesOn)
{
	struct Case
	{
		const char* script;
		std::string reason;
	} cases[] = {
	    {"me 503", "SoundCloud cannot be reached now."},
	    {"me silent", "Error communicating with SoundCloud server."},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.script);
		fs::remove (server.log);
		fs::remove (server.control + ".release");
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("refused.wav", 100)) + track (makeAudio ("one.wav", 100)));
		std::string second = root + "/media/second.xml";
		writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("two.wav", 100)));
		server.script ({"me ok", "tracks errors", "tracks hold", c.script});

		// The second request's alert, the first one's errors, and no retry.
		std::vector<std::string> keepRedirect = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
		fs::remove (browserLog);
		pid_t running =
		    start (windows (request), kAlert + "=Return;" + kAlert + "=Return;" + kAlert + "=Escape", keepRedirect);
		ASSERT_EQ (occurrences (fileWith (server.log, "\"/tracks\"", 2), "\"/tracks\""), 2u);
		// A logout, then the second request, which needs the login; its
		// answer comes during the upload, and the new token's check fails.
		ASSERT_TRUE (loggedOut ()) << shown ();
		EXPECT_EQ (run (windows (second), "", keepRedirect), 0) << "the second start hands over and ends";
		std::string redirect = keptRedirect ();
		ASSERT_FALSE (redirect.empty ()) << uploadtest::readWhole (browserLog);
		EXPECT_EQ (run (redirect), 0);
		const std::string named = "second.xml\" could not be uploaded to SoundCloud.";
		ASSERT_NE (fileWith (textLog, named).find (named), std::string::npos) << shown ();
		// The alert's lines are drawn one after another.
		EXPECT_NE (fileWith (textLog, c.reason).find (c.reason), std::string::npos) << shown ();
		server.release ();
		// The second request's track did not go.
		EXPECT_EQ (finish (running), 1) << shown ();

		EXPECT_EQ (sentFiles (), (std::vector<std::string> {"refused.wav", "one.wav"})) << shown ();
		EXPECT_TRUE (fs::exists (request)) << "the retry was declined: the refused track stays";
		EXPECT_TRUE (fs::exists (second)) << "kept for another try";
		EXPECT_EQ (shown ().find ("Internal program error"), std::string::npos) << shown ();
	}
}

// A second start while the running instance's token check waits for the
// service (which answers late): the window thread is free, so the hand-over
// is taken at once, well within the second start's wait for it; the second
// request goes after the first, and the one check answers for both.
TEST_F (EndToEnd, AHandOverDuringTheTokenCheckIsTakenAtOnceAndGoesAfterTheFirst)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("first.wav", 100)));
	std::string second = root + "/media/second.xml";
	writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("second.wav", 100)));
	// The check, answered after 4 s (its limit is 5 s).
	server.script ({"me late 4"});

	pid_t running = start (windows (request));
	ASSERT_NE (fileWith (server.log, "\"/me?").find ("\"/me?"), std::string::npos);
	// A hand-over the running instance does not take within 1 s is uploaded by
	// the second start itself.
	EXPECT_EQ (run (windows (second), "", {"TRACKLOFT_HANDOVER_LIMIT=1"}), 0);
	EXPECT_EQ (finish (running), 0) << shown ();

	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"first.wav", "second.wav"})) << shown ();
	EXPECT_EQ (occurrences (uploadtest::readWhole (server.log), "\"/me?"), 1u);
	EXPECT_FALSE (fs::exists (request));
	EXPECT_FALSE (fs::exists (second));
}

// Two instances that do not hand over to each other (each in a session of
// its own) are given the same request: the second one refuses it in an
// alert while the first uploads it, and the server gets it once. A request
// file the user may only read is claimed all the same: Windows locks through
// a handle that only reads.
TEST_F (EndToEnd, ARequestFileIsTakenByOneInstanceOnly)
{
	std::string otherSession = root + "/runtime of another session";
	fs::create_directories (otherSession);
	fs::permissions (otherSession, fs::perms::owner_all);
	std::string first = runtime;
	storeToken ();
	for (bool readOnly : {false, true})
	{
		SCOPED_TRACE (readOnly ? "read-only" : "writable");
		fs::remove (server.log);
		fs::remove (server.control + ".release");
		fs::remove (textLog);
		fs::remove (boxLog);
		fs::remove (request);
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		if (readOnly)
			fs::permissions (request, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
		asUser = readOnly;
		server.script ({"tracks hold"});

		pid_t running = start (windows (request));
		ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
		runtime = otherSession;
		EXPECT_EQ (run (windows (request), kAlert + "=Return"), 0);
		runtime = first;
		const std::string refused = "request.xml\" is being uploaded by another Zelmorith Trackloft already.";
		EXPECT_NE (shown ().find (refused), std::string::npos) << shown ();
		server.release ();
		EXPECT_EQ (finish (running), 0) << shown ();

		EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"}) << shown ();
		EXPECT_FALSE (fs::exists (request)) << "the upload got through";
	}
	asUser = false;
}

// One instance a user session: a second start, whatever its program file is
// called and however close behind the first it comes, hands its request to
// the running instance and ends while that one's first upload is still held.
// That instance then uploads both.
class OneInstance: public EndToEnd
{
protected:
	void SetUp () override
	{
		EndToEnd::SetUp ();
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		second = root + "/media/second.xml";
		writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("two.wav", 100)));
		// A second instance would send its track while the first one's is held.
		server.script ({"tracks hold", "tracks hold"});
	}

	size_t uploadsBegun () const { return occurrences (uploadtest::readWhole (server.log), "\"/tracks\""); }

	// The second start's exit code, once it ended; -1 when a second upload
	// began before it ended (it became an instance of its own) or neither
	// came within the limit.
	int endsBeforeASecondUpload (pid_t secondStart)
	{
		int status = 0;
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
		while (std::chrono::steady_clock::now () < until && uploadsBegun () < 2)
		{
			if (waitpid (secondStart, &status, WNOHANG) == secondStart)
				return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
			std::this_thread::sleep_for (std::chrono::milliseconds (20));
		}
		return -1;
	}

	// A second instance, when there is one, ends with its upload let go.
	void endSecondInstance (pid_t secondStart)
	{
		server.release ();
		finish (secondStart);
	}

	// Both tracks went up, from the one instance that ended normally.
	void expectBothUploadedBy (pid_t running)
	{
		server.release ();
		EXPECT_EQ (finish (running), 0) << shown ();
		std::vector<std::string> sent = sentFiles ();
		std::sort (sent.begin (), sent.end ());
		EXPECT_EQ (sent, (std::vector<std::string> {"one.wav", "two.wav"})) << shown ();
		EXPECT_FALSE (fs::exists (request));
		EXPECT_FALSE (fs::exists (second));
	}

	std::string second;
};

TEST_F (OneInstance, ACopyUnderAnotherNameHandsOverToTheRunningInstance)
{
	pid_t running = start (windows (request));
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	std::string first = program;
	program = root + "/program/trackloft (1)";
	fs::copy_file (first, program);
	pid_t secondStart = start (windows (second));
	program = first;
	int ended = endsBeforeASecondUpload (secondStart);
	EXPECT_EQ (ended, 0) << "the copy hands over and ends\n" << shown ();
	if (ended < 0)
		endSecondInstance (secondStart);
	EXPECT_EQ (uploadsBegun (), 1u);
	expectBothUploadedBy (running);
}

namespace {

// Whether the process holds a lock on one of the stand-in's named mutexes
// in the runtime folder (/proc/locks: "1: FLOCK ADVISORY READ <pid> <dev>:<inode> ...").
bool holdsANamedMutex (pid_t process, const std::string& runtime)
{
	std::set<std::string> inodes;
	std::error_code error;
	for (auto& entry : fs::directory_iterator (runtime + "/winposix", error))
	{
		std::string name = entry.path ().filename ().string ();
		struct stat info;
		if (name.rfind ("mutex-", 0) == 0 && stat (entry.path ().c_str (), &info) == 0)
			inodes.insert (std::to_string (info.st_ino));
	}
	std::istringstream locks (uploadtest::readWhole ("/proc/locks"));
	for (std::string line; std::getline (locks, line);)
	{
		std::istringstream words (line);
		std::vector<std::string> fields;
		for (std::string word; words >> word;)
			fields.push_back (word);
		// "->" marks a lock waited for, not held.
		if (fields.size () < 6 || fields[1] != "FLOCK" || fields[4] != std::to_string (process))
			continue;
		if (inodes.count (fields[5].substr (fields[5].rfind (':') + 1)))
			return true;
	}
	return false;
}

} // namespace

// The two starts made to meet where each can miss the other: the first has
// made its instance check and is held just before its frame is made; the
// second makes its check then. The first goes on once the second has done so
// (it holds the session's mutex open, or it is held before a frame of its
// own), and the second still finds the first.
TEST_F (OneInstance, TwoStartsAtOnceEndWithOneInstance)
{
	std::string hold = root + "/hold";
	fs::create_directories (hold);
	const std::vector<std::string> held = {"WINPOSIX_HOLD_FIRST_WINDOW=" + hold};
	auto heldAtFrame = [&] (pid_t process) { return fs::exists (hold + "/held-" + std::to_string (process)); };
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);

	pid_t running = start (windows (request), "", held);
	while (!heldAtFrame (running) && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	ASSERT_TRUE (heldAtFrame (running));
	pid_t secondStart = start (windows (second), "", held);
	int status = 0;
	bool secondEnded = false;
	while (!heldAtFrame (secondStart) && !holdsANamedMutex (secondStart, runtime) &&
	       std::chrono::steady_clock::now () < until)
	{
		if ((secondEnded = waitpid (secondStart, &status, WNOHANG) == secondStart))
			break;
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	EXPECT_FALSE (heldAtFrame (secondStart)) << "the second start missed the first";
	std::ofstream (hold + "/go");

	int ended = secondEnded ? (WIFEXITED (status) ? WEXITSTATUS (status) : -1) : endsBeforeASecondUpload (secondStart);
	EXPECT_EQ (ended, 0) << "the second start hands over and ends\n" << shown ();
	if (ended < 0 && !secondEnded)
		endSecondInstance (secondStart);
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (uploadsBegun (), 1u);
	expectBothUploadedBy (running);
}

// A request file that is a FIFO is never read (reading it would wait for a
// writer that never comes): it is refused at once, in the end message of an
// instance that had nothing else to do, in an alert of its own during an
// upload, which goes on.
TEST_F (EndToEnd, AFifoAsRequestFileIsRefusedAtOnce)
{
	const std::string kNotRegular = "fifo.xml\" is not a regular file";
	std::string fifo = root + "/media/fifo.xml";
	ASSERT_EQ (mkfifo (fifo.c_str (), 0600), 0);
	storeToken ();

	auto began = std::chrono::steady_clock::now ();
	EXPECT_EQ (run (windows (fifo), kAlert + "=Return"), 2);
	EXPECT_LT (std::chrono::steady_clock::now () - began, std::chrono::seconds (30));
	EXPECT_NE (shown ().find (kNotRegular), std::string::npos) << shown ();
	EXPECT_TRUE (server.requests ().empty ());

	fs::remove (textLog);
	fs::remove (boxLog);
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	server.script ({"tracks hold"});
	pid_t running = start (windows (request), kAlert + "=Return");
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	EXPECT_EQ (run (windows (fifo)), 0) << "the second start hands over and ends";
	ASSERT_NE (fileWith (textLog, kNotRegular).find (kNotRegular), std::string::npos) << shown ();
	EXPECT_NE (shown ().find ("fifo.xml\" could not be uploaded to SoundCloud."), std::string::npos) << shown ();
	server.release ();
	// The pipe handed over was never read: its alert says so, and the run
	// sent everything it took.
	EXPECT_EQ (finish (running), 0) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_FALSE (fs::exists (request));
	EXPECT_TRUE (fs::exists (fifo));
}

// The request, the program's own files or a track's audio on a share that
// sleeps: their read is held (the program's hook for tests), and the
// progress window with its Abort is there all the same. Abort, confirmed,
// ends the run as during the token check, with nothing sent and the request
// kept; the read that still waits keeps nothing from ending.
TEST_F (EndToEnd, AbortWhileAReadIsHeldSendsNothingAndKeepsTheRequest)
{
	std::string hold = root + "/hold";
	for (const char* kind : {"request", "own", "audio"})
	{
		SCOPED_TRACE (kind);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
		std::ofstream (hold + "." + kind) << "held\n";

		EXPECT_EQ (run (windows (request), kProgress + "=Escape;" + kAlert + "=Return",
		                {"TRACKLOFT_HOLD_READS=" + hold}),
		           1)
		    << shown ();
		EXPECT_NE (shown ().find (kCancelQuestion), std::string::npos) << shown ();
		EXPECT_TRUE (server.requests ().empty ());
		EXPECT_TRUE (fs::exists (request));
		fs::remove (hold + "." + kind);
	}
}

// A request handed over during an upload whose reads are held: the running
// upload's window stays live, and its Abort, confirmed, stops the upload and
// the reads; nothing of the request handed over is sent and it stays.
TEST_F (EndToEnd, AHandOverWhoseReadIsHeldLeavesTheUploadsWindowLive)
{
	std::string hold = root + "/hold";
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));
	std::string second = root + "/media/second.xml";
	writeRequestTo (second, "<GuiMode>true</GuiMode>", track (makeAudio ("two.wav", 100)));
	server.script ({"tracks hold"});
	std::string escape = root + "/escape";
	// Yes to the cancel question; the end's texts, which name the tracks
	// kept, are answered too.
	pid_t running = start (windows (request),
	                       kProgress + "=Escape@" + escape + ";" + kAlert + "=Return;" + kAlert + "=Return;" + kAlert +
	                           "=Return",
	                       {"TRACKLOFT_HOLD_READS=" + hold});
	ASSERT_NE (fileWith (server.log, "\"/tracks\"").find ("\"/tracks\""), std::string::npos);
	// The audio's look waits: the request handed over is read (closed) first.
	std::ofstream (hold + ".audio") << "held\n";
	int watch = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
	ASSERT_GE (watch, 0);
	ASSERT_GE (inotify_add_watch (watch, (root + "/media").c_str (), IN_CLOSE_NOWRITE), 0);
	EXPECT_EQ (run (windows (second)), 0) << "the second start hands over and ends";
	bool read = false;
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (kLimitSeconds);
	while (!read && std::chrono::steady_clock::now () < until)
	{
		pollfd ready {watch, POLLIN, 0};
		if (poll (&ready, 1, 100) <= 0)
			continue;
		alignas (inotify_event) char buffer[4096];
		ssize_t got = ::read (watch, buffer, sizeof buffer);
		for (ssize_t at = 0; at < got;)
		{
			auto* event = reinterpret_cast<inotify_event*> (buffer + at);
			read = read || (event->len > 0 && std::string (event->name) == "second.xml");
			at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
		}
	}
	close (watch);
	ASSERT_TRUE (read) << "the running program did not read the request handed over";

	std::ofstream (escape) << "go\n";
	EXPECT_EQ (finish (running), 1) << shown ();
	EXPECT_NE (shown ().find (kCancelQuestion), std::string::npos) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {"one.wav"});
	EXPECT_TRUE (fs::exists (request));
	EXPECT_TRUE (fs::exists (second));
	fs::remove (hold + ".audio");
}

// A track's file whose open does not return: another process holds it and
// does not let go (here with a lease, as a share that stalled would hold
// it). The progress dialog is there first, and its Cancel ends the program
// once the open has gone on for the stop limit, saying why, with the
// request kept for another try.
TEST_F (EndToEnd, AnOpenThatDoesNotReturnIsEndedByTheCancelAfterTheStopLimit)
{
	// The kernel lets go of a lease after this many seconds; the stop limit
	// (10 s) must pass well before.
	if (std::atoi (uploadtest::readWhole ("/proc/sys/fs/lease-break-time").c_str ()) < 30)
		GTEST_SKIP () << "leases are broken too soon here";
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("held.wav", 1000)));
	std::string held = root + "/media/held.wav";
	std::string leaseLog = root + "/lease.log";
	std::string script = uploadtest::fixturesFolder () + "/leaseholder.py";
	char* holderArguments[] = {const_cast<char*> ("python3"), script.data (), held.data (), leaseLog.data (), nullptr};
	pid_t holder = -1;
	ASSERT_EQ (posix_spawnp (&holder, "python3", nullptr, nullptr, holderArguments, environ), 0);
	auto release = [&] {
		std::ofstream (held + ".release");
		waitpid (holder, nullptr, 0);
	};
	std::string leased = fileWith (leaseLog, "leased");
	if (leased.find ("leased") == std::string::npos)
	{
		release ();
		GTEST_SKIP () << "no lease: " << leased;
	}

	errorLog = root + "/stderr.log";
	// Escape once the open waits: at a time, it could find the token check.
	std::string escape = root + "/escape";
	pid_t child = start (windows (request), kProgress + "=Escape@" + escape + ";" + kAlert + "=Return");
	EXPECT_NE (fileWith (leaseLog, "break").find ("break"), std::string::npos) << "the program's open waits";
	std::ofstream (escape) << "go\n";
	const std::string stalled = "held.wav\" does not end: the upload was stopped.";
	EXPECT_NE (fileWith (textLog, stalled).find (stalled), std::string::npos) << shown ();
	// The run is still held in the open: the program ends without it.
	EXPECT_EQ (finish (child), 1) << shown ();
	release ();

	EXPECT_NE (uploadtest::readWhole (errorLog).find ("reading a track's file does not end"), std::string::npos)
	    << uploadtest::readWhole (errorLog);
	EXPECT_TRUE (sentFiles ().empty ());
	EXPECT_TRUE (fs::exists (request));
}

// Started where nobody sees its windows (no display and no test answering
// them: from a terminal over SSH, as a service, from a script), the program
// does not wait for answers that cannot come: each alert's text goes to its
// standard error, nothing is tried again, and the run ends by itself with
// the request of the track that failed kept.
TEST_F (EndToEnd, WithoutADisplayTheAlertsGoToStandardErrorAndTheRunEndsByItself)
{
	struct Case
	{
		const char* mode;
		std::vector<std::string> told;  // in this order
	} cases[] = {
	    // An empty 500: the retry question alone.
	    {"500", {kRetryQuestion}},
	    // The service's texts (the list of the collected texts), then the question.
	    {"errors", {"refused.wav\" could not be uploaded to SoundCloud.", "Title is too long", "Asset data is invalid",
	                kRetryQuestion}},
	};
	unattended = true;
	errorLog = root + "/stderr.log";
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.mode);
		fs::remove (server.log);
		fs::remove (errorLog);
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("refused.wav", 100)));
		server.script ({std::string ("tracks ") + c.mode});

		// The track did not go up, which the exit status tells too.
		EXPECT_EQ (run (windows (request)), 1) << uploadtest::readWhole (errorLog);
		std::string told = uploadtest::readWhole (errorLog);
		size_t at = 0;
		for (const std::string& text : c.told)
		{
			at = told.find (text, at);
			ASSERT_NE (at, std::string::npos) << text << "\n" << told;
		}
		EXPECT_EQ (sentFiles (), std::vector<std::string> {"refused.wav"}) << "no retry";
		EXPECT_TRUE (fs::exists (request));
	}
}

// A request that names Japanese or Chinese is answered in it: the alert's
// message and button titles are drawn with their own characters.
TEST_F (EndToEnd, AlertsAreDrawnInTheLanguageOfTheRequest)
{
	struct Case
	{
		const char* language;
		// the retry question and its buttons; the progress window's Abort,
		// which comes before the request is read, made again in its language
		std::vector<std::string> drawn;
	} cases[] = {
	    {"jp", {"\u4E00\u90E8\u306E\u30D5\u30A1\u30A4\u30EB\u3092", "\u306F\u3044", "\u3044\u3044\u3048", "\u4E2D\u6B62"}},
	    {"zh", {"\u90E8\u5206\u6587\u4EF6\u672A\u80FD\u4E0A\u4F20", "\u662F\n", "\u5426\n", "\u4E2D\u6B62"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.language);
		fs::remove (server.log);
		fs::remove (textLog);
		fs::remove (boxLog);
		fs::remove_all (root + "/home/.config");
		storeToken ();
		writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)),
		              std::string ("<Language>") + c.language + "</Language>");
		server.script ({"tracks errors"});

		// The errors, then the retry question, declined.
		EXPECT_EQ (run (windows (request), kAlert + "=Return;" + kAlert + "=Escape"), 1) << shown ();
		std::string texts = shown ();
		for (const std::string& text : c.drawn)
			EXPECT_NE (texts.find (text), std::string::npos) << text << "\n" << texts;
		EXPECT_EQ (texts.find ("??"), std::string::npos) << texts;
	}
}


// The upload thread cannot be made: the run is not left marked active, the
// program says why and ends, and the request file keeps the unsent track.
TEST_F (EndToEnd, AnUploadThreadThatCannotStartIsReportedAndTheProgramEnds)
{
	storeToken ();
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 100)));

	EXPECT_EQ (run (windows (request), kAlert + "=Return", {"WINPOSIX_REFUSE_THREADS=1"}), 1) << shown ();
	EXPECT_NE (shown ().find ("Out of memory."), std::string::npos) << shown ();
	EXPECT_EQ (sentFiles (), std::vector<std::string> {});
	EXPECT_TRUE (fs::exists (request));
}

// Without a desktop no window can be made: the program does nothing and says
// so by its exit code, unlike a start that hands its request over (0).
TEST_F (EndToEnd, AStartWithoutAnyWindowFailsAndTouchesNothing)
{
	storeToken ();
	writeRequest ("", track (makeAudio ("one.wav", 100)));
	EXPECT_NE (run (windows (request), "", {"WINPOSIX_NO_DESKTOP=1"}), 0);
	EXPECT_EQ (sentFiles (), std::vector<std::string> {});
	EXPECT_TRUE (fs::exists (request));
}

} // namespace endtoend_test
