/*
 * Runs two buffering streams against in-memory streams and real temporary files, and compares each
 * result with bytes computed in the test. FBufferedStream is checked for reads, delayed writes,
 * seeks, progress, source changes and clones; FBlockStreamReader for reads and seeks only. Where
 * the way data moves matters, a logging stream sits between the tested stream and its source, so
 * that a test can count transfers and see whose memory they used. Tests on files end the buffered
 * stream in an inner scope before they close the file, because pending bytes and the final file
 * length are settled when the stream ends.
 */
#include "base/fbufferedstream.h"

#include "base/ffilestream.h"
#include "base/fmemorystream.h"
#include "base/fprogress.h"
#include "collect/cmbuffer.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tempfolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Passes everything to an inner stream and notes each transfer: its kind, the
// inner position it began at, its size and the memory it used.
class TransferLog: public FStream
{
public:
	struct Transfer
	{
		char kind;  // 'r' or 'w'
		int64 at;
		int64 size;
		// Kept for comparison only and not read through. If it equals the caller's pointer, the
		// bytes moved without a copy through a block.
		const void* memory;
	};

	// The log takes its own reference and releases it in the destructor, so it stays usable
	// whichever holder goes first.
	explicit TransferLog (FStream* inner) : inner (inner) { inner->addRef (); }
	~TransferLog () override { inner->release (); }

	int64 readRaw (void* buffer, int64 size) override
	{
		// Noted before the call, while tell still gives the starting position. The size is what
		// was asked for, so a short read is logged with its full request.
		transfers.push_back ({'r', inner->tell (), size, buffer});
		return inner->readRaw (buffer, size);
	}
	int64 writeRaw (const void* buffer, int64 size) override
	{
		transfers.push_back ({'w', inner->tell (), size, buffer});
		return inner->writeRaw (buffer, size);
	}
	int64 seek (int64 position, int32 mode) override
	{
		seeks++;
		return inner->seek (position, mode);
	}
	int64 tell () override { return inner->tell (); }
	using FStream::seek;
	using FStream::tell;

	// A log can't be cloned, which is why the clone tests put the tested stream directly on a
	// memory stream.
	FStream* clone () override { return nullptr; }
	void rewind () override { inner->rewind (); }
	void flush () override
	{
		flushes++;
		inner->flush ();
	}

	int32 count (char kind) const
	{
		return int32 (std::count_if (transfers.begin (), transfers.end (), [kind] (const Transfer& t) { return t.kind == kind; }));
	}

	FStream* inner;
	std::vector<Transfer> transfers;
	int32 seeks = 0;
	int32 flushes = 0;
};

// A reporter that keeps its value, as a real display does.
class KeptValueReporter: public ProgressReporter
{
public:
	void setValue (int32 v) override { value = v; }
	int32 getValue () override { return value; }

	int32 value = 0;
};

// count bytes of a pattern that tells positions apart.
std::vector<uint8> pattern (size_t count, uint32 seed = 1)
{
	// The i * 31 term alone repeats after 256 bytes, so the data of different blocks would look
	// the same. Adding i / 251 shifts it: with seed 1, byte 0 is 7 and byte 256 is 8. A block
	// loaded from the wrong place therefore shows up in a comparison.
	std::vector<uint8> bytes (count);
	for (size_t i = 0; i < count; i++)
		bytes[i] = uint8 ((i * 31 + seed * 7 + i / 251) & 0xFF);
	return bytes;
}

// A memory stream holding a copy of the bytes, positioned at the start.
FMemoryStream* memoryWith (const std::vector<uint8>& bytes)
{
	// The caller receives the reference that new creates. The tests adopt it with a TRefHolder
	// whose second argument is false, which adds no further reference.
	FMemoryStream* stream = new FMemoryStream;
	if (!bytes.empty ())
		stream->writeRaw (bytes.data (), int64 (bytes.size ()));
	stream->rewind ();
	return stream;
}

std::vector<uint8> contentOf (FMemoryStream& stream)
{
	const uint8* data = static_cast<const uint8*> (stream.getData ());
	return std::vector<uint8> (data, data + stream.getSize ());
}

struct BufferedFiles: TempFolder
{
	// The path is needed only for the call and is released on return. Callers check the result for
	// null, and hand the file to close once the buffered stream on it has ended.
	FFileStream* open (const std::string& relative, int32 mode)
	{
		TRefHolder<FNPath> path (new FNPath (win (relative).c_str (), FPath::kFile), false);
		return static_cast<FFileStream*> (nativeFileSystem->openStream (path, mode, nullptr));
	}
	FFileStream* create (const std::string& relative)
	{
		TRefHolder<FNPath> path (new FNPath (win (relative).c_str (), FPath::kFile), false);
		return static_cast<FFileStream*> (nativeFileSystem->createFile (path, kOpenRead | kOpenWrite, nullptr));
	}
	void close (FStream* stream) { nativeFileSystem->closeStream (stream); }

