/*
 * Checks two stream adapters: a counter that keeps only a position and a size, and a COM IStream
 * that passes its calls to a framework stream. The counter takes the same writes as a memory
 * stream, and both must agree on size and position. The COM tests hand a stream to a wrapper,
 * which adds a reference of its own, call through IStream and then look at the stream directly.
 * The last test saves and loads a PNG through GDI+, where reading, writing and reference counting
 * have to work together.
 */
#include "base/fmemorystream.h"
#include "base/fstreamadapter.h"
#include "base/fwidechar.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Finds the size by seeking to the end and then restores the position, because the counter offers
// no ISizeableByteStream to ask. Seek answers the new position, so a move of 0 from the end gives
// the size: with position 6 and size 10 the answer is 10.
int64 sizeOf (FStreamCounter& counter)
{
	int64 position = counter.tell ();
	int64 size = counter.seek (0, FStreamer::kSeekEnd);
	counter.seek (position, FStreamer::kSeekSet);
	return size;
}

//------------------------------------------------------------------------------
// FStreamCounter

TEST (FStreamCounter, KeepsThePositionAndTheLargestPositionReached)
{
	FStreamCounter counter;
	char bytes[10] = {};
	EXPECT_EQ (counter.writeRaw (bytes, 10), 10);
	EXPECT_EQ (counter.seek (4, FStreamer::kSeekSet), 4);
	EXPECT_EQ (counter.writeRaw (bytes, 2), 2);
	EXPECT_EQ (counter.tell (), 6);
	EXPECT_EQ (sizeOf (counter), 10);

	// Mode 2 counts back from the size.
	EXPECT_EQ (counter.seek (3, FStreamer::kSeekEnd), 7);

	// Nothing comes back out.
	EXPECT_EQ (counter.readRaw (bytes, 10), 0);
	int32 got = -1;
	EXPECT_EQ (counter.read (bytes, 10, &got), kResultFalse);
}

TEST (FStreamCounter, SeeksClampAtZeroAndMoveTheSize)
{
	// From position 5, a move of -100 would give -95 and stops at 0; 12 back from the end would
	// give -2 and stops there too. A move of -3 from the end goes forward to 13 and takes the size
	// along. Adding INT64_MAX to 5 would overflow, so the result stays at INT64_MAX.
	struct Case
	{
		int64 position;
		int32 mode;
		int64 answer;
		int64 tellAfter;
		int64 sizeAfter;
	};
	// Each case starts at position 5 of a size of 10.
	const Case cases[] = {
		{-100, FStreamer::kSeekCurrent, 0, 0, 10},
		{3, FStreamer::kSeekCurrent, 8, 8, 10},
		{-7, FStreamer::kSeekSet, 0, 0, 10},
		{15, FStreamer::kSeekSet, 15, 15, 15},
		{12, FStreamer::kSeekEnd, 0, 0, 10},
		{-3, FStreamer::kSeekEnd, 13, 13, 13},
		{1, 3, -1, 5, 10},  // unknown mode: nothing changes
		{INT64_MAX, FStreamer::kSeekCurrent, INT64_MAX, INT64_MAX, INT64_MAX},
	};
	for (const Case& c : cases)
	{
		FStreamCounter counter;
		// A null buffer is enough, because the counter uses the length alone and does not read the
		// bytes.
		counter.writeRaw (nullptr, 10);
		counter.seek (5, FStreamer::kSeekSet);
		EXPECT_EQ (counter.seek (c.position, c.mode), c.answer) << c.position << " mode " << c.mode;
		EXPECT_EQ (counter.tell (), c.tellAfter) << c.position << " mode " << c.mode;
		EXPECT_EQ (sizeOf (counter), c.sizeAfter) << c.position << " mode " << c.mode;
	}
}

