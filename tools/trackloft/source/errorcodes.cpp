/*
 * Words the program's errors for the user and settles the status the process ends with. A transfer
 * failure enters through reportCurlError, which picks a sentence from the curl result and the
 * proxy passage and hands it to reportError. From there an error goes one of two ways: into the
 * list the calling thread set with collectErrors, or into the exit status and the end text. Listed
 * errors are worded later by describeHeldError or tellWaitingRequestError, and code 0 marks one
 * that is finished text already. The exit status is an atomic that noteExitFault only raises,
 * while the end text and the warnings are guarded by messageLock.
 */
#include "ptrackloftapplication.h"
#include "tracklofttexts.h"

#include "transferproxy.h"
#include "uploadrequest.h"

#include "collect/cmstring.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <curl/curl.h>

#include <new>
#include <vector>

namespace TrackloftTexts {
FTranslatedString uploadingTitle ("Uploading audio file(s) to soundcloud.com...");
// Filled with one text and two integers, as in: Uploading "a.wav" (2 of 5). In all these strings
// the places must keep their number, type and order in a translation, because printf matches the
// arguments by position alone.
FTranslatedString uploadingFile ("Uploading \"%s\" (%i of %i)");
FTranslatedString retryQuestion ("Some files could not be uploaded. Do you want to retry?");
FTranslatedString cancelQuestion (
    "Do you want to cancel the upload?\nTracks that were uploaded before the current track will remain uploaded.");
FTranslatedString cannotStartDirectly ("You cannot start the Zelmorith Trackloft directly.");
// One of the sentences formatFileText fills: it passes the path and nothing else, so a string
// given to it may hold a single %s and no other place.
FTranslatedString fileNotFound ("The file \"%s\" could not be found.");
FTranslatedString fileNotUploaded ("The file \"%s\" could not be uploaded to SoundCloud.");
FTranslatedString serverError ("Error communicating with SoundCloud server.");
FTranslatedString serviceUnreachable ("SoundCloud cannot be reached now. Please try again later.");
FTranslatedString soundCloudAnswered ("SoundCloud answered:");
FTranslatedString soundCloudErrorCode ("SoundCloud error code: %i");
FTranslatedString browserNotOpened ("Could not open default web browser to show SoundCloud login screen.");
FTranslatedString editPageNotOpened ("Could not open SoundCloud edit page for uploaded audio file \"%s\".");
FTranslatedString checkEditPage ("Be sure to check the edit page on soundcloud.com.");
FTranslatedString retryFailed ("Retry failed.");
FTranslatedString outOfMemory ("Out of memory.");
FTranslatedString twoApplications ("You cannot upload tracks from 2 different Zelmorith applications at the same "
                                   "time.\nPlease wait until the current upload has finished.");
FTranslatedString addressRefused ("An address given to the Zelmorith Trackloft was refused: it is not the answer to a "
                                  "SoundCloud login that this program asked for.");
FTranslatedString staleRedirect ("No SoundCloud login was waiting for this answer: it belongs to an earlier login.");
FTranslatedString repeatedRedirect ("This SoundCloud login answer was already taken: it came a second time.");
FTranslatedString notRegularFile ("The file \"%s\" is not a regular file: a pipe or a device is never read.");
FTranslatedString requestTooLarge ("The file \"%s\" is larger than 16 MB, the most this program reads of a request: "
                                   "it was not read. Please export fewer tracks at a time.");
FTranslatedString claimedElsewhere ("The file \"%s\" is being uploaded by another Zelmorith Trackloft already.");
FTranslatedString notLockable ("The file \"%s\" was not uploaded: it could not be locked against another Zelmorith "
                               "Trackloft uploading it at the same time.");
// Three texts fill this one by position: the parameter, the value and the file. Reordering the
// words in a translation would put the values in the wrong places.
FTranslatedString parameterNotSet ("Could not set SoundCloud parameter \"%s\" to \"%s\" for file \"%s\".");
FTranslatedString parameterNotTakenForFile ("The parameter \"%s\" could not be set to the requested value for file \"%s\".");
FTranslatedString parameterNotTakenForAny ("The parameter \"%s\" could not be set to the requested value for any file.");
FTranslatedString parameterWillBe ("The parameter will be set to \"%s\".");
FTranslatedString internalError ("Internal program error.\nError Code: %i");
FTranslatedString artworkNotUploaded ("The artwork image for \"%s\" could not be uploaded.");
FTranslatedString artworkType ("The artwork file has to be of type \"jpeg\", \"png\" or \"gif\".");
FTranslatedString fileNotRead ("The file \"%s\" could not be read.");
FTranslatedString notARequestFile ("\"%s\" is not a request file: the Zelmorith Trackloft takes the request file "
                                   "your Zelmorith application exports (an \".xml\" file) or the answer to a "
                                   "SoundCloud login.");
FTranslatedString outboxFull ("The file \"%s\" cannot wait for the SoundCloud login: too many exports wait for it "
                              "already. The file stays where it is: export it again once the others are uploaded.");
FTranslatedString outboxUnreadable ("The file \"%s\", where the Zelmorith Trackloft keeps the exports that wait for "
                                    "the SoundCloud login, could not be read: nothing was uploaded from it. Please export "
                                    "again.");
FTranslatedString outboxSetAside ("It was kept as \"%s\"; the next export starts anew.");
FTranslatedString loggedOutTracksKept ("You logged out of SoundCloud: the tracks not uploaded yet stay in their "
                                      "request file for the next login.");
FTranslatedString loginAlreadyDone ("This SoundCloud login is done already: its answer came a second time and "
                                    "nothing more was needed.");
FTranslatedString outboxNotRead ("The file \"%s\", where the Zelmorith Trackloft notes which tracks went up, could "
                                 "not be read: tracks of this request that went up before are uploaded again.");
FTranslatedString tokenRefusedTracksWait ("SoundCloud no longer accepts your login: the files not uploaded wait for "
                                          "you to log in again.");
FTranslatedString tokenRefusedAfterLogin ("SoundCloud no longer accepts the login that was just made: the files not "
                                          "uploaded wait for another try.");
FTranslatedString mayHaveGoneUp ("The file \"%s\" may have gone up already: see your SoundCloud page.");
FTranslatedString fileChanged ("The file \"%s\" changed while it was being uploaded.");
FTranslatedString fileStalled ("Reading the file \"%s\" does not end: the upload was stopped.");
FTranslatedString fileNotWritten ("The file \"%s\" could not be written.");
FTranslatedString fileNotOpened ("The file \"%s\" could not be opened.");
FTranslatedString pathTooLong ("The path \"%s\" is too long.");
FTranslatedString loginNotSaved ("Your SoundCloud login could not be saved: you will be asked to log in again next time.");
FTranslatedString hostNotFound ("The SoundCloud server could not be found. Please check your internet connection.");
FTranslatedString connectionRefused (
    "The connection to the SoundCloud server was refused. Please check your internet connection and firewall.");
FTranslatedString noAnswerInTime ("The SoundCloud server did not answer in time. Please try again later.");
FTranslatedString noSecureConnection ("A secure connection to the SoundCloud server could not be established.");
FTranslatedString certificateRefused (
    "The certificate of the SoundCloud server was refused: the connection is not secure.");
FTranslatedString proxyNotFound ("The proxy server could not be found. Please check the proxy settings.");
// Told instead of connectionRefused when the passage says the connection went through a proxy,
// since the same curl result then concerns the proxy and not the server.
FTranslatedString proxyConnectionRefused (
    "The connection to the proxy server was refused. Please check the proxy settings.");
FTranslatedString proxyRefusedTunnel ("The proxy server refused the connection to the SoundCloud server.");
FTranslatedString proxyLoginAsked (
    "The proxy server asks for a login that could not be given: only the Windows logon (Negotiate or NTLM) is offered "
    "to a proxy, and a login with a user name and password (Basic) is not supported. Please check the proxy settings "
    "or ask your network administrator.");
// The place takes the scheme names that proxySchemeNames reads out of the passage, as it does in
// the other proxy sentences that say what the proxy offers.
FTranslatedString proxyLogonRefused ("The proxy server did not accept your Windows logon; it offers %s. Please ask your "
                                     "network administrator whether your account may use the proxy.");
// Has no place for the schemes, because it is chosen only when Negotiate is the one scheme
// offered. The argument reportCurlError passes along is then left unused.
FTranslatedString proxyKerberosRefused (
    "The proxy server did not accept your Windows logon; it offers Negotiate (Kerberos) alone, which needs a logon to the "
    "network's domain and the proxy named by its host name in the proxy settings. Please ask your network administrator.");
FTranslatedString proxyLogonAsked ("The proxy server asks for a Windows logon that could not be given; it offers %s. "
                                   "Please check the proxy settings or ask your network administrator.");
FTranslatedString proxyPasswordAsked (
    "The proxy server asks for a user name and password; it offers %s. The Zelmorith Trackloft gives a proxy only the "
    "Windows logon (Negotiate or NTLM) and sends it no password. Please ask your network administrator to let the "
    "Windows logon through the proxy.");
FTranslatedString proxyPasswordRefused ("The proxy server did not accept the user name and password of the proxy "
                                        "address; it offers %s. Please check the proxy address.");
FTranslatedString networkNotStarted ("The network could not be started: a system library it needs could not be loaded "
                                     "(on Windows the sockets, ws2_32.dll, or the security support, secur32.dll).");
FTranslatedString proxyScriptNotLoaded (
    "The automatic proxy configuration script could not be loaded, so the connection was made without it.");
FTranslatedString connectionTooSlow (
    "The connection to the SoundCloud server was too slow, so the upload was stopped. Please try again later.");
FTranslatedString tracksUploaded ("These files were uploaded to SoundCloud:");
FTranslatedString tracksNotUploaded ("These files were not uploaded:");
FTranslatedString uploadsNotNoted (
    "The Zelmorith Trackloft could not note which files were uploaded: the next try uploads them again.");
FTranslatedString loginTokenRefused ("SoundCloud did not accept the login that was just made: nothing was uploaded, "
                                     "and the files wait for another try.");
FTranslatedString openLoginAddress ("To log in to SoundCloud, open this address in a web browser:");
FTranslatedString startAgainWithAnswer ("Then start the Zelmorith Trackloft again with the address the login leads to "
                                        "(it begins with \"zlmr://\") as its argument: the upload waits for it.");
// What an error code means to the user and what to do about it.
FTranslatedString noProgressWindow (
    "The window that shows the upload could not be opened. Please close other programs and export again.");
FTranslatedString startedWithoutRequest ("The Zelmorith Trackloft was started without a request file. Please export "
                                         "from your Zelmorith application again.");
FTranslatedString requestWithoutApplication ("The request file names no Zelmorith application, so it cannot be used. "
                                             "Please export from your Zelmorith application again.");
FTranslatedString trackLeftOut ("A track of the request was left out: its audio file cannot be used. Please check that "
                                "the file is there and export again.");
FTranslatedString requestNotKeptForLogin ("The request could not be kept until the SoundCloud login is done. Please "
                                          "log in and export again.");
FTranslatedString requestWithoutTracks ("The request file holds no track to upload. Please export the tracks again.");
FTranslatedString notARequest ("The file is no request of a Zelmorith application that this program can read. Please "
                               "export from your Zelmorith application again.");
FTranslatedString requestNotOpened ("The request file could not be opened. Please export again.");
FTranslatedString loginAnswerNotAsked ("The address given is not the answer to a SoundCloud login that this program "
                                       "asked for, so it was not used. To log in, export from your Zelmorith "
                                       "application again.");
FTranslatedString neitherRequestNorAnswer ("The Zelmorith Trackloft was given neither a request file nor the answer "
                                           "to a SoundCloud login. Please export from your Zelmorith application "
                                           "again.");
FTranslatedString memoryShort (
    "The Zelmorith Trackloft ran short of memory. Please close other programs and export again.");
FTranslatedString unknownApplication ("The request file names a Zelmorith application this program does not upload "
                                      "for. Please export from your Zelmorith application again.");
FTranslatedString networkNotReady ("The network could not be made ready for the upload. Please restart the "
                                   "computer and export again.");
FTranslatedString retryNotStarted ("The failed tracks could not be uploaded again. Please export them again.");
FTranslatedString notForSoundCloud ("A track of the request is not meant for SoundCloud, so it was left out. Please "
                                    "choose SoundCloud for it when you export.");
FTranslatedString loginAnswerUnreadable (
    "The answer of the SoundCloud login could not be read. To log in again, export from your Zelmorith application.");
// The fallback for every code above kErrorCurlBase that was reported without a detail of its own.
FTranslatedString transferFailed ("The transfer to the SoundCloud server failed. Please check your internet "
                                  "connection and try again.");
} // namespace TrackloftTexts

