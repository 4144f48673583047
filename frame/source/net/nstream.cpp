/*
 * Carries FStream input and output over Winsock sockets: connected TCP, connected UDP and IPv4
 * broadcast. An open call makes a fresh NSocket through newSocket and sets it up; readRaw and
 * writeRaw then loop over its receive and send calls and copy what moved to the monitor. NStream's
 * readLine is built on readRaw, so read time limits apply to lines too. The broadcast stream
 * replaces both raw calls with single datagrams. One flag, aborted, is shared between threads:
 * abort sets it and closes the socket, which wakes a blocked reader, and nothing here clears it
 * again.
 */
#include "net/nstream.h"

#include "base/fclassregistry.h"
#include "net/nmessenger.h"
#include "net/nsocket.h"

#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

namespace {

int64 steadyMilliseconds ()
{
	return std::chrono::duration_cast<std::chrono::milliseconds> (
	           std::chrono::steady_clock::now ().time_since_epoch ())
	    .count ();
}

FUnknown* createStreamByClassID ()
{
	return static_cast<FObject*> (new (std::nothrow) NStream (true));
}

FUnknown* createBroadcastStream ()
{
	return static_cast<FObject*> (new (std::nothrow) NBroadcastStream (NBroadcastStream::kSender));
}

void writeDotted (String& text, uint32 address)
{
	// The address is in network order, so its bytes in memory already run left to right on a CPU
	// of either byte order: 7F 00 00 01 gives 127.0.0.1.
	auto* bytes = reinterpret_cast<const uint8*> (&address);
	text.printf ("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

} // namespace

// constinit fixes the ID before any run-time initialiser runs, so streamByClassID below and static
// objects elsewhere can use it during start-up.
constinit const FUID NStream::cid (0xC43DB558, 0x6A6A11D6, 0x8E300003, 0x930B0DAE);

MetaClass NStream::metaClass ("NStream", &createFObject<NStream>, nullptr, &FStream::metaClass);
MetaClass NUDPStream::metaClass ("NUDPStream", &createFObject<NUDPStream>, nullptr, &NStream::metaClass);
MetaClass NBroadcastStream::metaClass ("NBroadcastStream", &createBroadcastStream, nullptr, &NStream::metaClass);

namespace {
MetaClass streamByClassID (nullptr, &createStreamByClassID, NStream::cid);
}

//------------------------------------------------------------------------------
// NStream

NStream::NStream (bool resolveOnOpen)
: socket (nullptr),
  aborted (false),
  connected (false),
  peerPort (0),
  localPort (0),
  bytesReceived (0),
  monitor (nullptr),
  resolveOnOpen (resolveOnOpen)
{
	if (isWinsockStarted ())
		setByteOrder (true);
}

NStream::NStream (NSocket* acceptedSocket)
: socket (acceptedSocket),
  aborted (false),
  connected (acceptedSocket != nullptr),
  peerPort (0),
  localPort (0),
  bytesReceived (0),
  monitor (nullptr),
  resolveOnOpen (true)
{
	setByteOrder (true);
	readPeerAddress ();
}

// The copy shares no socket, so it must be opened before it can move data. An aborted original
// gives an aborted copy, whose readLine answers -1 even after open. Time limits are not carried
// over: the copy waits without limit.
NStream::NStream (const NStream& other)
: FStream (other),
  socket (nullptr),
  aborted (other.aborted.load ()),
  connected (false),
  peerAddress (other.peerAddress),
  peerPort (other.peerPort),
  localAddress (other.localAddress),
  localPort (other.localPort),
  bytesReceived (other.bytesReceived),
  monitor (nullptr),
  resolveOnOpen (other.resolveOnOpen)
{}

NStream::~NStream ()
{
	removeMonitor ();
	if (socket)
		socket->release ();
}

bool NStream::usable ()
{
	return isWinsockStarted ();
}

NStream* NStream::clone ()
{
	return new (std::nothrow) NStream (*this);
}

// Loops because one receive may deliver only part of the request. End of connection, a receive
// error and a time-out all end the loop the same way, so a caller sees just a count below size.
int64 NStream::readRaw (void* buffer, int64 size)
{
	if (!usable () || !socket || !buffer || size <= 0)
		return 0;
	auto* bytes = static_cast<uint8*> (buffer);
	int64 got = 0;
	while (got < size)
	{
		int32 chunk = static_cast<int32> (std::min<int64> (size - got, INT_MAX));
		if (readIdle > 0 || readDeadline > 0)
		{
			// select takes a wait of at least 1 ms here: 0 would wait for ever.
			int64 wait = readIdle > 0 ? readIdle : INT_MAX;
			// The shorter limit wins: with an idle limit of 500 ms and 200 ms left to the
			// deadline, select waits 200.
			if (readDeadline > 0)
				wait = std::min (wait, readDeadline - steadyMilliseconds ());
			// A wait of 0 or less must stop here, since select takes 0 as no limit. The cap at
			// 0x7FFFFFFF also keeps the value away from 0xFFFFFFFF, which would only look.
			if (wait <= 0 || !socket->select (0, static_cast<uint32> (std::min<int64> (wait, 0x7FFFFFFF))))
				break;
		}
		int32 n = socket->receive (bytes + got, chunk);
		if (n <= 0)
			break;
		got += n;
	}
	bytesReceived += got;
	if (monitor && got > 0)
		monitor->writeRaw (buffer, got);
	return got;
}

void NStream::setReadTimeout (uint32 idle, uint32 total)
{
	readIdle = idle;
	// The deadline is a fixed moment, not a span per read: a total of 5000 set at clock 100000
	// ends at 105000 for all reads together. Once it has passed, reads deliver nothing until this
	// is called again.
	readDeadline = total > 0 ? steadyMilliseconds () + total : 0;
}

int64 NStream::writeRaw (const void* buffer, int64 size)
{
	// Writing zero bytes succeeds even without a socket; a null buffer or negative size answers
	// -1.
	if (!usable () || !socket || !buffer || size <= 0)
		return size == 0 ? 0 : -1;
	auto* bytes = static_cast<const uint8*> (buffer);
	int64 sent = 0;
	int32 last = 1;
	while (sent < size && last > 0)
	{
		int32 chunk = static_cast<int32> (std::min<int64> (size - sent, INT_MAX));
		last = socket->send (bytes + sent, chunk);
		// A failure after some bytes went out ends the loop and answers the partial count, so
		// callers must compare the result with size.
		if (last > 0)
			sent += last;
		else if (sent == 0)
			return -1;
	}
	if (monitor && sent > 0)
		monitor->writeRaw (buffer, sent);
	return sent;
}

int64 NStream::seek (int64 /*position*/, int32 /*mode*/)
{
	return 0;
}

int64 NStream::tell ()
{
	return bytesReceived;
}

void NStream::rewind ()
{
	bytesReceived = 0;
}

bool NStream::newSocket (int32 type, int32 protocol)
{
	// close leaves the closed NSocket object in place; its reference is given up here or in the
	// destructor.
	if (socket)
		socket->release ();
	socket = new (std::nothrow) NSocket;
	if (!socket)
		return false;
	return socket->create (AF_INET, type, protocol) == kSocketOk;
}

bool NStream::open (const char8* host, uint16 port, int32 protocol)
{
	if (!usable ())
		return false;
	if (!newSocket (SOCK_STREAM, protocol))
		return false;
	// connect may succeed just as another thread's abort closes the socket, hence the second test.
	if (socket->connect (host, port) != kSocketOk || socket->isClosed ())
		return false;
	if (resolveOnOpen)
	{
		readLocalAddress ();
		readPeerAddress ();
	}
	connected = true;
	return true;
}

bool NStream::close ()
{
	if (!usable ())
		return false;
	if (socket)
		socket->close ();
	connected = false;
	return true;
}

int32 NStream::readLine (String& line)
{
	line.assign ("");
	lineTooLong = false;
	if (!usable () || aborted)
		return -1;

	// Collected as bytes: the line is 8-bit text.
	char8 buffer[kMaxLineLength + 1];
	int32 length = 0;
	bool ended = false;
	while (!aborted)
	{
		// Tested before each read, so a line feed as byte 65536 is still accepted, while 65536
		// bytes without a line end fail.
		if (length == kMaxLineLength)
		{
			lineTooLong = true;
			return -1;
		}
		char8 c = 0;
		// Reading single bytes leaves everything after the line end in the socket for the next
		// read.
		if (readRaw (&c, 1) != 1)
			break;
		buffer[length++] = c;
		if (c == '\n' || c == 0)
		{
			ended = true;
			break;
		}
	}
	// Bytes gathered before an abort are dropped, not handed out as a line.
	if (aborted)
		return -1;
	if (ended)
	{
		// "ab\r\n" has length 4 and shrinks to 2. A carriage return before a NUL stays. At the end
		// of the connection an unfinished last line is still delivered; an empty line answers 0,
		// unlike the -1 for no line.
		bool feed = buffer[length - 1] == '\n';
		length--;
		if (feed && length > 0 && buffer[length - 1] == '\r')
			length--;
	}
	else if (length == 0)
		return -1;
	line.assign (buffer, length);
	return length;
}

void NStream::abort ()
{
	// exchange lets just the first caller close. The flag is set before the close, so a reader
	// woken by it finds aborted true. The socket is not released, because that reader may still be
	// using it.
	if (aborted.exchange (true))
		return;
	if (socket)
		socket->close ();
}

void NStream::setMonitor (FStream* stream)
{
	// The new reference is taken before the old one is dropped, so setting the current monitor
	// again cannot destroy it. Null just removes the monitor.
	if (stream)
		stream->addRef ();
	removeMonitor ();
	monitor = stream;
}

void NStream::removeMonitor ()
{
	if (monitor)
		monitor->release ();
	monitor = nullptr;
}

bool NStream::isReadable ()
{
	// A connection ended by the peer also counts as readable, so true does not promise a byte.
	return socket && socket->select (0, 0xFFFFFFFFu);
}

void NStream::readLocalAddress ()
{
	localAddress.assign ("");
	if (!NMessenger::isResolvingHostNames () || !socket)
		return;
	uint32 address = 0;
	// Stores the port directly in the member, so localPort is set even when the lookup below finds
	// nothing and the text stays empty.
	if (socket->getLocalAddress (address, localPort) != kSocketOk)
		return;
	hostent* entry = gethostbyaddr (reinterpret_cast<const char*> (&address), 4, AF_INET);
	if (entry && entry->h_addr_list && entry->h_addr_list[0])
	{
		uint32 first = 0;
		std::memcpy (&first, entry->h_addr_list[0], 4);
		writeDotted (localAddress, first);
	}
}

void NStream::readPeerAddress ()
{
	// A single space, not an empty text, marks an unknown peer; peerPort then keeps its earlier
	// value.
	peerAddress.assign (" ");
	if (!socket)
		return;
	uint32 address = 0;
	uint16 port = 0;
	if (socket->getPeerAddress (address, port) != kSocketOk)
		return;
	in_addr value {};
	value.s_addr = address;
	peerAddress.assign (inet_ntoa (value));
	peerPort = port;
}

//------------------------------------------------------------------------------
// NUDPStream

NUDPStream::NUDPStream (bool resolveOnOpen) : NStream (resolveOnOpen) {}

NUDPStream::NUDPStream (const NUDPStream& other) : NStream (other) {}

NUDPStream* NUDPStream::clone ()
{
	return new (std::nothrow) NUDPStream (*this);
}

bool NUDPStream::open (const char8* host, uint16 port, int32 protocol)
{
	if (!usable ())
		return false;
	if (!newSocket (SOCK_DGRAM, protocol))
		return false;
	if (socket->connect (host, port) != kSocketOk || socket->isClosed ())
		return false;
	readLocalAddress ();
	readPeerAddress ();
	connected = true;
	return true;
}

//------------------------------------------------------------------------------
// NBroadcastStream

NBroadcastStream::NBroadcastStream (uint16 direction) : NStream (true), port (0), direction (direction)
{
	setByteOrder (true);
}

NBroadcastStream::NBroadcastStream (const NBroadcastStream& other)
: NStream (other), port (other.port), direction (other.direction)
{}

NBroadcastStream* NBroadcastStream::clone ()
{
	return new (std::nothrow) NBroadcastStream (*this);
}

bool NBroadcastStream::open (uint16 newPort)
{
	// Kept for writeRaw, which names the destination in each sendto because this socket is never
	// connected.
	port = newPort;
	if (!newSocket (SOCK_DGRAM, 0))
		return false;
	if (direction == kSender)
	{
		int on = 1;
		// Without SO_BROADCAST, Winsock refuses a send to the broadcast address.
		return setsockopt (socket->getHandle (), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*> (&on),
		                   sizeof (on)) == 0;
	}
	if (socket->bind (newPort) != kSocketOk)
		return false;
	readLocalAddress ();
	return true;
}

int64 NBroadcastStream::readRaw (void* buffer, int64 size)
{
	if (direction != kReceiver || !socket || !buffer || size <= 0)
		return 0;
	// The 0 waits without limit, and a close from another thread ends that wait, so isClosed must
	// be checked before receiving.
	if (!socket->select (0, 0) || socket->isClosed ())
		return 0;
	sockaddr_in from {};
	int fromLength = sizeof (from);
	int32 length = static_cast<int32> (std::min<int64> (size, INT_MAX));
	// Takes one datagram per call. One longer than the buffer makes recvfrom fail, which is
	// answered as 0.
	int n = recvfrom (socket->getHandle (), static_cast<char*> (buffer), length, 0, reinterpret_cast<sockaddr*> (&from),
	                  &fromLength);
	if (n < 0)
		return 0;
	peerAddress.assign (inet_ntoa (from.sin_addr));
	peerPort = from.sin_port;
	return n;
}

int64 NBroadcastStream::writeRaw (const void* buffer, int64 size)
{
	// Size 0 passes, unlike in readRaw: an empty datagram is valid and is sent.
	if (direction != kSender || !socket || !buffer || size < 0)
		return 0;
	sockaddr_in to {};
	to.sin_family = AF_INET;
	to.sin_port = htons (static_cast<uint16> (port));
	to.sin_addr.s_addr = htonl (INADDR_BROADCAST);
	int32 length = static_cast<int32> (std::min<int64> (size, INT_MAX));
	return sendto (socket->getHandle (), static_cast<const char*> (buffer), length, 0, reinterpret_cast<sockaddr*> (&to),
	               sizeof (to));
}

int64 NBroadcastStream::seek (int64 /*position*/, int32 /*mode*/)
{
	return 0;
}

int64 NBroadcastStream::tell ()
{
	return bytesReceived;
}

bool NBroadcastStream::close ()
{
	// The socket stays open until the next open, abort or the destructor.
	return true;
}

int32 NBroadcastStream::readLine (String& line)
{
	line.assign ("");
	return 0;
}

bool NBroadcastStream::setText (const char8* /*text*/)
{
	return false;
}
