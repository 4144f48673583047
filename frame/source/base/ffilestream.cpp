/*
 * Works an open Win32 file through its handle: transfers, positioning, size changes and closing.
 * Position moves and queries go through movePointer, which joins the two 32-bit halves the system
 * uses. Code that needs the pointer elsewhere for a moment, such as setSize, saves the position
 * and restores it. Failed calls pass through setError, where the first code sticks. The destructor
 * closes a handle that is still set, and then gives up the path.
 */
#include "base/ffilestream.h"

#include "base/fclassregistry.h"
#include "base/fprogress.h"
#include "base/fstring.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <windows.h>

namespace {

FUnknown* createClosedStream ()
{
	return static_cast<FObject*> (new (std::nothrow) FFileStream (0));
}

bool isValidHandle (void* handle)
{
	// CreateFile reports failure with INVALID_HANDLE_VALUE rather than null, so both values have
	// to be ruled out before CloseHandle.
	return handle && handle != INVALID_HANDLE_VALUE;
}

} // namespace

MetaClass FFileStream::metaClass ("FFileStream", &createClosedStream, nullptr, &FStream::metaClass);

FFileStream::FFileStream (int32 mode)
: path (nullptr), mode (mode), lastError (0), sectorSize (0), handle (nullptr), progress (nullptr)
{}

FFileStream::~FFileStream ()
{
	if (isValidHandle (handle))
	{
		CloseHandle (handle);
		handle = nullptr;
		// The file system is told only after CloseHandle, when this handle no longer holds the
		// file, and before the path is released, because the call still passes it.
		if ((mode & (kOpenWrite | kOpenShareWrite)) && nativeFileSystem)
			nativeFileSystem->fileChanged (1, path, nullptr);
	}
	if (path)
		path->release ();
}

tresult FFileStream::queryInterface (const uint8* iid, void** obj)
{
	if (iid && ISizeableByteStream::iid == iid)
	{
		// The caller owns this reference. The cast matters: the interface part of the object can
		// lie at another address than its FStream part.
		addRef ();
		*obj = static_cast<ISizeableByteStream*> (this);
		return kResultOk;
	}
	return FStream::queryInterface (iid, obj);
}

uint32 FFileStream::addRef ()
{
	return FStream::addRef ();
}

uint32 FFileStream::release ()
{
	return FStream::release ();
}

void FFileStream::setPath (FNPath* newPath)
{
	// The new path is retained before the old one is released, so setting the same path again
	// cannot destroy it in between.
	if (newPath)
		newPath->addRef ();
	if (path)
		path->release ();
	path = newPath;
}

void FFileStream::recordLastError ()
{
	// Must run straight after the failed call, as a later system call on this thread may overwrite
	// the code.
	setError (static_cast<int32> (GetLastError ()));
}

void FFileStream::setError (int32 code)
{
	// After setError (5), a following setError (32) leaves 5 in place.
	if (code != 0 && lastError == 0)
		lastError = code;
}

int32 FFileStream::getError (bool raw) const
{
	return raw ? lastError : mapWin32FileError (lastError);
}

void FFileStream::getErrorText (String& text) const
{
	getSystemErrorText (lastError, text);
}

int64 FFileStream::readRaw (void* buffer, int64 size)
{
	auto count = static_cast<uint32> (size);
	if (progress)
	{
		// Cancelling is checked before the system call, so a refused transfer leaves the file
		// position alone.
		if (progress->isCancelled ())
			return -1;
		progress->setValue (progress->getValue () + static_cast<int32> (count));
	}
	DWORD moved = 0;
	if (!ReadFile (handle, buffer, count, &moved, nullptr))
	{
		// Every caller reads 0 as the file's end: a failed read says so
		// instead, the error kept.
		recordLastError ();
		return -1;
	}
	// At the end of the file ReadFile succeeds with 0 bytes moved, which is how callers recognise
	// it.
	return static_cast<int64> (moved);
}

int64 FFileStream::writeRaw (const void* buffer, int64 size)
{
	auto count = static_cast<uint32> (size);
	if (progress)
	{
		if (progress->isCancelled ())
			return -1;
		progress->setValue (progress->getValue () + static_cast<int32> (count));
	}
	DWORD moved = 0;
	// Unlike a failed read this does not answer -1; callers compare the count with the size they
	// asked for, or look at hasError.
	if (!WriteFile (handle, buffer, count, &moved, nullptr))
		recordLastError ();
	return static_cast<int64> (moved);
}

