#pragma once
// FNFileSystem: the file system of the local Windows drives.

#include "storage/ffilesystem.h"

class FNPath;

// One instance exists per process, a static object published in
// nativeFileSystem before the program runs. It holds no lock; its operations
// rely on the system's calls and may be used from any thread.
class FNFileSystem: public FFileSystem
{
public:
	DECLARE_FCLASS (FNFileSystem, FFileSystem)

	// Publishes the new object in nativeFileSystem.
	FNFileSystem ();
	~FNFileSystem () override;

	// FFileSystem. Streams are FFileStreams that keep the path.
	// Creates the missing folders first; an existing file is emptied.
	FStream* createFile (FPath* path, int32 mode, int32* systemError) override;
	// Never creates a file. A native text in decomposed form is composed and
	// tried once more (the path then takes it); with kOpenWrite and
	// kOpenForceWritable a read-only file is made writable and tried again.
	FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
	// Closes the handle, reports a written file and releases the stream; true.
	bool closeStream (FStream* stream) override;
	// A read-only file is made writable and deleted then.
	bool deleteFile (FPath* path) override;
	bool exists (FPath* path) override;
	bool rename (FPath* path, const char16* newName) override;
	bool createFolder (FPath* path) override;

	// Whether the folder exists; when it does the path's type becomes folder.
	virtual bool folderExists (FPath* path);
	// Clears or sets the read-only state; false when it already matched or
	// could not be changed.
	virtual bool setWritable (FPath* path, bool writable);
	// Judged on the folder text: a drive letter or two backslashes in front.
	virtual bool isAbsolutePath (FPath* path);
	// Drive roots (C: and C:\), share roots (\\server\share) and texts shorter
	// than two characters; false for null.
	virtual bool isRootText (const char16* text);
	// Told of every change made on disk: 1 a file was written and closed or a
	// folder was created, 2 a file was deleted, 4 renamed (with the old path).
	// The native file system does nothing with it.
	virtual void fileChanged (int32 kind, FPath* path, FPath* oldPath);

	// An FNPath answers itself with a new reference the caller releases;
	// anything else null.
	static FNPath* toNativePath (FPath* path);
};

// The process-wide native file system.
extern FNFileSystem* nativeFileSystem;
