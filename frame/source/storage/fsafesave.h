#pragma once
// The one writer of files. Every file the framework and the programs on it
// write is made here: a whole document through the safe save, which puts a
// new file in the place of the old one in one step; a file that is written in
// place by design (an archive's cache, a read-write archive) through
// createFreshFile. A file that is only read is opened through the native file
// system with a reading mode, or here with openFileForReading. scripts/check-writers
// fails the build on a call that opens, makes or empties a file anywhere else,
// unless scripts/writer-exceptions.txt names it with its reason.

#include "base/ftypes.h"

class FNPath;
class FPath;
class FStream;

// A security descriptor that gives the user this process runs as (by SID)
// and the system full access, nobody else, nothing inherited: what the safe
// save's temporaries and the program's own state files are made with. Null
// when the process's user cannot be found; freed with LocalFree.
void* makeUserOnlyDescriptor ();

// --- Saving over a file in one step.
// The new document goes to a temporary beside the target, "N.~tmp-<k>" for a
// target named N (k from 0 on, the first name free), which no user or list
// makes: it carries no document's extension. It is made with CREATE_NEW, so
// that nothing planted under its name is followed, and readable by its owner
// alone from the first byte whenever it replaces a file (or when asked). It
// takes the target's place only once it is written, flushed and closed, in
// one rename: the name holds the old or the new text at every moment. A
// replaced file's permissions, owner and attributes (hidden, system) stay,
// and a read-only one is not replaced; a symbolic link stays a link, and the
// file it leads to gets the new content. A step that another program holds
// up for a moment (a virus scanner looking at the new file) is tried again
// for about two seconds in all.
// Over a file, the old file first gets a second name beside it (a hard link,
// a copy where the volume has none), and the new one its security, named
// streams and attributes, so that the rename is the one step that changes
// the name; a save whose streams cannot be listed does not stand. The new
// file of an encrypted or compressed one is made encrypted or compressed
// before its first byte. When a rename stops half way with the old file gone (and it
// cannot be put back), the new one is kept under its temporary name, made
// read-only: it is the only copy of the text, no clearing of leftovers
// deletes it, and it takes the name back (and its write right) at the next
// save or read of N while N is missing.
// Temporaries of the target that crashed saves left go when a later save has
// put its file in place, once nothing wrote them for an hour (a save that
// still writes one is not disturbed).
//
// systemError (may be null, left alone on success) receives why a save did not
// stand: the system's error, ERROR_FILE_READ_ONLY for a read-only file, 0 when
// the writer failed without one, and ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 when
// the new text was kept aside as above.

// Whether a listed entry is a save's temporary ("N.~tmp-<k>"): lists of the
// documents a program saved may leave these out; no other name is one.
bool isSaveTemporary (FPath* entry);
// The new file beside path, open for writing; temporary receives its path.
// With ownerOnly, or when a file stands at path, it can be read and written by
// the user alone. Null when it cannot be made, and then systemError (may be
// null) the system's error when there was one.
FStream* createFileBeside (const FPath& path, FNPath& temporary, int32* systemError = nullptr, bool ownerOnly = false);
// Flushes and closes a stream opened for writing through the native file
// system; false when any write, the flush or the close failed, and then
// systemError (may be null) the first failure's error.
[[nodiscard]] bool closeWrittenFile (FStream* stream, int32* systemError = nullptr);
// Closes the stream (closeWrittenFile); when that and written hold, temporary
// replaces path (keeping path's rights), else temporary is deleted. True when
// path holds the new file. False with temporary still there only when the old
// file is gone and the new one could not take its name: temporary then names
// the only copy of the new text (systemError ERROR_UNABLE_TO_MOVE_REPLACEMENT_2).
[[nodiscard]] bool replaceWithWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written,
                                           int32* systemError = nullptr);
// As replaceWithWrittenFile, for a file that must not exist yet: false, and
// the file at path untouched, when one stands there by then.
[[nodiscard]] bool placeWrittenFile (FStream* stream, FNPath& temporary, const FPath& path, bool written,
                                     int32* systemError = nullptr);
// Puts the closed file at temporary in the place of path in one step: with
// path's rights, or with ownerOnly with the temporary's own (the user's alone).
// False when it cannot; both files are then as they were, but for a replace
// stopped half way (temporary then holds the only copy of the new text).
[[nodiscard]] bool replaceFile (const FNPath& temporary, const FPath& path, bool ownerOnly = false,
                               int32* systemError = nullptr);

// Whether a new file can be made beside path now: a temporary is made in
// its folder, as a save makes one, and removed at once. A folder may refuse
// new files while a file in it still opens for writing (a read-only folder,
// a share gone read-only). False, and systemError (may be null) the system's
// error when there was one, when the folder refuses it.
bool canCreateFileBeside (const FPath& path, int32* systemError = nullptr);

