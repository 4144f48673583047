/*
 * Wraps IPv4 Winsock sockets, a TCP server on top of them, the lookup of the local host's
 * addresses, and dial-up through WININET. A server owns one socket, binds and listens on it, and
 * turns each accepted connection into a stream. Closing is signalled through an atomic flag, so
 * one thread can close a socket on which another waits. Winsock counts its start-ups, and three
 * independent holders take their own: the start-up procedure, the first socket constructed, and
 * each host information object. Each gives back only what it took.
 */
#include "net/nsocket.h"

#include "base/fclassregistry.h"
#include "base/fdynlibrary.h"
#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "net/nmessenger.h"
#include "net/nstream.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

//------------------------------------------------------------------------------
// Winsock in the process

std::atomic<bool> winsockStarted {false};  // through the start-up procedure
// Guards socketStartDone, so that sockets constructed on several threads at once add a single
// Winsock start-up between them.
std::mutex socketStartLock;
bool socketStartDone = false;  // through the socket constructors or startWinsock

// Records success only in winsockStarted. The result is true even when WSAStartup fails, so
// isWinsockStarted is the way to find out.
bool startWinsockProc ()
{
	WSADATA data;
	if (WSAStartup (MAKEWORD (2, 2), &data) == 0)
		winsockStarted = true;
	return true;
}

bool stopWinsockProc ()
{
	// The exchange reads and clears the flag in one step, so a second run cannot give back a
	// start-up that was never taken.
	if (winsockStarted.exchange (false))
		WSACleanup ();
	return true;
}

OneTimeProcedure winsockStartup (true, &startWinsockProc, "NStream", 50);
OneTimeProcedure winsockExit (false, &stopWinsockProc, "NStream", 50);

//------------------------------------------------------------------------------
// Dial-up: the library is looked for on first use and kept until exit.

using AutodialFunction = BOOL (WINAPI*) (DWORD flags, HWND parent);
using HangupFunction = BOOL (WINAPI*) (DWORD reserved);

// The function pointers are valid only while module stays loaded, so all four fields are read and
// changed together under dialUpLock.
struct DialUpLibrary
{
	// Means that loading was tried, not that it succeeded: module stays null when the library was
	// not found.
	bool loaded = false;
	HMODULE module = nullptr;
	AutodialFunction autodial = nullptr;
	HangupFunction hangup = nullptr;
};

DialUpLibrary dialUp;
std::mutex dialUpLock;

// The caller must hold dialUpLock. The flag is set before the attempt, so a missing library is
// looked for once and not again on every dial.
void loadDialUp ()
{
	if (dialUp.loaded)
		return;
	dialUp.loaded = true;
	dialUp.module = static_cast<HMODULE> (loadSystemLibrary (u"WININET.DLL"));
	if (dialUp.module)
	{
		dialUp.autodial = reinterpret_cast<AutodialFunction> (GetProcAddress (dialUp.module, "InternetAutodial"));
		dialUp.hangup = reinterpret_cast<HangupFunction> (GetProcAddress (dialUp.module, "InternetAutodialHangup"));
	}
}

bool freeDialUpProc ()
{
	std::lock_guard<std::mutex> guard (dialUpLock);
	if (dialUp.module)
		FreeLibrary (dialUp.module);
	// Resetting the whole record drops the function pointers along with the module. A later dial
	// would load the library afresh instead of calling into unloaded code.
	dialUp = DialUpLibrary ();
	return true;
}

OneTimeProcedure dialUpExit (false, &freeDialUpProc, "NDialUpConnection", 50);

constexpr DWORD kAutodialForceOnline = 1;

bool isDottedAddress (const char8* text)
{
	int32 dots = 0;
	for (const char8* c = text; *c; c++)
	{
		if (*c == '.')
			dots++;
		else if (*c < '0' || *c > '9')
			return false;
	}
	return dots == 3 && inet_addr (text) != INADDR_NONE;
}

} // namespace

// Takes at most one start-up for all sockets together. After a failure the flag stays false, so
// the next socket constructed tries again.
bool startWinsock ()
{
	std::lock_guard<std::mutex> guard (socketStartLock);
	if (!socketStartDone)
	{
		WSADATA data;
		socketStartDone = WSAStartup (MAKEWORD (2, 2), &data) == 0;
	}
	return socketStartDone;
}

