/*
 * Checks the test controls that keep socket traffic and host names on the loopback network. One
 * test sends a limited broadcast and receives it on the same machine, the other registers names
 * and looks them up in both directions. The controls act on shared state, so TearDown resets them
 * while Winsock is still started.
 */
#include <winsock2.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct LoopbackControls: ::testing::Test
{
	void SetUp () override
	{
		WSADATA data;
		ASSERT_EQ (WSAStartup (MAKEWORD (2, 2), &data), 0);
	}
	void TearDown () override
	{
		winposix::testing::keepBroadcastsOnLoopback (false);
		winposix::testing::clearHostAddresses ();
		WSACleanup ();
	}
};

// Only with the control on: without it the datagram would leave the machine.
TEST_F (LoopbackControls, ALimitedBroadcastReachesTheSocketsOfThisMachine)
{
	winposix::testing::keepBroadcastsOnLoopback (true);
	SOCKET receiver = socket (AF_INET, SOCK_DGRAM, 0);
	// The zeroed address and port mean any interface and a port chosen by the system. getsockname
	// then overwrites local with the real port, which the sender needs.
	sockaddr_in local {};
	local.sin_family = AF_INET;
	ASSERT_EQ (bind (receiver, reinterpret_cast<sockaddr*> (&local), sizeof (local)), 0);
	int length = sizeof (local);
	ASSERT_EQ (getsockname (receiver, reinterpret_cast<sockaddr*> (&local), &length), 0);

	SOCKET sender = socket (AF_INET, SOCK_DGRAM, 0);
	BOOL on = TRUE;
	ASSERT_EQ (setsockopt (sender, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*> (&on), sizeof (on)), 0);
	sockaddr_in to {};
	to.sin_family = AF_INET;
	to.sin_port = local.sin_port;
	to.sin_addr.s_addr = htonl (INADDR_BROADCAST);
	EXPECT_EQ (sendto (sender, "hi", 2, 0, reinterpret_cast<sockaddr*> (&to), sizeof (to)), 2);

	char buffer[8] = {};
	sockaddr_in from {};
	int fromLength = sizeof (from);
	EXPECT_EQ (recvfrom (receiver, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&from), &fromLength), 2);
	EXPECT_STREQ (buffer, "hi");
	// The sender was never bound, so its source address shows that the datagram went out over
	// loopback.
	EXPECT_STREQ (inet_ntoa (from.sin_addr), "127.0.0.1");
	closesocket (sender);
	closesocket (receiver);
}

TEST_F (LoopbackControls, AForwardOnlyNameHasAnAddressWithoutReverseEntry)
{
	using winposix::testing::addForwardOnlyHostAddress;
	EXPECT_FALSE (addForwardOnlyHostAddress ("lonely", "10.0.0.1")) << "beyond loopback";
	ASSERT_TRUE (addForwardOnlyHostAddress ("lonely", "127.0.0.66"));

	hostent* entry = gethostbyname ("LONELY");
	ASSERT_NE (entry, nullptr);
	// Compared as raw bytes in network order, because the address contains zeros. 0x42 is 66.
	EXPECT_EQ (std::memcmp (entry->h_addr_list[0], "\x7f\0\0\x42", 4), 0);
	ULONG address = inet_addr ("127.0.0.66");
	EXPECT_EQ (gethostbyaddr (reinterpret_cast<const char*> (&address), 4, AF_INET), nullptr);
	EXPECT_EQ (WSAGetLastError (), WSAHOST_NOT_FOUND);

	// Clearing must also drop the forward-only mark, or the same address would still lack a
	// reverse entry below.
	winposix::testing::clearHostAddresses ();
	ASSERT_TRUE (winposix::testing::addHostAddress ("again", "127.0.0.66"));
	EXPECT_NE (gethostbyaddr (reinterpret_cast<const char*> (&address), 4, AF_INET), nullptr) << "forgotten";
}

} // namespace
