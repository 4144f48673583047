#pragma once
// RequestClaims: the request files this process works on. Each one is held
// open with an exclusive lock of a byte far past its end, so that another
// instance of the program (a late hand-over, a second copy of it) never takes
// a file this one uploads; reading and deleting the file stay open to all.
// The locks go with release, the object or the process. GUI thread only.

#include "base/fobject.h"

#include <vector>

class FPath;
class FNPath;

class RequestClaims
{
public:
	enum Result
	{
		kClaimed,           // this process holds the file, newly or already
		kNotRegular,        // a pipe, a device, anything but a file: never to be read
		kClaimedElsewhere,  // another process holds it
		kNotClaimable       // it cannot be opened (the reader tells why) or locked
	};

	RequestClaims () = default;
	~RequestClaims ();
	RequestClaims (const RequestClaims&) = delete;
	RequestClaims& operator= (const RequestClaims&) = delete;

	// Looks at the file without reading it (a FIFO is never waited on), then
	// claims it. fresh (may be null) tells whether the claim is new: a file
	// this process held already is kClaimed without one.
	int32 claim (FNPath* path, bool* fresh = nullptr);
	// Looks at the file without reading it: kNotRegular for a pipe or a
	// device, kNotClaimable when it cannot be opened, else kClaimed (a
	// file, not claimed by this).
	static int32 look (FNPath* path);
	// The claim of that file (compared as paths are), when there is one.
	void release (FPath* path);
	void releaseAll ();
	bool holds (FPath* path) const;

private:
	struct Claim
	{
		FPath* path;   // one reference
		void* handle;  // the open file that holds the lock
	};
	std::vector<Claim> claims;
};