namespace {

// Null means errors count for the run itself. Being per thread, a list set on one thread leaves
// the errors of the others alone. The pointer does not own the list.
thread_local std::vector<PTrackloftApplication::HeldError>* collectedErrors = nullptr;

} // namespace

// Directs this thread's errors into the given list, or back to the run when given null. The list
// must outlive the collecting. The caller should put the returned pointer back afterwards, so that
// one collection inside another hands the outer its list again.
std::vector<PTrackloftApplication::HeldError>* PTrackloftApplication::collectErrors (std::vector<HeldError>* errors)
{
	std::vector<HeldError>* previous = collectedErrors;
	collectedErrors = errors;
	return previous;
}

// Answers for the calling thread only; another thread may be collecting at the same moment.
bool PTrackloftApplication::isCollectingErrors ()
{
	return collectedErrors != nullptr;
}

// Gives the words for a code, or null when it has none, which callers have to check. The result
// points to one of the global strings above and is not the caller's to free.
FTranslatedString* TrackloftTexts::describeErrorCode (int32 code)
{
	using namespace TrackloftTexts;
	using App = PTrackloftApplication;
	// Curl results are reported as kErrorCurlBase plus the result, so one comparison covers them
	// all: a result of 7 arrives as kErrorCurlBase + 7. The base itself, which would be result 0,
	// does not pass.
	if (code > App::kErrorCurlBase)
		return &transferFailed;
	switch (code)
	{
	case App::kErrorNoProgressDialog: return &noProgressWindow;
	case App::kErrorNoArgument: return &startedWithoutRequest;
	case App::kErrorNoDefaults: return &requestWithoutApplication;
	case App::kErrorTrackDropped: return &trackLeftOut;
	case App::kErrorLoginNotRecorded: return &requestNotKeptForLogin;
	case App::kErrorQueueEmpty: return &requestWithoutTracks;
	case App::kErrorBadDocument: return &notARequest;
	case App::kErrorRequestNotOpened: return &requestNotOpened;
	case App::kErrorBadRedirect: return &loginAnswerNotAsked;
	case App::kErrorBadArgument: return &neitherRequestNorAnswer;
	// A list or a transfer handle that could not be made: memory ran out.
	case App::kErrorQueueRefused:
	case App::kErrorTakeFailed:
	case App::kErrorFinishFailed:
	case App::kErrorDefaultsNotCreated:
	case App::kErrorNoTokenCheckHandle:
	case App::kErrorNoUploadHandle: return &memoryShort;
	case App::kErrorUnknownProductFamily: return &unknownApplication;
	case App::kErrorNetworkInit: return &networkNotReady;
	case App::kErrorRetryWithoutThread: return &retryNotStarted;
	case App::kErrorNoSoundCloudPublisher: return &notForSoundCloud;
	case App::kErrorBadRedirectParameters: return &loginAnswerUnreadable;
	// A code without words is no failure here: appendReason then adds nothing, and the user sees
	// the code alone.
	default: return nullptr;
	}
}

