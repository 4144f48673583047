#pragma once
// PTrackloftApplication: the upload tool's one application object. It holds the
// state of one run: the host table, the request queue with the done and failed
// lists, the progress dialog, the pending end message and the collected texts.

#include "base/fstring.h"
#include "base/fthread.h"
#include "collect/cmarray.h"
#include "gui/app/uapp.h"

class FMessage;
class FNPath;
class FUrl;
class IProgressDialog;
class UploadRequest;
class UploadThread;
class ZlmrApplication;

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
	// ---- End of application ----

	// ---- Host table and token cache ----
	// ---- End of host table and token cache ----

	// ---- Error codes and texts ----
	// ---- End of error codes and texts ----

	// ---- Request file reader ----
	// ---- End of request file reader ----

	// ---- Upload worker, progress, cancel and retry ----
	// The GUI thread's side of the upload thread's messages "upload progress",
	// "show are you sure" and "upload done": 1 handled, -1 the progress dialog
	// could not be driven.
	int32 handleUploadProgress (FMessage* message);
	int32 handleShowAreYouSure (FMessage* message);
	int32 handleUploadDone (FMessage* message);
	// Ends a run of the upload thread that still goes on and waits for it, so
	// that nothing of it outlives the application object.
	void stopUploadThread ();
	// ---- End of upload worker, progress, cancel and retry ----

	// ---- Browser login and opening a request ----
	// The program's argument: a request file or a login redirect address.
	// False when it was refused or not read at all.
	bool openFile (FNPath* path, int32 options);
	// ---- End of browser login and opening a request ----

	// The fields of one run, in order. The upload thread reads and writes
	// queue, currentRequest, doneRequests and failedRequests under queueLock,
	// and endText, errorMessages and noteMessages under messageLock.
	bool guiMode;
	bool alertShowing;
	FUrl* requestFileUrl;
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
	FString endText;
	FLock messageLock;
	CmArray errorMessages;    // CmStrings, owned
	CmArray noteMessages;     // CmStrings, owned
	bool finishPending;
	bool loggedInThisRun;
	bool networkInitialised;
	bool requireLogin;
	bool requestFileDeletable;
	FEvent alertAnswered;     // set whenever alertShowing drops to false

	// ---- Fields of the application ----
	// ---- End of fields of the application ----

	// ---- Fields of the host table ----
	// ---- End of fields of the host table ----

	// ---- Fields of the request file reader ----
	// ---- End of fields of the request file reader ----

	// ---- Fields of the upload worker ----
	// ---- End of fields of the upload worker ----

	// ---- Fields of the browser login ----
	// ---- End of fields of the browser login ----
};
