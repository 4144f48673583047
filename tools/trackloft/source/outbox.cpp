#include "outbox.h"

#include "requestclaim.h"
#include "sentnote.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <mutex>
#include <new>

namespace Outbox {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Outbox";
// Where a save cut short left the last good store (the safe save's copy).
constexpr const char16* kSafetyCopyName = u"Zelmorith Trackloft Outbox_old";
constexpr const char8* kRootName = "ZelmorithTrackloftOutbox";
constexpr const char8* kExportList = "export";
constexpr const char8* kFileKey = "file";
constexpr const char8* kIdentityKey = "identity";
constexpr const char8* kDigestKey = "digest";
constexpr const char8* kWaitingKey = "waiting";
constexpr const char8* kGoneKey = "gone";
constexpr const char8* kSentList = "sent";
constexpr const char8* kHandedList = "handed";
constexpr const char8* kIndexKey = "index";
constexpr const char8* kPathKey = "path";
constexpr const char8* kVolumeKey = "volume";
constexpr const char8* kFileIndexKey = "fileindex";
constexpr const char8* kSizeKey = "size";
constexpr const char8* kModifiedKey = "modified";
constexpr const char8* kChangedKey = "changed";
constexpr const char8* kIdKey = "id";
// The service's ids are numbers; a longer one is not kept (it is only told).
constexpr int32 kMaxIdLength = 64;

// The upload thread notes what went while the GUI thread reads or changes.
std::mutex storeLock;

struct Export
{
	String file;
	String identity;
	String digest;
	bool waiting = false;
	bool gone = false;  // its file went: what went of it gives way when full
	std::vector<SentTrack> sent;
	std::vector<SentTrack> handed;  // of a waiting one: its audio as handed over
};

bool isDigestText (const ConstString& text)
{
	if (text.length () != 64)
		return false;
	for (int32 i = 0; i < text.length (); i++)
	{
		char16 c = text.isWideString () ? text.charAt16 (i) : static_cast<char16> (text.charAt8 (i));
		if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
			return false;
	}
	return true;
}

bool isSame (const ConstString& one, const ConstString& other)
{
	return one.compare (other, kCaseSensitive) == 0;
}

// The same request file: by the file its identity names, else by the path.
bool isSameFile (const Export& entry, const ConstString& file, const ConstString& identity)
{
	RequestIdentity one, other;
	if (one.fromText (entry.identity) && other.fromText (identity))
		return one.isSameFile (other);
	return !entry.file.isEmpty () && isSame (entry.file, file);
}

bool readTrack (FAttributes& item, SentTrack& track)
{
	int64 index = -1;
	int64 volume = 0;
	int64 fileIndex = 0;
	if (!item.getInt64 (kIndexKey, index) || index < 0 || index > 0x7FFFFFFF || !item.getString (kPathKey, track.path) ||
	    track.path.isEmpty () || track.path.length () >= FNPath::kMaxPath || !item.getInt64 (kSizeKey, track.size) ||
	    !item.getInt64 (kModifiedKey, track.modified))
		return false;
	track.index = static_cast<int32> (index);
	if (item.getInt64 (kVolumeKey, volume) && volume >= 0 && volume <= 0xFFFFFFFF)
		track.volume = static_cast<uint32> (volume);
	if (item.getInt64 (kFileIndexKey, fileIndex))
		track.fileIndex = static_cast<uint64> (fileIndex);
	item.getInt64 (kChangedKey, track.changed);
	if (!item.getString (kIdKey, track.trackId) || track.trackId.length () > kMaxIdLength)
		track.trackId.assign (u"");
	return true;
}

// What a store holds, entry by entry; an entry that is not whole is left out.
void takeExports (FAttributes& tree, std::vector<Export>& exports)
{
	while (FAttributes* entry = tree.getNextFromSubList (kExportList))
	{
		TRefHolder<FAttributes> held (entry, false);
		Export one;
		int64 waiting = 0;
		int64 gone = 0;
		entry->getString (kFileKey, one.file);
		entry->getString (kIdentityKey, one.identity);
		if (entry->getString (kDigestKey, one.digest) && !isDigestText (one.digest))
			one.digest.assign (u"");
		one.waiting = entry->getInt64 (kWaitingKey, waiting) && waiting != 0 && !one.file.isEmpty ();
		one.gone = !one.waiting && entry->getInt64 (kGoneKey, gone) && gone != 0;
		while (FAttributes* item = entry->getNextFromSubList (kSentList))
		{
			TRefHolder<FAttributes> heldItem (item, false);
			SentTrack track;
			if (!one.digest.isEmpty () && readTrack (*item, track))
				one.sent.push_back (track);
		}
		while (FAttributes* item = entry->getNextFromSubList (kHandedList))
		{
			TRefHolder<FAttributes> heldItem (item, false);
			SentTrack track;
			if (one.waiting && readTrack (*item, track))
				one.handed.push_back (track);
		}
		if (one.waiting || !one.sent.empty ())
			exports.push_back (one);
	}
}

enum StoreState
{
	kStoreMissing,
	kStoreRead,
	kStoreUnreadable
};

// The exports, oldest first.
int32 readStore (std::vector<Export>& exports)
{
	exports.clear ();
	if (!nativeFileSystem)
		return kStoreUnreadable;
	bool present = false;
	for (const char16* name : {kFileName, kSafetyCopyName})
	{
		FNPath path;
		int64 size = 0;
		int64 modified = 0;
		if (!getAttributeFilePath (name, path) || !nativeFileSystem->exists (&path))
			continue;
		present = true;
		// A file larger than any store is not parsed at all.
		if (!SentNote::lookAtFile (path, size, modified) || size > kMaxFileBytes)
			continue;
		FStream* stream = nativeFileSystem->openStream (&path, kOpenRead | kOpenShareRead, nullptr);
		if (!stream)
			continue;
		FAttributes tree;
		bool read = false;
		{
			FAttrXmlContext context (stream, false);
			read = context.read (kRootName, &tree);
		}
		nativeFileSystem->closeStream (stream);
		if (read)
		{
			takeExports (tree, exports);
			return kStoreRead;
		}
	}
	return present ? kStoreUnreadable : kStoreMissing;
}

bool writeTrack (FAttributes& item, const SentTrack& track)
{
	return item.setInt64 (kIndexKey, track.index) && item.setString (kPathKey, track.path) &&
	       item.setInt64 (kSizeKey, track.size) && item.setInt64 (kModifiedKey, track.modified) &&
	       (track.volume == 0 || item.setInt64 (kVolumeKey, track.volume)) &&
	       (track.fileIndex == 0 || item.setInt64 (kFileIndexKey, static_cast<int64> (track.fileIndex))) &&
	       (track.changed == 0 || item.setInt64 (kChangedKey, track.changed)) &&
	       (track.trackId.isEmpty () || item.setString (kIdKey, track.trackId));
}

bool writeStore (const std::vector<Export>& exports)
{
	bool empty = true;
	for (const Export& one : exports)
		empty = empty && !one.waiting && one.sent.empty ();
	if (empty)
	{
		deleteAttributeFile (kFileName);
		return !attributeFileExists (kFileName);
	}
	FAttributes tree;
	for (const Export& one : exports)
	{
		if (!one.waiting && one.sent.empty ())
			continue;
		auto* entry = new (std::nothrow) FAttributes;
		if (!entry)
			return false;
		bool made = (one.file.isEmpty () || entry->setString (kFileKey, one.file)) &&
		            (one.identity.isEmpty () || entry->setString (kIdentityKey, one.identity)) &&
		            (one.digest.isEmpty () || entry->setString (kDigestKey, one.digest)) &&
		            (!one.waiting || entry->setInt64 (kWaitingKey, 1)) && (!one.gone || entry->setInt64 (kGoneKey, 1));
		for (const auto& [list, tracks] : {std::pair {kSentList, &one.sent}, std::pair {kHandedList, &one.handed}})
			for (const SentTrack& track : *tracks)
			{
				if (!made || (tracks == &one.handed && !one.waiting))
					break;
				auto* item = new (std::nothrow) FAttributes;
				made = item && writeTrack (*item, track);
				if (!made || !entry->addToSubList (list, item))
				{
					if (item)
						item->release ();
					made = false;
				}
			}
		if (!made || !tree.addToSubList (kExportList, entry))
		{
			entry->release ();
			return false;
		}
	}
	return saveAttributesToXmlFile (kFileName, kRootName, &tree, false);
}

// The store as it stands, for a change: one that does not read (its
// readers have said so) is replaced.
bool readForChange (std::vector<Export>& exports)
{
	readStore (exports);
	return true;
}

int32 countSent (const std::vector<Export>& exports)
{
	int32 count = 0;
	for (const Export& one : exports)
		count += static_cast<int32> (one.sent.size () + one.handed.size ());
	return count;
}

// Room for one more export and this many more tracks, made only of exports
// whose files went, oldest first; false when that is not enough (nothing is
// dropped then). Pointers into the list do not outlive it.
bool makeRoom (std::vector<Export>& exports, int32 exportsMore, int32 tracksMore)
{
	int32 exportsFree = kMaxExports - static_cast<int32> (exports.size ());
	int32 tracksFree = kMaxSentTracks - countSent (exports);
	size_t dropped = 0;
	for (const Export& one : exports)
	{
		if (exportsFree >= exportsMore && tracksFree >= tracksMore)
			break;
		if (!one.gone)
			continue;
		exportsFree++;
		tracksFree += static_cast<int32> (one.sent.size () + one.handed.size ());
		dropped++;
	}
	if (exportsFree < exportsMore || tracksFree < tracksMore)
		return false;
	for (auto it = exports.begin (); dropped > 0 && it != exports.end ();)
		if (it->gone)
		{
			it = exports.erase (it);
			dropped--;
		}
		else
			++it;
	return true;
}

} // namespace

