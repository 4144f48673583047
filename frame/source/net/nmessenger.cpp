#include "net/nmessenger.h"

#include "base/fclassregistry.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fthread.h"
#include "base/fworkerthread.h"
#include "collect/cmarchive.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "collect/fpointerarchive.h"
#include "gui/app/uapp.h"
#include "net/furl.h"
#include "net/furlhandler.h"
#include "net/nsocket.h"
#include "net/nstream.h"

#include <winsock2.h>

#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char8* kTargetName = "kNetMessengerName";
constexpr const char8* kHelloKeyword = "pock...pock...ZELMORITH ";
constexpr const char8* kByeKeyword = "bye bye";
constexpr int32 kDatagramSize = 1024;
constexpr int32 kTcp = 6;
constexpr uint32 kStopWait = 10000;

std::atomic<NMessenger*> processMessenger {nullptr};
std::atomic<bool> resolvingHostNames {true};
// Held by the threads that reach the process-wide messenger on their own (the
// send jobs, the connection handler) while they use it, and by the
// destructor while it stops being the process-wide one, so that none of them
// uses a messenger that is being destroyed.
std::mutex processMessengerUse;

// Texts are all that messages in this system hold; peers forward any message,
// so IDs and target names stay open, but no other class is made from the wire.
const char8* const messageClassNames[] = {"CmString", nullptr};
const CmClassAllowList messageClasses (messageClassNames);

std::string narrowText (const String& text)
{
	String copy (text);
	copy.makeNarrow ();
	return copy.text8 () ? std::string (copy.text8 ()) : std::string ();
}

bool sameTextIgnoringCase (const std::string& a, const std::string& b)
{
	if (a.size () != b.size ())
		return false;
	for (size_t i = 0; i < a.size (); i++)
		if (ConstString::toUpper (a[i]) != ConstString::toUpper (b[i]))
			return false;
	return true;
}

// A text value as 8-bit text ("" when missing).
std::string textValue (FMessage* message, const char8* name)
{
	const char8* text = message->getInterface ()->getString8 (name);
	return text ? std::string (text) : std::string ();
}