	void writeBytes (const std::string& relative, const std::vector<uint8>& bytes)
	{
		// Built from a pair of iterators, so zero bytes inside the data are kept and don't end the
		// string.
		writeFile (relative, std::string (bytes.begin (), bytes.end ()));
	}
	std::vector<uint8> readBytes (const std::string& relative)
	{
		std::string text = readFile (relative);
		return std::vector<uint8> (text.begin (), text.end ());
	}
};

//------------------------------------------------------------------------------
// FBufferedStream

TEST (FBufferedStream, BlockSizeIsWhatTheBlockGot)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	TRefHolder<FMemoryStream> source (new FMemoryStream, false);
	struct Case
	{
		uint32 asked;
		uint32 pooled;  // a block in the pool first, 0 for none
		bool usePool;
		uint32 blockSize;
	} cases[] = {
	    {10240, 0, false, 12288},  // rounded to the grow step
	    {4096, 0, false, 4096},
	    {100, 0, true, 100},       // a fresh pooled block is exact
	    {100, 4096, true, 4096},   // a pooled block may be larger
	    {0, 0, false, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.asked);
		// Empties the pool between cases. A 100-byte block left over from the third case could
		// otherwise serve the fourth, which expects the 4096-byte one and a count of 0 afterwards.
		pool->trim (0);
		if (c.pooled)
		{
			Buffer block (c.pooled);
			pool->giveBack (block);
		}
		TRefHolder<FBufferedStream> stream (new FBufferedStream (source, c.asked, false, c.usePool ? pool.get () : nullptr),
		                                    false);
		EXPECT_EQ (stream->getBlockSize (), c.blockSize);
		if (c.pooled)
		{
			// A count of 0 shows that the stream took the pooled block instead of allocating its
			// own.
			EXPECT_EQ (pool->getCount (), 0);
		}
	}
}

TEST_F (BufferedFiles, ReadsAcrossBlocksInOneCall)
{
	std::vector<uint8> bytes = pattern (5000);
	writeBytes ("a.bin", bytes);
	FFileStream* file = open ("a.bin", kOpenRead);
	ASSERT_NE (file, nullptr);
	{
		// The inner scope releases the stream while the file is still open. Closing the file first
		// would leave the stream with a source it can no longer use.
		TRefHolder<FBufferedStream> stream (new FBufferedStream (file, 4096, false, nullptr), false);
		EXPECT_EQ (stream->getSize (), 5000);
		EXPECT_EQ (stream->seek (6000, FStreamer::kSeekSet), 5000);  // read-only: not past the end

		uint8 got[100] = {};
		EXPECT_EQ (stream->seek (4090, FStreamer::kSeekSet), 4090);
		ASSERT_EQ (stream->readRaw (got, 100), 100);  // 6 from the first block, 94 from the second
		EXPECT_EQ (memcmp (got, bytes.data () + 4090, 100), 0);
		EXPECT_EQ (stream->tell (), 4190);

		stream->seek (4990, FStreamer::kSeekSet);
		EXPECT_EQ (stream->readRaw (got, 100), 10);
		EXPECT_EQ (memcmp (got, bytes.data () + 4990, 10), 0);
		// At the end a read gives 0, while a failed transfer gives -1, so callers can tell the two
		// apart.
		EXPECT_EQ (stream->readRaw (got, 100), 0);

		std::vector<uint8> all (6000);
		stream->rewind ();
		EXPECT_EQ (stream->readRaw (all.data (), 6000), 5000);
		// The read filled only the first 5000 bytes; the rest is dropped so that the vectors can
		// be compared whole.
		all.resize (5000);
		EXPECT_EQ (all, bytes);
	}
	close (file);
	EXPECT_EQ (readBytes ("a.bin"), bytes);  // a read-only stream leaves the file alone
}

// Blocks start at multiples of the block size, not at the position. The read at 4090 therefore
// loads from 0, and the second load begins at 4096 and is trimmed to 5000 - 4096 = 904 bytes.
TEST (FBufferedStream, ReadsLoadWholeBlocksFromTheSource)
{
	std::vector<uint8> bytes = pattern (5000);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<TransferLog> log (new TransferLog (memory), false);
	TRefHolder<FBufferedStream> stream (new FBufferedStream (log, 4096, false, nullptr), false);

	uint8 got[100];
	stream->seek (4090, FStreamer::kSeekSet);
	ASSERT_EQ (stream->readRaw (got, 100), 100);
	ASSERT_EQ (log->transfers.size (), 2u);
	EXPECT_EQ (log->transfers[0].at, 0);
	EXPECT_EQ (log->transfers[0].size, 4096);
	EXPECT_EQ (log->transfers[1].at, 4096);
	EXPECT_EQ (log->transfers[1].size, 904);  // only up to the end

	// Small reads inside the held block do not reach the source.
	ASSERT_EQ (stream->readRaw (got, 50), 50);
	EXPECT_EQ (memcmp (got, bytes.data () + 4190, 50), 0);
	EXPECT_EQ (log->transfers.size (), 2u);
}

