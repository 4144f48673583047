#include "servicehosts.h"

#include <cstdlib>

namespace {

const char* configured (const char* variable, const char* fallback)
{
	const char* value = std::getenv (variable);
	return value && *value ? value : fallback;
}

// The variable shortens a limit for the tests and the demo; it never
// lengthens one past what ships.
long limit (long shipped)
{
	const char* value = std::getenv ("TRACKLOFT_TIME_LIMIT");
	long seconds = value ? std::strtol (value, nullptr, 10) : 0;
	return seconds > 0 && seconds < shipped ? seconds : shipped;
}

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
	return limit (60);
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
