// The browser login with real processes: the program, the scripted browser
// it starts through $BROWSER and the local HTTPS stand-in of the service.

#include "../net/httpfixture.h"
#include "fixtureprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string flowFileText (const std::string& path)
{
	std::ifstream in (path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

std::string windowsPathOf (const std::string& hostPath)
{
	std::string text = "Z:" + hostPath;
	for (char& c : text)
		if (c == '/')
			c = '\\';
	return text;
}

// The service stand-in; ended (by its id) when this goes.
struct ServiceServer
{
	pid_t pid = -1;
	int toServer = -1;
	uint16 port = 0;

	bool start (const std::vector<std::string>& options)
	{
		std::vector<std::string> words = {httptest::fixturesFolder () + "/soundcloudserver.py"};
		words.insert (words.end (), options.begin (), options.end ());
		port = static_cast<uint16> (startFixtureServer (words, pid, toServer));
		return port != 0;
	}
	void stop ()
	{
		if (toServer >= 0)
			close (toServer);
		toServer = -1;
		if (pid > 0)
		{
			kill (pid, SIGTERM);
			waitpid (pid, nullptr, 0);
		}
		pid = -1;
	}
	~ServiceServer () { stop (); }
};

class LoginFlow: public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-login-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		for (const char* folder : {"program", "home", "runtime", "temp", "request", "certificates"})
			fs::create_directories (root + "/" + folder);
		// Only a private runtime folder carries the hand-over of a second start.
		fs::permissions (root + "/runtime", fs::perms::owner_all);
		ASSERT_TRUE (certificates.make (root + "/certificates")) << "the openssl command made no test CA";
		program = root + "/program/trackloft";
		fs::copy_file (TRACKLOFT_PROGRAM, program);
		fs::copy_file (certificates.path ("ca.pem"), root + "/program/cacert.pem");
		browserLog = root + "/browser.log";
		serverLog = root + "/server.log";
		audio = root + "/request/song one.wav";
		std::ofstream (audio, std::ios::binary) << std::string (4096, '\x11');
		request = root + "/request/request.xml";
		std::ofstream (root + "/request.copy") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		                           "<AudioExportDescription version=\"1.0\">\n"
		                           "  <Application><ProductFamily>Meridel</ProductFamily></Application>\n"
		                           "  <Configuration><Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		                           "</Configuration>\n"
		                           "  <Track><Path>"
		                        << windowsPathOf (audio)
		                        << "</Path><MediaTrackTitle>Song One</MediaTrackTitle></Track>\n"
		                           "</AudioExportDescription>\n";
		fs::copy_file (root + "/request.copy", request);
	}
	void TearDown () override
	{
		server.stop ();
		std::error_code ignored;
		fs::remove_all (root, ignored);
	}

	bool startServer (std::vector<std::string> more = {})
	{
		std::vector<std::string> options = {"--tls", certificates.path ("server.pem"), certificates.path ("server.key"),
		                                    "--token", "t0k/en", "--log", serverLog};
		options.insert (options.end (), more.begin (), more.end ());
		return server.start (options);
	}

	// The token file as a login leaves it: "t0k/en" for Meridel, or another
	// token in its Base64 form.
	void storeToken (const char* base64 = "dDBrL2Vu")
	{
		std::string folder = root + "/home/.config/Zelmorith/Zelmorith Trackloft";
		fs::create_directories (folder);
		std::ofstream (folder + "/scat.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scat>\n"
		                                        "   <string name=\"Meridel\" value=\""
		                                     << base64 << "\"/>\n</scat>\n";
	}

	// A logout handed over to the running program; true once it was taken.
	bool logOut (uint16 port)
	{
		if (run ("zlmr://meridel/logout", port) != 0)
			return false;
		std::string tokens = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
		for (int i = 0; i < 600 && flowFileText (tokens).find ("dDBrL2Vu") != std::string::npos; i++)
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		return flowFileText (tokens).find ("dDBrL2Vu") == std::string::npos;
	}

	// A request of one track, or of two when a title for a track before it is given.
	std::string requestText (const char* host, const char* title, const char* before = nullptr)
	{
		auto track = [&] (const char* named) {
			return "<Track><Path>" + windowsPathOf (audio) + "</Path><MediaTrackTitle>" + named +
			       "</MediaTrackTitle></Track>";
		};
		return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AudioExportDescription version=\"1.0\">"
		                    "<Application><ProductFamily>") +
		       host +
		       "</ProductFamily></Application>"
		       "<Configuration><GuiMode>true</GuiMode><Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		       "</Configuration>" +
		       (before ? track (before) : std::string ()) + track (title) + "</AudioExportDescription>\n";
	}
	// The server log once it holds the text that many times; false after a minute.
	static bool waitFor (const std::string& file, const std::string& text, size_t times)
	{
		for (int i = 0; i < 600; i++)
		{
			std::string whole = flowFileText (file);
			size_t found = 0;
			for (size_t at = whole.find (text); at != std::string::npos; at = whole.find (text, at + 1))
				found++;
			if (found >= times)
				return true;
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		}
		return false;
	}

	// Waits until the file holds the text; false after a minute.
	static bool waitFor (const std::string& file, const std::string& text)
	{
		for (int i = 0; i < 600; i++)
		{
			if (flowFileText (file).find (text) != std::string::npos)
				return true;
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		}
		return false;
	}

	// Runs the program with the argument to its end; its exit code.
	int run (const std::string& argument, uint16 port) { return finish (start (argument, port)); }
	static int finish (pid_t child)
	{
		if (child < 0)
			return -1;
		int status = 0;
		waitpid (child, &status, 0);
		return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
	}
	pid_t start (const std::string& argument, uint16 port)
	{
		std::string hosts = "127.0.0.1:" + std::to_string (port);
		std::vector<std::string> variables = {
		    "HOME=" + root + "/home",
		    "XDG_RUNTIME_DIR=" + root + "/runtime",
		    "TMPDIR=" + root + "/temp",
		    "PATH=" + std::string (getenv ("PATH") ? getenv ("PATH") : "/usr/bin:/bin"),
		    "BROWSER=" + httptest::fixturesFolder () + "/scriptedbrowser.py",
		    "SCRIPTED_BROWSER_LOG=" + browserLog,
		    "SCRIPTED_BROWSER_CA=" + certificates.path ("ca.pem"),
		    "SCRIPTED_BROWSER_PROGRAM=" + program,
		    "TRACKLOFT_SITE_HOST=" + hosts,
		    "TRACKLOFT_API_HOST=" + hosts,
		    // Every alert box of the run is answered with its first button.
		    "WINPOSIX_WINDOW_KEYS=Zelmorith Trackloft=Return;Zelmorith Trackloft=Return;Zelmorith Trackloft=Return;"
		    "Zelmorith Trackloft=Return;Zelmorith Trackloft=Return",
		};
		variables.insert (variables.end (), extraVariables.begin (), extraVariables.end ());
		std::vector<char*> environment;
		for (auto& variable : variables)
			environment.push_back (variable.data ());
		environment.push_back (nullptr);
		std::string argumentText = argument;
		std::vector<char*> argv = {program.data (), argumentText.data (), nullptr};
		pid_t child = -1;
		if (posix_spawn (&child, program.c_str (), nullptr, nullptr, argv.data (), environment.data ()) != 0)
			return -1;
		return child;
	}

	// The browser's log once it holds the text (the browser runs on after
	// the program that started it has ended); what it holds after a minute
	// otherwise.
	std::string browserLogWith (const std::string& text)
	{
		for (int i = 0; i < 600 && flowFileText (browserLog).find (text) == std::string::npos; i++)
			std::this_thread::sleep_for (std::chrono::milliseconds (100));
		return flowFileText (browserLog);
	}

	std::string root, program, browserLog, serverLog, audio, request;
	std::vector<std::string> extraVariables;  // more of the program's environment
	httptest::TestCertificates certificates;
	ServiceServer server;
};

} // namespace

