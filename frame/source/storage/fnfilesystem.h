#pragma once
// FNFileSystem: the file system of the local Windows drives, with its folder
// operations, its volumes and the notification of media coming and going.

#include "storage/ffilesystem.h"

class CmContainer;
class CmLinkedList;
class FFileType;
class FNPath;
class FUrl;
class UWindow;

// Drive kinds, one bit each, from the system's drive types.
enum DriveKind : int32
{
	kDriveUnknown = 0,
	kDriveHarddisk = 2,
	kDriveRemovable = 4,
	kDriveCompactDisc = 8,
	kDriveRamDisk = 16,
	kDriveNetwork = 32,   // also a drive without a root folder
	kDriveMounted = 64,   // a mounted virtual volume
	kDriveAllKinds = 126,
	kDriveUnknownOnly = static_cast<int32> (0x80000000)  // as a mask: the drives of kind 0
};

// One instance exists per process, a static object published in
// nativeFileSystem before the program runs. It holds no lock; its operations
// rely on the system's calls and may be used from any thread, except the
// volume listeners, which belong to the GUI thread.
//
// Paths inside mounted archives and component volumes are forwarded to the
// file system that holds them, which the archive manager finds.
class FNFileSystem: public FFileSystem
{
public:
	DECLARE_FCLASS (FNFileSystem, FFileSystem)

	// Publishes the new object in nativeFileSystem.
	FNFileSystem ();
	~FNFileSystem () override;

	// --- FFileSystem. Streams are FFileStreams that keep the path.