TEST (FBufferedStream, AlignedWritesOfWholeBlocksGoStraightThrough)
{
	TRefHolder<FMemoryStream> memory (new FMemoryStream, false);
	TRefHolder<TransferLog> log (new TransferLog (memory), false);
	{
		TRefHolder<FBufferedStream> stream (new FBufferedStream (log, 4096, true, nullptr), false);
		std::vector<uint8> blocks = pattern (8192);
		// The memory stream is still empty, so this seek leaves a gap of one whole block, which
		// must read as zeros later.
		EXPECT_EQ (stream->seek (4096, FStreamer::kSeekSet), 4096);
		EXPECT_EQ (stream->writeRaw (blocks.data (), 8192), 8192);
		// Two whole blocks at a boundary go out as one transfer from the caller's own memory, not
		// as one per block.
		ASSERT_EQ (log->transfers.size (), 1u);
		EXPECT_EQ (log->transfers[0].kind, 'w');
		EXPECT_EQ (log->transfers[0].at, 4096);
		EXPECT_EQ (log->transfers[0].size, 8192);
		EXPECT_EQ (log->transfers[0].memory, blocks.data ());
		EXPECT_EQ (stream->tell (), 12288);
		EXPECT_EQ (stream->getSize (), 12288);

		// A small write stays in the block until the position leaves it.
		EXPECT_EQ (stream->writeRaw ("abc", 3), 3);
		EXPECT_EQ (log->count ('w'), 1);
		stream->seek (0, FStreamer::kSeekSet);
		// Leaving the block starting at 12288 writes it back. The write is also the last transfer
		// logged, so the seek loads nothing for its new position; that waits for a transfer.
		ASSERT_EQ (log->count ('w'), 2);
		EXPECT_EQ (log->transfers.back ().at, 12288);
		EXPECT_EQ (log->transfers.back ().size, 4096);  // the whole block
		// The stream keeps its own end, 12288 + 3, apart from what the source has been given. The
		// padding of the written block must not count as data.
		EXPECT_EQ (stream->getSize (), 12291);
	}
	std::vector<uint8> content = contentOf (*memory);
	// A lower bound only, since the source received a whole block and may be longer than the 12291
	// bytes that count.
	ASSERT_GE (content.size (), 12291u);
	EXPECT_EQ (memcmp (content.data () + 4096, pattern (8192).data (), 8192), 0);
	EXPECT_EQ (memcmp (content.data () + 12288, "abc", 3), 0);
	EXPECT_TRUE (std::all_of (content.begin (), content.begin () + 4096, [] (uint8 b) { return b == 0; }));
}

// Blocks are written back whole, so a 3-byte write could leave a 4096-byte file. The comparison
// after closing shows that the padding is cut off and that a longer file isn't shortened: writing
// 3 bytes at 10 into 10000 bytes leaves 10000.
TEST_F (BufferedFiles, TheFileIsCutToTheStreamsSizeWhenItEnds)
{
	struct Case
	{
		const char* name;
		size_t before;  // bytes in the file first
		int64 at;
		std::string written;
		size_t after;
	} cases[] = {
	    {"small write into a new file", 0, 0, "abc", 3},
	    {"write past the end", 0, 6000, "abc", 6003},
	    {"write inside a longer file", 10000, 10, "abc", 10000},
	    {"write across the end", 5000, 4998, "abcdef", 5004},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::vector<uint8> expected = pattern (c.before);
		writeBytes ("cut.bin", expected);
		FFileStream* file = open ("cut.bin", kOpenRead | kOpenWrite);
		ASSERT_NE (file, nullptr);
		{
			TRefHolder<FBufferedStream> stream (new FBufferedStream (file, 4096, true, nullptr), false);
			EXPECT_EQ (stream->seek (c.at, FStreamer::kSeekSet), c.at);  // writable: past the end is fine
			EXPECT_EQ (stream->writeRaw (c.written.data (), int64 (c.written.size ())), int64 (c.written.size ()));
			EXPECT_EQ (stream->getSize (), int64 (c.after));
		}
		close (file);
		// Builds the same result by plain means. A write at 6000 into an empty file gives 6003
		// bytes, the first 6000 of them zero.
		expected.resize (std::max (expected.size (), size_t (c.at) + c.written.size ()), 0);
		std::copy (c.written.begin (), c.written.end (), expected.begin () + c.at);
		EXPECT_EQ (readBytes ("cut.bin"), expected);
	}
}