TEST (FStreamCounter, CountsWhatAWriterWouldProduce)
{
	FStreamCounter counter;
	FMemoryStream memory;
	for (FStream* stream : {static_cast<FStream*> (&counter), static_cast<FStream*> (&memory)})
	{
		stream->writeInt32 (7);
		stream->writeNarrowString ("tracks");
		stream->writeText (u"caf\u00E9");
		stream->writeDouble (0.5);
		// A size block reserves its size field first and returns at the end to fill it in, so the
		// counter must bear a seek back and forth without counting the field twice.
		SizeBlock block (stream);
		block.beginWrite ();
		stream->writeInt64 (1);
		block.endWrite ();
	}
	EXPECT_EQ (sizeOf (counter), memory.getSize ());
	EXPECT_EQ (counter.tell (), memory.tell ());
}

TEST (FStreamCounter, IsAStreamOfItsOwnNameWithTheStreamRecord)
{
	FStreamCounter counter;
	EXPECT_STREQ (counter.className (), "FStreamCounter");
	EXPECT_TRUE (counter.isKindOf ("FStream"));
	EXPECT_EQ (counter.getMetaClass (), &FStream::metaClass);

	void* object = &counter;
	EXPECT_EQ (counter.queryInterface (ISizeableByteStream::iid, &object), kNoInterface);
	EXPECT_EQ (object, nullptr);
	ASSERT_EQ (counter.queryInterface (IByteStream::iid, &object), kResultOk);
	static_cast<IByteStream*> (object)->release ();
}

TEST (FStreamCounter, CloneCopiesAndRewindClears)
{
	FStreamCounter counter;
	counter.writeRaw (nullptr, 10);
	counter.seek (4, FStreamer::kSeekSet);

	FStreamCounter* copy = counter.clone ();
	ASSERT_NE (copy, nullptr);
	EXPECT_EQ (copy->tell (), 4);
	EXPECT_EQ (sizeOf (*copy), 10);
	copy->release ();

	// Rewinding drops the size along with the position, unlike the memory stream in memoryWith,
	// which keeps its content after a rewind.
	counter.rewind ();
	EXPECT_EQ (counter.tell (), 0);
	EXPECT_EQ (sizeOf (counter), 0);
}

//------------------------------------------------------------------------------
// IStreamWrapper

// Holds the reference a wrapper is made with.
struct Wrapper
{
	// Takes over the reference the new object starts with. The destructor gives it back, also when
	// a failed ASSERT leaves the test early.
	explicit Wrapper (IByteStream* stream) : com (new IStreamWrapper (stream)) {}
	~Wrapper ()
	{
		if (com)
			com->Release ();
	}
	IStream* operator-> () const { return com; }
	IStreamWrapper* com;
};

// Returns a stream positioned at 0 whose one reference belongs to the caller. That is why the
// tests pass it to a TRefHolder with false: the holder adopts the reference and adds none.
FMemoryStream* memoryWith (const std::string& content)
{
	auto* stream = new FMemoryStream;
	stream->writeRaw (content.data (), static_cast<int64> (content.size ()));
	stream->rewind ();
	return stream;
}

std::string contentOf (const FMemoryStream& stream)
{
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

TEST (IStreamWrapper, AnswersItsThreeInterfacesAndNoOther)
{
	Wrapper wrapper (nullptr);
	for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream})
	{
		void* object = nullptr;
		ASSERT_EQ (wrapper->QueryInterface (*iid, &object), S_OK);
		EXPECT_EQ (object, static_cast<IStream*> (wrapper.com));
		EXPECT_EQ (wrapper->Release (), 1u);  // the query added one
	}

	// IStorage's identifier, and one byte away from IStream's.
	IID nearStream = IID_IStream;
	// Turns the last byte from 0x46 into 0x47, so a comparison that stopped short of the full 16
	// bytes would accept the wrong identifier.
	nearStream.Data4[7] ^= 1;
	for (IID other : {IID {0x0000000B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, nearStream})
	{
		void* object = &other;
		EXPECT_EQ (wrapper->QueryInterface (other, &object), E_NOINTERFACE);
		EXPECT_EQ (object, nullptr);
	}
	EXPECT_EQ (wrapper->AddRef (), 2u);
	EXPECT_EQ (wrapper->Release (), 1u);
}

