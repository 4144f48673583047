#include "base/fmemorystream.h"

#include "base/fattributes.h"
#include "base/fbuffer.h"
#include "base/fclassregistry.h"
#include "collect/cmarchive.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

constinit const FUID FMemoryStream::cid (0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF);

MetaClass FMemoryStream::metaClass ("FMemoryStream", &createFObject<FMemoryStream>, nullptr, &FStream::metaClass);

namespace {

constexpr int64 kGranule = 4096;

FUnknown* createByClassID ()
{
	auto* stream = new (std::nothrow) FMemoryStream;
	return stream ? static_cast<FUnknown*> (static_cast<FMemoryStreamUnknown*> (stream)) : nullptr;
}

// The second record: known by class ID only, handing out the plain sub-object.
MetaClass memoryStreamByClassID (nullptr, &createByClassID, FMemoryStream::cid);

std::atomic<int32> failingAllocations {0};

bool allocationFails ()
{
	int32 left = failingAllocations.load ();
	while (left > 0)
		if (failingAllocations.compare_exchange_weak (left, left - 1))
			return true;
	return false;
}

uint8* allocateBlock (int64 size)
{
	if (allocationFails () || static_cast<uint64> (size) > SIZE_MAX)
		return nullptr;
	return static_cast<uint8*> (malloc (static_cast<size_t> (size)));
}

uint8* reallocateBlock (uint8* block, int64 size)
{
	if (allocationFails () || static_cast<uint64> (size) > SIZE_MAX)
		return nullptr;
	return static_cast<uint8*> (realloc (block, static_cast<size_t> (size)));
}

// The single values of the typed reads and writes are copied in place rather
// than through a call. memmove: a stream may copy from its own block.
inline void copyBytes (void* to, const void* from, int64 count)
{
	switch (count)
	{
	case 2:
		memmove (to, from, 2);
		break;
	case 4:
		memmove (to, from, 4);
		break;
	case 8:
		memmove (to, from, 8);
		break;
	default:
		memmove (to, from, static_cast<size_t> (count));
		break;
	}
}

} // namespace

namespace MemoryStreamTesting {
void failNextAllocations (int32 count)
{
	failingAllocations = count;
}
} // namespace MemoryStreamTesting

//------------------------------------------------------------------------------
// FMemoryStream

FMemoryStream::FMemoryStream ()
: data (nullptr), allocated (0), size (0), ownsMemory (true), allocationFailed (false), position (0)
{}

FMemoryStream::FMemoryStream (void* memory, int32 size)
: data (static_cast<uint8*> (memory)),
  allocated (size),
  size (size),
  ownsMemory (false),
  allocationFailed (false),
  position (0)
{}

FMemoryStream::FMemoryStream (const FMemoryStream& other)
: FStream (other),
  ISizeableByteStream (),
  FMemoryStreamUnknown (),
  data (nullptr),
  allocated (0),
  size (0),
  ownsMemory (true),
  allocationFailed (false),
  position (0)
{
	if (other.data && other.size > 0)
		writeRaw (other.data, other.size);
}

FMemoryStream::~FMemoryStream ()
{
	freeBlock ();
}

void FMemoryStream::freeBlock ()
{
	if (ownsMemory && data)
		free (data);
	data = nullptr;
}

tresult FMemoryStream::queryInterface (const uint8* iid, void** obj)
{
	if (iid && cid == iid)
	{
		addRef ();
		*obj = static_cast<FUnknown*> (static_cast<FMemoryStreamUnknown*> (this));
		return kResultOk;
	}
	if (iid && ISizeableByteStream::iid == iid)
	{
		addRef ();
		*obj = static_cast<ISizeableByteStream*> (this);
		return kResultOk;
	}
	return FStream::queryInterface (iid, obj);
}

uint32 FMemoryStream::addRef ()
{
	return FStream::addRef ();
}

uint32 FMemoryStream::release ()
{
	return FStream::release ();
}

int64 FMemoryStream::readRaw (void* buffer, int64 count)
{
	if (!data || !buffer || count < 0 || position < 0)
		return 0;
	if (count > size - position)
	{
		count = size - position;
		if (count <= 0)
		{
			position = size;
			return 0;
		}
	}
	copyBytes (buffer, data + position, count);
	position += count;
	return count;
}

int64 FMemoryStream::writeRaw (const void* buffer, int64 count)
{
	// The typed writes' single values, into a block with room at a position
	// inside the content, take no call. (Locals: the stores may alias the
	// members.)
	uint8* block = data;
	int64 at = position;
	int64 end = size;
	if (!allocationFailed && block && buffer && at >= 0 && at <= end && count <= allocated - at
	    && (count == 4 || count == 8 || count == 2 || count == 1))
	{
		switch (count)
		{
		case 8:
			memmove (block + at, buffer, 8);
			break;
		case 4:
			memmove (block + at, buffer, 4);
			break;
		case 2:
			memmove (block + at, buffer, 2);
			break;
		default:
			memmove (block + at, buffer, 1);
			break;
		}
		position = at + count;
		if (at + count > end)
			size = at + count;
		return count;
	}
	return writeAny (buffer, count);
}