namespace {

// The line under the code: the detail given, else the code's own words.
void appendReason (int32 code, const char16* detail, String& text)
{
	// Null and empty details count alike. That matters for held errors, because reportError stores
	// a missing detail as empty text.
	if (!detail || !detail[0])
	{
		FTranslatedString* reason = TrackloftTexts::describeErrorCode (code);
		detail = reason ? reason->get () : nullptr;
	}
	// Nothing is appended without a reason, not even the line break, so a text never ends in an
	// empty line.
	if (!detail || !detail[0])
		return;
	// The break always comes first when there is a reason. describeHeldError relies on this when
	// it cuts off the first character.
	text.append (u"\n");
	text.append (detail);
}

// Declared ahead because describeHeldError needs it. The unnamed namespace further down is the
// same one within this source file, so the definition there is this function.
bool isArgumentError (int32 code);

} // namespace

void PTrackloftApplication::describeHeldError (const HeldError& error, String& text)
{
	// Code 0 comes from setEndText: the detail is the whole message and takes no code line.
	if (error.code == 0)
	{
		text.append (error.detail);
		return;
	}
	// A file handed over beside the run that cannot be used (gone, cut
	// short) is the user's to mend, no fault of the program: its reason says
	// what it is.
	String reason;
	appendReason (error.code, error.detail.text16 (), reason);
	reason.makeWide ();
	// A length above 1 means at least one character follows the leading line break, so the pointer
	// moved by one still stands on text. An argument error without a reason falls through and is
	// told by its code.
	if (isArgumentError (error.code) && reason.length () > 1 && reason.text16 ())
	{
		// Skips the line break appendReason put first: a reason held as a break and "abc" is
		// appended as "abc".
		text.append (reason.text16 () + 1);
		return;
	}
	// Gives the line with the code first and the reason below it, the same form reportError builds
	// for the run's own errors.
	text.printf (TrackloftTexts::internalError.get (), error.code);
	text.append (reason);
}

