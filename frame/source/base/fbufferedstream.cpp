/*
 * Passes bytes between a caller and a source stream through one block held in memory. In the read
 * and write cache, a buffered transfer copies what fits in the current block and then calls seek,
 * which writes a changed block back and selects the next one; the following pass loads it. A used
 * size of 0 marks a block that is not loaded, and flush returns it to that state. The read-only
 * stream counts the bytes it still holds instead, and its source stands that far ahead of its own
 * position.
 */
#include "base/fbufferedstream.h"

#include "base/ffilestream.h"
#include "base/fprogress.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Positions come from callers; a sum that leaves int64 sticks at its limit.
int64 addClamped (int64 a, int64 b)
{
	int64 sum;
	// Signed overflow is undefined, so the builtin detects it. Both operands then have the same
	// sign, so b alone tells which limit was passed.
	if (__builtin_add_overflow (a, b, &sum))
		return b > 0 ? INT64_MAX : INT64_MIN;
	return sum;
}

} // namespace

//------------------------------------------------------------------------------
// FBufferedStream

FBufferedStream::FBufferedStream (FStream* source, uint32 blockSize, bool writable, CmBufferPool* pool)
: source (nullptr),
  blockIndex (0),
  position (0),
  size (0),
  progressStep (0),
  flags (writable ? kWritable : 0),
  progress (nullptr),
  pool (pool)
{
	if (pool)
		pool->take (block, blockSize);
	else
		(void)block.grow (blockSize);
	// A pooled block brings its last user's bytes; the parts of a block that
	// no write reached must go to the source as zeros.
	block.setUsedSize (0);
	block.fill (0);
	// The block must have its size by now, since setSource divides the position by it.
	setSource (source);
}

FBufferedStream::FBufferedStream ()
: source (nullptr), blockIndex (0), position (0), size (0), progressStep (0), flags (0), progress (nullptr), pool (nullptr)
{
}

// Serves clone, which flushes a changed block first, so the copy starts clean and the same change
// is not written twice.
FBufferedStream::FBufferedStream (const FBufferedStream& other)
: FStream (other),
  source (other.source),
  block (static_cast<const Buffer&> (other.block)),
  blockIndex (other.blockIndex),
  position (other.position),
  size (other.size),
  progressStep (0),
  flags (static_cast<uint16> (other.flags & ~kDirty)),
  progress (nullptr),
  pool (other.pool)
{
	if (source)
		source->addRef ();
}

FBufferedStream::~FBufferedStream ()
{
	if ((flags & kWritable) && source)
	{
		// Must precede the size comparison, because writing the block back can lengthen the file.
		// With blocks of 4096 and a size of 5000, the write ends at 8192 and the file is then cut
		// to 5000.
		flush ();
		if (source->isKindOf (FFileStream::classID (), true))
		{
			// The last block went back whole, past the content's end.
			FFileStream* file = static_cast<FFileStream*> (source);
			if (file->getSize () != size)
				file->setSize (size);
		}
	}
	if (source)
		source->release ();
	if (pool)
		pool->giveBack (block);
}

void FBufferedStream::setSource (FStream* newSource)
{
	if (source)
		flush ();  // pending changes belong to the old source
	// Taken before the old reference is dropped, so that setting the same source again cannot
	// destroy it.
	if (newSource)
		newSource->addRef ();
	if (source)
		source->release ();
	source = newSource;
	flags &= ~kDirty;
	block.setUsedSize (0);
	if (!source)
		return;

	// The byte order is FStreamer's protected field; a member pointer named
	// through this class may read it on another stream.
	int16 FStreamer::*order = &FBufferedStream::byteOrder;
	byteOrder = source->*order;

	// The position is noted before the seek to the end, which measures the size and moves the
	// source. A negative answer from either call counts as 0.
	position = std::max<int64> (source->tell (), 0);
	uint32 blockSize = block.getSize ();
	blockIndex = blockSize > 0 ? position / blockSize : 0;
	int64 end = source->seek (0, kSeekEnd);
	size = std::max<int64> (end, 0);
	if (end != position)
		source->seek (position, kSeekSet);
}

int64 FBufferedStream::readRaw (void* buffer, int64 count)
{
	if (progress && progress->isCancelled ())
		return -1;
	if (count <= 0)
		return 0;
	uint32 blockSize = block.getSize ();
	if (!source || blockSize == 0 || !buffer)
		return -1;

	uint8* dest = static_cast<uint8*> (buffer);
	int64 copied = 0;
	while (copied < count)
	{
		if (block.getUsedSize () == 0)
			loadBlock ();
		int64 offset = position % blockSize;
		int64 used = block.getUsedSize ();
		// Also true after a failed load, when no bytes are valid; the loop then ends and reports
		// what was copied so far.
		if (offset >= used)
			break;
		int64 n = std::min (count - copied, used - offset);
		memcpy (dest + copied, static_cast<uint8*> (block.getData ()) + offset, static_cast<size_t> (n));
		copied += n;
		FBufferedStream::seek (position + n, kSeekSet);  // may move to the next block
	}
	return copied;
}

