#pragma once
// FMemoryStream, a stream over a growable block it owns or over a caller's
// fixed block, and FBufferStream, a thin stream over a Buffer.

#include "base/fstream.h"

#include <cstring>

class Buffer;

// The plain FUnknown sub-object that the memory stream hands out for its class ID.
class FMemoryStreamUnknown: public FUnknown
{
};

// A stream over one block of memory. An owned block grows in multiples of 4096
// bytes, and a write past its end at least doubles it; a caller's block is read and overwritten in place, never reallocated
// or freed, and a write that does not fit makes the stream fail. After a
// failed growth the stream stays invalid and takes no more writes until it
// is detached or given a new block. Bytes that enter the content between the
// old end and a later write position are zeros.
class FMemoryStream: public FStream, public ISizeableByteStream, public FMemoryStreamUnknown
{
public:
	DECLARE_CMCLASS (FMemoryStream, FStream)

	// Empty and owning.
	FMemoryStream ();
	// Over the caller's block of size bytes, all of them content.
	FMemoryStream (void* memory, int32 size);
	// An owned copy of the other's content, positioned at its end.
	FMemoryStream (const FMemoryStream& other);
	~FMemoryStream () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	// FStreamer: reads stop at the end; seeks are not limited to the content,
	// except from the end, which never lands beyond it.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override { return position; }
	using FStream::seek;
	using FStream::tell;

	// FStream
	FMemoryStream* clone () override;
	void rewind () override;
	bool isValid () override { return !allocationFailed; }
	// Sets the size to position + size first; a memory source is copied
	// directly, as much of it as remains.
	bool copyFrom (FStream* source, uint32 size) override;
	// The whole content in one write.
	bool copyAllTo (FStream* target) override;

	// CmObject: in an archive, an int32 byte count and that many bytes. Reading
	// fails when the count cannot be read, is negative or its bytes do not all
	// arrive; a count of 0 leaves the stream as it was.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// In an attribute tree, the content as the binary value "Data", which
	// refers to this stream's block. Restoring sizes the stream to the value
	// (empties it when there is none) and copies the bytes; false when the
	// size cannot be had.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;

	// ISizeableByteStream
	tresult getStreamSize (int64* size) override;
	// kResultFailed when the stream could not grow.
	tresult setStreamSize (int64 size) override;

	void* getData () const { return data; }
	int64 getSize () const { return size; }
	// Whether the block is the stream's own, growing with the writes; a
	// caller's block is written in place and a write that does not fit fails.
	bool ownsBlock () const { return ownsMemory; }
	// 0: values are written in the machine's byte order.
	int16 getByteOrder () const { return byteOrder; }
	// For writers that know their stream is a memory stream (the object
	// archive), without a virtual call: writeRaw, inline while the bytes fit
	// the block at a position inside the content.
	int64 writeInPlace (const void* buffer, int64 count)
	{
		if (!fitsInPlace (count) || !buffer)
			return FMemoryStream::writeRaw (buffer, count);
		memmove (data + position, buffer, static_cast<size_t> (count));
		position += count;
		if (position > size)
			size = position;
		return count;
	}
	// Writes count bytes over the content at offset at, leaving the position
	// where it is. False, with nothing written, when they do not all lie
	// inside the content or the stream takes no more writes.
	bool overwrite (int64 at, const void* buffer, int64 count)
	{
		if (allocationFailed || !data || !buffer || at < 0 || count < 0 || count > size - at)
			return false;
		memmove (data + at, buffer, static_cast<size_t> (count));
		return true;
	}

	// Grows the allocation to hold newSize bytes (never shrinks it) and makes
	// newSize the end; 0 or less frees an owned block and empties the stream.
	void setSize (int64 newSize);
	// Hands the block to the caller, who frees it with free; the stream keeps
	// its size but no block.
	void* detachData ();
	// Shrinks an owned allocation to the size (frees it for size 0); false for
	// a caller's block.
	bool truncateToSize ();
	// The size becomes the position, then truncateToSize.
	bool truncateAtPosition ();
	// Position and size 0; the block is kept.
	void clear ();
	// Takes the other's block, sizes, position and byte order, leaving it
	// empty and owning; nothing when other is this stream.
	void take (FMemoryStream& other);

	// The class ID, ed 33 75 0e da 80 2b 4e 9d c3 65 29 c3 04 a5 df in memory order.
	static const FUID cid;

protected:
	// Whether count bytes go to the position without growing the block or
	// filling a gap.
	bool fitsInPlace (int64 count) const
	{
		return !allocationFailed && data && position >= 0 && position <= size && count > 0 && count <= allocated - position;
	}
	void freeBlock ();
	// writeRaw for any count, growing the block.
	int64 writeAny (const void* buffer, int64 count);
	// setSize with an allocation of at least least bytes (least >= newSize).
	void resize (int64 newSize, int64 least);

	uint8* data;
	int64 allocated;
	int64 size;
	bool ownsMemory;
	bool allocationFailed;
	int64 position;
};

// Test control: the next count block allocations of FMemoryStream fail as if
// the heap were exhausted. Only tests call it.
namespace MemoryStreamTesting {
void failNextAllocations (int32 count);
}

// A stream over a Buffer that it neither owns nor releases. The position is the
// buffer's used size, the end its allocated size; writes append through the
// buffer and grow it. Copies share the buffer.
class FBufferStream: public FStream
{
public:
	DECLARE_FCLASS (FBufferStream, FStream)

	explicit FBufferStream (Buffer* buffer);
	FBufferStream (const FBufferStream& other);

	// A read with nothing left resets the used size to 0 and answers 0.
	int64 readRaw (void* buffer, int64 size) override;
	int64 writeRaw (const void* buffer, int64 size) override;
	// Mode 2 counts back from the allocated size. Answers the used size.
	int64 seek (int64 position, int32 mode) override;
	int64 tell () override;
	using FStream::seek;
	using FStream::tell;

	FBufferStream* clone () override;
	void rewind () override;

private:
	Buffer* buffer;
};
