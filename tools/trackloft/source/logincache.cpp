#include "logincache.h"

#include "outbox.h"
#include "requestclaim.h"

#include "base/fattributes.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

namespace LoginCache {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Cache";
constexpr const char8* kRootName = "ZelmorithTrackloftCache";
constexpr const char8* kRequestFileKey = "latest request file";
constexpr const char8* kStateKey = "login state";
constexpr const char8* kRequestIdentityKey = "latest request identity";
constexpr const char8* kStateList = "login state %d";
constexpr const char8* kAnsweredList = "answered login state %d";
constexpr const char8* kLegacyRequestFileList = "request file %d";
constexpr const char8* kLegacyRequestIdentityList = "request identity %d";

// Each step is one read, change and save of the file: a request's reads
// take the memo's on their own thread while the GUI thread may take another.
std::recursive_mutex cacheLock;
// The open batches, and the requests that leave when the last one closes.
int32 batchDepth = 0;
std::vector<Waiting> leaving;

void keyOf (const char8* format, int32 number, char8 (&key)[40])
{
	snprintf (key, sizeof key, format, static_cast<int> (number));
}

// The states of the connect pages, and the newest waiting request under the
// keys the upload cache has always had; the requests themselves wait in the
// outbox.
bool save (Memo& memo)
{
	while (static_cast<int32> (memo.states.size ()) > kMaxStates)
		memo.states.erase (memo.states.begin ());
	while (static_cast<int32> (memo.answered.size ()) > kMaxStates)
		memo.answered.erase (memo.answered.begin ());
	std::vector<Outbox::Waiting> waiting;
	Outbox::getWaiting (waiting);
	// Used up: the next redirect finds no login waiting.
	if (waiting.empty () && memo.states.empty () && memo.answered.empty ())
	{
		deleteAttributeFile (kFileName);
		return !exists ();
	}
	FAttributes attributes;
	bool made = true;
	if (!waiting.empty ())
	{
		const Outbox::Waiting& newest = waiting.back ();
		made = attributes.setString16 (kRequestFileKey, newest.requestFile.text16 ()) &&
		       (newest.requestIdentity.isEmpty () ||
		        attributes.setString16 (kRequestIdentityKey, newest.requestIdentity.text16 ()));
	}
	if (!memo.states.empty ())
		made = made && attributes.setString16 (kStateKey, memo.states.back ().text16 ());
	char8 key[40];
	for (size_t i = 0; made && i < memo.states.size (); i++)
	{
		keyOf (kStateList, static_cast<int32> (i + 1), key);
		made = attributes.setString16 (key, memo.states[i].text16 ());
	}
	for (size_t i = 0; made && i < memo.answered.size (); i++)
	{
		keyOf (kAnsweredList, static_cast<int32> (i + 1), key);
		made = attributes.setString16 (key, memo.answered[i].text16 ());
	}
	return made && saveAttributesToXmlFile (kFileName, kRootName, &attributes, false);
}

// The states only: false when the file cannot be read.
bool readStates (Memo& memo)
{
	FAttributes attributes;
	if (!loadAttributesFromXmlFile (kFileName, kRootName, &attributes))
		return false;
	attributes.getString (kStateKey, memo.state);
	char8 key[40];
	for (int32 i = 1; i <= kMaxStates; i++)
	{
		String state;
		keyOf (kStateList, i, key);
		if (!attributes.getString (key, state) || state.isEmpty ())
			break;
		memo.states.push_back (state);
	}
	// A memo with the newest entry only (written before the lists).
	if (memo.states.empty () && !memo.state.isEmpty ())
		memo.states.push_back (memo.state);
	for (int32 i = 1; i <= kMaxStates; i++)
	{
		String state;
		keyOf (kAnsweredList, i, key);
		if (!attributes.getString (key, state) || state.isEmpty ())
			break;
		memo.answered.push_back (state);
	}
	// The requests an earlier version kept here wait in the outbox now.
	bool moved = false;
	for (int32 i = 1;; i++)
	{
		String file, identity;
		keyOf (kLegacyRequestFileList, i, key);
		if (!attributes.getString (key, file) || file.isEmpty ())
			break;
		keyOf (kLegacyRequestIdentityList, i, key);
		attributes.getString (key, identity);
		moved = Outbox::addWaiting (file, identity) == Outbox::kStored || moved;
	}
	if (moved)
	{
		Memo states = memo;
		save (states);
	}
	return true;
}

// Whether each request that waits is one of those that leave: the same
// file by its identity, else by its path. Found in a set, not by a search
// through the list for each.
bool leaveAll (const std::vector<Outbox::Waiting>& waiting, const std::vector<Waiting>& gone)
{
	std::unordered_set<std::u16string> identities, files;
	auto wide = [] (const String& text) {
		String copy (text);
		copy.makeWide ();
		return std::u16string (copy.text16 () ? copy.text16 () : u"");
	};
	for (const Waiting& one : gone)
	{
		RequestIdentity identity;
		if (identity.fromText (one.requestIdentity))
			identities.insert (wide (one.requestIdentity));
		else
			files.insert (wide (one.requestFile));
	}
	for (const Outbox::Waiting& one : waiting)
		if (!identities.count (wide (one.requestIdentity)) && !files.count (wide (one.requestFile)))
			return false;
	return true;
}

} // namespace

