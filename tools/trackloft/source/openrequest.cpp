// The program's argument: a request file is read into the upload queue and
// either the browser login or the upload starts; any other text is taken for
// a login redirect address.

#include "logincache.h"
#include "outbox.h"
#include "phasestamps.h"
#include "ptrackloftapplication.h"
#include "requestreads.h"
#include "tracklofttexts.h"
#include "uploadrequest.h"
#include "zlmrapplication.h"

#include "base/fattributes.h"
#include "base/fsecret.h"
#include "base/xmldocument.h"
#include "base/xmlparser.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <algorithm>
#include <new>

namespace {

constexpr const char16* kLanguageFile = u"language";
constexpr const char8* kLanguageRoot = "language";
constexpr const char8* kLanguageKey = "language";
constexpr int32 kModalWindowType = 2;

bool isKnownLanguage (const String& code)
{
	for (const char8* known : {"de", "es", "fr", "it", "jp", "zh", "us"})
		if (code == known)
			return true;
	return false;
}

// An address in the program's own scheme, whatever follows: a web page may
// write "zlmr://x/..\..\some\request.xml", and its ".." must not make a file
// of it.
bool isSchemeAddress (FPath* path)
{
	String text;
	if (!path || !path->getFullPath (text))
		return false;
	ConstString scheme (u"zlmr:");
	bool isScheme = text.length () >= scheme.length () && text.compare (scheme, scheme.length (), kCaseInsensitive) == 0;
	// A login redirect's address holds the token.
	wipeText (text);
	return isScheme;
}

// byName: by its extension alone; else a name without a known extension
// has its content looked at.
bool isRequestFile (FPath* path, bool byName)
{
	if (!path || isSchemeAddress (path))
		return false;
	if (!byName)
		return path->getFileType () == getXmlFileType ();
	FPath* named = path->clone ();
	if (!named)
		return false;
	named->updateFileType (false);
	bool request = named->getFileType () == getXmlFileType ();
	named->release ();
	return request;
}

// A path (no address in the program's scheme) that leads to a pipe or a
// device, found without reading it.
bool isPipeOrDevice (FPath* path)
{
	auto* native = dynamic_cast<FNPath*> (path);
	return native && !isSchemeAddress (path) && RequestClaims::look (native) == RequestClaims::kNotRegular;
}

// While it lives, what this thread reports goes into the list (none: as it
// went before); then into the list that was collecting before.
class HeldErrors
{
public:
	explicit HeldErrors (std::vector<PTrackloftApplication::HeldError>* list) : active (list != nullptr)
	{
		if (active)
			previous = PTrackloftApplication::collectErrors (list);
	}
	~HeldErrors () { end (); }
	HeldErrors (const HeldErrors&) = delete;
	HeldErrors& operator= (const HeldErrors&) = delete;
	void end ()
	{
		if (active)
			PTrackloftApplication::collectErrors (previous);
		active = false;
	}

private:
	bool active;
	std::vector<PTrackloftApplication::HeldError>* previous = nullptr;
};

// The first "Language" of every "Application" child; the last one wins.
void findLanguage (Element* root, String& code)
{
	// Walked, not indexed: a request has a child per track.
	TIterator<Node*>* iterator = root->getChildren ().newIterator ();
	while (iterator && !iterator->done ())
	{
		auto* application = dynamic_cast<Element*> (iterator->next ());
		if (!application || application->name != ConstString (u"Application"))
			continue;
		TDLinkedList<Node*>& entries = application->getChildren ();
		for (int32 j = 0; j < entries.getCount (); j++)
		{
			auto* language = dynamic_cast<Element*> (entries.at (j));
			if (language && language->name == ConstString (u"Language"))
			{
				language->getText (code);
				break;
			}
		}
	}
	delete iterator;
}

} // namespace

