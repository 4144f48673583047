#include "collect/cmarchive.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstream.h"
#include "base/tarray.h"
#include "base/tlinkedlist.h"
#include "collect/cmobject.h"
#include "storage/fattrfile.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32 kNullTag = 0;
constexpr int32 kClassTag = -1;
constexpr int32 kBaseClassTag = -2;
constexpr uint32 kClassReferenceBit = 0x80000000u;

constexpr int32 kObjectTableCapacity = 4096;
constexpr int32 kClassTableCapacity = 100;
constexpr uint32 kWrittenBuckets = 1024;

// A class name as writeNarrowString wrote it: an int32 count that includes
// the 0 byte, then the bytes.
class StoredName
{
public:
	enum Result
	{
		kRead,
		kNone,    // a count below 1: the stream is still in step
		kFailed   // the stream ended inside the name
	};

	StoredName () = default;
	~StoredName () { free (text); }

	// Grows with the bytes that arrive, so a forged count costs no more memory
	// than the data that is really there.
	Result read (FStreamer& stream)
	{
		int32 count = 0;
		if (!stream.readInt32 (count))
			return kFailed;
		if (count < 1)
			return kNone;
		constexpr int32 kChunk = 256;
		int32 have = 0;
		while (have < count)
		{
			int32 step = count - have < kChunk ? count - have : kChunk;
			auto* grown = static_cast<char8*> (realloc (text, static_cast<size_t> (have) + step + 1));
			if (!grown)
				return kFailed;
			text = grown;
			if (stream.readRaw (text + have, step) != step)
				return kFailed;
			have += step;
		}
		text[have] = 0;  // the stored 0 byte may be missing in forged data
		return kRead;
	}

	const char8* get () const { return text; }

	StoredName (const StoredName&) = delete;
	StoredName& operator= (const StoredName&) = delete;

private:
	char8* text = nullptr;
};

int32 classReference (int32 offset)
{
	return static_cast<int32> (kClassReferenceBit | static_cast<uint32> (offset));
}

int64 absolutePosition (int32 origin, uint32 offset)
{
	return static_cast<int64> (static_cast<uint32> (origin)) + offset;
}

} // namespace

//------------------------------------------------------------------------------
// CmClassAllowList

bool CmClassAllowList::allows (const MetaClass& record) const
{
	const char8* name = record.getClassName ();
	if (!name)
		return false;
	if (classNames)
		for (const char8* const* entry = classNames; *entry; entry++)
			if (FObject::isEqualClassName (*entry, name))
				return true;
	if (kindNames)
		for (const char8* const* entry = kindNames; *entry; entry++)
			if (record.isKindOf (*entry))
				return true;
	return false;
}

//------------------------------------------------------------------------------
// CmObjectArchive

CmObjectArchive::CmObjectArchive (FStream* stream, bool writing, IArchiveErrorListener* listener)
: stream (stream),
  writing (writing),
  currentVersion (0),
  listener (listener),
  // Without a stream there is nothing to read or write.
  error (stream ? 0 : kArchiveStreamFailed),
  allowList (nullptr)
{}

CmObjectArchive::~CmObjectArchive () {}

CmObject* CmObjectArchive::readObject (const char8* expectedClass)
{
	return readObject (expectedClass, true);
}

bool CmObjectArchive::writeObject (CmObject* object)
{
	return writeObject (object, true);
}

int32 CmObjectArchive::getVersion ()
{
	return currentVersion;
}

int32 CmObjectArchive::getClassVersion (const char8* /*className*/)
{
	return 0;
}

bool CmObjectArchive::retainObject (CmObject* /*object*/)
{
	return false;
}

int32 CmObjectArchive::getError ()
{
	if (error != kArchiveStreamFailed && stream && !stream->isValid ())
		setError (kArchiveStreamFailed, nullptr);
	return error;
}

void CmObjectArchive::setError (int32 code, const char8* text)
{
	if (listener)
		listener->reportError (code, text);
	if (error != kArchiveStreamFailed)
		error = code;
}

void CmObjectArchive::clearError ()
{
	if (error != kArchiveStreamFailed)
		error = 0;
}

bool CmObjectArchive::isAllowed (const MetaClass& record) const
{
	return !allowList || allowList->allows (record);
}

