#include <winsock2.h>
#include <ws2tcpip.h>

#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Long enough for anything that is meant to happen; only reached on a fault.
constexpr int patienceSeconds = 5;

// Polls about once a millisecond, up to 5000 times, and looks once more after the last sleep. It
// returns at once when the condition holds, with no Sleep in between, so the last error set inside
// the condition is still there for the caller.
template <class Condition>
bool eventually (Condition condition)
{
	for (int i = 0; i < patienceSeconds * 1000; i++)
	{
		if (condition ())
			return true;
		Sleep (1);
	}
	return condition ();
}

// Whether the thread sleeps in the kernel (state S in /proc), as a thread
// blocked in recv, accept or poll does.
bool sleepsInKernel (DWORD thread)
{
	// The thread number from GetCurrentThreadId is used directly as the task number under /proc.
	std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
	std::string line;
	std::getline (stat, line);
	// The thread's name stands in parentheses and may itself contain spaces or parentheses, so the
	// search is for the last one. In "12 (a) b) S 1" the state is two characters after it. A
	// thread that has ended gives an empty line and counts as not sleeping.
	size_t end = line.rfind (')');
	return end != std::string::npos && end + 2 < line.size () && line[end + 2] == 'S';
}

// Sole owner of a socket handle. It can be moved but not copied, because two owners would close
// the same handle twice, and the second close could hit a new socket that was given the same
// number.
struct Socket
{
	explicit Socket (SOCKET s = INVALID_SOCKET) : s (s) {}
	~Socket () { close (); }
	Socket (const Socket&) = delete;
	Socket& operator= (const Socket&) = delete;
	Socket (Socket&& other) noexcept : s (other.s) { other.s = INVALID_SOCKET; }
	Socket& operator= (Socket&& other) noexcept
	{
		// The handle held before goes to the other object, which closes it when it is destroyed.
		std::swap (s, other.s);
		return *this;
	}
	void close ()
	{
		if (s != INVALID_SOCKET)
			closesocket (s);
		// Forgetting the handle makes a second close, or the destructor after a close, do nothing.
		s = INVALID_SOCKET;
	}
	// Lends the handle to Winsock calls without giving up ownership.
	operator SOCKET () const { return s; }
	SOCKET s;
};

// Takes the port in host byte order. Port 0 lets bind choose a free one.
sockaddr_in loopback (u_short port)
{
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_port = htons (port);
	a.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
	return a;
}

const sockaddr* asAddress (const sockaddr_in& a) { return reinterpret_cast<const sockaddr*> (&a); }

// Gives the port in host byte order, or 0 if the socket has no name yet. The last error stays as
// getsockname set it, which the table of refused calls relies on.
u_short localPort (SOCKET s)
{
	sockaddr_in a {};
	int length = sizeof (a);
	if (getsockname (s, reinterpret_cast<sockaddr*> (&a), &length) != 0)
		return 0;
	return ntohs (a.sin_port);
}

// A socket bound to 127.0.0.1 at a port the system chooses.
Socket bound (int type)
{
	Socket s (socket (AF_INET, type, 0));
	sockaddr_in a = loopback (0);
	EXPECT_EQ (bind (s, asAddress (a), sizeof (a)), 0) << WSAGetLastError ();
	return s;
}

Socket listening ()
{
	Socket s = bound (SOCK_STREAM);
	EXPECT_EQ (listen (s, SOMAXCONN), 0) << WSAGetLastError ();
	return s;
}

int connectTo (SOCKET s, u_short port)
{
	sockaddr_in a = loopback (port);
	return connect (s, asAddress (a), sizeof (a));
}

// A port on 127.0.0.1 where nothing listens, kept so while the holder lives.
struct ClosedPort
{
	// Bound but never listening, so connections are refused while no other socket can take the
	// port. It must stay declared before port, as members are initialised in that order and port
	// is read from it.
	Socket holder = bound (SOCK_STREAM);
	u_short port = localPort (holder);
};

struct Connection
{
	Socket server;
	Socket client;
};

// Builds both ends on one thread. This works because the system completes the connection in the
// listener's queue, so connect returns before accept is called. The listener closes on return,
// while the accepted socket lives on by itself.
Connection connected ()
{
	Socket listener = listening ();
	Connection c;
	c.client = Socket (socket (AF_INET, SOCK_STREAM, IPPROTO_TCP));
	EXPECT_EQ (connectTo (c.client, localPort (listener)), 0) << WSAGetLastError ();
	c.server = Socket (accept (listener, nullptr, nullptr));
	EXPECT_NE (c.server.s, INVALID_SOCKET);
	return c;
}

// Sends the characters without the closing zero and returns the number sent or SOCKET_ERROR.
int sendText (SOCKET s, const char* text) { return send (s, text, static_cast<int> (std::strlen (text)), 0); }

// Makes a single recv call, so it gives what has arrived, up to 256 bytes. End of connection and
// error both come back as an empty string.
std::string receiveText (SOCKET s)
{
	char buffer[256];
	int n = recv (s, buffer, sizeof (buffer), 0);
	return n > 0 ? std::string (buffer, static_cast<size_t> (n)) : std::string ();
}

int optionValue (SOCKET s, int level, int option)
{
	// Starts at -1 so that an option the call failed to write is not mistaken for 0.
	int value = -1;
	int length = sizeof (value);
	EXPECT_EQ (getsockopt (s, level, option, reinterpret_cast<char*> (&value), &length), 0) << WSAGetLastError ();
	EXPECT_EQ (length, static_cast<int> (sizeof (int)));
	return value;
}