void PTrackloftApplication::readLanguage (const RequestBytes* request)
{
	if (translationLoaded)
		return;
	String code;
	if (request)
	{
		if (Document* document = loadRequestDocument (nullptr, nullptr, nullptr, request))
		{
			if (Element* root = document->getRoot ())
				findLanguage (root, code);
			document->release ();
		}
	}
	FTranslationTable* table = FTranslationTable::instance ();
	if (isKnownLanguage (code))
	{
		code.makeNarrow ();
		if (table)
			table->loadLanguage (code.text8 ());
		// Written only when it changes: a save waits for the disk.
		String stored;
		if (!RequestReads::findStoredLanguage (stored) || stored != code)
		{
			FAttributes remembered;
			remembered.setString16 (kLanguageKey, String (code).text16 ());
			saveAttributesToXmlFile (kLanguageFile, kLanguageRoot, &remembered, false);
		}
	}
	else
	{
		String stored;
		if (RequestReads::findStoredLanguage (stored))
		{
			stored.makeNarrow ();
			if (table)
				table->loadLanguage (stored.text8 ());
		}
		else if (table)
			table->loadTranslations (false);
	}
	translationLoaded = true;
}

bool PTrackloftApplication::readStoredLanguage (String& code)
{
	FAttributes remembered;
	return loadAttributesFromXmlFile (kLanguageFile, kLanguageRoot, &remembered) &&
	       remembered.getString (kLanguageKey, code);
}

// The rules for an argument, in order: look at it, claim it and read it
// through the claim, decide whether it is in hand already, take it. Each
// rule is one function below.
bool PTrackloftApplication::openFile (FNPath* path, int32 /*options*/, bool atLogin)
{
	stampPhase ("argument opened");
	requestReceived = true;
	bringProgramForward ();
	if (argumentWaits (path))
		return false;

	// Nothing handed to a running instance ends the run it has: what goes
	// wrong with this argument is told in an alert of its own. A caller that
	// collects already (the requests a login reopens) tells it with the
	// others: an alert's modal loop here would take a token check's answer
	// into its list.
	bool requestInHand = uploadThread || hasUnsentTracks ();
	std::vector<HeldError> held;
	HeldErrors holding (requestInHand && !atLogin && !isCollectingErrors () ? &held : nullptr);

	ArgumentKind kind = lookAtArgument (path);
	RequestIdentity read;
	std::shared_ptr<RequestReads> reads;
	bool aborted = false;
	int32 claim = kind == kRequestArgument ? readRequestArgument (path, read, reads, aborted) : RequestClaims::kNotClaimable;
	if (aborted)
		return endAbortedRead ();
	RequestReads::InUse readsInUse (reads.get ());
	const RequestBytes* bytes = claim == RequestClaims::kClaimed ? &reads->bytes : nullptr;
	bool languageChosen = !translationLoaded;
	readLanguage (bytes);
	if (languageChosen)
		languageChosenAfterWindow ();
	if (kind == kNoArgument)
	{
		reportError (kErrorNoArgument);
		return false;
	}
	if (kind == kAddressArgument || kind == kFolderArgument)
	{
		bool taken = openAddress (path, kind);
		holding.end ();
		return tellRefusedAddress (held) ? false : taken;
	}
	if (claim != RequestClaims::kClaimed)
	{
		refuseUnclaimed (path, claim);
		holding.end ();
		bool unread = claim == RequestClaims::kNotRegular || claim == RequestClaims::kNotClaimable ||
		              claim == RequestClaims::kTooLarge;
		if (unread && !held.empty ())
			reportUnreadRequestFile (path, held.front ());
		else if (!held.empty ())
			tellHeldErrors (nullptr, held);
		return false;
	}
	// The claim made for a file that is not taken goes with this call; one
	// held before for another request of the file stays.
	struct UntakenClaim
	{
		RequestClaims& claims;
		const RequestIdentity& file;
		bool release;
		~UntakenClaim ()
		{
			if (release)
				claims.release (file);
		}
	} untaken {requestClaims, read, true};

	// The same request waits for the login: it goes with the answer, read
	// then, whichever file holds it.
	if (hasRequestInHand (read))
	{
		// A copy of a request its token check holds goes (or stays) with it;
		// one of a request that waits for the login waits with it.
		if (tokenCheck.isAwaiting (read))
		{
			if (!read.isSameFile (requestFiles.requestFileRead))
			{
				keepWithRequestInHand (path, read);
				untaken.release = false;
				return true;
			}
		}
		else if (!read.isSameFile (requestFiles.requestFileRead))
		{
			String fullPath, identity;
			read.toText (identity);
			std::vector<Outbox::SentTrack> handed;
			uploadRecord.getWaiting (read.digest, handed);
			if (path->getFullPath (fullPath) && LoginCache::add (fullPath, String (), identity, handed) != Outbox::kStored)
				tellNotWaiting (path);
		}
		tellSameRequest (path);
		return true;
	}

	CmArray requests (0, 10);
	requests.ownership = 2;
	UploadRequest* defaults = nullptr;
	int32 result = readRequestFile (path, uploadThread ? uploadHost : tokenCheck.getHost (), requests, &defaults, bytes, atLogin);
	stampPhase ("request read");
	TRefHolder<UploadRequest> heldDefaults (defaults, false);
	if (result != kRequestFileRead)
	{
		holding.end ();
		return refuseUnread (path, result, held);
	}
	// Every track of it is in hand with the audio it has now: the file goes
	// with the request in hand.
	if (requests.isEmpty () && requestFiles.lastRead.inHand > 0 && requestFiles.lastRead.unusable == 0)
	{
		keepWithRequestInHand (path, read);
		untaken.release = false;
		return true;
	}

	takeRequestFile (path, read);
	untaken.release = false;
	if (!clearLoginMemo (path, read))
	{
		// Abort came first: the request taken waits for another try.
		requests.removeAll ();
		holding.end ();
		return endAbortedRead ();
	}
	bool failed = startRequest (path, requests, defaults ? defaults->host : nullptr, requestInHand, atLogin);
	requests.removeAll ();

	holding.end ();
	if (!held.empty ())
	{
		String heading;
		if (failed)
			formatFileText (TrackloftTexts::fileNotUploaded, *path, heading);
		tellHeldErrors (heading.isEmpty () ? nullptr : heading.text16 (), held);
	}
	return true;
}

