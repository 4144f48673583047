// The proxy and the certificate authorities of the transfers to the service:
// the user's system settings and the environment's proxy variables, a real
// tunnelling proxy (tests/fixtures/proxyserver.py) between the program and
// the SoundCloud stand-in, and the message of each way a proxy fails.

#include "transferproxy.h"
#include "uploadtestfixture.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace transferproxy_test {

namespace {

// The fixtures are on this machine: a proxy the shell named for the run of
// the tests must not take their transfers, nor those of the program started
// as a process of its own.
const bool fixturesBypassTheShellsProxy = [] {
	for (const char* name : {"no_proxy", "NO_PROXY"})
	{
		const char* set = std::getenv (name);
		std::string value = set && *set ? std::string (set) + "," : std::string ();
		setenv (name, (value + "127.0.0.1,localhost,::1").c_str (), 1);
	}
	return true;
}();

const char* const kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"};

using Variables = std::vector<std::pair<const char*, std::string>>;

// The proxy variables as given for as long as it lives; the others unset.
class ProxyEnvironment
{
public:
	explicit ProxyEnvironment (const Variables& values)
	{
		// All read before any is changed: on Windows no_proxy and NO_PROXY
		// are one variable.
		for (const char* name : kProxyVariables)
		{
			const char* value = std::getenv (name);
			saved.emplace_back (name, value ? std::optional<std::string> (value) : std::nullopt);
		}
		set (values);
	}
	~ProxyEnvironment ()
	{
		Variables values;
		for (auto& [name, value] : saved)
			if (value)
				values.emplace_back (name, *value);
		set (values);
	}

private:
	static void set (const Variables& values)
	{
		for (const char* name : kProxyVariables)
			unsetenv (name);
		for (auto& [name, value] : values)
			setenv (name, value.c_str (), 1);
	}

	std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

// One run of tests/fixtures/proxyserver.py; ended (by its id) when this goes.
class ProxyServer
{
public:
	ProxyServer () = default;
	ProxyServer (const ProxyServer&) = delete;
	~ProxyServer () { stop (); }

	// mode: "" tunnels, "--refuse" refuses, "--login" demands NTLM, "--logon" the
	// account's own logon (put into winbindd's cache), "--basic" a password.
	bool start (const std::string& folder, const char* mode = "")
	{
		// A log of its own for each proxy of the test.
		static int started = 0;
		log = folder + "/proxy-" + std::to_string (++started) + ".log";
		std::vector<std::string> words = {uploadtest::fixturesFolder () + "/proxyserver.py", "--log", log};
		if (*mode)
			words.push_back (mode);
		port = startFixtureServer (words, pid, toServer);
		return port != 0;
	}
	void stop () { stopFixtureServer (pid, toServer); }

	std::string hostAndPort () const { return "127.0.0.1:" + std::to_string (port); }

	// The request lines the proxy received, in order.
	std::vector<std::string> requests () const
	{
		std::vector<std::string> lines;
		std::istringstream in (uploadtest::readWhole (log));
		for (std::string line; std::getline (in, line);)
			lines.push_back (line);
		return lines;
	}

	int port = 0;

private:
	std::string log;
	pid_t pid = -1;
	int toServer = -1;
};

size_t postsReceived (const uploadtest::SoundCloudServer& server)
{
	size_t posts = 0;
	for (auto& record : server.records ())
		posts += record["kind"] == "request" && record["method"] == "POST" ? 1 : 0;
	return posts;
}

class ProxyUpload: public UploadTest
{
protected:
	void SetUp () override
	{
		UploadTest::SetUp ();
		ASSERT_TRUE (proxy.start (base));
	}
	void TearDown () override
	{
		setSystemProxySettingsForTesting (nullptr);
		proxy.stop ();
		UploadTest::TearDown ();
	}

	// One track up, as the run ends it: true when the service took it.
	bool uploadOne ()
	{
		newApplication ();
		queue (makeRequest ("one.wav"));
		app->startUpload (host);
		EXPECT_TRUE (waitForRunEnd ());
		return count (app->doneRequests) == 1;
	}

	void trustOnly (const char* pem)
	{
		// Removed first: MinGW's copy_file (GCC 12) fails with "File exists"
		// where it should overwrite.
		std::filesystem::remove (base + "/program/cacert.pem");
		std::filesystem::copy_file (authority ().path (pem), base + "/program/cacert.pem");
	}