int setOption (SOCKET s, int level, int option, int value)
{
	return setsockopt (s, level, option, reinterpret_cast<const char*> (&value), sizeof (value));
}

class Winsock : public ::testing::Test
{
protected:
	void SetUp () override
	{
		WSADATA data;
		ASSERT_EQ (WSAStartup (MAKEWORD (2, 2), &data), 0);
	}
	// Also checks that the test left exactly one start-up or more in force. Sockets local to the
	// test body are already closed by now, while Winsock was still running.
	void TearDown () override { EXPECT_EQ (WSACleanup (), 0); }
};

using TcpSocket = Winsock;
using Select = Winsock;
using NonBlocking = Winsock;
using UdpSocket = Winsock;
using SocketOptions = Winsock;
using ClosingSocket = Winsock;

class HostNames : public Winsock
{
protected:
	void TearDown () override
	{
		// A null name takes back the one set by the test. Both resets come before the base class
		// ends Winsock.
		winposix::testing::setHostName (nullptr);
		winposix::testing::clearHostAddresses ();
		Winsock::TearDown ();
	}
};

} // namespace

// ---- Start-up ---------------------------------------------------------------------

TEST (WinsockStartup, CountsStartupsAndRefusesCallsWithoutOne)
{
	// Holds only while no start-up is in force in the process, so every fixture has to pair its
	// WSAStartup with a WSACleanup.
	EXPECT_EQ (socket (AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
	EXPECT_EQ (WSAGetLastError (), WSANOTINITIALISED);

	WSADATA data;
	ASSERT_EQ (WSAStartup (MAKEWORD (2, 2), &data), 0);
	EXPECT_EQ (data.wVersion, MAKEWORD (2, 2));
	EXPECT_EQ (data.wHighVersion, MAKEWORD (2, 2));
	// A second start-up adds to the count and may ask for an older version, which is what it gets
	// back.
	ASSERT_EQ (WSAStartup (MAKEWORD (1, 1), &data), 0);
	EXPECT_EQ (data.wVersion, MAKEWORD (1, 1));
	// The two refused calls do not count. Two start-ups succeeded, so two cleanups must succeed
	// and the third must fail.
	EXPECT_EQ (WSAStartup (MAKEWORD (0, 1), &data), WSAVERNOTSUPPORTED);
	EXPECT_EQ (WSAStartup (MAKEWORD (2, 2), nullptr), WSAEFAULT);

	SOCKET s = socket (AF_INET, SOCK_STREAM, 0);
	ASSERT_NE (s, INVALID_SOCKET);
	EXPECT_EQ (WSACleanup (), 0);
	EXPECT_EQ (optionValue (s, SOL_SOCKET, SO_TYPE), SOCK_STREAM) << "one start-up is still in force";

	// The last cleanup closes the sockets still open.
	EXPECT_EQ (WSACleanup (), 0);
	EXPECT_EQ (WSACleanup (), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSANOTINITIALISED);
	// Starts again so that the old handle is refused as no socket, and not because Winsock is
	// stopped.
	ASSERT_EQ (WSAStartup (MAKEWORD (2, 2), &data), 0);
	EXPECT_EQ (closesocket (s), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAENOTSOCK);
	EXPECT_EQ (WSACleanup (), 0);
}

TEST (WinsockStartup, LastErrorSharesItsSlotWithGetLastError)
{
	// Each direction uses a different code, so a value left from the first check cannot satisfy
	// the second.
	WSASetLastError (WSAECONNREFUSED);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (WSAECONNREFUSED));
	SetLastError (WSAETIMEDOUT);
	EXPECT_EQ (WSAGetLastError (), WSAETIMEDOUT);
}

TEST (DialUp, WinInetModuleIsAbsent)
{
	EXPECT_EQ (LoadLibraryW (u"WININET.DLL"), nullptr);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MOD_NOT_FOUND));
}

// ---- TCP --------------------------------------------------------------------------

TEST_F (TcpSocket, ConnectsAcceptsAndExchangesData)
{
	Socket listener = listening ();
	u_short port = localPort (listener);
	ASSERT_NE (port, 0);

	Socket client (socket (AF_INET, SOCK_STREAM, IPPROTO_TCP));
	ASSERT_EQ (connectTo (client, port), 0) << WSAGetLastError ();
	sockaddr_in peer {};
	int length = sizeof (peer);
	// The address is that of the connecting side, so its port must match the client's own local
	// port, checked below.
	Socket server (accept (listener, reinterpret_cast<sockaddr*> (&peer), &length));
	ASSERT_NE (server.s, INVALID_SOCKET) << WSAGetLastError ();
	EXPECT_EQ (length, static_cast<int> (sizeof (sockaddr_in)));
	EXPECT_EQ (peer.sin_family, AF_INET);
	EXPECT_EQ (peer.sin_addr.s_addr, htonl (INADDR_LOOPBACK));
	EXPECT_EQ (ntohs (peer.sin_port), localPort (client));

	sockaddr_in other {};
	length = sizeof (other);
	ASSERT_EQ (getpeername (client, reinterpret_cast<sockaddr*> (&other), &length), 0);
	EXPECT_EQ (ntohs (other.sin_port), port);
	EXPECT_STREQ (inet_ntoa (other.sin_addr), "127.0.0.1");

	EXPECT_EQ (sendText (client, "ping"), 4);
	EXPECT_EQ (receiveText (server), "ping");
	EXPECT_EQ (sendText (server, "pong!"), 5);
	EXPECT_EQ (receiveText (client), "pong!");
}

