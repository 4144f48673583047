#include "sentnote.h"

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fwidechar.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <openssl/evp.h>

#include <windows.h>

#include <mutex>
#include <new>

namespace SentNote {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Sent";
// Where a save cut short left the last good note (the safe save's copy).
constexpr const char16* kSafetyCopyName = u"Zelmorith Trackloft Sent_old";
constexpr const char8* kRootName = "ZelmorithTrackloftSent";
constexpr const char8* kRequestList = "request";
constexpr const char8* kDigestKey = "digest";
constexpr const char8* kTrackList = "track";
constexpr const char8* kIndexKey = "index";
constexpr const char8* kPathKey = "path";
constexpr const char8* kSizeKey = "size";
constexpr const char8* kModifiedKey = "modified";
constexpr const char8* kIdKey = "id";
// The service's ids are numbers; a longer one is not kept (it is only told).
constexpr int32 kMaxIdLength = 64;

// The upload thread adds while the GUI thread reads or forgets.
std::mutex noteLock;

struct Request
{
	String digest;
	std::vector<Track> tracks;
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

// What a note file holds, entry by entry; an entry that is not whole is
// left out, and reading stops at the bounds the writer keeps.
void takeRequests (FAttributes& tree, std::vector<Request>& requests)
{
	int32 tracks = 0;
	while (FAttributes* entry = tree.getNextFromSubList (kRequestList))
	{
		TRefHolder<FAttributes> held (entry, false);
		Request request;
		if (!entry->getString (kDigestKey, request.digest) || !isDigestText (request.digest))
			continue;
		bool known = false;
		for (const Request& earlier : requests)
			known = known || isSame (earlier.digest, request.digest);
		if (known)
			continue;
		while (FAttributes* item = entry->getNextFromSubList (kTrackList))
		{
			TRefHolder<FAttributes> heldItem (item, false);
			Track track;
			int64 index = -1;
			if (!item->getInt64 (kIndexKey, index) || index < 0 || index > 0x7FFFFFFF ||
			    !item->getString (kPathKey, track.path) || track.path.isEmpty () ||
			    track.path.length () >= FNPath::kMaxPath || !item->getInt64 (kSizeKey, track.size) ||
			    !item->getInt64 (kModifiedKey, track.modified))
				continue;
			track.index = static_cast<int32> (index);
			if (!item->getString (kIdKey, track.trackId) || track.trackId.length () > kMaxIdLength)
				track.trackId.assign (u"");
			if (tracks < kMaxTracks)
				request.tracks.push_back (track);
			tracks++;
		}
		if (!request.tracks.empty () && static_cast<int32> (requests.size ()) < kMaxRequests)
			requests.push_back (request);
	}
}

// The notes, oldest first; false when there is no file that reads as one.
bool readNote (std::vector<Request>& requests)
{
	if (!nativeFileSystem)
		return false;
	for (const char16* name : {kFileName, kSafetyCopyName})
	{
		FNPath path;
		int64 size = 0;
		int64 modified = 0;
		// A file larger than any note is not parsed at all.
		if (!getAttributeFilePath (name, path) || !lookAtFile (path, size, modified) || size > kMaxFileBytes)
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
			takeRequests (tree, requests);
			return true;
		}
	}
	return false;
}

bool writeNote (const std::vector<Request>& requests)
{
	if (requests.empty ())
	{
		deleteAttributeFile (kFileName);
		return !attributeFileExists (kFileName);
	}
	FAttributes tree;
	for (const Request& request : requests)
	{
		auto* entry = new (std::nothrow) FAttributes;
		if (!entry)
			return false;
		bool made = entry->setString (kDigestKey, request.digest);
		for (const Track& track : request.tracks)
		{
			auto* item = new (std::nothrow) FAttributes;
			made = made && item && item->setInt64 (kIndexKey, track.index) && item->setString (kPathKey, track.path) &&
			       item->setInt64 (kSizeKey, track.size) && item->setInt64 (kModifiedKey, track.modified) &&
			       (track.trackId.isEmpty () || item->setString (kIdKey, track.trackId));
			if (!made || !entry->addToSubList (kTrackList, item))
			{
				if (item)
					item->release ();
				made = false;
				break;
			}
		}
		if (!made || !tree.addToSubList (kRequestList, entry))
		{
			entry->release ();
			return false;
		}
	}
	return saveAttributesToXmlFile (kFileName, kRootName, &tree, false);
}

} // namespace