bool read (Memo& memo)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	memo = {};
	bool states = readStates (memo);
	std::vector<Outbox::Waiting> waiting;
	bool requests = Outbox::getWaiting (waiting);
	for (const Outbox::Waiting& one : waiting)
		memo.requests.push_back ({one.requestFile, one.requestIdentity});
	if (!memo.requests.empty ())
	{
		memo.requestFile = memo.requests.back ().requestFile;
		memo.requestIdentity = memo.requests.back ().requestIdentity;
	}
	// Only states answered before: no login waits.
	return (!memo.states.empty () || !memo.requests.empty ()) && (states || !exists ()) && requests;
}

bool isUnreadable ()
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	Memo memo;
	std::vector<Outbox::Waiting> waiting;
	return (exists () && !readStates (memo)) || !Outbox::getWaiting (waiting);
}

bool wasAnswered (const ConstString& state)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	Memo memo;
	if (state.isEmpty () || !readStates (memo))
		return false;
	for (const String& one : memo.answered)
		if (one == state)
			return true;
	return false;
}

bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	remove ();
	return add (requestFile, state, requestIdentity) == Outbox::kStored;
}

int32 add (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity,
           const std::vector<Outbox::SentTrack>& handed)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	int32 added = Outbox::addWaiting (requestFile, requestIdentity, handed);
	if (added != Outbox::kStored)
		return added;
	// One that cannot be read is replaced by one that can.
	Memo memo;
	readStates (memo);
	if (!state.isEmpty ())
	{
		bool known = false;
		for (const String& one : memo.states)
			known = known || one == state;
		if (!known)
			memo.states.push_back (String (state));
	}
	return save (memo) ? Outbox::kStored : Outbox::kNotWritten;
}

bool takeState (const ConstString& state, Memo& memo)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	if (state.isEmpty () || !read (memo))
		return false;
	for (auto it = memo.states.begin (); it != memo.states.end (); ++it)
		if (*it == state)
		{
			memo.states.erase (it);
			// Known as answered: the same answer again is a login done.
			memo.answered.push_back (String (state));
			// Written without it even when nothing else waits: an answer is
			// taken once.
			Memo left = memo;
			save (left);
			return true;
		}
	return false;
}

bool leavesWaiting (const ConstString& requestFile, bool tracksTaken)
{
	if (tracksTaken)
		return true;
	// Not known to be gone (no file system, no name): it waits on.
	if (requestFile.isEmpty () || !nativeFileSystem)
		return false;
	FNPath file (String (requestFile).text16 (), FPath::kFile);
	return !nativeFileSystem->exists (&file);
}

bool removeRequest (const ConstString& requestFile, const ConstString& requestIdentity, bool tracksTaken)
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	if (!leavesWaiting (requestFile, tracksTaken))
		return false;
	if (batchDepth > 0)
	{
		leaving.push_back ({String (requestFile), String (requestIdentity)});
		return true;
	}
	bool removed = Outbox::removeWaiting (requestFile, requestIdentity);
	// The memo names the newest request that waits: written again only when
	// that may have changed, or to replace one that cannot be read.
	Memo memo;
	bool readable = readStates (memo);
	if (removed ? readable || exists () : !readable && exists ())
		save (memo);
	return removed;
}

void openBatch ()
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	batchDepth++;
}

void closeBatch ()
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	if (batchDepth == 0 || --batchDepth > 0)
		return;
	std::vector<Waiting> gone;
	gone.swap (leaving);
	bool removed = false;
	// Every one that waits leaves (a login that took them all): one change
	// for them all; else one each.
	std::vector<Outbox::Waiting> waiting;
	if (!gone.empty () && Outbox::getWaiting (waiting) && leaveAll (waiting, gone))
	{
		Outbox::removeAllWaiting ();
		removed = true;
	}
	else
		for (const Waiting& one : gone)
			removed = Outbox::removeWaiting (one.requestFile, one.requestIdentity) || removed;
	// The memo names the newest request that waits: written once for them all.
	Memo memo;
	bool readable = readStates (memo);
	if (removed ? readable || exists () : !readable && exists ())
		save (memo);
}

void remove ()
{
	std::lock_guard<std::recursive_mutex> guard (cacheLock);
	Outbox::removeAllWaiting ();
	deleteAttributeFile (kFileName);
}

bool exists ()
{
	return attributeFileExists (kFileName);
}

void getPathText (String& text)
{
	text.assign (u"");
	FNPath path;
	if (getAttributeFilePath (kFileName, path))
		path.getFullPath (text);
}

} // namespace LoginCache
