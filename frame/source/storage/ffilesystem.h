#pragma once
// FFileSystem: the interface of every store of files; FFileIterator, the
// interface of every folder listing; the open-mode bits, the file error codes
// and the mapping of system errors onto them.

#include "collect/cmobject.h"

class FPath;
class FStream;
class String;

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

// An abstract store of files. Operations take paths as borrowed pointers; a
// stream they return is a new reference that the caller gives back through
// closeStream of the same file system. The defaults refuse everything.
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
	// Creates the folder and the folders above it; for a file path, the
	// folder that holds it.
	virtual bool createFolder (FPath* path);
};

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
