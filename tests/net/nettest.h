#pragma once
// What the network tests share: the start-up procedures of the framework (so
// Winsock is started and the protocols are registered) and a loopback server.

#include "base/fonetime.h"
#include "net/furl.h"
#include "net/furlhandler.h"
#include "net/nsocket.h"
#include "net/nstream.h"

#ifndef _WIN32
#include <winposix/testing.h>
#endif

namespace nettest {

// A host name that resolves to 127.0.0.1: given to the stand-in's resolver
// here; on Windows the system's own.
#ifndef _WIN32
constexpr const char* kLoopbackName = "loopback.test";
#else
constexpr const char* kLoopbackName = "localhost";
#endif

// Runs the start-up stage of the framework's procedures once. "http" is
// registered with its default port by the HTTP client; where that is not
// linked in, an entry without handler stands in for the port.
inline void startUp ()
{
	static bool done = [] {
		OneTimeProcedure::runStartup (50);
		FUrl probe (u"http", u"host", u"");
		if (probe.getPort () == 0)
			registerProtocol (u"http", 80, nullptr);
#ifndef _WIN32
		// Reverse lookups of the loopback address stay inside the process.
		winposix::testing::addHostAddress (kLoopbackName, "127.0.0.1");
#endif
		return true;
	}();
	(void) done;
}

// A listening server on a port the system chose.
struct LoopbackServer
{
	NServer* server = new NServer (0, 6);
	uint16 port = 0;

	LoopbackServer ()
	{
		if (server->listen (5))
			port = server->getPort ();
	}
	~LoopbackServer () { server->release (); }
};

} // namespace nettest
