#pragma once
// UploadThread: the worker that sends the queued tracks, one multipart POST
// to the API's "/tracks" each, and reports to the GUI thread only by posted
// messages and the application's message lists.

#include "base/fthread.h"
#include "collect/cmobject.h"

#include <atomic>

class PTrackloftApplication;
class ZlmrApplication;

class UploadThread: public FThread, public CmObject
{
public:
	UploadThread (PTrackloftApplication* application, ZlmrApplication* host);
	~UploadThread () override;

	// One run: every request the queue gives, then "upload done".
	int32 run () override;

	// Starts a new run once the previous one (if any) has returned; false
	// when the thread could not be made.
	bool startRun ();
	// Ends a run that is still going on (its transfer is aborted, a question
	// it waits for is given up) and waits until it has returned. False when
	// it has not: the run is held in an open or a read of a track's file that
	// has gone on for kStopLimit (a share that stalled), which nothing can
	// cut short.
	[[nodiscard]] bool stop ();
	bool isStopping () const { return stopping.load (); }

	// Since when (ms of the steady clock) the run's current open or read of
	// a track's file has been under way; 0 while none is. Any thread.
	int64 getReadingSince () const { return readingSince.load (); }
	void setReadingSince (int64 milliseconds) { readingSince = milliseconds; }
	// How long an open or a read may hold a cancel or a stop before the
	// program gives up waiting for it (ms).
	static constexpr int64 kStopLimit = 10000;

	// A track of the last run failed because its file changed or could not
	// be read: the request file stays for another try, also when the retry is
	// declined. Set by the run, read on the GUI thread after "upload done".
	bool hadBrokenFile () const { return brokenFile.load (); }

	PTrackloftApplication* application;  // the owner, not retained
	ZlmrApplication* host;               // whose token signs the uploads, not retained

	// A run takes requests (under the application's queueLock): set by the
	// start, cleared by the run when it finds the queue empty.
	bool runActive = false;
	// The run is over and its "upload done" not yet handled (queueLock).
	bool endUntold = false;
	// The service refused the run's token: the run takes nothing more, and
	// the GUI, at "upload done", forgets the token and offers the login
	// (queueLock; set by the run, cleared by the GUI). The HTTP status of
	// the refusal, for the words of its end.
	bool tokenRefused = false;
	long refusedStatus = 0;
	// Taken by the GUI, its end not yet handled (GUI thread).
	bool refusalUntold = false;
	bool everStarted = false;

private:
	std::atomic<bool> stopping {false};
	std::atomic<int64> readingSince {0};
	std::atomic<bool> brokenFile {false};
};
