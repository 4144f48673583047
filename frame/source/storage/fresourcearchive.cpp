/*
 * Reads and writes a single-file archive: a header line, the entries' data, a directory of records
 * and, at the end, a trailer that locates the directory. Opening works back from the trailer to
 * the directory and builds a tree of entries from it. Writing runs forward: entry data first,
 * because this is what settles the offsets and sizes, then finish adds directory and trailer. New
 * archives are written beside the file they are to replace and take its place once complete. The
 * compression engine is shared state: it also decides the version written, 3 with an engine and 1
 * without.
 */
#include "storage/fresourcearchive.h"

#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"
#include "base/fcompressionstream.h"
#include "base/ffilestream.h"
#include "base/fmemorystream.h"
#include "base/fonetime.h"
#include "base/fstring.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/utranslator.h"
#include "storage/fattrfile.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fvfilesystem.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
FTranslatedString compressionNotSupported ("Resource File Error: Compression not supported!");
FTranslatedString addingFileText ("Adding File: %s...");
} // namespace

MetaClass FResourceEntry::metaClass ("FResourceEntry", nullptr, nullptr, &FFileArchiveNode::metaClass);
MetaClass FResourceArchive::metaClass ("FResourceArchive", nullptr, nullptr, &FFileArchive::metaClass);

namespace {

// 25 bytes: 23 characters of text, then CR and LF. The first entry's data follows directly.
const char8 kHeader[] = "Zelmorith Resource File\r\n";
// The index plus one is the format version, so the order matters: "ZRF2" at index 1 means version
// 2.
const char8* const kBuiltInTags[3] = {"ZRFF", "ZRF2", "ZRF3"};
constexpr int64 kBlockSize = 65536;

// An additional four-byte tag that stands for a format version. The enabled state matters for
// writing only; a disabled tag is still recognised when an archive is read.
struct TrailerTagRecord
{
	char8 tag[4];
	int32 version;
	bool enabled;
};

// Built on first use, so that tags can be registered from static initialisers that run before
// those of this source.
std::vector<TrailerTagRecord>& trailerTags ()
{
	static std::vector<TrailerTagRecord> tags;
	return tags;
}

// A short read counts as a failure, so callers never work on a partly filled buffer.
bool readExact (FStreamer& stream, void* buffer, int64 size)
{
	return stream.readRaw (buffer, size) == size;
}

// Assembled byte by byte, which makes the result independent of the host's and the stream's byte
// order: 10 00 00 00 gives 16. On failure the value stays unchanged.
bool readLE32 (FStreamer& stream, int32& value)
{
	uint8 b[4];
	if (!readExact (stream, b, 4))
		return false;
	value = int32 (uint32 (b[0]) | uint32 (b[1]) << 8 | uint32 (b[2]) << 16 | uint32 (b[3]) << 24);
	return true;
}

bool readLE64 (FStreamer& stream, int64& value)
{
	uint8 b[8];
	if (!readExact (stream, b, 8))
		return false;
	uint64 v = 0;
	for (int i = 7; i >= 0; i--)
		v = (v << 8) | b[i];
	value = int64 (v);
	return true;
}

// The cast to unsigned shifts the plain bit pattern, so negative values survive the round trip: -1
// is written as FF FF FF FF.
bool writeLE32 (FStreamer& stream, int32 value)
{
	uint8 b[4];
	for (int i = 0; i < 4; i++)
		b[i] = uint8 (uint32 (value) >> (8 * i));
	return stream.writeRaw (b, 4) == 4;
}

bool writeLE64 (FStreamer& stream, int64 value)
{
	uint8 b[8];
	for (int i = 0; i < 8; i++)
		b[i] = uint8 (uint64 (value) >> (8 * i));
	return stream.writeRaw (b, 8) == 8;
}

// Offsets and sizes of versions 1 and 2 are signed 32-bit values.
bool fits32 (int64 value)
{
	return value >= INT32_MIN && value <= INT32_MAX;
}

// Appends one code point as one to four bytes. U+00E9 is below 0x800 and becomes C3 A9; U+20AC is
// below 0x10000 and becomes E2 82 AC.
void appendUtf8 (std::string& out, uint32 c)
{
	if (c < 0x80)
		out += char (c);
	else if (c < 0x800)
	{
		out += char (0xC0 | (c >> 6));
		out += char (0x80 | (c & 0x3F));
	}
	else if (c < 0x10000)
	{
		out += char (0xE0 | (c >> 12));
		out += char (0x80 | ((c >> 6) & 0x3F));
		out += char (0x80 | (c & 0x3F));
	}
	else
	{
		out += char (0xF0 | (c >> 18));
		out += char (0x80 | ((c >> 12) & 0x3F));
		out += char (0x80 | ((c >> 6) & 0x3F));
		out += char (0x80 | (c & 0x3F));
	}
}

// ASCII names as they are, any other as EF BB BF and UTF-8.
std::string encodeName (const char16* text)
{
	std::u16string name (text ? text : u"");
	bool ascii = true;
	for (char16 c : name)
		if (c >= 0x80)
			ascii = false;
	std::string out;
	if (!ascii)
		out = "\xEF\xBB\xBF";
	for (size_t i = 0; i < name.size (); i++)
	{
		uint32 c = name[i];
		// A surrogate pair is joined to one code point before encoding: D83D DE00 gives 0x10000 +
		// (0x3D << 10) + 0x200 = 0x1F600. The length test keeps the look ahead inside the name.
		if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size () && name[i + 1] >= 0xDC00 && name[i + 1] < 0xE000)
		{
			c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
			i++;
		}
		appendUtf8 (out, c);
	}
	return out;
}