TEST (IStreamWrapper, HoldsOneReferenceToTheStreamUntilDestroyed)
{
	TRefHolder<FMemoryStream> stream (memoryWith ("abc"), false);
	IStreamWrapper* wrapper = new IStreamWrapper (stream);
	EXPECT_EQ (stream->getRefCount (), 2);
	// The wrapper's count is separate from the stream's: it goes to 2 and back to 1 while the
	// stream stays at 2. The last Release destroys the wrapper, which then gives up its reference
	// to the stream.
	wrapper->AddRef ();
	EXPECT_EQ (wrapper->Release (), 1u);
	EXPECT_EQ (stream->getRefCount (), 2);
	EXPECT_EQ (wrapper->Release (), 0u);
	EXPECT_EQ (stream->getRefCount (), 1);
}

TEST (IStreamWrapper, ReadsUntilTheEndAndThenAnswersFalseWithNoCount)
{
	TRefHolder<FMemoryStream> stream (memoryWith ("hello world"), false);
	Wrapper wrapper (stream);
	char buffer[16] = {};
	ULONG got = 99;
	EXPECT_EQ (wrapper->Read (buffer, 5, &got), S_OK);
	EXPECT_EQ (got, 5u);
	EXPECT_EQ (std::string (buffer, 5), "hello");

	// A short read is still a read.
	EXPECT_EQ (wrapper->Read (buffer, sizeof buffer, &got), S_OK);
	EXPECT_EQ (got, 6u);
	EXPECT_EQ (std::string (buffer, 6), " world");

	got = 99;
	EXPECT_EQ (wrapper->Read (buffer, sizeof buffer, &got), S_FALSE);
	EXPECT_EQ (got, 0u);
	EXPECT_EQ (wrapper->Read (buffer, sizeof buffer, nullptr), S_FALSE);
}

TEST (IStreamWrapper, WritesThroughAndReportsAWriteThatDidNotFit)
{
	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	Wrapper wrapper (stream);
	ULONG written = 0;
	EXPECT_EQ (wrapper->Write ("abcdef", 6, &written), S_OK);
	EXPECT_EQ (written, 6u);
	EXPECT_EQ (contentOf (*stream), "abcdef");

	// A caller's block never grows.
	char block[4] = {};
	TRefHolder<FMemoryStream> fixed (new FMemoryStream (block, sizeof block), false);
	Wrapper small (fixed);
	written = 99;
	// Six bytes do not fit in four, and the reported count is 0, not the 4 that had room.
	EXPECT_EQ (small->Write ("abcdef", 6, &written), S_FALSE);
	EXPECT_EQ (written, 0u);
}

TEST (IStreamWrapper, SeeksWithTheOriginPassedThrough)
{
	TRefHolder<FMemoryStream> stream (memoryWith ("0123456789"), false);
	Wrapper wrapper (stream);
	struct Case
	{
		LONGLONG move;
		// The wrapper hands the origin on as a number, which works because STREAM_SEEK_SET,
		// STREAM_SEEK_CUR and STREAM_SEEK_END mean the same as the stream's own modes. Renumbering
		// the kSeek values would break COM callers.
		DWORD origin;
		ULONGLONG position;
	};
	// One after the other, from position 0.
	const Case cases[] = {
		{4, STREAM_SEEK_SET, 4},
		{3, STREAM_SEEK_CUR, 7},
		{-2, STREAM_SEEK_CUR, 5},
		{0, STREAM_SEEK_END, 10},
		{-4, STREAM_SEEK_END, 6},  // the memory stream counts a negative move back from its end
	};
	for (const Case& c : cases)
	{
		LARGE_INTEGER move;
		move.QuadPart = c.move;
		ULARGE_INTEGER position;
		position.QuadPart = 12345;
		EXPECT_EQ (wrapper->Seek (move, c.origin, &position), S_OK) << c.move;
		EXPECT_EQ (position.QuadPart, c.position) << c.move;
		EXPECT_EQ (stream->tell (), int64 (c.position));
	}

	// A seek the stream refuses (before its start) stores no position.
	LARGE_INTEGER move;
	// The memory stream refuses this seek, where FStreamCounter would clamp it to 0. The wrapper
	// turns the refusal into S_FALSE and leaves the caller's variable as it was.
	move.QuadPart = -1;
	ULARGE_INTEGER position;
	position.QuadPart = 12345;
	EXPECT_EQ (wrapper->Seek (move, STREAM_SEEK_SET, &position), S_FALSE);
	EXPECT_EQ (position.QuadPart, 12345u);
}

