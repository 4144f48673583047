#pragma once
// PTrackloftApplication: the upload tool's one application object. It holds the
// state of one run: the host table, the request queue with the done and failed
// lists, the progress dialog, the pending end message and the collected texts.

#include "loginsession.h"
#include "requestclaim.h"
#include "runrequestfiles.h"
#include "pendingtokencheck.h"
#include "uploadrecord.h"

#include "base/fstring.h"
#include "base/fthread.h"
#include "collect/cmarray.h"
#include "gui/app/uapp.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FMessage;
namespace LoginCache {
struct Memo;
}
class FNPath;
class CmDictionary;
class FUrl;
class GHTMLBrowser;
class CmDictionary;
class FPath;
struct FTranslatedString;
class IProgressDialog;
class UploadRequest;
class UploadThread;
class ZlmrApplication;
struct TokenCheckJob;

class PTrackloftApplication: public UApplication
{
public:
	DECLARE_FCLASS (PTrackloftApplication, UApplication)

	PTrackloftApplication ();
	~PTrackloftApplication () override;

	// The two bytes the upload thread and the GUI thread share without a lock
	// stay bytes (the progress dialog holds a pointer to cancelRequested), but
	// are read and written atomically. Clearing alertShowing wakes an upload
	// thread that waits for the answer to a question.
	bool isAlertShowing () const;
	void setAlertShowing (bool showing);
	bool isCancelRequested () const;
	void setCancelRequested (bool requested);
	// The upload thread waits here until alertShowing is false.
	void waitWhileAlertShowing ();

	// ---- Application ----
	// "Idle" is the watchdog and the place where an end message is shown and
	// a finished run is closed down; the upload thread's three messages go to
	// their handlers; everything else to the base.
	int32 handleMessage (FMessage* message) override;
	// A member-wise copy; the pointers are shared without references, so a
	// copy is only for looking at (the program never makes one).
	CmObject* clone () override;
	// Listens for "Idle" and starts collecting the texts shown at the end.
	void startupComplete () override;
	// The tool has no main window.
	virtual bool openMainWindow () { return false; }
	// Nor a menu bar.
	UMenuBar* createMenuBar () override { return nullptr; }
	// The program's argument: a request file or a login redirect address.
	bool openDocument (FNPath* path, int32 flags) override;
	// Closes the progress dialog, deletes the request file when allowed,
	// shows the collected texts and asks the controller to quit. GUI thread.
	void finishUploads ();
	// Deletes the request file when every track of it went (the upload
	// record says so, and it is still what was read), then drops its URL;
	// the earlier files likewise. Not deletable: every file stays.
	void deleteRequestFile (bool deletable = true);
	// Deletes a request file taken before when asked and it is still what
	// was read (what the path names now has the bytes read) while its claim
	// holds it; then gives the claim back.
	void dropRequestFile (FPath* path, const RequestIdentity& read, bool deletable);
	// Appends the text to errorMessages (not the base's log); null adds
	// nothing. Either thread.
	void addWarning (const char16* text);
	// Keeps the first end message of the process; later ones and null are
	// dropped. Either thread. Unless told it is no fault (every track had
	// gone before, another instance uploads the request), the run is one
	// that did not send everything asked (its exit status).
	void setEndText (const char16* text, bool fault = true);
	// Shows an alert on the GUI thread: 1..3 the button, 0 closed otherwise.
	// A test may replace it to watch the alerts without a dialog.
	using AlertFunction = int32 (*) (const char16* message, int32 kind, const char16* button1,
	                                 const char16* button2, const char16* button3);
	static void setAlertFunction (AlertFunction function);
	static int32 showAlert (const char16* message, int32 kind, const char16* button1,
	                        const char16* button2 = nullptr, const char16* button3 = nullptr);
	// Whether nobody can see the program's windows (no display, no desktop
	// anyone looks at, no test that answers them). Then each alert's text
	// goes to the standard error (tellUnseen) and the alert is closed, which
	// starts nothing more; a question so closed keeps the request file of
	// the tracks not sent. Any thread.
	static bool nobodySeesAlerts ();
	static void tellUnseen (const char16* text);
	// The base's list of the collected texts in one alert, or each text on
	// the standard error when nobody sees alerts. Hides the base's, for the
	// calls of this class.
	bool showWarnings (const FNPath* document);
	// Closes the progress dialog when there is one; it stays for release.
	void closeProgress ();
	void releaseProgress ();
	// ---- End of application ----

