#pragma once
// Socket streams: NStream over a TCP connection, NUDPStream over a connected
// UDP socket and NBroadcastStream for IPv4 broadcast datagrams. Typed values
// travel big-endian.

#include "base/fstream.h"
#include "base/fstring.h"

#include <atomic>

class NSocket;

// A stream over a TCP connection. It cannot seek; its position is the count of
// bytes read. Used by one thread at a time, except that abort may come from
// another thread to end a blocking read. Every operation does nothing (false,
// 0 or -1) while Winsock was not started for the process. A copy starts
// without a connection and without a monitor.
class NStream: public FStream
{
public:
	DECLARE_CMCLASS (NStream, FStream)

	// The longest line readLine takes, line feed included.
	static constexpr int32 kMaxLineLength = 65536;

	explicit NStream (bool resolveOnOpen = true);
	// Takes the accepted socket over (one reference) and reads its peer.
	explicit NStream (NSocket* acceptedSocket);
	NStream (const NStream& other);
	~NStream () override;

	// FStreamer: a read waits until size bytes came or the connection ended
	// and answers the bytes got; a write answers the bytes sent, -1 when the
	// first send failed.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	NStream* clone () override;
	// The byte count starts again at 0.
	void rewind () override;

	// --- Connection
	// A new socket each time, connected to the host and port.
	virtual bool open (const char8* host, uint16 port, int32 protocol);
	// Closes the socket and clears connected; true.
	virtual bool close ();
	// One line without its line feed (or NUL) and a carriage return before the
	// line feed. Answers its length; -1 when aborted, at the end with nothing
	// read, or when no line end came within kMaxLineLength bytes (the line is
	// then empty and the stream stands inside that line).
	virtual int32 readLine (String& line);
	using FStream::readLine;
	// Whether the last readLine ended at kMaxLineLength without a line end.
	bool wasLineTooLong () const { return lineTooLong; }
	// Marks the stream aborted for good and closes its socket, once.
	virtual void abort ();

	// The monitor receives a copy of every chunk read or written; one
	// reference held.
	void setMonitor (FStream* stream);
	void removeMonitor ();
	// Without waiting; false without a socket.
	bool isReadable ();
	// From now on a read waits at most idle milliseconds for each piece and
	// delivers what came once total milliseconds have passed (a short read);
	// 0 and 0 wait without limit, as a new stream does.
	void setReadTimeout (uint32 idle, uint32 total);

	bool isConnected () const { return connected; }
	bool isAborted () const { return aborted.load (); }
	NSocket* getSocket () const { return socket; }
	String& getPeerAddress () { return peerAddress; }
	uint16 getPeerPort () const { return peerPort; }
	String& getLocalAddress () { return localAddress; }
	uint16 getLocalPort () const { return localPort; }

	// 58 b5 3d c4 6a 6a d6 11 8e 30 00 03 93 0b 0d ae in storage order.
	static const FUID cid;

protected:
	// Releases the current socket and makes a new one of the type; false when
	// socket () failed.
	bool newSocket (int32 type, int32 protocol);
	void readLocalAddress ();
	void readPeerAddress ();
	// The stream works only once Winsock was started for the process.
	static bool usable ();

	NSocket* socket;
	std::atomic<bool> aborted;
	bool connected;
	String peerAddress;
	uint16 peerPort;
	String localAddress;
	uint16 localPort;
	int64 bytesReceived;
	FStream* monitor;
	bool resolveOnOpen;
	bool lineTooLong = false;
	uint32 readIdle = 0;
	int64 readDeadline = 0;  // steady clock, milliseconds; 0 for none
};

// The same over a datagram socket whose connect fixes the peer.
class NUDPStream: public NStream
{
public:
	DECLARE_CMCLASS (NUDPStream, NStream)

	explicit NUDPStream (bool resolveOnOpen = true);
	NUDPStream (const NUDPStream& other);

	NUDPStream* clone () override;
	bool open (const char8* host, uint16 port, int32 protocol) override;
};

// Datagrams to the IPv4 broadcast address (a sender) or from a port (a
// receiver). Used in the wrong direction it moves nothing and answers 0.
class NBroadcastStream: public NStream
{
public:
	DECLARE_CMCLASS (NBroadcastStream, NStream)

	enum Direction : uint16
	{
		kSender = 0,
		kReceiver = 1
	};

	explicit NBroadcastStream (uint16 direction = kSender);
	NBroadcastStream (const NBroadcastStream& other);

	// A receiver waits without limit for one datagram and notes its sender
	// (the port as it arrived, in network order); 0 once aborted.
	int64 readRaw (void* buffer, int64 size) override;
	// One datagram to 255.255.255.255 at the port.
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	NBroadcastStream* clone () override;

	// A sender may broadcast; a receiver is bound to the port.
	bool open (uint16 port);
	using NStream::open;
	// Nothing; true.
	bool close () override;
	// 0.
	int32 readLine (String& line) override;
	using FStream::readLine;
	// False.
	virtual bool setText (const char8* text);

	uint16 getDirection () const { return direction; }

protected:
	uint32 port;
	uint16 direction;
};