TEST_F (LoginFlow, WithoutATokenTheBrowserLogsInAndTheRememberedRequestIsUploaded)
{
	ASSERT_TRUE (startServer ());
	// The login is started: the request waits for its answer.
	EXPECT_EQ (run (windowsPathOf (request), server.port), 3);
	// The first process ended with the login sent off and its request kept.
	EXPECT_TRUE (fs::exists (request));

	std::string log = browserLogWith ("exit ");
	std::string site = "https://127.0.0.1:" + std::to_string (server.port);
	std::regex connect ("^" + site +
	                    "/connect\\?response_type=code_and_token&client_id=c3f17a0e5b9d2846f0e4a1c7d95b3e28"
	                    "&redirect_uri=zlmr://meridel/successfullLogin&state=[0-9a-f]{32}\n");
	EXPECT_TRUE (std::regex_search (log, connect)) << log;
	EXPECT_NE (log.find ("exit 0 zlmr://meridel/successfullLogin?"), std::string::npos) << log;

	// The second process took the token and uploaded the remembered request.
	std::string received = flowFileText (serverLog);
	EXPECT_NE (received.find ("/me?oauth_token=t0k/en"), std::string::npos) << received;
	EXPECT_NE (received.find ("\"path\": \"/tracks\""), std::string::npos) << received;
	EXPECT_NE (browserLogWith ("/edit\n").find ("/edit\n"), std::string::npos);
	EXPECT_FALSE (fs::exists (request));
}