	// ---- Host table and token cache ----
	// The host of the display name (the request's "ProductFamily") or of the
	// key (the host part of a redirect address), compared exactly; null when
	// there is none.
	ZlmrApplication* findHostByDisplayName (const ConstString& displayName) const;
	ZlmrApplication* findHostByKey (const ConstString& key) const;
	// The host named by the address's host part (between "://" and the next
	// "/", "?" or "#"), compared exactly with the keys; null when none.
	ZlmrApplication* findHostForAddress (const ConstString& address) const;
	static bool getAddressHost (const ConstString& address, String& host);
	// Stores the "access_token" parameter of a login redirect for the host the
	// address names, in memory and in the token file, both in Base64; false
	// when the address names no known host or there is no token.
	bool storeAccessToken (FUrl* url, CmDictionary* parameters);
	// A logout address: clears the stored token of the host it names (the
	// in-memory token stays for this process) and sets finishPending unless
	// a request is in hand, whose run then goes on to its end. An address
	// that names no known host clears nothing.
	void logout (const ConstString& address);
	// The host's stored token goes, from the token file and from this
	// process (the run takes nothing more with it).
	void forgetToken (ZlmrApplication* host);
	// The four hosts, then the tokens of the token file (constructor).
	void buildHostTable ();
	// ---- End of host table and token cache ----

	// ---- Error codes and texts ----
	// The internal errors; each one ends the run through the end message.
	// 10 is not used. libcurl's result n (other than 0 and 42) is 1000 + n.
	enum ErrorCode
	{
		kErrorNoProgressDialog = 1,
		kErrorNoArgument = 2,
		kErrorNoDefaults = 3,
		kErrorTrackDropped = 4,
		kErrorLoginNotRecorded = 5,
		kErrorQueueEmpty = 6,
		kErrorBadDocument = 7,
		kErrorRequestNotOpened = 8,
		kErrorBadRedirect = 9,
		kErrorBadArgument = 11,
		kErrorQueueRefused = 12,
		kErrorTakeFailed = 13,
		kErrorFinishFailed = 14,
		kErrorDefaultsNotCreated = 15,
		kErrorUnknownProductFamily = 16,
		kErrorNetworkInit = 17,
		kErrorNoTokenCheckHandle = 18,
		kErrorRetryWithoutThread = 19,
		kErrorNoUploadHandle = 20,
		kErrorNoSoundCloudPublisher = 21,
		kErrorBadRedirectParameters = 22,
		kErrorCurlBase = 1000
	};
	// Makes "Internal program error.\nError Code: %i" with the code the end
	// message (when none is pending yet), followed by the detail, when given,
	// on a line of its own: what went wrong in terms the user can act on.
	// Either thread.
	void reportError (int32 code, const char16* detail = nullptr);
	// An error held back: its code and the detail line given with it.
	struct HeldError
	{
		int32 code;
		String detail;
		// An end message (code 0) that counts as a track not sent.
		bool fault = true;
	};
	// While a list is set, the errors reportError raises and the end
	// messages setEndText is given (as code 0, the text as detail) on this
	// thread go into it instead of the end message; null ends the
	// collecting. Answers the list set before, to be set again after.
	static std::vector<HeldError>* collectErrors (std::vector<HeldError>* errors);
	// Whether this thread's errors go into a list now.
	static bool isCollectingErrors ();
	// A held error as the end message would have shown it.
	static void describeHeldError (const HeldError& error, String& text);
	// A held error of a request that waited for the login: notes the status
	// it gives the run and says it in words (text gets a line).
	void tellWaitingRequestError (const HeldError& error, String& text);
	// reportError of 1000 + libcurl's result, with the file it could not use
	// where that is known: the certificate authorities for 77, the track's
	// audio file (when a request is given) for 26. passage (a ProxyPassage)
	// tells a proxy's failure from the service's.
	void reportCurlError (int32 result, class UploadRequest* request, int32 passage = 0);
	// The translated text with the full path of a file in place of its "%s".
	static void formatFileText (FTranslatedString& format, const class FPath& file, String& text);
	static void formatFileText (FTranslatedString& format, const ConstString& path, String& text);
	// Why a file cannot be used, with its path: a path of 260 units or more
	// is too long for the system's paths; otherwise it could not be found, or
	// (when it is there) not be read.
	static void describeUnusableFile (const class FPath& file, String& text);
	// The program's exit status, listed in the README: what came of
	// everything this process was asked to upload.
	enum ExitStatus
	{
		kExitAllSent = 0,       // every track asked for went up (or had gone before)
		kExitNotAllSent = 1,    // a track did not go up: refused, failed, cancelled, login refused
		kExitBadArgument = 2,   // the argument or a request file could not be used
		kExitLoginStarted = 3   // the browser login was started: the request waits for its answer
	};
	// Once the run has ended: the worst fault raised (reportError, setEndText),
	// else a login that waits, else tracks left unsent, else all sent.
	int32 getExitStatus ();
	// Raises the exit status to at least the given one. Either thread.
	void noteExitFault (int32 status);
	std::atomic<int32> exitFault {kExitAllSent};
	// ---- End of error codes and texts ----