// The write must extend the valid part of a block that is already held. Its 904 valid bytes become
// 908, up to 5004. If the count stayed at 904, the last read would stop at 5000 and return 2 bytes
// instead of 6.
TEST (FBufferedStream, AWriteAcrossTheEndIsReadBackAtOnce)
{
	TRefHolder<FMemoryStream> memory (memoryWith (pattern (5000)), false);
	TRefHolder<FBufferedStream> stream (new FBufferedStream (memory, 4096, true, nullptr), false);
	uint8 got[8] = {};
	stream->seek (4990, FStreamer::kSeekSet);
	ASSERT_EQ (stream->readRaw (got, 1), 1);  // the last block is held, 904 bytes valid
	stream->seek (4998, FStreamer::kSeekSet);
	ASSERT_EQ (stream->writeRaw ("abcdef", 6), 6);
	EXPECT_EQ (stream->getSize (), 5004);
	stream->seek (4998, FStreamer::kSeekSet);
	ASSERT_EQ (stream->readRaw (got, 8), 6);
	EXPECT_EQ (memcmp (got, "abcdef", 6), 0);
}

// The vector holds what the file should contain after each step, and position follows the stream.
// Position, size and bytes read are compared at once, so a fault shows at the step that caused it
// and not only in the final file.
TEST_F (BufferedFiles, MixedTransfersMatchAPlainModelOfTheFile)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	std::vector<uint8> model = pattern (700, 3);
	writeBytes ("model.bin", model);
	FFileStream* file = open ("model.bin", kOpenRead | kOpenWrite);
	ASSERT_NE (file, nullptr);
	// The fixed seed gives the same sequence on every run, so a step number from a failure can be
	// reached again.
	std::mt19937 random (11);
	{
		// A pooled block of exactly 64 bytes makes many block changes.
		TRefHolder<FBufferedStream> stream (new FBufferedStream (file, 64, true, pool), false);
		// The steps below use 64 as the boundary for aligned writes, so another block size would
		// make them miss the direct path without any failure.
		ASSERT_EQ (stream->getBlockSize (), 64u);
		int64 position = 0;
		for (int step = 0; step < 3000; step++)
		{
			SCOPED_TRACE (step);
			// 0 seeks, 1 writes, and both 2 and 3 read, so about half the steps are reads.
			int kind = random () % 4;
			if (kind == 0)
			{
				// Half the seeks stay near, often inside the same block.
				if (random () % 2 == 0)
					position = random () % (model.size () + 20);
				else
					position = std::max<int64> (0, position - 40 + int64 (random () % 80));
				// The target may lie past the end, up to 19 bytes beyond it in the first branch. A
				// writable stream must take it unchanged.
				ASSERT_EQ (stream->seek (position, FStreamer::kSeekSet), position);
			}
			else if (kind == 1)
			{
				// Some writes are whole blocks at a boundary.
				bool aligned = random () % 4 == 0;
				if (aligned)
				{
					// Rounds down to a boundary, for example 150 to 128.
					position = (position / 64) * 64;
					stream->seek (position, FStreamer::kSeekSet);
				}
				int64 count = aligned ? 64 * (1 + random () % 3) : 1 + random () % 150;
				std::vector<uint8> bytes = pattern (size_t (count), uint32 (step));
				ASSERT_EQ (stream->writeRaw (bytes.data (), count), count);
				// A write that starts past the end leaves a gap. The model fills it with zeros, so
				// the stream has to do the same whatever its block held before.
				if (size_t (position + count) > model.size ())
					model.resize (size_t (position + count), 0);
				std::copy (bytes.begin (), bytes.end (), model.begin () + position);
				position += count;
				if (random () % 2 == 0)
				{
					// Read it back at once, often from the block that holds it.
					std::vector<uint8> back (static_cast<size_t> (count));
					ASSERT_EQ (stream->seek (position - count, FStreamer::kSeekSet), position - count);
					ASSERT_EQ (stream->readRaw (back.data (), count), count);
					ASSERT_EQ (back, bytes);
				}
			}
			else
			{
				int64 count = 1 + random () % 200;
				std::vector<uint8> got (static_cast<size_t> (count));
				// Past the end the difference is negative and becomes 0: with 700 bytes and
				// position 710, nothing is expected and the position stays at 710.
				int64 expected = std::clamp<int64> (int64 (model.size ()) - position, 0, count);
				ASSERT_EQ (stream->readRaw (got.data (), count), expected);
				ASSERT_TRUE (std::equal (got.begin (), got.begin () + expected, model.begin () + position));
				position += expected;
			}
			ASSERT_EQ (stream->tell (), position);
			ASSERT_EQ (stream->getSize (), int64 (model.size ()));
		}
	}
	close (file);
	EXPECT_EQ (readBytes ("model.bin"), model);
	EXPECT_EQ (pool->getCount (), 1);  // the block went back
}

