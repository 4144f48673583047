#include "collect/cmbuffer.h"

#include "collect/cmarchive.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"

#include <algorithm>
#include <new>

namespace {

// The first chunk of a stored block that is read before more memory is
// claimed; later chunks double what has arrived.
constexpr uint32 kFirstChunk = 64 * 1024;

bool writeForm (Buffer& buffer, FStream* stream)
{
	if (!stream)
		return false;
	uint32 size = buffer.getSize ();
	bool written = stream->writeUInt32 (size) && stream->writeUInt32 (buffer.getUsedSize ());
	if (written && size > 0)
		written = stream->writeRaw (buffer.getData (), size) == size;
	return written;
}

// The stored size is not trusted: a damaged form may claim gigabytes with a
// few bytes behind it. The block grows only ahead of bytes that did arrive,
// to at most twice their count, and ends at exactly the stored size.
bool readForm (Buffer& buffer, FStream* stream)
{
	uint32 stored = 0;
	uint32 used = 0;
	if (!stream || !stream->readUInt32 (stored) || !stream->readUInt32 (used))
	{
		(void)buffer.setSize (0);
		return false;
	}

	uint32 filled = 0;
	while (filled < stored)
	{
		uint32 next = filled < kFirstChunk ? kFirstChunk : (filled > stored / 2 ? stored : filled * 2);
		next = std::min (next, stored);
		if (!buffer.setSize (next))
		{
			(void)buffer.setSize (0);
			return false;
		}
		int64 wanted = next - filled;
		if (stream->readRaw (static_cast<uint8*> (buffer.getData ()) + filled, wanted) != wanted)
		{
			(void)buffer.setSize (0);
			return false;
		}
		filled = next;
	}
	if (stored == 0)
		(void)buffer.setSize (0);  // always succeeds

	buffer.setUsedSize (std::min (used, stored));
	return true;
}

} // namespace

MetaClass CmBuffer::metaClass ("CmBuffer", &createFObject<CmBuffer>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// CmBuffer

CmBuffer::CmBuffer () {}

CmBuffer::CmBuffer (uint32 size) : Buffer (size) {}

CmBuffer::CmBuffer (uint32 size, uint8 value) : Buffer (size, value) {}

CmBuffer::CmBuffer (const void* bytes, uint32 size) : Buffer (bytes, size) {}

CmBuffer::CmBuffer (const Buffer& other) : Buffer (other) {}

CmBuffer::~CmBuffer () {}

bool CmBuffer::isEqual (CmObject* other)
{
	if (!other || !other->isKindOf (CmBuffer::classID (), true))
		return false;
	return static_cast<const Buffer&> (*this) == *static_cast<CmBuffer*> (other);
}

bool CmBuffer::readFromStream (CmObjectArchive& archive)
{
	return readForm (*this, archive.getStream ());
}

bool CmBuffer::writeToStream (CmObjectArchive& archive)
{
	return writeForm (*this, archive.getStream ());
}

CmBuffer* CmBuffer::clone ()
{
	CmBuffer* copy = new (std::nothrow) CmBuffer (static_cast<const Buffer&> (*this));
	if (copy && copy->getSize () != getSize ())
	{
		copy->release ();
		return nullptr;
	}
	return copy;
}

bool CmBuffer::writeBufferToStream (FStream* stream)
{
	return writeForm (*this, stream);
}

bool CmBuffer::readBufferFromStream (FStream* stream)
{
	return readForm (*this, stream);
}

//------------------------------------------------------------------------------
// CmBufferPool

CmBufferPool gBufferPool;

CmBufferPool::CmBufferPool () : CmArray (0, 10), lock ("FLock")
{
	ownership = 0;
}

CmBufferPool::~CmBufferPool ()
{
	FGuard guard (lock);
	ownership = 1;
	removeAll ();
}

void CmBufferPool::take (Buffer& buffer, uint32 size)
{
	if (size == 0)
		return;
	if (buffer.getSize () != 0)
	{
		(void)buffer.setSize (size);
		return;
	}
	if (CmBuffer* pooled = removeFirstFit (size))
	{
		buffer.adoptData (*pooled);
		pooled->release ();
		return;
	}
	(void)buffer.setSize (size);
}

void CmBufferPool::giveBack (Buffer& buffer)
{
	if (buffer.getSize () == 0)
		return;
	CmBuffer* holder = new (std::nothrow) CmBuffer;
	if (!holder)
	{
		(void)buffer.setSize (0);  // the caller is done with the block either way
		return;
	}
	holder->adoptData (buffer);
	append (holder);
}

CmBuffer* CmBufferPool::takeBuffer (uint32 size)
{
	if (size > 0)
	{
		if (CmBuffer* pooled = removeFirstFit (size))
			return pooled;
	}
	return new (std::nothrow) CmBuffer (size);
}

void CmBufferPool::giveBackBuffer (CmBuffer* buffer)
{
	if (!buffer)
		return;
	if (buffer->getSize () == 0)
	{
		buffer->release ();
		return;
	}
	append (buffer);
}

void CmBufferPool::trim (int32 maxCount)
{
	if (maxCount < 0)
		return;
	FGuard guard (lock);
	ownership = 1;
	while (count > maxCount)
		removeAt (count - 1);
	ownership = 0;
}

void CmBufferPool::append (CmBuffer* buffer)
{
	bool added;
	{
		FGuard guard (lock);
		added = add (buffer);
	}
	if (!added)
		buffer->release ();
}

CmBuffer* CmBufferPool::removeFirstFit (uint32 size)
{
	FGuard guard (lock);
	// The first that is large enough, not the best fit: the search stays short
	// and blocks of one order of size are reused in turn.
	for (int32 i = 0; i < count; i++)
	{
		CmBuffer* pooled = static_cast<CmBuffer*> (elements[i]);
		if (pooled->getSize () >= size)
		{
			removeAt (i);  // mode 0: the pool's reference goes with it
			return pooled;
		}
	}
	return nullptr;
}