TEST_F (TcpSocket, ReadOfHundredAfterPeerSentFortyAndClosedGivesFortyThenZero)
{
	// The peer's 40 bytes come in one piece, or in two with MSG_WAITALL asked
	// to wait for more until the end of the connection.
	for (int flags : {0, MSG_WAITALL})
	{
		// A new connection for each flag value, since the client end is closed in every round.
		Connection c = connected ();
		std::string sent (40, 'x');
		if (flags == 0)
			ASSERT_EQ (send (c.client, sent.data (), 40, 0), 40);
		else
		{
			ASSERT_EQ (send (c.client, sent.data (), 20, 0), 20);
			// Gives the first 20 bytes time to arrive alone, so that recv has a reason to wait for
			// the rest.
			Sleep (10);
			ASSERT_EQ (send (c.client, sent.data (), 20, 0), 20);
		}
		c.client.close ();

		char buffer[100];
		// The buffer has room for 100, so even MSG_WAITALL must settle for 40 once the connection
		// ends. The next read reports that end as 0, not as an error.
		EXPECT_EQ (recv (c.server, buffer, sizeof (buffer), flags), 40) << "flags " << flags;
		EXPECT_EQ (recv (c.server, buffer, sizeof (buffer), flags), 0) << "flags " << flags;
	}
}

TEST_F (TcpSocket, ConnectToPortWithoutListenerIsRefused)
{
	ClosedPort closed;
	Socket client (socket (AF_INET, SOCK_STREAM, 0));
	EXPECT_EQ (connectTo (client, closed.port), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAECONNREFUSED);
}

TEST_F (TcpSocket, SecondBindToPortInUseFails)
{
	Socket first = listening ();
	u_short port = localPort (first);
	for (ULONG host : {htonl (INADDR_LOOPBACK), htonl (INADDR_ANY)})
	{
		Socket second (socket (AF_INET, SOCK_STREAM, 0));
		sockaddr_in a = loopback (port);
		a.sin_addr.s_addr = host;
		EXPECT_EQ (bind (second, asAddress (a), sizeof (a)), SOCKET_ERROR);
		EXPECT_EQ (WSAGetLastError (), WSAEADDRINUSE);
	}
}

TEST_F (TcpSocket, ShutdownOfSendingSideEndsPeerReadsAndRefusesSends)
{
	Connection c = connected ();
	ASSERT_EQ (shutdown (c.client, SD_SEND), 0);
	char buffer[8];
	// No data was sent, so 0 here is the end of the stream caused by the shutdown alone.
	EXPECT_EQ (recv (c.server, buffer, sizeof (buffer), 0), 0);
	EXPECT_EQ (sendText (c.client, "late"), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAESHUTDOWN);
	// The other direction stays open.
	EXPECT_EQ (sendText (c.server, "back"), 4);
	EXPECT_EQ (receiveText (c.client), "back");
}

TEST_F (TcpSocket, SendToClosedPeerFailsWithoutSignal)
{
	Connection c = connected ();
	c.server.close ();
	int result = 0;
	// The first send can still succeed, because the client learns of the close only when the peer
	// answers with a reset. A plain POSIX send on such a connection could end the process with
	// SIGPIPE.
	EXPECT_TRUE (eventually ([&] {
		result = sendText (c.client, "anyone there?");
		return result == SOCKET_ERROR;
	}));
	EXPECT_EQ (WSAGetLastError (), WSAECONNRESET);
}

TEST_F (TcpSocket, RefusesWhatWindowsRefuses)
{
	// One refused call with the error it must leave. Calls that return a handle or a port are
	// turned into SOCKET_ERROR or 0, so that one loop can check them all.
	struct Case
	{
		const char* what;
		std::function<int ()> call;
		int error;
	};
	Connection c = connected ();
	// Shared by several rows, which need it unbound and unconnected. That holds because every call
	// made on it is refused.
	Socket fresh (socket (AF_INET, SOCK_STREAM, 0));
	Socket udp = bound (SOCK_DGRAM);
	const Case cases[] = {
	    {"listen before bind", [&] { return listen (fresh, 5); }, WSAEINVAL},
	    {"name before bind", [&] { return localPort (fresh) == 0 ? SOCKET_ERROR : 0; }, WSAEINVAL},
	    {"connect to address 0",
	     [&] {
		     sockaddr_in a = loopback (80);
		     a.sin_addr.s_addr = INADDR_ANY;
		     return connect (fresh, asAddress (a), sizeof (a));
	     },
	     WSAEADDRNOTAVAIL},
	    {"send to address 0",
	     [&] {
		     sockaddr_in a = loopback (9);
		     a.sin_addr.s_addr = INADDR_ANY;
		     return sendto (udp, "x", 1, 0, asAddress (a), sizeof (a));
	     },
	     WSAEADDRNOTAVAIL},
	    {"IPv6 socket", [] { return socket (AF_INET6, SOCK_STREAM, 0) == INVALID_SOCKET ? SOCKET_ERROR : 0; },
	     WSAEAFNOSUPPORT},
	    {"short address",
	     [&] {
		     sockaddr_in a = loopback (0);
		     // Eight bytes are fewer than the 16 of a sockaddr_in.
		     return bind (fresh, asAddress (a), 8);
	     },
	     WSAEFAULT},
	    {"short room for the peer address",
	     [&] {
		     sockaddr_in a {};
		     int length = 8;
		     return getpeername (c.client, reinterpret_cast<sockaddr*> (&a), &length);
	     },
	     WSAEFAULT},
	    {"recv before connect",
	     [&] {
		     char b;
		     return recv (fresh, &b, 1, 0);
	     },
	     WSAENOTCONN},
	    {"send before connect", [&] { return sendText (fresh, "x"); }, WSAENOTCONN},
	    {"shutdown how 3", [&] { return shutdown (c.client, 3); }, WSAEINVAL},
	    {"unknown ioctl",
	     [&] {
		     u_long v = 0;
		     return ioctlsocket (c.client, 0x1234, &v);
	     },
	     WSAEINVAL},
	    {"unknown handle", [] { return closesocket (static_cast<SOCKET> (4000)); }, WSAENOTSOCK},
	    {"invalid socket", [] { return closesocket (INVALID_SOCKET); }, WSAENOTSOCK},
	};
	for (const Case& k : cases)
	{
		// Clears the code of the row before, so that a call which fails without setting an error
		// is noticed.
		WSASetLastError (0);
		EXPECT_EQ (k.call (), SOCKET_ERROR) << k.what;
		EXPECT_EQ (WSAGetLastError (), k.error) << k.what;
	}
}

