// The socket table and the BSD socket calls behind the stand-in's Winsock.
// This unit must not see winsock2.h (see socket_posix.h).

#include "socket_posix.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Winsock passes these through unchanged.
static_assert (AF_INET == 2 && SOCK_STREAM == 1 && SOCK_DGRAM == 2);
static_assert (SHUT_RD == 0 && SHUT_WR == 1 && SHUT_RDWR == 2);

namespace winposix::sockets {

namespace {

// What Windows knows of a socket and poll does not tell.
struct Socket
{
	int fd = -1;
	int type = 0;
	int users = 0;       // calls running on the socket
	bool closed = false;
	bool listening = false;
	bool connecting = false;   // a non-blocking connect not yet seen through
	bool connectTried = false; // connected, connecting or accepted
	bool sendShut = false;
};

std::mutex tableLock;

std::unordered_map<int, std::shared_ptr<Socket>>& table ()
{
	static auto* sockets = new std::unordered_map<int, std::shared_ptr<Socket>>;
	return *sockets;
}

// Holds a socket for the length of a call, so that closesocket from another
// thread cannot close the descriptor under it (it would be reused at once).
class Use
{
public:
	explicit Use (Handle h)
	{
		if (h > INT_MAX)
			return;
		std::lock_guard<std::mutex> guard (tableLock);
		auto found = table ().find (static_cast<int> (h));
		if (found == table ().end ())
			return;
		socket = found->second;
		socket->users++;
	}
	~Use () { release (); }
	Use (Use&& other) noexcept : socket (std::move (other.socket)) {}
	Use (const Use&) = delete;
	Use& operator= (const Use&) = delete;
	Use& operator= (Use&&) = delete;

	explicit operator bool () const { return socket != nullptr; }
	int fd () const { return socket->fd; }
	int type () const { return socket->type; }

	bool closed () const
	{
		std::lock_guard<std::mutex> guard (tableLock);
		return socket->closed;
	}
	// What a failed call answers: a call ended by closesocket was interrupted.
	int failure (int error) const { return closed () ? -EINTR : -error; }

	template <class F>
	auto withState (F f) const
	{
		std::lock_guard<std::mutex> guard (tableLock);
		return f (*socket);
	}

private:
	void release ()
	{
		if (!socket)
			return;
		bool last;
		{
			std::lock_guard<std::mutex> guard (tableLock);
			last = --socket->users == 0 && socket->closed;
		}
		if (last)
			::close (socket->fd);
		socket.reset ();
	}

