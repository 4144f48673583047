// Winsock start-up, errors, sockets and select: the Win32 names over the
// POSIX half in socket_posix.cpp. This unit sees winsock2.h only.

#include "socket_posix.h"
#include "socket_win.h"

#include <winsock2.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace winposix::sockets {

namespace {

// Puts the Winsock calls on top of the functions in winposix::sockets. A socket call first checks
// that start-up has happened, then validates the caller's arguments, then calls the lower half,
// which reports failure as a negative errno that fail turns into a WSA code in the last-error
// slot. WSAStartup and WSACleanup share a counter under this lock, and the cleanup that brings it
// to zero closes the sockets still open. select merges its three sets into one list, waits on
// that, and rewrites the sets in place.
std::mutex startLock;
int startCount = 0;

} // namespace

// Sets the error itself, so a caller only has to return its own failure value, SOCKET_ERROR,
// INVALID_SOCKET or null.
bool checkStarted ()
{
	std::lock_guard<std::mutex> guard (startLock);
	if (startCount > 0)
		return true;
	WSASetLastError (WSANOTINITIALISED);
	return false;
}

int wsaError (int e)
{
	switch (e)
	{
	case 0: return 0;
	case EINTR: return WSAEINTR;
	case EBADF: return WSAENOTSOCK;
	case EACCES:
	case EPERM: return WSAEACCES;
	case EFAULT: return WSAEFAULT;
	case EINVAL: return WSAEINVAL;
	case EMFILE:
	case ENFILE: return WSAEMFILE;
	// A non-blocking connect under way is EINPROGRESS in POSIX but WSAEWOULDBLOCK in Winsock,
	// which is what callers test for.
	case EAGAIN:
	case EINPROGRESS: return WSAEWOULDBLOCK;
	case EALREADY: return WSAEALREADY;
	case ENOTSOCK: return WSAENOTSOCK;
	case EDESTADDRREQ: return WSAEDESTADDRREQ;
	case EMSGSIZE: return WSAEMSGSIZE;
	case EPROTOTYPE: return WSAEPROTOTYPE;
	case ENOPROTOOPT: return WSAENOPROTOOPT;
	case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
	case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
	case EOPNOTSUPP: return WSAEOPNOTSUPP;
	case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
	case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
	case EADDRINUSE: return WSAEADDRINUSE;
	case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
	case ENETDOWN: return WSAENETDOWN;
	case ENETUNREACH: return WSAENETUNREACH;
	case ENETRESET: return WSAENETRESET;
	case ECONNABORTED: return WSAECONNABORTED;
	// Winsock has no broken-pipe code, so a write to a closed connection counts as a reset one.
	case ECONNRESET:
	case EPIPE: return WSAECONNRESET;
	case ENOBUFS:
	case ENOMEM: return WSAENOBUFS;
	case EISCONN: return WSAEISCONN;
	case ENOTCONN: return WSAENOTCONN;
	case ESHUTDOWN: return WSAESHUTDOWN;
	case ETOOMANYREFS: return WSAETOOMANYREFS;
	case ETIMEDOUT: return WSAETIMEDOUT;
	case ECONNREFUSED: return WSAECONNREFUSED;
	case ELOOP: return WSAELOOP;
	case ENAMETOOLONG: return WSAENAMETOOLONG;
	case EHOSTDOWN: return WSAEHOSTDOWN;
	case EHOSTUNREACH: return WSAEHOSTUNREACH;
	default: return WSASYSCALLFAILURE;
	}
}

// Takes the lower half's result as it is, for example -ECONNREFUSED, and stores WSAECONNREFUSED.
// Functions that return a SOCKET ignore the value returned here and give INVALID_SOCKET instead.
int fail (long negativeErrno)
{
	WSASetLastError (wsaError (static_cast<int> (-negativeErrno)));
	return SOCKET_ERROR;
}

} // namespace winposix::sockets

using namespace winposix;
using namespace winposix::sockets;

