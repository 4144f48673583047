// Reads arbitrary bytes as what the service and the browser send the upload
// tool: the token check's reply, an upload's reply (with an HTTP status
// taken from the first two bytes) and a login redirect or logout address.
// The program's files go to a private folder, and no browser is opened.

#include "ptrackloftapplication.h"
#include "transfercontext.h"
#include "uploadrequest.h"

#include "base/fstring.h"
#include "storage/fnpath.h"

#include "winposix/testing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static PTrackloftApplication* app = [] {
		char pattern[] = "/tmp/trackloft-loginfuzz-XXXXXX";
		if (char* folder = mkdtemp (pattern))
			winposix::testing::setSpecialFolderRoot (folder);
		// Only replies in GuiMode, so a track reply opens no edit page.
		PTrackloftApplication::editPageOpenAllowed = false;
		return new PTrackloftApplication;
	}();
	static UploadRequest* request = new UploadRequest;
	if (size < 2)
		return 0;
	long status = (data[0] | data[1] << 8) % 600;
	const char* body = reinterpret_cast<const char*> (data + 2);
	size_t length = size - 2;

	std::vector<String> errors;
	readTokenReply (body, static_cast<int32> (length), status, errors);

	for (UploadRequest* sent : {request, static_cast<UploadRequest*> (nullptr)})
	{
		TransferContext context;
		context.application = app;
		context.request = sent;
		context.guiMode = true;
		context.reply.assign (body, length);
		handleReply (context, status);
	}

	std::string bytes (body, length);
	String address (bytes.c_str ());
	FNPath path (address.text16 (), FPath::kFile);
	app->handleRedirectUrl (&path);

	// What the calls left behind, so that every run starts the same.
	FGuard guard (app->messageLock);
	app->endText.assign (u"");
	app->errorMessages.removeAll ();
	app->noteMessages.removeAll ();
	app->finishPending = false;
	app->loggedInThisRun = false;
	return 0;
}
