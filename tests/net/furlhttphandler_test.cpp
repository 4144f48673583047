#include "gui/dialogs/ucommondialog.h"
#include "httpfixture.h"

#include "gui/app/fcontroller.h"
#include "gui/app/ucontrol.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/controls/utextedit.h"
#include "base/fattributetable.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mswindow.h"

#include "../gui/os/win/isolatedworld.h"

#include <windows.h>

#include <deque>

using namespace httptest;

namespace {

std::string firstLine (const std::string& text)
{
	return text.substr (0, text.find ("\r\n"));
}

bool contains (const std::string& text, const std::string& part)
{
	return text.find (part) != std::string::npos;
}

// The user's answers to the login dialogs that come up, in order, given
// through the dialog's own fields and buttons while it runs modally.
struct LoginAnswer
{
	bool confirm;
	std::u16string user;
	std::u16string password;
};

struct ShownLogin
{
	std::u16string title;
	std::u16string user;  // what the name field showed
};

std::deque<LoginAnswer> loginAnswers;
std::vector<ShownLogin> shownLogins;

void collectEdits (UView* view, std::vector<UTextEdit*>& edits)
{
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf ("UTextEdit"))
			edits.push_back (static_cast<UTextEdit*> (sub));
		collectEdits (sub, edits);
	}
}

void CALLBACK answerLogin (HWND, UINT, UINT_PTR, DWORD)
{
	auto* dialog = dynamic_cast<UCommonDialog*> (gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr);
	// A dialog answered before is closing; a new one may take its place in memory.
	if (!dialog || dialog->useAttributes ().contains ("answeredByTest") || loginAnswers.empty ())
		return;
	std::vector<UTextEdit*> edits;
	collectEdits (dialog, edits);
	if (edits.size () != 2)
		return;
	dialog->useAttributes ().setInt ("answeredByTest", 1);
	LoginAnswer answer = loginAnswers.front ();
	loginAnswers.pop_front ();
	String title;
	dialog->getValues ()->getValue ("title")->toString (title);
	String user;
	edits[0]->getText (user);
	shownLogins.push_back ({title.text16 (), user.text16 ()});
	edits[0]->setText (answer.user.c_str ());
	edits[1]->setText (answer.password.c_str ());
	UControl* button = UModalDialog::findControlByTag (dialog, answer.confirm ? 1 : -1);
	if (button)
		static_cast<IValue*> (button->getValue ())->setIntAndEdit (button->getValue ()->getMaxValue ());
}

// The application a login dialog needs, made once: a controller's end runs
// the exit procedures, which would end the network layer for later tests.
// Its private folder goes when the process ends.
struct LoginApplication: IsolatedWorld
{
	UController controller {1};
};

std::string loginFolder;

void startLoginApplication ()
{
	// The application's start sets the program folder; the test's own stays.
	FNPath programFolder (getApplicationFolder ());
	static LoginApplication* application = [] {
		auto* made = new LoginApplication;
		loginFolder = made->folder;
		std::atexit ([] {
			std::error_code ignored;
			std::filesystem::remove_all (loginFolder, ignored);
		});
		return made;
	}();
	(void)application;
	getApplicationFolder () = programFolder;
}

// The dialog's schemes, and a timer that answers the dialogs as they come up.
struct LoginScript
{
	UINT_PTR timer;

	explicit LoginScript (std::vector<LoginAnswer> answers)
	{
		startLoginApplication ();
		MsWindow::setMaker (nullptr);
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
		loginAnswers.assign (answers.begin (), answers.end ());
		shownLogins.clear ();
		timer = SetTimer (nullptr, 0, 5, &answerLogin);
	}
	~LoginScript ()
	{
		KillTimer (nullptr, timer);
		loginAnswers.clear ();
		UScheme::setCurrentOverride (nullptr);
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
	}
};

using HttpClient = HttpTest;

