/*
 * Holds two independent adapters. The counter turns writes and seeks into arithmetic on a position
 * and the largest position reached, so a writer run against it measures its output without storing
 * it. The COM wrapper passes reads, writes and seeks on to the byte stream it keeps a reference
 * to, and answers S_FALSE for them whenever the stream's result is not kResultOk. Resizing and
 * size queries ask the stream for its sizeable interface first, and only the query has another way
 * to get its answer.
 */
#include "base/fstreamadapter.h"

#include <cstdint>
#include <new>

namespace {

// position + delta, held inside int64 instead of overflowing.
int64 addClamped (int64 position, int64 delta)
{
	int64 sum;
	// An overflow needs both operands to have the same sign, so the sign of delta alone tells
	// which limit was passed: INT64_MAX - 1 plus 5 gives INT64_MAX.
	if (__builtin_add_overflow (position, delta, &sum))
		return delta < 0 ? INT64_MIN : INT64_MAX;
	return sum;
}

int32 clampToInt32 (ULONG count)
{
	// A plain cast would turn 0x80000000 negative; here it becomes 2147483647, and the count
	// handed back tells the caller that less was moved.
	return count > ULONG (INT32_MAX) ? INT32_MAX : static_cast<int32> (count);
}

} // namespace

//------------------------------------------------------------------------------
// FStreamCounter

FStreamCounter::FStreamCounter () : size (0), position (0) {}

FStreamCounter::FStreamCounter (const FStreamCounter& other)
: IByteStream (), FStream (other), size (other.size), position (other.position)
{}

int64 FStreamCounter::readRaw (void* /*buffer*/, int64 /*size*/)
{
	return 0;
}

int64 FStreamCounter::writeRaw (const void* /*buffer*/, int64 count)
{
	position = addClamped (position, count);
	// Going back and overwriting does not add to the size: after 10 bytes, a seek to 2 and 4 more
	// bytes, position is 6 and size still 10.
	if (position > size)
		size = position;
	return count;
}

int64 FStreamCounter::seek (int64 pos, int32 mode)
{
	int64 target;
	switch (mode)
	{
		case kSeekSet: target = pos; break;
		case kSeekCurrent: target = addClamped (position, pos); break;
		// With size 100 and pos 30 the target is 70. INT64_MIN has no positive counterpart to
		// negate to, so it is answered apart with the upper limit.
		case kSeekEnd: target = pos == INT64_MIN ? INT64_MAX : addClamped (size, -pos); break;
		default: return -1;
	}
	position = target < 0 ? 0 : target;
	if (position > size)
		size = position;
	return position;
}

int64 FStreamCounter::tell ()
{
	return position;
}

FStreamCounter* FStreamCounter::clone ()
{
	return new (std::nothrow) FStreamCounter (*this);
}

void FStreamCounter::rewind ()
{
	// The measured size goes too, so it has to be fetched before a rewind; a seek to 0 moves back
	// and keeps it.
	position = 0;
	size = 0;
}

//------------------------------------------------------------------------------
// IStreamWrapper

IStreamWrapper::IStreamWrapper (IByteStream* stream) : refCount (1), stream (stream)
{
	// Balanced by the release in the destructor. refCount counts the references to the wrapper,
	// not those to the stream.
	if (stream)
		stream->addRef ();
}

IStreamWrapper::~IStreamWrapper ()
{
	if (stream)
		stream->release ();
}

HRESULT IStreamWrapper::QueryInterface (REFIID iid, void** object)
{
	if (!object)
		return E_POINTER;
	if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_ISequentialStream) || IsEqualIID (iid, IID_IStream))
	{
		AddRef ();
		*object = static_cast<IStream*> (this);
		return S_OK;
	}
	*object = nullptr;
	return E_NOINTERFACE;
}

ULONG IStreamWrapper::AddRef ()
{
	return ++refCount;
}

ULONG IStreamWrapper::Release ()
{
	if (--refCount == 0)
	{
		// No member may be touched after this, hence the literal 0 in the return.
		delete this;
		return 0;
	}
	return refCount;
}

