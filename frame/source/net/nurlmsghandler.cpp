/*
 * Registers a factory for "zlnp" URLs at start-up and carries their messages over a stream. The
 * constructors make the stream, open connects it over TCP to the URL's host and port, getStream
 * lends it out, and the destructor releases it. A caller can therefore get the stream before open
 * has connected it.
 */
#include "net/nurlmsghandler.h"

#include "base/fclassregistry.h"
#include "base/fonetime.h"
#include "net/furl.h"
#include "net/nmessenger.h"

#include <new>

namespace {

FUrlHandler* makeMessageHandler (FUrl* url)
{
	return new (std::nothrow) NUrlMsgHandler (url);
}

bool registerMessageProtocol ()
{
	registerProtocol (u"zlnp", NMessenger::kMessagePort, &makeMessageHandler);
	return true;
}

OneTimeProcedure messageHandlerStartup (true, &registerMessageProtocol, "NUrlMsgHandler", 50);

constexpr int32 kTcp = 6;

} // namespace

// No creation function: handlers are made by the protocol registry only.
MetaClass NUrlMsgHandler::metaClass ("NUrlMsgHandler", nullptr, nullptr, &FUrlHandler::metaClass);

NUrlMsgHandler::NUrlMsgHandler (FUrl* url) : FUrlHandler (url)
{
	// Null when memory runs out; open and close then answer false.
	stream = new (std::nothrow) NStream (true);
}

NUrlMsgHandler::NUrlMsgHandler (const NUrlMsgHandler& other) : FUrlHandler (other)
{
	stream = new (std::nothrow) NStream (true);
}

NUrlMsgHandler::~NUrlMsgHandler ()
{
	if (stream)
		stream->release ();
}

NUrlMsgHandler* NUrlMsgHandler::clone ()
{
	return new (std::nothrow) NUrlMsgHandler (*this);
}

bool NUrlMsgHandler::open ()
{
	if (!url || !stream)
		return false;
	// The registry's entry for "zlnp" holds the default port.
	if (url->getPort () == 0 && url->setDefaultPort ())
		url->updatePath ();
	// Narrowed in a local copy, which leaves the URL's own host text unchanged.
	String host (url->getHost ());
	host.makeNarrow ();
	return static_cast<NStream*> (stream)->open (host.text8 (), url->getPort (), kTcp);
}

bool NUrlMsgHandler::close ()
{
	return stream && static_cast<NStream*> (stream)->close ();
}

FStream* NUrlMsgHandler::getStream ()
{
	return stream;
}
