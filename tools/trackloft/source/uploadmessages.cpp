#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "sentnote.h"
#include "tracklofttexts.h"
#include "transfercontext.h"
#include "uploadrequest.h"
#include "uploadthread.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "gui/dialogs/iprogressdialog.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace TrackloftTexts {
FTranslatedString sameRequestInHand (
    "The file \"%s\" was handed over again with the same request as one being uploaded: its tracks are uploaded once.");
FTranslatedString settingsFolderNotUsable ("The folder \"%s\", where Zelmorith Trackloft keeps its own files, cannot be used.");
FTranslatedString andMoreFiles ("... and %i more.");
FTranslatedString tracksStayInRequest ("The tracks not uploaded stay in the request file \"%s\".");
FTranslatedString audioChangedGoesAgain (
    "The file \"%s\" has changed since it was handed over: the new version is uploaded after the one before.");
FTranslatedString audioChangedBeforeUpload (
    "The file \"%s\" changed after it was handed over, before it was uploaded: the new version is uploaded, and the request file is kept.");
} // namespace TrackloftTexts

namespace {

// Folds a step's result into the first failure.
void fold (tresult& result, tresult step)
{
	if (result == 0)
		result = step;
}

} // namespace

namespace {

// A yes-or-no question: 1 "Yes", 2 "No", 0 closed otherwise.
int32 askYesNo (const char16* message)
{
	return PTrackloftApplication::showAlert (message, 1, StandardTexts::yes.get (), StandardTexts::no.get ());
}

bool hasEndMessage (PTrackloftApplication& application)
{
	FGuard guard (application.messageLock);
	return !application.endText.isEmpty ();
}

// Hands the texts of a list to the base's message collection, in order.
void collectTexts (PTrackloftApplication& application, CmArray& texts)
{
	FGuard guard (application.messageLock);
	for (int32 i = 0; i < texts.getCount (); i++)
		if (CmObject* text = texts.at (i); text && text->isKindOf ("CmString"))
			application.UApplication::addWarning (static_cast<CmString*> (text)->text16 ());
}

// The lines that say which tracks of a run went and which stay, each on a
// row of its own, for the box of the collected texts: what the user must know
// comes first, before the notes (or the errors) of a hundred tracks push it
// past the rows the box shows.
std::vector<String> keptTrackRows (PTrackloftApplication& application)
{
	String text;
	application.describeKeptTracks (text, true);
	std::vector<String> rows;
	const char16* line = text.isEmpty () ? nullptr : text.text16 ();
	while (line && *line)
	{
		const char16* end = line;
		while (*end && *end != u'\n')
			end++;
		rows.emplace_back ();
		rows.back ().assign (line, static_cast<int32> (end - line));
		line = *end ? end + 1 : end;
	}
	return rows;
}

// The tracks of `from` whose request (file and bytes) is one of those of
// `of`, added to `into`.
bool collectSameRequests (const CmArray& from, const CmArray& of, CmArray& into)
{
	auto sameRequest = [] (const CmObject* a, const CmObject* b) {
		auto* one = static_cast<const UploadRequest*> (a);
		auto* other = static_cast<const UploadRequest*> (b);
		return one->requestFilePath == other->requestFilePath && one->requestDigest == other->requestDigest;
	};
	for (int32 i = 0; i < from.getCount (); i++)
	{
		CmObject* track = from.at (i);
		if (!track || !track->isKindOf ("UploadRequest"))
			continue;
		for (int32 j = 0; j < of.getCount (); j++)
			if (CmObject* other = of.at (j); other && other->isKindOf ("UploadRequest") && sameRequest (track, other))
			{
				if (!into.add (track))
					return false;
				break;
			}
	}
	return true;
}

// A run that ends here and keeps its request files says which tracks went,
// ahead of the other notes.
void noteKeptTracks (PTrackloftApplication& application)
{
	std::vector<String> rows = keptTrackRows (application);
	FGuard guard (application.messageLock);
	int32 at = 0;
	for (const String& row : rows)
	{
		CmString* note = new (std::nothrow) CmString (row.text16 ());
		if (note && application.noteMessages.insertAt (at, note))
			at++;
		else if (note)
			note->release ();
	}
}

constexpr size_t kNamedInMessage = PTrackloftApplication::kNamedInMessage;

void appendMore (String& text, size_t more)
{
	if (more == 0)
		return;
	String line;
	line.printf (TrackloftTexts::andMoreFiles.get (), static_cast<int32> (more));
	text.append (u"\n");
	text.append (line);
}

// The request's track list as the end message names them: a heading, then
// one file name a line.
void appendNames (String& text, const char16* heading, const std::vector<String>& names)
{
	if (!text.isEmpty ())
		text.append (u"\n");
	text.append (heading);
	PTrackloftApplication::appendFirstLines (text, names);
}

} // namespace