	std::shared_ptr<Socket> socket;
};

intptr_t enter (int fd, int type, bool connected)
{
	auto s = std::make_shared<Socket> ();
	s->fd = fd;
	s->type = type;
	s->connectTried = connected;
	std::lock_guard<std::mutex> guard (tableLock);
	table ()[fd] = std::move (s);
	return fd;
}

// Takes the socket out of the table. Calls still running on it are woken by
// shutting it down (poll, recv and accept return; close alone would not wake
// them) and the last of them closes the descriptor.
void remove (std::unordered_map<int, std::shared_ptr<Socket>>::iterator entry)
{
	std::shared_ptr<Socket> s = std::move (entry->second);
	table ().erase (entry);
	s->closed = true;
	if (s->users > 0)
		::shutdown (s->fd, SHUT_RDWR);
	else
		::close (s->fd);
}

sockaddr_in toPosix (const Address& address)
{
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = address.host;
	a.sin_port = address.port;
	return a;
}

void fromPosix (const sockaddr_in& a, Address& address)
{
	address.host = a.sin_addr.s_addr;
	address.port = a.sin_port;
	address.valid = true;
}

bool nonBlocking (int fd)
{
	int flags = fcntl (fd, F_GETFL);
	return flags >= 0 && (flags & O_NONBLOCK);
}

// Waits for a blocking connect that a signal interrupted; the connection
// attempt goes on in the kernel.
int finishConnect (const Use& s)
{
	for (;;)
	{
		pollfd p {s.fd (), POLLOUT, 0};
		int n = ::poll (&p, 1, -1);
		if (n < 0 && errno != EINTR)
			return s.failure (errno);
		if (s.closed ())
			return -EINTR;
		if (n > 0)
			break;
	}
	int error = 0;
	socklen_t length = sizeof (error);
	if (::getsockopt (s.fd (), SOL_SOCKET, SO_ERROR, &error, &length) < 0)
		return -errno;
	return error ? s.failure (error) : 0;
}

} // namespace

void started ()
{
	// Windows has no such signal: a write to a closed connection only fails,
	// also when it goes through another library (TLS) that writes to the socket.
	struct sigaction action {};
	if (sigaction (SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_DFL)
		signal (SIGPIPE, SIG_IGN);
}

intptr_t open (int type, int protocol)
{
	int fd = ::socket (AF_INET, type | SOCK_CLOEXEC, protocol);
	if (fd < 0)
		return -errno;
	return enter (fd, type, false);
}

int close (Handle h)
{
	if (h > INT_MAX)
		return -ENOTSOCK;
	std::lock_guard<std::mutex> guard (tableLock);
	auto found = table ().find (static_cast<int> (h));
	if (found == table ().end ())
		return -ENOTSOCK;
	remove (found);
	return 0;
}

void closeAll ()
{
	std::lock_guard<std::mutex> guard (tableLock);
	while (!table ().empty ())
		remove (table ().begin ());
}

int bind (Handle h, const Address& address)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	sockaddr_in a = toPosix (address);
	if (::bind (s.fd (), reinterpret_cast<sockaddr*> (&a), sizeof (a)) < 0)
		return -errno;
	return 0;
}

int connect (Handle h, const Address& address)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	if (s.type () == SOCK_STREAM && (address.host == 0 || address.port == 0))
		return -EADDRNOTAVAIL;
	sockaddr_in a = toPosix (address);
	if (::connect (s.fd (), reinterpret_cast<sockaddr*> (&a), sizeof (a)) == 0)
	{
		s.withState ([] (Socket& state) { state.connectTried = true; });
		return 0;
	}
	int error = errno;
	if (error == EINPROGRESS)
	{
		s.withState ([] (Socket& state) { state.connecting = state.connectTried = true; });
		return -EWOULDBLOCK;
	}
	if (error == EINTR && !s.closed ())
	{
		s.withState ([] (Socket& state) { state.connectTried = true; });
		return finishConnect (s);
	}
	return s.failure (error);
}

int listen (Handle h, int backlog)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	// The system would bind an unbound socket to some port; Windows refuses.
	Address local;
	if (int error = localAddress (h, local))
		return error;
	if (::listen (s.fd (), backlog) < 0)
		return -errno;
	s.withState ([] (Socket& state) { state.listening = true; });
	return 0;
}

intptr_t accept (Handle h, Address* peer)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	int flags = SOCK_CLOEXEC | (nonBlocking (s.fd ()) ? SOCK_NONBLOCK : 0);
	sockaddr_in a {};
	socklen_t length = sizeof (a);
	int fd;
	for (;;)
	{
		fd = ::accept4 (s.fd (), reinterpret_cast<sockaddr*> (&a), &length, flags);
		if (fd >= 0)
			break;
		if (errno != EINTR || s.closed ())
			return s.failure (errno);
	}
	if (peer)
		fromPosix (a, *peer);
	return enter (fd, s.type (), true);
}

int shutdown (Handle h, int how)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	if (::shutdown (s.fd (), how) < 0)
		return -errno;
	if (how != SHUT_RD)
		s.withState ([] (Socket& state) { state.sendShut = true; });
	return 0;
}

long receive (Handle h, void* buffer, size_t size, int flags, Address* from)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	int posixFlags = ((flags & peek) ? MSG_PEEK : 0) | ((flags & outOfBand) ? MSG_OOB : 0) |
	                 ((flags & waitAll) ? MSG_WAITALL : 0);
	sockaddr_in a {};
	iovec part {buffer, size};
	msghdr message {};
	message.msg_iov = &part;
	message.msg_iovlen = 1;
	if (from)
	{
		message.msg_name = &a;
		message.msg_namelen = sizeof (a);
	}
	ssize_t n;
	for (;;)
	{
		n = ::recvmsg (s.fd (), &message, posixFlags);
		if (n >= 0)
			break;
		if (errno != EINTR || s.closed ())
			return s.failure (errno);
	}
	// A receive woken by closesocket sees the end of the stream.
	if (n == 0 && size > 0 && s.closed ())
		return -EINTR;
	if (from && message.msg_namelen >= sizeof (a) && a.sin_family == AF_INET)
		fromPosix (a, *from);
	if (message.msg_flags & MSG_TRUNC)
		return -EMSGSIZE;
	return n;
}

