/*
 * Checks CmBuffer, a byte block with a used size, and CmBufferPool, which keeps blocks for later
 * use. The buffer tests write blocks to streams and archives, read them back, and also feed in
 * damaged forms whose sizes do not fit the bytes present. The pool tests follow blocks by their
 * address, which shows that memory moves between a buffer and the pool without being copied.
 * References are watched closely, because a pooled buffer changes hands by passing on its
 * reference.
 */
#include "collect/cmbuffer.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Bytes as they lie in memory: "04000000 0900" becomes 04 00 00 00 09 00.
std::vector<uint8> bytesOf (const std::string& hex)
{
	std::vector<uint8> bytes;
	std::string digits;
	for (char c : hex)
		if (c != ' ')
			digits += c;
	// Takes the digits in pairs. The bound i + 1 keeps substr within the string, so a single digit
	// left at the end is dropped.
	for (size_t i = 0; i + 1 < digits.size (); i += 2)
		bytes.push_back (static_cast<uint8> (std::stoi (digits.substr (i, 2), nullptr, 16)));
	return bytes;
}

// A memory stream over the caller's bytes that notes the largest read asked of it.
class ReadLog: public FMemoryStream
{
public:
	explicit ReadLog (std::vector<uint8>& bytes) : FMemoryStream (bytes.data (), int32 (bytes.size ())) {}

	int64 readRaw (void* buffer, int64 size) override
	{
		// Notes the size asked for before reading, so that an oversized request shows even when
		// the stream cannot fill it.
		largestRead = std::max (largestRead, size);
		return FMemoryStream::readRaw (buffer, size);
	}

	int64 largestRead = 0;
};

// A block with distinct bytes 1, 2, 3 ... and the given used size.
CmBuffer* numbered (uint32 size, uint32 used)
{
	CmBuffer* buffer = new CmBuffer (size);
	// The cast wraps after 255, so the bytes are distinct only in blocks of up to 256 bytes, which
	// is plenty for these tests.
	for (uint32 i = 0; i < size; i++)
		*buffer->byteAt (i) = uint8 (i + 1);
	buffer->setUsedSize (used);
	return buffer;
}

//------------------------------------------------------------------------------
// CmBuffer