	std::string tunnelLine () const { return "CONNECT " + server.hostAndPort () + " HTTP/1.1"; }

	ProxyServer proxy;
};

} // namespace

// The WinHTTP forms of the user's settings: one proxy for all, or one per
// scheme; a bypass list of exact names, wildcards, names with a port and
// "<local>" for a name without a dot.
TEST (TransferProxy, TheSystemSettingsChooseTheProxyOfTheServiceHost)
{
	struct Case
	{
		const char* proxy;
		const char* bypass;
		const char* host;
		const char* chosen;  // empty: direct
	};
	const Case cases[] = {
	    {"", "", "api.soundcloud.com", ""},
	    {"proxy.corp:8080", "", "api.soundcloud.com", "http://proxy.corp:8080"},
	    {"http=web.corp:80;https=tls.corp:3128;ftp=f.corp:21", "", "api.soundcloud.com", "http://tls.corp:3128"},
	    {"http=web.corp:80", "", "api.soundcloud.com", ""},
	    {"https://secure.corp:443", "", "api.soundcloud.com", "https://secure.corp:443"},
	    {" proxy.corp:8080 ", "", "api.soundcloud.com", "http://proxy.corp:8080"},
	    {"proxy.corp:8080", "<local>", "intranet", ""},
	    {"proxy.corp:8080", "<local>", "api.soundcloud.com", "http://proxy.corp:8080"},
	    {"proxy.corp:8080", "<local>;*.soundcloud.com", "api.soundcloud.com", ""},
	    {"proxy.corp:8080", "*.soundcloud.com", "soundcloud.com", "http://proxy.corp:8080"},
	    {"proxy.corp:8080", "API.SoundCloud.COM", "api.soundcloud.com", ""},
	    {"proxy.corp:8080", "api.soundcloud.co", "api.soundcloud.com", "http://proxy.corp:8080"},
	    {"proxy.corp:8080", "10.*, 127.0.0.1", "127.0.0.1:8443", ""},
	    {"proxy.corp:8080", "10.*", "10.1.2.3", ""},
	    {"proxy.corp:8080", "127.0.0.1:8443", "127.0.0.1:8443", ""},
	    {"proxy.corp:8080", "127.0.0.1:8443", "127.0.0.1", "http://proxy.corp:8080"},
	    {"proxy.corp:8080", "https://*.example.net", "upload.example.net", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.proxy) + " | " + c.bypass + " | " + c.host);
		EXPECT_EQ (chooseProxy ({c.proxy, c.bypass}, c.host), c.chosen);
	}
}

// The same variables and order as libcurl: the scheme's own, then the one
// for all schemes; no_proxy names hosts and their domains.
TEST (TransferProxy, TheEnvironmentSaysWhenLibcurlTakesAProxy)
{
	struct Case
	{
		Variables variables;
		const char* host;
		bool through;
	};
	const Case cases[] = {
	    {{}, "api.soundcloud.com", false},
	    {{{"https_proxy", "http://p:1"}}, "api.soundcloud.com", true},
	    {{{"HTTPS_PROXY", "http://p:1"}}, "api.soundcloud.com", true},
	    {{{"all_proxy", "http://p:1"}}, "api.soundcloud.com", true},
	    {{{"https_proxy", "http://p:1"}, {"no_proxy", "*"}}, "api.soundcloud.com", false},
	    {{{"https_proxy", "http://p:1"}, {"no_proxy", "localhost, .soundcloud.com"}}, "api.soundcloud.com", false},
	    {{{"https_proxy", "http://p:1"}, {"NO_PROXY", "soundcloud.com"}}, "api.soundcloud.com", false},
	    {{{"https_proxy", "http://p:1"}, {"no_proxy", "cloud.com"}}, "api.soundcloud.com", true},
	    {{{"https_proxy", "http://p:1"}, {"no_proxy", "127.0.0.1"}}, "127.0.0.1:8443", false},
	};
	for (const Case& c : cases)
	{
		ProxyEnvironment environment (c.variables);
		SCOPED_TRACE (c.host + std::string (c.through ? " through" : " direct"));
		EXPECT_EQ (environmentProxyFor (c.host), c.through);
	}
}

