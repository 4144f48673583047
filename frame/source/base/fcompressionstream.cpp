/*
 * Compresses or decompresses bytes on their way through a stream, leaving the algorithm to an
 * engine that the caller gives or the component registry supplies. One of the two start methods
 * must succeed before bytes can move: writes then go through the engine's compressor into the
 * wrapped stream, and reads come from that stream through its decompressor. Both advance one
 * position, counted in uncompressed bytes, which seeking and rewinding rely on. The compressed end
 * is completed only when the object is destroyed, so a target is whole only after the last
 * release. The free functions and the view build on this to convert whole streams, estimate a
 * ratio or unpack into memory.
 */
#include "base/fcompressionstream.h"

#include "base/fcomponentregistry.h"
#include "base/fencryptionkey.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "base/fstreamadapter.h"
#include "collect/cmbuffer.h"

#include <climits>
#include <new>
#include <vector>

namespace {

constexpr int32 kCopyBufferSize = 65536;
// The estimate stops asking once this many bytes have arrived. A short first read leads to another
// full request, so the sample can be somewhat larger: 5000 bytes and then 8192 make 13192.
constexpr int32 kEstimateBytes = 8192;
constexpr int32 kDropChunk = 4096;

// Counts handed to the engines are 32-bit.
int32 clampCount (int64 size)
{
	// Only the upper end is limited; the callers turn away sizes of zero or less before they come
	// here. A larger request is served in part, and the returned count tells the caller so.
	return size > INT_MAX ? INT_MAX : static_cast<int32> (size);
}

// Reports the bytes so far; true when the user cancelled.
bool reportAndCheckCancel (ProgressReporter* progress, int64 total)
{
	if (!progress)
		return false;
	int32 scale = progress->getScale ();
	// A scale of zero or less counts as 1, which avoids a division by zero. With a scale of 1024,
	// 65536 bytes are reported as 64.
	progress->setValue (static_cast<int32> (total / (scale > 0 ? scale : 1)));
	return progress->isCancelled ();
}

// The claimed size of compressed content is outside input: the block grows as
// the bytes arrive, doubling from one chunk, and never beyond this.
constexpr int64 kMaxDecompressedSize = 512 * 1024 * 1024;

// Reads up to size bytes into a new memory stream whose block grows with what
// arrives. Null when the block cannot grow or the size passes the limit; the
// stream holds the bytes that arrived (fewer when the data ended early).
FMemoryStream* readGrowing (FCompressionStream* compressed, int64 size)
{
	if (size > kMaxDecompressedSize)
		return nullptr;
	auto* memory = new (std::nothrow) FMemoryStream;
	if (!memory)
		return nullptr;
	int64 total = 0;
	int64 room = 0;
	while (total < size)
	{
		// The block grows only when every byte of it has been filled. For a size of 200000 the
		// room goes 65536, 131072, then 200000, where doubling to 262144 is cut to the size.
		if (total == room)
		{
			room = total < kCopyBufferSize ? kCopyBufferSize : total * 2;
			if (room > size)
				room = size;
			memory->setSize (room);
			// The result of growing is judged by the block itself, since a missing or shorter
			// block would let the next read write past its end.
			if (!memory->getData () || memory->getSize () != room)
			{
				memory->release ();
				return nullptr;
			}
		}
		// The data pointer is fetched anew on each pass because growing may have moved the block.
		// A short read is no end: the next pass asks for the rest of the room.
		int64 got = compressed->readRaw (static_cast<char8*> (memory->getData ()) + total, room - total);
		// End of data and a read error both stop here, so a caller that needs the full size must
		// compare it with the size of the result.
		if (got <= 0)
			break;
		total += got;
	}
	// Cuts off the room that was never filled, so the stream's size is the number of bytes that
	// arrived.
	memory->setSize (total);
	memory->rewind ();
	return memory;
}

} // namespace

FCompressor::~FCompressor () {}

FDecompressor::~FDecompressor () {}

//------------------------------------------------------------------------
// FCompressionEngine
//------------------------------------------------------------------------

FCompressionEngine::FCompressionEngine () : key (new FEncryptionKey) {}