// Takes exactly 32 hexadecimal digits, which need no terminator in the source; the copy supplies
// the one fromString needs. readArchive takes false as "no engine", not as a damaged file.
bool parseClassID (const char8* text, FUID& id)
{
	for (int i = 0; i < 32; i++)
	{
		char8 c = text[i];
		if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
			return false;
	}
	char8 terminated[33];
	memcpy (terminated, text, 32);
	terminated[32] = 0;
	return id.fromString (terminated) && id.isValid ();
}

// The smallest power of ten that brings a byte total into the int32 range of the progress values.
// For 5000000000 the divisor 1 is too small, while 10 gives 500000000, so 10 is returned. Zero
// gives 1.
int32 stepDivisorOf (int64 total)
{
	int32 divisor = 1;
	while (total / divisor > 2147483647LL)
		divisor *= 10;
	return divisor;
}

}  // namespace

// --- FResourceEntry

FResourceEntry::FResourceEntry (uint32 kind)
: kind (kind), offset (0), storedSize (0), uncompressedSize (0)
{
}

FResourceEntry::FResourceEntry (const FResourceEntry& other)
: FFileArchiveNode (other), kind (other.kind), offset (other.offset), storedSize (other.storedSize),
  uncompressedSize (other.uncompressedSize), name (other.name)
{
}

CmObject* FResourceEntry::clone ()
{
	return new FResourceEntry (*this);
}

void FResourceEntry::getTitle (String& out)
{
	out = name;
}

void FResourceEntry::getName (String& out)
{
	out = name;
}

void FResourceEntry::setName (const char16* text)
{
	name = text ? text : u"";
}

// Changes the flag alone. The flag decides whether a record carries an uncompressed size, so
// writeEntryData sets it together with the sizes.
void FResourceEntry::setCompressed (bool state)
{
	kind = state ? (kind | kResourceCompressed) : (kind & ~kResourceCompressed);
}

// Reads one record: flags, offset, stored size, the uncompressed size if the flag for compression
// is set, and a zero-terminated name. The numbers after the flags take 8 bytes each from version 3
// on and 4 before. Ranges are not judged here; readDirectory does that.
bool FResourceEntry::read (FStreamer& stream, int32 version, int64 maxNameBytes)
{
	int32 flags;
	if (!readLE32 (stream, flags))
		return false;
	kind = uint32 (flags);
	if (version >= 3)
	{
		if (!readLE64 (stream, offset) || !readLE64 (stream, storedSize))
			return false;
		// Without the compression flag no third number is stored, and both sizes are the same.
		uncompressedSize = storedSize;
		if ((kind & kResourceCompressed) && !readLE64 (stream, uncompressedSize))
			return false;
	}
	else
	{
		int32 o, s, u;
		if (!readLE32 (stream, o) || !readLE32 (stream, s))
			return false;
		offset = o;
		storedSize = s;
		uncompressedSize = s;
		if (kind & kResourceCompressed)
		{
			if (!readLE32 (stream, u))
				return false;
			uncompressedSize = u;
		}
	}
	// A record that is not marked as a folder counts as a file, so every entry has one of the two
	// flags after reading.
	if (!(kind & kResourceFolder))
		kind |= kResourceFile;
	std::string bytes;
	for (;;)
	{
		char8 c;
		if (!readExact (stream, &c, 1))
			return false;
		if (c == 0)
			break;
		// The caller passes the bytes left up to the directory's end, which stops a name without
		// terminator from being read on through the rest of the file.
		if (int64 (bytes.size ()) >= maxNameBytes)
			return false;
		bytes += c;
	}
	String text;
	// The encoding is told by the three leading bytes that encodeName writes, not by the Unicode
	// flag of the record.
	if (bytes.size () >= 3 && bytes.compare (0, 3, "\xEF\xBB\xBF") == 0)
		text.assignUTF8 (bytes.c_str () + 3);
	else
		text.assign (bytes.c_str ());
	if (text.length () > kMaxNameLength)
	{
		String cut;
		text.extract (cut, 0, kMaxNameLength);
		text = cut;
	}
	name = text;
	return true;
}

// Writes the record in the layout that read expects. A false return can leave a partial record
// behind; finish therefore collects the directory in memory, and nothing of it reaches the archive
// in that case.
bool FResourceEntry::write (FStreamer& stream, int32 version)
{
	kind |= kResourceUnicodeName;
	if (!writeLE32 (stream, int32 (kind)))
		return false;
	bool compressed = kind & kResourceCompressed;
	if (version >= 3)
	{
		if (!writeLE64 (stream, offset) || !writeLE64 (stream, storedSize))
			return false;
		if (compressed && !writeLE64 (stream, uncompressedSize))
			return false;
	}
	else
	{
		// Checked before the casts below, which would silently cut larger values. In a version 1
		// archive an entry at offset 2147483648 or above therefore makes the whole finish fail.
		if (!fits32 (offset) || !fits32 (storedSize) || (compressed && !fits32 (uncompressedSize)))
			return false;
		if (!writeLE32 (stream, int32 (offset)) || !writeLE32 (stream, int32 (storedSize)))
			return false;
		if (compressed && !writeLE32 (stream, int32 (uncompressedSize)))
			return false;
	}
	std::string bytes = encodeName (name.text16 ());
	// The extra byte is the terminator that c_str provides and read looks for.
	return stream.writeRaw (bytes.c_str (), int64 (bytes.size ()) + 1) == int64 (bytes.size ()) + 1;
}