void PTrackloftApplication::appendFirstLines (String& text, const std::vector<String>& lines)
{
	for (size_t i = 0; i < lines.size () && i < kNamedInMessage; i++)
	{
		if (!text.isEmpty ())
			text.append (u"\n");
		text.append (lines[i]);
	}
	appendMore (text, lines.size () > kNamedInMessage ? lines.size () - kNamedInMessage : 0);
}

//------------------------------------------------------------------------------
// Tracks sent before

void PTrackloftApplication::recordSentTrack (UploadRequest* request, const ConstString& trackId)
{
	if (!request)
		return;
	bool noted = false;
	AudioStamp sent;
	{
		FGuard guard (queueLock);
		sent = request->audioAsSent;
	}
	if (!request->requestDigest.isEmpty () && request->trackIndex >= 0)
	{
		// What went is the audio as its bytes were read for the upload, not
		// what the file may have become since.
		if (!sent.isKnown ())
			sent.lookAt (request->audioFile);
		SentNote::Track track;
		track.index = request->trackIndex;
		FString path;
		request->getFilePath (path);
		track.path.assign (path);
		track.trackId.assign (trackId);
		track.volume = sent.volume;
		track.fileIndex = sent.index;
		track.size = sent.size;
		track.modified = sent.modified;
		track.changed = sent.changed;
		noted = sent.isKnown () && SentNote::add (request->requestDigest, request->requestFilePath, track) == Outbox::kStored;
		if (uploadRecord.markSent (request->requestDigest, request->trackIndex, sent))
		{
			String text;
			formatFileText (TrackloftTexts::audioChangedBeforeUpload, path, text);
			addNote (text.text16 ());
			noteExitFault (kExitNotAllSent);
		}
	}
	if (!noted)
		uploadRecord.markNotNoted ();
	FGuard guard (queueLock);
	request->sent = true;
}

void PTrackloftApplication::noteAudioAsSent (UploadRequest* request, const AudioStamp& stamp)
{
	if (!request)
		return;
	FGuard guard (queueLock);
	request->audioAsSent = stamp;
}

void PTrackloftApplication::describeKeptTracks (String& text, bool forRows)
{
	// A track whose audio cannot be used keeps its request: the end message
	// names it whatever else it says. The rows go with the notes, where the
	// reading named it already.
	if (!forRows)
	{
		std::vector<String> unusable;
		uploadRecord.getUnusablePaths (unusable);
		appendUnusableLines (text, unusable);
	}
	std::vector<String> sent;
	std::vector<String> unsent;
	// The request files that keep them, each once.
	std::vector<String> keeping;
	auto keptIn = [&] (const String& file) {
		if (!file.isEmpty () && std::find (keeping.begin (), keeping.end (), file) == keeping.end ())
			keeping.push_back (file);
	};
	for (const RunRequestFiles::SentBefore& before : requestFiles.sentBefore)
		sent.push_back (before.fileName);
	{
		FGuard guard (queueLock);
		auto place = [&] (CmObject* object) {
			if (!object || !object->isKindOf ("UploadRequest"))
				return;
			auto* request = static_cast<UploadRequest*> (object);
			(request->sent ? sent : unsent).push_back (String (request->audioFile.getName ()));
			if (!request->sent)
				keptIn (request->requestFilePath);
		};
		for (int32 i = 0; i < doneRequests.getCount (); i++)
			place (doneRequests.at (i));
		// Roughly in request order: the failed ones were tried first.
		for (int32 i = 0; i < failedRequests.getCount (); i++)
			place (failedRequests.at (i));
		place (currentRequest);
		for (int32 i = 0; i < queue.getCount (); i++)
			place (queue.at (i));
	}
	// Marked before its track counts as sent: read after.
	bool notNoted = uploadRecord.anyNotNoted ();
	// Read and never queued: their token check or login did not come.
	std::vector<String> waiting;
	uploadRecord.getWaitingPaths (waiting);
	for (const String& path : waiting)
		unsent.push_back (String (FNPath (path.text16 (), FPath::kFile).getName ()));
	if (!waiting.empty ())
	{
		// Every file read before the newest one that is kept keeps some of
		// them (a login reads several, a copy waits with its request).
		for (const RunRequestFiles::Held& earlier : requestFiles.getKept ())
		{
			String file;
			if (!uploadRecord.mayDelete (earlier.read.digest) && earlier.path->getFullPath (file))
				keptIn (file);
		}
		String file;
		if (requestFiles.requestFileUrl && requestFiles.requestFileUrl->getFullPath (file))
			keptIn (file);
	}
	// Nothing is kept: the message needs no list. What is kept is named,
	// also when nothing went.
	if (unsent.empty ())
		return;
	if (!text.isEmpty ())
		text.append (u"\n");
	// A list cut short names the tracks it leaves out by their requests;
	// first, where a box that shows only its first rows shows it too.
	if (unsent.size () > kNamedInMessage)
	{
		for (size_t i = 0; i < keeping.size () && i < kNamedInMessage; i++)
		{
			String line;
			formatFileText (TrackloftTexts::tracksStayInRequest, keeping[i], line);
			if (i > 0)
				text.append (u"\n");
			text.append (line);
		}
		appendMore (text, keeping.size () > kNamedInMessage ? keeping.size () - kNamedInMessage : 0);
	}
	// A box of rows shows its first ones: what did not go comes first there.
	if (forRows)
		appendNames (text, TrackloftTexts::tracksNotUploaded.get (), unsent);
	if (!sent.empty ())
		appendNames (text, TrackloftTexts::tracksUploaded.get (), sent);
	if (!forRows)
		appendNames (text, TrackloftTexts::tracksNotUploaded.get (), unsent);
	if (notNoted)
	{
		text.append (u"\n");
		text.append (TrackloftTexts::uploadsNotNoted.get ());
	}
}

