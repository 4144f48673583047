#include "loginaddress.h"
#include "logincache.h"
#include "tracklofttexts.h"
#include "uploadrequest.h"
#include "trackloftworld.h"
#include "zlmrapplication.h"

#include "../net/httpfixture.h"

#include "base/fmessenger.h"
#include "collect/cmdictionary.h"
#include "net/base64.h"
#include "net/furlhandlersaved.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::u16string endText (PTrackloftApplication* app)
{
	return app->endText.text16 () ? std::u16string (app->endText.text16 ()) : std::u16string ();
}

std::u16string internalError (int code)
{
	std::u16string text = u"Internal program error.\nError Code: ";
	for (char c : std::to_string (code))
		text += static_cast<char16_t> (c);
	return text;
}

// The same with the code's own words under it, as shown when no detail is given.
std::u16string internalErrorAlone (int code)
{
	return internalError (code) + u"\n" + TrackloftTexts::describeErrorCode (code)->key;
}

// Why a login answer was refused.
const std::u16string kNoLoginWaits = u"No SoundCloud login was waiting for this answer: it belongs to an earlier login.";
const std::u16string kTakenBefore = u"This SoundCloud login answer was already taken: it came a second time.";

// An answer no login takes, refused in the words that say why: the user's
// doing (a page answered after another one's login), no internal error.
std::u16string refusedAnswer (const std::u16string& reason)
{
	return u"An address given to the Zelmorith Trackloft was refused: it is not the answer to a SoundCloud login "
	       u"that this program asked for.\n" +
	       reason;
}

std::string storedToken (PTrackloftApplication* app, const char16* displayName)
{
	ZlmrApplication* host = app->findHostByDisplayName (displayName);
	return host ? std::string (host->accessToken.text8 ()) : std::string ("?");
}

std::string base64 (const char8* text)
{
	String encoded (text);
	base64Encode (encoded);
	encoded.makeNarrow ();
	return encoded.text8 ();
}

// The argument as the platform layer hands it over: a native path of the
// undefined type, whose slashes become backslashes. The token check of the
// request it reopens has answered when it returns.
bool redirect (PTrackloftApplication* app, const char16* address)
{
	FNPath* path = new FNPath (address, FPath::kFile);
	bool answer = app->handleRedirectUrl (path);
	path->release ();
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
	while (app->tokenCheck.job && std::chrono::steady_clock::now () < until)
	{
		if (gMessenger)
			gMessenger->deliver ();
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
	}
	EXPECT_EQ (app->tokenCheck.job, nullptr) << "the token check did not answer";
	return answer;
}

class LoginRedirect: public ShellOpenWorld
{
protected:
	// A login that waits for its redirect, as the browser was sent off with.
	void pendingLogin (const char16* state)
	{
		ASSERT_TRUE (LoginCache::write (String (u"Z:\\tmp\\waiting request.xml"), String (state)));
	}
};

} // namespace

TEST_F (LoginRedirect, ATokenIsTakenOnlyWithTheStateOfThePendingLogin)
{
	struct Case
	{
		const char16* pendingState;  // null: no login pending
		const char16* address;
		bool stored;
		std::u16string refusal;  // the end text when not stored
	};
	const Case cases[] = {
	    {u"5eed", u"zlmr://meridel/successfullLogin?code=c&state=5eed#access_token=T0k/en=&scope=x", true, u""},
	    // An answer that cannot be taken says why.
	    {u"5eed", u"zlmr://meridel/successfullLogin?code=c&state=other#access_token=T0k/en=", false,
	     refusedAnswer (kNoLoginWaits)},
	    {u"5eed", u"zlmr://meridel/successfullLogin?code=c#access_token=T0k/en=", false,
	     refusedAnswer (kNoLoginWaits)},
	    {u"5eed", u"zlmr://meridel/successfullLogin?code=c&state=#access_token=T0k/en=", false,
	     refusedAnswer (kNoLoginWaits)},
	    {nullptr, u"zlmr://meridel/successfullLogin?code=c&state=5eed#access_token=T0k/en=", false,
	     refusedAnswer (kNoLoginWaits)},
	    // A word in the parameters makes no logout of it.
	    {u"5eed", u"zlmr://meridel/successfullLogin?state=5eed#access_token=T0k/en=&x=logout", true, u""},
	};
	for (const Case& c : cases)
	{
		std::filesystem::remove (tokenFile ());
		PTrackloftApplication* app = makeApplication ();
		LoginCache::remove ();
		if (c.pendingState)
			pendingLogin (c.pendingState);
		bool answer = redirect (app, c.address);
		EXPECT_EQ (storedToken (app, u"Meridel"), c.stored ? base64 ("T0k/en=") : "") << (const char8*)String (c.address);
		EXPECT_EQ (app->session.loggedInThisRun, c.stored);
		if (!c.stored)
		{
			EXPECT_TRUE (answer);
			EXPECT_EQ (endText (app), c.refusal);
		}
		close ();
	}
}

