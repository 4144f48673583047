#include "uploadrecord.h"

#include "sentnote.h"

#include "base/fwidechar.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <string>

namespace {

uint64 ticksOf (const FILETIME& time)
{
	return (static_cast<uint64> (time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

bool AudioStamp::isSameAs (const AudioStamp& other) const
{
	if (!isKnown () || !other.isKnown () || size != other.size || modified != other.modified)
		return false;
	return index == 0 || other.index == 0 || (volume == other.volume && index == other.index);
}

bool AudioStamp::lookAt (const FNPath& file)
{
	*this = {};
	char16 text[FNPath::kMaxPath] = {};
	file.getNativePath (text);
	if (!text[0])
		return false;
	// Looked up in its folder, not opened: an open may wait (a FIFO for a
	// writer, a file another program holds a lease on), and this runs on
	// the GUI thread. The file id is the transfer's to tell.
	WIN32_FIND_DATAW found {};
	HANDLE search = FindFirstFileW (asWCHAR (text), &found);
	if (search == INVALID_HANDLE_VALUE)
		return false;
	FindClose (search);
	if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
		return false;
	size = static_cast<int64> ((static_cast<uint64> (found.nFileSizeHigh) << 32) | found.nFileSizeLow);
	modified = static_cast<int64> (ticksOf (found.ftLastWriteTime));
	return true;
}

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

void UploadRecord::addInHand (const ConstString& request, int32 index, const ConstString& path, const AudioStamp& now)
{
	std::lock_guard<std::mutex> guard (lock);
	Track track;
	track.request.assign (request);
	track.index = index;
	track.path.assign (path);
	track.asRead = now;
	track.state = kInHand;
	tracks[keyOf (request, index)].push_back (track);
}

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
	versions.push_back (track);
}

void UploadRecord::markSent (const ConstString& request, int32 index, const AudioStamp& sent)
{
	std::lock_guard<std::mutex> guard (lock);
	auto found = tracks.find (keyOf (request, index));
	if (found == tracks.end ())
		return;
	// The oldest version in hand is the one the upload thread takes first.
	for (Track& track : found->second)
		if (track.state == kInHand)
		{
			track.state = kSent;
			track.asSent = sent;
			return;
		}
}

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
			if (track.state != kUnusable && (track.state == kSent ? track.asSent : track.asRead).isSameAs (now))
				return true;
	return false;
}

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
		if (entry.index == index && entry.path.compare (path, kCaseSensitive) == 0 && now.isKnown () &&
		    entry.size == now.size && entry.modified == now.modified)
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

bool UploadRecord::hasOtherVersion (const ConstString& request, int32 index, const AudioStamp& now) const
{
	std::lock_guard<std::mutex> guard (lock);
	if (const std::vector<Track>* versions = versionsOf (request, index))
		for (const Track& track : *versions)
			if (track.state != kUnusable && !(track.state == kSent ? track.asSent : track.asRead).isSameAs (now))
				return true;
	return false;
}

bool UploadRecord::mayDelete (const ConstString& request) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
		{
			// A track in hand is the run's to decide (sent, or given up).
			if (track.request != request || track.state == kInHand)
				continue;
			if (track.state == kUnusable)
				return false;
			// Each track that went, as its audio stands now: a version sent
			// before it changed does not count.
			FNPath file (track.path.text16 (), FPath::kFile);
			AudioStamp now;
			now.lookAt (file);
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

void UploadRecord::getUnusablePaths (std::vector<String>& paths, const ConstString& request) const
{
	std::lock_guard<std::mutex> guard (lock);
	for (const auto& [key, versions] : tracks)
		for (const Track& track : versions)
			if (track.state == kUnusable && (request.isEmpty () || track.request == request))
				paths.push_back (track.path);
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