FCompressionEngine::~FCompressionEngine ()
{
	key->release ();
}

int32 FCompressionEngine::getFlags ()
{
	return 0;
}

FEncryptionKey* FCompressionEngine::getKey ()
{
	return key;
}

bool FCompressionEngine::setKey (const FEncryptionKey& newKey)
{
	// The new key goes into the existing key object, so a pointer from getKey stays good for as
	// long as the engine holds it.
	return key->setKey (newKey);
}

FCompressionEngine* FCompressionEngine::cast (FUnknown* object)
{
	CmObject* cmObject = castToCmObject (object);
	// Adds no reference: the result is the same object under another type, and whoever held the
	// reference to it still does.
	return cmObject && cmObject->isKindOf (classID (), true) ? static_cast<FCompressionEngine*> (cmObject) : nullptr;
}

//------------------------------------------------------------------------
// FCompressionStream
//------------------------------------------------------------------------

FCompressionStream::FCompressionStream (FStream* source, FCompressionEngine* givenEngine)
: stream (source), engine (givenEngine), compressor (nullptr), decompressor (nullptr), uncompressedSize (-1),
  position (0)
{
	// A given engine needs a reference of its own here, while a default engine arrives with the
	// one the registry made for the caller. The destructor releases one in both cases.
	if (engine)
		engine->addRef ();
	else
		takeDefaultEngine ();
	if (stream)
		stream->addRef ();
}

FCompressionStream::FCompressionStream (FStream* source, const FUID& engineClass)
: stream (source), engine (nullptr), compressor (nullptr), decompressor (nullptr), uncompressedSize (-1),
  position (0)
{
	if (FComponentRegistry::getInstance ())
	{
		FUnknown* made = FComponentRegistry::getInstance ()->createObject (nullptr, engineClass);
		engine = FCompressionEngine::cast (made);
		// An object of another class is given back at once. The engine then stays null, and both
		// start methods answer false.
		if (!engine && made)
			made->release ();
	}
	if (stream)
		stream->addRef ();
}

FCompressionStream::~FCompressionStream ()
{
	// The compressor and decompressor are the engine's code, perhaps in a
	// module that goes with the engine's last reference: finish them first.
	if (compressor)
	{
		compressor->finish ();
		delete compressor;
	}
	if (decompressor)
	{
		decompressor->finish ();
		delete decompressor;
	}
	if (engine)
		engine->release ();
	// Released last, because finishing the compressor may still write to this stream.
	if (stream)
		stream->release ();
}

void FCompressionStream::takeDefaultEngine ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	if (!registry)
		return;
	int32 count = registry->countComponents (FCompressionEngine::kCategory);
	// Takes the first engine of kind 1 and keeps the reference it was created with; the others are
	// released as they are passed over. The registry sorts a category by name, so the name decides
	// between several.
	for (int32 i = 0; i < count && !engine; i++)
	{
		FUnknown* made = registry->createObjectAt (nullptr, FCompressionEngine::kCategory, i);
		FCompressionEngine* candidate = FCompressionEngine::cast (made);
		if (candidate && candidate->getKind () == 1)
			engine = candidate;
		else if (made)
			made->release ();
	}
}

bool FCompressionStream::startCompression (float level)
{
	// An object works in one direction and is started once. The compressor stays in place even
	// when its init fails, so a second attempt needs a new object.
	if (!engine || compressor || decompressor)
		return false;
	compressor = engine->createCompressor ();
	if (!compressor)
		return false;
	return compressor->init (stream, level);
}

bool FCompressionStream::startDecompression (int64 size)
{
	uncompressedSize = size;
	if (!engine || compressor || decompressor)
		return false;
	decompressor = engine->createDecompressor ();
	if (!decompressor)
		return false;
	return decompressor->init (stream);
}

int64 FCompressionStream::readRaw (void* buffer, int64 size)
{
	// A negative result means failure and 0 the end of the data; the copying loops depend on that
	// difference.
	if (!decompressor)
		return -1;
	if (size <= 0)
		return 0;
	int32 got = decompressor->read (buffer, clampCount (size));
	if (got > 0)
		position += got;
	return got;
}

