#pragma once
// What one libcurl transfer hands to its callbacks: the upload of one track
// (request set) or the token check (no request). The reply is collected whole
// and read once the transfer has ended, so a reply that arrives in several
// blocks is one document.

#include "base/fsecret.h"
#include "base/fstring.h"

#include <curl/curl.h>

#include <string>
#include <vector>

class FNPath;
class FStream;
class PTrackloftApplication;
class UploadRequest;
class UploadThread;
class ZlmrApplication;

struct TransferContext
{
	PTrackloftApplication* application = nullptr;
	UploadRequest* request = nullptr;  // null for the token check
	FString status;                    // empty, or "error"
	std::string reply;                 // the reply's bytes as received
	bool replyTooLong = false;         // the reply passed kReplyLimit: the transfer was aborted
	int64 postedPercent = -1;          // the upload's percent last posted; -1 before the first
	int64 progressPostedAt = 0;        // when it was posted (ms of the steady clock)
	// The silence limit of an upload: when its byte counts last moved (ms of
	// the steady clock, 0 before the first call), and whether the limit ended it.
	int64 lastActivity = 0;
	double lastSent = 0;
	double lastReceived = 0;
	bool silent = false;
	// Of those ends, the one for a body that went slower than the minimum pace.
	bool tooSlow = false;
	// When the whole body had gone out or the reply's first byte came,
	// whichever was first (ms of the steady clock, 0 before): from then the
	// reply has the reply limit as a whole, so a server that trickles it
	// byte by byte, also one that answers before it has taken the body, does
	// not hold the track for ever.
	int64 replyClockFrom = 0;
	// While the body goes out it must keep a minimum pace: the start of the current
	// window (ms, 0 before the first byte went) and the bytes sent by then.
	int64 paceWindowStart = 0;
	double paceWindowSent = 0;
	// The moment (ms of the steady clock; 0: none set) up to which an Abort
	// confirmed once the whole body had gone still reads the service's answer.
	int64 answerLookUntil = 0;
	// What the track was taken with: the host's token (Base64 form) and the
	// request's "GuiMode". A login that arrives meanwhile changes neither.
	String accessToken;
	bool guiMode = false;
	// Requests libcurl began for the track: a second one is a resend.
	int32 requestsBegun = 0;
	bool resendRefused = false;
	// Whether the transfers go through a proxy, and how the last one did
	// (ProxyPassage), for the message of a failure.
	bool throughProxy = false;
	int32 proxyPassage = 0;
	// The service refused the token the track went with: the track did not
	// fail, it waits for a login with the tracks after it.
	bool tokenRefused = false;
};

// The service refused the token a request went with (revoked, expired, never
// given): the one rule for the uploads, the token check and the retry.
bool refusesToken (long httpStatus);

// The service's replies are a few KB; a reply that goes on past this is
// no answer of it, and collecting it would only eat the memory.
constexpr size_t kReplyLimit = 1024 * 1024;

// Appends a reply block to the collected reply; false (nothing taken) when
// the reply would pass kReplyLimit.
bool collectReplyBlock (std::string& reply, const char* data, size_t length);

// The TLS sessions that the token check and the uploads share: an upload on
// a connection of its own resumes the token check's session instead of a
// full handshake. Null before the network is initialised or when libcurl has
// no room for it, and then every handle starts its own session. Any thread.
CURLSH* sharedSessions ();
// Ends the sharing once no easy handle uses it any more.
void releaseSharedSessions ();

// The token check's handle, kept with its connection for the upload that
// follows, as a command line sends both requests on one connection. Take
// answers the kept handle, reset, or a new one (null when libcurl has no
// room); park keeps a handle for the next take and ends the one kept before.
// Any thread; a handle serves one thread at a time.
CURL* takeTransferHandle ();
void parkTransferHandle (CURL* handle);
// Ends the kept handle, if any (before the network is cleaned up).
void releaseParkedHandle ();

// libcurl's pre-request callback of the uploads: a track goes out once. When
// a reused connection closes without a reply, libcurl would send the request
// again unasked, and the service may have taken the first; the resend is
// refused and the transfer ends as a broken one (CURLE_GOT_NOTHING, see
// takeRefusedResend).
int onRequestBegins (void* context, char* primaryAddress, char* localAddress, int primaryPort, int localPort);
// After an upload's transfer: the result to report for it, the refused
// resend as CURLE_GOT_NOTHING.
CURLcode takeRefusedResend (TransferContext& context, CURLcode result);

// libcurl's write callback: keeps the block and takes all of it; past
// kReplyLimit it takes nothing, which aborts the transfer.
size_t onResponseData (char* data, size_t size, size_t count, void* context);

// After an upload's transfer: a reply that passed kReplyLimit fails the
// track with the communication error; true when it did.
bool failOverlongReply (TransferContext& context);

// The connect limit of ServiceHosts; with whole, also the limit of the
// whole transfer (the token check, on the GUI thread). An upload's silence
// limit is kept by its progress callback, which leaves out the time the
// user takes to answer the cancel question.
CURLcode setTimeLimits (CURL* handle, bool whole);

// After an upload's transfer: one that passed its connect or silence limit
// fails the track with the communication error, one whose body went too
// slowly with the text that says so; true when it did.
bool failTimedOutTransfer (TransferContext& context, CURLcode result);

// Reads the collected reply as one XML document after the transfer. A
// refused token (refusesToken) fails nothing and tells nothing of the
// track: it marks the context tokenRefused, for the end of the run. An
// "error" or "errors" reply adds its texts (warnings with a request, notes
// without) and fails the transfer; a "track" reply with its id opens the
// first uploaded track's edit page. A reply with an HTTP status of 400 or
// more fails the transfer whatever its body says; any other reply is not the
// service's: it fails the transfer, ends the run as a cancel does and leaves
// the end message that the service cannot be reached. The reply is emptied.
void handleReply (TransferContext& context, long httpStatus);

