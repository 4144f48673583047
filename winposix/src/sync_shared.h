#pragma once
// A named mutex seen by the user's other processes, through lock files in the
// per-user runtime folder. Every process with a handle to the name holds a
// shared lock on the name's file; the process whose thread owns the mutex
// holds an exclusive lock on the owner file, which reads "1" while owned. The
// kernel drops the locks of a process that ends, so the next owner finds the
// "1" still there and learns that the mutex was abandoned.

#include <string>

namespace winposix {

// The folder of the machine's name space ("Global\\"), the same for every
// user and session; empty (last error set) when it cannot be used.
std::string globalObjectFolder ();

// One process's hold on a name. Not thread safe: its mutex object calls it
// under waitLock, and opens it before the object is published.
class SharedMutexName
{
public:
	SharedMutexName () = default;
	SharedMutexName (const SharedMutexName&) = delete;
	SharedMutexName& operator= (const SharedMutexName&) = delete;
	~SharedMutexName ();

	// Takes the name in folder; existed tells whether another process had
	// it. Only a new name can start owned (own). False when the files cannot
	// be made.
	bool open (const std::string& folder, const std::u16string& name, bool own, bool& existed);

	// Takes the owner lock when no process holds it; abandoned: its last
	// owner ended owning it.
	bool tryOwn (bool& abandoned);
	// After tryOwn: the lock becomes this process's ownership, or is let go.
	void markOwned ();
	void letGo ();
	// Gives up the ownership.
	void release ();

private:
	int presence = -1;
	int owner = -1;
};

} // namespace winposix
