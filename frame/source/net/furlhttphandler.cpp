/*
 * Fetches a URL with an HTTP/1.0 GET, directly or through a proxy, and over TLS for "https". open
 * makes attempts in a loop, each on a new stream: connect, sendRequest, readReply. Their
 * HeaderResult ends the loop or asks for another attempt, which picks up what the last one
 * changed: the URL after a redirect, the two authorization flags, the user and password. The
 * "https" handler supplies a secure stream and extends connect by the proxy tunnel and the TLS
 * start. Logins are entered in handleMessage while the thread in open waits for an event.
 */
#include "net/furlhttphandler.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "gui/dialogs/ucommondialog.h"
#include "gui/utranslator.h"
#include "net/base64.h"
#include "net/furl.h"
#include "net/furlsecurestream.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <new>
#include <vector>

namespace {

FTranslatedString authenticationTitle ("Authentication needed");

const char8* const kAuthenticateMessage = "authenticate WWW";
const char8* const kAgentLine = "User-Agent: Zelmorith HTTP URL Handler";
// The certificates the "https" handler trusts, beside the program.
const char16* const kTrustedCertificatesFile = u"cacert.pem";
constexpr int64 kMaxTrustedCertificatesSize = 4 * 1024 * 1024;

FUrlHandler* makeHttpHandler (FUrl* url)
{
	return new (std::nothrow) FUrlHttpHandler (url);
}

FUrlHandler* makeHttpsHandler (FUrl* url)
{
	return new (std::nothrow) FUrlHttpsHandler (url);
}

bool registerHttpHandler ()
{
	registerProtocol (u"http", 80, &makeHttpHandler);
	return true;
}

bool registerHttpsHandler ()
{
	registerProtocol (u"https", 443, &makeHttpsHandler);
	return true;
}

OneTimeProcedure httpHandlerStartup (true, &registerHttpHandler, "FUrlHttpHandler", 50);
OneTimeProcedure httpsHandlerStartup (true, &registerHttpsHandler, "FUrlHttpsHandler", 50);

// Base64 of "name:password"; false when it cannot be encoded (an empty or
// non-ASCII text).
bool basicCredentials (const ConstString& name, const ConstString& password, String& out)
{
	String plain (name);
	plain.makeWide ();
	plain.append (u":");
	plain.append (password);
	// Base64 works on 8-bit text, so the joined text is narrowed first. "a:b" becomes "YTpi". On
	// failure the output text is left alone.
	plain.makeNarrow ();
	if (!base64Encode (plain))
		return false;
	out = plain;
	return true;
}

bool startsWith (const String& line, const char8* name, CompareMode mode)
{
	ConstString prefix (name);
	// The length test keeps the comparison from running past the end of a short line.
	return line.length () >= prefix.length () && line.compareAt (0, prefix, prefix.length (), mode) == 0;
}

// The header value from a fixed character on begins with "Basic".
bool offersBasic (const String& line, uint32 valueStart)
{
	// The callers pass the length of the header name with its colon plus one space: 17 + 1 = 18
	// for "WWW-Authenticate:" and 19 + 1 = 20 for "Proxy-Authenticate:".
	return line.compareAt (valueStart, ConstString ("Basic"), 5, kCaseInsensitive) == 0;
}

bool isHexDigit (char16 c)
{
	return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The stored file part, percent-encoded for the request line; escapes it
// already holds are kept, so a stored %20 is not sent as %2520.
String encodeRequestPath (const String& file)
{
	String source (file);
	source.makeWide ();
	String out;
	String piece;
	// Characters are gathered and encoded in runs, not one by one, so that both halves of a
	// surrogate pair reach urlEncode together.
	auto flush = [&] {
		if (!piece.isEmpty ())
		{
			urlEncode (piece);
			out.append (piece);
			piece.assign (u"");
		}
	};
	int32 length = source.length ();
	for (int32 i = 0; i < length; i++)
	{
		char16 c = source.charAt16 (i);
		// Only a "%" with two hexadecimal digits passes as an escape. "a b%20c%" becomes
		// "a%20b%20c%25": the run "a b" is encoded, %20 is copied, and the last "%" is an ordinary
		// character.
		if (c == u'%' && i + 2 < length && isHexDigit (source.charAt16 (i + 1)) && isHexDigit (source.charAt16 (i + 2)))
		{
			flush ();
			out.append (source.text16 () + i, 3);
			i += 2;
		}
		else
			piece.append (c);
	}
	flush ();
	return out;
}

bool sameOrigin (const FUrl& a, const FUrl& b)
{
	// Ports are compared as numbers. Since parse fills in the default, an "http" host without a
	// port equals the same host with port 80.
	return a.getProtocol ().compare (b.getProtocol (), kCaseInsensitive) == 0 &&
	       a.getHost ().compare (b.getHost (), kCaseInsensitive) == 0 && a.getPort () == b.getPort ();
}

String narrowText (const ConstString& text)
{
	String out (text);
	out.makeNarrow ();
	return out;
}

// The content of the trusted certificates file; empty when there is none.
std::vector<uint8> readTrustedCertificates ()
{
	std::vector<uint8> data;
	String folderText;
	getApplicationFolder ().getFullPath (folderText);
	if (folderText.isEmpty () || !nativeFileSystem)
		return data;
	FNPath path (kTrustedCertificatesFile, getApplicationFolder (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return data;
	uint8 chunk[16384];
	for (;;)
	{
		int64 got = stream->readRaw (chunk, sizeof (chunk));
		if (got <= 0)
			break;
		// Checked before the data is added. Exactly 4 MiB, or 256 full chunks, still passes; one
		// byte more empties the result, so a file that is too large counts as none instead of
		// being used in part.
		if (static_cast<int64> (data.size ()) + got > kMaxTrustedCertificatesSize)
		{
			data.clear ();
			break;
		}
		data.insert (data.end (), chunk, chunk + got);
	}
	nativeFileSystem->closeStream (stream);
	return data;
}

} // namespace

//------------------------------------------------------------------------------
// FUrlHttpHandler

struct FUrlHttpHandler::ProxySettings
{
	bool use = false;
	String host;
	uint16 port = 0;
	String user;
	String password;

	// From the group "HttpHandlerDefaults" when it exists; it is never made here.
	void read ()
	{
		FDefaultPool* pool = FDefaultPool::instance ();
		FDefaults* group = pool ? pool->getDefaults ("HttpHandlerDefaults", 0, false) : nullptr;
		// Without the group the initial values stand, and use = false means a direct connection.
		if (!group)
			return;
		use = group->getInt ("Use Proxy") != 0;
		host.assign (group->getString ("Proxy Host"));
		port = static_cast<uint16> (group->getInt ("Proxy Port"));
		group->getInt ("Use Proxy Authentication");  // has no effect on the request
		user.assign (group->getString ("Proxy User"));
		password.assign (group->getString ("Proxy Passwd"));
	}
};

MetaClass FUrlHttpHandler::metaClass ("FUrlHttpHandler", nullptr, nullptr, &FUrlHandler::metaClass);

// Both flags start at 0, so no credentials are sent before a 401 or 407 reply has asked for them.
// The event may be null if it could not be made; askForCredentials then refuses.
FUrlHttpHandler::FUrlHttpHandler (FUrl* url)
: FUrlHandler (url),
  sendProxyAuthorization (0),
  sendAuthorization (0),
  credentialsAccepted (false),
  credentialsEvent (CreateEventW (nullptr, FALSE, FALSE, nullptr))
{}

// A copy shares the stream, so it holds a reference of its own; it waits on
// an event of its own.
FUrlHttpHandler::FUrlHttpHandler (const FUrlHttpHandler& other)
: FUrlHandler (other),
  replyHeader (other.replyHeader),
  sendProxyAuthorization (other.sendProxyAuthorization),
  sendAuthorization (other.sendAuthorization),
  user (other.user),
  password (other.password),
  credentialsAccepted (other.credentialsAccepted),
  credentialsEvent (CreateEventW (nullptr, FALSE, FALSE, nullptr))
{
	contentLength = other.contentLength;
	if (stream)
		stream->addRef ();
}

FUrlHttpHandler::~FUrlHttpHandler ()
{
	// A login request may still be queued for this handler; it must not be delivered once the
	// object is gone.
	if (gMessenger)
		gMessenger->removePosted (this);
	// The last reference closes the connection; a copy may still share it.
	if (stream)
		stream->release ();
	if (credentialsEvent)
		CloseHandle (credentialsEvent);
}

FUrlHttpHandler* FUrlHttpHandler::clone ()
{
	return new (std::nothrow) FUrlHttpHandler (*this);
}

int32 FUrlHttpHandler::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage (kAuthenticateMessage))
		return 0;
	credentialsAccepted = false;
	// The dialog writes into copies, so a cancelled login leaves the stored user and password as
	// they were.
	String enteredUser (user);
	String enteredPassword (password);
	enteredUser.makeWide ();
	enteredPassword.makeWide ();
	bool accepted = UCommonDialog::askLogin (authenticationTitle.get (), u"", enteredUser.text16 (),
	                                         enteredPassword.text16 (), enteredUser, enteredPassword);
	if (accepted)
	{
		user = enteredUser;
		password = enteredPassword;
	}
	// The answer has to be stored before the event is set, because the waiting thread reads it as
	// soon as it wakes.
	credentialsAccepted = accepted;
	if (credentialsEvent)
		SetEvent (credentialsEvent);
	return 1;
}

FUrlStream* FUrlHttpHandler::newStream ()
{
	return new (std::nothrow) FUrlStream (true);
}

void FUrlHttpHandler::dropStream ()
{
	if (!stream)
		return;
	// Unlike the destructor, this closes the connection outright, even if a copy shares the
	// stream, and then gives up this handler's reference.
	FStream* old = stream;
	stream = nullptr;
	static_cast<FUrlStream*> (old)->close ();
	old->release ();
}

bool FUrlHttpHandler::open ()
{
	// A handler that is already open keeps its connection; no second request is sent.
	if (stream)
		return true;
	if (!url)
		return false;

	// Counted over all attempts of one open. Each retry raises one of the two counters, and their
	// limits are what ends the loop when a server keeps redirecting or refusing.
	int32 redirects = 0;
	int32 authenticationRequests = 0;
	for (;;)
	{
		// Each attempt starts afresh, so after a redirect the header and length are those of the
		// last reply only. The proxy settings are read again as well.
		replyHeader.assign ("");
		contentLength = 0;
		ProxySettings proxy;
		proxy.read ();

		FUrlStream* urlStream = newStream ();
		if (!urlStream)
			return false;
		urlStream->setUrl (url);
		// Set before connecting, because connect, sendRequest and readReply all work on the
		// member.
		stream = urlStream;

		HeaderResult result = connect (proxy, authenticationRequests);
		if (result == kHeaderDone)
		{
			// A tunnelled connection reaches the server itself.
			bool tunnel = static_cast<FUrlStream*> (stream)->isKindOf ("FUrlSecureStream", true);
			result = sendRequest (proxy, tunnel) ? readReply (redirects, authenticationRequests) : kHeaderFailed;
		}

		// The stream stays open behind the header, so the caller's next read gets the start of the
		// content.
		if (result == kHeaderDone)
			return true;
		// A failed open leaves nothing behind: the next one asks anew.
		dropStream ();
		if (result == kHeaderFailed)
			return false;
	}
}

FUrlHttpHandler::HeaderResult FUrlHttpHandler::proxyChallenge (const String& line, int32& authenticationRequests)
{
	// Called for the header lines of a 407 reply. kHeaderDone here means that this line is no
	// usable challenge and reading goes on.
	if (!startsWith (line, "Proxy-Authenticate:", kCaseSensitive) || !offersBasic (line, 20))
		return kHeaderDone;
	if (++authenticationRequests > kMaxAuthenticationRequests)
		return kHeaderFailed;
	sendProxyAuthorization = 1;
	return kHeaderRetry;
}

FUrlHttpHandler::HeaderResult FUrlHttpHandler::connect (const ProxySettings& proxy, int32& /*authenticationRequests*/)
{
	auto* urlStream = static_cast<FUrlStream*> (stream);
	// With a proxy, the connection goes to the proxy's host and port, and the URL's own host only
	// appears in the request.
	String host = narrowText (proxy.use ? proxy.host : url->getHost ());
	uint16 port = proxy.use ? proxy.port : url->getPort ();
	if (host.isEmpty ())
		return kHeaderFailed;
	return urlStream->open (host.text8 (), port, 6) ? kHeaderDone : kHeaderFailed;
}

bool FUrlHttpHandler::sendRequest (const ProxySettings& proxy, bool tunnel)
{
	String request;
	request.append (u"GET ");
	if (proxy.use && !tunnel)
	{
		String full;
		url->getFullPath (full);
		request.append (full);
	}
	else
	{
		request.append (u"/");
		request.append (encodeRequestPath (url->getFile ()));
	}
	// A reply to an HTTP/1.0 request may not use chunked transfer coding, which nothing here would
	// decode.
	request.append (u" HTTP/1.0\r\n");
	request.append (u"Host: ");
	request.append (url->getHost ());
	request.append (u"\r\n");

	String encoded;
	// Proxy credentials go to the proxy only, never into a tunnel.
	if (sendProxyAuthorization == 1 && proxy.use && !tunnel && basicCredentials (proxy.user, proxy.password, encoded))
	{
		request.append (u"Proxy-Authorization: Basic ");
		request.append (encoded);
		request.append (u"\r\n");
	}
	// If the credentials cannot be encoded, the request goes out without this line. A server that
	// answers 401 again then leads to another login, up to the limit.
	if (sendAuthorization == 1 && basicCredentials (user, password, encoded))
	{
		request.append (u"Authorization: Basic ");
		request.append (encoded);
		request.append (u"\r\n");
	}
	request.append (kAgentLine);
	// The first line end closes the agent line, the second makes the empty line that ends the
	// header.
	request.append (u"\r\n\r\n");
	// Narrowed before it is measured, so that the length is the number of bytes to write.
	request.makeNarrow ();

	int64 size = request.length ();
	return stream->writeRaw (request.text8 (), size) == size;
}

FUrlHttpHandler::HeaderResult FUrlHttpHandler::readReply (int32& redirects, int32& authenticationRequests)
{
	auto* urlStream = static_cast<FUrlStream*> (stream);
	int32 status = 0;
	bool first = true;
	String line;
	for (;;)
	{
		int32 length = urlStream->readLine (line);
		// A line without end within the stream's limit is no header: taken for
		// the end of the connection, it would leave the stream inside the header.
		if (length < 0 && urlStream->wasLineTooLong ())
			return kHeaderFailed;
		if (length < 0)
			// The connection ended inside the header.
			return replyHeader.isEmpty () ? kHeaderFailed : kHeaderDone;
		// An error status is judged only at the empty line. The lines of a 401 or 407 reply have
		// to be read first, as one of them may hold the challenge that leads to a retry.
		if (length == 0)
			return status >= 400 && status <= 599 ? kHeaderFailed : kHeaderDone;
		// Tested before the line is added; the 1 is for the line feed.
		if (replyHeader.length () + length + 1 > kMaxReplyHeader)
			return kHeaderFailed;

		line.makeWide ();
		replyHeader.append (line);
		replyHeader.append (u"\n");

		if (first)
		{
			first = false;
			// In "HTTP/1.0 200 OK" the first space is at 8, so the number is read from 9 on.
			int32 space = line.findNext (0, u' ');
			int32 number = 0;
			if (space >= 0 && line.parseInt32 (number, space + 1))
				status = number;
			continue;
		}

		if (startsWith (line, "Content-Length:", kCaseInsensitive))
		{
			int64 number = 0;
			// 16 is a position, not a number base: the 15 characters of "Content-Length:" and one
			// space. A value that is no number gives 0.
			contentLength = line.parseInt64 (number, 16) ? number : 0;
		}
		else if (startsWith (line, "Location:", kCaseInsensitive) &&
		         (status == 301 || status == 302 || status == 307))
		{
			if (++redirects > kMaxRedirects)
				return kHeaderFailed;
			String target;
			// 9 is the length of "Location:"; trimming removes whatever spaces follow it.
			line.extract (target, 9);
			target.trim ();
			target.makeWide ();

			// Checked on a copy first, so that a refused target leaves the URL as it was.
			FUrl next (url->getProtocol (), url->getHost (), url->getPort (), url->getFile (), url->getUser (),
			           url->getPassword ());
			next.parse (target.text16 ());
			// newStream and connect suit one protocol only, so a redirect from "http" to "https",
			// or the other way round, ends the attempt.
			if (next.getProtocol ().compare (ConstString (getOwnProtocol ()), kCaseInsensitive) != 0)
				return kHeaderFailed;
			// This has to come before the URL is changed below, while it still names the server
			// that sent the redirect.
			if (!sameOrigin (*url, next))
			{
				// Credentials belong to the server that asked for them.
				sendAuthorization = 0;
				user.assign (u"");
				password.assign (u"");
			}
			// The URL object itself moves on to the target, so after open its owner sees the
			// address that was finally read.
			url->parse (target.text16 ());
			return kHeaderRetry;
		}
		else if (status == 407)
		{
			HeaderResult challenge = proxyChallenge (line, authenticationRequests);
			if (challenge != kHeaderDone)
				return challenge;
		}
		else if (status == 401 && startsWith (line, "WWW-Authenticate:", kCaseInsensitive) &&
		         offersBasic (line, 18))
		{
			if (++authenticationRequests > kMaxAuthenticationRequests)
				return kHeaderFailed;
			sendAuthorization = 1;
			// The user may take long to answer, and the next attempt needs a new connection in any
			// case. urlStream must not be used from here on, since its reference has been given
			// up.
			dropStream ();
			return askForCredentials () ? kHeaderRetry : kHeaderFailed;
		}
	}
}

bool FUrlHttpHandler::askForCredentials ()
{
	// Without a messenger or an event no answer could arrive, and the wait below has no time
	// limit. For the same reason open must not run on the thread that delivers the messages: it
	// would wait for itself.
	if (!gMessenger || !credentialsEvent)
		return false;
	auto* message = new (std::nothrow) FMessage (kAuthenticateMessage);
	if (!message)
		return false;
	// Cleared before posting. The dialog may be answered at any time after the post, and clearing
	// the flag later could wipe out that answer.
	credentialsAccepted = false;
	gMessenger->post (this, message);
	// An automatic-reset event keeps a signal given before the wait begins.
	WaitForSingleObject (credentialsEvent, INFINITE);
	return credentialsAccepted;
}

bool FUrlHttpHandler::close ()
{
	if (!stream)
		return false;
	FStream* old = stream;
	stream = nullptr;
	// The reference is released whatever the stream reports, so the handler is closed in either
	// case and only the result tells of a failure.
	bool result = static_cast<FUrlStream*> (old)->close ();
	old->release ();
	return result;
}

void FUrlHttpHandler::abort ()
{
	if (stream)
		static_cast<FUrlStream*> (stream)->abort ();
}

int64 FUrlHttpHandler::getContentLength ()
{
	return contentLength;
}

//------------------------------------------------------------------------------
// FUrlHttpsHandler

MetaClass FUrlHttpsHandler::metaClass ("FUrlHttpsHandler", nullptr, nullptr, &FUrlHttpHandler::metaClass);

FUrlHttpsHandler::FUrlHttpsHandler (FUrl* url) : FUrlHttpHandler (url) {}

FUrlHttpsHandler::FUrlHttpsHandler (const FUrlHttpsHandler& other) : FUrlHttpHandler (other) {}

FUrlHttpsHandler* FUrlHttpsHandler::clone ()
{
	return new (std::nothrow) FUrlHttpsHandler (*this);
}

FUrlStream* FUrlHttpsHandler::newStream ()
{
	// connect and sendConnect cast the stream on the strength of this type, and open recognises a
	// tunnelled connection by it.
	return new (std::nothrow) FUrlSecureStream;
}

FUrlHttpHandler::HeaderResult FUrlHttpsHandler::connect (const ProxySettings& proxy, int32& authenticationRequests)
{
	HeaderResult result = FUrlHttpHandler::connect (proxy, authenticationRequests);
	// The CONNECT request travels in the clear, before TLS starts; the proxy has to read it to
	// open the way to the server.
	if (result == kHeaderDone && proxy.use)
		result = sendConnect (proxy, authenticationRequests);
	if (result != kHeaderDone)
		return result;

	std::vector<uint8> trusted = readTrustedCertificates ();
	// Without any trusted certificates the attempt ends here, before TLS is started or a request
	// is sent.
	if (trusted.empty ())
		return kHeaderFailed;
	// The URL's host, not the proxy's: TLS is spoken with the server at the far end of the tunnel.
	String host = narrowText (url->getHost ());
	bool secure = static_cast<FUrlSecureStream*> (stream)->startTls (host.text8 (), trusted.data (),
	                                                                  static_cast<int64> (trusted.size ()));
	return secure ? kHeaderDone : kHeaderFailed;
}

FUrlHttpHandler::HeaderResult FUrlHttpsHandler::sendConnect (const ProxySettings& proxy,
                                                              int32& authenticationRequests)
{
	// The proxy needs host and port together, so the port is written even when it is the default,
	// as in "h:443".
	String authority (url->getHost ());
	authority.makeWide ();
	String port;
	port.printf (u":%d", static_cast<int32> (url->getPort ()));
	authority.append (port);

	String request (u"CONNECT ");
	request.append (authority);
	request.append (u" HTTP/1.0\r\nHost: ");
	request.append (authority);
	request.append (u"\r\n");
	String encoded;
	// This is the place for the proxy's credentials in a tunnelled connection; sendRequest leaves
	// them out there.
	if (sendProxyAuthorization == 1 && basicCredentials (proxy.user, proxy.password, encoded))
	{
		request.append (u"Proxy-Authorization: Basic ");
		request.append (encoded);
		request.append (u"\r\n");
	}
	request.append (kAgentLine);
	request.append (u"\r\n\r\n");
	request.makeNarrow ();
	int64 size = request.length ();
	if (stream->writeRaw (request.text8 (), size) != size)
		return kHeaderFailed;

	// The proxy's own reply; the server's comes through the tunnel.
	auto* urlStream = static_cast<FUrlStream*> (stream);
	int32 status = 0;
	bool first = true;
	// Keeps the first verdict on a challenge line. Later lines are then no longer examined, so one
	// reply raises the request counter at most once.
	HeaderResult challenge = kHeaderDone;
	String line;
	// Reads up to the empty line even after a challenge was found. After a 200 reply the next
	// bytes belong to TLS, so no header line may be left in the stream.
	for (;;)
	{
		int32 length = urlStream->readLine (line);
		if (length < 0)
			return kHeaderFailed;
		if (length == 0)
			break;
		line.makeWide ();
		if (first)
		{
			first = false;
			int32 space = line.findNext (0, u' ');
			// A status line without a readable number counts as 0 and is refused below.
			if (space < 0 || !line.parseInt32 (status, space + 1))
				status = 0;
		}
		else if (status == 407 && challenge == kHeaderDone)
			challenge = proxyChallenge (line, authenticationRequests);
	}
	if (status == 200)
		return kHeaderDone;
	// The retry makes open connect anew, now with the flag for proxy credentials set. A 407
	// without a usable challenge, and any other status, ends the attempt.
	return status == 407 && challenge == kHeaderRetry ? kHeaderRetry : kHeaderFailed;
}