int64 FCompressionStream::writeRaw (const void* buffer, int64 size)
{
	if (!compressor || size <= 0)
		return 0;
	int32 count = clampCount (size);
	// A block counts as written in full or not at all, so a refused write leaves the position
	// unchanged.
	if (!compressor->write (buffer, count))
		return 0;
	position += count;
	return count;
}

int64 FCompressionStream::seek (int64 pos, int32 mode)
{
	// A decompressor that can seek does the whole job, and its answer becomes the position. What
	// follows serves the others, which can only move ahead by decompressing.
	if (decompressor && decompressor->canSeek ())
	{
		position = decompressor->seek (pos, mode);
		return position;
	}

	int64 target = position;
	if (mode == kSeekCurrent)
		target = pos > 0 ? position + pos : position;
	else if (mode == kSeekSet)
	{
		if (pos < position)
		{
			rewind ();
			return 0;
		}
		target = pos;
	}

	// Read and drop what lies between; a read that fails ends the move there.
	char8 dropped[kDropChunk];
	// Going from 1000 to 10000 drops chunks of 4096, 4096 and 808 bytes. Without a decompressor
	// the first read fails and the position stays.
	while (position < target)
	{
		int64 chunk = target - position < kDropChunk ? target - position : kDropChunk;
		if (readRaw (dropped, chunk) <= 0)
			break;
	}
	return position;
}

int64 FCompressionStream::tell ()
{
	return position;
}

FStream* FCompressionStream::clone ()
{
	return nullptr;
}

void FCompressionStream::rewind ()
{
	if (position == 0)
		return;
	if (decompressor)
	{
		if (decompressor->canSeek ())
			position = decompressor->seek (0, kSeekSet);
		// Still away from the start, so the decompressor could not seek there: it is finished, the
		// source goes back to its beginning, and decoding starts afresh.
		if (position != 0)
		{
			decompressor->finish ();
			if (stream)
				stream->rewind ();
			decompressor->init (stream);
		}
	}
	position = 0;
}

void FCompressionStream::flush ()
{
	if (compressor)
		compressor->flush ();
}

FCompressionStream* FCompressionStream::asCompressionStream (FUnknown* object)
{
	if (!object)
		return nullptr;
	FObject* fobject = nullptr;
	// The object is first asked for its FObject side, which the class check needs; only after that
	// check is the downcast valid.
	if (object->queryInterface (FObject::iid, reinterpret_cast<void**> (&fobject)) != kResultOk || !fobject)
		return nullptr;
	fobject->release ();  // borrowed: the caller's reference keeps it alive
	return fobject->isKindOf (classID (), true) ? static_cast<FCompressionStream*> (fobject) : nullptr;
}

//------------------------------------------------------------------------
// Whole streams
//------------------------------------------------------------------------

bool compressStream (FStream* source, FStream* target, FCompressionEngine* engine, float level,
                     ProgressReporter* progress)
{
	if (!source)
		return false;
	TRefHolder<FCompressionStream> compressed (new FCompressionStream (target, engine), false);
	if (!compressed->startCompression (level))
		return false;
	std::vector<char8> buffer (kCopyBufferSize);
	bool ok = true;
	int64 total = 0;
	while (ok)
	{
		int64 got = source->readRaw (buffer.data (), kCopyBufferSize);
		// An error makes the result false, while a plain end leaves it true, so an empty source
		// succeeds.
		if (got < 0)
			ok = false;
		if (got <= 0)
			break;
		ok = compressed->writeRaw (buffer.data (), got) == got;
		total += got;
		// Cancelling gives false, but what was already written stays in the target.
		if (reportAndCheckCancel (progress, total))
			ok = false;
	}
	// The compressor finishes the target as the stream goes.
	return ok;
}