TEST_F (LoginFlow, AFailedTokenCheckEndsTheRunWithoutBrowserAndKeepsTheRequest)
{
	// A first request logs in, so a token is stored.
	ASSERT_TRUE (startServer ());
	uint16 port = server.port;
	ASSERT_EQ (run (windowsPathOf (request), port), 3);
	ASSERT_NE (browserLogWith ("exit ").find ("exit 0"), std::string::npos);
	ASSERT_FALSE (fs::exists (request));
	// The uploaded track's edit page is opened by a browser of its own.
	std::string before = browserLogWith ("/edit\n");

	// The next one finds nobody where the API should be. Another export (the
	// same one again sends nothing: it went).
	server.stop ();
	std::ofstream (request) << flowFileText (root + "/request.copy") << "<!-- exported again -->\n";
	EXPECT_EQ (run (windowsPathOf (request), port), 1);
	EXPECT_EQ (flowFileText (browserLog), before);  // no browser
	EXPECT_TRUE (fs::exists (request));          // nothing lost
}

// Whatever a second start hands over, the running upload goes on to its end
// and its request file goes with it. The held reply is released only once
// the running process has taken the argument (its alert drawn, the logout's
// token gone), so the outcome never hangs on the program's silence limit.
TEST_F (LoginFlow, ASecondStartHandsItsRequestToTheRunningUpload)
{
	struct Case
	{
		const char* name;
		std::string secondText;  // the second request file; empty: none is written
		bool secondIsFile;       // else the second argument is a logout address
		const char* told;        // what the running process draws once it took the argument
		int uploads;             // tracks the server receives in all
		bool secondKept;         // the second request file is still there at the end
		int status;              // the running process's exit status: a refused hand-over is its own alert
	};
	const Case cases[] = {
	    // Same host: queued behind the running track.
	    {"same host", requestText ("Meridel", "Second Take"), true, nullptr, 2, false, 0},
	    // Another host: refused with the alert, its file untouched.
	    {"other host", requestText ("Pellino", "Second Take"), true, "2 different Zelmorith applications", 1, true, 0},
	    // A file that cannot be read is told in an alert of its own.
	    {"other root", "<Other/>", true, "second.xml", 1, true, 0},
	    {"no file", "", true, "second.xml", 1, false, 0},
	    // A logout takes the stored token away and leaves the run as it is.
	    {"logout", "", false, nullptr, 1, false, 0},
	};
	std::string textLog = root + "/texts.log";
	std::string tokenFile = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
	extraVariables = {"WINPOSIX_TEXT_LOG=" + textLog};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::string control = root + "/control";
		std::ofstream (control) << "tracks hold\n";
		fs::remove (control + ".release");
		fs::remove (serverLog);
		fs::remove (textLog);
		// Each case sends the first request anew: the outbox forgets what went.
		fs::remove (fs::path (tokenFile).parent_path () / "Zelmorith Trackloft Outbox.xml");
		ASSERT_TRUE (startServer ({"--control", control}));
		storeToken ();
		std::string first = root + "/request/first.xml";
		std::string second = root + "/request/second.xml";
		std::ofstream (first) << requestText ("Meridel", "First Take");
		fs::remove (second);
		if (!c.secondText.empty ())
			std::ofstream (second) << c.secondText;

		pid_t running = start (windowsPathOf (first), server.port);
		ASSERT_TRUE (waitFor (serverLog, "\"path\": \"/tracks\"")) << "the first upload never started";
		// The second start hands its argument over and ends.
		EXPECT_EQ (run (c.secondIsFile ? windowsPathOf (second) : "zlmr://meridel/logout", server.port), 0);
		if (c.told)
		{
			EXPECT_TRUE (waitFor (textLog, c.told)) << "the running process never took the argument";
		}
		if (!c.secondIsFile)
		{
			for (int i = 0; i < 600 && flowFileText (tokenFile).find ("dDBrL2Vu") != std::string::npos; i++)
				std::this_thread::sleep_for (std::chrono::milliseconds (100));
			EXPECT_EQ (flowFileText (tokenFile).find ("dDBrL2Vu"), std::string::npos) << "no logout";
		}
		std::ofstream (control + ".release") << "go";
		EXPECT_EQ (finish (running), c.status);

		std::string received = flowFileText (serverLog);
		size_t posts = 0;
		for (size_t at = 0; (at = received.find ("\"path\": \"/tracks\"", at)) != std::string::npos; at++)
			posts++;
		EXPECT_EQ (posts, static_cast<size_t> (c.uploads));
		EXPECT_EQ (received.find ("Second Take") != std::string::npos, c.uploads == 2);
		EXPECT_FALSE (fs::exists (first));
		EXPECT_EQ (fs::exists (second), c.secondKept);
		server.stop ();
	}
}

