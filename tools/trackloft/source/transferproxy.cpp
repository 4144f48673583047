#include "transferproxy.h"

#ifdef _WIN32
#include <windows.h>
#include <winhttp.h>

#include "base/fdynlibrary.h"
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

std::mutex testSettingsLock;
std::unique_ptr<SystemProxySettings> testSettings;

std::atomic<bool> scriptMissed {false};

// The script of setProxyScriptForTesting, asked once as a real one is.
struct TestScript
{
	int wait = -1;
	bool fails = false;
	bool asked = false;
	bool failureTold = false;
	std::chrono::steady_clock::time_point askedAt;
};
TestScript testScript;

std::string lowerCase (std::string text)
{
	for (char& c : text)
		c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
	return text;
}

// "name:port" into its parts; "[::1]:443" gives "::1". No port: "443".
void splitHost (const char* host, std::string& name, std::string& port)
{
	std::string text = host ? host : "";
	port = "443";
	if (!text.empty () && text[0] == '[')
	{
		size_t close = text.find (']');
		name = text.substr (1, close == std::string::npos ? std::string::npos : close - 1);
		if (close != std::string::npos && close + 1 < text.size () && text[close + 1] == ':')
			port = text.substr (close + 2);
		return;
	}
	size_t colon = text.find (':');
	// More than one colon: a bare IPv6 address, no port.
	if (colon != std::string::npos && text.find (':', colon + 1) == std::string::npos)
	{
		name = text.substr (0, colon);
		port = text.substr (colon + 1);
		return;
	}
	name = text;
}

// The entries of a list separated by any of separators, blanks trimmed.
template <typename Each>
void forEachEntry (const std::string& list, const char* separators, Each each)
{
	size_t from = 0;
	while (from <= list.size ())
	{
		size_t end = list.find_first_of (separators, from);
		if (end == std::string::npos)
			end = list.size ();
		std::string entry = list.substr (from, end - from);
		size_t first = entry.find_first_not_of (" \t");
		size_t last = entry.find_last_not_of (" \t");
		if (first != std::string::npos && each (entry.substr (first, last - first + 1)))
			return;
		from = end + 1;
	}
}

// Case is already folded; '*' stands for any text, also none.
bool wildcardMatch (const char* pattern, const char* text)
{
	if (*pattern == 0)
		return *text == 0;
	if (*pattern == '*')
		return wildcardMatch (pattern + 1, text) || (*text && wildcardMatch (pattern, text + 1));
	return *text && *pattern == *text && wildcardMatch (pattern + 1, text + 1);
}

const char* environmentValue (const char* lower, const char* upper)
{
	const char* value = std::getenv (lower);
	if (!value || !*value)
		value = std::getenv (upper);
	return value && *value ? value : nullptr;
}

#ifdef _WIN32

