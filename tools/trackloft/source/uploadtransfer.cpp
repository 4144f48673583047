#include "ptrackloftapplication.h"
#include "servicehosts.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "transferproxy.h"
#include "uploadrequest.h"
#include "uploadthread.h"

#include "base/fmemorystream.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/xmldocument.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/utranslator.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

bool isNamed (const Node* node, const char16* name)
{
	return node && node->name == ConstString (name);
}

// Warnings go with a track, notes with the token check.
void report (TransferContext& context, const char16* text)
{
	if (context.request)
		context.application->addWarning (text);
	else
		context.application->addNote (text);
}

void reportErrorTexts (TransferContext& context, Element* root, bool list)
{
	if (context.request)
	{
		FString file;
		context.request->getFilePath (file);
		String text;
		text.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
		context.application->addWarning (text.text16 ());
		context.application->addWarning (TrackloftTexts::soundCloudAnswered.get ());
	}
	else
	{
		context.application->addNote (TrackloftTexts::serverError.get ());
		context.application->addNote (TrackloftTexts::soundCloudAnswered.get ());
	}
	String text;
	if (!list)
	{
		text.assign (u"");
		if (root->getText (text))
			report (context, text.text16 ());
		return;
	}
	TDLinkedList<Node*>& children = root->getChildren ();
	for (int32 i = 0; i < children.getCount (); i++)
	{
		Node* node = children.at (i);
		text.assign (u"");
		auto* element = node && node->isKindOf ("Element") ? static_cast<Element*> (node) : nullptr;
		if (isNamed (element, u"error") && element->getText (text))
			report (context, text.text16 ());
	}
}

Element* firstChild (Element* parent, const char16* name)
{
	TDLinkedList<Node*>& children = parent->getChildren ();
	for (int32 i = 0; i < children.getCount (); i++)
		if (Node* node = children.at (i); node && node->isKindOf ("Element") && isNamed (node, name))
			return static_cast<Element*> (node);
	return nullptr;
}

bool isTrackWithId (Element* root)
{
	if (!isNamed (root, u"track"))
		return false;
	String id;
	Element* idElement = firstChild (root, u"id");
	return idElement && idElement->getText (id) && !id.isEmpty ();
}

bool startsWithNoCase (const String& text, const char16* prefix)
{
	ConstString start (prefix);
	return text.length () >= start.length () && text.compare (start, start.length (), kCaseInsensitive) == 0;
}

// Only web addresses go to the browser; anything else in a reply (a file, a
// script) is not opened.
bool openEditPage (PTrackloftApplication* application, const String& address)
{
	if (!startsWithNoCase (address, u"https://") && !startsWithNoCase (address, u"http://"))
		return false;
	GHTMLBrowser* browser = application->getBrowserOpener ();
	return browser && browser->openURL (address.text16 ());
}

void openTrackPage (TransferContext& context, Element* track)
{
	String address;
	Element* permalink = firstChild (track, u"permalink-url");
	bool opened = false;
	if (permalink && permalink->getText (address) && !address.isEmpty ())
	{
		address.append (u"/edit");
		opened = openEditPage (context.application, address);
		if (opened)
			PTrackloftApplication::editPageOpenAllowed = false;
	}
	if (opened)
		return;
	FString file;
	context.request->getFilePath (file);
	String text;
	text.printf (TrackloftTexts::editPageNotOpened.get (), file.text16 ());
	context.application->addNote (text.text16 ());
	context.application->addNote (TrackloftTexts::checkEditPage.get ());
}

} // namespace

bool refusesToken (long httpStatus)
{
	return httpStatus == 401 || httpStatus == 403;
}

bool collectReplyBlock (std::string& reply, const char* data, size_t length)
{
	if (length > kReplyLimit - std::min (reply.size (), kReplyLimit))
		return false;
	if (data)
		reply.append (data, length);
	return true;
}

size_t onResponseData (char* data, size_t size, size_t count, void* context)
{
	auto* transfer = static_cast<TransferContext*> (context);
	if (transfer && !collectReplyBlock (transfer->reply, data, size * count))
	{
		transfer->replyTooLong = true;
		return 0;
	}
	return size * count;
}

namespace {

// The service gave no usable answer: the track failed, and says so, with
// the reason when it is known.
void failWithServerError (TransferContext& context, FTranslatedString& reason = TrackloftTexts::serverError)
{
	context.reply.clear ();
	context.status.assign ("error");
	if (context.request && context.application)
	{
		FString file;
		context.request->getFilePath (file);
		String text;
		text.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
		context.application->addWarning (text.text16 ());
		context.application->addWarning (reason.get ());
	}
}

} // namespace

int64 steadyMilliseconds ()
{
	return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now ().time_since_epoch ())
	    .count ();
}

bool failOverlongReply (TransferContext& context)
{
	if (!context.replyTooLong)
		return false;
	context.replyTooLong = false;
	failWithServerError (context);
	return true;
}

