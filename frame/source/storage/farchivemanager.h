#pragma once
// Virtual paths and the archive manager: the process-wide table of the file
// systems mounted under a prefix and a volume name, to which the native file
// system forwards every virtual path.
//
// A virtual path is prefix, the marker ":\\" and a volume name, then the path
// inside the mount: "zrf:\\LIBRARY\folder\file". Under "vfs:" the volume name
// is the archive file's own path, then two backslashes and the path inside it:
// "vfs:\\C:\sounds\kit.pak\\kick.wav"; such archives are mounted on first use.

#include "base/fstring.h"
#include "base/fthread.h"
#include "base/fuid.h"
#include "collect/cmobject.h"

class CmContainer;
class FFileIterator;
class FFileSystem;
class FNPath;
class FPath;

// --- Virtual path texts. Texts are 16-bit; paths may be of any path class.

// The index where the marker begins, or -1. The marker must end within the
// first 15 characters, and a backslash before it ends the search. An index
// below 1 means no prefix, so callers take it as missing.
int32 findMountMarker (const char16* text);
// Begins with "plxsound:", "corvane:", "zrf:", "vfs:" or "archive:", case-sensitively.
bool isVirtualPathText (const char16* text);
// False for null.
bool isVirtualPath (FPath* path);
// The volume name after the marker, in upper case; false when nothing follows it.
bool getVolumeComponent (const char16* text, String& out);
// Prefix, marker and volume name, optionally followed by one backslash. The
// mount table is not asked.
bool isVolumeRootText (const char16* text);
bool isVolumeRootPath (FPath* path);
// A URL becomes a new FPath of its decoded full text with backslashes; any
// other path answers itself. A new reference; null for null.
FPath* toPlainPath (FPath* path);
// The text before the marker (1 to 12 characters).
bool getMountPrefix (FPath* path, String& out);
// The volume name in upper case; under "vfs" the archive file's path as it
// was written, or for a nested archive the whole virtual path of it.
bool getMountName (FPath* path, String& out);
// Prefix, marker and name ("file:\\" has no name).
bool getMountRoot (FPath* path, String& out);
// The path inside the mounted file system, a new reference: what follows the
// mount root (the root itself gives a single backslash); under "vfs" the whole
// text, which the component interprets. Null when the path has no mount root.
FPath* toInternalPath (FPath* path);
// False only for "vfs:" paths of files with the extension aaf or mxf; true for null.
bool isNonContainerPath (FPath* path);

// One mount: a file system under a prefix (without colon) and a name (upper
// case), counted once per mount of that name. Holds one reference to the file
// system.
class ArchiveEntry: public CmObject
{
public:
	DECLARE_CMCLASS (ArchiveEntry, CmObject)

	// A new entry named after the class ID's text; null for an empty prefix,
	// an invalid class ID or no file system.
	static ArchiveEntry* forArchive (FFileSystem* fileSystem, const String& prefix, const FUID& classID);
	// Null for an empty prefix or name, or no file system.
	static ArchiveEntry* forFileSystem (FFileSystem* fileSystem, const String& prefix, const String& name);

	ArchiveEntry (FFileSystem* fileSystem, const String& prefix, const String& name);
	// All four fields, with a reference of its own to the file system.
	ArchiveEntry (const ArchiveEntry& other);
	~ArchiveEntry () override;

	ArchiveEntry* clone () override;

	const String& getPrefix () const { return prefix; }
	const String& getName () const { return name; }
	FFileSystem* getFileSystem () const { return fileSystem; }
	int32 getMountCount () const { return mountCount; }
	void setMountCount (int32 count) { mountCount = count; }

	ArchiveEntry& operator= (const ArchiveEntry&) = delete;

private:
	String prefix;
	String name;
	FFileSystem* fileSystem;
	int32 mountCount;
};

// One instance per process, made on first use and released by the native
// file system at exit. The lock is re-entrant: the automatic mount of a
// nested "vfs" archive comes back here on the same thread. A file system
// answered by archiveFor stays valid while its mount stands; a caller that
// keeps it takes a reference of its own.
class FArchiveManager: public CmObject
{
public:
	DECLARE_CMCLASS (FArchiveManager, CmObject)

	static FArchiveManager* getInstance ();
	// Releases the instance; a later getInstance makes a new, empty one.
	static void destroyInstance ();

	// A second mount of the same name only counts it; the first file system
	// stays in use. False when no entry could be made.
	bool mountArchive (FFileSystem* fileSystem, const String& prefix, const FUID& classID);
	bool mountFileSystem (FFileSystem* fileSystem, const String& prefix, const String& name);
	// The mount of the class ID under exactly that prefix. Without force a
	// mount counted twice or more only loses one count and answers false.
	bool unmount (const String& prefix, const FUID& classID, bool force);
	// The class ID as its 32-digit text; false when it does not parse.
	bool unmount (const String& prefix, const char8* classID, bool force);
	// The first mount of the file system, whatever its count.
	bool unmountFileSystem (FFileSystem* fileSystem);
	// Tried as given, in upper case, then in lower case. Not referenced.
	ArchiveEntry* findEntry (const String& name);
	bool hasEntry (const String& name);
	bool isMounted (FPath* path);
	// The text after the marker up to the next backslash, as it stands.
	bool isMounted (const char16* text);
	// A new folder path of the mount root, or null.
	FNPath* getMountRootPath (const String& name);
	// A new folder path of every mount root but those under "vfs"; the list
	// takes them over.
	void addVolumes (CmContainer* list);
	// Drops the removable file systems that are mounted once and have no
	// open stream, unloading them first.
	void purgeUnused ();
	// The file system that holds the path, mounting a "vfs" archive on first
	// use; no reference is added. Null when nothing holds it.
	FFileSystem* archiveFor (FPath* path);
	bool isComponentPath (FPath* path);
	// A new listing of the virtual folder, or null.
	FFileIterator* createIterator (FPath* path);
	// A new file system over the archive file from the first
	// "VirtualFileSystem" component serving its file type, or null.
	FFileSystem* openVirtualFileSystem (FPath* archivePath);

	FArchiveManager (const FArchiveManager&) = delete;
	FArchiveManager& operator= (const FArchiveManager&) = delete;

private:
	struct MountTable;

	FArchiveManager ();
	~FArchiveManager () override;

	// Puts the entry in the table (which takes over the reference) or counts
	// one more mount of an existing name (and releases the entry).
	bool addEntry (ArchiveEntry* entry);

	MountTable* mounts;
	FLock lock;
};
