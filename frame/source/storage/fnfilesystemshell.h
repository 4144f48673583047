#pragma once
// The services between native files and the shell and user: opening with the
// associated program, showing in the file browser, shell links, the file and
// folder selectors with remembered start folders per file type, and the
// process-wide default folder in the settings.

#include "base/fstring.h"

class CmContainer;
class FNPath;
class FPath;
class UWindow;

// The shell's "open" of a file or address; true when the shell started it.
bool shellOpen (const char16* text);
// The path opened by the shell, or by the program (null or empty: none) with
// the path's text in double quotes as its parameters.
bool shellOpenWith (const char16* program, FPath* path);
// Shows an existing file (selected) or folder in the file browser. Always
// false: the answer tells nothing.
bool revealInExplorer (FPath* path);
// Writes a shell link to the target at the link path with ".lnk" appended to
// its name; true when saved.
bool createShellLink (FNPath* target, FNPath* link);

// The selectors. Without a folder the type's remembered folder is the start,
// and the folder of the chosen path is remembered for the type; a given
// folder becomes the chosen path's folder instead. The option word and the
// owner window are handed on when non-zero. A cancel changes nothing.
// The chosen path with a reference for the caller, or null. The file dialog
// leaves the given type list without ownership of its types.
FNPath* selectFileDialog (const char16* title, CmContainer* fileTypes, int16 typeIndex, FNPath* folder, int32 options,
                          UWindow* owner);
// The same with the selector's mode 2.
FNPath* selectFolderDialog (const char16* title, CmContainer* fileTypes, int16 typeIndex, FNPath* folder,
                            int32 options, UWindow* owner);
// Several files: the results list shares the chosen paths (mode 2); the
// first one's folder is remembered. The number of paths chosen.
int32 selectFilesDialog (const char16* title, CmContainer* results, CmContainer* fileTypes, int16 typeIndex,
                         FNPath* folder, int32 options, UWindow* owner);
// A folder chosen in the folder browser, starting at the folder (null: the
// global default folder), which becomes the chosen one; with a reference for
// the caller, or null when nothing or no existing folder was chosen.
FNPath* selectDefaultFolder (const char16* title, FNPath* folder);

// The key of the type at the index (Default Path for ".ext" Files) and, when
// the settings hold a folder under it, out = the shared selector folder
// loaded with it. False when the index names no file type.
bool loadTypeDefaultFolder (CmContainer* fileTypes, int16 typeIndex, FNPath** out, String& key);
// The type index the user chose in the last successful selection.
int32 getLastChosenFileTypeIndex ();

// The global default folder from and to the settings ("Global Default" in
// "Default Paths"); the settings pool runs them when it loads and saves.
void loadGlobalDefaultPath ();
void storeGlobalDefaultPath ();