// ---- select -------------------------------------------------------------------------

TEST_F (Select, ZeroTimeoutOnlyLooksAndEmptiesTheSet)
{
	Connection c = connected ();
	fd_set read;
	FD_ZERO (&read);
	FD_SET (c.server, &read);
	TIMEVAL zero {0, 0};
	// Winsock ignores the first argument of select, so 0 is passed throughout. The sets are both
	// input and output: after a time-out they are empty and must be filled again before the next
	// call.
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &zero), 0);
	EXPECT_EQ (read.fd_count, 0u);

	// A short time-out ends the same way.
	FD_SET (c.server, &read);
	// 20000 microseconds are 20 milliseconds.
	TIMEVAL brief {0, 20000};
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &brief), 0);
	EXPECT_FALSE (FD_ISSET (c.server, &read));
}

TEST_F (Select, NullTimeoutWaitsUntilSocketIsReady)
{
	Connection c = connected ();
	std::atomic<DWORD> thread {0};
	// -2 is neither SOCKET_ERROR nor a possible count, so it shows that select has not returned.
	std::atomic<int> result {-2};
	fd_set read;
	FD_ZERO (&read);
	FD_SET (c.server, &read);
	std::thread waiter ([&] {
		thread = GetCurrentThreadId ();
		result = select (0, &read, nullptr, nullptr, nullptr);
	});
	// Sending earlier could make select find the data at once, and the test would not show that it
	// waits.
	ASSERT_TRUE (eventually ([&] { return thread != 0 && sleepsInKernel (thread); }));
	EXPECT_EQ (result, -2) << "returned before anything was sent";
	EXPECT_EQ (sendText (c.client, "now"), 3);
	// The waiting thread writes to the set through select, so it may be read here only after the
	// join.
	waiter.join ();
	EXPECT_EQ (result, 1);
	EXPECT_TRUE (FD_ISSET (c.server, &read));
}

TEST_F (Select, LeavesOnlyReadySocketsAndCountsEachSet)
{
	Connection a = connected ();
	Connection b = connected ();
	ASSERT_EQ (sendText (a.client, "data"), 4);

	fd_set read, write;
	FD_ZERO (&read);
	FD_ZERO (&write);
	FD_SET (a.server, &read);
	FD_SET (b.server, &read);
	FD_SET (a.server, &write);
	TIMEVAL wait {patienceSeconds, 0};
	// The result adds up the sets: a.server counts once as readable and once as writable, which
	// gives 2 for a single socket. b.server has nothing to read and is removed.
	EXPECT_EQ (select (0, &read, &write, nullptr, &wait), 2);
	EXPECT_EQ (read.fd_count, 1u);
	EXPECT_TRUE (FD_ISSET (a.server, &read));
	EXPECT_FALSE (FD_ISSET (b.server, &read));
	EXPECT_TRUE (FD_ISSET (a.server, &write));
}

TEST_F (Select, PendingConnectionAndPeerCloseMakeSocketsReadable)
{
	Socket listener = listening ();
	Socket client (socket (AF_INET, SOCK_STREAM, 0));
	ASSERT_EQ (connectTo (client, localPort (listener)), 0);
	fd_set read;
	FD_ZERO (&read);
	FD_SET (listener, &read);
	TIMEVAL wait {patienceSeconds, 0};
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &wait), 1);

	Socket server (accept (listener, nullptr, nullptr));
	client.close ();
	FD_ZERO (&read);
	FD_SET (server, &read);
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &wait), 1);
	char b;
	// Readable means that recv will not block. After a close it returns 0 at once.
	EXPECT_EQ (recv (server, &b, 1, 0), 0);
}

TEST_F (Select, RefusesEmptySetsNegativeTimeoutsAndUnknownSockets)
{
	Connection c = connected ();
	fd_set read;
	FD_ZERO (&read);
	TIMEVAL zero {0, 0};
	EXPECT_EQ (select (0, nullptr, nullptr, nullptr, &zero), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAEINVAL);
	// With no time-out and nothing to watch, select could never wake up.
	EXPECT_EQ (select (0, nullptr, nullptr, nullptr, nullptr), SOCKET_ERROR) << "instead of waiting for ever";
	EXPECT_EQ (WSAGetLastError (), WSAEINVAL);
	// A set that is present but empty is treated like no set.
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &zero), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAEINVAL);

	FD_SET (c.server, &read);
	TIMEVAL negative {-1, 0};
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &negative), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAEINVAL);

	// The set now holds a good socket as well, and one unknown handle is enough to fail the whole
	// call.
	FD_SET (static_cast<SOCKET> (4000), &read);
	EXPECT_EQ (select (0, &read, nullptr, nullptr, &zero), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAENOTSOCK);
}

