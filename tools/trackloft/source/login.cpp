// The browser login: the token check against the API, the connect page sent
// to the browser with a fresh state, and the redirect address that brings
// the token back.

#include "loginaddress.h"
#include "logincache.h"
#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "servicehosts.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "transferproxy.h"
#include "trustedauthorities.h"
#include "zlmrapplication.h"

#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fsecret.h"
#include "base/xmldocument.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/iprogressdialog.h"
#include "gui/utranslator.h"
#include "net/base64.h"
#include "net/furl.h"
#include "storage/fnpath.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The shared TLS sessions and their locks, one per kind of shared data.
CURLSH* sessionShare = nullptr;
std::mutex shareLocks[CURL_LOCK_DATA_LAST];

void lockShare (CURL*, curl_lock_data data, curl_lock_access, void*)
{
	shareLocks[data < CURL_LOCK_DATA_LAST ? data : 0].lock ();
}

void unlockShare (CURL*, curl_lock_data data, void*)
{
	shareLocks[data < CURL_LOCK_DATA_LAST ? data : 0].unlock ();
}

CURLSH* makeSessionShare ()
{
	CURLSH* share = curl_share_init ();
	if (!share)
		return nullptr;
	bool ok = curl_share_setopt (share, CURLSHOPT_LOCKFUNC, &lockShare) == CURLSHE_OK &&
	          curl_share_setopt (share, CURLSHOPT_UNLOCKFUNC, &unlockShare) == CURLSHE_OK &&
	          curl_share_setopt (share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
	if (ok)
		return share;
	curl_share_cleanup (share);
	return nullptr;
}

} // namespace

// The token check's reply, bounded as the uploads' replies are.
struct TokenTransfer
{
	std::string reply;
	bool tooLong = false;
};

namespace {

size_t collectReply (char* data, size_t size, size_t count, void* target)
{
	auto* transfer = static_cast<TokenTransfer*> (target);
	if (!collectReplyBlock (transfer->reply, data, size * count))
	{
		transfer->tooLong = true;
		return 0;  // aborts the transfer
	}
	return size * count;
}

} // namespace

int32 readTokenReply (const char* data, int32 size, long httpStatus, std::vector<String>& errors)
{
	FMemoryStream stream (const_cast<char*> (data), size);
	Document document;
	Element* root = data && size > 0 && document.load (&stream) ? document.getRoot () : nullptr;
	bool errorReply = false;
	if (root && root->name == ConstString (u"error"))
	{
		errorReply = true;
		String text;
		if (root->getText (text))
			errors.push_back (text);
	}
	else if (root && root->name == ConstString (u"errors"))
	{
		errorReply = true;
		TDLinkedList<Node*>& children = root->getChildren ();
		for (int32 i = 0; i < children.getCount (); i++)
		{
			auto* child = dynamic_cast<Element*> (children.at (i));
			String text;
			if (child && child->name == ConstString (u"error") && child->getText (text))
				errors.push_back (text);
		}
	}
	if (errorReply || refusesToken (httpStatus))
		return PTrackloftApplication::kTokenRefused;
	// Any other refusal of the request (400, 404, 414...) is one of the token
	// too, the only part of it that varies: the user logs in again rather
	// than hear for good that the service cannot be reached. A request that
	// came too early or too often says nothing about the token.
	if (httpStatus >= 400 && httpStatus < 500 && httpStatus != 408 && httpStatus != 429)
		return PTrackloftApplication::kTokenRefused;
	// An outage page, a proxy's answer, a server error, a portal's page in
	// place of the service's user: nothing is known about the token.
	if (!root || httpStatus < 200 || httpStatus >= 300 || root->name != ConstString (u"user"))
		return PTrackloftApplication::kTokenUnknown;
	return PTrackloftApplication::kTokenValid;
}

//------------------------------------------------------------------------------
// Network

namespace {

// libcurl's global initialisation and the shared sessions; on one thread at
// a time, before any other call of libcurl.
bool startNetwork ()
{
	if (curl_global_init (CURL_GLOBAL_ALL) != CURLE_OK)
		return false;
	if (!sessionShare)
		sessionShare = makeSessionShare ();
	return true;
}

} // namespace