std::string utf8Of (const wchar_t* text)
{
	if (!text || !*text)
		return std::string ();
	int length = WideCharToMultiByte (CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
	if (length <= 1)
		return std::string ();
	std::string out (static_cast<size_t> (length), '\0');
	WideCharToMultiByte (CP_UTF8, 0, text, -1, out.data (), length, nullptr, nullptr);
	out.resize (static_cast<size_t> (length - 1));
	return out;
}

// winhttp.dll from the system folder, looked up once: a system without it
// has no settings to read.
struct WinHttpCalls
{
	BOOL (WINAPI* getUserConfig) (WINHTTP_CURRENT_USER_IE_PROXY_CONFIG*) = nullptr;
	HINTERNET (WINAPI* open) (LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD) = nullptr;
	BOOL (WINAPI* getProxyForUrl) (HINTERNET, LPCWSTR, WINHTTP_AUTOPROXY_OPTIONS*, WINHTTP_PROXY_INFO*) = nullptr;
	BOOL (WINAPI* close) (HINTERNET) = nullptr;
	BOOL (WINAPI* setTimeouts) (HINTERNET, int, int, int, int) = nullptr;
};

template <typename Call>
void lookUp (HMODULE module, const char* name, Call& call)
{
	call = reinterpret_cast<Call> (reinterpret_cast<void (*) ()> (GetProcAddress (module, name)));
}

const WinHttpCalls& winHttp ()
{
	static const WinHttpCalls calls = [] {
		WinHttpCalls found;
		if (HMODULE module = static_cast<HMODULE> (loadSystemLibrary (u"winhttp.dll")))
		{
			lookUp (module, "WinHttpGetIEProxyConfigForCurrentUser", found.getUserConfig);
			lookUp (module, "WinHttpOpen", found.open);
			lookUp (module, "WinHttpGetProxyForUrl", found.getProxyForUrl);
			lookUp (module, "WinHttpCloseHandle", found.close);
			lookUp (module, "WinHttpSetTimeouts", found.setTimeouts);
		}
		return found;
	}();
	return calls;
}

// Each step of fetching the script (resolve, connect, send, receive): the
// whole lookup is bounded by kProxyScriptLimit besides.
constexpr int kScriptStepLimit = 1500;

// What an auto-config script (named, or found by auto-detection) answers for
// the service's address; false when none answers.
bool askAutoConfig (const std::wstring& scriptUrl, bool autoDetect, const std::string& host, SystemProxySettings& out)
{
	const WinHttpCalls& calls = winHttp ();
	if (!calls.open || !calls.getProxyForUrl || !calls.close)
		return false;
	WINHTTP_AUTOPROXY_OPTIONS options {};
	if (!scriptUrl.empty ())
	{
		options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
		options.lpszAutoConfigUrl = scriptUrl.c_str ();
	}
	if (autoDetect)
	{
		options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
		options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
	}
	options.fAutoLogonIfChallenged = TRUE;
	HINTERNET session = calls.open (L"Zelmorith Trackloft", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
	                                WINHTTP_NO_PROXY_BYPASS, 0);
	if (!session)
		return false;
	// WinHTTP's own limits are far longer (a receive waits 30 s).
	if (calls.setTimeouts)
		calls.setTimeouts (session, kScriptStepLimit, kScriptStepLimit, kScriptStepLimit, kScriptStepLimit);
	// The service's address alone: the script never sees a token.
	std::wstring url = L"https://";
	for (char c : host)
		url += static_cast<wchar_t> (static_cast<unsigned char> (c));
	url += L"/";
	WINHTTP_PROXY_INFO info {};
	bool answered = calls.getProxyForUrl (session, url.c_str (), &options, &info) != FALSE;
	if (answered)
	{
		out.proxy = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? utf8Of (info.lpszProxy) : std::string ();
		out.bypass = utf8Of (info.lpszProxyBypass);
	}
	if (info.lpszProxy)
		GlobalFree (info.lpszProxy);
	if (info.lpszProxyBypass)
		GlobalFree (info.lpszProxyBypass);
	calls.close (session);
	return answered;
}

// One script's answer for one host, shared by the thread that asks it and
// every lookup that waits for it; the thread may outlive them all.
struct ScriptAnswer
{
	std::mutex lock;
	std::condition_variable done;
	std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now ();
	bool finished = false;
	bool answered = false;
	bool failureTold = false;
	SystemProxySettings settings;
};

std::mutex scriptAnswersLock;
// Keyed by the host and the script's settings; never shrinks (a process
// asks for one or two hosts).
std::map<std::string, std::shared_ptr<ScriptAnswer>> scriptAnswers;

// The kept answer for the key, asked on a thread of its own when there is none.
std::shared_ptr<ScriptAnswer> scriptAnswerFor (const std::string& key, const std::wstring& scriptUrl, bool autoDetect,
                                               const std::string& host)
{
	std::lock_guard<std::mutex> guard (scriptAnswersLock);
	std::shared_ptr<ScriptAnswer>& kept = scriptAnswers[key];
	if (kept)
		return kept;
	auto answer = std::make_shared<ScriptAnswer> ();
	kept = answer;
	// Detached: a script that never answers must keep nobody waiting, not
	// even the end of the process.
	std::thread ([answer, scriptUrl, autoDetect, host] {
		SystemProxySettings settings;
		bool answered = askAutoConfig (scriptUrl, autoDetect, host, settings);
		std::lock_guard<std::mutex> lock (answer->lock);
		if (answer->finished)
			return;  // given up on already
		answer->finished = true;
		answer->answered = answered;
		answer->settings = settings;
		answer->done.notify_all ();
	}).detach ();
	return answer;
}

ProxyLookup lookUpUserSettings (const char* host, const std::function<bool (unsigned)>& whileWaiting)
{
	ProxyLookup lookup;
	const WinHttpCalls& calls = winHttp ();
	WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config {};
	if (!calls.getUserConfig || !calls.getUserConfig (&config))
		return lookup;
	SystemProxySettings fixed {utf8Of (config.lpszProxy), utf8Of (config.lpszProxyBypass)};
	std::wstring scriptUrl = config.lpszAutoConfigUrl ? config.lpszAutoConfigUrl : L"";
	bool autoDetect = config.fAutoDetect != FALSE;
	for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
		if (text)
			GlobalFree (text);
	lookup.settings = fixed;
	if (scriptUrl.empty () && !autoDetect)
		return lookup;

	std::string name = host ? host : "";
	std::string key = name + '\n' + utf8Of (scriptUrl.c_str ()) + (autoDetect ? "\n+" : "\n-");
	std::shared_ptr<ScriptAnswer> answer = scriptAnswerFor (key, scriptUrl, autoDetect, name);
	std::unique_lock<std::mutex> lock (answer->lock);
	const auto limit = answer->asked + std::chrono::milliseconds (kProxyScriptLimit);
	while (!answer->finished)
	{
		auto now = std::chrono::steady_clock::now ();
		if (now >= limit)
		{
			answer->finished = true;  // the thread's late answer is dropped
			break;
		}
		answer->done.wait_for (lock, std::min<std::chrono::steady_clock::duration> (limit - now, std::chrono::milliseconds (50)));
		if (answer->finished || !whileWaiting)
			continue;
		auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () - answer->asked);
		// The caller may do anything meanwhile: not under the lock.
		lock.unlock ();
		bool goOn = whileWaiting (static_cast<unsigned> (waited.count ()));
		lock.lock ();
		if (!goOn && !answer->finished)
		{
			// The script may still answer a later lookup.
			lookup.abandoned = true;
			return lookup;
		}
	}
	// A script that cannot be fetched or run leaves the static settings. Only
	// a script the user named is missed: auto-detection finding none is the
	// usual answer on a network without one (Windows has it on by default).
	if (answer->answered)
		lookup.settings = answer->settings;
	else if (!scriptUrl.empty ())
	{
		scriptMissed = true;
		if (!answer->failureTold)
			lookup.scriptFailed = answer->failureTold = true;
	}
	return lookup;
}

