#pragma once
// What the messenger tests share: a recording message target, a loop that
// works off the process messenger's queue, free ports, a loopback peer that
// reads message connections, and raw datagrams and connections.

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fthread.h"
#include "collect/cmobject.h"
#include "collect/cmstring.h"
#include "collect/fpointerarchive.h"
#include "net/nmessenger.h"
#include "nettest.h"

#include <winsock2.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace messengertest {

// Keeps a copy of every message it handles, in order.
class Recorder: public CmObject
{
public:
	~Recorder () override
	{
		if (gMessenger)
			gMessenger->removePosted (this);
		for (FMessage* message : messages)
			message->release ();
	}

	int32 handleMessage (FMessage* message) override
	{
		std::lock_guard<std::mutex> guard (lock);
		messages.push_back (static_cast<FMessage*> (message->clone ()));
		return 1;
	}

	size_t count ()
	{
		std::lock_guard<std::mutex> guard (lock);
		return messages.size ();
	}

	FMessage* at (size_t index)
	{
		std::lock_guard<std::mutex> guard (lock);
		return index < messages.size () ? messages[index] : nullptr;
	}

private:
	std::mutex lock;
	std::vector<FMessage*> messages;
};

inline std::string text (FMessage* message, const char8* name)
{
	const char8* value = message ? message->getInterface ()->getString8 (name) : nullptr;
	return value ? value : "";
}

// Works off the process messenger's queue, as the GUI thread's idle pass does,
// until the condition holds; false when it did not within the patience.
inline bool pumpUntil (const std::function<bool ()>& condition, int patienceMs = 10000)
{
	auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (patienceMs);
	for (;;)
	{
		if (gMessenger)
			gMessenger->deliver ();
		if (condition ())
			return true;
		if (std::chrono::steady_clock::now () > end)
			return false;
		FThread::sleep (5);
	}
}

// A port nothing uses now, as the system hands them out.
inline uint16 freePort (int type)
{
	NSocket probe;
	uint32 address = 0;
	uint16 port = 0;
	if (probe.create (AF_INET, type, 0) == kSocketOk && probe.bind (0) == kSocketOk)
		probe.getLocalAddress (address, port);
	return port;
}

// One datagram with its zero byte to 127.0.0.1.
inline bool sendDatagram (uint16 port, const std::string& text)
{
	NUDPStream* stream = new NUDPStream (false);
	bool sent = stream->open ("127.0.0.1", port, 0)
	            && stream->writeRaw (text.c_str (), static_cast<int64> (text.size ()) + 1)
	                   == static_cast<int64> (text.size ()) + 1;
	stream->release ();
	return sent;
}

// The broadcast receiver opens its port only after its hello: sends the bye
// of a made-up host to the port until the listener (of the messenger) hears
// it. False when it did not within the patience.
inline bool waitUntilHeard (Recorder* listener, uint16 port, int patienceMs = 10000)
{
	auto heard = [&] {
		for (size_t i = 0; i < listener->count (); i++)
			if (listener->at (i)->isMessage ("kNetByeByeMessage"))
				return true;
		return false;
	};
	for (int waited = 0; waited < patienceMs; waited += 50)
		if (sendDatagram (port, "bye byeProbe 0 1 PROBE.TEST 127.0.0.99") && pumpUntil (heard, 50))
			return true;
	return false;
}

// Writes a message connection as a peer's send does: target name, reserved
// value, message.
inline bool writeConnection (uint16 port, const char8* target, int32 reserved, FMessage* message)
{
	NStream* stream = new NStream (false);
	bool written = stream->open ("127.0.0.1", port, 6);
	if (written)
	{
		FPointerArchive archive (stream, true);
		written = CmString::writeStringToStreamer (String (target), archive) && stream->writeInt32 (reserved)
		          && message->writeToStream (archive);
	}
	stream->close ();
	stream->release ();
	return written;
}

// A message connection read as the messenger's receiver reads it.
struct ReadConnection
{
	String target;
	int32 reserved = -1;
	FMessage* message = nullptr;

	~ReadConnection ()
	{
		if (message)
			message->release ();
	}

	bool readFrom (NStream* stream)
	{
		FPointerArchive archive (stream, false);
		archive.setAllowList (&NMessenger::getMessageClasses ());
		if (!CmString::readStringFromStreamer (target, archive) || !stream->readInt32 (reserved))
			return false;
		message = new FMessage;
		return message->readFromStream (archive);
	}

	std::string targetText ()
	{
		String copy (target);
		copy.makeNarrow ();
		return copy.text8 ();
	}
};

} // namespace messengertest