void writeDotted (String& text, const char* address)
{
	auto* bytes = reinterpret_cast<const uint8*> (address);
	text.printf ("%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The application's name or version with every space as "_".
String fieldOf (const String& text)
{
	String field (text);
	field.makeWide ();
	field.replaceChars (u" ", u'_');
	return field;
}

// The tick of the process-wide messenger's tick source; false without one.
bool processTick (int64& tick)
{
	std::lock_guard<std::mutex> guard (processMessengerUse);
	NMessenger* messenger = processMessenger.load ();
	NTickSource* source = messenger ? messenger->getTickSource () : nullptr;
	return source && source->getTick (tick);
}

// Notes whether reading an archive failed to supply an object, also when the
// reader of a message cleared that error to go on.
class RefusalListener: public IArchiveErrorListener
{
public:
	void reportError (int32 code, const char8* /*text*/) override
	{
		if (code == kArchiveObjectFailed || code == kArchiveUnknownClass)
			refused = true;
	}

	bool refused = false;
};

//------------------------------------------------------------------------------
// Sending one message to one peer

struct SendJob
{
	FUrl* url;  // its own copy
	FMessage* message;  // one reference
	String targetName;
};

class SendThread: public FThread
{
public:
	explicit SendThread (SendJob* job) : FThread ("Important Message"), job (job) {}

	int32 run () override
	{
		send ();
		job->url->release ();
		job->message->release ();
		delete job;
		// Nothing touches the thread object after its body.
		delete this;
		return 0;
	}

private:
	void send ()
	{
		int64 tick = 0;
		if (processTick (tick))
		{
			// Other send threads write the same message: the stamp goes on a copy.
			auto* stamped = static_cast<FMessage*> (job->message->clone ());
			if (stamped)
			{
				stamped->setInt64 ("oTcK", tick);
				job->message->release ();
				job->message = stamped;
			}
		}
		FUrl& url = *job->url;
		if (!url.ensureHandler ())
			return;
		FUrlHandler* handler = url.getHandler ();
		if (!handler->open ())
		{
			// An unreachable peer leaves the list at its first failed send.
			std::lock_guard<std::mutex> guard (processMessengerUse);
			if (NMessenger* messenger = processMessenger.load ())
				messenger->removePeer (narrowText (url.getHost ()).c_str (), url.getPort ());
			return;
		}
		if (FStream* stream = handler->getStream ())
		{
			FPointerArchive archive (stream, true);
			String target (job->targetName);
			if (CmString::writeStringToStreamer (target, archive) && stream->writeInt32 (0))
				job->message->writeToStream (archive);
		}
		handler->close ();
	}

	SendJob* job;
};

//------------------------------------------------------------------------------
// The name server's job

class NameJob final: public IWorkerJob
{
public:
	NameJob (const char8* address, CmObject* requester) : address (address), requester (requester), cancelled (false)
	{
		requester->addRef ();
	}

	void execute (uint32 /*argument*/) override
	{
		std::string text = narrowText (address);
		String name;
		NMessenger::resolveHostName (text.c_str (), name);
		// Nobody waits for the answer once the job holds the last reference.
		if (requester->getRefCount () > 1 && !cancelled && gMessenger)
			if (auto* result = new (std::nothrow) FMessage ("IpToNameResult"))
			{
				result->getInterface ()->setString8 ("IP", text.c_str ());
				result->getInterface ()->setString8 ("Host", narrowText (name).c_str ());
				gMessenger->post (requester, result);
			}
	}

	void dispose () override
	{
		requester->release ();
		delete this;
	}

	void cancel () override { cancelled = true; }

private:
	String address;
	CmObject* requester;
	std::atomic<bool> cancelled;
};

//------------------------------------------------------------------------------

bool deleteProcessMessenger ()
{
	NMessenger* messenger = processMessenger.load ();
	if (messenger)
	{
		messenger->close ();
		messenger->release ();
	}
	processMessenger = nullptr;
	return true;
}

OneTimeProcedure messengerExit (false, &deleteProcessMessenger, "NMessenger", 50);

} // namespace

//------------------------------------------------------------------------------
// The receivers

// Accepts the message connections and posts each message to its named target.
// Each connection is read on a thread of its own, so that a peer that takes
// its time inside its record holds up nobody else.
class NMessenger::MessageReceiver: public FThread
{
public:
	// Milliseconds a peer may pause inside its record, and take for all of it.
	static constexpr uint32 kReceiveIdle = 2000;
	static constexpr uint32 kReceiveTotal = 30000;
	// Connections read at once; a further one waits for a free reader.
	static constexpr int32 kReaders = 8;

	MessageReceiver (NMessenger& owner, uint16 port)
	: FThread ("Network Message Receiver"), owner (owner), port (port), stopping (false), server (nullptr),
	  current {}, readers {}
	{}

	int32 run () override
	{
		// The messenger lock keeps readers of the port waiting until it is known.
		owner.messengerLock->lock ();
		lock.lock ();
		server = new (std::nothrow) NServer (port, kTcp);
		bool listening = server && server->listen (32);
		if (!listening && server)
		{
			server->release ();
			server = nullptr;
		}
		uint16 known = listening ? (port ? port : server->getPort ()) : 0;
		owner.setPort (known ? known : kNoMessagePort);
		lock.unlock ();
		owner.messengerLock->unlock ();
		if (!listening)
			return -1;

		while (!stopping)
			if (NStream* connection = server->accept ())
			{
				int32 slot = freeSlot ();
				{
					FGuard guard (lock);
					current[slot] = connection;
					// A stop that came in between must not wait for this peer.
					if (stopping)
						connection->abort ();
				}
				Reader* reader = new (std::nothrow) Reader (*this, slot);
				if (reader)
				{
					reader->setPriority (1);
					reader->start ();
				}
				if (reader && reader->getHandle ())
					readers[slot] = reader;
				else
				{
					delete reader;
					handleConnection (slot);
				}
			}

		for (int32 slot = 0; slot < kReaders; slot++)
			endReader (slot);
		FGuard guard (lock);
		server->release ();
		server = nullptr;
		return 4321;
	}

	void stop ()
	{
		FGuard guard (lock);
		stopping = true;
		if (server)
			server->close ();
		// A peer that sends nothing would keep its reader reading for ever.
		for (NStream* connection : current)
			if (connection)
				connection->abort ();
	}

private:
	class Reader: public FThread
	{
	public:
		Reader (MessageReceiver& receiver, int32 slot)
		: FThread ("Network Message Reader"), receiver (receiver), slot (slot), done (false)
		{}

		int32 run () override
		{
			receiver.handleConnection (slot);
			done = true;
			return 0;
		}

		MessageReceiver& receiver;
		int32 slot;
		std::atomic<bool> done;
	};

	// Waits for the reader of the slot to end and deletes it.
	void endReader (int32 slot)
	{
		if (!readers[slot])
			return;
		readers[slot]->waitForEnd (0xFFFFFFFFu);
		delete readers[slot];
		readers[slot] = nullptr;
	}

	// A slot without a running reader; waits while every reader is busy
	// (each one ends within the receive limits, or at a stop).
	int32 freeSlot ()
	{
		for (;;)
		{
			for (int32 slot = 0; slot < kReaders; slot++)
				if (!readers[slot] || readers[slot]->done)
				{
					endReader (slot);
					return slot;
				}
			FThread::sleep (10);
		}
	}

	void handleConnection (int32 slot)
	{
		NStream* connection = current[slot];
		// A peer that stops inside its record must not keep a reader for ever.
		connection->setReadTimeout (kReceiveIdle, kReceiveTotal);
		int64 tick = 0;
		processTick (tick);
		{
			RefusalListener refusals;
			FPointerArchive archive (connection, false, &refusals);
			archive.setAllowList (&messageClasses);
			String target;
			int32 reserved = -1;
			FMessage* message = nullptr;
			if (CmString::readStringFromStreamer (target, archive) && connection->readInt32 (reserved) && reserved == 0)
				message = new (std::nothrow) FMessage;
			// A message with an object the wire may not make is dropped whole.
			if (message && (!message->readFromStream (archive) || refusals.refused))
			{
				message->release ();
				message = nullptr;
			}
			if (message)
			{
				if (!stopping && gMessenger)
				{
					message->getInterface ()->setString8 ("kMsgRemoteIPAddr",
					                                      narrowText (connection->getPeerAddress ()).c_str ());
					message->setInt64 ("kMsgRemotePort", connection->getPeerPort ());
					if (tick != 0)
						message->setInt64 ("iTcK", tick);
					gMessenger->postTo (narrowText (target).c_str (), message, false);
				}
				else
					message->release ();
			}
		}
		FGuard guard (lock);
		current[slot] = nullptr;
		connection->close ();
		connection->release ();
	}

	NMessenger& owner;
	uint16 port;
	std::atomic<bool> stopping;
	FLock lock;  // guards the server and the connections being read against a concurrent stop
	NServer* server;
	NStream* current[kReaders];  // the connections being read, by reader slot
	Reader* readers[kReaders];   // made, started and deleted by the receiver's thread
};

// Sends the hello, reads the datagrams of the port until stopped, then sends
// the bye.
class NMessenger::BroadcastReceiver: public FThread
{
public:
	BroadcastReceiver (NMessenger& owner, uint16 port)
	: FThread ("Network Broadcast Receiver"), owner (owner), port (port), stopping (false), stream (nullptr)
	{}

	int32 run () override
	{
		owner.sendHelloDatagram (port);
		auto* receiver = new (std::nothrow) NBroadcastStream (NBroadcastStream::kReceiver);
		{
			FGuard guard (lock);
			stream = receiver;
		}
		if (receiver)
		{
			{
				// Under the lock: a stop must not abort a socket being replaced.
				FGuard guard (lock);
				// A failed open is not acted on: every read then fails.
				if (!stopping)
					receiver->open (port);
			}
			char8 buffer[kDatagramSize];
			while (!stopping)
			{
				int64 count = receiver->readRaw (buffer, kDatagramSize);
				if (count > 0 && !stopping)
					owner.parseDatagram (buffer, static_cast<int32> (count), receiver->getPeerAddress ().text8 (),
					                     receiver->getPeerPort ());
				else if (count <= 0 && !stopping)
					FThread::sleep (20);  // a failing read must not spin
			}
		}
		owner.sendByeDatagram (port);
		FGuard guard (lock);
		if (stream)
		{
			stream->close ();
			stream->release ();
			stream = nullptr;
		}
		return 0;
	}

	void stop ()
	{
		FGuard guard (lock);
		stopping = true;
		if (stream)
			stream->abort ();
	}

private:
	NMessenger& owner;
	uint16 port;
	std::atomic<bool> stopping;
	FLock lock;  // guards the stream against a concurrent stop
	NBroadcastStream* stream;
};

//------------------------------------------------------------------------------
// NTickSource and NMessage

MetaClass NTickSource::metaClass ("NTickSource", &createFObject<NTickSource>, nullptr, &CmObject::metaClass);

bool NTickSource::getTick (int64& /*tick*/)
{
	return false;
}

MetaClass NMessage::metaClass ("NMessage", &createFObject<NMessage>, nullptr, &FMessage::metaClass);

NMessage::NMessage () : attached (nullptr) {}

NMessage::NMessage (const char8* id) : FMessage (id), attached (nullptr) {}

NMessage::NMessage (const NMessage& other) : FMessage (other), attached (other.attached)
{
	if (attached)
		attached->addRef ();
}

NMessage::~NMessage ()
{
	if (attached)
		attached->release ();
}

CmObject* NMessage::clone ()
{
	return new (std::nothrow) NMessage (*this);
}

void NMessage::setAttachedObject (CmObject* object)
{
	if (object)
		object->addRef ();
	if (attached)
		attached->release ();
	attached = object;
}

//------------------------------------------------------------------------------
// NMessenger

MetaClass NMessenger::metaClass ("NMessenger", &createFObject<NMessenger>, nullptr, &CmObject::metaClass);

NMessenger::NMessenger ()
: peers (new (std::nothrow) CmLinkedList),
  nameServer (nullptr),
  messageReceiver (nullptr),
  broadcastReceiver (nullptr),
  tickSource (nullptr),
  channel (0),
  port (0),
  listenMessagePort (kMessagePort),
  listenBroadcastPort (kBroadcastPort),
  messengerLock (new FLock ("FLock")),
  peersLock (new FLock ("FLock")),
  hostNameLock (new FLock ("FLock")),
  registered (false)
{
	if (peers)
		peers->ownership = 1;
	NMessenger* none = nullptr;
	processMessenger.compare_exchange_strong (none, this);
	if (gMessenger)
	{
		registered = gMessenger->registerTarget (kTargetName, this);
		channel = gMessenger->createGroup ();
		gMessenger->addToGroup (channel, this);
	}
}

NMessenger::~NMessenger ()
{
	stopReceivers ();
	if (registered && gMessenger)
		gMessenger->unregisterTarget (kTargetName);
	{
		std::lock_guard<std::mutex> guard (processMessengerUse);
		NMessenger* self = this;
		processMessenger.compare_exchange_strong (self, nullptr);
	}
	setTickSource (nullptr);
	{
		FGuard guard (*peersLock);
		if (peers)
			peers->removeAll ();
	}
	if (gMessenger)
	{
		gMessenger->removeFromGroup (channel, this);
		gMessenger->removeGroup (channel);
		gMessenger->removePosted (this);
	}
	if (nameServer)
		nameServer->destroy ();
	if (peers)
		peers->release ();
	delete hostNameLock;
	delete peersLock;
	delete messengerLock;
}

CmObject* NMessenger::clone ()
{
	return nullptr;
}

bool NMessenger::start (bool checkReverseLookup)
{
	if (messageReceiver)
		return true;
	if (!isWinsockStarted ())
		return false;
	setPort (0);

	if (checkReverseLookup)
	{
		std::string host = narrowText (getCachedHostName ());
		String address;
		String name;
		// Only a failed reverse lookup of a found address switches them off.
		if (resolveHostAddress (host.c_str (), address) && !resolveHostName (narrowText (address).c_str (), name))
			setResolvingHostNames (false);
	}

	messageReceiver = new (std::nothrow) MessageReceiver (*this, listenMessagePort);
	broadcastReceiver = new (std::nothrow) BroadcastReceiver (*this, listenBroadcastPort);
	if (!messageReceiver || !broadcastReceiver)
	{
		delete messageReceiver;
		delete broadcastReceiver;
		messageReceiver = nullptr;
		broadcastReceiver = nullptr;
		return false;
	}
	messageReceiver->setPriority (1);
	messageReceiver->start ();
	broadcastReceiver->setPriority (FThread::kLowestPriority);
	broadcastReceiver->start ();

	while (getPort () == 0)
		FThread::sleep (20);
	uint16 listening = getPort ();
	return listenMessagePort ? listening == listenMessagePort : listening != kNoMessagePort;
}

void NMessenger::stopReceivers ()
{
	// The message receiver first: the broadcast receiver's bye ends the run.
	if (messageReceiver)
	{
		messageReceiver->stop ();
		// A receiver is never deleted while it runs: past the usual wait it is
		// waited for on.
		if (!messageReceiver->waitForEnd (kStopWait))
			messageReceiver->waitForEnd (0xFFFFFFFFu);
		delete messageReceiver;
		messageReceiver = nullptr;
	}
	if (broadcastReceiver)
	{
		broadcastReceiver->stop ();
		if (!broadcastReceiver->waitForEnd (kStopWait))
			broadcastReceiver->waitForEnd (0xFFFFFFFFu);
		delete broadcastReceiver;
		broadcastReceiver = nullptr;
	}
}

void NMessenger::close ()
{
	stopReceivers ();
	if (registered && gMessenger)
		gMessenger->unregisterTarget (kTargetName);
	registered = false;
}

void NMessenger::addListener (CmObject* object)
{
	if (gMessenger && object)
		gMessenger->addToGroup (channel, object);
}

void NMessenger::removeListener (CmObject* object)
{
	if (gMessenger && object)
		gMessenger->removeFromGroup (channel, object);
}

uint16 NMessenger::getPort ()
{
	FGuard guard (*messengerLock);
	return port;
}

void NMessenger::setPort (uint16 newPort)
{
	FGuard guard (*messengerLock);
	port = newPort;
}

void NMessenger::setListenPorts (uint16 messagePort, uint16 broadcastPort)
{
	listenMessagePort = messagePort;
	listenBroadcastPort = broadcastPort;
}

NTickSource* NMessenger::getTickSource ()
{
	return tickSource;
}

void NMessenger::setTickSource (NTickSource* source)
{
	// The send threads and the receiver ask the process-wide messenger's source.
	std::lock_guard<std::mutex> guard (processMessengerUse);
	if (source)
		source->addRef ();
	if (tickSource)
		tickSource->release ();
	tickSource = source;
}

void NMessenger::sendToAllPeers (const char8* targetName, FMessage* message)
{
	if (!peers || !message)
		return;
	FGuard guard (*peersLock);
	for (int32 i = 0; i < peers->getCount (); i++)
		if (auto* url = static_cast<FUrl*> (peers->at (i)))
			sendTo (*url, targetName, message);
}

void NMessenger::sendTo (FUrl& url, const char8* targetName, FMessage* message)
{
	if (!message || !url.ensureHandler ())
		return;
	auto* job = new (std::nothrow) SendJob {new (std::nothrow) FUrl (url), message, String (targetName)};
	if (!job)
		return;
	if (!job->url)
	{
		delete job;
		return;
	}
	message->addRef ();
	auto* thread = new (std::nothrow) SendThread (job);
	if (!thread)
	{
		job->url->release ();
		message->release ();
		delete job;
		return;
	}
	thread->setPriority (1);
	thread->start ();
}

void NMessenger::addPeer (const char8* address, uint16 peerPort)
{
	if (!peers || !address)
		return;
	FGuard guard (*peersLock);
	if (hasPeer (address, peerPort))
		return;
	String host (address);
	host.makeWide ();
	if (auto* url = new (std::nothrow) FUrl (u"zlnp", host.text16 (), peerPort, u"", u"", u""))
		if (!peers->add (url))
			url->release ();
}

void NMessenger::removePeer (const char8* address, uint16 peerPort)
{
	if (!peers || !address)
		return;
	FGuard guard (*peersLock);
	for (int32 i = 0; i < peers->getCount (); i++)
	{
		auto* url = static_cast<FUrl*> (peers->at (i));
		if (url->getPort () == peerPort && narrowText (url->getHost ()) == address)
		{
			peers->removeAt (i);
			return;
		}
	}
}

int32 NMessenger::getPeerCount ()
{
	FGuard guard (*peersLock);
	return peers ? peers->getCount () : 0;
}

bool NMessenger::hasPeer (const char8* address, uint16 peerPort)
{
	if (!peers || !address)
		return false;
	FGuard guard (*peersLock);
	for (int32 i = 0; i < peers->getCount (); i++)
	{
		auto* url = static_cast<FUrl*> (peers->at (i));
		if (url->getPort () == peerPort && narrowText (url->getHost ()) == address)
			return true;
	}
	return false;
}

void NMessenger::requestHostName (const char8* address, CmObject* requester)
{
	if (!address || !requester)
		return;
	{
		FGuard guard (*messengerLock);
		if (!nameServer)
			nameServer = new (std::nothrow) FWorkerThread ("Name Server");
	}
	if (!nameServer)
		return;
	auto* job = new (std::nothrow) NameJob (address, requester);
	if (job && !nameServer->addJob (job, 0))
		job->dispose ();
}

int32 NMessenger::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("kNetAvailableMessage"))
	{
		std::string address = textValue (message, "kMsgRemoteIPAddr");
		auto peerPort = static_cast<uint16> (message->getInt64 ("kMsgRemotePort"));
		addPeer (address.c_str (), peerPort);
		if (auto* answer = new (std::nothrow) FMessage ("kSendHalloMsg"))
		{
			answer->setInt64 ("msgPort", getPort ());
			String host (address.c_str ());
			host.makeWide ();
			FUrl url (u"zlnp", host.text16 (), peerPort, u"", u"", u"");
			sendTo (url, kTargetName, answer);
			answer->release ();
		}
		return 1;
	}
	if (message->isMessage ("kNetByeByeMessage"))
	{
		removePeer (textValue (message, "kMsgRemoteIPAddr").c_str (),
		            static_cast<uint16> (message->getInt64 ("kMsgRemotePort")));
		return 1;
	}
	if (message->isMessage ("kSendHalloMsg"))
	{
		addPeer (textValue (message, "kMsgRemoteIPAddr").c_str (), static_cast<uint16> (message->getInt64 ("msgPort")));
		return 1;
	}
	return 0;
}