#else

ProxyLookup lookUpUserSettings (const char*, const std::function<bool (unsigned)>&)
{
	return ProxyLookup ();
}

#endif

} // namespace

SystemProxySettings readSystemProxySettings (const char* host)
{
	return lookUpSystemProxy (host).settings;
}

namespace {

// The lookup of setProxyScriptForTesting: the wait and the answer of a script.
ProxyLookup lookUpTestScript (const std::function<bool (unsigned)>& whileWaiting)
{
	ProxyLookup lookup;
	std::unique_lock<std::mutex> lock (testSettingsLock);
	if (testSettings)
		lookup.settings = *testSettings;
	if (!testScript.asked)
	{
		testScript.asked = true;
		testScript.askedAt = std::chrono::steady_clock::now ();
	}
	const auto limit = testScript.askedAt + std::chrono::milliseconds (testScript.wait);
	while (std::chrono::steady_clock::now () < limit)
	{
		lock.unlock ();
		std::this_thread::sleep_for (std::min<std::chrono::steady_clock::duration> (
		    limit - std::chrono::steady_clock::now (), std::chrono::milliseconds (50)));
		auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () -
		                                                                    testScript.askedAt);
		bool goOn = !whileWaiting || whileWaiting (static_cast<unsigned> (waited.count ()));
		lock.lock ();
		if (!goOn && std::chrono::steady_clock::now () < limit)
		{
			lookup.abandoned = true;
			return lookup;
		}
	}
	if (testScript.fails)
	{
		scriptMissed = true;
		if (!testScript.failureTold)
			lookup.scriptFailed = testScript.failureTold = true;
	}
	return lookup;
}

} // namespace

ProxyLookup lookUpSystemProxy (const char* host, const std::function<bool (unsigned)>& whileWaiting)
{
	{
		std::lock_guard<std::mutex> guard (testSettingsLock);
		if (testScript.wait < 0 && testSettings)
			return ProxyLookup {*testSettings, false};
	}
	{
		std::unique_lock<std::mutex> guard (testSettingsLock);
		if (testScript.wait >= 0)
		{
			guard.unlock ();
			return lookUpTestScript (whileWaiting);
		}
	}
	return lookUpUserSettings (host, whileWaiting);
}