bool PTrackloftApplication::ensureNetworkInit ()
{
	if (networkInitialised)
		return true;
	if (!startNetwork ())
	{
		reportError (17, TrackloftTexts::networkNotStarted.get ());
		return false;
	}
	networkInitialised = true;
	return true;
}

CURLSH* sharedSessions ()
{
	return sessionShare;
}

namespace {

std::mutex parkedLock;
CURL* parkedHandle = nullptr;

} // namespace

CURL* takeTransferHandle ()
{
	CURL* handle = nullptr;
	{
		std::lock_guard<std::mutex> guard (parkedLock);
		std::swap (handle, parkedHandle);
	}
	return handle ? handle : curl_easy_init ();
}

void parkTransferHandle (CURL* handle)
{
	if (!handle)
		return;
	// The options pointed at the caller's stack; the connection stays.
	curl_easy_reset (handle);
	{
		std::lock_guard<std::mutex> guard (parkedLock);
		std::swap (handle, parkedHandle);
	}
	if (handle)
		curl_easy_cleanup (handle);
}

void releaseParkedHandle ()
{
	CURL* handle = nullptr;
	{
		std::lock_guard<std::mutex> guard (parkedLock);
		std::swap (handle, parkedHandle);
	}
	if (handle)
		curl_easy_cleanup (handle);
}

void releaseSharedSessions ()
{
	// A handle still attached keeps it (libcurl refuses the cleanup).
	if (sessionShare && curl_share_cleanup (sessionShare) == CURLSHE_OK)
		sessionShare = nullptr;
}

//------------------------------------------------------------------------------
// The token check's transfer

// One token check: what it needs and what came of it. It runs on a thread of
// its own (a request's start), or on the caller's (checkTokenState).
struct TokenCheckJob: public FThread
{
	TokenCheckJob () : FThread ("Token Check Thread") {}
	~TokenCheckJob () override
	{
		wipeText (token);
		wipeText (storedToken);
	}
	int32 run () override;

	PTrackloftApplication* application = nullptr;
	ZlmrApplication* host = nullptr;
	String token;           // decoded
	String storedToken;     // as stored (Base64), remembered when good
	bool onWorker = false;  // may ask the cancel question and tells its phases
	// The first check starts the network on its thread: under Wine that
	// alone takes half a second, which the window would wait for.
	bool startsNetwork = false;
	bool networkStarted = false;
	std::atomic<bool> stopping {false};
	bool scriptWaitTold = false;
	// What came of it.
	CURLcode result = CURLE_OK;
	long status = 0;
	TokenTransfer transfer;
	int32 passage = 0;
	bool scriptFailed = false;
	bool cancelled = false;  // Abort confirmed, or the check was stopped
	bool noHandle = false;
	// The login session it was asked in: an answer that comes in another
	// one is dropped.
	uint64 session = 0;
};

namespace TrackloftTexts {
FTranslatedString checkingLogin ("Checking your SoundCloud login...");
FTranslatedString waitingForProxyScript ("Waiting for the automatic proxy configuration script...");
} // namespace TrackloftTexts

