#pragma once
// The thin layer over Winsock (IPv4): NSocket and its result codes, the
// listening NServer, the local host's names and addresses (NHostInfo), the
// dial-up connection and the start and end of Winsock in the process.

#include "base/fstring.h"
#include "collect/cmobject.h"

#include <atomic>

class NStream;
class CmLinkedList;

// Results of NSocket operations; 0 is success.
enum NSocketResult : int32
{
	kSocketOk = 0,
	kSocketInvalid = -3001,        // no handle, or socket() failed
	kSocketBindFailed = -3002,
	kSocketConnectFailed = -3003,  // the host was not found, or connect failed
	kSocketAddressFailed = -3004,  // the local or peer address could not be read
	kSocketListenFailed = -3007
};

// Starts Winsock 2.2 for the process once (as the socket constructors do);
// true when a start-up is in force through it.
bool startWinsock ();
// Ends the start-up that startWinsock made, when there was one.
void stopWinsock ();
// Set by the start-up procedure "NStream"; the socket streams and the messenger
// do nothing without it.
bool isWinsockStarted ();

// One socket handle. One thread uses a socket at a time, except that close from
// another thread ends a waiting accept, select or receive. A clone refers to
// the same handle but never closes it: the original owns it.
class NSocket: public CmObject
{
public:
	DECLARE_CMCLASS (NSocket, CmObject)

	// The handle's value when there is none.
	static constexpr uintptr_t kNoHandle = ~static_cast<uintptr_t> (0);

	// Both forms start Winsock once per process.
	NSocket ();
	// Takes over an existing handle (an accepted connection).
	explicit NSocket (uintptr_t handle);
	~NSocket () override;

	NSocket* clone () override;

	// 0 or kSocketInvalid. A mode set before applies to the new socket.
	int32 create (int32 family, int32 type, int32 protocol);
	// A dotted IPv4 address is used as it is; other names are resolved.
	int32 connect (const char8* host, uint16 port);
	// On every local IPv4 address; port 0 lets the system choose.
	int32 bind (uint16 port);
	int32 listen (int32 backlog);
	// Null when none came. A non-blocking socket with retry keeps trying every
	// 20 ms until a connection comes or the socket is closed.
	NSocket* accept (void* address, int32* addressLength, bool retry);
	// Mode 0 readable, 1 writable, 2 exception. Milliseconds; 0 waits without
	// limit and 0xFFFFFFFF only looks. False on time-out or failure.
	bool select (int32 mode, uint32 timeout);
	// Zeroes the buffer, then what recv answers.
	int32 receive (void* buffer, int32 length);
	int32 send (const void* buffer, int32 length);
	// The address in network order, the port in host order; kSocketAddressFailed
	// with port 0 on failure.
	int32 getLocalAddress (uint32& address, uint16& port);
	int32 getPeerAddress (uint32& address, uint16& port);
	// 0, or -1 keeping the remembered mode. Without a handle only remembered.
	int32 setNonBlocking (bool state);
	// True when the option was set.
	bool setReceiveBufferSize (int32 bytes);
	bool setSendBufferSize (int32 bytes);
	bool setNoDelay (bool state);
	// 0 when the option cannot be read.
	int32 getReceiveBufferSize ();
	int32 getSendBufferSize ();
	bool isValid () const { return handle != kNoHandle; }
	// Shuts down both directions and closes, once; later calls do nothing.
	void close ();

	uintptr_t getHandle () const { return handle; }
	bool isNonBlocking () const { return nonBlocking; }
	bool isClosed () const { return closed.load (); }
	int32 getProtocol () const { return protocol; }

	// Refers to the same handle without owning it.
	NSocket (const NSocket& other);

protected:

	uintptr_t handle;
	bool nonBlocking;
	std::atomic<bool> closed;
	int32 protocol;
	bool ownsHandle;
};

// A listening TCP server.
class NServer: public CmObject
{
public:
	DECLARE_CMCLASS (NServer, CmObject)

	enum State : int32
	{
		kCreated = 0,
		kBinding = 1,
		kListening = 2,
		kClosed = 3
	};

	// Creates an IPv4 stream socket of the protocol.
	NServer (uint16 port = 0, int32 protocol = 6);
	~NServer () override;

	NServer* clone () override;

	// Binds and listens. A failed bind leaves the state at kBinding.
	bool listen (int32 backlog);
	// A stream owning the accepted connection, or null.
	NStream* accept ();
	void close ();
	// The local port (also stored); 0 when it cannot be read.
	uint16 getPort ();
	// Resolved on first use while empty.
	String& getAddressText ();
	String& getHostName ();

	int32 getState () const { return state; }
	NSocket& getSocket () { return socket; }

protected:
	NServer (const NServer& other);
	void resolve ();

	String hostName;
	String addressText;
	uint16 port;
	int32 protocol;
	NSocket socket;
	int32 state;
};

// The local host's name and IPv4 addresses, for components.
class IHostInfo: public FUnknown
{
public:
	// addresses receives the dotted texts and a null entry; capacity is its
	// room in entries. 0 on success; 1 (first entry and host name null) without
	// Winsock, on failure, or when the addresses do not fit. The texts stay
	// valid until the next call or the object's end.
	virtual int32 getHostInfo (char8** addresses, int32 capacity, char8** hostName) = 0;

	static const FUID iid;
};

class NHostInfo: public FObject, public IHostInfo
{
public:
	NHostInfo ();
	~NHostInfo () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// Fills the list (made owning) with the dotted addresses of this host.
	bool getHostAddresses (CmLinkedList& list, String& hostName);

	int32 getHostInfo (char8** addresses, int32 capacity, char8** hostName) override;

	// 6f 43 9d bf 92 f7 35 46 89 ed 12 34 82 9b 3e 9f in storage order.
	static const FUID cid;

private:
	bool started;
	CmLinkedList* addressList;
	String hostName;
};

// Asks the system to bring the Internet connection up or down. Where the
// dial-up library is not present both answer true.
namespace NDialUpConnection {
bool dial ();
bool hangUp ();
} // namespace NDialUpConnection
