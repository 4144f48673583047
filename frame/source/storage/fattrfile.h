#pragma once
// Attribute files: one attribute tree, or the stored state of one object, in
// the XML text form, in a named file of the per-user application-data folder.
// They are saved through the safe save, which their callers and other writers
// of whole documents reach through this header too.

#include "base/ftypes.h"
#include "storage/fsafesave.h"

class CmObject;
class FAttributes;
class FFileType;
class FNPath;
class FPath;
class FStream;

// --- Attribute files. A name (without folder or extension) N is the file
// N.xml of the application-data folder and N.xml.backup its backup. A save
// writes N.xml through the safe save and leaves it readable by the user alone
// (a link stays a link, the hidden mark stays, a read-only file is not
// replaced). N_old.xml is the safety copy that saves of earlier versions made:
// read where N.xml is missing or broken, and deleted once a save succeeds.
// Root names name the document element.

// "Zelmorith XML File" (xml) and "Zelmorith XML File (Backup)" (xml.backup).
FFileType& getAttributeFileType ();
FFileType& getAttributeFileBackupType ();

// The entries read are added to target; entries read before an error stay.
// The program's folder is looked in when the application-data folder has no
// such file.
bool loadAttributesFromXmlFile (const char16* name, const char8* rootName, FAttributes* target);
// The object's restoreAttributes with the tree read, and its answer; false
// without calling it when the file cannot be read.
bool loadObjectFromXmlFile (const char16* name, const char8* rootName, CmObject* object);
// With confirmReplace an existing file is replaced only when the user agrees.
// False when refused or failed, and then the previous file is back in place;
// systemError (may be null) then receives the safe save's reason when there
// is one (see storage/fsafesave.h), and is left alone otherwise.
bool saveAttributesToXmlFile (const char16* name, const char8* rootName, FAttributes* tree, bool confirmReplace,
                              int32* systemError = nullptr);
// The object's storeAttributes, written as above; a failing storeAttributes
// fails the save like a failed write.
bool saveObjectToXmlFile (const char16* name, const char8* rootName, CmObject* object, bool confirmReplace,
                          int32* systemError = nullptr);

bool deleteAttributeFile (const char16* name);
bool attributeFileExists (const char16* name);
// The path of N.xml in the application-data folder (not made when missing);
// false for an empty name or when the folder cannot be found.
bool getAttributeFilePath (const char16* name, FNPath& path);
bool renameAttributeFile (const char16* name, const char16* newName);
// Copies N.xml to N.xml.backup; false when the backup exists already.
bool backupAttributeFile (const char16* name);
// Puts a copy of the backup in N.xml's place in one step and deletes the
// backup; the first step that fails ends it with false (so N.xml must exist),
// and until the copy is whole N.xml stands as it was.
bool restoreAttributeFileBackup (const char16* name);

// The open file of N from the application-data folder, else from the
// program's folder; null when neither has it. Closed with the native file
// system's closeStream.
FStream* openAttributeFileForReading (const char16* name);
// A new document for N.xml, open for writing: the safe save's temporary
// beside it, whose path temporary receives; N.xml stands as it was until the
// write is finished. Null when the user refuses (confirmReplace) or the
// temporary cannot be made, and then nothing is changed (systemError, may be
// null, receives the reason).
FStream* openAttributeFileForWriting (const char16* name, bool confirmReplace, FNPath& temporary,
                                      int32* systemError = nullptr);
// After closeWrittenFile: when written, the temporary takes N.xml's place;
// otherwise (or when it cannot) it goes and N.xml stays as it was. True when
// N.xml holds the new document; otherwise systemError (may be null) receives
// the reason of a failed replace.
bool finishAttributeFileWrite (const char16* name, bool written, FNPath& temporary, int32* systemError = nullptr);
