#include "servicehosts.h"

#include <cstdlib>

namespace {

const char* configured (const char* variable, const char* fallback)
{
	const char* value = std::getenv (variable);
	return value && *value ? value : fallback;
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

} // namespace ServiceHosts