TEST_F (HttpClient, RegistersHttpAndHttpsWithTheirDefaultPorts)
{
	FUrl http (u"http://example.test/a");
	FUrl https (u"https://example.test/a");
	EXPECT_EQ (http.getPort (), 80);
	EXPECT_EQ (https.getPort (), 443);
	ASSERT_NE (http.getHandler (), nullptr);
	ASSERT_NE (https.getHandler (), nullptr);
	EXPECT_STREQ (http.getHandler ()->className (), "FUrlHttpHandler");
	EXPECT_STREQ (https.getHandler ()->className (), "FUrlHttpsHandler");
	EXPECT_TRUE (https.getHandler ()->isKindOf ("FUrlHttpHandler", true));
}

TEST_F (HttpClient, GetsTheBodyWithItsLengthAndTheRequestAsSpecified)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	FUrl url (address ("http", "127.0.0.1", server.port, "/echo/a%20b c").c_str ());
	FUrlHandler* handler = url.getHandler ();
	ASSERT_TRUE (handler->open ());
	EXPECT_TRUE (handler->open ()) << "already open";

	std::string body = readBody (handler);
	EXPECT_EQ (handler->getContentLength (), static_cast<int64> (body.size ()))
	    << "Cache-Control and Content-Type do not count as the length";
	// A stored escape is kept; only what is not yet encoded is encoded.
	EXPECT_EQ (firstLine (body), "GET /echo/a%20b%20c HTTP/1.0");
	EXPECT_TRUE (contains (body, "\r\nHost: 127.0.0.1\r\n")) << "the host without its port";
	EXPECT_TRUE (contains (body, "\r\nUser-Agent: Zelmorith HTTP URL Handler\r\n"));
	EXPECT_FALSE (contains (body, "Authorization"));

	auto* http = static_cast<FUrlHttpHandler*> (handler);
	std::u16string header (http->getReplyHeader ().text16 ());
	EXPECT_EQ (header.substr (0, 16), u"HTTP/1.0 200 OK\n") << "each header line ends in LF";
	EXPECT_NE (header.find (u"\nContent-Length: "), std::u16string::npos);
	EXPECT_TRUE (handler->close ());
	EXPECT_EQ (handler->getStream (), nullptr);
	EXPECT_FALSE (handler->close ()) << "nothing left to close";
}

TEST_F (HttpClient, ErrorStatusFailsAndLeavesNoStreamSoTheNextOpenAsksAgain)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	FUrl url (address ("http", "127.0.0.1", server.port, "/missing").c_str ());
	FUrlHandler* handler = url.getHandler ();
	EXPECT_FALSE (handler->open ());
	EXPECT_EQ (handler->getStream (), nullptr);
	EXPECT_FALSE (handler->close ());
	EXPECT_FALSE (handler->open ()) << "a failed open is not remembered as open";
	EXPECT_EQ (server.requests ().size (), 2u);
}

// A header line longer than the stream takes, or a header longer than the
// client keeps, fails the open rather than handing out a stream that stands
// inside the header.
TEST_F (HttpClient, AnOverlongHeaderFailsTheOpen)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	for (const char* path : {"/longline", "/manylines"})
	{
		SCOPED_TRACE (path);
		FUrl url (address ("http", "127.0.0.1", server.port, path).c_str ());
		FUrlHandler* handler = url.getHandler ();
		EXPECT_FALSE (handler->open ());
		EXPECT_EQ (handler->getStream (), nullptr);
	}
	FUrl plain (address ("http", "127.0.0.1", server.port, "/stay").c_str ());
	ASSERT_TRUE (plain.getHandler ()->open ()) << "an ordinary reply still opens";
	EXPECT_EQ (readBody (plain.getHandler ()), "stayed");
}

TEST_F (HttpClient, ConnectionFailureAnswersFalse)
{
	uint16 unused = 0;
	{
		nettest::LoopbackServer closed;  // a port that was free a moment ago
		unused = closed.port;
	}
	FUrl url (address ("http", "127.0.0.1", unused, "/").c_str ());
	EXPECT_FALSE (url.getHandler ()->open ());
	EXPECT_EQ (url.getHandler ()->getStream (), nullptr);
}