TEST (CmBuffer, IsCreatedByItsClassNameAsAKindOfCmObject)
{
	FUnknown* created = ClassFactory::instance ()->createInstance ("CmBuffer");
	ASSERT_NE (created, nullptr);
	CmObject* object = castToCmObject (created);
	ASSERT_NE (object, nullptr);
	EXPECT_STREQ (object->className (), "CmBuffer");
	EXPECT_TRUE (object->isKindOf ("CmBuffer"));
	EXPECT_TRUE (object->isKindOf ("CmObject"));
	EXPECT_TRUE (object->isKindOf ("FObject"));
	// With false as second argument only the object's own class counts, not its base classes.
	EXPECT_FALSE (object->isKindOf ("CmObject", false));
	EXPECT_EQ (object->getMetaClass (), &CmBuffer::metaClass);
	EXPECT_EQ (CmBuffer::metaClass.getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (CmBuffer::metaClass.getVersion (), 0);

	CmBuffer* buffer = static_cast<CmBuffer*> (object);
	EXPECT_EQ (buffer->getSize (), 0u);
	EXPECT_EQ (buffer->getData (), nullptr);
	EXPECT_EQ (buffer->getRefCount (), 1);
	// The object was created with one reference, and the pointers object and buffer are only other
	// views of it, so a single release ends it.
	created->release ();
}

TEST (CmBuffer, ConstructorsBuildTheBlockAsBufferDoes)
{
	const uint8 bytes[] = {7, 8, 9};
	// The false makes the holder take over the reference that new created instead of adding one;
	// the same form is used throughout these tests.
	TRefHolder<CmBuffer> copied (new CmBuffer (bytes, 3), false);
	EXPECT_EQ (copied->getSize (), 3u);
	EXPECT_EQ (copied->getUsedSize (), 3u);
	EXPECT_EQ (memcmp (copied->getData (), bytes, 3), 0);

	TRefHolder<CmBuffer> filled (new CmBuffer (5, 0xAB), false);
	EXPECT_EQ (filled->getSize (), 5u);
	// Filling sets the bytes but counts none as used, whereas the constructor that copies bytes
	// counts all of them.
	EXPECT_EQ (filled->getUsedSize (), 0u);
	EXPECT_EQ (*filled->byteAt (4), 0xAB);

	Buffer plain (bytes, 3);
	plain.setUsedSize (1);
	plain.setGrowStep (16);
	TRefHolder<CmBuffer> fromBuffer (new CmBuffer (plain), false);
	// The cast selects the comparison of Buffer. The different address checked below shows that
	// the block was copied and not shared.
	EXPECT_TRUE (static_cast<const Buffer&> (*fromBuffer) == plain);
	EXPECT_EQ (fromBuffer->getUsedSize (), 1u);
	EXPECT_EQ (fromBuffer->getGrowStep (), 16u);
	EXPECT_NE (fromBuffer->getData (), plain.getData ());
}

TEST (CmBuffer, EqualityComparesTheWholeBlockNotTheUsedSize)
{
	TRefHolder<CmBuffer> a (numbered (4, 4), false);
	TRefHolder<CmBuffer> sameBytesOtherUse (numbered (4, 1), false);
	TRefHolder<CmBuffer> longer (numbered (5, 4), false);  // same used bytes, larger block
	// Differs from the first block only at index 3, which lies beyond its used size of 2; the
	// comparison must still notice it.
	TRefHolder<CmBuffer> pastUseDiffers (numbered (4, 2), false);
	*pastUseDiffers->byteAt (3) = 0;
	TRefHolder<CmObject> other (new CmObject, false);

	EXPECT_TRUE (a->isEqual (a));
	EXPECT_TRUE (a->isEqual (sameBytesOtherUse));
	EXPECT_FALSE (a->isEqual (longer));
	EXPECT_FALSE (a->isEqual (pastUseDiffers));
	EXPECT_FALSE (a->isEqual (other));
	EXPECT_FALSE (a->isEqual (nullptr));
}

TEST (CmBuffer, CloneCopiesBlockUsedSizeAndGrowStep)
{
	TRefHolder<CmBuffer> original (numbered (6, 2), false);
	original->setGrowStep (32);
	TRefHolder<CmBuffer> copy (original->clone (), false);
	ASSERT_NE (copy.get (), nullptr);
	EXPECT_NE (copy.get (), original.get ());
	EXPECT_NE (copy->getData (), original->getData ());
	EXPECT_TRUE (copy->isEqual (original));
	// isEqual ignores the used size, so that and the grow step need checks of their own.
	EXPECT_EQ (copy->getUsedSize (), 2u);
	EXPECT_EQ (copy->getGrowStep (), 32u);
	EXPECT_EQ (copy->getRefCount (), 1);
}

TEST (CmBuffer, RoundTripsThroughAnArchiveWithTheBytesPastItsUse)
{
	std::mt19937 random (7);
	// Covers the empty block, a used size that rounds down to 0 (1 / 3), and a block above 64 *
	// 1024 = 65536 bytes, the bound that the test with the forged size sets for a single read.
	for (uint32 size : {0u, 1u, 100u, 70000u})
	{
		SCOPED_TRACE (size);
		TRefHolder<CmBuffer> original (new CmBuffer (size), false);
		for (uint32 i = 0; i < size; i++)
			*original->byteAt (i) = uint8 (random ());
		// Two thirds of the random bytes lie past the used size, so a form that stored only the
		// used part would fail the comparison.
		original->setUsedSize (size / 3);

		FMemoryStream stream;
		{
			// The writing archive lives in its own scope and is gone before the stream is rewound
			// for reading.
			CmOffsetArchive archive (&stream, true, nullptr);
			ASSERT_TRUE (archive.writeObject (original));
			ASSERT_EQ (archive.getError (), 0);
		}
		stream.rewind ();
		CmOffsetArchive archive (&stream, false, nullptr);
		TRefHolder<CmObject> read (archive.readObject ("CmBuffer"), false);
		ASSERT_NE (read.get (), nullptr);
		EXPECT_EQ (archive.getError (), 0);
		CmBuffer* back = static_cast<CmBuffer*> (read.get ());
		EXPECT_TRUE (back->isEqual (original));
		EXPECT_EQ (back->getSize (), size);
		EXPECT_EQ (back->getUsedSize (), size / 3);
	}
}

TEST (CmBuffer, StoredFormFollowsTheStreamsByteOrder)
{
	TRefHolder<CmBuffer> buffer (numbered (3, 2), false);
	for (bool bigEndian : {false, true})
	{
		FMemoryStream stream;
		stream.setByteOrder (bigEndian);
		ASSERT_TRUE (buffer->writeBufferToStream (&stream));
		// The form is the block size, then the used size, then the whole block, 4 + 4 + 3 = 11
		// bytes here. Only the two numbers follow the byte order; the third byte is written
		// although just two are used.
		std::vector<uint8> expected = bytesOf (bigEndian ? "00000003 00000002 010203" : "03000000 02000000 010203");
		ASSERT_EQ (stream.getSize (), int64 (expected.size ()));
		EXPECT_EQ (memcmp (stream.getData (), expected.data (), expected.size ()), 0) << "big endian " << bigEndian;

		stream.rewind ();
		// Starts larger and filled with other bytes, so that the read has to replace size, content
		// and used size.
		TRefHolder<CmBuffer> back (new CmBuffer (9, 0xEE), false);
		ASSERT_TRUE (back->readBufferFromStream (&stream));
		EXPECT_TRUE (back->isEqual (buffer));
		EXPECT_EQ (back->getUsedSize (), 2u);
	}
	EXPECT_FALSE (buffer->writeBufferToStream (nullptr));
	EXPECT_FALSE (buffer->readBufferFromStream (nullptr));
}

TEST (CmBuffer, DamagedFormsAreRefusedOrTheirUsedSizeClamped)
{
	struct Case
	{
		const char* name;
		const char* hex;
		bool read;
		uint32 size;  // afterwards
		uint32 used;
	} cases[] = {
	    {"used size past the block", "04000000 09000000 0a0b0c0d", true, 4, 4},
	    {"used size of the whole block", "04000000 04000000 0a0b0c0d", true, 4, 4},
	    {"empty block", "00000000 00000000", true, 0, 0},
	    {"empty block with a used size", "00000000 05000000", true, 0, 0},
	    {"header cut short", "04000000 0900", false, 0, 0},
	    {"nothing at all", "", false, 0, 0},
	    {"block cut short", "04000000 02000000 0a0b0c", false, 0, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		std::vector<uint8> bytes = bytesOf (c.hex);
		FMemoryStream stream (bytes.data (), int32 (bytes.size ()));
		// Starts with 16 used bytes, so the refused forms show that a failed read empties the
		// buffer and does not leave its old content. Of the readable forms, the one announcing 9
		// used bytes in a block of 4 ends with 4.
		TRefHolder<CmBuffer> buffer (new CmBuffer (16, 0xEE), false);
		buffer->setUsedSize (16);
		EXPECT_EQ (buffer->readBufferFromStream (&stream), c.read);
		EXPECT_EQ (buffer->getSize (), c.size);
		EXPECT_EQ (buffer->getUsedSize (), c.used);
		EXPECT_LE (buffer->getUsedSize (), buffer->getSize ());
		if (c.size == 4)
		{
			EXPECT_EQ (*buffer->byteAt (3), 0x0d);
		}
	}
}

TEST (CmBuffer, AForgedSizeClaimsMemoryOnlyAsItsBytesArrive)
{
	// Four gigabytes announced, 100 bytes behind.
	std::vector<uint8> bytes = bytesOf ("f0ffffff 00000000");
	// The missing bytes must make the read fail and leave the buffer empty, not partly filled.
	bytes.resize (bytes.size () + 100, 0x55);
	TRefHolder<ReadLog> stream (new ReadLog (bytes), false);
	TRefHolder<CmBuffer> buffer (new CmBuffer, false);
	EXPECT_FALSE (buffer->readBufferFromStream (stream));
	EXPECT_EQ (buffer->getSize (), 0u);
	// The announced size would be one huge request. Reading in pieces of at most 65536 bytes meets
	// the end of the stream before much memory is claimed.
	EXPECT_LE (stream->largestRead, 64 * 1024);

	// A large block that is all there arrives whole.
	const uint32 size = 300000;
	std::vector<uint8> whole = bytesOf ("e0930400 10000000");
	for (uint32 i = 0; i < size; i++)
		whole.push_back (uint8 (i * 7));
	// The stream is made only after the last push_back, since a growing vector may move its bytes
	// and leave the stream with a stale address.
	TRefHolder<ReadLog> wholeStream (new ReadLog (whole), false);
	// Reads into the buffer whose last read failed, so a failure must leave it fit for further
	// use.
	ASSERT_TRUE (buffer->readBufferFromStream (wholeStream));
	EXPECT_EQ (buffer->getSize (), size);
	EXPECT_EQ (buffer->getUsedSize (), 16u);
	// The first 8 bytes of the form are the two sizes; the block begins after them.
	EXPECT_EQ (memcmp (buffer->getData (), whole.data () + 8, size), 0);
}

TEST (CmBuffer, ADamagedRecordFailsItsObjectAndTheArchiveReadsOn)
{
	TRefHolder<CmBuffer> first (new CmBuffer ("ABCDE", 5), false);
	first->setUsedSize (3);
	TRefHolder<CmBuffer> second (new CmBuffer ("xyz", 3), false);
	FMemoryStream stream;
	{
		CmOffsetArchive archive (&stream, true, nullptr);
		ASSERT_TRUE (archive.writeObject (first));
		ASSERT_TRUE (archive.writeObject (second));
	}
	// The first record's form: 05000000 03000000 "ABCDE".
	std::vector<uint8> form = bytesOf ("05000000 03000000 4142434445");
	uint8* data = static_cast<uint8*> (stream.getData ());
	// Finds the first record by its content, so the test does not depend on what the archive
	// writes ahead of it. If nothing matches, search returns the end, which the next check rules
	// out before any byte is overwritten.
	uint8* at = std::search (data, data + stream.getSize (), form.begin (), form.end ());
	ASSERT_NE (at, data + stream.getSize ());

	struct Case
	{
		const char* name;
		uint32 size;
		uint32 used;
		bool read;
	} cases[] = {
	    {"used size past the block", 5, 0x7f, true},
	    {"size past the record", 0xffffff00, 3, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// Both numbers are rewritten in each case, so the damage of the case before does not carry
		// over. The copy uses the machine's own byte order, which agrees with the form searched
		// for on a little-endian machine.
		memcpy (at, &c.size, 4);
		memcpy (at + 4, &c.used, 4);
		stream.rewind ();
		// A new archive for each case starts without the error of the one before.
		CmOffsetArchive archive (&stream, false, nullptr);
		TRefHolder<CmObject> read (archive.readObject ("CmBuffer"), false);
		if (c.read)
		{
			ASSERT_NE (read.get (), nullptr);
			// The used size 0x7f = 127 is cut down to the 5 bytes of the block.
			EXPECT_EQ (static_cast<CmBuffer*> (read.get ())->getUsedSize (), 5u);
		}
		else
		{
			EXPECT_EQ (read.get (), nullptr);
			EXPECT_EQ (archive.getError (), kArchiveObjectFailed);
		}
		// The second object must come back whole in both cases, so the archive has to go on at the
		// end of the damaged record, however little of it the buffer could read.
		TRefHolder<CmObject> next (archive.readObject ("CmBuffer"), false);
		ASSERT_NE (next.get (), nullptr);
		EXPECT_TRUE (next->isEqual (second));
	}
}

//------------------------------------------------------------------------------
// CmBufferPool

// The sizes of the pooled blocks, in pool order.
std::vector<uint32> pooledSizes (const CmBufferPool& pool)
{
	std::vector<uint32> sizes;
	for (int32 i = 0; i < pool.getCount (); i++)
		sizes.push_back (static_cast<CmBuffer*> (pool.at (i))->getSize ());
	return sizes;
}

// Gives back fresh blocks of these sizes, in order.
void giveBackBlocks (CmBufferPool& pool, std::initializer_list<uint32> sizes)
{
	for (uint32 size : sizes)
	{
		// giveBack takes the memory out of the local buffer, which is empty when it goes out of
		// scope.
		Buffer block (size);
		pool.giveBack (block);
	}
}

TEST (CmBufferPool, ATakeUsesTheFirstPooledBlockLargeEnough)
{
	struct Case
	{
		uint32 request;
		uint32 sizeTaken;  // allocated size the buffer ends with
		std::vector<uint32> left;
	} cases[] = {
	    {100, 4096, {64, 200}},  // first fit, not best fit
	    {10, 64, {4096, 200}},
	    {4096, 4096, {64, 200}},
	    {201, 4096, {64, 200}},
	    {4097, 4097, {64, 4096, 200}},  // none fits: a fresh block of exactly the size
	    {0, 0, {64, 4096, 200}},        // nothing at all
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.request);
		TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
		giveBackBlocks (*pool, {64, 4096, 200});
		// Index 1 is the block of 4096 bytes. Its address is noted now, because a take may remove
		// it from the pool.
		void* pooledData = static_cast<CmBuffer*> (pool->at (1))->getData ();

		Buffer buffer;
		// The pool is searched from its start: a request for 100 passes over 64 and gets 4096,
		// although the 200 behind it would fit more closely.
		pool->take (buffer, c.request);
		EXPECT_EQ (buffer.getSize (), c.sizeTaken);
		EXPECT_EQ (pooledSizes (*pool), c.left);
		if (c.sizeTaken == 4096)
		{
			EXPECT_EQ (buffer.getData (), pooledData);  // the memory itself, not a copy
		}
	}
}

TEST (CmBufferPool, ATakeIntoABufferWithABlockOnlyResizesIt)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	giveBackBlocks (*pool, {100});
	Buffer buffer (10);
	// The pooled block of 100 would be large enough, yet a buffer that already has memory keeps to
	// its own and the pool stays as it was.
	pool->take (buffer, 50);
	EXPECT_EQ (buffer.getSize (), 50u);
	EXPECT_EQ (pooledSizes (*pool), std::vector<uint32> {100});
	pool->take (buffer, 20);  // shrinks too
	EXPECT_EQ (buffer.getSize (), 20u);
}

TEST (CmBufferPool, BlocksMoveWithoutCopyAndKeepTheirUsedSize)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	Buffer buffer;
	ASSERT_TRUE (buffer.put ("hello"));
	void* data = buffer.getData ();
	uint32 size = buffer.getSize ();

	pool->giveBack (buffer);
	EXPECT_EQ (buffer.getData (), nullptr);
	EXPECT_EQ (buffer.getSize (), 0u);
	EXPECT_EQ (buffer.getUsedSize (), 0u);
	ASSERT_EQ (pool->getCount (), 1);
	EXPECT_EQ (pool->at (0)->getRefCount (), 1);

	Buffer again;
	pool->take (again, 5);
	// The same address and the bytes written earlier show that neither giving back nor taking
	// copied or cleared the block.
	EXPECT_EQ (again.getData (), data);
	EXPECT_EQ (again.getSize (), size);
	EXPECT_EQ (again.getUsedSize (), 5u);
	EXPECT_EQ (memcmp (again.getData (), "hello", 5), 0);
	EXPECT_EQ (pool->getCount (), 0);

	Buffer empty;
	// A buffer without memory adds nothing, so the pool does not fill up with empty entries.
	pool->giveBack (empty);
	EXPECT_EQ (pool->getCount (), 0);
}