// A memo that is there but cannot be read (here a folder has its name) is a
// fault the user can mend: the message names the file.
TEST_F (LoginRedirect, AMemoThatCannotBeReadIsNamedWithTheError)
{
	PTrackloftApplication* app = makeApplication ();
	std::filesystem::create_directories (dataFolder () + "/Zelmorith Trackloft Cache.xml");
	EXPECT_TRUE (redirect (app, u"zlmr://meridel/successfullLogin?state=5eed#access_token=T0k"));
	EXPECT_EQ (storedToken (app, u"Meridel"), "");
	std::u16string text = endText (app);
	std::u16string expected = internalError (9) + u"\nThe file \"";
	EXPECT_EQ (text.substr (0, expected.size ()), expected);
	std::u16string tail = u"\\Zelmorith Trackloft Cache.xml\" could not be read.";
	EXPECT_TRUE (text.size () > tail.size () && text.substr (text.size () - tail.size ()) == tail)
	    << (const char8*)String (text.c_str ());
}

TEST_F (LoginRedirect, TheRedirectReopensTheWaitingRequestOnce)
{
	PTrackloftApplication* app = makeApplication ();
	pendingLogin (u"5eed");
	EXPECT_FALSE (LoginCache::Memo ().requestFile.length ());
	redirect (app, u"zlmr://orvanta/successfullLogin?state=5eed#access_token=first");
	EXPECT_TRUE (app->requestReceived);  // the waiting request went to the reader
	LoginCache::Memo memo;
	EXPECT_FALSE (LoginCache::read (memo));  // and the memo is used up
	EXPECT_EQ (storedToken (app, u"Orvanta"), base64 ("first"));

	// The same redirect again finds no login waiting for it.
	app->endText.assign (u"");
	redirect (app, u"zlmr://orvanta/successfullLogin?state=5eed#access_token=second");
	EXPECT_EQ (storedToken (app, u"Orvanta"), base64 ("first"));
}

namespace {

std::vector<std::u16string> refusalAlerts;

int32 recordRefusalAlert (const char16* message, int32, const char16*, const char16*, const char16*)
{
	refusalAlerts.push_back (message ? message : u"");
	return 1;
}

} // namespace

