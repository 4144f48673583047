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
	// 0 when the file cannot be opened.
	int64 getFileSize (FPath* path) override;
	// Trims the name when asked, cuts it to 260 characters and replaces
	// backslash, asterisk, question mark, slash, colon, less-than, greater-than,
	// vertical bar and double quote.
	bool makeValidName (String& name, char16 replacement, bool trim) override;
	// A native listing of the folder (FNFileIterator).
	FFileIterator* createIterator (FPath* folder, int32 flags) override;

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

	// A whole folder text made legal: the drive's colon and the backslashes
	// stay; a later colon and slash, double quote, less-than, greater-than and
	// vertical bar become the replacement or the underscore, a question mark
	// the replacement or S, an asterisk the replacement or x. Answers whether
	// the text changed.
	bool makeValidFolderText (String& text, char16 replacement);

	// An FNPath answers itself with a new reference the caller releases;
	// anything else null.
	static FNPath* toNativePath (FPath* path);
};

// The process-wide native file system.
extern FNFileSystem* nativeFileSystem;
