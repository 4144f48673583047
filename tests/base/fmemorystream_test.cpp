/*
 * Exercises a growable memory stream and a stream that works on a shared buffer, then the memory
 * stream's archived form. The cases write literal bytes, move the position and compare size,
 * position, allocated block and content. A memory stream either owns its block, which can grow, or
 * works on a caller's block of fixed size, and several cases contrast the two. Failed allocations
 * are simulated by a counter that a scope guard sets and clears, so the counter must be back at 0
 * before the next test allocates.
 */
#include "base/fbuffer.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies by length, so zero bytes inside the content take part in a comparison. Don't use it after
// detachData, which leaves a null block together with the old size.
std::string contentOf (const FMemoryStream& stream)
{
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

// A memory stream that shows its allocated size.
struct Probe: FMemoryStream
{
	int64 allocatedSize () const { return allocated; }
};

// Makes the next count allocations of a memory stream's block fail while it lives. The destructor
// sets the counter to 0, so failures that were not used up do not reach later code.
struct FailingAllocations
{
	explicit FailingAllocations (int32 count) { MemoryStreamTesting::failNextAllocations (count); }
	~FailingAllocations () { MemoryStreamTesting::failNextAllocations (0); }
};

//------------------------------------------------------------------------------

TEST (FMemoryStream, GrowsInMultiplesOf4096)
{
	Probe stream;
	EXPECT_EQ (stream.allocatedSize (), 0);
	EXPECT_EQ (stream.writeRaw ("a", 1), 1);
	EXPECT_EQ (stream.allocatedSize (), 4096);
	std::string rest (4096, 'b');
	EXPECT_EQ (stream.writeRaw (rest.data (), 4096), 4096);
	EXPECT_EQ (stream.getSize (), 4097);
	EXPECT_EQ (stream.allocatedSize (), 8192);

	// 5000 bytes still fit into the block of 8192, so only the size changes; the position stays
	// where the last write ended.
	stream.setSize (5000);
	EXPECT_EQ (stream.allocatedSize (), 8192);
	EXPECT_EQ (stream.getSize (), 5000);
	EXPECT_EQ (stream.tell (), 4097);

	stream.setSize (9000);
	// 9000 is rounded up to three granules, 3 * 4096 = 12288. Doubling the block, as appending
	// does, would give 16384.
	EXPECT_EQ (stream.allocatedSize (), 12288);
	EXPECT_EQ (contentOf (stream).substr (0, 2), "ab");

	// A size of 0 gives the block up and takes the position back to 0, whereas clear keeps the
	// block.
	stream.setSize (0);
	EXPECT_EQ (stream.getData (), nullptr);
	EXPECT_EQ (stream.allocatedSize (), 0);
	EXPECT_EQ (stream.tell (), 0);
}

TEST (FMemoryStream, AppendingDoublesTheBlockAndKeepsEveryByte)
{
	Probe stream;
	std::string expected;
	// With one byte per write, each growth is caused by a write just behind a full block. The
	// repeating alphabet would reveal a byte that was lost or moved when the content went to the
	// larger block.
	for (int32 i = 0; i < 20000; i++)
	{
		char c = static_cast<char> ('a' + i % 26);
		ASSERT_EQ (stream.writeRaw (&c, 1), 1);
		expected += c;
	}
	EXPECT_EQ (stream.getSize (), 20000);
	EXPECT_EQ (stream.allocatedSize (), 32768);  // 4096, 8192, 16384, 32768
	EXPECT_EQ (contentOf (stream), expected);

	// An explicit size still takes the next granule only.
	Probe sized;
	sized.setSize (4097);
	EXPECT_EQ (sized.allocatedSize (), 8192);
	sized.setSize (8193);
	EXPECT_EQ (sized.allocatedSize (), 12288);

	// A write far past the end takes what it needs, a gap of zeros before it.
	Probe far;
	far.writeRaw ("x", 1);
	far.seek (50000, FStreamer::kSeekSet);
	EXPECT_EQ (far.writeRaw ("y", 1), 1);
	// The write needs 50001 bytes. Twelve granules hold 49152, so it takes thirteen, 53248;
	// doubling the first block to 8192 would not be enough.
	EXPECT_EQ (far.allocatedSize (), 53248);
	EXPECT_EQ (contentOf (far), std::string ("x") + std::string (49999, '\0') + "y");
}

TEST (FMemoryStream, SeekingIsNotLimitedExceptFromTheEnd)
{
	FMemoryStream stream;
	stream.writeRaw ("0123456789abcdefghij", 20);
	// From the end, a positive offset is cut off at the end, so the position is 20 and not 25. A
	// negative one moves back: 20 - 10 = 10.
	EXPECT_EQ (stream.seek (5, FStreamer::kSeekEnd), 20);
	EXPECT_EQ (stream.seek (-10, FStreamer::kSeekEnd), 10);
	EXPECT_EQ (stream.seek (3, FStreamer::kSeekCurrent), 13);
	EXPECT_EQ (stream.seek (9, 5), 13);  // unknown mode: no change

	EXPECT_EQ (stream.seek (100, FStreamer::kSeekSet), 100);
	char buffer[4];
	EXPECT_EQ (stream.readRaw (buffer, 4), 0);
	EXPECT_EQ (stream.tell (), 20);  // back at the end

	stream.seek (18, FStreamer::kSeekSet);
	// Only bytes 18 and 19 are left, so the read is short and reports 2 instead of failing.
	EXPECT_EQ (stream.readRaw (buffer, 4), 2);
	EXPECT_EQ (std::string (buffer, 2), "ij");
}

TEST (FMemoryStream, GapsBeforeAWriteAreZeros)
{
	// Fill a block with garbage first, so that a gap cannot be zero by luck.
	FMemoryStream stream;
	std::string junk (3000, '\xCC');
	stream.writeRaw (junk.data (), 3000);
	stream.setSize (10);
	stream.seek (2000, FStreamer::kSeekSet);
	// The write itself must clear the gap from byte 10 to byte 1999, 1990 bytes, before it stores
	// its own.
	EXPECT_EQ (stream.writeRaw ("x", 1), 1);
	EXPECT_EQ (stream.getSize (), 2001);
	EXPECT_EQ (contentOf (stream).substr (10, 1990), std::string (1990, '\0'));

	// The same across a growth, and through setSize.
	stream.seek (6000, FStreamer::kSeekSet);
	// This gap runs from 2001 to 5999 and crosses the old block's end at 4096, so both the
	// leftover part of the old block and the newly gained part have to be cleared.
	EXPECT_EQ (stream.writeRaw ("y", 1), 1);
	EXPECT_EQ (contentOf (stream).substr (2001, 3999), std::string (3999, '\0'));
	stream.setSize (100);
	// No write follows here: raising the size must itself clear bytes 100 to 2999, which held
	// content before the shrink.
	stream.setSize (3000);
	EXPECT_EQ (contentOf (stream).substr (100), std::string (2900, '\0'));

	// Small gaps before single values of each width, inside the first block
	// and where the value reaches past it.
	const std::string blockJunk (4096, '\xCC');
	// From end 10 all values stay inside the 4096-byte block. From 4085 the value ends at 4085 +
	// gap + width: gap 3 with width 8 fills the block exactly to 4096, and gap 4 with width 8
	// needs one byte more and forces a growth.
	for (int64 end : {10, 4085})
		for (int64 gap = 1; gap <= 9; gap++)
			for (int64 width : {1, 2, 4, 8})
			{
				FMemoryStream small;
				small.writeRaw (blockJunk.data (), 4096);
				small.setSize (end);
				small.seek (end + gap, FStreamer::kSeekSet);
				ASSERT_EQ (small.writeRaw ("ABCDEFGH", width), width);
				EXPECT_EQ (small.tell (), end + gap + width);
				EXPECT_EQ (contentOf (small), blockJunk.substr (0, end) + std::string (gap, '\0') + std::string ("ABCDEFGH", width))
				    << "end " << end << ", gap " << gap << ", width " << width;
			}
}

TEST (FMemoryStream, WritesInPlaceAndOverwritesOnlyInsideTheContent)
{
	FMemoryStream stream;
	// Leaves two free bytes in the first block, so the four-byte value written next straddles its
	// end.
	std::string start (4094, 'a');
	stream.writeRaw (start.data (), 4094);
	// Past the block's end it grows as writeRaw does.
	EXPECT_EQ (stream.writeInPlace ("wxyz", 4), 4);
	EXPECT_EQ (stream.getSize (), 4098);

	EXPECT_TRUE (stream.overwrite (4094, "WX", 2));
	EXPECT_TRUE (stream.overwrite (4096, "YZ", 2));
	// Byte 4097 exists, but 4097 + 2 is 4099 and passes the size of 4098. Such a call is refused
	// as a whole: the content check below finds no part of it stored, and the position is
	// untouched.
	EXPECT_FALSE (stream.overwrite (4097, "12", 2));
	EXPECT_FALSE (stream.overwrite (-1, "1", 1));
	EXPECT_EQ (stream.tell (), 4098);
	EXPECT_EQ (stream.getSize (), 4098);
	EXPECT_EQ (contentOf (stream), start + "WXYZ");

	// A caller's block: written in place; after a write that did not fit,
	// nothing more.
	char block[8] = {};
	// The stream is told of only 4 of the 8 bytes, so a byte written past its limit would show up
	// in block[4].
	FMemoryStream fixed (block, 4);
	EXPECT_EQ (fixed.writeInPlace ("1234", 4), 4);
	EXPECT_EQ (fixed.writeInPlace ("5", 1), 0);
	EXPECT_FALSE (fixed.isValid ());
	EXPECT_FALSE (fixed.overwrite (0, "9", 1));
	EXPECT_EQ (std::string (block, 5), std::string ("1234", 4) + '\0');
}

TEST (FMemoryStream, CallersBlockIsReadAndOverwrittenButNeverGrown)
{
	char block[10];
	memcpy (block, "0123456789", 10);
	FMemoryStream stream (block, 10);
	char buffer[16];
	EXPECT_EQ (stream.readRaw (buffer, 16), 10);
	EXPECT_EQ (std::string (buffer, 10), "0123456789");

	stream.seek (8, FStreamer::kSeekSet);
	EXPECT_EQ (stream.writeRaw ("ab", 2), 2);
	EXPECT_EQ (std::string (block, 10), "01234567ab");
	EXPECT_TRUE (stream.isValid ());

	EXPECT_EQ (stream.writeRaw ("c", 1), 0);  // would pass byte 10
	EXPECT_FALSE (stream.isValid ());
	// A write that does not fit leaves the caller's block attached, while a failed growth of an
	// owned block drops the content.
	EXPECT_EQ (stream.getData (), block);
	// Moving back does not lift the failure: the next write would fit, yet it is refused and the
	// caller's first byte survives.
	stream.seek (0, FStreamer::kSeekSet);
	EXPECT_EQ (stream.writeRaw ("z", 1), 0);  // stays failed
	EXPECT_EQ (block[0], '0');
	EXPECT_FALSE (stream.truncateToSize ());
	EXPECT_EQ (static_cast<ISizeableByteStream&> (stream).setStreamSize (20), kResultFailed);
}

// Growth first tries to reallocate the block and then to get a fresh one. When both fail, the
// stream loses its content and refuses writes until detachData resets it.
TEST (FMemoryStream, FailedGrowthDropsTheContentAndBlocksWrites)
{
	FMemoryStream stream;
	stream.writeRaw ("abc", 3);
	{
		FailingAllocations failing (2);  // the reallocation and the fresh block
		stream.setSize (5000);
	}
	EXPECT_FALSE (stream.isValid ());
	EXPECT_EQ (stream.getData (), nullptr);
	EXPECT_EQ (stream.getSize (), 0);
	EXPECT_EQ (stream.writeRaw ("x", 1), 0);

	stream.detachData ();  // clears the failure
	EXPECT_TRUE (stream.isValid ());
	EXPECT_EQ (stream.writeRaw ("x", 1), 1);

	FMemoryStream other;
	ISizeableByteStream& sizing = other;
	{
		FailingAllocations failing (1);
		// An empty stream has no block to reallocate, so one failed allocation is enough here,
		// where the stream above needed two.
		EXPECT_EQ (sizing.setStreamSize (10), kResultFailed);
	}
	EXPECT_EQ (sizing.setStreamSize (10), kResultFailed);  // stays failed
}

TEST (FMemoryStream, ReallocationFailureFallsBackToAFreshBlock)
{
	Probe stream;
	stream.writeRaw ("abc", 3);
	{
		FailingAllocations failing (1);  // only the reallocation
		// The fallback must carry the old bytes over to the fresh block; the check for "abc" would
		// miss them otherwise. The new size is rounded up as usual, from 5000 to 8192.
		stream.setSize (5000);
	}
	EXPECT_TRUE (stream.isValid ());
	EXPECT_EQ (contentOf (stream).substr (0, 3), "abc");
	EXPECT_EQ (stream.allocatedSize (), 8192);
}

TEST (FMemoryStream, CopyFromAMemoryStreamTakesWhatRemains)
{
	FMemoryStream source;
	source.writeRaw ("0123456789", 10);
	source.seek (6, FStreamer::kSeekSet);
	FMemoryStream target;
	// From position 6 the source has only 4 bytes left. The target is still sized for the 100
	// requested, with 96 zeros behind the copied bytes, and its position shows how many really
	// arrived.
	EXPECT_TRUE (target.copyFrom (&source, 100));
	EXPECT_EQ (target.getSize (), 100);  // position + count all the same
	EXPECT_EQ (contentOf (target).substr (0, 4), "6789");
	EXPECT_EQ (contentOf (target).substr (4), std::string (96, '\0'));
	EXPECT_EQ (target.tell (), 4);
	EXPECT_EQ (source.tell (), 10);
}

TEST (FMemoryStream, CopyAllToWritesTheWholeContentAtOnce)
{
	FMemoryStream source;
	source.writeRaw ("hello", 5);
	FMemoryStream target;
	target.writeRaw (">", 1);
	// The copy takes the content from its start although the source stands at 5, and it leaves the
	// source at 0.
	EXPECT_TRUE (source.copyAllTo (&target));
	EXPECT_EQ (contentOf (target), ">hello");
	EXPECT_EQ (source.tell (), 0);

	char block[3];
	FMemoryStream small (block, 3);
	// Five bytes do not fit into the caller's three, and the copy reports that as a failure.
	EXPECT_FALSE (source.copyAllTo (&small));
}

TEST (FMemoryStream, CopiesOwnTheirContentAndStandAtTheEnd)
{
	char block[4] = {'w', 'x', 'y', 'z'};
	FMemoryStream over (block, 4);
	// Set on the source alone, so the bytes 01 02 in the copy prove that the byte order is copied
	// along with the content.
	over.setByteOrder (true);
	FMemoryStream copy (over);
	EXPECT_NE (copy.getData (), static_cast<void*> (block));
	EXPECT_EQ (contentOf (copy), "wxyz");
	EXPECT_EQ (copy.tell (), 4);
	EXPECT_TRUE (copy.writeInt16 (0x0102));  // owned: it grows, big-endian
	EXPECT_EQ (contentOf (copy), std::string ("wxyz\x01\x02", 6));
	EXPECT_EQ (std::string (block, 4), "wxyz");
}

TEST (FMemoryStream, DetachTakeAndTruncate)
{
	Probe stream;
	stream.writeRaw ("abcdef", 6);
	stream.seek (2, FStreamer::kSeekSet);
	EXPECT_TRUE (stream.truncateAtPosition ());
	EXPECT_EQ (stream.getSize (), 2);
	// Truncating fits the block to the content exactly and does not round up to a granule.
	EXPECT_EQ (stream.allocatedSize (), 2);

	FMemoryStream other;
	other.setByteOrder (true);
	other.take (stream);
	EXPECT_EQ (contentOf (other), "ab");
	EXPECT_EQ (other.tell (), 2);
	EXPECT_EQ (stream.getData (), nullptr);
	EXPECT_EQ (stream.getSize (), 0);
	// Taking from itself must change nothing; releasing its own block first would lose the
	// content.
	other.take (other);
	EXPECT_EQ (contentOf (other), "ab");

	// The block now belongs to the caller, who must return it with free.
	void* block = other.detachData ();
	ASSERT_NE (block, nullptr);
	EXPECT_EQ (memcmp (block, "ab", 2), 0);
	free (block);
	EXPECT_EQ (other.getData (), nullptr);
	EXPECT_EQ (other.getSize (), 2);  // the size is left
	EXPECT_EQ (other.tell (), 0);

	FMemoryStream cleared;
	cleared.writeRaw ("abc", 3);
	void* kept = cleared.getData ();
	// The block is kept for later writes. The truncation to size 0 below is what gives it up.
	cleared.clear ();
	EXPECT_EQ (cleared.getSize (), 0);
	EXPECT_EQ (cleared.getData (), kept);
	EXPECT_TRUE (cleared.truncateToSize ());
	EXPECT_EQ (cleared.getData (), nullptr);
}

TEST (FMemoryStream, AnswersTheSizingInterfaceAndItsClassID)
{
	// Written out as bytes, so that a changed class ID is noticed. The same raw bytes serve as the
	// interface ID in the query below.
	const uint8 classID[16] = {0xed, 0x33, 0x75, 0x0e, 0xda, 0x80, 0x2b, 0x4e,
	                           0x9d, 0xc3, 0x65, 0x29, 0xc3, 0x04, 0xa5, 0xdf};
	EXPECT_EQ (memcmp (FMemoryStream::cid.bytes (), classID, 16), 0);

	auto* stream = new FMemoryStream;
	stream->writeRaw ("abc", 3);
	ISizeableByteStream* sizing = nullptr;
	ASSERT_EQ (stream->queryInterface (ISizeableByteStream::iid, reinterpret_cast<void**> (&sizing)), kResultOk);
	int64 size = 0;
	EXPECT_EQ (sizing->getStreamSize (&size), kResultOk);
	EXPECT_EQ (size, 3);
	EXPECT_EQ (sizing->setStreamSize (9), kResultOk);
	EXPECT_EQ (stream->getSize (), 9);
	sizing->release ();

	FUnknown* plain = nullptr;
	ASSERT_EQ (stream->queryInterface (classID, reinterpret_cast<void**> (&plain)), kResultOk);
	EXPECT_EQ (castToCmObject (plain), static_cast<CmObject*> (stream));
	// One reference comes from new and one from the last query; the one for the sizing interface
	// has been released.
	EXPECT_EQ (stream->getRefCount (), 2);
	plain->release ();
	stream->release ();
}

TEST (FMemoryStream, RegistryCreatesOwnedStreamsByNameAndByClassID)
{
	FUnknown* byName = ClassFactory::instance ()->createInstance ("FMemoryStream");
	ASSERT_NE (byName, nullptr);
	CmObject* object = castToCmObject (byName);
	ASSERT_NE (object, nullptr);
	EXPECT_TRUE (object->isA ("FMemoryStream"));
	EXPECT_EQ (object->getMetaClass ()->getBaseClass (), &FStream::metaClass);
	byName->release ();

	FUnknown* byID = ClassFactory::instance ()->createInstanceByID (FMemoryStream::cid);
	ASSERT_NE (byID, nullptr);
	auto* stream = static_cast<FMemoryStream*> (castToCmObject (byID));
	ASSERT_NE (stream, nullptr);
	FUnknown* plain = nullptr;
	stream->queryInterface (FMemoryStream::cid, reinterpret_cast<void**> (&plain));
	EXPECT_EQ (plain, byID);  // the plain sub-object was handed out
	plain->release ();
	EXPECT_EQ (stream->writeRaw ("x", 1), 1);
	// The sub-object shares the stream's reference count, and plain has already been released, so
	// this gives back the last reference.
	EXPECT_EQ (byID->release (), 0u);
}

//------------------------------------------------------------------------------

TEST (FBufferStream, PositionIsTheUsedSize)
{
	Buffer buffer;
	FBufferStream stream (&buffer);
	EXPECT_EQ (stream.writeRaw ("abcdef", 6), 6);
	EXPECT_EQ (stream.tell (), 6);
	// The stream's position is the buffer's used size, so writes, reads and seeks all change what
	// the buffer reports as used.
	EXPECT_EQ (buffer.getUsedSize (), 6u);

	stream.rewind ();
	char out[4];
	EXPECT_EQ (stream.readRaw (out, 4), 4);
	EXPECT_EQ (std::string (out, 4), "abcd");
	EXPECT_EQ (stream.seek (1, FStreamer::kSeekCurrent), 5);
	EXPECT_EQ (stream.seek (10000, FStreamer::kSeekSet), 10000);  // grows the buffer
	EXPECT_GE (buffer.getSize (), 10000u);
	// An offset from the end counts backwards when positive: 2 means two bytes before the end. In
	// FMemoryStream a negative offset does that.
	EXPECT_EQ (stream.seek (2, FStreamer::kSeekEnd), buffer.getSize () - 2);
}

TEST (FBufferStream, ReadingAtTheEndRestartsTheBuffer)
{
	Buffer buffer (4);
	FBufferStream stream (&buffer);
	stream.seek (0, FStreamer::kSeekEnd);
	EXPECT_EQ (buffer.getUsedSize (), 4u);
	char out[2];
	// The position is at the end of the 4 bytes, so nothing is read, and the used size falls back
	// to 0. The next access therefore begins at the start of the buffer.
	EXPECT_EQ (stream.readRaw (out, 2), 0);
	EXPECT_EQ (buffer.getUsedSize (), 0u);

	EXPECT_EQ (stream.getMetaClass (), &FStream::metaClass);
	FBufferStream* copy = stream.clone ();
	ASSERT_NE (copy, nullptr);
	copy->writeRaw ("z", 1);
	EXPECT_EQ (stream.tell (), 1);  // the copy shares the buffer
	copy->release ();
}

} // namespace