namespace {

enum TokenCheckPhase
{
	kPhaseChecking = 0,
	kPhaseProxyScript = 1
};

void postTokenCheckPhase (TokenCheckJob& job, int64 phase)
{
	if (!gMessenger)
		return;
	FMessage* message = new FMessage ("token check phase");
	message->setInt64 ("phase", phase);
	gMessenger->post (job.application, message);
}

// Whether the check is to end now: a stop, or an Abort the user confirms
// (on the check's own thread the cancel question is asked, as an upload's
// transfer asks it).
bool checkEnds (TokenCheckJob& job)
{
	PTrackloftApplication* application = job.application;
	if (job.stopping)
		return true;
	if (!application->isCancelRequested ())
		return false;
	if (job.onWorker && !PTrackloftApplication::areYouSureAsked && gMessenger)
	{
		// An upload's transfer that asks already has the answer for both.
		bool askedElsewhere = application->isAlertShowing ();
		if (!askedElsewhere)
		{
			application->setAlertShowing (true);
			if (job.stopping)
			{
				application->setAlertShowing (false);
				return true;
			}
			gMessenger->post (application, new FMessage ("show are you sure"));
		}
		application->waitWhileAlertShowing ();
		PTrackloftApplication::areYouSureAsked = application->isCancelRequested ();
	}
	return job.stopping || application->isCancelRequested ();
}

int onTokenCheckProgress (void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	return checkEnds (*static_cast<TokenCheckJob*> (data)) ? 1 : 0;
}

void runTokenTransfer (TokenCheckJob& job)
{
	CURL* handle = takeTransferHandle ();
	if (!handle)
	{
		job.noHandle = true;
		return;
	}
	String address;
	LoginAddress::buildTokenCheckAddress (job.token, address);
	address.makeNarrow ();

	CURLcode result = curl_easy_setopt (handle, CURLOPT_URL, address.text8 ());
	// The same protocol as the upload that takes this connection over.
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_HTTP_VERSION, static_cast<long> (CURL_HTTP_VERSION_1_1));
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &collectReply);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_WRITEDATA, &job.transfer);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);
	if (result == CURLE_OK)
		result = setTrustedAuthorities (handle);
	// An auto-config script may keep the proxy's lookup waiting (a few
	// seconds at most): the progress window says so, and Abort holds.
	if (result == CURLE_OK)
	{
		ProxyLookup proxy = lookUpSystemProxy (ServiceHosts::getApiHost (), [&job] (unsigned) {
			if (job.onWorker && !job.scriptWaitTold)
			{
				job.scriptWaitTold = true;
				postTokenCheckPhase (job, kPhaseProxyScript);
			}
			return !checkEnds (job);
		});
		stampPhase ("proxy looked up");
		if (job.scriptWaitTold)
			postTokenCheckPhase (job, kPhaseChecking);
		job.scriptFailed = proxy.scriptFailed;
		if (proxy.abandoned || checkEnds (job))
		{
			job.cancelled = true;
			curl_easy_cleanup (handle);
			wipeText (address);
			return;
		}
	}
	bool throughProxy = false;
	if (result == CURLE_OK)
		result = setTransferProxy (handle, ServiceHosts::getApiHost (), throughProxy);
	if (result == CURLE_OK && sharedSessions ())
		result = curl_easy_setopt (handle, CURLOPT_SHARE, sharedSessions ());
	if (result == CURLE_OK)
		result = setTimeLimits (handle, true);
	// Abort holds while the check waits for a proxy or the service.
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, &onTokenCheckProgress);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &job);
	if (result == CURLE_OK)
		result = curl_easy_perform (handle);
	stampPhase ("token check ended");
	if (result == CURLE_ABORTED_BY_CALLBACK)
		job.cancelled = true;
	if (result == CURLE_OK)
		curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &job.status);
	job.passage = proxyPassageAfter (handle, throughProxy);
	job.result = result;
	// A check that went through leaves its connection for the upload.
	if (result == CURLE_OK && !job.transfer.tooLong)
	{
		curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback> (nullptr));
		parkTransferHandle (handle);
	}
	else
		curl_easy_cleanup (handle);
	// The address held the token: wipe it before it goes back to the heap.
	wipeText (address);
}

} // namespace

int32 TokenCheckJob::run ()
{
	stampPhase ("token check thread runs");
	if (startsNetwork)
	{
		networkStarted = startNetwork ();
		stampPhase ("network ready");
	}
	if (!startsNetwork || networkStarted)
		runTokenTransfer (*this);
	wipeText (token);
	if (gMessenger)
		gMessenger->post (application, new FMessage ("token checked"));
	// The answer is taken at once, not on the next timer tick.
	if (UController* controller = gController)
		controller->postIdlePass ();
	return 0;
}

namespace {

// Sets the job up for the network; false with the answer when the token is
// decided without it (none, or one no service hands out) or the network
// cannot be had.
bool prepareTokenCheck (PTrackloftApplication& application, const ConstString& accessToken, TokenCheckJob& job,
                        PTrackloftApplication::TokenCheck& answer, bool networkLater = false)
{
	answer = PTrackloftApplication::kTokenRefused;
	if (accessToken.length () == 0)
		return false;
	// The stored form stays untouched: the upload thread may read it meanwhile.
	job.token.assign (accessToken);
	base64Decode (job.token);
	// No service hands out such a token (one stored before they were
	// refused, or a token file spoilt): it goes nowhere, and the user logs
	// in again.
	if (!LoginAddress::isUsableToken (job.token))
	{
		wipeText (job.token);
		return false;
	}
	stampPhase ("token check begun");
	job.application = &application;
	if (networkLater)
		return true;
	if (!application.ensureNetworkInit ())
	{
		wipeText (job.token);
		return false;
	}
	stampPhase ("network ready");
	return true;
}

} // namespace

