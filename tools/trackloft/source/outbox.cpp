#include "outbox.h"

#include "requestclaim.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fwidechar.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

namespace Outbox {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Outbox";
// Where a save of an earlier version cut short left the last good store.
constexpr const char16* kSafetyCopyName = u"Zelmorith Trackloft Outbox_old";
// Beside the store: the lock every process of the user takes for each look
// or change, and the journal of the notes since the last whole save.
constexpr const char16* kLockName = u"Zelmorith Trackloft Outbox.lock";
constexpr const char16* kJournalName = u"Zelmorith Trackloft Outbox.journal";
constexpr const char16* kJournalExtension = u".journal";
constexpr const char8* kRootName = "ZelmorithTrackloftOutbox";
constexpr const char8* kRootEnd = "</ZelmorithTrackloftOutbox>";
constexpr const char8* kJournalKey = "journal";
constexpr const char8* kJournalBytesKey = "journalbytes";
constexpr const char8* kExportList = "export";
constexpr const char8* kFileKey = "file";
constexpr const char8* kIdentityKey = "identity";
constexpr const char8* kDigestKey = "digest";
constexpr const char8* kWaitingKey = "waiting";
constexpr const char8* kGoneKey = "gone";
constexpr const char8* kSentList = "sent";
constexpr const char8* kHandedList = "handed";
constexpr const char8* kOnItsWayList = "onitsway";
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
// The journal is folded into the store once it is larger than the store (or
// this): the whole save it costs is paid for by the notes before it.
constexpr int64 kJournalFoldBytes = 64 * 1024;

// Threads of one process; the lock file holds for the user's processes.
std::mutex storeLock;

struct Export
{
	String file;
	String identity;
	String digest;
	bool waiting = false;
	bool gone = false;  // its file went: what went of it gives way when full
	std::vector<SentTrack> sent;
	std::vector<SentTrack> handed;    // of a waiting one: its audio as handed over
	std::vector<SentTrack> onItsWay;  // went without an answer yet
};

enum StoreState
{
	kStoreMissing,
	kStoreRead,
	kStoreUnreadable
};

// A file as last looked at: another process's save makes a new file, an
// append makes it longer.
struct FileStamp
{
	bool present = false;
	uint32 volume = 0;
	uint64 index = 0;
	int64 size = 0;
	int64 modified = 0;

