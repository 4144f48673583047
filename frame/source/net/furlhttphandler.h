#pragma once
// The handlers of "http" and "https" URLs: a small HTTP/1.0 client (one GET
// per open) with proxy settings from the group "HttpHandlerDefaults", Basic
// authentication asked of the user through the process messenger, and
// redirects. "https" runs the same client inside TLS.

#include "base/fstring.h"
#include "net/furlhandler.h"

class FUrlStream;

// open blocks the calling thread on the network. When a server asks for
// credentials, the dialog runs on the thread that delivers the messenger's
// messages while open waits for its answer, so open must not run on that
// thread when a 401 reply can come.
class FUrlHttpHandler: public FUrlHandler
{
public:
	DECLARE_CMCLASS (FUrlHttpHandler, FUrlHandler)

	// Redirects and repeated authentication requests followed by one open.
	static constexpr int32 kMaxRedirects = 5;
	static constexpr int32 kMaxAuthenticationRequests = 3;
	// A reply header longer than this, in characters, fails the open.
	static constexpr int32 kMaxReplyHeader = 256 * 1024;

	explicit FUrlHttpHandler (FUrl* url);
	FUrlHttpHandler (const FUrlHttpHandler& other);
	~FUrlHttpHandler () override;

	FUrlHttpHandler* clone () override;

	// "authenticate WWW": asks the user for name and password, then wakes the
	// waiting open; 1. Any other message: 0.
	int32 handleMessage (FMessage* message) override;

	// True at once when open. Otherwise sends the request and reads the reply
	// header, leaving the stream at the first byte of the body. On failure no
	// stream stays behind, so the next open makes a new request.
	bool open () override;
	bool close () override;
	// Closes the socket, so that a blocked read returns.
	void abort () override;
	// The reply's Content-Length, 0 without one.
	int64 getContentLength () override;

	// The header lines of the last reply, each followed by LF.
	const String& getReplyHeader () const { return replyHeader; }

protected:
	struct ProxySettings;
	enum HeaderResult
	{
		kHeaderDone,     // the stream stands at the body
		kHeaderFailed,
		kHeaderRetry     // ask again (redirect or credentials)
	};

	// The protocol this handler follows redirects to.
	virtual const char16* getOwnProtocol () const { return u"http"; }
	virtual FUrlStream* newStream ();
	// Connects the attached stream to the server (directly or through the
	// proxy) and makes it ready for the request; kHeaderRetry when a proxy
	// asked for credentials first.
	virtual HeaderResult connect (const ProxySettings& proxy, int32& authenticationRequests);
	// With tunnel, the request goes to the server itself (not as a proxy
	// request) and carries no proxy credentials.
	bool sendRequest (const ProxySettings& proxy, bool tunnel);
	HeaderResult readReply (int32& redirects, int32& authenticationRequests);
	// After a proxy's 407 reply line: Basic credentials from now on.
	HeaderResult proxyChallenge (const String& line, int32& authenticationRequests);
	bool askForCredentials ();
	void dropStream ();

	String replyHeader;
	int32 sendProxyAuthorization;
	int32 sendAuthorization;
	String user;
	String password;
	bool credentialsAccepted;
	void* credentialsEvent;
};

// The same client inside TLS: the server's certificate must lead to the
// certificates of "cacert.pem" in the program folder and name the URL's host;
// through a proxy the connection is tunnelled with CONNECT. Redirects are
// followed only to "https".
class FUrlHttpsHandler: public FUrlHttpHandler
{
public:
	DECLARE_CMCLASS (FUrlHttpsHandler, FUrlHttpHandler)

	explicit FUrlHttpsHandler (FUrl* url);
	FUrlHttpsHandler (const FUrlHttpsHandler& other);

	FUrlHttpsHandler* clone () override;

protected:
	const char16* getOwnProtocol () const override { return u"https"; }
	FUrlStream* newStream () override;
	HeaderResult connect (const ProxySettings& proxy, int32& authenticationRequests) override;
	HeaderResult sendConnect (const ProxySettings& proxy, int32& authenticationRequests);
};