void PTrackloftApplication::bringProgramForward ()
{
	if (!gDesktop)
		return;
	if (UWindow* modal = gDesktop->findWindowByType (kModalWindowType))
		if (HWND handle = modal->getNativeHandle ())
			SetForegroundWindow (handle);
}

bool PTrackloftApplication::argumentWaits (FNPath* path)
{
	// No request is taken while a question is on screen, or while the reads
	// of another wait: it waits until the question is answered.
	if ((isAlertShowing () || readsRunning > 0) && path)
	{
		keepArgumentForLater (path);
		return true;
	}
	// Once the program closes it takes nothing more, and says so; the file
	// stays where it is, so the host can hand it over again.
	if (!finishing && !(gController && gController->isQuitting ()))
		return false;
	String text;
	if (describeArgumentNotTaken (path, text))
	{
		setAlertShowing (true);
		showAlert (text.text16 (), 0, StandardTexts::ok.get ());
		setAlertShowing (false);
	}
	return true;
}

PTrackloftApplication::ArgumentKind PTrackloftApplication::lookAtArgument (FNPath* path)
{
	// A request file is known by its name alone: nothing of it is touched
	// here, where a share that sleeps would hold the window (its claim's
	// look, off this thread, refuses a pipe or a device). Of another name, a
	// pipe or a device is known before anything of it is read: the look at
	// the content that tells the type of a file without a known extension
	// would wait for a writer.
	if (!path)
		return kNoArgument;
	if (isRequestFile (path, true) || isPipeOrDevice (path) || isRequestFile (path, false))
		return kRequestArgument;
	// Only an address in the program's scheme is a login's answer or a
	// logout; a folder, an audio file, a request saved under another
	// extension is none of these.
	return isSchemeAddress (path) ? kAddressArgument : kFolderArgument;
}

bool PTrackloftApplication::openAddress (FNPath* path, ArgumentKind kind)
{
	if (kind == kAddressArgument)
		return handleRedirectUrl (path);
	String detail;
	formatFileText (TrackloftTexts::notARequestFile, *path, detail);
	reportError (kErrorBadArgument, detail.text16 ());
	return true;
}

bool PTrackloftApplication::tellRefusedAddress (std::vector<HeldError>& held)
{
	if (held.empty ())
		return false;
	// An address refused is told as such (with what the user can mend,
	// when there is something), not as a fault of the program.
	bool refused = false;
	std::vector<HeldError> told;
	for (HeldError& error : held)
	{
		bool refusal = error.code == kErrorBadRedirect || error.code == kErrorBadRedirectParameters;
		refused = refused || refusal;
		if (!refusal)
			told.push_back (error);
		else if (!error.detail.isEmpty ())
			told.push_back ({0, error.detail});
	}
	tellHeldErrors (refused ? TrackloftTexts::addressRefused.get () : nullptr, told);
	return true;
}