// The login redirect reaches the first process while it still uploads: a
// second request of the same host needed a new login (the user has logged
// out since the run's check), the browser hands the token back at once.
// Each track goes once and the run ends normally.
TEST_F (LoginFlow, ARedirectHandedToTheRunningProcessSendsEveryTrackOnce)
{
	std::string control = root + "/control";
	// The first request's token check, its track held.
	std::ofstream (control) << "me ok\ntracks hold\n";
	ASSERT_TRUE (startServer ({"--control", control}));
	storeToken ();
	std::string first = root + "/request/first.xml";
	std::string second = root + "/request/second.xml";
	std::ofstream (first) << requestText ("Meridel", "First Take");
	std::ofstream (second) << requestText ("Meridel", "Second Take");
	extraVariables = {"SCRIPTED_BROWSER_HAND_OVER=1"};

	pid_t running = start (windowsPathOf (first), server.port);
	ASSERT_TRUE (waitFor (serverLog, "\"path\": \"/tracks\"", 1)) << "the held upload never started";
	ASSERT_TRUE (logOut (server.port));
	EXPECT_EQ (run (windowsPathOf (second), server.port), 0);
	// The browser's start of the redirect has handed it over and ended, and
	// the running process has checked the new token.
	EXPECT_NE (browserLogWith ("exit ").find ("exit 0 zlmr://meridel/successfullLogin?"), std::string::npos)
	    << flowFileText (browserLog);
	auto checks = [&] {
		std::string received = flowFileText (serverLog);
		size_t count = 0;
		for (size_t at = 0; (at = received.find ("/me?oauth_token=", at)) != std::string::npos; at++)
			count++;
		return count;
	};
	// The first request's, and the new token's (none was there to check).
	for (int i = 0; i < 600 && checks () < 2; i++)
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
	EXPECT_EQ (checks (), 2u);
	std::ofstream (control + ".release") << "go";
	EXPECT_EQ (finish (running), 0);

	std::string received = flowFileText (serverLog);
	size_t firsts = 0, seconds = 0;
	for (size_t at = 0; (at = received.find ("First Take", at)) != std::string::npos; at++)
		firsts++;
	for (size_t at = 0; (at = received.find ("Second Take", at)) != std::string::npos; at++)
		seconds++;
	EXPECT_EQ (firsts, 1u) << received;
	EXPECT_EQ (seconds, 1u) << received;
	EXPECT_FALSE (fs::exists (first));
	EXPECT_FALSE (fs::exists (second));
}

