#include "collect/fpointerarchive.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/tarray.h"
#include "collect/cmbtree.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr int32 kNullTag = 0;
constexpr int32 kClassTag = -1;
constexpr uint32 kNumberMask = 0x7FFFFFFFu;
constexpr uint32 kClassReferenceBit = 0x80000000u;
constexpr int32 kReadTableCapacity = 4096;
constexpr int32 kWrittenNumbersOrder = 3;

// A class name as writeNarrowString wrote it: an int32 count that includes the
// 0 byte, then the bytes. It grows with the bytes that really arrive, so a
// forged count costs no more memory than the data holds.
class StoredName
{
public:
	enum Result
	{
		kRead,
		kNone,    // a count below 1
		kFailed   // the stream ended
	};

	StoredName () = default;
	~StoredName () { free (text); }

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
		text[have] = 0;
		return kRead;
	}

	const char8* get () const { return text; }

	StoredName (const StoredName&) = delete;
	StoredName& operator= (const StoredName&) = delete;

private:
	char8* text = nullptr;
};

} // namespace

//------------------------------------------------------------------------------
// FPointer and FIndex

FPointer::FPointer (const void* pointer) : pointer (pointer) {}

FPointer::FPointer (const FPointer& other) : CmObject (), pointer (other.pointer) {}

FPointer::~FPointer () {}

int32 FPointer::compare (CmObject* other)
{
	if (!other || !other->isKindOf (FPointer::classID (), true))
		return -1;
	uintptr_t self = reinterpret_cast<uintptr_t> (pointer);
	uintptr_t that = reinterpret_cast<uintptr_t> (static_cast<FPointer*> (other)->pointer);
	return self > that ? 1 : (self < that ? -1 : 0);
}

CmObject* FPointer::clone ()
{
	return new (std::nothrow) FPointer (*this);
}

FIndex::FIndex (int32 number) : number (number) {}

FIndex::FIndex (const FIndex& other) : CmObject (), number (other.number) {}

FIndex::~FIndex () {}

CmObject* FIndex::clone ()
{
	return new (std::nothrow) FIndex (*this);
}

//------------------------------------------------------------------------------
// FPointerArchive

// Entry N of the reader is the class or the shared object numbered N. The
// kind keeps the two apart, so that a number read from the data never turns a
// class record into an object or the other way round.
struct FPointerArchive::ReadEntry
{
	enum Kind : int32
	{
		kEmpty,   // entry 0, an object that was not made, or one whose reading failed
		kClass,   // pointer: the MetaClass, null when unknown or refused
		kObject   // pointer: the CmObject, with one reference held by the archive
	};

	int32 version = 0;
	void* pointer = nullptr;
	Kind kind = kEmpty;

	bool operator== (const ReadEntry& other) const { return kind == other.kind && pointer == other.pointer; }
};

FPointerArchive::FPointerArchive (FStream* stream, bool writing, IArchiveErrorListener* listener)
: CmObjectArchive (stream, writing, listener), nextNumber (1), readTable (nullptr), writtenNumbers (nullptr)
{
	if (writing)
	{
		writtenNumbers = new (std::nothrow) CmBTreeDictionary (kWrittenNumbersOrder);
		if (writtenNumbers)
			writtenNumbers->ownership = 1;
	}
	else
	{
		readTable = new (std::nothrow) TArray<ReadEntry> (kReadTableCapacity, kReadTableCapacity);
		if (readTable && !readTable->add (ReadEntry {}))
		{
			delete readTable;
			readTable = nullptr;
		}
	}
	if (!writtenNumbers && !readTable)
		error = kArchiveStreamFailed;
	currentVersion = 0;
}

FPointerArchive::~FPointerArchive ()
{
	if (writtenNumbers)
		writtenNumbers->release ();
	if (readTable)
	{
		for (int32 i = readTable->getCount () - 1; i >= 0; i--)
			clearEntry (i);
		delete readTable;
	}
}

void FPointerArchive::clearEntry (int32 index)
{
	ReadEntry& entry = readTable->at (index);
	void* held = entry.kind == ReadEntry::kObject ? entry.pointer : nullptr;
	entry = ReadEntry {};
	if (held)
		static_cast<CmObject*> (held)->release ();
}

//------------------------------------------------------------------------------
// Writing

int32 FPointerArchive::findNumber (const void* key)
{
	if (!writtenNumbers || !key)
		return 0;
	FPointer probe (key);
	CmObject* value = writtenNumbers->getValue (&probe);
	return value ? static_cast<FIndex*> (value)->getNumber () : 0;
}

void FPointerArchive::addNumber (const void* key)
{
	// The number is taken even when it cannot be kept, so that the reader,
	// which counts every definition and shared record, stays in step.
	int32 number = nextNumber++;
	if (!writtenNumbers)
		return;
	auto* index = new (std::nothrow) FIndex (number);
	auto* pointer = new (std::nothrow) FPointer (key);
	if (index && pointer && writtenNumbers->put (pointer, index))
		return;
	if (index)
		index->release ();
	if (pointer)
		pointer->release ();
}

bool FPointerArchive::writeClassHeader (MetaClass* classRecord)
{
	if (int32 number = findNumber (classRecord))
		return stream->writeInt32 (static_cast<int32> (kClassReferenceBit | static_cast<uint32> (number)));
	bool written = stream->writeInt32 (kClassTag) && stream->writeNarrowString (classRecord->getClassName ())
	               && stream->writeInt16 (static_cast<int16> (classRecord->getVersion ()));
	addNumber (classRecord);
	return written;
}