// An answer that no login takes says why, where that is known: no login
// waits for it, or the same answer was taken before. The refusal heads the
// reason alike in the end text and in the alert while a request is in hand.
TEST_F (LoginRedirect, AnAnswerNoLoginTakesSaysWhy)
{
	const std::u16string refusal = u"An address given to the Zelmorith Trackloft was refused: it is not the answer to "
	                               u"a SoundCloud login that this program asked for.";
	struct Case
	{
		const char* cause;
		bool takenBefore;  // the login waiting for state 5eed took its token first
		const char16* address;
		const std::u16string& reason;
	};
	const Case cases[] = {
	    {"no login waits", false, u"zlmr://meridel/successfullLogin?state=5eed#access_token=late", kNoLoginWaits},
	    {"no login waits, an error", false, u"zlmr://meridel/successfullLogin?error=access_denied&state=5eed",
	     kNoLoginWaits},
	    {"the token again", true, u"zlmr://meridel/successfullLogin?state=5eed#access_token=again", kTakenBefore},
	    {"an error after the token", true, u"zlmr://meridel/successfullLogin?error=access_denied&state=5eed",
	     kTakenBefore},
	};
	PTrackloftApplication::setAlertFunction (&recordRefusalAlert);
	for (const Case& c : cases)
		for (bool inHand : {false, true})
		{
			SCOPED_TRACE (std::string (c.cause) + (inHand ? ", a request in hand" : ""));
			std::filesystem::remove (tokenFile ());
			LoginCache::remove ();
			PTrackloftApplication* app = makeApplication ();
			if (c.takenBefore)
			{
				pendingLogin (u"5eed");
				redirect (app, u"zlmr://meridel/successfullLogin?state=5eed#access_token=first");
				ASSERT_EQ (storedToken (app, u"Meridel"), base64 ("first"));
				app->endText.assign (u"");  // the waiting request is no file here
			}
			if (inHand)
			{
				UploadRequest* track = new UploadRequest;
				app->queueRequest (track);
				track->release ();
			}
			refusalAlerts.clear ();
			int32 faultBefore = app->exitFault.load ();
			FNPath* path = new FNPath (c.address, FPath::kFile);
			app->openFile (path, 0);
			path->release ();
			if (c.takenBefore)
			{
				// The page the login led to, loaded again: the login is done,
				// which is no error; a run in hand tells it at its end.
				EXPECT_TRUE (refusalAlerts.empty ());
				EXPECT_EQ (endText (app), inHand ? u"" : std::u16string (TrackloftTexts::loginAlreadyDone.get ()));
				EXPECT_EQ (app->exitFault.load (), faultBefore) << "the answer again is no fault";
			}
			else if (inHand)
			{
				EXPECT_EQ (endText (app), u"");
				EXPECT_EQ (refusalAlerts, std::vector<std::u16string> {refusal + u"\n" + c.reason});
			}
			else
			{
				EXPECT_EQ (endText (app), refusedAnswer (c.reason));
				EXPECT_EQ (app->getExitStatus (), PTrackloftApplication::kExitBadArgument);
				EXPECT_TRUE (refusalAlerts.empty ());
			}
			EXPECT_EQ (storedToken (app, u"Meridel"), c.takenBefore ? base64 ("first") : "");
			app->queue.removeAll ();
			close ();
		}
	PTrackloftApplication::setAlertFunction (nullptr);
}

// A page of any site may start the program with an address of its choosing:
// an error is shown only as the answer to the login this program waits for.
TEST_F (LoginRedirect, AnErrorIsShownOnlyWithTheStateOfThePendingLogin)
{
	const std::u16string shown = u"SoundCloud answered:\naccess_denied\nThe user denied access, sorry";
	struct Case
	{
		const char16* pendingState;  // null: no login pending
		const char16* address;
		bool taken;
	};
	const Case cases[] = {
	    {u"5eed", u"zlmr://pellino/successfullLogin?error=access_denied&error_description=The+user+denied+access%2C+sorry"
	              u"&state=5eed",
	     true},
	    {u"5eed", u"zlmr://pellino/successfullLogin?error=access_denied&error_description=The+user+denied+access%2C+sorry",
	     false},
	    {u"5eed", u"zlmr://pellino/successfullLogin?error=access_denied&state=other", false},
	    {nullptr, u"zlmr://pellino/successfullLogin?error=access_denied&error_description=The+user+denied+access%2C+sorry"
	              u"&state=5eed",
	     false},
	};
	for (const Case& c : cases)
	{
		PTrackloftApplication* app = makeApplication ();
		LoginCache::remove ();
		if (c.pendingState)
			pendingLogin (c.pendingState);
		EXPECT_TRUE (redirect (app, c.address));
		// An answer that cannot be taken says why.
		std::u16string refused = refusedAnswer (kNoLoginWaits);
		EXPECT_EQ (endText (app), c.taken ? shown : refused) << (const char8*)String (c.address);
		close ();
	}

	PTrackloftApplication* app = makeApplication ();
	pendingLogin (u"5eed");
	EXPECT_TRUE (redirect (app, u"zlmr://pellino/successfullLogin?code=only&state=5eed"));
	EXPECT_EQ (endText (app), internalErrorAlone (9));
}

// A logout needs no login, but never cuts a request in hand short: the run
// goes on and its own end closes the program.
TEST_F (LoginRedirect, ALogoutEndsTheProgramOnlyWithoutARequestInHand)
{
	for (bool inHand : {false, true})
	{
		PTrackloftApplication* app = makeApplication ();
		if (inHand)
		{
			UploadRequest* track = new UploadRequest;
			app->queueRequest (track);
			track->release ();
		}
		EXPECT_TRUE (redirect (app, u"zlmr://tessaly/logout"));
		EXPECT_EQ (app->finishPending, !inHand);
		EXPECT_EQ (endText (app), u"");
		EXPECT_TRUE (opened.get ().empty ());
		app->queue.removeAll ();
		close ();
	}
}

