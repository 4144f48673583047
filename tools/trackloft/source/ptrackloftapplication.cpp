#include "phasestamps.h"
#include "processtexts.h"
#include "ptrackloftapplication.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "uploadrequest.h"
#include "zlmrapplication.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"
#include "net/furl.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include "uploadthread.h"

#include "gui/dialogs/iprogressdialog.h"

#include <windows.h>

#include <curl/curl.h>

#include <atomic>
#include <new>

namespace {

constexpr uint32 kUtf8 = 65001;

int32 alertThroughController (const char16* message, int32 kind, const char16* button1, const char16* button2,
                              const char16* button3)
{
	// Its text goes where it can be read, and it is closed: the answer that
	// starts nothing more.
	if (PTrackloftApplication::nobodySeesAlerts ())
	{
		PTrackloftApplication::tellUnseen (message);
		return 0;
	}
	return UAlertController::showAlert (message, kind, button1, button2, button3, nullptr);
}

PTrackloftApplication::AlertFunction alertFunction = &alertThroughController;

} // namespace

PTrackloftApplication::PTrackloftApplication ()
: UApplication (1, "Zelmorith Trackloft")
, guiMode (false)
, alertShowing (false)
, uploadThread (nullptr)
, hosts (0, 10)
, queue (0, 10)
, currentRequest (nullptr)
, doneRequests (0, 10)
, failedRequests (0, 10)
, queueLock ("request queue lock")
, requestReceived (false)
, progress (nullptr)
, cancelRequested (false)
, messageLock ("FLock")
, errorMessages (0, 10)
, noteMessages (0, 10)
, finishPending (false)
, networkInitialised (false)
, waitingArguments (0, 10)
, idleTicksWithoutRequest (0)
, translationLoaded (false)
{
	hosts.ownership = 1;
	errorMessages.ownership = 1;
	noteMessages.ownership = 1;
	queue.ownership = 2;
	doneRequests.ownership = 2;
	failedRequests.ownership = 2;
	waitingArguments.ownership = 2;

	// The translation waits for the first "Idle" that gets past the
	// watchdog, by when a request has chosen its language.
	translationSelected = false;
	setVersion (u"1", u"");
	buildHostTable ();
}

PTrackloftApplication::~PTrackloftApplication ()
{
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));

	// A run that an end message cut short must not touch this object once
	// it is gone: it is ended and waited for before the thread goes.
	stopUploadThread ();
	if (uploadThread)
		uploadThread->CmObject::release ();
	uploadThread = nullptr;
	// The request a run had taken when it ended.
	if (currentRequest)
		currentRequest->release ();
	currentRequest = nullptr;

	if (networkInitialised)
	{
		releaseParkedHandle ();
		releaseSharedSessions ();
		curl_global_cleanup ();
	}
	releaseProgress ();
}

CmObject* PTrackloftApplication::clone ()
{
	// The base cannot be copied (it is the process's application object);
	// the program never clones its application.
	return nullptr;
}

void PTrackloftApplication::setAlertFunction (AlertFunction function)
{
	alertFunction = function ? function : &alertThroughController;
}

int32 PTrackloftApplication::showAlert (const char16* message, int32 kind, const char16* button1,
                                        const char16* button2, const char16* button3)
{
	return alertFunction (message, kind, button1, button2, button3);
}

bool PTrackloftApplication::nobodySeesAlerts ()
{
	// A window station that is not visible (a service's; on the stand-in a
	// program without a display and without a test's answers) shows its
	// windows to no one, and an alert there would wait for ever.
	HWINSTA station = GetProcessWindowStation ();
	USEROBJECTFLAGS flags {};
	DWORD needed = 0;
	return station && GetUserObjectInformationW (station, UOI_FLAGS, &flags, sizeof (flags), &needed) &&
	       !(flags.dwFlags & WSF_VISIBLE);
}

void PTrackloftApplication::tellUnseen (const char16* text)
{
	String line (text ? text : u"");
	line.makeNarrow (kUtf8);
	line.append ("\n");
	tellOnStandardError (line.text8 ());
}

bool PTrackloftApplication::showWarnings (const FNPath* document)
{
	if (!nobodySeesAlerts ())
		return UApplication::showWarnings (document);
	const CmLinkedList& list = getWarnings ();
	if (list.getCount () == 0)
		return false;
	for (int32 i = 0; i < list.getCount (); i++)
		if (CmObject* text = list.at (i); text && text->isKindOf ("CmString"))
		{
			String wide (*static_cast<CmString*> (text));
			wide.makeWide ();
			tellUnseen (wide.text16 ());
		}
	clearWarnings ();
	return true;
}