TEST (FMemoryStream, StoredFormGrowsWithTheBytesNotTheStoredCount)
{
	TRefHolder<FMemoryStream> content (new FMemoryStream, false);
	content->writeRaw ("abc", 3);
	TRefHolder<FMemoryStream> stored (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stored, true, nullptr);
		ASSERT_TRUE (content->writeToStream (archive));
	}
	stored->rewind ();
	TRefHolder<FMemoryStream> back (new FMemoryStream, false);
	{
		CmOffsetArchive archive (stored, false, nullptr);
		EXPECT_TRUE (back->readFromStream (archive));
	}
	EXPECT_EQ (back->getSize (), 3);
	EXPECT_EQ (std::memcmp (back->getData (), "abc", 3), 0);

	// A count of almost 2 GB with three bytes behind it fails without
	// claiming the memory.
	TRefHolder<FMemoryStream> forged (new FMemoryStream, false);
	// Imitates the stored form, a 32-bit count followed by the bytes. The count promises
	// 2147483632 bytes where three exist.
	forged->writeInt32 (0x7FFFFFF0);
	forged->writeRaw ("xyz", 3);
	forged->rewind ();
	TRefHolder<FMemoryStream> victim (new FMemoryStream, false);
	CmOffsetArchive archive (forged, false, nullptr);
	EXPECT_FALSE (victim->readFromStream (archive));
	// Some content may be left from before the end was met, but no more than one granule, so the
	// memory used follows the bytes present.
	EXPECT_LE (victim->getSize (), 4096);
}