// --- FResourceArchive

FResourceArchive::FResourceArchive (FPath* path)
: FFileArchive (path), engine (nullptr), writeListener (nullptr), fileSize (0)
{
}

FResourceArchive::FResourceArchive (FStream* stream)
: FFileArchive (stream), engine (nullptr), writeListener (nullptr), fileSize (0)
{
}

// close comes first because it may still have to put a created archive in its place, or drop it
// when it was not finished.
FResourceArchive::~FResourceArchive ()
{
	close ();
	if (engine)
		engine->release ();
}

// Every node of the tree is made as an FResourceEntry; the static casts in the directory walks
// depend on it.
FFileArchiveNode* FResourceArchive::newNode (bool folder)
{
	return new FResourceEntry (folder ? FResourceEntry::kResourceFolder : FResourceEntry::kResourceFile);
}

// Replaces the engine; the old one is gone even when this fails. A null or invalid ID is a valid
// request for no compression and answers true, while false means that the wanted engine could not
// be created.
bool FResourceArchive::setCompressionEngine (const FUID* classID)
{
	if (engine)
		engine->release ();
	engine = nullptr;
	if (!classID || !classID->isValid ())
		return true;
	if (!FComponentRegistry::getInstance ())
		return false;
	FUnknown* made = FComponentRegistry::getInstance ()->createInstance (*classID, false);
	if (!made)
		return false;
	engine = FCompressionEngine::cast (made);
	// The archive takes its own reference before the one from createInstance is given up. If the
	// cast fails, that release is all that is left to do.
	if (engine)
		engine->addRef ();
	made->release ();
	return engine != nullptr;
}

void FResourceArchive::registerTrailerTag (const char8 tag[4], int32 version, bool enabled)
{
	TrailerTagRecord record;
	memcpy (record.tag, tag, 4);
	record.version = version;
	record.enabled = enabled;
	trailerTags ().push_back (record);
}

// Built-in tags are compared first, so a registered record cannot give one of them another
// version. An unknown tag yields 0, which readArchive rejects.
int32 FResourceArchive::versionOfTag (const char8 tag[4])
{
	for (int32 i = 0; i < 3; i++)
		if (memcmp (tag, kBuiltInTags[i], 4) == 0)
			return i + 1;
	for (const auto& record : trailerTags ())
		if (memcmp (tag, record.tag, 4) == 0)
			return record.version;
	return 0;
}

namespace {

// The first enabled record for the version wins over the built-in tag. The version must be 1 to 3,
// as it indexes the table. The result may point into the record list, so it must be used before
// another tag is registered.
const char8* tagForVersion (int32 version)
{
	for (const auto& record : trailerTags ())
		if (record.enabled && record.version == version)
			return record.tag;
	return kBuiltInTags[version - 1];
}

}  // namespace

bool FResourceArchive::open ()
{
	if (!FFileArchive::open ())
		return false;
	if (!readArchive ())
	{
		FFileArchive::close ();
		return false;
	}
	return true;
}

// Checks header and trailer, then loads the directory into a new tree. Each size from the file is
// tested before it is used for a seek or a count. On false the tree may be partly built; open
// closes the archive then.
bool FResourceArchive::readArchive ()
{
	if (root)
		root->release ();
	root = nullptr;
	stream->setByteOrder (false);
	fileSize = stream->seek (0, FStreamer::kSeekEnd);
	// The smallest archive is a header and a version 1 trailer of 16 bytes.
	if (fileSize < kHeaderSize + 16 || stream->seek (0, FStreamer::kSeekSet) != 0)
		return false;

	// The header line: a line feed alone does not end it as "\r\n" does.
	char8 line[kHeaderSize + 2] = {};
	int32 used = 0;
	while (used < 254)
	{
		char8 c;
		if (stream->readRaw (&c, 1) != 1 || c == 0)
			break;
		if (c == '\n')
		{
			if (used > 0 && line[used - 1] == '\r')
				used--;
			else if (used < kHeaderSize)
				line[used++] = c;
			break;
		}
		// Bounds the writes to the line buffer, which has room for two characters beyond the
		// header.
		if (used >= kHeaderSize)
			return false;
		line[used++] = c;
	}
	if (used + 2 > kHeaderSize)
		return false;
	// The line end was dropped above and is put back in its standard form. A proper header leaves
	// 23 characters, and 25 with these two; with a lone line feed kept it would be 24 and fail the
	// length test.
	line[used++] = '\r';
	line[used++] = '\n';
	if (used != kHeaderSize || memcmp (line, kHeader, kHeaderSize) != 0)
		return false;

	// The last four bytes give the version, and the version gives the trailer's size, so the tag
	// is read before the rest of the trailer.
	char8 tag[4];
	if (stream->seek (-4, FStreamer::kSeekEnd) < 0 || !readExact (*stream, tag, 4))
		return false;
	int32 version = versionOfTag (tag);
	if (version < 1 || version > 3)
		return false;
	// Version 1 has three 4-byte numbers and the tag, 16 bytes. Later versions put the 32 digits
	// of the engine's class ID before them, which makes 48.
	int32 trailerSize = version == 1 ? 16 : 48;
	if (fileSize < kHeaderSize + trailerSize || stream->seek (-trailerSize, FStreamer::kSeekEnd) < 0)
		return false;
	FUID classID;
	bool hasEngine = false;
	if (version >= 2)
	{
		char8 idText[32];
		if (!readExact (*stream, idText, 32))
			return false;
		hasEngine = parseClassID (idText, classID);
	}
	int32 directorySize, recordCount, storedTrailerSize;
	if (!readLE32 (*stream, directorySize) || !readLE32 (*stream, recordCount) || !readLE32 (*stream, storedTrailerSize))
		return false;
	if (storedTrailerSize != trailerSize || directorySize < 0 || recordCount < 0)
		return false;
	// The directory ends where the trailer starts. In a version 3 file of 1000 bytes with a
	// directory of 100 it begins at 1000 - 48 - 100 = 852.
	int64 directoryStart = fileSize - trailerSize - directorySize;
	if (directoryStart < kHeaderSize)
		return false;
	// Every record takes at least its fixed fields and a terminator.
	int64 smallestRecord = version >= 3 ? 21 : 13;
	// Rejects counts the directory cannot hold: 100 bytes have room for at most 100 / 21 = 4
	// records of version 3.
	if (recordCount > directorySize / smallestRecord)
		return false;

	// An archive that names an engine which cannot be created is not opened at all.
	if (!setCompressionEngine (hasEngine ? &classID : nullptr))
	{
		if (getShowErrors ())
			UAlertController::showAlert (compressionNotSupported.get (), 0, nullptr, nullptr, nullptr, nullptr);
		return false;
	}

	if (stream->seek (directoryStart, FStreamer::kSeekSet) != directoryStart)
		return false;
	root = newNode (true);
	if (recordCount == 0)
		return true;
	int32 consumed = readDirectory (root, recordCount, version, 0, directoryStart + directorySize);
	// The counts must agree exactly, including the records that close folders.
	return consumed == recordCount;
}