namespace {

// Reads an IPv4 socket address given by the caller; 0 or the WSA code.
int readAddress (const sockaddr* name, int length, Address& address)
{
	if (!name || length < static_cast<int> (sizeof (sockaddr_in)))
		return WSAEFAULT;
	sockaddr_in in;
	// Copied rather than read through a cast, since the caller's buffer need not be aligned for a
	// sockaddr_in.
	std::memcpy (&in, name, sizeof (in));
	if (in.sin_family != AF_INET)
		return WSAEAFNOSUPPORT;
	// Host and port stay in network byte order here and in writeAddress; neither swaps bytes.
	address.host = in.sin_addr.s_addr;
	address.port = in.sin_port;
	return 0;
}

// Whether the caller's room for an address is enough (a null address asks for none).
bool roomForAddress (const sockaddr* name, const int* length)
{
	return !name || (length && *length >= static_cast<int> (sizeof (sockaddr_in)));
}

// Does not check the room itself: callers must have passed roomForAddress first. A null name is
// skipped, which lets accept and recvfrom hand their optional arguments straight through.
void writeAddress (const Address& address, sockaddr* name, int* length)
{
	if (!name)
		return;
	sockaddr_in in {};
	in.sin_family = AF_INET;
	in.sin_port = address.port;
	in.sin_addr.s_addr = address.host;
	std::memcpy (name, &in, sizeof (in));
	if (length)
		*length = sizeof (in);
}

int failWithCode (int code)
{
	WSASetLastError (code);
	return SOCKET_ERROR;
}

// The stand-in's flags for recv and send; -1 for flags it does not know.
int messageFlags (int flags)
{
	// Unknown bits are refused before the mapping, so they cannot get lost silently. The result
	// uses the lower half's own flag values, because that half does not see the Winsock constants.
	if (flags & ~(MSG_OOB | MSG_PEEK | MSG_DONTROUTE | MSG_WAITALL))
		return -1;
	return ((flags & MSG_PEEK) ? peek : 0) | ((flags & MSG_OOB) ? outOfBand : 0) |
	       ((flags & MSG_WAITALL) ? waitAll : 0) | ((flags & MSG_DONTROUTE) ? dontRoute : 0);
}

int transferred (long n)
{
	// The narrowing loses nothing, as callers pass an int length and the count cannot exceed it.
	return n < 0 ? fail (n) : static_cast<int> (n);
}

} // namespace

// ---- Start-up and errors --------------------------------------------------------

int WSAStartup (WORD versionRequested, LPWSADATA data)
{
	// Failures of start-up are returned as the code itself; the last-error slot is left alone.
	if (!data)
		return WSAEFAULT;
	// Version 1.0 and later are served; the answer is the lower of the request and 2.2.
	BYTE major = LOBYTE (versionRequested);
	BYTE minor = HIBYTE (versionRequested);
	if (major < 1)
		return WSAVERNOTSUPPORTED;
	std::memset (data, 0, sizeof (*data));
	data->wHighVersion = MAKEWORD (2, 2);
	// The major version is the low byte. A request for 1.1 or 2.0 is echoed, while 2.2 and 3.0
	// both yield 2.2.
	data->wVersion = (major > 2 || (major == 2 && minor >= 2)) ? MAKEWORD (2, 2) : versionRequested;
	std::strcpy (data->szDescription, "WinSock 2.0");
	std::strcpy (data->szSystemStatus, "Running");
	std::lock_guard<std::mutex> guard (startLock);
	// Only the step from zero runs started (). It runs under the lock, so checkStarted in another
	// thread cannot succeed before it is done.
	if (startCount++ == 0)
		started ();
	return 0;
}

int WSACleanup ()
{
	{
		std::lock_guard<std::mutex> guard (startLock);
		if (startCount == 0)
			return failWithCode (WSANOTINITIALISED);
		// Two start-ups need two cleanups: the first leaves the count at 1 and the sockets open,
		// the second reaches 0 and goes on to closeAll.
		if (--startCount > 0)
			return 0;
	}
	closeAll ();
	return 0;
}

// The same slot as GetLastError, as on Windows.
int WSAGetLastError () { return static_cast<int> (GetLastError ()); }
void WSASetLastError (int error) { SetLastError (static_cast<DWORD> (error)); }

// ---- Sockets ----------------------------------------------------------------------

SOCKET socket (int family, int type, int protocol)
{
	if (!checkStarted ())
		return INVALID_SOCKET;
	if (family != AF_INET)
	{
		WSASetLastError (WSAEAFNOSUPPORT);
		return INVALID_SOCKET;
	}
	if (type != SOCK_STREAM && type != SOCK_DGRAM)
	{
		WSASetLastError (WSAESOCKTNOSUPPORT);
		return INVALID_SOCKET;
	}
	// The qualified name selects the lower half. Its intptr_t result carries either a descriptor
	// or a negative errno.
	intptr_t s = sockets::open (type, protocol);
	if (s < 0)
	{
		fail (s);
		return INVALID_SOCKET;
	}
	return static_cast<SOCKET> (s);
}

int closesocket (SOCKET s)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	int result = sockets::close (s);
	return result < 0 ? fail (result) : 0;
}

int bind (SOCKET s, const sockaddr* name, int nameLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	Address address;
	if (int code = readAddress (name, nameLength, address))
		return failWithCode (code);
	int result = sockets::bind (s, address);
	return result < 0 ? fail (result) : 0;
}

int connect (SOCKET s, const sockaddr* name, int nameLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	Address address;
	if (int code = readAddress (name, nameLength, address))
		return failWithCode (code);
	int result = sockets::connect (s, address);
	return result < 0 ? fail (result) : 0;
}

