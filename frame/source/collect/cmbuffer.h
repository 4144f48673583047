#pragma once
// CmBuffer, the byte block as a framework object, and CmBufferPool, which keeps
// spare blocks so that the next user takes over their memory.

#include "collect/cmarray.h"

#include "base/fbuffer.h"
#include "base/fthread.h"

class FStream;

// A Buffer that is also a CmObject: reference counted, compared by content,
// storable in an archive and creatable by its class name "CmBuffer". Identity
// object like every CmObject; the block itself has no lock.
class CmBuffer: public Buffer, public CmObject
{
public:
	DECLARE_CMCLASS (CmBuffer, CmObject)

	// Each builds the Buffer part with the Buffer constructor of the same
	// arguments; a failed allocation leaves an empty block.
	CmBuffer ();
	explicit CmBuffer (uint32 size);
	CmBuffer (uint32 size, uint8 value);
	CmBuffer (const void* bytes, uint32 size);
	explicit CmBuffer (const Buffer& other);
	~CmBuffer () override;

	// The Buffer equality: same allocated size and the same bytes over the whole
	// block. False for null and for objects that are not CmBuffers.
	bool isEqual (CmObject* other) override;
	// Stored form: uint32 allocated size, uint32 used size, then the whole block
	// (also past the used size), in the stream's byte order. Reading fails when
	// the form is cut short, leaving the buffer empty; a stored used size past
	// the block is lowered to the block's size. The block's memory is claimed
	// as its bytes arrive, so a damaged size costs no more than the data behind
	// it.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// A new CmBuffer (owned by the caller) with a copy of the whole block, the
	// used size and the grow step; null when it cannot be made.
	CmBuffer* clone () override;

	// The stored form straight on a stream, without an archive; as the two
	// above. False for a null stream.
	bool writeBufferToStream (FStream* stream);
	bool readBufferFromStream (FStream* stream);
};

// Spare blocks, each kept in a CmBuffer, in the order they were given back.
// The array is used in ownership mode 0 and holds one reference to each
// element, which the pool itself gives back. Every pool operation takes the
// pool's lock, so any thread may take and give back blocks; the array's own
// operations, called directly, are not locked.
class CmBufferPool: public CmArray
{
public:
	DECLARE_FCLASS (CmBufferPool, CmArray)

	// Capacity 0, grow step 10, mode 0.
	CmBufferPool ();
	// Frees every pooled block.
	~CmBufferPool () override;

	// Gives buffer at least size bytes. A buffer that has a block is only
	// resized to exactly size; an empty one takes over the first pooled block
	// that is large enough (which may be larger and keeps the used size it was
	// given back with), else a fresh block of exactly size. Nothing for size 0.
	// When memory runs out the buffer is left smaller than size.
	void take (Buffer& buffer, uint32 size);
	// Moves the buffer's block into the pool, leaving the buffer empty; nothing
	// for a buffer without a block.
	void giveBack (Buffer& buffer);
	// The first pooled CmBuffer of at least size bytes, or a new one of size
	// bytes (also for size 0); the caller owns the reference. Null when none can
	// be made; a new one whose block could not be had has size 0.
	CmBuffer* takeBuffer (uint32 size);
	// Takes over the caller's reference: a buffer with a block goes into the
	// pool, an empty one is released. Nothing for null.
	void giveBackBuffer (CmBuffer* buffer);
	// Frees the blocks given back last until at most maxCount remain; nothing
	// for a negative maxCount.
	void trim (int32 maxCount);

private:
	// Appends under the lock, taking over the buffer's reference; releases the
	// buffer when the array cannot grow.
	void append (CmBuffer* buffer);
	// Removes the first element of at least size bytes; null when there is none.
	CmBuffer* removeFirstFit (uint32 size);

	FLock lock;
};

// The process-wide pool, built at start-up and destroyed at exit.
extern CmBufferPool gBufferPool;
