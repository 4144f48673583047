#include "transferproxy.h"

#ifdef _WIN32
#include <windows.h>
#include <winhttp.h>

#include "base/fdynlibrary.h"
#endif

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::mutex testSettingsLock;
std::unique_ptr<SystemProxySettings> testSettings;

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
		}
		return found;
	}();
	return calls;
}

// What an auto-config script (named, or found by auto-detection) answers for
// the service's address; false when none answers.
bool askAutoConfig (const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& config, const char* host, SystemProxySettings& out)
{
	const WinHttpCalls& calls = winHttp ();
	if (!calls.open || !calls.getProxyForUrl || !calls.close)
		return false;
	WINHTTP_AUTOPROXY_OPTIONS options {};
	if (config.lpszAutoConfigUrl && *config.lpszAutoConfigUrl)
	{
		options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
		options.lpszAutoConfigUrl = config.lpszAutoConfigUrl;
	}
	if (config.fAutoDetect)
	{
		options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
		options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
	}
	options.fAutoLogonIfChallenged = TRUE;
	HINTERNET session = calls.open (L"Zelmorith Trackloft", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
	                                WINHTTP_NO_PROXY_BYPASS, 0);
	if (!session)
		return false;
	// The service's address alone: the script never sees a token.
	std::wstring url = L"https://";
	for (const char* c = host; c && *c; ++c)
		url += static_cast<wchar_t> (static_cast<unsigned char> (*c));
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

SystemProxySettings readUserSettings (const char* host)
{
	SystemProxySettings settings;
	const WinHttpCalls& calls = winHttp ();
	WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config {};
	if (!calls.getUserConfig || !calls.getUserConfig (&config))
		return settings;
	// A script that cannot be fetched or run leaves the static settings.
	bool scripted = config.fAutoDetect || config.lpszAutoConfigUrl;
	if (!scripted || !askAutoConfig (config, host, settings))
	{
		settings.proxy = utf8Of (config.lpszProxy);
		settings.bypass = utf8Of (config.lpszProxyBypass);
	}
	for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
		if (text)
			GlobalFree (text);
	return settings;
}

#else

SystemProxySettings readUserSettings (const char*)
{
	return SystemProxySettings ();
}

#endif

} // namespace

SystemProxySettings readSystemProxySettings (const char* host)
{
	{
		std::lock_guard<std::mutex> guard (testSettingsLock);
		if (testSettings)
			return *testSettings;
	}
	return readUserSettings (host);
}

void setSystemProxySettingsForTesting (const SystemProxySettings* settings)
{
	std::lock_guard<std::mutex> guard (testSettingsLock);
	testSettings.reset (settings ? new SystemProxySettings (*settings) : nullptr);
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

CURLcode setTransferProxy (CURL* handle, const char* host, bool& throughProxy)
{
	SystemProxySettings settings = readSystemProxySettings (host);
	std::string proxy = chooseProxy (settings, host);
	if (!proxy.empty ())
	{
		throughProxy = true;
		CURLcode result = curl_easy_setopt (handle, CURLOPT_PROXY, proxy.c_str ());
		// The system's bypass list has decided: no_proxy must not undo it.
		if (result == CURLE_OK)
			result = curl_easy_setopt (handle, CURLOPT_NOPROXY, "");
		return result;
	}
	if (!settings.proxy.empty ())
	{
		// Bypassed by the system's list: direct, whatever the environment says.
		throughProxy = false;
		return curl_easy_setopt (handle, CURLOPT_PROXY, "");
	}
	throughProxy = environmentProxyFor (host);
	return CURLE_OK;
}

int proxyPassageAfter (CURL* handle, bool throughProxy)
{
	if (!throughProxy)
		return kDirectPassage;
	long connectCode = 0;
	if (curl_easy_getinfo (handle, CURLINFO_HTTP_CONNECTCODE, &connectCode) == CURLE_OK && connectCode >= 300)
		return kTunnelRefused;
	return kThroughProxy;
}