	// ---- Request file reader ----
	// What readRequestFile did. The error codes it names are raised already.
	enum RequestFileResult
	{
		kRequestFileRead = 0,     // the defaults and the accepted tracks are handed out
		kRequestFileNotOpened,    // error 8
		kRequestFileMalformed,    // no root element, another root, a version below 1.0: error 7
		kRequestFileNoDefaults,   // error 3 (after 15 or 16)
		kRequestFileOtherHost     // the defaults name a host other than runningHost: no track read
	};
	// Reads a whole request file: its defaults, then every "Track" in document
	// order. Each accepted track is added to requests (a sharing list: it takes
	// its own reference); each dropped one raises error 4. A track that the
	// sent note has as gone up from this very file is neither read nor added
	// (the run's request files count them). runningHost is the host of an upload
	// that runs, or null. *defaults gets the defaults request
	// with one reference for the caller for kRequestFileRead and
	// kRequestFileOtherHost, else null. The file is closed on every path.
	// bytes (may be null), when given, are the file's as its claim read
	// them: they are read, not the file again.
	// atLogin: the export is read as it was handed over (the outbox keeps
	// its tracks' audio as it was then).
	int32 readRequestFile (class FPath* path, ZlmrApplication* runningHost, CmArray& requests,
	                       UploadRequest** defaults, const RequestBytes* bytes = nullptr, bool atLogin = false);
	// Opens the file for reading (mode 5), parses and closes it. The head of
	// the document, for the caller to release, when the whole is well formed
	// and its root is an "AudioExportDescription" element of version 1.0 or
	// more: the root with its "Application" and "Configuration" elements (its
	// tracks are built one at a time as readRequestFile reads them, never all
	// at once); else null. opened (may be null) tells
	// whether the file could be opened at all; digest (may be null) gets the
	// SHA-256 of every byte of the file as read, in hexadecimal, for a
	// document (empty when it could not be made).
	class Document* loadRequestDocument (class FPath* path, bool* opened, String* digest = nullptr,
	                                     const RequestBytes* bytes = nullptr);
	// The defaults request (one reference for the caller) made from the
	// root's "Application" and "Configuration", or null (errors 15, 16). Also
	// sets the session's requireLogin and guiMode.
	UploadRequest* readApplication (class Element* root);
	// A clone of the defaults filled from one "Track" (one reference for the
	// caller), or null when the track is dropped (notes, error 21).
	UploadRequest* readTrack (class Element* track, UploadRequest* defaults);
	// Reads the sharing block among the parent's children; false only for a
	// null argument.
	bool readSharing (class Element* parent, UploadRequest* request);
	// Appends a CmString for every child named childName: the value of the
	// attribute, or without attributeName the child's text; empty values are
	// skipped. The list is not cleared first. True.
	bool readTextList (class Element* parent, const char16* childName, CmArray& list,
	                   const char16* attributeName);
	// The notes for a value that was not taken; keptValue may be null.
	void reportRejectedValue (UploadRequest* request, const char16* elementName, const char16* keptValue);
	// Appends a copy of the text to noteMessages under messageLock; null adds
	// nothing. Callable from both threads.
	void addNote (const char16* text);
	// ---- End of request file reader ----