// Reads records into the folder until the count is used up or a ".." record closes the folder.
// Returns the records consumed, with those of nested folders and closing records, or -1 on any
// error. For folder A with file b the records are A, b and "..": the inner call returns 2, and the
// outer one adds it to its 1 and returns 3.
int32 FResourceArchive::readDirectory (FFileArchiveNode* folder, int32 count, int32 version, int32 depth,
                                       int64 directoryEnd)
{
	// Limits the recursion, whose depth is dictated by the file.
	if (depth > kMaxDepth)
		return -1;
	int64 dataEnd = directoryEnd;  // the directory follows the data
	int32 consumed = 0;
	while (consumed < count)
	{
		int64 here = stream->tell ();
		if (here < 0 || here >= directoryEnd)
			return -1;
		auto* entry = new FResourceEntry;
		if (!entry->read (*stream, version, directoryEnd - here))
		{
			entry->release ();
			return -1;
		}
		consumed++;
		String name;
		entry->getName (name);
		if (entry->isFolder () && name.compare (String (u"..")) == 0)
		{
			entry->release ();
			// A closing record is valid inside a folder only; at the root there is nothing to
			// close.
			return depth > 0 ? consumed : -1;
		}
		// Names become native names in caches and extractions.
		if (!isSafeArchiveName (name.text16 ()))
		{
			entry->release ();
			return -1;
		}
		if (entry->isFolder ())
		{
			int32 inner = readDirectory (entry, count - consumed, version, depth + 1, directoryEnd);
			if (inner < 0)
			{
				entry->release ();
				return -1;
			}
			consumed += inner;
		}
		else
		{
			int64 offset = entry->getOffset (), size = entry->getSize ();
			// Comparing the size with dataEnd - offset avoids the sum of offset and size, which
			// could overflow with 64-bit values from the file.
			if (offset < 0 || size < 0 || offset > dataEnd || size > dataEnd - offset || entry->getUncompressedSize () < 0)
			{
				entry->release ();
				return -1;
			}
		}
		folder->addChild (entry);
		entry->release ();
	}
	return consumed;
}

// Starts a new archive; it appears under its own path only when close is called after a successful
// finish. An engine that cannot be created does not fail the call: the archive is then written
// without compression.
bool FResourceArchive::create (int32 options, const FUID* classID)
{
	close ();
	if (engine)
		engine->release ();
	engine = nullptr;
	if ((options & kCompress) && !setCompressionEngine (classID))
		setCompressionEngine (nullptr);
	if (!path || !nativeFileSystem)
		return false;
	// Written beside the archive it replaces, which stays whole meanwhile.
	auto* temporary = new (std::nothrow) FNPath (FPath::kFile);
	FStream* created = temporary ? createFileBeside (*path, *temporary) : nullptr;
	if (!created)
	{
		if (temporary)
			temporary->release ();
		return false;
	}
	// From here on close knows that it has a temporary file to deal with. finished stays false
	// until finish has written directory and trailer completely.
	creating = temporary;
	finished = false;
	return startWriting (created);
}

// For an archive in creation this is the step that puts it in place, so its result tells whether
// the new file really arrived. An archive that was only opened goes straight to the base class.
bool FResourceArchive::close ()
{
	if (!creating)
		return FFileArchive::close ();
	FNPath* temporary = creating;
	FStream* written = stream;
	// Both members are cleared before the file is handed over: the base close below then finds no
	// stream to close again, and a second call does not repeat the replacement.
	creating = nullptr;
	stream = nullptr;
	bool placed = replaceWithWrittenFile (written, *temporary, *path, finished);
	finished = false;
	temporary->release ();
	FFileArchive::close ();
	return placed;
}

