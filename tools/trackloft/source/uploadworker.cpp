#include "outbox.h"
#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "servicehosts.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "transferproxy.h"
#include "trustedauthorities.h"
#include "uploadrequest.h"
#include "uploadthread.h"
#include "zlmrapplication.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fsecret.h"
#include "gui/app/uctrler.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

void postToApplication (PTrackloftApplication* application, FMessage* message)
{
	if (gMessenger)
		gMessenger->post (application, message);
	else
		message->release ();
}

} // namespace

//------------------------------------------------------------------------------
// The queue

std::atomic<bool> PTrackloftApplication::editPageOpenAllowed {true};
std::atomic<bool> PTrackloftApplication::areYouSureAsked {false};

void PTrackloftApplication::queueRequest (UploadRequest* request)
{
	if (!request)
		return;
	bool ok = false;
	{
		FGuard guard (queueLock);
		ok = queue.add (request);
	}
	if (!ok)
		reportError (12);
}

UploadRequest* PTrackloftApplication::takeNextRequest ()
{
	bool ok = true;
	UploadRequest* request = nullptr;
	{
		FGuard guard (queueLock);
		request = takeNextRequestLocked (ok);
	}
	if (!ok)
		reportError (kErrorTakeFailed);
	return request;
}

bool PTrackloftApplication::isRunLoggedOut () const
{
	// A token the service refused ends the run as a logout does.
	return uploadThread &&
	       (uploadThread->tokenRefused || (uploadThread->host && uploadThread->host->accessToken.isEmpty ()));
}

UploadRequest* PTrackloftApplication::takeNextRequestLocked (bool& ok)
{
	FGuard guard (queueLock);
	bool cancel = isCancelRequested ();
	if (currentRequest)
	{
		// A request interrupted by a cancel goes back to the end of the queue;
		// one whose answer came after the Abort went. One whose token was
		// refused goes first again, with the login.
		if (uploadThread && uploadThread->tokenRefused && !currentRequest->sent)
			ok = queue.insertAt (0, currentRequest) && ok;
		else if (cancel && !currentRequest->sent)
			ok = queue.add (currentRequest) && ok;
		else
			ok = doneRequests.add (currentRequest) && ok;
		currentRequest->release ();
		currentRequest = nullptr;
	}
	// After a logout nothing more goes with the token the user logged out
	// of: the tracks not begun stay queued for a login.
	// Nor once the run is ending with its end message.
	if (!cancel && !isRunLoggedOut () && !endPending)
	{
		CmObject* next = queue.at (0);
		if (next && next->isKindOf ("UploadRequest"))
		{
			currentRequest = static_cast<UploadRequest*> (next);
			currentRequest->addRef ();
			ok = queue.removeAt (0) && ok;
		}
	}
	return currentRequest;
}

void PTrackloftApplication::finishRequest (UploadRequest* request)
{
	if (!request)
		return;
	bool ok = true;
	{
		FGuard guard (queueLock);
		if (!failedRequests.containsIdentical (request))
			ok = failedRequests.add (request) && ok;
		if (queue.containsIdentical (request))
			ok = queue.remove (request) && ok;
		if (doneRequests.containsIdentical (request))
			ok = doneRequests.remove (request) && ok;
		if (currentRequest == request)
		{
			currentRequest->release ();
			currentRequest = nullptr;
		}
	}
	// messageLock is never taken under queueLock (the GUI takes them the
	// other way round).
	if (!ok)
		reportError (kErrorFinishFailed);
}

bool PTrackloftApplication::isUploadRunning ()
{
	FGuard guard (queueLock);
	return uploadThread && uploadThread->runActive;
}

void PTrackloftApplication::takeTokenRefusal ()
{
	ZlmrApplication* host = nullptr;
	{
		FGuard guard (queueLock);
		if (!uploadThread || !uploadThread->tokenRefused)
			return;
		uploadThread->tokenRefused = false;
		uploadThread->refusalUntold = true;
		host = uploadThread->host;
	}
	// As a logout does; the empty token keeps the run from taking more.
	if (host)
		forgetToken (host);
}