bool FPointerArchive::writeObject (CmObject* object, bool share)
{
	if (!writing || getError () != 0)
		return false;

	if (!object)
	{
		if (stream->writeInt32 (kNullTag))
			return true;
		setError (kArchiveStreamFailed, nullptr);
		return false;
	}

	if (share)
		if (int32 number = findNumber (object))
		{
			if (stream->writeInt32 (number))
				return true;
			setError (kArchiveStreamFailed, nullptr);
			return false;
		}

	// The reader fails a record nested deeper: a save must fail here rather
	// than replace a readable file with one that never opens again.
	if (writeDepth >= kMaxDepth)
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}

	MetaClass* record = object->getMetaClass ();
	if (!record || !writeClassHeader (record))
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}
	if (share)
		addNumber (object);

	// The reader cannot skip a broken record, so a failed object fails the
	// whole archive.
	writeDepth++;
	bool written = object->writeToStream (*this);
	writeDepth--;
	if (!written)
	{
		setError (kArchiveStreamFailed, object->className ());
		return false;
	}
	return getError () == 0;
}

bool FPointerArchive::writeClass (MetaClass* classRecord)
{
	if (!writing || !classRecord || getError () != 0)
		return false;
	if (writeClassHeader (classRecord))
		return true;
	setError (kArchiveStreamFailed, nullptr);
	return false;
}

//------------------------------------------------------------------------------
// Reading

MetaClass* FPointerArchive::readClassHeader (int32& tag, int16& version)
{
	version = 0;
	tag = kNullTag;
	if (!readTable)
		return nullptr;
	if (!stream->readInt32 (tag))
	{
		setError (kArchiveStreamFailed, nullptr);
		return nullptr;
	}
	if (tag == kNullTag || tag > 0)
		return nullptr;

	if (tag == kClassTag)
	{
		StoredName name;
		StoredName::Result result = name.read (*stream);
		if (result == StoredName::kNone)
			return nullptr;
		if (result == StoredName::kFailed || !stream->readInt16 (version))
		{
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
		ClassFactory* factory = ClassFactory::instance (true);
		MetaClass* record = factory ? factory->findByName (name.get ()) : nullptr;
		if (record && !isAllowed (*record))
			record = nullptr;
		// Unknown and refused classes keep their number, with no record.
		if (!readTable->add (ReadEntry {version, record, ReadEntry::kClass}))
			setError (kArchiveStreamFailed, nullptr);
		return record;
	}

	// A class reference.
	uint32 number = static_cast<uint32> (tag) & kNumberMask;
	if (number >= static_cast<uint32> (readTable->getCount ()))
		return nullptr;
	const ReadEntry& entry = readTable->at (static_cast<int32> (number));
	if (entry.kind != ReadEntry::kClass)
		return nullptr;
	version = static_cast<int16> (entry.version);
	return static_cast<MetaClass*> (entry.pointer);
}

MetaClass* FPointerArchive::readClass ()
{
	if (writing)
		return nullptr;
	int32 tag = 0;
	int16 version = 0;
	return readClassHeader (tag, version);
}

CmObject* FPointerArchive::readObject (const char8* expectedClass, bool share)
{
	if (writing || !readTable)
		return nullptr;
	if (error != kArchiveStreamFailed)
		error = 0;

	int32 tag = 0;
	int16 version = 0;
	MetaClass* record = readClassHeader (tag, version);

	if (!record)
	{
		if (getError () != 0 || tag == kNullTag)
			return nullptr;
		if (tag < 0)
		{
			// An unknown or refused class, a number that names no class, or a
			// definition without a name.
			setError (kArchiveObjectFailed, nullptr);
			return nullptr;
		}
		CmObject* object = nullptr;
		if (tag < readTable->getCount ())
			if (const ReadEntry& entry = readTable->at (tag); entry.kind == ReadEntry::kObject)
				object = static_cast<CmObject*> (entry.pointer);
		if (!object || (expectedClass && !object->isKindOf (expectedClass, true)))
		{
			setError (kArchiveObjectFailed, nullptr);
			return nullptr;
		}
		object->addRef ();
		return object;
	}

	// Each level of nesting is a call deeper: a few bytes a level would run the
	// stack out. The record cannot be skipped, so nothing after it is readable.
	if (readDepth >= kMaxDepth)
	{
		setError (kArchiveStreamFailed, record->getClassName ());
		return nullptr;
	}

	MetaClass::CreateFunction create = record->getCreateFunction ();
	FUnknown* created = create ? create () : nullptr;
	CmObject* object = castToCmObject (created);
	if (!object && created)
		created->release ();

	// The number is taken also when nothing was made, so that later numbers
	// stay in step with the writer's.
	int32 entryIndex = -1;
	if (share)
	{
		entryIndex = readTable->getCount ();
		ReadEntry entry {0, object, object ? ReadEntry::kObject : ReadEntry::kEmpty};
		if (!readTable->add (entry))
		{
			if (object)
				object->release ();
			setError (kArchiveStreamFailed, nullptr);
			return nullptr;
		}
		if (object)
			object->addRef ();  // the archive's, for the pass
	}

	if (!object)
		return nullptr;

	if (expectedClass && !object->isKindOf (expectedClass, true))
	{
		if (entryIndex >= 0)
			clearEntry (entryIndex);
		object->release ();
		setError (kArchiveObjectFailed, nullptr);
		return nullptr;
	}

	int32 savedVersion = currentVersion;
	currentVersion = version;
	readDepth++;
	bool read = object->readFromStream (*this);
	readDepth--;
	if (!read)
	{
		// The stream position is lost. Released, not deleted: an object read
		// inside this one may hold it through a reference.
		if (entryIndex >= 0)
			clearEntry (entryIndex);
		object->release ();
		object = nullptr;
		setError (kArchiveStreamFailed, nullptr);
	}
	currentVersion = savedVersion;
	return object;
}