// The pooled block is full of 0xEE, which would show up around the small writes if it weren't
// cleared. The second write needs another block, so leftovers of the first, such as "abc" at 4096
// + 10, would show up too.
TEST_F (BufferedFiles, APooledBlockBringsNoOldBytesIntoTheFile)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	Buffer used (4096, 0xEE);
	pool->giveBack (used);
	FFileStream* file = create ("new.bin");
	ASSERT_NE (file, nullptr);
	{
		TRefHolder<FBufferedStream> stream (new FBufferedStream (file, 4096, true, pool), false);
		EXPECT_EQ (pool->getCount (), 0);
		stream->seek (10, FStreamer::kSeekSet);
		stream->writeRaw ("abc", 3);
		stream->seek (5000, FStreamer::kSeekSet);
		stream->writeRaw ("z", 1);
	}
	close (file);
	std::vector<uint8> expected (5001, 0);
	memcpy (expected.data () + 10, "abc", 3);
	expected[5000] = 'z';
	EXPECT_EQ (readBytes ("new.bin"), expected);
	EXPECT_EQ (pool->getCount (), 1);
}

TEST (FBufferedStream, ReadOnlyStreamRefusesWritesAndKeepsSeeksInside)
{
	TRefHolder<FMemoryStream> memory (memoryWith (pattern (300)), false);
	TRefHolder<FBufferedStream> stream (new FBufferedStream (memory, 128, false, nullptr), false);
	EXPECT_EQ (stream->writeRaw ("abc", 3), -1);
	// Each case starts at 100 in 300 bytes, and the result is held between 0 and 300: 100 - 500
	// gives 0, and 300 + 10 gives 300. With INT64_MAX the plain sum would overflow, yet the result
	// must still be the end. An unknown mode leaves the position alone.
	struct Case
	{
		int64 from;
		int64 pos;
		int32 mode;
		int64 expected;
	} cases[] = {
	    {100, -5, FStreamer::kSeekSet, 0},
	    {100, 50, FStreamer::kSeekCurrent, 150},
	    {100, -500, FStreamer::kSeekCurrent, 0},
	    {100, -10, FStreamer::kSeekEnd, 290},
	    {100, 10, FStreamer::kSeekEnd, 300},
	    {100, INT64_MAX, FStreamer::kSeekCurrent, 300},
	    {100, 7, 9, 100},  // unknown mode
	};
	for (const Case& c : cases)
	{
		stream->seek (c.from, FStreamer::kSeekSet);
		EXPECT_EQ (stream->seek (c.pos, c.mode), c.expected) << c.pos << " mode " << c.mode;
		EXPECT_EQ (stream->tell (), c.expected);
	}
}

// A report needs a move of more than the step of 1000 from the last reported value. From 0,
// neither 500 nor 1000 is reported, but 1001 is. The 10 bytes read next end at 1011, only 10
// further on, so the value stays.
TEST (FBufferedStream, ProgressIsToldOfLargeMovesAndCanCancel)
{
	TRefHolder<FMemoryStream> memory (memoryWith (pattern (5000)), false);
	TRefHolder<FBufferedStream> stream (new FBufferedStream (memory, 4096, true, nullptr), false);
	KeptValueReporter reporter;
	bool cancelled = false;
	// The reporter gets the address, so changing the variable later takes effect without another
	// call.
	reporter.setCancelFlag (&cancelled);
	stream->setProgress (&reporter, 1000);

	stream->seek (500, FStreamer::kSeekSet);
	EXPECT_EQ (reporter.value, 0);
	stream->seek (1000, FStreamer::kSeekSet);
	EXPECT_EQ (reporter.value, 0);
	stream->seek (1001, FStreamer::kSeekSet);
	EXPECT_EQ (reporter.value, 1001);
	uint8 got[10];
	EXPECT_EQ (stream->readRaw (got, 10), 10);
	EXPECT_EQ (reporter.value, 1001);

	cancelled = true;
	EXPECT_EQ (stream->readRaw (got, 10), -1);
	EXPECT_EQ (stream->writeRaw ("abc", 3), -1);
	// Cancelled transfers leave the position where it was, at 1001 + 10. Once the flag is cleared,
	// reading goes on from there.
	EXPECT_EQ (stream->tell (), 1011);
	cancelled = false;
	EXPECT_EQ (stream->readRaw (got, 10), 10);
}