	// ---- Tracks sent before ----
	// The upload thread's step once the service's reply names the track it
	// made: the request counts as sent, and the sent note of its request
	// file says so (when it cannot, the upload record tells it).
	void recordSentTrack (UploadRequest* request, const ConstString& trackId);
	// The lines, for the message of a run that keeps its request files, that
	// name the audio files that cannot be used, with why; then those of the
	// tracks that went up (also in an earlier run) and of those that did
	// not, unless no track of them went, or none is left to send. forRows:
	// for a box that shows its first rows, those that did not go first.
	void describeKeptTracks (String& text, bool forRows = false);
	// A line for each audio file that cannot be used, saying why: the first
	// ones, then how many more; each file once, in time linear in the list.
	void appendUnusableLines (String& text, const std::vector<String>& paths);
	// The first kNamedInMessage of the lines, each on a line of its own,
	// then how many more.
	static void appendFirstLines (String& text, const std::vector<String>& lines);
	// A request whose every track went up before has nothing left to send:
	// the end message names them, and the file goes as a sent one does.
	void tellTracksSentBefore (FPath* requestFile);
	// The notes of the request files this process read and that are gone
	// now (sent whole, or given up) are marked so: they are the first to give
	// way when the outbox is full, and while they stay the same audio handed
	// over again under the same request is not sent again.
	void forgetNotesOfDeletedFiles ();

	// A message or the notes name this many files of a list, then say how
	// many more.
	static constexpr int32 kNamedInMessage = 20;
	// What is the same upload: every track this process read, in hand, sent
	// or unusable, asked by the reader, the queue, the login and the delete.
	UploadRecord uploadRecord;
	// The upload thread has opened the request's audio to send it: the
	// stamp is what its bytes are.
	void noteAudioAsSent (UploadRequest* request, const AudioStamp& stamp);
	// ---- End of tracks sent before ----

	// ---- Upload worker, progress, cancel and retry ----
	// The GUI thread's side of the upload thread's messages "upload progress",
	// "show are you sure" and "upload done": 1 handled, -1 the progress dialog
	// could not be driven.
	int32 handleUploadProgress (FMessage* message);
	int32 handleShowAreYouSure (FMessage* message);
	int32 handleUploadDone (FMessage* message);
	// Ends a run of the upload thread that still goes on and waits for it, so
	// that nothing of it outlives the application object. A run held in a
	// read of its file that does not return cannot be ended: the process
	// ends then, saying why on the debug output.
	void stopUploadThread ();
	// On "Idle": a cancel that a run held in a read of its file has not seen
	// for the stop limit ends the program with the end message that says so.
	void endStalledUpload ();
	// The run could not be started: it is over before it began, and the end
	// message closes the program down.
	void uploadStartFailed ();