// Writes a whole document in the place of path through the steps above;
// writer answers whether it wrote everything it meant to. With ownerOnly the
// file ends readable by the user alone, whatever rights a file it replaces
// had. True only when the new file stands complete. keptText (may be null)
// receives the temporary's path when a replace stopped half way left the new
// text only there, and an empty path otherwise.
using SafeFileWriter = bool (*) (FStream* stream, void* data);
bool writeFileSafely (const FPath& path, bool ownerOnly, SafeFileWriter writer, void* data, FNPath* keptText = nullptr,
                      int32* systemError = nullptr);
// When nothing stands at path but a replace that stopped half way kept the
// new text beside it, that text takes the name back (the newest such
// temporary that no save has open). True when it did. Saves do this first;
// a reader of a missing file calls it before it gives up.
bool restoreKeptText (const FPath& path);
// Deletes the temporaries that earlier saves of path left beside it, whatever
// their age, but for a text a stopped replace kept (read-only): for a caller
// whose own lock is held over every save of path, so that none still writes.
void removeSaveTemporaries (const FPath& path);

#ifdef _WIN32
// For tests: the steps of a save over a file at which a failure (or a kill)
// must leave the old file under its name.
enum class SaveStep
{
	backupMade,       // the old file has its second name
	attributesTaken,  // the new file has the old one's streams and attributes
	securityTaken     // and its security: the rename comes next
};
// watch (null: none) is called at each step; an answer other than 0 fails the
// save there with that system error.
using SaveStepWatch = uint32 (*) (SaveStep step, void* data);
void watchSaveStepsForTests (SaveStepWatch watch, void* data);
// For tests: the paths a save over a file takes on some volumes only, forced
// on any (a default SaveForcing forces none).
struct SaveForcing
{
	// The old file's second name is a copy, as where hard links are refused (FAT).
	bool copyBackup = false;
	// The old file's named stream (":name:$DATA") as the listing would give it.
	const char16* streamListed = nullptr;
	// The listing of the old file's named streams fails with this error.
	uint32 streamListingError = 0;
	// SetFileSecurityW of any of these parts is refused (ERROR_ACCESS_DENIED),
	// as a share may refuse an owner or a group.
	uint32 refusedSecurity = 0;
};
void forceSavePathsForTests (const SaveForcing& forcing);
#endif

// --- Files written in place by design.
// A new, empty file under path's name, open with the access and sharing of
// mode (kOpenRead, kOpenWrite, kOpenShareRead, kOpenShareWrite). Whatever stands under the
// name, a file or a link, is removed first and nothing is followed or emptied:
// a planted link leaves the file it leads to alone. A read-only file is
// removed only with kOpenForceWritable. The folders above must exist. Null
// when it cannot be made, and then systemError (may be null) the system's
// error. Closed with the native file system's closeStream.
FStream* createFreshFile (FNPath* path, int32 mode, int32* systemError);
// A lock file: opened, or made (readable by the user alone) when missing,
// for reading and writing, shared with every other opener, and never written:
// its handle is only locked (LockFileEx). A link in its place is refused. The
// handle (a HANDLE), closed with CloseHandle; INVALID_HANDLE_VALUE when it
// cannot be opened, and then systemError (may be null) the system's error.
void* openLockFile (const FPath& path, int32* systemError = nullptr);
// Appends the bytes to the end of a journal (made, readable by the user
// alone, when missing), flushed to the disk before it returns; a link in its
// place is refused. The caller holds a lock over every append to path. True
// when every byte is written and flushed.
bool appendToFile (const FPath& path, const void* bytes, int32 size, int32* systemError = nullptr);

// --- Opening a file for reading only.
// What a reader opens a file for.
enum class ReadAccess
{
	none,        // nothing of the file itself: a device's properties (DeviceIoControl)
	attributes,  // FILE_READ_ATTRIBUTES: its size, times and file id
	data         // GENERIC_READ
};
// An existing file or device, opened as CreateFileW opens it with
// OPEN_EXISTING and the access asked for alone, shared with every other
// opener (reading, writing, deleting). flags are CreateFileW's hints
// FILE_FLAG_SEQUENTIAL_SCAN, FILE_FLAG_RANDOM_ACCESS and
// FILE_FLAG_BACKUP_SEMANTICS (a folder); any other flag is refused
// (ERROR_INVALID_PARAMETER). The handle (a HANDLE) is closed with
// CloseHandle; INVALID_HANDLE_VALUE when the file cannot be opened, and then
// GetLastError says why.
void* openFileForReading (const char16* path, ReadAccess access, uint32 flags = 0);
