#pragma once
// FResourceArchive: the system's own archive file, a tree of folders and files
// with an optional compression engine component. FResourceEntry is its node.

#include "base/fstring.h"
#include "base/fuid.h"
#include "storage/ffilearchive.h"
#include "storage/ffilearchivenode.h"

class FCompressionEngine;
class FFileType;
class FNPath;
class FStreamer;

class FResourceEntry: public FFileArchiveNode
{
public:
	DECLARE_CMCLASS (FResourceEntry, FFileArchiveNode)

	enum KindFlags : uint32
	{
		kResourceFolder = 1,
		kResourceFile = 2,
		kResourceCompressed = 4,
		kResourceUnicodeName = 8
	};

	explicit FResourceEntry (uint32 kind = kResourceFile);
	FResourceEntry (const FResourceEntry& other);
	CmObject* clone () override;

	bool isFolder () override { return kind & kResourceFolder; }
	void getTitle (String& out) override;
	void getName (String& out) override;
	void setName (const char16* text) override;
	int64 getOffset () override { return offset; }
	int64 getSize () override { return storedSize; }
	int64 getUncompressedSize () override { return uncompressedSize; }

	void setOffset (int64 value) { offset = value; }
	void setSize (int64 value) { storedSize = value; }
	void setUncompressedSize (int64 value) { uncompressedSize = value; }
	void setCompressed (bool state);
	bool isCompressed () const { return kind & kResourceCompressed; }
	uint32 getKind () const { return kind; }

	// One record; false when a field could not be read in full or the name
	// has no terminator within maxNameBytes.
	bool read (FStreamer& stream, int32 version, int64 maxNameBytes = 4096);
	bool write (FStreamer& stream, int32 version);

	static constexpr int32 kMaxNameLength = 255;

protected:
	uint32 kind;
	int64 offset;
	int64 storedSize;
	int64 uncompressedSize;
	String name;
};

// Told about entries while an archive is written.
class IResourceWriteListener
{
public:
	virtual ~IResourceWriteListener () = default;
	virtual bool accept (FPath* nativePath) = 0;
	virtual void entryWillBeWritten (FFileArchive* archive, FFileArchiveNode* entry) = 0;
	virtual void entryCouldNotBeRead (FFileArchive* archive, FFileArchiveNode* entry, bool* abort) = 0;
};

class FResourceArchive: public FFileArchive
{
public:
	DECLARE_CMCLASS (FResourceArchive, FFileArchive)

	enum Options : int32
	{
		kIncludeSubfolders = 1,
		kCompress = 2,
		kDropEmptyFolders = 4
	};

	static constexpr int32 kHeaderSize = 25;
	static constexpr int32 kMaxDepth = 64;

	explicit FResourceArchive (FPath* path);
	explicit FResourceArchive (FStream* stream);
	~FResourceArchive () override;

	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	int64 getSize (FStream* stream) override;

	bool createFromFolder (FPath* folder, int32 options, ProgressReporter* progress, const FUID* classID) override;
	bool open () override;
	bool save (int32 options, ProgressReporter* progress, FPath* destination) override;
	// A created archive takes its name here, once finish wrote it whole; the
	// file it replaces stays as it was before. False when it did not.
	bool close () override;
	FFileArchiveNode* newNode (bool folder) override;

	// Starts a new archive for path, written beside it (see close).
	bool create (int32 options, const FUID* classID);
	bool finish ();
	bool writeEntryData (FStream* source, FStream* destination, FResourceEntry* entry, ProgressReporter* progress);
	bool writeAllEntryData (FResourceArchive* target, FFileArchiveNode* folder, ProgressReporter* progress);
	bool addFolderContents (FFileArchiveNode* folder, FPath* nativeFolder, int32 options, ProgressReporter* progress,
	                        bool* cancel);
	// Sets the engine of that class (null or an invalid ID: none); false when
	// a valid ID names no engine that can be made.
	bool setCompressionEngine (const FUID* classID);
	FCompressionEngine* getCompressionEngine () const { return engine; }
	void setWriteListener (IResourceWriteListener* listener) { writeListener = listener; }
	int64 getDataEnd ();

	// Replaces the stored data of one entry inside the archive file.
	static bool replaceEntryData (FPath* archivePath, FPath* entryPath, FPath* sourcePath);
	static void shiftOffsets (FFileArchiveNode* folder, int64 from, int64 delta);
	static void registerTrailerTag (const char8 tag[4], int32 version, bool enabled);
	// The version of a trailer tag, 0 for none.
	static int32 versionOfTag (const char8 tag[4]);
	// An archive over a file, open, for the virtual file system; a new reference or null.
	static FFileSystem* openArchive (FPath* root);

protected:
	// Takes over a file just made for writing and writes the header; false
	// (the stream kept) when there is none or the header cannot be written.
	bool startWriting (FStream* created);
	int32 readDirectory (FFileArchiveNode* folder, int32 count, int32 version, int32 depth, int64 directoryEnd);
	bool writeDirectory (FFileArchiveNode* folder, FStreamer& out, int32& records);
	bool readArchive ();

	FCompressionEngine* engine;             // one reference
	IResourceWriteListener* writeListener;  // not owned
	int64 fileSize;                         // of the stream being read
	FNPath* creating = nullptr;             // the new archive's temporary until close (one reference)
	bool finished = false;                  // finish wrote the created archive whole
};

extern FFileType resourceFileType;
FFileType* isResourceFileHeader (const char8* data, int32 size);
// Registers the type, its content detector and its virtual file system
// handler; runs once at start-up, later calls do nothing.
bool registerResourceFileType ();
