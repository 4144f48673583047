#pragma once
// Reading and writing an object's stored state as an attribute file of the
// per-user application-data folder (name + ".xml"), for the settings pools.

#include "base/ftypes.h"

class CmObject;

// Hands the whole tree read from the file to the object's restoreAttributes;
// false, the object untouched, when the file is missing or unreadable.
bool loadSettingsFile (const char16* fileName, const char8* rootName, CmObject* object);
// Writes the object's state without asking; false when it cannot store itself
// or the write fails, and then the previous file is back in place and
// systemError (may be null) has the safe save's reason when there is one.
bool saveSettingsFile (const char16* fileName, const char8* rootName, CmObject* object,
                       int32* systemError = nullptr);