// libcurl reads the proxy variables itself: nothing in the transfers' set-up
// turns that off, and the track goes up through the proxy's tunnel.
TEST_F (ProxyUpload, AnUploadGoesThroughTheProxyTheEnvironmentNames)
{
	ProxyEnvironment environment (Variables {{"https_proxy", "http://" + proxy.hostAndPort ()}});
	ASSERT_TRUE (uploadOne ()) << endText ();
	EXPECT_EQ (proxy.requests (), std::vector<std::string> {tunnelLine ()});
	EXPECT_EQ (postsReceived (server), 1u);
}

// Under Wine the user's WinHTTP settings cannot be set for a test: they come
// in through the test seam of the function the program reads them with, and
// take the same way from there on.
TEST_F (ProxyUpload, AnUploadTakesTheProxyOfTheSystemSettingsUnlessItsHostIsBypassed)
{
	struct Case
	{
		std::string proxy;
		const char* bypass;
		bool tunnelled;
	};
	const Case cases[] = {
	    {proxy.hostAndPort (), "", true},
	    {"http=127.0.0.1:9;https=" + proxy.hostAndPort (), "", true},
	    {"http://" + proxy.hostAndPort (), "<local>", true},
	    {"http=" + proxy.hostAndPort (), "", false},
	    {proxy.hostAndPort (), "127.0.0.1", false},
	    {proxy.hostAndPort (), "localhost;127.0.*", false},
	};
	// The system's settings hold over the environment's.
	ProxyEnvironment environment (Variables {{"https_proxy", "http://127.0.0.1:9"}});
	size_t tunnels = 0;
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.proxy + " | " + c.bypass);
		SystemProxySettings settings {c.proxy, c.bypass};
		setSystemProxySettingsForTesting (&settings);
		EXPECT_TRUE (uploadOne ()) << endText ();
		tunnels += c.tunnelled ? 1 : 0;
		EXPECT_EQ (proxy.requests ().size (), tunnels);
	}
	EXPECT_EQ (proxy.requests (), std::vector<std::string> (tunnels, tunnelLine ()));
}

// A proxy nobody answers at, one that refuses the tunnel, and a certificate
// refused behind a working proxy (a firewall that inspects TLS) each end the
// run with their own text, through the system's settings or the environment.
TEST_F (ProxyUpload, EachProxyFailureSaysWhichItIs)
{
	ProxyServer refusing;
	ASSERT_TRUE (refusing.start (base, "--refuse"));
	ProxyServer gone;
	ASSERT_TRUE (gone.start (base));
	std::string goneAddress = gone.hostAndPort ();
	gone.stop ();  // nothing listens at its port any more

	const std::string refused = "The connection to the proxy server was refused. Please check the proxy settings.";
	const std::string tunnelRefused = "The proxy server refused the connection to the SoundCloud server.";
	const std::string certificate = "The certificate of the SoundCloud server was refused: the connection is not secure.";
	struct Case
	{
		std::string proxy;
		bool fromSystem;
		const char* trusted;
		std::string code;
		std::string text;
	};
	const Case cases[] = {
	    {goneAddress, true, "ca.pem", "1007", refused},
	    {goneAddress, false, "ca.pem", "1007", refused},
	    {refusing.hostAndPort (), true, "ca.pem", "1056", tunnelRefused},
	    {refusing.hostAndPort (), false, "ca.pem", "1056", tunnelRefused},
	    {proxy.hostAndPort (), true, "other.pem", "1060", certificate},
	    {proxy.hostAndPort (), false, "other.pem", "1060", certificate},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.proxy + (c.fromSystem ? " from the system" : " from the environment") + " trusting " + c.trusted);
		std::optional<ProxyEnvironment> environment;
		SystemProxySettings settings {c.proxy, ""};
		if (c.fromSystem)
			setSystemProxySettingsForTesting (&settings);
		else
			environment.emplace (Variables {{"https_proxy", "http://" + c.proxy}});
		trustOnly (c.trusted);
		EXPECT_FALSE (uploadOne ());
		std::string text = endText ();
		EXPECT_EQ (text.substr (0, text.find ('\n')).rfind ("Internal program error.", 0), 0u) << text;
		if (!c.code.empty ())
		{
			EXPECT_NE (text.find ("Error Code: " + c.code + "\n"), std::string::npos) << text;
		}
		EXPECT_EQ (text.substr (text.rfind ('\n') + 1), c.text);
		setSystemProxySettingsForTesting (nullptr);
	}
	EXPECT_EQ (refusing.requests (), std::vector<std::string> (2, tunnelLine ()));
	EXPECT_EQ (proxy.requests (), std::vector<std::string> (2, tunnelLine ()));
	EXPECT_EQ (postsReceived (server), 0u);
}

