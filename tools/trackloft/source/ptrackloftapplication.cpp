#include "ptrackloftapplication.h"

PTrackloftApplication::PTrackloftApplication ()
: UApplication (1, "Zelmorith Trackloft")
, guiMode (false)
, alertShowing (false)
, requestFileUrl (nullptr)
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
, loggedInThisRun (false)
, networkInitialised (false)
, requireLogin (false)
, requestFileDeletable (true)
{
	hosts.ownership = 1;
	errorMessages.ownership = 1;
	noteMessages.ownership = 1;
	queue.ownership = 2;
	doneRequests.ownership = 2;
	failedRequests.ownership = 2;
}

PTrackloftApplication::~PTrackloftApplication ()
{
}