	// The upload queue, under queueLock. queueRequest adds a reference of the
	// queue's own; takeNextRequest answers the next request to send (null when
	// the queue is empty or a cancel was asked for) and counts the one before
	// as done; finishRequest counts a request as failed.
	void queueRequest (UploadRequest* request);
	UploadRequest* takeNextRequest ();
	void finishRequest (UploadRequest* request);
	// takeNextRequest for a caller that holds queueLock: ok turns false when a
	// list refused; the caller raises error 13 once the lock is released, so
	// that messageLock is never taken under queueLock.
	UploadRequest* takeNextRequestLocked (bool& ok);
	// The user logged out of the run's token: nothing more goes in this run.
	// Under queueLock.
	bool isRunLoggedOut () const;
	// The service refused the run's token (at "upload done", before all
	// else): the token is forgotten, once.
	void takeTokenRefusal ();
	// The end of that run, when it is not told yet: every track not sent,
	// also one that failed for another reason, waits for the login it
	// offers, or the end message says why none is offered. False when the
	// run's token was not refused.
	bool waitForLoginAfterRefusal ();
	// Starts the upload thread for the host's new requests, or with null for
	// the retry of the failed ones. A run that is still going on takes the
	// new requests itself; one that has ended is followed by a new run.
	void startUpload (ZlmrApplication* host);
	// Whether a run of the upload thread takes requests now (queueLock).
	bool isUploadRunning ();

	// Process-wide: the first uploaded track's edit page has not been opened
	// yet; the user has confirmed a cancel in the current transfer.
	static std::atomic<bool> editPageOpenAllowed;
	static std::atomic<bool> areYouSureAsked;
	// ---- End of upload worker, progress, cancel and retry ----

	// ---- Browser login and opening a request ----
	// The program's argument: a request file or a login redirect address.
	// False when it was refused or not read at all; true, unread, for a
	// request in hand already. The rules it follows, in order, are the
	// functions after it. atLogin: a request that waited for the login,
	// opened for its answer; what goes wrong with it is told by the caller,
	// and it is read as it was handed over.
	bool openFile (FNPath* path, int32 options, bool atLogin = false);
	// The modal window, when there is one, comes to the front.
	void bringProgramForward ();
	// An argument that comes during a question waits for its answer; one
	// that comes once the program closes is told not taken. True for both.
	bool argumentWaits (FNPath* path);
	// What the argument is, looked at without reading anything of it: a
	// request file (or a pipe or device under a request's name, which is
	// refused by its claim), an address or another folder.
	enum ArgumentKind
	{
		kNoArgument,
		kRequestArgument,
		kAddressArgument,
		kFolderArgument
	};
	ArgumentKind lookAtArgument (FNPath* path);
	// An address (a login redirect or a logout) or a folder; the answer
	// for openFile.
	bool openAddress (FNPath* path, ArgumentKind kind);
	// The errors held for an address in one alert; false when none.
	bool tellRefusedAddress (std::vector<HeldError>& held);
	// The end message for a request file its claim did not take.
	void refuseUnclaimed (FNPath* path, int32 claim);
	// A request file that was claimed but did not read as a request; the
	// answer for openFile.
	bool refuseUnread (FNPath* path, int32 result, std::vector<HeldError>& held);
	// The same request handed over again while it is in hand: the end
	// names the file.
	void tellSameRequest (FNPath* path);
	// A file whose tracks are all in hand (the same bytes, the same audio)
	// keeps its claim and is deleted with the request in hand.
	void keepWithRequestInHand (FNPath* path, const RequestIdentity& read);
	// Every request file that waits for the login goes now that its answer
	// came (in the memo's order); false when none could be opened.
	bool openRequestsWaitingForLogin (const LoginCache::Memo& memo);
	// The tracks read go to the queue, or wait for the browser login; true
	// when the request cannot go on (the message says why). atLogin: it
	// waits in the outbox already.
	bool startRequest (FNPath* path, CmArray& requests, ZlmrApplication* host, bool requestInHand, bool atLogin = false);
	// The request read waits in the outbox (a copy of what went is kept for
	// the login); false, and said, when the outbox is full.
	bool enterOutbox (FNPath* path, const RequestIdentity& read);
	// The outbox is there and does not read: the message names it (and the
	// request file that could not go, when there is one), it is set aside
	// so that the next export starts anew, and the run counts as not all sent.
	void tellOutboxUnreadable (FPath* requestFile);
	// Whether the outbox reads (or is not there yet).
	static bool outboxReads ();
	// Before a login page opens: false, and said, when the outbox does not
	// read, and so could keep no export for the login's answer.
	bool outboxKeepsLogin ();
	// The login memo names the request file that waits for the login, known
	// by what it was when read.
	void waitForLogin (FNPath* path, const RequestIdentity& read);
	// A logout stopped the run: the request files of these tracks (queued,
	// under queueLock) wait for the next login, with their audio as it was
	// read; for the answer of the connect page just opened when forPage.
	void waitQueuedForLogin (const CmArray& tracks, bool forPage = false);
	// Chooses the user-interface language once per process: the request's
	// "Language" (from the bytes its claim read) when it is a known one (and
	// remembered), else the one remembered, else the default translation.
	void readLanguage (const RequestBytes* request);
	// The language remembered by an earlier request; false when none is.
	// Any thread.
	static bool readStoredLanguage (String& code);

