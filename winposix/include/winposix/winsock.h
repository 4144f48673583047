#pragma once
// Windows Sockets 2 on BSD sockets, IPv4 only.
//
// A SOCKET is the POSIX descriptor. fd_set is Windows' own (a count and an
// array of sockets, FD_SETSIZE 64) and select waits through poll, so the limit
// is on the count of sockets, not on their values. Errors are the WSA codes of
// WSAGetLastError, which shares its slot with GetLastError as on Windows.
// Closing a socket that another thread waits on (recv, accept, connect, select)
// ends that wait: the waiting call fails with WSAEINTR.

#include "winposix/wintypes.h"

// The C library declares its own fd_set, FD_SET, select, timeval and
// gethostname in headers that every program sees. They are read first, so that
// the names below replace them from here on; select stays an overload, reached
// by every call that passes this fd_set.
#include <sys/select.h>
#include <unistd.h>

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET) ~(SOCKET) 0)
#define SOCKET_ERROR (-1)

// The same types as the C library's (u_long is 64 bits here, 32 on Windows).
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;
typedef unsigned short USHORT;
typedef unsigned short ADDRESS_FAMILY;

#ifndef MAKEWORD
#define MAKEWORD(low, high) ((WORD) (((BYTE) ((low) & 0xFF)) | ((WORD) ((BYTE) ((high) & 0xFF))) << 8))
#endif
#ifndef LOBYTE
#define LOBYTE(w) ((BYTE) ((w) & 0xFF))
#endif
#ifndef HIBYTE
#define HIBYTE(w) ((BYTE) (((w) >> 8) & 0xFF))
#endif