int32 addWaiting (const ConstString& requestFile, const ConstString& requestIdentity,
                  const std::vector<SentTrack>& handed)
{
	if (requestFile.isEmpty ())
		return kNotWritten;
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (!readForChange (exports))
		return kNotWritten;
	RequestIdentity identity;
	identity.fromText (requestIdentity);
	std::vector<SentTrack> tracks;
	for (const SentTrack& track : handed)
		if (track.index >= 0 && !track.path.isEmpty () && track.path.length () < FNPath::kMaxPath)
			tracks.push_back (track);
	for (SentTrack& track : tracks)
		track.trackId.assign (u"");
	for (Export& one : exports)
		if (one.waiting && isSameFile (one, requestFile, requestIdentity))
		{
			// Handed over again: its tracks are as they are now.
			one.handed.clear ();
			if (!makeRoom (exports, 0, static_cast<int32> (tracks.size ())))
				return kFull;
			for (Export& again : exports)
				if (again.waiting && isSameFile (again, requestFile, requestIdentity))
				{
					again.file.assign (requestFile);
					again.identity.assign (requestIdentity);
					if (!identity.digest.isEmpty ())
						again.digest.assign (identity.digest);
					again.handed = tracks;
					break;
				}
			return writeStore (exports) ? kStored : kNotWritten;
		}
	if (!makeRoom (exports, 1, static_cast<int32> (tracks.size ())))
		return kFull;
	Export added;
	added.file.assign (requestFile);
	added.identity.assign (requestIdentity);
	added.digest.assign (identity.digest);
	added.waiting = true;
	added.handed = tracks;
	exports.push_back (added);
	return writeStore (exports) ? kStored : kNotWritten;
}

