// A token the service revokes in the middle of a run, with the program as a
// real process: the run ends as a logout does and offers the one login, and
// the login's answer sends what did not go, each track once.

#include "programworld.h"

#include <sstream>

namespace refusedtoken_test {

namespace {

namespace fs = std::filesystem;

const std::string kAlert = "Zelmorith Trackloft";
const char* const kRetryQuestion = "Some files could not be uploaded. Do you want to retry?";

} // namespace

class RefusedToken: public ProgramWorld
{
protected:
	// The request of the named tracks, a token stored; the server answers
	// the uploads by the control lines.
	void prepare (const std::vector<std::string>& names, const std::vector<std::string>& control)
	{
		storeToken ();
		std::string tracks;
		for (const std::string& name : names)
			tracks += track (makeAudio (name, 3000));
		writeRequest ("<GuiMode>true</GuiMode>", tracks);
		server.script (control);
	}

	// The first start, whose windows the keys answer, ends waiting for the
	// login: no retry question for the refusal (asked is the count of
	// those before it), the stored token gone, the connect page
	// opened once and the request kept. Then the login's answer, given to a
	// second start, sends the rest; sent is every upload, in order.
	void expectRefusalThenLogin (const std::string& keys, size_t asked, const std::vector<std::string>& sentBefore,
	                             const std::vector<std::string>& sentAfter)
	{
		std::vector<std::string> keepRedirect = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
		EXPECT_EQ (run (windows (request), keys, keepRedirect), 3) << shown ();
		EXPECT_EQ (sentFiles (), sentBefore) << shown ();
		std::string texts = shown ();
		size_t questions = 0;
		for (size_t at = texts.find (kRetryQuestion); at != std::string::npos; at = texts.find (kRetryQuestion, at + 1))
			questions++;
		EXPECT_EQ (questions, asked) << texts;
		std::string tokens = uploadtest::readWhole (root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml");
		EXPECT_EQ (tokens.find ("dDBrL2Vu"), std::string::npos) << "the refused token is kept: " << tokens;
		ASSERT_TRUE (fs::exists (request)) << "the tracks not sent were deleted with their request";

		std::string redirect;
		size_t pages = 0;
		for (const std::string& line : openedPages ())
		{
			pages += line.find ("/connect?") != std::string::npos && line.rfind ("redirect ", 0) != 0 ? 1 : 0;
			if (line.rfind ("redirect ", 0) == 0)
				redirect = line.substr (9);
		}
		EXPECT_EQ (pages, 1u) << uploadtest::readWhole (browserLog);
		ASSERT_FALSE (redirect.empty ()) << uploadtest::readWhole (browserLog);

		EXPECT_EQ (run (redirect, kAlert + "=Return"), 0) << shown ();
		std::vector<std::string> all = sentBefore;
		all.insert (all.end (), sentAfter.begin (), sentAfter.end ());
		EXPECT_EQ (sentFiles (), all) << shown ();
		EXPECT_FALSE (fs::exists (request)) << "every track went";
	}
};

// Two tracks go, the third meets the revoked token: the rest are not sent
// with it, and go after the login.
TEST_F (RefusedToken, ARevokedTokenStopsTheRunAndTheLoginSendsTheRest)
{
	prepare ({"one.wav", "two.wav", "three.wav", "four.wav", "five.wav", "six.wav"},
	         {"tracks ok", "tracks ok", "tracks revoke"});
	// Escape declines a retry question, should one come.
	expectRefusalThenLogin (kAlert + "=Return;" + kAlert + "=Escape;" + kAlert + "=Return", 0,
	                        {"one.wav", "two.wav", "three.wav"}, {"three.wav", "four.wav", "five.wav", "six.wav"});
}

// The first run fails two tracks with the service's errors; Yes to the retry,
// whose first track meets the revoked token: the second is not sent with it,
// and both go after the login.
TEST_F (RefusedToken, ATokenRevokedDuringTheRetryEndsItAsWell)
{
	prepare ({"one.wav", "two.wav", "three.wav", "four.wav"},
	         {"tracks errors", "tracks errors", "tracks ok", "tracks ok", "tracks revoke"});
	// The errors, Yes to the retry, then the closing box; Escape declines
	// a second retry question, should one come.
	expectRefusalThenLogin (kAlert + "=Return;" + kAlert + "=Return;" + kAlert + "=Return;" + kAlert + "=Escape;" +
	                            kAlert + "=Return",
	                        1, {"one.wav", "two.wav", "three.wav", "four.wav", "one.wav"}, {"one.wav", "two.wav"});
}

// The token a login has just brought, refused during the upload its answer
// started: another login would meet the same refusal, so none is opened. The
// run ends with words, and the request waits for another try.
TEST_F (RefusedToken, ATokenRefusedRightAfterItsLoginEndsTheRunWithWords)
{
	writeRequest ("<GuiMode>true</GuiMode>", track (makeAudio ("one.wav", 3000)) + track (makeAudio ("two.wav", 3000)));
	server.script ({"tracks ok", "tracks revoke"});
	std::vector<std::string> keepRedirect = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
	ASSERT_EQ (run (windows (request), "", keepRedirect), 3) << shown ();
	std::string pages = fileWith (browserLog, "redirect ");
	size_t at = pages.find ("redirect ");
	ASSERT_NE (at, std::string::npos) << pages;
	std::string redirect = pages.substr (at + 9, pages.find ('\n', at) - at - 9);

	// The end message, then (on the code before) a retry question declined.
	EXPECT_EQ (run (redirect, kAlert + "=Return;" + kAlert + "=Escape;" + kAlert + "=Return", keepRedirect), 1)
	    << shown ();
	EXPECT_EQ (sentFiles (), (std::vector<std::string> {"one.wav", "two.wav"})) << shown ();
	const std::string words = "SoundCloud no longer accepts the login that was just made";
	EXPECT_NE (shown ().find (words), std::string::npos) << shown ();
	EXPECT_EQ (shown ().find (kRetryQuestion), std::string::npos) << shown ();
	size_t connect = 0;
	for (const std::string& line : openedPages ())
		connect += line.find ("/connect?") != std::string::npos && line.rfind ("redirect ", 0) != 0 ? 1 : 0;
	EXPECT_EQ (connect, 1u) << uploadtest::readWhole (browserLog);
	EXPECT_TRUE (fs::exists (request)) << "two.wav did not go";
}

} // namespace refusedtoken_test
