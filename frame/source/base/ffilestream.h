#pragma once
// FFileStream: the stream over an open file of the operating system.

#include "base/fstream.h"

class FNPath;
class String;

// Made closed, then opened by the native file system, which sets the path,
// the handle and the sector size, and which closes it again (closeStream).
// The first failed system call leaves its error code in the stream until
// clearError; later failures do not replace it. An attached progress reporter
// is told the bytes moved and can cancel transfers (-1). No lock: one thread
// at a time, though a cancel may come from another thread.
class FFileStream: public FStream, public ISizeableByteStream
{
public:
	DECLARE_CMCLASS (FFileStream, FStream)

	// Closed: no path, no handle, no reporter, no error.
	explicit FFileStream (int32 mode = 0);
	// Closes an open handle, telling the native file system when the stream
	// wrote, and releases the path.
	~FFileStream () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// FStreamer. A cancelled transfer answers -1 without touching the file; a
	// failed read answers -1 too (never 0, which is the end), a failed write
	// the bytes it moved. A failed seek answers -1.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	// FStream
	// Refused (null): a copy would share the handle and path of this stream.
	FFileStream* clone () override;
	void rewind () override;
	// Only for a stream that may have written (kOpenWrite or kOpenShareWrite).
	void flush () override;
	// The reporter stays the caller's; step is not used here.
	void setProgress (ProgressReporter* reporter, uint32 step) override;

	// ISizeableByteStream
	tresult getStreamSize (int64* size) override;
	// kResultFailed when the end could not be set.
	tresult setStreamSize (int64 size) override;

	void* getHandle () const { return handle; }
	bool isOpen () const { return handle != nullptr; }
	// No reference added.
	FNPath* getPath () const { return path; }
	uint32 getSectorSize () const { return sectorSize; }
	int32 getMode () const { return mode; }

	// For the file system that opens the stream. setPath adds a reference to
	// the new path and releases the old one.
	void setPath (FNPath* newPath);
	void setHandle (void* newHandle) { handle = newHandle; }
	void setSectorSize (uint32 size) { sectorSize = size; }

	bool hasError () const { return lastError != 0; }
	void clearError () { lastError = 0; }
	// Keeps a non-zero code only when none is kept yet.
	void setError (int32 code);
	// The system's code when raw, else the framework's file error code.
	int32 getError (bool raw) const;
	// The system's message for the kept error.
	void getErrorText (String& text) const;

	// The file's size; a failure reads as what the call answered.
	int64 getSize ();
	// Moves the end of the file; the position stays, even beyond the new end.
	// False when the end could not be set.
	bool setSize (int64 size);
	bool isAtEnd ();

private:
	// Keeps the calling thread's last system error.
	void recordLastError ();
	// Moves the file pointer; -1 (recorded) on failure.
	int64 movePointer (int64 distance, int32 method);

	FNPath* path;
	int32 mode;
	int32 lastError;
	uint32 sectorSize;
	void* handle;
	ProgressReporter* progress;
};