bool getWaiting (std::vector<Waiting>& waiting)
{
	waiting.clear ();
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) == kStoreUnreadable)
		return false;
	for (const Export& one : exports)
		if (one.waiting)
			waiting.push_back ({one.file, one.identity});
	return true;
}

void findHanded (const ConstString& digest, const ConstString& requestFile, std::vector<SentTrack>& tracks)
{
	tracks.clear ();
	if (!isDigestText (digest))
		return;
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) != kStoreRead)
		return;
	const Export* found = nullptr;
	for (const Export& one : exports)
		if (one.waiting && isSame (one.digest, digest) &&
		    (!found || !isSame (found->file, requestFile) || isSame (one.file, requestFile)))
			found = &one;
	if (found)
		tracks = found->handed;
}

bool removeWaiting (const ConstString& requestFile, const ConstString& requestIdentity)
{
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) != kStoreRead)
		return false;
	for (Export& one : exports)
		if (one.waiting && isSameFile (one, requestFile, requestIdentity))
		{
			one.waiting = false;
			one.handed.clear ();
			writeStore (exports);
			return true;
		}
	return false;
}

void removeAllWaiting ()
{
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) != kStoreRead)
		return;
	for (Export& one : exports)
	{
		one.waiting = false;
		one.handed.clear ();
	}
	writeStore (exports);
}