	bool operator== (const FileStamp&) const = default;
};

// The store as read and the journal applied over it, kept between calls so
// that a note costs no parse while no other process changed the files.
struct Cache
{
	bool valid = false;
	std::u16string storeText;  // the store's path: a store missing is read each time
	int32 state = kStoreMissing;
	bool storeUnreadable = false;
	bool journalUnreadable = false;
	FileStamp store;
	FileStamp journal;
	std::string journalId;    // of the journal the exports hold
	int64 journalRead = 0;    // its bytes applied (up to a line's end)
	bool journalEndsWhole = true;
	std::string storeJournalId;  // what the store's last whole save folded in
	int64 storeJournalBytes = 0;
	std::vector<Export> exports;
};

Cache cache;

bool pathOf (const char16* name, FNPath& path, bool create = false)
{
	path = FNPath (name, FNPath::kApplicationDataFolder, FPath::kFile, nullptr, create);
	String full;
	return path.getFullPath (full) && !full.isEmpty ();
}

bool storePath (FNPath& path)
{
	return getAttributeFilePath (kFileName, path);
}

std::u16string nativeText (const FNPath& path)
{
	char16 text[FNPath::kMaxPath] = {};
	path.getNativePath (text);
	return text;
}

bool stampOf (const FNPath& path, FileStamp& stamp)
{
	stamp = {};
	std::u16string text = nativeText (path);
	if (text.empty ())
		return false;
	HANDLE handle = openFileForReading (text.c_str (), ReadAccess::attributes);
	if (handle == INVALID_HANDLE_VALUE)
		return GetFileAttributesW (asWCHAR (text.c_str ())) == INVALID_FILE_ATTRIBUTES;
	BY_HANDLE_FILE_INFORMATION info {};
	bool known = GetFileInformationByHandle (handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
	CloseHandle (handle);
	if (!known)
		return false;
	stamp.present = true;
	stamp.volume = info.dwVolumeSerialNumber;
	stamp.index = (static_cast<uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
	stamp.size = static_cast<int64> ((static_cast<uint64> (info.nFileSizeHigh) << 32) | info.nFileSizeLow);
	stamp.modified = static_cast<int64> ((static_cast<uint64> (info.ftLastWriteTime.dwHighDateTime) << 32) |
	                                     info.ftLastWriteTime.dwLowDateTime);
	return true;
}

// Up to count bytes of the file from offset on; false when it cannot be read.
bool readBytes (const FNPath& path, int64 offset, int64 count, std::string& bytes)
{
	bytes.clear ();
	std::u16string text = nativeText (path);
	HANDLE handle = text.empty () ? INVALID_HANDLE_VALUE : openFileForReading (text.c_str (), ReadAccess::data);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	LARGE_INTEGER at {};
	at.QuadPart = offset;
	bool read = SetFilePointerEx (handle, at, nullptr, FILE_BEGIN);
	bytes.resize (static_cast<size_t> (count));
	size_t got = 0;
	while (read && got < bytes.size ())
	{
		DWORD chunk = 0;
		DWORD want = static_cast<DWORD> (std::min<size_t> (bytes.size () - got, 1 << 20));
		read = ReadFile (handle, bytes.data () + got, want, &chunk, nullptr);
		if (!read || chunk == 0)
			break;
		got += chunk;
	}
	CloseHandle (handle);
	bytes.resize (got);
	return read;
}

constexpr DWORD kWholeFile = 0xFFFFFFFF;

// The whole-user lock of one look or change: the process's mutex first (the
// lock file's lock may be the process's), then the lock file beside the store.
class StoreLock
{
public:
	StoreLock () : guard (storeLock)
	{
		FNPath path;
		if (!nativeFileSystem || !pathOf (kLockName, path, true))
			return;
		handle = openLockFile (path);
		OVERLAPPED whole {};
		held = handle != INVALID_HANDLE_VALUE && LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK, 0, kWholeFile, kWholeFile, &whole);
	}
	~StoreLock ()
	{
		if (handle == INVALID_HANDLE_VALUE)
			return;
		OVERLAPPED whole {};
		if (held)
			UnlockFileEx (handle, 0, kWholeFile, kWholeFile, &whole);
		CloseHandle (handle);
	}
	StoreLock (const StoreLock&) = delete;
	StoreLock& operator= (const StoreLock&) = delete;

	// A change is made only under the lock; a look goes on without it.
	bool isHeld () const { return held; }

private:
	std::lock_guard<std::mutex> guard;
	HANDLE handle = INVALID_HANDLE_VALUE;
	bool held = false;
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

// What a writer may note of a track, and so what a reader takes: a size of
// -1 is one not known.
bool isTrackInRange (const SentTrack& track)
{
	return track.index >= 0 && !track.path.isEmpty () && track.path.length () < FNPath::kMaxPath && track.size >= -1 &&
	       track.trackId.length () <= kMaxIdLength;
}

bool readTrack (FAttributes& item, SentTrack& track)
{
	int64 index = -1;
	int64 volume = 0;
	int64 fileIndex = 0;
	if (!item.getInt64 (kIndexKey, index) || index < 0 || index > 0x7FFFFFFF || !item.getString (kPathKey, track.path) ||
	    !item.getInt64 (kSizeKey, track.size) || !item.getInt64 (kModifiedKey, track.modified))
		return false;
	track.index = static_cast<int32> (index);
	if (item.getInt64 (kVolumeKey, volume))
	{
		if (volume < 0 || volume > 0xFFFFFFFF)
			return false;
		track.volume = static_cast<uint32> (volume);
	}
	if (item.getInt64 (kFileIndexKey, fileIndex))
		track.fileIndex = static_cast<uint64> (fileIndex);
	item.getInt64 (kChangedKey, track.changed);
	item.getString (kIdKey, track.trackId);
	return isTrackInRange (track);
}

// What a store holds, entry by entry; false when a value is out of range
// (the store is not the writer's then, and is not read).
bool takeExports (FAttributes& tree, std::vector<Export>& exports)
{
	bool whole = true;
	while (FAttributes* entry = tree.getNextFromSubList (kExportList))
	{
		TRefHolder<FAttributes> held (entry, false);
		Export one;
		int64 waiting = 0;
		int64 gone = 0;
		entry->getString (kFileKey, one.file);
		entry->getString (kIdentityKey, one.identity);
		entry->getString (kDigestKey, one.digest);
		bool digestKnown = isDigestText (one.digest);
		if (!digestKnown)
			one.digest.assign (u"");
		if (one.file.length () >= FNPath::kMaxPath)
			whole = false;
		one.waiting = entry->getInt64 (kWaitingKey, waiting) && waiting != 0 && !one.file.isEmpty ();
		one.gone = !one.waiting && entry->getInt64 (kGoneKey, gone) && gone != 0;
		for (const auto& [list, tracks] : {std::pair {kSentList, &one.sent}, std::pair {kHandedList, &one.handed},
		                                   std::pair {kOnItsWayList, &one.onItsWay}})
			while (FAttributes* item = entry->getNextFromSubList (list))
			{
				TRefHolder<FAttributes> heldItem (item, false);
				SentTrack track;
				if (!readTrack (*item, track) || (tracks != &one.handed && !digestKnown))
					whole = false;
				else if (tracks != &one.handed || one.waiting)
					tracks->push_back (track);
			}
		if (one.waiting || !one.sent.empty () || !one.onItsWay.empty ())
			exports.push_back (one);
	}
	return whole;
}

// Whether the file ends with the document's end: the reader takes a document
// cut short for its first part, and a store cut short is not read.
bool endsWhole (const FNPath& path, int64 size)
{
	std::string tail;
	int64 length = std::min<int64> (size, 256);
	if (!readBytes (path, size - length, length, tail))
		return false;
	size_t end = tail.find_last_not_of (" \t\r\n");
	size_t mark = std::char_traits<char>::length (kRootEnd);
	return end != std::string::npos && end + 1 >= mark && tail.compare (end + 1 - mark, mark, kRootEnd) == 0;
}

// The store's file: the main one, else (missing) the safety copy a save of
// an earlier version left. A main file that is there but does not read is
// named: the copy beside it is never taken for it.
int32 readStoreFile (std::vector<Export>& exports, std::string& journalId, int64& journalBytes)
{
	exports.clear ();
	journalId.clear ();
	journalBytes = 0;
	if (!nativeFileSystem)
		return kStoreUnreadable;
	for (const char16* name : {kFileName, kSafetyCopyName})
	{
		FNPath path;
		FileStamp stamp;
		if (!getAttributeFilePath (name, path))
			return kStoreUnreadable;
		if (!nativeFileSystem->exists (&path))
			continue;
		// A file larger than any store is not parsed at all.
		if (!stampOf (path, stamp) || !stamp.present || stamp.size > kMaxFileBytes || !endsWhole (path, stamp.size))
			return kStoreUnreadable;
		FStream* stream = nativeFileSystem->openStream (&path, kOpenRead | kOpenShareRead, nullptr);
		if (!stream)
			return kStoreUnreadable;
		FAttributes tree;
		bool read = false;
		{
			FAttrXmlContext context (stream, false);
			read = context.read (kRootName, &tree);
		}
		nativeFileSystem->closeStream (stream);
		String id;
		if (tree.getString (kJournalKey, id))
		{
			id.makeNarrow (65001);
			journalId = id.text8 () ? id.text8 () : "";
			tree.getInt64 (kJournalBytesKey, journalBytes);
		}
		if (!read || !takeExports (tree, exports))
		{
			exports.clear ();
			return kStoreUnreadable;
		}
		return kStoreRead;
	}
	return kStoreMissing;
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

bool isEmpty (const Export& one)
{
	return !one.waiting && one.sent.empty () && one.onItsWay.empty ();
}

// The whole store, with the journal it holds up to journalBytes.
bool writeStoreFile (const std::vector<Export>& exports, const std::string& journalId, int64 journalBytes)
{
	bool empty = true;
	for (const Export& one : exports)
		empty = empty && isEmpty (one);
	if (empty)
	{
		deleteAttributeFile (kFileName);
		return !attributeFileExists (kFileName);
	}
	FAttributes tree;
	if (!journalId.empty () &&
	    (!tree.setString (kJournalKey, String (journalId.c_str ())) || !tree.setInt64 (kJournalBytesKey, journalBytes)))
		return false;
	for (const Export& one : exports)
	{
		if (isEmpty (one))
			continue;
		auto* entry = new (std::nothrow) FAttributes;
		if (!entry)
			return false;
		bool made = (one.file.isEmpty () || entry->setString (kFileKey, one.file)) &&
		            (one.identity.isEmpty () || entry->setString (kIdentityKey, one.identity)) &&
		            (one.digest.isEmpty () || entry->setString (kDigestKey, one.digest)) &&
		            (!one.waiting || entry->setInt64 (kWaitingKey, 1)) && (!one.gone || entry->setInt64 (kGoneKey, 1));
		for (const auto& [list, tracks] : {std::pair {kSentList, &one.sent}, std::pair {kHandedList, &one.handed},
		                                   std::pair {kOnItsWayList, &one.onItsWay}})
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
	// Under the lock no other save of the store runs: what an earlier one
	// left behind (a save killed half way) goes.
	FNPath path;
	if (storePath (path))
		removeSaveTemporaries (path);
	return saveAttributesToXmlFile (kFileName, kRootName, &tree, false);
}

int32 countSent (const std::vector<Export>& exports)
{
	int32 count = 0;
	for (const Export& one : exports)
		count += static_cast<int32> (one.sent.size () + one.handed.size () + one.onItsWay.size ());
	return count;
}

enum Room
{
	kRoom,
	kRoomByDropping,  // only once exports whose files went give way
	kNoRoom
};

// Room for this many more exports and tracks, made (with drop) only of
// exports whose files went, oldest first; nothing is dropped when that is not
// enough. Pointers into the list do not outlive a drop.
int32 makeRoom (std::vector<Export>& exports, int32 exportsMore, int32 tracksMore, bool drop)
{
	int32 exportsFree = kMaxExports - static_cast<int32> (exports.size ());
	int32 tracksFree = kMaxSentTracks - countSent (exports);
	if (exportsFree >= exportsMore && tracksFree >= tracksMore)
		return kRoom;
	size_t dropped = 0;
	for (const Export& one : exports)
	{
		if (exportsFree >= exportsMore && tracksFree >= tracksMore)
			break;
		if (!one.gone)
			continue;
		exportsFree++;
		tracksFree += static_cast<int32> (one.sent.size () + one.handed.size () + one.onItsWay.size ());
		dropped++;
	}
	if (exportsFree < exportsMore || tracksFree < tracksMore)
		return kNoRoom;
	if (!drop)
		return kRoomByDropping;
	for (auto it = exports.begin (); dropped > 0 && it != exports.end ();)
		if (it->gone)
		{
			it = exports.erase (it);
			dropped--;
		}
		else
			++it;
	return kRoom;
}

// What the store would not hold goes from the exports in memory too, so
// that they are what the store read back gives.
void dropEmpty (std::vector<Export>& exports)
{
	std::erase_if (exports, [] (const Export& one) { return isEmpty (one); });
}

// ---- Notes: one kind of change, applied to the exports in memory, kept in
// the journal and read back from it in the same order.

enum NoteKind : char8
{
	kNoteSent = 'S',
	kNoteOnItsWay = 'W',
	kNoteArrived = 'R'  // on its way no more
};

struct Note
{
	char8 kind = kNoteSent;
	String digest;
	String requestFile;
	SentTrack track;
};

enum Applied
{
	kApplied,
	kNoPlace
};

bool eraseIndex (std::vector<SentTrack>& tracks, int32 index)
{
	for (auto it = tracks.begin (); it != tracks.end (); ++it)
		if (it->index == index)
		{
			tracks.erase (it);
			return true;
		}
	return false;
}

bool hasIndex (const std::vector<SentTrack>& tracks, int32 index)
{
	for (const SentTrack& track : tracks)
		if (track.index == index)
			return true;
	return false;
}

Export* findSentExport (std::vector<Export>& exports, const ConstString& digest)
{
	Export* found = nullptr;
	for (Export& one : exports)
		if (isSame (one.digest, digest) && !one.waiting)
			found = &one;
	return found;
}

// With bounds, exports whose files went give way as far as the note needs,
// and a note with no room is not made (kNoPlace); without them it is made
// as it is. The same notes in the same order over the same store make the
// same exports: a note read back from the journal is applied as it was made.
int32 applyNote (std::vector<Export>& exports, const Note& note, bool bounds)
{
	Export* entry = findSentExport (exports, note.digest);
	if (note.kind == kNoteArrived)
	{
		if (entry)
			eraseIndex (entry->onItsWay, note.track.index);
		dropEmpty (exports);
		return kApplied;
	}
	bool sent = note.kind == kNoteSent;
	// A track noted again takes no more room; one that went takes the place of
	// its note on its way.
	bool again = entry && (hasIndex (entry->onItsWay, note.track.index) ||
	                       (sent && hasIndex (entry->sent, note.track.index)));
	// Handed over again, an export whose file went is not through: it gives
	// no room to its own track.
	bool wasGone = entry && entry->gone;
	if (entry)
		entry->gone = false;
	if (!again && bounds)
	{
		if (makeRoom (exports, entry ? 0 : 1, 1, true) != kRoom)
		{
			if (entry)
				entry->gone = wasGone;
			return kNoPlace;
		}
		entry = findSentExport (exports, note.digest);
	}
	if (!entry)
	{
		exports.push_back ({});
		entry = &exports.back ();
		entry->digest.assign (note.digest);
		entry->file.assign (note.requestFile);
	}
	eraseIndex (entry->onItsWay, note.track.index);
	if (sent)
	{
		eraseIndex (entry->sent, note.track.index);
		entry->sent.push_back (note.track);
	}
	else
	{
		entry->onItsWay.push_back (note.track);
		entry->onItsWay.back ().trackId.assign (u"");
	}
	return kApplied;
}

// The journal's lines: "J" and its id first, then one note a line, each
// field after a tab, each line ending in the checksum of what comes before
// it. A line cut short (a kill in its append) fails its checksum, and only
// that note is lost; a whole line that makes no note is a journal that is
// not the writer's.

uint32 checksumOf (const char8* text, size_t length)
{
	uint32 sum = 2166136261u;
	for (size_t i = 0; i < length; i++)
		sum = (sum ^ static_cast<uint8> (text[i])) * 16777619u;
	return sum;
}

void appendNumber (std::string& line, int64 value)
{
	line += '\t';
	line += std::to_string (value);
}

// Printable ASCII as it is, every other UTF-16 unit (and '%') as "%xxxx".
void appendText (std::string& line, const ConstString& text)
{
	String wide (text);
	wide.makeWide ();
	line += '\t';
	for (int32 i = 0; i < wide.length (); i++)
	{
		char16 c = wide.charAt16 (i);
		if (c > 0x20 && c < 0x7F && c != u'%')
			line += static_cast<char8> (c);
		else
		{
			char8 code[8];
			snprintf (code, sizeof code, "%%%04x", static_cast<unsigned> (c));
			line += code;
		}
	}
}

void endLine (std::string& line, size_t start)
{
	char8 sum[16];
	snprintf (sum, sizeof sum, "\t%08x\n", checksumOf (line.data () + start, line.size () - start));
	line += sum;
}

std::string lineOf (const Note& note)
{
	std::string line (1, note.kind);
	appendText (line, note.digest);
	appendNumber (line, note.track.index);
	if (note.kind != kNoteArrived)
	{
		appendText (line, note.track.path);
		appendNumber (line, note.track.volume);
		appendNumber (line, static_cast<int64> (note.track.fileIndex));
		appendNumber (line, note.track.size);
		appendNumber (line, note.track.modified);
		appendNumber (line, note.track.changed);
		appendText (line, note.requestFile);
		appendText (line, note.track.trackId);
	}
	endLine (line, 0);
	return line;
}

std::vector<std::string> fieldsOf (const std::string& line)
{
	std::vector<std::string> fields;
	size_t start = 0;
	for (size_t tab; (tab = line.find ('\t', start)) != std::string::npos; start = tab + 1)
		fields.push_back (line.substr (start, tab - start));
	fields.push_back (line.substr (start));
	return fields;
}

bool numberOf (const std::string& field, int64& value)
{
	if (field.empty () || field.size () > 20)
		return false;
	char* end = nullptr;
	errno = 0;
	long long read = strtoll (field.c_str (), &end, 10);
	value = static_cast<int64> (read);
	return errno == 0 && end == field.c_str () + field.size ();
}

bool textOf (const std::string& field, String& text)
{
	std::u16string wide;
	for (size_t i = 0; i < field.size (); i++)
	{
		if (field[i] != '%')
		{
			wide += static_cast<char16> (static_cast<uint8> (field[i]));
			continue;
		}
		if (i + 4 >= field.size ())
			return false;
		unsigned code = 0;
		for (size_t k = 1; k <= 4; k++)
		{
			char8 c = field[i + k];
			int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
			if (digit < 0)
				return false;
			code = code * 16 + static_cast<unsigned> (digit);
		}
		wide += static_cast<char16> (code);
		i += 4;
	}
	text.assign (wide.c_str ());
	return true;
}

// A whole line (checksum and all): false when it is no note of the writer's.
bool noteOf (const std::string& line, Note& note)
{
	std::vector<std::string> fields = fieldsOf (line);
	if (fields[0].size () != 1)
		return false;
	note.kind = fields[0][0];
	size_t count = note.kind == kNoteArrived ? 3 : note.kind == kNoteSent || note.kind == kNoteOnItsWay ? 11 : 0;
	int64 index = -1, volume = 0, fileIndex = 0;
	if (count == 0 || fields.size () != count || !textOf (fields[1], note.digest) || !isDigestText (note.digest) ||
	    !numberOf (fields[2], index) || index < 0 || index > 0x7FFFFFFF)
		return false;
	note.track = {};
	note.track.index = static_cast<int32> (index);
	if (note.kind == kNoteArrived)
		return true;
	if (!textOf (fields[3], note.track.path) || !numberOf (fields[4], volume) || volume < 0 || volume > 0xFFFFFFFF ||
	    !numberOf (fields[5], fileIndex) || !numberOf (fields[6], note.track.size) ||
	    !numberOf (fields[7], note.track.modified) || !numberOf (fields[8], note.track.changed) ||
	    !textOf (fields[9], note.requestFile) || note.requestFile.length () >= FNPath::kMaxPath ||
	    !textOf (fields[10], note.track.trackId))
		return false;
	note.track.volume = static_cast<uint32> (volume);
	note.track.fileIndex = static_cast<uint64> (fileIndex);
	return isTrackInRange (note.track);
}

// Whether the line (without its end) carries its own checksum.
bool isWholeLine (const std::string& line)
{
	size_t tab = line.rfind ('\t');
	if (tab == std::string::npos || line.size () - tab != 9)
		return false;
	char8 sum[16];
	snprintf (sum, sizeof sum, "%08x", checksumOf (line.data (), tab));
	return line.compare (tab + 1, 8, sum) == 0;
}

// Applies the journal's lines from cache.journalRead on; false when a whole
// line makes no note.
bool readJournal (const FNPath& path)
{
	std::string bytes;
	if (!readBytes (path, cache.journalRead, cache.journal.size - cache.journalRead, bytes))
		return false;
	size_t start = 0;
	for (size_t end; (end = bytes.find ('\n', start)) != std::string::npos; start = end + 1)
	{
		std::string line = bytes.substr (start, end - start);
		int64 at = cache.journalRead + static_cast<int64> (start);
		int64 lineEnd = cache.journalRead + static_cast<int64> (end) + 1;
		if (!isWholeLine (line))
			continue;
		line.resize (line.rfind ('\t'));
		if (at == 0)
		{
			if (line.size () < 3 || line.compare (0, 2, "J\t") != 0)
				return false;
			cache.journalId = line.substr (2);
			continue;
		}
		// What the store's last whole save took in is not taken twice.
		if (!cache.journalId.empty () && cache.journalId == cache.storeJournalId &&
		    lineEnd <= cache.storeJournalBytes)
			continue;
		Note note;
		if (!noteOf (line, note))
			return false;
		// Over a store it was not made over (a safety copy, a fresh store),
		// what went is kept all the same.
		if (applyNote (cache.exports, note, true) == kNoPlace)
			applyNote (cache.exports, note, false);
	}
	cache.journalRead += static_cast<int64> (start);
	cache.journalEndsWhole = start == bytes.size ();
	return true;
}

// Reads the journal's first line again: one made anew under the same name
// (after a whole save by another process) has another id.
bool isSameJournal (const FNPath& path)
{
	if (cache.journalRead == 0)
		return true;
	std::string head;
	if (!readBytes (path, 0, 64, head))
		return false;
	std::string first = "J\t" + cache.journalId + "\t";
	return !cache.journalId.empty () && head.compare (0, first.size (), first) == 0;
}

// The store and its journal as they stand, in the cache: read again only
// where another process (or a failed change) made them differ from it.
int32 load ()
{
	FNPath store, journal;
	FileStamp storeNow, journalNow;
	if (!nativeFileSystem || !storePath (store) || !pathOf (kJournalName, journal))
	{
		cache.valid = false;
		return kStoreUnreadable;
	}
	bool storeKnown = stampOf (store, storeNow);
	bool journalKnown = stampOf (journal, journalNow);
	if (!storeKnown || !journalKnown)
	{
		cache.valid = false;
		cache.storeUnreadable = !storeKnown;
		cache.journalUnreadable = !journalKnown;
		return kStoreUnreadable;
	}
	std::u16string storeText = nativeText (store);
	bool same = cache.valid && storeNow.present && storeNow == cache.store && storeText == cache.storeText;
	if (same)
	{
		if (journalNow == cache.journal)
			return cache.state;
		// Appended to since (by this process or another), or made where none
		// was: read from where the cache stands.
		bool goesOn = journalNow.present && cache.journal.present && journalNow.volume == cache.journal.volume &&
		              journalNow.index == cache.journal.index && journalNow.size >= cache.journalRead &&
		              isSameJournal (journal);
		bool made = journalNow.present && !cache.journal.present && cache.journalRead == 0;
		same = goesOn || made;
	}
	if (!same)
	{
		cache = {};
		cache.storeText = storeText;
		cache.state = readStoreFile (cache.exports, cache.storeJournalId, cache.storeJournalBytes);
		cache.storeUnreadable = cache.state == kStoreUnreadable;
		cache.store = storeNow;
	}
	cache.journal = journalNow;
	if (!cache.storeUnreadable && journalNow.present)
	{
		if (journalNow.size > kMaxFileBytes || !readJournal (journal))
			cache.journalUnreadable = true;
		else if (cache.state == kStoreMissing && !cache.exports.empty ())
			cache.state = kStoreRead;
	}
	if (cache.journalUnreadable)
	{
		cache.state = kStoreUnreadable;
		cache.exports.clear ();
	}
	cache.valid = cache.state != kStoreUnreadable;
	return cache.state;
}

// The exports in the cache as one whole store, the journal folded in.
bool saveWhole ()
{
	dropEmpty (cache.exports);
	FNPath store, journal;
	bool saved = storePath (store) && pathOf (kJournalName, journal) &&
	             writeStoreFile (cache.exports, cache.journalId, cache.journalRead);
	if (saved && cache.journal.present)
		nativeFileSystem->deleteFile (&journal);
	cache.valid = false;
	if (!saved)
		return false;
	// The next look takes what was just written as it stands.
	FileStamp storeNow, journalNow;
	if (stampOf (store, storeNow) && stampOf (journal, journalNow) && !journalNow.present)
	{
		cache.valid = true;
		cache.state = storeNow.present ? kStoreRead : kStoreMissing;
		cache.store = storeNow;
		cache.journal = {};
		cache.storeJournalId = cache.journalId;
		cache.storeJournalBytes = cache.journalRead;
		cache.journalId.clear ();
		cache.journalRead = 0;
		cache.journalEndsWhole = true;
	}
	return true;
}

std::string newJournalId ()
{
	LARGE_INTEGER now {};
	QueryPerformanceCounter (&now);
	SYSTEMTIME time {};
	GetLocalTime (&time);
	static uint32 made = 0;
	char8 text[96];
	snprintf (text, sizeof text, "%x-%x-%04u%02u%02u%02u%02u%02u-%llx", static_cast<unsigned> (GetCurrentProcessId ()),
	          ++made, time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
	          static_cast<unsigned long long> (now.QuadPart));
	return text;
}

// Makes the note under the lock, with the cache loaded: appended to the
// journal, folded into a whole save once the journal has grown past the store.
int32 makeNote (const Note& note)
{
	if (applyNote (cache.exports, note, true) == kNoPlace)
		return kFull;
	// The first note of a store that is missing makes it: a journal stands
	// only beside a store.
	if (!cache.store.present)
		return saveWhole () ? kStored : kNotWritten;
	FNPath journal;
	if (!pathOf (kJournalName, journal))
	{
		cache.valid = false;
		return kNotWritten;
	}
	std::string bytes;
	if (!cache.journal.present || cache.journal.size == 0)
	{
		// A new journal: its id first, in the same append as its first note.
		cache.journalId = newJournalId ();
		cache.journalRead = 0;
		bytes = "J\t" + cache.journalId;
		endLine (bytes, 0);
	}
	else if (!cache.journalEndsWhole)
		bytes = "\n";  // after a line a kill cut short
	std::string line = lineOf (note);
	bytes += line;
	if (!appendToFile (journal, bytes.data (), static_cast<int32> (bytes.size ())))
	{
		cache.valid = false;
		return kNotWritten;
	}
	FileStamp journalNow;
	if (!stampOf (journal, journalNow) || journalNow.size != cache.journal.size + static_cast<int64> (bytes.size ()) ||
	    (cache.journal.present && journalNow.index != cache.journal.index))
		cache.valid = false;
	else
	{
		cache.journal = journalNow;
		cache.journalRead = journalNow.size;
		cache.journalEndsWhole = true;
		if (cache.state == kStoreMissing)
			cache.state = kStoreRead;
	}
	if (cache.valid && journalNow.size > std::max<int64> (kJournalFoldBytes, cache.store.size))
		saveWhole ();  // the note stands in the journal whether this saves or not
	return kStored;
}

// For a change: the store as it stands, under the lock; kStored when it
// reads (or is missing), else the Result that says why not.
int32 loadForChange (const StoreLock& lock)
{
	if (!lock.isHeld ())
		return kNotWritten;
	return load () == kStoreUnreadable ? kUnreadable : kStored;
}

// "Zelmorith Trackloft Outbox (unreadable 2026-12-18 104512)" and, when that
// is taken, " 2" and on after it.
String asideName (int32 number, const char16* extension)
{
	SYSTEMTIME now {};
	GetLocalTime (&now);
	char8 text[96];
	snprintf (text, sizeof text, " (unreadable %04u-%02u-%02u %02u%02u%02u%s", now.wYear, now.wMonth, now.wDay,
	          now.wHour, now.wMinute, now.wSecond, number > 1 ? (" " + std::to_string (number)).c_str () : "");
	String name (kFileName);
	name.append (String (text));
	name.append (u")");
	name.append (extension);
	return name;
}

// Moves the file aside under a free name beside it; keptPath its new path.
bool moveAside (FNPath& path, const char16* extension, String& keptPath)
{
	for (int32 number = 1; number <= 100; number++)
	{
		String name = asideName (number, extension);
		FNPath kept (path);
		kept.setName (name.text16 ());
		if (nativeFileSystem->exists (&kept))
			continue;
		// The rename never replaces a file: one that appeared meanwhile is
		// left alone and the next name tried.
		if (nativeFileSystem->rename (&path, name.text16 ()))
			return kept.getFullPath (keptPath);
		if (nativeFileSystem->exists (&path) && !nativeFileSystem->exists (&kept))
			return false;
	}
	return false;
}

} // namespace

int32 addWaiting (const ConstString& requestFile, const ConstString& requestIdentity,
                  const std::vector<SentTrack>& handed)
{
	if (requestFile.isEmpty ())
		return kNotWritten;
	StoreLock lock;
	if (int32 loaded = loadForChange (lock); loaded != kStored)
		return loaded;
	std::vector<Export>& exports = cache.exports;
	RequestIdentity identity;
	identity.fromText (requestIdentity);
	std::vector<SentTrack> tracks;
	for (const SentTrack& track : handed)
		if (track.index >= 0 && !track.path.isEmpty () && track.path.length () < FNPath::kMaxPath && track.size >= -1)
			tracks.push_back (track);
	for (SentTrack& track : tracks)
		track.trackId.assign (u"");
	for (Export& one : exports)
		if (one.waiting && isSameFile (one, requestFile, requestIdentity))
		{
			// Handed over again: its tracks are as they are now.
			std::vector<SentTrack> before = one.handed;
			one.handed.clear ();
			if (makeRoom (exports, 0, static_cast<int32> (tracks.size ()), false) == kNoRoom)
			{
				one.handed = before;
				return kFull;
			}
			makeRoom (exports, 0, static_cast<int32> (tracks.size ()), true);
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
			return saveWhole () ? kStored : kNotWritten;
		}
	if (makeRoom (exports, 1, static_cast<int32> (tracks.size ()), true) != kRoom)
		return kFull;
	Export added;
	added.file.assign (requestFile);
	added.identity.assign (requestIdentity);
	added.digest.assign (identity.digest);
	added.waiting = true;
	added.handed = tracks;
	exports.push_back (added);
	return saveWhole () ? kStored : kNotWritten;
}

bool getWaiting (std::vector<Waiting>& waiting)
{
	waiting.clear ();
	StoreLock lock;
	if (load () == kStoreUnreadable)
		return false;
	for (const Export& one : cache.exports)
		if (one.waiting)
			waiting.push_back ({one.file, one.identity});
	return true;
}

void findHanded (const ConstString& digest, const ConstString& requestFile, std::vector<SentTrack>& tracks)
{
	tracks.clear ();
	if (!isDigestText (digest))
		return;
	StoreLock lock;
	if (load () != kStoreRead)
		return;
	const Export* found = nullptr;
	for (const Export& one : cache.exports)
		if (one.waiting && isSame (one.digest, digest) &&
		    (!found || !isSame (found->file, requestFile) || isSame (one.file, requestFile)))
			found = &one;
	if (found)
		tracks = found->handed;
}

bool removeWaiting (const ConstString& requestFile, const ConstString& requestIdentity)
{
	StoreLock lock;
	if (!lock.isHeld () || load () != kStoreRead)
		return false;
	for (Export& one : cache.exports)
		if (one.waiting && isSameFile (one, requestFile, requestIdentity))
		{
			one.waiting = false;
			one.handed.clear ();
			saveWhole ();
			return true;
		}
	return false;
}

void removeAllWaiting ()
{
	StoreLock lock;
	if (!lock.isHeld () || load () != kStoreRead)
		return;
	bool found = false;
	for (Export& one : cache.exports)
	{
		found = found || one.waiting;
		one.waiting = false;
		one.handed.clear ();
	}
	if (found)
		saveWhole ();
}

namespace {

// The tracks of one list of every export of the digest; false when the store
// does not read.
bool findTracks (const ConstString& digest, std::vector<SentTrack> Export::*list, std::vector<SentTrack>& tracks)
{
	tracks.clear ();
	if (!isDigestText (digest))
		return true;
	StoreLock lock;
	if (load () == kStoreUnreadable)
		return false;
	for (const Export& one : cache.exports)
		if (isSame (one.digest, digest))
			tracks.insert (tracks.end (), (one.*list).begin (), (one.*list).end ());
	return true;
}

} // namespace

bool findSent (const ConstString& digest, std::vector<SentTrack>& tracks)
{
	return findTracks (digest, &Export::sent, tracks);
}

int32 addSent (const ConstString& digest, const ConstString& requestFile, const SentTrack& track)
{
	if (!isDigestText (digest) || track.index < 0 || track.path.isEmpty () ||
	    track.path.length () >= FNPath::kMaxPath || track.size < -1 || requestFile.length () >= FNPath::kMaxPath)
		return kNotWritten;
	StoreLock lock;
	if (int32 loaded = loadForChange (lock); loaded != kStored)
		return loaded;
	Note note {kNoteSent, digest, requestFile, track};
	if (note.track.trackId.length () > kMaxIdLength)
		note.track.trackId.assign (u"");
	return makeNote (note);
}

void markGone (const ConstString& digest)
{
	if (!isDigestText (digest))
		return;
	StoreLock lock;
	if (!lock.isHeld () || load () != kStoreRead)
		return;
	bool found = false;
	for (Export& one : cache.exports)
		if (isSame (one.digest, digest) && !one.waiting && !one.sent.empty () && !one.gone)
		{
			one.gone = true;
			found = true;
		}
	if (found)
		saveWhole ();
}

int32 addOnItsWay (const ConstString& digest, const ConstString& requestFile, const SentTrack& track)
{
	if (!isDigestText (digest) || track.index < 0 || track.path.isEmpty () ||
	    track.path.length () >= FNPath::kMaxPath || track.size < -1 || requestFile.length () >= FNPath::kMaxPath)
		return kNotWritten;
	StoreLock lock;
	if (int32 loaded = loadForChange (lock); loaded != kStored)
		return loaded;
	Note note {kNoteOnItsWay, digest, requestFile, track};
	note.track.trackId.assign (u"");
	return makeNote (note);
}

void removeOnItsWay (const ConstString& digest, int32 index)
{
	if (!isDigestText (digest) || index < 0)
		return;
	StoreLock lock;
	if (loadForChange (lock) != kStored)
		return;
	Export* entry = findSentExport (cache.exports, digest);
	if (!entry || !hasIndex (entry->onItsWay, index))
		return;
	Note note;
	note.kind = kNoteArrived;
	note.digest.assign (digest);
	note.track.index = index;
	makeNote (note);
}

bool findOnItsWay (const ConstString& digest, std::vector<SentTrack>& tracks)
{
	return findTracks (digest, &Export::onItsWay, tracks);
}

bool setAside (String& keptPath)
{
	keptPath.assign (u"");
	StoreLock lock;
	FNPath store, journal;
	if (!lock.isHeld () || !storePath (store) || !pathOf (kJournalName, journal))
		return false;
	// The notes of the journal went up whatever became of the store: they stay
	// for the fresh one, unless the journal is what does not read.
	for (int32 step = 0; step < 2 && load () == kStoreUnreadable; step++)
	{
		String kept;
		bool moved = false;
		if (cache.storeUnreadable && nativeFileSystem->exists (&store))
			moved = moveAside (store, u".xml", kept);
		else if (cache.journalUnreadable && nativeFileSystem->exists (&journal))
			moved = moveAside (journal, kJournalExtension, kept);
		cache.valid = false;
		if (!moved)
			break;
		if (keptPath.isEmpty ())
			keptPath = kept;
	}
	return !keptPath.isEmpty ();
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
