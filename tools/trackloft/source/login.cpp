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
#include "base/fsecret.h"
#include "base/xmldocument.h"
#include "collect/cmdictionary.h"
#include "collect/cmstring.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/app/uctrler.h"
#include "gui/utranslator.h"
#include "net/base64.h"
#include "net/furl.h"
#include "storage/fnpath.h"

#include <curl/curl.h>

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

// The token check's reply, bounded as the uploads' replies are.
struct TokenTransfer
{
	std::string reply;
	bool tooLong = false;
};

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
	if (errorReply || httpStatus == 401 || httpStatus == 403)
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

bool PTrackloftApplication::ensureNetworkInit ()
{
	if (networkInitialised)
		return true;
	if (curl_global_init (CURL_GLOBAL_ALL) != CURLE_OK)
	{
		reportError (17);
		return false;
	}
	networkInitialised = true;
	if (!sessionShare)
		sessionShare = makeSessionShare ();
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

PTrackloftApplication::TokenCheck PTrackloftApplication::checkTokenState (const ConstString& accessToken)
{
	if (accessToken.length () == 0)
		return kTokenRefused;
	// The stored form stays untouched: the upload thread may read it meanwhile.
	String token (accessToken);
	base64Decode (token);
	// No service hands out such a token (one stored before they were
	// refused, or a token file spoilt): it goes nowhere, and the user logs
	// in again.
	if (!LoginAddress::isUsableToken (token))
	{
		wipeText (token);
		return kTokenRefused;
	}
	stampPhase ("token check begun");
	if (!ensureNetworkInit ())
	{
		wipeText (token);
		return kTokenRefused;
	}
	stampPhase ("network ready");
	CURL* handle = takeTransferHandle ();
	if (!handle)
	{
		wipeText (token);
		reportError (18);
		return kTokenRefused;
	}
	String address;
	LoginAddress::buildTokenCheckAddress (token, address);
	address.makeNarrow ();
	TokenTransfer transfer;

	CURLcode result = curl_easy_setopt (handle, CURLOPT_URL, address.text8 ());
	// The same protocol as the upload that takes this connection over.
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_HTTP_VERSION, static_cast<long> (CURL_HTTP_VERSION_1_1));
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, &collectReply);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
	if (result == CURLE_OK)
		result = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);
	if (result == CURLE_OK)
		result = setTrustedAuthorities (handle);
	// An auto-config script may keep the proxy's lookup waiting (a few
	// seconds at most): the progress window shows meanwhile and is drawn.
	if (result == CURLE_OK)
	{
		bool shown = false;
		ProxyLookup proxy = lookUpSystemProxy (ServiceHosts::getApiHost (), [this, &shown] (unsigned) {
			if (!shown)
				shown = handleUploadProgress (nullptr) == 1;
			if (gController)
				gController->flushEvents ();
		});
		if (proxy.scriptFailed)
			addNote (TrackloftTexts::proxyScriptNotLoaded.get ());
		stampPhase ("proxy looked up");
	}
	bool throughProxy = false;
	if (result == CURLE_OK)
		result = setTransferProxy (handle, ServiceHosts::getApiHost (), throughProxy);
	if (result == CURLE_OK && sharedSessions ())
		result = curl_easy_setopt (handle, CURLOPT_SHARE, sharedSessions ());
	if (result == CURLE_OK)
		result = setTimeLimits (handle, true);
	if (result == CURLE_OK)
		result = curl_easy_perform (handle);
	stampPhase ("token check ended");
	long status = 0;
	if (result == CURLE_OK)
		curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);
	int32 passage = proxyPassageAfter (handle, throughProxy);
	// A check that went through leaves its connection for the upload.
	if (result == CURLE_OK && !transfer.tooLong)
		parkTransferHandle (handle);
	else
		curl_easy_cleanup (handle);
	// The address held the token: wipe it before it goes back to the heap.
	wipeText (address);
	wipeText (token);

	if (transfer.tooLong || result == CURLE_OPERATION_TIMEDOUT)
	{
		// No answer of the service (an endless or a silent one): nothing is
		// known about the token.
		setEndText (TrackloftTexts::serverError.get ());
		return kTokenUnknown;
	}
	if (result != CURLE_OK && result != CURLE_ABORTED_BY_CALLBACK)
	{
		// Nothing is known about the token; the end message says why.
		reportCurlError (static_cast<int32> (result), nullptr, passage);
		return kTokenUnknown;
	}
	if (result != CURLE_OK)
		return kTokenUnknown;
	std::vector<String> errors;
	TokenCheck answer = static_cast<TokenCheck> (
	    readTokenReply (transfer.reply.data (), static_cast<int32> (transfer.reply.size ()), status, errors));
	tokenAnswer.assign (u"");
	if (answer == kTokenRefused)
	{
		// Kept for the end message of a login whose token is refused.
		if (errors.empty ())
			tokenAnswer.printf (TrackloftTexts::soundCloudErrorCode.get (), static_cast<int32> (status));
		for (const String& text : errors)
		{
			if (!tokenAnswer.isEmpty ())
				tokenAnswer.append (u"\n");
			tokenAnswer.append (text);
		}
	}
	// The refusal of a token a login has just brought is told in the end
	// message instead.
	if (answer == kTokenRefused && !errors.empty () && !loginTokenUnproven)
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
	TokenCheck check = checkTokenState (host->accessToken);
	if (check == kTokenUnknown)
		return kLoginFailed;
	bool valid = check == kTokenValid;
	bool fromLogin = loginTokenUnproven;
	if (valid)
		loginTokenUnproven = false;
	if (valid && (!requireLogin || loggedInThisRun || uploadThread))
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
		text.append (tokenAnswer);
		setEndText (text.text16 ());
		return kLoginFailed;
	}

	String state;
	if (!LoginAddress::makeLoginState (state))
	{
		setEndText (TrackloftTexts::browserNotOpened.get ());
		return kLoginFailed;
	}
	String address;
	LoginAddress::buildConnectAddress (host->clientId.text16 (), host->key.text16 (), state.text16 (), address);
	GHTMLBrowser* browser = getBrowserOpener ();
	if (!browser || !browser->openURL (address.text16 ()))
	{
		setEndText (TrackloftTexts::browserNotOpened.get ());
		return kLoginFailed;
	}
	loginState.assign (state);
	// Nobody sees the browser either (no display, a service's session): the
	// user learns where to log in and how to hand the answer back.
	if (nobodySeesAlerts ())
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
	if (carriesAnswer && !answersPendingLogin)
	{
		// A memo that is there but cannot be read is a fault the user can
		// mend: the message names the file. Otherwise the user learns why no
		// login took the answer, when that is known.
		String detail;
		if (LoginCache::exists () && !LoginCache::read (memo))
		{
			String path;
			LoginCache::getPathText (path);
			formatFileText (TrackloftTexts::fileNotRead, path, detail);
		}
		else if (state && !answeredLoginState.isEmpty () && answeredLoginState == ConstString (state))
			detail.assign (TrackloftTexts::repeatedRedirect.get ());
		else
			detail.assign (TrackloftTexts::staleRedirect.get ());
		reportError (kErrorBadRedirect, detail.isEmpty () ? nullptr : detail.text16 ());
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
			answeredLoginState.assign (state);
			loginTokenUnproven = true;
			// The requests that still wait go, also after an earlier login
			// of this process: those it took have left the memo.
			loggedInThisRun = true;
			// The login this process waited for is done: it goes on with the
			// request instead of closing down.
			if (waitingForLogin)
			{
				waitingForLogin = false;
				finishPending = false;
			}
			return openRequestsWaitingForLogin (memo);
		}
	}

	if (readErrorResponse (parameters))
		return true;
	reportError (9);
	return true;
}
