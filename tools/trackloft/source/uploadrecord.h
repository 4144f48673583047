#pragma once
// UploadRecord: the one place that decides what is the same upload. A track
// is what reaches the server: its metadata (the request's bytes, known by
// their digest, and the track's place among its "Track" elements) with its
// audio file as it was sent (its full path, file id, size and last-write
// time). Whether a track is in hand, went before (in this process, or in an
// earlier one by the sent note), waits for the login, and whether a request
// file may be deleted, are all asked here. Either thread: every step is one
// under the record's own lock.

#include "base/fstring.h"
#include "sentnote.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class FNPath;

// An audio file as it is at one moment, looked at without reading it.
struct AudioStamp
{
	uint32 volume = 0;
	uint64 index = 0;  // 0: the file id is not known
	int64 size = -1;   // -1: no file
	int64 modified = 0;
	int64 changed = 0;  // the file's last change of any kind; 0: not known

	bool isKnown () const { return size >= 0; }
	// The same bytes as far as the system tells: the same file (its id),
	// not changed since (size, last write, and the change time no program
	// sets back where both sides know it). Without the file id on both
	// sides it is not the same: a time stamp alone tells nothing.
	bool isSameAs (const AudioStamp& other) const;
	// The file as the path names it now, opened for its attributes alone
	// (which waits neither for a pipe's writer nor a lease); false (and not
	// known) when it names no file.
	bool lookAt (const FNPath& file);
};

class UploadRecord
{
public:
	// What came of a track once it was read.
	enum State
	{
		kWaiting,   // read, not queued yet: its token check or login waits
		kInHand,    // queued, being sent or failed in this process
		kSent,      // the service named the track it made
		kUnusable   // its audio file cannot be used: its request waits
	};

	// One track read from a request file (by its bytes' digest).
	struct Track
	{
		String request;
		int32 index = -1;
		String path;        // the audio file's full path
		AudioStamp asRead;  // when the request was read
		AudioStamp asSent;  // when its bytes went, once they did
		State state = kInHand;
		// Its audio changed after the export handed it over (before its
		// login read it, or before its bytes went): that version cannot go
		// any more, so its request file stays.
		bool changedSinceHandOver = false;
		// When it was found unusable: its messages keep the request's order.
		uint64 unusableOrder = 0;
	};

	// A track was read; it goes to the queue once its login is done (a
	// version of it that waited before is this one now). Read at its login,
	// with its audio as the export handed it over: true when the audio is
	// not that one any more.
	bool addWaiting (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now,
	                 const AudioStamp* handedOver = nullptr);
	// A track was read and goes to the queue (the version that waited, when
	// there is one, is this one).
	void addInHand (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now);
	// A track whose audio cannot be used: its request file stays.
	void addUnusable (const ConstString& request, int32 index, const ConstString& path);
	// The track's bytes went as the stamp says, and the service took them;
	// true when they are not the audio as it was read.
	bool markSent (const ConstString& request, int32 index, const AudioStamp& sent);

	// The track, as its audio stands now, is in hand or went in this
	// process: reading it again would send it twice.
	bool isInHand (const ConstString& request, int32 index, const AudioStamp& now) const;
	// The track went before, in this process or (by the sent note) in an
	// earlier one, with the audio it has now.
	bool wentBefore (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now) const;
	// The same with the request's sent note read once by the caller, for a
	// request of many tracks.
	bool wentBefore (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now,
	                 const std::vector<SentNote::Track>& noted) const;
	// This process holds another version of the track (its audio has
	// changed since it was read or sent): the new one goes after it.
	bool hasOtherVersion (const ConstString& request, int32 index, const AudioStamp& now) const;
	// A request file of these bytes may be deleted: every track of it this
	// process read went, as its audio stands now (here or before) and as the
	// export handed it over; none waits, is in hand (queued, being sent,
	// failed) or unusable.
	bool mayDelete (const ConstString& request) const;
	// Whether some track of the request could not be used; and the full
	// paths of those tracks' audio files (of every request when none is
	// named), in the order they were read.
	bool hasUnusable (const ConstString& request) const;
	void getUnusablePaths (std::vector<String>& paths, const ConstString& request = String ()) const;
	// The full paths of the tracks read that wait (never queued).
	void getWaitingPaths (std::vector<String>& paths) const;
	// The tracks of the request that wait, with their audio as read: what
	// the export handed over, kept while it waits for its login.
	void getWaiting (const ConstString& request, std::vector<SentNote::Track>& tracks) const;
	// Whether any track of this process went.
	bool anySent () const;
	// A track went that the sent note could not keep: a later run of its
	// request would send it again, which the end message says.
	void markNotNoted () { notNoted = true; }
	bool anyNotNoted () const { return notNoted; }

private:
	mutable std::mutex lock;
	std::atomic<bool> notNoted {false};
	uint64 unusableCount = 0;
	// The versions of each track (request and place), oldest first.
	std::unordered_map<std::u16string, std::vector<Track>> tracks;

	static std::u16string keyOf (const ConstString& request, int32 index);
	bool addRead (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now, State state,
	              const AudioStamp* handedOver = nullptr);
	const std::vector<Track>* versionsOf (const ConstString& request, int32 index) const;

	bool wentLocked (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now,
	                 const std::vector<SentNote::Track>* noted = nullptr) const;
};