TEST_F (HttpClient, LocationIsFollowedOnlyForRedirectStatus)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	FUrl stay (address ("http", "127.0.0.1", server.port, "/stay").c_str ());
	ASSERT_TRUE (stay.getHandler ()->open ());
	EXPECT_EQ (readBody (stay.getHandler ()), "stayed");
	EXPECT_EQ (std::u16string (stay.getFile ().text16 ()), u"stay");

	std::string target = "http://127.0.0.1:" + std::to_string (server.port) + "/echo/there";
	FUrl moved (address ("http", "127.0.0.1", server.port, ("/redirect?to=" + target).c_str ()).c_str ());
	ASSERT_TRUE (moved.getHandler ()->open ());
	EXPECT_EQ (firstLine (readBody (moved.getHandler ())), "GET /echo/there HTTP/1.0");
	EXPECT_EQ (std::u16string (moved.getFile ().text16 ()), u"echo/there") << "the URL takes the new address";
}

TEST_F (HttpClient, RedirectLoopsAreCapped)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	FUrl url (address ("http", "127.0.0.1", server.port, "/loop").c_str ());
	EXPECT_FALSE (url.getHandler ()->open ());
	EXPECT_EQ (url.getHandler ()->getStream (), nullptr);
	EXPECT_EQ (server.requests ().size (), static_cast<size_t> (FUrlHttpHandler::kMaxRedirects + 1));
}

TEST_F (HttpClient, ProxyGetsTheFullUrlWhileHostNamesTheServer)
{
	FixtureServer proxy;
	ASSERT_TRUE (startServer (proxy, "proxy", {"--proxy"}));
	useProxy (proxy.port);
	FUrl url (u"http://origin.test:8080/a/b%20c");
	ASSERT_TRUE (url.getHandler ()->open ());
	std::string body = readBody (url.getHandler ());
	EXPECT_EQ (firstLine (body), "GET http://origin.test:8080/a/b%20c HTTP/1.0");
	EXPECT_TRUE (contains (body, "\r\nHost: origin.test\r\n"));
	EXPECT_FALSE (contains (body, "Proxy-Authorization"));
}

TEST_F (HttpClient, ProxyIsNotUsedWhenSwitchedOffOrWithoutSettings)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	for (bool withGroup : {false, true})
	{
		if (withGroup)
		{
			useProxy (1);  // nothing listens there
			settings ().setInt ("Use Proxy", 0);
		}
		FUrl url (address ("http", "127.0.0.1", server.port, "/echo").c_str ());
		ASSERT_TRUE (url.getHandler ()->open ()) << withGroup;
		EXPECT_EQ (firstLine (readBody (url.getHandler ())), "GET /echo HTTP/1.0");
	}
	EXPECT_EQ (FDefaultPool::instance ()->getDefaults ("HttpHandlerDefaults", 0, false) != nullptr, true);
}

TEST_F (HttpClient, ProxyAuthenticationSendsTheSettingsCredentialsAfter407)
{
	FixtureServer proxy;
	ASSERT_TRUE (startServer (proxy, "proxy", {"--proxy", "--proxy-auth", "pat:pw"}));
	useProxy (proxy.port);
	settings ().setString ("Proxy User", u"pat");
	settings ().setString ("Proxy Passwd", u"pw");
	FUrl url (u"http://origin.test/x");
	ASSERT_TRUE (url.getHandler ()->open ());
	auto requests = proxy.requests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_FALSE (contains (requests[0], "Proxy-Authorization"));
	EXPECT_TRUE (contains (requests[1], "\r\nProxy-Authorization: Basic cGF0OnB3\r\n"));

	// The flag stays: the next request sends the credentials at once.
	url.getHandler ()->close ();
	ASSERT_TRUE (url.getHandler ()->open ());
	EXPECT_EQ (proxy.requests ().size (), 3u);
}

