// A request argument's reads on a thread of their own, behind the progress
// window: the GUI thread keeps the window live and Abort working until they
// are done, then reads the request with what they found.

#include "requestreads.h"

#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "transfercontext.h"

#include "base/fwidechar.h"
#include "gui/app/uctrler.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

std::atomic<int32> readsUnderWay {0};
// The reads the request reader answers from. GUI thread.
const RequestReads* readsInUse = nullptr;

// Set by the reads' thread when they are done; the GUI thread wakes on it.
struct Done
{
	std::atomic<bool> flag {false};
	HANDLE event = CreateEventW (nullptr, TRUE, FALSE, nullptr);
	~Done ()
	{
		if (event)
			CloseHandle (event);
	}
	bool isSet () const { return flag.load (std::memory_order_acquire); }
	void wait (DWORD milliseconds) const
	{
		if (event)
			WaitForSingleObject (event, milliseconds);
		else
			Sleep (milliseconds);
	}
};

struct Running
{
	std::function<void ()> work;
	std::shared_ptr<Done> done;
};

DWORD WINAPI runReads (LPVOID data)
{
	auto* running = static_cast<Running*> (data);
	running->work ();
	running->done->flag.store (true, std::memory_order_release);
	if (running->done->event)
		SetEvent (running->done->event);
	delete running;
	// The last thing it does: the program may end at once without it.
	readsUnderWay--;
	return 0;
}

std::u16string fullPathOf (const FPath& path)
{
	String text;
	path.getFullPath (text);
	text.makeWide ();
	return std::u16string (text.text16 () ? text.text16 () : u"");
}

} // namespace

RequestReads::~RequestReads ()
{
	if (handle)
		CloseHandle (static_cast<HANDLE> (handle));
}

void RequestReads::openRequest ()
{
	waitWhileHeld ("request");
	opened = RequestClaims::openToClaim (&requestFile, handle, file);
}

void RequestReads::readRequest ()
{
	waitWhileHeld ("request");
	bytesRead = RequestClaims::readClaimed (handle, file, bytes);
	if (!bytesRead)
		return;
	waitWhileHeld ("own");
	if (languageWanted)
		languageStored = PTrackloftApplication::readStoredLanguage (storedLanguage);
	if (!file.digest.isEmpty ())
	{
		noteRead = true;
		noteFound = SentNote::find (file.digest, noted);
	}
	std::vector<String> paths;
	listRequestTrackFiles (bytes, paths);
	waitWhileHeld ("audio");
	for (const String& path : paths)
	{
		FNPath named (path.text16 (), FPath::kFile);
		std::u16string key = fullPathOf (named);
		if (files.count (key))
			continue;
		TrackFile& found = files[key];
		found.stamped = found.stamp.lookAt (named);
		found.exists = nativeFileSystem && nativeFileSystem->exists (&named);
	}
}

const RequestReads::TrackFile* RequestReads::findFile (const FPath& path) const
{
	auto found = files.find (fullPathOf (path));
	return found == files.end () ? nullptr : &found->second;
}

RequestReads::InUse::InUse (const RequestReads* reads) : previous (readsInUse)
{
	readsInUse = reads;
}

RequestReads::InUse::~InUse ()
{
	readsInUse = previous;
}

bool RequestReads::lookAt (const FNPath& file, AudioStamp& stamp)
{
	if (const TrackFile* found = readsInUse ? readsInUse->findFile (file) : nullptr)
	{
		stamp = found->stamped ? found->stamp : AudioStamp ();
		return found->stamped;
	}
	return stamp.lookAt (file);
}

bool RequestReads::exists (FPath& path)
{
	if (const TrackFile* found = readsInUse ? readsInUse->findFile (path) : nullptr)
		return found->exists;
	return nativeFileSystem && nativeFileSystem->exists (&path);
}

bool RequestReads::findNote (const ConstString& digest, std::vector<SentNote::Track>& tracks)
{
	if (readsInUse && readsInUse->noteRead && readsInUse->file.digest == digest)
	{
		tracks = readsInUse->noted;
		return readsInUse->noteFound;
	}
	return SentNote::find (digest, tracks);
}

bool RequestReads::findStoredLanguage (String& code)
{
	if (readsInUse && readsInUse->languageWanted && readsInUse->bytesRead)
	{
		code.assign (readsInUse->storedLanguage);
		return readsInUse->languageStored;
	}
	return PTrackloftApplication::readStoredLanguage (code);
}

int32 RequestReads::stillRunning ()
{
	return readsUnderWay.load ();
}