int32 PTrackloftApplication::handleMessage (FMessage* message)
{
	if (!message)
		return UApplication::handleMessage (message);
	if (waitingArgumentsPosted && !message->isMessage ("Idle"))
	{
		waitingArgumentsPosted = false;
		openWaitingArguments ();
		if (message->isMessage ("open waiting arguments"))
			return 1;
	}
	if (message->isMessage ("upload progress"))
		return handleUploadProgress (message);
	if (message->isMessage ("show are you sure"))
		return handleShowAreYouSure (message);
	if (message->isMessage ("upload done"))
		return handleUploadDone (message);
	if (message->isMessage ("token checked"))
		return handleTokenChecked (message);
	if (message->isMessage ("token check phase"))
		return handleTokenCheckPhase (message);
	if (!message->isMessage ("Idle"))
		return UApplication::handleMessage (message);
	requestClaims.keepInClaimsFile ();
	// A request's reads are under way: what the turn would do waits for them.
	if (readsRunning > 0)
		return UApplication::handleMessage (message);

	// The watchdog counts turns, not time: the 21st turn without a request
	// ends a program that was started by hand.
	if (!requestReceived)
		idleTicksWithoutRequest++;
	if (!requestReceived && idleTicksWithoutRequest <= 20)
		return UApplication::handleMessage (message);

	if (!translationLoaded)
	{
		translationLoaded = true;
		if (FTranslationTable* table = FTranslationTable::instance ())
			table->loadTranslations (false);
	}

	// What came while a question was on screen is taken now that none is,
	// once this turn is over: its reads and alerts deliver messages, which
	// must not run under the idle dispatch. The rest of the turn waits for
	// the next one.
	if (waitingArgumentsPosted)
		return UApplication::handleMessage (message);
	if (mayOpenWaitingArguments ())
	{
		if (!gMessenger)
			openWaitingArguments ();
		else
		{
			waitingArgumentsPosted = true;
			gMessenger->post (this, new FMessage ("open waiting arguments"));
			return UApplication::handleMessage (message);
		}
	}
	// A run that ended during a request's reads, which started nothing.
	if (tokenCheck.runEndWaits && !tokenCheck.job && !isUploadRunning () && gMessenger)
	{
		tokenCheck.runEndWaits = false;
		gMessenger->post (this, new FMessage ("upload done"));
	}

	if (!requestReceived)
	{
		noteExitFault (kExitBadArgument);
		setEndText (TrackloftTexts::cannotStartDirectly.get ());
	}
	endStalledUpload ();

	// No lock is held across the alert: its modal loop delivers messages,
	// and the upload thread takes no track once an end message is set.
	String text;
	{
		FGuard guard (messageLock);
		text.assign (endText);
	}
	if (!text.isEmpty ())
	{
		// Shown once: an "Idle" its modal loop delivers finds it shown.
		if (endShown)
			return 1;
		endShown = true;
		closeProgress ();
		describeKeptTracks (text);
		setAlertShowing (true);
		showAlert (text.text16 (), 0, StandardTexts::ok.get ());
		setAlertShowing (false);
		finishUploads ();
		return 1;
	}
	if (finishPending)
	{
		// A logout or a login that another process takes up: tracks not yet
		// sent stay in their request file.
		finishUploads ();
		return 1;
	}
	return UApplication::handleMessage (message);
}

void PTrackloftApplication::startupComplete ()
{
	UApplication::startupComplete ();
	if (gController)
		gController->addIdleListener (this);
	setCollectWarnings (true);
}

bool PTrackloftApplication::openDocument (FNPath* path, int32 flags)
{
	return openFile (path, flags);
}

void PTrackloftApplication::finishWhenIdle ()
{
	bool runEnds = tokenCheck.runEndWaits && gMessenger;
	{
		FGuard guard (queueLock);
		runEnds = runEnds || (uploadThread && (uploadThread->runActive || (uploadThread->endUntold && gMessenger)));
	}
	if (!runEnds)
		finishPending = true;
}

void PTrackloftApplication::finishUploads ()
{
	finishing = true;
	// A second start from now on uploads its request itself.
	takeNoMoreHandOvers ();
	closeProgress ();
	// A question nobody could see decided nothing, nor did a "No": the
	// tracks not sent stay in their request file, as the record tells.
	deleteRequestFile ();
	forgetNotesOfDeletedFiles ();
	// Before the frame goes, so that the start the frame no longer answers
	// (a login redirect, the host's next try) finds its request free.
	requestClaims.releaseAll ();

	setAlertShowing (true);
	showWarnings (nullptr);
	// What came while a question was on screen and can no longer be taken.
	while (tellWaitingArgumentsNotTaken ())
		;
	setAlertShowing (false);

	stampPhase ("finished");
	if (gController)
	{
		// A message posted during a delivery pass waits for the next pass:
		// the program ends on it, not on the next timer tick.
		gController->postQuit ();
		gController->postIdlePass ();
	}
}

void PTrackloftApplication::deleteRequestFile (bool deletable)
{
	// The files before the newest one were kept only because their tracks
	// were still to go; a login the newest one waits for does not keep them.
	for (RunRequestFiles::Held& held : requestFiles.takeAll ())
	{
		dropRequestFile (held.path, held.read, deletable);
		held.path->release ();
	}
}

void PTrackloftApplication::dropRequestFile (FPath* path, const RequestIdentity& read, bool deletable)
{
	// The host may have written a new request under the name since: that
	// one is not this one's to delete. The claim goes after the delete, so
	// that no other instance takes the file in between.
	auto* native = dynamic_cast<FNPath*> (path);
	RequestIdentity now;
	if (deletable && native && nativeFileSystem && requestClaims.holds (read) && RequestClaims::identify (native, now) &&
	    now.isSameRequest (read) && uploadRecord.mayDelete (now.digest))
	{
		// The same bytes in another file (written again by the host): held
		// while it goes, unless another instance has it.
		bool other = !now.isSameFile (read);
		if (!other || requestClaims.hold (now) == RequestClaims::kClaimed)
		{
			nativeFileSystem->deleteFile (path);
			if (other)
				requestClaims.release (now);
		}
	}
	requestClaims.release (read);
}

void PTrackloftApplication::closeProgress ()
{
	if (progress)
		progress->close ();
}

void PTrackloftApplication::releaseProgress ()
{
	if (progress)
		progress->release ();
	progress = nullptr;
}