TEST_F (HttpClient, ProxyChallengeIsRecognisedOnlyUnderItsExactHeaderName)
{
	FixtureServer proxy;
	ASSERT_TRUE (startServer (proxy, "proxy", {"--proxy", "--proxy-auth", "pat:pw", "--challenge-name", "proxy-authenticate"}));
	useProxy (proxy.port);
	settings ().setString ("Proxy User", u"pat");
	settings ().setString ("Proxy Passwd", u"pw");
	FUrl url (u"http://origin.test/x");
	EXPECT_FALSE (url.getHandler ()->open ()) << "a 407 without a recognised challenge is an error";
	EXPECT_EQ (proxy.requests ().size (), 1u);
}

TEST_F (HttpClient, WrongProxyCredentialsAreNotRetriedForever)
{
	FixtureServer proxy;
	ASSERT_TRUE (startServer (proxy, "proxy", {"--proxy", "--proxy-auth", "pat:pw"}));
	useProxy (proxy.port);
	settings ().setString ("Proxy User", u"pat");
	settings ().setString ("Proxy Passwd", u"wrong");
	FUrl url (u"http://origin.test/x");
	EXPECT_FALSE (url.getHandler ()->open ());
	EXPECT_EQ (proxy.requests ().size (), static_cast<size_t> (FUrlHttpHandler::kMaxAuthenticationRequests + 1));
}

TEST_F (HttpClient, Unauthorized401AsksTheUserThroughTheMessengerAndRetries)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin", {"--auth", "anna:secret"}));
	FUrl url (address ("http", "127.0.0.1", server.port, "/secret").c_str ());
	LoginScript script ({{true, u"anna", u"secret"}});
	ASSERT_TRUE (openOffTheMessengerThread (url.getHandler ()));
	EXPECT_EQ (readBody (url.getHandler ()), "welcome anna");
	ASSERT_EQ (shownLogins.size (), 1u);
	EXPECT_EQ (shownLogins[0].title, u"Authentication needed");
	auto requests = server.requests ();
	ASSERT_EQ (requests.size (), 2u);
	EXPECT_TRUE (contains (requests[1], "\r\nAuthorization: Basic YW5uYTpzZWNyZXQ=\r\n"));
}

TEST_F (HttpClient, CancelledLoginFailsWithoutAnotherRequest)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin", {"--auth", "anna:secret"}));
	FUrl url (address ("http", "127.0.0.1", server.port, "/secret").c_str ());
	LoginScript script ({{false, u"anna", u"secret"}});
	EXPECT_FALSE (openOffTheMessengerThread (url.getHandler ()));
	EXPECT_EQ (url.getHandler ()->getStream (), nullptr);
	EXPECT_EQ (shownLogins.size (), 1u);
	EXPECT_EQ (server.requests ().size (), 1u);
}

TEST_F (HttpClient, RepeatedUnauthorizedAnswersAreCapped)
{
	FixtureServer server;
	ASSERT_TRUE (startServer (server, "origin"));
	FUrl url (address ("http", "127.0.0.1", server.port, "/always401").c_str ());
	std::vector<LoginAnswer> answers (FUrlHttpHandler::kMaxAuthenticationRequests + 2, {true, u"anna", u"x"});
	LoginScript script (answers);
	EXPECT_FALSE (openOffTheMessengerThread (url.getHandler ()));
	EXPECT_EQ (shownLogins.size (), static_cast<size_t> (FUrlHttpHandler::kMaxAuthenticationRequests));
	EXPECT_EQ (server.requests ().size (), static_cast<size_t> (FUrlHttpHandler::kMaxAuthenticationRequests + 1));
	// The dialog shows the name entered before.
	ASSERT_GE (shownLogins.size (), 2u);
	EXPECT_EQ (shownLogins[1].user, u"anna");
}

