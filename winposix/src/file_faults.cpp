// Faults that tests make the file calls meet: a disk that fills up after some
// bytes, a folder in which no new file can be made, a flush to the disk that
// fails, renames that fail, hard links that a file system does not make and
// replaces that stop half way or between their steps, and locks that a file
// system refuses.

#include "filecontrols.h"

#include "winposix/testing.h"

#include <functional>
#include <mutex>
#include <utility>

namespace winposix {

namespace {

struct Faults
{
	std::mutex lock;
	long long bytesLeft = -1;  // -1: no limit
	DWORD writeError = 0;
	DWORD createError = 0;
	DWORD flushError = 0;
	int movesToFail = 0;
	DWORD moveError = 0;
	int replacesToStop = 0;
	int linkError = 0;
	int lockError = 0;
	std::function<void ()> whileStopped;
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

DWORD fileMoveError ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	if (f.movesToFail <= 0)
		return 0;
	f.movesToFail--;
	return f.moveError;
}

int fileLinkError ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	return f.linkError;
}

int fileLockError ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	return f.lockError;
}

bool replaceStopsHalfWay ()
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	if (f.replacesToStop <= 0)
		return false;
	f.replacesToStop--;
	return true;
}

void betweenReplaceSteps ()
{
	std::function<void ()> run;
	{
		Faults& f = faults ();
		std::lock_guard<std::mutex> guard (f.lock);
		run = f.whileStopped;
	}
	if (run)
		run ();
}

} // namespace winposix

void winposix::testing::failFileWritesAfter (long long bytes, DWORD error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.bytesLeft = bytes < 0 ? -1 : bytes;
	f.writeError = error;
}

void winposix::testing::failFileLinks (int error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.linkError = error;
}

void winposix::testing::failFileLocks (int error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.lockError = error;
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

void winposix::testing::failFileMoves (int count, DWORD error)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.movesToFail = count < 0 ? 0 : count;
	f.moveError = error;
}

void winposix::testing::stopFileReplacesHalfWay (int count)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.replacesToStop = count < 0 ? 0 : count;
}

void winposix::testing::stopFileReplacesBetweenSteps (std::function<void ()> whileStopped)
{
	Faults& f = faults ();
	std::lock_guard<std::mutex> guard (f.lock);
	f.whileStopped = std::move (whileStopped);
}