TEST (FBufferedStream, ANewSourceGetsTheOldOnesChangesWrittenFirst)
{
	TRefHolder<FMemoryStream> first (new FMemoryStream, false);
	TRefHolder<FMemoryStream> second (memoryWith (pattern (1000)), false);
	// Position and byte order are set to values a fresh stream wouldn't have by chance, to show
	// that setSource takes both over.
	second->seek (300, FStreamer::kSeekSet);
	second->setByteOrder (true);

	TRefHolder<FBufferedStream> stream (new FBufferedStream (first, 4096, true, nullptr), false);
	EXPECT_EQ (first->getRefCount (), 2);
	ASSERT_EQ (stream->writeRaw ("abc", 3), 3);
	// The three bytes are still only in the block here. They must reach the first source before
	// its reference is given up, or they would be lost.
	stream->setSource (second);
	EXPECT_EQ (first->getRefCount (), 1);
	EXPECT_EQ (second->getRefCount (), 2);
	ASSERT_GE (first->getSize (), 3);
	EXPECT_EQ (memcmp (first->getData (), "abc", 3), 0);

	// The new source's position, end and byte order.
	EXPECT_EQ (stream->tell (), 300);
	EXPECT_EQ (stream->getSize (), 1000);
	EXPECT_EQ (second->tell (), 300);
	ASSERT_TRUE (stream->writeUInt16 (0x0102));
	// The two bytes wait in the block until now, so checking the memory without this call would
	// find the old ones. The high byte comes first, as the second source's byte order asks.
	stream->flush ();
	EXPECT_EQ (static_cast<uint8*> (second->getData ())[300], 0x01);
	EXPECT_EQ (static_cast<uint8*> (second->getData ())[301], 0x02);

	stream->setSource (nullptr);
	EXPECT_EQ (second->getRefCount (), 1);
	uint8 got;
	EXPECT_EQ (stream->readRaw (&got, 1), -1);
}

TEST (FBufferedStream, AStreamWithoutSourceOrBlockFailsItsTransfers)
{
	TRefHolder<FBufferedStream> empty (new FBufferedStream, false);
	uint8 got[4];
	EXPECT_EQ (empty->readRaw (got, 4), -1);
	EXPECT_EQ (empty->writeRaw (got, 4), -1);
	EXPECT_EQ (empty->seek (10, FStreamer::kSeekSet), 0);  // read-only and empty

	TRefHolder<FMemoryStream> memory (memoryWith (pattern (100)), false);
	// There is a source but a block size of 0, so transfers fail for want of a block. Seeking
	// needs none and still works.
	TRefHolder<FBufferedStream> blockless (new FBufferedStream (memory, 0, true, nullptr), false);
	EXPECT_EQ (blockless->readRaw (got, 4), -1);
	EXPECT_EQ (blockless->writeRaw (got, 4), -1);
	EXPECT_EQ (blockless->seek (10, FStreamer::kSeekSet), 10);
}

TEST (FBufferedStream, ACloneSharesTheSourceAndHasItsOwnBlock)
{
	std::vector<uint8> bytes = pattern (3000);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<FBufferedStream> stream (new FBufferedStream (memory, 1024, true, nullptr), false);
	uint8 got[8];
	ASSERT_EQ (stream->readRaw (got, 8), 8);
	ASSERT_EQ (stream->writeRaw ("XY", 2), 2);  // dirty: written back before copying

	// Cloning first writes the changed block to the shared source; otherwise the copy would load
	// old bytes at 8 and 9. The three references are the test's holder, the stream and the copy.
	TRefHolder<FBufferedStream> copy (stream->clone (), false);
	ASSERT_NE (copy.get (), nullptr);
	EXPECT_EQ (memory->getRefCount (), 3);
	EXPECT_EQ (memcmp (static_cast<uint8*> (memory->getData ()) + 8, "XY", 2), 0);
	EXPECT_EQ (copy->tell (), 10);
	EXPECT_EQ (copy->getSize (), 3000);

	// Each reads on from its own position, in turns, through its own block.
	for (int i = 0; i < 4; i++)
	{
		// Both streams move the one position of the source, so each has to set it again before
		// loading. The four rounds end at 10 + 4 * 600 = 2410, inside the 3000 bytes, so no read
		// is cut short.
		uint8 a[600];
		uint8 b[600];
		ASSERT_EQ (stream->readRaw (a, 600), 600);
		ASSERT_EQ (copy->readRaw (b, 600), 600);
		EXPECT_EQ (memcmp (a, b, 600), 0);
		EXPECT_EQ (memcmp (a, bytes.data () + 10 + i * 600, 600), 0);
	}
	copy = nullptr;
	EXPECT_EQ (memory->getRefCount (), 2);
}

