#pragma once
// RequestClaims: the request files this process works on, known by what they
// are (RequestIdentity), never by their names. Each file is held open with an
// exclusive lock of a byte far past its end, so that another instance of the
// program (a late hand-over, a second copy of it) never takes a file this one
// uploads; reading and deleting the file stay open to all. A claim is counted:
// every request read from the file holds it once, and the lock goes with the
// last release, the object or the process. GUI thread only.

#include "base/fstring.h"

#include <vector>

class FNPath;

// What a request file is: the file (its volume serial and index) and its
// content (size and last-write time). A request written again in place keeps
// the file and changes the content; one renamed over it is another file. A
// value, copied freely.
struct RequestIdentity
{
	uint32 volume = 0;
	uint64 index = 0;
	uint64 size = 0;
	uint64 lastWrite = 0;  // FILETIME
	bool known = false;
	// The path no longer named this content once it had been read: what was
	// read is the same as nothing else.
	bool changedWhileRead = false;

	bool isSameFile (const RequestIdentity& other) const
	{
		return known && other.known && volume == other.volume && index == other.index;
	}
	bool operator== (const RequestIdentity& other) const
	{
		return isSameFile (other) && size == other.size && lastWrite == other.lastWrite && !changedWhileRead &&
		       !other.changedWhileRead;
	}
	// A text of the four numbers for the login memo; empty for one that is
	// not known or changed while read. fromText leaves anything else unknown.
	void toText (String& text) const;
	bool fromText (const ConstString& text);
};

class RequestClaims
{
public:
	enum Result
	{
		kClaimed,           // this process holds the file, newly or already
		kNotRegular,        // a pipe, a device, anything but a file: never to be read
		kClaimedElsewhere,  // another process holds it
		kNotClaimable,      // it cannot be opened (the reader tells why)
		kNotLockable        // it opens, but cannot be locked or told apart from other files
	};

	RequestClaims () = default;
	~RequestClaims ();
	RequestClaims (const RequestClaims&) = delete;
	RequestClaims& operator= (const RequestClaims&) = delete;

	// Looks at the file without reading it (a FIFO is never waited on), then
	// claims the file the path names now; one held already is claimed once
	// more. identity (may be null) gets what the file is now, through the
	// claim's own handle. Each kClaimed is given back with one release.
	int32 claim (FNPath* path, RequestIdentity* identity = nullptr);
	// Looks at the file without reading it: kNotRegular for a pipe or a
	// device, kNotClaimable when it cannot be opened, else kClaimed (a
	// file, not claimed by this).
	static int32 look (FNPath* path);
	// What the path names now, looked at without reading it; false (and
	// the identity not known) when it names no file.
	static bool identify (FNPath* path, RequestIdentity& identity);
	// Gives back one claim of the file; none held: nothing happens.
	void release (const RequestIdentity& file);
	void releaseAll ();
	bool holds (const RequestIdentity& file) const;

private:
	struct Claim
	{
		RequestIdentity file;
		void* handle;  // the open file that holds the lock
		int32 count;
	};
	std::vector<Claim> claims;
};
