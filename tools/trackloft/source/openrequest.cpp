// The program's argument: a request file is read into the upload queue and
// either the browser login or the upload starts; any other text is taken for
// a login redirect address.

#include "logincache.h"
#include "ptrackloftapplication.h"
#include "tracklofttexts.h"
#include "uploadrequest.h"
#include "zlmrapplication.h"

#include "base/fattributes.h"
#include "base/fsecret.h"
#include "base/xmldocument.h"
#include "base/xmlparser.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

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

bool isRequestFile (FPath* path)
{
	return path && path->getFileType () == getXmlFileType () && !isSchemeAddress (path);
}

// The first "Language" of every "Application" child; the last one wins.
void findLanguage (Element* root, String& code)
{
	TDLinkedList<Node*>& children = root->getChildren ();
	for (int32 i = 0; i < children.getCount (); i++)
	{
		auto* application = dynamic_cast<Element*> (children.at (i));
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
}

} // namespace

void PTrackloftApplication::readLanguage (FNPath* path)
{
	if (translationLoaded)
		return;
	String code;
	if (isRequestFile (path))
	{
		if (Document* document = loadRequestDocument (path, nullptr))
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
		FAttributes remembered;
		remembered.setString16 (kLanguageKey, String (code).text16 ());
		saveAttributesToXmlFile (kLanguageFile, kLanguageRoot, &remembered, false);
	}
	else
	{
		FAttributes remembered;
		String stored;
		if (loadAttributesFromXmlFile (kLanguageFile, kLanguageRoot, &remembered) &&
		    remembered.getString (kLanguageKey, stored))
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

bool PTrackloftApplication::openFile (FNPath* path, int32 /*options*/)
{
	requestReceived = true;
	if (gDesktop)
	{
		if (UWindow* modal = gDesktop->findWindowByType (kModalWindowType))
			if (HWND handle = modal->getNativeHandle ())
				SetForegroundWindow (handle);
	}
	// No request is taken while a question is on screen: it waits until the
	// question is answered.
	if (isAlertShowing () && path)
	{
		keepArgumentForLater (path);
		return false;
	}
	// Once the program closes it takes nothing more, and says so; the file
	// stays where it is, so the host can hand it over again.
	if (finishing)
	{
		String text;
		if (describeArgumentNotTaken (path, text))
		{
			setAlertShowing (true);
			showAlert (text.text16 (), 0, StandardTexts::ok.get ());
			setAlertShowing (false);
		}
		return false;
	}

	readLanguage (path);
	if (!path)
	{
		reportError (kErrorNoArgument);
		return false;
	}
	if (!isRequestFile (path))
	{
		if (path->getType () == FPath::kFile)
			return handleRedirectUrl (path);
		reportError (kErrorBadArgument);
		return true;
	}

	CmArray requests (0, 10);
	requests.ownership = 2;
	UploadRequest* defaults = nullptr;
	// A file that cannot be read must not end a run of another request: its
	// codes are held back until it is known whether it was read.
	bool requestInHand = uploadThread || hasUnsentTracks ();
	std::vector<HeldError> readErrors;
	if (requestInHand)
		collectErrors (&readErrors);
	int32 read = readRequestFile (path, uploadThread ? uploadHost : nullptr, requests, &defaults);
	collectErrors (nullptr);
	bool unread = read == kRequestFileNotOpened || read == kRequestFileMalformed || read == kRequestFileNoDefaults;
	if (unread && !readErrors.empty ())
		reportUnreadRequestFile (path, readErrors.front ());
	else
		for (const HeldError& error : readErrors)
			reportError (error.code, error.detail.isEmpty () ? nullptr : error.detail.text16 ());
	if (read == kRequestFileOtherHost)
	{
		// The running upload and its request file stay as they are.
		setAlertShowing (true);
		showAlert (TrackloftTexts::twoApplications.get (), 0, nullptr);
		setAlertShowing (false);
		if (defaults)
			defaults->release ();
		return false;
	}
	if (read != kRequestFileRead)
	{
		// A file that could not be read changes nothing of the request in
		// hand: its file, its tracks and a login it waits for stay.
		if (defaults)
			defaults->release ();
		return read == kRequestFileMalformed;
	}

	takeRequestFile (path);
	clearLoginMemo (path);

	int32 queued = 0;
	{
		FGuard guard (queueLock);
		queued = queue.getCount ();
	}
	ZlmrApplication* host = defaults ? defaults->host : nullptr;
	if (queued + requests.getCount () > 0)
	{
		switch (startLogin (host))
		{
			case kUseStoredToken:
				for (int32 i = 0; i < requests.getCount (); i++)
					queueRequest (static_cast<UploadRequest*> (requests.at (i)));
				if (!uploadThread)
					uploadHost = host;
				startUpload (host);
				break;
			case kBrowserOpened:
			{
				// The tracks are not queued: whichever process the redirect
				// reaches reads them again from the file, once.
				String fullPath;
				if (path->getFullPath (fullPath) && !fullPath.isEmpty () && LoginCache::write (fullPath, loginState))
				{
					requestFileDeletable = false;
					waitingForLogin = true;
					// A run of earlier requests goes on; its end closes the
					// program down.
					if (!isUploadRunning ())
						finishPending = true;
				}
				else
				{
					String path, detail;
					LoginCache::getPathText (path);
					if (!path.isEmpty ())
						formatFileText (TrackloftTexts::fileNotWritten, path, detail);
					reportError (kErrorLoginNotRecorded, detail.isEmpty () ? nullptr : detail.text16 ());
				}
				break;
			}
			case kLoginFailed:
				// The end message tells why; the request waits for another try.
				requestFileDeletable = false;
				finishPending = true;
				break;
		}
	}
	else
		reportError (kErrorQueueEmpty);
	requests.removeAll ();

	if (defaults)
		defaults->release ();
	return true;
}

void PTrackloftApplication::reportUnreadRequestFile (FPath* path, const HeldError& held)
{
	String file, text, error;
	if (path)
		path->getFullPath (file);
	text.printf (TrackloftTexts::fileNotUploaded.get (), file.text16 ());
	error.printf (TrackloftTexts::internalError.get (), held.code);
	text.append (u"\n");
	text.append (error);
	if (!held.detail.isEmpty ())
	{
		text.append (u"\n");
		text.append (held.detail);
	}
	setAlertShowing (true);
	showAlert (text.text16 (), 0, StandardTexts::ok.get ());
	setAlertShowing (false);
}

bool PTrackloftApplication::hasUnsentTracks ()
{
	FGuard guard (queueLock);
	return queue.getCount () > 0 || currentRequest || failedRequests.getCount () > 0;
}

void PTrackloftApplication::takeRequestFile (FNPath* path)
{
	if (requestFileUrl)
	{
		// The previous file goes only once its tracks are through; until
		// then it waits beside the new one.
		if (requestFileDeletable && hasUnsentTracks ())
			earlierRequestFiles.add (requestFileUrl);
		else if (requestFileDeletable && nativeFileSystem && nativeFileSystem->exists (requestFileUrl))
			nativeFileSystem->deleteFile (requestFileUrl);
		requestFileUrl->release ();
		requestFileUrl = nullptr;
	}
	path->addRef ();
	requestFileUrl = path;
	requestFileDeletable = true;
	waitingForLogin = false;
}

void PTrackloftApplication::clearLoginMemo (FPath* requestFile)
{
	LoginCache::Memo memo;
	if (LoginCache::read (memo) && !memo.requestFile.isEmpty ())
	{
		// Only a request file that waited for the login goes, never another.
		FNPath* waiting = new (std::nothrow) FNPath (memo.requestFile.text16 (), FPath::kFile);
		if (waiting && nativeFileSystem && isRequestFile (waiting) && !waiting->isEqual (requestFile) &&
		    nativeFileSystem->exists (waiting))
			nativeFileSystem->deleteFile (waiting);
		if (waiting)
			waiting->release ();
	}
	LoginCache::remove ();
}

void PTrackloftApplication::keepArgumentForLater (FNPath* path)
{
	waitingArguments.add (path);
}

void PTrackloftApplication::openWaitingArguments ()
{
	if (waitingArguments.isEmpty () || isAlertShowing () || finishing || finishPending)
		return;
	{
		// The program closes down at this "Idle": the arguments are named then.
		FGuard guard (messageLock);
		if (!endText.isEmpty ())
			return;
	}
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
	if (isRequestFile (path))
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