bool proxyScriptMissed ()
{
	return scriptMissed.load ();
}

void setSystemProxySettingsForTesting (const SystemProxySettings* settings)
{
	std::lock_guard<std::mutex> guard (testSettingsLock);
	testSettings.reset (settings ? new SystemProxySettings (*settings) : nullptr);
}

void setProxyScriptForTesting (int waitMilliseconds, bool fails)
{
	std::lock_guard<std::mutex> guard (testSettingsLock);
	testScript = TestScript ();
	testScript.wait = waitMilliseconds;
	testScript.fails = fails;
	scriptMissed = false;
}

bool bypassesProxy (const std::string& bypassList, const char* host)
{
	std::string name, port;
	splitHost (host, name, port);
	name = lowerCase (name);
	bool bypassed = false;
	forEachEntry (lowerCase (bypassList), "; ,\t\r\n", [&] (std::string entry) {
		if (entry == "<local>")
			return bypassed = name.find_first_of (".:") == std::string::npos;
		size_t scheme = entry.find ("://");
		if (scheme != std::string::npos)
			entry.erase (0, scheme + 3);
		// "name:port" entries match that port only.
		bool withPort = entry.find (':') != std::string::npos && entry.find (':') == entry.rfind (':');
		std::string target = withPort ? name + ":" + port : name;
		return bypassed = wildcardMatch (entry.c_str (), target.c_str ());
	});
	return bypassed;
}

std::string chooseProxy (const SystemProxySettings& settings, const char* host)
{
	std::string forHttps, forAny;
	forEachEntry (settings.proxy, "; \t", [&] (const std::string& entry) {
		size_t equals = entry.find ('=');
		if (equals == std::string::npos)
		{
			if (forAny.empty ())
				forAny = entry;
		}
		else if (lowerCase (entry.substr (0, equals)) == "https" && forHttps.empty ())
			forHttps = entry.substr (equals + 1);
		return false;
	});
	std::string proxy = forHttps.empty () ? forAny : forHttps;
	if (proxy.empty () || bypassesProxy (settings.bypass, host))
		return std::string ();
	return proxy.find ("://") == std::string::npos ? "http://" + proxy : proxy;
}

bool environmentProxyFor (const char* host)
{
	// libcurl's order: the scheme's own variable, then the one for all.
	if (!environmentValue ("https_proxy", "HTTPS_PROXY") && !environmentValue ("all_proxy", "ALL_PROXY"))
		return false;
	const char* noProxy = environmentValue ("no_proxy", "NO_PROXY");
	if (!noProxy)
		return true;
	std::string name, port;
	splitHost (host, name, port);
	name = lowerCase (name);
	bool bypassed = false;
	forEachEntry (lowerCase (noProxy), ", \t", [&] (std::string entry) {
		if (entry == "*")
			return bypassed = true;
		if (!entry.empty () && entry[0] == '.')
			entry.erase (0, 1);
		if (entry.size () > 2 && entry.front () == '[' && entry.back () == ']')
			entry = entry.substr (1, entry.size () - 2);
		bypassed = name == entry ||
		           (name.size () > entry.size () && name.compare (name.size () - entry.size (), entry.size (), entry) == 0 &&
		            name[name.size () - entry.size () - 1] == '.');
		return bypassed;
	});
	return !bypassed;
}

namespace {

// What setTransferProxy gave a handle to offer a proxy that asks for a login:
// libcurl does not tell which scheme it answered with, so a refusal is read
// against this. A handle is set up again before each use, which replaces its
// entry; the few handles of a process leave a few entries.
struct GivenLogin
{
	long schemes = 0;  // CURLAUTH_ bits
	bool windowsLogon = false;
};
std::mutex givenLock;
std::map<const CURL*, GivenLogin> givenLogins;

void noteGivenLogin (CURL* handle, const GivenLogin& given)
{
	std::lock_guard<std::mutex> guard (givenLock);
	givenLogins[handle] = given;
}

GivenLogin givenLoginOf (CURL* handle)
{
	std::lock_guard<std::mutex> guard (givenLock);
	auto found = givenLogins.find (handle);
	return found == givenLogins.end () ? GivenLogin () : found->second;
}

} // namespace

