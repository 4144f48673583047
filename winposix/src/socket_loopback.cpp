// The test control that keeps limited broadcasts on the loopback network.
// This unit must not see winsock2.h (see socket_posix.h).

#include "socket_posix.h"
#include "winposix/testing.h"

#include <atomic>

namespace winposix::sockets {

namespace {
std::atomic<bool> broadcastsOnLoopback {false};
}

bool broadcastsKeptOnLoopback ()
{
	return broadcastsOnLoopback.load ();
}

} // namespace winposix::sockets

namespace winposix::testing {

void keepBroadcastsOnLoopback (bool on)
{
	winposix::sockets::broadcastsOnLoopback = on;
}

} // namespace winposix::testing
