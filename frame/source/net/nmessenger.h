#pragma once
// NMessenger: the network messenger, through which running instances of the
// program on one IPv4 network find each other (hello and bye datagrams) and
// pass messages to each other's named message targets (one TCP connection per
// message, addressed by "zlnp" URLs). Also NTickSource, which stamps messages
// with a local tick, and NMessage, a message with an attached object.

#include "base/fmessage.h"
#include "base/fstring.h"
#include "collect/cmobject.h"

class CmClassAllowList;
class CmLinkedList;
class FLock;
class FUrl;
class FWorkerThread;

// Gives the local tick that the messenger stamps on messages ("oTcK" when
// sent, "iTcK" when received). The messenger holds one reference.
class NTickSource: public CmObject
{
public:
	DECLARE_CMCLASS (NTickSource, CmObject)

	// True when a tick is given; this one gives none.
	virtual bool getTick (int64& tick);
};

// A message that carries one attached object (one reference held). The
// messenger itself sends and receives plain FMessage objects.
class NMessage: public FMessage
{
public:
	DECLARE_CMCLASS (NMessage, FMessage)

	NMessage ();
	explicit NMessage (const char8* id);
	// Takes its own reference to the same attached object.
	NMessage (const NMessage& other);
	~NMessage () override;

	CmObject* clone () override;

	// Null when none; no reference added.
	CmObject* getAttachedObject () const { return attached; }
	// Adds a reference to the new object and releases the old one.
	void setAttachedObject (CmObject* object);

private:
	CmObject* attached;
};

// One per process: the first messenger made becomes the process-wide one,
// which every thread reaches through getMessenger. Reference counted; the
// process-wide pointer holds no reference. Created by class name, started
// with start, stopped with close. Its receivers, its send threads and its name
// server are threads of its own; the operations below may be called from any
// thread unless said otherwise.
class NMessenger: public CmObject
{
public:
	DECLARE_CMCLASS (NMessenger, CmObject)

	// The wire's ports.
	static constexpr uint16 kMessagePort = 6991;
	static constexpr uint16 kBroadcastPort = 6990;
	// The message port announced when the message receiver could not listen.
	static constexpr uint16 kNoMessagePort = 65535;

	// Registers as the named target "kNetMessengerName", makes a channel and
	// joins it; becomes the process-wide messenger when there is none yet.
	NMessenger ();
	// Stops what runs, leaves the channel, and stops being the process-wide
	// messenger when it is that one.
	~NMessenger () override;

	// A messenger owns threads, a channel and a registration: never copied.
	CmObject* clone () override;

	// Starts the message receiver and the broadcast receiver, which sends the
	// hello. True when the message receiver listens; true at once when it runs
	// already. With checkReverseLookup, a local host whose address has no
	// reverse entry switches reverse lookups off for the process.
	bool start (bool checkReverseLookup);
	// Stops both receivers (the bye is sent) and gives up the named target,
	// which a later start does not take again. The peers are kept.
	void close ();

	// Listeners receive "kNetAvailableMessage" and "kNetByeByeMessage".
	void addListener (CmObject* object);
	void removeListener (CmObject* object);

	// The message port: 0 while starting, the port listened on once the
	// message receiver listens, kNoMessagePort when it could not.
	uint16 getPort ();
	void setPort (uint16 port);

	// The ports start listens on: by default kMessagePort and kBroadcastPort.
	// Two instances on one machine need message ports of their own (and the
	// same broadcast port); a message port of 0 lets the system choose one.
	// Takes effect at the next start.
	void setListenPorts (uint16 messagePort, uint16 broadcastPort);
	uint16 getListenMessagePort () const { return listenMessagePort; }
	uint16 getListenBroadcastPort () const { return listenBroadcastPort; }

	// No reference added; null by default.
	NTickSource* getTickSource ();
	// Releases the old source and takes a reference to the new one.
	void setTickSource (NTickSource* source);

	// Sends the message under the target name to every peer, each on a thread
	// and a connection of its own. The caller keeps its reference.
	void sendToAllPeers (const char8* targetName, FMessage* message);
	// The same for one URL, whatever the peers are.
	void sendTo (FUrl& url, const char8* targetName, FMessage* message);

	// A peer is kept once for each address text and port.
	void addPeer (const char8* address, uint16 port);
	// Removes the peer whose address text is exactly the address; nothing
	// when none is.
	void removePeer (const char8* address, uint16 port);
	int32 getPeerCount ();
	bool hasPeer (const char8* address, uint16 port);

	// Looks the address up on the "Name Server" thread and posts
	// "IpToNameResult" to the requester, when someone else still holds it.
	// The name server holds a reference to the requester until then.
	void requestHostName (const char8* address, CmObject* requester);

	// "kNetAvailableMessage": adds the peer and answers with "kSendHalloMsg";
	// "kNetByeByeMessage": removes the peer; "kSendHalloMsg": adds the
	// sender. 1 when handled, else 0.
	int32 handleMessage (FMessage* message) override;

	// The local host name in upper case; empty while gethostname fails.
	String getCachedHostName ();
	// The first address of the host name as "%u.%u.%u.%u"; false when the
	// lookup fails.
	static bool resolveHostAddress (const char8* hostName, String& address);
	// The host name of an address text, while reverse lookups are on; in
	// every other case name is the address text itself and the answer false.
	static bool resolveHostName (const char8* address, String& name);

	// Appends the application name and version (spaces as "_"), the message
	// port, the host name ("unknown" when the local host information cannot
	// be read) and every local IPv4 address, separated by single spaces.
	void appendIdentification (String& text);
	// Broadcast to the port: the hello waits until the message port is known.
	void sendHelloDatagram (uint16 port);
	void sendByeDatagram (uint16 port);
	// Turns a hello or a bye into messages for the listeners, one for each
	// address the sender names; anything else, fewer than four fields, a
	// port not above 0 or this host's own name makes none.
	void parseDatagram (const char8* bytes, int32 count, const char8* senderAddress, uint16 senderPort);

	// The classes that a message read from the network may hold: texts.
	static const CmClassAllowList& getMessageClasses ();

	// The process-wide messenger, or null while none exists.
	static NMessenger* getMessenger ();

	// The process-wide resolve-host-names flag, set at load: the socket layer
	// looks addresses up by name only while it is set.
	static bool isResolvingHostNames ();
	static void setResolvingHostNames (bool state);

private:
	class MessageReceiver;
	class BroadcastReceiver;

	void stopReceivers ();

	CmLinkedList* peers;  // owning, of FUrl
	FWorkerThread* nameServer;
	MessageReceiver* messageReceiver;
	BroadcastReceiver* broadcastReceiver;
	NTickSource* tickSource;
	String hostName;
	int32 channel;
	uint16 port;
	uint16 listenMessagePort;
	uint16 listenBroadcastPort;
	FLock* messengerLock;
	FLock* peersLock;
	FLock* hostNameLock;
	bool registered;  // as "kNetMessengerName"
};