void PTrackloftApplication::refuseUnclaimed (FNPath* path, int32 claim)
{
	String detail;
	if (claim == RequestClaims::kNotRegular)
	{
		formatFileText (TrackloftTexts::notRegularFile, *path, detail);
		reportError (kErrorRequestNotOpened, detail.text16 ());
		return;
	}
	if (claim == RequestClaims::kTooLarge)
	{
		formatFileText (TrackloftTexts::requestTooLarge, *path, detail);
		reportError (kErrorRequestNotOpened, detail.text16 ());
		return;
	}
	if (claim == RequestClaims::kNotClaimable)
	{
		// It could not be opened or read: the reader's error says why.
		describeUnusableFile (*path, detail);
		reportError (kErrorRequestNotOpened, detail.isEmpty () ? nullptr : detail.text16 ());
		return;
	}
	// Read without a claim, it could go up from another instance too.
	if (claim == RequestClaims::kFolderNotUsable)
	{
		// The folder at fault, and what mends it; on the standard error too,
		// where a script or a terminal reads it.
		String folder, line;
		RequestClaims::getFolderText (folder);
		formatFileText (TrackloftTexts::fileNotUploaded, *path, detail);
		formatFileText (TrackloftTexts::claimsFolderNotWritable, folder, line);
		detail.append (u"\n");
		detail.append (line);
		if (!nobodySeesAlerts ())
			tellUnseen (detail.text16 ());
	}
	else
		formatFileText (claim == RequestClaims::kClaimedElsewhere ? TrackloftTexts::claimedElsewhere
		                                                          : TrackloftTexts::notLockable,
		                *path, detail);
	// The instance that has it says what came of it.
	setEndText (detail.text16 (), claim != RequestClaims::kClaimedElsewhere);
}

bool PTrackloftApplication::refuseUnread (FNPath* path, int32 result, std::vector<HeldError>& held)
{
	if (result == kRequestFileOtherHost)
	{
		// The running upload and its request file stay as they are; the
		// alert is this request's answer.
		setAlertShowing (true);
		showAlert (TrackloftTexts::twoApplications.get (), 0, nullptr);
		setAlertShowing (false);
		return false;
	}
	// A file that could not be read changes nothing of the request in hand:
	// its file, its tracks and a login it waits for stay.
	if (!held.empty ())
		reportUnreadRequestFile (path, held.front ());
	return result == kRequestFileMalformed;
}

void PTrackloftApplication::tellSameRequest (FNPath* path)
{
	// The hand-over has brought the program forward; the run goes on as it
	// is, and its end says why nothing more was sent.
	String text;
	formatFileText (TrackloftTexts::sameRequestInHand, *path, text);
	addNote (text.text16 ());
}

void PTrackloftApplication::keepWithRequestInHand (FNPath* path, const RequestIdentity& read)
{
	// Deleted with the others when every track went (the record says so
	// for its bytes), kept with them otherwise.
	requestFiles.keepBeside (path, read);
	// While the request in hand waits for its check, the copy waits with it.
	clearLoginMemo (path, read);
	tellSameRequest (path);
}