int listen (SOCKET s, int backlog)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	int result = sockets::listen (s, backlog < 0 ? 0 : backlog);
	return result < 0 ? fail (result) : 0;
}

SOCKET accept (SOCKET s, sockaddr* address, int* addressLength)
{
	if (!checkStarted ())
		return INVALID_SOCKET;
	// Checked before accepting: a failure afterwards would leave an accepted connection whose
	// handle the caller never gets.
	if (!roomForAddress (address, addressLength))
	{
		WSASetLastError (WSAEFAULT);
		return INVALID_SOCKET;
	}
	Address peer;
	intptr_t result = sockets::accept (s, &peer);
	if (result < 0)
	{
		fail (result);
		return INVALID_SOCKET;
	}
	writeAddress (peer, address, addressLength);
	return static_cast<SOCKET> (result);
}

int shutdown (SOCKET s, int how)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	// The value goes down unchanged, so only the three known ones may pass.
	if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH)
		return failWithCode (WSAEINVAL);
	int result = sockets::shutdown (s, how);
	return result < 0 ? fail (result) : 0;
}

int recv (SOCKET s, char* buffer, int length, int flags)
{
	return recvfrom (s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom (SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	int f = messageFlags (flags);
	if (f < 0)
		return failWithCode (WSAEOPNOTSUPP);
	// A negative length must be caught before the cast to size_t makes it huge. A null buffer is
	// allowed only with length 0.
	if (length < 0 || (!buffer && length > 0) || !roomForAddress (from, fromLength))
		return failWithCode (WSAEFAULT);
	Address sender;
	long n = sockets::receive (s, buffer, static_cast<size_t> (length), f, from ? &sender : nullptr);
	// Written even when n is negative: a datagram too large for the buffer ends in WSAEMSGSIZE,
	// yet its sender is known. If no address came with the data, the caller's buffer stays
	// untouched.
	if (sender.valid)
		writeAddress (sender, from, fromLength);
	return transferred (n);
}

int send (SOCKET s, const char* buffer, int length, int flags)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	int f = messageFlags (flags);
	// messageFlags serves both directions, so the flags that only make sense for receiving are
	// refused here.
	if (f < 0 || (flags & (MSG_PEEK | MSG_WAITALL)))
		return failWithCode (WSAEOPNOTSUPP);
	if (length < 0 || (!buffer && length > 0))
		return failWithCode (WSAEFAULT);
	return transferred (sockets::send (s, buffer, static_cast<size_t> (length), f, nullptr));
}

int sendto (SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	int f = messageFlags (flags);
	if (f < 0 || (flags & (MSG_PEEK | MSG_WAITALL)))
		return failWithCode (WSAEOPNOTSUPP);
	if (length < 0 || (!buffer && length > 0))
		return failWithCode (WSAEFAULT);
	Address address;
	// Without a target this acts like send, and toLength is not looked at. For a stream socket the
	// target is still checked here, but the lower half then ignores it.
	if (to)
		if (int code = readAddress (to, toLength, address))
			return failWithCode (code);
	return transferred (sockets::send (s, buffer, static_cast<size_t> (length), f, to ? &address : nullptr));
}

int getsockname (SOCKET s, sockaddr* name, int* nameLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	if (!name || !roomForAddress (name, nameLength))
		return failWithCode (WSAEFAULT);
	Address address;
	if (int result = localAddress (s, address))
		return fail (result);
	writeAddress (address, name, nameLength);
	return 0;
}

int getpeername (SOCKET s, sockaddr* name, int* nameLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	if (!name || !roomForAddress (name, nameLength))
		return failWithCode (WSAEFAULT);
	Address address;
	if (int result = peerAddress (s, address))
		return fail (result);
	writeAddress (address, name, nameLength);
	return 0;
}

int ioctlsocket (SOCKET s, long command, u_long* argument)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	if (!argument)
		return failWithCode (WSAEFAULT);
	if (command == FIONBIO)
	{
		// Any non-zero argument turns non-blocking mode on; zero returns the socket to blocking.
		int result = setNonBlocking (s, *argument != 0);
		return result < 0 ? fail (result) : 0;
	}
	if (command == FIONREAD)
	{
		size_t count = 0;
		if (int result = pendingBytes (s, count))
			return fail (result);
		*argument = static_cast<u_long> (count);
		return 0;
	}
	return failWithCode (WSAEINVAL);
}