//------------------------------------------------------------------------------
// CmOffsetArchive entries

int32 CmOffsetArchive::UObjectEntry::compare (const UObjectEntry& a, const UObjectEntry& b)
{
	return a.offset < b.offset ? -1 : (a.offset > b.offset ? 1 : 0);
}

int32 CmOffsetArchive::UClassEntry::compare (const UClassEntry& a, const UClassEntry& b)
{
	return a.offset < b.offset ? -1 : (a.offset > b.offset ? 1 : 0);
}

int32 CmOffsetArchive::UWrittenEntry::hash (const UWrittenEntry& entry, int32 bucketCount)
{
	if (bucketCount <= 0)
		return 0;
	uint64 address = reinterpret_cast<uintptr_t> (entry.key);
	return static_cast<int32> ((address >> 4) % static_cast<uint32> (bucketCount));
}

//------------------------------------------------------------------------------
// The table of written objects and class records

// Chains through blocks of entries in the order of writing, with a head per
// bucket: an entry costs no allocation of its own, and a full block stays
// where it is. Heap blocks lie 32 bytes or more apart, so the bucket is the
// address over 32, folded with the bits above the bucket count: objects
// written one after the other, which mostly lie one after the other, meet
// neighbouring buckets, and objects far apart do not pile up in one. Past one
// entry a bucket on average the buckets become four times as many.
struct CmOffsetArchive::WrittenTable
{
	struct Link
	{
		const void* key;
		int32 offset;
		int32 next;  // number of the entry before it in its bucket, 0: none
	};
	static constexpr int32 kBlockBits = 12;
	static constexpr int32 kBlockSize = 1 << kBlockBits;

	int32* heads = nullptr;   // per bucket: number of its last entry, 0: none
	Link** blocks = nullptr;  // entry n (from 1) is blocks[(n - 1) >> kBlockBits]
	uint32 mask = 0;          // bucket count - 1
	int32 bits = 0;           // log2 (bucket count)
	int32 count = 0;
	int32 blockCount = 0;

	~WrittenTable ()
	{
		for (int32 i = 0; i < blockCount; i++)
			free (blocks[i]);
		free (blocks);
		free (heads);
	}

	bool allocate (uint32 bucketCount)
	{
		heads = static_cast<int32*> (calloc (bucketCount, sizeof (int32)));
		setBuckets (bucketCount);
		return heads != nullptr;
	}

	void setBuckets (uint32 bucketCount)
	{
		mask = bucketCount - 1;
		for (bits = 0; (1u << bits) < bucketCount; bits++)
		{
		}
	}

	uint32 bucketOf (const void* key) const
	{
		uint64 address = static_cast<uint64> (reinterpret_cast<uintptr_t> (key)) >> 5;
		return static_cast<uint32> (address ^ (address >> bits)) & mask;
	}

	Link& link (int32 number) const
	{
		return blocks[(number - 1) >> kBlockBits][(number - 1) & (kBlockSize - 1)];
	}

	const Link* find (const void* key) const
	{
		for (int32 n = heads[bucketOf (key)]; n; n = link (n).next)
			if (link (n).key == key)
				return &link (n);
		return nullptr;
	}

	bool add (const void* key, int32 offset)
	{
		if (count == blockCount * kBlockSize)
		{
			if (count >= (1 << 30) - kBlockSize)
				return false;
			// The table of blocks doubles; the blocks themselves never move.
			if ((blockCount & (blockCount - 1)) == 0)
			{
				auto* grown = static_cast<Link**> (realloc (blocks, sizeof (Link*) * static_cast<size_t> (blockCount ? blockCount * 2 : 1)));
				if (!grown)
					return false;
				blocks = grown;
			}
			auto* block = static_cast<Link*> (malloc (sizeof (Link) * kBlockSize));
			if (!block)
				return false;
			blocks[blockCount++] = block;
		}
		// On failure the buckets stay as they are, only fuller.
		if (static_cast<uint32> (count) > mask && mask < (1u << 26))
			rehash ((mask + 1) * 4);
		uint32 bucket = bucketOf (key);
		link (count + 1) = Link {key, offset, heads[bucket]};
		heads[bucket] = ++count;
		return true;
	}

