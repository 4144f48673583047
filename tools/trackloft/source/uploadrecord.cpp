/*
 * Keeps, for each request and track index, a list of versions of that track, and answers from it
 * what was sent, what still waits and whether a request file may go. A version enters as waiting,
 * in hand or unusable, and markSent turns one in hand into sent. Files are compared by AudioStamp,
 * taken from file system data, so no audio is read here. The public members that touch the shared
 * map take the lock, while versionsOf and wentLocked rely on their caller holding it. What earlier
 * runs sent comes from SentNote.
 */
#include "uploadrecord.h"

#include "sentnote.h"

#include "base/fwidechar.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967296 + 5 = 4294967301.
uint64 ticksOf (const FILETIME& time)
{
	return (static_cast<uint64> (time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

bool AudioStamp::isSameAs (const AudioStamp& other) const
{
	if (!isKnown () || !other.isKnown () || size != other.size || modified != other.modified)
		return false;
	if (index == 0 || other.index == 0 || volume != other.volume || index != other.index)
		return false;
	// A change time missing on either side does not count against a match: 0 and 700 still match,
	// 600 and 700 do not.
	return changed == 0 || other.changed == 0 || changed == other.changed;
}

// The stamp is reset first, so each early return leaves size at -1 and isKnown false, even when
// the object held an earlier look.
bool AudioStamp::lookAt (const FNPath& file)
{
	*this = {};
	char16 text[FNPath::kMaxPath] = {};
	file.getNativePath (text);
	if (!text[0])
		return false;
	// A folder opens too (and is told apart below).
	HANDLE handle = openFileForReading (text, ReadAccess::attributes, FILE_FLAG_BACKUP_SEMANTICS);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	BY_HANDLE_FILE_INFORMATION info {};
	FILE_BASIC_INFO basic {};
	// Both results are kept in flags so that the handle is closed on one path, whatever failed.
	bool known = GetFileInformationByHandle (handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
	// Failing to get the change time does not fail the look; changed then becomes 0 and isSameAs
	// leaves it out.
	bool changeKnown = known && GetFileInformationByHandleEx (handle, FileBasicInfo, &basic, sizeof basic);
	CloseHandle (handle);
	if (!known)
		return false;
	volume = info.dwVolumeSerialNumber;
	index = (static_cast<uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
	size = static_cast<int64> ((static_cast<uint64> (info.nFileSizeHigh) << 32) | info.nFileSizeLow);
	modified = static_cast<int64> (ticksOf (info.ftLastWriteTime));
	changed = changeKnown ? static_cast<int64> (basic.ChangeTime.QuadPart) : 0;
	return true;
}

// Request "ab" with index 3 gives "ab:3". The index adds no colon of its own, so the last colon
// parts the two and different tracks cannot share a key.
std::u16string UploadRecord::keyOf (const ConstString& request, int32 index)
{
	String text (request);
	text.makeWide ();
	std::u16string key (text.text16 () ? text.text16 () : u"");
	key += u':';
	for (char c : std::to_string (index))
		key += static_cast<char16_t> (c);
	return key;
}

// Takes over the first version that is waiting or unusable, else appends a new one, and returns
// whether the audio differs from handedOver. Without handedOver it returns false and leaves the
// mark of a version taken over as it was.
bool UploadRecord::addRead (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now,
                            State state, const AudioStamp* handedOver)
{
	// The audio as handed over and as it is now: a change in between (a new
	// mix, a file cut short) is no upload of what the export handed over.
	bool changed = handedOver && !handedOver->isSameAs (now);
	std::lock_guard<std::mutex> guard (lock);
	std::vector<Track>& versions = tracks[keyOf (request, index)];
	// The version that waited (or could not be used) is this one now.
	for (Track& track : versions)
		if (track.state == kWaiting || track.state == kUnusable)
		{
			track.path.assign (path);
			track.asRead = now;
			track.state = state;
			if (handedOver)
				track.changedSinceHandOver = changed;
			return changed;
		}
	Track track;
	track.request.assign (request);
	track.index = index;
	track.path.assign (path);
	track.asRead = now;
	track.state = state;
	track.changedSinceHandOver = changed;
	// Appending keeps the list oldest first, which markSent relies on to pick the right version.
	versions.push_back (track);
	return changed;
}

bool UploadRecord::addWaiting (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now,
                               const AudioStamp* handedOver)
{
	return addRead (request, index, path, now, kWaiting, handedOver);
}

// No handed-over stamp is passed, so a change that addWaiting marked on this version survives the
// step into the queue and still stops mayDelete.
void UploadRecord::addInHand (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now)
{
	addRead (request, index, path, now, kInHand);
}

// A track has at most one unusable version at a time: a repeated call changes nothing and keeps
// the first path and order. A waiting version is not replaced; the unusable one is added beside
// it.
void UploadRecord::addUnusable (const ConstString& request, int32 index, const ConstString& path)
{
	std::lock_guard<std::mutex> guard (lock);
	std::vector<Track>& versions = tracks[keyOf (request, index)];
	for (const Track& track : versions)
		if (track.state == kUnusable)
			return;
	Track track;
	track.request.assign (request);
	track.index = index;
	track.path.assign (path);
	track.state = kUnusable;
	track.unusableOrder = ++unusableCount;
	versions.push_back (track);
}

// False also comes back when no version is in hand or the sent stamp is unknown, so it does not
// prove that the track was recorded as sent.
bool UploadRecord::markSent (const ConstString& request, int32 index, const AudioStamp& sent)
{
	std::lock_guard<std::mutex> guard (lock);
	auto found = tracks.find (keyOf (request, index));
	if (found == tracks.end ())
		return false;
	// The oldest version in hand is the one the upload thread takes first.
	for (Track& track : found->second)
		if (track.state == kInHand)
		{
			track.state = kSent;
			track.asSent = sent;
			// The file changed between its read and its upload: what went
			// is not what was handed over.
			bool changed = sent.isKnown () && !sent.isSameAs (track.asRead);
			// An earlier mark is never cleared here, while the return value tells only of a change
			// between read and send.
			track.changedSinceHandOver = track.changedSinceHandOver || changed;
			return changed;
		}
	return false;
}

// The pointer leads into the map, so it may be used only while the caller holds the lock. Unlike
// the lookup in addRead, find adds no empty entry for an unknown track.
const std::vector<UploadRecord::Track>* UploadRecord::versionsOf (const ConstString& request, int32 index) const
{
	auto found = tracks.find (keyOf (request, index));
	return found == tracks.end () ? nullptr : &found->second;
}

bool UploadRecord::isInHand (const ConstString& request, int32 index, const AudioStamp& now) const
{
	std::lock_guard<std::mutex> guard (lock);
	if (const std::vector<Track>* versions = versionsOf (request, index))
		for (const Track& track : *versions)
			if ((track.state == kInHand || track.state == kSent) &&
			    (track.state == kSent ? track.asSent : track.asRead).isSameAs (now))
				return true;
	return false;
}

// The caller must hold the lock. This process's sent versions are tried first, then the note,
// which is read here only when noted is null; an empty list counts as a note already read. An
// entry of the note must also match the path, case included.
bool UploadRecord::wentLocked (const ConstString& request, int32 index, const ConstString& path,
                               const AudioStamp& now, const std::vector<SentNote::Track>* noted) const
{
	if (const std::vector<Track>* versions = versionsOf (request, index))
		for (const Track& track : *versions)
			if (track.state == kSent && track.asSent.isSameAs (now))
				return true;
	std::vector<SentNote::Track> read;
	if (!noted)
	{
		SentNote::find (request, read);
		noted = &read;
	}
	for (const SentNote::Track& entry : *noted)
		if (entry.index == index && entry.path.compare (path, kCaseSensitive) == 0 &&
		    AudioStamp {entry.volume, entry.fileIndex, entry.size, entry.modified, entry.changed}.isSameAs (now))
			return true;
	return false;
}

bool UploadRecord::wentBefore (const ConstString& request, int32 index, const ConstString& path,
                               const AudioStamp& now) const
{
	std::lock_guard<std::mutex> guard (lock);
	return wentLocked (request, index, path, now);
}

bool UploadRecord::wentBefore (const ConstString& request, int32 index, const ConstString& path,
                               const AudioStamp& now, const std::vector<SentNote::Track>& noted) const
{
	std::lock_guard<std::mutex> guard (lock);
	return wentLocked (request, index, path, now, &noted);
}

// Not the opposite of isInHand: with version A sent and B in hand, a stamp of B makes both true,
// and with no version held both are false.
bool UploadRecord::hasOtherVersion (const ConstString& request, int32 index, const AudioStamp& now) const
{
	std::lock_guard<std::mutex> guard (lock);
	if (const std::vector<Track>* versions = versionsOf (request, index))
		for (const Track& track : *versions)
			if ((track.state == kInHand || track.state == kSent) &&
			    !(track.state == kSent ? track.asSent : track.asRead).isSameAs (now))
				return true;
	return false;
}

// The key joins request and index, so the whole map is walked to find the request's tracks. One
// version that fails a test is enough for false; a request with no recorded track gives true.
bool UploadRecord::mayDelete (const ConstString& request) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
		{
			if (track.request != request)
				continue;
			if (track.changedSinceHandOver)
				return false;
			// Not gone: a track that waits, is in hand or cannot be used
			// keeps the file. A version that came after one sent (new audio
			// under the same request) is judged as its own.
			if (track.state != kSent)
				return false;
			// Each track that went, as its audio stands now: a version sent
			// before it changed does not count.
			FNPath file (track.path.text16 (), FPath::kFile);
			// If the file is gone, now stays unknown and matches nothing, so the answer becomes
			// false.
			AudioStamp now;
			now.lookAt (file);
			// wentLocked lets a newer version answer for an older one: if A went and then B under
			// the same index and path, A's stamp no longer fits the file but B's does. It is
			// called in place of wentBefore, which would lock the same non-recursive mutex again.
			if (!track.asSent.isSameAs (now) && !wentLocked (request, track.index, track.path, now))
				return false;
		}
	return true;
}

bool UploadRecord::hasUnusable (const ConstString& request) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kUnusable && track.request == request)
				return true;
	return false;
}

// Paths are appended to what the caller's list already holds. The collected pointers stay valid
// because the lock is held until the last path is copied.
void UploadRecord::getUnusablePaths (std::vector<String>& paths, const ConstString& request) const
{
	std::lock_guard<std::mutex> guard (lock);
	std::vector<const Track*> found;
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kUnusable && (request.isEmpty () || track.request == request))
				found.push_back (&track);
	// The map has no useful order, so the counter given out by addUnusable restores the order in
	// which tracks were found.
	std::sort (found.begin (), found.end (),
	           [] (const Track* one, const Track* other) { return one->unusableOrder < other->unusableOrder; });
	for (const Track* track : found)
		paths.push_back (track->path);
}

void UploadRecord::getWaitingPaths (std::vector<String>& paths) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kWaiting)
				paths.push_back (track.path);
}

// Copies asRead into the note's own track type, field by field, so that wentLocked's kind of
// comparison can later rebuild a stamp from it. Entries are appended in no set order across
// indexes.
void UploadRecord::getWaiting (const ConstString& request, std::vector<SentNote::Track>& waiting) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kWaiting && track.request == request)
			{
				SentNote::Track one;
				one.index = track.index;
				one.path = track.path;
				one.volume = track.asRead.volume;
				one.fileIndex = track.asRead.index;
				one.size = track.asRead.size;
				one.modified = track.asRead.modified;
				one.changed = track.asRead.changed;
				waiting.push_back (one);
			}
}

bool UploadRecord::anySent () const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kSent)
				return true;
	return false;
}