CURLcode setTimeLimits (CURL* handle, bool whole)
{
	CURLcode result = curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, ServiceHosts::getConnectLimit ());
	if (result == CURLE_OK && whole)
		result = curl_easy_setopt (handle, CURLOPT_TIMEOUT, ServiceHosts::getTokenCheckLimit ());
	return result;
}

bool failTimedOutTransfer (TransferContext& context, CURLcode result)
{
	bool tooSlow = context.tooSlow;
	context.tooSlow = false;
	if (result != CURLE_OPERATION_TIMEDOUT && !(result == CURLE_ABORTED_BY_CALLBACK && context.silent))
		return false;
	context.silent = false;
	// The service took the body, but too slowly for any upload to end: a
	// fault of the connection the user may know how to mend, not of an answer.
	failWithServerError (context, tooSlow && result == CURLE_ABORTED_BY_CALLBACK ? TrackloftTexts::connectionTooSlow
	                                                                            : TrackloftTexts::serverError);
	if (context.request && context.application && proxyScriptMissed ())
		context.application->addWarning (TrackloftTexts::proxyScriptNotLoaded.get ());
	return true;
}

void handleReply (TransferContext& context, long httpStatus)
{
	Document document;
	bool loaded = false;
	if (!context.reply.empty ())
	{
		FMemoryStream stream (context.reply.data (), static_cast<int32> (context.reply.size ()));
		loaded = document.load (&stream) && document.getRoot ();
	}
	context.reply.clear ();
	Element* root = loaded ? document.getRoot () : nullptr;
	// The token was refused (revoked since its check): no track goes with it
	// any more, and the end of the run forgets it and opens the login.
	if (refusesToken (httpStatus))
	{
		if (context.application)
			context.application->session.serviceRefusedToken ();
		context.tokenRefused = true;
		return;
	}
	if (isNamed (root, u"error") || isNamed (root, u"errors"))
	{
		context.status.assign ("error");
		reportErrorTexts (context, root, isNamed (root, u"errors"));
		return;
	}
	// A refused request is a failure whatever its body says; without the
	// service's words (an empty 500) the track is still named as not sent.
	if (httpStatus >= 400)
	{
		failWithServerError (context);
		return;
	}
	// Only the service's own answer, the track it made with its id, says the
	// track got there. Any other reply (a portal's page, a proxy's, no XML at
	// all) came from elsewhere: the track is not sent, the run ends, and the
	// request waits for another try.
	if (httpStatus < 200 || httpStatus >= 300 || !isTrackWithId (root))
	{
		context.status.assign ("error");
		if (context.application)
		{
			context.application->setEndText (TrackloftTexts::serviceUnreachable.get ());
			context.application->setCancelRequested (true);
		}
		return;
	}
	// Noted at once: a run that ends after this track keeps its request,
	// whose next try must not send the track again.
	if (context.request && context.application)
	{
		String id;
		firstChild (root, u"id")->getText (id);
		context.application->recordSentTrack (context.request, id);
	}
	if (context.request && !context.guiMode && PTrackloftApplication::editPageOpenAllowed)
		openTrackPage (context, root);
}

int onRequestBegins (void* data, char*, char*, int, int)
{
	auto* context = static_cast<TransferContext*> (data);
	if (!context || ++context->requestsBegun == 1)
		return CURL_PREREQFUNC_OK;
	context->resendRefused = true;
	return CURL_PREREQFUNC_ABORT;
}

CURLcode takeRefusedResend (TransferContext& context, CURLcode result)
{
	bool refused = context.resendRefused;
	context.requestsBegun = 0;
	context.resendRefused = false;
	return refused && result == CURLE_ABORTED_BY_CALLBACK ? CURLE_GOT_NOTHING : result;
}

int32 checkCurlResult (int32 result, TransferContext* context)
{
	if (result == CURLE_OK || result == CURLE_ABORTED_BY_CALLBACK)
		return 0;
	if (context && context->application)
		reportTransferError (context->application, result, context->request, context->proxyPassage);
	return -1;
}

void reportTransferError (PTrackloftApplication* application, int32 result, UploadRequest* request, int32 passage)
{
	// A file of this machine at fault is no connection's.
	bool connection = result != CURLE_SSL_CACERT_BADFILE && !(result == CURLE_READ_ERROR && request);
	if (!connection || !proxyScriptMissed ())
	{
		application->reportCurlError (result, request, passage);
		return;
	}
	// The message as it would be, with the script's line after it.
	std::vector<PTrackloftApplication::HeldError> held;
	std::vector<PTrackloftApplication::HeldError>* previous = PTrackloftApplication::collectErrors (&held);
	application->reportCurlError (result, request, passage);
	PTrackloftApplication::collectErrors (previous);
	for (PTrackloftApplication::HeldError& error : held)
	{
		String detail (error.detail);
		if (!detail.isEmpty ())
			detail.append (u"\n");
		detail.append (TrackloftTexts::proxyScriptNotLoaded.get ());
		if (error.code != 0)
			application->reportError (error.code, detail.text16 ());
		else
			application->setEndText (detail.text16 ());
	}
}