String NMessenger::getCachedHostName ()
{
	FGuard guard (*hostNameLock);
	if (hostName.isEmpty ())
	{
		char buffer[1024] = {};
		if (gethostname (buffer, sizeof (buffer)) == 0)
		{
			hostName.assign (buffer);
			hostName.toUpper ();
		}
	}
	return hostName;
}

bool NMessenger::resolveHostAddress (const char8* name, String& address)
{
	hostent* entry = name ? gethostbyname (name) : nullptr;
	if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
		return false;
	writeDotted (address, entry->h_addr_list[0]);
	return true;
}

bool NMessenger::resolveHostName (const char8* address, String& name)
{
	name.assign (address ? address : "");
	if (!address || !isResolvingHostNames ())
		return false;
	ULONG value = inet_addr (address);
	if (value == INADDR_NONE)
		return false;
	hostent* entry = gethostbyaddr (reinterpret_cast<const char*> (&value), 4, AF_INET);
	if (!entry || !entry->h_name)
		return false;
	name.assign (entry->h_name);
	return true;
}

void NMessenger::appendIdentification (String& text)
{
	text.append (fieldOf (UApplication::applicationName));
	text.append (" ");
	text.append (fieldOf (UApplication::applicationVersion));
	String number;
	number.printf (" %d", static_cast<int32> (getPort ()));
	text.append (number);

	auto* info = new (std::nothrow) NHostInfo;
	auto* addresses = new (std::nothrow) CmLinkedList;
	String host;
	text.append (" ");
	if (info && addresses && info->getHostAddresses (*addresses, host))
	{
		text.append (host);
		for (int32 i = 0; i < addresses->getCount (); i++)
		{
			text.append (" ");
			text.append (*static_cast<CmString*> (addresses->at (i)));
		}
	}
	else
		text.append ("unknown");
	if (addresses)
		addresses->release ();
	if (info)
		info->release ();
}