	// A request argument's reads (its claim and bytes, the program's own
	// files it needs, its audio files' attributes) run off this thread,
	// behind the progress window (struct RequestReads). work runs on a
	// thread of its own while this one keeps the windows live; false when
	// an Abort the user confirmed, or the program's end, came first: the
	// work goes on alone then, with nothing but what it owns.
	bool awaitOffGuiThread (std::function<void ()> work);
	// openFile's claim of a request file, its reads made off this thread;
	// aborted: Abort came first, nothing is claimed.
	int32 readRequestArgument (FNPath* path, RequestIdentity& read, std::shared_ptr<struct RequestReads>& reads,
	                           bool& aborted);
	// The end of a request whose reads an Abort stopped; openFile's answer.
	bool endAbortedRead ();
	// The language was chosen after the reads had the window come: texts
	// are looked up again in it.
	void languageChosenAfterWindow ();
	// Reads under way that this thread waits for; the cancel questions shown.
	int32 readsRunning = 0;
	int32 cancelQuestionsShown = 0;
	// Reads that take longer than this (ms) have the progress window come;
	// it came for them in this process.
	static constexpr int64 kReadWindowDelay = 200;
	bool readWindowShown = false;

	// True when the connect page was sent to the browser, or the login could
	// not go on (then an end message is set); false when the stored token is
	// to be used.
	bool login (ZlmrApplication* host);
	// What login did, for the reader of the request.
	enum LoginStep
	{
		kUseStoredToken,  // the token is good: upload
		kBrowserOpened,   // the connect page is open; the session holds its state
		kLoginFailed      // no browser, or the token check failed: end message set
	};
	LoginStep startLogin (ZlmrApplication* host);
	// The token (Base64 form, never changed) checked against the API.
	bool checkToken (const ConstString& accessToken);
	enum TokenCheck
	{
		kTokenValid,
		kTokenRefused,  // no token, or the API refused it
		kTokenUnknown   // the transfer failed; error 1000 + libcurl's code is set
	};
	TokenCheck checkTokenState (const ConstString& accessToken);
	// The login decision for a token check's answer: the connect page is
	// opened, or the stored token is used, or the login cannot go on.
	LoginStep decideLogin (ZlmrApplication* host, TokenCheck check);