	void rehash (uint32 bucketCount)
	{
		auto* fresh = static_cast<int32*> (calloc (bucketCount, sizeof (int32)));
		if (!fresh)
			return;
		free (heads);
		heads = fresh;
		setBuckets (bucketCount);
		for (int32 n = 1; n <= count; n++)
		{
			Link& entry = link (n);
			uint32 bucket = bucketOf (entry.key);
			entry.next = heads[bucket];
			heads[bucket] = n;
		}
	}
};

//------------------------------------------------------------------------------
// CmOffsetArchive

CmOffsetArchive::CmOffsetArchive (FStream* stream, bool writing, IArchiveErrorListener* listener)
: CmObjectArchive (stream, writing, listener),
  origin (0),
  objectTable (nullptr),
  classTable (nullptr),
  writtenTable (nullptr)
{
	if (writing)
	{
		writtenTable = new (std::nothrow) WrittenTable;
		if (writtenTable && !writtenTable->allocate (kWrittenBuckets))
		{
			delete writtenTable;
			writtenTable = nullptr;
		}
	}
	else
	{
		objectTable = new (std::nothrow) TOrderedArray<UObjectEntry, UObjectEntry> (kObjectTableCapacity, -1);
		classTable = new (std::nothrow) TOrderedArray<UClassEntry, UClassEntry> (kClassTableCapacity, kClassTableCapacity);
	}
	if ((writing && !writtenTable) || (!writing && (!objectTable || !classTable)))
		error = kArchiveStreamFailed;
	currentVersion = 0;
	if (stream)
		origin = static_cast<int32> (stream->tell ());
	// Only the exact class: a derived stream may do its own raw writing.
	if (writing && stream && stream->getMetaClass () == &FMemoryStream::metaClass)
		memory = static_cast<FMemoryStream*> (stream);
}

CmOffsetArchive::~CmOffsetArchive ()
{
	delete writtenTable;
	if (objectTable)
		for (int32 i = objectTable->getCount () - 1; i >= 0; i--)
		{
			UObjectEntry& entry = objectTable->at (i);
			for (uint16 n = entry.references; n > 0; n--)
				entry.object->release ();
		}
	delete objectTable;
	delete classTable;
}

int32 CmOffsetArchive::position ()
{
	// Offsets are 32-bit distances from the origin, wrapping like the format's.
	return static_cast<int32> (static_cast<uint32> (stream->tell ()) - static_cast<uint32> (origin));
}

//------------------------------------------------------------------------------
// Writing

// getError, asking a memory stream's validity without a virtual call.
inline int32 CmOffsetArchive::writeError ()
{
	if (!memory)
		return getError ();
	if (error != kArchiveStreamFailed && !memory->FMemoryStream::isValid ())
		setError (kArchiveStreamFailed, nullptr);
	return error;
}

inline bool CmOffsetArchive::putInt32 (int32 value)
{
	if (memory && memory->getByteOrder () == 0)
		return memory->writeInPlace (&value, 4) == 4;
	return stream->writeInt32 (value);
}

// Room for the length: the position moves 4 bytes on, and the object's data
// follows. Answers the length field's position, negative on failure. A memory
// stream gets zeros there, so the data that follows leaves no gap.
inline int64 CmOffsetArchive::reserveLength ()
{
	if (memory)
	{
		int64 at = memory->FMemoryStream::tell ();
		constexpr int32 kZero = 0;
		return memory->writeInPlace (&kZero, 4) == 4 ? at : -1;
	}
	return stream->seek (4, FStreamer::kSeekCurrent) - 4;
}

// Fills in the length of the data written since the length field and leaves
// the position at its end.
inline bool CmOffsetArchive::fillInLength (int64 lengthPosition)
{
	int64 end = memory ? memory->FMemoryStream::tell () : stream->tell ();
	int32 length = static_cast<int32> (static_cast<uint32> (end) - static_cast<uint32> (lengthPosition) - 4);
	// Inside the content already: written over in the block, no seeking.
	if (memory && memory->getByteOrder () == 0 && memory->overwrite (lengthPosition, &length, 4))
		return true;
	bool filled = stream->seek (lengthPosition, FStreamer::kSeekSet) == lengthPosition && stream->writeInt32 (length);
	return stream->seek (end, FStreamer::kSeekSet) == end && filled;
}

