/*
 * Runs a connected socket stream's reads and writes through OpenSSL. startTls builds a context
 * from the caller's PEM certificates, ties the expected host to the connection, and handshakes
 * through a custom BIO whose callbacks call the stream's own NSocket. From then on readRaw and
 * writeRaw choose their path by two members: with ssl set they use TLS, with ssl null they use the
 * plain base stream, or refuse once failed is set. The socket must be connected before startTls,
 * and close sends its TLS goodbye before the socket goes.
 */
#include "net/furlsecurestream.h"

#include "base/fclassregistry.h"
#include "net/nsocket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// OpenSSL talks to the framework's socket through this BIO, so TLS runs over
// whatever NSocket is (the platform's socket on Windows, the stand-in here).
int socketWrite (BIO* bio, const char* data, int length)
{
	auto* socket = static_cast<NSocket*> (BIO_get_data (bio));
	BIO_clear_retry_flags (bio);
	if (!socket || socket->isClosed ())
		return -1;
	int32 n = socket->send (data, length);
	// A send of 0 bytes becomes -1 too. With the retry flags cleared, OpenSSL takes that as a
	// final error and does not try again.
	return n > 0 ? n : -1;
}

int socketRead (BIO* bio, char* data, int length)
{
	auto* socket = static_cast<NSocket*> (BIO_get_data (bio));
	BIO_clear_retry_flags (bio);
	if (!socket || socket->isClosed ())
		return -1;
	int32 n = socket->receive (data, length);
	return n >= 0 ? n : -1;
}

// The handshake flushes its BIO and fails unless the flush reports success, so that command must
// return 1 although nothing is buffered here.
long socketControl (BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/)
{
	return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* socketMethod ()
{
	static BIO_METHOD* method = [] {
		BIO_METHOD* m = BIO_meth_new (BIO_get_new_index () | BIO_TYPE_SOURCE_SINK, "NSocket");
		if (m)
		{
			// No create or destroy callback is set: startTls marks the BIO initialised by hand,
			// and freeing the BIO leaves the socket to the stream.
			BIO_meth_set_write (m, &socketWrite);
			BIO_meth_set_read (m, &socketRead);
			BIO_meth_set_ctrl (m, &socketControl);
		}
		return m;
	}();
	return method;
}

// Every certificate of the PEM text; false when none could be read.
bool addTrustedCertificates (SSL_CTX* context, const void* pem, int64 size)
{
	if (!pem || size <= 0 || size > INT_MAX)
		return false;
	BIO* source = BIO_new_mem_buf (pem, static_cast<int> (size));
	if (!source)
		return false;
	X509_STORE* store = SSL_CTX_get_cert_store (context);
	int count = 0;
	// Reading stops at the first block that fails to parse; certificates added before it still
	// count.
	while (X509* certificate = PEM_read_bio_X509 (source, nullptr, nullptr, nullptr))
	{
		if (X509_STORE_add_cert (store, certificate) == 1)
			count++;
		// The store holds its own reference, so this one is released whether or not the add
		// succeeded.
		X509_free (certificate);
	}
	BIO_free (source);
	ERR_clear_error ();  // the end of the text reads as an error
	return count > 0;
}

bool isDottedAddress (const char8* host)
{
	int dots = 0;
	for (const char8* c = host; *c; c++)
	{
		if (*c == '.')
			dots++;
		else if (*c < '0' || *c > '9')
			return false;
	}
	return dots == 3;
}

} // namespace

MetaClass FUrlSecureStream::metaClass ("FUrlSecureStream", &createFObject<FUrlSecureStream>, nullptr,
                                       &FUrlStream::metaClass);

FUrlSecureStream::FUrlSecureStream () : FUrlStream (true), ssl (nullptr), secure (false), failed (false) {}

FUrlSecureStream::FUrlSecureStream (const FUrlSecureStream& other)
: FUrlStream (other), ssl (nullptr), secure (false), failed (false)
{}

FUrlSecureStream::~FUrlSecureStream ()
{
	freeTls ();
}

FUrlSecureStream* FUrlSecureStream::clone ()
{
	return new (std::nothrow) FUrlSecureStream (*this);
}

void FUrlSecureStream::freeTls ()
{
	if (ssl)
		SSL_free (ssl);  // frees the BIO too
	ssl = nullptr;
	secure = false;
}

