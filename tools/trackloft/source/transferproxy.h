#pragma once
// The proxy a transfer to the service goes through. On Windows the user's
// own settings (WinHTTP's view of them: the proxy, its bypass list, an
// auto-config script or auto-detection) choose it, as the browser's do;
// with no system proxy, and on POSIX, libcurl's own reading of https_proxy,
// all_proxy and no_proxy holds.

#include <curl/curl.h>

#include <functional>
#include <string>

// The user's proxy settings in WinHTTP's forms.
struct SystemProxySettings
{
	std::string proxy;   // "host:port", or per scheme "http=h:p;https=h:p"; empty: none
	std::string bypass;  // "<local>;*.example.net;10.*"
};

// The proxy settings the program reads for transfers to host ("name" or
// "name:port"): on Windows the current user's, an auto-config script's
// answer in place of the static proxy where one resolves; empty on POSIX.
SystemProxySettings readSystemProxySettings (const char* host);

// How long an auto-config script may take in all, in milliseconds: fetched
// from a server that accepts and never answers, it is given up after this.
constexpr unsigned kProxyScriptLimit = 5000;

// The settings for host, and whether this lookup found the auto-config
// script the user named unavailable (not fetched, not run, or not answered
// in kProxyScriptLimit): the static settings then hold, or none, and the
// connection goes direct as the browsers' do. Auto-detection that finds no
// script is no failure.
struct ProxyLookup
{
	SystemProxySettings settings;
	bool scriptFailed = false;
	// whileWaiting gave the wait up before the script answered: the static
	// settings are answered, and nothing is known of the script yet.
	bool abandoned = false;
};
// readSystemProxySettings, with the script asked on a thread of its own.
// Until it answers, whileWaiting (when given) is called on the calling thread
// about every 50 ms with the milliseconds waited so far; when it answers
// false the lookup waits no longer. A script's answer, or its failure, is
// kept for the process: a later lookup for the same host and settings
// answers at once, and says no failure again.
ProxyLookup lookUpSystemProxy (const char* host, const std::function<bool (unsigned waited)>& whileWaiting = {});
// Whether a lookup of this process found the auto-config script the user
// named unavailable (the connections went without it). Any thread.
bool proxyScriptMissed ();
// Replaces what readSystemProxySettings answers (null: the system's again).
// For tests, which cannot set the user's proxy under Wine; the settings are copied.
void setSystemProxySettingsForTesting (const SystemProxySettings* settings);
// For tests: every lookup behaves as one whose auto-config script answers
// (or, with fails, is found unavailable) waitMilliseconds after the first
// lookup asked it; a negative wait ends this.
void setProxyScriptForTesting (int waitMilliseconds, bool fails);

// The proxy address a transfer to host takes under settings
// ("http://host:port"), or empty for a direct connection.
std::string chooseProxy (const SystemProxySettings& settings, const char* host);
// Whether host matches an entry of a bypass list: "<local>" for a name
// without a dot, or a name whose '*' stand for any text (case ignored).
bool bypassesProxy (const std::string& bypassList, const char* host);

// Whether libcurl will take a proxy from the environment for host.
bool environmentProxyFor (const char* host);

// Sets the proxy of a transfer to host from the system settings; throughProxy
// tells whether the transfer goes through any proxy, for the message of its
// failure. On Windows a proxy that asks for a login is offered the user's
// own logon (Negotiate, then NTLM); one the proxy address names is given as
// libcurl gives it (Basic). scriptFailed, when given, is set as
// lookUpSystemProxy's. CURLE_OK, or what libcurl refused.
CURLcode setTransferProxy (CURL* handle, const char* host, bool& throughProxy, bool* scriptFailed = nullptr);

// How a failed transfer went through a proxy, for its message: one of these
// kinds, with the login schemes the proxy offered (kOffered...) where it
// asked for a login.
enum ProxyPassage : int
{
	kDirectPassage = 0,
	kThroughProxy,      // connected to a proxy, or tried to
	kTunnelRefused,     // the proxy answered the tunnel's CONNECT with a refusal
	kLoginAsked,        // asked for a login (407) in no scheme libcurl knows
	kLogonRefused,      // asked for a login and did not take the Windows logon offered
	kPasswordRefused,   // asked for a login and did not take the proxy address's user and password
	kLogonAsked,        // asks for the Windows logon, which was not offered (no logon to give)
	kPasswordAsked,     // asks for a user name and password, which are not sent
	kPassageKinds = 0xff,

	kOfferedBasic = 0x100,
	kOfferedDigest = 0x200,
	kOfferedNTLM = 0x400,
	kOfferedNegotiate = 0x800,
};
// After a transfer that was set up with throughProxy: reads the schemes a
// refusing proxy offered, and what setTransferProxy gave the handle.
int proxyPassageAfter (CURL* handle, bool throughProxy);
// The kind of a passage, without the schemes.
inline int proxyPassageKind (int passage) { return passage & kPassageKinds; }
// The schemes of a passage by their names ("Negotiate (Kerberos), NTLM").
std::string proxySchemeNames (int passage);