TEST (IStreamWrapper, SetSizeResizesOnlyStreamsThatCanBeResized)
{
	TRefHolder<FMemoryStream> stream (memoryWith ("0123456789"), false);
	Wrapper wrapper (stream);
	ULARGE_INTEGER size;
	size.QuadPart = 4;
	EXPECT_EQ (wrapper->SetSize (size), S_OK);
	EXPECT_EQ (contentOf (*stream), "0123");
	size.QuadPart = 6;
	EXPECT_EQ (wrapper->SetSize (size), S_OK);
	EXPECT_EQ (stream->getSize (), 6);

	// Beyond int64 the size would arrive negative and empty the stream.
	size.QuadPart = 0x8000000000000000ull;
	// The value is one more than INT64_MAX, so it has to be refused before the conversion to
	// int64, and the size stays at 6.
	EXPECT_EQ (wrapper->SetSize (size), S_FALSE);
	EXPECT_EQ (stream->getSize (), 6);

	// A growth the stream cannot make (it tries to reallocate, then to allocate).
	MemoryStreamTesting::failNextAllocations (2);
	size.QuadPart = 100000;
	EXPECT_EQ (wrapper->SetSize (size), S_FALSE);
	// Ends the arranged failures, so that none is left over for a later allocation.
	MemoryStreamTesting::failNextAllocations (0);

	TRefHolder<FStreamCounter> counter (new FStreamCounter, false);
	Wrapper unsizeable (counter);
	size.QuadPart = 4;
	EXPECT_EQ (unsizeable->SetSize (size), E_NOTIMPL);
	Wrapper empty (nullptr);
	EXPECT_EQ (empty->SetSize (size), E_NOTIMPL);
}

TEST (IStreamWrapper, StatDescribesAStreamOfItsSizeAndKeepsThePosition)
{
	// Apart from type and size the whole record must be zero. That includes the name pointer, so
	// the caller has no string to free, even after STATFLAG_DEFAULT asked for a name.
	STATSTG expected {};
	expected.type = STGTY_STREAM;

	// With ISizeableByteStream the stream tells its size.
	TRefHolder<FMemoryStream> memory (memoryWith ("0123456789"), false);
	memory->seek (3, FStreamer::kSeekSet);
	// Without it the wrapper seeks to the end and back.
	TRefHolder<FStreamCounter> counter (new FStreamCounter, false);
	counter->writeRaw (nullptr, 10);
	counter->seek (4, FStreamer::kSeekSet);

	for (FStream* stream : {static_cast<FStream*> (memory), static_cast<FStream*> (counter)})
	{
		Wrapper wrapper (stream);
		int64 before = stream->tell ();
		STATSTG stat;
		// Fills the record with a pattern first, so a field that Stat leaves unwritten fails the
		// memcmp below.
		std::memset (&stat, 0xAB, sizeof stat);
		EXPECT_EQ (wrapper->Stat (&stat, STATFLAG_DEFAULT), S_OK);
		expected.cbSize.QuadPart = 10;
		EXPECT_EQ (std::memcmp (&stat, &expected, sizeof stat), 0) << stream->className ();
		EXPECT_EQ (stream->tell (), before) << stream->className ();
	}

	// No stream, no size; no record, nothing to do.
	Wrapper empty (nullptr);
	STATSTG stat;
	EXPECT_EQ (empty->Stat (&stat, STATFLAG_NONAME), S_OK);
	expected.cbSize.QuadPart = 0;
	EXPECT_EQ (std::memcmp (&stat, &expected, sizeof stat), 0);
	EXPECT_EQ (empty->Stat (nullptr, STATFLAG_NONAME), S_OK);
}