CURLcode setTransferProxy (CURL* handle, const char* host, bool& throughProxy, bool* scriptFailed)
{
	ProxyLookup lookup = lookUpSystemProxy (host);
	if (scriptFailed)
		*scriptFailed = lookup.scriptFailed;
	const SystemProxySettings& settings = lookup.settings;
	std::string proxy = chooseProxy (settings, host);
	CURLcode result = CURLE_OK;
	noteGivenLogin (handle, GivenLogin ());
	if (!proxy.empty ())
	{
		throughProxy = true;
		result = curl_easy_setopt (handle, CURLOPT_PROXY, proxy.c_str ());
		// The system's bypass list has decided: no_proxy must not undo it.
		if (result == CURLE_OK)
			result = curl_easy_setopt (handle, CURLOPT_NOPROXY, "");
	}
	else if (!settings.proxy.empty ())
	{
		// Bypassed by the system's list: direct, whatever the environment says.
		throughProxy = false;
		return curl_easy_setopt (handle, CURLOPT_PROXY, "");
	}
	else
		throughProxy = environmentProxyFor (host);
	if (result != CURLE_OK || !throughProxy)
		return result;
	// A proxy address that names its user keeps it: libcurl gives it as Basic.
	const char* named = environmentValue ("https_proxy", "HTTPS_PROXY");
	if (!named)
		named = environmentValue ("all_proxy", "ALL_PROXY");
	bool namesUser = proxy.empty () ? named && std::strchr (named, '@') : proxy.find ('@') != std::string::npos;
	if (namesUser)
	{
		noteGivenLogin (handle, {CURLAUTH_BASIC, false});
		return result;
	}
#ifdef _WIN32
	// An office proxy asks for the Windows logon: SSPI gives the current
	// user's for an empty name, as curl's own tool does; never Basic, which
	// would send a password in the clear.
	const long logon = CURLAUTH_NEGOTIATE | CURLAUTH_NTLM;
	result = curl_easy_setopt (handle, CURLOPT_PROXYAUTH, static_cast<unsigned long> (logon));
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_PROXYUSERPWD, ":");
	if (result == CURLE_OK)
		noteGivenLogin (handle, {logon, true});
#endif
	return result;
}

int proxyPassageAfter (CURL* handle, bool throughProxy)
{
	if (!throughProxy)
		return kDirectPassage;
	long connectCode = 0;
	if (curl_easy_getinfo (handle, CURLINFO_HTTP_CONNECTCODE, &connectCode) != CURLE_OK || connectCode < 300)
		return kThroughProxy;
	if (connectCode != 407)
		return kTunnelRefused;
	long offered = 0;
	if (curl_easy_getinfo (handle, CURLINFO_PROXYAUTH_AVAIL, &offered) != CURLE_OK)
		offered = 0;
	int schemes = ((offered & CURLAUTH_BASIC) ? kOfferedBasic : 0) |
	              ((offered & (CURLAUTH_DIGEST | CURLAUTH_DIGEST_IE)) ? kOfferedDigest : 0) |
	              ((offered & CURLAUTH_NTLM) ? kOfferedNTLM : 0) | ((offered & CURLAUTH_NEGOTIATE) ? kOfferedNegotiate : 0);
	GivenLogin given = givenLoginOf (handle);
	// A scheme offered that libcurl had something to answer with: the proxy
	// took the answer, or the logon could not be made; it did not let us in.
	if (offered & given.schemes)
		return (given.windowsLogon ? kLogonRefused : kPasswordRefused) | schemes;
	if (schemes & (kOfferedNTLM | kOfferedNegotiate))
		return kLogonAsked | schemes;
	if (schemes)
		return kPasswordAsked | schemes;
	return kLoginAsked;
}

std::string proxySchemeNames (int passage)
{
	std::string names;
	const std::pair<int, const char*> known[] = {{kOfferedNegotiate, "Negotiate (Kerberos)"},
	                                             {kOfferedNTLM, "NTLM"},
	                                             {kOfferedDigest, "Digest"},
	                                             {kOfferedBasic, "Basic"}};
	for (auto& [bit, name] : known)
		if (passage & bit)
			names += (names.empty () ? "" : ", ") + std::string (name);
	return names;
}