int onUploadProgress (void* data, double, double downloadNow, double uploadTotal, double uploadNow)
{
	auto* context = static_cast<TransferContext*> (data);
	if (!context || !context->application || !gMessenger)
		return 1;
	PTrackloftApplication* application = context->application;
	UploadThread* thread = application->uploadThread;
	if (thread && thread->isStopping ())
		return 1;

	// Nothing sent (taken by the socket) and nothing received for the
	// silence limit: the service no longer answers.
	int64 now = steadyMilliseconds ();
	// A transfer's first call: what ended the one before is no reason of this one.
	if (context->lastActivity == 0)
		context->tooSlow = false;
	if (context->lastActivity == 0 || uploadNow != context->lastSent || downloadNow != context->lastReceived)
	{
		context->lastActivity = now;
		context->lastSent = uploadNow;
		context->lastReceived = downloadNow;
	}
	else if (now - context->lastActivity > ServiceHosts::getSilenceLimit () * 1000)
	{
		context->silent = true;
		return 1;
	}
	// A service that answers before it has taken the body (an error status
	// at once, then its text byte by byte) starts the reply's clock too.
	if (context->replyClockFrom == 0 && (downloadNow > 0 || (uploadTotal > 0 && uploadNow >= uploadTotal)))
		context->replyClockFrom = now;
	if (context->replyClockFrom != 0 && now - context->replyClockFrom > ServiceHosts::getReplyLimit () * 1000)
	{
		context->silent = true;
		return 1;
	}
	// A service that takes the body a few bytes now and then restarts the
	// silence limit every time and would hold a large track for weeks: over
	// each window from the first byte on, the body must keep a minimum pace.
	if (context->replyClockFrom == 0 && uploadNow > 0)
	{
		int64 window = ServiceHosts::getPaceWindow ();
		if (context->paceWindowStart == 0)
		{
			context->paceWindowStart = now;
			context->paceWindowSent = uploadNow;
		}
		else if (now - context->paceWindowStart >= window * 1000)
		{
			if (uploadNow - context->paceWindowSent < static_cast<double> (kMinimumBodyPace * window))
			{
				context->silent = true;
				context->tooSlow = true;
				return 1;
			}
			context->paceWindowStart = now;
			context->paceWindowSent = uploadNow;
		}
	}

	// A message for each block would keep the GUI thread redrawing the same
	// value while the upload waits for the processor, and one for each percent
	// of a fast transfer would still redraw far more often than anyone sees:
	// a changed percent goes at most once per kProgressInterval, except the
	// transfer's first and its 100 %, which always go.
	int64 percent = uploadTotal > 0 ? static_cast<int64> (uploadNow / uploadTotal * 100.0) : 0;
	bool due = context->postedPercent < 0 || percent >= 100 || now - context->progressPostedAt >= kProgressInterval;
	if (percent != context->postedPercent && due)
	{
		context->postedPercent = percent;
		context->progressPostedAt = now;
		FMessage* message = new FMessage ("upload progress");
		if (context->request)
		{
			context->request->addRef ();
			message->setObject ("request", context->request, true);
		}
		message->setInt64 ("progress", percent);
		gMessenger->post (application, message);
	}

	if (application->isCancelRequested () && !PTrackloftApplication::areYouSureAsked)
	{
		application->setAlertShowing (true);
		// A stop that came before the flag was set would never clear it.
		if (thread && thread->isStopping ())
		{
			application->setAlertShowing (false);
			return 1;
		}
		gMessenger->post (application, new FMessage ("show are you sure"));
		int64 asked = steadyMilliseconds ();
		application->waitWhileAlertShowing ();
		PTrackloftApplication::areYouSureAsked = application->isCancelRequested ();
		// The time the user took to answer is no silence of the service, nor
		// time its reply took.
		context->lastActivity = steadyMilliseconds ();
		if (context->replyClockFrom != 0)
			context->replyClockFrom += context->lastActivity - asked;
		if (context->paceWindowStart != 0)
			context->paceWindowStart += context->lastActivity - asked;
	}
	if (thread && thread->isStopping ())
		return 1;
	if (!application->isCancelRequested ())
		return 0;
	// Every byte of the track went before the Abort was confirmed: the
	// service may have taken it. An answer that is there is heard whole (it
	// says whether the track went): the connection is given a moment to
	// show it, and one that has not begun to come by then is not waited for.
	if (uploadTotal > 0 && uploadNow >= uploadTotal)
	{
		if (downloadNow > 0 || !context->reply.empty ())
			return 0;
		int64 at = steadyMilliseconds ();
		if (context->answerLookUntil == 0)
			context->answerLookUntil = at + kAnswerLook;
		if (at < context->answerLookUntil)
			return 0;
	}
	return 1;
}