bool PTrackloftApplication::openRequestsWaitingForLogin (const LoginCache::Memo& memo)
{
	// Each is tried once with this answer; one that cannot be read (gone,
	// cut short) is named with why, its file stays where it is, and the
	// others go all the same. Each leaves the memo only as its rule says:
	// its tracks taken by the run, or its file gone.
	bool opened = false;
	// What waited is not known: none of it is lost unsaid.
	std::vector<Outbox::Waiting> known;
	if (!Outbox::getWaiting (known))
	{
		tellOutboxUnreadable (nullptr);
		if (!uploadThread && !hasUnsentTracks ())
			finishPending = true;
		return true;
	}
	std::vector<HeldError> held;
	std::vector<String> failed;  // each file that could not go, with why
	HeldErrors holding (&held);
	LoginCache::Batch leaving;
	for (const LoginCache::Waiting& waiting : memo.requests)
	{
		FNPath* requestFile = new (std::nothrow) FNPath (waiting.requestFile.text16 (), FPath::kFile);
		if (!requestFile)
			continue;
		size_t before = held.size ();
		opened = openFile (requestFile, 0, true) || opened;
		// Past the files a message names, only their count is told.
		if (held.size () > before && failed.size () >= static_cast<size_t> (kNamedInMessage))
			failed.emplace_back ();
		else if (held.size () > before)
		{
			String told;
			formatFileText (TrackloftTexts::fileNotUploaded, *requestFile, told);
			for (size_t i = before; i < held.size (); i++)
			{
				told.append (u"\n");
				tellWaitingRequestError (held[i], told);
			}
			failed.push_back (told);
		}
		requestFile->release ();
		LoginCache::removeRequest (waiting.requestFile, waiting.requestIdentity, false);
	}
	holding.end ();
	String told;
	appendFirstLines (told, failed);
	// With the others on their way, an alert names what could not go; with
	// none, it is the end message.
	if (!told.isEmpty ())
	{
		if (uploadThread || hasUnsentTracks ())
		{
			setAlertShowing (true);
			showAlert (told.text16 (), 0, StandardTexts::ok.get ());
			setAlertShowing (false);
		}
		else
			setEndText (told.text16 (), false);
	}
	// An answer for which nothing waits any more: the program ends, having
	// kept the token.
	if (memo.requests.empty ())
	{
		if (!uploadThread && !hasUnsentTracks ())
			finishPending = true;
		return true;
	}
	return opened;
}

bool PTrackloftApplication::startRequest (FNPath* path, CmArray& requests, ZlmrApplication* host, bool requestInHand,
                                          bool atLogin)
{
	int32 queued = 0;
	{
		FGuard guard (queueLock);
		queued = queue.getCount ();
	}
	if (queued + requests.getCount () == 0)
	{
		if (requestFiles.lastRead.unusable > 0)
		{
			// Nothing of it can go: the end message names the audio files and
			// why, as it names every one that cannot be used.
			String text;
			formatFileText (TrackloftTexts::fileNotUploaded, *path, text);
			if (!requestInHand)
				noteExitFault (kExitBadArgument);
			setEndText (text.text16 ());
			return true;
		}
		if (requestFiles.lastRead.sentBefore > 0)
		{
			tellTracksSentBefore (path);
			return false;
		}
		reportError (kErrorQueueEmpty);
		return true;
	}
	// It waits in the outbox from here until a run takes its tracks: a full
	// one is told before any browser opens for it.
	if (!atLogin && host && !enterOutbox (path, requestFiles.requestFileRead))
		return takeLoginStep (kLoginFailed, path, requestFiles.requestFileRead, requests, host, requestInHand);
	LoginStep step = kLoginFailed;
	if (awaitTokenCheck (path, requests, host, requestInHand, step))
		return false;
	return takeLoginStep (step, path, requestFiles.requestFileRead, requests, host, requestInHand);
}

bool PTrackloftApplication::enterOutbox (FNPath* path, const RequestIdentity& read)
{
	String fullPath, identity;
	read.toText (identity);
	std::vector<Outbox::SentTrack> handed;
	uploadRecord.getWaiting (read.digest, handed);
	// A store that does not read is not replaced by this one (what waits in
	// it would be lost unsaid); it is told where a login would need it.
	if (!outboxReads ())
		return true;
	// So is a store that cannot be written.
	if (!path->getFullPath (fullPath) || fullPath.isEmpty () ||
	    LoginCache::add (fullPath, String (), identity, handed) != Outbox::kFull)
		return true;
	// The request file stays where it is, for another export once the
	// others went.
	String text;
	formatFileText (TrackloftTexts::outboxFull, *path, text);
	if (uploadThread || hasUnsentTracks ())
		addNote (text.text16 ());
	else
		setEndText (text.text16 ());
	return false;
}

bool PTrackloftApplication::outboxReads ()
{
	std::vector<Outbox::Waiting> waiting;
	return !Outbox::exists () || Outbox::getWaiting (waiting);
}

