/*
 * Packs and unpacks data with zlib between caller buffers and an FStream, in chunks of 64 KiB. The
 * compressor goes through init, then write and flush, then finish, with pump doing the work of the
 * last three; the decompressor refills its input chunk from the source as read needs it. Both hold
 * a counted reference to their stream. The engine hands out these objects and enters itself in the
 * component registry under its class ID.
 */
#include "base/fzlibengine.h"

#include "base/fcomponentregistry.h"

#include <zlib.h>

#include <cmath>
#include <new>

const FUID FZlibEngine::cid (0x6c1e2a94, 0x3b7d4f21, 0x8e5a09c3, 0xd4f617b8);

namespace {

constexpr uInt kChunk = 65536;

// Writes all of the chunk; false when the stream took fewer bytes.
bool writeAll (FStream* target, const Bytef* data, uInt count)
{
	return count == 0 || (target && target->writeRaw (data, count) == static_cast<int64> (count));
}

class ZlibCompressor: public FCompressor
{
public:
	~ZlibCompressor () override
	{
		end ();
		if (target)
			target->release ();
	}

	bool init (FStream* stream, float level) override
	{
		if (!stream || started)
			return false;
		// Level 0.5 gives 4.5, rounded away from zero to 5; levels above 1 count as 1.
		int zlibLevel = level < 0 ? Z_DEFAULT_COMPRESSION
		                          : static_cast<int> (std::lround (std::fmin (level, 1.0f) * 9.0f));
		if (deflateInit (&z, zlibLevel) != Z_OK)
			return false;
		started = true;
		target = stream;
		target->addRef ();
		return true;
	}

	bool write (const void* buffer, int32 count) override
	{
		if (!started || failed || count < 0 || (!buffer && count > 0))
			return false;
		z.next_in = static_cast<Bytef*> (const_cast<void*> (buffer));
		z.avail_in = static_cast<uInt> (count);
		return pump (Z_NO_FLUSH);
	}

	// Only this writes the end of the zlib stream; destroying the compressor without it just frees
	// zlib's state.
	void finish () override
	{
		if (started && !failed)
			pump (Z_FINISH);
		end ();
	}

	void flush () override
	{
		if (started && !failed)
		{
			z.avail_in = 0;
			pump (Z_SYNC_FLUSH);
		}
	}

private:
	// Runs deflate until it took all input (and, when flushing, gave all output).
	bool pump (int mode)
	{
		for (;;)
		{
			z.next_out = out;
			z.avail_out = kChunk;
			int result = deflate (&z, mode);
			// Z_BUF_ERROR is no failure here: it only means there was nothing to do, as after an
			// empty write.
			if (result == Z_STREAM_ERROR || !writeAll (target, out, kChunk - z.avail_out))
			{
				failed = true;
				return false;
			}
			// Room left in the chunk shows that deflate has no more output ready; a full chunk
			// needs another round.
			if (mode == Z_FINISH ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
				return true;
		}
	}

	void end ()
	{
		if (started)
			deflateEnd (&z);
		started = false;
	}

	z_stream z {};
	Bytef out[kChunk];
	FStream* target = nullptr;
	bool started = false;
	bool failed = false;
};

class ZlibDecompressor: public FDecompressor
{
public:
	~ZlibDecompressor () override
	{
		end ();
		if (source)
			source->release ();
	}

	bool init (FStream* stream) override
	{
		if (!stream || started)
			return false;
		// Drops input left over from an earlier stream, so a new start reads afresh from the
		// source.
		z = z_stream {};
		if (inflateInit (&z) != Z_OK)
			return false;
		started = true;
		ended = damaged = false;
		if (stream != source)
		{
			stream->addRef ();
			if (source)
				source->release ();
			source = stream;
		}
		return true;
	}

	int32 read (void* buffer, int32 count) override
	{
		if (!started || count < 0 || (!buffer && count > 0))
			return -1;
		if (damaged)
			return -1;
		z.next_out = static_cast<Bytef*> (buffer);
		z.avail_out = static_cast<uInt> (count);
		while (z.avail_out > 0 && !ended)
		{
			if (z.avail_in == 0)
			{
				int64 got = source->readRaw (in, kChunk);
				if (got <= 0)
				{
					damaged = true;  // the data ends before the compressed stream does
					break;
				}
				z.next_in = in;
				z.avail_in = static_cast<uInt> (got);
			}
			int result = inflate (&z, Z_NO_FLUSH);
			if (result == Z_STREAM_END)
				ended = true;
			else if (result != Z_OK && result != Z_BUF_ERROR)
			{
				damaged = true;
				break;
			}
		}
		// With 100 bytes asked for and 60 still free, 40 were delivered. The checksum may be
		// tested only by a later read, so read on until 0 or -1 to know whether the data is whole.
		int32 delivered = count - static_cast<int32> (z.avail_out);
		// Bytes before the damage are delivered; the next read reports it.
		return delivered > 0 || !damaged ? delivered : -1;
	}

	void finish () override { end (); }

	bool canSeek () override { return false; }

	int64 seek (int64, int32) override { return -1; }

private:
	void end ()
	{
		if (started)
			inflateEnd (&z);
		started = false;
	}

	z_stream z {};
	Bytef in[kChunk];
	FStream* source = nullptr;
	bool started = false;
	bool ended = false;
	bool damaged = false;
};

FUnknown* createEngine (void*, FComponentDescription*)
{
	// A failed allocation stays null through the cast.
	return static_cast<FObject*> (new (std::nothrow) FZlibEngine);
}

} // namespace

FCompressor* FZlibEngine::createCompressor ()
{
	return new (std::nothrow) ZlibCompressor;
}

FDecompressor* FZlibEngine::createDecompressor ()
{
	return new (std::nothrow) ZlibDecompressor;
}

void FZlibEngine::getClassID (FUID& id)
{
	id = cid;
}

int32 FZlibEngine::getKind ()
{
	return 1;
}

bool FZlibEngine::registerComponent ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	if (!registry || registry->findDescription (cid))
		return false;
	return registry->registerComponent (kCategory, "Deflate", 1, &createEngine, cid);
}

void FZlibEngine::unregisterComponent ()
{
	if (FComponentRegistry::getInstance ())
		FComponentRegistry::getInstance ()->removeDescription (cid);
}