TEST_F (Select, FdSetKeepsEachSocketOnceAndAtMostSixtyFour)
{
	fd_set set;
	FD_ZERO (&set);
	FD_SET (7, &set);
	FD_SET (7, &set);
	EXPECT_EQ (set.fd_count, 1u);
	// FD_SET only stores numbers, so these need not be open sockets. With 7 already in place, 63
	// of the hundred fit and the others are dropped without an error.
	for (SOCKET s = 100; s < 200; s++)
		FD_SET (s, &set);
	EXPECT_EQ (set.fd_count, static_cast<u_int> (FD_SETSIZE));
	FD_CLR (7, &set);
	EXPECT_FALSE (FD_ISSET (7, &set));
	EXPECT_EQ (set.fd_count, static_cast<u_int> (FD_SETSIZE - 1));
}

// ---- Non-blocking mode ----------------------------------------------------------------

TEST_F (NonBlocking, AcceptAndRecvWouldBlock)
{
	Socket listener = listening ();
	u_long on = 1;
	ASSERT_EQ (ioctlsocket (listener, FIONBIO, &on), 0);
	EXPECT_EQ (accept (listener, nullptr, nullptr), INVALID_SOCKET);
	EXPECT_EQ (WSAGetLastError (), WSAEWOULDBLOCK);

	// The accepted socket is non-blocking as the listening one is.
	Socket client (socket (AF_INET, SOCK_STREAM, 0));
	ASSERT_EQ (connectTo (client, localPort (listener)), 0);
	fd_set read;
	FD_ZERO (&read);
	FD_SET (listener, &read);
	TIMEVAL wait {patienceSeconds, 0};
	// Waits until the connection is in the queue, because accept on this listener would otherwise
	// fail with WSAEWOULDBLOCK.
	ASSERT_EQ (select (0, &read, nullptr, nullptr, &wait), 1);
	Socket server (accept (listener, nullptr, nullptr));
	ASSERT_NE (server.s, INVALID_SOCKET);
	char b;
	EXPECT_EQ (recv (server, &b, 1, 0), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAEWOULDBLOCK);

	// Back in blocking mode, recv waits for the byte, so the test does not depend on how soon it
	// arrives.
	u_long off = 0;
	ASSERT_EQ (ioctlsocket (server, FIONBIO, &off), 0);
	ASSERT_EQ (sendText (client, "z"), 1);
	EXPECT_EQ (recv (server, &b, 1, 0), 1);
}

TEST_F (NonBlocking, ConnectFinishesInWriteSet)
{
	Socket listener = listening ();
	Socket client (socket (AF_INET, SOCK_STREAM, 0));
	u_long on = 1;
	ASSERT_EQ (ioctlsocket (client, FIONBIO, &on), 0);
	int result = connectTo (client, localPort (listener));
	// On loopback the connection may be finished before connect returns, so success is accepted
	// too. In both cases the write set reports it below.
	if (result == SOCKET_ERROR)
	{
		EXPECT_EQ (WSAGetLastError (), WSAEWOULDBLOCK);
	}

	fd_set write, except;
	FD_ZERO (&write);
	FD_ZERO (&except);
	FD_SET (client, &write);
	FD_SET (client, &except);
	TIMEVAL wait {patienceSeconds, 0};
	EXPECT_EQ (select (0, nullptr, &write, &except, &wait), 1);
	EXPECT_TRUE (FD_ISSET (client, &write));
	EXPECT_EQ (except.fd_count, 0u);
	// An outcome of 0 confirms that the connection was made, since being writable alone would not
	// tell why.
	EXPECT_EQ (optionValue (client, SOL_SOCKET, SO_ERROR), 0);

	Socket server (accept (listener, nullptr, nullptr));
	EXPECT_EQ (sendText (client, "hi"), 2);
	EXPECT_EQ (receiveText (server), "hi");
}

TEST_F (NonBlocking, RefusedConnectShowsInExceptSet)
{
	ClosedPort closed;
	Socket client (socket (AF_INET, SOCK_STREAM, 0));
	u_long on = 1;
	ASSERT_EQ (ioctlsocket (client, FIONBIO, &on), 0);
	ASSERT_EQ (connectTo (client, closed.port), SOCKET_ERROR);
	ASSERT_EQ (WSAGetLastError (), WSAEWOULDBLOCK);

	fd_set read, write, except;
	FD_ZERO (&read);
	FD_ZERO (&write);
	FD_ZERO (&except);
	FD_SET (client, &write);
	FD_SET (client, &except);
	TIMEVAL wait {patienceSeconds, 0};
	// Winsock reports a failed connection in the except set and not as writable. POSIX poll marks
	// such a socket writable too, so the empty write set is checked as well.
	EXPECT_EQ (select (0, nullptr, &write, &except, &wait), 1);
	EXPECT_TRUE (FD_ISSET (client, &except));
	EXPECT_EQ (write.fd_count, 0u);
	// The reason was not known when connect returned, so it has to be fetched from the socket.
	EXPECT_EQ (optionValue (client, SOL_SOCKET, SO_ERROR), WSAECONNREFUSED);
}

TEST_F (NonBlocking, FionreadCountsBytesWaiting)
{
	Connection c = connected ();
	ASSERT_EQ (sendText (c.client, "seven!!"), 7);
	fd_set read;
	FD_ZERO (&read);
	FD_SET (c.server, &read);
	TIMEVAL wait {patienceSeconds, 0};
	// Without this wait the count could be taken before the bytes have arrived.
	ASSERT_EQ (select (0, &read, nullptr, nullptr, &wait), 1);
	u_long count = 0;
	ASSERT_EQ (ioctlsocket (c.server, FIONREAD, &count), 0);
	EXPECT_EQ (count, 7u);
}

// ---- UDP ------------------------------------------------------------------------------