TEST (CmBufferPool, TrimFreesTheBlocksGivenBackLast)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	giveBackBlocks (*pool, {100, 200, 300, 400, 500});
	// A negative limit and one above the count both leave the pool alone; only a limit from 0 up
	// to the count can shorten it.
	pool->trim (-1);
	EXPECT_EQ (pool->getCount (), 5);
	pool->trim (7);
	EXPECT_EQ (pool->getCount (), 5);
	pool->trim (2);
	EXPECT_EQ (pooledSizes (*pool), (std::vector<uint32> {100, 200}));
	// The ownership mode has to be 0 again after trimming, whether blocks remain or the pool was
	// emptied.
	EXPECT_EQ (pool->ownership, 0);
	pool->trim (0);
	EXPECT_EQ (pool->getCount (), 0);
	EXPECT_EQ (pool->ownership, 0);
}

TEST (CmBufferPool, WholeBuffersAreLentAndTakenBack)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	CmBuffer* small = new CmBuffer (50);
	CmBuffer* large = new CmBuffer (500);
	// The pool takes over the reference that new created, so the test must not release these two
	// buffers itself.
	pool->giveBackBuffer (small);
	pool->giveBackBuffer (large);
	pool->giveBackBuffer (nullptr);
	EXPECT_EQ (pool->getCount (), 2);

	// The pool's reference passes to the caller.
	TRefHolder<CmBuffer> taken (pool->takeBuffer (100), false);
	EXPECT_EQ (taken.get (), large);
	EXPECT_EQ (taken->getRefCount (), 1);
	EXPECT_EQ (pooledSizes (*pool), std::vector<uint32> {50});

	TRefHolder<CmBuffer> fresh (pool->takeBuffer (1000), false);
	ASSERT_NE (fresh.get (), nullptr);
	EXPECT_EQ (fresh->getSize (), 1000u);
	// A request for 0 still gives a buffer object, only without memory, so callers get no null
	// here.
	TRefHolder<CmBuffer> none (pool->takeBuffer (0), false);
	ASSERT_NE (none.get (), nullptr);
	EXPECT_EQ (none->getSize (), 0u);
	EXPECT_EQ (pool->getCount (), 1);

	// An empty buffer is released rather than pooled.
	none->addRef ();
	pool->giveBackBuffer (none);
	EXPECT_EQ (none->getRefCount (), 1);
	EXPECT_EQ (pool->getCount (), 1);
}