// An address whose parameters are refused (a piece that does not parse, a
// key twice, a token no service hands out) is reported and taken no further:
// no token is stored, the waiting request is not read, and the login that
// waits keeps its memo, so the browser's proper answer still finds it.
TEST_F (LoginRedirect, RefusedParametersStoreNothingAndTheLoginStillWaits)
{
	const std::u16string longToken (100 * 1024, u'k');
	struct Case
	{
		const char* fault;
		std::u16string address;
	};
	const Case cases[] = {
	    {"a piece without \"=\"", u"zlmr://meridel/successfullLogin?state=5eed&access_token=kept&broken&error=late"},
	    {"two tokens", u"zlmr://meridel/successfullLogin?code=c&state=5eed&access_token=one#access_token=two"},
	    {"a 100 KB token", u"zlmr://meridel/successfullLogin?code=c&state=5eed#access_token=" + longToken},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.fault);
		std::filesystem::remove (tokenFile ());
		LoginCache::remove ();
		PTrackloftApplication* app = makeApplication ();
		pendingLogin (u"5eed");
		EXPECT_TRUE (redirect (app, c.address.c_str ()));
		EXPECT_EQ (endText (app), internalErrorAlone (22));
		EXPECT_EQ (storedToken (app, u"Meridel"), "");
		EXPECT_FALSE (std::filesystem::exists (tokenFile ()));
		EXPECT_FALSE (app->session.loggedInThisRun);
		EXPECT_FALSE (app->requestReceived) << "the waiting request was read";
		LoginCache::Memo memo;
		ASSERT_TRUE (LoginCache::read (memo)) << "the login memo went";
		EXPECT_EQ (std::u16string (memo.state.text16 ()), u"5eed");
		EXPECT_EQ (std::u16string (memo.requestFile.text16 ()), u"Z:\\tmp\\waiting request.xml");

		// The browser's proper answer comes after it.
		app->endText.assign (u"");
		redirect (app, u"zlmr://meridel/successfullLogin?code=c&state=5eed#access_token=proper");
		EXPECT_EQ (storedToken (app, u"Meridel"), base64 ("proper"));
		EXPECT_TRUE (app->requestReceived) << "the waiting request was not read";
		EXPECT_FALSE (LoginCache::read (memo)) << "the memo was not used up";
		close ();
	}
}

//------------------------------------------------------------------------------
// The token check and the login decision, against a real HTTPS server.

namespace {

class TokenCheck: public LoginRedirect
{
protected:
	void SetUp () override
	{
		LoginRedirect::SetUp ();
		// The start-up fills the protocol registry: the tests after get it back.
		protocols.emplace ();
		nettest::startUp ();
		root = base + "/net";
		std::filesystem::create_directories (root + "/program");
		ASSERT_TRUE (certificates.make (root)) << "the openssl command made no test CA";
		ASSERT_TRUE (server.start ({"--tls", certificates.path ("server.pem"), certificates.path ("server.key")},
		                           root + "/server.log"));
		std::string host = "127.0.0.1:" + std::to_string (server.port);
		setenv ("TRACKLOFT_API_HOST", host.c_str (), 1);
		setenv ("TRACKLOFT_SITE_HOST", host.c_str (), 1);
	}
	void TearDown () override
	{
		server.stop ();
		unsetenv ("TRACKLOFT_API_HOST");
		unsetenv ("TRACKLOFT_SITE_HOST");
		getApplicationFolder () = FNPath (FPath::kFolder);
		LoginRedirect::TearDown ();
		protocols.reset ();
	}

	PTrackloftApplication* makeApplicationTrusting (const char* pem)
	{
		PTrackloftApplication* app = makeApplication ();
		if (pem)
		{
			// Removed first: MinGW's copy_file (GCC 12) fails with "File exists"
			// where it should overwrite.
			std::filesystem::remove (root + "/program/cacert.pem");
			std::filesystem::copy_file (certificates.path (pem), root + "/program/cacert.pem");
		}
		getApplicationFolder () = FNPath (httptest::HttpTest::win (root + "/program").c_str (), FPath::kFolder);
		return app;
	}

	std::string root;
	httptest::TestCertificates certificates;
	httptest::FixtureServer server;
	std::optional<ProtocolRegistrySaved> protocols;
};

} // namespace