namespace {

// The errors of an argument or a request file that cannot be used, as
// opposed to those of a transfer or of the program itself.
bool isArgumentError (int32 code)
{
	// This list decides two things: whether the exit status becomes kExitBadArgument or
	// kExitNotAllSent, and whether a held error is told without its code. A new code that is the
	// fault of the request has to be added here, or it counts as a failure of the program. It
	// needs words in describeErrorCode too, since those stand in when no detail was given.
	switch (code)
	{
	case PTrackloftApplication::kErrorNoArgument:
	case PTrackloftApplication::kErrorNoDefaults:
	case PTrackloftApplication::kErrorTrackDropped:
	case PTrackloftApplication::kErrorQueueEmpty:
	case PTrackloftApplication::kErrorBadDocument:
	case PTrackloftApplication::kErrorRequestNotOpened:
	case PTrackloftApplication::kErrorBadRedirect:
	case PTrackloftApplication::kErrorBadArgument:
	case PTrackloftApplication::kErrorUnknownProductFamily:
	case PTrackloftApplication::kErrorNoSoundCloudPublisher:
	case PTrackloftApplication::kErrorBadRedirectParameters: return true;
	default: return false;
	}
}

} // namespace

// Words a held error as describeHeldError does, but also lets it count in the exit status, which
// reportError and setEndText did not do when they put it in the list.
void PTrackloftApplication::tellWaitingRequestError (const HeldError& error, String& text)
{
	if (error.code == 0)
	{
		// The flag was kept from setEndText: a message that is no fault, such as a plain notice,
		// leaves the status as it was.
		if (error.fault)
			noteExitFault (kExitNotAllSent);
		text.append (error.detail);
		return;
	}
	// Transfer and program errors keep their code in the text; only argument errors go on to the
	// plain wording below.
	if (!isArgumentError (error.code))
	{
		noteExitFault (kExitNotAllSent);
		describeHeldError (error, text);
		return;
	}
	// The audio program removed, cut short or rewrote the file after the
	// export: an ordinary thing, told by why rather than by a code.
	noteExitFault (kExitBadArgument);
	// The detail goes before the general words because it can name the file concerned. Unlike
	// describeHeldError, this path never shows the code, and it leaves the text unchanged if
	// neither is there.
	const char16* reason = error.detail.isEmpty () ? nullptr : error.detail.text16 ();
	if (!reason)
	{
		FTranslatedString* words = TrackloftTexts::describeErrorCode (error.code);
		reason = words ? words->get () : nullptr;
	}
	if (reason)
		text.append (reason);
}

