/*
 * Maps transfers and seeks in a window onto the parent stream. The position is kept absolute in
 * the parent, which is moved there before each transfer, so other users of the parent may move it
 * between calls. Callers see positions less the start.
 */
#include "storage/fstreamproxy.h"

#include "base/fclassregistry.h"

MetaClass FStreamProxy::metaClass ("FStreamProxy", &createFObject<FStreamProxy>, nullptr, &FStream::metaClass);

FStreamProxy::FStreamProxy (FStream* parent, int64 start, int64 size)
: parent (parent), start (start), position (start), size (size)
{
	if (parent)
	{
		setFileType (parent->getFileType ());
		// Typed reads through the window swap bytes as they would on the parent.
		int16 FStreamer::*order = &FStreamProxy::byteOrder;
		byteOrder = static_cast<FStreamer*> (parent)->*order;
	}
}

FStreamProxy::FStreamProxy (const FStreamProxy& other)
: FStream (other), parent (other.parent), start (other.start), position (other.position), size (other.size)
{
}

FStreamProxy::~FStreamProxy () = default;

CmObject* FStreamProxy::clone ()
{
	return new FStreamProxy (*this);
}

int64 FStreamProxy::clampCount (int64 count)
{
	if (size <= 0)
		return count;
	int64 p = parent->tell ();
	// With start 100, size 50 and the parent at 140, a count of 20 is cut to 10. At 150 it becomes
	// 0, and beyond that negative, which the callers answer with -1. The parent must therefore be
	// positioned first.
	if (p + count > start + size)
		count = start + size - p;
	return count;
}

int64 FStreamProxy::readRaw (void* buffer, int64 count)
{
	if (!parent)
		return -1;
	if (parent->seek (position, FStreamer::kSeekSet) < 0)
		return -1;
	count = clampCount (count);
	if (count < 0)
		return -1;
	if (count == 0)
		return 0;
	int64 result = parent->readRaw (buffer, count);
	// Taken from the parent and not from the count, so a short transfer leaves the right position.
	position = parent->tell ();
	return result;
}

int64 FStreamProxy::writeRaw (const void* buffer, int64 count)
{
	if (!parent)
		return -1;
	if (parent->seek (position, FStreamer::kSeekSet) < 0)
		return -1;
	count = clampCount (count);
	if (count < 0)
		return -1;
	if (count == 0)
		return 0;
	int64 result = parent->writeRaw (buffer, count);
	position = parent->tell ();
	return result;
}

int64 FStreamProxy::seek (int64 offset, int32 mode)
{
	if (!parent)
		return -1;
	int64 target;
	switch (mode)
	{
		case FStreamer::kSeekSet: target = start + offset; break;
		case FStreamer::kSeekCurrent: target = position + offset; break;
		case FStreamer::kSeekEnd: target = start + size + offset; break;
		default: target = start; break;
	}
	if (target < start)
		target = start;
	if (size > 0)
	{
		if (target > start + size)
			target = start + size;
		position = target;
		return tell ();
	}
	// Without a size only the parent knows where the end is, so the target worked out above is not
	// used.
	if (mode == FStreamer::kSeekEnd)
	{
		if (parent->seek (offset, FStreamer::kSeekEnd) < 0)
			return -1;
		position = parent->tell ();
		return tell ();
	}
	position = target;
	return tell ();
}

int64 FStreamProxy::tell ()
{
	if (!parent)
		return -1;
	return position - start;
}

void FStreamProxy::rewind ()
{
	position = start;
}

void FStreamProxy::flush ()
{
	if (parent)
		parent->flush ();
}
