#pragma once
// The outbox "Zelmorith Trackloft Outbox": every export handed over that is
// not through yet, in one per-user store. An export is known by its request
// file (path and RequestIdentity text) and the digest of its bytes; it holds
// whether it waits for the browser login, the tracks of it that went up, each
// with its audio as it was sent (file id, size, last write and change time)
// and the service's id of the track, and the tracks on their way (sent, no
// answer yet). The login memo's waiting requests and the sent notes are views
// of it. Every look and change holds a lock that holds across the user's
// processes (a lock file beside the store) and the threads of each. A track
// noted (sent, on its way, or not on its way after all) is one short record
// appended to a journal beside the store, at a cost that does not grow with
// what is noted; every other change, the first note of a missing store, and
// a note once the journal has grown past the store, is one safe save of the
// whole store with the journal folded in (what earlier saves killed half way
// left beside it goes then). A record a kill cut short is left out, alone.
// Nothing leaves the store but by a step that says so (its login taken),
// and a bound reached is told to the caller, never made room for by dropping
// an export that is not through. An export whose file went is through: what
// went of it stays, so that the same audio handed over again is not sent
// twice, and gives way (oldest first) only where a bound would be reached.
// A store (or journal) that is there but does not read (unreadable, not the
// writer's, cut short, a value out of range) is never replaced unseen: the
// readers answer false, every change kUnreadable, until setAside moves it
// where the user finds it. Any thread, any process of the user.

#include "base/fstring.h"

#include <vector>

namespace Outbox {

// Bounds of the store: this many exports, this many tracks in all (sent, and
// those of the waiting exports as handed over), and a file of at most
// kMaxFileBytes is read (the writer stays below it).
constexpr int32 kMaxExports = 1024;
constexpr int32 kMaxSentTracks = 4096;
constexpr int64 kMaxFileBytes = 16 << 20;

// One track that went up: its place among the request's "Track" elements
// (from 0), the full path of its audio file, the file as its bytes were
// read for the upload (volume serial, file index, size, last-write and change
// time; 0 where unknown), and the service's id of the track.
struct SentTrack
{
	int32 index = -1;
	String path;
	uint32 volume = 0;
	uint64 fileIndex = 0;
	int64 size = -1;
	int64 modified = 0;
	int64 changed = 0;
	String trackId;
};

// A request that waits for the browser login, oldest first.
struct Waiting
{
	String requestFile;
	String requestIdentity;  // RequestIdentity::toText, may be empty
};

enum Result
{
	kStored,      // the store holds the change
	kNotWritten,  // the store could not be read or written: nothing changed
	kFull,        // a bound is reached: nothing changed, the caller says so
	kUnreadable   // the store is there but does not read: nothing changed, it is not replaced
};
// A caller told kUnreadable (or a reader's false) tells the user, naming the
// store (getPathText); setAside then lets the next change start afresh.

// ---- Waiting for the login ----
// Adds the request (one of the same file, by its identity or else its path,
// is replaced and keeps its place) with its tracks' audio as they were
// handed over (their track ids empty), which count towards kMaxSentTracks.
[[nodiscard]] int32 addWaiting (const ConstString& requestFile, const ConstString& requestIdentity,
                                const std::vector<SentTrack>& handed = {});
// What waits, oldest first; false when the store exists but does not read.
bool getWaiting (std::vector<Waiting>& waiting);
// The tracks of the waiting request of the digest in the file (its full
// path), as they were handed over; of the newest one of the digest when that
// file waits with none; none when none waits. A copy of a request waits with
// its tracks as they were at its own hand-over.
void findHanded (const ConstString& digest, const ConstString& requestFile, std::vector<SentTrack>& tracks);
// The request of the same file waits no more; false when none waited.
bool removeWaiting (const ConstString& requestFile, const ConstString& requestIdentity);
void removeAllWaiting ();

// ---- Tracks sent ----
// The tracks noted as sent from the request of the digest. False when the
// store is there but cannot be read (what went is not known then).
bool findSent (const ConstString& digest, std::vector<SentTrack>& tracks);
// Notes the track as sent from the request (one of the same place is
// replaced); requestFile names the export for the messages. An export whose
// file went is not through again: a track of it noted now keeps it.
[[nodiscard]] int32 addSent (const ConstString& digest, const ConstString& requestFile, const SentTrack& track);
// The request's file is gone: what went of it is still found, and gives way
// to the tracks and exports noted after it once the store is full.
void markGone (const ConstString& digest);

// ---- Tracks on their way ----
// Noted before a track's bytes go, so that a run killed before its answer
// came leaves word of it; addSent of the same export and place clears it,
// and so does removeOnItsWay where the service surely did not get it.
[[nodiscard]] int32 addOnItsWay (const ConstString& digest, const ConstString& requestFile, const SentTrack& track);
void removeOnItsWay (const ConstString& digest, int32 index);
// The tracks of the request of the digest that were on their way when a
// run ended without their answer; false when the store does not read.
bool findOnItsWay (const ConstString& digest, std::vector<SentTrack>& tracks);

// A store that does not read is moved aside, kept beside it as "Zelmorith
// Trackloft Outbox (unreadable 2026-12-18 104512).xml" (" 2" and on after the
// time where that is taken), so that the next change starts afresh; keptPath
// its full path, for the message. The tracks noted in the journal since the
// store's last whole save stay noted; a journal that does not read is moved
// aside so too (keptPath names the store's when both went). False when none
// was to move or it could not be moved. The safety copy an earlier version's
// save cut short left is read only where the store is missing.
bool setAside (String& keptPath);

// Whether the store's file is there, readable or not; its full path for
// messages (empty when unknown).
bool exists ();
void getPathText (String& text);

} // namespace Outbox
