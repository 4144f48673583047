#pragma once
// The POSIX half of the stand-in's sockets. Winsock's declarations and the C
// library's cannot share a unit (both define sockaddr, hostent and select, and
// give SOL_SOCKET or AF_INET6 other values), so the Win32 functions
// (socket.cpp, socket_names.cpp) reach the system only through these calls,
// which use neither. Failures answer -errno; the Win32 side turns errno values
// into WSA codes. Windows' own rules (WSAEADDRNOTAVAIL for a connect to address
// 0, WSAEINTR for a wait ended by closesocket, ...) are kept here too, in errno.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace winposix::sockets {

typedef uintptr_t Handle;

// An IPv4 address and port, both in network byte order; valid tells whether a
// call filled it.
struct Address
{
	uint32_t host = 0;
	uint16_t port = 0;
	bool valid = false;
};

// Called by the first WSAStartup of the process.
void started ();

// socket (AF_INET, type, protocol): the new handle, or -errno.
intptr_t open (int type, int protocol);
// Ends waits on the socket (they fail with -EINTR) and closes it; the
// descriptor is closed once the last of those calls has left it.
int close (Handle s);
void closeAll ();

int bind (Handle s, const Address& address);
int connect (Handle s, const Address& address);
int listen (Handle s, int backlog);
// The new handle or -errno; peer (when given) gets the peer's address.
intptr_t accept (Handle s, Address* peer);
int shutdown (Handle s, int how);  // 0 receiving, 1 sending, 2 both

enum MessageFlag
{
	peek = 1,
	outOfBand = 2,
	waitAll = 4,
	dontRoute = 8
};
// Bytes received, or -errno; -EMSGSIZE when a datagram did not fit (the buffer
// holds its start and from is filled).
long receive (Handle s, void* buffer, size_t size, int flags, Address* from);
// Bytes sent, or -errno. to is used by datagram sockets only.
long send (Handle s, const void* buffer, size_t size, int flags, const Address* to);
// Whether datagrams to 255.255.255.255 go to 127.255.255.255 (a test control).
bool broadcastsKeptOnLoopback ();

int localAddress (Handle s, Address& address);
int peerAddress (Handle s, Address& address);
int setNonBlocking (Handle s, bool nonBlocking);
int pendingBytes (Handle s, size_t& count);

enum class Option
{
	reuseAddress,
	broadcast,
	sendBuffer,
	receiveBuffer,
	error,  // read only: a positive errno value, or 0
	type,   // read only
	noDelay
};
int setOption (Handle s, Option option, int value);
int getOption (Handle s, Option option, int& value);

enum WaitFor
{
	readable = 1,
	writable = 2,
	exceptional = 4
};
struct Wait
{
	Handle handle;
	int wanted;     // WaitFor bits
	int ready = 0;  // WaitFor bits, filled by wait
};
// Waits until an entry is ready or the time (in microseconds; negative means
// without limit) is over; 0 or -errno.
int wait (std::vector<Wait>& entries, int64_t timeoutMicroseconds);

// ---- Names --------------------------------------------------------------------

enum class Lookup
{
	found,
	notFound,
	noData,
	tryAgain,
	failed
};

struct HostEntry
{
	std::string name;
	std::vector<uint32_t> addresses;  // network byte order
};

int hostName (std::string& name);
Lookup lookupName (std::string name, HostEntry& entry);
Lookup lookupAddress (uint32_t host, HostEntry& entry);
// inet_aton's rules.
bool parseAddress (const char* text, uint32_t& host);

} // namespace winposix::sockets
