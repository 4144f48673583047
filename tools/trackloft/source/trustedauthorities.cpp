#include "trustedauthorities.h"

#include "base/fstream.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <string>

namespace {

const char16* const kCertificatesFile = u"cacert.pem";
// Far above any real bundle; a file past it is no bundle to keep in memory.
constexpr size_t kBundleLimit = 16 * 1024 * 1024;

std::string readBundle ()
{
	std::string bundle;
	if (!nativeFileSystem)
		return bundle;
	FNPath path (kCertificatesFile, getApplicationFolder (), FPath::kFile);
	FStream* stream = nativeFileSystem->openStream (&path, kOpenRead | kOpenShareRead, nullptr);
	if (!stream)
		return bundle;
	char chunk[16384];
	for (int64 got; (got = stream->readRaw (chunk, sizeof (chunk))) > 0;)
	{
		if (bundle.size () + static_cast<size_t> (got) > kBundleLimit)
		{
			bundle.clear ();
			break;
		}
		bundle.append (chunk, static_cast<size_t> (got));
	}
	nativeFileSystem->closeStream (stream);
	return bundle;
}

} // namespace

CURLcode setTrustedAuthorities (CURL* handle)
{
	std::string bundle = readBundle ();
	// libcurl would otherwise add its built-in bundle and folder.
	CURLcode result = curl_easy_setopt (handle, CURLOPT_CAINFO, static_cast<char*> (nullptr));
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_CAPATH, static_cast<char*> (nullptr));
#ifdef _WIN32
	// Also the system's store: behind a firewall that inspects TLS, its own
	// authority is there, put in by the network's administrator.
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_SSL_OPTIONS, static_cast<long> (CURLSSLOPT_NATIVE_CA));
#endif
	if (result != CURLE_OK)
		return result;
	// What libcurl says of a bundle file it cannot load.
	if (bundle.empty ())
		return CURLE_SSL_CACERT_BADFILE;
	curl_blob blob {bundle.data (), bundle.size (), CURL_BLOB_COPY};
	return curl_easy_setopt (handle, CURLOPT_CAINFO_BLOB, &blob);
}
