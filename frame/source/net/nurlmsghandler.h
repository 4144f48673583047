#pragma once
// NUrlMsgHandler: the handler of the messenger's own protocol "zlnp" (default
// port 6991), through which a message goes to a peer over one TCP connection.

#include "net/furlhandler.h"

// Made only by the protocol registry's factory. Its one stream exists for the
// handler's whole life, open or not; one reference held.
class NUrlMsgHandler: public FUrlHandler
{
public:
	DECLARE_CMCLASS (NUrlMsgHandler, FUrlHandler)

	explicit NUrlMsgHandler (FUrl* url);
	// A clone makes a stream of its own.
	NUrlMsgHandler (const NUrlMsgHandler& other);
	~NUrlMsgHandler () override;

	NUrlMsgHandler* clone () override;

	// A URL without a port gets 6991. Connects to the URL's host and port.
	bool open () override;
	bool close () override;
	FStream* getStream () override;
};