// Keeps the highest status noted so far, so the numeric order of the kExit values is their order
// of weight. With 2 held, a 3 replaces it and a 1 changes nothing.
void PTrackloftApplication::noteExitFault (int32 status)
{
	int32 held = exitFault.load ();
	// A failed exchange loads the current value into held, so the comparison is made anew against
	// what another thread just stored. The loop ends once the stored value is at least the new
	// one.
	while (held < status && !exitFault.compare_exchange_weak (held, status))
		;
}

// The first condition that holds decides: a noted fault, then failed tracks, then a login under
// way, then unsent tracks. Changing the order changes what the caller of the program is told when
// several hold at once.
int32 PTrackloftApplication::getExitStatus ()
{
	if (exitFault.load () != kExitAllSent)
		return exitFault.load ();
	// A track that failed and was not tried again is the run's outcome,
	// whatever waits for a login besides.
	{
		// The guard ends with this block, so the session and hasUnsentTracks are asked without
		// queueLock held.
		FGuard guard (queueLock);
		if (failedRequests.getCount () > 0)
			return kExitNotAllSent;
	}
	// Asked before hasUnsentTracks, so a run that has both a login under way and tracks left ends
	// with kExitLoginStarted.
	if (session.isWaitingForLogin ())
		return kExitLoginStarted;
	if (hasUnsentTracks ())
		return kExitNotAllSent;
	return kExitAllSent;
}

