#pragma once
// The words that tell the user why a save did not stand, in the user's
// language, from what the safe save reports (storage/fsafesave.h).

#include "base/fstring.h"

// "\"name\" could not be saved." and the reason: read-only, a full disk,
// access refused, a file in use, the system's own words for another error;
// with keptText (may be null), the name of the file that holds the new text
// of a replace that stopped half way. reason (may be null) is said instead of
// the system's, for a failure the writer found itself.
String describeSaveFailure (const char16* name, int32 systemError, const char16* keptText = nullptr,
                            const char16* reason = nullptr);
// Shows describeSaveFailure's words in an alert.
void alertSaveFailure (const char16* name, int32 systemError, const char16* keptText = nullptr,
                       const char16* reason = nullptr);
// The same for the attribute file N of the settings folder (storage/fattrfile.h),
// named as the user finds it there (N.xml).
void alertAttributeFileSaveFailure (const char16* name, int32 systemError);