bool PTrackloftApplication::waitForLoginAfterRefusal ()
{
	if (!uploadThread || !uploadThread->refusalUntold)
		return false;
	uploadThread->refusalUntold = false;
	bool otherFailed = false;
	{
		FGuard guard (queueLock);
		otherFailed = failedRequests.getCount () > 0;
		// A track that failed for another reason cannot be tried again
		// without a token either: it waits for the login too, ahead of the
		// others, as it went before them. Its reason is still shown.
		while (failedRequests.getCount () > 0 &&
		       queue.insertAt (0, failedRequests.at (failedRequests.getCount () - 1)))
			failedRequests.removeAt (failedRequests.getCount () - 1);
	}
	if (otherFailed)
		noteExitFault (kExitNotAllSent);
	// The token a login of this process brought: another login would meet
	// the same refusal. The user learns what the service said, and the
	// request waits for another try.
	if (session.loggedInThisRun)
	{
		String code;
		code.printf (TrackloftTexts::soundCloudErrorCode.get (), static_cast<int32> (uploadThread->refusedStatus));
		String text (TrackloftTexts::tokenRefusedAfterLogin.get ());
		text.append (u"\n");
		text.append (TrackloftTexts::soundCloudAnswered.get ());
		text.append (u"\n");
		text.append (code);
		noteExitFault (kExitNotAllSent);
		setEndText (text.text16 ());
		return true;
	}
	// The one login of an export without a token: the connect page, or its
	// address where nobody sees the browser.
	if (decideLogin (uploadThread->host, kTokenRefused) != kBrowserOpened)
	{
		noteExitFault (kExitNotAllSent);
		return true;
	}
	waitQueuedForLogin (queue, true);
	session.setWaitingForLogin (true);
	addNote (TrackloftTexts::tokenRefusedTracksWait.get ());
	return true;
}

void PTrackloftApplication::startUpload (ZlmrApplication* host)
{
	if (!host && (!uploadThread || !uploadThread->application))
	{
		reportError (19);
		return;
	}
	if (!ensureNetworkInit ())
		return;
	if (!uploadThread)
	{
		uploadThread = new (std::nothrow) UploadThread (this, host);
		if (!uploadThread)
		{
			setEndText (TrackloftTexts::outOfMemory.get ());
			return;
		}
	}
	// A run that still takes requests finds the new ones in the queue; once
	// it has found the queue empty it is over, and a new run starts.
	bool startNow = false;
	{
		FGuard guard (queueLock);
		if (!uploadThread->runActive)
		{
			uploadThread->runActive = true;
			if (host)
				uploadThread->host = host;
			startNow = true;
		}
	}
	// The end of a run that was over before a request's check or reads is
	// told by this run's own "upload done": posted as well, it would end the
	// program twice.
	if (startNow)
		tokenCheck.runEndWaits = false;
	if (startNow && !uploadThread->startRun ())
		uploadStartFailed ();
	stampPhase ("upload started");
}

void PTrackloftApplication::uploadStartFailed ()
{
	{
		FGuard guard (queueLock);
		if (uploadThread)
			uploadThread->runActive = false;
	}
	// The next "Idle" shows why and closes down; the tracks stay in their file.
	setEndText (TrackloftTexts::outOfMemory.get ());
}

void PTrackloftApplication::stopUploadThread ()
{
	stopTokenCheck ();
	if (!uploadThread)
		return;
	if (!uploadThread->stop ())
	{
		// The run still uses this object and its transfer, and nothing can
		// take it out of its read: the program ends without them.
		const char line[] = "trackloft: reading a track's file does not end: the program ends without it\n";
		OutputDebugStringA (line);
		fputs (line, stderr);
		fflush (stderr);
		std::_Exit (1);
	}
	// What the run posted last must not reach an application that goes.
	if (gMessenger)
		for (const char8* id : {"upload progress", "show are you sure", "upload done"})
		{
			FMessage* filter = new FMessage (id);
			gMessenger->removePosted (this, filter);
			filter->release ();
		}
}

void PTrackloftApplication::endStalledUpload ()
{
	if (!uploadThread || !isCancelRequested ())
		return;
	int64 since = uploadThread->getReadingSince ();
	if (since == 0 || steadyMilliseconds () - since < UploadThread::kStopLimit)
		return;
	FString file;
	{
		FGuard guard (queueLock);
		if (currentRequest)
			currentRequest->getFilePath (file);
	}
	String text;
	text.printf (TrackloftTexts::fileStalled.get (), file.text16 ());
	setEndText (text.text16 ());
}

//------------------------------------------------------------------------------
// UploadThread

UploadThread::UploadThread (PTrackloftApplication* application, ZlmrApplication* host)
: FThread ("Upload Thread")
, application (application)
, host (host)
{
	setPriority (4);
}

UploadThread::~UploadThread ()
{
}

bool UploadThread::startRun ()
{
	if (everStarted)
	{
		// The previous run has posted "upload done" as its last act; let it
		// return before the thread is started again.
		waitForEnd (0xFFFFFFFF);
		if (handle)
		{
			CloseHandle (handle);
			handle = nullptr;
		}
	}
	start ();
	// A thread that could not be made leaves no handle.
	everStarted = handle != nullptr;
	return everStarted;
}