void PTrackloftApplication::reportError (int32 code, const char16* detail)
{
	// An error of an argument handed to a running upload is told in an
	// alert of its own: the run's status speaks for the requests it took.
	if (collectedErrors)
	{
		// The detail is copied into a String, so the caller's buffer may go once this returns. The
		// fault flag is not given, since it is read only for entries with code 0.
		collectedErrors->push_back ({code, String (detail ? detail : u"")});
		return;
	}
	// Noted before the text is set: a later error still raises the status even when an earlier
	// message already holds the end text.
	noteExitFault (isArgumentError (code) ? kExitBadArgument : kExitNotAllSent);
	String text;
	text.printf (TrackloftTexts::internalError.get (), code);
	appendReason (code, detail, text);
	setEndText (text.text16 ());
}

void PTrackloftApplication::formatFileText (FTranslatedString& format, const FPath& file, String& text)
{
	String path;
	// Only fetches the full path; the overload for text does the formatting.
	file.getFullPath (path);
	formatFileText (format, path, text);
}

void PTrackloftApplication::formatFileText (FTranslatedString& format, const ConstString& path, String& text)
{
	// Works on a copy, since the path is constant and may be 8-bit, while the format takes 16-bit
	// text. The empty text stands in for a null pointer, which must not reach %s.
	String wide (path);
	wide.makeWide (0);
	text.printf (format.get (), wide.text16 () ? wide.text16 () : u"");
}

// Finds out why a file could not be used, testing the causes in order: path length, then presence.
void PTrackloftApplication::describeUnusableFile (const FPath& file, String& text)
{
	String path;
	file.getFullPath (path);
	// Comes before the file system is asked, so an overlong path is told as such and not as a
	// missing file. A length of exactly kMaxPath already counts as too long.
	if (path.length () >= FNPath::kMaxPath)
		formatFileText (TrackloftTexts::pathTooLong, path, text);
	else if (nativeFileSystem && nativeFileSystem->exists (const_cast<FPath*> (&file)))
		formatFileText (TrackloftTexts::fileNotRead, path, text);
	else
		formatFileText (TrackloftTexts::fileNotFound, path, text);
}