// The alert's last line for a proxy that asked for a login, by the schemes
// it offered: the Windows logon refused, the Windows logon asked for and not
// given, a user name and password asked for, those of the proxy address refused.
std::string logonRefused (const std::string& schemes)
{
	return "The proxy server did not accept your Windows logon; it offers " + schemes +
	       ". Please ask your network administrator whether your account may use the proxy.";
}
const std::string kKerberosRefused =
    "The proxy server did not accept your Windows logon; it offers Negotiate (Kerberos) alone, which needs a logon to the "
    "network's domain and the proxy named by its host name in the proxy settings. Please ask your network administrator.";
std::string logonAsked (const std::string& schemes)
{
	return "The proxy server asks for a Windows logon that could not be given; it offers " + schemes +
	       ". Please check the proxy settings or ask your network administrator.";
}
std::string passwordAsked (const std::string& schemes)
{
	return "The proxy server asks for a user name and password; it offers " + schemes +
	       ". The Zelmorith Trackloft gives a proxy only the Windows logon (Negotiate or NTLM) and sends it no password. "
	       "Please ask your network administrator to let the Windows logon through the proxy.";
}
std::string passwordRefused (const std::string& schemes)
{
	return "The proxy server did not accept the user name and password of the proxy address; it offers " + schemes +
	       ". Please check the proxy address.";
}

// A proxy that demands NTLM (407) is given the user's Windows logon through
// SSPI without a prompt: the proxy checks that the answer proves the logon
// of the account the tests run as (under Wine: the logon the proxy put into
// winbindd's cache, which Wine's NTLM takes through Samba's ntlm_auth) and
// lets the upload through. Elsewhere there is no logon to give, and the run
// ends saying that the proxy asks for a login, not that it refused.
TEST_F (ProxyUpload, AProxyThatDemandsNTLMIsGivenTheWindowsLogonOrSaidToAskForIt)
{
	ProxyServer asking;
#ifdef _WIN32
	const char* mode = "--logon";
#else
	const char* mode = "--login";
#endif
	ASSERT_TRUE (asking.start (base, mode));
	std::vector<std::string> lines = asking.requests ();
	if (!lines.empty () && lines[0].rfind ("NO LOGON ", 0) == 0)
		GTEST_SKIP () << "Wine's: Wine cannot make a logon on this machine: " << lines[0].substr (9);
	for (bool fromSystem : {true, false})
	{
		SCOPED_TRACE (fromSystem ? "from the system" : "from the environment");
		std::optional<ProxyEnvironment> environment;
		SystemProxySettings settings {asking.hostAndPort (), ""};
		if (fromSystem)
			setSystemProxySettingsForTesting (&settings);
		else
			environment.emplace (Variables {{"https_proxy", "http://" + asking.hostAndPort ()}});
		size_t postsBefore = postsReceived (server);
		bool sent = uploadOne ();
		lines = asking.requests ();
		bool offered = std::count (lines.begin (), lines.end (), "LOGIN NTLM") > 0;
		size_t accepted = std::count_if (lines.begin (), lines.end (), [] (const std::string& line) {
			return line.rfind ("LOGON ", 0) == 0 && line.size () > 15 && line.compare (line.size () - 9, 9, " accepted") == 0;
		});
#ifdef _WIN32
		EXPECT_TRUE (sent) << endText () << "\nthe proxy saw:\n" << ::testing::PrintToString (lines);
		EXPECT_TRUE (offered);
		EXPECT_EQ (accepted, 1u) << ::testing::PrintToString (lines);
		EXPECT_EQ (postsReceived (server), postsBefore + 1);
#else
		EXPECT_FALSE (sent);
		EXPECT_FALSE (offered);
		EXPECT_EQ (accepted, 0u);
		std::string text = endText ();
		EXPECT_EQ (text.substr (text.rfind ('\n') + 1), logonAsked ("NTLM")) << text;
		EXPECT_EQ (postsReceived (server), postsBefore);
#endif
		setSystemProxySettingsForTesting (nullptr);
		asking.stop ();
		ASSERT_TRUE (asking.start (base, mode));
	}
}