long send (Handle h, const void* buffer, size_t size, int flags, const Address* to)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	int posixFlags = MSG_NOSIGNAL | ((flags & outOfBand) ? MSG_OOB : 0) | ((flags & dontRoute) ? MSG_DONTROUTE : 0);
	bool datagram = s.type () == SOCK_DGRAM;
	if (datagram && to && to->host == 0)
		return -EADDRNOTAVAIL;
	sockaddr_in a {};
	if (datagram && to)
		a = toPosix (*to);
	if (datagram && to && a.sin_addr.s_addr == htonl (INADDR_BROADCAST) && broadcastsKeptOnLoopback ())
		a.sin_addr.s_addr = htonl (0x7FFFFFFFu);
	ssize_t n;
	for (;;)
	{
		n = ::sendto (s.fd (), buffer, size, posixFlags, datagram && to ? reinterpret_cast<sockaddr*> (&a) : nullptr,
		              datagram && to ? sizeof (a) : 0);
		if (n >= 0)
			return n;
		if (errno != EINTR || s.closed ())
			break;
	}
	int error = errno;
	if (error == EPIPE && !s.closed ())
		return s.withState ([] (Socket& state) {
			return state.sendShut ? -ESHUTDOWN : state.connectTried ? -ECONNRESET : -ENOTCONN;
		});
	return s.failure (error);
}

int localAddress (Handle h, Address& address)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	sockaddr_in a {};
	socklen_t length = sizeof (a);
	if (::getsockname (s.fd (), reinterpret_cast<sockaddr*> (&a), &length) < 0)
		return -errno;
	// Unbound: Windows has no name for it yet.
	if (a.sin_port == 0 && a.sin_addr.s_addr == 0)
		return -EINVAL;
	fromPosix (a, address);
	return 0;
}

int peerAddress (Handle h, Address& address)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	sockaddr_in a {};
	socklen_t length = sizeof (a);
	if (::getpeername (s.fd (), reinterpret_cast<sockaddr*> (&a), &length) < 0)
		return -errno;
	fromPosix (a, address);
	return 0;
}

int setNonBlocking (Handle h, bool on)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	int flags = fcntl (s.fd (), F_GETFL);
	if (flags < 0 || fcntl (s.fd (), F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) < 0)
		return -errno;
	return 0;
}

int pendingBytes (Handle h, size_t& count)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	int n = 0;
	if (::ioctl (s.fd (), FIONREAD, &n) < 0)
		return -errno;
	count = static_cast<size_t> (n);
	return 0;
}

namespace {

struct PosixOption
{
	int level;
	int name;
};

// The level and name, or -ENOPROTOOPT for an option the socket does not have.
int posixOption (Option option, int type, PosixOption& o)
{
	switch (option)
	{
	case Option::reuseAddress: o = {SOL_SOCKET, SO_REUSEADDR}; return 0;
	case Option::broadcast: o = {SOL_SOCKET, SO_BROADCAST}; return type == SOCK_DGRAM ? 0 : -ENOPROTOOPT;
	case Option::sendBuffer: o = {SOL_SOCKET, SO_SNDBUF}; return 0;
	case Option::receiveBuffer: o = {SOL_SOCKET, SO_RCVBUF}; return 0;
	case Option::error: o = {SOL_SOCKET, SO_ERROR}; return 0;
	case Option::type: o = {SOL_SOCKET, SO_TYPE}; return 0;
	case Option::noDelay: o = {IPPROTO_TCP, TCP_NODELAY}; return type == SOCK_STREAM ? 0 : -ENOPROTOOPT;
	}
	return -ENOPROTOOPT;
}

} // namespace

int setOption (Handle h, Option option, int value)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	PosixOption o;
	if (int error = posixOption (option, s.type (), o))
		return error;
	if (option == Option::error || option == Option::type)
		return -ENOPROTOOPT;
	if (::setsockopt (s.fd (), o.level, o.name, &value, sizeof (value)) < 0)
		return -errno;
	return 0;
}