// ---- Start-up and errors ------------------------------------------------------

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData
{
	WORD wVersion;
	WORD wHighVersion;
	unsigned short iMaxSockets;
	unsigned short iMaxUdpDg;
	char* lpVendorInfo;
	char szDescription[WSADESCRIPTION_LEN + 1];
	char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

// Start-ups are counted; the cleanup that ends the last one closes every socket
// still open. Socket and host-name calls fail with WSANOTINITIALISED while no
// start-up is in force (byte order and address texts work without one).
// WSAStartup answers its error code instead of setting the last error.
WINPOSIX_API int WSAStartup (WORD versionRequested, LPWSADATA data);
WINPOSIX_API int WSACleanup ();
WINPOSIX_API int WSAGetLastError ();
WINPOSIX_API void WSASetLastError (int error);

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSASYSCALLFAILURE 10107
#define WSATYPE_NOT_FOUND 10109
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// ---- Addresses ----------------------------------------------------------------

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_INET6 23
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define PF_INET6 AF_INET6

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3

#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

// An IPv4 address in network byte order.
struct in_addr
{
	union
	{
		struct
		{
			u_char s_b1, s_b2, s_b3, s_b4;
		} S_un_b;
		struct
		{
			u_short s_w1, s_w2;
		} S_un_w;
		ULONG S_addr;
	} S_un;
};
#define s_addr S_un.S_addr
typedef struct in_addr IN_ADDR, *PIN_ADDR, *LPIN_ADDR;

#define INADDR_ANY ((ULONG) 0x00000000)
#define INADDR_LOOPBACK 0x7F000001
#define INADDR_BROADCAST ((ULONG) 0xFFFFFFFF)
#define INADDR_NONE 0xFFFFFFFF

struct sockaddr
{
	ADDRESS_FAMILY sa_family;
	CHAR sa_data[14];
};
typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

struct sockaddr_in
{
	ADDRESS_FAMILY sin_family;
	USHORT sin_port;
	IN_ADDR sin_addr;
	CHAR sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;

static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "network byte order is swapped here");
inline u_short htons (u_short value) { return __builtin_bswap16 (value); }
inline u_short ntohs (u_short value) { return __builtin_bswap16 (value); }
inline ULONG htonl (ULONG value) { return __builtin_bswap32 (value); }
inline ULONG ntohl (ULONG value) { return __builtin_bswap32 (value); }

// Parses "a.b.c.d" (and the shorter, octal and hexadecimal forms of the BSD
// parser); INADDR_NONE for anything else, the empty text included.
WINPOSIX_API ULONG inet_addr (const char* text);
// The dotted text, in a buffer of the calling thread that the next call reuses.
WINPOSIX_API char* inet_ntoa (struct in_addr address);

// ---- Sockets ------------------------------------------------------------------

#define SOMAXCONN 0x7FFFFFFF

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4
#define MSG_WAITALL 0x8

// Only AF_INET with SOCK_STREAM or SOCK_DGRAM.
WINPOSIX_API SOCKET socket (int family, int type, int protocol);
WINPOSIX_API int closesocket (SOCKET s);
// A stream socket cannot connect to address 0 or port 0 (WSAEADDRNOTAVAIL). A
// non-blocking connect fails with WSAEWOULDBLOCK and finishes in select: the
// write set on success, the except set on failure (SO_ERROR tells why).
WINPOSIX_API int bind (SOCKET s, const struct sockaddr* name, int nameLength);
WINPOSIX_API int connect (SOCKET s, const struct sockaddr* name, int nameLength);
// Fails with WSAEINVAL on a socket that is not bound.
WINPOSIX_API int listen (SOCKET s, int backlog);
// The new socket is non-blocking when the listening one is.
WINPOSIX_API SOCKET accept (SOCKET s, struct sockaddr* address, int* addressLength);
WINPOSIX_API int shutdown (SOCKET s, int how);
// A datagram larger than the buffer fills the buffer and fails with WSAEMSGSIZE;
// the rest of it is lost.
WINPOSIX_API int recv (SOCKET s, char* buffer, int length, int flags);
WINPOSIX_API int recvfrom (SOCKET s, char* buffer, int length, int flags, struct sockaddr* from, int* fromLength);
// Writing to a connection the peer has closed fails (WSAECONNRESET, or
// WSAESHUTDOWN after shutdown of the sending side); no signal is raised.
WINPOSIX_API int send (SOCKET s, const char* buffer, int length, int flags);
WINPOSIX_API int sendto (SOCKET s, const char* buffer, int length, int flags, const struct sockaddr* to, int toLength);
// Fails with WSAEINVAL on a socket that is not bound.
WINPOSIX_API int getsockname (SOCKET s, struct sockaddr* name, int* nameLength);
WINPOSIX_API int getpeername (SOCKET s, struct sockaddr* name, int* nameLength);

#define IOCPARM_MASK 0x7F
#define FIONBIO ((long) 0x8004667E)
#define FIONREAD ((long) 0x4004667F)

// FIONBIO switches non-blocking mode (*argument not 0) or blocking mode;
// FIONREAD answers the bytes that can be read (for a datagram socket the size
// of the next datagram).
WINPOSIX_API int ioctlsocket (SOCKET s, long command, u_long* argument);

#define SOL_SOCKET 0xFFFF
#define SO_REUSEADDR 0x0004
#define SO_BROADCAST 0x0020
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

// Options are int-sized. SO_REUSEADDR has the POSIX meaning (it does not let a
// second socket take a port that a socket listens on). SO_ERROR and SO_TYPE are
// read only; SO_BROADCAST is for datagram sockets, TCP_NODELAY for stream sockets.
WINPOSIX_API int setsockopt (SOCKET s, int level, int option, const char* value, int valueLength);
WINPOSIX_API int getsockopt (SOCKET s, int level, int option, char* value, int* valueLength);

// ---- select -------------------------------------------------------------------

#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#define FD_SETSIZE 64

typedef struct winposix_fd_set
{
	u_int fd_count;
	SOCKET fd_array[FD_SETSIZE];
} winposix_fd_set;
#define fd_set winposix_fd_set

typedef struct timeval TIMEVAL, *PTIMEVAL, *LPTIMEVAL;

WINPOSIX_API int __WSAFDIsSet (SOCKET s, fd_set* set);

namespace winposix {
inline void fdSetAdd (SOCKET s, fd_set* set)
{
	for (u_int i = 0; i < set->fd_count; i++)
		if (set->fd_array[i] == s)
			return;
	if (set->fd_count < FD_SETSIZE)
		set->fd_array[set->fd_count++] = s;
}
inline void fdSetRemove (SOCKET s, fd_set* set)
{
	for (u_int i = 0; i < set->fd_count; i++)
		if (set->fd_array[i] == s)
		{
			set->fd_array[i] = set->fd_array[--set->fd_count];
			return;
		}
}
} // namespace winposix

#define FD_ZERO(set) (((fd_set*) (set))->fd_count = 0)
#define FD_SET(s, set) winposix::fdSetAdd ((SOCKET) (s), (fd_set*) (set))
#define FD_CLR(s, set) winposix::fdSetRemove ((SOCKET) (s), (fd_set*) (set))
#define FD_ISSET(s, set) __WSAFDIsSet ((SOCKET) (s), (fd_set*) (set))

// Waits until a socket of the sets is ready, then leaves in each set only the
// sockets ready for it and answers their count (a socket ready in two sets
// counts twice). A null timeout waits without limit, a zero one only looks.
// nfds is ignored. Readable: data, an orderly or failed end of the connection,
// or a connection to accept. Writable: a non-blocking connect succeeded, or
// data can be sent. Except: a non-blocking connect failed, or urgent data.
// Fails with WSAEINVAL when every set is empty or the timeout is negative.
WINPOSIX_API int select (int nfds, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const TIMEVAL* timeout);

// A call with no set at all (it fails) would otherwise reach the C library's select.
template <class Time>
int select (int nfds, decltype (nullptr), decltype (nullptr), decltype (nullptr), Time* timeout)
{
	fd_set* none = nullptr;
	return select (nfds, none, none, none, static_cast<const TIMEVAL*> (timeout));
}
inline int select (int nfds, decltype (nullptr), decltype (nullptr), decltype (nullptr), decltype (nullptr))
{
	fd_set* none = nullptr;
	return select (nfds, none, none, none, static_cast<const TIMEVAL*> (nullptr));
}

// ---- Host names ---------------------------------------------------------------

struct hostent
{
	char* h_name;
	char** h_aliases;
	short h_addrtype;
	short h_length;
	char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef struct hostent HOSTENT, *PHOSTENT, *LPHOSTENT;

// The C library's gethostname (visible through <unistd.h>) would win every
// call that passes a size_t; the name is taken over for the stand-in's.
#define gethostname winposix_gethostname
// Fails with WSAEFAULT when the name and its terminating zero do not fit.
WINPOSIX_API int gethostname (char* name, int nameLength);

// The answer lies in a buffer of the calling thread that the next call reuses;
// null on failure (WSAHOST_NOT_FOUND, WSANO_DATA, WSATRY_AGAIN, WSANO_RECOVERY).
// An empty name means this host; a dotted address is its own answer; names
// under the reserved domain "invalid" fail at once, without asking a name
// server. IPv4 addresses only.
WINPOSIX_API struct hostent* gethostbyname (const char* name);
WINPOSIX_API struct hostent* gethostbyaddr (const char* address, int length, int type);