// The token check's reply as a PTrackloftApplication::TokenCheck: refused for
// a 4xx status other than 408 and 429 and for an "error" or "errors" reply
// (whose texts are added to errors), valid for a "user" reply of a 2xx
// status, unknown otherwise.
int32 readTokenReply (const char* data, int32 size, long httpStatus, std::vector<String>& errors);

// 0 for success and for the cancel (CURLE_ABORTED_BY_CALLBACK); any other
// result is reported as internal error 1000 + result and answers -1.
int32 checkCurlResult (int32 result, TransferContext* context);
// PTrackloftApplication::reportCurlError, whose message also says that the
// connection went without the auto-config script when one was missed.
void reportTransferError (PTrackloftApplication* application, int32 result, UploadRequest* request, int32 passage);
// A missed auto-config script is said on the standard error only: the
// connection goes on without it, as the browsers' do.
void tellProxyScriptMissed ();

// The clock of the transfers' limits: ms of the steady clock. Any thread.
int64 steadyMilliseconds ();

// The pace an upload's body must keep: at least this many bytes a second
// over each window of ServiceHosts::getPaceWindow.
constexpr int64 kMinimumBodyPace = 1024;

// The least time between two "upload progress" posts of one transfer (ms).
constexpr int64 kProgressInterval = 100;
// How long an Abort confirmed after a track's whole body went looks for the
// service's answer that may be on its way (ms).
constexpr int64 kAnswerLook = 500;

// libcurl's progress callback for the uploads: posts "upload progress" when the
// percent has changed (libcurl calls it for every block it sends, and about
// once a second while nothing moves), at most once per kProgressInterval but
// always the transfer's first percent and its 100 %; asks whether a cancel is meant, and
// answers non-zero to abort the transfer: for the cancel, when nothing was
// sent or received for the silence limit, when the body went slower than
// kMinimumBodyPace over a window (which marks it tooSlow as well), or when
// the reply took longer than the reply limit (these three mark the context
// silent).
int onUploadProgress (void* context, double downloadTotal, double downloadNow, double uploadTotal, double uploadNow);

// Adds one part to the form; a part libcurl refuses is left out with two
// warnings (the value of "oauth_token" never shows in them).
void addFormField (struct curl_httppost** first, struct curl_httppost** last, const char8* name, int32 valueOption,
                   const char8* value, TransferContext* context);

// The number text of the form: six decimals, trailing zeros cut down to one
// digit after the point ("120.0", "98.5").
void formatFormNumber (double value, String& text);
// The tag list of the form: each keyword quoted, followed by a blank; one
// that holds a double quote unquoted.
void formatTagList (const class CmContainer& keywords, String& text);

// A file of a track's form, opened by the program through the native file
// system (the system's wide file calls), so the file checked is the file
// sent and no name is narrowed on its way to libcurl. Closed by close or
// by the next open; the holder closes it after the form is freed.
struct FilePartData
{
	// Why the part could not go out as declared.
	enum Fault
	{
		kWhole = 0,     // no fault (so far)
		kChanged,       // the file ended before its size taken at open, went on past it, or was
		                // written or replaced since it was opened
		kNotReadable    // a read failed
	};
	// What open found.
	enum Opened
	{
		kOpened = 0,
		kNotOpened,     // it does not exist or cannot be read
		kNotRegular     // a pipe or a device: never opened for reading
	};

	FStream* stream = nullptr;
	int64 size = 0;  // taken at open: the part's declared length
	int64 sent = 0;  // handed to libcurl so far
	int32 fault = kWhole;
	// The run whose reads are watched and which may be stopping; not retained.
	UploadThread* thread = nullptr;
	// What the file was when it was opened: which file (its volume and
	// index), its last write (FILETIME ticks), and the native path that led
	// to it.
	uint64 volume = 0;
	uint64 index = 0;
	uint64 lastWrite = 0;
	int64 changed = 0;  // its change time when known, else 0
	std::u16string nativePath;

	// Looks at the file without reading it, then opens it; both are watched
	// as the reads are, since either may wait (a share that stalled).
	// Nothing stays open but for kOpened.
	int32 open (FNPath& path);
	void close ();
};

struct FormFiles
{
	FilePartData audio;    // opened by the caller before the form is built
	FilePartData artwork;  // opened by buildUploadForm when the track has artwork
	// The decoded token of the form's token part: libcurl sends it from here
	// and keeps no copy of its own, so it stays until the form is freed.
	String token;
	void close ()
	{
		audio.close ();
		artwork.close ();
		wipeText (token);
	}
};

// libcurl's read callback of the uploads (CURLOPT_READFUNCTION): the next
// bytes of a file part, data being its FilePartData; never more than the
// part's declared size. A read that fails, a file that ends before that
// size or goes on past it aborts the transfer and leaves the part's fault;
// so does a file that, after its last read, is no longer the file opened,
// unchanged (written in place, or another file under its name): its last
// bytes are not handed over, so the service never gets a whole body. A
// stop of the run that came meanwhile aborts it too.
size_t onFilePartData (char* buffer, size_t size, size_t count, void* data);

// After an upload's transfer: a file part with a fault fails the track with
// its warnings; true when one did.
bool failBrokenFilePart (TransferContext& context, FormFiles& files);

// The multipart form of one track, part after part; the audio file goes from
// its open stream. Texts and file names go out in UTF-8. The context's token
// is decoded into files.token, which the form points to.
void buildUploadForm (TransferContext& context, FormFiles& files, struct curl_httppost** first,
                      struct curl_httppost** last);
