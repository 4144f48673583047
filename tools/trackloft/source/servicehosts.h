#pragma once
// The host names of the SoundCloud web site and API. They are deployment
// configuration: the environment variables TRACKLOFT_SITE_HOST and
// TRACKLOFT_API_HOST (a host name, optionally with ":port") replace the real
// ones, so that tests and the demo can point the program at a local server.

namespace ServiceHosts {

// "soundcloud.com" unless TRACKLOFT_SITE_HOST is set and not empty.
const char* getSiteHost ();
// "api.soundcloud.com" unless TRACKLOFT_API_HOST is set and not empty.
const char* getApiHost ();

} // namespace ServiceHosts
