#pragma once
// FUrlSecureStream: the socket stream of the "https" handler, which carries
// the request and the reply inside TLS (OpenSSL) once startTls succeeded.

#include "net/furlhandler.h"

struct ssl_st;

// Before startTls the stream is a plain FUrlStream (the proxy's CONNECT
// exchange runs in the clear); after a successful startTls every read and
// write goes through TLS, and a failed one leaves the stream unusable, so
// nothing is ever sent unencrypted to the server itself.
class FUrlSecureStream: public FUrlStream
{
public:
	DECLARE_CMCLASS (FUrlSecureStream, FUrlStream)

	FUrlSecureStream ();
	// A copy starts without a connection, like every socket stream.
	FUrlSecureStream (const FUrlSecureStream& other);
	~FUrlSecureStream () override;

	FUrlSecureStream* clone () override;

	// Handshakes over the connected socket. The server's chain must lead to
	// one of the certificates in trustedPem (PEM text; nothing else is
	// trusted) and be made out to hostName (a name or a dotted address).
	// False when the socket is not connected, no certificate could be read,
	// or the handshake or a check failed; the stream is then closed.
	bool startTls (const char8* hostName, const void* trustedPem, int64 pemSize);
	bool isSecure () const { return ssl != nullptr && secure; }

	// FStreamer: through TLS once started; nothing moves after a failed start.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;

	// Ends TLS (close notify) and closes the socket.
	bool close () override;

protected:
	void freeTls ();

	ssl_st* ssl;
	bool secure;
	bool failed;
};