// Leaves the stream right after the header, where the first entry's data belongs, and begins an
// empty tree. On false the stream is still set, and cleaning up is left to the caller.
bool FResourceArchive::startWriting (FStream* created)
{
	stream = created;
	if (!stream)
		return false;
	stream->setByteOrder (false);
	if (stream->writeRaw (kHeader, kHeaderSize) != kHeaderSize)
		return false;
	root = newNode (true);
	return true;
}

// Writes the tree depth first, each folder followed by its content and a ".." record, which is the
// order readDirectory expects. Removed entries are left out, a removed folder with all its
// content. records counts the closing records too.
bool FResourceArchive::writeDirectory (FFileArchiveNode* folder, FStreamer& out, int32& records)
{
	int32 version = engine ? 3 : 1;
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FResourceEntry*> (link);
		if (child->hasFlag (FFileArchiveNode::kNodeRemoved))
			continue;
		if (!child->write (out, version))
			return false;
		records++;
		if (child->isFolder ())
		{
			if (!writeDirectory (child, out, records))
				return false;
			FResourceEntry closing (FResourceEntry::kResourceFolder | FResourceEntry::kResourceUnicodeName);
			closing.setName (u"..");
			if (!closing.write (out, version))
				return false;
			records++;
		}
	}
	return true;
}

// Ends the archive with directory and trailer at the stream's current position, so all entry data
// must be written before. Both are built in memory first, because the trailer needs the
// directory's size. One file "a.txt" in version 1 makes 4 + 4 + 4 + 6 = 18 bytes of directory and
// 16 of trailer.
bool FResourceArchive::finish ()
{
	if (!stream || !root)
		return false;
	int32 version = engine ? 3 : 1;
	FMemoryStream block;
	block.setByteOrder (false);
	int32 records = 0;
	if (!writeDirectory (root, block, records))
		return false;
	// Measured before the class ID is added, since the trailer is not part of the directory size.
	int64 directorySize = block.getSize ();
	if (!fits32 (directorySize))
		return false;
	if (version >= 2)
	{
		char8 idText[33] = {};
		if (engine)
		{
			FUID id;
			engine->getClassID (id);
			id.toString (idText);
		}
		block.writeRaw (idText, 32);
	}
	writeLE32 (block, int32 (directorySize));
	writeLE32 (block, records);
	writeLE32 (block, version == 1 ? 16 : 48);
	block.writeRaw (tagForVersion (version), 4);
	int64 size = block.getSize ();
	bool whole = stream->writeRaw (block.getData (), size) == size;
	// close lets the new file replace the old one only after this flag is set.
	if (creating)
		finished = whole;
	return whole;
}

// Copies the source to the destination's current position, compressed or plain, and records
// offset, sizes and compression state in the entry. The entry is changed on failure as well, so
// after false it must not be relied on.
bool FResourceArchive::writeEntryData (FStream* source, FStream* destination, FResourceEntry* entry,
                                       ProgressReporter* progress)
{
	if (!source || !destination || !entry)
		return false;
	// Data that goes to some other stream, such as the memory stream of replaceEntryData, is not
	// announced.
	if (writeListener && destination == stream)
		writeListener->entryWillBeWritten (this, entry);
	bool compress = false;
	if (engine && !entry->hasFlag (FFileArchiveNode::kNodeStoreUncompressed))
	{
		// Such an engine is used without asking whether it saves space; any other one must promise
		// a ratio below 1.
		if (engine->getFlags () & FCompressionEngine::kCompressAlways)
			compress = true;
		else
			compress = estimateCompressionRatio (source, engine, 0.5f) < 1.0f;
	}
	// The estimate may have moved the source's position, and the copy has to start at the first
	// byte.
	source->rewind ();
	int64 before = destination->tell ();
	entry->setOffset (before);
	if (compress)
	{
		bool result = compressStream (source, destination, engine, 0.5f, progress);
		entry->setSize (destination->tell () - before);
		entry->setUncompressedSize (source->tell ());
		entry->setCompressed (true);
		return result;
	}
	entry->setCompressed (false);
	std::vector<uint8> buffer (kBlockSize);
	int64 total = 0;
	bool result = true;
	for (;;)
	{
		int64 read = source->readRaw (buffer.data (), kBlockSize);
		if (read < 1)
			break;
		int64 written = destination->writeRaw (buffer.data (), read);
		if (written > 0)
			total += written;
		if (progress)
		{
			// The value is scaled the same way as the maximum: with a scale of 10, 50000000 bytes
			// are shown as 5000000.
			int32 scale = progress->getScale () > 0 ? progress->getScale () : 1;
			progress->setValue (int32 (total / scale));
			if (progress->isCancelled ())
			{
				result = false;
				break;
			}
		}
		if (written < read)
		{
			result = false;
			break;
		}
	}
	entry->setSize (total);
	entry->setUncompressedSize (total);
	return result;
}