	// The token check goes to the network off the GUI thread: the request
	// waits for its answer ("token checked"), and so does every request handed
	// over meanwhile, in order, with that one answer. True when the request
	// waits; otherwise step is the decision, made without the network.
	bool awaitTokenCheck (FNPath* path, CmArray& requests, ZlmrApplication* host, bool requestInHand,
	                      LoginStep& step);
	// What startRequest does with the login decision for the request read;
	// true when the request cannot go on.
	bool takeLoginStep (LoginStep step, FNPath* path, const RequestIdentity& read, CmArray& requests, ZlmrApplication* host,
	                    bool requestInHand);
	// Starts the check of the host's stored token on its thread for the
	// requests that wait for it; false when it was decided without the
	// network (step says how) or could not start.
	bool beginTokenCheck (ZlmrApplication* host, LoginStep& step);
	// The check was asked in another login session, or of a token that is
	// not the stored one any more.
	bool isStaleCheck (const TokenCheckJob& job) const;
	// The GUI thread's side of the check's messages: its answer, and the
	// phase it waits in ("token check phase", for the progress window).
	int32 handleTokenChecked (FMessage* message);
	int32 handleTokenCheckPhase (FMessage* message);
	// The answer of a check that ran, as checkTokenState answers it. GUI thread.
	TokenCheck takeTokenCheck (TokenCheckJob& job);
	// Ends a check that is still going on and waits for its thread; the
	// requests that waited for it stay unsent.
	void stopTokenCheck ();
	// The check under way and the requests and the run's end that wait for
	// its answer (an answer that comes during reads waits for them).
	PendingTokenCheck tokenCheck;
	// The login session: what a login answer or a logout begins, the token
	// found good in it, the connect page opened and the answer taken.
	LoginSession session;
	// True once libcurl's global initialisation has been done in this process.
	bool ensureNetworkInit ();

	// A login redirect or logout address given as the program's argument.
	// Every address refused is reported (reportError); with a request in
	// hand openFile tells it in an alert of its own and the run goes on.
	bool handleRedirectUrl (FPath* url);
	// The redirect's parameters into the dictionary (give it ownership 1).
	bool parseUrlParameters (FPath* url, CmDictionary& parameters);
	// An "error" parameter becomes the end message; true when there was one.
	bool readErrorResponse (CmDictionary& parameters);
	// The address text of the argument, with the slashes the path object had
	// turned into backslashes given back.
	bool getRedirectText (FPath* url, String& text);

	// The browser opener, made on first use with the file association and
	// kept for the process; null when it cannot be made.
	GHTMLBrowser* getBrowserOpener ();
	// Makes the file, read as read (its claim taken for it), the request
	// file; the previous one is deleted when allowed, or kept beside it
	// while tracks are still to be sent.
	void takeRequestFile (FNPath* path, const RequestIdentity& read);
	// Whether the request read (the same bytes, whatever file holds them)
	// is the newest one and waits for the browser login: it is not read
	// again. A request whose tracks are queued is read again, and the upload
	// record tells which of its tracks are in hand.
	bool hasRequestInHand (const RequestIdentity& read);
	// Tracks queued, being sent, or failed (queueLock).
	bool hasUnsentTracks ();
	// The request file (path, as read) leaves the login memo when the
	// memo's rule says so (LoginCache::leavesWaiting): its tracks are taken
	// once none of them waits for a login in the upload record. False when
	// an Abort came during it (awaitOffGuiThread); offGuiThread false changes
	// the memo on this thread, for a caller that must not pass events.
	bool clearLoginMemo (FPath* path, const RequestIdentity& requestFile, bool offGuiThread = true);
	// An argument that comes while a question is on screen waits until it is
	// answered; the next "Idle" that finds no question, no end message and no
	// finish pending opens it. When the program closes down first, an alert
	// names the request file that was not taken, which stays where it is.
	void keepArgumentForLater (FNPath* path);
	void openWaitingArguments ();
	// Whether openWaitingArguments would open them now.
	bool mayOpenWaitingArguments ();
	// The "Idle" turn that finds them posts "open waiting arguments", once
	// until it is handled: they are opened outside the controller's idle
	// dispatch, whose lock the reads' wait and an alert's loop would hold
	// while they deliver; ahead of what was posted before it, as the turn
	// itself took them.
	bool waitingArgumentsPosted = false;
	// Shows an alert for every waiting argument, naming its request file,
	// and forgets them; false when there was none. Under alertShowing.
	bool tellWaitingArgumentsNotTaken ();
	// The text that names the request file an argument would have uploaded:
	// its own, or for a login redirect the one that waits for the login.
	// False when it names none.
	bool describeArgumentNotTaken (FPath* path, String& text);
	// The request cannot wait for the login: as many exports wait as the
	// outbox holds. The end names it; the file stays.
	void tellNotWaiting (FPath* path);
	// A request file that could not be read while another request is in
	// hand: an alert names it and the code, and the run goes on.
	void reportUnreadRequestFile (FPath* path, const HeldError& error);
	// What went wrong with an argument that came while a request was in
	// hand, in one alert: the heading (may be null), then each error as the
	// end message would have shown it. The run in hand goes on.
	void tellHeldErrors (const char16* heading, const std::vector<HeldError>& errors);
	// ---- End of browser login and opening a request ----

