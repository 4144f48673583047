#pragma once
// The texts the upload tool shows, by their English wording; each is
// translated on first use. The SoundCloud domain inside two of them is the
// real one even when the service hosts are pointed elsewhere: it is part of
// the translation key.

#include "gui/utranslator.h"

namespace TrackloftTexts {
extern FTranslatedString uploadingTitle;        // "Uploading audio file(s) to soundcloud.com..."
extern FTranslatedString uploadingFile;         // "Uploading \"%s\" (%i of %i)"
extern FTranslatedString retryQuestion;
extern FTranslatedString cancelQuestion;
extern FTranslatedString cannotStartDirectly;
extern FTranslatedString fileNotFound;          // %s
extern FTranslatedString fileNotUploaded;       // %s
extern FTranslatedString serverError;
extern FTranslatedString serviceUnreachable;
extern FTranslatedString soundCloudAnswered;
extern FTranslatedString soundCloudErrorCode;   // %i
extern FTranslatedString browserNotOpened;
extern FTranslatedString editPageNotOpened;     // %s
extern FTranslatedString checkEditPage;         // "Be sure to check the edit page on soundcloud.com."
extern FTranslatedString retryFailed;
extern FTranslatedString outOfMemory;
extern FTranslatedString twoApplications;
extern FTranslatedString addressRefused;
extern FTranslatedString staleRedirect;
extern FTranslatedString repeatedRedirect;
extern FTranslatedString notRegularFile;        // %s
extern FTranslatedString requestTooLarge;       // %s
extern FTranslatedString claimedElsewhere;      // %s
extern FTranslatedString notLockable;           // %s
extern FTranslatedString parameterNotSet;       // %s %s %s
extern FTranslatedString parameterNotTakenForFile;  // %s %s
extern FTranslatedString parameterNotTakenForAny;   // %s
extern FTranslatedString parameterWillBe;       // %s
extern FTranslatedString internalError;         // %i
extern FTranslatedString artworkNotUploaded;    // %s
extern FTranslatedString artworkType;
extern FTranslatedString fileNotRead;           // %s
extern FTranslatedString notARequestFile;       // %s
extern FTranslatedString outboxFull;            // %s
extern FTranslatedString outboxUnreadable;      // %s, the outbox
extern FTranslatedString outboxSetAside;        // %s, where it was kept
extern FTranslatedString loginAlreadyDone;
extern FTranslatedString andMoreFiles;          // %i
extern FTranslatedString tracksStayInRequest;   // %s
extern FTranslatedString loggedOutTracksKept;
extern FTranslatedString outboxNotRead;         // %s
extern FTranslatedString tokenRefusedTracksWait;
extern FTranslatedString tokenRefusedAfterLogin;
extern FTranslatedString mayHaveGoneUp;         // %s
extern FTranslatedString fileChanged;           // %s
extern FTranslatedString fileStalled;           // %s
extern FTranslatedString fileNotWritten;        // %s
extern FTranslatedString fileNotOpened;         // %s
extern FTranslatedString pathTooLong;           // %s
extern FTranslatedString loginNotSaved;
extern FTranslatedString hostNotFound;
extern FTranslatedString connectionRefused;
extern FTranslatedString noAnswerInTime;
extern FTranslatedString noSecureConnection;
extern FTranslatedString certificateRefused;
extern FTranslatedString proxyNotFound;
extern FTranslatedString proxyConnectionRefused;
extern FTranslatedString proxyRefusedTunnel;
extern FTranslatedString proxyLoginAsked;
extern FTranslatedString proxyLogonRefused;     // %s: the schemes the proxy offers
extern FTranslatedString proxyKerberosRefused;
extern FTranslatedString proxyLogonAsked;       // %s
extern FTranslatedString proxyPasswordAsked;    // %s
extern FTranslatedString proxyPasswordRefused;  // %s
extern FTranslatedString networkNotStarted;
extern FTranslatedString proxyScriptNotLoaded;
extern FTranslatedString checkingLogin;         // the progress window while the login is checked
extern FTranslatedString waitingForProxyScript; // ... while an auto-config script keeps it waiting
extern FTranslatedString connectionTooSlow;
extern FTranslatedString tracksUploaded;        // a heading: file names follow, one a line
extern FTranslatedString tracksNotUploaded;     // the same
extern FTranslatedString uploadsNotNoted;
extern FTranslatedString loginTokenRefused;
extern FTranslatedString openLoginAddress;      // followed by the address on a line of its own
extern FTranslatedString startAgainWithAnswer;
extern FTranslatedString sameRequestInHand;        // %s
extern FTranslatedString settingsFolderNotUsable;  // %s
extern FTranslatedString audioChangedGoesAgain;    // %s
extern FTranslatedString audioChangedBeforeUpload;  // %s
extern FTranslatedString claimsFolderNotWritable;  // %s, the folder

// What an internal error code means to the user and what to do about it,
// shown on the line under the code when no detail is given; null for a
// code that is never raised.
FTranslatedString* describeErrorCode (int32 code);
} // namespace TrackloftTexts
