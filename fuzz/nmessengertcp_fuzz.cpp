// Sends arbitrary bytes as a message connection to a running messenger on
// 127.0.0.1, whose receiver reads them as a peer's record (target name,
// reserved value, message, with the messenger's own allow list of classes)
// and posts what it reads. Broadcasts stay on the loopback network. A record
// for the target "fuzz" reaches a registered target.

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "collect/cmobject.h"
#include "net/nmessenger.h"
#include "winposix/testing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

class Target: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override { return message ? 1 : 0; }
};

uint16 freeUdpPort ()
{
	int probe = socket (AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	socklen_t length = sizeof (address);
	uint16 port = 0;
	if (probe >= 0 && bind (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
	    && getsockname (probe, reinterpret_cast<sockaddr*> (&address), &length) == 0)
		port = ntohs (address.sin_port);
	if (probe >= 0)
		close (probe);
	return port;
}

uint16 messagePort ()
{
	static uint16 port = [] () -> uint16 {
		OneTimeProcedure::runStartup (50);
		winposix::testing::keepBroadcastsOnLoopback (true);
		winposix::testing::setHostName ("FUZZ.TEST");
		static Target* target = new Target;
		if (gMessenger)
			gMessenger->registerTarget ("fuzz", target);
		auto* messenger = new NMessenger;
		messenger->setListenPorts (0, freeUdpPort ());
		return messenger->start (false) ? messenger->getPort () : 0;
	}();
	return port;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	uint16 port = messagePort ();
	if (!port || size > 64 * 1024)
		return 0;
	int peer = socket (AF_INET, SOCK_STREAM, 0);
	if (peer < 0)
		return 0;
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	address.sin_port = htons (port);
	if (connect (peer, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
	{
		// The receiver may close early (a reserved value other than 0).
		size_t sent = 0;
		while (sent < size)
		{
			ssize_t n = send (peer, data + sent, size - sent, MSG_NOSIGNAL);
			if (n <= 0)
				break;
			sent += static_cast<size_t> (n);
		}
		shutdown (peer, SHUT_WR);
		// The receiver closes the connection once it has posted the message or
		// dropped the record.
		char byte;
		while (recv (peer, &byte, 1, 0) > 0)
		{
		}
	}
	close (peer);
	if (gMessenger)
		gMessenger->deliver ();
	return 0;
}