// A second start with a request file that the running process has in hand
// already: the one it uploads, or one that waits for the browser login
// behind that upload. Nothing is read again: each track goes up once, and
// the login the file waits for is the one whose answer takes it.
TEST_F (LoginFlow, ARequestFileInHandHandedOverAgainIsNotReadAgain)
{
	std::string control = root + "/control";
	std::string first = root + "/request/first.xml";
	std::string second = root + "/request/second.xml";
	auto count = [] (const std::string& text, const std::string& word) {
		size_t found = 0;
		for (size_t at = 0; (at = text.find (word, at)) != std::string::npos; at++)
			found++;
		return found;
	};
	for (bool waitsForLogin : {false, true})
	{
		SCOPED_TRACE (waitsForLogin ? "waiting for the login" : "uploading");
		fs::remove (control + ".release");
		fs::remove (serverLog);
		fs::remove (browserLog);
		// Waiting for the login, the user logs out during the upload, so the
		// second request needs a login, and every check of the old code's
		// second reading would open the connect page anew.
		std::ofstream (control) << "me valid\ntracks hold\n";
		storeToken ();
		extraVariables = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
		ASSERT_TRUE (startServer ({"--control", control}));
		// Other bytes than the first pass's, which went.
		std::ofstream (first) << requestText ("Meridel", waitsForLogin ? "First Take Again" : "First Take");
		std::ofstream (second) << requestText ("Meridel", "Second Take");

		pid_t running = start (windowsPathOf (first), server.port);
		ASSERT_TRUE (waitFor (serverLog, "\"path\": \"/tracks\"", 1)) << "the held upload never started";
		std::string again = first;
		if (waitsForLogin)
		{
			ASSERT_TRUE (logOut (server.port));
			EXPECT_EQ (run (windowsPathOf (second), server.port), 0);
			ASSERT_TRUE (waitFor (browserLog, "redirect ")) << "no login was asked for";
			again = second;
		}
		EXPECT_EQ (run (windowsPathOf (again), server.port), 0);
		if (waitsForLogin)
		{
			// The browser's answer to the one login asked for.
			std::string pages = flowFileText (browserLog);
			size_t at = pages.find ("redirect ");
			std::string redirect = pages.substr (at + 9, pages.find ('\n', at) - at - 9);
			EXPECT_EQ (run (redirect, server.port), 0);
			EXPECT_TRUE (waitFor (serverLog, "/me?oauth_token=t0k/en")) << "the login's answer was not taken";
		}
		std::ofstream (control + ".release") << "go";
		EXPECT_EQ (finish (running), 0);

		std::string received = flowFileText (serverLog);
		EXPECT_EQ (count (received, "\"path\": \"/tracks\""), waitsForLogin ? 2u : 1u) << received;
		EXPECT_EQ (count (received, "First Take"), 1u);
		EXPECT_EQ (count (received, "Second Take"), waitsForLogin ? 1u : 0u);
		EXPECT_EQ (count (flowFileText (browserLog), "/connect?"), waitsForLogin ? 1u : 0u);
		EXPECT_FALSE (fs::exists (first));
		EXPECT_EQ (fs::exists (second), !waitsForLogin);
		server.stop ();
	}
}