void tellProxyScriptMissed ()
{
	PTrackloftApplication::tellUnseen (TrackloftTexts::proxyScriptNotLoaded.get ());
}

PTrackloftApplication::TokenCheck PTrackloftApplication::checkTokenState (const ConstString& accessToken)
{
	TokenCheckJob job;
	TokenCheck answer = kTokenRefused;
	if (!prepareTokenCheck (*this, accessToken, job, answer))
		return answer;
	runTokenTransfer (job);
	return takeTokenCheck (job);
}

PTrackloftApplication::TokenCheck PTrackloftApplication::takeTokenCheck (TokenCheckJob& job)
{
	wipeText (job.token);
	if (job.startsNetwork)
	{
		networkInitialised = networkInitialised || job.networkStarted;
		if (!job.networkStarted)
		{
			reportError (17, TrackloftTexts::networkNotStarted.get ());
			return kTokenUnknown;
		}
	}
	// Browsers go on without a script they cannot have: so does the program,
	// saying so where it bothers nobody (and in the message of a connection
	// that then fails).
	if (job.scriptFailed)
		tellProxyScriptMissed ();
	if (job.noHandle)
	{
		reportError (18);
		return kTokenRefused;
	}
	if (job.cancelled)
		return kTokenUnknown;
	if (job.transfer.tooLong || job.result == CURLE_OPERATION_TIMEDOUT)
	{
		// No answer of the service (an endless or a silent one): nothing is
		// known about the token.
		String text (TrackloftTexts::serverError.get ());
		if (proxyScriptMissed ())
		{
			text.append (u"\n");
			text.append (TrackloftTexts::proxyScriptNotLoaded.get ());
		}
		setEndText (text.text16 ());
		return kTokenUnknown;
	}
	if (job.result != CURLE_OK)
	{
		// Nothing is known about the token; the end message says why.
		reportTransferError (this, static_cast<int32> (job.result), nullptr, job.passage);
		return kTokenUnknown;
	}
	std::vector<String> errors;
	TokenCheck answer = static_cast<TokenCheck> (readTokenReply (
	    job.transfer.reply.data (), static_cast<int32> (job.transfer.reply.size ()), job.status, errors));
	session.tokenAnswer.assign (u"");
	if (answer == kTokenRefused)
	{
		// Kept for the end message of a login whose token is refused.
		if (errors.empty ())
			session.tokenAnswer.printf (TrackloftTexts::soundCloudErrorCode.get (), static_cast<int32> (job.status));
		for (const String& text : errors)
		{
			if (!session.tokenAnswer.isEmpty ())
				session.tokenAnswer.append (u"\n");
			session.tokenAnswer.append (text);
		}
	}
	// The refusal of a token a login has just brought is told in the end
	// message instead.
	if (answer == kTokenRefused && !errors.empty () && !session.isLoginTokenUnproven ())
	{
		addLoginNote (TrackloftTexts::serverError.get ());
		addLoginNote (TrackloftTexts::soundCloudAnswered.get ());
		for (const String& text : errors)
			addLoginNote (text.text16 ());
	}
	if (answer == kTokenUnknown)
		setEndText (TrackloftTexts::serviceUnreachable.get ());
	return answer;
}

bool PTrackloftApplication::checkToken (const ConstString& accessToken)
{
	return checkTokenState (accessToken) == kTokenValid;
}

void PTrackloftApplication::addLoginNote (const char16* text)
{
	CmString* note = new (std::nothrow) CmString (text);
	if (!note)
		return;
	FGuard guard (messageLock);
	if (!noteMessages.add (note))
		note->release ();
}

//------------------------------------------------------------------------------
// The token check off the GUI thread