namespace {

void sendDiscoveryDatagram (NMessenger& messenger, const char8* keyword, uint16 port)
{
	auto* sender = new (std::nothrow) NBroadcastStream (NBroadcastStream::kSender);
	if (!sender)
		return;
	sender->open (port);
	String text (keyword);
	messenger.appendIdentification (text);
	text.makeWide ();
	text.makeNarrow (65001);
	if (const char8* bytes = text.text8 ())
		sender->writeRaw (bytes, static_cast<int64> (std::strlen (bytes)) + 1);
	sender->release ();
}

} // namespace

void NMessenger::sendHelloDatagram (uint16 helloPort)
{
	// The hello announces the message port, so it waits until that is known;
	// the message receiver holds the lock until then.
	while (getPort () == 0)
		continue;
	sendDiscoveryDatagram (*this, kHelloKeyword, helloPort);
}

void NMessenger::sendByeDatagram (uint16 byePort)
{
	sendDiscoveryDatagram (*this, kByeKeyword, byePort);
}

void NMessenger::parseDatagram (const char8* bytes, int32 count, const char8* senderAddress, uint16 /*senderPort*/)
{
	if (!bytes || count <= 0)
		return;
	// The text ends at its zero byte.
	std::string text (bytes, static_cast<size_t> (count));
	text = text.substr (0, text.find ('\0'));
	const char* space = " \t\n\r\f\v";
	size_t first = text.find_first_not_of (space);
	if (first == std::string::npos)
		return;
	text = text.substr (first, text.find_last_not_of (space) - first + 1);

	const char8* id = nullptr;
	if (text.compare (0, std::strlen (kHelloKeyword), kHelloKeyword) == 0)
	{
		id = "kNetAvailableMessage";
		text.erase (0, std::strlen (kHelloKeyword));
	}
	else if (text.compare (0, std::strlen (kByeKeyword), kByeKeyword) == 0)
	{
		id = "kNetByeByeMessage";
		text.erase (0, std::strlen (kByeKeyword));
	}
	else
		return;

	// Every single space separates: two spaces make an empty field.
	std::vector<std::string> fields;
	for (size_t start = 0;;)
	{
		size_t end = text.find (' ', start);
		fields.push_back (text.substr (start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	if (fields.size () < 4)
		return;
	std::string name = fields[0];
	std::string version = fields[1];
	for (std::string* field : {&name, &version})
		for (char& c : *field)
			if (c == '_')
				c = ' ';
	const std::string& host = fields[3];

	std::string own = narrowText (getCachedHostName ());
	if (!own.empty () && sameTextIgnoringCase (own, host))
		return;

	int32 peerPort = 0;
	const std::string& portText = fields[2];
	auto parsed = std::from_chars (portText.data (), portText.data () + portText.size (), peerPort);
	if (parsed.ec != std::errc () || parsed.ptr != portText.data () + portText.size () || peerPort <= 0)
		return;
	auto port16 = static_cast<int64> (static_cast<uint16> (peerPort));

	auto makeMessage = [&] () {
		auto* message = new (std::nothrow) FMessage (id);
		if (message)
		{
			message->getInterface ()->setString8 ("kNetProgramName", name.c_str ());
			message->getInterface ()->setString8 ("kNetProgramVersion", version.c_str ());
			message->setInt64 ("kMsgRemotePort", port16);
		}
		return message;
	};

	std::string chosen;
	if (fields.size () > 4)
		chosen = fields[4];
	else
	{
		String found;
		if (resolveHostAddress (host.c_str (), found))
			chosen = narrowText (found);
		if (chosen.empty () && senderAddress)
			chosen = senderAddress;
	}

	FMessage* main = makeMessage ();
	if (!main)
		return;
	main->getInterface ()->setString8 ("Sender", host.c_str ());
	std::vector<FMessage*> further;
	for (size_t i = 4; i < fields.size (); i++)
		if (fields[i] != chosen)
			if (FMessage* message = makeMessage ())
			{
				message->getInterface ()->setString8 ("kMsgRemoteIPAddr", fields[i].c_str ());
				further.push_back (message);
			}
	main->getInterface ()->setString8 ("kMsgRemoteIPAddr", chosen.c_str ());

	if (!gMessenger)
	{
		main->release ();
		for (FMessage* message : further)
			message->release ();
		return;
	}
	gMessenger->postToGroup (channel, main);
	for (FMessage* message : further)
		gMessenger->postToGroup (channel, message);
}

const CmClassAllowList& NMessenger::getMessageClasses ()
{
	return messageClasses;
}

NMessenger* NMessenger::getMessenger ()
{
	return processMessenger.load ();
}

bool NMessenger::isResolvingHostNames ()
{
	return resolvingHostNames.load ();
}

void NMessenger::setResolvingHostNames (bool state)
{
	resolvingHostNames = state;
}