TEST_F (TokenCheck, AFailedTransferIsNoAnswerAndOpensNoBrowser)
{
	struct Case
	{
		const char* trusted;  // null: no cacert.pem
		bool serverUp;
		int error;
		const char16* detail;  // the line after the code, with the file's path in place of %s
	};
	const Case cases[] = {
	    // The server's certificate is refused.
	    {"other.pem", true, 1060, u"The certificate of the SoundCloud server was refused: the connection is not secure."},
	    // No authorities to check it with: the user learns which file is missing.
	    {nullptr, true, 1077, u"The file \"%s\\cacert.pem\" could not be found."},
	    // Nobody listens.
	    {"ca.pem", false, 1007,
	     u"The connection to the SoundCloud server was refused. Please check your internet connection and firewall."},
	};
	for (const Case& c : cases)
	{
		if (!c.serverUp)
			server.stop ();
		PTrackloftApplication* app = makeApplicationTrusting (c.trusted);
		std::filesystem::remove (root + "/program/cacert.pem");
		if (c.trusted)
			std::filesystem::copy_file (certificates.path (c.trusted), root + "/program/cacert.pem");
		ZlmrApplication* host = app->findHostByDisplayName (u"Meridel");
		host->accessToken.assign (base64 ("stored").c_str ());
		EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenUnknown);
		EXPECT_TRUE (app->login (host));
		EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kLoginFailed);
		std::u16string expected = c.detail ? internalError (c.error) : internalErrorAlone (c.error);
		if (c.detail)
		{
			std::u16string detail = c.detail;
			std::u16string folder = httptest::HttpTest::win (root + "/program");
			if (detail.find (u"%s") != std::u16string::npos)
				detail.replace (detail.find (u"%s"), 2, folder);
			expected += u"\n" + detail;
		}
		EXPECT_EQ (endText (app), expected) << c.error;
		EXPECT_TRUE (opened.get ().empty ());
		// The stored form is never touched.
		EXPECT_EQ (std::string (host->accessToken.text8 ()), base64 ("stored"));
		close ();
	}
}

// A 401, a 403, an "errors" reply and any other refusal of the request (a
// 4xx status: the token is all that varies in it) refuse the token, so the
// user can log in again; a busy or timed-out request, an outage of the
// service and a page that is not the service's (a portal's, well-formed XML
// or not) say that it cannot be reached and ask for no login; only a 2xx
// user reply is a good token.
TEST_F (TokenCheck, OnlyARefusalOfTheTokenSendsTheUserToTheBrowser)
{
	const std::u16string unreachable = u"SoundCloud cannot be reached now. Please try again later.";
	struct Case
	{
		const char* token;  // the fixture answers by it
		PTrackloftApplication::TokenCheck check;
	};
	const Case cases[] = {
	    {"status-401", PTrackloftApplication::kTokenRefused},
	    {"status-403", PTrackloftApplication::kTokenRefused},
	    {"errors", PTrackloftApplication::kTokenRefused},
	    {"status-503", PTrackloftApplication::kTokenUnknown},
	    {"status-500-xml", PTrackloftApplication::kTokenUnknown},
	    {"status-400", PTrackloftApplication::kTokenRefused},
	    {"status-404", PTrackloftApplication::kTokenRefused},
	    {"status-414", PTrackloftApplication::kTokenRefused},
	    {"status-408", PTrackloftApplication::kTokenUnknown},
	    {"status-429", PTrackloftApplication::kTokenUnknown},
	    {"stored", PTrackloftApplication::kTokenUnknown},  // 200, a page that is no XML
	    {"status-200", PTrackloftApplication::kTokenUnknown},  // 200, an HTML page that is well-formed XML
	    {"status-200-xml", PTrackloftApplication::kTokenValid},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.token);
		PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
		ZlmrApplication* host = app->findHostByDisplayName (u"Orvanta");
		host->accessToken.assign (base64 (c.token).c_str ());
		EXPECT_EQ (app->checkTokenState (host->accessToken), c.check);
		EXPECT_EQ (endText (app), c.check == PTrackloftApplication::kTokenUnknown ? unreachable : u"");
		PTrackloftApplication::LoginStep step = c.check == PTrackloftApplication::kTokenRefused
		                                            ? PTrackloftApplication::kBrowserOpened
		                                        : c.check == PTrackloftApplication::kTokenValid
		                                            ? PTrackloftApplication::kUseStoredToken
		                                            : PTrackloftApplication::kLoginFailed;
		size_t before = opened.get ().size ();
		EXPECT_EQ (app->startLogin (host), step);
		EXPECT_EQ (opened.get ().size () - before, step == PTrackloftApplication::kBrowserOpened ? 1u : 0u);
		close ();
	}
}