// Kept out of writeRaw, whose usual case then saves no registers.
[[gnu::noinline]] int64 FMemoryStream::writeAny (const void* buffer, int64 count)
{
	if (allocationFailed)
		return 0;
	if (!buffer || count <= 0 || position < 0 || count > INT64_MAX - position)
		return 0;
	int64 oldSize = size;
	int64 end = position + count;
	if (end > size)
	{
		if (end > allocated)
		{
			// Appending at least doubles the block, so a long series of small
			// writes copies the content a few times rather than once per granule.
			int64 wanted = allocated > 0 && allocated <= INT64_MAX / 2 ? allocated * 2 : end;
			resize (end, end > wanted ? end : wanted);
		}
		else
			size = end;
	}
	// A caller's block that is too small, or a failed growth.
	if (!data || allocated < end)
		return 0;
	// No heap garbage may enter the content through a gap.
	if (position > oldSize)
		memset (data + oldSize, 0, static_cast<size_t> (position - oldSize));
	copyBytes (data + position, buffer, count);
	position += count;
	return count;
}

int64 FMemoryStream::seek (int64 pos, int32 mode)
{
	switch (mode)
	{
	case kSeekSet:
		position = pos;
		break;
	case kSeekCurrent:
		position += pos;
		break;
	case kSeekEnd:
		position = pos > 0 ? size : size + pos;
		break;
	default:
		break;
	}
	return position;
}

FMemoryStream* FMemoryStream::clone ()
{
	return new (std::nothrow) FMemoryStream (*this);
}

void FMemoryStream::rewind ()
{
	position = 0;
}

void FMemoryStream::setSize (int64 newSize)
{
	resize (newSize, newSize);
}

void FMemoryStream::resize (int64 newSize, int64 least)
{
	if (newSize <= 0)
	{
		freeBlock ();
		allocated = size = position = 0;
		return;
	}
	// Content that is really in the block; beyond it, bytes become zeros.
	int64 valid = data ? (size < allocated ? size : allocated) : 0;
	int64 wanted = least > allocated ? least : allocated;
	if (wanted > INT64_MAX - kGranule)
	{
		allocationFailed = true;
		return;
	}
	wanted = ((wanted - 1) / kGranule + 1) * kGranule;
	if (wanted != allocated)
	{
		if (data && !ownsMemory)
		{
			allocationFailed = true;
			return;
		}
		ownsMemory = true;
		uint8* block;
		if (data)
		{
			block = reallocateBlock (data, wanted);
			if (!block)
			{
				block = allocateBlock (wanted);
				if (block)
				{
					memcpy (block, data, static_cast<size_t> (allocated < wanted ? allocated : wanted));
					free (data);
				}
			}
		}
		else
			block = allocateBlock (wanted);
		if (!block)
		{
			// The content is dropped with the old block.
			freeBlock ();
			allocationFailed = true;
			allocated = size = position = 0;
			return;
		}
		data = block;
		allocated = wanted;
	}
	if (newSize > valid)
		memset (data + valid, 0, static_cast<size_t> (newSize - valid));
	size = newSize;
}

void* FMemoryStream::detachData ()
{
	void* block = data;
	data = nullptr;
	allocated = 0;
	position = 0;
	ownsMemory = true;
	allocationFailed = false;
	return block;
}

bool FMemoryStream::truncateToSize ()
{
	if (data && !ownsMemory)
		return false;
	if (!data)
		return true;
	if (size <= 0)
	{
		freeBlock ();
		allocated = 0;
		return true;
	}
	if (size < allocated)
		if (uint8* block = reallocateBlock (data, size))
		{
			data = block;
			allocated = size;
		}
	return true;
}

bool FMemoryStream::truncateAtPosition ()
{
	size = position;
	return truncateToSize ();
}

void FMemoryStream::clear ()
{
	position = 0;
	size = 0;
}

void FMemoryStream::take (FMemoryStream& other)
{
	if (&other == this)
		return;
	freeBlock ();
	data = other.data;
	allocated = other.allocated;
	ownsMemory = other.ownsMemory;
	size = other.size;
	position = other.position;
	byteOrder = other.byteOrder;
	allocationFailed = false;
	other.data = nullptr;
	other.allocated = 0;
	other.size = 0;
	other.position = 0;
	other.ownsMemory = true;
}

bool FMemoryStream::copyFrom (FStream* source, uint32 count)
{
	setSize (position + count);
	if (source && source->isKindOf (FMemoryStream::classID (), true))
	{
		auto* memory = static_cast<FMemoryStream*> (source);
		int64 remaining = memory->data && memory->position >= 0 ? memory->size - memory->position : 0;
		int64 n = count < remaining ? count : remaining;
		if (n <= 0)
			return true;
		int64 written = writeRaw (memory->data + memory->position, n);
		memory->seek (n, kSeekCurrent);
		return written == n;
	}
	return FStream::copyFrom (source, count);
}