bool CmOffsetArchive::writeObject (CmObject* object, bool share)
{
	if (!writing || writeError () != 0)
		return false;

	if (!object)
	{
		if (putInt32 (kNullTag))
			return true;
		setError (kArchiveStreamFailed, nullptr);
		return false;
	}

	if (share)
		if (int32 offset = findWritten (object); offset >= 0)
		{
			if (putInt32 (offset))
				return true;
			setError (kArchiveStreamFailed, nullptr);
			return false;
		}

	// Deeper records read as failed objects: a save that wrote one would
	// replace a good file with one that does not read back.
	if (writeDepth >= kMaxDepth)
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}

	MetaClass* record = object->getMetaClass ();
	// Mostly the class of the record before, referred to without a search.
	bool headed = record && (record == lastClass ? putInt32 (classReference (lastClassOffset)) : writeClassHeader (record));
	if (!headed)
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}

	int64 lengthPosition = reserveLength ();
	if (lengthPosition < 0)
	{
		setError (kArchiveStreamFailed, nullptr);
		return false;
	}
	// Step 3 found no entry for the object, and the class header adds only
	// class records.
	if (share)
		insertWritten (object, static_cast<int32> (static_cast<uint32> (lengthPosition) - static_cast<uint32> (origin)));

	writeDepth++;
	bool written = object->writeToStream (*this);
	writeDepth--;
	if (!written)
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}

	if (!fillInLength (lengthPosition))
		setError (kArchiveStreamFailed, nullptr);
	// A nested entry may have failed while the object went on.
	return writeError () != kArchiveStreamFailed;
}

bool CmOffsetArchive::writeClassHeader (MetaClass* classRecord)
{
	int32 offset = classRecord == lastClass ? lastClassOffset : findWritten (classRecord);
	if (offset >= 0)
	{
		lastClass = classRecord;
		lastClassOffset = offset;
		return putInt32 (classReference (offset));
	}

	bool written = true;
	for (MetaClass* base = classRecord->getBaseClass (); base; base = base->getBaseClass ())
	{
		if (findWritten (base) >= 0)
			break;
		int32 baseOffset = position ();
		written = stream->writeInt32 (kBaseClassTag) && stream->writeNarrowString (base->getClassName ())
		          && stream->writeInt16 (static_cast<int16> (base->getVersion ())) && written;
		insertWritten (base, baseOffset);
	}

	offset = position ();
	written = stream->writeInt32 (kClassTag) && stream->writeNarrowString (classRecord->getClassName ())
	          && stream->writeInt16 (static_cast<int16> (classRecord->getVersion ())) && written;
	addWritten (classRecord, offset);
	return written;
}

bool CmOffsetArchive::writeClass (MetaClass* classRecord)
{
	if (!writing || !classRecord || getError () != 0)
		return false;
	if (writeClassHeader (classRecord) && putInt32 (0))
		return true;
	setError (kArchiveStreamFailed, nullptr);
	return false;
}

int32 CmOffsetArchive::findWritten (const void* key)
{
	if (!writtenTable || !key)
		return -1;
	const WrittenTable::Link* entry = writtenTable->find (key);
	return entry ? entry->offset : -1;
}

void CmOffsetArchive::addWritten (const void* key, int32 offset)
{
	if (!writtenTable || !key || findWritten (key) >= 0)
		return;
	insertWritten (key, offset);
}

void CmOffsetArchive::insertWritten (const void* key, int32 offset)
{
	// Without memory the key goes unrecorded, and a later write of it is a
	// full record again.
	if (writtenTable && key)
		(void) writtenTable->add (key, offset);
}

//------------------------------------------------------------------------------
// Reading

MetaClass* CmOffsetArchive::lookUpClass (const char8* name)
{
	ClassFactory* factory = ClassFactory::instance (true);
	return factory && name ? factory->findByName (name) : nullptr;
}

bool CmOffsetArchive::skipRecord (int32 length)
{
	int64 from = stream->tell ();
	if (stream->seek (length, FStreamer::kSeekCurrent) == from + length)
		return true;
	setError (kArchiveStreamFailed, nullptr);
	return false;
}