// Gives back the one start-up taken by startWinsock, however many sockets were constructed since.
// Calling it twice does no harm, and a socket constructed afterwards starts Winsock again.
void stopWinsock ()
{
	std::lock_guard<std::mutex> guard (socketStartLock);
	if (socketStartDone)
		WSACleanup ();
	socketStartDone = false;
}

// Tells only about the start-up procedure. It can be false while startWinsock has succeeded.
bool isWinsockStarted ()
{
	return winsockStarted.load ();
}

//------------------------------------------------------------------------------
// NSocket

MetaClass NSocket::metaClass ("NSocket", &createFObject<NSocket>, nullptr, &CmObject::metaClass);

NSocket::NSocket () : handle (kNoHandle), nonBlocking (false), closed (false), protocol (0), ownsHandle (true)
{
	startWinsock ();
}

NSocket::NSocket (uintptr_t handle)
: handle (handle), nonBlocking (false), closed (false), protocol (0), ownsHandle (true)
{
	startWinsock ();
}

// The copy uses the same handle but does not own it, so closing or destroying the copy leaves the
// connection open. The original must outlive every use of the copy. The closed flags are separate
// from here on.
NSocket::NSocket (const NSocket& other)
: CmObject (),
  handle (other.handle),
  nonBlocking (other.nonBlocking),
  closed (other.closed.load ()),
  protocol (other.protocol),
  ownsHandle (false)
{}

NSocket::~NSocket ()
{
	close ();
}

NSocket* NSocket::clone ()
{
	return new (std::nothrow) NSocket (*this);
}

// Clears closed and takes ownership, so an object that was closed can be used again. On failure
// the earlier handle and flags stay as they were.
int32 NSocket::create (int32 family, int32 type, int32 newProtocol)
{
	SOCKET s = ::socket (family, type, newProtocol);
	if (s == INVALID_SOCKET)
		return kSocketInvalid;
	handle = s;
	closed = false;
	ownsHandle = true;
	protocol = newProtocol;
	if (nonBlocking)
	{
		// A mode chosen before the handle existed is applied now. If that fails, the flag is
		// dropped so that it still matches the real mode, and create succeeds with a blocking
		// socket.
		u_long on = 1;
		if (ioctlsocket (s, FIONBIO, &on) != 0)
			nonBlocking = false;
	}
	return kSocketOk;
}