bool PTrackloftApplication::outboxKeepsLogin ()
{
	if (outboxReads ())
		return true;
	tellOutboxUnreadable (nullptr);
	return false;
}

void PTrackloftApplication::tellOutboxUnreadable (FPath* requestFile)
{
	String text, store, kept, line;
	if (requestFile)
	{
		formatFileText (TrackloftTexts::fileNotUploaded, *requestFile, text);
		text.append (u"\n");
	}
	Outbox::getPathText (store);
	formatFileText (TrackloftTexts::outboxUnreadable, store, line);
	text.append (line);
	if (Outbox::setAside (kept) && !kept.isEmpty ())
	{
		formatFileText (TrackloftTexts::outboxSetAside, kept, line);
		text.append (u"\n");
		text.append (line);
	}
	noteExitFault (kExitNotAllSent);
	// A run in hand goes on, and its end says it; the requests of this
	// login's check have none.
	if (uploadThread)
		addNote (text.text16 ());
	else
		setEndText (text.text16 ());
}

bool PTrackloftApplication::takeLoginStep (LoginStep step, FNPath* path, const RequestIdentity& read, CmArray& requests,
                                           ZlmrApplication* host, bool requestInHand)
{
	switch (step)
	{
		case kUseStoredToken:
			// A track whose audio cannot be used keeps its request file; the
			// others go. The record knows it of this request, whichever was
			// read last.
			if (uploadRecord.hasUnusable (read.digest))
				noteExitFault (kExitNotAllSent);
			for (int32 i = 0; i < requests.getCount (); i++)
			{
				auto* request = static_cast<UploadRequest*> (requests.at (i));
				if (!request->requestDigest.isEmpty ())
				{
					FString audio;
					request->getFilePath (audio);
					if (uploadRecord.hasOtherVersion (request->requestDigest, request->trackIndex, request->audioAsRead))
					{
						String text;
						formatFileText (TrackloftTexts::audioChangedGoesAgain, audio, text);
						addNote (text.text16 ());
					}
					uploadRecord.addInHand (request->requestDigest, request->trackIndex, audio, request->audioAsRead);
				}
				queueRequest (request);
			}
			// The run took its tracks: the request, and each copy of it kept
			// to go with it, waits for no login any more. A token check's
			// answer brings us here inside a posted message: no nested event
			// pass, which would run "Idle" under the messenger's delivery.
			clearLoginMemo (path, read, false);
			for (const RunRequestFiles::Held& kept : requestFiles.getKept ())
				if (kept.read.isSameRequest (read) && !kept.read.isSameFile (read))
					clearLoginMemo (kept.path, kept.read, false);
			if (!uploadThread)
				uploadHost = host;
			startUpload (host);
			return false;
		case kBrowserOpened:
			waitForLogin (path, read);
			return false;
		case kLoginFailed:
			// The message tells why; the request waits for another try.
			// A run in hand goes on to its end, and counts the request it
			// took as not sent.
			noteExitFault (kExitNotAllSent);
			if (!requestInHand)
				finishWhenIdle ();
			return true;
	}
	return false;
}

void PTrackloftApplication::waitForLogin (FNPath* path, const RequestIdentity& read)
{
	// The tracks are not queued: whichever process the redirect reaches
	// reads them again from the file, once. Each waits under its own
	// identity: requests that waited for one token check wait side by side.
	String fullPath, identity;
	read.toText (identity);
	// Its tracks as they were handed over: what the login sends.
	std::vector<Outbox::SentTrack> handed;
	uploadRecord.getWaiting (read.digest, handed);
	int32 added = path->getFullPath (fullPath) && !fullPath.isEmpty ()
	                  ? LoginCache::add (fullPath, session.getPageState (), identity, handed)
	                  : Outbox::kNotWritten;
	if (added == Outbox::kFull)
	{
		tellNotWaiting (path);
		noteExitFault (kExitNotAllSent);
		finishWhenIdle ();
		return;
	}
	if (added == Outbox::kUnreadable)
	{
		tellOutboxUnreadable (path);
		finishWhenIdle ();
		return;
	}
	if (added == Outbox::kStored)
	{
		session.setWaitingForLogin (true);
		// A copy kept to go with it (the same bytes in another file) waits
		// with it: the login's answer reads it again and deletes it once its
		// tracks went.
		for (const RunRequestFiles::Held& kept : requestFiles.getKept ())
		{
			String copyPath, copyIdentity;
			if (!kept.read.isSameRequest (read) || kept.read.isSameFile (read) || !kept.path->getFullPath (copyPath))
				continue;
			kept.read.toText (copyIdentity);
			if (LoginCache::add (copyPath, String (), copyIdentity, handed) != Outbox::kStored)
			{
				tellNotWaiting (kept.path);
				noteExitFault (kExitNotAllSent);
			}
		}
		// A run of earlier requests goes on; its end closes the program down.
		finishWhenIdle ();
		return;
	}
	String memo, detail;
	LoginCache::getPathText (memo);
	if (!memo.isEmpty ())
		formatFileText (TrackloftTexts::fileNotWritten, memo, detail);
	reportError (kErrorLoginNotRecorded, detail.isEmpty () ? nullptr : detail.text16 ());
}