TEST_F (TokenCheck, ARefusedTokenSendsTheUserToTheConnectPage)
{
	PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
	ZlmrApplication* host = app->findHostByDisplayName (u"Orvanta");
	host->accessToken.assign (base64 ("status-401").c_str ());
	EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenRefused);
	EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kBrowserOpened);
	EXPECT_EQ (endText (app), u"");
	std::vector<std::string> heads = server.requests ();
	ASSERT_FALSE (heads.empty ());
	EXPECT_EQ (heads[0].rfind ("GET /me?oauth_token=status-401 ", 0), 0u) << heads[0];

	auto pages = opened.get ();
	ASSERT_EQ (pages.size (), 1u);
	std::u16string expected = u"https://127.0.0.1:" + std::u16string (String (std::to_string (server.port).c_str ()).text16 ()) +
	                          u"/connect?response_type=code_and_token&client_id=7e2b9c40d5a1f8e36c0b4d9a27f1e5c3"
	                          u"&redirect_uri=zlmr://orvanta/successfullLogin&state=" +
	                          std::u16string (app->session.getPageState ().text16 ());
	EXPECT_EQ (app->session.getPageState ().length (), 32);
	EXPECT_NE (pages[0].find (expected), std::u16string::npos) << (const char8*)String (pages[0].c_str ());
}

TEST_F (TokenCheck, WithoutATokenTheBrowserOpensWithoutAnyNetworkAccess)
{
	PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
	ZlmrApplication* host = app->findHostByDisplayName (u"Tessaly");
	EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kBrowserOpened);
	EXPECT_TRUE (server.requests ().empty ());
	EXPECT_FALSE (app->networkInitialised);
	EXPECT_EQ (opened.get ().size (), 1u);
}

// A token longer than any the service hands out (one stored before such
// tokens were refused) never goes out: it is refused at once, and the user
// logs in again instead of being told for good that the service cannot be
// reached.
TEST_F (TokenCheck, ATokenLongerThanTheBoundIsRefusedWithoutAnyNetworkAccess)
{
	PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
	ZlmrApplication* host = app->findHostByDisplayName (u"Meridel");
	host->accessToken.assign (base64 (std::string (100 * 1024, 'k').c_str ()).c_str ());
	EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenRefused);
	EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kBrowserOpened);
	EXPECT_EQ (endText (app), u"");
	EXPECT_TRUE (server.requests ().empty ());
	EXPECT_EQ (opened.get ().size (), 1u);

	// The longest one taken still goes to the check (the fixture answers it by
	// its beginning).
	std::string longest = "status-401-";
	longest.resize (LoginAddress::kMaxTokenLength, 'k');
	host->accessToken.assign (base64 (longest.c_str ()).c_str ());
	EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenRefused);
	EXPECT_EQ (server.requests ().size (), 1u);
}

//------------------------------------------------------------------------------
// One login per user action, and tokens that cannot go into an address.

namespace {

// A request for Orvanta with one track, written in the test's folder; the
// memo of a login that waits for it.
std::u16string writeWaitingRequest (const std::string& folder, const char16* state)
{
	std::filesystem::create_directories (folder);
	std::ofstream (folder + "/one.wav", std::ios::binary) << std::string (100, '\x11');
	std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
	                   "<Application><ProductFamily>Orvanta</ProductFamily></Application>"
	                   "<Configuration><Publishers><Publisher name=\"soundcloud\"/></Publishers></Configuration>"
	                   "<Track><Path>" +
	                   std::string (String (httptest::HttpTest::win (folder + "/one.wav").c_str ()).text8 ()) +
	                   "</Path></Track></AudioExportDescription>\n";
	std::ofstream (folder + "/request.xml") << text;
	std::u16string request = httptest::HttpTest::win (folder + "/request.xml");
	EXPECT_TRUE (LoginCache::write (String (request.c_str ()), String (state)));
	return request;
}

} // namespace

