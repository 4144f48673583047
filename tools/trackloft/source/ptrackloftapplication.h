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
	// its own reference); each dropped one raises error 4. runningHost is the
	// host of an upload that runs, or null. *defaults gets the defaults request
	// with one reference for the caller for kRequestFileRead and
	// kRequestFileOtherHost, else null. The file is closed on every path.
	int32 readRequestFile (class FPath* path, ZlmrApplication* runningHost, CmArray& requests,
	                       UploadRequest** defaults);
	// Opens the file for reading (mode 5), parses and closes it. The document,
	// for the caller to release, when its root is an "AudioExportDescription"
	// element of version 1.0 or more; else null. opened (may be null) tells
	// whether the file could be opened at all.
	class Document* loadRequestDocument (class FPath* path, bool* opened);
	// The defaults request (one reference for the caller) made from the
	// root's "Application" and "Configuration", or null (errors 15, 16). Also
	// sets requireLogin and guiMode.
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
