#pragma once
// FFileSystem: the interface of every store of files; FFileIterator, the
// interface of every folder listing; the open-mode bits, the file error codes
// and the mapping of system errors onto them; copying files between file
// systems.

#include "collect/cmobject.h"

class CmTime;
class FPath;
class FStream;
class IPath;
class ProgressReporter;
class String;
class FFileIterator;

// Open-mode bits of createFile and openStream, the same in every file system.
enum FileOpenMode : int32
{
	kOpenRead = 0x01,
	kOpenWrite = 0x02,
	kOpenShareRead = 0x04,
	kOpenShareWrite = 0x08,
	// With kOpenWrite: a read-only file is made writable and opened once more.
	kOpenForceWritable = 0x10,
	// Unbuffered reading, or write-through writing.
	kOpenDirect = 0x20,
	kOpenSequential = 0x40
};

// The framework's file error codes (0: no error).
enum FileError : int32
{
	kFileErrUnexpected = -2000,
	kFileErrReadWrite = -2001,
	kFileErrNotFound = -2002,
	kFileErrInvalidName = -2003,
	kFileErrDiskFull = -2004,
	kFileErrReadOnly = -2005,
	kFileErrNotAllowed = -2006
};

// The file error code for an operating-system error code.
int32 mapWin32FileError (int32 systemError);
// The system's message for the error in the default language; for 0 the text
// "No error occurred.".
void getSystemErrorText (int32 systemError, String& text);
// The message of a file error code; an unknown code gets the message of
// kFileErrUnexpected.
void getFileErrorText (int32 fileError, String& text);

// An abstract store of files. Operations take paths as borrowed pointers and
// keep none; a stream or iterator they return is a new reference that the
// caller gives back (streams through closeStream of the same file system).
// The defaults refuse everything, except copy and countEntries, which work
// through the other operations.
class FFileSystem: public CmObject
{
public:
	DECLARE_CMCLASS (FFileSystem, CmObject)

	// Creates or empties the file. systemError (may be null) receives the
	// system's error of a failed open.
	virtual FStream* createFile (FPath* path, int32 mode, int32* systemError);
	// Opens an existing file.
	virtual FStream* openStream (FPath* path, int32 mode, int32* systemError);
	// Closes the stream and releases the caller's reference.
	virtual bool closeStream (FStream* stream);
	virtual bool deleteFile (FPath* path);
	// Whether a file or folder of that name exists.
	virtual bool exists (FPath* path);
	// newName is a leaf name or a full path; on success the path takes it.
	virtual bool rename (FPath* path, const char16* newName);
	virtual bool move (FPath* source, FPath* destination, bool updateSource);
	// copyFileBetween inside this file system, never overwriting: the
	// destination object itself (no reference added), or null.
	virtual FPath* copy (FPath* source, FPath* destination, ProgressReporter* progress, int32* systemError);
	// Creates the folder and the folders above it; for a file path, the
	// folder that holds it.
	virtual bool createFolder (FPath* path);
	virtual bool setCurrentFolder (FPath* path);
	virtual bool getVolumeName (FPath* path, String& name);
	virtual bool removeFolder (FPath* path, bool recursive);
	// True here, leaving the times untouched.
	virtual bool getFileTimes (FPath* path, CmTime& modified, CmTime& created);
	// The size of a stream this file system opened; 0 here.
	virtual int64 getSize (FStream* stream);
	virtual int64 getFileSize (FPath* path);
	virtual int32 reservedQuery (FPath* path);
	// Whether a component's file system serves the path.
	virtual bool isComponentPath (FPath* path);
	// Makes the name fit this file system, with the replacement (0: the
	// underscore) for characters it cannot hold; answers whether it changed
	// the name. Here: true, name untouched.
	virtual bool makeValidName (String& name, char16 replacement, bool trim);
	// A new iterator over the folder, or null.
	virtual FFileIterator* createIterator (FPath* folder, int32 flags);
	// The entries below the folder: files always, folders and volumes when
	// asked, those below sub-folders when recursive. The sizes of the counted
	// files are added to totalSize (may be null). 0 when the folder cannot be
	// listed.
	virtual int32 countEntries (FPath* folder, bool countFolders, bool recursive, int64* totalSize);
};

// Copies a file from one file system to another in blocks of 64 KiB. Null
// without touching either file when the source is missing or (unless
// overwrite) the destination exists. With a progress reporter and a source
// of some size it reports "Copying File: " and the bytes copied, and a cancel
// ends the copy. A native destination is written beside itself and replaced
// only by a complete copy, so a failed copy leaves the file it was to
// overwrite as it was; other destinations are deleted after a failure. After
// a failed read, write, flush or replace, or a cancel, the answer is null;
// else it is the destination object passed in (no reference added). systemError (may be null) receives the system's
// error of a failed open.
FPath* copyFileBetween (FFileSystem* sourceSystem, FPath* source, FFileSystem* destinationSystem,
                        FPath* destination, ProgressReporter* progress, bool overwrite, int32* systemError);
// Copies every entry of the folder to the same path in the other file
// system, overwriting, until the first failed copy. True when every copy
// succeeded, and when the folder cannot be listed.
bool copyFolderFilesBetween (FFileSystem* sourceSystem, FPath* folder, FFileSystem* destinationSystem,
                             ProgressReporter* progress);

// Lists the entries of a folder: reset once, then next until it answers null.
// The path it answers belongs to the iterator and stays valid until the next
// call of next or reset or the iterator's end; a caller that keeps an entry
// copies it. The defaults list nothing.
class FFileIterator: public CmObject
{
public:
	DECLARE_CMCLASS (FFileIterator, CmObject)

	// Takes a reference to the iterated object (usually the folder path; may be null).
	explicit FFileIterator (FObject* object);
	// Refers to the same object with a reference of its own.
	FFileIterator (const FFileIterator& other);
	~FFileIterator () override;

	// CmObject
	FFileIterator* clone () override;

	// The entry at the position; null at the end.
	virtual FPath* current ();
	// The entry at the position, then one step on; null at the end.
	virtual FPath* next ();
	// Back to the first entry.
	virtual void reset ();

	FObject* getObject () const { return object; }

	FFileIterator& operator= (const FFileIterator&) = delete;

protected:
	FObject* object;
};

// The listing a component's file system hands out. next fills the path table
// it is given and answers 0 when it delivered an entry.
class IComponentFileIterator: public FUnknown
{
public:
	virtual tresult next (IPath* entry) = 0;
	virtual tresult reset () = 0;
};

// An FFileIterator over a component's listing; each entry is a fresh FPath
// that the component fills through its IPath table. Holds a reference to the
// component's iterator.
class ComponentFileIterator: public FFileIterator
{
public:
	explicit ComponentFileIterator (IComponentFileIterator* iterator);
	~ComponentFileIterator () override;

	// Not copied: the component's listing has one position.
	ComponentFileIterator* clone () override { return nullptr; }

	FPath* current () override;
	FPath* next () override;
	void reset () override;

	ComponentFileIterator (const ComponentFileIterator&) = delete;

private:
	// The component's next entry, or null at its end.
	FPath* fetch ();

	IComponentFileIterator* iterator;
	FPath* entry;     // the current entry
	FPath* returned;  // the entry next handed out, kept until the following call
};
