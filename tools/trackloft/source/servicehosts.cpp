#include "servicehosts.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool isDigits (std::string_view text)
{
	return !text.empty () && text.find_first_not_of ("0123456789") == std::string_view::npos;
}

// "127.a.b.c", each part 0 to 255 in decimal: a library that reads "0x7f"
// or "127.1" its own way never sees it.
bool isLoopbackAddress (std::string_view text)
{
	for (int part = 0; part < 4; part++)
	{
		size_t end = part < 3 ? text.find ('.') : text.size ();
		if (end == std::string_view::npos)
			return false;
		std::string_view digits = text.substr (0, end);
		if (!isDigits (digits) || digits.size () > 3 || std::atoi (std::string (digits).c_str ()) > 255)
			return false;
		if (part == 0 && digits != "127")
			return false;
		text.remove_prefix (part < 3 ? end + 1 : end);
	}
	return text.empty ();
}

bool isLocalName (std::string_view text)
{
	constexpr std::string_view name = "localhost";
	if (text.size () != name.size ())
		return false;
	for (size_t i = 0; i < name.size (); i++)
		if ((text[i] | 0x20) != name[i])
			return false;
	return true;
}

// A host of this machine, optionally with ":port". The token goes wherever
// this points, so the test is strict: "127.0.0.1@host", "127.0.0.1.host" and
// "localhost:1/x" name other places and are no loopback host.
bool isLoopbackHost (std::string_view text)
{
	std::string_view host = text;
	if (!text.empty () && text.front () == '[')
	{
		size_t close = text.find (']');
		if (close == std::string_view::npos)
			return false;
		host = text.substr (0, close + 1);
	}
	else if (size_t colon = text.find (':'); colon != std::string_view::npos)
		host = text.substr (0, colon);
	std::string_view rest = text.substr (host.size ());
	if (!rest.empty ())
	{
		std::string_view port = rest.substr (1);
		if (rest.front () != ':' || !isDigits (port) || port.size () > 5 || std::atol (std::string (port).c_str ()) > 65535)
			return false;
	}
	return host == "[::1]" || isLocalName (host) || isLoopbackAddress (host);
}

// A host of the environment stands in for a service host only when it is
// one of this machine (the tests, the demo, the benchmarks): anyone who can
// set a variable of the user's session must not send the token elsewhere.
const char* configured (const char* variable, const char* fallback)
{
	const char* value = std::getenv (variable);
	return value && isLoopbackHost (value) ? value : fallback;
}

// The variable shortens a limit for the tests and the demo; it never
// lengthens one past what ships.
long limit (long shipped)
{
	const char* value = std::getenv ("TRACKLOFT_TIME_LIMIT");
	long seconds = value ? std::strtol (value, nullptr, 10) : 0;
	return seconds > 0 && seconds < shipped ? seconds : shipped;
}

std::atomic<long> paceWindowForTests {0};

} // namespace

namespace ServiceHosts {

const char* getSiteHost ()
{
	return configured ("TRACKLOFT_SITE_HOST", "soundcloud.com");
}

const char* getApiHost ()
{
	return configured ("TRACKLOFT_API_HOST", "api.soundcloud.com");
}

long getConnectLimit ()
{
	return limit (30);
}

long getSilenceLimit ()
{
	return limit (30);
}

long getReplyLimit ()
{
	return limit (60);
}

long getPaceWindow ()
{
	long window = limit (60);
	long forTests = paceWindowForTests.load ();
	return forTests > 0 && forTests < window ? forTests : window;
}

void setPaceWindowForTests (long seconds)
{
	paceWindowForTests.store (seconds);
}

long getTokenCheckLimit ()
{
	return limit (5);
}

long getHandOverLimit ()
{
	// Its own setting as well: the tests hold an instance past a short wait
	// while the transfers keep their limits.
	const char* value = std::getenv ("TRACKLOFT_HANDOVER_LIMIT");
	long seconds = value ? std::strtol (value, nullptr, 10) : 0;
	long shipped = limit (10);
	return seconds > 0 && seconds < shipped ? seconds : shipped;
}

} // namespace ServiceHosts