int64 FFileStream::movePointer (int64 distance, int32 method)
{
	// The distance travels as two halves: 4294967312 gives high 1 and low 16. The system then
	// overwrites high with the upper half of the new position, and the return below joins the
	// halves again.
	LONG high = static_cast<LONG> (static_cast<uint64> (distance) >> 32);
	DWORD low = SetFilePointer (handle, static_cast<LONG> (distance), &high, static_cast<DWORD> (method));
	// All ones in both halves is a failure only when the system says so.
	if (low == INVALID_SET_FILE_POINTER && high == -1)
	{
		DWORD error = GetLastError ();
		if (error != NO_ERROR)
		{
			setError (static_cast<int32> (error));
			return -1;
		}
	}
	return static_cast<int64> ((static_cast<uint64> (static_cast<uint32> (high)) << 32) | low);
}

int64 FFileStream::seek (int64 pos, int32 seekMode)
{
	if (progress)
	{
		if (seekMode == kSeekSet)
			progress->setValue (static_cast<int32> (pos));
		else if (seekMode == kSeekCurrent)
			progress->setValue (progress->getValue () + static_cast<int32> (pos));
	}
	// The mode goes to the system unchanged, so the kSeek constants must keep the values of
	// FILE_BEGIN, FILE_CURRENT and FILE_END.
	return movePointer (pos, seekMode);
}

int64 FFileStream::tell ()
{
	return movePointer (0, FILE_CURRENT);
}

FFileStream* FFileStream::clone ()
{
	return nullptr;
}

void FFileStream::rewind ()
{
	if (progress)
		progress->setValue (0);
	movePointer (0, FILE_BEGIN);
}

void FFileStream::flush ()
{
	if ((mode & (kOpenWrite | kOpenShareWrite)) && isOpen ())
		if (!FlushFileBuffers (handle))
			recordLastError ();
}

void FFileStream::setProgress (ProgressReporter* reporter, uint32 /*step*/)
{
	// Borrowed, with no reference taken: the reporter must outlive its use here or be detached
	// with null.
	progress = reporter;
}

int64 FFileStream::getSize ()
{
	if ((mode & kOpenDirect) && (mode & kOpenWrite))
	{
		int64 position = movePointer (0, FILE_CURRENT);
		int64 size = movePointer (0, FILE_END);
		movePointer (position, FILE_BEGIN);
		return size;
	}
	DWORD high = 0;
	DWORD low = GetFileSize (handle, &high);
	// INVALID_FILE_SIZE is also a genuine low half, for instance of a file of 4294967295 bytes, so
	// the last error decides.
	if (low == INVALID_FILE_SIZE && GetLastError () != NO_ERROR)
		recordLastError ();
	return static_cast<int64> ((static_cast<uint64> (high) << 32) | low);
}

bool FFileStream::setSize (int64 size)
{
	// SetEndOfFile cuts or extends at the file pointer, so the pointer has to go there first. If
	// that move fails the call is skipped, as it would cut the file at the old position. With the
	// position at 100, setSize (40) leaves 40 bytes and the position still at 100.
	int64 position = movePointer (0, FILE_CURRENT);
	bool ok = movePointer (size, FILE_BEGIN) >= 0;
	if (ok && !SetEndOfFile (handle))
	{
		recordLastError ();
		ok = false;
	}
	movePointer (position, FILE_BEGIN);
	return ok;
}

bool FFileStream::isAtEnd ()
{
	DWORD high = 0;
	DWORD low = GetFileSize (handle, &high);
	int64 size = static_cast<int64> ((static_cast<uint64> (high) << 32) | low);
	// Not a test for equality, because setSize can leave the position beyond the end.
	return size <= tell ();
}

tresult FFileStream::getStreamSize (int64* size)
{
	int64 result = getSize ();
	if (size)
		*size = result;
	return kResultOk;
}

tresult FFileStream::setStreamSize (int64 size)
{
	return setSize (size) ? kResultOk : kResultFailed;
}