// The service refuses the very token its login has just brought (an account
// it has shut, a changed interface): another login would only bring the same
// answer. The run ends with what the service said; the request stays.
TEST_F (TokenCheck, ATokenRefusedRightAfterItsLoginEndsTheRunWithTheServicesAnswer)
{
	const std::u16string kRefused = u"SoundCloud did not accept the login that was just made: nothing was uploaded, and "
	                                 u"the files wait for another try.\nSoundCloud answered:\n";
	struct Case
	{
		const char16* token;  // the fixture answers by it
		std::u16string answer;
	};
	const Case cases[] = {
	    {u"status-403", u"SoundCloud error code: 403"},
	    {u"status-401", u"SoundCloud error code: 401"},
	    {u"errors", u"invalid_token"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE ((const char8*)String (c.token));
		PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
		std::string folder = root + "/waiting";
		writeWaitingRequest (folder, u"5eed");
		redirect (app, (u"zlmr://orvanta/successfullLogin?state=5eed#access_token=" + std::u16string (c.token)).c_str ());
		EXPECT_EQ (storedToken (app, u"Orvanta"), base64 (String (c.token).text8 ()));
		EXPECT_EQ (endText (app), kRefused + c.answer);
		EXPECT_TRUE (opened.get ().empty ()) << "another login was started";
		EXPECT_FALSE (app->uploadRecord.mayDelete (app->requestFiles.requestFileRead.digest)) << "its track waits";
		close ();
		EXPECT_TRUE (std::filesystem::exists (folder + "/request.xml"));
		std::filesystem::remove_all (folder);
	}
}

// Once the token of the login has passed a check, a later refusal (a token
// the service has withdrawn since) asks for a login again.
TEST_F (TokenCheck, ATokenThatPassedItsCheckMayLogInAgainLater)
{
	PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
	writeWaitingRequest (root + "/waiting", u"5eed");
	redirect (app, u"zlmr://orvanta/successfullLogin?state=5eed#access_token=status-200-xml");
	ZlmrApplication* host = app->findHostByDisplayName (u"Orvanta");
	EXPECT_EQ (endText (app), u"");
	{
		// The run the redirect started copies the token under this lock.
		FGuard guard (app->queueLock);
		host->accessToken.assign (base64 ("status-401").c_str ());
	}
	EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kBrowserOpened);
	EXPECT_EQ (opened.get ().size (), 1u);
}

// A stored token that no address can carry (one taken before such tokens
// were refused, a token file written by hand) is no token: the user logs in
// once, and nothing goes to the network with it.
TEST_F (TokenCheck, AStoredTokenThatCannotBeUsedLeadsToOneLogin)
{
	for (const char* token : {"ab cd", "ab&cd", "ab#cd", "t\xe9k", "ab=cd", "=="})
	{
		SCOPED_TRACE (token);
		PTrackloftApplication* app = makeApplicationTrusting ("ca.pem");
		ZlmrApplication* host = app->findHostByDisplayName (u"Meridel");
		host->accessToken.assign (base64 (token).c_str ());
		size_t before = opened.get ().size ();
		EXPECT_EQ (app->checkTokenState (host->accessToken), PTrackloftApplication::kTokenRefused);
		EXPECT_EQ (app->startLogin (host), PTrackloftApplication::kBrowserOpened);
		EXPECT_EQ (endText (app), u"");
		EXPECT_EQ (opened.get ().size () - before, 1u);
		EXPECT_TRUE (server.requests ().empty ());
		close ();
	}
}

// A login answer whose token holds what no bearer token holds is refused
// before anything of it is stored; the login that waits keeps its memo.
TEST_F (LoginRedirect, ATokenOutsideTheBearerCharactersIsNotStored)
{
	for (const char16* token : {u"ab%20cd", u"ab%26cd", u"ab%23cd", u"ab%3Dcd", u"t%C3%A9k", u"", u"%3D%3D"})
	{
		SCOPED_TRACE ((const char8*)String (token));
		std::filesystem::remove (tokenFile ());
		LoginCache::remove ();
		PTrackloftApplication* app = makeApplication ();
		pendingLogin (u"5eed");
		redirect (app, (u"zlmr://meridel/successfullLogin?code=c&state=5eed#access_token=" + std::u16string (token)).c_str ());
		EXPECT_EQ (endText (app), internalErrorAlone (22));
		EXPECT_EQ (storedToken (app, u"Meridel"), "");
		EXPECT_FALSE (std::filesystem::exists (tokenFile ()));
		EXPECT_FALSE (app->requestReceived) << "the waiting request was read";
		LoginCache::Memo memo;
		ASSERT_TRUE (LoginCache::read (memo)) << "the login memo went";
		EXPECT_EQ (std::u16string (memo.state.text16 ()), u"5eed");
		close ();
	}
}