TEST_F (UdpSocket, SendToAndReceiveFromKeepDatagramsApart)
{
	Socket a = bound (SOCK_DGRAM);
	Socket b = bound (SOCK_DGRAM);
	sockaddr_in to = loopback (localPort (b));
	EXPECT_EQ (sendto (a, "one", 3, 0, asAddress (to), sizeof (to)), 3);
	EXPECT_EQ (sendto (a, "three", 5, 0, asAddress (to), sizeof (to)), 5);

	// Both datagrams are already queued, and each call must return exactly one, though the buffer
	// has room for both.
	for (const char* expected : {"one", "three"})
	{
		char buffer[64];
		sockaddr_in from {};
		int length = sizeof (from);
		int n = recvfrom (b, buffer, sizeof (buffer), 0, reinterpret_cast<sockaddr*> (&from), &length);
		// recvfrom may return -1, which would become a huge length without this test.
		EXPECT_EQ (std::string (buffer, n > 0 ? static_cast<size_t> (n) : 0), expected);
		EXPECT_EQ (length, static_cast<int> (sizeof (sockaddr_in)));
		EXPECT_EQ (from.sin_addr.s_addr, htonl (INADDR_LOOPBACK));
		EXPECT_EQ (ntohs (from.sin_port), localPort (a));
	}
}

TEST_F (UdpSocket, DatagramLargerThanBufferFailsWithMessageSize)
{
	Socket a = bound (SOCK_DGRAM);
	Socket b = bound (SOCK_DGRAM);
	sockaddr_in to = loopback (localPort (b));
	EXPECT_EQ (sendto (a, "0123456789", 10, 0, asAddress (to), sizeof (to)), 10);
	EXPECT_EQ (sendto (a, "next", 4, 0, asAddress (to), sizeof (to)), 4);

	char buffer[4];
	// Four of the ten bytes are stored although the call fails. POSIX would return 4 here and cut
	// the datagram silently.
	EXPECT_EQ (recv (b, buffer, sizeof (buffer), 0), SOCKET_ERROR);
	EXPECT_EQ (WSAGetLastError (), WSAEMSGSIZE);
	EXPECT_EQ (std::string (buffer, 4), "0123");
	// The rest of the datagram is gone.
	EXPECT_EQ (recv (b, buffer, sizeof (buffer), 0), 4);
	EXPECT_EQ (std::string (buffer, 4), "next");
}

TEST_F (UdpSocket, ConnectedDatagramSocketSendsAndReceives)
{
	Socket a = bound (SOCK_DGRAM);
	Socket b = bound (SOCK_DGRAM);
	// Connecting a datagram socket sends nothing. It only fixes the address that send uses, and b
	// needs no connection to receive.
	ASSERT_EQ (connectTo (a, localPort (b)), 0);
	EXPECT_EQ (sendText (a, "hello"), 5);
	EXPECT_EQ (receiveText (b), "hello");
}

// ---- Options ----------------------------------------------------------------------------

TEST_F (SocketOptions, ValuesReadBackAsSet)
{
	struct Case
	{
		int type, level, option, value;
	};
	const Case cases[] = {
	    {SOCK_STREAM, SOL_SOCKET, SO_RCVBUF, 32768}, {SOCK_STREAM, SOL_SOCKET, SO_SNDBUF, 32768},
	    {SOCK_STREAM, IPPROTO_TCP, TCP_NODELAY, 1},  {SOCK_DGRAM, SOL_SOCKET, SO_BROADCAST, 1},
	    {SOCK_DGRAM, SOL_SOCKET, SO_REUSEADDR, 1},   {SOCK_DGRAM, SOL_SOCKET, SO_RCVBUF, 16384},
	};
	for (const Case& k : cases)
	{
		Socket s (socket (AF_INET, k.type, 0));
		EXPECT_EQ (setOption (s, k.level, k.option, k.value), 0) << k.option;
		// Linux reports twice the buffer size it was given, so 32768 must not come back as 65536.
		EXPECT_EQ (optionValue (s, k.level, k.option), k.value) << k.option;
		EXPECT_EQ (optionValue (s, SOL_SOCKET, SO_TYPE), k.type);
	}
}

TEST_F (SocketOptions, RefusesOptionsTheSocketDoesNotHave)
{
	Socket tcp (socket (AF_INET, SOCK_STREAM, 0));
	Socket udp (socket (AF_INET, SOCK_DGRAM, 0));
	// The length is given for each row because one of them passes 2 bytes, too few for an int
	// option. The broadcast and no-delay rows fail because the option belongs to the other type of
	// socket, and SO_TYPE can be read but not set.
	struct Case
	{
		SOCKET s;
		int level, option, length, error;
	};
	const Case cases[] = {
	    {udp, IPPROTO_TCP, TCP_NODELAY, 4, WSAENOPROTOOPT}, {tcp, SOL_SOCKET, SO_BROADCAST, 4, WSAENOPROTOOPT},
	    {tcp, SOL_SOCKET, SO_TYPE, 4, WSAENOPROTOOPT},      {tcp, SOL_SOCKET, 0x7777, 4, WSAENOPROTOOPT},
	    {tcp, 1234, SO_RCVBUF, 4, WSAEINVAL},               {tcp, SOL_SOCKET, SO_RCVBUF, 2, WSAEFAULT},
	};
	for (const Case& k : cases)
	{
		int value = 1;
		EXPECT_EQ (setsockopt (k.s, k.level, k.option, reinterpret_cast<const char*> (&value), k.length), SOCKET_ERROR)
		    << k.option;
		EXPECT_EQ (WSAGetLastError (), k.error) << k.option;
	}
}