TEST_F (HttpClient, CredentialsStayWithTheServerThatAskedForThem)
{
	FixtureServer asking, other;
	ASSERT_TRUE (startServer (asking, "asking", {"--auth", "anna:secret"}));
	ASSERT_TRUE (startServer (other, "other"));
	struct Case
	{
		uint16 targetPort;
		bool credentialsFollow;
	} cases[] = {{asking.port, true}, {other.port, false}};
	for (const Case& c : cases)
	{
		std::string target = "http://127.0.0.1:" + std::to_string (c.targetPort) + "/echo";
		FUrl url (address ("http", "127.0.0.1", asking.port, ("/secret-redirect?to=" + target).c_str ()).c_str ());
		LoginScript script ({{true, u"anna", u"secret"}});
		ASSERT_TRUE (openOffTheMessengerThread (url.getHandler ())) << c.targetPort;
		std::string body = readBody (url.getHandler ());
		EXPECT_EQ (contains (body, "Authorization: Basic YW5uYTpzZWNyZXQ="), c.credentialsFollow) << body;
	}
}

//------------------------------------------------------------------------------
// The server's certificate names localhost and 127.0.0.1, which resolve
// without a hosts file of the test's own.
struct HttpsClient: HttpTest
{
	TestCertificates certificates;
	FixtureServer secure;

	void SetUp () override
	{
		HttpTest::SetUp ();
		std::filesystem::create_directories (root + "/certificates");
		ASSERT_TRUE (certificates.make (root + "/certificates", "localhost")) << "the openssl command made no test CA";
		ASSERT_TRUE (startServer (secure, "secure",
		                          {"--tls", certificates.path ("server.pem"), certificates.path ("server.key"), "--auth",
		                           "anna:secret"}));
	}
};

TEST_F (HttpsClient, ReadsThroughTlsWhenTheCertificateLeadsToTheTrustedAuthority)
{
	trust (certificates.path ("ca.pem"));
	for (const char* host : {"localhost", "127.0.0.1"})
	{
		FUrl url (address ("https", host, secure.port, "/echo/a b").c_str ());
		ASSERT_TRUE (url.getHandler ()->open ()) << host;
		std::string body = readBody (url.getHandler ());
		EXPECT_EQ (firstLine (body), "GET /echo/a%20b HTTP/1.0");
		EXPECT_EQ (url.getHandler ()->getContentLength (), static_cast<int64> (body.size ()));
		EXPECT_TRUE (url.getHandler ()->close ());
	}
}

TEST_F (HttpsClient, RefusesServersItCannotVerify)
{
	// A certificate made out to other.test (and 127.0.0.1) by an authority
	// that is trusted, on a server of its own reached as localhost.
	TestCertificates elsewhere;
	ASSERT_TRUE (elsewhere.make (root + "/elsewhere", "other.test")) << "the openssl command made no test CA";
	FixtureServer misnamed;
	ASSERT_TRUE (startServer (misnamed, "misnamed", {"--tls", elsewhere.path ("server.pem"), elsewhere.path ("server.key")}));

	struct Case
	{
		std::string trusted;  // empty: no cacert.pem beside the program
		FixtureServer& server;
	} cases[] = {
	    {"", secure},
	    {certificates.path ("other.pem"), secure},  // signed by an authority nobody trusts
	    {elsewhere.path ("ca.pem"), misnamed},      // a certificate made out to another name
	};
	for (const Case& c : cases)
	{
		std::filesystem::remove (root + "/program/cacert.pem");
		if (!c.trusted.empty ())
			trust (c.trusted);
		FUrl url (address ("https", "localhost", c.server.port, "/echo").c_str ());
		EXPECT_FALSE (url.getHandler ()->open ()) << c.trusted;
		EXPECT_EQ (url.getHandler ()->getStream (), nullptr);
	}
	EXPECT_TRUE (secure.requests ().empty ()) << "no request reached the server";
	EXPECT_TRUE (misnamed.requests ().empty ()) << "no request reached the misnamed server";

	// The same authority's certificate opens where the name fits.
	FUrl fitting (address ("https", "127.0.0.1", misnamed.port, "/echo").c_str ());
	EXPECT_TRUE (fitting.getHandler ()->open ()) << "the misnamed server is refused for its name alone";
}