// The process the browser starts with the login redirect runs the whole
// upload. Every local user can read a process's command line
// (/proc/<pid>/cmdline): while it uploads, it holds neither the token nor the
// code the redirect carried.
TEST_F (LoginFlow, TheUploadingProcessShowsNoTokenInItsCommandLine)
{
	std::string control = root + "/control";
	std::ofstream (control) << "tracks hold\n";
	ASSERT_TRUE (startServer ({"--control", control}));
	// The browser leaves the redirect to the test, which starts the program
	// with it itself and so knows the uploading process.
	extraVariables = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
	ASSERT_EQ (run (windowsPathOf (request), server.port), 3);
	std::string pages = browserLogWith ("redirect ");
	size_t at = pages.find ("redirect ");
	ASSERT_NE (at, std::string::npos) << pages;
	std::string redirect = pages.substr (at + 9, pages.find ('\n', at) - at - 9);
	ASSERT_NE (redirect.find ("access_token=t0k/en"), std::string::npos) << redirect;
	ASSERT_NE (redirect.find ("code=test-code"), std::string::npos) << redirect;

	pid_t running = start (redirect, server.port);
	ASSERT_TRUE (waitFor (serverLog, "\"path\": \"/tracks\"")) << "the upload never started";
	// The upload waits for the held reply: the process is still there.
	std::string commandLine = flowFileText ("/proc/" + std::to_string (running) + "/cmdline");
	std::ofstream (control + ".release") << "go";
	EXPECT_EQ (finish (running), 0);

	EXPECT_NE (commandLine.find (program), std::string::npos) << "the process was read while it ran";
	EXPECT_EQ (commandLine.find ("t0k"), std::string::npos) << commandLine;
	EXPECT_EQ (commandLine.find ("test-code"), std::string::npos) << commandLine;
	EXPECT_FALSE (fs::exists (request)) << "the upload got through";
	// The edit page's browser is done before the test's folder goes.
	EXPECT_NE (browserLogWith ("/edit\n").find ("/edit\n"), std::string::npos);
}

// A login answer whose parameters are refused (the token twice, a token no
// service hands out) takes nothing: no token is stored, nothing goes to the
// service and the request waits with its login. The browser's proper answer
// after it still logs in and uploads the request.
TEST_F (LoginFlow, ARefusedLoginAnswerSendsNothingAndTheLoginStillWaits)
{
	ASSERT_TRUE (startServer ());
	extraVariables = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
	ASSERT_EQ (run (windowsPathOf (request), server.port), 3);
	std::string pages = browserLogWith ("redirect ");
	size_t at = pages.find ("redirect ");
	ASSERT_NE (at, std::string::npos) << pages;
	std::string redirect = pages.substr (at + 9, pages.find ('\n', at) - at - 9);
	size_t token = redirect.find ("access_token=t0k/en");
	ASSERT_NE (token, std::string::npos) << redirect;
	std::string longToken = redirect;
	longToken.replace (token + 13, 6, std::string (100 * 1024, 'k'));
	std::string tokenFile = root + "/home/.config/Zelmorith/Zelmorith Trackloft/scat.xml";
	struct Case
	{
		const char* fault;
		std::string address;
	};
	const Case cases[] = {{"two tokens", redirect + "&access_token=other"}, {"a 100 KB token", longToken}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.fault);
		EXPECT_EQ (run (c.address, server.port), 2);
		EXPECT_FALSE (std::regex_search (flowFileText (tokenFile), std::regex ("value=\"[^\"]"))) << flowFileText (tokenFile);
		std::string received = flowFileText (serverLog);
		EXPECT_EQ (received.find ("/me?"), std::string::npos) << received;
		EXPECT_EQ (received.find ("\"path\": \"/tracks\""), std::string::npos) << received;
		EXPECT_TRUE (fs::exists (request));
	}

	EXPECT_EQ (run (redirect, server.port), 0);
	std::string received = flowFileText (serverLog);
	EXPECT_NE (received.find ("/me?oauth_token=t0k/en"), std::string::npos) << received;
	EXPECT_NE (received.find ("\"path\": \"/tracks\""), std::string::npos) << received;
	EXPECT_FALSE (fs::exists (request));
	// The edit page's browser is done before the test's folder goes.
	EXPECT_NE (browserLogWith ("/edit\n").find ("/edit\n"), std::string::npos);
}

