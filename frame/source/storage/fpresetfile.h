#pragma once
// Writing the preset pool's files so that a file is replaced only by a
// complete new version.

#include "base/ftypes.h"

class CmObject;
class FNPath;

// Writes the object as the root object rootObjectName of a root-objects
// document with the document element rootElement, into folder\fileName. An
// existing file is first renamed to safetyName in the same folder; it takes
// its name back when the new file cannot be created or written, and is
// deleted after a complete write. When the safety copy cannot be made
// nothing is written. False when the file was not written.
bool writeRootObjectFile (FNPath& folder, const char16* fileName, const char16* safetyName, const char8* rootElement,
                          const char8* rootObjectName, CmObject* object);