HRESULT IStreamWrapper::Read (void* buffer, ULONG size, ULONG* read)
{
	int32 count = 0;
	// FStream::read answers kResultOk for a short read as well, so S_OK can come with a count
	// below size.
	if (!stream || stream->read (buffer, clampToInt32 (size), &count) != kResultOk)
	{
		// The stream leaves its count alone at the end, and decoders read the
		// count after S_FALSE too.
		if (read)
			*read = 0;
		return S_FALSE;
	}
	if (read)
		*read = static_cast<ULONG> (count);
	return S_OK;
}

HRESULT IStreamWrapper::Write (const void* buffer, ULONG size, ULONG* written)
{
	int32 count = 0;
	if (!stream || stream->write (buffer, clampToInt32 (size), &count) != kResultOk)
	{
		if (written)
			*written = 0;
		return S_FALSE;
	}
	if (written)
		*written = static_cast<ULONG> (count);
	return S_OK;
}

HRESULT IStreamWrapper::Seek (LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position)
{
	int64 newPosition = 0;
	if (!stream || stream->seek (move.QuadPart, static_cast<int32> (origin), &newPosition) != kResultOk)
		return S_FALSE;
	if (position)
		position->QuadPart = static_cast<ULONGLONG> (newPosition);
	return S_OK;
}

HRESULT IStreamWrapper::SetSize (ULARGE_INTEGER size)
{
	// The wrapper holds a plain IByteStream, so whether the stream can be resized is only found
	// out here, at each call.
	TRefHolder<ISizeableByteStream> sizeable (stream, ISizeableByteStream::iid);
	if (!sizeable)
		return E_NOTIMPL;
	// Past int64 the size would arrive negative, which empties a memory stream.
	if (size.QuadPart > ULONGLONG (INT64_MAX))
		return S_FALSE;
	return sizeable->setStreamSize (static_cast<int64> (size.QuadPart)) == kResultOk ? S_OK : S_FALSE;
}

HRESULT IStreamWrapper::CopyTo (IStream* /*target*/, ULARGE_INTEGER /*size*/, ULARGE_INTEGER* /*read*/,
                                ULARGE_INTEGER* /*written*/)
{
	return E_NOTIMPL;
}

HRESULT IStreamWrapper::Commit (DWORD /*flags*/)
{
	return S_OK;
}

HRESULT IStreamWrapper::Revert ()
{
	return S_OK;
}

HRESULT IStreamWrapper::LockRegion (ULARGE_INTEGER /*offset*/, ULARGE_INTEGER /*size*/, DWORD /*type*/)
{
	return S_OK;
}

HRESULT IStreamWrapper::UnlockRegion (ULARGE_INTEGER /*offset*/, ULARGE_INTEGER /*size*/, DWORD /*type*/)
{
	return S_OK;
}

HRESULT IStreamWrapper::Stat (STATSTG* stat, DWORD /*flags*/)
{
	if (!stat)
		return S_OK;
	*stat = STATSTG {};
	// Everything but the type and the size stays zero from the clearing above, and so does the
	// size when neither way below finds it.
	stat->type = STGTY_STREAM;

	TRefHolder<ISizeableByteStream> sizeable (stream, ISizeableByteStream::iid);
	int64 size = 0;
	if (sizeable && sizeable->getStreamSize (&size) == kResultOk)
	{
		stat->cbSize.QuadPart = static_cast<ULONGLONG> (size);
		return S_OK;
	}

	// Otherwise the end is found by seeking there and back.
	int64 position = 0;
	if (stream && stream->tell (&position) == kResultOk)
	{
		int64 end = 0;
		if (stream->seek (0, FStreamer::kSeekEnd, &end) == kResultOk)
			stat->cbSize.QuadPart = static_cast<ULONGLONG> (end);
		int64 back = 0;
		// Done even when the seek to the end was refused, so that the caller's next read goes on
		// from where it was.
		stream->seek (position, FStreamer::kSeekSet, &back);
	}
	return S_OK;
}

HRESULT IStreamWrapper::Clone (IStream** copy)
{
	if (copy)
		*copy = nullptr;
	return STG_E_INSUFFICIENTMEMORY;
}
