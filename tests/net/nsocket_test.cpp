/*
 * Tests sockets, servers and host information with real connections on the loopback network.
 * LoopbackServer supplies a listening port, and Connection pairs a client with the stream the
 * server accepts for it, so one thread can drive both ends. Several tests block a second thread in
 * accept or select and close the socket from the first, to show that close wakes the waiter. The
 * objects are reference counted, and each test releases those it makes.
 */
#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "net/nmessenger.h"
#include "nettest.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct SocketTest: ::testing::Test
{
	void SetUp () override { nettest::startUp (); }
};

// A client socket connected to the server, and the server's side of it.
struct Connection
{
	NSocket* client = new NSocket;
	NStream* served = nullptr;

	explicit Connection (nettest::LoopbackServer& server)
	{
		// These are EXPECTs because an ASSERT returns from its function, which a constructor does
		// not allow. A failed set-up therefore runs on, and tests that use served check it for
		// null first.
		EXPECT_EQ (client->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
		// The system completes the connection from the listen queue, so connect returns before
		// accept is called and one thread can do both in turn.
		EXPECT_EQ (client->connect ("127.0.0.1", server.port), kSocketOk);
		served = server.server->accept ();
	}
	~Connection ()
	{
		client->release ();
		if (served)
			served->release ();
	}
};

using NSocketTest = SocketTest;

TEST_F (NSocketTest, ConnectsToAListeningServerAndCarriesBytesBothWays)
{
	nettest::LoopbackServer server;
	ASSERT_NE (server.port, 0);
	EXPECT_EQ (server.server->getState (), NServer::kListening);
	Connection connection (server);
	ASSERT_NE (connection.served, nullptr);

	EXPECT_EQ (connection.client->send ("hello", 5), 5);
	// The x filling makes the clearing visible: 5 bytes arrive, and the other 3 must have turned
	// from x to zero.
	char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
	EXPECT_EQ (connection.served->getSocket ()->receive (buffer, sizeof (buffer)), 5);
	EXPECT_EQ (std::string (buffer, 8), std::string ("hello\0\0\0", 8)) << "the buffer is zeroed first";

	EXPECT_EQ (connection.served->getSocket ()->send ("back", 4), 4);
	char reply[4] = {};
	EXPECT_EQ (connection.client->receive (reply, 4), 4);
	EXPECT_EQ (std::string (reply, 4), "back");

	uint32 address = 0;
	uint16 port = 0;
	EXPECT_EQ (connection.client->getPeerAddress (address, port), kSocketOk);
	EXPECT_EQ (address, inet_addr ("127.0.0.1")) << "network order";
	EXPECT_EQ (port, server.port) << "host order";
	EXPECT_EQ (connection.served->getPeerAddress ().text8 (), std::string ("127.0.0.1"));
	EXPECT_NE (connection.served->getPeerPort (), 0);
}

TEST_F (NSocketTest, OperationsWithoutAHandleAnswerNoSocket)
{
	NSocket* s = new NSocket;
	EXPECT_FALSE (s->isValid ());
	EXPECT_EQ (s->connect ("127.0.0.1", 1), kSocketInvalid);
	EXPECT_EQ (s->bind (0), kSocketInvalid);
	EXPECT_EQ (s->listen (1), kSocketInvalid);
	EXPECT_EQ (s->accept (nullptr, nullptr, true), nullptr);
	uint32 address = 0;
	// Starts at 7 so that the 0 checked below must come from the failed call.
	uint16 port = 7;
	EXPECT_EQ (s->getLocalAddress (address, port), kSocketAddressFailed);
	EXPECT_EQ (port, 0);
	EXPECT_FALSE (s->setReceiveBufferSize (4096)) << "no option can be set without a socket";
	EXPECT_FALSE (s->setNoDelay (true));
	EXPECT_EQ (s->getSendBufferSize (), 0);
	EXPECT_EQ (s->setNonBlocking (true), 0) << "remembered for create";
	EXPECT_TRUE (s->isNonBlocking ());
	s->release ();
}

TEST_F (NSocketTest, AHostThatCannotBeResolvedOrAPortWithoutServerGivesConnectFailed)
{
	NSocket* s = new NSocket;
	ASSERT_EQ (s->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	EXPECT_EQ (s->connect ("no-such-host.invalid", 80), kSocketConnectFailed);
	s->release ();

	// A port that was just in use and is free now.
	uint16 freePort = 0;
	{
		// The port is free again when this scope ends, so the connect below meets no listener.
		nettest::LoopbackServer server;
		freePort = server.port;
	}
	s = new NSocket;
	ASSERT_EQ (s->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	EXPECT_EQ (s->connect ("127.0.0.1", freePort), kSocketConnectFailed);
	s->release ();
}

TEST_F (NSocketTest, ConnectResolvesAHostName)
{
	nettest::LoopbackServer server;
	NSocket* s = new NSocket;
	ASSERT_EQ (s->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	EXPECT_EQ (s->connect (nettest::kLoopbackName, server.port), kSocketOk);
	s->release ();
}

TEST_F (NSocketTest, SelectWaitsByItsTimeOutRules)
{
	nettest::LoopbackServer server;
	Connection connection (server);
	ASSERT_NE (connection.served, nullptr);
	NSocket* reader = connection.served->getSocket ();

	// The largest value polls and returns at once, while 0 waits without limit. Mixing the two up
	// would turn a quick look into a hang.
	EXPECT_FALSE (reader->select (0, 0xFFFFFFFFu)) << "all bits set only looks";
	EXPECT_FALSE (reader->select (0, 50)) << "nothing arrives within the time-out";
	EXPECT_TRUE (reader->select (1, 0xFFFFFFFFu)) << "a connected socket is writable";

	// 0 waits for as long as it takes.
	std::thread sender ([&] {
		// The pause lets the main thread enter select before the byte arrives, so that it really
		// has to wait.
		Sleep (100);
		connection.client->send ("x", 1);
	});
	EXPECT_TRUE (reader->select (0, 0));
	sender.join ();
	// Select did not consume the byte, so the socket still counts as readable.
	EXPECT_TRUE (reader->select (0, 0xFFFFFFFFu));
}

TEST_F (NSocketTest, ASecondServerOnAPortInUseFailsToListenAndStaysBinding)
{
	nettest::LoopbackServer first;
	ASSERT_NE (first.port, 0);
	NServer* second = new NServer (first.port, 6);
	// The constructor gave no sign of the conflict; it shows here. A failed listen closes the
	// socket but leaves the state at kBinding, so the state alone does not tell that the server is
	// unusable.
	EXPECT_FALSE (second->listen (5));
	EXPECT_EQ (second->getState (), NServer::kBinding);
	EXPECT_TRUE (second->getSocket ().isClosed ());
	second->release ();
}

TEST_F (NSocketTest, CloseFromAnotherThreadEndsABlockingAccept)
{
	nettest::LoopbackServer server;
	std::atomic<bool> ended {false};
	// A value that is not null, so the null checked at the end must have come from accept. It is
	// never dereferenced.
	NStream* accepted = reinterpret_cast<NStream*> (1);
	std::thread waiter ([&] {
		accepted = server.server->accept ();
		ended = true;
	});
	// Gives the waiter time to block in accept; closing sooner might test only an accept on a
	// closed socket.
	Sleep (100);
	EXPECT_FALSE (ended.load ());
	server.server->close ();
	waiter.join ();
	EXPECT_EQ (accepted, nullptr);
	EXPECT_EQ (server.server->getState (), NServer::kClosed);
}

TEST_F (NSocketTest, CloseFromAnotherThreadEndsANonBlockingAcceptThatRetries)
{
	NSocket* listener = new NSocket;
	// Set before there is a handle; create applies the remembered mode.
	listener->setNonBlocking (true);
	ASSERT_EQ (listener->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	EXPECT_TRUE (listener->isNonBlocking ());
	ASSERT_EQ (listener->bind (0), kSocketOk);
	ASSERT_EQ (listener->listen (5), kSocketOk);

	NSocket* accepted = reinterpret_cast<NSocket*> (1);
	// With true as last argument accept keeps trying although the socket does not block, so close
	// has to end a retry loop here and not a blocked system call.
	std::thread waiter ([&] { accepted = listener->accept (nullptr, nullptr, true); });
	Sleep (100);
	listener->close ();
	waiter.join ();
	EXPECT_EQ (accepted, nullptr);
	listener->release ();
}

TEST_F (NSocketTest, ANonBlockingAcceptHandsOverANonBlockingSocket)
{
	NSocket* listener = new NSocket;
	ASSERT_EQ (listener->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	ASSERT_EQ (listener->setNonBlocking (true), 0);
	ASSERT_EQ (listener->bind (0), kSocketOk);
	ASSERT_EQ (listener->listen (5), kSocketOk);
	uint32 address = 0;
	uint16 port = 0;
	ASSERT_EQ (listener->getLocalAddress (address, port), kSocketOk);

	// With false it makes one attempt and answers null at once; with true it would go on trying,
	// as no client exists yet.
	EXPECT_EQ (listener->accept (nullptr, nullptr, false), nullptr) << "no connection is waiting";

	NSocket* client = new NSocket;
	ASSERT_EQ (client->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	ASSERT_EQ (client->connect ("127.0.0.1", port), kSocketOk);
	sockaddr_in peer {};
	// Goes in as the room available and comes back as the size of the address written.
	int32 length = sizeof (peer);
	NSocket* accepted = listener->accept (&peer, &length, true);
	ASSERT_NE (accepted, nullptr);
	EXPECT_TRUE (accepted->isNonBlocking ());
	EXPECT_EQ (length, static_cast<int32> (sizeof (peer)));
	EXPECT_EQ (peer.sin_addr.s_addr, inet_addr ("127.0.0.1"));
	accepted->release ();
	client->release ();
	listener->release ();
}

TEST_F (NSocketTest, CloseFromAnotherThreadEndsAWaitingSelect)
{
	nettest::LoopbackServer server;
	Connection connection (server);
	// The value -1 means still waiting, 0 that select answered false and 1 that it answered true,
	// so an early return is told apart from either answer.
	std::atomic<int> answer {-1};
	std::thread waiter ([&] { answer = connection.client->select (0, 0) ? 1 : 0; });
	Sleep (100);
	EXPECT_EQ (answer.load (), -1);
	connection.client->close ();
	waiter.join ();
	EXPECT_EQ (answer.load (), 0);
}

TEST_F (NSocketTest, CloseClosesOnceAndACloneNeverClosesTheHandle)
{
	nettest::LoopbackServer server;
	Connection connection (server);
	// The clone shares the handle without owning it, so it must not be used once the original has
	// closed.
	NSocket* copy = connection.client->clone ();
	EXPECT_EQ (copy->getHandle (), connection.client->getHandle ());
	copy->release ();
	EXPECT_EQ (connection.client->send ("a", 1), 1) << "the clone left the handle open";

	// The handle keeps its value after close, so whether a socket is open has to be asked with
	// isClosed and not by comparing handles.
	uintptr_t handle = connection.client->getHandle ();
	connection.client->close ();
	connection.client->close ();
	EXPECT_TRUE (connection.client->isClosed ());
	EXPECT_EQ (connection.client->getHandle (), handle) << "the value is kept";
	EXPECT_EQ (connection.client->send ("a", 1), SOCKET_ERROR);
}

TEST_F (NSocketTest, OptionSettersAnswerTrueWhenTheOptionWasSet)
{
	NSocket* s = new NSocket;
	ASSERT_EQ (s->create (AF_INET, SOCK_STREAM, 6), kSocketOk);
	EXPECT_TRUE (s->setReceiveBufferSize (65536));
	// At least the requested size, because a system may grant more than was asked for.
	EXPECT_GE (s->getReceiveBufferSize (), 65536);
	EXPECT_TRUE (s->setSendBufferSize (32768));
	EXPECT_GE (s->getSendBufferSize (), 32768);
	EXPECT_TRUE (s->setNoDelay (true));
	s->release ();

	NSocket* datagram = new NSocket;
	ASSERT_EQ (datagram->create (AF_INET, SOCK_DGRAM, 0), kSocketOk);
	EXPECT_FALSE (datagram->setNoDelay (true)) << "a datagram socket has no such option";
	datagram->release ();
}

TEST_F (NSocketTest, AServerOnEveryAddressHasNoNameOrAddressText)
{
	nettest::LoopbackServer server;
	// The address 0.0.0.0 names no host, so both texts stay empty.
	EXPECT_TRUE (server.server->getAddressText ().isEmpty ());
	EXPECT_TRUE (server.server->getHostName ().isEmpty ());
}

TEST_F (NSocketTest, ServersAreMadeByClassName)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("NServer");
	ASSERT_NE (made, nullptr);
	auto* server = static_cast<NServer*> (static_cast<FObject*> (made));
	EXPECT_TRUE (server->getSocket ().isValid ());
	EXPECT_EQ (server->getSocket ().getProtocol (), 6);
	server->release ();
}

using NHostInfoTest = SocketTest;

#ifndef _WIN32
// Stand-in only: the machine's name and its addresses are given to its resolver.
TEST_F (NHostInfoTest, ListsEveryAddressOfTheHostAndANullEntry)
{
	winposix::testing::setHostName ("two-address-host");
	winposix::testing::addHostAddress ("two-address-host", "127.0.0.2");
	winposix::testing::addHostAddress ("two-address-host", "127.0.0.3");

	FUnknown* made = ClassFactory::instance ()->createInstanceByID (NHostInfo::cid);
	ASSERT_NE (made, nullptr);
	IHostInfo* info = nullptr;
	ASSERT_EQ (made->queryInterface (IHostInfo::iid, reinterpret_cast<void**> (&info)), kResultOk);
	// The interface pointer holds its own reference, so the object lives on until info is
	// released.
	made->release ();

	char8* addresses[3] = {};
	char8* name = nullptr;
	EXPECT_EQ (info->getHostInfo (addresses, 3, &name), 0);
	ASSERT_NE (name, nullptr);
	EXPECT_STREQ (name, "two-address-host");
	ASSERT_NE (addresses[0], nullptr);
	ASSERT_NE (addresses[1], nullptr);
	EXPECT_STREQ (addresses[0], "127.0.0.2");
	EXPECT_STREQ (addresses[1], "127.0.0.3");
	EXPECT_EQ (addresses[2], nullptr);

	// Room for one address and the null entry is too little.
	char8* small[2] = {reinterpret_cast<char8*> (1), reinterpret_cast<char8*> (1)};
	// Two addresses and the null entry need 3 places. With 2 the call answers 1 and sets the first
	// place and the name to null; the filling with 1 makes that visible.
	EXPECT_EQ (info->getHostInfo (small, 2, &name), 1);
	EXPECT_EQ (small[0], nullptr);
	EXPECT_EQ (name, nullptr);
	info->release ();

	// The resolver's settings belong to the whole process, so they are put back for the tests that
	// follow.
	winposix::testing::setHostName (nullptr);
	winposix::testing::clearHostAddresses ();
	winposix::testing::addHostAddress (nettest::kLoopbackName, "127.0.0.1");
}
#endif

TEST (NDialUpConnection, WithoutTheDialUpLibraryDialAndHangUpAnswerTrue)
{
	// True is also the answer when there is no library to dial with, so it does not prove that a
	// connection was made.
	EXPECT_TRUE (NDialUpConnection::dial ());
	EXPECT_TRUE (NDialUpConnection::hangUp ());
}

} // namespace
