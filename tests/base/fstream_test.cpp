/*
 * Exercises the stream base class through memory and buffer streams: the byte interface with its
 * result codes, chunked copying and comparison, line reading, 16-bit text and copy construction.
 * The copy and comparison tests lean on RecordingStream, which logs the size of each raw transfer
 * and can answer -1, so they check how the data was cut up and where it stopped as well as what
 * arrived. Reads and writes share one position, so a filled stream is rewound or moved before it
 * is read.
 */
#include "base/fbuffer.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string contentOf (const FMemoryStream& stream)
{
	// The explicit length keeps zero bytes inside the content.
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

// A memory stream that records what each raw transfer moved, and can be told
// to fail its reads (-1, as a cancelled file transfer answers).
class RecordingStream: public FMemoryStream
{
public:
	explicit RecordingStream (const std::string& bytes = "")
	{
		// The qualified call bypasses the override below, so the initial fill does not show up in
		// writes.
		FMemoryStream::writeRaw (bytes.data (), static_cast<int64> (bytes.size ()));
		rewind ();
	}

	int64 readRaw (void* buffer, int64 size) override
	{
		// Failed reads are logged too, so once the limit is reached each later read fails as well.
		// With a limit of 1 the first read succeeds and the second answers -1; a negative limit
		// turns this off.
		if (failReadsAfter >= 0 && static_cast<int32> (reads.size ()) >= failReadsAfter)
		{
			reads.push_back (-1);
			return -1;
		}
		int64 n = FMemoryStream::readRaw (buffer, size);
		reads.push_back (n);
		return n;
	}
	int64 writeRaw (const void* buffer, int64 size) override
	{
		writes.push_back (size);
		return FMemoryStream::writeRaw (buffer, size);
	}

	// The base class's copies, not the memory stream's direct ones.
	bool copyFrom (FStream* source, uint32 size) override { return FStream::copyFrom (source, size); }
	bool copyAllTo (FStream* target) override { return FStream::copyAllTo (target); }

	std::vector<int64> reads;
	std::vector<int64> writes;
	int32 failReadsAfter = -1;
};

// Bytes run 3, 10, 17 and so on, wrapping at 256. As 7 is odd, the sequence repeats only after 256
// bytes, so a copy shifted by a few bytes does not compare equal.
std::string pattern (size_t size)
{
	std::string bytes (size, '\0');
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<char> (i * 7 + 3);
	return bytes;
}

std::string usedText (Buffer& line)
{
	return std::string (static_cast<const char*> (line.getData ()), line.getUsedSize ());
}

//------------------------------------------------------------------------------

TEST (FStream, InterfaceIdentifiersAreTheStoredBytes)
{
	const uint8 byteStream[16] = {0xa2, 0x6e, 0xbf, 0xc3, 0x99, 0x30, 0x52, 0x47,
	                              0x9b, 0x6b, 0xf9, 0x90, 0x1e, 0xe3, 0x3e, 0x9b};
	const uint8 sizeable[16] = {0x9e, 0x54, 0xf9, 0x04, 0x2f, 0xe0, 0x6e, 0x4e,
	                            0x87, 0xe8, 0x6a, 0x87, 0x47, 0xf4, 0xe1, 0x7f};
	EXPECT_EQ (memcmp (IByteStream::iid.bytes (), byteStream, 16), 0);
	EXPECT_EQ (memcmp (ISizeableByteStream::iid.bytes (), sizeable, 16), 0);
}

TEST (FStream, ByteInterfaceIsTheSameObject)
{
	auto* stream = new FMemoryStream;
	IByteStream* bytes = nullptr;
	ASSERT_EQ (stream->queryInterface (IByteStream::iid, reinterpret_cast<void**> (&bytes)), kResultOk);
	EXPECT_EQ (stream->getRefCount (), 2);
	EXPECT_EQ (castToCmObject (bytes), static_cast<CmObject*> (stream));
	// The query added a reference of its own; giving it back leaves the one from new, which the
	// last line releases.
	EXPECT_EQ (bytes->release (), 1u);
	EXPECT_TRUE (stream->isKindOf ("FStream"));
	EXPECT_TRUE (stream->isKindOf ("CmObject"));
	// isA matches the exact class only, whereas isKindOf also accepts base classes.
	EXPECT_FALSE (stream->isA ("FStream"));
	stream->release ();
}

TEST (FStream, AbstractRecordSitsBetweenCmObjectAndTheStreams)
{
	MetaClass* record = ClassFactory::instance ()->findByName ("FStream");
	ASSERT_NE (record, nullptr);
	// An abstract class is registered without a create function, so it can be found by name but
	// createInstance answers null.
	EXPECT_EQ (record->getCreateFunction (), nullptr);
	EXPECT_EQ (record->getBaseClass (), &CmObject::metaClass);
	EXPECT_EQ (ClassFactory::instance ()->createInstance ("FStream"), nullptr);
}

TEST (FStream, ReadAnswersOneAtTheEndAndLeavesTheCount)
{
	FMemoryStream stream;
	IByteStream* bytes = &stream;
	int32 count = 0;
	EXPECT_EQ (bytes->write ("abc", 3, &count), kResultOk);
	EXPECT_EQ (count, 3);
	stream.rewind ();
	char buffer[8];
	EXPECT_EQ (bytes->read (buffer, 8, &count), kResultOk);
	EXPECT_EQ (count, 3);
	// A preset of 42 shows that reading at the end does not touch the count, unlike a failed read,
	// which stores 0.
	count = 42;
	EXPECT_EQ (bytes->read (buffer, 8, &count), kResultFalse);
	EXPECT_EQ (count, 42);
	EXPECT_EQ (bytes->read (buffer, 8, nullptr), kResultFalse);
}

TEST (FStream, FailedReadStoresZeroAsTheCount)
{
	RecordingStream stream ("abc");
	stream.failReadsAfter = 0;
	int32 count = 42;
	char buffer[4];
	EXPECT_EQ (static_cast<IByteStream&> (stream).read (buffer, 4, &count), kResultFalse);
	EXPECT_EQ (count, 0);
}

TEST (FStream, ShortWriteAnswersOneAndLeavesTheCount)
{
	char block[4] = {};
	// The stream writes into the caller's 4 bytes and cannot grow, so 6 bytes do not fit.
	FMemoryStream fixed (block, 4);
	IByteStream* bytes = &fixed;
	int32 count = 42;
	EXPECT_EQ (bytes->write ("abcdef", 6, &count), kResultFalse);
	EXPECT_EQ (count, 42);
}

TEST (FStream, SeekModesAndTell)
{
	FMemoryStream stream;
	stream.writeRaw ("0123456789", 10);
	IByteStream* bytes = &stream;
	int64 position = 0;
	EXPECT_EQ (bytes->seek (3, 7, &position), kResultOk);  // an unknown mode counts from the start
	EXPECT_EQ (position, 3);
	// From 3, two forward gives 5; four back from the end of 10 bytes gives 6. A seek before the
	// start fails and stores -1 as the position.
	EXPECT_EQ (bytes->seek (2, FStreamer::kSeekCurrent, &position), kResultOk);
	EXPECT_EQ (position, 5);
	EXPECT_EQ (bytes->seek (-4, FStreamer::kSeekEnd, &position), kResultOk);
	EXPECT_EQ (position, 6);
	EXPECT_EQ (bytes->seek (-1, FStreamer::kSeekSet, &position), kResultFalse);
	EXPECT_EQ (position, -1);
	EXPECT_EQ (bytes->seek (4, FStreamer::kSeekSet, nullptr), kResultOk);
	EXPECT_EQ (bytes->tell (&position), kResultOk);
	EXPECT_EQ (position, 4);
	EXPECT_EQ (bytes->tell (nullptr), kInvalidArgument);
}

TEST (FStream, CopyAllToReadsInChunksOf1024)
{
	RecordingStream source (pattern (2048));
	source.seek (100, FStreamer::kSeekSet);  // rewound first
	FMemoryStream target;
	EXPECT_TRUE (source.copyAllTo (&target));
	// 2048 is exactly two chunks, so only a third read, answering 0, tells the copy that the
	// source has ended.
	EXPECT_EQ (source.reads, (std::vector<int64> {1024, 1024, 0}));
	EXPECT_EQ (contentOf (target), pattern (2048));

	RecordingStream empty;
	FMemoryStream untouched;
	EXPECT_TRUE (empty.copyAllTo (&untouched));
	EXPECT_EQ (empty.reads, (std::vector<int64> {0}));
	EXPECT_EQ (untouched.getSize (), 0);
}

TEST (FStream, CopyAllToFailsWhenTheTargetTakesLess)
{
	RecordingStream source (pattern (1500));
	char block[1000];
	FMemoryStream fixed (block, 1000);
	// The first chunk of 1024 bytes is already larger than the 1000-byte block.
	EXPECT_FALSE (source.copyAllTo (&fixed));

	RecordingStream failing (pattern (10));
	failing.failReadsAfter = 0;
	FMemoryStream target;
	EXPECT_FALSE (failing.copyAllTo (&target));
	EXPECT_EQ (target.getSize (), 0);
}

TEST (FStream, CopyToMovesChunksFromThePosition)
{
	RecordingStream source (pattern (3000));
	source.seek (500, FStreamer::kSeekSet);
	RecordingStream target;
	EXPECT_TRUE (source.copyTo (&target, 2100));
	// The size is known here, so the last read asks for just the remaining 52 bytes (2100 - 2048)
	// and no read of 0 follows.
	EXPECT_EQ (source.reads, (std::vector<int64> {1024, 1024, 52}));
	EXPECT_EQ (contentOf (target), pattern (3000).substr (500, 2100));

	// A source that ends early stops the copy without failing it.
	RecordingStream shortSource (pattern (100));
	RecordingStream shortTarget;
	EXPECT_TRUE (shortSource.copyTo (&shortTarget, 5000));
	// The copy ends without passing an empty write to the target.
	EXPECT_EQ (shortTarget.writes, (std::vector<int64> {100}));
}

TEST (FStream, CopyStopsAtAFailedOrCancelledRead)
{
	RecordingStream source (pattern (3000));
	source.failReadsAfter = 1;
	RecordingStream target;
	EXPECT_FALSE (source.copyTo (&target, 3000));
	EXPECT_EQ (target.writes, (std::vector<int64> {1024}));  // -1 never reaches a write

	// The chunked default of copyFrom behaves alike (a buffer stream keeps it).
	Buffer buffer;
	// The stream works on the caller's Buffer, which is declared first and so destroyed after it.
	FBufferStream bufferTarget (&buffer);
	RecordingStream cancelled (pattern (10));
	cancelled.failReadsAfter = 0;
	EXPECT_FALSE (bufferTarget.copyFrom (&cancelled, 10));
	EXPECT_EQ (buffer.getUsedSize (), 0u);
}

// A target that takes fewer bytes than it is given (a full caller's block, a
// buffer that cannot grow) fails the copy instead of passing as done.
TEST (FStream, ATargetThatTakesFewerBytesFailsTheCopy)
{
	RecordingStream source (pattern (3000));
	char8 block[1500];
	FMemoryStream fixed (block, sizeof (block));
	// After the first 1024 bytes only 476 are free, too few for the second chunk.
	EXPECT_FALSE (source.copyTo (&fixed, 3000));

	Buffer buffer;
	FBufferStream bufferTarget (&buffer);
	BufferTesting::failNextAllocations (1);
	EXPECT_EQ (bufferTarget.writeRaw ("abc", 3), 0) << "a failed append is no write";
	EXPECT_EQ (buffer.getUsedSize (), 0u);
	RecordingStream small (pattern (10));
	// Armed after the source has been filled, so that the failure is left for the target's append.
	BufferTesting::failNextAllocations (1);
	EXPECT_FALSE (bufferTarget.copyFrom (&small, 10));
	// Clears any failure still pending, so the next write must succeed and shows that the stream
	// remains usable after failed appends.
	BufferTesting::failNextAllocations (0);
	EXPECT_EQ (bufferTarget.writeRaw ("abc", 3), 3);
	EXPECT_EQ (buffer.getUsedSize (), 3u);
}

TEST (FStream, EqualContentComparesWholeStreamsFromTheStart)
{
	RecordingStream a (pattern (1024));
	RecordingStream b (pattern (1024));
	a.seek (10, FStreamer::kSeekSet);
	EXPECT_TRUE (a.isEqualContent (&b));
	// A first read of 1024 proves the rewind: from position 10 it would have been 1014.
	EXPECT_EQ (a.reads, (std::vector<int64> {1024, 0}));

	RecordingStream longer (pattern (1025));
	EXPECT_FALSE (a.isEqualContent (&longer));

	std::string changed = pattern (3000);
	// Byte 2500 lies in the third chunk, so the difference is found only if comparing goes on past
	// the first two.
	changed[2500] ^= 1;
	RecordingStream c (pattern (3000));
	RecordingStream d (changed);
	EXPECT_FALSE (c.isEqualContent (&d));

	RecordingStream e (pattern (10));
	RecordingStream f (pattern (10));
	f.failReadsAfter = 0;
	// A failed read must count as a difference, not as the end of the stream.
	EXPECT_FALSE (e.isEqualContent (&f));

	RecordingStream empty1, empty2;
	EXPECT_TRUE (empty1.isEqualContent (&empty2));
}

TEST (FStream, ReadLineTrimsAndSkipsEmptyLines)
{
	FMemoryStream stream;
	stream.writeRaw ("\x20\x20\x61\x62\x20\x63\x20\x09\x0D\x0A\x0D\x0A\x78\x79", 14);
	stream.rewind ();
	Buffer line;
	ASSERT_TRUE (stream.readLine (line, 1));
	EXPECT_EQ (usedText (line), "ab c");
	EXPECT_EQ (static_cast<const char*> (line.getData ())[4], 0);
	// Eight bytes of text and blanks plus two CR LF pairs make 12: the empty line is consumed
	// together with the line end before it.
	EXPECT_EQ (stream.tell (), 12);

	ASSERT_TRUE (stream.readLine (line, 1));
	EXPECT_EQ (usedText (line), "xy");
	EXPECT_EQ (stream.tell (), 14);

	line.setUsedSize (1);
	// With nothing left to read the answer is false and the buffer is not cleared, so callers must
	// check the result before using the line.
	EXPECT_FALSE (stream.readLine (line, 1));
	EXPECT_EQ (line.getUsedSize (), 1u);  // left as it was
}

TEST (FStream, ReadLineKeepsBlanksWithoutTrim)
{
	FMemoryStream stream;
	// The literal is split because the a of abc is a hex digit and would be taken into the escape
	// before it.
	stream.writeRaw ("xx\x0A\x0A" "abc", 7);
	stream.seek (2, FStreamer::kSeekSet);
	Buffer line;
	line.put ("old");
	ASSERT_TRUE (stream.readLine (line, 0));
	// Reading starts on a line feed, so the line is empty and replaces the old text; both line
	// feeds are consumed, which leaves the position at 4, before abc.
	EXPECT_EQ (line.getUsedSize (), 0u);
	EXPECT_EQ (static_cast<const char*> (line.getData ())[0], 0);
	EXPECT_EQ (stream.tell (), 4);

	FMemoryStream spaced;
	spaced.writeRaw (" a \r", 4);
	spaced.rewind ();
	ASSERT_TRUE (spaced.readLine (line, 0));
	EXPECT_EQ (usedText (line), " a ");
	EXPECT_EQ (spaced.tell (), 4);
}

TEST (FStream, WriteText16WritesUnitsInTheMachineOrder)
{
	FMemoryStream stream;
	stream.setByteOrder (true);  // never applied to these units
	// Two units and the terminating zero unit make 6 bytes; without the terminator one unit makes
	// 2.
	EXPECT_EQ (stream.writeText16 (u"A\u20AC", true), 6);
	EXPECT_EQ (stream.writeText16 (u"B", false), 2);
	// The expected bytes are those of a little-endian machine, low byte first. The length is given
	// because of the zeros, and the split keeps B out of the hex escape.
	EXPECT_EQ (contentOf (stream), std::string ("A\x00\xAC\x20\x00\x00" "B\x00", 8));
}

TEST (FStream, CopyConstructorTakesTypeAndByteOrder)
{
	Buffer buffer;
	FBufferStream original (&buffer);
	original.setByteOrder (true);
	original.setFileType (FFileType (u"Data", u"DATA", u"BIN", u"bin", nullptr, nullptr));
	FBufferStream copy (original);
	EXPECT_EQ (copy.getFileType ().getExtension (), ConstString (u"bin"));
	// The four characters of DATA packed into 32 bits, the first in the highest byte.
	EXPECT_EQ (copy.getFileType ().getMacType (), 0x44415441u);
	EXPECT_EQ (copy.getFileType ().getName (), ConstString (u"Data"));
	EXPECT_TRUE (copy.writeInt16 (0x0102));
	// Both streams use the same buffer, and the original wrote nothing, so these bytes come from
	// the copy. High byte first shows that it took over the byte order.
	EXPECT_EQ (std::string (static_cast<const char*> (buffer.getData ()), 2), std::string ("\x01\x02", 2));
}

} // namespace