// Handles reading of compressed entries that are neither changed nor removed, by putting a
// decompressing stream over the entry's window in the archive. All other requests go to the base
// class.
FStream* FResourceArchive::openStream (FPath* archivePath, int32 mode, int32* systemError)
{
	if (archivePath && archivePath->getType () == FPath::kFile && stream && !(mode & kOpenWrite))
	{
		FFileArchiveNode* node = findNode (archivePath);
		if (node && !node->isFolder () && static_cast<FResourceEntry*> (node)->isCompressed () &&
		    !node->hasFlag (FFileArchiveNode::kNodeChanged) && !node->hasFlag (FFileArchiveNode::kNodeRemoved))
		{
			if (node->getOffset () < 0 || node->getSize () <= 0 || !engine)
				return nullptr;
			FStream* window = openEntryStream (node);
			if (!window)
				return nullptr;
			auto* compressed = new FCompressionStream (window, engine);
			window->release ();
			if (!compressed->startDecompression (node->getUncompressedSize ()))
			{
				compressed->release ();
				return nullptr;
			}
			return compressed;
		}
	}
	return FFileArchive::openStream (archivePath, mode, systemError);
}

int64 FResourceArchive::getSize (FStream* entryStream)
{
	// Only this archive's own compressed entries (a compression stream over a
	// window of the archive) know their size; any other compression stream 0.
	if (entryStream && entryStream->isKindOf ("FCompressionStream"))
	{
		auto* compressed = static_cast<FCompressionStream*> (entryStream);
		FStream* inner = compressed->getStream ();
		return inner && inner->isKindOf ("FStreamProxy") ? compressed->getUncompressedSize () : 0;
	}
	return FFileArchive::getSize (entryStream);
}

// Stores the folder's files at the current end of the archive and adds their nodes to the tree;
// recurses for subfolders if asked to. A file that fails makes the result false but does not stop
// the others, while cancelling ends the loop.
bool FResourceArchive::addFolderContents (FFileArchiveNode* folder, FPath* nativeFolder, int32 options,
                                          ProgressReporter* progress, bool* cancel)
{
	FFileIterator* iterator = nativeFileSystem->createIterator (nativeFolder, 1);
	if (!iterator)
		return false;
	bool result = true;
	iterator->reset ();
	while (FPath* found = iterator->next ())
	{
		if (cancel && *cancel)
			break;
		String name (found->getName ());
		if (found->getType () == FPath::kFile)
		{
			if (writeListener && !writeListener->accept (found))
				continue;
			FStream* source = nativeFileSystem->openStream (found, kOpenRead | kOpenShareRead, nullptr);
			if (!source)
			{
				result = false;
				continue;
			}
			auto* entry = new FResourceEntry (FResourceEntry::kResourceFile);
			entry->setName (name.text16 ());
			if (progress)
				progress->setText (name.text16 ());
			bool written;
			if (progress)
			{
				// writeEntryData counts from zero for each entry, so every file gets a reporter of
				// its own in front of the shared one.
				OffsetProgressReporter nested (progress);
				written = writeEntryData (source, stream, entry, &nested);
			}
			else
				written = writeEntryData (source, stream, entry, nullptr);
			nativeFileSystem->closeStream (source);
			if (!written)
			{
				entry->release ();
				if (cancel && *cancel)
					break;
				result = false;
				continue;
			}
			// Entries without data get no record in the directory.
			if (entry->getSize () > 0)
				folder->addChild (entry);
			entry->release ();
		}
		else if ((options & kIncludeSubfolders) && found->isFolder ())
		{
			if (writeListener && !writeListener->accept (found))
				continue;
			auto* entry = new FResourceEntry (FResourceEntry::kResourceFolder);
			entry->setName (name.text16 ());
			FPath* sub = found->clone ();
			bool filled = addFolderContents (entry, sub, options, progress, cancel);
			sub->release ();
			if (!filled)
			{
				if (cancel && *cancel)
				{
					entry->release ();
					break;
				}
				result = false;
			}
			// The folder's content is complete at this point, so its entry count tells whether it
			// is empty.
			if (!(options & kDropEmptyFolders) || entry->countEntries (false, true, nullptr) > 0)
				folder->addChild (entry);
			entry->release ();
		}
	}
	iterator->release ();
	return result;
}

bool FResourceArchive::createFromFolder (FPath* folder, int32 options, ProgressReporter* progress, const FUID* classID)
{
	if (!folder || !create (options, classID))
		return false;
	bool cancel = false;
	if (progress)
	{
		int64 total = 0;
		nativeFileSystem->countEntries (folder, false, options & kIncludeSubfolders, &total);
		// Scale and maximum come from the same divisor, so the byte counts of writeEntryData stay
		// comparable with the maximum.
		int32 divisor = stepDivisorOf (total);
		progress->setScale (divisor);
		progress->setCancelFlag (&cancel);
		progress->setText (u"");
		progress->setMinimum (0);
		progress->setMaximum (int32 (total / divisor));
		progress->setValue (0);
		progress->begin ();
	}
	// finish follows whatever the result is, so that files already stored are listed even if
	// another one failed. The caller still has to call close to put the archive in place.
	bool result = addFolderContents (root, folder, options, progress, &cancel);
	if (!finish ())
		result = false;
	if (progress)
	{
		progress->end ();
		// The flag is a local variable, so the reporter must not keep its address after the
		// return.
		progress->setCancelFlag (nullptr);
	}
	return result;
}