int64 FBufferedStream::writeRaw (const void* buffer, int64 count)
{
	if (progress && progress->isCancelled ())
		return -1;
	if (!(flags & kWritable))
		return -1;
	if (count <= 0)
		return 0;
	uint32 blockSize = block.getSize ();
	if (!source || blockSize == 0 || !buffer)
		return -1;

	if (count % blockSize == 0 && position % blockSize == 0)
	{
		// Whole blocks at a boundary need no cache: one transfer to the source.
		flush ();
		// The flush has saved any pending change and dropped the held block, which could otherwise
		// serve old bytes for the range written here. It may also move the source, so the seek
		// follows it.
		if (source->seek (position, kSeekSet) != position)
			return -1;
		int64 written = source->writeRaw (buffer, count);
		int64 reached = source->tell ();
		FBufferedStream::seek (reached >= 0 ? reached : position, kSeekSet);
		size = std::max (size, position);
		return written;
	}

	const uint8* from = static_cast<const uint8*> (buffer);
	int64 taken = 0;
	while (taken < count)
	{
		int64 offset = position % blockSize;
		int64 n = std::min (count - taken, blockSize - offset);
		// A block that overlaps existing content is loaded before it is changed: it goes back
		// whole later and would overwrite the untouched bytes with zeros.
		if (block.getUsedSize () == 0 && blockIndex * blockSize < size)
			loadBlock ();
		flags |= kDirty;
		// With a size of 5000 and blocks of 4096, 10 bytes at 5100 go to offset 1004 of block 1.
		// Its used size rises from 904 to 1014, and the gap between old and new bytes holds zeros.
		memcpy (static_cast<uint8*> (block.getData ()) + offset, from + taken, static_cast<size_t> (n));
		// Also a write that starts before the size and runs past it makes its
		// bytes valid, or a read would stop short of them.
		if (offset + n > block.getUsedSize ())
			block.setUsedSize (static_cast<uint32> (offset + n));
		taken += n;
		FBufferedStream::seek (position + n, kSeekSet);
		size = std::max (size, position);
	}
	return taken;
}

int64 FBufferedStream::seek (int64 pos, int32 mode)
{
	switch (mode)
	{
		case kSeekSet: position = pos; break;
		case kSeekCurrent: position = addClamped (position, pos); break;
		case kSeekEnd: position = addClamped (size, pos); break;
		default: break;
	}
	if (position < 0)
		position = 0;
	// A writable stream may stand past its size, and writeRaw relies on that: it moves the
	// position first and raises the size afterwards.
	if (!(flags & kWritable) && position > size)
		position = size;

	if (progress)
	{
		// With a step of 1000 and a reporter at 0, position 900 stays silent and 1100 is told.
		// Moves backwards count as well.
		int64 distance = position - progress->getValue ();
		if (distance < 0)
			distance = -distance;
		if (distance > progressStep)
			progress->setValue (static_cast<int32> (position));
	}

	uint32 blockSize = block.getSize ();
	// flush writes to the place blockIndex names, so the old index must stay until it is done. The
	// new block is not loaded here, so a seek alone reads nothing.
	if (blockSize > 0 && position / blockSize != blockIndex)
	{
		flush ();
		blockIndex = position / blockSize;
	}
	return position;
}

int64 FBufferedStream::tell ()
{
	return position;
}