// The one definition at a class offset that has no entry yet: it lay inside
// data that an earlier read skipped. Enters it as a definition read in turn
// would be, and comes back to where the reading stood.
bool CmOffsetArchive::readDefinitionAt (uint32 classOffset)
{
	int64 back = stream->tell ();
	int64 target = absolutePosition (origin, classOffset);
	bool entered = false;
	int32 tag = 0;
	if (stream->seek (target, FStreamer::kSeekSet) == target && stream->readInt32 (tag)
	    && (tag == kClassTag || tag == kBaseClassTag))
	{
		StoredName name;
		int16 version = 0;
		if (name.read (*stream) == StoredName::kRead && stream->readInt16 (version))
		{
			MetaClass* record = lookUpClass (name.get ());
			if (!record)
				setError (kArchiveUnknownClass, name.get ());
			entered = classTable->add (UClassEntry {classOffset, record, record ? version : int16 (-1)});
		}
	}
	if (stream->seek (back, FStreamer::kSeekSet) != back)
		setError (kArchiveStreamFailed, nullptr);
	return entered;
}

MetaClass* CmOffsetArchive::readClassHeader (int32& tag, int16& version, int32& length)
{
	length = 0;
	version = 0;
	if (!classTable)
	{
		tag = kNullTag;
		setError (kArchiveStreamFailed, nullptr);
		return nullptr;
	}

	uint32 offset = static_cast<uint32> (position ());
	if (!stream->readInt32 (tag))
	{
		setError (kArchiveStreamFailed, nullptr);
		return nullptr;
	}

	while (tag == kBaseClassTag)
	{
		StoredName name;
		int16 baseVersion = 0;
		if (name.read (*stream) != StoredName::kRead || !stream->readInt16 (baseVersion))
		{
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
		MetaClass* record = lookUpClass (name.get ());
		classTable->add (UClassEntry {offset, record, record ? baseVersion : int16 (-1)});
		offset = static_cast<uint32> (position ());
		if (!stream->readInt32 (tag))
		{
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
	}

	if (tag == kNullTag || tag > 0)
		return nullptr;  // a null entry, or a reference for the caller

	MetaClass* record = nullptr;
	const char8* refusedName = nullptr;
	StoredName name;
	if (tag == kClassTag)
	{
		StoredName::Result nameResult = name.read (*stream);
		if (nameResult == StoredName::kFailed || !stream->readInt16 (version) || !stream->readInt32 (length))
		{
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
		if (nameResult == StoredName::kRead)
		{
			record = lookUpClass (name.get ());
			classTable->add (UClassEntry {offset, record, record ? version : int16 (-1)});
		}
		if (length < 0)
		{
			setError (kArchiveBadLength, nullptr);
			return nullptr;
		}
		if (nameResult == StoredName::kNone)
		{
			// A record without a class: skipped, and the caller reports it.
			skipRecord (length);
			return nullptr;
		}
		refusedName = name.get ();
	}
	else
	{
		// A class reference.
		if (!stream->readInt32 (length))
		{
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
		if (length < 0)
		{
			setError (kArchiveBadLength, nullptr);
			return nullptr;
		}
		uint32 classOffset = static_cast<uint32> (tag) & ~kClassReferenceBit;
		int32 index = classTable->indexOf (UClassEntry {classOffset, nullptr, 0});
		if (index < 0 && readDefinitionAt (classOffset))
			index = classTable->indexOf (UClassEntry {classOffset, nullptr, 0});
		if (index >= 0)
		{
			const UClassEntry& entry = classTable->at (index);
			record = entry.classRecord;
			version = entry.version;
			if (record)
				refusedName = record->getClassName ();
		}
	}

	if (record && isAllowed (*record))
		return record;

	// Unknown or refused: the record reads as a null object.
	setError (kArchiveUnknownClass, refusedName);
	skipRecord (length);
	tag = kNullTag;
	return nullptr;
}

MetaClass* CmOffsetArchive::readClass ()
{
	if (writing || getError () == kArchiveStreamFailed)
		return nullptr;
	int32 tag = 0;
	int16 version = 0;
	int32 length = 0;
	MetaClass* record = readClassHeader (tag, version, length);
	if (record)
		currentVersion = version;
	return record;
}

void CmOffsetArchive::removeObjectEntry (uint32 offset, CmObject* object)
{
	// Forged data can put two records at one offset; take this object's entry.
	for (int32 index = objectTable->indexOf (UObjectEntry {.object = nullptr, .offset = offset, .references = 0});
	     index >= 0 && index < objectTable->getCount () && objectTable->at (index).offset == offset; index++)
		if (objectTable->at (index).object == object)
		{
			uint16 references = objectTable->at (index).references;
			objectTable->removeAt (index);
			// Release, never delete: an object read inside this one may hold it
			// through a reference (a cycle) and must not be left with a freed one.
			for (; references > 0; references--)
				object->release ();
			return;
		}
}

CmObject* CmOffsetArchive::readObject (const char8* expectedClass, bool /*share*/)
{
	if (writing)
		return nullptr;
	if (error != kArchiveStreamFailed)
		error = 0;
	if (getError () != 0)
		return nullptr;

	int32 tag = 0;
	int16 version = 0;
	int32 length = 0;
	MetaClass* record = readClassHeader (tag, version, length);

	if (!record)
	{
		if (getError () != 0 || tag == kNullTag)
			return nullptr;
		if (tag < 0)
		{
			setError (kArchiveObjectFailed, expectedClass);
			return nullptr;
		}
		int32 index = objectTable->indexOf (UObjectEntry {.object = nullptr, .offset = static_cast<uint32> (tag), .references = 0});
		CmObject* object = index >= 0 ? objectTable->at (index).object : nullptr;
		if (!object)
		{
			setError (kArchiveObjectFailed, expectedClass);
			return nullptr;
		}
		object->addRef ();
		if (expectedClass && !object->isKindOf (expectedClass, true))
		{
			setError (kArchiveObjectFailed, object->className ());
			object->release ();
			return nullptr;
		}
		return object;
	}

	int64 start = stream->tell ();
	int64 end = start + length;

	// A nested record lies inside the one being read: a forged length that
	// reached past it would make the reader seek back and parse the same bytes
	// again, once per level.
	if (recordEnd >= 0 && end > recordEnd)
	{
		setError (kArchiveBadLength, nullptr);
		return nullptr;
	}
	if (readDepth >= kMaxDepth)
	{
		setError (kArchiveObjectFailed, record->getClassName ());
		skipRecord (length);
		return nullptr;
	}

	// A class that cannot be made, or an object of another class: the record is
	// skipped by its length, so that the next entry can still be read.
	MetaClass::CreateFunction create = record->getCreateFunction ();
	FUnknown* created = create ? create () : nullptr;
	CmObject* object = castToCmObject (created);
	if (!object)
	{
		if (created)
			created->release ();
		setError (kArchiveObjectFailed, expectedClass);
		skipRecord (length);
		return nullptr;
	}
	if (expectedClass && !object->isKindOf (expectedClass, true))
	{
		setError (kArchiveObjectFailed, object->className ());
		object->release ();
		skipRecord (length);
		return nullptr;
	}

	// The object's offset is that of its length field; the archive keeps the
	// creation reference.
	uint32 offset = static_cast<uint32> (start - 4) - static_cast<uint32> (origin);
	if (!objectTable->add (UObjectEntry {.object = object, .offset = offset, .references = 1}))
	{
		setError (kArchiveObjectFailed, object->className ());
		object->release ();
		skipRecord (length);
		return nullptr;
	}

	int32 savedVersion = currentVersion;
	int64 savedEnd = recordEnd;
	currentVersion = version;
	recordEnd = end;
	readDepth++;
	bool read = object->readFromStream (*this);
	readDepth--;
	recordEnd = savedEnd;
	if (read)
		object->addRef ();  // the caller's
	else
	{
		setError (kArchiveObjectFailed, object->className ());
		removeObjectEntry (offset, object);
	}

	// Whatever the object read, the next entry starts behind its record.
	if (stream->tell () != end && stream->seek (end, FStreamer::kSeekSet) != end)
		setError (kArchiveStreamFailed, nullptr);
	currentVersion = savedVersion;
	return read ? object : nullptr;
}

int32 CmOffsetArchive::getClassVersion (const char8* className)
{
	if (writing || !className || !classTable)
		return 0;
	for (int32 i = 0; i < classTable->getCount (); i++)
	{
		const UClassEntry& entry = classTable->at (i);
		if (entry.classRecord && FObject::isEqualClassName (entry.classRecord->getClassName (), className))
			return entry.version;
	}
	return 0;
}

bool CmOffsetArchive::retainObject (CmObject* object)
{
	if (writing || !object || !objectTable)
		return false;
	for (int32 i = objectTable->getCount () - 1; i >= 0; i--)
	{
		UObjectEntry& entry = objectTable->at (i);
		if (entry.object == object)
		{
			// The count cannot hold more; the caller keeps its reference.
			if (entry.references == UINT16_MAX)
				return false;
			entry.references++;
			return true;
		}
	}
	return false;
}

//------------------------------------------------------------------------------
// Archive files

const FFileType& getArchiveFileType ()
{
	static const FFileType type (u"Zelmorith BIN File", u"DATA", u"bin", u"bin", nullptr, nullptr);
	return type;
}

namespace {

// The path of an archive file in a default folder, with its extension; null
// when the folder is not there (or, with create, cannot be made). The caller
// releases the path.
FNPath* newArchivePath (const char16* name, FNPath::DefaultFolder folder, bool create)
{
	FNPath* path = new (std::nothrow) FNPath (FPath::kFile);
	if (!path)
		return nullptr;
	path->setName (name);
	if (!path->setDefaultFolder (folder, nullptr, create))
	{
		path->release ();
		return nullptr;
	}
	path->setFileType (getArchiveFileType ());
	path->appendExtension (false);
	return path;
}

} // namespace

bool writeObjectToFile (const char16* name, CmObject* object)
{
	if (!object)
		return false;
	TRefHolder<FNPath> path (newArchivePath (name, FNPath::kApplicationDataFolder, true), false);
	if (!path)
		return false;
	// Written beside the file, which it replaces only once it is whole: a
	// failure (a full disk, a failed close) leaves the previous file as it was.
	FNPath temporary;
	FStream* stream = createFileBeside (*path, temporary);
	if (!stream)
		return false;

	bool written;
	{
		CmOffsetArchive archive (stream, true, nullptr);
		written = object->writeToStream (archive) && archive.getError () == 0;
	}
	return replaceWithWrittenFile (stream, temporary, *path, written);
}

bool readObjectFromFile (const char16* name, CmObject* object, const CmClassAllowList& allowed)
{
	if (!object)
		return false;
	FStream* stream = nullptr;
	for (FNPath::DefaultFolder folder : {FNPath::kApplicationDataFolder, FNPath::kApplicationFolder})
	{
		TRefHolder<FNPath> path (newArchivePath (name, folder, false), false);
		if (path && (stream = nativeFileSystem->openStream (path, kOpenRead, nullptr)))
			break;
	}
	if (!stream)
		return false;

	bool read;
	{
		CmOffsetArchive archive (stream, false, nullptr);
		archive.setAllowList (&allowed);
		read = object->readFromStream (archive);
	}
	nativeFileSystem->closeStream (stream);
	return read;
}

bool archiveFileExists (const char16* name)
{
	TRefHolder<FNPath> path (newArchivePath (name, FNPath::kApplicationDataFolder, false), false);
	return path && nativeFileSystem->exists (path);
}

bool removeArchiveFile (const char16* name)
{
	TRefHolder<FNPath> path (newArchivePath (name, FNPath::kApplicationDataFolder, false), false);
	return path && nativeFileSystem->deleteFile (path);
}

bool renameArchiveFile (const char16* name, const char16* newName)
{
	TRefHolder<FNPath> path (newArchivePath (name, FNPath::kApplicationDataFolder, false), false);
	TRefHolder<FNPath> target (newArchivePath (newName, FNPath::kApplicationDataFolder, false), false);
	if (!path || !target)
		return false;
	return nativeFileSystem->rename (path, target->getName ().text16 ());
}

//------------------------------------------------------------------------------
// Archive procedures

namespace {

TLinkedList<ArchiveProcedure>& archiveProcedures ()
{
	static TLinkedList<ArchiveProcedure> procedures;
	return procedures;
}

} // namespace

void addArchiveProcedure (ArchiveProcedure procedure)
{
	archiveProcedures ().add (procedure);
}

void runArchiveProcedures ()
{
	TIterator<ArchiveProcedure>* it = archiveProcedures ().newIterator ();
	if (!it)
		return;
	while (!it->done ())
		if (ArchiveProcedure procedure = it->next ())
			procedure ();
	delete it;
}
