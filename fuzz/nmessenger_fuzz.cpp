// Reads arbitrary bytes as a discovery datagram, as the messenger's broadcast
// receiver does: the messages it makes are dropped again. Winsock is not
// started, so no host name is looked up.

#include "base/fmessenger.h"
#include "net/nmessenger.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static NMessenger* messenger = new NMessenger;
	if (size > 1024)
		return 0;
	messenger->parseDatagram (reinterpret_cast<const char8*> (data), static_cast<int32> (size), "127.0.0.1", 6990);
	if (gMessenger)
		gMessenger->removePosted (messenger);
	return 0;
}