bool UploadThread::stop ()
{
	// The cancel first: the run's last take then puts its current request
	// back into the queue, so nothing is left half-held.
	application->setCancelRequested (true);
	stopping = true;
	// Releases a progress callback that waits for the answer to the cancel
	// question; it sees stopping and aborts.
	application->setAlertShowing (false);
	if (!everStarted)
		return true;
	// libcurl comes back to its callbacks within its own limits; a read of a
	// file is the one wait that nothing ends.
	while (!waitForEnd (100))
	{
		int64 since = readingSince.load ();
		if (since != 0 && steadyMilliseconds () - since >= kStopLimit)
			return false;
	}
	return true;
}

int32 UploadThread::run ()
{
	stampPhase ("upload thread runs");
	TransferContext context;
	context.application = application;
	brokenFile = false;

	// The token check's handle when it left one: its connection is open.
	CURL* curl = takeTransferHandle ();
	if (!curl)
	{
		application->reportError (20);
		FGuard guard (application->queueLock);
		runActive = false;
		return -1;
	}

	String url ("");
	url.printf ("https://%s/tracks", ServiceHosts::getApiHost ());

	checkCurlResult (curl_easy_setopt (curl, CURLOPT_URL, url.text8 ()), &context);
	// The resend refusal and the connection kept from the token check are
	// built on HTTP/1.1's one request at a time on a connection.
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_HTTP_VERSION, static_cast<long> (CURL_HTTP_VERSION_1_1)), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_NOPROGRESS, 0L), &context);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_PROGRESSFUNCTION, &onUploadProgress), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_PROGRESSDATA, &context), &context);
#pragma GCC diagnostic pop
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L), &context);
	checkCurlResult (setTrustedAuthorities (curl), &context);
	bool scriptFailed = false;
	checkCurlResult (setTransferProxy (curl, ServiceHosts::getApiHost (), context.throughProxy, &scriptFailed), &context);
	if (scriptFailed)
		tellProxyScriptMissed ();
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_READFUNCTION, &onFilePartData), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, &onResponseData), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_WRITEDATA, &context), &context);
	if (CURLSH* share = sharedSessions ())
		checkCurlResult (curl_easy_setopt (curl, CURLOPT_SHARE, share), &context);
	checkCurlResult (setTimeLimits (curl, false), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_PREREQFUNCTION, &onRequestBegins), &context);
	checkCurlResult (curl_easy_setopt (curl, CURLOPT_PREREQDATA, &context), &context);

	for (;;)
	{
		UploadRequest* request = nullptr;
		bool ok = true;
		{
			// The take and the end of the run are one step under the queue
			// lock: a request queued after it finds no run and starts one.
			FGuard guard (application->queueLock);
			request = application->takeNextRequestLocked (ok);
			if (!request)
			{
				runActive = false;
				endUntold = true;
			}
			else
			{
				// The token and the mode the track starts with: a login or a
				// request that comes meanwhile changes them under this lock.
				wipeText (context.accessToken);
				if (host)
					context.accessToken.assign (host->accessToken);
				context.guiMode = application->guiMode;
			}
		}
		if (!ok)
			application->reportError (PTrackloftApplication::kErrorTakeFailed);
		if (!request)
			break;
		context.request = request;
		context.status.assign ("");
		context.reply.clear ();
		context.replyTooLong = false;
		context.postedPercent = -1;
		context.progressPostedAt = 0;
		context.lastActivity = 0;
		context.silent = false;
		context.replyClockFrom = 0;
		context.paceWindowStart = 0;
		context.paceWindowSent = 0;

		// The GUI opens the progress dialog, and with it its Cancel, before
		// the track's file is opened: an open may wait as a read may (a share
		// that stalled).
		FMessage* opening = new FMessage ("upload progress");
		opening->setInt64 ("progress", 0);
		request->addRef ();
		opening->setObject ("request", request, true);
		postToApplication (application, opening);

		FString audioPath;
		request->getFilePath (audioPath);
		FormFiles files;
		files.audio.thread = this;
		files.artwork.thread = this;
		int32 opened = audioPath.isEmpty () ? FilePartData::kNotOpened : files.audio.open (request->audioFile);
		// A stop that came while the open waited: the next take puts the
		// request back.
		if (isStopping ())
		{
			files.close ();
			continue;
		}
		if (opened != FilePartData::kOpened)
		{
			String text;
			if (opened == FilePartData::kNotRegular)
				PTrackloftApplication::formatFileText (TrackloftTexts::notRegularFile, request->audioFile, text);
			else
				PTrackloftApplication::describeUnusableFile (request->audioFile, text);
			application->addWarning (text.text16 ());
			application->finishRequest (request);
			continue;
		}
		AudioStamp asOpened {static_cast<uint32> (files.audio.volume), files.audio.index, files.audio.size,
		                    static_cast<int64> (files.audio.lastWrite), files.audio.changed};
		application->noteAudioAsSent (request, asOpened);
		// These very bytes of the track went already: a version before this
		// one went after its audio had become this one.
		if (!request->requestDigest.isEmpty () &&
		    application->uploadRecord.wentBefore (request->requestDigest, request->trackIndex, String (audioPath), asOpened))
		{
			files.close ();
			application->uploadRecord.markSent (request->requestDigest, request->trackIndex, asOpened);
			FGuard guard (application->queueLock);
			request->sent = true;
			continue;
		}

		// Noted before its bytes go: a run that ends before the answer came
		// leaves word that the track may have gone up.
		bool onItsWay = false;
		if (!request->requestDigest.isEmpty () && request->trackIndex >= 0)
		{
			Outbox::SentTrack going;
			going.index = request->trackIndex;
			going.path.assign (audioPath);
			going.volume = asOpened.volume;
			going.fileIndex = asOpened.index;
			going.size = asOpened.size;
			going.modified = asOpened.modified;
			going.changed = asOpened.changed;
			onItsWay = Outbox::addOnItsWay (request->requestDigest, request->requestFilePath, going) == Outbox::kStored;
		}

		struct curl_httppost* first = nullptr;
		struct curl_httppost* last = nullptr;
		buildUploadForm (context, files, &first, &last);
		stampPhase ("form built");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
		checkCurlResult (curl_easy_setopt (curl, CURLOPT_HTTPPOST, first), &context);
#pragma GCC diagnostic pop

		stampPhase ("transfer begun");
		// Nothing goes out for a stop that came while the artwork's open waited.
		bool stoppedBefore = isStopping ();
		CURLcode result = stoppedBefore ? CURLE_ABORTED_BY_CALLBACK : takeRefusedResend (context, curl_easy_perform (curl));
		stampPhase ("transfer ended");
		long answered = 0;
		if (result == CURLE_OK)
			curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &answered);
		// The service surely made no track: nothing went out, no connection
		// was made, or an answer refused it (a gateway's 502 or 504 says
		// nothing of what the service did).
		bool refused = answered >= 400 && answered != 502 && answered != 504;
		if (onItsWay && (stoppedBefore || result == CURLE_COULDNT_RESOLVE_PROXY || result == CURLE_COULDNT_RESOLVE_HOST ||
		                 result == CURLE_COULDNT_CONNECT || refused))
			Outbox::removeOnItsWay (request->requestDigest, request->trackIndex);
		stampTransferFigures (curl);
		context.proxyPassage = proxyPassageAfter (curl, context.throughProxy);
		// A file that changed or could not be read fails its track; the
		// service is not at fault, and the run goes on.
		bool fileFailed = failBrokenFilePart (context, files);
		if (fileFailed)
			brokenFile = true;
		if (!fileFailed && failTimedOutTransfer (context, result))
		{
			// The service does not answer: the run ends as a confirmed
			// cancel does, the errors are shown and the tracks not sent stay
			// in the request file.
			application->setCancelRequested (true);
		}
		// A reply cut off at its limit fails the track with the communication
		// error; it is no fault of the program, and the run goes on.
		else if (!fileFailed && !failOverlongReply (context))
		{
			if (checkCurlResult (result, &context) != 0)
				context.status.assign ("error");  // the track did not get through
			else if (result == CURLE_OK)
			{
				long httpStatus = 0;
				curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &httpStatus);
				handleReply (context, httpStatus);
			}
		}
		if (context.tokenRefused)
		{
			// Nothing more goes with this token: the next take puts the
			// track back and ends the run.
			context.tokenRefused = false;
			long httpStatus = 0;
			curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &httpStatus);
			FGuard guard (application->queueLock);
			tokenRefused = true;
			refusedStatus = httpStatus;
		}
		else if (context.status == "error")
			application->finishRequest (request);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
		curl_easy_setopt (curl, CURLOPT_HTTPPOST, static_cast<curl_httppost*> (nullptr));
		curl_formfree (first);
#pragma GCC diagnostic pop
		files.close ();
	}
	wipeText (context.accessToken);

	curl_easy_cleanup (curl);
	holdAtRunEnd ();
	postToApplication (application, new FMessage ("upload done"));
	// The end of the run is shown at once, not on the next timer tick.
	if (UController* controller = gController)
		controller->postIdlePass ();
	stampPhase ("upload done posted");
	return 0;
}