void PTrackloftApplication::waitQueuedForLogin (const CmArray& tracks, bool forPage)
{
	struct Kept
	{
		String file;
		String digest;
		std::vector<Outbox::SentTrack> tracks;
	};
	std::vector<Kept> kept;
	{
		FGuard guard (queueLock);
		for (int32 i = 0; i < tracks.getCount (); i++)
		{
			CmObject* object = tracks.at (i);
			if (!object || !object->isKindOf ("UploadRequest"))
				continue;
			auto* request = static_cast<UploadRequest*> (object);
			if (request->requestFilePath.isEmpty () || request->requestDigest.isEmpty ())
				continue;
			auto same = std::find_if (kept.begin (), kept.end (), [&] (const Kept& one) {
				return one.file == request->requestFilePath && one.digest == request->requestDigest;
			});
			if (same == kept.end ())
				same = kept.insert (kept.end (), {request->requestFilePath, request->requestDigest, {}});
			Outbox::SentTrack track;
			FString audio;
			request->getFilePath (audio);
			track.index = request->trackIndex;
			track.path.assign (audio);
			track.volume = request->audioAsRead.volume;
			track.fileIndex = request->audioAsRead.index;
			track.size = request->audioAsRead.size;
			track.modified = request->audioAsRead.modified;
			track.changed = request->audioAsRead.changed;
			same->tracks.push_back (track);
		}
	}
	for (const Kept& one : kept)
	{
		// The file as it was read, when this process still has it.
		String identity;
		RequestIdentity read;
		if (requestFiles.findHeld (one.file, one.digest, read))
			read.toText (identity);
		if (LoginCache::add (one.file, forPage ? session.getPageState () : String (), identity, one.tracks) !=
		    Outbox::kStored)
		{
			FNPath file (one.file.text16 (), FPath::kFile);
			tellNotWaiting (&file);
		}
	}
}

void PTrackloftApplication::tellNotWaiting (FPath* path)
{
	// The request stays where it is: exported again once the others went,
	// it waits then.
	String text;
	formatFileText (TrackloftTexts::outboxFull, *path, text);
	addNote (text.text16 ());
}

void PTrackloftApplication::reportUnreadRequestFile (FPath* path, const HeldError& held)
{
	String file, heading;
	if (path)
		path->getFullPath (file);
	heading.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
	tellHeldErrors (heading.text16 (), {held});
}

void PTrackloftApplication::tellHeldErrors (const char16* heading, const std::vector<HeldError>& errors)
{
	String text (heading ? heading : u"");
	for (const HeldError& error : errors)
	{
		String line;
		describeHeldError (error, line);
		if (!text.isEmpty ())
			text.append (u"\n");
		text.append (line);
	}
	if (text.isEmpty ())
		return;
	setAlertShowing (true);
	showAlert (text.text16 (), 0, StandardTexts::ok.get ());
	setAlertShowing (false);
}

bool PTrackloftApplication::hasRequestInHand (const RequestIdentity& read)
{
	// Known by its bytes, never by the name or the file: the audio program
	// writes each request under the same name. Only a request that waits for
	// the login or for the token check is not read again; one whose tracks
	// are queued is, and the upload record tells which of its tracks are in
	// hand already. The redirect's answer ends the wait before it reopens it.
	if (tokenCheck.isAwaiting (read))
		return true;
	return requestFiles.requestFileUrl && requestFiles.requestFileRead.isSameRequest (read) && session.isWaitingForLogin ();
}