	// Creates the missing folders first; an existing file is emptied.
	FStream* createFile (FPath* path, int32 mode, int32* systemError) override;
	// Never creates a file; null for folders. A native text in decomposed form
	// is composed and tried once more (the path then takes it); with kOpenWrite
	// and kOpenForceWritable a read-only file is made writable and tried again.
	// A URL that is no "file" URL is opened through its handler when read.
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	// Closes the handle, reports a written file and releases the stream; a URL
	// stream goes back to its handler. True.
	bool closeStream (FStream* stream) override;
	// A read-only file is made writable and deleted then. Not to the recycle bin.
	bool deleteFile (FPath* path) override;
	// A name directly in a volume root is looked up in the root's listing,
	// ignoring case.
	bool exists (FPath* path) override;
	// newName is a plain name or an absolute path; on success the path takes it.
	bool rename (FPath* path, const char16* newName) override;
	// Only to a destination that does not exist yet; with updateSource the
	// source path takes the destination's text.
	bool move (FPath* source, FPath* destination, bool updateSource) override;
	// A file, never overwriting. Into an existing destination folder under the
	// source's name: the new path is handed out with a reference the caller
	// releases; otherwise the answer is the destination object itself.
	FPath* copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError) override;
	bool createFolder (FPath* path) override;
	bool setCurrentFolder (FPath* path) override;
	// The volume label, its first character as it is and the rest in lower
	// case; without a label the drive kind's name. True (name untouched) for an
	// empty native text.
	bool getVolumeName (FPath* path, String& name) override;
	// With recursive, files and sub-folders go first (a symbolic link itself,
	// not what it leads to); the first failure stops.
	bool removeFolder (FPath* path, bool recursive) override;
	// Local dates and times to the second; both must be given.
	bool getFileTimes (FPath* path, CmTime& modified, CmTime& created) override;
	// The size of an open FFileStream; 0 for other streams.
	int64 getSize (FStream* stream) override;
	// 0 when the file cannot be opened.
	int64 getFileSize (FPath* path) override;
	bool isComponentPath (FPath* path) override;
	// Trims the name when asked, cuts it to 260 characters and replaces
	// backslash, asterisk, question mark, slash, colon, less-than, greater-than,
	// vertical bar and double quote.
	bool makeValidName (String& name, char16 replacement, bool trim) override;
	// A native listing of the folder (FNFileIterator).
	FFileIterator* createIterator (FPath* folder, int32 flags) override;

	// --- Folder operations

	// Creates the folders of the source's tree below the destination; files
	// are not copied. A destination inside the source is left out of the walk.
	virtual bool copyFolderTree (FPath* source, FPath* destination);
	// Copies the plain files and, down to depth levels (-1: all), the folders.
	// Shell links and symbolic links are left out.
	virtual void copyFolder (FPath* source, FPath* destination, int32 depth);
	// Removes the empty folders below the folder, which itself stays. False
	// when anything but empty folders was found.
	virtual bool removeEmptyFolders (FPath* folder);
	virtual bool isFolderEmpty (FPath* folder);
	// Through the shell, to the recycle bin, without asking.
	virtual bool moveToRecycleBin (FPath* path);
	// Gives the path the type and its extension and renames the file; true.
	virtual bool changeFileType (FPath* path, const FFileType& type);
	// Whether the folder exists; when it does the path's type becomes folder.
	virtual bool folderExists (FPath* path);
	// Adds copies of the entries below the folder named exactly so (case
	// counts) to results, each with the reference the container takes over
	// (give an owning one); shell links and symbolic links are not searched.
	// True when results holds any entry.
	virtual bool findFilesNamed (const char16* name, FPath* folder, CmContainer* results);
	// The path takes the case of the name as its folder lists it; false when
	// the folder holds no such name.
	virtual bool matchNameCase (FPath* path);
	// "%.3f %s" of the file's size in Bytes (divided by 1000), KB, MB or GB,
	// going up while the value exceeds 1024 and the level is not unitLevel
	// (1 Bytes to 4 GB). False, text untouched, for an empty or missing file.
	virtual bool formatFileSize (FPath* path, String& text, int32 unitLevel);

	// --- Volumes

	// Listeners get their own copy of every "VolMount" and "VolUnmount"
	// message (object "kRootPath": the drive root) through the messenger.
	// Not retained. GUI thread.
	virtual void addVolumeListener (CmObject* listener);
	// False when it was not registered.
	virtual bool removeVolumeListener (CmObject* listener);
	// Adds a new folder path for every volume of the kind mask (DriveKind).
	// False when the drive list does not fit 256 characters.
	virtual bool listVolumes (CmContainer* list, int32 kindMask);
	virtual int32 getDriveKind (FPath* path);
	// The names of kinds 2, 4, 8 and 32; null for any other value.
	virtual const char16* getDriveKindName (int32 kind);
	// A new path (the caller releases it): the root above the path.
	virtual FNPath* getVolumeRoot (FPath* path);
	// Bytes available to the user and the volume's size; total may be null.
	virtual bool getFreeSpace (FPath* path, int64* free, int64* total);
	// Drive roots that are neither read-only nor compact discs, and network paths.
	virtual bool isWritableVolume (FPath* path);

	// --- Attributes and the rest

	// Clears or sets the read-only state; false when it already matched or
	// could not be changed.
	virtual bool setWritable (FPath* path, bool writable);
	// Null and unreadable paths count as hidden; other paths than native ones as not.
	virtual bool isHidden (FPath* path);
	// The stream of the URL's handler, still the handler's: give it back with
	// closeStream. Null when the URL cannot be opened.
	virtual FStream* openUrlStream (FPath* path);
	virtual bool isAvailable () { return true; }
	// Judged on the folder text: a drive letter or two backslashes in front.
	virtual bool isAbsolutePath (FPath* path);
	// Drive roots (C: and C:\), share roots (\\server\share) and texts shorter
	// than two characters; false for null.
	virtual bool isRootText (const char16* text);
	virtual bool isNonContainerPath (FPath* path);
	// Told of every change made on disk: 1 a file was written and closed or a
	// folder was created, 2 a file or folder was deleted, 4 renamed (with the
	// old path). The native file system does nothing with it.
	virtual void fileChanged (int32 kind, FPath* path, FPath* oldPath);

	// A whole folder text made legal: the drive's colon and the backslashes
	// stay; a later colon and slash, double quote, less-than, greater-than and
	// vertical bar become the replacement or the underscore, a question mark
	// the replacement or S, an asterisk the replacement or x. Answers whether
	// the text changed.
	bool makeValidFolderText (String& text, char16 replacement);
	// The serial number of the volume that holds the path; 0 when unknown.
	uint32 getVolumeSerialNumber (FPath* path);
	// The decimal storage device number of the path's volume; false when the
	// device does not tell it.
	bool getDeviceNumber (FPath* path, String& text);
	// Posts a copy of a "VolMount" or "VolUnmount" message with a copy of the
	// root path to every volume listener; other names are not sent.
	void announce (const char8* name, FNPath* rootPath);
	// The process-wide default folder (a folder path, empty at first).
	FNPath* getGlobalDefaultPath () const { return globalDefaultPath; }

	// An FNPath answers itself, a "file" URL a new FNPath of its decoded file
	// text with backslashes; a new reference the caller releases. Null for
	// anything else.
	static FNPath* toNativePath (FPath* path);

	// --- Shell links and file selectors (fnfilesystemshell.cpp)

	// A native text whose last extension is .lnk (any case) becomes the link's
	// target, with an empty file type; false, path unchanged, otherwise.
	bool resolveShellLink (FNPath& path);
	// selectFileDialog / selectFolderDialog with a list of the one type; the
	// folder counts when it is an FNPath.
	FNPath* runFileSelector (const char16* title, const FFileType& type, FPath* folder, int32 options, UWindow* owner);
	FNPath* runFolderSelector (const char16* title, const FFileType& type, FPath* folder, int32 options, UWindow* owner);

	// --- Component interfaces (nativefscomponent.cpp)

	// Both INativeFileSystem IDs answer the file system's component interface.
	tresult queryInterface (const uint8* iid, void** obj) override;

private:
	FNPath* globalDefaultPath;
	CmLinkedList* volumeListeners;
};

// The process-wide native file system.
extern FNFileSystem* nativeFileSystem;