FBufferedStream* FBufferedStream::clone ()
{
	if (flags & kDirty)
		flush ();
	FBufferedStream* copy = new (std::nothrow) FBufferedStream (*this);
	// A different size shows that the copy did not get its block; releasing it also gives back its
	// source reference.
	if (copy && copy->block.getSize () != block.getSize ())
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

void FBufferedStream::rewind ()
{
	FBufferedStream::seek (0, kSeekSet);
}

void FBufferedStream::flush ()
{
	uint32 blockSize = block.getSize ();
	if ((flags & kDirty) && source && blockSize > 0)
	{
		// The source may stand anywhere, as this stream keeps its own position, so nothing is
		// written unless the seek lands exactly on the block's start.
		int64 start = blockIndex * blockSize;
		if (source->seek (start, kSeekSet) == start)
			source->writeRaw (block.getData (), blockSize);
		flags &= ~kDirty;
	}
	// A dropped block is all zeros, so that bytes no write reaches go out as 0.
	block.setUsedSize (0);
	block.fillUp (0);
}

void FBufferedStream::setProgress (ProgressReporter* reporter, uint32 step)
{
	progress = reporter;
	progressStep = step;
}

void FBufferedStream::loadBlock ()
{
	block.setUsedSize (0);
	uint32 blockSize = block.getSize ();
	int64 start = blockIndex * blockSize;
	if (!source || start >= size)
		return;
	// The last block may be partial: a size of 5000 and blocks of 4096 give 904 bytes for block 1.
	// Bytes that a whole-block write left in the source past the size are not picked up.
	int64 n = std::min<int64> (size - start, blockSize);
	if (source->seek (start, kSeekSet) != start)
		return;
	int64 arrived = source->readRaw (block.getData (), n);
	if (arrived > 0)
		block.setUsedSize (static_cast<uint32> (arrived));
}

//------------------------------------------------------------------------------
// FBlockStreamReader

FBlockStreamReader::FBlockStreamReader (FStream* source, uint32 blockSize)
: source (source), position (0), blockOffset (0), blockAvailable (0)
{
	if (source)
	{
		source->addRef ();
		position = source->tell ();
	}
	(void)block.setSize (blockSize);
}

FBlockStreamReader::FBlockStreamReader () : source (nullptr), position (0), blockOffset (0), blockAvailable (0) {}

FBlockStreamReader::FBlockStreamReader (const FBlockStreamReader& other)
: FStream (other),
  source (other.source),
  block (static_cast<const Buffer&> (other.block)),
  position (other.position),
  blockOffset (other.blockOffset),
  blockAvailable (other.blockAvailable)
{
	if (source)
		source->addRef ();
}

FBlockStreamReader::~FBlockStreamReader ()
{
	if (source)
		source->release ();
}

int64 FBlockStreamReader::readRaw (void* buffer, int64 count)
{
	if (!source || !buffer || count <= 0)
		return 0;
	uint8* dest = static_cast<uint8*> (buffer);
	uint32 blockSize = block.getSize ();
	// With a size of 0 the loops below would request no bytes, so the read is passed on in one
	// piece.
	if (blockSize == 0)
	{
		int64 arrived = source->readRaw (dest, count);
		if (arrived > 0)
			position += arrived;
		return std::max<int64> (arrived, 0);
	}

	// What the block still holds.
	int64 handed = std::min<int64> (count, blockAvailable);
	// Example with blocks of 4096, 100 bytes held and 9000 wanted: 100 come from the block, 8192
	// straight from the source in two reads, and 708 through a fresh block, which keeps 3388 for
	// the next call.
	memcpy (dest, static_cast<uint8*> (block.getData ()) + blockOffset, static_cast<size_t> (handed));
	blockAvailable -= static_cast<uint32> (handed);
	blockOffset += static_cast<uint32> (handed);

	// Whole blocks straight into the caller's memory, never copied twice.
	bool ended = false;
	while (count - handed >= blockSize)
	{
		int64 arrived = source->readRaw (dest + handed, blockSize);
		if (arrived <= 0)
		{
			ended = true;
			break;
		}
		handed += arrived;
	}

	// The rest through the block, which keeps what the caller did not want.
	while (!ended && handed < count)
	{
		int64 arrived = source->readRaw (block.getData (), blockSize);
		if (arrived <= 0)
			break;
		// A short delivery is not taken as the end; the loop asks again until the request is met
		// or nothing arrives.
		int64 n = std::min (count - handed, arrived);
		memcpy (dest + handed, block.getData (), static_cast<size_t> (n));
		handed += n;
		blockOffset = static_cast<uint32> (n);
		blockAvailable = static_cast<uint32> (arrived - n);
	}

	position += handed;
	return handed;
}

int64 FBlockStreamReader::writeRaw (const void* /*buffer*/, int64 /*count*/)
{
	return 0;
}

int64 FBlockStreamReader::seek (int64 pos, int32 mode)
{
	int64 delta;
	// Both modes become a distance from the reader's position. A relative move handed to the
	// source would miss by the bytes still held, so the source gets an absolute target below.
	if (mode == kSeekSet)
	{
		if (__builtin_sub_overflow (pos, position, &delta))
			return -1;
	}
	else if (mode == kSeekCurrent)
		delta = pos;
	else
		return -1;
	if (!source)
		return -1;

	if ((delta >= 0 && delta <= blockAvailable) || (delta < 0 && delta >= -static_cast<int64> (blockOffset)))
	{
		blockOffset = static_cast<uint32> (blockOffset + delta);
		blockAvailable = static_cast<uint32> (blockAvailable - delta);
		position += delta;
		return position;
	}

	blockOffset = 0;
	blockAvailable = 0;
	int64 target;
	int64 reached = __builtin_add_overflow (position, delta, &target) ? -1 : source->seek (target, kSeekSet);
	if (reached < 0)
	{
		// The block is already dropped, so the next read starts wherever the source now stands.
		int64 at = source->tell ();
		if (at >= 0)
			position = at;
		return -1;
	}
	position = reached;
	return position;
}

int64 FBlockStreamReader::tell ()
{
	return position;
}

FBlockStreamReader* FBlockStreamReader::clone ()
{
	FBlockStreamReader* copy = new (std::nothrow) FBlockStreamReader (*this);
	if (copy && copy->block.getSize () != block.getSize ())
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

void FBlockStreamReader::rewind ()
{
	FBlockStreamReader::seek (0, kSeekSet);
}

void FBlockStreamReader::flush ()
{
	if (!source)
		return;
	// Held bytes not yet handed out are skipped, as the source is already past them. Its position
	// is asked last, since flushing may move it.
	source->flush ();
	blockOffset = 0;
	blockAvailable = 0;
	position = source->tell ();
}
