#pragma once
// The upload cache "Zelmorith Trackloft Cache": the states of the connect
// pages opened, oldest first, and the newest request file that waits for the
// browser login under "latest request file" (with "latest request
// identity"); every request that waits is the outbox's, and the memo shows
// them together. A request leaves it when it is read again, a state when its
// answer is taken, and the file goes once both are empty. Any thread: each
// step holds the memo's lock.

#include "outbox.h"

#include "base/fstring.h"

#include <vector>

namespace LoginCache {

// At most this many connect pages are answered: the oldest make room (the
// requests that wait are the outbox's, which never drops one).
constexpr int32 kMaxStates = 8;

struct Waiting
{
	String requestFile;
	String requestIdentity;
};

struct Memo
{
	std::vector<Waiting> requests;
	std::vector<String> states;
	// The states whose answers were taken, newest last.
	std::vector<String> answered;
	// The newest of each; empty when there is none.
	String requestFile;
	String state;
	String requestIdentity;
};

// False when nothing waits, or what waits cannot be read; entries it lacks
// stay empty.
bool read (Memo& memo);
// Replaces the file with one request and one state; false when it could
// not be written.
bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity = u"");
// Adds the request (one of the same file is replaced) with its tracks as
// they were handed over, and the state (none when empty) to what waits; an
// Outbox::Result (kFull: the outbox holds no more, and this one was not added).
[[nodiscard]] int32 add (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity,
                         const std::vector<Outbox::SentTrack>& handed = {});
// The state is one of a connect page that waits: it is taken out (each
// answer is taken once) and memo gets what waits. False, and nothing
// changed, when it is not one of them.
bool takeState (const ConstString& state, Memo& memo);
// Whether an export leaves the waiting list: only once a run took its
// tracks, or when its file is gone. A login that failed (its check not
// answered, its token refused, Abort) leaves every export waiting for the
// next one.
bool leavesWaiting (const ConstString& requestFile, bool tracksTaken);
// The request of the same file (by its identity text, else by its path)
// waits no more, when leavesWaiting says so; true when it left.
bool removeRequest (const ConstString& requestFile, const ConstString& requestIdentity, bool tracksTaken);
// While a batch is open, the requests that leave the waiting list are
// gathered and leave together when it closes: a login's many exports
// change the memo once, not once each. Batches nest; any thread.
void openBatch ();
void closeBatch ();
struct Batch
{
	Batch () { openBatch (); }
	~Batch () { closeBatch (); }
	Batch (const Batch&) = delete;
	Batch& operator= (const Batch&) = delete;
};
// Nothing waits for a login any more.
void remove ();
// Whether the file is there, readable or not.
bool exists ();
// The file, or the outbox that holds the waiting requests, is there and
// does not read.
bool isUnreadable ();
// The answer of the connect page of this state was taken already.
bool wasAnswered (const ConstString& state);
// The text of the file's full path, for messages; empty when unknown.
void getPathText (String& text);

} // namespace LoginCache