// ---- Closing under a waiting thread ------------------------------------------------------

TEST_F (ClosingSocket, WakesThreadBlockedOnIt)
{
	// One blocking call and the socket it waits on. The target is moved out of the connection
	// where possible, so that a single owner closes it, while the client end stays open and cannot
	// end the wait by itself.
	struct Case
	{
		const char* what;
		std::function<Socket (Connection&)> target;  // the socket to wait on
		std::function<int (SOCKET)> wait;
	};
	const Case cases[] = {
	    {"recv", [] (Connection& c) { return std::move (c.server); },
	     [] (SOCKET s) {
		     char b[8];
		     return recv (s, b, sizeof (b), 0);
	     }},
	    {"accept", [] (Connection&) { return listening (); },
	     [] (SOCKET s) { return accept (s, nullptr, nullptr) == INVALID_SOCKET ? SOCKET_ERROR : 0; }},
	    {"select", [] (Connection& c) { return std::move (c.server); },
	     [] (SOCKET s) {
		     fd_set read;
		     FD_ZERO (&read);
		     FD_SET (s, &read);
		     return select (0, &read, nullptr, nullptr, nullptr);
	     }},
	    {"recvfrom", [] (Connection&) { return bound (SOCK_DGRAM); },
	     [] (SOCKET s) {
		     char b[8];
		     sockaddr_in from {};
		     int length = sizeof (from);
		     return recvfrom (s, b, sizeof (b), 0, reinterpret_cast<sockaddr*> (&from), &length);
	     }},
	};
	for (const Case& k : cases)
	{
		Connection c = connected ();
		Socket target = k.target (c);
		// The thread needs its own copy of the number, because close sets the one in target to
		// INVALID_SOCKET.
		SOCKET handle = target;
		std::atomic<DWORD> thread {0};
		std::atomic<int> result {-2}, error {0};
		std::thread waiter ([&] {
			thread = GetCurrentThreadId ();
			result = k.wait (handle);
			// The last error belongs to the thread that made the call, so it is read here and
			// passed out.
			error = WSAGetLastError ();
		});
		// Makes sure the call is already blocked. Closing earlier would test a call on a closed
		// handle, which is a different error.
		ASSERT_TRUE (eventually ([&] { return thread != 0 && sleepsInKernel (thread); })) << k.what;
		target.close ();
		waiter.join ();
		EXPECT_EQ (result, SOCKET_ERROR) << k.what;
		EXPECT_EQ (error, WSAEINTR) << k.what;
	}
}

// ---- Host names ---------------------------------------------------------------------------

TEST_F (HostNames, NamesThatNeverResolveFailWithoutAskingANameServer)
{
	ULONG any = INADDR_ANY;
	EXPECT_EQ (gethostbyaddr (reinterpret_cast<const char*> (&any), 4, AF_INET), nullptr);
	EXPECT_EQ (WSAGetLastError (), WSAHOST_NOT_FOUND);

	// The ending is recognised in upper case, with a closing dot and standing alone.
	for (const char* name : {"nothing.invalid", "Some.Host.INVALID.", "invalid"})
	{
		EXPECT_EQ (gethostbyname (name), nullptr) << name;
		EXPECT_EQ (WSAGetLastError (), WSAHOST_NOT_FOUND) << name;
		addrinfo hints {};
		hints.ai_family = AF_INET;
		addrinfo* list = nullptr;
		// getaddrinfo returns the error code itself instead of SOCKET_ERROR.
		EXPECT_EQ (getaddrinfo (name, "80", &hints, &list), WSAHOST_NOT_FOUND) << name;
		EXPECT_EQ (list, nullptr);
	}
}

TEST_F (HostNames, TestHostNameIsReportedAndResolvesToLoopback)
{
	winposix::testing::setHostName ("alpha-desk");
	char name[128];
	ASSERT_EQ (gethostname (name, sizeof (name)), 0);
	EXPECT_STREQ (name, "alpha-desk");
	// The name has 10 characters and needs 11 with its zero.
	EXPECT_EQ (gethostname (name, 10), SOCKET_ERROR) << "no room for the zero";
	EXPECT_EQ (WSAGetLastError (), WSAEFAULT);

	// Lookup ignores case, but the entry reports the name as it was set.
	hostent* entry = gethostbyname ("ALPHA-DESK");
	ASSERT_NE (entry, nullptr);
	EXPECT_STREQ (entry->h_name, "alpha-desk");
	ASSERT_NE (entry->h_addr_list[0], nullptr);
	EXPECT_EQ (std::memcmp (entry->h_addr_list[0], "\x7f\0\0\x01", 4), 0);
	// The list ends with a null pointer, so the host has exactly one address.
	EXPECT_EQ (entry->h_addr_list[1], nullptr);

	winposix::testing::setHostName (nullptr);
	ASSERT_EQ (gethostname (name, sizeof (name)), 0);
	EXPECT_STRNE (name, "alpha-desk");
}

