#pragma once
// The sent note "Zelmorith Trackloft Sent": which tracks of a request went up,
// kept in the settings folder under the digest of the request file's bytes.
// A request that a run kept part way is handed over again as it was, and its
// tracks noted here are not sent a second time; a request with other bytes
// has another digest and goes whole. The note of a request goes with its
// file. Any thread: every step on the file is one under a lock of its own.

#include "base/fstring.h"

#include <vector>

class FNPath;

namespace SentNote {

// One track that went up: its place among the request's "Track" elements
// (from 0), the full path of its audio file with the size and last-write time
// the file had then, and the service's id of the track.
struct Track
{
	int32 index = -1;
	String path;
	int64 size = -1;
	int64 modified = 0;
	String trackId;
};

// The notes of at most this many requests are kept, the newest ones, and of
// at most this many tracks in all; a file larger than kMaxFileBytes (which
// the writer never reaches) is not read.
constexpr int32 kMaxRequests = 32;
constexpr int32 kMaxTracks = 256;
constexpr int64 kMaxFileBytes = 1 << 20;

// The tracks noted for the request of the digest. Empty when there are none,
// and when the note file is missing, too large or not a note: nothing is
// skipped then, and the request goes whole.
void find (const ConstString& digest, std::vector<Track>& tracks);
// Adds the track to the request's note, which becomes the newest; the oldest
// notes make room. False when the note could not be written (a settings
// folder that cannot be written to) or the track cannot be noted (a path of
// kMaxPath units or more, a request of more than kMaxTracks tracks).
[[nodiscard]] bool add (const ConstString& digest, const Track& track);
// Drops the note of the request, when there is one.
void forget (const ConstString& digest);

// The size and last-write time of a regular file, looked at without reading
// it (a pipe is not waited on); false for anything else.
bool lookAtFile (const FNPath& file, int64& size, int64& modified);

// SHA-256 of the bytes added, in order; one thread at a time.
class Digest
{
public:
	Digest ();
	~Digest ();
	Digest (const Digest&) = delete;
	Digest& operator= (const Digest&) = delete;

	void add (const void* bytes, int64 size);
	// The digest as 64 lower-case hexadecimal digits; false (and an empty
	// text) when it could not be made. Ends the digest: adding more fails.
	bool finish (String& hex);

private:
	void* context;  // the library's digest state; null once it failed
};

} // namespace SentNote