bool FMemoryStream::copyAllTo (FStream* target)
{
	if (position != 0)
		rewind ();
	if (!target)
		return false;
	if (size <= 0)
		return true;
	if (!data)
		return false;
	return target->writeRaw (data, size) == size;
}

bool FMemoryStream::readFromStream (CmObjectArchive& archive)
{
	FStream* source = archive.getStream ();
	int32 count = 0;
	if (!source || !source->readInt32 (count) || count < 0)
		return false;
	if (count == 0)
		return true;
	// The block grows as the bytes arrive rather than by the stored count, so
	// a damaged or forged count cannot claim memory the data does not have.
	setSize (0);
	rewind ();
	// A source that ends early still makes the copy succeed; the bytes that
	// arrived tell whether the whole block was there.
	int64 before = source->tell ();
	bool copied = FStream::copyFrom (source, static_cast<uint32> (count)) && source->tell () - before == count;
	rewind ();
	return copied;
}

bool FMemoryStream::writeToStream (CmObjectArchive& archive)
{
	FStream* target = archive.getStream ();
	// The count is 32-bit: a larger block has no stored form.
	if (!target || size > INT32_MAX)
		return false;
	int32 count = data ? static_cast<int32> (size) : 0;
	bool written = target->writeInt32 (count);
	if (count > 0)
		written = target->writeRaw (data, count) == count && written;
	return written;
}

bool FMemoryStream::storeAttributes (FAttributes* attributes)
{
	// The byte count of a binary value is 32-bit.
	if (!attributes || size > UINT32_MAX)
		return false;
	// The tree refers to the block without copying it; it must not outlive
	// this content unless it is detached.
	return attributes->setBinary ("Data", data, data ? static_cast<uint32> (size) : 0, false) == kResultOk;
}

bool FMemoryStream::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	uint32 count = attributes->getBinarySize ("Data");
	setSize (count);
	if (count == 0)
		return true;
	if (size != count)
		return false;
	rewind ();
	attributes->getBinary ("Data", data, count);
	return true;
}

tresult FMemoryStream::getStreamSize (int64* streamSize)
{
	if (streamSize)
		*streamSize = size;
	return kResultOk;
}

tresult FMemoryStream::setStreamSize (int64 newSize)
{
	setSize (newSize);
	return allocationFailed ? kResultFailed : kResultOk;
}

//------------------------------------------------------------------------------
// FBufferStream

FBufferStream::FBufferStream (Buffer* buffer) : buffer (buffer) {}

FBufferStream::FBufferStream (const FBufferStream& other) : FStream (other), buffer (other.buffer) {}

int64 FBufferStream::readRaw (void* dest, int64 count)
{
	if (!buffer || !dest || count <= 0)
		return 0;
	int64 used = buffer->getUsedSize ();
	int64 end = buffer->getSize ();
	if (count > end - used)
	{
		count = end - used;
		if (count <= 0)
		{
			buffer->setUsedSize (0);
			return 0;
		}
	}
	memcpy (dest, static_cast<const uint8*> (buffer->getData ()) + used, static_cast<size_t> (count));
	buffer->setUsedSize (static_cast<uint32> (used + count));
	return count;
}

int64 FBufferStream::writeRaw (const void* source, int64 count)
{
	if (count <= 0)
		return count;
	// A buffer that could not grow took nothing; nor does a count beyond 32 bits.
	if (!buffer || count > UINT32_MAX || !buffer->put (source, static_cast<uint32> (count)))
		return 0;
	return count;
}

int64 FBufferStream::seek (int64 pos, int32 mode)
{
	if (!buffer)
		return 0;
	int64 used = buffer->getUsedSize ();
	int64 target = used;
	switch (mode)
	{
	case kSeekSet:
		target = pos;
		break;
	case kSeekCurrent:
		target = used + pos;
		break;
	case kSeekEnd:
		target = static_cast<int64> (buffer->getSize ()) - pos;
		break;
	default:
		return used;
	}
	// A target outside 32 bits cannot be a used size; it leaves the position.
	if (target >= 0 && target <= UINT32_MAX)
	{
		if (mode != kSeekEnd && !buffer->grow (static_cast<uint32> (target)))
			return buffer->getUsedSize ();
		buffer->setUsedSize (static_cast<uint32> (target));
	}
	return buffer->getUsedSize ();
}

int64 FBufferStream::tell ()
{
	return buffer ? buffer->getUsedSize () : 0;
}

FBufferStream* FBufferStream::clone ()
{
	return new (std::nothrow) FBufferStream (*this);
}

void FBufferStream::rewind ()
{
	if (buffer)
		buffer->setUsedSize (0);
}