int32 NSocket::connect (const char8* host, uint16 port)
{
	if (!isValid ())
		return kSocketInvalid;
	if (!host)
		return kSocketConnectFailed;

	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_port = htons (port);
	if (isDottedAddress (host))
		address.sin_addr.s_addr = inet_addr (host);
	else
	{
		// The AF_INET hint limits the results to IPv4, which is what makes it right to copy the
		// first one into a sockaddr_in below.
		addrinfo hints {};
		hints.ai_family = AF_INET;
		hints.ai_socktype = SOCK_STREAM;
		hints.ai_protocol = protocol;
		char service[16];
		snprintf (service, sizeof (service), "%d", static_cast<int> (port));
		addrinfo* found = nullptr;
		if (getaddrinfo (host, service, &hints, &found) != 0 || !found || !found->ai_addr)
		{
			if (found)
				freeaddrinfo (found);
			return kSocketConnectFailed;
		}
		std::memcpy (&address, found->ai_addr, sizeof (address));
		freeaddrinfo (found);
	}
	if (::connect (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
		return kSocketConnectFailed;
	return kSocketOk;
}

int32 NSocket::bind (uint16 port)
{
	if (!isValid ())
		return kSocketInvalid;
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_port = htons (port);
	address.sin_addr.s_addr = htonl (INADDR_ANY);
	if (::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
		return kSocketBindFailed;
	return kSocketOk;
}

int32 NSocket::listen (int32 backlog)
{
	if (!isValid ())
		return kSocketInvalid;
	if (::listen (handle, backlog) != 0)
		return kSocketListenFailed;
	return kSocketOk;
}

// With retry, a non-blocking socket is polled every 20 ms until a connection arrives or the socket
// is closed. Without retry, or in blocking mode, accept is called once. Null covers both failure
// and nothing pending. The caller gets the reference to the new socket.
NSocket* NSocket::accept (void* address, int32* addressLength, bool retry)
{
	if (!isValid ())
		return nullptr;
	int length = addressLength ? *addressLength : 0;
	sockaddr* target = static_cast<sockaddr*> (address);
	int* lengthTarget = addressLength ? &length : nullptr;

	SOCKET s = ::accept (handle, target, lengthTarget);
	if (nonBlocking)
	{
		while (s == INVALID_SOCKET && retry && !isClosed ())
		{
			Sleep (20);
			s = ::accept (handle, target, lengthTarget);
		}
	}
	if (addressLength)
		*addressLength = length;
	// The socket may have been closed while accept was under way. A connection that still came
	// through is then closed rather than handed out.
	if (s == INVALID_SOCKET || isClosed ())
	{
		if (s != INVALID_SOCKET)
			closesocket (s);
		return nullptr;
	}

	auto* result = new (std::nothrow) NSocket (s);
	if (!result)
	{
		// No object owns the new handle yet, so it must be closed by hand here.
		closesocket (s);
		return nullptr;
	}
	// The new object starts out marked as blocking; its flag is set only once the mode has really
	// been changed on its handle.
	if (nonBlocking)
	{
		u_long on = 1;
		if (ioctlsocket (s, FIONBIO, &on) == 0)
			result->nonBlocking = true;
	}
	return result;
}

// Mode 0 waits for readable, 1 for writable, 2 for an exceptional condition. The timeout is in
// milliseconds with two special values: 0 waits without limit, and 0xFFFFFFFF only polls. False
// covers timeout, error and a closed socket alike.
bool NSocket::select (int32 mode, uint32 timeout)
{
	if (!isValid () || isClosed ())
		return false;
	fd_set set;
	FD_ZERO (&set);
	FD_SET (handle, &set);
	TIMEVAL time {};
	TIMEVAL* limit = &time;
	if (timeout == 0)
		limit = nullptr;
	else if (timeout != 0xFFFFFFFFu)
	{
		// For example, 1500 ms becomes 1 second and 500000 microseconds.
		time.tv_sec = static_cast<long> (timeout / 1000);
		time.tv_usec = static_cast<long> ((timeout % 1000) * 1000);
	}
	// Winsock ignores the first argument of select, hence the 0. The two sets not asked for are
	// passed as null.
	fd_set* none = nullptr;
	int ready = ::select (0, mode == 0 ? &set : none, mode == 1 ? &set : none, mode == 2 ? &set : none, limit);
	// A close from another thread wakes the wait by shutting the socket down,
	// which looks like data: the socket is closed, not ready.
	return ready > 0 && !isClosed ();
}

// The whole buffer is zeroed first, so bytes beyond those received read as 0. The result is that
// of recv: the byte count, 0 when the peer has closed the connection, or negative on error.
int32 NSocket::receive (void* buffer, int32 length)
{
	if (buffer && length > 0)
		std::memset (buffer, 0, static_cast<size_t> (length));
	return ::recv (handle, static_cast<char*> (buffer), length, 0);
}

// The result is the count that Winsock accepted, which on a non-blocking socket can be less than
// length. The caller has to send the rest.
int32 NSocket::send (const void* buffer, int32 length)
{
	return ::send (handle, static_cast<const char*> (buffer), length, 0);
}

// The address is left in network byte order, while the port is converted to host order. On failure
// the port becomes 0 and the address is not touched.
int32 NSocket::getLocalAddress (uint32& address, uint16& port)
{
	sockaddr_in name {};
	int length = sizeof (name);
	if (::getsockname (handle, reinterpret_cast<sockaddr*> (&name), &length) != 0)
	{
		port = 0;
		return kSocketAddressFailed;
	}
	address = name.sin_addr.s_addr;
	port = ntohs (name.sin_port);
	return kSocketOk;
}

int32 NSocket::getPeerAddress (uint32& address, uint16& port)
{
	sockaddr_in name {};
	int length = sizeof (name);
	if (::getpeername (handle, reinterpret_cast<sockaddr*> (&name), &length) != 0)
	{
		port = 0;
		return kSocketAddressFailed;
	}
	address = name.sin_addr.s_addr;
	port = ntohs (name.sin_port);
	return kSocketOk;
}

int32 NSocket::setNonBlocking (bool state)
{
	if (!isValid ())
	{
		// Without a handle the choice is only remembered; create applies it later.
		nonBlocking = state;
		return 0;
	}
	u_long value = state ? 1 : 0;
	if (ioctlsocket (handle, FIONBIO, &value) != 0)
		return -1;
	nonBlocking = state;
	return 0;
}

bool NSocket::setReceiveBufferSize (int32 bytes)
{
	int value = bytes;
	return setsockopt (handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;
}

bool NSocket::setSendBufferSize (int32 bytes)
{
	int value = bytes;
	return setsockopt (handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;
}

bool NSocket::setNoDelay (bool state)
{
	int value = state ? 1 : 0;
	return setsockopt (handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*> (&value), sizeof (value)) == 0;
}

// 0 stands for a failed query.
int32 NSocket::getReceiveBufferSize ()
{
	int value = 0;
	int length = sizeof (value);
	if (getsockopt (handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*> (&value), &length) != 0)
		return 0;
	return value;
}

int32 NSocket::getSendBufferSize ()
{
	int value = 0;
	int length = sizeof (value);
	if (getsockopt (handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*> (&value), &length) != 0)
		return 0;
	return value;
}

void NSocket::close ()
{
	// Of several threads closing at once, only the first gets past this line, so the handle is
	// closed once. The handle value is not reset, so isClosed must be asked as well as isValid.
	if (closed.exchange (true))
		return;
	if (!isValid () || !ownsHandle)
		return;
	// The shutdown wakes a thread that waits on the socket.
	::shutdown (handle, SD_BOTH);
	::closesocket (handle);
}

//------------------------------------------------------------------------------
// NServer

namespace {
FUnknown* createServer ()
{
	// Port 0 lets the system choose a free port at bind; getPort then reads back the one chosen.
	return static_cast<FObject*> (new (std::nothrow) NServer (0, 6));
}
} // namespace

MetaClass NServer::metaClass ("NServer", &createServer, nullptr, &CmObject::metaClass);

// Creates the socket at once but cannot report a failure; listen returns false in that case.
NServer::NServer (uint16 port, int32 protocol) : port (port), protocol (protocol), state (kCreated)
{
	socket.create (AF_INET, SOCK_STREAM, protocol);
}

// The copied socket does not own its handle, so the copy must not outlive the listening of the
// original.
NServer::NServer (const NServer& other)
: CmObject (),
  hostName (other.hostName),
  addressText (other.addressText),
  port (other.port),
  protocol (other.protocol),
  socket (other.socket),
  state (other.state)
{}

NServer::~NServer ()
{
	if (socket.isValid ())
	{
		socket.close ();
		state = kClosed;
	}
}

NServer* NServer::clone ()
{
	return new (std::nothrow) NServer (*this);
}

// Meant to be called once for each server. Any failure closes the socket, and nothing here creates
// it again, so later calls return false.
bool NServer::listen (int32 backlog)
{
	if (!socket.isValid () || socket.isClosed ())
		return false;
	state = kBinding;
	if (socket.bind (port) != kSocketOk)
	{
		socket.close ();
		return false;
	}
	if (socket.listen (backlog) != kSocketOk)
	{
		socket.close ();
		state = kClosed;
		return false;
	}
	state = kListening;
	return true;
}

NStream* NServer::accept ()
{
	// Passing false for retry means that a non-blocking server gets null at once when no
	// connection is pending.
	NSocket* connection = socket.accept (nullptr, nullptr, false);
	if (!connection)
		return nullptr;
	auto* stream = new (std::nothrow) NStream (connection);
	// With no stream to take the connection over, its reference is dropped here.
	if (!stream)
		connection->release ();
	return stream;
}

void NServer::close ()
{
	socket.close ();
	state = kClosed;
}

// Asks the system rather than trusting the stored port, since the two differ when port 0 was
// requested. Returns 0 while the socket has no local address, for instance before bind.
uint16 NServer::getPort ()
{
	uint32 address = 0;
	uint16 localPort = 0;
	if (socket.getLocalAddress (address, localPort) != kSocketOk)
		return 0;
	port = localPort;
	return port;
}

// Fills both texts from a reverse lookup of the socket's local address. An empty addressText marks
// "not resolved", so after a failure the getters repeat the lookup, which can block, on each call.
// The host name from an earlier success is kept.
void NServer::resolve ()
{
	addressText.assign ("");
	if (!NMessenger::isResolvingHostNames ())
		return;
	uint32 address = 0;
	uint16 localPort = 0;
	if (socket.getLocalAddress (address, localPort) != kSocketOk)
		return;
	hostent* entry = gethostbyaddr (reinterpret_cast<const char*> (&address), 4, AF_INET);
	if (!entry)
		return;
	hostName.assign (entry->h_name);
	if (entry->h_addr_list && entry->h_addr_list[0])
	{
		auto* bytes = reinterpret_cast<const uint8*> (entry->h_addr_list[0]);
		addressText.printf ("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
	}
}

String& NServer::getAddressText ()
{
	if (addressText.isEmpty ())
		resolve ();
	return addressText;
}

String& NServer::getHostName ()
{
	if (addressText.isEmpty ())
		resolve ();
	return hostName;
}

//------------------------------------------------------------------------------
// NHostInfo

constinit const FUID NHostInfo::cid (0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F);
// The interface ID is the class ID itself. Both are in one source file in this order, so cid is
// ready before iid is built from it.
const FUID IHostInfo::iid (NHostInfo::cid);

namespace {
FUnknown* createHostInfo ()
{
	auto* info = new (std::nothrow) NHostInfo;
	return info ? static_cast<IHostInfo*> (info) : nullptr;
}

// Registered by class ID with no name. The creator returns the IHostInfo part of the object, which
// is the interface its users expect.
MetaClass hostInfoByClassID (nullptr, &createHostInfo, NHostInfo::cid);
} // namespace

NHostInfo::NHostInfo () : started (false), addressList (nullptr)
{
	WSADATA data;
	started = WSAStartup (MAKEWORD (2, 2), &data) == 0;
}

NHostInfo::~NHostInfo ()
{
	if (addressList)
		addressList->release ();
	if (started)
		WSACleanup ();
}

tresult NHostInfo::queryInterface (const uint8* iid, void** obj)
{
	if (obj && IHostInfo::iid == iid)
	{
		addRef ();
		*obj = static_cast<IHostInfo*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

uint32 NHostInfo::addRef ()
{
	return FObject::addRef ();
}

uint32 NHostInfo::release ()
{
	return FObject::release ();
}

// If the name lookup fails, name is already set but the list keeps its old entries. It is emptied
// only once there are new addresses to put in.
bool NHostInfo::getHostAddresses (CmLinkedList& list, String& name)
{
	char buffer[128] = {};
	if (gethostname (buffer, sizeof (buffer)) != 0)
		return false;
	name.assign (buffer);
	hostent* entry = gethostbyname (buffer);
	if (!entry)
		return false;
	list.removeAll ();
	list.ownership = 1;
	for (int32 i = 0; entry->h_addr_list && entry->h_addr_list[i]; i++)
	{
		auto* bytes = reinterpret_cast<const uint8*> (entry->h_addr_list[i]);
		char8 text[20];
		snprintf (text, sizeof (text), "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
		auto* address = new (std::nothrow) CmString (text);
		if (address)
			list.add (address);
	}
	return true;
}

// Returns 0 on success and 1 on failure, when the first address and the name are set to null where
// possible. The pointers handed out belong to this object's own strings: they must not be freed,
// and they end with the next call or with the object.
int32 NHostInfo::getHostInfo (char8** addresses, int32 capacity, char8** name)
{
	auto fail = [&] () {
		if (addresses && capacity > 0)
			addresses[0] = nullptr;
		if (name)
			*name = nullptr;
		return 1;
	};
	if (!started || !addresses || !name || capacity < 1)
		return fail ();
	if (!addressList)
		addressList = new (std::nothrow) CmLinkedList;
	if (!addressList || !getHostAddresses (*addressList, hostName))
		return fail ();
	// One slot is needed for the closing null: two addresses need a capacity of at least 3.
	if (addressList->getCount () + 1 > capacity)
		return fail ();

	// The strings are made narrow before their text8 pointers are taken, because the pointers must
	// refer to the final 8-bit text.
	hostName.makeNarrow ();
	int32 index = 0;
	for (int32 i = 0; i < addressList->getCount (); i++)
	{
		auto* text = static_cast<CmString*> (addressList->at (i));
		text->makeNarrow ();
		addresses[index++] = const_cast<char8*> (text->text8 ());
	}
	addresses[index] = nullptr;
	*name = const_cast<char8*> (hostName.text8 ());
	return 0;
}

//------------------------------------------------------------------------------
// Dial-up

namespace NDialUpConnection {

// Without the library or its function there is nothing to dial, which counts as success. The lock
// is held during the call, so a dial and a hang-up never overlap, and one may wait for the other.
bool dial ()
{
	std::lock_guard<std::mutex> guard (dialUpLock);
	loadDialUp ();
	if (!dialUp.autodial)
		return true;
	return dialUp.autodial (kAutodialForceOnline, nullptr) != FALSE;
}

bool hangUp ()
{
	std::lock_guard<std::mutex> guard (dialUpLock);
	loadDialUp ();
	if (!dialUp.hangup)
		return true;
	return dialUp.hangup (0) != FALSE;
}

} // namespace NDialUpConnection