bool PTrackloftApplication::awaitTokenCheck (FNPath* path, CmArray& requests, ZlmrApplication* host,
                                             bool requestInHand, LoginStep& step)
{
	auto keep = [&] { tokenCheck.add (path, requests, host, requestInHand, requestFiles.requestFileRead); };
	// A check under way answers for this request too, in its turn.
	if (tokenCheck.job)
	{
		keep ();
		return true;
	}
	if (!host)
	{
		step = kLoginFailed;
		return false;
	}
	// One check a run: the token this run's check found good is not asked
	// about again (a hand-over that came just after the check, one during
	// the upload).
	if (session.isProven (host))
	{
		step = decideLogin (host, kTokenValid);
		return false;
	}
	keep ();
	if (beginTokenCheck (host, step))
		return true;
	// Decided without the network: the request does not wait.
	tokenCheck.dropLast ();
	return false;
}

bool PTrackloftApplication::beginTokenCheck (ZlmrApplication* host, LoginStep& step)
{
	auto* job = new (std::nothrow) TokenCheckJob;
	TokenCheck answer = kTokenRefused;
	if (!job)
	{
		step = startLogin (host);
		return false;
	}
	bool networkLater = !networkInitialised;
	if (!prepareTokenCheck (*this, host->accessToken, *job, answer, networkLater))
	{
		delete job;
		step = decideLogin (host, answer);
		return false;
	}
	job->host = host;
	job->onWorker = true;
	job->startsNetwork = networkLater;
	job->storedToken.assign (host->accessToken);
	job->session = session.getNumber ();
	tokenCheck.job = job;
	// The window says what the program waits for, from its first moment;
	// its Abort holds from then on. It comes first: under Wine the check's
	// start of the network would hold its making up (DLLs loaded).
	if (handleUploadProgress (nullptr) == 1 && progress)
	{
		bool held = gMessenger ? gMessenger->setDispatchFlag (true) : false;
		progress->setText (TrackloftTexts::checkingLogin.get ());
		if (gMessenger)
			gMessenger->setDispatchFlag (held);
		stampPhase ("login check words shown");
	}
	job->start ();
	if (!job->getHandle ())
	{
		// No thread to be had: the check is not made, and the requests wait
		// for another try.
		tokenCheck.job = nullptr;
		delete job;
		tokenCheck.clear ();
		setEndText (TrackloftTexts::outOfMemory.get ());
		step = kLoginFailed;
		return false;
	}
	return true;
}

int32 PTrackloftApplication::handleTokenCheckPhase (FMessage* message)
{
	if (!tokenCheck.job || !progress || isCancelRequested ())
		return 1;
	bool script = message && message->getInt64 ("phase") == kPhaseProxyScript;
	bool held = gMessenger ? gMessenger->setDispatchFlag (true) : false;
	progress->setText (script ? TrackloftTexts::waitingForProxyScript.get () : TrackloftTexts::checkingLogin.get ());
	if (gMessenger)
		gMessenger->setDispatchFlag (held);
	if (script)
		stampPhase ("proxy wait words shown");
	return 1;
}