void find (const ConstString& digest, std::vector<Track>& tracks)
{
	tracks.clear ();
	if (!isDigestText (digest))
		return;
	std::lock_guard<std::mutex> guard (noteLock);
	std::vector<Request> requests;
	if (!readNote (requests))
		return;
	for (Request& request : requests)
		if (isSame (request.digest, digest))
			tracks = request.tracks;
}

bool add (const ConstString& digest, const Track& track)
{
	if (!isDigestText (digest) || track.index < 0 || track.path.isEmpty () || track.path.length () >= FNPath::kMaxPath)
		return false;
	std::lock_guard<std::mutex> guard (noteLock);
	// A note file that does not read is replaced by one that does.
	std::vector<Request> requests;
	readNote (requests);
	Request current;
	current.digest.assign (digest);
	for (auto it = requests.begin (); it != requests.end (); ++it)
		if (isSame (it->digest, digest))
		{
			current = *it;
			requests.erase (it);
			break;
		}
	for (auto it = current.tracks.begin (); it != current.tracks.end (); ++it)
		if (it->index == track.index)
		{
			current.tracks.erase (it);
			break;
		}
	current.tracks.push_back (track);
	if (current.tracks.back ().trackId.length () > kMaxIdLength)
		current.tracks.back ().trackId.assign (u"");
	if (static_cast<int32> (current.tracks.size ()) > kMaxTracks)
		return false;
	requests.push_back (current);
	// The oldest notes make room for the newest.
	size_t total = 0;
	for (const Request& request : requests)
		total += request.tracks.size ();
	while (requests.size () > static_cast<size_t> (kMaxRequests) || total > static_cast<size_t> (kMaxTracks))
	{
		total -= requests.front ().tracks.size ();
		requests.erase (requests.begin ());
	}
	return writeNote (requests);
}

void forget (const ConstString& digest)
{
	if (!isDigestText (digest))
		return;
	std::lock_guard<std::mutex> guard (noteLock);
	std::vector<Request> requests;
	if (!readNote (requests))
		return;
	for (auto it = requests.begin (); it != requests.end (); ++it)
		if (isSame (it->digest, digest))
		{
			requests.erase (it);
			writeNote (requests);
			return;
		}
}

bool lookAtFile (const FNPath& file, int64& size, int64& modified)
{
	char16 text[FNPath::kMaxPath] = {};
	file.getNativePath (text);
	if (!text[0])
		return false;
	// Opened for its attributes only: opening a FIFO for reading waits for a writer.
	HANDLE handle = openFileForReading (text, ReadAccess::attributes);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	LARGE_INTEGER length {};
	FILETIME lastWrite {};
	bool known = GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &length) &&
	             GetFileTime (handle, nullptr, nullptr, &lastWrite);
	CloseHandle (handle);
	if (!known)
		return false;
	size = static_cast<int64> (length.QuadPart);
	modified = static_cast<int64> ((static_cast<uint64> (lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime);
	return true;
}

Digest::Digest ()
{
	EVP_MD_CTX* state = EVP_MD_CTX_new ();
	if (state && EVP_DigestInit_ex (state, EVP_sha256 (), nullptr) != 1)
	{
		EVP_MD_CTX_free (state);
		state = nullptr;
	}
	context = state;
}

Digest::~Digest ()
{
	EVP_MD_CTX_free (static_cast<EVP_MD_CTX*> (context));
}

void Digest::add (const void* bytes, int64 size)
{
	auto* state = static_cast<EVP_MD_CTX*> (context);
	if (!state || size <= 0)
		return;
	if (!bytes || EVP_DigestUpdate (state, bytes, static_cast<size_t> (size)) != 1)
	{
		EVP_MD_CTX_free (state);
		context = nullptr;
	}
}

bool Digest::finish (String& hex)
{
	hex.assign (u"");
	auto* state = static_cast<EVP_MD_CTX*> (context);
	unsigned char value[EVP_MAX_MD_SIZE] = {};
	unsigned int length = 0;
	bool made = state && EVP_DigestFinal_ex (state, value, &length) == 1 && length == 32;
	EVP_MD_CTX_free (state);
	context = nullptr;
	if (!made)
		return false;
	static const char16 digits[] = u"0123456789abcdef";
	char16 text[65] = {};
	for (unsigned int i = 0; i < length; i++)
	{
		text[2 * i] = digits[value[i] >> 4];
		text[2 * i + 1] = digits[value[i] & 15];
	}
	hex.assign (text);
	return true;
}

} // namespace SentNote