bool FUrlSecureStream::startTls (const char8* hostName, const void* trustedPem, int64 pemSize)
{
	freeTls ();
	failed = true;  // until the handshake and the checks have passed
	if (!socket || !connected || !hostName || !*hostName)
	{
		NStream::close ();
		return false;
	}

	SSL_CTX* context = SSL_CTX_new (TLS_client_method ());
	bool ok = context != nullptr;
	if (ok)
	{
		SSL_CTX_set_min_proto_version (context, TLS1_2_VERSION);
		SSL_CTX_set_verify (context, SSL_VERIFY_PEER, nullptr);
		SSL_CTX_set_options (context, SSL_OP_IGNORE_UNEXPECTED_EOF);
		ok = addTrustedCertificates (context, trustedPem, pemSize);
	}
	if (ok)
	{
		ssl = SSL_new (context);
		ok = ssl != nullptr;
	}
	if (context)
		SSL_CTX_free (context);  // the connection keeps its own reference

	if (ok)
	{
		// A pattern such as "w*.example.com" no longer matches, while "*.example.com" still does.
		SSL_set_hostflags (ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
		// An address is compared with the certificate's IP entries. Only a name is also sent as
		// server name indication, which does not allow addresses.
		if (isDottedAddress (hostName))
			ok = X509_VERIFY_PARAM_set1_ip_asc (SSL_get0_param (ssl), hostName) == 1;
		else
			ok = SSL_set1_host (ssl, hostName) == 1 && SSL_set_tlsext_host_name (ssl, hostName) == 1;
	}
	if (ok)
	{
		BIO* bio = BIO_new (socketMethod ());
		ok = bio != nullptr;
		if (ok)
		{
			BIO_set_data (bio, socket);
			BIO_set_init (bio, 1);
			// Passing the same BIO for both directions hands over a single reference, so SSL_free
			// releases it once.
			SSL_set_bio (ssl, bio, bio);
		}
	}
	if (ok)
		ok = SSL_connect (ssl) == 1;
	if (ok)
	{
		X509* peer = SSL_get1_peer_certificate (ssl);
		ok = peer != nullptr && SSL_get_verify_result (ssl) == X509_V_OK;
		if (peer)
			X509_free (peer);
	}
	ERR_clear_error ();
	if (!ok)
	{
		freeTls ();
		NStream::close ();
		return false;
	}
	secure = true;
	failed = false;
	return true;
}

int64 FUrlSecureStream::readRaw (void* buffer, int64 size)
{
	if (!ssl)
		return failed ? 0 : FUrlStream::readRaw (buffer, size);
	if (!buffer || size <= 0 || isAborted ())
		return 0;
	auto* bytes = static_cast<uint8*> (buffer);
	int64 got = 0;
	// One SSL_read yields at most one TLS record of 16384 bytes, so 40000 bytes take at least
	// three rounds. A result shorter than size means the peer ended, an error occurred or the
	// stream was aborted.
	while (got < size && !isAborted ())
	{
		int chunk = static_cast<int> (std::min<int64> (size - got, INT_MAX));
		int n = SSL_read (ssl, bytes + got, chunk);
		if (n <= 0)
			break;
		got += n;
	}
	ERR_clear_error ();
	bytesReceived += got;
	// The monitor receives the decrypted bytes.
	if (monitor && got > 0)
		monitor->writeRaw (buffer, got);
	return got;
}

int64 FUrlSecureStream::writeRaw (const void* buffer, int64 size)
{
	if (!ssl)
		return failed ? -1 : FUrlStream::writeRaw (buffer, size);
	if (!buffer || size <= 0 || isAborted ())
		return size == 0 ? 0 : -1;
	auto* bytes = static_cast<const uint8*> (buffer);
	int64 sent = 0;
	while (sent < size)
	{
		int chunk = static_cast<int> (std::min<int64> (size - sent, INT_MAX));
		int n = SSL_write (ssl, bytes + sent, chunk);
		if (n <= 0)
			break;
		sent += n;
	}
	ERR_clear_error ();
	if (monitor && sent > 0)
		monitor->writeRaw (buffer, sent);
	// After an error part way, the count already sent is returned, so callers must compare it with
	// size; -1 means nothing was sent.
	return sent > 0 ? sent : -1;
}

bool FUrlSecureStream::close ()
{
	// The close notify travels through the socket, so it has to precede FUrlStream::close. It is
	// sent once, without waiting for the peer's own.
	if (ssl && secure && !isAborted () && socket && !socket->isClosed ())
		SSL_shutdown (ssl);
	freeTls ();
	ERR_clear_error ();
	return FUrlStream::close ();
}
