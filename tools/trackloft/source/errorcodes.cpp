#include "ptrackloftapplication.h"
#include "tracklofttexts.h"

#include "collect/cmstring.h"

#include <new>
#include <vector>

namespace TrackloftTexts {
FTranslatedString uploadingTitle ("Uploading audio file(s) to soundcloud.com...");
FTranslatedString uploadingFile ("Uploading \"%s\" (%i of %i)");
FTranslatedString retryQuestion ("Some files could not be uploaded. Do you want to retry?");
FTranslatedString cancelQuestion (
    "Do you want to cancel the upload?\nTracks that were uploaded before the current track will remain uploaded.");
FTranslatedString cannotStartDirectly ("You cannot start the Zelmorith Trackloft directly.");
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
FTranslatedString parameterNotSet ("Could not set SoundCloud parameter \"%s\" to \"%s\" for file \"%s\".");
FTranslatedString parameterNotTakenForFile ("The parameter \"%s\" could not be set to the requested value for file \"%s\".");
FTranslatedString parameterNotTakenForAny ("The parameter \"%s\" could not be set to the requested value for any file.");
FTranslatedString parameterWillBe ("The parameter will be set to \"%s\".");
FTranslatedString internalError ("Internal program error.\nError Code: %i");
FTranslatedString artworkNotUploaded ("The artwork image for \"%s\" could not be uploaded.");
FTranslatedString artworkType ("The artwork file has to be of type \"jpeg\", \"png\" or \"gif\".");
} // namespace TrackloftTexts

namespace {

thread_local std::vector<int32>* collectedErrors = nullptr;

} // namespace

void PTrackloftApplication::collectErrors (std::vector<int32>* codes)
{
	collectedErrors = codes;
}

void PTrackloftApplication::reportError (int32 code)
{
	if (collectedErrors)
	{
		collectedErrors->push_back (code);
		return;
	}
	String text;
	text.printf (TrackloftTexts::internalError.get (), code);
	setEndText (text.text16 ());
}

void PTrackloftApplication::setEndText (const char16* text)
{
	if (!text)
		return;
	FGuard guard (messageLock);
	// The first end message of the process is the one shown.
	if (endText.isEmpty ())
		endText.assign (text);
}

void PTrackloftApplication::addWarning (const char16* text)
{
	if (!text)
		return;
	auto* entry = new (std::nothrow) CmString (text);
	if (!entry)
		return;
	FGuard guard (messageLock);
	if (!errorMessages.add (entry))
		entry->release ();
}