int32 PTrackloftApplication::handleTokenChecked (FMessage*)
{
	TokenCheckJob* job = tokenCheck.job;
	if (!job)
		return 1;
	// A request's reads are under way (openFile waits for them, perhaps
	// between the requests a login reopens): the answer waits for them.
	if (readsRunning > 0)
	{
		tokenCheck.answerWaitsForReads = true;
		return 1;
	}
	tokenCheck.job = nullptr;
	job->waitForEnd (0xFFFFFFFF);
	PendingTokenCheck::Starts starts = tokenCheck.takeAll ();
	bool cancelled = job->cancelled;
	ZlmrApplication* host = job->host;

	// What goes wrong is told as it would have been at the request's start:
	// in an alert of its own while another request is in hand.
	bool inHand = !starts.empty () && starts.front ()->requestInHand;
	std::vector<HeldError> held;
	std::vector<HeldError>* previous = inHand ? collectErrors (&held) : nullptr;
	// An answer about a token that is no longer the stored one (a login or
	// a logout came meanwhile) tells nothing: the stored one is checked.
	bool decided = false;
	LoginStep step = kLoginFailed;
	if (!cancelled && isStaleCheck (*job))
	{
		networkInitialised = networkInitialised || job->networkStarted;
		delete job;
		job = nullptr;
		tokenCheck.putBack (starts);
		if (host && beginTokenCheck (host, step))
		{
			if (inHand)
				collectErrors (previous);
			return 1;
		}
		starts = tokenCheck.takeAll ();
		decided = true;
	}
	TokenCheck check = kTokenUnknown;
	if (job)
	{
		check = takeTokenCheck (*job);
		if (check == kTokenValid)
			session.prove (host, job->storedToken);
		else
			session.forgetProven ();
		delete job;
	}
	// The files of the requests the answer could not start, each named.
	String notUploaded;
	if (cancelled)
	{
		// Abort before anything went: every request that waited stays for
		// another try, unsent. The run ends as a cancelled one does, its
		// end naming what stays.
		noteExitFault (kExitNotAllSent);
		if (!isUploadRunning ())
		{
			if (gMessenger)
				tokenCheck.runEndWaits = true;
			else
				finishPending = true;
		}
	}
	else if (!starts.empty ())
	{
		if (!decided)
			step = decideLogin (host, check);
		// The requests that waited and are not queued now wait for the one
		// login or for another try; none is deleted before its tracks went
		// (the record says which went). Those queued leave the memo together.
		LoginCache::Batch leaving;
		for (size_t i = 0; i < starts.size (); i++)
		{
			PendingTokenCheck::Start* start = starts[i].get ();
			// One login for them all: the connect page is open already.
			if (takeLoginStep (step, start->path, start->read, start->requests, start->host, start->requestInHand || i > 0))
			{
				String line;
				formatFileText (TrackloftTexts::fileNotUploaded, *start->path, line);
				if (!notUploaded.isEmpty ())
					notUploaded.append (u"\n");
				notUploaded.append (line);
			}
		}
	}
	if (inHand)
	{
		collectErrors (previous);
		if (!held.empty ())
			tellHeldErrors (notUploaded.isEmpty () ? nullptr : notUploaded.text16 (), held);
	}
	starts.clear ();
	// The end of the run that was over before the answer came, unless the
	// answer has started another.
	if (tokenCheck.runEndWaits && !tokenCheck.job && !isUploadRunning () && gMessenger)
	{
		tokenCheck.runEndWaits = false;
		gMessenger->post (this, new FMessage ("upload done"));
	}
	return 1;
}

void PTrackloftApplication::stopTokenCheck ()
{
	if (TokenCheckJob* job = tokenCheck.job)
	{
		job->stopping = true;
		// Releases a check that waits for the answer to the cancel question.
		setAlertShowing (false);
		job->waitForEnd (0xFFFFFFFF);
		// What it started is cleaned up with the rest.
		networkInitialised = networkInitialised || job->networkStarted;
		tokenCheck.job = nullptr;
		delete job;
		if (gMessenger)
			for (const char8* id : {"token checked", "token check phase"})
			{
				FMessage* filter = new FMessage (id);
				gMessenger->removePosted (this, filter);
				filter->release ();
			}
	}
	tokenCheck.clear ();
}

bool PTrackloftApplication::isStaleCheck (const TokenCheckJob& job) const
{
	return session.isStale (job.session, job.host, job.storedToken);
}

//------------------------------------------------------------------------------
// Login

PTrackloftApplication::BrowserOpener::~BrowserOpener ()
{
	if (browser)
		browser->release ();
}

GHTMLBrowser* PTrackloftApplication::getBrowserOpener ()
{
	std::call_once (browserOpener.made, [this] {
		browserOpener.browser = new (std::nothrow) GHTMLBrowser (GHTMLBrowser::kFileAssociation);
	});
	return browserOpener.browser;
}

PTrackloftApplication::LoginStep PTrackloftApplication::startLogin (ZlmrApplication* host)
{
	if (!host)
		return kLoginFailed;
	return decideLogin (host, checkTokenState (host->accessToken));
}