bool findSent (const ConstString& digest, std::vector<SentTrack>& tracks)
{
	tracks.clear ();
	if (!isDigestText (digest))
		return true;
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) == kStoreUnreadable)
		return false;
	for (const Export& one : exports)
		if (isSame (one.digest, digest))
			tracks.insert (tracks.end (), one.sent.begin (), one.sent.end ());
	return true;
}

int32 addSent (const ConstString& digest, const ConstString& requestFile, const SentTrack& track)
{
	if (!isDigestText (digest) || track.index < 0 || track.path.isEmpty () || track.path.length () >= FNPath::kMaxPath)
		return kNotWritten;
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (!readForChange (exports))
		return kNotWritten;
	SentTrack noted = track;
	if (noted.trackId.length () > kMaxIdLength)
		noted.trackId.assign (u"");
	auto find = [&] () {
		Export* found = nullptr;
		for (Export& one : exports)
			if (isSame (one.digest, digest) && !one.waiting)
				found = &one;
		return found;
	};
	Export* entry = find ();
	bool again = false;
	if (entry)
		for (auto it = entry->sent.begin (); it != entry->sent.end (); ++it)
			if (it->index == track.index)
			{
				entry->sent.erase (it);
				again = true;
				break;
			}
	// Handed over again, an export whose file went is not through: it gives
	// no room to its own track.
	if (entry)
		entry->gone = false;
	if (!again)
	{
		if (!makeRoom (exports, entry ? 0 : 1, 1))
			return kFull;
		entry = find ();
	}
	if (!entry)
	{
		exports.push_back ({});
		entry = &exports.back ();
		entry->digest.assign (digest);
		entry->file.assign (requestFile);
	}
	entry->sent.push_back (noted);
	return writeStore (exports) ? kStored : kNotWritten;
}

void markGone (const ConstString& digest)
{
	if (!isDigestText (digest))
		return;
	std::lock_guard<std::mutex> guard (storeLock);
	std::vector<Export> exports;
	if (readStore (exports) != kStoreRead)
		return;
	bool found = false;
	for (Export& one : exports)
		if (isSame (one.digest, digest) && !one.waiting && !one.sent.empty () && !one.gone)
		{
			one.gone = true;
			found = true;
		}
	if (found)
		writeStore (exports);
}

int32 addOnItsWay (const ConstString&, const ConstString&, const SentTrack&)
{
	return kStored;
}

void removeOnItsWay (const ConstString&, int32) {}

bool findOnItsWay (const ConstString&, std::vector<SentTrack>& tracks)
{
	tracks.clear ();
	return true;
}

bool setAside (String& keptPath)
{
	keptPath.assign (u"");
	return false;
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

} // namespace Outbox
