#pragma once
// The host names of the SoundCloud web site and API. They are deployment
// configuration: the environment variables TRACKLOFT_SITE_HOST and
// TRACKLOFT_API_HOST replace the real ones when they name this machine, so
// that tests and the demo can point the program at a local server; the token
// never goes anywhere else.

namespace ServiceHosts {

// "soundcloud.com" unless TRACKLOFT_SITE_HOST names a loopback host,
// optionally with ":port": "localhost" (in any case), an address of
// 127.0.0.0/8 in four decimal parts, or "[::1]". Any other text (another
// name, a user part, a path) is ignored.
const char* getSiteHost ();
// "api.soundcloud.com" unless TRACKLOFT_API_HOST names a loopback host.
const char* getApiHost ();

// The time limits of a transfer, in seconds. A connection (with its TLS
// handshake) must be made within the connect limit; a transfer that receives
// and sends nothing for the silence limit is given up. The token check runs
// on the GUI thread, so it ends within its own short limit as a whole: the
// GUI stays frozen for no longer than that and needs no window of its own.
// TRACKLOFT_TIME_LIMIT (a positive number of seconds) replaces each of these
// that it is shorter than.
long getConnectLimit ();    // 30
long getSilenceLimit ();    // 30
long getTokenCheckLimit (); // 5
// Once an upload's body has gone out, its whole reply must come within this.
long getReplyLimit ();      // 60
// While the body goes out, it must keep a minimum pace over each window this long.
long getPaceWindow ();      // 60
// Tests only, nothing in the program calls it: a pace window this many
// seconds long while it is shorter and not 0, the other limits unchanged (a
// slow service is then told apart from a silent one in a few seconds).
void setPaceWindowForTests (long seconds);
// How long a second start waits for the running instance to take its
// argument before it does the work itself; TRACKLOFT_HANDOVER_LIMIT (seconds)
// shortens it as well, alone.
long getHandOverLimit ();   // 10

} // namespace ServiceHosts