bool PTrackloftApplication::hasUnsentTracks ()
{
	// Tracks that wait for the token check are queued once it answers.
	if (!tokenCheck.isEmpty ())
		return true;
	FGuard guard (queueLock);
	return queue.getCount () > 0 || currentRequest || failedRequests.getCount () > 0;
}

void PTrackloftApplication::takeRequestFile (FNPath* path, const RequestIdentity& read)
{
	RunRequestFiles::Held previous = requestFiles.takeNewest (path, read);
	if (previous.path)
	{
		// The previous file goes only once its tracks are through; until
		// then it waits beside the new one. Read again itself (after a
		// failed login), it is the new request and stays.
		bool same = previous.read.isSameRequest (read);
		if (!same && !uploadRecord.mayDelete (previous.read.digest))
			requestFiles.keepBeside (previous.path, previous.read);
		else
			dropRequestFile (previous.path, previous.read, !same);
		previous.path->release ();
	}
	session.setWaitingForLogin (false);
}

bool PTrackloftApplication::clearLoginMemo (FPath* path, const RequestIdentity& requestFile, bool offGuiThread)
{
	// Every other request that waits for the login stays, and its file with
	// it: none goes before its tracks went.
	String identity;
	requestFile.toText (identity);
	String file;
	if (path)
		path->getFullPath (file);
	// Taken: read, and none of its tracks waits for a login (each queued,
	// gone before, or not usable).
	std::vector<Outbox::SentTrack> waiting;
	uploadRecord.getWaiting (requestFile.digest, waiting);
	bool tracksTaken = waiting.empty ();
	if (!offGuiThread)
	{
		LoginCache::removeRequest (file, identity, tracksTaken);
		return true;
	}
	// The memo lies in the roaming settings folder, which may sleep: it is
	// read and written off this thread, as the request's reads are.
	return awaitOffGuiThread ([file, identity, tracksTaken] {
		RequestReads::waitWhileHeld ("own");
		LoginCache::removeRequest (file, identity, tracksTaken);
	});
}

void PTrackloftApplication::keepArgumentForLater (FNPath* path)
{
	waitingArguments.add (path);
}

bool PTrackloftApplication::mayOpenWaitingArguments ()
{
	if (waitingArguments.isEmpty () || isAlertShowing () || finishing || finishPending)
		return false;
	// The program closes down at this "Idle": the arguments are named then.
	FGuard guard (messageLock);
	return endText.isEmpty ();
}

void PTrackloftApplication::openWaitingArguments ()
{
	if (!mayOpenWaitingArguments ())
		return;
	// Taken out first: one that comes during an alert of these waits anew.
	CmArray taken (0, 10);
	taken.ownership = 2;
	taken.addAll (waitingArguments);
	waitingArguments.removeAll ();
	for (int32 i = 0; i < taken.getCount (); i++)
		openFile (static_cast<FNPath*> (taken.at (i)), 0);
	taken.removeAll ();
}

bool PTrackloftApplication::tellWaitingArgumentsNotTaken ()
{
	if (waitingArguments.isEmpty ())
		return false;
	// Taken out first: one that comes during these alerts is told in turn.
	CmArray taken (0, 10);
	taken.ownership = 2;
	taken.addAll (waitingArguments);
	waitingArguments.removeAll ();
	for (int32 i = 0; i < taken.getCount (); i++)
	{
		String text;
		if (describeArgumentNotTaken (static_cast<FPath*> (taken.at (i)), text))
			showAlert (text.text16 (), 0, StandardTexts::ok.get ());
	}
	taken.removeAll ();
	return true;
}

bool PTrackloftApplication::describeArgumentNotTaken (FPath* path, String& text)
{
	String file;
	if (isPipeOrDevice (path))
		path->getFullPath (file);
	else if (isRequestFile (path, false))
		path->getFullPath (file);
	else if (path)
	{
		// A login redirect: the request that waits for it stays with its memo.
		LoginCache::Memo memo;
		if (LoginCache::read (memo))
			file.assign (memo.requestFile);
	}
	if (file.isEmpty ())
		return false;
	text.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
	return true;
}