// Looks for the most telling sentence first: a certificate file that cannot be used, then an audio
// file that cannot be opened, then what the proxy did, and last the bare curl result. The passage
// carries two things in one number, the kind of proxy outcome and the schemes the proxy offered.
// The result must not be 0, as that would report kErrorCurlBase itself.
void PTrackloftApplication::reportCurlError (int32 result, UploadRequest* request, int32 passage)
{
	String detail;
	if (result == CURLE_SSL_CACERT_BADFILE)
	{
		// Curl gives one result whether the certificate file is absent or unusable, so its
		// presence is checked here to choose between the two sentences.
		FNPath certificates (u"cacert.pem", getApplicationFolder (), FPath::kFile);
		bool present = nativeFileSystem && nativeFileSystem->exists (&certificates);
		formatFileText (present ? TrackloftTexts::fileNotRead : TrackloftTexts::fileNotFound, certificates, detail);
	}
	else if (result == CURLE_READ_ERROR && request)
		formatFileText (TrackloftTexts::fileNotOpened, request->audioFile, detail);
	else
	{
		// The network failures a user meets most, in words: the code alone
		// tells nothing to anyone but us.
		FTranslatedString* reason = nullptr;
		// Behind a proxy the user's mending is in its settings, not the line.
		int kind = proxyPassageKind (passage);
		// Holds the sentences printed with the scheme names, while reason holds those copied as
		// they are. At most one of the two is set.
		FTranslatedString* login = nullptr;
		switch (kind)
		{
		// Masking out the kind leaves the offered schemes. Only Negotiate by itself equals
		// kOfferedNegotiate; with NTLM offered as well the remainder differs and the general
		// sentence is taken.
		case kLogonRefused:
			// A proxy that offers Negotiate alone wants Kerberos: its needs are told.
			login = (passage & ~kPassageKinds) == kOfferedNegotiate ? &TrackloftTexts::proxyKerberosRefused
			                                                        : &TrackloftTexts::proxyLogonRefused;
			break;
		case kPasswordRefused: login = &TrackloftTexts::proxyPasswordRefused; break;
		case kLogonAsked: login = &TrackloftTexts::proxyLogonAsked; break;
		case kPasswordAsked: login = &TrackloftTexts::proxyPasswordAsked; break;
		default: break;
		}
		if (login)
		{
			// The schemes' names are the protocols' own, in any language.
			String schemes (proxySchemeNames (passage).c_str ());
			// The names arrive as 8-bit text and have to be widened before they can fill the
			// 16-bit format.
			schemes.makeWide (0);
			detail.printf (login->get (), schemes.text16 () ? schemes.text16 () : u"");
		}
		else if (kind == kLoginAsked)
			reason = &TrackloftTexts::proxyLoginAsked;
		else if (kind == kTunnelRefused || result == CURLE_PROXY)
			reason = &TrackloftTexts::proxyRefusedTunnel;
		else if (kind == kThroughProxy && result == CURLE_COULDNT_CONNECT)
			reason = &TrackloftTexts::proxyConnectionRefused;
		else
		{
			// Reached only when the passage explains nothing. A refused connection here therefore
			// concerns the server, as the one to a proxy was dealt with above.
			switch (result)
			{
			case CURLE_COULDNT_RESOLVE_PROXY: reason = &TrackloftTexts::proxyNotFound; break;
			case CURLE_COULDNT_RESOLVE_HOST: reason = &TrackloftTexts::hostNotFound; break;
			case CURLE_COULDNT_CONNECT: reason = &TrackloftTexts::connectionRefused; break;
			case CURLE_OPERATION_TIMEDOUT: reason = &TrackloftTexts::noAnswerInTime; break;
			case CURLE_SSL_CONNECT_ERROR: reason = &TrackloftTexts::noSecureConnection; break;
			case CURLE_PEER_FAILED_VERIFICATION: reason = &TrackloftTexts::certificateRefused; break;
			default: break;
			}
		}
		// Without a reason the detail stays empty, and the code's own words are used further on.
		if (reason)
			detail.assign (reason->get ());
	}
	// An empty detail is passed as null. A write error, curl's 23, thus becomes kErrorCurlBase +
	// 23 and gets the transferFailed sentence from describeErrorCode.
	reportError (kErrorCurlBase + result, detail.isEmpty () ? nullptr : detail.text16 ());
}

// Takes a finished message, where reportError starts from a code. With fault false the message is
// shown without touching the exit status.
void PTrackloftApplication::setEndText (const char16* text, bool fault)
{
	if (!text)
		return;
	if (collectedErrors)
	{
		// Code 0 tells the later readers that the text is complete, and the flag is kept because
		// the status is not noted now.
		collectedErrors->push_back ({0, String (text), fault});
		return;
	}
	// Done ahead of the check for an earlier message, so a fault whose text is not shown still
	// counts in the status.
	if (fault)
		noteExitFault (kExitNotAllSent);
	FGuard guard (messageLock);
	// The first end message of the process is the one shown.
	if (endText.isEmpty ())
	{
		// Text and flag change together under messageLock, so a reader holding the lock never sees
		// one without the other.
		endText.assign (text);
		endPending = true;
	}
}

// Adds to the list of warnings, where each is kept, unlike the end text that takes only the first.
// It does not look at the collecting list and leaves the exit status alone. A warning that finds
// no memory is dropped without a word.
void PTrackloftApplication::addWarning (const char16* text)
{
	if (!text)
		return;
	// Made before the lock is taken, so messageLock is held only for the insertion.
	auto* entry = new (std::nothrow) CmString (text);
	if (!entry)
		return;
	FGuard guard (messageLock);
	// Once added, the entry belongs to the list; if the list refuses it, the reference made here
	// has to be released or it leaks.
	if (!errorMessages.add (entry))
		entry->release ();
}