PTrackloftApplication::LoginStep PTrackloftApplication::decideLogin (ZlmrApplication* host, TokenCheck check)
{
	if (!host || check == kTokenUnknown)
		return kLoginFailed;
	bool valid = check == kTokenValid;
	bool fromLogin = session.takeLoginTokenAnswer (valid);
	if (valid && (!session.requireLogin || session.loggedInThisRun || uploadThread))
		return kUseStoredToken;
	// The token the browser login has just brought is refused: another login
	// would bring the same answer, for ever. The user learns what the
	// service said, and the request waits for another try.
	if (!valid && fromLogin)
	{
		String text (TrackloftTexts::loginTokenRefused.get ());
		text.append (u"\n");
		text.append (TrackloftTexts::soundCloudAnswered.get ());
		text.append (u"\n");
		text.append (session.tokenAnswer);
		setEndText (text.text16 ());
		return kLoginFailed;
	}

	// The exports wait in the outbox for the answer: no page opens that
	// nothing could take.
	if (!outboxKeepsLogin ())
		return kLoginFailed;
	String state;
	if (!LoginAddress::makeLoginState (state))
	{
		setEndText (TrackloftTexts::browserNotOpened.get ());
		return kLoginFailed;
	}
	String address;
	LoginAddress::buildConnectAddress (host->clientId.text16 (), host->key.text16 (), state.text16 (), address);
	GHTMLBrowser* browser = getBrowserOpener ();
	bool opened = browser && browser->openURL (address.text16 ());
	// Nobody would see the alert that no browser opened (no display, a
	// service's session): the address on the standard error serves as well.
	bool unseen = nobodySeesAlerts ();
	if (!opened && !unseen)
	{
		setEndText (TrackloftTexts::browserNotOpened.get ());
		return kLoginFailed;
	}
	session.pageOpened (state);
	// Nobody sees the browser either (no display, a service's session): the
	// user learns where to log in and how to hand the answer back.
	if (unseen)
	{
		String text (TrackloftTexts::openLoginAddress.get ());
		text.append (u"\n");
		text.append (address);
		text.append (u"\n");
		text.append (TrackloftTexts::startAgainWithAnswer.get ());
		tellUnseen (text.text16 ());
	}
	return kBrowserOpened;
}

bool PTrackloftApplication::login (ZlmrApplication* host)
{
	return startLogin (host) != kUseStoredToken;
}

//------------------------------------------------------------------------------
// Redirect

bool PTrackloftApplication::parseUrlParameters (FPath* url, CmDictionary& parameters)
{
	String text;
	if (!url || !getRedirectText (url, text) || text.isEmpty ())
		return false;
	bool parsed = LoginAddress::parseParameters (text.text16 (), parameters);
	wipeText (text);
	return parsed;
}

bool PTrackloftApplication::getRedirectText (FPath* url, String& text)
{
	text.markSecret ();
	if (!url || !url->getFullPath (text))
		return false;
	// A path object turns the address's slashes into backslashes; an address
	// never holds a backslash of its own (it would be "%5C").
	// Made at its full size first: a block that grew by moving would leave
	// the token's beginning behind in the heap.
	String restored;
	restored.markSecret ();
	if (!restored.resize (static_cast<uint32> (text.length ()), true))
		return false;
	restored.updateLength ();
	for (int32 i = 0; i < text.length (); i++)
	{
		char16 c = text.charAt16 (i);
		restored.append (c == u'\\' ? u'/' : c);
	}
	wipeText (text);
	text.takeFrom (restored);
	return true;
}

bool PTrackloftApplication::readErrorResponse (CmDictionary& parameters)
{
	const char16* error = LoginAddress::getParameter (parameters, "error");
	if (!error)
		return false;
	const char16* description = LoginAddress::getParameter (parameters, "error_description");
	std::u16string text = TrackloftTexts::soundCloudAnswered.get ();
	text += u'\n';
	text += error;
	if (description)
	{
		text += u'\n';
		text += description;
	}
	// The service writes blanks as "+".
	for (char16& c : text)
		if (c == u'+')
			c = u' ';
	setEndText (text.c_str ());
	return true;
}

namespace {

// The redirect's text and parameters hold the token and the code: wiped on
// every way out, before they go back to the heap.
struct RedirectSecrets
{
	CmDictionary& parameters;
	String& text;
	~RedirectSecrets ()
	{
		LoginAddress::wipeParameters (parameters);
		wipeText (text);
	}
};

} // namespace