void PTrackloftApplication::appendUnusableLines (String& text, const std::vector<String>& paths)
{
	// Each file once, the first ones by name; found in a set, not by a
	// search through the text for each.
	std::unordered_set<std::u16string> told;
	size_t named = 0;
	size_t more = 0;
	for (const String& path : paths)
	{
		String wide (path);
		wide.makeWide ();
		if (!told.insert (std::u16string (wide.text16 () ? wide.text16 () : u"")).second)
			continue;
		if (named == kNamedInMessage)
		{
			more++;
			continue;
		}
		String line;
		describeUnusableFile (FNPath (path.text16 (), FPath::kFile), line);
		if (line.isEmpty ())
			continue;
		if (!text.isEmpty ())
			text.append (u"\n");
		text.append (line);
		named++;
	}
	appendMore (text, more);
}

void PTrackloftApplication::tellTracksSentBefore (FPath* requestFile)
{
	String path;
	String digest;
	if (requestFile)
		requestFile->getFullPath (path);
	requestFiles.findDigest (path, digest);
	std::vector<String> names;
	for (const RunRequestFiles::SentBefore& before : requestFiles.sentBefore)
		if (before.digest == digest)
			names.push_back (before.fileName);
	String text;
	appendNames (text, TrackloftTexts::tracksUploaded.get (), names);
	setEndText (text.text16 (), false);
}

void PTrackloftApplication::forgetNotesOfDeletedFiles ()
{
	// A note is marked gone only when no file of its bytes is left: what
	// went stays known either way, so that it is not sent again.
	auto stays = [&] (const String& digest) {
		for (const RunRequestFiles::Read& read : requestFiles.getRead ())
		{
			FNPath file (read.path.text16 (), FPath::kFile);
			if (read.digest == digest && (!nativeFileSystem || nativeFileSystem->exists (&file)))
				return true;
		}
		return false;
	};
	for (const RunRequestFiles::Read& read : requestFiles.getRead ())
		if (!stays (read.digest))
			SentNote::markGone (read.digest);
	requestFiles.forgetRead ();
}

int32 PTrackloftApplication::handleUploadProgress (FMessage* message)
{
	if (finishPending || isCancelRequested () || hasEndMessage (*this))
		return 1;
	tresult result = 0;
	if (!progress)
	{
		{
			// The dialog clears the cancel flag as it opens; a cancel that
			// another thread raises meanwhile (a reply from elsewhere than the
			// service ends the run) waits for the open and outlasts it.
			FGuard guard (cancelLock);
			if (isCancelRequested ())
				return 1;
			stampPhase ("progress dialog begun");
			ClassFactory* factory = ClassFactory::instance (true);
			FUnknown* instance = factory ? factory->createInstanceByID (kProgressDialogClassID) : nullptr;
			if (instance)
			{
				instance->queryInterface (IProgressDialog::iid, reinterpret_cast<void**> (&progress));
				instance->release ();
			}
			if (!progress)
			{
				reportError (1);
				return -1;
			}
			fold (result, progress->open (1, TrackloftTexts::uploadingTitle.get (), &cancelRequested));
		}
		fold (result, progress->setMaximum (100));
		fold (result, progress->show ());
		stampPhase ("progress dialog shown");
	}
	bool held = gMessenger ? gMessenger->setDispatchFlag (true) : false;
	int64 percent = message ? message->getInt64 ("progress") : 0;
	fold (result, progress->setValue (static_cast<int32> (percent & 0xFFFFFFFF)));
	CmObject* object = message ? message->getObject ("request") : nullptr;
	if (object && object->isKindOf ("UploadRequest"))
	{
		auto* request = static_cast<UploadRequest*> (object);
		FGuard guard (queueLock);
		int32 finished = doneRequests.getCount () + failedRequests.getCount ();
		// The message may come after its request was finished (the next one
		// may be on its way already): it is then one of the finished ones.
		bool over = doneRequests.containsIdentical (request) || failedRequests.containsIdentical (request);
		int32 position = over ? finished : finished + 1;
		int32 count = queue.getCount () + finished + (currentRequest || !over ? 1 : 0);
		String text;
		text.printf (TrackloftTexts::uploadingFile.get (), request->audioFile.getName ().text16 (), position,
		             count < position ? position : count);
		fold (result, progress->setText (text.text16 ()));
	}
	if (gMessenger)
		gMessenger->setDispatchFlag (held);
	return result == 0 ? 1 : -1;
}