// A proxy that takes only a user name and password (Basic) is given nothing:
// the program never sends a password in the clear, and says that the proxy
// offers Basic alone.
TEST_F (ProxyUpload, ABasicOnlyProxyIsSaidToAskForALoginThatIsNotSupported)
{
	ProxyServer basic;
	ASSERT_TRUE (basic.start (base, "--basic"));
	SystemProxySettings settings {basic.hostAndPort (), ""};
	setSystemProxySettingsForTesting (&settings);
	EXPECT_FALSE (uploadOne ());
	std::string text = endText ();
	EXPECT_EQ (text.substr (text.rfind ('\n') + 1), passwordAsked ("Basic")) << text;
	std::vector<std::string> lines = basic.requests ();
	EXPECT_EQ (std::count_if (lines.begin (), lines.end (), [] (const std::string& line) { return line.rfind ("LOGIN", 0) == 0; }), 0)
	    << ::testing::PrintToString (lines);
	EXPECT_EQ (postsReceived (server), 0u);
}

// Each refusal of a login has its own words, naming what the proxy offers: an
// office's Kerberos proxy (Negotiate alone) and an NTLM proxy that refuses the
// account did not take the Windows logon, which the Windows program gives
// (the stand-in has none to give); a proxy address that names its user and
// password had them sent, and refused. Never a password but the one named.
TEST_F (ProxyUpload, ARefusedLoginIsToldByWhatTheProxyOffersAndWhatItWasGiven)
{
	struct Case
	{
		const char* mode;
		bool namedUser;
		std::string text;
		const char* sent;  // the scheme of every login the proxy saw, or none
	};
	const Case cases[] = {
#ifdef _WIN32
	    {"--negotiate", false, kKerberosRefused, "LOGIN Negotiate"},
	    {"--refuse-logon", false, logonRefused ("NTLM"), "LOGIN NTLM"},
#else
	    {"--negotiate", false, logonAsked ("Negotiate (Kerberos)"), nullptr},
	    {"--refuse-logon", false, logonAsked ("NTLM"), nullptr},
#endif
	    {"--basic", true, passwordRefused ("Basic"), "LOGIN Basic"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (std::string (c.mode) + (c.namedUser ? " with a named user" : ""));
		ProxyServer asking;
		ASSERT_TRUE (asking.start (base, c.mode));
		std::optional<ProxyEnvironment> environment;
		SystemProxySettings settings {asking.hostAndPort (), ""};
		if (c.namedUser)
			environment.emplace (Variables {{"https_proxy", "http://anna:secret@" + asking.hostAndPort ()}});
		else
			setSystemProxySettingsForTesting (&settings);
		EXPECT_FALSE (uploadOne ());
		std::string text = endText ();
		EXPECT_EQ (text.substr (text.rfind ('\n') + 1), c.text) << text;
		std::vector<std::string> lines = asking.requests ();
		for (const std::string& line : lines)
			if (line.rfind ("LOGIN ", 0) == 0)
				EXPECT_EQ (line, c.sent ? c.sent : "no login") << ::testing::PrintToString (lines);
		// The named password went, or the words that it was refused would be false.
		if (c.namedUser)
			EXPECT_NE (std::find (lines.begin (), lines.end (), c.sent), lines.end ()) << ::testing::PrintToString (lines);
		setSystemProxySettingsForTesting (nullptr);
	}
	EXPECT_EQ (postsReceived (server), 0u);
}

#ifdef _WIN32
// The user's logon goes to a proxy through SSPI: a libcurl built without it
// has no Negotiate and answers NTLM with no user.
TEST (TransferProxy, TheWindowsLibcurlOffersTheLogonThroughSSPI)
{
	const curl_version_info_data* version = curl_version_info (CURLVERSION_NOW);
	EXPECT_NE (version->features & CURL_VERSION_SSPI, 0);
	EXPECT_NE (version->features & CURL_VERSION_SPNEGO, 0);
	EXPECT_NE (version->features & CURL_VERSION_NTLM, 0);
}
#endif

// The fixtures' own variables keep 127.0.0.1 off any proxy the shell named.
TEST_F (ProxyUpload, TheLocalServiceIsReachedWhateverProxyTheShellNamed)
{
	ASSERT_TRUE (fixturesBypassTheShellsProxy);
	Variables variables = {
	    {"https_proxy", "http://127.0.0.1:9"}, {"all_proxy", "http://127.0.0.1:9"}};
	for (const char* name : {"no_proxy", "NO_PROXY"})
		if (const char* value = std::getenv (name))
			variables.emplace_back (name, value);
	ProxyEnvironment environment (variables);
	EXPECT_TRUE (uploadOne ()) << endText ();
}

} // namespace transferproxy_test