TEST_F (HostNames, AddedNamesResolveBothWaysInOrder)
{
	using winposix::testing::addHostAddress;
	ASSERT_TRUE (addHostAddress ("beta", "127.0.0.2"));
	// Spelled differently but the same name, so its address joins the first entry and comes
	// second.
	ASSERT_TRUE (addHostAddress ("BETA", "127.0.0.3"));
	EXPECT_FALSE (addHostAddress ("beta", "10.0.0.1")) << "beyond loopback";
	EXPECT_FALSE (addHostAddress ("beta", "no address"));

	hostent* entry = gethostbyname ("Beta");
	ASSERT_NE (entry, nullptr);
	EXPECT_EQ (entry->h_addrtype, AF_INET);
	EXPECT_EQ (entry->h_length, 4);
	std::vector<std::string> texts;
	for (char** a = entry->h_addr_list; *a; a++)
	{
		in_addr address;
		std::memcpy (&address, *a, 4);
		// inet_ntoa reuses its buffer, so each text is copied before the next call.
		texts.push_back (inet_ntoa (address));
	}
	EXPECT_EQ (texts, (std::vector<std::string> {"127.0.0.2", "127.0.0.3"}));

	ULONG third = inet_addr ("127.0.0.3");
	// The new lookup may overwrite the earlier entry, whose addresses are already kept in texts.
	entry = gethostbyaddr (reinterpret_cast<const char*> (&third), 4, AF_INET);
	ASSERT_NE (entry, nullptr);
	EXPECT_STREQ (entry->h_name, "beta");

	addrinfo hints {};
	hints.ai_family = AF_INET;
	// Fixing type and protocol gives one result per address, which lets found be compared with
	// texts directly.
	hints.ai_socktype = SOCK_STREAM;
	hints.ai_protocol = IPPROTO_TCP;
	hints.ai_flags = AI_CANONNAME;
	addrinfo* list = nullptr;
	ASSERT_EQ (getaddrinfo ("beta", "6991", &hints, &list), 0);
	ASSERT_NE (list, nullptr);
	EXPECT_STREQ (list->ai_canonname, "beta");
	std::vector<std::string> found;
	for (addrinfo* a = list; a; a = a->ai_next)
	{
		EXPECT_EQ (a->ai_socktype, SOCK_STREAM);
		EXPECT_EQ (a->ai_protocol, IPPROTO_TCP);
		ASSERT_EQ (a->ai_addrlen, sizeof (sockaddr_in));
		const auto* in = reinterpret_cast<const sockaddr_in*> (a->ai_addr);
		EXPECT_EQ (ntohs (in->sin_port), 6991);
		found.push_back (inet_ntoa (in->sin_addr));
	}
	// The whole list is released by one call on its head, after the addresses have been copied
	// out.
	freeaddrinfo (list);
	EXPECT_EQ (found, texts);
}

TEST_F (HostNames, DottedAddressIsItsOwnAnswer)
{
	hostent* entry = gethostbyname ("127.0.0.9");
	ASSERT_NE (entry, nullptr);
	in_addr address;
	std::memcpy (&address, entry->h_addr, 4);
	EXPECT_STREQ (inet_ntoa (address), "127.0.0.9");
}

TEST_F (HostNames, GetaddrinfoWithoutNodeAndItsRefusals)
{
	addrinfo hints {};
	hints.ai_family = AF_INET;
	// Without a node name the flag decides the address: any address for a socket that will listen,
	// and loopback, as checked next, for one that will connect.
	hints.ai_flags = AI_PASSIVE;
	addrinfo* list = nullptr;
	ASSERT_EQ (getaddrinfo (nullptr, "0", &hints, &list), 0);
	EXPECT_EQ (reinterpret_cast<sockaddr_in*> (list->ai_addr)->sin_addr.s_addr, htonl (INADDR_ANY));
	freeaddrinfo (list);
	hints.ai_flags = 0;
	ASSERT_EQ (getaddrinfo (nullptr, "0", &hints, &list), 0);
	EXPECT_EQ (reinterpret_cast<sockaddr_in*> (list->ai_addr)->sin_addr.s_addr, htonl (INADDR_LOOPBACK));
	freeaddrinfo (list);

	// Only the service is at fault here, as the address is valid. Service names are refused while
	// numbers are accepted.
	EXPECT_EQ (getaddrinfo ("127.0.0.1", "http", &hints, &list), EAI_SERVICE);
	EXPECT_EQ (getaddrinfo (nullptr, nullptr, &hints, &list), EAI_NONAME);
	hints.ai_flags = AI_NUMERICHOST;
	// With AI_NUMERICHOST no lookup takes place, so a name is an error whether it is known or not.
	EXPECT_EQ (getaddrinfo ("beta", "80", &hints, &list), EAI_NONAME);
	hints.ai_flags = 0;
	hints.ai_family = AF_INET6;
	EXPECT_EQ (getaddrinfo ("127.0.0.1", "80", &hints, &list), EAI_FAMILY);
	// The code is returned and also left as the last error.
	EXPECT_EQ (WSAGetLastError (), EAI_FAMILY);
}

TEST (AddressText, InetAddrParsesDottedFormsAndRefusesTheRest)
{
	struct Case
	{
		const char* text;
		ULONG expected;  // host byte order
	};
	const Case cases[] = {
	    {"127.0.0.1", 0x7F000001}, {"255.255.255.254", 0xFFFFFFFE}, {"10.1", 0x0A000001}, {"0x7f.1", 0x7F000001},
	    {"", INADDR_NONE},         {"host", INADDR_NONE},          {"1.2.3.256", INADDR_NONE},
	};
	for (const Case& k : cases)
	{
		ULONG address = inet_addr (k.text);
		// inet_addr gives network byte order, so the value is turned round before it is compared
		// with the table.
		EXPECT_EQ (address == INADDR_NONE ? address : ntohl (address), k.expected) << k.text;
	}
	EXPECT_EQ (inet_addr (nullptr), INADDR_NONE);

	in_addr a;
	a.s_addr = inet_addr ("192.168.17.5");
	EXPECT_STREQ (inet_ntoa (a), "192.168.17.5");
	// The first byte in memory is the first number of the text, whatever the byte order of the
	// machine.
	EXPECT_EQ (a.S_un.S_un_b.s_b1, 192);
}