TEST (CmBufferPool, ThreadsBorrowAndReturnBlocksConcurrently)
{
	TRefHolder<CmBufferPool> pool (new CmBufferPool, false);
	const int threadCount = 8;
	const int rounds = 2000;
	// Each thread writes only to its own entry, and neither vector is resized while they run, so
	// the bookkeeping needs no lock and the pool alone is under test.
	std::vector<std::set<void*>> seen (threadCount);
	std::vector<int> faults (threadCount, 0);
	std::vector<std::thread> threads;
	for (int t = 0; t < threadCount; t++)
		threads.emplace_back ([&, t] {
			// The thread number is captured by value, as the loop changes it while earlier threads
			// already run; it also gives every thread its own sequence of sizes.
			std::mt19937 random (t);
			for (int i = 0; i < rounds; i++)
			{
				// Sizes run from 1 to 8192. Zero is left out because a take of 0 provides no
				// memory.
				uint32 size = 1 + random () % 8192;
				Buffer buffer;
				pool->take (buffer, size);
				// A block that is too short counts as a fault and is skipped, since filling it
				// would write past its end.
				if (buffer.getSize () < size)
				{
					faults[t]++;
					continue;
				}
				seen[t].insert (buffer.getData ());
				// A block lent to two threads at once would lose this pattern.
				memset (buffer.getData (), t, size);
				// Gives other threads a chance to run between writing and checking, which makes a
				// block lent twice more likely to show.
				std::this_thread::yield ();
				const uint8* bytes = static_cast<const uint8*> (buffer.getData ());
				if (std::any_of (bytes, bytes + size, [t] (uint8 b) { return b != t; }))
					faults[t]++;
				pool->giveBack (buffer);
			}
		});
	// The entries of the threads may be read only after all have been joined.
	for (std::thread& thread : threads)
		thread.join ();

	std::set<void*> all;
	for (int t = 0; t < threadCount; t++)
	{
		EXPECT_EQ (faults[t], 0) << "thread " << t;
		all.insert (seen[t].begin (), seen[t].end ());
	}
	// Pooled blocks are never freed, so every block ever made is back, once.
	ASSERT_EQ (size_t (pool->getCount ()), all.size ());
	std::set<void*> pooled;
	for (int32 i = 0; i < pool->getCount (); i++)
		pooled.insert (static_cast<CmBuffer*> (pool->at (i))->getData ());
	// A block lost on the way would be missing from the pool, and one pooled twice would make the
	// count above too large.
	EXPECT_EQ (pooled, all);
	// The 16000 takes may have created fewer than 1600 different blocks.
	EXPECT_LT (all.size (), size_t (threadCount * rounds / 10));  // memory was reused
}

TEST (CmBufferPool, TheProcessPoolLendsBlocks)
{
	// This pool is shared by the whole process, so blocks from other tests are dropped first;
	// otherwise the count of 1 and the address found below would not be certain.
	gBufferPool.trim (0);
	Buffer buffer (3000);
	void* data = buffer.getData ();
	gBufferPool.giveBack (buffer);
	EXPECT_EQ (gBufferPool.getCount (), 1);
	Buffer again;
	gBufferPool.take (again, 2000);
	EXPECT_EQ (again.getData (), data);
	gBufferPool.giveBack (again);
	gBufferPool.trim (0);
	EXPECT_EQ (gBufferPool.getCount (), 0);
}

} // namespace
