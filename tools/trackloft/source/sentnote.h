#pragma once
// The sent notes: which tracks of a request went up, under the digest of the
// request file's bytes, kept in the outbox. A request that a run kept part
// way is handed over again as it was, and its tracks noted are not sent a
// second time; a request with other bytes has another digest and goes whole.
// The note of a request outlives its file, within the outbox's bounds. Any
// thread.

#include "outbox.h"

#include "base/fstring.h"

#include <vector>

class FNPath;

namespace SentNote {

// The sent notes are the outbox's: which tracks of a request (by the digest
// of its bytes) went up, with their audio as it was sent.
using Track = Outbox::SentTrack;

// The tracks noted for the request of the digest. False when the outbox is
// there but cannot be read: what went before is not known then.
bool find (const ConstString& digest, std::vector<Track>& tracks);
// Adds the track to the request's note; an Outbox::Result (kFull: the
// outbox's bound is reached, kUnreadable: the outbox is there but does not
// read; the track is not noted either way).
[[nodiscard]] int32 add (const ConstString& digest, const ConstString& requestFile, const Track& track);
// The request's file is gone: its note stays (Outbox::markGone), so that
// the same audio handed over again is not sent twice.
void markGone (const ConstString& digest);

// The size and last-write time of a regular file, looked at without reading
// it (a pipe is not waited on); false for anything else.
bool lookAtFile (const FNPath& file, int64& size, int64& modified);

// The crypto library loads what it needs at its first use, which takes
// milliseconds: begun on a thread of its own as the program starts, it is
// done by the time the request's digest is made. The end waits for it.
void beginDigestWarmUp ();
void endDigestWarmUp ();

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