// A service that refuses every token, also the one its login has just
// brought (an account it has shut, a changed interface): one login, then the
// run ends with the service's answer, and the request waits for another try.
TEST_F (LoginFlow, AServiceThatRefusesEveryTokenGetsOneLoginAndItsAnswerEndsTheRun)
{
	std::string control = root + "/control";
	{
		std::ofstream lines (control);
		for (int i = 0; i < 20; i++)
			lines << "me invalid\n";
	}
	ASSERT_TRUE (startServer ({"--control", control}));
	std::string textLog = root + "/texts.log";
	extraVariables = {"WINPOSIX_TEXT_LOG=" + textLog};
	EXPECT_EQ (run (windowsPathOf (request), server.port), 3);

	// The start the login's answer makes ends with what the service said.
	std::string log = browserLogWith ("exit ");
	EXPECT_NE (log.find ("exit 1 zlmr://meridel/successfullLogin?"), std::string::npos) << log;
	EXPECT_TRUE (waitFor (textLog, "SoundCloud did not accept the login that was just made")) << flowFileText (textLog);
	EXPECT_TRUE (waitFor (textLog, "401 - Unauthorized")) << flowFileText (textLog);
	std::regex connect ("/connect\\?");
	log = flowFileText (browserLog);
	EXPECT_EQ (std::distance (std::sregex_iterator (log.begin (), log.end (), connect), std::sregex_iterator ()), 1) << log;
	std::string received = flowFileText (serverLog);
	EXPECT_EQ (received.find ("\"path\": \"/tracks\""), std::string::npos) << received;
	EXPECT_TRUE (fs::exists (request));
}

// The stored token revoked: export A opens the connect page; export B's check
// of the old token answers late, and the user's login answer comes meanwhile.
// The old token's refusal belongs to the session before the login: it is
// dropped, the new token is checked, and both exports go.
TEST_F (LoginFlow, ALoginAnsweredDuringAnotherExportsCheckOfTheOldTokenSendsBoth)
{
	std::string control = root + "/control";
	std::ofstream (control) << "me invalid\nme late 3\n";
	ASSERT_TRUE (startServer ({"--control", control}));
	storeToken ("b2xk");  // revoked: the service's is t0k/en
	extraVariables = {"SCRIPTED_BROWSER_KEEP_REDIRECT=1"};
	std::string second = root + "/request/second.xml";
	std::ofstream (second) << requestText ("Meridel", "Second Take");

	ASSERT_EQ (run (windowsPathOf (request), server.port), 3);
	std::string pages = browserLogWith ("redirect ");
	size_t at = pages.find ("redirect ");
	ASSERT_NE (at, std::string::npos) << pages;
	std::string redirect = pages.substr (at + 9, pages.find ('\n', at) - at - 9);

	pid_t running = start (windowsPathOf (second), server.port);
	ASSERT_TRUE (waitFor (serverLog, "\"path\": \"/me?", 2)) << "the second export's check never started";
	EXPECT_EQ (run (redirect, server.port), 0) << "the answer is handed over to the running instance";
	EXPECT_EQ (finish (running), 0);

	std::string received = flowFileText (serverLog);
	for (const char* title : {"Song One", "Second Take"})
	{
		size_t sent = 0;
		for (size_t found = 0; (found = received.find (title, found)) != std::string::npos; found++)
			sent++;
		EXPECT_EQ (sent, 1u) << title << "\n" << received;
	}
	EXPECT_FALSE (fs::exists (request));
	EXPECT_FALSE (fs::exists (second));
}
