// Reads arbitrary bytes as an upload request file: the document, its defaults
// and every track, with the notes and error codes that bad values raise.

#include "ptrackloftapplication.h"
#include "uploadrequest.h"

#include "collect/cmarray.h"
#include "storage/fnpath.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One file for all runs; its Windows text is Z: followed by the host path.
const std::string& requestFile ()
{
	static std::string path = [] {
		char pattern[] = "/tmp/trackloft-requestfuzz-XXXXXX";
		int fd = mkstemp (pattern);
		if (fd >= 0)
			close (fd);
		return std::string (pattern);
	}();
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static PTrackloftApplication* app = new PTrackloftApplication;
	const std::string& host = requestFile ();
	if (FILE* out = std::fopen (host.c_str (), "wb"))
	{
		std::fwrite (data, 1, size, out);
		std::fclose (out);
	}
	std::u16string text = u"Z:";
	for (char c : host)
		text += c == '/' ? u'\\' : static_cast<char16_t> (c);
	FNPath path (text.c_str (), FPath::kFile);

	CmArray requests;
	requests.ownership = 2;
	UploadRequest* defaults = nullptr;
	app->readRequestFile (&path, nullptr, requests, &defaults);
	if (defaults)
		defaults->release ();
	requests.removeAll ();
	FGuard guard (app->messageLock);
	app->noteMessages.removeAll ();
	return 0;
}