bool decompressStream (FStream* source, FStream* target, FCompressionEngine* engine, ProgressReporter* progress,
                       int32 bufferSize)
{
	if (!target)
		return false;
	TRefHolder<FCompressionStream> compressed (new FCompressionStream (source, engine), false);
	// The size is passed as -1 because this loop does not need it: it reads until the decompressor
	// reports the end.
	if (!compressed->startDecompression (-1))
		return false;
	int32 size = bufferSize > 0 ? bufferSize : kCopyBufferSize;
	std::vector<char8> buffer (static_cast<size_t> (size));
	bool ok = true;
	int64 total = 0;
	while (ok)
	{
		int64 got = compressed->readRaw (buffer.data (), size);
		if (got < 0)
			ok = false;  // damaged data
		if (got <= 0)
			break;
		ok = target->writeRaw (buffer.data (), got) == got;
		total += got;
		if (reportAndCheckCancel (progress, total))
			ok = false;
	}
	return ok;
}

float estimateCompressionRatio (FStream* source, FCompressionEngine* engine, float level)
{
	if (!source)
		return 1.0f;
	TRefHolder<FStreamCounter> counter (new FStreamCounter, false);
	// Held by a plain pointer because it must be released before the counter is read. The counter
	// has its own holder and outlives it.
	auto* compressed = new FCompressionStream (counter, engine);
	if (!compressed->startCompression (level))
	{
		compressed->release ();
		return 1.0f;
	}
	char8 buffer[kEstimateBytes];
	int64 read = 0;
	bool ok = true;
	while (read < kEstimateBytes)
	{
		int64 got = source->readRaw (buffer, kEstimateBytes);
		if (got <= 0)
			break;
		read += got;
		if (compressed->writeRaw (buffer, got) < got)
		{
			ok = false;
			break;
		}
	}
	// Releasing lets the compressor finish into the counter.
	compressed->release ();
	if (!ok || read <= 0)
		return 1.0f;
	// Compressed size over original size: 2048 bytes counted for 8192 read give 0.25. The 1.0
	// returned on failure reads as no gain. The source is left where the sample ended.
	return static_cast<float> (counter->tell ()) / static_cast<float> (read);
}

IByteStream* decompressToMemory (IByteStream* stream)
{
	FCompressionStream* compressed = FCompressionStream::asCompressionStream (stream);
	if (!compressed)
	{
		// The caller receives a reference to release on every path, so a stream handed back
		// unchanged needs one more.
		if (stream)
			stream->addRef ();
		return stream;
	}
	int64 size = compressed->getUncompressedSize ();
	if (size <= 0)
	{
		auto* empty = new FMemoryStream;
		return static_cast<IByteStream*> (empty);
	}
	// Fewer bytes than the size says means damaged or cut data, which must not
	// pass as zeros.
	FMemoryStream* memory = readGrowing (compressed, size);
	if (memory && memory->getSize () != size)
	{
		memory->release ();
		memory = nullptr;
	}
	return memory ? static_cast<IByteStream*> (memory) : nullptr;
}

//------------------------------------------------------------------------
// DecompressedView
//------------------------------------------------------------------------

DecompressedView::DecompressedView (FStream* viewed) : stream (viewed), memoryStream (nullptr), buffer (nullptr)
{
	// The viewed stream is borrowed: no reference is taken here or released in the destructor, so
	// it must outlive the view.
	FCompressionStream* compressed = FCompressionStream::asCompressionStream (static_cast<IByteStream*> (stream));
	if (!compressed)
		return;
	uint32 size = static_cast<uint32> (compressed->getUncompressedSize ());
	// A size of -1 has become 4294967295 and fails the upper test, so negatives need no check of
	// their own. Sizes above the memory limit are cut to it in the call below, since readGrowing
	// would refuse them.
	if (size < 1 || size > INT_MAX)
		return;
	// The view covers what arrived, never bytes that were not written.
	memoryStream = readGrowing (compressed, size < kMaxDecompressedSize ? size : kMaxDecompressedSize);
}

DecompressedView::~DecompressedView ()
{
	if (memoryStream)
		memoryStream->release ();
	if (buffer)
		buffer->release ();
}

FStream* DecompressedView::getStream () const
{
	// Falls back to the viewed stream when it was not compressed, its size was unfit or the memory
	// ran out. The result is borrowed and, when it is the unpacked copy, lives only as long as the
	// view.
	return memoryStream ? memoryStream : stream;
}