bool PTrackloftApplication::handleRedirectUrl (FPath* url)
{
	CmDictionary parameters;
	parameters.ownership = 1;
	String text;
	RedirectSecrets secrets {parameters, text};
	// Parameters that do not parse (a piece without "=", a key twice) or a
	// token no service hands out make no answer of the address: nothing of
	// it is taken, and a login that waits keeps its memo for the proper one.
	bool parsed = parseUrlParameters (url, parameters);
	const char16* token = parsed ? LoginAddress::getParameter (parameters, "access_token") : nullptr;
	if (!parsed || (token && !LoginAddress::isUsableToken (ConstString (token))))
	{
		reportError (kErrorBadRedirectParameters);
		return true;
	}

	getRedirectText (url, text);
	// A logout is named by the address itself, never by its parameters: a
	// token or a state that happens to hold the word logs nobody out.
	std::u16string_view address (text.text16 () ? text.text16 () : u"");
	address = address.substr (0, address.find_first_of (u"?#"));
	if (address.find (u"logout") != std::u16string_view::npos)
	{
		logout (text);
		return true;
	}

	// Only the browser this program sent to the connect page may hand a
	// token or an error back: a login must be pending and the state must be
	// its own.
	LoginCache::Memo memo;
	const char16* state = LoginAddress::getParameter (parameters, "state");
	LoginCache::read (memo);
	bool answersPendingLogin = false;
	for (const String& opened : memo.states)
		answersPendingLogin = answersPendingLogin || (state && opened == ConstString (state));
	bool carriesAnswer = LoginAddress::getParameter (parameters, "access_token") ||
	                     LoginAddress::getParameter (parameters, "error");
	// The same answer again (the user reloaded the page the login led to):
	// the login is done, nothing is wrong.
	if (carriesAnswer && !answersPendingLogin && state &&
	    (session.wasAnswered (state) || LoginCache::wasAnswered (ConstString (state))))
	{
		if (uploadThread || hasUnsentTracks ())
			addNote (TrackloftTexts::loginAlreadyDone.get ());
		else
			setEndText (TrackloftTexts::loginAlreadyDone.get (), false);
		return true;
	}
	if (carriesAnswer && !answersPendingLogin)
	{
		// A memo that is there but cannot be read is a fault the user can
		// mend: the message names the file. Otherwise the user learns why no
		// login took the answer, when that is known.
		String detail;
		if (LoginCache::isUnreadable ())
		{
			String path;
			LoginCache::getPathText (path);
			formatFileText (TrackloftTexts::fileNotRead, path, detail);
			reportError (kErrorBadRedirect, detail.text16 ());
			return true;
		}
		if (session.wasAnswered (state))
			detail.assign (TrackloftTexts::repeatedRedirect.get ());
		else
			detail.assign (TrackloftTexts::staleRedirect.get ());
		// Beside a run in hand the refusal is told in an alert of its own.
		// Alone it is the end message, in the same words: the user answered
		// a page no login waits for (an older one), no fault of the program.
		if (isCollectingErrors ())
		{
			reportError (kErrorBadRedirect, detail.text16 ());
			return true;
		}
		noteExitFault (kExitBadArgument);
		String text (TrackloftTexts::addressRefused.get ());
		text.append (u"\n");
		text.append (detail);
		setEndText (text.text16 (), false);
		return true;
	}

	if (LoginAddress::getParameter (parameters, "access_token"))
	{
		// The address as it was sent, for the host test of the token cache.
		FUrl redirect (text.text16 ());
		if (storeAccessToken (&redirect, &parameters))
		{
			// The state answers one login only, whatever becomes of the
			// requests that waited for it.
			LoginCache::takeState (ConstString (state), memo);
			// The requests that still wait go, also after an earlier login
			// of this process: those it took have left the memo. The login
			// this process waited for is done: it goes on with the request
			// instead of closing down.
			if (session.answerTaken (ConstString (state)))
				finishPending = false;
			return openRequestsWaitingForLogin (memo);
		}
	}

	if (readErrorResponse (parameters))
		return true;
	reportError (9);
	return true;
}