// Copies the data of all remaining entries from this archive into the target. The nodes are those
// of this archive, but writeEntryData gives them their place in the target, so afterwards this
// tree describes the target's file and no longer fits its own. save relies on that and reloads the
// tree at the end.
bool FResourceArchive::writeAllEntryData (FResourceArchive* target, FFileArchiveNode* folder, ProgressReporter* progress)
{
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FResourceEntry*> (link);
		if (child->hasFlag (FFileArchiveNode::kNodeRemoved))
			continue;
		if (progress && progress->isCancelled ())
			return false;
		if (child->isFolder ())
		{
			if (!writeAllEntryData (target, child, progress))
				return false;
			continue;
		}
		FPath entryPath;
		child->getPath (entryPath);
		// Opened before writeEntryData, which overwrites the offset that locates the old data.
		FStream* source = openStream (&entryPath, kOpenRead | kOpenShareRead, nullptr);
		if (!source)
		{
			if (!writeListener)
				return false;
			// The listener has to clear this to go on; if it does nothing, the save stops.
			bool abort = true;
			writeListener->entryCouldNotBeRead (this, child, &abort);
			if (abort)
				return false;
			// Skipped: it must not appear in the new directory.
			child->setFlag (FFileArchiveNode::kNodeRemoved, true);
			continue;
		}
		String name;
		child->getName (name);
		if (progress)
		{
			String text;
			name.makeWide ();
			text.printf (addingFileText.get (), name.text16 ());
			progress->setText (text.text16 ());
		}
		bool written = target->writeEntryData (source, target->stream, child, nullptr);
		closeStream (source);
		if (!written)
			return false;
		if (progress)
			progress->advance (1);
	}
	return true;
}

// Rewrites the archive without removed entries into a new file, replaces the old one or the
// destination, and opens the archive again from its own path. True needs both the replacement and
// the reopening.
bool FResourceArchive::save (int32 options, ProgressReporter* progress, FPath* destination)
{
	if (!path || !stream || !root || !nativeFileSystem)
		return false;
	if ((options & kCompress) && !engine)
		setCompressionEngine (nullptr);
	bool cancel = false;
	if (progress)
	{
		progress->setCancelFlag (&cancel);
		progress->setText (u"");
		progress->setMinimum (0);
		progress->setMaximum (root->countEntries (false, true, nullptr));
		progress->setValue (0);
		progress->begin ();
	}
	auto endProgress = [&] () {
		if (progress)
		{
			progress->end ();
			progress->setCancelFlag (nullptr);
		}
	};
	// Written beside the file it replaces, which stays as it was until the new
	// archive is complete.
	FPath* replaced = destination && destination->isKindOf ("FNPath") ? destination : path;
	FNPath* target = new FNPath (FPath::kFile);
	FStream* created = createFileBeside (*replaced, *target);
	if (!created)
	{
		target->release ();
		endProgress ();
		return false;
	}

	FUID engineID;
	if (engine)
		engine->getClassID (engineID);
	// A second archive object does the writing, with an engine instance of its own, while this one
	// keeps reading the old data.
	auto* fresh = new FResourceArchive (target);
	if (engine && !fresh->setCompressionEngine (&engineID))
		fresh->setCompressionEngine (nullptr);
	if (!fresh->startWriting (created))
	{
		// Closed and deleted by the steps that end every failed save.
		(void) replaceWithWrittenFile (created, *target, *replaced, false);
		// The stream has already been dealt with, so the release must not find it again.
		fresh->stream = nullptr;
		fresh->release ();
		target->release ();
		endProgress ();
		return false;
	}
	// The engines are separate instances, so a key set on the old one has to be handed over.
	if (engine && (engine->getFlags () & FCompressionEngine::kCompressAlways) && fresh->engine && engine->getKey ())
		fresh->engine->setKey (*engine->getKey ());
	fresh->writeListener = writeListener;
	bool written = writeAllEntryData (fresh, root, progress);
	if (written)
	{
		// Lends this archive's tree to the new one, as its nodes carry the new offsets. Its own
		// root is put back so that each archive later gives up just its own tree.
		FFileArchiveNode* ownRoot = fresh->root;
		fresh->root = root;
		written = fresh->finish ();
		fresh->root = ownRoot;
	}
	fresh->stream = nullptr;
	fresh->close ();
	fresh->release ();
	close ();
	// The archive's own file is closed now: a file in use is not replaced.
	// Closed there, where a failed flush or close is seen.
	written = replaceWithWrittenFile (created, *target, *replaced, written);
	target->release ();
	// Discards the altered tree and reads what the file really holds now, the new archive or,
	// after a failure, the old one.
	bool reopened = open ();
	endProgress ();
	return written && reopened;
}

// The highest end of all file entries, or the header's size if there are none. The records need
// not be in the order of the data, so the whole tree is searched: entries of 100 bytes at 25 and
// 50 bytes at 125 give 175.
int64 FResourceArchive::getDataEnd ()
{
	int64 end = kHeaderSize;
	struct Walk
	{
		static void run (FFileArchiveNode* folder, int64& end)
		{
			for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
			{
				auto* child = static_cast<FFileArchiveNode*> (link);
				if (child->isFolder ())
					run (child, end);
				else if (child->getOffset () + child->getSize () > end)
					end = child->getOffset () + child->getSize ();
			}
		}
	};
	if (root)
		Walk::run (root, end);
	return end;
}