int32 PTrackloftApplication::handleShowAreYouSure (FMessage*)
{
	// With the program about to end, the next "Idle" releases the waiting
	// upload thread.
	if (finishPending || hasEndMessage (*this))
		return 1;
	closeProgress ();
	cancelQuestionsShown++;
	setAlertShowing (true);
	int32 answer = askYesNo (TrackloftTexts::cancelQuestion.get ());
	if (answer == 2)
		setCancelRequested (false);
	setAlertShowing (false);
	return 1;
}

int32 PTrackloftApplication::handleUploadDone (FMessage*)
{
	stampPhase ("upload done handled");
	{
		FGuard guard (queueLock);
		if (uploadThread)
			uploadThread->endUntold = false;
	}
	takeTokenRefusal ();
	if (hasEndMessage (*this) || finishPending)
		return 1;
	// A request that came after this run's last take started a new run,
	// whose own "upload done" follows.
	if (isUploadRunning ())
		return 1;
	// A request waits for its token check, or for its reads: the run its
	// answer starts ends with an "upload done" of its own.
	if (tokenCheck.job || readsRunning > 0)
	{
		tokenCheck.runEndWaits = true;
		return 1;
	}
	closeProgress ();
	// No retry with a refused token: what did not go waits for the login.
	if (waitForLoginAfterRefusal ())
	{
		// Which tracks went and which wait (named by the end message when
		// there is one), then why others failed.
		bool ends = hasEndMessage (*this);
		if (!ends)
			for (const String& row : keptTrackRows (*this))
				UApplication::addWarning (row.text16 ());
		collectTexts (*this, errorMessages);
		if (!ends)
		{
			collectTexts (*this, noteMessages);
			finishUploads ();
		}
		return 1;
	}
	bool failed = false;
	// Tracks still queued when the run ends: a logout stopped it.
	bool left = false;
	{
		FGuard guard (queueLock);
		failed = !failedRequests.isEmpty ();
		left = !queue.isEmpty ();
	}
	bool cancelled = isCancelRequested ();
	if (cancelled)
	{
		// A confirmed cancel stops the run and offers nothing again, but the
		// reasons of the tracks that failed are shown with the notes; the
		// tracks not sent stay in the request file, which the box says first.
		for (const String& row : keptTrackRows (*this))
			UApplication::addWarning (row.text16 ());
		collectTexts (*this, errorMessages);
	}
	else if (failed)
	{
		setAlertShowing (true);
		// Which tracks went and which did not, then why each failed.
		for (const String& row : keptTrackRows (*this))
			UApplication::addWarning (row.text16 ());
		collectTexts (*this, errorMessages);
		showWarnings (nullptr);
		int32 answer = askYesNo (TrackloftTexts::retryQuestion.get ());
		if (answer == 1)
		{
			setAlertShowing (false);
			bool ok = false;
			bool loggedOut = false;
			CmArray retried (0, 10);
			retried.ownership = 2;
			{
				FGuard guard (queueLock);
				// After a logout they go with the next login, as the tracks
				// the logout left queued do: their requests wait with all
				// their tracks not sent.
				loggedOut = isRunLoggedOut ();
				ok = !loggedOut || (collectSameRequests (queue, failedRequests, retried) && retried.addAll (failedRequests));
				ok = ok && queue.addAll (failedRequests);
				if (ok)
					failedRequests.removeAll ();
			}
			if (ok && loggedOut)
				waitQueuedForLogin (retried);
			if (ok)
			{
				{
					FGuard guard (messageLock);
					errorMessages.removeAll ();
				}
				startUpload (nullptr);
				return 1;
			}
			addNote (TrackloftTexts::retryFailed.get ());
		}
		else
			setCancelRequested (true);  // "No" or the box closed
		setAlertShowing (false);
		// A file that changed while it went is no track the user gave up on:
		// its request stays for when the file is whole; nor are the tracks a
		// logout left queued.
		if ((uploadThread && uploadThread->hadBrokenFile ()) || left)
			noteKeptTracks (*this);
	}
	else if (left)
		noteKeptTracks (*this);
	collectTexts (*this, noteMessages);
	finishUploads ();
	return 1;
}
