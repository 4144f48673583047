// The baseline of the upload pair under Wine, where there is no curl command
// line: what `curl -q --cacert CA -f URL --next -F ... URL` does natively,
// written against the libcurl the Windows program is built with. The token
// check, then the multipart POST of the program's parts in its order, both
// on one handle and so one connection; the answers are discarded.
//
//   uploadclient <cacert.pem> <https://host:port> <token> <file> <title>
//
// Exits 0 when both requests succeeded.

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace {

size_t discard (char*, size_t size, size_t count, void*)
{
	return size * count;
}

void addText (curl_mime* form, const char* name, const std::string& value)
{
	curl_mimepart* part = curl_mime_addpart (form);
	curl_mime_name (part, name);
	curl_mime_data (part, value.c_str (), CURL_ZERO_TERMINATED);
}

} // namespace

int main (int argc, char** argv)
{
	if (argc != 6)
	{
		std::fprintf (stderr, "usage: uploadclient <cacert.pem> <https://host:port> <token> <file> <title>\n");
		return 2;
	}
	const std::string base = argv[2];
	const std::string token = argv[3];
	if (curl_global_init (CURL_GLOBAL_DEFAULT) != CURLE_OK)
		return 1;
	CURL* curl = curl_easy_init ();
	if (!curl)
		return 1;
	curl_easy_setopt (curl, CURLOPT_CAINFO, argv[1]);
	curl_easy_setopt (curl, CURLOPT_FAILONERROR, 1L);
	curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, discard);
	const std::string me = base + "/me?oauth_token=" + token;
	curl_easy_setopt (curl, CURLOPT_URL, me.c_str ());
	CURLcode result = curl_easy_perform (curl);
	if (result == CURLE_OK)
	{
		curl_mime* form = curl_mime_init (curl);
		curl_mimepart* file = curl_mime_addpart (form);
		curl_mime_name (file, "track[asset_data]");
		curl_mime_filedata (file, argv[4]);
		addText (form, "oauth_token", token);
		addText (form, "track[title]", argv[5]);
		addText (form, "track[license]", "all-rights-reserved");
		addText (form, "track[sharing]", "private");
		addText (form, "track[commentable]", "true");
		addText (form, "track[streamable]", "true");
		addText (form, "track[downloadable]", "false");
		const std::string tracks = base + "/tracks";
		curl_easy_setopt (curl, CURLOPT_URL, tracks.c_str ());
		curl_easy_setopt (curl, CURLOPT_MIMEPOST, form);
		result = curl_easy_perform (curl);
		curl_mime_free (form);
	}
	if (result != CURLE_OK)
		std::fprintf (stderr, "uploadclient: %s\n", curl_easy_strerror (result));
	curl_easy_cleanup (curl);
	curl_global_cleanup ();
	return result == CURLE_OK ? 0 : 1;
}