// Moves the files that start at or behind a position; delta is negative when the replaced data
// became shorter.
void FResourceArchive::shiftOffsets (FFileArchiveNode* folder, int64 from, int64 delta)
{
	for (CmILink* link = folder->getChildren ().getFirst (); link; link = link->getNext ())
	{
		auto* child = static_cast<FResourceEntry*> (link);
		if (child->isFolder ())
			shiftOffsets (child, from, delta);
		else if (child->getOffset () >= from)
			child->setOffset (child->getOffset () + delta);
	}
}

namespace {

// Copies the bytes [from, to) of one stream to the current position of another.
bool copyRange (FStream* in, FStream* out, int64 from, int64 to, std::vector<uint8>& buffer)
{
	if (in->seek (from, FStreamer::kSeekSet) != from)
		return false;
	for (int64 at = from; at < to;)
	{
		// The last block takes just the rest: 150000 bytes are copied as 65536, 65536 and 18928.
		int64 size = std::min (static_cast<int64> (buffer.size ()), to - at);
		if (in->readRaw (buffer.data (), size) != size || out->writeRaw (buffer.data (), size) != size)
			return false;
		at += size;
	}
	return true;
}

}  // namespace

// Exchanges the data of one file entry without touching the stored form of the others. With the
// entry at 125, its old size 50 and its new size 80, the bytes 0 to 125 are copied, 80 new ones
// follow, and everything from 175 on moves by 30.
bool FResourceArchive::replaceEntryData (FPath* archivePath, FPath* entryPath, FPath* sourcePath)
{
	if (!archivePath || !entryPath || !sourcePath || entryPath->getType () != FPath::kFile ||
	    sourcePath->getType () != FPath::kFile || !nativeFileSystem)
		return false;
	TRefHolder<FResourceArchive> archive (new FResourceArchive (archivePath), false);
	archive->setBuffered (false);
	if (!archive->open ())
		return false;
	FStream* old = archive->stream;
	old->setByteOrder (false);

	FFileArchiveNode* node = archive->findNode (entryPath);
	if (!node || !node->isKindOf ("FResourceEntry") || node->isFolder ())
		return false;
	auto* entry = static_cast<FResourceEntry*> (node);
	int64 O = entry->getOffset (), S = entry->getSize ();
	// Taken before writeEntryData changes the entry's size, as it must describe the old file.
	int64 dataEnd = archive->getDataEnd ();
	FStream* source = nativeFileSystem->openStream (sourcePath, kOpenRead | kOpenShareRead, nullptr);
	if (!source)
		return false;
	// The new data is held in memory because its stored size is unknown until it has been
	// compressed.
	FMemoryStream data;
	bool written = archive->writeEntryData (source, &data, entry, nullptr);
	// writeEntryData recorded the position in the memory stream, which is 0; in the archive the
	// entry keeps its place.
	entry->setOffset (O);
	nativeFileSystem->closeStream (source);
	if (!written)
		return false;
	int64 N = data.getSize (), delta = N - S;
	if (old->seek (0, FStreamer::kSeekEnd) < dataEnd)
		return false;

	// The new archive is written beside the old one, which stays whole until
	// the new one takes its place: the data before the entry, the entry's new
	// data, the data after it, and a new directory.
	FNPath temporary;
	FStream* fresh = createFileBeside (*archivePath, temporary);
	if (!fresh)
		return false;
	fresh->setByteOrder (false);
	std::vector<uint8> buffer (kBlockSize);
	// The copy stops at the end of the data, so the old directory and trailer are left behind.
	bool ok = copyRange (old, fresh, 0, O, buffer) && fresh->writeRaw (data.getData (), N) == N &&
	          copyRange (old, fresh, O + S, dataEnd, buffer);
	if (ok)
	{
		shiftOffsets (archive->root, O + S, delta);
		// finish writes to the archive's stream, so the new file stands in for it during the call.
		// The old stream is put back for close, and the new one goes to replaceWithWrittenFile.
		archive->stream = fresh;
		ok = archive->finish ();
		archive->stream = old;
	}
	archive->close ();
	return replaceWithWrittenFile (fresh, temporary, *archivePath, ok);
}

// The open handler for this file type. The caller receives the reference from the creation, or
// null if the file cannot be read as an archive.
FFileSystem* FResourceArchive::openArchive (FPath* rootPath)
{
	auto* archive = new FResourceArchive (rootPath);
	if (!archive->open ())
	{
		archive->release ();
		return nullptr;
	}
	return archive;
}

// --- File type

FFileType resourceFileType (u"Zelmorith Resource File", u"ZRFF", u"zrf", u"zrf", nullptr, nullptr);

// Detects the type by the exact header bytes, CR and LF included; shorter data is never a match.
FFileType* isResourceFileHeader (const char8* data, int32 size)
{
	if (!data || size < FResourceArchive::kHeaderSize || memcmp (data, kHeader, FResourceArchive::kHeaderSize) != 0)
		return nullptr;
	return &resourceFileType;
}

// Makes the type known, with its detector and its open handler. Repeated calls do nothing and
// answer true.
bool registerResourceFileType ()
{
	static bool done = false;
	if (done)
		return true;
	done = true;
	registerFileType (&resourceFileType);
	registerFileTypeDetector (&isResourceFileHeader);
	registerVfsHandler (&resourceFileType, &FResourceArchive::openArchive);
	return true;
}

// Stands after resourceFileType because static objects of one source are constructed in order, and
// the procedure registers that object's address.
static OneTimeProcedure resourceFileTypeStartup (true, &registerResourceFileType, "FResourceArchive", 0);
