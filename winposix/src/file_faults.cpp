// Faults that tests make the file calls meet: a disk that fills up after some
// bytes, a folder in which no new file can be made, and a flush to the disk
// that fails.

#include "filecontrols.h"

#include "winposix/testing.h"

#include <mutex>

namespace winposix {

namespace {

struct Faults
{
	std::mutex lock;
	long long bytesLeft = -1;  // -1: no limit
	DWORD writeError = 0;
	DWORD createError = 0;
	DWORD flushError = 0;
};

Faults& faults ()
{
	static Faults* state = new Faults;  // never destroyed: files may be written at exit
	return *state;
}

} // namespace

DWORD allowedWriteBytes (DWORD size, DWORD& error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	error = f.writeError;
	if (f.bytesLeft < 0)
		return size;
	DWORD allowed = f.bytesLeft < size ? static_cast<DWORD> (f.bytesLeft) : size;
	f.bytesLeft -= allowed;
	return allowed;
}

DWORD fileCreationError ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	return f.createError;
}

DWORD fileFlushError ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	return f.flushError;
}

} // namespace winposix

void winposix::testing::failFileWritesAfter (long long bytes, DWORD error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.bytesLeft = bytes < 0 ? -1 : bytes;
	f.writeError = error;
}

void winposix::testing::failFileCreation (DWORD error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.createError = error;
}

void winposix::testing::failFileFlushes (DWORD error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.flushError = error;
}