void RequestReads::waitWhileHeld (const char8* kind)
{
	static const std::u16string hold = [] {
		const char* value = std::getenv ("TRACKLOFT_HOLD_READS");
		std::u16string name;
		for (const char* c = value; c && *c; c++)
			name += static_cast<char16> (static_cast<unsigned char> (*c));
		return name;
	}();
	if (hold.empty ())
		return;
	std::u16string kinded = hold + u".";
	for (const char8* c = kind; *c; c++)
		kinded += static_cast<char16> (*c);
	auto held = [] (const std::u16string& name) {
		return GetFileAttributesW (asWCHAR (name.c_str ())) != INVALID_FILE_ATTRIBUTES;
	};
	while (held (hold) || held (kinded))
		Sleep (10);
}

//------------------------------------------------------------------------------
// The GUI thread's side

bool PTrackloftApplication::awaitOffGuiThread (std::function<void ()> work)
{
	auto done = std::make_shared<Done> ();
	auto* running = new (std::nothrow) Running {std::move (work), done};
	if (!running)
		return false;
	readsUnderWay++;
	HANDLE thread = CreateThread (nullptr, 0, &runReads, running, 0, nullptr);
	if (!thread)
	{
		// No thread to be had: the reads are made here, as they were before.
		readsUnderWay--;
		running->work ();
		delete running;
		return true;
	}
	CloseHandle (thread);

	// Meanwhile a hand-over waits, as during a question, and the "Idle"
	// turns leave the run as it is.
	readsRunning++;
	int32 questionsBefore = cancelQuestionsShown;
	bool asked = false;
	bool completed = true;
	int64 began = steadyMilliseconds ();
	while (!done->isSet ())
	{
		// Reads that take longer than a moment (a share that wakes up, or
		// sleeps) have the window with its Abort; quick ones leave the
		// window to come as before, with the request's language chosen.
		if (!progress && !readWindowShown && steadyMilliseconds () - began >= kReadWindowDelay)
		{
			readWindowShown = true;
			if (handleUploadProgress (nullptr) == 1)
				stampPhase ("request window shown");
			continue;
		}
		if (isCancelRequested () && !isAlertShowing ())
		{
			// Abort asks, as during the token check; a question the upload
			// thread or the token check asked meanwhile answers for both.
			// While one of them goes on, it asks.
			bool othersAsk = (tokenCheck.job && !tokenCheck.answerWaitsForReads) || isUploadRunning ();
			if (!asked && cancelQuestionsShown == questionsBefore && !othersAsk)
			{
				asked = true;
				handleShowAreYouSure (nullptr);
				continue;
			}
			if (asked || cancelQuestionsShown != questionsBefore)
			{
				completed = false;
				break;
			}
		}
		if (!gController || gController->isQuitting ())
		{
			completed = false;
			break;
		}
		gController->processEvents ();
		if (!done->isSet () && !gController->hasPendingEvents ())
			done->wait (2);
	}
	readsRunning--;
	if (readsRunning == 0 && tokenCheck.answerWaitsForReads && gMessenger)
	{
		tokenCheck.answerWaitsForReads = false;
		gMessenger->post (this, new FMessage ("token checked"));
	}
	return completed;
}

int32 PTrackloftApplication::readRequestArgument (FNPath* path, RequestIdentity& read,
                                                  std::shared_ptr<RequestReads>& reads, bool& aborted)
{
	aborted = false;
	read = {};
	reads = std::make_shared<RequestReads> ();
	reads->requestFile = *path;
	reads->languageWanted = !translationLoaded;
	std::shared_ptr<RequestReads> job = reads;
	if (!awaitOffGuiThread ([job] { job->openRequest (); }))
	{
		aborted = true;
		return RequestClaims::kNotClaimable;
	}
	if (reads->opened != RequestClaims::kClaimed)
		return reads->opened;
	RequestIdentity claimed = reads->file;
	int32 held = requestClaims.hold (claimed);
	if (held != RequestClaims::kClaimed)
		return held;
	if (!awaitOffGuiThread ([job] { job->readRequest (); }))
	{
		requestClaims.release (claimed);
		aborted = true;
		return RequestClaims::kNotClaimable;
	}
	if (!reads->bytesRead)
	{
		requestClaims.release (claimed);
		return reads->bytes.isTooLarge () ? RequestClaims::kTooLarge : RequestClaims::kNotClaimable;
	}
	read = reads->file;
	return RequestClaims::kClaimed;
}

bool PTrackloftApplication::endAbortedRead ()
{
	// As an Abort during the token check: nothing of the request went, and
	// its file stays where it is for another try.
	// A run it stopped too ends as a cancelled run does.
	noteExitFault (kExitNotAllSent);
	finishWhenIdle ();
	return false;
}

void PTrackloftApplication::languageChosenAfterWindow ()
{
	// The window keeps the words it came with; what comes after it is said
	// in the request's language.
	if (readWindowShown)
		FTranslatedString::forgetAll ();
}