//------------------------------------------------------------------------------
// FBlockStreamReader

TEST (FBlockStreamReader, ReadsWholeBlocksStraightIntoTheCallersMemory)
{
	std::vector<uint8> bytes = pattern (5000);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<TransferLog> log (new TransferLog (memory), false);
	TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (log, 1024), false);

	std::vector<uint8> got (3000);
	ASSERT_EQ (reader->readRaw (got.data (), 3000), 3000);
	EXPECT_TRUE (std::equal (got.begin (), got.end (), bytes.begin ()));
	EXPECT_EQ (reader->tell (), 3000);
	// Whole blocks are fetched one at a time, so 3000 bytes take three transfers: two straight
	// into the caller's memory and one for the remainder.
	ASSERT_EQ (log->transfers.size (), 3u);
	EXPECT_EQ (log->transfers[0].memory, got.data ());
	EXPECT_EQ (log->transfers[1].memory, got.data () + 1024);
	EXPECT_EQ (log->transfers[1].at, 1024);
	// The third block goes into the reader's own block: 952 handed out, 72 kept.
	EXPECT_NE (log->transfers[2].memory, got.data () + 2048);
	EXPECT_EQ (log->transfers[2].at, 2048);
	EXPECT_EQ (log->transfers[2].size, 1024);

	uint8 rest[72];
	ASSERT_EQ (reader->readRaw (rest, 72), 72);
	EXPECT_EQ (memcmp (rest, bytes.data () + 3000, 72), 0);
	EXPECT_EQ (log->transfers.size (), 3u);
	// The held block ends at 3072, so this single byte makes the reader fetch the next one.
	ASSERT_EQ (reader->readRaw (rest, 1), 1);
	EXPECT_EQ (log->transfers.size (), 4u);
	EXPECT_EQ (rest[0], bytes[3072]);
}

TEST (FBlockStreamReader, ReadsStopWhereTheSourceEnds)
{
	std::vector<uint8> bytes = pattern (2500);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (memory, 1024), false);
	std::vector<uint8> got (3000);
	// The third block is short: 2500 - 2048 = 452 bytes. The reader returns what it got instead of
	// failing.
	ASSERT_EQ (reader->readRaw (got.data (), 3000), 2500);
	EXPECT_TRUE (std::equal (bytes.begin (), bytes.end (), got.begin ()));
	EXPECT_EQ (reader->tell (), 2500);
	EXPECT_EQ (reader->readRaw (got.data (), 10), 0);
	// Writing gives 0 here, not the -1 that a read-only FBufferedStream returns.
	EXPECT_EQ (reader->writeRaw (got.data (), 10), 0);
}

TEST (FBlockStreamReader, SeeksInsideTheBlockStayOffTheSource)
{
	std::vector<uint8> bytes = pattern (5000);
	// Both edges of the held block count as inside. At 3072 nothing is left in it, but the source
	// already stands there, so no seek is needed. One byte outside, at 2047 or 3073, the source
	// has to move. Seeking from the end isn't supported and gives -1.
	struct Case
	{
		int64 pos;
		int32 mode;
		int64 expected;
		bool reachesSource;
	} cases[] = {
	    // From 3000, with the block holding 2048 to 3071.
	    {3072, FStreamer::kSeekSet, 3072, false},       // the block's end
	    {-952, FStreamer::kSeekCurrent, 2048, false},   // the block's start
	    {2500, FStreamer::kSeekSet, 2500, false},
	    {2047, FStreamer::kSeekSet, 2047, true},
	    {73, FStreamer::kSeekCurrent, 3073, true},
	    {100, FStreamer::kSeekSet, 100, true},
	    {0, FStreamer::kSeekEnd, -1, false},
	    {0, 5, -1, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (::testing::Message () << c.pos << " mode " << c.mode);
		TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
		TRefHolder<TransferLog> log (new TransferLog (memory), false);
		TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (log, 1024), false);
		std::vector<uint8> got (3000);
		ASSERT_EQ (reader->readRaw (got.data (), 3000), 3000);
		// Taken after the first read, so that seeks made while filling the block don't count.
		int32 seeksBefore = log->seeks;

		EXPECT_EQ (reader->seek (c.pos, c.mode), c.expected);
		EXPECT_EQ (log->seeks > seeksBefore, c.reachesSource);
		int64 now = c.expected < 0 ? 3000 : c.expected;  // a refused seek changes nothing
		EXPECT_EQ (reader->tell (), now);
		uint8 one = 0;
		// Reading one byte shows that the position reported is also the one the data comes from.
		ASSERT_EQ (reader->readRaw (&one, 1), 1);
		EXPECT_EQ (one, bytes[size_t (now)]);
	}
}

