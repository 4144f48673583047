#pragma once
// Attribute files: one attribute tree, or the stored state of one object, in
// the XML text form, in a named file of the per-user application-data folder;
// and the safe replacing of a whole file, which their saves and other writers
// of whole documents share.

#include "base/ftypes.h"

class CmObject;
class FAttributes;
class FFileType;
class FNPath;
class FPath;
class FStream;

// --- Replacing a file without ever losing the one it replaces.
// The file at path is moved aside to safetyCopy while the new one is written,
// and comes back when the new one cannot be made or written. Files made here
// with ownerOnly can be read and written by the user alone.

// Moves an existing file at path aside (deleting an older file at safetyCopy
// first) and creates path anew for writing; movedAside tells whether the old
// file now lies at safetyCopy. Null, and the files as they were, when the old
// file cannot be moved aside or the new one cannot be created.
FStream* openFileForSafeWriting (FNPath& path, FNPath& safetyCopy, bool ownerOnly, bool& movedAside);
// Flushes and closes a stream opened for writing through the native file
// system; false when any write, the flush or the close failed.
[[nodiscard]] bool closeWrittenFile (FStream* stream);
// After a good write the safety copy goes; otherwise the new file goes and
// the safety copy (when there is one) takes its name back. Answers written.
bool finishSafeFileWrite (FNPath& path, FNPath& safetyCopy, bool movedAside, bool written);

// Writes a document through the steps above; writer answers whether it wrote
// everything it meant to. True only when the new file stands complete.
using SafeFileWriter = bool (*) (FStream* stream, void* data);
bool writeFileSafely (FNPath& path, FNPath& safetyCopy, bool ownerOnly, SafeFileWriter writer, void* data);

// --- Saving over a file in one step. The new document goes to a new file
// beside the target ("~" and its name; "~name-1.ext" and on when that name is
// taken), made with CREATE_NEW so that nothing planted under the name is
// followed. It takes the target's place only once it is written, flushed and
// closed; the old file is never deleted before then, and any failure leaves
// it as it was and the new file gone. The replaced file's permissions, owner
// and attributes stay; a symbolic link stays a link, and the file it leads to
// gets the new content. Temporaries that crashed saves of the target left
// are deleted when the next save begins.

// Whether a listed entry is a file such a save writes first ("~" and a name):
// lists of the documents a program saved leave these out.
bool isSaveTemporary (FPath* entry);
// The new file beside path, open for writing; temporary receives its path.
// With ownerOnly a file made new can be read and written by the user alone.
// Null when it cannot be made, and then systemError (may be null) the
// system's error when there was one.
FStream* createFileBeside (const FPath& path, FNPath& temporary, int32* systemError = nullptr, bool ownerOnly = false);
// Closes the stream (closeWrittenFile); when that and written hold, temporary
// replaces path, else temporary is deleted. True when path holds the new file.
[[nodiscard]] bool replaceWithWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written);
// As replaceWithWrittenFile, for a file that must not exist yet: false, and
// the file at path untouched, when one stands there by then.
[[nodiscard]] bool placeWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written);
// Puts the closed file at temporary in the place of path in one step; false,
// both files as they were, when it cannot.
[[nodiscard]] bool replaceFile (const FNPath& temporary, const FPath& path);

// --- Attribute files. A name (without folder or extension) N is the file
// N.xml of the application-data folder; N_old.xml holds the previous file
// while a save runs and N.xml.backup its backup. All three are made readable
// by the user alone. Root names name the document element.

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
// False when refused or failed, and then the previous file is back in place.
bool saveAttributesToXmlFile (const char16* name, const char8* rootName, FAttributes* tree, bool confirmReplace);
// The object's storeAttributes, written as above; a failing storeAttributes
// fails the save like a failed write.
bool saveObjectToXmlFile (const char16* name, const char8* rootName, CmObject* object, bool confirmReplace);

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
// N.xml opened for a new document, the previous file moved aside; safetyCopy
// receives the path it went to, or an empty path when there was none. Null
// when the user refuses (confirmReplace), or when the file cannot be moved
// aside or made, and then nothing is changed.
FStream* openAttributeFileForWriting (const char16* name, bool confirmReplace, FNPath& safetyCopy);
// After closeWrittenFile: keeps the new file when written, else brings the
// safety copy back. Answers written.
bool finishAttributeFileWrite (const char16* name, bool written, FNPath& safetyCopy);