TEST (IStreamWrapper, LeavesCopyingCloningAndTransactionsAlone)
{
	TRefHolder<FMemoryStream> stream (memoryWith ("abc"), false);
	Wrapper wrapper (stream);
	Wrapper target (nullptr);
	ULARGE_INTEGER any;
	any.QuadPart = 1;
	EXPECT_EQ (wrapper->CopyTo (target.com, any, nullptr, nullptr), E_NOTIMPL);
	// Borrowed without a reference of its own: Clone overwrites it with null, and target still
	// holds the object.
	IStream* copy = target.com;
	EXPECT_EQ (wrapper->Clone (&copy), STG_E_INSUFFICIENTMEMORY);
	EXPECT_EQ (copy, nullptr);
	EXPECT_EQ (wrapper->Commit (0), S_OK);
	EXPECT_EQ (wrapper->Revert (), S_OK);
	EXPECT_EQ (wrapper->LockRegion (any, any, 0), S_OK);
	EXPECT_EQ (wrapper->UnlockRegion (any, any, 0), S_OK);
	EXPECT_EQ (contentOf (*stream), "abc");
	EXPECT_EQ (stream->tell (), 0);

	// Reads, writes and seeks of a wrapper without a stream fail.
	char buffer[4];
	ULONG count = 9;
	EXPECT_EQ (target->Read (buffer, 4, &count), S_FALSE);
	EXPECT_EQ (count, 0u);
	EXPECT_EQ (target->Write ("x", 1, &count), S_FALSE);
	LARGE_INTEGER move;
	move.QuadPart = 0;
	EXPECT_EQ (target->Seek (move, STREAM_SEEK_SET, nullptr), S_FALSE);
}

// The wrapper's purpose: image codecs write and read framework streams.
TEST (IStreamWrapper, CarriesAnImageThroughGdiplusBothWays)
{
	using namespace Gdiplus;
	using namespace Gdiplus::DllExports;

	GdiplusStartupInput input;
	// With the background thread suppressed, GdiplusStartup needs the output structure, so that
	// pointer must not be null below.
	input.SuppressBackgroundThread = TRUE;
	GdiplusStartupOutput output {};
	ULONG_PTR token = 0;
	ASSERT_EQ (GdiplusStartup (&token, &input, &output), Ok);

	UINT count = 0, size = 0;
	// The first call yields the number of encoders and the bytes to provide. The size covers the
	// records and also the strings they point to, which lie in the same block, so infoBytes has to
	// live as long as infos is used.
	GdipGetImageEncodersSize (&count, &size);
	std::vector<uint8_t> infoBytes (size);
	auto* infos = reinterpret_cast<ImageCodecInfo*> (infoBytes.data ());
	GdipGetImageEncoders (count, size, infos);
	CLSID png {};
	for (UINT i = 0; i < count; i++)
		if (std::u16string (asChar16 (infos[i].FormatDescription)) == u"PNG")
			png = infos[i].Clsid;

	GpBitmap* bitmap = nullptr;
	ASSERT_EQ (GdipCreateBitmapFromScan0 (3, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
	const ARGB colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0x80102030};
	for (int i = 0; i < 6; i++)
		GdipBitmapSetPixel (bitmap, i % 3, i / 3, colours[i]);

	TRefHolder<FMemoryStream> stream (new FMemoryStream, false);
	{
		Wrapper wrapper (stream);
		ASSERT_EQ (GdipSaveImageToStream (bitmap, wrapper.com, &png, nullptr), Ok);
	}
	ASSERT_GT (stream->getSize (), 8);
	EXPECT_EQ (std::memcmp (stream->getData (), "\x89PNG", 4), 0);

	stream->rewind ();
	GpBitmap* back = nullptr;
	{
		// This reference is given back before the pixels are read below. A bitmap that decodes
		// late keeps the wrapper, and through it the stream, alive by its own COM reference.
		Wrapper wrapper (stream);
		ASSERT_EQ (GdipCreateBitmapFromStream (wrapper.com, &back), Ok);
	}
	for (int i = 0; i < 6; i++)
	{
		ARGB pixel = 0;
		GdipBitmapGetPixel (back, i % 3, i / 3, &pixel);
		EXPECT_EQ (pixel, colours[i]) << i;
	}
	// Both images have to go before GdiplusShutdown, since GDI+ objects must not outlive the
	// session of the token.
	GdipDisposeImage (back);
	GdipDisposeImage (bitmap);
	GdiplusShutdown (token);
}

} // namespace