namespace {

// The stand-in's option, or the WSA code for an unknown level or option.
int optionFor (int level, int name, Option& option)
{
	if (level == SOL_SOCKET)
		switch (name)
		{
		case SO_REUSEADDR: option = Option::reuseAddress; return 0;
		case SO_BROADCAST: option = Option::broadcast; return 0;
		case SO_SNDBUF: option = Option::sendBuffer; return 0;
		case SO_RCVBUF: option = Option::receiveBuffer; return 0;
		case SO_ERROR: option = Option::error; return 0;
		case SO_TYPE: option = Option::type; return 0;
		default: return WSAENOPROTOOPT;
		}
	// The comma expression sets the option and yields 0, the success code.
	if (level == IPPROTO_TCP)
		return name == TCP_NODELAY ? (option = Option::noDelay, 0) : WSAENOPROTOOPT;
	return WSAEINVAL;
}

} // namespace

int setsockopt (SOCKET s, int level, int name, const char* value, int valueLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	Option option;
	if (int code = optionFor (level, name, option))
		return failWithCode (code);
	// The option is looked up first, so an unknown one is reported even when the value is bad too.
	// Longer values are accepted, but only the first int is read.
	if (!value || valueLength < static_cast<int> (sizeof (int)))
		return failWithCode (WSAEFAULT);
	int v;
	std::memcpy (&v, value, sizeof (v));
	int result = setOption (s, option, v);
	return result < 0 ? fail (result) : 0;
}

int getsockopt (SOCKET s, int level, int name, char* value, int* valueLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	Option option;
	if (int code = optionFor (level, name, option))
		return failWithCode (code);
	if (!value || !valueLength || *valueLength < static_cast<int> (sizeof (int)))
		return failWithCode (WSAEFAULT);
	int v = 0;
	if (int result = getOption (s, option, v))
		return fail (result);
	// The system reports an errno here, while callers compare with WSA codes: ECONNREFUSED must
	// become WSAECONNREFUSED, and 0 stays 0.
	if (option == Option::error)
		v = wsaError (v);
	std::memcpy (value, &v, sizeof (v));
	*valueLength = sizeof (int);
	return 0;
}

// ---- select ---------------------------------------------------------------------

int __WSAFDIsSet (SOCKET s, fd_set* set)
{
	if (!set)
		return 0;
	// The second limit keeps the scan inside the array if fd_count is larger than the set can
	// hold.
	for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; i++)
		if (set->fd_array[i] == s)
			return 1;
	return 0;
}

int select (int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const TIMEVAL* timeout)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	fd_set* sets[3] = {readSet, writeSet, exceptSet};
	const int kinds[3] = {readable, writable, exceptional};

	std::vector<Wait> entries;
	for (int k = 0; k < 3; k++)
	{
		if (!sets[k])
			continue;
		if (sets[k]->fd_count > FD_SETSIZE)
			return failWithCode (WSAEINVAL);
		for (u_int i = 0; i < sets[k]->fd_count; i++)
		{
			SOCKET s = sets[k]->fd_array[i];
			Wait* entry = nullptr;
			// Each socket gets one entry with its wishes combined: one that is in both the read
			// and the write set is waited on once, for readable | writable.
			for (Wait& e : entries)
				if (e.handle == s)
					entry = &e;
			if (!entry)
				entry = &entries.emplace_back (Wait {s, 0});
			// The pointer is used up before the next emplace_back, which may move the entries.
			entry->wanted |= kinds[k];
		}
	}
	// With no socket at all the call fails at once, so it cannot serve as a plain sleep.
	if (entries.empty ())
		return failWithCode (WSAEINVAL);

	// -1 stands for a null timeout and waits without limit; a timeout of zero looks once and
	// returns.
	int64_t microseconds = -1;
	if (timeout)
	{
		if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
			return failWithCode (WSAEINVAL);
		const int64_t limit = INT64_MAX / 2000000;
		// Microseconds of a million or more carry into the seconds: 1 s and 2500000 become 3 s and
		// 500000, in all 3500000.
		int64_t seconds = timeout->tv_sec + timeout->tv_usec / 1000000;
		microseconds = seconds > limit ? limit * 1000000 : seconds * 1000000 + timeout->tv_usec % 1000000;
	}
	// On failure the caller's sets are still as they were, since they are rewritten only below.
	if (int result = sockets::wait (entries, microseconds))
		return fail (result);

	int count = 0;
	for (int k = 0; k < 3; k++)
	{
		if (!sets[k])
			continue;
		fd_set& set = *sets[k];
		u_int kept = 0;
		for (u_int i = 0; i < set.fd_count; i++)
			for (const Wait& e : entries)
				if (e.handle == set.fd_array[i] && (e.ready & kinds[k]))
				{
					// Compacts the set in place: kept never exceeds i, so no unread slot is
					// overwritten. With 5, 7 and 9 in the set and only 9 ready, it ends as 9 with
					// fd_count 1.
					set.fd_array[kept++] = set.fd_array[i];
					break;
				}
		set.fd_count = kept;
		// A socket that is ready in two sets counts twice.
		count += static_cast<int> (kept);
	}
	return count;
}