int getOption (Handle h, Option option, int& value)
{
	Use s (h);
	if (!s)
		return -ENOTSOCK;
	PosixOption o;
	if (int error = posixOption (option, s.type (), o))
		return error;
	int v = 0;
	socklen_t length = sizeof (v);
	if (::getsockopt (s.fd (), o.level, o.name, &v, &length) < 0)
		return -errno;
	// The system doubles a buffer size for its bookkeeping and reports the
	// doubled figure; Windows reports the size that was set.
	if (option == Option::sendBuffer || option == Option::receiveBuffer)
		v /= 2;
	value = v;
	return 0;
}

namespace {

// Turns what poll saw into what Windows' select reports.
int readyFor (Socket& s, short seen)
{
	if (s.type == SOCK_DGRAM)
		return ((seen & (POLLIN | POLLERR)) ? readable : 0) | ((seen & POLLOUT) ? writable : 0);
	if (s.listening)
		return (seen & POLLIN) ? readable : 0;
	if (s.connecting)
	{
		if (seen & (POLLERR | POLLHUP))
			return exceptional;
		if (!(seen & POLLOUT))
			return 0;
		s.connecting = false;
	}
	int ready = 0;
	if (seen & (POLLIN | POLLHUP | POLLERR))
		ready |= readable;
	if ((seen & POLLOUT) && !(seen & POLLERR))
		ready |= writable;
	if (seen & POLLPRI)
		ready |= exceptional;
	return ready;
}

} // namespace

int wait (std::vector<Wait>& entries, int64_t timeoutMicroseconds)
{
	std::vector<Use> uses;
	uses.reserve (entries.size ());
	for (Wait& entry : entries)
	{
		uses.emplace_back (entry.handle);
		if (!uses.back ())
			return -ENOTSOCK;
	}
	auto anyClosed = [&] {
		for (const Use& use : uses)
			if (use.closed ())
				return true;
		return false;
	};

	// A condition that poll keeps reporting and select does not (a reset
	// connection in a set that only asks for urgent data) is not waited on
	// again, or the wait would spin.
	std::vector<bool> passedOver (entries.size (), false);
	std::vector<pollfd> polled (entries.size ());

	using Clock = std::chrono::steady_clock;
	const bool limited = timeoutMicroseconds >= 0;
	const Clock::time_point end = Clock::now () + std::chrono::microseconds (limited ? timeoutMicroseconds : 0);
	for (;;)
	{
		for (size_t i = 0; i < entries.size (); i++)
		{
			int wanted = entries[i].wanted;
			polled[i] = uses[i].withState ([&] (Socket& s) {
				// A stream socket that never connected is ready for nothing,
				// though poll calls it writable and hung up.
				bool idle = s.type == SOCK_STREAM && !s.listening && !s.connecting && !s.connectTried;
				short events = ((wanted & readable) ? POLLIN : 0) | ((wanted & writable) ? POLLOUT : 0) |
				               ((wanted & exceptional) ? POLLPRI : 0) | (s.connecting ? POLLOUT : 0);
				return pollfd {idle || passedOver[i] ? -1 : s.fd, events, 0};
			});
		}
		timespec rest {};
		if (limited)
		{
			auto left = std::chrono::duration_cast<std::chrono::nanoseconds> (end - Clock::now ()).count ();
			if (left > 0)
				rest = {static_cast<time_t> (left / 1000000000), static_cast<long> (left % 1000000000)};
		}
		int n = ::ppoll (polled.data (), polled.size (), limited ? &rest : nullptr, nullptr);
		if (anyClosed ())
			return -EINTR;
		if (n < 0 && errno != EINTR)
			return -errno;
		if (n == 0)
			return 0;
		if (n < 0)
			continue;

		bool any = false;
		for (size_t i = 0; i < entries.size (); i++)
		{
			short seen = polled[i].revents;
			entries[i].ready = uses[i].withState ([&] (Socket& s) { return readyFor (s, seen); }) & entries[i].wanted;
			any = any || entries[i].ready;
			if (!entries[i].ready && (seen & (POLLERR | POLLHUP)))
				passedOver[i] = true;
		}
		if (any)
			return 0;
		if (limited && Clock::now () >= end)
			return 0;
	}
}

} // namespace winposix::sockets