	// The fields of one run, in order. The upload thread reads and writes
	// queue, currentRequest, doneRequests and failedRequests under queueLock,
	// and endText, errorMessages and noteMessages under messageLock.
	bool guiMode;
	bool alertShowing;
	// The request files of the run: the newest (requestFileUrl), those kept
	// beside it, and those read.
	RunRequestFiles requestFiles;
	UploadThread* uploadThread;
	CmArray hosts;            // ZlmrApplication entries, owned
	CmArray queue;            // UploadRequests waiting, shared
	UploadRequest* currentRequest;
	CmArray doneRequests;     // shared
	CmArray failedRequests;   // shared
	FLock queueLock;
	bool requestReceived;
	IProgressDialog* progress;
	bool cancelRequested;
	// Held while the progress dialog opens, which clears cancelRequested, and
	// by every setCancelRequested: a cancel raised meanwhile is not lost.
	FLock cancelLock;
	FString endText;
	FLock messageLock;
	// An end message is set: the upload thread takes no further track.
	std::atomic<bool> endPending {false};
	// The end alert is on screen or was shown. GUI thread.
	bool endShown = false;
	CmArray errorMessages;    // CmStrings, owned
	CmArray noteMessages;     // CmStrings, owned
	bool finishPending;
	// Sets finishPending unless a run goes on or its end is still to be
	// told: its "upload done" names what failed in it and closes the program.
	void finishWhenIdle ();
	bool networkInitialised;
	FEvent alertAnswered;     // set whenever alertShowing drops to false
	// finishUploads has run: the program is closing and takes no argument.
	bool finishing = false;
	// Arguments that came while a question was on screen (FNPaths, shared).
	CmArray waitingArguments;
	// The request files this process has taken, each locked against the
	// other instances of the program until it is done with them.
	RequestClaims requestClaims;

	// ---- Fields of the application ----
	// "Idle" turns seen while no request had arrived.
	int32 idleTicksWithoutRequest;
	// The user-interface translation was loaded by an "Idle" turn.
	bool translationLoaded;
	// ---- End of fields of the application ----

	// ---- Fields of the host table ----
	// ---- End of fields of the host table ----

	// ---- Fields of the request file reader ----
	// ---- End of fields of the request file reader ----

	// ---- Fields of the upload worker ----
	// ---- End of fields of the upload worker ----

	// ---- Fields of the browser login ----
	// Releases the opener with the application object. The main thread (a
	// login) and the upload thread (an edit page) may both be first to use it.
	struct BrowserOpener
	{
		GHTMLBrowser* browser = nullptr;
		std::once_flag made;
		BrowserOpener () = default;
		BrowserOpener (const BrowserOpener&) = delete;
		BrowserOpener& operator= (const BrowserOpener&) = delete;
		~BrowserOpener ();
	};
	BrowserOpener browserOpener;
	// The host the upload thread was first started for.
	ZlmrApplication* uploadHost = nullptr;
	void addLoginNote (const char16* text);
	// ---- End of fields of the browser login ----
};