TEST (FBlockStreamReader, RandomReadsAndSeeksDeliverTheSourcesBytes)
{
	std::vector<uint8> bytes = pattern (20000, 5);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (memory, 512), false);
	std::mt19937 random (3);
	int64 position = 0;
	for (int step = 0; step < 3000; step++)
	{
		SCOPED_TRACE (step);
		if (random () % 3 == 0)
		{
			int64 target = random () % bytes.size ();
			bool relative = random () % 2 == 0;
			int64 reached = relative ? reader->seek (target - position, FStreamer::kSeekCurrent)
			                         : reader->seek (target, FStreamer::kSeekSet);
			ASSERT_EQ (reached, target);
			position = target;
		}
		// A quarter of the reads may span several 512-byte blocks; the others are below 40 bytes
		// and often stay in the held one. A count of 0 is possible and must change nothing.
		int64 count = random () % 4 == 0 ? random () % 2000 : random () % 40;
		std::vector<uint8> got (size_t (count) + 1);
		// Needs no lower limit, because targets lie below the size and reads stop at the end, so
		// position can't pass it.
		int64 expected = std::min<int64> (count, int64 (bytes.size ()) - position);
		ASSERT_EQ (reader->readRaw (got.data (), count), expected);
		ASSERT_TRUE (std::equal (got.begin (), got.begin () + expected, bytes.begin () + position));
		position += expected;
		ASSERT_EQ (reader->tell (), position);
	}
}

TEST (FBlockStreamReader, FlushFollowsTheSource)
{
	std::vector<uint8> bytes = pattern (3000);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	memory->seek (100, FStreamer::kSeekSet);
	TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (memory, 1024), false);
	EXPECT_EQ (reader->tell (), 100);
	uint8 got[10];
	ASSERT_EQ (reader->readRaw (got, 10), 10);
	EXPECT_EQ (memcmp (got, bytes.data () + 100, 10), 0);
	// Blocks start where the source stood, not at multiples of 1024: this one covers 100 to 1123.
	EXPECT_EQ (memory->tell (), 1124);  // the source runs ahead by what the block holds
	// Drops the 1014 bytes not yet handed out and moves the reader up to the source's position.
	// Those bytes are skipped, not delivered later.
	reader->flush ();
	EXPECT_EQ (reader->tell (), 1124);
	ASSERT_EQ (reader->readRaw (got, 10), 10);
	EXPECT_EQ (memcmp (got, bytes.data () + 1124, 10), 0);
	reader->rewind ();
	ASSERT_EQ (reader->readRaw (got, 10), 10);
	EXPECT_EQ (memcmp (got, bytes.data (), 10), 0);
}

TEST (FBlockStreamReader, ACloneHoldsTheSourceAndACopyOfTheBlock)
{
	std::vector<uint8> bytes = pattern (3000);
	TRefHolder<FMemoryStream> memory (memoryWith (bytes), false);
	TRefHolder<FBlockStreamReader> reader (new FBlockStreamReader (memory, 1024), false);
	uint8 got[10];
	ASSERT_EQ (reader->readRaw (got, 10), 10);
	TRefHolder<FBlockStreamReader> copy (reader->clone (), false);
	ASSERT_NE (copy.get (), nullptr);
	EXPECT_EQ (memory->getRefCount (), 3);
	// Both hand out the rest of the block they hold.
	uint8 a[100];
	uint8 b[100];
	// Both reads end at 110, well inside the first 1024 bytes, so neither touches the shared
	// source and the order of the two doesn't matter.
	ASSERT_EQ (reader->readRaw (a, 100), 100);
	ASSERT_EQ (copy->readRaw (b, 100), 100);
	EXPECT_EQ (memcmp (a, bytes.data () + 10, 100), 0);
	EXPECT_EQ (memcmp (b, bytes.data () + 10, 100), 0);
	// The copy's own reference keeps its source attached after the original reader has gone.
	reader = nullptr;
	EXPECT_EQ (memory->getRefCount (), 2);
	TRefHolder<FBlockStreamReader> none (new FBlockStreamReader, false);
	// Without a source a read gives 0, as at the end of the data, while FBufferedStream gives -1.
	// Only the seek reports a failure.
	EXPECT_EQ (none->readRaw (a, 10), 0);
	EXPECT_EQ (none->seek (0, FStreamer::kSeekSet), -1);
}

} // namespace