TEST_F (HttpsClient, NeverSpeaksPlainHttpToAServer)
{
	FixtureServer plain;
	ASSERT_TRUE (startServer (plain, "plain"));
	trust (certificates.path ("ca.pem"));
	FUrl url (address ("https", "127.0.0.1", plain.port, "/echo").c_str ());
	EXPECT_FALSE (url.getHandler ()->open ());
	EXPECT_TRUE (plain.requests ().empty ()) << "the server saw no readable request";
}

TEST_F (HttpsClient, RedirectToHttpIsRefused)
{
	FixtureServer plain;
	ASSERT_TRUE (startServer (plain, "plain"));
	trust (certificates.path ("ca.pem"));
	std::string target = "http://127.0.0.1:" + std::to_string (plain.port) + "/echo";
	FUrl url (address ("https", "localhost", secure.port, ("/redirect?to=" + target).c_str ()).c_str ());
	EXPECT_FALSE (url.getHandler ()->open ());
	EXPECT_EQ (std::u16string (url.getProtocol ().text16 ()), u"https") << "the URL keeps its address";
	EXPECT_TRUE (plain.requests ().empty ());

	// To https it is followed.
	std::string secureTarget = "https://localhost:" + std::to_string (secure.port) + "/echo/moved";
	FUrl moved (address ("https", "localhost", secure.port, ("/redirect?to=" + secureTarget).c_str ()).c_str ());
	ASSERT_TRUE (moved.getHandler ()->open ());
	EXPECT_EQ (firstLine (readBody (moved.getHandler ())), "GET /echo/moved HTTP/1.0");
}

TEST_F (HttpsClient, ThroughAProxyItTunnelsWithConnectAndKeepsTheRequestInside)
{
	FixtureServer proxy;
	ASSERT_TRUE (startServer (proxy, "proxy",
	                          {"--proxy", "--proxy-auth", "pat:pw", "--tunnel-to", std::to_string (secure.port)}));
	trust (certificates.path ("ca.pem"));
	useProxy (proxy.port);
	settings ().setString ("Proxy User", u"pat");
	settings ().setString ("Proxy Passwd", u"pw");

	FUrl url (address ("https", "localhost", secure.port, "/secret").c_str ());
	LoginScript script ({{true, u"anna", u"secret"}});
	ASSERT_TRUE (openOffTheMessengerThread (url.getHandler ()));
	EXPECT_EQ (readBody (url.getHandler ()), "welcome anna");

	std::string authority = "localhost:" + std::to_string (secure.port);
	auto seenByProxy = proxy.requests ();
	ASSERT_EQ (seenByProxy.size (), 3u) << "a 407, then a tunnel before and after the login";
	EXPECT_FALSE (contains (seenByProxy[0], "Proxy-Authorization"));
	for (const auto& head : seenByProxy)
	{
		EXPECT_EQ (firstLine (head), "CONNECT " + authority + " HTTP/1.0");
		EXPECT_FALSE (contains (head, "\r\nAuthorization")) << "the server's credentials stay inside TLS";
	}
	EXPECT_TRUE (contains (seenByProxy[1], "Proxy-Authorization: Basic cGF0OnB3"));
	EXPECT_TRUE (contains (seenByProxy[2], "Proxy-Authorization: Basic cGF0OnB3"));

	auto seenByServer = secure.requests ();
	ASSERT_EQ (seenByServer.size (), 2u);
	EXPECT_EQ (firstLine (seenByServer[1]), "GET /secret HTTP/1.0");
	EXPECT_FALSE (contains (seenByServer[1], "Proxy-Authorization")) << "proxy credentials stay with the proxy";
}

} // namespace
