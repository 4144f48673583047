#pragma once
// RequestClaims: the request files this process works on, known by what they
// are (RequestIdentity), never by their names. A claim is a named object of
// the machine's name space, named by the user and the file's volume and
// index: another instance of the program (a late hand-over, a second copy
// of it, another session of the user, one whose program folders lie
// elsewhere) never takes a file this one uploads. The request file itself is
// open only while its bytes are read through the claim; then the audio
// program may rewrite, replace or delete it at will. A claim is counted:
// every request read from the file holds it once, and the object goes with
// the last release, the object or the process. GUI thread only.

#include "base/fstring.h"

#include <vector>

class FNPath;

// What a request is: its bytes (the SHA-256 of what was read) and its file
// (volume serial and index). The same bytes are the same request, whatever
// file holds them; a request written again in place keeps the file and
// changes the bytes. A value, copied freely.
struct RequestIdentity
{
	uint32 volume = 0;
	uint64 index = 0;
	String digest;  // 64 hexadecimal digits
	bool known = false;

	bool isSameFile (const RequestIdentity& other) const
	{
		return known && other.known && volume == other.volume && index == other.index;
	}
	bool isSameRequest (const RequestIdentity& other) const
	{
		return known && other.known && !digest.isEmpty () && digest == other.digest;
	}
	bool operator== (const RequestIdentity& other) const { return isSameFile (other) && isSameRequest (other); }
	// A text of the file and the digest for the login memo; empty for one
	// that is not known. fromText leaves anything else unknown.
	void toText (String& text) const;
	bool fromText (const ConstString& text);
};

// The bytes of a request file as its claim read them.
class RequestBytes
{
public:
	RequestBytes () = default;
	~RequestBytes () { delete[] data; }
	RequestBytes (const RequestBytes&) = delete;
	RequestBytes& operator= (const RequestBytes&) = delete;

	const char8* getData () const { return data; }
	int64 getSize () const { return size; }
	bool isRead () const { return read; }
	// Reads the open file from its start to its end; false (and nothing
	// kept) when a read or the memory failed, or the file is larger than
	// kMaxSize (then isTooLarge).
	bool readFrom (void* handle);
	bool isTooLarge () const { return tooLarge; }
	// A request names its files by path: far below this even at thousands of
	// tracks, each held in memory at about ten bytes a byte of its text.
	static constexpr int64 kMaxSize = int64 (16) << 20;

private:
	char8* data = nullptr;
	int64 size = 0;
	bool read = false;
	bool tooLarge = false;
};

class RequestClaims
{
public:
	enum Result
	{
		kClaimed,           // this process holds the file, newly or already
		kNotRegular,        // a pipe, a device, anything but a file: never to be read
		kClaimedElsewhere,  // another process holds it
		kNotClaimable,      // it cannot be opened or read (the reader tells why)
		kTooLarge,          // larger than any request: not read
		kNotLockable,       // it opens, but cannot be claimed or told apart from other files
		kFolderNotUsable    // the program's own folder takes no new file
	};

	RequestClaims () = default;
	~RequestClaims ();
	RequestClaims (const RequestClaims&) = delete;
	RequestClaims& operator= (const RequestClaims&) = delete;

	// Looks at the file without reading it (a FIFO is never waited on), then
	// claims the file the path names now and reads its bytes through the
	// same handle, which is closed before this returns; one held already is
	// claimed once more. identity (may be null) gets what the file and its
	// bytes are, bytes (may be null) the bytes. Each kClaimed is given back
	// with one release.
	int32 claim (FNPath* path, RequestIdentity* identity = nullptr, RequestBytes* bytes = nullptr);
	// Claims a file known already (from an earlier look at it); as claim.
	int32 hold (const RequestIdentity& file);
	// claim in its steps, for a caller that opens and reads off the GUI
	// thread (any thread): openToClaim looks at the file and opens it
	// (kClaimed: handle open, file known without its digest); hold claims
	// it (GUI thread); readClaimed reads the bytes through the handle, makes
	// the digest and closes the handle.
	static int32 openToClaim (FNPath* path, void*& handle, RequestIdentity& file);
	static bool readClaimed (void*& handle, RequestIdentity& file, RequestBytes& bytes);
	// Looks at the file without reading it: kNotRegular for a pipe or a
	// device, kNotClaimable when it cannot be opened, else kClaimed (a
	// file, not claimed by this).
	static int32 look (FNPath* path);
	// What the path names now, file and bytes (read, never waited on);
	// false (and the identity not known) when it names no file that reads.
	static bool identify (FNPath* path, RequestIdentity& identity);
	// Gives back one claim of the file; none held: nothing happens.
	void release (const RequestIdentity& file);
	void releaseAll ();
	bool holds (const RequestIdentity& file) const;
	// The program's folder in the user's local application data, for the
	// message that it cannot be used; empty when it is not known.
	static void getFolderText (String& text);
	// Looks after the claims held; called often while they are held. Named
	// objects need nothing: nobody deletes one while its handle is open.
	void keepInClaimsFile ();

private:
	struct Claim
	{
		RequestIdentity file;
		void* object;  // the claim's named object
		int32 count;
	};
	std::vector<Claim> claims;
};
